#include "selection/Ed_SqlWizard.h"

#include <QAction>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <set>

#include "base/R_Files.h"
#include "base/T_Xml.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "engine/sqlparse/nxsqlOneSelect.h"
#include "layers/grf/actions/R_SqlQueryDoc.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "selection/Ed_SelectDb.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* Placeholder = "Loading";
constexpr int LayerKindCount = 25;

enum TNodeKind { nkDatabase = 0, nkTable = 1, nkField = 2 };
constexpr int RKind = Qt::UserRole;
constexpr int RName = Qt::UserRole + 1;
constexpr int RPassword = Qt::UserRole + 2;
constexpr int ROrder = Qt::UserRole + 3;
constexpr int RJoin = Qt::UserRole + 4;
constexpr int RFields = Qt::UserRole + 5;
constexpr int RState = Qt::UserRole + 6;
constexpr int RLoaded = Qt::UserRole + 7;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

bool Holds(const std::vector<std::string>& List, const std::string& Name) {
  return std::find(List.begin(), List.end(), Name) != List.end();
}

Ref<IjivTable> OpenTableOf(const std::string& Database, const std::string& Table, const std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  try {
    return jiv->TableOpen(jiv->DefaultSession(), Database, Table, Password);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

// --- the generated text ---------------------------------------------------------------------

std::string SqlWizardQuery(std::vector<TSqlWizardTable>& Tables, int MaxOrder, const TSqlWizardJoinAsk& Ask,
                           std::vector<std::size_t>* Dropped) {
  std::string text, select, firstDb;
  TSqlJoinTables placed;
  auto fieldList = [](const TSqlWizardTable& T, int K) {
    std::vector<std::string> items;
    for (const std::string& f : T.CheckedFields) items.push_back(Format("T%d.%s", K, SqlQuotedName(f)));
    return SqlWizardJoin(items, ", ");
  };
  for (int k = 1; k <= MaxOrder; ++k) {
    std::size_t at = Tables.size();
    for (std::size_t i = 0; i < Tables.size(); ++i)
      if (Tables[i].Order == k) {
        at = i;
        break;
      }
    if (at == Tables.size()) continue;
    TSqlWizardTable& t = Tables[at];
    const std::string prefix = Format("T%d", k);
    if (placed.empty()) {
      text = Format("SELECT #SELECT# FROM %s AS T%d", SqlQuotedName(t.TableName), k);
      firstDb = t.DatabaseName;
      select = t.Mixed ? fieldList(t, k) : Format("T%d.*", k);
    } else {
      if (t.Join.empty() && Ask) t.Join = Ask(TSqlJoinTable{t.DatabaseName, t.TableName, t.Password, prefix}, placed);
      if (t.Join.empty()) {
        if (Dropped) Dropped->push_back(at);
        break;
      }
      const std::string db = AnsiSameText(t.DatabaseName, firstDb) ? std::string() : t.DatabaseName + ".";
      text += Format(" JOIN %s%s AS T%d ON %s", db, SqlQuotedName(t.TableName), k, t.Join);
      select += t.Mixed ? ", " + fieldList(t, k) : Format(", T%d.*", k);
    }
    placed.push_back(TSqlJoinTable{t.DatabaseName, t.TableName, t.Password, prefix});
  }
  return StringReplaceAll(text, "#SELECT#", select);
}

bool IsOneSqlSelect(const std::string& Query, std::string& Error) {
  Error.clear();
  if (Trim(Query).empty()) {
    Error = "Dotaz není definován!";
    return false;
  }
  return nxSqlIsOneSelect(Query, Error);
}

std::string SqlWizardQueryRefusal(const std::string& Query) {
  const std::string q = Trim(Query);
  // The first word stands before the first blank; a text without one has none.
  std::size_t end = 0;
  while (end < q.size() && static_cast<unsigned char>(q[end]) > ' ') ++end;
  const std::string word = end < q.size() ? q.substr(0, end) : std::string();
  if (word.empty()) return "Dotaz není definován!";
  if (!AnsiSameText(word, "SELECT")) return Format("Dotaz nesmí obsahovat klíčové slovo \"%s\"!", word);
  std::string error;
  if (!IsOneSqlSelect(q, error)) return "Dotaz není jediný příkaz SELECT.<BR>" + error;
  return {};
}

// --- the setting ------------------------------------------------------------------------------

TjivFields SqlWizardResultFields(const std::vector<TSqlWizardSettingTable>& Tables,
                                 const std::function<bool(const TSqlWizardSettingTable&, TjivFields&)>& Open) {
  std::vector<const TSqlWizardSettingTable*> byOrder;
  for (const TSqlWizardSettingTable& t : Tables)
    if (t.Order > 0) byOrder.push_back(&t);
  std::stable_sort(byOrder.begin(), byOrder.end(), [](auto* a, auto* b) { return a->Order < b->Order; });
  TjivFields out;
  std::set<std::string> taken;
  auto free = [&](const std::string& Name) {
    for (const std::string& t : taken)
      if (AnsiSameText(t, Name)) return false;
    return true;
  };
  for (const TSqlWizardSettingTable* t : byOrder) {
    TjivFields fields;
    if (!Open || !Open(*t, fields)) continue;
    for (const TjivField& f : fields) {
      if (f.Mode != fmData) continue;
      if (!t->Fields.empty() && !Holds(t->Fields, f.Name)) continue;
      TjivField c = f;
      c.OldName = f.Name;
      if (!free(c.Name))
        for (int n = 2;; ++n)
          if (free(f.Name + "_" + std::to_string(n))) {
            c.Name = f.Name + "_" + std::to_string(n);
            break;
          }
      taken.insert(c.Name);
      out.push_back(c);
    }
  }
  return out;
}

// --- the dialog ------------------------------------------------------------------------------

TfrmSqlWizard::TfrmSqlWizard(QWidget* Owner, TSqlWizardSite Site) : TTemplateDlg(Owner), FSite(std::move(Site)) {
  setObjectName("frmSqlWizard");
  QMenu* settings = MainMnu()->addMenu(QString::fromUtf8("Nastavení"));
  settings->setObjectName("mniSettings");
  FAddAct = new QAction(QString::fromUtf8("Přidat databáze ..."), this);
  FAddAct->setObjectName("actDatabaseAdd");
  FRemoveAct = new QAction(QString::fromUtf8("Odstranit databáze"), this);
  FRemoveAct->setObjectName("actDatabaseRemove");
  settings->addAction(FAddAct);
  settings->addAction(FRemoveAct);

  auto* split = new QSplitter(Qt::Horizontal, this);
  FTree = new QTreeWidget(split);
  FTree->setObjectName("trvTables");
  FTree->setColumnCount(2);
  FTree->setHeaderLabels({QString::fromUtf8("Struktura"), QString::fromUtf8("Fyzický název položky")});
  FTree->setColumnHidden(1, true);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
  FTree->addAction(FAddAct);
  FTree->addAction(FRemoveAct);
  FTree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  FMemo = new QPlainTextEdit(split);
  FMemo->setObjectName("memSqlQuery");
  split->addWidget(FTree);
  split->addWidget(FMemo);
  split->setStretchFactor(1, 1);
  ClientLayout()->addWidget(split, 1);
  resize(820, 520);
  FTree->setMinimumWidth(260);

  connect(FTree->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& At) {
    QMenu menu(this);
    QAction* a = menu.addAction(QString::fromUtf8("Fyzický název položky"));
    a->setCheckable(true);
    a->setChecked(!FTree->isColumnHidden(1));
    if (menu.exec(FTree->header()->mapToGlobal(At)) == a) FTree->setColumnHidden(1, !a->isChecked());
  });
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
    if (Column == 0) ItemChanged(Item);
  });
  connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Item) {
    if (Item->data(0, RKind).toInt() == nkTable && !Item->data(0, RLoaded).toBool() && !LoadFields(Item))
      Item->setExpanded(false);
  });
  auto enableRemove = [this] {
    const QList<QTreeWidgetItem*> sel = FTree->selectedItems();
    FRemoveAct->setEnabled(!sel.isEmpty() && sel.first()->data(0, RKind).toInt() == nkDatabase);
  };
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, enableRemove);
  enableRemove();
  connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoading) FChanged = true;
  });
  connect(FAddAct, &QAction::triggered, this, [this] {
    Ref<IjivManager> jiv = TablesJIV();
    std::vector<std::string> names;
    if (jiv && TfrmSelectDb::Execute(jiv->Session(jiv->DefaultSession()), names)) AddDatabases(names);
  });
  connect(FRemoveAct, &QAction::triggered, this, [this] {
    if (MessageQuestion("Chcete odstranit vybrané databáze?")) RemoveSelectedDatabases();
  });
}

bool TfrmSqlWizard::Execute(const std::string& TemplateGroup, TTemplateAccess& Access, std::string& Name,
                            std::string& Data, const TSqlWizardSite& Site) {
  try {
    TfrmSqlWizard dlg(MainForm(), Site);
    return dlg.ExecuteTemplateStrings(tmSqlQuery, TemplateGroup, Access, Name, Data);
  } catch (const std::exception& e) {
    ShowDialogException("TfrmSqlWizard", e);
    return false;
  }
}

void TfrmSqlWizard::BeforeShowModal() {
  TTemplateDlg::BeforeShowModal();
  RestorePlacement();
  FillTables();
}

void TfrmSqlWizard::FormShow() {
  if (!FFilled) FillTables();
  TTemplateDlg::FormShow();
}

void TfrmSqlWizard::RestorePlacement() {
  FDatabases.clear();
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) {
    for (const std::string& n : SqlWizardSplit(st->ReadString(FormStorage().Section(), "Databases", ""), ';'))
      if (!Trim(n).empty() && !Holds(FDatabases, n)) FDatabases.push_back(n);
    const int w = st->ReadInteger(FormStorage().Section(), "trvTables\\Width", 0);
    if (w > 100) FTree->resize(w, FTree->height());
  }
  FFilled = false;
}

void TfrmSqlWizard::SavePlacement() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> sess = jiv ? jiv->Session(jiv->DefaultSession()) : nullptr;
  std::vector<std::string> keep;
  for (const std::string& n : FDatabases)
    if (sess && sess->DatabaseExists(n)) keep.push_back(n);
  FDatabases = keep;
  st->WriteString(FormStorage().Section(), "Databases", SqlWizardJoin(FDatabases, ";"));
  st->WriteInteger(FormStorage().Section(), "trvTables\\Width", FTree->width());
}

std::vector<QTreeWidgetItem*> TfrmSqlWizard::TableNodes() const {
  std::vector<QTreeWidgetItem*> out;
  for (int d = 0; d < FTree->topLevelItemCount(); ++d) {
    QTreeWidgetItem* db = FTree->topLevelItem(d);
    for (int t = 0; t < db->childCount(); ++t) out.push_back(db->child(t));
  }
  return out;
}

QTreeWidgetItem* TfrmSqlWizard::DatabaseNode(const std::string& Name) const {
  for (int d = 0; d < FTree->topLevelItemCount(); ++d)
    if (AnsiSameText(S(FTree->topLevelItem(d)->data(0, RName).toString()), Name)) return FTree->topLevelItem(d);
  return nullptr;
}

QTreeWidgetItem* TfrmSqlWizard::TableNode(const std::string& Database, const std::string& Table) const {
  for (QTreeWidgetItem* t : TableNodes())
    if (AnsiSameText(S(t->parent()->data(0, RName).toString()), Database) &&
        AnsiSameText(S(t->data(0, RName).toString()), Table))
      return t;
  return nullptr;
}

void TfrmSqlWizard::FillTables() {
  if (FDatabases.empty()) {
    std::vector<std::string> names;
    if (FSite.LayerDatabases) {
      names = FSite.LayerDatabases();
    } else if (Ref<IAsc> asc = TablesASC()) {
      for (int k = 0; k < LayerKindCount; ++k) names.push_back(asc->GetDbProxy(static_cast<TAscLayerType>(k)));
    }
    for (const std::string& n : names)
      if (!n.empty() && !Holds(FDatabases, n)) FDatabases.push_back(n);
  }
  const bool old = FLoading;
  FLoading = true;
  SetScreenCursorValue(crHourGlass);
  FTree->clear();
  for (const std::string& n : FDatabases) AddDatabaseNode(n);
  SortDatabases();
  SetScreenCursorValue(crDefault);
  FLoading = old;
  FOrder = 0;
  FFilled = true;
}

void TfrmSqlWizard::AddDatabaseNode(const std::string& Name) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> sess = jiv ? jiv->Session(jiv->DefaultSession()) : nullptr;
  if (!sess || !sess->DatabaseExists(Name)) return;
  Ref<IjivDatabase> db = sess->GetDatabase(Name);
  if (!db) db = sess->DatabaseOpen(Name);
  if (!db) return;
  const bool old = FLoading;
  FLoading = true;
  auto* node = new QTreeWidgetItem(FTree);
  node->setText(0, Q(Name));
  node->setData(0, RKind, nkDatabase);
  node->setData(0, RName, Q(Name));
  TStringList tables;
  db->TableList(tables);
  for (int i = 0; i < tables.Count(); ++i) {
    auto* t = new QTreeWidgetItem(node);
    t->setText(0, Q(tables[i]));
    t->setData(0, RKind, nkTable);
    t->setData(0, RName, Q(tables[i]));
    t->setData(0, ROrder, 0);
    t->setData(0, RState, static_cast<int>(Qt::Unchecked));
    t->setFlags(t->flags() | Qt::ItemIsUserCheckable);
    t->setCheckState(0, Qt::Unchecked);
    auto* p = new QTreeWidgetItem(t);
    p->setText(0, Placeholder);
    p->setData(0, RKind, nkField);
    p->setData(0, RName, Placeholder);
  }
  FLoading = old;
}

void TfrmSqlWizard::SortDatabases() {
  std::vector<QTreeWidgetItem*> items;
  while (FTree->topLevelItemCount() > 0) items.push_back(FTree->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
  });
  const bool old = FLoading;
  FLoading = true;
  for (QTreeWidgetItem* i : items) FTree->addTopLevelItem(i);
  FLoading = old;
}

void TfrmSqlWizard::AddDatabases(const std::vector<std::string>& Names) {
  SetScreenCursorValue(crHourGlass);
  for (const std::string& n : Names) {
    AddDatabaseNode(n);
    if (!Holds(FDatabases, n)) FDatabases.push_back(n);
  }
  SortDatabases();
  SetScreenCursorValue(crDefault);
}

void TfrmSqlWizard::RemoveSelectedDatabases() {
  for (QTreeWidgetItem* i : FTree->selectedItems()) {
    if (i->data(0, RKind).toInt() != nkDatabase) continue;
    const std::string name = S(i->data(0, RName).toString());
    FDatabases.erase(std::remove_if(FDatabases.begin(), FDatabases.end(),
                                    [&](const std::string& n) { return AnsiSameText(n, name); }),
                     FDatabases.end());
    delete i;
  }
}

std::string TfrmSqlWizard::TablePassword(QTreeWidgetItem* Table) const {
  const std::string base = ExcludeNameSuffix(S(Table->data(0, RName).toString()));
  std::string pw = FSite.FilePassword ? FSite.FilePassword(base) : std::string();
  if (pw.empty())
    for (const auto& [b, p] : FPasswords)
      if (AnsiSameText(b, base)) {
        pw = p;
        break;
      }
  if (pw.empty()) pw = S(Table->data(0, RPassword).toString());
  return pw;
}

bool TfrmSqlWizard::OpenTable(QTreeWidgetItem* Table, TjivFields* Fields) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  const std::string db = S(Table->parent()->data(0, RName).toString());
  const std::string name = S(Table->data(0, RName).toString());
  std::string pw = TablePassword(Table);
  Ref<IjivTable> t = OpenTableOf(db, name, pw);
  if (!t && jiv->LastError().Number == jivTblInvalidPassword) {
    std::string typed;
    const bool asked = FSite.AskPassword ? FSite.AskPassword(name, typed)
                                         : TInputEditDlg::Execute("Tabulka " + name, "Heslo", 200, typed, 0, 0, '*');
    if (!asked) return false;
    pw = typed;
    t = OpenTableOf(db, name, pw);
  }
  if (!t) return false;
  Table->setData(0, RPassword, Q(pw));
  const std::string base = ExcludeNameSuffix(name);
  if (!pw.empty()) FPasswords.emplace_back(base, pw);
  if (Fields) *Fields = t->GetFields();
  t->Close();
  return true;
}

bool TfrmSqlWizard::LoadFields(QTreeWidgetItem* Table) {
  if (Table->data(0, RLoaded).toBool()) return true;
  TjivFields fields;
  const bool old = FLoading;
  FLoading = true;
  struct TBack {
    bool& F;
    bool V;
    ~TBack() { F = V; }
  } back{FLoading, old};
  if (!OpenTable(Table, &fields)) return false;
  while (Table->childCount() > 0) delete Table->takeChild(0);
  const Qt::CheckState state = Table->checkState(0);
  QStringList chosen = Table->data(0, RFields).toStringList();
  for (const TjivField& f : fields) {
    auto* n = new QTreeWidgetItem(Table);
    n->setText(0, Q(f.Caption.empty() ? f.Name : f.Caption));
    n->setText(1, Q(f.Name));
    n->setData(0, RKind, nkField);
    n->setData(0, RName, Q(f.Name));
    n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
    bool on = false;
    if (state == Qt::Checked) {
      on = true;
      if (!chosen.contains(Q(f.Name))) chosen << Q(f.Name);
    } else if (state == Qt::PartiallyChecked) {
      on = chosen.contains(Q(f.Name));
    }
    n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    n->setData(0, RState, static_cast<int>(n->checkState(0)));
  }
  Table->setData(0, RFields, chosen);
  Table->setData(0, RLoaded, true);
  return true;
}

void TfrmSqlWizard::SetState(QTreeWidgetItem* Item, Qt::CheckState State) { Item->setCheckState(0, State); }

void TfrmSqlWizard::ItemChanged(QTreeWidgetItem* Item) {
  if (FLoading) return;
  const int kind = Item->data(0, RKind).toInt();
  if (kind == nkDatabase) return;
  const int old = Item->data(0, RState).toInt();
  const int now = static_cast<int>(Item->checkState(0));
  if (old == now) return;
  Item->setData(0, RState, now);
  if (kind == nkTable) {
    // Checking or unchecking a table does the same to all its fields.
    if (now != Qt::PartiallyChecked) {
      const bool loaded = Item->data(0, RLoaded).toBool();
      QStringList chosen;
      FLoading = true;
      for (int i = 0; loaded && i < Item->childCount(); ++i) {
        QTreeWidgetItem* f = Item->child(i);
        f->setCheckState(0, static_cast<Qt::CheckState>(now));
        f->setData(0, RState, now);
        if (now == Qt::Checked) chosen << f->data(0, RName).toString();
      }
      FLoading = false;
      Item->setData(0, RFields, chosen);
    }
    TableChecked(Item, old);
  } else {
    FieldChecked(Item);
  }
}

void TfrmSqlWizard::TableChecked(QTreeWidgetItem* Table, int OldState) {
  (void)OldState;
  const Qt::CheckState state = Table->checkState(0);
  int order = Table->data(0, ROrder).toInt();
  if (state == Qt::Unchecked) {
    if (order == FOrder && FOrder > 0) --FOrder;
    Table->setData(0, ROrder, 0);
    Table->setData(0, RJoin, QString());
  } else if (order == 0) {
    ++FOrder;
    Table->setData(0, ROrder, FOrder);
  }
  if (FCheckedLost) return;
  if (state == Qt::Checked && !Table->data(0, RLoaded).toBool() && !OpenTable(Table, nullptr)) {
    FCheckedLost = true;
    SetState(Table, Qt::Unchecked);
    FCheckedLost = false;
  }
  if (FChanged && !MessageQuestion("Vepsané změny v sql dotazu budou smazány.")) {
    FCheckedLost = true;
    if (state == Qt::Unchecked) SetState(Table, Qt::Checked);
    else if (state == Qt::Checked) SetState(Table, Qt::Unchecked);
    FCheckedLost = false;
    return;
  }
  Regenerate();
}

void TfrmSqlWizard::SyncTableState(QTreeWidgetItem* Table) {
  int on = 0, n = Table->childCount();
  for (int i = 0; i < n; ++i) on += Table->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
  const Qt::CheckState state = on == 0 ? Qt::Unchecked : on == n ? Qt::Checked : Qt::PartiallyChecked;
  if (Table->checkState(0) != state) {
    Table->setCheckState(0, state);  // the table's event regenerates
  } else if (!FCheckedLost && Table->data(0, ROrder).toInt() > 0 && !FChanged) {
    Regenerate();  // the field list of a mixed table changed
  }
}

void TfrmSqlWizard::FieldChecked(QTreeWidgetItem* Field) {
  QTreeWidgetItem* table = Field->parent();
  if (!table || !table->data(0, RLoaded).toBool()) return;
  if (FCheckedLost) return;
  QStringList chosen = table->data(0, RFields).toStringList();
  const QString name = Field->data(0, RName).toString();
  if (Field->checkState(0) == Qt::Unchecked) {
    chosen.removeAll(name);
  } else {
    int on = 0;
    for (int i = 0; i < table->childCount(); ++i) on += table->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
    const bool mixed = on > 0 && on < table->childCount();
    const int order = table->data(0, ROrder).toInt();
    bool earlier = false;
    for (QTreeWidgetItem* t : TableNodes()) {
      const int o = t->data(0, ROrder).toInt();
      if (t != table && o != 0 && o < order) earlier = true;
    }
    if (mixed && table->data(0, RJoin).toString().isEmpty() && earlier) {
      FCheckedLost = true;
      SetState(Field, Qt::Unchecked);
      Field->setData(0, RState, static_cast<int>(Qt::Unchecked));
      FCheckedLost = false;
      return;
    }
    // Kept in the table's order, as the text lists them.
    chosen.clear();
    for (int i = 0; i < table->childCount(); ++i)
      if (table->child(i)->checkState(0) == Qt::Checked) chosen << table->child(i)->data(0, RName).toString();
  }
  table->setData(0, RFields, chosen);
  RepaintDatabase(table->parent());
  SyncTableState(table);
}

void TfrmSqlWizard::RepaintDatabase(QTreeWidgetItem* Node) {
  if (!Node) return;
  bool any = false;
  for (int i = 0; i < Node->childCount(); ++i) any = any || Node->child(i)->checkState(0) != Qt::Unchecked;
  QFont f = FTree->font();
  f.setBold(any);
  const bool old = FLoading;
  FLoading = true;
  Node->setFont(0, f);
  Node->setForeground(0, any ? QBrush(Qt::blue) : QBrush());
  FLoading = old;
}

void TfrmSqlWizard::Regenerate() {
  std::vector<QTreeWidgetItem*> nodes;
  std::vector<TSqlWizardTable> tables;
  for (QTreeWidgetItem* t : TableNodes()) {
    const int order = t->data(0, ROrder).toInt();
    if (order == 0) continue;
    TSqlWizardTable w;
    w.DatabaseName = S(t->parent()->data(0, RName).toString());
    w.TableName = S(t->data(0, RName).toString());
    w.Password = TablePassword(t);
    w.Order = order;
    w.Join = S(t->data(0, RJoin).toString());
    w.Mixed = t->checkState(0) == Qt::PartiallyChecked;
    if (w.Mixed && t->data(0, RLoaded).toBool()) {
      for (int i = 0; i < t->childCount(); ++i)
        if (t->child(i)->checkState(0) == Qt::Checked) w.CheckedFields.push_back(S(t->child(i)->data(0, RName).toString()));
    } else if (w.Mixed) {
      // Read from a setting and not expanded yet: the fields as the setting names them.
      for (const QString& f : t->data(0, RFields).toStringList()) w.CheckedFields.push_back(S(f));
    }
    tables.push_back(w);
    nodes.push_back(t);
  }
  std::vector<std::size_t> dropped;
  const TSqlWizardJoinAsk ask = FSite.JoinAsk ? FSite.JoinAsk : TSqlWizardJoinAsk(&TfrmSqlJoin::Execute);
  const std::string text = SqlWizardQuery(tables, FOrder, ask, &dropped);
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->setData(0, RJoin, Q(tables[i].Join));
  for (std::size_t i : dropped) {
    FCheckedLost = true;
    SetState(nodes[i], Qt::Unchecked);
    FCheckedLost = false;
  }
  const bool old = FLoading;
  FLoading = true;
  FMemo->setPlainText(Q(text));
  FLoading = old;
  FChanged = false;
  for (int d = 0; d < FTree->topLevelItemCount(); ++d) RepaintDatabase(FTree->topLevelItem(d));
}

std::string TfrmSqlWizard::GetTemplateData() {
  TSqlWizardSetting s;
  s.Query = S(FMemo->toPlainText());
  s.Changed = FChanged;
  int smallest = 0;
  for (QTreeWidgetItem* t : TableNodes()) {
    if (t->checkState(0) == Qt::Unchecked) continue;
    TSqlWizardSettingTable e;
    e.DatabaseName = S(t->parent()->data(0, RName).toString());
    e.TableName = S(t->data(0, RName).toString());
    e.CheckState = t->checkState(0) == Qt::Checked ? 2 : 4;
    e.Password = S(t->data(0, RPassword).toString());
    e.Order = t->data(0, ROrder).toInt();
    e.Join = S(t->data(0, RJoin).toString());
    for (const QString& f : t->data(0, RFields).toStringList()) e.Fields.push_back(S(f));
    if (e.Order > 0 && (smallest == 0 || e.Order < smallest)) {
      smallest = e.Order;
      s.DatabaseName = e.DatabaseName;
    }
    const std::string pw = TablePassword(t);
    if (!pw.empty() && !Holds(s.Passwords, pw)) s.Passwords.push_back(pw);
    s.Tables.push_back(e);
  }
  if (!FChanged) {
    s.HasFields = true;
    s.Fields = SqlWizardResultFields(s.Tables, [this](const TSqlWizardSettingTable& T, TjivFields& Fields) {
      QTreeWidgetItem* node = TableNode(T.DatabaseName, T.TableName);
      Ref<IjivTable> t = OpenTableOf(T.DatabaseName, T.TableName, node ? TablePassword(node) : T.Password);
      if (!t) return false;
      Fields = t->GetFields();
      t->Close();
      return true;
    });
  }
  return SqlWizardSettingToXml(s);
}

void TfrmSqlWizard::SetTemplateData(const std::string& Data) {
  FLoading = true;
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } back{FLoading};
  FOrder = 0;
  TSqlWizardSetting s;
  if (!Data.empty()) {
    try {
      s = SqlWizardSettingFromXml(Data);
    } catch (const std::exception& e) {
      // Shown here: the dialog's show is no place for an escaping exception.
      MessageError(e.what());
      s = TSqlWizardSetting{};
    }
  }
  FMemo->setPlainText(Q(s.Query));
  FChanged = s.Changed;
  for (QTreeWidgetItem* t : TableNodes()) {
    const std::string db = S(t->parent()->data(0, RName).toString());
    const std::string name = S(t->data(0, RName).toString());
    const TSqlWizardSettingTable* found = nullptr;
    for (const TSqlWizardSettingTable& e : s.Tables)
      if (AnsiSameText(e.DatabaseName, db) && AnsiSameText(e.TableName, name)) found = &e;
    QStringList fields;
    if (found) {
      const Qt::CheckState state =
          found->CheckState == 2 ? Qt::Checked : found->CheckState == 4 ? Qt::PartiallyChecked : Qt::Unchecked;
      t->setCheckState(0, state);
      t->setData(0, RPassword, Q(found->Password));
      t->setData(0, ROrder, found->Order);
      t->setData(0, RJoin, Q(found->Join));
      for (const std::string& f : found->Fields) fields << Q(f);
      FOrder = std::max(FOrder, found->Order);
    } else {
      t->setCheckState(0, Qt::Unchecked);
      t->setData(0, RPassword, QString());
      t->setData(0, ROrder, 0);
      t->setData(0, RJoin, QString());
    }
    t->setData(0, RFields, fields);
    t->setData(0, RState, static_cast<int>(t->checkState(0)));
    if (t->data(0, RLoaded).toBool())
      for (int i = 0; i < t->childCount(); ++i) {
        QTreeWidgetItem* f = t->child(i);
        const bool on = t->checkState(0) == Qt::Checked || fields.contains(f->data(0, RName).toString());
        f->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        f->setData(0, RState, static_cast<int>(f->checkState(0)));
      }
  }
  for (int d = 0; d < FTree->topLevelItemCount(); ++d) RepaintDatabase(FTree->topLevelItem(d));
}

void TfrmSqlWizard::OkBtnClick() {
  const std::string refusal = SqlWizardQueryRefusal(S(FMemo->toPlainText()));
  if (!refusal.empty()) {
    MessageWarning(refusal);
    return;
  }
  TTemplateDlg::OkBtnClick();
}

void TfrmSqlWizard::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) SavePlacement();
  TTemplateDlg::hideEvent(Event);
}

}  // namespace korvi
