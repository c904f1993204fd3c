#include "shell/startup/R_ShellTables.h"

#include "dbaccess/tables/S_Template.h"
#include "mapview/I_MapViewMgrs.h"
#include "shell/managers/M_DbTools.h"

namespace korvi {

namespace {

class TStoreViewTemplates : public virtual IViewTemplates, public virtual TInterfacedObject {
public:
  explicit TStoreViewTemplates(Ref<ITemplateMgr> Store) : FStore(std::move(Store)) {}

  std::vector<std::string> Names(const std::string& Kind, TTemplateAccess Access) override {
    std::vector<std::string> names;
    TTemplateMode mode;
    if (!ModeOf(Kind, mode)) return names;
    TStringList list;
    FStore->ListNames(mode, "", Access, list);
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    return names;
  }
  bool Load(const std::string& Kind, TTemplateCfg& Cfg) override {
    TTemplateMode mode;
    std::string data;
    if (!ModeOf(Kind, mode) || !FStore->Read(mode, "", Cfg.Access, Cfg.Name, data)) return false;
    Cfg.Data = data;
    return true;
  }
  void Save(const std::string& Kind, const TTemplateCfg& Cfg) override {
    TTemplateMode mode;
    if (ModeOf(Kind, mode)) FStore->Write(mode, "", Cfg.Access, Cfg.Name, Cfg.Data, false);
  }

private:
  static bool ModeOf(const std::string& Kind, TTemplateMode& Mode) {
    for (int m = 0; m < TemplateModeCount; ++m)
      if (Kind == TemplateModes[m].Key) {
        Mode = static_cast<TTemplateMode>(m);
        return true;
      }
    return false;
  }
  Ref<ITemplateMgr> FStore;
};

}  // namespace

Ref<IViewTemplates> TShellTableMgrs::SavedViewTemplates() { return StoreViewTemplates(Template()); }

Ref<IViewTemplates> StoreViewTemplates(const Ref<ITemplateMgr>& Store) {
  if (!Store) return nullptr;
  return MakeRef<TStoreViewTemplates>(Store);
}

Ref<ITemplateMgr> TShellTableMgrs::Template() {
  TDbToolsMgr* tools = DbToolsManager();
  return tools ? tools->Template() : nullptr;
}

}  // namespace korvi
