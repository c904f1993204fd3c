// The users administration page driven offscreen: the list, the actions' enabling, and the
// clearing of a password answered through the real question box, declined and confirmed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "appserver/admin/tests/AdminTestKit.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_UsersAdmin.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

void UsersAdminApp() {
  static int argc = 1;
  static char name[] = "appserver_admin_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Answers the modal boxes that come up, in order, by clicking their buttons of these captions;
// records the texts of the boxes it saw.
class TBoxAnswers : public QObject {
public:
  explicit TBoxAnswers(std::vector<QString> aButtons) : FButtons(std::move(aButtons)) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start();
  }
  std::size_t Answered = 0;

private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || Answered >= FButtons.size()) return;
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == FButtons[Answered]) {
        ++Answered;
        admintest::Click(b);
        return;
      }
  }
  std::vector<QString> FButtons;
  QTimer FTimer;
};

class UsersAdmin : public ::testing::Test {
protected:
  void SetUp() override {
    UsersAdminApp();
    CreateFirstAccounts(Store, 1, "KORVI", "spravce", 46000);
    Jana = MakeAccountID(1, "KORVI", "jana");
    TUserAccount u;
    u.LoginName = "jana";
    u.FullName = "Jana Nováková";
    u.UserID = Jana;
    u.HPassword = MovedPasswordMarker();
    Store.InsertUser(u);
    TUserSecret s;
    s.UserID = Jana;
    s.Hash = ScryptHash("Heslo-1", TScryptParams{1024, 8, 1});
    Store.PutSecret(s);
    Context.Store = &Store;
    Context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  }
  TMemoryAccountStore Store;
  TAdminContext Context;
  std::uint32_t Jana = 0;
};

}  // namespace

// A long name and the headings fit their columns at the page's default size.
TEST_F(UsersAdmin, TheListsColumnsHoldTheirTextsAndHeadings) {
  TUserAccount u;
  u.LoginName = "zahradnice.vedouci.strediska";
  u.FullName = "Mgr. Jaroslava Nováková-Dvořáčková";
  u.UserID = MakeAccountID(1, "KORVI", u.LoginName);
  Store.InsertUser(u);
  TUsersAdminFrame frame(nullptr, Context);
  frame.show();
  QApplication::processEvents();
  ASSERT_EQ(frame.brwUsers->topLevelItemCount(), 3);
  admintest::ExpectNoColumnCut(frame.brwUsers);
}

TEST_F(UsersAdmin, ClearingAPasswordAsksAndThenOnlyANewOneLogsIn) {
  TUsersAdminFrame frame(nullptr, Context);
  frame.show();
  QApplication::processEvents();
  ASSERT_EQ(frame.brwUsers->topLevelItemCount(), 2);
  EXPECT_FALSE(frame.actDeletePassword->isEnabled());  // no row focused
  frame.brwUsers->setCurrentItem(frame.brwUsers->findItems("jana", Qt::MatchExactly)[0]);
  EXPECT_TRUE(frame.actDeletePassword->isEnabled());
  EXPECT_EQ(frame.FocusedUser(), Jana);

  {
    TBoxAnswers no({QStringLiteral("Ne")});
    admintest::Click(frame.actDeletePassword);
    EXPECT_EQ(no.Answered, 1u);
  }
  TUserSecret s;
  ASSERT_TRUE(Store.GetSecret(Jana, s));
  EXPECT_FALSE(s.Hash.empty());  // declined: nothing written
  EXPECT_TRUE(Store.ReadLog().empty());

  {
    TBoxAnswers yes({QStringLiteral("Ano"), QStringLiteral("OK")});
    admintest::Click(frame.actDeletePassword);
    EXPECT_EQ(yes.Answered, 2u);  // the question and the information
  }
  TUserAccount u;
  ASSERT_TRUE(Store.FindUser(Jana, u));
  EXPECT_EQ(u.HPassword, PasswordDigest(Jana, ""));
  EXPECT_TRUE(u.ChangePassword);
  std::vector<TUsersLogRec> journal = Store.ReadLog();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Msg, "Heslo uživatele jana bylo vymazáno");
  EXPECT_EQ(frame.FocusedUser(), Jana);  // the list kept its row

  TLoginService login(Store, 1, "KORVI");
  TLoginRequest q;
  q.UserName = "jana";
  q.Password = "Heslo-1";
  EXPECT_EQ(login.Login(q, 46001).UserId, 0u);
  q.Password = "";
  EXPECT_TRUE(login.Login(q, 46001).ChangePassword);
  q.NewPassword = "Nove-heslo-2";
  EXPECT_EQ(login.Login(q, 46001).UserId, Jana);
}
