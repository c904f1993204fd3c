#include "shell/gui/A_Gui.h"

#include <QAction>

#include "base/I_SysAdmin.h"
#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

TGuiActions::TGuiActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_CustomToolBarsEdit = AddAction("A_CustomToolBarsEdit", "Vlastní nástrojové panely", 523);
  A_CustomToolBarsEdit->setToolTip(QStringLiteral("Dialog pro nastavení vlastních nástrojových panelů"));
  A_ShortCuts = AddAction("A_ShortCuts", "Horké klávesy", 532);
  actStreetViewApiKey = AddAction("actStreetViewApiKey", "Nastavení klíče Google API ...", 616);
  for (QAction* a : Actions()) a->setProperty("Category", QStringLiteral("Nastavení"));
  actStreetViewApiKey->setVisible(false);
  connect(A_CustomToolBarsEdit, &QAction::triggered, this, [this] {
    if (FGUI) FGUI->CustomToolBarsEdit();
  });
  connect(A_ShortCuts, &QAction::triggered, this, [this] {
    if (FGUI) FGUI->ShortCutsEdit();
  });
  connect(actStreetViewApiKey, &QAction::triggered, this, [this] {
    if (OnStreetViewApiKey) OnStreetViewApiKey();
  });
}

void TGuiActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  auto settings = menu ? menu->GetItem("SettingsMnu") : nullptr;
  if (!settings) return;
  settings->Add(mikSeparator, "", -1.0);
  settings->Add(mikItem, "", -1.0)->SetAction(A_CustomToolBarsEdit);
  settings->Add(mikItem, "", -1.0)->SetAction(A_ShortCuts);
  settings->Add(mikItem, "", -1.0)->SetAction(actStreetViewApiKey);
  settings->Add(mikSeparator, "", -1.0);
}

// Each user keeps his own toolbars and keys.
void TGuiActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight("Settings\\CustomToolBars\\Edit", "Nastavení\\Uživatelské nástrojové panely\\Editace", sgUsers);
  Rights->RegisterRight("Settings\\ShortCuts\\Edit", "Nastavení\\Horké klávesy\\Editace", sgUsers);
}

void TGuiActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  // Without a rights manager no rights are kept, and nothing is withheld.
  A_CustomToolBarsEdit->setVisible(!Rights || Rights->HasRight("Settings\\CustomToolBars\\Edit"));
  A_ShortCuts->setVisible(!Rights || Rights->HasRight("Settings\\ShortCuts\\Edit"));
  actStreetViewApiKey->setVisible(StreetViewAllowed && StreetViewAllowed());
}

void TGuiActions::UpdateActions() {
  bool free = !TestGlobalFlag(gfProcessRunning);
  A_CustomToolBarsEdit->setEnabled(free && A_CustomToolBarsEdit->isVisible());
  A_ShortCuts->setEnabled(free && A_ShortCuts->isVisible());
  actStreetViewApiKey->setEnabled(free && actStreetViewApiKey->isVisible() &&
                                  !(StreetViewRunning && StreetViewRunning()));
}

}  // namespace korvi
