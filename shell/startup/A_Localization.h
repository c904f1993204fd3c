#pragma once
// The commands of the find menu ("Vyhledat"): a browser command for each layer kind that offers
// an object browser (the user picks an object there and the map moves to it), the coordinate
// commands in S-JTSK and WGS 84, and the two commands of the list of found objects.

#include <QAction>
#include <array>
#include <functional>
#include <string>

#include "shell/managers/M_Localization.h"
#include "ui/T_xForm.h"

namespace korvi {

class TMapGUI;

// What the commands need of the program around them; an unset hook answers "no" (no layer, no
// manager), so the commands stay hidden or do nothing rather than fail.
struct TLocalizationHooks {
  // The application record enables the layer kind.
  std::function<bool(int Kind)> LayerEnabled;
  // The program has the layer of the kind (its class exists and the layer was created).
  std::function<bool(int Kind)> LayerPresent;
  // Runs the layer's object browser: false when the user cancelled; true with the picked object
  // in Obj, or true without one when the browser picked something that is no object.
  std::function<bool(int Kind, Ref<IGrfObject>& Obj)> Browse;
  std::function<Ref<TLocalizationMgr>()> Manager;
  // Draws the selection of every map window again (the found objects are drawn with it).
  std::function<void()> RedrawSelect;
  std::function<void(const std::string&)> Warning;
};

class TLocalizationActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TLocalizationActions";
  // The browser commands are made for the kinds the application record enables.
  TLocalizationActions(QObject* Owner, TMapGUI* GUI, TLocalizationHooks Hooks);

  QAction* A_LocClear;
  QAction* A_LocShow;
  QAction* A_LocCoordJtsk;
  QAction* A_LocCoordWGS84;
  // The browser command of the kind ("A_Locate_" and the sign), none for a kind without one.
  QAction* KindAction(int Kind) const;
  // The right that shows a kind's browser command: "Localization\" and the sign.
  static std::string KindRight(int Kind);

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  // The common command of the kinds: the layer's browser, then the picked object localised.
  void LocateExecute(int Kind);

private:
  bool Present(int Kind) const;
  TMapGUI* FGUI;
  TLocalizationHooks FHooks;
  std::array<QAction*, LocalizationKindCount> FActions{};
};

}  // namespace korvi
