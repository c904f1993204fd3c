#include "modes/T_OperatingMode.h"

#include <QCursor>
#include <cmath>

#include "base/R_Geom.h"
#include "mapview/T_MapWindow.h"

namespace korvi {

TOperatingMode::TOperatingMode(TOperatingModeType ModeType, TDBAction Action)
    : FModeType(ModeType), FAction(Action) {}

TOperatingMode::~TOperatingMode() = default;

void TOperatingMode::Created() {
  if (FCreated) return;
  FCreated = true;
  DoOnCreate();
}

Ref<IOperatingMode> TOperatingMode::PreviousMode() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? omd->GetRunningPreviousMode(this) : nullptr;
}

TMapRectF TOperatingMode::ActiveRect(float Angle) {
  if (Ref<IOperatingMode> prev = PreviousMode()) return prev->ActiveRect(Angle);
  TMapRectF r;
  r.Angle = Angle;
  return r;
}

bool TOperatingMode::IsActiveRect() {
  Ref<IOperatingMode> prev = PreviousMode();
  return prev && prev->IsActiveRect();
}

// Every edit command and its test goes to the mode beneath only while InheritedActions is set.
#define KORVI_INHERITED_TEST(Name)                                 \
  bool TOperatingMode::Name() {                                    \
    if (!FInheritedActions) return false;                          \
    Ref<IOperatingMode> prev = PreviousMode();                     \
    return prev && prev->Name();                                   \
  }
#define KORVI_INHERITED_COMMAND(Name)                              \
  void TOperatingMode::Name() {                                    \
    if (!FInheritedActions) return;                                \
    if (Ref<IOperatingMode> prev = PreviousMode()) prev->Name();   \
  }
#define KORVI_INHERITED_CLIP(Name)                                 \
  void TOperatingMode::Name(const Ref<IMapObjects>& ClipBoard) {   \
    if (!FInheritedActions) return;                                \
    if (Ref<IOperatingMode> prev = PreviousMode()) prev->Name(ClipBoard); \
  }
#define KORVI_INHERITED_TEXT(Name)                                 \
  std::string TOperatingMode::Name() {                             \
    if (!FInheritedActions) return {};                             \
    Ref<IOperatingMode> prev = PreviousMode();                     \
    return prev ? prev->Name() : std::string();                    \
  }

KORVI_INHERITED_TEST(CanDeleteSelect)
KORVI_INHERITED_TEST(CanCutSelect)
KORVI_INHERITED_TEST(CanCopySelect)
KORVI_INHERITED_TEST(CanPasteSelect)
KORVI_INHERITED_TEST(CanUndo)
KORVI_INHERITED_TEST(CanRedo)
KORVI_INHERITED_TEST(CanSelectAll)
KORVI_INHERITED_TEST(CanUnselectAll)
KORVI_INHERITED_TEST(CanInvertSelect)
KORVI_INHERITED_COMMAND(DeleteSelect)
KORVI_INHERITED_COMMAND(Undo)
KORVI_INHERITED_COMMAND(Redo)
KORVI_INHERITED_COMMAND(SelectAll)
KORVI_INHERITED_COMMAND(UnselectAll)
KORVI_INHERITED_COMMAND(InvertSelect)
KORVI_INHERITED_CLIP(CutSelect)
KORVI_INHERITED_CLIP(CopySelect)
KORVI_INHERITED_CLIP(PasteSelect)
KORVI_INHERITED_TEXT(UndoCaption)
KORVI_INHERITED_TEXT(RedoCaption)

#undef KORVI_INHERITED_TEST
#undef KORVI_INHERITED_COMMAND
#undef KORVI_INHERITED_CLIP
#undef KORVI_INHERITED_TEXT

void TOperatingMode::SetMapCursor(const QCursor& Cursor, bool Force) {
  IMapWindows* windows = ViewMapWindows();
  if (!windows) return;
  for (int i = 0; i < 4; ++i)
    if (IMapWindow* w = windows->Window(i)) w->SetCursor(Cursor, Force);
}

void TOperatingMode::RedrawModes() {
  if (IMapWindows* windows = ViewMapWindows()) windows->RedrawModes();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

void TOperatingMode::RedrawActiveWindowModes() {
  IMapWindows* windows = ViewMapWindows();
  if (IMapWindow* w = windows ? windows->Active() : nullptr) w->RedrawModes();
}

bool TOperatingMode::DispatcherTrim() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? omd->Trim() : true;
}

namespace {

double Distance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

// The oriented angle at P2 from P1 to P3, 0 to 2π: its size from the three sides by the law of
// cosines, its sense from the cross product (counter-clockwise in the (X, Y) plane is positive).
double VertexAngle(const TMapCoordF& P1, const TMapCoordF& P2, const TMapCoordF& P3) {
  double a = Distance(P2, P1), b = Distance(P2, P3), c = Distance(P1, P3);
  if (a < 0.0001) a = 0;
  if (b < 0.0001) b = 0;
  if (c < 0.0001) c = 0;
  if (a == 0 || b == 0) return 0;
  double cosine = (a * a + b * b - c * c) / (2 * a * b);
  cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
  double angle = std::acos(cosine);
  const double cross = (P1.X - P2.X) * (P3.Y - P2.Y) - (P1.Y - P2.Y) * (P3.X - P2.X);
  if (cross < 0) angle = TwoPi - angle;
  return angle;
}

double Normalise(double Angle) {
  Angle = std::fmod(Angle, TwoPi);
  if (Angle < 0) Angle += TwoPi;
  if (Angle < 1e-8 || Angle > TwoPi - 1e-8) return 0;
  return Angle;
}

}  // namespace

double TOperatingMode::TrimAngle(const TMapCoordF& P1, const TMapCoordF& P2, double Angle0,
                                 const TMapCoordF& P3, double Tolerance) {
  return TrimAngle(P1, P2, Angle0, P3, Tolerance, DispatcherTrim());
}

double TOperatingMode::TrimAngle(const TMapCoordF& P1, const TMapCoordF& P2, double Angle0,
                                 const TMapCoordF& P3, double Tolerance, bool Trim) {
  double angle = Normalise(VertexAngle(P1, P2, P3) + Angle0);
  if (!Trim) return angle;
  double d = Distance(P2, P3);
  if (d < 0.0001) d = 0;
  // The angle at the origin between (0, d) and (Tolerance, d): nothing snaps at zero distance.
  const double tolerance = d == 0 ? 0 : std::atan2(std::fabs(Tolerance), d);
  const double start = Normalise(Angle0);
  double diff = std::fabs(angle - start);
  diff = std::fmin(diff, TwoPi - diff);
  if (diff < tolerance) angle = start;
  const double quarter = std::round(angle / (Pi / 2)) * (Pi / 2);
  if (std::fabs(angle - quarter) < tolerance) angle = quarter;
  if (std::fabs(angle - TwoPi) < 0.0001) angle = 0;
  return angle;
}

}  // namespace korvi
