// The record history's columns: the archived states of a record from its lines in the order of
// their time, the hidden state before the first step, the record as it is now, the values that
// changed from one state to the next, and the lines of the server's archive merged once.

#include <gtest/gtest.h>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "rtl/DateTime.h"
#include "selection/Dlg_DbHistory.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace historytest {

const TjivFields RecordFields = {
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Druh", "", jivAnsiString, 30, fmData, ""),
    TjivField::Make("Vyska", "", jivInt32, 0, fmData, "Výška"),
    TjivField::Make("Popis", "", jivAnsiString, 30, fmCalculated, "Popis"),
};

class DbHistory : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Table = Mgr->TableOpen("eng", "DATA", "Zelen_1", "", RecordFields,
                           {TjivIndex{"Idt", "Kind;Level;Specif;Number", "Objekt", true, true}}, TjivTableInfo{},
                           TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(Table) << Mgr->LastErrorStr();
    Buf.assign(static_cast<std::size_t>(Table->GetRecordSize()), 0);
  }
  void TearDown() override {
    if (Table) {
      Table->RecordNull(Buf.data());
      Table->Close();
    }
    Table = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The record of tree 7 with a kind and a height, as the archive keeps it.
  std::string Xml(const std::string& Druh, int Vyska) {
    Fill(Druh, Vyska);
    return Table->RecordToXMLText(Buf.data(), false, false);
  }
  void Fill(const std::string& Druh, int Vyska) {
    Table->RecordNull(Buf.data());
    Table->SetValue(Buf.data(), "Kind", TjivValue(std::int64_t{1}));
    Table->SetValue(Buf.data(), "Level", TjivValue(std::int64_t{2}));
    Table->SetValue(Buf.data(), "Specif", TjivValue(std::int64_t{0}));
    Table->SetValue(Buf.data(), "Number", TjivValue(std::int64_t{7}));
    Table->SetValue(Buf.data(), "Druh", TjivValue(Druh));
    Table->SetValue(Buf.data(), "Vyska", TjivValue(std::int64_t{Vyska}));
  }
  static TArchiveDbHistoryRec Line(const char* Step, std::uint32_t User, TDateTime Time, TArchiveState State,
                                   std::string Old, std::string New, std::uint32_t Server = 1, std::uint32_t Id = 0) {
    TArchiveDbHistoryRec r;
    r.GroupName = Step;
    r.User = User;
    r.UpdateTime = Time;
    r.State = State;
    r.OldRec = std::move(Old);
    r.NewRec = std::move(New);
    r.OriginalServerId = Server;
    r.OriginalId = Id;
    return r;
  }
  static std::string Name(std::uint32_t U) { return U == 1 ? "Novák" : "Dvořák"; }
  // The texts of a row over the visible columns, the newest first.
  static std::vector<std::string> Row(const TDbHistoryTable& T, int R) {
    std::vector<std::string> out;
    for (int c = 1; c <= T.ColCount(); ++c)
      if (T.Header[static_cast<std::size_t>(T.ColCount() - c)].After) out.push_back(T.Text(R, c));
    return out;
  }

  Ref<IjivTable> Table;
  std::vector<std::uint8_t> Buf;
};

TEST_F(DbHistory, ARecordNeverChangedShowsItsPresentStateAlone) {
  Fill("Lípa", 12);
  const TDbHistoryTable t = BuildDbHistory(Table, {}, Buf.data(), &Name, "Novák", EncodeDateTime(2026, 12, 31, 5, 0, 0, 0));
  ASSERT_EQ(t.ColCount(), 1);
  EXPECT_EQ(t.Header[0].Caption, "Aktuální stav");
  EXPECT_EQ(t.Header[0].State, asNone);
  // The data fields only, their caption or their name.
  ASSERT_EQ(t.Grid.size(), 6u);
  EXPECT_EQ(t.Text(2 + 4, 0), "Druh");
  EXPECT_EQ(t.Text(2 + 5, 0), "Výška");
  EXPECT_EQ(t.Text(0, 0), "Uživatel");
  EXPECT_EQ(t.Text(1, 0), "Datum");
  EXPECT_EQ(t.Text(0, 1), "Novák");
  EXPECT_EQ(t.Text(2 + 4, 1), "Lípa");
  for (int r = 0; r < 8; ++r) EXPECT_FALSE(t.Differs(r, 1)) << r;
}

TEST_F(DbHistory, ACreatedAndEditedRecordShowsItsStatesNewestFirstWithTheChangesMarked) {
  const TDateTime created = EncodeDateTime(2026, 3, 1, 9, 0, 0, 0), edited = EncodeDateTime(2026, 4, 2, 10, 30, 0, 0);
  const std::string first = Xml("Lípa", 10), second = Xml("Lípa", 14);
  Fill("Lípa srdčitá", 14);
  // The archive hands the lines in any order: the columns follow their time.
  const TDbHistoryTable t = BuildDbHistory(
      Table, {Line("Editace", 2, edited, asEdit, first, second), Line("Založení", 1, created, asCreate, "", first)},
      Buf.data(), &Name, "Novák", EncodeDateTime(2026, 12, 31, 5, 0, 0, 0));
  ASSERT_EQ(t.ColCount(), 3);
  EXPECT_EQ(t.Text(0, 1), "Novák");
  EXPECT_EQ(t.Header[2].Caption, "Aktuální stav");
  EXPECT_EQ(t.Header[1].Caption, "Editace");
  EXPECT_EQ(t.Header[0].Caption, "Založení");
  EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"Novák", "Dvořák", "Novák"}));
  EXPECT_EQ(Row(t, 1)[1], DateTimeToStr(edited));
  EXPECT_EQ(Row(t, 2 + 4), (std::vector<std::string>{"Lípa srdčitá", "Lípa", "Lípa"}));
  EXPECT_EQ(Row(t, 2 + 5), (std::vector<std::string>{"14", "14", "10"}));
  // Red where a value differs from the column to its right (the older state); the oldest has none.
  EXPECT_TRUE(t.Differs(2 + 4, 1));
  EXPECT_FALSE(t.Differs(2 + 4, 2));
  EXPECT_FALSE(t.Differs(2 + 5, 1));
  EXPECT_TRUE(t.Differs(2 + 5, 2));
  EXPECT_FALSE(t.Differs(2 + 5, 3));
  EXPECT_FALSE(t.Differs(2 + 3, 1));
}

// An archived text that is no record of leaf fields named once (written by synchronisation or an
// import into the same table) gives its column no values; a record beside it reads as ever.
TEST_F(DbHistory, ArchivedTextsThatAreNoRecordGiveTheirColumnNoValues) {
  const std::string good = Xml("Buk", 20);
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"another root", "<?xml version=\"1.0\"?><other><Druh>Dub</Druh><Vyska>5</Vyska></other>"},
      {"a field named twice", "<?xml version=\"1.0\"?><record><Vyska>5</Vyska><Vyska>6</Vyska></record>"},
      {"a field that is no value", "<?xml version=\"1.0\"?><record><Vyska><a>5</a></Vyska></record>"},
      {"an unknown coding", "<?xml version=\"1.0\"?><record><Vyska code=\"x\">5</Vyska></record>"},
      {"no XML", "<record><Vyska>5"},
  };
  // What an empty record shows.
  Table->RecordNull(Buf.data());
  const TDbHistoryTable none = BuildDbHistory(Table, {}, Buf.data(), &Name, "Novák", 46200.0);
  for (const auto& c : cases) {
    const TDbHistoryTable t = BuildDbHistory(Table, {Line("Editace", 1, 46100.0, asEdit, c.Text, good)}, nullptr,
                                             &Name, "Novák", 46200.0);
    ASSERT_EQ(t.ColCount(), 2) << c.Name;
    for (int r = 2; r < 2 + 6; ++r) EXPECT_EQ(t.Text(r, 2), none.Text(r, 1)) << c.Name << " " << r;
    EXPECT_NE(t.Text(2 + 5, 2), "5") << c.Name;
    EXPECT_EQ(t.Text(2 + 4, 1), "Buk") << c.Name;
    EXPECT_EQ(t.Text(2 + 5, 1), "20") << c.Name;
  }
}

TEST_F(DbHistory, TheStateBeforeTheFirstStepIsHiddenButMarksItsChangesAndAMissingRecordHasNoPresentState) {
  const std::string before = Xml("Javor", 8), after = Xml("Javor", 9);
  const TDbHistoryTable t = BuildDbHistory(Table, {Line("Editace", 1, 46100.0, asEdit, before, after)}, nullptr,
                                           &Name, "Novák", 46200.0);
  ASSERT_EQ(t.ColCount(), 2);
  EXPECT_FALSE(t.Header[0].After);
  EXPECT_TRUE(t.Header[1].After);
  EXPECT_EQ(t.Text(2 + 5, 1), "9");
  EXPECT_EQ(t.Text(2 + 5, 2), "8");
  EXPECT_TRUE(t.Differs(2 + 5, 1));
  EXPECT_FALSE(t.Differs(2 + 4, 1));
}

TEST(DbHistoryMerge, LinesOfTheServerAlreadyInTheLocalArchiveAppearOnce) {
  auto line = [](std::uint32_t Server, std::uint32_t Id, const char* Step) {
    TArchiveDbHistoryRec r;
    r.OriginalServerId = Server;
    r.OriginalId = Id;
    r.GroupName = Step;
    return r;
  };
  const std::vector<TArchiveDbHistoryRec> merged =
      MergeDbHistory({line(1, 10, "místní"), line(1, 11, "místní")},
                     {line(1, 11, "serverová kopie"), line(2, 11, "jiný server"), line(2, 11, "dvakrát"), line(1, 12, "nová")});
  std::vector<std::string> steps;
  for (const auto& l : merged) steps.push_back(l.GroupName);
  EXPECT_EQ(steps, (std::vector<std::string>{"místní", "místní", "jiný server", "nová"}));
}

}  // namespace historytest
}  // namespace korvi
