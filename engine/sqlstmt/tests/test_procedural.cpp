// Procedural statements and error handling run in an execution context: loops with LEAVE and
// ITERATE, IF with ELSEIF, SET of variables, TRY with SIGNAL.

#include <gtest/gtest.h>

#include "engine/sqlstmt/tests/StmtSamples.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi::test {
namespace {

std::string ProcError(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorString();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// A routine body's variables in a context of their own, and a root that holds the statements.
class Procedural : public ::testing::Test {
protected:
  void SetUp() override {
    nxSqlRegisterStatementNodes();
    // The statements check the thread's deadline as the session's calls set it.
    nxSetThreadTimeout(600000, true);
    Defs.emplace_back(new TnxSqlParmDef("i", nxtInt32, 0, 4, "", 0, "", 0, pmInOut, dtLiteral, IntLiteral(0)));
    Defs.emplace_back(new TnxSqlParmDef("n", nxtInt32, 0, 4, "", 0, "", 0, pmInOut, dtLiteral, IntLiteral(0)));
    Defs.emplace_back(new TnxSqlParmDef("t", nxtNullString, 0, 3, "", 0, "", 0, pmInOut, dtNull, nullptr));
    std::vector<std::pair<std::string, TnxSqlLocalDefinition*>> list;
    for (auto& d : Defs) list.emplace_back(d->NameStr(), d.get());
    Context = std::make_unique<TnxSqlContext>(nullptr, 45000.0, nullptr);
    Context->DefineLocals(list);
  }
  TnxErrorCode Run(TnxSqlRootNode* aStatement) {
    // A routine call runs its body under a main-block scope.
    TnxSqlExecScope main(estMainBlock);
    Context->PushExecScope(main);
    struct TPop {
      TnxSqlContext* C;
      ~TPop() { C->PopExecScope(false); }
    } pop{Context.get()};
    bool live = false;
    TnxAbstractCursor* cursor = nullptr;
    std::int32_t read = 0, affected = 0;
    return aStatement->Execute(Context.get(), live, cursor, read, affected);
  }
  std::int64_t Int64Of(const std::string& aName) { return Context->GetValue(aName).AsInt64(); }
  static TnxSqlSETStatement* Inc(const std::string& aName) {
    return SetVar(aName, Value(Add(Col(aName), aoPlus, Int(1))));
  }
  static TnxSqlIfStatement* IfThen(TnxSqlCondExp* aCond, TnxSqlRootNode* aThen) {
    auto* i = new TnxSqlIfStatement(nullptr);
    i->SetCondition(aCond);
    i->SetBlock1(BlockOf({aThen}));
    return i;
  }

  std::vector<std::unique_ptr<TnxSqlParmDef>> Defs;
  std::unique_ptr<TnxSqlContext> Context;
};

TEST_F(Procedural, LeaveEndsTheLoopFromInsideAnIf) {
  // WHILE i < 5 DO SET i = i + 1; IF i = 3 THEN LEAVE; END IF; SET n = n + 1; END WHILE
  TnxSqlWHILE loop(nullptr);
  loop.SetCond(Cmp(Col("i"), roL, Int(5)));
  loop.SetBlock(BlockOf({Inc("i"), IfThen(Cmp(Col("i"), roEQ, Int(3)), new TnxSqlBreakStatement(nullptr)), Inc("n")}));
  EXPECT_EQ(Run(&loop), 0u);
  EXPECT_EQ(Int64Of("i"), 3);
  EXPECT_EQ(Int64Of("n"), 2);
  // The statement after the loop runs next.
  TnxSqlStatementBlock body(nullptr);
  body.AddStatement(static_cast<TnxSqlRootNode*>(loop.Clone(&body)));
  body.AddStatement(SetVar("n", Value(Int(100))));
  Context->SetValue("i", TVariant(0), nullptr);
  EXPECT_EQ(Run(&body), 0u);
  EXPECT_EQ(Int64Of("n"), 100);
}

TEST_F(Procedural, AWhileWhoseConditionIsNullNeverRuns) {
  TnxSqlWHILE loop(nullptr);
  loop.SetCond(Cmp(Col("t"), roEQ, Str("x")));  // t is NULL
  loop.SetBlock(BlockOf({Inc("n")}));
  EXPECT_EQ(Run(&loop), 0u);
  EXPECT_EQ(Int64Of("n"), 0);
}

TEST_F(Procedural, IterateInRepeatSkipsTheRestAndTestsUntil) {
  // REPEAT SET i = i + 1; IF i < 3 THEN ITERATE; END IF; SET n = n + 1; UNTIL i >= 5 END REPEAT
  TnxSqlREPEAT loop(nullptr);
  loop.SetCond(Cmp(Col("i"), roGE, Int(5)));
  loop.SetBlock(
      BlockOf({Inc("i"), IfThen(Cmp(Col("i"), roL, Int(3)), new TnxSqlContinueStatement(nullptr)), Inc("n")}));
  EXPECT_EQ(Run(&loop), 0u);
  EXPECT_EQ(Int64Of("i"), 5);
  EXPECT_EQ(Int64Of("n"), 3);
  // A REPEAT whose condition holds at once still runs its body once.
  TnxSqlREPEAT once(nullptr);
  once.SetCond(Value(Bool(true)));
  once.SetBlock(BlockOf({Inc("n")}));
  EXPECT_EQ(Run(&once), 0u);
  EXPECT_EQ(Int64Of("n"), 4);
}

TEST_F(Procedural, IfTakesTheFirstBranchThatHolds) {
  for (int i : {1, 2, 3}) {
    Context->SetValue("i", TVariant(i), nullptr);
    std::unique_ptr<TnxSqlNode> node(StatementSamples().at("TnxSqlIfStatement")());
    auto* iff = static_cast<TnxSqlIfStatement*>(node.get());
    // The sample's branches log; here each sets n to its number instead.
    iff->SetBlock1(BlockOf({SetVar("n", Value(Int(10)))}));
    iff->FElseIfBlocks[0]->SetBlock(BlockOf({SetVar("n", Value(Int(20)))}));
    iff->SetBlock2(BlockOf({SetVar("n", Value(Int(30)))}));
    auto* cond = Cmp(Col("i"), roEQ, Int(1));
    iff->SetCondition(cond);
    iff->FElseIfBlocks[0]->SetCondition(Cmp(Col("i"), roEQ, Int(2)));
    EXPECT_EQ(Run(iff), 0u);
    EXPECT_EQ(Int64Of("n"), i * 10);
  }
}

TEST_F(Procedural, LeaveAndIterateOutsideALoopAreRefused) {
  TnxSqlBreakStatement leave(nullptr);
  EXPECT_EQ(ProcError([&] { Run(&leave); }), "BREAK may not appear outside loops");
  TnxSqlContinueStatement iterate(nullptr);
  EXPECT_EQ(ProcError([&] { Run(&iterate); }), "CONTINUE may not appear outside loops");
}

TEST_F(Procedural, SetChecksWhatTheVariableCanHold) {
  auto set = [&](TnxSqlSETStatement* s) {
    std::unique_ptr<TnxSqlSETStatement> owned(s);
    return Run(owned.get());
  };
  EXPECT_EQ(set(SetVar("t", Value(Str("dub")))), 0u);
  EXPECT_EQ(Context->GetValue("t").AsString(), "dub");
  EXPECT_NE(ProcError([&] { set(SetVar("t", Value(Str("lípa")))); }), "");
  EXPECT_EQ(Context->GetValue("t").AsString(), "dub");
  auto* toNull = new TnxSqlSETStatement(nullptr);
  toNull->SetTargetStr("t");
  EXPECT_EQ(set(toNull), 0u);
  EXPECT_TRUE(Context->GetValue("t").IsNull());
  Context->SetValue("i", TVariant(9), nullptr);
  auto* toDefault = new TnxSqlSETStatement(nullptr);
  toDefault->SetTargetStr("i");
  toDefault->FValueSourceType = vstDefault;
  toDefault->SetSource(Value(Int(1)));
  EXPECT_EQ(set(toDefault), 0u);
  EXPECT_EQ(Int64Of("i"), 0);
  EXPECT_EQ(ProcError([&] { set(SetVar("neznama", Value(Int(1)))); }), "Could not resolve \"neznama\"");
  TnxSqlSETStatement noContext(nullptr);
  noContext.SetTargetStr("i");
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  EXPECT_EQ(ProcError([&] { noContext.Execute(nullptr, live, cursor, read, affected); }),
            "SET may not appear in a non-function block");
}

TEST_F(Procedural, TryRunsTheFirstHandlerWhosePhraseHoldsAndKeepsWhatItCaught) {
  // TRY SIGNAL 'Strom spadl' CATCH (FALSE) SET n = 1 CATCH (TRUE) SET n = 2 END
  TnxSqlTRY t(nullptr);
  auto* thr = new TnxSqlTHROW(nullptr);
  thr->SetExceptionTextExp(Str("Strom spadl"));
  t.SetProtectedBlock(BlockOf({thr}));
  auto* c1 = new TnxSqlCatchBlock(nullptr);
  c1->SetCatchPhrase(Value(Bool(false)));
  c1->SetHandler(BlockOf({SetVar("n", Value(Int(1)))}));
  t.AddCatchBlock(c1);
  auto* c2 = new TnxSqlCatchBlock(nullptr);
  c2->SetCatchPhrase(Value(Bool(true)));
  c2->SetHandler(BlockOf({SetVar("n", Value(Int(2)))}));
  t.AddCatchBlock(c2);
  EXPECT_EQ(Run(&t), 0u);
  EXPECT_EQ(Int64Of("n"), 2);
  EXPECT_EQ(Context->ExceptionErrorCode(), nxSqlSignalErrorCode);
  EXPECT_NE(Context->ExceptionMessage().find("Strom spadl"), std::string::npos) << Context->ExceptionMessage();
  // With no phrase that holds, the caught error goes on unchanged.
  c2->SetCatchPhrase(Value(Bool(false)));
  EXPECT_EQ(ProcError([&] { Run(&t); }), "Strom spadl");
  // A TRY without handlers passes every failure on.
  TnxSqlTRY bare(nullptr);
  bare.SetProtectedBlock(BlockOf({static_cast<TnxSqlRootNode*>(thr->Clone(nullptr))}));
  EXPECT_EQ(ProcError([&] { Run(&bare); }), "Strom spadl");
}

TEST_F(Procedural, ReturnInsideATryIsRefused) {
  TnxSqlCREATEFUNC f(nullptr);
  auto* t = new TnxSqlTRY(nullptr);
  t->SetProtectedBlock(BlockOf({static_cast<TnxSqlRootNode*>(StatementSamples().at("TnxSqlRETURN")())}));
  f.SetBlock(BlockOf({t}));
  EXPECT_EQ(ProcError([&] { Run(t); }),
            "Calling RETURN from within a TRY..CATCH..END block is not supported");
}

TEST_F(Procedural, ReturnEndsEveryLoopOfTheRoutine) {
  // In a procedure the value is not evaluated: only the loops end.
  TnxSqlCREATEPROC p(nullptr);
  auto* loop = new TnxSqlWHILE(nullptr);
  loop->SetCond(Value(Bool(true)));
  auto* inner = new TnxSqlWHILE(nullptr);
  inner->SetCond(Value(Bool(true)));
  auto* ret = new TnxSqlRETURN(nullptr);
  ret->SetCondExp(Value(Col("neznama")));
  inner->SetBlock(BlockOf({Inc("n"), ret, Inc("n")}));
  loop->SetBlock(BlockOf({inner, Inc("n")}));
  p.SetBlock(BlockOf({loop, Inc("n")}));
  EXPECT_EQ(Run(p.Block()), 0u);
  EXPECT_EQ(Int64Of("n"), 1);
}

}  // namespace
}  // namespace korvi::test
