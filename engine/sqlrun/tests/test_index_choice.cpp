// Choosing indices for a search: which indices start with a field or with a list of fields, under
// the case, null and range tests; and handing a cursor from one proxy to another.

#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class SqlIndexChoice : public SqlFixture {
protected:
  // Name (null string 30), Code (int): "ByName" case-insensitive text key, "ByNameCS" case-sensitive,
  // "ByCodeName" (Code, Name), "ByCodeNoNulls" filtering nulls.
  void SetUp() override {
    SqlFixture::SetUp();
    TnxDataDictionary d;
    d.FieldsDescriptor()->AddField("Name", "", nxtNullString, 30, 0, false);
    d.FieldsDescriptor()->AddField("Code", "", nxtInt32, 0, 0, false);
    TnxMainIndicesDescriptor* ind = d.EnsureIndicesDescriptor();
    auto* k1 = static_cast<TnxCompKeyDescriptor*>(
        ind->AddIndex("ByName", 0, idAll, "", &TnxCompKeyDescriptor::ItemClass())->KeyDescriptor());
    static_cast<TnxTextKeyFieldDescriptor*>(k1->Add(0, &TnxTextKeyFieldDescriptor::ItemClass()))->SetIgnoreCase(true);
    auto* k2 = static_cast<TnxCompKeyDescriptor*>(
        ind->AddIndex("ByNameCS", 0, idAll, "", &TnxCompKeyDescriptor::ItemClass())->KeyDescriptor());
    k2->Add(0, &TnxTextKeyFieldDescriptor::ItemClass());
    auto* k3 = static_cast<TnxCompKeyDescriptor*>(
        ind->AddIndex("ByCodeName", 0, idAll, "", &TnxCompKeyDescriptor::ItemClass())->KeyDescriptor());
    k3->Add(1);
    k3->Add(0);
    auto* k4 = static_cast<TnxCompKeyDescriptor*>(
        ind->AddIndex("ByCodeNoNulls", 0, idAll, "", &TnxCompKeyDescriptor::ItemClass())->KeyDescriptor());
    k4->Add(1)->SetNullBehaviour(nbFilterNull);
    ASSERT_EQ(Db->TableBuild(false, "Names", "", &d, tsPersistent, false), 0u) << LastMessage();
  }
};

TEST_F(SqlIndexChoice, IndexesOnAField) {
  auto t = Open("Names");
  std::vector<std::string> refs;
  EXPECT_EQ(t->IndexesOnField(t->FieldC(0), false, false, false, refs), 2);
  EXPECT_EQ(refs, (std::vector<std::string>{"ByName", "ByNameCS"}));
  EXPECT_EQ(t->IndexesOnField(t->FieldC(0), true, false, false, refs), 1);
  EXPECT_EQ(refs, (std::vector<std::string>{"ByName"}));
  EXPECT_EQ(t->IndexesOnField(t->FieldC(1), false, true, false, refs), 1);
  EXPECT_EQ(refs, (std::vector<std::string>{"ByCodeName"}));  // the one that filters nulls cannot serve
}

TEST_F(SqlIndexChoice, IndexOnAListOfFields) {
  auto t = Open("Names");
  std::vector<std::string> refs;
  EXPECT_EQ(t->IndexOnFields({t->FieldC(1), t->FieldC(0)}, false, false, false, refs, false), "ByCodeName");
  EXPECT_EQ(t->IndexOnFields({t->FieldC(0), t->FieldC(1)}, false, false, false, refs, false), "");
  EXPECT_EQ(t->IndexOnFields({t->FieldC(0)}, false, false, false, refs, true), "ByNameCS");
  EXPECT_EQ(t->IndexOnFields({t->FieldC(0)}, true, false, false, refs, false), "ByName");
}

TEST_F(SqlIndexChoice, TransplantedCursorCarriesTheIndexAndTheFieldsFollow) {
  auto a = Open("Names");
  std::unique_ptr<TnxSqlTableProxy> b(Proxy->TableByName(nullptr, "", "Names", "b", somWriteShared, true, ""));
  b->SetIndex("ByCodeName");
  TnxSqlAbstractCursor* moved = b->Cursor();
  TnxSqlAbstractCursor* old = a->Cursor();
  a->TransplantCursorFrom(b.release());
  EXPECT_EQ(a->Cursor(), moved);
  EXPECT_EQ(a->CurrentIndexName(), "ByCodeName");
  std::int32_t index = -1;
  ASSERT_EQ(a->Cursor()->GetIndexID(index), 0u);
  EXPECT_EQ(index, 3);
  Start();
  a->Insert();
  a->FieldC(0)->SetValue(TVariant("Líska"), false, false);
  a->FieldC(1)->SetValue(TVariant(4), false, false);
  ASSERT_EQ(a->Post(false), 0u);
  Commit();
  ASSERT_TRUE(a->First());
  EXPECT_EQ(a->FieldC(0)->GetValue().AsString(), "Líska");
  (void)old;  // freed with the source proxy
}

}  // namespace
