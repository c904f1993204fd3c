#include "ui/crStatusBar.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "rtl/SysUtils.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

// --- TStatusPanelPro ---

TStatusPanelPro::TStatusPanelPro(TcrStatusBar* bar, int index) : FBar(bar), FIndex(index) {
  FFont = bar->font();
}

TStatusPanelPro::~TStatusPanelPro() = default;

void TStatusPanelPro::PanelChanged() { FBar->PanelChanged(this); }
void TStatusPanelPro::BarChanged() { FBar->PanelChanged(nullptr); }

void TStatusPanelPro::SetText(const std::string& value) {
  if (FText == value) return;
  FText = value;
  FAutoWidth ? BarChanged() : PanelChanged();
}

void TStatusPanelPro::SetImageIndex(int value) {
  FImageIndex = value;
  FAutoWidth ? BarChanged() : PanelChanged();
}

void TStatusPanelPro::SetIndent(int value) {
  FIndent = value;
  FAutoWidth ? BarChanged() : PanelChanged();
}

void TStatusPanelPro::SetPopupMenu(QMenu* value) { FPopupMenu = value; }

void TStatusPanelPro::SetWidth(int value) {
  if (FAutoSize || FAutoWidth) return;
  FWidth = std::clamp(value, FMinWidth, std::max(FMinWidth, FMaxWidth));
  BarChanged();
}

void TStatusPanelPro::SetMinWidth(int value) {
  FMinWidth = value;
  if (!FAutoSize && FWidth < value) {
    FWidth = value;
    BarChanged();
  } else if (FAutoWidth) {
    BarChanged();
  }
}

void TStatusPanelPro::SetMaxWidth(int value) {
  FMaxWidth = value;
  if (!FAutoSize && FWidth > value) {
    FWidth = value;
    BarChanged();
  } else if (FAutoWidth) {
    BarChanged();
  }
}

void TStatusPanelPro::SetAutoWidth(bool value) {
  if (value) {
    FAutoWidth = true;
    FAutoSize = false;
    BarChanged();
  } else {
    FAutoWidth = false;  // the width stays as it was computed
  }
}

void TStatusPanelPro::SetAutoSize(bool value) {
  if (value) {
    FAutoSize = true;
    FAutoWidth = false;
    BarChanged();
    return;
  }
  FAutoSize = false;
  const int clamped = std::clamp(FWidth, FMinWidth, std::max(FMinWidth, FMaxWidth));
  if (clamped != FWidth) FWidth = clamped;
  BarChanged();
}

TColor TStatusPanelPro::Color() const { return FParentColor ? FBar->Color() : FColor; }

void TStatusPanelPro::SetColor(TColor value) {
  FColor = value;
  FParentColor = false;
  PanelChanged();
}

void TStatusPanelPro::SetParentColor(bool value) {
  FParentColor = value;
  if (value) FColor = FBar->Color();
  PanelChanged();
}

void TStatusPanelPro::SetAlignment(TAlignment value) {
  FAlignment = value;
  PanelChanged();
}

void TStatusPanelPro::SetBevel(TStatusPanelBevel value) {
  FBevel = value;
  PanelChanged();
}

void TStatusPanelPro::SetRightToLeft(bool value) {
  FRightToLeft = value;
  PanelChanged();
}

QFont TStatusPanelPro::Font() const { return FParentFont ? FBar->font() : FFont; }

void TStatusPanelPro::SetFont(const QFont& value) {
  FFont = value;
  FParentFont = false;
  PanelChanged();
}

void TStatusPanelPro::SetParentFont(bool value) {
  FParentFont = value;
  if (value) FFont = FBar->font();
  PanelChanged();
}

void TStatusPanelPro::SetStyle(TStatusPanelStyle value) {
  FStyle = value;
  PanelChanged();
}

void TStatusPanelPro::SetControl(QWidget* value) {
  if (FControl == value) return;
  if (value) FBar->ControlTaken(this, value);
  FControl = value;
  if (value) {
    value->setParent(FBar);
    value->show();
    PlaceControl();
  }
}

void TStatusPanelPro::PlaceControl() {
  if (!FControl || FBar->SimplePanel()) return;
  // Half the gap between parts horizontally, half the vertical border vertically.
  const int halfGap = 1, halfBorder = 0;
  QRect r = FBar->PanelRect(FIndex).adjusted(halfGap, halfBorder, -halfGap, -halfBorder);
  FControl->setGeometry(r);
}

void TStatusPanelPro::Assign(const TStatusPanelPro& s) {
  FText = s.FText;
  FAutoSize = s.FAutoSize;
  FAutoWidth = s.FAutoWidth;
  FMinWidth = s.FMinWidth;
  FMaxWidth = s.FMaxWidth;
  FWidth = s.FWidth;
  FColor = s.FColor;
  FParentColor = s.FParentColor;
  FAlignment = s.FAlignment;
  FBevel = s.FBevel;
  FRightToLeft = s.FRightToLeft;
  FFont = s.FFont;
  FParentFont = s.FParentFont;
  FStyle = s.FStyle;
  FHint = s.FHint;
  FImageIndex = s.FImageIndex;
  FPopupMenu = s.FPopupMenu;
  OnClick = s.OnClick;
  OnDblClick = s.OnDblClick;
  BarChanged();
}

void TStatusPanelPro::Assign(const TStatusPanel& s) {
  FText = s.Text;
  FWidth = s.Width;
  FAlignment = s.Alignment;
  FBevel = s.Bevel;
  FRightToLeft = s.RightToLeft;
  BarChanged();
}

// --- TcrStatusBar ---

TcrStatusBar::TcrStatusBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setFont(QToolTip::font());
  resize(200, 19);
  setMinimumHeight(19);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  LayoutParts();
}

TcrStatusBar::~TcrStatusBar() {
  FImages = nullptr;
  FPanels.clear();
}

TStatusPanelPro* TcrStatusBar::AddPanel() {
  FPanels.push_back(std::make_unique<TStatusPanelPro>(this, PanelCount()));
  LayoutParts();
  return FPanels.back().get();
}

void TcrStatusBar::ClearPanels() {
  FPanels.clear();
  FMousePanel = nullptr;
  LayoutParts();
}

int TcrStatusBar::TextWidth(const std::string& s, const QFont& font) const {
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(s));
}

void TcrStatusBar::LayoutParts() {
  const int n = std::min(PanelCount(), MaxPanels);
  int available = width() - (FSizeGrip ? SizeGripWidth : 0);
  int autoSized = 0;
  for (int i = 0; i < n; ++i) {
    TStatusPanelPro* p = Panel(i);
    if (p->FAutoSize) {
      ++autoSized;
      continue;
    }
    if (p->FAutoWidth) {
      int w = TextWidth(p->FText, p->Font()) + 2 * p->FIndent + 2;
      if (FImages && p->FImageIndex >= 0 && p->FImageIndex < FImages->ImageCount())
        w += FImages->Width() + 2;
      p->FWidth = std::clamp(w, p->FMinWidth, std::max(p->FMinWidth, p->FMaxWidth));
    }
    available -= p->FWidth;
  }
  if (autoSized > 0) {
    const int share = std::max(0, available / autoSized);
    for (int i = 0; i < n; ++i)
      if (Panel(i)->FAutoSize) Panel(i)->FWidth = share;
  }
  FPartRights.clear();
  int right = 0;
  for (int i = 0; i < n; ++i) {
    if (i == n - 1) {
      FPartRights.push_back(-1);
    } else {
      right += Panel(i)->FWidth;
      FPartRights.push_back(right);
    }
  }
  if (n == 0) FPartRights.push_back(-1);
  for (int i = 0; i < n; ++i) {
    Panel(i)->FUpdateNeeded = true;
    Panel(i)->PlaceControl();
  }
  if (FAutoHintPanelIndex >= PanelCount()) FAutoHintPanelIndex = 0;
  update();
}

QRect TcrStatusBar::PanelRect(int index) const {
  const int n = std::min(PanelCount(), MaxPanels);
  if (index < 0 || index >= n) return {};
  const int left = index == 0 ? 0 : FPartRights[static_cast<std::size_t>(index - 1)];
  const int right = FPartRights[static_cast<std::size_t>(index)] < 0
                        ? width()
                        : FPartRights[static_cast<std::size_t>(index)];
  return QRect(left, 0, std::max(0, right - left), height());
}

TStatusPanelPro* TcrStatusBar::PanelAt(const QPoint& p) const {
  if (FSimplePanel) return nullptr;
  for (int i = 0; i < std::min(PanelCount(), MaxPanels); ++i)
    if (PanelRect(i).contains(p)) return Panel(i);
  return nullptr;
}

std::string TcrStatusBar::HintAt(const QPoint& p) const {
  TStatusPanelPro* panel = PanelAt(p);
  if (panel && !panel->FHint.empty()) return panel->FHint;
  return Hint();
}

void TcrStatusBar::PanelChanged(TStatusPanelPro* panel) {
  if (!panel) {
    LayoutParts();
    return;
  }
  panel->FUpdateNeeded = true;
  update(PanelRect(panel->FIndex));
}

void TcrStatusBar::ControlTaken(TStatusPanelPro* panel, QWidget* control) {
  for (auto& p : FPanels)
    if (p.get() != panel && p->FControl == control) p->FControl = nullptr;
}

void TcrStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  for (auto& p : FPanels) {
    if (p->FControl) p->FControl->setVisible(!value);
    p->PlaceControl();
  }
  update();
}

void TcrStatusBar::SetSimpleText(const std::string& value) {
  FSimpleText = value;
  update();
}

void TcrStatusBar::SetSizeGrip(bool value) {
  FSizeGrip = value;
  LayoutParts();
}

void TcrStatusBar::SetUseSystemFont(bool value) {
  FUseSystemFont = value;
  if (value) setFont(QToolTip::font());
}

void TcrStatusBar::SetAutoHintPanelIndex(int value) {
  if (value >= 0 && value < PanelCount()) FAutoHintPanelIndex = value;
}

void TcrStatusBar::SetImages(const TBtnImageList* value) {
  FImages = value;
  LayoutParts();
}

void TcrStatusBar::SetColor(TColor value) {
  FColor = value;
  for (auto& p : FPanels)
    if (p->FParentColor) p->FColor = value;
  update();
}

bool TcrStatusBar::DoHint() {
  if (OnHint) {
    OnHint(this);
    return true;
  }
  return false;
}

bool TcrStatusBar::ExecuteHintAction(const std::string& hint) {
  if (!FAutoHint || DoHint()) return FAutoHint;
  const std::string oneLine = StringReplaceAll(hint, "\r\n", " ");
  if (FSimplePanel || PanelCount() == 0)
    SetSimpleText(oneLine);
  else
    Panel(FAutoHintPanelIndex)->SetText(oneLine);
  return true;
}

void TcrStatusBar::FlipChildren() {
  const int n = PanelCount();
  if (FSimplePanel || n == 0) return;
  std::vector<TStatusPanelPro> copies;
  copies.reserve(n);
  std::vector<int> widths;
  for (int i = 0; i < n; ++i) widths.push_back(Panel(i)->FWidth);
  for (int i = 0; i < n; ++i) {
    copies.emplace_back(this, i);
    copies.back().Assign(*Panel(i));
  }
  for (int i = 0; i < n; ++i) Panel(i)->Assign(copies[static_cast<std::size_t>(n - 1 - i)]);
  if (n > 1) {
    Panel(n - 1)->FWidth = widths[0];
    int rest = width() - (FSizeGrip ? SizeGripWidth : 0);
    for (int i = 0; i < n - 1; ++i) rest -= widths[static_cast<std::size_t>(i)];
    Panel(0)->FWidth = rest;
  }
  LayoutParts();
}

void TcrStatusBar::DrawPanel(QPainter& p, TStatusPanelPro* panel, const QRect& rect) {
  if (panel->FStyle == psOwnerDraw && OnDrawPanel) {
    OnDrawPanel(this, panel, rect);
    return;
  }
  const int w = FImages && panel->FImageIndex >= 0 && panel->FImageIndex < FImages->ImageCount()
                    ? FImages->Width()
                    : 0;
  const QFont font = panel->Font();
  const int textWidth = TextWidth(panel->FText, font);
  const int right = rect.left() + rect.width();
  TAlignment align = panel->FAlignment;
  if (panel->FRightToLeft && align != taCenter)
    align = align == taLeftJustify ? taRightJustify : taLeftJustify;
  int x;
  switch (align) {
    case taRightJustify: x = right - w - panel->FIndent - 1; break;
    case taCenter: x = rect.left() + (rect.width() - w - textWidth) / 2; break;
    default: x = rect.left() + panel->FIndent + 1; break;
  }
  p.fillRect(rect, ColorToQColor(panel->Color()));
  if (w > 0) {
    FImages->Draw(p, panel->FImageIndex, x, rect.top() + (rect.height() - FImages->Height()) / 2);
    if (align == taRightJustify)
      x -= 2;
    else
      x += w + 2;
  }
  if (!panel->FText.empty()) {
    p.setFont(font);
    if (align == taRightJustify) x -= textWidth;
    QFontMetrics fm(font);
    const int y = rect.top() + (rect.height() - fm.boundingRect("H").height()) / 2;
    p.setPen(palette().color(QPalette::WindowText));
    p.setLayoutDirection(panel->FRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(QRect(x, y, textWidth + 1, fm.height()), Qt::AlignLeft | Qt::TextSingleLine,
               QString::fromStdString(panel->FText));
  }
}

void TcrStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorToQColor(FColor));
  if (FSimplePanel) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(FSimpleText));
  } else {
    const int n = std::min(PanelCount(), MaxPanels);
    for (int i = 0; i < n; ++i) {
      TStatusPanelPro* panel = Panel(i);
      QRect r = PanelRect(i);
      if (i == n - 1 && FSizeGrip) r.setWidth(std::max(0, r.width() - SizeGripWidth));
      if (panel->FBevel != pbNone) {
        const QColor dark = ColorToQColor(clBtnShadow), light = ColorToQColor(clBtnHighlight);
        const bool lowered = panel->FBevel == pbLowered;
        p.setPen(lowered ? dark : light);
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(lowered ? light : dark);
        p.drawLine(r.left(), r.bottom(), r.right() - 1, r.bottom());
        p.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
        r.adjust(1, 1, -2, -1);
      }
      panel->FUpdateNeeded = false;
      p.save();
      p.setClipRect(r);
      DrawPanel(p, panel, r);
      p.restore();
    }
  }
  if (FSizeGrip) {
    p.setPen(ColorToQColor(clBtnShadow));
    const int x = width() - 2, y = height() - 2;
    for (int k = 3; k <= 12; k += 4) p.drawLine(x - k, y, x, y - k);
  }
}

void TcrStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutParts();
  if (OnResize) OnResize(this);
}

void TcrStatusBar::mousePressEvent(QMouseEvent* e) {
  FMousePanel = PanelAt(e->position().toPoint());
  QWidget::mousePressEvent(e);
}

void TcrStatusBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    TStatusPanelPro* panel = PanelAt(e->position().toPoint());
    if (panel && panel->OnClick)
      panel->OnClick(panel);
    else if (OnClick)
      OnClick(this);
  }
  QWidget::mouseReleaseEvent(e);
}

void TcrStatusBar::mouseDoubleClickEvent(QMouseEvent* e) {
  TStatusPanelPro* panel = PanelAt(e->position().toPoint());
  if (panel && panel->OnDblClick)
    panel->OnDblClick(panel);
  else if (OnDblClick)
    OnDblClick(this);
}

void TcrStatusBar::contextMenuEvent(QContextMenuEvent* e) {
  TStatusPanelPro* panel = PanelAt(e->pos());
  FMousePanel = panel;
  bool handled = false;
  if (panel && panel->OnContextPopup) panel->OnContextPopup(this, e->pos(), handled);
  if (!handled && OnContextPopup) OnContextPopup(this, e->pos(), handled);
  if (handled) return;
  QMenu* menu = panel && panel->FPopupMenu ? panel->FPopupMenu.data() : nullptr;
  if (menu) {
    menu->setLayoutDirection(panel->FRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    menu->popup(e->globalPos());
    return;
  }
  QWidget::contextMenuEvent(e);
}

bool TcrStatusBar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const std::string hint = HintAt(he->pos());
    TStatusPanelPro* panel = PanelAt(he->pos());
    if (hint.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(he->globalPos(), QString::fromStdString(hint), this,
                         panel ? PanelRect(panel->FIndex) : rect());
    return true;
  }
  if (e->type() == QEvent::MouseMove) {
    TStatusPanelPro* panel = PanelAt(static_cast<QMouseEvent*>(e)->position().toPoint());
    if (panel != FMousePanel) QToolTip::hideText();
    FMousePanel = panel;
  }
  return QWidget::event(e);
}

void TcrStatusBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    for (auto& p : FPanels)
      if (p->FParentFont) p->FFont = font();
    LayoutParts();
  }
  QWidget::changeEvent(e);
}

}  // namespace korvi
