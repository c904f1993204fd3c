#include "ui/crTabControl.h"

#include <algorithm>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

#include "ui/T_BtnImageList.h"

namespace korvi {

std::string crTabHint(const std::string& caption) {
  std::string s = caption;
  auto p = s.find("&&");
  if (p != std::string::npos) s.erase(p, 1);
  return s;
}

// --- TcrTabItems ---

int TcrTabItems::AddObject(const std::string& s, void* object) {
  int i = TStringList::AddObject(s, object);
  FTabs->TabAdded(Count() == 1);
  return i;
}

void TcrTabItems::InsertObject(int index, const std::string& s, void* object) {
  TStringList::InsertObject(index, s, object);
  FTabs->TabInserted(index, Count() == 1);
}

void TcrTabItems::Delete(int index) {
  const bool wasSelected = FTabs->TabIndex() == index;
  TStringList::Delete(index);
  FTabs->TabDeleted(index, wasSelected, Count() == 0);
}

void TcrTabItems::Clear() {
  TStringList::Clear();
  FTabs->TabsCleared();
}

void TcrTabItems::Put(int index, const std::string& s) { SetStrings(index, s); }

void TcrTabItems::AddStrings(const TStringList& strings) {
  BeginUpdate();
  for (int i = 0; i < strings.Count(); ++i) AddObject(strings[i], strings.Objects(i));
  EndUpdate();
}

void TcrTabItems::Changed() {
  TStringList::Changed();
  if (UpdateCount() == 0) FTabs->update();
}

// --- TcrCustomTabControl ---

TcrCustomTabControl::TcrCustomTabControl(QWidget* parent) : QWidget(parent), FTabs(this) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
  resize(185, 21);
  ComputeTabHeight();
}

TcrCustomTabControl::~TcrCustomTabControl() = default;

void TcrCustomTabControl::ComputeTabHeight() {
  QFontMetrics fm(font());
  int h = fm.boundingRect("A").height() + 5;
  if (FImages) h = std::max(h, FImages->Height());
  FTabHeight = h + 3;
  Realign();
}

void TcrCustomTabControl::Realign() {
  const int strip = TabsShown() ? FTabHeight + 2 : 0;
  if (FOrientation == toTop)
    setContentsMargins(0, strip, 0, 0);
  else
    setContentsMargins(0, 0, 0, strip);
}

QRect TcrCustomTabControl::StripRect() const {
  QRect c = rect();
  if (FOrientation == toTop) return QRect(c.left(), c.top(), c.width(), FTabHeight);
  return QRect(c.left(), c.bottom() + 1 - FTabHeight, c.width(), FTabHeight);
}

QRect TcrCustomTabControl::TabArea() const {
  QRect r = StripRect().adjusted(1, 1, -1, -1);
  if (FOrientation == toTop)
    r.setTop(r.top() + 3);
  else
    r.setBottom(r.bottom() - 3);
  r.setLeft(r.left() + FLeftMargin);
  return r;
}

std::vector<int> crShareTabWidths(const std::vector<int>& natural, int available) {
  const int n = static_cast<int>(natural.size());
  if (n == 0 || available < n) return {};
  std::vector<bool> open(n, true);
  int openCount = n, previous = 0, share = 0;
  while (openCount > 0 && openCount != previous) {
    share = available / openCount;
    previous = openCount;
    for (int i = n - 1; i >= 0; --i) {
      if (!open[i] || natural[i] > share) continue;
      open[i] = false;
      --openCount;
      available -= natural[i];
    }
  }
  std::vector<int> result = natural;
  if (openCount > 0) {
    // One fewer than the remainder get a pixel more: none for a remainder of 0 or 1.
    const int extra = share > 0 ? available % share - 1 : 0;
    int given = 0;
    for (int i = 0; i < n; ++i) {
      if (!open[i]) continue;
      result[i] = share + (given < extra ? 1 : 0);
      ++given;
    }
  }
  return result;
}

std::vector<int> TcrCustomTabControl::TabWidths() const {
  const int n = FTabs.Count();
  QFontMetrics fm(font());
  std::vector<int> natural(n);
  for (int i = 0; i < n; ++i) {
    QString shown = QString::fromStdString(FTabs[i]);
    shown.remove(QRegularExpression("&(?!&)"));
    natural[i] = fm.horizontalAdvance(shown) + 2 * (FTabMargin + 2);
    if (FImages && TabImageIndex(i) >= 0) natural[i] += FImages->Width();
  }
  return crShareTabWidths(natural, width() - FLeftMargin - FRightMargin);
}

QRect TcrCustomTabControl::TabRect(int index) const {
  const std::vector<int> w = TabWidths();
  if (index < 0 || index >= static_cast<int>(w.size())) return {};
  const QRect area = TabArea();
  int left = area.left();
  for (int i = 0; i < index; ++i) left += w[i];
  return QRect(left, area.top(), w[index], area.height());
}

int TcrCustomTabControl::TabAt(const QPoint& p, bool snapshot) const {
  if (!TabsShown()) return -1;
  const std::vector<int> w = snapshot && !FAMList.empty() ? FAMList : TabWidths();
  const QRect area = TabArea();
  if (p.y() < area.top() || p.y() > area.bottom()) return -1;
  int left = area.left();
  for (int i = 0; i < static_cast<int>(w.size()); ++i) {
    if (p.x() >= left && p.x() < left + w[i]) return i;
    left += w[i];
  }
  return -1;
}

void TcrCustomTabControl::TakeSnapshot() {
  if (FAutoMove) FAMList = TabWidths();
}

void TcrCustomTabControl::SetAutoMove(bool value) {
  FAutoMove = value;
  if (value)
    FAMList = TabWidths();
  else
    FAMList.clear();
}

void TcrCustomTabControl::SetTabs(const TStringList& value) {
  FTabs.BeginUpdate();
  FTabs.Clear();
  FTabs.AddStrings(value);
  FTabs.EndUpdate();
  FTabIndex = -1;
  if (FTabs.Count() > 0)
    SetTabIndex(0);
  else
    update();
}

void TcrCustomTabControl::SetTabIndex(int value) {
  if (value == FTabIndex) return;
  if (value == -1) {
    // No selection: a sound state of its own rather than an index error.
    FTabIndex = -1;
    FText.clear();
    TakeSnapshot();
    if (OnChange) OnChange(this);
    update();
    return;
  }
  const std::string caption = FTabs[value];  // an index outside the list fails here
  (void)caption;
  if (!AskTabChange(value)) return;
  CompleteSelection(value);
}

void TcrCustomTabControl::CompleteSelection(int value) {
  FTabIndex = value;
  FText = FTabs[value];
  TakeSnapshot();
  if (OnChange) OnChange(this);
  if (!FLoading && OnClick) OnClick(this);
  update();
}

bool TcrCustomTabControl::AskTabChange(int NewIndex) {
  if (OnChanging) {
    bool allow = true;
    OnChanging(this, NewIndex, allow);
    return allow;
  }
  return IsTabEnabled(NewIndex);
}

QColor TcrCustomTabControl::TabBrushColor() const { return palette().color(QPalette::Window); }
bool TcrCustomTabControl::IsTabEnabled(int) const { return true; }

int TcrCustomTabControl::TabImageIndex(int Index) const {
  int image = -1;
  if (OnGetImageIndex) OnGetImageIndex(const_cast<TcrCustomTabControl*>(this), Index, image);
  return image;
}

void TcrCustomTabControl::NotifyTabDrag() {
  if (OnTabDrag) OnTabDrag(this);
}

void TcrCustomTabControl::NotifyTabsMoved(int a, int b) {
  if (OnMoved) OnMoved(this, a, b);
}

void TcrCustomTabControl::SelectNext(bool Direction) {
  const int n = FTabs.Count();
  if (n < 2) return;
  int i = Direction ? (FTabIndex + 1 >= n ? 0 : FTabIndex + 1)
                    : (FTabIndex - 1 < 0 ? n - 1 : FTabIndex - 1);
  SetTabIndex(i);
}

void TcrCustomTabControl::TabAdded(bool first) {
  update();
  if (first) Realign();
}

void TcrCustomTabControl::TabInserted(int index, bool first) {
  if (FTabIndex >= index && FTabIndex >= 0) ++FTabIndex;
  update();
  if (first) Realign();
}

void TcrCustomTabControl::TabDeleted(int index, bool wasSelected, bool empty) {
  if (FTabIndex >= index && FTabIndex >= 0) --FTabIndex;
  const int n = FTabs.Count();
  FTabIndex = n == 0 ? -1 : std::clamp(FTabIndex, 0, n - 1);
  FText = FTabIndex >= 0 ? FTabs[FTabIndex] : std::string();
  update();
  if (empty) Realign();
  if (wasSelected && OnClick) OnClick(this);
  TakeSnapshot();
}

void TcrCustomTabControl::TabsCleared() {
  FTabIndex = -1;
  FText.clear();
  TakeSnapshot();
  Realign();
  update();
}

void TcrCustomTabControl::SetOrientation(TcrTabOrientation value) {
  FOrientation = value;
  Realign();
  update();
}

void TcrCustomTabControl::SetLeftMargin(int value) {
  FLeftMargin = value;
  if (FTabs.Count()) update();
}

void TcrCustomTabControl::SetRightMargin(int value) {
  FRightMargin = value;
  if (FTabs.Count()) update();
}

void TcrCustomTabControl::SetTabMargin(int value) {
  FTabMargin = std::max(0, value);
  if (FTabs.Count()) update();
}

void TcrCustomTabControl::SetBackColor(TColor value) {
  FBackColor = value;
  update();
}

void TcrCustomTabControl::SetBackTextColor(TColor value) {
  FBackTextColor = value;
  update();
}

void TcrCustomTabControl::SetImages(const TBtnImageList* value) {
  FImages = value;
  ComputeTabHeight();
  update();
}

void TcrCustomTabControl::SetTabHidden(bool value) {
  FTabHidden = value;
  Realign();
  update();
}

void TcrCustomTabControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  update(StripRect().adjusted(0, -2, 0, 2));
}

void TcrCustomTabControl::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    ComputeTabHeight();
    update();
  }
  QWidget::changeEvent(e);
}

void TcrCustomTabControl::DrawTab(QPainter& p, int index, const QRect& r) {
  if (r.width() < 2 * FTabMargin + 4) return;
  const bool selected = index == FTabIndex;
  if (selected) {
    QRect s = r;
    if (FOrientation == toTop)
      s.setBottom(5000);
    else
      s.setTop(-5000);
    s.adjust(0, -1, 0, 1);
    p.fillRect(s, TabBrushColor());
  } else {
    p.setPen(ColorToQColor(clBtnFace));
    const int shift = FOrientation == toBottom ? 1 : 0;
    p.drawLine(r.right(), r.top() + 2 + shift, r.right(), r.bottom() - 3 + shift);
  }
  QRect caption = r.adjusted(FTabMargin + 2, 0, -(FTabMargin + 2), 0);
  if (FImages) {
    const int image = TabImageIndex(index);
    if (image >= 0) {
      FImages->Draw(p, image, caption.left() - 2, r.top(), dsNormal, IsTabEnabled(index));
      caption.setLeft(caption.left() + FImages->Width());
    }
  }
  p.setPen(selected ? palette().color(QPalette::WindowText) : ColorToQColor(FBackTextColor));
  p.setFont(font());
  QString text = QString::fromStdString(FTabs[index]);
  // A caption at its natural width fits; the fractional widths of the glyphs get a pixel of slack.
  QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, caption.width() + 1, Qt::TextShowMnemonic);
  p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, shown);
}

void TcrCustomTabControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = rect();
  p.fillRect(client, crQColor(crcFace));
  const QRect strip = StripRect();
  p.setPen(crQColor(crcFrame));
  p.drawLine(strip.left(), strip.bottom(), strip.right(), strip.bottom());
  QRegion rest(client);
  if (TabsShown()) {
    p.fillRect(strip, ColorToQColor(FBackColor));
    // A soft sunken edge round the strip.
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawLine(strip.topLeft(), strip.topRight());
    p.drawLine(strip.topLeft(), strip.bottomLeft());
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
    p.drawLine(strip.topRight(), strip.bottomRight());
    const std::vector<int> w = TabWidths();
    const QRect area = TabArea();
    int left = area.left();
    p.save();
    // A selected tab merges with the client area below (or above) the strip.
    for (int i = 0; i < static_cast<int>(w.size()); ++i) {
      DrawTab(p, i, QRect(left, area.top(), w[i], area.height()));
      left += w[i];
    }
    p.restore();
    rest -= QRegion(strip);
    if (FTabIndex >= 0 && FTabIndex < static_cast<int>(w.size())) {
      p.setClipRegion(rest);
      p.fillRect(client, palette().color(QPalette::Window));
      return;
    }
  }
  p.setClipRegion(rest);
  p.fillRect(client, palette().color(QPalette::Window));
}

void TcrCustomTabControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  FStarted = false;
  const int i = TabAt(e->position().toPoint());
  if (i >= 0) {
    FStartedPoint = e->position().toPoint();
    SetTabIndex(i);
    FStarted = true;
  }
  e->accept();
}

void TcrCustomTabControl::mouseMoveEvent(QMouseEvent* e) {
  if (!FStarted || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
  const QPoint pos = e->position().toPoint();
  if (!FAMList.empty()) {
    const int i = TabAt(pos, true);
    if (pos != FStartedPoint || FStartedPoint == QPoint(0, 0)) {
      FStartedPoint = QPoint(0, 0);
      setCursor(i >= 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
      if (i >= 0 && i != FTabIndex && FTabIndex >= 0) {
        const int former = FTabIndex;
        FTabs.Exchange(i, former);
        NotifyTabsMoved(i, former);
        FTabIndex = i;
        TakeSnapshot();
        update();
      }
    }
  }
  if (!StripRect().contains(pos)) NotifyTabDrag();
}

void TcrCustomTabControl::mouseReleaseEvent(QMouseEvent* e) {
  if (FStarted && !FAMList.empty()) unsetCursor();
  QWidget::mouseReleaseEvent(e);
}

void TcrCustomTabControl::keyPressEvent(QKeyEvent* e) {
  if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) {
    const QChar key = e->text()[0].toUpper();
    for (int i = 0; i < FTabs.Count(); ++i) {
      const QString caption = QString::fromStdString(FTabs[i]);
      const int amp = caption.indexOf(QRegularExpression("&(?!&)"));
      if (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1].toUpper() == key) {
        if (i != FTabIndex) SetTabIndex(i);
        e->accept();
        return;
      }
    }
  }
  QWidget::keyPressEvent(e);
}

bool TcrCustomTabControl::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const int i = TabAt(he->pos());
    if (i >= 0) {
      QToolTip::showText(he->globalPos(), QString::fromStdString(crTabHint(FTabs[i])), this,
                         TabRect(i));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace korvi
