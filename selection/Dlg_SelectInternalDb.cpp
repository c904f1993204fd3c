#include "selection/Dlg_SelectInternalDb.h"

#include <algorithm>

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {
const char* const InternalDbInterruptQuestion = "Chcete skutečně přerušit průběh?";
const char* const FilterSection = "Filter";
}  // namespace

void CollectInternalDbFields(const TGrfAppDatabaseRecs& Databases, const std::function<bool(std::uint16_t)>& Accepted,
                             TjivFields& Fields, TWizardFields& Wizards) {
  Fields.clear();
  Wizards.clear();
  for (const TGrfAppDatabaseRec& db : Databases) {
    if (Accepted && !Accepted(db.LevelNumber)) continue;
    for (std::size_t i = 0; i < db.FieldDef.size(); ++i) {
      const TjivField& f = db.FieldDef[i];
      if (f.Mode == fmCalculated) continue;
      TWizardField w;
      bool described = false;
      for (const TWizardField& d : db.WizardDef)
        if (AnsiSameText(d.Name, f.Name)) {
          w = d;
          described = true;
          break;
        }
      if (!described) w.Name = f.Name;
      if (w.Visible == wvNever) continue;
      bool merged = false;
      for (TjivField& have : Fields)
        if (AnsiSameText(have.Name, f.Name)) {
          // "(5)" becomes "(5,7)" once level 7 holds the field too.
          if (!have.Caption.empty() && have.Caption.back() == ')') have.Caption.pop_back();
          have.Caption += "," + std::to_string(db.LevelNumber) + ")";
          merged = true;
          break;
        }
      if (merged) continue;
      TjivField copy = f;
      copy.Caption = (copy.Caption.empty() ? copy.Name : copy.Caption) + Format(" (%d)", db.LevelNumber);
      Fields.push_back(copy);
      Wizards.push_back(w);
    }
  }
}

bool IsOneSqlCondition(const std::string& Condition, std::string& Error) {
  Error.clear();
  if (Trim(Condition).empty()) {
    Error = "Filtr je prázdný";
    return false;
  }
  try {
    const std::u16string wrapped = nxSqlWrapCondition(QString::fromStdString(Condition).toStdU16String());
    TnxSqlRecognition recognised(std::u16string(wrapped), TnxSqlStartRule::WrappedCondition, TnxSqlErrorForm::Full);
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
}

std::string InternalDbInsertStatement(const std::string& FoundTable, const std::string& DbTable,
                                      const std::string& Condition) {
  return Format("INSERT INTO %s SELECT 0, Kind, Level, Specif, Number, 1.0 FROM %s WHERE %s", SqlQuotedName(FoundTable),
                SqlQuotedName(DbTable), "(" + Condition + ")");
}

bool SelectByInternalDb(const TSelectSite& Site, const Ref<ISelectFile>& Found, const std::string& FilterText,
                        bool Typed, const std::vector<std::string>& UsedFields,
                        const std::function<bool(std::uint16_t)>& Accepted, std::vector<std::string>& Warnings) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !Found) return false;
  const TFilterPrecompiled p = FilterPrecompile(FilterText, Now());
  std::string error;
  // The text stays the user's own SQL, but it goes into a statement only as one condition.
  if (!p.Ok || !IsOneSqlCondition(p.Text, error)) {
    MessageWarning("Filtr není jedna podmínka SQL: " + error);
    return false;
  }
  const TGrfAppDatabaseRecs dbs = Site.Databases ? Site.Databases() : TGrfAppDatabaseRecs{};
  // The found set's own table must exist before the statements name it.
  if (Found->FetchTableName().empty()) Found->Assign(Site.SessionName, Site.Work.DatabaseName, Site.Work.TableName,
                                                     Site.Work.Password, true);
  ProgressStart(pmProgress, static_cast<int>(dbs.size()), "Dotazování na interní aplikace", InternalDbInterruptQuestion);
  for (const TGrfAppDatabaseRec& db : dbs) {
    if (Accepted && !Accepted(db.LevelNumber)) {
      ProgressIncrement(1);
      continue;
    }
    const std::string table = Site.Work.TableName + db.SuffixName;
    bool use = jiv->TableExists(Site.SessionName, Site.Work.DatabaseName, table);
    if (use && !Typed)
      for (const std::string& f : UsedFields) {
        bool has = false;
        for (const TjivField& d : db.FieldDef) has = has || AnsiSameText(d.Name, f);
        if (!has) {
          use = false;
          break;
        }
      }
    if (use) {
      const Ref<IjivQuery> q =
          jiv->ExecQuery(Site.SessionName, Site.Work.DatabaseName, Site.Work.Password,
                         InternalDbInsertStatement(Found->FetchTableName(), table, p.Text), 60000);
      if (!q || jiv->LastError() != jivNone) {
        const std::string w = "Chyba při vykonávání SQL dotazu u vrstvy " + std::to_string(db.LevelNumber) + " - " +
                              jiv->LastErrorStr();
        Warnings.push_back(w);
        ProgressWarning(w);
      }
      if (q) q->Close();
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) break;
  }
  ProgressDone();
  return true;
}

TSelectInternalDbDlg::TSelectInternalDbDlg(QWidget* Owner, TSelectSite Site, std::vector<std::uint16_t> RequiredLevels)
    : TFilterWizardDlg(Owner), FSite(std::move(Site)), FRequiredLevels(std::move(RequiredLevels)) {
  setObjectName("SelectInternalDbDlg");
  FRadios = TSetOperationRadios::Make(this);
  ClientLayout()->insertWidget(0, FRadios.Panel);
  FRadios.EnableByCurrent(FSite.Current && FSite.Current() ? FSite.Current()->Count() : 0);
  const TGrfAppDatabaseRecs dbs = FSite.Databases ? FSite.Databases() : TGrfAppDatabaseRecs{};
  ProgressStart(pmProgress, static_cast<int>(dbs.size()), "Připravuji strukturu", InternalDbInterruptQuestion);
  TWizardFields wizards;
  CollectInternalDbFields(dbs, [this](std::uint16_t L) { return Accepted(L); }, FOffered, wizards);
  ProgressDone();
  SetFields(FOffered, wizards);
  // Each field's caption names the levels whose databases hold it, often twenty or thirty of them:
  // the dialog opens with the tree as wide as its longest caption, leaving the screen room for the condition's text.
  // (The tree is filled when the template is set; its font is set already.)
  QTreeWidget* tree = Tree();
  int widest = 0;
  for (const TjivField& f : FOffered)
    widest = std::max(widest, tree->fontMetrics().horizontalAdvance(
                                  QString::fromStdString(f.Caption.empty() ? f.Name : f.Caption)));
  // Beside the caption, the field's kind ("- uživatelský číselník" and the like) in the second column.
  const int kind = tree->fontMetrics().horizontalAdvance(QString::fromUtf8("- uživatelský číselník")) + 24;
  const QScreen* scr = screen();
  const int cap = scr ? scr->availableGeometry().width() - 360 : 900;
  const int need = widest + kind + 2 * tree->indentation() + 2 * tree->frameWidth() +
                   tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
  tree->setMinimumWidth(std::min(std::max(tree->minimumWidth(), need), cap));
  resize(std::max(width(), tree->minimumWidth() + 320), height());
}

bool TSelectInternalDbDlg::LevelAccepted(std::uint16_t Level) {
  return FRequiredLevels.empty() || std::find(FRequiredLevels.begin(), FRequiredLevels.end(), Level) !=
                                        FRequiredLevels.end();
}

bool TSelectInternalDbDlg::Accepted(std::uint16_t Level) {
  Ref<INVLevels> lv = FSite.WorkLevels ? FSite.WorkLevels() : nullptr;
  return lv && lv->GetLevelExists(Level) && LevelAccepted(Level);
}

void TSelectInternalDbDlg::UpdateCaption() {
  if (!TemplateName().empty())
    setWindowTitle(QString::fromStdString(std::string("Editace ") +
                                          (TemplateAccess() == tacCommon ? "společného " : "soukromého ") + "filtru " +
                                          TemplateName() + " pro výběr objektů"));
  else
    setWindowTitle(QString::fromUtf8("Vytváření nového filtru pro výběr objektů"));
}

std::vector<std::string> TSelectInternalDbDlg::UsedFields() const {
  std::vector<std::string> out;
  for (const TjivField& f : FOffered) {
    QTreeWidgetItem* item = FieldItem(f.Name);
    if (!item) continue;
    std::vector<QTreeWidgetItem*> stack{item};
    bool used = false;
    while (!stack.empty() && !used) {
      QTreeWidgetItem* i = stack.back();
      stack.pop_back();
      if (i != item && i->checkState(0) == Qt::Checked) used = true;
      for (int c = 0; c < i->childCount(); ++c) stack.push_back(i->child(c));
    }
    if (used) out.push_back(f.Name);
  }
  return out;
}

void TSelectInternalDbDlg::OkBtnClick() {
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Work);
  std::vector<std::string> warnings;
  if (!SelectByInternalDb(FSite, found, FilterEdi()->toPlainText().toStdString(), Original(), UsedFields(),
                          [this](std::uint16_t L) { return Accepted(L); }, warnings))
    return;
  CombineFoundSet(FSite, found, FRadios.Operation());
  if (found->Count() == 0) {
    // Nothing found: the filter may still be kept, the selection stays as it was.
    if (!MapMsgConfirm("Výběr objektů\\Nenalezení objektů", "Nenalezen žádný objekt!<br>Přesto uložit filtr?", false))
      return;
    TFilterWizardDlg::OkBtnClick();
    return;
  }
  if (!ApplyFoundSet(FSite, found, TSetOperation::New)) return;
  TFilterWizardDlg::OkBtnClick();
}

void TSelectInternalDbDlg::Execute(const TSelectSite& Site, const std::vector<std::uint16_t>& RequiredLevels) {
  if (Site.Work.TableName.empty()) return;
  TSelectInternalDbDlg dlg(MainForm(), Site, RequiredLevels);
  const std::string section = dlg.FormStorage().Section() + "\\" + FilterSection;
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  TTemplateCfg t = dyn ? TTemplateDlg::LoadCfg(*dyn, section, tmSqlQuery, "") : TTemplateCfg{};
  if (dlg.ExecuteTemplateStrings(tmFilter, "SelectInternalDb", t.Access, t.Name, t.Data) && dyn)
    TTemplateDlg::SaveCfg(*dyn, section, t);
}

}  // namespace korvi
