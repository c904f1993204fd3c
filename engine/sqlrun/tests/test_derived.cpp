// Derived tables of a table proxy: limited copies, renamed columns, unique rows of an ordered
// table, the index over all fields and the page-size estimate of an index.

#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using SqlDerived = SqlFixture;

std::vector<std::string> Rows(TnxSqlTableProxy& t) {
  std::vector<std::string> v;
  for (bool ok = t.First(); ok; ok = t.Next()) {
    std::string r;
    for (std::int32_t i = 0; i < 2; ++i) r += (i ? "," : "") + (t.FieldC(i)->IsNull() ? std::string("-") : VarToStr(t.FieldC(i)->GetValue()));
    v.push_back(r);
  }
  return v;
}

TEST_F(SqlDerived, CopyLimitedTakesARangeOfRows) {
  MakeTrees(false);
  auto t = Open("Trees");
  Start();
  for (int i = 1; i <= 5; ++i) Insert(*t, i, "n" + std::to_string(i));
  Commit();
  std::unique_ptr<TnxSqlTableProxy> none(t->CopyLimited(nullptr, 0, 0, true, false));
  EXPECT_FALSE(none->First());
  std::unique_ptr<TnxSqlTableProxy> two(t->CopyLimited(nullptr, 2, 0, true, false));
  EXPECT_EQ(Rows(*two), (std::vector<std::string>{"1,n1", "2,n2"}));
  EXPECT_TRUE(two->IsTemp());
  ASSERT_TRUE(t->First());
  std::unique_ptr<TnxSqlTableProxy> skip(t->CopyLimited(nullptr, 10, 2, true, false));
  EXPECT_EQ(Rows(*skip), (std::vector<std::string>{"3,n3", "4,n4", "5,n5"}));
  ASSERT_TRUE(t->First());
  std::unique_ptr<TnxSqlTableProxy> past(t->CopyLimited(nullptr, 10, 9, true, false));
  EXPECT_FALSE(past->First());
}

TEST_F(SqlDerived, RenameColumnsKeepsRowsAndTypes) {
  MakeTrees(false);
  auto t = Open("Trees");
  Start();
  Insert(*t, 1, "Buk");
  Commit();
  std::unique_ptr<TnxSqlTableProxy> r(t->RenameColumns({"Cislo", "Jmeno"}, false));
  ASSERT_EQ(r->FieldCount(), 3);
  EXPECT_EQ(r->FieldC(0)->Name(), "Cislo");
  EXPECT_EQ(r->FieldC(1)->Name(), "Jmeno");
  EXPECT_EQ(r->FieldC(2)->Name(), "Note");
  EXPECT_EQ(r->FieldC(1)->GetType(), nxtNullString);
  EXPECT_EQ(Rows(*r), (std::vector<std::string>{"1,Buk"}));
}

TEST_F(SqlDerived, CopyUniqueDropsRowsEqualToTheirPredecessor) {
  MakeTrees(false);
  auto t = Open("Trees");
  Start();
  Insert(*t, 1, "");
  Insert(*t, 1, "");
  Insert(*t, 1, "B");
  Insert(*t, 1, "b");
  Commit();
  std::unique_ptr<TnxSqlTableProxy> u(t->CopyUnique(nullptr, nullptr, true, true, true, false, true));
  EXPECT_EQ(Rows(*u), (std::vector<std::string>{"1,-", "1,B", "1,b"}));
  std::unique_ptr<TnxSqlTableProxy> ci(t->CopyUnique(nullptr, nullptr, false, true, true, false, true));
  EXPECT_EQ(Rows(*ci), (std::vector<std::string>{"1,-", "1,B"}));
  EXPECT_THROW(t->CopyUnique(nullptr, nullptr, true, true, true, false, false), EnxSqlTableProxyException);
}

TEST_F(SqlDerived, IndexOnAllFieldsAndItsSize) {
  MakeTrees(false);
  auto t = Open("Trees");
  try {
    t->BuildIndexOnAllFields(true, false);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxSqlTableProxyException& e) {
    EXPECT_EQ(e.ProcessedErrorString(),
              "Columns of large object type are not allowed in contexts where ordering is required: Note.");
  }
  std::unique_ptr<TnxIndexDescriptor> idx = t->BuildIndexOnAllFields(false, true);
  EXPECT_EQ(idx->Name(), "IndexOnAllFields");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  ASSERT_EQ(key->KeyFieldCount(), 2);
  auto* text = dynamic_cast<TnxTextKeyFieldDescriptor*>(key->ckdGetKeyField(1));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IgnoreCase());
  EXPECT_EQ(dynamic_cast<TnxTextKeyFieldDescriptor*>(key->ckdGetKeyField(0)), nullptr);
  EXPECT_TRUE(t->IndexFitsBlockSize(idx.get()));
  // A key far wider than a 4 KiB page does not fit.
  TnxSqlFieldDefList defs;
  for (int i = 0; i < 5; ++i)
    defs.AddField("S" + std::to_string(i), "", nxtWideString, 250, 0, 1, 1, false, dtNull, TVariant(), false, nullptr,
                  nullptr);
  Proxy->CreateTable(nullptr, "Wide", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto w = Open("Wide");
  std::unique_ptr<TnxIndexDescriptor> wide = w->BuildIndexOnAllFields(true, true);
  EXPECT_FALSE(w->IndexFitsBlockSize(wide.get()));
}

TEST_F(SqlDerived, UniqueKeyWithTheSameColumnsIsRefused) {
  TnxSqlFieldDefList defs;
  defs.AddField("A", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("B", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "U", defs, {2, 0, 0, 0, 0, 1, 0, -1, -1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {},
                     {"UQ"}, tsPersistent, false, false, false, false, false);
  auto t = Open("U");
  std::vector<TnxIndexFieldDef> same{TnxIndexFieldDef(0, false, false, 0, 0, nbTop),
                                     TnxIndexFieldDef(1, false, false, 0, 0, nbTop)};
  EXPECT_THROW(t->CheckThatUniqueKeyDoesNotExist(same), EnxInternalSQLException);
  std::vector<TnxIndexFieldDef> other{TnxIndexFieldDef(1, false, false, 0, 0, nbTop)};
  EXPECT_NO_THROW(t->CheckThatUniqueKeyDoesNotExist(other));
}

}  // namespace
