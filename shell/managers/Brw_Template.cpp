#include "shell/managers/Brw_Template.h"

#include <QAction>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QToolBar>

#include "base/I_SysAdmin.h"
#include "dbaccess/T_JivBrowser.h"
#include "rtl/Format.h"
#include "shell/managers/M_DbTools.h"
#include "rtl/SysUtils.h"
#include "ui/crTreeView.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
constexpr int TemplateBrwModule = 34;
constexpr int TemplateBrwDeleteImage = 134;

const TWizardFields& TemplateBrwColumns() {
  static const TWizardFields columns = [] {
    TWizardFields f(6);
    f[0].Name = "Mode";
    f[0].DataType = wtTemplateMode;
    f[0].Alignment = waLeftJustify;
    f[1].Name = "GroupName";
    f[2].Name = "User";
    f[2].Visible = wvNever;
    f[3].Name = "TemplateName";
    f[4].Name = "Default";
    f[5].Name = "Data";
    f[5].Visible = wvNever;
    return f;
  }();
  return columns;
}
}  // namespace

std::string TemplateModeTitle(TTemplateMode Mode) {
  return Mode < TemplateModeCount ? TemplateModes[Mode].Title : std::string();
}

TTemplateDeletePlan PlanTemplateDelete(const TTemplateRow& Row, ITemplateMgr* Store) {
  TTemplateDeletePlan p;
  p.Access = Row.User != 0 ? tacPrivate : tacCommon;
  p.Allowed = Store && Store->HasRight(Row.Mode, p.Access);
  p.Question = "Smazat " + AnsiLowerCase(TemplateModeTitle(Row.Mode)) + " " + Row.Name + "?";
  p.Refusal = std::string("Nemáte právo odebrat ") + (p.Access == tacPrivate ? "soukromou" : "společnou") +
              " šablonu " + Row.Name;
  // Common templates go through the store (its archive steps). The store keeps the active user's
  // private templates in a table of their own, so a private row of this table, whoever owns it,
  // goes by its own record: exactly the row shown, never a namesake of another owner.
  p.ByRecord = p.Access == tacPrivate;
  return p;
}

TTemplateBrw::TTemplateBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName(QStringLiteral("Template"));
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #E0E0E0; }"));
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(box->indexOf(Grid()) + 1, FMemo);
  Toolbar()->addSeparator();
  FDeleteAction = Toolbar()->addAction(QStringLiteral("Zrušit"));
  FDeleteAction->setObjectName(QStringLiteral("A_TemplateDelete"));
  FDeleteAction->setProperty("ImageIndex", TemplateBrwDeleteImage);
  FDeletePopupAction = new QAction(QStringLiteral("Zrušit položku"), Grid());
  FDeletePopupAction->setShortcut(QKeySequence(Qt::Key_Delete));
  FDeletePopupAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  FDeletePopupAction->setProperty("ImageIndex", TemplateBrwDeleteImage);
  Grid()->addAction(FDeletePopupAction);
  Grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(FDeleteAction, &QAction::triggered, this, [this] { DeleteClick(); });
  QObject::connect(FDeletePopupAction, &QAction::triggered, this, [this] { DeleteClick(); });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { FocusChanged(); };
  Ask = [](const std::string& Text) { return MessageQuestion(Text); };
}

TTemplateBrw::~TTemplateBrw() = default;

void TTemplateBrw::Run(TTemplateBrw& Dlg, const Ref<ITemplateFile>& File) {
  Dlg.FFile = File;
  Dlg.InternalExecute(File->FetchDataSource(), TemplateBrwColumns(), "Template", "", "Šablony");
}

void TTemplateBrw::Execute() {
  Ref<IAsc> asc = TablesASC();
  const std::string db = asc ? asc->GetAppModuleProxy(TemplateBrwModule) : std::string();
  Ref<ITemplateFile> file = TTemplateFile::Attach(db, "Template");
  Ref<IjivDataSource> source = file ? file->FetchDataSource() : nullptr;
  const std::string error = file && !source ? file->FetchLastErrorStr() : std::string();
  if (!source) {
    MessageError(Format("<B>Nepodařilo se otevřít soubor</B><BR>Databáze: <I>%s</I><BR>Tabulka: <I>%s</I><BR>"
                        "Popis chyby: <I>%s</I>",
                        db, std::string("Template"), error.empty() ? std::string("není spojení s databází") : error));
    return;
  }
  TTemplateBrw dlg(MainForm());
  Run(dlg, file);
  file->Close();
}

bool TTemplateBrw::FocusedRow(TTemplateRow& Row, std::string* Data) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  if (!Grid()->GetSelected(rec.data())) return false;
  Row.Mode = static_cast<TTemplateMode>(FDataSource->GetTrueValue(rec.data(), "Mode").AsInteger());
  Row.GroupName = FDataSource->GetTrueValue(rec.data(), "GroupName").AsString();
  Row.User = static_cast<std::uint32_t>(FDataSource->GetTrueValue(rec.data(), "User").AsInt64());
  Row.Name = FDataSource->GetTrueValue(rec.data(), "TemplateName").AsString();
  if (Data) *Data = FDataSource->GetTrueValue(rec.data(), "Data").AsString();
  FDataSource->RecordNull(rec.data());
  return true;
}

void TTemplateBrw::FocusChanged() {
  TTemplateRow row;
  std::string data;
  // With no focused row the memo keeps its last text.
  if (FocusedRow(row, &data)) FMemo->setPlainText(QString::fromStdString(data));
  UpdateActions();
}

void TTemplateBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool focused = Grid()->IsSelected();
  FDeleteAction->setEnabled(focused);
  FDeletePopupAction->setEnabled(focused);
}

void TTemplateBrw::UpdateSetupStatus() {
  TBrowserDlg::UpdateSetupStatus();
  TcrTreeViewHeader& header = Grid()->Header();
  const QAbstractItemView* view = Grid();  // the size hint is public on the base
  const QFontMetrics fm(Grid()->font());
  for (int i = 0; i < header.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = header.Column(i);
    if (!c->Visible()) continue;
    int need = std::max(Grid()->header()->sectionSizeHint(i), view->sizeHintForColumn(i));
    if (SameText(c->Name(), "Mode"))
      for (int m = 0; m < TemplateModeCount; ++m)
        need = std::max(need, fm.horizontalAdvance(QString::fromStdString(TemplateModes[m].Title)) + 16);
    if (c->Width() < need) c->SetWidth(need);
  }
}

void TTemplateBrw::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TBrowserDlg::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  if (SameText(FieldName, "Mode")) {
    Value = TjivValue(TemplateModeTitle(static_cast<TTemplateMode>(Value.AsInteger())));
  } else if (SameText(FieldName, "User")) {
    const auto user = static_cast<std::uint32_t>(Value.AsInt64());
    Ref<ISysAdminMgr> admin = TablesSysAdmin();
    Value = TjivValue(user == 0 ? std::string("společná") : admin ? admin->GetUserName(user) : std::to_string(user));
  }
}

void TTemplateBrw::DeleteClick() {
  TTemplateRow row;
  if (!FocusedRow(row, nullptr)) return;
  Ref<ITableMgrs> mgrs = TableMgrs();
  Ref<ITemplateMgr> store = mgrs ? mgrs->Template() : nullptr;
  const TTemplateDeletePlan plan = PlanTemplateDelete(row, store.get());
  if (!plan.Allowed) {
    MessageWarning(plan.Refusal);
    return;
  }
  if (!Ask || !Ask(plan.Question)) return;
  const bool done = plan.ByRecord ? FFile && FFile->Delete(row.Mode, row.GroupName, row.User, row.Name)
                                  : store->Delete(row.Mode, row.GroupName, plan.Access, row.Name);
  if (!done) MessageError("Šablonu " + row.Name + " se nepodařilo smazat.");
  Grid()->RereadRecords();
  FocusChanged();
}

void OpenTemplateBrowser() { TTemplateBrw::Execute(); }

}  // namespace korvi
