#include "greenery/Korvi_Actions.h"

#include "base/I_SysAdmin.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_TaxonBrw.h"
#include "mapview/I_MapServices.h"
#include "mapview/I_OperatingMode.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapMenu.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* TaxonView = "Brw\\Taxon\\View";
constexpr const char* TaxonEdit = "Brw\\Taxon\\Edit";
constexpr const char* UdrzbaView = "Brw\\Udrzba\\View";
constexpr const char* UdrzbaEdit = "Brw\\Udrzba\\Edit";
constexpr const char* BelvikSml = "Brw\\BELVIKSml";
constexpr const char* UdrzbaExport = "Tools\\Udrzba\\Export";
constexpr const char* UdrzbaImport = "Tools\\Udrzba\\Import";
constexpr const char* UdrzbaCeny = "Tools\\Udrzba\\AktualizaceCen";
constexpr const char* WCEHistory = "Tools\\WCE\\SettingHistory";
constexpr const char* BodovePole = "Tools\\Grf\\Import\\BodovePole";
constexpr const char* SpFromSHP = "Tools\\Grf\\Import\\SpFromSHP";

constexpr int ModuleWCE = 7;
constexpr int ModuleShpImport = 16;

constexpr TOperatingModeTypes Modes(std::initializer_list<TOperatingModeType> List) {
  TOperatingModeTypes r = 0;
  for (TOperatingModeType m : List) r |= ModeBit(m);
  return r;
}

const TOperatingModeTypes BlockingModes =
    Modes({omIdent, omEditPoint, omEditLine, omEditArea, omEditText, omEditArc, omEditEllipse, omEditDimension,
           omEditPicture, omEditGroup, omEquidistantLine, omIntersection, omInterpolation, omDropper, omPrint,
           omCutOut, omGrfTran, omGrfAlign, omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel,
           omCreateByStn, omConnect, omJumper, omContent, omMonitoring, omUdiLap, omCollision, omTrailingCurve,
           omTrailingSpline, omViewTriangle, omViewExit, omViewCurve, omSelectArea, omDbUpdate});

}  // namespace

TKorviActions::TKorviActions(QObject* Owner) : TMapActionModule(Owner) {
  Add(0, "A_BrwTaxon", "Browser", "Taxony ...", "Správa taxonů", &TKorviActions::A_BrwTaxonExecute);
  Add(1, "A_BrwUdrzba", "Browser", "Správa oblastí údržby ...", "Správa oblastí údržby",
      &TKorviActions::A_BrwUdrzbaExecute);
  Add(2, "A_ExportUdrzba", "Tools", "Export údržby ...", "Kompletní export dat údržby",
      &TKorviActions::A_ExportUdrzbaExecute);
  Add(3, "A_ImportUdrzba", "Tools", "Import údržby ...", "Kompletní import dat údržby",
      &TKorviActions::A_ImportUdrzbaExecute);
  Add(4, "A_SestavaEvidenceUdrzby", "Tools", "Sestava evidence údržby ...", "Sestava evidence údržby",
      &TKorviActions::A_SestavaEvidenceUdrzbyExecute);
  Add(5, "A_Summary", "Tools", "Sumační sestava ...", "", &TKorviActions::A_SummaryExecute);
  Add(6, "A_AktualizaceCenUdrzby", "Tools", "Aktualizace cen údržby ...",
      "Aktualizace cenových záznamů operací údržby", &TKorviActions::A_AktualizaceCenUdrzbyExecute);
  Add(7, "A_BrwUdrzbaOp", "Browser", "Přehled operací údržby ...", "Přehled operací údržby",
      &TKorviActions::A_BrwUdrzbaOpExecute);
  Add(8, "A_SettingWCEHistory_DleUdrzby", "Tools", "Nastavení historie PKU dle údržby ...",
      "Nastavení historie PKU dle provedené údržby ..", &TKorviActions::A_SettingWCEHistory_DleUdrzbyExecute);
  Add(9, "A_ZasazeneObjektyUdrzba", "Tools", "Vyhledání objektů zasažených údržbou ...",
      "Výhledání pasportních objektů zeleně zasažených údržbou", &TKorviActions::A_ZasazeneObjektyUdrzbaExecute);
  Add(10, "A_ImportBodovehoPole", "Tools", "Import bodového pole", "", &TKorviActions::A_ImportBodovehoPoleExecute);
  Add(11, "A_ExportHMG", "Tools", "Export dat HMG ...", "Export termínů (harmonogramu) operací oblastí údržby",
      &TKorviActions::A_ExportHMGExecute);
  Add(12, "A_ImportHMG", "Tools", "Import dat HMG ...", "Import termínů (harmonogramu) operací oblastí údržby",
      &TKorviActions::A_ImportHMGExecute);
  Add(13, "actBrwBELVIKSml", "Browser", "Číselník smluv Belvik ...", "Číselník smluv",
      &TKorviActions::actBrwBELVIKSmlExecute);
  Add(14, "A_SpImportFromSHP", "Tools", "Speciální import objektů z formátu \"shapefile\"",
      "Speciální import objektů z formátu \"shapefile\"", &TKorviActions::A_SpImportFromSHPExecute);

  HasRight = [](const std::string& Right) {
    const Ref<ISysAdminMgr> sys = TablesSysAdmin();
    const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
    return rights && rights->HasRight(Right);
  };
  ModuleEnabled = [](int Module) {
    Ref<IAsc> asc = TablesASC();
    return asc && asc->GetEnabledModule(Module);
  };
  AppVariable = [](const std::string& Name) {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->AppVariable(Name) : std::string();
  };
  RunningModes = [] { return std::uint64_t{0}; };
  BrwTaxon = [](bool Edit) { TTaxonBrw::Execute(Edit); };
}

QAction* TKorviActions::Add(int Index, const char* Name, const char* Category, const char* Caption, const char* Hint,
                            void (TKorviActions::*Execute)()) {
  QAction* a = AddAction(Name, Caption);
  a->setProperty("category", QString::fromUtf8(Category));
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  connect(a, &QAction::triggered, this, [this, Execute] { (this->*Execute)(); });
  FA[Index] = a;
  return a;
}

void TKorviActions::WarnBox(const std::string& Text) { MessageWarning(Text); }
void TKorviActions::InfoBox(const std::string& Text) { MessageInfo(Text); }
void TKorviActions::ErrorBox(const std::string& Text) { MessageError(Text); }

void TKorviActions::Activate() {
  FSelectGraphicAutoRun = false;
  FSelectGraphicArea = nullptr;
  FModule7 = ModuleEnabled && ModuleEnabled(ModuleWCE);
  FBodPole = AppVariable && SameText(AppVariable("ImportBodPole"), "true");
  FSpImport = ModuleEnabled && ModuleEnabled(ModuleShpImport);
  if (PlaceInMenu) PlaceInMenu(*this);
  const std::string apps = ServerApplications ? UpperCase(ServerApplications()) : std::string();
  FBelvikExist = apps.find("BELVIK") != std::string::npos;
  const std::string belvik = AppRegistrationName ? AppRegistrationName("BELVIK") : std::string();
  FBelvikLibrary = !belvik.empty() && !ShareDlls.Locate(belvik).empty();
}

void TKorviActions::PlaceMenus(const std::function<Ref<TMapMenuItem>(const std::string& Tag)>& TopMenu) {
  if (Ref<TMapMenuItem> browsers = TopMenu("BrowsersMnu")) {
    browsers->Add(mikSeparator, "", -1);
    browsers->Add(mikItem, "BrwTaxon", -1)->SetAction(A_BrwTaxon());
    browsers->Add(mikSeparator, "", -1);
    Ref<TMapMenuItem> udrzba = browsers->Add(mikItem, "BrwUdrzba", -1);
    udrzba->SetCaption("Oblasti údržby");
    udrzba->Add(mikItem, "SpravaUdrzba", -1)->SetAction(A_BrwUdrzba());
    udrzba->Add(mikItem, "OperaceUdrzba", -1)->SetAction(A_BrwUdrzbaOp());
    browsers->Add(mikSeparator, "", -1);
    browsers->Add(mikItem, "BrwBELVIKSml", -1)->SetAction(actBrwBELVIKSml());
  }
  Ref<TMapMenuItem> tools = TopMenu("ToolsMnu");
  if (!tools) return;
  if (Ref<TMapMenuItem> active = tools->GetItem("GrfActiveFile"))
    if (Ref<TMapMenuItem> exp = active->GetItem("GrfExport")) exp->Add(mikSeparator, "", -1);
  tools->Add(mikSeparator, "", -1);
  Ref<TMapMenuItem> udrzba = tools->Add(mikItem, "Udrzba", -1);
  udrzba->SetCaption("Oblasti údržby");
  udrzba->Add(mikItem, "ExportHMG", -1)->SetAction(A_ExportHMG());
  udrzba->Add(mikItem, "ImportHMG", -1)->SetAction(A_ImportHMG());
  udrzba->Add(mikSeparator, "", -1);
  udrzba->Add(mikItem, "ExportUdrzba", -1)->SetAction(A_ExportUdrzba());
  udrzba->Add(mikItem, "ImportUdrzba", -1)->SetAction(A_ImportUdrzba());
  udrzba->Add(mikSeparator, "", -1);
  udrzba->Add(mikItem, "SestavaUdrzba", -1)->SetAction(A_SestavaEvidenceUdrzby());
  udrzba->Add(mikItem, "AktCenUdrzba", -1)->SetAction(A_AktualizaceCenUdrzby());
  udrzba->Add(mikItem, "ZasazeneObjektyUdrzba", -1)->SetAction(A_ZasazeneObjektyUdrzba());
  if (FModule7) {
    udrzba->Add(mikSeparator, "", -1);
    udrzba->Add(mikItem, "NastaveniPKUDleUdrzby", -1)->SetAction(A_SettingWCEHistory_DleUdrzby());
  }
  tools->Add(mikSeparator, "", -1);
  tools->Add(mikItem, "Summary", -1)->SetAction(A_Summary());
  Ref<TMapMenuItem> active = tools->GetItem("GrfActiveFile");
  Ref<TMapMenuItem> import = active ? active->GetItem("GrfImport") : nullptr;
  if (import && FBodPole) {
    import->Add(mikSeparator, "", -1);
    import->Add(mikItem, "ImportBodovePole", -1)->SetAction(A_ImportBodovehoPole());
  }
  if (import && FSpImport) {
    import->Add(mikSeparator, "", -1);
    import->Add(mikItem, "SpImportShp", -1)->SetAction(A_SpImportFromSHP());
  }
}

void TKorviActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight(TaxonView, "Seznamy\\Taxony\\Prohlížení", sgUsers);
  Rights->RegisterRight(TaxonEdit, "Seznamy\\Taxony\\Editace", sgUsers);
  Rights->RegisterRight(UdrzbaView, "Seznamy\\Oblasti údržby\\Prohlížení", sgUsers);
  Rights->RegisterRight(UdrzbaEdit, "Seznamy\\Oblasti údržby\\Editace", sgUsers);
  Rights->RegisterRight(BelvikSml, "Seznamy\\Číselník smluv", sgUsers);
  // The firm picker of the maintenance areas asks it; the asset events' commands register it
  // with theirs once they are in the program.
  Rights->RegisterRight("Brw\\WCE\\View", "Seznamy\\Provozní a kapitálové události\\Prohlížení", sgUsers);
  // The transfer of performed maintenance into the events history asks it; the asset events'
  // commands register it with theirs once they are in the program.
  Rights->RegisterRight(WCEHistory, "Nástroje\\Provozní a kapitálové události\\Dávkové nastavení historie",
                        sgAdministrators);
  Rights->RegisterRight(UdrzbaExport, "Nástroje\\Oblasti údržby\\Export", sgUsers);
  Rights->RegisterRight(UdrzbaImport, "Nástroje\\Oblasti údržby\\Import", sgUsers);
  Rights->RegisterRight(UdrzbaCeny, "Nástroje\\Oblasti údržby\\Aktualizace cen", sgAdministrators);
  Rights->RegisterRight(BodovePole, "Nástroje\\Aplikační soubory\\Import\\Bodového pole", sgAdministrators);
  Rights->RegisterRight(SpFromSHP, "Nástroje\\Aplikační soubory\\Import\\Speciální import objektů z \"shapefile\"",
                        sgAdministrators);
}

void TKorviActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  const auto has = [&](const char* Right) { return Rights && Rights->HasRight(Right); };
  const auto show = [](QAction* A, bool Hooked, bool Visible) { A->setVisible(Hooked && Visible); };
  show(A_BrwTaxon(), bool(BrwTaxon), has(TaxonView));
  show(A_BrwUdrzba(), bool(BrwUdrzba), has(UdrzbaView));
  show(A_BrwUdrzbaOp(), bool(BrwUdrzbaOp), has(UdrzbaView));
  show(actBrwBELVIKSml(), FBelvikLibrary, has(BelvikSml));
  show(A_ExportUdrzba(), bool(ExportUdrzba), has(UdrzbaExport));
  show(A_ExportHMG(), bool(ExportHMG), has(UdrzbaExport));
  show(A_ImportUdrzba(), bool(ImportUdrzba), has(UdrzbaImport));
  show(A_ImportHMG(), bool(ImportHMG), has(UdrzbaImport));
  show(A_AktualizaceCenUdrzby(), bool(AktCenUdrzby), has(UdrzbaCeny));
  show(A_SettingWCEHistory_DleUdrzby(), bool(NastaveniPKUDleUdrzby), FModule7 && has(WCEHistory));
  show(A_ImportBodovehoPole(), bool(ImportBodovehoPole), FBodPole && has(BodovePole));
  show(A_SpImportFromSHP(), bool(SpImportFromSHP), FSpImport && has(SpFromSHP));
  show(A_SestavaEvidenceUdrzby(), bool(SestavaEvidenceUdrzby), true);
  show(A_Summary(), bool(SummaryDlg), true);
  show(A_ZasazeneObjektyUdrzba(), bool(ZasazeneObjekty), true);
}

bool TKorviActions::IsUdrzbaFile() {
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  if (!app) return false;
  const TKorviCfgRec cfg = app->Cfg();
  return cfg.UseUdrzba && WorkTableName && UpperCase(WorkTableName()) == UpperCase(cfg.UdrzbaName);
}

bool TKorviActions::NoBlockingMode() { return !RunningModes || (RunningModes() & BlockingModes) == 0; }

void TKorviActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  const bool noBlocking = NoBlockingMode();
  const bool udrzba = IsUdrzbaFile();
  const auto set = [](QAction* A, bool Enabled) { A->setEnabled(A->isVisible() && Enabled); };
  set(A_BrwTaxon(), free);
  for (QAction* a : {A_BrwUdrzba(), A_ExportUdrzba(), A_ImportUdrzba(), A_ExportHMG(), A_ImportHMG(),
                     A_AktualizaceCenUdrzby()})
    set(a, free && udrzba && noBlocking);
  set(A_BrwUdrzbaOp(), free && udrzba && noBlocking);
  set(A_SestavaEvidenceUdrzby(), free && !udrzba && noBlocking);
  set(A_Summary(), free && !udrzba && noBlocking);
  // These follow the record report, but do not vanish with it while it has no dialog.
  const bool report = free && !udrzba && noBlocking;
  set(A_SettingWCEHistory_DleUdrzby(), report);
  set(A_ZasazeneObjektyUdrzba(), report);
  if (FBodPole) set(A_ImportBodovehoPole(), free && noBlocking && HasWorkFile && HasWorkFile());
  if (FSpImport) set(A_SpImportFromSHP(), free && HasActiveFile && HasActiveFile());
  set(actBrwBELVIKSml(), FBelvikExist && free);
  if (FSelectGraphicAutoRun) {
    if (A_Summary()->isEnabled()) {
      A_SummaryExecute();
    } else {
      FSelectGraphicAutoRun = false;
      FSelectGraphicArea = nullptr;
    }
  }
}

bool TKorviActions::UdrzbaAccess(bool TrailingBlank) {
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  const std::string table = WorkTableName ? WorkTableName() : std::string();
  std::string log;
  if (app && app->FileAccessApp(table, 1, log)) return true;
  WarnBox(std::string("Nemáte právo aktivního přístupu k databázím údržby") + (TrailingBlank ? " " : "") + table);
  return false;
}

void TKorviActions::A_BrwTaxonExecute() {
  if (!HasRight(TaxonView)) {
    WarnBox("Nemáte právo prohlížet databázi taxonů");
    return;
  }
  if (BrwTaxon) BrwTaxon(HasRight(TaxonEdit));
}

void TKorviActions::A_BrwUdrzbaExecute() {
  if (!HasRight(UdrzbaView)) {
    InfoBox("Nemáte právo prohlížet databázi oblastí údržby");
    return;
  }
  if (BrwUdrzba) BrwUdrzba();
}

void TKorviActions::A_BrwUdrzbaOpExecute() {
  if (!HasRight(UdrzbaView)) {
    InfoBox("Nemáte právo prohlížet databázi oblastí údržby");
    return;
  }
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  const std::string name = app ? app->Cfg().UdrzbaName : std::string();
  if (BrwUdrzbaOp) BrwUdrzbaOp(name, GrfPassword ? GrfPassword(name) : std::string());
}

void TKorviActions::A_ExportUdrzbaExecute() {
  if (HasRight(UdrzbaExport) && UdrzbaAccess(false) && ExportUdrzba) ExportUdrzba();
}
void TKorviActions::A_ImportUdrzbaExecute() {
  if (HasRight(UdrzbaImport) && UdrzbaAccess(true) && ImportUdrzba) ImportUdrzba();
}
void TKorviActions::A_ExportHMGExecute() {
  if (HasRight(UdrzbaExport) && UdrzbaAccess(false) && ExportHMG) ExportHMG();
}
void TKorviActions::A_ImportHMGExecute() {
  if (HasRight(UdrzbaImport) && UdrzbaAccess(true) && ImportHMG) ImportHMG();
}
void TKorviActions::A_AktualizaceCenUdrzbyExecute() {
  if (HasRight(UdrzbaCeny) && UdrzbaAccess(false) && AktCenUdrzby) AktCenUdrzby();
}

void TKorviActions::A_SestavaEvidenceUdrzbyExecute() {
  if (SestavaEvidenceUdrzby) SestavaEvidenceUdrzby();
}

void TKorviActions::A_SettingWCEHistory_DleUdrzbyExecute() {
  if (FModule7 && HasRight(WCEHistory) && NastaveniPKUDleUdrzby) NastaveniPKUDleUdrzby();
}

void TKorviActions::A_ZasazeneObjektyUdrzbaExecute() {
  TMapRectF rect;
  if (ZasazeneObjekty && ZasazeneObjekty(rect) && ShowRect)
    ShowRect(rect, "vyhledání objektů zasažených údržbou");
}

void TKorviActions::A_ImportBodovehoPoleExecute() {
  if (FBodPole && HasRight(BodovePole) && ImportBodovehoPole) ImportBodovehoPole();
}

void TKorviActions::A_SpImportFromSHPExecute() {
  if (FSpImport && HasRight(SpFromSHP) && HasActiveFile && HasActiveFile() && SpImportFromSHP) SpImportFromSHP();
}

void TKorviActions::actBrwBELVIKSmlExecute() {
  if (FBelvikExist && FBelvikLibrary && HasRight(BelvikSml)) CallBelvikContract("BrwBelvikSml", "Seznam smluv");
}

void TKorviActions::CallBelvikContract(const std::string& Command, const std::string& Caption) {
  if (!LayerEnabled || !LayerEnabled(ltSap)) {
    ErrorBox("Mapová vrstva sdílení nepovolena");
    return;
  }
  const std::string name = AppRegistrationName ? AppRegistrationName("BELVIK") : std::string();
  if (name.empty()) {
    ErrorBox("Aplikace Belvik nenalezena na serveru");
    return;
  }
  std::unique_ptr<TKorviShareDll> library;
  std::string error;
  if (!ShareDlls.FindShareDll(name, library, error)) {
    WriteLog(mtErr, "Belvik_ContractExecute: " + LogEscapedText(error));
    ErrorBox(error);
    return;
  }
  if (!library->Entry(ShareContractEntry)) {
    ErrorBox(std::string("Nenalezena funkce ") + ShareContractEntry);
    return;
  }
  // The library stays loaded until the call has returned.
  std::int32_t code = 0;
  if (KorviShareContractExecute(*library, Command, Caption, code, error)) return;
  WriteLog(mtErr, "Belvik_ContractExecute: " + LogEscapedText(error) + " (kód " + std::to_string(code) + ")");
  ErrorBox("Volání aplikace Belvik se nezdařilo (kód " + std::to_string(code) + "):\r" + error);
}

void TKorviActions::A_SummaryExecute() {
  FSelectGraphicAutoRun = false;
  if (!HasActiveFile || !HasActiveFile() || !SummaryDlg) return;
  bool editArea = false;
  SummaryDlg(FSelectGraphicArea, editArea);
  if (!editArea) {
    FSelectGraphicArea = nullptr;
    return;
  }
  // The area stays for the next run when a view mode refuses to end.
  if (EndViewModes && !EndViewModes()) return;
  Ref<IGrfObject> area = FSelectGraphicArea;
  FSelectGraphicArea = nullptr;
  if (DrawArea) DrawArea(area);
}

void TKorviActions::AreaDrawn(bool Ok, const Ref<IGrfObject>& Obj) {
  FSelectGraphicAutoRun = true;
  FSelectGraphicArea = nullptr;
  if (Ok && Obj && Obj->Kind() == 3) FSelectGraphicArea = Obj;
}

}  // namespace korvi
