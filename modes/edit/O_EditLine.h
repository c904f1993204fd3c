#pragma once
// The line editing mode (kind omEditLine): the user draws a new line object or edits one, element
// by element. Six sub-modes share the pointer: basic drawing and vertex editing (add, insert,
// select, move, join by drop, delete by double click), cutting, erasing, free-hand painting,
// equidistant shifting of an element, and choosing the elements of a split. A hover test decides
// what a press would do and names it in the hint, which becomes the caption of the undo step.
// Vertices can be held to an angle step and a fixed segment length.
//
// A drag never changes the edited object: a duplicate with the change in progress stands in for
// it while the mode layer paints, and the object changes once, on release.
//
// When the object is split in two, its application value "Split" lists the elements of the
// split-off part as whole numbers separated by ";"; every operation that removes or renumbers
// elements keeps that list right.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "base/T_SharedRecords.h"
#include "base/T_SweepLine.h"
#include "modes/edit/T_OMEdit.h"
#include "rtl/DateTime.h"

namespace korvi {

class IGrfLine;

enum TEditLineMode : std::uint8_t { elmBasic, elmCut, elmErase, elmPaint, elmEquidistant, elmSplit };

// What a press would do (the hover test's answer) or what is being dragged.
enum class TELMovingMode : std::uint8_t {
  mmNone, mmInsert, mmCreate, mmMove, mmSelect, mmSelectLine, mmSnap, mmConnect, mmJoin, mmCutNone,
  mmCutPoint, mmCutLine, mmCutSelect, mmEraseNone, mmErasePoint, mmEraseLine, mmEraseSelect, mmPaint,
  mmPaintSelect, mmPaintSelectLine, mmEquidistant, mmEquidistantSelect, mmSplitNone, mmSplitClear,
  mmSplitSelect
};

// One selected vertex: its element and its index in the element.
struct TELSelectRec {
  int Obj = 0;
  int Point = 0;
  bool operator==(const TELSelectRec&) const = default;
};
using FELSelect = std::vector<TELSelectRec>;

class IOMEditLine : public virtual IOMEdit {
public:
  virtual TEditLineMode GetMode() = 0;
  virtual void SetMode(TEditLineMode Value) = 0;
  // Radians; 0 switches the angle step off.
  virtual float GetCreateAngle() = 0;
  virtual void SetCreateAngle(float Value) = 0;
  // Map units; 0 switches the fixed segment length off. Also the step of the equidistant shift.
  virtual double GetCreateRadius() = 0;
  virtual void SetCreateRadius(double Value) = 0;
  // The vertices of the current element (an empty element is appended first when there is none).
  virtual TDynCoordFArray GetFollowContour() = 0;
  virtual void SetFollowContour(const TDynCoordFArray& Value) = 0;
  virtual void DeleteLastPoint() = 0;
  virtual void GoToFirstPoint() = 0;
  virtual void GoToLastPoint() = 0;
  virtual void SpinPoints() = 0;
  virtual void CombineElements() = 0;
  virtual void CreateNewElement() = 0;
  virtual void SelectNextElement() = 0;
  virtual int SelectedPointsCount() = 0;
  virtual int AllPointsCount() = 0;
  virtual int SelectElementPointsCount() = 0;
  virtual double LastLineLength() = 0;
  virtual double SelectLineLength() = 0;
  virtual double LineLength() = 0;
  virtual int ElementCount() = 0;
  virtual void Reduce(bool ElementsConstruct, double MaxSize) = 0;
  virtual void UpdateByStn() = 0;
};

// The street network's laps (the stretch between two numbered crossings) as the line mode asks
// for them; the street-network layer offers it beside its own interfaces.
class IStnLaps : public virtual IInterface {
public:
  virtual bool StreetLapExists(const TStreetLap& Lap) = 0;
  // The drawn line of the lap, or none.
  virtual Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) = 0;
};

// The split list of a line object (its application value "Split"); an empty text is no split.
// A damaged value (a piece that is no whole number, an empty piece) loses only that piece: the
// value travels with stored objects, and the mode reads it on every hover and repaint.
TIntegerDynArray ReadSplitList(IGrfObject& Obj);
TIntegerDynArray SplitListFromText(const std::string& Text);
void WriteSplitList(IGrfObject& Obj, const TIntegerDynArray& List);
// The split list after an element is removed: the element leaves it and later ones move down.
TIntegerDynArray SplitListWithout(const TIntegerDynArray& List, int Element);
// Which elements go to the split-off part after element E was cut and N made of its end: the
// shorter side, each other element following its nearest assigned one.
TIntegerDynArray SplitListAfterCut(const TLines& Elements, int E, int N);

// The mode's parameters of one undo state: the sub-mode, kept as the byte "Mode" (any value that
// names no sub-mode reads as the basic one), and the current element "ElementIndex" (0 when
// missing, malformed or negative).
struct TEditLineParams {
  TEditLineMode Mode = elmBasic;
  int ElementIndex = 0;
};
TEditLineParams ReadEditLineParams(IMapCfgStorage& Cfg, const std::string& Section);
void WriteEditLineParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditLineParams& Params);

class TOMEditLine : public TOMEdit, public virtual IOMEditLine {
public:
  TOMEditLine(TOperatingModeType ModeType, TDBAction Action);
  ~TOMEditLine() override;

  // --- IOMEditLine ---
  TEditLineMode GetMode() override { return FMode; }
  void SetMode(TEditLineMode Value) override;
  float GetCreateAngle() override { return FCreateAngle; }
  void SetCreateAngle(float Value) override;
  double GetCreateRadius() override { return FCreateRadius; }
  void SetCreateRadius(double Value) override;
  TDynCoordFArray GetFollowContour() override;
  void SetFollowContour(const TDynCoordFArray& Value) override;
  void DeleteLastPoint() override;
  void GoToFirstPoint() override;
  void GoToLastPoint() override;
  void SpinPoints() override;
  void CombineElements() override;
  void CreateNewElement() override;
  void SelectNextElement() override;
  int SelectedPointsCount() override { return static_cast<int>(FSelect.size()); }
  int AllPointsCount() override;
  int SelectElementPointsCount() override;
  double LastLineLength() override;
  double SelectLineLength() override;
  double LineLength() override;
  int ElementCount() override;
  void Reduce(bool ElementsConstruct, double MaxSize) override;
  void UpdateByStn() override;

  // --- the operating mode ---
  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  TMapCoordF ActiveCoord() override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return AllPointsCount() > 0; }
  bool CanAccept() override;
  void Accept() override;
  void Clear() override;
  bool CanDeleteSelect() override { return !FSelect.empty(); }
  bool CanCutSelect() override { return !FSelect.empty(); }
  bool CanCopySelect() override { return !FSelect.empty(); }
  bool CanPasteSelect() override { return true; }
  void DeleteSelect() override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  bool CanSelectAll() override { return AllPointsCount() > 0; }
  bool CanInvertSelect() override { return AllPointsCount() > 0; }
  bool CanUnselectAll() override { return !FSelect.empty(); }
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;

  // What the mode is doing, for the toolbars, the tests and the benchmark.
  TELMovingMode MovingMode() const { return FMovingMode; }
  int ElementIndex() const { return FElementIndex; }
  const FELSelect& Selection() const { return FSelect; }
  // The hover test alone: what a press at P would do, on which element and vertex or segment.
  TELMovingMode HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, int& E, int& V, std::string& Hint);
  // The crossings and touches of the line's elements, as the drawing marks them.
  TCrosses SelfCrossings();
  // The clock that tells a click from a drag on empty space (the tests step their own).
  std::function<TDateTime()> Clock;

protected:
  void DoOnCreate() override;
  void SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

private:
  Ref<IGrfLine> Line();
  static double Tolerance(IMapWindow* MapWin);
  TMapCoordF ConstrainPoint(const TMapCoordF& P);
  TELMovingMode HitTestSnapTarget(IMapWindow* MapWin, const TMapCoordF& P);
  void SetHoverCursor(TELMovingMode Hit);
  // Where the segment to the pointer starts while a click would add a vertex; none otherwise.
  const TMapCoordF* RubberBandFrom();
  bool IsVertexSelected(int E, int V) const;
  void SelectVertex(int E, int V);
  void UnselectVertex(int E, int V);
  void MakeVertexActive(int E, int V);
  void DeleteVertex(IGrfLine& L, int E, int V);
  void RemoveShortElements(int N);
  void CutAtVertex(IGrfLine& L, int E, int V);
  void CutAtSegment(IGrfLine& L, int E, int V, const TMapCoordF& P);
  void EraseSegment(IGrfLine& L, int E, int V);
  void UpdateSplitList(int E, int N);
  // The current element, appended first when the index lies past the last one.
  void EnsureCurrentElement(IGrfLine& L);
  // The edited line with the drag in progress applied (moving the selection, the painted
  // polyline merged, the current element shifted).
  void ApplyMove(IGrfLine& L);
  void ApplyPaint(IGrfLine& L);
  void ApplyEquidistant(IGrfLine& L);
  // Puts a duplicate with the change in progress in place of the object while the active
  // window's mode layer paints.
  void Preview();
  void GoToPoint(bool Last);

  TELMovingMode FMovingMode = TELMovingMode::mmNone;
  float FCreateAngle = 0;
  double FCreateRadius = 0;
  FELSelect FSelect;
  TEditLineMode FMode = elmBasic;
  int FElementIndex = 0;
  TMapCoordF M1, M2;
  bool MS = false;
  bool MM = false;
  double MT = 0;
  int MEI = -1, MPI = -1;
  int SEI = -1, SPI = -1;
  TMapCoordF Cur;
  // The pointer rests where a click adds the next vertex: the segment to it follows the pointer.
  bool FHoverCreate = false;
  TMapCoordF FBandFrom;
  bool MDel = false;
  TDynCoordFArray FPaintLine;
  double EDist = 0;
  // Whether the last release recorded an undo step (a double click then takes it back).
  bool FReleaseRecorded = false;
  // The duplicate with the drag in progress, painted instead of the object while it is set.
  Ref<IGrfObject> FPreview;
  // The self-crossings of the elements last painted.
  TLines FCrossLines;
  TCrosses FCrosses;
  bool FCrossesValid = false;
};

// The element and vertex names in the hints ("č. 1" for index 0).
std::string ElementName(int Index);
std::string PointName(int Index);
std::string EdgeName(int Index);

}  // namespace korvi
