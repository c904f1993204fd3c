#pragma once
// The base of every operating mode: the defaults of IOperatingMode that a mode keeps for what it
// does not do itself, the hand-over of edit commands to the mode beneath while a view mode runs
// over an editing one, and the helpers descendants share (cursor, redraw, angle trimming and the
// transformations of a frame dragged by one of its eight grips).
//
// A descendant puts its own set-up into DoOnCreate (the dispatcher creates every mode through the
// one constructor of its registered class) and its clean-up into its destructor.

#include <array>
#include <string>

#include "base/T_Coord.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/I_OperatingMode.h"

class QCursor;

namespace korvi {

// A frame's four corners in order around it; grip 2i is corner i, grip 2i + 1 the midpoint of the
// side from corner i to corner i + 1.
using TGripFrame = std::array<TMapCoordF, 4>;

class TOperatingMode : public virtual IOperatingMode, public virtual TInterfacedObject {
public:
  TOperatingMode(TOperatingModeType ModeType, TDBAction Action);
  ~TOperatingMode() override;
  // Calls DoOnCreate; the dispatcher's class constructor calls it right after construction (a
  // virtual call from the constructor itself would not reach the descendant).
  void Created();

  bool GetInheritedActions() override { return FInheritedActions; }
  void SetInheritedActions(bool Value) override { FInheritedActions = Value; }
  TOperatingModeType GetModeType() override { return FModeType; }
  TDBAction GetAction() override { return FAction; }
  bool GetShift() override { return FShift; }
  void SetShift(bool Value) override { FShift = Value; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {}
  void RefreshCfg() override {}
  bool CanFinish() override { return true; }
  void SignalActivate(bool Started) override {}
  void SignalDeactivate(bool Finished) override {}
  // The mode beneath's rectangle, or the null one with the angle when nothing runs beneath.
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  TMapCoordF ActiveCoord() override { return {}; }
  TSnapTypes CanSnap() override { return 0; }

  // With InheritedActions the mode beneath answers; otherwise false, nothing or empty.
  bool CanDeleteSelect() override;
  bool CanCutSelect() override;
  bool CanCopySelect() override;
  bool CanPasteSelect() override;
  bool CanUndo() override;
  bool CanRedo() override;
  bool CanSelectAll() override;
  bool CanUnselectAll() override;
  bool CanInvertSelect() override;
  bool CanPopup() override { return false; }
  bool CanAccept() override { return false; }
  bool CanClear() override { return false; }
  void DeleteSelect() override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;
  void Accept() override {}
  void Clear() override {}

  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, bool) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, bool) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, bool) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, bool) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool) override {}
  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void SnapTo(IMapWindow*, const TMapCoordF&, TSnapType, const TSnapInfo&) override {}
  void Popup(IMapWindow*, const TMapCoordF&) override {}
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  std::string Hint() override { return FHint; }
  TLines SnapOutline() override { return {}; }

  // The rotation angle at P2 from P1 to P3 plus Angle0, normalised to [0, 2π); with the
  // dispatcher's Trim on it sticks to Angle0 and to multiples of π/2 within the angle that
  // Tolerance (map units) subtends at |P2P3|.
  static double TrimAngle(const TMapCoordF& P1, const TMapCoordF& P2, double Angle0,
                          const TMapCoordF& P3, double Tolerance);
  // The same with the Trim setting given (the dispatcher's is read by the form above).
  static double TrimAngle(const TMapCoordF& P1, const TMapCoordF& P2, double Angle0,
                          const TMapCoordF& P3, double Tolerance, bool Trim);
  // The affine transformation of a frame scaled (corner grips, about Pivot) or sheared (side
  // grips) while a grip is dragged from Start to Current; the identity for a grip outside 0..7.
  static TTransformation GripFrameTransform(int Grip, const TGripFrame& Frame, const TMapCoordF& Pivot,
                                            const TMapCoordF& Start, const TMapCoordF& Current,
                                            double Tolerance, bool Trim);
  // The affine transformation of a frame resized by a grip: the grabbed corner or side follows
  // Current, the opposite one stays; Flag makes side grips keep the proportions. FactorY and
  // FactorX are the object's present scale along the sides 0–1 and 1–2.
  static TTransformation GripDragTransform(int Grip, bool Flag, double FactorY, double FactorX,
                                           const TGripFrame& Frame, const TMapCoordF& Start,
                                           const TMapCoordF& Current, double Tolerance, bool Trim);

protected:
  virtual void DoOnCreate() {}
  // The mode running directly beneath this one, or none.
  Ref<IOperatingMode> PreviousMode();
  // Sets the cursor of every map window; Force applies it at once.
  static void SetMapCursor(const QCursor& Cursor, bool Force);
  // Repaints the operating-mode layer of every map window and refreshes the GUI's controls.
  static void RedrawModes();
  // Repaints the operating-mode layer of the active map window only.
  static void RedrawActiveWindowModes();
  // The dispatcher's Trim setting (true without a dispatcher, as a new one has it).
  static bool DispatcherTrim();

  TOperatingModeType FModeType;
  bool FInheritedActions = false;
  std::string FHint;
  TDBAction FAction;
  bool FShift = false;

private:
  bool FCreated = false;
};

// The class reference of a mode type M (derived from TOperatingMode, constructible from the kind
// and the action): its name and the constructor that the dispatcher calls.
template <class M>
TOperatingModeClass ModeClass(const char* ClassName) {
  return TOperatingModeClass{ClassName, [](TOperatingModeType Mode, TDBAction Action) -> Ref<IOperatingMode> {
                               auto m = MakeRef<M>(Mode, Action);
                               m->Created();
                               return m;
                             }};
}

}  // namespace korvi
