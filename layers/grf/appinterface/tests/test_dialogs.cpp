// The dialogs of the base class: a code-book item edited in the input dialog, and the level
// sections a file without sections takes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "config/Ed_InputEdit.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"

namespace korvi::apptest {
namespace {

// Presses OK or Cancel of the input dialog once it is shown, after ticking its check boxes.
void AnswerInputDialog(bool Ok, int* Rows, bool TickAll = false) {
  QTimer::singleShot(0, [=]() {
    auto* Dlg = dynamic_cast<TInputEditDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(Dlg);
    *Rows = Dlg->RowCount();
    if (TickAll)
      for (int I = 0; I < Dlg->RowCount(); ++I)
        if (auto* B = dynamic_cast<QCheckBox*>(Dlg->RowControl(I))) B->setChecked(true);
    (Ok ? Dlg->OkBtn() : Dlg->CancelBtn())->click();
  });
}

// The base class's own dialogs (the test application answers them itself).
class TDialogApp : public TGrfAppInterface {
public:
  using TGrfAppInterface::TGrfAppInterface;
  using TGrfAppInterface::SelectLevelSections;
};

TEST(Dialogs, CodeBookItemEdit) {
  int Argc = 0;
  static QApplication* App = qApp ? qApp : new QApplication(Argc, nullptr);
  (void)App;
  TAppFixture F;
  auto D = MakeRef<TDialogApp>(F.Env);
  TCodeBookRec Rec;
  Rec.Code = 12;
  Rec.Text = "Dub";
  Rec.Active = false;
  int Rows = 0;
  AnswerInputDialog(true, &Rows);
  EXPECT_TRUE(D->CodeBookEdit(dbaNone, Rec, ""));
  EXPECT_EQ(Rows, 3);
  EXPECT_EQ(Rec.Code, 12);
  EXPECT_EQ(Rec.Text, "Dub");
  EXPECT_FALSE(Rec.Active);
  AnswerInputDialog(false, &Rows);
  EXPECT_FALSE(D->CodeBookEdit(dbaNone, Rec, ""));

  D->RegisterLevelSections({{"ZEL", "Zeleň", ""}, {"OST", "Ostatní", ""}});
  std::vector<bool> Ticked;
  AnswerInputDialog(true, &Rows, true);
  EXPECT_TRUE(D->SelectLevelSections(Ticked));
  EXPECT_EQ(Rows, 2);
  EXPECT_EQ(Ticked, (std::vector<bool>{true, true}));
  AnswerInputDialog(false, &Rows);
  EXPECT_FALSE(D->SelectLevelSections(Ticked));
}

}  // namespace
}  // namespace korvi::apptest
