// SQLite as its users run it, for the pairs against our engine: the journal mode and sync level
// a user of SQLite picks for the same durability as ours.
//
// - Durable (on disk when the commit returns): WAL with synchronous=FULL, SQLite's
//   append-and-sync-once mode, which is as durable as its rollback journal and the mode its users
//   choose for many small commits. The peer of every pair whose timed part changes a table file
//   of ours: the server journals and syncs every such transaction, a plain one or an autocommitted
//   write included (docs/engine-storage.md), so a pair that writes a table on disk is durable.
// - DurableJournal: the rollback journal with synchronous=FULL, as durable as WAL but with several
//   syncs a commit; kept as a second reading beside the pair (a peer variant without a twin).
// - Unsynced: the journal in memory and synchronous=OFF. Only for pairs whose timed part on our
//   side syncs nothing: reads, and writes of temporary or in-memory tables, which keep no journal.
//   Beside a durable pair it is a reading without a twin (what a store that may lose its last
//   commits does).
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvi::sqlitepeer {

enum class TMode { Durable, DurableJournal, Unsynced };

// The mode's journal as SQLite names it (the answer of PRAGMA journal_mode).
inline const char* JournalOf(TMode aMode) {
  switch (aMode) {
    case TMode::Durable: return "wal";
    case TMode::DurableJournal: return "delete";
    case TMode::Unsynced: return "memory";
  }
  return "";
}

// Sets the mode on an open connection (after a locking_mode, before the first table) and checks
// that SQLite took it: a pair whose peer silently stayed in another mode measures the wrong work.
// The journal mode a PRAGMA journal_mode statement answers (setting it or not).
inline std::string JournalAnswer(sqlite3* aDb, const std::string& aSql) {
  std::string got;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(aDb, aSql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(aSql + ": " + sqlite3_errmsg(aDb));
  if (sqlite3_step(s) == SQLITE_ROW) got = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return got;
}

inline void SetMode(sqlite3* aDb, TMode aMode) {
  const std::string want = JournalOf(aMode);
  const std::string sql = "PRAGMA journal_mode=" + want;
  const std::string got = JournalAnswer(aDb, sql);
  if (got != want) throw std::runtime_error(sql + " gave \"" + got + "\"");
  const char* sync = aMode == TMode::Unsynced ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL";
  if (sqlite3_exec(aDb, sync, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sync) + ": " + sqlite3_errmsg(aDb));
}

// The mode an open connection runs in, by its journal (PRAGMA journal_mode); Unsynced for a
// journal no mode of this header sets.
inline TMode ModeOf(sqlite3* aDb) {
  const std::string got = JournalAnswer(aDb, "PRAGMA journal_mode");
  for (TMode m : {TMode::Durable, TMode::DurableJournal})
    if (got == std::string_view(JournalOf(m))) return m;
  return TMode::Unsynced;
}

// A connection shared by several pairs in the mode of one pair while it runs, back in its former
// mode after it: a peer fixture that the reading pairs use unsynced and a writing pair durable.
// Made outside the timing (the switch itself writes and syncs).
class TModeScope {
public:
  TModeScope(sqlite3* aDb, TMode aMode) : Db(aDb), Before(ModeOf(aDb)) { SetMode(Db, aMode); }
  ~TModeScope() { SetMode(Db, Before); }
  TModeScope(const TModeScope&) = delete;
  TModeScope& operator=(const TModeScope&) = delete;

private:
  sqlite3* Db;
  TMode Before;
};

}  // namespace korvi::sqlitepeer
