// A sample dialog with one of each control of the family, rendered into a PNG in the build folder
// so that the family look can be looked at.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QVBoxLayout>

#include "rtl/DateTime.h"
#include "ui/crCheckedCombo.h"
#include "ui/crCodeBook.h"
#include "ui/crCodeSet.h"
#include "ui/crColorPalette.h"
#include "ui/crDataInfo.h"
#include "ui/crDateEdit.h"
#include "ui/crFlatEdits.h"
#include "ui/crGradientMeter.h"
#include "ui/crMemo.h"
#include "ui/crPageControl.h"
#include "ui/crPanel.h"
#include "ui/crSelectTable.h"
#include "ui/crStatusBar.h"
#include "ui/crTimeEdit.h"
#include "ui/crTreeCodeBook.h"
#include "ui/crValueState.h"
#include "ui/tests/crTestCodeBook.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

QString OutputPath(const char* name) {
#ifdef QT_TESTCASE_BUILDDIR
  return QString(QT_TESTCASE_BUILDDIR) + "/" + name;
#else
  return QDir::current().filePath(name);
#endif
}

struct TRow {
  std::string Name, Value;
};

TEST(crScreenshot, FamilyDialog) {
  auto mgr = MakeRef<TTestCodeBookMgr>();
  mgr->Books["ZDRAVI"].Caption = "Stromy\\Zdravotní stav";
  mgr->Books["ZDRAVI"].RegisterCaption = "Zdravotní stav";
  mgr->Item("ZDRAVI", 1, "výborný").Item("ZDRAVI", 2, "dobrý").Item("ZDRAVI", 3, "zhoršený");
  mgr->Item("ZDRAVI", 4, "suché větve", 3).Item("ZDRAVI", 5, "zlomy", 3);
  TCurrentCodeBookScope scope(mgr);

  QDialog dlg;
  dlg.setWindowTitle(QString::fromUtf8("Atributy stromu"));
  QPalette pal = dlg.palette();
  pal.setColor(QPalette::Window, crQColor(crcFace));
  dlg.setPalette(pal);
  auto* outer = new QVBoxLayout(&dlg);
  auto* pages = new TcrPageControl(&dlg);
  pages->setMinimumHeight(560);
  auto* general = new TcrPage(pages);
  general->SetCaption("&Obecné");
  auto* other = new TcrPage(pages);
  other->SetCaption("Ostatní");
  pages->SetActivePage(general);
  outer->addWidget(pages);

  auto* columns = new QHBoxLayout(general);
  auto* grid = new QGridLayout;
  columns->addLayout(grid);
  int row = 0;
  auto add = [&](const char* caption, QWidget* w) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
    grid->addWidget(w, row, 1);
    ++row;
  };
  auto* name = new TcrEdit;
  name->SetText("Lípa srdčitá");
  add("Edit:", name);
  auto* required = new TcrEdit;
  required->SetIndicateAsRequired(true);
  add("Povinné pole:", required);
  auto* readOnly = new TcrEdit;
  readOnly->SetText("jen ke čtení");
  readOnly->SetReadOnly(true);
  add("Jen ke čtení:", readOnly);
  auto* disabled = new TcrEdit;
  disabled->SetText("zakázáno");
  disabled->setEnabled(false);
  add("Zakázané:", disabled);
  auto* number = new TcrNumericEdit;
  number->SetDecimal(2);
  number->SetDisplayFormat(TFloatFormat::ffNumber);
  number->SetValue(TVariant(1234.5));
  add("Číslo:", number);
  auto* spin = new TcrSpinEdit;
  spin->SetNumberType(ntInteger);
  spin->SetValue(TVariant(12));
  add("Spin:", spin);
  auto* comboEdit = new TcrComboEdit;
  comboEdit->SetText("vybrat...");
  add("Combo edit:", comboEdit);
  auto* combo = new TcrComboBox;
  combo->SetItems({"jednokmen", "vícekmen"});
  combo->SetItemIndex(0);
  add("Combo:", combo);
  auto* codeBook = new TcrCodeBook;
  codeBook->SetCodeBookName("ZDRAVI");
  codeBook->SetCode(2);
  add("Číselník:", codeBook);
  auto* treeCodeBook = new TcrTreeCodeBook;
  treeCodeBook->SetCodeBookName("ZDRAVI");
  treeCodeBook->SetCode(5);
  add("Stromový číselník:", treeCodeBook);
  auto* mask = new TcrMaskEdit;
  mask->SetEditMask("000 00;1;_");
  add("Maska (PSČ):", mask);
  auto* date = new TcrDateEdit;
  date->SetDate(EncodeDate(2024, 5, 17));
  add("Datum:", date);
  auto* time = new TcrTimeEdit;
  time->SetTime(EncodeTime(14, 45, 0, 0));
  add("Čas:", time);
  auto* checked = new TCheckedComboBox;
  TStringList items;
  for (const char* s : {"kmen", "koruna", "kořeny"}) items.Add(s);
  checked->SetItems(items);
  checked->SetChecked(0, true);
  checked->SetChecked(1, true);
  add("Více položek:", checked);
  auto* palette = new TColorPaletteButton;
  palette->SetPaletteCount(3);
  palette->SetPaletteColor(0, 0x00FF0000u);
  palette->SetPaletteColor(1, 0x0000A000u);
  palette->SetPaletteColor(2, 0x000000FFu);
  palette->SetColorIndex(1);
  add("Barva:", palette);
  auto* valueRow = new QWidget;
  auto* valueLayout = new QHBoxLayout(valueRow);
  valueLayout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    auto* vs = new TValueState;
    vs->SetEquivalent(i == 1);
    vs->SetChanged(i == 2);
    vs->SetEnabled(i != 3);
    valueLayout->addWidget(vs);
  }
  valueLayout->addStretch();
  add("Stav hodnot:", valueRow);
  auto* flat = new TPlusEdit97;
  flat->SetText("toolbar edit");
  add("Plochý edit:", flat);
  auto* num97 = new TNumEdit97;
  num97->SetDecimal(1);
  num97->SetDisplayFormat(TFloatFormat::ffFixed);
  num97->SetValue(3.5);
  add("Číslo 97:", num97);
  auto* combo97 = new TComboBox97;
  combo97->addItems({"první", "druhá"});
  combo97->setCurrentIndex(0);
  add("Combo 97:", combo97);
  auto* track = new TcrTrackBar;
  track->setRange(0, 10);
  track->setValue(4);
  add("Track bar:", track);
  grid->addWidget(new TcrSeparator, row++, 0, 1, 2);
  auto* meter = new TGradientMeter;
  meter->setMinimumSize(120, 20);
  add("Průběh:", meter);

  auto* right = new QVBoxLayout;
  columns->addLayout(right, 1);
  auto* panel = new TcrPanel;
  panel->SetCaption("Poznámka");
  panel->setMinimumHeight(110);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(8, 18, 8, 8);
  auto* memo = new TcrMemo;
  memo->SetText("Strom u vchodu do parku.\nOšetřen v roce 2023.");
  panelLayout->addWidget(memo);
  right->addWidget(panel);
  auto* codeSet = new TcrCodeSet;
  codeSet->SetCodeBookName("ZDRAVI");
  codeSet->SetCodeTextSet(";1;4;");
  codeSet->setMinimumHeight(120);
  right->addWidget(codeSet);
  auto* tree = new TcrTreeView;
  tree->Header().SetOptions(tree->Header().Options() | hoVisible);
  tree->Header().AddColumn("Vlastnost", 120)->SetSortable(true);
  tree->Header().AddColumn("Hodnota", 120)->SetHumble(true);
  tree->OnGetText = [](TcrCustomTreeView* t, PVirtualNode n, int c, TVSTTextType, std::string& s) {
    const TRow* r = t->GetNodeData<TRow>(n);
    s = c == 1 ? r->Value : r->Name;
  };
  PVirtualNode p = tree->AddChild(nullptr, TRow{"Rozměry", ""});
  tree->AddChild(p, TRow{"Výška", "18 m"});
  tree->AddChild(p, TRow{"Obvod kmene", "245 cm"});
  tree->AddChild(nullptr, TRow{"Vitalita", "2"});
  tree->SetExpanded(p, true);
  tree->setMinimumHeight(120);
  right->addWidget(tree);
  auto* tabs = new TcrTabControl;
  for (const char* s : {"Stromy", "Keře", "Trávníky"}) tabs->Tabs().Add(s);
  tabs->SetTabIndex(1);
  tabs->setMinimumHeight(40);
  right->addWidget(tabs);
  auto* toolbarHost = new QMainWindow;
  TtbDataInfo info(toolbarHost);
  info.SetProperties();
  toolbarHost->addToolBar(info.ToolBar());
  toolbarHost->setMinimumHeight(30);
  right->addWidget(toolbarHost);

  auto* status = new TcrStatusBar(&dlg);
  auto* p0 = status->AddPanel();
  p0->SetText("Záznamů: 125");
  p0->SetAutoWidth(true);
  p0->SetIndent(3);
  auto* p1 = status->AddPanel();
  p1->SetText("Upraveno");
  p1->SetAutoSize(true);
  outer->addWidget(status);

  dlg.resize(820, 700);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  required->setFocus();
  QApplication::processEvents();

  const QImage shot = dlg.grab().toImage();
  const QString path = OutputPath("crFamily.png");
  ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
  QImage back(path);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), dlg.size() * dlg.devicePixelRatio());
  // The required field shows its colour on screen, the disabled one its own.
  const QPoint inRequired = required->mapTo(&dlg, QPoint(10, required->height() / 2));
  EXPECT_EQ(shot.pixelColor(inRequired), QColor(255, 255, 231));
  const QPoint inDisabled = disabled->mapTo(&dlg, QPoint(disabled->width() - 10, disabled->height() / 2));
  EXPECT_EQ(shot.pixelColor(inDisabled), QColor(228, 225, 220));
  const QPoint ring = name->mapTo(&dlg, QPoint(0, 0));
  EXPECT_EQ(shot.pixelColor(ring), QColor(160, 150, 131));
}

class TShotSession : public virtual IjivSessionTables, public virtual TInterfacedObject {
public:
  void DatabaseInfo(const std::string&, TStringList& Info) override { Info.Add("PATH=/data/zelen"); }
  void TableList(const std::string&, TStringList& List) override {
    for (const char* t : {"STROMY", "KERE", "ZASAHY"}) List.Add(t);
  }
};

TEST(crScreenshot, TableSelectionDialog) {
  TfrmSelectTable dlg;
  dlg.SetSource(MakeRef<TShotSession>(), "ZELEN", nullptr);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.FillTables();
  QApplication::processEvents();
  const QString path = OutputPath("crSelectTable.png");
  ASSERT_TRUE(dlg.grab().toImage().save(path, "PNG"));
  EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
