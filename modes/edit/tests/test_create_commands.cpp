// The commands of the creation and editing toolbar over the real dispatcher and modes: which
// show per kind, Ctrl+Space stepping through the line's sub-modes by real key events (never into
// the split), Backspace on the last vertex, everything disabled and keyless under a view mode
// pushed on top, the dimension's text placement, the group's commands by its selection and its
// transformation switch, the information submenu and the reduction.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditGroup.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::edittest::createcmds {
namespace {

class TPanDouble : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
};

class CreateCommandsTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    SetSilentMode(true);
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMoveView, ModeClass<TPanDouble>("TPanDouble"));
    Bar = new TtbGrfEdit(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar);
    Main->show();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Bar;
    TEditFixture::TearDown();
  }
  Ref<IOMEdit> Start(TOperatingModeType Kind, const Ref<IGrfObject>& Obj) {
    EXPECT_TRUE(Dispatcher->ModeActivate(Kind, static_cast<TDBAction>(2)));
    Ref<IOMEdit> mode = Running(Kind);
    Obj->SetLayerType(ltGrf);
    mode->SetGrfObject(Obj);
    mode->PutCallBack(CallBack());
    mode->StartMemory();
    Bar->UpdateControls();
    return mode;
  }
  static Ref<IGrfObject> Line(int Points) {
    Ref<TObjLine> l(new TObjLine());
    TDynCoordFArray e;
    for (int i = 0; i < Points; ++i) e.push_back(TMapCoordF{737500.0 + 5 * i, 1042500.0 + (i % 2)});
    if (Points) l->SetElements(TLines{e});
    return Ref<IGrfObject>(l);
  }
  QAction* C(const char* Name) {
    QAction* a = Bar->Command(Name);
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
  // The key pressed where the user presses it: the map window holds the focus.
  void Key(QKeySequence Seq) {
    QApplication::setActiveWindow(Main.get());
    Window->setFocus();
    QTest::keySequence(Window, Seq);
    Bar->UpdateControls();
  }

  TtbGrfEdit* Bar = nullptr;
};

TEST_F(CreateCommandsTest, EachKindShowsItsOwnCommands) {
  struct TCase {
    TOperatingModeType Mode;
    std::function<Ref<IGrfObject>()> Make;
    std::vector<const char*> Shown, Hidden;
  };
  const std::vector<TCase> cases = {
      {omEditLine, [] { return Line(3); }, {"A_GrfEditLineCutMode", "A_GrfEditLineClearLast", "actGrfEditUpdateByStn", "A_GrfEditShowInfo"},
       {"A_GrfEditAreaCutMode", "A_GrfEditGroupDoGroup", "A_GrfEditLockAspect", "A_GrfEditLineSplitMode"}},
      {omEditPoint, [] { Ref<TObjPoint> p(new TObjPoint()); p->SetOrigin(TMapCoordF{737500, 1042500}); return Ref<IGrfObject>(p); },
       {"A_GrfEditPointAltermode", "actGrfEditUpdateByStn", "A_GrfEditLockAspect"},
       {"A_GrfEditLineCutMode", "A_GrfEditShowInfo"}},
      {omEditGroup, [] { return Ref<IGrfObject>(new tObjGroup()); }, {"A_GrfEditGroupDoGroup", "A_GrfEditGroupBringToTop"},
       {"actGrfEditUpdateByStn", "A_GrfEditShowInfo", "A_GrfEditLineBasicMode"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(OperatingModeName(c.Mode));
    Start(c.Mode, c.Make());
    for (const char* n : c.Shown) EXPECT_TRUE(C(n)->isVisible()) << n;
    for (const char* n : c.Hidden) EXPECT_FALSE(C(n)->isVisible()) << n;
    SetSilentMode(true);
    Dispatcher->ModeDeactivate(c.Mode);
  }
}

TEST_F(CreateCommandsTest, CtrlSpaceStepsThroughTheLinesSubModesAndBackspaceTakesTheLastVertex) {
  Ref<IOMEditLine> line = QueryInterface<IOMEditLine>(Start(omEditLine, Line(3)));
  ASSERT_TRUE(line);
  EXPECT_TRUE(C("A_GrfEditLineBasicMode")->isChecked());
  EXPECT_EQ(C("A_GrfEditLineCutMode")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
  const std::vector<TEditLineMode> steps = {elmCut, elmErase, elmPaint, elmEquidistant, elmBasic, elmCut};
  for (TEditLineMode want : steps) {
    Key(QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_EQ(line->GetMode(), want);
  }
  line->SetMode(elmBasic);
  Bar->UpdateControls();
  EXPECT_EQ(C("A_GrfEditLineClearLast")->shortcut(), QKeySequence(Qt::Key_Backspace));
  Key(QKeySequence(Qt::Key_Backspace));
  EXPECT_EQ(line->AllPointsCount(), 2);
  EXPECT_FALSE(C("A_GrfEditLineReduce")->isEnabled()) << "two points cannot be reduced";

  // A view mode over the line mode: the marks stay, nothing is enabled and no key is given.
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView));
  Bar->UpdateControls();
  EXPECT_TRUE(C("A_GrfEditLineBasicMode")->isChecked());
  for (const char* n : {"A_GrfEditLineBasicMode", "A_GrfEditLineCutMode", "A_GrfEditLineClearLast", "A_GrfEditLineNew"}) {
    EXPECT_FALSE(C(n)->isEnabled()) << n;
    EXPECT_TRUE(C(n)->shortcut().isEmpty()) << n;
  }
  Dispatcher->ModeDeactivate(omMoveView);
}

// The toolbar starts hidden (the user shows it when wanted): its keys reach the mode all the
// same, and Enter typed into its angle box sets the angle instead of reaching a command of the
// window that has Enter as its key (the acceptance of the mode).
TEST_F(CreateCommandsTest, TheKeysReachTheModeWithTheToolbarHiddenAndEnterStaysInTheBox) {
  Bar->ToolBar()->hide();
  Ref<IOMEditLine> line = QueryInterface<IOMEditLine>(Start(omEditLine, Line(3)));
  ASSERT_TRUE(line);
  Key(QKeySequence(Qt::Key_Backspace));
  EXPECT_EQ(line->AllPointsCount(), 2) << "Backspace did not reach the mode";
  Key(QKeySequence(Qt::CTRL | Qt::Key_Space));
  EXPECT_EQ(line->GetMode(), elmCut) << "Ctrl+Space did not reach the mode";
  line->SetMode(elmBasic);

  int accepted = 0;
  auto* accept = new QAction(Main.get());
  accept->setShortcut(QKeySequence(Qt::Key_Return));
  QObject::connect(accept, &QAction::triggered, [&] { ++accepted; });
  Main->addAction(accept);
  Bar->ToolBar()->show();
  Bar->UpdateControls();
  QComboBox* angle = Bar->CreateBox("LineAngleEdi");
  ASSERT_NE(angle, nullptr);
  ASSERT_TRUE(angle->isEnabled());
  QApplication::setActiveWindow(Main.get());
  angle->lineEdit()->setFocus();
  angle->lineEdit()->selectAll();
  QTest::keyClicks(angle->lineEdit(), "45");
  QTest::keyClick(angle->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(accepted, 0) << "Enter in the box reached the window's command";
  EXPECT_NEAR(line->GetCreateAngle(), 3.14159265358979 / 4, 1e-6);
  // Elsewhere Enter is still the window's.
  Key(QKeySequence(Qt::Key_Return));
  EXPECT_EQ(accepted, 1);
  delete accept;
}

TEST_F(CreateCommandsTest, TheDimensionsTextMovesOnlyAlongTheRowOrColumnAsked) {
  Ref<TObjDimension> d(new TObjDimension());
  TDimensionDescription desc;
  desc.PointA = TMapCoordF{737500, 1042500};
  desc.PointB = TMapCoordF{737520, 1042500};
  desc.TextPlacement = dpCenterDown;
  d->SetDescription(desc);
  Ref<IOMEditDimension> mode = QueryInterface<IOMEditDimension>(Start(omEditDimension, Ref<IGrfObject>(d)));
  ASSERT_TRUE(mode);
  struct TCase {
    const char* Action;
    TDimensionPlacement From, To;
  };
  for (const TCase& c : std::vector<TCase>{{"A_GrfEditDimLeft", dpCenterDown, dpLeftDown},
                                           {"A_GrfEditDimUp", dpLeftDown, dpLeftUp},
                                           {"A_GrfEditDimUp", dpRightUp, dpRightUp},
                                           {"A_GrfEditDimRight", dpCenterUp, dpRightUp},
                                           {"A_GrfEditDimDown", dpCenterUp, dpCenterDown},
                                           {"A_GrfEditDimCenter", dpRightDown, dpCenterDown}}) {
    mode->SetTextPlacement(c.From);
    Bar->UpdateControls();
    C(c.Action)->trigger();
    EXPECT_EQ(mode->GetTextPlacement(), c.To) << c.Action;
    EXPECT_TRUE(C(c.Action)->isChecked()) << c.Action;
  }
}

TEST_F(CreateCommandsTest, TheGroupsCommandsFollowItsSelection) {
  Ref<tObjGroup> g(new tObjGroup());
  for (int i = 0; i < 3; ++i) g->ObjectAdd(Line(2 + i));
  Ref<TOmEditGroup> mode = QueryInterface<TOmEditGroup>(Start(omEditGroup, Ref<IGrfObject>(g)));
  ASSERT_TRUE(mode);
  mode->SelectAll();
  Bar->UpdateControls();
  EXPECT_FALSE(C("A_GrfEditGroupEditation")->isEnabled());
  EXPECT_TRUE(C("A_GrfEditGroupDoGroup")->isEnabled());
  EXPECT_EQ(C("A_GrfEditGroupDuplicate")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  mode->UnselectAll();
  Bar->UpdateControls();
  EXPECT_FALSE(C("A_GrfEditGroupTransformation")->isEnabled());
  EXPECT_FALSE(C("A_GrfEditGroupDoGroup")->isEnabled());
  mode->SelectAll();
  Bar->UpdateControls();
  C("A_GrfEditGroupTransformation")->trigger();
  EXPECT_TRUE(Dispatcher->GetIsRunning(omGrfTran)) << "the press starts the transformation of the selection";
  Bar->UpdateControls();
  EXPECT_FALSE(C("A_GrfEditGroupTransformation")->isEnabled()) << "the group's commands wait under it";
  SetSilentMode(true);
  Dispatcher->ModeDeactivate(omGrfTran);
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditGroup);
}

TEST_F(CreateCommandsTest, TheInformationListsTheLinesMeasuresAndTheReductionAsksItsOptions) {
  Ref<IOMEdit> mode = Start(omEditLine, Line(4));
  const std::vector<std::string> info = TtbGrfEdit::InfoTexts(mode.get());
  ASSERT_EQ(info.size(), 3u) << "one element: no per-element lines";
  EXPECT_EQ(info[0].rfind("Délka poslední úsečky: 5,", 0), 0u) << info[0];
  EXPECT_EQ(info[1].rfind("Délka čáry: 15,", 0), 0u) << info[1];
  EXPECT_EQ(info[2], "Počet bodů čáry: 4");
  C("A_GrfEditShowInfo")->trigger();
  QAction* small = nullptr;
  for (QAction* a : Bar->InfoMenu()->findChildren<QAction*>())
    if (a->objectName() == "ShowSize1") small = a;
  ASSERT_NE(small, nullptr);
  small->trigger();
  EXPECT_EQ(mode->GetShowSize(), ssSmall);

  int asked = 0;
  Bar->ReduceAsker = [&](int Kind, bool& Construct, double& Size) {
    ++asked;
    EXPECT_EQ(Kind, 2);
    Construct = false;
    Size = 0.5;
    return true;
  };
  C("A_GrfEditLineReduce")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Bar->ElementsConstruct());
  EXPECT_DOUBLE_EQ(Bar->LineMaxResize(), 0.5) << "the options stay for the next reduction";
  Bar->ReduceAsker = [&](int, bool&, double&) { return false; };
  C("A_GrfEditLineReduce")->trigger();
  EXPECT_DOUBLE_EQ(Bar->LineMaxResize(), 0.5) << "a cancelled reduction keeps them";
}

}  // namespace
}  // namespace korvi::edittest::createcmds
