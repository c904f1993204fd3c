// The selection, line, dimension and point modes in the running program, offscreen on a fresh
// data folder over a graphic file of fixture objects: selection by click, by repeated clicks at
// one place, by a rubber band and with Shift, inverted and of everything; a line created with
// Ctrl+O and changed in each sub-mode of the line mode (vertices, cut, erase, free hand,
// equidistant, split) with undo and redo, the window grabbed during the edit; a dimension placed
// by a snap and a click and a point placed by a click, each stored with Enter. The sub-modes are
// asked of the running mode's interface, as its toolbar will.
#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditLine.h"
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
  const QImage before = MapPicture();
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditLine) << boxes.SeenText();
  EXPECT_EQ(Status(), "Tvorba objektu");
  Ref<TOMEditLine> mode = Running<TOMEditLine>(omEditLine);
  ASSERT_TRUE(mode);
  auto lines = [&] { return QueryInterface<IGrfLine>(mode->FetchGrfObject())->Elements(); };
  const double px = Pr->OnePixelSize();

  // Vertices: four clicks around the fixtures.
  const TMapCoordF v[4] = {{CY - 50, CX - 50}, {CY - 50, CX + 50}, {CY + 50, CX + 50}, {CY + 50, CX - 50}};
  for (const TMapCoordF& p : v) Click(Map, At(p));
  ASSERT_EQ(lines().size(), 1u);
  ASSERT_EQ(lines()[0].size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_LT(CoordDistance(lines()[0][i], v[i]), px) << "vertex " << i;
  const double drawn = Length(lines());

  // The window during the edit: the new line is drawn along its legs.
  const QImage editing = MapPicture();
  SavePicture("linie.png");
  EXPECT_GE(DifferAlong(before, editing, At(v[0]), At(v[1])), 15) << "the edited line is not drawn";
  EXPECT_GE(DifferAlong(before, editing, At(v[1]), At(v[2])), 15);

  // Cut at the second vertex: two elements of the same length.
  mode->SetMode(elmCut);
  Click(Map, At(v[1]));
  ASSERT_EQ(lines().size(), 2u) << mode->Hint();
  EXPECT_NEAR(Length(lines()), drawn, 0.001);

  // Erase the last leg of the second element: the first click picks the element, the second
  // erases the leg under it.
  mode->SetMode(elmErase);
  Click(Map, At({CY + 50, CX}));
  EXPECT_EQ(mode->ElementIndex(), 1);
  Click(Map, At({CY + 50, CX}));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1].size(), 2u);
  EXPECT_NEAR(Length(lines()), drawn - CoordDistance(v[2], v[3]), 2 * px);

  // Free hand: a new element painted by a drag in empty space.
  mode->SetMode(elmPaint);
  Drag(Map, At({CY - 30, CX - 70}), At({CY + 30, CX - 70}), Qt::LeftButton, Qt::NoModifier, 12);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_NEAR(Length({lines()[2]}), 60, 2 * px);

  // Equidistant: the first element, one straight leg, moved 3 m aside.
  mode->SetMode(elmEquidistant);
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
  mode->SetMode(elmSplit);
  Click(Map, At({CY, CX - 70}));
  EXPECT_FALSE(mode->FetchGrfObject()->GetAppData("Split").empty()) << mode->Hint();
  Click(Map, At({CY, CX - 70}));
  EXPECT_TRUE(mode->FetchGrfObject()->GetAppData("Split").empty());
  mode->SetMode(elmBasic);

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

  // Enter stores the line with its three elements.
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditLine); }, 5000))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfLine> stored = QueryInterface<IGrfLine>(f->ObjectReadGrf(idt));
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Elements().size(), 3u);
  EXPECT_NEAR(Length(stored->Elements()), Length(done), 0.01);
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
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditDimension); }, 5000))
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
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditPoint); }, 5000))
      << boxes.SeenText() << OpenDialogs();
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfPoint> stored = QueryInterface<IGrfPoint>(f->ObjectReadGrf(idt));
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Origin(), placed);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
