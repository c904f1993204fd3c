#pragma once
// TTbObjectTool "Nástroje objektu": the toolbar of the vector layer's object actions (creating,
// editing, transforming, labelling, connecting, the clipboard, deleting, grouping, the archive,
// information, databases, documents, reports and the asset views). It holds one action per entry
// of the application's object-action table and shows them in three places: buttons on the
// toolbar, items under the main menu's "ObjectActionsMnu" and the pointer popup that the
// selection mode opens. It shows which actions may start now (enabled), which one runs (checked,
// with its running picture and the hint "… - ukončit") and why an action cannot start (the reason
// in its hint). Choosing a running action ends its mode and every mode started above it.
//
// Keys that the table gives to more than one action (the two "Shift+Ctrl+S") are not left to Qt,
// which fires neither of an ambiguous pair: the toolbar's own key dispatcher fires the first
// enabled one of them in table order.

#include <QAction>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/MapGUIToolBar.h"

class QMenu;
class QShortcut;

namespace korvi {

class IGrfAppInterfaceEx;

// The groups of the table begin at these positions; separators stand before them.
bool ObjectToolGroupStart(int Action);

// What the toolbar reaches outside the application interface: the definition editor, when the map
// is one (it decides and runs the actions there), and the vector layer's filling of the external
// databases' and the reports' submenus. A hook left empty refuses, runs or fills nothing.
struct TObjectToolHooks {
  std::function<bool(TDBAction Action, std::string& Reason)> DefinitionAcceptAction;
  std::function<void(TDBAction Action)> DefinitionExecuteAction;
  std::function<void(QMenu* Menu)> ExternalDbPopup;
  std::function<void(QMenu* Menu)> ReportPopup;
};
TObjectToolHooks& ObjectToolHooks();

// The object actions that exist in the definition editor's map.
bool DefinitionEditorAction(TDBAction Action);

class TTbObjectTool : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbObjectTool";
  explicit TTbObjectTool(QWidget* Owner);
  ~TTbObjectTool() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshRights() override;
  void Activate() override {}
  void RegisterRights(const TRightAdder&) override {}

  // Creates the actions, the toolbar's buttons and the main menu's items from the action table.
  void BuildActions();
  // Starts the action, or ends it (with the modes above its own) while it runs.
  void ActionExecute(QObject* Sender);
  // Fills the submenu of the action as it opens.
  void ActionPopup(TDBAction Action, QMenu* Menu);
  // The main menu's "ObjectActionsMnu" opens: the states are brought up to date.
  void MenuPopup();
  // Shows the pointer popup of the enabled actions at the screen point.
  void ActionsMenuPopup(int X, int Y);
  // Fires the first enabled action (in table order) that the key stands for; false when none.
  bool DispatchKey(const QKeySequence& Key);

  // The action of a table entry, or none when the entry got no action.
  QAction* DbAction(TDBAction Action) const { return FDbActions[Action]; }
  QMenu* ActionPopupMenu() const { return FActionPopupMenu; }
  // The keys that the dispatcher fires instead of Qt, with their actions in table order.
  const std::map<std::string, std::vector<TDBAction>>& SharedKeys() const { return FSharedKeys; }

private:
  // Whether the map is a definition editor's (which then decides instead of the application).
  static bool InDefinitionEditor();
  void FreeActions();

  std::array<QAction*, DbActionCount> FDbActions{};
  std::array<QMenu*, DbActionCount> FSubMenus{};
  QMenu* FActionPopupMenu = nullptr;
  std::map<std::string, std::vector<TDBAction>> FSharedKeys;
  // The keys the actions lent to an enabled command elsewhere in the program that holds the same
  // key (the editing menu's "Vymazat" and Del), given back when that command is disabled.
  std::map<TDBAction, QKeySequence> FLentKeys;
  std::vector<QShortcut*> FKeyShortcuts;
};

class TMapGUI;
// Registers the toolbar with the GUI manager (the vector layer does when it activates, first of
// its toolbars).
void RegisterObjectToolBar(TMapGUI& Gui);

}  // namespace korvi
