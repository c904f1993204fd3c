#pragma once
// TOmCutOut ("Mapový výřez"): the frame of a printed page placed over the map. The frame is the
// paper page of a print template drawn at a map scale, centred on a point and turned by an angle:
// dragging its inside moves it, dragging outside it turns it about its centre, dragging one of its
// eight grips resizes it (which changes the scale, the page keeping its proportions). The mode
// prints nothing itself: when it ends it hands the frame and whether the user accepted it to the
// callback of the command that started it (the situation drawing of the vector layer). Every
// change of the frame is one step of the mode's own undo memory.
//
// The page's width lies along the map's Y and its height along X when the frame is not turned.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "modes/T_CutOut.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

class IGrfObject;

enum class TOmCutOutMovingMode : std::uint8_t { mmNone, mmMove, mmRotation, mmResize };

// Called when the mode ends: accepted or not, and the frame as it was then.
using TCutOutCallBack = std::function<void(bool Ok, const TMapCoordF& Origin, double Scale, float Rotation)>;

class IOMCutOut : public virtual IOperatingMode {
public:
  virtual TCutOutCallBack GetCallBack() = 0;
  virtual void SetCallBack(TCutOutCallBack Value) = 0;
  virtual float GetRotation() = 0;
  virtual double GetScale() = 0;
  // The frame's extent on the map in metres: the page's height or width times the scale.
  virtual double GetHeight() = 0;
  virtual TMapCoordF GetOrigin() = 0;
  virtual double GetWidth() = 0;
  // Each writer is one undo step and repaints.
  virtual void SetRotation(float Value) = 0;
  virtual void SetScale(double Value) = 0;
  // The scale that gives the frame this extent; ignored while the page has no such extent.
  virtual void SetHeight(double Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual void SetWidth(double Value) = 0;
  // The paper page in metres.
  virtual void SetPageSize(double Width, double Height) = 0;
  // The frame that "clear" returns to.
  virtual void SetDefault(const TMapCoordF& Origin, double Scale, float Rotation) = 0;
  // The object drawn highlighted under the frame.
  virtual void SetSelectObject(const Ref<IGrfObject>& Obj) = 0;
  // The frame to show; a scale of 0 or less takes the default frame. No undo step.
  virtual void SetData(const TMapCoordF& Origin, double Scale, float Rotation) = 0;
  // The undo memory starts over with the present frame (the default one when there is none).
  virtual void InitMemory() = 0;
};

class TOmCutOut : public TOperatingMode, public virtual IOMCutOut {
public:
  using TOperatingMode::TOperatingMode;

  TCutOutCallBack GetCallBack() override { return FCallBack; }
  void SetCallBack(TCutOutCallBack Value) override { FCallBack = std::move(Value); }
  float GetRotation() override { return FData.Rotation; }
  double GetScale() override { return FData.Scale; }
  double GetHeight() override { return FPageHeight * FData.Scale; }
  TMapCoordF GetOrigin() override { return FData.Origin; }
  double GetWidth() override { return FPageWidth * FData.Scale; }
  void SetRotation(float Value) override;
  void SetScale(double Value) override;
  void SetHeight(double Value) override;
  void SetOrigin(const TMapCoordF& Value) override;
  void SetWidth(double Value) override;
  void SetPageSize(double Width, double Height) override;
  void SetDefault(const TMapCoordF& Origin, double Scale, float Rotation) override;
  void SetSelectObject(const Ref<IGrfObject>& Obj) override;
  void SetData(const TMapCoordF& Origin, double Scale, float Rotation) override;
  void InitMemory() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanAccept() override { return true; }
  void Accept() override { FOk = true; }
  bool CanClear() override { return true; }
  void Clear() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool) override {}
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  // The frame as a rectangle turned to the frame's rotation, and its four corners closed by the
  // first one again (five points); a drag in progress is left out.
  TMapRectF FrameRect() const;
  TDynCoordFArray FrameContour() const;
  // What a press at P grabs: the drag, its hint and the grip (2i corner i, 2i + 1 the middle of
  // the side from corner i on; -1 without one). Nothing on a frame that is not there.
  TOmCutOutMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint, int& Grip) const;

  const tOMCutOutRec& Data() const { return FData; }
  const tOMCutOutRec& Default() const { return FDefault; }
  TOmCutOutMovingMode MovingMode() const { return FMovingMode; }
  bool Active() const { return FActive; }
  int MemoryIndex() const { return FMemoryIndex; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }

protected:
  void DoOnCreate() override;

private:
  struct TMemoryItem {
    tOMCutOutRec Data;
    std::string Caption;
  };

  static bool NullOrigin(const TMapCoordF& P);
  // The frame with the drag's transformation applied.
  tOMCutOutRec Transformed() const;
  void SaveToMemory(const std::string& Caption);
  void UpdateDrag(IMapWindow* MapWin);
  void DrawGrip(const Ref<IMapCanvas>& MC, const TMapCoordF& P, TARGB Color) const;

  tOMCutOutRec FDefault;
  tOMCutOutRec FData;
  bool FActive = false;
  TOmCutOutMovingMode FMovingMode = TOmCutOutMovingMode::mmNone;
  std::vector<TMemoryItem> FMemory;
  int FMemoryIndex = 0;
  Ref<IGrfObject> FSelectObject;
  double FPageWidth = 0;
  double FPageHeight = 0;
  TCutOutCallBack FCallBack;
  TTransformation FTran;
  bool FOk = false;
  TMapCoordF M1, M2;
  int PI = -1;
};

// The undo captions of typed values: "natočit o 45,0 °", "měřítko 1 : 500", "výška výřezu
// 1 234,500 m".
std::string CutOutRotationCaption(TMapAngleFormat Format, float Rotation);
std::string CutOutScaleCaption(double Scale);
std::string CutOutExtentCaption(const char* What, double Value);

void RegisterCutOutMode(IMapOMD& Omd);

}  // namespace korvi
