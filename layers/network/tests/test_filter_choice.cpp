// The filter wizard's street and crossing columns take their value from the register's browsers:
// the chosen number and its name, the comparison of a crossing kept, nothing on cancel, and the
// wizard's own answers back once the register withdraws.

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
  std::int32_t Street = 5, Crossing = 12;
  bool Confirm = true;
  int Asked = 0;
  explicit TChoiceScope(bool WithCrossing = true) {
    TStnFilterChoosers c;
    c.Street = [this](std::int32_t& N) { ++Asked; N = Street; return Confirm; };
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
    std::string Text, Filter;
    std::int32_t Street, Crossing;
    std::string Value, Shown;
  } cases[] = {
      {wtStreet, "= %VDS%", "%FDS% in (%VDS%)", 5, 0, "5", "= Lesní"},
      {wtStreetNumber, "= %VDS%", "%FDS% in (%VDS%)", 5, 0, "5", "= Lesní"},
      // A street without a name shows its number.
      {wtStreet, "= %VDS%", "%FDS% in (%VDS%)", 8, 0, "8", "= 8"},
      {wtCrossing1, "= %VDS%", "%FDS%=%VDS%", 0, 12, "12", "= 12 U Lípy, Lesní - Polní"},
      {wtCrossing2, "<> %VDS%", "%FDS%<>%VDS%", 0, 12, "12", "<>12 U Lípy, Lesní - Polní"},
      {wtCrossing2, "= %VDS%", "%FDS%=%VDS%", 0, 3, "3", "= 3"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Shown);
    choice.Street = t.Street;
    choice.Crossing = t.Crossing;
    TFilterCondition c = Condition(t.Text, t.Filter);
    c.Value = "1,2";  // a value chosen before is replaced
    ASSERT_TRUE(dlg.EnterValue(Column(t.Type), c));
    EXPECT_EQ(c.Value, t.Value);
    EXPECT_EQ(c.Text, t.Shown);
    EXPECT_EQ(c.Filter, t.Filter);
  }
  EXPECT_EQ(choice.Asked, 6);
  EXPECT_EQ(dlg.Typed, 0);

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
