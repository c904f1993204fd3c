// The group dialog driven offscreen with real events: a new group with members, names that are
// taken by groups, users or by the identifier of another account, and an edit that moves members.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "appserver/admin/tests/AdminTestKit.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_Group.h"
#include "base/R_Log.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

void GroupDialogApp() {
  static int argc = 1;
  static char name[] = "appserver_admin_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

void GroupType(QWidget* w, const char* aText) {
  w->setFocus();
  for (QChar c : QString::fromUtf8(aText)) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

void GroupSelect(QListWidget* aList, const char* aText) {
  auto found = aList->findItems(QString::fromUtf8(aText), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << aText;
  found[0]->setSelected(true);
}

class GroupDialog : public ::testing::Test {
protected:
  void SetUp() override {
    GroupDialogApp();
    CreateFirstAccounts(Store, 1, "KORVI", "spravce", 46000);
    for (const char* login : {"jana", "NOVAK1"}) {
      TUserAccount u;
      u.LoginName = login;
      u.FullName = login;
      u.UserID = MakeAccountID(1, "KORVI", login);
      Store.InsertUser(u);
    }
    Context.Store = &Store;
    Context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  }
  std::unique_ptr<TfrmGroup> Open(TModifyMode aMode, std::uint32_t aID = 0) {
    auto f = std::make_unique<TfrmGroup>(nullptr, Context, aMode, aID);
    f->show();
    QApplication::processEvents();
    return f;
  }
  TMemoryAccountStore Store;
  TAdminContext Context;
  TSilentModeScope Silent;
};

}  // namespace

TEST_F(GroupDialog, ANewGroupWithMembersAndTheNamesItMayNotTake) {
  auto f = Open(dmNEW);
  EXPECT_EQ(f->windowTitle().toStdString(), "Založení nové skupiny uživatelů");
  int warnings = LogCounter(mtWrn);
  admintest::Click(f->btnOK);  // no name
  EXPECT_EQ(LogCounter(mtWrn), warnings + 1);
  for (const char* taken : {"správci", "JANA", "NOVAJA"}) {  // a group, a user, NOVAK1's identifier
    f->edtName->clear();
    GroupType(f->edtName, taken);
    admintest::Click(f->btnOK);
    EXPECT_EQ(f->result(), 0) << taken;
  }
  EXPECT_EQ(LogCounter(mtWrn), warnings + 4);
  EXPECT_EQ(Store.Groups().size(), 3u);

  f->edtName->clear();
  GroupType(f->edtName, "Zahradníci");
  GroupType(f->edtDescription, "Údržba zeleně");
  f->Pages->setCurrentIndex(1);
  GroupSelect(f->lsbUsers, "jana");
  GroupSelect(f->lsbUsers, "NOVAK1");
  admintest::Click(f->sbtAddUsers);
  EXPECT_EQ(f->lsbMembers->count(), 2);
  admintest::Click(f->btnOK);
  EXPECT_EQ(f->result(), mrOk);
  std::uint32_t id = MakeAccountID(1, "KORVI", "Zahradníci");
  EXPECT_EQ(f->GroupID(), id);
  ASSERT_EQ(Store.Groups().size(), 4u);
  EXPECT_EQ(Store.GroupsOf(MakeAccountID(1, "KORVI", "jana")), (std::vector<std::uint32_t>{id}));
  EXPECT_EQ(Store.GroupsOf(MakeAccountID(1, "KORVI", "NOVAK1")), (std::vector<std::uint32_t>{id}));
  std::string rights;
  EXPECT_TRUE(Store.ReadRights(id, rights));

  // Editing: the name stays, one member leaves, the other groups of the users stay.
  auto e = Open(dmEDIT, id);
  EXPECT_TRUE(e->edtName->isReadOnly());
  EXPECT_EQ(e->edtDescription->text().toStdString(), "Údržba zeleně");
  e->Pages->setCurrentIndex(1);
  GroupSelect(e->lsbMembers, "jana");
  admintest::Click(e->sbtRemoveUsers);
  admintest::Click(e->btnOK);
  EXPECT_EQ(e->result(), mrOk);
  EXPECT_TRUE(Store.GroupsOf(MakeAccountID(1, "KORVI", "jana")).empty());
  EXPECT_EQ(Store.GroupsOf(MakeAccountID(1, "KORVI", "NOVAK1")), (std::vector<std::uint32_t>{id}));
  EXPECT_EQ(Store.GroupsOf(MakeAccountID(1, "KORVI", "spravce")).size(), 1u);  // still an administrator
}

// The history: a new group is made and changed now by the logged-in user; an edit by another
// user later changes only the update stamp.
TEST_F(GroupDialog, SavesStampTheGroupsHistory) {
  Context.ServerTime = [] { return 46010.25; };
  auto f = Open(dmNEW);
  // The history page of a new group: made now by the logged-in user, no change yet.
  EXPECT_EQ(f->edtCreationUser->text().toStdString(), "spravce");
  EXPECT_EQ(f->edtCreationTime->text().toStdString(), DateTimeToStr(46010.25));
  EXPECT_TRUE(f->edtUpdateTime->isHidden());
  GroupType(f->edtName, "Sadaři");
  admintest::Click(f->btnOK);
  ASSERT_EQ(f->result(), mrOk);
  const std::uint32_t id = MakeAccountID(1, "KORVI", "Sadaři"), admin = MakeAccountID(1, "KORVI", "spravce");
  auto group = [&] {
    for (const TGroupAccount& g : Store.Groups())
      if (g.GroupID == id) return g;
    ADD_FAILURE() << "no group";
    return TGroupAccount();
  };
  TGroupAccount g = group();
  EXPECT_EQ(g.CreationTime, 46010.25);
  EXPECT_EQ(g.CreationUser, admin);
  EXPECT_EQ(g.UpdateTime, 46010.25);
  EXPECT_EQ(g.UpdateUser, admin);

  Context.ServerTime = [] { return 46020.5; };
  Context.ActiveUser = MakeAccountID(1, "KORVI", "jana");
  auto e = Open(dmEDIT, id);
  GroupType(e->edtDescription, "Ovocné sady");
  admintest::Click(e->btnOK);
  ASSERT_EQ(e->result(), mrOk);
  g = group();
  EXPECT_EQ(g.Description, "Ovocné sady");
  EXPECT_EQ(g.CreationTime, 46010.25);
  EXPECT_EQ(g.CreationUser, admin);
  EXPECT_EQ(g.UpdateTime, 46020.5);
  EXPECT_EQ(g.UpdateUser, MakeAccountID(1, "KORVI", "jana"));
  // The page shows the change beside the creation.
  auto again = Open(dmEDIT, id);
  EXPECT_EQ(again->edtCreationUser->text().toStdString(), "spravce");
  EXPECT_EQ(again->edtCreationTime->text().toStdString(), DateTimeToStr(46010.25));
  EXPECT_FALSE(again->edtUpdateTime->isHidden());
  EXPECT_EQ(again->edtUpdateTime->text().toStdString(), DateTimeToStr(46020.5));
  EXPECT_EQ(again->edtUpdateUser->text().toStdString(), "jana");
}
