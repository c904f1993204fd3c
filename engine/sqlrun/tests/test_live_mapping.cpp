// The mapping handler of live result sets: base records shown in the SELECT list's layout and back.

#include <cstring>

#include "engine/sqlrun/nxsqlLiveMapping.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Id * 10 over the base record, or a failure on demand.
class TTimesTen : public InxSqlColumnCalculator {
public:
  explicit TTimesTen(TnxFieldsDescriptor* f, bool* aFail) : Fields(f), Fail(aFail) {}
  TVariant GetValue(const std::uint8_t* aRecord) override {
    if (*Fail) throw EnxInternalSQLException("Division by zero");
    return TVariant(Fields->fsdGetFieldByIndexAsVariant(aRecord, 0).AsInteger() * 10);
  }
  TnxFieldsDescriptor* Fields;
  bool* Fail;
};

using SqlLiveMapping = SqlFixture;

TEST_F(SqlLiveMapping, MapsByNameCopiesBlobNumbersAndComputesColumns) {
  MakeTrees(true, "Trees");
  auto base = Open("Trees");
  Start();
  Insert(*base, 7, "Tis");
  base->FieldC(2)->SetValue(TVariant("poznámka"), false, false);
  Commit();
  ASSERT_TRUE(base->First());
  std::vector<std::uint8_t> baseRecord(base->RecordBuffer(), base->RecordBuffer() + base->RecordLen());
  std::int64_t blob = base->FieldC(2)->GetBLOBNo();

  bool fail = false;
  std::unique_ptr<TnxSqlTableProxy> internal(Proxy->TableByName(nullptr, "", "Trees", "", somWriteShared, true, ""));
  internal->SetIndex("$SQL$PRIMARYKEY$INDEX#0");
  TnxFieldsDescriptor* baseFields = internal->FieldsDescriptor();
  std::vector<TnxSqlLiveColumn> cols(3);
  cols[0].Name = "Note";
  cols[1].Name = "Name";
  cols[2].Name = "Id*10";
  cols[2].Calculator = std::make_unique<TTimesTen>(baseFields, &fail);
  cols[2].Type = nxtInt32;
  TnxSqlLiveCursorMappingHandler h;
  h.SetUp(std::move(internal), std::move(cols));
  TnxFieldsDescriptor* mapped = h.Dictionary()->FieldsDescriptor();
  ASSERT_EQ(mapped->FieldCount(), 4);  // the key column Id joins hidden
  EXPECT_EQ(mapped->FieldDescriptor(2)->Name(), "Id_10");
  EXPECT_EQ(mapped->FieldDescriptor(3)->Name(), "Id");
  EXPECT_TRUE(mapped->FieldDescriptor(3)->NoClientAccess());
  EXPECT_EQ(h.MapFieldNoIn(2), -1);  // computed: no base field
  EXPECT_EQ(h.MapFieldNoIn(0), 2);
  EXPECT_EQ(h.MapFieldNoOut(0), 3);
  h.SetExternal(std::unique_ptr<TnxSqlTableProxy>(
      new TnxSqlTableProxy(nullptr, Proxy, Db->sadCreateResultSet(h.Dictionary(), 1000), "", "", somWriteShared, false)));

  std::vector<std::uint8_t> out(static_cast<std::size_t>(mapped->RecordLength()) + 4, 0);
  mapped->InitRecord(out.data());
  std::uint8_t* extOwn = h.ExternalCursorProxy()->RecordBuffer();
  ASSERT_EQ(h.MapRecordOut(baseRecord.data(), out.data()), 0u);
  EXPECT_EQ(mapped->fsdGetFieldByIndexAsVariant(out.data(), 1).AsString(), "Tis");
  EXPECT_EQ(mapped->fsdGetFieldByIndexAsVariant(out.data(), 2).AsInteger(), 70);
  EXPECT_EQ(mapped->fsdGetFieldByIndexAsVariant(out.data(), 3).AsInteger(), 7);
  std::int64_t mappedBlob = 0;
  std::memcpy(&mappedBlob, out.data() + mapped->FieldDescriptor(0)->Offset(), 8);
  EXPECT_EQ(mappedBlob, blob);  // the BLOB travels by number, nothing is copied

  // A client writes the mapped row: the computed value never reaches the base record.
  mapped->fsdSetFieldByIndexAsVariant(out.data(), 1, TVariant("Jedle"));
  mapped->fsdSetFieldByIndexAsVariant(out.data(), 2, TVariant(999));
  std::vector<std::uint8_t> back(baseRecord);
  ASSERT_EQ(h.MapRecordIn(out.data(), back.data()), 0u);
  EXPECT_EQ(baseFields->fsdGetFieldByIndexAsVariant(back.data(), 1).AsString(), "Jedle");
  EXPECT_EQ(baseFields->fsdGetFieldByIndexAsVariant(back.data(), 0).AsInteger(), 7);

  // A failing expression answers an engine code and leaves the proxies' buffers as they were.
  fail = true;
  std::uint8_t* inOwn = h.InternalCursorProxy()->RecordBuffer();
  EXPECT_NE(h.MapRecordOut(baseRecord.data(), out.data()), 0u);
  EXPECT_EQ(h.InternalCursorProxy()->RecordBuffer(), inOwn);
  EXPECT_EQ(h.ExternalCursorProxy()->RecordBuffer(), extOwn);
}

}  // namespace
