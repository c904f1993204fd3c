#include "selection/Dlg_SelectLoad.h"

#include <QGroupBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int KeptNameRole = Qt::UserRole + 1;
const char* const SaveNameKey = "SelectSaveName";

Ref<IjivDatabase> Database(const std::string& Session, const std::string& Name) {
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> s = jiv ? jiv->Session(Session) : nullptr;
  return s ? s->GetDatabase(Name) : nullptr;
}

bool StartsWithText(const std::string& S, const std::string& Prefix) {
  return S.size() >= Prefix.size() && AnsiSameText(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace

std::string SelectSavePrefix(const std::string& ActiveTableName) { return "_SAVE_" + ActiveTableName + "_"; }

bool IsSelectionTable(const std::string& Session, const std::string& Database_, const std::string& Table, bool* Exists) {
  const Ref<IjivManager> jiv = TablesJIV();
  const bool there = jiv && jiv->TableExists(Session, Database_, Table);
  if (Exists) *Exists = there;
  if (!there) return false;
  const Ref<IjivDatabase> db = Database(Session, Database_);
  TjivTableInfo info;
  return db && db->TableInfo(Table, "", info) && info.FileType == ftSelect;
}

std::vector<TKeptSelection> KeptSelections(const std::string& Session, const std::string& Database_,
                                           const std::string& ActiveTableName) {
  std::vector<TKeptSelection> out;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || ActiveTableName.empty()) return out;
  const std::string prefix = SelectSavePrefix(ActiveTableName);
  TStringList tables;
  jiv->TableList(Session, Database_, tables);
  for (int i = 0; i < tables.Count(); ++i) {
    const std::string& t = tables[i];
    if (t.size() <= prefix.size() || !StartsWithText(t, prefix)) continue;
    // A table of the prefix that is no selection is not one of them: it is neither listed nor
    // deleted from here.
    if (!IsSelectionTable(Session, Database_, t)) continue;
    TKeptSelection k;
    k.Name = t.substr(prefix.size());
    const TjivTableOpenOptions options{ooTestType,       ooTestVersion, ooTestApp,
                                       ooTestRecordSize, ooTestFields,  ooTestIndices};
    Ref<IjivTable> table = jiv->TableOpen(Session, Database_, t, "", SelectFileFields, SelectFileIndices,
                                          SelectFileTableInfo(), options, nullptr, nullptr);
    k.Error = jiv->LastError();
    if (table && k.Error == jivNone) {
      k.Count = table->GetRecordCount();
      k.Created = table->GetTableInfo().Created;
    }
    if (table) table->Close();
    out.push_back(k);
  }
  return out;
}

bool CopySelectionTable(const Ref<ISelectFile>& From, const std::string& Session, const std::string& Database_,
                        const std::string& To) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !From) return false;
  const std::string name = From->FetchTableName();
  if (name.empty()) return false;
  // A table of the selection's own layout and identity, filled by the engine beside the source:
  // the members keep their order numbers and clip values.
  if (!jiv->TableCreate(Session, Database_, To, "", SelectFileFields, SelectFileIndices, SelectFileTableInfo(), false,
                        ""))
    return false;
  const Ref<IjivQuery> q =
      jiv->ExecQuery(Session, Database_, "",
                     Format("INSERT INTO %s SELECT Id, Kind, Level, Specif, Number, Clip FROM %s", SqlQuotedName(To),
                            SqlQuotedName(name)),
                     60000);
  const bool ok = q && jiv->LastError() == jivNone;
  if (q) q->Close();
  return ok && IsSelectionTable(Session, Database_, To);
}

TStoreResult StoreSelection(const TSelectSite& Site, const Ref<ISelectFile>& Current, const std::string& Name,
                            const std::function<bool()>& AskOverwrite, const TSelectionCopy& Copy) {
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->Session(Site.SessionName) : nullptr;
  const Ref<IjivDatabase> db = Database(Site.SessionName, Site.Active.DatabaseName);
  const std::string target = SelectSavePrefix(Site.Active.TableName) + Name;
  if (!session || !db || Name.empty() || !session->ValidTableName(target)) return TStoreResult::InvalidName;
  bool exists = false;
  const bool kept = IsSelectionTable(Site.SessionName, Site.Active.DatabaseName, target, &exists);
  if (exists && !kept) return TStoreResult::NameTaken;
  if (exists && !(AskOverwrite && AskOverwrite())) return TStoreResult::Declined;
  // The copy is made under a name of its own first: only a complete copy replaces the old one.
  const std::string fresh = db->GetUniqueTableName("_NEW_SAVE_", "");
  if (fresh.empty() || !Copy || !Copy(Current, Site.SessionName, Site.Active.DatabaseName, fresh)) {
    if (!fresh.empty() && jiv->TableExists(Site.SessionName, Site.Active.DatabaseName, fresh))
      jiv->TableDelete(Site.SessionName, Site.Active.DatabaseName, fresh);
    return TStoreResult::Failed;
  }
  if (!exists) {
    if (jiv->TableRename(Site.SessionName, Site.Active.DatabaseName, fresh, target)) return TStoreResult::Stored;
    jiv->TableDelete(Site.SessionName, Site.Active.DatabaseName, fresh);
    return TStoreResult::Failed;
  }
  const std::string old = db->GetUniqueTableName("_OLD_SAVE_", "");
  if (old.empty() || !jiv->TableRename(Site.SessionName, Site.Active.DatabaseName, target, old)) {
    jiv->TableDelete(Site.SessionName, Site.Active.DatabaseName, fresh);
    return TStoreResult::Failed;
  }
  if (!jiv->TableRename(Site.SessionName, Site.Active.DatabaseName, fresh, target)) {
    jiv->TableRename(Site.SessionName, Site.Active.DatabaseName, old, target);
    jiv->TableDelete(Site.SessionName, Site.Active.DatabaseName, fresh);
    return TStoreResult::Failed;
  }
  jiv->TableDelete(Site.SessionName, Site.Active.DatabaseName, old);
  return TStoreResult::Stored;
}

bool DeleteKeptSelection(const std::string& Session, const std::string& Database_, const std::string& ActiveTableName,
                         const std::string& Name) {
  const std::string table = SelectSavePrefix(ActiveTableName) + Name;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Name.empty() || !IsSelectionTable(Session, Database_, table)) return false;
  return jiv->TableDelete(Session, Database_, table);
}

std::string LoadSelectionStatement(const std::string& FoundTable, const std::string& KeptTable,
                                   const std::string& GrfTable) {
  return Format("INSERT INTO %s SELECT A.* FROM %s as A LEFT JOIN %s as B ON (A.Kind=B.Kind)and(A.Level=B.Level)"
                "and(A.Specif=B.Specif)and(A.Number=B.Number) WHERE not (B.Kind is NULL)",
                SqlQuotedName(FoundTable), SqlQuotedName(KeptTable), SqlQuotedName(GrfTable));
}

TSelectLoadDlg::TSelectLoadDlg(QWidget* Owner, TSelectSite Site) : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("SelectLoadDlg");
  setWindowTitle(QString::fromUtf8("Nahrání uložených výběrů  uživatelských objektů"));
  setMinimumSize(350, 300);
  resize(560, 360);
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this, true);
  lay->addWidget(FRadios.Panel);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(3);
  FTree->setHeaderLabels({QString::fromUtf8("Jméno"), QString::fromUtf8("Počet objektů"), QString::fromUtf8("Datum")});
  FTree->setRootIsDecorated(false);
  FTree->header()->resizeSection(0, 200);
  FTree->header()->resizeSection(2, 200);
  lay->addWidget(FTree, 1);
  auto* buttons = new QHBoxLayout;
  FDeleteBtn = new QPushButton(QString::fromUtf8("Vymazat"), this);
  FDeleteBtn->setObjectName("DeleteBtn");
  FDeleteBtn->setToolTip(QString::fromUtf8("Vymazat uložený soubor"));
  buttons->addWidget(FDeleteBtn);
  buttons->addStretch(1);
  FOkBtn = new QPushButton(QString::fromUtf8("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FDeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { OkBtnClick(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });

  FRadios.EnableByCurrent(FSite.Current && FSite.Current() ? FSite.Current()->Count() : 0);
  FillTree();
  if (FTree->topLevelItemCount() > 0) {
    FTree->setCurrentItem(FTree->topLevelItem(0));
    FTree->topLevelItem(0)->setSelected(true);
  }
  FTree->setFocus();
  UpdateButtons();
}

void TSelectLoadDlg::FillTree() {
  FTree->clear();
  for (const TKeptSelection& k : KeptSelections(FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.TableName)) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, QString::fromStdString(k.Name));
    item->setData(0, KeptNameRole, QString::fromStdString(k.Name));
    if (k.Error == jivNone) {
      item->setText(1, QString::number(k.Count));
      item->setText(2, QString::fromStdString(DateTimeToStr(k.Created)));
    } else {
      item->setText(2, QString::fromStdString(JivErrorText(k.Error)));
    }
  }
}

void TSelectLoadDlg::UpdateButtons() {
  const bool focused = FTree->currentItem() != nullptr;
  FDeleteBtn->setEnabled(focused);
  FOkBtn->setEnabled(focused);
}

std::string TSelectLoadDlg::FocusedName() const {
  QTreeWidgetItem* i = FTree->currentItem();
  return i ? i->data(0, KeptNameRole).toString().toStdString() : std::string();
}

void TSelectLoadDlg::DeleteBtnClick() {
  const std::string name = FocusedName();
  if (name.empty() || !MessageQuestion("Odstranit výběr " + name + "?")) return;
  if (!DeleteKeptSelection(FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.TableName, name)) {
    MessageError("Zapamatovaný výběr " + name + " nejde smazat!");
    return;
  }
  delete FTree->currentItem();
  if (FTree->topLevelItemCount() > 0) {
    FTree->setCurrentItem(FTree->topLevelItem(0));
    FTree->topLevelItem(0)->setSelected(true);
  }
  FTree->setFocus();
  UpdateButtons();
  if (FSite.SelectionsChanged) FSite.SelectionsChanged(true);
}

void TSelectLoadDlg::OkBtnClick() {
  const std::string name = FocusedName();
  if (name.empty()) {
    SetModalResult(mrOk);
    return;
  }
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Active);
  const Ref<IjivManager> jiv = TablesJIV();
  if (jiv && !found->FetchTableName().empty()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Ref<IjivQuery> q = jiv->ExecQuery(
        FSite.SessionName, FSite.Active.DatabaseName, FSite.Active.Password,
        LoadSelectionStatement(found->FetchTableName(), SelectSavePrefix(FSite.Active.TableName) + name,
                               FSite.Active.TableName),
        60000);
    const bool failed = !q || jiv->LastError() != jivNone;
    const std::string error = failed ? jiv->LastErrorStr() : std::string();
    if (q) q->Close();
    QApplication::restoreOverrideCursor();
    if (failed) MessageError("Chyba při vykonávání dotazu - " + error);
  }
  if (!ApplyFoundSet(FSite, found, FRadios.Operation(), false)) return;
  SetModalResult(mrOk);
}

bool TSelectLoadDlg::Load(const TSelectSite& Site) {
  if (Site.Active.TableName.empty()) return false;
  return TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectLoadDlg(MainForm(), Site); }, "TSelectLoadDlg");
}

bool TSelectLoadDlg::Save(const TSelectSite& Site, std::string& Name) {
  Name.clear();
  if (Site.Active.TableName.empty()) return false;
  const std::string section = "Forms\\TSelectLoadDlg";
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  std::string name = dyn ? dyn->ReadString(section, SaveNameKey, "") : std::string();
  if (!TInputEditDlg::Execute("Uložit výběr pod jménem", "Jméno", 150, name, 0, ipRequired)) return false;
  if (dyn) dyn->WriteString(section, SaveNameKey, name);
  const Ref<ISelectFile> current = Site.Current ? Site.Current() : nullptr;
  switch (StoreSelection(Site, current, name, [] { return MapMsgConfirm("Uložení výběru", "Přepsat uložený výběr?", false); })) {
    case TStoreResult::Stored:
      Name = name;
      return true;
    case TStoreResult::InvalidName:
      MessageWarning("Název souboru obsahuje nepovolené znaky!");
      return false;
    case TStoreResult::NameTaken:
      MessageWarning("Jméno souboru " + name + " je již použito!");
      return false;
    case TStoreResult::Declined:
      return false;
    case TStoreResult::Failed:
      MessageError("Výběr " + name + " nejde uložit!");
      return false;
  }
  return false;
}

}  // namespace korvi
