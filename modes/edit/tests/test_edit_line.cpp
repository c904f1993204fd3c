// The line editing mode driven by real mouse events on a map window through the dispatcher: adding
// and inserting vertices, selecting and moving them, joining by drop, deleting by double click,
// cutting, erasing, painting, the equidistant shift, the split list, the angle step and fixed
// length, snapping, the commands, clipboard, completion and undo. Cut, erased and shifted lines
// are checked against GEOS (geosop) where the geometry allows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/tests/OmdTestKit.h"
#include "objects/R_StreetLap.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest::linetest {
namespace {

TMapCoordF Plus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }
double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

// The output of geosop, trimmed; empty when the tool is missing.
std::string Geosop(const std::string& Args) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  if (FILE* p = ::popen(("geosop -f wkt " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Well-known text with Y as the first ordinate and X as the second: the plane keeps its
// orientation, so GEOS's left is the side a positive shift goes to.
std::string Wkt(const TDynCoordFArray& P) {
  std::string s = "LINESTRING(";
  char buf[80];
  for (std::size_t i = 0; i < P.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.6f %.6f", i ? ", " : "", P[i].Y, P[i].X);
    s += buf;
  }
  return s + ")";
}

// Every coordinate pair of a WKT text as map points (Y first).
TDynCoordFArray WktPoints(const std::string& Text) {
  TDynCoordFArray out;
  std::string t = Text;
  for (char& c : t)
    if (c == '(' || c == ')' || c == ',' || std::isalpha(static_cast<unsigned char>(c))) c = ' ';
  std::istringstream in(t);
  double y, x;
  while (in >> y >> x) out.push_back(TMapCoordF{y, x});
  return out;
}

// The recording canvas with the strings drawn on it: text, place and the font's colour.
struct TText {
  std::string Text;
  TMapCoordF At;
  TARGB Color;
};
class TLineCanvas : public TEditCanvas {
public:
  using TEditCanvas::TEditCanvas;
  void DrawString(const TMapCoordF& P, float, float, float, const std::string& Text) override {
    Texts.push_back({Text, P, GetFont()->FillingColor()});
  }
  std::vector<TText> Texts;
};

// The street network's laps by their crossings.
class TStnLapsDouble : public virtual ILayerComm, public virtual IStnLaps, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return ""; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool StreetLapExists(const TStreetLap& Lap) override { return Exists && Lap == Known; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) override { return Lap == Known ? Obj : nullptr; }
  bool Exists = true;
  TStreetLap Known = MakeStreetLap(12, 7);
  Ref<IGrfObject> Obj;
};

class EditLineTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    Reg->FSnap = Snap = MakeRef<omdtest::TSnapDouble>();
    O = OnScreen(TMapCoordF{737500, 1042500});
  }
  Ref<TOMEditLine> StartNew() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditLine, static_cast<TDBAction>(1)));
    auto mode = Running<TOMEditLine>(omEditLine);
    mode->PutCallBack(CallBack());
    mode->Clock = [this] { return Days; };
    return mode;
  }
  // A line of the given elements (each at whole pixels), as the edit command starts it.
  Ref<TOMEditLine> Start(const TLines& Elements, bool AllowMore = true, bool AllowSplit = false) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditLine, static_cast<TDBAction>(2)));
    auto mode = Running<TOMEditLine>(omEditLine);
    Ref<TObjLine> line(new TObjLine());
    line->SetLayerType(ltGrf);
    line->SetIdt(TGrfIdt::Make(2, 3, 0, 11));
    line->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
    for (const TDynCoordFArray& e : Elements) {
      TDynCoordFArray c;
      for (const TMapCoordF& p : e) c.push_back(OnScreen(p));
      line->ElementAdd(c);
    }
    mode->SetGrfObject(Ref<IGrfObject>(line));
    mode->PutCallBack(CallBack());
    mode->SetAllowAcceptObject(true);
    mode->SetAllowMoreElements(AllowMore);
    mode->SetAllowSplit(AllowSplit);
    mode->StartMemory();
    mode->Clock = [this] { return Days; };
    return mode;
  }
  Ref<IGrfLine> Edited(const Ref<TOMEditLine>& Mode) { return QueryInterface<IGrfLine>(Mode->FetchGrfObject()); }
  TLines Elements(const Ref<TOMEditLine>& Mode) { return Edited(Mode)->Elements(); }
  void Hover(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier) { MoveTo(P, Qt::NoButton, Mods); }
  void DoubleClick(const TMapCoordF& P) {
    Click(P);
    viewkit::Mouse(Window, QEvent::MouseButtonDblClick, Pixel(P), Qt::LeftButton, Qt::LeftButton);
    Release(P);
  }
  // A drag with the clock running: each step takes a fifth of a second.
  void SlowDrag(const TMapCoordF& From, const TMapCoordF& To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(From, Mods);
    for (int i = 1; i <= 4; ++i) {
      Days += 0.2 / 86400;
      MoveTo(Plus(From, (To.Y - From.Y) * i / 4, (To.X - From.X) * i / 4), Qt::LeftButton, Mods);
    }
    Release(To, Mods);
  }
  std::vector<std::string> UndoCaptions(const Ref<TOMEditLine>& Mode) {
    std::vector<std::string> out;
    const int index = Mode->MemoryIndex();
    while (Mode->CanUndo()) {
      out.insert(out.begin(), Mode->UndoCaption());
      Mode->Undo();
    }
    while (Mode->MemoryIndex() < index) Mode->Redo();
    return out;
  }
  bool SameImage(const QCursor& A, const QCursor& B) { return A.pixmap().toImage() == B.pixmap().toImage(); }
  Ref<TLineCanvas> Paint() {
    auto mc = MakeRef<TLineCanvas>(400, 300);
    mc->Projection()->SetProjection(Window->GetProjection());
    mc->SetBkColor(0xFFFFFFFFu);
    Dispatcher->WindowPaint(Window, mc);
    return mc;
  }
  void EndEdit(const Ref<TOMEditLine>& Mode) {
    SetSilentMode(true);
    Mode->SetAllowAcceptObject(false);
    Mode->SetAllowMoreElements(true);
    Mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditLine));
  }

  Ref<omdtest::TSnapDouble> Snap;
  TMapCoordF O;
  double Days = 46000;
};

// --- drawing a new line --------------------------------------------------------------------------

TEST_F(EditLineTest, ClicksOnEmptySpaceAddVerticesRoundedToMillimetresWithNamedSteps) {
  auto mode = StartNew();
  Hover(Plus(O, -20, 0));
  EXPECT_EQ(mode->Hint(), "v prvku č. 1 přidat první bod");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSS")));
  Click(Plus(O, -20, 0));
  Hover(Plus(O, 0, 10));
  EXPECT_EQ(mode->Hint(), "v prvku č. 1 přidat nový bod č. 2");
  Click(Plus(O, 0, 10));
  Click(Plus(O, 20, 0));
  const TLines lines = Elements(mode);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 3u);
  const TMapCoordF first = OnScreen(Plus(O, -20, 0));
  EXPECT_NEAR(lines[0][0].Y, std::round(first.Y * 1000) / 1000, 1e-9);
  EXPECT_NEAR(lines[0][0].X, std::round(first.X * 1000) / 1000, 1e-9);
  EXPECT_EQ(UndoCaptions(mode), (std::vector<std::string>{"v prvku č. 1 přidat první bod",
                                                          "v prvku č. 1 přidat nový bod č. 2",
                                                          "v prvku č. 1 přidat nový bod č. 3"}));
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint, btInsertPoint, btInsertPoint}));
  // The length agrees with GEOS.
  const std::string geos = Geosop("-a \"" + Wkt(lines[0]) + "\" length");
  if (geos.empty()) GTEST_SKIP() << "geosop is missing";
  EXPECT_NEAR(mode->LineLength(), std::stod(geos), 0.001);
  EXPECT_NEAR(mode->SelectLineLength(), std::stod(geos), 0.001);
  Dispatcher->Undo();
  EXPECT_EQ(mode->SelectElementPointsCount(), 2);
  Dispatcher->Redo();
  EXPECT_EQ(mode->SelectElementPointsCount(), 3);
}

TEST_F(EditLineTest, AClickWithASelectionOnlyEmptiesItAndWithShiftKeepsIt) {
  auto mode = Start({{Plus(O, -20, 0), Plus(O, 0, 10)}});
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift" : "plain");
    Click(Plus(O, 0, 10));
    ASSERT_EQ(mode->SelectedPointsCount(), 1);
    const int steps = mode->MemoryIndex();
    Click(Plus(O, 15, -15), shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(mode->SelectedPointsCount(), shift ? 1 : 0);
    EXPECT_EQ(mode->MemoryIndex(), steps) << "nothing is added";
    EXPECT_EQ(Elements(mode)[0].size(), 2u);
    mode->UnselectAll();
  }
}

TEST_F(EditLineTest, TheAngleStepAndTheFixedLengthHoldTheNewVertex) {
  struct TCase {
    const char* Name;
    float Angle;
    double Radius;
    TMapCoordF Pointer;
    double Length;     // expected length of the new segment (< 0: the pointer's distance)
    double TurnDeg;    // expected turn from the previous segment (or from +Y), degrees; NAN: not checked
  };
  const double pi = 3.14159265358979323846;
  const TCase cases[] = {
      {"45° step", static_cast<float>(pi / 4), 0, Plus(O, 12, 10), -1, 45},
      {"90° step", static_cast<float>(pi / 2), 0, Plus(O, 14, 3), -1, 0},
      {"fixed 5 m", 0, 5, Plus(O, 12, 10), 5, NAN},
      {"45° and 5 m", static_cast<float>(pi / 4), 5, Plus(O, 12, 10), 5, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start({{Plus(O, -20, 0), O}});
    mode->SetCreateAngle(c.Angle);
    mode->SetCreateRadius(c.Radius);
    Click(c.Pointer);
    const TDynCoordFArray e = Elements(mode)[0];
    ASSERT_EQ(e.size(), 3u);
    const TMapCoordF pointer = OnScreen(c.Pointer);
    EXPECT_NEAR(Dist(e[1], e[2]), c.Length < 0 ? Dist(e[1], pointer) : c.Length, 0.002);
    if (!std::isnan(c.TurnDeg)) {
      const double a1 = std::atan2(e[1].Y - e[0].Y, e[1].X - e[0].X);
      const double a2 = std::atan2(e[2].Y - e[1].Y, e[2].X - e[1].X);
      double turn = std::fabs(a2 - a1) * 180 / pi;
      if (turn > 180) turn = 360 - turn;
      EXPECT_NEAR(turn, c.TurnDeg, 0.05);
    }
    EndEdit(mode);
  }
}

// --- the hover test ------------------------------------------------------------------------------

TEST_F(EditLineTest, TheHoverTestNamesWhatAPressWouldDoInEachSubMode) {
  struct TCase {
    const char* Name;
    TEditLineMode Mode;
    TMapCoordF At;
    const char* Hint;
    const char* Cursor;  // nullptr: the default cursor
  };
  // Element 1 (current, index 0): A(-20,0) B(0,0) C(20,0); element 2: D(-20,20) E(20,20).
  const TCase cases[] = {
      {"basic: unselected vertex", elmBasic, Plus(O, 0, 0), "v prvku č. 1 vybrat bod č. 2", "CUR_CROSSSELECT"},
      {"basic: own segment", elmBasic, Plus(O, 10, 0), "v prvku č. 1 vložit bod za bod č. 2", "CUR_CROSSINSERT"},
      {"basic: other element's segment", elmBasic, Plus(O, 0, 20), "vybrat prvek č. 2 pro editaci", "CUR_CROSSSELECT"},
      {"basic: empty space", elmBasic, Plus(O, 0, -15), "v prvku č. 1 přidat nový bod č. 4", "CUR_CROSS"},
      {"cut: inner vertex", elmCut, Plus(O, 0, 0), "rozříznout prvek č. 1 v bodě č. 2", "CUR_CUTUP"},
      {"cut: end vertex", elmCut, Plus(O, 20, 0), "", "CUR_CUTDOWN"},
      {"cut: segment", elmCut, Plus(O, -10, 0), "rozříznout prvek č. 1 v úsečce 1-2", "CUR_CUTUP"},
      {"cut: other element", elmCut, Plus(O, 20, 20), "vybrat prvek č. 2 pro rozříznutí", "CUR_CUTSELECT"},
      {"cut: empty", elmCut, Plus(O, 0, -15), "vybrat prvek pro rozříznutí", "CUR_CUTDOWN"},
      {"erase: vertex", elmErase, Plus(O, 20, 0), "v prvku č. 1 vymazat bod č. 3", "CUR_ERASEUP"},
      {"erase: segment", elmErase, Plus(O, 10, 0), "v prvku č. 1 vymazat úsečku 2-3", "CUR_ERASEUP"},
      {"erase: other element", elmErase, Plus(O, 0, 20), "vybrat prvek č. 2 pro mazání", "CUR_ERASESELECT"},
      {"erase: empty", elmErase, Plus(O, 0, -15), "vybrat prvek pro mazání", "CUR_ERASEDOWN"},
      {"paint: end vertex", elmPaint, Plus(O, 20, 20), "pokračovat v malování prvku č. 2", "CUR_PAINTSELECT"},
      {"paint: inner vertex goes on to nothing", elmPaint, Plus(O, 0, 0), "", nullptr},
      {"paint: other segment", elmPaint, Plus(O, 0, 20), "namalovat od prvku č. 2", "CUR_PAINTLINE"},
      {"paint: empty", elmPaint, Plus(O, 0, -15), "tažením namalovat nový prvek", "CUR_PAINT"},
      {"equidistant: own vertex", elmEquidistant, Plus(O, -20, 0), "posunout prvek č. 1 equidistantně", "CUR_CROSSLR"},
      {"equidistant: own segment", elmEquidistant, Plus(O, 10, 0), "posunout prvek č. 1 equidistantně", "CUR_CROSSLR"},
      {"equidistant: other", elmEquidistant, Plus(O, 0, 20), "vybrat prvek č. 2 pro posunutí", "CUR_CROSSSELECT"},
      {"equidistant: empty", elmEquidistant, Plus(O, 0, -15), "", nullptr},
      {"split: segment", elmSplit, Plus(O, 0, 20), "oddělit prvek č. 2", "CUR_SELECT"},
      {"split: empty", elmSplit, Plus(O, 0, -15), "vybrat prvky pro rozdělení", nullptr},
  };
  auto mode = Start({{Plus(O, -20, 0), O, Plus(O, 20, 0)}, {Plus(O, -20, 20), Plus(O, 20, 20)}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    mode->SetMode(c.Mode);
    Hover(c.At);
    EXPECT_EQ(mode->Hint(), c.Hint);
    EXPECT_TRUE(SameImage(Window->cursor(), c.Cursor ? MapCursor(c.Cursor) : QCursor()));
  }
  mode->SetMode(elmBasic);
  Click(O);
  Hover(O);
  EXPECT_EQ(mode->Hint(), "v prvku č. 1 posunout bod č. 2");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSSMOVE")));
  mode->SelectAll();
  Hover(O);
  EXPECT_EQ(mode->Hint(), "posunout vybrané body (5)");
}

TEST_F(EditLineTest, OfVerticesInReachTheHighestIndexWinsAndVerticesWinOverSegments) {
  // Vertices 1 and 2 lie 1 m apart, both within the pick tolerance of a point between them.
  auto mode = Start({{Plus(O, -20, 0), Plus(O, 0, 0), Plus(O, 1, 0), Plus(O, 20, 0)}});
  int e = -1, v = -1;
  std::string hint;
  EXPECT_EQ(mode->HitTest(Window, OnScreen(Plus(O, 0.5, 0)), false, e, v, hint), TELMovingMode::mmSelect);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(mode->HitTest(Window, OnScreen(Plus(O, -10, 0.3)), false, e, v, hint), TELMovingMode::mmInsert);
  EXPECT_EQ(v, 0);
}

// --- moving, inserting, joining and deleting -----------------------------------------------------

TEST_F(EditLineTest, ADragMovesAVertexOnlyOnReleaseAndPaintsThePreviewMeanwhile) {
  auto mode = Start({{Plus(O, -20, 0), O, Plus(O, 20, 0)}});
  const TLines before = Elements(mode);
  Press(O);
  MoveTo(Plus(O, 3, 8));
  EXPECT_EQ(mode->MovingMode(), TELMovingMode::mmMove);
  EXPECT_TRUE(LinesEqual(Elements(mode), before)) << "the drag leaves the object alone";
  auto mc = Paint();
  bool previewShown = false;
  for (const TDrawn& d : mc->Of("line"))
    for (const auto& p : d.Lines[0]) previewShown |= Dist(p, RoundCoord(OnScreen(Plus(O, 3, 8)))) < 1e-6;
  EXPECT_TRUE(previewShown) << "the mode layer paints the moved vertex";
  Release(Plus(O, 3, 8));
  EXPECT_NEAR(Dist(Elements(mode)[0][1], OnScreen(Plus(O, 3, 8))), 0, 0.001);
  // The press selected the vertex and named the drag anew.
  EXPECT_EQ(mode->UndoCaption(), "v prvku č. 1 posunout bod č. 2");
  Dispatcher->Undo();
  EXPECT_TRUE(LinesEqual(Elements(mode), before));
  EXPECT_EQ(mode->SelectedPointsCount(), 0) << "an undo state brings no selection";
}

TEST_F(EditLineTest, APressOnASegmentInsertsTheFootOfThePerpendicularAndDragsIt) {
  auto mode = Start({{Plus(O, -20, 0), Plus(O, 20, 0)}});
  Drag(Plus(O, 5, 0.5), Plus(O, 5, 10));
  const TDynCoordFArray e = Elements(mode)[0];
  ASSERT_EQ(e.size(), 3u);
  EXPECT_NEAR(Dist(e[1], RoundCoord(OnScreen(Plus(O, 5, 10)))), 0, 0.001);
  EXPECT_EQ(mode->UndoCaption(), "v prvku č. 1 vložit bod za bod č. 1");
  // A press and release without moving keeps the foot on the segment.
  Click(Plus(O, -7.5, 5.5));
  const TDynCoordFArray f = Elements(mode)[0];
  ASSERT_EQ(f.size(), 4u);
  EXPECT_NEAR(DistanceToSegment(f[1], f[0], f[2]), 0, 0.001);
}

TEST_F(EditLineTest, DroppingAVertexOnItsNeighbourDeletesTheNeighbour) {
  auto mode = Start({{Plus(O, -20, 0), O, Plus(O, 20, 0)}});
  Press(Plus(O, 20, 0));
  MoveTo(Plus(O, 10, 0));
  MoveTo(Plus(O, 0.3, 0));
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSSJOIN")));
  Release(Plus(O, 0.3, 0));
  const TDynCoordFArray e = Elements(mode)[0];
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(Dist(e[1], OnScreen(O)), 0, 0.001) << "the dragged vertex takes its neighbour's place";
}

TEST_F(EditLineTest, DroppingTheFirstVertexOnAnotherElementsEndJoinsThemThroughIt) {
  // Element 1 runs from A away to B; element 2 ends at C. The first vertex A dropped on C.
  const TMapCoordF a = Plus(O, -5, 0), b = Plus(O, -25, 0), c = Plus(O, 5, 10), d = Plus(O, 25, 10);
  auto mode = Start({{a, b}, {d, c}});
  Press(a);
  MoveTo(Plus(O, 0, 5));
  MoveTo(c);
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSSCONNECT")));
  Release(c);
  const TLines lines = Elements(mode);
  ASSERT_EQ(lines.size(), 1u) << "element 2 disappears";
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_NEAR(Dist(lines[0][0], OnScreen(b)), 0, 1e-6);
  EXPECT_NEAR(Dist(lines[0][1], OnScreen(c)), 0, 1e-6);
  EXPECT_NEAR(Dist(lines[0][2], OnScreen(d)), 0, 1e-6);
  EXPECT_EQ(mode->UndoCaption(), "v prvku č. 1 posunout bod č. 1");
}

TEST_F(EditLineTest, ADoubleClickDeletesTheVertexAndStepsBackOnlyOverARecordedStep) {
  auto mode = Start({{Plus(O, -20, 0), O, Plus(O, 20, 0)}});
  DoubleClick(O);
  EXPECT_EQ(Elements(mode)[0].size(), 2u);
  EXPECT_EQ(UndoCaptions(mode), (std::vector<std::string>{"vymazat vybrané body"}))
      << "the click's own step gives way to the deletion";
  // With a selection, a click on empty space records nothing: the double click then keeps the
  // undo position and adds the deletion after the last real step.
  Drag(Plus(O, 20, 0), Plus(O, 22, 0));
  const std::vector<std::string> before = UndoCaptions(mode);
  ASSERT_EQ(before.size(), 2u);
  mode->SelectAll();
  ASSERT_EQ(mode->SelectedPointsCount(), 2);
  Click(Plus(O, 0, -15), Qt::ShiftModifier);
  viewkit::Mouse(Window, QEvent::MouseButtonDblClick, Pixel(Plus(O, 0, -15)), Qt::LeftButton, Qt::LeftButton,
                 Qt::ShiftModifier);
  Release(Plus(O, 0, -15), Qt::ShiftModifier);
  std::vector<std::string> after = before;
  after.push_back("vymazat vybrané body");
  EXPECT_EQ(UndoCaptions(mode), after);
  EXPECT_TRUE(Elements(mode).empty()) << "both vertices went, and the empty element with them";
}

TEST_F(EditLineTest, ARubberBandSelectsTheVerticesInsideAndShiftTogglesThem) {
  auto mode = Start({{Plus(O, -20, 0), O, Plus(O, 20, 0)}, {Plus(O, -20, 20), Plus(O, 20, 20)}});
  SlowDrag(Plus(O, -25, -5), Plus(O, 5, 25));
  EXPECT_EQ(mode->Selection(), (FELSelect{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(mode->MemoryIndex(), 0) << "selecting records nothing";
  SlowDrag(Plus(O, -5, -5), Plus(O, 25, 5), Qt::ShiftModifier);
  EXPECT_EQ(mode->Selection(), (FELSelect{{0, 0}, {1, 0}, {0, 2}}));
  // A quick drag counts as a click: a new vertex, no selection change.
  mode->UnselectAll();
  Press(Plus(O, 0, -15));
  MoveTo(Plus(O, 10, -10));
  Release(Plus(O, 10, -10));
  EXPECT_EQ(mode->SelectedPointsCount(), 0);
  EXPECT_EQ(Elements(mode)[0].size(), 4u);
  EXPECT_NEAR(Dist(Elements(mode)[0][3], OnScreen(Plus(O, 0, -15))), 0, 0.001) << "at the press point";
}

// --- cutting and erasing -------------------------------------------------------------------------

TEST_F(EditLineTest, CuttingAtAVertexAndInASegmentAgreesWithGeos) {
  struct TCase {
    const char* Name;
    TMapCoordF At;
    const char* Caption;
  };
  const TCase cases[] = {
      {"inner vertex", Plus(O, 0, 10), "rozříznout prvek č. 1 v bodě č. 2"},
      {"segment", Plus(O, 12, 4.3), "rozříznout prvek č. 1 v úsečce 2-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start({{Plus(O, -25, 0), Plus(O, 0, 10), Plus(O, 25, 0)}});
    const TDynCoordFArray original = Elements(mode)[0];
    mode->SetMode(elmCut);
    Click(c.At);
    const TLines lines = Elements(mode);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_NEAR(Dist(lines[0].back(), lines[1].front()), 0, 1e-9) << "both parts hold the cut point";
    EXPECT_NEAR(PolylineLength(lines[0]) + PolylineLength(lines[1]), PolylineLength(original), 0.001);
    // The cut point lies on the segment only to rounding: GEOS nodes the two on a micrometre grid.
    const std::string head =
        Geosop("-a \"" + Wkt(original) + "\" -b \"" + Wkt(lines[1]) + "\" differenceSR 1000000");
    if (head.empty()) {
      EndEdit(mode);
      GTEST_SKIP() << "geosop is missing";
    }
    EXPECT_NEAR(PolylineLength(lines[0]), std::stod(Geosop("-a \"" + head + "\" length")), 0.001);
    const TDynCoordFArray meet = WktPoints(Geosop("-a \"" + Wkt(lines[0]) + "\" -b \"" + Wkt(lines[1]) + "\" intersection"));
    ASSERT_EQ(meet.size(), 1u);
    EXPECT_LT(Dist(meet[0], lines[1].front()), 0.001);
    Dispatcher->Undo();
    EXPECT_TRUE(LinesEqual(Elements(mode), TLines{original}));
    EndEdit(mode);
  }
}

TEST_F(EditLineTest, TheEndsOfTheCurrentElementCannotBeCut) {
  auto mode = Start({{Plus(O, -25, 0), Plus(O, 0, 10), Plus(O, 25, 0)}});
  mode->SetMode(elmCut);
  Click(Plus(O, 25, 0));
  EXPECT_EQ(Elements(mode).size(), 1u);
  EXPECT_EQ(mode->MemoryIndex(), 0);
}

TEST_F(EditLineTest, ErasingVerticesAndSegments) {
  struct TCase {
    const char* Name;
    TLines Line;
    TMapCoordF At;
    std::vector<std::size_t> Sizes;  // vertex counts of the elements left
    const char* Caption;
    int Segment;  // the erased segment of element 1, -1 for a vertex
  };
  const TCase cases[] = {
      {"middle segment of three", {{Plus(O, -30, 0), Plus(O, -10, 0), Plus(O, 10, 0), Plus(O, 30, 0)}}, Plus(O, 0, 0),
       {2, 2}, "v prvku č. 1 vymazat úsečku 2-3", 1},
      {"the segment of a two-vertex element", {{Plus(O, -30, 0), Plus(O, 30, 0)}}, Plus(O, 0, 0), {},
       "v prvku č. 1 vymazat úsečku 1-2", 0},
      {"first segment", {{Plus(O, -30, 0), Plus(O, -10, 0), Plus(O, 10, 0)}}, Plus(O, -20, 0), {2},
       "v prvku č. 1 vymazat úsečku 1-2", 0},
      {"a vertex", {{Plus(O, -30, 0), Plus(O, -10, 0), Plus(O, 10, 0)}}, Plus(O, -10, 0), {2},
       "v prvku č. 1 vymazat bod č. 2", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start(c.Line);
    const TLines original = Elements(mode);
    mode->SetMode(elmErase);
    Click(c.At);
    const TLines lines = Elements(mode);
    std::vector<std::size_t> sizes;
    for (const auto& e : lines) sizes.push_back(e.size());
    EXPECT_EQ(sizes, c.Sizes);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    if (c.Segment >= 0) {
      // What is left is the original without the erased segment.
      const TDynCoordFArray& o = original[0];
      const std::string left = Geosop("-a \"" + Wkt(o) + "\" -b \"" +
                                      Wkt(TDynCoordFArray{o[static_cast<std::size_t>(c.Segment)],
                                                          o[static_cast<std::size_t>(c.Segment + 1)]}) +
                                      "\" difference");
      if (!left.empty()) {
        const std::string length = Geosop("-a \"" + left + "\" length");
        EXPECT_NEAR(LinesLength(lines), length.empty() ? 0 : std::stod(length), 0.001) << left;
      }
    }
    Dispatcher->Undo();
    EXPECT_TRUE(LinesEqual(Elements(mode), original));
    EndEdit(mode);
  }
}

// --- the split list ------------------------------------------------------------------------------

TEST_F(EditLineTest, ACutWithSplitListsTheShorterPartAndAcceptanceWaitsForBothParts) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, 20, 0), Plus(O, 30, 0)}}, true, true);
  EXPECT_FALSE(mode->CanAccept());
  mode->SetMode(elmCut);
  Click(Plus(O, 20, 0));
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("Split"), "1") << "the 10 m end goes";
  EXPECT_TRUE(mode->CanAccept());
  // The split sub-mode toggles other elements and clears the list; the current element's
  // segments stop the hover test without a target.
  mode->SetMode(elmSplit);
  Click(Plus(O, 25, 0));
  EXPECT_EQ(mode->UndoCaption(), "neoddělovat prvek č. 2");
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("Split"), "");
  EXPECT_FALSE(mode->CanAccept());
  const int steps = mode->MemoryIndex();
  Click(Plus(O, -10, 0));
  EXPECT_EQ(mode->MemoryIndex(), steps);
  Hover(Plus(O, 0, -20));
  EXPECT_EQ(mode->Hint(), "vybrat prvky pro rozdělení");
  Click(Plus(O, 25, 0));
  EXPECT_EQ(mode->UndoCaption(), "oddělit prvek č. 2");
  Hover(Plus(O, 0, -20));
  EXPECT_EQ(mode->Hint(), "vyprázdnit výběr prvků pro rozdělění");
  Click(Plus(O, 0, -20));
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("Split"), "");
  Dispatcher->Undo();
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("Split"), "1");
}

TEST(EditLineSplitList, EachElementFollowsItsNearestAssignedNeighbourAndTheShorterSideGoes) {
  struct TCase {
    const char* Name;
    TLines Elements;
    int E, N;
    TIntegerDynArray Expected;
  };
  const TDynCoordFArray e0{{0, 0}, {10, 0}}, e1{{10, 0}, {13, 0}}, far{{13.5, 0}, {20, 0}}, near0{{-1, 0}, {-5, 0}};
  const TCase cases[] = {
      {"two parts: the short one", {e0, e1}, 0, 1, {1}},
      {"two parts, the new one longer: the complement", {e1, e0}, 0, 1, {0}},
      {"a third element follows its nearest", {e0, e1, far}, 0, 1, {1, 2}},
      {"a third element near the kept part", {e0, e1, near0}, 0, 1, {1}},
      {"the long side is listed then swapped", {e0, far, e1}, 0, 2, {2, 1}},
      {"one element: no split", {e0}, 0, 0, {}},
      {"the same element twice: no split", {e0, e1}, 1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIntegerDynArray got = SplitListAfterCut(c.Elements, c.E, c.N);
    TIntegerDynArray want = c.Expected;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(SplitListWithout({0, 2, 5}, 2), (TIntegerDynArray{0, 4}));
  EXPECT_EQ(SplitListWithout({0, 2, 5}, 1), (TIntegerDynArray{0, 1, 4}));
}

TEST(EditLineSplitList, ADamagedValueLosesOnlyItsDamagedPieces) {
  struct TCase {
    const char* Text;
    TIntegerDynArray List;
  };
  const TCase cases[] = {
      {"", {}},         {"1", {1}},          {"0;2;5", {0, 2, 5}}, {"1;2;", {1, 2}},
      {";;", {}},       {" 3 ; 4 ", {3, 4}}, {"x;7", {7}},         {"1.5;2", {2}},
      {"-1;0", {-1, 0}}, {"99999999999;1", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SplitListFromText(c.Text), c.List);
  }
}

TEST(EditLineUndoParams, TheSubModeAndElementReadBackAndDamagedTextsReadAsTheStart) {
  struct TCase {
    const char* Mode;
    const char* Index;
    TEditLineMode WantMode;
    int WantIndex;
  };
  const TCase cases[] = {
      {"5", "3", elmSplit, 3}, {"2", "0", elmErase, 0}, {"6", "1", elmBasic, 1},
      {"x", "-2", elmBasic, 0}, {"", "", elmBasic, 0},   {"-1", "abc", elmBasic, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + " / " + c.Index);
    TMemCfgStorage store;
    store.WriteString("params", "Mode", c.Mode);
    store.WriteString("params", "ElementIndex", c.Index);
    const TEditLineParams p = ReadEditLineParams(store, "params");
    EXPECT_EQ(p.Mode, c.WantMode);
    EXPECT_EQ(p.ElementIndex, c.WantIndex);
    WriteEditLineParams(store, "again", p);
    const TEditLineParams q = ReadEditLineParams(store, "again");
    EXPECT_EQ(q.Mode, p.Mode);
    EXPECT_EQ(q.ElementIndex, p.ElementIndex);
  }
}

TEST_F(EditLineTest, ADamagedSplitValueNeitherStopsTheHoverNorThePaint) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}, {Plus(O, 10, 0), Plus(O, 30, 0)}}, true, true);
  mode->FetchGrfObject()->SetAppData("Split", "1;;x;");
  mode->SetMode(elmSplit);
  Hover(Plus(O, 20, 0));
  EXPECT_EQ(mode->Hint(), "neoddělovat prvek č. 2");
  int red = 0;
  for (const TDrawn& d : Paint()->Of("line"))
    if (d.Color == 0xFFFF0000u && d.Width.Units == muPoint && d.Width.Size == 0.6) ++red;
  EXPECT_GE(red, 1);
  EXPECT_TRUE(mode->CanAccept());
}

TEST_F(EditLineTest, RemovingShortElementsKeepsTheSplitListOnTheSameElements) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -20, 0)}, {Plus(O, -30, 10), Plus(O, -20, 10)}, {Plus(O, 0, 20)},
                     {Plus(O, 10, 20), Plus(O, 20, 20)}},
                    true, true);
  mode->FetchGrfObject()->SetAppData("Split", "1;3");
  mode->SetAllowAcceptObject(false);
  mode->Accept();  // drops the single-vertex element 3
  EXPECT_EQ(Elements(mode).size(), 3u);
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("Split"), "1;2");
}

// --- painting and the equidistant shift ----------------------------------------------------------

TEST_F(EditLineTest, PaintingFreeHandMakesANewElementOrContinuesAnEnd) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}});
  mode->SetMode(elmPaint);
  Press(Plus(O, 0, -20));
  for (int i = 1; i <= 10; ++i) MoveTo(Plus(O, 3 * i, -20 + i));
  Release(Plus(O, 30, -10));
  TLines lines = Elements(mode);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_GE(lines[1].size(), 5u);
  EXPECT_LE(lines[1].size(), 12u) << "a vertex every 10 pixels at most";
  EXPECT_EQ(mode->ElementIndex(), 1);
  EXPECT_EQ(mode->UndoCaption(), "tažením namalovat nový prvek");
  // Painting from the first vertex of element 1 puts the painted part before it.
  Press(Plus(O, -30, 0));
  for (int i = 1; i <= 4; ++i) MoveTo(Plus(O, -30 - 3 * i, 0));
  Release(Plus(O, -45, 0));
  lines = Elements(mode);
  EXPECT_NEAR(Dist(lines[0].front(), OnScreen(Plus(O, -45, 0))), 0, 0.001);
  EXPECT_NEAR(Dist(lines[0].back(), OnScreen(Plus(O, -10, 0))), 0, 0.001);
  EXPECT_EQ(mode->UndoCaption(), "pokračovat v malování prvku č. 1");
}

TEST_F(EditLineTest, TheEquidistantShiftIsTheMitredOffsetCurveOfGeos) {
  struct TCase {
    const char* Name;
    TDynCoordFArray Line;
    TMapCoordF Grab, Drop;
    double Radius;
  };
  // The line turns left at each vertex; a shift to the left has inner corners only, where a mitre
  // and GEOS's joins agree.
  const TCase cases[] = {
      {"straight", {Plus(O, -30, 0), Plus(O, 30, 0)}, Plus(O, 0, 0), Plus(O, 0, 7.3), 0},
      {"two left turns", {Plus(O, -30, -10), Plus(O, 10, -10), Plus(O, 20, 10), Plus(O, 0, 20)}, Plus(O, -10, -10),
       Plus(O, -10, -6), 0},
      {"steps of 2 m", {Plus(O, -30, -10), Plus(O, 10, -10), Plus(O, 20, 10)}, Plus(O, -10, -10), Plus(O, -10, -5.3),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start({c.Line});
    const TDynCoordFArray original = Elements(mode)[0];
    mode->SetMode(elmEquidistant);
    mode->SetCreateRadius(c.Radius);
    Press(c.Grab);
    MoveTo(Plus(c.Grab, (c.Drop.Y - c.Grab.Y) / 2, (c.Drop.X - c.Grab.X) / 2));
    MoveTo(c.Drop);
    const std::string hint = mode->Hint();
    EXPECT_EQ(hint.rfind("posunout prvek č. 1 o ", 0), 0u) << hint;
    EXPECT_TRUE(LinesEqual(Elements(mode), TLines{original})) << "only the preview moves";
    Release(c.Drop);
    EXPECT_EQ(mode->UndoCaption(), hint);
    const TDynCoordFArray shifted = Elements(mode)[0];
    const double d = DistanceToPolyline(shifted[0], original);
    if (c.Radius > 0) {
      EXPECT_NEAR(std::fmod(d + 1e-9, c.Radius), 0, 1e-6) << "a whole number of steps";
    }
    const std::string geos = Geosop("-a \"" + Wkt(original) + "\" offsetCurve " + std::to_string(d));
    if (geos.empty()) {
      EndEdit(mode);
      GTEST_SKIP() << "geosop is missing";
    }
    const TDynCoordFArray want = WktPoints(geos);
    ASSERT_EQ(want.size(), shifted.size()) << geos;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(Dist(want[i], shifted[i]), 0.001) << i;
    EndEdit(mode);
  }
}

TEST_F(EditLineTest, OnTheOuterSideTheShiftedCornersAreTheMitresOfGeosOffsetSegments) {
  // GEOS rounds outer corners; its offsets of each segment alone, long enough to meet, give the
  // mitres: where the offsets of two neighbouring segments cross.
  auto mode = Start({{Plus(O, -30, -10), Plus(O, 10, -10), Plus(O, 20, 10), Plus(O, 0, 20)}});
  const TDynCoordFArray original = Elements(mode)[0];
  mode->SetMode(elmEquidistant);
  Press(Plus(O, -10, -10));
  MoveTo(Plus(O, -10, -13));
  MoveTo(Plus(O, -10, -15.5));
  Release(Plus(O, -10, -15.5));
  const TDynCoordFArray shifted = Elements(mode)[0];
  ASSERT_EQ(shifted.size(), original.size());
  const double d = -DistanceToPolyline(shifted[0], original);
  auto offsetSegment = [&](std::size_t i, double Extend) {
    const TMapCoordF a = original[i], b = original[i + 1];
    const double l = Dist(a, b);
    const TMapCoordF u{(b.Y - a.Y) / l, (b.X - a.X) / l};
    const TDynCoordFArray seg{TMapCoordF{a.Y - Extend * u.Y, a.X - Extend * u.X},
                              TMapCoordF{b.Y + Extend * u.Y, b.X + Extend * u.X}};
    return Geosop("-a \"" + Wkt(seg) + "\" offsetCurve N" + std::to_string(d));
  };
  if (offsetSegment(0, 0).empty()) {
    EndEdit(mode);
    GTEST_SKIP() << "geosop is missing";
  }
  TDynCoordFArray want{WktPoints(offsetSegment(0, 0)).front()};
  for (std::size_t i = 0; i + 2 < original.size(); ++i) {
    const TDynCoordFArray meet =
        WktPoints(Geosop("-a \"" + offsetSegment(i, 100) + "\" -b \"" + offsetSegment(i + 1, 100) + "\" intersection"));
    ASSERT_EQ(meet.size(), 1u);
    want.push_back(meet[0]);
  }
  want.push_back(WktPoints(offsetSegment(original.size() - 2, 0)).back());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_LT(Dist(want[i], shifted[i]), 0.001) << i;
  // The outer side: every shifted corner lies farther from the line than the distance.
  for (std::size_t i = 1; i + 1 < shifted.size(); ++i) EXPECT_GT(Dist(shifted[i], original[i]), -d + 0.01);
}

// --- drawing -------------------------------------------------------------------------------------

TEST_F(EditLineTest, TheDrawingMarksCrossingsWhereGeosNodesTheElements) {
  // Element 2 crosses element 1 once and ends on a vertex of it (a touch).
  auto mode = Start({{Plus(O, -30, 0), Plus(O, 10, 0), Plus(O, 30, 0)}, {Plus(O, -10, -10), Plus(O, 0, 10), Plus(O, 10, 0)}});
  auto mc = Paint();
  std::vector<TMapCoordF> yellow, green;
  for (const TDrawn& d : mc->Of("point")) {
    if (d.Type != ptFullCircle) continue;
    EXPECT_EQ(d.Size, ps11);
    (d.Color == 0xFFFFFF00u ? yellow : green).push_back(d.At);
    EXPECT_TRUE(d.Color == 0xFFFFFF00u || d.Color == 0xFF00FF00u);
  }
  ASSERT_FALSE(yellow.empty());
  ASSERT_FALSE(green.empty());
  const TLines lines = Elements(mode);
  const std::string geos = Geosop("-a \"" + Wkt(lines[0]) + "\" -b \"" + Wkt(lines[1]) + "\" intersection");
  if (geos.empty()) GTEST_SKIP() << "geosop is missing";
  const TDynCoordFArray nodes = WktPoints(geos);
  ASSERT_EQ(nodes.size(), 2u) << geos;
  for (const TMapCoordF& n : nodes) {
    bool marked = false;
    for (const auto& p : yellow) marked |= Dist(p, n) < 0.001;
    for (const auto& p : green) marked |= Dist(p, n) < 0.001;
    EXPECT_TRUE(marked) << MapPointText(n);
  }
  for (const auto& p : yellow) EXPECT_LT(std::min(Dist(p, nodes[0]), Dist(p, nodes[1])), 0.001);
  for (const auto& p : green) EXPECT_LT(Dist(p, Elements(mode)[1].back()), 0.001) << "the shared vertex";
}

TEST_F(EditLineTest, AnElementCrossingItselfIsMarkedWhereGeosNodesIt) {
  // The last segment comes back across the first.
  auto mode = Start({{Plus(O, -30, 0), Plus(O, 30, 0), Plus(O, 30, 20), Plus(O, 10, 20), Plus(O, 10, -20)}});
  const TDynCoordFArray e = Elements(mode)[0];
  std::vector<TMapCoordF> yellow;
  for (const TDrawn& d : Paint()->Of("point"))
    if (d.Type == ptFullCircle && d.Color == 0xFFFFFF00u) yellow.push_back(d.At);
  const std::string geos = Geosop("-a \"" + Wkt(e) + "\" unaryUnion");
  if (geos.empty()) GTEST_SKIP() << "geosop is missing";
  // The nodes GEOS adds: points of its noded lines that are no vertex of the element.
  std::vector<TMapCoordF> nodes;
  for (const TMapCoordF& p : WktPoints(geos)) {
    bool vertex = false, known = false;
    for (const TMapCoordF& v : e) vertex |= Dist(p, v) < 0.001;
    for (const TMapCoordF& n : nodes) known |= Dist(p, n) < 0.001;
    if (!vertex && !known) nodes.push_back(p);
  }
  ASSERT_EQ(nodes.size(), 1u) << geos;
  ASSERT_FALSE(yellow.empty());
  for (const TMapCoordF& y : yellow) EXPECT_LT(Dist(y, nodes[0]), 0.001) << MapPointText(y);
}

TEST_F(EditLineTest, ElementsVerticesAndSelectionAreDrawnInTheirColoursAndGreyUnderAnotherMode) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, 30, 0)}, {Plus(O, -30, 20), Plus(O, 30, 20)}}, true, true);
  mode->FetchGrfObject()->SetAppData("Split", "1");
  Click(Plus(O, 30, 0));
  auto mc = Paint();
  // The object itself comes first (the base draws it); the mode's own elements follow.
  std::vector<std::pair<TARGB, double>> pens;
  for (const TDrawn& d : mc->Of("line"))
    if (d.Width.Units == muPoint) pens.push_back({d.Color, d.Width.Size});
  ASSERT_GE(pens.size(), 2u);
  pens.erase(pens.begin(), pens.end() - 2);
  EXPECT_EQ(pens, (std::vector<std::pair<TARGB, double>>{{0xFF0000FFu, 1.8}, {0xFFFF0000u, 0.6}}));
  int highlights = 0;
  for (const TDrawn& d : mc->Of("line"))
    if (d.Width.Units == muDynamic) {
      ++highlights;
      EXPECT_EQ(d.Color >> 24, 0x20u);
    }
  EXPECT_EQ(highlights, 2);
  int selected = 0, firsts = 0;
  for (const TDrawn& d : mc->Of("point")) {
    if (d.Type == ptRect && d.Color == 0xFF808080u && d.Size == ps9) ++selected;
    if (d.Type == ptFullRect && d.Size == ps5 && d.Color == 0xFFFFFFFFu) ++firsts;
  }
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(firsts, 1);
  // Under another mode every grip colour turns grey; the selection stays.
  mode->SignalDeactivate(false);
  mc = Paint();
  pens.clear();
  for (const TDrawn& d : mc->Of("line"))
    if (d.Width.Units == muPoint) pens.push_back({d.Color, d.Width.Size});
  ASSERT_GE(pens.size(), 2u);
  pens.erase(pens.begin(), pens.end() - 2);
  EXPECT_EQ(pens, (std::vector<std::pair<TARGB, double>>{{TOMEdit::InactiveGripColor, 1.8},
                                                        {TOMEdit::InactiveGripColor, 0.6}}));
  selected = 0;
  for (const TDrawn& d : mc->Of("point")) {
    if (d.Type == ptRect && d.Color == 0xFF808080u) ++selected;
    if (d.Type == ptFullRect) {
      EXPECT_EQ(d.Color, TOMEdit::InactiveGripColor);
    }
  }
  EXPECT_EQ(selected, 1);
  mode->SignalActivate(false);
}

TEST_F(EditLineTest, SizeLabelsRunOnAcrossElementsAndTheLastOfEachIsRed) {
  // 10 m and 5 m along Y: 38 and 19 pixels.
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -20, 0)}, {Plus(O, 0, 10), Plus(O, 5, 10)}});
  const TLines lines = Elements(mode);
  const double l1 = PolylineLength(lines[0]), l2 = PolylineLength(lines[1]);
  mode->SetShowSize(ssSmall);
  auto mc = Paint();
  // The recording canvas measures texts 0 wide: a segment label needs more than 10 pixels, a
  // running label more than 20.
  std::vector<std::string> red, black;
  for (const TText& t : mc->Texts) (t.Color == 0xFFFF0000u ? red : black).push_back(t.Text);
  EXPECT_EQ(red, (std::vector<std::string>{FormatNumber(l1, 1, false) + " m"}))
      << "the 5 m segment (19 pixels) is too short for its running label";
  EXPECT_EQ(black, (std::vector<std::string>{FormatNumber(l1, 1, false) + " m", FormatNumber(l2, 1, false) + " m"}));
  // Drawn larger, both running labels show: 10 m, then 15 m.
  Window->GetProjection()->SetProjection(96, O, 250, 0);
  mc = Paint();
  red.clear();
  for (const TText& t : mc->Texts)
    if (t.Color == 0xFFFF0000u) red.push_back(t.Text);
  EXPECT_EQ(red, (std::vector<std::string>{FormatNumber(l1, 1, false) + " m", FormatNumber(l1 + l2, 1, false) + " m"}));
  mode->SetShowSize(ssNone);
  EXPECT_TRUE(Paint()->Texts.empty());
}

TEST_F(EditLineTest, OffTheCanvasNothingIsMarkedButTheRunningLengthCountsIt) {
  // The first segment lies 300 m and more away from the window, the second runs into it, the
  // third is in view.
  auto mode = Start({{Plus(O, -500, 0), Plus(O, -300, 0), Plus(O, -20, 0), Plus(O, 20, 0)}});
  const TLines lines = Elements(mode);
  mode->SetShowSize(ssSmall);
  auto mc = Paint();
  std::vector<std::string> red;
  for (const TText& t : mc->Texts)
    if (t.Color == 0xFFFF0000u) red.push_back(t.Text);
  EXPECT_EQ(red, (std::vector<std::string>{FormatNumber(PolylineLength(lines[0]), 1, false) + " m"}));
  for (const TDrawn& d : mc->Of("point")) EXPECT_GT(d.At.Y, O.Y - 100) << "no vertex mark off the canvas";
}

TEST_F(EditLineTest, TheCrossingMarksFollowEveryChangeOfTheLine) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, 30, 0)}, {Plus(O, -10, 5), Plus(O, 10, 5)}});
  auto crossings = [&] {
    int n = 0;
    for (const TDrawn& d : Paint()->Of("point")) n += d.Type == ptFullCircle;
    return n;
  };
  EXPECT_EQ(crossings(), 0);
  Drag(Plus(O, 10, 5), Plus(O, 10, -5));
  EXPECT_GT(crossings(), 0) << "the moved vertex makes the elements cross";
  Dispatcher->Undo();
  EXPECT_EQ(crossings(), 0);
  Press(Plus(O, 10, 5));
  MoveTo(Plus(O, 10, -5));
  EXPECT_GT(crossings(), 0) << "the drag's preview is marked too";
  Release(Plus(O, 10, -5));
}

TEST_F(EditLineTest, TheMapWindowShowsTheEditedLineWithItsVerticesAndSelection) {
  auto mode = Start({{Plus(O, -40, -10), Plus(O, 0, -10), Plus(O, 40, 10)}, {Plus(O, -40, 20), Plus(O, 40, 20)}});
  Click(Plus(O, 0, -10));
  Window->RedrawModes();
  QApplication::processEvents();
  const QImage shown = Window->grab().toImage();
  // Kept beside the test program for a look at the result.
  shown.save(QCoreApplication::applicationDirPath() + "/line_edit_window.png");
  auto bluish = [](QColor c) { return c.blue() > 150 && c.red() < 120 && c.green() < 120; };
  // The current element is drawn 1.8 pt wide in blue: its middle and a pixel beside it.
  const QPoint mid = Pixel(Plus(O, -20, -10));
  EXPECT_TRUE(bluish(shown.pixelColor(mid))) << shown.pixelColor(mid).name().toStdString();
  // The other element is blue too, and the space between them is not.
  EXPECT_TRUE(bluish(shown.pixelColor(Pixel(Plus(O, 10, 20)))));
  EXPECT_FALSE(bluish(shown.pixelColor(Pixel(Plus(O, 10, 5)))));
  // The selected vertex carries the selection mark: unselected, its 9-pixel square looks otherwise.
  const QPoint v = Pixel(Plus(O, 0, -10));
  mode->UnselectAll();
  QApplication::processEvents();
  const QImage unselected = Window->grab().toImage();
  int differ = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) differ += shown.pixel(v + QPoint(dx, dy)) != unselected.pixel(v + QPoint(dx, dy));
  EXPECT_GT(differ, 4);
  EndEdit(mode);
  QApplication::processEvents();
  const QImage after = Window->grab().toImage();
  EXPECT_FALSE(bluish(after.pixelColor(Pixel(Plus(O, 10, 20))))) << "the line goes with the mode";
}

// --- snapping, commands, clipboard and completion ------------------------------------------------

TEST_F(EditLineTest, ASnapAddsAVertexOrMovesTheSelectionOntoIt) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}});
  Snap->Found = true;
  Snap->Object = TSnapInfo{ltGrf, "applic\\trees", TGrfIdt::Make(1, 1, 0, 9), TMapCoordF{737510.25, 1042505.5}};
  Snap->At = TMapCoordF{737510.25, 1042505.5};
  Press(Plus(O, 10, 5), Qt::NoModifier, Qt::RightButton);
  Release(Plus(O, 10, 5), Qt::NoModifier, Qt::RightButton);
  ASSERT_EQ(Elements(mode)[0].size(), 3u);
  EXPECT_EQ(MapPointText(Elements(mode)[0][2]), MapPointText(Snap->At));
  EXPECT_EQ(mode->UndoCaption(), "v prvku č. 1 přichytit nový bod č. 3");
  // At the active vertex nothing changes.
  const int steps = mode->MemoryIndex();
  mode->SnapTo(Window, Snap->At, stClick, Snap->Object);
  EXPECT_EQ(mode->MemoryIndex(), steps);
  // With a selection it moves so the active vertex lands on the point.
  Click(Plus(O, -30, 0));
  Click(Plus(O, -10, 0), Qt::ShiftModifier);
  const TLines before = Elements(mode);
  const TMapCoordF target{737490.5, 1042490.25};
  mode->SnapTo(Window, target, stClick, Snap->Object);
  EXPECT_EQ(mode->UndoCaption(), "přichytit vybrané body (2)");
  EXPECT_EQ(MapPointText(Elements(mode)[0][1]), MapPointText(target));
  EXPECT_NEAR(Elements(mode)[0][0].Y - before[0][0].Y, target.Y - before[0][1].Y, 1e-6);
  App->RefuseSnap = true;
  mode->SnapTo(Window, Plus(target, 5, 5), stClick, Snap->Object);
  EXPECT_EQ(MapPointText(Elements(mode)[0][1]), MapPointText(target)) << "a refused snap does nothing";
}

TEST_F(EditLineTest, TheCommandsRecordTheirStepsAndLeaveEmptyLinesAlone) {
  auto mode = StartNew();
  mode->DeleteLastPoint();
  mode->SelectNextElement();
  mode->GoToFirstPoint();
  EXPECT_EQ(mode->MemoryIndex(), 0);
  EXPECT_EQ(mode->LastLineLength(), 0);
  EXPECT_EQ(mode->SelectElementPointsCount(), 0);
  EndEdit(mode);
  mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0), Plus(O, -10, 15)}, {Plus(O, 10, 0), Plus(O, 20, 0)}});
  const TLines original = Elements(mode);
  EXPECT_NEAR(mode->LastLineLength(), Dist(original[0][1], original[0][2]), 1e-9);
  mode->SpinPoints();
  EXPECT_EQ(Elements(mode)[0].front(), original[0].back());
  mode->DeleteLastPoint();
  EXPECT_EQ(Elements(mode)[0].size(), 2u);
  mode->SelectNextElement();
  EXPECT_EQ(mode->ElementIndex(), 0) << "the current element's vertices were not all selected";
  EXPECT_EQ(mode->SelectedPointsCount(), 2);
  mode->SelectNextElement();
  EXPECT_EQ(mode->ElementIndex(), 1);
  mode->CreateNewElement();
  EXPECT_EQ(mode->ElementCount(), 3);
  Click(Plus(O, 0, -20));
  EXPECT_EQ(Elements(mode)[2].size(), 1u) << "the click went to the new element";
  mode->CombineElements();
  EXPECT_EQ(mode->ElementCount(), 1);
  mode->Clear();
  EXPECT_EQ(mode->AllPointsCount(), 0);
  EXPECT_EQ(UndoCaptions(mode),
            (std::vector<std::string>{"převrácení orientace čáry", "vymazat poslední bod", "v prvku č. 3 přidat nový bod č. 1",
                                      "spojení prvků čáry", "vymazat celou čáru"}));
  mode->InvertSelect();
  EXPECT_FALSE(mode->CanInvertSelect());
}

TEST_F(EditLineTest, GoingToTheFirstAndLastVertexCentresTheWindow) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}, {Plus(O, 10, 0), Plus(O, 35, 12)}});
  mode->GoToLastPoint();
  EXPECT_LT(Dist(Window->GetProjection()->TransformW2R(QPoint(200, 150)), OnScreen(Plus(O, 35, 12))), PixelSize() * 1.5);
  mode->GoToFirstPoint();
  EXPECT_LT(Dist(Window->GetProjection()->TransformW2R(QPoint(200, 150)), OnScreen(Plus(O, -30, 0))), PixelSize() * 1.5);
}

TEST_F(EditLineTest, TheStreetLapGivesItsGeometryOrATellingMessage) {
  auto stn = MakeRef<TStnLapsDouble>();
  EditReg->LayerMgr->Others[ltStn] = stn;
  Ref<TObjLine> lap(new TObjLine());
  lap->ElementAdd({Plus(O, -5, -5), Plus(O, 5, 5)});
  stn->Obj = lap;
  struct TCase {
    const char* Name;
    std::int32_t First, Second;
    bool Exists;
    const char* Message;  // nullptr: the geometry is taken
  };
  const TCase cases[] = {
      {"known lap", 12, 7, true, nullptr},
      {"lap without its object", 12, 7, true, "Objekt úseku nenalezen."},
      {"unknown lap", 3, 4, false, "Úsek uliční sítě neexistuje.<BR>Číslo úseku: 3 - 4"},
      {"not connected", 0, 0, false, "Objekt není propojen na uliční síť."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    stn->Exists = c.Exists;
    stn->Obj = c.Message && c.Exists ? nullptr : Ref<IGrfObject>(lap);
    auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}});
    Edited(mode)->SetStore1(c.First);
    Edited(mode)->SetStore2(c.Second);
    SetSilentMode(false);
    TMessageAnswers answers;
    if (c.Message) answers.Push("OK");
    mode->UpdateByStn();
    if (c.Message) {
      ASSERT_EQ(answers.Texts.size(), 1u);
      EXPECT_EQ(answers.Texts[0], c.Message);
      EXPECT_EQ(mode->MemoryIndex(), 0);
    } else {
      EXPECT_TRUE(LinesEqual(Elements(mode), lap->Elements()));
      EXPECT_EQ(mode->UndoCaption(), "korespondence objektu a uliční sítě");
    }
    EndEdit(mode);
  }
}

TEST_F(EditLineTest, CopyingCutsTheSelectionIntoRunsAndPastingAddsSelectedElements) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -20, 0), Plus(O, -10, 0), Plus(O, 0, 0), Plus(O, 10, 0)},
                     {Plus(O, -30, 20), Plus(O, 30, 20)}});
  // Element 1: vertices 1-2 and 4; element 2 whole.
  Click(Plus(O, -20, 0));
  for (const TMapCoordF& p : {Plus(O, -10, 0), Plus(O, 10, 0), Plus(O, -30, 20), Plus(O, 30, 20)})
    Click(p, Qt::ShiftModifier);
  auto clip = MakeRef<TMapObjects>();
  mode->CopySelect(clip);
  ASSERT_EQ(clip->Count(), 3);
  std::vector<int> kinds;
  for (int i = 0; i < clip->Count(); ++i) kinds.push_back(QueryInterface<IGrfObject>(clip->GetObject(i))->Kind());
  EXPECT_EQ(kinds, (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(QueryInterface<IGrfLine>(clip->GetObject(0))->Elements()[0].size(), 2u);
  mode->PasteSelect(clip);
  EXPECT_EQ(mode->ElementCount(), 5);
  EXPECT_EQ(mode->ElementIndex(), 4);
  EXPECT_EQ(mode->SelectedPointsCount(), 2 + 1 + 2);
  EXPECT_EQ(mode->UndoCaption(), "vložení ze schránky");
  mode->CutSelect(clip);
  EXPECT_EQ(mode->ElementCount(), 2);
  EXPECT_EQ(mode->UndoCaption(), "vymazat vybrané body");
}

TEST_F(EditLineTest, AcceptanceDropsShortElementsAndRefusesASecondElementWhereOnlyOneIsAllowed) {
  struct TCase {
    const char* Name;
    TLines Line;
    bool AllowMore;
    bool Confirmed;
    std::size_t Left;
  };
  const TCase cases[] = {
      {"one element and a lone vertex", {{Plus(O, -30, 0), Plus(O, -10, 0)}, {Plus(O, 10, 10)}}, false, true, 1},
      {"two elements, one allowed", {{Plus(O, -30, 0), Plus(O, -10, 0)}, {Plus(O, 10, 10), Plus(O, 20, 10)}}, false,
       false, 2},
      {"two elements, more allowed", {{Plus(O, -30, 0), Plus(O, -10, 0)}, {Plus(O, 10, 10), Plus(O, 20, 10)}}, true,
       true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CallBacks.clear();
    auto mode = Start(c.Line, c.AllowMore);
    EXPECT_TRUE(mode->CanAccept());
    if (c.Confirmed) {
      Dispatcher->Accept();
      EXPECT_EQ(Elements(mode).size(), c.Left);
      ASSERT_EQ(CallBacks.size(), 1u);
      EXPECT_TRUE(CallBacks[0].Ok);
      EXPECT_EQ(App->Accepts.size(), 1u);
    } else {
      SetSilentMode(false);
      TMessageAnswers answers;
      answers.Push("OK");
      // The accept command, which ends the mode after its accept: the unchanged, refused line
      // stays in the mode and its creator hears nothing yet.
      Dispatcher->Accept();
      EXPECT_EQ(Elements(mode).size(), c.Left);
      EXPECT_EQ(answers.Texts, (std::vector<std::string>{"Objekt smí obsahovat pouze jeden prvek!"}));
      EXPECT_FALSE(mode->Ok()) << "the edit stays open and unconfirmed";
      EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
      EXPECT_TRUE(CallBacks.empty()) << "the refused line went back to its creator";
      EXPECT_TRUE(App->Accepts.empty());
      EndEdit(mode);
    }
    App->Accepts.clear();
  }
  auto empty = StartNew();
  EXPECT_FALSE(empty->CanAccept());
  empty->SetAllowEmpty(true);
  EXPECT_FALSE(empty->CanAccept()) << "nothing to show: the base's test fails first";
  Click(Plus(O, 5, 5));
  EXPECT_TRUE(empty->CanAccept()) << "a lone vertex with AllowEmpty";
}

TEST_F(EditLineTest, RefusedPressesAndReleasesChangeNothing) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0)}});
  App->RefusePress = true;
  Click(Plus(O, 10, 10));
  Drag(Plus(O, -10, 0), Plus(O, 0, 5));
  EXPECT_EQ(mode->MemoryIndex(), 0);
  EXPECT_EQ(Elements(mode)[0].size(), 2u);
  App->RefusePress = false;
  App->RefuseRelease = true;
  Click(Plus(O, 10, 10));
  EXPECT_EQ(Elements(mode)[0].size(), 2u);
  EXPECT_EQ(mode->MemoryIndex(), 0);
}

TEST_F(EditLineTest, UndoStatesKeepTheSubModeAndTheCurrentElement) {
  auto mode = Start({{Plus(O, -30, 0), Plus(O, -10, 0), Plus(O, 10, 0)}, {Plus(O, -30, 20), Plus(O, 30, 20)}});
  mode->SetMode(elmCut);
  Click(Plus(O, -10, 0));
  mode->SetMode(elmErase);
  Click(Plus(O, 0, 20));  // selects element 2, no step
  Click(Plus(O, 0, 20));  // erases its segment
  EXPECT_EQ(mode->ElementCount(), 2);
  Dispatcher->Undo();
  EXPECT_EQ(mode->GetMode(), elmCut);
  EXPECT_EQ(mode->ElementIndex(), 0);
  Dispatcher->Redo();
  EXPECT_EQ(mode->GetMode(), elmErase);
}

}  // namespace
}  // namespace korvi::edittest::linetest
