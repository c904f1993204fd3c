#pragma once
// The system's page control: a tab control whose tabs stand for pages, of which the active page
// is shown in the client area. A page's tab can be hidden without removing the page; a control
// docked into the page control gets a page of its own whose caption follows the control's.

#include <functional>
#include <string>
#include <vector>

#include "ui/crTabControl.h"

namespace korvi {

class TcrCustomPageControl;

class TcrPage : public QWidget {
public:
  explicit TcrPage(QWidget* parent = nullptr);
  ~TcrPage() override;

  TcrCustomPageControl* PageControl() const { return FPages; }
  // Moves the page into that page control (none takes it out).
  void SetPageControl(TcrCustomPageControl* value);
  int PageIndex() const;
  void SetPageIndex(int value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  friend class TcrCustomPageControl;
  TcrCustomPageControl* FPages = nullptr;
  int FImageIndex = -1;
  bool FTabVisible = true;
  std::string FCaption;
  TColor FColor = clNone;  // clNone: the parent's colour
  QWidget* FDocked = nullptr;
};

class TcrCustomPageControl : public TcrCustomTabControl {
public:
  explicit TcrCustomPageControl(QWidget* parent = nullptr);
  ~TcrCustomPageControl() override;

  TcrPage* ActivePage() const { return FPage; }
  // Activates a page of this control; none hides the active page and clears the selection.
  void SetActivePage(TcrPage* value);
  int ActivePageIndex() const;
  void SetActivePageIndex(int value);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TcrPage* Pages(int i) const { return FPages[static_cast<std::size_t>(i)]; }
  bool ShowFrame() const { return FShowFrame; }
  void SetShowFrame(bool value);

  // Docking: the control gets a page of its own (caption: the control's window title up to its
  // first line break), becomes active when the control is visible; undocking frees the page.
  TcrPage* DockControl(QWidget* control);
  void UndockControl(QWidget* control);

  // Overrides of the tab control.
  QColor TabBrushColor() const override;
  bool IsTabEnabled(int Index) const override;
  int TabImageIndex(int Index) const override;
  void NotifyTabsMoved(int a, int b) override;
  bool AskTabChange(int NewIndex) override;

  // Page bookkeeping (used by the pages).
  void InsertPage(TcrPage* page);
  void RemovePage(TcrPage* page);
  void UpdateTab(TcrPage* page);
  void MovePage(TcrPage* page, int index);

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
  friend class TcrPage;
  int TabPositionOf(TcrPage* page) const;
  int TabOfPage(TcrPage* page) const;
  TcrPage* PageOfTab(int tab) const;
  void InsertTab(TcrPage* page);
  void DeleteTab(TcrPage* page);
  // Steps 1 to 4 of activation: the pages and the focus; false when the focus could not leave.
  bool ChangeActivePage(TcrPage* page);
  void LayoutPages();

  TcrPage* FPage = nullptr;
  std::vector<TcrPage*> FPages;
  bool FShowFrame = false;
  bool FDestroying = false;
};

class TcrPageControl : public TcrCustomPageControl {
public:
  using TcrCustomPageControl::TcrCustomPageControl;
};

}  // namespace korvi
