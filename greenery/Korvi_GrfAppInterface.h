#pragma once
// The greenery application on the vector layer: one instance per log-in, the vector layer's
// application. At activation it registers the register's sections, levels, attribute tables,
// code books (with the prescribed contents of four of them), file access and actions; it names
// objects and special fields, keeps the application's configuration and settings page, its news,
// its styles and labels, and decides and dispatches its own actions.

#include <functional>
#include <string>

#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace korvi {

class IKorviGrfAppInterface : public virtual IGrfAppInterfaceEx {
public:
  virtual TKorviCfgRec Cfg() = 0;
  virtual void SetCfg(const TKorviCfgRec& Value) = 0;
  // The drawing and identification filter: an SQL condition, empty for none.
  virtual std::string ActiveFilter() = 0;
  virtual void SetActiveFilter(const std::string& Value) = 0;
  // The 32 attribute tables, in the order of the area summaries.
  virtual void RegisterDatabases() = 0;
  // Whether the maintenance graphic file (the configuration's "UdrzbaName") is the work file.
  virtual bool IsUdrzbaFileActive() = 0;
  // Whether a maintenance area is set active for new surfaces.
  virtual bool IsActiveUdrzbaSet() = 0;
};

class TKorviGrfAppInterface : public TGrfAppInterface, public virtual IKorviGrfAppInterface {
public:
  explicit TKorviGrfAppInterface(Ref<IGrfAppEnv> Env);

  TKorviCfgRec Cfg() override { return FCfg; }
  void SetCfg(const TKorviCfgRec& Value) override { FCfg = Value; }
  std::string ActiveFilter() override { return FActiveFilter; }
  void SetActiveFilter(const std::string& Value) override { FActiveFilter = Value; }
  void RegisterDatabases() override;
  bool IsUdrzbaFileActive() override;
  bool IsActiveUdrzbaSet() override { return ActiveUdrzbaArea && ActiveUdrzbaArea() != 0; }

  void Activate() override;
  void Deactivate() override;
  void DoRegisterStyles() override;
  void DoRegisterLabels() override;
  std::string ObjectName(const Ref<IMapObject>& Obj) override;
  std::string SpecialDescription(const std::string& FieldName, const std::string& Params, const std::string& Value,
                                 const std::string& Symbol) override;
  bool SelectSpecial(const std::string& FieldName, const std::string& Params, std::string& Value,
                     const std::string& Symbol) override;
  bool MakeDbLink() override { return true; }
  std::string GetDrawIdentFilter(const std::string&, int, int) override { return FActiveFilter; }
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void RegisterNews(TStringList& List) override;
  bool AcceptAction(TDBAction Action, std::string& LogText) override;
  void ActionExecute(TDBAction Action) override;

  // The prescribed items of SVAZITOST, EXISTUJE, TRIDA and PRISLUSNOSTSTROMU written where the
  // stored ones differ (activation runs it).
  void WriteFixedCodeBooks();
  // The maintenance toolbar's active maintenance area (0 for none); unset while the toolbar is
  // not in the program.
  std::function<std::int32_t()> ActiveUdrzbaArea;

protected:
  // Information and warning boxes of the own actions; tests route them elsewhere.
  virtual void InfoBox(const std::string& Text);
  virtual void WarnBox(const std::string& Text);

private:
  std::string AreaName(std::int32_t Number);

  TKorviCfgRec FCfg;
  std::string FActiveFilter;
  Ref<IDbFile> FDbOblast;          // the areas' attribute table, opened on first use
};

}  // namespace korvi
