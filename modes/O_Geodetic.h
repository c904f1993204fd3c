#pragma once
// TOMGeodetic ("Geodetické funkce"): one new point constructed from points, radii, chainages and
// offsets that the surveyor clicks, drags or types (modes/T_Geodetic.h holds the constructions).
// The mode runs over another mode that takes constructed points (an editing mode, the measuring
// mode): it shows the construction and its solution, and on acceptance hands the solution to the
// mode beneath as a snapped point of the type stGeodetic. Every change is one step of the mode's
// own undo memory.
//
// Clicks fill the next input of an unfinished construction; on a finished one a press on a
// circle, a shifted line, a point, the other intersection or the solution drags the value, moves
// the point, switches to the other intersection or (with a double click) accepts.

#include <string>
#include <vector>

#include "modes/T_Geodetic.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

class IOMGeodetic : public virtual IOperatingMode {
public:
  // Choosing another construction starts it empty; gmNone is only stored.
  virtual void SetGeodeticMode(TGeodeticMode Value) = 0;
  virtual TGeodeticMode GetGeodeticMode() = 0;
  virtual bool GetShowDistances() = 0;
  virtual void SetShowDistances(bool Value) = 0;
  virtual double GetRA() = 0;
  // A value the construction cannot use is ignored.
  virtual void SetRA(double Value) = 0;
  virtual double GetRB() = 0;
  virtual void SetRB(double Value) = 0;
  virtual TMapCoordF GetSolution() = 0;
  virtual bool GetIA() = 0;
  virtual bool GetIB() = 0;
};

class TOMGeodetic : public TOperatingMode, public virtual IOMGeodetic {
public:
  using TOperatingMode::TOperatingMode;

  void SetGeodeticMode(TGeodeticMode Value) override;
  TGeodeticMode GetGeodeticMode() override { return FData.GeodeticMode; }
  bool GetShowDistances() override { return FShowDistances; }
  void SetShowDistances(bool Value) override;
  double GetRA() override { return FData.Ra; }
  void SetRA(double Value) override;
  double GetRB() override { return FData.Rb; }
  void SetRB(double Value) override;
  TMapCoordF GetSolution() override { return GeodeticSolution(FData); }
  bool GetIA() override { return FData.Ia; }
  bool GetIB() override { return FData.Ib; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override { return FData.A.NotNull(); }
  TMapCoordF ActiveCoord() override;
  TSnapTypes CanSnap() override;
  bool CanAccept() override { return GetSolution().NotNull(); }
  void Accept() override;
  bool CanClear() override { return FData.A.NotNull(); }
  void Clear() override;
  bool CanUndo() override { return FMemoryIndex > 0; }
  void Undo() override;
  bool CanRedo() override { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  const TGeodeticRec& Data() const { return FData; }
  bool Active() const { return FActive; }
  int MemoryIndex() const { return FMemoryIndex; }

protected:
  void DoOnCreate() override;

private:
  struct TMemoryItem {
    TGeodeticRec Data;
    std::string Caption;
  };

  double Tolerance(IMapWindow* MapWin) const;
  void StoreStep(const std::string& Caption);
  void Restore();
  // The rubber band of the running gesture on the window's XOR overlay; drawn twice it is gone.
  void DrawRubberBand(IMapWindow* MapWin);
  void Status(const std::string& Text);
  void PaintValue(const Ref<IMapCanvas>& MC, const TMapCoordF& P, double Value, int Decimals);

  bool FActive = false;
  bool FShowDistances = true;
  TGeodeticRec FData;
  std::vector<TMemoryItem> FMemory;
  int FMemoryIndex = 0;
};

// The class reference under which the log-in (and the definition editor) registers the mode.
TOperatingModeClass GeodeticModeClass();
void RegisterGeodeticMode(IMapOMD& Omd);

}  // namespace korvi
