#pragma once
// TtbMeasureDistance: the toolbar "Měření vzdáleností" of the measuring mode. It starts and ends
// the mode (Ctrl+M, also from the menu of the operating modes), deletes the last point
// (Backspace) or the whole measurement, shows in its info drop-down the count of points, the last
// segment, the whole length, the area and perimeter of the closed contour, chooses the size of
// the labels on the map, and, while a component waits for the measured line, offers to hand it
// over or to cancel.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QMenu;

namespace korvi {

class IOMMeasureDistance;

class TtbMeasureDistance : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbMeasureDistance";
  explicit TtbMeasureDistance(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void UpdateControls() override;
  void Activate() override;

  // The action or item of that name ("A_MeasureDistance", "tbiV3", "ShowSize2", ...), or none.
  QAction* Action(const std::string& Name) const;
  QMenu* InfoMenu() const { return FInfoMenu; }

  void A_MeasureDistanceExecute();
  void A_MDDeleteExecute();
  void A_MDInfoExecute();
  void A_AcceptExecute();
  void ShowSizeClick(int Tag);

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint);
  // The running measuring mode, or none.
  Ref<IOMMeasureDistance> Measuring() const;
  // Ends the view, selection, identification and construction modes above the measuring one.
  bool EndOtherModes() const;
  void RunKernelAction(const char* Name);

  std::map<std::string, QAction*> FActions;
  QMenu* FInfoMenu = nullptr;
  QMenu* FShowSizeMenu = nullptr;
};

}  // namespace korvi
