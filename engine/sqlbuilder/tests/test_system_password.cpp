// ALTER SYSTEMPASSWORD written as text and run through the server statement: the routine tables of
// the database change their key together, only a session that holds the new password (or an
// engine whose setting is it) opens them again, a read-only database refuses, and the password
// reaches no stored routine, no statement log and no error text.

#include <filesystem>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class SystemPassword : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Saved = Engine.SystemPassword();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec(Stmt, "CREATE PROCEDURE addTree(IN i INT) BEGIN INSERT INTO Trees VALUES (i, 'buk'); END"), "");
  }
  void TearDown() override {
    Engine.SetSystemPassword(Saved);  // the setting is the process's: the next test starts from the default
    TnxAbstractServerObject::Free(Stmt);
    for (TnxServerSession* s : Others) TnxAbstractServerObject::Close(s);
    QueryFixture::TearDown();
  }
  static std::string Exec(TnxSqlStatement* aStmt, const std::string& aText) { return StatementExec(aStmt, aText); }
  // The text run by a statement of a new session on the folder ("" when it ran, else the error).
  std::string ExecElsewhere(const std::string& aText, TnxOpenMode aMode = omReadWrite) {
    TnxServerSession* session = E.Session(600000, "jiny");
    Others.push_back(session);
    TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, aMode, smShared, 600000);
    TnxSqlStatement* st = NewSqlStatement(Engine, db);
    std::string r = Exec(st, aText);
    TnxAbstractServerObject::Free(st);
    return r;
  }
  std::int32_t TreeCount() { return static_cast<std::int32_t>(TableRows(Open("Trees").get()).size()); }

  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::vector<TnxServerSession*> Others;
  std::string Saved;
};

constexpr const char* kUnopened = "One or more system tables can not be opened";

TEST_F(SystemPassword, TheRoutineTablesOpenOnlyWithTheNewPassword) {
  ASSERT_EQ(Exec(Stmt, "ALTER SYSTEMPASSWORD TO 'Nove-heslo'"), "");
  // The session that changed it keeps its routines.
  ASSERT_EQ(Exec(Stmt, "CALL addTree(1)"), "");
  // A session that holds only the engine's password cannot open the tables any more.
  const std::string refused = ExecElsewhere("CALL addTree(2)");
  EXPECT_NE(refused.find(kUnopened), std::string::npos) << refused;
  // With the new password among the session's passwords, or as the engine's setting, they open.
  EXPECT_EQ(ExecElsewhere("SET PASSWORDS ADD 'Nove-heslo'; CALL addTree(4)"), "");
  Engine.SetSystemPassword("Nove-heslo");
  EXPECT_EQ(ExecElsewhere("CALL addTree(5)"), "");
  EXPECT_EQ(TableRows(Open("Trees").get()), (std::vector<std::string>{"1|buk", "4|buk", "5|buk"}));
  // Changed again, from a session that opened them with the setting: the old password is out.
  Engine.SetSystemPassword(Saved);
  ASSERT_EQ(ExecElsewhere("SET PASSWORDS ADD 'Nove-heslo'; ALTER SYSTEMPASSWORD TO 'treti'"), "");
  EXPECT_NE(ExecElsewhere("SET PASSWORDS ADD 'Nove-heslo'; CALL addTree(6)").find(kUnopened), std::string::npos);
  EXPECT_EQ(ExecElsewhere("SET PASSWORDS ADD 'treti'; CALL addTree(7)"), "");
  EXPECT_EQ(TreeCount(), 4);
}

TEST_F(SystemPassword, AReadOnlyDatabaseRefusesAndKeepsItsKey) {
  TnxServerSession* session = E.Session(600000, "ctenar");
  Others.push_back(session);
  TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, omReadOnly, smShared, 600000);
  TnxSqlStatement* st = NewSqlStatement(Engine, db);
  TnxMemoryStream prepared;
  ASSERT_EQ(st->Prepare(stQuery, u"ALTER SYSTEMPASSWORD TO 'tajne-heslo'", &prepared), 0u);
  TnxAbstractCursor* c = nullptr;
  TnxMemoryStream reply;
  EXPECT_EQ(st->Exec(c, omNotOpen, &reply), 10501u);
  const std::string text = StatementReplyText(reply);
  EXPECT_NE(text.find("read only"), std::string::npos) << text;
  EXPECT_EQ(text.find("tajne"), std::string::npos) << text;
  TnxAbstractServerObject::Free(st);
  // Nothing changed: a new session with the engine's password still calls the procedure.
  EXPECT_EQ(ExecElsewhere("CALL addTree(1)"), "");
  EXPECT_EQ(TreeCount(), 1);
}

TEST_F(SystemPassword, ThePasswordReachesNoRoutineLogOrMessage) {
  TTempFolder logFolder;
  Engine.SetStmtLogPathName(logFolder.Path);
  Engine.SetStmtLogging(true);
  // Inside a routine the statement is kept without its password: the routine's call changes nothing.
  ASSERT_EQ(Exec(Stmt, "CREATE PROCEDURE rekey() BEGIN ALTER SYSTEMPASSWORD TO 'tajne-v-rutine'; END"), "");
  ASSERT_EQ(Exec(Stmt, "CALL rekey()"), "");
  EXPECT_EQ(ExecElsewhere("CALL addTree(1)"), "");
  // A statement that fails to compile names no password either.
  const std::string syntax = Exec(Stmt, "ALTER SYSTEMPASSWORD TO 'tajne-chyba' ENCRYPTION");
  EXPECT_NE(syntax, "");
  EXPECT_EQ(syntax.find("tajne"), std::string::npos) << syntax;
  ASSERT_EQ(Exec(Stmt, "ALTER SYSTEMPASSWORD TO 'tajne-heslo' ENCRYPTION ENGINE 'nx1xDefault'"), "");
  {
    TnxServerSession* session = E.Session(600000, "spravce");
    Others.push_back(session);
    TnxServerDatabase* db = E.Database(session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    ASSERT_EQ(session->PasswordAdd("tajne-heslo"), 0u);
    TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(db, 1029, dmPersistant);
    ASSERT_NE(p->PsmDictionary(), nullptr);
    std::string description, source;
    ASSERT_TRUE(p->PsmDictionary()->QueryInfo(pkProcedure, "rekey", description, source));
    EXPECT_EQ(source.find("tajne"), std::string::npos) << source;
    EXPECT_NE(source.find("ALTER SYSTEMPASSWORD TO '***'"), std::string::npos) << source;
    std::unique_ptr<TnxMemoryStream> code = p->PsmDictionary()->LoadBegin(pkProcedure, "rekey");
    const std::string bytes(reinterpret_cast<const char*>(code->Memory()), static_cast<std::size_t>(code->Size()));
    EXPECT_EQ(bytes.find("tajne"), std::string::npos);
    nxSqlReleaseDatabaseProxy(p);
  }
  Engine.PrepareShutdown();  // the log's own session lets the table go
  TnxAbstractDatabase* d = nullptr;
  ASSERT_EQ(Session->DatabaseOpen(d, "Path", logFolder.Path, nullptr, omReadOnly, smShared, 10000), 0u);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(d, 1029, dmDisabled);
  std::vector<std::string> queries;
  {
    std::unique_ptr<TnxSqlTableProxy> log(p->TableByName(nullptr, "", "QueryLog", "", somReadOnly, true, ""));
    for (bool ok = log->First(); ok; ok = log->Next()) queries.push_back(VarToStr(log->FieldByName("Query")->GetValue()));
  }
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Free(d);
  int masked = 0;
  for (const std::string& q : queries) {
    EXPECT_EQ(q.find("tajne"), std::string::npos) << q;
    if (q.find("SYSTEMPASSWORD TO '***'") != std::string::npos) ++masked;
  }
  EXPECT_GE(masked, 2) << "the routine's definition and the statement itself";
}

}  // namespace
