// The statement-tree base, the stored-routine stream, the execution context and the blocks.

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqlrun/nxsqlNodeCache.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A statement for the tests: runs an action, answers a code, may be DDL; streams its name.
class TTestStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TTestStatement, TnxSqlRootNode)
public:
  explicit TTestStatement(TnxSqlNode* AParent) : TnxSqlRootNode(AParent) {}
  TnxErrorCode Execute(TnxSqlContext* C, bool&, TnxAbstractCursor*&, std::int32_t& RecordsRead,
                       std::int32_t& RowsAffected) override {
    if (Action) Action(C);
    RecordsRead = Read;
    RowsAffected = Affected;
    ++Runs;
    return Result;
  }
  bool IsDDLStatement() override { return DDL; }
  void Unbind() override { ++Unbinds; }
  void Bind(bool, TnxSqlContext*) override { ++Binds; }
  bool Simplify(TnxSqlContext*) override { return false; }
  bool RefersTo(const std::string& a) override { return nxSqlSameText(a, Text); }
  bool RefersTo2(const std::string&, const std::string&) override { return false; }
  std::string ToString() override { return Text; }
  void Traverse(const TnxSqlCallback& cb, void* u, bool) override { cb(this, u); }
  bool Equals(TnxSqlNode* n) override {
    auto* o = dynamic_cast<TTestStatement*>(n);
    return o && o->Text == Text;
  }
  TnxSqlNode* Clone(TnxSqlNode* p) override {
    auto* c = new TTestStatement(p);
    c->Text = Text;
    return c;
  }
  void SaveToStream(TnxSqlPSMWriter& w) override { w.WriteLString(Text); }
  void LoadFromStream(TnxSqlPSMReader& r) override {
    Text = r.ReadLString();
    SeenVersion = r.Version();
  }
  std::int32_t StreamVersion() override { return 2; }

  std::string Text;
  std::function<void(TnxSqlContext*)> Action;
  TnxErrorCode Result = 0;
  std::int32_t Read = 0, Affected = 0;
  bool DDL = false;
  int Runs = 0, Unbinds = 0, Binds = 0;
  std::int32_t SeenVersion = 0;
};

struct TRegisterTestNodes {
  TRegisterTestNodes() {
    nxSqlRegisterRuntimeNodes();
    if (!nxSqlIsNodeClassRegistered("TTestStatement")) nxSqlRegisterNode<TTestStatement>();
  }
};
const TRegisterTestNodes RegisterTestNodes;

std::string Bytes(TnxMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

template <class E, class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.ProcessedErrorString();
  }
  return "<no exception>";
}

// ---- Free routines and node base ---------------------------------------------------------------------

TEST(SqlNodeRoutines, TextsAndNames) {
  EXPECT_EQ(nxSqlMakeIdentifier("a/b c.ž"), "a_b c._");
  EXPECT_EQ(nxSqlUnquote("\"x\""), "x");
  EXPECT_EQ(nxSqlUnquote("'x'"), "x");
  EXPECT_EQ(nxSqlUnquote("'x\""), "'x\"");
  EXPECT_TRUE(nxSqlNeedsQuoting("1a"));
  EXPECT_TRUE(nxSqlNeedsQuoting("a b"));
  EXPECT_FALSE(nxSqlNeedsQuoting("_a@1"));
  EXPECT_FALSE(nxSqlNeedsQuoting(""));
  EXPECT_EQ(nxSqlFieldTypeText(nxtBCD, 2, 10), " DECIMAL(10, 2)");
  EXPECT_EQ(nxSqlFieldTypeText(nxtDouble, 0, 0), " REAL");
  EXPECT_EQ(nxSqlFieldTypeText(nxtSingle, 3, 0), " FLOAT(3)");
  EXPECT_EQ(nxSqlFieldTypeText(nxtWideString, 0, 40), " NVARCHAR(40)");
  EXPECT_EQ(nxCharPos('b', "abc"), 2);
  EXPECT_EQ(nxCharPos('z', "abc"), 0);
  std::string l, r;
  nxSplitAtChar(':', "a:b:c", l, r);
  EXPECT_EQ(l, "a");
  EXPECT_EQ(r, "b:c");
  TVariant v;
  nxSqlBoolStateToVariant(tsbUnknown, v);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(nxSqlBoolStateOf(TVariant(true)), tsbTrue);
  EXPECT_EQ(nxSqlBoolStateOf(TVariant(1)), tsbFalse);
  EXPECT_EQ(nxSqlBoolStateOf(TVariant::Null()), tsbUnknown);
  EXPECT_THROW(nxSqlCheckGlobalTempTableName("##x"), EnxInternalSQLException);
  EXPECT_NO_THROW(nxSqlCheckGlobalTempTableName("###x"));
  EXPECT_THROW(nxSqlCheckLocalTempTableName("x"), EnxInternalSQLException);
}

TEST(SqlNodeBase, OwnersRootsBindingAndErrors) {
  TnxSqlBlock block(nullptr);
  auto* st = new TTestStatement(&block);
  block.AddStatement(st);
  auto* inner = new TTestStatement(st);
  auto* list = new TnxSqlNodeList(st);
  EXPECT_EQ(st->Owner(), &block);
  EXPECT_EQ(inner->Owner(), st);
  EXPECT_EQ(list->Owner(), st);
  EXPECT_EQ(st->Roots().size(), 1u);
  EXPECT_TRUE(block.IsParentTo(inner));
  EXPECT_FALSE(inner->IsParentTo(inner));
  EXPECT_TRUE(TnxSqlNode::NodesIdentical(nullptr, nullptr));
  EXPECT_FALSE(TnxSqlNode::NodesIdentical(st, nullptr));
  // Setting the database reaches every nested root node.
  block.SetUseIndexes(false);
  EXPECT_FALSE(inner->UseIndexes());
  bool outer = false;
  EXPECT_EQ(list->BindColumn(nullptr, false, "", "", "x", "", list, bsNormal, outer, false), nullptr);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>(
                [&] { list->BindColumn(nullptr, false, "", "T", "x", " at line 1", list, bsNormal, outer, true); }),
            "No node could resolve the column T.x  at line 1");
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { st->RaiseUnknownColumn("Q"); }),
            "Error in statement: Unknown column: Q");
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { st->RaiseUnresolvedIdentifier("\"T\"", "c", " at x"); }),
            "Error in statement: Unable to resolve the identifier \"T\".\"c\" at x");
  TnxSqlColumn col(nullptr);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { col.Assign(st); }),
            "TTestStatement not compatible with TnxSqlColumn");
  delete inner;
  EXPECT_TRUE(st->Roots().empty());
  delete list;
  // Parameters come from the root block.
  EXPECT_EQ(st->Parameters(), 0);
  st->IncParmCount();
  st->IncParmCount();
  EXPECT_EQ(block.ParmCount, 2);
  EXPECT_EQ(st->GetParmPtr(0), nullptr);  // no list before the first SetParameter
  block.SetParameter(1, TVariant(5), nullptr, nxtInt32);
  ASSERT_NE(st->GetParmPtr(1), nullptr);
  EXPECT_EQ(st->GetParmPtr(1)->AsInteger(), 5);
  EXPECT_EQ(st->GetParameterFieldType(1), nxtInt32);
}

TEST(SqlNodeBase, ParametersOfAnUnparameterizedBlock) {
  TnxSqlBlock block(nullptr);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { block.SetParameter(0, TVariant(1), nullptr, nxtInt32); }),
            "Error: Attempt to set parameter on non-parameterized query");
  block.ParmCount = 1;
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { block.GetParameter(0); }),
            "Error: Attempt to get parameter on non-parameterized query");
}

TEST(SqlLockContainer, OneThreadUsesAtATime) {
  Ref<InxSqlLockContainer> c = nxSqlNewLockContainer();
  EXPECT_TRUE(c->CanOwnerBeFreed());
  c->BeginUse();
  c->BeginUse();
  EXPECT_EQ(c->UseCount(), 2);
  bool otherCanFree = true;
  std::thread t([&] {
    c->BeginUse();  // another thread's use does not count
    otherCanFree = c->CanOwnerBeFreed();
    c->EndUse();  // nor does its end
  });
  t.join();
  EXPECT_EQ(c->UseCount(), 2);
  EXPECT_FALSE(otherCanFree);
  EXPECT_TRUE(c->CanOwnerBeFreed());  // the user itself may free it
  c->EndUse();
  c->EndUse();
  EXPECT_EQ(c->UseCount(), 0);
}

TEST(SqlColumns, ListsAndItems) {
  TnxColumnList l;
  TnxSqlNode* owned = new TnxSqlColumn(nullptr);
  TnxSqlColumn kept(nullptr);
  l.AddColumn("Name", &kept);
  l.AddColumn("Hidden", owned, true);  // the list frees the hidden column's node
  EXPECT_EQ(l.IndexOf("NAME"), 0);
  EXPECT_TRUE(l.Exists("hidden"));
  EXPECT_EQ(l.IndexOf("x"), -1);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  TnxSqlInsertItem a(nullptr), b(nullptr);
  a.SetColumnNameStr("Id");
  b.SetColumnNameStr("ID");
  EXPECT_TRUE(a.Equals(&b));
  TnxSqlColumnListOwner target(nullptr);
  a.AddColumnDef(&target);
  EXPECT_EQ(target.Columns().IndexOf("id"), 0);
  TnxSqlColumn c(nullptr);
  c.SetColumnName("Two words");
  EXPECT_EQ(c.ToString(), " \"Two words\"");
  c.SetColumnName("SELECT");
  EXPECT_EQ(c.ToString(), " \"SELECT\"");
}

// ---- Stored-routine stream ---------------------------------------------------------------------------

TEST(SqlPSMStream, PrimitivesAreLittleEndianAnsiAndUtf16) {
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  w.WriteBool(true);
  w.WriteInt(0x01020304);
  w.WriteInt64(-2);
  w.WriteLString("Žluť");
  w.WritePString(std::string(300, 'x'));
  w.WriteWString("ř");
  w.WriteNodeOpt(nullptr);
  std::string b = Bytes(s);
  EXPECT_EQ(b.substr(0, 5), std::string("\x01\x04\x03\x02\x01", 5));
  EXPECT_EQ(b.substr(5, 8), std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(b.substr(13, 8), std::string("\x04\0\0\0\x8E\x6C\x75\x9D", 8));  // Windows-1250
  s.SetPosition(0);
  TnxSqlPSMReader r(s);
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadInt(), 0x01020304);
  EXPECT_EQ(r.ReadInt64(), -2);
  EXPECT_EQ(r.ReadLString(), "Žluť");
  EXPECT_EQ(r.ReadPString(), std::string(255, 'x'));  // cut to 255
  EXPECT_EQ(r.ReadWString(), "ř");
  EXPECT_EQ(r.ReadNodeOpt(nullptr), nullptr);
  EXPECT_EQ(s.Position(), s.Size());  // the nil node is one zero byte
  EXPECT_THROW(r.ReadByte(), EnxInternalSQLException);
}

TEST(SqlPSMStream, NodeRecordsAndOlderForms) {
  TnxSqlBlock block(nullptr);
  auto* a = new TTestStatement(&block);
  a->Text = "first";
  auto* b = new TTestStatement(&block);
  b->Text = "second";
  block.AddStatement(a);
  block.AddStatement(b);
  block.SetAtomic(true);
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  w.WriteNode(&block);
  std::string bytes = Bytes(s);
  ASSERT_GE(bytes.size(), 17u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 255);
  EXPECT_EQ(bytes.substr(1, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(bytes.substr(5, 12), std::string("\x0bTnxSqlBlock"));
  s.SetPosition(0);
  TnxSqlPSMReader r(s);
  std::unique_ptr<TnxSqlNode> back(r.ReadNode(nullptr));
  auto* bb = dynamic_cast<TnxSqlBlock*>(back.get());
  ASSERT_NE(bb, nullptr);
  EXPECT_TRUE(bb->Atomic());
  ASSERT_EQ(bb->StatementList().size(), 2u);
  EXPECT_EQ(bb->StatementList()[0]->ToString(), "first");
  EXPECT_EQ(dynamic_cast<TTestStatement*>(bb->StatementList()[1])->SeenVersion, 2);
  EXPECT_TRUE(bb->Equals(&block));
  EXPECT_EQ(r.Version(), 1);  // restored after the node

  // The older record: no marker, no version (version 1); an empty class name is followed by the real one.
  TnxMemoryStream old;
  TnxSqlPSMWriter ow(old);
  ow.WritePString("");
  ow.WritePString("TTestStatement");
  ow.WriteLString("legacy");
  old.SetPosition(0);
  TnxSqlPSMReader orr(old);
  std::unique_ptr<TnxSqlNode> n(orr.ReadNode(nullptr));
  auto* t = dynamic_cast<TTestStatement*>(n.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text, "legacy");
  EXPECT_EQ(t->SeenVersion, 1);
}

TEST(SqlPSMStream, RefusesUnknownClassesBadCountsAndLengths) {
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  w.WriteByte(255);
  w.WriteInt(1);
  w.WritePString("TNoSuchNode");
  s.SetPosition(0);
  TnxSqlPSMReader r(s);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { r.ReadNode(nullptr); }),
            "Type TNoSuchNode is not registered with the PSM streaming system");
  EXPECT_THROW(nxSqlRegisterNode<TTestStatement>(), EnxInternalSQLException);

  TnxMemoryStream l;
  TnxSqlPSMWriter lw(l);
  lw.WriteInt(1000);  // a text longer than what follows
  lw.WriteByte('a');
  l.SetPosition(0);
  TnxSqlPSMReader lr(l);
  EXPECT_THROW(lr.ReadLString(), EnxInternalSQLException);

  // A block whose statement is no statement node.
  TnxMemoryStream bs;
  TnxSqlPSMWriter bw(bs);
  TnxSqlColumn col(nullptr);
  col.SetColumnName("c");
  bw.WriteByte(255);
  bw.WriteInt(1);
  bw.WritePString("TnxSqlStatementBlock");
  bw.WriteInt(1);
  bw.WriteNode(&col);
  bw.WriteBool(false);
  bs.SetPosition(0);
  TnxSqlPSMReader br(bs);
  EXPECT_THROW(br.ReadNode(nullptr), EnxInternalSQLException);

  // Nesting without end is cut off.
  TnxMemoryStream deep;
  TnxSqlPSMWriter dw(deep);
  for (int i = 0; i <= TnxSqlPSMReader::MaxNesting; ++i) {
    dw.WriteByte(255);
    dw.WriteInt(1);
    dw.WritePString("TnxSqlNodeList");
    dw.WriteInt(1);
  }
  deep.SetPosition(0);
  TnxSqlPSMReader dr(deep);
  EXPECT_THROW(dr.ReadNode(nullptr), EnxInternalSQLException);
}

// The writer and the reader keep one nesting bound: a tree as deep as the reader takes is written
// and read back whole (the trees stored under the reader's former bound of 256 among them); one
// level deeper the writer refuses it with words that say why, so that nothing is stored that could
// not be read again.
TEST(SqlPSMStream, WriterAndReaderKeepOneNestingBound) {
  auto chain = [](int aDepth) {
    auto root = std::make_unique<TnxSqlNodeList>(nullptr);
    TnxSqlNodeList* at = root.get();
    for (int i = 1; i < aDepth; ++i) at = static_cast<TnxSqlNodeList*>(at->Add(new TnxSqlNodeList(at)));
    return root;
  };
  auto depthOf = [](TnxSqlNode* aNode) {
    int depth = 0;
    for (auto* l = dynamic_cast<TnxSqlNodeList*>(aNode); l; l = l->Count() ? dynamic_cast<TnxSqlNodeList*>(l->GetItem(0)) : nullptr)
      ++depth;
    return depth;
  };
  for (const int depth : {256, static_cast<int>(TnxSqlPSMReader::MaxNesting)}) {
    SCOPED_TRACE(depth);
    auto tree = chain(depth);
    TnxMemoryStream s;
    TnxSqlPSMWriter w(s);
    ASSERT_NO_THROW(w.WriteNode(tree.get()));
    s.SetPosition(0);
    TnxSqlPSMReader r(s);
    std::unique_ptr<TnxSqlNode> back(r.ReadNode(nullptr));
    EXPECT_EQ(depthOf(back.get()), depth);
  }
  auto tree = chain(TnxSqlPSMReader::MaxNesting + 1);
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { w.WriteNode(tree.get()); }),
            "Příkaz je vnořen příliš hluboko: uložit lze nejvýše 350 úrovní vnoření, hlubší by nešel znovu načíst");
}

TEST(SqlPSMStream, SetPasswordsRoundTripAndHiddenInText) {
  TnxSqlSetPasswords p(nullptr);
  p.SetMode(spAddList);
  p.AddPassword("tajne'heslo");
  p.AddPassword("druhe");
  EXPECT_EQ(p.ToString(), "SET PASSWORDS ADD '***', '***'");
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  w.WriteNode(&p);
  s.SetPosition(0);
  TnxSqlPSMReader r(s);
  std::unique_ptr<TnxSqlNode> back(r.ReadNode(nullptr));
  ASSERT_TRUE(back->Equals(&p));
  auto* bp = dynamic_cast<TnxSqlSetPasswords*>(back.get());
  EXPECT_EQ((*bp->Passwords())[0], "tajne'heslo");  // the stored form keeps them
  TnxSqlSetPasswords none(nullptr), empty(nullptr);
  empty.AddPassword("x");
  std::unique_ptr<TnxSqlNode> c(empty.Clone(nullptr));
  EXPECT_TRUE(c->Equals(&empty));
  EXPECT_FALSE(none.Equals(&empty));
}

// ---- Context ---------------------------------------------------------------------------------------------

class TDef : public TnxSqlLocalDefinition {
public:
  explicit TDef(TnxSqlDefaultType aType, TVariant aLiteral = TVariant()) : Type(aType), Literal(aLiteral) {}
  TnxFieldType DataType() const override { return nxtInt32; }
  std::int32_t Size() const override { return 4; }
  std::int32_t Decimals() const override { return 0; }
  TnxSqlDefaultType DefaultType() const override { return Type; }
  TVariant DefaultLiteralValue(TnxSqlContext*) const override { return Literal; }
  TnxSqlDefaultType Type;
  TVariant Literal;
};

TEST(SqlContext, LocalsAndDefaults) {
  TDateTime start = 45000.75;
  TnxSqlContext c(nullptr, start, nullptr);
  TnxSqlContext c2(nullptr, start, nullptr);
  EXPECT_NE(c.ContextID, c2.ContextID);
  TDef lit(dtLiteral, TVariant(7)), date(dtDate), guid(dtNewGuid), user(dtCurrentUser);
  c.DefineLocals({{"A", &lit}, {"D", &date}, {"G", &guid}, {"U", &user}});
  EXPECT_EQ(c.LocalCount(), 6);
  EXPECT_EQ(c.LocalName(0), "$SQL$NO_HASH_JOIN");
  EXPECT_EQ(c.GetValue("a").AsInteger(), 7);
  EXPECT_DOUBLE_EQ(c.GetValue("D").AsDateTime(), 45000.0);
  std::string g = c.GetValue("g").AsString();
  EXPECT_EQ(g.size(), 38u);
  EXPECT_EQ(g.front(), '{');
  c.SetToDefault("G");
  EXPECT_NE(c.GetValue("G").AsString(), g);  // a new GUID each time
  EXPECT_TRUE(c.GetValue("U").IsEmpty());     // the current user stays unassigned
  EXPECT_TRUE(c.GetValue("$SQL$NO_MERGE_JOIN").IsNull());
  c.SetValue("A", TVariant(9), nullptr);
  EXPECT_EQ(c.TryGetValue("A").AsInteger(), 9);
  EXPECT_TRUE(c.TryGetValue("missing").IsNull());
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { c.GetValue("x"); }),
            "Error in TnxSqlContext.GetValue - local variable x not found");
  EXPECT_THROW(c.SetValue("x", TVariant(1), nullptr), EnxInternalSQLException);
}

TEST(SqlContext, BreakContinueReturn) {
  TnxSqlContext c(nullptr, 0, nullptr);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { c.Return(); }), "RETURN may not appear outside loops");
  TnxSqlExecScope main(estMainBlock), loop(estLoop), block(estBlock);
  c.PushExecScope(main);
  c.SetEndPC(3);
  c.PushExecScope(loop);
  c.SetEndPC(2);
  c.PushExecScope(block);
  c.SetEndPC(5);
  ASSERT_TRUE(c.Next());
  c.Continue();  // the block ends, the loop's pass ends, the loop goes on
  EXPECT_TRUE(block.FBreakCalled);
  EXPECT_FALSE(loop.FBreakCalled);
  EXPECT_TRUE(loop.Done());
  block.Reset();
  c.Break();  // the block and the loop
  EXPECT_TRUE(block.FBreakCalled);
  EXPECT_TRUE(loop.FBreakCalled);
  EXPECT_FALSE(main.FBreakCalled);
  c.Return();
  EXPECT_TRUE(main.FBreakCalled);
  EXPECT_EQ(c.PopExecScope(false), &block);
  EXPECT_EQ(c.PopExecScope(false), &loop);
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { c.Break(); }), "BREAK may not appear outside loops");
  EXPECT_THROW(main.Continue(), EnxInternalSQLException);
}

TEST(SqlLogList, ElapsedMillisecondsInBrackets) {
  TnxSqlLogList l;
  std::uint32_t now = 1000;
  l.TickCount = [&] { return now; };
  l.Add("a");
  now = 1042;
  l.Add("b");
  EXPECT_EQ(l.Lines()[0], "[000000] a");
  EXPECT_EQ(l.Lines()[1], "[000042] b");
}

TEST(SqlBlock, LoggingFeaturesAndSwitches) {
  TnxSqlBlock b(nullptr);
  b.SetVerboseLogging(true);
  ASSERT_NE(b.LogList(), nullptr);
  EXPECT_NE(b.LogList()->Lines()[0].find("Engine version: 4.5015"), std::string::npos) << b.LogList()->Lines()[0];
  b.Indent();
  b.LogNormal("x");
  b.Outdent();
  b.Outdent();
  b.LogNormal("");
  EXPECT_EQ(b.LogList()->Lines()[2].substr(9), "  x");
  EXPECT_EQ(b.LogList()->Lines()[3].substr(9), " ");
  EXPECT_TRUE(b.FeatureEnabled("HashJoin", true));
  std::map<std::string, bool, TnxSqlNameLess> features{{"HashJoin", false}};
  b.SetFeatureSwitches(&features);
  EXPECT_FALSE(b.FeatureEnabled("hashjoin", true));
  EXPECT_NE(b.LogList()->Lines().back().find("Optional setting \"hashjoin\" explicitly changed to False"),
            std::string::npos);
  b.SetLogging(false);
  EXPECT_EQ(b.LogList(), nullptr);
}

using SqlBlockRun = SqlFixture;

TEST_F(SqlBlockRun, StatementsRunInOrderAndStopAtAFailure) {
  TnxSqlBlock b(nullptr);
  std::vector<std::string> order;
  for (const char* n : {"a", "b", "c"}) {
    auto* s = new TTestStatement(&b);
    s->Text = n;
    s->Action = [&order, n](TnxSqlContext*) { order.push_back(n); };
    s->Affected = 3;
    s->Read = 4;
    b.AddStatement(s);
  }
  dynamic_cast<TTestStatement*>(b.StatementList()[1])->Result = 10024;
  TnxSqlContext c(Proxy, 0, nullptr);
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t affected = 0, read = 0;
  EXPECT_EQ(b.Execute(&c, live, cursor, affected, read), 10024u);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(affected, 3);
  EXPECT_EQ(read, 4);
  EXPECT_EQ(b.LockContainer()->UseCount(), 0);
}

TEST_F(SqlBlockRun, DdlInsideATransactionIsRefusedBeforeAnythingRuns) {
  TnxSqlBlock b(nullptr);
  auto* begin = new TTestStatement(&b);
  auto* ddl = new TTestStatement(&b);
  ddl->DDL = true;
  b.AddStatement(begin);
  b.AddStatement(ddl);
  b.TransactionKindOf = [begin](TnxSqlRootNode* s) { return s == begin ? tskBegin : tskNone; };
  TnxSqlContext c(Proxy, 0, nullptr);
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t affected = 0, read = 0;
  EXPECT_EQ(MessageOf<EnxInternalSQLException>([&] { b.Execute(&c, live, cursor, affected, read); }),
            "DDL statements cannot execute while a transaction is active");
  EXPECT_EQ(begin->Runs, 0);
}

TEST_F(SqlBlockRun, AtomicBlockCommitsOrRollsBack) {
  MakeTrees();
  auto t = Open("Trees");
  TnxSqlStatementBlock b(nullptr);
  b.SetAtomic(true);
  auto* s = new TTestStatement(&b);
  bool fail = false;
  s->Action = [&](TnxSqlContext*) {
    Insert(*t, 1, "x");
    if (fail) throw EnxInternalSQLException("boom");
  };
  b.AddStatement(s);
  TnxSqlContext c(Proxy, 0, nullptr);
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  fail = true;
  EXPECT_THROW(b.Execute(&c, live, cursor, read, affected), EnxInternalSQLException);
  EXPECT_FALSE(Proxy->ExplicitTransInProgress());
  EXPECT_FALSE(t->First());  // rolled back
  fail = false;
  EXPECT_EQ(b.Execute(&c, live, cursor, read, affected), 0u);
  EXPECT_TRUE(t->First());
  std::int32_t level = 0;
  EXPECT_EQ(Db->TransactionGetLevel(level), DBIERR_NOACTIVETRAN);  // committed
  // Inside an explicit transaction ATOMIC is refused.
  Proxy->SetExplicitTransInProgress(true);
  EXPECT_NE(MessageOf<EnxInternalSQLException>([&] { b.Execute(&c, live, cursor, read, affected); })
                .find("Error on ATOMIC request"),
            std::string::npos);
  Proxy->SetExplicitTransInProgress(false);
}

TEST_F(SqlBlockRun, OptionSwitchesNeedAKnownOwner) {
  TnxSqlBlock b(nullptr);
  std::string v = "1";
  b.AddSwitch("cursor", "X", &v);
  TnxSqlContext c(Proxy, 0, nullptr);
  bool live = false;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t affected = 0, read = 0;
  try {
    b.Execute(&c, live, cursor, affected, read);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxSqlException& e) {
    EXPECT_EQ(e.ErrorCode(), 8712u);
  }
}


// Threads that each free as many nodes as a thread keeps of a class keep no more together than
// the process's total: the threads past it give their blocks back to the slabs. Their quotas go
// back when they end.
struct TTotalProbe {
  KORVI_NX_SQL_CACHED_NODE(TTotalProbe)
  char Data[56] = {};
};

TEST(SqlNodeCache, AllThreadsTogetherKeepNoMoreThanTheTotal) {
  if (!KORVI_NX_SQL_NODE_CACHE) GTEST_SKIP() << "nothing is kept under the address sanitizer";
  using TCache = TnxSqlNodeCache<TTotalProbe>;
  const std::size_t perThread = nxSqlNodeCacheBytes / sizeof(TTotalProbe);
  const int threads = static_cast<int>(nxSqlNodeCacheTotalBytes / nxSqlNodeCacheBytes) + 3;
  const std::size_t quotasBefore = TnxSqlNodeKeptTotal::Bytes().load();
  std::mutex m;
  std::condition_variable cv;
  int freed = 0;
  bool done = false;
  std::size_t keptTogether = 0;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      std::vector<TTotalProbe*> made(perThread);
      for (TTotalProbe*& p : made) p = new TTotalProbe;
      for (TTotalProbe* p : made) delete p;
      std::unique_lock<std::mutex> l(m);
      keptTogether += TCache::Kept();
      ++freed;
      cv.notify_all();
      cv.wait(l, [&] { return done; });
    });
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return freed == threads; });
    EXPECT_LE(TnxSqlNodeKeptTotal::Bytes().load(), nxSqlNodeCacheTotalBytes);
    EXPECT_LE(keptTogether * sizeof(TTotalProbe), nxSqlNodeCacheTotalBytes);
    EXPECT_GE(keptTogether, perThread) << "a thread still keeps what it freed";
    done = true;
    cv.notify_all();
  }
  for (std::thread& t : pool) t.join();
  EXPECT_EQ(TnxSqlNodeKeptTotal::Bytes().load(), quotasBefore) << "the ended threads gave their quotas back";
}

}  // namespace
