#include "config/Ed_CfgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Log.h"
#include "config/Fr_CfgAttrList.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "config/Fr_CfgResolution.h"
#include "config/Fr_CfgUni.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int CfgDlgChapterRole = Qt::UserRole + 1;

std::vector<std::string> CfgDlgSplit(const std::string& Path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= Path.size(); ++i)
    if (i == Path.size() || Path[i] == '\\') {
      parts.push_back(Trim(Path.substr(start, i - start)));
      start = i + 1;
    }
  return parts;
}

TCfgFrame* CfgDlgMakePage(TCfgFrameType Type, QWidget* Owner) {
  switch (Type) {
    case cftUni: return new TCfgUniFrm(Owner);
    case cftResolution: return new TCfgResolution(Owner);
    case cftDrawIdentTree: return new TCfgDrawIdentTreeFrm(Owner);
    case cftAttrList: return new TCfgAttrListFrm(Owner);
    default:
      // Pages of the other kinds that have no class here yet show their heading only.
      return new TCfgFrame(Owner);
  }
}

// The hourglass while the dialog works, restored however the work ends.
class TCfgDlgHourglass {
public:
  TCfgDlgHourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TCfgDlgHourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- the tree of chapters ----------------------------------------------------------------------

namespace {
// A page's own width (what its items need), kept while the page is stretched across the room.
constexpr const char* PageNaturalWidth = "korviNaturalWidth";
}  // namespace

TCfgTreeDlg::TCfgTreeDlg(QWidget* Owner) : TxForm(Owner) {
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setHeaderHidden(true);
  QFont f("Verdana");
  f.setPixelSize(11);
  FTree->setFont(f);
  FOKBtn = new QPushButton("OK", this);
  FOKBtn->setObjectName("OKBtn");
  FCancelBtn = new QPushButton("Návrat", this);
  FCancelBtn->setObjectName("CancelBtn");
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Node) { ShowChapter(Node); });
  // The tree keeps the width its open chapters need: a wide page must not squeeze it until the
  // names of deep chapters are cut.
  auto fit = [this] {
    int need = 0;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
      bool shown = true;
      int depth = 0;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) {
        ++depth;
        shown = shown && p->isExpanded();
      }
      if (!shown) continue;
      need = std::max(need, FTree->indentation() * (depth + 1) + FTree->fontMetrics().horizontalAdvance((*it)->text(0)) + 12);
    }
    FTree->setMinimumWidth(need + 2 * FTree->frameWidth());
  };
  connect(FTree, &QTreeWidget::itemExpanded, this, fit);
  connect(FTree, &QTreeWidget::itemCollapsed, this, fit);
  FFitTree = fit;
}

TCfgTreeDlg::~TCfgTreeDlg() = default;

void TCfgTreeDlg::SortRegistrations(TRegisterFrames& Reg) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(Reg.begin(), Reg.end(), [&](const TRegisterFrame& a, const TRegisterFrame& b) {
    return collator.compare(QString::fromStdString(a.Description), QString::fromStdString(b.Description)) < 0;
  });
}

TCfgTreeDlg::TChapter* TCfgTreeDlg::ChapterOf(QTreeWidgetItem* Node) const {
  if (!Node) return nullptr;
  const qlonglong i = Node->data(0, CfgDlgChapterRole).toLongLong();
  return i >= 0 && i < static_cast<qlonglong>(FChapters.size()) ? FChapters[static_cast<std::size_t>(i)].get()
                                                                 : nullptr;
}

void TCfgTreeDlg::BuildTree(const TRegisterFrames& Reg) {
  FTree->clear();
  FChapters.clear();
  for (const TRegisterFrame& r : Reg) {
    const std::vector<std::string> sections = CfgDlgSplit(r.Section);
    const std::vector<std::string> descriptions = CfgDlgSplit(r.Description);
    QTreeWidgetItem* node = nullptr;
    std::string path;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const std::string& part = sections[i];
      const std::string desc = i < descriptions.size() ? descriptions[i] : std::string();
      path += (path.empty() ? "" : "\\") + part;
      QTreeWidgetItem* found = nullptr;
      const int count = node ? node->childCount() : FTree->topLevelItemCount();
      for (int c = 0; c < count && !found; ++c) {
        QTreeWidgetItem* child = node ? node->child(c) : FTree->topLevelItem(c);
        if (ChapterOf(child)->SectionPart == part) found = child;
      }
      if (!found) {
        auto chapter = std::make_unique<TChapter>();
        chapter->SectionPath = path;
        chapter->SectionPart = part;
        chapter->DescriptionPart = desc;
        if (i + 1 == sections.size()) {
          chapter->HasRegistration = true;
          chapter->Caption = r.Caption;
          chapter->FrameType = r.FrameType;
          chapter->OnActivate = r.OnActivate;
        }
        found = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(FTree);
        found->setText(0, QString::fromStdString(desc));
        found->setData(0, CfgDlgChapterRole, static_cast<qlonglong>(FChapters.size()));
        FChapters.push_back(std::move(chapter));
      }
      if (ChapterOf(found)->DescriptionPart != desc)
        WriteLogFmt(mtWrn, "%s: duplicate desctription in section %s", ClassName(), desc);
      node = found;
    }
  }
}

TCfgFrame* TCfgTreeDlg::PageOf(QTreeWidgetItem* Node) {
  TChapter* c = ChapterOf(Node);
  if (!c) return nullptr;
  if (!c->Page) {
    TCfgFrame* page = CfgDlgMakePage(c->FrameType, PageHost());
    page->hide();
    page->SetSection(c->SectionPath);
    page->SetDescription(c->DescriptionPart);
    page->SetCaption(c->Caption);
    page->SetOnActivate(c->OnActivate);
    c->Page = page;
    page->Activate();
    if (Ref<IMapCfgStore> src = PageSource()) page->Load(src);
  }
  return c->Page;
}

QTreeWidgetItem* TCfgTreeDlg::NodeOfSection(const std::string& SectionPath) const {
  for (QTreeWidgetItem* n : NodesInOrder())
    if (LowerCase(ChapterOf(n)->SectionPath) == LowerCase(SectionPath)) return n;
  return nullptr;
}

std::vector<QTreeWidgetItem*> TCfgTreeDlg::NodesInOrder() const {
  std::vector<QTreeWidgetItem*> out;
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* n) {
    out.push_back(n);
    for (int i = 0; i < n->childCount(); ++i) visit(n->child(i));
  };
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) visit(FTree->topLevelItem(i));
  return out;
}

void TCfgTreeDlg::ShowChapter(QTreeWidgetItem* Node) {
  if (!Node) return;
  // A chapter that only groups others ("Režimy") has no page of its own: its first sub-chapter's
  // page stands for it instead of an empty one.
  QTreeWidgetItem* pageNode = Node;
  while (pageNode->childCount() > 0 && ChapterOf(pageNode) && !ChapterOf(pageNode)->HasRegistration)
    pageNode = pageNode->child(0);
  TCfgFrame* shown = PageOf(pageNode);
  for (const auto& c : FChapters)
    if (c->Page && c->Page != shown) c->Page->hide();
  if (shown) {
    // The width the page's items need, before it is first stretched across the room.
    if (!shown->property(PageNaturalWidth).isValid()) shown->setProperty(PageNaturalWidth, shown->width());
    const int natural = shown->property(PageNaturalWidth).toInt();
    PageHost()->setMinimumSize(natural, shown->height());
    PageHost()->installEventFilter(this);
    FitPage(shown);
    shown->show();
    // A page wider than the room the dialog gives it widens the dialog, rather than hiding its
    // right part behind a scroll bar.
    if (QWidget* view = PageHost()->parentWidget(); view && view != this)
      if (auto* area = qobject_cast<QAbstractScrollArea*>(view->parentWidget())) {
        const int need = natural + 2 * area->frameWidth() + area->verticalScrollBar()->sizeHint().width();
        if (need > area->minimumWidth()) area->setMinimumWidth(need);
      }
  }
}

void TCfgTreeDlg::FitPage(TCfgFrame* Page) {
  const int natural = std::max(Page->property(PageNaturalWidth).toInt(), 0);
  Page->resize(std::max(natural, PageHost()->width()), Page->height());
}

bool TCfgTreeDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize && Watched == PageHost())
    for (const auto& c : FChapters)
      if (c->Page && !c->Page->isHidden()) FitPage(c->Page);
  return TxForm::eventFilter(Watched, Event);
}

bool TCfgTreeDlg::CollectChanges(const Ref<IMapCfgStore>& Changes) {
  for (QTreeWidgetItem* n : NodesInOrder()) {
    TChapter* c = ChapterOf(n);
    if (!c->Page) continue;
    QWidget* focus = nullptr;
    std::string msg;
    if (!c->Page->Validate(focus, msg)) {
      FTree->setCurrentItem(n);
      ShowChapter(n);
      if (focus) focus->setFocus();
      if (!msg.empty()) MessageWarning(msg);
      return false;
    }
    c->Page->Save(Changes);
  }
  return true;
}

void TCfgTreeDlg::RestoreTreeState() {
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  if (!dyn) return;
  const std::string expanded = dyn->ReadString(FormStorage().Section(), "Tree.Expanded", "");
  std::size_t start = 0;
  for (std::size_t i = 0; i <= expanded.size(); ++i)
    if (i == expanded.size() || expanded[i] == '|') {
      if (QTreeWidgetItem* n = NodeOfSection(expanded.substr(start, i - start))) n->setExpanded(true);
      start = i + 1;
    }
  if (FFitTree) FFitTree();
}

void TCfgTreeDlg::SaveTreeState() {
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  if (!dyn) return;
  std::string expanded;
  for (QTreeWidgetItem* n : NodesInOrder())
    if (n->isExpanded()) expanded += (expanded.empty() ? "" : "|") + ChapterOf(n)->SectionPath;
  dyn->WriteString(FormStorage().Section(), "Tree.Expanded", expanded);
}

// --- TCfgDlg -------------------------------------------------------------------------------------

TCfgDlg::TCfgDlg(QWidget* Owner, Ref<IMapCfgMgr> Mgr, Ref<IMapCfgFile> CfgFile)
    : TCfgTreeDlg(Owner), FMgr(std::move(Mgr)), FCfgFile(std::move(CfgFile)) {
  setObjectName("CfgDlg");
  FormStorage().SetSection("TCfgDlg");
  setWindowTitle("Nastavení uživatele");
  setMinimumSize(650, 365);
  resize(858, 544);

  FScrollBox = new QScrollArea(this);
  FScrollBox->setObjectName("ScrollBox");
  auto* host = new QWidget;
  host->setObjectName("PageHost");
  FScrollBox->setWidget(host);
  FScrollBox->setWidgetResizable(true);

  FLoadDefaultBtn = new QPushButton("Standard", this);
  FLoadDefaultBtn->setObjectName("LoadDefaultBtn");
  FLoadDefaultBtn->setToolTip("Načíst standardní konfiguraci");
  FLoadDefaultEnh = new QPushButton(QString::fromUtf8("▾"), this);
  FLoadDefaultEnh->setObjectName("LoadDefaultEnh");
  FLoadDefaultEnh->setToolTip("Načíst standardní konfiguraci");
  FSaveDefaultChk = new QCheckBox("Uložit standard", this);
  FSaveDefaultChk->setObjectName("SaveDefaultChk");
  FSaveDefaultChk->setToolTip("Zapíše změněné položky i do standardní konfigurace uživatele");

  FStandardPopup = new QMenu(this);
  FStandardPopup->setObjectName("StandardPopup");
  const char* standard[] = {"Pouze této kapitoly", "Této kapitoly a všech podkapitol", "Celé konfigurace"};
  const char* factory[] = {"Výrobní nastavení této kapitoly", "Výrobní nastavení této a všech podkapitol",
                           "Výrobní nastavení celé konfigurace"};
  for (int tag = 0; tag < 3; ++tag)
    FStandardPopup->addAction(QString::fromUtf8(standard[tag]), this, [this, tag] { LoadDefaultMnuClick(tag); });
  FStandardPopup->addSeparator();
  for (int tag = 0; tag < 3; ++tag)
    FStandardPopup->addAction(QString::fromUtf8(factory[tag]), this, [this, tag] { ClearMnuClick(tag); });
  connect(FLoadDefaultEnh, &QPushButton::clicked, this, [this] {
    FStandardPopup->popup(FLoadDefaultEnh->mapToGlobal(QPoint(0, FLoadDefaultEnh->height())));
  });
  connect(FLoadDefaultBtn, &QPushButton::clicked, this, [this] { LoadDefaultMnuClick(1); });

  FTreePopup = new QMenu(this);
  FTreePopup->setObjectName("TreePopup");
  QAction* mark = FTreePopup->addAction(QString::fromUtf8("Označ všechny položky této kapitoly"), this,
                                        [this] { SelectMnuClick(0); });
  mark->setShortcut(Qt::Key_Space);
  mark->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  FTree->addAction(mark);
  FTreePopup->addAction(QString::fromUtf8("Označ všechny položky této kapitoly a všech podkapitol"), this,
                        [this] { SelectMnuClick(1); });
  FTreePopup->addAction(QString::fromUtf8("Označ všechny položky celé konfigurace"), this,
                        [this] { SelectMnuClick(2); });
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FTreePopup->popup(FTree->viewport()->mapToGlobal(p)); });
  connect(FOKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

  auto* split = new QSplitter(this);
  split->addWidget(FTree);
  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(FScrollBox, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FSaveDefaultChk);
  bottom->addStretch(1);
  // "Standard" and its drop-down arrow read as one split button: the arrow stays narrow and
  // touches the button whose command it widens.
  auto* standardPair = new QHBoxLayout;
  standardPair->setSpacing(0);
  FLoadDefaultEnh->setFixedWidth(FLoadDefaultEnh->fontMetrics().height() + 12);
  standardPair->addWidget(FLoadDefaultBtn);
  standardPair->addWidget(FLoadDefaultEnh);
  bottom->addLayout(standardPair);
  bottom->addWidget(FOKBtn);
  bottom->addWidget(FCancelBtn);
  rightLayout->addLayout(bottom);
  split->addWidget(right);
  split->setSizes({300, 558});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);
}

TCfgDlg::~TCfgDlg() = default;

QWidget* TCfgDlg::PageHost() { return FScrollBox->widget(); }

Ref<IMapCfgStore> TCfgDlg::ReadRow(std::uint32_t UserID, bool& Unreadable) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  Unreadable = false;
  try {
    FCfgFile->Read(UserID, s, nullptr);
  } catch (const Exception& e) {
    Unreadable = true;
    s->Clear();
    WriteLogFmt(mtErr, "TCfgDlg: %s", std::string(e.what()));
  }
  return s;
}

void TCfgDlg::Prepare(const std::vector<std::uint32_t>& Users, const std::string& StartFrame) {
  TCfgDlgHourglass hourglass;
  FUsers = Users;
  FStartFrame = StartFrame;
  FMgr->SaveConfiguration(false);
  bool unreadable = false;
  FSumCfg = ReadRow(FUsers.front(), unreadable);
  for (std::size_t i = 1; i < FUsers.size(); ++i) {
    Ref<IMapCfgStore> other = ReadRow(FUsers[i], unreadable);
    FSumCfg->Intersection(Ref<ICfgStorage>(other.get()));
  }
  auto reg = MakeRef<TCfgReg>(FSumCfg);
  FMgr->RegisterConfiguration(reg);
  TRegisterFrames frames = reg->RegFrames();
  SortRegistrations(frames);
  BuildTree(frames);
  RestoreTreeState();
  FTree->setCurrentItem(nullptr);
  if (!FStartFrame.empty())
    if (QTreeWidgetItem* n = NodeOfSection(FStartFrame)) {
      FTree->setCurrentItem(n);
      FTree->scrollToItem(n, QAbstractItemView::PositionAtTop);
      FTree->setFocus();
    }
  Ref<ICfgSysAdmin> admin = FMgr->Registry() ? FMgr->Registry()->SysAdmin() : nullptr;
  FSaveDefaultChk->setVisible(admin && admin->HasRight("Settings\\Cfg\\SaveDefault"));
  FLoadDefaultBtn->setEnabled(FUsers.size() == 1);
  FLoadDefaultEnh->setEnabled(true);
  // With several users the standard entries are off; factory values and marking stay.
  const QList<QAction*> actions = FStandardPopup->actions();
  for (int i = 0; i < 3 && i < actions.size(); ++i) actions[i]->setEnabled(FUsers.size() == 1);
}

std::vector<QTreeWidgetItem*> TCfgDlg::Scope(int Tag) {
  QTreeWidgetItem* focused = FTree->currentItem();
  if (!focused) return {};
  if (Tag == 2) return NodesInOrder();
  std::vector<QTreeWidgetItem*> out{focused};
  if (Tag == 1) {
    std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* n) {
      for (int i = 0; i < n->childCount(); ++i) {
        out.push_back(n->child(i));
        visit(n->child(i));
      }
    };
    visit(focused);
  }
  return out;
}

void TCfgDlg::SelectMnuClick(int Tag) {
  TCfgDlgHourglass hourglass;
  for (QTreeWidgetItem* n : Scope(Tag))
    if (TCfgFrame* p = PageOf(n)) p->Select();
}

void TCfgDlg::LoadDefaultMnuClick(int Tag) {
  if (FUsers.size() != 1) return;
  TCfgDlgHourglass hourglass;
  const std::vector<QTreeWidgetItem*> scope = Scope(Tag);
  if (scope.empty()) return;
  bool unreadable = false;
  Ref<IMapCfgStore> defCfg = ReadRow(0, unreadable);
  for (QTreeWidgetItem* n : scope)
    if (TCfgFrame* p = PageOf(n)) {
      p->Default(defCfg);
      p->Select();
    }
}

void TCfgDlg::ClearMnuClick(int Tag) {
  TCfgDlgHourglass hourglass;
  Ref<IMapCfgStore> empty = NewMapCfgStorage();
  for (QTreeWidgetItem* n : Scope(Tag))
    if (TCfgFrame* p = PageOf(n)) {
      p->Default(empty);
      p->Select();
    }
}

void TCfgDlg::OKBtnClick() {
  Ref<IMapCfgStore> changes = NewMapCfgStorage();
  if (!CollectChanges(changes)) return;
  // Every row is tried; a row that was not written keeps the dialog open with the changes, so
  // that the user can try again or cancel knowingly (the rows written take the same changes again).
  bool allWritten = true;
  auto store = [&](std::uint32_t User, const std::string& Error) {
    bool unreadable = false;
    Ref<IMapCfgStore> work = ReadRow(User, unreadable);
    if (unreadable) {
      // A row that cannot be read is not replaced by the changes alone.
      MessageError(Error);
      allWritten = false;
      return;
    }
    work->Merge(Ref<ICfgStorage>(changes.get()));
    if (!FCfgFile->Write(User, work, nullptr)) {
      if (const std::string why = FCfgFile->LastErrorText(); !why.empty()) WriteLog(mtErr, "TCfgDlg: " + why);
      MessageError(Error);
      allWritten = false;
    }
  };
  for (std::uint32_t user : FUsers) store(user, "Chyba při zápisu záznamu konfigurace uživatele " + std::to_string(user));
  if (FSaveDefaultChk->isVisible() && FSaveDefaultChk->isChecked())
    store(0, "Chyba při zápisu záznamu výchozí konfigurace");
  if (allWritten) accept();
}

void TCfgDlg::done(int Result) {
  if (!FFinished) {
    FFinished = true;
    if (Result == QDialog::Accepted) {
      FMgr->LoadConfiguration(false);
      if (Ref<ICfgRegistry> reg = FMgr->Registry()) {
        reg->RefreshCfg();
        if (Ref<ICfgGui> gui = reg->Gui()) gui->RedrawModes();
      }
    }
    SaveTreeState();
  }
  TxForm::done(Result);
}

bool TCfgDlg::Execute(const Ref<IMapCfgMgr>& Mgr, const std::vector<std::uint32_t>& Users,
                      const std::string& StartFrame) {
  if (Users.empty()) {
    WriteLogFmt(mtErr, "%s: array of users is empty", std::string("TCfgDlg"));
    return false;
  }
  TCfgFileOpener opener = Mgr->CfgFileOpener();
  Ref<IMapCfgFile> file = opener ? opener(true) : nullptr;
  if (!file) return false;
  bool ok = false;
  {
    TCfgDlg dlg(MainForm(), Mgr, file);
    QCoreApplication::processEvents();
    dlg.Prepare(Users, StartFrame);
    ok = dlg.exec() == QDialog::Accepted;
  }
  file->Close();
  return ok;
}

// --- TUniCfgDlg ----------------------------------------------------------------------------------

TUniCfgDlg::TUniCfgDlg(QWidget* Owner, TRegisterFrames Registration, Ref<IMapCfgStore> Cfg)
    : TCfgTreeDlg(Owner), FReg(std::move(Registration)), FCfg(std::move(Cfg)) {
  setObjectName("UniCfgDlg");
  FormStorage().SetSection("TUniCfgDlg");
  setWindowTitle("Nastavení");
  setMinimumSize(650, 363);
  resize(740, 336);
  FMainPnl = new QWidget;
  FMainPnl->setObjectName("MainPnl");
  auto* split = new QSplitter(this);
  split->addWidget(FTree);
  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(FMainPnl, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(FOKBtn);
  bottom->addWidget(FCancelBtn);
  rightLayout->addLayout(bottom);
  split->addWidget(right);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);
  connect(FOKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TUniCfgDlg::Prepare() {
  SortRegistrations(FReg);
  BuildTree(FReg);
  RestoreTreeState();
}

void TUniCfgDlg::OKBtnClick() {
  Ref<IMapCfgStore> changes = NewMapCfgStorage();
  if (!CollectChanges(changes)) return;
  if (FCfg) FCfg->Merge(Ref<ICfgStorage>(changes.get()));
  accept();
}

void TUniCfgDlg::done(int Result) {
  SaveTreeState();
  TxForm::done(Result);
}

bool TUniCfgDlg::Execute(const std::string&, const TRegisterFrames& Registration, const Ref<IMapCfgStore>& Cfg) {
  TUniCfgDlg dlg(MainForm(), Registration, Cfg);
  dlg.Prepare();
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace korvi
