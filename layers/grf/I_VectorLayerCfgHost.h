#pragma once
// What the configurations of the vector layer and of its attached files ask of the world around
// them: the layer object, its application interface, the operating-mode dispatcher, the GUI
// manager and the graphic-object cache. The layer implements these when it comes; until then
// tests give doubles. Each answer is the least that the configurations need, so the layer can
// fill it from whatever manager owns it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "dbaccess/T_JIV.h"
#include "mapview/I_MapServices.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/T_MapObject.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Interfaces.h"

namespace korvi {

class ICfgReg;
class IGrfFile;
class IGrfFileCfg;

// A layer that colours its settings pages with the drawing palette of a table. The display
// attribute sets ask the layer of their kind for it; a layer without it gives no palette.
class ILayerDrawPalette : public virtual IInterface {
public:
  virtual TPalette DrawPalette(const std::string& TableName) = 0;
};

// The definition editor's map, as the GUI manager reports it.
enum TGrfDefinitionKind : std::uint8_t { gdkNone, gdkPoint, gdkLine, gdkHatch };

// What the configuration of one attached file asks.
class IGrfFileCfgHost {
public:
  virtual ~IGrfFileCfgHost() = default;
  // The levels object (kind 128, specif 0, number 0) of the table through the graphic-object
  // cache; with CanCreate an empty one when the file has none, otherwise none.
  virtual Ref<INVLevels> LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) = 0;
  // Which definitions the definition editor's map is editing (gdkNone outside it).
  virtual TGrfDefinitionKind DefinitionKind() = 0;
  // The kinds the application registered for the level; false when it registered no such level.
  virtual bool RegisteredLevelKinds(std::uint16_t Level, TDroKinds& Kinds) = 0;
  // Whether the group editing mode is the active operating mode.
  virtual bool GroupEditing() = 0;

  // What the settings pages of a file show: the colours of its palette, the "number=name" lines
  // of the style (or label) themes of its style table, the names of its saved selections, and
  // whether the application draws the stationing of lines.
  virtual TPalette FilePalette(const TJivFullName& Table) { return {}; }
  virtual std::vector<std::string> ThemeLines(const TJivFullName& StyleTable, bool Labels) { return {}; }
  virtual std::vector<std::string> FileSavedSelections(const TJivFullName& Table) { return {}; }
  virtual bool UseStationing() { return false; }
};

// What the configuration of the vector layer asks besides.
class IVectorLayerCfgHost : public IGrfFileCfgHost {
public:
  // The shell's switch: off while the login shows its server connection dialog.
  virtual bool ConfigurationEnabled() = 0;
  // The database of the vector layer's files (the application server's proxy for the layer).
  virtual std::string LayerDatabaseName() = 0;
  // The name of the user logged in.
  virtual std::string UserName() = 0;
  // The installation's setting that the key of the stored file passwords is made from.
  virtual std::string FilePasswordConstant() = 0;
  // The application server's configuration database (private styles live there) and the number
  // of the user logged in.
  virtual std::string CfgDatabaseName() = 0;
  virtual std::uint32_t UserNumber() = 0;
  // A definition object of the table through the graphic-object cache, created when missing
  // (130 palette, 132 styles, 133 link table), or none.
  virtual Ref<IMapObject> Definition(const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif,
                                     std::int32_t Number) = 0;
  // The file's graphic-object table attached for reading, or none.
  virtual Ref<IGrfFile> AttachReadCache(const std::string& Database, const std::string& Table,
                                        const std::string& Password) = 0;

  // The application interface's own settings, kept in the subsection "App".
  virtual void AppLoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void AppSaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  // The application interface's own pages, registered after the layer's and the files'.
  virtual void AppRegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description) {}
  // The application's consent to make that file active; a refusal may carry a text.
  virtual bool AcceptActiveFileChange(const Ref<IGrfFileCfg>& FileCfg, std::string& Text) = 0;
  virtual void AfterActiveFileChange() = 0;

  // The running operating modes during which the active file, level, kind and themes must not
  // change, as the dispatcher lists them for the user; empty when none of them runs.
  virtual std::string RunningBlockingModes() = 0;
  // A notice of the map messages (shown unless the user switched that key off, always logged).
  virtual void Notice(const std::string& Key, const std::string& Text) = 0;

  // The layer: its work refresh, and whether it has a usable active file with that table.
  virtual void WorkUpdate() = 0;
  virtual bool IsActiveFile() = 0;
  virtual std::string ActiveTableName() = 0;
  // The active file's style and label themes and levels, as the layer holds them.
  virtual std::vector<std::int32_t> StyleThemeNumbers() = 0;
  virtual std::vector<std::int32_t> LabelThemeNumbers() = 0;
  virtual std::vector<std::uint16_t> ActiveFileLevels() = 0;

  // What the user sees follows a change of the active file, level, kind or theme.
  virtual void MainMenuUpdateVisibility() = 0;
  virtual void RedrawSelect() = 0;
  virtual void LayerDisplayUpdate() = 0;
  virtual void ActiveToolbarsUpdate() = 0;
  virtual void RefreshControls() = 0;
  virtual void StyleThemeToolbarUpdate() = 0;
  virtual void LabelThemeToolbarUpdate() = 0;

  // The display tree: the name of a style (or label) theme, the saved selections of the active
  // file, the application's own items and the refresh of the draw-mask toolbar.
  virtual std::string ThemeName(bool Labels, std::int32_t Number) { return std::to_string(Number); }
  virtual std::vector<std::string> SavedSelections() { return {}; }
  virtual void AppDisplayDefine(const Ref<IldItem>& RootItem) {}
  virtual void AppDisplayLoadValue(TWdaActionType ActionType, IldItem* Item, int WinId) {}
  virtual void AppDisplaySaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value) {}
  virtual void DrawMaskToolbarUpdate() {}
  // Whether the application module of object locks is enabled (its option is offered only then).
  virtual bool LocksEnabled() { return false; }
};

}  // namespace korvi
