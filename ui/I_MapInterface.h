#pragma once
// The least of the central registry of the framework's managers that the user-interface library
// reads: the GUI registry with its action registry, the configuration manager with the session's
// store, the database tools manager, the tool-hint service and the switch that sends window
// placements to the configuration store. The registry itself belongs to the application shell,
// which fills the thread-local slot at start-up; before that, and after it is cleared, the slot
// is empty and every reader gets nothing.

#include <cstdint>
#include <map>
#include <string>

#include <QPointer>

#include "rtl/Interfaces.h"
#include "ui/I_MapCfg.h"

class QAction;

namespace korvi {

class ICodeBookMgr;  // the code-book manager (the code-book controls declare it)

// The shell's registry of actions, by component name (QObject::objectName).
class IMapActions : public virtual IInterface {
public:
  // Adds the action under its name and forgets it when the action is destroyed.
  virtual void RegisterAction(QAction* Action) = 0;
  // The registered action of that name, or none.
  virtual QAction* Find(const std::string& Name) = 0;
  // The registered actions, other than Except, that hold Key among their shortcuts.
  virtual std::vector<QAction*> HoldingKey(const QKeySequence& Key, const QAction* Except) = 0;
};

class IMapGUI : public virtual IInterface {
public:
  virtual Ref<IMapActions> Actions() = 0;
};

class ICfgMgr : public virtual IInterface {
public:
  // The configuration store of the running session.
  virtual Ref<IMapCfgStorage> Dyn() = 0;
};

class IDbToolsMgr : public virtual IInterface {
public:
  virtual Ref<ICodeBookMgr> CodeBookMgr() = 0;
};

class IMapInterface : public virtual IInterface {
public:
  virtual Ref<IMapGUI> GUI() = 0;         // empty until registered
  virtual Ref<ICfgMgr> Cfg() = 0;         // empty until registered
  virtual Ref<IDbToolsMgr> DbTools() = 0; // empty until registered
};

// The thread-local slot of the central registry.
Ref<IMapInterface> MapInterface();
void SetMapInterface(const Ref<IMapInterface>& Value);
// Changes with every SetMapInterface of this thread.
std::uint64_t MapInterfaceGeneration();

// The registry seen as one of its service interfaces. The cast through the registry's many
// virtual bases costs more than a small drawing step, so it is made once per registry and thread;
// the slot keeps the registry alive while its generation lasts.
template <class T>
Ref<T> MapInterfaceAs() {
  thread_local std::uint64_t generation = 0;
  thread_local T* cached = nullptr;
  const std::uint64_t now = MapInterfaceGeneration();
  if (now != generation) {
    cached = QueryInterface<T>(MapInterface()).get();
    generation = now;
  }
  return Ref<T>(cached);
}

// Shortcuts through the slot; each gives nothing when a link of the way is missing.
Ref<IMapActions> MapActions();
Ref<IMapCfgStorage> MapCfgDyn();

// Process-wide switch owned by start-up: while true, dialogs keep their placement in the
// session's configuration store (MapCfgDyn) instead of the per-user store (RegistryCfgStorage).
bool UseCfgFormPlacement();
void SetUseCfgFormPlacement(bool Value);

// The tool-hint service: a random tip ("\"-separated path, the last item is the tip's text), or
// empty text when the user switched tips off. Reached through a process-wide hook that the
// service sets when it is activated and clears when it is deactivated.
class IToolHintsMgr : public virtual IInterface {
public:
  virtual void RandomHint(std::string& Text) = 0;
};
Ref<IToolHintsMgr> ToolHintsMgr();
void SetToolHintsMgr(const Ref<IToolHintsMgr>& Value);

// Plain implementations that hold what they are given: the stand-ins until the shell registers
// its managers, and the doubles of the tests.
class TMapActions : public virtual IMapActions, public virtual TInterfacedObject {
public:
  void RegisterAction(QAction* Action) override;
  QAction* Find(const std::string& Name) override;
  std::vector<QAction*> HoldingKey(const QKeySequence& Key, const QAction* Except) override;
  int Count() const {
    int n = 0;
    for (const auto& item : FActions)
      if (!item.second.isNull()) ++n;
    return n;
  }

private:
  std::map<std::string, QPointer<QAction>> FActions;
};

class TMapGUISlots : public virtual IMapGUI, public virtual TInterfacedObject {
public:
  explicit TMapGUISlots(Ref<IMapActions> Actions = MakeRef<TMapActions>()) : FActions(std::move(Actions)) {}
  Ref<IMapActions> Actions() override { return FActions; }

private:
  Ref<IMapActions> FActions;
};

class TCfgMgr : public virtual ICfgMgr, public virtual TInterfacedObject {
public:
  explicit TCfgMgr(Ref<IMapCfgStorage> Dyn) : FDyn(std::move(Dyn)) {}
  Ref<IMapCfgStorage> Dyn() override { return FDyn; }

private:
  Ref<IMapCfgStorage> FDyn;
};

class TMapInterfaceSlots : public virtual IMapInterface, public virtual TInterfacedObject {
public:
  Ref<IMapGUI> GUI() override { return FGUI; }
  Ref<ICfgMgr> Cfg() override { return FCfg; }
  Ref<IDbToolsMgr> DbTools() override { return FDbTools; }
  void SetGUI(Ref<IMapGUI> v) { FGUI = std::move(v); }
  void SetCfg(Ref<ICfgMgr> v) { FCfg = std::move(v); }
  void SetDbTools(Ref<IDbToolsMgr> v) { FDbTools = std::move(v); }

private:
  Ref<IMapGUI> FGUI;
  Ref<ICfgMgr> FCfg;
  Ref<IDbToolsMgr> FDbTools;
};

}  // namespace korvi
