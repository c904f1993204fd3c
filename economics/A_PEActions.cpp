#include "economics/A_PEActions.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_BrwPECodeFile.h"
#include "economics/F_PEDeploymentDlg.h"
#include "economics/F_PEHistoryBrw.h"
#include "economics/F_SettingPEHistoryDlg.h"
#include "economics/S_PECodeFile.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// Past every other entry of "Seznamy" and "Nástroje", whatever order the modules activate in:
// the rows that the other commands have keep their places.
constexpr double PEMenuPosition = 4e6;

constexpr const char* PENoCodeListText = "Nemáte právo prohlížet číselníky majetkové evidence";

bool UserRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

}  // namespace

TPEActionHooks& PEActionHooks() {
  static TPEActionHooks H;
  return H;
}

int PEActionSelectCount() { return PEActionHooks().SelectCount ? PEActionHooks().SelectCount() : 0; }

TOperatingModeTypes PEBatchBlockingModes() {
  TOperatingModeTypes r = 0;
  for (TOperatingModeType m :
       {omIdent,        omEditPoint,     omEditLine,       omEditArea,      omEditText,   omEditArc,     omEditEllipse,
        omEditDimension, omEditPicture,  omEditGroup,      omEquidistantLine, omIntersection, omInterpolation,
        omDropper,      omPrint,         omCutOut,         omGrfTran,       omGrfAlign,   omStnConnect,  omAdrConnect,
        omRdnConnect,   omLgtConnect,    omGrfLabel,       omCreateByStn,   omConnect,    omJumper,      omContent,
        omMonitoring,   omUdiLap,        omCollision,      omTrailingCurve, omTrailingSpline, omViewTriangle,
        omViewExit,     omViewCurve,     omSelectArea,     omDbUpdate})
    r |= ModeBit(m);
  return r;
}

TPEActions::TPEActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  auto make = [this](const std::string& Name, const std::string& Caption, const std::string& Hint, const char* Category,
                     int Tag) {
    QAction* a = AddAction(Name, Caption, -1);
    a->setToolTip(QString::fromStdString(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8(Category));
    a->setData(Tag);
    return a;
  };
  const char* lists = "Seznamy\\Majetkové evidence";
  const char* tools = "Nástroje\\Majetkové evidence";
  const std::string hint = "Správa číselníků pro majetkovou evidenci - ";
  for (int i = 0; i < 7; ++i) {
    const std::string caption = PECodeLists[i].Caption;
    A_PECodeFile[i] = make("A_PECodeFile" + std::to_string(i + 1), caption, hint + caption, lists, i + 1);
    connect(A_PECodeFile[i], &QAction::triggered, this, [this, i] { CodeListClick(i + 1); });
  }
  A_PECodeFileTD = make("A_PECodeFileTD", "Nabývací tituly", hint + "Nabývací tituly", lists, 0);
  A_PECodeFileTransfer = make("A_PECodeFileTransfer", "Druh transferu", hint + "Druh transferu", lists, 0);
  A_PEHistory = make("A_PEHistory", "Přehled historie majetkové evidence ...", "Přehled historie majetkové evidence",
                     lists, 0);
  A_SettingPE_Prijem = make("A_SettingPE_Prijem", "Nový majetek (příjem)",
                            "Dávkové nastavení majetkové evidence - nový majetek", tools, tpe_Prijem);
  A_SettingPE_Vydej = make("A_SettingPE_Vydej", "Likvidace (výdej)",
                           "Dávkové nastavení majetkové evidence - likvidace (výdej)", tools, tpe_Vydej);
  A_SettingPE_ZmenaCeny = make("A_SettingPE_ZmenaCeny", "Změna ceny",
                               "Dávkové nastavení majetkové evidence - změna ceny", tools, tpe_ZmenaCeny);
  A_SettingPE_TechZh = make("A_SettingPE_TechZh", "Technické zhodnocení",
                            "Dávkové nastavení majetkové evidence - technické zhodnocení", tools, tpe_TechZh);
  A_PEDeployment = make("A_PEDeployment", "Nastavení majetkové evidence ...",
                        "Standardní ekonomické parametry, kódy tlačítek a prefix ID požadavku", tools, 0);
  connect(A_PEDeployment, &QAction::triggered, this, [this] { DeploymentClick(); });
  connect(A_PECodeFileTD, &QAction::triggered, this,
          [this] { CodeBookClick("KindTitleDeed", "Druh nabývacího titulu"); });
  connect(A_PECodeFileTransfer, &QAction::triggered, this, [this] { CodeBookClick("Transfer", "Druh transferu"); });
  connect(A_PEHistory, &QAction::triggered, this, [this] { HistoryClick(); });
  for (QAction* a : {A_SettingPE_Prijem, A_SettingPE_Vydej, A_SettingPE_ZmenaCeny, A_SettingPE_TechZh})
    connect(a, &QAction::triggered, this, [this, a] { BatchClick(a->data().toInt()); });
}

void TPEActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (Ref<TMapMenuItem> lists = menu->GetItem("BrowsersMnu")) {
    lists->Add(mikSeparator, "", PEMenuPosition);
    Ref<TMapMenuItem> pe = lists->Add(mikItem, "PE", PEMenuPosition + 1);
    pe->SetCaption("Majetková evidence");
    Ref<TMapMenuItem> codes = pe->Add(mikItem, "PE_Ciselniky", -1);
    codes->SetCaption("Číselníky");
    for (QAction* a : A_PECodeFile) codes->Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
    codes->Add(mikSeparator, "", -1);
    codes->Add(mikItem, "A_PECodeFileTD", -1)->SetAction(A_PECodeFileTD);
    codes->Add(mikItem, "A_PECodeFileTransfer", -1)->SetAction(A_PECodeFileTransfer);
    pe->Add(mikSeparator, "", -1);
    pe->Add(mikItem, "A_PEHistory", -1)->SetAction(A_PEHistory);
  }
  if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu")) {
    tools->Add(mikSeparator, "", PEMenuPosition);
    Ref<TMapMenuItem> pe = tools->Add(mikItem, "PE", PEMenuPosition + 1);
    pe->SetCaption("Majetková evidence");
    Ref<TMapMenuItem> batch = pe->Add(mikItem, "SettingPE", -1);
    batch->SetCaption("Dávkové nastavení majetkové evidence");
    for (QAction* a : {A_SettingPE_Prijem, A_SettingPE_TechZh, A_SettingPE_ZmenaCeny, A_SettingPE_Vydej})
      batch->Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
    pe->Add(mikSeparator, "", -1);
    pe->Add(mikItem, "A_PEDeployment", -1)->SetAction(A_PEDeployment);
  }
}

void TPEActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight(PERightView, "Seznamy\\Majetková evidence\\Prohlížení", sgUsers);
  Rights->RegisterRight(PERightEditCodeBook, "Seznamy\\Majetková evidence\\Editace číselníků", sgUsers);
  Rights->RegisterRight(PERightEditHistory, "Seznamy\\Majetková evidence\\Editace historie", sgAdministrators);
  Rights->RegisterRight(PERightDeleteHistory, "Seznamy\\Majetková evidence\\Mazání historie", sgAdministrators);
  Rights->RegisterRight(PERightSettingHistory, "Nástroje\\Majetková evidence\\Dávkové nastavení", sgAdministrators);
}

void TPEActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  auto has = [&](const char* Key) { return !Rights || Rights->HasRight(Key); };
  const bool view = has(PERightView);
  for (QAction* a : A_PECodeFile) a->setVisible(view);
  A_PECodeFileTD->setVisible(view);
  A_PECodeFileTransfer->setVisible(view);
  A_PEHistory->setVisible(view);
  // The batch lists the map's selected objects: without them the commands would do nothing.
  const bool batch = has(PERightSettingHistory) && static_cast<bool>(PEBatchHooks().PermittedObjects);
  for (QAction* a : {A_SettingPE_Prijem, A_SettingPE_Vydej, A_SettingPE_ZmenaCeny, A_SettingPE_TechZh})
    a->setVisible(batch);
  // The values every client of the installation offers: who may run the batch sets them.
  A_PEDeployment->setVisible(has(PERightSettingHistory));
}

void TPEActions::UpdateActions() {
  const TPEActionHooks& h = PEActionHooks();
  const bool ready = !TestGlobalFlag(gfProcessRunning) && h.IsActiveFile && h.IsActiveFile();
  for (QAction* a : A_PECodeFile) a->setEnabled(a->isVisible() && ready);
  for (QAction* a : {A_PECodeFileTD, A_PECodeFileTransfer, A_PEHistory}) a->setEnabled(a->isVisible() && ready);
  const bool modes = !h.RunningModes || (h.RunningModes() & PEBatchBlockingModes()) == 0;
  const bool selection = h.SelectCount && h.SelectCount() > 0;
  A_SettingPE_Prijem->setEnabled(A_SettingPE_Prijem->isVisible() && ready && modes && selection);
  for (QAction* a : {A_SettingPE_Vydej, A_SettingPE_ZmenaCeny, A_SettingPE_TechZh})
    a->setEnabled(a->isVisible() && A_SettingPE_Prijem->isEnabled());
  A_PEDeployment->setEnabled(A_PEDeployment->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

bool TPEActions::HasRight(const std::string& KeyPath) { return UserRight(KeyPath); }
void TPEActions::Warn(const std::string& Text) { MessageWarning(Text); }

void TPEActions::CodeListClick(int Tag) {
  if (!HasRight(PERightView)) return Warn(PENoCodeListText);
  if (Tag >= 1 && Tag <= 7) TBrwPECodeFile::Seznam(PECodeLists[Tag - 1].Name);
}

void TPEActions::CodeBookClick(const char* Name, const char* Caption) {
  if (!HasRight(PERightView)) return Warn(PENoCodeListText);
  const std::string database = PEDatabaseName();
  if (database.empty()) {
    MessageJivOpenError(PECodeBookOpenSubject, database, PECodeBookTableName, "");
    return;
  }
  TBrwCodeFile::Execute(ftUndetermined, database, PECodeBookTableName, Name, Caption, HasRight(PERightEditCodeBook));
}

void TPEActions::HistoryClick() {
  if (!HasRight(PERightView)) return Warn(PENoViewHistoryText);
  LoadPEDeployment();
  TPEHistoryBrw::Review();
}

void TPEActions::BatchClick(int PEType) {
  if (!HasRight(PERightSettingHistory)) return Warn("Nemáte právo pro dávkové nastavení majetkové evidence");
  // Another client may have changed the values since the log-in.
  LoadPEDeployment();
  TSettingPEHistoryDlg::Execute(static_cast<std::uint8_t>(PEType));
}

void TPEActions::DeploymentClick() {
  if (!HasRight(PERightSettingHistory)) return Warn("Nemáte právo pro nastavení majetkové evidence");
  TfrmPEDeployment::Execute();
}

namespace {

void ObjectHistory(int Action, const char* Right, const char* Refusal, bool Edit) {
  const TPEActionHooks& h = PEActionHooks();
  std::string why;
  if (h.AcceptAction && !h.AcceptAction(Action, why)) {
    MessageWarning(why);
    return;
  }
  if (!UserRight(Right)) {
    MessageWarning(Refusal);
    return;
  }
  TGrfIdt idt;
  TPEWorkFile file;
  if (!h.WorkFirst || !h.WorkFirst(idt, file)) return;
  LoadPEDeployment();
  TPEHistoryBrw::Execute(idt, file.TableName, file.Password, Edit, true);
}

}  // namespace

void TPEActions::ShowPEExecute() { ObjectHistory(dbaShowPE, PERightView, PENoViewHistoryText, false); }

void TPEActions::EditPEExecute() {
  ObjectHistory(dbaEditPE, PERightEditHistory, "Nemáte právo editovat historii majetkové evidence", true);
}

void TPEActions::ActionExecute(int Action) {
  const TPEActionHooks& h = PEActionHooks();
  if (!h.ModuleEnabled || !h.ModuleEnabled()) return;
  if (Action == dbaShowPE)
    ShowPEExecute();
  else if (Action == dbaEditPE)
    EditPEExecute();
}

void RegisterPEActions() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TPEActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  gui->RegisterActionModule(TPEActions::StaticClassName, [g](QObject* Owner) { return new TPEActions(Owner, g); });
}

}  // namespace korvi
