// The maintenance records' figures and table: the compile conditions' stored form and text, the
// term test, the decade calendar, the units with the slope classes' tolerance and the prices; the
// table's rows, its conditions kept with it, and a save over an existing name that never loses the
// report it replaces.
#include <gtest/gtest.h>

#include "greenery/maintenance/S_SestEvUdr.h"
#include "rtl/StringList.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest {
namespace {

const TjivTableOpenOptions SeuCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

TSEUVolby Volby(std::uint8_t Stavy, std::uint16_t Od = 0, std::uint16_t Do = 0) { return TSEUVolby{Stavy, Od, Do}; }

// The calendar's marked cells written "month/decade=mark".
std::string Marked(const TSEUDekady& Cells) {
  std::string t;
  for (int k = 0; k < 36; ++k)
    if (Cells[k]) {
      if (!t.empty()) t += " ";
      t += std::to_string(k / 3 + 1) + "/" + std::to_string(k % 3 + 1) + "=" + std::to_string(Cells[k]);
    }
  return t;
}

TEST(RecordFigures, ConditionsKeepTheirFiveBytesAndReadAsText) {
  const struct {
    TSEUVolby V;
    const char* Text;
  } cases[] = {
      {Volby(0), ""},
      {Volby(SEUJenVybrane), "Jen vybrané objekty"},
      {Volby(SEUJenProvedene), "Jen provedené"},
      {Volby(SEUFiltrTerminu, 41, 63), "Termíny: 4/1 - 6/3"},
      {Volby(SEUFiltrTerminu, 112, 123), "Termíny: 11/2 - 12/3"},
      {Volby(7, 11, 33), "Jen provedené / Termíny: 1/1 - 3/3 / Jen vybrané objekty"},
      {Volby(SEUJenProvedene | SEUJenVybrane), "Jen provedené / Jen vybrané objekty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SEUPodminky(c.V), c.Text);
    const std::string bytes = SEUVolbyBytes(c.V);
    ASSERT_EQ(bytes.size(), 5u);
    TSEUVolby back;
    EXPECT_TRUE(SEUVolbyFromBytes(bytes, back));
    EXPECT_EQ(back, c.V) << c.Text;
  }
  EXPECT_EQ(SEUVolbyBytes(Volby(2, 0x1234, 63)), std::string("\x02\x34\x12\x3f\x00", 5));
  TSEUVolby v = Volby(1);
  EXPECT_FALSE(SEUVolbyFromBytes(std::string("\x02\x34\x12\x3f", 4), v));
  EXPECT_EQ(v, TSEUVolby{});
  EXPECT_FALSE(SEUVolbyFromBytes(std::string(6, '\x01'), v));
}

TEST(RecordFigures, TheTermTestSetsTheFrequencyOnlyUnderATermCondition) {
  const TTerminyArr terms = {{31, 42, 0}, {51, 52, 1}, {61, 63, 1}, {0, 72, 1}, {111, 23, 0}};
  const struct {
    TSEUVolby V;
    bool TakesPart;
    std::uint16_t Cetnost;
  } cases[] = {
      {Volby(0), true, 9},                              // its own frequency
      {Volby(SEUJenVybrane), true, 9},                  // no term condition either
      {Volby(SEUJenProvedene), true, 3},                // the performed ones, a decade 0 among them
      {Volby(SEUFiltrTerminu, 41, 63), true, 3},        // last decades 42, 52, 63
      {Volby(SEUFiltrTerminu | SEUJenProvedene, 41, 63), true, 2},
      {Volby(SEUFiltrTerminu, 81, 103), false, 0},      // no term ends in it
      {Volby(SEUFiltrTerminu, 23, 23), true, 1},        // the term over the new year ends in 2/3
  };
  for (const auto& c : cases) {
    std::uint16_t cetnost = 9;
    EXPECT_EQ(SEUTermTest(terms, c.V, cetnost), c.TakesPart) << SEUPodminky(c.V);
    EXPECT_EQ(cetnost, c.Cetnost) << SEUPodminky(c.V);
  }
}

TEST(RecordFigures, TheCalendarMarksTheCountedTermsInTheirOrder) {
  const struct {
    TTerminyArr Terms;
    TSEUVolby V;
    const char* Marks;
  } cases[] = {
      {{{31, 42, 0}}, Volby(SEUFiltrTerminu, 41, 63), "3/1=1 3/2=1 3/3=1 4/1=1 4/2=1"},
      {{{31, 42, 0}, {42, 51, 1}}, Volby(0), "3/1=1 3/2=1 3/3=1 4/1=1 4/2=2 4/3=2 5/1=2"},
      {{{31, 42, 0}, {42, 51, 1}}, Volby(SEUJenProvedene), "4/2=2 4/3=2 5/1=2"},
      {{{112, 21, 1}}, Volby(0), "2/1=2 11/2=2"},  // over the new year: its two ends
      {{{0, 42, 1}, {50, 52, 1}, {53, 61, 0}}, Volby(0), "5/3=1 6/1=1"},
      {{{123, 123, 0}}, Volby(0), "12/3=1"},
      {{{11, 13, 1}}, Volby(SEUFiltrTerminu, 21, 33), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Marked(SEUDekady(c.Terms, c.V)), c.Marks);
  EXPECT_EQ(SEUDekadaFieldName(0), "DEK_11");
  EXPECT_EQ(SEUDekadaFieldName(35), "DEK_123");
  EXPECT_EQ(SEUDekadaFieldName(10), "DEK_42");
}

TEST(RecordFigures, UnitsTrustTheSlopeClassesOnlyWithinATenthOverTheMeasure) {
  const struct {
    const char* What;
    std::uint16_t Level;
    bool SlopeUsed;
    std::int32_t Count;
    double Measure;
    TWCE_CountUnitsMeasure Slopes;
    TWCE_CountUnitsMeasure Units;
  } cases[] = {
      {"lawn, no slope classes asked", 80, false, 3, 250.5, {100, 100, 50}, {250.5, 0, 0}},
      {"lawn within the measure", 80, true, 3, 250, {100, 100, 50}, {100, 100, 50}},
      {"lawn at exactly 110 %", 80, true, 2, 100, {60, 40, 10}, {60, 40, 10}},
      {"lawn past 110 %", 80, true, 2, 100, {60, 40, 10.5}, {100, 0, 0}},
      {"hedges without slope data", 140, true, 4, 82.25, {0, 0, 0}, {82.25, 0, 0}},
      {"hedges with slope data", 140, true, 4, 82.25, {80, 2, 0}, {80, 2, 0}},
      {"trees count objects", 30, true, 7, 7, {3, 9, 1}, {7, 0, 0}},
      {"a layer read by no set", 200, false, 5, 5, {}, {5, 0, 0}},
  };
  for (const auto& c : cases) {
    const TWCE_CountUnitsMeasure u = SEUCountUnits(c.Level, c.SlopeUsed, c.Count, c.Measure, c.Slopes);
    EXPECT_EQ(u, c.Units) << c.What;
  }
  EXPECT_EQ(SEULayerKind(80), 3);
  EXPECT_EQ(SEULayerKind(140), 2);
  EXPECT_EQ(SEULayerKind(30), 1);
  EXPECT_EQ(SEULayerKind(210), 0);
  EXPECT_TRUE(SEUMeasuredLayer(115));
  EXPECT_EQ(SEULayerKind(115), 2);
}

TEST(RecordFigures, TotalPricesFollowTheSlopesAndTheFrequency) {
  const TWCE_CountUnitsMeasure units{10, 4, 2};
  const struct {
    const char* What;
    TWCE_SpecifPriceRec Price;
    bool SlopeLevel;
    std::uint16_t Cetnost;
    double Total;
  } cases[] = {
      {"by slope", {true, {2, 3, 5}}, false, 2, (20 + 12 + 10) * 2},
      {"slope level, one price", {false, {2.5, 9, 9}}, true, 3, 16 * 2.5 * 3},
      {"first class only", {false, {2.5, 9, 9}}, false, 1, 25},
      {"never performed", {true, {2, 3, 5}}, false, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(SEUTotalPrice(c.Price, c.SlopeLevel, units, c.Cetnost), c.Total) << c.What;
}

class RecordsTable : public MaintenanceFixture {
protected:
  Ref<ISEUFile> Create(const std::string& Name) {
    TJivError error;
    Ref<ISEUFile> f = TSEUFile::Open(SeuCreateOptions, "DATA", Name, error);
    EXPECT_TRUE(f) << JivErrorText(error);
    return f;
  }
  bool Exists(const std::string& Name) { return TablesJIV()->TableExists(TablesJIV()->DefaultSession(), "DATA", Name); }
  static TSEURec Row(std::int32_t Area, std::uint16_t Level, double Total) {
    TSEURec r;
    r.IdUdrzba = Area;
    r.Firm = 3;
    r.Level = Level;
    r.Operation = 12;
    r.Cetnost = 2;
    r.CountUnitsMeasure = {10, 2.5, 0};
    r.SpecifPrice = {true, {1, 2, 3}};
    r.TotalPrice = Total;
    r.DekadyEvUdrzby[10] = 2;
    return r;
  }
};

TEST_F(RecordsTable, RowsAreNumberedByTheTableAndShowTheirSums) {
  Ref<ISEUFile> t = Create("SEU_A");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FetchTableInfo().RecordSize, 114);
  EXPECT_EQ(t->FetchDataSource()->GetFieldCount(), 56);
  ASSERT_TRUE(t->AddRec(Row(5, 80, 30)));
  ASSERT_TRUE(t->AddRec(Row(6, 30, 12)));
  std::vector<TSEURec> rows = t->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Id, 1u);
  EXPECT_EQ(rows[1].Id, 2u);
  TSEURec expected = Row(6, 30, 12);
  expected.Id = 2;
  EXPECT_EQ(rows[1], expected);

  // A write of an Id the table does not hold adds the row; of one it holds, changes it.
  TSEURec changed = rows[0];
  changed.TotalPrice = 99;
  ASSERT_TRUE(t->WriteRec(changed));
  TSEURec read;
  ASSERT_TRUE(t->ReadRec(1, read));
  EXPECT_EQ(read.TotalPrice, 99);
  TSEURec missing = Row(7, 80, 1);
  missing.Id = 40;
  ASSERT_TRUE(t->WriteRec(missing));
  EXPECT_EQ(t->Rows().size(), 3u);
  EXPECT_FALSE(t->DeleteRec([] { TSEURec r; r.Id = 77; return r; }()));
  EXPECT_EQ(t->Rows().size(), 3u);

  // The shown sum of a row of 10, 2.5 and 0 units, and the conditions of a table without any.
  const Ref<IjivDataSource> ds = t->FetchDataSource();
  std::vector<std::uint8_t> buf(ds->GetRecordSize());
  ds->SetActiveIndex("ID");
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  EXPECT_DOUBLE_EQ(ds->GetValue(buf.data(), "TotalCountUM").AsDouble(), 12.5);
  EXPECT_EQ(ds->GetValue(buf.data(), "Podminky").AsString(), "");
  EXPECT_EQ(ds->GetValue(buf.data(), "DEK_42").AsInteger(), 2);
  t->Close();
}

TEST_F(RecordsTable, TheConditionsStayWithTheTableThatHasRows) {
  Ref<ISEUFile> t = Create("SEU_B");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->PutVolby(Volby(SEUFiltrTerminu, 41, 63)));
  ASSERT_TRUE(t->AddRec(Row(5, 80, 30)));
  t->Close();
  t = nullptr;
  TJivError error;
  t = TSEUFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, "DATA", "SEU_B", error);
  ASSERT_TRUE(t) << JivErrorText(error);
  EXPECT_EQ(t->FetchVolby(), Volby(SEUFiltrTerminu, 41, 63));
  EXPECT_EQ(t->FetchPodminky(), "Termíny: 4/1 - 6/3");
  // Emptied, the table shows no conditions the next time it opens.
  ASSERT_TRUE(t->ClearDb());
  t->Close();
  t = TSEUFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, "DATA", "SEU_B", error);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FetchVolby(), TSEUVolby{});
  t->Close();
}

TEST_F(RecordsTable, SavingOverAnExistingNameReplacesItOnlyOnceTheNewOneIsInPlace) {
  Ref<ISEUFile> old = Create("SEU_Jaro");
  ASSERT_TRUE(old);
  ASSERT_TRUE(old->AddRec(Row(1, 80, 111)));
  old->Close();
  old = nullptr;

  Ref<ISEUFile> fresh = Create("SEU_tmp1");
  ASSERT_TRUE(fresh->AddRec(Row(2, 30, 222)));
  ASSERT_TRUE(fresh->AddRec(Row(3, 30, 333)));
  EXPECT_EQ(TSEUFile::Save(fresh, "Jaro"), TSEUFile::srSaved);
  EXPECT_FALSE(fresh);
  EXPECT_FALSE(Exists("SEU_tmp1"));
  TJivError error;
  Ref<ISEUFile> saved = TSEUFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, "DATA", "SEU_Jaro", error);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Rows().size(), 2u);
  EXPECT_EQ(saved->Rows()[1].TotalPrice, 333);
  saved->Close();
  saved = nullptr;
  // Nothing of the replaced report is left aside.
  TStringList names;
  const Ref<IjivSession> s = TablesJIV()->SessionOpen(TablesJIV()->DefaultSession());
  s->DatabaseOpen("DATA")->TableList(names);
  int seu = 0;
  for (int i = 0; i < names.Count(); ++i)
    if (names[i].rfind("SEU_", 0) == 0) ++seu;
  EXPECT_EQ(seu, 1);
}

TEST_F(RecordsTable, ASaveThatCannotTakeTheNameKeepsBothTables) {
  Ref<ISEUFile> old = Create("SEU_Leto");
  ASSERT_TRUE(old->AddRec(Row(1, 80, 111)));
  // Held open elsewhere, the saved report cannot be moved aside.
  Ref<ISEUFile> fresh = Create("SEU_tmp2");
  ASSERT_TRUE(fresh->AddRec(Row(2, 30, 222)));
  const TSEUFile::TSaveResult r = TSEUFile::Save(fresh, "Leto");
  EXPECT_EQ(r, TSEUFile::srCannotReplace);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->FetchTableName(), "SEU_tmp2");
  ASSERT_EQ(fresh->Rows().size(), 1u);
  EXPECT_EQ(fresh->Rows()[0].TotalPrice, 222);
  ASSERT_EQ(old->Rows().size(), 1u);
  EXPECT_EQ(old->Rows()[0].TotalPrice, 111);
  old->Close();
  fresh->Close();
}

}  // namespace
}  // namespace korvi::udrzbatest
