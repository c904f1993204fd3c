#include "layers/grf/codes/Br_CodeBook.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLayout>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <limits>

#include "base/R_Conv.h"
#include "base/R_Strings.h"
#include <QFile>
#include "config/Ed_InputEdit.h"
#include "config/M_Cfg.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Graphics.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/R_WaitCursor.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

constexpr const char* BaseCaption = "Číselníky interních databází";
// The empty list of a folder: a condition no item meets (the filter language has no constant
// for it).
constexpr const char* NoItems = "(ParentCode = 0) and (ParentCode <> 0)";
// Pictures of items are kept small: a greater side above this is offered to be reduced.
constexpr int PictureSide = 350;

TWizardField Column(const char* Name, TWizardVisible Visible, const char* Index = "") {
  TWizardField f;
  f.Name = Name;
  f.Visible = Visible;
  f.LinkIndex = Index;
  return f;
}

// One step of the change archive on the code-book table's database, closed however it ends.
class TBrwArchiveBlock {
public:
  TBrwArchiveBlock(const std::string& Caption, const std::string& Database) : FArchive(TablesArchive()) {
    if (FArchive) FArchive->MemoryBegin(Caption, {Database}, 0, 0);
  }
  ~TBrwArchiveBlock() {
    if (FArchive) FArchive->MemoryEnd();
  }
  TBrwArchiveBlock(const TBrwArchiveBlock&) = delete;
  TBrwArchiveBlock& operator=(const TBrwArchiveBlock&) = delete;

private:
  Ref<IArchiveMgr> FArchive;
};

int JpegQuality() {
  Ref<IMapInterface> reg = MapInterface();
  Ref<IMapCfgMgr> cfg = reg ? QueryInterface<IMapCfgMgr>(reg->Cfg()) : nullptr;
  const int q = cfg ? cfg->JpegQuality() : 0;
  return q > 0 ? q : 75;
}

// The format of a picture's bytes ("png", "jpeg", ...), empty when no reader knows it.
std::string PictureFormat(const TBytes& Bytes) {
  QByteArray data(reinterpret_cast<const char*>(Bytes.data()), static_cast<int>(Bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader::imageFormat(&buffer).toStdString();
}

std::string FormatOfExtension(const std::string& FileName) {
  std::string ext = QFileInfo(Q(FileName)).suffix().toLower().toStdString();
  if (ext == "jpg") ext = "jpeg";
  if (ext == "tif") ext = "tiff";
  return ext;
}

TBytes ImageBytes(const QImage& Image, const std::string& Format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray::fromStdString(Format));
  if (Format == "jpeg") writer.setQuality(JpegQuality());
  if (!writer.write(Image)) return {};
  return TBytes(data.begin(), data.end());
}

}  // namespace

const TWizardFields CodeBookWizardFields = [] {
  TWizardFields r;
  r.push_back(Column("CodeBookName", wvNever));
  r.push_back(Column("CodeBookCaption", wvNever));
  r.push_back(Column("Order", wvShow, "Order"));
  r.back().DefaultIndex = true;
  r.push_back(Column("ParentCode", wvNever));
  r.push_back(Column("Code", wvShow, "Code"));
  r.push_back(Column("Text", wvShow, "Text"));
  r.push_back(Column("ChildrenCount", wvShow));
  r.push_back(Column("Fixed", wvNever));
  r.push_back(Column("Active", wvShow));
  r.push_back(Column("Picture", wvShow));
  r.push_back(Column("Data", wvNever));
  r.push_back(Column("DataAsText", wvHide));
  r.push_back(Column("CreationTime", wvHide));
  r.back().DataType = wtCreationTime;
  r.push_back(Column("CreationUser", wvHide));
  r.back().DataType = wtCreationUser;
  r.push_back(Column("UpdateTime", wvHide));
  r.back().DataType = wtUpdateTime;
  r.push_back(Column("UpdateUser", wvHide));
  r.back().DataType = wtUpdateUser;
  return r;
}();

TCodeBookBrw::TCodeBookBrw(QWidget* Owner, Ref<IGrfAppInterfaceEx> App, Ref<ICodeBookTableMgr> Shared,
                           Ref<ILockMgr> Locks)
    : TBrowserDlg(Owner), FApp(std::move(App)), FShared(std::move(Shared)), FLocks(std::move(Locks)) {
  setObjectName("CodeBookBrw");
  setWindowTitle(QString::fromUtf8("Správce databázových číselníků"));
  resize(900, 560);

  // The tree of code books to the left of the list.
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setHeaderHidden(true);
  FTree->setColumnCount(1);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("FlatSplitter1");
  if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
    const int at = box->indexOf(Grid());
    box->removeWidget(Grid());
    splitter->addWidget(FTree);
    splitter->addWidget(Grid());
    splitter->setStretchFactor(1, 1);
    box->insertWidget(at, splitter, 1);
  }
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { NodeFocused(); });

  // Hooks of the editing: the application's item dialog and the program's input dialogs unless
  // the caller answers them.
  Hooks.Edit = [this](TCodeBookAction Action, TCodeBookRec& Rec, const std::string& Caption) {
    return FApp && FApp->CodeBookEdit(Action == cbaInsert ? dbaCreate : dbaDbEdit, Rec, Caption);
  };
  Hooks.CanDelete = [this](const TCodeBookRec& Rec) { return !FApp || FApp->CanDeleteCodeBookItem(Rec); };
  Hooks.AskSubstitute = [](std::int64_t Code, std::int64_t& Substitute) {
    TInputEditDlg dlg(MainForm());
    std::int64_t code = Code;
    dlg.AddInt64("Smazat položku s kódem", 80, code, std::numeric_limits<std::int64_t>::min(),
                 std::numeric_limits<std::int64_t>::max(), 1, "", ipReadOnly);
    dlg.AddInt64("náhradní kód", 80, Substitute, std::numeric_limits<std::int64_t>::min(),
                 std::numeric_limits<std::int64_t>::max(), 1, "", ipFocused);
    return dlg.Execute("Přečíslování číselníku");
  };
  Hooks.AskChangesFile = [](std::string& Name) {
    TInputEditDlg dlg(MainForm());
    dlg.AddString("Soubor změn", 160, Name, 0, 0, "", ipRequired);
    return dlg.Execute("Nahrát změny kódů do souboru?");
  };
  Hooks.AskOverwrite = [](const std::string& Name, int Count) {
    TInputEditDlg dlg(MainForm());
    bool overwrite = true, add = false;
    dlg.AddRadio("nalezeno " + std::to_string(Count) + " změn", 100, overwrite, "Přepsat?", 0);
    dlg.AddRadio("", 100, add, "Přidat?", 0);
    if (!dlg.Execute("Soubor " + Name)) return ccfCancel;
    return overwrite ? ccfOverwrite : ccfAdd;
  };
  TCodeBookEditorHooks forward;
  forward.Edit = [this](TCodeBookAction A, TCodeBookRec& R, const std::string& C) { return Hooks.Edit && Hooks.Edit(A, R, C); };
  forward.AskSubstitute = [this](std::int64_t C, std::int64_t& S) { return Hooks.AskSubstitute && Hooks.AskSubstitute(C, S); };
  forward.CanDelete = [this](const TCodeBookRec& R) { return !Hooks.CanDelete || Hooks.CanDelete(R); };
  forward.AskChangesFile = [this](std::string& N) { return Hooks.AskChangesFile && Hooks.AskChangesFile(N); };
  forward.AskOverwrite = [this](const std::string& N, int C) {
    return Hooks.AskOverwrite ? Hooks.AskOverwrite(N, C) : ccfCancel;
  };
  FEditor = std::make_unique<TCodeBookEditor>(FShared, FLocks, std::move(forward));

  AskOpenPicture = [this](std::string& FileName) {
    const QString f = QFileDialog::getOpenFileName(
        this, QString::fromUtf8("Nahrát obrázek"), QString(),
        QString::fromUtf8("Všechny obrázky (*.bmp *.png *.gif *.jpg *.jpeg *.tif *.tiff *.ico);;Všechny soubory (*)"));
    if (f.isEmpty()) return false;
    FileName = f.toStdString();
    return true;
  };
  AskSavePicture = [this](const std::string& Text, const std::string& Extension, std::string& FileName) {
    const QString f = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("Uložit obrázek"), Q(Text + "." + Extension),
        QString::fromUtf8("BMP (*.bmp);;PNG (*.png);;GIF (*.gif);;JPEG (*.jpg *.jpeg);;TIFF (*.tif *.tiff)"));
    if (f.isEmpty()) return false;
    FileName = f.toStdString();
    return true;
  };
  AskReduce = [] {
    return MapMsgConfirm("Databázové číselníky\\Zmenšení připojovaného obrázku", "Obrázek je příliš veliký - zmenšit jej?",
                         false);
  };
  AskQuestion = [](std::string& Question) { return MessageQuestion(Question); };
  ChooseOldTable = [this](TJivFullName& Table) {
    Table = TJivFullName::Make(FShared ? FShared->FetchDatabaseName() : std::string(), "", "");
    return TOpenTableDlg::Execute("applic", Table, false, TjivFileTypes{ftCodeBook}, true, false);
  };
  AskCsvFile = [this](std::string& FileName) {
    return AskExportFile("Comma-separated values (*.csv)|*.csv|All files (*.*)|*.*", FileName);
  };

  // The commands on the browser's toolbar.
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  tb->addAction(NewAction("mniImport", "Import ze staršího číselníku", "Import ze staršího číselníku",
                          [this] { ImportClick(); }));
  FExportMenu = new QMenu(this);
  FExportMenu->addAction(NewAction("ExportOneCsvBtn", "Vybraný číselník", "Vyexportovat vybraný číselník do formátu CSV",
                                   [this] { ExportClick(); }));
  FExportMenu->addAction(NewAction("ExportAllCsvBtn", "Všechny číselníky",
                                   "Vyexportovat všechny číselníky do formátu CSV", [this] { ExportAllClick(); }));
  FExportMnu = NewAction("ExportMnu", "Exportovat sestavu", "", nullptr);
  FExportMnu->setMenu(FExportMenu);
  tb->addAction(FExportMnu);
  if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(FExportMnu))) b->setPopupMode(QToolButton::InstantPopup);
  tb->addSeparator();
  tb->addAction(NewAction("InsertBtn", "Přidat", "Přidat položku číselníku", [this] { InsertClick(); }));
  tb->addAction(NewAction("EditBtn", "Upravit", "Upravit položku číselníku", [this] { EditClick(); }));
  tb->addAction(NewAction("DeleteBtn", "Zrušit", "Zrušit položku číselníku", [this] { DeleteClick(); }));
  tb->addAction(NewAction("DataEditBtn", "Data edit", "Další údaje", [this] { DataEditClick(); }));
  tb->addSeparator();
  tb->addAction(NewAction("PicLoadBtn", "Nahrát", "Nahrát obrázek", [this] { PicLoadClick(); }));
  tb->addAction(NewAction("PicSaveBtn", "Uložit", "Uložit obrázek", [this] { PicSaveClick(); }));
  tb->addAction(NewAction("PicDeleteBtn", "Vymazat", "Vymazat obrázek", [this] { PicDeleteClick(); }));
  tb->addSeparator();
  tb->addAction(NewAction("LevelBackBtn", "Zpět na vyšší úroveň", "Zpět na vyšší úroveň", [this] { LevelBackClick(); }));
  tb->addAction(NewAction("LevelUpBtn", "Přejít na vnořenou úroveň číselníku", "Přejít na vnořenou úroveň číselníku",
                          [this] { LevelUpClick(); }));
  tb->addSeparator();
  tb->addAction(NewAction("TopBtn", "Přesunout položku na první místo", "Přesunout položku na první místo",
                          [this] { MoveClick(true, true); }));
  tb->addAction(NewAction("UpBtn", "Přesunout položku nahoru", "Přesunout položku nahoru", [this] { MoveClick(true, false); }));
  tb->addAction(NewAction("DownBtn", "Přesunout položku dolů", "Přesunout položku dolů", [this] { MoveClick(false, false); }));
  tb->addAction(NewAction("BottomBtn", "Přesunout položku na poslední místo", "Přesunout položku na poslední místo",
                          [this] { MoveClick(false, true); }));

  // The popup of the tree and the list: the item commands under their own names.
  FMenu = new QMenu(this);
  FMenu->setObjectName("Menu");
  FMenu->addSeparator();
  struct TMenuItem {
    const char* Name;
    const char* Caption;
    const char* Button;
  };
  for (const TMenuItem& m : {TMenuItem{"EditMnu", "Upravit položku", "EditBtn"}, TMenuItem{"InsertMnu", "Přidat položku", "InsertBtn"},
                             TMenuItem{"DeleteMnu", "Zrušit položku", "DeleteBtn"}, TMenuItem{"", "", ""},
                             TMenuItem{"PicLoadMnu", "Nahrát obrázek", "PicLoadBtn"},
                             TMenuItem{"PicSaveMnu", "Uložit obrázek", "PicSaveBtn"},
                             TMenuItem{"PicDeleteMnu", "Vymazat obrázek", "PicDeleteBtn"}}) {
    if (!*m.Name) {
      FMenu->addSeparator();
      continue;
    }
    QAction* button = Action(m.Button);
    QAction* item = NewAction(m.Name, m.Caption, "", [button] { button->trigger(); });
    FMenu->addAction(item);
  }
  for (QWidget* w : {static_cast<QWidget*>(FTree), static_cast<QWidget*>(Grid())}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& P) {
      UpdateActions();
      FMenu->popup(w->mapToGlobal(P));
    });
  }
  // Typing in the list searches the listed level by the list's order (the search constants keep
  // the code book and the parent fixed).
  Grid()->SetIncrementalSearch(isAll);
  // A double click edits the item instead of choosing it.
  disconnect(Grid(), &QAbstractItemView::doubleClicked, this, nullptr);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    UpdateActions();
    if (Action("EditBtn")->isEnabled()) EditClick();
  });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
  // Inactive items are listed in grey.
  Grid()->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, TVTPaintTextInfo& Info) {
    const void* data = nullptr;
    if (Grid()->GetRecordPointer(Node, data) && data && !static_cast<const TCodeBookBuf*>(data)->Active)
      Info.Color = clGray;
  };
  // The hint of a row names the item, so that the application's picture hint shows its picture.
  Grid()->OnGetHint = [this](TcrCustomTreeView*, PVirtualNode Node, int, std::string& Hint) {
    const TCodeBookNode* node = FocusedNode();
    const void* data = nullptr;
    if (!node || !node->IsCodeBook() || !Grid()->GetRecordPointer(Node, data) || !data) return;
    Hint = "%CODEBOOK:" + node->Name + ":" + std::to_string(static_cast<const TCodeBookBuf*>(data)->Code);
  };
  // Another order of the list: the store's cached code books are read again; the commands follow
  // once the list has re-read its records.
  Grid()->OnChangeIndex = [this](const std::string&) {
    if (Grid()->DataSource()) RangeApply(Grid()->DataSource());
    if (FShared) FShared->UpdateAll();
    QTimer::singleShot(0, this, [this] { UpdateActions(); });
  };
}

TCodeBookBrw::~TCodeBookBrw() = default;

QAction* TCodeBookBrw::NewAction(const char* Name, const char* Caption, const char* Hint, std::function<void()> Run) {
  auto* a = new QAction(Q(Caption), this);
  a->setObjectName(Name);
  if (*Hint) {
    a->setToolTip(Q(Hint));
    a->setStatusTip(Q(Hint));
  }
  if (Run)
    connect(a, &QAction::triggered, this, [this, Run = std::move(Run)] {
      try {
        Run();
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        ShowDialogException("TCodeBookBrw", e);
      }
      UpdateActions();
    });
  FActions[Name] = a;
  return a;
}

QAction* TCodeBookBrw::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

// --- opening ---------------------------------------------------------------------------------------------

void TCodeBookBrw::Execute() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  Ref<IMapInterface> reg = MapInterface();
  Ref<IDbToolsMgr> tools = reg ? reg->DbTools() : nullptr;
  Ref<ICodeBookTableMgr> shared = tools ? QueryInterface<ICodeBookTableMgr>(tools->CodeBookMgr()) : nullptr;
  if (!app || !shared) return;
  TJivError error;
  Ref<ICodeBookTableMgr> list = TCodeBookMgr::Open(shared->FetchDatabaseName(), shared->FetchTableName(),
                                                   shared->FetchPassword(), true, error);
  if (!list) {
    MessageJivTableError(shared->FetchDatabaseName(), shared->FetchTableName(), JivErrorText(error));
    return;
  }
  {
    TCodeBookBrw dlg(MainForm(), app, shared, GrfLockMgr());
    dlg.FList = list;
    dlg.InternalExecute(list->FetchDataSource(), CodeBookWizardFields, "CodeBook", "", BaseCaption);
  }
  shared->UpdateAll();
  app->DoRegisterStyles();
}

bool TCodeBookBrw::Open(const Ref<ICodeBookTableMgr>& List) {
  FList = List;
  if (!FList) return false;
  Show(FList->FetchDataSource(), CodeBookWizardFields, "CodeBook", "", BaseCaption);
  return FDataSource != nullptr;
}

void TCodeBookBrw::Close() {
  Hide();
  FList = nullptr;
}

void TCodeBookBrw::showEvent(QShowEvent* Event) {
  const bool first = !Event->spontaneous() && !FShown;
  if (first) {
    BuildTree();
    // No code book is chosen on entry: the list stays empty until a node has the focus (and the
    // list's stored order is applied to no rows).
    if (FDataSource) FDataSource->FilterApply("CodeBook", NoItems);
  }
  TBrowserDlg::showEvent(Event);
  if (first) {
    FShown = true;
    if (!FSavedPath.empty()) FocusPath(FSavedPath);
    FTree->setFocus();
    UpdateActions();
  }
}

void TCodeBookBrw::hideEvent(QHideEvent* Event) {
  if (FShown) {
    FShown = false;
    StoreSortOrder();
  }
  TBrowserDlg::hideEvent(Event);
}

void TCodeBookBrw::StoreSortOrder() {
  if (!FShared || !Grid()->DataSource()) return;
  const std::string index = Grid()->DataSource()->GetActiveIndex();
  FShared->SetSortOrder(SameText(index, "Code") ? dsoCode : SameText(index, "Text") ? dsoText : dsoOrder);
}

void TCodeBookBrw::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::LoadConfiguration(Cfg, Section);
  FSavedPath = Cfg.ReadString(Section, "CodeBookTree", "");
}

void TCodeBookBrw::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::SaveConfiguration(Cfg, Section);
  Cfg.WriteString(Section, "CodeBookTree", FocusedPath());
}

// --- the tree --------------------------------------------------------------------------------------------

void TCodeBookBrw::BuildTree() {
  std::vector<TGrfAppCodeBookRec> books;
  if (FApp)
    for (int i = 0; i < FApp->CodeBookCount(); ++i) books.push_back(FApp->GetCodeBook(i));
  FRoot = BuildCodeBookTree(books);
  const QSignalBlocker block(FTree);
  FTree->clear();
  for (const auto& c : FRoot->Children) {
    auto* item = new QTreeWidgetItem(FTree);
    AddNodes(item, *c);
  }
  FTree->sortItems(0, Qt::AscendingOrder);
}

void TCodeBookBrw::AddNodes(QTreeWidgetItem* Item, const TCodeBookNode& Node) {
  Item->setText(0, Q(Node.Text));
  Item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&Node)));
  for (const auto& c : Node.Children) AddNodes(new QTreeWidgetItem(Item), *c);
}

const TCodeBookNode* TCodeBookBrw::FocusedNode() const {
  QTreeWidgetItem* item = FTree->currentItem();
  return item ? reinterpret_cast<const TCodeBookNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

std::string TCodeBookBrw::FocusedPath() const {
  std::string path;
  for (QTreeWidgetItem* i = FTree->currentItem(); i; i = i->parent())
    path = path.empty() ? i->text(0).toStdString() : i->text(0).toStdString() + "\\" + path;
  return path;
}

bool TCodeBookBrw::FocusPath(const std::string& Path) {
  QTreeWidgetItem* cur = nullptr;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type p = Path.find('\\', start);
    const QString seg = Q(Path.substr(start, p == std::string::npos ? std::string::npos : p - start));
    QTreeWidgetItem* next = nullptr;
    const int n = cur ? cur->childCount() : FTree->topLevelItemCount();
    for (int i = 0; i < n && !next; ++i) {
      QTreeWidgetItem* c = cur ? cur->child(i) : FTree->topLevelItem(i);
      if (c->text(0) == seg) next = c;
    }
    if (!next) return false;
    cur = next;
    if (p == std::string::npos) break;
    start = p + 1;
  }
  for (QTreeWidgetItem* i = cur->parent(); i; i = i->parent()) i->setExpanded(true);
  FTree->setCurrentItem(cur);
  return true;
}

void TCodeBookBrw::NodeFocused() {
  FLevel = 0;
  FParentCode = 0;
  ApplyLevel();
  RestartRecordCounter();
  UpdateActions();
}

// The window's caption and the list's filter for the node and the level.
void TCodeBookBrw::ApplyLevel() {
  const TCodeBookNode* node = FocusedNode();
  if (!node || !node->IsCodeBook()) {
    setWindowTitle(Q(BaseCaption));
    SetSearchConstants("", "");
    Grid()->FilterApply("CodeBook", NoItems);
    return;
  }
  const std::string path = FShared ? FShared->GetCodePathText(node->Name, " - ", FParentCode) : std::string();
  setWindowTitle(Q(JoinWithSeparator(std::string(BaseCaption) + " - " + node->Text, FParentCode == 0 ? "" : path,
                                     " - ")));
  SetSearchConstants(node->Name, std::to_string(FParentCode));
  Grid()->FilterApply("CodeBook", CodeBookLevelFilter(node->Name, FParentCode));
}

// The list's indexes begin with the code book's name and the parent (the code index with the name
// only): the incremental search keeps those fixed, so what the user types searches the text, the
// order or the code of the listed level.
void TCodeBookBrw::SetSearchConstants(const std::string& Name, const std::string& Parent) {
  const Ref<IjivDataSource> source = Grid()->DataSource();
  TWizardFields wizards = Grid()->Wizards();
  if (!source || wizards.empty()) return;
  bool changed = false;
  for (TWizardField& w : wizards) {
    const std::string value = SameText(w.Name, "CodeBookName") ? Name : SameText(w.Name, "ParentCode") ? Parent : w.SearchConst;
    if (value != w.SearchConst) {
      w.SearchConst = value;
      changed = true;
    }
  }
  // The list's rows are read again by the filter that follows.
  if (changed) Grid()->Activate(source, wizards, false);
}

// --- the list --------------------------------------------------------------------------------------------

std::vector<std::int64_t> TCodeBookBrw::ListedCodes() {
  std::vector<std::int64_t> codes;
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) {
    const void* data = nullptr;
    if (Grid()->GetRecordPointer(n, data) && data) codes.push_back(static_cast<const TCodeBookBuf*>(data)->Code);
  }
  return codes;
}

bool TCodeBookBrw::FocusCode(std::int64_t Code) {
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) {
    const void* data = nullptr;
    if (Grid()->GetRecordPointer(n, data) && data && static_cast<const TCodeBookBuf*>(data)->Code == Code) {
      Grid()->SetFocusedNode(n);
      return true;
    }
  }
  return false;
}

bool TCodeBookBrw::SelectedItem(TCodeBookRec& Rec) {
  const TCodeBookNode* node = FocusedNode();
  const void* data = nullptr;
  if (!node || !node->IsCodeBook() || !FShared || !Grid()->GetRecordPointer(Grid()->FocusedNode(), data) || !data)
    return false;
  return FShared->Read(node->Name, static_cast<const TCodeBookBuf*>(data)->Code, Rec);
}

void TCodeBookBrw::Refresh(std::int64_t Code) {
  if (FShared) FShared->UpdateAll();
  Grid()->RereadRecords();
  FocusCode(Code);
  // An added or deleted item changes the count of the level.
  RestartRecordCounter();
  UpdateActions();
}

bool TCodeBookBrw::EditRight() const {
  const TCodeBookNode* node = FocusedNode();
  return node && node->IsCodeBook() && !node->ReadOnly &&
         const_cast<TCodeBookBrw*>(this)->HasRight(CodeBookEditRight(node->Caption));
}

void TCodeBookBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const TCodeBookNode* node = FocusedNode();
  const bool book = node && node->IsCodeBook();
  TCodeBookRec rec;
  const bool selected = book && SelectedItem(rec);
  const bool right = EditRight();
  const bool byOrder = Grid()->DataSource() && SameText(Grid()->DataSource()->GetActiveIndex(), "Order");
  int index = -1, count = 0;
  if (selected && FShared) {
    index = FShared->GetCodeIndex(node->Name, FParentCode, rec.Code);
    count = FShared->GetCount(node->Name, FParentCode);
  }
  auto set = [this](const char* Name, bool On) {
    if (QAction* a = Action(Name)) a->setEnabled(On);
  };
  set("InsertBtn", right);
  set("EditBtn", right && selected && !rec.Fixed);
  set("DeleteBtn", right && selected && !rec.Fixed);
  // The further data belong to the application: without its editor the command is not offered.
  Action("DataEditBtn")->setVisible(static_cast<bool>(DataEdit));
  set("DataEditBtn", right && selected && DataEdit && FApp && FApp->CodeBookDataEnabled(node->Name, rec.Fixed));
  set("PicLoadBtn", right && selected);
  set("PicSaveBtn", right && selected && !rec.Picture.empty());
  set("PicDeleteBtn", right && selected && !rec.Picture.empty());
  set("LevelBackBtn", book && FLevel > 0);
  set("LevelUpBtn", selected && FLevel < node->MaxLevel && rec.Code > 0);
  set("TopBtn", byOrder && selected && index > 0);
  set("UpBtn", byOrder && selected && index > 0);
  set("DownBtn", byOrder && selected && index >= 0 && index < count - 1);
  set("BottomBtn", byOrder && selected && index >= 0 && index < count - 1);
  for (const auto& [menu, button] : std::map<std::string, std::string>{{"EditMnu", "EditBtn"},
                                                                        {"InsertMnu", "InsertBtn"},
                                                                        {"DeleteMnu", "DeleteBtn"},
                                                                        {"PicLoadMnu", "PicLoadBtn"},
                                                                        {"PicSaveMnu", "PicSaveBtn"},
                                                                        {"PicDeleteMnu", "PicDeleteBtn"}})
    set(menu.c_str(), Action(button)->isEnabled());
  if (!node)
    for (auto& [name, a] : FActions)
      if (name != "ExportMnu" && name != "ExportAllCsvBtn" && name != "mniImport") a->setEnabled(false);
  // The list's own export is the code books' CSV export here.
  ExportAction()->setVisible(false);
  const bool csv = HasRight(JoinPathParts({"Brw", "Export", "Csv"}));
  FExportMnu->setVisible(csv);
  FExportMnu->setEnabled(csv);
  set("ExportOneCsvBtn", csv && selected);
  set("ExportAllCsvBtn", csv);
}

TReportVariables TCodeBookBrw::GetReportVariables(const Ref<IjivDataSource>& DataSource) {
  TReportVariables v = TBrowserDlg::GetReportVariables(DataSource);
  if (const TCodeBookNode* node = FocusedNode()) v.push_back({"Seznam", "Název číselníku", node->Text});
  return v;
}

// --- commands --------------------------------------------------------------------------------------------

std::string TCodeBookBrw::NodeLockMsg(std::int64_t Code, const char* Sep) const {
  const TCodeBookNode* node = FocusedNode();
  return "Číselník " + (node ? node->Text : std::string()) + " kód " + std::to_string(Code) + Sep +
         (FLocks ? FLocks->LastMsg() : std::string());
}

void TCodeBookBrw::WriteInBlock(const std::string& Caption, const std::vector<TCodeBookRec>& Items) {
  TBrwArchiveBlock block(Caption, FShared->FetchDatabaseName());
  for (const TCodeBookRec& r : Items)
    if (!FShared->Write(r)) MessageError("Chyba při zápisu položky číselníku");
}

void TCodeBookBrw::InsertClick() {
  const TCodeBookNode* node = FocusedNode();
  if (!node || !Action("InsertBtn")->isEnabled()) return;
  const std::vector<std::int64_t> before = ListedCodes();
  FEditor->ParentCode = FParentCode;
  if (!FEditor->Insert(*node)) return;
  Grid()->RereadRecords();
  for (std::int64_t c : ListedCodes())
    if (std::find(before.begin(), before.end(), c) == before.end()) {
      Refresh(c);
      return;
    }
  Refresh(0);
}

void TCodeBookBrw::EditClick() {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !Action("EditBtn")->isEnabled() || !SelectedItem(rec)) return;
  const std::vector<std::int64_t> before = ListedCodes();
  FEditor->ParentCode = FParentCode;
  if (!FEditor->EditItem(*node, rec)) return;
  Grid()->RereadRecords();
  std::int64_t focus = rec.Code;
  for (std::int64_t c : ListedCodes())
    if (std::find(before.begin(), before.end(), c) == before.end()) focus = c;
  Refresh(focus);
}

void TCodeBookBrw::DeleteClick() {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !Action("DeleteBtn")->isEnabled() || !SelectedItem(rec)) return;
  FEditor->ParentCode = FParentCode;
  if (FEditor->DeleteItem(*node, rec)) Refresh(0);
}

void TCodeBookBrw::DataEditClick() {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !DataEdit || !SelectedItem(rec)) return;
  const std::string db = FShared->FetchDatabaseName(), table = FShared->FetchTableName();
  const TGrfIdt idt = CodeBookLockIdt(node->Name, rec.Code);
  if (!FLocks || !FLocks->Acquire(db, table, idt, "editace dalších údajů položky číselníku", false)) {
    MessageWarning(NodeLockMsg(rec.Code, "  "));
    return;
  }
  try {
    if (DataEdit(node->Name, rec.Code, rec.Data)) {
      WriteInBlock("editace dalších údajů položky číselníku", {rec});
      Refresh(rec.Code);
    }
  } catch (...) {
    if (!FLocks->Release(db, table, idt)) MessageError(NodeLockMsg(rec.Code, " "));
    throw;
  }
  if (!FLocks->Release(db, table, idt)) MessageError(NodeLockMsg(rec.Code, " "));
}

void TCodeBookBrw::PicLoadClick() {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !SelectedItem(rec)) return;
  const std::string db = FShared->FetchDatabaseName(), table = FShared->FetchTableName();
  const TGrfIdt idt = CodeBookLockIdt(node->Name, rec.Code);
  if (!FLocks || !FLocks->Acquire(db, table, idt, "nahrání obrázku číselníku", false)) {
    MessageWarning(NodeLockMsg(rec.Code, "  "));
    return;
  }
  auto release = [&] {
    if (!FLocks->Release(db, table, idt)) MessageError(NodeLockMsg(rec.Code, "  "));
  };
  try {
    std::string file;
    if (AskOpenPicture && AskOpenPicture(file)) {
      TWaitCursor wait;
      QImageReader reader(Q(file));
      const std::string format = reader.format().toStdString();
      QImage image = reader.read();
      if (image.isNull()) {
        MessageError("Obrázek " + file + " nelze načíst");
      } else {
        QFile in(Q(file));
        TBytes bytes;
        if (in.open(QIODevice::ReadOnly)) {
          const QByteArray all = in.readAll();
          bytes.assign(all.begin(), all.end());
        }
        const int side = std::max(image.width(), image.height());
        if (side > PictureSide && AskReduce && AskReduce()) {
          const double f = static_cast<double>(PictureSide) / side;
          image = image.scaled(static_cast<int>(image.width() * f + 0.5), static_cast<int>(image.height() * f + 0.5),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          bytes = ImageBytes(image, format.empty() ? "png" : format);
        }
        // The item keeps the code book's whole caption, as every other write of the browser does.
        rec.CodeBookCaption = node->Caption;
        rec.Picture = bytes;
        WriteInBlock("nahrání obrázku číselníku", {rec});
        Refresh(rec.Code);
      }
    }
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TCodeBookBrw::PicSaveClick() {
  TCodeBookRec rec;
  if (!SelectedItem(rec) || rec.Picture.empty()) return;
  std::string format = PictureFormat(rec.Picture);
  const std::string ext = format == "jpeg" ? "jpg" : format.empty() ? "bmp" : format;
  std::string file;
  if (!AskSavePicture || !AskSavePicture(rec.Text, ext, file)) return;
  TWaitCursor wait;
  const std::string wanted = FormatOfExtension(file);
  TBytes out = rec.Picture;
  if (!wanted.empty() && wanted != format) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(rec.Picture.data()), static_cast<int>(rec.Picture.size()));
    out = ImageBytes(image, wanted);
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!f || out.empty()) MessageError("Obrázek nelze uložit do souboru " + file);
}

void TCodeBookBrw::PicDeleteClick() {
  TCodeBookRec rec;
  if (!SelectedItem(rec) || rec.Picture.empty()) return;
  std::string question = "Smazat obrázek?";
  if (!AskQuestion || !AskQuestion(question)) return;
  if (!FLocks || !FLocks->Unlocked(FShared->FetchDatabaseName(), FShared->FetchTableName(),
                                   CodeBookLockIdt(rec.CodeBookName, rec.Code), false)) {
    MessageWarning("Číselník " + rec.CodeBookCaption + " kód " + std::to_string(rec.Code) + " " +
                   (FLocks ? FLocks->LastMsg() : std::string()));
    return;
  }
  rec.Picture.clear();
  WriteInBlock("mazání obrázku číselníku", {rec});
  Refresh(rec.Code);
}

void TCodeBookBrw::LevelUpClick() {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !Action("LevelUpBtn")->isEnabled() || !SelectedItem(rec)) return;
  FParentCode = rec.Code;
  ++FLevel;
  ApplyLevel();
  UpdateActions();
  RestartRecordCounter();
}

void TCodeBookBrw::LevelBackClick() {
  const TCodeBookNode* node = FocusedNode();
  if (!node || FLevel <= 0) return;
  const std::int64_t old = FParentCode;
  FParentCode = FShared->GetParentCode(node->Name, old);
  --FLevel;
  ApplyLevel();
  // The item that was the parent is focused.
  FocusCode(old);
  UpdateActions();
  RestartRecordCounter();
}

void TCodeBookBrw::MoveClick(bool Up, bool ToEnd) {
  const TCodeBookNode* node = FocusedNode();
  TCodeBookRec rec;
  if (!node || !SelectedItem(rec)) return;
  if (ToEnd) {
    rec.Order = FShared->FreeOrder(node->Name, rec.ParentCode, !Up);
    WriteInBlock("zmena pořadí číselníku", {rec});
    Refresh(rec.Code);
    return;
  }
  // The neighbour in the order among the items of the same parent.
  TCodeBookRecs all;
  if (!FShared->Read(node->Name, all)) return;
  std::vector<TCodeBookRec> level;
  for (const TCodeBookRec& r : all)
    if (r.ParentCode == rec.ParentCode && SameText(r.CodeBookName, rec.CodeBookName)) level.push_back(r);
  std::stable_sort(level.begin(), level.end(), [](const TCodeBookRec& A, const TCodeBookRec& B) { return A.Order < B.Order; });
  auto it = std::find_if(level.begin(), level.end(), [&](const TCodeBookRec& r) { return r.Code == rec.Code; });
  if (it == level.end()) return;
  if (Up ? it == level.begin() : std::next(it) == level.end()) return;
  TCodeBookRec other = Up ? *std::prev(it) : *std::next(it);
  std::swap(rec.Order, other.Order);
  WriteInBlock("zmena pořadí číselníku", {rec, other});
  Refresh(rec.Code);
}

void TCodeBookBrw::ExportAllClick() {
  std::string file = "ciselniky.csv";
  if (!AskCsvFile || !AskCsvFile(file)) return;
  ExportAllCodeBooksCsv(file, FShared);
}

void TCodeBookBrw::ImportClick() {
  TJivFullName table;
  if (!ChooseOldTable || !ChooseOldTable(table)) return;
  TJivError error;
  Ref<ICodeBookTableMgr> old = TCodeBookMgr::Open(table.DatabaseName, table.TableName, table.Password, false, error);
  if (!old) {
    MessageJivTableError(table.DatabaseName, table.TableName, JivErrorText(error));
    return;
  }
  ImportFrom(old);
}

void TCodeBookBrw::ImportFrom(const Ref<ICodeBookTableMgr>& Old) {
  if (!Old || !FShared || !FApp) return;
  const int books = FApp->CodeBookCount();
  ProgressStart(pmProgress, books, "Import starého číselníku", "Chcete skutečně přerušit průběh?");
  {
    TBrwArchiveBlock block("Import číselníku", FShared->FetchDatabaseName());
    for (int b = 0; b < books; ++b) {
      const TGrfAppCodeBookRec cb = FApp->GetCodeBook(b);
      const std::string oldName = cb.OldName.empty() ? cb.Name : cb.OldName;
      ProgressInfo(cb.Name + (oldName != cb.Name ? " (" + oldName + ")" : std::string()));
      TCodeBookRecs items;
      Old->Read(oldName, items);
      // The depth of each item in the old list (16: not joined to the root within 16 steps).
      std::map<std::int64_t, std::int64_t> parentOf;
      for (const TCodeBookRec& r : items) parentOf[r.Code] = r.ParentCode;
      auto depth = [&](const TCodeBookRec& R) {
        int d = 0;
        std::int64_t p = R.ParentCode;
        while (p != 0 && d < 16) {
          auto it = parentOf.find(p);
          if (it == parentOf.end()) return 16;
          p = it->second;
          ++d;
        }
        return d;
      };
      std::vector<std::pair<int, TCodeBookRec>> sorted;
      for (const TCodeBookRec& r : items) sorted.push_back({depth(r), r});
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
      int same = 0, changed = 0, added = 0;
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        TCodeBookRec& r = sorted[i].second;
        r.CodeBookName = cb.Name;
        r.CodeBookCaption = cb.Caption;
        if (sorted[i].first >= 16) {
          ProgressError("Položka " + std::to_string(r.Code) + " \"" + r.Text + "\" není spojena s kořenem číselníku");
          continue;
        }
        const std::int64_t none = std::numeric_limits<std::int64_t>::min();
        const std::int64_t found = FShared->GetCode(cb.Name, r.Text, none, r.ParentCode);
        if (found == r.Code) {
          ++same;
          continue;
        }
        if (found == none && !FShared->GetCodeExists(cb.Name, r.Code)) {
          ++added;
          if (!FShared->Write(r)) ProgressError("chyba při zápisu " + std::to_string(r.Code) + " " + r.Text);
          FShared->UpdateAll();
          continue;
        }
        const std::int64_t newCode = found != none ? found : FShared->FreeCode(cb.Name);
        FEditor->RecordCodeChange(cb.Name, r.Text, r.Code, newCode);
        for (std::size_t j = i + 1; j < sorted.size(); ++j)
          if (sorted[j].second.ParentCode == r.Code) sorted[j].second.ParentCode = newCode;
        ProgressWarning(FormatNumber(static_cast<double>(r.Code), 0, false) + " -> " +
                        FormatNumber(static_cast<double>(newCode), 0, false) + " (" + r.Text + ")");
        r.Code = newCode;
        r.Order = FShared->FreeOrder(cb.Name, r.ParentCode, true);
        ++changed;
        if (newCode != found) {
          if (!FShared->Write(r)) ProgressError("chyba při zápisu " + std::to_string(r.Code) + " " + r.Text);
          FShared->UpdateAll();
        }
      }
      if (same > 0) ProgressMessage("beze změn " + std::to_string(same) + " položek");
      if (changed > 0) ProgressMessage("změněno " + std::to_string(changed) + " položek");
      if (added > 0) ProgressMessage("přidáno " + std::to_string(added) + " položek");
      ProgressMessage("");
      if (ProgressInterrupted()) break;
      ProgressIncrement();
    }
  }
  ProgressDone();
  FShared->UpdateAll();
  Grid()->RereadRecords();
  UpdateActions();
}

}  // namespace korvi
