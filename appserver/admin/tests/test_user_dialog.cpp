// The user dialog driven offscreen with real events: a new user typed in and confirmed, the
// identifier collision of two names, the coupled password rules, the platforms, the groups moved
// between the lists and an administrator who cannot change his own permission.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_User.h"
#include "base/R_Log.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

void UserDialogApp() {
  static int argc = 1;
  static char name[] = "appserver_admin_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

class UserDialog : public ::testing::Test {
protected:
  void SetUp() override {
    UserDialogApp();
    CreateFirstAccounts(Store, 1, "KORVI", "spravce", 46000);
    Admin = MakeAccountID(1, "KORVI", "spravce");
    Context.Store = &Store;
    Context.ActiveUser = Admin;
  }
  std::unique_ptr<TfrmUser> Open(TModifyMode aMode, std::uint32_t aID = 0) {
    auto f = std::make_unique<TfrmUser>(nullptr, Context, aMode, aID);
    f->show();
    QApplication::processEvents();
    return f;
  }
  // A press and a release sent to the widget directly: on a check box's indicator (a wide box
  // takes clicks only on its indicator and caption), elsewhere on the centre.
  static void Click(QWidget* w) {
    QPointF at = QRectF(w->rect()).center();
    if (qobject_cast<QCheckBox*>(w)) at.setX(6);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  // Key events, one per character; letters outside ASCII travel as the event's text.
  static void Type(QWidget* w, const char* aText) {
    w->setFocus();
    for (QChar c : QString::fromUtf8(aText)) {
      if (c.unicode() < 128) {
        QTest::keyClick(w, static_cast<char>(c.unicode()));
      } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
      }
    }
  }
  TMemoryAccountStore Store;
  TAdminContext Context;
  std::uint32_t Admin = 0;
  TSilentModeScope Silent;  // warnings go to the log instead of a box
};

}  // namespace

TEST_F(UserDialog, ANewUserIsTypedInAndWrittenWithItsIdentifierAndEmptyPasswordDigest) {
  auto f = Open(dmNEW);
  EXPECT_EQ(f->windowTitle().toStdString(), "Založení nového uživatele");
  Type(f->edtLoginName, "Novak1");
  Type(f->cbeName, "Jan Novák");
  // The desktop map is the default platform; the tool is added, the map taken away.
  Click(f->Platform[3]);
  Click(f->Platform[0]);
  f->Pages->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_EQ(f->lsbGroups->count(), 3);
  auto found = f->lsbGroups->findItems(QString::fromUtf8("Uživatelé"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found[0]->setSelected(true);
  Click(f->sbtAddGroups);
  EXPECT_EQ(f->lsbIsMember->count(), 1);
  Click(f->btnOK);
  EXPECT_EQ(f->result(), mrOk);
  std::uint32_t id = MakeAccountID(1, "KORVI", "NOVAK1");
  EXPECT_EQ(f->UserID(), id);
  TUserAccount u;
  ASSERT_TRUE(Store.FindUser(id, u));
  EXPECT_EQ(u.LoginName, "Novak1");
  EXPECT_EQ(u.FullName, "Jan Novák");
  EXPECT_EQ(u.HPassword, PasswordDigest(id, ""));
  EXPECT_EQ(u.AppPlatforms & 0x0F, 1u << 3);
  EXPECT_TRUE(u.ChangePassword);
  EXPECT_EQ(Store.GroupsOf(id), (std::vector<std::uint32_t>{MakeAccountID(1, "KORVI", "Uživatelé")}));
  std::vector<TUsersLogRec> journal = Store.ReadLog();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Msg, "založení uživatele Novak1");
  EXPECT_EQ(journal[0].UserId, Admin);

  // NOVAJA has NOVAK1's identifier: refused with a warning, nothing written, the dialog stays.
  int warnings = LogCounter(mtWrn);
  auto g = Open(dmNEW);
  Type(g->edtLoginName, "NOVAJA");
  Type(g->cbeName, "Jana Nováková");
  Click(g->btnOK);
  EXPECT_EQ(g->result(), 0);
  EXPECT_EQ(LogCounter(mtWrn), warnings + 1);
  EXPECT_EQ(Store.Users().size(), 2u);
  // The same login name again, in other letters: refused too.
  g->edtLoginName->clear();
  Type(g->edtLoginName, "novak1");
  Click(g->btnOK);
  EXPECT_EQ(LogCounter(mtWrn), warnings + 2);
  EXPECT_EQ(Store.Users().size(), 2u);
}

TEST_F(UserDialog, ChecksOfTheRequiredFields) {
  auto f = Open(dmNEW);
  int warnings = LogCounter(mtWrn);
  Click(f->btnOK);  // no login name
  EXPECT_EQ(LogCounter(mtWrn), warnings + 1);
  Type(f->edtLoginName, "pavel");
  Click(f->btnOK);  // no name
  EXPECT_EQ(LogCounter(mtWrn), warnings + 2);
  Type(f->cbeName, "Pavel Dvořák");
  Click(f->Platform[0]);  // no platform left
  Click(f->btnOK);
  EXPECT_EQ(LogCounter(mtWrn), warnings + 3);
  f->edtLoginName->clear();
  Type(f->edtLoginName, "Správci");  // a group's name
  Click(f->Platform[0]);
  Click(f->btnOK);
  EXPECT_EQ(LogCounter(mtWrn), warnings + 4);
  EXPECT_EQ(Store.Users().size(), 1u);
  EXPECT_EQ(f->result(), 0);
}

TEST_F(UserDialog, ThePasswordRulesCoupleTheirControls) {
  auto f = Open(dmNEW);
  // A new user must change the password at log-in, which checks the forced password (length 8).
  EXPECT_TRUE(f->chbChangePassword->isChecked());
  EXPECT_TRUE(f->chbForcedPassword->isChecked());
  EXPECT_EQ(f->edtForcedPasswordCount->value(), 8);
  EXPECT_EQ(f->edtForcedPasswordCount->toolTip().toStdString(), "Střední bezpečnost");
  Click(f->chbDaysCount);
  EXPECT_EQ(f->edtDaysCount->value(), 30);
  EXPECT_TRUE(f->chbPasswordsCount->isChecked());
  EXPECT_EQ(f->edtPasswordsCount->value(), 10);
  // Unchecking the forced password clears the history, the days and the change at log-in.
  Click(f->chbForcedPassword);
  EXPECT_EQ(f->edtForcedPasswordCount->value(), 0);
  EXPECT_FALSE(f->chbPasswordsCount->isChecked());
  EXPECT_FALSE(f->chbDaysCount->isChecked());
  EXPECT_EQ(f->edtDaysCount->value(), 0);
  EXPECT_FALSE(f->chbChangePassword->isChecked());
  EXPECT_EQ(f->edtForcedPasswordCount->toolTip().toStdString(), "Nezabezpečeno!");
  // Typing a number checks its box, typing 0 unchecks it.
  f->edtDaysCount->selectAll();
  Type(f->edtDaysCount, "15");
  EXPECT_TRUE(f->chbDaysCount->isChecked());
  f->edtDaysCount->selectAll();
  Type(f->edtDaysCount, "0");
  EXPECT_FALSE(f->chbDaysCount->isChecked());
  // The operating-system account needs no password rules; a locked account no such log-in.
  Click(f->chbSystemLogin);
  EXPECT_FALSE(f->chbForcedPassword->isEnabled());
  Click(f->chbLockAccount);
  EXPECT_FALSE(f->chbSystemLogin->isEnabled());
}

TEST_F(UserDialog, EditingOneselfKeepsTheAdministratorsPermission) {
  auto f = Open(dmEDIT, Admin);
  EXPECT_EQ(f->windowTitle().toStdString(), "Oprava údajů uživatele");
  EXPECT_TRUE(f->edtLoginName->isReadOnly());
  EXPECT_FALSE(f->chbAdministrator->isEnabled());
  EXPECT_TRUE(f->chbAdministrator->isChecked());
  EXPECT_EQ(f->lsbIsMember->count(), 1);  // the administrators
  f->cbeName->clear();
  Type(f->cbeName, "Správce systému");
  f->chbAdministrator->setChecked(false);  // even when forced, it is not written
  Click(f->btnOK);
  EXPECT_EQ(f->result(), mrOk);
  TUserAccount u;
  ASSERT_TRUE(Store.FindUser(Admin, u));
  EXPECT_EQ(u.FullName, "Správce systému");
  EXPECT_TRUE(u.Administrator);
  EXPECT_EQ(Store.GroupsOf(Admin).size(), 1u);
}
