// The transformation mode driven by real mouse events on a map window through the dispatcher:
// moving, rotating about the origin with the trim, stretching at a corner grip, skewing and moving
// the origin with Shift, mirroring, typed values and their read-back, the three-point fit (fixed
// pairs, and mouse-placed pairs against gdaltransform), undo and redo, accepting with the
// application's check and the owner's callback, clearing, and the far selection brought to the view.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "modes/edit/O_GrfTran.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "config/T_MapCfgStorage.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest {
namespace {

constexpr double Pi = std::numbers::pi;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }
TMapCoordF At(double Y, double X) { return TMapCoordF{Y, X}; }
TMapCoordF Plus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }

// Two lines inside the rectangle 737485..737515 (Y) × 1042488..1042512 (X), around the view centre.
const TMapRectF Box{At(737485, 1042488), At(737515, 1042512), 0};

Ref<IMapObjects> TwoLines() {
  auto list = MakeRef<TMapObjects>();
  auto a = MakeRef<TObjLine>();
  a->SetElementCount(1);
  a->SetElementCoords(0, {At(737485, 1042490), At(737495, 1042510)});
  a->SetNumber(1);
  auto b = MakeRef<TObjLine>();
  b->SetElementCount(1);
  b->SetElementCoords(0, {At(737510, 1042488), At(737515, 1042512)});
  b->SetNumber(2);
  list->Add(a);
  list->Add(b);
  return list;
}

struct TTranCall {
  int Action = 0;
  bool Ok = false;
  TTransformation Tran;
};

class TransformModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    SetSilentMode(true);
  }
  Ref<TOmGrfTran> Start(TDBAction Action = dbaTran, const TMapRectF& Rect = Box, Ref<IMapObjects> Obj = nullptr) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfTran, Action));
    Ref<TOmGrfTran> m = QueryInterface<TOmGrfTran>(Dispatcher->GetRunningMode(omGrfTran));
    EXPECT_TRUE(m);
    if (!m) return nullptr;
    m->SetTranMode(Action == dbaDuplicate ? tmDuplicate : tmTransformation);
    m->SetMode(gtMove);
    m->PutCallBack([this](TDBAction A, bool Ok, const TTransformation& T) { Calls.push_back({A, Ok, T}); });
    Objects = Obj ? Obj : TwoLines();
    m->Assign(Objects, TGrfDrawCfg{}, Rect);
    m->SetAllowAcceptObject(true);
    return m;
  }
  std::vector<TTranCall> Calls;
  Ref<IMapObjects> Objects;
};

TEST_F(TransformModeTest, ADragInsideTheFrameMovesAndOutsideRotatesAboutTheOriginTrimmedToAQuarterTurn) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  const TMapCoordF from = At(737505, 1042500), to = At(737517, 1042494);
  Drag(from, to);
  const TMapCoordF d = OnScreen(to) - OnScreen(from);
  const TMapCoordF p = At(737500, 1042500);
  EXPECT_LT(Dist(m->Tran().T(p), p + d), 1e-6);
  EXPECT_EQ(m->UndoCaption(), "posunout");
  Dispatcher->Undo();
  EXPECT_TRUE(m->Tran().IsNull());
  Dispatcher->Redo();
  EXPECT_LT(Dist(m->Tran().T(p), p + d), 1e-6);
  Dispatcher->Undo();

  // Outside the frame a drag turns about the origin; 89.5° is trimmed to a right angle.
  const TMapCoordF o = m->GetOrigin();
  const TMapCoordF press = Plus(o, 0, 30);
  const double a = 89.5 * Pi / 180;
  Press(press);
  MoveTo(Plus(o, 30 * std::sin(a) * 0.5, 30 * std::cos(a) * 0.5));
  MoveTo(Plus(o, 30 * std::sin(a), 30 * std::cos(a)));
  Release(Plus(o, 30 * std::sin(a), 30 * std::cos(a)));
  EXPECT_NEAR(m->GetRotation(), Pi / 2, 1e-9);
  EXPECT_LT(Dist(m->Tran().T(o), o), 1e-6);
  EXPECT_EQ(m->UndoCaption(), "otočit");
  // A quarter turn carries +X onto +Y.
  EXPECT_LT(Dist(m->Tran().T(Plus(o, 0, 10)), Plus(o, 10, 0)), 1e-6);
}

TEST_F(TransformModeTest, ACornerGripScalesAboutTheOppositeCornerAndShiftSkewsOrMovesTheOrigin) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  const TGripFrame f = m->Frame();
  // Grip 4 is corner 2; corner 0 stays where it is.
  std::string hint;
  int index = -1;
  EXPECT_EQ(m->MovingModeAt(Window, OnScreen(f[2]), false, hint, index), TMDMovingMode::mmDiamond);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(hint, "natáhnout");
  const TMapCoordF toward = Plus(f[2], (f[2].Y - f[0].Y) * 0.5, (f[2].X - f[0].X) * 0.25);
  Drag(f[2], toward);
  EXPECT_EQ(m->UndoCaption(), "natáhnout");
  EXPECT_LT(Dist(m->Tran().T(f[0]), f[0]), 1e-6);
  EXPECT_NEAR(m->GetZoomY(), m->GetZoomX(), 1e-9);
  EXPECT_NEAR(m->GetZoomY(), 1.5, 0.02);
  EXPECT_NEAR(m->GetWidth(), 45, 0.6);
  EXPECT_TRUE(m->GetLockAspect());
  Dispatcher->Undo();

  // Shift at a side middle skews: the side slides along itself, the opposite side stays.
  const TMapCoordF side = TMapCoordF{(f[0].Y + f[1].Y) / 2, (f[0].X + f[1].X) / 2};
  EXPECT_EQ(m->MovingModeAt(Window, OnScreen(side), true, hint, index), TMDMovingMode::mmAlter);
  EXPECT_EQ(index, 1);
  const TMapCoordF slid = Plus(side, (f[1].Y - f[0].Y) > 0 ? 6 : -6, 0);
  Drag(side, slid, Qt::ShiftModifier);
  EXPECT_EQ(m->UndoCaption(), "zkosit");
  EXPECT_NEAR(std::fabs(m->GetSkew()), 6.0 / 24, 0.03);
  EXPECT_NEAR(m->GetZoomY(), 1, 1e-6);
  EXPECT_NEAR(m->GetZoomX(), 1, 0.03);
  EXPECT_LT(Dist(m->Tran().T(f[2]), f[2]), 1e-6);
  Dispatcher->Undo();

  // Shift near the origin moves only the origin.
  const TMapCoordF o = m->GetOrigin();
  const TMapCoordF there = At(737504, 1042497);
  Drag(o, there, Qt::ShiftModifier);
  EXPECT_EQ(m->UndoCaption(), "posunout střed rotace");
  EXPECT_LT(Dist(m->GetOrigin(), OnScreen(there)), 1e-6);
  EXPECT_TRUE(m->Tran().IsNull());
}

TEST_F(TransformModeTest, MirrorsFlipAboutTheOriginAlongTheFramesAxes) {
  struct TCase {
    bool Horz;
    const char* Caption;
  };
  for (const TCase& c : {TCase{true, "převrátit podle vodorovné osy"}, TCase{false, "převrátit podle svislé osy"}}) {
    SCOPED_TRACE(c.Caption);
    Ref<TOmGrfTran> m = Start();
    ASSERT_TRUE(m);
    const TMapCoordF o = m->GetOrigin();
    const TMapCoordF p = At(737512, 1042505);
    c.Horz ? m->MirrorHorz() : m->MirrorVert();
    const TMapCoordF expected = c.Horz ? At(p.Y, 2 * o.X - p.X) : At(2 * o.Y - p.Y, p.X);
    EXPECT_LT(Dist(m->Tran().T(p), expected), 1e-6);
    EXPECT_LT(Dist(m->Tran().T(o), o), 1e-6);
    EXPECT_EQ(m->UndoCaption(), c.Caption);
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran) || (m->Accept(), Dispatcher->ModeDeactivate(omGrfTran)));
  }
}

TEST_F(TransformModeTest, TypedValuesAreReadBackAsWrittenWithTheirStepCaptions) {
  struct TCase {
    const char* Name;
    bool Lock;
    std::function<void(TOmGrfTran&)> Write;
    std::function<void(TOmGrfTran&)> Check;
    const char* Caption;
  };
  const TCase cases[] = {
      {"rotation", true, [](TOmGrfTran& m) { m.SetRotation(0.7); },
       [](TOmGrfTran& m) { EXPECT_NEAR(m.GetRotation(), 0.7, 1e-9); }, "otočit o "},
      {"zoom Y locked", true, [](TOmGrfTran& m) { m.SetZoomY(1.5); },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetZoomY(), 1.5, 1e-9);
         EXPECT_NEAR(m.GetZoomX(), 1.5, 1e-9);
       },
       "natáhnout do šířky na 150 %"},
      {"zoom X free", false, [](TOmGrfTran& m) { m.SetZoomX(0.5); },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetZoomX(), 0.5, 1e-9);
         EXPECT_NEAR(m.GetZoomY(), 1, 1e-9);
       },
       "natáhnout do výšky na 50 %"},
      {"width", false, [](TOmGrfTran& m) { m.SetWidth(60); },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetWidth(), 60, 1e-9);
         EXPECT_NEAR(m.GetZoomY(), 2, 1e-9);
         EXPECT_NEAR(m.GetHeight(), 24, 1e-9);
       },
       "natáhnout do šířky na 60 m"},
      {"height locked", true, [](TOmGrfTran& m) { m.SetHeight(12); },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetHeight(), 12, 1e-9);
         EXPECT_NEAR(m.GetWidth(), 15, 1e-9);
       },
       "natáhnout do výšky na 12 m"},
      {"skew", true, [](TOmGrfTran& m) { m.SetSkew(0.3); },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetSkew(), 0.3, 1e-9);
         EXPECT_NEAR(m.GetZoomY(), 1, 1e-9);
       },
       "zešikmit o 30 %"},
      {"origin", true, [](TOmGrfTran& m) { m.SetOrigin(At(737520, 1042530)); },
       [](TOmGrfTran& m) { EXPECT_LT(Dist(m.GetOrigin(), At(737520, 1042530)), 1e-9); }, "posunout na souřadnici "},
      // Each write keeps what the others set: the parameters are taken apart in the same order
      // in which the writes put them together.
      {"all four", false,
       [](TOmGrfTran& m) {
         m.SetRotation(0.5);
         m.SetSkew(0.2);
         m.SetZoomY(1.3);
         m.SetZoomX(0.8);
         m.SetRotation(2.0);
       },
       [](TOmGrfTran& m) {
         EXPECT_NEAR(m.GetRotation(), 2.0, 1e-9);
         EXPECT_NEAR(m.GetSkew(), 0.2, 1e-9);
         EXPECT_NEAR(m.GetZoomY(), 1.3, 1e-9);
         EXPECT_NEAR(m.GetZoomX(), 0.8, 1e-9);
       },
       "otočit o "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<TOmGrfTran> m = Start();
    ASSERT_TRUE(m);
    m->SetLockAspect(c.Lock);
    const TMapCoordF o = m->GetOrigin();
    const int before = m->MemoryCount();
    c.Write(*m);
    c.Check(*m);
    EXPECT_GT(m->MemoryCount(), before);
    EXPECT_EQ(m->UndoCaption().rfind(c.Caption, 0), 0u) << m->UndoCaption();
    // Apart from a typed origin, the origin is the fixed point of every typed change.
    if (std::string(c.Name) != "origin") {
      EXPECT_LT(Dist(m->Tran().T(o), o), 1e-6);
    }
    // Writing the value it already has records nothing.
    const int count = m->MemoryCount();
    m->SetSkew(m->GetSkew());
    m->SetRotation(m->GetRotation());
    EXPECT_EQ(m->MemoryCount(), count);
    while (m->CanUndo()) m->Undo();
    EXPECT_TRUE(m->Tran().IsNull());
    m->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran));
  }
  // Locking the aspect after an uneven stretch takes the width's scale for the height too.
  Ref<TOmGrfTran> m = Start();
  m->SetLockAspect(false);
  m->SetZoomX(0.5);
  m->SetLockAspect(true);
  EXPECT_NEAR(m->GetZoomX(), 1, 1e-9);
  EXPECT_EQ(m->UndoCaption(), "Zachovat poměr stran");
}

// Runs gdaltransform with the three pairs on the points; false when it is not installed.
bool GdalTransform(const TMDMatchPoints& MP, const std::vector<TMapCoordF>& Points, std::vector<TMapCoordF>& Out) {
  if (std::system("command -v gdaltransform >/dev/null 2>&1") != 0) return false;
  std::ostringstream cmd;
  cmd.precision(17);
  cmd << "printf '";
  for (const auto& p : Points) cmd << p.Y << " " << p.X << "\\n";
  cmd << "' | gdaltransform -order 1";
  for (int k = 0; k < 3; ++k)
    cmd << " -gcp " << MP[2 * k].Y << " " << MP[2 * k].X << " " << MP[2 * k + 1].Y << " " << MP[2 * k + 1].X;
  FILE* f = popen(cmd.str().c_str(), "r");
  if (!f) return false;
  double y, x, z;
  while (std::fscanf(f, "%lf %lf %lf", &y, &x, &z) == 3) Out.push_back(At(y, x));
  pclose(f);
  return Out.size() == Points.size();
}

TEST_F(TransformModeTest, ThreePointFitCarriesTheSourcePointsOntoTheMapPoints) {
  // Typed pairs (precise input): a quarter turn, twice the size and a move.
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->ActiveCoord().NotNull());
  m->SetMode(gtMatch);
  // The fit's points come from the pointer: there is no active point for the precise input.
  EXPECT_TRUE(m->ActiveCoord().IsNull());
  const std::array<TMapCoordF, 3> src = {At(737490, 1042492), At(737510, 1042492), At(737490, 1042508)};
  auto fit = [](const TMapCoordF& P) { return At(737520 + 2 * (P.X - 1042492), 1042480 - 2 * (P.Y - 737490)); };
  for (const TMapCoordF& s : src) {
    m->SnapTo(Window, s, stPrecissionInput, TSnapInfo{});
    m->SnapTo(Window, fit(s), stPrecissionInput, TSnapInfo{});
  }
  const TTransformation t = m->MatchTran();
  for (const TMapCoordF& p : {src[0], src[1], src[2], At(737500, 1042500)}) EXPECT_LT(Dist(t.T(p), fit(p)), 1e-6);
  EXPECT_EQ(m->UndoCaption(), "třetí bod na napě");
  {
    // Each pair is joined by a dashed line over a halo; the frame shows where the fit puts it.
    Ref<TEditCanvas> mc = PaintModes();
    int joins = 0;
    for (const TDrawn& d : mc->Of("line")) joins += d.Dash == dsDash;
    EXPECT_EQ(joins, 3);
    int fitted = 0;
    for (const TDrawn& d : mc->Of("polygon"))
      fitted += d.Dash == dsDash && Dist(d.Lines[0][0], t.T(m->Frame()[0])) < 1e-6;
    EXPECT_EQ(fitted, 1);
  }
  // A click inside the fitted frame accepts the fit and returns to the grips.
  const TGripFrame f = m->Frame();
  const TMapCoordF centre = t.T(TMapCoordF{(f[0].Y + f[2].Y) / 2, (f[0].X + f[2].X) / 2});
  Click(centre);
  EXPECT_EQ(m->GetMode(), gtMove);
  EXPECT_EQ(m->UndoCaption(), "sesouhlasit");
  EXPECT_LT(Dist(m->Tran().T(At(737500, 1042500)), fit(At(737500, 1042500))), 1e-6);
  Dispatcher->Undo();
  EXPECT_EQ(m->GetMode(), gtMatch);

  // Sources on one line: the fit is recorded and ends, the objects stay.
  m->SetMode(gtMatch);
  for (const TMapCoordF& s : {At(737490, 1042492), At(737500, 1042500), At(737510, 1042508)}) {
    m->SnapTo(Window, s, stPrecissionInput, TSnapInfo{});
    m->SnapTo(Window, Plus(s, 40, 0), stPrecissionInput, TSnapInfo{});
  }
  const int steps = m->MemoryCount();
  Click(At(737500, 1042495));
  EXPECT_EQ(m->GetMode(), gtMove);
  EXPECT_EQ(m->MemoryCount(), steps + 1);
  EXPECT_TRUE(m->Tran().IsNull());
}

TEST_F(TransformModeTest, ThreePointFitByTheMouseAgreesWithGdalTransform) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  m->SetMode(gtMatch);
  // Source points on the objects, map points out of the frame (a turn, a stretch and a move).
  const std::array<TMapCoordF, 6> clicks = {At(737488, 1042497), At(737530, 1042470), At(737507, 1042493),
                                            At(737537, 1042489), At(737497, 1042505), At(737522, 1042484)};
  for (const TMapCoordF& p : clicks) Click(p);
  const TMDMatchPoints mp = m->MatchPoints();
  for (const TMapCoordF& p : mp) ASSERT_TRUE(p.NotNull());
  for (int k = 0; k < 6; k += 2) EXPECT_LT(Dist(mp[static_cast<std::size_t>(k)], OnScreen(clicks[static_cast<std::size_t>(k)])), 1.5);
  const TTransformation fit = m->MatchTran();
  const TGripFrame f = m->Frame();
  Click(fit.T(TMapCoordF{(f[0].Y + f[2].Y) / 2, (f[0].X + f[2].X) / 2}));
  ASSERT_EQ(m->GetMode(), gtMove);
  // The carried points: the frame's corners and the objects' vertices.
  std::vector<TMapCoordF> points(f.begin(), f.end());
  for (const TMapCoordF& p : {At(737485, 1042490), At(737495, 1042510), At(737510, 1042488), At(737515, 1042512)})
    points.push_back(p);
  std::vector<TMapCoordF> gdal;
  if (!GdalTransform(mp, points, gdal)) GTEST_SKIP() << "gdaltransform (gdal-bin) is not installed";
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(Dist(m->Tran().T(points[i]), gdal[i]), 0.001) << i;
}

TEST_F(TransformModeTest, AcceptAsksTheApplicationForEachTransformedObjectAndReportsToTheOwner) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->CanAccept());
  Drag(At(737505, 1042500), At(737525, 1042500));
  EXPECT_TRUE(m->CanAccept());
  // A refusal keeps the mode running; leaving it unaccepted asks, and the silent "no" keeps it.
  App->RefuseChanges = true;
  Dispatcher->Accept();
  ASSERT_EQ(App->Accepts.size(), 1u);
  EXPECT_EQ(App->Accepts[0], dbaTran);
  EXPECT_TRUE(Dispatcher->GetRunningMode(omGrfTran));
  EXPECT_FALSE(Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_TRUE(Calls.empty());
  App->RefuseChanges = false;
  App->Accepts.clear();
  App->AcceptedObjects.clear();
  Dispatcher->Accept();
  ASSERT_EQ(App->Accepts.size(), 2u);
  // The application saw the objects where they will be; the objects themselves did not move.
  Ref<IGrfLine> seen = QueryInterface<IGrfLine>(App->AcceptedObjects[0]);
  Ref<IGrfLine> own = QueryInterface<IGrfLine>(Objects->GetObject(0));
  ASSERT_TRUE(seen && own);
  EXPECT_NEAR(seen->GetElementCoords(0)[0].Y - own->GetElementCoords(0)[0].Y, m->Tran().T(At(0.5, 0.5)).Y - 0.5, 1e-6);
  EXPECT_FALSE(Dispatcher->GetRunningMode(omGrfTran));
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Action, dbaTran);
  EXPECT_TRUE(Calls[0].Ok);
  EXPECT_TRUE(Calls[0].Tran.Same(m->Tran()));

  // A duplicate may be accepted unchanged; the application is asked with the duplication.
  Ref<TOmGrfTran> d = Start(dbaDuplicate);
  EXPECT_TRUE(d->CanAccept());
  App->Accepts.clear();
  Dispatcher->Accept();
  ASSERT_EQ(App->Accepts.size(), 2u);
  EXPECT_EQ(App->Accepts[0], dbaDuplicate);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_TRUE(Calls[1].Tran.IsNull());
}

TEST_F(TransformModeTest, AFarSelectionComesToTheViewAndClearReturnsThere) {
  const TMapRectF far{At(757485, 1042488), At(757515, 1042512), 0};
  auto list = MakeRef<TMapObjects>();
  auto a = MakeRef<TObjLine>();
  a->SetElementCount(1);
  a->SetElementCoords(0, {At(757485, 1042490), At(757515, 1042510)});
  list->Add(a);
  Ref<TOmGrfTran> m = Start(dbaTran, far, list);
  ASSERT_TRUE(m);
  // 20 km away: moved onto the view's centre without a question.
  EXPECT_LT(Dist(m->Tran().T(At(757500, 1042500)), At(737500, 1042500)), 1e-6);
  EXPECT_FALSE(m->CanClear());
  EXPECT_TRUE(m->CanAccept());
  m->SetRotation(1);
  EXPECT_TRUE(m->CanClear());
  Dispatcher->Clear();
  EXPECT_EQ(m->UndoCaption(), "odstranit všechny transformace");
  EXPECT_LT(Dist(m->Tran().T(At(757500, 1042500)), At(737500, 1042500)), 1e-6);
  EXPECT_NEAR(m->GetRotation(), 0, 1e-9);
}

TEST_F(TransformModeTest, PaintsTheFrameWithGripsAndTheObjectsThroughTheTransformation) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  Layer->LayerCfg->SetDrawEditedObject(deoHide);
  m->SetRotation(Pi / 2);
  Ref<TEditCanvas> mc = PaintModes();
  int grips = 0;
  for (const TDrawn& d : mc->Of("point")) grips += d.Type == ptFullRect && d.Color == 0xFF000000u;
  EXPECT_EQ(grips, 8);
  // The outlines drawn are the objects' vertices carried through the quarter turn.
  const TMapCoordF v = m->Tran().T(At(737515, 1042512));
  bool found = false;
  for (const TDrawn& d : mc->Of("lines"))
    for (const auto& line : d.Lines)
      for (const TMapCoordF& p : line) found = found || Dist(p, v) < 1e-6;
  EXPECT_TRUE(found);
  std::vector<TDrawn> frames;
  for (const TDrawn& d : mc->Of("polygon"))
    if (d.Dash == dsDash) frames.push_back(d);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_LT(Dist(frames[0].Lines[0][0], m->Frame()[0]), 1e-6);
  // In the fit there are no grips.
  m->SetMode(gtMatch);
  mc = PaintModes();
  grips = 0;
  for (const TDrawn& d : mc->Of("point")) grips += d.Type == ptFullRect;
  EXPECT_EQ(grips, 0);
}

}  // namespace
}  // namespace korvi::edittest

namespace korvi::edittest {
namespace {

TEST_F(TransformModeTest, ASideGripStretchesAcrossThatSideAboutTheOppositeOne) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  const TGripFrame f = m->Frame();
  // Grip 1: the middle of the side from corner 0 to corner 1; dragged away from the opposite side.
  const TMapCoordF side{(f[0].Y + f[1].Y) / 2, (f[0].X + f[1].X) / 2};
  const TMapCoordF opposite{(f[2].Y + f[3].Y) / 2, (f[2].X + f[3].X) / 2};
  const double dx = side.X < opposite.X ? -6 : 6;
  std::string hint;
  int index = -1;
  ASSERT_EQ(m->MovingModeAt(Window, OnScreen(side), false, hint, index), TMDMovingMode::mmDiamond);
  ASSERT_EQ(index, 1);
  Drag(side, Plus(side, 0, dx));
  EXPECT_NEAR(m->GetZoomY(), 1, 1e-6);
  EXPECT_NEAR(m->GetHeight(), 30, 0.6);
  EXPECT_FALSE(m->GetLockAspect());
  EXPECT_LT(Dist(m->Tran().T(f[2]), f[2]), 1e-6);
  EXPECT_LT(Dist(m->Tran().T(f[3]), f[3]), 1e-6);
}

TEST_F(TransformModeTest, BeyondTheDrawingLimitTheOriginIsTheCentreAndNothingSnaps) {
  auto cfg = NewMapCfgStorage();
  cfg->WriteInteger("Vrstva", "MaxDrawEditedCount", 1);
  Layer->LayerCfg->LoadConfiguration(*cfg, "Vrstva");
  ASSERT_EQ(Layer->LayerCfg->MaxDrawEditedCount(), 1);
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  EXPECT_LT(Dist(m->GetOrigin(), At(737500, 1042500)), 1e-9);
  // The objects are not drawn one by one: the frame stands for them.
  Layer->LayerCfg->SetDrawEditedObject(deoHide);
  EXPECT_TRUE(PaintModes()->Of("lines").empty());
  // Half a metre from a vertex (within the pick tolerance): the drag starts where it was pressed.
  const TMapCoordF from = At(737495.5, 1042509.6), to = At(737505, 1042503);
  Drag(from, to);
  const TMapCoordF d = OnScreen(to) - OnScreen(from);
  EXPECT_LT(Dist(m->Tran().T(At(737500, 1042500)), At(737500, 1042500) + d), 1e-6);
}

}  // namespace
}  // namespace korvi::edittest
