#include "dbaccess/T_JivBrowser.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QStyleOptionHeader>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "base/R_Conv.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Graphics.h"
#include "ui/crColors.h"

namespace korvi {

namespace {

// The hourglass for the length of a read, the previous cursor afterwards.
class THourGlass {
public:
  THourGlass() { SetScreenCursor(crHourGlass); }
  ~THourGlass() { SetScreenCursor(-1); }
};

int CountTabs(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\t')); }

std::vector<std::string> SplitLines(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Removes the last character (a whole UTF-8 sequence).
void PopChar(std::string& s) {
  if (s.empty()) return;
  std::size_t n = s.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.erase(n);
}

}  // namespace

// --- the header menu ---

TjivBrowserHeaderMenu::TjivBrowserHeaderMenu(TjivBrowser* Browser) : QMenu(Browser), FBrowser(Browser) {
  BuildItems();
  connect(this, &QMenu::aboutToShow, this, [this] { UpdateChecks(); });
}

void TjivBrowserHeaderMenu::BuildItems() {
  clear();
  FSortMenuItem = nullptr;
  const Ref<IjivDataSource>& ds = FBrowser->FDataSource;
  if (!ds) return;
  const bool setup = !FBrowser->FWizards.empty();
  for (int i = 0; i < ds->GetFieldCount(); ++i) {
    const TjivField f = ds->GetField(i);
    QMenu* sub = addMenu(QString::fromStdString(f.Caption.empty() ? f.Name : f.Caption));
    sub->setObjectName(QString::fromStdString(StringReplaceAll(f.Name, "-", "_")));
    sub->menuAction()->setData(i);
    sub->menuAction()->setCheckable(true);
    const TWizardField* w = FBrowser->WizardOf(i);
    sub->menuAction()->setVisible(!(setup && w && w->Visible == wvNever));
    QAction* show = sub->addAction(QString::fromUtf8("Zobrazovat"));
    show->setCheckable(true);
    show->setObjectName("show");
    connect(show, &QAction::triggered, this, [this, i](bool on) {
      if (TcrTreeViewColumn* c = FBrowser->Header().Column(i))
        c->SetOptions(on ? (c->Options() | coVisible) : (c->Options() & ~coVisible));
    });
    sub->addSeparator();
    auto* group = new QActionGroup(sub);
    group->setExclusive(true);
    const char* captions[] = {"Zarovnat vlevo", "Zarovnat vpravo", "Zarovnat doprostřed"};
    const TAlignment aligns[] = {taLeftJustify, taRightJustify, taCenter};
    for (int k = 0; k < 3; ++k) {
      QAction* a = sub->addAction(QString::fromUtf8(captions[k]));
      a->setCheckable(true);
      a->setData(k);
      group->addAction(a);
      const TAlignment al = aligns[k];
      connect(a, &QAction::triggered, this, [this, i, al] {
        if (TcrTreeViewColumn* c = FBrowser->Header().Column(i)) c->SetAlignment(al);
      });
    }
  }
  addSeparator();
  FSortMenuItem = addMenu(QString::fromUtf8("Třídění"));
  FSortMenuItem->setEnabled(ds->GetIndexCount() > 0);
  auto* sortGroup = new QActionGroup(FSortMenuItem);
  sortGroup->setExclusive(true);
  for (int j = 0; j < ds->GetIndexCount(); ++j) {
    const TjivIndex ix = ds->GetIndex(j);
    QAction* a = FSortMenuItem->addAction(QString::fromStdString(ix.Caption.empty() ? ix.Name : ix.Caption));
    std::string hint;
    for (int k = 0; k < ds->GetIndexFieldCount(j); ++k) {
      const int f = ds->FieldIndex(ds->GetIndexField(j, k));
      const TjivField field = f >= 0 ? ds->GetField(f) : TjivField();
      const std::string text = f >= 0 && !field.Caption.empty() ? field.Caption : ds->GetIndexField(j, k);
      hint += (hint.empty() ? "" : ", ") + text;
    }
    a->setToolTip(QString::fromStdString(hint));
    a->setStatusTip(QString::fromStdString(hint));
    bool linked = !setup;
    for (const auto& w : FBrowser->FWizards)
      if (w.LinkIndex == ix.Name) linked = true;
    a->setVisible(linked);
    a->setCheckable(true);
    a->setData(j);
    sortGroup->addAction(a);
    const std::string name = ix.Name;
    connect(a, &QAction::triggered, this, [this, name] { FBrowser->ChangeIndex(name); });
  }
  addSeparator();
  QAction* restore = addAction(QString::fromUtf8("Obnovit výchozí nastavení"));
  restore->setObjectName("restore");
  connect(restore, &QAction::triggered, this, [this] {
    FBrowser->RestoreDefaultHeaderLayout();
    FBrowser->ChangeIndex("");
  });
}

void TjivBrowserHeaderMenu::UpdateChecks() {
  for (QAction* item : actions()) {
    QMenu* sub = item->menu();
    if (!sub || sub == FSortMenuItem) continue;
    TcrTreeViewColumn* c = FBrowser->Header().Column(item->data().toInt());
    if (!c) continue;
    item->setChecked(c->Visible());
    for (QAction* a : sub->actions()) {
      if (a->objectName() == "show") a->setChecked(c->Visible());
      else if (a->isCheckable()) a->setChecked(a->data().toInt() == static_cast<int>(c->Alignment()));
    }
  }
  if (!FSortMenuItem || !FBrowser->FDataSource) return;
  const std::string active = FBrowser->FDataSource->GetActiveIndex();
  const int activePos = active.empty() ? -1 : FBrowser->FDataSource->IndexIndex(active);
  for (QAction* a : FSortMenuItem->actions()) {
    if (!a->isCheckable()) continue;
    a->setChecked(SameText(a->text().toStdString(), active) || a->data().toInt() == activePos);
  }
}

// --- the browser ---

TjivBrowser::TjivBrowser(QWidget* parent) : TcrCustomTreeView(parent) {
  Header().SetOptions(Header().Options() | hoVisible);
  TcrTreeViewOptions o;
  o.AnimationOptions = 0;
  o.AutoOptions = toDisableAutoscrollOnFocus | toAutoChangeScale;
  o.MiscOptions = toFullRepaintOnResize | toToggleOnDblClick | toWheelPanning | toFullRowDrag;
  o.PaintOptions = toHideFocusRect | toPopupMode | toShowBackground | toUseBlendedImages |
                   toFullVertGridLines | toUseBlendedSelection;
  o.SelectionOptions = toDisableDrawSelection | toExtendedFocus | toFullRowSelect |
                       toLevelSelectConstraint | toRightClickSelect | toSiblingSelectConstraint;
  o.StringOptions = 0;
  SetTreeOptions(o);
  setUniformRowHeights(true);

  // The record window is not the data source: the platform's scroll bar gives way to a
  // three-position one (beginning, inside, end) whose requests become keys.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setRange(0, 2);
  FScrollBar->setPageStep(0);
  FScrollBar->hide();
  connect(FScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
    int key = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: key = Qt::Key_Up; break;
      case QAbstractSlider::SliderSingleStepAdd: key = Qt::Key_Down; break;
      case QAbstractSlider::SliderPageStepSub: key = Qt::Key_PageUp; break;
      case QAbstractSlider::SliderPageStepAdd: key = Qt::Key_PageDown; break;
      case QAbstractSlider::SliderToMinimum: key = Qt::Key_Home; break;
      case QAbstractSlider::SliderToMaximum: key = Qt::Key_End; break;
      default: break;
    }
    if (key) {
      QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
      keyPressEvent(&ev);
    }
    QTimer::singleShot(0, this, [this] { UpdateScrollBar(); });
  });

  FSearchTimer.setInterval(200);
  connect(&FSearchTimer, &QTimer::timeout, this, [this] { RunIncrementalSearch(); });

  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!FDataSource || FWizards.empty()) return;
    const TWizardField* w = WizardOf(column);
    if (!w) return;
    if (!SameText(w->LinkIndex, FDataSource->GetActiveIndex())) ChangeIndex(w->LinkIndex);
  });
}

TjivBrowser::~TjivBrowser() {
  FSearchTimer.stop();
  ReleaseNodes();
}

void TjivBrowser::ReleaseNodes() {
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) DoFreeNode(n);
}

TjivBrowserNode* TjivBrowser::NodeRecord(PVirtualNode Node) const {
  const PjivBrowserNode* p = GetNodeData<PjivBrowserNode>(Node);
  return p ? p->get() : nullptr;
}

void TjivBrowser::DoFreeNode(PVirtualNode Node) {
  TjivBrowserNode* r = NodeRecord(Node);
  if (r && !r->Rec.empty() && FDataSource) FDataSource->RecordNullDynFields(r->Rec.data());
  if (r) {
    r->Rec.clear();
    r->Bookmark.clear();
    r->Texts.clear();
  }
  TcrCustomTreeView::DoFreeNode(Node);
}

const TWizardField* TjivBrowser::WizardOf(int Field) const {
  if (Field < 0 || Field >= static_cast<int>(FWizards.size())) return nullptr;
  return &FWizards[static_cast<std::size_t>(Field)];
}

bool TjivBrowser::IsIntegerKind(TjivFieldType t) {
  return t == jivByte || t == jivWord16 || t == jivWord32 || t == jivInt16 || t == jivInt32 || t == jivInt64;
}
bool TjivBrowser::IsStringKind(TjivFieldType t) { return t == jivUniString || t == jivAnsiString; }
bool TjivBrowser::IsDateKind(TjivFieldType t) { return t == jivDate || t == jivTime || t == jivDateTime; }

const TjivIndexInfo* TjivBrowser::ActiveIndexInfo() const {
  if (!FDataSource) return nullptr;
  const int i = FDataSource->IndexIndex(FDataSource->GetActiveIndex());
  if (FDataSource->GetActiveIndex().empty() || i < 0) return nullptr;
  return &FDataSource->GetIndicesInfo()[static_cast<std::size_t>(i)];
}

// --- binding ---

void TjivBrowser::Activate(const Ref<IjivDataSource>& Source, const TWizardFields& Wizards,
                           bool AutoCreateColumns) {
  FUpdating = true;
  Clear();
  FDataSource = Source;
  FRecordSize = Source ? Source->GetRecordSize() : 0;
  FWizards = Wizards;
  if (AutoCreateColumns) CreateColumns();
  if (!HeaderPopupMenu()) {
    FOwnHeaderMenu = new TjivBrowserHeaderMenu(this);
    SetHeaderPopupMenu(FOwnHeaderMenu);
  }
  FUpdating = false;
}

void TjivBrowser::Deactivate() {
  FUpdating = true;
  FSearchTimer.stop();
  ResetIncrementalSearch();
  Clear();
  FRecordSize = 0;
  if (FDataSource && FDataSource->GetFiltered()) FDataSource->FilterRemove("*");
  FDataSource = nullptr;
  FWizards.clear();
  FAutoSearchBuffer.clear();
  Header().ClearColumns();
  HeaderChanged();
  if (FOwnHeaderMenu) {
    if (HeaderPopupMenu() == FOwnHeaderMenu) SetHeaderPopupMenu(nullptr);
    FOwnHeaderMenu->deleteLater();
    FOwnHeaderMenu = nullptr;
  }
  UpdateScrollBar();
  FUpdating = false;
}

void TjivBrowser::CreateColumns() {
  BeginUpdate();
  Header().ClearColumns();
  if (FDataSource) {
    const TjivFields fields = FDataSource->GetFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const TjivField& f = fields[i];
      const std::string caption = f.Caption.empty() ? f.Name : f.Caption;
      TcrTreeViewColumn* c = Header().AddColumn(caption);
      c->SetName(f.Name);
      c->SetHint(caption);
      c->SetOptions(coDraggable | coEnabled | coParentBidiMode | coParentColor | coResizable |
                    coShowDropMark | coVisible);
      c->SetHumble(f.Mode == fmCalculated);
      const TWizardField* w = WizardOf(static_cast<int>(i));
      c->SetSortable(w && !w->LinkIndex.empty());
      if (f.DataType == jivAutoInc || (f.DataType >= jivByte && f.DataType <= jivExtended))
        c->SetIncSearchMode(ismNumber);
      else if (IsDateKind(f.DataType) || IsStringKind(f.DataType))
        c->SetIncSearchMode(ismText);
      else
        c->SetIncSearchMode(ismNone);
    }
  }
  HeaderChanged();
  EndUpdate();
}

// --- cells ---

std::string TjivBrowser::DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const {
  std::string text;
  TjivBrowserNode* r = NodeRecord(Node);
  if (Column >= 0 && r) {
    const std::size_t columns = static_cast<std::size_t>(std::max(Header().ColumnCount(), 0));
    if (r->Texts.size() != columns) r->Texts.resize(columns);
    if (static_cast<std::size_t>(Column) < columns) {
      std::string& cell = r->Texts[static_cast<std::size_t>(Column)];
      if (cell.empty() && FDataSource && Column < FDataSource->GetFieldCount() && !r->Rec.empty()) {
        try {
          cell = FDataSource->GetValueAsString(r->Rec.data(), Column);
        } catch (...) {
        }
      }
      if (cell.empty()) cell = " ";
      text = cell;
    }
  }
  if (OnGetText) OnGetText(const_cast<TjivBrowser*>(this), Node, Column, TextType, text);
  return text;
}

// --- reading the window ---

int TjivBrowser::NodesHeight() const { return static_cast<int>(RootNodeCount()) * DefaultNodeHeight(); }

int TjivBrowser::WindowRows() const {
  return std::max(1, viewport()->height() / std::max(1, DefaultNodeHeight()));
}

PVirtualNode TjivBrowser::ReadNode(PVirtualNode Where, TVTNodeAttachMode Mode) {
  auto r = std::make_shared<TjivBrowserNode>();
  r->Rec.assign(static_cast<std::size_t>(std::max(FRecordSize, 1)), 0);
  bool ok = false;
  try {
    ok = FDataSource->RecordRead(r->Rec.data(), FWithBlobs) && FDataSource->GetBookmark(r->Bookmark);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    FDataSource->RecordNullDynFields(r->Rec.data());
    return nullptr;
  }
  if (!Where) return AddChild(nullptr, std::any(r));
  return InsertNode(Where, Mode, std::any(r));
}

void TjivBrowser::ReadRecordWindow() {
  if (!FDataSource) return;
  BeginUpdate();
  ClearRows();
  PVirtualNode n = ReadNode(nullptr, amAddChildLast);
  if (!n) {
    EndUpdate();
    UpdateScrollBar();
    return;
  }
  auto prior = [this] {
    try {
      return FDataSource->Prior();
    } catch (...) {
      return false;
    }
  };
  auto next = [this] {
    try {
      return FDataSource->Next();
    } catch (...) {
      return false;
    }
  };
  TjivBrowserNode* nr = NodeRecord(n);
  nr->HasPrior = prior();
  const int client = viewport()->height();
  const double half = (client + DefaultNodeHeight()) / 2.0;
  // Records before the current one, up to half the window.
  while (NodeRecord(GetFirst())->HasPrior && NodesHeight() < half) {
    PVirtualNode p = ReadNode(GetFirst(), amInsertBefore);
    if (!p) break;
    NodeRecord(p)->HasPrior = prior();
    NodeRecord(p)->HasNext = true;
  }
  // Records after it, to the bottom.
  FDataSource->SetToBookmark(nr->Bookmark);
  nr->HasNext = next();
  PVirtualNode last = n;
  while (NodeRecord(last)->HasNext && NodesHeight() < client) {
    PVirtualNode q = ReadNode(last, amInsertAfter);
    if (!q) break;
    NodeRecord(q)->HasPrior = true;
    NodeRecord(q)->HasNext = next();
    last = q;
  }
  // Near the end of the data the window is topped up from above. The first node learnt whether a
  // record comes before it when it was read: a list that starts there, or a window already full,
  // needs no return to it (for a search's few rows, the return cost a tenth of the search).
  if (NodeRecord(GetFirst())->HasPrior && NodesHeight() < client) {
    FDataSource->SetToBookmark(NodeRecord(GetFirst())->Bookmark);
    NodeRecord(GetFirst())->HasPrior = prior();
  }
  while (NodeRecord(GetFirst())->HasPrior && NodesHeight() < client) {
    PVirtualNode p = ReadNode(GetFirst(), amInsertBefore);
    if (!p) break;
    NodeRecord(p)->HasPrior = prior();
    NodeRecord(p)->HasNext = true;
  }
  SetFocusedNode(n);
  ClearSelection();
  SetSelected(n, true);
  EndUpdate();
  UpdateScrollBar();
}

void TjivBrowser::RereadRecords() {
  if (!FDataSource) return;
  THourGlass hourglass;
  bool positioned = false;
  if (TjivBrowserNode* r = NodeRecord(FocusedNode())) {
    try {
      positioned = FDataSource->Seek(r->Rec.data(), false, 0, rdForward) ||
                   FDataSource->Seek(r->Rec.data(), false, 0, rdBackward);
    } catch (...) {
      positioned = false;
    }
    // Without a key search (no index, or a back end without one) the record's bookmark keeps
    // the place.
    if (!positioned) positioned = FDataSource->SetToBookmark(r->Bookmark);
  }
  if (!positioned) FDataSource->First();
  ReadRecordWindow();
}

void TjivBrowser::RereadFromRecord(const void* Rec) {
  if (!FDataSource) return;
  THourGlass hourglass;
  bool positioned = false;
  try {
    positioned = Rec && (FDataSource->Seek(Rec, false, 0, rdForward) || FDataSource->Seek(Rec, false, 0, rdBackward));
  } catch (...) {
    positioned = false;
  }
  if (!positioned) FDataSource->First();
  ReadRecordWindow();
}

void TjivBrowser::RereadNode(PVirtualNode Node) {
  TjivBrowserNode* r = NodeRecord(Node);
  if (!r || !FDataSource) return;
  BeginUpdate();
  if (FDataSource->SetToBookmark(r->Bookmark)) FDataSource->RecordRead(r->Rec.data(), FWithBlobs);
  RefreshNode(Node);
  EndUpdate();
}

void TjivBrowser::RefreshNode(PVirtualNode Node) {
  if (TjivBrowserNode* r = NodeRecord(Node)) r->Texts.clear();
  InvalidateNode(Node);
}

void TjivBrowser::RefreshRecords() {
  BeginUpdate();
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) RefreshNode(n);
  EndUpdate();
}

// --- sorting and filters ---

std::string TjivBrowser::GetDefaultIndex() {
  for (const auto& w : FWizards)
    if (w.DefaultIndex) return w.LinkIndex;
  return FDataSource ? FDataSource->GetPrimaryIndex() : std::string();
}

void TjivBrowser::ChangeIndex(const std::string& NewIndex) {
  if (!FDataSource) return;
  std::string name = NewIndex;
  if (!name.empty() && FDataSource->IndexIndex(name) < 0) name.clear();
  if (name.empty()) name = GetDefaultIndex();
  try {
    FDataSource->SetActiveIndex(name);
  } catch (...) {
  }
  if (OnChangeIndex) OnChangeIndex(name);
  RereadRecords();
  const int ix = FDataSource->IndexIndex(name);
  const bool descending = ix >= 0 && FDataSource->GetIndex(ix).Descending;
  for (int i = 0; i < Header().ColumnCount(); ++i) {
    const TWizardField* w = WizardOf(i);
    if (!w || name.empty() || !SameText(w->LinkIndex, name)) continue;
    Header().SetSortColumn(i);
    Header().SetSortDirection(descending ? sdDescending : sdAscending);
    SetFocusedColumn(i);
  }
}

bool TjivBrowser::FilterApply(const std::string& Name, const std::string& Condition) {
  if (!FDataSource) return false;
  bool ok = false;
  try {
    ok = FDataSource->FilterApply(Name, Condition);
  } catch (...) {
    ok = false;
  }
  RereadRecords();
  return ok;
}

// --- records of the nodes ---

bool TjivBrowser::IsSelected() { return FDataSource && FocusedNode(); }

bool TjivBrowser::GetSelected(void* Rec) { return GetRecord(FocusedNode(), Rec); }

bool TjivBrowser::GetSelectedPointer(const void*& Data) { return GetRecordPointer(FocusedNode(), Data); }

bool TjivBrowser::GetSelectedBookmark(TBytes& Bookmark) {
  Bookmark.clear();
  TjivBrowserNode* r = NodeRecord(FocusedNode());
  if (!FDataSource || !r) return false;
  Bookmark = r->Bookmark;
  return true;
}

bool TjivBrowser::GetRecord(PVirtualNode Node, void* Rec) {
  if (!Rec) return false;
  // The caller's buffer gives back what it held before it becomes the copy.
  if (FDataSource) FDataSource->RecordNull(Rec);
  else std::memset(Rec, 0, static_cast<std::size_t>(FRecordSize));
  TjivBrowserNode* r = NodeRecord(Node);
  if (!FDataSource || !r) return false;
  FDataSource->RecordCopy(r->Rec.data(), Rec, true);
  return true;
}

bool TjivBrowser::GetRecordPointer(PVirtualNode Node, const void*& Data) {
  Data = nullptr;
  TjivBrowserNode* r = NodeRecord(Node);
  if (!FDataSource || !r) return false;
  Data = r->Rec.data();
  return true;
}

int TjivBrowser::RecordCount() {
  if (RootNodeCount() == 0) return 0;
  const TjivBrowserNode* first = NodeRecord(GetFirst());
  const TjivBrowserNode* last = NodeRecord(GetLast());
  if (first && last && !first->HasPrior && !last->HasNext) return static_cast<int>(RootNodeCount());
  return -1;
}

// --- keys ---

void TjivBrowser::EdgeKey(int Key, Qt::KeyboardModifiers Modifiers) {
  if (!FDataSource) return;
  PVirtualNode focused = FocusedNode();
  if (!focused) return;
  PVirtualNode first = GetFirst(), last = GetLast();
  auto next = [this] {
    try {
      return FDataSource->Next();
    } catch (...) {
      return false;
    }
  };
  auto prior = [this] {
    try {
      return FDataSource->Prior();
    } catch (...) {
      return false;
    }
  };
  switch (Key) {
    case Qt::Key_Down: {
      if (focused != last || !NodeRecord(last)->HasNext) return;
      THourGlass hourglass;
      if (!FDataSource->SetToBookmark(NodeRecord(last)->Bookmark) || !next()) return;
      BeginUpdate();
      if (PVirtualNode n = ReadNode(last, amInsertAfter)) {
        NodeRecord(n)->HasPrior = true;
        NodeRecord(n)->HasNext = next();
        DeleteNode(GetFirst());
      }
      EndUpdate();
      return;
    }
    case Qt::Key_Up: {
      if (focused != first || !NodeRecord(first)->HasPrior) return;
      THourGlass hourglass;
      if (!FDataSource->SetToBookmark(NodeRecord(first)->Bookmark) || !prior()) return;
      BeginUpdate();
      if (PVirtualNode n = ReadNode(first, amInsertBefore)) {
        NodeRecord(n)->HasPrior = prior();
        NodeRecord(n)->HasNext = true;
        DeleteNode(GetLast());
      }
      EndUpdate();
      return;
    }
    case Qt::Key_PageDown: {
      if (focused != last || !NodeRecord(last)->HasNext) return;
      THourGlass hourglass;
      if (!FDataSource->SetToBookmark(NodeRecord(last)->Bookmark) || !next()) return;
      BeginUpdate();
      const int count = static_cast<int>(RootNodeCount());
      for (int i = 0; i < count; ++i) {
        PVirtualNode n = ReadNode(GetLast(), amInsertAfter);
        if (!n) break;
        NodeRecord(n)->HasPrior = true;
        NodeRecord(n)->HasNext = next();
        DeleteNode(GetFirst());
        if (!NodeRecord(n)->HasNext) break;
      }
      SetFocusedNode(GetLast());
      ClearSelection();
      SetSelected(GetLast(), true);
      EndUpdate();
      return;
    }
    case Qt::Key_PageUp: {
      if (focused != first || !NodeRecord(first)->HasPrior) return;
      THourGlass hourglass;
      if (!FDataSource->SetToBookmark(NodeRecord(first)->Bookmark) || !prior()) return;
      BeginUpdate();
      const int count = static_cast<int>(RootNodeCount());
      for (int i = 0; i < count; ++i) {
        PVirtualNode n = ReadNode(GetFirst(), amInsertBefore);
        if (!n) break;
        NodeRecord(n)->HasNext = true;
        NodeRecord(n)->HasPrior = prior();
        DeleteNode(GetLast());
        if (!NodeRecord(n)->HasPrior) break;
      }
      SetFocusedNode(GetFirst());
      ClearSelection();
      SetSelected(GetFirst(), true);
      EndUpdate();
      return;
    }
    case Qt::Key_Home: {
      if (Modifiers & Qt::ControlModifier) return;
      THourGlass hourglass;
      SetFocusedNode(first);
      ClearSelection();
      SetSelected(first, true);
      if (NodeRecord(first)->HasPrior) {
        FDataSource->First();
        ReadRecordWindow();
      }
      return;
    }
    case Qt::Key_End: {
      if (Modifiers & Qt::ControlModifier) return;
      THourGlass hourglass;
      SetFocusedNode(last);
      ClearSelection();
      SetSelected(last, true);
      if (NodeRecord(last)->HasNext) {
        FDataSource->Last();
        ReadRecordWindow();
      }
      return;
    }
    default: return;
  }
}

void TjivBrowser::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && Searching()) {
    if (key == Qt::Key_Tab) HandleIncrementalSearch(9);
    e->accept();
    return;
  }
  switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
      FSearchTimer.stop();
      EdgeKey(key, e->modifiers());
      TcrCustomTreeView::keyPressEvent(e);
      FAutoSearchBuffer.clear();
      UpdateScrollBar();
      return;
    case Qt::Key_Escape:
      HandleIncrementalSearch(27);
      TcrCustomTreeView::keyPressEvent(e);
      return;
    case Qt::Key_Backspace:
      HandleIncrementalSearch(8);
      e->accept();
      return;
    default: break;
  }
  const QString t = e->text();
  if (!t.isEmpty() && t[0].unicode() >= 32 &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
    for (QChar c : t) HandleIncrementalSearch(c.unicode());
    e->accept();
    return;
  }
  TcrCustomTreeView::keyPressEvent(e);
}

bool TjivBrowser::focusNextPrevChild(bool next) {
  // A Tab during a search belongs to the search.
  if (Searching()) return false;
  return TcrCustomTreeView::focusNextPrevChild(next);
}

void TjivBrowser::resizeEvent(QResizeEvent* e) {
  TcrCustomTreeView::resizeEvent(e);
  PlaceScrollBar();
  // The window of records is read again for the new height once the event loop comes back: a
  // resize also comes in the middle of the grid's own work (a layout that follows a change of the
  // current row, the columns set up before the first reading), whose caller still holds the
  // nodes that a reading here would free.
  if (!FUpdating && FDataSource && !IsUpdating() && (!parentWidget() || window()->isVisible()) && !FRereadPending) {
    FRereadPending = true;
    QTimer::singleShot(0, this, [this] {
      FRereadPending = false;
      if (!FUpdating && FDataSource && !IsUpdating() && (!parentWidget() || window()->isVisible())) RereadRecords();
    });
  }
}

void TjivBrowser::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  TcrCustomTreeView::currentChanged(current, previous);
  UpdateScrollBar();
}

void TjivBrowser::PlaceScrollBar() {
  if (!FScrollBar) return;
  const int w = FScrollBar->sizeHint().width();
  const QRect v = viewport()->geometry();
  FScrollBar->setGeometry(v.right() + 1 - w, v.top(), w, v.height());
}

void TjivBrowser::UpdateScrollBar() {
  if (!FScrollBar) return;
  TjivBrowserNode* r = NodeRecord(FocusedNode());
  if (!r) {
    FScrollBar->hide();
    return;
  }
  int pos = 1;
  if (r->HasNext && !r->HasPrior) pos = 0;
  else if (r->HasPrior && !r->HasNext) pos = 2;
  FScrollBar->setRange(0, 2);
  FScrollBar->setPageStep(0);
  FScrollBar->setValue(pos);
  PlaceScrollBar();
  FScrollBar->show();
  FScrollBar->raise();
}

// --- incremental search ---

void TjivBrowser::HandleIncrementalSearch(char16_t CharCode) {
  FSearchHintTimer.stop();
  if (IncrementalSearch() == isNone || CharCode == 27 || (CharCode == 9 && !Searching())) {
    FSearchTimer.stop();
    ResetIncrementalSearch();
    return;
  }
  const TjivIndexInfo* ix = ActiveIndexInfo();
  const int L = ix ? static_cast<int>(ix->Fields.size()) - 1 : 0;
  int T = CountTabs(FSearchBuffer);
  int S = 0;
  bool leading = true;
  if (ix)
    for (const auto& kf : ix->Fields) {
      const TWizardField* w = WizardOf(kf.Index);
      const bool fixed = w && !w->SearchConst.empty();
      if (fixed) ++T;
      if (fixed && leading) ++S;
      if (!fixed) leading = false;
    }
  if ((CharCode == 9 && T >= L) || CharCode == 0) return;
  SetSearching(true);
  if (FSearchBuffer.empty() && CharCode != 8) {
    std::string text;
    if (OnGetDefaultSearchText) OnGetDefaultSearchText(text);
    FSearchBuffer = text;
    FAutoSearchBuffer.clear();
  }
  if (CharCode == 9) {
    const int pos = CountTabs(FSearchBuffer) + S;
    if (ix && pos < static_cast<int>(ix->Fields.size())) {
      const TjivFieldInfo& kf = ix->Fields[static_cast<std::size_t>(pos)];
      if (IsIntegerKind(kf.Def.DataType) || IsStringKind(kf.Def.DataType)) {
        std::string value;
        if (TjivBrowserNode* r = NodeRecord(FocusedNode())) {
          try {
            value = VarToStr(FDataSource->GetTrueValue(r->Rec.data(), kf.Index));
          } catch (...) {
          }
        }
        FAutoSearchBuffer.push_back(value);
      }
    }
    FSearchBuffer += '\t';
  } else if (CharCode == 8) {
    PopChar(FSearchBuffer);
    FAutoSearchBuffer.resize(std::min<std::size_t>(FAutoSearchBuffer.size(), CountTabs(FSearchBuffer)));
  } else {
    std::string ch;
    Utf8Append(ch, CharCode);
    FSearchBuffer += ch;
  }
  if (IncrementalSearchShowHint()) {
    QFont f = FIncSearchHintBox->font();
    f.setPointSize(8);
    FIncSearchHintBox->setFont(f);
    FIncSearchHintBox->setText(QString::fromStdString(BuildSearchHint()));
    FIncSearchHintBox->show();
    FIncSearchHintBox->raise();
    UpdateIncSearchHintBounds();
  }
  if (!FSearchBuffer.empty()) {
    FSearchTimer.start(200);
    FIncSearchHintBox->update();
  }
}

TjivValues TjivBrowser::BuildSearchValues() {
  TjivValues values;
  const TjivIndexInfo* ix = ActiveIndexInfo();
  if (!ix) return values;
  const std::vector<std::string> lines = SplitLines(FSearchBuffer, '\t');
  std::size_t line = 0, autoPos = 0;
  for (const auto& kf : ix->Fields) {
    TjivValue value;
    const TWizardField* w = WizardOf(kf.Index);
    const TjivFieldType t = kf.Def.DataType;
    if (w && !w->SearchConst.empty()) {
      value = TjivValue(w->SearchConst);
    } else {
      const bool takesAuto = IsIntegerKind(t) || IsStringKind(t);
      const bool hasAuto = takesAuto && autoPos < FAutoSearchBuffer.size();
      if (line < lines.size() && (!lines[line].empty() || (hasAuto && !FAutoSearchBuffer[autoPos].empty()))) {
        const std::string& typed = lines[line];
        if (IsIntegerKind(t)) {
          value = hasAuto ? TjivValue(static_cast<long long>(StrToInt64Def(FAutoSearchBuffer[autoPos], 0)))
                          : TjivValue(typed);
        } else if (IsDateKind(t)) {
          TDateTime d = 0;
          const bool ok = t == jivDate ? TryStrToDate(typed, d)
                        : t == jivTime ? TryStrToTime(typed, d)
                                       : TryStrToDateTime(typed, d);
          if (ok && !(t == jivDateTime && d > -1 && d < 1))
            value = TjivValue::FromDate(d);
          else
            value = TjivValue(std::string());
        } else if (IsStringKind(t)) {
          value = hasAuto ? TjivValue(FAutoSearchBuffer[autoPos]) : TjivValue(typed);
        } else {
          value = TjivValue(typed);
        }
      }
      if (takesAuto) ++autoPos;
      ++line;
    }
    if (OnChangeValueBeforeSearch) OnChangeValueBeforeSearch(this, kf.Def.Name, cfSearch, value);
    values.push_back(value);
  }
  return values;
}

void TjivBrowser::RunIncrementalSearch() {
  FSearchTimer.stop();
  bool found = false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(FRecordSize, 1)), 0);
  if (FDataSource && ActiveIndexInfo()) {
    try {
      const TjivValues values = BuildSearchValues();
      FDataSource->RecordSetIndexFields(rec.data(), values, "");
      int keys = 0;
      for (const auto& v : values)
        if (!(v.IsEmpty() || v.IsNull() || (v.IsString() && v.AsString().empty()))) ++keys;
      THourGlass hourglass;
      found = FDataSource->Seek(rec.data(), false, keys, rdForward);
      if (found) ReadRecordWindow();
    } catch (...) {
      found = false;
    }
    FDataSource->RecordNull(rec.data());
  }
  crSetWidgetFontColor(FIncSearchHintBox, found ? clWindowText : clRed);
  FIncSearchHintBox->update();
  FSearchHintTimer.start(IncrementalSearchTimeout());
}

std::string TjivBrowser::BuildSearchHint() {
  const TjivIndexInfo* ix = ActiveIndexInfo();
  if (!ix) return {};
  std::string buffer = FSearchBuffer;
  std::replace(buffer.begin(), buffer.end(), '\t', '\n');
  const std::vector<std::string> lines = SplitLines(buffer + "_\n", '\n');
  std::string hint;
  std::size_t line = 0, autoPos = 0;
  for (const auto& kf : ix->Fields) {
    const TWizardField* w = WizardOf(kf.Index);
    if (w && !w->SearchConst.empty()) continue;
    const TjivFieldType t = kf.Def.DataType;
    const bool takesAuto = IsIntegerKind(t) || IsStringKind(t);
    std::string entry = (kf.Def.Caption.empty() ? kf.Def.Name : kf.Def.Caption) + ": ";
    if (line < lines.size()) {
      TjivValue value;
      const std::string& typed = lines[line];
      if (takesAuto && autoPos < FAutoSearchBuffer.size())
        value = TjivValue(FAutoSearchBuffer[autoPos]);
      else
        value = TjivValue(typed);
      if (OnChangeValueBeforeSearch) OnChangeValueBeforeSearch(this, kf.Def.Name, cfHint, value);
      entry += VarToStr(value.Variant());
      if (IsDateKind(t)) {
        const std::string plain = StringReplaceAll(typed, "_", "");
        TDateTime d = 0;
        const bool ok = t == jivDate ? TryStrToDate(plain, d) : t == jivTime ? TryStrToTime(plain, d)
                                                                             : TryStrToDateTime(plain, d);
        if (ok) entry += " (>> " + (t == jivDate ? DateToStr(d) : t == jivTime ? TimeToStr(d) : DateTimeToStr(d)) + ")";
      }
    }
    if (takesAuto) ++autoPos;
    ++line;
    hint += (hint.empty() ? "" : "\n") + entry;
  }
  return hint;
}

// --- layout ---

void TjivBrowser::LoadHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) {
  TcrCustomTreeView::LoadHeaderLayout(Ini, Section);
  if (!FWizards.empty())
    for (int i = 0; i < Header().ColumnCount(); ++i)
      if (const TWizardField* w = WizardOf(i); w && w->Visible == wvNever)
        Header().Column(i)->SetOptions(Header().Column(i)->Options() & ~coVisible);
  if (FDataSource) ChangeIndex(Ini.ReadString(Section, Name() + "\\ActiveIndex", GetDefaultIndex()));
}

void TjivBrowser::SaveHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) {
  TcrCustomTreeView::SaveHeaderLayout(Ini, Section);
  if (FDataSource) Ini.WriteString(Section, Name() + "\\ActiveIndex", FDataSource->GetActiveIndex());
}

int TjivBrowser::TitleWidth(const std::string& Caption) const { return TitleWidth(Caption, header()->sizeHint().height()); }

int TjivBrowser::TitleWidth(const std::string& Caption, int HeaderHeight) const {
  QHeaderView* h = header();
  // What the style needs for the title in the titles' own font, bold as a sorting column's is
  // (the widest of them), with its sort mark, and a margin more.
  const QFont font = TreeViewHeaderFont(true, false);
  QStyleOptionHeader option;
  option.initFrom(h);
  option.fontMetrics = QFontMetrics(font);
  option.text = QString::fromUtf8(Caption.c_str());
  option.sortIndicator = QStyleOptionHeader::SortDown;
  option.orientation = Qt::Horizontal;
  const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  const int styled = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), h).width();
  const int measured = option.fontMetrics.horizontalAdvance(option.text) + 3 * margin + HeaderHeight;
  return std::max(styled, measured) + margin;
}

void TjivBrowser::RestoreDefaultHeaderLayout() {
  if (FWizards.empty()) return;
  BeginUpdate();
  // The header's height is measured once: each column's new width and visibility below made the
  // header measure every caption again for the next column's title.
  const int headerHeight = header()->sizeHint().height();
  for (int i = 0; i < Header().ColumnCount(); ++i) {
    TcrTreeViewColumn* c = Header().Column(i);
    const TWizardField* w = WizardOf(i);
    if (!w) continue;
    const bool visible = w->Visible != wvHide && w->Visible != wvNever;
    c->SetOptions(visible ? (c->Options() | coVisible) : (c->Options() & ~coVisible));
    const TjivFieldType t = FDataSource && i < FDataSource->GetFieldCount() ? FDataSource->GetField(i).DataType : jivUnknown;
    switch (w->Alignment) {
      case waLeftJustify: c->SetAlignment(taLeftJustify); break;
      case waRightJustify: c->SetAlignment(taRightJustify); break;
      case waCenter: c->SetAlignment(taCenter); break;
      default: {
        const bool left = t == jivBoolean || IsDateKind(t) || t == jivBlob || t == jivPicture ||
                          t == jivUniChar || t == jivUniString || t == jivUniText || t == jivAnsiChar ||
                          t == jivAnsiString || t == jivAnsiText;
        c->SetAlignment(left ? taLeftJustify : taRightJustify);
        break;
      }
    }
    int width = w->Width;
    if (width == 0) {
      if (IsStringKind(t)) {
        const int size = FDataSource->GetField(i).DataSize;
        width = size < 20 ? 10 * size : 200;
      } else {
        width = 60;
      }
    }
    // A column is never narrower than its title, with room for the sort mark: the stored widths
    // of narrow columns (a check mark, a number) would cut their Czech titles.
    width = std::max(width, TitleWidth(c->Text(), headerHeight));
    c->SetWidth(width);
    c->SetPosition(i);
  }
  std::vector<std::pair<int, int>> moves;  // (position, column)
  for (int i = 0; i < Header().ColumnCount(); ++i)
    if (const TWizardField* w = WizardOf(i); w && w->Position > 0) moves.emplace_back(w->Position, i);
  std::stable_sort(moves.begin(), moves.end());
  for (const auto& [p, i] : moves) Header().Column(i)->SetPosition(p - 1);
  HeaderChanged();
  EndUpdate();
}

void TjivBrowser::LoadBodyLayout(IMapCfgStorage&, const std::string&, bool) {}

void TjivBrowser::SaveBodyLayout(IMapCfgStorage& Ini, const std::string& Section, bool) {
  TjivBrowserNode* r = NodeRecord(FocusedNode());
  if (!r || !FDataSource) {
    Ini.WriteBool(Section, Name() + "\\RecordPos", false);
    return;
  }
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(std::max(FRecordSize, 1)), 0);
  FDataSource->RecordCopy(r->Rec.data(), copy.data(), true);
  FDataSource->RecordNullDynFields(copy.data());
  Ini.WriteBool(Section, Name() + "\\RecordPos", true);
  Ini.WriteInteger(Section, Name() + "\\RecordSize", FRecordSize);
  Ini.WriteString(Section, Name() + "\\RecordData", EncodeBinToText(copy.data(), FRecordSize));
}

}  // namespace korvi
