#include "ui/I_MapInterface.h"

#include <QAction>
#include <atomic>
#include <mutex>

#include "ui/R_ThemeIcons.h"

namespace korvi {

namespace {
thread_local Ref<IMapInterface> MapInterfaceSlot;
// Starts above 0, the never-seen generation of the casts' caches.
thread_local std::uint64_t MapInterfaceGen = 1;
std::atomic<bool> UseCfgFormPlacementFlag{false};
std::mutex HintsLock;
Ref<IToolHintsMgr>& HintsSlot() {
  static Ref<IToolHintsMgr> slot;
  return slot;
}
}  // namespace

Ref<IMapInterface> MapInterface() { return MapInterfaceSlot; }
void SetMapInterface(const Ref<IMapInterface>& Value) {
  MapInterfaceSlot = Value;
  ++MapInterfaceGen;
}
std::uint64_t MapInterfaceGeneration() { return MapInterfaceGen; }

Ref<IMapActions> MapActions() {
  Ref<IMapInterface> mi = MapInterface();
  if (!mi) return {};
  Ref<IMapGUI> gui = mi->GUI();
  return gui ? gui->Actions() : Ref<IMapActions>();
}

Ref<IMapCfgStorage> MapCfgDyn() {
  Ref<IMapInterface> mi = MapInterface();
  if (!mi) return {};
  Ref<ICfgMgr> cfg = mi->Cfg();
  return cfg ? cfg->Dyn() : Ref<IMapCfgStorage>();
}

bool UseCfgFormPlacement() { return UseCfgFormPlacementFlag.load(); }
void SetUseCfgFormPlacement(bool Value) { UseCfgFormPlacementFlag.store(Value); }

Ref<IToolHintsMgr> ToolHintsMgr() {
  std::lock_guard<std::mutex> g(HintsLock);
  return HintsSlot();
}

void SetToolHintsMgr(const Ref<IToolHintsMgr>& Value) {
  std::lock_guard<std::mutex> g(HintsLock);
  HintsSlot() = Value;
}

void TMapActions::RegisterAction(QAction* Action) {
  if (!Action) return;
  std::string name = Action->objectName().toStdString();
  ApplyCommandIcon(Action);
  // The guarded pointer turns empty when the action is destroyed: the registry then forgets it.
  FActions[name] = Action;
}

QAction* TMapActions::Find(const std::string& Name) {
  auto it = FActions.find(Name);
  if (it == FActions.end()) return nullptr;
  if (it->second.isNull()) {
    FActions.erase(it);
    return nullptr;
  }
  return it->second.data();
}

std::vector<QAction*> TMapActions::HoldingKey(const QKeySequence& Key, const QAction* Except) {
  std::vector<QAction*> out;
  if (Key.isEmpty()) return out;
  for (const auto& [name, action] : FActions)
    if (!action.isNull() && action.data() != Except && action->shortcuts().contains(Key)) out.push_back(action.data());
  return out;
}

}  // namespace korvi
