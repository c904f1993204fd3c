#include "layers/grf/actions/A_GrfSelect.h"

#include <QAction>

#include "base/R_GlobalFlags.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "shell/gui/MapMenu.h"
#include "ui/R_Msg.h"

namespace korvi {

TOperatingModeTypes GrfSelectViewModes() {
  TOperatingModeTypes m = 0;
  for (TOperatingModeType t : {omZoom, omMoveView, omRotateView, omScaleView, omSkewView, omIdent, omGeodetic,
                               omStreetView, omPanorama})
    m |= ModeBit(t);
  return m;
}

TGrfSelectActions::TGrfSelectActions(QObject* Owner) : TMapActionModule(Owner) {
  setObjectName(QString::fromLatin1(StaticClassName));
  FSelectMode = AddAction("A_GrfSelectMode", "Výběr grafických objektů", 23);
  FSelectMode->setToolTip(QString::fromUtf8("Výběr grafických objektů"));
  FSelectMode->setStatusTip(FSelectMode->toolTip());
  FSelectMode->setProperty("Category", QString::fromUtf8("Režimy\\Výběr"));
  FSelectMode->setCheckable(true);
  QObject::connect(FSelectMode, &QAction::triggered, this, [this] {
    // A checkable action toggles itself; its state is the dispatcher's, set again at once.
    UpdateActions();
    A_GrfSelectModeExecute();
    UpdateActions();
  });
}

void TGrfSelectActions::Activate() {
  Ref<TMapMenuItem> root = Hooks.MainMenu ? Hooks.MainMenu() : nullptr;
  Ref<TMapMenuItem> modes = root ? root->GetItem("OperatingModesMnu") : nullptr;
  if (!modes) return;
  if (!modes->GetItem("GrfSelectMode")) modes->Add(mikItem, "GrfSelectMode", 0)->SetAction(FSelectMode);
}

bool TGrfSelectActions::Selectable() const {
  return (Hooks.ActiveFile && Hooks.ActiveFile()) || (Hooks.DefinitionKind && Hooks.DefinitionKind() != 0);
}

void TGrfSelectActions::UpdateActions() {
  Ref<IMapOMD> omd = Hooks.OMD ? Hooks.OMD() : nullptr;
  const TOperatingModeTypes running = omd ? omd->RunningModes() : 0;
  const bool selectable = Selectable();
  const bool controlled = Hooks.ControlledProcess && Hooks.ControlledProcess();
  FSelectMode->setVisible(Hooks.SelectModeAvailable && Hooks.SelectModeAvailable());
  FSelectMode->setChecked((running & ModeBit(omGrfSelect)) != 0);
  FSelectMode->setEnabled(!controlled && selectable && (running & GrfEditModes()) == 0);
  if (!omd) return;
  if (omd->ActiveMode() != omNone) FRefused = omNone;
  if (omd->ActiveMode() != omNone || (Hooks.ProcessRunning && Hooks.ProcessRunning())) return;
  if (!Hooks.Defer) {
    StartDefaultMode();
  } else if (!FDeferred) {
    FDeferred = true;
    Hooks.Defer([this] {
      FDeferred = false;
      StartDefaultMode();
    });
  }
}

void TGrfSelectActions::StartDefaultMode() {
  Ref<IMapOMD> omd = Hooks.OMD ? Hooks.OMD() : nullptr;
  if (!omd || omd->ActiveMode() != omNone || (Hooks.ProcessRunning && Hooks.ProcessRunning())) return;
  // A log-out or the program's end has just ended the modes: none is started again. While a
  // log-in runs its steps (the default file may still be created by one of them) none starts
  // yet: the first idle pass after it chooses by what the log-in left.
  if (TestGlobalFlag(gfClosing) || TestGlobalFlag(gfLoggingOut) || TestGlobalFlag(gfStarting)) return;
  if (Hooks.ModalShown && Hooks.ModalShown()) return;
  const TOperatingModeType wanted = Selectable() ? omGrfSelect : omIdent;
  if (wanted == FRefused) return;
  // Nobody asked for this start: a dispatcher without the mode's class logs it, shows no box.
  TSilentModeScope silent;
  FRefused = omd->ModeActivate(wanted) ? omNone : wanted;
}

void TGrfSelectActions::A_GrfSelectModeExecute() {
  Ref<IMapOMD> omd = Hooks.OMD ? Hooks.OMD() : nullptr;
  if (!omd || !omd->ModesDeactivate(GrfSelectViewModes())) return;
  if (omd->ActiveMode() != omGrfSelect) omd->ModeActivate(omGrfSelect);
}

}  // namespace korvi
