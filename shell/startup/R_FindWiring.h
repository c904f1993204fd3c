#pragma once
// The program's search: the find toolbar hands its text to the identification mode, which asks
// the localisation manager to search the layers of the active map window and lists what they
// found in the identification window; a double click there shows the object on the map through
// the same manager, which also shows what the layers' lists and finds choose. The localisation
// manager is the registry's "Localization" from the first log-in to the end of the program, over
// the shell's map windows, paint manager, application-server client and dialogs.

namespace korvi {

class TMapGUI;

// Each log-in calls it once the GUI manager has made its toolbars: registers the localisation
// manager when the registry has none, and fills the find toolbar's and the identification's hooks.
void InstallFindHooks(TMapGUI& Gui);

// Registers the find menu's module (the layers' browser commands, the coordinates, the list of
// found objects) before the GUI manager makes its modules.
void RegisterLocalizationActions(TMapGUI& Gui);

}  // namespace korvi
