// Default-value engines, validation engines and SQL filters (the SQL engine is a test double
// behind the statement classes).

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdSqlFilter.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/base/nxsdValidationEngine.h"
#include "engine/base/tests/test_dict_helpers.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::dicttest;

namespace {

struct TestCursor : InxCursorContext {
  std::string User = "Alena Nováková";
  std::string UserName() const override { return User; }
};

std::vector<std::uint8_t> NewRecord(TnxFieldsDescriptor& aFields) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(aFields.RecordLength()));
  aFields.InitRecord(r.data());
  return r;
}

TDateTime FixedNow() { return EncodeDateTime(2024, 5, 13, 8, 30, 15, 250); }

// A CHECK statement that understands "F > n" and "F <> OLD$F" over integer fields, and "RAISE".
class TestCheckStatement : public TnxBaseSqlCheckStatement {
public:
  TestCheckStatement(TnxFieldsDescriptor* aFields, TnxFieldDescriptor* aField, InxCursorContext* aCursor,
                     const WideString& aText)
      : TnxBaseSqlCheckStatement(aFields, aField, aCursor, aText), FText(Utf16ToUtf8(aText)) {}
  bool Evaluate() override {
    if (FText == "RAISE") throw EConvertError("division by zero");
    TnxFieldType t;
    std::int32_t size, dec;
    TnxLocaleDescriptor* l;
    auto sp = FText.find(' ');
    std::string left = FText.substr(0, sp), op = FText.substr(sp + 1, FText.find(' ', sp + 1) - sp - 1),
                right = FText.substr(FText.rfind(' ') + 1);
    TVariant a = GetCheckColumn(ResolveCheckColumn(left, t, size, dec, l));
    TVariant b = right.rfind("OLD$", 0) == 0 || right == "OLD" ? GetCheckColumn(ResolveCheckColumn(right, t, size, dec, l))
                                                                 : TVariant(std::stoi(right));
    if (a.IsNull() || b.IsNull()) return true;
    return op == ">" ? a.AsInteger() > b.AsInteger() : a.AsInteger() != b.AsInteger();
  }

private:
  std::string FText;
};

// A filter statement that matches records whose integer field N equals 7, and raises on 0.
class TestFilterStatement : public TnxBaseSqlFilterStatement {
public:
  using TnxBaseSqlFilterStatement::TnxBaseSqlFilterStatement;
  bool Evaluate() override {
    TnxFieldType t;
    std::int32_t size, dec;
    TnxLocaleDescriptor* l;
    TVariant v = GetExternalColumn(ResolveExternalColumn("N", t, size, dec, l));
    if (!v.IsNull() && v.AsInteger() == 0) throw EConvertError("division by zero");
    return !v.IsNull() && v.AsInteger() == 7;
  }
};

}  // namespace

TEST(DictDefaultValueEngines, InsertModifyAndSingleField) {
  TnxDataDictionary d;
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  auto* n = dynamic_cast<TnxConstDefaultValueDescriptor*>(f.AddField("N", "", nxtInt32, 0, 0, false)->AddDefaultValue(nullptr));
  n->SetAsVariant(TVariant(5));
  TnxBaseDefaultValueDescriptor* over = f.AddField("Over", "", nxtInt32, 0, 0, false)->AddDefaultValue(nullptr);
  dynamic_cast<TnxConstDefaultValueDescriptor*>(over)->SetAsVariant(TVariant(9));
  over->SetOverwriteNonNull(true);
  over->SetApplyOnModify(true);
  f.AddField("When", "", nxtDateTime, 0, 0, false)->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
  f.AddField("Day", "", nxtDate, 0, 0, false)->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
  f.AddField("User", "", nxtNullString, 6, 0, false)->AddDefaultValue(&TnxCurrentUserDefaultValueDescriptor::ItemClass());
  f.AddField("Key", "", nxtGuid, 0, 0, false)->AddDefaultValue(&TnxAutoGuidDefaultValueDescriptor::ItemClass());
  f.AddField("Plain", "", nxtInt32, 0, 0, false);
  TnxBaseDefaultValueDescriptor* serverOnly = f.AddField("Srv", "", nxtInt32, 0, 0, false)->AddDefaultValue(
      &TnxEmptyDefaultValueDescriptor::ItemClass());
  serverOnly->SetApplyAt(nxApplyAtBit(aaServer));

  auto savedNow = TnxCurrentDateTimeDefaultValueEngine::Now;
  TnxCurrentDateTimeDefaultValueEngine::Now = &FixedNow;
  TestCursor cursor;
  auto h = TnxDefaultValueHandler::CreateFor(&f, aaServer, &cursor);
  ASSERT_NE(h, nullptr);
  std::vector<std::uint8_t> rec = NewRecord(f);
  f.fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(1));
  f.fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(2));
  h->SetDefaultValuesInsert(rec.data());
  EXPECT_EQ(f.fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger(), 1);  // kept: not overwriting
  EXPECT_EQ(f.fsdGetFieldByIndexAsVariant(rec.data(), 1).AsInteger(), 9);  // overwritten
  EXPECT_NEAR(f.fsdGetFieldByIndexAsVariant(rec.data(), 2).AsDateTime(), FixedNow(), 1e-9);
  EXPECT_EQ(f.fsdGetFieldByIndexAsVariant(rec.data(), 3).AsDateTime(), EncodeDate(2024, 5, 13));
  EXPECT_EQ(VarToStr(f.fsdGetFieldByIndexAsVariant(rec.data(), 4)), "Alena ");  // the name cut to the field
  EXPECT_FALSE(f.IsRecordFieldNull(5, rec.data()));
  EXPECT_TRUE(f.IsRecordFieldNull(6, rec.data()));
  EXPECT_FALSE(f.IsRecordFieldNull(7, rec.data()));

  std::vector<std::uint8_t> again = NewRecord(f);
  h->SetDefaultValuesModify(again.data());
  EXPECT_EQ(f.fsdGetFieldByIndexAsVariant(again.data(), 1).AsInteger(), 9);
  EXPECT_TRUE(f.IsRecordFieldNull(0, again.data()));
  EXPECT_FALSE(h->SetDefaultValue(again.data(), 6));
  EXPECT_TRUE(h->SetDefaultValue(again.data(), 0));
  EXPECT_EQ(f.fsdGetFieldByIndexAsVariant(again.data(), 0).AsInteger(), 5);

  // A client-side handler skips what applies at the server only; a layout without defaults has none.
  auto client = TnxDefaultValueHandler::CreateFor(&f, aaClient, &cursor);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->EngineCount(), h->EngineCount() - 1);
  TnxDataDictionary plain;
  plain.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(TnxDefaultValueHandler::CreateFor(plain.FieldsDescriptor(), aaServer, &cursor), nullptr);
  TnxCurrentDateTimeDefaultValueEngine::Now = savedNow;
}

TEST(DictValidationEngines, RequiredMinMaxNoChange) {
  TnxDataDictionary d;
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  f.AddField("Name", "", nxtNullString, 10, 0, true);
  TnxFieldDescriptor* height = f.AddField("Height", "", nxtInt32, 0, 0, false);
  auto* mm = dynamic_cast<TnxMinMaxValidationDescriptor*>(
      height->EnsureValidations()->AddValidation("Range", &TnxMinMaxValidationDescriptor::ItemClass()));
  mm->SetMinAsVariant(TVariant(10));
  TnxFieldDescriptor* code = f.AddField("Code", "", nxtInt32, 0, 0, false);
  code->EnsureValidations()->AddValidation("Fixed", &TnxNoChangeValidationDescriptor::ItemClass());
  d.CheckValid(false);

  TestCursor cursor;
  auto h = TnxValidationsHandler::CreateFor(&f, aaServer, &cursor);
  ASSERT_NE(h, nullptr);
  std::vector<std::uint8_t> rec = NewRecord(f);
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(nullptr, rec.data()); }, &msg), 9732u);
  EXPECT_EQ(msg, "Field validation \"$required\" for field \"Name\" failed: Field value required.");
  f.fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant("Lípa"));
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(nullptr, rec.data()); }), 0u);  // a null height passes
  f.fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(9));
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(nullptr, rec.data()); }, &msg), 9730u);
  EXPECT_EQ(msg, "Field validation \"Range\" for field \"Height\" failed: Minimum validity check failed.");
  f.fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(100000));
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(nullptr, rec.data()); }), 0u);

  // No change: may be filled once, never changed or emptied.
  std::vector<std::uint8_t> changed = rec;
  f.fsdSetFieldByIndexAsVariant(changed.data(), 2, TVariant(1));
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(rec.data(), changed.data()); }), 0u);
  std::vector<std::uint8_t> again = changed;
  f.fsdSetFieldByIndexAsVariant(again.data(), 2, TVariant(2));
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(changed.data(), again.data()); }), 10502u);
  f.fsdSetFieldByIndexAsVariant(again.data(), 2, TVariant::Null());
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(changed.data(), again.data()); }), 10502u);
  EXPECT_EQ(ErrorOf([&] { h->ValidateField(changed.data(), again.data(), 1); }), 0u);

  // The required check runs at the server only; nothing to validate gives no handler.
  auto client = TnxValidationsHandler::CreateFor(&f, aaClient, &cursor);
  EXPECT_EQ(client, nullptr);
  TnxDataDictionary none;
  none.FieldsDescriptor()->AddField("A", "", nxtInt32, 0, 0, false);
  EXPECT_EQ(TnxValidationsHandler::CreateFor(none.FieldsDescriptor(), aaServer, &cursor), nullptr);
}

TEST(DictValidationEngines, SqlChecksThroughThePluggedInStatement) {
  TnxDataDictionary d;
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  f.AddField("Price", "", nxtInt32, 0, 0, false);
  auto* check = dynamic_cast<TnxSqlCheckValidationDescriptor*>(
      f.EnsureValidations()->AddValidation("Changed", &TnxSqlCheckValidationDescriptor::ItemClass()));
  check->SetConstraint(u"Price <> OLD$Price");
  auto* positive = dynamic_cast<TnxSqlCheckValidationDescriptor*>(
      f.FieldDescriptor(0)->EnsureValidations()->AddValidation("Positive", &TnxSqlCheckValidationDescriptor::ItemClass()));
  positive->SetConstraint(u"NEW > 0");
  positive->SetErrorMessage("Cena musí být kladná");
  TestCursor cursor;

  // Without an SQL engine the check cannot be evaluated: said so.
  auto noSql = TnxValidationsHandler::CreateFor(&f, aaServer, &cursor);
  std::vector<std::uint8_t> rec = NewRecord(f);
  f.fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(5));
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { noSql->ValidateRecord(nullptr, rec.data()); }, &msg), 12289u);
  EXPECT_EQ(msg, "Evaluation of CHECK constraint requires an SQL engine");

  SqlCheckStatementClass() = [](TnxFieldsDescriptor* a, TnxFieldDescriptor* b, InxCursorContext* c, const WideString& t) {
    return std::unique_ptr<TnxBaseSqlCheckStatement>(new TestCheckStatement(a, b, c, t));
  };
  auto h = TnxValidationsHandler::CreateFor(&f, aaServer, &cursor);
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(nullptr, rec.data()); }), 0u);  // on insert the old values are Null
  std::vector<std::uint8_t> same = rec;
  EXPECT_EQ(ErrorOf([&] { h->ValidateRecord(rec.data(), same.data()); }, &msg), 9751u);
  EXPECT_EQ(msg, "Fields validation \"Changed\" failed: Expression validity check failed.");
  std::vector<std::uint8_t> negative = rec;
  f.fsdSetFieldByIndexAsVariant(negative.data(), 0, TVariant(-1));
  EXPECT_EQ(ErrorOf([&] { h->ValidateField(nullptr, negative.data(), 0); }, &msg), 9751u);
  EXPECT_EQ(msg, "Field validation \"Positive\" for field \"Price\" failed: Cena musí být kladná");
  // Validation by field number -1 runs only the record validations.
  EXPECT_EQ(ErrorOf([&] { h->ValidateField(nullptr, negative.data(), -1); }), 0u);

  // A CHECK that raises for a record counts as failed.
  check->SetConstraint(u"RAISE");
  auto raising = TnxValidationsHandler::CreateFor(&f, aaServer, &cursor);
  EXPECT_EQ(ErrorOf([&] { raising->ValidateField(nullptr, rec.data(), -1); }), 9751u);
  SqlCheckStatementClass() = nullptr;
}

TEST(DictSqlFilter, StatementStreamAndErrors) {
  TnxDataDictionary d;
  d.FieldsDescriptor()->AddField("N", "", nxtInt32, 0, 0, false);
  d.FieldsDescriptor()->AddField("Memo", "", nxtBlobMemo, 0, 0, false);
  TnxSqlFilterDescriptor desc(u"N = 7");
  std::string msg;
  EXPECT_EQ(ErrorOf([&] { TnxBaseFilterEngine::CreateFor(&desc, d.FieldsDescriptor()); }, &msg), 12289u);
  EXPECT_EQ(msg, "SQL Filters require SqlFilterStatementClass to be assigned");

  SqlFilterStatementClass() = [](InxFieldsSource* s, const WideString& t) {
    return std::unique_ptr<TnxBaseSqlFilterStatement>(new TestFilterStatement(s, t));
  };
  auto e = TnxBaseFilterEngine::CreateFor(&desc, d.FieldsDescriptor());
  std::vector<std::uint8_t> rec = NewRecord(*d.FieldsDescriptor());
  d.FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(7));
  EXPECT_TRUE(e->MatchesBuffer(rec.data()));  // inactive
  e->ActivateFilter(0);
  EXPECT_TRUE(e->MatchesBuffer(rec.data()));
  EXPECT_TRUE(e->MatchesBuffer(nullptr));
  d.FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(8));
  EXPECT_FALSE(e->MatchesBuffer(rec.data()));
  // A condition that fails for a record is reported, not taken as "no match".
  d.FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(0));
  EXPECT_EQ(ErrorOf([&] { e->MatchesBuffer(rec.data()); }, &msg), 9986u);
  EXPECT_EQ(msg, "The SQL filter could not be evaluated: division by zero");

  TestFilterStatement st(d.FieldsDescriptor(), u"");
  TnxFieldType t;
  std::int32_t size, dec;
  TnxLocaleDescriptor* l;
  EXPECT_EQ(st.ResolveExternalColumn("memo", t, size, dec, l), -1);
  EXPECT_EQ(st.ResolveExternalColumn("n", t, size, dec, l), 0);
  EXPECT_LT(st.ResolveExternalColumn("nothing", t, size, dec, l), 0);
  EXPECT_TRUE(st.GetExternalColumn(0).IsNull());

  // Stream: version 2 with UTF-16 text; version 1 with 8-bit text reads the same.
  TnxMemoryStream s;
  ASSERT_EQ(desc.WriteToStream(s, 19999), 0u);
  s.Seek(0, soBeginning);
  std::unique_ptr<TnxBaseFilterDescriptor> back;
  ASSERT_EQ(TnxBaseFilterDescriptor::CreateFromStream(s, back), 0u);
  EXPECT_EQ(dynamic_cast<TnxSqlFilterDescriptor*>(back.get())->Expression(), u"N = 7");
  auto readForm = [](std::uint8_t aVersion, std::int32_t aLen, const std::string& aText) {
    TnxMemoryStream m;
    std::string name = "TnxSqlFilterDescriptor";
    m.WriteUInt8(static_cast<std::uint8_t>(name.size()));
    m.WriteBuffer(name.data(), static_cast<std::int64_t>(name.size()));
    m.WriteUInt8(aVersion);
    m.WriteInt32(aLen);
    m.WriteBuffer(aText.data(), static_cast<std::int64_t>(aText.size()));
    m.Seek(0, soBeginning);
    std::unique_ptr<TnxBaseFilterDescriptor> r;
    TnxErrorCode code = TnxBaseFilterDescriptor::CreateFromStream(m, r);
    return std::make_pair(code, std::move(r));
  };
  auto v1 = readForm(1, 9, "Name = 'A'");
  ASSERT_EQ(v1.first, 0u);
  EXPECT_EQ(dynamic_cast<TnxSqlFilterDescriptor*>(v1.second.get())->Expression(), u"Name = 'A");
  EXPECT_EQ(readForm(3, 0, "").first, 15498u);
  EXPECT_EQ(readForm(2, 50, "short").first, 15498u);
  EXPECT_EQ(readForm(2, -1, "").first, 15498u);
  auto empty = readForm(2, 0, "");
  ASSERT_EQ(empty.first, 0u);
  EXPECT_TRUE(dynamic_cast<TnxSqlFilterDescriptor*>(empty.second.get())->Expression().empty());
  SqlFilterStatementClass() = nullptr;
}
