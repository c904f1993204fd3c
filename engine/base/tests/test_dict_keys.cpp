// Key field engines, key engines and bookmarks: keys built from records sort as the field types,
// directions, null rules and collations say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/base/nxsdBookmarkHandler.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/tests/test_dict_helpers.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

// A table with the given fields and one index over some of them.
struct KeyFixture {
  TnxDataDictionary Dict;
  TnxCompKeyDescriptor* Key = nullptr;

  TnxFieldsDescriptor& Fields() { return *Dict.FieldsDescriptor(); }
  TnxCompKeyDescriptor& MakeKey(const TnxItemClass* aKeyClass = nullptr) {
    TnxIndexDescriptor* idx = Dict.IndicesDescriptor()->AddIndex("Idx" + std::to_string(Dict.IndicesDescriptor()->IndexCount()),
                                                                 0, idAll, "", aKeyClass);
    Key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    return *Key;
  }
  std::vector<std::uint8_t> Record(const std::vector<TVariant>& aValues) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(Fields().RecordLength()));
    Fields().InitRecord(r.data());
    for (std::size_t i = 0; i < aValues.size(); ++i)
      Fields().fsdSetFieldByIndexAsVariant(r.data(), static_cast<std::int32_t>(i), aValues[i]);
    return r;
  }
  std::vector<std::uint8_t> KeyOf(TnxBaseKeyEngine& aEngine, const std::vector<TVariant>& aValues,
                                  std::int64_t aRefNr = 0) {
    std::vector<std::uint8_t> rec = Record(aValues);
    std::vector<std::uint8_t> k(aEngine.KeyLength());
    EXPECT_EQ(aEngine.BuildKey(rec.data(), k.data(), false, aRefNr), 0u);
    return k;
  }
};

// Checks that the values, given in ascending order, give keys in ascending order, and in
// descending order for a descending key field.
void ExpectAscending(TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl,
                     const std::vector<TVariant>& aValues, const TnxItemClass* aKeyFieldClass = nullptr,
                     std::uint32_t aLocale = 0) {
  for (bool ascend : {true, false}) {
    KeyFixture f;
    TnxFieldDescriptor* field = f.Fields().AddField("F", "", aType, aUnits, aDecPl, false);
    if (aLocale) field->AddLocaleDescriptor(nullptr)->SetLocale(aLocale);
    f.MakeKey().Add(0, aKeyFieldClass)->SetAscend(ascend);
    auto engine = TnxBaseKeyEngine::CreateFor(f.Key);
    std::vector<std::vector<std::uint8_t>> keys;
    for (const TVariant& v : aValues) keys.push_back(f.KeyOf(*engine, {v}));
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      int r = engine->CompareKey(keys[i].data(), keys[i + 1].data());
      EXPECT_EQ(r, ascend ? -1 : 1) << nxFieldTypeEnumName(aType) << " value " << i << " ascend " << ascend;
      EXPECT_EQ(engine->CompareKey(keys[i].data(), keys[i].data()), 0);
      // Records compare like their keys where the key keeps the record's form.
      auto* comp = dynamic_cast<TnxCompKeyEngine*>(engine.get());
      if (comp->KeysSameAsRecordFormat()) {
        std::vector<std::uint8_t> r1 = f.Record({aValues[i]}), r2 = f.Record({aValues[i + 1]});
        EXPECT_EQ(engine->CompareRecord(r1.data(), r2.data()), r) << nxFieldTypeEnumName(aType);
      }
    }
  }
}

TVariant Date(int y, int m, int d) { return TVariant::FromDate(EncodeDate(y, m, d)); }

}  // namespace

TEST(DictKeyFieldEngines, EveryTypeSortsByItsValue) {
  ExpectAscending(nxtBoolean, 0, 0, {TVariant(false), TVariant(true)});
  ExpectAscending(nxtByte, 0, 0, {TVariant(0), TVariant(7), TVariant(200)});
  ExpectAscending(nxtWord16, 0, 0, {TVariant(1), TVariant(300), TVariant(65000)});
  ExpectAscending(nxtWord32, 0, 0, {TVariant(1), TVariant(70000), TVariant(4000000000.0)});
  ExpectAscending(nxtInt8, 0, 0, {TVariant(-100), TVariant(-1), TVariant(0), TVariant(100)});
  ExpectAscending(nxtInt16, 0, 0, {TVariant(-30000), TVariant(-1), TVariant(2), TVariant(30000)});
  ExpectAscending(nxtInt32, 0, 0, {TVariant(-2000000000), TVariant(-5), TVariant(3), TVariant(5)});
  ExpectAscending(nxtInt64, 0, 0, {TVariant(-9000000000000LL), TVariant(-1), TVariant(9000000000000LL)});
  ExpectAscending(nxtAutoInc, 0, 0, {TVariant(1), TVariant(2), TVariant(3000000000.0)});
  ExpectAscending(nxtSingle, 0, 0, {TVariant(-2.5), TVariant(0.0), TVariant(0.25), TVariant(1e30)});
  ExpectAscending(nxtDouble, 0, 0, {TVariant(-1e300), TVariant(-0.5), TVariant(0.0), TVariant(1e-300), TVariant(3.0)});
  ExpectAscending(nxtExtended, 0, 0, {TVariant(-1e300), TVariant(-2.0), TVariant(-1.5), TVariant(0.0), TVariant(1e-30), TVariant(2.0), TVariant(1e300)});
  ExpectAscending(nxtCurrency, 0, 0, {TVariant::FromCurrency(-100000), TVariant::FromCurrency(5), TVariant::FromCurrency(6)});
  ExpectAscending(nxtBCD, 10, 2, {TVariant(-12.5), TVariant(0.01), TVariant(99.99)});
  ExpectAscending(nxtFmtBCD, 12, 3, {TVariant(-12.5), TVariant(0.001), TVariant(0.01), TVariant(123456.789)});
  ExpectAscending(nxtDate, 0, 0, {Date(1, 1, 1), Date(1899, 12, 30), Date(2020, 3, 17), Date(2020, 3, 18)});
  ExpectAscending(nxtTime, 0, 0, {TVariant::FromDate(EncodeTime(0, 0, 0, 1)), TVariant::FromDate(EncodeTime(12, 0, 0, 0)),
                                  TVariant::FromDate(EncodeTime(23, 59, 59, 999))});
  ExpectAscending(nxtDateTime, 0, 0, {TVariant::FromDate(EncodeDateTime(1850, 1, 1, 0, 0, 0, 0)),
                                      TVariant::FromDate(EncodeDateTime(2020, 3, 17, 15, 30, 0, 0)),
                                      TVariant::FromDate(EncodeDateTime(2020, 3, 17, 15, 30, 0, 1))});
  ExpectAscending(nxtByteArray, 3, 0, {TVariant(TBytes{0, 0, 1}), TVariant(TBytes{0, 1, 0}), TVariant(TBytes{0xFF, 0, 0})});
  ExpectAscending(nxtChar, 0, 0, {TVariant("A"), TVariant("Z"), TVariant("a")});
  ExpectAscending(nxtWideChar, 0, 0, {TVariant("A"), TVariant("a"), TVariant("\xC5\xBD")});
  ExpectAscending(nxtShortString, 10, 0, {TVariant(""), TVariant("A"), TVariant("AB"), TVariant("B"), TVariant("a")});
  ExpectAscending(nxtNullString, 10, 0, {TVariant(""), TVariant("Z"), TVariant("ab"), TVariant("abc")});
  ExpectAscending(nxtWideString, 10, 0, {TVariant(""), TVariant("Z"), TVariant("ab"), TVariant("abc")});
  ExpectAscending(nxtGuid, 0, 0, {TVariant("{00000001-0000-0000-0000-000000000000}"),
                                  TVariant("{00000002-0000-0000-0000-000000000000}")});
}

TEST(DictKeyFieldEngines, CzechCollationForTextKeys) {
  const std::vector<TVariant> czech = {TVariant("abeceda"), TVariant("cukr"), TVariant("\xC4\x8D" "aj"),
                                       TVariant("d\xC5\xAFm"), TVariant("hrad"), TVariant("chata"),
                                       TVariant("ivan"), TVariant("\xC5\x99" "eka"), TVariant("sova"),
                                       TVariant("\xC5\xA1\xC3\xA1l"), TVariant("\xC5\xBE\xC3\xA1" "ba")};
  ExpectAscending(nxtNullString, 20, 0, czech, nullptr, 1029);
  ExpectAscending(nxtShortString, 20, 0, czech, nullptr, 1029);
  ExpectAscending(nxtWideString, 20, 0, czech, nullptr, 1029);
  // Upper and lower case stay apart but close together; accents weigh after letters.
  ExpectAscending(nxtWideString, 20, 0, {TVariant("a"), TVariant("A"), TVariant("\xC3\xA1"), TVariant("b")}, nullptr, 1029);
  // Wide texts longer than a compare holds on the stack, one of a pair or both, in the same order.
  const std::string lead(300, 'a');
  ExpectAscending(nxtWideString, 320, 0,
                  {TVariant(lead + "cukr"), TVariant(lead + "\xC4\x8D" "aj"), TVariant(lead + "chata"), TVariant("abeceda"),
                   TVariant("b")},
                  nullptr, 1029);
}

// Ids and codes of ASCII alone go to the collator without the code page's decoder, other texts
// through it: both orders hold side by side, also where one text of a pair is ASCII and the other
// is not.
TEST(DictKeyFieldEngines, AsciiAndAccentedTextsCollateAlike) {
  const std::vector<TVariant> ids = {TVariant("1"), TVariant("10"), TVariant("100"), TVariant("2"),
                                     TVariant("20"), TVariant("9")};
  const std::vector<TVariant> mixed = {TVariant("a"), TVariant("A"), TVariant("\xC3\xA1"), TVariant("b"),
                                       TVariant("\xC4\x8D" "aj"), TVariant("hrad"), TVariant("chata"),
                                       TVariant("ivan")};
  for (TnxFieldType type : {nxtShortString, nxtNullString}) {
    ExpectAscending(type, 20, 0, ids, nullptr, 1029);
    ExpectAscending(type, 20, 0, mixed, nullptr, 1029);
  }
}

// A key whose leading texts are the same in most keys (the name of a database and a table
// before the object's number): equal texts compare equal in separate keys, and texts that differ
// in case, a letter of their own (z with caron after z, ch after h), a trailing blank or a partial length
// keep the collation's order, in every kind of text field and ignoring case or not.
TEST(DictKeyFieldEngines, EqualLeadingTextsLeaveTheOrderToTheNextField) {
  for (TnxFieldType type : {nxtShortString, nxtNullString, nxtWideString})
    for (bool ignoreCase : {false, true}) {
      KeyFixture f;
      f.Fields().AddField("Db", "", type, 20, 0, false)->AddLocaleDescriptor(nullptr)->SetLocale(1029);
      f.Fields().AddField("N", "", nxtInt32, 0, 0, false);
      TnxCompKeyDescriptor& key = f.MakeKey();
      dynamic_cast<TnxTextKeyFieldDescriptor*>(key.Add(0, &TnxTextKeyFieldDescriptor::ItemClass()))->SetIgnoreCase(ignoreCase);
      key.Add(1);
      auto e = TnxBaseKeyEngine::CreateFor(f.Key);
      const std::string what = std::string(nxFieldTypeEnumName(type)) + (ignoreCase ? " ignoring case" : "");
      auto k = [&](const char* aText, int aN) { return f.KeyOf(*e, {TVariant(aText), TVariant(aN)}); };
      EXPECT_EQ(e->CompareKey(k("Stromy", 1).data(), k("Stromy", 1).data()), 0) << what;
      EXPECT_EQ(e->CompareKey(k("Stromy", 1).data(), k("Stromy", 2).data()), -1) << what;
      EXPECT_EQ(e->CompareKey(k("Stromy", 3).data(), k("Stromy", 2).data()), 1) << what;
      EXPECT_EQ(e->CompareKey(k("", 3).data(), k("", 2).data()), 1) << what;
      // "ch" is one letter after "h", z with caron one after "z": the texts decide, not the numbers.
      EXPECT_EQ(e->CompareKey(k("chata", 1).data(), k("hrad", 2).data()), 1) << what;
      EXPECT_EQ(e->CompareKey(k("\xC5\xBE" "aba", 1).data(), k("zub", 2).data()), 1) << what;
      EXPECT_EQ(e->CompareKey(k("Stromy ", 1).data(), k("Stromy", 2).data()), 1) << what;
      // Ignoring case the texts are equal and the number decides; else the small letter comes first.
      EXPECT_EQ(e->CompareKey(k("stromy", 3).data(), k("Stromy", 2).data()), ignoreCase ? 1 : -1) << what;
      EXPECT_EQ(e->CompareKey(k("Stromy", 5).data(), k("Stromyx", 1).data(), 0, 6), 0) << what << " partial";
      EXPECT_EQ(e->CompareKey(k("Stromy", 5).data(), k("Stromyx", 1).data()), -1) << what;
    }
}

TEST(DictKeyFieldEngines, CaseAndByteOrder) {
  KeyFixture f;
  f.Fields().AddField("S", "", nxtNullString, 10, 0, false);
  auto* kf = dynamic_cast<TnxTextKeyFieldDescriptor*>(f.MakeKey().Add(0, &TnxTextKeyFieldDescriptor::ItemClass()));
  kf->SetIgnoreCase(true);
  auto e = TnxBaseKeyEngine::CreateFor(f.Key);
  auto k1 = f.KeyOf(*e, {TVariant("abc")}), k2 = f.KeyOf(*e, {TVariant("ABC")});
  EXPECT_EQ(e->CompareKey(k1.data(), k2.data()), 0);
  // In byte order only a to z are folded.
  auto a1 = f.KeyOf(*e, {TVariant("\xC3\xA4")}), a2 = f.KeyOf(*e, {TVariant("\xC3\x84")});
  EXPECT_NE(e->CompareKey(a1.data(), a2.data()), 0);

  // A field of 20 characters keyed to 10: an 11-byte part ending in 0, no longer the record's form.
  KeyFixture g;
  g.Fields().AddField("Long", "", nxtNullString, 20, 0, false);
  g.MakeKey().Add(0)->SetOverrideLengthChars(10);
  auto ge = TnxBaseKeyEngine::CreateFor(g.Key);
  auto* comp = dynamic_cast<TnxCompKeyEngine*>(ge.get());
  EXPECT_EQ(comp->KeyFieldEngine(0)->KeyLength(), 11);
  EXPECT_FALSE(comp->KeysSameAsRecordFormat());
  auto key = g.KeyOf(*ge, {TVariant("abcdefghijklmnop")});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.data() + 1)), "abcdefghij");

  // Partial comparison with the length of the second text.
  KeyFixture p;
  p.Fields().AddField("Name", "", nxtShortString, 20, 0, false);
  p.MakeKey().Add(0);
  auto pe = TnxBaseKeyEngine::CreateFor(p.Key);
  auto smithson = p.KeyOf(*pe, {TVariant("Smithson")}), smith = p.KeyOf(*pe, {TVariant("Smith")});
  EXPECT_EQ(pe->CompareKey(smithson.data(), smith.data(), 0, nxPartialLenOfB), 0);
  EXPECT_EQ(pe->CompareKey(smithson.data(), smith.data()), 1);
}

TEST(DictKeyEngines, NullMarksOrderAndFilters) {
  KeyFixture f;
  for (int i = 0; i < 9; ++i) f.Fields().AddField("F" + std::to_string(i), "", nxtInt32, 0, 0, false);
  TnxCompKeyDescriptor& key = f.MakeKey();
  for (int i = 0; i < 9; ++i) key.Add(i);
  auto e = TnxBaseKeyEngine::CreateFor(&key);
  EXPECT_EQ(e->KeyLength(), 2 + 9 * 4);
  std::uint8_t* cleared = e->AllocKey();
  EXPECT_EQ(cleared[0], 0xFF);
  EXPECT_EQ(cleared[1], 0xFF);
  for (int i = 2; i < e->KeyLength(); ++i) EXPECT_EQ(cleared[i], 0);
  e->FreeKey(cleared);
  EXPECT_EQ(cleared, nullptr);

  // A null sorts before every value, after it with "bottom"; two nulls are equal.
  KeyFixture n;
  n.Fields().AddField("A", "", nxtInt32, 0, 0, false);
  n.MakeKey().Add(0);
  auto ne = TnxBaseKeyEngine::CreateFor(n.Key);
  auto kNull = n.KeyOf(*ne, {TVariant::Null()}), kOne = n.KeyOf(*ne, {TVariant(1)}), kNull2 = n.KeyOf(*ne, {TVariant()});
  EXPECT_EQ(ne->CompareKey(kNull.data(), kOne.data()), -1);
  EXPECT_EQ(ne->CompareKey(kNull.data(), kNull2.data()), 0);
  EXPECT_TRUE(ne->KeyContainsNulls(kNull.data()));
  n.MakeKey().Add(0)->SetNullBehaviour(nbBottom);
  auto be = TnxBaseKeyEngine::CreateFor(n.Key);
  auto bNull = n.KeyOf(*be, {TVariant::Null()}), bOne = n.KeyOf(*be, {TVariant(1)});
  EXPECT_EQ(be->CompareKey(bNull.data(), bOne.data()), 1);
  // A descending key keeps nulls first and orders 5 before 3.
  n.MakeKey().Add(0)->SetAscend(false);
  auto de = TnxBaseKeyEngine::CreateFor(n.Key);
  auto d5 = n.KeyOf(*de, {TVariant(5)}), d3 = n.KeyOf(*de, {TVariant(3)}), dNull = n.KeyOf(*de, {TVariant::Null()});
  EXPECT_EQ(de->CompareKey(d5.data(), d3.data()), -1);
  EXPECT_EQ(de->CompareKey(dNull.data(), d5.data()), -1);

  // Records whose field is null have no key in an index that filters nulls.
  n.MakeKey().Add(0)->SetNullBehaviour(nbFilterNull);
  auto fe = TnxBaseKeyEngine::CreateFor(n.Key);
  std::vector<std::uint8_t> rec = n.Record({TVariant::Null()}), k(fe->KeyLength());
  EXPECT_EQ(fe->BuildKey(rec.data(), k.data(), false, 0), 1u);
  EXPECT_EQ(fe->BuildKey(rec.data(), k.data(), true, 0), 0u);
  EXPECT_EQ(fe->BuildKey(nullptr, k.data(), false, 0), 9986u);

  // A filtered index: the index filter leaves records out, CompareRecord still compares them.
  n.MakeKey().Add(0);
  n.Key->SetFilter(std::make_unique<TnxCallbackFilterDescriptor>(
      nullptr, [](void*, const std::uint8_t* aRecord) { return aRecord[0] != 7; }));
  auto filtered = TnxBaseKeyEngine::CreateFor(n.Key);
  std::vector<std::uint8_t> seven = n.Record({TVariant(7)}), eight = n.Record({TVariant(8)});
  EXPECT_EQ(filtered->BuildKey(seven.data(), k.data(), false, 0), 1u);
  EXPECT_EQ(filtered->BuildKey(eight.data(), k.data(), false, 0), 0u);
  EXPECT_EQ(filtered->CompareRecord(seven.data(), eight.data()), -1);
}

TEST(DictKeyEngines, PartialComparisonOfSeveralFields) {
  KeyFixture f;
  for (int i = 0; i < 4; ++i) f.Fields().AddField("S" + std::to_string(i), "", nxtShortString, 8, 0, false);
  TnxCompKeyDescriptor& key = f.MakeKey();
  for (int i = 0; i < 4; ++i) key.Add(i);
  auto e = TnxBaseKeyEngine::CreateFor(&key);
  auto a = f.KeyOf(*e, {TVariant("aa"), TVariant("bb"), TVariant("cccX"), TVariant("1")});
  auto b = f.KeyOf(*e, {TVariant("aa"), TVariant("bb"), TVariant("cccY"), TVariant("2")});
  EXPECT_EQ(e->CompareKey(a.data(), b.data(), 2, 3), 0);   // fields 0, 1 whole, field 2 by 3 characters
  EXPECT_EQ(e->CompareKey(a.data(), b.data(), 2, 4), -1);
  EXPECT_EQ(e->CompareKey(a.data(), b.data(), 3, 0), -1);
  auto c = f.KeyOf(*e, {TVariant("aaZ"), TVariant("zz"), TVariant("z"), TVariant("z")});
  EXPECT_EQ(e->CompareKey(a.data(), c.data(), 0, 2), 0);  // only field 0 by prefix
  EXPECT_EQ(e->CompareKey(a.data(), c.data(), 0, 0), -1);
  // A key field engine as the fields source of a key filter.
  std::uint16_t type, size, cp;
  bool isNull;
  const std::uint8_t* value;
  ASSERT_TRUE(e->GetFieldForFilter(0, "s2", a.data(), type, size, isNull, value, cp));
  EXPECT_EQ(type, nxtShortString);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), size), "cccX");
  EXPECT_FALSE(e->GetFieldForFilter(4, "", a.data(), type, size, isNull, value, cp));
}

TEST(DictKeyEngines, KeyValuesAndText) {
  KeyFixture f;
  f.Fields().AddField("N", "", nxtInt32, 0, 0, false);
  f.Fields().AddField("Name", "", nxtWideString, 20, 0, false);
  TnxCompKeyDescriptor& key = f.MakeKey();
  key.Add(0);
  key.Add(1);
  auto e = TnxBaseKeyEngine::CreateFor(&key);
  auto k = f.KeyOf(*e, {TVariant::Null(), TVariant("O'Neil")});
  EXPECT_EQ(e->KeyAsString(k.data()), "NULL, 'O''Neil'");
  EXPECT_TRUE(e->KeyAsVariant(k.data(), 0).IsNull());
  EXPECT_EQ(VarToStr(e->KeyAsVariant(k.data(), 1)), "O'Neil");
  EXPECT_EQ(ErrorOf([&] { e->KeyAsVariant(k.data(), 2); }), 9999u);
  EXPECT_EQ(ErrorOf([&] { e->KeyAsVariant(k.data(), -1); }), 9999u);

  TnxRefKeyDescriptor ref(nullptr);
  auto r = TnxBaseKeyEngine::CreateFor(&ref);
  std::vector<std::uint8_t> rec(4, 0), r1(8), r2(8);
  ASSERT_EQ(r->BuildKey(rec.data(), r1.data(), false, -5), 0u);
  ASSERT_EQ(r->BuildKey(rec.data(), r2.data(), false, 7), 0u);
  EXPECT_EQ(r->CompareKey(r1.data(), r2.data()), -1);
  EXPECT_EQ(r->KeyAsVariant(r2.data(), -1).AsInt64(), 7);
  EXPECT_EQ(r->CompareRecord(rec.data(), rec.data(), 9, 3), 1);
  EXPECT_EQ(r->GetFieldFromName("refnr"), 0);
}

TEST(DictKeyEngines, NamedEngines) {
  KeyFixture f;
  f.Fields().AddField("Phone", "", nxtNullString, 30, 0, false);
  f.Fields().AddField("Short", "", nxtShortString, 30, 0, false);
  f.Fields().AddField("Wide", "", nxtWideString, 30, 0, false);
  f.Fields().AddField("When", "", nxtDateTime, 0, 0, false);
  TnxCompKeyDescriptor& key = f.MakeKey();
  key.Add(0)->SetKeyFieldEngine("NumbersOnly");
  key.Add(1)->SetKeyFieldEngine("numbersonly");
  key.Add(2)->SetKeyFieldEngine("NumbersOnly");
  key.Add(3)->SetKeyFieldEngine("DateOnlyMonth");
  auto e = TnxBaseKeyEngine::CreateFor(&key);
  auto k = f.KeyOf(*e, {TVariant("+420 (603) 12-34-56"), TVariant("a1b2"), TVariant("x9-8"),
                        TVariant::FromDate(EncodeDateTime(2020, 3, 17, 15, 30, 0, 0))});
  std::vector<TVariant> v = e->KeyAsVariants(k.data());
  EXPECT_EQ(VarToStr(v[0]), "420603123456");
  EXPECT_EQ(VarToStr(v[1]), "12");
  EXPECT_EQ(VarToStr(v[2]), "98");
  EXPECT_EQ(v[3].AsDateTime(), EncodeDate(2020, 3, 1));
  auto empty = f.KeyOf(*e, {TVariant("no digits"), TVariant(""), TVariant(), TVariant::FromDate(EncodeDate(2020, 1, 1))});
  EXPECT_EQ(VarToStr(e->KeyAsVariant(empty.data(), 0)), "");
  EXPECT_EQ(e->GetFieldFromName("Phone_NumbersOnly"), 0);

  // Every day of a seven-day block from a Monday keys as that Monday.
  KeyFixture w;
  w.Fields().AddField("When", "", nxtDateTime, 0, 0, false);
  w.MakeKey().Add(0)->SetKeyFieldEngine("DateOnlyWeek");
  auto we = TnxBaseKeyEngine::CreateFor(w.Key);
  TDateTime monday = EncodeDate(2024, 5, 13);
  for (int i = 0; i < 7; ++i) {
    auto wk = w.KeyOf(*we, {TVariant::FromDate(monday + i + 0.75)});
    EXPECT_EQ(we->KeyAsVariant(wk.data(), 0).AsDateTime(), monday) << i;
  }
  w.MakeKey().Add(0)->SetKeyFieldEngine("DateOnlyYear");
  auto ye = TnxBaseKeyEngine::CreateFor(w.Key);
  auto yk = w.KeyOf(*ye, {TVariant::FromDate(EncodeDateTime(2021, 7, 4, 1, 2, 3, 4))});
  EXPECT_EQ(ye->KeyAsVariant(yk.data(), 0).AsDateTime(), EncodeDate(2021, 1, 1));

  std::string msg;
  w.MakeKey().Add(0)->SetKeyFieldEngine("NoSuch");
  EXPECT_EQ(ErrorOf([&] { TnxBaseKeyEngine::CreateFor(w.Key); }, &msg), 15503u);
  EXPECT_EQ(msg, "CompositeKeyFieldEngine \"NoSuch\" is not registered");
  // A date engine on a field that is no date-time would read past the field: refused.
  KeyFixture bad;
  bad.Fields().AddField("N", "", nxtInt32, 0, 0, false);
  bad.MakeKey().Add(0)->SetKeyFieldEngine("DateOnly");
  EXPECT_EQ(ErrorOf([&] { TnxBaseKeyEngine::CreateFor(bad.Key); }), 12289u);
  EXPECT_EQ(TnxCompositeKeyFieldEngine::RegisteredEngines(), ",DateOnly,DateOnlyMonth,DateOnlyWeek,DateOnlyYear,NumbersOnly");
  EXPECT_FALSE(TnxCompositeKeyFieldEngine::CheckSupportsFieldType("DateOnly", nxtInt32));
  EXPECT_TRUE(TnxCompositeKeyFieldEngine::CheckSupportsFieldType("", nxtInt32));
}

TEST(DictBookmarks, CheckCompareAndShow) {
  KeyFixture f;
  f.Fields().AddField("N", "", nxtInt32, 0, 0, false);
  f.MakeKey().Add(0);
  auto e = TnxBaseKeyEngine::CreateFor(f.Key);
  TnxBookmarkHandler h(3, e.get());
  ASSERT_EQ(h.BookmarkSize(), 24u + 5);
  auto key = f.KeyOf(*e, {TVariant(42)});
  std::vector<std::uint8_t> onKey(h.BookmarkSize()), after(h.BookmarkSize()), bof(h.BookmarkSize());
  h.WriteBookmark(onKey.data(), {3, ippOnKey, true, false, 10}, key.data());
  h.WriteBookmark(after.data(), {3, ippOnCrackAfter, true, false, 10}, key.data());
  h.WriteBookmark(bof.data(), {3, ippBof, false, false, 0}, nullptr);
  EXPECT_EQ(h.CheckBookmark(onKey.data(), h.BookmarkSize()), 0u);
  int r = 0;
  ASSERT_EQ(h.CompareBookmarks(onKey.data(), after.data(), r, h.BookmarkSize()), 0u);
  EXPECT_EQ(r, -1);
  ASSERT_EQ(h.CompareBookmarks(bof.data(), bof.data(), r, h.BookmarkSize()), 0u);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(h.CompareBookmarks(bof.data(), onKey.data(), r, h.BookmarkSize()), 0u);
  EXPECT_EQ(r, -1);
  std::vector<TVariant> values;
  ASSERT_EQ(h.BookmarkAsVariant(onKey.data(), h.BookmarkSize(), values), 0u);
  EXPECT_EQ(values.at(0).AsInteger(), 42);

  // A damaged byte, a truncated bookmark, or another index's bookmark is refused.
  std::vector<std::uint8_t> damaged = onKey;
  damaged[26] ^= 1;
  EXPECT_EQ(h.CheckBookmark(damaged.data(), h.BookmarkSize()), 10021u);
  EXPECT_EQ(h.CheckBookmark(onKey.data(), h.BookmarkSize() - 1), 10021u);
  TnxBookmarkHandler other(2, e.get());
  std::vector<std::uint8_t> foreign(h.BookmarkSize());
  other.WriteBookmark(foreign.data(), {2, ippOnKey, true, false, 10}, key.data());
  EXPECT_EQ(h.CheckBookmark(foreign.data(), h.BookmarkSize()), 10021u);
  EXPECT_EQ(h.CheckBookmark(nullptr, h.BookmarkSize()), 10021u);

  // Record order: the reference number alone.
  TnxBookmarkHandler rec(-1, nullptr);
  std::vector<std::uint8_t> b1(24), b2(24);
  rec.WriteBookmark(b1.data(), {-1, ippOnKey, false, false, 5}, nullptr);
  rec.WriteBookmark(b2.data(), {-1, ippOnKey, false, false, 9}, nullptr);
  ASSERT_EQ(rec.CompareBookmarks(b2.data(), b1.data(), r, 24), 0u);
  EXPECT_EQ(r, 1);
}

// A key without null marks is made (it was refused for its length, which has no mark byte), lays
// its fields from byte 0 and orders its records as a marked key of the same fields does.
TEST(DictKeyEngines, AKeyWithoutNullMarksIsMadeAndOrdersItsRecords) {
  KeyFixture f;
  f.Fields().AddField("A", "", nxtInt32, 0, 0, true);
  f.Fields().AddField("B", "", nxtNullString, 10, 0, true);
  f.MakeKey().Add(0);
  f.Key->Add(1);
  auto marked = TnxBaseKeyEngine::CreateFor(f.Key);
  f.MakeKey(&TnxNoNullCompKeyDescriptor::ItemClass()).Add(0);
  f.Key->Add(1);
  auto plain = TnxBaseKeyEngine::CreateFor(f.Key);
  ASSERT_NE(dynamic_cast<TnxNoNullCompKeyEngine*>(plain.get()), nullptr);
  EXPECT_EQ(plain->KeyLength(), marked->KeyLength() - 1);
  auto* comp = dynamic_cast<TnxCompKeyEngine*>(plain.get());
  EXPECT_EQ(comp->GetKeyFieldOffset(0), 0);
  EXPECT_EQ(comp->GetKeyFieldOffset(1), 4);
  const std::vector<std::vector<TVariant>> ascending = {{5, "lipa"}, {5, "lipy"}, {6, "buk"}, {6, "dub"}};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto a = f.KeyOf(*plain, ascending[i]), b = f.KeyOf(*plain, ascending[i + 1]);
    EXPECT_EQ(plain->CompareKey(a.data(), b.data()), -1) << i;
    EXPECT_EQ(plain->CompareKey(b.data(), a.data()), 1) << i;
    EXPECT_EQ(plain->CompareKey(a.data(), a.data()), 0) << i;
    const auto ma = f.KeyOf(*marked, ascending[i]), mb = f.KeyOf(*marked, ascending[i + 1]);
    EXPECT_EQ(marked->CompareKey(ma.data(), mb.data()), -1) << i;
    // The same bytes as the marked key after its mark byte.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), ma.begin() + 1)) << i;
  }
  EXPECT_FALSE(plain->KeyContainsNulls(f.KeyOf(*plain, {5, "lipa"}).data()));
}

// An update asks whether the old and the new record give the same key before it builds either:
// a yes must mean BuildKey answers both alike (the same code and the same key bytes), and the
// engine must say yes where only other fields, bytes under a null or nothing changed, or the
// update builds every key again for nothing. Each case is asked of a plain key over (A, B), one
// that filters a null A, one without null marks, and one with an index filter, which always
// builds.
TEST(DictKeyEngines, RecordsGivingTheSameKeyAreToldWithoutBuildingIt) {
  KeyFixture f;
  f.Fields().AddField("A", "", nxtInt32, 0, 0, true);
  f.Fields().AddField("B", "", nxtNullString, 10, 0, true);
  f.Fields().AddField("C", "", nxtInt32, 0, 0, false);
  f.MakeKey().Add(0);
  f.Key->Add(1);
  auto plain = TnxBaseKeyEngine::CreateFor(f.Key);
  f.MakeKey().Add(0)->SetNullBehaviour(nbFilterNull);
  f.Key->Add(1);
  auto filterNull = TnxBaseKeyEngine::CreateFor(f.Key);
  f.MakeKey(&TnxNoNullCompKeyDescriptor::ItemClass()).Add(0);
  f.Key->Add(1);
  auto noNulls = TnxBaseKeyEngine::CreateFor(f.Key);
  ASSERT_NE(dynamic_cast<TnxNoNullCompKeyEngine*>(noNulls.get()), nullptr);
  f.MakeKey().Add(0);
  f.Key->Add(1);
  f.Key->SetFilter(std::make_unique<TnxCallbackFilterDescriptor>(
      nullptr, [](void*, const std::uint8_t* aRecord) { return aRecord[0] != 7; }));
  auto filtered = TnxBaseKeyEngine::CreateFor(f.Key);

  TnxFieldsDescriptor& fd = f.Fields();
  const std::int32_t offB = fd.FieldDescriptor(1)->Offset(), offA = fd.FieldDescriptor(0)->Offset();
  using TRec = std::vector<std::uint8_t>;
  auto rec = [&](const std::vector<TVariant>& aValues) { return f.Record(aValues); };
  // The null flag alone, over whatever bytes the field holds (SetRecordFieldNull clears them).
  auto withNullA = [&](TRec r) {
    r[static_cast<std::size_t>(fd.NullFlagByte(0))] |= TnxFieldsDescriptor::NullFlagMask(0);
    return r;
  };
  auto withBytesAfterB = [&](TRec r) {
    r[static_cast<std::size_t>(offB + 8)] = 'x';  // behind the terminator of "lipa"
    return r;
  };
  auto withOtherBytesUnderA = [&](TRec r) {
    r[static_cast<std::size_t>(offA)] ^= 0x5A;
    return r;
  };
  struct TCase {
    const char* Name;
    TRec Old, New;
    bool Plain, FilterNull, NoNulls;  // the expected answers; the filtered index is always no
  };
  const TCase cases[] = {
      {"the same record", rec({5, "lipa", 1}), rec({5, "lipa", 1}), true, true, true},
      {"only a field outside the key", rec({5, "lipa", 1}), rec({5, "lipa", 2}), true, true, true},
      {"a field outside the key made null", rec({5, "lipa", 1}), rec({5, "lipa", TVariant::Null()}), true, true, true},
      {"the first key field", rec({5, "lipa", 1}), rec({6, "lipa", 1}), false, false, false},
      {"the second key field", rec({5, "lipa", 1}), rec({5, "lipy", 1}), false, false, false},
      {"bytes behind a text's end", rec({5, "lipa", 1}), withBytesAfterB(rec({5, "lipa", 1})), false, false, false},
      {"a key field made null", rec({5, "lipa", 1}), withNullA(rec({5, "lipa", 1})), false, false, true},
      {"null on both sides over other bytes", withNullA(rec({5, "lipa", 1})),
       withNullA(withOtherBytesUnderA(rec({5, "lipa", 1}))), true, true, false},
      {"a record filtered out on both sides", rec({7, "lipa", 1}), rec({7, "lipa", 2}), true, true, true},
  };
  struct TEngine {
    const char* Name;
    TnxBaseKeyEngine* Engine;
    bool TCase::*Expected;
  };
  const TEngine engines[] = {{"plain", plain.get(), &TCase::Plain},
                             {"filtering nulls", filterNull.get(), &TCase::FilterNull},
                             {"without null marks", noNulls.get(), &TCase::NoNulls},
                             {"with an index filter", filtered.get(), nullptr}};
  for (const TCase& c : cases) {
    for (const TEngine& e : engines) {
      const bool same = e.Engine->RecordsGiveSameKey(c.Old.data(), c.New.data());
      EXPECT_EQ(same, e.Expected ? c.*e.Expected : false) << c.Name << ", " << e.Name;
      EXPECT_EQ(e.Engine->RecordsGiveSameKey(c.New.data(), c.Old.data()), same) << c.Name << ", " << e.Name;
      TRec k1(e.Engine->KeyLength()), k2(e.Engine->KeyLength());
      const TnxErrorCode r1 = e.Engine->BuildKey(c.Old.data(), k1.data(), false, 3);
      const TnxErrorCode r2 = e.Engine->BuildKey(c.New.data(), k2.data(), false, 3);
      if (same) {
        EXPECT_EQ(r1, r2) << c.Name << ", " << e.Name;
        if (r1 == 0) {
          EXPECT_EQ(k1, k2) << c.Name << ", " << e.Name;
        }
      }
    }
  }
  TRec r = rec({5, "lipa", 1});
  EXPECT_FALSE(plain->RecordsGiveSameKey(nullptr, r.data()));
}

TEST(DictKeyEngines, NullMarksDecideOnlyAmongTheComparedFields) {
  // Nine fields: the marks take two bytes, and a key's spare bits are set. Each case compares
  // two keys over the first Fields fields (0: all) against the order of the values themselves,
  // where a null sorts first and two nulls are equal.
  KeyFixture f;
  for (int i = 0; i < 9; ++i) f.Fields().AddField("F" + std::to_string(i), "", nxtInt32, 0, 0, false);
  TnxCompKeyDescriptor& key = f.MakeKey();
  for (int i = 0; i < 9; ++i) key.Add(i);
  auto e = TnxBaseKeyEngine::CreateFor(&key);
  const TVariant N = TVariant::Null();
  auto values = [](std::initializer_list<std::pair<int, TVariant>> Set) {
    std::vector<TVariant> v(9, TVariant(1));
    for (const auto& [i, x] : Set) v[static_cast<std::size_t>(i)] = x;
    return v;
  };
  auto expected = [](const std::vector<TVariant>& A, const std::vector<TVariant>& B, int Fields) {
    for (int i = 0; i < (Fields ? Fields : 9); ++i) {
      const bool na = A[static_cast<std::size_t>(i)].IsNull(), nb = B[static_cast<std::size_t>(i)].IsNull();
      if (na && nb) continue;
      if (na || nb) return na ? -1 : 1;
      const int a = A[static_cast<std::size_t>(i)].AsInteger(), b = B[static_cast<std::size_t>(i)].AsInteger();
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  };
  struct Case {
    std::vector<TVariant> A, B;
    int Fields;
  };
  const std::vector<Case> cases = {
      {values({}), values({}), 0},
      {values({{4, TVariant(2)}}), values({}), 0},
      {values({{0, N}}), values({}), 0},
      {values({{0, N}}), values({{0, N}}), 0},
      {values({{0, N}, {3, TVariant(0)}}), values({{0, N}}), 0},
      {values({{5, N}}), values({}), 3},  // a null beyond the compared fields, in the same byte
      {values({{5, N}}), values({}), 6},
      {values({{7, N}}), values({{7, TVariant(-5)}}), 0},
      {values({{8, N}}), values({}), 0},  // the second byte of marks
      {values({{8, N}}), values({}), 8},
      {values({{8, TVariant(9)}}), values({{8, N}}), 9},
      {values({{2, TVariant(3)}, {8, N}}), values({{2, TVariant(2)}}), 0},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    auto a = f.KeyOf(*e, k.A), b = f.KeyOf(*e, k.B);
    EXPECT_EQ(e->CompareKey(a.data(), b.data(), k.Fields, 0), expected(k.A, k.B, k.Fields)) << "case " << c;
    EXPECT_EQ(e->CompareKey(b.data(), a.data(), k.Fields, 0), expected(k.B, k.A, k.Fields)) << "case " << c;
  }
}

// A key search compares the same pairs of texts again and again, and the results are remembered:
// every pair, asked twice and in both orders, answers as the collator itself does. The texts of
// one length differ from each other in one byte at every place (the words a remembered text is
// held in cover each byte, and a text under eight bytes, or one of more than 32 that is not
// remembered, as well), with "ch" (one letter after "h") and a capital among them.
TEST(DictKeyFieldEngines, RememberedCollationsAnswerAsTheCollatorDoes) {
  KeyFixture f;
  f.Fields().AddField("S", "", nxtShortString, 40, 0, false)->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  f.MakeKey().Add(0);
  auto e = TnxBaseKeyEngine::CreateFor(f.Key);
  const TnxCollator* collator = dynamic_cast<TnxCompKeyEngine*>(e.get())->KeyFieldEngine(0)->Collator();
  ASSERT_NE(collator, nullptr);
  auto expected = [&](const std::string& a, const std::string& b) {
    std::u16string x(a.begin(), a.end()), y(b.begin(), b.end());
    return collator->Compare(x.data(), static_cast<std::int32_t>(x.size()), y.data(), static_cast<std::int32_t>(y.size()));
  };
  int checked = 0;
  for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 36}) {
    std::vector<std::string> texts;
    std::string base;
    for (std::size_t i = 0; i < length; ++i) base += static_cast<char>('a' + (i * 7) % 26);
    texts.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      std::string t = base;
      t[at] = t[at] == 'c' ? 'd' : 'c';
      texts.push_back(t);
      if (at + 1 < length) {
        t[at + 1] = 'h';
        texts.push_back(t);
      }
      t = base;
      t[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[at])));
      texts.push_back(t);
    }
    std::vector<std::vector<std::uint8_t>> keys;
    for (const std::string& t : texts) keys.push_back(f.KeyOf(*e, {TVariant(t)}));
    for (int round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = 0; j < texts.size(); ++j) {
          ASSERT_EQ(e->CompareKey(keys[i].data(), keys[j].data()), expected(texts[i], texts[j]))
              << "'" << texts[i] << "' against '" << texts[j] << "', round " << round;
          ++checked;
        }
  }
  EXPECT_GT(checked, 10000);
}

// Texts of digits alone compare as the collator orders them, leading zeros, a text before its
// longer ones and the empty text among them; a text with anything but digits (a letter in either
// case, a blank, a sign) goes to the collator, whose order is not that of the bytes there.
TEST(DictKeyFieldEngines, TextsOfDigitsCollateAsTheCollatorOrdersThem) {
  for (bool ignoreCase : {true, false}) {
    KeyFixture f;
    f.Fields().AddField("S", "", nxtShortString, 40, 0, false)->AddLocaleDescriptor(nullptr)->SetLocale(1029);
    dynamic_cast<TnxTextKeyFieldDescriptor*>(f.MakeKey().Add(0, &TnxTextKeyFieldDescriptor::ItemClass()))
        ->SetIgnoreCase(ignoreCase);
    auto e = TnxBaseKeyEngine::CreateFor(f.Key);
    const TnxCollator* collator = dynamic_cast<TnxCompKeyEngine*>(e.get())->KeyFieldEngine(0)->Collator();
    ASSERT_NE(collator, nullptr);
    EXPECT_TRUE(collator->DigitsInByteOrder());
    auto expected = [&](const std::string& a, const std::string& b) {
      std::u16string x(a.begin(), a.end()), y(b.begin(), b.end());
      return collator->Compare(x.data(), static_cast<std::int32_t>(x.size()), y.data(), static_cast<std::int32_t>(y.size()));
    };
    std::vector<std::string> texts = {"", "0", "00", "007", "09", "1", "10", "100", "19", "2", "20", "300001",
                                      "300010", "3000010", "9", "99", "7501011234", "750101123"};
    for (std::uint32_t x = 12345; texts.size() < 60; x = x * 1103515245u + 12345u)
      texts.push_back(std::to_string(x % 1000003u).substr(0, 1 + x % 7));
    // Not digits alone: their order is the collator's, not the bytes'.
    for (const char* t : {"1a", "1B", "1b", "1A", "1 ", "1-2", "12a", "a1", "+1", "1.5", "1,5", "1/2"}) texts.push_back(t);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const auto ki = f.KeyOf(*e, {TVariant(texts[i])}), kj = f.KeyOf(*e, {TVariant(texts[j])});
        ASSERT_EQ(e->CompareKey(ki.data(), kj.data()), expected(texts[i], texts[j]))
            << "'" << texts[i] << "' against '" << texts[j] << "', ignoring case " << ignoreCase;
      }
  }
}

// A result remembered for a collator is not taken for another one made in its place later
// (often at the same address): one collation ignores case, the next does not.
TEST(DictKeyFieldEngines, ACollatorMadeAfterAnotherDoesNotTakeItsRememberedResults) {
  for (int round = 0; round < 6; ++round) {
    const bool ignoreCase = round % 2 == 0;
    KeyFixture f;
    f.Fields().AddField("S", "", nxtShortString, 20, 0, false)->AddLocaleDescriptor(nullptr)->SetLocale(1029);
    dynamic_cast<TnxTextKeyFieldDescriptor*>(f.MakeKey().Add(0, &TnxTextKeyFieldDescriptor::ItemClass()))
        ->SetIgnoreCase(ignoreCase);
    auto e = TnxBaseKeyEngine::CreateFor(f.Key);
    auto lower = f.KeyOf(*e, {TVariant("stromy")}), upper = f.KeyOf(*e, {TVariant("Stromy")});
    for (int again = 0; again < 2; ++again)
      EXPECT_EQ(e->CompareKey(lower.data(), upper.data()), ignoreCase ? 0 : -1) << "round " << round;
  }
}
