#pragma once
// The transformation mode (kind omGrfTran): the user places a set of graphic objects anew by
// moving, rotating, stretching, skewing and flipping a frame around them with the pointer, by
// typing exact values into the transformation toolbar, or by fitting them with three pairs of
// points (a point on the objects and the map point where it shall go). The mode never changes the
// objects: it builds one affine transformation, shows the objects through it, keeps its own undo
// list of the steps and, when it ends, hands the action, whether the user accepted and the
// transformation to its owner's callback, which applies it to the objects and stores them.
//
// The vector layer starts it for the transformation of the selection (dbaTran), its duplication
// (dbaDuplicate, TranMode tmDuplicate) and pasting.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"
#include "objects/T_GrfTypes.h"
#include "objects/T_MapObject.h"

namespace korvi {

// What the result is used for: with tmDuplicate an unchanged result may be accepted (copies land
// on the originals' places).
enum TTranMode : std::uint8_t { tmTransformation, tmDuplicate };
// Free transformation with grips, or the fit by three pairs of points.
enum TGrfTranMode : std::uint8_t { gtMove, gtMatch };
// The drag in progress.
enum class TMDMovingMode : std::uint8_t {
  mmNone, mmDiamond, mmMove, mmOrigin, mmAlter, mmRotate, mmMatchCreate, mmMatchMove, mmMatchAccept
};
// The fit points: three source points on the objects and the three map points they go to.
enum TMDMatch : std::uint8_t { s1, r1, s2, r2, s3, r3 };
using TMDMatchPoints = std::array<TMapCoordF, 6>;
// What the owner receives when the mode ends.
using TGrfTranCallBack = std::function<void(TDBAction Action, bool Ok, const TTransformation& Tran)>;

class IOMGrfTran : public virtual IOperatingMode {
public:
  virtual TTranMode GetTranMode() = 0;
  virtual void SetTranMode(TTranMode Value) = 0;
  virtual TGrfTranMode GetMode() = 0;
  virtual void SetMode(TGrfTranMode Value) = 0;
  virtual TGrfTranCallBack FetchCallBack() = 0;
  virtual void PutCallBack(TGrfTranCallBack Value) = 0;
  virtual bool GetAllowAcceptObject() = 0;
  virtual void SetAllowAcceptObject(bool Value) = 0;
  // The centre of rotation, scaling, skewing and flipping; writing it moves the objects along.
  virtual TMapCoordF GetOrigin() = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  // The frame's extent along its own Y (width) and X (height) axes, in metres.
  virtual double GetWidth() = 0;
  virtual void SetWidth(double Value) = 0;
  virtual double GetZoomY() = 0;
  virtual void SetZoomY(double Value) = 0;
  virtual double GetHeight() = 0;
  virtual void SetHeight(double Value) = 0;
  virtual double GetZoomX() = 0;
  virtual void SetZoomX(double Value) = 0;
  // Radians.
  virtual double GetRotation() = 0;
  virtual void SetRotation(double Value) = 0;
  // A ratio: the shift along Y per unit of X.
  virtual double GetSkew() = 0;
  virtual void SetSkew(double Value) = 0;
  virtual bool GetLockAspect() = 0;
  virtual void SetLockAspect(bool Value) = 0;
  // Starts placing the objects in Rect (their bounding rectangle with its angle).
  virtual void Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect) = 0;
  virtual void MirrorHorz() = 0;
  virtual void MirrorVert() = 0;
};

// The preview of a set of objects carried through a transformation: their basic contours, taken
// once, and the same outlines moved through any transformation without touching the objects.
class TTranPreview {
public:
  void Assign(const Ref<IMapObjects>& Obj);
  // The contours of all objects carried through Tran, appended to Out (which is cleared first).
  void Transformed(const TTransformation& Tran, TLines& Out) const;
  // Every contour vertex carried through Tran, in order (own snapping walks them).
  const TLines& Contours() const { return FContours; }
  std::size_t PointCount() const { return FPointCount; }

private:
  TLines FContours;
  std::size_t FPointCount = 0;
};

class TOmGrfTran : public TOperatingMode, public virtual IOMGrfTran {
public:
  TOmGrfTran(TOperatingModeType ModeType, TDBAction Action);
  ~TOmGrfTran() override;

  // --- IOMGrfTran ---
  TTranMode GetTranMode() override { return FTranMode; }
  void SetTranMode(TTranMode Value) override { FTranMode = Value; }
  TGrfTranMode GetMode() override { return FMode; }
  void SetMode(TGrfTranMode Value) override;
  TGrfTranCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TGrfTranCallBack Value) override { FCallBack = std::move(Value); }
  bool GetAllowAcceptObject() override { return FAllowAcceptObject; }
  void SetAllowAcceptObject(bool Value) override { FAllowAcceptObject = Value; }
  TMapCoordF GetOrigin() override { return FOrigin; }
  void SetOrigin(const TMapCoordF& Value) override;
  double GetWidth() override;
  void SetWidth(double Value) override;
  double GetZoomY() override { return FZoomY; }
  void SetZoomY(double Value) override;
  double GetHeight() override;
  void SetHeight(double Value) override;
  double GetZoomX() override { return FZoomX; }
  void SetZoomX(double Value) override;
  double GetRotation() override { return FRotation; }
  void SetRotation(double Value) override;
  double GetSkew() override { return FSkew; }
  void SetSkew(double Value) override;
  bool GetLockAspect() override { return FLockAspect; }
  void SetLockAspect(bool Value) override;
  void Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect) override;
  void MirrorHorz() override;
  void MirrorVert() override;

  // --- the operating mode ---
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TSnapTypes CanSnap() override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  bool IsActiveRect() override { return true; }
  TMapRectF ActiveRect(float Angle) override;
  TMapCoordF ActiveCoord() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanClear() override { return !FTran.Same(FNullTran); }
  void Clear() override;
  bool CanAccept() override;
  void Accept() override;
  bool CanFinish() override;

  // --- what tests and the toolbar read ---
  const TTransformation& Tran() const { return FTran; }
  TMDMovingMode MovingMode() const { return FMovingMode; }
  const TMDMatchPoints& MatchPoints() const { return MP; }
  // The frame's four corners carried through the transformation.
  TGripFrame Frame() const;
  bool Ok() const { return FOk; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }
  // What a press at P would start, with the hover hint and the grip or fit point index.
  TMDMovingMode MovingModeAt(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint, int& Index);
  // The fit of the three pairs (the identity while they are incomplete or the sources collinear).
  TTransformation MatchTran() const;

protected:
  void DoOnCreate() override;

private:
  struct TStep {
    TGrfTranMode Mode = gtMove;
    TTransformation Tran;
    TMDMatchPoints MP{};
    TMapCoordF Origin;
    bool LockAspect = true;
    std::string Caption;
  };
  void DeriveParams();
  void ApplyTran(const TTransformation& Tran);
  void Memory(const std::string& Caption);
  void Restore(int Index);
  // A zoom by FY along the frame's Y axis and FX along its X axis about the origin, the
  // rotation and skew taken out first and put back after.
  void ConjugatedZoom(double FY, double FX, const std::string& Caption);
  void Mirror(double FY, double FX, const std::string& Caption);
  void DragUpdate(IMapWindow* MapWin);
  TTransformation DragTran(IMapWindow* MapWin);
  double Tolerance(IMapWindow* MapWin) const;
  // The nearest own point (frame corners, side middles, centre, the objects' vertices) within
  // the tolerance; P itself (Fallback) or the null point when none.
  TMapCoordF SnapToOwn(IMapWindow* MapWin, const TMapCoordF& P, bool Fallback);
  bool Drawable() const;
  void DrawObjects(const Ref<IMapCanvas>& MC, const TTransformation& Tran, bool Full, TARGB LineColor);

  TTranMode FTranMode = tmTransformation;
  bool FActive = false;
  TGrfTranMode FMode = gtMove;
  TMDMovingMode FMovingMode = TMDMovingMode::mmNone;
  int FMovingIndex = -1;
  TMapCoordF FOrigin;
  TGrfTranCallBack FCallBack;
  bool FOk = false;
  bool FLockAspect = true;
  Ref<IMapObjects> FObj;
  TGrfDrawCfg FCfg;
  TMapRectF FRect;
  TMapCoordF FS;
  std::vector<TStep> FMemory;
  int FMemoryIndex = 0;
  TMapCoordF M1, M2;
  TMDMatchPoints MP{};
  TMapCoordF FActiveCoord;
  bool FAllowAcceptObject = false;
  TMapCoordF FNullOrigin;
  TTransformation FTran;
  TTransformation FTranMove;
  TTransformation FNullTran;
  double FRotation = 0, FSkew = 0, FZoomY = 1, FZoomX = 1;
  TTranPreview FPreview;
  mutable TLines FPreviewLines;
};

// Registers the transformation, alignment and attribute dropper modes with the dispatcher (the
// vector layer does when it activates, with its other editing modes).
void RegisterTransformModes(IMapOMD& Omd);

// How the transformation and alignment modes show their objects: each object, duplicated and
// carried through Tran, in full, as its contour or as its basic contour, as the vector layer's
// configuration says.
void DrawEditedObjects(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const Ref<IMapCanvas>& MC,
                       const std::function<TTransformation(int Index, const Ref<IGrfObject>& Obj)>& Tran);

}  // namespace korvi
