#include "ui/crPageControl.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvi {

// --- TcrPage ---

TcrPage::TcrPage(QWidget* parent) : QWidget(parent) {
  setVisible(false);  // invisible until activated
  if (auto* pc = dynamic_cast<TcrCustomPageControl*>(parent)) SetPageControl(pc);
}

TcrPage::~TcrPage() {
  if (FPages && !FPages->FDestroying) FPages->RemovePage(this);
}

void TcrPage::SetPageControl(TcrCustomPageControl* value) {
  if (FPages == value) return;
  if (FPages) FPages->RemovePage(this);
  FPages = value;
  if (value) {
    if (parentWidget() != value) {
      setParent(value);
      setVisible(false);
    }
    value->InsertPage(this);
  } else {
    hide();
  }
}

int TcrPage::PageIndex() const {
  if (!FPages) return -1;
  for (int i = 0; i < FPages->PageCount(); ++i)
    if (FPages->Pages(i) == this) return i;
  return -1;
}

void TcrPage::SetPageIndex(int value) {
  if (FPages) FPages->MovePage(this, value);
}

void TcrPage::SetTabVisible(bool value) {
  if (FTabVisible == value) return;
  FTabVisible = value;
  if (FPages) FPages->UpdateTab(this);
}

void TcrPage::SetImageIndex(int value) {
  FImageIndex = value;
  if (FPages) FPages->update();
}

void TcrPage::SetCaption(const std::string& value) {
  FCaption = value;
  if (FPages) FPages->UpdateTab(this);
}

void TcrPage::SetColor(TColor value) {
  FColor = value;
  update();
  if (FPages) FPages->update();
}

void TcrPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor back = FColor == clNone ? palette().color(QPalette::Window) : ColorToQColor(FColor);
  p.fillRect(rect(), back);
  if (FPages && FPages->ShowFrame()) {
    p.setPen(crQColor(crcFrame));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TcrPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous() && OnShow) OnShow(this);
}

void TcrPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous() && OnHide) OnHide(this);
}

void TcrPage::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange && FPages) FPages->update();
  QWidget::changeEvent(e);
}

// --- TcrCustomPageControl ---

TcrCustomPageControl::TcrCustomPageControl(QWidget* parent) : TcrCustomTabControl(parent) {}

TcrCustomPageControl::~TcrCustomPageControl() {
  FDestroying = true;
  for (TcrPage* p : FPages) p->FPages = nullptr;
  FPages.clear();
}

int TcrCustomPageControl::TabPositionOf(TcrPage* page) const {
  int pos = 0;
  for (TcrPage* p : FPages) {
    if (p == page) break;
    if (p->FTabVisible) ++pos;
  }
  return pos;
}

int TcrCustomPageControl::TabOfPage(TcrPage* page) const {
  for (int i = 0; i < FTabs.Count(); ++i)
    if (FTabs.Objects(i) == page) return i;
  return -1;
}

TcrPage* TcrCustomPageControl::PageOfTab(int tab) const {
  if (tab < 0 || tab >= FTabs.Count()) return nullptr;
  return static_cast<TcrPage*>(FTabs.Objects(tab));
}

void TcrCustomPageControl::InsertTab(TcrPage* page) {
  FTabs.InsertObject(TabPositionOf(page), page->FCaption, page);
  LayoutPages();
}

void TcrCustomPageControl::DeleteTab(TcrPage* page) {
  const int tab = TabOfPage(page);
  if (tab < 0) return;
  FTabs.Delete(tab);
  // The page of the tab selected afterwards becomes active.
  TcrPage* next = PageOfTab(FTabIndex);
  if (next != FPage) {
    if (next) {
      ChangeActivePage(next);
    } else if (FPage) {
      FPage->hide();
      FPage = nullptr;
    }
  }
  LayoutPages();
}

void TcrCustomPageControl::InsertPage(TcrPage* page) {
  FPages.push_back(page);
  page->setGeometry(contentsRect());
  if (page->FTabVisible) InsertTab(page);
  update();
}

void TcrCustomPageControl::RemovePage(TcrPage* page) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  if (TabOfPage(page) >= 0) DeleteTab(page);
  if (FPage == page) FPage = nullptr;
  page->FPages = nullptr;
  update();
}

void TcrCustomPageControl::UpdateTab(TcrPage* page) {
  const int tab = TabOfPage(page);
  if (page->FTabVisible) {
    if (tab < 0)
      InsertTab(page);
    else
      FTabs.Put(tab, page->FCaption);
    if (page == FPage) FText = page->FCaption;
  } else if (tab >= 0) {
    DeleteTab(page);
  }
  update();
}

void TcrCustomPageControl::MovePage(TcrPage* page, int index) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  index = std::clamp(index, 0, PageCount() - 1);
  FPages.erase(it);
  FPages.insert(FPages.begin() + index, page);
  const int tab = TabOfPage(page);
  if (tab >= 0) {
    // The tab goes to its new place quietly: the selection stays on the active page.
    const std::string caption = FTabs[tab];
    FTabs.TStringList::Delete(tab);
    FTabs.TStringList::InsertObject(TabPositionOf(page), caption, page);
    FTabIndex = FPage ? TabOfPage(FPage) : -1;
    TakeSnapshot();
    update();
  }
}

bool TcrCustomPageControl::event(QEvent* e) {
  bool r = TcrCustomTabControl::event(e);
  if (e->type() == QEvent::ContentsRectChange) LayoutPages();
  return r;
}

bool TcrCustomPageControl::ChangeActivePage(TcrPage* page) {
  if (!page || page->FPages != this || page == FPage) return true;
  QWidget* focus = QApplication::focusWidget();
  const bool focusOnOld = FPage && focus && FPage->isAncestorOf(focus);
  page->setGeometry(contentsRect());
  page->raise();
  page->show();
  TcrPage* old = FPage;
  if (old) old->hide();
  FPage = page;
  if (focusOnOld) {
    QWidget* first = page->nextInFocusChain();
    if (first && page->isAncestorOf(first) && first->focusPolicy() != Qt::NoFocus)
      first->setFocus(Qt::TabFocusReason);
    else
      setFocus(Qt::OtherFocusReason);
  }
  update();
  return true;
}

void TcrCustomPageControl::SetActivePage(TcrPage* value) {
  if (value && value->FPages != this) return;
  if (value == FPage) return;
  if (!value) {
    // Activating none hides the page and clears the selection (no index error).
    if (FPage) FPage->hide();
    FPage = nullptr;
    SetTabIndex(-1);
    return;
  }
  ChangeActivePage(value);
  const int tab = TabOfPage(value);
  if (tab >= 0 && tab != FTabIndex) CompleteSelection(tab);
}

int TcrCustomPageControl::ActivePageIndex() const { return FPage ? FPage->PageIndex() : -1; }

void TcrCustomPageControl::SetActivePageIndex(int value) {
  SetActivePage(value >= 0 && value < PageCount() ? Pages(value) : nullptr);
}

void TcrCustomPageControl::SetShowFrame(bool value) {
  FShowFrame = value;
  for (TcrPage* p : FPages) p->update();
}

QColor TcrCustomPageControl::TabBrushColor() const {
  if (FPage)
    return FPage->FColor == clNone ? FPage->palette().color(QPalette::Window)
                                   : ColorToQColor(FPage->FColor);
  return TcrCustomTabControl::TabBrushColor();
}

bool TcrCustomPageControl::IsTabEnabled(int Index) const {
  TcrPage* p = PageOfTab(Index);
  return p && p->isEnabled();
}

int TcrCustomPageControl::TabImageIndex(int Index) const {
  TcrPage* p = PageOfTab(Index);
  return p ? p->FImageIndex : -1;
}

void TcrCustomPageControl::NotifyTabsMoved(int a, int b) {
  // The captions and their pages have changed places in the tab list: the page list follows.
  TcrPage* pa = PageOfTab(a);
  TcrPage* pb = PageOfTab(b);
  auto ia = std::find(FPages.begin(), FPages.end(), pa);
  auto ib = std::find(FPages.begin(), FPages.end(), pb);
  if (ia != FPages.end() && ib != FPages.end()) std::iter_swap(ia, ib);
}

bool TcrCustomPageControl::AskTabChange(int NewIndex) {
  // Asked once, with the former page still active; the tab control completes the selection.
  if (!TcrCustomTabControl::AskTabChange(NewIndex)) return false;
  return ChangeActivePage(PageOfTab(NewIndex));
}

void TcrCustomPageControl::LayoutPages() {
  const QRect r = contentsRect();
  for (TcrPage* p : FPages) p->setGeometry(r);
}

void TcrCustomPageControl::resizeEvent(QResizeEvent* e) {
  TcrCustomTabControl::resizeEvent(e);
  LayoutPages();
}

static std::string FirstLine(const QString& s) {
  int cut = s.indexOf(QRegularExpression("[\r\n]"));
  return (cut < 0 ? s : s.left(cut)).toStdString();
}

TcrPage* TcrCustomPageControl::DockControl(QWidget* control) {
  auto* page = new TcrPage(this);
  page->FCaption = FirstLine(control->windowTitle());
  page->FDocked = control;
  // A control nobody hid is visible (a new window counts as hidden only once it was hidden).
  const bool visible =
      !(control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide));
  control->setParent(page);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control);
  control->setVisible(true);
  control->installEventFilter(this);
  if (!visible) page->SetTabVisible(false);
  if (visible) SetActivePage(page);
  return page;
}

void TcrCustomPageControl::UndockControl(QWidget* control) {
  for (TcrPage* p : FPages) {
    if (p->FDocked != control) continue;
    control->removeEventFilter(this);
    p->FDocked = nullptr;
    control->setParent(nullptr);
    delete p;
    return;
  }
}

bool TcrCustomPageControl::eventFilter(QObject* watched, QEvent* e) {
  for (TcrPage* p : FPages) {
    if (p->FDocked != watched) continue;
    if (e->type() == QEvent::WindowTitleChange) {
      p->SetCaption(FirstLine(p->FDocked->windowTitle()));
    } else if (e->type() == QEvent::ShowToParent) {
      p->SetTabVisible(true);
      SetActivePage(p);
    } else if (e->type() == QEvent::HideToParent) {
      p->SetTabVisible(false);
    }
    break;
  }
  return TcrCustomTabControl::eventFilter(watched, e);
}

void TcrCustomPageControl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (FPage && FPage->FDocked) {
    QWidget* control = FPage->FDocked;
    UndockControl(control);
    control->show();  // it floats
    return;
  }
  TcrCustomTabControl::mouseDoubleClickEvent(e);
}

}  // namespace korvi
