#pragma once
// The reminder dialog "Údaje připomínky": shows, edits or creates one reminder (its date, content
// and comment, and its history). A reminder is never dated before today: the dialog refuses such
// a date on OK, and the date of a reminder already past cannot be edited.

#include <functional>

#include "base/T_Common.h"
#include "documents/reminders/S_Reminders.h"
#include "ui/T_xForm.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korvi {

// Opens the document list of a reminder (its identity in "Reminders_Doc" of the reminder
// database, editable or not); set by the part that carries the document link list, none until
// then (the dialog then offers no documents).
using TReminderDocumentsHook = std::function<void(const TGrfIdt& Idt, const std::string& DatabaseName, bool Editable)>;
TReminderDocumentsHook& ReminderDocumentsHook();

// The rights of the reminders.
extern const char* const RightRemView;        // "Brw\REM\View"
extern const char* const RightRemEdit;        // "Brw\REM\Edit"
extern const char* const RightRemDelete;      // "Brw\REM\Delete"
extern const char* const RightRemEntering;    // "Tools\REM\Entering"
extern const char* const RightRemOtherUsers;  // "Tools\REM\OtherUsers"
bool HasReminderRight(const char* KeyPath);

// A date of the system as a calendar day and back.
TDateTime ReminderDay(TDateTime Value);

class TReminderDlg : public TxForm {
  Q_OBJECT
public:
  TReminderDlg(QWidget* Owner, TMaskActionType ActionType, const TReminderRec& Rec);

  // The right, then the dialog modally; on OK the edited record goes back into aRec and the
  // answer is true. A refused right gives its warning and false.
  static bool Execute(TMaskActionType aActionType, TReminderRec& aRec);

  bool ShowModalEx() override;
  void BeforeShowModal() override;
  bool ModalResultOk(int ModalResult) override;

  // The checks of OK, in their order: the first failure's text, empty when the values stand.
  std::string CheckValues() const;
  // OK: the checks, then the end of the dialog (a failure is warned and keeps it open).
  void OkClick();
  const TReminderRec& Rec() const { return FRec; }

  QDateEdit* DateEdit() const { return FDate; }
  QLineEdit* ContentEdit() const { return FContent; }
  QPlainTextEdit* CommentEdit() const { return FComment; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }
  QPushButton* CloseButton() const { return FClose; }
  QTabWidget* Pages() const { return FPages; }

private:
  TMaskActionType FActionType;
  TReminderRec FRec;
  TReminderRec* FOut = nullptr;  // where OK hands the record (Execute's copy)
  QTabWidget* FPages;
  QDateEdit* FDate;
  QLineEdit* FContent;
  QPlainTextEdit* FComment;
  QLineEdit* FCreator;
  QLineEdit* FCreated;
  QLineEdit* FUpdater;
  QLineEdit* FUpdated;
  QLabel* FUpdaterLabel;
  QLabel* FUpdatedLabel;
  QPushButton* FOk;
  QPushButton* FCancel;
  QPushButton* FClose;
  QPushButton* FDocuments;
};

}  // namespace korvi
