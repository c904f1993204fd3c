#pragma once
// The label placement mode (kind omGrfLabel): the user places the text label of one graphic object
// in a map window. A press on the label's anchor drags the anchor (which then follows the pointer
// exactly), a press inside the label's outline drags the label, and a press anywhere else turns it
// about the anchor. The label toolbar types the text, the offsets and the rotation, shows or hides
// the label and puts it back to the object's centre; the attribute toolbar changes the label
// display of the edited object and records its steps in the mode's own undo list.
//
// The label meant everywhere is the one of the vector layer's active label theme, read anew at
// every operation. The mode edits a duplicate of the object it was given and hands it back through
// the creator's callback when it ends.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/I_SelectFile.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"

namespace korvi {

// The properties of the label mode that its toolbar and its starter read and write. A writer given
// the value the label already has does nothing; any other value changes the label, records an undo
// step and repaints the mode layers.
class IOMGrfLabelEdit : public virtual IOMGrfLabel {
public:
  virtual void SetGrfObject(const Ref<IGrfObject>& Value) = 0;
  virtual TModeCallBack FetchCallBack() = 0;
  virtual void PutCallBack(TModeCallBack Value) = 0;
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual double GetMoveX() = 0;
  virtual void SetMoveX(double Value) = 0;
  virtual double GetMoveY() = 0;
  virtual void SetMoveY(double Value) = 0;
  // Radians, stored as given (not normalised).
  virtual void SetRotation(float Value) = 0;
  virtual float GetRotation() = 0;
  virtual void SetShow(bool Value) = 0;
  virtual bool GetShow() = 0;
  // Whether the text may be changed (no undo step, no repaint).
  virtual bool GetAllowEditText() = 0;
  virtual void SetAllowEditText(bool Value) = 0;
  // The other objects that will take the placed label: each paint reads them anew and highlights
  // those that are not the edited object. None (the default) highlights nothing.
  virtual void SetModeObjects(const Ref<ISelectFile>& Value) = 0;
};

// What a press does, or what is being dragged.
enum class TGLMovingMode : std::uint8_t { mmNone, mmOrigin, mmMove, mmRotation };

// One state of the label mode's undo list.
struct TGrfLabelMemoryItem {
  std::string Text;
  TMapCoordF Move;
  float Rotation = 0;
  bool Show = true;
  TTextCfg LabelDisplay;
  std::string Caption;
};

class TOMGrfLabel : public TOperatingMode, public virtual IOMGrfLabelEdit {
public:
  TOMGrfLabel(TOperatingModeType ModeType, TDBAction Action);
  ~TOMGrfLabel() override;

  // --- IOMGrfLabel / IOMGrfLabelEdit ---
  Ref<IGrfObject> FetchGrfObject() override { return FObj; }
  void SetGrfObject(const Ref<IGrfObject>& Value) override;
  TModeCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TModeCallBack Value) override { FCallBack = std::move(Value); }
  std::string GetText() override;
  void SetText(const std::string& Value) override;
  double GetMoveX() override;
  void SetMoveX(double Value) override;
  double GetMoveY() override;
  void SetMoveY(double Value) override;
  void SetRotation(float Value) override;
  float GetRotation() override;
  void SetShow(bool Value) override;
  bool GetShow() override;
  bool GetAllowEditText() override { return FAllowEditText; }
  void SetAllowEditText(bool Value) override { FAllowEditText = Value; }
  void SetModeObjects(const Ref<ISelectFile>& Value) override { FModeObjects = Value; }
  void Memory(const std::string& Caption) override;

  // --- IOperatingMode ---
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& Info) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanFinish() override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return static_cast<bool>(FObj); }
  TMapCoordF ActiveCoord() override { return FActiveCoord; }
  TSnapTypes CanSnap() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  bool CanRedo() override { return FMemoryIndex + 1 < static_cast<int>(FMemory.size()); }
  bool CanAccept() override { return true; }
  bool CanClear() override;
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void Accept() override;
  void Clear() override;

  // What the last paint left: the label's anchor and outline (map coordinates).
  const TDynCoordFArray& PaintedOutline() const { return Fline; }
  TGLMovingMode MovingMode() const { return FMovingMode; }
  int MemoryIndex() const { return FMemoryIndex; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }

private:
  std::int32_t Theme();
  TGrfLabelMemoryItem Current(const std::string& Caption);
  void Restore(const TGrfLabelMemoryItem& Item);
  void SetMove(const TMapCoordF& Value, const std::string& Caption);
  double Tolerance(IMapWindow* MapWin);
  TGLMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P);
  void DragUpdate(IMapWindow* MapWin);

  TGLMovingMode FMovingMode = TGLMovingMode::mmNone;
  Ref<IGrfObject> FObj;
  TGrfDrawCfg FCfg;
  TMapCoordF FNewMove;
  float FNewRotation = 0;
  TModeCallBack FCallBack;
  bool FOk = false;
  TMapCoordF M1, M2;
  TDynCoordFArray Fline;
  TMapCoordF FActiveCoord;
  bool FAllowEditText = false;
  Ref<ISelectFile> FModeObjects;
  std::vector<TGrfLabelMemoryItem> FMemory;
  int FMemoryIndex = 0;
};

// The caption number of an offset written from the toolbar: up to 15 significant digits with the
// user's decimal separator.
std::string LabelMoveText(double Value);

}  // namespace korvi
