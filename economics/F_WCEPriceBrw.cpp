#include "economics/F_WCEPriceBrw.h"

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "ui/R_Msg.h"

namespace korvi {

TWCEPriceBrw::TWCEPriceBrw(QWidget* Owner) : TBrowserDlg(Owner) { setObjectName("WCEPriceBrw"); }

TWCEPriceBrw::~TWCEPriceBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TWCEPriceBrw::Wizards() {
  TWizardFields w =
      BrwWizardFields(WCEPriceFields, {"NameFirm", "Level", "NameLevel", "Operation", "NameCodebook", "Value", "PriceUM1"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  // The list runs in the order of its firm and level; the type and firm it is limited to are no
  // columns of a choice.
  field("Level").LinkIndex = "FirmLv";
  field("Level").DefaultIndex = true;
  field("Level").DataType = wtGrfLevel;
  field("Id").Visible = wvNever;
  field("Type").Visible = wvNever;
  field("Select").Visible = wvNever;
  for (const char* n : {"NameLevel", "Operation", "NameFirm", "NameCodebook"}) {
    field(n).Width = 150;
    field(n).Alignment = waLeftJustify;
  }
  for (const char* n : {"PriceUM1", "PriceUM2", "PriceUM3"}) field(n).Agregation = agSum;
  field("DAT_ZAL").DataType = wtCreationTime;
  field("DAT_ZMENA").DataType = wtUpdateTime;
  field("UZIV_ZAL").DataType = wtCreationUser;
  field("UZIV_ZMENA").DataType = wtUpdateUser;
  for (const char* n : {"DAT_ZAL", "UZIV_ZAL", "DAT_ZMENA", "UZIV_ZMENA"}) field(n).ReadOnly = true;
  return w;
}

void TWCEPriceBrw::RangeApply(const Ref<IjivDataSource>& S) {
  if (!S) return;
  if (S->GetActiveIndex() != "FirmLv") S->SetActiveIndex("FirmLv");
  S->RangeClear();
  TjivValues key{TjivValue(static_cast<std::int64_t>(FWCEType))};
  if (FFirm != 0) {
    key.push_back(TjivValue(static_cast<std::int64_t>(FFirm)));
    if (FLevel != 0) key.push_back(TjivValue(static_cast<std::int64_t>(FLevel)));
  }
  S->RangeApplyF(key, key);
}

bool TWCEPriceBrw::RunVyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                            TWCE_SpecifPriceRec& SpecifPrice) {
  FWCEType = WCEType;
  FFirm = Firm;
  FLevel = Level;
  TJivError error;
  TjivTableOpenOptions options = BrwReadOptions();
  options.Include(ooCanCreate);
  options.Include(ooCanRestructure);
  FDb = TWCEPriceFile::Open(options, error);
  if (!FDb) {
    MessageJivOpenError("databáze cen PKU", "", WCEPriceTableName, JivErrorText(error));
    return false;
  }
  FDb->OpenFirm();
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  RangeApply(list);
  TBrwRecBuf chosen(list);
  const char* caption = WCEType == WCETypeCapital ? "Volba ceny kapitálové události" : "Volba ceny provozní události";
  if (!InternalSelect(list, Wizards(), "VWCEPrice", "", caption, chosen.Data.data())) return false;
  TWCE_IdPriceRec id;
  id.Firm = list->GetTrueValue(chosen.Data.data(), "Firm").AsInteger();
  id.Level = static_cast<std::uint16_t>(list->GetTrueValue(chosen.Data.data(), "Level").AsInteger());
  id.Operation = list->GetTrueValue(chosen.Data.data(), "Operation").AsInteger();
  id.Linkage = list->GetTrueValue(chosen.Data.data(), "Linkage").AsBoolean();
  id.NameCodebook = list->GetTrueValue(chosen.Data.data(), "NameCodebook").AsString();
  id.Value = list->GetTrueValue(chosen.Data.data(), "Value").AsInteger();
  TWCEPriceRec rec;
  if (!FDb->ReadRec(WCEType, id, rec, false)) return false;
  IdPrice = rec.IdPrice;
  SpecifPrice = rec.SpecifPrice;
  return true;
}

bool TWCEPriceBrw::Vyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                         TWCE_SpecifPriceRec& SpecifPrice) {
  TWCEPriceBrw dlg(MainForm());
  return dlg.RunVyber(WCEType, Firm, Level, IdPrice, SpecifPrice);
}

bool TWCEPriceBrw::Find(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwReadOptions(), error);
  if (!prices) return false;
  const bool found = prices->ReadRec(WCEType, IdPrice, Rec, WithBlobs);
  prices->Close();
  return found;
}

}  // namespace korvi
