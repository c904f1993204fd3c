// The wizard of the complete import, offscreen: the level page shows the source's levels with
// objects under their sections, a level the user may not import on disabled and unchecked even
// when the stored choice holds it; "Vybrat vše" checks only the levels the user may import on;
// a page without kinds or levels stays; without the right the next free numbering cannot be
// chosen; and a whole run by the buttons imports only the permitted level.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "exchange/Ed_ImportApp.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class TTestImportAppWizard : public TfrmImportApp {
public:
  using TfrmImportApp::TfrmImportApp;
  std::vector<std::string> Warnings, Errors;
  bool Rights = true;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool HasRight(const std::string&) override { return Rights; }
};

class AppImportWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Dest = TGrfFile::Open("DATA", "AKT", "", true, e);
    ASSERT_TRUE(Dest) << e.ToString();
    Source = Scratch + "/Zdroj.nx3";
    {
      Ref<IGrfFile> s = TGrfFile::Open(Scratch, "Zdroj", "", true, e);
      ASSERT_TRUE(s) << e.ToString();
      auto levels = MakeRef<TObjLevels>();
      levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
      levels->AddLevel(5, "Zeleň\\Stromy");
      levels->AddLevel(7, "Zeleň\\Keře");
      levels->AddLevel(8, "Tajné\\Sklad");
      levels->AddLevel(9, "Prázdná");
      ASSERT_TRUE(s->ObjectWrite(Ref<IMapObject>(levels), true));
      for (auto [level, n] : {std::pair<int, int>{5, 1}, {5, 2}, {7, 1}, {8, 1}}) {
        auto p = MakeRef<TObjPoint>();
        p->SetOrigin({700000.0 + n, 1000000.0 + level});
        p->SetIdt(TGrfIdt::Make(1, static_cast<std::uint16_t>(level), 0, n));
        ASSERT_TRUE(s->ObjectInsert(Ref<IMapObject>(p), false));
      }
      s->CalcSystemInfo();
    }
    C = MakeRef<TImportAppController>("DATA", "AKT", "");
    // Level 5 permits the import; 7 and 8 do not.
    Script.PermittedLevels = {5};
    C->SetLayer(Script.Layer());
    C->SetSelectedLevels({5, 7});
  }
  void TearDown() override {
    C = nullptr;
    Dest = nullptr;
    ExchangeFixture::TearDown();
  }
  std::unique_ptr<TTestImportAppWizard> Make() {
    auto w = std::make_unique<TTestImportAppWizard>(nullptr, C, Script.Layer());
    w->Start();
    return w;
  }
  static QWidget* Current(TfrmImportApp& W) { return W.pgcProcessingOptions->currentWidget(); }
  void ToLevels(TTestImportAppWizard& W) {
    W.cbeSourceFileName->setText(QString::fromStdString(Source));
    W.sbtNextClick();
    ASSERT_EQ(Current(W), W.crPage2) << (W.Warnings.empty() ? "" : W.Warnings.back())
                                     << (W.Errors.empty() ? "" : W.Errors.back());
  }
  static std::string Rows(const TfrmImportApp& W) {
    std::string s;
    for (const auto& r : W.LevelRows())
      s += std::to_string(r.Level) + " " + r.Text + (r.Enabled ? " on" : " off") + (r.Checked ? " x" : "") + "; ";
    return s;
  }
  Ref<IGrfFile> Dest;
  std::string Source;
  Ref<TImportAppController> C;
  TLayerScript Script;
};

TEST_F(AppImportWizard, LevelsTheUserMayNotImportOnAreDisabledAndSelectAllLeavesThem) {
  auto w = Make();
  ToLevels(*w);
  // Level 9 holds no objects and is not shown; 7 was stored as chosen but may not be imported on.
  EXPECT_EQ(Rows(*w), "0 Zeleň on; 5 5 Stromy on x; 7 7 Keře off; 0 Tajné off; 8 8 Sklad off; ");
  EXPECT_TRUE(w->trvSelectedLevels->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(w->trvSelectedLevels->topLevelItem(1)->isExpanded());
  EXPECT_EQ(w->trvSelectedLevels->topLevelItem(0)->child(0)->text(1).toStdString(), "2");
  TfrmImportApp::CheckAll(w->trvSelectedLevels, false);
  EXPECT_EQ(Rows(*w), "0 Zeleň on; 5 5 Stromy on; 7 7 Keře off; 0 Tajné off; 8 8 Sklad off; ");
  TfrmImportApp::CheckAll(w->trvSelectedLevels, true);
  EXPECT_EQ(Rows(*w), "0 Zeleň on; 5 5 Stromy on x; 7 7 Keře off; 0 Tajné off; 8 8 Sklad off; ");
  ASSERT_EQ(w->trvSelectedKinds->topLevelItemCount(), 1);
  EXPECT_EQ(w->trvSelectedKinds->topLevelItem(0)->text(0).toStdString(), "Bod");
}

TEST_F(AppImportWizard, APageWithoutKindsOrLevelsStays) {
  struct TCase {
    bool Kind, Level;
    const char* Warning;
  };
  for (const TCase& k : {TCase{false, true, ImportAppNoKindText}, TCase{true, false, ImportAppNoLevelText},
                         TCase{false, false, ImportAppNoKindText}}) {
    auto w = Make();
    ToLevels(*w);
    w->trvSelectedKinds->topLevelItem(0)->setCheckState(0, k.Kind ? Qt::Checked : Qt::Unchecked);
    TfrmImportApp::CheckAll(w->trvSelectedLevels, k.Level);
    w->sbtNextClick();
    EXPECT_EQ(Current(*w), w->crPage2) << k.Warning;
    EXPECT_EQ(w->Warnings, std::vector<std::string>{k.Warning});
  }
}

TEST_F(AppImportWizard, WithoutTheRightTheNextFreeNumberingIsShownAsUnique) {
  C->SetNewIdtMethod(nimFree);
  C->SetGlobalCollision(gcsSkipAll);
  C->SetGlobalCollisionDef(gcsInsertAll);
  for (bool right : {false, true}) {
    auto w = Make();
    w->Rights = right;
    ToLevels(*w);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    QRadioButton* free = w->findChild<QRadioButton*>("NewIdtMethod2Edi");
    QRadioButton* unique = w->findChild<QRadioButton*>("NewIdtMethod0Edi");
    ASSERT_TRUE(free && unique);
    EXPECT_EQ(free->isEnabled(), right);
    EXPECT_EQ(free->isChecked(), right);
    EXPECT_EQ(unique->isChecked(), !right);
    EXPECT_TRUE(w->Collision2Edi->isChecked());
    EXPECT_TRUE(w->CollisionDef3Edi->isChecked());
  }
}

TEST_F(AppImportWizard, AWholeRunByTheButtonsImportsThePermittedLevelOnly) {
  {
    auto w = Make();
    ToLevels(*w);
    // Even a level the user may not import on, checked by hand, is refused by the run.
    w->trvSelectedLevels->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage3);
    EXPECT_EQ(w->sbtNext->text().toStdString(), "Dokončit");
    w->Collision1Edi->setChecked(true);
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("import_app_collisions.png")));
    w->sbtNextClick();
    EXPECT_EQ(w->RunResult(), TProcessingPages::prYes);
  }
  EXPECT_EQ(C->SelectedLevels(), (std::vector<std::uint16_t>{5, 8}));
  EXPECT_EQ(C->GlobalCollision(), gcsOverwriteAll);
  EXPECT_EQ(C->WrittenCount(), 2) << C->ResultText();
  EXPECT_TRUE(Dest->ObjectExists(TGrfIdt::Make(1, 5, 0, 2)));
  EXPECT_FALSE(Dest->ObjectExists(TGrfIdt::Make(1, 8, 0, 1)));
}

}  // namespace
}  // namespace korvi
