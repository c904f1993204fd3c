#include "layers/network/road/A_LayerRdn.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/road/S_LayerRdn.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

// Past every other entry of "Nástroje" and "Vyhledat", whatever order the modules activate in (the
// menus put unpositioned entries after the positioned ones, and the reference files and sharing
// stand at 2e6 and after): the rows that the other commands have keep their places.
constexpr double RdnMenuPosition = 3e6;

TLayerRdn* RdnActionsLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
}

template <class F>
void CallRdn(F Operation) {
  if (TLayerRdn* layer = RdnActionsLayer()) Operation(*layer);
}

}  // namespace

TLayerRdnActions::TLayerRdnActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const char* Name, const char* Caption, const char* Hint, const char* Category) {
    QAction* a = AddAction(Name, Caption, -1);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8(Category));
    return a;
  };
  A_RdnFindRoad = make("A_RdnFindRoad", "Silnice ...", "Vyhledat silnici", "Vyhledat\\Silniční síť");
  A_RdnFindRoadLap = make("A_RdnFindRoadLap", "Úsek ...", "Vyhledat silniční úsek ", "Vyhledat\\Silniční síť");
  A_RdnFindJunction = make("A_RdnFindJunction", "Uzel ...", "Vyhledat silniční uzel", "Vyhledat\\Silniční síť");
  A_RdnBrwRoad = make("A_RdnBrwRoad", "Silnice ...", "Seznam silnic", "Nástroje\\Silniční síť");
  A_RdnBrwRoadLap = make("A_RdnBrwRoadLap", "Úseky ...", "Sezsnam silničních úseků", "Nástroje\\Silniční síť");
  A_RdnBrwJunction = make("A_RdnBrwJunction", "Uzly ...", "Seznam silničních ulů", "Nástroje\\Silniční síť");
  A_RdnBrwDocuments =
      make("A_RdnBrwDocuments", "Dokumentace ...", "Dokumentace připojená k silniční síti", "Nástroje\\Silniční síť");
  connect(A_RdnFindRoad, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.FindRoad(); }); });
  connect(A_RdnFindRoadLap, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.FindRoadLap(); }); });
  connect(A_RdnFindJunction, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.FindJunction(); }); });
  connect(A_RdnBrwRoad, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.BrwRoad(); }); });
  connect(A_RdnBrwRoadLap, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.BrwRoadLap(); }); });
  connect(A_RdnBrwJunction, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.BrwJunction(); }); });
  connect(A_RdnBrwDocuments, &QAction::triggered, this, [] { CallRdn([](TLayerRdn& L) { L.DocumentsBrw(); }); });
}

void TLayerRdnActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu")) {
    Ref<TMapMenuItem> rdn = tools->Add(mikItem, "Rdn", RdnMenuPosition);
    rdn->SetCaption("Silniční síť");
    rdn->Add(mikItem, "RdnBrwRoad", -1)->SetAction(A_RdnBrwRoad);
    rdn->Add(mikItem, "RdnBrwRoadLap", -1)->SetAction(A_RdnBrwRoadLap);
    rdn->Add(mikItem, "RdnBrwJunction", -1)->SetAction(A_RdnBrwJunction);
    rdn->Add(mikItem, "RdnBrwDocuments", -1)->SetAction(A_RdnBrwDocuments);
  }
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu")) {
    Ref<TMapMenuItem> rdn = loc->Add(mikItem, "RDN", RdnMenuPosition);
    rdn->SetCaption("Silniční síť");
    rdn->Add(mikItem, "RdnFindRoad", -1)->SetAction(A_RdnFindRoad);
    rdn->Add(mikItem, "RdnFindRoadLap", -1)->SetAction(A_RdnFindRoadLap);
    rdn->Add(mikItem, "RdnFindJunction", -1)->SetAction(A_RdnFindJunction);
  }
}

void TLayerRdnActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  TLayerRdn* layer = RdnActionsLayer();
  const bool objects = layer && layer->ExistsObjFile();
  const auto there = [&](QAction* A, bool Data) { A->setEnabled(free && A->isVisible() && layer && Data); };
  there(A_RdnBrwRoad, layer && layer->ExistsRoadFile());
  there(A_RdnBrwRoadLap, layer && layer->ExistsRoadLapFile());
  there(A_RdnBrwJunction, layer && layer->ExistsJunctionFile());
  there(A_RdnBrwDocuments, true);
  there(A_RdnFindRoad, objects && layer->ExistsRoadFile());
  there(A_RdnFindRoadLap, objects && layer->ExistsRoadLapFile());
  there(A_RdnFindJunction, objects && layer->ExistsJunctionFile());
}

void TLayerRdnActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
    bool Documents;
  };
  static const TRight rights[] = {
      {"Tools\\Rdn\\BrwRoad", "Nástroje\\Silniční síť\\Seznam silnic", sgGuests, false},
      {"Tools\\Rdn\\BrwRoadLap", "Nástroje\\Silniční síť\\Seznam úseků", sgGuests, false},
      {"Tools\\Rdn\\BrwJunction", "Nástroje\\Silniční síť\\Seznam uzlů", sgGuests, false},
      {"Tools\\Rdn\\DocumentsBrw", "Nástroje\\Silniční síť\\Seznam dokumentace", sgGuests, true},
      {"Tools\\Rdn\\ShowRoad", "Nástroje\\Silniční síť\\Prohlížet záznamy silnic", sgAdministrators, false},
      {"Tools\\Rdn\\ShowRoadLap", "Nástroje\\Silniční síť\\Prohlížet záznamy úseků", sgAdministrators, false},
      {"Tools\\Rdn\\ShowJunction", "Nástroje\\Silniční síť\\Prohlížet záznamy uzlů", sgAdministrators, false},
      {"Tools\\Rdn\\DocumentsShow", "Nástroje\\Silniční síť\\Prohlížení dokumentace", sgAdministrators, true},
      {"Tools\\Rdn\\EditRoad", "Nástroje\\Silniční síť\\Editovat jména silnic", sgAdministrators, false},
      {"Tools\\Rdn\\EditRoadLap", "Nástroje\\Silniční síť\\Editovat záznamy úseků", sgAdministrators, false},
      {"Tools\\Rdn\\EditJunction", "Nástroje\\Silniční síť\\Editovat záznamy uzlů", sgAdministrators, false},
      {"Tools\\Rdn\\DocumentsEdit", "Nástroje\\Silniční síť\\Editace dokumentace", sgAdministrators, true},
      {"Localization\\Rdn\\Road", "Vyhledat\\Silniční síť\\Silnice", sgGuests, false},
      {"Localization\\Rdn\\RoadLap", "Vyhledat\\Silniční síť\\Úseky", sgGuests, false},
      {"Localization\\Rdn\\Junction", "Vyhledat\\Silniční síť\\Uzly", sgGuests, false},
  };
  const bool documents = StnModule(StnModuleDocuments);
  for (const TRight& r : rights)
    if (documents || !r.Documents) Rights->RegisterRight(r.Key, r.Caption, r.Group);
}

void TLayerRdnActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  auto has = [&](const char* Key) { return !Rights || Rights->HasRight(Key); };
  A_RdnBrwRoad->setVisible(has("Tools\\Rdn\\BrwRoad"));
  A_RdnBrwRoadLap->setVisible(has("Tools\\Rdn\\BrwRoadLap"));
  A_RdnBrwJunction->setVisible(has("Tools\\Rdn\\BrwJunction"));
  A_RdnBrwDocuments->setVisible(StnModule(StnModuleDocuments) && has("Tools\\Rdn\\DocumentsBrw"));
  A_RdnFindRoad->setVisible(has("Localization\\Rdn\\Road"));
  A_RdnFindRoadLap->setVisible(has("Localization\\Rdn\\RoadLap"));
  A_RdnFindJunction->setVisible(has("Localization\\Rdn\\Junction"));
}

void RegisterRdnActions() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerRdnActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TLayerRdnActions::StaticClassName,
                            [g](QObject* Owner) { return new TLayerRdnActions(Owner, g); });
}

}  // namespace korvi
