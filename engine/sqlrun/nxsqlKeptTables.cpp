#include "engine/sqlrun/nxsqlKeptTables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

namespace {

struct TKept {
  TnxSqlAbstractDatabase* Database = nullptr;
  Ref<InxLifetimeMonitorRef> DatabaseAlive;
  std::string Name;  // upper-cased: table names ignore case
  TnxAbstractCursor* Cursor = nullptr;
  Ref<InxLifetimeMonitorRef> CursorAlive;
  std::uint64_t Used = 0;
  bool Alive() const { return DatabaseAlive && DatabaseAlive->IsAlive() && CursorAlive && CursorAlive->IsAlive(); }
};

// The kept cursors of every database. The lock is never held while the engine is called: the
// engine calls a kept cursor's close request with its own locks held.
std::mutex& KeptLock() {
  static std::mutex m;
  return m;
}
std::vector<TKept>& Kept() {
  static auto* k = new std::vector<TKept>();  // never freed: a cursor left at exit goes with its database
  return *k;
}
std::uint64_t gUse = 0;

std::string KeptName(const std::string& aName) {
  std::string s = aName;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Entries whose cursor or database went (a database frees its cursors with it) are dropped.
void DropDead(std::vector<TKept>& aKept) {
  aKept.erase(std::remove_if(aKept.begin(), aKept.end(), [](const TKept& k) { return !k.Alive(); }), aKept.end());
}

void FreeCursor(TnxAbstractCursor* aCursor) {
  try {
    TnxAbstractServerObject::Free(aCursor);
  } catch (...) {
    // A cursor that fails to close has let its table go as far as it could.
  }
}

// A close request of the engine: the kept cursor goes at once.
void ReleaseKept(TnxAbstractCursor* aCursor) {
  bool found = false;
  {
    std::lock_guard<std::mutex> g(KeptLock());
    std::vector<TKept>& kept = Kept();
    auto it = std::find_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.Cursor == aCursor; });
    if (it != kept.end()) {
      found = it->Alive();
      kept.erase(it);
    }
  }
  if (found) FreeCursor(aCursor);
}

// Whether the database keeps the table (its use noted when it does).
bool KeptAlready(TnxSqlAbstractDatabase* aDatabase, const std::string& aName) {
  std::lock_guard<std::mutex> g(KeptLock());
  std::vector<TKept>& kept = Kept();
  DropDead(kept);
  for (TKept& k : kept)
    if (k.Database == aDatabase && k.Name == aName) {
      k.Used = ++gUse;
      return true;
    }
  return false;
}

// The cursor keeps the table open from now on: false when another one does already (the caller
// then frees it). The oldest kept table of the database gives way past the most.
bool AddKept(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, TnxAbstractCursor* aCursor,
             TnxSqlAbstractCursor* aSqlCursor) {
  aSqlCursor->sbcSetOnRequestClose(nxCreateRequestCloseHandler([](TnxAbstractCursor* aSender) { ReleaseKept(aSender); }));
  TnxAbstractCursor* evicted = nullptr;
  bool twice = false;
  {
    std::lock_guard<std::mutex> g(KeptLock());
    std::vector<TKept>& kept = Kept();
    DropDead(kept);
    std::size_t mine = 0;
    auto oldest = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->Database != aDatabase) continue;
      twice = twice || it->Name == aName;
      ++mine;
      if (oldest == kept.end() || it->Used < oldest->Used) oldest = it;
    }
    if (!twice) {
      if (mine >= nxSqlMostKeptTables && oldest != kept.end()) {
        evicted = oldest->Cursor;
        kept.erase(oldest);
      }
      TKept k;
      k.Database = aDatabase;
      k.DatabaseAlive = aDatabase->GetLifetimeMontior();
      k.Name = aName;
      k.Cursor = aCursor;
      k.CursorAlive = aCursor->GetLifetimeMontior();
      k.Used = ++gUse;
      kept.push_back(std::move(k));
    }
  }
  if (twice) aSqlCursor->sbcSetOnRequestClose(nullptr);
  if (evicted) FreeCursor(evicted);
  return !twice;
}

}  // namespace

void nxSqlKeepTableOpen(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, const std::string& aKey) {
  if (!aDatabase || aName.empty() || aDatabase->Destroying()) return;
  const std::string name = KeptName(aName);
  if (KeptAlready(aDatabase, name)) return;
  // The thread's last error stays what it was: a cursor of our own that does not open is no
  // error of the statement (its table then closes when the statement's cursor goes, as before).
  TnxErrorCode lastCode = 0;
  std::string lastMessage;
  EnxBaseException::GetLastConvertedException(lastCode, lastMessage);
  TnxAbstractCursor* c = nullptr;
  if (aDatabase->CursorOpen(c, aName, aKey, omReadOnly, smShared, nxThreadTimeoutRemaining(), true) != 0 || !c) {
    EnxBaseException::SetLastConvertedException(lastCode, lastMessage);
    return;
  }
  auto* cursor = dynamic_cast<TnxSqlAbstractCursor*>(c);
  if (!cursor) {
    FreeCursor(c);
    return;
  }
  if (!AddKept(aDatabase, name, c, cursor)) FreeCursor(c);
}

bool nxSqlKeepTableCursor(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, TnxSqlAbstractCursor* aCursor) {
  if (!aDatabase || !aCursor || aName.empty() || aDatabase->Destroying() || aCursor->Destroying()) return false;
  const std::string name = KeptName(aName);
  if (KeptAlready(aDatabase, name)) return false;
  // A cursor that reads nothing keeps the table: one that holds a place, a range or rows read
  // ahead would hold them for as long as the table is kept.
  if (aCursor->OpenMode() != omReadOnly || !aCursor->sbcIdle()) return false;
  return AddKept(aDatabase, name, aCursor, aCursor);
}

void nxSqlReleaseKeptTables(TnxSqlAbstractDatabase* aDatabase) {
  std::vector<TnxAbstractCursor*> cursors;
  {
    std::lock_guard<std::mutex> g(KeptLock());
    std::vector<TKept>& kept = Kept();
    DropDead(kept);
    for (auto it = kept.begin(); it != kept.end();) {
      if (it->Database != aDatabase) {
        ++it;
        continue;
      }
      cursors.push_back(it->Cursor);
      it = kept.erase(it);
    }
  }
  for (TnxAbstractCursor* c : cursors) FreeCursor(c);
}

std::size_t nxSqlKeptTableCount(TnxSqlAbstractDatabase* aDatabase) {
  std::lock_guard<std::mutex> g(KeptLock());
  std::vector<TKept>& kept = Kept();
  DropDead(kept);
  return static_cast<std::size_t>(
      std::count_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.Database == aDatabase; }));
}

}  // namespace korvi
