#include "selection/Dlg_SelectByDocuments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/R_DocCondition.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocRoutines.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace bydocs {

constexpr int NumberRole = Qt::UserRole + 1;

std::string JoinNumbers(const std::vector<std::int32_t>& Numbers, const char* Separator) {
  std::string s;
  for (std::int32_t n : Numbers) s += (s.empty() ? "" : Separator) + std::to_string(n);
  return s;
}

QTreeWidgetItem* Node(QTreeWidgetItem* Parent, QTreeWidget* Tree, const std::string& Text, std::int32_t Number) {
  auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
  item->setText(0, QString::fromStdString(Text));
  item->setData(0, NumberRole, Number);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  item->setCheckState(0, Qt::Checked);
  return item;
}

QTreeWidget* NewTree(QWidget* Parent, const char* Name) {
  auto* t = new QTreeWidget(Parent);
  t->setObjectName(Name);
  t->setHeaderHidden(true);
  return t;
}

// The numbers of the checked nodes below Item (leaves, and for the topics every node), each once,
// in tree order; Min leaves out the numbers below it.
void Checked(QTreeWidgetItem* Item, bool Inner, std::int32_t Min, std::vector<std::int32_t>& Out) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    const std::int32_t n = c->data(0, NumberRole).toInt();
    const bool leaf = c->childCount() == 0;
    if ((leaf || Inner) && c->checkState(0) == Qt::Checked && n >= Min &&
        std::find(Out.begin(), Out.end(), n) == Out.end())
      Out.push_back(n);
    if (!leaf) Checked(c, Inner, Min, Out);
  }
}

void Unchecked(QTreeWidgetItem* Item, std::vector<std::int32_t>& Out) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    if (c->childCount() > 0)
      Unchecked(c, Out);
    else if (c->checkState(0) == Qt::Unchecked)
      Out.push_back(c->data(0, NumberRole).toInt());
  }
}

void Uncheck(QTreeWidgetItem* Item, const std::set<std::int32_t>& Off) {
  for (int i = 0; i < Item->childCount(); ++i) {
    QTreeWidgetItem* c = Item->child(i);
    if (c->childCount() > 0)
      Uncheck(c, Off);
    else if (Off.count(c->data(0, NumberRole).toInt()))
      c->setCheckState(0, Qt::Unchecked);
  }
}

void AddTopics(QTreeWidgetItem* Parent, const TDocTopicNode& Topic) {
  for (const auto& c : Topic.Children) {
    QTreeWidgetItem* item = Node(Parent, nullptr, c->Name, c->Code);
    AddTopics(item, *c);
  }
}

TDateTime Stamp(QDateEdit* Date, QTimeEdit* Time) {
  const QDate d = Date->date();
  const QTime t = Time->time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
}

}  // namespace bydocs

bool ParseDocumentNumbers(const std::string& Text, std::vector<std::int32_t>& Numbers) {
  Numbers.clear();
  if (Trim(Text).empty()) return true;
  std::vector<std::int32_t> out;
  for (const std::string& part : SplitString(Text, ",")) {
    const std::string p = Trim(part);
    std::size_t d = !p.empty() && (p[0] == '-' || p[0] == '+') ? 1 : 0;
    if (p.size() == d || p.size() - d > 10) return false;
    for (std::size_t i = d; i < p.size(); ++i)
      if (p[i] < '0' || p[i] > '9') return false;
    const long long v = std::strtoll(p.c_str(), nullptr, 10);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out.push_back(static_cast<std::int32_t>(v));
  }
  Numbers = std::move(out);
  return true;
}

std::int64_t RoundedSize(double Value) {
  if (!std::isfinite(Value)) return 0;
  // The edits stay far inside 64 bits; a value beyond them is held at the bound.
  const double limit = 9.0e18;
  Value = std::clamp(Value, -limit, limit);
  const double f = std::floor(Value);
  const double rest = Value - f;
  double r = rest < 0.5 ? f : rest > 0.5 ? f + 1 : (std::fmod(f, 2.0) == 0 ? f : f + 1);
  return static_cast<std::int64_t>(r);
}

std::string LikePattern(const std::string& Before, const std::string& Text, const std::string& After) {
  return DocLikePattern(Before, Text, After);
}

TDocHeadCondition DocumentHeadCondition(const TDocumentCriteria& C) {
  TDocHeadCondition d;
  auto list = [&](const char* Field, const std::optional<std::vector<std::int32_t>>& L) {
    if (L) d.In(Field, *L);
  };
  auto size = [&](const char* Op, const std::optional<double>& V) {
    if (V) d.Compare("Size", Op, RoundedSize(*V));
  };
  auto like = [&](const char* Field, const char* Before, const std::optional<std::string>& T) {
    if (T) d.Like(Field, Before, *T, "%");
  };
  auto time = [&](const char* Field, const char* Op, const std::optional<TDateTime>& T) {
    if (T) d.CompareTime(Field, Op, *T);
  };
  // An empty choice of documents is no criterion (the edit left empty).
  if (C.DocIds && !C.DocIds->empty()) list("DocId", C.DocIds);
  list("DocType", C.DocTypes);
  size(">=", C.SizeFrom);
  size("<=", C.SizeTo);
  like("SourceName", "", C.SourceNameStart);
  like("SourceName", "%", C.SourceNameContains);
  like("Caption", "", C.CaptionStart);
  like("Caption", "%", C.CaptionContains);
  time("AcquisitionDate", ">=", C.AcquisitionFrom);
  time("AcquisitionDate", "<=", C.AcquisitionTo);
  list("Topic", C.Topics);
  time("CreationTime", ">=", C.CreationFrom);
  time("CreationTime", "<=", C.CreationTo);
  list("CreationUser", C.CreationUsers);
  time("UpdateTime", ">=", C.UpdateFrom);
  time("UpdateTime", "<=", C.UpdateTo);
  list("UpdateUser", C.UpdateUsers);
  return d;
}

std::string DocumentSelectCondition(const TDocumentCriteria& C, const std::string& Alias) {
  return DocumentHeadCondition(C).Sql(Alias);
}

std::string DocumentSelectStatement(const std::string& FoundTable, const std::string& LinkTable,
                                    const std::string& StoreTable, const std::string& Condition) {
  // The links and the heads share the names of their stamps: every field is named with its table.
  return Format("INSERT INTO %s SELECT 0, L.Kind, L.Level, L.Specif, L.Number, 1.0 FROM %s AS L LEFT JOIN %s AS D "
                "ON (L.DocId=D.DocId) WHERE (L.DocSite='') and (%s)GROUP BY L.Kind, L.Level, L.Specif, L.Number",
                SqlQuotedName(FoundTable), SqlQuotedName(LinkTable), SqlQuotedName(StoreTable), Condition);
}

TDocumentPicker& DocumentPickerHook() {
  static TDocumentPicker hook;
  return hook;
}

// --- the dialog -------------------------------------------------------------------------------

TSelectByDocumentsDlg::TSelectByDocumentsDlg(QWidget* Owner, TSelectSite Site, Ref<TDocumentSiteFile> DocSite,
                                             Ref<TDocumentLinkFile> DocLink)
    : TxForm(Owner), FSite(std::move(Site)), FDocSite(std::move(DocSite)), FDocLink(std::move(DocLink)) {
  setObjectName("SelectByDocumentsDlg");
  setWindowTitle(QString::fromUtf8("Výběr podle dokumentů"));
  resize(640, 500);
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);

  FPageControl = new QTabWidget(this);
  FPageControl->setObjectName("PageControl");

  auto* basic = new QWidget(FPageControl);
  basic->setObjectName("BasicSht");
  auto* basicLay = new QVBoxLayout(basic);
  auto* idts = new QHBoxLayout;
  FIdtsChg = new QCheckBox(QString::fromUtf8("vybrané dokumenty"), basic);
  FIdtsChg->setObjectName("IdtsChg");
  FIdtsEdi = new QLineEdit(basic);
  FIdtsEdi->setObjectName("IdtsEdi");
  auto* idtsBtn = new QToolButton(basic);
  idtsBtn->setObjectName("IdtsEdiButton");
  idtsBtn->setText("...");
  idtsBtn->setEnabled(static_cast<bool>(DocumentPickerHook()));
  idts->addWidget(FIdtsChg);
  idts->addWidget(FIdtsEdi, 1);
  idts->addWidget(idtsBtn);
  basicLay->addLayout(idts);
  connect(FIdtsEdi, &QLineEdit::textEdited, this, [this] { FIdtsChg->setChecked(true); });
  connect(idtsBtn, &QToolButton::clicked, this, [this] { IdtsEdiButtonClick(); });

  auto* split = new QSplitter(Qt::Horizontal, basic);
  FTypeTree = bydocs::NewTree(split, "TypeTree");
  FTypeTree->setMinimumWidth(180);
  auto* panel4 = new QWidget(split);
  panel4->setObjectName("Panel4");
  auto* grid = new QGridLayout(panel4);
  int row = 0;
  for (auto [r, name, caption] : {std::tuple{&SizeFrom, "SizeFrom", "velikost od"},
                                  std::tuple{&SizeTo, "SizeTo", "velikost do"}}) {
    *r = SizeRow(panel4, name, caption);
    grid->addWidget(r->Chk, row, 0);
    grid->addWidget(r->Edi, row, 1);
    grid->addWidget(new QLabel("[b]", panel4), row++, 2);
  }
  for (auto [r, name, caption] : {std::tuple{&SourceNameStart, "SourceNameStart", "název začíná"},
                                  std::tuple{&SourceNameContains, "SourceNameContains", "název obsahuje"},
                                  std::tuple{&CaptionStart, "CaptionStart", "popis začíná"},
                                  std::tuple{&CaptionContains, "CaptionContains", "popis obsahuje"}}) {
    *r = TextRow(panel4, name, caption);
    grid->addWidget(r->Chk, row, 0);
    grid->addWidget(r->Edi, row++, 1, 1, 2);
  }
  auto* acq = new QGroupBox(QString::fromUtf8("datum zpracování"), panel4);
  acq->setObjectName("pnlAcquisitionDate");
  auto* acqLay = new QGridLayout(acq);
  int arow = 0;
  for (auto [r, name, caption] : {std::tuple{&AcquisitionFrom, "AcquisitionDateFrom", "od"},
                                  std::tuple{&AcquisitionTo, "AcquisitionDateTo", "do"}}) {
    *r = DateRow(acq, name, caption);
    acqLay->addWidget(r->Chk, arow, 0);
    acqLay->addWidget(r->Date, arow, 1);
    acqLay->addWidget(r->Time, arow++, 2);
  }
  grid->addWidget(acq, row++, 0, 1, 3);
  grid->setRowStretch(row, 1);
  split->addWidget(FTypeTree);
  split->addWidget(panel4);
  split->setStretchFactor(0, 1);
  basicLay->addWidget(split, 1);
  FPageControl->addTab(basic, QString::fromUtf8("Základní"));

  auto* topics = new QWidget(FPageControl);
  topics->setObjectName("TopicSht");
  auto* topicLay = new QVBoxLayout(topics);
  FTopicTree = bydocs::NewTree(topics, "TopicTree");
  topicLay->addWidget(FTopicTree);
  FPageControl->addTab(topics, QString::fromUtf8("Téma"));

  auto* history = new QWidget(FPageControl);
  history->setObjectName("HistorySht");
  auto* histLay = new QHBoxLayout(history);
  histLay->addWidget(HistoryPanel("Založení dokumentu", "Creation", FCreationUsersTree, CreationFrom, CreationTo), 1);
  histLay->addWidget(HistoryPanel("Aktualizace dokumentu", "Update", FUpdateUsersTree, UpdateFrom, UpdateTo), 1);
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
  FPageControl->setCurrentIndex(0);
  FillTrees();
  RestoreState();
  FRun = true;
}

TSelectByDocumentsDlg::~TSelectByDocumentsDlg() = default;

TSelectByDocumentsDlg::TTextRow TSelectByDocumentsDlg::TextRow(QWidget* Parent, const char* Name, const char* Caption) {
  TTextRow r;
  r.Chk = new QCheckBox(QString::fromUtf8(Caption), Parent);
  r.Chk->setObjectName(QString::fromUtf8(Name) + "Chk");
  r.Edi = new QLineEdit(Parent);
  r.Edi->setObjectName(QString::fromUtf8(Name) + "Edi");
  connect(r.Edi, &QLineEdit::textChanged, this, [this, chk = r.Chk] {
    if (FRun) chk->setChecked(true);
  });
  return r;
}

TSelectByDocumentsDlg::TSizeRow TSelectByDocumentsDlg::SizeRow(QWidget* Parent, const char* Name, const char* Caption) {
  TSizeRow r;
  r.Chk = new QCheckBox(QString::fromUtf8(Caption), Parent);
  r.Chk->setObjectName(QString::fromUtf8(Name) + "Chk");
  r.Edi = new QDoubleSpinBox(Parent);
  r.Edi->setObjectName(QString::fromUtf8(Name) + "Edi");
  r.Edi->setRange(0, 1e15);
  r.Edi->setDecimals(1);
  connect(r.Edi, &QDoubleSpinBox::valueChanged, this, [this, chk = r.Chk] {
    if (FRun) chk->setChecked(true);
  });
  return r;
}

TSelectByDocumentsDlg::TDateRow TSelectByDocumentsDlg::DateRow(QWidget* Parent, const char* Name, const char* Caption) {
  TDateRow r;
  r.Chk = new QCheckBox(QString::fromUtf8(Caption), Parent);
  r.Chk->setObjectName(QString::fromUtf8(Name) + "Chk");
  r.Date = new QDateEdit(QDate::currentDate(), Parent);
  r.Date->setObjectName(QString::fromUtf8(Name) + "DateEdi");
  r.Date->setCalendarPopup(true);
  r.Date->setDisplayFormat("d.M.yyyy");
  r.Time = new QTimeEdit(QTime(0, 0, 0), Parent);
  r.Time->setObjectName(QString::fromUtf8(Name) + "TimeEdi");
  r.Time->setDisplayFormat("HH:mm:ss");
  auto check = [this, chk = r.Chk] {
    if (FRun) chk->setChecked(true);
  };
  connect(r.Date, &QDateEdit::dateChanged, this, check);
  connect(r.Time, &QTimeEdit::timeChanged, this, check);
  return r;
}

QWidget* TSelectByDocumentsDlg::HistoryPanel(const char* Caption, const char* Prefix, QTreeWidget*& Users,
                                             TDateRow& From, TDateRow& To) {
  auto* p = new QWidget(this);
  p->setObjectName(QString::fromUtf8(Prefix) == "Creation" ? "CreatePnl" : "UpdatePnl");
  auto* lay = new QVBoxLayout(p);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(new QLabel(QString::fromUtf8(Caption), p));
  Users = bydocs::NewTree(p, "");
  lay->addWidget(Users, 1);
  const std::string prefix = Prefix;
  for (auto [r, suffix, caption] : {std::tuple{&From, "From", "datum od"}, std::tuple{&To, "To", "datum do"}}) {
    *r = DateRow(p, (prefix + suffix).c_str(), caption);
    auto* h = new QHBoxLayout;
    h->addWidget(r->Chk);
    h->addWidget(r->Date, 1);
    h->addWidget(r->Time);
    lay->addLayout(h);
  }
  return p;
}

void TSelectByDocumentsDlg::FillTrees() {
  QTreeWidgetItem* types = bydocs::Node(nullptr, FTypeTree, "Typ dokumentace", -1);
  for (int t = 0; t < DocumentTypeCount; ++t)
    bydocs::Node(types, nullptr, DocumentTypeInfo(static_cast<TDocumentType>(t)).Name, t);
  FTypeTree->expandAll();

  TDocTopicNode topics;
  LoadTopicTree(topics, FDocSite.get());
  QTreeWidgetItem* topicRoot =
      bydocs::Node(nullptr, FTopicTree, topics.Name.empty() ? "Základní téma" : topics.Name, topics.Code);
  bydocs::AddTopics(topicRoot, topics);
  FTopicTree->expandToDepth(0);

  // The users who made or changed documents of the store, and the one logged in.
  std::set<std::uint32_t> users;
  const Ref<IjivManager> jiv = TablesJIV();
  if (jiv && FDocSite) {
    for (const char* field : {"CreationUser", "UpdateUser"}) {
      const Ref<IjivQuery> q =
          jiv->ExecQuery(FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.Password,
                         Format("SELECT DISTINCT %s FROM %s", field, SqlQuotedName(FDocSite->TableName())), 60000);
      if (!q) continue;
      TJivFile::ReadRecords(pmNone, "", q, "", false, rdForward, [&](void* Rec) {
        users.insert(static_cast<std::uint32_t>(StrToInt64Def(q->GetValueAsString(Rec, 0), 0)));
      });
      q->Close();
    }
  }
  for (QTreeWidget* t : {FCreationUsersTree, FUpdateUsersTree}) {
    QTreeWidgetItem* root = bydocs::Node(nullptr, t, "Uživatelé", -1);
    for (std::uint32_t u : users) {
      std::string name = FSite.UserName ? FSite.UserName(u) : std::string();
      if (name.empty()) name = std::to_string(u);
      bydocs::Node(root, nullptr, name, static_cast<std::int32_t>(u));
    }
    t->expandToDepth(0);
  }
}

void TSelectByDocumentsDlg::SaveState() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  const std::string section = FormStorage().Section();
  for (QTreeWidget* t : {FTypeTree, FTopicTree, FCreationUsersTree, FUpdateUsersTree}) {
    std::vector<std::int32_t> off;
    if (t->topLevelItemCount() > 0) bydocs::Unchecked(t->topLevelItem(0), off);
    st->WriteString(section, t->objectName().toStdString() + "Unchecked", bydocs::JoinNumbers(off, ","));
  }
  st->WriteBool(section, "IdtsChg", FIdtsChg->isChecked());
  st->WriteString(section, "IdtsEdi", FIdtsEdi->text().toStdString());
  for (const TTextRow* r : {&SourceNameStart, &SourceNameContains, &CaptionStart, &CaptionContains}) {
    st->WriteBool(section, r->Chk->objectName().toStdString(), r->Chk->isChecked());
    st->WriteString(section, r->Edi->objectName().toStdString(), r->Edi->text().toStdString());
  }
  for (const TSizeRow* r : {&SizeFrom, &SizeTo}) {
    st->WriteBool(section, r->Chk->objectName().toStdString(), r->Chk->isChecked());
    st->WriteString(section, r->Edi->objectName().toStdString(), QString::number(r->Edi->value(), 'g', 17).toStdString());
  }
  for (const TDateRow* r : {&AcquisitionFrom, &AcquisitionTo, &CreationFrom, &CreationTo, &UpdateFrom, &UpdateTo}) {
    st->WriteBool(section, r->Chk->objectName().toStdString(), r->Chk->isChecked());
    st->WriteString(section, r->Date->objectName().toStdString(), r->Date->date().toString(Qt::ISODate).toStdString());
    st->WriteString(section, r->Time->objectName().toStdString(), r->Time->time().toString("HH:mm:ss").toStdString());
  }
}

void TSelectByDocumentsDlg::RestoreState() {
  Ref<IMapCfgStorage> st = FormStorage().Storage();
  if (!st) return;
  const std::string section = FormStorage().Section();
  for (QTreeWidget* t : {FTypeTree, FTopicTree, FCreationUsersTree, FUpdateUsersTree}) {
    std::set<std::int32_t> off;
    for (const std::string& p :
         SplitString(st->ReadString(section, t->objectName().toStdString() + "Unchecked", ""), ","))
      if (!Trim(p).empty()) off.insert(static_cast<std::int32_t>(StrToInt64Def(Trim(p), 0)));
    if (t->topLevelItemCount() > 0) bydocs::Uncheck(t->topLevelItem(0), off);
  }
  FIdtsEdi->setText(QString::fromStdString(st->ReadString(section, "IdtsEdi", "")));
  FIdtsChg->setChecked(st->ReadBool(section, "IdtsChg", false));
  for (const TTextRow* r : {&SourceNameStart, &SourceNameContains, &CaptionStart, &CaptionContains}) {
    r->Edi->setText(QString::fromStdString(st->ReadString(section, r->Edi->objectName().toStdString(), "")));
    r->Chk->setChecked(st->ReadBool(section, r->Chk->objectName().toStdString(), false));
  }
  for (const TSizeRow* r : {&SizeFrom, &SizeTo}) {
    r->Edi->setValue(QString::fromStdString(st->ReadString(section, r->Edi->objectName().toStdString(), "0")).toDouble());
    r->Chk->setChecked(st->ReadBool(section, r->Chk->objectName().toStdString(), false));
  }
  for (const TDateRow* r : {&AcquisitionFrom, &AcquisitionTo, &CreationFrom, &CreationTo, &UpdateFrom, &UpdateTo}) {
    const QDate d = QDate::fromString(
        QString::fromStdString(st->ReadString(section, r->Date->objectName().toStdString(), "")), Qt::ISODate);
    if (d.isValid()) r->Date->setDate(d);
    const QTime t = QTime::fromString(
        QString::fromStdString(st->ReadString(section, r->Time->objectName().toStdString(), "00:00:00")), "HH:mm:ss");
    if (t.isValid()) r->Time->setTime(t);
    r->Chk->setChecked(st->ReadBool(section, r->Chk->objectName().toStdString(), false));
  }
}

void TSelectByDocumentsDlg::hideEvent(QHideEvent* Event) {
  SaveState();
  TxForm::hideEvent(Event);
}

void TSelectByDocumentsDlg::IdtsEdiButtonClick() {
  const TDocumentPicker& pick = DocumentPickerHook();
  if (!pick || !FDocSite) return;
  std::vector<std::int32_t> ids;
  ParseDocumentNumbers(FIdtsEdi->text().toStdString(), ids);
  if (!pick(FSite.SessionName, FSite.Active.DatabaseName, FDocSite->TableName(), ids)) return;
  FIdtsEdi->setText(QString::fromStdString(bydocs::JoinNumbers(ids, ", ")));
  FIdtsChg->setChecked(true);
}

std::optional<TDocumentCriteria> TSelectByDocumentsDlg::Criteria() {
  struct TCheck {
    QTreeWidget* Tree;
    const char* Text;
    int Page;
  };
  for (const TCheck& c : {TCheck{FTypeTree, "Není vybrán žádný typ dokumentu!", 0},
                          TCheck{FTopicTree, "Není vybrán žádné téma!", 1},
                          TCheck{FCreationUsersTree, "Není vybrán žádný uživatel!", 2},
                          TCheck{FUpdateUsersTree, "Není vybrán žádný uživatel!", 2}}) {
    if (c.Tree->topLevelItemCount() > 0 && c.Tree->topLevelItem(0)->checkState(0) != Qt::Unchecked) continue;
    MessageWarning(c.Text);
    FPageControl->setCurrentIndex(c.Page);
    c.Tree->setFocus();
    return std::nullopt;
  }
  TDocumentCriteria c;
  const std::string idts = Trim(FIdtsEdi->text().toStdString());
  if (FIdtsChg->isChecked() && !idts.empty()) {
    std::vector<std::int32_t> ids;
    if (!ParseDocumentNumbers(idts, ids)) {
      MessageWarning("Čísla dokumentů musí být celá čísla oddělená čárkou!");
      FPageControl->setCurrentIndex(0);
      FIdtsEdi->setFocus();
      return std::nullopt;
    }
    c.DocIds = ids;
  }
  auto numbers = [](QTreeWidget* Tree, bool Inner, std::int32_t Min) -> std::optional<std::vector<std::int32_t>> {
    QTreeWidgetItem* root = Tree->topLevelItem(0);
    if (root->checkState(0) == Qt::Checked) return std::nullopt;
    std::vector<std::int32_t> out;
    bydocs::Checked(root, Inner, Min, out);
    return out;
  };
  c.DocTypes = numbers(FTypeTree, false, 0);
  c.Topics = numbers(FTopicTree, true, std::numeric_limits<std::int32_t>::min());
  c.CreationUsers = numbers(FCreationUsersTree, false, 0);
  c.UpdateUsers = numbers(FUpdateUsersTree, false, 0);
  auto size = [](const TSizeRow& R) -> std::optional<double> {
    if (!R.Chk->isChecked()) return std::nullopt;
    return R.Edi->value();
  };
  auto text = [](const TTextRow& R) -> std::optional<std::string> {
    if (!R.Chk->isChecked()) return std::nullopt;
    return R.Edi->text().toStdString();
  };
  auto bound = [](const TDateRow& R) -> std::optional<TDateTime> {
    if (!R.Chk->isChecked()) return std::nullopt;
    return bydocs::Stamp(R.Date, R.Time);
  };
  c.SizeFrom = size(SizeFrom);
  c.SizeTo = size(SizeTo);
  c.SourceNameStart = text(SourceNameStart);
  c.SourceNameContains = text(SourceNameContains);
  c.CaptionStart = text(CaptionStart);
  c.CaptionContains = text(CaptionContains);
  c.AcquisitionFrom = bound(AcquisitionFrom);
  c.AcquisitionTo = bound(AcquisitionTo);
  c.CreationFrom = bound(CreationFrom);
  c.CreationTo = bound(CreationTo);
  c.UpdateFrom = bound(UpdateFrom);
  c.UpdateTo = bound(UpdateTo);
  return c;
}

void TSelectByDocumentsDlg::OkBtnClick() {
  const std::optional<TDocumentCriteria> c = Criteria();
  if (!c || !FDocSite || !FDocLink) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Active);
  const Ref<IjivManager> jiv = TablesJIV();
  bool failed = !jiv || found->FetchTableName().empty();
  if (!failed) {
    const Ref<IjivQuery> q = jiv->ExecQuery(
        FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.Password,
        DocumentSelectStatement(found->FetchTableName(), SuffixedTableName(FDocLink->TableName(), "X"),
                                FDocSite->TableName(), DocumentSelectCondition(*c)),
        60000);
    failed = !q || jiv->LastError() != jivNone;
    if (q) q->Close();
  }
  QApplication::restoreOverrideCursor();
  if (failed) MessageError("Chyba při vykonavání sql dotazu");
  if (!ApplyFoundSet(FSite, found, FRadios.Operation())) return;
  SetModalResult(mrOk);
}

void TSelectByDocumentsDlg::Execute(const TSelectSite& Site) {
  if (Site.Active.TableName.empty()) return;
  const std::string store = Site.Active.TableName + "_Doc";
  TJivError e;
  Ref<TDocumentSiteFile> site =
      TDocumentSiteFile::Open(Site.SessionName, Site.Active.DatabaseName, store, Site.Active.Password, true, e);
  if (!site) {
    MessageJivTableError(Site.Active.DatabaseName, store, JivErrorText(e));
    return;
  }
  Ref<TDocumentLinkFile> links =
      TDocumentLinkFile::Open(Site.SessionName, Site.Active.DatabaseName, store, Site.Active.Password, true, e);
  if (!links) {
    MessageJivTableError(Site.Active.DatabaseName, store + "X", JivErrorText(e));
    return;
  }
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectByDocumentsDlg(MainForm(), Site, site, links); },
                          "TSelectByDocumentsDlg");
}

}  // namespace korvi
