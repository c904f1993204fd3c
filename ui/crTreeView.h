#pragma once
// The system's tree and grid control: a multi-column tree of nodes (the node store, columns,
// check boxes, focus, selection, editing hooks) shown by a QTreeView through our own model, with
// the system's additions: per-column incremental search with a floating hint box, sortable and
// humble columns, saving and restoring the column and body layout in an ini-style store, the
// family's state colour, page-wise mouse-wheel scrolling, moving the selected nodes, and a
// column show/hide popup menu for the header.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QFont>
#include <QTreeView>

#include "rtl/Interfaces.h"
#include "ui/I_MapCfg.h"
#include "ui/crColors.h"
#include "ui/crEdit.h"

namespace korvi {

class TBtnImageList;
class TcrCustomTreeView;
class IVTEditLink;

// The font of a column's title: bold when the column sorts the list, italic when it is humble.
// Widths that must show a title whole measure it in this font.
QFont TreeViewHeaderFont(bool Sortable, bool Humble);

// --- nodes ---

enum TCheckType { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
// The stored ordinals: unchecked 0, 1; checked 2, 3; mixed 4, 5.
enum TCheckState {
  csUncheckedNormal, csUncheckedPressed, csCheckedNormal, csCheckedPressed, csMixedNormal,
  csMixedPressed
};
inline bool IsChecked(TCheckState s) { return s == csCheckedNormal || s == csCheckedPressed; }
inline bool IsMixed(TCheckState s) { return s == csMixedNormal || s == csMixedPressed; }

enum TVirtualNodeState : std::uint32_t {
  vsInitialized = 1u << 0,
  vsChecking = 1u << 1,
  vsHasChildren = 1u << 2,
  vsVisible = 1u << 3,
  vsExpanded = 1u << 4,
  vsSelected = 1u << 5,
  vsDisabled = 1u << 6,
  vsMultiline = 1u << 7,
};

struct TVirtualNode {
  TVirtualNode* Parent = nullptr;
  std::vector<std::unique_ptr<TVirtualNode>> Children;
  std::uint32_t Index = 0;  // among its siblings
  std::uint32_t States = vsVisible;
  TCheckType CheckType = ctNone;
  TCheckState CheckState = csUncheckedNormal;
  // The node's own record (the descendants' node data); released with the node.
  std::any Data;

  std::uint32_t ChildCount() const { return static_cast<std::uint32_t>(Children.size()); }
  TVirtualNode* FirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
  TVirtualNode* LastChild() const { return Children.empty() ? nullptr : Children.back().get(); }
};
using PVirtualNode = TVirtualNode*;

enum TVTNodeAttachMode {
  amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast
};
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
enum TVSTTextType { ttNormal, ttStatic };
enum TSortDirection { sdAscending, sdDescending };
enum TVTIncrementalSearch { isAll, isNone, isInitializedOnly, isVisibleOnly };
enum TVTSearchStart { ssAlwaysStartOver, ssLastHit, ssFocusedNode };
enum TVTSearchDirection { sdForward, sdBackward };

constexpr int NoColumn = -1;

// --- columns and header ---

enum TcrIncSearchMode { ismNone, ismText, ismNumber };

enum TVTColumnOption : std::uint32_t {
  coAllowClick = 1u << 0,
  coDraggable = 1u << 1,
  coEnabled = 1u << 2,
  coParentBidiMode = 1u << 3,
  coParentColor = 1u << 4,
  coResizable = 1u << 5,
  coShowDropMark = 1u << 6,
  coVisible = 1u << 7,
  coAutoSpring = 1u << 8,
  coFixed = 1u << 9,
  coSmartResize = 1u << 10,
  coAllowFocus = 1u << 11,
};

enum TVTHeaderOption : std::uint32_t {
  hoAutoResize = 1u << 0,
  hoColumnResize = 1u << 1,
  hoDblClickResize = 1u << 2,
  hoDrag = 1u << 3,
  hoHotTrack = 1u << 4,
  hoOwnerDraw = 1u << 5,
  hoRestrictDrag = 1u << 6,
  hoShowHint = 1u << 7,
  hoShowImages = 1u << 8,
  hoShowSortGlyphs = 1u << 9,
  hoVisible = 1u << 10,
  hoAutoSpring = 1u << 11,
  hoHeaderClickAutoSort = 1u << 12,
};

// The room left of a header check box, in pixels.
inline constexpr int HeaderCheckMargin = 3;

class TcrTreeViewColumn {
public:
  TcrTreeViewColumn(TcrCustomTreeView* owner, int index);

  int Index() const { return FIndex; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& value) { FName = value; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& value) { FHint = value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value) { FImageIndex = value; }
  int Width() const;
  void SetWidth(int value);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int value) { FMinWidth = value; }
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int value) { FMaxWidth = value; }
  // The column's place in the header, 0 the leftmost.
  int Position() const;
  void SetPosition(int value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  std::uint32_t Options() const { return FOptions; }
  // Keeps coAllowClick and coAllowFocus while the column is sortable.
  void SetOptions(std::uint32_t value);
  bool Visible() const { return (FOptions & coVisible) != 0; }
  // A check box in the column's header (drawn before its caption); a click on it toggles
  // CheckState and fires the tree's OnHeaderCheckClick. Code that sets the state fires nothing.
  bool CheckBox() const { return FCheckBox; }
  void SetCheckBox(bool value);
  TCheckState CheckState() const { return FCheckState; }
  void SetCheckState(TCheckState value);

  TcrIncSearchMode IncSearchMode() const { return FIncSearchMode; }
  void SetIncSearchMode(TcrIncSearchMode value) { FIncSearchMode = value; }
  bool Sortable() const { return FSortable; }
  void SetSortable(bool value);
  bool Humble() const { return FHumble; }
  void SetHumble(bool value);

private:
  friend class TcrCustomTreeView;
  friend class TcrTreeViewHeader;
  void Changed();
  TcrCustomTreeView* FOwner;
  int FIndex;
  std::string FName;
  std::string FText;
  std::string FHint;
  int FImageIndex = -1;
  int FWidth = 50;
  int FMinWidth = 10;
  int FMaxWidth = 10000;
  TAlignment FAlignment = taLeftJustify;
  std::uint32_t FOptions = coDraggable | coEnabled | coParentBidiMode | coParentColor |
                           coResizable | coShowDropMark | coVisible | coAllowFocus;
  bool FCheckBox = false;
  TCheckState FCheckState = csUncheckedNormal;
  TcrIncSearchMode FIncSearchMode = ismNone;
  bool FSortable = false;
  bool FHumble = false;
};

class TcrTreeViewHeader {
public:
  explicit TcrTreeViewHeader(TcrCustomTreeView* owner) : FOwner(owner) {}

  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  TcrTreeViewColumn* Column(int index) const;
  TcrTreeViewColumn* AddColumn(const std::string& text = {}, int width = 50);
  void ClearColumns();
  // The column index at a header position, or NoColumn.
  int ColumnAtPosition(int position) const;
  int VisibleColumnCount() const;

  int SortColumn() const { return FSortColumn; }
  void SetSortColumn(int value);
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection value);
  int MainColumn() const { return FMainColumn; }
  void SetMainColumn(int value) { FMainColumn = value; }
  int AutoSizeIndex() const { return FAutoSizeIndex; }
  void SetAutoSizeIndex(int value) { FAutoSizeIndex = value; }
  std::uint32_t Options() const { return FOptions; }
  void SetOptions(std::uint32_t value);
  int Height() const;

private:
  friend class TcrCustomTreeView;
  TcrCustomTreeView* FOwner;
  std::vector<std::unique_ptr<TcrTreeViewColumn>> FColumns;
  int FSortColumn = NoColumn;
  TSortDirection FSortDirection = sdAscending;
  int FMainColumn = 0;
  int FAutoSizeIndex = NoColumn;
  std::uint32_t FOptions = hoColumnResize | hoDrag | hoShowImages | hoShowSortGlyphs;
};

// --- option sets ---

enum TVTAnimationOption : std::uint32_t { toAnimatedToggle = 1u << 0 };
enum TVTAutoOption : std::uint32_t {
  toAutoDropExpand = 1u << 0,
  toAutoExpand = 1u << 1,
  toAutoScroll = 1u << 2,
  toAutoScrollOnExpand = 1u << 3,
  toAutoSort = 1u << 4,
  toAutoSpanColumns = 1u << 5,
  toAutoTristateTracking = 1u << 6,
  toAutoHideButtons = 1u << 7,
  toAutoDeleteMovedNodes = 1u << 8,
  toDisableAutoscrollOnFocus = 1u << 9,
  toAutoChangeScale = 1u << 10,
};
enum TVTMiscOption : std::uint32_t {
  toAcceptOLEDrop = 1u << 0,
  toCheckSupport = 1u << 1,
  toEditable = 1u << 2,
  toFullRepaintOnResize = 1u << 3,
  toGridExtensions = 1u << 4,
  toInitOnSave = 1u << 5,
  toReportMode = 1u << 6,
  toToggleOnDblClick = 1u << 7,
  toWheelPanning = 1u << 8,
  toReadOnly = 1u << 9,
  toVariableNodeHeight = 1u << 10,
  toFullRowDrag = 1u << 11,
  toEditOnClick = 1u << 12,
  toEditOnDblClick = 1u << 13,
};
enum TVTPaintOption : std::uint32_t {
  toHideFocusRect = 1u << 0,
  toHideSelection = 1u << 1,
  toHotTrack = 1u << 2,
  toPopupMode = 1u << 3,
  toShowBackground = 1u << 4,
  toShowButtons = 1u << 5,
  toShowDropmark = 1u << 6,
  toShowHorzGridLines = 1u << 7,
  toShowRoot = 1u << 8,
  toShowTreeLines = 1u << 9,
  toShowVertGridLines = 1u << 10,
  toThemeAware = 1u << 11,
  toUseBlendedImages = 1u << 12,
  toGhostedIfUnfocused = 1u << 13,
  toFullVertGridLines = 1u << 14,
  toAlwaysHideSelection = 1u << 15,
  toUseBlendedSelection = 1u << 16,
};
enum TVTSelectionOption : std::uint32_t {
  toDisableDrawSelection = 1u << 0,
  toExtendedFocus = 1u << 1,
  toFullRowSelect = 1u << 2,
  toLevelSelectConstraint = 1u << 3,
  toMiddleClickSelect = 1u << 4,
  toMultiSelect = 1u << 5,
  toRightClickSelect = 1u << 6,
  toSiblingSelectConstraint = 1u << 7,
  toCenterScrollIntoView = 1u << 8,
};
enum TVTStringOption : std::uint32_t {
  toSaveCaptions = 1u << 0,
  toShowStaticText = 1u << 1,
  toAutoAcceptEditChange = 1u << 2,
};

struct TcrTreeViewOptions {
  std::uint32_t AnimationOptions = toAnimatedToggle;
  std::uint32_t AutoOptions = toAutoDropExpand | toAutoScroll | toAutoScrollOnExpand |
                              toAutoTristateTracking | toAutoDeleteMovedNodes;
  std::uint32_t MiscOptions = toAcceptOLEDrop | toFullRepaintOnResize | toInitOnSave |
                              toToggleOnDblClick | toWheelPanning | toEditOnClick;
  std::uint32_t PaintOptions = toShowButtons | toShowDropmark | toShowTreeLines |
                               toUseBlendedImages | toUseBlendedSelection;
  std::uint32_t SelectionOptions = 0;
  std::uint32_t StringOptions = toSaveCaptions | toAutoAcceptEditChange;
};

// --- events ---

using TVTGetTextEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                           int Column, TVSTTextType TextType,
                                           std::string& CellText)>;
using TVTNewTextEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                           int Column, const std::string& NewText)>;
using TTVGetNodeNameEvent =
    std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node, std::string& NodeName)>;
using TVTNodeEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node)>;
using TVTFocusChangeEvent =
    std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node, int Column)>;
using TVTGetImageEvent =
    std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node, TVTImageKind Kind,
                       int Column, bool& Ghosted, int& ImageIndex)>;
using TVTGetHintEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                           int Column, std::string& HintText)>;
// The font and colour a cell's text is painted with.
struct TVTPaintTextInfo {
  QFont Font;
  TColor Color;
};
using TVTPaintTextEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                             int Column, TVSTTextType TextType,
                                             TVTPaintTextInfo& Info)>;
using TVTIncrementalSearchEvent =
    std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                       const std::string& SearchText, int& Result)>;
using TVTCompareEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node1,
                                           PVirtualNode Node2, int Column, int& Result)>;
using TVTEditingEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                           int Column, bool& Allowed)>;
using TVTCreateEditorEvent = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node,
                                                int Column, Ref<IVTEditLink>& EditLink)>;
using TVTHeaderClickEvent = std::function<void(TcrCustomTreeView* Sender, int Column)>;
using TVTChangingEvent =
    std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node, bool& Allowed)>;
using TVTGetNodeProc = std::function<void(TcrCustomTreeView* Sender, PVirtualNode Node)>;

// The edit-link contract between the tree and an in-place editor.
class IVTEditLink : public virtual IInterface {
public:
  virtual bool BeginEdit() = 0;
  virtual bool CancelEdit() = 0;
  virtual bool EndEdit() = 0;
  virtual bool PrepareEdit(TcrCustomTreeView* Tree, PVirtualNode Node, int Column) = 0;
  virtual QRect GetBounds() = 0;
  virtual void ProcessMessage(QEvent* Message) = 0;
  virtual void SetBounds(const QRect& R) = 0;
};

class TcrTreeModel;

// --- the tree view ---

class TcrCustomTreeView : public QTreeView {
public:
  explicit TcrCustomTreeView(QWidget* parent = nullptr);
  ~TcrCustomTreeView() override;

  // The component name: the key prefix of the saved layout.
  std::string Name() const { return objectName().toStdString(); }
  void SetName(const std::string& value) { setObjectName(QString::fromStdString(value)); }

  // Nodes.
  PVirtualNode RootNode() const { return FRoot.get(); }
  PVirtualNode AddChild(PVirtualNode Parent, std::any Data = {});
  PVirtualNode InsertNode(PVirtualNode Node, TVTNodeAttachMode Mode, std::any Data = {});
  void DeleteNode(PVirtualNode Node);
  void DeleteChildren(PVirtualNode Node);
  void Clear();
  // Clear for a flat list read anew: the rows go in one removal, the model is not reset, so the
  // header keeps its measured sections (a reset made it measure every caption again).
  void ClearRows();
  std::uint32_t RootNodeCount() const { return FRoot->ChildCount(); }
  std::uint32_t TotalCount() const;
  template <class T>
  T* GetNodeData(PVirtualNode Node) const {
    return Node ? std::any_cast<T>(&Node->Data) : nullptr;
  }
  PVirtualNode GetFirst() const { return FRoot->FirstChild(); }
  PVirtualNode GetLast() const;
  PVirtualNode GetNext(PVirtualNode Node) const;
  PVirtualNode GetPrevious(PVirtualNode Node) const;
  PVirtualNode GetNextSibling(PVirtualNode Node) const;
  PVirtualNode GetPreviousSibling(PVirtualNode Node) const;
  PVirtualNode GetFirstChild(PVirtualNode Node) const;
  // Visible nodes: not hidden and every ancestor expanded.
  bool FullyVisible(PVirtualNode Node) const;
  PVirtualNode GetFirstVisible() const;
  PVirtualNode GetNextVisible(PVirtualNode Node) const;
  PVirtualNode GetPreviousVisible(PVirtualNode Node) const;
  PVirtualNode GetLastVisible() const;
  int GetNodeLevel(PVirtualNode Node) const;
  // The next node after Node inside Parent's subtree, depth first; nil past the subtree.
  PVirtualNode GetNextDescendant(PVirtualNode Parent, PVirtualNode Node) const;
  // The top-level ancestor (Node itself when it is top-level).
  PVirtualNode GetRootParentNode(PVirtualNode aNode) const;
  void ForSubtree(PVirtualNode Node, const TVTGetNodeProc& Proc);
  // The index of a node in the depth-first order of the whole tree.
  int AbsoluteIndex(PVirtualNode Node) const;

  bool Expanded(PVirtualNode Node) const { return Node && (Node->States & vsExpanded); }
  void SetExpanded(PVirtualNode Node, bool value);
  void FullExpand(PVirtualNode Node = nullptr);
  void FullCollapse(PVirtualNode Node = nullptr);
  bool IsVisible(PVirtualNode Node) const { return Node && (Node->States & vsVisible); }
  void SetIsVisible(PVirtualNode Node, bool value);
  bool IsDisabled(PVirtualNode Node) const { return Node && (Node->States & vsDisabled); }
  void SetIsDisabled(PVirtualNode Node, bool value);
  bool MultiLine(PVirtualNode Node) const { return Node && (Node->States & vsMultiline); }
  void SetMultiLine(PVirtualNode Node, bool value);
  bool HasChildren(PVirtualNode Node) const { return Node && !Node->Children.empty(); }

  bool Selected(PVirtualNode Node) const { return Node && (Node->States & vsSelected); }
  void SetSelected(PVirtualNode Node, bool value);
  void ClearSelection();
  std::uint32_t SelectedCount() const;
  // A copy of the selected nodes, in tree order.
  std::vector<PVirtualNode> Selection() const;
  PVirtualNode FocusedNode() const { return FFocusedNode; }
  void SetFocusedNode(PVirtualNode Node);
  int FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(int value);
  // The top visible node.
  PVirtualNode TopNode() const;
  void SetTopNode(PVirtualNode Node);
  void ScrollIntoView(PVirtualNode Node);

  TCheckType CheckType(PVirtualNode Node) const { return Node ? Node->CheckType : ctNone; }
  void SetCheckType(PVirtualNode Node, TCheckType value);
  TCheckState CheckState(PVirtualNode Node) const {
    return Node ? Node->CheckState : csUncheckedNormal;
  }
  // Sets the state as the user would (tri-state tracking applies) and fires OnChecked.
  void SetCheckState(PVirtualNode Node, TCheckState value);

  // Texts.
  std::string Text(PVirtualNode Node, int Column) const;
  // The tree's text setter: fires OnNewText and repaints the cell.
  void SetText(PVirtualNode Node, int Column, const std::string& value);
  std::string GetNodeName(PVirtualNode Node) const;
  // The names of the node's ancestors from the top level down to the node, joined by "\".
  std::string GetNodePath(PVirtualNode Node) const;
  int GetNodeImageIndex(PVirtualNode Node, int Column, TVTImageKind Kind) const;
  // Runs the text-paint hook on a painter (so a caller draws with the tree's font).
  void GetNodePaitText(PVirtualNode Node, QPainter& Canvas, int Column, TVSTTextType TextType);
  // The rectangle of a cell in viewport coordinates, and where its text begins in it.
  QRect GetDisplayRect(PVirtualNode Node, int Column) const;
  QRect GetTextRect(PVirtualNode Node, int Column) const;
  // The node under a viewport point, or nil.
  PVirtualNode GetNodeAt(const QPoint& pos) const;
  void InvalidateNode(PVirtualNode Node);

  // Sorting and moving.
  void SortTree(int Column, TSortDirection Direction);
  void MoveTo(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode, bool ChildrenOnly);
  void MoveSelection(PVirtualNode Target, TDropMode Mode, bool ChildrenOnly);

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }

  // Columns and options.
  TcrTreeViewHeader& Header() { return FHeader; }
  const TcrTreeViewHeader& Header() const { return FHeader; }
  TcrTreeViewOptions& TreeOptions() { return FOptions; }
  const TcrTreeViewOptions& TreeOptions() const { return FOptions; }
  void SetTreeOptions(const TcrTreeViewOptions& value);
  // Applies changed option sets to the view.
  void OptionsChanged();
  int DefaultNodeHeight() const { return FDefaultNodeHeight; }
  void SetDefaultNodeHeight(int value);
  const TBtnImageList* Images() const { return FImages; }
  void SetImages(const TBtnImageList* value);

  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  bool ReadOnly() const { return (FOptions.MiscOptions & toReadOnly) != 0; }
  void SetReadOnly(bool value);
  TColor Color() const { return FColor; }
  TcrControlState ControlState() const;
  bool MouseInClient() const { return FMouseInClient; }

  // Incremental search.
  TVTIncrementalSearch IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(TVTIncrementalSearch value) { FIncrementalSearch = value; }
  TVTSearchStart IncrementalSearchStart() const { return FIncrementalSearchStart; }
  void SetIncrementalSearchStart(TVTSearchStart value) { FIncrementalSearchStart = value; }
  TVTSearchDirection IncrementalSearchDirection() const { return FIncrementalSearchDirection; }
  void SetIncrementalSearchDirection(TVTSearchDirection value) {
    FIncrementalSearchDirection = value;
  }
  int IncrementalSearchTimeout() const { return FIncrementalSearchTimeout; }
  void SetIncrementalSearchTimeout(int value) { FIncrementalSearchTimeout = value; }
  bool IncrementalSearchShowHint() const { return FIncSearchShowHint; }
  void SetIncrementalSearchShowHint(bool value) { FIncSearchShowHint = value; }
  QLabel* IncSearchHintBox() const { return FIncSearchHintBox; }
  const std::string& SearchBuffer() const { return FSearchBuffer; }
  bool Searching() const { return FSearching; }
  // A typed character (its code) offered to the incremental search.
  void HandleIncrementalSearch(char16_t CharCode);
  void ResetIncrementalSearch();
  virtual void UpdateIncSearchHintBounds();

  // Layout storage.
  void LoadLayout(IMapCfgStorage& Ini, const std::string& Section, bool LoadCheckState);
  void SaveLayout(IMapCfgStorage& Ini, const std::string& Section, bool SaveCheckState);
  virtual void LoadHeaderLayout(IMapCfgStorage& Ini, const std::string& Section);
  virtual void SaveHeaderLayout(IMapCfgStorage& Ini, const std::string& Section);
  virtual void RestoreDefaultHeaderLayout();
  virtual void LoadBodyLayout(IMapCfgStorage& Ini, const std::string& Section, bool LoadCheckState);
  virtual void SaveBodyLayout(IMapCfgStorage& Ini, const std::string& Section, bool SaveCheckState);

  // Editing.
  bool CanEdit(PVirtualNode Node, int Column);
  bool EditNode(PVirtualNode Node, int Column);
  bool EndEditNode();
  bool CancelEditNode();
  bool IsEditing() const { return FEditLink != nullptr; }
  PVirtualNode EditedNode() const { return FEditNode; }
  int EditedColumn() const { return FEditColumn; }
  // Called by the edit link when its edit has ended or been cancelled.
  void DoneEditing();

  // Events.
  TVTGetTextEvent OnGetText;
  TVTNewTextEvent OnNewText;
  TTVGetNodeNameEvent OnGetNodeName;
  TVTNodeEvent OnInitNode;
  TVTNodeEvent OnFreeNode;
  TVTNodeEvent OnChecked;
  TVTChangingEvent OnChecking;
  TVTNodeEvent OnExpanded;
  TVTNodeEvent OnCollapsed;
  TVTFocusChangeEvent OnFocusChanged;
  TVTNodeEvent OnChange;  // the selection changed
  TVTNodeEvent OnDblClick;
  TVTGetImageEvent OnGetImageIndex;
  TVTGetHintEvent OnGetHint;
  TVTPaintTextEvent OnPaintText;
  TVTIncrementalSearchEvent OnIncrementalSearch;
  TVTCompareEvent OnCompareNodes;
  TVTEditingEvent OnEditing;
  TVTCreateEditorEvent OnCreateEditor;
  TVTHeaderClickEvent OnHeaderClick;
  // The user clicked the header check box of a column (its state already toggled); no sorting
  // follows such a click.
  TVTHeaderClickEvent OnHeaderCheckClick;
  // The rectangle of a column's header check box in the header's viewport; empty without one.
  QRect HeaderCheckRect(int Column) const;
  // The user finished widening or narrowing a column with the mouse (a drag of its edge or a double
  // click on it); never fired for widths set by code or by the view's own layout.
  TVTHeaderClickEvent OnColumnResized;
  // The user dragged a column to another place of the header; never fired for moves made by code.
  TVTHeaderClickEvent OnHeaderDragged;
  std::function<void(TcrCustomTreeView* Sender)> OnStateChange;
  // The header's popup menu (column show/hide), when one is assigned.
  QMenu* HeaderPopupMenu() const { return FHeaderPopupMenu; }
  void SetHeaderPopupMenu(QMenu* value) { FHeaderPopupMenu = value; }

  // The model that shows the nodes (internal).
  TcrTreeModel* Model() const { return FModel; }
  QModelIndex IndexOf(PVirtualNode Node, int Column = 0) const;
  PVirtualNode NodeOf(const QModelIndex& index) const;
  // The model column of a column index (NoColumn is the single column of a tree without columns).
  int ModelColumn(int Column) const { return Column < 0 ? 0 : Column; }
  int TreeColumn(int modelColumn) const {
    return FHeader.ColumnCount() == 0 ? NoColumn : modelColumn;
  }

  // Virtual hooks descendants override.
  virtual std::string DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const;
  virtual void DoNewText(PVirtualNode Node, int Column, const std::string& Text);
  virtual void DoPaintText(PVirtualNode Node, int Column, TVSTTextType TextType,
                           TVTPaintTextInfo& Info) const;
  virtual std::string DoGetHint(PVirtualNode Node, int Column) const;
  virtual void DoChecked(PVirtualNode Node);
  virtual void DoFreeNode(PVirtualNode Node);
  virtual void DoExpandedChanged(PVirtualNode Node);
  virtual int DoCompare(PVirtualNode Node1, PVirtualNode Node2, int Column);
  virtual int DoIncrementalSearch(PVirtualNode Node, const std::string& Text);

  void ColumnChanged(int index);
  void HeaderChanged();

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyboardSearch(const QString& search) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  void UpdateColor();
  void SetSearching(bool value);
  void SyncViewFromNodes(PVirtualNode from = nullptr);
  void ApplyColumnsToView();
  void ApplyNodeCheck(PVirtualNode Node, TCheckState value, bool notify);
  // Parents with tri-state boxes take checked, unchecked or mixed from their children.
  void UpdateParentCheckStates(PVirtualNode Node, bool notify = true);
  PVirtualNode NextSearchNode(PVirtualNode Node, bool forward) const;
  bool SearchMatches(PVirtualNode Node, const std::string& text);

  std::unique_ptr<TVirtualNode> FRoot;
  TcrTreeModel* FModel;
  TcrTreeViewHeader FHeader;
  TcrTreeViewOptions FOptions;
  PVirtualNode FFocusedNode = nullptr;
  int FFocusedColumn = NoColumn;
  int FUpdateCount = 0;
  int FDefaultNodeHeight = 19;
  const TBtnImageList* FImages = nullptr;
  bool FRequired = false;
  TColor FColor = clWindow;
  bool FMouseInClient = false;
  bool FSyncing = false;
  // A mouse button is down on the header, and the column it resized meanwhile (NoColumn if none):
  // only such resizes are the user's.
  bool FHeaderMouseDown = false;
  QPoint FHeaderPressPos{-1, -1};
  int FHeaderResizedColumn = NoColumn;
  QMenu* FHeaderPopupMenu = nullptr;

  // Incremental search.
  bool FIncSearchShowHint = true;
  QLabel* FIncSearchHintBox;
  QTimer FSearchHintTimer;  // the search hint timer (7)
  TVTIncrementalSearch FIncrementalSearch = isNone;
  TVTSearchStart FIncrementalSearchStart = ssAlwaysStartOver;
  TVTSearchDirection FIncrementalSearchDirection = sdForward;
  int FIncrementalSearchTimeout = 5000;
  std::string FSearchBuffer;
  bool FSearching = false;
  PVirtualNode FLastSearchNode = nullptr;

  // The column layout as last loaded.
  Ref<TMemCfgStorage> FStoreCfg;

  // Editing.
  Ref<IVTEditLink> FEditLink;
  PVirtualNode FEditNode = nullptr;
  int FEditColumn = NoColumn;
  PVirtualNode FPressNode = nullptr;
  int FPressColumn = NoColumn;
  bool FPressWasFocused = false;

  friend class TcrTreeModel;
  friend class TcrTreeViewColumn;
  friend class TcrTreeViewHeader;
};

class TcrTreeView : public TcrCustomTreeView {
public:
  using TcrCustomTreeView::TcrCustomTreeView;
};

// --- header popup menu ---

enum TcrTVHeaderPopupOption : std::uint32_t {
  poOriginalOrder = 1u << 0,
  poAllowHideAll = 1u << 1,
  poShowImages = 1u << 2,
};
enum TAddPopupItemType { apNormal, apDisabled, apHidden };
using TAddHeaderPopupItemEvent =
    std::function<void(TcrCustomTreeView* Sender, int Column, TAddPopupItemType& Cmd)>;
using TColumnChangeEvent =
    std::function<void(TcrCustomTreeView* Sender, int Column, bool Visible)>;

class TcrTVHeaderPopupMenu : public QMenu {
public:
  explicit TcrTVHeaderPopupMenu(QWidget* parent = nullptr);

  std::uint32_t Options() const { return FOptions; }
  void SetOptions(std::uint32_t value) { FOptions = value; }
  // The tree the menu serves.
  TcrCustomTreeView* PopupComponent() const { return FTree; }
  void SetPopupComponent(TcrCustomTreeView* value) { FTree = value; }
  TAddHeaderPopupItemEvent OnAddHeaderPopupItem;
  TColumnChangeEvent OnColumnChange;

  // Builds the items and shows the menu at a screen point.
  void Popup(int x, int y);
  // Builds the items only (Popup's first steps).
  void BuildItems();
  void ColumnItemClick(QAction* item);

protected:
  virtual TAddPopupItemType QueryPopupItem(int Column);
  virtual void NotifyColumnChange(int Column, bool Visible);

private:
  std::uint32_t FOptions = poAllowHideAll | poShowImages;
  TcrCustomTreeView* FTree = nullptr;
};

// The comma text of the stored layout: items joined by ",", an item holding a comma, a double
// quote or a character at or below the blank in double quotes with inner quotes doubled.
std::string crCommaText(const std::vector<std::string>& items);
std::vector<std::string> crParseCommaText(const std::string& text);

}  // namespace korvi
