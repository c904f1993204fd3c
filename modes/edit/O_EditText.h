#pragma once
// The text editing mode (omEditText): the user places the text's origin, then moves it, rotates
// it about its origin, resizes, stretches and skews it by the grips of its frame, or, in the
// alternative sub-mode, drags the start or the end of the text. The string itself is typed in the
// creation toolbar and written through PutText. A drag changes only a transformed copy that
// stands in for the text until the release.

#include <cstdint>
#include <string>

#include "modes/edit/T_OMEdit.h"
#include "objects/T_ObjText.h"

namespace korvi {

enum TEditTextMode : std::uint8_t { etmBasic, etmAlter };

// What a press does, or what is being dragged.
enum class TETMovingMode : std::uint8_t {
  mmNone, mmCreate, mmOrigin, mmDiamond, mmMove, mmSkew, mmRotation, mmAlter1, mmAlter2, mmShiftAlter1, mmShiftAlter2
};

class IOMEditText : public virtual IOMEdit {
public:
  virtual void SetMode(TEditTextMode Value) = 0;
  virtual TEditTextMode GetMode() = 0;
  virtual void SetRotation(float Value) = 0;
  virtual void PutText(const std::string& Value) = 0;
  virtual float GetRotation() = 0;
  virtual std::string FetchText() = 0;
  virtual float FetchProportion() = 0;
  virtual float GetSkew() = 0;
  virtual void PutProportion(float Value) = 0;
  virtual void SetSkew(float Value) = 0;
};

class TOMEditText : public TOMEdit, public virtual IOMEditText {
public:
  TOMEditText(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEditText() override;

  // --- IOMEditText ---
  void SetMode(TEditTextMode Value) override;
  TEditTextMode GetMode() override { return FMode; }
  void SetRotation(float Value) override;
  void PutText(const std::string& Value) override;
  float GetRotation() override;
  std::string FetchText() override;
  float FetchProportion() override;
  float GetSkew() override;
  void PutProportion(float Value) override;
  void SetSkew(float Value) override;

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
  bool CanCutSelect() override { return false; }
  bool CanDeleteSelect() override { return false; }
  bool CanCopySelect() override { return IsActiveRect(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override { Clear(); }
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Clear() override;

  // What the mode is doing, for the toolbar and the tests.
  TETMovingMode MovingMode() const { return FMovingMode; }
  int MovingIndex() const { return FMovingIndex; }
  const TDynCoordFArray& Frame() const { return FLine; }
  // What a press at P would do; Hint names it, Grip the grip of a size or skew drag.
  TETMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint, int& Grip);

protected:
  void DoOnCreate() override;
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

private:
  Ref<IGrfText> Text();
  // The size, stretch, skew and end grips are offered only for a text without a style.
  bool AttributeGrips();
  TDynCoordFArray FrameFor(IMapWindow* MapWin);
  void PreviewDrag(IMapWindow* MapWin);

  TEditTextMode FMode = etmBasic;
  TETMovingMode FMovingMode = TETMovingMode::mmNone;
  int FMovingIndex = 0;
  TMapCoordF FActiveCoord;
  TMapCoordF M1, M2;
  TDynCoordFArray FLine;
  TTransformation FTran;
  // The transformed copy the mode layer paints while a drag runs; none otherwise.
  Ref<IGrfText> FPreview;
};

class IMapOMD;
void RegisterTextMode(IMapOMD& Omd);

}  // namespace korvi
