// Display values of columns and numbered names.

#include <gtest/gtest.h>

#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/tests/TablesTestKit.h"

namespace korvi {
namespace {

TEST(NextNumberedName, NumbersTheBaseAndCutsItNeverTheNumber) {
  struct TCase {
    std::string Name;
    int Max;
    std::string Want;
  } cases[] = {
      {"Zpráva", 64, "Zpráva (2)"},
      {"Zpráva (2)", 64, "Zpráva (3)"},
      {"Zpráva (9)", 64, "Zpráva (10)"},
      {"Zpráva (koncept)", 64, "Zpráva (koncept) (2)"},
      {"  Zpráva  ", 64, "Zpráva (2)"},
      {"Zpráva (2) ", 64, "Zpráva (2) (2)"},  // untrimmed: it does not end with ")"
      {"(7)", 64, " (8)"},
      {"Dlouhý název", 8, "Dlou (2)"},   // characters, not bytes
      {"Žluťoučký", 6, "Žl (2)"},
      {"abc (99)", 7, "a (100)"},
      {"abc", 2, " (2)"},                // no room: the number stays whole
      {"x (9223372036854775807)", 64, "x (9223372036854775807) (2)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(NextNumberedName(c.Name, c.Max), c.Want) << c.Name;
}

class ColumnValues : public tablestest::TablesFixture {};

TEST_F(ColumnValues, StoredValuesBecomeTheirDisplayTexts) {
  // Every case is also read as text into one string kept across the cases (as a list reuses
  // it), which must hold the value's text and nothing of the one before.
  std::string text = "předchozí text delší než každá položka, aby v něm zůstalo, co se nepřepíše";
  auto show = [&text](TWizardDataType Type, const std::string& Params, TjivValue V) {
    TWizardField w;
    w.Name = "Pole";
    w.DataType = Type;
    w.Params = Params;
    StoredProcedureText(w, V, text);
    StoredProcedureValue(w, V);
    EXPECT_EQ(text, VarToStr(V.Variant())) << Type << " " << Params;
    return V;
  };
  EXPECT_EQ(show(wtItems, "1=ano,0=ne", 0).AsString(), "ne");
  EXPECT_EQ(show(wtItems, "1=ano,0=ne", 5).AsString(), "???");
  // An item matches the value's text: a whole number only by its plain form, the first of equal
  // names; texts and truth values by their text.
  const std::string odd = "012=nula dvanáct, 12=mezera,12=dvanáct,12=znovu,-3=záporné,True=pravda,7a=smíšené";
  const std::pair<TjivValue, std::string> items[] = {
      {TjivValue(12), "dvanáct"},           {TjivValue(std::int64_t(12)), "dvanáct"},
      {TjivValue(std::string("012")), "nula dvanáct"}, {TjivValue(std::string(" 12")), "mezera"},
      {TjivValue(-3), "záporné"},           {TjivValue(std::uint64_t(12)), "dvanáct"},
      {TjivValue(true), "pravda"},          {TjivValue(std::string("7a")), "smíšené"},
      {TjivValue(7), "???"},                {TjivValue::Null(), "???"}};
  for (const auto& [value, text] : items) EXPECT_EQ(show(wtItems, odd, value).AsString(), text) << value.AsString();
  // Numbers are found alike however the items' numbers lie: from zero with gaps, sparse,
  // negative among them, the first of equal names, numbers beyond every item's; values of every
  // integer width a record gives.
  struct TNumberCase {
    const char* Params;
    TjivValue Value;
    const char* Want;
  } numbers[] = {
      {"0=nula,1=jedna,3=tři", TjivValue(std::int16_t(3)), "tři"},
      {"0=nula,1=jedna,3=tři", TjivValue(std::int16_t(2)), "???"},
      {"0=nula,1=jedna,3=tři", TjivValue(std::uint8_t(4)), "???"},
      {"0=nula,1=jedna,3=tři", TjivValue(-1), "???"},
      {"0=nula,1=jedna,3=tři", TjivValue(std::int64_t(INT64_MAX)), "???"},
      {"0=nula,1=jedna,3=tři", TjivValue(std::int64_t(INT64_MIN)), "???"},
      {"0=nula,1=jedna,3=tři", TjivValue::Null(), "???"},
      {"5=pět,100000=sto tisíc", TjivValue(100000), "sto tisíc"},
      {"5=pět,100000=sto tisíc", TjivValue(std::int16_t(5)), "pět"},
      {"5=pět,100000=sto tisíc", TjivValue(6), "???"},
      {"-2=záporná,0=nula,2=kladná", TjivValue(-2), "záporná"},
      {"-2=záporná,0=nula,2=kladná", TjivValue(2), "kladná"},
      {"-2=záporná,0=nula,2=kladná", TjivValue(1), "???"},
      {"1=první,1=druhý,2=třetí", TjivValue(1), "první"},
      {"1=první,x=písmeno,2=třetí", TjivValue(2), "třetí"},
  };
  for (const TNumberCase& c : numbers)
    EXPECT_EQ(show(wtItems, c.Params, c.Value).AsString(), c.Want) << c.Params << " / " << c.Value.Variant().AsString();
  // Items are split at commas only: texts keep their blanks.
  EXPECT_EQ(show(wtItems, "1=zdravý strom,\"2=suchý, k odstranění\"", 2).AsString(), "suchý, k odstranění");
  EXPECT_EQ(show(wtSet, "0=sever,1=jih,2=západ", std::int64_t(5)).AsString(), "sever, západ");
  EXPECT_EQ(show(wtSet, "x=nic,63=poslední", std::int64_t(-1)).AsString(), "poslední");
  EXPECT_EQ(show(wtCurrency, "", 1234567.891).AsString(), "1 234 567,89");
  EXPECT_EQ(show(wtCurrency, "", 0.005).AsString(), "0,01");
  EXPECT_TRUE(show(wtCurrency, "", TjivValue::Null()).IsNull());
  EXPECT_EQ(show(wtTrafficDirection, "", 2).AsString(), "směr zpět");
  EXPECT_EQ(show(wtCreationUser, "", 2).AsString(), "Dvořák");
  EXPECT_EQ(show(wtGrfKind, "", 2).AsString(), GrfKindName(2));
  EXPECT_EQ(show(wtUnchanged, "", 42).AsInteger(), 42);
  // Layers that are not registered leave the stored value.
  EXPECT_EQ(show(wtStreet, "", 17).AsInteger(), 17);
  EXPECT_EQ(show(wtClip, "", 17).AsString(), "not implemented");
  // A value the conversion cannot read shows "Error!".
  EXPECT_EQ(show(wtSet, "0=a", std::string("abc")).AsString(), "Error!");

  // Code books come from the current manager.
  Ref<ICodeBookTableMgr> books = TCodeBookMgr::Attach("DATA", "CodeBook", true);
  TCodeBookRec r;
  r.CodeBookName = "Druh";
  for (auto [code, parent, text] : {std::tuple{1, 0, "Listnatý"}, {2, 1, "Lípa"}, {3, 0, "Jehličnatý"}}) {
    r.Code = code;
    r.ParentCode = parent;
    r.Text = text;
    ASSERT_TRUE(books->Write(r));
  }
  EXPECT_EQ(show(wtCodeBook, "Druh", 2).AsInteger(), 2);  // no manager registered yet
  SetCurrentCodeBookMgr(books);
  EXPECT_EQ(show(wtCodeBook, "Druh", 2).AsString(), "Listnatý - Lípa");
  EXPECT_EQ(show(wtCodeSet, "Druh", std::int64_t(10)).AsString(), "Listnatý, Jehličnatý");
  EXPECT_EQ(show(wtCodeText, "Druh", std::string(";2;;3;")).AsString(), "Lípa, Jehličnatý");
  SetCurrentCodeBookMgr(nullptr);
  books->Close();
}

}  // namespace
}  // namespace korvi
