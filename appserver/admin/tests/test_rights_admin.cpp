// The tree of rights and the rights administration page, driven offscreen with real clicks: the
// shared sections, who holds a branch fully or in part, granting and taking a branch through the
// justification dialog and the real question box, and rights files out and in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_Group.h"
#include "appserver/admin/F_RightsAdmin.h"
#include "appserver/admin/tests/AdminTestKit.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// Runs aWork on each modal window that comes up, in order, one step per window.
class TRightsModalSteps : public QObject {
public:
  explicit TRightsModalSteps(std::vector<std::function<void(QWidget*)>> aSteps) : FSteps(std::move(aSteps)) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    FTimer.start();
  }
  std::size_t Done = 0;

private:
  void Step() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == FLast || Done >= FSteps.size()) return;
    FLast = w;
    FSteps[Done++](w);
  }
  std::vector<std::function<void(QWidget*)>> FSteps;
  QWidget* FLast = nullptr;
  QTimer FTimer;
};

// Clicks the button of that caption in a box; records the box's text.
std::function<void(QWidget*)> RightsPress(const char* aCaption, std::string* aText = nullptr) {
  return [aCaption, aText](QWidget* w) {
    if (aText) {
      auto* box = dynamic_cast<TAniDialog*>(w);
      ASSERT_NE(box, nullptr);
      *aText = box->Text();
    }
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == QString::fromUtf8(aCaption)) {
        admintest::Click(b);
        return;
      }
    ADD_FAILURE() << "no button " << aCaption;
  };
}

void RightsClickItem(QTreeWidget* aTree, QTreeWidgetItem* aItem, Qt::KeyboardModifiers aMods = Qt::NoModifier) {
  ASSERT_NE(aItem, nullptr);
  for (QTreeWidgetItem* p = aItem->parent(); p; p = p->parent()) p->setExpanded(true);
  aTree->scrollToItem(aItem);
  QTest::mouseClick(aTree->viewport(), Qt::LeftButton, aMods, aTree->visualItemRect(aItem).center());
}

std::vector<std::string> RightsTopRows(QTreeWidget* aTree) {
  std::vector<std::string> r;
  for (int i = 0; i < aTree->topLevelItemCount(); ++i) r.push_back(aTree->topLevelItem(i)->text(0).toStdString());
  return r;
}

QTreeWidgetItem* RightsRow(QTreeWidget* aTree, const char* aText) {
  const auto found = aTree->findItems(QString::fromUtf8(aText), Qt::MatchExactly);
  return found.size() == 1 ? found[0] : nullptr;
}

class RightsAdmin : public ::testing::Test {
protected:
  void SetUp() override {
    CreateFirstAccounts(Store, 1, "KORVI", "spravce", 46000);
    for (const auto& [login, name] : {std::pair{"jana", "Jana Nováková"}, std::pair{"petr", "Petr Čech"},
                                      std::pair{"adam", "Adam Zelený"}}) {
      TUserAccount u;
      u.LoginName = login;
      u.FullName = name;
      u.UserID = MakeAccountID(1, "KORVI", login);
      Store.InsertUser(u);
    }
    Jana = MakeAccountID(1, "KORVI", "jana");
    Petr = MakeAccountID(1, "KORVI", "petr");
    Adam = MakeAccountID(1, "KORVI", "adam");
    Gardeners = MakeAccountID(1, "KORVI", "Zahradníci");
    Store.InsertGroup({Gardeners, "Zahradníci", ""});
    // Only the administrators' group holds a right by default.
    Rights.OnRegister = [](IRightsRegistry& r) {
      r.RegisterRight("Map\\Layers\\Edit", "Mapa\\Vrstvy\\Úpravy", sgAdministrators);
      r.RegisterRight("Map\\Layers\\Show", "Mapa\\Vrstvy\\Zobrazení", sgAdministrators);
      r.RegisterRight("Map\\Print", "Mapa\\Tisk", sgAdministrators);
      r.RegisterRight("archive", "archiv", sgAdministrators);
    };
    Rights.DoRegisterRights();
    Put(Jana, rkUser, {{"Map\\Layers\\Edit", true}});
    Put(Petr, rkUser, {{"Map\\Layers\\Edit", true}, {"Map\\Layers\\Show", true}});
    Context.Store = &Store;
  }
  void Put(std::uint32_t aID, TRightKind aKind, std::vector<std::pair<std::string, bool>> aRights) {
    TRightsObject set;
    set.ID = aID;
    set.Kind = aKind;
    Ref<TRightsObject> synced = Rights.SyncWithRegistry(set);
    for (const auto& [key, value] : aRights) synced->SetRight(key, value);
    Store.WriteRights(aID, synced->Text());
  }
  bool Holds(std::uint32_t aID, TRightKind aKind, const std::string& aKey) {
    Ref<TRightsObject> set;
    ReadRegistrySet(Store, Rights, aID, aKind, set);
    return set->GetRight(aKey);
  }
  TRightsNodeData& Node(TRightsFrame& f, const char* aKey) {
    QTreeWidgetItem* item = f.FindNode(aKey);
    EXPECT_NE(item, nullptr) << aKey;
    return *f.NodeData(item);
  }
  TMemoryAccountStore Store;
  TRightsMgr Rights{1, "KORVI"};
  TAdminContext Context;
  std::uint32_t Jana = 0, Petr = 0, Adam = 0, Gardeners = 0;
};

}  // namespace

TEST_F(RightsAdmin, TreeSharesSectionsSortsByCaptionAndKnowsWhoHoldsABranch) {
  TRightsFrame f(nullptr, &Store, &Rights);
  f.SetWorkingMode(rwmAll);
  f.Activate();
  QTreeWidget* tree = f.trvRights;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), "Všechna práva");
  // "archiv" before "Mapa": letter case does not count.
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "archiv");
  QTreeWidgetItem* map = root->child(1);
  EXPECT_EQ(map->text(0).toStdString(), "Mapa");
  ASSERT_EQ(map->childCount(), 2);  // one section "Vrstvy" for both layer rights, and "Tisk"
  EXPECT_EQ(map->child(0)->text(0).toStdString(), "Tisk");
  EXPECT_EQ(map->child(1)->text(0).toStdString(), "Vrstvy");
  EXPECT_EQ(map->child(1)->childCount(), 2);
  EXPECT_EQ(Node(f, "Map\\Layers").Level, rlSection);
  EXPECT_EQ(Node(f, "Map\\Layers\\Show").Level, rlRight);

  const std::uint32_t admins = MakeAccountID(1, "KORVI", "Správci");
  struct TCase {
    const char* Key;
    TJustificationArray Expected;
  } cases[] = {
      {"Map\\Layers\\Edit", {{Jana, rkUser, rvFull}, {Petr, rkUser, rvFull}}},
      {"Map\\Layers", {{Jana, rkUser, rvPart}, {Petr, rkUser, rvFull}}},
      {"Map", {{Jana, rkUser, rvPart}, {Petr, rkUser, rvPart}}},
      {"archive", {}},
  };
  for (const TCase& c : cases) {
    TJustificationArray got, expected = c.Expected;
    for (const TJustificationRec& j : Node(f, c.Key).Justifications())
      if (j.ID != admins) got.push_back(j);  // the administrators hold every right by default
    // Users come in the store's order.
    auto byID = [](const TJustificationRec& a, const TJustificationRec& b) { return a.ID < b.ID; };
    std::sort(got.begin(), got.end(), byID);
    std::sort(expected.begin(), expected.end(), byID);
    ASSERT_EQ(got.size(), c.Expected.size()) << c.Key;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].ID, expected[i].ID) << c.Key;
      EXPECT_EQ(got[i].Kind, expected[i].Kind) << c.Key;
      EXPECT_EQ(got[i].Validity, expected[i].Validity) << c.Key;
    }
  }
  TRightsNodeData& archive = Node(f, "archive");
  EXPECT_EQ(archive.GetUser(0), 0u);
  EXPECT_FALSE(archive.UsersExists({}, false));
  EXPECT_FALSE(archive.UsersExists({}, true));
  EXPECT_TRUE(archive.GroupsExists({admins}, false));
  EXPECT_FALSE(archive.GroupsExists({admins, Gardeners}, false));
  EXPECT_TRUE(archive.GroupsExists({admins, Gardeners}, true));
}

TEST_F(RightsAdmin, GrantingABranchOffersWhoLacksItAndAsksInTheSingular) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.resize(700, 500);
  frame.show();
  ASSERT_TRUE(frame.Activate());
  EXPECT_EQ(frame.Caption(), "Nastavení práv");
  EXPECT_EQ(frame.StatusText(), " Počet definovaných práv: 4");
  EXPECT_FALSE(frame.sbtAdd->isEnabled());
  EXPECT_FALSE(frame.sbtRemove->isEnabled());
  QTreeWidget* tree = frame.RightsFrame->trvRights;
  RightsClickItem(tree, frame.RightsFrame->FindNode("Map\\Layers"));
  EXPECT_TRUE(frame.sbtAdd->isEnabled());
  EXPECT_EQ(RightsTopRows(frame.JustifFrame->vstJustif),
            (std::vector<std::string>{"Jana Nováková", "Petr Čech", "Správci"}));

  std::vector<std::string> offered;
  std::string question;
  TRightsModalSteps steps({[&](QWidget* w) {
                             auto* f = dynamic_cast<TfrmJustif*>(w);
                             ASSERT_NE(f, nullptr);
                             offered = RightsTopRows(f->JustifFrame->vstJustif);
                             RightsClickItem(f->JustifFrame->vstJustif, RightsRow(f->JustifFrame->vstJustif, "Jana Nováková"));
                             admintest::Click(f->btnOK);
                           },
                           RightsPress("Ano", &question)});
  admintest::Click(frame.sbtAdd);
  EXPECT_EQ(steps.Done, 2u);
  // Petr holds the whole branch and is not offered; Jana holds part of it and is.
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Petr Čech"), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Jana Nováková"), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Zahradníci"), 1);
  EXPECT_NE(question.find("Chcete přidat oprávnění vybranému uživateli/skupině?"), std::string::npos) << question;

  EXPECT_TRUE(Holds(Jana, rkUser, "Map\\Layers\\Show"));
  EXPECT_TRUE(Holds(Jana, rkUser, "Map\\Layers\\Edit"));
  EXPECT_FALSE(Holds(Jana, rkUser, "Map\\Print"));  // outside the branch
  EXPECT_TRUE(frame.Changed);
  EXPECT_EQ(frame.RightsFrame->FocusedData()->Justifications()[0].Validity, rvFull);
}

TEST_F(RightsAdmin, TakingFromSelectedHoldersAsksAndKeepsTheOthers) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.resize(700, 500);
  frame.show();
  frame.Activate();
  QTreeWidget* tree = frame.RightsFrame->trvRights;
  RightsClickItem(tree, frame.RightsFrame->FindNode("Map\\Layers\\Edit"));
  QTreeWidget* holders = frame.JustifFrame->vstJustif;
  RightsClickItem(holders, RightsRow(holders, "Petr Čech"));
  RightsClickItem(holders, RightsRow(holders, "Jana Nováková"), Qt::ControlModifier);
  ASSERT_TRUE(frame.sbtRemove->isEnabled());

  std::string question;
  {
    TRightsModalSteps no({RightsPress("Ne", &question)});
    admintest::Click(frame.sbtRemove);
    EXPECT_EQ(no.Done, 1u);
  }
  EXPECT_NE(question.find("Chcete odebrat oprávnění vybraným uživatelům/skupinám?"), std::string::npos) << question;
  EXPECT_TRUE(Holds(Petr, rkUser, "Map\\Layers\\Edit"));  // declined: nothing written

  {
    TRightsModalSteps yes({RightsPress("Ano")});
    admintest::Click(frame.sbtRemove);
    EXPECT_EQ(yes.Done, 1u);
  }
  EXPECT_FALSE(Holds(Petr, rkUser, "Map\\Layers\\Edit"));
  EXPECT_FALSE(Holds(Jana, rkUser, "Map\\Layers\\Edit"));
  EXPECT_TRUE(Holds(Petr, rkUser, "Map\\Layers\\Show"));  // a sibling right stays
  EXPECT_EQ(RightsTopRows(holders), (std::vector<std::string>{"Správci"}));
  EXPECT_FALSE(frame.sbtRemove->isEnabled());
}

TEST_F(RightsAdmin, RightsFilesGoOutNamedAfterAccountsAndComeBackReplacingSets) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.Activate();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvi_rights_admin_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::vector<std::string> log = frame.ExportRights({{Petr, rkUser, rvFull}}, dir.string(), "vlastni.rgt");
  EXPECT_EQ(log, std::vector<std::string>{"Export práv úspěšně dokončen."});
  EXPECT_TRUE(std::filesystem::exists(dir / "vlastni.rgt"));
  log = frame.ExportRights({{Jana, rkUser, rvFull}, {Gardeners, rkGroup, rvFull}}, dir.string(), "vlastni.rgt");
  EXPECT_EQ(log, std::vector<std::string>{"Export práv úspěšně dokončen."});
  EXPECT_TRUE(std::filesystem::exists(dir / "jana.rgt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Zahradníci.rgt"));

  // Petr's set replaces Adam's and the gardeners' as it stands.
  Put(Adam, rkUser, {{"Map\\Print", true}});
  log = frame.ImportRights((dir / "vlastni.rgt").string(), {Adam}, {Gardeners});
  EXPECT_EQ(log, std::vector<std::string>{"Import práv úspěšně dokončen."});
  for (auto [id, kind] : {std::pair{Adam, rkUser}, std::pair{Gardeners, rkGroup}}) {
    EXPECT_TRUE(Holds(id, kind, "Map\\Layers\\Edit"));
    EXPECT_TRUE(Holds(id, kind, "Map\\Layers\\Show"));
    EXPECT_FALSE(Holds(id, kind, "Map\\Print"));
  }
  // A file that cannot be written is reported with its path, and the run goes on.
  log = frame.ExportRights({{Jana, rkUser, rvFull}}, (dir / "missing" / "deeper").string(), "");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Soubor se nepodařilo zapsat!"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST_F(RightsAdmin, SettingsDialogChangesAutomaticGranting) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.Activate();
  TRightsModalSteps steps({[](QWidget* w) {
    auto* check = w->findChild<QCheckBox*>("chbAutoGainRights");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    admintest::Click(w->findChild<QPushButton*>("btnOK"));
  }});
  frame.actCfg->trigger();
  EXPECT_EQ(steps.Done, 1u);
  EXPECT_TRUE(Rights.AutoGainRights);
  EXPECT_EQ(Store.KeyValues()[AnsiUpperCase("KORVI\\AutoGainRights")], "Ano");
}

// The dialog opens on the stored choice, whatever the rights manager was given, and a second
// opening shows what the first one stored.
TEST_F(RightsAdmin, SettingsDialogShowsTheStoredAutomaticGranting) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.Activate();
  Store.PutKeyValue(AnsiUpperCase("KORVI\\AutoGainRights"), "Ano");
  Rights.AutoGainRights = false;
  bool shown = false;
  TRightsModalSteps first({[&](QWidget* w) {
    auto* check = w->findChild<QCheckBox*>("chbAutoGainRights");
    ASSERT_NE(check, nullptr);
    shown = check->isChecked();
    QTest::mouseClick(check, Qt::LeftButton);
    admintest::Click(w->findChild<QPushButton*>("btnOK"));
  }});
  frame.actCfg->trigger();
  EXPECT_EQ(first.Done, 1u);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Store.KeyValues()[AnsiUpperCase("KORVI\\AutoGainRights")], "Ne");
  Rights.AutoGainRights = true;
  TRightsModalSteps second({[&](QWidget* w) {
    shown = w->findChild<QCheckBox*>("chbAutoGainRights")->isChecked();
    admintest::Click(w->findChild<QPushButton*>("btnCancel"));
  }});
  frame.actCfg->trigger();
  EXPECT_EQ(second.Done, 1u);
  EXPECT_FALSE(shown);
}

TEST_F(RightsAdmin, ToolbarExportOfOneAccountAsksForAFileAndImportReplacesThePickedSet) {
  TRightsAdminFrame frame(nullptr, Context, &Rights);
  frame.resize(700, 500);
  frame.show();
  frame.Activate();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvi_rights_admin_toolbar";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string proposed;
  bool folderAsked = false;
  frame.OnSaveFile = [&](const std::string& aProposed, std::string& aPath) {
    proposed = aProposed;
    aPath = (dir / "petr-prava.rgt").string();
    return true;
  };
  frame.OnChooseFolder = [&](std::string&) { return folderAsked = true; };
  frame.OnOpenFile = [&](std::string& aPath) {
    aPath = (dir / "petr-prava.rgt").string();
    return true;
  };
  auto pick = [](const char* aRow) {
    return [aRow](QWidget* w) {
      auto* f = dynamic_cast<TfrmUserGroupSelect*>(w);
      ASSERT_NE(f, nullptr);
      RightsClickItem(f->JustifFrame->vstJustif, RightsRow(f->JustifFrame->vstJustif, aRow));
      admintest::Click(f->btnOK);
    };
  };
  std::string done;
  {
    TRightsModalSteps steps({pick("Petr Čech"), RightsPress("OK", &done)});
    frame.actExportRights->trigger();
    EXPECT_EQ(steps.Done, 2u);
  }
  EXPECT_EQ(proposed, "petr.rgt");
  EXPECT_FALSE(folderAsked);
  EXPECT_EQ(done, "Export práv úspěšně dokončen.");
  ASSERT_TRUE(std::filesystem::exists(dir / "petr-prava.rgt"));

  {
    TRightsModalSteps steps({pick("Adam Zelený"), RightsPress("OK", &done)});
    frame.actImportRights->trigger();
    EXPECT_EQ(steps.Done, 2u);
  }
  EXPECT_EQ(done, "Import práv úspěšně dokončen.");
  EXPECT_TRUE(Holds(Adam, rkUser, "Map\\Layers\\Show"));
  EXPECT_FALSE(Holds(Jana, rkUser, "Map\\Layers\\Show"));  // not picked
  // The tree was read again: Adam now holds the layers' branch.
  bool adamHolds = false;
  for (const TJustificationRec& j : frame.RightsFrame->NodeData(frame.RightsFrame->FindNode("Map\\Layers"))->Justifications())
    adamHolds |= j.ID == Adam && j.Validity == rvFull;
  EXPECT_TRUE(adamHolds);
  std::filesystem::remove_all(dir);
}

TEST_F(RightsAdmin, UserModeTicksOwnRightsAndSavesTheTickedSet) {
  TRightsFrame f(nullptr, &Store, &Rights);
  f.resize(400, 400);
  f.show();
  f.SetWorkingMode(rwmUser);
  f.SetID(Jana);
  f.Activate();
  QTreeWidgetItem* show = f.FindNode("Map\\Layers\\Show");
  QTreeWidgetItem* layers = f.FindNode("Map\\Layers");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(f.FindNode("Map\\Layers\\Edit")->checkState(0), Qt::Checked);
  EXPECT_EQ(show->checkState(0), Qt::Unchecked);
  EXPECT_EQ(layers->checkState(0), Qt::PartiallyChecked);

  // Space on the focused right ticks it, as the administrator does.
  RightsClickItem(f.trvRights, show);
  QTest::keyClick(f.trvRights, Qt::Key_Space);
  EXPECT_EQ(show->checkState(0), Qt::Checked);
  EXPECT_EQ(layers->checkState(0), Qt::Checked);
  EXPECT_TRUE(f.NodeData(show)->UserExists(Jana));
  QTest::keyClick(f.trvRights, Qt::Key_Space);
  EXPECT_FALSE(f.NodeData(show)->UserExists(Jana));
  QTest::keyClick(f.trvRights, Qt::Key_Space);

  Ref<TRightsObject> set;
  ASSERT_TRUE(f.SaveToObject(set));
  EXPECT_EQ(set->ID, Jana);
  EXPECT_EQ(set->Count(), 4);
  EXPECT_TRUE(set->GetRight("Map\\Layers\\Show"));
  EXPECT_TRUE(set->GetRight("Map\\Layers\\Edit"));
  EXPECT_FALSE(set->GetRight("Map\\Print"));

  TRightsFrame overview(nullptr, &Store, &Rights);
  overview.Activate();
  Ref<TRightsObject> none;
  EXPECT_FALSE(overview.SaveToObject(none));
  EXPECT_FALSE(none);
}

TEST_F(RightsAdmin, UserDialogWritesTheRightsTickedOnItsPage) {
  Context.Rights = &Rights;
  Context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  TfrmUser dlg(nullptr, Context, dmEDIT, Jana);
  dlg.resize(600, 500);
  dlg.show();
  ASSERT_NE(dlg.RightsFrame, nullptr);
  dlg.Pages->setCurrentIndex(dlg.Pages->count() - 1);
  QTreeWidget* tree = dlg.RightsFrame->trvRights;
  QTreeWidgetItem* print = dlg.RightsFrame->FindNode("Map\\Print");
  EXPECT_EQ(print->checkState(0), Qt::Unchecked);
  RightsClickItem(tree, print);
  QTest::keyClick(tree, Qt::Key_Space);
  ASSERT_TRUE(dlg.Confirm());
  EXPECT_TRUE(Holds(Jana, rkUser, "Map\\Print"));
  EXPECT_TRUE(Holds(Jana, rkUser, "Map\\Layers\\Edit"));  // kept as it was
  EXPECT_FALSE(Holds(Jana, rkUser, "Map\\Layers\\Show"));
}

TEST_F(RightsAdmin, GroupDialogWritesTheRightsTickedOnItsPage) {
  Context.Rights = &Rights;
  Context.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  Put(Gardeners, rkGroup, {{"archive", true}});
  TfrmGroup dlg(nullptr, Context, dmEDIT, Gardeners);
  dlg.resize(600, 500);
  dlg.show();
  ASSERT_NE(dlg.RightsFrame, nullptr);
  // The rights page comes after the general page and the members, before the history.
  dlg.Pages->setCurrentIndex(2);
  EXPECT_EQ(dlg.Pages->tabText(2).toStdString(), "Nastavení práv");
  QTreeWidget* tree = dlg.RightsFrame->trvRights;
  EXPECT_EQ(dlg.RightsFrame->FindNode("archive")->checkState(0), Qt::Checked);
  // Space on the section ticks every right below it.
  RightsClickItem(tree, dlg.RightsFrame->FindNode("Map\\Layers"));
  QTest::keyClick(tree, Qt::Key_Space);
  ASSERT_TRUE(dlg.Confirm());
  EXPECT_TRUE(Holds(Gardeners, rkGroup, "Map\\Layers\\Edit"));
  EXPECT_TRUE(Holds(Gardeners, rkGroup, "Map\\Layers\\Show"));
  EXPECT_TRUE(Holds(Gardeners, rkGroup, "archive"));
  EXPECT_FALSE(Holds(Gardeners, rkGroup, "Map\\Print"));
}
