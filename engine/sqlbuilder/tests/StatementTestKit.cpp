#include "engine/sqlbuilder/tests/StatementTestKit.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "rtl/CodePage.h"

namespace korvi::test {

TnxSqlStatement* NewSqlStatement(TnxSqlEngine& aEngine, TnxAbstractDatabase* aDb) {
  TnxAbstractStatement* st = nullptr;
  EXPECT_EQ(aEngine.ServerStatementAlloc(aDb, st, 10000), 0u);
  return static_cast<TnxSqlStatement*>(st);
}

std::string StatementReplyText(TnxMemoryStream& aReply) {
  if (aReply.Size() < 4) return "";
  std::int32_t n;
  std::memcpy(&n, aReply.Memory(), 4);
  return Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(aReply.Memory()) + 4, static_cast<std::size_t>(n)));
}

std::string StatementExec(TnxSqlStatement* aStmt, const std::string& aText) {
  TnxMemoryStream s;
  if (aStmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) return "prepare: " + StatementReplyText(s);
  TnxAbstractCursor* c = nullptr;
  TnxMemoryStream reply;
  TnxErrorCode r = aStmt->Exec(c, omReadOnly, &reply);
  if (c) TnxAbstractServerObject::Free(c);
  if (r != 0) {
    const std::string t = StatementReplyText(reply);
    return t.empty() ? "error " + std::to_string(r) : t;
  }
  return "";
}

TStatementOutcome StatementOutcome(TnxSqlStatement* aStmt, const std::string& aText) {
  TStatementOutcome o;
  TnxMemoryStream s;
  if (aStmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) {
    ADD_FAILURE() << "does not prepare: " << aText;
    o.Failed = true;
    return o;
  }
  TnxAbstractCursor* c = nullptr;
  TnxMemoryStream reply;
  if (aStmt->Exec(c, omNotOpen, &reply) != 0) {
    o.Failed = true;
    return o;
  }
  if (c) TnxAbstractServerObject::Free(c);
  // The reply: no cursor (0), then the rows affected.
  if (reply.Size() >= 8) std::memcpy(&o.Affected, reply.Memory() + 4, 4);
  return o;
}

TStatementOutcome LiteOutcome(sqlite3* aLite, const std::string& aText) {
  TStatementOutcome o;
  char* err = nullptr;
  o.Failed = sqlite3_exec(aLite, aText.c_str(), nullptr, nullptr, &err) != SQLITE_OK;
  sqlite3_free(err);
  o.Affected = o.Failed ? 0 : sqlite3_changes(aLite);
  return o;
}

std::vector<std::string> LiteIdKVRows(sqlite3* aLite, const std::string& aTable) {
  std::vector<std::string> rows;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(aLite, ("SELECT Id, K, V FROM " + aTable).c_str(), -1, &st, nullptr), SQLITE_OK);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string r;
    for (int i = 0; i < 3; ++i) {
      if (i) r += "|";
      r += sqlite3_column_type(st, i) == SQLITE_NULL ? std::string("∅") : std::to_string(sqlite3_column_int64(st, i));
    }
    rows.push_back(r);
  }
  sqlite3_finalize(st);
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace korvi::test
