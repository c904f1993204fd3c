// Field references: functions, locals, external columns of filters and CHECKs, table columns bound
// through the nodes above, the stream form and copying.

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// A constant for the tests.
class TTestLiteral : public TnxSqlExpressionNode {
  KORVI_NX_CLASS(TTestLiteral, TnxSqlExpressionNode)
public:
  explicit TTestLiteral(TnxSqlNode* p, TVariant v = TVariant(), TnxFieldType t = nxtInt32)
      : TnxSqlExpressionNode(p), V(v), T(t) {}
  TVariant GetValue(TnxSqlContext*) override { return V; }
  TnxFieldType GetType(TnxSqlContext*) override { return T; }
  std::int32_t GetSize(TnxSqlContext*) override { return 4; }
  bool IsDeterministic(TnxSqlContext*, bool) override { return true; }
  std::string ToString() override { return " " + VarToStr(V); }
  bool Equals(TnxSqlNode* n) override {
    auto* o = dynamic_cast<TTestLiteral*>(n);
    return o && VarToStr(o->V) == VarToStr(V);
  }
  TnxSqlNode* Clone(TnxSqlNode* p) override { return new TTestLiteral(p, V, T); }
  void Traverse(const TnxSqlCallback& cb, void* u, bool) override { cb(this, u); }
  void SaveToStream(TnxSqlPSMWriter& w) override { w.WriteInt(V.AsInteger()); }
  void LoadFromStream(TnxSqlPSMReader& r) override { V = TVariant(r.ReadInt()); }
  TVariant V;
  TnxFieldType T;
};

// A node that binds names to the columns of one table (what a SELECT does for its tables).
class TTestScope : public TnxSqlNode {
public:
  explicit TTestScope(TnxSqlTableProxy* t) : TnxSqlNode(nullptr), Table(t) {}
  TnxSqlFieldProxy* BindColumn(TnxSqlContext*, bool, const std::string&, const std::string& TableName,
                               const std::string& ColumnName, const std::string&, TnxSqlNode*, TnxSqlBindingStyle,
                               bool&, bool) override {
    ++Asked;
    if (!Table || (!TableName.empty() && !nxSqlSameText(TableName, Table->Alias()))) return nullptr;
    return Table->FieldByName(ColumnName);
  }
  TnxSqlTableProxy* Table;
  int Asked = 0;
};

struct TRegister {
  TRegister() {
    nxSqlRegisterRuntimeNodes();
    if (!nxSqlIsNodeClassRegistered("TTestLiteral")) nxSqlRegisterNode<TTestLiteral>();
  }
};
const TRegister Register;

class TLocal : public TnxSqlLocalDefinition {
public:
  TLocal(TnxFieldType t, std::int32_t size, std::int32_t dec) : T(t), S(size), D(dec) {}
  TnxFieldType DataType() const override { return T; }
  std::int32_t Size() const override { return S; }
  std::int32_t Decimals() const override { return D; }
  TnxSqlDefaultType DefaultType() const override { return dtNull; }
  TnxFieldType T;
  std::int32_t S, D;
};

TEST(SqlFieldRef, FunctionsByUnquotedName) {
  TnxSqlContext c(nullptr, 45000.5, nullptr);
  TnxSqlFieldRef pow(nullptr);
  pow.SetFieldNameStr("power");
  pow.AddArg(new TTestLiteral(&pow, TVariant(2)));
  pow.AddArg(new TTestLiteral(&pow, TVariant(10)));
  EXPECT_EQ(pow.GetType(&c), nxtDouble);
  EXPECT_DOUBLE_EQ(pow.GetValue(&c).AsDouble(), 1024.0);
  EXPECT_TRUE(pow.IsDeterministic(&c, false));
  EXPECT_EQ(pow.ToString(), " power(2, 10)");
  TnxSqlFieldRef date(nullptr);  // written without parentheses
  date.SetFieldNameStr("CURRENT_DATE");
  EXPECT_DOUBLE_EQ(date.GetValue(&c).AsDateTime(), 45000.0);
  TnxSqlFieldRef abs(nullptr);  // type as its argument
  abs.SetFieldNameStr("ABS");
  abs.AddArg(new TTestLiteral(&abs, TVariant(-3), nxtInt16));
  EXPECT_EQ(abs.GetType(&c), nxtInt16);
  TnxSqlFieldRef wrong(nullptr);
  wrong.SetFieldNameStr("PI");
  wrong.SetLocation(" at line 1, pos 8");
  wrong.AddArg(new TTestLiteral(&wrong, TVariant(1)));
  try {
    wrong.GetType(&c);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxInternalSQLException& e) {
    EXPECT_EQ(e.ProcessedErrorString(), "Incorrect number of arguments between declaration and use:PI at line 1, pos 8");
  }
  TnxSqlFieldRef rnd(nullptr);
  rnd.SetFieldNameStr("RAND");
  EXPECT_FALSE(rnd.IsDeterministic(&c, true));
  // A quoted name is a column, never a call: with nothing to bind it is unresolved.
  TnxSqlFieldRef quoted(nullptr);
  quoted.SetFieldNameStr("\"PI\"");
  EXPECT_TRUE(quoted.Quoted());
  EXPECT_THROW(quoted.GetType(&c), EnxInternalSQLException);
}

TEST(SqlFieldRef, LocalsExternalColumnsAndPadding) {
  TnxSqlContext c(nullptr, 0, nullptr);
  TLocal code(nxtNullString, 6, 1), n(nxtInt32, 4, 0);
  c.DefineLocals({{"Code", &code}, {"N", &n}});
  c.SetValue("code", TVariant("ab"), nullptr);
  TnxSqlFieldRef r(nullptr);
  r.SetFieldNameStr("CODE");
  EXPECT_EQ(r.GetType(&c), nxtNullString);
  EXPECT_EQ(r.GetValue(&c).AsString(), "ab    ");  // a fixed-length parameter keeps its length
  std::string local;
  EXPECT_TRUE(r.IsLocalVariable(&c, local));
  EXPECT_EQ(local, "CODE");
  EXPECT_TRUE(r.IsDeterministic(&c, false));
  EXPECT_TRUE(r.RefersToContextVar(&c));

  TnxSqlContext f(nullptr, 0, nullptr);
  f.ExternalColumnResolver = [](const std::string& aName, TnxFieldType& t, std::int32_t& s, std::int32_t& d,
                                TnxLocaleDescriptor*&) -> std::int32_t {
    if (!nxSqlSameText(aName, "Height")) return -1;
    t = nxtDouble;
    s = 8;
    d = 2;
    return 3;
  };
  f.ExternalColumnGetter = [](std::int32_t i) { return TVariant(i * 1.5); };
  TnxSqlFieldRef h(nullptr);
  h.SetFieldNameStr("height");
  EXPECT_EQ(h.GetType(&f), nxtDouble);
  EXPECT_EQ(h.ExternalIndex(), 3);
  EXPECT_DOUBLE_EQ(h.GetValue(&f).AsDouble(), 4.5);
  EXPECT_FALSE(h.IsDeterministic(&f, true));
}

using SqlFieldRefColumns = SqlFixture;

TEST_F(SqlFieldRefColumns, ColumnsShadowLocalsAndFollowTheirTable) {
  MakeTrees();
  auto t = Open("Trees");
  Start();
  Insert(*t, 5, "Jasan");
  Commit();
  ASSERT_TRUE(t->First());
  TTestScope scope(t.get());
  TnxSqlContext c(Proxy, 0, nullptr);
  TLocal name(nxtInt32, 4, 0);
  c.DefineLocals({{"Name", &name}});
  TnxSqlFieldRef r(&scope);
  r.SetFieldNameStr("Name");
  EXPECT_EQ(r.GetType(&c), nxtNullString);  // the column wins over the local
  EXPECT_EQ(r.GetValue(&c).AsString(), "Jasan");
  EXPECT_FALSE(r.IsLocal());
  EXPECT_TRUE(r.IsColumnRef());
  EXPECT_TRUE(r.IsDeterministic(&c, true));
  EXPECT_FALSE(r.IsDeterministic(&c, false));
  EXPECT_EQ(r.GetLocaleDesc(&c), t->FieldC(1)->GetLocaleDesc());
  TnxSqlFieldRef q(&scope);
  q.SetTableNameStr("t");
  q.SetFieldNameStr("Id");
  EXPECT_EQ(q.GetValue(&c).AsInteger(), 5);
  EXPECT_EQ(q.GetLocaleDesc(&c), nullptr);  // not a text
  EXPECT_TRUE(q.RefersTo("T"));
  EXPECT_TRUE(q.RefersTo("t", "ID"));
  std::vector<std::string> refs;
  EXPECT_TRUE(q.AllColumnReferencesQualified("T", refs));
  EXPECT_EQ(refs, (std::vector<std::string>{"Id"}));
  EXPECT_FALSE(r.AllColumnReferencesQualified("T", refs));
  // Arguments after a column name are refused.
  TnxSqlFieldRef args(&scope);
  args.SetFieldNameStr("Id");
  args.AddArg(new TTestLiteral(&args, TVariant(1)));
  EXPECT_THROW(args.GetField(&c, true), EnxSqlException);
  // The bound table goes: the reference forgets its field.
  t.reset();
  scope.Table = nullptr;
  EXPECT_EQ(q.GetField(&c, false), nullptr);
}

TEST_F(SqlFieldRefColumns, GroupedIterationReadsTheIteratedKey) {
  MakeTrees();
  auto t = Open("Trees");
  TTestScope scope(t.get());
  TnxSqlContext c(Proxy, 0, nullptr);
  TnxSqlIteratorKeyData key;
  key.Fields = t->FieldsDescriptor();
  key.FieldNumbers = {0};
  key.Nulls = {false};
  key.Values = {TnxBytes{42, 0, 0, 0}};
  c.fIteratorData = &key;
  TnxSqlFieldRef id(&scope);
  id.SetFieldNameStr("ID");
  EXPECT_EQ(id.GetValue(&c).AsInteger(), 42);  // from the key, whatever the record buffer holds
  key.Nulls = {true};
  EXPECT_TRUE(id.GetValue(&c).IsNull());
  TnxSqlFieldRef name(&scope);
  name.SetFieldNameStr("Name");
  try {
    name.GetValue(&c);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxInternalSQLException& e) {
    EXPECT_EQ(e.ProcessedErrorString(), "Referenced field \"Name\" must be in the grouping list.");
  }
}

TEST(SqlFieldRef, StreamCloneEqualsAndText) {
  TnxSqlFieldRef r(nullptr);
  r.SetTableNameStr("T");
  r.SetFieldNameStr("Order");
  EXPECT_EQ(r.ToString(), " T.\"Order\"");  // a reserved word is quoted
  r.SetDatabaseNameStr("db");
  EXPECT_EQ(r.ToString(), " db.T.\"Order\"");
  TnxSqlFieldRef f(nullptr);
  f.SetFieldNameStr("MOD");
  f.AddArg(new TTestLiteral(&f, TVariant(7)));
  f.AddArg(new TTestLiteral(&f, TVariant(3)));
  TnxMemoryStream s;
  TnxSqlPSMWriter w(s);
  w.WriteNode(&f);
  s.SetPosition(0);
  TnxSqlPSMReader rd(s);
  std::unique_ptr<TnxSqlNode> back(rd.ReadNode(nullptr));
  ASSERT_TRUE(back->Equals(&f));
  auto* bf = dynamic_cast<TnxSqlFieldRef*>(back.get());
  TnxSqlContext c(nullptr, 0, nullptr);
  EXPECT_EQ(bf->GetValue(&c).AsInt64(), 1);
  std::unique_ptr<TnxSqlNode> clone(f.Clone(nullptr));
  EXPECT_TRUE(clone->Equals(&f));
  TnxSqlFieldRef other(nullptr);
  other.SetFieldNameStr("mod");
  EXPECT_FALSE(other.Equals(&f));  // different arguments
  TnxSqlFieldRef wild(nullptr), empty(nullptr);
  wild.SetTableNameStr("T");
  wild.SetWasWildcard(true);
  wild.SetFieldNameStr("x");
  empty.SetTableNameStr("t");
  EXPECT_TRUE(wild.Equals(&empty));
  EXPECT_EQ(wild.ToString(), " T.*");
}

}  // namespace
