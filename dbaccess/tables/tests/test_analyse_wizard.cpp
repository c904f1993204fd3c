// The analysis wizard: the definition loaded into its three lists (unknown and unsuitable columns
// dropped), columns moved by the buttons and by drops, the cells cycled by double clicks, the two
// checks of OK with their real message boxes, the definition saved and shown again, and the
// browser's analysis command evaluating what the wizard returns.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "base/T_Xml.h"
#include "dbaccess/tables/Ed_AnalyseWizard.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TjivFields AnalyseTestFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Kind", "", jivAnsiString, 20, fmData, "Druh"),
                        TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška"),
                        TjivField::Make("Planted", "", jivDate, 0, fmData, ""),
                        TjivField::Make("Photo", "", jivBlob, 0, fmData, "Foto"),
                        TjivField::Make("Secret", "", jivInt32, 0, fmData, "Skryté")});
}
TWizardFields AnalyseTestWizards() {
  TWizardFields w(6);
  const char* names[] = {"Id", "Kind", "Height", "Planted", "Photo", "Secret"};
  for (int i = 0; i < 6; ++i) w[static_cast<std::size_t>(i)].Name = names[i];
  w[2].Agregation = agSum;  // the height takes classes
  w[3].Agregation = agInterval;
  w[5].Visible = wvNever;
  return w;
}

std::vector<std::string> Texts(QTreeWidget* Tree, int Column) {
  std::vector<std::string> r;
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) r.push_back(Tree->topLevelItem(i)->text(Column).toStdString());
  return r;
}
void SelectOnly(QTreeWidget* Tree, const std::vector<int>& Rows) {
  Tree->clearSelection();
  for (int r : Rows) Tree->topLevelItem(r)->setSelected(true);
}

// Answers the message boxes that come up, in order, by the caption of the button to click.
class TAnalyseBoxAnswers : public QObject {
public:
  explicit TAnalyseBoxAnswers(std::vector<QString> Buttons) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::vector<std::string> Texts;
  std::vector<TAniDialogType> Kinds;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || Texts.size() >= FButtons.size()) return;
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && b->text() == FButtons[Texts.size()]) {
        Kinds.push_back(box->Typ());
        Texts.push_back(box->Text());
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  QTimer FTimer;
};

// Runs Body once a modal T is on screen (polled, so that it waits for the dialog to open).
template <class T>
void WhenModal(std::function<void(T&)> Body) {
  auto* poll = new QTimer();
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, Body] {
    auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!d) return;
    poll->stop();
    poll->deleteLater();
    Body(*d);
  });
  poll->start();
}

class AnalyseWizard : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Dlg = std::make_unique<TAnalyseWizardDlg>();
    Dlg->SetFields(AnalyseTestFields(), AnalyseTestWizards());
  }
  void TearDown() override {
    Dlg.reset();
    TablesFixture::TearDown();
  }
  std::unique_ptr<TAnalyseWizardDlg> Dlg;
};

TEST_F(AnalyseWizard, TheDefinitionFillsTheListsAndReadsBackEqual) {
  Dlg->SetTemplateData(
      "<?xml version=\"1.0\"?><Analyse><Agregate><height Sort=\"1\" Sum=\"True\" Interval=\"2\"/>"
      "<Ghost Sort=\"1\"/><Photo/><Secret/><Kind Sort=\"x\"/></Agregate>"
      "<Sum><Id Sort=\"2\" Agregation=\"2\"/></Sum></Analyse>");
  // Unknown, unsuitable and never-shown columns are dropped; the rest stay available in order.
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Výška", "Druh"}));
  EXPECT_EQ(Texts(Dlg->AgrTree(), 0), (std::vector<std::string>{"vzestupně", "netřídit"}));
  EXPECT_EQ(Texts(Dlg->AgrTree(), 1), (std::vector<std::string>{"Ano", "Ne"}));
  EXPECT_EQ(Texts(Dlg->AgrTree(), 3), (std::vector<std::string>{"2", ""}));
  EXPECT_EQ(Texts(Dlg->SumTree(), 1), (std::vector<std::string>{"Číslo"}));
  EXPECT_EQ(Texts(Dlg->SumTree(), 2), (std::vector<std::string>{"četnost"}));
  EXPECT_EQ(Texts(Dlg->DbTree(), 0), (std::vector<std::string>{"Planted"}));
  EXPECT_TRUE(Dlg->OKBtn()->isEnabled());

  TAnalyseWizardDlg again;
  again.SetFields(AnalyseTestFields(), AnalyseTestWizards());
  EXPECT_EQ(tablestest::XmllintComplaints(Dlg->GetTemplateData()), "") << Dlg->GetTemplateData();
  again.SetTemplateData(Dlg->GetTemplateData());
  for (QTreeWidget* t : {Dlg->AgrTree(), Dlg->SumTree(), Dlg->DbTree()}) {
    QTreeWidget* u = again.findChild<QTreeWidget*>(t->objectName());
    const auto a = Dlg->Items(t), b = again.Items(u);
    ASSERT_EQ(a.size(), b.size()) << t->objectName().toStdString();
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].FieldIndex, b[i].FieldIndex);
      EXPECT_EQ(a[i].Sort, b[i].Sort);
      EXPECT_EQ(a[i].Sum, b[i].Sum);
      EXPECT_DOUBLE_EQ(a[i].Interval, b[i].Interval);
      EXPECT_EQ(a[i].Agregation, b[i].Agregation);
    }
  }
}

TEST_F(AnalyseWizard, ButtonsAndDropsMoveColumnsBetweenAndWithinTheLists) {
  Dlg->SetTemplateData("");
  EXPECT_EQ(Texts(Dlg->DbTree(), 0), (std::vector<std::string>{"Číslo", "Druh", "Výška", "Planted"}));
  EXPECT_FALSE(Dlg->OKBtn()->isEnabled());
  EXPECT_FALSE(Dlg->Button("AgrAddBtn")->isEnabled());

  SelectOnly(Dlg->DbTree(), {1, 2});
  ASSERT_TRUE(Dlg->Button("AgrAddBtn")->isEnabled());
  QTest::mouseClick(Dlg->Button("AgrAddBtn"), Qt::LeftButton);
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Druh", "Výška"}));
  EXPECT_EQ(Texts(Dlg->DbTree(), 0), (std::vector<std::string>{"Číslo", "Planted"}));
  // The first unselected node after the moved ones is selected in the source.
  EXPECT_TRUE(Dlg->ItemOf(Dlg->DbTree(), "Planted")->isSelected());
  EXPECT_TRUE(Dlg->OKBtn()->isEnabled());

  // A drop from another list lands before the node dropped on.
  QTest::mouseClick(Dlg->Button("SumAddBtn"), Qt::LeftButton);
  SelectOnly(Dlg->DbTree(), {0});
  Dlg->MoveFields(Dlg->DbTree(), Dlg->AgrTree(), Dlg->AgrTree()->topLevelItem(1));
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Druh", "Číslo", "Výška"}));

  // Within a list: Bottom, then Up, then a drop onto a row before the selection.
  SelectOnly(Dlg->AgrTree(), {0});
  QTest::mouseClick(Dlg->Button("AgrBottomBtn"), Qt::LeftButton);
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Číslo", "Výška", "Druh"}));
  QTest::mouseClick(Dlg->Button("AgrUpBtn"), Qt::LeftButton);
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Číslo", "Druh", "Výška"}));
  Dlg->MoveSelection(Dlg->AgrTree(), Dlg->AgrTree()->topLevelItem(1));  // onto itself: nothing
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Číslo", "Druh", "Výška"}));
  Dlg->MoveSelection(Dlg->AgrTree(), Dlg->AgrTree()->topLevelItem(0));
  EXPECT_EQ(Texts(Dlg->AgrTree(), 2), (std::vector<std::string>{"Druh", "Číslo", "Výška"}));

  // Everything back: OK is off again.
  Dlg->AgrTree()->selectAll();
  QTest::mouseClick(Dlg->Button("AgrDeleteBtn"), Qt::LeftButton);
  Dlg->SumTree()->selectAll();
  QTest::mouseClick(Dlg->Button("SumDeleteBtn"), Qt::LeftButton);
  EXPECT_EQ(Dlg->DbTree()->topLevelItemCount(), 4);
  EXPECT_FALSE(Dlg->OKBtn()->isEnabled());
}

TEST_F(AnalyseWizard, DoubleClicksCycleTheCells) {
  Dlg->SetTemplateData("<?xml version=\"1.0\"?><Analyse><Agregate><Kind/><Height/></Agregate><Sum><Id/></Sum></Analyse>");
  QTreeWidgetItem* id = Dlg->SumTree()->topLevelItem(0);
  std::vector<std::string> kinds;
  for (int i = 0; i < 7; ++i) {
    Dlg->ColumnDblClick(Dlg->SumTree(), id, 2);
    kinds.push_back(id->text(2).toStdString());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"součet", "četnost", "min", "max", "průměr", "interval", "výčet"}));
  QTreeWidgetItem* kind = Dlg->AgrTree()->topLevelItem(0);
  std::vector<std::string> sorts;
  for (int i = 0; i < 3; ++i) {
    Dlg->ColumnDblClick(Dlg->AgrTree(), kind, 0);
    sorts.push_back(kind->text(0).toStdString());
  }
  EXPECT_EQ(sorts, (std::vector<std::string>{"vzestupně", "sestupně", "netřídit"}));
  Dlg->ColumnDblClick(Dlg->AgrTree(), kind, 1);
  EXPECT_EQ(kind->text(1).toStdString(), "Ano");
  // The interval opens only where the column's summary takes classes.
  EXPECT_FALSE(Dlg->IntervalEditable(kind));
  QTreeWidgetItem* height = Dlg->AgrTree()->topLevelItem(1);
  EXPECT_TRUE(Dlg->IntervalEditable(height));
  Dlg->SetInterval(height, 12.25);
  EXPECT_EQ(height->text(3).toStdString(), "12,25");
  Dlg->SetInterval(height, 5e9);
  EXPECT_DOUBLE_EQ(Dlg->Items(Dlg->AgrTree())[1].Interval, 1000000.0);
}

TEST_F(AnalyseWizard, OkChecksTheSubtotalsWithTheUser) {
  TSilentModeScope loud(false);
  // A subtotal on the last grouping column: "No" keeps the dialog open with it selected.
  {
    TTemplateCfg cfg{tacPrivate, "",
                     "<?xml version=\"1.0\"?><Analyse><Agregate><Kind Sort=\"1\"/><Height Sort=\"1\" Sum=\"True\"/>"
                     "</Agregate><Sum/></Analyse>"};
    TAnalyseBoxAnswers boxes({"Ne", "Ano"});
    bool stayed = false, selected = false;
    std::string sumAfter;
    WhenModal<TAnalyseWizardDlg>([&](TAnalyseWizardDlg& dd) {
      TAnalyseWizardDlg* d = &dd;
      QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
      stayed = d->isVisible();
      selected = d->AgrTree()->topLevelItem(1)->isSelected() && !d->AgrTree()->topLevelItem(0)->isSelected();
      QTest::mouseClick(d->OKBtn(), Qt::LeftButton);  // "Yes" clears the switch and closes
      sumAfter = d->AgrTree()->topLevelItem(1)->text(1).toStdString();
    });
    TAnalyseWizardDlg dlg;
    dlg.SetFields(AnalyseTestFields(), AnalyseTestWizards());
    EXPECT_TRUE(dlg.ExecuteTemplate(tmAnalyse, "Stromy", cfg));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(selected);
    EXPECT_EQ(sumAfter, "Ne");
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_EQ(boxes.Kinds[0], dtQST);
    EXPECT_EQ(boxes.Texts[0], "Poslední agregační položka je sumovaná automaticky!<br>Odebrat příznak?");
    EXPECT_EQ(cfg.Data.find("Sum=\"True\""), std::string::npos) << cfg.Data;
  }
  // Sorted, unsorted, sorted with a subtotal: refused, the third selected.
  {
    TTemplateCfg cfg{tacPrivate, "",
                     "<?xml version=\"1.0\"?><Analyse><Agregate><Kind Sort=\"1\"/><Id Sort=\"0\"/>"
                     "<Height Sort=\"2\" Sum=\"True\"/><Planted Sort=\"1\"/></Agregate><Sum/></Analyse>"};
    TAnalyseBoxAnswers boxes({"OK"});
    bool stayed = false, third = false;
    WhenModal<TAnalyseWizardDlg>([&](TAnalyseWizardDlg& dd) {
      TAnalyseWizardDlg* d = &dd;
      QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
      stayed = d->isVisible();
      third = d->AgrTree()->currentItem() == d->AgrTree()->topLevelItem(2);
      d->SetModalResult(mrCancel);
    });
    TAnalyseWizardDlg dlg;
    dlg.SetFields(AnalyseTestFields(), AnalyseTestWizards());
    EXPECT_FALSE(dlg.ExecuteTemplate(tmAnalyse, "Stromy", cfg));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(third);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Kinds[0], dtWRN);
    EXPECT_EQ(boxes.Texts[0], "Všechny položky s mezisoučtem musejí být setříděné!");
  }
}

// The browser's command: the wizard's definition is evaluated into the report.
class TAnalyseBrowser : public TBrowserDlg {
public:
  using TBrowserDlg::TBrowserDlg;
  static inline std::string Report;
  static inline std::string Answer;

protected:
  bool RunAnalyseWizard(TTemplateCfg& Analyse) override {
    Analyse.Data = Answer;
    return true;
  }
  void ShowReport(IHtmlReport& R) override {
    Report.clear();
    if (auto* r = dynamic_cast<THtmlReport*>(&R))
      for (const std::string& line : r->Body()) Report += line;
  }
};

TEST_F(AnalyseWizard, TheBrowsersAnalysisCommandReportsTheWizardsDefinition) {
  Ref<IjivTable> table =
      Open("Trees", MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                   TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška")}),
           {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false)});
  ASSERT_TRUE(table);
  for (int i = 0; i < 5; ++i) {
    vizertest::TRec r(table);
    r.Set("Id", i + 1);
    r.Set("Height", i < 3 ? 4 : 9);
    ASSERT_TRUE(table->RecordAdd(r.data()));
  }
  TWizardFields w(2);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Height";
  TAnalyseBrowser::Answer =
      "<?xml version=\"1.0\"?><Analyse><Agregate><Height Sort=\"1\"/></Agregate><Sum><Id Agregation=\"2\"/></Sum></Analyse>";
  TAnalyseBrowser::Report.clear();
  bool offered = false;
  QTimer::singleShot(0, [&] {
    auto* b = dynamic_cast<TAnalyseBrowser*>(QApplication::activeModalWidget());
    ASSERT_TRUE(b);
    emit b->ListMenu()->aboutToShow();
    QAction* a = b->ListMenu()->findChild<QAction*>("AnalyseMnu");
    ASSERT_TRUE(a);
    offered = a->text().toStdString() == "Analýza položek ...";
    a->trigger();
    b->SetModalResult(mrCancel);
  });
  TBrowserDlg::Execute<TAnalyseBrowser>(table, w, "Stromy", "", "Stromy");
  EXPECT_TRUE(offered);
  const std::string& html = TAnalyseBrowser::Report;
  EXPECT_NE(html.find("<h1>Stromy - analýza</h1>"), std::string::npos) << html;
  // Two groups by height, three and two records.
  EXPECT_NE(html.find(">4<"), std::string::npos) << html;
  EXPECT_NE(html.find(">9<"), std::string::npos) << html;
  table = nullptr;
}

}  // namespace
}  // namespace korvi
