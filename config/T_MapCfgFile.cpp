#include "config/T_MapCfgFile.h"

#include <vector>

#include "base/R_Common.h"
#include "base/R_Log.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

const TjivFields MapCfgFileFields = MakeJivFields({
    TjivField::Make("UserId", "", jivWord32, 0, fmData, ""),
    TjivField::Make("CfgData", "", jivBlob, 0, fmData, ""),
    TjivField::Make("DynData", "", jivBlob, 0, fmData, ""),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices MapCfgFileIndices = MakeJivIndices({TjivIndex::Make("User", "UserId", "", true, true, false, false)});

namespace {

constexpr const char* MapCfgTableName = "Config";

TjivValue MapCfgUserKey(std::uint32_t UserID) { return TjivValue(static_cast<std::int64_t>(UserID)); }

// The store from a BLOB field, or emptied when the row holds none.
void LoadMapCfgBlob(const Ref<IMapCfgStore>& Store, const TjivValue& V) {
  if (!Store) return;
  if (!V.IsStream()) {
    Store->Clear();
    return;
  }
  std::uint64_t pos = 0;
  V.Stream()->Seek(0, 0, &pos);
  Store->LoadFromStream(V.Stream());
}

}  // namespace

TMapCfgFile::TMapCfgFile(TMapCfgFileSource Source, Ref<IjivTable> Table)
    : FSource(std::move(Source)), FTable(std::move(Table)) {}

TMapCfgFile::~TMapCfgFile() { Close(); }

Ref<TMapCfgFile> TMapCfgFile::Open(const TMapCfgFileSource& Source, bool ShowMsg, std::string* Error) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftConfig;
  info.Version = TVersion(0x0304);
  info.RecordSize = MapCfgFileRecordSize;
  info.Owner = Source.AppOwner;
  info.AppName = Source.AppName;
  Ref<IjivTable> table;
  std::string why = "Chybí správce databází";
  if (Source.Manager) {
    table = Source.Manager->TableOpen(Source.Session, Source.Database, MapCfgTableName, "", MapCfgFileFields,
                                      MapCfgFileIndices, info,
                                      {ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion, ooTestApp,
                                       ooTestRecordSize, ooTestFields, ooTestIndices},
                                      nullptr, nullptr);
    if (!table) why = Source.Manager->LastErrorStr();
  }
  if (!table) {
    WriteLog(mtErr, Format("TMapCfgFile.Open: %s->%s: %s", Source.Database, MapCfgTableName, why));
    if (Error) *Error = why;
    if (ShowMsg) MessageJivTableError(Source.Database, MapCfgTableName, why);
    return nullptr;
  }
  return Ref<TMapCfgFile>(new TMapCfgFile(Source, table));
}

void TMapCfgFile::Close() {
  if (FTable) FTable->Close();
}

std::string TMapCfgFile::LastErrorText() { return FTable ? FTable->LastErrorStr() : std::string(); }

bool TMapCfgFile::Find(std::uint32_t UserID, std::vector<std::uint8_t>& Rec, bool WithBlobs) {
  Rec.assign(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  FTable->ActivatePrimaryIndex();
  return FTable->RecordFindF({MapCfgUserKey(UserID)}, Rec.data(), WithBlobs);
}

bool TMapCfgFile::Read(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) {
  if (!FTable) return false;
  std::vector<std::uint8_t> rec;
  const bool found = Find(UserID, rec, true);
  // The BLOBs read are given back however the loading ends.
  struct TGiveBack {
    const Ref<IjivTable>& T;
    std::vector<std::uint8_t>& R;
    ~TGiveBack() { T->RecordNull(R.data()); }
  } give{FTable, rec};
  if (!found) return false;
  LoadMapCfgBlob(Cfg, FTable->GetTrueValue(rec.data(), "CfgData"));
  LoadMapCfgBlob(Dyn, FTable->GetTrueValue(rec.data(), "DynData"));
  return true;
}

bool TMapCfgFile::Write(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) {
  if (!FTable) return false;
  std::vector<std::uint8_t> rec;
  const bool exists = Find(UserID, rec, true);
  struct TGiveBack {
    const Ref<IjivTable>& T;
    std::vector<std::uint8_t>& R;
    ~TGiveBack() { T->RecordNull(R.data()); }
  } give{FTable, rec};
  if (!exists) {
    FTable->RecordNull(rec.data());
    rec.assign(rec.size(), 0);
  }
  void* r = rec.data();
  FTable->SetValue(r, "UserId", MapCfgUserKey(UserID));
  // A store given as none keeps the stream the row holds.
  if (Cfg) FTable->SetValue(r, "CfgData", TjivValue(Ref<IStream>(Cfg->SaveToStream())));
  if (Dyn) FTable->SetValue(r, "DynData", TjivValue(Ref<IStream>(Dyn->SaveToStream())));
  const TDateTime now = FSource.ServerTime ? FSource.ServerTime() : Now();
  const std::uint32_t user = FSource.ActiveUser ? FSource.ActiveUser() : 0;
  if (!exists) {
    FTable->SetValue(r, "CreationTime", TjivValue::FromDate(now));
    FTable->SetValue(r, "CreationUser", MapCfgUserKey(user));
  }
  FTable->SetValue(r, "UpdateTime", TjivValue::FromDate(now));
  FTable->SetValue(r, "UpdateUser", MapCfgUserKey(user));
  return exists ? FTable->RecordModify(r, true) : FTable->RecordAdd(r);
}

bool TMapCfgFile::Delete(std::uint32_t UserID) {
  if (!FTable) return false;
  std::vector<std::uint8_t> rec;
  if (!Find(UserID, rec, false)) return false;
  FTable->RecordNull(rec.data());
  return FTable->RecordDelete();
}

bool TMapCfgFile::Exists(std::uint32_t UserID) {
  if (!FTable) return false;
  std::vector<std::uint8_t> rec;
  const bool found = Find(UserID, rec, false);
  FTable->RecordNull(rec.data());
  return found;
}

TCfgFileOpener MapCfgFileOpener(TMapCfgFileSource Source) {
  return [Source = std::move(Source)](bool ShowMessage) -> Ref<IMapCfgFile> {
    return TMapCfgFile::Open(Source, ShowMessage);
  };
}

}  // namespace korvi
