#include "layers/external/zudu/A_LayerDsp.h"

#include <QApplication>

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "layers/thematic/mapbase/Dlg_DigLevels.h"
#include "objects/T_ObjGroup.h"
#include "shell/managers/M_Localization.h"
#include "ui/R_Msg.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

TLayerDspActions::TLayerDspActions(QObject* Owner, TMapGUI* GUI, TLayerDsp* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_DspBrowser = AddAction("A_DspBrowser", "Seznam akcí ...", -1);
  A_DspBrowser->setToolTip(QString::fromUtf8("Seznam akcí ZUDU"));
  A_DspBrowser->setStatusTip(A_DspBrowser->toolTip());
  A_DspBrowser->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspBrowser, &QAction::triggered, this, [this] { TfrmBrZudu::Execute(FLayer); });
  A_DspLevels = AddAction("A_DspLevels", "Vrstvy ...", -1);
  A_DspLevels->setToolTip(QString::fromUtf8("Vrstvy ZUDU"));
  A_DspLevels->setStatusTip(A_DspLevels->toolTip());
  A_DspLevels->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspLevels, &QAction::triggered, this, [this] {
    if (!FLayer) return;
    TLayerDsp* layer = FLayer;
    // The level lists are the actions' shared code table: the other clients read them again too.
    TDigLevelsDlg::ExecuteZudu(layer->DatabaseName(), layer->Levels(), [layer] { layer->ActionsChanged(); });
  });
  A_DspFind = AddAction("A_DspFind", "Akce ZUDU ...", -1);
  A_DspFind->setToolTip(QString::fromUtf8("Vyhledat akci ZUDU"));
  A_DspFind->setStatusTip(A_DspFind->toolTip());
  A_DspFind->setProperty("Category", QString::fromUtf8("Vyhledat"));
  connect(A_DspFind, &QAction::triggered, this, [this] { FindExecute(); });
  A_DspPalette = AddAction("A_DspPalette", "Paleta ...", -1);
  A_DspPalette->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspPalette, &QAction::triggered, this, [this] { PaletteExecute(); });
  A_DspCodeFile = AddAction("A_DspCodeFile", "Správa číselníku ...", -1);
  A_DspCodeFile->setToolTip(QString::fromUtf8("Správa číselníku pro akce ZUDU"));
  A_DspCodeFile->setStatusTip(A_DspCodeFile->toolTip());
  A_DspCodeFile->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspCodeFile, &QAction::triggered, this, [this] { CodeFileExecute(); });
  A_DspDocumentation = AddAction("A_DspDocumentation", "Dokumentace ...", -1);
  A_DspDocumentation->setToolTip(QString::fromUtf8("Dokumentace akcí ZUDU"));
  A_DspDocumentation->setStatusTip(A_DspDocumentation->toolTip());
  A_DspDocumentation->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspDocumentation, &QAction::triggered, this, [this] { DocumentationExecute(); });
}

void TLayerDspActions::PaletteExecute() {
  if (!FLayer) return;
  if (!TfrmObjPalette::Execute(ltDsp, FLayer->DatabaseName(), "", ZuduPileTable)) return;
  // The layer's table was opened before the editor wrote the palette.
  FLayer->PaletteChanged();
}

void TLayerDspActions::CodeFileExecute() {
  if (!FLayer) return;
  TBrwCodeFile::Execute(ftDspCodeFile, FLayer->DatabaseName(), ZuduCodeTable, ZuduKindLocationCode, "Druh zaměření",
                        true);
}

void TLayerDspActions::DocumentationExecute() {
  if (!FLayer) return;
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  const bool editable = !rights || rights->HasRight(ZuduRightEditDoc);
  TLayerDsp* layer = FLayer;
  ExecuteDocumentStore(
      "applic", layer->DatabaseName(), ZuduDocTable, editable,
      [layer](const TGrfIdt& Idt) { return layer->FindAction(Idt.Number, 2000); },
      [layer](const TGrfIdt& Idt) { return layer->ActionExists(Idt.Number); });
}

void TLayerDspActions::ExecuteDocumentStore(const std::string& Session, const std::string& Database,
                                            const std::string& Table, bool Editable,
                                            const std::function<Ref<IGrfObject>(const TGrfIdt&)>& OnGetObject,
                                            const std::function<bool(const TGrfIdt&)>& OnExistObject) {
  TBrwDocumentSite::Execute(Session, Database, Table, "", Editable, OnGetObject, OnExistObject);
}

void TLayerDspActions::FindExecute() {
  std::int32_t action = 0;
  if (!FLayer || !SelectAction(action)) return;
  Ref<IGrfObject> found;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
      ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    found = FLayer->FindAction(action, 2000);
  }
  const Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(found);
  if (!found || (group && group->ObjectCount() == 0)) {
    ShowInfo("K akci " + std::to_string(action) + " nenalezen grafický popis !");
    return;
  }
  LocalizeAction("objekty akce ZUDU (" + std::to_string(action) + ")", found);
}

bool TLayerDspActions::SelectAction(std::int32_t& Action) {
  TZuduDatRec rec;
  Action = 0;
  if (!TfrmBrZudu::Select(FLayer, rec)) return false;
  Action = rec.Id;
  return true;
}

void TLayerDspActions::LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group) {
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr)
    loc->Localize(Caption, Group);
}

void TLayerDspActions::ShowInfo(const std::string& Text) { MessageInfo(Text); }

void TLayerDspActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu: the commands of the modules activated before keep their places.
  Ref<TMapMenuItem> dsp = tools->Add(mikItem, "Dsp", -1);
  dsp->SetCaption("ZUDU");
  dsp->Add(mikItem, "DspBrowser", -1)->SetAction(A_DspBrowser);
  dsp->Add(mikItem, "DspLevels", -1)->SetAction(A_DspLevels);
  // At the end of the submenu: the items before keep their rows.
  dsp->Add(mikItem, "DspPalette", -1)->SetAction(A_DspPalette);
  dsp->Add(mikItem, "DspCodeFile", -1)->SetAction(A_DspCodeFile);
  dsp->Add(mikItem, "DspDocumentation", -1)->SetAction(A_DspDocumentation);
  // At the end of "Vyhledat": the finds placed before keep their rows.
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu")) loc->Add(mikItem, "DspFind", -1)->SetAction(A_DspFind);
}

void TLayerDspActions::UpdateActions() {
  const bool idle = !TestGlobalFlag(gfProcessRunning);
  for (QAction* a : {A_DspBrowser, A_DspLevels, A_DspPalette, A_DspCodeFile, A_DspDocumentation})
    a->setEnabled(a->isVisible() && idle);
}

void TLayerDspActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
  };
  static const TRight rights[] = {
      {ZuduRightShowDat, "Nástroje\\ZUDU\\Akce\\Prohlížet záznam", sgGuests},
      {ZuduRightEditDat, "Nástroje\\ZUDU\\Akce\\Editovat záznam", sgAdministrators},
      {ZuduRightNew, "Nástroje\\ZUDU\\Akce\\Nová", sgAdministrators},
      {ZuduRightDelete, "Nástroje\\ZUDU\\Akce\\Smazat", sgAdministrators},
      {ZuduRightShowDoc, "Nástroje\\ZUDU\\Akce\\Prohlížet dokumentaci", sgGuests},
      {ZuduRightEditDoc, "Nástroje\\ZUDU\\Akce\\Editovat dokumentaci", sgAdministrators},
      {ZuduRightBrowser, "Nástroje\\ZUDU\\Seznam akcí", sgGuests},
      {ZuduRightLevels, "Nástroje\\ZUDU\\Vrstvy", sgAdministrators},
      {ZuduRightCodeFile, "Nástroje\\ZUDU\\Číselníky", sgAdministrators},
      {ZuduRightPalette, "Nástroje\\ZUDU\\Paleta", sgAdministrators},
      {ZuduRightDocuments, "Nástroje\\ZUDU\\Dokumentace", sgAdministrators},
      {ZuduRightFind, "Vyhledat\\Akce ZUDU", sgGuests},
  };
  for (const TRight& r : rights) Rights->RegisterRight(r.Key, r.Caption, r.Group);
}

void TLayerDspActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_DspBrowser->setVisible(!Rights || Rights->HasRight(ZuduRightBrowser));
  A_DspLevels->setVisible(!Rights || Rights->HasRight(ZuduRightLevels));
  A_DspFind->setVisible(!Rights || Rights->HasRight(ZuduRightFind));
  A_DspPalette->setVisible(!Rights || Rights->HasRight(ZuduRightPalette));
  A_DspCodeFile->setVisible(!Rights || Rights->HasRight(ZuduRightCodeFile));
  A_DspDocumentation->setVisible(!Rights || Rights->HasRight(ZuduRightDocuments));
}

void RegisterDspActions(TLayerDsp& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerDspActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  TLayerDsp* layer = &Layer;
  gui->RegisterActionModule(TLayerDspActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerDspActions(Owner, g, layer); });
}

}  // namespace korvi
