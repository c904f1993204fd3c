#pragma once
// TOmEquidistantLine ("Tvorba ekvidistanty"): a new object parallel to the source object: one or
// more lines on its left, its right or both sides at a distance, or, with a width, area strips of
// that width beside it (or centred on it). The side, distance, width and number of copies come
// from the toolbar or from dragging the previewed lines in the map: a dragged moved line changes
// the distance, a dragged outer edge of a strip the width. Every change of the parameters is one
// step of the mode's own undo memory and rebuilds the result, which the callback receives when the
// mode ends (Ok when it was accepted).
//
// Offsets are ParallelLine with the bevel of corners sharper than 15 degrees, strips PolylineBand;
// positive distances lie on the left of the source's direction.

#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OmEquidistantLine.h"

namespace korvi {

enum TEquidistantAction : std::uint8_t { eaNone, eaMoving, eaWidening };
enum TEquidistantDirection : std::uint8_t { edLike, edOpposite };

struct TEquidistantMemoryRec {
  std::string Caption;
  TEquidistantPosition Position = epCenter;
  double Distance = 0;
  double Width = 0;
  std::uint8_t NumberOfCopies = 1;
};
using TEquidistantMemoryArray = std::vector<TEquidistantMemoryRec>;

// The result of the parameters on the source's polylines: the elements of the new object, the
// lines whose drag changes the distance and those whose drag changes the width. Kind 2 (lines)
// without a width, kind 3 (strips) with one.
struct TEquidistantBuild {
  TGrfKind Kind = 2;
  TLines Elements;
  TLines Moving;
  TLines Widening;
};
TEquidistantBuild BuildEquidistant(const TLines& Source, TEquidistantPosition Position, double Distance,
                                   double Width, int NumberOfCopies);

class TOmEquidistantLine : public TOperatingMode, public virtual IOmEquidistantLine {
public:
  using TOperatingMode::TOperatingMode;

  Ref<IGrfObject> GetSourceObject() override { return FSourceObject; }
  void SetSourceObject(const Ref<IGrfObject>& Value) override;
  TEquidistantPosition GetPosition() override { return FPosition; }
  void SetPosition(TEquidistantPosition Value) override;
  double GetDistance() override { return FDistance; }
  void SetDistance(double Value) override;
  double GetWidth() override { return FWidth; }
  void SetWidth(double Value) override;
  std::uint8_t GetNumberOfCopies() override { return FNumberOfCopies; }
  void SetNumberOfCopies(std::uint8_t Value) override;
  TModeCallBack GetCallBack() override { return FCallBack; }
  void SetCallBack(TModeCallBack Value) override { FCallBack = std::move(Value); }
  bool GetAllowAcceptObject() override { return FAllowAcceptObject; }
  void SetAllowAcceptObject(bool Value) override { FAllowAcceptObject = Value; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalDeactivate(bool Finished) override;
  bool CanFinish() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanAccept() override { return true; }
  void Accept() override;
  bool CanClear() override;
  void Clear() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  // The result as it stands (none without a source object).
  Ref<IGrfObject> DestObject() const { return FDestObject; }
  const TLines& Moving() const { return FMoving; }
  const TLines& Widening() const { return FWidening; }
  TEquidistantAction EquidistantAction() const { return FEquidistantAction; }
  bool Accepted() const { return FOK; }
  int MemoryIndex() const { return FMemoryIndex; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }

protected:
  void DoOnCreate() override;

private:
  void SaveToMemory(const std::string& Caption);
  void RestoreMemory();
  void CheckWidth();
  void Rebuild();
  TEquidistantAction HitTest(IMapWindow* MapWin, const TMapCoordF& P);
  void DrawPreview(IMapWindow* MapWin, const TMapCoordF& P);
  void Changed(const std::string& Caption);

  Ref<IGrfObject> FSourceObject;
  TEquidistantPosition FPosition = epCenter;
  double FDistance = 0;
  double FWidth = 0;
  std::uint8_t FNumberOfCopies = 1;
  TModeCallBack FCallBack;
  Ref<IGrfObject> FDestObject;
  bool FOK = false;
  TEquidistantMemoryArray FMemory;
  int FMemoryIndex = 0;
  TEquidistantAction FEquidistantAction = eaNone;
  TAbscissa FSelAbscissa;
  double FStartDistance = 0;
  double FStartWidth = 0;
  TEquidistantDirection FDirection = edLike;
  TMapCoordF FMemCoord;
  TLines FMoving;
  TLines FWidening;
  bool FAllowAcceptObject = false;
  // The exclusive-or preview of a drag is on the window's overlay.
  bool FPreviewShown = false;
};

void RegisterEquidistantMode(IMapOMD& Omd);

}  // namespace korvi
