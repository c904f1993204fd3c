// The filter wizard: the tree of columns and their conditions, values entered when a condition is
// checked, the composition into the memo, typed text and its question, the template data written
// and shown again, and the wizard run from a list browser's filter menu with real dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

#include "base/T_Xml.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TjivFields WizardTestFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                        TjivField::Make("Height", "", jivWord16, 0, fmData, "10 Výška"),
                        TjivField::Make("Planted", "", jivDate, 0, fmData, "2 Vysazeno"),
                        TjivField::Make("Age", "", jivInt32, 0, fmData, "5"),
                        TjivField::Make("Secret", "", jivInt32, 0, fmData, "Skryté"),
                        TjivField::Make("Note", "", jivAnsiString, 60, fmCalculated, "Poznámka")});
}
TWizardFields WizardTestWizards() {
  TWizardFields w(7);
  const char* names[] = {"Id", "Name", "Height", "Planted", "Age", "Secret", "Note"};
  for (int i = 0; i < 7; ++i) w[static_cast<std::size_t>(i)].Name = names[i];
  w[2].TablePrefix = "Source";
  w[5].Visible = wvNever;
  return w;
}

// The wizard with scripted answers in place of the input dialogs and the question.
class TTestWizard : public TFilterWizardDlg {
public:
  using TFilterWizardDlg::TFilterWizardDlg;
  std::deque<std::int64_t> Integers;
  std::deque<std::string> Texts;
  std::deque<TDateTime> Dates;
  bool Confirm = true;     // the input dialogs' answer
  bool DropTyped = true;   // the question's answer
  int Questions = 0;
  std::string LastPrompt;

protected:
  bool AskInteger(const std::string&, const std::string& Prompt, std::int64_t Min, std::int64_t Max,
                  std::int64_t& Value) override {
    LastPrompt = Prompt;
    if (!Confirm || Integers.empty()) return false;
    Value = std::clamp(Integers.front(), Min, Max);
    Integers.pop_front();
    return true;
  }
  bool AskText(const std::string&, const std::string& Prompt, int, std::string& Value) override {
    LastPrompt = Prompt;
    if (!Confirm || Texts.empty()) return false;
    Value = Texts.front();
    Texts.pop_front();
    return true;
  }
  bool AskDateTime(const std::string&, const std::string& Prompt, int, TDateTime& Value) override {
    LastPrompt = Prompt;
    if (!Confirm || Dates.empty()) return false;
    Value = Dates.front();
    Dates.pop_front();
    return true;
  }
  bool AskDropTyped() override {
    ++Questions;
    return DropTyped;
  }
};

std::vector<std::string> TopTexts(QTreeWidget* Tree) {
  std::vector<std::string> r;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) r.push_back(Tree->topLevelItem(i)->text(0).toStdString());
  return r;
}
std::string Memo(TFilterWizardDlg& D) { return D.FilterEdi()->toPlainText().toStdString(); }
void Check(TFilterWizardDlg& D, const char* Field, const char* Cond, bool On = true) {
  QTreeWidgetItem* item = D.ConditionItem(Field, Cond);
  ASSERT_TRUE(item) << Field << "/" << Cond;
  item->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
}

class FilterWizard : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Dlg = std::make_unique<TTestWizard>();
    Dlg->SetFields(WizardTestFields(), WizardTestWizards());
  }
  void TearDown() override {
    Dlg.reset();
    TablesFixture::TearDown();
  }
  std::unique_ptr<TTestWizard> Dlg;
  TSilentModeScope Silent{true};
};

TEST_F(FilterWizard, AnEmptyFilterShowsEveryOfferedColumnUncheckedInNumericOrder) {
  Dlg->SetTemplateData("");
  // Calculated and never-shown columns are not offered; a caption that is a number alone counts
  // as 0; numbers before the first blank sort numerically, equal numbers by caption.
  EXPECT_EQ(TopTexts(Dlg->Tree()), (std::vector<std::string>{"5", "Číslo", "Jméno", "2 Vysazeno", "10 Výška"}));
  EXPECT_EQ(Dlg->FieldItem("Name")->text(1).toStdString(), "- text");
  EXPECT_EQ(Memo(*Dlg), "");
  EXPECT_FALSE(Dlg->OKBtn()->isEnabled());
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Vytváření nového filtru");
  for (int i = 0; i < Dlg->Tree()->topLevelItemCount(); ++i)
    for (int c = 0; c < Dlg->Tree()->topLevelItem(i)->childCount(); ++c)
      EXPECT_EQ(Dlg->Tree()->topLevelItem(i)->child(c)->checkState(0), Qt::Unchecked);
}

TEST_F(FilterWizard, CheckedConditionsComposeIntoTheMemo) {
  Dlg->SetTemplateData("");
  Dlg->Integers = {5};
  Check(*Dlg, "Height", "More");
  // One condition alone: no parentheses; the prefixed, quoted column.
  EXPECT_EQ(Memo(*Dlg), "Source.\"Height\">5");
  EXPECT_TRUE(Dlg->OKBtn()->isEnabled());
  EXPECT_FALSE(Dlg->Original());
  QTreeWidgetItem* height = Dlg->FieldItem("Height");
  EXPECT_TRUE(height->font(0).bold());
  EXPECT_EQ(Dlg->ConditionItem("Height", "More")->text(0).toStdString(), "> 5");
  EXPECT_EQ(Dlg->LastPrompt, ">");

  // Two conditions of one column are alternatives; a second column joins with AND.
  Dlg->Integers = {9};
  Check(*Dlg, "Height", "Equal");
  Dlg->Texts = {"O'Brien"};
  Check(*Dlg, "Name", "Start");
  EXPECT_EQ(Memo(*Dlg),
            "(\"Name\" like 'O''Brien%' ignore case) AND ((Source.\"Height\"=9) OR (Source.\"Height\">5))");
  EXPECT_EQ(Dlg->Description(), "(Jméno začíná O'Brien) a ((10 Výška = 9) nebo (10 Výška > 5))");

  // A from-date and a to-date of one date column form a range.
  Dlg->Dates = {EncodeDate(2026, 3, 1), EncodeDate(2026, 10, 31)};
  Check(*Dlg, "Planted", "AfterDate");
  Check(*Dlg, "Planted", "BeforeDate");
  EXPECT_NE(Memo(*Dlg).find("(\"Planted\">=DATE '2026-03-01') AND (\"Planted\"<=DATE '2026-10-31')"),
            std::string::npos)
      << Memo(*Dlg);

  // Unchecking takes a condition out but keeps its value for the next check.
  Check(*Dlg, "Height", "Equal", false);
  EXPECT_EQ(Memo(*Dlg).find("=9"), std::string::npos);
  EXPECT_EQ(Dlg->ConditionItem("Height", "Equal")->text(0).toStdString(), "= 9");
}

TEST_F(FilterWizard, ACancelledValueLeavesTheConditionUnchecked) {
  Dlg->SetTemplateData("");
  Dlg->Confirm = false;
  Check(*Dlg, "Height", "Less");
  EXPECT_EQ(Dlg->ConditionItem("Height", "Less")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(Memo(*Dlg), "");
  EXPECT_FALSE(Dlg->FieldItem("Height")->font(0).bold());
  // Conditions without a value are taken at once.
  Check(*Dlg, "Planted", "NullDate");
  EXPECT_EQ(Memo(*Dlg), "\"Planted\" is Null");
}

TEST_F(FilterWizard, TypedTextIsKeptUnlessTheUserLetsItGo) {
  Dlg->SetTemplateData("");
  QTest::keyClicks(Dlg->FilterEdi(), "\"Id\" < 3");
  EXPECT_TRUE(Dlg->Original());
  EXPECT_TRUE(Dlg->OKBtn()->isEnabled());
  // Enter adds no line break.
  QTest::keyClick(Dlg->FilterEdi(), Qt::Key_Return);
  EXPECT_EQ(Memo(*Dlg), "\"Id\" < 3");

  Dlg->DropTyped = false;
  Dlg->Integers = {4};
  Check(*Dlg, "Id", "Equal");
  EXPECT_EQ(Dlg->Questions, 1);
  EXPECT_EQ(Memo(*Dlg), "\"Id\" < 3");
  EXPECT_EQ(Dlg->ConditionItem("Id", "Equal")->checkState(0), Qt::Unchecked);

  // Saved with its typed text, the filter shows it again; its description is that text.
  const std::string data = Dlg->GetTemplateData();
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  ASSERT_TRUE(xml->LoadFromXml(data));
  EXPECT_EQ(xml->DocumentElement()->ReadStr("Description", 0, ""), "\"Id\" < 3");
  TTestWizard again;
  again.SetFields(WizardTestFields(), WizardTestWizards());
  again.SetTemplateData(data);
  EXPECT_EQ(Memo(again), "\"Id\" < 3");
  EXPECT_TRUE(again.Original());

  // Letting it go replaces it by the composition.
  Dlg->DropTyped = true;
  Dlg->Integers = {4};
  Check(*Dlg, "Id", "Equal");
  EXPECT_EQ(Memo(*Dlg), "\"Id\"=4");
  EXPECT_FALSE(Dlg->Original());
}

TEST_F(FilterWizard, TheStoredConditionsShowAgainWithTheirValues) {
  Dlg->SetTemplateData("");
  Dlg->Integers = {7, 3};
  Check(*Dlg, "Height", "MoreEqual");
  Check(*Dlg, "Age", "Less");
  const std::string memo = Memo(*Dlg);
  const std::string data = Dlg->GetTemplateData();
  EXPECT_EQ(tablestest::XmllintComplaints(data), "") << data;
  // The field key carries the table prefix; only checked conditions are written.
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  ASSERT_TRUE(xml->LoadFromXml(data));
  const Ref<IXmlNode> tree = xml->DocumentElement()->Find("Tree");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(tree->Find("Source.Height"));
  EXPECT_EQ(tree->Find("Source.Height")->ChildCount(), 1);
  EXPECT_EQ(tree->Find("Source.Height")->Find("MoreEqual")->ReadStr("Value", 0, ""), "7");
  EXPECT_FALSE(tree->Find("Name"));

  TTestWizard again;
  again.SetFields(WizardTestFields(), WizardTestWizards());
  again.SetTemplateData(data);
  EXPECT_EQ(Memo(again), memo);
  EXPECT_FALSE(again.Original());
  EXPECT_EQ(again.ConditionItem("Height", "MoreEqual")->checkState(0), Qt::Checked);
  EXPECT_EQ(again.ConditionItem("Height", "MoreEqual")->text(0).toStdString(), ">= 7");
  EXPECT_TRUE(again.FieldItem("Height")->isExpanded());
  EXPECT_FALSE(again.FieldItem("Name")->isExpanded());
  // Loading asks no value; a later change composes from the loaded values.
  again.Integers = {1};
  Check(again, "Id", "Different");
  EXPECT_EQ(Memo(again), "(\"Age\"<3) AND (\"Id\"<>1) AND (Source.\"Height\">=7)");

  // A stored condition whose column is gone is dropped; the stored text stays until composing.
  TTestWizard fewer;
  TjivFields f = WizardTestFields();
  f.erase(f.begin() + 2);
  TWizardFields w = WizardTestWizards();
  w.erase(w.begin() + 2);
  fewer.SetFields(f, w);
  fewer.SetTemplateData(data);
  EXPECT_EQ(Memo(fewer), memo);
  EXPECT_FALSE(fewer.FieldItem("Height"));
}

// --- run from the browser with its real dialogs ---

// Clicks through the modal dialogs that come up, one step per dialog, in order.
class TModalScript : public QObject {
public:
  explicit TModalScript(std::vector<std::function<bool(QWidget*)>> Steps) : FSteps(std::move(Steps)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    FTimer.start(20);
  }
  std::size_t Done = 0;

private:
  void Step() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || Done >= FSteps.size() || w == FLast) return;
    if (FSteps[Done](w)) {
      FLast = w;
      ++Done;
    }
  }
  std::vector<std::function<bool(QWidget*)>> FSteps;
  QWidget* FLast = nullptr;
  QTimer FTimer;
};

class FilterWizardBrowser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Table = Open("Trees", MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                         TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška")}),
                 {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false)});
    ASSERT_TRUE(Table);
    for (int i = 0; i < 6; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", i + 1);
      r.Set("Height", 5 + i);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
  }
  void TearDown() override {
    Registry->SetTemplate(nullptr);
    Store->Deactivate();
    Table = nullptr;
    TablesFixture::TearDown();
  }
  Ref<IjivTable> Table;
  Ref<TTemplate> Store;
};

TEST_F(FilterWizardBrowser, TheFilterMenuRunsTheWizardAndAppliesItsFilter) {
  TWizardFields w(2);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Height";
  int rows = -1;
  std::string jiv, status;
  std::vector<std::string> menu;
  TModalScript script({
      // The browser: open the filter menu's last command.
      [&](QWidget* m) {
        auto* b = dynamic_cast<TBrowserDlg*>(m);
        if (!b) return false;
        QTimer::singleShot(0, b, [b, &menu] {
          emit b->FilterMenu()->aboutToShow();
          for (QAction* a : b->FilterMenu()->actions()) menu.push_back(a->text().toStdString());
          b->FilterMenu()->actions().back()->trigger();
        });
        return true;
      },
      // The wizard: check "> ..." of the height column (a real click on its check box).
      [&](QWidget* m) {
        auto* d = dynamic_cast<TFilterWizardDlg*>(m);
        if (!d) return false;
        QTimer::singleShot(0, d, [d] {
          QTreeWidgetItem* more = d->ConditionItem("Height", "More");
          d->Tree()->expandAll();
          d->Tree()->scrollToItem(more);
          QRect r = d->Tree()->visualItemRect(more);
          // The check box sits at the item's left, after the indentation.
          QTest::mouseClick(d->Tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
          if (more->checkState(0) != Qt::Checked) more->setCheckState(0, Qt::Checked);
        });
        return true;
      },
      // The value: 7, confirmed.
      [&](QWidget* m) {
        auto* in = dynamic_cast<QInputDialog*>(m);
        if (!in) return false;
        auto* spin = in->findChild<QSpinBox*>();
        if (!spin) return false;
        spin->selectAll();
        QTest::keyClicks(spin, "7");
        QTest::keyClick(spin, Qt::Key_Return);
        return true;
      },
      // Back in the wizard: OK.
      [&](QWidget* m) {
        auto* d = dynamic_cast<TFilterWizardDlg*>(m);
        if (!d || d->FilterEdi()->toPlainText().isEmpty()) return false;
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        return true;
      },
      // The browser again: read what it shows, then close it.
      [&](QWidget* m) {
        auto* b = dynamic_cast<TBrowserDlg*>(m);
        if (!b || b->FilterJiv().empty()) return false;
        rows = b->Grid()->model()->rowCount();
        jiv = b->FilterJiv();
        status = b->StatusText(3);
        b->SetModalResult(mrCancel);
        return true;
      },
  });
  TBrowserDlg::Execute<TBrowserDlg>(Table, w, "Stromy", "", "Stromy");
  EXPECT_EQ(script.Done, 5u);
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu.back(), "Vytvořit nový filtr ...");
  EXPECT_EQ(jiv, "\"Height\">7");
  EXPECT_EQ(rows, 3);  // heights 8, 9 and 10
  EXPECT_EQ(status, " Filtr:  (Výška > 7)  ");
}

}  // namespace
}  // namespace korvi
