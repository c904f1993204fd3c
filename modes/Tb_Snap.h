#pragma once
// The snap toolbar "Příchyt", which chooses the snap manager's algorithm for the next snap or for
// good and can snap the active mode's working point, and the grid toolbar "Mřížka", which sets the
// origin, direction and cell of the grid that the dispatcher snaps to. Both are hidden by default
// and disable their commands while a long process (the drawing of the map) runs.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QDoubleSpinBox;

namespace korvi {

class IGridMgr;
class TMapGUI;

class TTbSnap : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbSnap";
  explicit TTbSnap(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  // The action of that name ("A_SnapPoint", ..., "A_SnapMake"), or none.
  QAction* Action(const std::string& Name) const;

  void A_SnapPointExecute() { SnapModeExecute(smPoint); }
  void A_SnapNearestExecute() { SnapModeExecute(smNearest); }
  void A_SnapCenterExecute() { SnapModeExecute(smCenter); }
  void A_SnapLineExecute() { SnapModeExecute(smLine); }
  void A_SnapCrossExecute() { SnapModeExecute(smCross); }
  void A_SnapOriginExecute() { SnapModeExecute(smOrigin); }
  void A_SnapIntersectionExecute() { SnapModeExecute(smIntersection); }
  void A_SnapInterpolationExecute() { SnapModeExecute(smInterpolation); }
  void A_SnapMakeExecute();

protected:
  void DoOnCreate() override;

private:
  // One click chooses the algorithm for the next snap, a second click for good.
  void SnapModeExecute(TSnapMode Mode);
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Image);

  std::map<std::string, QAction*> FActions;
};

class TTbGrid : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbGrid";
  explicit TTbGrid(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  QAction* Action(const std::string& Name) const;
  QDoubleSpinBox* GridWidthEdi() const { return FWidth; }
  QDoubleSpinBox* GridHeightEdi() const { return FHeight; }
  QDoubleSpinBox* GridRotationEdi() const { return FRotation; }

  void A_GridOriginExecute();
  void A_GridRotationExecute();
  void GridWidthEdiValueChange();
  void GridHeightEdiValueChange();
  void GridRotationEdiValueChange();

protected:
  void DoOnCreate() override;

private:
  QDoubleSpinBox* NewEdit(const char* Label, const char* Name, const char* Hint, double Min, double Max,
                          double Step, double Value);

  std::map<std::string, QAction*> FActions;
  QDoubleSpinBox* FWidth = nullptr;
  QDoubleSpinBox* FHeight = nullptr;
  QDoubleSpinBox* FRotation = nullptr;
  bool FUpdating = false;
};

// The grid manager of the paint manager in the registry, or none.
IGridMgr* MapGridMgr();

// Both toolbars for the GUI manager of the log-in.
void RegisterSnapToolBars(TMapGUI& Gui);

}  // namespace korvi
