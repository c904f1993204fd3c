#include "selection/Dlg_SelectBasic.h"

#include <algorithm>
#include <set>

#include <QGroupBox>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/T_Common.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int BasicNumberRole = Qt::UserRole + 1;

std::string NumberList(const std::vector<std::int32_t>& Numbers) {
  std::string s;
  for (std::int32_t n : Numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const std::string& Text, std::int32_t Number) {
  auto* item = new QTreeWidgetItem(Parent);
  item->setText(0, QString::fromStdString(Text));
  item->setData(0, BasicNumberRole, Number);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  item->setCheckState(0, Qt::Checked);
  return item;
}

QTreeWidgetItem* AddRoot(QTreeWidget* Tree, const char* Text) {
  auto* root = new QTreeWidgetItem(Tree);
  root->setText(0, QString::fromUtf8(Text));
  root->setData(0, BasicNumberRole, -1);
  root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  root->setCheckState(0, Qt::Checked);
  return root;
}

// The numbers of the checked leaves (group nodes and roots carry none), each once, in tree order.
void CheckedNumbers(QTreeWidgetItem* Item, std::int32_t Min, std::vector<std::int32_t>& Out) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    if (c->childCount() > 0) {
      CheckedNumbers(c, Min, Out);
      continue;
    }
    const std::int32_t n = c->data(0, BasicNumberRole).toInt();
    if (c->checkState(0) == Qt::Checked && n >= Min && std::find(Out.begin(), Out.end(), n) == Out.end())
      Out.push_back(n);
  }
}

QTreeWidget* NewTree(QWidget* Parent, const char* Name) {
  auto* t = new QTreeWidget(Parent);
  t->setObjectName(Name);
  t->setHeaderHidden(true);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return t;
}

// The leaves' unchecked numbers, as the session store keeps them.
void CollectUnchecked(QTreeWidgetItem* Item, std::vector<std::int32_t>& Out) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    if (c->childCount() > 0)
      CollectUnchecked(c, Out);
    else if (c->checkState(0) == Qt::Unchecked)
      Out.push_back(c->data(0, BasicNumberRole).toInt());
  }
}

void ApplyUnchecked(QTreeWidgetItem* Item, const std::set<std::int32_t>& Unchecked) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    if (c->childCount() > 0)
      ApplyUnchecked(c, Unchecked);
    else if (Unchecked.count(c->data(0, BasicNumberRole).toInt()))
      c->setCheckState(0, Qt::Unchecked);
  }
}

TDateTime EditedDateTime(QDateEdit* Date, QTimeEdit* Time) {
  const QDate d = Date->date();
  const QTime t = Time->time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
}

}  // namespace

std::string BasicSelectCondition(const TBasicCriteria& C) {
  std::string s = "(Kind<128)";
  auto list = [&](const char* Field, const std::optional<std::vector<std::int32_t>>& L) {
    if (L) s += std::string("and(") + Field + " in (" + NumberList(*L) + "))";
  };
  auto time = [&](const char* Field, const char* Op, const std::optional<TDateTime>& T) {
    if (T) s += std::string("and(") + Field + " " + Op + " " + SqlTimestampLiteral(*T) + ")";
  };
  list("Kind", C.Kinds);
  list("Level", C.Levels);
  time("CreationTime", ">=", C.CreationFrom);
  time("CreationTime", "<=", C.CreationTo);
  list("CreationUser", C.CreationUsers);
  time("UpdateTime", ">=", C.UpdateFrom);
  time("UpdateTime", "<=", C.UpdateTo);
  list("UpdateUser", C.UpdateUsers);
  return s;
}

TSelectBasicDlg::TSelectBasicDlg(QWidget* Owner, TSelectSite Site) : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("SelectBasicDlg");
  setWindowTitle(QString::fromUtf8("Základní výběr uživatelských objektů"));
  resize(560, 460);
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);

  FPageControl = new QTabWidget(this);
  FPageControl->setObjectName("PageControl");
  auto* basic = new QWidget(FPageControl);
  basic->setObjectName("BasicSht");
  auto* basicLay = new QHBoxLayout(basic);
  auto* split = new QSplitter(Qt::Horizontal, basic);
  FLevelTree = NewTree(split, "LevelTree");
  FKindTree = NewTree(split, "KindTree");
  split->addWidget(FLevelTree);
  split->addWidget(FKindTree);
  basicLay->addWidget(split);
  FPageControl->addTab(basic, QString::fromUtf8("Základní"));

  auto* history = new QWidget(FPageControl);
  history->setObjectName("HistorySht");
  auto* histLay = new QHBoxLayout(history);
  histLay->addWidget(HistoryPanel("Založení objektu", FCreationUsersTree, FCreationFrom, FCreationTo), 1);
  histLay->addWidget(HistoryPanel("Aktualizace objektu", FUpdateUsersTree, FUpdateFrom, FUpdateTo), 1);
  FCreationUsersTree->setObjectName("CreationUsersTree");
  FUpdateUsersTree->setObjectName("UpdateUsersTree");
  FPageControl->addTab(history, QString::fromUtf8("Historie"));
  lay->addWidget(FPageControl, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QString::fromUtf8("Ok"), this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  FRadios.EnableByCurrent(FSite.Current && FSite.Current() ? FSite.Current()->Count() : 0);
  FillTrees();
  RestoreChecks();
  FRun = true;
}

TSelectBasicDlg::TDateRow TSelectBasicDlg::DateRow(QWidget* Parent, const char* Caption) {
  TDateRow r;
  r.Chk = new QCheckBox(QString::fromUtf8(Caption), Parent);
  r.Date = new QDateEdit(QDate::currentDate(), Parent);
  r.Date->setCalendarPopup(true);
  r.Date->setDisplayFormat("d.M.yyyy");
  r.Time = new QTimeEdit(QTime(0, 0, 0), Parent);
  r.Time->setDisplayFormat("HH:mm:ss");
  // Typing a date or time means the bound is wanted.
  auto check = [this, chk = r.Chk] {
    if (FRun) chk->setChecked(true);
  };
  connect(r.Date, &QDateEdit::dateChanged, this, check);
  connect(r.Time, &QTimeEdit::timeChanged, this, check);
  return r;
}

QWidget* TSelectBasicDlg::HistoryPanel(const char* Caption, QTreeWidget*& Users, TDateRow& From, TDateRow& To) {
  auto* p = new QWidget(this);
  auto* lay = new QVBoxLayout(p);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(new QLabel(QString::fromUtf8(Caption), p));
  Users = NewTree(p, "");
  lay->addWidget(Users, 1);
  for (auto [row, caption] : {std::pair{&From, "datum od"}, std::pair{&To, "datum do"}}) {
    *row = DateRow(p, caption);
    auto* h = new QHBoxLayout;
    h->addWidget(row->Chk);
    h->addWidget(row->Date, 1);
    h->addWidget(row->Time);
    lay->addLayout(h);
  }
  From.Chk->setObjectName(QString::fromUtf8(Users == FCreationUsersTree ? "CreationFromChk" : "UpdateFromChk"));
  return p;
}

void TSelectBasicDlg::FillTrees() {
  QTreeWidgetItem* kinds = AddRoot(FKindTree, "Druhy");
  for (int k = 1; k <= 9; ++k) AddNode(kinds, GrfKindName(static_cast<TGrfKind>(k)), k);
  FKindTree->expandAll();

  QTreeWidgetItem* levels = AddRoot(FLevelTree, "Vrstvy");
  if (Ref<INVLevels> lv = FSite.ActiveLevels ? FSite.ActiveLevels() : nullptr) {
    for (std::uint16_t n : lv->LevelOrder(lsGroupeNumber)) {
      const std::vector<std::string> parts = SplitString(lv->GetLevelName(n), "\\");
      QTreeWidgetItem* at = levels;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        QTreeWidgetItem* found = nullptr;
        for (int c = 0; c < at->childCount() && !found; ++c)
          if (at->child(c)->childCount() > 0 || at->child(c)->data(0, BasicNumberRole).toInt() == 0)
            if (AnsiSameText(at->child(c)->text(0).toStdString(), parts[i])) found = at->child(c);
        at = found ? found : AddNode(at, parts[i], 0);
      }
      AddNode(at, std::to_string(n) + " " + (parts.empty() ? std::string() : parts.back()), n);
    }
  }
  FLevelTree->expandAll();

  // The users who created or changed objects of the file, and the one logged in.
  std::set<std::uint32_t> users;
  if (const Ref<IjivManager> jiv = TablesJIV()) {
    for (const char* field : {"CreationUser", "UpdateUser"}) {
      const Ref<IjivQuery> q = jiv->ExecQuery(
          FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.Password,
          Format("SELECT DISTINCT %s FROM %s", field, SqlQuotedName(FSite.Active.TableName)), 60000);
      if (!q) continue;
      TJivFile::ReadRecords(pmNone, "", q, "", false, rdForward, [&](void* Rec) {
        users.insert(static_cast<std::uint32_t>(StrToInt64Def(q->GetValueAsString(Rec, 0), 0)));
      });
      q->Close();
    }
  }
  for (QTreeWidget* t : {FCreationUsersTree, FUpdateUsersTree}) {
    QTreeWidgetItem* root = AddRoot(t, "Uživatelé");
    for (std::uint32_t u : users) {
      std::string name = FSite.UserName ? FSite.UserName(u) : std::string();
      if (name.empty()) name = std::to_string(u);
      AddNode(root, name, static_cast<std::int32_t>(u));
    }
    t->expandAll();
  }
}

void TSelectBasicDlg::SaveChecks() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  for (QTreeWidget* t : {FKindTree, FLevelTree, FCreationUsersTree, FUpdateUsersTree}) {
    std::vector<std::int32_t> off;
    if (t->topLevelItemCount() > 0) CollectUnchecked(t->topLevelItem(0), off);
    st->WriteString(FormStorage().Section(), t->objectName().toStdString() + "Unchecked", NumberList(off));
  }
}

void TSelectBasicDlg::RestoreChecks() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  for (QTreeWidget* t : {FKindTree, FLevelTree, FCreationUsersTree, FUpdateUsersTree}) {
    std::set<std::int32_t> off;
    for (const std::string& p :
         SplitString(st->ReadString(FormStorage().Section(), t->objectName().toStdString() + "Unchecked", ""), ","))
      if (!Trim(p).empty()) off.insert(static_cast<std::int32_t>(StrToInt64Def(Trim(p), 0)));
    if (t->topLevelItemCount() > 0) ApplyUnchecked(t->topLevelItem(0), off);
  }
}

std::optional<TBasicCriteria> TSelectBasicDlg::Criteria() {
  struct TCheck {
    QTreeWidget* Tree;
    const char* Text;
    int Page;
  };
  for (const TCheck& c : {TCheck{FKindTree, "Není vybrán žádný druh!", 0},
                          TCheck{FLevelTree, "Není vybrána žádná vrstva!", 0},
                          TCheck{FCreationUsersTree, "Není vybrán žádný uživatel!", 1},
                          TCheck{FUpdateUsersTree, "Není vybrán žádný uživatel!", 1}}) {
    if (c.Tree->topLevelItemCount() > 0 && c.Tree->topLevelItem(0)->checkState(0) != Qt::Unchecked) continue;
    MessageWarning(c.Text);
    FPageControl->setCurrentIndex(c.Page);
    c.Tree->setFocus();
    return std::nullopt;
  }
  auto numbers = [](QTreeWidget* Tree, std::int32_t Min) -> std::optional<std::vector<std::int32_t>> {
    QTreeWidgetItem* root = Tree->topLevelItem(0);
    if (root->checkState(0) == Qt::Checked) return std::nullopt;
    std::vector<std::int32_t> out;
    CheckedNumbers(root, Min, out);
    return out;
  };
  auto bound = [](const TDateRow& R) -> std::optional<TDateTime> {
    if (!R.Chk->isChecked()) return std::nullopt;
    return EditedDateTime(R.Date, R.Time);
  };
  TBasicCriteria c;
  c.Kinds = numbers(FKindTree, 0);
  c.Levels = numbers(FLevelTree, 1);
  c.CreationUsers = numbers(FCreationUsersTree, 0);
  c.UpdateUsers = numbers(FUpdateUsersTree, 0);
  c.CreationFrom = bound(FCreationFrom);
  c.CreationTo = bound(FCreationTo);
  c.UpdateFrom = bound(FUpdateFrom);
  c.UpdateTo = bound(FUpdateTo);
  return c;
}

void TSelectBasicDlg::OkBtnClick() {
  const std::optional<TBasicCriteria> c = Criteria();
  if (!c) return;
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Active);
  found->InsertAll(FSite.Active, BasicSelectCondition(*c));
  if (!ApplyFoundSet(FSite, found, FRadios.Operation())) return;
  SaveChecks();
  SetModalResult(mrOk);
}

void TSelectBasicDlg::Execute(const TSelectSite& Site) {
  if (Site.Active.TableName.empty()) return;
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectBasicDlg(MainForm(), Site); }, "TSelectBasicDlg");
}

}  // namespace korvi
