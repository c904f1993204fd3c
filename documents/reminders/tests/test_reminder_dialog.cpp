// The reminder dialog: the checks of OK in their order, what each kind of use shows and lets the
// user change, the stamps OK puts on the record, and the rights that refuse it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/reminders/D_Reminder.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace reminderdlgtest {

class ReminderDialog : public tablestest::TablesFixture {
protected:
  static TReminderRec Rec(TDateTime Date) {
    TReminderRec r;
    r.Id = 4;
    r.Date = Date;
    r.Content = "Kontrola vazby";
    r.History.CreationUser = 2;
    r.History.CreationTime = Date - 10;
    return r;
  }
};

TEST_F(ReminderDialog, OkChecksTheContentAndTheDateInTheirOrder) {
  TReminderDlg dlg(nullptr, matEdit, Rec(Date() + 1));
  dlg.BeforeShowModal();
  const QDate today = QDate::currentDate();
  struct TCase {
    const char* Content;
    QDate Day;
    const char* Expected;
  };
  const TCase cases[] = {
      {"", today.addDays(-1), "Obsah musí být zadán!"},
      {"   ", today, "Obsah musí být zadán!"},
      {"Zálivka", today.addDays(-1), "Datum připomenutí nesmí být dřívější než dnešní datum.<BR>Zadejte prosím datum znovu!"},
      {"Zálivka", today, ""},
      {"Zálivka", today.addDays(30), ""},
  };
  for (const TCase& c : cases) {
    dlg.ContentEdit()->setText(QString::fromUtf8(c.Content));
    dlg.DateEdit()->setDate(c.Day);
    EXPECT_EQ(dlg.CheckValues(), c.Expected) << c.Content << " " << c.Day.toString().toStdString();
  }
}

TEST_F(ReminderDialog, EachUseShowsAndAllowsItsOwnControls) {
  {
    TReminderDlg dlg(nullptr, matShow, Rec(Date() + 1));
    dlg.BeforeShowModal();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Zobrazení údajů připomínky"));
    EXPECT_TRUE(dlg.OkButton()->isHidden());
    EXPECT_TRUE(dlg.CancelButton()->isHidden());
    EXPECT_FALSE(dlg.CloseButton()->isHidden());
    EXPECT_TRUE(dlg.ContentEdit()->isReadOnly());
    EXPECT_TRUE(dlg.DateEdit()->isReadOnly());
  }
  {
    // A reminder already past: its date stays as it is.
    TReminderDlg dlg(nullptr, matEdit, Rec(Date() - 2));
    dlg.BeforeShowModal();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Oprava údajů připomínky"));
    EXPECT_TRUE(dlg.DateEdit()->isReadOnly());
    EXPECT_FALSE(dlg.ContentEdit()->isReadOnly());
    EXPECT_TRUE(dlg.CloseButton()->isHidden());
  }
  {
    Asc->Time = 46300.25;
    SysAdmin->User = 1;
    TReminderDlg dlg(nullptr, matCreate, TReminderRec{});
    dlg.BeforeShowModal();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Založení nové připomínky"));
    EXPECT_EQ(dlg.DateEdit()->date(), QDate::currentDate()) << "a new reminder is for today";
    dlg.ContentEdit()->setText(QString::fromUtf8("Výsadba"));
    dlg.CommentEdit()->setPlainText(QString::fromUtf8("u školy"));
    ASSERT_TRUE(dlg.ModalResultOk(mrOk));
    EXPECT_EQ(dlg.Rec().Content, "Výsadba");
    EXPECT_EQ(dlg.Rec().Comment, "u školy");
    EXPECT_EQ(dlg.Rec().History.CreationUser, 1u);
    EXPECT_EQ(dlg.Rec().History.UpdateUser, 1u);
    EXPECT_DOUBLE_EQ(dlg.Rec().History.CreationTime, 46300.25) << "the server's time";
    EXPECT_DOUBLE_EQ(dlg.Rec().History.UpdateTime, 46300.25);
    EXPECT_DOUBLE_EQ(dlg.Rec().Date, Date());
  }
}

TEST_F(ReminderDialog, WithoutTheRightTheDialogIsNotShownAndTheRecordStays) {
  TSilentModeScope silent;
  SysAdmin->RightsMgr->AllowAll = false;
  for (TMaskActionType kind : {matShow, matEdit, matCreate}) {
    TReminderRec rec = Rec(Date() + 1);
    const TReminderRec before = rec;
    EXPECT_FALSE(TReminderDlg::Execute(kind, rec)) << kind;
    EXPECT_EQ(rec, before) << kind;
  }
  // With the right, OK on valid values hands the edited record back; cancelling leaves it.
  SysAdmin->RightsMgr->AllowAll = true;
  TReminderRec rec = Rec(Date() + 1);
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TReminderDlg*>(w); d && d->isVisible()) {
        d->ContentEdit()->setText(QString::fromUtf8("Kontrola po bouřce"));
        d->OkButton()->click();
      }
  });
  ASSERT_TRUE(TReminderDlg::Execute(matEdit, rec));
  EXPECT_EQ(rec.Content, "Kontrola po bouřce");
  const TReminderRec edited = rec;
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TReminderDlg*>(w); d && d->isVisible()) {
        d->ContentEdit()->setText(QString::fromUtf8("Zahozeno"));
        d->CancelButton()->click();
      }
  });
  EXPECT_FALSE(TReminderDlg::Execute(matEdit, rec));
  EXPECT_EQ(rec, edited);
}

}  // namespace reminderdlgtest
}  // namespace korvi
