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

}  // namespace

void nxSqlKeepTableOpen(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, const std::string& aKey) {
  if (!aDatabase || aName.empty() || aDatabase->Destroying()) return;
  const std::string name = KeptName(aName);
  {
    std::lock_guard<std::mutex> g(KeptLock());
    std::vector<TKept>& kept = Kept();
    DropDead(kept);
    for (TKept& k : kept)
      if (k.Database == aDatabase && k.Name == name) {
        k.Used = ++gUse;
        return;
      }
  }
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
  cursor->sbcSetOnRequestClose(nxCreateRequestCloseHandler([](TnxAbstractCursor* aSender) { ReleaseKept(aSender); }));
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
      twice = twice || it->Name == name;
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
      k.Name = name;
      k.Cursor = c;
      k.CursorAlive = c->GetLifetimeMontior();
      k.Used = ++gUse;
      kept.push_back(std::move(k));
    }
  }
  if (twice) FreeCursor(c);
  if (evicted) FreeCursor(evicted);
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
