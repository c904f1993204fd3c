// The user-name dialog driven offscreen with real key and mouse events: the title lists, the
// parts typed and confirmed, a title typed by hand, the length limit and a cancel that keeps
// the name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

#include "appserver/admin/tests/AdminTestKit.h"
#include "appserver/admin/Ed_UserName.h"

using namespace korvi;

namespace {

void UserNameKey(QWidget* w, int aKey, Qt::KeyboardModifiers aMods = Qt::NoModifier, const QString& aText = {}) {
  QKeyEvent press(QEvent::KeyPress, aKey, aMods, aText);
  QKeyEvent release(QEvent::KeyRelease, aKey, aMods, aText);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// Replaces the control's text as a user does: select all, then type.
void UserNameRetype(QWidget* w, const char* aText) {
  w->setFocus();
  UserNameKey(w, Qt::Key_A, Qt::ControlModifier);
  UserNameKey(w, Qt::Key_Backspace);
  for (QChar c : QString::fromUtf8(aText)) UserNameKey(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// Runs aWork on the dialog once it is shown modally.
void WhenUserNameDialogShows(std::function<void(TfrmUserName*)> aWork) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, aWork] {
    auto* f = dynamic_cast<TfrmUserName*>(QApplication::activeModalWidget());
    if (!f) return;
    timer->stop();
    timer->deleteLater();
    aWork(f);
  });
  timer->start();
}

TUserName UserNameOf(const char* aPrefix, const char* aFirst, const char* aLast, const char* aSuffix) {
  TUserName n;
  n.Prefix = aPrefix;
  n.First = aFirst;
  n.Last = aLast;
  n.Suffix = aSuffix;
  return n;
}

void ExpectUserName(const TUserName& aGot, const TUserName& aWanted) {
  EXPECT_EQ(aGot.Prefix, aWanted.Prefix);
  EXPECT_EQ(aGot.First, aWanted.First);
  EXPECT_EQ(aGot.Last, aWanted.Last);
  EXPECT_EQ(aGot.Suffix, aWanted.Suffix);
}

TEST(UserNameDialog, ShowsTheNameAndOffersTheTitles) {
  TfrmUserName f(nullptr, UserNameOf("Ing.", "Jan Petr", "Novák", "Ph.D."));
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Úprava jména"));
  EXPECT_EQ(f.cmbNamePrefix->currentText(), "Ing.");
  EXPECT_EQ(f.edtFirstName->text(), "Jan Petr");
  EXPECT_EQ(f.edtLastName->text(), QString::fromUtf8("Novák"));
  EXPECT_EQ(f.cmbNameSuffix->currentText(), "Ph.D.");
  // An empty choice, then the titles in the order of the lists.
  ASSERT_EQ(f.cmbNamePrefix->count(), 20);
  EXPECT_EQ(f.cmbNamePrefix->itemText(1), "Bc.");
  EXPECT_EQ(f.cmbNamePrefix->itemText(19), "doc.");
  ASSERT_EQ(f.cmbNameSuffix->count(), 9);
  EXPECT_EQ(f.cmbNameSuffix->itemText(8), "st.");
}

TEST(UserNameDialog, ConfirmedPartsReachTheCallerCancelledOnesDoNot) {
  struct TCase {
    const char* Title;
    bool Confirm;
    const char* Prefix;  // typed into the prefix box (a title of the list or not)
    const char* Last;
    TUserName Expected;
  } cases[] = {
      {"confirmed, title of the list", true, "MUDr.", "Dvořáková", UserNameOf("MUDr.", "Jana", "Dvořáková", "CSc.")},
      {"confirmed, title typed by hand", true, "akad. mal.", "Dvořák", UserNameOf("akad. mal.", "Jana", "Dvořák", "CSc.")},
      {"longer than 20 characters", true, "Ing.", "Příjmení-delší-než-dvacet",
       UserNameOf("Ing.", "Jana", "Příjmení-delší-než-d", "CSc.")},
      {"cancelled", false, "doc.", "Jiná", UserNameOf("", "Jana", "Nová", "CSc.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TUserName name = UserNameOf("", "Jana", "Nová", "CSc.");
    WhenUserNameDialogShows([&c](TfrmUserName* f) {
      UserNameRetype(f->cmbNamePrefix->lineEdit(), c.Prefix);
      UserNameRetype(f->edtLastName, c.Last);
      admintest::Click(c.Confirm ? f->btnOK : f->btnCancel);
    });
    EXPECT_EQ(TfrmUserName::Execute(name), c.Confirm);
    ExpectUserName(name, c.Expected);
  }
}

TEST(UserNameDialog, EscapeCancelsAndEnterConfirms) {
  TUserName name = UserNameOf("", "Jan", "Novák", "");
  WhenUserNameDialogShows([](TfrmUserName* f) {
    UserNameRetype(f->edtFirstName, "Karel");
    UserNameKey(f->edtFirstName, Qt::Key_Escape);
  });
  EXPECT_FALSE(TfrmUserName::Execute(name));
  EXPECT_EQ(name.First, "Jan");
  WhenUserNameDialogShows([](TfrmUserName* f) {
    UserNameRetype(f->edtFirstName, "Karel");
    UserNameKey(f->edtFirstName, Qt::Key_Return);
  });
  EXPECT_TRUE(TfrmUserName::Execute(name));
  EXPECT_EQ(name.First, "Karel");
}

}  // namespace
