#pragma once
// The arc and ellipse editing modes (omEditArc, omEditEllipse): the user places the centre and
// then the semi-axes (or a circle through three points), and reshapes a complete curve by
// dragging its centre, the curve itself, the eight axis grips, the start and end handles or by
// rotating it. Both kinds share one description (objects/T_ObjArc.h), so one mode serves both:
// the ellipse mode differs only in its hints, its acceptance test and what it takes from the
// clipboard. The three construction points travel in the object's application data so that undo
// restores them with the object; they are removed before the object is stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "modes/edit/T_OMEdit.h"
#include "objects/T_ObjArc.h"

namespace korvi {

enum class TEditArcMode : std::uint8_t { ecmBasic, ecm3Points };
using TEditEllipseMode = TEditArcMode;

// What a press does, or what is being dragged.
enum class TEEMovingMode : std::uint8_t {
  mmNone, mmCreate, mmOrigin, mmMove, mmRadius, mmAxis, mmRotation, mmStartAngle, mmEndAngle, mmP1, mmp2, mmP3
};

class IOMEditArc : public virtual IOMEdit {
public:
  virtual void SetMode(TEditArcMode Value) = 0;
  virtual TEditArcMode GetMode() = 0;
  virtual bool GetLockAxes() = 0;
  virtual void SetLockAxes(bool Value) = 0;
  virtual double GetAxisB() = 0;
  virtual void SetAxisB(double Value) = 0;
  virtual double GetAxisA() = 0;
  virtual void SetAxisA(double Value) = 0;
  virtual double GetRotation() = 0;
  virtual void SetRotation(double Value) = 0;
  virtual double GetStartAngle() = 0;
  virtual void SetStartAngle(double Value) = 0;
  virtual double GetEndAngle() = 0;
  virtual void SetEndAngle(double Value) = 0;
  virtual std::int32_t GetDensity() = 0;
  virtual void SetDensity(std::int32_t Value) = 0;
  virtual double LineLength() = 0;
  virtual double Focus() = 0;
};

class IOMEditEllipse : public virtual IOMEditArc {
public:
  virtual double AreaSize() = 0;
};

// The text of a construction-point coordinate: always with "." whatever the locale, exact on
// reading back.
std::string ArcPointCoordText(double Value);
// Reads "." or "," as the decimal sign; 0 for a missing or unreadable text.
double ArcPointCoordValue(const std::string& Text);

class TOMEditArc : public TOMEdit, public virtual IOMEditEllipse {
public:
  TOMEditArc(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEditArc() override;

  // --- IOMEditArc ---
  void SetMode(TEditArcMode Value) override;
  TEditArcMode GetMode() override { return FMode; }
  bool GetLockAxes() override { return Desc().LockAxes; }
  void SetLockAxes(bool Value) override;
  double GetAxisB() override { return Desc().AxisB; }
  void SetAxisB(double Value) override;
  double GetAxisA() override { return Desc().AxisA; }
  void SetAxisA(double Value) override;
  double GetRotation() override { return Desc().Rotation; }
  void SetRotation(double Value) override;
  double GetStartAngle() override { return Desc().StartAngle; }
  void SetStartAngle(double Value) override;
  double GetEndAngle() override { return Desc().EndAngle; }
  void SetEndAngle(double Value) override;
  std::int32_t GetDensity() override { return Desc().Density; }
  void SetDensity(std::int32_t Value) override;
  double LineLength() override;
  double Focus() override { return arcdesc::Focus(Desc()); }
  // The ellipse's area (0 in the arc mode, whose object has none).
  double AreaSize() override;

  // --- the operating mode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return Complete(); }
  TMapCoordF ActiveCoord() override { return Desc().Origin; }
  bool CanAccept() override;
  void Accept() override;
  bool CanCutSelect() override { return Complete(); }
  bool CanDeleteSelect() override;
  bool CanCopySelect() override { return Complete(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override { Clear(); }
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Clear() override;
  void Undo() override;
  void Redo() override;

  // What the mode is doing, for the toolbar and the tests.
  TEEMovingMode MovingMode() const { return FMovingMode; }
  int AxisGrip() const { return MAI; }
  const std::array<TMapCoordF, 8>& AxisGrips() const { return A; }
  TMapCoordF StartHandle() const { return SA; }
  TMapCoordF EndHandle() const { return EA; }
  // What a press at P would do; Hint names it, Grip the axis grip of mmAxis.
  TEEMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint, int& Grip);
  // Construction point I (0 to 2) of the three-point circle; the null coordinate when not set.
  TMapCoordF GetPoint(int I);
  void SetPoint(int I, const TMapCoordF& P);
  void ResetPoints();
  bool Complete();
  bool IsEllipse() const { return FEllipse; }

protected:
  void DoOnCreate() override;
  // The ellipse mode.
  explicit TOMEditArc(TOperatingModeType ModeType, TDBAction Action, bool Ellipse);

private:
  TArcDescription Desc();
  static TArcDescription DescOf(const Ref<IGrfObject>& Obj);
  static void SetDescOf(const Ref<IGrfObject>& Obj, const TArcDescription& D);
  void SetDesc(const TArcDescription& D) { SetDescOf(FObj, D); }
  // The object's polyline for the window's pixel size.
  TDynCoordFArray CurveOf(const Ref<IGrfObject>& Obj, IMapWindow* MapWin);
  void Change(const TArcDescription& D, const std::string& Caption);
  // The semi-axes from a creation point: a circle through P or P as a corner of the axis box.
  static void AxesFrom(TArcDescription& D, const TMapCoordF& P);
  // The circle through the three construction points (with point Index replaced by P when
  // Index >= 0); collinear points leave the centre unset.
  void CircleOf(TArcDescription& D, int Index = -1, const TMapCoordF& P = {});
  void DragTo(IMapWindow* MapWin);
  // The size labels: the length at the middle of the curve, the semi-axes and the ellipse's area.
  void PaintSizes(const Ref<IMapCanvas>& MC, const Ref<IMapProjection>& Pr, const TArcDescription& D);
  std::string AngleText(double Angle);

  bool FEllipse = false;
  TEditArcMode FMode = TEditArcMode::ecmBasic;
  TEEMovingMode FMovingMode = TEEMovingMode::mmNone;
  TMapCoordF M1, M2;
  std::array<TMapCoordF, 8> A{};
  int MAI = 0;
  TMapCoordF SA, EA;
  // The dragged copy the mode layer paints while a drag runs; none otherwise.
  Ref<IGrfObject> FMove;
};

class TOMEditEllipse : public TOMEditArc {
public:
  TOMEditEllipse(TOperatingModeType ModeType, TDBAction Action) : TOMEditArc(ModeType, Action, true) {}
};

class IMapOMD;
// Registers the arc mode under omEditArc and the ellipse mode under omEditEllipse.
void RegisterArcModes(IMapOMD& Omd);

}  // namespace korvi
