#include "modes/edit/Tb_ObjectTools.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "base/T_Xml.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const ObjectActionsMenu = "ObjectActionsMnu";

Ref<IGrfAppInterfaceEx> ToolsAppInterface() {
  Ref<ILayerGRF> grf = ObjLayerGrf();
  return grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
}

// The key of a table entry in Qt's portable text ("Ctrl+Shift+S"), so that two spellings of one
// key compare equal; empty for none.
std::string ToolKeyText(const std::string& ShortCut) {
  if (ShortCut.empty()) return {};
  return QKeySequence::fromString(QString::fromStdString(ShortCut), QKeySequence::PortableText)
      .toString(QKeySequence::PortableText)
      .toStdString();
}

// Whether Qt would fire the action by its key in the main window: it stands on a shown widget (a
// toolbar, the menu bar) or in a menu that such a widget reaches. A command of a hidden toolbar
// holds its key for nothing.
bool ToolKeyReachable(QAction* A, int Depth) {
  if (!A || Depth > 8) return false;
  for (QObject* o : A->associatedObjects()) {
    if (auto* m = qobject_cast<QMenu*>(o)) {
      if (ToolKeyReachable(m->menuAction(), Depth + 1)) return true;
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      if (w->isVisible()) return true;
    }
  }
  return false;
}

// The actions of every running mode, bottom to top.
std::vector<TDBAction> ToolRunningActions(IMapOMD& Omd) {
  std::vector<TDBAction> r;
  for (Ref<IOperatingMode> m = Omd.RunningActiveMode(); m; m = Omd.GetRunningPreviousMode(m.get()))
    r.insert(r.begin(), m->GetAction());
  return r;
}

}  // namespace

bool ObjectToolGroupStart(int Action) {
  return Action == dbaCut || Action == dbaGroup || Action == dbaInfo || Action == dbaShowWCEWorking ||
         Action == dbaApp1;
}

TObjectToolHooks& ObjectToolHooks() {
  static TObjectToolHooks hooks;
  return hooks;
}

TTbObjectTool::TTbObjectTool(QWidget* Owner) : TMapGUIToolBar(Owner) {
  FActionPopupMenu = new QMenu(ToolBar());
}

TTbObjectTool::~TTbObjectTool() = default;

bool DefinitionEditorAction(TDBAction Action) {
  return Action == dbaCreate || Action == dbaDropper || Action == dbaGrfEdit || Action == dbaDuplicate ||
         Action == dbaTran || Action == dbaAlign;
}

bool TTbObjectTool::InDefinitionEditor() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui && gui->EditedDefinition() != 0;
}

void TTbObjectTool::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Nástroje objektu"));
  // The left dock, first row, after the main menu's place.
  SetCurrentDock(2);
  SetDockPlace(1, 0);
  SetDefaultVisible(true);
  SetShrinkable(true);
  SetImageIndex(43);
  BuildActions();
}

void TTbObjectTool::FreeActions() {
  for (std::size_t j = 0; j < FDbActions.size(); ++j) {
    // The slot is emptied before its action goes, so nothing reaches a freed action.
    QAction* a = FDbActions[j];
    FDbActions[j] = nullptr;
    delete a;
    QMenu* m = FSubMenus[j];
    FSubMenus[j] = nullptr;
    delete m;
  }
  for (QShortcut* s : FKeyShortcuts) delete s;
  FKeyShortcuts.clear();
  FSharedKeys.clear();
  FLentKeys.clear();
  ToolBar()->clear();
}

void TTbObjectTool::BuildActions() {
  FreeActions();
  Ref<IViewGUI> gui = ViewGUIMgr();
  QMenu* menu = gui ? gui->MainMenu(ObjectActionsMenu) : nullptr;
  if (menu) {
    // The separators of an earlier build go with its actions.
    for (QAction* a : menu->actions())
      if (a->isSeparator() && a->property("ObjectTools").toBool()) delete a;
    QObject::disconnect(menu, &QMenu::aboutToShow, this, nullptr);
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
  }
  Ref<IGrfAppInterfaceEx> app = ToolsAppInterface();
  Ref<IMapActions> registry = MapActions();
  std::map<std::string, std::vector<TDBAction>> keys;
  // The definition editor's map knows only the graphic actions on a definition's objects: the
  // application's actions on records, documents and networks have nothing to act on there.
  const bool definition = InDefinitionEditor();
  // A group's separator goes in only before its first button: groups with no action of this map
  // leave no empty run of separators.
  bool groupStarts = false;
  for (int j = 0; j < DbActionCount; ++j) {
    const auto action = static_cast<TDBAction>(j);
    if (ObjectToolGroupStart(j)) groupStarts = true;
    if (definition ? !DefinitionEditorAction(action) : !app || !app->ActionExists(action)) continue;
    const TDbActionRec& def = DbActionDef(action);
    if (def.AddTo == 0) continue;
    auto* a = new QAction(QString::fromStdString(def.Caption), this);
    a->setObjectName(QString::fromStdString(def.Name));
    a->setToolTip(QString::fromStdString(def.Caption));
    a->setStatusTip(QString::fromStdString(def.Caption));
    a->setProperty("ImageIndex", def.Icon);
    a->setProperty("category", QString::fromUtf8("Akce objektu"));
    a->setProperty("ShortCutText", QString::fromStdString(def.ShortCut));
    a->setData(j);
    a->setVisible(true);
    QObject::connect(a, &QAction::triggered, this, [this, a] { ActionExecute(a); });
    if (const std::string key = ToolKeyText(def.ShortCut); !key.empty()) keys[key].push_back(action);
    if (def.Mode == damSubMenu) {
      auto* sub = new QMenu(ToolBar());
      QObject::connect(sub, &QMenu::aboutToShow, this, [this, action, sub] { ActionPopup(action, sub); });
      a->setMenu(sub);
      FSubMenus[action] = sub;
    }
    FDbActions[action] = a;
    if (registry) registry->RegisterAction(a);
    if (def.AddTo & atObjects) {
      if (groupStarts && !ToolBar()->actions().isEmpty()) AddSeparator();
      groupStarts = false;
      ToolBar()->addAction(a);
      if (def.Mode == damSubMenu)
        if (auto* button = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(a)))
          button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    if (menu && ObjectToolGroupStart(j)) menu->addSeparator()->setProperty("ObjectTools", true);
    if (menu && (def.AddTo & atMenu)) menu->addAction(a);
  }
  // A key of one action is Qt's; a key of several is ours, for Qt would fire none of them.
  QWidget* keyOwner = gui && gui->MainWindow() ? static_cast<QWidget*>(gui->MainWindow()) : ToolBar();
  for (const auto& [key, actions] : keys) {
    const QKeySequence seq = QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText);
    if (actions.size() == 1) {
      FDbActions[actions.front()]->setShortcut(seq);
      continue;
    }
    FSharedKeys[key] = actions;
    auto* s = new QShortcut(seq, keyOwner);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, this, [this, seq] { DispatchKey(seq); });
    FKeyShortcuts.push_back(s);
  }
}

bool TTbObjectTool::DispatchKey(const QKeySequence& Key) {
  const auto it = FSharedKeys.find(Key.toString(QKeySequence::PortableText).toStdString());
  std::vector<TDBAction> candidates;
  if (it != FSharedKeys.end()) {
    candidates = it->second;
  } else {
    for (int j = 0; j < DbActionCount; ++j)
      if (FDbActions[j] && FDbActions[j]->shortcut() == Key) candidates.push_back(static_cast<TDBAction>(j));
  }
  if (candidates.empty()) return false;
  UpdateControls();
  for (TDBAction a : candidates)
    if (QAction* act = FDbActions[a]; act && act->isVisible() && act->isEnabled()) {
      act->trigger();
      return true;
    }
  return false;
}

void TTbObjectTool::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  const TDBAction active = omd ? omd->ActiveAction() : ModeNoAction;
  const bool definition = InDefinitionEditor();
  Ref<IGrfAppInterfaceEx> app = definition ? nullptr : ToolsAppInterface();
  for (int j = 0; j < DbActionCount; ++j) {
    QAction* a = FDbActions[j];
    if (!a) continue;
    const auto action = static_cast<TDBAction>(j);
    const TDbActionRec& def = DbActionDef(action);
    std::string hint;
    if (action == active && active != ModeNoAction) {
      a->setEnabled(a->isVisible());
      a->setCheckable(true);
      a->setChecked(true);
      hint = def.Caption + " - ukončit";
      a->setProperty("ImageIndex", def.IconCheck);
    } else {
      std::string reason;
      bool enabled = false;
      if (a->isVisible()) {
        if (definition)
          enabled = ObjectToolHooks().DefinitionAcceptAction && ObjectToolHooks().DefinitionAcceptAction(action, reason);
        else
          enabled = app && app->AcceptAction(action, reason);
      }
      a->setEnabled(enabled);
      a->setChecked(false);
      a->setCheckable(false);
      hint = "%LOGTEXT:" + reason + "\\" + def.Caption;
      a->setProperty("ImageIndex", def.Icon);
    }
    // The status bar reads the reason from the marked hint; a tooltip shows it to the user as
    // text: the caption and, under it, why the action cannot start now.
    std::string tip = hint;
    if (hint.rfind("%LOGTEXT:", 0) == 0) {
      const std::string rest = hint.substr(9);
      const std::size_t cut = rest.rfind('\\');
      const std::string reason = cut == std::string::npos ? std::string() : rest.substr(0, cut);
      tip = "<b>" + XmlEncodeText(def.Caption, false) + "</b>" + (reason.empty() ? "" : "<br>" + reason);
    }
    a->setToolTip(QString::fromStdString(tip));
    a->setStatusTip(QString::fromStdString(hint));
  }
  // One key, one enabled command: where a command of the program's own (updated before the
  // toolbars) holds an action's key and is enabled, the key is its; Qt would fire neither.
  Ref<IMapActions> registry = MapActions();
  if (!registry) return;
  for (int j = 0; j < DbActionCount; ++j) {
    QAction* a = FDbActions[j];
    if (!a) continue;
    const auto action = static_cast<TDBAction>(j);
    const auto lent = FLentKeys.find(action);
    const QKeySequence key = lent != FLentKeys.end() ? lent->second : a->shortcut();
    if (key.isEmpty()) continue;
    bool taken = false;
    for (QAction* other : registry->HoldingKey(key, a))
      if (other->isEnabled() && other->isVisible() && ToolKeyReachable(other, 0)) taken = true;
    if (taken && lent == FLentKeys.end()) {
      FLentKeys[action] = key;
      a->setShortcut(QKeySequence());
    } else if (!taken && lent != FLentKeys.end()) {
      a->setShortcut(key);
      FLentKeys.erase(lent);
    }
  }
}

void TTbObjectTool::RefreshRights() {
  TMapGUIToolBar::RefreshRights();
  const bool definition = InDefinitionEditor();
  Ref<IGrfAppInterfaceEx> app = definition ? nullptr : ToolsAppInterface();
  for (int j = 0; j < DbActionCount; ++j)
    if (QAction* a = FDbActions[j])
      a->setVisible(definition || (app && app->GetActionPermited(static_cast<TDBAction>(j))));
}

void TTbObjectTool::MenuPopup() { UpdateControls(); }

void TTbObjectTool::ActionExecute(QObject* Sender) {
  auto* a = qobject_cast<QAction*>(Sender);
  if (!a) {
    MessageError("Chyba při volání akce");
    return;
  }
  const auto action = static_cast<TDBAction>(a->data().toInt());
  Ref<IMapOMD> omd = ViewOMD();
  if (omd) {
    const std::vector<TDBAction> running = ToolRunningActions(*omd);
    if (std::find(running.begin(), running.end(), action) != running.end()) {
      // The modes started above the action's own go first, then its own; a mode that refuses to
      // end stops it there.
      for (Ref<IOperatingMode> top = omd->RunningActiveMode(); top && top->GetAction() != action;
           top = omd->RunningActiveMode())
        if (!omd->ModeDeactivate(omd->ActiveMode())) return;
      omd->ModeDeactivate(omd->ActiveMode());
      UpdateControls();
      return;
    }
  }
  if (InDefinitionEditor()) {
    if (ObjectToolHooks().DefinitionExecuteAction) ObjectToolHooks().DefinitionExecuteAction(action);
  } else if (Ref<IGrfAppInterfaceEx> app = ToolsAppInterface()) {
    app->ActionExecute(action);
  }
  UpdateControls();
}

void TTbObjectTool::ActionPopup(TDBAction Action, QMenu* Menu) {
  if (!Menu) return;
  if (Action == dbaExternalDbShow) {
    if (ObjectToolHooks().ExternalDbPopup) ObjectToolHooks().ExternalDbPopup(Menu);
  } else if (Action == dbaReport) {
    if (ObjectToolHooks().ReportPopup) ObjectToolHooks().ReportPopup(Menu);
  }
}

void TTbObjectTool::ActionsMenuPopup(int X, int Y) {
  QMenu* menu = FActionPopupMenu;
  menu->clear();
  UpdateControls();
  QFont font = QApplication::font();
  const int size = ControlSize() > 0 ? ControlSize() : 100;
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * size / 100.0);
  menu->setFont(font);
  int added = 0;
  for (int j = 0; j < DbActionCount; ++j) {
    if (ObjectToolGroupStart(j)) menu->addSeparator();
    QAction* a = FDbActions[j];
    if (!a || !(DbActionDef(static_cast<TDBAction>(j)).AddTo & atPopup) || !a->isEnabled() || !a->isVisible()) continue;
    menu->addAction(a);
    ++added;
  }
  if (added == 0) {
    QAction* none = menu->addAction(QString::fromUtf8("Nenalezena žádná akce"));
    none->setEnabled(false);
    none->setToolTip(QString::fromUtf8(
        "Pro zjištění proč není k dispozici některá z akcí najeďte myší nad ikonu akce v Nástrojích objektu"));
  }
  menu->popup(QPoint(X, Y));
}

void RegisterObjectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbObjectTool::StaticClassName, [](QWidget* o) { return new TTbObjectTool(o); });
}

}  // namespace korvi
