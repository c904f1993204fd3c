// Stored forms of the statement nodes: every registered class writes, reads back equal and byte
// for byte the same, copies equal; older layouts load from hand-made records; damaged records are
// refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "engine/sqlstmt/tests/StmtSamples.h"

namespace korvi::test {
namespace {

struct StoredForms : ::testing::Test {
  void SetUp() override { nxSqlRegisterStatementNodes(); }
};

TEST_F(StoredForms, EveryRegisteredClassHasASample) {
  for (const std::string& name : nxSqlStatementNodeClasses())
    EXPECT_TRUE(StatementSamples().count(name)) << name << " has no sample: its stored form goes untested";
}

TEST_F(StoredForms, EverySampleReadsBackEqualAndWritesTheSameBytes) {
  for (const auto& [name, make] : StatementSamples()) {
    SCOPED_TRACE(name);
    std::unique_ptr<TnxSqlNode> node(make());
    ASSERT_EQ(node->ClassName(), name);
    std::string bytes = StoredForm(node.get());
    // The samples' records seed the stream fuzzer's corpus when asked for.
    if (const char* dir = std::getenv("KORVI_STMT_SEED_DIR")) {
      std::ofstream seed(std::string(dir) + "/" + name, std::ios::binary);
      seed.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<TnxSqlNode> back = ReadStored(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ClassName(), name);
    EXPECT_TRUE(back->Equals(node.get()));
    EXPECT_TRUE(node->Equals(back.get()));
    // What is read is written again unchanged: the reader takes every field the writer gives.
    EXPECT_EQ(StoredForm(back.get()), bytes);
    EXPECT_EQ(back->ToString(), node->ToString());
    std::unique_ptr<TnxSqlNode> copy(node->Clone(nullptr));
    EXPECT_TRUE(copy->Equals(node.get()));
    EXPECT_EQ(StoredForm(copy.get()), bytes);
    // A copy stands alone: freeing the original leaves it whole.
    node.reset();
    EXPECT_EQ(StoredForm(copy.get()), bytes);
  }
}

TEST_F(StoredForms, AFilledNodeDiffersFromAnEmptyOne) {
  // Nodes without fields are equal to any node of their class; every other sample carries values.
  const std::set<std::string> fieldless = {"TnxSqlCommitTransaction", "TnxSqlRollbackTransaction",
                                           "TnxSqlBreakStatement", "TnxSqlContinueStatement",
                                           "TnxSqlAlterSystemPassword"};
  for (const auto& [name, make] : StatementSamples()) {
    SCOPED_TRACE(name);
    std::unique_ptr<TnxSqlNode> node(make());
    std::unique_ptr<TnxSqlNode> empty(nxSqlCreateNodeByClassName(name, nullptr));
    EXPECT_EQ(node->Equals(empty.get()), fieldless.count(name) == 1);
    // Never equal to a node of another class.
    auto other = std::unique_ptr<TnxSqlNode>(
        nxSqlCreateNodeByClassName(name == "TnxSqlDROPVIEW" ? "TnxSqlDROPTABLE" : "TnxSqlDROPVIEW", nullptr));
    EXPECT_FALSE(node->Equals(other.get()));
  }
}

// Each case changes one field of a sample: the change must be seen by Equals and survive the
// stored form.
struct TFieldCase {
  const char* Class;
  std::function<void(TnxSqlNode*)> Change;
};

TEST_F(StoredForms, EachFieldCountsInEqualsAndSurvivesTheStoredForm) {
  const std::vector<TFieldCase> cases = {
      {"TnxSqlBeginTransaction", [](TnxSqlNode* n) { static_cast<TnxSqlBeginTransaction*>(n)->SetSnapshot(false); }},
      {"TnxSqlAssertion", [](TnxSqlNode* n) { static_cast<TnxSqlAssertion*>(n)->SetIgnoreOrder(false); }},
      {"TnxSqlAssertion", [](TnxSqlNode* n) { static_cast<TnxSqlAssertion*>(n)->SetTableName2Str("Jine"); }},
      {"TnxSqlTableElement", [](TnxSqlNode* n) { static_cast<TnxSqlTableElement*>(n)->FDecimalPlaces = 3; }},
      {"TnxSqlTableElement", [](TnxSqlNode* n) { static_cast<TnxSqlTableElement*>(n)->FIncStep = 2; }},
      {"TnxSqlTableElement", [](TnxSqlNode* n) { static_cast<TnxSqlTableElement*>(n)->FDeleteAction = raCascade; }},
      {"TnxSqlTableElement", [](TnxSqlNode* n) { static_cast<TnxSqlTableElement*>(n)->FConstraintNameCheck.Set("x"); }},
      {"TnxSqlTableElement", [](TnxSqlNode* n) { static_cast<TnxSqlTableElement*>(n)->SetCompareFlags(nullptr); }},
      {"TnxSqlTableConstraint", [](TnxSqlNode* n) { static_cast<TnxSqlTableConstraint*>(n)->SetNameStr("jine"); }},
      {"TnxSqlTableConstraint",
       [](TnxSqlNode* n) { static_cast<TnxSqlTableConstraint*>(n)->FUpdateAction = raRestrict; }},
      {"TnxSqlCloneName", [](TnxSqlNode* n) { static_cast<TnxSqlCloneName*>(n)->SetIndex(0); }},
      {"TnxSqlALTERTABLE", [](TnxSqlNode* n) { static_cast<TnxSqlALTERTABLE*>(n)->AccessQualifier = aqIgnore; }},
      {"TnxSqlALTERTABLE", [](TnxSqlNode* n) { static_cast<TnxSqlALTERTABLE*>(n)->FSize = 18; }},
      {"TnxSqlALTERTABLE", [](TnxSqlNode* n) { static_cast<TnxSqlALTERTABLE*>(n)->FNewName.Set("Jine"); }},
      {"TnxSqlALTERTABLE", [](TnxSqlNode* n) { static_cast<TnxSqlALTERTABLE*>(n)->SetNewCompareFlags(nullptr); }},
      {"TnxSqlCREATETABLE", [](TnxSqlNode* n) { static_cast<TnxSqlCREATETABLE*>(n)->FGrowSize = 9; }},
      {"TnxSqlCREATETABLE", [](TnxSqlNode* n) { static_cast<TnxSqlCREATETABLE*>(n)->FEncryptionKey.Set("jiny"); }},
      {"TnxSqlCREATETABLE", [](TnxSqlNode* n) { nxSqlFreeNodes(static_cast<TnxSqlCREATETABLE*>(n)->CloneNames); }},
      {"TnxSqlIndexElement", [](TnxSqlNode* n) { static_cast<TnxSqlIndexElement*>(n)->FNullBehaviour = nbBottom; }},
      {"TnxSqlCREATEINDEX", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEINDEX*>(n)->SetIndexNameStr("ixJiny"); }},
      {"TnxSqlDROPINDEX", [](TnxSqlNode* n) { static_cast<TnxSqlDROPINDEX*>(n)->FCheckExists = false; }},
      {"TnxSqlINSERT", [](TnxSqlNode* n) { static_cast<TnxSqlINSERT*>(n)->SetDatabaseNameStr("Jina"); }},
      {"TnxSqlINSERT", [](TnxSqlNode* n) { static_cast<TnxSqlINSERT*>(n)->SetTableExp(nullptr); }},
      {"TnxSqlUpdateItem", [](TnxSqlNode* n) { static_cast<TnxSqlUpdateItem*>(n)->SetDefault(true); }},
      {"TnxSqlUPDATE", [](TnxSqlNode* n) { static_cast<TnxSqlUPDATE*>(n)->SetCondExpWhere(nullptr); }},
      {"TnxSqlDECLAREStatement", [](TnxSqlNode* n) { static_cast<TnxSqlDECLAREStatement*>(n)->GetLocal(1)->FNameStr = "z"; }},
      {"TnxSqlDECLAREStatement", [](TnxSqlNode* n) { static_cast<TnxSqlDECLAREStatement*>(n)->GetLocal(0)->FSize = 21; }},
      {"TnxSqlSETStatement", [](TnxSqlNode* n) { static_cast<TnxSqlSETStatement*>(n)->SetTargetAliasStr("OLD"); }},
      {"TnxSqlSETStatement", [](TnxSqlNode* n) { static_cast<TnxSqlSETStatement*>(n)->FIsNew = false; }},
      {"TnxSqlIfStatement", [](TnxSqlNode* n) { static_cast<TnxSqlIfStatement*>(n)->SetBlock2(nullptr); }},
      {"TnxSqlRETURN", [](TnxSqlNode* n) { static_cast<TnxSqlRETURN*>(n)->SetCondExp(nullptr); }},
      {"TnxSqlCREATEFUNC", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEFUNC*>(n)->FReturnSize = 4; }},
      {"TnxSqlCREATEFUNC",
       [](TnxSqlNode* n) { static_cast<TnxSqlCREATEFUNC*>(n)->FCharacteristics.IsDeterministic = false; }},
      {"TnxSqlCREATEFUNC", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEFUNC*>(n)->GetParm(1)->FDataType = nxtWideString; }},
      {"TnxSqlCREATEPROC", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEPROC*>(n)->GetParm(2)->FMode = pmIn; }},
      {"TnxSqlCREATEPROC", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEPROC*>(n)->FDefaultStringLocale = 0; }},
      {"TnxSqlCREATEPROC", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEPROC*>(n)->FSource = "jiny"; }},
      {"TnxSqlCREATETRIGGER", [](TnxSqlNode* n) { static_cast<TnxSqlCREATETRIGGER*>(n)->FTriggerIntercept = tiUpdate; }},
      {"TnxSqlCREATETRIGGER", [](TnxSqlNode* n) { static_cast<TnxSqlCREATETRIGGER*>(n)->SetTriggerCond(nullptr); }},
      {"TnxSqlCREATETRIGGER", [](TnxSqlNode* n) { static_cast<TnxSqlCREATETRIGGER*>(n)->SetNewAliasStr("N"); }},
      {"TnxSqlDROPROUTINE", [](TnxSqlNode* n) { static_cast<TnxSqlDROPROUTINE*>(n)->FRoutineType = rtProcedure; }},
      {"TnxSqlDROPROUTINE", [](TnxSqlNode* n) { static_cast<TnxSqlDROPROUTINE*>(n)->FRestrict = true; }},
      {"TnxSqlExecStatement", [](TnxSqlNode* n) { static_cast<TnxSqlExecStatement*>(n)->SetFunctionCall(false); }},
      {"TnxSqlALTERALIAS", [](TnxSqlNode* n) { static_cast<TnxSqlALTERALIAS*>(n)->SetAliasNewNameStr("Jiny"); }},
      {"TnxSqlALTERALIAS", [](TnxSqlNode* n) { static_cast<TnxSqlALTERALIAS*>(n)->FInMemory = true; }},
      {"TnxSqlCREATEALIAS", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEALIAS*>(n)->FInMemory = true; }},
      {"TnxSqlDROPALIAS", [](TnxSqlNode* n) { static_cast<TnxSqlDROPALIAS*>(n)->fCheckExists = true; }},
      {"TnxSqlUseAlias", [](TnxSqlNode* n) { static_cast<TnxSqlUseAlias*>(n)->SetAliasNameStr("Jiny"); }},
      {"TnxSqlCREATEVIEW", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEVIEW*>(n)->SetDescriptionStr("jiny"); }},
      {"TnxSqlCREATEVIEW", [](TnxSqlNode* n) { static_cast<TnxSqlCREATEVIEW*>(n)->SetColumnList(nullptr); }},
      {"TnxsqlCREATEASSEMBLY", [](TnxSqlNode* n) { static_cast<TnxsqlCREATEASSEMBLY*>(n)->fAssemblyType = "NET"; }},
      {"TnxsqlDROPASSEMBLY", [](TnxSqlNode* n) { static_cast<TnxsqlDROPASSEMBLY*>(n)->fCheckExists = true; }},
      {"TnxSqlOpenStatement", [](TnxSqlNode* n) { static_cast<TnxSqlOpenStatement*>(n)->SetCursorNameStr("c2"); }},
      {"TnxSqlFetchStatement", [](TnxSqlNode* n) { static_cast<TnxSqlFetchStatement*>(n)->FTargets.pop_back(); }},
      {"TnxSqlFetchStatement", [](TnxSqlNode* n) { static_cast<TnxSqlFetchStatement*>(n)->FPosition = fpAbsolute; }},
  };
  for (const TFieldCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TnxSqlNode> original(StatementSamples().at(c.Class)());
    std::unique_ptr<TnxSqlNode> changed(StatementSamples().at(c.Class)());
    c.Change(changed.get());
    EXPECT_FALSE(changed->Equals(original.get()));
    EXPECT_FALSE(original->Equals(changed.get()));
    std::unique_ptr<TnxSqlNode> back = ReadStored(StoredForm(changed.get()));
    EXPECT_TRUE(back->Equals(changed.get()));
    EXPECT_FALSE(back->Equals(original.get()));
    std::unique_ptr<TnxSqlNode> copy(changed->Clone(nullptr));
    EXPECT_TRUE(copy->Equals(changed.get()));
  }
}

TEST_F(StoredForms, ACursorDeclarationKeepsItsQuery) {
  std::unique_ptr<TnxSqlNode> node(SampleDeclareCursor());
  auto back = ReadStored(StoredForm(node.get()));
  auto* d = dynamic_cast<TnxSqlDECLAREStatement*>(back.get());
  ASSERT_TRUE(d);
  ASSERT_EQ(d->LocalCount(), 1);
  EXPECT_EQ(d->GetLocal(0)->CursorSelect(), d->CursorSelect());
  ASSERT_TRUE(d->CursorSelect());
  EXPECT_TRUE(d->Equals(node.get()));
  std::unique_ptr<TnxSqlNode> copy(node->Clone(nullptr));
  auto* c = static_cast<TnxSqlDECLAREStatement*>(copy.get());
  EXPECT_EQ(c->GetLocal(0)->CursorSelect(), c->CursorSelect());
  EXPECT_NE(c->CursorSelect(), static_cast<TnxSqlDECLAREStatement*>(node.get())->CursorSelect());
}

// ---- Older layouts ---------------------------------------------------------------------------------------

void WriteLocalWithoutCursor(TnxSqlPSMWriter& w, const std::string& aName, TnxFieldType aType, std::int32_t aSize) {
  w.WriteLString(aName);
  w.WriteInt(aType);
  w.WriteInt(0);  // decimals
  w.WriteInt(aSize);
  w.WriteLString("");
  w.WriteLString("");
  w.WriteInt(0);
  w.WriteInt(0);
  w.WriteInt(dtNull);
  w.WriteBool(false);  // no default literal
}

// A value that is a literal and nothing else is kept without the expression around it; it still
// stores, prints, compares and copies as that expression. Any other value keeps its expression.
TEST_F(StoredForms, AValueOfALoneLiteralIsStoredAsItsExpression) {
  struct TCase {
    const char* Name;
    std::function<TnxSqlSimpleExpression*()> Make;
    bool Alone;
  };
  const std::vector<TCase> cases = {
      {"integer", [] { return Int(42); }, true},
      {"text", [] { return Str("lípa"); }, true},
      {"decimal", [] { return Flt("12.5"); }, true},
      {"date", [] { return DateLit("'2020-01-01'"); }, true},
      {"NULL", [] { return Null(); }, false},
      {"negated", [] { return Neg(Int(1)); }, false},
      {"sum", [] { return Add(Int(1), aoPlus, Int(2)); }, false},
      {"product", [] { return Mul(Int(2), moMul, Int(3)); }, false},
      {"column", [] { return Col("Vyska"); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The record of the value with its expression, as it has always been written.
    std::unique_ptr<TnxSqlSimpleExpression> written(c.Make());
    const std::string expected = HandMade("TnxSqlValueItem", 1, [&](TnxSqlPSMWriter& w) {
      w.WriteBool(false);
      w.WriteBool(true);
      w.WriteNode(written.get());
    });
    auto item = std::make_unique<TnxSqlValueItem>(nullptr);
    item->SetSimplex(c.Make());
    EXPECT_EQ(item->FLiteral != nullptr, c.Alone);
    EXPECT_EQ(item->FSimplex == nullptr, c.Alone);
    if (item->FLiteral) {
      EXPECT_EQ(item->FLiteral->Parent(), item.get());
    }
    EXPECT_EQ(StoredForm(item.get()), expected);
    EXPECT_EQ(item->ToString(), written->ToString());
    std::unique_ptr<TnxSqlNode> back = ReadStored(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TnxSqlValueItem*>(back.get())->FLiteral != nullptr, c.Alone);
    EXPECT_TRUE(back->Equals(item.get()));
    std::unique_ptr<TnxSqlNode> copy(item->Clone(nullptr));
    EXPECT_TRUE(copy->Equals(item.get()));
    EXPECT_EQ(StoredForm(copy.get()), expected);
    // A new expression replaces the literal kept before, and the other way round.
    item->SetSimplex(Add(Int(1), aoPlus, Int(2)));
    EXPECT_EQ(item->FLiteral, nullptr);
    ASSERT_NE(item->FSimplex, nullptr);
    EXPECT_EQ(item->ToString(), " 1 +  2");
    item->SetSimplex(Int(7));
    EXPECT_EQ(item->FSimplex, nullptr);
    EXPECT_EQ(item->ToString(), " 7");
  }
  // Two lone literals of different values differ.
  auto a = std::make_unique<TnxSqlValueItem>(nullptr);
  auto b = std::make_unique<TnxSqlValueItem>(nullptr);
  a->SetSimplex(Int(1));
  b->SetSimplex(Int(2));
  EXPECT_FALSE(a->Equals(b.get()));
  b->SetSimplex(Str("1"));
  EXPECT_FALSE(a->Equals(b.get()));
}

TEST_F(StoredForms, DeclareOfTheCountLayoutLoads) {
  std::string bytes = HandMade("TnxSqlDECLAREStatement", 1, [](TnxSqlPSMWriter& w) {
    w.WriteInt(2);
    WriteLocalWithoutCursor(w, "pocet", nxtInt32, 4);
    WriteLocalWithoutCursor(w, "jmeno", nxtNullString, 30);
  });
  auto back = ReadStored(bytes);
  auto* d = static_cast<TnxSqlDECLAREStatement*>(back.get());
  ASSERT_EQ(d->LocalCount(), 2);
  EXPECT_EQ(d->GetLocal(0)->NameStr(), "pocet");
  EXPECT_EQ(d->GetLocal(1)->DataType(), nxtNullString);
  EXPECT_EQ(d->GetLocal(1)->Size(), 30);
  EXPECT_EQ(d->GetLocal(1)->Mode(), pmInOut);
  EXPECT_EQ(d->ToString(), "DECLARE pocet INT; DECLARE jmeno NULLSTRING(30)");
  // Written again it takes today's layout, which reads back equal.
  EXPECT_TRUE(ReadStored(StoredForm(d))->Equals(d));
}

TEST_F(StoredForms, DeclareOfTheOneCursorLayoutLoads) {
  std::unique_ptr<TnxSqlSELECT> query(SampleSelect());
  std::string bytes = HandMade("TnxSqlDECLAREStatement", 1, [&](TnxSqlPSMWriter& w) {
    w.WriteInt(-2);
    w.WriteInt(1);
    WriteLocalWithoutCursor(w, "c", nxtBoolean, 0);
    w.WriteBool(true);
    w.WriteNode(query.get());
  });
  auto back = ReadStored(bytes);
  auto* d = static_cast<TnxSqlDECLAREStatement*>(back.get());
  ASSERT_TRUE(d->CursorSelect());
  EXPECT_TRUE(d->CursorSelect()->Equals(query.get()));
  ASSERT_EQ(d->LocalCount(), 2);
  EXPECT_EQ(d->GetLocal(1)->NameStr(), "c");
  EXPECT_EQ(d->GetLocal(1)->CursorSelect(), d->CursorSelect());
  // Without the query the layout declares the typed locals alone.
  std::string plain = HandMade("TnxSqlDECLAREStatement", 1, [&](TnxSqlPSMWriter& w) {
    w.WriteInt(-2);
    w.WriteInt(1);
    WriteLocalWithoutCursor(w, "x", nxtInt32, 4);
    w.WriteBool(false);
  });
  auto x = ReadStored(plain);
  EXPECT_EQ(static_cast<TnxSqlDECLAREStatement*>(x.get())->LocalCount(), 1);
  EXPECT_FALSE(static_cast<TnxSqlDECLAREStatement*>(x.get())->CursorSelect());
}

TEST_F(StoredForms, InsertOfTheFirstLayoutHasNoDatabaseName) {
  std::string bytes = HandMade("TnxSqlINSERT", 1, [](TnxSqlPSMWriter& w) {
    w.WriteLString("Stromy");
    w.WriteBool(true);  // DEFAULT VALUES
  });
  auto back = ReadStored(bytes);
  auto* i = static_cast<TnxSqlINSERT*>(back.get());
  EXPECT_EQ(i->TableNameStr(), "Stromy");
  EXPECT_EQ(i->DatabaseNameStr(), "");
  EXPECT_TRUE(i->DefaultValues());
  EXPECT_EQ(i->ToString(), "INSERT INTO Stromy DEFAULT VALUES ");
}

TEST_F(StoredForms, ProcedureOfTheFirstLayoutHasNoStringLocale) {
  std::unique_ptr<TnxSqlStatementBlock> body(BlockOf({LogOf("x")}));
  std::string bytes = HandMade("TnxSqlCREATEPROC", 1, [&](TnxSqlPSMWriter& w) {
    w.WriteInt(41000);  // an older engine's version number
    w.WriteLString("Stary");
    w.WriteWString("Starý postup");
    w.WriteInt(1);
    w.WriteLString("p");
    w.WriteInt(nxtInt32);
    w.WriteInt(4);
    w.WriteInt(0);
    w.WriteInt(pmOut);
    w.WriteLString("");
    w.WriteLString("");
    w.WriteInt(0);
    w.WriteInt(0);
    w.WriteNode(body.get());
    w.WriteWString("CREATE PROCEDURE Stary(OUT p INT) BEGIN LOG('x'); END");
    w.WriteInt(nbNone);
    w.WriteInt(saContainsSQL);
  });
  auto back = ReadStored(bytes);
  auto* p = static_cast<TnxSqlCREATEPROC*>(back.get());
  EXPECT_EQ(p->StreamVersion_, 41000);
  EXPECT_EQ(p->FDefaultStringLocale, 0);
  EXPECT_EQ(p->ProcNameStr(), "Stary");
  EXPECT_EQ(p->DescriptionStr(), "Starý postup");
  ASSERT_EQ(p->ProcParmCount(), 1);
  EXPECT_EQ(p->GetParm(0)->Mode(), pmOut);
  EXPECT_EQ(p->FCharacteristics.SqlAccess, saContainsSQL);
  EXPECT_TRUE(p->Block()->Equals(body.get()));
}

TEST_F(StoredForms, ConstraintOfTheFirstLayoutHasNoMasterColumnsOrActions) {
  std::string bytes = HandMade("TnxSqlTableConstraint", 1, [](TnxSqlPSMWriter& w) {
    w.WriteBool(false);  // no CHECK
    w.WriteLString("fk_stary");
    w.WriteInt(1);
    std::unique_ptr<TnxSqlColumn> col(ColumnNode("DruhId"));
    w.WriteNode(col.get());
    w.WriteBool(false);
    w.WriteBool(false);
    w.WriteLString("Druhy");
  });
  auto back = ReadStored(bytes);
  auto* c = static_cast<TnxSqlTableConstraint*>(back.get());
  EXPECT_EQ(c->NameStr(), "fk_stary");
  ASSERT_EQ(c->ColCount(), 1);
  EXPECT_EQ(c->GetCol(0)->ColumnName(), "DruhId");
  EXPECT_EQ(c->ForeignColCount(), 0);
  EXPECT_EQ(c->FUpdateAction, raRestrict);
  EXPECT_EQ(c->FDeleteAction, raRestrict);
  EXPECT_EQ(c->ToString(), " CONSTRAINT fk_stary FOREIGN KEY ( DruhId ) REFERENCES Druhy ON UPDATE RESTRICT ON DELETE RESTRICT");
}

TEST_F(StoredForms, OtherFirstLayoutsLoadWithTheirDefaults) {
  auto begin = ReadStored(HandMade("TnxSqlBeginTransaction", 1, [](TnxSqlPSMWriter&) {}));
  EXPECT_FALSE(static_cast<TnxSqlBeginTransaction*>(begin.get())->Snapshot());
  auto drop = ReadStored(HandMade("TnxSqlDROPROUTINE", 1, [](TnxSqlPSMWriter& w) {
    w.WriteLString("");
    w.WriteLString("Stara");
    w.WriteBool(false);
    w.WriteBool(true);
  }));
  EXPECT_EQ(static_cast<TnxSqlDROPROUTINE*>(drop.get())->FRoutineType, rtAny);
  // The first DROP ASSEMBLY layout kept only the name: it drops without IF EXISTS.
  auto assembly = ReadStored(HandMade("TnxsqlDROPASSEMBLY", 1, [](TnxSqlPSMWriter& w) { w.WriteWString("Stara"); }));
  EXPECT_EQ(assembly->ToString(), "DROP ASSEMBLY Stara");
  // A node record without the 255 marker is of the first layout too.
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WritePString("TnxSqlDROPTABLE");
  w.WriteLString("Stromy");
  w.WriteBool(true);
  std::string bytes(static_cast<std::size_t>(out.Size()), '\0');
  out.SetPosition(0);
  out.Read(bytes.data(), out.Size());
  auto table = ReadStored(bytes);
  EXPECT_EQ(table->ToString(), "DROP TABLE IF EXISTS Stromy");
}

TEST_F(StoredForms, AliasStatementsOfTheFirstLayoutLoad) {
  // The first layout kept neither MEMORY nor IF EXISTS: an empty path was a database in memory.
  auto memory = ReadStored(HandMade("TnxSqlCREATEALIAS", 1, [](TnxSqlPSMWriter& w) {
    w.WriteLString("Pamet");
    w.WriteLString("");
    w.WriteBool(false);
  }));
  EXPECT_EQ(memory->ToString(), "CREATE ALIAS Pamet FROM MEMORY");
  auto folder = ReadStored(HandMade("TnxSqlCREATEALIAS", 1, [](TnxSqlPSMWriter& w) {
    w.WriteLString("Zelen");
    w.WriteLString("/data/zelen");
    w.WriteBool(true);
  }));
  EXPECT_EQ(folder->ToString(), "CREATE ALIAS Zelen FROM '/data/zelen' ENFORCE");
  auto drop = ReadStored(HandMade("TnxSqlDROPALIAS", 1, [](TnxSqlPSMWriter& w) { w.WriteLString("Zelen"); }));
  EXPECT_EQ(drop->ToString(), "DROP ALIAS Zelen");
  auto alter = ReadStored(HandMade("TnxSqlALTERALIAS", 1, [](TnxSqlPSMWriter& w) {
    w.WriteLString("Zelen");
    w.WriteLString("Zelen2");
    w.WriteLString("");
    w.WriteBool(false);
  }));
  EXPECT_EQ(alter->ToString(), "ALTER ALIAS Zelen SET NAME TO Zelen2");
}

// ---- Damaged records --------------------------------------------------------------------------------------

TEST_F(StoredForms, DamagedRecordsAreRefused) {
  struct TCase {
    const char* What;
    std::string Bytes;
  };
  std::unique_ptr<TnxSqlNode> log(LogOf("x"));
  const std::vector<TCase> cases = {
      {"cursor of a DECLARE read twice", HandMade("TnxSqlDECLAREStatement", 1, [](TnxSqlPSMWriter& w) {
         w.WriteInt(-3);
         w.WriteInt(2);
         for (const char* n : {"a", "b"}) {
           WriteLocalWithoutCursor(w, n, nxtBoolean, 0);
           std::unique_ptr<TnxSqlSELECT> q(SampleSelect());
           w.WriteBool(true);
           w.WriteNode(q.get());
         }
       })},
      {"unknown field type", HandMade("TnxSqlDECLAREStatement", 1, [](TnxSqlPSMWriter& w) {
         w.WriteInt(1);
         WriteLocalWithoutCursor(w, "x", static_cast<TnxFieldType>(99), 4);
       })},
      {"unknown DECLARE layout", HandMade("TnxSqlDECLAREStatement", 1, [](TnxSqlPSMWriter& w) { w.WriteInt(-7); })},
      {"negative count", HandMade("TnxSqlLogStatement", 1, [](TnxSqlPSMWriter& w) { w.WriteInt(-1); })},
      {"count beyond the record", HandMade("TnxSqlLogStatement", 1, [](TnxSqlPSMWriter& w) { w.WriteInt(5); })},
      {"alteration out of range", HandMade("TnxSqlALTERTABLE", 2, [](TnxSqlPSMWriter& w) { w.WriteInt(8); })},
      {"statement where a block belongs", HandMade("TnxSqlWHILE", 1, [&](TnxSqlPSMWriter& w) {
         std::unique_ptr<TnxSqlCondExp> c(Value(Bool(true)));
         w.WriteNode(c.get());
         w.WriteNode(log.get());
       })},
      {"unregistered class", HandMade("TnxSqlNeznamy", 1, [](TnxSqlPSMWriter&) {})},
      {"fetch position out of range", HandMade("TnxSqlFetchStatement", 1, [](TnxSqlPSMWriter& w) {
         w.WriteLString("c");
         w.WriteByte(7);
       })},
      {"unknown collation", HandMade("TnxSqlTableElement", 1, [](TnxSqlPSMWriter& w) {
         std::unique_ptr<TnxSqlColumn> col(ColumnNode("a"));
         w.WriteNode(col.get());
         w.WriteBool(false);
         w.WriteBool(false);
         w.WriteInt(nxtInt32);
         w.WriteInt(0);
         w.WriteInt(0);
         w.WriteInt(dtNull);
         w.WriteWString("");
         w.WriteBool(false);
         w.WriteInt(0);  // locale: resolved from the name
         w.WriteLString("Klingonsky");
         w.WriteInt(0);
         w.WriteLString("");
         for (int i = 0; i < 3; ++i) w.WriteBool(false);
         w.WriteLString("");
         w.WriteBool(false);
         w.WriteInt(raRestrict);
         w.WriteInt(raRestrict);
         for (int i = 0; i < 4; ++i) w.WriteLString("");
       })},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_THROW(ReadStored(c.Bytes), Exception);
  }
}

// ---- The password of ALTER SYSTEMPASSWORD ------------------------------------------------------------------

TEST_F(StoredForms, TheSystemPasswordIsNeitherStoredNorPrinted) {
  TnxSqlAlterSystemPassword p(nullptr);
  p.SetSystemPassword("tajne-heslo");
  p.SetEncryptionEngineStr("nx1xBlowfish");
  ASSERT_TRUE(p.HasPassword());
  std::unique_ptr<TnxSqlStatementBlock> body(BlockOf({static_cast<TnxSqlRootNode*>(p.Clone(nullptr))}));
  std::string bytes = StoredForm(body.get());
  EXPECT_EQ(bytes.find("tajne"), std::string::npos);
  EXPECT_EQ(body->ToString().find("tajne"), std::string::npos);
  auto back = ReadStored(bytes);
  auto* loaded = static_cast<TnxSqlAlterSystemPassword*>(static_cast<TnxSqlStatementBlock*>(back.get())->StatementList()[0]);
  EXPECT_FALSE(loaded->HasPassword());
  // Without a password the loaded statement changes nothing, even without a database.
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  EXPECT_EQ(loaded->Execute(nullptr, live, cursor, read, affected), 0u);
}

}  // namespace
}  // namespace korvi::test
