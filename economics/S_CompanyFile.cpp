#include "economics/S_CompanyFile.h"

#include <array>
#include <cstring>
#include <random>
#include <typeinfo>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

const char* const CompanyTypeTexts[4] = {"Neurčeno", "Fyzická osoba", "Fyzická osoba-OSVČ", "Právnická osoba"};
const char* const CompanyTypeItems =
    "\"0=Neurčeno\",\"1=Fyzická osoba\",\"2=Fyzická osoba-OSVČ\",\"3=Právnická osoba\"";

namespace {

constexpr int CompanyTexts = 16;  // DIC ... URL, in table order
constexpr int BankTexts = 4;
constexpr std::uint32_t MaxId = 4294967295u;

#pragma pack(push, 1)
// The record buffer in column order (the stored record size is 170).
struct TCompanyBuf {
  TjivRefSlot CodeBookName, CodeBookCaption;
  std::uint8_t Active;
  std::uint32_t Id;
  std::uint8_t Type;
  TjivRefSlot Name, ShortName;
  TjivRefSlot NamePrefix, FirstName, LastName, NameSuffix;
  std::uint32_t PublicID;
  std::uint32_t MainId;
  TjivRefSlot IC, RC;
  double Birthday;
  TjivRefSlot Texts[CompanyTexts];
  TjivRefSlot Bank[BankTexts];
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TCompanyBuf) == CompanyBufferSize);

std::array<std::string*, CompanyTexts> TextsOf(TCompanyRec& R) {
  return {&R.DIC,     &R.IdDataBox, &R.Street,  &R.DescriptiveNumber, &R.OrientationNumber, &R.POBox,
          &R.Village, &R.District,  &R.PSC,     &R.Country,           &R.Phone_1,           &R.Phone_2,
          &R.Fax,     &R.Email_1,   &R.Email_2, &R.URL};
}
std::array<std::string*, BankTexts> BankOf(TCompanyRec& R) {
  return {&R.Bank.Name, &R.Bank.Code, &R.Bank.AccountPrefix, &R.Bank.AccountNumber};
}

// A record buffer that gives its texts back when it goes.
struct TCompanyHold {
  TCompanyBuf B{};
  TCompanyHold() = default;
  explicit TCompanyHold(const TCompanyRec& R) { Set(R); }
  ~TCompanyHold() { Free(); }
  TCompanyHold(const TCompanyHold&) = delete;
  TCompanyHold& operator=(const TCompanyHold&) = delete;
  void Free() {
    for (TjivRefSlot* s : {&B.CodeBookName, &B.CodeBookCaption, &B.Name, &B.ShortName, &B.NamePrefix, &B.FirstName,
                           &B.LastName, &B.NameSuffix, &B.IC, &B.RC, &B.Comment})
      s->Clear();
    for (TjivRefSlot& s : B.Texts) s.Clear();
    for (TjivRefSlot& s : B.Bank) s.Clear();
  }
  void Set(const TCompanyRec& R) {
    Free();
    TCompanyRec r = R;
    B.CodeBookName.SetText(r.CodeBookName);
    B.CodeBookCaption.SetText(r.CodeBookCaption);
    B.Active = r.Active ? 1 : 0;
    B.Id = r.Id;
    B.Type = static_cast<std::uint8_t>(r.Type);
    B.Name.SetText(r.Name);
    B.ShortName.SetText(r.ShortName);
    B.NamePrefix.SetText(r.PersonName.Prefix);
    B.FirstName.SetText(r.PersonName.First);
    B.LastName.SetText(r.PersonName.Last);
    B.NameSuffix.SetText(r.PersonName.Suffix);
    B.PublicID = r.PublicID;
    B.MainId = r.MainId;
    B.IC.SetText(r.IC);
    B.RC.SetText(r.RC);
    B.Birthday = r.Birthday;
    const auto texts = TextsOf(r);
    for (int i = 0; i < CompanyTexts; ++i) B.Texts[i].SetText(*texts[i]);
    const auto bank = BankOf(r);
    for (int i = 0; i < BankTexts; ++i) B.Bank[i].SetText(*bank[i]);
    B.Comment.SetText(r.Comment);
    B.CreationTime = r.History.CreationTime;
    B.CreationUser = r.History.CreationUser;
    B.UpdateTime = r.History.UpdateTime;
    B.UpdateUser = r.History.UpdateUser;
  }
  TCompanyRec Rec() const { return RecOf(B); }
  static TCompanyRec RecOf(const TCompanyBuf& B) {
    TCompanyRec r;
    r.CodeBookName = B.CodeBookName.Text();
    r.CodeBookCaption = B.CodeBookCaption.Text();
    r.Active = B.Active != 0;
    r.Id = B.Id;
    r.Type = B.Type <= static_cast<std::uint8_t>(TCompanyType::ctPO) ? static_cast<TCompanyType>(B.Type)
                                                                      : TCompanyType::ctNone;
    r.Name = B.Name.Text();
    r.ShortName = B.ShortName.Text();
    r.PersonName.Prefix = B.NamePrefix.Text();
    r.PersonName.First = B.FirstName.Text();
    r.PersonName.Last = B.LastName.Text();
    r.PersonName.Suffix = B.NameSuffix.Text();
    r.PublicID = B.PublicID;
    r.MainId = B.MainId;
    r.IC = B.IC.Text();
    r.RC = B.RC.Text();
    r.Birthday = B.Birthday;
    const auto texts = TextsOf(r);
    for (int i = 0; i < CompanyTexts; ++i) *texts[i] = B.Texts[i].Text();
    const auto bank = BankOf(r);
    for (int i = 0; i < BankTexts; ++i) *bank[i] = B.Bank[i].Text();
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

TjivField Text(const char* Name, std::uint16_t Size, const char* Caption) {
  return TjivField::Make(Name, "", jivUniString, Size, fmData, Caption);
}

// The index and key of a record operation: the first key field that is set.
const char* KeyIndexOf(const TCompanyRec& R) {
  if (R.Id != 0) return "Id";
  if (!R.Name.empty()) return "Name";
  if (!R.PersonName.Last.empty()) return "LastName";
  if (R.PublicID != 0) return "PublicID";
  if (!R.IC.empty()) return "IC";
  if (!R.RC.empty()) return "RC";
  return nullptr;
}

void ArchiveEntry(const Ref<IjivDataSource>& Table, const void* OldRec, const void* NewRec) {
  if (!MapInterface()) return;
  if (const Ref<IArchiveMgr> archive = TablesArchive()) archive->MemoryDb(Table, TGrfIdt{}, OldRec, NewRec);
}

// Ends a range and a filter of a data source when it goes.
struct TRangeScope {
  const Ref<IjivTable>& T;
  std::string Filter;
  ~TRangeScope() {
    try {
      if (!Filter.empty()) T->FilterRemove(Filter);
      T->RangeClear();
    } catch (...) {
    }
  }
};

std::mt19937& IdGenerator() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

// The not-found text of a look-up; a format that does not fit the value stays as it is.
template <class T>
std::string NotFoundText(const std::string& Format_, const T& Value) {
  try {
    return Format(Format_, Value);
  } catch (...) {
    return Format_;
  }
}

TWizardField Column(const char* Name, TWizardVisible Visible) {
  TWizardField w;
  w.Name = Name;
  w.Visible = Visible;
  return w;
}

}  // namespace

void CompanyToBuffer(const TCompanyRec& Rec, void* Buffer) {
  TCompanyHold hold;
  std::memcpy(&hold.B, Buffer, sizeof hold.B);
  hold.Set(Rec);
  std::memcpy(Buffer, &hold.B, sizeof hold.B);
  hold.B = TCompanyBuf{};  // the buffer owns the texts now
}

TCompanyRec CompanyFromBuffer(const void* Buffer) {
  TCompanyBuf b;
  std::memcpy(&b, Buffer, sizeof b);
  return TCompanyHold::RecOf(b);
}

void CompanyFreeBuffer(void* Buffer) {
  TCompanyHold hold;
  std::memcpy(&hold.B, Buffer, sizeof hold.B);
  std::memset(Buffer, 0, sizeof hold.B);
}

std::string TCompanyRec::FullStreet() const {
  if (Street.empty()) return {};
  std::string s = Street;
  if (!DescriptiveNumber.empty()) s += " " + DescriptiveNumber;
  if (!OrientationNumber.empty()) s += (DescriptiveNumber.empty() ? " " : "/") + OrientationNumber;
  return s;
}

std::string TCompanyRec::AsStamp() const {
  std::vector<std::string> lines;
  auto line = [&](const std::string& Label, const std::string& Value) {
    if (Value.empty()) return;
    lines.push_back(Label.empty() ? Value : Label + ": " + Value);
  };
  line("", Name);
  line("", PersonName.FullName());
  line("IČ", IC);
  line("r.č.", RC);
  line("DIČ", DIC);
  line("box", IdDataBox);
  std::string street = Street;
  if (!DescriptiveNumber.empty()) street += " " + DescriptiveNumber;
  if (!OrientationNumber.empty()) street += "/" + OrientationNumber;
  line("", street);
  std::string village = Village;
  if (!District.empty()) village += " - " + District;
  line("", village);
  line("PSČ", Trim(PSC));
  line("tel.", Phone_1);
  line("tel.", Phone_2);
  line("fax", Fax);
  line("mail", Email_1);
  line("mail", Email_2);
  line("www", URL);
  if (!Bank.AccountNumber.empty() || !Bank.AccountPrefix.empty() || !Bank.Code.empty()) {
    std::string account = Bank.AccountPrefix.empty() ? std::string() : Bank.AccountPrefix + "-";
    account += Bank.AccountNumber;
    if (!Bank.Code.empty()) account += "/" + Bank.Code;
    line("č.ú", account);
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

const TjivFields CompanyFields = MakeJivFields({
    Text("CodeBookName", 32, "Jméno číselníku"),
    Text("CodeBookCaption", 64, "Popis číselníku"),
    TjivField::Make("Active", "", jivBoolean, 0, fmData, "Aktivní"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "ID"),
    TjivField::Make("Type", "", jivByte, 0, fmData, "Typ firmy"),
    Text("Name", 200, "Název"),
    Text("ShortName", 20, "Zkratka"),
    Text("NamePrefix", 20, "Titul"),
    Text("FirstName", 20, "Křestní"),
    Text("LastName", 20, "Příjmení"),
    Text("NameSuffix", 20, "Za příjmením"),
    TjivField::Make("PublicID", "", jivWord32, 0, fmData, "Veřejné ID"),
    TjivField::Make("MainId", "", jivWord32, 0, fmData, "Odkaz na Id hlavní firmy"),
    Text("IC", 10, "IČ"),
    Text("RC", 10, "Rodné číslo"),
    TjivField::Make("Birthday", "", jivDate, 0, fmData, "Datum narození"),
    Text("DIC", 12, "DIČ"),
    Text("IdDataBox", 10, "ID datové schránky"),
    Text("Street", 50, "Ulice"),
    Text("DescriptiveNumber", 10, "Číslo popisné"),
    Text("OrientationNumber", 10, "Číslo orientační"),
    Text("POBox", 10, "P.O.Box"),
    Text("Village", 50, "Obec"),
    Text("District", 50, "Část obce"),
    Text("PSC", 6, "PSČ"),
    Text("Country", 50, "Stát"),
    Text("Phone_1", 17, "Telefon"),
    Text("Phone_2", 17, "Telefon 2"),
    Text("Fax", 17, "Fax"),
    Text("Email_1", 50, "E-mail"),
    Text("Email_2", 50, "E-mail 2"),
    Text("URL", 100, "Webová stránka"),
    Text("BankName", 50, "Název banky"),
    Text("BankCode", 4, "Kód banky"),
    Text("BankAccountPrefix", 6, "Předčíslí účtu"),
    Text("BankAccountNumber", 10, "Číslo účtu"),
    TjivField::Make("Comment", "", jivUniText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices CompanyIndices = MakeJivIndices({
    TjivIndex::Make("Id", "CodeBookName;Id", "ID", true, true, false, false),
    TjivIndex::Make("Name", "CodeBookName;Name", "Název", false, false, false, false),
    TjivIndex::Make("FirstName", "CodeBookName;FirstName;LastName;NamePrefix;NameSuffix", "Křestní Příjmení", false,
                    false, false, false),
    TjivIndex::Make("LastName", "CodeBookName;LastName;FirstName;NamePrefix;NameSuffix", "Příjmení, Křestní", false,
                    false, false, false),
    TjivIndex::Make("PublicID", "CodeBookName;PublicID", "Veřejné ID", false, false, false, false),
    TjivIndex::Make("IC", "CodeBookName;IC", "IČ", false, false, false, false),
    TjivIndex::Make("RC", "CodeBookName;RC", "Rodné číslo", false, false, false, false),
});

TWizardFields CompanyWizardFields() {
  TWizardFields w;
  w.push_back(Column("CodeBookName", wvNever));
  w.push_back(Column("CodeBookCaption", wvNever));
  w.push_back(Column("Active", wvHide));
  w.push_back(Column("Id", wvNever));
  TWizardField type = Column("Type", wvHide);
  type.DataType = wtItems;
  type.Params = CompanyTypeItems;
  w.push_back(type);
  TWizardField name = Column("Name", wvShow);
  name.LinkIndex = "Name";
  name.DefaultIndex = true;
  w.push_back(name);
  w.push_back(Column("ShortName", wvHide));
  TWizardField prefix = Column("NamePrefix", wvHide);
  prefix.Width = 70;
  w.push_back(prefix);
  TWizardField first = Column("FirstName", wvHide);
  first.LinkIndex = "FirstName";
  first.Width = 100;
  w.push_back(first);
  TWizardField last = Column("LastName", wvHide);
  last.LinkIndex = "LastName";
  last.Width = 100;
  w.push_back(last);
  TWizardField suffix = Column("NameSuffix", wvHide);
  suffix.Width = 70;
  w.push_back(suffix);
  w.push_back(Column("PublicID", wvNever));
  TWizardField main = Column("MainId", wvNever);
  main.ReadOnly = true;
  w.push_back(main);
  TWizardField ic = Column("IC", wvShow);
  ic.LinkIndex = "IC";
  w.push_back(ic);
  TWizardField rc = Column("RC", wvShow);
  rc.LinkIndex = "RC";
  w.push_back(rc);
  for (const char* n : {"Birthday", "DIC", "IdDataBox"}) w.push_back(Column(n, wvHide));
  for (const char* n : {"Street", "DescriptiveNumber", "OrientationNumber"}) w.push_back(Column(n, wvShow));
  w.push_back(Column("POBox", wvHide));
  w.push_back(Column("Village", wvShow));
  w.push_back(Column("District", wvHide));
  w.push_back(Column("PSC", wvShow));
  w.push_back(Column("Country", wvHide));
  w.push_back(Column("Phone_1", wvShow));
  w.push_back(Column("Phone_2", wvHide));
  w.push_back(Column("Fax", wvHide));
  w.push_back(Column("Email_1", wvShow));
  for (const char* n : {"Email_2", "URL", "BankName", "BankCode", "BankAccountPrefix", "BankAccountNumber", "Comment"})
    w.push_back(Column(n, wvHide));
  const std::pair<const char*, TWizardDataType> stamps[] = {{"CreationTime", wtCreationTime},
                                                            {"CreationUser", wtCreationUser},
                                                            {"UpdateTime", wtUpdateTime},
                                                            {"UpdateUser", wtUpdateUser}};
  for (const auto& [n, kind] : stamps) {
    TWizardField s = Column(n, wvHide);
    s.DataType = kind;
    s.Agregation = kind == wtCreationTime || kind == wtUpdateTime ? agInterval : agCase;
    w.push_back(s);
  }
  TWizardField select = Column("Select", wvNever);
  select.DataType = wtSelect;
  select.Width = 20;
  select.Position = 1;
  select.ReadOnly = true;
  w.push_back(select);
  return w;
}

// --- opening ---

TjivTableInfo TCompanyFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftCompany;
  info.Version = TVersion(CompanyTableVersion);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TCompanyBuf));
  return info;
}

namespace {

const TjivTableOpenOptions CompanyOpenOptions{ooCanCreate,     ooCanRestructure, ooTestType,  ooTestVersion,
                                              ooTestRecordSize, ooTestFields,     ooTestIndices};
const TjivTableOpenOptions CompanyPublicOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                                ooTestIndices};

}  // namespace

Ref<ICompanyFile> TCompanyFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, std::uint32_t Owner,
                                     const std::string& AppName, TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCompanyFile.Open", cmiJiv)) return nullptr;
  TjivTableInfo info = TableInfo();
  info.Owner = Owner;
  info.AppName = AppName;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TCompanyFile>(Error, session, omOpen, Options, info, CompanyFields, CompanyIndices,
                              TJivFullName::Make(DatabaseName, TableName, Password));
}

namespace {

Ref<ICompanyFile> OpenWith(const std::string& DatabaseName, const std::string& TableName, const std::string& Password,
                           TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCompanyFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IAsc> asc = TablesASC();
  return TCompanyFile::Open(TablesJIV()->DefaultSession(), DatabaseName, TableName, Password, asc->AppOwner(),
                            asc->AppName(), Options, Error);
}

}  // namespace

Ref<ICompanyFile> TCompanyFile::Open(const std::string& DatabaseName, const std::string& TableName,
                                     const std::string& Password, TJivError& Error) {
  return OpenWith(DatabaseName, TableName, Password, CompanyOpenOptions, Error);
}

Ref<ICompanyFile> TCompanyFile::PublicOpen(const std::string& DatabaseName, const std::string& TableName,
                                           const std::string& Password, TJivError& Error) {
  return OpenWith(DatabaseName, TableName, Password, CompanyPublicOptions, Error);
}

Ref<ICompanyFile> TCompanyFile::Attach(const std::string& DatabaseName, const std::string& TableName,
                                       const std::string& Password) {
  if (!CheckTableInterfaces("TCompanyFile.Attach", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IAsc> asc = TablesASC();
  TjivTableInfo info = TableInfo();
  info.Owner = asc->AppOwner();
  info.AppName = asc->AppName();
  try {
    return AttachAs<TCompanyFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, CompanyOpenOptions, info,
                                  CompanyFields, CompanyIndices, TJivFullName::Make(DatabaseName, TableName, Password));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.Attach: ") + e.what());
    return nullptr;
  }
}

// --- finding ---

bool TCompanyFile::Find(const std::string& Index, const TCompanyRec& Key, TCompanyRec* Found, bool WithBlobs,
                        int FieldCount) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    Table()->SetActiveIndex(Index);
    TCompanyHold key(Key);
    const bool found = Table()->RecordFind(&key.B, WithBlobs, FieldCount > 0 ? FieldCount : KeyFieldCount());
    if (found && Found) *Found = key.Rec();
    return found;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile: ") + e.what());
    return false;
  }
}

bool TCompanyFile::FindActive(const std::string& Index, const TCompanyRec& From, const TCompanyRec& To, int FieldCount,
                              std::uint32_t& Id) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    Table()->SetActiveIndex(Index);
    TCompanyHold from(From), to(To);
    TRangeScope scope{Table(), ""};
    if (!Table()->RangeApply(&from.B, &to.B, FieldCount, FieldCount)) return false;
    scope.Filter = "Active";
    if (!Table()->FilterApply("Active", "Active = True")) return false;
    Table()->First();
    TCompanyHold row;
    if (!Table()->RecordRead(&row.B, false)) return false;
    Id = row.B.Id;
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile: ") + e.what());
    return false;
  }
}

bool TCompanyFile::RecordRead(TCompanyRec& Rec, bool WithBlobs) {
  const char* index = KeyIndexOf(Rec);
  if (!index) return false;
  TCompanyRec found;
  if (!Find(index, Rec, &found, WithBlobs)) return false;
  Rec = found;
  return true;
}

bool TCompanyFile::RecordExists(const TCompanyRec& Rec) {
  const char* index = KeyIndexOf(Rec);
  return index && Find(index, Rec, nullptr, false);
}

// --- writing ---

std::uint32_t TCompanyFile::NewId(const std::string& CodeBook) {
  TCompanyRec from, to;
  from.CodeBookName = to.CodeBookName = CodeBook;
  from.Id = 1;
  to.Id = MaxId;
  Table()->SetActiveIndex("Id");
  TCompanyHold a(from), b(to);
  TRangeScope scope{Table(), ""};
  if (!Table()->RangeApply(&a.B, &b.B, 2, 2)) return 0;
  std::uniform_int_distribution<std::uint32_t> pick(1, 2147483647u);
  for (;;) {
    TCompanyRec key;
    key.CodeBookName = CodeBook;
    key.Id = pick(IdGenerator());
    TCompanyHold k(key);
    if (!Table()->Seek(&k.B, true, 2, rdForward)) return key.Id;
  }
}

bool TCompanyFile::WriteRow(TCompanyRec& Rec, TWriteMode Mode, bool Archive) {
  Table()->SetActiveIndex("Id");
  TCompanyHold old(Rec);
  if (Rec.Id != 0 && Table()->RecordFind(&old.B, true, 2)) {
    if (Mode == wmAddOnly) return false;
    TCompanyHold hold(Rec);
    if (!Table()->RecordModify(&hold.B, true)) return false;
    if (Archive && !FOpenOptions.Contains(ooTemporary)) ArchiveEntry(Table(), &old.B, &hold.B);
    return true;
  }
  if (Mode == wmModifyOnly) return false;
  if (Rec.Id == 0) {
    const std::uint32_t id = NewId(Rec.CodeBookName);
    if (id == 0) return false;
    Rec.Id = id;
    Table()->SetActiveIndex("Id");
  }
  TCompanyHold hold(Rec);
  if (!Table()->RecordAdd(&hold.B)) return false;
  if (Archive && !FOpenOptions.Contains(ooTemporary)) ArchiveEntry(Table(), nullptr, &hold.B);
  return true;
}

bool TCompanyFile::RecordWrite(TCompanyRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    TCompanyRec rec = Rec;
    if (!WriteRow(rec, wmAny, true)) return false;
    Rec.Id = rec.Id;
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.RecordWrite: ") + e.what());
    return false;
  }
}

bool TCompanyFile::RecordModify(const TCompanyRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    TCompanyRec rec = Rec;
    return WriteRow(rec, wmModifyOnly, true);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.RecordModify: ") + e.what());
    return false;
  }
}

bool TCompanyFile::DeleteRow(const TCompanyRec& Rec, bool Archive, TCompanyRec* Deleted) {
  const char* index = KeyIndexOf(Rec);
  if (!index) return false;
  Table()->SetActiveIndex(index);
  TCompanyHold old(Rec);
  if (!Table()->RecordFind(&old.B, true, KeyFieldCount())) return false;
  if (!Table()->RecordDelete()) return false;
  if (Archive && !FOpenOptions.Contains(ooTemporary)) ArchiveEntry(Table(), &old.B, nullptr);
  if (Deleted) *Deleted = old.Rec();
  return true;
}

bool TCompanyFile::RecordDelete(const TCompanyRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    return DeleteRow(Rec, true, nullptr);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.RecordDelete: ") + e.what());
    return false;
  }
}

bool TCompanyFile::RecordReplace(const TCompanyRec& Old, TCompanyRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivDatabase> db = Table()->GetDatabase();
  if (!db) return false;
  // The old number goes only together with the new row: a write that fails brings it back.
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) return false;
  TCompanyRec rec = Rec;
  TCompanyRec deleted;
  try {
    TCompanyRec key;
    key.CodeBookName = Old.CodeBookName;
    key.Id = Old.Id;
    // The new number must be free: another company's row is never overwritten by a renumbering.
    const TWriteMode mode = rec.Id == Old.Id ? wmAny : wmAddOnly;
    bool ok = key.Id != 0 && DeleteRow(key, false, &deleted) && WriteRow(rec, mode, false);
    if (ok && own) ok = db->TransactionCommit();
    if (!ok) {
      if (own) db->TransactionRollback();
      return false;
    }
  } catch (const std::exception& e) {
    if (own) db->TransactionRollback();
    WriteLog(mtErr, std::string("TCompanyFile.RecordReplace: ") + e.what());
    return false;
  }
  // A temporary table (the browser's marks) keeps no history.
  if (!FOpenOptions.Contains(ooTemporary)) {
    TCompanyHold gone(deleted), added(rec);
    ArchiveEntry(Table(), &gone.B, nullptr);
    ArchiveEntry(Table(), nullptr, &added.B);
  }
  Rec.Id = rec.Id;
  return true;
}

// --- code books ---

int TCompanyFile::RecordCount(const std::string& CodeBook) {
  TWork w(*this);
  if (!Table()) return 0;
  try {
    TCompanyRec from, to;
    from.CodeBookName = to.CodeBookName = CodeBook;
    from.Id = 1;
    to.Id = MaxId;
    Table()->SetActiveIndex("Id");
    TCompanyHold a(from), b(to);
    TRangeScope scope{Table(), ""};
    if (!Table()->RangeApply(&a.B, &b.B, 2, 2)) return 0;
    return Table()->GetRecordCount();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.RecordCount: ") + e.what());
    return 0;
  }
}

int TCompanyFile::RecordCountAll() {
  TWork w(*this);
  if (!Table()) return -1;
  return Table()->GetRecordCount();
}

bool TCompanyFile::Clear(const std::string& CodeBook) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    TCompanyRec from, to;
    from.CodeBookName = to.CodeBookName = CodeBook;
    from.Id = 1;
    to.Id = MaxId;
    Table()->SetActiveIndex("Id");
    TCompanyHold a(from), b(to);
    TRangeScope scope{Table(), ""};
    if (!Table()->RangeApply(&a.B, &b.B, 2, 2)) return false;
    Table()->First();
    while (Table()->GetRecordCount() > 0) {
      Table()->First();
      if (!Table()->RecordDelete()) return false;
    }
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.Clear: ") + e.what());
    return false;
  }
}

bool TCompanyFile::ClearAll() {
  TWork w(*this);
  if (!Table()) return false;
  return Table()->Clear();
}

TReadResult TCompanyFile::ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                      const std::string& CodeBook, const std::string& Filter,
                                      const TCompanyReadProc& Proc) {
  TWork w(*this);
  if (!Table()) return lrError;
  try {
    TCompanyRec from, to;
    from.CodeBookName = to.CodeBookName = CodeBook;
    to.Id = MaxId;
    Table()->ActivatePrimaryIndex();
    TCompanyHold a(from), b(to);
    TRangeScope scope{Table(), ""};
    if (!Table()->RangeApply(&a.B, &b.B, 2, 2)) return lrError;
    return TJivFile::ReadRecords(Progress, ProgressCaption, Table(), Filter, false, rdForward, [&](void* Buf) {
      if (Proc) Proc(TCompanyHold::RecOf(*static_cast<const TCompanyBuf*>(Buf)));
    });
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.ReadRecords: ") + e.what());
    return lrError;
  }
}

bool TCompanyFile::GetCodeBookList(TStringList* List) {
  TWork w(*this);
  if (!List || !Table()) return false;
  try {
    const Ref<IjivDatabase> db = Table()->GetDatabase();
    if (!db) return false;
    const Ref<IjivQuery> q = db->ExecQuery(
        FetchPassword(),
        Format("SELECT CodeBookName, CodeBookCaption FROM \"%s\" GROUP BY CodeBookName, CodeBookCaption",
               FetchTableName()),
        60000);
    if (!q) return false;
    q->First();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(q->GetRecordSize()), 0);
    while (q->RecordRead(buf.data(), false)) {
      List->SetValues(q->GetValueAsString(buf.data(), 0), q->GetValueAsString(buf.data(), 1));
      q->RecordNull(buf.data());
      if (!q->Next()) break;
    }
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyFile.GetCodeBookList: ") + e.what());
    return false;
  }
}

// --- existence tests and look-ups ---

bool TCompanyFile::IdExists(const std::string& CodeBook, std::uint32_t Id) {
  TCompanyRec key;
  key.Init(CodeBook, Id);
  return Find("Id", key, nullptr, false);
}

bool TCompanyFile::PublicIDExists(const std::string& CodeBook, std::uint32_t PublicID) {
  TCompanyRec key;
  key.CodeBookName = CodeBook;
  key.PublicID = PublicID;
  return Find("PublicID", key, nullptr, false);
}

namespace {

TCompanyRec KeyOf(const std::string& CodeBook, const std::string& Field, const std::string& Value) {
  TCompanyRec r;
  r.CodeBookName = CodeBook;
  if (Field == "Name") r.Name = Value;
  if (Field == "IC") r.IC = Value;
  if (Field == "RC") r.RC = Value;
  return r;
}

}  // namespace

bool TCompanyFile::NameExists(const std::string& CodeBook, const std::string& Name) {
  std::uint32_t id = 0;
  return NameExists(CodeBook, Name, false, id);
}

bool TCompanyFile::NameExists(const std::string& CodeBook, const std::string& Name, bool OnlyActive,
                              std::uint32_t& Id) {
  const TCompanyRec key = KeyOf(CodeBook, "Name", Name);
  if (OnlyActive) return FindActive("Name", key, key, 2, Id);
  TCompanyRec found;
  if (!Find("Name", key, &found, false)) return false;
  Id = found.Id;
  return true;
}

bool TCompanyFile::ICExists(const std::string& CodeBook, const std::string& IC) {
  std::uint32_t id = 0;
  return ICExists(CodeBook, IC, false, id);
}

bool TCompanyFile::ICExists(const std::string& CodeBook, const std::string& IC, bool OnlyActive, std::uint32_t& Id) {
  const TCompanyRec key = KeyOf(CodeBook, "IC", IC);
  if (OnlyActive) return FindActive("IC", key, key, 2, Id);
  TCompanyRec found;
  if (!Find("IC", key, &found, false)) return false;
  Id = found.Id;
  return true;
}

bool TCompanyFile::RCExists(const std::string& CodeBook, const std::string& RC) {
  std::uint32_t id = 0;
  return RCExists(CodeBook, RC, false, id);
}

bool TCompanyFile::RCExists(const std::string& CodeBook, const std::string& RC, bool OnlyActive, std::uint32_t& Id) {
  const TCompanyRec key = KeyOf(CodeBook, "RC", RC);
  if (OnlyActive) return FindActive("RC", key, key, 2, Id);
  TCompanyRec found;
  if (!Find("RC", key, &found, false)) return false;
  Id = found.Id;
  return true;
}

bool TCompanyFile::PersonNameExists(const std::string& CodeBook, const TUserName& Person) {
  std::uint32_t id = 0;
  return PersonNameExists(CodeBook, Person, false, id);
}

bool TCompanyFile::PersonNameExists(const std::string& CodeBook, const TUserName& Person, bool OnlyActive,
                                    std::uint32_t& Id) {
  TCompanyRec key;
  key.CodeBookName = CodeBook;
  key.PersonName = Person;
  if (OnlyActive) {
    // Without a suffix given any suffix matches: the range reaches past every real one.
    TCompanyRec to = key;
    if (to.PersonName.Suffix.empty()) to.PersonName.Suffix = "ŽŽŽ";
    return FindActive("FirstName", key, to, 5, Id);
  }
  TCompanyRec found;
  if (!Find("FirstName", key, &found, false, 5)) return false;
  Id = found.Id;
  return true;
}

std::uint32_t TCompanyFile::GetIdFromName(const std::string& CodeBook, const std::string& Name) {
  TCompanyRec found;
  return Find("Name", KeyOf(CodeBook, "Name", Name), &found, false) ? found.Id : 0;
}

std::uint32_t TCompanyFile::GetIdFromPublicID(const std::string& CodeBook, std::uint32_t PublicID) {
  TCompanyRec key, found;
  key.CodeBookName = CodeBook;
  key.PublicID = PublicID;
  return Find("PublicID", key, &found, false) ? found.Id : 0;
}

std::uint32_t TCompanyFile::GetIdFromIC(const std::string& CodeBook, const std::string& IC) {
  TCompanyRec found;
  return Find("IC", KeyOf(CodeBook, "IC", IC), &found, false) ? found.Id : 0;
}

std::uint32_t TCompanyFile::GetPublicID(const std::string& CodeBook, std::uint32_t Id) {
  TCompanyRec key, found;
  key.Init(CodeBook, Id);
  return Find("Id", key, &found, false) ? found.PublicID : 0;
}

std::string TCompanyFile::GetName(const std::string& CodeBook, std::uint32_t Id, const std::string& NotFound) {
  if (Id == 0) return {};
  TCompanyRec key, found;
  key.Init(CodeBook, Id);
  return Find("Id", key, &found, false) ? found.Name : NotFoundText(NotFound, static_cast<long long>(Id));
}

std::string TCompanyFile::GetNameFromPersonName(const std::string& CodeBook, const TUserName& Person,
                                                const std::string& NotFound) {
  const std::string full = Person.FullName();
  if (full.empty()) return {};
  TCompanyRec key, found;
  key.CodeBookName = CodeBook;
  key.PersonName = Person;
  return Find("FirstName", key, &found, false, 5) ? found.Name : NotFoundText(NotFound, full);
}

std::string TCompanyFile::GetNameFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                              const std::string& NotFound) {
  if (PublicID == 0) return {};
  TCompanyRec key, found;
  key.CodeBookName = CodeBook;
  key.PublicID = PublicID;
  return Find("PublicID", key, &found, false) ? found.Name : NotFoundText(NotFound, static_cast<long long>(PublicID));
}

std::string TCompanyFile::GetNameFromIC(const std::string& CodeBook, const std::string& IC,
                                        const std::string& NotFound) {
  if (IC.empty()) return {};
  TCompanyRec found;
  return Find("IC", KeyOf(CodeBook, "IC", IC), &found, false) ? found.Name : NotFoundText(NotFound, IC);
}

std::string TCompanyFile::GetNameFromRC(const std::string& CodeBook, const std::string& RC,
                                        const std::string& NotFound) {
  if (RC.empty()) return {};
  TCompanyRec found;
  return Find("RC", KeyOf(CodeBook, "RC", RC), &found, false) ? found.Name : NotFoundText(NotFound, RC);
}

std::string TCompanyFile::GetShortName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) {
  TCompanyRec key, found;
  key.Init(CodeBook, Id);
  return Id != 0 && Find("Id", key, &found, false) ? found.ShortName : Default;
}

std::string TCompanyFile::GetPersonName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) {
  TCompanyRec key, found;
  key.Init(CodeBook, Id);
  return Id != 0 && Find("Id", key, &found, false) ? found.PersonName.FullName() : Default;
}

std::string TCompanyFile::GetIC(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) {
  TCompanyRec key, found;
  key.Init(CodeBook, Id);
  return Id != 0 && Find("Id", key, &found, false) ? found.IC : Default;
}

std::string TCompanyFile::GetICFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                            const std::string& Default) {
  TCompanyRec key, found;
  key.CodeBookName = CodeBook;
  key.PublicID = PublicID;
  return PublicID != 0 && Find("PublicID", key, &found, false) ? found.IC : Default;
}

std::string TCompanyFile::GetICFromName(const std::string& CodeBook, const std::string& Name,
                                        const std::string& Default) {
  TCompanyRec found;
  return !Name.empty() && Find("Name", KeyOf(CodeBook, "Name", Name), &found, false) ? found.IC : Default;
}

// --- hooks ---

namespace {
// The place of a field in the company record, which the record buffer's layout fixes.
int CompanyFieldIndex(const char* Name) {
  for (std::size_t i = 0; i < CompanyFields.size(); ++i)
    if (SameText(CompanyFields[i].Name, Name)) return static_cast<int>(i);
  return -1;
}
}  // namespace

void TCompanyFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  // Asked for every value of every record a list shows: the fields are told by their place, not
  // by their names compared each time.
  static const int rcField = CompanyFieldIndex("RC"), typeField = CompanyFieldIndex("Type"),
                   creationField = CompanyFieldIndex("CreationUser"), updateField = CompanyFieldIndex("UpdateUser");
  const auto* r = static_cast<const TCompanyBuf*>(Rec);
  try {
    if (FieldIndex == rcField) {
      // The birth number reads as its date part, a backslash and its tail, as the editor shows it.
      const std::string rc = r->RC.Text();
      if (!rc.empty()) Value = TjivValue(rc.substr(0, 6) + "\\" + (rc.size() > 6 ? rc.substr(6, 4) : std::string()));
    } else if (FieldIndex == typeField) {
      Value = TjivValue(std::string(r->Type < 4 ? CompanyTypeTexts[r->Type] : "???"));
    } else if (FieldIndex == creationField || FieldIndex == updateField) {
      if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
        Value = TjivValue(sys->GetUserName(FieldIndex == creationField ? r->CreationUser : r->UpdateUser));
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, Format("TCompanyFile.StoredProcedure: Chyba při konverzi položky %s v souboru %s - %s", FieldName,
                           FetchTableName(), std::string(e.what())));
  }
}

bool TCompanyFile::StoredProcedureFields(std::vector<std::string>& Names) const {
  if (typeid(*this) != typeid(TCompanyFile)) return false;
  Names = {"RC", "Type", "CreationUser", "UpdateUser"};
  return true;
}

void TCompanyFile::AfterRestructure(Ref<IjivTable>& Table) {
  const TVersion found = Table->GetAuthenticVersion();
  auto older = [&](int Minor) { return found.AsWord() < TVersion(static_cast<std::uint16_t>(0x0100 + Minor)).AsWord(); };
  if (!older(7)) return;
  const std::string name = Table->GetName();
  std::vector<std::string> steps;
  if (older(4))
    steps.push_back(Format(
        "UPDATE \"%s\" SET PSC = SUBSTRING(PSC FROM 1 FOR 3) +' '+ SUBSTRING(PSC FROM 4 FOR 2) WHERE PSC <> ''", name));
  if (older(5)) steps.push_back(Format("UPDATE \"%s\" SET Active = True, Type = %d", name, 0));
  if (older(6)) {
    steps.push_back(Format("UPDATE \"%s\" SET IC='', RC=IC WHERE CHAR_LENGTH(IC)>8", name));
    steps.push_back(Format("UPDATE \"%s\" SET Type = %d WHERE (CHAR_LENGTH(IC)=8) AND (DIC <> '') AND "
                           "(IC = SubString(DIC FROM 3))",
                           name, 3));
    steps.push_back(Format("UPDATE \"%s\" SET Type = %d WHERE (CHAR_LENGTH(IC)=8) AND (DIC <> '') AND "
                           "(IC <> SubString(DIC FROM 3))",
                           name, 1));
  }
  const Ref<IjivDatabase> db = Table->GetDatabase();
  if (!db || steps.empty()) return;
  // All of the upgrade or none: a failed statement undoes the ones before it.
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    WriteLog(mtErr, "TCompanyFile.AfterRestructure: " + db->LastErrorStr());
    return;
  }
  const bool progress = older(5);
  if (progress) ProgressStart(pmCursor, 0, "", "Chcete skutečně přerušit průběh?");
  std::string failure;
  for (const std::string& sql : steps) {
    try {
      if (!db->ExecQuery(FetchPassword(), sql, 60000) && db->LastError().Number != jivNone)
        failure = sql + ": " + db->LastErrorStr();
    } catch (const std::exception& e) {
      failure = sql + ": " + e.what();
    }
    if (!failure.empty()) break;
  }
  if (progress) ProgressDone();
  if (!failure.empty()) {
    if (own) db->TransactionRollback();
    WriteLog(mtErr, "TCompanyFile.AfterRestructure: " + failure);
    return;
  }
  if (own && !db->TransactionCommit()) WriteLog(mtErr, "TCompanyFile.AfterRestructure: " + db->LastErrorStr());
}

}  // namespace korvi
