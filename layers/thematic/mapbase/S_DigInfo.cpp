#include "layers/thematic/mapbase/S_DigInfo.h"

#include <set>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/mapbase/R_DigLevels.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TDigInfoBuf {
  TjivRefSlot TableName;
  std::uint16_t Id;
  std::uint8_t Use;
  std::uint32_t RectY1;
  std::uint32_t RectX1;
  std::uint32_t RectY2;
  std::uint32_t RectX2;
  TjivRefSlot Kinds;
  TjivRefSlot Levels;
  std::int64_t Count;
};
#pragma pack(pop)
static_assert(sizeof(TDigInfoBuf) == 39);

// A record buffer that gives its texts back when it goes.
struct TDigInfoHold {
  TDigInfoBuf B{};
  TDigInfoHold() = default;
  explicit TDigInfoHold(const TDigInfoRec& R) {
    B.TableName.SetText(R.TableName);
    B.Id = R.Id;
    B.Use = R.Use ? 1 : 0;
    B.RectY1 = R.RectY1;
    B.RectX1 = R.RectX1;
    B.RectY2 = R.RectY2;
    B.RectX2 = R.RectX2;
    B.Kinds.SetText(R.Kinds);
    B.Levels.SetText(R.Levels);
    B.Count = R.Count;
  }
  ~TDigInfoHold() {
    B.TableName.Clear();
    B.Kinds.Clear();
    B.Levels.Clear();
  }
  TDigInfoHold(const TDigInfoHold&) = delete;
  TDigInfoHold& operator=(const TDigInfoHold&) = delete;
};

TDigInfoRec RecOf(const TDigInfoBuf& B) {
  TDigInfoRec r;
  r.TableName = B.TableName.Text();
  r.Id = B.Id;
  r.Use = B.Use != 0;
  r.RectY1 = B.RectY1;
  r.RectX1 = B.RectX1;
  r.RectY2 = B.RectY2;
  r.RectX2 = B.RectX2;
  r.Kinds = B.Kinds.Text();
  r.Levels = B.Levels.Text();
  r.Count = B.Count;
  return r;
}

}  // namespace

const TjivFields DigInfoFields = MakeJivFields({
    TjivField::Make("TableName", "", jivAnsiString, 64, fmData, "Soubor"),
    TjivField::Make("Id", "", jivWord16, 0, fmData, "Identifikátor"),
    TjivField::Make("Use", "", jivBoolean, 0, fmData, "Používat"),
    TjivField::Make("RectY1", "", jivWord32, 0, fmData, "Y1"),
    TjivField::Make("RectX1", "", jivWord32, 0, fmData, "X1"),
    TjivField::Make("RectY2", "", jivWord32, 0, fmData, "Y2"),
    TjivField::Make("RectX2", "", jivWord32, 0, fmData, "X2"),
    TjivField::Make("Kinds", "", jivAnsiText, 0, fmData, "Druhy"),
    TjivField::Make("Levels", "", jivAnsiText, 0, fmData, "Vrstvy"),
    TjivField::Make("Count", "", jivInt64, 0, fmData, "Počet"),
});

const TjivIndices DigInfoIndices = MakeJivIndices({
    TjivIndex::Make("TableName", "TableName", "Soubor", true, true, false, false),
});

const TVersion DigInfoVersion = TVersion(0x0205);

TjivTableInfo DigInfoTableInfo() { return DigInfoTableInfoOf(DigInfoVersion); }

TjivTableInfo DigInfoTableInfoOf(TVersion Version) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftDigInfo;
  info.Version = Version;
  info.RecordSize = static_cast<std::int32_t>(sizeof(TDigInfoBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

TDigInfoUpgrade DigInfoUpgradeOf(TVersion Found) {
  const auto below = [&Found](int Major, int Minor) {
    return Found.Major < Major || (Found.Major == Major && Found.Minor < Minor);
  };
  TDigInfoUpgrade u;
  u.Empty = below(2, 3);
  u.Renumber = below(2, 4);
  return u;
}

void RenumberDigInfo(TDigInfoRecs& Rows, const std::function<std::uint32_t()>& Rand) {
  std::set<std::uint16_t> taken;
  for (TDigInfoRec& r : Rows) r.Id = DrawUniqueDigId(taken, Rand);
}

TDigInfoFile::TDigInfoFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TJivFullName& FullName,
                           TVersion Version)
    : TJivFile(Session, omOpen, Options, DigInfoTableInfoOf(Version), DigInfoFields, DigInfoIndices, FullName) {}

Ref<TDigInfoFile> TDigInfoFile::Open(const std::string& DatabaseName, bool Restructure, TJivError& Error,
                                     TVersion Version) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  Ref<IjivSession> session;
  try {
    session = jiv->SessionOpen(jiv->DefaultSession());
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  TjivTableOpenOptions o{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (Restructure) o.Include(ooCanRestructure);
  return OpenAs<TDigInfoFile>(Error, session, o, TJivFullName::Make(DatabaseName, "DigInfo", ""), Version);
}

bool TDigInfoFile::ReadAll(TDigInfoRecs& Rows) {
  Rows.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  const TReadResult r = ReadRecords(pmNone, "", "", true, rdForward, [&Rows](void* Data) {
    Rows.push_back(RecOf(*static_cast<const TDigInfoBuf*>(Data)));
  });
  return r == lrOK;
}

bool TDigInfoFile::RewriteAll(const TDigInfoRecs& Rows) {
  TWork w(*this);
  if (!Table()) return false;
  Ref<IjivDatabase> db = Table()->GetDatabase();
  if (!db) return false;
  // A transaction already running belongs to a caller who commits or rolls back the whole.
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) return false;
  try {
    bool ok = Table()->Clear();
    for (std::size_t i = 0; ok && i < Rows.size(); ++i) {
      TDigInfoHold hold(Rows[i]);
      ok = Table()->RecordAdd(&hold.B);
    }
    if (!ok) {
      WriteLog(mtErr, "TDigInfoFile.RewriteAll: " + Table()->LastErrorStr());
      if (own) db->TransactionRollback();
      return false;
    }
    return own ? db->TransactionCommit() : true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TDigInfoFile.RewriteAll: ") + e.what());
    if (own) db->TransactionRollback();
    return false;
  }
}

bool TDigInfoFile::DeleteRow(const std::string& TableName) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TDigInfoRec key;
  key.TableName = TableName;
  TDigInfoHold hold(key);
  if (!Table()->Seek(&hold.B, true, 1, rdForward)) return false;
  return Table()->RecordDelete();
}

bool TDigInfoFile::LockTable() {
  TWork w(*this);
  return Table() && Table()->TableLockAcquire();
}

void TDigInfoFile::UnlockTable() {
  TWork w(*this);
  if (Table()) Table()->TableLockRelease();
}

}  // namespace korvi
