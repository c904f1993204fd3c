#include "layers/video/A_LayerVid.h"

#include <QApplication>

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "layers/video/Br_VidMgr.h"
#include "layers/video/S_LayerVid.h"
#include "shell/gui/MapMenu.h"
#include "shell/managers/M_Localization.h"
#include "ui/R_Msg.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

TLayerVidActions::TLayerVidActions(QObject* Owner, TMapGUI* GUI, TLayerVid* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_LapVidMgr = AddAction("A_LapVidMgr", "Správa videopasportu", -1);
  A_LapVidMgr->setToolTip(QString::fromUtf8("Správa videopasportu"));
  A_LapVidMgr->setStatusTip(A_LapVidMgr->toolTip());
  A_LapVidMgr->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_LapVidMgr, &QAction::triggered, this, [this] { A_LapVidMgrExecute(); });
  const auto lapAction = [this](const char* Name) {
    QAction* a = AddAction(Name, "Úseky s videopasportem", -1);
    a->setToolTip(QString::fromUtf8("Uliční/silniční úseky s videopasportem"));
    a->setStatusTip(a->toolTip());
    return a;
  };
  A_LapVidBrw = lapAction("A_LapVidBrw");
  A_LapVidBrw->setProperty("Category", QString::fromUtf8("Nástroje"));
  A_LapVidFind = lapAction("A_LapVidFind");
  A_LapVidFind->setProperty("Category", QString::fromUtf8("Vyhledat"));
  connect(A_LapVidBrw, &QAction::triggered, this, [this] { A_LapVidBrwExecute(); });
  connect(A_LapVidFind, &QAction::triggered, this, [this] { A_LapVidFindExecute(); });
}

void TLayerVidActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu: the commands before it keep their places.
  Ref<TMapMenuItem> vid = tools->Add(mikItem, "Vid", VidToolsMenuPosition);
  vid->SetCaption("Videopasport");
  vid->Add(mikItem, "LapVidMgr", -1)->SetAction(A_LapVidMgr);
  // After the managers' list: the sessions click the menu's rows at fixed places.
  vid->Add(mikItem, "LapVidBrw", -1)->SetAction(A_LapVidBrw);
  // In "Vyhledat" after the road network's submenu (3e6) and before the parcels' find, which the
  // sessions reach as the menu's last entry.
  if (Ref<TMapMenuItem> find = menu->GetItem("LocalizationMnu"))
    find->Add(mikItem, "LapVidFind", VidFindMenuPosition)->SetAction(A_LapVidFind);
}

void TLayerVidActions::UpdateActions() {
  // Nothing starts while a long run (a drawing, an import) holds the program.
  const bool idle = !TestGlobalFlag(gfProcessRunning);
  A_LapVidMgr->setEnabled(A_LapVidMgr->isVisible() && idle);
  const bool laps = idle && FLayer && FLayer->ActiveVideoMgr() && (FLayer->StreetLayerThere() || FLayer->RoadLayerThere());
  A_LapVidBrw->setEnabled(A_LapVidBrw->isVisible() && laps);
  A_LapVidFind->setEnabled(A_LapVidFind->isVisible() && laps);
}

void TLayerVidActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
  };
  static const TRight rights[] = {
      {VidRightBrwView, "Nástroje\\Videopasport\\Seznam úseků s videopasportem\\Prohlížení seznamu", sgUsers},
      {VidRightBrwAdd, "Nástroje\\Videopasport\\Seznam úseků s videopasportem\\Přidat záznam", sgUsers},
      {VidRightBrwEdit, "Nástroje\\Videopasport\\Seznam úseků s videopasportem\\Editovat záznam", sgUsers},
      {VidRightBrwDel, "Nástroje\\Videopasport\\Seznam úseků s videopasportem\\Smazat záznam", sgUsers},
      {VidRightMgrView, "Nástroje\\Videopasport\\Správa videopasportu\\Prohlížení aktivního správce", sgUsers},
      {VidRightMgrImport, "Nástroje\\Videopasport\\Správa videopasportu\\Import do aktivního správce", sgUsers},
      {VidRightMgrDel, "Nástroje\\Videopasport\\Správa videopasportu\\Zrušení správce", sgUsers},
      {VidRightMgrCreate, "Nástroje\\Videopasport\\Správa videopasportu\\Založení správce", sgUsers},
      {VidRightMgrFill, "Nástroje\\Videopasport\\Správa videopasportu\\Dávkové naplnění obsahu správce", sgUsers},
      {VidRightMgrEdit, "Nástroje\\Videopasport\\Správa videopasportu\\Oprava popisu správce", sgUsers},
      {VidRightLapVidFind, "Vyhledat\\Úseky s videopasportem", sgGuests},
  };
  for (const TRight& r : rights) Rights->RegisterRight(r.Key, r.Caption, r.Group);
}

void TLayerVidActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_LapVidMgr->setVisible(!Rights || Rights->HasRight(VidRightMgrView));
  A_LapVidBrw->setVisible(!Rights || Rights->HasRight(VidRightBrwView));
  A_LapVidFind->setVisible(!Rights || Rights->HasRight(VidRightLapVidFind));
}

void TLayerVidActions::A_LapVidBrwExecute() {
  if (!FLayer || !A_LapVidBrw->isEnabled()) return;
  FLayer->ShowVideoLap("", true);
  // Rows added or deleted change the laps drawn.
  FLayer->VideoMgrChanged();
}

void TLayerVidActions::A_LapVidFindExecute() {
  if (!FLayer || !A_LapVidFind->isEnabled()) return;
  Ref<IGrfObject> obj;
  if (!FLayer->Browser(obj)) return;
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr;
  if (obj && loc)
    loc->Localize(obj);
  else
    MessageWarning("Grafický objekt nenalezen!");
}

void TLayerVidActions::A_LapVidMgrExecute() {
  if (!FLayer) return;
  QApplication::processEvents();
  ShowVideoMgr();
  // The active manager may have changed: its laps and its branch of the display tree.
  FLayer->VideoMgrChanged();
}

void TLayerVidActions::ShowVideoMgr() {
  if (FLayer) FLayer->ShowVideoMgr();
}

void RegisterVidActions(TLayerVid& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerVidActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  TLayerVid* layer = &Layer;
  gui->RegisterActionModule(TLayerVidActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerVidActions(Owner, g, layer); });
}

}  // namespace korvi
