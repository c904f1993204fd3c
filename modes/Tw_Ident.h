#pragma once
// The identification window "Informace k identifikaci": a tree with one node per layer that
// delivered objects and one node per object beneath it, and beside it the page of the focused
// object's layer (a TIdentFrame the layer registered). It keeps the user's focus and the nodes
// the user collapsed across identifications, in the session's store, and its command (Ctrl+I)
// switches the identification mode on and off.

#include <QAction>
#include <QLabel>
#include <QPointer>

#include <array>
#include <string>

#include "mapview/MapGUIToolWindow.h"
#include "modes/Fr_Ident.h"
#include "modes/O_Ident.h"
#include "ui/crStatusBar.h"
#include "ui/crTreeView.h"

class QSplitter;

namespace korvi {

inline constexpr int IdentLayerKinds = 25;

// The texts of the tree per layer kind: the layer's display name and the name of its objects'
// kind (also the identification mode's hint); "" beyond the kinds.
const char* IdentLayerDisplayName(TLayerType Layer);
const char* IdentObjectKindName(TLayerType Layer);

// The key of a node in the stored focus and expansion: the layer's three-letter sign, and for an
// object "\" Level "\" Specif "\" Number of its identity (GRF\12\3\4711).
std::string IdentLayerNodeName(TLayerType Layer);
std::string IdentObjectNodeName(TLayerType Layer, const TGrfIdt& Idt);
// How many leading "\"-separated components two names share, compared without regard to case.
int CommonPathDepth(const std::string& A, const std::string& B);
// Text from data made safe for mark-up (tool tips, labels that read rich text).
std::string IdentMarkupEscape(const std::string& Text);
// The tool tip of an object node in mark-up: the kind in bold, then the table and the name, each
// escaped.
std::string IdentObjectNodeHint(TLayerType Layer, const std::string& TableName, const std::string& ObjectName);

// The data of every node: the layer, and the object's index in the mode's list (-1 for a layer).
struct TIdentNodeData {
  TLayerType Layer = ltNone;
  std::int32_t Index = -1;
};

class TTWIdent : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTWIdent";
  explicit TTWIdent(QMainWindow* Owner);
  ~TTWIdent() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetLayerFrame(TLayerType Layer, CIdentFrame Value);
  CIdentFrame GetLayerFrame(TLayerType Layer) const;
  // The frame made for a layer kind, or none.
  TIdentFrame* LayerFrame(TLayerType Layer) const;
  // Re-reads the running identification mode's list and rebuilds the window.
  void UpdateIdent();

  void SetProperties() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void UpdateControls() override;
  void Activate() override;

  // Switches the identification mode on or off (A_Ident, Ctrl+I).
  void A_IdentExecute();
  void trvLayerElementsDblClick();
  std::string trvLayerElementsGetNodeName(PVirtualNode Node) const;

  TcrTreeView* trvLayerElements = nullptr;
  QLabel* lblIdentInfo = nullptr;
  TcrStatusBar* StatusBar = nullptr;
  QWidget* pnlDocklLayerFrame = nullptr;
  QAction* A_Ident = nullptr;
  QAction* mniShowOnInfo = nullptr;
  QAction* mniDeactivateOnHide = nullptr;

protected:
  void DoOnCreate() override;
  void DoOnShow() override;
  void DoOnHide() override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void FillTree();
  // Widens the list to the width its entries need, within the room the page beside it leaves.
  void FitListWidth();
  void FocusChanging(PVirtualNode OldNode, PVirtualNode NewNode);
  void FocusChanged(PVirtualNode Node);
  void ExpandedChanged(PVirtualNode Node);
  std::string NodeText(PVirtualNode Node) const;
  std::string NodeHint(PVirtualNode Node) const;
  // The running identification mode, or else the active mode when it lists objects of its own
  // (the selection mode), asked of the dispatcher every time: the window never keeps a mode alive
  // that the dispatcher dropped (at log-out it drops them without a word).
  Ref<IOMObjectList> RunningIdent() const;

  std::array<CIdentFrame, IdentLayerKinds> FLayerFrameClass{};
  std::array<QPointer<TIdentFrame>, IdentLayerKinds> FLayerFrame{};
  bool FUpdating = false;
  // The node focused last, for the page change that follows a focus change.
  PVirtualNode FFocused = nullptr;
  QSplitter* FSplitter = nullptr;
  // The list is narrower than its entries because the page kept its room: a wider window widens
  // it, until the user moves the divider.
  bool FListShort = false;
};

// The width the page beside the list keeps when the list widens for its entries.
inline constexpr int IdentPageMinWidth = 200;

}  // namespace korvi
