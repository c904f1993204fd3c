#include "dbaccess/tables/F_OpenTableDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Hash.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_InputQuery.h"

namespace korvi {

namespace {
QString OpenQ(const std::string& S) { return QString::fromStdString(S); }
constexpr int OpenRowRole = Qt::UserRole + 1;

struct TOpenWaitCursor {
  TOpenWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TOpenWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

TOpenTableDlg::TOpenTableDlg(QWidget* Owner, const Ref<IjivSession>& Session) : TxForm(Owner), FSession(Session) {
  setObjectName("OpenTableDlg");
  setMinimumSize(383, 170);
  resize(420, 420);
  auto* layout = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(1);
  FTree->header()->hide();
  FTree->setRootIsDecorated(true);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(FTree, 1);

  FCreatePanel = new QWidget(this);
  FCreatePanel->setObjectName("pnlAllowCreateTable");
  auto* grid = new QGridLayout(FCreatePanel);
  grid->setContentsMargins(0, 0, 0, 0);
  FEdtTable = new QLineEdit(FCreatePanel);
  FEdtTable->setObjectName("edtTable");
  // Characters no table name may hold are refused as they are typed.
  FEdtTable->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[^\"'*+,/:;<=>?\\[\\]|]*"), FEdtTable));
  FEdtPassword = new QLineEdit(FCreatePanel);
  FEdtPassword->setObjectName("edtPassword");
  FEdtPassword->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel(OpenQ("Název tabulky"), FCreatePanel), 0, 0);
  grid->addWidget(FEdtTable, 0, 1);
  grid->addWidget(new QLabel(OpenQ("Heslo"), FCreatePanel), 1, 0);
  grid->addWidget(FEdtPassword, 1, 1);
  layout->addWidget(FCreatePanel);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton(OpenQ("OK"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(OpenQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  FOkBtn->setAutoDefault(false);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar");
  for (auto& s : FStatus) {
    s = new QLabel(status);
    status->addWidget(s);
  }
  layout->addWidget(status);

  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { TreeExpanding(i); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) { TreeFocusChanged(i); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (FOkBtn->isEnabled()) OkBtnClick();
  });
}

Ref<IjivSession> TOpenTableDlg::FindSession(const std::string& SessionName) {
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  if (jiv && jiv->SessionExists(SessionName)) session = jiv->SessionOpen(SessionName);
  if (!session) MessageError("Připojení není aktivní");
  return session;
}

void TOpenTableDlg::RefuseCreateWithoutDatabase() {
  MessageError("Nelze zakládat tabulky není-li zamknuta databáze!");
}

void TOpenTableDlg::Setup(const TJivFullName& Table, bool DatabaseLock, TjivFileTypes FileTypes, bool ReadTableInfo,
                          bool AllowCreateTable, bool MultiSelect) {
  FTable = Table;
  FDatabaseLock = DatabaseLock;
  FFileTypes = FileTypes;
  FReadTableInfo = ReadTableInfo;
  FAllowCreateTable = AllowCreateTable;
  FMultiSelect = MultiSelect;
}

TOpenTableDlg::TRow* TOpenTableDlg::RowOf(QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  const int i = Item->data(0, OpenRowRole).toInt();
  return i >= 0 && i < static_cast<int>(FRows.size()) ? FRows[static_cast<std::size_t>(i)].get() : nullptr;
}

void TOpenTableDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

QTreeWidgetItem* TOpenTableDlg::AddDatabaseRow(const std::string& Name) {
  auto row = std::make_unique<TRow>();
  row->Name = Name;
  row->IsDatabase = true;
  TStringList info;
  try {
    FSession->DatabaseInfo(Name, info);
    row->Path = info.Values("PATH");
  } catch (...) {
  }
  auto* item = new QTreeWidgetItem(FTree, QStringList(OpenQ(Name)));
  item->setData(0, OpenRowRole, static_cast<int>(FRows.size()));
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  QFont f = item->font(0);
  f.setBold(true);
  item->setFont(0, f);
  FRows.push_back(std::move(row));
  return item;
}

QTreeWidgetItem* TOpenTableDlg::AddTableRow(QTreeWidgetItem* Parent, const TRow& Row) {
  auto* item = new QTreeWidgetItem(Parent, QStringList(OpenQ(Row.Name)));
  item->setData(0, OpenRowRole, static_cast<int>(FRows.size()));
  FRows.push_back(std::make_unique<TRow>(Row));
  UpdateLook(item);
  return item;
}

void TOpenTableDlg::UpdateLook(QTreeWidgetItem* Item) {
  const TRow* r = RowOf(Item);
  if (!r || r->IsDatabase) return;
  // A protected table can still be opened with its password; other faults cannot be chosen.
  const bool bad = r->Error.Number != jivNone && r->Error.Number != jivTblInvalidPassword;
  Item->setDisabled(bad);
  Item->setToolTip(0, r->Error.Number == jivTblInvalidPassword ? OpenQ("Zaheslovaný soubor") : QString());
}

void TOpenTableDlg::FormShow() {
  TOpenWaitCursor wait;
  setWindowTitle(OpenQ(FDatabaseLock ? (FMultiSelect ? "Výběr tabulek" : "Výběr tabulky")
                                     : (FMultiSelect ? "Výběr databází a tabulek" : "Výběr databáze a tabulky")));
  FTree->clear();
  FRows.clear();
  QTreeWidgetItem* focus = nullptr;
  if (FDatabaseLock) {
    QTreeWidgetItem* db = AddDatabaseRow(FTable.DatabaseName);
    focus = db;
    db->setExpanded(true);
  } else {
    TStringList dbs;
    FSession->DatabaseList(dbs);
    for (int i = 0; i < dbs.Count(); ++i) {
      QTreeWidgetItem* db = AddDatabaseRow(dbs[i]);
      if (SameText(dbs[i], FTable.DatabaseName)) focus = db;
    }
  }
  FTree->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  if (!FMultiSelect && FAllowCreateTable) FEdtTable->setText(OpenQ(FTable.TableName));
  FCreatePanel->setVisible(FAllowCreateTable);
  if (FormStorage().Section().empty()) FormStorage().SetSection("OpenTableDlg");
  // A table row of the given table, found while listing, takes the focus over its database.
  if (QTreeWidgetItem* cur = FTree->currentItem()) focus = cur;
  if (!focus && FTree->topLevelItemCount() > 0) focus = FTree->topLevelItem(0);
  if (focus) {
    FTree->setCurrentItem(focus);
    focus->setSelected(true);
  }
  TreeFocusChanged(focus);
}

void TOpenTableDlg::TreeExpanding(QTreeWidgetItem* Item) {
  TRow* db = RowOf(Item);
  if (!db || !db->IsDatabase || db->Listed) return;
  db->Listed = true;
  TOpenWaitCursor wait;
  const Ref<IjivManager> jiv = TablesJIV();
  TStringList tables;
  Ref<IjivDatabase> database;
  try {
    database = FSession->DatabaseOpen(db->Name);
    if (database) database->TableList(tables);
  } catch (...) {
  }
  db->Error = FSession->LastError();
  if (!database) return;
  const std::string dbName = db->Name;
  for (int i = 0; i < tables.Count(); ++i) {
    TRow row;
    row.Name = tables[i];
    row.DatabaseName = dbName;
    if (FReadTableInfo) {
      Ref<IjivTable> t;
      try {
        t = jiv->TableOpen(FSession->GetName(), dbName, row.Name, "");
      } catch (...) {
      }
      if (!t) {
        row.Error = database->LastError();
        AddTableRow(Item, row);
        continue;
      }
      row.Info = t->GetTableInfo();
      t->Close();
      if (!FFileTypes.Contains(row.Info.FileType)) continue;
    }
    QTreeWidgetItem* item = AddTableRow(Item, row);
    if (SameText(dbName, FTable.DatabaseName) && SameText(row.Name, FTable.TableName)) {
      FTree->setCurrentItem(item);
      item->setSelected(true);
    }
  }
}

bool TOpenTableDlg::AskPassword(const std::string& TableName, std::string& Password) {
  bool ok = false;
  const QString v = InputText(this, OpenQ("Tabulka " + TableName), OpenQ("Heslo"), QLineEdit::Password,
                                          QString(), &ok);
  if (!ok || v.isEmpty()) return false;
  Password = v.toStdString();
  return true;
}

void TOpenTableDlg::AskPasswords(QTreeWidgetItem* Item) {
  TRow* focused = RowOf(Item);
  std::string password;
  if (!focused || !AskPassword(focused->Name, password)) return;
  const Ref<IjivManager> jiv = TablesJIV();
  QTreeWidgetItem* parent = Item->parent();
  if (!parent) return;
  // Every protected table of the database that takes the password opens with it: typed as it
  // stands, or as the MD5 text under which passwords are kept.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* child = parent->child(i);
    TRow* r = RowOf(child);
    if (!r || r->Error.Number != jivTblInvalidPassword) continue;
    Ref<IjivTable> t;
    std::string used;
    for (const std::string& candidate : {password, StrToMD5(password)}) {
      try {
        t = jiv->TableOpen(FSession->GetName(), r->DatabaseName, r->Name, candidate);
      } catch (...) {
        t = nullptr;
      }
      if (t) {
        used = candidate;
        break;
      }
    }
    if (!t) continue;
    r->Password = used;
    r->Info = t->GetTableInfo();
    t->Close();
    if (!FReadTableInfo || FFileTypes.Contains(r->Info.FileType)) {
      r->Error = TJivError();
      UpdateLook(child);
    } else {
      delete child;
    }
  }
}

void TOpenTableDlg::TreeFocusChanged(QTreeWidgetItem* Item) {
  TRow* r = RowOf(Item);
  if (r && r->Error.Number == jivTblInvalidPassword) {
    AskPasswords(Item);
    Item = FTree->currentItem();
    r = RowOf(Item);
  }
  FOkBtn->setEnabled(FAllowCreateTable || (r && !r->IsDatabase && r->Error.Number == jivNone));
  for (QLabel* s : FStatus) s->clear();
  if (!r) return;
  if (r->Error.Number != jivNone) {
    FStatus[0]->setText(OpenQ(r->Error.Number == jivTblInvalidPassword ? "Zaheslovaný soubor"
                                                                         : "Chyba: " + JivErrorText(r->Error)));
  } else if (r->IsDatabase) {
    FStatus[0]->setText(OpenQ("Database: " + r->Path));
    if (FAllowCreateTable) FEdtTable->setText(OpenQ(FTable.TableName));
  } else {
    const int type = static_cast<int>(r->Info.FileType);
    FStatus[0]->setText(OpenQ(" typ: " + std::string(type >= 0 && type < JivFileTypeCount ? JivFileTypeCaptions[type] : "")));
    FStatus[1]->setText(OpenQ(Format(" ver.: %d.%d", static_cast<int>(r->Info.Version.Major),
                                     static_cast<int>(r->Info.Version.Minor))));
    FStatus[2]->setText(OpenQ(" aplikace: " + r->Info.AppName));
    if (FAllowCreateTable) FEdtTable->setText(OpenQ(r->Name));
  }
}

std::string TOpenTableDlg::StatusText() const {
  std::string s;
  for (const QLabel* l : FStatus) {
    if (l->text().isEmpty()) continue;
    if (!s.empty()) s += "|";
    s += l->text().toStdString();
  }
  return s;
}

void TOpenTableDlg::OkBtnClick() {
  if (FMultiSelect) {
    std::vector<TJivFullName> chosen;
    for (QTreeWidgetItem* i : FTree->selectedItems()) {
      const TRow* r = RowOf(i);
      if (r && !r->IsDatabase && r->Error.Number == jivNone)
        chosen.push_back(TJivFullName::Make(r->DatabaseName, r->Name, r->Password));
    }
    std::sort(chosen.begin(), chosen.end(), [](const TJivFullName& a, const TJivFullName& b) {
      const int d = CompareText(a.DatabaseName, b.DatabaseName);
      return d != 0 ? d < 0 : CompareText(a.TableName, b.TableName) < 0;
    });
    if (chosen.empty()) return;
    FTables = chosen;
    SetModalResult(mrOk);
    return;
  }
  const QList<QTreeWidgetItem*> selected = FTree->selectedItems();
  if (selected.isEmpty()) return;
  const TRow* r = RowOf(selected.first());
  if (!r) return;
  TJivFullName t = FTable;
  if (r->IsDatabase) {
    t.DatabaseName = r->Name;
    t.TableName.clear();
  } else {
    t = TJivFullName::Make(r->DatabaseName, r->Name, r->Password);
  }
  if (FAllowCreateTable) {
    t.TableName = FEdtTable->text().toStdString();
    t.Password = FEdtPassword->text().toStdString();
  }
  const std::string trimmed = Trim(t.TableName);
  if (trimmed.empty()) return;
  if (!FSession->ValidTableName(trimmed)) {
    MessageWarning("Název souboru obsahuje nepovolené znaky.");
    return;
  }
  FTable = t;
  SetModalResult(mrOk);
}

}  // namespace korvi
