#include "layers/cadastre/parcels/R_ParSpecial.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/F_IsknFind.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The width of a chosen code in the value: the code book's own type of the code.
enum TCodeElement : std::uint8_t { ceByte, ceWord, ceDWord, ceText };

struct TSpecialBook {
  enum TSource : std::uint8_t { sbCodeBook, sbKatuze, sbParcelTypes };
  TSource Source = sbCodeBook;
  tBlockType Kind = btNone;
  const char* Suffix = "";  // after the layer's sign: the browser's setting name
  const char* Caption = "";
  TCodeElement Element = ceByte;
};

// The selection a column's name opens, in the order the names are tried.
std::optional<TSpecialBook> SpecialBook(const std::string& FieldName) {
  const std::string n = UpperCase(FieldName);
  using S = TSpecialBook;
  if (n == "KATUZE_KOD" || n == "KATUZE_KOD_PUV") return S{S::sbKatuze, btKATUZE, "", "", ceDWord};
  if (n == "ZPVYPA_KOD") return S{S::sbCodeBook, btZPVYPO, "_ZPVYPO_MULTI", "Způsob využití ( ISKN )", ceByte};
  if (n == "DRUPOZ_KOD") return S{S::sbCodeBook, btDRUPOZ, "_DRUPOZ_MULTI", "Druh pozemku ( ISKN )", ceByte};
  if (n == "TYPRAV_KOD")
    return S{S::sbCodeBook, btTYPRAV, "_TYPRAV_MULTI", "Typ právního vztahu ( ISKN )", ceText};
  if (n.find("CHAROS_KOD") != std::string::npos)
    return S{S::sbCodeBook, btCHAROS, "_CHAROS_MULTI", "Charakteristika oprávněného subjektu ( ISKN )", ceByte};
  if (n == "TPR_KOD") return S{S::sbCodeBook, btTYPPRE, "_TYPPRE_MULTI", "Typ předmětu řízení ( ISKN )", ceDWord};
  if (n.find("DUL_KOD") != std::string::npos)
    return S{S::sbCodeBook, btDUL, "_DUL_MULTI", "Další údaje listin ( ISKN )", ceText};
  if (n == "TYPBUD_KOD") return S{S::sbCodeBook, btTYPBUD, "_TYPBUD_MULTI", "Typ budovy ( ISKN )", ceByte};
  if (n == "CASOBCE_KOD") return S{S::sbCodeBook, btCASOBC, "_CASOBC_MULTI", "Část obce ( ISKN )", ceDWord};
  if (n == "MAPLIST_KOD")
    return S{S::sbCodeBook, btMAPLIS, "_MAPLIS_MULTI", "Označení mapového listu ( ISKN )", ceText};
  if (n == "ZPVYBU_KOD") return S{S::sbCodeBook, btZPVYBU, "_ZPVYBU_MULTI", "Způsob využití budovy ( ISKN )", ceWord};
  if (n == "TYPJED_KOD") return S{S::sbCodeBook, btTYPJED, "_TYPJED_MULTI", "Typ jednotky ( ISKN )", ceByte};
  if (n == "ZPVYJE_KOD") return S{S::sbCodeBook, btZPVYJE, "_ZPVYJE_MULTI", "Způsob využití jednotky ( ISKN )", ceWord};
  if (n == "TYP_PARCELY")
    return S{S::sbParcelTypes, btNone, "_TYP_PARCELY_MULTI", "Typ parcely ( ISKN )", ceByte};
  return std::nullopt;
}

TjivValue CodeElement(const TjivValue& Code, TCodeElement Element) {
  if (Element == ceText) return TjivValue(Code.IsNull() || Code.IsEmpty() ? std::string() : Code.AsString());
  const std::int64_t v = Code.IsNull() || Code.IsEmpty() ? 0 : Code.AsInt64();
  switch (Element) {
    case ceByte: return TjivValue(static_cast<std::int64_t>(static_cast<std::uint8_t>(v)));
    case ceWord: return TjivValue(static_cast<std::int64_t>(static_cast<std::uint16_t>(v)));
    default: return TjivValue(static_cast<std::int64_t>(static_cast<std::uint32_t>(v)));
  }
}

// The chosen rows of the selection table, from its first: codes into Value, names into Description.
void ReadChosenCodes(const Ref<IjivTable>& Chosen, TCodeElement Element, TParSpecialValue& Value,
                     std::string& Description) {
  Value.IsList = true;
  Value.Items.clear();
  const std::string code = Chosen->FieldIndex("KOD") >= 0 ? "KOD" : Chosen->FieldIndex("ID") >= 0 ? "ID" : "";
  const std::string name = Chosen->FieldIndex("NAZEV") >= 0                     ? "NAZEV"
                           : Chosen->FieldIndex("OZNACENI_MAPOVEHO_LISTU") >= 0 ? "OZNACENI_MAPOVEHO_LISTU"
                                                                                : "";
  const int count = Chosen->GetRecordCount();
  Value.Items.reserve(static_cast<std::size_t>(std::max(count, 0)));
  if (code.empty() || name.empty()) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Chosen->GetRecordSize()), 0);
  Chosen->First();
  for (int i = 0; i < count && Chosen->RecordRead(rec.data(), false); ++i) {
    Value.Items.push_back(CodeElement(Chosen->GetValue(rec.data(), code), Element));
    if (!Description.empty()) Description += ",";
    const TjivValue n = Chosen->GetValue(rec.data(), name);
    Description += n.IsNull() || n.IsEmpty() ? std::string() : n.AsString();
    Chosen->RecordNull(rec.data());
    if (!Chosen->Next()) break;
  }
  Chosen->RecordNull(rec.data());
}

void CloseAll(const Ref<IjivTable>& A, const Ref<IjivTable>& B) {
  if (A) A->Close();
  if (B) B->Close();
}

}  // namespace

void ParSpecialCondition(const TParSpecialValue& Value, const std::string& Description, TFilterCondition& Condition) {
  const auto text = [](const TjivValue& V) {
    return V.IsNull() || V.IsEmpty() ? std::string() : V.IsString() ? SqlQuotedText(V.AsString()) : V.AsString();
  };
  if (Value.IsList) {
    Condition.Filter = "%FDS% in (%VDS%)";
    std::string joined;
    for (const TjivValue& v : Value.Items) {
      if (!joined.empty()) joined += ",";
      joined += text(v);
    }
    Condition.Value = joined;
  } else {
    const TjivValue& v = Value.Items.empty() ? TjivValue() : Value.Items.front();
    Condition.Value = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
  }
  Condition.Text = "= " + Description;
}

bool TLayerPar::SelectSpecial(const std::string& FieldName, TParSpecialValue& Value) {
  FCbkDesc.clear();
  Value = TParSpecialValue();
  const std::optional<TSpecialBook> book = SpecialBook(FieldName);
  if (!book) return false;

  if (book->Source == TSpecialBook::sbKatuze) {
    std::vector<tKatuze> areas;
    if (!SelectKatuzeMulti(areas)) return false;
    Value.IsList = true;
    for (const tKatuze& k : areas) {
      Value.Items.push_back(TjivValue(static_cast<std::int64_t>(k.Kod)));
      if (!FCbkDesc.empty()) FCbkDesc += ",";
      FCbkDesc += k.Nazev;
    }
    return true;
  }

  const std::string database = DatabaseName();
  Ref<IjivTable> source, chosen;
  TWizardFields columns;
  if (book->Source == TSpecialBook::sbParcelTypes) {
    // The parcel types are a fixed list: the browser shows it from a table of its own, which
    // carries the selection field as the register's code books do.
    const TjivFields fields = GetIsknFieldsByName(TypParcelyTableName, true);
    const TjivIndices indices = GetIsknIndicesByName(TypParcelyTableName);
    source = OpenIsknTempTable(database, TypParcelyTableName, fields, indices);
    chosen = OpenIsknTempTable(database, std::string(TypParcelyTableName) + "_MULTI", fields, indices);
    if (!source || !chosen) {
      CloseAll(source, chosen);
      return false;
    }
    std::map<std::uint8_t, std::string> types;
    tIsknCodebook::GetTypParcelyLst(types);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()), 0);
    for (const auto& [code, name] : types) {
      source->RecordNull(rec.data());
      source->SetValue(rec.data(), "KOD", TjivValue(static_cast<std::int64_t>(code)));
      source->SetValue(rec.data(), "NAZEV", TjivValue(name));
      source->RecordAdd(rec.data());
    }
    source->RecordNull(rec.data());
    columns = WizardFieldsOfTable(source);
    // The selection column is added below, once.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [](const TWizardField& W) { return SameText(W.Name, "Select"); }),
                  columns.end());
  } else {
    source = OpenIsknTable(book->Kind, true, true);
    if (!source) return false;
    const TWizardFields all = GetIsknWizardFld(book->Kind);
    if (book->Kind == btTYPRAV) {
      // The legal relations' types differ between register versions: what the table stores decides.
      const TjivFields stored = source->GetFields();
      chosen = OpenIsknTempTable(database, BlockTypeName(book->Kind),
                                 FilterFields(source, stored, static_cast<int>(stored.size()) - 1), source->GetIndices());
      columns = FilterWizardFld(source, all, static_cast<int>(all.size()) - 1);
    } else {
      chosen = OpenIsknTempTable(database, BlockTypeName(book->Kind), GetIsknFieldsSel(book->Kind, true),
                                 GetIsknIndices(book->Kind));
      columns = all;
    }
    if (!chosen) {
      CloseAll(source, chosen);
      return false;
    }
  }
  columns = AddSelectWizard(columns, static_cast<int>(columns.size()) - 1);
  const bool confirmed = TbrwMulti::MultiSelect(Ref<IjivDataSource>(source), Ref<IjivDataSource>(chosen), columns,
                                                LayerSign() + book->Suffix, "", book->Caption);
  if (confirmed) ReadChosenCodes(chosen, book->Element, Value, FCbkDesc);
  CloseAll(source, chosen);
  return confirmed;
}

int ParFilterSpecialChoice(TLayerPar* Layer, const std::string& FieldName, TFilterCondition& Condition) {
  if (!Layer) return -1;
  TParSpecialValue value;
  if (!Layer->SelectSpecial(FieldName, value)) return 0;
  ParSpecialCondition(value, Layer->SpecialDescription(FieldName, value), Condition);
  return 1;
}

std::string TLayerPar::SpecialDescription(const std::string&, const TParSpecialValue&) { return FCbkDesc; }

}  // namespace korvi
