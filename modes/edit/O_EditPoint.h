#pragma once
// The point editing mode (kind omEditPoint): the user places a point symbol with a click, or
// with the alternative placement drags the centre away from a direction point, and then moves,
// stretches, skews and rotates it by the grips of its drawn outline. The creation toolbar types
// exact rotation, zooms and skew into it through IOMEditPoint. Every completed change is one undo
// step of the editing base; a drag changes only a transformed duplicate that the mode layer
// paints until the button is released.
//
// Presses, releases and snaps are first offered to the application interface of the vector
// layer, which may refuse them.

#include <cstdint>
#include <string>

#include "modes/edit/T_OMEdit.h"

namespace korvi {

class IGrfPoint;

// How a point is placed: the centre clicked (grips on the outline), or the centre and a
// direction point dragged.
enum TEditPointMode : std::uint8_t { epmBasic, epmAlter };

// What a press does, or what is being dragged.
enum class TEPMovingMode : std::uint8_t {
  mmNone, mmCreate, mmOrigin, mmDiamond, mmMove, mmSkew, mmRotation, mmAlterOrigin, mmAlterRotation
};

class IOMEditPoint : public virtual IOMEdit {
public:
  virtual void SetMode(TEditPointMode Value) = 0;
  virtual TEditPointMode GetMode() = 0;
  // Radians; writing keeps the distance of the direction point from the centre.
  virtual float GetRotation() = 0;
  virtual void SetRotation(float Value) = 0;
  // The scale along X (shown as the height) and along Y (the width); with LockAspect both change.
  virtual float GetXZoom() = 0;
  virtual void SetXZoom(float Value) = 0;
  virtual float GetYZoom() = 0;
  virtual void SetYZoom(float Value) = 0;
  virtual float GetSkew() = 0;
  virtual void SetSkew(float Value) = 0;
  virtual bool GetLockAspect() = 0;
  virtual void SetLockAspect(bool Value) = 0;
  virtual bool GetAllowSizing() = 0;
  virtual void SetAllowSizing(bool Value) = 0;
  // Places the point on the street-network crossing its Store2 numbers.
  virtual void UpdateByStn() = 0;
};

// The street-network layer's crossings, as the point mode asks for them; the layer offers it
// beside its own interfaces.
class IStnCrossings : public virtual IInterface {
public:
  virtual bool CrossingExists(std::int32_t Number) = 0;
  // The drawn object of the crossing, or none.
  virtual Ref<IGrfObject> CrossingObj(std::int32_t Number) = 0;
};

class TOMEditPoint : public TOMEdit, public virtual IOMEditPoint {
public:
  TOMEditPoint(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEditPoint() override;

  // --- IOMEditPoint ---
  void SetMode(TEditPointMode Value) override;
  TEditPointMode GetMode() override { return FMode; }
  float GetRotation() override;
  void SetRotation(float Value) override;
  float GetXZoom() override;
  void SetXZoom(float Value) override;
  float GetYZoom() override;
  void SetYZoom(float Value) override;
  float GetSkew() override;
  void SetSkew(float Value) override;
  bool GetLockAspect() override { return FLockAspect; }
  void SetLockAspect(bool Value) override;
  bool GetAllowSizing() override { return FAllowSizing; }
  void SetAllowSizing(bool Value) override { FAllowSizing = Value; }
  void UpdateByStn() override;

  // --- the editing base ---
  void SetGrfObject(const Ref<IGrfObject>& Value) override;

  // --- the operating mode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  TMapCoordF ActiveCoord() override { return FActiveCoord; }
  bool CanAccept() override;
  void Accept() override;
  bool CanCutSelect() override { return false; }
  bool CanDeleteSelect() override { return false; }
  bool CanCopySelect() override { return IsActiveRect(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override { Clear(); }
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Clear() override;

  // What the mode is doing, for the toolbars and the tests.
  TEPMovingMode MovingMode() const { return FMovingMode; }
  const TDynCoordFArray& Outline() const { return FLine; }

protected:
  void DoOnCreate() override;
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

private:
  // What a press at P would do; the hint names it and Index is the grip of a stretch or skew.
  TEPMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint, int& Index);
  // The preview of the drag in progress up to M2.
  void Drag(IMapWindow* MapWin);
  Ref<IGrfPoint> Point();
  TMapCoordF Centre();
  // The outline of the drawn symbol in the window's projection (empty without a window).
  TDynCoordFArray OutlineFor(IMapWindow* MapWin);
  // The pick tolerance in map units for the window.
  static double Tolerance(IMapWindow* MapWin);
  // The map length of 100 printer points in the window (the active one when none is given).
  static double AlterLength(IMapWindow* MapWin);
  // Applies the drag's transformation to a point object; the direction point follows the symbol
  // in the drags of the outline.
  void Transform(const Ref<IGrfPoint>& P);
  void ZoomsChanged();

  TEPMovingMode FMovingMode = TEPMovingMode::mmNone;
  int FMovingIndex = 0;
  TDynCoordFArray FLine;
  TMapCoordF FActiveCoord;
  bool FAllowSizing = false;
  TEditPointMode FMode = epmBasic;
  bool FLockAspect = true;
  TMapCoordF M1, M2;
  TTransformation FTran;
  // The transformed duplicate that the mode layer paints while a drag runs.
  Ref<IGrfObject> FPreview;
};

// The mode's parameters of one undo state: the placement method and the aspect lock, kept in a
// section as the byte "Mode" (0 when missing; any value but 1 reads as the basic method) and the
// Boolean "LockAspect" (true when missing or malformed).
struct TEditPointParams {
  TEditPointMode Mode = epmBasic;
  bool LockAspect = true;
};
TEditPointParams ReadEditPointParams(IMapCfgStorage& Cfg, const std::string& Section);
void WriteEditPointParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditPointParams& Params);

// Angles, zooms and coordinates in the texts of the mode's undo steps and status line.
std::string EditPointAngleText(double Angle);
std::string EditPointPercentText(double Value);

}  // namespace korvi
