#pragma once
// The database tools manager: the small shared services of the tables and list browsers (code
// books, settings templates, object locks, tool hints), created at log-in as far as the
// application modules allow and released at log-out; the rights of list export and report
// editing; and the two settings of the automatic program lock.

#include <cstdint>
#include <functional>
#include <string>

#include "base/I_SysAdmin.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "shell/managers/M_ToolHints.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapInterface.h"

namespace korvi {

// The template and lock services of the tables library; their full headers name the template
// record as the map view's own contract does, so they stay out of this header.
class ITemplateMgr;
class ILockMgr;
class IRightsReg;

// The application modules that bring their service.
inline constexpr int amCodebookModule = 30;
inline constexpr int amCompanyModule = 31;
inline constexpr int amTemplateModule = 34;

// How the services are made: the start-up gives the ones attached to the modules' databases; a
// factory that is not set makes nothing.
struct TDbToolsFactories {
  std::function<Ref<ICodeBookMgr>()> CodeBook;
  std::function<Ref<ITemplateMgr>()> Template;
  std::function<Ref<ILockMgr>()> Lock;
  // Whether an application module is enabled (the application-server client's record).
  std::function<bool(int Module)> ModuleEnabled;
};

// The template browser ("Šablony ..." of the settings menu); its unit speaks the tables library's
// template names, so callers beside the map view's reach it through this plain routine.
void OpenTemplateBrowser();
// Makes the factories give the tables library's template store (when the templates' module is
// enabled); set here, where the store's type is complete.
void UseTablesTemplateStore(TDbToolsFactories& Factories);
// Makes the factories give the tables library's object locks (the temporary locks in each
// database's own table, the permanent ones in the graphic layer's database).
void UseTablesLockStore(TDbToolsFactories& Factories);
// Makes the factories give the tables library's code-book table "CodeBook" in the database that
// Database names (the code-book module's), made when it is missing; none when it cannot open.
void UseTablesCodeBookStore(TDbToolsFactories& Factories, std::function<std::string()> Database);

class TDbToolsMgr : public virtual IDbToolsMgr, public virtual TInterfacedObject {
public:
  // Out of line, as are the accessors of the tables library's services: units that see only this
  // header (the start-up's, beside the map view's template names) never need their full types.
  explicit TDbToolsMgr(TDbToolsFactories Factories);
  ~TDbToolsMgr() override;
  TDbToolsMgr(const TDbToolsMgr&) = delete;
  TDbToolsMgr& operator=(const TDbToolsMgr&) = delete;

  Ref<ICodeBookMgr> CodeBookMgr() override { return FCodeBook; }
  Ref<ITemplateMgr> Template() const;
  Ref<ILockMgr> Lock() const;
  const Ref<TToolHintsMgr>& ToolHints() const { return FToolHints; }
  bool AutoLockUse() const { return FAutoLockUse; }
  std::int32_t AutoLockInterval() const { return FAutoLockInterval; }

  // At log-in: the code books (also made the current code-book service of the controls), the
  // templates when their modules are enabled; the locks and the tool hints always.
  void Activate(const std::vector<TModuleHint>& ModuleHints = {});
  void Deactivate();
  void RegisterRights(const Ref<IRightsReg>& Rights);
  // The same rights handed to a plain adder (key path, caption path, default group).
  void RegisterRights(const std::function<void(const std::string&, const std::string&, TSystemGroup)>& Add);

  // Section "Environment": the tool hints in "ToolHints", the automatic lock in "AutoLock".
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);

private:
  TDbToolsFactories FFactories;
  Ref<ICodeBookMgr> FCodeBook;
  Ref<ITemplateMgr> FTemplate;
  Ref<ILockMgr> FLock;
  Ref<TToolHintsMgr> FToolHints;
  bool FAutoLockUse = false;
  std::int32_t FAutoLockInterval = 300;
};

}  // namespace korvi
