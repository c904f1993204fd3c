#include "layers/grf/codes/F_ObjLinkTable.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

// Texts compared as the user reads them: without regard to case, in the locale's order.
int CompareText(const std::string& A, const std::string& B) {
  return QString::localeAwareCompare(Q(A).toLower(), Q(B).toLower());
}

void ReportUnexpected(const std::exception& E) {
  MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", std::string("TfrmObjLinkTable"),
                      std::string(E.what())));
}

const QColor GreyText(0x80, 0x80, 0x80);
const QColor CheckOk(0, 0x80, 0);
const QColor CheckUnknown(255, 166, 166);
const QColor CheckFailed(0xFF, 0, 0);

enum TColumn { colIdent, colDatabase, colTable, colPassword, colCheck };

}  // namespace

bool TLinkTableItem::operator<(const QTreeWidgetItem& Other) const {
  const auto* o = dynamic_cast<const TLinkTableItem*>(&Other);
  if (!o) return QTreeWidgetItem::operator<(Other);
  const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
  switch (column) {
    case colIdent: return CompareText(Ident, o->Ident) < 0;
    case colDatabase: {
      const int c = CompareText(Database, o->Database);
      return c != 0 ? c < 0 : CompareText(Table, o->Table) < 0;
    }
    case colTable: return CompareText(Table, o->Table) < 0;
    default: return false;
  }
}

std::function<void(TfrmObjLinkTable&)>& TfrmObjLinkTable::RunHook() {
  static std::function<void(TfrmObjLinkTable&)> hook;
  return hook;
}

TfrmObjLinkTable::TfrmObjLinkTable(TLinkFrmType LinkType, const std::string& DatabaseName, QWidget* Owner)
    : TxForm(Owner), FLinkType(LinkType), FDatabaseName(DatabaseName) {
  setObjectName("frmObjLinkTable");
  FormStorage().SetSection("Forms\\TfrmObjLinkTable");
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("trvObjLinkTables");
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setAllColumnsShowFocus(true);
  FTree->setColumnCount(5);
  FTree->setHeaderLabels({QString::fromUtf8("Identifikátor"), QString::fromUtf8("Databáze"),
                          QString::fromUtf8("Soubor"), QString::fromUtf8("Heslo sdílení"),
                          QString::fromUtf8("Připojení")});
  FTree->setColumnWidth(colIdent, 100);
  FTree->setColumnWidth(colDatabase, 150);
  FTree->setColumnWidth(colTable, 150);
  // The narrow columns are as wide as their titles at least.
  for (int col : {int(colPassword), int(colCheck)})
    FTree->setColumnWidth(col, std::max(30, FTree->header()->sectionSizeHint(col)));
  FTree->header()->setSectionsClickable(true);
  FTree->header()->setSortIndicatorShown(true);
  FTree->header()->setSortIndicator(0, Qt::AscendingOrder);
  connect(FTree->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClicked(Column); });
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FTree, 1);
  FStatus = new QLabel(this);
  layout->addWidget(FStatus);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton("OK", this);
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });

  CreateActions();
  for (const char* n : {"actNewFile", "actAddFiles", "actEditLink", "actRemoveFiles", "actRenameLink",
                        "actReportLinkTable", "actSetDatabaseAsGrFile"})
    bar->addAction(Action(n));
  // The sharing button drops down the two password commands; it does nothing of its own.
  auto* sharing = new QMenu(this);
  sharing->addAction(Action("actSetPassword"));
  sharing->addAction(Action("actRemovePassword"));
  Action("actSharing")->setMenu(sharing);
  bar->addAction(Action("actSharing"));
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(Action("actSharing"))))
    b->setPopupMode(QToolButton::InstantPopup);

  FPopup = new QMenu(this);
  FPopup->addAction(Action("actEditLink"));
  FPopup->addAction(Action("actAddFiles"));
  FPopup->addAction(Action("actRemoveFiles"));
  FPopup->addAction(Action("actRenameLink"));
  // Two entries of the list's menu that have no operation here; they stay disabled.
  FPopup->addAction(QString::fromUtf8("Upravit paletu barev ..."))->setEnabled(false);
  FPopup->addAction(QString::fromUtf8("Upravit definice objektů ..."))->setEnabled(false);
  FPopup->addMenu(sharing)->setText(QString::fromUtf8("Heslo sdílení"));
  FPopup->addAction(Action("actReportLinkTable"));
  FPopup->addSeparator();
  FPopup->addAction(Action("actSetIdenticalDatabase"));
  FPopup->addAction(Action("actRemoveInvalidLinks"));
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdateActionStates();
    FPopup->popup(FTree->viewport()->mapToGlobal(P));
  });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActionStates(); });
  connect(FTree, &QTreeWidget::itemActivated, this, [this] {
    if (Action("actEditLink")->isEnabled()) EditLink();
  });

  AskText = [](const std::string& Title, const std::string& Field, std::string& Text, char PasswordChar) {
    TInputEditDlg dlg(MainForm());
    dlg.AddString(Field, 150, Text, 0, PasswordChar, "", ipRequired);
    return dlg.Execute(Title);
  };
  ChooseTable = [this](TJivFullName& Table, bool DatabaseLock, bool AllowCreate) {
    Ref<IjivManager> jiv = TablesJIV();
    return jiv && TOpenTableDlg::Execute(jiv->DefaultSession(), Table, DatabaseLock, TableKinds(), true, AllowCreate);
  };
  ChooseTables = [this](const std::string& Database, std::vector<TJivFullName>& Tables) {
    Ref<IjivManager> jiv = TablesJIV();
    return jiv && TOpenTableDlg::Execute(jiv->DefaultSession(), Database, Tables, false, TableKinds(), true);
  };
  UpdateFileCount();
}

TfrmObjLinkTable::~TfrmObjLinkTable() = default;

TjivFileTypes TfrmObjLinkTable::TableKinds() const {
  switch (FLinkType) {
    case linDb: return TjivFileTypes{ftExternalDatabase};
    case linDocSite: return TjivFileTypes{ftDocumentSite};
    default: return TjivFileTypes{ftGrf};
  }
}

QAction* TfrmObjLinkTable::NewAction(const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key,
                                     std::function<void()> Run) {
  auto* a = new QAction(Q(Caption), this);
  a->setObjectName(Name);
  if (*Hint) {
    a->setToolTip(Q(Hint));
    a->setStatusTip(Q(Hint));
  }
  if (!Key.isEmpty()) {
    a->setShortcut(Key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  if (Run)
    connect(a, &QAction::triggered, this, [this, Run = std::move(Run)] {
      try {
        Run();
      } catch (const EAbort&) {
      } catch (const EMsg& e) {
        MessageError(e.what());
      } catch (const std::exception& e) {
        ReportUnexpected(e);
      }
      UpdateActionStates();
    });
  addAction(a);
  FActions.push_back(a);
  return a;
}

void TfrmObjLinkTable::CreateActions() {
  NewAction("actNewFile", "", "Přidá nový soubor do tabulky definičních souborů", {}, [this] { NewFile(); })
      ->setIconText(QString::fromUtf8("Nový"));
  NewAction("actAddFiles", "Přidat soubor(y) ...", "Přidá soubory do tabulky definičních souborů",
            QKeySequence(Qt::Key_Insert), [this] { AddFiles(); });
  NewAction("actEditLink", "Změnit soubor ...", "Změní umístění vybraného souboru", {}, [this] { EditLink(); });
  NewAction("actRemoveFiles", "Odebrat soubor ...", "Odebere soubory z tabulky definičních souborů",
            QKeySequence(Qt::Key_Delete), [this] { RemoveFiles(); });
  NewAction("actRenameLink", "Přejmenovat identifikátor ...", "Přejmenuje vybraný identifikátor",
            QKeySequence(Qt::Key_F2), [this] { RenameLink(); });
  NewAction("actReportLinkTable", "Seznam definičních souborů", "Seznam definičních souborů",
            QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ReportLinkTable(); });
  NewAction("actSetIdenticalDatabase", "Nastavit databázi shodnou s databází aktivního souboru", "", {},
            [this] { SetIdenticalDatabase(); });
  NewAction("actRemoveInvalidLinks", "Odstranit neplatné odkazy", "", {}, [this] { RemoveInvalidLinks(); });
  NewAction("actSharing", "Heslo sdílení", "Heslo sdílení", {}, nullptr);
  NewAction("actSetPassword", "Nastavit heslo sdílení ...", "", {}, [this] { SetPassword(); });
  NewAction("actRemovePassword", "Odstranit heslo sdílení", "", {}, [this] { RemovePassword(); });
  NewAction("actSetDatabaseAsGrFile", "Databaze dle gr.souboru",
            "Vymaže jméno databáze (databáze bude shodná s grafickým souborem)", {},
            [this] { SetDatabaseAsGrFile(); });
  // The edit button's own hint.
  Action("actEditLink")->setToolTip(QString::fromUtf8("Změní vybraný soubor"));
}

QAction* TfrmObjLinkTable::Action(const std::string& Name) const {
  for (QAction* a : FActions)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

// --- the entry points ------------------------------------------------------------------------------

bool TfrmObjLinkTable::Execute(TLinkFrmType LinkType, const std::string& DatabaseName, const std::string& TableName,
                               const std::string& Password) {
  TLinkTableRun run;
  run.LinkType = LinkType;
  run.Database = DatabaseName;
  run.Table = TableName;
  run.Password = Password;
  run.Locks = GrfLockMgr();
  run.AskCreate = [](const std::string& Question) { return MessageQuestion(Question); };
  run.Edit = [&](const Ref<INVLinkTable>& Work) {
    TfrmObjLinkTable dlg(LinkType, DatabaseName, MainForm());
    dlg.SetWork(Work, TableName);
    if (std::function<void(TfrmObjLinkTable&)> hook = RunHook()) {
      hook(dlg);
      return dlg.result() == mrOk;
    }
    return dlg.ShowModalEx();
  };
  run.UpdateDefinition = [](const std::string& Database, const std::string& Table, TGrfKind Kind) {
    Ref<IMapObjServices> services = ObjServices();
    if (Ref<IGrfObjectCache> cache = services ? QueryInterface<IGrfObjectCache>(services->GRFCache()) : nullptr)
      cache->UpdateDefinition(Database, Table, Kind, 0, 0);
  };
  return ExecuteLinkTable(run);
}

bool TfrmObjLinkTable::Execute(TLinkFrmType LinkType, const std::string& DatabaseName,
                               const Ref<INVLinkTable>& aObjLinkTable, const std::string& TableName) {
  try {
    Ref<INVLinkTable> work = QueryInterface<INVLinkTable>(CreateMapObjectByKind(LinkTypeKind(LinkType)));
    if (!work || !aObjLinkTable) return false;
    work->SetLayerType(ltGrf);
    work->Assign(Ref<IMapObject>(aObjLinkTable));
    TfrmObjLinkTable dlg(LinkType, DatabaseName, MainForm());
    dlg.SetWork(work, TableName);
    bool ok;
    if (std::function<void(TfrmObjLinkTable&)> hook = RunHook()) {
      hook(dlg);
      ok = dlg.result() == mrOk;
    } else {
      ok = dlg.ShowModalEx();
    }
    if (!ok) return false;
    aObjLinkTable->Assign(Ref<IMapObject>(work));
    return true;
  } catch (const EMsg& e) {
    MessageError(e.what());
  } catch (const std::exception& e) {
    ReportUnexpected(e);
  }
  return false;
}

void TfrmObjLinkTable::SetWork(const Ref<INVLinkTable>& Work, const std::string& TableName) {
  FWork = Work;
  FTableName = TableName;
  setWindowTitle(Q("Tabulka " + TypeName() + (FTableName.empty() ? std::string() : " – " + FTableName)));
  FTree->clear();
  FTree->setUpdatesEnabled(false);
  if (FWork)
    for (int i = 0; i < FWork->LinkCount(); ++i)
      AddLinkNode(FWork->GetLinkName(i), FWork->GetLinkDatabaseName(i), FWork->GetLinkTableName(i),
                  FWork->GetLinkPassword(i));
  FTree->sortItems(FSortColumn, Qt::AscendingOrder);
  FTree->setUpdatesEnabled(true);
  UpdateFileCount();
  UpdateActionStates();
}

// --- rows ------------------------------------------------------------------------------------------------

std::vector<TLinkTableItem*> TfrmObjLinkTable::Rows() const {
  std::vector<TLinkTableItem*> rows;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (auto* r = dynamic_cast<TLinkTableItem*>(FTree->topLevelItem(i))) rows.push_back(r);
  return rows;
}

std::vector<TLinkTableItem*> TfrmObjLinkTable::SelectedRows() const {
  std::vector<TLinkTableItem*> rows;
  for (TLinkTableItem* r : Rows())
    if (r->isSelected()) rows.push_back(r);
  return rows;
}

TLinkTableItem* TfrmObjLinkTable::FocusedRow() const { return dynamic_cast<TLinkTableItem*>(FTree->currentItem()); }

TLinkTableItem* TfrmObjLinkTable::RowOf(const std::string& Ident) const {
  for (TLinkTableItem* r : Rows())
    if (SameText(r->Ident, Ident)) return r;
  return nullptr;
}

std::string TfrmObjLinkTable::RowDatabase(const TLinkTableItem* Row) const {
  return Row->Database.empty() ? FDatabaseName : Row->Database;
}

std::string TfrmObjLinkTable::StartDatabase() const {
  const std::string own = FWork ? FWork->Table().DatabaseName : std::string();
  return own.empty() ? FDatabaseName : own;
}

TLinkTableItem* TfrmObjLinkTable::AddLinkNode(const std::string& Ident, const std::string& Database,
                                              const std::string& Table, const std::string& Password) {
  auto* row = new TLinkTableItem();
  row->Ident = Ident;
  row->Database = Database;
  row->Table = Table;
  row->Password = Password;
  FTree->addTopLevelItem(row);
  Recheck(row);
  UpdateFileCount();
  return row;
}

void TfrmObjLinkTable::Recheck(TLinkTableItem* Row) {
  const std::string db = RowDatabase(Row);
  Row->Check = TestLink(db, Row->Table, Row->Password);
  Row->Exists = TableExists(db, Row->Table);
  Paint(Row);
}

void TfrmObjLinkTable::Paint(TLinkTableItem* Row) {
  Row->setText(colIdent, Q(Row->Ident));
  Row->setText(colDatabase, Q(Row->Database.empty() ? "Databáze aktivního souboru (" + FDatabaseName + ")"
                                                     : Row->Database));
  Row->setText(colTable, Q(Row->Table));
  Row->setText(colPassword, QString());
  Row->setToolTip(colPassword, Row->Password.empty() ? QString() : QString::fromUtf8("Heslo sdílení"));
  Row->setData(colPassword, Qt::UserRole, !Row->Password.empty());
  Row->setText(colCheck, Q(JivErrorText(Row->Check)));
  for (int c = 0; c < colCheck; ++c)
    Row->setForeground(c, Row->Exists ? QApplication::palette().text() : QBrush(GreyText));
  const QColor check = Row->Check.Number == jivNone          ? CheckOk
                       : Row->Check.Number == jivTblUnknown ? CheckUnknown
                                                            : CheckFailed;
  Row->setForeground(colCheck, check);
}

TJivError TfrmObjLinkTable::TestLink(const std::string& Database, const std::string& Table,
                                     const std::string& Password) {
  TJivError err;
  switch (FLinkType) {
    case linDef: {
      Ref<IGrfFile> file = TGrfFile::PublicOpen(ltGrf, Database, Table, Password, err);
      return file ? TJivError(jivNone) : err;
    }
    case linDb: return TestDbLink(Database, Table, Password);
    case linDocSite: {
      Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("applic", Database, Table, Password, false, err);
      return site ? TJivError(jivNone) : err;
    }
  }
  return TJivError(jivError);
}

bool TfrmObjLinkTable::TableExists(const std::string& Database, const std::string& Table) {
  Ref<IjivManager> jiv = TablesJIV();
  try {
    return jiv && !Table.empty() && jiv->TableExists(jiv->DefaultSession(), Database, Table);
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmObjLinkTable::UpdateFileCount() {
  FStatus->setText(Q(" Počet souborů : " + std::to_string(FTree->topLevelItemCount())));
}

std::string TfrmObjLinkTable::StatusText() const { return FStatus->text().toStdString(); }

void TfrmObjLinkTable::HeaderClicked(int Column) {
  // Only a column not sorted yet changes the order; the order stays ascending.
  if (Column == FSortColumn) {
    FTree->header()->setSortIndicator(FSortColumn, Qt::AscendingOrder);
    return;
  }
  FSortColumn = Column;
  FTree->sortItems(Column, Qt::AscendingOrder);
  FTree->header()->setSortIndicator(Column, Qt::AscendingOrder);
}

// --- commands ---------------------------------------------------------------------------------------------

void TfrmObjLinkTable::NewFile() {
  std::string ident;
  if (!AskText("Nové připojení ...", "Identifikátor", ident, 0)) return;
  if (FWork->LinkExists(ident)) {
    MessageWarning("Zvolený identifikátor již v tabulce " + TypeName() + " existuje!<BR>" + "Zvolte jiný název.");
    return;
  }
  TJivFullName table = TJivFullName::Make(StartDatabase(), "", "");
  if (!ChooseTable(table, true, true)) return;
  FTree->clearSelection();
  FWork->LinkAdd(ident, table.DatabaseName, table.Password, table.TableName);
  TLinkTableItem* row = AddLinkNode(ident, table.DatabaseName, table.TableName, table.Password);
  row->setSelected(true);
  FTree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
}

void TfrmObjLinkTable::AddFiles() {
  std::string ident;
  for (;;) {
    if (!AskText("Přidat připojení ...", "Identifikátor", ident, 0)) return;
    if (!FWork->LinkExists(ident)) break;
    MessageWarning("Zvolený identifikátor již v tabulce " + TypeName() + " existuje!<BR>" +
                   "Zvolte prosím jiný název.");
  }
  std::vector<TJivFullName> tables;
  if (!ChooseTables(StartDatabase(), tables) || tables.empty()) return;
  FTree->clearSelection();
  const std::vector<std::string> names = BatchLinkNames(FWork, ident, static_cast<int>(tables.size()));
  TLinkTableItem* last = nullptr;
  for (std::size_t i = 0; i < tables.size() && i < names.size(); ++i) {
    const TJivFullName& t = tables[i];
    FWork->LinkAdd(names[i], t.DatabaseName, t.Password, t.TableName);
    last = AddLinkNode(names[i], t.DatabaseName, t.TableName, t.Password);
    last->setSelected(true);
  }
  if (last) FTree->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
}

void TfrmObjLinkTable::EditLink() {
  TLinkTableItem* row = FocusedRow();
  if (!row) return;
  const std::string db = RowDatabase(row);
  const bool same = db == FDatabaseName;
  TJivFullName table = TJivFullName::Make(db, row->Table, row->Password);
  if (!ChooseTable(table, same, same)) return;
  row->Password.clear();
  row->Database = table.DatabaseName;
  row->Table = table.TableName;
  FWork->LinkUpdate(row->Ident, row->Database, "", row->Table);
  Recheck(row);
  if (row->Check.Number == jivTblInvalidPassword) SetPassword();
}

void TfrmObjLinkTable::SetDatabaseAsGrFile() {
  TLinkTableItem* row = FocusedRow();
  if (!row || row->Database.empty()) return;
  row->Password.clear();
  row->Database.clear();
  FWork->LinkUpdate(row->Ident, "", "", row->Table);
  Recheck(row);
  if (row->Check.Number == jivTblInvalidPassword) SetPassword();
}

void TfrmObjLinkTable::RemoveFiles() {
  const std::vector<TLinkTableItem*> rows = SelectedRows();
  for (TLinkTableItem* r : rows) FWork->LinkDelete(r->Ident);
  for (TLinkTableItem* r : rows) delete r;
  UpdateFileCount();
}

void TfrmObjLinkTable::RenameLink() {
  TLinkTableItem* row = FocusedRow();
  if (!row) return;
  std::string ident = row->Ident;
  for (;;) {
    if (!AskText("Přejmenovat ...", "Identifikátor", ident, 0)) return;
    const TRenameCheck check = CheckLinkRename(FWork, row->Ident, ident);
    if (check == rcSame) return;
    if (check == rcOk) break;
    MessageWarning("Zvolený identifikátor již v tabulce " + TypeName() + " existuje!<BR>" +
                   "Zvolte prosím jiný název.");
  }
  FWork->SetLinkName(FWork->LinkIndex(row->Ident), ident);
  row->Ident = ident;
  Paint(row);
}

void TfrmObjLinkTable::SetPassword() {
  TLinkTableItem* focused = FocusedRow();
  // The stars stand for a password that is not shown; confirmed unchanged they change nothing.
  const std::string stars = "*****";
  std::string text = focused && !focused->Password.empty() ? stars : std::string();
  if (!AskText("Nastavit heslo sdílení", "Heslo", text, '*') || text == stars) return;
  for (TLinkTableItem* r : SelectedRows()) {
    r->Password = text;
    FWork->LinkUpdate(r->Ident, r->Database, r->Password, r->Table);
    Recheck(r);
  }
}

void TfrmObjLinkTable::RemovePassword() {
  for (TLinkTableItem* r : SelectedRows()) {
    r->Password.clear();
    FWork->LinkUpdate(r->Ident, r->Database, "", r->Table);
    Recheck(r);
  }
}

void TfrmObjLinkTable::SetIdenticalDatabase() {
  for (TLinkTableItem* r : SelectedRows()) {
    FWork->SetLinkDatabaseName(FWork->LinkIndex(r->Ident), "");
    r->Database.clear();
    Recheck(r);
  }
}

void TfrmObjLinkTable::RemoveInvalidLinks() {
  FTree->clearSelection();
  std::vector<TLinkTableItem*> gone;
  for (TLinkTableItem* r : Rows())
    if (!TableExists(RowDatabase(r), r->Table)) {
      FWork->LinkDelete(r->Ident);
      gone.push_back(r);
    }
  for (TLinkTableItem* r : gone) delete r;
  UpdateFileCount();
}

void TfrmObjLinkTable::ReportLinkTable() {
  const std::string title = "Tabulka " + TypeName();
  Ref<THtmlReport> report = MakeRef<THtmlReport>(title);
  report->Add("<h1>" + HtmlEncode(title + " - " + FTableName) + "</h1>");
  report->AddTreeTable(FTree, nullptr);
  if (ShowReport)
    ShowReport(report->Title(), report->Body());
  else
    report->Show();
}

void TfrmObjLinkTable::UpdateActionStates() {
  const std::vector<TLinkTableItem*> sel = SelectedRows();
  const bool rows = FTree->topLevelItemCount() > 0;
  const std::size_t n = sel.size();
  bool anyPassword = false, anyWithout = false, allProtected = n > 0, anyOwnDb = false;
  for (TLinkTableItem* r : sel) {
    const bool refused = r->Check.Number == jivTblInvalidPassword;
    anyPassword = anyPassword || !r->Password.empty();
    anyWithout = anyWithout || r->Password.empty() || refused;
    allProtected = allProtected && (!r->Password.empty() || refused);
    anyOwnDb = anyOwnDb || !r->Database.empty();
  }
  bool anyGone = false;
  for (TLinkTableItem* r : Rows()) anyGone = anyGone || !r->Exists;
  Action("actEditLink")->setEnabled(rows && n == 1);
  Action("actRenameLink")->setEnabled(rows && n == 1);
  Action("actSetDatabaseAsGrFile")->setEnabled(rows && n == 1);
  Action("actRemoveFiles")->setEnabled(rows && n >= 1);
  Action("actRemoveFiles")->setText(Q(n < 2 ? "Odebrat soubor ..." : "Odebrat soubory ..."));
  Action("actSharing")->setEnabled(rows && n >= 1 && allProtected);
  Action("actSetPassword")->setEnabled(rows && n >= 1 && anyWithout);
  Action("actRemovePassword")->setEnabled(rows && n >= 1 && anyPassword);
  Action("actSetIdenticalDatabase")->setEnabled(rows && n >= 1 && anyOwnDb);
  Action("actReportLinkTable")->setEnabled(rows);
  Action("actRemoveInvalidLinks")->setEnabled(rows && anyGone);
  Action("actNewFile")->setEnabled(true);
  Action("actAddFiles")->setEnabled(true);
}

}  // namespace korvi
