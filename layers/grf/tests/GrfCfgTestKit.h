#pragma once
// A stand-in for the layer and the managers around the vector layer's configuration: it answers
// what a test sets and writes down, in order, every call that tells the world of a change.

#include <functional>
#include <string>
#include <vector>

#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi::testkit {

class TCfgHostDouble : public IVectorLayerCfgHost {
public:
  // --- IGrfFileCfgHost ---
  Ref<INVLevels> LevelsObject(TLayerType, const TJivFullName& Table, bool CanCreate) override {
    LevelsAsked.push_back(Table.TableName + (CanCreate ? "+" : ""));
    return Levels;
  }
  TGrfDefinitionKind DefinitionKind() override { return DefinitionEdited; }
  bool RegisteredLevelKinds(std::uint16_t Level, TDroKinds& Kinds) override {
    for (const auto& [level, kinds] : LevelKinds)
      if (level == Level) {
        Kinds = kinds;
        return true;
      }
    return false;
  }
  bool GroupEditing() override { return GroupEdit; }

  // --- IVectorLayerCfgHost ---
  bool ConfigurationEnabled() override { return Enabled; }
  std::string LayerDatabaseName() override { return "GRFDB"; }
  std::string UserName() override { return User; }
  std::string FilePasswordConstant() override { return Constant; }
  std::string CfgDatabaseName() override { return "CFGDB"; }
  std::uint32_t UserNumber() override { return 12; }
  Ref<IMapObject> Definition(const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif,
                             std::int32_t Number) override {
    Definitions.push_back(Table.DatabaseName + "/" + Table.TableName + "/" + std::to_string(Kind) + "/" +
                          std::to_string(Specif) + "/" + std::to_string(Number));
    if (DefinitionOfSpecif) return DefinitionOfSpecif(Table, Kind, Specif);
    return DefinitionOf ? DefinitionOf(Table, Kind) : nullptr;
  }
  Ref<IGrfFile> AttachReadCache(const std::string&, const std::string& Table, const std::string&) override {
    Attached.push_back(Table);
    return nullptr;
  }
  void AppLoadConfiguration(IMapCfgStore&, const std::string& Section) override { Calls.push_back("AppLoad " + Section); }
  void AppSaveConfiguration(IMapCfgStore&, const std::string& Section) override { Calls.push_back("AppSave " + Section); }
  bool AcceptActiveFileChange(const Ref<IGrfFileCfg>& FileCfg, std::string& Text) override {
    Calls.push_back("Accept " + (FileCfg ? FileCfg->TableName() : std::string("-")));
    Text = RefuseText;
    return !Refuse;
  }
  void AfterActiveFileChange() override { Calls.push_back("AfterActiveFileChange"); }
  std::string RunningBlockingModes() override { return Modes; }
  void Notice(const std::string& Key, const std::string& Text) override { Notices.push_back(Key + "|" + Text); }
  void WorkUpdate() override { Calls.push_back("WorkUpdate"); }
  bool IsActiveFile() override {
    if (!Cfg) return false;
    const int i = Cfg->ActiveFileIndex();
    return i >= 0 && i < Cfg->FileCount() && Cfg->GetFileUse(i);
  }
  std::string ActiveTableName() override { return IsActiveFile() ? Cfg->ActiveFileCfg()->TableName() : ""; }
  std::vector<std::int32_t> StyleThemeNumbers() override { return StyleThemes; }
  std::vector<std::int32_t> LabelThemeNumbers() override { return LabelThemes; }
  std::vector<std::uint16_t> ActiveFileLevels() override { return FileLevels; }
  void MainMenuUpdateVisibility() override { Calls.push_back("MainMenu"); }
  void RedrawSelect() override { Calls.push_back("RedrawSelect"); }
  void LayerDisplayUpdate() override { Calls.push_back("LayerDisplay"); }
  void ActiveToolbarsUpdate() override { Calls.push_back("Toolbars"); }
  void RefreshControls() override {
    Calls.push_back("RefreshControls");
    if (OnRefreshControls) OnRefreshControls();
  }
  // What a refresh of the controls does besides being noted (a test's redraw).
  std::function<void()> OnRefreshControls;
  void StyleThemeToolbarUpdate() override {
    Calls.push_back("StyleThemeToolbar");
    if (OnThemeToolbarUpdate) OnThemeToolbarUpdate();
  }
  void LabelThemeToolbarUpdate() override {
    Calls.push_back("LabelThemeToolbar");
    if (OnThemeToolbarUpdate) OnThemeToolbarUpdate();
  }
  // What the theme toolbars' update does besides being noted.
  std::function<void()> OnThemeToolbarUpdate;

  Ref<INVLevels> Levels;
  TGrfDefinitionKind DefinitionEdited = gdkNone;
  std::vector<std::pair<std::uint16_t, TDroKinds>> LevelKinds;
  bool GroupEdit = false;
  bool Enabled = true;
  std::string User = "novak";
  std::string Constant = "k7R";
  bool Refuse = false;
  std::string RefuseText;
  std::string Modes;
  std::vector<std::int32_t> StyleThemes, LabelThemes;
  std::vector<std::uint16_t> FileLevels;
  // The configuration whose active file the double reports as the layer would.
  TLayerGrfCfg* Cfg = nullptr;

  std::function<Ref<IMapObject>(const TJivFullName&, TGrfKind)> DefinitionOf;
  // Where the definition depends on its specif too (the style file of a theme).
  std::function<Ref<IMapObject>(const TJivFullName&, TGrfKind, std::int32_t)> DefinitionOfSpecif;
  std::vector<std::string> LevelsAsked, Definitions, Attached, Calls, Notices;
};

// A levels object with the levels given as number and path.
inline Ref<INVLevels> MakeLevels(const std::vector<std::pair<std::uint16_t, std::string>>& Levels) {
  Ref<INVLevels> l(new TObjLevels());
  for (const auto& [n, name] : Levels) l->AddLevel(n, name);
  return l;
}

}  // namespace korvi::testkit
