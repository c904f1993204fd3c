// The terms dialog, driven through its buttons: a month's click opens its three decades, OK takes
// the pressed decades of the boxes whose month was clicked, and a term ending before it starts
// is refused with the dialog kept open.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"

namespace korvi {
namespace {

class TTestTermsDlg : public TTerminyUdrzbyDlg {
public:
  std::vector<std::string> Warnings;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

using B = TTerminyUdrzbyDlg;

TEST(UdrzbaTermsDialog, MonthsOpenTheirDecadesAndOkTakesThePressedOnes) {
  qttest::EnsureApp();
  TTestTermsDlg dlg;
  dlg.Setup(TTerminRec{42, 53, 1});
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Definování termínu");
  // As it opens: the term's months and decades pressed, no decade to click.
  EXPECT_TRUE(dlg.MonthButton(B::bkPocatek, 4)->isChecked());
  EXPECT_TRUE(dlg.DecadeButton(B::bkPocatek, 42)->isChecked());
  EXPECT_TRUE(dlg.MonthButton(B::bkKonec, 5)->isChecked());
  EXPECT_TRUE(dlg.DecadeButton(B::bkKonec, 53)->isChecked());
  for (int d : {11, 42, 53, 123}) {
    EXPECT_FALSE(dlg.DecadeButton(B::bkPocatek, d)->isEnabled()) << d;
    EXPECT_FALSE(dlg.DecadeButton(B::bkKonec, d)->isEnabled()) << d;
  }
  // Confirmed without a month clicked: the term as it was.
  EXPECT_TRUE(dlg.OkBtnClick());
  EXPECT_EQ(dlg.Termin(), (TTerminRec{42, 53, 1}));

  dlg.MonthButton(B::bkPocatek, 3)->click();
  for (int d : {31, 32, 33}) EXPECT_TRUE(dlg.DecadeButton(B::bkPocatek, d)->isEnabled()) << d;
  for (int d : {21, 41, 42}) EXPECT_FALSE(dlg.DecadeButton(B::bkPocatek, d)->isEnabled()) << d;
  dlg.DecadeButton(B::bkPocatek, 32)->click();
  dlg.MonthButton(B::bkKonec, 11)->click();
  dlg.DecadeButton(B::bkKonec, 113)->click();
  EXPECT_TRUE(dlg.OkBtnClick());
  // The state is the caller's.
  EXPECT_EQ(dlg.Termin(), (TTerminRec{32, 113, 1}));
  EXPECT_TRUE(dlg.Warnings.empty());
}

TEST(UdrzbaTermsDialog, ATermEndingBeforeItStartsIsRefused) {
  qttest::EnsureApp();
  TTestTermsDlg dlg;
  dlg.Setup(TTerminRec{11, 11, 0});
  dlg.MonthButton(B::bkPocatek, 5)->click();
  dlg.DecadeButton(B::bkPocatek, 53)->click();
  dlg.MonthButton(B::bkKonec, 4)->click();
  dlg.DecadeButton(B::bkKonec, 41)->click();
  EXPECT_FALSE(dlg.OkBtnClick());
  EXPECT_EQ(dlg.Warnings, std::vector<std::string>{" Konec musí být později nebo roven počátku ! "});
  EXPECT_EQ(dlg.Termin(), (TTerminRec{11, 11, 0}));
  // A month clicked with its first decade left pressed gives that decade.
  dlg.MonthButton(B::bkKonec, 6)->click();
  EXPECT_TRUE(dlg.OkBtnClick());
  EXPECT_EQ(dlg.Termin(), (TTerminRec{53, 61, 0}));
}

}  // namespace
}  // namespace korvi
