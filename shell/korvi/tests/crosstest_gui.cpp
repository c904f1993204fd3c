// The cross test in the running program, offscreen: opened from the vector layer's command
// "Křížový test ...", its repair of repeated points switched on and run by clicks, and the object
// stored without them; the dialog's picture stays in crosstest/ beside the program.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "archive/crosstest/D_CrossTest.h"
#include "objects/T_ObjLine.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba"
const TGrfIdt LineIdt = TGrfIdt::Make(2, FreeLevel, 0, 1);

class CrossTestInProgram : public TSitting {
protected:
  void SetUp() override {
    // As the program's start does, before the log-in builds the menus.
    InstallCrossTest();
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    // The greenery log-in puts its own cross test behind the command; this walk is of the
    // framework's dialog with all its tests.
    InstallCrossTest();
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    line->SetElementCoords(0, {{CY, CX}, {CY + 10, CX}, {CY + 10, CX}, {CY + 10, CX + 10}});
    line->SetIdt(LineIdt);
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {Ref<IGrfObject>(line)});
    if (HasFatalFailure()) return;
    ShowMap();
  }
};

TEST_F(CrossTestInProgram, TheCommandOpensTheDialogThatRepairsTheActiveFile) {
  Gui->UpdateControls();
  QAction* a = Gui->FindAction("A_CrossTest");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isVisible());
  ASSERT_TRUE(a->isEnabled()) << a->toolTip().toStdString();

  bool seen = false;
  std::vector<std::string> lines;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<TCrossTestDlg*>(w);
      if (!d || !d->isVisible()) continue;
      look.stop();
      seen = true;
      EXPECT_EQ(d->windowTitle().toStdString(), "Křížový test grafiky a databází");
      QCheckBox* use = d->UseBox("GrfRemDuplPoints");
      if (!use) {
        ADD_FAILURE() << "no test of repeated points";
      } else {
        QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
        QTest::mouseClick(d->RepairChk(), Qt::LeftButton, {}, QPoint(6, d->RepairChk()->height() / 2));
        // The repair comes after its question.
        programtest::TAnswerYes yes;
        QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
        EXPECT_TRUE(yes.Answered()) << "the repair was not asked for";
        lines = d->ResultLines();
      }
      d->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "crosstest.png").string()));
      QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
      return;
    }
  });
  look.start();
  a->trigger();
  look.stop();
  ASSERT_TRUE(seen) << "the dialog did not show";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "  Opakované body: opakované body: 1 - odstraněny");
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfLine> stored = QueryInterface<IGrfLine>(f->ObjectReadGrf(LineIdt));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetElementCoords(0), (TDynCoordFArray{{CY, CX}, {CY + 10, CX}, {CY + 10, CX + 10}}));
}

}  // namespace
}  // namespace korvi
