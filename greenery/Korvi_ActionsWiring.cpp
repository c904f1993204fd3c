// The greenery commands and the summary dialog wired to the running program: the vector layer,
// its selection and modes, the main menu and the application interface of the log-in.
#include "greenery/Korvi_Actions.h"

#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/client/M_Asc.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "appserver/client/asmAppData.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEFirmBrw.h"
#include "exchange/Dlg_ImportGrfFromTxt.h"
#include "exchange/ExportGrfController.h"
#include "economics/T_WCE.h"
#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/F_AktCenUdrzbaDlg.h"
#include "greenery/maintenance/F_SestEvUdrDlg.h"
#include "greenery/maintenance/F_SpImportFromSHPDlg.h"
#include "greenery/maintenance/F_UdrzbaBrw.h"
#include "greenery/maintenance/F_UdrzbaDoWCEDlg.h"
#include "greenery/maintenance/F_ZasazeneObjUdrzbaDlg.h"
#include "greenery/maintenance/F_UdrzbaDlg.h"
#include "greenery/maintenance/F_UdrzbaExchangeDlg.h"
#include "greenery/maintenance/F_UdrzbaHmgDlg.h"
#include "greenery/maintenance/F_UdrzbaOpBrw.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/Tb_Udrzba.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "greenery/Korvi_CrossTest.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_OblastDlg.h"
#include "greenery/Korvi_SummaryDlg.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/I_NetworkLayers.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/layer/R_GrfModule.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/attributes/T_GrfAttrAppServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "selection/Dlg_GrfAttribute.h"
#include "shell/gui/MapGUI.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"

namespace korvi {

namespace {

Ref<TLayerGRF> WiredLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? Ref<TLayerGRF>(dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get())) : nullptr;
}

Ref<IKorviGrfAppInterface> KorviApp() {
  Ref<TLayerGRF> l = WiredLayer();
  return l ? QueryInterface<IKorviGrfAppInterface>(l->AppEx()) : nullptr;
}

constexpr TOperatingModeTypes ViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

void WireSummaryEnv() {
  TSummaryEnv& e = TSummaryDlg::Env();
  e.App = []() -> Ref<IGrfAppInterfaceEx> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->AppEx() : nullptr;
  };
  e.ActiveFile = []() -> Ref<IGrfFile> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->ActiveFile(true) : nullptr;
  };
  e.Selection = []() -> Ref<ISelectFile> {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->SelectFile() : nullptr;
  };
  e.SelectedCount = [] {
    Ref<TLayerGRF> l = WiredLayer();
    Ref<ISelectFile> s = l ? l->SelectFile() : nullptr;
    return s ? s->Count() : 0;
  };
  e.PreselectedAllowed = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->WorkCount() == 1 && l->WorkFirstIdt().Kind == 3;
  };
  e.PreselectedArea = []() -> Ref<IGrfObject> {
    Ref<TLayerGRF> l = WiredLayer();
    Ref<IGrfFile> f = l ? l->ActiveFile(true) : nullptr;
    Ref<IGrfObject> o = f ? f->ObjectReadGrf(l->WorkFirstIdt()) : nullptr;
    return o && o->Kind() == 3 ? o : nullptr;
  };
  // The areas of the summary are chosen in the areas' list, as the masks choose them.
  e.ChooseOblast = [](std::int32_t& Number) {
    Ref<IKorviGrfAppInterface> app = KorviApp();
    auto* korvi = dynamic_cast<TKorviGrfAppInterface*>(app.get());
    return korvi && TOblastBrw::VyberCislo(korvi, Number);
  };
  e.VypocetVymer = [](const Ref<IGrfObject>& Obj, TCarryRec& Carry) {
    if (Ref<IKorviGrfAppInterface> app = KorviApp()) app->VypocetVymer(Obj, Carry);
  };
}

// The sharing libraries' folders of the connection file ("share-dll-path"), a relative one counted
// from the program's folder.
TKorviShareDlls ProgramShareDlls() {
  TKorviShareDlls r;
  const std::string exe = ExeFileName();
  r.BaseDir = ExeDir(exe);
  TConnectionCfg cfg;
  try {
    ReadConnectionFile(ConnectionFileName(exe), cfg);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Knihovny sdílení: ") + e.what());
  }
  r.Folders = cfg.ShareDllPath;
  return r;
}

// One area record of an area table, as the surfaces' object actions edit it.
class TKorviUdrzbaArea : public IKorviUdrzbaArea {
public:
  TKorviUdrzbaArea(Ref<IUdrzbaFile> Db, const TUdrzbaRec& Rec) : FDb(std::move(Db)), FRec(Rec) {}
  ~TKorviUdrzbaArea() override { FDb->Close(); }
  std::int32_t Id() override { return FRec.Id; }
  std::int32_t Firm() override { return FRec.Firm; }
  std::string Nazev() override { return FRec.Nazev; }
  std::string FirmName() override { return FDb->GetNameFirm(FRec.Firm); }
  std::string DatabaseName() override { return FDb->FetchDatabaseName(); }
  std::string TableName() override { return FDb->FetchTableName(); }
  std::string Password() { return FDb->FetchPassword(); }
  bool Write() override { return FDb->WriteRec(FRec, true, true); }
  TUdrzbaRec& Rec() { return FRec; }

private:
  Ref<IUdrzbaFile> FDb;
  TUdrzbaRec FRec;
};

// Every map window draws its selection again.
void RedrawSelections() {
  if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawSelect();
}

Ref<ILayerGrfApp> AppLayer(TKorviGrfAppInterface* App) {
  return App && App->Env() ? App->Env()->LayerGrf() : nullptr;
}

const TjivTableOpenOptions UdrzbaReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

void KorviWireUdrzba(TKorviGrfAppInterface& App) {
  TKorviGrfAppInterface* a = &App;
  TUdrzbaEnv& env = UdrzbaEnv();
  env.UseUdrzba = [a] { return a->Cfg().UseUdrzba; };
  env.UdrzbaName = [a] { return a->Cfg().UdrzbaName; };
  env.WorkDatabaseName = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    return l ? l->WorkDatabaseName() : std::string();
  };
  env.WorkTableName = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    return l ? l->WorkTableName() : std::string();
  };
  env.WorkPassword = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    return l ? l->WorkPassword() : std::string();
  };
  env.FilePassword = [a](const std::string& Table) {
    Ref<ILayerGrfApp> l = AppLayer(a);
    Ref<ILayerGrfCfgApp> cfg = l ? l->AppCfg() : nullptr;
    return cfg ? cfg->FilePassword(Table) : std::string();
  };
  // An object's value of a code book is at the book's place in its level's linkage.
  env.CodeValueMatches = [](std::uint16_t Level, const std::string& CodeBook, std::int32_t Value,
                            const tWCE_ValuesCodebook& Values) {
    for (const tWCE_LinkageCodebookRec& l : WCELinkageTable) {
      if (l.Level != Level) continue;
      for (std::size_t i = 0; i < l.CodeBookNames.size() && i < Values.size(); ++i)
        if (SameText(l.CodeBookNames[i], CodeBook)) return Values[i] == Value;
    }
    return false;
  };
  // The maintenance records read the levels the asset events declare (none while their module is
  // off), the levels' attribute databases in the work file and the objects' asset data there.
  env.RecordsParams = [a](TSEUCompileParams& P) {
    P.MaintenanceLevels = UdrzbaLevels;
    P.WCEDataLevels = WCELevels;
    P.SlopeQuantityLevels = WCESlopePriceLevels;
    P.HasDatabase = [a](std::uint16_t Level) { return bool(a->PrimaryWorkDatabase(Level, true, false)); };
    P.ObjectData = [a](const Ref<IGrfObject>& Obj, tWCE_ValuesCodebook& Values, TWCE_CountUnitsMeasure& Slopes) {
      const Ref<IDbFile> db = Obj ? a->PrimaryWorkDatabase(Obj->Level(), true, false) : nullptr;
      if (!db) return false;
      std::vector<std::uint8_t> buf(db->RecordSize());
      if (!db->Read(Obj->Idt(), buf.data(), false)) return false;
      tWCE_UnitMeasure unit = twceUM_All;
      const bool read = a->GetDataForWCEFromDbRec(buf.data(), &Values, &Slopes, &unit);
      db->FetchDataSource()->RecordNullDynFields(buf.data());
      return read;
    };
    P.ReadSelected = [a](std::uint8_t Kind, std::uint16_t Level, const TMapRectF& Rect, const TGrfReadProc& Proc) {
      Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(AppLayer(a));
      Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
      if (!sel) return lrOK;
      return sel->ReadObjectsRect(pmNone, "", TGrfKinds{Kind}, {Level}, Rect, TMapSpread{}, Proc);
    };
  };
  env.SelectedCount = [a] {
    Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(AppLayer(a));
    Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
    return sel ? static_cast<int>(sel->Count()) : 0;
  };
  // The objects a maintenance touches become the selection of the active file.
  env.SelectObjects = [](const std::vector<TGrfIdt>& Found, bool Join, TMapRectF& Rect) {
    Ref<TLayerGRF> l = WiredLayer();
    const Ref<IjivManager> jiv = TablesJIV();
    if (!l || !jiv || !l->IsActiveFile()) return false;
    const Ref<ISelectFile> found = TSelectFile::Create();
    found->Assign(jiv->DefaultSession(), l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(), true);
    for (const TGrfIdt& idt : Found) found->Insert(idt, 1.0);
    if (Ref<ISelectFile> current = Join ? l->SelectFile() : nullptr) found->Disjunction(current);
    Rect = found->Rect(0);
    l->SetSelectFile(found);
    l->RefreshControls();
    RedrawSelections();
    return true;
  };
  WCELevelNameLookup = [](std::uint16_t Level) {
    for (const tWCE_LevelRec& l : WCELevelTable)
      if (l.Number == Level) return l.Name;
    return std::string();
  };
  // A new surface takes the look of its area in the work file.
  App.UdrzbaAreaLook = [](std::int32_t Area, const Ref<IGrfObject>& Obj) {
    TJivError error;
    const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(UdrzbaReadOptions, error);
    if (!areas) return false;
    const bool applied = areas->GetObject(Area, UdrzbaSurfaceLevel, Ref<IMapObject>(Obj));
    areas->Close();
    return applied;
  };
  App.Udrzba.OpenArea = [](const std::string& Database, const std::string& Table, const std::string& Password,
                           std::int32_t Id) -> std::unique_ptr<IKorviUdrzbaArea> {
    const Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return nullptr;
    TJivError error;
    Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(UdrzbaReadOptions, TUdrzbaFile::TableInfo(), jiv->DefaultSession(),
                                               Database, Table + UdrzbaSuffix, Password, error);
    TUdrzbaRec rec;
    if (!areas || !areas->ReadRec(Id, rec, true)) {
      if (areas) areas->Close();
      return nullptr;
    }
    return std::make_unique<TKorviUdrzbaArea>(areas, rec);
  };
  App.Udrzba.AreaDlg = [](IKorviUdrzbaArea& Area, int Mode) {
    auto* area = dynamic_cast<TKorviUdrzbaArea*>(&Area);
    if (!area) return false;
    return TUdrzbaDlg::Execute(area->Rec(), "", area->DatabaseName(), TUdrzbaFile::GrfTableNameOf(area->TableName()),
                               area->Password(), Mode, false);
  };
  // The operations of a surface's area, edited in the work file.
  App.Udrzba.OperationsBrw = [](IKorviUdrzbaArea& Area) {
    auto* area = dynamic_cast<TKorviUdrzbaArea*>(&Area);
    const Ref<IjivManager> jiv = TablesJIV();
    if (!area || !jiv) return;
    TUdrzbaOpBrw::Execute(area->Id(), area->Firm(), true, area->Password(),
                          TUdrzbaFile::GrfTableNameOf(area->TableName()), area->DatabaseName(), jiv->DefaultSession(),
                          TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize},
                          area->FirmName(), area->Nazev());
  };
  // The list of areas deletes an area's objects from the work file and edits its surfaces' look.
  TUdrzbaBrwHooks& brw = UdrzbaBrwHooks();
  brw.WorkFile = [a]() -> Ref<IGrfFile> {
    Ref<ILayerGrfApp> l = AppLayer(a);
    Ref<IGrfFile> f;
    return l && l->WorkFile(true, f) ? f : nullptr;
  };
  brw.DeleteOneObject = [](const Ref<IGrfObject>& Obj) {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->DeleteOneObject(Obj);
  };
  brw.RedrawSelect = [] {
    IMapWindows* windows = ViewMapWindows();
    if (IMapWindow* w = windows ? windows->Active() : nullptr) w->RedrawSelect();
  };
  // The look is edited as a style: the frame offers the style attributes, and its definitions
  // are those of the style file.
  brw.AttributeDlg = [](const Ref<IGrfObject>& Obj) {
    Ref<TLayerGRF> l = WiredLayer();
    const Ref<IGrfAttrServices> services = GrfAttrServices();
    if (!l || !services) return false;
    return TGrfAttributeDlg::Execute(services, l->ActiveDatabaseName(), "Styles", true, Ref<IMapObject>(Obj));
  };
  brw.SurfaceLevelName = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    if (!l || !a->Env() || !l->IsWorkFile()) return std::string();
    const Ref<IMapObject> def = a->Env()->Definition(
        ltGrf, TJivFullName::Make(l->WorkDatabaseName(), l->WorkTableName(), l->WorkPassword()), 128, 0, 0);
    auto* levels = dynamic_cast<IObjLevels*>(def.get());
    return levels ? levels->GetLevelShortName(UdrzbaSurfaceLevel, "") : std::string();
  };
  // The levels an operation may be for, and whether prices differ by slope.
  env.LevelTable = [] { return UdrzbaLevelTable; };
  env.SlopePriced = [] { return WCESlopePriceLevels.any(); };
  // The working list's changes need the application's file access to the maintenance databases.
  TUdrzbaBrw::FileAccess = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    std::string log;
    return l && a->FileAccessApp(l->WorkTableName(), 1, log);
  };
  // The maintenance toolbar keeps the active area.
  TUdrzbaToolBarHooks& bar = UdrzbaToolBarHooks();
  bar.ActiveTableName = [a] {
    Ref<ILayerGrfApp> l = AppLayer(a);
    return l && l->IsActiveFile() ? l->ActiveTableName() : std::string();
  };
  bar.ActiveLevel = [a]() -> std::uint16_t {
    Ref<ILayerGrfApp> l = AppLayer(a);
    Ref<ILayerGrfCfgEx> cfg = l ? QueryInterface<ILayerGrfCfgEx>(l->Cfg()) : nullptr;
    return cfg ? cfg->ActiveLevel() : 0;
  };
  bar.ActiveFile = [a]() -> Ref<IGrfFile> {
    Ref<ILayerGrfApp> l = AppLayer(a);
    Ref<IGrfFile> f;
    return l && l->ActiveFile(true, f) ? f : nullptr;
  };
  bar.SelectCount = [a] {
    Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(AppLayer(a));
    Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
    return sel ? sel->Count() : 0;
  };
  bar.Selected = [a] {
    std::vector<TGrfIdt> r;
    Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(AppLayer(a));
    if (Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr)
      sel->ReadIdts(pmProgress, "Výběr objektů", "", [&](const TGrfIdt& Idt, double) { r.push_back(Idt); });
    return r;
  };
  bar.ClearSelection = [] {
    Ref<TLayerGRF> l = WiredLayer();
    if (Ref<ISelectFile> sel = l ? l->SelectFile() : nullptr) sel->Clear();
    RedrawSelections();
  };
  bar.SetSelection = [](const std::vector<TGrfIdt>& Found, bool Join) {
    Ref<TLayerGRF> l = WiredLayer();
    const Ref<IjivManager> jiv = TablesJIV();
    if (!l || !jiv || !l->IsActiveFile()) return;
    const Ref<ISelectFile> found = TSelectFile::Create();
    found->Assign(jiv->DefaultSession(), l->ActiveDatabaseName(), l->ActiveTableName(), l->ActivePassword(), true);
    for (const TGrfIdt& idt : Found) found->Insert(idt, 1.0);
    if (Ref<ISelectFile> current = Join ? l->SelectFile() : nullptr) found->Disjunction(current);
    l->SetSelectFile(found);
    l->RefreshControls();
    RedrawSelections();
  };
  bar.ViewSelection = [a] {
    Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(AppLayer(a));
    Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* w = windows ? windows->Active() : nullptr;
    Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
    if (!sel || !pr) return;
    const Ref<IMapViewMgrs> mgrs = ViewMgrs();
    TMapScaleRange range = mgrs && mgrs->ViewControl() ? mgrs->ViewControl()->ViewScaleRange() : TMapScaleRange{};
    if (range.Min <= 1) range.Min = 1;
    pr->SetProjection(ViewMonitorResolution(), MapRectScale(sel->Rect(pr->Rotation()), 1.05), range);
    w->RedrawMap();
    w->Memory("výběr objektů údržby", 370, wzIgnore);
  };
  bar.RedrawFiltered = [] {
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* w = windows ? windows->Active() : nullptr;
    Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
    if (!pr) return;
    pr->SetProjection(pr->ClientDpi(), pr->Center(), pr->Scale(), pr->Rotation());
    w->RedrawMap();
    w->Memory("filtrovat", 381, wzIgnore);
  };
  bar.ActiveFilter = [a] { return a->ActiveFilter(); };
  bar.SetActiveFilter = [a](const std::string& Filter) { a->SetActiveFilter(Filter); };
  bar.FileAccess = [a](const std::string& Table) {
    std::string log;
    return a->FileAccessApp(Table, 1, log);
  };
  App.ActiveUdrzbaArea = [] {
    TTbUdrzba* t = TTbUdrzba::Instance();
    return t ? t->AktivniUdrzba() : 0;
  };
  App.Udrzba.SetActiveArea = [](std::int32_t Id) {
    if (TTbUdrzba* t = TTbUdrzba::Instance()) t->SetAktivniUdrzba(Id);
  };
  App.SpecialName = [](const std::string& FieldName, std::int32_t Number) {
    if (SameText(FieldName, "Firm")) {
      TWCEFirmRec firm;
      return TWCEFirmBrw::Find(Number, firm, false) ? firm.Nazev : std::string();
    }
    // A record's maintenance area is one of the maintenance graphic file's.
    const std::string udrzba = UdrzbaGrfName();
    return TUdrzbaBrw::DodejNazev(Number, "", udrzba, UdrzbaFilePassword(udrzba));
  };
  App.SpecialPick = [](const std::string& FieldName, std::int32_t& Number) {
    return SameText(FieldName, "Firm") ? TWCEFirmBrw::Vyber(Number) : TUdrzbaBrw::Vyber(Number, true);
  };
}

void KorviUnwireUdrzba() {
  UdrzbaEnv() = TUdrzbaEnv{};
  TUdrzbaBrw::FileAccess = nullptr;
  UdrzbaBrwHooks() = TUdrzbaBrwHooks{};
  UdrzbaToolBarHooks() = TUdrzbaToolBarHooks{};
  WCELevelNameLookup = nullptr;
}

void KorviWireActions(TKorviActions& M, TMapGUI* Gui) {
  WireSummaryEnv();
  TKorviCrossTestDlg::Install();
  M.App = [] { return KorviApp(); };
  // The server's applications and the shared-files layer, for the contracts call.
  M.ServerApplications = [] {
    TAsc* asc = MapAsc();
    return asc && asc->Connected() ? asc->AppList() : std::string();
  };
  M.AppRegistrationName = [](const std::string& App) {
    TAsc* asc = MapAsc();
    return asc && asc->Connected() ? asc->AppNameOf(App) : std::string();
  };
  M.LayerEnabled = [](int Kind) {
    TAsc* asc = MapAsc();
    TApplicationData* app = asc ? asc->App() : nullptr;
    return app && Kind > ltNone && Kind <= ltSap &&
           (TextToLayerSet(app->EnabledLayersText()) & LayerBit(static_cast<TLayerType>(Kind))) != 0;
  };
  M.ShareDlls = ProgramShareDlls();
  M.WorkTableName = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l ? l->WorkTableName() : std::string();
  };
  M.HasWorkFile = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->IsWorkFile();
  };
  M.HasActiveFile = [] {
    Ref<TLayerGRF> l = WiredLayer();
    return l && l->IsActiveFile();
  };
  M.RunningModes = []() -> std::uint64_t {
    Ref<IMapOMD> omd = ViewOMD();
    return omd ? omd->RunningModes() : 0;
  };
  M.SummaryDlg = [](Ref<IGrfObject>& Area, bool& EditArea) { TSummaryDlg::Execute(Area, EditArea); };
  M.BrwUdrzba = [] { TUdrzbaBrw::Execute(); };
  // The point-field import of the active file; a level with a primary database is asked about.
  // The map shows what it brought as soon as the dialog closes.
  M.ImportBodovehoPole = [] {
    TImportGrfFromTxtDlg::Execute(true, false);
    if (Ref<TLayerGRF> l = WiredLayer()) l->RedrawMapWindows();
  };
  // The special import of the Lomnov passport into the work file; the map shows what it brought
  // once the dialog closes.
  SpImportProgramSite() = [] {
    TSpImportSite s;
    s.WorkFile = []() -> Ref<IGrfFile> {
      Ref<TLayerGRF> l = WiredLayer();
      Ref<IGrfFile> f;
      return l && l->WorkFile(true, f) ? f : nullptr;
    };
    s.LevelDb = [](std::uint16_t Level) -> Ref<IKorviGrfDbFile> {
      Ref<TLayerGRF> l = WiredLayer();
      Ref<IGrfAppInterfaceEx> app = l ? l->AppEx() : nullptr;
      Ref<IDbFile> db = app ? app->PrimaryWorkDatabase(Level, true, true) : nullptr;
      return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
    };
    s.LastError = [] {
      Ref<IjivManager> jiv = TablesJIV();
      return jiv ? jiv->LastErrorStr() : std::string();
    };
    s.ArchiveBegin = [](const std::string& Caption, const std::string& Database) {
      if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryBegin(Caption, Database);
    };
    s.ArchiveEnd = [] {
      if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryEnd();
    };
    s.ServerTime = [] {
      Ref<IAsc> asc = TablesASC();
      return asc ? asc->ServerTime() : Now();
    };
    s.ActiveUser = [] {
      Ref<ISysAdminMgr> sys = TablesSysAdmin();
      return sys ? static_cast<std::int32_t>(sys->ActiveUser()) : 0;
    };
    s.CodeText = [](const std::string& Book, std::int64_t Code) {
      Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
      return books ? books->GetText(Book, Code) : std::string();
    };
    s.Ask = [](const std::string& Question) { return MessageQuestion(Question); };
    // An object's city district and cadastral area (where at least half of it lies) and its
    // street place, from those layers while the log-in has them.
    const auto layerOf = [](TLayerType Kind) -> Ref<IInterface> {
      Ref<TMapInterface> reg = MapRegistry();
      Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
      return layers ? Ref<IInterface>(layers->GetLayer(Kind)) : nullptr;
    };
    if (QueryInterface<ILayerArea>(layerOf(ltDst)))
      s.LocateDistrict = [layerOf](const Ref<IGrfObject>& Obj) {
        Ref<ILayerArea> dst = QueryInterface<ILayerArea>(layerOf(ltDst));
        return dst ? dst->Locate(Obj, 0.5) : 0;
      };
    if (QueryInterface<ILayerArea>(layerOf(ltCad)))
      s.LocateCadaster = [layerOf](const Ref<IGrfObject>& Obj) {
        Ref<ILayerArea> cad = QueryInterface<ILayerArea>(layerOf(ltCad));
        return cad ? cad->Locate(Obj, 0.5) : 0;
      };
    if (QueryInterface<ILayerStn>(layerOf(ltStn)))
      s.FindStreet = [layerOf](const Ref<IGrfObject>& Obj, TSpStreetPlace& Place) {
        Ref<ILayerStn> stn = QueryInterface<ILayerStn>(layerOf(ltStn));
        TStnLocation at;
        if (!stn || !stn->FindLocation(Obj, true, at)) return false;
        Place.Street = at.StreetNumber;
        Place.Crossing1 = at.Lap.Crossing1;
        Place.Crossing2 = at.Lap.Crossing2;
        return true;
      };
    return s;
  };
  M.SpImportFromSHP = [] {
    TSpImportFromSHPDlg::Execute();
    if (Ref<TLayerGRF> l = WiredLayer()) l->RedrawMapWindows();
  };
  M.BrwUdrzbaOp = [](const std::string& Name, const std::string& Password) { TUdrzbaOpBrw::Review(Name, Password); };
  // The overview of operations opens the maintenance file with the password the layer's
  // configuration holds for it.
  M.GrfPassword = [](const std::string& TableName) {
    Ref<TLayerGRF> l = WiredLayer();
    Ref<ILayerGrfCfgApp> cfg = l ? l->AppCfg() : nullptr;
    return cfg ? cfg->FilePassword(TableName) : std::string();
  };
  // The maintenance schedule and the maintenance areas moved to and from files in a folder of this
  // computer, opened in the program's local engine.
  TUdrzbaHmgDlg::LocalSession = [] { return GrfLocalSessionName(); };
  M.ExportHMG = [] { TExportHMGDlg::Execute(); };
  M.ImportHMG = [] { TImportHMGDlg::Execute(); };
  TUdrzbaExchangeDlg::UsersInfoAllowed = [] {
    TAsc* asc = MapAsc();
    TAscRightsSets sets;
    std::string error;
    return asc && asc->UserRightsSets(sets, error) && sets.Administrator;
  };
  TUdrzbaExchangeDlg::UsersInfoExport = [](const std::string& FileName) {
    TAsc* asc = MapAsc();
    if (!asc) return false;
    try {
      TAscUsersInfoFile file(*asc);
      return ExportInfoFile(file, FileName);
    } catch (const Exception&) {
      return false;
    }
  };
  TUdrzbaExchangeDlg::UsersInfoImport = [](const std::string& FileName) {
    TAsc* asc = MapAsc();
    if (!asc) return false;
    try {
      TAscUsersInfoFile file(*asc);
      return ImportInfoFile(file, FileName);
    } catch (const Exception&) {
      return false;
    }
  };
  M.SestavaEvidenceUdrzby = [] { TSEUDlg::Execute(); };
  M.NastaveniPKUDleUdrzby = [] { TUdrzbaDoWCEDlg::Execute(); };
  M.AktCenUdrzby = [] { TAktCenUdrzbaDlg::Execute(); };
  M.ZasazeneObjekty = [](TMapRectF& Rect) { return TZasazeneObjUdrzbouDlg::Execute(Rect); };
  // The map shown at a rectangle with its current view settings, kept in the window's view memory.
  M.ShowRect = [](const TMapRectF& Rect, const std::string& Caption) {
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* w = windows ? windows->Active() : nullptr;
    Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
    if (!pr) return;
    const Ref<IMapViewMgrs> mgrs = ViewMgrs();
    TMapScaleRange range = mgrs && mgrs->ViewControl() ? mgrs->ViewControl()->ViewScaleRange() : TMapScaleRange{};
    if (range.Min <= 1) range.Min = 1;
    pr->SetProjection(ViewMonitorResolution(), MapRectScale(Rect, 1.05), range);
    w->RedrawMap();
    w->Memory(Caption, 370, wzIgnore);
  };
  M.ExportUdrzba = [] { TExportUdrzbaDlg::Execute(); };
  M.ImportUdrzba = [] { TImportUdrzbaDlg::Execute(); };
  M.EndViewModes = [] {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd) return false;
    while (omd->ActiveMode() != omNone && (ModeBit(omd->ActiveMode()) & ViewModes) != 0)
      if (!omd->ModeDeactivate(omd->ActiveMode())) return false;
    return true;
  };
  TKorviActions* m = &M;
  M.DrawArea = [m](const Ref<IGrfObject>& Area) {
    Ref<IMapOMD> omd = ViewOMD();
    if (!omd || !omd->ModeActivate(omEditArea, dbaGrfEdit)) return false;
    Ref<IOMEdit> mode = QueryInterface<IOMEdit>(omd->GetRunningMode(omEditArea));
    if (!mode) return false;
    if (Area) mode->SetGrfObject(Area);
    mode->SetAllowEmpty(true);
    QPointer<TKorviActions> guard(m);
    mode->PutCallBack([guard](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
      if (guard) guard->AreaDrawn(Ok, Obj);
    });
    return true;
  };
  M.PlaceInMenu = [Gui](TKorviActions& A) {
    TTbMainMenu* menu = Gui ? Gui->MainMenuBar() : nullptr;
    if (!menu) return;
    A.PlaceMenus([menu](const std::string& Tag) { return menu->GetItem(Tag); });
  };
}

}  // namespace korvi
