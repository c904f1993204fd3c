#include "documents/reminders/D_Reminder.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const RightRemView = "Brw\\REM\\View";
const char* const RightRemEdit = "Brw\\REM\\Edit";
const char* const RightRemDelete = "Brw\\REM\\Delete";
const char* const RightRemEntering = "Tools\\REM\\Entering";
const char* const RightRemOtherUsers = "Tools\\REM\\OtherUsers";

TReminderDocumentsHook& ReminderDocumentsHook() {
  static TReminderDocumentsHook hook;
  return hook;
}

bool HasReminderRight(const char* KeyPath) {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

TDateTime ReminderDay(TDateTime Value) { return std::floor(Value); }

namespace {

QString Q(const char* Text) { return QString::fromUtf8(Text); }
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

const QDate DayZero(1899, 12, 30);

QDate ToQDate(TDateTime Value) { return DayZero.addDays(static_cast<qint64>(std::floor(Value))); }
TDateTime FromQDate(const QDate& Value) { return static_cast<TDateTime>(DayZero.daysTo(Value)); }

TDateTime StampNow() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->ServerTime() : Now();
}

std::string Stamp(TDateTime T) { return T == 0 ? std::string() : FormatDateTime("d.m.yyyy h:nn:ss", T); }

std::string UserNameOf(std::uint32_t User) {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  return admin && User != 0 ? admin->GetUserName(User) : std::string();
}

}  // namespace

TReminderDlg::TReminderDlg(QWidget* Owner, TMaskActionType ActionType, const TReminderRec& Rec)
    : TxForm(Owner), FActionType(ActionType), FRec(Rec) {
  setObjectName("ReminderDlg");
  setWindowTitle(Q("Údaje připomínky"));
  setMinimumSize(360, 190);
  FormStorage().SetUseCfg(true);
  auto* top = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  top->addWidget(FPages);

  auto* basic = new QWidget(FPages);
  auto* bf = new QFormLayout(basic);
  FDate = new QDateEdit(basic);
  FDate->setObjectName("ediDate");
  FDate->setDisplayFormat("d.M.yyyy");
  FDate->setCalendarPopup(true);
  bf->addRow(Q("Datum připomenutí:"), FDate);
  FContent = new QLineEdit(basic);
  FContent->setObjectName("ediContent");
  FContent->setMaxLength(255);
  bf->addRow(Q("Obsah :"), FContent);
  FPages->addTab(basic, Q("Základní"));

  auto* note = new QWidget(FPages);
  auto* nl = new QVBoxLayout(note);
  FComment = new QPlainTextEdit(note);
  FComment->setObjectName("ediComment");
  nl->addWidget(FComment);
  FPages->addTab(note, Q("Poznámka"));

  auto* history = new QWidget(FPages);
  auto* hf = new QFormLayout(history);
  FCreator = new QLineEdit(history);
  FCreated = new QLineEdit(history);
  FUpdater = new QLineEdit(history);
  FUpdated = new QLineEdit(history);
  for (QLineEdit* e : {FCreator, FCreated, FUpdater, FUpdated}) e->setReadOnly(true);
  hf->addRow(Q("Založil"), FCreator);
  hf->addRow(Q("Datum založení"), FCreated);
  FUpdaterLabel = new QLabel(Q("Změnil"), history);
  FUpdatedLabel = new QLabel(Q("Datum změny"), history);
  hf->addRow(FUpdaterLabel, FUpdater);
  hf->addRow(FUpdatedLabel, FUpdated);
  FPages->addTab(history, Q("Historie"));

  auto* buttons = new QHBoxLayout;
  FDocuments = new QPushButton(Q("Prohlížení dokumentace"), this);
  FDocuments->setObjectName("btnDocuments");
  FDocuments->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
  buttons->addWidget(FDocuments);
  buttons->addStretch(1);
  FOk = new QPushButton(Q("OK"), this);
  FOk->setObjectName("btnOK");
  FOk->setDefault(true);
  FCancel = new QPushButton(Q("Návrat"), this);
  FCancel->setObjectName("btnCancel");
  FClose = new QPushButton(Q("Zavřít"), this);
  FClose->setObjectName("btnClose");
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  buttons->addWidget(FClose);
  top->addLayout(buttons);
  QObject::connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
  QObject::connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  QObject::connect(FClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  QObject::connect(FDocuments, &QPushButton::clicked, this, [this] {
    if (ReminderDocumentsHook()) ReminderDocumentsHook()(ReminderDocIdt(FRec.Id), ReminderDatabaseName(), false);
  });
}

bool TReminderDlg::Execute(TMaskActionType aActionType, TReminderRec& aRec) {
  TReminderRec edited = aRec;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* dlg = new TReminderDlg(MainForm(), aActionType, aRec);
        dlg->FOut = &edited;
        return dlg;
      },
      "TReminderDlg");
  // Cancelling leaves the caller's record as it was.
  if (ok) aRec = edited;
  return ok;
}

bool TReminderDlg::ShowModalEx() {
  const char* right = FActionType == matShow   ? RightRemView
                      : FActionType == matEdit ? RightRemEdit
                                               : RightRemEntering;
  const char* refusal = FActionType == matShow   ? "Nemáte právo prohlížet záznam připomínek"
                        : FActionType == matEdit ? "Nemáte právo upravovat záznam připomínek"
                                                 : "Nemáte právo zadávání připomínek";
  if (!HasReminderRight(right)) {
    MessageWarning(refusal);
    return false;
  }
  return TxForm::ShowModalEx();
}

void TReminderDlg::BeforeShowModal() {
  TxForm::BeforeShowModal();
  const TDateTime today = Date();
  if (FActionType == matCreate) {
    FRec.Date = today;
    if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) FRec.History.CreationUser = admin->ActiveUser();
    FRec.History.CreationTime = StampNow();
  }
  FDate->setDate(ToQDate(FRec.Date));
  FContent->setText(Q(FRec.Content));
  FComment->setPlainText(Q(FRec.Comment));
  FCreator->setText(Q(UserNameOf(FRec.History.CreationUser)));
  FCreated->setText(Q(Stamp(FRec.History.CreationTime)));
  FUpdater->setText(Q(UserNameOf(FRec.History.UpdateUser)));
  FUpdated->setText(Q(Stamp(FRec.History.UpdateTime)));
  FPages->setCurrentIndex(0);
  const bool updated = FRec.History.UpdateTime != 0 && FRec.History.UpdateTime != FRec.History.CreationTime;
  switch (FActionType) {
    case matShow:
      setWindowTitle(Q("Zobrazení údajů připomínky"));
      FOk->setVisible(false);
      FCancel->setVisible(false);
      FClose->setVisible(true);
      break;
    case matEdit:
      setWindowTitle(Q("Oprava údajů připomínky"));
      FClose->setVisible(false);
      break;
    default:
      setWindowTitle(Q("Založení nové připomínky"));
      FClose->setVisible(false);
      break;
  }
  const bool history = FActionType != matCreate && updated;
  for (QWidget* w : {static_cast<QWidget*>(FUpdater), static_cast<QWidget*>(FUpdated),
                     static_cast<QWidget*>(FUpdaterLabel), static_cast<QWidget*>(FUpdatedLabel)})
    w->setVisible(history);
  const bool readOnly = FActionType == matShow;
  FDate->setReadOnly(readOnly || (FActionType == matEdit && ReminderDay(FRec.Date) < today));
  FContent->setReadOnly(readOnly);
  FComment->setReadOnly(readOnly);
  // The documents of a reminder being created do not exist yet.
  FDocuments->setVisible(FActionType != matCreate && static_cast<bool>(ReminderDocumentsHook()));
}

std::string TReminderDlg::CheckValues() const {
  if (Trim(FContent->text().toStdString()).empty()) return "Obsah musí být zadán!";
  if (!FDate->date().isValid()) return "Datum připomenutí je neplatný.<BR>Zadejte prosím datum znovu!";
  if (FromQDate(FDate->date()) < Date())
    return "Datum připomenutí nesmí být dřívější než dnešní datum.<BR>Zadejte prosím datum znovu!";
  return {};
}

void TReminderDlg::OkClick() {
  const std::string why = CheckValues();
  if (!why.empty()) {
    MessageWarning(why);
    FPages->setCurrentIndex(0);
    (why.rfind("Obsah", 0) == 0 ? static_cast<QWidget*>(FContent) : static_cast<QWidget*>(FDate))->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

bool TReminderDlg::ModalResultOk(int ModalResult) {
  if (!TxForm::ModalResultOk(ModalResult)) return false;
  FRec.Date = FromQDate(FDate->date());
  FRec.Content = FContent->text().toStdString();
  FRec.Comment = FComment->toPlainText().toStdString();
  if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) FRec.History.UpdateUser = admin->ActiveUser();
  FRec.History.UpdateTime = StampNow();
  if (FActionType == matCreate) FRec.History.CreationTime = FRec.History.UpdateTime;
  if (FOut) *FOut = FRec;
  return true;
}

}  // namespace korvi
