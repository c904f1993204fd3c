#include "selection/Br_Sql.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "rtl/Format.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
constexpr int SqlSelectTimeOutMs = 60000;
}

std::string SqlSelectInsertStatement(const std::string& SelectTable, const std::string& TickedTable) {
  return Format("INSERT INTO %s SELECT 0, Kind, Level, Specif, Number, 1.0 FROM %s GROUP BY Kind, Level, Specif, Number",
                SqlQuotedName(SelectTable), SqlQuotedName(TickedTable));
}

std::string SqlSelectQuestion(int Count) {
  return "Vybráno " + FormatNumber(Count, 3, false) + " objektů. Ustavit je jako nový výběr?";
}

Ref<ISelectFile> SqlSelectFoundSet(const TSelectSite& Site, const std::string& TickedTable, TSetOperation Operation,
                                   std::string& Error) {
  Error.clear();
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Site.Active.TableName.empty()) return nullptr;
  Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
  Ref<IjivQuery> q = jiv->ExecQuery(Site.SessionName, Site.Active.DatabaseName, Site.Active.Password,
                                    SqlSelectInsertStatement(found->FetchTableName(), TickedTable), SqlSelectTimeOutMs);
  if (jiv->LastError() != jivNone) Error = jiv->LastErrorStr();
  if (q) q->Close();
  CombineFoundSet(Site, found, Operation);
  return found;
}

TbrwSql::TbrwSql(QWidget* Owner) : TbrwMulti(Owner) {
  setObjectName("brwSql");
  FRadios = TSetOperationRadios::Make(this);
  FRadios.Panel->setObjectName("pnlSelect");
  FRadios.NewRad->setObjectName("rbtNew");
  FRadios.NewRad->setToolTip(QString::fromUtf8("Vytvoří se nový výběr a původní výběr zanikne"));
  FRadios.DisjunctionRad->setObjectName("rbtDisjunction");
  FRadios.ConjunctionRad->setObjectName("rbtConjunction");
  if (auto* lay = qobject_cast<QVBoxLayout*>(layout())) lay->insertWidget(1, FRadios.Panel);
  FRadios.Panel->hide();
}

void TbrwSql::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TbrwMulti::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  // A column the user set to show its stored value stays as it is.
  if (FieldIndex >= 0 && FieldIndex < static_cast<int>(FUncoded.size()) && FUncoded[static_cast<std::size_t>(FieldIndex)])
    return;
  if (FieldIndex >= 0 && FieldIndex < static_cast<int>(FWizards.size()))
    StoredProcedureValue(FWizards[static_cast<std::size_t>(FieldIndex)], Value);
}

void TbrwSql::Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption) {
  TbrwSql dlg(MainForm());
  dlg.FRadios.Panel->hide();
  dlg.InternalExecute(DataSource, Wizards, BrowserName, "", BrowserCaption);
}

bool TbrwSql::MultiSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                          const std::string& BrowserName, const std::string& BrowserCaption, const TSelectSite& Site) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !DataSource || Site.Active.TableName.empty()) return false;
  TbrwSql dlg(MainForm());
  dlg.FRadios.Panel->show();
  // The ticked rows lie in the active file's database, so that one statement there moves their
  // objects into the selection.
  Ref<IjivSession> sess = jiv->Session(Site.SessionName);
  Ref<IjivDatabase> db = sess ? sess->GetDatabase(Site.Active.DatabaseName) : nullptr;
  if (!db) return false;
  const std::string ticked = db->GetUniqueTableName("<SqlSelect", ">");
  Ref<IjivTable> table = jiv->TableOpen(Site.SessionName, Site.Active.DatabaseName, ticked, "", DataSource->GetFields(),
                                        DataSource->GetIndices(), TjivTableInfo{},
                                        TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr, nullptr);
  if (!table) {
    MessageError("Nelze otevřít dočasnou tabulku " + ticked + "<br>" + jiv->LastErrorStr());
    return false;
  }
  if (!dlg.InternalMultiSelect(DataSource, table, Wizards, BrowserName, "", BrowserCaption)) {
    table->Close();
    return false;
  }
  SetScreenCursorValue(crSQLWait);
  std::string error;
  Ref<ISelectFile> found = SqlSelectFoundSet(Site, ticked, dlg.FRadios.Operation(), error);
  table->Close();
  SetScreenCursorValue(crDefault);
  if (!error.empty()) MessageError("Chyba při vykonavání sql dotazu");
  if (!found) return true;
  if (MapMsgConfirm("Výběr objektů\\Ustavení objektů jako nový výběr", SqlSelectQuestion(found->Count()), false)) {
    if (Site.SetCurrent) Site.SetCurrent(found);
    if (Site.RedrawSelect) Site.RedrawSelect();
  }
  return true;
}

}  // namespace korvi
