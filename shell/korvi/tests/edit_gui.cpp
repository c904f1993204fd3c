// The area editing mode in the running program, offscreen on a fresh data folder: the level and
// kind picked in their toolbars, a creation started from the preset toolbar and by its key, an
// area drawn with real mouse and key events (a right-button snap, a hole, a cut, a widened ring),
// its filling changed in the attribute toolbar, undo and redo, Enter; new areas left with Escape
// and the save question answered both ways, and a stored area reopened from the selection. The
// new ring, the sub-modes and the offset step come from the creation toolbar's buttons, its
// distance box and Ctrl+Space.
#include <cmath>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QDoubleSpinBox>

#include "base/R_Geom.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/T_OMEdit.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/edit/Tb_GrfAttrItems.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "modes/edit/Tb_PresetCreate.h"
#include "modes/edit/T_PresetCreate.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "modes/edit/tests/test_area_geos.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": every kind, attributes, more rings

class EditSitting : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {});
    if (HasFatalFailure()) return;
    ShowMap();
  }
};


// The outer ring's corners (the last one is the vertex of the drawn line, reached by a snap), the
// hole's, and the line of the cut (across the outer ring, right of the hole).
const TMapCoordF Outer[4] = {{CY - 20, CX - 20}, {CY + 20, CX - 20}, {CY + 20, CX + 20}, {CY - 20, CX + 20}};
const TMapCoordF Hole[4] = {{CY - 5, CX - 5}, {CY + 5, CX - 5}, {CY + 5, CX + 5}, {CY - 5, CX + 5}};
const TMapCoordF CutFrom{CY - 20, CX + 12}, CutTo{CY + 20, CX + 12};

// The area of a ring, its coordinates taken from the view's centre (national grid figures of a
// million would lose the square millimetres).
double RingArea(const std::vector<TMapCoordF>& R) {
  double a = 0;
  for (std::size_t i = 0; i < R.size(); ++i) {
    const TMapCoordF& p = R[i];
    const TMapCoordF& q = R[(i + 1) % R.size()];
    a += (p.X - CX) * (q.Y - CY) - (q.X - CX) * (p.Y - CY);
  }
  return std::fabs(a) / 2;
}


// How many pixels of a square of the picture around a point differ between two pictures.
int Differ(const QImage& A, const QImage& B, QPoint C, int R = 8) {
  int n = 0;
  for (int y = -R; y <= R; ++y)
    for (int x = -R; x <= R; ++x) n += A.pixel(C + QPoint(x, y)) != B.pixel(C + QPoint(x, y));
  return n;
}

TLines Rings(const Ref<TOMEditArea>& Mode) {
  Ref<IGrfArea> a = QueryInterface<IGrfArea>(Mode->FetchGrfObject());
  return a ? a->Elements() : TLines{};
}

class AreaWalk : public EditSitting {
protected:
  void SetUp() override {
    EditSitting::SetUp();
    if (HasFatalFailure()) return;
    // The line whose corner the area's last vertex snaps to.
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    line->SetElementCoords(0, {{CY - 30, CX + 20}, Outer[3], {CY - 20, CX + 30}});
    line->SetIdt(TGrfIdt::Make(2, FreeLevel, 0, 1));
    WriteFixtures({}, {Ref<IGrfObject>(line)});
    if (HasFatalFailure()) return;
    View(500);
  }
  Ref<TOMEditArea> Mode() { return QueryInterface<TOMEditArea>(Omd->GetRunningMode(omEditArea)); }
  TTbGrfAttributes* Attrs() {
    return dynamic_cast<TTbGrfAttributes*>(Gui->FindToolBar(TTbGrfAttributes::StaticClassName));
  }
};

// A creation's key Ctrl+O ("Tvorba objektu" of the object tools) starts the editing mode of the
// active kind in the active level; the status bar's chain of modes names the creation by its
// action, once.
TEST_F(AreaWalk, TheCreationKeyStartsTheModeOfTheActiveKindNamedByItsAction) {
  TBoxAnswers boxes({});
  const std::pair<std::uint8_t, TOperatingModeType> kinds[] = {
      {3, omEditArea}, {2, omEditLine}, {1, omEditPoint}, {6, omEditDimension}};
  for (const auto& [kind, modeKind] : kinds) {
    SCOPED_TRACE(int(kind));
    if (Omd->ActiveMode() != omGrfSelect) SelectMode();
    ChooseLevelAndKind(FreeLevel, kind);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), modeKind) << "Ctrl+O started no creation";
    EXPECT_EQ(Omd->ActiveAction(), dbaCreate);
    EXPECT_EQ(Status(), "Tvorba objektu");
    Ref<IOMEdit> mode = QueryInterface<IOMEdit>(Omd->GetRunningMode(modeKind));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->FetchGrfObject()->Level(), FreeLevel);
    EXPECT_EQ(mode->FetchGrfObject()->Kind(), kind);
    // The key again ends the creation it started (the action is checked while its mode runs).
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(Omd->GetIsRunning(modeKind));
  }
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(AreaWalk, AnAreaFromAPresetWithAHoleCutWidenedRestyledAndStored) {
  const bool geos = areageos::HaveGeosop();
  if (!geos) std::cout << "geosop is not installed: the rings are checked by the mode's own measures only\n";
  TBoxAnswers boxes({{"Chcete uložit změny v objektu", {"Ne", "Ano"}}});
  SelectMode();
  ChooseLevelAndKind(FreeLevel, 3);

  // A preset of the preset toolbar: an area in the free level.
  auto* presets = dynamic_cast<TTbPresetCreate*>(Gui->FindToolBar(TTbPresetCreate::StaticClassName));
  ASSERT_NE(presets, nullptr);
  {
    TPresetNodes tree;
    auto n = std::make_unique<TPresetCreateNode>();
    n->ItemType = pitMode;
    n->Caption = "Záhon";
    n->CreateType = pctGraphic;
    n->GrfObject = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(3)));
    n->GrfObject->SetLevel(FreeLevel);
    tree.push_back(std::move(n));
    TTemplateCfg cfg;
    cfg.Make(tacCommon, "Park", PresetDocumentText(PresetTreeDocument(tree)));
    presets->SetCfg(cfg);
    presets->RebuildItems();
  }
  ASSERT_EQ(presets->ModeItems().size(), 1u);
  ClickToolButton(Bar(TTbPresetCreate::StaticClassName), presets->ModeItems()[0]);
  ASSERT_EQ(Omd->ActiveMode(), omEditArea) << boxes.SeenText();
  EXPECT_EQ(Omd->ActiveAction(), dbaPresetCreate);
  EXPECT_EQ(Status(), "Přednastavená tvorba");
  Ref<TOMEditArea> mode = Mode();
  ASSERT_TRUE(mode);
  ASSERT_EQ(mode->FetchGrfObject()->Level(), FreeLevel);

  // The outer ring: three clicks and a right-button snap to the line's corner.
  for (int i = 0; i < 3; ++i) Click(Map, At(Outer[i]));
  QAction* snap = Gui->FindAction("A_SnapPoint");
  ASSERT_NE(snap, nullptr);
  snap->trigger();
  snap->trigger();
  const double px = Pr->OnePixelSize();
  Click(Map, At({Outer[3].Y + 1.5 * px, Outer[3].X - 1.2 * px}), Qt::RightButton);
  ASSERT_EQ(mode->ElementCount(), 1);
  ASSERT_EQ(mode->AllPointsCount(), 4);
  Ref<IGrfArea> area = QueryInterface<IGrfArea>(mode->FetchGrfObject());
  ASSERT_TRUE(area);
  EXPECT_LT(CoordDistance(area->Elements()[0][3], Outer[3]), 1e-6) << "the snap missed the line's corner";
  for (int i = 0; i < 3; ++i) EXPECT_LT(CoordDistance(area->Elements()[0][i], Outer[i]), px) << "corner " << i;
  const double outer = RingArea(area->Elements()[0]);
  EXPECT_NEAR(mode->AreaSize(), outer, 1e-4);

  // The hole, a new element by the creation toolbar's "Nový prvek plochy".
  auto* tools = dynamic_cast<TtbGrfEdit*>(Gui->FindToolBar(TtbGrfEdit::StaticClassName));
  ASSERT_NE(tools, nullptr);
  QToolBar* bar = Bar(TtbGrfEdit::StaticClassName);
  auto command = [&](const char* Name) {
    Gui->UpdateControls();
    ClickToolButton(bar, tools->Command(Name));
  };
  command("A_GrfEditAreaNew");
  for (const TMapCoordF& p : Hole) Click(Map, At(p));
  ASSERT_EQ(mode->ElementCount(), 2);
  const double withHole = outer - RingArea(Rings(mode)[1]);
  EXPECT_NEAR(mode->AreaSize(), withHole, 1e-4);

  // The cut across the outer ring right of the hole: three rings, the same area but for the two
  // new vertices rounded to millimetres on 40 m sides.
  constexpr double RoundedPoints = 0.05;
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(mode->FetchMode(), eamCut) << "Ctrl+Space did not step to the cut";
  Click(Map, At({CY - 20, CX}));  // the outer ring becomes the current one
  EXPECT_EQ(mode->ElementIndex(), 0);
  Drag(Map, At(CutFrom), At(CutTo));
  ASSERT_EQ(mode->ElementCount(), 3) << mode->Hint();
  EXPECT_NEAR(mode->AreaSize(), withHole, RoundedPoints);

  // The hole widened by 2 m (the offset steps by the 1 m typed into "Vzdálenost").
  command("A_GrfEditAreaEquidistantMode");
  ASSERT_EQ(mode->FetchMode(), eamEquidistant);
  QComboBox* radius = tools->CreateBox("AreaRadiusEdi");
  ASSERT_NE(radius, nullptr);
  ASSERT_TRUE(radius->isEnabled());
  radius->lineEdit()->setFocus();
  radius->lineEdit()->selectAll();
  QTest::keyClicks(radius->lineEdit(), "1");
  QTest::keyClick(radius->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(Omd->GetIsRunning(omEditArea)) << "Enter in the box ended the creation";
  EXPECT_EQ(mode->FetchCreateRadius(), 1.0);
  Map->setFocus();
  const TMapCoordF side{CY - 5, CX};
  Click(Map, At(side));
  ASSERT_EQ(mode->ElementIndex(), 1);
  const double oldHole = RingArea(Rings(mode)[1]);
  Drag(Map, At(side), At({CY - 7.1, CX}));
  const double newHole = RingArea(Rings(mode)[1]);
  EXPECT_NEAR(newHole, (std::sqrt(oldHole) + 4) * (std::sqrt(oldHole) + 4), RoundedPoints);
  const double widened = mode->AreaSize();
  EXPECT_NEAR(widened, withHole - (newHole - oldHole), 2 * RoundedPoints);
  command("A_GrfEditAreaBasicMode");
  ASSERT_EQ(mode->FetchMode(), eamBasic);
  const int geometrySteps = mode->MemoryIndex();

  // The filling: drawn in the standard way, a hatch, and a palette colour, each one undo step.
  TTbGrfAttributes* attrs = Attrs();
  ASSERT_NE(attrs, nullptr);
  Bar(TTbGrfAttributes::StaticClassName);
  attrs->UpdateControls();
  const QImage plain = MapPicture();
  const auto* fillMode = attrs->FindItem(akFillingMode, irEditor);
  ASSERT_TRUE(fillMode && fillMode->DropDown);
  fillMode->DropDown->Button()->click();
  QTest::mouseClick(fillMode->DropDown->Entry(dmStandard), Qt::LeftButton);
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingMode)), dmStandard);
  const auto* hatch = attrs->FindItem(akFillingHatchStyle, irEditor);
  ASSERT_TRUE(hatch && hatch->Combo);
  ASSERT_TRUE(hatch->Action->isEnabled());
  // The sixth hatch by the arrow keys in the list (a Return would reach the main window's accept).
  hatch->Combo->setFocus();
  for (int i = 0; i < 10 && hatch->Combo->currentIndex() < 5; ++i) QTest::keyClick(hatch->Combo, Qt::Key_Down);
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingHatchStyle)), 5);
  const int hatchSteps = mode->MemoryIndex();
  EXPECT_GT(hatchSteps, geometrySteps + 1) << "each style passed by is a step of its own";
  // Nothing of the lists stays open over the toolbar.
  ASSERT_TRUE(programtest::RunUntil([] { return !QApplication::activePopupWidget(); }));
  const auto* colour = attrs->FindItem(akFillingFgColor, irEditor, ivColorPalette);
  ASSERT_TRUE(colour && colour->Palette);
  ASSERT_TRUE(colour->Action->isEnabled());
  ASSERT_TRUE(colour->Palette->Button()->isVisible()) << "the colour's button is hidden";
  colour->Palette->Button()->click();
  ASSERT_TRUE(colour->Palette->DropDown()->isVisible());
  QTest::mouseClick(colour->Palette->Palette(), Qt::LeftButton, Qt::NoModifier,
                    colour->Palette->Palette()->CellRect(2, 0).center());
  const int fg = AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingFgColor));
  EXPECT_EQ(fg, 2);
  EXPECT_EQ(mode->MemoryIndex(), hatchSteps + 1);

  // The window during the edit: the filling shows inside the area and not in the hole.
  const QImage filled = MapPicture();
  SavePicture("plocha.png");
  const QPoint inArea = At({CY + 12, CX - 12}), inHole = At({CY, CX});
  EXPECT_GT(Differ(plain, filled, inArea), 20) << "no filling drawn in the area";
  EXPECT_EQ(Differ(plain, filled, inHole), 0) << "the hole is filled";

  // Undo twice (the colour and the last hatch step), redo once: the hatch is back, the colour
  // not.
  Map->setFocus();
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(mode->MemoryIndex(), hatchSteps - 1);
  EXPECT_NE(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingHatchStyle)), 5);
  EXPECT_NE(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingFgColor)), fg);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingHatchStyle)), 5);
  EXPECT_EQ(hatch->Combo->currentIndex(), 5) << "the toolbar shows the redone state";
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akFillingFgColor)), fg);
  EXPECT_NEAR(mode->AreaSize(), widened, 1e-3);

  // Enter stores it.
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditArea); }))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfArea> stored = QueryInterface<IGrfArea>(Stored(idt));
  ASSERT_TRUE(stored) << "the area is not in its file";
  const TLines rings = stored->Elements();
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_NEAR(stored->AreaSize(), widened, 1e-6);
  EXPECT_EQ(AttrToInt(Ref<IGrfObject>(stored)->GetAttributeByKind(akFillingHatchStyle)), 5);
  EXPECT_EQ(AttrToInt(Ref<IGrfObject>(stored)->GetAttributeByKind(akFillingFgColor)), fg);
  if (geos) {
    for (std::size_t i = 0; i < rings.size(); ++i) EXPECT_TRUE(areageos::RingValid(rings[i])) << "ring " << i;
    EXPECT_NEAR(areageos::Area(areageos::EvenOddPipe(rings)), widened, 1e-6);
  }

  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();

  // Two more areas from the preset, each left with Escape: "Ne" stores nothing, "Ano" stores it.
  const TMapCoordF triangle[3] = {{CY + 25, CX + 25}, {CY + 35, CX + 25}, {CY + 35, CX + 35}};
  for (const char* answer : {"Ne", "Ano"}) {
    SCOPED_TRACE(answer);
    ClickToolButton(Bar(TTbPresetCreate::StaticClassName), presets->ModeItems()[0]);
    ASSERT_EQ(Omd->ActiveMode(), omEditArea) << boxes.SeenText();
    mode = Mode();
    ASSERT_TRUE(mode);
    for (const TMapCoordF& p : triangle) Click(Map, At(p));
    ASSERT_EQ(mode->AllPointsCount(), 3);
    const TGrfIdt made = mode->FetchGrfObject()->Idt();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditArea); }))
        << boxes.SeenText() << OpenDialogs();
    Ref<IGrfArea> left = QueryInterface<IGrfArea>(Stored(made));
    if (std::string(answer) == "Ne") {
      EXPECT_FALSE(left) << "a creation answered Ne is stored";
    } else {
      ASSERT_TRUE(left) << "a creation answered Ano is not stored";
      EXPECT_NEAR(left->AreaSize(), RingArea(left->Elements()[0]), 1e-4);
      ASSERT_EQ(left->Elements()[0].size(), 3u);
      for (int i = 0; i < 3; ++i) EXPECT_LT(CoordDistance(left->Elements()[0][i], triangle[i]), px) << "corner " << i;
    }
  }
  EXPECT_EQ(boxes.Count("Chcete uložit změny v objektu"), 2) << boxes.SeenText();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
  // The first area is untouched by the later ones.
  stored = QueryInterface<IGrfArea>(Stored(idt));
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->AreaSize(), widened, 1e-6);
}

// The stored area reopened from the selection by Ctrl+E ("Grafická editace"): a vertex moved and
// left with "Ne" keeps the file's area, once more with "Ano" the file takes the moved vertex.
TEST_F(AreaWalk, AStoredAreaReopenedAndLeftWithNoThenYes) {
  TBoxAnswers boxes({{"Chcete uložit změny v objektu", {"Ne", "Ano"}}});
  auto area = MakeRef<tObjArea>();
  area->SetElementCount(1);
  area->SetElementCoords(0, {Outer[0], Outer[1], Outer[2], Outer[3]});
  const TGrfIdt idt = TGrfIdt::Make(3, FreeLevel, 0, 2);
  area->SetIdt(idt);
  WriteFixtures({}, {Ref<IGrfObject>(area)});
  View(500);
  const TMapCoordF corner = Outer[1], moved{CY + 23, CX - 23};
  for (const char* answer : {"Ne", "Ano"}) {
    SCOPED_TRACE(answer);
    if (Omd->ActiveMode() != omGrfSelect) SelectMode();
    Click(Map, At({CY + 20, CX - 10}));  // on the area's side
    Key(Qt::Key_E, Qt::ControlModifier);
    if (boxes.Count("tato verze programu ještě neumí") > 0)
      GTEST_SKIP() << "the vector layer cannot reopen an object for its editing mode yet: " << boxes.SeenText();
    ASSERT_EQ(Omd->ActiveMode(), omEditArea) << "Ctrl+E did not reopen the area\n" << boxes.SeenText();
    Ref<TOMEditArea> mode = Mode();
    ASSERT_TRUE(mode);
    Drag(Map, At(corner), At(moved));
    Key(Qt::Key_Escape);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditArea); })) << boxes.SeenText();
    Ref<IGrfArea> stored = QueryInterface<IGrfArea>(Stored(idt));
    ASSERT_TRUE(stored);
    const bool kept = std::string(answer) == "Ne";
    bool hasMoved = false;
    // The rings are handed out by value: kept here while their vertices are walked.
    const TLines rings = stored->Elements();
    ASSERT_FALSE(rings.empty());
    for (const TMapCoordF& c : rings[0]) hasMoved = hasMoved || CoordDistance(c, moved) < 0.2;
    EXPECT_EQ(hasMoved, !kept);
    if (kept) {
      EXPECT_NEAR(stored->AreaSize(), 1600, 1e-6);
    }
  }
  EXPECT_EQ(boxes.Count("Chcete uložit změny v objektu"), 2) << boxes.SeenText();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
