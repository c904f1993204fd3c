#pragma once
// TTbFollowContour: the toolbar "Následování linie" of the follow-contour mode. It starts the
// mode in its go-far variant (always the leftmost continuation, as far as it goes) or in its
// variant that stops at each junction, a second press of the running variant ends it; it chooses
// the continuation (lower and higher angle), follows the chosen one, removes the last part and
// clears the whole line. The menu of the operating modes carries the variant last chosen (Ctrl+F);
// while the mode runs the other variant takes Ctrl+Space.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"

namespace korvi {

class IOMFollowContour;
class TMapGUI;

class TTbFollowContour : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbFollowContour";
  explicit TTbFollowContour(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The action of that name ("A_FollowGoFar", ..., "ClearBtn", and the menu's "FollowContour").
  QAction* Action(const std::string& Name) const;
  bool GoFar() const { return FGoFar; }

  void A_FollowGoFarExecute();
  void A_FollowSelectExecute();
  void A_FollowLeftSolutionExecute();
  void A_FollowGoExecute();
  void A_FollowRightSolutionExecute();
  void A_FollowDeleteLatsPointExecute();

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Image);
  Ref<IOMFollowContour> Mode() const;
  void Start(bool GoFar);

  std::map<std::string, QAction*> FActions;
  QAction* FClearBound = nullptr;
  bool FGoFar = true;
};

void RegisterFollowContourToolBar(TMapGUI& Gui);

}  // namespace korvi
