// The camera toolbar's settings: the configuration manager loads them into the settings the photo
// road runs with (before any toolbar exists), the settings dialog's first save keeps them, and
// the page edits them (the program through its file dialog, the folder typed, the switches and
// the delays) so that after the dialog's reload the road sees the new values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "config/Fr_CfgUni.h"
#include "config/M_Cfg.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "documents/reminders/Tb_MgrDoc.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace camerasettingstest {

class CameraSettings : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    SetSilentMode(true);
    MgrDocCfg() = tMgrDocCfg{};
    SavedPickers = MgrDocPickers();
    Table = MakeRef<TMemCfgTable>();
    Table->ActiveUser = [] { return 0u; };
    Registry = MakeRef<TCfgRegistrySlots>();
    Registry->SetParticipant(cpDocToolbar, MgrDocCfgParticipant());
    Mgr = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(Registry), Table->Opener());
    Mgr->Activate();
  }
  void TearDown() override {
    Mgr->Deactivate();
    MgrDocPickers() = SavedPickers;
    MgrDocCfg() = tMgrDocCfg{};
    SetSilentMode(false);
  }
  // The user's stored row with the photo settings given.
  void StoreRow(const tMgrDocCfg& Cfg) {
    Ref<IMapCfgStore> row = NewMapCfgStorage();
    row->BeginWrite();
    SaveMgrDocCfg(Ref<IMapCfgStorage>(row), Cfg);
    row->EndWrite(false);
    ASSERT_TRUE(Table->Opener()(false)->Write(0, row, nullptr));
  }
  // The page as the settings dialog builds it from the manager's registration.
  std::unique_ptr<TCfgUniFrm> Page() {
    auto reg = MakeRef<TCfgReg>(Table->CfgOf(0));
    Mgr->RegisterConfiguration(reg);
    const TRegisterFrame* found = nullptr;
    TRegisterFrames frames = reg->RegFrames();
    for (const TRegisterFrame& f : frames)
      if (f.Section == "Layers\\GRF\\MgrDoc") {
        EXPECT_EQ(found, nullptr) << "one page for the section";
        found = &f;
      }
    if (!found) return nullptr;
    EXPECT_EQ(found->Description, "Mapové vrstvy\\Aplikační soubory\\Připojování fotek k objektu");
    EXPECT_EQ(found->Caption, "Připojování fotek k objektu");
    EXPECT_EQ(found->FrameType, cftUni);
    auto page = std::make_unique<TCfgUniFrm>();
    page->SetSection(found->Section);
    page->SetDescription(found->Description);
    page->SetCaption(found->Caption);
    page->SetOnActivate(found->OnActivate);
    page->Activate();
    page->show();
    QApplication::processEvents();
    return page;
  }
  static QString Caption(TCfgUniFrm& P, int Row) {
    auto* l = P.findChild<QLabel*>(QString("CPT%1").arg(Row * 2));
    return l ? l->text() : QString();
  }

  TMgrDocPickers SavedPickers;
  Ref<TMemCfgTable> Table;
  Ref<TCfgRegistrySlots> Registry;
  Ref<TMapCfgMgr> Mgr;
};

TEST_F(CameraSettings, TheStoredSettingsReachTheRoadAndOutliveTheDialogsFirstSave) {
  tMgrDocCfg stored;
  stored.PhotosExe = "/opt/foto/kamera";
  stored.PhotosDir = "/home/terén/Fotky";
  stored.PhotosDel = false;
  stored.PhotosDelay = 5000;
  stored.AppDelay = 300;
  StoreRow(stored);
  Mgr->LoadConfiguration(false);
  EXPECT_EQ(MgrDocCfg().PhotosExe, stored.PhotosExe);
  EXPECT_EQ(MgrDocCfg().PhotosDir, stored.PhotosDir);
  EXPECT_FALSE(MgrDocCfg().PhotosDel);
  EXPECT_EQ(MgrDocCfg().PhotosDelay, 5000);
  EXPECT_EQ(MgrDocCfg().AppDelay, 300);

  // The settings dialog saves every manager's settings before it reads the row: the photo
  // settings must come back as they were, not as factory values.
  Mgr->SaveConfiguration(false);
  tMgrDocCfg again;
  LoadMgrDocCfg(Ref<IMapCfgStorage>(Table->CfgOf(0)), again);
  EXPECT_EQ(again.PhotosExe, stored.PhotosExe);
  EXPECT_EQ(again.PhotosDir, stored.PhotosDir);
  EXPECT_FALSE(again.PhotosDel);
  EXPECT_EQ(again.PhotosDelay, 5000);
}

TEST_F(CameraSettings, ThePageEditsTheSettingsTheRoadRunsWith) {
  tMgrDocCfg stored;
  stored.PhotosExe = "/opt/foto/kamera";
  StoreRow(stored);
  Mgr->LoadConfiguration(false);
  std::unique_ptr<TCfgUniFrm> page = Page();
  ASSERT_TRUE(page);
  page->Load(Table->CfgOf(0));

  const char* const captions[] = {"Fotografický program",     "Název procesu",
                                  "Umístění nových fotografií", "Originalní fotky po uložení mazat",
                                  "Zpoždění pro zpracování fotek", "Zpoždění volání foto programu"};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(Caption(*page, row), QString::fromUtf8(captions[row])) << row;
  auto* program = qobject_cast<QLineEdit*>(page->ItemControl(0, 0));
  auto* folder = qobject_cast<QLineEdit*>(page->ItemControl(2, 0));
  auto* del = qobject_cast<QCheckBox*>(page->ItemControl(3, 0));
  auto* delay = qobject_cast<QSpinBox*>(page->ItemControl(4, 0));
  auto* appDelay = qobject_cast<QSpinBox*>(page->ItemControl(5, 0));
  ASSERT_TRUE(program && folder && del && delay && appDelay);
  EXPECT_EQ(program->text().toStdString(), "/opt/foto/kamera");
  EXPECT_TRUE(program->isReadOnly()) << "the program is chosen with the button, not typed";
  EXPECT_FALSE(folder->isReadOnly()) << "the folder may be typed";
  EXPECT_TRUE(del->isChecked());
  EXPECT_EQ(delay->value(), 2500);
  EXPECT_EQ(appDelay->value(), 50);
  EXPECT_EQ(delay->singleStep(), 1000);
  EXPECT_EQ(delay->maximum(), 60000);
  EXPECT_EQ(appDelay->minimum(), 50);

  // The program's button opens the file dialog on the current value; declined, nothing changes.
  std::vector<std::string> offered;
  bool choose = false;
  MgrDocPickers().Program = [&](std::string& V) {
    offered.push_back(V);
    if (choose) V = "/usr/local/bin/fotoaparát";
    return choose;
  };
  auto* button = qobject_cast<QToolButton*>(page->ItemControl(0, 0, "b"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(program->text().toStdString(), "/opt/foto/kamera");
  choose = true;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(offered, (std::vector<std::string>{"/opt/foto/kamera", "/opt/foto/kamera"}));
  EXPECT_EQ(program->text().toStdString(), "/usr/local/bin/fotoaparát");
  // The folder typed, the deletion switched off, the delay stepped up twice.
  folder->setFocus();
  QTest::keyClicks(folder, "/data/Fotky");
  QTest::mouseClick(del, Qt::LeftButton);
  delay->setFocus();
  QTest::keyClick(delay, Qt::Key_Up);
  QTest::keyClick(delay, Qt::Key_Up);

  // The dialog's OK: the page's changes into the row, then the manager reads the row again.
  Ref<IMapCfgStore> changes = NewMapCfgStorage();
  changes->BeginWrite();
  page->Save(changes);
  changes->EndWrite(false);
  Ref<IMapCfgStore> row = Table->CfgOf(0);
  row->Merge(Ref<ICfgStorage>(changes.get()));
  ASSERT_TRUE(Table->Opener()(false)->Write(0, row, nullptr));
  Mgr->LoadConfiguration(false);
  EXPECT_EQ(MgrDocCfg().PhotosExe, "/usr/local/bin/fotoaparát");
  EXPECT_EQ(MgrDocCfg().PhotosDir, "/data/Fotky");
  EXPECT_FALSE(MgrDocCfg().PhotosDel);
  EXPECT_EQ(MgrDocCfg().PhotosDelay, 4500);
  EXPECT_EQ(MgrDocCfg().AppDelay, 50);
}

}  // namespace camerasettingstest
}  // namespace korvi
