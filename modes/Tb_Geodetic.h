#pragma once
// TtbGeodetic: the toolbar "Geodetické funkce". Its four buttons start the constructions over the
// running mode (a second press of the same one ends the mode), its two fields take the typed
// values of the running construction (radii, chainage, offsets: the captions follow the
// construction), and it shows the distances, clears the construction, accepts the solution (the
// point goes to the mode beneath) or cancels. The menu of the operating modes and the main tools
// toolbar's button "BtnGeodetic" stand for the construction started last.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"
#include "modes/T_Geodetic.h"

class QLabel;
class QLineEdit;

namespace korvi {

class IOMGeodetic;

class TtbGeodetic : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbGeodetic";
  explicit TtbGeodetic(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void UpdateControls() override;
  void Activate() override;

  // The action or item of that name ("A_Geodetic1", "AcceptBtn", "Geodetic", ...), or none.
  QAction* Action(const std::string& Name) const;
  QLineEdit* EdRA() const { return FEdRA; }
  QLineEdit* EdRB() const { return FEdRB; }
  QLabel* EdRACaption() const { return FEdRALabel; }
  QLabel* EdRBCaption() const { return FEdRBLabel; }
  TGeodeticMode Mode() const { return FMode; }

  // Construction K (1 to 4) from its button.
  void A_GeodeticExecute(int K);
  void A_GeodeticShowExecute();
  // The text of the field given to the running construction; one it cannot use is ignored.
  void EdRAValueChange();
  void EdRBValueChange();

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Image);
  QLineEdit* NewEdit(const char* Name, QLabel*& Caption, QAction*& Item);
  // The running geodetic mode, or none.
  Ref<IOMGeodetic> Geodetic() const;
  void RunKernelAction(const char* Name);
  // The menu item and the main toolbar's button show and start the construction started last.
  void BindCurrent();
  void DockChanged();

  std::map<std::string, QAction*> FActions;
  TGeodeticMode FMode = gmCirclesIntersection;
  QLineEdit* FEdRA = nullptr;
  QLineEdit* FEdRB = nullptr;
  QLabel* FEdRALabel = nullptr;
  QLabel* FEdRBLabel = nullptr;
  QAction* FEdRAItem = nullptr;
  QAction* FEdRBItem = nullptr;
  QAction* FEdRALabelItem = nullptr;
  QAction* FEdRBLabelItem = nullptr;
  bool FUpdating = false;
  // The toolbar was shown because its command started the mode: it hides when the mode ends.
  bool FShownByMode = false;
};

}  // namespace korvi
