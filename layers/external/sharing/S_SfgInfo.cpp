#include "layers/external/sharing/S_SfgInfo.h"

#include <set>

#include "base/R_Log.h"
#include "base/T_CfgStorage.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/CodePage.h"
#include "base/R_StreamBytes.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TSgfInfoBuf {
  TjivRefSlot SharingName;
  std::uint8_t Use;
  TjivRefSlot Cfg;
};
#pragma pack(pop)
static_assert(sizeof(TSgfInfoBuf) == 9);

// A record buffer that gives its texts and streams back when it goes.
struct TSgfInfoHold {
  TSgfInfoBuf B{};
  TSgfInfoHold() = default;
  explicit TSgfInfoHold(const TSgfInfo& R) {
    B.SharingName.SetText(R.SharingName);
    B.Use = R.Use ? 1 : 0;
    if (!R.Cfg.empty()) B.Cfg.SetStream(BytesToStream(R.Cfg));
  }
  ~TSgfInfoHold() {
    B.SharingName.Clear();
    B.Cfg.Clear();
  }
  TSgfInfoHold(const TSgfInfoHold&) = delete;
  TSgfInfoHold& operator=(const TSgfInfoHold&) = delete;
};

TSgfInfo RecOf(const TSgfInfoBuf& B) {
  TSgfInfo r;
  r.SharingName = B.SharingName.Text();
  r.Use = B.Use != 0;
  r.Cfg = StreamToBytes(B.Cfg.Stream());
  return r;
}

// The range every reader and writer keeps to: up to three capital Z with caron, the last letter
// of the alphabet.
const std::string RangeLow;
const std::string RangeHigh = "ŽŽŽ";

}  // namespace

const TjivFields SgfInfoFields = MakeJivFields({
    TjivField::Make("SharingName", "", jivAnsiString, SgfNameMaxLength, fmData, "Sdílení"),
    TjivField::Make("Use", "", jivBoolean, 0, fmData, "Použít"),
    TjivField::Make("Cfg", "", jivBlob, 0, fmData, "Nastavení"),
});

const TjivIndices SgfInfoIndices = MakeJivIndices({
    TjivIndex::Make("Name", "SharingName", "Sdílení", true, true, false, false),
});

const TVersion SgfInfoVersion = TVersion(0x0102);

TjivTableInfo SgfInfoTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftSgfInfo;
  info.Version = SgfInfoVersion;
  info.RecordSize = static_cast<std::int32_t>(sizeof(TSgfInfoBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<TCfgStorage> SgfInfoDefinition(const TSgfInfo& Row) {
  Ref<TCfgStorage> cfg = MakeRef<TCfgStorage>();
  try {
    if (!Row.Cfg.empty()) cfg->LoadFromBytes(Row.Cfg);
  } catch (const std::exception& e) {
    WriteLog(mtErr, "Definice sdílení " + Row.SharingName + " je poškozena: " + e.what());
    cfg->Clear();
  }
  return cfg;
}

std::string SgfInfoCfgOf(TCfgStorage& Definition) {
  if (Definition.Count() == 0) return {};
  return Definition.StoredBytes();
}

TSfgInfoFile::TSfgInfoFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TJivFullName& FullName)
    : TJivFile(Session, omOpen, Options, SgfInfoTableInfo(), SgfInfoFields, SgfInfoIndices, FullName) {}

Ref<TSfgInfoFile> TSfgInfoFile::Open(const std::string& DatabaseName, bool Restructure, TJivError& Error) {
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
  TjivTableOpenOptions o{ooCanCreate,      ooTestType,   ooTestVersion, ooTestApp,
                         ooTestRecordSize, ooTestFields, ooTestIndices};
  if (Restructure) o.Include(ooCanRestructure);
  return OpenAs<TSfgInfoFile>(Error, session, o, TJivFullName::Make(DatabaseName, "SfgInfo", ""));
}

namespace {

bool ApplyRange(IjivTable& T) {
  T.ActivatePrimaryIndex();
  TSgfInfo low, high;
  low.SharingName = RangeLow;
  high.SharingName = RangeHigh;
  TSgfInfoHold l(low), h(high);
  return T.RangeApply(&l.B, &h.B, 1, 1);
}

}  // namespace

bool TSfgInfoFile::ReadAll(TSgfInfoArray& Rows) {
  Rows.clear();
  TWork w(*this);
  if (!Table() || !ApplyRange(*Table())) return false;
  const int count = Table()->GetRecordCount();
  bool ok = true;
  if (count > 0) {
    Table()->First();
    for (int i = 0; i < count; ++i) {
      TSgfInfoHold hold;
      if (!Table()->RecordRead(&hold.B, true)) {
        ok = false;
        break;
      }
      Rows.push_back(RecOf(hold.B));
      if (!Table()->Next()) break;
    }
  }
  Table()->RangeClear();
  return ok;
}

bool TSfgInfoFile::RewriteAll(const TSgfInfoArray& Rows) {
  std::set<std::string> names;
  for (const TSgfInfo& r : Rows) {
    const std::string stored = Utf8ToCp1250(r.SharingName);
    if (r.SharingName.empty() || static_cast<int>(stored.size()) > SgfNameMaxLength ||
        !names.insert(AnsiUpperCase(r.SharingName)).second) {
      WriteLog(mtErr, "TSfgInfoFile.RewriteAll: nepřípustné jméno sdílení " + r.SharingName);
      return false;
    }
  }
  TWork w(*this);
  if (!Table()) return false;
  Ref<IjivDatabase> db = Table()->GetDatabase();
  if (!db) return false;
  // A transaction already running belongs to a caller who commits or rolls back the whole.
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) return false;
  try {
    bool ok = ApplyRange(*Table());
    // Only the rows of the range go; the loop is bounded by what was there.
    for (int n = ok ? Table()->GetRecordCount() : 0; ok && n > 0; --n) {
      Table()->First();
      ok = Table()->RecordDelete();
    }
    ok = ok && Table()->GetRecordCount() == 0;
    Table()->RangeClear();
    for (std::size_t i = 0; ok && i < Rows.size(); ++i) {
      TSgfInfoHold hold(Rows[i]);
      ok = Table()->RecordAdd(&hold.B);
    }
    if (!ok) {
      WriteLog(mtErr, "TSfgInfoFile.RewriteAll: " + Table()->LastErrorStr());
      if (own) db->TransactionRollback();
      return false;
    }
    return own ? db->TransactionCommit() : true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TSfgInfoFile.RewriteAll: ") + e.what());
    Table()->RangeClear();
    if (own) db->TransactionRollback();
    return false;
  }
}

bool TSfgInfoFile::LockTable() {
  TWork w(*this);
  return Table() && Table()->TableLockAcquire();
}

void TSfgInfoFile::UnlockTable() {
  TWork w(*this);
  if (Table()) Table()->TableLockRelease();
}

}  // namespace korvi
