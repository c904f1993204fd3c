// The GUI manager's two templates in the user's settings, through the template dialogs' own
// reading and writing. This unit includes the templates' declarations, whose names the map view's
// saved-view templates also declare: it is compiled on its own (CMakeLists.txt).
#include "dbaccess/tables/R_TemplateData.h"
#include "shell/gui/R_CustomToolBars.h"

#include <string>

#include "ui/I_MapCfg.h"

namespace korvi {

TGuiTemplateCfg LoadGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, bool ShortCuts);
void SaveGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, const TGuiTemplateCfg& Template);

TGuiTemplateCfg LoadGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, bool ShortCuts) {
  TTemplateCfg t = TemplateLoadCfg(Cfg, Section, ShortCuts ? tmShortCuts : tmCustomToolbars, "");
  return {static_cast<std::uint8_t>(t.Access), t.Name, t.Data};
}

void SaveGuiTemplateCfg(IMapCfgStorage& Cfg, const std::string& Section, const TGuiTemplateCfg& Template) {
  TTemplateCfg t;
  t.Make(Template.Access <= tacFactory ? static_cast<TTemplateAccess>(Template.Access) : tacPrivate, Template.Name,
         Template.Data);
  TemplateSaveCfg(Cfg, Section, t);
}

}  // namespace korvi
