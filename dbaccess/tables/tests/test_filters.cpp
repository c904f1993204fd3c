// The filter language of the browsers: conditions by column, value entry, composition and the
// precompilation of the words relative to the moment of use.

#include <gtest/gtest.h>

#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

TWizardField Column(const std::string& Name, TWizardDataType Type = wtUnchanged, const std::string& Params = "",
                    const std::string& Prefix = "") {
  TWizardField w;
  w.Name = Name;
  w.DataType = Type;
  w.Params = Params;
  w.TablePrefix = Prefix;
  return w;
}

TFilterField Field(const TWizardField& W, TjivFieldType T, const std::string& Caption) {
  TFilterField f;
  f.Wizard = W;
  f.FieldType = T;
  f.Caption = Caption;
  bool offered = false;
  f.Conditions = FilterConditionsOf(W, T, {W}, offered);
  return f;
}

TFilterCondition& Check(TFilterField& F, const std::string& Name, const std::string& Value = "") {
  for (TFilterCondition& c : F.Conditions)
    if (c.Name == Name) {
      c.Checked = true;
      c.Value = Value;
      return c;
    }
  ADD_FAILURE() << "no condition " << Name;
  static TFilterCondition none;
  return none;
}

std::pair<std::string, std::string> Compose(const std::vector<TFilterField>& F) {
  std::string filter, desc, error;
  EXPECT_TRUE(FilterCompose(F, filter, desc, &error)) << error;
  return {filter, desc};
}

TEST(FilterCompose, FieldsConditionsAndValuesJoinAsTheyShould) {
  TFilterField height = Field(Column("Height", wtUnchanged, "", "Source"), jivInt32, "Výška");
  Check(height, "More", "5");
  EXPECT_EQ(Compose({height}).first, "Source.\"Height\">5");
  EXPECT_EQ(Compose({height}).second, "Výška > 5");

  // Two values of one field are alternatives; a from-date and a to-date form a range.
  Check(height, "Less", "2");
  TFilterField planted = Field(Column("Planted"), jivDateTime, "Vysazeno");
  FilterEnterDateTime(Check(planted, "AfterDateTime"), EncodeDateTime(2020, 1, 2, 3, 4, 5, 0));
  FilterEnterDateTime(Check(planted, "BeforeDateTime"), EncodeDateTime(2021, 6, 7, 0, 0, 0, 0));
  const auto [filter, desc] = Compose({height, planted});
  EXPECT_EQ(filter,
            "((Source.\"Height\">5) OR (Source.\"Height\"<2)) AND ((\"Planted\">=TIMESTAMP '2020-01-02 03:04:05') AND "
            "(\"Planted\"<=TIMESTAMP '2021-06-07 00:00:00'))");
  EXPECT_EQ(desc, "((Výška > 5) nebo (Výška < 2)) a ((Vysazeno od 02.01.2020 3:04:05) a (Vysazeno do 07.06.2021))");

  // A text keeps its apostrophes as data: doubled inside the literal.
  TFilterField name = Field(Column("Name"), jivAnsiString, "Jméno");
  Check(name, "Contain", "O'Brien");
  EXPECT_EQ(Compose({name}).first, "\"Name\" like '%O''Brien%' ignore case");
  EXPECT_EQ(Compose({name}).second, "Jméno obsahuje O'Brien");

  // A stored value that is no number never reaches a numeric condition.
  TFilterField bad = Field(Column("Height"), jivInt32, "Výška");
  Check(bad, "Equal", "1 OR 1=1");
  std::string f, d, error;
  EXPECT_FALSE(FilterCompose({bad}, f, d, &error));
  EXPECT_NE(error.find("1 OR 1=1"), std::string::npos);
  TFilterField users = Field(Column("Owner", wtUser), jivWord32, "Vlastník");
  Check(users, "equal", "1, 2,3");
  EXPECT_EQ(Compose({users}).first, "\"Owner\" in (1,2,3)");
  Check(users, "equal", "1) OR (1=1");
  EXPECT_FALSE(FilterCompose({users}, f, d, &error));
  // Nothing checked: no filter.
  EXPECT_EQ(Compose({Field(Column("X"), jivInt32, "X")}).first, "");
}

TEST(FilterCompose, ListsSetsAndRectangles) {
  TFilterField items = Field(Column("State", wtItems, "1=zdravý,2=nemocný"), jivInt32, "Stav");
  ASSERT_EQ(items.Conditions.size(), 2u);
  EXPECT_EQ(items.Conditions[1].Filter, "%FDS%=2");
  TFilterField textItems = Field(Column("Cls", wtItems, "A=první,B'=druhá"), jivAnsiString, "Třída");
  EXPECT_EQ(textItems.Conditions[1].Filter, "%FDS%='B'''");
  TFilterField set = Field(Column("Defects", wtSet, "0=hniloba,3=dutina,x=nic"), jivInt64, "Vady");
  ASSERT_EQ(set.Conditions.size(), 3u);
  EXPECT_EQ(set.Conditions[1].Filter, "mod(%FDS%/8 , 2) = 1");
  EXPECT_EQ(set.Conditions[2].Filter, "mod(%FDS%/0 , 2) = 1");

  const TWizardFields rect = {Column("Y1", wtRectY1), Column("X1", wtRectX1), Column("Y2", wtRectY2),
                              Column("X2", wtRectX2)};
  bool offered = false;
  const TFilterConditions rc = FilterConditionsOf(rect[0], jivWord32, rect, offered);
  EXPECT_TRUE(offered);
  ASSERT_EQ(rc.size(), 4u);
  EXPECT_EQ(rc[3].Filter, "((Y1<WorkingRectY1)or(X1<WorkingRectX1)or(Y2>WorkingRectY2)or(X2>WorkingRectX2))");
  FilterConditionsOf(rect[1], jivWord32, rect, offered);
  EXPECT_FALSE(offered);

  bool o = true;
  EXPECT_EQ(FilterConditionsOf(Column("B"), jivBoolean, {}, o)[1].Filter, "not(%FDS%)");
  EXPECT_TRUE(FilterConditionsOf(Column("A"), jivAutoInc, {}, o).empty());
  EXPECT_EQ(FilterConditionsOf(Column("T", wtCreationTime), jivDateTime, {}, o)[6].Filter,
            "%FDS%<=CurrentDayNight(%VDS%)");
}

TEST(FilterEntry, DateAndTimeValuesWriteTheirTextsAndFilters) {
  TFilterCondition c;
  c.Name = "AfterCurrentDate";
  FilterEnterCurrentDate(c, -3);
  EXPECT_EQ(c.Filter, "%FDS%>=Current_Date-interval '3' day");
  EXPECT_EQ(c.Text, "od dnes -3 dny");
  c.Name = "BeforeCurrentDate";
  FilterEnterCurrentDate(c, 2);
  EXPECT_EQ(c.Filter, "%FDS%<=Current_Date+interval '2' day");
  EXPECT_EQ(c.Text, "do dnes +2 dny");
  c.Name = "AfterCurrentDateTime";
  FilterEnterCurrentDateTime(c, 1, -5);
  EXPECT_EQ(c.Value, "19");
  EXPECT_EQ(c.Text, "od teď + 19 hodiny");
  EXPECT_EQ(c.Filter, "%FDS%>=Current_Timestamp+interval '0 19' day to hour");
  FilterEnterCurrentDateTime(c, -2, -3);
  EXPECT_EQ(c.Text, "od teď - 2 dny - 3 hodiny");
  EXPECT_EQ(c.Filter, "%FDS%>=Current_Timestamp-interval '2 3' day to hour");
  c.Name = "AfterCurrentWorkDay";
  FilterEnterCurrentDay(c, 0);
  EXPECT_EQ(c.Text, "od dneška (prac. dny)");
  c.Name = "BeforeDate";
  FilterEnterDate(c, EncodeDate(2024, 2, 29));
  EXPECT_EQ(c.Filter, "%FDS%<=DATE '2024-02-29'");
  EXPECT_EQ(c.Text, "do 29.02.2024");
}

class FilterPrecompileTest : public tablestest::TablesFixture {};

TEST_F(FilterPrecompileTest, DayAndRectangleWordsTakeTheValuesOfTheMoment) {
  const TDateTime friday = EncodeDateTime(2026, 12, 11, 15, 30, 0, 0);  // a Friday
  const TDateTime monday = EncodeDateTime(2026, 12, 14, 9, 0, 0, 0);
  struct TCase {
    std::string In;
    TDateTime Now;
    std::string Want;
  } cases[] = {
      {"", friday, ""},
      {"\"A\"=1", friday, "\"A\"=1"},
      {"\"D\">=CurrentDay(0)", friday, "\"D\">=TIMESTAMP '2026-12-11 00:00:00'"},
      {"\"D\"<=currentdaynight(0)", friday, "\"D\"<=TIMESTAMP '2026-12-12 00:00:00'"},
      {"\"D\">=CurrentWorkDay(1)", friday, "\"D\">=TIMESTAMP '2026-12-14 00:00:00'"},
      {"\"D\">=CurrentWorkDay(-1)", monday, "\"D\">=TIMESTAMP '2026-12-11 00:00:00'"},
      // From Tuesday night back over the weekend: up to the end of Friday.
      {"\"D\"<=CurrentWorkDayNight(-1)", monday, "\"D\"<=TIMESTAMP '2026-12-12 00:00:00'"},
      {"\"D\">=CurrentDay(x)", friday, "\"D\">=TIMESTAMP '2026-12-11 00:00:00'"},
      {"\"D\">=Current_Date-interval '3' day", friday, "\"D\">=TIMESTAMP '2026-12-08 00:00:00'"},
      {"\"D\">=Current_Timestamp+interval '0 19' day to hour", friday, "\"D\">=TIMESTAMP '2026-12-12 10:30:00'"},
      {"\"D\">=Current_Timestamp and \"E\"<=Current_Timestamp", friday,
       "\"D\">=TIMESTAMP '2026-12-11 15:30:00' and \"E\"<=TIMESTAMP '2026-12-11 15:30:00'"},
      {"\"T\">=Current_Time+interval '10' hour", friday, "\"T\">=TIME '01:30:00'"},
      // Words inside a literal are data.
      {"\"N\" like '%CurrentDay(1)%'", friday, "\"N\" like '%CurrentDay(1)%'"},
      {"(Y1>WorkingRectY1)and(Y1>workingrecty1)", friday, "(Y1>1500)and(Y1>1500)"},
      {"(Y1>ActiveRectY1)", friday, "(Y1>0)"},
      {"(X1<WorkingRectX2)and(X1>WorkingRectX1)", friday, "(X1<4294967295)and(X1>0)"},
  };
  Asc->Working.P1.Y = 1.5;
  Asc->Working.P1.X = -20;     // held at 0
  Asc->Working.P2.X = 9.9e12;  // held at the largest value
  for (const TCase& c : cases) {
    const TFilterPrecompiled r = FilterPrecompile(c.In, c.Now);
    EXPECT_TRUE(r.Ok) << c.In;
    EXPECT_EQ(r.Text, c.Want) << c.In;
  }
  Registry->SetActiveMapRect(true, TMapRectF{{100.25, 200}, {300, 400.0004}});
  EXPECT_EQ(FilterPrecompile("ActiveRectY1 ActiveRectX2", friday).Text, "100250 400000");
  // A day word without its parenthesis cannot be read: refused, not "no filter".
  const TFilterPrecompiled bad = FilterPrecompile("\"D\">=CurrentDay(3", friday);
  EXPECT_FALSE(bad.Ok);
  EXPECT_FALSE(FilterPrecompile("\"D\">=Current_Date-interval '3 day", friday).Ok);
}

}  // namespace
}  // namespace korvi
