#include "economics/F_WCEFirmBrw.h"

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* FirmRightView = "Brw\\WCE\\View";
constexpr const char* FirmNoRightText = "Nemáte právo prohlížet provozní a kapitálové události";

bool UserHasRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

}  // namespace

TWCEFirmBrw::TWCEFirmBrw(QWidget* Owner) : TBrowserDlg(Owner) { setObjectName("WCEFirmBrw"); }

TWCEFirmBrw::~TWCEFirmBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TWCEFirmBrw::Wizards() {
  TWizardFields w = BrwWizardFields(WCEFirmFields, {"Id", "IC", "DIC", "Nazev", "RC", "Ulice", "DescriptiveNumber",
                                                    "OrientationNumber", "Village", "PSC", "Phone_1", "Email_1",
                                                    "Documents"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  field("Id").LinkIndex = "ID";
  field("Id").DefaultIndex = true;
  field("IC").LinkIndex = "IC";
  field("DIC").LinkIndex = "DIC";
  field("Nazev").LinkIndex = "NAZEV";
  field("RC").LinkIndex = "RC";
  field("FirstName").LinkIndex = "FirstName";
  field("LastName").LinkIndex = "LastName";
  field("Type").DataType = wtItems;
  field("Type").Params = "\"0=Neurčeno\",\"1=Fyzická osoba\",\"2=Fyzická osoba-OSVČ\",\"3=Právnická osoba\"";
  for (const char* n : {"DAT_ZAL", "DAT_ZMENA"}) field(n).Agregation = agInterval;
  field("DAT_ZAL").DataType = wtCreationTime;
  field("DAT_ZMENA").DataType = wtUpdateTime;
  field("UZIV_ZAL").DataType = wtCreationUser;
  field("UZIV_ZMENA").DataType = wtUpdateUser;
  for (const char* n : {"UZIV_ZAL", "UZIV_ZMENA"}) {
    field(n).Agregation = agCase;
    field(n).Width = 100;
    field(n).Alignment = waLeftJustify;
  }
  field("Documents").DataType = wtDocuments;
  field("Documents").Width = 20;
  field("Documents").Agregation = agSum;
  field("Documents").Position = 1;
  field("Documents").ReadOnly = true;
  return w;
}

bool TWCEFirmBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TWCEFirmBrw::Info(const std::string& Text) { MessageInfo(Text); }

bool TWCEFirmBrw::RunVyber(std::int32_t& Id) {
  if (!Allowed(FirmRightView)) {
    Info(FirmNoRightText);
    return false;
  }
  TJivError error;
  TjivTableOpenOptions options = BrwReadOptions();
  options.Include(ooCanCreate);
  options.Include(ooCanRestructure);
  FDb = TWCEFirmFile::Open(options, error);
  if (!FDb) {
    MessageJivOpenError("databáze firem PKU", "", WCEFirmTableName, JivErrorText(error));
    return false;
  }
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("ID");
  TBrwRecBuf chosen(list);
  list->SetValue(chosen.Data.data(), "Id", TjivValue(Id));
  if (!InternalSelect(list, Wizards(), "VWCEFirm", "", "Volba firmy PKU", chosen.Data.data())) return false;
  Id = list->GetTrueValue(chosen.Data.data(), "Id").AsInteger();
  return true;
}

bool TWCEFirmBrw::Vyber(std::int32_t& Id) {
  TWCEFirmBrw dlg(MainForm());
  return dlg.RunVyber(Id);
}

bool TWCEFirmBrw::Find(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(BrwReadOptions(), error);
  if (!firms) return false;
  const bool found = firms->ReadRec(Id, Rec, WithBlobs);
  firms->Close();
  return found;
}

std::string WCEFirmText(const TWCEFirmRec& R) {
  std::string s = "Firma " + std::to_string(R.Id) + ": " + R.Nazev;
  const auto line = [&s](const char* Caption, const std::string& Value) {
    if (!Value.empty()) s += std::string("<br>") + Caption + ": " + Value;
  };
  line("IČ", R.IC);
  line("DIČ", R.DIC);
  std::string address = R.Ulice;
  if (!R.DescriptiveNumber.empty()) address += " " + R.DescriptiveNumber;
  if (!R.OrientationNumber.empty()) address += "/" + R.OrientationNumber;
  if (!R.Village.empty()) address += (address.empty() ? "" : ", ") + R.PSC + (R.PSC.empty() ? "" : " ") + R.Village;
  line("Adresa", address);
  line("Telefon", R.Phone_1);
  line("E-mail", R.Email_1);
  line("Poznámky", R.Comment);
  return s;
}

void TWCEFirmBrw::View(std::int32_t Id) {
  if (!UserHasRight(FirmRightView)) {
    MessageInfo(FirmNoRightText);
    return;
  }
  TWCEFirmRec rec;
  if (!Find(Id, rec, true)) {
    MessageWarning("Firma " + std::to_string(Id) + " v databázi firem PKU není.");
    return;
  }
  MessageInfo(WCEFirmText(rec));
}

}  // namespace korvi
