// The stored-routine dictionary: its enciphered tables, adding, loading, replacing and dropping
// routines, the disabled mode, and routines that survive closing and reopening the database.

#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::unique_ptr<TnxMemoryStream> BytesPsmDictionary(const std::string& s) {
  auto m = std::make_unique<TnxMemoryStream>();
  m->Write(s.data(), static_cast<std::int64_t>(s.size()));
  return m;
}

std::string Read(TnxMemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

template <class E, class F>
std::string MessageOfPsmDictionary(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.ProcessedErrorString();
  }
  return "<no exception>";
}

using SqlPSMDictionary = SqlFixture;

TEST_F(SqlPSMDictionary, TablesAreMadeOnceAndHiddenFromListings) {
  {
    TnxSqlPSMDictionary d(Proxy, dmPersistant);
    EXPECT_EQ(d.List(pkProcedure).size(), 0u);
  }
  for (const char* n : {"$SQL$PROCEDURES", "$SQL$VIEWS", "$SQL$FUNCTIONS", "$SQL$TRIGGERS"})
    EXPECT_TRUE(Proxy->TableExists(n, "")) << n;
  TnxSqlPSMDictionary again(Proxy, dmPersistant);  // opens what is there
  std::unique_ptr<TnxSqlTableProxy> tables(Proxy->TableByName(nullptr, "", "#TABLES", "", somReadOnly, true, ""));
  EXPECT_FALSE(tables->First());  // the engine's own tables are listed nowhere
}

TEST_F(SqlPSMDictionary, AddLoadReplaceAndDrop) {
  TnxSqlPSMDictionary d(Proxy, dmPersistant);
  auto s = d.ProcedureAddBegin("Prune", false);
  s->Write("\xFF\x01\x02", 3);
  d.ProcedureAddEnd("Prune", "Prořez", "CREATE PROCEDURE Prune() BEGIN END", std::move(s), false);
  EXPECT_TRUE(d.Exists(pkProcedure, "PRUNE"));
  auto loaded = d.LoadBegin(pkProcedure, "prune");
  EXPECT_EQ(Read(*loaded), std::string("\xFF\x01\x02", 3));
  EXPECT_EQ(loaded->Position(), 0);
  std::string desc, src;
  ASSERT_TRUE(d.QueryInfo(pkProcedure, "Prune", desc, src));
  EXPECT_EQ(desc, "Prořez");
  EXPECT_EQ(src, "CREATE PROCEDURE Prune() BEGIN END");
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.ProcedureAddBegin("prune", false); }),
            "Error in ProcedureAddBegin: Procedure already exists: prune");
  d.ProcedureAddEnd("Prune", "nový", "v2", BytesPsmDictionary("second"), true);  // replaced in place
  EXPECT_EQ(d.List(pkProcedure), (std::vector<std::string>{"Prune"}));
  EXPECT_EQ(Read(*d.LoadBegin(pkProcedure, "Prune")), "second");
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.ProcedureAddBegin("", true); }), "Procedure name cannot be blank");
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.LoadBegin(pkFunction, "Nope"); }), "Error loading function Nope");
  std::string fdrop = MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.Drop(pkFunction, "Nope"); });
  EXPECT_NE(fdrop.find("Nope"), std::string::npos);
  d.Drop(pkProcedure, "PRUNE");
  EXPECT_FALSE(d.Exists(pkProcedure, "Prune"));
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.Drop(pkProcedure, "Prune"); }), "Procedure Prune was not found");
}

TEST_F(SqlPSMDictionary, ViewsHaveNoReplaceAndTriggersKeepTheirTarget) {
  TnxSqlPSMDictionary d(Proxy, dmPersistant);
  d.ViewAddEnd("V", "", "CREATE VIEW V AS SELECT 1", d.ViewAddBegin("V"));
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.ViewAddBegin("v"); }),
            "Error in ViewAddBegin: View already exists: v");
  d.TriggerAddEnd("T1", "Trees", "", "s", d.TriggerAddBegin("T1", false), false);
  d.TriggerAddEnd("T2", "Hedges", "", "s", d.TriggerAddBegin("T2", false), false);
  d.TriggerAddEnd("T1", "TREES", "", "s2", BytesPsmDictionary("x"), true);  // the same target in other letters
  EXPECT_EQ(MessageOfPsmDictionary<EnxInternalSQLException>([&] { d.TriggerAddEnd("T1", "Lawns", "", "s3", BytesPsmDictionary("y"), true); }),
            "Can't change target table of existing trigger T1 from TREES to Lawns");
  EXPECT_EQ(d.TriggerListByTarget("trees"), (std::vector<std::string>{"T1"}));
  std::string target, desc, src;
  ASSERT_TRUE(d.TriggerQueryInfo("t1", target, desc, src));
  EXPECT_EQ(target, "TREES");
  EXPECT_EQ(src, "s2");
}

TEST_F(SqlPSMDictionary, RoutineSystemTablesListTheDictionary) {
  nxSqlReleaseDatabaseProxy(Proxy);
  Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  TnxSqlPSMDictionary* d = Proxy->PsmDictionary();
  d->FunctionAddEnd("Vek", "Věk stromu", "CREATE FUNCTION Vek ...", BytesPsmDictionary("f"), false);
  d->FunctionAddEnd("Obvod", "", "CREATE FUNCTION Obvod ...", BytesPsmDictionary("g"), false);
  d->ViewAddEnd("Stare", "", "CREATE VIEW Stare AS ...", d->ViewAddBegin("Stare"));
  std::unique_ptr<TnxSqlTableProxy> f(Proxy->TableByName(nullptr, "", "#FUNCTIONS", "", somReadOnly, true, ""));
  std::vector<std::string> rows;
  for (bool ok = f->First(); ok; ok = f->Next())
    rows.push_back(VarToStr(f->FieldByName("FUNCTION_INDEX")->GetValue()) + "|" +
                   VarToStr(f->FieldByName("FUNCTION_NAME")->GetValue()) + "|" +
                   VarToStr(f->FieldByName("FUNCTION_DESCRIPTION")->GetValue()) + "|" +
                   VarToStr(f->FieldByName("FUNCTION_SOURCE")->GetValue()));
  EXPECT_EQ(rows, (std::vector<std::string>{"0|Obvod||CREATE FUNCTION Obvod ...", "1|Vek|Věk stromu|CREATE FUNCTION Vek ..."}));
  std::unique_ptr<TnxSqlTableProxy> v(Proxy->TableByName(nullptr, "", "#VIEWS", "", somReadOnly, true, ""));
  ASSERT_TRUE(v->First());
  EXPECT_EQ(v->FieldByName("VIEW_NAME")->GetValue().AsString(), "Stare");
  EXPECT_FALSE(v->Next());
  std::unique_ptr<TnxSqlTableProxy> p(Proxy->TableByName(nullptr, "", "#PROCEDURES", "", somReadOnly, true, ""));
  EXPECT_FALSE(p->First());
}

TEST_F(SqlPSMDictionary, DisabledModeRefusesChangesAndAnswersNothing) {
  TnxSqlPSMDictionary d(Proxy, dmDisabled);
  EXPECT_FALSE(d.Exists(pkFunction, "F"));
  EXPECT_TRUE(d.List(pkView).empty());
  std::string a, b, c;
  EXPECT_FALSE(d.TriggerQueryInfo("T", a, b, c));
  try {
    d.FunctionAddBegin("F", false);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxSqlPSMException& e) {
    EXPECT_EQ(e.ErrorCode(), 12289u);
  }
  EXPECT_FALSE(Proxy->TableExists("$SQL$FUNCTIONS", ""));  // nothing was made
}

TEST_F(SqlPSMDictionary, RoutinesSurviveReopeningAndNeedTheSystemPassword) {
  {
    TnxSqlPSMDictionary d(Proxy, dmPersistant);
    d.FunctionAddEnd("Vek", "", "CREATE FUNCTION Vek ...", BytesPsmDictionary("body"), false);
  }
  // Close everything and open the folder again through a new session.
  nxSqlReleaseDatabaseProxy(Proxy);
  TnxAbstractServerObject::Close(Session);
  Session = E.Session(10000, "zahradnik");
  Db = E.Database(Session, Folder.Path);
  Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmPersistant);
  ASSERT_NE(Proxy->PsmDictionary(), nullptr);
  EXPECT_EQ(Read(*Proxy->PsmDictionary()->LoadBegin(pkFunction, "VEK")), "body");
  // A session that holds another system password cannot open the tables.
  std::string saved = nxSqlSystemPassword();
  nxSqlSetSystemPassword("{00000000-0000-0000-0000-000000000000}");
  TnxServerSession* other = E.Session(10000, "jiny");
  TnxServerDatabase* otherDb = E.Database(other, Folder.Path);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(otherDb, 1029, dmPersistant);
  try {
    TnxSqlPSMDictionary d(p, dmPersistant);
    ADD_FAILURE() << "opened without the password";
  } catch (const EnxSqlPSMException& e) {
    EXPECT_EQ(e.ErrorCode(), 10503u);
  }
  nxSqlSetSystemPassword(saved);
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Close(other);
}

}  // namespace
