#include "selection/Dlg_SelectByDocLinks.h"

#include <set>

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocRoutines.h"
#include "documents/S_DocumentLink.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace bylinks {

constexpr int NumberRole = Qt::UserRole + 1;

QTreeWidgetItem* SiteNode(QTreeWidgetItem* Parent, QTreeWidget* Tree, const std::string& Text, int Number) {
  auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
  item->setText(0, QString::fromStdString(Text));
  item->setData(0, NumberRole, Number);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  item->setCheckState(0, Qt::Checked);
  return item;
}

}  // namespace bylinks

std::vector<std::string> DocLinkSiteConditions(const TDocLinkSites& Sites) {
  std::vector<std::string> parts;
  if (Sites.Own) parts.push_back("(DocSite='')");
  for (const std::string& n : Sites.Sites) parts.push_back("(DocSite=" + SqlQuotedText(n) + ")");
  return parts;
}

std::string DocLinkSiteFilter(const TDocLinkSites& Sites) {
  std::string s;
  for (const std::string& p : DocLinkSiteConditions(Sites)) s += (s.empty() ? "" : "or") + p;
  return s;
}

std::string DocLinksStatement(const std::string& FoundTable, const std::string& LinkTable, const TDocLinkSites& Sites) {
  // Each store is a query of its own, joined by UNION, which keeps every object once: a lone
  // equality of the store's column is decided on the records' bytes as the table is scanned,
  // where an OR of them went through the general evaluation for every link (three quarters of
  // the time over a million links), and the UNION's keys of plain columns are made of their bytes
  // as well, where grouping made a group of values for every object.
  const std::vector<std::string> parts = DocLinkSiteConditions(Sites);
  if (parts.empty()) return std::string();
  const std::string link = SqlQuotedName(LinkTable);
  std::string objects;
  if (parts.size() == 1) {
    objects = "SELECT DISTINCT Kind, Level, Specif, Number FROM " + link + " WHERE " + parts[0];
  } else {
    for (const std::string& p : parts)
      objects += (objects.empty() ? "" : " UNION ") + ("SELECT Kind, Level, Specif, Number FROM " + link + " WHERE " + p);
  }
  return Format("INSERT INTO %s SELECT 0, Kind, Level, Specif, Number, 1.0 FROM (%s) AS L", SqlQuotedName(FoundTable),
                objects);
}

std::string NoDocLinksStatement(const std::string& FoundTable, const std::string& GrfTable,
                                const std::string& LinkTable) {
  // The graphic table and the links share the identity's names: each is named with its table.
  return Format("INSERT INTO %s SELECT 0, G.Kind, G.Level, G.Specif, G.Number, 1.0 FROM %s AS G LEFT JOIN %s AS X "
                "ON (G.Kind=X.Kind)AND(G.Level=X.Level)AND(G.Specif=X.Specif)AND(G.Number=X.Number) "
                "WHERE (X.DocId is null)AND(G.Kind>=%d)AND(G.Kind<=%d)",
                SqlQuotedName(FoundTable), SqlQuotedName(GrfTable), SqlQuotedName(LinkTable), 1, 9);
}

TSelectByDocLinks::TSelectByDocLinks(QWidget* Owner, TSelectSite Site, Ref<TDocumentLinkFile> DocLink)
    : TxForm(Owner), FSite(std::move(Site)), FDocLink(std::move(DocLink)) {
  setObjectName("SelectByDocLinks");
  setWindowTitle(QString::fromUtf8("Základní výběr podle vazeb na dokumentaci"));
  resize(460, 420);
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);

  auto* kind = new QGroupBox(this);
  auto* kindLay = new QVBoxLayout(kind);
  FInSiteChk = new QRadioButton(QString::fromUtf8("Podle příslušnosti k úložišti"), kind);
  FInSiteChk->setObjectName("InSiteChk");
  FInSiteChk->setChecked(true);
  FSiteTree = new QTreeWidget(kind);
  FSiteTree->setObjectName("SiteTree");
  FSiteTree->setHeaderHidden(true);
  FUnexistChk = new QRadioButton(QString::fromUtf8("Bez dokumentace"), kind);
  FUnexistChk->setObjectName("UnexistChk");
  kindLay->addWidget(FInSiteChk);
  kindLay->addWidget(FSiteTree, 1);
  kindLay->addWidget(FUnexistChk);
  lay->addWidget(kind, 1);
  connect(FInSiteChk, &QRadioButton::toggled, this, [this] { InSiteChkClick(); });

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
  FillTree();
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) {
    const std::string section = FormStorage().Section();
    (st->ReadBool(section, "UnexistChk", false) ? FUnexistChk : FInSiteChk)->setChecked(true);
    std::set<int> off;
    for (const std::string& p : SplitString(st->ReadString(section, "SiteTreeUnchecked", ""), ","))
      if (!Trim(p).empty()) off.insert(static_cast<int>(StrToInt64Def(Trim(p), 0)));
    QTreeWidgetItem* root = FSiteTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (off.count(root->child(i)->data(0, bylinks::NumberRole).toInt())) root->child(i)->setCheckState(0, Qt::Unchecked);
  }
  FSiteTree->expandAll();
  InSiteChkClick();
}

TSelectByDocLinks::~TSelectByDocLinks() = default;

void TSelectByDocLinks::FillTree() {
  QTreeWidgetItem* root = bylinks::SiteNode(nullptr, FSiteTree, "Úložiště", -2);
  bylinks::SiteNode(root, nullptr, "místní úložiště", -1);
  if (FDocLink) {
    const std::vector<TDocumentLinkTableRec> sites = FDocLink->ReadLinkTable();
    for (std::size_t i = 0; i < sites.size(); ++i) bylinks::SiteNode(root, nullptr, sites[i].Name, static_cast<int>(i));
  }
}

void TSelectByDocLinks::hideEvent(QHideEvent* Event) {
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) {
    const std::string section = FormStorage().Section();
    st->WriteBool(section, "UnexistChk", FUnexistChk->isChecked());
    std::string off;
    QTreeWidgetItem* root = FSiteTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->checkState(0) == Qt::Unchecked)
        off += (off.empty() ? "" : ",") + std::to_string(root->child(i)->data(0, bylinks::NumberRole).toInt());
    st->WriteString(section, "SiteTreeUnchecked", off);
  }
  TxForm::hideEvent(Event);
}

void TSelectByDocLinks::InSiteChkClick() { FSiteTree->setEnabled(FInSiteChk->isChecked()); }

std::optional<TDocLinkSites> TSelectByDocLinks::CheckedSites() {
  QTreeWidgetItem* root = FSiteTree->topLevelItem(0);
  if (!root || root->checkState(0) == Qt::Unchecked) {
    MessageWarning("Není vybráno žádné úložiště!");
    FSiteTree->setFocus();
    return std::nullopt;
  }
  TDocLinkSites s;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* c = root->child(i);
    if (c->checkState(0) != Qt::Checked) continue;
    if (c->data(0, bylinks::NumberRole).toInt() == -1)
      s.Own = true;
    else
      s.Sites.push_back(c->text(0).toStdString());
  }
  return s;
}

void TSelectByDocLinks::OkBtnClick() {
  std::string sql;
  Ref<ISelectFile> found;
  const Ref<IjivManager> jiv = TablesJIV();
  if (FInSiteChk->isChecked()) {
    const std::optional<TDocLinkSites> sites = CheckedSites();
    if (!sites) return;
    found = NewFoundSet(FSite, FSite.Active);
    if (FDocLink)
      sql = DocLinksStatement(found->FetchTableName(), SuffixedTableName(FDocLink->TableName(), "X"), *sites);
  } else {
    found = NewFoundSet(FSite, FSite.Active);
    if (FDocLink)
      sql = NoDocLinksStatement(found->FetchTableName(), FSite.Active.TableName,
                                SuffixedTableName(FDocLink->TableName(), "X"));
  }
  SetScreenCursorValue(crSQLWait);
  bool failed = !jiv || sql.empty() || found->FetchTableName().empty();
  if (!failed) {
    const Ref<IjivQuery> q = jiv->ExecQuery(FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.Password, sql,
                                            60000);
    failed = !q || jiv->LastError() != jivNone;
    if (q) q->Close();
  }
  if (failed) MessageError("Chyba při vykonavání sql dotazu");
  CombineFoundSet(FSite, found, FRadios.Operation());
  SetScreenCursorValue(crDefault);
  // Combined already: the common end only asks and applies.
  if (!ApplyFoundSet(FSite, found, TSetOperation::New)) return;
  SetModalResult(mrOk);
}

void TSelectByDocLinks::Execute(const TSelectSite& Site) {
  if (Site.Active.TableName.empty()) return;
  const std::string store = Site.Active.TableName + "_Doc";
  TJivError e;
  Ref<TDocumentLinkFile> links =
      TDocumentLinkFile::Open(Site.SessionName, Site.Active.DatabaseName, store, Site.Active.Password, true, e);
  if (!links) {
    MessageJivTableError(Site.Active.DatabaseName, store + "X", JivErrorText(e));
    return;
  }
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectByDocLinks(MainForm(), Site, links); },
                          "TSelectByDocLinks");
}

}  // namespace korvi
