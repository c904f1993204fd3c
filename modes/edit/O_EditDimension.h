#pragma once
// The dimension editing mode (kind omEditDimension): the user clicks the two measured points (and,
// for an oblique dimension, a third point giving the direction of measurement), then drags the
// points and the dimension line. The creation toolbar sets the line's distance, the oblique
// switch, the text template and its placement through IOMEditDimension. Every completed change is
// one undo step of the editing base; a drag changes only a duplicate that the mode layer paints
// until the button is released.

#include <cstdint>
#include <string>

#include "modes/edit/T_OMEdit.h"
#include "objects/T_ObjDimension.h"

namespace korvi {

// What a press does, or what is being dragged: a placement, the first, second or direction
// point, the dimension line.
enum class TEDMovingMode : std::uint8_t { mmNone, mmCreate, mmA, mmB, mmC, mmDistance };
// Which of the three points is the active one.
enum TEDActiveCoord : std::uint8_t { acA, acB, acC };

class IOMEditDimension : public virtual IOMEdit {
public:
  virtual float GetLeaderDistance() = 0;
  virtual bool GetSkew() = 0;
  virtual std::string GetText() = 0;
  virtual TDimensionPlacement GetTextPlacement() = 0;
  virtual void SetLeaderDistance(float Value) = 0;
  // Switching it off also drops the direction point.
  virtual void SetSkew(bool Value) = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual void SetTextPlacement(TDimensionPlacement Value) = 0;
  virtual bool Solution() = 0;
  virtual void SwapPoints() = 0;
};

class TOMEditDimension : public TOMEdit, public virtual IOMEditDimension {
public:
  TOMEditDimension(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEditDimension() override;

  // --- IOMEditDimension ---
  float GetLeaderDistance() override;
  bool GetSkew() override;
  std::string GetText() override;
  TDimensionPlacement GetTextPlacement() override;
  void SetLeaderDistance(float Value) override;
  void SetSkew(bool Value) override;
  void SetText(const std::string& Value) override;
  void SetTextPlacement(TDimensionPlacement Value) override;
  bool Solution() override;
  void SwapPoints() override;

  // --- the operating mode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return Solution(); }
  TMapCoordF ActiveCoord() override;
  bool CanAccept() override;
  void Accept() override { TOMEdit::Accept(); }
  bool CanCutSelect() override { return Solution(); }
  bool CanDeleteSelect() override { return false; }
  bool CanCopySelect() override { return Solution(); }
  bool CanPasteSelect() override { return false; }
  void DeleteSelect() override { Clear(); }
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>&) override {}
  void Clear() override;

  // What the mode is doing, for the toolbars and the tests.
  TEDMovingMode MovingMode() const { return FMovingMode; }
  TEDActiveCoord ActivePoint() const { return AC; }
  // What a press at P would do; Hint names it.
  TEDMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint);

protected:
  void DoOnCreate() override;

private:
  Ref<IObjDimension> Dim();
  void Drag(IMapWindow* MapWin);

  TEDMovingMode FMovingMode = TEDMovingMode::mmNone;
  TMapCoordF M1, M2;
  TEDActiveCoord AC = acA;
  // The dragged copy the mode layer paints while a drag runs; none otherwise.
  Ref<IObjDimension> FMove;
};

}  // namespace korvi
