#include "layers/cadastre/register/R_IsknCalc.h"

#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The stored values: the data source asks the handler for every value it gives, stored ones too.
std::string CalcText(IjivDataSource& S, const void* Rec, const char* Name) {
  if (S.FieldIndex(Name) < 0) return {};
  try {
    const TjivValue v = S.GetTrueValue(Rec, Name);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
  } catch (...) {
    return {};
  }
}

std::int64_t CalcInt(IjivDataSource& S, const void* Rec, const char* Name) {
  if (S.FieldIndex(Name) < 0) return 0;
  try {
    const TjivValue v = S.GetTrueValue(Rec, Name);
    return v.IsNull() || v.IsEmpty() ? 0 : v.AsInt64();
  } catch (...) {
    return 0;
  }
}

}  // namespace

void TIsknCodeBooks::Open(std::initializer_list<tBlockType> Kinds) {
  for (tBlockType k : Kinds)
    if (k > btNone && k < BlockTypeCount && !FTables[k]) FTables[k] = OpenIsknTable(k, false, true);
}

void TIsknCodeBooks::CloseAll() {
  for (Ref<IjivTable>& t : FTables) t = nullptr;
}

Ref<IjivTable> TIsknCodeBooks::Get(tBlockType Kind) const {
  return Kind > btNone && Kind < BlockTypeCount ? FTables[Kind] : nullptr;
}

void OpenJpvCodeBooks(TIsknCodeBooks& Books, std::uint8_t ObjectKind) {
  Books.Open({btDRUPOZ, btVLA, btTYPRAV, btTYPPRE, btOPSUB, btCHAROS, btDUL});
  if (ObjectKind == 1) Books.Open({btCASOBC, btTYPBUD, btZPVYBU});
  if (ObjectKind == 2) Books.Open({btTYPJED, btZPVYJE});
}

void IsknCalcFieldValue(const TIsknCodeBooks& Books, const TIsknCalcOptions& Options, IjivDataSource& S,
                        const void* Rec, TjivValue& Value, const std::string& FieldName) {
  const std::string name = UpperCase(FieldName);
  const auto code = [&](tBlockType Kind, const char* Field) {
    return tIsknCodebook::GetText(Kind, Books.Get(Kind), "", CalcText(S, Rec, Field));
  };
  const auto owners = [&](const std::string& TelId, bool BirthNumbers) {
    return tVlaParData::GetVlaParStr(Books.Get(btVLA), Books.Get(btOPSUB), TelId, BirthNumbers, Options.OwnerLen);
  };
  const bool owned = Books.IsOpen(btVLA) && Books.IsOpen(btOPSUB);
  // The working tables of legal relations name their columns after their kind.
  std::string jpv;
  for (const char* suffix : {"JPV_PAR_", "JPV_BUD_", "JPV_JED_"})
    if (name.rfind(suffix, 0) == 0) jpv = name.substr(8);
  if (jpv.empty()) {
    if (name == "KATUZE_NAME") {
      if (Books.IsOpen(btKATUZE) && Trim(CalcText(S, Rec, "KATUZE_NAME")).empty())
        Value = TjivValue(code(btKATUZE, "KATUZE_KOD"));
    } else if (name == "KATUZE_NAME_T" || name == "KATUZE_NAME_A") {
      if (Books.IsOpen(btKATUZE)) Value = TjivValue(code(btKATUZE, "KATUZE_KOD"));
    } else if (name == "CISLOPARCELY") {
      TPlotNumber n;
      n.Make(static_cast<std::uint32_t>(CalcInt(S, Rec, "KMENOVE_CISLO_PAR")),
             static_cast<std::uint16_t>(CalcInt(S, Rec, "PODDELENI_CISLA_PAR")),
             static_cast<std::uint8_t>(CalcInt(S, Rec, "DIL_PARCELY")));
      Value = TjivValue(n.ToString());
    } else if (name == "VLASTNIK_A" || name == "VLASTNIK") {
      if (owned) Value = TjivValue(owners(CalcText(S, Rec, "TEL_ID"), Options.BirthNumbers));
    } else if (name == "ZPVYPA_NAME") {
      if (Books.IsOpen(btZPVYPO)) Value = TjivValue(code(btZPVYPO, "ZPVYPA_KOD"));
    } else if (name == "DRUPOZ_NAME") {
      if (Books.IsOpen(btDRUPOZ)) Value = TjivValue(code(btDRUPOZ, "DRUPOZ_KOD"));
    } else if (name == "MAPLIST_NAME") {
      if (Books.IsOpen(btMAPLIS)) Value = TjivValue(code(btMAPLIS, "MAPLIST_KOD"));
    } else if (name == "TYP_PARCELY_NAME") {
      std::string t;
      tIsknCodebook::GetTypParcely(static_cast<std::uint8_t>(CalcInt(S, Rec, "TYP_PARCELY")), t);
      Value = TjivValue(t);
    } else if (name == "CHAROS_NAME") {
      if (Books.IsOpen(btCHAROS)) Value = TjivValue(code(btCHAROS, "CHAROS_KOD"));
    } else if (name == "LV") {
      if (Books.IsOpen(btTEL)) {
        std::int32_t n = 0;
        if (!GetTelNumber(Books.Get(btTEL), CalcText(S, Rec, "TEL_ID"), n)) n = 0;
        Value = TjivValue(static_cast<std::int64_t>(static_cast<std::uint32_t>(n)));
      }
    }
    return;
  }
  if (jpv == "DRUPOZ_NAME") {
    if (Books.IsOpen(btDRUPOZ)) Value = TjivValue(code(btDRUPOZ, "DRUPOZ_KOD"));
  } else if (jpv == "SUBJEKT_CHAROS_NAME") {
    if (Books.IsOpen(btCHAROS)) Value = TjivValue(code(btCHAROS, "SUBJEKT_CHAROS_KOD"));
  } else if (jpv == "VLASTNIK") {
    // The owners of the row's own title deed: the building's or unit's where the row has one.
    std::string tel = CalcText(S, Rec, "TEL_ID");
    if (S.FieldIndex("TEL_ID_BUD") >= 0) tel = CalcText(S, Rec, "TEL_ID_BUD");
    if (S.FieldIndex("TEL_ID_JED") >= 0) tel = CalcText(S, Rec, "TEL_ID_JED");
    if (owned) Value = TjivValue(owners(tel, false));
  } else if (jpv == "TYPRAV_NAZEV") {
    if (Books.IsOpen(btTYPRAV)) {
      std::string n;
      std::int32_t tpr = 0;
      if (!tIsknCodebook::GetTypJpv(Books.Get(btTYPRAV), CalcText(S, Rec, "TYPRAV_KOD"), n, tpr)) n.clear();
      Value = TjivValue(n);
    }
  } else if (jpv == "PRE_NAZEV") {
    if (Books.IsOpen(btTYPPRE)) Value = TjivValue(code(btTYPPRE, "TPR_KOD"));
  } else if (jpv == "DUL_NAZEV") {
    if (Books.IsOpen(btDUL)) Value = TjivValue(code(btDUL, "DUL_KOD"));
  } else if (jpv == "TYPBUD_NAZEV") {
    if (Books.IsOpen(btTYPBUD)) Value = TjivValue(code(btTYPBUD, "TYPBUD_KOD"));
  } else if (jpv == "CASOBCE_NAZEV") {
    if (Books.IsOpen(btCASOBC)) Value = TjivValue(code(btCASOBC, "CASOBCE_KOD"));
  } else if (jpv == "ZPVYBU_NAZEV") {
    if (Books.IsOpen(btZPVYBU)) Value = TjivValue(code(btZPVYBU, "ZPVYBU_KOD"));
  } else if (jpv == "ZPVYJE_NAZEV") {
    if (Books.IsOpen(btZPVYJE)) Value = TjivValue(code(btZPVYJE, "ZPVYJE_KOD"));
  } else if (jpv == "TYPJED_NAZEV") {
    if (Books.IsOpen(btTYPJED)) Value = TjivValue(code(btTYPJED, "TYPJED_KOD"));
  }
}

}  // namespace korvi
