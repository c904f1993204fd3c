#pragma once
// The register's tables on SQLite, to set the engine's answers beside SQLite's: the stored fields
// of a table with its unique indices, the types as SQLite compares them.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"

namespace korvi::stntest {

inline const char* SqliteType(TjivFieldType Type) {
  switch (Type) {
    case jivAnsiString:
    case jivAnsiText:
      return "TEXT";
    case jivDouble:
    case jivDate:
    case jivDateTime:
      return "REAL";
    default:
      return "INTEGER";
  }
}

inline std::string SqliteTable(const std::string& Name, const TjivFields& Fields, const TjivIndices& Indices) {
  std::string sql = "CREATE TABLE \"" + Name + "\" (";
  bool first = true;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    sql += (first ? "" : ", ") + f.Name + " " + SqliteType(f.DataType);
    first = false;
  }
  sql += ");";
  for (const TjivIndex& i : Indices) {
    if (!i.Unique) continue;
    std::string cols = i.Definition;
    for (char& c : cols)
      if (c == ';') c = ',';
    sql += "CREATE UNIQUE INDEX \"" + Name + "_" + i.Name + "\" ON \"" + Name + "\" (" + cols + ");";
  }
  return sql;
}

// Runs the statements one after another on Db; false at the first that fails, with it and
// SQLite's message in Error.
inline bool SqliteRun(sqlite3* Db, const std::vector<std::string>& Sql, std::string& Error) {
  for (const std::string& s : Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      Error = s + ": " + (err ? err : "");
      sqlite3_free(err);
      return false;
    }
  }
  return true;
}

}  // namespace korvi::stntest
