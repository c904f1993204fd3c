// SQLite as its users run it, for the pairs against our engine: the journal mode and sync level
// a user of SQLite picks for the same durability as ours.
//
// - Durable (our fail-safe commits: on disk when the commit returns): WAL with synchronous=FULL,
//   SQLite's append-and-sync-once mode, which is as durable as its rollback journal and the mode
//   its users choose for many small commits.
// - DurableJournal: the rollback journal with synchronous=FULL, as durable as WAL but with several
//   syncs a commit; kept as a second reading beside the pair (a peer variant without a twin).
// - Unsynced (our plain commits: nothing synced): the journal in memory and synchronous=OFF; our
//   plain commits keep no journal on disk, so neither does SQLite.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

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
inline void SetMode(sqlite3* aDb, TMode aMode) {
  const std::string want = JournalOf(aMode);
  std::string got;
  const std::string sql = "PRAGMA journal_mode=" + want;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(aDb, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(aDb));
  if (sqlite3_step(s) == SQLITE_ROW) got = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  if (got != want) throw std::runtime_error(sql + " gave \"" + got + "\"");
  const char* sync = aMode == TMode::Unsynced ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL";
  if (sqlite3_exec(aDb, sync, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sync) + ": " + sqlite3_errmsg(aDb));
}

}  // namespace korvi::sqlitepeer
