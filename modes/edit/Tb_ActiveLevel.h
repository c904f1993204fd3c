#pragma once
// The toolbar "Aktivní vrstva": the levels of the vector layer's active file as a row of buttons
// (grouped by the first part of their names when sorted by groups), the active one checked, and
// the submenu "Aktivní vrstva" of the main menu offering the same choice nested by the parts of
// the names. New objects go into the level chosen here; the choice is kept by the layer's
// configuration of the active file, so every attached file remembers its own. The choice rests
// while an editing, transformation, connection or record-update mode runs and while a controlled
// long process runs.
//
// Beside the toolbar, what it shares with the active-kind toolbar: the vector layer, its full
// configuration and the levels of its active file, each reached through the registry.

#include <QAction>

#include <cstdint>
#include <string>

#include "mapview/MapGUIToolBar.h"
#include "objects/nonvisual/T_ObjLevels.h"

class QMenu;

namespace korvi {

class ILayerGrfApp;
class ILayerGrfCfgEx;
class TMapGUI;

// The mode kinds that hold the active level and kind as they are: the editing modes of single
// objects, transformation, alignment, connections and labels, creation along streets, the
// network connections, area selection and the bulk record update. Group editing is not among
// them: it creates the members in any level and kind.
inline constexpr TOperatingModeTypes ActiveChoiceBlockingModes = [] {
  TOperatingModeTypes s = 0;
  for (int m = omEditPoint; m <= omEditPicture; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (int m = omGrfTran; m <= omGrfLabel; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  s |= ModeBit(omCreateByStn);
  for (int m = omConnect; m <= omUdiLap; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  return s | ModeBit(omSelectArea) | ModeBit(omDbUpdate);
}();

// Whether the active level or kind may change now: no controlled long process runs and none of
// the blocking modes does.
bool ActiveChoiceAllowed();
// The vector layer, none while there is none.
Ref<ILayerGrfApp> ActiveGrfLayer();
// Its configuration with the active level and kind of the active file, none without the layer.
Ref<ILayerGrfCfgEx> ActiveGrfLayerCfg();
// The levels object of the active file (from the graphic-object cache, else read from the file),
// none without an active file.
Ref<INVLevels> ActiveGrfLevels();
// The layer display tool window reloads its switches (the active marks among them).
void LayerDisplayUpdateData();

class TTbActiveLevel : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbActiveLevel";
  // The right that the level setup needs, checked when it is shown and again when it runs.
  static constexpr const char* SetupRight = "Tools\\Grf\\ActiveFile\\EditObjLevels";

  explicit TTbActiveLevel(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  // Adds "Aktivní vrstva" to the active file's submenu of "Nástroje".
  void Activate() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // Rebuilds the buttons from the active file's levels.
  void Update();
  // A level button or menu item: the level becomes the active file's active level.
  void LevelClick(std::uint16_t Level);
  // The level setup of the active file, when the user holds its right at this moment.
  void SetupClick();
  // Fills the main menu's submenu with the levels nested by the parts of their names.
  void MenuPopup(QMenu* Menu);
  // The toolbar of the GUI manager rebuilds its buttons (the levels or the active file changed).
  static void UpdateData();

  QAction* ActiveLevelAction() const { return FActiveLevelAction; }
  QAction* SetupMnu() const { return FSetupMnu; }
  QAction* ShowGroupesMnu() const { return FShowGroupesMnu; }
  QAction* ShowLevelsMnu() const { return FShowLevelsMnu; }
  QAction* ShowSetupMnu() const { return FShowSetupMnu; }
  QAction* SortByNamesMnu() const { return FSortByNamesMnu; }
  QAction* SortByLevelsMnu() const { return FSortByLevelsMnu; }
  QAction* SortByGroupeAndNamesMnu() const { return FSortByGroupeAndNamesMnu; }
  QAction* SortByGroupeAndLevelsMnu() const { return FSortByGroupeAndLevelsMnu; }
  // The button of a level, none when the toolbar shows no such level.
  QAction* LevelButton(std::uint16_t Level) const;
  // The "Nastavení" button, none when it is not shown.
  QAction* SetupButton() const;
  const std::string& ActiveTableName() const { return FActiveTableName; }
  TGrfLevelSorting Sorting() const;

protected:
  void DoOnCreate() override;

private:
  QAction* NewMenuCheck(QMenu* Menu, const char* Name, const char* Caption, bool Checked);
  bool SetupVisible() const;

  QAction* FActiveLevelAction = nullptr;
  QAction* FSetupMnu = nullptr;
  QAction* FShowGroupesMnu = nullptr;
  QAction* FShowLevelsMnu = nullptr;
  QAction* FShowSetupMnu = nullptr;
  QAction* FSortByNamesMnu = nullptr;
  QAction* FSortByLevelsMnu = nullptr;
  QAction* FSortByGroupeAndNamesMnu = nullptr;
  QAction* FSortByGroupeAndLevelsMnu = nullptr;
  std::string FActiveTableName;
  // The levels the buttons were built from (numbers and names in the toolbar's order), so that
  // a level added or renamed while the file stays active shows at once.
  std::string FBuiltLevels;
  // The levels with the items' settings the buttons were built from.
  std::string FBuiltSignature;
};

// The active-level and active-kind toolbars for the GUI manager.
void RegisterActiveLevelToolBars(TMapGUI& Gui);

}  // namespace korvi
