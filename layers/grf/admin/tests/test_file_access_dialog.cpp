// The file access dialog over the vector layer on the embedded engine: its own right check, the
// question before creating the object (which is written only on OK), the lock it holds, the
// write on OK with the cache told and the other clients' access caches emptied by message 11, and
// export then Cancel leaving the file unchanged.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <set>
#include <unistd.h>

#include "base/T_Users.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/admin/Ed_ObjFileAccess.h"
#include "layers/grf/admin/R_FileAccessFile.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

const TGrfIdt AccessIdt = TGrfIdt::Make(138, 0, 0, 0);

class FileAccessDialog : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    GrfAdminHooks().Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    // The server hands message 11 to the other client.
    FileAccessPostHook() = [this](std::uint8_t Type, const std::string&) {
      Posted.push_back(Type);
      Asc->Receive(Type);
    };
    Other = MakeRef<workobjectstest::TApp>(Layer->NewAppEnv());
    Other->Activate();
  }
  void TearDown() override {
    Other->Deactivate();
    Other = nullptr;
    FileAccessPostHook() = nullptr;
    FileAccessFileNameHook() = nullptr;
    GrfAdminHooks() = TGrfAdminHooks{};
    TWorkObjectsFixture::TearDown();
  }
  Ref<IObjFileAccess> StoredAccess() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return f ? QueryInterface<IObjFileAccess>(f->ObjectRead(AccessIdt)) : nullptr;
  }
  TLockType AccessLock() {
    TLockRec r{};
    const TLockType t = Tools->Locks->Info("DATA", "Park", AccessIdt, r);
    r.TableName.Clear();
    r.Description.Clear();
    return t;
  }
  // Runs Execute; each modal window met is handed to the next step: a question box gets the button
  // of its text, the dialog its work.
  struct TStep {
    std::string Button;                                  // a message box's button
    std::function<void(TObjFileAccessDlg*)> OnDialog;  // the access dialog
  };
  bool Run(std::vector<TStep> Steps) {
    TSilentModeScope loud(false);
    std::size_t next = 0;
    std::function<void()> arm;
    arm = [&] {
      if (next >= Steps.size()) return;
      test::WhenModal([&](QWidget* W) {
        const TStep step = Steps[next++];
        if (auto* box = qobject_cast<TAniDialog*>(W)) {
          Boxes.push_back(box->Text());
          arm();
          for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
            if (b->isVisible() && b->text() == QString::fromUtf8(step.Button.c_str())) {
              b->click();
              return;
            }
          box->OKBtn->click();
        } else if (auto* d = dynamic_cast<TObjFileAccessDlg*>(W)) {
          arm();
          step.OnDialog(d);
        }
      });
    };
    arm();
    return TObjFileAccessDlg::Execute("DATA", "Park", "");
  }
  static std::function<void(TObjFileAccessDlg*)> Click(bool Ok, bool Use) {
    return [Ok, Use](TObjFileAccessDlg* D) {
      D->UseEdi()->setChecked(Use);
      QTest::mouseClick(Ok ? D->OkBtn() : D->CancelBtn(), Qt::LeftButton);
    };
  }

  Ref<workobjectstest::TApp> Other;
  std::vector<int> Posted;
  std::vector<std::string> Boxes;
};

TEST_F(FileAccessDialog, WithoutTheRightTheDialogRefusesWithItsText) {
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Run({{"OK", {}}}));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Nemáte oprávnění k editaci přístupu k aplikačnímu souboru"});
  EXPECT_FALSE(StoredAccess());
}

TEST_F(FileAccessDialog, TheEmptyObjectIsCreatedOnlyOnOk) {
  struct TCase {
    const char* Answer;
    bool Ok;
    bool Stored;
  };
  for (const TCase& c : {TCase{"Ne", false, false}, TCase{"Ano", false, false}, TCase{"Ano", true, true}}) {
    Boxes.clear();
    Posted.clear();
    std::vector<TStep> steps{{c.Answer, {}}};
    if (std::string(c.Answer) == "Ano") steps.push_back({"", Click(c.Ok, false)});
    EXPECT_EQ(Run(steps), c.Ok) << c.Answer << c.Ok;
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0], "Soubor Park neobsahuje omezení práv.<br>Založit?");
    EXPECT_EQ(StoredAccess() != nullptr, c.Stored) << c.Answer << c.Ok;
    EXPECT_EQ(AccessLock(), ltUnlocked) << "the lock is released on every way out";
    EXPECT_EQ(Posted, c.Ok ? std::vector<int>{11} : std::vector<int>{});
  }
}

TEST_F(FileAccessDialog, OkWritesTheRestrictionAndTheOtherClientForgetsItsCachedAnswer) {
  std::string why;
  ASSERT_TRUE(Other->FileAccessTool("Park", fanFastDelete, why)) << "no restriction yet: cached as allowed";
  bool lockedMeanwhile = false;
  ASSERT_TRUE(Run({{"Ano", {}}, {"", [&](TObjFileAccessDlg* D) {
                                  lockedMeanwhile = AccessLock() != ltUnlocked;
                                  Click(true, true)(D);
                                }}}));
  EXPECT_TRUE(lockedMeanwhile);
  Ref<IObjFileAccess> stored = StoredAccess();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->GetUse());
  // The folders and the rights of the tree are entries, tools 1 to 10 among them.
  for (int t = 1; t <= 10; ++t) {
    bool found = false;
    for (const TFileAccess& a : stored->FetchAcceses()) found |= a.FileAccessType == fatTool && a.Number == t;
    EXPECT_TRUE(found) << t;
  }
  EXPECT_EQ(Posted, std::vector<int>{11});
  EXPECT_FALSE(Other->FileAccessTool("Park", fanFastDelete, why)) << "message 11 emptied the other cache";
}

TEST_F(FileAccessDialog, ExportThenCancelLeavesTheFileAndTheExportHoldsTheEditedState) {
  ASSERT_TRUE(Run({{"Ano", {}}, {"", Click(true, false)}}));
  char name[] = "/tmp/korvi-raf-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  FileAccessFileNameHook() = [&](bool Save, const std::string& Proposed) {
    EXPECT_TRUE(Save);
    EXPECT_EQ(Proposed, "Park.raf");
    return std::string(name);
  };
  Posted.clear();
  EXPECT_FALSE(Run({{"", [](TObjFileAccessDlg* D) {
                       D->UseEdi()->setChecked(true);
                       D->findChild<QPushButton*>("mniSaveToFile")->click();
                       QTest::mouseClick(D->CancelBtn(), Qt::LeftButton);
                     }}}));
  EXPECT_FALSE(StoredAccess()->GetUse()) << "Cancel wrote nothing";
  EXPECT_TRUE(Posted.empty());
  auto exported = MakeRef<TObjFileAccess>();
  std::string error;
  ASSERT_TRUE(LoadFileAccessFile(exported, name, error)) << error;
  std::remove(name);
  EXPECT_TRUE(exported->GetUse());
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The application: the read-write actions permitted on the levels it is told to.
class TAccessApp : public workobjectstest::TApp {
public:
  using workobjectstest::TApp::TApp;
  bool GetActionLevelPermited(TDBAction, std::uint16_t Level) override { return Permitted.count(Level) > 0; }
  std::set<std::uint16_t> Permitted{1, 2};
};

class FileAccessTrees : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    AccessApp = MakeRef<TAccessApp>(Layer->NewAppEnv());
    Levels = MakeRef<TObjLevels>();
    Levels->AddLevel(1, "Zeleň\\Stromy");
    Levels->AddLevel(2, "ZELEŇ\\Keře");
    Levels->AddLevel(3, "Cesty");
    Obj = MakeRef<TObjFileAccess>();
    Obj->AddUsers(fatTool, 10, {5});
    FileAccessUsersHook() = [](std::vector<TUsersInfoRec>& R) {
      auto rec = [](std::int64_t Kind, std::int64_t Id, const char* Name, std::int64_t Owner, TDateTime Deleted = 0) {
        TUsersInfoRec r;
        r.Kind = Kind;
        r.ID = Id;
        r.Name = Name;
        r.Owner = Owner;
        r.DeleteTime = Deleted;
        return r;
      };
      R = {rec(uikUser, 5, "zdena", 77),  rec(uikGroup, 9, "sadaři", 77), rec(uikUser, 6, "adam", 77),
           rec(uikOwner, 77, "Město", 77), rec(uikUser, 7, "smazaný", 77, 1), rec(uikOperator, 8, "operátor", 77),
           rec(uikServer, 1, "server", 77), rec(uikUser, 11, "cizí", 80)};
      return true;
    };
    TJivError e;
    File = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(File);
    Dlg = std::make_unique<TObjFileAccessDlg>(File, Levels, Obj, AccessApp);
  }
  void TearDown() override {
    Dlg.reset();
    File = nullptr;
    FileAccessUsersHook() = nullptr;
    AccessApp = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  QTreeWidgetItem* Right(const std::string& Text) {
    for (QTreeWidgetItemIterator it(Dlg->Tree()); *it; ++it)
      if ((*it)->text(0).toStdString() == Text) return *it;
    ADD_FAILURE() << Text;
    return nullptr;
  }
  QTreeWidgetItem* User(const std::string& Text) {
    for (QTreeWidgetItemIterator it(Dlg->UserTree()); *it; ++it)
      if ((*it)->text(0).toStdString() == Text) return *it;
    ADD_FAILURE() << Text;
    return nullptr;
  }
  // The user's space key on a user node.
  void Toggle(const std::string& Text) {
    QTreeWidgetItem* u = User(Text);
    ASSERT_TRUE(u);
    Dlg->UserTree()->setCurrentItem(u);
    QTest::keyClick(Dlg->UserTree(), Qt::Key_Space);
  }
  static std::vector<int> ReadWriteActions() {
    std::vector<int> r;
    for (int j = 0; j <= 74; ++j)
      if (DbActionDef(static_cast<TDBAction>(j)).FileAcces == dafReadWrite) r.push_back(j);
    return r;
  }

  Ref<TAccessApp> AccessApp;
  Ref<TObjLevels> Levels;
  Ref<TObjFileAccess> Obj;
  Ref<IGrfFile> File;
  std::unique_ptr<TObjFileAccessDlg> Dlg;
};

TEST_F(FileAccessTrees, LevelsShareFoldersWithoutRegardToCaseAndUnpermittedLevelsHaveNoActions) {
  QTreeWidgetItem* actions = Right("Akce objektu");
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->childCount(), 2);
  EXPECT_EQ(actions->child(0)->text(0).toStdString(), "Zeleň") << "the first letters stay";
  EXPECT_EQ(actions->child(0)->childCount(), 2);
  EXPECT_EQ(actions->child(1)->text(0).toStdString(), "3 Cesty");
  EXPECT_EQ(actions->child(1)->childCount(), 0);
  EXPECT_EQ(static_cast<std::size_t>(Right("1 Stromy")->childCount()), ReadWriteActions().size());
  QTreeWidgetItem* tools = Right("Nástroje");
  ASSERT_EQ(tools->childCount(), 10);
  EXPECT_EQ(tools->child(9)->text(0).toStdString(), "Rychlé mazání objektů");
}

TEST_F(FileAccessTrees, TheUserTreeGroupsByOwnerAndLeavesOutDeletedOperatorsAndServers) {
  std::vector<std::string> shown;
  for (QTreeWidgetItemIterator it(Dlg->UserTree()); *it; ++it)
    shown.push_back(std::string((*it)->parent() ? "  " : "") + (*it)->text(0).toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"Město", "  sadaři", "  adam", "  zdena", "80", "  cizí"}));
  EXPECT_EQ(Dlg->StatusText(), "Počet přiřazených práv: 1");
}

TEST_F(FileAccessTrees, CheckingAUserOnALevelGrantsEveryActionAndFoldersShowItMixed) {
  const std::vector<int> rw = ReadWriteActions();
  ASSERT_FALSE(rw.empty());
  Dlg->UseEdi()->setChecked(true);
  Dlg->Tree()->setCurrentItem(Right("1 Stromy"));
  Toggle("adam");
  EXPECT_EQ(User("adam")->checkState(0), Qt::Checked);
  Dlg->Tree()->setCurrentItem(Right("Zeleň"));
  EXPECT_EQ(User("adam")->checkState(0), Qt::PartiallyChecked) << "level 2 differs";
  EXPECT_EQ(User("zdena")->checkState(0), Qt::Unchecked);
  Dlg->Tree()->setCurrentItem(Right("Rychlé mazání objektů"));
  EXPECT_EQ(User("zdena")->checkState(0), Qt::Checked);
  Dlg->OkBtnClick();
  for (int j : rw) EXPECT_EQ(Obj->Users(fatAction, 1000 + j), TCardinalDynArray{6}) << j;
  for (int j : rw) EXPECT_TRUE(Obj->Users(fatAction, 2000 + j).empty()) << j;
  EXPECT_EQ(Obj->Users(fatTool, 10), TCardinalDynArray{5});
  EXPECT_TRUE(Obj->GetUse());
  EXPECT_EQ(Dlg->StatusText(), "Počet přiřazených práv: " + std::to_string(rw.size() + 1));
  // The popup menu over several selected users: "Přidat práva" grants, "Odebrat práva" takes away.
  Dlg->Tree()->setCurrentItem(Right("2 Keře"));
  Dlg->UserTree()->clearSelection();
  User("sadaři")->setSelected(true);
  User("zdena")->setSelected(true);
  ASSERT_TRUE(Dlg->InsertBtn()->isEnabled());
  Dlg->InsertBtn()->trigger();
  Dlg->OkBtnClick();
  for (int j : rw) EXPECT_EQ(Obj->Groups(fatAction, 2000 + j), TCardinalDynArray{9}) << j;
  for (int j : rw) EXPECT_EQ(Obj->Users(fatAction, 2000 + j), TCardinalDynArray{5}) << j;
  Dlg->DeleteBtn()->trigger();
  Dlg->OkBtnClick();
  for (int j : rw) EXPECT_TRUE(Obj->Groups(fatAction, 2000 + j).empty()) << j;
  Dlg->UserTree()->clearSelection();
  EXPECT_FALSE(Dlg->InsertBtn()->isEnabled()) << "nothing selected";
  // Unchecking on the level removes them all again.
  Dlg->Tree()->setCurrentItem(Right("1 Stromy"));
  Toggle("adam");
  Dlg->OkBtnClick();
  for (int j : rw) EXPECT_TRUE(Obj->Users(fatAction, 1000 + j).empty()) << j;
}

}  // namespace
}  // namespace korvi
