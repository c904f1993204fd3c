#include "shell/managers/M_DbTools.h"

#include "base/R_Log.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/S_Template.h"

namespace korvi {

TDbToolsMgr::TDbToolsMgr(TDbToolsFactories Factories) : FFactories(std::move(Factories)) {}
Ref<ITemplateMgr> TDbToolsMgr::Template() const { return FTemplate; }
Ref<ILockMgr> TDbToolsMgr::Lock() const { return FLock; }

namespace {
// The code-book table behind the service, when the service is the tables library's manager.
Ref<ICodeBookTableMgr> CodeBookTable(const Ref<ICodeBookMgr>& Books) { return QueryInterface<ICodeBookTableMgr>(Books); }
}  // namespace

TDbToolsMgr::~TDbToolsMgr() {
  // A manager dropped while logged in leaves no current code-book service behind, and its table
  // closed.
  if (FCodeBook && CurrentCodeBookMgr() == FCodeBook) SetCurrentCodeBookMgr(nullptr);
  if (Ref<ICodeBookTableMgr> table = CodeBookTable(FCodeBook)) table->Deactivate();
}

void TDbToolsMgr::Activate(const std::vector<TModuleHint>& ModuleHints) {
  const auto enabled = [this](int Module) { return FFactories.ModuleEnabled && FFactories.ModuleEnabled(Module); };
  if (enabled(amCodebookModule) && FFactories.CodeBook) {
    FCodeBook = FFactories.CodeBook();
    // The table's manager learns of the other workstations' changes while it is active.
    if (Ref<ICodeBookTableMgr> table = CodeBookTable(FCodeBook)) table->Activate();
    if (FCodeBook) SetCurrentCodeBookMgr(FCodeBook);
  }
  if (enabled(amTemplateModule) && FFactories.Template) {
    FTemplate = FFactories.Template();
    if (FTemplate) FTemplate->Activate();
  }
  if (FFactories.Lock) {
    FLock = FFactories.Lock();
    if (FLock) FLock->Activate();
  }
  if (!FToolHints) FToolHints = MakeRef<TToolHintsMgr>();
  FToolHints->Activate(ModuleHints);
}

void TDbToolsMgr::Deactivate() {
  if (FTemplate) FTemplate->Deactivate();
  FTemplate = nullptr;
  if (FCodeBook && CurrentCodeBookMgr() == FCodeBook) SetCurrentCodeBookMgr(nullptr);
  // The table opened at activation is closed here, where the service ends, and not left to the
  // last reference (a mask or a list may hold the manager a little longer).
  if (Ref<ICodeBookTableMgr> table = CodeBookTable(FCodeBook)) table->Deactivate();
  FCodeBook = nullptr;
  if (FLock) FLock->Deactivate();
  FLock = nullptr;
  if (FToolHints) FToolHints->Deactivate();
}

void TDbToolsMgr::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  if (FTemplate) FTemplate->RegisterRights(Rights);
  // The templates' browser shows each user only what his template rights allow: every user has it.
  Rights->RegisterRight("Settings\\Templates\\Brw", "Nastavení\\Šablony\\Seznam", sgUsers);
  Rights->RegisterRight("Brw\\Export\\Csv", "Seznamy\\Export\\Csv", sgUsers);
  Rights->RegisterRight("Brw\\Export\\dBase", "Seznamy\\Export\\dBase", sgUsers);
  Rights->RegisterRight("Brw\\FastReportEdit", "Seznamy\\Editace tiskové sestavy", sgAdministrators);
}

namespace {
// The tables' registration contract over a plain adder.
class TDbToolsRightsAdder : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  explicit TDbToolsRightsAdder(std::function<void(const std::string&, const std::string&, TSystemGroup)> Add)
      : FAdd(std::move(Add)) {}
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    FAdd(KeyPath, CaptionPath, Group);
  }

private:
  std::function<void(const std::string&, const std::string&, TSystemGroup)> FAdd;
};
}  // namespace

void TDbToolsMgr::RegisterRights(
    const std::function<void(const std::string&, const std::string&, TSystemGroup)>& Add) {
  if (Add) RegisterRights(MakeRef<TDbToolsRightsAdder>(Add));
}

void UseTablesTemplateStore(TDbToolsFactories& Factories) {
  Factories.Template = []() -> Ref<ITemplateMgr> { return MakeRef<TTemplate>(); };
}

void UseTablesLockStore(TDbToolsFactories& Factories) {
  Factories.Lock = []() -> Ref<ILockMgr> { return MakeRef<TLockMgr>(); };
}

void UseTablesCodeBookStore(TDbToolsFactories& Factories, std::function<std::string()> Database) {
  Factories.CodeBook = [Database = std::move(Database)]() -> Ref<ICodeBookMgr> {
    const std::string db = Database ? Database() : std::string();
    if (db.empty()) return nullptr;
    TJivError error;
    Ref<ICodeBookTableMgr> books = TCodeBookMgr::Open(db, "CodeBook", "", true, error);
    if (!books) WriteLog(mtErr, "Databázový číselník " + db + " se nepodařilo otevřít: " + error.ToString());
    return books;
  };
}

void TDbToolsMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (!FToolHints) FToolHints = MakeRef<TToolHintsMgr>();
  FToolHints->LoadConfiguration(Cfg, Section + "\\ToolHints");
  const std::string lock = Section + "\\AutoLock";
  FAutoLockUse = Cfg.ReadBoolean(lock, "Use", false);
  // The page offers 5 s to 10 000 s; a stored value outside would lock at once or never.
  const std::int32_t interval = Cfg.ReadInteger(lock, "Interval", 300);
  FAutoLockInterval = interval >= 5 && interval <= 10000 ? interval : 300;
}

void TDbToolsMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (FToolHints) FToolHints->SaveConfiguration(Cfg, Section + "\\ToolHints");
  const std::string lock = Section + "\\AutoLock";
  Cfg.WriteBoolean(lock, "Use", FAutoLockUse);
  Cfg.WriteInteger(lock, "Interval", FAutoLockInterval);
}

void TDbToolsMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description) {
  if (!FToolHints) FToolHints = MakeRef<TToolHintsMgr>();
  FToolHints->RegisterConfiguration(Cfg, Section + "\\ToolHints", Description + "\\Rady a tipy");
  Cfg->RegisterFrame(Section + "\\AutoLock", Description + "\\Automatický zámek", "Automatický zámek programu",
                     TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const char* hint = "Zamknout program při nečinnosti delší než interval";
                       F->Check(0, 0, "Use", "Použít", hint, false);
                       F->Numeric(1, 0, "Interval", "Interval", hint, 5, 10000, 60, 100, "sec", 300);
                     }));
}

}  // namespace korvi
