#pragma once
// Saved views: named snapshots that the user re-applies to the active map window with one click.
// A view holds three parts, each applied only when its switch is on: the clip (centre, scale and
// rotation), the visibility (the draw and identify switches of the layer display tree) and the
// tools (which toolbars and tool windows are shown), with a small picture as preview. All views
// of one setting form one XML document (root "ViewManager"), kept as a template of the kind
// "ViewManager" and as a copy in the toolbar's configuration section.
//
// TTBViewManager is the toolbar "Uložené pohledy" with one button per usable view; the dialog
// "Nastavení uložených pohledů" (TViewManagerDlg) creates views from a map window, overwrites,
// renames, reorders, switches and deletes them.

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Xml.h"
#include "mapview/MapGUIToolBar.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class IMapWindow;

enum TViewType : std::uint8_t { vuClip, vuVisibility, vuTools };
using TViewUse = std::uint8_t;
constexpr TViewUse ViewUseBit(TViewType T) { return static_cast<TViewUse>(1u << T); }
constexpr TViewUse DefaultViewUse = ViewUseBit(vuClip) | ViewUseBit(vuVisibility);
extern const std::array<std::string_view, 3> ViewTypeXmlNames;  // "clip", "visibility", "tools"
extern const std::array<std::string_view, 3> ViewTypeWords;     // "výřez", "viditelnost", "nástroje"
// The image of the first member of the use (256, 257, 258), -1 for an empty use.
int ViewUseImage(TViewUse Use);

struct TViewNodeData {
  std::string Caption;
  TViewUse Use = DefaultViewUse;
  TMapCoordF Center;
  double Scale = 0;
  float Rotation = 0;
  Ref<IGdiPicture> Picture;
  Ref<IXmlDocument> Visibility;  // root "Visibility"
  Ref<IXmlDocument> Tools;       // root "tools"
};

// The views of a saved-views document, and the document of views. Missing elements read as the
// defaults: empty caption, the default use, the null centre, scale and rotation 0.
std::vector<TViewNodeData> ReadSavedViews(const std::string& Data);
std::string WriteSavedViews(const std::vector<TViewNodeData>& Views);
// "Pohled č." followed by the smallest n >= 1 that no view bears (letter case ignored).
std::string NewViewCaption(const std::vector<TViewNodeData>& Views);

// One node of a display tree (visibility or tools) over an "ld-item" element.
struct TLdNode {
  std::string Name, Tag, Caption, Caption2;
  Ref<IXmlNode> Node;
  bool HasDraw = false, Draw = false, DrawBelowOff = false;
  bool HasIdent = false, Ident = false, IdentBelowOff = false;
  TLdNode* Parent = nullptr;
  std::vector<std::unique_ptr<TLdNode>> Children;
};
// The tree of the "ld-item" children of Root (the root node itself carries no data).
std::unique_ptr<TLdNode> BuildLdTree(const Ref<IXmlNode>& Root);
// A click on the draw (Image 0) or identify (Image 1) switch of a node: the rules that a hidden
// item cannot be identified and identifying needs drawing, the element's values written in place
// and the ancestors' "switched off below" marks recomputed.
void LdSwitch(TLdNode* Node, int Image);
// The state images: draw 21 off, 195 on with something off below, 17 on; identify 13, 196, 9;
// -1 without the switch.
int LdDrawImage(const TLdNode& N);
int LdIdentImage(const TLdNode& N);

struct TTemplateCfg;

class TTBViewManager : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTBViewManager";
  explicit TTBViewManager(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;
  void RefreshRights() override;
  void RegisterRights(const TRightAdder& Add) override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  void UpdateButtons();
  void ViewClick(int Index);
  std::string GetViewCaption(int ViewIndex);
  TViewUse GetViewUse(int ViewIndex);
  Ref<IGdiPicture> GetViewPicture(int ViewIndex);
  // Runs the dialog on the current setting; on confirmation the buttons follow.
  void A_ViewManagerExecute();

  QAction* ViewManagerAction() const { return FViewManagerAction; }
  QAction* ShowCaptionMnu() const { return FShowCaption; }
  QAction* ShowSetupMnu() const { return FShowSetup; }
  QAction* ShowPreviewMnu() const { return FShowPreview; }
  const TTemplateCfg& Cfg() const;
  void SetCfg(const TTemplateCfg& Cfg);
  // The dialog factory, so that tools and tests can drive the dialog.
  std::function<bool(TTemplateCfg&)> ExecuteDialog;

protected:
  void DoOnCreate() override {}

private:
  Ref<IXmlNode> ViewElement(int Index);

  std::unique_ptr<TTemplateCfg> FCfg;
  Ref<IXmlDocument> FXml;
  QAction* FViewManagerAction = nullptr;
  QAction* FShowCaption = nullptr;
  QAction* FShowSetup = nullptr;
  QAction* FShowPreview = nullptr;
};

class TViewManagerDlg : public QDialog {
public:
  explicit TViewManagerDlg(QWidget* Owner = nullptr);
  ~TViewManagerDlg() override;
  // Runs the dialog over the setting; true (and the chosen data in ViewCfg) when confirmed.
  static bool Execute(TTemplateCfg& ViewCfg);

  void SetData(const std::string& Data);
  std::string GetData();
  bool IsModified() const { return FModified; }
  std::string UpdateCaption(const TTemplateCfg& Cfg);

  // The commands of the dialog (their buttons and menu items call them).
  void CreateBtnClick(int WinID);
  void EditBtnClick(int WinID);
  void DeleteBtnClick();
  void CaptionEdiChange(const std::string& Text);
  void ClipClick(TViewType Type, bool Checked);
  enum TDropMode { dmAbove, dmBelow, dmOn, dmNowhere };
  void DropView(int Target, TDropMode Mode);
  void XmlTreeClick(bool Tools, TLdNode* Node, int Image);
  void LoadTemplates();

  int Focused() const { return FFocused; }
  void SetFocused(int Index);
  const std::vector<TViewNodeData>& Views() const { return FViews; }
  TLdNode* VisibilityTree() const { return FVisTree.get(); }
  TLdNode* ToolsTree() const { return FToolTree.get(); }
  // Whether the item acting on map window WinID (create, overwrite) is enabled.
  bool WindowItemEnabled(int WinID) const;
  bool EditEnabled() const;
  std::string CenterText() const;
  std::string ScaleText() const;
  std::string RotationText() const;
  // The text under the name's field when a view has no name (empty while all have one).
  std::string CaptionErrorText() const;
  QLineEdit* CaptionEdit() const { return FCaptionEdi; }

  // Refused while a view has no name: its button would be invisible. The first such view is
  // focused and the message stands under its name.
  void accept() override;

private:
  void TreeChange();
  void FillFromWindow(TViewNodeData& V, int WinID);
  void RefreshList();

  std::vector<TViewNodeData> FViews;
  int FFocused = -1;
  bool FUpdated = false;
  bool FModified = false;
  std::unique_ptr<TLdNode> FVisTree, FToolTree;
  QTreeWidget* FTree = nullptr;
  QLineEdit* FCaptionEdi = nullptr;
  QLabel* FCaptionError = nullptr;
  QCheckBox* FUseEdi[3] = {};
  QLabel* FImage = nullptr;
  QLineEdit *FCenterEdi = nullptr, *FScaleEdi = nullptr, *FRotationEdi = nullptr;
  QTreeWidget *FXmlTree = nullptr, *FToolTreeView = nullptr;
  std::array<bool, 4> FWindowItems{};
};

}  // namespace korvi
