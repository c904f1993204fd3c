#pragma once
// TTBView: the map toolbar "Ovládání pohledu" that controls the view of the active map window:
// the view modes (zoom, move, scale, rotate, skew), zoom in and out, a chosen scale and rotation,
// moving the view by half a window in eight directions, the view history with drop-down lists,
// the selected objects, the user's own position, a plain redraw, street view and panorama. It
// works only through the registry: the active window comes from the map windows list and is
// used through IMapWindow.

#include <QAction>

#include <map>

#include "mapview/MapGUIToolBar.h"

class QLineEdit;
class QMenu;
class QToolButton;

namespace korvi {

class IMapWindow;

class TTBView : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTBView";
  explicit TTBView(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  double Scale() const { return FScale; }
  void SetScale(double X);
  float Rotation() const { return FRotation; }
  void SetRotation(float X);

  void SetProperties() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The action of that name ("A_ZoomIn", "A_MoveL", ...), or none.
  QAction* Action(const std::string& Name) const;
  // The typed entries of the drop-downs, as the user confirms them.
  void ScaleAccept(const std::string& Text);
  void RotationAccept(const std::string& Text);
  void ScaleClick(double Scale);
  void RotationClick(int Index);
  QLineEdit* OwnScale() const { return FOwnScale; }
  QLineEdit* OwnRotation() const { return FOwnRotation; }
  QMenu* ViewPrevMenu() const { return FViewPrevMnu; }
  QMenu* ViewNextMenu() const { return FViewNextMnu; }
  QMenu* RotationMenu() const { return FRotationMnu; }
  void ViewPrevMnuPopup();
  void ViewNextMnuPopup();

protected:
  void DoOnCreate() override;
  void ApplyAngleFormat(TMapAngleFormat OldFormat, TMapAngleFormat NewFormat) override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Tag = 0);
  IMapWindow* ActiveWindow() const;
  bool Ok() const;
  bool FreeOfSkew() const;
  void SetView(IMapWindow* W, const TMapCoordF& Center, double Scale, float Rotation);
  void ModeExecute(TOperatingModeType Mode, TOperatingModeTypes Others);
  void ZoomBy(bool In);
  void MoveExecute(int Tag);
  void ScaleExecute();
  void RotationExecute();
  void ViewLocationExecute();
  void HistoryPopup(QMenu* Menu, bool Back);

  double FScale = 2000;
  float FRotation = 0;
  std::map<std::string, QAction*> FActions;
  QLineEdit* FOwnScale = nullptr;
  QLineEdit* FOwnRotation = nullptr;
  QMenu* FScaleMnu = nullptr;
  QMenu* FRotationMnu = nullptr;
  QMenu* FViewPrevMnu = nullptr;
  QMenu* FViewNextMnu = nullptr;
  QMenu* FLocationMnu = nullptr;
};

}  // namespace korvi
