#pragma once
// The selection mode's command: "Výběr grafických objektů" in the modes menu, and the mode the
// map falls back to when no other one runs (selection with a usable vector file or an open
// definition editor, identification otherwise). The dispatcher, the layer and the managers come
// in through hooks; a missing hook counts as "no" (no dispatcher: nothing starts).

#include <functional>

#include "mapview/I_MapViewMgrs.h"
#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QAction;

namespace korvi {

class TMapMenuItem;

struct TGrfSelectHooks {
  std::function<Ref<IMapOMD>()> OMD;
  // The vector layer has a usable active file.
  std::function<bool()> ActiveFile;
  // The definition editor's kind of the map (0: the map is no definition editor).
  std::function<int()> DefinitionKind;
  // The process-control manager runs a process; a controlled process holds the global flag.
  std::function<bool()> ProcessRunning;
  std::function<bool()> ControlledProcess;
  std::function<Ref<TMapMenuItem>()> MainMenu;
  // The dispatcher has the selection mode's class; without it the command stays hidden.
  std::function<bool()> SelectModeAvailable;
  // Runs the start of the default mode when the program is idle again. The controls are
  // refreshed inside the dispatcher's own operations (a command that ends some modes and then
  // starts another): a default started there would be ended again by the same command, whose
  // next step refreshes the controls again, without end. Unset: at once (the tests' way).
  std::function<void(std::function<void()>)> Defer;
  // A modal window waits for the user (a question of the log-in that is about to create the
  // default file, say): the program is not idle, no default starts until a later pass, when the
  // question is answered and what it decides (a usable file) is known.
  std::function<bool()> ModalShown;
};

// The modes the command ends before it starts selection (they only look at the map).
TOperatingModeTypes GrfSelectViewModes();

class TGrfSelectActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TGrfSelectActions";
  explicit TGrfSelectActions(QObject* Owner = nullptr);

  void Activate() override;
  void UpdateActions() override;
  void A_GrfSelectModeExecute();

  QAction* SelectModeAction() const { return FSelectMode; }
  TGrfSelectHooks Hooks;

private:
  bool Selectable() const;
  // Starts the default mode when no mode runs (checked again at the time it runs).
  void StartDefaultMode();
  bool FDeferred = false;
  QAction* FSelectMode = nullptr;
  // The default mode the dispatcher refused while no mode was active: it is not asked again
  // until a mode runs or the wanted default changes (a dispatcher without that mode's class
  // would otherwise be asked on every idle pass).
  TOperatingModeType FRefused = omNone;
};

}  // namespace korvi
