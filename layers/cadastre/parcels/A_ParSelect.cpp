#include "layers/cadastre/parcels/A_ParSelect.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "layers/cadastre/parcels/Dlg_ParSeleSave.h"
#include "layers/cadastre/parcels/Dlg_ParSelect.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

// Past every other entry of "Vyhledat" (the road network stands at 3e6): the rows other commands
// have keep their places. In "Výběr" the submenu is appended after the vector layer's commands.
constexpr double ParFindPosition = 3e6 + 100;

Ref<TLayerPar> ParActionsLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? Ref<TLayerPar>(dynamic_cast<TLayerPar*>(layers->GetLayer(ltPar).get())) : nullptr;
}

}  // namespace

TParSelectActions::TParSelectActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const char* Name, const char* Caption, const char* Hint, const char* Category) {
    QAction* a = AddAction(Name, Caption, -1);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8(Category));
    return a;
  };
  A_ParFindNumber = make("A_ParFindNumber", "Parcelu podle čísla ...", "Vyhledat parcelu podle katastrálního území a čísla",
                         "Vyhledat\\Parcely");
  A_LoadSelePlot = make("A_LoadSelePlot", "Nahrání uloženého výběru parcel ...", "Nahrání uloženého výběru parcel",
                        "Výběr\\Parcely");
  A_SaveSelePlot = make("A_SaveSelePlot", "Uložit výběr parcel ...", "Uložit výběr parcel pod jménem", "Výběr\\Parcely");
  A_SaveSelePlotGrf = make("A_SaveSelePlotGrf", "Uložit výběr parcel do grafického souboru ...",
                           "Uložení vybraných parcel do grafického souboru", "Výběr\\Parcely");
  A_ShowSelected = make("A_ShowSelected", "Zobrazit vybrané parcely", "Zobrazit vybrané parcely", "Výběr\\Parcely");
  A_ClearSelectPar = make("A_ClearSelectPar", "Zrušit výběr parcel", "Zrušit výběr parcel", "Výběr\\Parcely");
  connect(A_ParFindNumber, &QAction::triggered, this, [] { TfrmFindParNumber::Execute(ParActionsLayer()); });
  connect(A_LoadSelePlot, &QAction::triggered, this, [] { TfrmSeleLoadPlot::Execute(ParActionsLayer()); });
  connect(A_SaveSelePlot, &QAction::triggered, this, [] { TfrmSeleLoadPlot::Save(ParActionsLayer()); });
  connect(A_SaveSelePlotGrf, &QAction::triggered, this, [] { SaveSelePlotGrf(ParActionsLayer()); });
  connect(A_ShowSelected, &QAction::triggered, this, [] {
    if (Ref<TLayerPar> l = ParActionsLayer()) l->LocalizeSelePlots();
  });
  connect(A_ClearSelectPar, &QAction::triggered, this, [] {
    Ref<TLayerPar> l = ParActionsLayer();
    if (!l || !l->FetchSelectPlotFile()) return;
    l->FetchSelectPlotFile()->Clear();
    l->DrawSelePlots();
  });
}

void TParSelectActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu"))
    loc->Add(mikItem, "ParFindNumber", ParFindPosition)->SetAction(A_ParFindNumber);
  if (Ref<TMapMenuItem> sel = menu->GetItem("SelectMnu")) {
    sel->Add(mikSeparator, "", -1);
    Ref<TMapMenuItem> par = sel->Add(mikItem, "ParSelect", -1);
    par->SetCaption("Výběr parcel");
    par->Add(mikItem, "LoadSelePlot", -1)->SetAction(A_LoadSelePlot);
    par->Add(mikItem, "SaveSelePlot", -1)->SetAction(A_SaveSelePlot);
    par->Add(mikItem, "SaveSelePlotGrf", -1)->SetAction(A_SaveSelePlotGrf);
    par->Add(mikSeparator, "", -1);
    par->Add(mikItem, "ShowSelected", -1)->SetAction(A_ShowSelected);
    par->Add(mikItem, "ClearSelectPar", -1)->SetAction(A_ClearSelectPar);
  }
}

void TParSelectActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  const Ref<TLayerPar> layer = ParActionsLayer();
  const Ref<tSelectPlotFile> sel = layer ? layer->FetchSelectPlotFile() : nullptr;
  const bool selected = sel && sel->Count() > 0;
  const bool register_ = layer && layer->ExistsIsknPar();
  const auto on = [&](QAction* A, bool Data) { A->setEnabled(free && A->isVisible() && layer && Data); };
  on(A_ParFindNumber, layer && (layer->FetchExistsLstFile() || register_));
  on(A_LoadSelePlot, register_);
  on(A_SaveSelePlot, selected);
  on(A_SaveSelePlotGrf, selected);
  on(A_ShowSelected, selected);
  on(A_ClearSelectPar, selected);
}

void TParSelectActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight("Tools\\Par\\Select", "Nástroje\\Parcely\\Provádět výběr parcel", sgGuests);
  Rights->RegisterRight("Localization\\Par\\Number", "Vyhledat\\Parcely\\Parcela podle čísla", sgGuests);
}

void TParSelectActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  auto has = [&](const char* Key) { return !Rights || Rights->HasRight(Key); };
  const bool select = has("Tools\\Par\\Select");
  A_ParFindNumber->setVisible(has("Localization\\Par\\Number"));
  for (QAction* a : {A_LoadSelePlot, A_SaveSelePlot, A_SaveSelePlotGrf, A_ShowSelected, A_ClearSelectPar}) a->setVisible(select);
}

void RegisterParSelectActions() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TParSelectActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TParSelectActions::StaticClassName,
                            [g](QObject* Owner) { return new TParSelectActions(Owner, g); });
}

}  // namespace korvi
