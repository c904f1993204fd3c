// The list setup: the order and defaults of its columns read from a setup text (pure), and the
// wizard driven offscreen with key and mouse events: the grid's commands on selected rows,
// editing a cell, moving rows by dragging, and the setup written back as a template.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "base/T_Xml.h"
#include "dbaccess/tables/F_BrowserSetupWizard.h"
#include "dbaccess/tables/tests/TablesTestKit.h"

namespace korvi {
namespace {

TjivFields SetupFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivAnsiString, 15, fmData, ""),
                        TjivField::Make("Planted", "", jivDate, 0, fmData, "Vysazeno"),
                        TjivField::Make("Kind", "", jivWord16, 0, fmData, "Druh"),
                        TjivField::Make("Secret", "", jivInt32, 0, fmData, "Skryté"),
                        TjivField::Make("Note", "", jivAnsiString, 100, fmCalculated, "Poznámka")});
}
TWizardFields SetupWizards() {
  TWizardFields w(6);
  const char* names[] = {"Id", "Name", "Planted", "Kind", "Secret", "Note"};
  for (int i = 0; i < 6; ++i) w[i].Name = names[i];
  w[0].LinkIndex = "Id";
  w[2].Position = 1;  // Planted first, then Name (position 2); the rest after them in field order
  w[1].Position = 2;
  w[3].DataType = wtCodeBook;
  w[3].Visible = wvHide;
  w[3].Alignment = waCenter;
  w[4].Visible = wvNever;
  w[5].Width = 35;
  return w;
}

std::vector<int> FieldOrder(const TBrowserSetupRows& Rows) {
  std::vector<int> r;
  for (const TBrowserSetupRow& row : Rows) r.push_back(row.Field);
  return r;
}

TEST(BrowserSetup, OrderDefaultsAndStoredValues) {
  struct TCase {
    const char* Name;
    std::string Data;
    bool Ok;
    std::vector<int> Order;
  };
  const TCase cases[] = {
      {"new setting", "", false, {2, 1, 0, 3, 5}},
      {"other root", "<?xml version=\"1.0\"?><Filter><Id><Position>1</Position></Id></Filter>", false, {2, 1, 0, 3, 5}},
      // A stored position replaces the column's own key (its position - 1) as it stands; equal
      // keys keep the field order.
      {"stored positions", "<?xml version=\"1.0\"?><BrowserSetup><Note><Position>1</Position></Note><Id><Position>2</Position></Id></BrowserSetup>",
       true, {2, 1, 5, 0, 3}},
      {"root in other case", "<?xml version=\"1.0\"?><browsersetup><Kind><Position>1</Position></Kind></browsersetup>", true, {2, 1, 3, 0, 5}},
  };
  for (const TCase& c : cases) {
    TBrowserSetupRows rows;
    EXPECT_EQ(BrowserSetupRead(c.Data, SetupFields(), SetupWizards(), rows), c.Ok) << c.Name;
    EXPECT_EQ(FieldOrder(rows), c.Order) << c.Name;
  }
  // Defaults by type: widths, alignment, captions (the name when there is no caption).
  TBrowserSetupRows rows;
  BrowserSetupRead("", SetupFields(), SetupWizards(), rows);
  struct TExpect {
    int Field;
    bool Visible;
    const char* Caption;
    int Width;
    int Alignment;
  };
  const TExpect expect[] = {{2, true, "Vysazeno", 80, bsaLeft},
                            {1, true, "Name", 150, bsaLeft},
                            {0, true, "Číslo", 60, bsaRight},
                            {3, false, "Druh", 60, bsaCenter},
                            {5, true, "Poznámka", 35, bsaLeft}};
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Field, expect[i].Field);
    EXPECT_EQ(rows[i].Visible, expect[i].Visible) << i;
    EXPECT_EQ(rows[i].Caption, expect[i].Caption) << i;
    EXPECT_EQ(rows[i].Width, expect[i].Width) << i;
    EXPECT_EQ(rows[i].Alignment, expect[i].Alignment) << i;
  }
  // Stored values replace the defaults; what is written reads back the same, with positions
  // counted from 1 in row order and no never-shown column.
  rows[4].Caption = "Poznámka <&> \"x\"";
  rows[4].Visible = false;
  rows[3].TrueValue = true;
  rows[1].Width = 999;
  rows[0].Alignment = bsaCenter;
  const std::string text = BrowserSetupWrite(rows, SetupFields());
  TBrowserSetupRows again;
  ASSERT_TRUE(BrowserSetupRead(text, SetupFields(), SetupWizards(), again));
  ASSERT_EQ(again.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(again[i].Field, rows[i].Field);
    EXPECT_EQ(again[i].Caption, rows[i].Caption);
    EXPECT_EQ(again[i].Visible, rows[i].Visible);
    EXPECT_EQ(again[i].Width, rows[i].Width);
    EXPECT_EQ(again[i].Alignment, rows[i].Alignment);
    EXPECT_EQ(again[i].TrueValue, rows[i].TrueValue);
  }
  EXPECT_EQ(tablestest::XmllintComplaints(text), "") << text;
  Ref<IXmlDocument> xml = TXmlDocument::CreateFromXml(text);
  ASSERT_TRUE(xml->DocumentElement());
  EXPECT_EQ(xml->DocumentElement()->Name(), "BrowserSetup");
  EXPECT_EQ(xml->DocumentElement()->Find("Planted")->ReadInteger("Position", 0, 0), 1);
  EXPECT_EQ(xml->DocumentElement()->Find("Note")->ReadInteger("Position", 0, 0), 5);
  EXPECT_FALSE(xml->DocumentElement()->Find("Secret"));
}

class SetupWizard : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
  }
  void TearDown() override {
    Registry->SetTemplate(nullptr);
    Store->Deactivate();
    Store = nullptr;
    TablesFixture::TearDown();
  }
  // Runs Body once the wizard is the active modal window (after any box its showing raised).
  bool Run(TTemplateCfg& Cfg, const std::function<void(TBrowserSetupWizardDlg&)>& Body) {
    auto done = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [Body, done, poll] {
      auto* dlg = dynamic_cast<TBrowserSetupWizardDlg*>(QApplication::activeModalWidget());
      if (!dlg || *done) return;
      *done = true;
      poll->stop();
      dlg->resize(900, 400);  // every column in view
      dlg->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    poll->start(5);
    const bool r = TBrowserSetupWizardDlg::Execute("Stromy", SetupFields(), SetupWizards(), Cfg);
    delete poll;
    EXPECT_TRUE(*done);
    return r;
  }
  static QPoint CellPos(QTreeWidget* Tree, int Row, int Column) {
    return QPoint(Tree->header()->sectionViewportPosition(Column) + 5,
                  Tree->visualItemRect(Tree->topLevelItem(Row)).center().y());
  }
  static void ClickRow(QTreeWidget* Tree, int Row, Qt::KeyboardModifiers Mod = Qt::NoModifier) {
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Mod, CellPos(Tree, Row, 1));
  }
  // A double click as the system delivers it: press, release, then the second press as a
  // double click, and its release.
  static void DoubleClick(QTreeWidget* Tree, int Row, int Column) {
    const QPoint p = CellPos(Tree, Row, Column);
    QTest::mousePress(Tree->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, p);
  }
  static std::string Cell(QTreeWidget* Tree, int Row, int Column) {
    return Tree->topLevelItem(Row)->text(Column).toStdString();
  }
  Ref<TTemplate> Store;
  TSilentModeScope Silent{true};
};

TEST_F(SetupWizard, GridCommandsOnSelectedRows) {
  TTemplateCfg cfg;
  const bool ok = Run(cfg, [&](TBrowserSetupWizardDlg& d) {
    QTreeWidget* t = d.Tree();
    ASSERT_EQ(t->topLevelItemCount(), 5);
    EXPECT_EQ(d.windowTitle().toStdString(), "Tvorba nového nastavení seznamu");
    EXPECT_EQ(Cell(t, 0, 1), "Vysazeno");
    EXPECT_TRUE(t->topLevelItem(0)->isSelected());
    EXPECT_TRUE(t->topLevelItem(2)->font(1).bold());    // Id has a sort index
    EXPECT_TRUE(t->topLevelItem(4)->font(1).italic());  // Note is calculated
    EXPECT_EQ(Cell(t, 3, 4), "kódovat");
    EXPECT_EQ(Cell(t, 2, 4), "");

    // Width 15 made thinner twice stays at 10.
    t->topLevelItem(1)->setSelected(true);
    d.ChangeEditedValue(t->topLevelItem(1), 2, "15");
    ClickRow(t, 1);
    QTest::keyClick(t, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 1, 2), "10");
    QTest::keyClick(t, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 1, 2), "10");
    QTest::keyClick(t, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 1, 2), "20");

    // "Nekódované hodnoty" on a mixed selection changes only the codable row.
    ClickRow(t, 2);
    ClickRow(t, 3, Qt::ControlModifier);
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 3, 4), "nekódovat");
    EXPECT_EQ(Cell(t, 2, 4), "");
    // Space toggles visibility of both; Ctrl+S in the grid shows them (and saves nothing).
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(Cell(t, 2, 0), "skrýt");
    EXPECT_EQ(Cell(t, 3, 0), "zobrazit");
    QTest::keyClick(t, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 2, 0), "zobrazit");
    EXPECT_EQ(Store->Count(tmBrowserSetup, "Stromy", tacPrivate), 0);
    QTest::keyClick(t, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Cell(t, 2, 3), "vpravo");
    EXPECT_EQ(Cell(t, 3, 3), "vpravo");

    // Double clicks: column 0 toggles visibility, column 4 decoding of a codable row.
    DoubleClick(t, 0, 0);
    EXPECT_EQ(Cell(t, 0, 0), "skrýt");
    DoubleClick(t, 3, 4);
    EXPECT_EQ(Cell(t, 3, 4), "kódovat");
    // Editing a caption: F2 on the focused cell, type, Enter.
    ClickRow(t, 4);
    QTest::keyClick(t, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->objectName(), "CaptionEditor");
    editor->selectAll();
    QTest::keyClicks(editor, "Poznamka k stromu");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits an edit after the key is handled
    EXPECT_EQ(Cell(t, 4, 1), "Poznamka k stromu");
    // The width through its spin editor, started by a double click on the cell.
    DoubleClick(t, 1, 2);
    auto* spin = qobject_cast<QSpinBox*>(QApplication::focusWidget());
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->singleStep(), 10);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Cell(t, 1, 2), "30");
    QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
  });
  ASSERT_TRUE(ok);
  TBrowserSetupRows rows;
  ASSERT_TRUE(BrowserSetupRead(cfg.Data, SetupFields(), SetupWizards(), rows));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[0].Visible);
  EXPECT_EQ(rows[1].Width, 30);
  EXPECT_EQ(rows[2].Alignment, bsaRight);
  EXPECT_FALSE(rows[3].TrueValue);
  EXPECT_EQ(rows[4].Caption, "Poznamka k stromu");
}

TEST_F(SetupWizard, DraggingTheThirdRowToTheTopWritesItFirst) {
  TTemplateCfg cfg;
  const bool ok = Run(cfg, [&](TBrowserSetupWizardDlg& d) {
    QTreeWidget* t = d.Tree();
    ClickRow(t, 2);
    ASSERT_EQ(Cell(t, 2, 1), "Číslo");
    // A drop onto a selected row is refused.
    EXPECT_FALSE(d.MoveSelectedTo(t->topLevelItem(2)));
    EXPECT_TRUE(d.MoveSelectedTo(t->topLevelItem(0)));
    EXPECT_EQ(Cell(t, 0, 1), "Číslo");
    EXPECT_EQ(Cell(t, 1, 1), "Vysazeno");
    QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
  });
  ASSERT_TRUE(ok);
  Ref<IXmlDocument> xml = TXmlDocument::CreateFromXml(cfg.Data);
  ASSERT_TRUE(xml->DocumentElement());
  EXPECT_EQ(xml->DocumentElement()->Find("Id")->ReadInteger("Position", 0, 0), 1);
  EXPECT_EQ(xml->DocumentElement()->Find("Planted")->ReadInteger("Position", 0, 0), 2);
}

TEST_F(SetupWizard, ASetupOfAnotherKindWarnsAndShowsTheDefaultColumns) {
  TSilentModeScope loud(false);
  TTemplateCfg cfg{tacPrivate, "", "<?xml version=\"1.0\"?><Filter><Id><Visible>False</Visible></Id></Filter>"};
  bool warned = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget())) {
      warned = box->Typ() == dtWRN;
      QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    }
  });
  probe.start(10);
  Run(cfg, [&](TBrowserSetupWizardDlg& d) {
    EXPECT_TRUE(warned);
    EXPECT_EQ(Cell(d.Tree(), 2, 1), "Číslo");
    EXPECT_EQ(Cell(d.Tree(), 2, 0), "zobrazit");
    d.SetTemplateData(d.OldData());
  });
}

TEST_F(SetupWizard, ACommonSetupIsEditedAsNewAndSavedUnderATypedName) {
  const std::string narrow = "<?xml version=\"1.0\"?><BrowserSetup><Id><Width>11</Width></Id></BrowserSetup>";
  ASSERT_TRUE(Store->Write(tmBrowserSetup, "Stromy", tacCommon, "úzké", narrow, false));
  TTemplateCfg cfg{tacCommon, "úzké", narrow};
  const bool ok = Run(cfg, [&](TBrowserSetupWizardDlg& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Tvorba nového nastavení seznamu");
    EXPECT_EQ(Cell(d.Tree(), 2, 2), "11");
    // Save as a private template: the name dialog is answered by typing and clicking OK.
    QTimer::singleShot(0, [] {
      QWidget* ask = QApplication::activeModalWidget();
      ASSERT_TRUE(ask);
      auto* name = ask->findChild<QLineEdit*>("Jméno");
      ASSERT_TRUE(name);
      EXPECT_FALSE(ask->findChild<QCheckBox*>("Výchozí"));  // no default mark for private ones
      QTest::keyClicks(name, "moje sirka");
      for (QPushButton* b : ask->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    d.SaveTemplateAsPrivateMnuClick();
    EXPECT_EQ(d.windowTitle().toStdString(), "Editace soukromého nastavení seznamu moje sirka");
    EXPECT_TRUE(d.OKBtn()->isEnabled());
    QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(cfg.Access, tacPrivate);
  EXPECT_EQ(cfg.Name, "moje sirka");
  std::string stored;
  ASSERT_TRUE(Store->Read(tmBrowserSetup, "Stromy", tacPrivate, "moje sirka", stored));
  EXPECT_EQ(stored, cfg.Data);
  TBrowserSetupRows rows;
  ASSERT_TRUE(BrowserSetupRead(stored, SetupFields(), SetupWizards(), rows));
  EXPECT_EQ(rows[2].Width, 11);
}

}  // namespace
}  // namespace korvi
