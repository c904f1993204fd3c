#pragma once
// TOmMeasureDistance ("Měření"): the user clicks a polyline into any map window and reads its
// segment lengths and running totals on the map, and in the toolbar the count of points, the
// last segment, the whole length, the area of the closed contour and its perimeter. Vertices are
// added by clicks and snaps, inserted by a press on a segment, selected by a click or a frame,
// moved by dragging and deleted; every change is one step of the mode's own undo memory.
//
// Besides measuring it digitises: a component that wants a line from the user sets CallBack (and
// AllowAccept), and receives the points as a line object when the mode ends. The follow-contour
// mode reads and writes the polyline through FollowContour.

#include <functional>
#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"

namespace korvi {

// Whether a text drawn at Angle in a view turned by Rotation reads from below or from the right,
// not upside down (the measuring labels' rule).
bool MeasureTextReadable(double Angle, double Rotation);

class IGrfObject;

// How an action that started a mode ended: its action, whether it was accepted, the result.
using TModeCallBack = std::function<void(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj)>;

// Scoped: the zoom mode's drag states share the names.
enum class TMDMovingMode : std::uint8_t { mmNone, mmInsert, mmCreate, mmMove, mmSelect, mmSnap };

// What the measuring toolbar tells of a polyline: its points, its last segment, its length, and
// of the contour it closes the area and the perimeter (the closing segment added).
struct TMeasureInfo {
  int Count = 0;
  double LastSegment = 0;
  double Length = 0;
  double Area = 0;
  double Perimeter = 0;
};
TMeasureInfo MeasureInfo(const TDynCoordFArray& Points);

class IOMMeasureDistance : public virtual IOperatingMode {
public:
  virtual TDynCoordFArray GetPoints() = 0;
  // The points, with an undo memory that starts at them.
  virtual void SetPoints(const TDynCoordFArray& Value) = 0;
  virtual TModeCallBack GetCallBack() = 0;
  virtual void SetCallBack(TModeCallBack Value) = 0;
  virtual bool GetAllowAccept() = 0;
  virtual void SetAllowAccept(bool Value) = 0;
  virtual TDynCoordFArray GetFollowContour() = 0;
  // The points as one undo step "následovat linii".
  virtual void SetFollowContour(const TDynCoordFArray& Value) = 0;
  virtual TShowSize GetShowSize() = 0;
  virtual void SetShowSize(TShowSize Value) = 0;
  virtual void DeleteLastPoint() = 0;
};

class TOmMeasureDistance : public TOperatingMode, public virtual IOMMeasureDistance {
public:
  // A press and release closer in time than this is a click, never a frame.
  static constexpr double FrameDelayMs = 150;

  using TOperatingMode::TOperatingMode;

  TDynCoordFArray GetPoints() override { return FPoints; }
  void SetPoints(const TDynCoordFArray& Value) override;
  TModeCallBack GetCallBack() override { return FCallBack; }
  void SetCallBack(TModeCallBack Value) override { FCallBack = std::move(Value); }
  bool GetAllowAccept() override { return FAllowAccept; }
  void SetAllowAccept(bool Value) override { FAllowAccept = Value; }
  TDynCoordFArray GetFollowContour() override { return FPoints; }
  void SetFollowContour(const TDynCoordFArray& Value) override;
  TShowSize GetShowSize() override { return FShowSize; }
  void SetShowSize(TShowSize Value) override;
  void DeleteLastPoint() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return !FPoints.empty(); }
  TMapCoordF ActiveCoord() override;
  TSnapTypes CanSnap() override;
  bool CanAccept() override { return FAllowAccept && !FPoints.empty(); }
  void Accept() override { FOk = true; }
  bool CanClear() override { return !FPoints.empty(); }
  void Clear() override;
  bool CanDeleteSelect() override { return !FSelect.empty(); }
  void DeleteSelect() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  void Undo() override;
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanSelectAll() override { return !FPoints.empty(); }
  bool CanUnselectAll() override { return !FSelect.empty(); }
  bool CanInvertSelect() override { return !FPoints.empty(); }
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TLines SnapOutline() override;

  const std::vector<int>& Selection() const { return FSelect; }
  TMDMovingMode MovingMode() const { return FMovingMode; }
  bool Active() const { return FActive; }
  int MemoryIndex() const { return FMemoryIndex; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }
  // A monotonic clock in milliseconds for the frame selection's delay; tests replace it.
  std::function<double()> ClockMs;

protected:
  void DoOnCreate() override;

private:
  struct TMemoryItem {
    TDynCoordFArray Points;
    std::vector<int> Select;
    std::string Caption;
  };
  enum THit : std::uint8_t { hNone, hMove, hSelect, hInsert, hAdd };

  // What a press at the point would do, with the hint it shows and the vertex (or the first
  // vertex of the segment) it concerns.
  THit HitTest(IMapWindow* MapWin, const TMapCoordF& P, int& Index);
  double Tolerance(IMapWindow* MapWin) const;
  void StoreStep(const std::string& Caption);
  void Restore();
  bool Selected(int Index) const;
  void Beep(TBeepType Type);
  // The outlined square that marks the vertex a drag would snap to, on the XOR overlay.
  void DrawSnapMark(IMapWindow* MapWin);
  void DrawSelectFrame(IMapWindow* MapWin);
  void PaintLabels(const Ref<IMapCanvas>& MC);

  bool FActive = false;
  TMDMovingMode FMovingMode = TMDMovingMode::mmNone;
  TDynCoordFArray FPoints;
  std::vector<int> FSelect;
  TShowSize FShowSize = ssMedium;
  std::vector<TMemoryItem> FMemory;
  int FMemoryIndex = 0;
  TMapCoordF M1, M2;
  bool MS = false;
  bool MM = false;
  double MT = 0;
  int MPI = -1;
  int SPI = -1;
  bool MDel = false;
  TModeCallBack FCallBack;
  bool FOk = false;
  bool FAllowAccept = false;
};

}  // namespace korvi
