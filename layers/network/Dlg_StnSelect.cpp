#include "layers/network/Dlg_StnSelect.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_SelectFile.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

std::function<TSelectSite()>& StnSelectSiteHook() {
  static std::function<TSelectSite()> hook;
  return hook;
}

namespace {

TSelectSite StnCurrentSite() {
  const auto& hook = StnSelectSiteHook();
  return hook ? hook() : TSelectSite{};
}

// The SQL-wait cursor for a scope, the earlier one back whatever happens.
class TStnSqlWait {
public:
  TStnSqlWait() { SetScreenCursor(crSQLWait); }
  ~TStnSqlWait() { SetScreenCursor(-1); }
  TStnSqlWait(const TStnSqlWait&) = delete;
  TStnSqlWait& operator=(const TStnSqlWait&) = delete;
};

}  // namespace

bool StnObjectSelectUsable(const TSelectSite& Site, TStnObjectSelect Kind) {
  if (!Site.Databases) return false;
  std::string c1, c2;
  for (const TGrfAppDatabaseRec& db : Site.Databases())
    if (StnObjectColumns(db.WizardDef, Kind, c1, c2)) return true;
  return false;
}

bool StnSelectObjects(const TSelectSite& Site, TStnObjectSelect Kind, const std::string& TickedDatabase,
                      const std::string& TickedTable, TSetOperation Operation, Ref<ISelectFile>& Found,
                      std::string& Error) {
  Found = nullptr;
  Error.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Site.Active.TableName.empty()) {
    Error = "no active graphic file";
    return false;
  }
  const Ref<ISelectFile> current = Site.Current ? Site.Current() : nullptr;
  const std::vector<std::uint16_t> selectedLevels = current ? current->GetIncludedLevels() : std::vector<std::uint16_t>{};
  Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
  const Ref<INVLevels> levels = Site.ActiveLevels ? Site.ActiveLevels() : nullptr;
  {
    TStnSqlWait wait;
    for (const TGrfAppDatabaseRec& db : Site.Databases ? Site.Databases() : TGrfAppDatabaseRecs{}) {
      if (!levels || !levels->GetLevelExists(db.LevelNumber)) continue;
      const std::string table = Site.Active.TableName + db.SuffixName;
      if (!jiv->TableExists(Site.SessionName, Site.Active.DatabaseName, table)) continue;
      std::string c1, c2;
      if (!StnObjectColumns(db.WizardDef, Kind, c1, c2)) continue;
      // An intersection keeps only objects selected before: a level without any is not asked.
      if (Operation == TSetOperation::Conjunction &&
          std::find(selectedLevels.begin(), selectedLevels.end(), db.LevelNumber) == selectedLevels.end())
        continue;
      const std::string sql =
          StnObjectSelectSql(Kind, found->FetchTableName(), table, TickedDatabase, TickedTable, c1, c2);
      const Ref<IjivQuery> q = jiv->ExecQuery(Site.SessionName, Site.Active.DatabaseName, Site.Active.Password, sql, 60000);
      if (!q) {
        Error = sql + ": " + jiv->LastErrorStr();
        return false;
      }
    }
  }
  CombineFoundSet(Site, found, Operation);
  Found = found;
  return true;
}

template <class Base>
TStnSelectByDlg<Base>::TStnSelectByDlg(QWidget* Owner, TStnObjectSelect Kind, const char* OkHint)
    : Base(Owner), FKind(Kind) {
  FRadios = TSetOperationRadios::Make(this);
  FRadios.Panel->setObjectName("OperationPnl");
  FRadios.NewRad->setObjectName("NewRad");
  FRadios.DisjunctionRad->setObjectName("DisjunctionRad");
  FRadios.ConjunctionRad->setObjectName("ConjunctionRad");
  if (auto* lay = qobject_cast<QVBoxLayout*>(this->layout())) lay->insertWidget(lay->count() - 1, FRadios.Panel);
  if (OkHint) this->OkButton()->setToolTip(QString::fromUtf8(OkHint));
  // OK runs the selection instead of choosing the focused record.
  QObject::disconnect(this->OkButton(), nullptr, this, nullptr);
  QObject::connect(this->OkButton(), &QPushButton::clicked, this, [this] { SelectOkClick(); });
}

template <class Base>
void TStnSelectByDlg<Base>::showEvent(QShowEvent* Event) {
  Base::showEvent(Event);
  if (Event->spontaneous()) return;
  const Ref<ISelectFile> current = FSite.Current ? FSite.Current() : nullptr;
  FRadios.EnableByCurrent(current ? current->Count() : 0);
  UpdateActions();
}

template <class Base>
void TStnSelectByDlg<Base>::UpdateActions() {
  Base::UpdateActions();
  // The choice is the ticked records: OK as soon as one is ticked.
  this->OkButton()->setEnabled(this->SelectBtn()->isEnabled());
}

template <class Base>
void TStnSelectByDlg<Base>::RunChoosing(const TWizardFields& Columns, const char* Config, const char* Caption) {
  TStnBrowserCount open;
  const Ref<IjivDataSource> ds = this->Table()->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  this->InternalSelect(ds, Columns, Config, "", Caption, buf.data());
  ds->RecordNull(buf.data());
}

template <class Base>
void TStnSelectByDlg<Base>::SelectOkClick() {
  if (!this->OkButton()->isEnabled() || !this->Selection()) return;
  Ref<ISelectFile> found;
  std::string error;
  const TSetOperation operation = FRadios.Operation();
  if (!StnSelectObjects(FSite, FKind, this->Selection()->FetchDatabaseName(), this->Selection()->FetchTableName(),
                        operation, found, error)) {
    ShowSqlError();
    return;
  }
  if (ApplyFound(FSite, found, operation)) this->SetModalResult(mrOk);
}

template <class Base>
bool TStnSelectByDlg<Base>::ApplyFound(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation) {
  // The combination is made; what is left is the question, the warning and the new selection.
  return ApplyFoundSet(Site, Found, TSetOperation::New, false);
}

template <class Base>
void TStnSelectByDlg<Base>::ShowSqlError() {
  MessageError("Chyba při vykonávání SQL dotazu!");
}

template class TStnSelectByDlg<TStreetDlg>;
template class TStnSelectByDlg<TStreetLapDlg>;
template class TStnSelectByDlg<TCrossingDlg>;

TSelectByStreetDlg::TSelectByStreetDlg(QWidget* Owner)
    : TStnSelectByDlg<TStreetDlg>(Owner, TStnObjectSelect::Street, "Vybrat objekty podle vybraných ulic") {
  setObjectName("SelectByStreetDlg");
}

bool TSelectByStreetDlg::Start() {
  FSite = StnCurrentSite();
  return Prepare();
}

void TSelectByStreetDlg::Execute() {
  TSelectByStreetDlg dlg(MainForm());
  if (dlg.Start()) dlg.RunChoosing(StreetColumns, "Street", "Vyhledat vybrané ulice");
}

TSelectByLapDlg::TSelectByLapDlg(QWidget* Owner)
    : TStnSelectByDlg<TStreetLapDlg>(Owner, TStnObjectSelect::Lap, "Vybrat objekty podle vybraných úseků uliční sítě") {
  setObjectName("SelectByLapDlg");
}

bool TSelectByLapDlg::Start() {
  FSite = StnCurrentSite();
  return Prepare();
}

void TSelectByLapDlg::Execute() {
  TSelectByLapDlg dlg(MainForm());
  if (dlg.Start()) dlg.RunChoosing(StreetLapColumns, "Streetlap", "Vyhledat vybrané úseky uliční sítě");
}

TSelectByCrossingDlg::TSelectByCrossingDlg(QWidget* Owner)
    : TStnSelectByDlg<TCrossingDlg>(Owner, TStnObjectSelect::Crossing, nullptr) {
  setObjectName("SelectByCrossingDlg");
}

bool TSelectByCrossingDlg::Start() {
  FSite = StnCurrentSite();
  return Prepare();
}

void TSelectByCrossingDlg::Execute() {
  TSelectByCrossingDlg dlg(MainForm());
  if (dlg.Start()) dlg.RunChoosing(CrossingColumns, "Crossing", "Vybrat křižovatky uliční sítě");
}

}  // namespace korvi
