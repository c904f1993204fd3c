#pragma once
// The status bar of the system's dialogs and browsers: it draws every panel itself, so that each
// panel can have its own colour, font, image, indent, hint, popup menu, click events and an
// embedded control, and can size itself to its text (AutoWidth) or share the free width with
// other panels (AutoSize). A simple mode shows one text across the bar; AutoHint shows the
// application's hints.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "ui/crEdit.h"



namespace korvi {

class TBtnImageList;
class TcrStatusBar;
class TStatusPanelPro;

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum TStatusPanelStyle { psText, psOwnerDraw };

using TDrawPanelProEvent =
    std::function<void(TcrStatusBar* StatusBar, TStatusPanelPro* Panel, const QRect& Rect)>;
using TPanelNotifyEvent = std::function<void(TStatusPanelPro* Sender)>;
using TContextPopupEvent = std::function<void(QObject* Sender, const QPoint& MousePos, bool& Handled)>;

// The standard status bar's panel, as far as a panel can be copied from it.
struct TStatusPanel {
  std::string Text;
  int Width = 50;
  TAlignment Alignment = taLeftJustify;
  TStatusPanelBevel Bevel = pbLowered;
  bool RightToLeft = false;
};

class TStatusPanelPro {
public:
  TStatusPanelPro(TcrStatusBar* bar, int index);
  ~TStatusPanelPro();

  int Index() const { return FIndex; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& value) { FHint = value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* value);
  int Width() const { return FWidth; }
  // Ignored on AutoSize and AutoWidth panels; otherwise kept within MinWidth..MaxWidth.
  void SetWidth(int value);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int value);
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int value);
  bool AutoWidth() const { return FAutoWidth; }
  void SetAutoWidth(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TColor Color() const;
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel value);
  bool RightToLeft() const { return FRightToLeft; }
  void SetRightToLeft(bool value);
  QFont Font() const;
  void SetFont(const QFont& value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  int Indent() const { return FIndent; }
  void SetIndent(int value);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle value);
  QWidget* Control() const { return FControl; }
  void SetControl(QWidget* value);

  TPanelNotifyEvent OnClick;
  TPanelNotifyEvent OnDblClick;
  TContextPopupEvent OnContextPopup;

  void Assign(const TStatusPanelPro& source);
  void Assign(const TStatusPanel& source);
  // Places the embedded control over the panel.
  virtual void PlaceControl();
  bool UpdateNeeded() const { return FUpdateNeeded; }

private:
  friend class TcrStatusBar;
  void PanelChanged();
  void BarChanged();

  TcrStatusBar* FBar;
  int FIndex;
  std::string FText;
  std::string FHint;
  int FImageIndex = -1;
  QPointer<QMenu> FPopupMenu;
  int FWidth = 50;
  int FMinWidth = 0;
  int FMaxWidth = 10000;
  bool FAutoWidth = false;
  bool FAutoSize = false;
  TColor FColor = clBtnFace;
  bool FParentColor = true;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  bool FRightToLeft = false;
  QFont FFont;
  bool FParentFont = true;
  int FIndent = 0;
  TStatusPanelStyle FStyle = psText;
  QPointer<QWidget> FControl;
  bool FUpdateNeeded = false;
};

class TcrStatusBar : public QWidget {
public:
  explicit TcrStatusBar(QWidget* parent = nullptr);
  ~TcrStatusBar() override;

  static constexpr int MaxPanels = 128;
  static constexpr int SizeGripWidth = 16;

  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TStatusPanelPro* Panel(int i) const { return FPanels[static_cast<std::size_t>(i)].get(); }
  TStatusPanelPro* AddPanel();
  void SetPanel(int i, const TStatusPanelPro& source) { Panel(i)->Assign(source); }
  void ClearPanels();

  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool value);
  bool UseSystemFont() const { return FUseSystemFont; }
  void SetUseSystemFont(bool value);
  bool AutoHint() const { return FAutoHint; }
  void SetAutoHint(bool value) { FAutoHint = value; }
  int AutoHintPanelIndex() const { return FAutoHintPanelIndex; }
  void SetAutoHintPanelIndex(int value);
  const TBtnImageList* Images() const { return FImages; }
  void SetImages(const TBtnImageList* value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  std::string Hint() const { return toolTip().toStdString(); }
  void SetHint(const std::string& value) { setToolTip(QString::fromStdString(value)); }

  TDrawPanelProEvent OnDrawPanel;
  std::function<void(QObject* Sender)> OnHint;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;

  // Lays the parts out again (widths of AutoWidth and AutoSize panels, the part edges).
  void LayoutParts();
  // The right edges handed to the platform: running sums and -1 for the last part.
  const std::vector<int>& PartRights() const { return FPartRights; }
  // A panel's rectangle (the last one less the size grip when drawing).
  QRect PanelRect(int index) const;
  // The panel under a point, or none.
  TStatusPanelPro* PanelAt(const QPoint& p) const;
  // The hint shown over a point: the panel's hint, else the bar's.
  std::string HintAt(const QPoint& p) const;
  // A hint action: with AutoHint and no OnHint handler the hint goes (on one line) into the
  // simple text or the AutoHint panel; answers whether the action was handled.
  bool ExecuteHintAction(const std::string& hint);
  // Mirrors the panels for a right-to-left layout.
  void FlipChildren();
  // Draws one panel; the default draws text and image.
  virtual void DrawPanel(QPainter& p, TStatusPanelPro* panel, const QRect& rect);
  // The hint notification: fires OnHint, answers whether a handler exists.
  virtual bool DoHint();
  // The text width in the bar's font (for the layout and drawing).
  int TextWidth(const std::string& s, const QFont& font) const;

  // The panels' notifications.
  void PanelChanged(TStatusPanelPro* panel);
  void ControlTaken(TStatusPanelPro* panel, QWidget* control);

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  std::vector<std::unique_ptr<TStatusPanelPro>> FPanels;
  std::string FSimpleText;
  bool FSimplePanel = false;
  bool FSizeGrip = true;
  bool FUseSystemFont = true;
  bool FAutoHint = false;
  int FAutoHintPanelIndex = 0;
  const TBtnImageList* FImages = nullptr;
  TColor FColor = clBtnFace;
  std::vector<int> FPartRights;
  TStatusPanelPro* FMousePanel = nullptr;
};

}  // namespace korvi
