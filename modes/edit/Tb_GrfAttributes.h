#pragma once
// TTbGrfAttributes: the toolbar "Grafické atributy". It shows the graphic attributes of the one
// object that the running editing mode (or the label mode) creates or edits, one row of editors
// for the attribute kinds of the object's kind, and writes every change straight into that object
// with an undo step of the mode; the object reaches its file only when the mode stores it. The
// items are the toolbar's widget actions carrying a 32-bit tag (role, group, kind, variant;
// objects/attributes/T_GrfAttrValues.h); they are built again when the mode kind or the object kind
// changes and only read again otherwise. The editing modes call UpdateAttributes after undo, redo,
// paste and clear so that the toolbar shows the object again.
//
// Besides the plain editors the toolbar chooses the object's style (from the application's style
// list, "Bez stylu" first), the definition file and definition of a point symbol, user line or
// user hatch (from the drawing configuration's link table and the definitions of that file), and
// the point symbol's parameters; it keeps the definition in use so that zoom factors can be shown
// as sizes.

#include <QAction>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_GrfObject.h"
#include "mapview/I_OperatingMode.h"
#include "mapview/MapGUIToolBar.h"
#include "modes/edit/I_GrfAttrToolBarUpdate.h"
#include "objects/attributes/T_GrfAttrValues.h"
#include "objects/T_GrfTypes.h"
#include "rtl/StringList.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QToolButton;
class QButtonGroup;

namespace korvi {

class IGrfObject;
class TGrfAttrComboColorPalette;
class TGrfAttrDropDownItem;
class TMapGUI;

// One definition of a definition file: its number and name.
struct TGrfDefinitionEntry {
  std::int32_t Number = 0;
  std::string Name;
};
using TGrfDefinitionList = std::vector<TGrfDefinitionEntry>;
// Reads the definitions of a kind (134 point, 135 line, 136 hatch) of a graphic file; false with
// the reason when the file cannot be opened. The default opens the file as a vector-layer file;
// tests set their own.
using TGrfDefinitionReader =
    std::function<bool(const TJivFullName& Table, TGrfKind DefKind, TGrfDefinitionList& Defs, std::string& Error)>;
void SetGrfDefinitionReader(TGrfDefinitionReader Reader);
bool ReadGrfDefinitions(const TJivFullName& Table, TGrfKind DefKind, TGrfDefinitionList& Defs, std::string& Error);

// The attribute kinds of an object kind: all, and the preferred ones shown without the advanced
// properties; the visible kinds start as all but the user line and hatch kinds (shown once the
// display mode is user-defined). In the label mode the three are the label display kinds.
struct TGrfAttrKindSets {
  TGrfAttrKinds All, Preferred, Visible;
};
TGrfAttrKindSets GrfAttrToolBarKinds(TOperatingModeType Mode, std::uint8_t ObjKind, int EditedDefinitionKind);

class TTbGrfAttributes : public TMapGUIToolBar, public IGrfAttrToolBarUpdate {
public:
  // The editing modes find the toolbar by this name.
  static constexpr const char* StaticClassName = GrfAttrToolBarClassName;
  explicit TTbGrfAttributes(QWidget* Owner);
  ~TTbGrfAttributes() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void Activate() override;
  void ActivateDependentMode() override { FStarting = true; }
  void UpdateControls() override;
  // Reads every editor and unit item from the edited object again (after undo, redo, paste and
  // clear of the editing mode).
  void UpdateAttributes() override;
  // Writes every editor and unit item into the edited object.
  void SaveAttributes();

  // --- what the items are -------------------------------------------------------------------
  struct TItem {
    QAction* Action = nullptr;
    std::uint32_t Tag = 0;
    QLabel* Label = nullptr;
    QDoubleSpinBox* Spin = nullptr;
    QComboBox* Combo = nullptr;
    QToolButton* Button = nullptr;
    TGrfAttrComboColorPalette* Palette = nullptr;
    TGrfAttrDropDownItem* DropDown = nullptr;
    TAttrItemRole Role() const { return AttrItemRole(Tag); }
    TGrfAttrKind Kind() const { return AttrItemKind(Tag); }
    std::uint8_t Variant() const { return AttrItemVariant(Tag); }
    TGrfAttrGroup Group() const { return AttrItemGroup(Tag); }
  };
  const std::vector<TItem>& Items() const { return FItems; }
  // The item of the kind, role and variant, or none.
  const TItem* FindItem(TGrfAttrKind Kind, TAttrItemRole Role, std::uint8_t Variant = ivOnly) const;
  TOperatingModeType LastOMT() const { return FLastOMT; }
  std::uint8_t LastObjKind() const { return FLastObjKind; }
  int Builds() const { return FBuilds; }
  const TGrfAttrKindSets& KindSets() const { return FSets; }
  QAction* VisibleGroupCaptionsMnu() const { return FVisibleGroupCaptions; }
  QAction* VisibleCaptionsMnu() const { return FVisibleCaptions; }
  QAction* AdvancedPropertiesMnu() const { return FAdvancedProperties; }
  const TStringList& ParamsList() const { return FParamsList; }
  const TJivFullName& DefLinkTable(TGrfKind DefKind) const { return FDefLinkTable[DefKind - 134]; }
  // The number of the definition in use of that attribute (point, line or hatch), none without one.
  Ref<IInterface> ObjDef(TGrfKind DefKind) const;

  // --- the item operations (also what the tests drive) ----------------------------------------
  void ReadItem(const TItem& Item);
  void WriteItem(const TItem& Item);
  void ItemChanged(const TItem& Item);
  void UpdateItemHint(const TItem& Item);
  void DefSearchClick(TGrfAttrKind Kind);
  void ParamsClick();

  // The running label or editing mode whose object is edited, and that object (its attributes
  // read and written through its style); none when no such mode runs.
  Ref<IOperatingMode> GetEditMode();
  Ref<IGrfObject> GetEditedObject();

protected:
  void DoOnCreate() override;
  void ApplyAngleFormat(TMapAngleFormat OldFormat, TMapAngleFormat NewFormat) override;

private:
  void BeginUpdate();
  void EndUpdate();
  void DisableSaveMemory() { ++FNoSaveMemory; }
  void EnableSaveMemory() { --FNoSaveMemory; }
  void SaveMemory(const std::string& Caption);
  void BuildItems(TOperatingModeType Mode, std::uint8_t ObjKind);
  void ClearItems();
  void CreateTBItem(std::uint8_t ObjKind, TGrfAttrKind Kind);
  void AddItem(QAction* Action, std::uint32_t Tag, TItem Item);
  void AddSeparator(bool Line);
  void FillItemList(const TItem& Item);
  void UpdateVisibility();
  void SetItemsEnabled(bool Enabled);
  TItem* Find(TGrfAttrKind Kind, TAttrItemRole Role, std::uint8_t Variant);
  void ForEachItem(const std::function<bool(TItem&)>& Callback);
  void ApplySizeUnit(TGrfAttrKind Kind, std::uint8_t Variant, TMapUnit Unit);
  void SetSpinRange(QDoubleSpinBox* Spin, const TAttrSpinRange& Range);
  bool AllowEditAttributes();
  bool ObjectStyled(const Ref<IGrfObject>& Obj);
  std::int32_t ActiveStyleTheme();
  TGrfDrawCfg DrawCfg(const Ref<IGrfObject>& Obj);
  double DefDimension(TGrfAttrKind Kind);
  int EditedDefinitionKind();
  // Part of the style, definition and parameter editors.
  void FillStyleList(QComboBox* Combo, std::uint8_t ObjKind);
  void FillDefLinkList(const TItem& Item);
  void DefLinkChanged(const TItem& Item);
  void DefNumberChanged(const TItem& Item);
  void ReadSpecial(const TItem& Item, const Ref<IGrfObject>& Obj);
  std::string StyleText(QComboBox* Combo);
  // A text object's anchor for a new alignment, so that the text stays in place in the active
  // map window; a label's alignment is only stored.
  void KeepTextInPlace(const Ref<IGrfObject>& Obj, TGrfAttrKind Kind, const TVariant& Value);
  // Whether the edit equals what the editor shows of the stored value.
  bool SameAsShown(const TItem& Item, TGrfAttrType Type, const TAttrContext& Ctx, const TAttrEdit& Edit);

  int FUpdating = 0;
  bool FStarting = false;
  int FNoSaveMemory = 0;
  TGrfAttrGroup FCurrentAttrGroup = agNone;
  TGrfAttrKindSets FSets;
  TJivFullName FDefLinkTable[3];
  TOperatingModeType FLastOMT = omNone;
  std::uint8_t FLastObjKind = 0;
  bool FBuilt = false;
  int FBuilds = 0;
  Ref<IObjLinkTable> FObjLinkTable;
  Ref<IInterface> FObjPointDef, FObjLineDef, FObjFillingDef;
  Ref<IObjPalette> FObjPalette;
  TStringList FParamsList;
  IOperatingMode* FLastMode = nullptr;
  std::vector<TItem> FItems;
  std::vector<QButtonGroup*> FGroups;
  QMenu* FDisplaySettings = nullptr;
  QAction* FVisibleGroupCaptions = nullptr;
  QAction* FVisibleCaptions = nullptr;
  QAction* FAdvancedProperties = nullptr;
};

// Gives each entry of a list of dash, cap or hatch styles the picture of its style.
void DrawSamples(QComboBox* Combo, TGrfAttrType Type, std::uint8_t Variant, bool AtStart);

// The toolbar for the GUI manager of the log-in.
void RegisterAttrToolBars(TMapGUI& Gui);

}  // namespace korvi
