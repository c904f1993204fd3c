// The filter wizard's choice of users: the accounts in Czech order with the condition's users
// checked, the checked ones written back as the condition's value, offscreen with real clicks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "base/T_Wizard.h"
#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// Runs Body on the users dialog once it is shown.
void OnUsersDialog(std::function<void(QWidget&, QListWidget&)> Body) {
  QTimer::singleShot(0, [Body] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->objectName(), "FilterUsersDlg");
    auto* list = dlg->findChild<QListWidget*>("UsersList");
    ASSERT_TRUE(list);
    Body(*dlg, *list);
  });
}

// Turns an item's check box over as a user does from the keyboard: to the row, then the space bar.
void ClickCheck(QListWidget& List, int Row) {
  List.setFocus();
  List.setCurrentRow(Row);
  QTest::keyClick(&List, Qt::Key_Space);
}

TEST(FilterSelectUsers, CheckedUsersBecomeTheValueInListOrder) {
  const std::vector<TFilterUser> users = {{7, "Zdeněk"}, {3, "Čestmír"}, {5, "adam"}, {9, "Cyril"}};
  TFilterCondition c;
  c.Value = "5, x";  // what is no number is ignored
  OnUsersDialog([](QWidget& Dlg, QListWidget& List) {
    std::vector<std::string> texts;
    for (int i = 0; i < List.count(); ++i) texts.push_back(List.item(i)->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"adam", "Cyril", "Čestmír", "Zdeněk"}));
    EXPECT_EQ(List.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(List.item(2)->checkState(), Qt::Unchecked);
    ClickCheck(List, 2);
    EXPECT_EQ(List.item(2)->checkState(), Qt::Checked);
    QTest::mouseClick(Dlg.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
  });
  ASSERT_TRUE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");

  // Cancelled, or nothing checked: the value stays.
  OnUsersDialog([](QWidget& Dlg, QListWidget&) { QTest::mouseClick(Dlg.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton); });
  EXPECT_FALSE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");
  OnUsersDialog([](QWidget& Dlg, QListWidget& List) {
    ClickCheck(List, 0);
    ClickCheck(List, 2);
    QTest::mouseClick(Dlg.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
  });
  EXPECT_FALSE(SelectFilterUsers(nullptr, users, c));
  EXPECT_EQ(c.Value, "5,3");
}

// The wizard's value entry, as checking a condition runs it.
class TEntryWizard : public TFilterWizardDlg {
public:
  using TFilterWizardDlg::EnterValue;
};

// The wizard hands a company column's choice to the company register's hook, and says the choice
// is not available while no register is there.
TEST(FilterSelectCompanies, TheWizardAsksTheCompanyRegister) {
  TSilentModeScope silent(true);
  InstallShellFilterSelect([] { return std::vector<TFilterUser>{{1, "adam"}}; });
  TFilterField field;
  field.Wizard.Name = "Firma";
  field.Wizard.DataType = wtCompany;
  field.Wizard.Params = "Company";
  field.FieldType = jivWord32;
  field.Caption = "Firma";
  TFilterCondition equal;
  equal.Name = "Equal";
  equal.Text = "= %VDS%";
  equal.Filter = "%FDS% in (%VDS%)";
  equal.Value = "4";
  TEntryWizard dlg;

  ShellFilterCompanyHook() = nullptr;
  testkit::LogCapture log;
  TFilterCondition c = equal;
  EXPECT_FALSE(dlg.EnterValue(field, c));
  EXPECT_TRUE(log.Has("Výběr hodnoty není k dispozici.")) << log.Text();

  std::string asked;
  ShellFilterCompanyHook() = [&](QWidget*, const TWizardField& Wizard, TFilterCondition& Condition) {
    asked = Wizard.Params + " " + Condition.Value;
    Condition.Text = "= Lípa s.r.o.";
    Condition.Value = "4,9";
    return 1;
  };
  c = equal;
  ASSERT_TRUE(dlg.EnterValue(field, c));
  EXPECT_EQ(asked, "Company 4");
  EXPECT_EQ(c.Value, "4,9");
  EXPECT_EQ(c.Text, "= Lípa s.r.o.");
  // "Undefined" asks nothing: its value is 0.
  TFilterCondition undefined;
  undefined.Filter = "%FDS%=%VDS%";
  asked.clear();
  ASSERT_TRUE(dlg.EnterValue(field, undefined));
  EXPECT_EQ(undefined.Value, "0");
  EXPECT_EQ(asked, "");
  // Cancelled in the register's browser: the condition is not checked.
  ShellFilterCompanyHook() = [](QWidget*, const TWizardField&, TFilterCondition&) { return 0; };
  c = equal;
  EXPECT_FALSE(dlg.EnterValue(field, c));
  ShellFilterCompanyHook() = nullptr;
  InstallShellFilterSelect(nullptr);
}

// The wizard hands the columns of wards, city districts, cadastral areas, areas of influence,
// regions, districts and municipalities to the area layers' hook, and names the layer that is
// not enabled while no hook serves the column.
TEST(FilterSelectAreas, TheWizardAsksTheAreaLayers) {
  TSilentModeScope silent(true);
  InstallShellFilterSelect([] { return std::vector<TFilterUser>{{1, "adam"}}; });
  const std::pair<TWizardDataType, const char*> cases[] = {
      {wtWard, "Městské části"}, {wtDistrict, "Městské části"}, {wtCadaster, "Katastry"},
      {wtSector, "Oblasti vlivu"}, {wtRegion, "Kraje"},       {wtTownship, "Okresy"},
      {wtVillage, "Obce"},
  };
  TEntryWizard dlg;
  for (const auto& [type, layer] : cases) {
    SCOPED_TRACE(layer);
    TFilterField field;
    field.Wizard.Name = "Area";
    field.Wizard.DataType = type;
    field.FieldType = jivInt32;
    TFilterCondition equal;
    equal.Name = "Equal";
    equal.Text = "= %VDS%";
    equal.Filter = "%FDS% in (%VDS%)";
    equal.Value = "12";

    ShellFilterAreaHook() = nullptr;
    {
      testkit::LogCapture log;
      TFilterCondition c = equal;
      EXPECT_FALSE(dlg.EnterValue(field, c));
      EXPECT_TRUE(log.Has(std::string("Mapová vrstva ") + layer + " není povolena!")) << log.Text();
    }
    TWizardDataType asked = wtUnchanged;
    ShellFilterAreaHook() = [&](QWidget*, const TWizardField& Wizard, TFilterCondition& Condition) {
      asked = Wizard.DataType;
      Condition.Text = "= Líšeň, Bystrc";
      Condition.Value = Condition.Value + ",14";
      return 1;
    };
    TFilterCondition c = equal;
    ASSERT_TRUE(dlg.EnterValue(field, c));
    EXPECT_EQ(asked, type);
    EXPECT_EQ(c.Value, "12,14");
    EXPECT_EQ(c.Text, "= Líšeň, Bystrc");
    // Cancelled in the layer's list: the condition is not checked.
    ShellFilterAreaHook() = [](QWidget*, const TWizardField&, TFilterCondition&) { return 0; };
    c = equal;
    EXPECT_FALSE(dlg.EnterValue(field, c));
  }
  // The companies' hook does not serve them.
  ShellFilterAreaHook() = nullptr;
  ShellFilterCompanyHook() = [](QWidget*, const TWizardField&, TFilterCondition&) { return 1; };
  TFilterField field;
  field.Wizard.DataType = wtCadaster;
  field.FieldType = jivInt32;
  TFilterCondition c;
  c.Filter = "%FDS% in (%VDS%)";
  EXPECT_FALSE(dlg.EnterValue(field, c));
  ShellFilterCompanyHook() = nullptr;
  InstallShellFilterSelect(nullptr);
}

// The columns of the lighting code lists go to the lighting layer's hook with the list's name;
// while no hook serves them the wizard says the layer is not enabled, and the area layers' hook
// never takes them.
TEST(FilterSelectAreas, TheWizardAsksTheLightingLayerForItsCodeLists) {
  TSilentModeScope silent(true);
  InstallShellFilterSelect([] { return std::vector<TFilterUser>{{1, "adam"}}; });
  TFilterField field;
  field.Wizard.Name = "PoleType";
  field.Wizard.DataType = wtLgtCodeFile;
  field.Wizard.Params = "PoleType";
  field.FieldType = jivInt32;
  TFilterCondition equal;
  equal.Name = "Equal";
  equal.Text = "= %VDS%";
  equal.Filter = "%FDS% in (%VDS%)";
  equal.Value = "5";
  TEntryWizard dlg;

  ShellFilterLgtCodeHook() = nullptr;
  ShellFilterAreaHook() = [](QWidget*, const TWizardField&, TFilterCondition&) { return 1; };
  {
    testkit::LogCapture log;
    TFilterCondition c = equal;
    EXPECT_FALSE(dlg.EnterValue(field, c));
    EXPECT_TRUE(log.Has("Mapová vrstva Světelná zařízení není povolena!")) << log.Text();
  }
  ShellFilterAreaHook() = nullptr;
  std::string asked;
  ShellFilterLgtCodeHook() = [&](QWidget*, const TWizardField& Wizard, TFilterCondition& Condition) {
    asked = Wizard.Params + " " + Condition.Value;
    Condition.Text = "= Betonový, Ocelový";
    Condition.Value = "1,5";
    return 1;
  };
  TFilterCondition c = equal;
  ASSERT_TRUE(dlg.EnterValue(field, c));
  EXPECT_EQ(asked, "PoleType 5");
  EXPECT_EQ(c.Value, "1,5");
  EXPECT_EQ(c.Text, "= Betonový, Ocelový");
  // Cancelled in the code list: the condition is not checked.
  ShellFilterLgtCodeHook() = [](QWidget*, const TWizardField&, TFilterCondition&) { return 0; };
  c = equal;
  EXPECT_FALSE(dlg.EnterValue(field, c));
  ShellFilterLgtCodeHook() = nullptr;
  InstallShellFilterSelect(nullptr);
}

}  // namespace
}  // namespace korvi
