#include "documents/S_PelmoInfoFile.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocRow.h"

namespace korvi {

using namespace docrow;

const TjivFields PelmoInfoFields = MakeJivFields({
    TjivField::Make("TableName", "", jivAnsiString, 250, fmData, "Název úložiště"),
    TjivField::Make("ApplicationName", "", jivAnsiString, 64, fmData, "Aplikace"),
});

const TjivIndices PelmoInfoIndices = MakeJivIndices({
    TjivIndex::Make("TableName", "TableName;ApplicationName", "Úložiště", true, true, false, false),
    TjivIndex::Make("ApplicationName", "ApplicationName;TableName", "Aplikace", false, true, false, false),
});

const TWizardFields PelmoInfoWizardFields = [] {
  TWizardFields r;
  for (const char* name : {"TableName", "ApplicationName"}) {
    TWizardField f;
    f.Name = name;
    f.DataType = wtUnchanged;
    f.Visible = wvShow;
    r.push_back(f);
  }
  return r;
}();

namespace {

TjivTableInfo PelmoInfoTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftPelmoInfoFile;
  info.Version = TVersion(0x0100);
  info.RecordSize = 8;
  return info;
}

}  // namespace

Ref<IPelmoInfoFile> TPelmoInfoFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                         const std::string& TableName, bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TPelmoInfoFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv->SessionOpen(SessionName.empty() ? jiv->DefaultSession() : SessionName);
  if (!session) {
    Error = jiv->LastError();
    return nullptr;
  }
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) opt.Include(ooCanCreate);
  Ref<TPelmoInfoFile> f = OpenAs<TPelmoInfoFile>(Error, session, omOpen, opt, PelmoInfoTableInfo(), PelmoInfoFields,
                                                 PelmoInfoIndices, TJivFullName::Make(DatabaseName, TableName, ""));
  return f;
}

bool TPelmoInfoFile::Exists(const std::string& TableName, const std::string& ApplicationName) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  Table()->ActivatePrimaryIndex();
  return Table()->RecordFindF({TjivValue(TableName), TjivValue(ApplicationName)}, row.Rec(), false);
}

bool TPelmoInfoFile::Write(const std::string& TableName, const std::string& ApplicationName) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  row.Set("TableName", TjivValue(TableName));
  row.Set("ApplicationName", TjivValue(ApplicationName));
  if (!Table()->RecordAdd(row.Rec())) return false;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(Table(), TGrfIdt{}, nullptr, row.Rec());
  return true;
}

bool TPelmoInfoFile::Delete(const std::string& TableName, const std::string& ApplicationName) {
  TWork w(*this);
  if (!Table()) return false;
  TRow row(Table());
  Table()->ActivatePrimaryIndex();
  if (!Table()->RecordFindF({TjivValue(TableName), TjivValue(ApplicationName)}, row.Rec(), false)) return false;
  if (!Table()->RecordDelete()) return false;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(Table(), TGrfIdt{}, row.Rec(), nullptr);
  return true;
}

std::vector<TPelmoInfoFileRec> TPelmoInfoFile::ReadKey(const char* Index, const std::string& Value) {
  std::vector<TPelmoInfoFileRec> out;
  const Ref<IjivTable>& t = Table();
  t->SetActiveIndex(Index);
  // A range over the first key field alone: every second value belongs to it, whatever its text.
  if (t->RangeApplyF({TjivValue(Value)}, {TjivValue(Value)})) {
    TJivFile::ReadRecords(pmNone, "", t, "", false, rdForward, [&](void* Buf) {
      out.push_back({AsText(t->GetTrueValue(Buf, "TableName")), AsText(t->GetTrueValue(Buf, "ApplicationName"))});
    });
  }
  t->RangeClear();
  t->ActivatePrimaryIndex();
  return out;
}

std::vector<std::string> TPelmoInfoFile::Tables(const std::string& ApplicationName) {
  TWork w(*this);
  std::vector<std::string> out;
  if (!Table()) return out;
  for (const auto& r : ReadKey("ApplicationName", ApplicationName)) out.push_back(r.TableName);
  return out;
}

std::vector<std::string> TPelmoInfoFile::GetApplications(const std::string& TableName) {
  TWork w(*this);
  std::vector<std::string> out;
  if (!Table()) return out;
  for (const auto& r : ReadKey("TableName", TableName)) out.push_back(r.ApplicationName);
  return out;
}

void TPelmoInfoFile::SetApplications(const std::string& TableName, const std::vector<std::string>& Value) {
  TWork w(*this);
  const Ref<IjivTable>& t = Table();
  if (!t) return;
  const std::vector<TPelmoInfoFileRec> old = ReadKey("TableName", TableName);
  bool ok = true;
  for (const auto& r : old) {
    TRow row(t);
    t->ActivatePrimaryIndex();
    if (t->RecordFindF({TjivValue(r.TableName), TjivValue(r.ApplicationName)}, row.Rec(), false))
      ok = t->RecordDelete() && ok;
  }
  for (const auto& a : Value) {
    TRow row(t);
    row.Set("TableName", TjivValue(TableName));
    row.Set("ApplicationName", TjivValue(a));
    ok = t->RecordAdd(row.Rec()) && ok;
  }
  if (!ok) return;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (!archive) return;
  // One change of the whole set: the old rows and the new ones, record buffers side by side.
  const std::size_t size = static_cast<std::size_t>(t->GetRecordSize());
  auto buffers = [&](const std::vector<TPelmoInfoFileRec>& Rows) {
    std::vector<std::uint8_t> buf(size * Rows.size(), 0);
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      void* rec = buf.data() + i * size;
      t->SetValue(rec, "TableName", TjivValue(Rows[i].TableName));
      t->SetValue(rec, "ApplicationName", TjivValue(Rows[i].ApplicationName));
    }
    return buf;
  };
  std::vector<TPelmoInfoFileRec> now;
  for (const auto& a : Value) now.push_back({TableName, a});
  std::vector<std::uint8_t> o = buffers(old), n = buffers(now);
  archive->MemoryDbArray(t, TGrfIdt{}, o.data(), static_cast<int>(old.size()), n.data(), static_cast<int>(now.size()));
  for (std::size_t i = 0; i < old.size(); ++i) t->RecordNull(o.data() + i * size);
  for (std::size_t i = 0; i < now.size(); ++i) t->RecordNull(n.data() + i * size);
}

}  // namespace korvi
