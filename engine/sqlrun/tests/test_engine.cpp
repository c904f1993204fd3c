// The SQL engine and its statements: preparing (the front end's refusals), executing a compiled
// tree, the reply stream byte by byte, parameters, and the engine's settings.

#include <cstring>
#include <map>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A statement that counts, may fail and may answer a result set.
class TReplyStatement : public TnxSqlRootNode {
public:
  explicit TReplyStatement(TnxSqlNode* p) : TnxSqlRootNode(p) {}
  TnxErrorCode Execute(TnxSqlContext* c, bool& aLive, TnxAbstractCursor*& aCursor, std::int32_t& RecordsRead,
                       std::int32_t& RowsAffected) override {
    if (Fail) throw EnxInternalSQLException("Statement failed on purpose");
    RecordsRead = 11;
    RowsAffected = 7;
    if (MakeCursor) {
      TnxDataDictionary d;
      d.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
      aCursor = c->DatabaseProxy()->ServerDatabase()->sadCreateResultSet(&d, 1000);
      aLive = false;
    }
    return 0;
  }
  void Bind(bool, TnxSqlContext*) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext*) override { return false; }
  std::string ToString() override { return "TEST"; }
  void Traverse(const TnxSqlCallback& cb, void* u, bool) override { cb(this, u); }
  std::int32_t FetchParameters() override { return 2; }
  void ParametersChanged() override { ++Changed; }
  bool Fail = false;
  bool MakeCursor = false;
  int Changed = 0;
};

std::int32_t Int32At(const TnxMemoryStream& s, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, s.Memory() + at, 4);
  return v;
}

std::string ErrorText(TnxMemoryStream& s) {
  if (s.Size() < 4) return "<empty>";
  std::int32_t n = Int32At(s, 0);
  return Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(s.Memory()) + 4, static_cast<std::size_t>(n)));
}

class SqlStatementTest : public SqlFixture {
protected:
  void SetUp() override {
    SqlFixture::SetUp();
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    SqlFixture::TearDown();
  }
  TReplyStatement* PrepareOne() {
    auto* block = new TnxSqlBlock(nullptr);
    auto* s = new TReplyStatement(block);
    block->AddStatement(s);
    block->ParmCount = 2;
    Stmt->PrepareTree(block, u"TEST");
    return s;
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
};

TEST_F(SqlStatementTest, PrepareReportsTheFrontEndsRefusals) {
  EXPECT_EQ(Engine.StatementCount(), 1);
  struct Case {
    std::u16string Text;
    const char* Message;
  } cases[] = {
      {u"\x01SELECT", "Invalid token: error at line 1 pos 1"},
      {u"SELECT FROM", "Syntax error at line 1 pos 8"},
  };
  for (const Case& c : cases) {
    TnxMemoryStream s;
    EXPECT_NE(Stmt->Prepare(stQuery, c.Text, &s), 0u);
    EXPECT_NE(ErrorText(s).find(c.Message), std::string::npos) << ErrorText(s);
  }
  // Without the building pass installed (this test links none) a recognised text is refused.
  TnxMemoryStream s;
  EXPECT_EQ(Stmt->Prepare(stQuery, u"SELECT * FROM Trees", &s), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(Stmt->RootNode(), nullptr);
}

TEST_F(SqlStatementTest, ExecutingWithoutPreparingAnswers10756) {
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(Stmt->Exec(c, omReadOnly, &s), DBIERR_NX_NOTPREPARED);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(SqlStatementTest, ReplyWithoutCursor) {
  PrepareOne();
  Stmt->RootNode()->SetLogging(true);
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Stmt->Exec(c, omNotOpen, &s), 0u) << ErrorText(s);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(s.Position(), 4);  // left just after the cursor handle
  EXPECT_EQ(Int32At(s, 0), 0);
  EXPECT_EQ(Int32At(s, 4), 7);   // rows affected
  EXPECT_EQ(Int32At(s, 8), 11);  // records read
  std::int32_t lines = Int32At(s, 12);
  EXPECT_GE(lines, 4);  // the version line, the separator, "Executing", counts and time
  std::int32_t len = Int32At(s, 16);
  std::string first(reinterpret_cast<const char*>(s.Memory()) + 20, static_cast<std::size_t>(len));
  EXPECT_NE(first.find("Engine version: 4.5015"), std::string::npos) << first;
  EXPECT_TRUE(Stmt->RootNode()->LogList()->Lines().empty());  // written once, then cleared
}

TEST_F(SqlStatementTest, ReplyWithAResultCursor) {
  TReplyStatement* st = PrepareOne();
  st->MakeCursor = true;
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Stmt->Exec(c, omReadOnly, &s), 0u) << ErrorText(s);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsResultSet);
  EXPECT_EQ(static_cast<std::uint32_t>(Int32At(s, 0)), c->HandleID());
  // The dictionary as the client reads it, then the live flag, the index and the counters.
  TnxMemoryStream dict;
  c->Dictionary()->WriteToStream(dict, nxServerVersion);
  std::size_t at = 4 + static_cast<std::size_t>(dict.Size());
  EXPECT_EQ(s.Position(), static_cast<std::int64_t>(at));
  EXPECT_EQ(std::memcmp(s.Memory() + 4, dict.Memory(), static_cast<std::size_t>(dict.Size())), 0);
  EXPECT_EQ(s.Memory()[at], 0);  // not live
  EXPECT_EQ(Int32At(s, at + 1), 0);  // the result set's index
  EXPECT_EQ(Int32At(s, at + 5), 11);
  EXPECT_EQ(Int32At(s, at + 9), 0);  // no log
  EXPECT_EQ(s.Size(), static_cast<std::int64_t>(at + 13));
  TnxAbstractServerObject::Free(c);
}

TEST_F(SqlStatementTest, ExecutionErrorReplacesTheReply) {
  TReplyStatement* st = PrepareOne();
  st->Fail = true;
  TnxMemoryStream s;
  s.Write("junk", 4);
  TnxAbstractCursor* c = nullptr;
  EXPECT_NE(Stmt->Exec(c, omReadOnly, &s), 0u);
  EXPECT_NE(ErrorText(s).find("Statement failed on purpose"), std::string::npos) << ErrorText(s);
  // Without a reply stream the error propagates.
  EXPECT_THROW(Stmt->Exec(c, omReadOnly, nullptr), EnxInternalSQLException);
}

TEST_F(SqlStatementTest, LeadingPasswordStatementsRunAtPrepare) {
  auto* block = new TnxSqlBlock(nullptr);
  auto* pw = new TnxSqlSetPasswords(block);
  pw->SetMode(spAddList);
  pw->AddPassword("heslo");
  block->AddStatement(pw);
  auto* st = new TReplyStatement(block);
  block->AddStatement(st);
  auto* later = new TnxSqlSetPasswords(block);
  later->SetMode(spRemoveAll);
  block->AddStatement(later);
  Stmt->PrepareTree(block, u"SET PASSWORDS ...");
  // The first ran (the session knows the password), the one after the statement did not.
  EXPECT_EQ(Session->PasswordRemove("heslo"), 0u);
}

TEST_F(SqlStatementTest, ParametersInAndOut) {
  TReplyStatement* st = PrepareOne();
  TnxSqlParamList params(2);
  params[0].piParamType = nxptInput;
  params[0].piDataType = nxtInt32;
  nxVariantToFieldBytes(nxtInt32, 0, 0, 0, TVariant(42), params[0].piData);
  params[1].piParamType = nxptInputOutput;
  params[1].piDataType = nxtInt32;
  nxVariantToFieldBytes(nxtInt32, 0, 0, 0, TVariant(5), params[1].piData);
  ASSERT_EQ(Stmt->SetParams(&params, nullptr), 0u) << LastMessage();
  EXPECT_EQ(Stmt->RootNode()->GetParameter(0).AsInteger(), 42);
  EXPECT_EQ(st->Changed, 1);  // the statement heard that its parameters changed
  Stmt->RootNode()->SetParameter(1, TVariant(9), nullptr, nxtInt32);
  TnxMemoryStream out;
  ASSERT_EQ(Stmt->GetParams(&params, &out), 0u);
  TVariant back;
  nxFieldBufferToVariant(nxtInt32, 0, 0, 0, params[1].piData.data(), 4, back);
  EXPECT_EQ(back.AsInteger(), 9);
  out.SetPosition(0);
  TnxReader r(out);
  EXPECT_EQ(r.ReadInteger(), 2);
  EXPECT_EQ(r.ReadInteger(), nxtInt32);
  EXPECT_EQ(r.ReadInteger(), 0);  // an input parameter sends no data
  EXPECT_EQ(r.ReadInteger(), nxtInt32);
  EXPECT_EQ(r.ReadInteger(), 4);
}

TEST(SqlEngine, PasswordsAreMaskedInLogTexts) {
  EXPECT_EQ(nxSqlMaskPasswords(u"SET PASSWORDS ADD 'tajne', 'druhe'; SELECT 'x' FROM t"),
            "SET PASSWORDS ADD '***', '***'; SELECT 'x' FROM t");
  EXPECT_EQ(nxSqlMaskPasswords(u"ALTER SYSTEMPASSWORD TO 'abc' ENCRYPTION ENGINE 'Blowfish'"),
            "ALTER SYSTEMPASSWORD TO '***' ENCRYPTION ENGINE 'Blowfish'");
  EXPECT_EQ(nxSqlMaskPasswords(u"SELECT 'a' FROM t"), "SELECT 'a' FROM t");
  // A routine's kept source loses only the system password.
  EXPECT_EQ(nxSqlMaskPasswords(u"BEGIN SET PASSWORDS ADD 'x'; ALTER SYSTEMPASSWORD TO 'y'; END", true),
            "BEGIN SET PASSWORDS ADD 'x'; ALTER SYSTEMPASSWORD TO '***'; END");
  // A text the scanner refuses shows no literal at all when it may hold a password.
  EXPECT_EQ(nxSqlMaskPasswords(u"SET PASSWORDS ADD 'x' \x01"), "SET PASSWORDS ADD '***' \x01");
}

TEST_F(SqlStatementTest, StatementLogRowsAreStartedAndFinished) {
  TTempFolder logFolder;
  Engine.SetStmtLogPathName(logFolder.Path);
  Engine.SetStmtLogging(true);
  auto* block = new TnxSqlBlock(nullptr);
  auto* pw = new TnxSqlSetPasswords(block);
  pw->SetMode(spAddList);
  pw->AddPassword("tajne");
  block->AddStatement(pw);
  auto* st = new TReplyStatement(block);
  block->AddStatement(st);
  Stmt->PrepareTree(block, u"SET PASSWORDS ADD 'tajne'; TEST");
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(Stmt->Exec(c, omNotOpen, &s), 0u) << ErrorText(s);
  st->Fail = true;
  TnxMemoryStream s2;
  EXPECT_NE(Stmt->Exec(c, omNotOpen, &s2), 0u);
  Engine.PrepareShutdown();  // the log's own session lets the table go
  // Read the log through a database of its own.
  TnxAbstractDatabase* d = nullptr;
  ASSERT_EQ(Session->DatabaseOpen(d, "Path", logFolder.Path, nullptr, omReadOnly, smShared, 10000), 0u);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(d, 1029, dmDisabled);
  {
    std::unique_ptr<TnxSqlTableProxy> log(p->TableByName(nullptr, "", "QueryLog", "", somReadOnly, true, ""));
    std::vector<std::string> rows;
    for (bool ok = log->First(); ok; ok = log->Next())
      rows.push_back(VarToStr(log->FieldByName("Finished")->GetValue()) + "|" +
                     VarToStr(log->FieldByName("ErrorCode")->GetValue()) + "|" +
                     VarToStr(log->FieldByName("Query")->GetValue()) + "|" +
                     VarToStr(log->FieldByName("UserName")->GetValue()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "True|0|SET PASSWORDS ADD '***'; TEST|zahradnik");
    EXPECT_NE(rows[1].rfind("True|0|", 0), 0u);  // the failed run logged its code
  }
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Free(d);
}

// A statement refused before it runs (an extender's refusal) and one run without being prepared
// still finish their log rows, with the code the caller got: they stayed "running" for ever.
TEST_F(SqlStatementTest, RefusedAndUnpreparedStatementsFinishTheirLogRows) {
  TTempFolder logFolder;
  Engine.SetStmtLogPathName(logFolder.Path);
  Engine.SetStmtLogging(true);
  TnxAbstractStatement* bare = nullptr;
  ASSERT_EQ(Engine.ServerStatementAlloc(Db, bare, 10000), 0u);
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(bare->Exec(c, omNotOpen, &s), DBIERR_NX_NOTPREPARED);
  TnxAbstractServerObject::Free(bare);
  PrepareOne();
  TRecordingMonitor m;
  m.Filter = [this](TnxExtendableServerObject* o) { return o == Stmt; };
  m.Refuse[eaStatementExec] = 4444;
  // The statement is made already: it gets its refusing extender by hand.
  m.ExtendableObjectCreated(Stmt);
  TnxMemoryStream s2;
  EXPECT_EQ(Stmt->Exec(c, omNotOpen, &s2), 4444u);
  Engine.PrepareShutdown();
  TnxAbstractDatabase* d = nullptr;
  ASSERT_EQ(Session->DatabaseOpen(d, "Path", logFolder.Path, nullptr, omReadOnly, smShared, 10000), 0u);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(d, 1029, dmDisabled);
  {
    std::unique_ptr<TnxSqlTableProxy> log(p->TableByName(nullptr, "", "QueryLog", "", somReadOnly, true, ""));
    std::vector<std::string> rows;
    for (bool ok = log->First(); ok; ok = log->Next())
      rows.push_back(VarToStr(log->FieldByName("Finished")->GetValue()) + "|" +
                     VarToStr(log->FieldByName("ErrorCode")->GetValue()) + "|" +
                     VarToStr(log->FieldByName("Query")->GetValue()));
    const std::vector<std::string> expected = {"True|" + std::to_string(DBIERR_NX_NOTPREPARED) + "|",
                                               "True|4444|TEST"};
    EXPECT_EQ(rows, expected);
  }
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Free(d);
}

TEST_F(SqlStatementTest, UnreachableLogFolderDoesNotStopStatements) {
  Engine.SetStmtLogPathName("/nonexistent/korvi/log");
  Engine.SetStmtLogging(true);
  PrepareOne();
  TnxMemoryStream s;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(Stmt->Exec(c, omNotOpen, &s), 0u) << ErrorText(s);
}

TEST_F(SqlStatementTest, ServerSettingsShowTheComponentsSettings) {
  // The SQL engine joins the server engine (which must be inactive for it) and shows its settings.
  TTempFolder folder;
  TEngine e;
  e.Engine->SetActive(false);
  TnxSqlEngine sql;
  sql.SetName("SqlEngine1");
  sql.SetStmtLogTableName("Dotazy");
  e.Engine->SetSqlEngine(&sql);
  e.Engine->SetActive(true);
  TnxServerSession* s = e.Session(10000, "spravce");
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(db, 1029, dmDisabled);
  {
    std::unique_ptr<TnxSqlTableProxy> t(p->TableByName(nullptr, "", "#SERVER_SETTINGS", "", somReadOnly, true, ""));
    std::map<std::string, std::string> values;
    for (bool ok = t->First(); ok; ok = t->Next())
      if (t->FieldByName("Component")->GetValue().AsString() == "SqlEngine1")
        values[t->FieldByName("Name")->GetValue().AsString()] = VarToStr(t->FieldByName("Value")->GetValue());
    EXPECT_EQ(values["StmtLogTableName"], "Dotazy");
    EXPECT_EQ(values["StmtLogging"], "False");
    EXPECT_EQ(values.count("UseFieldCache"), 1u);
  }
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Close(s);
  e.Engine->SetActive(false);
  e.Engine->SetSqlEngine(nullptr);
}

TEST(SqlEngine, TheServerDatabaseAllocatesItsStatementsFromTheAttachedEngine) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session(10000, "spravce");
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxAbstractStatement* st = nullptr;
  EXPECT_EQ(db->StatementAlloc(st, 10000), DBIERR_NOTSUPPORTED) << "no SQL engine attached";
  EXPECT_EQ(st, nullptr);
  TnxAbstractServerObject::Close(s);
  e.Engine->SetActive(false);
  TnxSqlEngine sql;
  e.Engine->SetSqlEngine(&sql);
  e.Engine->SetActive(true);
  s = e.Session(10000, "spravce");
  db = e.Database(s, folder.Path);
  ASSERT_EQ(db->StatementAlloc(st, 10000), 0u) << LastMessage();
  auto* sqlStatement = dynamic_cast<TnxSqlStatement*>(st);
  ASSERT_NE(sqlStatement, nullptr);
  EXPECT_EQ(sql.StatementCount(), 1);
  TnxMemoryStream err;
  EXPECT_NE(st->Prepare(stQuery, u"SELECT FROM", &err), 0u);
  EXPECT_NE(ErrorText(err).find("Syntax error at line 1 pos 8"), std::string::npos) << ErrorText(err);
  TnxAbstractServerObject::Free(st);
  EXPECT_EQ(sql.StatementCount(), 0);
  TnxAbstractServerObject::Close(s);
  e.Engine->SetActive(false);
  e.Engine->SetSqlEngine(nullptr);
}

TEST(SqlEngine, SettingsStreamRoundTrip) {
  TnxSqlEngine a;
  a.SetStmtLogging(true);
  a.SetStmtLogPathName("/tmp/log");
  a.SetSQLScriptFolder("Skripty");
  EXPECT_EQ(a.StmtLogTableName(), "QueryLog");
  EXPECT_EQ(a.LCID(), 2048);
  EXPECT_FALSE(a.UseFieldCache());
  TnxMemoryStream s;
  {
    TnxWriter w(s);
    a.SaveSettingsToStream(w);
    w.FlushBuffer();
  }
  s.SetPosition(0);
  TnxSqlEngine b;
  {
    TnxReader r(s);
    b.LoadSettingsFromStream(r);
  }
  EXPECT_TRUE(b.StmtLogging());
  EXPECT_EQ(b.StmtLogPathName(), "/tmp/log");
  EXPECT_EQ(b.SQLScriptFolder(), "Skripty");
}

}  // namespace
