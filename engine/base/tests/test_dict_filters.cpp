// Filter engines: the hub and callback filters, and simple-expression filters with their stream
// form and the checks of expressions that come from outside.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/base/tests/test_dict_helpers.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

// A record layout: 1 Name (NullString 20), 2 Code (WideString 10), 3 N (Int32), 4 Price (Currency),
// 5 When (DateTime), 6 Flag (Boolean), 7 Short (ShortString 10), 8 Big (Int64).
struct FilterFixture {
  TnxDataDictionary Dict;
  FilterFixture() {
    TnxFieldsDescriptor& f = Fields();
    f.AddField("Name", "", nxtNullString, 20, 0, false);
    f.AddField("Code", "", nxtWideString, 10, 0, false);
    f.AddField("N", "", nxtInt32, 0, 0, false);
    f.AddField("Price", "", nxtCurrency, 0, 0, false);
    f.AddField("When", "", nxtDateTime, 0, 0, false);
    f.AddField("Flag", "", nxtBoolean, 0, 0, false);
    f.AddField("Short", "", nxtShortString, 10, 0, false);
    f.AddField("Big", "", nxtInt64, 0, 0, false);
  }
  TnxFieldsDescriptor& Fields() { return *Dict.FieldsDescriptor(); }
  std::vector<std::uint8_t> Record(const std::vector<TVariant>& aValues) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(Fields().RecordLength()));
    Fields().InitRecord(r.data());
    for (std::size_t i = 0; i < aValues.size(); ++i)
      Fields().fsdSetFieldByIndexAsVariant(r.data(), static_cast<std::int32_t>(i), aValues[i]);
    return r;
  }
  std::unique_ptr<TnxBaseFilterEngine> Engine(const TnxCANExpr& aExpr) {
    TnxSimpleExpressionFilterDescriptor d(aExpr, -1);
    auto e = TnxBaseFilterEngine::CreateFor(&d, &Fields());
    e->ActivateFilter(0);
    return e;
  }
  bool Matches(const TnxCANExpr& aExpr, const std::vector<TVariant>& aValues) {
    std::vector<std::uint8_t> r = Record(aValues);
    return Engine(aExpr)->MatchesBuffer(r.data());
  }
};

TnxCANExpr CompareFieldWith(TnxCANOperator aOp, std::uint16_t aField, const std::string& aName,
                            const std::function<std::uint16_t(TnxCANExprBuilder&)>& aConst, bool aIgnoreCase = false,
                            std::uint16_t aPartial = 0) {
  TnxCANExprBuilder b;
  std::uint16_t f = b.Field(aField, aName);
  std::uint16_t c = aConst(b);
  return b.Build(b.Compare(aOp, aIgnoreCase, aPartial, f, c));
}

void SetU16(TnxCANExpr& e, std::size_t aPos, std::uint16_t aValue) { std::memcpy(e.data() + aPos, &aValue, 2); }

}  // namespace

TEST(DictFilterEngines, HubsCollapseAndActivate) {
  FilterFixture fx;
  auto callback = [](void*, const std::uint8_t*) { return false; };
  TnxCallbackFilterDescriptor refuse(nullptr, callback);
  TnxCallbackFilterDescriptor none(nullptr, nullptr);

  TnxFilterEngineHub empty(nullptr, &fx.Fields());
  EXPECT_TRUE(empty.MatchesBuffer(nullptr));
  EXPECT_FALSE(empty.Active());
  EXPECT_FALSE(empty.IsEvalLocal());
  EXPECT_EQ(empty.ActivateFilter(0), 10050u);

  auto a = TnxBaseFilterEngine::CreateFor(&refuse, &fx.Fields());
  EXPECT_FALSE(a->IsEvalLocal());
  EXPECT_TRUE(a->IsEvalRemote());
  EXPECT_TRUE(a->MatchesBuffer(nullptr));  // inactive
  auto b = TnxBaseFilterEngine::CreateFor(&none, &fx.Fields());
  b->ActivateFilter(0);
  EXPECT_TRUE(b->MatchesBuffer(nullptr));  // no callback
  TnxFilterID idA = a->FilterID(), idB = b->FilterID();
  EXPECT_NE(idA, idB);

  std::unique_ptr<TnxBaseFilterEngine> hub = std::make_unique<TnxFilterEngineHub>(std::move(a), std::move(b));
  EXPECT_TRUE(hub->MatchesBuffer(nullptr));
  EXPECT_EQ(hub->ActivateFilter(idA), 0u);
  EXPECT_FALSE(hub->MatchesBuffer(nullptr));
  EXPECT_EQ(hub->ActivateFilter(12345), 10050u);
  // Removing one of two members leaves the other in the caller's variable.
  ASSERT_EQ(hub->RemoveFilter(idA, hub), 0u);
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->FilterID(), idB);

  // Three members stay a hub; a member of a nested hub is not found from outside.
  auto inner = std::make_unique<TnxFilterEngineHub>(TnxBaseFilterEngine::CreateFor(&refuse, &fx.Fields()),
                                                    TnxBaseFilterEngine::CreateFor(&none, &fx.Fields()));
  TnxFilterID nested = inner->fehGetFilter(0)->FilterID();
  auto outer = std::make_unique<TnxFilterEngineHub>(std::move(inner), TnxBaseFilterEngine::CreateFor(&none, &fx.Fields()));
  outer->AddFilter(TnxBaseFilterEngine::CreateFor(&none, &fx.Fields()));
  std::unique_ptr<TnxBaseFilterEngine> var = std::move(outer);
  EXPECT_EQ(var->RemoveFilter(nested, var), 10050u);
  EXPECT_EQ(var->ActivateFilter(0), 0u);
  auto* asHub = dynamic_cast<TnxFilterEngineHub*>(var.get());
  ASSERT_NE(asHub, nullptr);
  EXPECT_TRUE(dynamic_cast<TnxFilterEngineHub*>(asHub->fehGetFilter(0))->fehGetFilter(0)->Active());
  EXPECT_FALSE(var->MatchesBuffer(nullptr));
  TnxFilterID last = asHub->fehGetFilter(2)->FilterID();
  ASSERT_EQ(var->RemoveFilter(last, var), 0u);
  EXPECT_NE(dynamic_cast<TnxFilterEngineHub*>(var.get()), nullptr);

  // A duplicate keeps the members' activity.
  auto dup = var->Duplicate(&fx.Fields());
  EXPECT_FALSE(dup->MatchesBuffer(nullptr));

  std::string msg;
  struct TnxOddDescriptor : TnxBaseFilterDescriptor {};
  TnxOddDescriptor odd;
  EXPECT_EQ(ErrorOf([&] { TnxBaseFilterEngine::CreateFor(&odd, &fx.Fields()); }, &msg), 15503u);
  EXPECT_EQ(msg, "Unknown Filter engine: \"TnxBaseFilterEngine\"");
}

TEST(DictSimpleExpressionFilter, ComparisonsFollowTheTypes) {
  FilterFixture fx;
  auto ansi = [](const std::string& s) { return [s](TnxCANExprBuilder& b) { return b.ConstAnsi(s); }; };
  auto wide = [](const std::string& s) { return [s](TnxCANExprBuilder& b) { return b.ConstWide(s); }; };
  auto i32 = [](std::int32_t v) { return [v](TnxCANExprBuilder& b) { return b.ConstInt32(v); }; };
  auto dbl = [](double v) { return [v](TnxCANExprBuilder& b) { return b.ConstDouble(v); }; };

  // Null orders first.
  EXPECT_FALSE(fx.Matches(CompareFieldWith(nxcoEq, 3, "N", i32(5)), {}));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLt, 3, "N", i32(5)), {}));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoGe, 3, "N", i32(5)), {TVariant(), TVariant(), TVariant(5)}));
  // Integers of other widths.
  std::uint32_t big = 4000000000u;
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLt, 8, "Big", [&](TnxCANExprBuilder& b) { return b.Const(nxccWord32, &big, 4); }),
                         {TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(7)}));
  // Currency against a double.
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 4, "Price", dbl(12.5)),
                         {TVariant(), TVariant(), TVariant(), TVariant::FromCurrency(125000)}));

  // Texts: equality is exact, ordering by the Czech locale, like is containment.
  std::vector<TVariant> rec = {TVariant("xaby"), TVariant("Smith")};
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLike, 1, "Name", ansi("ab")), rec));
  EXPECT_FALSE(fx.Matches(CompareFieldWith(nxcoLike, 1, "Name", ansi("")), rec));
  EXPECT_FALSE(fx.Matches(CompareFieldWith(nxcoLike, 1, "Name", ansi("AB")), rec));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLike, 1, "Name", ansi("AB"), true), rec));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 2, "Code", wide("Smi"), false, 3), rec));
  EXPECT_FALSE(fx.Matches(CompareFieldWith(nxcoEq, 2, "Code", wide("SMITH")), rec));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 2, "Code", wide("SMITH"), true), rec));
  std::vector<TVariant> lower = {TVariant("a")};
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLt, 1, "Name", ansi("B")), lower));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoLt, 1, "Name", ansi("\xC4\x8D" "aj")), {TVariant("cukr")}));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoGt, 1, "Name", ansi("hrad")), {TVariant("chata")}));
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 7, "Short", ansi("abc")),
                         {TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant("abc")}));

  // A time of day against a date-time on 30 December 1899 compares by the time.
  std::int32_t noon = 12 * 3600 * 1000;
  std::vector<TVariant> at = {TVariant(), TVariant(), TVariant(), TVariant(),
                              TVariant::FromDate(EncodeDateTime(1899, 12, 30, 12, 0, 0, 0))};
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 5, "When", [&](TnxCANExprBuilder& b) { return b.Const(nxccTime, &noon, 4); }), at));
  std::int16_t yes = 1;
  EXPECT_TRUE(fx.Matches(CompareFieldWith(nxcoEq, 6, "Flag", [&](TnxCANExprBuilder& b) { return b.Const(nxccBoolean, &yes, 2); }),
                         {TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(true)}));
}

TEST(DictSimpleExpressionFilter, ConditionsAndEvaluationErrors) {
  FilterFixture fx;
  TnxCANExprBuilder b;
  std::uint16_t blank = b.Unary(nxcoIsBlank, b.Field(3, "N"));
  std::uint16_t big = b.Compare(nxcoGt, false, 0, b.Field(3, "N"), b.ConstInt32(10));
  TnxCANExpr orExpr = b.Build(b.Binary(nxcoOr, blank, big));
  EXPECT_TRUE(fx.Matches(orExpr, {}));
  EXPECT_TRUE(fx.Matches(orExpr, {TVariant(), TVariant(), TVariant(11)}));
  EXPECT_FALSE(fx.Matches(orExpr, {TVariant(), TVariant(), TVariant(10)}));

  TnxCANExprBuilder n;
  TnxCANExpr notExpr = n.Build(n.Unary(nxcoNot, n.Compare(nxcoEq, false, 0, n.Field(3, "N"), n.ConstInt32(1))));
  EXPECT_TRUE(fx.Matches(notExpr, {TVariant(), TVariant(), TVariant(2)}));
  EXPECT_FALSE(fx.Matches(notExpr, {TVariant(), TVariant(), TVariant(1)}));

  // An empty expression and an inactive engine let every record pass.
  TnxSimpleExpressionFilterDescriptor emptyDesc(TnxCANExpr{}, -1);
  auto emptyEngine = TnxBaseFilterEngine::CreateFor(&emptyDesc, &fx.Fields());
  emptyEngine->ActivateFilter(0);
  EXPECT_TRUE(emptyEngine->MatchesBuffer(nullptr));
  auto inactive = fx.Engine(notExpr);
  inactive->DeactivateFilter(0);
  std::vector<std::uint8_t> one = fx.Record({TVariant(), TVariant(), TVariant(1)});
  EXPECT_TRUE(inactive->MatchesBuffer(one.data()));

  // A comparison that cannot be made is reported, not taken as "no match".
  TnxCANExpr mismatch = CompareFieldWith(nxcoEq, 3, "N", [](TnxCANExprBuilder& c) { return c.ConstAnsi("5"); });
  std::vector<std::uint8_t> rec = fx.Record({TVariant(), TVariant(), TVariant(5)});
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { fx.Engine(mismatch)->MatchesBuffer(rec.data()); }, &msg), 12289u);
  EXPECT_EQ(msg, "The filter cannot compare a field of type 8 with a constant of type 1");

  // A field the record layout does not have is refused before the filter is used.
  TnxCANExprBuilder u;
  TnxCANExpr unknown = u.Build(u.Unary(nxcoIsBlank, u.Field(9, "Nine")));
  EXPECT_EQ(ErrorOf([&] { fx.Engine(unknown); }, &msg), 9986u);
  EXPECT_EQ(msg, "Invalid filter expression: field 9 (Nine) does not exist");
}

TEST(DictSimpleExpressionFilter, DamagedExpressionsAreRefused) {
  FilterFixture fx;
  TnxCANExprBuilder b;
  TnxCANExpr good = b.Build(b.Compare(nxcoEq, false, 0, b.Field(3, "N"), b.ConstInt32(1)));
  EXPECT_EQ(ErrorOf([&] { nxCheckCANExpr(good, &fx.Fields(), 15498); }), 0u);

  struct Case {
    const char* what;
    std::function<void(TnxCANExpr&)> damage;
  };
  const Case cases[] = {
      {"size", [](TnxCANExpr& e) { SetU16(e, 2, static_cast<std::uint16_t>(e.size() + 1)); }},
      {"node area", [](TnxCANExpr& e) { SetU16(e, 6, static_cast<std::uint16_t>(e.size())); }},
      {"literal pool", [](TnxCANExpr& e) { SetU16(e, 8, 5); }},
      {"child offset", [](TnxCANExpr& e) { SetU16(e, nxCANHeaderSize + 8 + 4, 60000); }},
      {"cycle", [](TnxCANExpr& e) { SetU16(e, nxCANHeaderSize + 8 + 4, 0); }},
      {"class", [](TnxCANExpr& e) { e[nxCANHeaderSize] = 6; }},
      {"operator", [](TnxCANExpr& e) { e[nxCANHeaderSize + 4] = 9; }},
      {"short header", [](TnxCANExpr& e) { e.resize(6); }},
  };
  for (const Case& c : cases) {
    TnxCANExpr bad = good;
    c.damage(bad);
    EXPECT_EQ(ErrorOf([&] { nxCheckCANExpr(bad, nullptr, 15498); }), 15498u) << c.what;
  }
  // Nesting deeper than the bound: a chain of NOT nodes.
  TnxCANExprBuilder deep;
  std::uint16_t node = deep.Field(3, "N");
  for (int i = 0; i < nxMaxCANDepth + 1; ++i) node = deep.Unary(nxcoNot, node);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { nxCheckCANExpr(deep.Build(node), nullptr, 15498); }, &msg), 15498u);
  EXPECT_EQ(msg, "Invalid filter expression: nested too deep");
}

TEST(DictSimpleExpressionFilter, StreamForms) {
  TnxCANExprBuilder b;
  TnxCANExpr expr = b.Build(b.Compare(nxcoEq, false, 0, b.Field(3, "N"), b.ConstInt32(1)));
  auto roundTrip = [](TnxSimpleExpressionFilterDescriptor& d, std::uint32_t aVersion, std::uint8_t& aLayout) {
    TnxMemoryStream s;
    EXPECT_EQ(d.WriteToStream(s, aVersion), 0u);
    TnxBytes bytes(s.Memory(), s.Memory() + s.Size());
    aLayout = bytes[1 + bytes[0]];
    s.Seek(0, soBeginning);
    std::unique_ptr<TnxBaseFilterDescriptor> back;
    EXPECT_EQ(TnxBaseFilterDescriptor::CreateFromStream(s, back), 0u);
    return std::unique_ptr<TnxSimpleExpressionFilterDescriptor>(
        dynamic_cast<TnxSimpleExpressionFilterDescriptor*>(back.release()));
  };
  std::uint8_t layout = 0;
  TnxSimpleExpressionFilterDescriptor plain(expr, -1);
  auto back = roundTrip(plain, nxEngineVersion, layout);
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(back->Expression(), expr);
  EXPECT_EQ(back->CodePage(), -1);
  TnxSimpleExpressionFilterDescriptor withCp(expr, 1250);
  back = roundTrip(withCp, 30002, layout);
  EXPECT_EQ(layout, 4);
  EXPECT_EQ(back->CodePage(), 1250);
  EXPECT_EQ(back->FilterText(), "");
  TnxSimpleExpressionFilterDescriptor withText(expr, 1250, "N = 1 ěščř");
  back = roundTrip(withText, 30001, layout);
  EXPECT_EQ(layout, 3);
  EXPECT_EQ(back->FilterText(), "N = 1 ěščř");
  EXPECT_EQ(back->CodePage(), -1);

  // The 8-bit text of version 2, and damaged forms.
  auto streamOf = [&](std::uint8_t aVersion, const std::string& aTail) {
    TnxMemoryStream s;
    std::string name = "TnxSimpleExpressionFilterDescriptor";
    s.WriteUInt8(static_cast<std::uint8_t>(name.size()));
    s.WriteBuffer(name.data(), static_cast<std::int64_t>(name.size()));
    s.WriteUInt8(aVersion);
    s.WriteUInt16(static_cast<std::uint16_t>(expr.size()));
    s.WriteBuffer(expr.data(), static_cast<std::int64_t>(expr.size()));
    s.WriteBuffer(aTail.data(), static_cast<std::int64_t>(aTail.size()));
    s.Seek(0, soBeginning);
    std::unique_ptr<TnxBaseFilterDescriptor> d;
    TnxErrorCode code = TnxBaseFilterDescriptor::CreateFromStream(s, d);
    return std::make_pair(code, std::move(d));
  };
  auto v2 = streamOf(2, std::string("\x03\x00" "N=1", 5));
  ASSERT_EQ(v2.first, 0u);
  EXPECT_EQ(dynamic_cast<TnxSimpleExpressionFilterDescriptor*>(v2.second.get())->FilterText(), "N=1");
  EXPECT_EQ(streamOf(5, "").first, 15498u);
  EXPECT_EQ(streamOf(0, "").first, 15498u);
  EXPECT_EQ(streamOf(2, std::string("\x09\x00" "N=1", 5)).first, 15498u);
}

TEST(DictSimpleExpressionFilter, KeyFiltersTravelWithTheDictionary) {
  FilterFixture fx;
  TnxIndexDescriptor* idx = fx.Dict.IndicesDescriptor()->AddIndex("ByN", 0, idAll, "");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  key->Add(2);
  TnxCANExprBuilder b;
  key->SetFilter(std::make_unique<TnxSimpleExpressionFilterDescriptor>(
      b.Build(b.Compare(nxcoGt, false, 0, b.Field(3, "N"), b.ConstInt32(0))), -1, "N > 0"));
  auto back = DictFromBytes(DictBytes(fx.Dict, nxEngineVersion));
  EXPECT_TRUE(back->IsEqual(&fx.Dict));
  auto* backKey = back->IndicesDescriptor()->IndexDescriptor(1)->KeyDescriptor();
  auto* filter = dynamic_cast<TnxSimpleExpressionFilterDescriptor*>(backKey->Filter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->FilterText(), "N > 0");
  // The index leaves out the records its filter refuses.
  auto engine = TnxBaseKeyEngine::CreateFor(backKey);
  std::vector<std::uint8_t> neg = fx.Record({TVariant(), TVariant(), TVariant(-1)});
  std::vector<std::uint8_t> pos = fx.Record({TVariant(), TVariant(), TVariant(1)});
  std::vector<std::uint8_t> k(engine->KeyLength());
  EXPECT_EQ(engine->BuildKey(neg.data(), k.data(), false, 0), 1u);
  EXPECT_EQ(engine->BuildKey(pos.data(), k.data(), false, 0), 0u);
  // Key filters read keys: the key engine serves as the fields source.
  TnxSimpleExpressionFilterDescriptor onKey(b.Build(b.Compare(nxcoEq, false, 0, b.Field(1, "N"), b.ConstInt32(1))), -1);
  auto keyFilter = TnxBaseFilterEngine::CreateFor(&onKey, engine.get());
  keyFilter->ActivateFilter(0);
  EXPECT_TRUE(keyFilter->MatchesBuffer(k.data()));
  // Old clients cannot receive a key filter.
  EXPECT_EQ(ErrorOf([&] { DictBytes(fx.Dict, 19999); }), 12039u);
}

// A key engine picks a filter's fields by their names, whatever numbers the expression gives: each
// field node of an expression evaluated many times keeps its own name.
TEST(DictSimpleExpressionFilter, KeyFieldsArePickedByEachNodesName) {
  FilterFixture fx;
  TnxIndexDescriptor* idx = fx.Dict.IndicesDescriptor()->AddIndex("ByBigN", 0, idAll, "");
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  key->Add(7);  // key field 1: Big
  key->Add(2);  // key field 2: N
  auto engine = TnxBaseKeyEngine::CreateFor(key);
  TnxCANExprBuilder b;
  // The numbers name the record's fields 1 and 2 (Name, Code); the key has Big and N there.
  const std::uint16_t nPositive = b.Compare(nxcoGt, false, 0, b.Field(1, "N"), b.ConstInt32(0));
  const std::uint16_t bigSmall = b.Compare(nxcoLt, false, 0, b.Field(2, "Big"), b.ConstInt32(5));
  TnxSimpleExpressionFilterDescriptor d(b.Build(b.Binary(nxcoAnd, nPositive, bigSmall)), -1);
  auto filter = TnxBaseFilterEngine::CreateFor(&d, engine.get());
  filter->ActivateFilter(0);
  struct TCase {
    std::int32_t N;
    std::int64_t Big;
    bool Passes;
  };
  const TCase cases[] = {{1, 3, true}, {1, 7, false}, {-1, 3, false}, {-1, 7, false}, {4, 4, true}};
  for (int round = 0; round < 2; ++round)
    for (const TCase& c : cases) {
      std::vector<std::uint8_t> rec =
          fx.Record({TVariant(), TVariant(), TVariant(c.N), TVariant(), TVariant(), TVariant(), TVariant(), TVariant(c.Big)});
      std::vector<std::uint8_t> k(engine->KeyLength());
      engine->BuildKey(rec.data(), k.data(), false, 0);
      EXPECT_EQ(filter->MatchesBuffer(k.data()), c.Passes) << "N=" << c.N << " Big=" << c.Big << " round " << round;
    }
}

namespace {

// Forwards to a record layout. With Named set it names that layout, so a filter reads the fields
// from their places in it; without, the filter asks for every field of every record.
struct TForwardingSource : InxFieldsSource {
  TnxFieldsDescriptor* Layout = nullptr;
  bool Named = true;
  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override {
    return Layout->GetFieldForFilter(aField, aName, aData, aType, aSize, aIsNull, aValue, aCodePage);
  }
  TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override {
    return Layout->fsdGetFieldByIndexAsVariant(aData, aField);
  }
  std::int32_t GetFieldFromName(const std::string& aName) override { return Layout->GetFieldFromName(aName); }
  std::int32_t GetFieldCount() override { return Layout->GetFieldCount(); }
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override { return Layout->GetFieldDescriptor(aField); }
  TnxFieldsDescriptor* FilterRecordLayout() override { return Named ? Layout : nullptr; }
};

}  // namespace

// A filter reading fields from their places in a named layout decides every record as one that
// asks the source for each field: nulls (ordered first), integers, texts and a short string whose
// length byte claims more than its room.
TEST(DictSimpleExpressionFilter, FieldPlacesDecideAsTheSourceDoes) {
  FilterFixture fx;
  auto i32 = [](std::int32_t v) { return [v](TnxCANExprBuilder& b) { return b.ConstInt32(v); }; };
  auto ansi = [](const std::string& s) { return [s](TnxCANExprBuilder& b) { return b.ConstAnsi(s); }; };
  TnxCANExprBuilder nb;
  const std::vector<std::pair<const char*, TnxCANExpr>> exprs = {
      {"N > 10", CompareFieldWith(nxcoGt, 3, "N", i32(10))},
      {"Big <= 5", CompareFieldWith(nxcoLe, 8, "Big", i32(5))},
      {"Name = 'ab'", CompareFieldWith(nxcoEq, 1, "Name", ansi("ab"))},
      {"Short = 'abc'", CompareFieldWith(nxcoEq, 7, "Short", ansi("abc"))},
      {"Short = 'abcdefghij'", CompareFieldWith(nxcoEq, 7, "Short", ansi("abcdefghij"))},
      {"N blank", nb.Build(nb.Unary(nxcoIsBlank, nb.Field(3, "N")))},
  };
  std::vector<std::vector<std::uint8_t>> records = {
      fx.Record({}),
      fx.Record({TVariant("ab"), TVariant(), TVariant(11), TVariant(), TVariant(), TVariant(), TVariant("abc"),
                 TVariant(static_cast<std::int64_t>(5))}),
      fx.Record({TVariant("abc"), TVariant(), TVariant(10), TVariant(), TVariant(), TVariant(), TVariant("abcdefghij"),
                 TVariant(static_cast<std::int64_t>(6))}),
  };
  // A damaged length byte: the text still ends at the field's room of ten.
  std::vector<std::uint8_t> damaged = records[2];
  damaged[static_cast<std::size_t>(fx.Fields().FieldDescriptor(6)->Offset())] = 200;
  records.push_back(damaged);
  // Expected per record (rows) and condition (columns).
  const std::vector<std::vector<bool>> want = {
      {false, true, false, false, false, true},
      {true, true, true, true, false, false},
      {false, false, false, false, true, false},
      {false, false, false, false, true, false},
  };
  TForwardingSource placed, asked;
  placed.Layout = asked.Layout = &fx.Fields();
  asked.Named = false;
  for (std::size_t e = 0; e < exprs.size(); ++e) {
    TnxSimpleExpressionFilterDescriptor d(exprs[e].second, -1);
    auto fast = TnxBaseFilterEngine::CreateFor(&d, &placed);
    auto slow = TnxBaseFilterEngine::CreateFor(&d, &asked);
    fast->ActivateFilter(0);
    slow->ActivateFilter(0);
    for (std::size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(fast->MatchesBuffer(records[r].data()), want[r][e]) << exprs[e].first << ", record " << r;
      EXPECT_EQ(slow->MatchesBuffer(records[r].data()), want[r][e]) << exprs[e].first << ", record " << r;
    }
  }
}

// A source whose layout changes between records is followed: the field is read from its place in
// the layout the source names for that record.
TEST(DictSimpleExpressionFilter, FieldPlacesFollowTheSourcesLayout) {
  FilterFixture fx;
  // The same field numbers in another order: field 3 "N" stands after a longer text here.
  TnxDataDictionary other;
  TnxFieldsDescriptor& o = *other.FieldsDescriptor();
  o.AddField("Name", "", nxtNullString, 60, 0, false);
  o.AddField("Code", "", nxtWideString, 30, 0, false);
  o.AddField("N", "", nxtInt32, 0, 0, false);
  ASSERT_NE(o.FieldDescriptor(2)->Offset(), fx.Fields().FieldDescriptor(2)->Offset());
  auto recordOf = [](TnxFieldsDescriptor& f, std::int32_t n) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f.RecordLength()));
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 2, TVariant(n));
    return r;
  };
  TForwardingSource source;
  source.Layout = &fx.Fields();
  TnxSimpleExpressionFilterDescriptor d(CompareFieldWith(nxcoGt, 3, "N", [](TnxCANExprBuilder& b) { return b.ConstInt32(10); }), -1);
  auto filter = TnxBaseFilterEngine::CreateFor(&d, &source);
  filter->ActivateFilter(0);
  std::vector<std::uint8_t> small = recordOf(fx.Fields(), 3), large = recordOf(o, 20);
  EXPECT_FALSE(filter->MatchesBuffer(small.data()));
  source.Layout = &o;
  EXPECT_TRUE(filter->MatchesBuffer(large.data()));
  source.Layout = &fx.Fields();
  EXPECT_FALSE(filter->MatchesBuffer(small.data()));
}

// An engine takes a filter differing only in its integer constants' values, as a new engine of it
// would decide and with a new number; any other difference is refused and leaves it unchanged.
TEST(DictSimpleExpressionFilter, RebindTakesNewIntegersOnly) {
  FilterFixture fx;
  auto between = [](std::int32_t lo, std::int32_t hi, const std::string& name = "ab") {
    TnxCANExprBuilder b;
    const std::uint16_t l = b.Compare(nxcoGe, false, 0, b.Field(3, "N"), b.ConstInt32(lo));
    const std::uint16_t h = b.Compare(nxcoLe, false, 0, b.Field(3, "N"), b.ConstInt32(hi));
    const std::uint16_t t = b.Compare(nxcoEq, false, 0, b.Field(1, "Name"), b.ConstAnsi(name));
    return b.Build(b.Binary(nxcoAnd, b.Binary(nxcoAnd, l, h), t));
  };
  auto record = [&](std::int32_t n) { return fx.Record({TVariant("ab"), TVariant(), TVariant(n)}); };
  TnxSimpleExpressionFilterDescriptor first(between(1, 5), -1);
  auto base = TnxBaseFilterEngine::CreateFor(&first, &fx.Fields());
  auto* engine = dynamic_cast<TnxSimpleExpressionFilterEngine*>(base.get());
  ASSERT_NE(engine, nullptr);
  engine->ActivateFilter(0);
  EXPECT_TRUE(engine->MatchesBuffer(record(3).data()));
  const TnxFilterID firstID = engine->FilterID();

  TnxSimpleExpressionFilterDescriptor moved(between(10, 20), -1, "N between 10 and 20");
  ASSERT_TRUE(engine->Rebind(&moved));
  EXPECT_NE(engine->FilterID(), firstID);
  EXPECT_FALSE(engine->Active());
  engine->ActivateFilter(0);
  for (std::int32_t n : {3, 9, 10, 15, 20, 21}) EXPECT_EQ(engine->MatchesBuffer(record(n).data()), n >= 10 && n <= 20) << n;
  EXPECT_EQ(dynamic_cast<TnxSimpleExpressionFilterDescriptor&>(*engine->CreateDescriptor()).Expression(), between(10, 20));

  // Another text, another operator, another field or another code page is another filter.
  TnxCANExprBuilder o;
  const TnxCANExpr otherOp = [&] {
    const std::uint16_t l = o.Compare(nxcoGt, false, 0, o.Field(3, "N"), o.ConstInt32(1));
    const std::uint16_t h = o.Compare(nxcoLe, false, 0, o.Field(3, "N"), o.ConstInt32(5));
    const std::uint16_t t = o.Compare(nxcoEq, false, 0, o.Field(1, "Name"), o.ConstAnsi("ab"));
    return o.Build(o.Binary(nxcoAnd, o.Binary(nxcoAnd, l, h), t));
  }();
  TnxSimpleExpressionFilterDescriptor text(between(1, 5, "xy"), -1), op(otherOp, -1), cp(between(1, 5), 1250);
  TnxSimpleExpressionFilterDescriptor field(CompareFieldWith(nxcoGe, 8, "Big", [](TnxCANExprBuilder& b) { return b.ConstInt32(1); }), -1);
  for (TnxSimpleExpressionFilterDescriptor* d : {&text, &op, &cp, &field}) EXPECT_FALSE(engine->Rebind(d));
  EXPECT_TRUE(engine->Active());
  EXPECT_TRUE(engine->MatchesBuffer(record(15).data()));
  EXPECT_FALSE(engine->MatchesBuffer(record(3).data()));
}

// An AND of null tests and comparisons of fields with constants, read straight from the places of
// a named layout, decides every record as the general walk that asks the source for each field:
// integers of several widths, fractions within the tolerance, times, nulls on either side of every
// operator, and conditions that the flat form cannot take (an OR, a text, a constant of another
// kind, which the walk refuses) left to the walk.
TEST(DictSimpleExpressionFilter, ConjunctionsDecideAsTheWalk) {
  TnxDataDictionary dict;
  TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
  f.AddField("B", "", nxtByte, 0, 0, false);
  f.AddField("S", "", nxtInt16, 0, 0, false);
  f.AddField("W", "", nxtWord32, 0, 0, false);
  f.AddField("Big", "", nxtInt64, 0, 0, false);
  f.AddField("D", "", nxtDouble, 0, 0, false);
  f.AddField("When", "", nxtDateTime, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 10, 0, false);
  // A time in days, as records hold it; 10 ms after it is within the tolerance of a comparison of
  // times, as 5e-17 is of a comparison of fractions with 0.
  const double day = 45000.0;
  auto record = [&](const std::vector<TVariant>& aValues) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(f.RecordLength()));
    f.InitRecord(r.data());
    for (std::size_t i = 0; i < aValues.size(); ++i)
      f.fsdSetFieldByIndexAsVariant(r.data(), static_cast<std::int32_t>(i), aValues[i]);
    return r;
  };
  std::vector<std::vector<std::uint8_t>> records = {record({})};
  for (std::int64_t n : {-3, 0, 7, 8, 9, 250})
    for (double d : {-1.5, 5e-17, 2.0, 2.5})
      for (double t : {day - 1, day, day + 10.0 / 86400000, day + 0.5})
        records.push_back(record({TVariant(static_cast<std::int32_t>(n & 0xFF)), TVariant(static_cast<std::int32_t>(n)),
                                  TVariant(static_cast<std::int64_t>(n < 0 ? 0 : n)), TVariant(n), TVariant(d),
                                  TVariant::FromDate(TDateTime(t)), TVariant("ab")}));
  // Some fields null in otherwise full records.
  for (std::size_t i = 0; i < 7; ++i) {
    std::vector<TVariant> v = {TVariant(8), TVariant(8), TVariant(static_cast<std::int64_t>(8)), TVariant(static_cast<std::int64_t>(8)),
                               TVariant(2.0), TVariant::FromDate(TDateTime(day)), TVariant("ab")};
    v[i] = TVariant();
    records.push_back(record(v));
  }
  const double whenMs = (day + 693594.0) * 86400000.0;
  using TMake = std::function<TnxCANExpr()>;
  auto cmp = [](TnxCANExprBuilder& b, TnxCANOperator aOp, std::uint16_t aField, const char* aName, std::uint16_t aConst) {
    return b.Compare(aOp, false, 0, b.Field(aField, aName), aConst);
  };
  std::vector<std::pair<std::string, TMake>> exprs;
  const std::vector<std::pair<TnxCANOperator, const char*>> ops = {
      {nxcoEq, "="}, {nxcoNe, "<>"}, {nxcoGt, ">"}, {nxcoLt, "<"}, {nxcoGe, ">="}, {nxcoLe, "<="}, {nxcoLike, "like"}};
  for (const auto& [op, text] : ops) {
    exprs.push_back({std::string("B ") + text + " 8", [&, op = op] {
                       TnxCANExprBuilder b;
                       return b.Build(cmp(b, op, 1, "B", b.ConstInt32(8)));
                     }});
    exprs.push_back({std::string("D ") + text + " 2", [&, op = op] {
                       TnxCANExprBuilder b;
                       return b.Build(cmp(b, op, 5, "D", b.ConstDouble(2.0)));
                     }});
    exprs.push_back({std::string("D ") + text + " 0", [&, op = op] {
                       TnxCANExprBuilder b;
                       return b.Build(cmp(b, op, 5, "D", b.ConstDouble(0.0)));
                     }});
    exprs.push_back({std::string("When ") + text + " day", [&, op = op] {
                       TnxCANExprBuilder b;
                       return b.Build(cmp(b, op, 6, "When", b.Const(nxccDateTime, &whenMs, 8)));
                     }});
    exprs.push_back({std::string("Big ") + text + " 8 as binary", [&, op = op] {
                       TnxCANExprBuilder b;
                       const std::int64_t v = 8;
                       const std::uint16_t c = b.Const(nxccInt64, &v, 8);
                       return b.Build(b.Binary(op, b.Field(4, "Big"), c));
                     }});
  }
  // The rectangle of a map read with its expiry, each comparison guarded by its field's null test.
  exprs.push_back({"rectangle and expiry", [&] {
                     TnxCANExprBuilder b;
                     auto guarded = [&](TnxCANOperator aOp, std::uint16_t aField, const char* aName, std::uint16_t aConst) {
                       const std::uint16_t nn = b.Unary(nxcoNotBlank, b.Field(aField, aName));
                       return b.Binary(nxcoAnd, nn, cmp(b, aOp, aField, aName, aConst));
                     };
                     const std::int64_t lo = 0, hi = 9;
                     std::uint16_t e = guarded(nxcoGe, 2, "S", b.Const(nxccInt64, &lo, 8));
                     e = b.Binary(nxcoAnd, e, guarded(nxcoLe, 3, "W", b.Const(nxccInt64, &hi, 8)));
                     e = b.Binary(nxcoAnd, e, guarded(nxcoGt, 4, "Big", b.ConstInt32(-1)));
                     e = b.Binary(nxcoAnd, e, guarded(nxcoGt, 6, "When", b.Const(nxccDateTime, &whenMs, 8)));
                     return b.Build(e);
                   }});
  exprs.push_back({"S is null and D < 2.5", [&] {
                     TnxCANExprBuilder b;
                     return b.Build(b.Binary(nxcoAnd, b.Unary(nxcoIsBlank, b.Field(2, "S")), cmp(b, nxcoLt, 5, "D", b.ConstDouble(2.5))));
                   }});
  exprs.push_back({"B = 8 or D > 2", [&] {
                     TnxCANExprBuilder b;
                     return b.Build(b.Binary(nxcoOr, cmp(b, nxcoEq, 1, "B", b.ConstInt32(8)), cmp(b, nxcoGt, 5, "D", b.ConstDouble(2.0))));
                   }});
  exprs.push_back({"W >= 7 and Name = 'ab'", [&] {
                     TnxCANExprBuilder b;
                     return b.Build(b.Binary(nxcoAnd, cmp(b, nxcoGe, 3, "W", b.ConstInt32(7)), cmp(b, nxcoEq, 7, "Name", b.ConstAnsi("ab"))));
                   }});
  TForwardingSource placed, asked;
  placed.Layout = asked.Layout = &f;
  asked.Named = false;
  for (const auto& [name, make] : exprs) {
    TnxSimpleExpressionFilterDescriptor d(make(), -1);
    auto fast = TnxBaseFilterEngine::CreateFor(&d, &placed);
    auto slow = TnxBaseFilterEngine::CreateFor(&d, &asked);
    fast->ActivateFilter(0);
    slow->ActivateFilter(0);
    int passed = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
      const bool want = slow->MatchesBuffer(records[r].data());
      passed += want;
      EXPECT_EQ(fast->MatchesBuffer(records[r].data()), want) << name << ", record " << r;
    }
    // Every condition keeps some records and drops others, so each says something.
    EXPECT_GT(passed, 0) << name;
    EXPECT_LT(passed, static_cast<int>(records.size())) << name;
  }
  // A fraction's field against a whole-number constant cannot be compared: both forms refuse it.
  TnxCANExprBuilder b;
  TnxSimpleExpressionFilterDescriptor mixed(b.Build(cmp(b, nxcoGt, 5, "D", b.ConstInt32(2))), -1);
  auto fast = TnxBaseFilterEngine::CreateFor(&mixed, &placed);
  fast->ActivateFilter(0);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { fast->MatchesBuffer(records[1].data()); }, &msg), 12289u);
  EXPECT_EQ(msg, "The filter cannot compare a field of type 12 with a constant of type 6");
}
