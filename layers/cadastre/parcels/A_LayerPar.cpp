#include "layers/cadastre/parcels/A_LayerPar.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/A_ParConnect.h"
#include "layers/cadastre/parcels/Br_ParLst.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/F_CtiOsServiceAccess.h"
#include "layers/cadastre/register/Fr_Iskn.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

// After the other layers' entries of "Nástroje" and just before the road network's (3e6), which
// stays the menu's last row: the rows that the other commands have keep their places.
constexpr double ParMenuPosition = 3e6 - 10;
// In "Vyhledat" just above the search by number (3e6 + 100), which stays the menu's last row, and
// below every other one: the rows other commands have keep their places. Without the register
// the entry is disabled, so the keys that walk the menu from its end pass over it.
constexpr double ParFindMenuPosition = 3e6 + 90;

TLayerPar* PlotActionsLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerPar*>(layers->GetLayer(ltPar).get()) : nullptr;
}

bool IsknEnabled() {
  const Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(IsknModule);
}

bool RegisterTable(const char* Name) {
  TLayerPar* layer = PlotActionsLayer();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!layer || !jiv) return false;
  try {
    return jiv->TableExists(jiv->DefaultSession(), layer->DatabaseName(), Name);
  } catch (...) {
    return false;
  }
}

}  // namespace

TLayerPlotActions::TLayerPlotActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    QAction* a = AddAction(Name, Caption, Image);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8("Nástroje\\Parcely"));
    return a;
  };
  A_PlotBrw = make("A_PlotBrw", "Seznam parcel...", "Seznam parcel", 459);
  A_SubBrw = make("A_SubBrw", "Seznam oprávněných subjektů...", "Seznam oprávněných subjektů", 455);
  A_TelBrw = make("A_TelBrw", "Seznam listů vlastnictví ..", "Seznam listů vlastnictví", 456);
  A_JpvBrw_Par = make("A_JpvBrw_Par", "Listiny a právní vztahy parcel ...", "Seznam listin a právních vztahů parcel", 306);
  A_JpvBrw_Bud = make("A_JpvBrw_Bud", "Listiny a právní vztahy budov ...", "Seznam listin a právních vztahů budov", 466);
  A_JpvBrw_Jed = make("A_JpvBrw_Jed", "Listiny a právní vztahy jednotek ...",
                      "Seznam listin a právních vztahů jednotek", 430);
  A_JpvBrw = make("A_JpvBrw", "Listiny a právní vztahy", "Seznam listin a právních vztahů", 454);
  A_AccessWS = make("A_AccessWS", "Přihlášení do webové služby ČÚZK",
                    "Zadání přístupových údajů k webové službě \"ctiOS\"", 68);
  A_ConnectInfoGr = make("A_ConnectInfoGr", "Propojení hranic parcel s informačními daty ...",
                         "K informačním datům se hledá a zaznamenává odkaz na grafický popis hranic parcel", 116);
  A_FindingDefPoint = make("A_FindingDefPoint", "Umístění definičního bodu parcely ...",
                           "K ploše parcele se vyhledá umístění definičního bodu", 218);
  A_ParFindPlot = make("A_ParFindPlot", "Hranice parcel ...", "Vyhledat hranice parcel ze seznamu", 460);
  A_ParFindPoint = make("A_ParFindPoint", "Definiční body ...", "", -1);
  for (QAction* a : {A_ParFindPlot, A_ParFindPoint}) a->setProperty("Category", QString::fromUtf8("Vyhledat\\Parcely"));
  A_JpvBrw_Bud->setData(1);
  A_JpvBrw_Jed->setData(2);
  connect(A_PlotBrw, &QAction::triggered, this, [] { BrowserIsknPlot(); });
  connect(A_SubBrw, &QAction::triggered, this, [] { BrowserIsknSub(); });
  connect(A_TelBrw, &QAction::triggered, this, [] { BrowserIsknTel(); });
  connect(A_JpvBrw_Par, &QAction::triggered, this, [] { BrowserIsknJpv(0); });
  connect(A_JpvBrw_Bud, &QAction::triggered, this, [] { BrowserIsknJpv(1); });
  connect(A_JpvBrw_Jed, &QAction::triggered, this, [] { BrowserIsknJpv(2); });
  connect(A_AccessWS, &QAction::triggered, this, [] { TfrmAccessWS::Execute(); });
  connect(A_ParFindPlot, &QAction::triggered, this, [] {
    if (TLayerPar* layer = PlotActionsLayer()) FindPlot(*layer);
  });
  connect(A_ParFindPoint, &QAction::triggered, this, [] {
    if (TLayerPar* layer = PlotActionsLayer()) FindDefPoint(*layer);
  });
  connect(A_FindingDefPoint, &QAction::triggered, this, [] {
    if (TLayerPar* layer = PlotActionsLayer()) FindingDefPoint(*layer);
  });
  connect(A_ConnectInfoGr, &QAction::triggered, this, [] {
    if (TLayerPar* layer = PlotActionsLayer()) ConnectInfoGr(*layer);
  });
}

void TLayerPlotActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu")) {
    Ref<TMapMenuItem> par = tools->Add(mikItem, "Par", ParMenuPosition);
    par->SetCaption("Parcely");
    par->Add(mikItem, "PlotBrw", -1)->SetAction(A_PlotBrw);
    par->Add(mikItem, "SubBrw", -1)->SetAction(A_SubBrw);
    par->Add(mikItem, "TelBrw", -1)->SetAction(A_TelBrw);
    // A menu item with an action has no subitems: the submenu takes the action's caption, and its
    // rows follow the action's rights and state.
    Ref<TMapMenuItem> jpv = par->Add(mikItem, "JPV", -1);
    jpv->SetCaption(A_JpvBrw->text().toStdString());
    jpv->Add(mikItem, "JpvBrwPar", -1)->SetAction(A_JpvBrw_Par);
    jpv->Add(mikItem, "JpvBrwBud", -1)->SetAction(A_JpvBrw_Bud);
    jpv->Add(mikItem, "JpvBrwJed", -1)->SetAction(A_JpvBrw_Jed);
    // Below the lists: the rows above keep their places.
    par->Add(mikSeparator, "", -1);
    par->Add(mikItem, "ConnectInfoGr", -1)->SetAction(A_ConnectInfoGr);
    par->Add(mikItem, "FindingDefPoint", -1)->SetAction(A_FindingDefPoint);
    par->Add(mikSeparator, "", -1);
    par->Add(mikItem, "AccessWS", -1)->SetAction(A_AccessWS);
  }
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu")) loc->Add(mikItem, "PAR", ParFindMenuPosition);
  SetMenuPlot();
}

void TLayerPlotActions::SetMenuPlot() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  const Ref<TMapMenuItem> loc = menu ? menu->GetItem("LocalizationMnu") : nullptr;
  const Ref<TMapMenuItem> item = loc ? loc->GetItem("PAR") : nullptr;
  if (!item) return;
  TLayerPar* layer = PlotActionsLayer();
  const int wanted = layer && layer->Cfg() && layer->Cfg()->ShowLstBrw() ? 1 : 0;
  if (wanted == FMenuPlot) return;
  const bool built = FMenuPlot >= 0;
  FMenuPlot = wanted;
  item->Clear();
  if (wanted) {
    item->SetAction(nullptr);
    item->SetCaption("Parcely");
    A_ParFindPlot->setText(QString::fromUtf8("Hranice parcel ..."));
    item->Add(mikItem, "ParFindPoint", -1)->SetAction(A_ParFindPoint);
    item->Add(mikItem, "ParFindPlot", -1)->SetAction(A_ParFindPlot);
  } else {
    A_ParFindPlot->setText(QString::fromUtf8("Parcely"));
    item->SetAction(A_ParFindPlot);
  }
  // At activation the GUI manager builds the menu afterwards.
  if (built) menu->Build();
}

void TLayerPlotActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  const auto there = [&](QAction* A, const char* Table) { A->setEnabled(free && A->isVisible() && RegisterTable(Table)); };
  there(A_PlotBrw, "PAR");
  there(A_SubBrw, "OPSUB");
  there(A_TelBrw, "TEL");
  there(A_JpvBrw, "JPV");
  there(A_ConnectInfoGr, "PAR");
  there(A_FindingDefPoint, "PAR");
  there(A_ParFindPlot, "PAR");
  // The setting may have changed on its page since the menu was built.
  SetMenuPlot();
  TLayerPar* layer = PlotActionsLayer();
  A_ParFindPoint->setEnabled(free && A_ParFindPoint->isVisible() && FMenuPlot == 1 && layer &&
                             layer->FetchExistsDataFile());
  for (QAction* a : {A_JpvBrw_Par, A_JpvBrw_Bud, A_JpvBrw_Jed}) a->setEnabled(A_JpvBrw->isEnabled());
}

void TLayerPlotActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
    bool Module;
  };
  static const TRight rights[] = {
      {"Tools\\Par\\Plot", "Nástroje\\Parcely\\Seznam parcel", sgUsers, true},
      {"Tools\\Par\\Sub", "Nástroje\\Parcely\\Seznam oprávněných subjektů", sgUsers, true},
      {"Tools\\Par\\Tel", "Nástroje\\Parcely\\Seznam listů vlastnictví", sgUsers, true},
      {"Tools\\Par\\Jpv", "Nástroje\\Parcely\\Seznam listin a právních vztahů", sgAdministrators, true},
      {ParFindPlotRight, "Vyhledat\\Parcely\\Hranice parcel", sgUsers, true},
      {ParFindPointRight, "Vyhledat\\Parcely\\Definiční body", sgUsers, false},
      {ParAreaRight, "Nástroje\\Parcely\\Dohledání gr.popisu parcel", sgUsers, true},
      {ParDefPointRight, "Nástroje\\Parcely\\Umístění def.bodu parcely", sgUsers, true},
      {IsknPrintParRight, "Nástroje\\Parcely\\Tisk výpisu parcely", sgGuests, true},
      // Rewrites the register ids of the parcel list: a guest only reads.
      {IsknAktIsknRight, "Nástroje\\Parcely\\Aktualizace propojení parcelních bodů na data ISKN", sgUsers, true},
      {"Tools\\Par\\Info\\RC", "Nástroje\\Parcely\\Informace o parcele\\RČ ve výpisu parcely", sgAdministrators, false},
      {IsknDocRight, "Nástroje\\Parcely\\Informace o parcele\\zápisy ve výpisu parcely", sgAdministrators, false},
      {IsknActualJpvRight, "Nástroje\\Parcely\\Aktualizace seznamu listin", sgAdministrators, false},
      {"Tools\\Par\\AccessWS", "Nástroje\\Parcely\\Zadání přístupových údajů k WS ČÚZK", sgAdministrators, true},
  };
  const bool module = IsknEnabled();
  for (const TRight& r : rights)
    if (module || !r.Module) Rights->RegisterRight(r.Key, r.Caption, r.Group);
}

void TLayerPlotActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  const bool module = IsknEnabled();
  auto has = [&](const char* Key) { return module && (!Rights || Rights->HasRight(Key)); };
  A_PlotBrw->setVisible(has("Tools\\Par\\Plot"));
  A_SubBrw->setVisible(has("Tools\\Par\\Sub"));
  A_TelBrw->setVisible(has("Tools\\Par\\Tel"));
  A_JpvBrw->setVisible(has("Tools\\Par\\Jpv"));
  for (QAction* a : {A_JpvBrw_Par, A_JpvBrw_Bud, A_JpvBrw_Jed}) a->setVisible(A_JpvBrw->isVisible());
  A_AccessWS->setVisible(has("Tools\\Par\\AccessWS"));
  A_ConnectInfoGr->setVisible(has(ParAreaRight));
  A_FindingDefPoint->setVisible(has(ParDefPointRight));
  A_ParFindPlot->setVisible(has(ParFindPlotRight));
  TLayerPar* layer = PlotActionsLayer();
  A_ParFindPoint->setVisible(layer && layer->GetParLstFile() && (!Rights || Rights->HasRight(ParFindPointRight)));
}

void RegisterPlotActions() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerPlotActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TLayerPlotActions::StaticClassName,
                            [g](QObject* Owner) { return new TLayerPlotActions(Owner, g); });
}

}  // namespace korvi
