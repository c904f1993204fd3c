// The list of the permanent locks of the active file's objects over the vector layer, its lock
// manager and the lock table on the embedded engine: what the list holds (the active table's
// locks only, expired locks deleted on opening), the buttons by row, application permission and
// access, unlocking by the question's answer and the user's right in one archive step, the check
// column and the popup menu against the layer's selection, and finding the object in the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <set>

#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/browser/Br_Lock.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using workobjectstest::Idt;

// The application: the unlock action permitted on the levels it is told to.
class TLockApp : public workobjectstest::TApp {
public:
  using workobjectstest::TApp::TApp;
  bool GetActionLevelPermited(TDBAction A, std::uint16_t Level) override {
    return A != dbaUnlock || UnlockLevels.count(Level) > 0;
  }
  std::set<std::uint16_t> UnlockLevels{1};
};

class LockBrowser : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    LockApp = MakeRef<TLockApp>(Layer->NewAppEnv());
    Layer->SetApp(LockApp);
    TGrfBrwHooks& h = GrfBrwHooks();
    h.Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    h.SelectFile = [this] { return Layer->SelectFile(); };
    h.Localize = [this](const Ref<IGrfObject>& O) { Localized.push_back(O); };
    Layer->SelectFile()->Clear();
    // Object 1 locked by the user, 2 by another user, 3 by a lock that expired yesterday, and an
    // object of another table.
    ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(1), "vlastní", LockNeverExpires, 1));
    ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires, 2));
    ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(3), "prošlý", Now() - 1, 1));
    ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Sad", Idt(1), "jiný soubor", LockNeverExpires, 1));
    Archive->Steps.clear();
  }
  void TearDown() override {
    Brw.reset();
    GrfBrwHooks() = TGrfBrwHooks{};
    Localized.clear();
    Layer->SetApp(App);
    LockApp = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  void OpenBrowser() {
    Brw = std::make_unique<TLockBrw>();
    ASSERT_TRUE(Brw->Open());
  }
  std::vector<PVirtualNode> Nodes() {
    std::vector<PVirtualNode> r;
    for (PVirtualNode n = Brw->Grid()->GetFirst(); n; n = Brw->Grid()->GetNext(n)) r.push_back(n);
    return r;
  }
  std::set<int> Listed() {
    std::set<int> r;
    for (PVirtualNode n : Nodes()) {
      TGrfIdt i;
      EXPECT_TRUE(Brw->NodeIdt(n, i));
      r.insert(i.Number);
    }
    return r;
  }
  void Focus(int Number) {
    for (PVirtualNode n : Nodes()) {
      TGrfIdt i;
      if (Brw->NodeIdt(n, i) && i.Number == Number) {
        Brw->Grid()->SetFocusedNode(n);
        Brw->UpdateActions();
        return;
      }
    }
    ADD_FAILURE() << "no row of " << Number;
  }
  std::set<int> Selected() {
    std::set<int> r;
    Layer->SelectFile()->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(I.Number); });
    return r;
  }
  TLockType LockOf(const std::string& Table, int N) {
    TLockRec r{};
    const TLockType t = Tools->Locks->Info("DATA", Table, Idt(N), r);
    r.TableName.Clear();
    r.Description.Clear();
    return t;
  }
  // Answers the next question box with the button of that text, the silent mode off meanwhile.
  void Answer(const char* Button, const std::function<void()>& Work) {
    TSilentModeScope loud(false);
    std::string asked;
    test::WhenModal([&](QWidget* W) {
      auto* box = qobject_cast<TAniDialog*>(W);
      ASSERT_NE(box, nullptr);
      asked = box->Text();
      for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
        if (b->isVisible() && b->text() == QString::fromUtf8(Button)) {
          b->click();
          break;
        }
    });
    Work();
    Asked.push_back(asked);
  }

  Ref<TLockApp> LockApp;
  std::unique_ptr<TLockBrw> Brw;
  std::vector<Ref<IGrfObject>> Localized;
  std::vector<std::string> Asked;
};

TEST_F(LockBrowser, TheListHoldsTheActiveTablesLocksAndOpeningDeletesTheExpiredOnes) {
  OpenBrowser();
  EXPECT_EQ(Listed(), (std::set<int>{1, 2}));
  EXPECT_EQ(LockOf("Park", 3), ltUnlocked) << "the expired lock is gone from the table";
  EXPECT_EQ(LockOf("Sad", 1), ltPermanent) << "another table's lock stays, unlisted";
  EXPECT_EQ(Brw->windowTitle().toStdString(), "Zamknuté objekty - Park");
  EXPECT_EQ(Brw->GlobalFilter(), "(TableName like 'Park' ignore case)");
  ASSERT_GE(Brw->SelectColumn(), 0);
  EXPECT_EQ(Brw->Grid()->Header().MainColumn(), Brw->SelectColumn());
  for (PVirtualNode n : Nodes()) EXPECT_EQ(n->CheckType, ctCheckBox);
}

TEST_F(LockBrowser, TheButtonsFollowTheRowTheApplicationsPermissionAndTheFilesAccess) {
  OpenBrowser();
  Brw->Grid()->SetFocusedNode(nullptr);
  Brw->UpdateActions();
  EXPECT_FALSE(Brw->UnlockBtn()->isEnabled());
  EXPECT_FALSE(Brw->ViewBtn()->isEnabled());
  EXPECT_TRUE(Brw->UnlockBtn()->isVisible() || !Brw->isVisible());
  struct TCase {
    std::set<std::uint16_t> Levels;
    bool Unlock;
  };
  for (const TCase& c : std::vector<TCase>{{{1}, true}, {{}, false}, {{2, 3}, false}}) {
    LockApp->UnlockLevels = c.Levels;
    Focus(2);
    EXPECT_TRUE(Brw->ViewBtn()->isEnabled());
    EXPECT_EQ(Brw->UnlockBtn()->isEnabled(), c.Unlock) << c.Levels.size();
  }
}

TEST_F(LockBrowser, UnlockingAsksReleasesByTheRightAndIsOneArchiveStep) {
  OpenBrowser();
  // "Ne" keeps the lock and writes nothing.
  Focus(1);
  Answer("Ne", [&] { Brw->UnlockBtnClick(); });
  EXPECT_EQ(Asked.back().rfind("Odemknout objekt ", 0), 0u) << Asked.back();
  EXPECT_EQ(Asked.back().back(), '?');
  EXPECT_EQ(LockOf("Park", 1), ltPermanent);
  EXPECT_TRUE(Archive->Steps.empty());

  // Another user's lock stays without the right to unlock everybody's, and the row with it.
  SysAdmin->RightsMgr->AllowAll = false;
  Focus(2);
  Answer("Ano", [&] { Brw->UnlockBtnClick(); });
  EXPECT_EQ(LockOf("Park", 2), ltPermanent);
  EXPECT_EQ(Listed(), (std::set<int>{1, 2}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"odemčení objektu"}));

  // The user's own lock goes; with the right another user's too. Each is its own step.
  Focus(1);
  Answer("Ano", [&] { Brw->UnlockBtnClick(); });
  EXPECT_EQ(LockOf("Park", 1), ltUnlocked);
  EXPECT_EQ(Listed(), (std::set<int>{2}));
  SysAdmin->RightsMgr->Granted[JoinPathParts({"Brw", "GrfLock", "UnlockAllUsers"})] = true;
  Focus(2);
  Answer("Ano", [&] { Brw->UnlockBtnClick(); });
  EXPECT_EQ(LockOf("Park", 2), ltUnlocked);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Archive->Steps.size(), 3u);
  EXPECT_EQ(Archive->Ended, 3);
  EXPECT_EQ(LockOf("Sad", 1), ltPermanent);
}

TEST_F(LockBrowser, TheCheckColumnAndTheMenuChangeTheSelectionOfTheListedLocksOnly) {
  // The other table's object 1 is no member of the active file's selection in any case: a
  // selection of Park only.
  OpenBrowser();
  std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  Brw->Grid()->SetCheckState(nodes[0], csCheckedNormal);
  TGrfIdt first;
  ASSERT_TRUE(Brw->NodeIdt(nodes[0], first));
  EXPECT_EQ(Selected(), (std::set<int>{first.Number}));
  Brw->Grid()->SetCheckState(nodes[0], csUncheckedNormal);
  EXPECT_TRUE(Selected().empty());

  Brw->SelectAllClick();
  EXPECT_EQ(Selected(), (std::set<int>{1, 2}));
  for (PVirtualNode n : Nodes()) EXPECT_TRUE(IsChecked(n->CheckState));
  Brw->InvertAllClick();
  EXPECT_TRUE(Selected().empty());
  // With the list filtered to the other user's lock, emptying takes only that object out.
  Layer->SelectFile()->Insert(Idt(1), 1);
  Layer->SelectFile()->Insert(Idt(2), 1);
  Layer->SelectFile()->Insert(Idt(3), 1);
  Brw->ApplyFilter("", "LockUser=2", "cizí zámky");
  ASSERT_TRUE(Brw->FilterResult());
  EXPECT_EQ(Listed(), (std::set<int>{2}));
  Brw->DeselectAllClick();
  EXPECT_EQ(Selected(), (std::set<int>{1, 3}));
}

TEST_F(LockBrowser, FindingAnObjectShowsItAndClosesAMissingOneKeepsTheList) {
  OpenBrowser();
  Focus(2);
  Brw->ViewBtnClick();
  ASSERT_EQ(Localized.size(), 1u);
  EXPECT_EQ(Localized[0]->Number(), 2);
  EXPECT_EQ(Brw->ModalResult(), mrCancel);

  // A lock whose object is gone: the list stays and nothing is shown.
  Brw = nullptr;
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ObjectDelete(Idt(1)));
    f->Close();
  }
  Reg->GrfCache->Clear();
  OpenBrowser();
  Focus(1);
  Localized.clear();
  Brw->ViewBtnClick();
  EXPECT_TRUE(Localized.empty());
  EXPECT_NE(Brw->ModalResult(), mrCancel);
}

}  // namespace
}  // namespace korvi
