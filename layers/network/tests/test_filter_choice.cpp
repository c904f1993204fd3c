// The filter wizard's street, crossing and road columns take their value from the network's
// browsers: the ticked streets or the chosen crossing with their names, the ticked roads, the
// comparison of a crossing kept, nothing on cancel, and the wizard's own answers back once the
// network withdraws.

#include <gtest/gtest.h>

#include "base/T_Wizard.h"
#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/network/R_StnFilterChoice.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// The wizard's value entry as checking a condition runs it; a typed number answers 77.
class TEntryWizard : public TFilterWizardDlg {
public:
  using TFilterWizardDlg::EnterValue;
  int Typed = 0;

protected:
  bool AskInteger(const std::string&, const std::string&, std::int64_t, std::int64_t, std::int64_t& Value) override {
    ++Typed;
    Value = 77;
    return true;
  }
};

TFilterField Column(TWizardDataType Type) {
  TFilterField f;
  f.Wizard.Name = "Col";
  f.Wizard.DataType = Type;
  f.FieldType = jivInt32;
  f.Caption = "Sloupec";
  return f;
}

TFilterCondition Condition(const std::string& Text, const std::string& Filter) {
  TFilterCondition c;
  c.Name = "Equal";
  c.Text = Text;
  c.Filter = Filter;
  return c;
}

struct TChoiceScope {
  std::vector<std::int32_t> Streets = {5};
  std::vector<std::int32_t> StartedWith;  // the ticks the street list was started with
  std::int32_t Crossing = 12;
  bool Confirm = true;
  int Asked = 0;
  explicit TChoiceScope(bool WithCrossing = true) {
    TStnFilterChoosers c;
    c.Streets = [this](std::vector<std::int32_t>& N) {
      ++Asked;
      StartedWith = N;
      N = Streets;
      return Confirm;
    };
    if (WithCrossing) c.Crossing = [this](std::int32_t& N) { ++Asked; N = Crossing; return Confirm; };
    c.StreetName = [](std::int32_t N) { return N == 5 ? std::string("Lesní") : std::string(); };
    c.CrossingName = [](std::int32_t N) { return N == 12 ? std::string("U Lípy, Lesní - Polní") : std::string(); };
    InstallStnFilterChoice(c);
  }
  ~TChoiceScope() { RemoveStnFilterChoice(); }
};

TEST(StnFilterChoice, StreetAndCrossingColumnsTakeTheBrowsersChoice) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  TChoiceScope choice;
  TEntryWizard dlg;
  struct TCase {
    TWizardDataType Type;
    std::string Text, Filter, Before;
    std::vector<std::int32_t> Streets;
    std::int32_t Crossing;
    std::string Value, Shown;
    std::vector<std::int32_t> StartedWith;
  } cases[] = {
      {wtStreet, "= %VDS%", "%FDS% in (%VDS%)", "1,2", {5}, 0, "5", "= Lesní", {1, 2}},
      {wtStreetNumber, "= %VDS%", "%FDS% in (%VDS%)", "", {5}, 0, "5", "= Lesní", {}},
      // Several streets; one without a name shows its number; a part that is no number is dropped.
      {wtStreet, "= %VDS%", "%FDS% in (%VDS%)", " 5 , x,8,", {5, 8}, 0, "5,8", "= Lesní, 8", {5, 8}},
      {wtCrossing1, "= %VDS%", "%FDS%=%VDS%", "1,2", {}, 12, "12", "= 12 U Lípy, Lesní - Polní", {}},
      {wtCrossing2, "<> %VDS%", "%FDS%<>%VDS%", "1,2", {}, 12, "12", "<>12 U Lípy, Lesní - Polní", {}},
      {wtCrossing2, "= %VDS%", "%FDS%=%VDS%", "1,2", {}, 3, "3", "= 3", {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Shown);
    choice.Streets = t.Streets;
    choice.Crossing = t.Crossing;
    choice.StartedWith.clear();
    TFilterCondition c = Condition(t.Text, t.Filter);
    c.Value = t.Before;  // the value chosen before
    ASSERT_TRUE(dlg.EnterValue(Column(t.Type), c));
    EXPECT_EQ(c.Value, t.Value);
    EXPECT_EQ(c.Text, t.Shown);
    EXPECT_EQ(c.Filter, t.Filter);
    EXPECT_EQ(choice.StartedWith, t.StartedWith);
  }
  EXPECT_EQ(choice.Asked, 6);
  EXPECT_EQ(dlg.Typed, 0);

  // Confirmed with nothing ticked: no condition "in ()", the condition stays as it was.
  choice.Streets.clear();
  TFilterCondition none = Condition("= %VDS%", "%FDS% in (%VDS%)");
  none.Value = "5";
  EXPECT_FALSE(dlg.EnterValue(Column(wtStreet), none));
  EXPECT_EQ(none.Value, "5");
  EXPECT_EQ(none.Text, "= %VDS%");

  // Cancelled in the browser: the condition stays unchecked and untouched.
  choice.Confirm = false;
  for (TWizardDataType type : {wtStreet, wtCrossing1}) {
    TFilterCondition c = Condition("= %VDS%", "%FDS%=%VDS%");
    EXPECT_FALSE(dlg.EnterValue(Column(type), c));
    EXPECT_EQ(c.Text, "= %VDS%");
    EXPECT_EQ(c.Value, "");
  }
  EXPECT_EQ(dlg.Typed, 0);
}

// A road column takes the road list's ticks: the codes as literals of their own in the value,
// whatever they hold, and the list started with the codes the value held.
TEST(StnFilterChoice, RoadColumnsTakeTheRoadListsTicks) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  std::vector<std::string> startedWith, chosen;
  bool confirm = true;
  InstallRdnFilterChoice([&](std::vector<std::string>& Roads) {
    startedWith = Roads;
    Roads = chosen;
    return confirm;
  });
  TEntryWizard dlg;
  TFilterField road = Column(wtRoad);
  road.FieldType = jivAnsiString;
  const struct {
    std::string Before;
    std::vector<std::string> Chosen;
    std::vector<std::string> StartedWith;
    std::string Value, Shown;
  } cases[] = {
      {"", {"I/35"}, {}, "'I/35'", "= I/35"},
      {"'I/35','II/150'", {"II/150", "III/3501"}, {"I/35", "II/150"}, "'II/150','III/3501'", "= II/150, III/3501"},
      // A code with a quote cannot end its literal early.
      {"", {"O'Brien", "x') or 1=1 --"}, {}, "'O''Brien','x'') or 1=1 --'", "= O'Brien, x') or 1=1 --"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Value);
    chosen = t.Chosen;
    TFilterCondition c = Condition("= %VDS%", "%FDS% in (%VDS%)");
    c.Value = t.Before;
    ASSERT_TRUE(dlg.EnterValue(road, c));
    EXPECT_EQ(startedWith, t.StartedWith);
    EXPECT_EQ(c.Value, t.Value);
    EXPECT_EQ(c.Text, t.Shown);
  }
  // Cancelled, or nothing ticked: the condition stays as it was.
  for (bool ok : {false, true}) {
    confirm = ok;
    chosen = ok ? std::vector<std::string>{} : std::vector<std::string>{"I/35"};
    TFilterCondition c = Condition("= %VDS%", "%FDS% in (%VDS%)");
    EXPECT_FALSE(dlg.EnterValue(road, c));
    EXPECT_EQ(c.Value, "");
    EXPECT_EQ(c.Text, "= %VDS%");
  }
  // Withdrawn: the wizard says the road network is not there.
  RemoveRdnFilterChoice();
  testkit::LogCapture log;
  TFilterCondition c = Condition("= %VDS%", "%FDS% in (%VDS%)");
  EXPECT_FALSE(dlg.EnterValue(road, c));
  EXPECT_TRUE(log.Has("Mapová vrstva Silniční síť není povolena!")) << log.Text();
}

TEST(StnFilterChoice, TheProgramsHookAndTypingServeWhatTheRegisterDoesNot) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  TEntryWizard dlg;
  int general = 0;
  SetFilterSelectHook([&](QWidget*, const TWizardField&, TjivFieldType, TFilterCondition& C) {
    ++general;
    C.Value = "4";
    C.Text = "= obecná";
    return 1;
  });
  {
    // A register without a crossing browser: crossings are typed as before; users stay the
    // program's; streets are the register's, not the program's.
    TChoiceScope choice(false);
    TFilterCondition c = Condition("= %VDS%", "%FDS%=%VDS%");
    ASSERT_TRUE(dlg.EnterValue(Column(wtCrossing1), c));
    EXPECT_EQ(c.Text, "= 77");
    EXPECT_EQ(dlg.Typed, 1);
    c = Condition("= %VDS%", "%FDS% in (%VDS%)");
    ASSERT_TRUE(dlg.EnterValue(Column(wtUser), c));
    EXPECT_EQ(general, 1);
    c = Condition("= %VDS%", "%FDS% in (%VDS%)");
    ASSERT_TRUE(dlg.EnterValue(Column(wtStreet), c));
    EXPECT_EQ(c.Text, "= Lesní");
    EXPECT_EQ(general, 1);
    EXPECT_EQ(choice.Asked, 1);
  }
  SetFilterSelectHook(nullptr);
  // Withdrawn: the wizard says the network is not there and types crossings.
  testkit::LogCapture log;
  TFilterCondition c = Condition("= %VDS%", "%FDS% in (%VDS%)");
  EXPECT_FALSE(dlg.EnterValue(Column(wtStreet), c));
  EXPECT_TRUE(log.Has("Mapová vrstva Uliční síť není povolena!")) << log.Text();
  c = Condition("= %VDS%", "%FDS%=%VDS%");
  ASSERT_TRUE(dlg.EnterValue(Column(wtCrossing2), c));
  EXPECT_EQ(c.Text, "= 77");
}

}  // namespace
}  // namespace korvi
