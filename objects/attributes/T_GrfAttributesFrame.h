#pragma once
// TGrfAttributesFrame: the editor of the display attributes of drawable objects. One tree holds,
// per object kind (or merged by attribute), the attribute kinds the kind offers with their value
// and state: loading objects advances the states (disabled, equivalent, different), the user's
// edits and marks move them to the changed states, and saving writes only changed or marked
// values back. The values of kinds the tree does not show survive rebuilds in an internal copy.
// Values are shown as text with a unit, samples and swatches; styles, links and definitions the
// program does not know are shown in red; the focused attribute is described for a status line.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QWidget>

#include "objects/T_GrfObject.h"
#include "objects/T_ObjGroup.h"
#include "objects/attributes/I_GrfAttrServices.h"
#include "objects/attributes/R_GrfAttrKinds.h"
#include "ui/crTreeView.h"

namespace korvi {

enum TGrfAttrNodeType : std::uint8_t { antNone, antObject, antGroup, antAttribute };
enum TGrfAttrStateInternal : std::uint8_t {
  asiDisabled, asiDifferent, asiEquivalent, asiDiffChanged, asiEqChanged
};
inline bool GrfAttrStateChanged(TGrfAttrStateInternal S) { return S == asiDiffChanged || S == asiEqChanged; }
// The changed state of a state (marking); a disabled or changed state stays.
TGrfAttrStateInternal GrfAttrChangedState(TGrfAttrStateInternal S);

// The record of a tree node.
struct TGrfAttrNodeData {
  TGrfAttrNodeType NodeType = antNone;
  TGrfKind ObjKind = 0;
  TGrfAttrGroup AttrGroup = agNone;
  TGrfAttrKind AttrKind = akNone;
  TVariant Value;
  TGrfAttrStateInternal State = asiDisabled;
  bool Modified = false;
};

struct TGrfAttrInternalRec {
  TGrfAttrKind AttrKind = akNone;
  TVariant Value;
  TGrfAttrStateInternal State = asiDisabled;
};
using TGrfAttrObjectArray = std::vector<TGrfAttrInternalRec>;
// Indexed by object kind 0..9 (0 and 8 stay empty).
using TGrfAttrInternalArray = std::array<TGrfAttrObjectArray, 10>;

// What owners read back: per object kind a list of kind, value and state.
enum TGrfAttrState : std::uint8_t { asDisabled, asDifferent, asEquivalent, asChanged };
struct TChangeGrfAttr {
  TGrfAttrKind Kind = akNone;
  TVariant Value;
  TGrfAttrState State = asDisabled;
};
using TChangeGrfAttrs = std::vector<TChangeGrfAttr>;
using TObjChangeGrfAttrs = std::array<TChangeGrfAttrs, 10>;

enum TSortBy : std::uint8_t { sbObjKind, sbAttrKind };
enum TcrSortBy : std::uint8_t { sbName, sbValue };

// Selects nodes: a node matches when its type, object kind and group are in the sets and its
// attribute kind is in AttrKinds or its type in AttrTypes.
struct TGrfAttrFilterRec {
  std::uint8_t NodeTypes = 0;  // bit n: TGrfAttrNodeType n
  TDroKinds ObjKinds = 0;
  TGrfAttrGroups AttrGroups;
  TGrfAttrKinds AttrKinds;
  TGrfAttrTypes AttrTypes;
};
TGrfAttrFilterRec MakeAttrFilter(std::uint8_t NodeTypes, TDroKinds ObjKinds, const TGrfAttrGroups& Groups,
                                 const TGrfAttrKinds& Kinds, const TGrfAttrTypes& Types);
inline std::uint8_t NodeTypeBit(TGrfAttrNodeType T) { return static_cast<std::uint8_t>(1u << T); }
TGrfAttrGroups AllAttrGroups();

// Two attribute values alike (numbers by value, texts by text); never raises.
bool SameAttrValue(const TVariant& A, const TVariant& B);

class TGrfAttrTree;
class TGrfAttrEditLink;

class TGrfAttributesFrame : public QWidget {
public:
  TGrfAttributesFrame(QWidget* Parent, const Ref<IGrfAttrServices>& Services);
  ~TGrfAttributesFrame() override;

  // The own file: palette, link table and definitions come from it.
  TLayerType LayerType() const { return FFile.LayerType; }
  void SetLayerType(TLayerType Value) { FFile.LayerType = Value; }
  const std::string& DatabaseName() const { return FFile.DatabaseName; }
  void SetDatabaseName(const std::string& Value);
  const std::string& TableName() const { return FFile.TableName; }
  void SetTableName(const std::string& Value);
  const std::string& Password() const { return FFile.Password; }
  void SetPassword(const std::string& Value) { FFile.Password = Value; }
  const TGrfAttrFile& OwnFile() const { return FFile; }

  TDroKinds EditKinds() const { return FEditKinds; }
  void SetEditKinds(TDroKinds Value);
  TDroKinds ChangedKinds() const;
  bool StyleDefinition() const { return FStyleDefinition; }
  void SetStyleDefinition(bool Value);
  bool MultiEditing() const { return FMultiEditing; }
  void SetMultiEditing(bool Value) { FMultiEditing = Value; }
  std::string StatusText();

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  void LoadAttrFromObject(const Ref<IGrfObject>& Obj);
  void LoadDefaultAttr();
  void SaveAttrToObject(const Ref<IGrfObject>& Obj, bool& IsChanged);
  void SaveAttrToAttrArray(TObjChangeGrfAttrs& ObjChangeGrfAttrs);

  // The frame's settings under Section + "\TGrfAttributesFrame" (the preview's settings too).
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);

  // Arrangement, display mode and angle format (the popup menu's commands).
  TSortBy SortBy() const { return FSortBy; }
  void mniArrangeByClick(TSortBy Value);
  bool AdvancedDisplayMode() const;
  void mniAdvancedDisplayModeClick(bool Checked);
  void AngleFormatClick(int Index);
  // The choice shared by every frame of the process (0 common, 1 degrees, 2 radians, 3 grads).
  static TSettingMapAngleFormat AngleFormatChoice();
  static void SetAngleFormatChoice(TSettingMapAngleFormat Value);
  TMapAngleFormat EffectiveAngleFormat() const;
  // "Soubor stylů" after a style definition was last set, "Aktivní soubor" otherwise.
  static std::string OwnFileCaption();
  TcrSortBy ComboSortBy() const { return FComboSortBy; }

  // The parts owners and tests reach.
  TGrfAttrTree* Tree() const { return FTree; }
  QTabBar* TabKinds() const { return FTabKinds; }
  QMenu* PopupMenu() const { return FPopup; }
  QAction* VisibleObjectPreviewAction() const { return FActVisibleObjectPreview; }
  QWidget* PreviewPanel() const { return FPreviewPanel; }
  const TGrfAttrInternalArray& InternalData() const { return FInternalData; }
  IGrfAttrServices* Services() const { return FServices.get(); }
  // The n-th kind with a tab (ascending over 1..9 without 8), 0 when there is none.
  TGrfKind NthEditKind(int Index) const;

  // The preview of the focused kind: the frame fills a new object of that kind with every
  // equivalent or changed value and hands it over (none clears the preview).
  std::function<void(const Ref<IGrfObject>& Obj)> OnPreview;
  // Puts the preview (a preview frame of the object dialogs) into the preview panel, with
  // "Zobrazit náhled" and a separator at the top of its popup menu; the owner then feeds it from
  // OnPreview.
  // Settings names the preview's own reading and writing of its settings.
  struct TPreviewSettings {
    std::function<void(const Ref<IMapCfgStorage>& Cfg, const std::string& Section)> Load;
    std::function<void(const Ref<IMapCfgStorage>& Cfg, const std::string& Section)> Save;
  };
  void SetPreviewFrame(QWidget* Preview, QMenu* PreviewMenu, TPreviewSettings Settings = {});
  // The tree's change notifications, after the frame's own handling (owners' status lines).
  std::function<void(PVirtualNode Node, int Column)> OnEdited;
  std::function<void(PVirtualNode Node)> OnFocusChange;
  // The definition picker of the search button: true and the chosen number when confirmed. The
  // button stays hidden while no picker is given.
  std::function<bool(const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t& Number)> OnSelectDefinition;

  // Nodes.
  TGrfAttrNodeData* NodeData(PVirtualNode Node) const;
  PVirtualNode FindNode(const TGrfAttrFilterRec& Filter, PVirtualNode Parent = nullptr) const;
  // The attribute node of a kind under the object node of ObjKind (anywhere when arranged by
  // attribute), or nil.
  PVirtualNode FindAttrNode(TGrfKind ObjKind, TGrfAttrKind Kind) const;
  // The attribute node of Kind with the node's object kind (and group when SameGroup), or nil.
  PVirtualNode Sibling(PVirtualNode Node, TGrfAttrKind Kind, bool SameGroup) const;
  PVirtualNode SiblingOfType(PVirtualNode Node, TGrfAttrType Type) const;
  // The object kind an attribute node stands for (the first edit kind when arranged by attribute).
  TGrfKind NodeObjKind(PVirtualNode Node) const;
  // Marks a node changed: the state moves on, Modified is set, the row repaints.
  void MarkNodeChanged(PVirtualNode Node);
  // Space or a click on the state image: changed <-> unchanged.
  void ToggleMark(PVirtualNode Node);
  // Whether a dependent rule switched the node off (not editable, drawn grey).
  bool NodeDisabledByRule(PVirtualNode Node) const;

  // Display (captions, values, units, colours, hints, state images, status).
  std::string CaptionText(PVirtualNode Node) const;
  std::string ValueText(PVirtualNode Node);
  std::string StaticText(PVirtualNode Node);
  bool ValueInRed(PVirtualNode Node);
  std::string HintText(PVirtualNode Node) const;
  // 0 disabled, 1 different, 2 equivalent, 3 changed; zoom locks always 0; -1 for no image.
  int StateImageIndex(PVirtualNode Node) const;
  std::string NodeName(PVirtualNode Node) const;
  // The definition file that holds what an atDefLink value names (the own file for empty).
  TGrfAttrFile DefinitionFileOfLink(const std::string& LinkName);
  TGrfAttrFile DefinitionFileOfNode(PVirtualNode Node);
  // The palette of the own file, fetched on first use.
  Ref<INVPalette> GetColorPalette();
  // The most decimals of the dimension units sibling (6 without one).
  int DecimalPlacesLimit(PVirtualNode Node) const;

  // The tree's handlers.
  void trvAttributesChange(PVirtualNode Node);
  void trvAttributesEdited(PVirtualNode Node, int Column);
  bool trvAttributesEditing(PVirtualNode Node, int Column);
  void trvAttributesMouseDown(PVirtualNode Node, int Column, const QPoint& Pos, bool OnStateImage);
  void trvAttributesMouseUp();
  void RefreshPreview();
  TGrfAttrEditLink* CurrentEditLink() const;
  bool Loading() const { return FLoading; }

private:
  friend class TGrfAttrTree;
  void RebuildTree();
  void AddAttributeNodes(PVirtualNode Parent, TGrfKind ObjKind, const TGrfAttrKinds& Full,
                         const TGrfAttrKinds& Basic);
  PVirtualNode AddNode(PVirtualNode Parent, TGrfAttrNodeType Type, TGrfKind ObjKind, TGrfAttrGroup Group,
                       TGrfAttrKind Kind);
  void LoadNodeFromObject(PVirtualNode Node, IGrfObject& Obj, const TGrfAttrKinds& ObjKinds, bool Gated);
  void SaveNodeToObject(PVirtualNode Node, IGrfObject& Obj, bool Gated);
  TVariant ObjectValue(IGrfObject& Obj, TGrfAttrKind Kind);
  void StoreTreeToInternal();
  void LoadTreeFromInternal();
  // The attribute nodes of kind k's subtree (the whole tree when arranged by attribute).
  std::vector<PVirtualNode> AttrNodesOfKind(TGrfKind Kind) const;
  TGrfAttrInternalRec* InternalRec(TGrfKind Kind, TGrfAttrKind AttrKind);
  void ApplyDependencies(PVirtualNode Node);
  void DropStyle(PVirtualNode Node);
  void SetRuleDisabled(PVirtualNode Node, bool Disabled);
  void UpdateTabs();
  void BuildPopupMenu();
  void EnsurePlaceholder();
  void FitPropertyColumn();
  int FPropertyWidth = 156;

  Ref<IGrfAttrServices> FServices;
  TGrfAttrFile FFile;
  TDroKinds FEditKinds = 0;
  bool FStyleDefinition = false;
  bool FMultiEditing = false;
  Ref<INVPalette> FColorPalette;
  bool FPaletteFetched = false;
  TSortBy FSortBy = sbObjKind;
  bool FLoading = false;
  bool FStartingEdit = false;
  bool FSaveAttrForDrawing = false;
  TGrfKind FLastDrawObjKind = 0;
  TGrfAttrInternalArray FInternalData;
  TcrSortBy FComboSortBy = sbName;
  int FUpdateCount = 0;
  std::vector<PVirtualNode> FRuleDisabled;

  TGrfAttrTree* FTree = nullptr;
  QTabBar* FTabKinds = nullptr;
  QWidget* FPreviewPanel = nullptr;
  QMenu* FPopup = nullptr;
  QAction* FActVisibleObjectPreview = nullptr;
  QAction* FMniByObjKind = nullptr;
  QAction* FMniByAttrKind = nullptr;
  QAction* FMniAdvanced = nullptr;
  std::array<QAction*, 4> FMniAngle{};
  TPreviewSettings FPreviewSettings;
};

// The frame's tree: columns "Vlastnost" and "Hodnota", static texts, painted values, the state
// images and the mouse and key handling of marking and editing.
class TGrfAttrTree : public TcrCustomTreeView {
public:
  explicit TGrfAttrTree(TGrfAttributesFrame* Frame);
  TGrfAttributesFrame* Frame() const { return FFrame; }
  // The state image's rectangle of a node's caption cell (viewport coordinates).
  QRect StateImageRect(PVirtualNode Node) const;
  // The painted value of an attribute cell, drawn over the cell's rectangle.
  void PaintValue(QPainter& P, PVirtualNode Node, const QRect& Cell);
  // The button under a point of a font-style or justification row (-1 none).
  int ButtonAt(PVirtualNode Node, const QPoint& Pos) const;
  PVirtualNode HotNode() const { return FHotNode; }
  int HotButton() const { return FHotButton; }
  // Where the mouse pressed to open an edit (viewport coordinates), or (-1, -1); taking it
  // forgets it, so that an editor opened later by other means does not act on an old click.
  QPoint TakeEditClickPos() {
    const QPoint p = FEditClickPos;
    FEditClickPos = QPoint(-1, -1);
    return p;
  }
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
  // The value column fills the view beside the property names (at least its least width).
  void FitValueColumn();

protected:
  void updateGeometries() override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  TGrfAttributesFrame* FFrame;
  PVirtualNode FHotNode = nullptr;
  int FHotButton = -1;
  QPoint FEditClickPos{-1, -1};
  bool FFitting = false;
};

}  // namespace korvi
