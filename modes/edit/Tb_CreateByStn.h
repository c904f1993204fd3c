#pragma once
// TTbCreateByStn ("Grafická tvorba podle uliční sítě"): the toolbar of the creation along the
// street network. It starts the creation (the vector layer's command "A_CreateByStn"), switches
// "Celá komunikace najednou" and "Inverze úseků komunikace" and chooses where a lap's line is
// split ("Rozdělovat na hranici": not at all, city districts, cadastral areas, areas of
// influence, as far as their layers exist). The choice of the split shows only where the
// application allows more objects per lap and does not split laps itself.

#include <QAction>

#include "mapview/MapGUIToolBar.h"
#include "modes/edit/I_OmCreateByStn.h"

class QComboBox;
class QLabel;

namespace korvi {

class TMapGUI;

class TTbCreateByStn : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbCreateByStn";
  explicit TTbCreateByStn(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void ActivateDependentMode() override;
  void UpdateControls() override;

  void actStreetAtOnceExecute();
  void actInversionStreetLapsExecute();
  void cbiSeparationTypeChange();

  QAction* actStreetAtOnce = nullptr;
  QAction* actInversionStreetLaps = nullptr;
  QAction* mniCreateByStn = nullptr;
  QLabel* lbiSeparationType = nullptr;
  QComboBox* cbiSeparationType = nullptr;
  QAction* lbiSeparationTypeItem = nullptr;
  QAction* cbiSeparationTypeItem = nullptr;

protected:
  void DoOnCreate() override;

private:
  Ref<IOmCreateByStn> Mode() const;
  QAction* FOwnCreate = nullptr;
};

void RegisterCreateByStnToolBar(TMapGUI& Gui);

}  // namespace korvi
