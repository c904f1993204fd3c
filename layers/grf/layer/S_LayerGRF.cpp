#include "layers/grf/layer/S_LayerGRF.h"

#include "layers/grf/actions/A_LayerGrf.h"
#include "modes/O_Print.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "config/Ed_InputEdit.h"
#include "config/Tw_LayerDisplay.h"
#include "base/R_Log.h"
#include "base/T_Common.h"
#include "dbaccess/R_JIV.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "dbaccess/tables/S_LockFile.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "ui/R_Progress.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/S_GRFCache.h"
#include "rtl/SysUtils.h"
#include "economics/S_CompanyFile.h"
#include "selection/S_SelectFile.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "selection/Tb_ActiveDrawMask.h"
#include "modes/edit/Tb_ActiveLevel.h"

namespace korvi {

// A kept selection opened by name; one whose table is gone is an empty mask (nothing inside it).
TSelectFileOpener SelectFileOpener = [](const std::string& DatabaseName, const std::string& SelectTable,
                                        const std::string& TableName, const std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? TSelectFile::Open(jiv->DefaultSession(), DatabaseName, SelectTable, TableName, Password) : nullptr;
};

namespace {
std::vector<std::pair<std::string, TGrfLayerRegistration>>& Registrations() {
  static std::vector<std::pair<std::string, TGrfLayerRegistration>> r;
  return r;
}
}  // namespace

void AddGrfLayerRegistration(const std::string& Name, TGrfLayerRegistration Registration) {
  for (auto& r : Registrations())
    if (r.first == Name) {
      r.second = std::move(Registration);
      return;
    }
  Registrations().emplace_back(Name, std::move(Registration));
}

std::vector<std::string> GrfLayerRegistrations() {
  std::vector<std::string> out;
  for (const auto& r : Registrations()) out.push_back(r.first);
  return out;
}

namespace {

bool InScaleRange(const TMapScaleRange& Range, double Scale) {
  return Range.Min <= Scale && (Range.Max == 0 || Scale <= Range.Max);
}

// Two empty names are the same file; one empty name never matches.
bool SameTableName(const std::string& A, const std::string& B) { return A.empty() ? B.empty() : AnsiSameText(A, B); }

Ref<IGrfObjectCache> Cache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

Ref<ISysAdminMgr> SysAdmin() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->SysAdmin() : nullptr;
}

}  // namespace

// --- the executor ---------------------------------------------------------------------------------

Ref<IGrfObject> TGrfExecutive::GetObj(std::uint8_t Kind) {
  if (Kind < 1 || Kind > 9) return nullptr;
  if (!FObj[Kind]) {
    FObj[Kind] = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
    if (Kind == 2) FLine = QueryInterface<IGrfLine>(FObj[Kind]).get();
  }
  return FObj[Kind];
}

// --- the work files' view of the layer ------------------------------------------------------------

class TLayerGRF::TWorkHost : public IGrfWorkHost {
public:
  explicit TWorkHost(TLayerGRF& Layer) : FLayer(Layer) {}
  bool IsActiveFile() override { return FLayer.IsActiveFile(); }
  std::string ActiveTableName() override { return FLayer.ActiveTableName(); }
  // The selection as it stands, and bound to the active file.
  Ref<ISelectFile> Selection() override { return FLayer.FSelectFile; }
  Ref<ISelectFile> SelectFile() override { return FLayer.SelectFile(); }
  std::string FilePassword(const std::string& TableName) override { return FLayer.FilePassword(TableName); }
  Ref<IGrfFileCfg> FileCfg(const std::string& TableName) override {
    const Ref<TLayerGrfCfg>& cfg = FLayer.FGrfCfg;
    return cfg ? cfg->GetFileCfg(cfg->GetFileIndex(TableName)) : nullptr;
  }
  std::string LayerDatabaseName() override { return FLayer.LayerDatabaseName(); }
  Ref<IInterface> Definition(const TJivFullName& Table, TGrfKind Kind) override {
    return FLayer.Definition(Table, Kind, 0, 0);
  }
  void RefreshControls() override { FLayer.RefreshControls(); }
  bool ModuleEnabled(int Module) override { return FLayer.ModuleEnabled(Module); }

private:
  TLayerGRF& FLayer;
};

// --- the layer ------------------------------------------------------------------------------------

namespace {

// The shell's services for the base application interface. The layer owns the interface, which
// owns these services: the layer outlives them.
class TLayerAppEnv : public virtual IGrfAppEnv, public virtual TInterfacedObject {
public:
  explicit TLayerAppEnv(TLayerGRF* Layer) : FLayer(Layer) {}
  Ref<ILayerGrfApp> LayerGrf() override { return Ref<ILayerGrfApp>(FLayer); }
  Ref<IAsc> Asc() override { return TablesASC(); }
  bool LayerEnabled(TLayerType Layer) override { return LayerExists(Layer); }
  bool SyncTableAccess(const std::string& DatabaseName, const std::string& TableName, bool Write,
                       std::string& LogText) override {
    TAsc* asc = MapAsc();
    if (!asc) return true;
    if (!Write) return true;
    return asc->SyncTableAccess(DatabaseName, TableName, LogText, true);
  }
  int MapWindowCount() override {
    Ref<IViewGUI> gui = ViewGUIMgr();
    IMapWindows* w = gui ? gui->MapWindows() : nullptr;
    return w ? w->Count() : 0;
  }
  int GUIKind() override { return 0; }
  // What runs decides which commands may start (none while an editing mode runs).
  TOperatingModeTypes RunningModes() override {
    Ref<IMapOMD> omd = ViewOMD();
    return omd ? omd->RunningModes() : 0;
  }
  TOperatingModeType ActiveMode() override {
    Ref<IMapOMD> omd = ViewOMD();
    return omd ? omd->ActiveMode() : omNone;
  }
  std::uint32_t ActiveUser() override {
    Ref<ISysAdminMgr> admin = SysAdmin();
    return admin ? admin->ActiveUser() : 0;
  }
  std::vector<std::uint32_t> UserGroups(std::uint32_t) override { return {}; }
  bool HasRight(const std::string& KeyPath) override {
    Ref<ISysAdminMgr> admin = SysAdmin();
    Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
    return rights && rights->HasRight(KeyPath);
  }
  TDateTime RightsUpdateTime() override { return 0; }
  Ref<IMapObject> Definition(TLayerType Layer, const TJivFullName& Table, std::uint8_t Kind, std::int32_t Specif,
                             std::int32_t Number) override {
    Ref<IGrfObjectCache> cache = Cache();
    return cache ? cache->CreateDefinition(Layer, Table, Kind, Specif, Number, true) : nullptr;
  }
  void UpdateDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                        std::int32_t Specif, std::int32_t Number) override {
    if (Ref<IGrfObjectCache> cache = Cache()) cache->UpdateDefinition(DatabaseName, TableName, Kind, Specif, Number);
  }
  bool ClipboardHasFormat(const std::string& Format) override {
    if (!QGuiApplication::instance()) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromStdString(Format));
  }
  bool ClipboardHasGrfObjects() override { return ClipboardHasFormat(TMapObjects::ClipFormat()); }
  int LockState(const std::string&, const std::string&, const TGrfIdt&) override { return 0; }
  // The areas of influence, when their layer is there with its drawing.
  static Ref<ILayerSec> SectorLayer() {
    Ref<ILayerMgr> layers = ObjLayerMgr();
    return layers ? QueryInterface<ILayerSec>(layers->GetLayer(ltSec)) : nullptr;
  }
  bool SectorLayerExists() override {
    Ref<ILayerSec> sec = SectorLayer();
    return sec && sec->SectorsExist();
  }
  bool SectorLocate(const TMapCoordF& Point, std::string& AreaName, bool& HasRight) override {
    Ref<ILayerSec> sec = SectorLayer();
    const std::int32_t number = sec ? sec->LocateSector(Point) : 0;
    if (number == 0) return false;
    AreaName = sec->SectorName(number, "");
    HasRight = sec->HasRight(number);
    return true;
  }
  // The code books of the log-in: the database tools manager's, while it is active.
  Ref<ICodeBookMgr> CodeBooks() override { return CurrentCodeBookMgr(); }
  Ref<ICodeBookTableMgr> CodeBookTable() override {
    Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
    return Ref<ICodeBookTableMgr>(dynamic_cast<ICodeBookTableMgr*>(books.get()));
  }
  // The companies of a code book as the styles name them; none while the company module is off
  // or its table is missing.
  TAppCompanyItems ReadCompanies(const std::string& CodeBook) override {
    TAppCompanyItems items;
    Ref<IAsc> asc = TablesASC();
    if (!asc || !asc->GetEnabledModule(amCompany)) return items;
    TJivError error;
    Ref<ICompanyFile> f = TCompanyFile::PublicOpen(asc->GetAppModuleProxy(amCompany), CompanyTableName, "", error);
    if (!f) return items;
    f->ReadRecords(pmNone, "", CodeBook, "", [&](const TCompanyRec& R) {
      items.push_back({static_cast<std::int32_t>(R.Id), R.Name, R.CodeBookCaption});
    });
    f->Close();
    return items;
  }
  Ref<IArchiveMgr> Archive() override { return TablesArchive(); }
  // The actions of the application's modules (the reminders') are the modules' own.
  void ModuleActionExecute(TDBAction Action) override {
    // The hit-parcel searches are the parcel layer's, which sets their openers while active.
    if (Action == dbaLots || Action == dbaListLots) {
      const auto it = LayerGrfProgramOpeners().find(DbActionDef(Action).Name);
      if (it != LayerGrfProgramOpeners().end() && it->second) it->second();
      return;
    }
    if (FLayer->ModuleAction) FLayer->ModuleAction(Action);
  }
  bool CreationAttributes(const std::string& Section, TGrfAttrs& Attrs) override {
    return GrfCreationAttributes(Section, Attrs);
  }
  std::string SessionValue(const std::string& Section, const std::string& Name) override {
    Ref<IMapCfgStorage> dyn = MapCfgDyn();
    return dyn ? dyn->ReadString(Section, Name, "") : std::string();
  }
  // The active file's settings take its new levels (the levels' order is what is drawn: a level
  // missing there is never drawn), then the work files, the display tool window and the
  // active-level toolbar follow.
  void ActiveLevelsChanged() override {
    if (Ref<TLayerGrfCfg> cfg = FLayer->GrfCfg()) {
      if (Ref<IGrfFileCfg> active = cfg->ActiveFileCfg()) active->Update();
      cfg->UpdateActiveLevel();
    }
    FLayer->WorkUpdate();
    FLayer->LayerDisplayUpdate();
    TTbActiveLevel::UpdateData();
  }
  void ThemesChanged(bool) override {}

private:
  TLayerGRF* FLayer;
};

}  // namespace

TLayerGRF::TLayerGRF()
    : TLayerComm(ltGrf),
      Question([](const std::string& Text) { return MessageQuestion(Text); }),
      Message([](TAniDialogType Kind, const std::string& Text) {
        if (Kind == dtERR)
          MessageError(Text);
        else if (Kind == dtINF)
          MessageInfo(Text);
        else
          MessageWarning(Text);
      }),
      ProgressLine([](bool Error, const std::string& Text) {
        if (Error)
          ProgressError(Text);
        else
          ProgressWarning(Text);
      }),
      LockDialog([](const std::string& Caption, std::string& Description, TDateTime& Expire) {
        TInputEditDlg dlg(MainForm());
        // The lock table keeps 64 characters of the description.
        dlg.AddString("Popis", 150, Description, 64, 0, "", 0);
        dlg.AddDate("Datum vypršení", Expire, 0);
        return dlg.Execute(Caption);
      }),
      Confirm([](const std::string& Key, const std::string& Text) { return ProgressConfirm(Key, Text); }),
      FAppInterface(MakeRef<TGrfAppInterface>(MakeRef<TLayerAppEnv>(this))),
      FWorkHost(std::make_unique<TWorkHost>(*this)),
      FWork(std::make_unique<TGrfWork>(*FWorkHost)) {}

TLayerGRF::~TLayerGRF() {
  // The print's source must not outlive the layer it asks.
  SetMapPrintActiveFileSource(nullptr);
}

Ref<TLayerGRF> TLayerGRF::CreateWithCfg() {
  Ref<TLayerGRF> layer = MakeRef<TLayerGRF>();
  layer->SetGrfCfg(MakeRef<TLayerGrfCfg>(*layer));
  return layer;
}

void TLayerGRF::SetGrfCfg(const Ref<TLayerGrfCfg>& Value) {
  FGrfCfg = Value;
  SetLayerCfg(Value);
}

Ref<ILayerGrfCfg> TLayerGRF::Cfg() { return FGrfCfg; }

namespace {
// The configuration as the application interface calls it.
class TAppCfgView : public virtual ILayerGrfCfgApp, public virtual TInterfacedObject {
public:
  explicit TAppCfgView(Ref<TLayerGrfCfg> Cfg) : FCfg(std::move(Cfg)) {}
  std::int32_t ActiveStyleTheme() override { return FCfg->ActiveStyleTheme(); }
  std::int32_t ActiveLabelTheme() override { return FCfg->ActiveLabelTheme(); }
  void GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, int WinID, TGrfDrawCfg& Cfg) override {
    FCfg->GetDrawCfg(SharingName, Table, WinID, Cfg);
  }
  std::string FilePassword(const std::string& TableName) override { return FCfg->FilePassword(TableName); }
  void UpdateActiveLevel() override { FCfg->UpdateActiveLevel(); }
  void UpdateActiveStyleTheme() override { FCfg->UpdateActiveStyleTheme(); }
  void UpdateActiveLabelTheme() override { FCfg->UpdateActiveLabelTheme(); }

private:
  Ref<TLayerGrfCfg> FCfg;
};
}  // namespace

Ref<ILayerGrfCfgApp> TLayerGRF::AppCfg() { return FGrfCfg ? MakeRef<TAppCfgView>(FGrfCfg) : nullptr; }

void TLayerGRF::Activate() {
  // The base work of the stack follows the selection of the active file.
  FWork->WorkActivate("select", "", "", TGrfIdt{});
  RegisterEditingModes();
  // The print's title line names the file the user works in (none active: the program's default).
  SetMapPrintActiveFileSource([this] { return ActiveTableName(); });
  // The tool windows, action modules, toolbars and modes of the layer, as their modules added
  // them; one that fails is logged and the others still register.
  for (const auto& [name, registration] : Registrations()) {
    try {
      registration(*this);
    } catch (const std::exception& e) {
      WriteLog(mtErr, "TLayerGRF.Activate: " + name + ": " + e.what());
    }
  }
}

void TLayerGRF::Deactivate() {
  SetMapPrintActiveFileSource(nullptr);
  FSelectFile = nullptr;
  FEditModesOMD = nullptr;
  if (FGrfCfg) FGrfCfg->Deactivate();
}

Ref<IGrfAppEnv> TLayerGRF::NewAppEnv() { return MakeRef<TLayerAppEnv>(this); }

void TLayerGRF::ActivateApp() {
  EnsureDefaultFile();
  if (FGrfCfg) FGrfCfg->UpdateActiveFile();
  if (FAppInterface) {
    FAppInterface->DoRegisterStyles();
    FAppInterface->DoRegisterLabels();
    FAppInterface->AfterActivateApp();
  }
  LayerDisplayUpdate();
  RefreshControls();
}

void TLayerGRF::EnsureDefaultFile() {
  if (!FGrfCfg || FGrfCfg->FileCount() > 0) return;
  Ref<IAsc> asc = TablesASC();
  const std::string name = asc ? asc->DefaultAppTableName() : std::string();
  if (name.empty() || FGrfCfg->FileExists(name)) return;
  Ref<IjivManager> jiv = TablesJIV();
  const std::string db = LayerDatabaseName();
  if (jiv && jiv->TableExists(jiv->DefaultSession(), db, name)) {
    if (Question("Připojit aplikační soubor " + name + "?")) FGrfCfg->FileAdd(true, name, "");
    return;
  }
  if (!Question("Založit aplikační soubor " + name + "?")) return;
  std::vector<std::string> sections;
  if (FAppInterface)
    for (const TGrfAppLevelSectionRec& s : FAppInterface->LevelSections()) sections.push_back(s.Section);
  if (CreateGrfFile(name, "", sections)) FGrfCfg->FileAdd(true, name, "");
}

Ref<IGrfFile> TLayerGRF::CreateGrfFile(const std::string& TableName, const std::string& Password,
                                       const std::vector<std::string>& LevelSections) {
  Ref<IGrfFile> file = OpenFile("aplikační soubor", TableName, Password, true, true);
  if (!file) return nullptr;
  const TJivFullName full{LayerDatabaseName(), TableName, Password};
  // The file's first objects are one step of the change archive, as every change of a file is.
  struct TStep {
    Ref<IArchiveMgr> Archive;
    ~TStep() {
      if (Archive) Archive->MemoryEnd();
    }
  } step{TablesArchive()};
  if (step.Archive) step.Archive->MemoryBegin("založení aplikačního souboru " + TableName, full.DatabaseName);
  auto insert = [&](const Ref<IMapObject>& Obj) {
    Obj->SetLayerType(ltGrf);
    Obj->SetTable(full);
    if (!file->ObjectInsert(Obj, true))
      WriteLog(mtErr, "TLayerGRF.CreateGrfFile: " + TableName + ": " + file->FetchLastErrorStr());
  };
  if (!file->ObjectExists(128, 0, 0, 0)) {
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    for (const std::string& s : LevelSections) levels->SectionAdd(s);
    if (FAppInterface)
      for (int i = 0; i < FAppInterface->LevelCount(); ++i) {
        const TGrfAppLevelRec rec = FAppInterface->GetLevelRec(i);
        if (levels->SectionExists(rec.Section)) levels->AddLevel(rec.Number, rec.Name);
      }
    insert(levels);
  }
  if (!file->ObjectExists(130, 0, 0, 0)) {
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    insert(palette);
  }
  if (FAppInterface)
    if (Ref<IObjLinkTable> link = FAppInterface->SetDefaultLinkTable())
      if (Ref<IMapObject> obj = QueryInterface<IMapObject>(link)) insert(obj);
  file->CalcSystemInfo();
  if (Ref<IGrfObjectCache> cache = Cache()) cache->Clear();
  return file;
}

Ref<IGrfFile> TLayerGRF::OpenFile(const std::string& What, const std::string& TableName, const std::string& Password,
                                  bool CanCreate, bool ShowMsg) {
  TJivError error;
  const std::string db = LayerDatabaseName();
  Ref<IGrfFile> file = TGrfFile::Open(db, TableName, Password, CanCreate, error);
  if (!file) {
    if (ShowMsg) MessageJivOpenError(What, db, TableName, JivErrorText(error));
    return nullptr;
  }
  if (ShowMsg && file->FetchStateOptions().Contains(soRestructured)) {
    const TVersion v = file->FetchAuthenticVersion();
    MessageInfo("Grafický soubor " + TableName + " byl zrestruktualizován na verzi " +
                std::to_string(v.Major) + "." + std::to_string(v.Minor));
  }
  return file;
}

bool TLayerGRF::IsActiveFile() {
  if (!FGrfCfg) return false;
  const int i = FGrfCfg->ActiveFileIndex();
  return i >= 0 && i < FGrfCfg->FileCount() && FGrfCfg->GetFileUse(i);
}

Ref<ISelectFile> TLayerGRF::SelectFile() {
  if (!FSelectFile) FSelectFile = TSelectFile::Create();
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string table = ActiveTableName();
  FSelectFile->Assign(jiv ? jiv->DefaultSession() : std::string(), ActiveDatabaseName(), table,
                      table.empty() ? std::string() : FilePassword(table), false);
  return FSelectFile;
}

std::string TLayerGRF::ActiveDatabaseName() { return IsActiveFile() ? LayerDatabaseName() : std::string(); }

std::string TLayerGRF::ActiveTableName() {
  if (!IsActiveFile()) return {};
  Ref<IGrfFileCfg> f = FGrfCfg->GetFileCfg(FGrfCfg->ActiveFileIndex());
  return f ? f->TableName() : std::string();
}

std::string TLayerGRF::ActivePassword() {
  if (!IsActiveFile()) return {};
  Ref<IGrfFileCfg> f = FGrfCfg->GetFileCfg(FGrfCfg->ActiveFileIndex());
  return f ? f->Password() : std::string();
}

TJivFullName TLayerGRF::ActiveTable() { return TJivFullName{ActiveDatabaseName(), ActiveTableName(), ActivePassword()}; }

Ref<IGrfFile> TLayerGRF::ActiveFile(bool ShowMsg) {
  if (!IsActiveFile()) {
    if (ShowMsg) MessageError("Není připojen žádný aplikační soubor!");
    return nullptr;
  }
  return OpenFile("aktivní aplikační soubor", ActiveTableName(), ActivePassword(), false, ShowMsg);
}

bool TLayerGRF::ActiveFile(bool ShowMsg, Ref<IGrfFile>& File) {
  File = ActiveFile(ShowMsg);
  return File != nullptr;
}

Ref<INVLevels> TLayerGRF::ActiveLevelObj() {
  return IsActiveFile() ? QueryInterface<INVLevels>(Definition(ActiveTable(), 128, 0, 0)) : nullptr;
}

Ref<IObjPalette> TLayerGRF::ActivePaletteObj() {
  return IsActiveFile() ? QueryInterface<IObjPalette>(Definition(ActiveTable(), 130, 0, 0)) : nullptr;
}

Ref<IInterface> TLayerGRF::StyleThemeObj() {
  return Ref<IInterface>(Definition(TJivFullName{LayerDatabaseName(), "Styles", ""}, 140, 0, 0));
}

void TLayerGRF::StyleThemeToolbarUpdate() { TTbActiveStyleTheme::UpdateData(); }

void TLayerGRF::LabelThemeToolbarUpdate() { TTbActiveLabelTheme::UpdateData(); }

void TLayerGRF::DrawMaskToolbarUpdate() { TTbActiveDrawMask::UpdateData(); }

Ref<IInterface> TLayerGRF::LabelThemeObj() {
  return Ref<IInterface>(Definition(TJivFullName{LayerDatabaseName(), "Styles", ""}, 141, 0, 0));
}

Ref<IGrfFile> TLayerGRF::StylesFile(bool ShowMsg) {
  TJivError error;
  const std::string db = LayerDatabaseName();
  Ref<IGrfFile> file = TGrfFile::Open(db, "Styles", "", true, error);
  if (!file && ShowMsg) MessageJivOpenError("soubor stylů", db, "Styles", JivErrorText(error));
  return file;
}

bool TLayerGRF::StylesFile(bool ShowMsg, Ref<IGrfFile>& File) {
  File = StylesFile(ShowMsg);
  return File != nullptr;
}

bool TLayerGRF::WorkFile(bool ShowMsg, Ref<IGrfFile>& File) {
  File = FWork->WorkFile(ShowMsg);
  return File != nullptr;
}

Ref<INVLevels> TLayerGRF::WorkLevelObj() { return QueryInterface<INVLevels>(FWork->WorkLevelObj()); }

bool TLayerGRF::ValidGrfTableName(const std::string& TableName, std::string& LogText) {
  LogText.clear();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  if (TableName.empty() || (session && !session->ValidTableName(TableName))) {
    LogText = "Název aplikačního souboru obsahuje nepovolené znaky!";
    return false;
  }
  if (TableName.find(' ') != std::string::npos) {
    LogText = "Název grafického souboru nesmí obsahovat mezeru!";
    return false;
  }
  if (TableName.find('_') != std::string::npos) {
    LogText = "Název grafického souboru nesmí obsahovat podtržítko!";
    return false;
  }
  return true;
}

namespace {
// The tables of a database (the default session) whose names begin with Prefix, without regard to
// case, in list order.
std::vector<std::string> TablesBeginningWith(const std::string& Database, const std::string& Prefix) {
  std::vector<std::string> out;
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return out;
  TStringList list;
  jiv->TableList(jiv->DefaultSession(), Database, list);
  const std::string prefix = AnsiUpperCase(Prefix);
  for (int i = 0; i < list.Count(); ++i)
    if (AnsiUpperCase(list[i]).rfind(prefix, 0) == 0) out.push_back(list[i]);
  return out;
}
}  // namespace

std::vector<std::string> TLayerGRF::AttachedDatabases(const std::string& TableName) {
  if (TableName.empty()) return {};
  return TablesBeginningWith(LayerDatabaseName(), TableName + "_");
}

// --- styles and just-edited objects ---

namespace {
std::int32_t ActiveTheme(const Ref<TLayerGrfCfg>& Cfg) { return Cfg ? Cfg->ActiveStyleTheme() : 0; }
}  // namespace

void TLayerGRF::StyleList(TStringList& List, TGrfKind Kind) {
  if (FAppInterface) FAppInterface->StyleList(ActiveTheme(FGrfCfg), List, Kind);
}
bool TLayerGRF::StyleApply(const std::string& StyleName, const Ref<IGrfObject>& Obj) {
  return FAppInterface && FAppInterface->StyleApply(ActiveTheme(FGrfCfg), StyleName, Obj);
}
TStyleRec TLayerGRF::StyleFind(const std::string& StyleName, TGrfKind Kind) {
  return FAppInterface ? FAppInterface->StyleFind(ActiveTheme(FGrfCfg), StyleName, Kind) : TStyleRec{};
}
bool TLayerGRF::StyleExists(const std::string& StyleName, TGrfKind Kind) {
  return FAppInterface && FAppInterface->StyleExists(ActiveTheme(FGrfCfg), StyleName, Kind);
}
bool TLayerGRF::StyleDefined(const std::string& StyleName, TGrfKind Kind) {
  return FAppInterface && FAppInterface->StyleDefined(ActiveTheme(FGrfCfg), StyleName, Kind);
}

void TLayerGRF::JustEditedObjectAdd(const TGrfIdt& Idt) {
  if (FJustEditedCount >= static_cast<int>(FJustEditedObject.size()))
    FJustEditedObject.resize(std::max<std::size_t>(16, FJustEditedObject.size() * 2));
  FJustEditedObject[static_cast<std::size_t>(FJustEditedCount++)] = Idt;
}

void TLayerGRF::JustEditedObjectClear() {
  FJustEditedObject.clear();
  FJustEditedObject.shrink_to_fit();
  FJustEditedCount = 0;
}

bool TLayerGRF::IsJustEditedObject(const TGrfIdt& Idt) const {
  for (int i = 0; i < FJustEditedCount; ++i)
    if (SameGrfIdt(FJustEditedObject[static_cast<std::size_t>(i)], Idt)) return true;
  return false;
}

TGrfSpecifMode TLayerGRF::GrfSpecifMode() { return FAppInterface ? FAppInterface->GrfSpecifMode() : gsmNumber; }

std::string TLayerGRF::GrfSpecifAsText(std::int32_t Specif) {
  return FAppInterface ? FAppInterface->GrfSpecifAsText(Specif) : std::to_string(Specif);
}

std::string TLayerGRF::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  // Messages name one object several times in a row: the last name is kept.
  if (FLastNameValid && SameGrfIdt(Idt, FLastIdtToName) && AnsiSameText(TableName, FLastTableToName)) return FLastName;
  FLastTableToName = TableName;
  FLastIdtToName = Idt;
  FLastNameValid = true;
  Ref<IGrfFile> file = FGrfCfg ? FGrfCfg->GetFileReadCache(FGrfCfg->GetFileIndex(TableName)) : nullptr;
  if (file && file->ObjectExists(Idt)) {
    std::string why;
    Ref<IMapObject> obj = file->ObjectRead(Idt, why);
    FLastName = obj ? (FAppInterface ? FAppInterface->ObjectName(obj) : std::string()) : why;
  } else {
    FLastName = FAppInterface ? ObjectNameFictive(Idt) : TLayerComm::ObjectName(TableName, Idt);
  }
  return FLastName;
}

std::string TLayerGRF::ObjectName(const Ref<IGrfObject>& Obj) {
  if (FAppInterface && Obj) {
    const std::string name = FAppInterface->ObjectName(Obj);
    if (!name.empty()) return name;
  }
  return TLayerComm::ObjectName(Obj);
}

std::string TLayerGRF::ClipFormat() {
  if (FClipFormat.empty()) {
    Ref<IAsc> asc = TablesASC();
    FClipFormat = "Qeld application " + (asc ? asc->AppName() : std::string());
  }
  return FClipFormat;
}

void TLayerGRF::NotYet(const std::string& Caption) {
  MessageWarning("Příkaz „" + Caption + "“ tato verze programu ještě neumí.");
}


// --- drawing ---

namespace {

// A file's spread of each kind (points, texts, line styles) in metres at the projection's scale,
// the larger of its metres and its points: how far beyond the view an object may still show.
TMapSpread FileSpread(IGrfFileCfg& File, IMapProjection* Projection) {
  const TSpreadCfg s = File.Spread();
  std::array<double, 3> m{};
  MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
              Projection, m);
  return TMapSpread{m[0], m[1], m[2]};
}

}  // namespace

TReadResult TLayerGRF::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerGRF::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

// Drawing and identification walk the same files with the same loader. Identification takes the
// identify switches, the files from the topmost drawn down, the bounding rectangle of Rect, the
// backward reading and no vertex marks.
TReadResult TLayerGRF::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  if (!FGrfCfg || !Canvas || !(ident ? FGrfCfg->GetIdent(WinID) : FGrfCfg->GetDraw(WinID))) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!InScaleRange(FGrfCfg->ScaleRange(), scale)) return lrOK;
  TIntegerDynArray order = FGrfCfg->GetWindowFileOrder(WinID);
  if (ident) std::reverse(order.begin(), order.end());
  const TGrfSequenceType seq = ident ? stIdent : stDraw;
  TGrfExecutive ex;
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  ex.SetMapCanvas(Canvas);
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  ex.SetOnLoadData([this](TCommExecutive& E, TTargetID Id, Ref<IGrfObject>& Obj, void* Data) {
    LoadDrawObject(E, Id, Obj, Data);
  });
  Ref<IMapCanvasWindow> window = ident ? nullptr : QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapRectF query = ident ? MapRectBounds(*Rect) : pr->BoundingRect();
  bool failed = false;
  std::string expiryOfPass;
  for (int index : order) {
    if (ident && FSelect && index != FGrfCfg->ActiveFileIndex()) continue;
    Ref<IGrfFileCfg> fc = FGrfCfg->GetFileCfg(index);
    ex.SetCfg(fc);
    if (!fc || !FGrfCfg->GetFileUse(index) || !(ident ? fc->GetIdent(WinID) : fc->GetDraw(WinID))) continue;
    if (!InScaleRange(fc->ScaleRange(), scale)) continue;
    const TJivFullName table = fc->Table();
    ex.SetDrawCfg(FGrfCfg->GetDrawCfg("", table));
    ex.SetMaskFile(nullptr);
    if (const std::string mask = fc->ActiveDrawMask(); !mask.empty()) {
      const std::string selectTable = "_SAVE_" + fc->TableName() + "_" + mask;
      Ref<ISelectFile> sel = SelectFileOpener ? SelectFileOpener(fc->DatabaseName(), selectTable, fc->TableName(),
                                                                 fc->Password())
                                              : nullptr;
      // A mask that cannot be opened is reported; the file is drawn whole rather than not at all.
      if (!sel) LayerDrawingReportAdd(fc->TableName() + ": maska kreslení " + mask + " nejde otevřít");
      ex.SetMaskFile(sel);
    }
    const TWordDynArray levels = fc->GetLevelSequence(seq, WinID);
    const TGrfKinds kinds = fc->GetKindSequence(seq, WinID);
    if (!fc->AcceptExpiried() && expiryOfPass.empty()) {
      // The server's time (a client's clock must not show or find expired objects), asked once a
      // pass: it is a request to the server.
      Ref<IAsc> asc = TablesASC();
      const TDateTime now = asc ? asc->ServerTime() : Now();
      expiryOfPass = "ExpireTime > " + SqlTimestampLiteral(now > 0 ? now : Now());
    }
    const std::string expiry = fc->AcceptExpiried() ? std::string() : expiryOfPass;
    const std::string appFilter = FAppInterface ? FAppInterface->GetDrawIdentFilter(fc->TableName(), WinID, seq) : "";
    std::string filter = !expiry.empty() && !appFilter.empty() ? "(" + expiry + ")AND(" + appFilter + ")"
                                                               : expiry + appFilter;
    Ref<IGrfFile> file = FGrfCfg->GetFileReadCache(index);
    if (!file) {
      LayerDrawingReportAdd(fc->TableName() + ": aplikační soubor nejde otevřít");
      failed = true;
      continue;
    }
    const TGrfVerticesCfgRec vertices = fc->Vertices();
    if (window && fc->GetVerticesDraw(WinID) && InScaleRange(vertices.ScaleRange, scale)) {
      TPalette palette;
      if (ex.DrawCfg().Palette) palette = ex.DrawCfg().Palette->Colors();
      window->VerticesBegin(vertices.Symbol, vertices.Size,
                            PaletteColorAlpha(Canvas.get(), palette, vertices.Color, vertices.Opacity));
    }
    const TMapSpread spread = FileSpread(*fc, pr.get());
    TReadResult r = file->ReadRecordsRect(pmNone, "", kinds, std::vector<std::uint16_t>(levels.begin(), levels.end()),
                                          fc->ReadingOrder(), query, filter, spread, ident ? rdBackward : rdForward,
                                          ex.Proc());
    if (window) window->VerticesEnd();
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      LayerDrawingReportAdd(fc->TableName() + ": " + file->FetchLastErrorStr());
      failed = true;
    }
  }
  return failed ? lrError : lrOK;
}

bool TLayerGRF::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FGrfCfg || !FGrfCfg->GetIdent(WinID)) return false;
  const int index = FGrfCfg->GetFileIndex(Info.TableName);
  if (index < 0 || !FGrfCfg->GetFileUse(index)) return false;
  Ref<IGrfFileCfg> fc = FGrfCfg->GetFileCfg(index);
  return fc && fc->GetIdent(WinID) && fc->GetKindIdent(Info.Idt.Kind, WinID) &&
         fc->GetLevelCfg(Info.Idt.Level, WinID, lcIdent);
}

namespace {

// The number a search text names: its decimal value, or Default when it is empty, no decimal whole
// number, or holds "$", "x" or "X" (so that no hexadecimal notation counts).
std::int64_t SearchTextToNumber(const std::string& Text, std::int64_t Default) {
  if (Text.empty() || Text.find_first_of("$xX") != std::string::npos) return Default;
  std::size_t i = Text[0] == '-' || Text[0] == '+' ? 1 : 0;
  if (i == Text.size() || Text.size() - i > 18) return Default;
  std::int64_t v = 0;
  for (std::size_t k = i; k < Text.size(); ++k) {
    if (Text[k] < '0' || Text[k] > '9') return Default;
    v = v * 10 + (Text[k] - '0');
  }
  return Text[0] == '-' ? -v : v;
}

}  // namespace

TReadResult TLayerGRF::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  TReadResult result = lrOK;
  if (Text.empty() || !Objects || !IsActiveFile()) return result;
  TIntegerDynArray order = FGrfCfg->GetWindowFileOrder(0);
  std::reverse(order.begin(), order.end());
  const std::int64_t n = SearchTextToNumber(Text, 0);
  const bool byNumber = n > 0 && n <= 2147483647 && Text[0] >= '0' && Text[0] <= '9';
  const int findMax = LayerFindTextMax();
  for (int index : order) {
    Ref<IGrfFile> file = FGrfCfg->GetFileReadCache(index);
    Ref<IGrfFileCfg> fc = FGrfCfg->GetFileCfg(index);
    if (!file || !fc) continue;
    if (byNumber) {
      Ref<INVLevels> levels = LevelsObject(ltGrf, fc->Table(), false);
      Ref<IGrfSystemInfo> info = file->SystemInfo();
      if (levels && info)
        for (int l = 0; l < levels->LevelCount(); ++l) {
          const std::uint16_t level = levels->GetLevelRec(l).Number;
          for (std::uint8_t kind = 1; kind <= 9; ++kind) {
            if (info->GetObjCount(kind, level) <= 0) continue;
            const TGrfIdt idt = TGrfIdt::Make(kind, level, 0, static_cast<std::int32_t>(n));
            if (Objects->IndexOf(idt) >= 0) continue;
            if (Ref<IGrfObject> obj = file->ObjectReadGrf(idt)) Objects->Add(obj);
          }
        }
    }
    if (!FAppInterface) continue;
    for (int d = 0; d < FAppInterface->DatabaseCount(); ++d) {
      const TGrfAppDatabaseRec reg = FAppInterface->GetDatabaseRec(d);
      if (std::none_of(reg.WizardDef.begin(), reg.WizardDef.end(), [](const TWizardField& W) { return W.Find != wfNone; }))
        continue;
      Ref<IDbFile> db = FAppInterface->PrimaryDatabase(fc->TableName(), fc->Password(), reg.LevelNumber, false, false);
      if (!db) continue;
      result = db->FindText(Text, reg.WizardDef, findMax, false, [&](void* Rec) {
        const TGrfIdt idt = DbRecIdt(Rec);
        if (Objects->IndexOf(idt) >= 0) return;
        if (Ref<IGrfObject> obj = file->ObjectReadGrf(idt)) Objects->Add(obj);
      });
      if (result == lrAbort) break;
      if (result == lrError) LayerDrawingReportAdd(db->FetchTableName() + ": " + db->FetchLastErrorStr());
    }
  }
  return result;
}

std::vector<std::string> TLayerGRF::ActiveSavedSele() {
  if (ActiveDatabaseName().empty()) return {};
  return FileSavedSelections(TJivFullName{ActiveDatabaseName(), ActiveTableName(), ActivePassword()});
}

void TLayerGRF::LoadDrawObject(TCommExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
  auto& ex = static_cast<TGrfExecutive&>(Executive);
  Obj = nullptr;
  const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
  const TGrfIdt idt = rec.Idt();
  Ref<IGrfFileCfg> fc = ex.Cfg();
  auto table = [&fc] { return fc ? fc->TableName() : std::string(); };
  // The list of objects just edited is nearly always empty: the table names are compared only
  // for an object in it.
  if (IsJustEditedObject(idt) && SameTableName(table(), ActiveTableName())) return;
  if (Ref<ISelectFile> mask = ex.MaskFile()) {
    const bool inMask = mask->Exists(idt);
    const bool masked = fc && fc->DrawMasked();
    if (inMask) {
      if (masked) ex.SetMonostyleUse(false);
    } else {
      if (!masked) return;
      ex.SetMonostyleUse(true);
    }
  }
  Obj = ex.GetObj(rec.Kind);
  if (!Obj) return;
  std::string why;
  // Loaded from the row's own stream while the read holds the row: no copy of its bytes.
  if (!Obj->LoadFromData(GrfBufToRecShared(rec), why)) {
    // The reused object still holds the previous record: it must not be drawn in its place.
    LayerDrawingReportAdd(table() + ": " + GrfIdtText(idt) + " " + why);
    Obj = nullptr;
    return;
  }
  Obj->SetLayerType(ltGrf);
  if (fc) Obj->SetTable(fc->Table());
  const int win = TargetId.WinID;
  Ref<IMapCanvas> canvas = ex.MapCanvas();
  Ref<IMapProjection> pr = canvas ? canvas->Projection() : nullptr;
  const bool labels = fc && fc->GetLabelDraw(win) && fc->GetLevelCfg(Obj->Level(), win, lcLabelDraw) &&
                      (!pr || InScaleRange(fc->LabelScaleRange(), pr->Scale()));
  Obj->SetLabelDraw(labels);
  if (rec.Kind == 2)
    if (IGrfLine* line = ex.Line())
      line->SetStatDraw(FAppInterface && FAppInterface->UseStationing() && labels);
  const int seq = TargetId.Target == twIdent || TargetId.Target == twFind ? stIdent : stDraw;
  if (FAppInterface && !FAppInterface->GetDrawIdentObject(Obj, win, seq)) Obj = nullptr;
}

int TLayerGRF::SelectionCount() {
  Ref<ISelectFile> sel = IsActiveFile() ? SelectFile() : nullptr;
  if (!sel) return 0;
  // Asked on every idle pass and every redraw of the selection: the table is counted again only
  // when the selection changed since.
  if (!FSelectCountKnown || sel->LastUpdated() != FSelectCountStamp) {
    FSelectCount = sel->Count();
    FSelectCountStamp = sel->LastUpdated();
    FSelectCountKnown = true;
  }
  return FSelectCount;
}

TReadResult TLayerGRF::DrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) {
  Ref<IGrfFileCfg> fc = FGrfCfg ? FGrfCfg->ActiveFileCfg() : nullptr;
  Ref<IMapProjection> pr = Canvas ? Canvas->Projection() : nullptr;
  Ref<ISelectFile> sel = fc && pr ? SelectFile() : nullptr;
  if (!sel) return lrOK;
  const TGrfDrawCfg drawCfg = FGrfCfg->GetDrawCfg("", ActiveTable());
  const TJivFullName table = TJivFullName::Make(sel->FetchDatabaseName(), sel->FetchGrfTableName(), sel->FetchGrfPassword());
  auto drawRecord = [&](void* Data) {
    const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
    if (rec.Kind < 1 || rec.Kind > 9) return;
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(rec.Kind));
    if (!obj) return;
    std::string why;
    // An object that does not load is reported and drawn as far as it came.
    if (!obj->LoadFromData(GrfBufToRec(rec), why)) LayerDrawingReportAdd("Select: " + GrfIdtText(rec.Idt()) + " " + why);
    obj->SetLayerType(ltGrf);
    obj->SetTable(table);
    obj->SetLabelDraw(fc->GetLabelDraw(WinID) && fc->GetLevelCfg(obj->Level(), WinID, lcLabelDraw));
    obj->Draw(Canvas.get(), drawCfg, dmSelect);
    if (ProcessControlStep()) ProgressInterrupt();
  };
  if (sel->Count() <= 100) return sel->ReadRecords(pmNone, "", "", drawRecord);
  // Points and texts last, on top of the rest.
  const TGrfKinds kinds{8, 7, 3, 5, 2, 9, 6, 4, 1};
  std::vector<std::uint16_t> levels;
  if (Ref<INVLevels> l = ActiveLevelObj())
    for (std::uint16_t level : l->AllLevels()) levels.push_back(level);
  return sel->ReadRecordsRect(pmNone, "", kinds, levels, pr->BoundingRect(), FileSpread(*fc, pr.get()), drawRecord);
}

TPalette TLayerGRF::DrawPalette(const std::string& TableName) {
  TJivError error;
  Ref<IGrfFile> file =
      TGrfFile::Open(LayerDatabaseName(), TableName, FGrfCfg ? FGrfCfg->FilePassword(TableName) : "", false, error);
  if (!file) return {};
  Ref<IMapObject> obj = file->ObjectRead(TGrfIdt::Make(130, 0, 0, 0));
  Ref<IObjPalette> palette = QueryInterface<IObjPalette>(obj);
  return palette ? palette->Colors() : TPalette{};
}

// --- what the configuration asks ---

Ref<INVLevels> TLayerGRF::LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) {
  Ref<IGrfObjectCache> cache = Cache();
  return cache ? QueryInterface<INVLevels>(cache->CreateDefinition(LayerType, Table, 128, 0, 0, CanCreate)) : nullptr;
}

bool TLayerGRF::RegisteredLevelKinds(std::uint16_t Level, TDroKinds& Kinds) {
  if (!FAppInterface) return false;
  for (int i = 0; i < FAppInterface->LevelCount(); ++i) {
    const TGrfAppLevelRec rec = FAppInterface->GetLevelRec(i);
    if (rec.Number == Level) {
      Kinds = rec.Kinds;
      return true;
    }
  }
  return false;
}

std::string TLayerGRF::LayerDatabaseName() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

std::string TLayerGRF::UserName() {
  Ref<ISysAdminMgr> admin = SysAdmin();
  return admin ? admin->GetUserName(admin->ActiveUser()) : std::string();
}

std::string TLayerGRF::FilePasswordConstant() {
  Ref<IAsc> asc = TablesASC();
  const std::string v = asc ? asc->AppVariable("GrfPasswordConstant") : std::string();
  return v.empty() ? "k7R" : v;
}

std::string TLayerGRF::CfgDatabaseName() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->CfgDbName() : std::string();
}

std::uint32_t TLayerGRF::UserNumber() {
  Ref<ISysAdminMgr> admin = SysAdmin();
  return admin ? admin->ActiveUser() : 0;
}

Ref<IMapObject> TLayerGRF::Definition(const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif,
                                      std::int32_t Number) {
  Ref<IGrfObjectCache> cache = Cache();
  return cache ? cache->CreateDefinition(ltGrf, Table, Kind, Specif, Number, true) : nullptr;
}

Ref<IGrfFile> TLayerGRF::AttachReadCache(const std::string& Database, const std::string& Table,
                                         const std::string& Password) {
  return TGrfFile::PublicAttach(ltGrf, Database, Table, Password);
}

void TLayerGRF::AppLoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (FAppInterface) FAppInterface->LoadConfiguration(Ref<IMapCfgStorage>(&Cfg), Section);
}

void TLayerGRF::AppSaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (FAppInterface) FAppInterface->SaveConfiguration(Ref<IMapCfgStorage>(&Cfg), Section);
}

void TLayerGRF::AppRegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (FAppInterface) FAppInterface->RegisterConfiguration(Cfg, Section, Description);
}

bool TLayerGRF::AcceptActiveFileChange(const Ref<IGrfFileCfg>& FileCfg, std::string& Text) {
  return !FAppInterface || FAppInterface->AcceptActiveFileChange(FileCfg, Text);
}

void TLayerGRF::AfterActiveFileChange() {
  if (FAppInterface) FAppInterface->AfterActiveFileChange();
  DrawMaskToolbarUpdate();
}

void TLayerGRF::Notice(const std::string& Key, const std::string& Text) {
  WriteLog(mtInf, Key + ": " + Text);
  MessageInfo(Text);
}

std::vector<std::int32_t> TLayerGRF::StyleThemeNumbers() {
  std::vector<std::int32_t> out;
  if (FAppInterface)
    for (int i = 0; i < FAppInterface->StyleThemeCount(); ++i) out.push_back(FAppInterface->GetStyleThemeRec(i).Number);
  return out;
}

std::vector<std::int32_t> TLayerGRF::LabelThemeNumbers() {
  std::vector<std::int32_t> out;
  if (FAppInterface)
    for (int i = 0; i < FAppInterface->LabelThemeCount(); ++i) out.push_back(FAppInterface->GetLabelThemeRec(i).Number);
  return out;
}

std::vector<std::uint16_t> TLayerGRF::ActiveFileLevels() {
  std::vector<std::uint16_t> out;
  if (!IsActiveFile()) return out;
  if (Ref<INVLevels> levels = LevelsObject(ltGrf, ActiveTable(), false))
    for (std::uint16_t level : levels->AllLevels()) out.push_back(level);
  return out;
}

void TLayerGRF::RedrawSelect() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* w = gui ? gui->MapWindows() : nullptr;
  for (int i = 0; w && i < 4; ++i)
    if (IMapWindow* win = w->Window(i)) win->RedrawSelect();
}

// --- deletion ---

namespace {
constexpr int DocumentsModule = 3;
}

Ref<IDocumentLinkFile> TLayerGRF::WorkDocumentLinkFile() {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(DocumentsModule)) return nullptr;
  const std::string table = WorkTableName() + "_Doc";
  // The links lie beside the file, in the session of the work database, whose transactions then
  // hold their changes together with the object's.
  Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
  return AttachDocumentLinkFile(session, WorkDatabaseName(), WorkPassword(), table);
}

Ref<IGrfReminderLinks> TLayerGRF::WorkReminderLinkFile() {
  constexpr int RemindersModule = 9;
  if (!ReminderLinks || !ModuleEnabled(RemindersModule)) return nullptr;
  return ReminderLinks(WorkDatabaseName(), WorkTableName() + "_LREM", WorkPassword());
}

bool TLayerGRF::DeleteWorkObject(const Ref<IGrfObject>& GrfObj) {
  if (!GrfObj) return false;
  const std::string name = ObjectName(GrfObj);
  if (!FTranGrf) {
    ProgressError(name + " není k dispozici grafický soubor");
    ProgressInterrupt();
    return false;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptObject(dbaDelete, GrfObj, why)) {
    ProgressWarning(why);
    return false;
  }
  const TGrfIdt idt = GrfObj->Idt();
  if (FAppInterface && FAppInterface->DeleteSkipUnexistsObjects() && !FTranGrf->ObjectExists(idt)) return false;
  if (Ref<ILockMgr> locks = GrfLockMgr())
    if (!locks->Unlocked(FTranGrf->FetchDatabaseName(), FTranGrf->FetchTableName(), idt,
                         FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
      ProgressWarning(name + " " + locks->LastMsg());
      return false;
    }
  // The records, the links and the object go together or not at all: a step that fails leaves
  // the object whole (a transaction of the caller's is joined as it is).
  Ref<IjivDatabase> db = FWork->WorkDatabase();
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  auto fail = [&](const std::string& Line, bool Error) {
    if (own) db->TransactionRollback();
    if (Error) ProgressError(Line);
    else ProgressWarning(Line);
    return false;
  };
  try {
    Ref<IGrfObject> copy = QueryInterface<IGrfObject>(GrfObj->Duplicate());
    if (FAppInterface && !FAppInterface->DbAdmin(dbaDelete, copy, why)) return fail(why, false);
    if (FTranDoc && !FTranDoc->DeleteDocLinks(idt)) return fail(name + " chyba při mazání dokumentace!", true);
    if (FTranRem && !FTranRem->RecordsDelete(idt)) return fail(name + " chyba při mazání vazeb připomínek!", true);
    if (!FTranGrf->ObjectDelete(idt)) return fail(name + " se nepodařilo smazat!", true);
  } catch (...) {
    // An application or a table that throws midway leaves no transaction open behind it: what it
    // wrote of the deletion goes back, and the caller sees the exception.
    if (own) db->TransactionRollback();
    throw;
  }
  if (own && !db->TransactionCommit()) {
    ProgressError(name + " se nepodařilo smazat!");
    return false;
  }
  return true;
}

bool TLayerGRF::DeleteOneObject(const Ref<IGrfObject>& GrfObj) {
  // An operation under way keeps its own tables: they are put back afterwards.
  Ref<IGrfFile> keptGrf = FTranGrf;
  Ref<IDocumentLinkFile> keptDoc = FTranDoc;
  Ref<IGrfReminderLinks> keptRem = FTranRem;
  bool done = false;
  if (WorkFile(true, FTranGrf) && FTranGrf) {
    FTranDoc = WorkDocumentLinkFile();
    FTranRem = WorkReminderLinkFile();
    done = DeleteWorkObject(GrfObj);
    if (done)
      if (Ref<ISelectFile> sel = SelectFile()) sel->Delete(GrfObj->Idt());
  }
  FTranGrf = keptGrf;
  FTranDoc = keptDoc;
  FTranRem = keptRem;
  if (done) RedrawMapWindows();
  return done;
}

void TLayerGRF::Delete() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDelete, why)) {
    MessageWarning(why);
    return;
  }
  const int count = WorkCount();
  if (count <= 0) return;
  const TGrfIdt first = WorkFirstIdt();
  const std::string firstName = ObjectName(WorkTableName(), first);
  if (count == 1)
    if (Ref<ILockMgr> locks = GrfLockMgr())
      if (!locks->Unlocked(WorkDatabaseName(), WorkTableName(), first, FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
        MessageWarning(firstName + " " + locks->LastMsg());
        return;
      }
  int outside = 0;
  TMapRectF view;
  if (Ref<ITableMgrs> t = TableMgrs(); t && t->ActiveMapRect(view)) outside = FWork->WorkOutOfBounds(view);
  const std::string question =
      count == 1 ? "Vymazat objekt " + firstName + (outside > 0 ? "<br>nalézající se mimo mapový výřez" : "") + "?"
                 : "Vymazat vybrané objekty (" + FormatNumber(count, 0, false) + ") " +
                       (outside > 0 ? "<br>z toho " + FormatNumber(outside, 0, false) + " mimo mapový výřez" : "") + "?";
  if (!Question(question)) return;
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  FTranRem = WorkReminderLinkFile();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vymazat", WorkDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaDelete);
  const TReadResult r = FWork->WorkObjects(pmProgress, "Vymazat objekty", [this](const Ref<IGrfObject>& Obj) { DeleteWorkObject(Obj); },
                                    false);
  if (r == lrError) MessageError("Chyba při mazání objektů!");
  if (FAppInterface) FAppInterface->EndAction(dbaDelete);
  if (archive) archive->MemoryEnd();
  FTranGrf = nullptr;
  FTranDoc = nullptr;
  FTranRem = nullptr;
  FWork->WorkClear();
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::RedrawMapWindows() {
  // The windows draw themselves again: the deleted objects are gone from their pictures.
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* w = gui ? gui->MapWindows() : nullptr;
  for (int i = 0; w && i < 4; ++i)
    if (IMapWindow* win = w->Window(i)) win->RedrawMap();
}

TPalette TLayerGRF::FilePalette(const TJivFullName& Table) {
  Ref<IObjPalette> p = QueryInterface<IObjPalette>(Definition(Table, 130, 0, 0));
  return p ? p->Colors() : TPalette{};
}

std::vector<std::string> TLayerGRF::ThemeLines(const TJivFullName& StyleTable, bool Labels) {
  // The themes kept in the style table (kind 140 of style themes, 141 of label themes), by number.
  std::vector<std::string> out;
  Ref<IObjStyleThemes> themes = QueryInterface<IObjStyleThemes>(Definition(StyleTable, Labels ? 141 : 140, 0, 0));
  if (!themes) return out;
  std::vector<std::int32_t> numbers = themes->ThemeNumbers();
  std::sort(numbers.begin(), numbers.end());
  for (std::int32_t n : numbers) out.push_back(std::to_string(n) + "=" + themes->ThemeName(n));
  return out;
}

std::vector<std::string> TLayerGRF::FileSavedSelections(const TJivFullName& Table) {
  std::vector<std::string> out;
  if (Table.TableName.empty()) return out;
  const std::string prefix = "_SAVE_" + Table.TableName + "_";
  for (const std::string& t : TablesBeginningWith(Table.DatabaseName, prefix)) out.push_back(t.substr(prefix.size()));
  return out;
}

bool TLayerGRF::UseStationing() { return FAppInterface && FAppInterface->UseStationing(); }

bool TLayerGRF::LocksEnabled() { return ModuleEnabled(4); }

std::string TLayerGRF::ThemeName(bool Labels, std::int32_t Number) {
  if (!FAppInterface) return std::to_string(Number);
  return Labels ? FAppInterface->GetLabelThemeName(Number) : FAppInterface->GetStyleThemeName(Number);
}

void TLayerGRF::LayerDisplayUpdate() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* w = gui ? dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName)) : nullptr)
    w->Redefine();
}

void TLayerGRF::RefreshControls() {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

std::string TLayerGRF::FilePassword(const std::string& TableName) {
  return FGrfCfg ? FGrfCfg->FilePassword(TableName) : std::string();
}

bool TLayerGRF::ModuleEnabled(int Module) {
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(Module);
}

// --- the database record of one object ---

void TLayerGRF::ShowMessage(TAniDialogType Kind, const std::string& Text) {
  if (Message) Message(Kind, Text);
}

void TLayerGRF::AddProgressLine(bool Error, const std::string& Text) {
  if (ProgressLine) ProgressLine(Error, Text);
}

bool TLayerGRF::HasUserRight(const std::string& KeyPath) {
  Ref<ISysAdminMgr> admin = SysAdmin();
  Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

void TLayerGRF::SetEditLabelDraw(const Ref<IGrfObject>& Obj) {
  int win = 0;
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  if (IMapWindow* active = windows ? windows->Active() : nullptr) win = active->FetchWinID();
  Ref<IGrfFileCfg> fc = WorkFileCfg();
  Obj->SetLabelDraw(fc && fc->GetLabelDraw(win) && fc->GetLevelCfg(Obj->Level(), win, lcLabelDraw));
}

std::string TLayerGRF::ObjectNameFictive(const TGrfIdt& Idt) {
  return FAppInterface ? FAppInterface->ObjectNameFictive(Idt) : std::string();
}

bool TLayerGRF::WriteNewIdentity(const Ref<IGrfFile>& File, const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Before) {
  const TGrfIdt oldIdt = Before->Idt();
  const TGrfIdt newIdt = Obj->Idt();
  const std::string name = ObjectName(WorkTableName(), oldIdt);
  // Another object already holds the identity: the object stays under its old one, and the user
  // learns why the change of its identity did not reach the drawing.
  if (File->ObjectExists(newIdt)) {
    ShowMessage(dtERR, name + " nelze přečíslovat na " + GrfIdtText(newIdt) + ": objekt s tímto identifikátorem už existuje!");
    return false;
  }
  Obj->AddIdtHistory(oldIdt);
  // The object under its new identity, the old one gone and its documents following it go
  // together or not at all (a transaction of the caller's is joined as it is).
  Ref<IDocumentLinkFile> docs = WorkDocumentLinkFile();
  Ref<IjivDatabase> db = FWork->WorkDatabase();
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  bool inserted = false, deleted = false;
  auto fail = [&](const std::string& Text) {
    if (own) {
      db->TransactionRollback();
    } else {
      // Without a transaction of its own the steps done are undone one by one, the new object
      // first, so that the file never holds neither.
      if (deleted && !File->ObjectInsert(Before, true))
        WriteLog(mtErr, "TLayerGRF.DbEditation: " + WorkTableName() + ": " + GrfIdtText(oldIdt) +
                            " not written back: " + File->FetchLastErrorStr());
      if (inserted && !File->ObjectDelete(newIdt))
        WriteLog(mtErr, "TLayerGRF.DbEditation: " + WorkTableName() + ": " + GrfIdtText(newIdt) +
                            " left beside " + GrfIdtText(oldIdt) + ": " + File->FetchLastErrorStr());
    }
    ShowMessage(dtERR, Text);
    return false;
  };
  // The new object first: should anything fail, the file still holds one of the two, never neither.
  if (!File->ObjectInsert(Obj, true)) return fail(name + " chyba při zápisu objektu!");
  inserted = true;
  if (!File->ObjectDelete(oldIdt)) {
    const std::string why = File->FetchLastErrorStr();
    return fail(name + " chyba při mazání objektu!" + (why.empty() ? std::string() : "<br>" + why));
  }
  deleted = true;
  if (docs && !docs->MoveDocLinks(oldIdt, newIdt)) return fail(name + " chyba při přesunu vazeb na dokumentaci!");
  if (own && !db->TransactionCommit()) return fail(name + " chyba při zápisu objektu!");
  if (WorkFileIsActive())
    if (Ref<ISelectFile> sel = SelectFile(); sel && sel->Exists(oldIdt)) {
      sel->Delete(oldIdt);
      sel->Insert(newIdt, 1.0);
    }
  FWork->WorkUpdate();
  return true;
}

bool TLayerGRF::EditRecord() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDbEdit, why)) {
    ShowMessage(dtERR, why);
    return false;
  }
  // The identity first: asking it brings the work up to the selection, whose file is opened.
  const TGrfIdt first = WorkFirstIdt();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return false;
  std::string readError;
  Ref<IGrfObject> obj = file->ObjectReadGrf(first, readError);
  if (!obj) {
    ShowMessage(dtERR, readError);
    return false;
  }
  SetEditLabelDraw(obj);
  if (FAppInterface && !FAppInterface->AcceptObject(dbaDbEdit, obj, why)) {
    ShowMessage(dtWRN, why);
    return false;
  }
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(db, table, obj->Idt(), "editace databáze", FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    ShowMessage(dtWRN, ObjectName(obj) + " " + locks->LastMsg());
    return false;
  }
  // The copy knows the identity before the edit and tells whether the application changed the
  // graphic object at all.
  Ref<IGrfObject> copy = QueryInterface<IGrfObject>(obj->Duplicate());
  const TGrfIdt oldIdt = obj->Idt();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("editace databáze objektu", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaDbEdit);
  // The lock, the action and the archive step are closed whatever happens in between.
  struct TClose {
    std::function<void()> Run;
    ~TClose() { Run(); }
  } close{[&] {
    if (locks) locks->Release(db, table, oldIdt);
    if (FAppInterface) FAppInterface->EndAction(dbaDbEdit);
    if (archive) archive->MemoryEnd();
  }};
  Ref<IGrfObject> edited = obj;
  if (FAppInterface && !FAppInterface->DbAdmin(dbaDbEdit, edited, why)) {
    ShowMessage(dtWRN, why);
    return false;
  }
  if (edited) obj = edited;
  bool written = false;
  if (copy && copy->SameObject(obj)) {
    if (archive) archive->MemoryObjInfo(db, obj->ObjectName(), obj->Rect(0));
  } else if (SameGrfIdt(obj->Idt(), oldIdt)) {
    written = file->ObjectReplace(obj, true);
    if (!written) ShowMessage(dtERR, ObjectName(obj) + " nelze zapsat!");
  } else if (copy) {
    written = WriteNewIdentity(file, obj, copy);
  } else {
    ShowMessage(dtERR, ObjectName(obj) + " nelze zapsat!");
  }
  close.Run();
  close.Run = [] {};
  RedrawMapWindows();
  RedrawSelect();
  return written;
}

void TLayerGRF::DbShow() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDbShow, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  const TGrfIdt first = WorkFirstIdt();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  std::string readError;
  Ref<IGrfObject> obj = file->ObjectReadGrf(first, readError);
  if (!obj) {
    ShowMessage(dtERR, readError);
    return;
  }
  SetEditLabelDraw(obj);
  if (!FAppInterface) return;
  if (!FAppInterface->AcceptObject(dbaDbShow, obj, why) || !FAppInterface->DbAdmin(dbaDbShow, obj, why))
    ShowMessage(dtWRN, why);
}

void TLayerGRF::DbUpdate() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDbUpdate, why)) {
    ShowMessage(dtERR, why);
    return;
  }
  if (DbUpdateDialog)
    DbUpdateDialog();
  else
    NotYet("Hromadná editace databáze");
}

// --- permanent locks ---

namespace {
// The question's name of the work objects: the one object's name, or their number.
std::string WorkObjectsText(TLayerGRF& Layer, const std::string& One, const std::string& Many) {
  const int count = Layer.WorkCount();
  return count == 1 ? One + Layer.ObjectName(Layer.WorkTableName(), Layer.WorkFirstIdt()) + "?"
                    : Many + FormatNumber(count, 0, false) + ")?";
}
}  // namespace

void TLayerGRF::Lock() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaLock, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks || WorkCount() <= 0) return;
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  if (WorkCount() == 1) {
    const TGrfIdt first = WorkFirstIdt();
    // One object that another user holds is refused before anything is asked.
    if (!locks->Unlocked(db, table, first, false)) {
      ShowMessage(dtWRN, ObjectName(table, first) + " " + locks->LastMsg());
      return;
    }
  }
  const std::string caption = WorkObjectsText(*this, "Zamknout objekt ", "Zamknout vybrané objekty (");
  std::string description;
  TDateTime expire = 0;
  if (!LockDialog || !LockDialog(caption, description, expire)) return;
  if (expire == 0) expire = LockNeverExpires;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("zamčení objektů", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaLock);
  FWork->WorkObjects(pmProgress, "Zamykám objekty", [&](const Ref<IGrfObject>& Obj) {
    std::string refusal;
    if (FAppInterface && !FAppInterface->AcceptObject(dbaLock, Obj, refusal)) {
      AddProgressLine(false, refusal);
      return;
    }
    if (!locks->AcquirePermanent(db, table, Obj->Idt(), description, expire))
      AddProgressLine(true, ObjectName(Obj) + " " + locks->LastMsg());
  }, false);
  if (FAppInterface) FAppInterface->EndAction(dbaLock);
  if (archive) archive->MemoryEnd();
  RefreshControls();
}

void TLayerGRF::Unlock() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaUnlock, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks || WorkCount() <= 0) return;
  if (!Question || !Question(WorkObjectsText(*this, "Odemknout objekt ", "Odemknout vybrané objekty ("))) return;
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  // Others' locks go only with the right; without it the lock manager refuses each of them.
  const bool allUsers = HasUserRight(JoinPathParts({"Brw", "GrfLock", "UnlockAllUsers"}));
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("odemčení objektů", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaUnlock);
  FWork->WorkObjects(pmProgress, "Odemykám objekty", [&](const Ref<IGrfObject>& Obj) {
    std::string refusal;
    if (FAppInterface && !FAppInterface->AcceptObject(dbaUnlock, Obj, refusal)) {
      AddProgressLine(false, refusal);
      return;
    }
    if (!locks->ReleasePermanent(db, table, Obj->Idt(), allUsers))
      AddProgressLine(true, ObjectName(Obj) + " " + locks->LastMsg());
  }, false);
  if (FAppInterface) FAppInterface->EndAction(dbaUnlock);
  if (archive) archive->MemoryEnd();
  RefreshControls();
}

void RegisterGrfLayer() {
  RegisterLayerClass(ltGrf, [] { return Ref<IViewLayer>(TLayerGRF::CreateWithCfg()); });
}

}  // namespace korvi
