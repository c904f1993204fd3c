#pragma once
// The toolbars "Aktivní téma stylů" and "Aktivní téma popisek": one button per style or label
// theme of the vector layer's style file, the active one ticked, optional buttons that open the
// theme and style editors, and an entry in the styles submenu of "Nástroje" listing the themes.
// A click makes the theme the active one of the layer's configuration for the active file and
// draws the map windows again with its styles or labels. The choice rests while an editing,
// transformation, connection or record-update mode runs and while a drawing runs.
//
// The vector layer registers them only when the application enables the style themes (module 23)
// or the label themes (module 24); it hands over how its themes objects are reached.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapview/MapGUIToolBar.h"
#include "objects/nonvisual/T_ObjThemes.h"

class QMenu;

namespace korvi {

class TMapGUI;

// What the toolbars ask of the vector layer: its style themes (Labels false) or label themes
// object of the style file, none without one.
struct TThemeToolBarHooks {
  std::function<Ref<IObjStyleThemes>(bool Labels)> Themes;
};
TThemeToolBarHooks& ThemeToolBarHooks();

// The modes during which the active theme may not change.
TOperatingModeTypes ThemeChoiceBlockingModes();
// No drawing runs and none of the blocking modes does.
bool ThemeChoiceAllowed();

class TTbActiveTheme : public TMapGUIToolBar {
public:
  TTbActiveTheme(QWidget* Owner, bool Labels);

  void SetProperties() override;
  // Adds the themes entry to the styles submenu of "Nástroje".
  void Activate() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // Rebuilds the buttons from the themes of the style file.
  void Update();
  // A theme button or menu item: the theme becomes the active one and the map is drawn again.
  void ThemeClick(std::int32_t Theme);
  // Fills the main menu's submenu with the themes in number order.
  void MenuPopup(QMenu* Menu);

  bool Labels() const { return FLabels; }
  QAction* ThemeAction() const { return FThemeAction; }
  QAction* ShowThemesMnu() const { return FShowThemesMnu; }
  QAction* ShowSetupMnu() const { return FShowSetupMnu; }
  QAction* ShowStylesMnu() const { return FShowStylesMnu; }
  QAction* SortByNamesMnu() const { return FSortByNamesMnu; }
  QAction* SortByNumbersMnu() const { return FSortByNumbersMnu; }
  // The button of a theme, none when the toolbar shows no such theme.
  QAction* ThemeButton(std::int32_t Theme) const;
  // The buttons "EditThemes" and "EditStyles", none when not shown.
  QAction* NamedButton(const char* Name) const;
  // The theme numbers of the buttons in their order.
  std::vector<std::int32_t> ButtonThemes() const;
  const std::string& ActiveTableName() const { return FActiveTableName; }

protected:
  void DoOnCreate() override;
  // The rights of the setup and styles buttons and their commands.
  virtual const char* SetupRight() const = 0;
  virtual const char* SetupActionName() const = 0;
  virtual const char* StylesRight() const { return nullptr; }
  virtual const char* StylesActionName() const { return nullptr; }
  virtual const char* Caption() const = 0;
  virtual const char* MenuTag() const = 0;
  virtual int ImageIndex() const = 0;

private:
  QAction* NewMenuCheck(QMenu* Menu, const char* Name, const char* Caption, bool Checked);
  std::int32_t ActiveTheme() const;
  void AddEditorButton(const char* Name, const char* ActionName, const char* Caption);

  bool FLabels;
  QAction* FThemeAction = nullptr;
  QAction* FShowThemesMnu = nullptr;
  QAction* FShowSetupMnu = nullptr;
  QAction* FShowStylesMnu = nullptr;
  QAction* FSortByNamesMnu = nullptr;
  QAction* FSortByNumbersMnu = nullptr;
  std::string FActiveTableName;
  // The themes with the items' settings the buttons were built from; empty before the first build.
  std::string FBuiltSignature;
};

class TTbActiveStyleTheme : public TTbActiveTheme {
public:
  static constexpr const char* StaticClassName = "TTbActiveStyleTheme";
  explicit TTbActiveStyleTheme(QWidget* Owner) : TTbActiveTheme(Owner, false) {}
  const char* ClassName() const override { return StaticClassName; }
  // The toolbar of the GUI manager rebuilds its buttons.
  static void UpdateData();

protected:
  const char* SetupRight() const override { return "Tools\\Grf\\Styles\\EditObjStyleThemes"; }
  const char* SetupActionName() const override { return "A_EditObjStyleThemes"; }
  const char* StylesRight() const override { return "Tools\\Grf\\Styles\\EditObjStyles\\Edit"; }
  const char* StylesActionName() const override { return "A_EditObjStyles"; }
  const char* Caption() const override { return "Aktivní téma stylů"; }
  const char* MenuTag() const override { return "GrfActiveStyleTheme"; }
  int ImageIndex() const override { return 506; }
};

class TTbActiveLabelTheme : public TTbActiveTheme {
public:
  static constexpr const char* StaticClassName = "TTbActiveLabelTheme";
  explicit TTbActiveLabelTheme(QWidget* Owner) : TTbActiveTheme(Owner, true) {}
  const char* ClassName() const override { return StaticClassName; }
  static void UpdateData();

protected:
  const char* SetupRight() const override { return "Tools\\Grf\\Styles\\EditObjLabelThemes"; }
  const char* SetupActionName() const override { return "A_EditObjLabelThemes"; }
  const char* Caption() const override { return "Aktivní téma popisek"; }
  const char* MenuTag() const override { return "GrfActiveLabelTheme"; }
  int ImageIndex() const override { return 151; }
};

// The toolbars of the enabled modules for the GUI manager.
void RegisterThemeToolBars(TMapGUI& Gui, bool StyleThemes, bool LabelThemes);

}  // namespace korvi
