// The table proxy and its field proxies over a table of the test engine: reading, posting with
// batches, BLOB columns, read-only tables, indices and ranges, record copiers.

#include <algorithm>
#include <cstring>

#include "engine/base/nxsdFieldConvert.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using SqlTableProxy = SqlFixture;
// The tests that check which calls the proxy makes run on the counting double of the cursor.
class SqlTableProxyCalls : public SqlFixture {
protected:
  SqlTableProxyCalls() { UseCountingCursor = true; }
};

std::vector<std::int32_t> Ids(TnxSqlTableProxy& t) {
  std::vector<std::int32_t> v;
  for (bool ok = t.First(); ok; ok = t.Next()) v.push_back(t.FieldC(0)->GetValue().AsInteger());
  return v;
}

TEST_F(SqlTableProxy, PostReadUpdateDelete) {
  MakeTrees();
  auto t = Open("Trees");
  Start();
  Insert(*t, 1, "Lipa");
  Insert(*t, 2, "Dub");
  Insert(*t, 3, "");
  Commit();
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(t->GetRecordCount(), 3u);
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldByName("NAME")->GetValue().AsString(), "Lipa");
  std::int64_t id1 = t->GetCurrentRecordID();
  EXPECT_NE(id1, 0);
  ASSERT_TRUE(t->Next());
  ASSERT_TRUE(t->Next());
  EXPECT_TRUE(t->FieldC(1)->IsNull());
  EXPECT_TRUE(t->FieldC(1)->GetValue().IsNull());
  EXPECT_FALSE(t->Next());
  EXPECT_EQ(t->GetCurrentRecordID(), 0);  // no current record after the end
  t->GetRecordByIDDirect(id1);
  EXPECT_EQ(t->FieldC(0)->GetValue().AsInteger(), 1);

  Start();
  ASSERT_TRUE(t->First());
  t->FieldC(1)->SetValue(TVariant("Javor"), false, false);
  EXPECT_EQ(t->Update(), 0u);
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(t->Delete(), 0u);
  Commit();
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{1, 3}));
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(1)->GetValue().AsString(), "Javor");
  ASSERT_TRUE(t->Last());
  EXPECT_EQ(t->FieldC(0)->GetValue().AsInteger(), 3);
  Start();
  t->Empty();
  Commit();
  EXPECT_FALSE(t->First());
}

TEST_F(SqlTableProxy, FieldsTypesAndRanges) {
  TnxSqlFieldDefList defs;
  defs.AddField("Nr", "", nxtAutoInc, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Hidden", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), true, nullptr, nullptr);
  defs.AddField("Code", "", nxtNullString, 8, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Price", "", nxtCurrency, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Items", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Items");
  EXPECT_EQ(t->FieldC(0)->GetType(), nxtWord32);
  EXPECT_EQ(t->FieldC(0)->GetRealType(), nxtAutoInc);
  EXPECT_TRUE(t->FieldC(1)->IsHidden());
  EXPECT_EQ(t->VisibleFieldCount(), 3);
  EXPECT_EQ(t->FirstVisibleField(), t->FieldC(0));
  EXPECT_THROW(t->FieldC(-1), ERangeError);
  EXPECT_THROW(t->FieldC(4), ERangeError);
  EXPECT_EQ(t->FieldByName("missing"), nullptr);
  EXPECT_EQ(t->FieldC(2)->GetHashBufferSize(), t->FieldC(2)->GetPhysicalSize() * 8);
  EXPECT_EQ(t->FieldC(3)->GetHashBufferSize(), t->FieldC(3)->GetPhysicalSize() * 4);
  t->Insert();
  // A text that does not fit is cut only when truncation is asked for.
  EXPECT_THROW(t->FieldC(2)->SetValue(TVariant("ABCDEFGHIJKL"), false, false), EnxInternalSQLException);
  try {
    t->FieldC(2)->SetValue(TVariant("ABCDEFGHIJKL"), false, false);
  } catch (const EnxInternalSQLException& e) {
    EXPECT_NE(e.ProcessedErrorString().find(" [Field: Code]"), std::string::npos) << e.ProcessedErrorString();
  }
  EXPECT_TRUE(t->FieldC(2)->SetValue(TVariant("ABCDEFGHIJKL"), true, false));
  EXPECT_EQ(t->FieldC(2)->GetValue().AsString(), "ABCDEFGH");
  EXPECT_TRUE(t->FieldC(3)->SetValue(TVariant(12.5), false, false));
  EXPECT_DOUBLE_EQ(t->FieldC(3)->GetValue().AsDouble(), 12.5);
  EXPECT_FALSE(t->FieldC(3)->SetValue(TVariant::Null(), false, false));
  EXPECT_TRUE(t->FieldC(3)->IsNull());
  EXPECT_EQ(t->IndexName(0), t->IndexName(0));
  EXPECT_EQ(t->IndexName(99), "$$$UnKnOwN$$$");
}

TEST_F(SqlTableProxy, NarrowTextsReadAsTheGeneralConversionReadsThem) {
  // Texts of the engine's code page are read by a conversion of their own: every byte, a text
  // without its terminating zero, the empty text and a padded column must give what the general
  // conversion of field buffers gives.
  TnxSqlFieldDefList defs;
  defs.AddField("Plain", "", nxtNullString, 8, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Padded", "", nxtNullString, 8, 8, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Texts", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Texts");
  std::vector<std::string> texts{"", "abc", "12345678", "\x8a\x9e\xe8"};
  for (int b = 1; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)) + "x");
  for (std::int32_t f = 0; f < 2; ++f) {
    TnxSqlFieldProxy* field = t->FieldC(f);
    for (const std::string& text : texts) {
      t->Insert();
      ASSERT_TRUE(field->SetValue(TVariant("x"), false, false));
      std::uint8_t* buf = field->GetFieldBuffer();
      std::memset(buf, 0, static_cast<std::size_t>(field->FieldBufferLength()));
      std::memcpy(buf, text.data(),
                  std::min<std::size_t>(text.size(), static_cast<std::size_t>(field->FieldBufferLength())));
      for (const bool pad : {true, false}) {
        TVariant want;
        nxFieldBufferToVariant(nxtNullString, field->CodePage(), field->GetSize(), pad ? field->GetDecimals() : 0, buf,
                               field->FieldBufferLength(), want);
        const TVariant got = field->GetValue(false, nxtBoolean, pad);
        EXPECT_EQ(got.AsString(), want.AsString()) << f << " " << static_cast<int>(static_cast<std::uint8_t>(text[0]));
      }
    }
  }
}

TEST_F(SqlTableProxy, ValuesReadFromTheirBytesAreThoseOfTheGeneralConversion) {
  // Wide texts, whole numbers and logical values are read from the record's bytes by a path of
  // their own: every case must give the variant type and value of the general conversion, null
  // flags included. A unit whose low byte alone is ASCII must not pass for ASCII.
  TnxSqlFieldDefList defs;
  defs.AddField("Plain", "", nxtWideString, 4, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Padded", "", nxtWideString, 6, 6, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Count", "", nxtWord32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Amount", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Flag", "", nxtBoolean, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Nr", "", nxtAutoInc, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Bytes", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Bytes");
  const std::vector<std::u16string> wide{u"", u"a", u"ab c", u"abcd", u"abcdef", u" ", u"x\u007f", u"x\u0080",
                                         u"\u0141x", u"\u0161\u017e", u"a\u4100", u"\u4142b", std::u16string(u"ab\0c", 4),
                                         u"abc\u0100", u"\u0100bcd", std::u16string(u"a\0bcd", 5), u"abcde\u00e9",
                                         u"abcd\u017ef", u"xyzw\u007f", u"ab\u017ec", u"\u00e9bcd"};
  const std::vector<std::uint32_t> words{0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0x12345678u};
  const std::vector<std::uint8_t> flags{0, 1, 2, 0x80, 0xff};
  const std::size_t rows = std::max({wide.size(), words.size(), flags.size()});
  auto same = [](const TVariant& got, const TVariant& want) {
    return got.VarType() == want.VarType() && (want.IsNull() || got == want) &&
           (!want.IsString() || got.AsString() == want.AsString());
  };
  for (std::size_t r = 0; r < rows; ++r) {
    t->Insert();
    for (std::int32_t f = 0; f < t->FieldCount(); ++f) {
      TnxSqlFieldProxy* field = t->FieldC(f);
      std::uint8_t* buf = field->GetFieldBuffer();
      const auto len = static_cast<std::size_t>(field->FieldBufferLength());
      std::memset(buf, 0, len);
      if (f < 2) {
        const std::u16string& w = wide[r % wide.size()];
        for (std::size_t i = 0; i < w.size() && 2 * i + 1 < len; ++i) {
          buf[2 * i] = static_cast<std::uint8_t>(w[i] & 0xff);
          buf[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
        }
      } else if (f == 4) {
        buf[0] = flags[r % flags.size()];
      } else {
        const std::uint32_t v = words[r % words.size()];
        std::memcpy(buf, &v, 4);
      }
      // Every third row leaves one column null, the others hold their bytes.
      t->FieldsDescriptor()->SetRecordFieldNull(f, t->RecordBuffer(), (r + static_cast<std::size_t>(f)) % 3 == 0);
    }
    for (std::int32_t f = 0; f < t->FieldCount(); ++f) {
      TnxSqlFieldProxy* field = t->FieldC(f);
      const bool null = t->FieldsDescriptor()->IsRecordFieldNull(f, t->RecordBuffer());
      for (const bool pad : {true, false}) {
        TVariant want = TVariant::Null();
        if (!null)
          nxFieldBufferToVariant(field->GetType(), field->CodePage(), field->GetSize(), pad ? field->GetDecimals() : 0,
                                 field->GetFieldBuffer(), field->FieldBufferLength(), want);
        EXPECT_TRUE(same(field->GetValue(false, nxtBoolean, pad), want)) << "row " << r << " column " << f << " pad " << pad;
        EXPECT_TRUE(same(field->GetValue(true, field->GetType(), pad), want)) << "row " << r << " column " << f;
      }
    }
  }
  // A cast to another type is no read of the bytes as they stand.
  t->Insert();
  const std::uint32_t two = 2;
  std::memcpy(t->FieldC(2)->GetFieldBuffer(), &two, 4);
  t->FieldsDescriptor()->SetRecordFieldNull(2, t->RecordBuffer(), false);
  TVariant want;
  nxFieldBufferToVariant(nxtInt16, 0, 0, 0, t->FieldC(2)->GetFieldBuffer(), 4, want);
  EXPECT_TRUE(same(t->FieldC(2)->GetValue(true, nxtInt16, true), want));
}

TEST_F(SqlTableProxyCalls, ReadOnlyTablesRefuseWritesOutsideRanges) {
  MakeTrees();
  auto t = Open("Trees", somReadOnly);
  ASSERT_TRUE(t->IsReadOnly());
  t->Insert();
  try {
    t->FieldC(1)->SetValue(TVariant("x"), false, false);
    ADD_FAILURE() << "no refusal";
  } catch (const EnxInternalSQLException& e) {
    EXPECT_EQ(e.ProcessedErrorString(), "The value of column Trees.Name cannot be modified in this context");
  }
  // Another buffer swapped in (a row being built elsewhere) may be written.
  std::vector<std::uint8_t> other(static_cast<std::size_t>(t->RecordLen()) + 4, 0);
  std::uint8_t* old = t->SwapRecordBuffer(other.data());
  EXPECT_TRUE(t->FieldC(1)->SetValue(TVariant("x"), false, false));
  t->SwapRecordBuffer(old);
  // A range fills its key buffers through the fields: allowed.
  t->SetIndex("$SQL$PRIMARYKEY$INDEX#0");
  t->SetRange1(TVariant(5));
  EXPECT_EQ(CursorOf(*t)->RangeLowFields, 1);
  EXPECT_EQ(CursorOf(*t)->RangeHighFields, 1);
}

TEST_F(SqlTableProxyCalls, RangesDropEmptyAndTrailingNullBounds) {
  MakeTrees();
  auto t = Open("Trees");
  t->SetIndex("$SQL$PRIMARYKEY$INDEX#0");
  TSqlTestCursor* c = CursorOf(*t);
  t->SetRange1(TVariant::Null());  // one null value is still a one-field key
  EXPECT_EQ(c->RangeLowFields, 1);
  t->SetRange1(TVariant());  // empty: both bounds open
  EXPECT_EQ(c->RangeLowFields, -1);
  EXPECT_EQ(c->RangeHighFields, -1);
  t->SetRange({TVariant(1)}, {}, 1, 0, true, true, 0);
  EXPECT_EQ(c->RangeLowFields, 1);
  EXPECT_EQ(c->RangeHighFields, -1);
  c->RangeSetResult = 9997;
  EXPECT_THROW(t->SetRange1(TVariant(1)), EnxSqlTableProxyException);
}

TEST_F(SqlTableProxy, RangeKeysOfEveryIntegerWidth) {
  // One indexed column of each integer type; the rows hold each type's least and greatest value,
  // small values and a null.
  const struct {
    TnxFieldType Type;
    std::int64_t Low, High;
  } kinds[] = {{nxtInt8, -128, 127},         {nxtByte, 0, 255},
               {nxtInt16, -32768, 32767},    {nxtWord16, 0, 65535},
               {nxtInt32, INT32_MIN, INT32_MAX}, {nxtInt64, INT64_MIN, INT64_MAX}};
  TnxSqlFieldDefList defs;
  std::vector<std::int32_t> keys;
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    defs.AddField("C" + std::to_string(i), "", kinds[i].Type, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr,
                  nullptr);
    keys.insert(keys.end(), {1, 0, -1, static_cast<std::int32_t>(i), 0, -1});
  }
  keys.push_back(-1);
  Proxy->CreateTable(nullptr, "Widths", defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Widths");
  // Row r holds in every column: 0 the least value, 1 the greatest, 2 the value 1, 3 the value 2,
  // 4 null, 5 the value 1 again.
  auto valueOf = [&](std::size_t c, int r) -> TVariant {
    switch (r) {
      case 0: return TVariant(kinds[c].Low);
      case 1: return TVariant(kinds[c].High);
      case 2: case 5: return TVariant(1);
      case 3: return TVariant(2);
      default: return TVariant::Null();
    }
  };
  Start();
  for (int r = 0; r < 6; ++r) {
    t->Insert();
    for (std::size_t c = 0; c < std::size(kinds); ++c)
      t->FieldC(static_cast<std::int32_t>(c))->SetValue(valueOf(c, r), false, false);
    ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  }
  Commit();
  for (std::size_t c = 0; c < std::size(kinds); ++c) {
    SCOPED_TRACE(c);
    const auto col = static_cast<std::int32_t>(c);
    t->SetIndex("$SQL$INDEX#" + std::to_string(c));
    auto found = [&](const TVariant& v) {
      t->SetRange1(v);
      std::vector<std::string> got;
      for (bool ok = t->First(); ok; ok = t->Next())
        got.push_back(t->FieldC(col)->IsNull() ? "null" : std::to_string(t->FieldC(col)->GetValue().AsInt64()));
      return got;
    };
    const std::string low = std::to_string(kinds[c].Low), high = std::to_string(kinds[c].High);
    EXPECT_EQ(found(TVariant(kinds[c].Low)), std::vector<std::string>{low});
    EXPECT_EQ(found(TVariant(kinds[c].High)), std::vector<std::string>{high});
    EXPECT_EQ(found(TVariant(1)), (std::vector<std::string>{"1", "1"}));
    // After a key of the value 1, a null key finds the null row (no byte of the earlier key left).
    EXPECT_EQ(found(TVariant::Null()), std::vector<std::string>{"null"});
    EXPECT_EQ(found(TVariant(std::int16_t(2))), std::vector<std::string>{"2"});
    // A value that is no integer takes the general conversion.
    EXPECT_EQ(found(TVariant(2.0)), std::vector<std::string>{"2"});
    EXPECT_EQ(found(TVariant("2")), std::vector<std::string>{"2"});
    // A value outside the column's range is refused as the conversion refuses it.
    if (kinds[c].Type != nxtInt64) {
      EXPECT_ANY_THROW(found(TVariant(kinds[c].High + 1)));
    }
    t->ClearRange();
  }
}

TEST_F(SqlTableProxyCalls, IndicesAndSetIndex) {
  MakeTrees();
  auto t = Open("Trees");
  TSqlTestCursor* c = CursorOf(*t);
  EXPECT_EQ(t->CurrentIndexName(), "$$$UnKnOwN$$$");
  EXPECT_EQ(t->DefaultIndex(), "$SQL$PRIMARYKEY$INDEX#0");
  EXPECT_TRUE(t->HasDefaultIndex());
  EXPECT_TRUE(t->IndexExists("$sql$primarykey$index#0"));
  EXPECT_EQ(t->GetIndexIndex("$SQL$PRIMARYKEY$INDEX#0"), 1);  // after the sequential access index
  t->SetIndex("$SQL$PRIMARYKEY$INDEX#0");
  EXPECT_EQ(c->Switches, 1);
  t->SetIndex("$SQL$PRIMARYKEY$INDEX#0");  // the same name: the cursor is not touched
  EXPECT_EQ(c->Switches, 1);
  EXPECT_EQ(t->GetSegments(), 1);
  try {
    t->SetIndex("Nope");
    ADD_FAILURE() << "no refusal";
  } catch (const EnxSqlDatabaseProxyException& e) {
    EXPECT_EQ(e.ProcessedErrorString(),
              "Unable to set active index to \"Nope\" on table \"Trees\". Reason: Index does not exist.");
  }
  TnxIndexDups dups;
  std::string constraint;
  std::vector<TnxSqlIndexSegmentInfo> segs;
  std::int32_t n = 0;
  bool filtered = true;
  t->GetIndexProperties("$SQL$PRIMARYKEY$INDEX#0", dups, constraint, segs, n, filtered);
  EXPECT_EQ(dups, idNone);
  EXPECT_EQ(constraint, "$SQL$PRIMARYKEY$INDEX#0");
  ASSERT_EQ(n, 1);
  EXPECT_EQ(segs[0].FieldNo, 0);
  EXPECT_FALSE(filtered);
  EXPECT_TRUE(t->HasUniqueKeyOn({t->FieldC(0), t->FieldC(1)}, false));
  EXPECT_FALSE(t->HasUniqueKeyOn({t->FieldC(1)}, false));
  EXPECT_TRUE(t->HasKeyOn({t->FieldC(0)}, 1));
  // One record at most for an equality on every column of a unique index, and only then.
  EXPECT_TRUE(t->IndexFindsOneRecord("$sql$primarykey$index#0", 1));
  EXPECT_FALSE(t->IndexFindsOneRecord("$SQL$PRIMARYKEY$INDEX#0", 0));
  EXPECT_FALSE(t->IndexFindsOneRecord("$SQL$PRIMARYKEY$INDEX#0", 2));
  EXPECT_FALSE(t->IndexFindsOneRecord("Nope", 1));
  EXPECT_FALSE(t->IndexFindsOneRecord("", 0));
  {
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    Proxy->CreateTable(nullptr, "Dups", defs, {1, 0, -1, 0, 0, -1, -1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {},
                       tsPersistent, false, false, false, false, false);
    auto d = Open("Dups");
    ASSERT_FALSE(d->DefaultIndex().empty());
    EXPECT_FALSE(d->IndexFindsOneRecord(d->DefaultIndex(), 1));
  }
  std::string ref;
  EXPECT_TRUE(t->AnyKeyRefersTo("id", ref));
  EXPECT_EQ(ref, "Index: $SQL$PRIMARYKEY$INDEX#0 - Constraint: $SQL$PRIMARYKEY$INDEX#0");
  EXPECT_FALSE(t->AnyKeyRefersTo("Name", ref));
  EXPECT_THROW(t->AnyKeyRefersTo("Nothing", ref), EnxInternalSQLException);
  EXPECT_EQ(t->UniqueKeyName("$SQL$PRIMARYKEY$INDEX#"), "$SQL$PRIMARYKEY$INDEX#1");
  EXPECT_EQ(t->IndexNameByProperty("$sql$primarykey$index#0", false), "$SQL$PRIMARYKEY$INDEX#0");
  EXPECT_EQ(t->IndexNameByProperty("none", true), "");
  EXPECT_THROW(t->IndexNameByProperty("none", false), EnxSqlProxyException);
}

TEST_F(SqlTableProxyCalls, BatchPostsGoInFiveHundredTwelves) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Many", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Many");
  TSqlTestCursor* c = CursorOf(*t);
  Start();
  t->BeginBatchPostMode();
  for (int i = 0; i < 512; ++i) {
    t->Insert();
    t->FieldC(0)->SetValue(TVariant(i), false, false);
    EXPECT_EQ(t->Post(false), 0u);
  }
  EXPECT_TRUE(c->BatchSizes.empty());  // nothing is sent before the 513th record
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(512), false, false);
  t->Post(false);
  ASSERT_EQ(c->BatchSizes.size(), 1u);
  EXPECT_EQ(c->BatchSizes[0], 512u);
  for (int i = 513; i < 520; ++i) {
    t->Insert();
    t->FieldC(0)->SetValue(TVariant(i), false, false);
    t->Post(false);
  }
  t->EndBatchPostMode(false);
  ASSERT_EQ(c->BatchSizes.size(), 2u);
  EXPECT_EQ(c->BatchSizes[1], 8u);  // the second batch holds only its own records
  // A cancelled batch drops what was not sent.
  t->BeginBatchPostMode();
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(999), false, false);
  t->Post(false);
  t->EndBatchPostMode(true);
  Commit();
  std::vector<std::int32_t> ids = Ids(*t);
  ASSERT_EQ(ids.size(), 520u);
  for (int i = 0; i < 520; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], i);
}

TEST_F(SqlTableProxyCalls, BlobColumnsPostOneByOneAndDeleteOnNull) {
  MakeTrees();
  auto t = Open("Trees");
  TSqlTestCursor* c = CursorOf(*t);
  Start();
  t->BeginBatchPostMode();  // a BLOB column: no batch
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(1), false, false);
  EXPECT_TRUE(t->FieldC(2)->SetValue(TVariant("Strom u cesty, č. 5"), false, false));
  std::int64_t blob = t->FieldC(2)->GetBLOBNo();
  EXPECT_NE(blob, 0);
  EXPECT_EQ(t->Post(false), 0u);
  t->EndBatchPostMode(false);
  EXPECT_TRUE(c->BatchSizes.empty());
  Commit();
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(2)->GetValue().AsString(), "Strom u cesty, č. 5");
  Start();
  // A shorter text truncates the BLOB; an empty text deletes it.
  t->FieldC(2)->SetValue(TVariant("Lipa"), false, false);
  EXPECT_EQ(t->FieldC(2)->GetBLOBNo(), blob);
  EXPECT_EQ(t->FieldC(2)->GetValue().AsString(), "Lipa");
  EXPECT_FALSE(t->FieldC(2)->SetValue(TVariant(""), false, false) && !t->FieldC(2)->IsNull());
  EXPECT_TRUE(t->FieldC(2)->IsNull());
  EXPECT_EQ(t->FieldC(2)->GetBLOBNo(), 0);
  t->FieldC(2)->SetValue(TVariant("znovu"), false, false);
  EXPECT_FALSE(t->FieldC(2)->SetValue(TVariant::Null(), false, false));
  EXPECT_TRUE(t->FieldC(2)->IsNull());
  Commit();
  // A BLOB that cannot be read fails the statement instead of reading as empty.
  Start();
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(2), false, false);
  t->FieldC(2)->SetValue(TVariant("x"), false, false);
  c->FailLengthOf.insert(t->FieldC(2)->GetBLOBNo());
  EXPECT_THROW(t->FieldC(2)->GetValue(), EnxSqlFieldProxyException);
  EXPECT_THROW(t->FieldC(2)->SetValue(TVariant("longer"), false, false), EnxSqlFieldProxyException);
  Db->TransactionRollback();
}

TEST_F(SqlTableProxyCalls, BlobWriteOutsideATransactionFails) {
  MakeTrees();
  auto t = Open("Trees");
  t->Insert();
  // A cursor that refuses to make a BLOB without a transaction: the field stays as it was.
  EXPECT_THROW(t->FieldC(2)->SetValue(TVariant("text"), false, false), EnxSqlFieldProxyException);
  EXPECT_TRUE(t->FieldC(2)->IsNull());
}

TEST_F(SqlTableProxy, BlobWriteOutsideATransactionTakesOneOfItsOwn) {
  // The server's cursor writes a BLOB in a transaction of its own when none is running.
  MakeTrees();
  auto t = Open("Trees");
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(7), false, false);
  t->FieldC(2)->SetValue(TVariant("Poznámka"), false, false);
  ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(2)->GetValue().AsString(), "Poznámka");
}

TEST_F(SqlTableProxyCalls, IterateWithAndWithoutCopy) {
  MakeTrees();
  auto t = Open("Trees");
  Start();
  for (int i = 1; i <= 4; ++i) Insert(*t, i, "n" + std::to_string(i));
  Commit();
  std::vector<std::int32_t> seen;
  t->Iterate([&](TnxSqlTableProxy* aT, void*) {
    seen.push_back(aT->FieldC(0)->GetValue().AsInteger());
    return seen.size() < 3;
  }, nullptr, false, true);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(t->IsNoRecord());
  std::uint8_t* own = t->RecordBuffer();
  CursorOf(*t)->CopyIntoCaller = false;
  seen.clear();
  t->Iterate([&](TnxSqlTableProxy* aT, void*) {
    seen.push_back(aT->FieldC(0)->GetValue().AsInteger());
    return true;
  }, nullptr, true, false);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 3, 2, 1}));
  EXPECT_EQ(t->RecordBuffer(), own);  // the proxy's buffer is back
}

// An external index: made from the rows as they are, it ranges and orders the table through it and
// reads each record by its number; the table's dictionary never hears of it.
TEST_F(SqlTableProxy, ExternalIndicesRangeTheTableWithoutChangingIt) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Name", "", nxtNullString, 20, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Kind", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Level", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  // One index of duplicates on (Kind, Level).
  Proxy->CreateTable(nullptr, "Items", defs, {1, 0, -1, 2, 0, 3, 0, -1, -1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {},
                     {}, tsPersistent, false, false, false, false, false);
  auto t = Open("Items");
  const struct {
    int Id;
    const char* Name;
    int Kind;
  } rows[] = {{1, "Lipa", 3}, {2, "Dub", 1}, {3, "Lipa", 1}, {4, nullptr, 2}, {5, "Dub", 2}, {6, "Lipa", 2}};
  Start();
  for (const auto& r : rows) {
    t->Insert();
    t->FieldC(0)->SetValue(TVariant(r.Id), false, false);
    if (r.Name) t->FieldC(1)->SetValue(TVariant(r.Name), false, false);
    t->FieldC(2)->SetValue(TVariant(r.Kind), false, false);
    ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  }
  Commit();
  const std::int32_t stored = t->GetIndexCount();
  // Refused: what an index of the table already serves, four columns; a name in use or an
  // unknown column raises.
  const struct {
    const char* Name;
    std::vector<std::string> Columns;
  } refused[] = {{"kl", {"Kind", "Level"}}, {"k", {"kind"}}, {"wide", {"Id", "Name", "Kind", "Level"}}};
  for (const auto& r : refused) {
    EXPECT_FALSE(t->AddExternalIndex(r.Name, r.Columns)) << r.Name;
    EXPECT_FALSE(t->IndexExists(r.Name)) << r.Name;
  }
  EXPECT_FALSE(t->HasExternalIndices());
  ASSERT_TRUE(t->AddExternalIndex("nk", {"Name", "Kind"}));
  EXPECT_TRUE(t->HasExternalIndices());
  EXPECT_THROW(t->AddExternalIndex("NK", {"Id"}), EnxInternalSQLException);
  EXPECT_THROW(t->AddExternalIndex("other", {"Nothing"}), EnxInternalSQLException);
  EXPECT_TRUE(t->IndexExists("nk"));
  EXPECT_EQ(t->GetIndexCount(), stored);
  std::vector<TnxSqlFieldProxy*> leading;
  EXPECT_EQ(t->IndexOnLeadingFields({t->FieldC(2), t->FieldC(1)}, leading), "nk");
  EXPECT_EQ(leading, (std::vector<TnxSqlFieldProxy*>{t->FieldC(1), t->FieldC(2)}));
  // Through it: the key's order (nulls first), a range on one and on both columns, and each
  // record's own number.
  t->SetIndex("nk");
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{4, 2, 5, 3, 6, 1}));
  t->SetRange1(TVariant("Lipa"));
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{3, 6, 1}));
  EXPECT_EQ(t->GetRecordCount(), 3u);
  t->SetRange({TVariant("Dub"), TVariant(2)}, {TVariant("Dub"), TVariant(2)}, 2, 2, true, true, 0);
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(0)->GetValue().AsInteger(), 5);
  const std::int64_t id5 = t->GetCurrentRecordID();
  EXPECT_FALSE(t->Next());
  t->ClearRange();
  t->SetIndex("");
  std::vector<std::int64_t> byNumber;
  for (bool ok = t->First(); ok; ok = t->Next()) byNumber.push_back(t->GetCurrentRecordID());
  EXPECT_EQ(byNumber.size(), 6u);
  EXPECT_EQ(byNumber[4], id5);
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  t->RemoveExternalIndices();
  EXPECT_FALSE(t->HasExternalIndices());
  EXPECT_FALSE(t->IndexExists("nk"));
  EXPECT_THROW(t->SetIndex("nk"), EnxSqlDatabaseProxyException);
  EXPECT_FALSE(Open("Items")->IndexExists("nk"));
  EXPECT_EQ(Open("Items")->GetIndexCount(), stored);
}

// Records deleted through another cursor after the external index was built are passed over, not
// read (their slots may hold nothing or another record); a record changed since is read as it is now.
TEST_F(SqlTableProxy, ExternalIndicesPassOverRecordsDeletedSince) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Kind", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Items", defs, {}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto t = Open("Items");
  Start();
  for (int id = 1; id <= 8; ++id) {
    t->Insert();
    t->FieldC(0)->SetValue(TVariant(id), false, false);
    t->FieldC(1)->SetValue(TVariant(id % 2), false, false);
    ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  }
  Commit();
  ASSERT_TRUE(t->AddExternalIndex("k", {"Kind", "Id"}));
  auto other = Open("Items");
  std::map<int, std::int64_t> ids;
  for (bool ok = other->First(); ok; ok = other->Next())
    ids[other->FieldC(0)->GetValue().AsInteger()] = other->GetCurrentRecordID();
  Start();
  for (int id : {1, 2, 8}) ASSERT_EQ(other->DeleteAt(ids[id]), 0u) << LastMessage();
  ASSERT_EQ(other->GetRecordForChange(ids[3]), 0u) << LastMessage();
  other->FieldC(1)->SetValue(TVariant(7), false, false);
  ASSERT_EQ(other->UpdateAt(ids[3]), 0u) << LastMessage();
  Commit();
  t->SetIndex("k");
  // Key order (0: 2 4 6 8, 1: 1 3 5 7) without the deleted ones, in both directions and in a range.
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{4, 6, 3, 5, 7}));
  std::vector<std::int32_t> backward;
  for (bool ok = t->Last(); ok; ok = t->Prior()) backward.push_back(t->FieldC(0)->GetValue().AsInteger());
  EXPECT_EQ(backward, (std::vector<std::int32_t>{7, 5, 3, 6, 4}));
  t->SetRange1(TVariant(1));
  EXPECT_EQ(Ids(*t), (std::vector<std::int32_t>{3, 5, 7}));
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(1)->GetValue().AsInteger(), 7);
  t->ClearRange();
  t->SetIndex("");
  t->RemoveExternalIndices();
}

TEST_F(SqlTableProxy, DestroyNotificationsAndDuplicate) {
  MakeTrees();
  int calls = 0;
  {
    auto t = Open("Trees");
    int key1 = 0, key2 = 0;
    t->AddDestroyNotifification([&](TnxObject* s) { calls += s == t.get() ? 1 : 100; }, &key1);
    t->AddDestroyNotifification([&](TnxObject*) { calls += 1000; }, &key2);
    t->RemoveDestroyNotifification(&key2);
    std::unique_ptr<TnxSqlTableProxy> d(t->Duplicate(nullptr));
    EXPECT_TRUE(d->IsTemp());
    EXPECT_EQ(d->Name(), "Trees");
    EXPECT_EQ(d->Alias(), "t");
  }
  EXPECT_EQ(calls, 1);
}

TEST_F(SqlTableProxy, RecordCopierMovesWholeRecordsOnlyForTheSameLayout) {
  MakeTrees(false, "A");
  MakeTrees(false, "B");
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt64, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Name", "", nxtNullString, 20, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "C", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  auto a = Open("A");
  auto b = Open("B");
  auto c = Open("C");
  Start();
  a->Insert();
  a->FieldC(0)->SetValue(TVariant(7), false, false);
  a->FieldC(1)->SetValue(TVariant("Buk"), false, false);
  a->FieldC(2)->SetValue(TVariant("poznámka"), false, false);
  a->Post(false);
  {
    // Same layout, no BLOB column: whole records.
    TnxSqlRecordCopier all(false, false);
    all.Add(a->FieldC(0), b->FieldC(0));
    all.Add(a->FieldC(1), b->FieldC(1));
    b->Insert();
    all.Execute();
    EXPECT_EQ(b->FieldC(0)->GetValue().AsInteger(), 7);
    EXPECT_EQ(b->FieldC(1)->GetValue().AsString(), "Buk");
    EXPECT_FALSE(all.WholeRecord());  // not every column: one copier per column
    // A null column after a value: null, with none of the value's bytes left in the record.
    a->FieldC(0)->SetValue(TVariant::Null(), false, false);
    all.Execute();
    EXPECT_TRUE(b->FieldC(0)->IsNull());
    const std::uint8_t* idBytes = b->RecordBuffer() + b->FieldC(0)->FieldBufferOffset();
    EXPECT_TRUE(std::all_of(idBytes, idBytes + b->FieldC(0)->FieldBufferLength(), [](std::uint8_t x) { return x == 0; }));
    EXPECT_EQ(b->FieldC(1)->GetValue().AsString(), "Buk");
    a->FieldC(0)->SetValue(TVariant(8), false, false);
    all.Execute();
    EXPECT_EQ(b->FieldC(0)->GetValue().AsInteger(), 8);
    a->FieldC(0)->SetValue(TVariant(7), false, false);
  }
  {
    TnxSqlRecordCopier conv(true, false);
    conv.Add(a->FieldC(0), c->FieldC(0));  // Int32 into Int64: through the field mapper
    conv.Add(a->FieldC(1), c->FieldC(1));  // a longer text column
    c->Insert();
    conv.Execute();
    EXPECT_FALSE(conv.WholeRecord());
    EXPECT_EQ(c->FieldC(0)->GetValue().AsInt64(), 7);
    EXPECT_EQ(c->FieldC(1)->GetValue().AsString(), "Buk");
    a->FieldC(1)->SetValue(TVariant::Null(), false, false);
    conv.Execute();
    EXPECT_TRUE(c->FieldC(1)->IsNull());
  }
  {
    // BLOBs copied: the target gets a BLOB of its own with the same text.
    TnxSqlRecordCopier blobs(true, false);
    blobs.Add(a->FieldC(2), b->FieldC(2));
    b->Insert();
    blobs.Execute();
    EXPECT_TRUE(blobs.ContainsBLOBFields());
    EXPECT_EQ(b->FieldC(2)->GetValue().AsString(), "poznámka");
    b->FieldC(2)->SetValue(TVariant("jiná"), false, false);  // the copy is a BLOB of B's own
    EXPECT_EQ(a->FieldC(2)->GetValue().AsString(), "poznámka");
  }
  Db->TransactionRollback();
}

TEST_F(SqlTableProxy, RecordCopierWholeRecordBetweenIdenticalTables) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Size", "", nxtDouble, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  for (const char* n : {"P", "Q"})
    Proxy->CreateTable(nullptr, n, defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
  auto p = Open("P");
  auto q = Open("Q");
  p->Insert();
  p->FieldC(0)->SetValue(TVariant(3), false, false);
  p->FieldC(1)->SetValue(TVariant(2.5), false, false);
  TnxSqlRecordCopier all(false, false);
  all.Add(p->FieldC(0), q->FieldC(0));
  all.Add(p->FieldC(1), q->FieldC(1));
  q->Insert();
  all.Execute();
  EXPECT_TRUE(all.WholeRecord());
  EXPECT_EQ(std::memcmp(p->RecordBuffer(), q->RecordBuffer(), static_cast<std::size_t>(p->RecordLen())), 0);
  TnxSqlRecordCopier partial(false, false);
  partial.Add(p->FieldC(1), q->FieldC(1));
  partial.Execute();
  EXPECT_FALSE(partial.WholeRecord());
}

}  // namespace
