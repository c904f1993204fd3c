#pragma once
// The picture editing mode (kind omEditPicture): the user places a raster picture on the map and
// fits it there. With the basic method a click places its centre and the grips of its outline
// move, stretch, skew and rotate it; with the matching method the user marks three points on the
// picture and the three map points they belong to, and a click inside the previewed result fits
// the picture onto them. The creation toolbar loads the picture file and types its width, height,
// rotation and skew through IOMEditPicture. Every completed change is one undo step of the
// editing base; a drag changes only a transformed duplicate that the mode layer paints until the
// button is released.
//
// Presses, releases and snaps are first offered to the application interface of the vector
// layer, which may refuse them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "modes/edit/T_OMEdit.h"

namespace korvi {

// Whether the bytes are a JPEG whose end-of-image marker is missing: a file cut short, which the
// decoder reads with its lower part grey.
bool JpegTruncated(const std::string& Bytes);

class IGrfPicture;

// How a picture is fitted: by the grips of its outline, or by three pairs of matching points.
enum TEditPictureMode : std::uint8_t { epimBasic, epimMatch };

// What a press does, or what is being dragged.
enum class TEPicMovingMode : std::uint8_t {
  mmNone, mmCreate, mmOrigin, mmDiamond, mmMove, mmSkew, mmRotation, mmMatchCreate, mmMatchMove, mmMatchAccept
};

class IOMEditPicture : public virtual IOMEdit {
public:
  // Switching the method forgets the matching points placed so far.
  virtual void SetMode(TEditPictureMode Value) = 0;
  virtual TEditPictureMode GetMode() = 0;
  // Radians.
  virtual void SetRotation(float Value) = 0;
  virtual float GetRotation() = 0;
  // The picture file's name without its folder.
  virtual std::string GetSrcFileName() = 0;
  // Map units; with LockAspect the other side follows the bitmap's proportions.
  virtual float GetWidth() = 0;
  virtual void SetWidth(float Value) = 0;
  virtual float GetHeight() = 0;
  virtual void SetHeight(float Value) = 0;
  virtual float GetSkew() = 0;
  virtual void SetSkew(float Value) = 0;
  virtual bool GetLockAspect() = 0;
  virtual void SetLockAspect(bool Value) = 0;
  // Loads the bitmap of a file into the picture (an unsized picture gets the size of 200 pixels
  // of the active map window for its longer side); false, with the reason shown, when the file
  // holds no picture that can be read.
  virtual bool LoadPicture(const std::string& FileName) = 0;
};

class TOmEditPicture : public TOMEdit, public virtual IOMEditPicture {
public:
  TOmEditPicture(TOperatingModeType ModeType, TDBAction Action);
  ~TOmEditPicture() override;

  // --- IOMEditPicture ---
  void SetMode(TEditPictureMode Value) override;
  TEditPictureMode GetMode() override { return FMode; }
  void SetRotation(float Value) override;
  float GetRotation() override;
  std::string GetSrcFileName() override;
  float GetWidth() override;
  void SetWidth(float Value) override;
  float GetHeight() override;
  void SetHeight(float Value) override;
  float GetSkew() override;
  void SetSkew(float Value) override;
  bool GetLockAspect() override { return FLockAspect; }
  void SetLockAspect(bool Value) override;
  bool LoadPicture(const std::string& FileName) override;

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
  TMapCoordF ActiveCoord() override;
  bool CanAccept() override;
  void Accept() override;
  bool CanCutSelect() override { return IsActiveRect(); }
  bool CanDeleteSelect() override { return IsActiveRect(); }
  bool CanCopySelect() override { return IsActiveRect(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override { Clear(); }
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Clear() override;

  // What the mode is doing, for the toolbar and the tests.
  TEPicMovingMode MovingMode() const { return FMovingMode; }
  // The matching points 1 to 6: picture, map, picture, map, picture, map.
  TMapCoordF MatchPoint(int Number) const { return FPoint[static_cast<std::size_t>(Number - 1)]; }

  // The question whether to keep the bitmap's proportions; the map message confirmation under
  // its key unless a test replaces it.
  std::function<bool(const std::string& Key, const std::string& Text)> Confirm;

protected:
  void DoOnCreate() override;
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  // Each step keeps the picture it restores: the oldest steps go while the kept pictures' bytes
  // exceed UndoBudget (the step before the last and the last always stay).
  void Memory(const std::string& Caption) override;

public:
  std::size_t UndoBudget = 256u << 20;
  // The encoded bytes of the pictures the undo steps keep.
  std::size_t UndoBytes() const;
  // How many duplicates of the picture the drags and the fitted previews made (one per drag).
  int StandInsMade() const { return FStandInsMade; }

protected:
  // The picture transformed by T for the drawing of a drag or a fit: one duplicate, made again
  // only after the picture changed, whose description is set anew each time; no move copies the
  // picture's bytes.
  Ref<IGrfObject> StandIn(const TTransformation& T);

private:
  TEPicMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint, int& Index);
  void Drag(IMapWindow* MapWin);
  void ResetMatch();
  // The fit of the picture points onto the map points (the identity while they lie on one line).
  TTransformation MatchTran() const;
  bool AllMatchPointsPlaced() const;
  Ref<IGrfPicture> Picture();
  bool BitmapEmpty();
  void DrawArrow(const Ref<IMapCanvas>& MC, const TMapCoordF& From, const TMapCoordF& To);
  void DrawMatchLabel(const Ref<IMapCanvas>& MC, const TMapCoordF& P, const std::string& Text);

  TEPicMovingMode FMovingMode = TEPicMovingMode::mmNone;
  int FMovingIndex = 0;
  TTransformation FTran;
  TEditPictureMode FMode = epimBasic;
  std::array<TMapCoordF, 6> FPoint{};
  bool FLockAspect = true;
  TMapCoordF M1, M2;
  // The transformed duplicate that the mode layer paints while a drag runs.
  Ref<IGrfObject> FPreview;
  Ref<IGrfObject> FStandIn;
  IGrfObject* FStandInOf = nullptr;
  int FStandInsMade = 0;
};

// The mode's parameters of one undo state: the method (byte "Mode", 0 when missing), the aspect
// lock (Boolean "LockAspect", true when missing) and the six matching points ("Point0" to
// "Point5", each "Y;X" with "." as the decimal separator, not placed when missing or damaged).
struct TEditPictureParams {
  TEditPictureMode Mode = epimBasic;
  bool LockAspect = true;
  std::array<TMapCoordF, 6> Points{};
};
TEditPictureParams ReadEditPictureParams(IMapCfgStorage& Cfg, const std::string& Section);
void WriteEditPictureParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditPictureParams& Params);

void RegisterPictureMode(IMapOMD& Omd);

}  // namespace korvi
