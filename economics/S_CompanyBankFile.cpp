#include "economics/S_CompanyBankFile.h"

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TBankBuf {
  TjivRefSlot Code, Name, Swift;
};
#pragma pack(pop)
static_assert(sizeof(TBankBuf) == CompanyBankBufferSize);

// A record buffer that gives its texts back when it goes.
struct TBankHold {
  TBankBuf B{};
  TBankHold() = default;
  explicit TBankHold(const TBankRec& R) { CompanyBankToBuffer(R, &B); }
  ~TBankHold() { CompanyBankFreeBuffer(&B); }
  TBankHold(const TBankHold&) = delete;
  TBankHold& operator=(const TBankHold&) = delete;
};

TjivField BankColumn(const char* Name, std::uint16_t Size, const char* Caption) {
  return TjivField::Make(Name, "", jivUniString, Size, fmData, Caption);
}

}  // namespace

void CompanyBankToBuffer(const TBankRec& Rec, void* Buffer) {
  auto* b = static_cast<TBankBuf*>(Buffer);
  b->Code.SetText(Rec.Code);
  b->Name.SetText(Rec.Name);
  b->Swift.SetText(Rec.Swift);
}

TBankRec CompanyBankFromBuffer(const void* Buffer) {
  const auto* b = static_cast<const TBankBuf*>(Buffer);
  return {b->Code.Text(), b->Name.Text(), b->Swift.Text()};
}

void CompanyBankFreeBuffer(void* Buffer) {
  auto* b = static_cast<TBankBuf*>(Buffer);
  for (TjivRefSlot* s : {&b->Code, &b->Name, &b->Swift}) s->Clear();
}

const TjivFields CompanyBankFields = MakeJivFields({
    BankColumn("Code", 4, "BANIS kód"),
    BankColumn("Name", 80, "Název"),
    BankColumn("Swift", 11, "SWIFT kód"),
});

const TjivIndices CompanyBankIndices = MakeJivIndices({
    TjivIndex::Make("Code", "Code", "BANIS kód", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název", false, true, false, false),
    TjivIndex::Make("Swift", "Swift", "SWIFT kód", false, false, false, false),
});

TWizardFields CompanyBankWizardFields() {
  TWizardFields w;
  const struct {
    const char* Name;
    TWizardVisible Visible;
    int Width;
  } columns[] = {{"Code", wvShow, 50}, {"Name", wvShow, 320}, {"Swift", wvHide, 0}};
  for (const auto& c : columns) {
    TWizardField f;
    f.Name = c.Name;
    f.Visible = c.Visible;
    f.Width = c.Width;
    f.LinkIndex = c.Name;
    w.push_back(f);
  }
  w[0].DefaultIndex = true;
  return w;
}

TjivTableInfo TCompanyBankFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftUndetermined;
  info.Version = TVersion(0x0100);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TBankBuf));
  return info;
}

Ref<ICompanyBankFile> TCompanyBankFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                             TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCompanyBankFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(SessionName);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TCompanyBankFile>(Error, session, omOpen, Options, TableInfo(), CompanyBankFields,
                                  CompanyBankIndices, TJivFullName::Make(DatabaseName, CompanyBankTableName, ""));
}

Ref<ICompanyBankFile> TCompanyBankFile::Open(const std::string& DatabaseName, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCompanyBankFile.Open", cmiJiv)) return nullptr;
  return Open(TablesJIV()->DefaultSession(), DatabaseName, {ooTestVersion, ooTestRecordSize}, Error);
}

bool TCompanyBankFile::Exists(const std::string& DatabaseName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || DatabaseName.empty()) return false;
  try {
    return jiv->TableExists(jiv->DefaultSession(), DatabaseName, CompanyBankTableName);
  } catch (...) {
    return false;
  }
}

bool TCompanyBankFile::RecordRead(TBankRec& Rec) {
  TWork w(*this);
  if (!Table() || Rec.Code.empty()) return false;
  try {
    Table()->SetActiveIndex("Code");
    TBankHold key(Rec);
    if (!Table()->RecordFind(&key.B, false, 1)) return false;
    Rec = CompanyBankFromBuffer(&key.B);
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyBankFile: ") + e.what());
    return false;
  }
}

bool TCompanyBankFile::RecordAdd(const TBankRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  try {
    TBankHold hold(Rec);
    return Table()->RecordAdd(&hold.B);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyBankFile: ") + e.what());
    return false;
  }
}

std::vector<TBankRec> TCompanyBankFile::ReadAll() {
  std::vector<TBankRec> banks;
  TWork w(*this);
  if (!Table()) return banks;
  try {
    Table()->SetActiveIndex("Code");
    TJivFile::ReadRecords(pmNone, "", Table(), "", false, rdForward,
                          [&](void* Buf) { banks.push_back(CompanyBankFromBuffer(Buf)); });
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCompanyBankFile: ") + e.what());
  }
  return banks;
}

}  // namespace korvi
