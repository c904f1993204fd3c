#include "layers/thematic/mapbase/A_LayerDig.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

QString DigActQS(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TDigActionHooks& DigActionHooks() {
  static TDigActionHooks hooks;
  return hooks;
}

TLayerDigActions::TLayerDigActions(QObject* Owner, TMapGUI* GUI, TLayerDIG* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const char* Name, const char* Caption, const char* Hint) {
    QAction* a = AddAction(Name, Caption);
    a->setToolTip(DigActQS(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", DigActQS("Nástroje\\Mapový podklad"));
    return a;
  };
  A_DigPalette = make("A_DigPalette", "Paleta ...", "Paleta mapového podkladu");
  A_DigLevels = make("A_DigLevels", "Vrstvy ...", "Vrstvy mapového podkladu");
  A_DigInfo = make("A_DigInfo", "Tabulka souborů ...", "Tabulka připojených souborů mapového podkladu");
  connect(A_DigInfo, &QAction::triggered, this, [this] { A_DigInfoExecute(); });
  connect(A_DigPalette, &QAction::triggered, this, [this] { A_DigPaletteExecute(); });
  connect(A_DigLevels, &QAction::triggered, this, [this] { A_DigLevelsExecute(); });
}

void TLayerDigActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu, in its own group, as the other layers' tools: the commands of the modules
  // activated before keep their places.
  tools->Add(mikSeparator, "", -1);
  Ref<TMapMenuItem> dig = tools->Add(mikItem, "Dig", -1);
  dig->SetCaption("Mapový podklad");
  dig->Add(mikItem, "DigInfo", -1)->SetAction(A_DigInfo);
  dig->Add(mikItem, "DigPalette", -1)->SetAction(A_DigPalette);
  dig->Add(mikItem, "DigLevels", -1)->SetAction(A_DigLevels);
}

void TLayerDigActions::UpdateActions() {
  const bool idle = !TestGlobalFlag(gfProcessRunning);
  for (QAction* a : {A_DigInfo, A_DigPalette, A_DigLevels}) a->setEnabled(a->isVisible() && idle);
}

void TLayerDigActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight(DigInfoRight, "Nástroje\\Mapový podklad\\Připojené soubory", sgUsers);
  Rights->RegisterRight(DigPaletteRight, "Nástroje\\Mapový podklad\\Paleta barev", sgUsers);
  Rights->RegisterRight(DigLevelsRight, "Nástroje\\Mapový podklad\\Vrstvy", sgUsers);
  Rights->RegisterRight(DigFilesImportRight, "Nástroje\\Mapový podklad\\Soubory\\Import", sgUsers);
  Rights->RegisterRight(DigFilesExportRight, "Nástroje\\Mapový podklad\\Soubory\\Export", sgUsers);
  Rights->RegisterRight(DigFilesDeleteRight, "Nástroje\\Mapový podklad\\Soubory\\Smazat", sgUsers);
}

void TLayerDigActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  const TDigActionHooks& h = DigActionHooks();
  const auto has = [&Rights](const char* Right) { return !Rights || Rights->HasRight(Right); };
  A_DigInfo->setVisible(static_cast<bool>(h.FileTable) && has(DigInfoRight));
  A_DigPalette->setVisible(static_cast<bool>(h.Palette) && has(DigPaletteRight));
  A_DigLevels->setVisible(static_cast<bool>(h.Levels) && has(DigLevelsRight));
}

void TLayerDigActions::A_DigInfoExecute() {
  if (FLayer && DigActionHooks().FileTable) DigActionHooks().FileTable(FLayer);
}

void TLayerDigActions::A_DigPaletteExecute() {
  if (!FLayer || !DigActionHooks().Palette) return;
  // The palette is the one table every client draws the map base with: a written palette is read
  // again by the others too.
  if (DigActionHooks().Palette(ltDig, FLayer->CfgDatabaseName(), "", "DigPalette"))
    TLayerDIG::PostToAll(DigInfoMessageKind);
  FLayer->LoadPalette();
  FLayer->RedrawMaps();
}

void TLayerDigActions::A_DigLevelsExecute() {
  if (FLayer && DigActionHooks().Levels) DigActionHooks().Levels(FLayer);
}

void TLayerDigActions::A_DigDeleteExecute() {
  if (!FLayer) return;
  const TDigActionHooks& h = DigActionHooks();
  std::vector<TJivFullName> tables;
  const std::string db = FLayer->DatabaseName();
  if (h.ChooseFiles) {
    if (!h.ChooseFiles(db, tables)) return;
  } else {
    Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return;
    TjivFileTypes types;
    types.Include(ftPile);
    if (!TOpenTableDlg::Execute(jiv->DefaultSession(), db, tables, true, types, true)) return;
  }
  if (tables.empty()) return;
  const std::string key = "Soubory mapového podkladu\\Smazat";
  const std::string text = "Opravdu smazat soubory mapového podkladu (" + std::to_string(tables.size()) + ")?";
  if (!(h.Confirm ? h.Confirm(key, text) : MapMsgConfirm(key, text, false))) return;
  FLayer->FileDelete(tables);
}

void RegisterDigActions(TLayerDIG& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerDigActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  TLayerDIG* layer = &Layer;
  gui->RegisterActionModule(TLayerDigActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerDigActions(Owner, g, layer); });
}

}  // namespace korvi
