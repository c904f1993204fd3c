#pragma once
// The vector layer's part of the program: what the shell's start-up and log-in do for it. The
// program calls InstallGrfModule once before it starts; the start-up then puts the
// graphic-object cache into the registry (where the settings find its page "Vyrovnávací paměť"),
// and every log-in activates the cache and every log-out ends it. An application that adds steps
// of its own derives from TGrfMapInit and TGrfMapLogin.

#include <functional>
#include <string>

#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "shell/startup/MapInit.h"

namespace korvi {

class TGrfMapInit : public TMapInit {
public:
  void Init_Interfaces() override;
  const char* ClassName() const override { return "TGrfMapInit"; }
};

class TGrfMapLogin : public TMapLogin {
public:
  void Init_Managers() override;
  // The layer's commands join the GUI manager's action modules.
  void Init_MapGUI() override;
  // The application starts on the loaded settings: the vector layer attaches or creates its
  // default file.
  void Init_AppHooks() override;
  void Done_Managers() override;
  const char* ClassName() const override { return "TGrfMapLogin"; }
};

class IGrfAppInterfaceEx;

// Whether an import into a file's table may start now: the application (when there is one)
// prepares Action, then the server's data synchronisation must allow writing the table. Either
// refusal is shown as a warning with its reason and gives false.
bool GrfImportMayStart(IGrfAppInterfaceEx* App, TDBAction Action, const std::string& DatabaseName,
                       const std::string& TableName);

// What the selection dialogs of other layers see of the vector layer: its files, its current
// selection and the application's databases.
struct TSelectSite;
TSelectSite GrfSelectionSite();

// The graphic selection's sources of numbered areas (city districts, cadastral areas, areas of
// influence) and of the street network, filled by the program's start-up from the layers it
// carries each time the dialog opens; unset, those sources stay disabled.
struct TGraphicSelectSite;
std::function<void(TGraphicSelectSite& Site)>& GrfGraphicSelectAreasHook();

// The attribute editors' services over the vector layer of the log-in: its application and the
// objects' cache, its active style theme, the configuration's angle format and the kind of
// drawing the map shows; none without the layer.
class IGrfAttrServices;
Ref<IGrfAttrServices> GrfAttrServices();

// A filter condition's value of an application's special field (wtSpecial) chosen in the
// application's picker: 1 with the condition's text, filter and value made from the choice, 0
// when cancelled, -1 without an application. The condition's name is the special filter's symbol.
struct TFilterCondition;
struct TWizardField;
int GrfFilterSpecialChoice(IGrfAppInterfaceEx* App, const TWizardField& Wizard, TFilterCondition& Condition);
// The conditions of such a field: the application's special filters for it, one each (its
// symbol the condition's name); none without an application.
std::vector<TFilterCondition> GrfSpecialFilterConditions(IGrfAppInterfaceEx* App, const TWizardField& Wizard);

// Registers the non-visual object classes, the canvases' object factory and the vector layer, and
// makes the start-up and log-in classes those above.
void InstallGrfModule();

}  // namespace korvi
