#include "layers/network/A_LayerStn.h"

#include "layers/network/Br_Certificate.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Dlg_StnSelect.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/I_LayerStnRegister.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {
template <class F>
void CallLayer(F Operation) {
  if (const Ref<ILayerStnRegister> stn = StnRegister()) Operation(*stn);
}
}  // namespace

TLayerStnActions::TLayerStnActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const char* Name, const char* Caption, const char* Hint, const char* Category) {
    QAction* a = AddAction(Name, Caption, -1);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8(Category));
    return a;
  };
  A_StnFindStreet = make("A_StnFindStreet", "Ulice ...", "Vyhledat ulici", "Vyhledat");
  A_StnBrwStreet = make("A_StnBrwStreet", "Ulice ...", "Seznam ulic", "Seznamy");
  A_StnFindLap = make("A_StnFindLap", "Úseky ...", "Vyhledat uliční úsek", "Vyhledat");
  A_StnBrwLap = make("A_StnBrwLap", "Úseky ...", "Seznam uličních úseků", "Seznamy");
  A_StnFindCrossing = make("A_StnFindCrossing", "Křižovatky ...", "Vyhledat křižovatku", "Vyhledat");
  A_StnBrwCrossing = make("A_StnBrwCrossing", "Křižovatky ...", "Seznam křižovatek", "Seznamy");
  A_StnBrwDocuments = make("A_StnBrwDocuments", "Dokumentace ...", "Dokumentace připojená k silniční síti", "Seznamy");
  A_StnBrwDecrees = make("A_StnBrwDecrees", "Rozhodnutí ...", "Číselník rozhodnutí", "Seznamy");
  A_StnBrwApprovals = make("A_StnBrwApprovals", "Kolaudace ...", "Číselník kolaudací", "Seznamy");
  A_SelectByStreet = make("A_SelectByStreet", "Příslušnost k ulicím ...",
                          "Výběr grafických objektů podle příslušnosti k vybraným ulicím uliční sítě", "Výběr");
  A_SelectByLap = make("A_SelectByLap", "Příslušnost k uličním  úsekům ...",
                       "Výběr grafických objektů podle příslušnosti k vybraným úsekům uliční sítě", "Výběr");
  A_SelectByCrossing = make("A_SelectByCrossing", "Příslušnost k uličním  křižovatkám ...",
                            "Výběr grafických objektů podle příslušnosti k vybraným křižovatkám uliční sítě", "Výběr");
  connect(A_SelectByStreet, &QAction::triggered, this, [] { TSelectByStreetDlg::Execute(); });
  connect(A_SelectByLap, &QAction::triggered, this, [] { TSelectByLapDlg::Execute(); });
  connect(A_SelectByCrossing, &QAction::triggered, this, [] { TSelectByCrossingDlg::Execute(); });
  connect(A_StnFindStreet, &QAction::triggered, this, [] { CallLayer([](ILayerStnRegister& L) { L.FindStreets(); }); });
  connect(A_StnBrwStreet, &QAction::triggered, this, [] { CallLayer([](ILayerStnRegister& L) { L.BrwStreet(); }); });
  connect(A_StnFindLap, &QAction::triggered, this, [] { CallLayer([](ILayerStnRegister& L) { L.FindStreetLaps(); }); });
  connect(A_StnBrwLap, &QAction::triggered, this, [] { CallLayer([](ILayerStnRegister& L) { L.BrwStreetLap(); }); });
  connect(A_StnFindCrossing, &QAction::triggered, this,
          [] { CallLayer([](ILayerStnRegister& L) { L.FindCrossings(); }); });
  connect(A_StnBrwCrossing, &QAction::triggered, this, [] { CallLayer([](ILayerStnRegister& L) { L.BrwCrossing(); }); });
  connect(A_StnBrwDocuments, &QAction::triggered, this,
          [] { CallLayer([](ILayerStnRegister& L) { L.DocumentsBrw(); }); });
  // The certificates are entered here: the lap dialog only chooses from them. Who may change a
  // lap's records may change its code books.
  connect(A_StnBrwDecrees, &QAction::triggered, this,
          [] { TBrwCertificateFile::Execute(ctDecree, StnCanEdit("Tools\\Stn\\EditStreetLap")); });
  connect(A_StnBrwApprovals, &QAction::triggered, this,
          [] { TBrwCertificateFile::Execute(ctApproval, StnCanEdit("Tools\\Stn\\EditStreetLap")); });
}

void TLayerStnActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  // Last in their menus: the commands of the modules activated before keep their places.
  if (Ref<TMapMenuItem> select = menu->GetItem("SelectMnu")) {
    Ref<TMapMenuItem> stn = select->Add(mikItem, "SelectByStn", -1);
    stn->SetCaption("Výběr podle uliční sítě");
    stn->Add(mikItem, "SelectByStreet", -1)->SetAction(A_SelectByStreet);
    stn->Add(mikItem, "SelectByLap", -1)->SetAction(A_SelectByLap);
    stn->Add(mikItem, "SelectByCrossing", -1)->SetAction(A_SelectByCrossing);
  }
  if (Ref<TMapMenuItem> lists = menu->GetItem("BrowsersMnu")) {
    Ref<TMapMenuItem> stn = lists->Add(mikItem, "Stn", -1);
    stn->SetCaption("Uliční síť");
    stn->Add(mikItem, "StnBrwStreet", -1)->SetAction(A_StnBrwStreet);
    stn->Add(mikItem, "StnBrwLap", -1)->SetAction(A_StnBrwLap);
    stn->Add(mikItem, "StnBrwCrossing", -1)->SetAction(A_StnBrwCrossing);
    stn->Add(mikItem, "StnBrwDocuments", -1)->SetAction(A_StnBrwDocuments);
    stn->Add(mikItem, "StnBrwDecrees", -1)->SetAction(A_StnBrwDecrees);
    stn->Add(mikItem, "StnBrwApprovals", -1)->SetAction(A_StnBrwApprovals);
  }
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu")) {
    Ref<TMapMenuItem> stn = loc->Add(mikItem, "STN", -1);
    stn->SetCaption("Uliční síť");
    stn->Add(mikItem, "StnFindStreet", -1)->SetAction(A_StnFindStreet);
    stn->Add(mikItem, "StnFindLap", -1)->SetAction(A_StnFindLap);
    stn->Add(mikItem, "StnFindCrossing", -1)->SetAction(A_StnFindCrossing);
  }
}

void TLayerStnActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  for (QAction* a : Actions()) a->setEnabled(a->isVisible() && free);
}

void TLayerStnActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
  };
  static const TRight rights[] = {
      {"Tools\\Stn\\BrwStreet", "Nástroje\\Uliční síť\\Seznam ulic", sgGuests},
      {"Tools\\Stn\\BrwStreetLap", "Nástroje\\Uliční síť\\Seznam uličních úseků", sgGuests},
      {"Tools\\Stn\\BrwCrossing", "Nástroje\\Uliční síť\\Seznam křižovatek", sgGuests},
      {"Tools\\Stn\\ShowStreet", "Nástroje\\Uliční síť\\Prohlížet záznamy ulic", sgAdministrators},
      {"Tools\\Stn\\ShowStreetLap", "Nástroje\\Uliční síť\\Prohlížet záznamy uličních úseků", sgAdministrators},
      {"Tools\\Stn\\ShowCrossing", "Nástroje\\Uliční síť\\Prohlížet záznamy křižovatek", sgAdministrators},
      {"Tools\\Stn\\EditStreet", "Nástroje\\Uliční síť\\Editovat jména ulic", sgAdministrators},
      {"Tools\\Stn\\EditStreetLap", "Nástroje\\Uliční síť\\Editovat záznamy uličních úseků", sgAdministrators},
      {"Tools\\Stn\\EditCrossing", "Nástroje\\Uliční síť\\Editovat záznamy křižovatek", sgAdministrators},
      {"Localization\\Stn\\Street", "Vyhledat\\Uliční síť\\Seznam ulic", sgGuests},
      {"Localization\\Stn\\StreetLap", "Vyhledat\\Uliční síť\\Uliční úseky", sgGuests},
      {"Localization\\Stn\\Crossing", "Vyhledat\\Uliční síť\\Křižovatky", sgGuests},
  };
  // Selecting objects by the network needs databases that refer to it.
  const TSelectSite site = StnSelectSiteHook() ? StnSelectSiteHook()() : TSelectSite{};
  if (StnObjectSelectUsable(site, TStnObjectSelect::Street))
    Rights->RegisterRight("Select\\SelectByStreet", "Výběr\\Ulice", sgUsers);
  if (StnObjectSelectUsable(site, TStnObjectSelect::Lap)) {
    Rights->RegisterRight("Select\\SelectByStreetLap", "Výběr\\Uliční úseky", sgUsers);
    Rights->RegisterRight("Select\\SelectByCrossing", "Výběr\\Uliční křižovatky", sgUsers);
  }
  for (const TRight& r : rights) Rights->RegisterRight(r.Key, r.Caption, r.Group);
  // The documents of the network (its store and the identification page's commands) come with
  // module 3.
  if (StnModule(StnModuleDocuments)) {
    Rights->RegisterRight("Tools\\Stn\\DocumentsBrw", "Nástroje\\Uliční síť\\Seznam dokumentace", sgGuests);
    Rights->RegisterRight("Tools\\Stn\\DocumentsShow", "Nástroje\\Uliční síť\\Prohlížení dokumentace", sgAdministrators);
    Rights->RegisterRight("Tools\\Stn\\DocumentsEdit", "Nástroje\\Uliční síť\\Editace dokumentace", sgAdministrators);
  }
}

void TLayerStnActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  auto has = [&](const char* Key) { return !Rights || Rights->HasRight(Key); };
  A_StnBrwStreet->setVisible(has("Tools\\Stn\\BrwStreet"));
  A_StnBrwLap->setVisible(has("Tools\\Stn\\BrwStreetLap"));
  A_StnBrwCrossing->setVisible(has("Tools\\Stn\\BrwCrossing"));
  A_StnBrwDocuments->setVisible(StnModule(StnModuleDocuments) && has("Tools\\Stn\\DocumentsBrw"));
  // The code books open with the view right of the laps' records, which they check again.
  A_StnBrwDecrees->setVisible(has("Tools\\Stn\\ShowStreetLap"));
  A_StnBrwApprovals->setVisible(has("Tools\\Stn\\ShowStreetLap"));
  A_StnFindStreet->setVisible(has("Localization\\Stn\\Street"));
  A_StnFindLap->setVisible(has("Localization\\Stn\\StreetLap"));
  A_StnFindCrossing->setVisible(has("Localization\\Stn\\Crossing"));
  const TSelectSite site = StnSelectSiteHook() ? StnSelectSiteHook()() : TSelectSite{};
  const bool streets = StnObjectSelectUsable(site, TStnObjectSelect::Street);
  const bool laps = StnObjectSelectUsable(site, TStnObjectSelect::Lap);
  A_SelectByStreet->setVisible(streets && has("Select\\SelectByStreet"));
  A_SelectByLap->setVisible(laps && has("Select\\SelectByStreetLap"));
  A_SelectByCrossing->setVisible(laps && has("Select\\SelectByCrossing"));
}

void RegisterStnActions() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerStnActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TLayerStnActions::StaticClassName,
                            [g](QObject* Owner) { return new TLayerStnActions(Owner, g); });
}

}  // namespace korvi
