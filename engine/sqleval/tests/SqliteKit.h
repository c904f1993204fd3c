#pragma once
// SQLite as the truth of the differential tests: an in-memory database with the ICU Czech
// collation, Czech comparison and NULLIF as functions, and case mapping character by character.

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExpValues.h"

namespace korvi::test {

struct TSqlite {
  sqlite3* Db = nullptr;
  UCollator* Czech = nullptr;
  TSqlite() {
    sqlite3_open(":memory:", &Db);
    UErrorCode e = U_ZERO_ERROR;
    Czech = ucol_open("cs", &e);
    ucol_setStrength(Czech, UCOL_TERTIARY);
    sqlite3_create_collation(Db, "CZ", SQLITE_UTF8, Czech, [](void* c, int n1, const void* a, int n2, const void* b) {
      UErrorCode err = U_ZERO_ERROR;
      UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(c), static_cast<const char*>(a), n1,
                                            static_cast<const char*>(b), n2, &err);
      return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    });
    // Case mapping character by character (SQLite's own upper() maps ASCII only).
    for (int up = 0; up < 2; ++up)
      sqlite3_create_function(
          Db, up ? "cz_upper" : "cz_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, reinterpret_cast<void*>(up),
          [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
            std::string s(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
            std::string r = sqlite3_user_data(ctx) ? nxSqlUpperText(s) : nxSqlLowerText(s);
            sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
          },
          nullptr, nullptr);
    // Czech comparison and NULLIF as functions: a COLLATE inside an expression would also decide
    // the collation of every comparison around it in SQLite.
    sqlite3_create_function(
        Db, "cz_cmp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, Czech,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
          if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
          UErrorCode err = U_ZERO_ERROR;
          UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(sqlite3_user_data(ctx)),
                                                reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), -1,
                                                reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), -1, &err);
          sqlite3_result_int(ctx, r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0);
        },
        nullptr, nullptr);
    sqlite3_create_function(
        Db, "cz_nullif", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, Czech,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
          if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
          if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
            UErrorCode err = U_ZERO_ERROR;
            UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(sqlite3_user_data(ctx)),
                                                  reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), -1,
                                                  reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), -1, &err);
            if (r == UCOL_EQUAL) return sqlite3_result_null(ctx);
          }
          sqlite3_result_value(ctx, argv[0]);
        },
        nullptr, nullptr);
    Exec("PRAGMA case_sensitive_like = ON");
  }
  ~TSqlite() {
    sqlite3_close(Db);
    ucol_close(Czech);
  }
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(m + " in " + sql);
    }
  }
  // Every row with its columns joined by "|": integers as digits, other numbers to 6 digits, Null
  // as "∅" (the text the query kit gives the engine's rows).
  std::vector<std::string> Rows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in " + sql);
    std::vector<std::string> r;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        std::string cell;
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL: cell = "∅"; break;
          case SQLITE_INTEGER: cell = std::to_string(static_cast<long long>(sqlite3_column_int64(st, i))); break;
          case SQLITE_FLOAT: {
            char buf[64];
            double d = sqlite3_column_double(st, i);
            if (d == static_cast<double>(static_cast<long long>(d))) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
            else std::snprintf(buf, sizeof buf, "%.6g", d);
            cell = buf;
            break;
          }
          default: cell = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        }
        row += (i ? "|" : "") + cell;
      }
      r.push_back(row);
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(Db);
    sqlite3_finalize(st);
    if (!err.empty()) throw std::runtime_error(err + " in " + sql);
    return r;
  }
  // One column of every row; each value as SQLite gives it (type and text).
  std::vector<TVariant> Column(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in " + sql);
    std::vector<TVariant> r;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: r.push_back(TVariant::Null()); break;
        case SQLITE_INTEGER: r.push_back(TVariant(static_cast<long long>(sqlite3_column_int64(st, 0)))); break;
        case SQLITE_FLOAT: r.push_back(TVariant(sqlite3_column_double(st, 0))); break;
        default: r.push_back(TVariant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))));
      }
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(Db);
    sqlite3_finalize(st);
    if (!err.empty()) throw std::runtime_error(err + " in " + sql);
    return r;
  }
};

}  // namespace korvi::test
