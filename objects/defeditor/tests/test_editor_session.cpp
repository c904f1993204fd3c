// The editor's way from Execute to the stored definition: the lock over the real server, the
// registry's managers while it is open and after it closes (an exception too), the write and
// its failure, the other client's cached copy, and the three checks of OK with their fixes.

#include "objects/defeditor/tests/EditorTestKit.h"

#include <QMenu>
#include <QMenuBar>

// The in-process route of the engine's server only: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using namespace defedtest;

class EditorSession : public EditorFixture {};

TEST_F(EditorSession, AKindOtherThanADefinitionIsRefused) {
  EXPECT_FALSE(TObjDefDlg::Execute("DATA", "Zelen", "", 132, 1));
  EXPECT_EQ(ObjDefDlg(), nullptr);
}

TEST_F(EditorSession, APointDefinitionOpensOnItsOwnManagersAndIsWrittenOnOk) {
  Store(134, 5, {DefLine({{-1, -1}, {1, 1}})}, [](IObjDef& D) {
    auto& p = dynamic_cast<INVPointDef&>(D);
    p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
  });
  bool checked = false;
  const bool ok = Edit(134, 5, [&](TObjDefDlg& D) {
    // The registry's managers are the editor's own while it is open.
    Ref<IViewGUI> gui = ViewGUIMgr();
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->EditedDefinition(), 1);
    EXPECT_EQ(gui->MapWindows()->Active(), static_cast<IMapWindow*>(D.MapWindow()));
    EXPECT_EQ(A.Reg->Slot(msOMD), Ref<IInterface>(D.OMD()));
    EXPECT_NE(A.Reg->Slot(msSnap), A.MainSnap);
    EXPECT_EQ(ViewOMD()->ActiveMode(), omGrfSelect);
    EXPECT_EQ(D.windowTitle().toStdString(), "Editace bodového objektu definice 5");
    // The element is drawn: the picture holds pixels of the line's colour along its diagonal.
    const QImage& pic = D.MapWindow()->Picture();
    ASSERT_FALSE(pic.isNull());
    // (Off the grid's nodes, which are drawn over the elements.)
    EXPECT_TRUE(DrawnNear(pic, Pixel(D, At(0.55, 0.55))));
    EXPECT_FALSE(DrawnNear(pic, Pixel(D, At(0.55, -0.55))));
    EXPECT_EQ(D.StatusText(1), " Rozměry [2.00 , 2.00] m");
    // The editor's entries in the main menu: "Objekt" holds the dimensions and the order.
    QStringList entries;
    for (QAction* a : D.GUI()->MainMenuBar()->MenuBar()->actions())
      if (a->text().remove('&') == QString::fromUtf8("Objekt") && a->menu())
        for (QAction* e : a->menu()->actions()) entries << e->text();
    EXPECT_TRUE(entries.contains(QString::fromUtf8("Rozměry ..."))) << entries.join(",").toStdString();
    EXPECT_TRUE(entries.contains(QString::fromUtf8("Parametry ..."))) << "a point definition's parameters";
    checked = true;
    D.Action("A_Rotate180")->trigger();
    D.OkBtnClick();
  });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(A.HoldsMainManagers());
  EXPECT_EQ(ObjDefDlg(), nullptr);
  Ref<IObjDef> stored = Stored(134, 5);
  ASSERT_TRUE(stored);
  auto line = QueryInterface<IGrfLine>(stored->GetObjects(0));
  ASSERT_TRUE(line);
  // Turned by half a circle about the origin, and marked as the point definition's again.
  EXPECT_NEAR(line->GetCoord(0, 0).Y, DefinitionOrigin.Y + 1, 1e-3);
  EXPECT_NEAR(line->GetCoord(0, 0).X, DefinitionOrigin.X + 1, 1e-3);
  EXPECT_EQ(stored->GetObjects(0)->Definition(), gdPointDef);
}

TEST_F(EditorSession, ANewNumberIsCreatedAndAddedOnOk) {
  const bool ok = Edit(135, 40, [](TObjDefDlg& D) {
    EXPECT_EQ(D.Obj()->FetchObjectCount(), 0);
    D.OkBtnClick();
  }, "nová čára");
  EXPECT_TRUE(ok);
  Ref<IObjDef> stored = Stored(135, 40);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FetchName(), "nová čára");
}

TEST_F(EditorSession, TheLockIsRefusedToTheSecondClientOverTheServerAndReleasedAfter) {
  Store(134, 7, {DefLine({{0, 0}, {1, 0}})});
  bool refused = false;
  Edit(134, 7, [&](TObjDefDlg& D) {
    As(B);
    bool opened = false;
    TObjDefDlg::RunHook() = [&](TObjDefDlg&) { opened = true; };
    refused = !TObjDefDlg::Execute("DATA", "Zelen", "", 134, 7);
    EXPECT_FALSE(opened) << "the second client's editor must not open";
    As(A);
    D.CancelBtnClick();
  });
  EXPECT_TRUE(refused);
  As(B);
  bool opened = false;
  TObjDefDlg::RunHook() = [&](TObjDefDlg& D) {
    opened = true;
    D.done(mrCancel);
  };
  TObjDefDlg::Execute("DATA", "Zelen", "", 134, 7);
  EXPECT_TRUE(opened) << "the lock goes with the first editor";
  EXPECT_TRUE(B.HoldsMainManagers());
  As(A);
}

TEST_F(EditorSession, AnExceptionInsideTheEditorPutsBackTheManagersAndTheLock) {
  Store(136, 3, {DefLine({{0.1, 0.1}, {0.5, 0.5}})});
  EXPECT_THROW(Edit(136, 3, [](TObjDefDlg&) { throw std::runtime_error("pád"); }), std::runtime_error);
  EXPECT_TRUE(A.HoldsMainManagers());
  EXPECT_EQ(ObjDefDlg(), nullptr);
  EXPECT_EQ(OpenDefEditor(), nullptr);
  // The lock went with it: the other client may edit.
  As(B);
  bool opened = false;
  TObjDefDlg::RunHook() = [&](TObjDefDlg& D) {
    opened = true;
    D.done(mrCancel);
  };
  TObjDefDlg::Execute("DATA", "Zelen", "", 136, 3);
  EXPECT_TRUE(opened);
  As(A);
}

TEST_F(EditorSession, TheOtherClientDropsItsCachedCopyWhenTheDefinitionIsSaved) {
  Store(134, 9, {DefLine({{-0.5, 0}, {0.5, 0}})}, [](IObjDef& D) {
    auto& p = dynamic_cast<INVPointDef&>(D);
    p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
  });
  As(B);
  ASSERT_TRUE(B.Cache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Zelen", ""), 134, 0, 9, false));
  EXPECT_GE(B.Cache->IndexOf("DATA", "Zelen", 134, 0, 9), 0);
  As(A);
  ASSERT_TRUE(Edit(134, 9, [](TObjDefDlg& D) {
    D.Action("A_FlipVertical")->trigger();
    D.OkBtnClick();
  }));
  EXPECT_EQ(B.Cache->IndexOf("DATA", "Zelen", 134, 0, 9), -1);
  // And reads the new one.
  As(B);
  Ref<IObjDef> fresh =
      QueryInterface<IObjDef>(B.Cache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Zelen", ""), 134, 0, 9, false));
  ASSERT_TRUE(fresh);
  As(A);
  EXPECT_TRUE(fresh->SameObject(Stored(134, 9)));
}

TEST_F(EditorSession, AFailedWriteIsReportedAndExecuteAnswersFalse) {
  Store(134, 11, {DefLine({{0, 0}, {0.5, 0}})});
  const bool ok = Edit(134, 11, [&](TObjDefDlg& D) {
    // An element west of the grid's beginning: its row cannot be stored, whatever the frame.
    D.PointObj()->SetRight(7000000);
    D.Obj()->ObjectAdd(DefLine({{-6000000, 0}, {-5999999, 0}}));
    D.OkBtnClick();
    EXPECT_FALSE(D.isVisible()) << "the checks passed";
  });
  EXPECT_FALSE(ok) << "a definition that was not written was reported as written";
  EXPECT_TRUE(A.HoldsMainManagers());
  Ref<IObjDef> stored = Stored(134, 11);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FetchObjectCount(), 1) << "the stored definition changed";
}

TEST_F(EditorSession, ClosingAfterUndoingEveryChangeAsksNothing) {
  Store(134, 12, {DefLine({{0, 0}, {0.5, 0}})}, [](IObjDef& D) {
    auto& p = dynamic_cast<INVPointDef&>(D);
    p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
  });
  bool closed = false;
  Edit(134, 12, [&](TObjDefDlg& D) {
    D.Action("A_Rotate90")->trigger();
    D.Undo();
    D.CancelBtnClick();
    closed = !D.isVisible();
  });
  EXPECT_TRUE(closed);
  // With a change left, the silent question keeps the dialog open ("Zrušit").
  bool kept = false;
  Edit(134, 12, [&](TObjDefDlg& D) {
    D.Action("A_Rotate90")->trigger();
    D.CancelBtnClick();
    kept = D.isVisible();
  });
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace korvi
