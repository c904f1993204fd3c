#pragma once
// The toolbar "Přednastavená tvorba": one creation-preset template as buttons (a group as a
// drop-down menu, a creation mode as a radio button, a separator as a separator). A click on a
// mode ends the running editing, sets the vector layer's active kind and level to the mode's
// template object, stores its graphic attributes as the creation attributes of that kind and
// starts the creation with the preset action (or the creation along the street network). The
// last item chooses another common or private template or edits the shown one.

#include <QAction>

#include <functional>
#include <string>
#include <vector>

#include "base/T_TemplateCfg.h"
#include "base/T_Xml.h"
#include "mapview/MapGUIToolBar.h"

class QMenu;

namespace korvi {

class TMapGUI;

// The modes that a click on a preset ends before it starts its own creation: the view, measuring
// and identification modes and the tools that rest on top of the stack.
TOperatingModeTypes PresetEndedModes();
// The editing and creation kinds a preset creation runs in (and which must end first).
bool PresetIsEditingMode(TOperatingModeType Mode);

class TTbPresetCreate : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbPresetCreate";
  // The right of the preset setting, checked when the command is shown and again when it runs.
  static constexpr const char* SettingRight = "Settings\\PresetCreate";

  explicit TTbPresetCreate(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  // The preset editor on a setting: true when the user confirmed (the setting then holds the
  // edited access, name and text). Unset, the preset editor's dialog runs; tests give a double.
  static std::function<bool(TTemplateCfg&)> EditSetting;

  void SetProperties() override;
  // Appends "PresetCreationSetting" to the main menu's "SettingsMnu" and builds the buttons.
  void Activate() override;
  void RegisterRights(const TRightAdder& Add) override;
  void RefreshRights() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void TBXPopupMenuPopup() override;

  // The shown template and its parsed document.
  const TTemplateCfg& Cfg() const { return FCfg; }
  void SetCfg(const TTemplateCfg& Value);
  const Ref<IXmlDocument>& XmlCfg() const { return FXmlCfg; }

  // Rebuilds the buttons from the document.
  void RebuildItems();
  // The "mode" element an item was built from: from the document element, the outermost
  // position selects its "mode" child, every further one the "mode" child of its "modes".
  Ref<IXmlNode> FindModeNode(const Ref<IXmlNode>& Element, QAction* Item) const;
  // A mode item was clicked (its check already toggled by the click).
  void ModeItemClick(QAction* Item);
  // Ends the running editing; false when some mode refused to end.
  bool EndRunningEditing();
  // The setting of the presets in the editor, when the user holds its right at this moment.
  void SettingExecute();
  // The template submenu is filled as it opens.
  void TemplateMenuPopup(QMenu* Menu);
  void TemplateItemClick(TTemplateAccess Access, const std::string& Name);

  QAction* SettingAction() const { return FSettingAct; }
  QAction* VisibleModeCaptionMnu() const { return FVisibleModeCaptionMnu; }
  QAction* VisibleSettingItemMnu() const { return FVisibleSettingItemMnu; }
  QAction* SettingItemMnu() const { return FSettingItemMnu; }
  // The template submenu item (the toolbar's last item).
  QAction* TemplateItem() const { return FTemplateItem; }
  // Every item built from a "mode" element, in tree order.
  const std::vector<QAction*>& ModeItems() const { return FModeItems; }

protected:
  void DoOnCreate() override;

private:
  void BuildItems(const Ref<IXmlNode>& Element, QMenu* Menu, const std::vector<int>& Path);
  void AddItem(QAction* Item, QMenu* Menu);
  void AddTemplateItems();
  // The item's image: its own icon (made at most 32 pixels, kept resized in the document) or the
  // default image of its type and kind.
  void ModeItemDrawImage(QAction* Item);
  void ApplyDisplayMode();
  bool SettingAllowed() const;

  TTemplateCfg FCfg;
  Ref<IXmlDocument> FXmlCfg;
  QAction* FSettingAct = nullptr;
  QAction* FVisibleModeCaptionMnu = nullptr;
  QAction* FVisibleSettingItemMnu = nullptr;
  QAction* FSettingItemMnu = nullptr;
  QAction* FTemplateItem = nullptr;
  QAction* FTemplateSeparator = nullptr;
  std::vector<QAction*> FItems;  // everything the toolbar shows, built from the document or not
  std::vector<QAction*> FModeItems;
};

// The preset toolbar for the GUI manager.
void RegisterPresetToolBar(TMapGUI& Gui);

}  // namespace korvi
