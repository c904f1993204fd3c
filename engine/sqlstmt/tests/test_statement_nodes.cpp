// The statement nodes apart from their stored forms: the texts they print, names held as tokens,
// the guards of definitions and the builders' checks.

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "engine/sqlrun/nxsqlNodeCache.h"

#include "engine/sqlstmt/tests/StmtSamples.h"

namespace korvi::test {
namespace {

std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorString();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

struct StatementNodes : ::testing::Test {
  void SetUp() override { nxSqlRegisterStatementNodes(); }
  std::string Text(const char* aClass) {
    std::unique_ptr<TnxSqlNode> n(StatementSamples().at(aClass)());
    return n->ToString();
  }
};

TEST_F(StatementNodes, StatementsPrintTheirSql) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"TnxSqlBeginTransaction", " START TRANSACTION SNAPSHOT"},
      {"TnxSqlCommitTransaction", " COMMIT WORK"},
      {"TnxSqlRollbackTransaction", " ROLLBACK WORK"},
      {"TnxSqlAssertion", "ASSERT TABLE Stromy = TABLE StromyKopie IGNORE ORDER"},
      {"TnxSqlDROPTABLE", "DROP TABLE IF EXISTS Stromy"},
      {"TnxSqlDROPINDEX", "DROP INDEX IF EXISTS Zelen.Stromy.ixNazev"},
      {"TnxSqlDROPVIEW", "DROP VIEW IF EXISTS Zelen.VysokeStromy"},
      // Routine statements print a text that reads back as the same statement.
      {"TnxSqlDROPROUTINE", "DROP FUNCTION Zelen.Dvojnasobek IF EXISTS NORESTRICT"},
      {"TnxSqlDROPTRIGGER", "DROP TRIGGER IF EXISTS Zelen.StromyZmena"},
      // Alias statements print a text that reads back: the paths are quoted.
      {"TnxSqlCREATEALIAS", "CREATE ALIAS Zelen FROM '/srv/zelen' ENFORCE"},
      {"TnxSqlALTERALIAS", "ALTER ALIAS Zelen SET PATH TO '/srv/zelen2' ENFORCE"},
      {"TnxSqlDROPALIAS", "DROP ALIAS Zelen"},
      {"TnxSqlUseAlias", "USE Zelen"},
      {"TnxsqlCREATEASSEMBLY", "CREATE SCRIPT ASSEMBLY Knihovna FROM '/opt/knihovna'"},
      {"TnxSqlOpenStatement", "OPEN c1"},
      {"TnxSqlCloseStatement", "CLOSE c1"},
      {"TnxSqlBreakStatement", "LEAVE"},
      {"TnxSqlContinueStatement", "ITERATE"},
      {"TnxSqlDECLAREStatement", "DECLARE a, b NULLSTRING(20) DEFAULT 5"},
      {"TnxSqlCloneName", "LIKE Archiv.Kere"},
  };
  for (const auto& [cls, text] : cases) EXPECT_EQ(Text(cls), text) << cls;
}

TEST_F(StatementNodes, CompositeStatementsPrintTheirClauses) {
  // The parts print as the evaluation prints them; the statement puts its own words around them.
  std::unique_ptr<TnxSqlCondExp> where(Cmp(Col("Nazev"), roEQ, Str("dub")));
  EXPECT_EQ(Text("TnxSqlDELETE"), "DELETE FROM  Stromy  WHERE " + where->ToString());
  std::string update = Text("TnxSqlUPDATE");
  EXPECT_EQ(update.rfind("UPDATE  Stromy s SET Vyska = ", 0), 0u) << update;
  EXPECT_NE(update.find(", Nazev = DEFAULT  WHERE "), std::string::npos) << update;
  std::string insert = Text("TnxSqlINSERT");
  EXPECT_EQ(insert.rfind("INSERT INTO Zelen.Stromy (Id, Nazev) VALUES (", 0), 0u) << insert;
  EXPECT_NE(insert.find("), (") , std::string::npos) << insert;
  EXPECT_NE(insert.find("DEFAULT"), std::string::npos) << insert;
  std::string iff = Text("TnxSqlIfStatement");
  EXPECT_EQ(iff.rfind("IF ", 0), 0u);
  EXPECT_NE(iff.find(" THEN LOGMESSAGE("), std::string::npos) << iff;
  EXPECT_NE(iff.find(" ELSEIF "), std::string::npos) << iff;
  EXPECT_NE(iff.find(" ELSE LOGMESSAGE("), std::string::npos) << iff;
  EXPECT_EQ(iff.substr(iff.size() - 7), " END IF");
  EXPECT_EQ(Text("TnxSqlWHILE").substr(0, 6), "WHILE ");
  EXPECT_NE(Text("TnxSqlWHILE").find("; LEAVE;  END WHILE"), std::string::npos) << Text("TnxSqlWHILE");
  EXPECT_NE(Text("TnxSqlREPEAT").find(" UNTIL "), std::string::npos);
  EXPECT_EQ(Text("TnxSqlCREATEPROC")
                .rfind("CREATE PROCEDURE Prorezat(IN Id INT, INOUT Pocet INT, OUT Zprava NULLSTRING(50)) MODIFIES SQL DATA "
                       "CALLED ON NULL INPUT DESCRIPTION 'Prořezání stromu' BEGIN UPDATE ",
                       0),
            0u)
      << Text("TnxSqlCREATEPROC");
  EXPECT_EQ(Text("TnxSqlCREATEFUNC")
                .rfind("CREATE FUNCTION Dvojnasobek(a INT, b NULLSTRING(10)) RETURNS LARGEINT DETERMINISTIC READS SQL DATA "
                       "RETURNS NULL ON NULL INPUT DESCRIPTION 'Dvojnásobek čísla' BEGIN  RETURN ",
                       0),
            0u)
      << Text("TnxSqlCREATEFUNC");
  EXPECT_EQ(Text("TnxSqlCREATETRIGGER")
                .rfind("CREATE TRIGGER Zelen.StromyZmena AFTER INSERT, DELETE ON Stromy REFERENCING OLD AS Stary NEW AS "
                       "Novy DESCRIPTION 'Zápis změn' WHEN ( Novy.Vyska > 30) BEGIN ",
                       0),
            0u)
      << Text("TnxSqlCREATETRIGGER");
  EXPECT_EQ(Text("TnxSqlFetchStatement").rfind("FETCH RELATIVE ", 0), 0u);
  EXPECT_NE(Text("TnxSqlFetchStatement").find(" FROM c1 INTO a, b"), std::string::npos);
  // Definitions print in the dialect's own order, so that the text builds them again.
  EXPECT_EQ(Text("TnxSqlCREATEINDEX"),
            "CREATE UNIQUE INDEX ixNazev ON Zelen.Stromy ( Nazev LOCALE 1029" +
                std::unique_ptr<TnxSqlCompareFlags>(Flags(true, true))->ToString() + " IGNORE CASE DESC NO NULLS, Id )");
  std::string create = Text("TnxSqlCREATETABLE");
  // The table's options follow its sizes; the encryption key is its password and never shows.
  EXPECT_EQ(create.rfind("CREATE TABLE Stromy DESCRIPTION 'Stromy v ulicích' BLOCKSIZE 8 INITIALSIZE 16 GROWSIZE 3 "
                         "STORAGE ENGINE 'Variable' ENCRYPTION ENGINE 'nx1xBlowfish' ENCRYPT WITH '***' "
                         "DEFAULT CODEPAGE 1250 DEFAULT LOCALE 1029 "
                         "( Vyska AUTOINC(100, 5) CODEPAGE 1250 LOCALE 1029 IGNORE WIDTH",
                         0),
            0u)
      << create;
  EXPECT_NE(create.find(" DEFAULT 7 NOT NULL CONSTRAINT pk_vyska PRIMARY KEY CONSTRAINT uq_vyska UNIQUE CONSTRAINT "
                        "ck_vyska CHECK ( Vyska >= 0 ) "),
            std::string::npos)
      << create;
  EXPECT_NE(create.find(" CONSTRAINT fk_druh REFERENCES Druhy ( DruhId ) ON UPDATE CASCADE ON DELETE SET NULL"),
            std::string::npos)
      << create;
  // A LIKE clause stands where it was written, before the constraints.
  EXPECT_NE(create.find(" DESCRIPTION 'Výška stromu', Nazev NULLSTRING(40), LIKE Archiv.Kere, CONSTRAINT fk_stromy_druhy "
                        "FOREIGN KEY ("),
            std::string::npos)
      << create;
  EXPECT_EQ(Text("TnxSqlALTERTABLE"), "ALTER TABLE Zelen.Stromy ALTER COLUMN Vyska DROP DEFAULT");
}

TEST_F(StatementNodes, ANameKeepsItsTokenUntilItIsChanged) {
  // The token list points into the text: the text lives as long as the list.
  const std::u16string text = u"DROP TABLE \"Stare stromy\"";
  auto tokens = nxSqlTokenize(text);
  ASSERT_TRUE(tokens);
  TnxSqlDROPTABLE drop(nullptr);
  drop.FTableName = tokens->TokenPtr(2);  // as the parser records it
  EXPECT_EQ(drop.TableNameStr(), "Stare stromy");
  EXPECT_EQ(drop.LocationStr(), " at line 1, pos 12");
  // The same text keeps the token and the position messages quote.
  drop.SetTableNameStr("Stare stromy");
  EXPECT_EQ(drop.LocationStr(), " at line 1, pos 12");
  // Another text drops it.
  drop.SetTableNameStr("Stromy");
  EXPECT_EQ(drop.TableNameStr(), "Stromy");
  EXPECT_EQ(drop.LocationStr(), "");
  // A LIKE clause prefers a text set later to its token.
  TnxSqlCloneName like(nullptr);
  like.FTableName = tokens->TokenPtr(2);
  EXPECT_EQ(like.TableNameStr(), "Stare stromy");
  like.SetTableNameStr("Kere");
  EXPECT_EQ(like.TableNameStr(), "Kere");
}

TEST_F(StatementNodes, DatabaseNamesDefaultToTheDatabaseChosenByUse) {
  TnxSqlDROPINDEX drop(nullptr);
  drop.SetTableNameStr("Stromy");
  drop.SetIndexNameStr("ix");
  EXPECT_EQ(drop.DatabaseNameStr(), "");
  EXPECT_EQ(drop.ToString(), "DROP INDEX Stromy.ix");
}

TEST_F(StatementNodes, DefinitionsAreRefusedInsideAtomicBlocks) {
  TnxSqlBlock root(nullptr);
  auto* atomic = new TnxSqlStatementBlock(&root);
  atomic->SetAtomic(true);
  root.AddStatement(atomic);
  auto* create = new TnxSqlCREATETABLE(atomic);
  atomic->AddStatement(create);
  EXPECT_EQ(ErrorText([&] { create->CheckNotInAtomicBlock(); }), "DDL statements not allowed in ATOMIC blocks");
  atomic->SetAtomic(false);
  EXPECT_EQ(ErrorText([&] { create->CheckNotInAtomicBlock(); }), "");
}

TEST_F(StatementNodes, BuildersRefuseWhatTheGrammarCannotMean) {
  TnxSqlCREATEFUNC f(nullptr);
  f.SetFuncNameStr("f");
  f.AddParam("a", nxtInt32, 0, 4, "", 0, "", 0, dtNull, nullptr);
  EXPECT_EQ(ErrorText([&] { f.AddParam("A", nxtInt32, 0, 4, "", 0, "", 0, dtNull, nullptr); }),
            "Duplicate name in parameter list:\"A\" ");
  TnxSqlCREATEPROC p(nullptr);
  p.AddParam("x", nxtInt32, 0, 4, "", 0, "", 0, pmIn, dtNull, nullptr);
  EXPECT_NE(ErrorText([&] { p.AddParam("X", nxtInt32, 0, 4, "", 0, "", 0, pmOut, dtNull, nullptr); }), "");
  EXPECT_EQ(p.ProcParmCount(), 1);
  TnxSqlDECLAREStatement d(nullptr);
  d.SetCursorSelect(SampleSelect());
  EXPECT_EQ(ErrorText([&] { d.AddLocals({"a", "b"}, nxtBoolean, 0, 0, "", 0, "", 0, dtNull, nullptr); }),
            "DECLARE CURSOR must have only one local name");
  // Every name of a typed DECLARE gets its own copy of the default.
  TnxSqlDECLAREStatement t(nullptr);
  t.AddLocals({"a", "b"}, nxtInt32, 0, 4, "", 0, "", 0, dtLiteral, IntLiteral(3));
  ASSERT_EQ(t.LocalCount(), 2);
  EXPECT_NE(t.GetLocal(0)->DefaultValue(), t.GetLocal(1)->DefaultValue());
  EXPECT_TRUE(t.GetLocal(0)->DefaultValue()->Equals(t.GetLocal(1)->DefaultValue()));
}

TEST_F(StatementNodes, ReferencesOfStatementsToTablesAndColumns) {
  std::unique_ptr<TnxSqlNode> insert(StatementSamples().at("TnxSqlINSERT")());
  auto* i = static_cast<TnxSqlINSERT*>(insert.get());
  EXPECT_TRUE(i->RefersTo("STROMY"));
  EXPECT_TRUE(i->RefersTo("stromy"));
  EXPECT_FALSE(i->RefersTo("Kere"));
  EXPECT_TRUE(i->RefersTo2("Stromy", "nazev"));
  std::unique_ptr<TnxSqlNode> trigger(StatementSamples().at("TnxSqlCREATETRIGGER")());
  auto* t = static_cast<TnxSqlCREATETRIGGER*>(trigger.get());
  // The target table itself does not count; a column of its UPDATE OF list does.
  EXPECT_FALSE(t->RefersTo("Stromy"));
  EXPECT_TRUE(t->RefersTo2("Stromy", "VYSKA"));
  EXPECT_FALSE(t->RefersTo2("Stromy", "Nazev"));
  std::unique_ptr<TnxSqlNode> view(StatementSamples().at("TnxSqlCREATEVIEW")());
  EXPECT_TRUE(static_cast<TnxSqlRootNode*>(view.get())->RefersTo("Stromy"));
  std::unique_ptr<TnxSqlNode> drop(StatementSamples().at("TnxSqlDROPTABLE")());
  EXPECT_FALSE(static_cast<TnxSqlRootNode*>(drop.get())->RefersTo("Stromy"));
  EXPECT_TRUE(static_cast<TnxSqlRootNode*>(drop.get())->IsDDLStatement());
  EXPECT_TRUE(static_cast<TnxSqlRootNode*>(drop.get())->NeedsUnbinding());
}

TEST_F(StatementNodes, NoModuleIsLoadedFromAPath) {
  std::unique_ptr<TnxSqlNode> create(StatementSamples().at("TnxsqlCREATEASSEMBLY")());
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  try {
    static_cast<TnxSqlRootNode*>(create.get())->Execute(nullptr, live, cursor, read, affected);
    ADD_FAILURE() << "CREATE ASSEMBLY ran";
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), nxSqlExternalNotSupported);
    EXPECT_NE(e.ErrorString().find("Knihovna"), std::string::npos) << e.ErrorString();
  }
  // Nothing was loaded, so there is nothing to drop: refused, or nothing done with IF EXISTS.
  std::unique_ptr<TnxSqlNode> drop(StatementSamples().at("TnxsqlDROPASSEMBLY")());
  auto* d = static_cast<TnxsqlDROPASSEMBLY*>(drop.get());
  EXPECT_EQ(ErrorText([&] { d->Execute(nullptr, live, cursor, read, affected); }),
            "An ASSEMBLY with this name [Knihovna] is not loaded.");
  d->fCheckExists = true;
  EXPECT_EQ(d->Execute(nullptr, live, cursor, read, affected), 0u);
}

TEST_F(StatementNodes, TraverseVisitsTheChildrenOfEachStatement) {
  auto classesVisited = [](TnxSqlNode* aNode) {
    std::vector<std::string> v;
    aNode->Traverse([&](TnxSqlNode* n, void*) { v.push_back(n->ClassName()); }, nullptr, true);
    return v;
  };
  std::unique_ptr<TnxSqlNode> use(StatementSamples().at("TnxSqlUseAlias")());
  EXPECT_TRUE(classesVisited(use.get()).empty());
  std::unique_ptr<TnxSqlNode> view(StatementSamples().at("TnxSqlCREATEVIEW")());
  EXPECT_EQ(classesVisited(view.get()), std::vector<std::string>{"TnxSqlCREATEVIEW"});
  std::unique_ptr<TnxSqlNode> proc(StatementSamples().at("TnxSqlCREATEPROC")());
  auto v = classesVisited(proc.get());
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[0], "TnxSqlCREATEPROC");
  EXPECT_EQ(v[1], "TnxPSMSqlStatementBlock");
  EXPECT_EQ(v[2], "TnxSqlUPDATE");
}


// The kept blocks of a cached node class: a freed node's block serves the next node of the class on
// the same thread, up to the thread's limit; another thread keeps its own; a class derived with
// another size never takes nor leaves a block there.
struct TCachedProbe {
  KORVI_NX_SQL_CACHED_NODE(TCachedProbe)
  virtual ~TCachedProbe() = default;
  char Data[40] = {};
};
struct TCachedProbeWider : TCachedProbe {
  char More[24] = {};
};

TEST(SqlNodeCache, KeptBlocksServeTheNextNodesOfTheirThreadUpToTheLimit) {
  using TCache = TnxSqlNodeCache<TCachedProbe>;
  const std::size_t limit = nxSqlNodeCacheBytes / sizeof(TCachedProbe);
  auto* a = new TCachedProbe;
  delete a;
  if (!KORVI_NX_SQL_NODE_CACHE) {
    EXPECT_EQ(TCache::Kept(), 0u);
    return;
  }
  EXPECT_EQ(TCache::Kept(), 1u);
  auto* b = new TCachedProbe;
  EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(a));
  EXPECT_EQ(TCache::Kept(), 0u);
  TCachedProbe* wide = new TCachedProbeWider;
  delete wide;
  EXPECT_EQ(TCache::Kept(), 0u);
  std::thread([] {
    delete new TCachedProbe;
    delete new TCachedProbe;
    EXPECT_EQ(TCache::Kept(), 1u);
  }).join();
  EXPECT_EQ(TCache::Kept(), 0u);
  std::vector<TCachedProbe*> many(limit + 10);
  for (TCachedProbe*& p : many) p = new TCachedProbe;
  for (TCachedProbe* p : many) delete p;
  EXPECT_EQ(TCache::Kept(), limit);
  for (TCachedProbe*& p : many) p = new TCachedProbe;
  EXPECT_EQ(TCache::Kept(), 0u);
  for (TCachedProbe* p : many) delete p;
  delete b;
}

// Nodes made on one thread and freed on another, beyond what a thread keeps, after the thread that
// made them has ended: every slab goes back once its last block does, none before (a slab freed
// early would hand out a block twice: the nodes' marks would clash).
TEST(SqlNodeCache, SlabsGoBackWhenTheirLastBlockDoesWhicheverThreadFreesIt) {
  if (!KORVI_NX_SQL_NODE_CACHE) GTEST_SKIP() << "nothing is cut from slabs under the address sanitizer";
  struct TMarked {
    KORVI_NX_SQL_CACHED_NODE(TMarked)
    std::uint64_t Mark = 0;
    char Pad[48] = {};
  };
  const std::int64_t before = TnxSqlNodeSlab::Count().load();
  const std::size_t n = nxSqlNodeCacheBytes / sizeof(TMarked) * 2 + 1000;
  std::vector<TMarked*> made;
  std::thread([&] {
    made.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      made.push_back(new TMarked);
      made.back()->Mark = i;
    }
    // Some freed on the making thread and made again: they come back from its own list.
    for (std::size_t i = 0; i < 100; ++i) delete made[i];
    for (std::size_t i = 0; i < 100; ++i) {
      made[i] = new TMarked;
      made[i]->Mark = i;
    }
  }).join();
  EXPECT_GT(TnxSqlNodeSlab::Count().load(), before);
  std::set<TMarked*> distinct(made.begin(), made.end());
  EXPECT_EQ(distinct.size(), n);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(made[i]->Mark, i);
  std::thread([&] {
    for (TMarked* p : made) delete p;
    EXPECT_EQ(TnxSqlNodeCache<TMarked>::Kept(), nxSqlNodeCacheBytes / sizeof(TMarked));
  }).join();
  EXPECT_EQ(TnxSqlNodeSlab::Count().load(), before);
}

// The slab in the program's own memory goes to one thread at a time: a second thread cutting
// while the first holds it gets a slab of its own (one shared would hand both the same block),
// and once its last block is back it is taken again, not given to the allocator. It is the first
// thread's when no earlier test of the process holds it.
TEST(SqlNodeCache, TheResidentSlabServesOneThreadAtATimeAndComesBack) {
  if (!KORVI_NX_SQL_NODE_CACHE) GTEST_SKIP() << "nothing is cut from slabs under the address sanitizer";
  struct TFirst {
    KORVI_NX_SQL_CACHED_NODE(TFirst)
    std::uint64_t Mark = 0;
  };
  struct TSecond {
    KORVI_NX_SQL_CACHED_NODE(TSecond)
    std::uint64_t Mark = 0;
  };
  const bool freeAtStart = !TnxSqlNodeSlab::ResidentTaken();
  const std::int64_t before = TnxSqlNodeSlab::Count().load();
  std::latch firstMade(1), secondDone(1);
  void* first = nullptr;
  void* second = nullptr;
  bool firstResident = false, secondResident = false, firstMarkKept = false;
  std::thread a([&] {
    auto* p = new TFirst;
    p->Mark = 1;
    first = p;
    firstResident = TnxSqlNodeSlab::Of(p)->Resident();
    firstMade.count_down();
    secondDone.wait();
    firstMarkKept = p->Mark == 1;
    delete p;
  });
  std::thread b([&] {
    firstMade.wait();
    auto* q = new TSecond;
    q->Mark = 2;
    second = q;
    secondResident = TnxSqlNodeSlab::Of(q)->Resident();
    delete q;
    secondDone.count_down();
  });
  a.join();
  b.join();
  EXPECT_NE(first, second);
  EXPECT_NE(TnxSqlNodeSlab::Of(first), TnxSqlNodeSlab::Of(second));
  EXPECT_TRUE(firstMarkKept);
  EXPECT_FALSE(firstResident && secondResident);
  EXPECT_FALSE(secondResident) << "the second thread took the slab the first one held";
  EXPECT_EQ(firstResident, freeAtStart);
  EXPECT_EQ(TnxSqlNodeSlab::Count().load(), before);
  EXPECT_EQ(TnxSqlNodeSlab::ResidentTaken(), !freeAtStart);
  void* again = nullptr;
  bool againResident = false;
  std::thread([&] {
    auto* r = new TSecond;
    again = r;
    againResident = TnxSqlNodeSlab::Of(r)->Resident();
    delete r;
  }).join();
  EXPECT_EQ(againResident, freeAtStart);
  if (freeAtStart) {
    EXPECT_EQ(again, first) << "the resident slab is cut from its start again";
  }
  EXPECT_EQ(TnxSqlNodeSlab::Count().load(), before);
}

}  // namespace
}  // namespace korvi::test
