#include "greenery/Korvi_MapLogin.h"

#include "appserver/accounts/T_Accounts.h"
#include "base/R_Log.h"
#include "base/T_Users.h"
#include "objects/R_GrfAttr.h"
#include "appserver/client/M_Asc.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "appserver/server/S_AppServer.h"
#include "config/M_Cfg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/R_DocBrowsersInstall.h"
#include "documents/reminders/A_Reminders.h"
#include "economics/A_PEActions.h"
#include "economics/F_PEHistoryBrw.h"
#include "economics/F_SettingPEHistoryDlg.h"
#include "economics/S_PECodeFile.h"
#include "economics/S_PEHistoryFile.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/browser/Br_Grf.h"
#include "mapview/I_MapViewMgrs.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/F_UsersInfoChoice.h"
#include "documents/reminders/S_Reminders.h"
#include "documents/reminders/Tb_MgrDoc.h"
#include "documents/reminders/Tb_Reminder.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "economics/A_WCE.h"
#include "economics/F_WCEBatchDlg.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/R_WCEBatch.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCEHistoryFile.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/Korvi_WCEData.h"
#include "base/R_GlobalFlags.h"
#include "shell/gui/MapMenu.h"
#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_EditHost.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_MaskDlg.h"
#include "greenery/Korvi_OblastDlg.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/maintenance/Tb_Udrzba.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "shell/gui/MapGUI.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellCfg.h"

namespace korvi {

namespace {

// The configuration manager's registry of participants, where the shell made it.
Ref<TShellCfgRegistry> ShellCfgRegistry() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<IMapCfgMgr> cfg = reg ? reg->As<IMapCfgMgr>(msCfg) : nullptr;
  return cfg ? QueryInterface<TShellCfgRegistry>(cfg->Registry()) : nullptr;
}

Ref<TLayerGRF> GrfLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

// The name of a user number in the masks' history: the system administration knows every account
// of a server in this program and the active user of a server elsewhere, whose table of connected
// clients names the others at work now; a user neither knows stays a number.
std::string KorviMaskUserName(std::uint32_t User) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  std::string name = sys ? sys->GetUserName(User) : std::string();
  if (name.empty())
    if (TAsc* asc = MapAsc()) name = asc->FindClient(User).UserName;
  return name.empty() ? std::to_string(User) : name;
}

// A thematic area layer of the log-in (none while the application has no such layer).
Ref<IViewLayer> LayerOf(TLayerType Kind) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? layers->GetLayer(Kind) : nullptr;
}

Ref<ILayerArea> AreaLayerOf(TLayerType Kind) { return QueryInterface<ILayerArea>(LayerOf(Kind)); }

// The events' history of the objects: the work file it lies beside, the map's part in its lists,
// and the object actions with what the object's record gives a new event.
void KorviWireWCEHistory() {
  static_assert(TWCEActions::dbaShowWCEWorking == dbaShowWCEWorking && TWCEActions::dbaEditWCECapital == dbaEditWCECapital);
  TWCEHistoryMapHooks& m = WCEHistoryMapHooks();
  m.WorkFile = [](std::string& Database, std::string& Table, std::string& Password) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file;
    if (!l || !l->WorkFile(true, file) || !file) return false;
    Database = l->WorkDatabaseName();
    Table = l->WorkTableName();
    Password = l->WorkPassword();
    return true;
  };
  // Found on the map, made the selection and locked as the asset register's history does (its
  // hooks are set later in the same log-in, so they are asked when used).
  m.Localize = [](const TGrfIdt& Idt) { return PEHistoryMapHooks().Localize && PEHistoryMapHooks().Localize(Idt); };
  m.Select = [](const std::vector<TGrfIdt>& Objects) {
    return PEHistoryMapHooks().Select ? PEHistoryMapHooks().Select(Objects, false) : 0;
  };
  m.IgnoreOwnLock = [] { return PEHistoryMapHooks().IgnoreOwnLock && PEHistoryMapHooks().IgnoreOwnLock(); };
  m.ObjectExists = [](const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file;
    return l && l->WorkFile(false, file) && file && file->ObjectExists(Idt);
  };
  TWCEActionHooks& h = WCEActionHooks();
  h.ModuleEnabled = [] {
    TAsc* asc = MapAsc();
    return asc && asc->GetEnabledModule(amWCE);
  };
  h.AcceptAction = [](int Action, std::string& Why) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    return !app || app->AcceptAction(static_cast<TDBAction>(Action), Why);
  };
  h.WorkFirst = [](TGrfIdt& Idt, std::string& Table, std::string& Password) {
    Ref<TLayerGRF> l = GrfLayer();
    if (!l || !l->IsWorkFile()) return false;
    Idt = l->WorkFirstIdt();
    Table = l->WorkTableName();
    Password = l->WorkPassword();
    return true;
  };
  h.EventLevel = [](std::uint16_t Level) { return LevelInSet(WCELevels, Level); };
  h.ObjectData = [](const TGrfIdt& Idt, tWCE_ValuesCodebook& Values, TWCE_CountUnitsMeasure& Counts,
                    std::uint8_t& Unit) {
    Ref<TLayerGRF> l = GrfLayer();
    auto* app = l ? dynamic_cast<TKorviGrfAppInterface*>(l->AppEx().get()) : nullptr;
    const Ref<IDbFile> db = app ? app->PrimaryWorkDatabase(Idt.Level, true, false) : nullptr;
    if (!db) return false;
    std::vector<std::uint8_t> buf(db->RecordSize());
    if (!db->Read(Idt, buf.data(), false)) return false;
    tWCE_UnitMeasure unit = twceUM_All;
    const bool read = app->GetDataForWCEFromDbRec(buf.data(), &Values, &Counts, &unit);
    db->FetchDataSource()->RecordNullDynFields(buf.data());
    Unit = unit;
    return read;
  };
}

// The batch setting of events over the vector layer's selection: the selected objects with their
// kinds, measures and what their records give a new event.
void KorviWireWCEBatch() {
  TWCEBatchHooks& b = WCEBatchHooks();
  b.SelectCount = [] {
    Ref<TLayerGRF> l = GrfLayer();
    return l ? l->SelectionCount() : 0;
  };
  b.ActiveFile = [](std::string& Database, std::string& Table, std::string& Password) {
    Ref<TLayerGRF> l = GrfLayer();
    if (!l || !l->IsActiveFile() || !l->ActiveFile(true)) return false;
    Database = l->ActiveDatabaseName();
    Table = l->ActiveTableName();
    Password = l->ActivePassword();
    return true;
  };
  b.ReadObjects = [](std::vector<TWCEBatchObject>& Objects, bool& Interrupted) {
    Interrupted = false;
    Ref<TLayerGRF> l = GrfLayer();
    Ref<ISelectFile> sel = l && l->IsActiveFile() ? l->SelectFile() : nullptr;
    if (!sel) return false;
    const TWCEActionHooks& h = WCEActionHooks();
    const TReadResult read = sel->ReadObjects(pmProgress, "Doplnění historie", "", [&](const Ref<IGrfObject>& O) {
      if (!O) return;
      TWCEBatchObject o = WCEBatchObjectOf(*O);
      if (LevelInSet(WCELevels, o.Idt.Level) && h.ObjectData)
        o.HasData = h.ObjectData(o.Idt, o.Values, o.Counts, o.Unit);
      Objects.push_back(o);
    });
    Interrupted = read == lrAbort;
    return read == lrOK;
  };
  b.ObjectList = [] {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file = l ? l->ActiveFile(true) : nullptr;
    Ref<IjivDataSource> source = file ? file->FetchDataSource() : nullptr;
    if (source) TGrfBrw::Execute(source, GrfFileWizards, "GRF", "Grafický soubor", true, false);
  };
}

// The events' commands (application module 7): the fixed code books they need, what the code
// books' dialogs learn of the levels, their documents, and the module in the main menu.
void RegisterWCEActions() {
  TWCECodeBookHooks& h = WCECodeBookHooks();
  h.Levels = [] {
    std::vector<TWCELevelItem> levels;
    for (const tWCE_LevelRec& l : WCELevelTable) levels.push_back({l.Number, l.Name});
    return levels;
  };
  h.SlopeLevel = [](std::uint16_t Level) { return LevelInSet(WCESlopePriceLevels, Level); };
  h.LinkedCodeBooks = [](std::uint16_t Level) {
    for (const tWCE_LinkageCodebookRec& l : WCELinkageTable)
      if (l.Level == Level) return l.CodeBookNames;
    return std::vector<std::string>{};
  };
  h.Documents = [](const TGrfIdt& Key, const std::string& Database, const std::string& LinkTable, bool Editable,
                   bool AllStores) {
    TBrwDocumentLink::Execute(Key, Database, LinkTable, "", Editable, ltGrf, AllDocumentTypes,
                              AllStores ? AllDocumentSiteTypes : TDocumentSiteTypes{1u << dstLocal});
  };
  h.AnyDocument = [](const TGrfIdt& Key, const std::string& Database, const std::string& LinkTable) {
    const Ref<IDocumentLinkFile> links = AttachDocumentLinkFile("applic", Database, "", LinkTable);
    return links && links->AnyDoc(Key);
  };
  // The events that name a firm: those of the vector layer's work file (the history tables of
  // other graphic files are not open here).
  h.FirmEventCount = [](std::int32_t Firm) {
    const std::string table = UdrzbaWorkTable();
    if (table.empty()) return 0;
    TJivError error;
    const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize},
                                                               UdrzbaWorkDatabase(), table, UdrzbaWorkPassword(), error);
    if (!history) return 0;
    const std::int32_t count = history->FirmCount(Firm);
    history->Close();
    return count;
  };
  if (Ref<IMapInterface> reg = MapInterface())
    if (Ref<IDbToolsMgr> tools = reg->DbTools())
      if (Ref<ICodeBookTableMgr> books = QueryInterface<ICodeBookTableMgr>(tools->CodeBookMgr())) {
        Ref<ISysAdminMgr> sys = TablesSysAdmin();
        WCERequiredCodebooks(*books, sys ? sys->ActiveUser() : 0);
      }
  KorviWireWCEHistory();
  KorviWireWCEBatch();
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TWCEActions::StaticClassName, [g](QObject* Owner) {
    auto* m = new TWCEActions(Owner);
    m->ProcessRunning = [] { return TestGlobalFlag(gfProcessRunning); };
    m->HasActiveFile = [] {
      Ref<TLayerGRF> l = GrfLayer();
      return l && l->IsActiveFile();
    };
    m->PlaceInMenu = [g](TWCEActions& A) {
      TTbMainMenu* menu = g ? g->MainMenuBar() : nullptr;
      Ref<TMapMenuItem> browsers = menu ? menu->GetItem("BrowsersMnu") : nullptr;
      if (!browsers) return;
      browsers->Add(mikSeparator, "", -1);
      Ref<TMapMenuItem> wce = browsers->Add(mikItem, "WCE", -1);
      wce->SetCaption("Provozní a kapitálové události");
      wce->Add(mikItem, "A_WCEFirm", -1)->SetAction(A.A_WCEFirm());
      wce->Add(mikItem, "A_WCEPrice", -1)->SetAction(A.A_WCEPrice());
      wce->Add(mikItem, "A_WCELegislative", -1)->SetAction(A.A_WCELegislative());
      wce->Add(mikSeparator, "", -1);
      wce->Add(mikItem, "A_WCEHistory", -1)->SetAction(A.A_WCEHistory());
      // Past the files' placed items and before the network's, cadastre's, video's and asset
      // register's: no row above moves, and none below moves when counted from the menu's end.
      if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu")) {
        constexpr double WCEToolsMenuPosition = 2.5e6;
        tools->Add(mikSeparator, "", WCEToolsMenuPosition);
        Ref<TMapMenuItem> batch = tools->Add(mikItem, "WCE", WCEToolsMenuPosition + 1);
        batch->SetCaption("Provozní a kapitálové události");
        batch->Add(mikItem, "A_SettingWCEHistory", -1)->SetAction(A.A_SettingWCEHistory());
      }
    };
    m->BlockingModeRunning = [] {
      Ref<IMapOMD> omd = ViewOMD();
      return omd && (omd->RunningModes() & PEBatchBlockingModes()) != 0;
    };
    m->AnyEventLevel = [] { return WCELevels.any(); };
    return m;
  });
}

// The asset register in the running program: its module registered while the server enables
// it, and its hooks into the vector layer set and withdrawn with the application.
bool PEModuleEnabled() {
  TAsc* asc = MapAsc();
  return asc && asc->GetEnabledModule(amPE);
}

void KorviRegisterPEActions() {
  if (PEModuleEnabled()) RegisterPEActions();
}

void KorviWirePE() {
  // The working file of the register: the layer's, asked with the layer's own messages.
  PEWorkFileHook() = [](TPEWorkFile& File) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file;
    if (!l || !l->WorkFile(true, file) || !file) return false;
    File = {l->WorkDatabaseName(), l->WorkTableName(), l->WorkPassword()};
    return true;
  };
  TPEActionHooks& h = PEActionHooks();
  h.IsActiveFile = [] {
    Ref<TLayerGRF> l = GrfLayer();
    return l && l->IsActiveFile();
  };
  h.RunningModes = [] {
    Ref<IMapOMD> omd = ViewOMD();
    return omd ? omd->RunningModes() : TOperatingModeTypes{0};
  };
  h.SelectCount = [] {
    Ref<TLayerGRF> l = GrfLayer();
    return l ? l->SelectionCount() : 0;
  };
  h.WorkFirst = [](TGrfIdt& Idt, TPEWorkFile& File) {
    Ref<TLayerGRF> l = GrfLayer();
    if (!l || !l->IsWorkFile()) return false;
    Idt = l->WorkFirstIdt();
    File = {l->WorkDatabaseName(), l->WorkTableName(), l->WorkPassword()};
    return true;
  };
  h.AcceptAction = [](int Action, std::string& Why) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    return !app || app->AcceptAction(static_cast<TDBAction>(Action), Why);
  };
  h.ModuleEnabled = PEModuleEnabled;
  // The history's level column: the level's short name in the working file.
  PELevelNameHook() = [](std::uint16_t Level) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<INVLevels> levels = l ? l->WorkLevelObj() : nullptr;
    return levels ? levels->GetLevelShortName(Level, "", false) : std::string();
  };
  TPEHistoryMapHooks& m = PEHistoryMapHooks();
  m.Localize = [](const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file;
    if (!l || !l->WorkFile(true, file) || !file || !file->ObjectExists(Idt)) return false;
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(file->ObjectRead(Idt));
    if (!obj) return false;
    if (GrfBrwHooks().Localize) GrfBrwHooks().Localize(obj);
    return true;
  };
  m.Select = [](const std::vector<TGrfIdt>& Objects, bool) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<ISelectFile> sel = l ? l->SelectFile() : nullptr;
    if (!sel) return 0;
    sel->Make(Objects);
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    if (Ref<IViewGUI> gui = mgrs ? mgrs->ViewGUI() : nullptr) gui->RefreshControls();
    return sel->Count();
  };
  m.IgnoreOwnLock = [] {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<TLayerGrfCfg> cfg = l ? l->GrfCfg() : nullptr;
    return cfg && cfg->IgnoreOwnLock();
  };
}

// The batch lists the selected objects whose level permits the asset register, with the
// application's inventory numbers; an object's history opens read-only.
void KorviWirePEBatch() {
  TPEBatchHooks& b = PEBatchHooks();
  b.PermittedObjects = [] {
    std::vector<TGrfIdt> objects;
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    Ref<ISelectFile> sel = l && l->IsActiveFile() ? l->SelectFile() : nullptr;
    if (!app || !sel) return objects;
    sel->ReadIdts(pmProgress, "Načítání dat", "", [&](const TGrfIdt& Idt, double) {
      if (app->GetLevel(Idt.Level).PermitActions.test(dbaShowPE)) objects.push_back(Idt);
    });
    return objects;
  };
  b.InvCislo = [](const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    return app ? app->GetInvCisForPE(Idt) : std::string();
  };
  // The object browser of the active file, where the user may change the selection.
  b.ObjectList = [] {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file = l ? l->ActiveFile(true) : nullptr;
    Ref<IjivDataSource> source = file ? file->FetchDataSource() : nullptr;
    if (!source) return false;
    TGrfBrw::Execute(source, GrfFileWizards, "GRF", "Grafický soubor", true, false);
    return true;
  };
  b.ShowHistory = [](const TGrfIdt& Idt) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
    if (!app) return;
    if (!app->GetLevel(Idt.Level).PermitActions.test(dbaShowPE)) {
      MessageWarning("Akce <b>Prohlížení majetkové evidence</b> není povolena pro vrstvu " + std::to_string(Idt.Level) +
                     "!");
      return;
    }
    if (!TablesSysAdmin() || !TablesSysAdmin()->Rights() || !TablesSysAdmin()->Rights()->HasRight(PERightView)) {
      MessageWarning(PENoViewHistoryText);
      return;
    }
    TPEHistoryBrw::Execute(Idt, l->WorkTableName(), l->WorkPassword(), false, true);
  };
}

// The receiving user of an asset event: one of the users the reminders choose from.
void KorviWirePEUser() {
  PESelectUserHook() = [](std::uint32_t& User) {
    std::vector<std::uint32_t> ids;
    if (!TbrwUsersInfo::MultiSelectUser(ids, {}) || ids.empty()) return false;
    User = ids.front();
    return true;
  };
}

void KorviUnwirePE() {
  PESelectUserHook() = nullptr;
  PEBatchHooks() = TPEBatchHooks{};
  PEWorkFileHook() = nullptr;
  PEActionHooks() = TPEActionHooks{};
  PEHistoryMapHooks() = TPEHistoryMapHooks{};
  PELevelNameHook() = nullptr;
}

}  // namespace

void TKorviMapLogin::Init_AppSpecifics() {
  TGrfMapLogin::Init_AppSpecifics();
  Ref<TLayerGRF> layer = GrfLayer();
  if (!layer) return;
  // The records' coordinates come from the layer's work file, in the user's format.
  TKorviGrfDbFile::WorkFileOfLayer = []() -> Ref<IGrfFile> {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IGrfFile> file;
    return l && l->WorkFile(true, file) ? file : nullptr;
  };
  TMaskDlg::UserName = KorviMaskUserName;
  TKorviGrfDbFile::UserCoordFormat = [] {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<IMapCfgMgr> cfg = reg ? reg->As<IMapCfgMgr>(msCfg) : nullptr;
    return cfg ? cfg->CoordFormat() : cfJTSKcm;
  };
  Ref<TKorviGrfAppInterface> app = KorviAppInterfaceClass() ? KorviAppInterfaceClass()(layer->NewAppEnv())
                                                             : MakeRef<TKorviGrfAppInterface>(layer->NewAppEnv());
  // A felled tree kept from a deleted one appears when the map windows draw again, with the
  // documents and photos of the tree it was (its links copied in the work file's link table,
  // where the documents module is on).
  app->RedrawObject = [](const Ref<IGrfObject>&) {
    if (Ref<TLayerGRF> l = GrfLayer()) l->RedrawMapWindows();
  };
  app->CopyDocumentLinks = [](const std::string&, const std::string&, const std::string&, const TGrfIdt& From,
                              const TGrfIdt& To) {
    Ref<TLayerGRF> l = GrfLayer();
    Ref<IDocumentLinkFile> links = l ? l->WorkDocumentLinkFile() : nullptr;
    if (links && !links->CopyDocLinks(From, To))
      WriteLog(mtWrn, "Dokumenty pokáceného stromu " + GrfIdtText(To) + " se nepodařilo připojit.");
  };
  // The masks of the levels the program carries; the application outlives its hook.
  app->MaskDlgForLevel = [a = app.get()](std::uint16_t Level) { return KorviMaskDlgForLevel(a, Level); };
  // The cadastral area an object lies in and the names the masks show, from the cadastral areas'
  // layer when the application has it (without it the hooks stay unset).
  if (AreaLayerOf(ltCad)) {
    app->LocateCadaster = [](const Ref<IGrfObject>& Obj, double Share) {
      Ref<ILayerArea> cad = AreaLayerOf(ltCad);
      return cad ? cad->Locate(Obj, Share) : 0;
    };
    TMaskDlg::CadasterName = [](std::int32_t Number) {
      Ref<ILayerArea> cad = AreaLayerOf(ltCad);
      return cad ? cad->GetName(Number, "") : std::string();
    };
  }
  // The street names the masks show, from the street network layer (asked at each call: the
  // layers of the log-in may come after this; without the layer the name stays empty).
  TMaskDlg::StreetName = [](std::int32_t Number) {
    Ref<ILayerStn> stn = QueryInterface<ILayerStn>(LayerOf(ltStn));
    return stn ? stn->StreetName(Number) : std::string();
  };
  // The city district likewise, for the maintenance objects and the masks' district field; the
  // maintenance area's dialog chooses both from the layers' lists.
  if (AreaLayerOf(ltDst)) {
    app->LocateDistrict = [](const Ref<IGrfObject>& Obj, double Share) {
      Ref<ILayerArea> dst = AreaLayerOf(ltDst);
      return dst ? dst->Locate(Obj, Share) : 0;
    };
    TMaskDlg::DistrictName = [](std::int32_t Number) {
      Ref<ILayerArea> dst = AreaLayerOf(ltDst);
      return dst ? dst->GetName(Number, "") : std::string();
    };
  }
  for (TLayerType kind : {ltCad, ltDst}) {
    if (!QueryInterface<ILayerAreaSelect>(AreaLayerOf(kind))) continue;
    std::function<bool(std::int32_t&)> choose = [kind](std::int32_t& Number) {
      Ref<ILayerAreaSelect> l = QueryInterface<ILayerAreaSelect>(AreaLayerOf(kind));
      return l && l->Select(Number);
    };
    (kind == ltCad ? TOblastDlg::ChooseCadaster : TOblastDlg::ChooseDistrict) = choose;
  }
  // Split and join edit in the map's own line and area modes.
  app->SetEditHost(KorviMapEditHost(&GrfLayer));
  KorviWireUdrzba(*app);
  app->RegisterWCEActions = RegisterWCEActions;
  layer->SetApp(app);
  app->Activate();
  // The document browsers the layer's commands open.
  InstallDocumentBrowsers();
  // The objects' reminder links go with them when they are deleted (where the reminders are on).
  layer->ReminderLinks = [](const std::string& Database, const std::string& Table, const std::string& Password) {
    TJivError error;
    return Ref<IGrfReminderLinks>(TLinkReminderFile::Open(Database, Table, Password, error));
  };
  // The modules' object actions: the asset register's own two, the reminders' the rest.
  layer->ModuleAction = [](TDBAction Action) {
    if (Action == TPEActions::dbaShowPE || Action == TPEActions::dbaEditPE)
      TPEActions::ActionExecute(Action);
    else if (TWCEActions::IsWCEAction(Action))
      TWCEActions::ActionExecute(Action);
    else
      TReminderActions::ActionExecute(Action);
  };
  KorviWirePE();
  KorviWirePEBatch();
  KorviWirePEUser();
  // A reminder's documents: the link list of its identity in the reminder database, local
  // stores only.
  // The users a reminder can be addressed to: the accounts of the server this program carries,
  // or the users of a server elsewhere as its users-info table lists them (which it gives only
  // to administrators; its refusal is the answer then).
  UsersInfoSource() = [](std::vector<TUsersInfoItem>& Users, std::string& Error) {
    TAsc* asc = MapAsc();
    if (!asc) {
      Error = "Spojení se servrem nenavázáno";
      return false;
    }
    if (TAppServer* server = asc->ServerIsDLL() ? InProcessAppServer() : nullptr) {
      for (const TUserAccount& u : server->Store().Users())
        Users.push_back({u.UserID, u.FullName.empty() ? u.LoginName : u.LoginName + " (" + u.FullName + ")"});
      return true;
    }
    try {
      TAscUsersInfoFile info(*asc);
      for (const TUsersInfoRec& r : info.Records())
        if (r.Kind == uikUser && r.ID > 0)
          Users.push_back({static_cast<std::uint32_t>(r.ID),
                           r.Description.empty() ? r.Name : r.Name + " (" + r.Description + ")"});
    } catch (const std::exception& e) {
      Error = e.what();
      return false;
    }
    return true;
  };
  ReminderDocumentsHook() = [](const TGrfIdt& Idt, const std::string& Database, bool Editable) {
    TBrwDocumentLink::Execute(Idt, Database, ReminderDocTableName, "", Editable, ltGrf, AllDocumentTypes,
                              TDocumentSiteTypes{1u << dstLocal});
  };
}

void TKorviMapLogin::Done_AppSpecifics() {
  UninstallDocumentBrowsers();
  UsersInfoSource() = nullptr;
  if (Ref<TShellCfgRegistry> cfg = ShellCfgRegistry()) cfg->DocToolbar = nullptr;
  ReminderDocumentsHook() = nullptr;
  WCECodeBookHooks() = {};
  WCEHistoryMapHooks() = {};
  WCEActionHooks() = {};
  WCEBatchHooks() = {};
  if (Ref<TLayerGRF> layer = GrfLayer()) {
    layer->ReminderLinks = nullptr;
    layer->ModuleAction = nullptr;
    KorviUnwirePE();
    if (Ref<IGrfAppInterfaceEx> app = layer->AppEx()) app->Deactivate();
    layer->SetApp(nullptr);
  }
  TKorviGrfDbFile::WorkFileOfLayer = nullptr;
  TKorviGrfDbFile::UserCoordFormat = nullptr;
  TMaskDlg::UserName = nullptr;
  TMaskDlg::StreetName = nullptr;
  KorviUnwireUdrzba();
  TGrfMapLogin::Done_AppSpecifics();
}

void TKorviMapLogin::Init_MapGUI() {
  TGrfMapLogin::Init_MapGUI();
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui) return;
  TMapGUI* g = gui.get();
  // The maintenance's active area; the layout puts it into the view toolbars' row.
  gui->RegisterToolBar(TTbUdrzba::StaticClassName, [](QWidget* Owner) { return new TTbUdrzba(Owner); });
  gui->RegisterActionModule(TKorviActions::StaticClassName, [g](QObject* Owner) {
    auto* m = new TKorviActions(Owner);
    KorviWireActions(*m, g);
    return m;
  });
  // The camera photos where the documents are on, the reminders where their module is.
  RegisterMgrDocToolBar(*gui);
  // Its photo settings and their page go with it, loaded before the toolbar is made.
  if (Ref<TShellCfgRegistry> cfg = ShellCfgRegistry())
    cfg->DocToolbar = [] { return TTbMgrDoc::IsMgrDocEnabled() ? MgrDocCfgParticipant() : nullptr; };
  RegisterReminderToolBar(*gui);
  // The asset register where the server enables its module.
  KorviRegisterPEActions();
}

std::function<Ref<TKorviGrfAppInterface>(const Ref<IGrfAppEnv>& Env)>& KorviAppInterfaceClass() {
  static std::function<Ref<TKorviGrfAppInterface>(const Ref<IGrfAppEnv>& Env)> Class;
  return Class;
}

void InstallKorviModule() {
  InstallGrfModule();
  MapLoginClass = [] { return std::unique_ptr<TMapLogin>(new TKorviMapLogin); };
}

}  // namespace korvi


// The object actions' numbers the register's module names are the application interface's.
static_assert(korvi::dbaShowPE == korvi::TPEActions::dbaShowPE && korvi::dbaEditPE == korvi::TPEActions::dbaEditPE);
