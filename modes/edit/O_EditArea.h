#pragma once
// The area editing mode (kinds omEditArea and omSelectArea): creates a new area object or edits
// an existing one vertex by vertex. An area consists of elements, closed rings of vertices
// (islands and holes by the even-odd rule). Four sub-modes: basic (add, insert, select and move
// vertices; a drag may join rings along a shared edge, split a tied hole or merge neighbours),
// cut (split a ring along a line between two of its boundary points, or join another ring into it
// through a cut), equidistant (widen or narrow one ring by a parallel offset) and split (mark the
// rings that go into separate objects when the object is stored, in the datum "Split").
//
// The ring surgery itself is modes/edit/T_AreaRings.h; the self-crossings that the mode marks
// are worked out once per geometry and kept until the rings change.

#include <string>
#include <vector>

#include "base/T_SweepLine.h"
#include "modes/edit/T_AreaRings.h"
#include "modes/edit/T_OMEdit.h"
#include "objects/T_ObjArea.h"

namespace korvi {

class IMapOMD;

enum TEditAreaMode : std::uint8_t { eamBasic, eamCut, eamEquidistant, eamSplit };

class IOMEditArea : public virtual IOMEdit {
public:
  virtual void PutMode(TEditAreaMode Value) = 0;
  virtual TEditAreaMode FetchMode() = 0;
  virtual void PutCreateAngle(float Value) = 0;
  virtual float FetchCreateAngle() = 0;
  virtual void PutCreateRadius(double Value) = 0;
  virtual double FetchCreateRadius() = 0;
  // The current element's vertices (an empty element is appended when none is current), and
  // their replacement by the contour-following mode (one undo step).
  virtual TDynCoordFArray FetchFollowContour() = 0;
  virtual void PutFollowContour(const TDynCoordFArray& Value) = 0;
  virtual void DeleteLastPoint() = 0;
  virtual void SpinPoints() = 0;
  virtual void CreateNewElement() = 0;
  virtual void SelectNextElement() = 0;
  virtual int SelectedPointsCount() = 0;
  virtual int AllPointsCount() = 0;
  virtual int SelectElementPointsCount() = 0;
  virtual double SelectAreaSize() = 0;
  virtual double SelectAreaLength() = 0;
  virtual double AreaLength() = 0;
  virtual double AreaSize() = 0;
  virtual int ElementCount() = 0;
  virtual void Reduce(bool ElementsConstruct, double MaxSize) = 0;
  virtual void Union() = 0;
  virtual void Difference() = 0;
};

class TOMEditArea : public TOMEdit, public virtual IOMEditArea {
public:
  TOMEditArea(TOperatingModeType ModeType, TDBAction Action);

  // --- IOMEditArea ---
  void PutMode(TEditAreaMode Value) override;
  TEditAreaMode FetchMode() override { return FMode; }
  void PutCreateAngle(float Value) override;
  float FetchCreateAngle() override { return FCreateAngle; }
  void PutCreateRadius(double Value) override;
  double FetchCreateRadius() override { return FCreateRadius; }
  TDynCoordFArray FetchFollowContour() override;
  void PutFollowContour(const TDynCoordFArray& Value) override;
  void DeleteLastPoint() override;
  void SpinPoints() override;
  void CreateNewElement() override;
  void SelectNextElement() override;
  int SelectedPointsCount() override { return static_cast<int>(FSelect.size()); }
  int AllPointsCount() override;
  int SelectElementPointsCount() override;
  double SelectAreaSize() override;
  double SelectAreaLength() override;
  double AreaLength() override;
  double AreaSize() override;
  int ElementCount() override;
  void Reduce(bool ElementsConstruct, double MaxSize) override;
  void Union() override;
  void Difference() override;

  // --- the operating mode ---
  void SignalActivate(bool Started) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return AllPointsCount() > 0; }
  TMapCoordF ActiveCoord() override;
  bool CanAccept() override;
  void Accept() override;
  bool CanDeleteSelect() override { return !FSelect.empty(); }
  bool CanCutSelect() override { return !FSelect.empty(); }
  bool CanCopySelect() override { return !FSelect.empty(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  bool CanSelectAll() override { return AllPointsCount() > 0; }
  bool CanUnselectAll() override { return !FSelect.empty(); }
  bool CanInvertSelect() override { return AllPointsCount() > 0; }
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;
  void Clear() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  // What the tests and the editing toolbar read of the present state.
  TEAMovingMode MovingMode() const { return FMovingMode; }
  const FEASelect& Selection() const { return FSelect; }
  int ElementIndex() const { return FElementIndex; }
  // The self-crossings of the rings, worked out again only when the rings changed; when a few
  // vertices of rings without any moved, only the edges at those vertices are checked.
  const TCrosses& Crossings();
  // How many times the crossings were worked out (the cache's tests read it).
  int CrossingsComputed() const { return FCrossingsComputed; }
  // The hover analysis at P in a window: the state, and the element and vertex under the pointer
  // (the hint goes into Hint()).
  // The edges a click would add while the pointer rests where it adds a vertex; none otherwise.
  TDynCoordFArray RubberBand();
  TEAMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, int& E, int& I);
  // The position of a new vertex under the angle step and fixed segment length.
  TMapCoordF ApplyCreateConstraints(const TMapCoordF& P);

protected:
  void DoOnCreate() override;
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

private:
  Ref<IGrfArea> Area();
  TLines Rings();
  // The ring operations' state of the object and the mode, and its return.
  TAreaRings RingState();
  void SetRingState(const TAreaRings& State);
  std::vector<int> SplitList();
  void SetSplitList(const std::vector<int>& Split);
  double Tolerance(IMapWindow* MapWin) const;
  bool AcceptPointing(std::uint8_t Action, IMapWindow* MapWin, const TMapCoordF& P, bool Shift);
  void Beep(int Type);
  void ClearPreview();
  void DrawXorTarget(IMapWindow* MapWin);
  void DrawXorCut(IMapWindow* MapWin);
  void DrawXorFrame(IMapWindow* MapWin);
  void PaintLabels(const Ref<IMapCanvas>& MC, const TLines& Rings);
  std::string ElementHint(int E) const { return "č. " + std::to_string(E + 1); }
  std::string SegmentName(int E, int J);

  TEAMovingMode FMovingMode = TEAMovingMode::mmNone;
  float FCreateAngle = 0;
  double FCreateRadius = 0;
  FEASelect FSelect;
  TEditAreaMode FMode = eamBasic;
  int FElementIndex = 0;
  TMapCoordF M1, M2;
  bool MS = false;
  bool MM = false;
  double MT = 0;  // milliseconds of a steady clock at the press
  int MEI = -1, MPI = -1;
  int SEI = -1, SPI = -1;
  TMapCoordF Cur;
  // The pointer rests where a click adds the next vertex: the segment to it follows the pointer.
  bool FHoverCreate = false;
  bool MDel = false;
  double EDist = 0;
  // The last release recorded an undo step (a double click takes it back before it deletes).
  bool FReleaseRecorded = false;

  // The duplicate painted instead of the object while a drag or an offset is previewed.
  Ref<IGrfObject> FPreview;
  // What is on the XOR canvas: the target marker, the cut line, the rubber band.
  IMapWindow* FXorWin = nullptr;
  bool FXorTarget = false, FXorCut = false, FXorFrame = false;
  TMapCoordF FXorTargetAt, FXorA, FXorB;
  // The crossings of the rings they were worked out for.
  TLines FCrossRings;
  TCrosses FCrosses;
  bool FCrossValid = false;
  // The grid found no pair of the kept rings' edges that meet (no sweep ran).
  bool FCrossApart = false;
  int FCrossingsComputed = 0;
};

// Registers the area editing mode under omEditArea.
void RegisterAreaMode(IMapOMD& Omd);
// Registers the same class under omSelectArea (the area that selections draw, a log-in mode).
void RegisterSelectAreaMode(IMapOMD& Omd);

}  // namespace korvi
