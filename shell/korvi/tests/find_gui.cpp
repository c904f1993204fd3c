// Finding in the running program, offscreen on a fresh data folder: a tree and a lawn of the same
// number stored in the active file; their number typed into the find toolbar and Enter pressed
// lists both in the identification window, the first one the layer's identified object and
// highlighted, and a double click on the lawn there shows it on the map in the look of found
// objects; a number nobody has says so in the status bar. The register's list of trees, opened
// from "Seznamy", is the graphic-object browser: a row's check selects the tree, a double click
// opens its mask, and "Vyhledání objektu v mapě" shows it on the map. The pictures stay in find/.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "base/R_Geom.h"
#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_StromDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/browser/Br_Grf.h"
#include "modes/O_Ident.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "shell/gui/Tb_Find.h"
#include "shell/korvi/tests/SittingKit.h"
#include "shell/paint/M_StatusBar.h"
#include "ui/crNumericEdit.h"
#include "ui/tests/UiTestUtils.h"
#include "ui/tests/crTestUtils.h"

namespace korvi {
namespace {

using namespace sittingtest;

// Runs Work on the modal dialog of class T once it is the one shown on top (dialogs nest: the
// mask opened from the list is looked for while the list stays open).
template <class T>
void WhenDialog(std::function<void(T*)> Work) {
  test::WhenModal([Work](QWidget* W) { Work(dynamic_cast<T*>(W)); }, 30000,
                  [](QWidget* W) { return dynamic_cast<T*>(W) != nullptr; });
}

const TGrfIdt TreeIdt = TGrfIdt::Make(1, 30, 0, 7);
const TGrfIdt LawnIdt = TGrfIdt::Make(3, 80, 0, 7);
const TMapCoordF TreeAt{CY + 30, CX + 20};

Ref<IGrfObject> Tree(std::int32_t Number, const TMapCoordF& At) {
  auto p = MakeRef<TObjPoint>();
  p->SetOrigin(At);
  p->SetIdt(TGrfIdt::Make(1, 30, 0, Number));
  return p;
}

Ref<IGrfObject> Lawn(std::int32_t Number, double Y, double X) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, {{CY + Y, CX + X}, {CY + Y + 30, CX + X}, {CY + Y + 30, CX + X + 40}, {CY + Y, CX + X + 40}});
  a->SetIdt(TGrfIdt::Make(3, 80, 0, Number));
  return a;
}

// The pixels of a picture near a colour (each channel within 40).
int PixelsNear(const QImage& Img, const QRect& Area, QColor Colour) {
  int n = 0;
  for (int y = std::max(0, Area.top()); y <= std::min(Img.height() - 1, Area.bottom()); ++y)
    for (int x = std::max(0, Area.left()); x <= std::min(Img.width() - 1, Area.right()); ++x) {
      const QColor c = Img.pixelColor(x, y);
      n += std::abs(c.red() - Colour.red()) < 40 && std::abs(c.green() - Colour.green()) < 40 &&
           std::abs(c.blue() - Colour.blue()) < 40;
    }
  return n;
}

class FindInProgram : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    // The tree 7 and the lawn 7 are found by their number; the tree 8 and the lawn 9 are not.
    WriteFixtures({{30, "Solitérní strom"}, {80, "Trávník"}},
                  {Tree(7, TreeAt), Tree(8, TMapCoordF{CY - 30, CX - 20}), Lawn(7, -60, 40), Lawn(9, 60, -80)});
    if (HasFatalFailure()) return;
    ShowMap();
  }
  // The record of a tree as the register writes it.
  void WriteTreeRecord(const TGrfIdt& Idt, double Height) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(30, true, false);
    ASSERT_TRUE(db);
    std::vector<std::uint8_t> rec(db->RecordSize(), 0);
    db->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), Idt);
    KorviSetRecDouble(rec.data(), 30, "Vyska", Height);
    ASSERT_TRUE(db->Write(rec.data())) << GrfIdtText(Idt);
    db->RecordNull(rec.data());
  }
  double StoredHeight(const TGrfIdt& Idt) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(30, true, false);
    std::vector<std::uint8_t> rec(db ? db->RecordSize() : 0, 0);
    if (!db || !db->Read(Idt, rec.data(), false)) return -1;
    const double h = KorviRecDouble(rec.data(), 30, "Vyska");
    db->RecordNull(rec.data());
    return h;
  }
  TTbFind* Find() { return dynamic_cast<TTbFind*>(Gui->FindToolBar(TTbFind::StaticClassName)); }
  // Types the text into the find toolbar's box and presses Enter, as a user does.
  void Search(const char* Text) {
    TTbFind* find = Find();
    ASSERT_NE(find, nullptr);
    Gui->UpdateControls();
    ASSERT_TRUE(find->TextEdi()->isEnabled());
    QLineEdit* line = find->TextEdi()->lineEdit();
    line->setFocus(Qt::OtherFocusReason);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QString::fromUtf8(Text));
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
  }
  // What the status bar's panels show.
  std::string StatusPanels() {
    auto* panels = Main->findChild<TStatusPanels*>(QStringLiteral("StatusBarPro"));
    std::string s;
    if (panels)
      for (int i = 0; i < TStatusPanels::PanelCount; ++i) s += panels->Panel(i).Text + "|";
    return s;
  }
  TTWIdent* IdentWindow() { return dynamic_cast<TTWIdent*>(Gui->FindToolWindow(TTWIdent::StaticClassName)); }
  QAction* MenuEntry(QMenu* M, const std::vector<std::string>& Path) {
    if (!M || Path.empty()) return nullptr;
    for (QAction* a : M->actions()) {
      const std::string text = a->text().remove(QLatin1Char('&')).toStdString();
      if (Path.size() == 1 && (a->objectName().toStdString() == Path[0] || text == Path[0])) return a;
      if (Path.size() > 1 && text == Path[0] && a->menu())
        return MenuEntry(a->menu(), std::vector<std::string>(Path.begin() + 1, Path.end()));
    }
    return nullptr;
  }
};

TEST_F(FindInProgram, ANumberTypedInTheFindToolbarListsHighlightsAndShowsTheObjectsThatCarryIt) {
  TBoxAnswers boxes({});
  // The map looks elsewhere.
  Pr->SetProjection(96, TMapCoordF{CY + 2000, CX + 2000}, 500, 0);
  W->RedrawMap();
  Search("7");
  ASSERT_EQ(Omd->ActiveMode(), omIdent) << "the search runs in the identification";
  Ref<IOMIdent> ident = QueryInterface<IOMIdent>(Omd->GetRunningMode(omIdent));
  ASSERT_TRUE(ident);
  std::vector<TGrfIdt> found;
  for (int i = 0; i < ident->ObjCount(); ++i) found.push_back(ident->GetObj(i)->Idt());
  EXPECT_EQ(found, (std::vector<TGrfIdt>{TreeIdt, LawnIdt})) << "the tree and the lawn of number 7, by level";
  EXPECT_EQ(ident->FetchLastActionName(), "Text 7");
  EXPECT_EQ(Find()->History(), std::vector<std::string>{"7"});
  // The identification window lists them, its first object focused: the mode's active object
  // and the layer's identified object, on which the object actions act.
  TTWIdent* window = IdentWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->ToolWin() && window->ToolWin()->isVisible()) << "the window shows what was found";
  EXPECT_EQ(window->StatusBar->Panel(0)->Text(), " Objektů: 2 ");
  EXPECT_EQ(window->StatusBar->Panel(1)->Text(), " Text 7 ");
  EXPECT_EQ(ident->ActiveObjIndex(), 0);
  ASSERT_FALSE(Layer->Work().Works().empty());
  EXPECT_EQ(Layer->Work().Works().back().Name, IdentWorkName);
  EXPECT_EQ(Layer->Work().Works().back().FirstIdt, TreeIdt);

  // The lawn focused in the window and double-clicked: the map shows it whole, highlighted.
  TcrTreeView* tree = window->trvLayerElements;
  // The layer's node, the tree, the lawn.
  PVirtualNode lawnNode = nullptr;
  for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n)) lawnNode = n;
  ASSERT_NE(lawnNode, nullptr);
  const QRect row = tree->GetDisplayRect(lawnNode, NoColumn);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(ident->ActiveObjIndex(), 1) << tree->Text(lawnNode, NoColumn);
  EXPECT_EQ(Layer->Work().Works().back().FirstIdt, LawnIdt);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
  QApplication::processEvents();
  const TMapCoordF lawnCentre{CY - 45, CX + 60};
  EXPECT_LT(CoordDistance(Pr->Center(), lawnCentre), 0.01) << "the map is centred on the lawn";
  EXPECT_LT(Pr->Scale(), 500) << "and fits it";
  auto* map = dynamic_cast<TMapWindow*>(W);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->FlashingTimer().isActive()) << "the found lawn flashes";
  ASSERT_TRUE(programtest::RunUntil([&] { return !map->FlashingTimer().isActive(); }));
  // The lawn's edge is drawn in the identification's highlight (magenta) over the map.
  const QPoint a = At({CY - 60, CX + 40}), b = At({CY - 30, CX + 80});
  const QRect lawnBox = QRect(a, b).normalized().adjusted(-4, -4, 4, 4);
  const QImage shot = MapPicture();
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "vyhledani.png").string()));
  EXPECT_GT(PixelsNear(shot, lawnBox, QColor(255, 0, 255)), 50) << "the lawn in the identification's highlight";
  // Beneath it the map holds the lawn in the look of found objects (blue) until it is drawn anew.
  // (The mode closes its work entry when it goes: the test lets go of it first.)
  ident = nullptr;
  ASSERT_TRUE(Omd->ModeDeactivate(omIdent));
  const QImage located = MapPicture();
  EXPECT_GT(PixelsNear(located, lawnBox, QColor(0, 0, 255)), 50) << "the lawn in the look of found objects";
  W->RedrawMap();
  EXPECT_EQ(PixelsNear(MapPicture(), lawnBox, QColor(0, 0, 255)), 0) << "the look is the find's, not the lawn's own";

  // A number that nothing carries: the status bar says so, the window lists nothing.
  Search("999");
  ASSERT_EQ(Omd->ActiveMode(), omIdent);
  ident = QueryInterface<IOMIdent>(Omd->GetRunningMode(omIdent));
  ASSERT_TRUE(ident);
  EXPECT_EQ(ident->ObjCount(), 0);
  EXPECT_NE(StatusPanels().find("Text \"999\" nebyl nalezen."), std::string::npos) << StatusPanels();
  EXPECT_EQ(window->StatusBar->Panel(0)->Text(), " Objektů: 0 ");
  EXPECT_EQ(Find()->History(), (std::vector<std::string>{"999", "7"}));
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(FindInProgram, TheRegistersListOfTreesSelectsOpensTheMaskOfAndShowsItsRow) {
  WriteTreeRecord(TreeIdt, 11);
  WriteTreeRecord(TGrfIdt::Make(1, 30, 0, 8), 4);
  Pr->SetProjection(96, TMapCoordF{CY + 2000, CX + 2000}, 500, 0);
  W->RedrawMap();
  Gui->UpdateControls();
  QAction* list = MenuEntry(Gui->MainMenu("BrowsersMnu"), {"Biologické", "B30"});
  ASSERT_NE(list, nullptr) << "no \"Seznamy > Biologické > Solitérní strom ...\"";
  EXPECT_EQ(list->text().toStdString(), "Solitérní strom ...");
  ASSERT_TRUE(programtest::RunUntil([&] { Gui->UpdateControls(); return list->isVisible() && list->isEnabled(); }));

  std::string caption, maskCaption;
  int rows = -1, selectedAfterCheck = -1;
  double heightInMask = -1;
  WhenDialog<TGrfBrw>([&](TGrfBrw* b) {
    ASSERT_NE(b, nullptr) << "the list is the graphic-object browser";
    QApplication::processEvents();
    caption = b->windowTitle().toStdString();
    rows = b->Grid()->model()->rowCount();
    auto treeRow = [b] {
      PVirtualNode node = nullptr;
      for (PVirtualNode n = b->Grid()->GetFirst(); n; n = b->Grid()->GetNext(n)) {
        TGrfIdt idt;
        if (b->NodeIdt(n, idt) && idt == TreeIdt) node = n;
      }
      return node;
    };
    PVirtualNode node = treeRow();
    ASSERT_NE(node, nullptr) << "the tree 7 is listed";
    ASSERT_GE(b->SelectFieldColumn(), 0) << "the list has its check column";
    // The row's check selects the tree.
    b->Grid()->SetCheckState(node, csCheckedNormal);
    selectedAfterCheck = Layer->SelectionCount();
    QApplication::processEvents();
    b->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "seznam_stromu.png").string()));
    // A double click on the row opens the tree's mask on its record.
    // On a shown column other than the check's.
    int column = -1;
    for (int i = 0; column < 0 && i < b->Grid()->Header().ColumnCount(); ++i)
      if (b->Grid()->Header().Column(i)->Visible() && i != b->SelectFieldColumn()) column = i;
    ASSERT_GE(column, 0);
    const QRect row = b->Grid()->GetDisplayRect(node, column);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(b->Grid()->viewport(), Qt::LeftButton, {}, row.center());
    WhenDialog<TStromDlg>([&](TStromDlg* d) {
      maskCaption = d->windowTitle().toStdString();
      heightInMask = d->edtVyska->Value().AsDouble();
      d->edtVyska->setFocus(Qt::TabFocusReason);
      QTest::keyClick(d->edtVyska, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(d->edtVyska, Qt::Key_Backspace);
      test::Type(d->edtVyska, "13");
      QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    QTest::mouseDClick(b->Grid()->viewport(), Qt::LeftButton, {}, row.center());
    QApplication::processEvents();
    // "Vyhledání objektu v mapě" shows the focused tree and closes the list (the action read the
    // list again).
    node = treeRow();
    ASSERT_NE(node, nullptr);
    b->Grid()->SetFocusedNode(node);
    b->UpdateActions();
    QToolBar* bar = nullptr;
    for (QToolBar* t : b->findChildren<QToolBar*>())
      if (t->widgetForAction(b->ViewBtn())) bar = t;
    ClickToolButton(bar, b->ViewBtn());
  });
  list->trigger();
  QApplication::processEvents();
  EXPECT_EQ(caption.rfind("Solitérní strom - ", 0), 0u) << caption;
  EXPECT_EQ(rows, 2) << "the trees with records";
  EXPECT_EQ(selectedAfterCheck, 1);
  EXPECT_EQ(Layer->SelectionCount(), 1) << "the check stays the layer's selection";
  EXPECT_EQ(maskCaption.rfind("Solitérní strom", 0), 0u) << maskCaption;
  EXPECT_EQ(heightInMask, 11) << "the mask shows the row's record";
  EXPECT_EQ(StoredHeight(TreeIdt), 13) << "the mask's change is stored";
  EXPECT_EQ(StoredHeight(TGrfIdt::Make(1, 30, 0, 8)), 4);
  EXPECT_LT(CoordDistance(Pr->Center(), TreeAt), 0.01) << "the map is centred on the tree";
  SavePicture("strom_vyhledan.png");
}

}  // namespace
}  // namespace korvi
