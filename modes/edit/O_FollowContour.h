#pragma once
// TOMFollowContour ("Následování linie", kind omFollowContour): runs over the measuring mode or
// the line or area editing mode, takes over their polyline and extends it along the outlines the
// map window drew (the snap manager's cache of the window, so no database is read). A press
// starts at the outline nearest to it; at a junction the mode stops and lets the user choose the
// continuation (pointing, Left, Right, Go), or, in the go-far variant, always takes the leftmost
// one and goes on until nothing continues or the line would repeat itself. When the mode ends the
// polyline, in whole thousandths, goes back to the mode beneath. Every step is one entry of the
// mode's own undo memory.
//
// The go-far walk stops after as many steps as the window's cache holds segments of outlines: a
// walk can take every segment once, and the count keeps a cache that keeps offering a way from
// running on without end.

#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"

namespace korvi {

class IOMFollowContour : public virtual IOperatingMode {
public:
  virtual bool GetGoFar() = 0;
  virtual int GetSolCount() = 0;
  virtual int GetLineCount() = 0;
  virtual int GetSolIndex() = 0;
  virtual void SetGoFar(bool Value) = 0;
  virtual void Left() = 0;
  virtual void Go() = 0;
  virtual void Right() = 0;
  virtual void DeleteLastLine() = 0;
};

class TOMFollowContour : public TOperatingMode, public virtual IOMFollowContour {
public:
  using TOperatingMode::TOperatingMode;

  bool GetGoFar() override { return FGoFar; }
  int GetSolCount() override { return static_cast<int>(FSol.size()); }
  int GetLineCount() override { return static_cast<int>(FLine.size()); }
  int GetSolIndex() override { return FSolIndex; }
  void SetGoFar(bool Value) override { FGoFar = Value; }
  void Left() override;
  void Go() override;
  void Right() override;
  void DeleteLastLine() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FLine.size() >= 2; }
  bool CanUndo() override { return FMemoryIndex > 0; }
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool CanClear() override { return !FLine.empty(); }
  void Clear() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  const TDynCoordFArray& Line() const { return FLine; }
  const TAbscisses& Solutions() const { return FSol; }
  int MemoryIndex() const { return FMemoryIndex; }
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }
  // The steps the last follow took (one per junction passed).
  int LastFollowSteps() const { return FLastSteps; }

private:
  struct TMemoryItem {
    TDynCoordFArray Line;
    std::string Caption;
  };
  bool AppendPoint(const TMapCoordF& P);
  void SaveToMemory(const std::string& Caption);
  void FindSolutions(int WinId);
  void Follow(int WinId, TAbscissa A);
  void Restore();
  void UpdateHint();

  bool FActive = false;
  TDynCoordFArray FLine;
  TAbscisses FSol;
  int FSolIndex = 0;
  bool FGoFar = true;
  std::vector<TMemoryItem> FMemory{TMemoryItem{}};
  int FMemoryIndex = 0;
  int FLastSteps = 0;
};

void RegisterFollowContourMode(IMapOMD& Omd);

}  // namespace korvi
