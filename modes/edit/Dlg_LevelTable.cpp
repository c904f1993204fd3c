#include "modes/edit/Dlg_LevelTable.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Conv.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "objects/R_ObjFactory.h"
#include "rtl/SysUtils.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

const std::string LevelNameWarning = "V názvu vrstvy nesmí být znak \"\\\"";
const std::string GroupNameWarning = "V názvu skupiny vrstev nesmí být znak \"\\\"";

bool NameHasBackslash(const std::string& Name) { return Name.find('\\') != std::string::npos; }

std::vector<std::string> NodePathParts(const std::string& Name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = Name.find('\\', start);
    parts.push_back(Name.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

QToolButton* LevelDlgButton(QWidget* Parent, const char* Name, const char* Text, const char* Hint) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setText(QString::fromUtf8(Text));
  b->setToolTip(QString::fromUtf8(Hint));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// --- the tree's drag ---------------------------------------------------------------------------

TDropMode TLevelTree::DropModeAt(const QPoint& Pos, PVirtualNode& Target) const {
  Target = GetNodeAt(Pos);
  if (!Target) return dmNowhere;
  const QRect r = GetDisplayRect(Target, 0);
  const int quarter = std::max(1, r.height() / 4);
  if (Pos.y() < r.top() + quarter) return dmAbove;
  if (Pos.y() >= r.bottom() - quarter + 1) return dmBelow;
  return dmOnNode;
}

void TLevelTree::mousePressEvent(QMouseEvent* e) {
  FDragging = false;
  FPressPos = e->position().toPoint();
  PVirtualNode n = GetNodeAt(FPressPos);
  // A press on a node of the selection may start dragging the whole selection; the selection is
  // only changed once the button comes up without a drag.
  FPressOnSelected = e->button() == Qt::LeftButton && n && Selected(n) && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  if (!FPressOnSelected) TcrTreeView::mousePressEvent(e);
}

void TLevelTree::mouseMoveEvent(QMouseEvent* e) {
  if (FPressOnSelected && (e->buttons() & Qt::LeftButton)) {
    if (!FDragging && (e->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance())
      FDragging = !OnDragAllowed || OnDragAllowed();
    return;
  }
  TcrTreeView::mouseMoveEvent(e);
}

void TLevelTree::mouseReleaseEvent(QMouseEvent* e) {
  if (FPressOnSelected) {
    FPressOnSelected = false;
    if (FDragging) {
      FDragging = false;
      PVirtualNode target = nullptr;
      const TDropMode mode = DropModeAt(e->position().toPoint(), target);
      if (OnDragDrop) OnDragDrop(target, mode);
      return;
    }
    // A click on a selected node without a drag selects it alone, as a plain click does.
    QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->globalPosition(), e->button(), e->button(),
                      e->modifiers());
    TcrTreeView::mousePressEvent(&press);
  }
  TcrTreeView::mouseReleaseEvent(e);
}

// --- the dialog --------------------------------------------------------------------------------

TObjLevelsDlg::TObjLevelsDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("ObjLevelsDlg");
  setWindowTitle(QString::fromUtf8("Správce grafických vrstev"));
  resize(460, 480);
  auto* layout = new QVBoxLayout(this);

  FTree = new TLevelTree(this);
  FTree->setObjectName("Tree");
  FTree->SetName("Tree");
  TcrTreeViewColumn* number = FTree->Header().AddColumn("Číslo", 60);
  number->SetAlignment(taRightJustify);
  number->SetIncSearchMode(ismNumber);
  TcrTreeViewColumn* name = FTree->Header().AddColumn("Název vrstvy", 344);
  name->SetIncSearchMode(ismText);
  FTree->Header().SetMainColumn(1);
  FTree->Header().SetOptions(FTree->Header().Options() | hoVisible | hoShowSortGlyphs);
  FTree->Header().SetSortColumn(0);
  TcrTreeViewOptions o = FTree->TreeOptions();
  // Groups open at once: an animated opening swallows the clicks made while it runs.
  o.AnimationOptions &= ~toAnimatedToggle;
  o.SelectionOptions |= toMultiSelect | toRightClickSelect;
  o.AutoOptions |= toAutoSort;
  o.PaintOptions |= toShowDropmark | toShowTreeLines | toShowRoot | toShowButtons;
  o.MiscOptions |= toToggleOnDblClick | toReadOnly;
  FTree->SetTreeOptions(o);
  FTree->SetIncrementalSearch(isAll);
  FTree->SetIncrementalSearchTimeout(4000);
  FTree->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType, std::string& Text) {
    const TLevelNodeData* d = Data(Node);
    if (!d) return;
    Text = Column == 0 ? FormatNumber(d->Number, 0, false) : d->Name;
  };
  FTree->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, TVTPaintTextInfo& Info) {
    const TLevelNodeData* d = Data(Node);
    if (d && d->TreeLevel == TTreeLevel::Group) Info.Font.setBold(true);
  };
  FTree->OnGetNodeName = [this](TcrCustomTreeView*, PVirtualNode Node, std::string& Name) {
    const TLevelNodeData* d = Data(Node);
    Name = d ? std::to_string(d->Number) : std::string();
  };
  FTree->OnCompareNodes = [this](TcrCustomTreeView*, PVirtualNode A, PVirtualNode B, int Column, int& Result) {
    Result = CompareNodes(A, B, Column);
  };
  FTree->OnChange = [this](TcrCustomTreeView*, PVirtualNode) { UpdateCommands(); };
  FTree->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) { EditBtnClick(); };
  FTree->OnHeaderClick = [this](TcrCustomTreeView*, int Column) { TreeHeaderClick(Column); };
  FTree->OnDragAllowed = [this] { return TreeDragAllowed(); };
  FTree->OnDragDrop = [this](PVirtualNode Target, TDropMode Mode) { TreeDragDrop(Target, Mode); };
  layout->addWidget(FTree, 1);

  // The pop-up menu of the tree, whose keys work in the whole dialog.
  FPopupMnu = new QMenu(this);
  auto menuItem = [this](const char* Name, const char* Text, const char* Hint, QKeySequence Key,
                         void (TObjLevelsDlg::*Handler)()) {
    QAction* a = FPopupMnu->addAction(QString::fromUtf8(Text));
    a->setObjectName(Name);
    if (Hint) a->setToolTip(QString::fromUtf8(Hint));
    a->setShortcut(Key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    QObject::connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    return a;
  };
  FInsertLevelMnu = menuItem("InsertLevelMnu", "Přidat vrstvu ...", nullptr, QKeySequence(Qt::Key_Insert),
                             &TObjLevelsDlg::InsertLevelBtnClick);
  FInsertGroupeMnu = menuItem("InsertGroupeMnu", "Přidat skupinu ...", nullptr,
                              QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TObjLevelsDlg::InsertGroupeBtnClick);
  FEditMnu = menuItem("EditMnu", "Přejmenovat ...", "Přejmenovat vrstvu / skupinu", QKeySequence(Qt::Key_F2),
                      &TObjLevelsDlg::EditBtnClick);
  FDeleteMnu = menuItem("DeleteMnu", "Odebrat", nullptr, QKeySequence(Qt::Key_Delete), &TObjLevelsDlg::DeleteBtnClick);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FTree, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& P) { FPopupMnu->popup(FTree->viewport()->mapToGlobal(P)); });

  auto* bottom = new QHBoxLayout;
  FInsertLevelBtn = LevelDlgButton(this, "InsertLevelBtn", "+", "Přidat vrstvu");
  FInsertGroupeBtn = LevelDlgButton(this, "InsertGroupeBtn", "++", "Přidat skupinu vrstev");
  FEditBtn = LevelDlgButton(this, "EditBtn", "Aa", "Přejmenovat vrstvu / skupinu vrstev");
  FDeleteBtn = LevelDlgButton(this, "DeleteBtn", "−", "Odebrat vrstvu / skupinu vrstev");
  FReportBtn = LevelDlgButton(this, "ReportBtn", "≡", "Seznam vrstev");
  FRequiredBtn = LevelDlgButton(this, "RequiredBtn", "A", "Upravit vrstvy požadované aplikací");
  QObject::connect(FInsertLevelBtn, &QToolButton::clicked, this, [this] { InsertLevelBtnClick(); });
  QObject::connect(FInsertGroupeBtn, &QToolButton::clicked, this, [this] { InsertGroupeBtnClick(); });
  QObject::connect(FEditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
  QObject::connect(FDeleteBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
  QObject::connect(FReportBtn, &QToolButton::clicked, this, [this] { ReportBtnClick(); });
  QObject::connect(FRequiredBtn, &QToolButton::clicked, this, [this] { RequiredBtnClick(); });
  for (QToolButton* b : {FInsertLevelBtn, FInsertGroupeBtn, FEditBtn, FDeleteBtn, FReportBtn, FRequiredBtn})
    bottom->addWidget(b);
  bottom->addStretch(1);
  FOkBtn = new QPushButton(QStringLiteral("OK"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  QObject::connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  bottom->addWidget(FOkBtn);
  bottom->addWidget(FCancelBtn);
  layout->addLayout(bottom);

  FStatus = new QLabel(this);
  FStatus->setObjectName("stbObjLevels");
  FStatus->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(FStatus);
}

TObjLevelsDlg::~TObjLevelsDlg() = default;

void TObjLevelsDlg::SetObjects(const std::string& DatabaseName, const std::string& TableName,
                               const Ref<IGrfFile>& File, const Ref<INVLevels>& Obj) {
  FDatabaseName = DatabaseName;
  FTableName = TableName;
  FObjFile = File;
  FObj = Obj;
  FOriginalLevels.clear();
  if (FObj)
    for (std::uint16_t l : FObj->AllLevels()) FOriginalLevels.push_back(l);
  LoadTree();
  UpdateCommands();
}

Ref<IGrfAppInterfaceEx> TObjLevelsDlg::App() const {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

bool TObjLevelsDlg::LevelSync(std::uint16_t Level) const {
  Ref<IGrfAppInterfaceEx> app = App();
  return app && app->GetLevelExists(Level) && app->GetLevel(Level).LevelSync;
}

std::string TObjLevelsDlg::FullPath(PVirtualNode Node) const {
  std::string path;
  for (PVirtualNode n = Node; n && n != FTree->RootNode(); n = n->Parent) {
    const TLevelNodeData* d = Data(n);
    path = d ? (path.empty() ? d->Name : d->Name + "\\" + path) : path;
  }
  return path;
}

PVirtualNode TObjLevelsDlg::ChildNamed(PVirtualNode Parent, const std::string& Name) const {
  for (auto& c : Parent->Children)
    if (const TLevelNodeData* d = Data(c.get()); d && AnsiCompareText(d->Name, Name) == 0) return c.get();
  return nullptr;
}

PVirtualNode TObjLevelsDlg::AddNode(PVirtualNode Parent, TTreeLevel TreeLevel, const std::string& Name,
                                    std::int32_t Number) {
  return FTree->AddChild(Parent, TLevelNodeData{TreeLevel, Name, Number});
}

int TObjLevelsDlg::CompareNodes(PVirtualNode A, PVirtualNode B, int Column) const {
  const TLevelNodeData* a = Data(A);
  const TLevelNodeData* b = Data(B);
  if (!a || !b) return 0;
  if (a->TreeLevel != b->TreeLevel) return a->TreeLevel == TTreeLevel::Group ? -1 : 1;
  if (Column == 0) return a->Number < b->Number ? -1 : (a->Number > b->Number ? 1 : 0);
  return AnsiCompareText(a->Name, b->Name);
}

void TObjLevelsDlg::Resort() {
  const int column = FTree->Header().SortColumn() == NoColumn ? 0 : FTree->Header().SortColumn();
  FTree->SortTree(column, sdAscending);
}

void TObjLevelsDlg::SelectOnly(PVirtualNode Node) {
  FTree->ClearSelection();
  FTree->SetSelected(Node, true);
  FTree->SetFocusedNode(Node);
}

void TObjLevelsDlg::LoadTree() {
  FTree->BeginUpdate();
  FTree->Clear();
  for (int i = 0; FObj && i < FObj->LevelCount(); ++i) {
    const tGrfLevelRec rec = FObj->GetLevelRec(i);
    const std::vector<std::string> parts = NodePathParts(rec.Name);
    const bool sync = LevelSync(rec.Number);
    PVirtualNode current = FTree->RootNode();
    std::string path;
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
      path = path.empty() ? parts[p] : path + "\\" + parts[p];
      PVirtualNode node = ChildNamed(current, parts[p]);
      if (!node) node = AddNode(current, TTreeLevel::Group, parts[p], 0);
      // Each visit renames the group: it shows the name as the last level met writes it.
      TLevelNodeData* d = Data(node);
      d->TreeLevel = TTreeLevel::Group;
      d->Name = parts[p];
      d->Number = FObj->GetGroupNumber(path);
      if (sync) FTree->SetIsDisabled(node, true);
      current = node;
    }
    PVirtualNode level = AddNode(current, TTreeLevel::Level, parts.back(), rec.Number);
    if (sync) FTree->SetIsDisabled(level, true);
  }
  FTree->EndUpdate();
  Resort();
}

std::int32_t TObjLevelsDlg::LastNumber(TTreeLevel TreeLevel) const {
  std::int32_t last = 0;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (const TLevelNodeData* d = Data(n); d && d->TreeLevel == TreeLevel) last = std::max(last, d->Number);
  return std::max(1, last + 1);
}

bool TObjLevelsDlg::NumberUsed(TTreeLevel TreeLevel, std::int32_t Number, PVirtualNode Except) const {
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (const TLevelNodeData* d = Data(n); n != Except && d && d->TreeLevel == TreeLevel && d->Number == Number)
      return true;
  return false;
}

PVirtualNode TObjLevelsDlg::InsertParent() const {
  const std::vector<PVirtualNode> sel = FTree->Selection();
  if (sel.empty()) return FTree->RootNode();
  const TLevelNodeData* d = Data(sel.front());
  return d && d->TreeLevel == TTreeLevel::Level ? sel.front()->Parent : sel.front();
}

std::string TObjLevelsDlg::StatusText() const { return FStatus->text().toStdString(); }

void TObjLevelsDlg::UpdateCommands() {
  const std::uint32_t selected = FTree->SelectedCount();
  FEditBtn->setEnabled(selected == 1);
  FEditMnu->setEnabled(selected == 1);
  FDeleteBtn->setEnabled(selected >= 1);
  FDeleteMnu->setEnabled(selected >= 1);
  for (QWidget* w : {static_cast<QWidget*>(FInsertLevelBtn), static_cast<QWidget*>(FInsertGroupeBtn)})
    w->setEnabled(true);
  FInsertLevelMnu->setEnabled(true);
  FInsertGroupeMnu->setEnabled(true);
  int levels = 0;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (const TLevelNodeData* d = Data(n); d && d->TreeLevel == TTreeLevel::Level) ++levels;
  FStatus->setText(QString::fromStdString(" Počet vrstev: " + std::to_string(levels)));
}

void TObjLevelsDlg::InsertLevelBtnClick() {
  std::int32_t number = LastNumber(TTreeLevel::Level);
  std::string name;
  TInputEditDlg dlg(this);
  dlg.AddInteger("Číslo", 50, number, 1, 65535, 1, "", ipRequired);
  dlg.AddString("Název", 150, name, 0, 0, "", ipRequired | ipFocused);
  if (!dlg.Execute("Přidej grafickou vrstvu")) return;
  if (NameHasBackslash(name)) {
    MessageWarning(LevelNameWarning);
    return;
  }
  if (NumberUsed(TTreeLevel::Level, number)) {
    MessageWarning("Vrstva s číslem " + std::to_string(number) + " již existuje!");
    return;
  }
  if (Ref<IGrfAppInterfaceEx> app = App())
    for (int i = 0; i < app->LevelCount(); ++i)
      if (app->GetLevelRec(i).Number == number) {
        MessageWarning("Vrstva s číslem " + std::to_string(number) + " je zaregistována pro aplikaci!");
        return;
      }
  PVirtualNode node = AddNode(InsertParent(), TTreeLevel::Level, name, number);
  SelectOnly(node);
  Resort();
  FTree->setFocus();
  UpdateCommands();
}

bool TObjLevelsDlg::AskGroup(const std::string& Title, std::int32_t& Number, std::string& Name, PVirtualNode Except) {
  TInputEditDlg dlg(this);
  dlg.AddInteger("Číslo", 50, Number, 1, 65535, 1, "", ipRequired);
  dlg.AddString("Název", 150, Name, 0, 0, "", ipRequired | ipFocused);
  if (!dlg.Execute(Title)) return false;
  if (NameHasBackslash(Name)) {
    MessageWarning(GroupNameWarning);
    return false;
  }
  if (NumberUsed(TTreeLevel::Group, Number, Except)) {
    MessageWarning("Skupina vrstev se číslem " + std::to_string(Number) + " již existuje!");
    return false;
  }
  return true;
}

void TObjLevelsDlg::InsertGroupeBtnClick() {
  std::int32_t number = LastNumber(TTreeLevel::Group);
  std::string name;
  if (!AskGroup("Přidat skupinu grafických vrstev", number, name, nullptr)) return;
  PVirtualNode parent = InsertParent();
  PVirtualNode node = AddNode(parent, TTreeLevel::Group, name, number);
  if (parent != FTree->RootNode()) FTree->SetExpanded(parent, true);
  SelectOnly(node);
  Resort();
  FTree->setFocus();
  UpdateCommands();
}

void TObjLevelsDlg::EditBtnClick() {
  const std::vector<PVirtualNode> sel = FTree->Selection();
  if (sel.empty()) return;
  PVirtualNode node = sel.front();
  TLevelNodeData* d = Data(node);
  if (!d) return;
  if (d->TreeLevel == TTreeLevel::Level) {
    std::string name = d->Name;
    if (!TInputEditDlg::Execute("Změnit název vrstvy č. " + std::to_string(d->Number), "Název", 200, name, 0,
                                ipRequired))
      return;
    if (NameHasBackslash(name)) {
      MessageWarning(LevelNameWarning);
      return;
    }
    d->Name = name;
  } else {
    std::int32_t number = d->Number;
    std::string name = d->Name;
    if (!AskGroup("Změnit název skupiny", number, name, node)) return;
    d->Number = number;
    d->Name = name;
  }
  FTree->InvalidateNode(node);
  Resort();
  FTree->setFocus();
}

void TObjLevelsDlg::DeleteBtnClick() {
  const std::vector<PVirtualNode> sel = FTree->Selection();
  if (sel.empty()) return;
  std::string question;
  if (sel.size() == 1) {
    const TLevelNodeData* d = Data(sel.front());
    question = std::string("Odebrat ") + (d->TreeLevel == TTreeLevel::Level ? "vrstvu" : "skupinu") + " č. " +
               std::to_string(d->Number) + " - " + d->Name + "?";
  } else {
    question = "Odebrat vybrané vrstvy / skupiny (" + std::to_string(sel.size()) + ")?";
  }
  if (!MessageQuestion(question)) return;
  // A node inside another selected group goes with that group.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    bool inside = false;
    for (PVirtualNode p = (*it)->Parent; p; p = p->Parent)
      if (std::find(sel.begin(), sel.end(), p) != sel.end()) inside = true;
    if (!inside) FTree->DeleteNode(*it);
  }
  UpdateCommands();
}

void TObjLevelsDlg::ReportBtnClick() {
  auto report = MakeRef<THtmlReport>("Aplikační vrstvy");
  report->Add("<h1>Aplikační vrstvy</h1>");
  report->AddTreeTable(FTree, nullptr);
  report->Show();
}

void TObjLevelsDlg::RequiredBtnClick() {
  Ref<IGrfAppInterfaceEx> app = App();
  if (!app || app->LevelCount() == 0) {
    MessageWarning("Nejsou registrovány žádné aplikační vrstvy");
    return;
  }
  const TGrfAppLevelSectionRecs sections = app->LevelSections();
  std::vector<std::string> titles;
  std::vector<bool> ticked;
  for (const TGrfAppLevelSectionRec& s : sections) {
    titles.push_back(s.Name);
    ticked.push_back(FObj && FObj->SectionExists(s.Section));
  }
  TInputEditDlg dlg(this);
  dlg.AddCheckListBox(titles, 250, 20 * static_cast<int>(titles.size() + 1), ticked, 0);
  if (!dlg.Execute("Oddíly aplikačních vrstev")) return;
  for (std::size_t i = 0; i < sections.size() && FObj; ++i)
    ticked[i] ? FObj->SectionAdd(sections[i].Section) : FObj->SectionDelete(sections[i].Section);

  FTree->BeginUpdate();
  for (int i = 0; i < app->LevelCount(); ++i) {
    const TGrfAppLevelRec rec = app->GetLevelRec(i);
    for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n)) {
      const TLevelNodeData* d = Data(n);
      if (!d || d->TreeLevel != TTreeLevel::Level || d->Number != rec.Number) continue;
      PVirtualNode parent = n->Parent;
      FTree->DeleteNode(n);
      // The groups left empty by it go too, up to the root.
      while (parent && parent != FTree->RootNode() && parent->Children.empty()) {
        PVirtualNode up = parent->Parent;
        FTree->DeleteNode(parent);
        parent = up;
      }
      break;
    }
    if (!FObj || !FObj->SectionExists(rec.Section)) continue;
    const std::vector<std::string> parts = NodePathParts(rec.Name);
    PVirtualNode current = FTree->RootNode();
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
      PVirtualNode node = ChildNamed(current, parts[p]);
      if (!node) {
        node = AddNode(current, TTreeLevel::Group, parts[p], LastNumber(TTreeLevel::Group));
        FTree->SetIsDisabled(node, true);
      }
      current = node;
    }
    PVirtualNode level = AddNode(current, TTreeLevel::Level, parts.back(), rec.Number);
    FTree->SetIsDisabled(level, true);
  }
  FTree->EndUpdate();
  FTree->ClearSelection();
  Resort();
  UpdateCommands();
}

void TObjLevelsDlg::OkBtnClick() {
  // Equal names among siblings, whatever their kinds, would give two levels one path.
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n)) {
    const TLevelNodeData* d = Data(n);
    for (PVirtualNode s = FTree->GetNextSibling(n); d && s; s = FTree->GetNextSibling(s)) {
      const TLevelNodeData* e = Data(s);
      if (!e || AnsiCompareText(d->Name, e->Name) != 0) continue;
      MessageWarning(std::string(e->TreeLevel == TTreeLevel::Level ? "Vrstva" : "Skupina") + " s názvem " + e->Name +
                     " se opakuje!");
      SelectOnly(s);
      FTree->setFocus();
      return;
    }
  }

  FObj->ClearLevels();
  FObj->ClearGroupes();
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n)) {
    const TLevelNodeData* d = Data(n);
    if (!d) continue;
    if (d->TreeLevel == TTreeLevel::Group) {
      // A group the table had no record for gets a fresh number from the first level inside it.
      if (d->Number > 0) FObj->AddGroup(static_cast<std::uint16_t>(d->Number), FullPath(n));
    } else {
      FObj->AddLevel(static_cast<std::uint16_t>(d->Number), FullPath(n));
    }
  }

  bool removed = false;
  for (std::uint16_t l : FOriginalLevels)
    if (!FObj->GetLevelExists(l)) removed = true;
  Ref<IGrfSystemInfo> info = SystemInfo ? SystemInfo() : (FObjFile ? FObjFile->SystemInfo() : nullptr);
  if (!info) {
    MessageError("Nenalezeny systémové informace o souboru!");
    // Without the summary the objects of removed levels cannot be counted: such a table is not
    // stored, so no object is left in a level the table no longer names unasked.
    if (!removed) SetModalResult(mrOk);
    return;
  }
  std::vector<std::uint16_t> numbers;
  std::int64_t total = 0;
  for (const TGrfSystemInfoItem& item : info->InfoItems()) {
    if (FObj->GetLevelExists(item.Level) || item.Count <= 0) continue;
    if (std::find(numbers.begin(), numbers.end(), item.Level) == numbers.end()) numbers.push_back(item.Level);
    total += item.Count;
  }
  if (total > 0) {
    std::string list;
    for (std::uint16_t l : numbers) list += (list.empty() ? "" : ", ") + std::to_string(l);
    if (!MessageQuestion(Format("Ve vymazaných vrstvách (%s) je nalezeno %d objektů!<br>", list, total) +
                         "Pokračovat?"))
      return;
  }
  SetModalResult(mrOk);
}

bool TObjLevelsDlg::TreeDragAllowed() const {
  const std::vector<PVirtualNode> sel = FTree->Selection();
  if (sel.empty()) return false;
  if (sel.size() == 1) return true;
  for (PVirtualNode n : sel)
    if (const TLevelNodeData* d = Data(n); !d || d->TreeLevel != TTreeLevel::Level) return false;
  return true;
}

void TObjLevelsDlg::TreeDragDrop(PVirtualNode Target, TDropMode Mode) {
  if (!TreeDragAllowed()) return;
  const std::vector<PVirtualNode> sel = FTree->Selection();
  const TLevelNodeData* t = Data(Target);
  PVirtualNode previous = nullptr;
  for (PVirtualNode n : sel) {
    if (!previous) {
      if (t && (t->TreeLevel == TTreeLevel::Level || Mode == dmAbove || Mode == dmBelow))
        FTree->MoveTo(n, Target, amInsertAfter, false);
      else
        FTree->MoveTo(n, Target ? Target : FTree->RootNode(), amAddChildLast, false);
    } else {
      FTree->MoveTo(n, previous, amInsertAfter, false);
    }
    previous = n;
  }
  if (previous && previous->Parent && previous->Parent != FTree->RootNode()) FTree->SetExpanded(previous->Parent, true);
  Resort();
  UpdateCommands();
}

void TObjLevelsDlg::TreeHeaderClick(int Column) {
  if (Column == NoColumn || Column == FTree->Header().SortColumn()) return;
  FTree->Header().SetSortColumn(Column);
  FTree->SetFocusedColumn(Column);
  Resort();
}

void TObjLevelsDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  FTree->setFocus();
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) FTree->LoadLayout(*cfg, FormStorage().Section(), false);
  UpdateCommands();
}

void TObjLevelsDlg::hideEvent(QHideEvent* Event) {
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) FTree->SaveLayout(*cfg, FormStorage().Section(), false);
  TxForm::hideEvent(Event);
}

bool TObjLevelsDlg::Execute(const std::string& DatabaseName, const std::string& TableName,
                            const std::string& Password) {
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(DatabaseName, TableName, Password, false, error);
  bool result = false;
  if (!file) {
    MessageJivOpenError("aplikační soubor", DatabaseName, TableName, error.ToString());
  } else {
    const TGrfIdt idt = TGrfIdt::Make(128, 0, 0, 0);
    Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(idt));
    bool go = true;
    if (!levels) {
      go = MessageQuestion("Soubor neobsahuje tabulku vrstev.<br>Založit novou?");
      if (go) {
        levels = QueryInterface<INVLevels>(CreateMapObjectByKind(128));
        go = levels != nullptr;
        if (go) {
          levels->SetIdt(idt);
          // The new empty table stays even when the dialog is then cancelled.
          go = file->ObjectInsert(levels, true);
          if (!go)
            MessageError("Tabulku vrstev souboru " + TableName + " se nepodařilo založit!<br>" +
                         file->FetchLastErrorStr());
        }
      }
    }
    if (go) {
      levels->SetLayerType(ltGrf);
      Ref<ILockMgr> locks = GrfLockMgr();
      if (locks && !locks->Acquire(DatabaseName, TableName, idt, "editace", false)) {
        MessageWarning(locks->LastMsg());
      } else {
        {
          TObjLevelsDlg dlg(MainForm());
          dlg.setWindowTitle(dlg.windowTitle() + QString::fromStdString(" – " + TableName));
          dlg.SetObjects(DatabaseName, TableName, file, levels);
          result = dlg.ShowModalEx();
        }
        if (result) {
          Ref<IArchiveMgr> archive = TablesArchive();
          if (archive) archive->MemoryBegin("změna grafických vrstev", DatabaseName);
          // A refused write keeps the file's table as it was: the user hears of it, and the answer
          // says that nothing changed.
          result = file->ObjectReplace(levels, true);
          if (result) {
            Ref<IMapObjServices> services = ObjServices();
            if (auto cache = QueryInterface<IGrfObjectCache>(services ? services->GRFCache() : nullptr))
              cache->UpdateDefinition(DatabaseName, TableName, 128, 0, 0);
          }
          if (archive) archive->MemoryEnd();
          if (result)
            TTbActiveLevel::UpdateData();
          else
            MessageError("Tabulku vrstev souboru " + TableName + " se nepodařilo zapsat!<br>" +
                         file->FetchLastErrorStr());
        }
        if (locks && !locks->Release(DatabaseName, TableName, idt)) MessageWarning(locks->LastMsg());
      }
    }
  }
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
  return result;
}

}  // namespace korvi
