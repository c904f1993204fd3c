#pragma once
// The selection mode (kind omGrfSelect): the user picks drawn objects of the vector layer in a map
// window, by a click on an object, by repeated clicks at one place (stepping through the objects
// lying there) or by dragging a rubber band, and puts them into the layer's current selection;
// with Shift each picked object is toggled instead. The mode also answers the dispatcher's
// clipboard, delete, select-all, unselect-all and invert commands by handing them to the layer and
// its selection, undo and redo by handing them to the change archive, and the right button by the
// object tools toolbar's popup of object actions. While it runs, the identification window lists
// the selected objects.
//
// The mode reaches the vector layer only through ObjLayerGrf() and the interfaces it offers (the
// layer's application side ILayerGrfApp, its state ILayerGrfState, its configuration and its
// application interface); the objects under the pointer come from the map window's quick
// information and the identification manager.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mapview/T_MapWindow.h"
#include "modes/O_Ident.h"
#include "modes/T_OperatingMode.h"
#include "objects/T_GrfObject.h"
#include "objects/T_GrfTypes.h"
#include "objects/T_MapObject.h"

namespace korvi {

// The selection mode as the dispatcher and the definition editor see it; it adds nothing to the
// operating mode but its identity.
class IOMGrfSelect : public virtual IOperatingMode {};

// The key of the question that offers to make another attached file active.
inline constexpr const char* AutoActiveFileChangeKey = "Automatická změna aktivního souboru";
// How long repeated clicks at one place keep stepping through the objects there (days).
inline constexpr double SelectCycleTime = 30.0 / 86400.0;
// How many selected objects the identification window lists.
inline constexpr int SelectListMax = 100;

// A click's order of the objects under it: points and texts (0), then lines (1), then areas,
// ellipses, pictures and groups (2), so that a tree inside a park is picked before the park.
int SelectClickRank(TGrfKind Kind);
// The positions of Found (kind and area size) in a click's order: by rank, areas the smallest
// first, otherwise in the order given.
std::vector<std::size_t> SelectClickOrder(const std::vector<std::pair<TGrfKind, double>>& Found);

// Which objects of the vector layer a press and release of the selection mode pick in a map
// window. A rectangle that reaches the sensitivity distance picks what identification finds in
// it; a shorter one is a click, which picks the first object around the pointer in a click's order,
// and clicks repeated at the same place within SelectCycleTime step through the others, one per click.
// Only the active file is searched; when it holds nothing there and the layer's automatic change
// of the active file is on, the user is offered the file that holds something, and a yes makes it
// active.
class TGrfSelectPicker {
public:
  TGrfSelectPicker();
  // M: the press and release points with the angle that stands the rectangle parallel to the
  // window's edges.
  TGrfIdts SelectObj(IMapWindow* MapWin, const TMapRectF& M);
  // The pick tolerance of a window: the dispatcher's sensitivity in pixels times the pixel size.
  static double Tolerance(IMapWindow* MapWin);

  // The clock and the question offering another file; MapMsgConfirm and the local time unless a
  // test replaces them.
  std::function<TDateTime()> Now;
  std::function<bool(const std::string& Key, const std::string& Text)> Confirm;

private:
  // The identities of the objects in R, of the active file or of the file the user accepted.
  TGrfIdts IdentInActiveFile(IMapWindow* MapWin, const TMapRectF& R);
  // The objects within Tol of P in the order of a click (kept for the repeated clicks); the first.
  TGrfIdts ClickFirst(IMapWindow* MapWin, const TMapCoordF& P, double Tol);

  TMapCoordF FSelectPos;
  TDateTime FSelectTime = 0;
  int FSelectIndex = 0;
  TGrfIdts FSelectCache;
};

class TOMGrfSelect : public TOperatingMode, public virtual IOMGrfSelect, public virtual IOMObjectList {
public:
  TOMGrfSelect(TOperatingModeType ModeType, TDBAction Action);
  ~TOMGrfSelect() override;

  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanPopup() override { return true; }
  void Popup(IMapWindow* MapWin, const TMapCoordF& RP) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;

  bool CanCopySelect() override;
  bool CanCutSelect() override;
  bool CanDeleteSelect() override;
  bool CanPasteSelect() override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void DeleteSelect() override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  bool CanSelectAll() override;
  bool CanInvertSelect() override;
  bool CanUnselectAll() override;
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;
  bool CanUndo() override;
  bool CanRedo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void Undo() override;
  void Redo() override;

  // --- the selected objects as the identification window lists them ---
  Ref<IGrfObject> GetObj(int Index) override;
  int ObjCount() override { return FList ? FList->Count() : 0; }
  int ActiveObjIndex() override { return FActiveIndex; }
  void PutActiveObjIndex(int Value) override { FActiveIndex = Value; }
  std::string FetchLastActionName() override { return "Výběr"; }

  // The hint for the window: the active file, the selected count or the object under the pointer.
  void UpdateHint(IMapWindow* MapWin);
  // What the pointer is over, as the last move found it.
  const TSnapInfo& Info() const { return FInfo; }
  bool Pressed() const { return FDown; }
  TGrfSelectPicker& Picker() { return FPicker; }

  // The hint's wording of n selected objects ("Vybráno: ", "Vybrány 3 objekty", "Vybráno 1 234
  // objektů"); Name is the single object's name.
  static std::string SelectedHint(int Count, const std::string& Name);

protected:
  void DoOnCreate() override;

private:
  // Draws or removes the rubber band between M1 and M2 (drawing it twice removes it).
  void ToggleRubberBand(IMapWindow* MapWin);
  // After the selection changed: the windows redraw it, the identification window lists it anew.
  void SelectionChanged();
  void ReadList();

  TMapCoordF M1, M2;
  bool FDown = false;
  TSnapInfo FInfo;
  Ref<IGrfObject> FInfoObj;
  bool FInfoShift = false;
  TGrfSelectPicker FPicker;
  Ref<IMapObjects> FList;
  int FActiveIndex = -1;
};

// Registers the selection mode with the dispatcher (the vector layer does when it activates).
void RegisterSelectMode(IMapOMD& Omd);

}  // namespace korvi
