// The selection, line, dimension and point modes in the running program, offscreen on a fresh
// data folder over a graphic file of fixture objects: selection by click, by repeated clicks at
// one place, by a rubber band and with Shift, inverted and of everything; the popup of object
// actions and the identification window's pages for a selected line; a line created with Ctrl+O,
// its last vertex taken back by Backspace, its turns held to the angle step typed into the
// creation toolbar, changed in each sub-mode of the line mode (vertices, cut, erase, free hand,
// equidistant, split) chosen by Ctrl+Space and the toolbar's buttons, with undo and redo and a
// join by drop, the window grabbed during the edit; a dimension placed by a snap and a click; a
// point placed by a click, turned and stretched by its grips, and one placed by its direction
// point; each stored with Enter.
#include <cmath>
#include <map>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/Fr_GrfIdent.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": every kind, attributes, more elements

// A line whose first leg crosses the area's edge, the area, and a lone point away from both.
const TGrfIdt LineIdt = TGrfIdt::Make(2, FreeLevel, 0, 1), AreaIdt = TGrfIdt::Make(3, FreeLevel, 0, 2),
              PointIdt = TGrfIdt::Make(1, FreeLevel, 0, 3);
const std::vector<TMapCoordF> LineAt = {{CY - 20, CX - 10}, {CY + 20, CX - 10}, {CY + 20, CX + 10}};
const std::vector<TMapCoordF> AreaAt = {{CY - 10, CX - 20}, {CY + 10, CX - 20}, {CY + 10, CX}, {CY - 10, CX}};
const TMapCoordF PointAt{CY + 30, CX + 20};

double Length(const TLines& Lines) {
  double l = 0;
  for (const auto& e : Lines)
    for (std::size_t i = 1; i < e.size(); ++i) l += CoordDistance(e[i - 1], e[i]);
  return l;
}

// How many pixels along a segment differ between two pictures.
int DifferAlong(const QImage& A, const QImage& B, QPoint From, QPoint To) {
  int n = 0;
  for (int i = 1; i < 20; ++i) {
    const QPoint q = From + (To - From) * i / 20;
    n += A.pixel(q) != B.pixel(q);
  }
  return n;
}

class SelectSitting : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    line->SetElementCoords(0, LineAt);
    line->SetIdt(LineIdt);
    auto area = MakeRef<tObjArea>();
    area->SetElementCount(1);
    area->SetElementCoords(0, AreaAt);
    area->SetIdt(AreaIdt);
    auto point = MakeRef<TObjPoint>();
    point->SetOrigin(PointAt);
    point->SetIdt(PointIdt);
    WriteFixtures({{FreeLevel, "Pomocná kresba"}},
                  {Ref<IGrfObject>(line), Ref<IGrfObject>(area), Ref<IGrfObject>(point)});
    if (HasFatalFailure()) return;
    Ref<IGrfFileCfg> fc = Layer->GrfCfg()->GetFileCfg(0);
    TGrfObjectCfg oc = fc->ObjectCfg();
    oc.ShowUnknownPointDef = true;  // the lone point has no symbol: its mark is drawn
    fc->SetObjectCfg(oc);
    ShowMap();
  }
  // The identities the layer's selection holds, of the three fixtures.
  std::vector<std::string> Selected() {
    std::vector<std::string> out;
    Ref<ISelectFile> sel = Layer->SelectFile();
    if (!sel) return out;
    const std::pair<TGrfIdt, const char*> all[] = {{LineIdt, "linie"}, {AreaIdt, "plocha"}, {PointIdt, "bod"}};
    for (const auto& [idt, name] : all)
      if (sel->Exists(idt)) out.push_back(name);
    return out;
  }
  template <class T>
  Ref<T> Running(TOperatingModeType Mode) {
    return QueryInterface<T>(Omd->GetRunningMode(Mode));
  }
};

using TNames = std::vector<std::string>;

// With an object chosen, each key belongs to one enabled command (Qt fires none of two), the
// Delete key asks to delete the object, and so does "Úpravy > Vymazat" from the menu.
TEST_F(SelectSitting, TheDeleteKeyAndTheMenuEachAskOnceAndNoKeyHasTwoCommands) {
  TBoxAnswers boxes({{"Vymazat objekt", {"Ne", "Ano"}}});
  SelectMode();
  Click(Map, At(PointAt));
  ASSERT_EQ(Selected(), TNames{"bod"});
  Gui->UpdateControls();
  std::map<std::string, std::vector<std::string>> holders;
  for (QAction* a : Gui->RegisteredActions())
    if (a && a->isEnabled() && a->isVisible())
      for (const QKeySequence& k : a->shortcuts())
        holders[k.toString(QKeySequence::PortableText).toStdString()].push_back(a->objectName().toStdString());
  for (const auto& [key, names] : holders) {
    std::string all;
    for (const std::string& n : names) all += " " + n;
    EXPECT_EQ(names.size(), 1u) << key << " is held by" << all;
  }
  ASSERT_EQ(holders.count("Del"), 1u) << "the deletion has its key";

  Key(Qt::Key_Delete);
  ASSERT_TRUE(programtest::RunUntil([&] { return boxes.Count("Vymazat objekt") == 1; })) << boxes.SeenText();
  EXPECT_EQ(Selected(), TNames{"bod"}) << "answered no: the point stays";
  ASSERT_TRUE(Layer->ActiveFile(false)->ObjectReadGrf(PointIdt));

  Gui->UpdateControls();
  QAction* menuDelete = Gui->FindAction("A_Delete");
  ASSERT_NE(menuDelete, nullptr);
  ASSERT_TRUE(menuDelete->isEnabled());
  menuDelete->trigger();
  ASSERT_TRUE(programtest::RunUntil([&] { return boxes.Count("Vymazat objekt") == 2; })) << boxes.SeenText();
  ASSERT_TRUE(programtest::RunUntil([&] { return !Layer->ActiveFile(false)->ObjectReadGrf(PointIdt); }))
      << "answered yes: the point is deleted";
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

// While a line or an area is drawn, the segment a click would add follows the pointer (and for an
// area the closing edge back to its first vertex): the window grabbed with the pointer at one
// place and then at another shows the segments to each and not to the other.
TEST_F(SelectSitting, TheSegmentToThePointerFollowsItWhileALineAndAnAreaAreDrawn) {
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Chcete uložit změny", {"Ne"}}});
  // The pixels that differ from the picture before along a segment of the window.
  const auto bandAlong = [&](const QImage& Before, const QImage& After, QPoint From, QPoint To) {
    int n = 0;
    for (int i = 2; i < 18; ++i) {
      const QPoint q = From + (To - From) * i / 20;
      for (int d = -1; d <= 1; ++d)
        if (Before.pixel(q + QPoint(d, 0)) != After.pixel(q + QPoint(d, 0)) ||
            Before.pixel(q + QPoint(0, d)) != After.pixel(q + QPoint(0, d))) {
          ++n;
          break;
        }
    }
    return n;
  };
  for (std::uint8_t kind : {std::uint8_t(2), std::uint8_t(3)}) {
    SCOPED_TRACE(kind == 2 ? "line" : "area");
    SelectMode();
    ChooseLevelAndKind(FreeLevel, kind);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), kind == 2 ? omEditLine : omEditArea) << boxes.SeenText();
    // The toolbars that come with the mode take their rows before the user clicks.
    QApplication::processEvents();
    // Two vertices, far from the fixtures.
    const QPoint a = At({CY - 70, CX + 25}), b = At({CY - 100, CX + 25});
    Click(Map, a);
    Click(Map, b);
    const auto vertices = [&] {
      Ref<IGrfObject> drawn = QueryInterface<IOMEdit>(Omd->GetRunningMode(Omd->ActiveMode()))->FetchGrfObject();
      return drawn ? drawn->BasicContour().at(0).size() : 0u;
    };
    const std::size_t placed = vertices();
    ASSERT_GE(placed, 2u);
    Mouse(Map, QEvent::MouseMove, b, Qt::NoButton, Qt::NoButton);
    const QImage rest = MapPicture();
    const QPoint p1 = At({CY - 100, CX + 45}), p2 = At({CY - 70, CX + 45});
    Mouse(Map, QEvent::MouseMove, p1, Qt::NoButton, Qt::NoButton);
    const QImage at1 = MapPicture();
    Mouse(Map, QEvent::MouseMove, p2, Qt::NoButton, Qt::NoButton);
    const QImage at2 = MapPicture();
    EXPECT_GE(bandAlong(rest, at1, b, p1), 12) << "no segment from the last vertex to the pointer";
    EXPECT_GE(bandAlong(rest, at2, b, p2), 12) << "the segment did not follow the pointer";
    EXPECT_LE(bandAlong(rest, at2, b, p1), 3) << "the segment to the pointer's old place stayed";
    if (kind == 3)
      EXPECT_GE(bandAlong(rest, at2, p2, a), 12) << "no closing edge from the pointer to the first vertex";
    else
      EXPECT_LE(bandAlong(rest, at2, p2, a), 3) << "a line has no closing edge";
    EXPECT_EQ(vertices(), placed) << "the pointer's moves added a vertex";
    Key(Qt::Key_Escape);
  }
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(SelectSitting, ByClickRepeatedClickRubberBandAndShift) {
  TBoxAnswers boxes({});
  SelectMode();
  // A click on the line's second leg, where only the line lies.
  Click(Map, At({CY + 20, CX + 5}));
  EXPECT_EQ(Selected(), TNames{"linie"});
  // Clicks repeated where the line's first leg crosses the area's edge step through both.
  const QPoint crossing = At({CY - 10, CX - 10});
  Click(Map, crossing);
  const TNames first = Selected();
  ASSERT_EQ(first.size(), 1u);
  Click(Map, crossing);
  const TNames second = Selected();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first, second) << "a repeated click did not step to the other object";
  EXPECT_EQ(TNames({first[0], second[0]}) == TNames({"linie", "plocha"}) ||
                TNames({first[0], second[0]}) == TNames({"plocha", "linie"}),
            true)
      << first[0] << " " << second[0];
  // A rubber band around all three.
  Drag(Map, At({CY - 40, CX - 40}), At({CY + 40, CX + 40}));
  EXPECT_EQ(Selected(), (TNames{"linie", "plocha", "bod"}));
  // A click on nothing empties it; Shift adds and toggles.
  Click(Map, At({CY - 45, CX + 45}));
  EXPECT_EQ(Selected(), TNames{});
  Click(Map, At(PointAt), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), TNames{"bod"});
  Click(Map, At({CY + 20, CX + 5}), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (TNames{"linie", "bod"}));
  Click(Map, At(PointAt), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), TNames{"linie"});
  // Ctrl+B inverts it over the active file, Ctrl+A selects everything.
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (TNames{"plocha", "bod"}));
  Click(Map, At({CY - 45, CX + 45}));
  EXPECT_EQ(Selected(), TNames{});
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (TNames{"linie", "plocha", "bod"}));
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(SelectSitting, ALineInEverySubModeWithUndoRedoAndEnter) {
  TBoxAnswers boxes({});
  SelectMode();
  ChooseLevelAndKind(FreeLevel, 2);
  const QSize mapSize = Map->size();
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditLine) << boxes.SeenText();
  EXPECT_EQ(Status(), "Tvorba objektu");
  // The creation's toolbar, and the attributes' one, come with the mode. Put in a row of its own,
  // where all its buttons fit, the creation's toolbar takes its row's height from the map window
  // as well: the main window grows by their rows, so the map window keeps its size. The picture
  // before the first vertex, which the edited line is judged against, is taken then.
  auto* tools = dynamic_cast<TtbGrfEdit*>(Gui->FindToolBar(TtbGrfEdit::StaticClassName));
  ASSERT_NE(tools, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(tools->ToolBar()->isVisible()) << "the creation's toolbar did not come with the mode";
  QToolBar* bar = Bar(TtbGrfEdit::StaticClassName);
  // The dock may lay its rows out anew as the main window grows: grown again until the map
  // window has its size back.
  for (int i = 0; i < 4 && Map->height() != mapSize.height(); ++i) {
    Main->resize(Main->width(), Main->height() + mapSize.height() - Map->height());
    QApplication::processEvents();
  }
  ASSERT_EQ(Map->size(), mapSize);
  const QImage before = MapPicture();
  Ref<TOMEditLine> mode = Running<TOMEditLine>(omEditLine);
  ASSERT_TRUE(mode);
  auto lines = [&] { return QueryInterface<IGrfLine>(mode->FetchGrfObject())->Elements(); };
  const double px = Pr->OnePixelSize();

  // Vertices: two clicks, a stray third one taken back by Backspace ("Vymazat poslední bod čáry").
  const TMapCoordF v[4] = {{CY - 50, CX - 50}, {CY - 50, CX + 50}, {CY + 50, CX + 50}, {CY + 50, CX - 50}};
  Click(Map, At(v[0]));
  Click(Map, At(v[1]));
  Click(Map, At({CY + 10, CX + 20}));
  ASSERT_EQ(lines()[0].size(), 3u);
  Key(Qt::Key_Backspace);
  ASSERT_EQ(lines()[0].size(), 2u) << "Backspace did not take the last vertex away";
  EXPECT_LT(CoordDistance(lines()[0][1], v[1]), px);

  // The angle step typed into the toolbar's "Úhel": the pointer 3 degrees off the turn of a
  // quarter gives a vertex exactly on it, at the pointer's distance.
  Gui->UpdateControls();
  QComboBox* angle = tools->CreateBox("LineAngleEdi");
  ASSERT_NE(angle, nullptr);
  ASSERT_TRUE(tools->CreateBoxShown("LineAngleEdi"));
  ASSERT_TRUE(angle->isEnabled());
  auto typeAngle = [&](const char* Text) {
    angle->lineEdit()->setFocus();
    angle->lineEdit()->selectAll();
    QTest::keyClicks(angle->lineEdit(), Text);
    QTest::keyClick(angle->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(Omd->GetIsRunning(omEditLine)) << "Enter in the box ended the creation";
    Map->setFocus();
  };
  typeAngle("90");
  EXPECT_NEAR(mode->GetCreateAngle(), 3.14159265358979 / 2, 1e-6);
  const double off = 3 * 3.14159265358979 / 180;
  Click(Map, At({v[1].Y + 100 * std::cos(off), v[1].X - 100 * std::sin(off)}));
  ASSERT_EQ(lines()[0].size(), 3u);
  const TMapCoordF third = lines()[0][2];
  EXPECT_NEAR(third.X, lines()[0][1].X, 0.0011) << "the turn is no quarter";
  Click(Map, At({third.Y + 100 * std::sin(off), third.X - 100 * std::cos(off)}));
  ASSERT_EQ(lines()[0].size(), 4u);
  EXPECT_NEAR(lines()[0][3].Y, third.Y, 0.0011) << "the turn is no quarter";
  typeAngle("0");
  EXPECT_EQ(mode->GetCreateAngle(), 0.0f);
  ASSERT_EQ(lines().size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_LT(CoordDistance(lines()[0][i], v[i]), px) << "vertex " << i;
  const double drawn = Length(lines());

  // The window during the edit: the new line is drawn along its legs.
  const QImage editing = MapPicture();
  SavePicture("linie.png");
  EXPECT_GE(DifferAlong(before, editing, At(v[0]), At(v[1])), 15) << "the edited line is not drawn";
  EXPECT_GE(DifferAlong(before, editing, At(v[1]), At(v[2])), 15);

  // The sub-modes: Ctrl+Space steps from the drawing to the cut, to the erasing and to the free
  // hand; the others are the toolbar's buttons.
  auto command = [&](const char* Name) {
    Gui->UpdateControls();
    ClickToolButton(bar, tools->Command(Name));
  };
  // Cut at the second vertex: two elements of the same length.
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(mode->GetMode(), elmCut);
  EXPECT_TRUE(tools->Command("A_GrfEditLineCutMode")->isChecked());
  Click(Map, At(v[1]));
  ASSERT_EQ(lines().size(), 2u) << mode->Hint();
  EXPECT_NEAR(Length(lines()), drawn, 0.001);

  // Erase the last leg of the second element: the first click picks the element, the second
  // erases the leg under it.
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(mode->GetMode(), elmErase);
  Click(Map, At({CY + 50, CX}));
  EXPECT_EQ(mode->ElementIndex(), 1);
  Click(Map, At({CY + 50, CX}));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1].size(), 2u);
  EXPECT_NEAR(Length(lines()), drawn - CoordDistance(v[2], v[3]), 2 * px);

  // Free hand: a new element painted by a drag in empty space.
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(mode->GetMode(), elmPaint);
  Drag(Map, At({CY - 30, CX - 70}), At({CY + 30, CX - 70}), Qt::LeftButton, Qt::NoModifier, 12);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_NEAR(Length({lines()[2]}), 60, 2 * px);

  // Equidistant: the first element, one straight leg, moved 3 m aside.
  command("A_GrfEditLineEquidistantMode");
  ASSERT_EQ(mode->GetMode(), elmEquidistant);
  const TMapCoordF grab{CY - 50, CX}, drop{CY - 53, CX};
  Click(Map, At(grab));
  Drag(Map, At(grab), At(drop));
  const TLines shifted = lines();
  ASSERT_EQ(shifted.size(), 3u);
  ASSERT_EQ(shifted[0].size(), 2u);
  EXPECT_NEAR(shifted[0][0].Y, CY - 53, 2 * px);
  EXPECT_NEAR(shifted[0][1].Y, CY - 53, 2 * px);
  EXPECT_NEAR(CoordDistance(shifted[0][0], shifted[0][1]), 100, 2 * px);

  // Split: the painted element marked for a separate object and unmarked again.
  // The choice of elements to split off serves the split actions of the application; a creation
  // does not offer it on the toolbar, and the mode is put into it directly.
  Gui->UpdateControls();
  EXPECT_FALSE(tools->Command("A_GrfEditLineSplitMode")->isVisible());
  mode->SetMode(elmSplit);
  Click(Map, At({CY, CX - 70}));
  EXPECT_FALSE(mode->FetchGrfObject()->GetAppData("Split").empty()) << mode->Hint();
  Click(Map, At({CY, CX - 70}));
  EXPECT_TRUE(mode->FetchGrfObject()->GetAppData("Split").empty());
  command("A_GrfEditLineBasicMode");
  ASSERT_EQ(mode->GetMode(), elmBasic);

  // Undo and redo walk back over the split marks and the shift and forth again.
  const TLines done = lines();
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NEAR(lines()[0][0].Y, CY - 50, 2 * px) << "the shift is not undone";
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(lines(), done);

  // Join by drop: the free end of the second element (the second vertex) dropped on the end of
  // the shifted first element makes one element of them, through the first element's end.
  const TMapCoordF firstEnd = done[0][1];
  ASSERT_LT(CoordDistance(done[1][0], v[1]), px);
  // The undo steps keep the sub-mode they were made in: back to the drawing by its button.
  command("A_GrfEditLineBasicMode");
  ASSERT_EQ(mode->GetMode(), elmBasic);
  Drag(Map, At(done[1][0]), At(firstEnd));
  ASSERT_EQ(lines().size(), 2u) << mode->Hint();
  const double joined = Length(done) - CoordDistance(done[1][0], done[1][1]) + CoordDistance(firstEnd, done[1][1]);
  EXPECT_NEAR(Length(lines()), joined, 2 * px);

  // Enter stores the line with its two elements.
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditLine); }))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfLine> stored = QueryInterface<IGrfLine>(f->ObjectReadGrf(idt));
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Elements().size(), 2u);
  EXPECT_NEAR(Length(stored->Elements()), joined, 2 * px);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(SelectSitting, ADimensionPlacedByClicksAndStored) {
  TBoxAnswers boxes({});
  SelectMode();
  ChooseLevelAndKind(FreeLevel, 6);
  const QImage before = MapPicture();
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditDimension) << boxes.SeenText();
  Ref<TOMEditDimension> mode = Running<TOMEditDimension>(omEditDimension);
  ASSERT_TRUE(mode);
  // Measured from the line's corner (a right-button snap) to a clicked point.
  QAction* snap = Gui->FindAction("A_SnapPoint");
  ASSERT_NE(snap, nullptr);
  snap->trigger();
  snap->trigger();
  const double px = Pr->OnePixelSize();
  Click(Map, At({LineAt[2].Y + 1.5 * px, LineAt[2].X - 1.2 * px}), Qt::RightButton);
  const TMapCoordF b{CY + 20, CX + 40};
  Click(Map, At(b));
  ASSERT_TRUE(mode->Solution());
  Ref<IObjDimension> dim = QueryInterface<IObjDimension>(mode->FetchGrfObject());
  ASSERT_TRUE(dim);
  EXPECT_LT(CoordDistance(dim->PointA(), LineAt[2]), 1e-6) << "the snap missed the corner";
  EXPECT_NEAR(dim->Distance(), 30, px);
  const QImage placed = MapPicture();
  SavePicture("kota.png");
  EXPECT_GE(DifferAlong(before, placed, At(LineAt[2]), At(b)), 5) << "the dimension is not drawn";
  // Undo the second point and redo it.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(mode->Solution());
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(mode->Solution());
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditDimension); }))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IObjDimension> stored = QueryInterface<IObjDimension>(f->ObjectReadGrf(idt));
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->Distance(), dim->Distance(), 1e-3);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

// A point placed by a click, taken back and brought again by Ctrl+Z and Ctrl+Y (the placement is
// two steps: the centre and its direction point), and stored with Enter where it was clicked.
TEST_F(SelectSitting, APointPlacedUndoneRedoneAndStored) {
  TBoxAnswers boxes({});
  SelectMode();
  ChooseLevelAndKind(FreeLevel, 1);
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditPoint) << boxes.SeenText();
  Ref<IOMEdit> mode = Running<IOMEdit>(omEditPoint);
  ASSERT_TRUE(mode);
  const TMapCoordF at{CY - 30, CX + 30};
  Click(Map, At(at));
  Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(mode->FetchGrfObject());
  ASSERT_TRUE(point);
  const double px = Pr->OnePixelSize();
  EXPECT_LT(CoordDistance(point->Origin(), at), px);
  const TMapCoordF placed = point->Origin();
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(Omd->GetRunningMode(omEditPoint)->IsActiveRect()) << "two undos take the point away";
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  point = QueryInterface<IGrfPoint>(mode->FetchGrfObject());
  ASSERT_TRUE(point);
  EXPECT_EQ(point->Origin(), placed);
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditPoint); }))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfPoint> stored = QueryInterface<IGrfPoint>(f->ObjectReadGrf(idt));
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Origin(), placed);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}


// The right button on the selected line opens the popup of object actions, whose "Transformace"
// starts the transformation of the selection; the identification window lists the selected line
// on its three pages.
TEST_F(SelectSitting, ThePopupOfObjectActionsAndTheIdentificationPages) {
  TBoxAnswers boxes({});
  auto* ident = dynamic_cast<TTWIdent*>(Gui->FindToolWindow(TTWIdent::StaticClassName));
  ASSERT_NE(ident, nullptr);
  ASSERT_NE(ident->ToolWin(), nullptr);
  ident->ToolWin()->show();
  SelectMode();
  const QPoint onLine = At({CY + 20, CX + 5});
  Click(Map, onLine);
  ASSERT_EQ(Selected(), TNames{"linie"});

  // The identification window shows the line: its number, level and kind, who made it and when,
  // and its description, read when its page is opened.
  QApplication::processEvents();
  auto* frame = dynamic_cast<TGrfIdentFrame*>(ident->LayerFrame(ltGrf));
  ASSERT_NE(frame, nullptr) << "the window shows no page of the vector layer";
  ASSERT_TRUE(frame->Shown());
  EXPECT_EQ(frame->Shown()->Idt(), LineIdt);
  QTabBar* tabs = frame->PageControl->tabBar();
  ASSERT_EQ(tabs->count(), 3);
  const char* names[3] = {"Obecné", "Historie", "Popis"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->tabText(i).toStdString(), names[i]);
  EXPECT_EQ(frame->PageControl->currentWidget(), frame->MainSht);
  EXPECT_EQ(frame->NumberEdi->text().toStdString(), "1");
  EXPECT_EQ(frame->LevelNumberEdi->text().toStdString(), "160");
  EXPECT_EQ(frame->LevelNameEdi->text().toStdString(), "Pomocná kresba");
  EXPECT_EQ(frame->SpecifEdi->text().toStdString(), "0");
  EXPECT_FALSE(frame->KindEdi->text().isEmpty());
  EXPECT_FALSE(frame->InfoLoaded()) << "the description is read before its page is opened";
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  EXPECT_EQ(frame->PageControl->currentWidget(), frame->HistorySht);
  // Written by the logged-in user while the test ran.
  EXPECT_FALSE(frame->CreationUserEdi->text().isEmpty());
  EXPECT_EQ(frame->UpdateUserEdi->text(), frame->CreationUserEdi->text());
  EXPECT_GE(frame->dedCreationTime->date(), QDate::currentDate().addDays(-1));
  EXPECT_LE(frame->dedCreationTime->date(), QDate::currentDate());
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
  EXPECT_EQ(frame->PageControl->currentWidget(), frame->DescriptionSht);
  EXPECT_TRUE(frame->InfoLoaded());
  const std::string info = frame->InfoEdi->toPlainText().toStdString();
  EXPECT_NE(info.find("Číslo: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Počet vrcholů: 3"), std::string::npos) << info;
  ASSERT_TRUE(frame->PageControl->isVisible()) << "the pages are not shown";
  // The window floats beside the main window at the first start: its own picture.
  ident->ToolWin()->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "identifikace_vyber.png").string()));

  // The popup at the line, and "Transformace" chosen from it by a click.
  Mouse(Map, QEvent::MouseMove, onLine, Qt::NoButton, Qt::NoButton);
  Mouse(Map, QEvent::MouseButtonPress, onLine, Qt::RightButton, Qt::RightButton);
  Mouse(Map, QEvent::MouseButtonRelease, onLine, Qt::RightButton, Qt::NoButton);
  ASSERT_TRUE(programtest::RunUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
      << "no popup opened";
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* tran = nullptr;
  std::string listed;
  for (QAction* a : menu->actions()) {
    listed += a->text().toStdString() + "|";
    if (a->text() == QString::fromUtf8("Transformace")) tran = a;
  }
  ASSERT_NE(tran, nullptr) << listed;
  ASSERT_TRUE(tran->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(tran).center());
  ASSERT_TRUE(programtest::RunUntil([&] { return Omd->GetIsRunning(omGrfTran); }))
      << boxes.SeenText() << Status();
  EXPECT_FALSE(menu->isVisible());
  Key(Qt::Key_Escape);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

// A point symbol turned by a drag beside it and stretched by a corner grip; then a second point
// placed the other way, chosen by Ctrl+Space: a drag from its direction point to its centre, and
// turned by a drag of the direction point. The direction point always lies behind the centre
// along the rotation.
TEST_F(SelectSitting, APointTurnedStretchedAndPlacedByItsDirectionPoint) {
  TBoxAnswers boxes({});
  SelectMode();
  ChooseLevelAndKind(FreeLevel, 1);
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditPoint) << boxes.SeenText();
  Ref<TOMEditPoint> mode = Running<TOMEditPoint>(omEditPoint);
  ASSERT_TRUE(mode);
  constexpr double Pi = 3.14159265358979323846;
  const double px = Pr->OnePixelSize();
  auto point = [&] { return QueryInterface<IGrfPoint>(mode->FetchGrfObject()); };
  auto behind = [&](const Ref<IGrfPoint>& P) {
    const double d = CoordDistance(P->Origin(), P->Alter());
    return CoordDistance(PolarCoord(P->Origin(), -d, P->Rotation()), P->Alter());
  };
  const TMapCoordF centre{CY - 30, CX + 30};
  Click(Map, At(centre));
  ASSERT_TRUE(point());
  EXPECT_EQ(point()->Rotation(), 0.0f);
  const QPoint c = At(point()->Origin());

  // Turned: a drag well beside the symbol from below the centre to its right, a quarter turn.
  Mouse(Map, QEvent::MouseMove, c + QPoint(0, 120), Qt::NoButton, Qt::NoButton);
  ASSERT_GE(mode->Outline().size(), 4u) << "the symbol has no outline";
  Drag(Map, c + QPoint(0, 120), c + QPoint(120, 0));
  EXPECT_NEAR(std::fmod(std::fabs(point()->Rotation()), Pi), Pi / 2, 0.02) << point()->Rotation();
  EXPECT_LT(CoordDistance(point()->Origin(), centre), px) << "a turn moved the centre";
  EXPECT_LT(behind(point()), 0.01);
  const float turned = point()->Rotation();

  // Stretched: a corner grip of the outline dragged to twice its distance from the centre; the
  // opposite corner stays, so the symbol grows by half and its centre follows half way.
  Mouse(Map, QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
  ASSERT_GE(mode->Outline().size(), 4u);
  const TMapCoordF corner = mode->Outline()[0];
  const float y0 = point()->YZoom(), x0 = point()->XZoom();
  const QPoint g = At(corner);
  Drag(Map, g, g + (g - c));
  EXPECT_NEAR(point()->YZoom(), 1.5 * y0, 0.05);
  EXPECT_NEAR(point()->XZoom(), 1.5 * x0, 0.05);
  EXPECT_EQ(point()->Rotation(), turned) << "a stretch turned it";
  const TMapCoordF half{(centre.Y + corner.Y) / 2, (centre.X + corner.X) / 2};
  EXPECT_LT(CoordDistance(point()->Origin(), half), 2 * px);
  EXPECT_LT(behind(point()), 0.01);
  const TGrfIdt first = point()->Idt();
  const float yz = point()->YZoom();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditPoint); }))
      << boxes.SeenText() << OpenDialogs();
  {
    Ref<IGrfFile> f = Layer->ActiveFile(false);
    ASSERT_TRUE(f);
    Ref<IGrfPoint> stored = QueryInterface<IGrfPoint>(f->ObjectReadGrf(first));
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->Rotation(), turned);
    EXPECT_FLOAT_EQ(stored->YZoom(), yz);
  }

  // The other way: Ctrl+Space before the first press, then a drag from the direction point to
  // the centre.
  if (Omd->ActiveMode() != omGrfSelect) SelectMode();
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditPoint) << boxes.SeenText();
  mode = Running<TOMEditPoint>(omEditPoint);
  ASSERT_TRUE(mode);
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_EQ(mode->GetMode(), epmAlter) << "Ctrl+Space did not choose the alternative placement";
  const TMapCoordF dir{CY + 30, CX - 40}, at{CY + 30, CX - 20};
  Drag(Map, At(dir), At(at));
  ASSERT_TRUE(point());
  EXPECT_LT(CoordDistance(point()->Origin(), at), px);
  EXPECT_LT(CoordDistance(point()->Alter(), dir), px);
  EXPECT_LT(behind(point()), 0.01);
  const float before = point()->Rotation();
  // The direction point dragged a quarter round the centre turns the symbol by a quarter.
  Drag(Map, At(point()->Alter()), At({at.Y - 20, at.X}));
  EXPECT_LT(CoordDistance(point()->Alter(), {at.Y - 20, at.X}), px);
  EXPECT_LT(CoordDistance(point()->Origin(), at), px) << "turning moved the centre";
  const double swept = std::remainder(double(point()->Rotation()) - before, 2 * Pi);
  EXPECT_NEAR(std::fabs(swept), Pi / 2, 0.02) << swept;
  EXPECT_LT(behind(point()), 0.01);
  // Ctrl+Space steps back to the basic placement.
  Key(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(mode->GetMode(), epmBasic);
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditPoint); }))
      << boxes.SeenText() << OpenDialogs();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
