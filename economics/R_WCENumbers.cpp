#include "economics/R_WCENumbers.h"

#include <algorithm>
#include <limits>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int SynchronisationModule = 22;

}  // namespace

std::int32_t WCENextNumber(std::int32_t Highest) {
  if (Highest < 0) return 1;
  return Highest < std::numeric_limits<std::int32_t>::max() ? Highest + 1 : 0;
}

bool WCEUniqueNumber(const std::string& DatabaseName, const std::string& TableName, const std::string& Key,
                     std::int32_t Next, bool WithModule, std::int32_t& Number, std::string& LogText) {
  LogText.clear();
  if (Next == 0) {
    LogText = "Za nejvyšším číslem v tabulce " + TableName + " už žádné číslo není.";
    return false;
  }
  const Ref<IAsc> asc = TablesASC();
  if (WithModule && (!asc || !asc->GetEnabledModule(SynchronisationModule))) {
    Number = Next;
    return true;
  }
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  // Without the server's numbering nothing is synchronised here.
  if (!sync) {
    Number = Next;
    return true;
  }
  bool shared = false;
  if (!sync->SyncTableExists(DatabaseName, TableName, shared, LogText)) return false;
  if (!shared) {
    LogText.clear();
    Number = Next;
    return true;
  }
  if (!sync->SyncTableAccess(DatabaseName, TableName, false, LogText)) return false;
  std::int32_t number = 0;
  if (!sync->SyncUniqueNumber(DatabaseName, Key, Next, 1, number, LogText)) return false;
  Number = number;
  return true;
}

std::int32_t WCEFirstFreeNumber(std::int32_t Start, std::int32_t Next, std::uint32_t Count, const std::string& Caption,
                                const std::function<bool(std::int32_t)>& Exists) {
  // Past the largest number the search ends at it.
  const std::int64_t max = Next != 0 ? Next : std::numeric_limits<std::int32_t>::max();
  if (Start >= max) return Next;
  const std::int64_t first = Start <= 0 ? 1 : Start;
  const std::int64_t last = std::min<std::int64_t>(max - 1, first + static_cast<std::int64_t>(Count));
  ProgressStart(pmProgress, static_cast<int>(std::min<std::int64_t>(last - first + 1, std::numeric_limits<int>::max())),
                Caption, "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  for (std::int64_t n = first; n <= last; ++n) {
    if (ProgressInterrupted()) return 0;
    if (!Exists(static_cast<std::int32_t>(n))) return static_cast<std::int32_t>(n);
    ProgressIncrement();
  }
  return Next;
}

void WCEStampCreation(THistoryRec& History) {
  if (Ref<IAsc> asc = TablesASC()) History.CreationTime = asc->ServerTime();
  if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) History.CreationUser = sys->ActiveUser();
}

void WCEStampUpdate(THistoryRec& History) {
  if (Ref<IAsc> asc = TablesASC()) History.UpdateTime = asc->ServerTime();
  if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) History.UpdateUser = sys->ActiveUser();
}

void WCEArchiveRecord(const std::string& Caption, const std::string& Database, const Ref<IjivDataSource>& Table,
                      const void* OldRec, const void* NewRec) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (!archive) return;
  if (Caption.empty()) {
    archive->MemoryDb(Table, TGrfIdt{}, OldRec, NewRec);
    return;
  }
  archive->MemoryBegin(Caption, Database);
  struct TEnd {
    IArchiveMgr& A;
    ~TEnd() { A.MemoryEnd(); }
  } end{*archive};
  archive->MemoryDb(Table, TGrfIdt{}, OldRec, NewRec);
}

TjivTableInfo WCETableInfo(TVersion Version, std::int32_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.Version = Version;
  info.RecordSize = RecordSize;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

}  // namespace korvi
