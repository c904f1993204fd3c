#pragma once
// The system's flat tab strip: a row of tabs drawn by the control itself along the top or the
// bottom edge, over a client area for child controls. Tabs share the available width (wide tabs
// are cut to an equal share), can carry images, can be reordered by dragging and can be hidden as
// a whole. The base of the page control.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "rtl/StringList.h"
#include "ui/crEdit.h"

namespace korvi {

class TBtnImageList;
class TcrCustomTabControl;

enum TcrTabOrientation { toTop, toBottom };
using TcrTabChangingEvent = std::function<void(QObject* Sender, int NewIndex, bool& AllowChange)>;
using TcrTabMovedEvent = std::function<void(QObject* Sender, int OldIndex, int NewIndex)>;
using TcrTabGetImageEvent = std::function<void(QObject* Sender, int TabIndex, int& ImageIndex)>;

// The tab list: the captions (the objects are free for the subclass); its changes repaint and
// keep the selection on its tab.
class TcrTabItems : public TStringList {
public:
  explicit TcrTabItems(TcrCustomTabControl* tabs) : FTabs(tabs) {}
  int Add(const std::string& s) override { return AddObject(s, nullptr); }
  int AddObject(const std::string& s, void* object) override;
  void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const std::string& s, void* object) override;
  void Delete(int index) override;
  void Clear() override;
  // Changes a caption.
  void Put(int index, const std::string& s);
  // One update bracket round the whole addition.
  void AddStrings(const TStringList& strings);

protected:
  void Changed() override;

private:
  TcrCustomTabControl* FTabs;
};

class TcrCustomTabControl : public QWidget {
public:
  explicit TcrCustomTabControl(QWidget* parent = nullptr);
  ~TcrCustomTabControl() override;

  TcrTabItems& Tabs() { return FTabs; }
  const TcrTabItems& Tabs() const { return FTabs; }
  // Assigns the captions, clears the index and selects the first tab.
  void SetTabs(const TStringList& value);
  int TabIndex() const { return FTabIndex; }
  // An index outside the tab list fails with the list's index error before anything changes;
  // -1 clears the selection.
  void SetTabIndex(int value);
  TcrTabOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TcrTabOrientation value);
  int LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(int value);
  int RightMargin() const { return FRightMargin; }
  void SetRightMargin(int value);
  int TabMargin() const { return FTabMargin; }
  void SetTabMargin(int value);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor value);
  TColor BackTextColor() const { return FBackTextColor; }
  void SetBackTextColor(TColor value);
  const TBtnImageList* Images() const { return FImages; }
  void SetImages(const TBtnImageList* value);
  bool AutoMove() const { return !FAMList.empty() || FAutoMove; }
  void SetAutoMove(bool value);
  bool TabHidden() const { return FTabHidden; }
  void SetTabHidden(bool value);
  int TabHeight() const { return FTabHeight; }
  // The control's text: the caption of the selected tab.
  const std::string& Text() const { return FText; }

  void SelectNext(bool Direction);

  // Geometry, for painting and hit tests.
  QRect StripRect() const;
  QRect TabArea() const;
  std::vector<int> TabWidths() const;
  // The tab under a point (with fresh widths, or the AutoMove snapshot), -1 for none.
  int TabAt(const QPoint& p, bool snapshot = false) const;
  QRect TabRect(int index) const;
  bool TabsShown() const { return !FTabHidden && FTabs.Count() > 0; }

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TcrTabChangingEvent OnChanging;
  TcrTabMovedEvent OnMoved;
  TNotifyEvent OnTabDrag;
  TcrTabGetImageEvent OnGetImageIndex;

  // Overridable operations.
  virtual QColor TabBrushColor() const;
  virtual bool IsTabEnabled(int Index) const;
  virtual int TabImageIndex(int Index) const;
  virtual void NotifyTabDrag();
  virtual void NotifyTabsMoved(int a, int b);
  virtual bool AskTabChange(int NewIndex);

  // The tab list's notifications.
  void TabAdded(bool first);
  void TabInserted(int index, bool first);
  void TabDeleted(int index, bool wasSelected, bool empty);
  void TabsCleared();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

  void ComputeTabHeight();
  void Realign();
  void TakeSnapshot();
  void DrawTab(QPainter& p, int index, const QRect& r);
  // Completes a selection that AskTabChange allowed.
  void CompleteSelection(int value);

  TcrTabOrientation FOrientation = toTop;
  int FLeftMargin = 5;
  int FRightMargin = 5;
  int FTabMargin = 4;
  TcrTabItems FTabs;
  int FTabIndex = -1;
  int FTabHeight = 0;
  TColor FBackTextColor = clBtnHighlight;
  TColor FBackColor = clBtnShadow;
  std::vector<int> FAMList;
  bool FAutoMove = false;
  const TBtnImageList* FImages = nullptr;
  bool FStarted = false;
  QPoint FStartedPoint;
  bool FTabHidden = false;
  std::string FText;
  bool FLoading = false;
};

class TcrTabControl : public TcrCustomTabControl {
public:
  using TcrCustomTabControl::TcrCustomTabControl;
};

// Fair sharing of the available width: tabs whose natural width fits a fair share keep it; the
// others are cut to an equal share (a few of them one pixel wider). Empty when there are no tabs
// or fewer pixels than tabs.
std::vector<int> crShareTabWidths(const std::vector<int>& natural, int available);

// The caption's first "&&" reduced to "&": the hint of a tab.
std::string crTabHint(const std::string& caption);

}  // namespace korvi
