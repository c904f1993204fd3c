// Objects drawn in the editor with the framework's editing modes and real clicks, the new
// definition added from the definitions table through the installed editor, and the object
// toolbar's hooks reaching the open editor.

#include "objects/defeditor/tests/EditorTestKit.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "objects/dialogs/Dlg_Defs.h"

namespace korvi {
namespace {

using namespace defedtest;

class EditorCreate : public EditorFixture {
protected:
  void SetUp() override {
    EditorFixture::SetUp();
    UserStore = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(UserStore);
  }
  void TearDown() override {
    SetRegistryCfgStorage(nullptr);
    TDefsDlg::EditorHook() = nullptr;
    ObjectToolHooks().DefinitionAcceptAction = nullptr;
    ObjectToolHooks().DefinitionExecuteAction = nullptr;
    EditorFixture::TearDown();
  }
  // Clicks the points into the running editing mode and accepts the object with Enter, as the
  // user does (the key reaches the mode through the kernel's command in the editor's window).
  void DrawObject(TObjDefDlg& D, const std::vector<TMapCoordF>& Points) {
    for (const TMapCoordF& p : Points) Click(D, Pixel(D, p));
    const TOperatingModeType mode = D.OMD()->ActiveMode();
    // The editor's pass over its commands, as its idle tick runs it.
    D.GUI()->RefreshControls();
    D.GUI()->UpdateControls();
    QApplication::setActiveWindow(&D);
    D.MapWindow()->setFocus();
    QTest::keyClick(D.MapWindow(), Qt::Key_Return);
    D.OMD()->ModeDeactivate(mode);
  }
  Ref<TMemCfgStorage> UserStore;
};

TEST_F(EditorCreate, ALineAndAnAreaAreDrawnWithClicksAndSelectedByThem) {
  Store(134, 1, {}, [](IObjDef& D) {
    auto& p = dynamic_cast<INVPointDef&>(D);
    p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
  });
  const bool ok = Edit(134, 1, [&](TObjDefDlg& D) {
    // The point kind stored as the active one: a definition has no points, a line is made.
    UserStore->WriteInteger("Forms\\TObjDefPointDlg", "ActiveKind", 1);
    D.ExecuteAction(dbaCreate);
    ASSERT_EQ(D.OMD()->ActiveMode(), omEditLine);
    DrawObject(D, {At(-0.5, 0.2), At(0.5, 0.2)});
    ASSERT_EQ(D.Obj()->FetchObjectCount(), 1);
    EXPECT_EQ(D.UndoCaption(), "tvorba");
    UserStore->WriteInteger("Forms\\TObjDefPointDlg", "ActiveKind", 3);
    D.ExecuteAction(dbaCreate);
    ASSERT_EQ(D.OMD()->ActiveMode(), omEditArea);
    DrawObject(D, {At(-0.3, -0.5), At(0.3, -0.5), At(0.3, 0.4), At(-0.3, 0.4)});
    ASSERT_EQ(D.Obj()->FetchObjectCount(), 2);
    EXPECT_EQ(D.Obj()->GetObjects(0)->Kind(), 2);
    EXPECT_EQ(D.Obj()->GetObjects(1)->Kind(), 3);
    EXPECT_EQ(D.OMD()->ActiveMode(), omGrfSelect);
    // Both drawn; where the line crosses the area the area is on top and a second click finds
    // the line beneath it.
    D.RedrawMap();
    EXPECT_TRUE(DrawnNear(D.MapWindow()->Picture(), Pixel(D, At(-0.45, 0.2))));
    const QPoint cross = Pixel(D, At(0.3, 0.2));
    Click(D, cross);
    EXPECT_EQ(D.Selection(), (std::vector<int>{1}));
    Click(D, cross);
    EXPECT_EQ(D.Selection(), (std::vector<int>{0}));
    D.Undo();
    EXPECT_EQ(D.Obj()->FetchObjectCount(), 1);
    D.Redo();
    EXPECT_EQ(D.Obj()->FetchObjectCount(), 2);
    D.OkBtnClick();
  });
  EXPECT_TRUE(ok);
  Ref<IObjDef> stored = Stored(134, 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FetchObjectCount(), 2);
}

TEST_F(EditorCreate, TheDefinitionsTableAddsADefinitionThroughTheEditor) {
  InstallDefinitionEditor();
  bool edited = false;
  TObjDefDlg::RunHook() = [&](TObjDefDlg& D) {
    edited = true;
    EXPECT_EQ(D.windowTitle().toStdString(), "Editace bodového objektu Lípa");
    D.Obj()->ObjectAdd(DefLine({{-0.2, 0}, {0.2, 0}}));
    D.done(mrOk);
  };
  TDefsDlg dlg;
  ASSERT_TRUE(dlg.OpenTable("DATA", "Zelen", ""));
  dlg.AskNumberName = [](const std::string&, std::int32_t& Number, std::string& Name) {
    Number = 77;
    Name = "Lípa";
    return true;
  };
  dlg.UpdateActions();
  EXPECT_TRUE(dlg.Action("A_Edit")->isVisible());
  dlg.DoInsert();
  EXPECT_TRUE(edited);
  Ref<IObjDef> stored = Stored(134, 77);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FetchName(), "Lípa");
  EXPECT_EQ(stored->FetchObjectCount(), 1);
}

TEST_F(EditorCreate, TheObjectToolbarsHooksReachTheOpenEditorOnly) {
  InstallDefinitionEditor();
  std::string why;
  EXPECT_FALSE(ObjectToolHooks().DefinitionAcceptAction(dbaTran, why)) << "no editor open";
  Store(134, 2, {DefLine({{0, 0}, {0.1, 0}})});
  Edit(134, 2, [&](TObjDefDlg& D) {
    EXPECT_FALSE(ObjectToolHooks().DefinitionAcceptAction(dbaTran, why));
    EXPECT_EQ(why, "Musí být vybrán alespoň jeden objekt!");
    D.SetSelection({0});
    EXPECT_TRUE(ObjectToolHooks().DefinitionAcceptAction(dbaTran, why));
    ObjectToolHooks().DefinitionExecuteAction(dbaDropper);
    EXPECT_EQ(D.OMD()->ActiveMode(), omDropper);
  });
}

}  // namespace
}  // namespace korvi
