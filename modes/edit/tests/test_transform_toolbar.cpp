// The transformation and alignment toolbars over the real dispatcher and modes: what the boxes
// show of the running transformation, what typing into them (real key events) writes into the
// mode (one step per value, never written back by the refresh), the sub-mode, mirror and lock
// buttons, the state under a view mode on top, and the order buttons of the alignment toolbar.
#include <QAction>
#include <QDoubleSpinBox>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <numbers>

#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_GrfTran.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjLine.h"

namespace korvi::edittest {
namespace {

class TPanDouble : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
};

Ref<IMapObjects> Lines3() {
  auto list = MakeRef<TMapObjects>();
  for (int i = 0; i < 3; ++i) {
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{737485.0 + 10 * i, 1042488}, TMapCoordF{737490.0 + 10 * i, 1042512}});
    list->Add(l);
  }
  return list;
}

// The objects' rectangle: 30 m wide (Y), 24 m high (X).
const TMapRectF Box{TMapCoordF{737485, 1042488}, TMapCoordF{737515, 1042512}, 0};

class TransformToolbarTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    SetSilentMode(true);
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMoveView, ModeClass<TPanDouble>("TPanDouble"));
    Bar = new TTBGrfTran(Main.get());
    Bar->Init();
    Bar->SetProperties();
    AlignBar = new TTBGrfAlign(Main.get());
    AlignBar->Init();
    AlignBar->SetProperties();
    Gui->ToolBars.push_back(Bar);
    Gui->ToolBars.push_back(AlignBar);
    Main->show();
    Bar->ToolBar()->show();
    AlignBar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Bar;
    delete AlignBar;
    TEditFixture::TearDown();
  }
  Ref<TOmGrfTran> Start() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfTran, dbaTran));
    Ref<TOmGrfTran> m = QueryInterface<TOmGrfTran>(Dispatcher->GetRunningMode(omGrfTran));
    if (!m) return nullptr;
    m->SetMode(gtMove);
    m->SetLockAspect(true);
    m->Assign(Lines3(), TGrfDrawCfg{}, Box);
    Bar->UpdateControls();
    return m;
  }
  static void TypeInto(QWidget* W, const char* Text) {
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(W, QString::fromUtf8(Text));
    QTest::keyClick(W, Qt::Key_Return);
  }
  TTBGrfTran* Bar = nullptr;
  TTBGrfAlign* AlignBar = nullptr;
};

TEST_F(TransformToolbarTest, TheBoxesShowTheModeAndTheRefreshWritesNothingBack) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  // Values the boxes round: writing the shown values back would change the mode.
  m->SetRotation(0.123456);
  m->SetSkew(0.2);
  m->SetOrigin(TMapCoordF{737500.12345, 1042500.98765});
  const int steps = m->MemoryCount();
  Bar->UpdateControls();
  Bar->UpdateControls();
  EXPECT_EQ(m->MemoryCount(), steps);
  struct TShown {
    const char* Box;
    double Value;
    double Tolerance;
  };
  const TShown shown[] = {
      {"MoveYEdi", m->GetOrigin().Y, 0.0005}, {"MoveXEdi", m->GetOrigin().X, 0.0005}, {"WidthEdi", 30, 0.005},
      {"ZoomYEdi", 100, 0.05},                {"HeightEdi", 24, 0.005},             {"ZoomXEdi", 100, 0.05},
      {"RotationEdi", 0.123456 * 180 / std::numbers::pi, 0.05}, {"SkewEdi", 20, 0.05},
  };
  for (const TShown& s : shown) {
    SCOPED_TRACE(s.Box);
    ASSERT_TRUE(Bar->Box(s.Box));
    EXPECT_NEAR(Bar->Box(s.Box)->value(), s.Value, s.Tolerance);
    EXPECT_TRUE(Bar->Box(s.Box)->isEnabled());
  }
  EXPECT_TRUE(Bar->Item("A_GrfTranMove")->isChecked());
  EXPECT_FALSE(Bar->Item("A_GrfTranMatch")->isChecked());
  EXPECT_EQ(Bar->Item("A_GrfTranMatch")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
  EXPECT_TRUE(Bar->Item("A_GrfTranMove")->shortcut().isEmpty());
  EXPECT_EQ(Bar->Item("A_GrfTranLockAspect")->property("ImageIndex").toInt(), 279);

  // Under a view mode the boxes show the values but take nothing, and no sub-mode is pressed.
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView));
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->Box("RotationEdi")->isEnabled());
  EXPECT_NEAR(Bar->Box("RotationEdi")->value(), 0.123456 * 180 / std::numbers::pi, 0.05);
  EXPECT_FALSE(Bar->Item("A_GrfTranMove")->isChecked());
  EXPECT_FALSE(Bar->Item("A_GrfTranMatch")->isChecked());
  EXPECT_FALSE(Bar->Item("A_GrfTranMirrorHorz")->isEnabled());
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omMoveView));

  // Without the mode every box shows 0.
  m->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran));
  Bar->UpdateControls();
  for (const TShown& s : shown) EXPECT_EQ(Bar->Box(s.Box)->value(), 0.0) << s.Box;
}

TEST_F(TransformToolbarTest, ATypedValueGoesIntoTheModeAsOneStep) {
  struct TCase {
    const char* Box;
    const char* Typed;
    bool Lock;
    std::function<double(TOmGrfTran&)> Read;
    double Expected;
  };
  const TCase cases[] = {
      {"WidthEdi", "60", true, [](TOmGrfTran& m) { return m.GetWidth(); }, 60},
      {"WidthEdi", "60", true, [](TOmGrfTran& m) { return m.GetHeight(); }, 48},
      {"WidthEdi", "0", true, [](TOmGrfTran& m) { return m.GetWidth(); }, 0.01},
      {"HeightEdi", "12", false, [](TOmGrfTran& m) { return m.GetHeight(); }, 12},
      {"HeightEdi", "12", false, [](TOmGrfTran& m) { return m.GetWidth(); }, 30},
      {"ZoomYEdi", "150", true, [](TOmGrfTran& m) { return m.GetZoomY(); }, 1.5},
      {"ZoomYEdi", "0", true, [](TOmGrfTran& m) { return m.GetZoomY(); }, 0.001},
      {"ZoomXEdi", "-100", false, [](TOmGrfTran& m) { return m.GetZoomX(); }, -1},
      {"ZoomXEdi", "-100", false, [](TOmGrfTran& m) { return m.GetZoomY(); }, 1},
      {"RotationEdi", "90", true, [](TOmGrfTran& m) { return m.GetRotation(); }, std::numbers::pi / 2},
      {"SkewEdi", "25", true, [](TOmGrfTran& m) { return m.GetSkew(); }, 0.25},
      {"MoveYEdi", "737530", true, [](TOmGrfTran& m) { return m.GetOrigin().Y; }, 737530},
      {"MoveXEdi", "1042520", true, [](TOmGrfTran& m) { return m.GetOrigin().X; }, 1042520},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " " + c.Typed);
    Ref<TOmGrfTran> m = Start();
    ASSERT_TRUE(m);
    m->SetLockAspect(c.Lock);
    Bar->UpdateControls();
    const TMapCoordF origin = m->GetOrigin();
    const int steps = m->MemoryCount();
    TypeInto(Bar->Box(c.Box), c.Typed);
    EXPECT_NEAR(c.Read(*m), c.Expected, 1e-9);
    EXPECT_EQ(m->MemoryCount(), steps + 1);
    // The other coordinate of the origin is the one the box showed.
    if (std::string(c.Box) == "MoveYEdi") {
      EXPECT_NEAR(m->GetOrigin().X, origin.X, 0.0005);
    }
    m->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran));
  }
}

// Return in a box while the main window binds Return to its accept command: the command runs on
// the typed value, not on the one the box showed before.
TEST_F(TransformToolbarTest, ReturnInABoxTakesTheTypedValueBeforeTheWindowsAcceptCommand) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  auto* accept = new QAction(Main.get());
  accept->setShortcut(QKeySequence(Qt::Key_Return));
  accept->setShortcutContext(Qt::ApplicationShortcut);
  Main->addAction(accept);
  std::vector<double> widthsSeen;
  QObject::connect(accept, &QAction::triggered, [&] { widthsSeen.push_back(m->GetWidth()); });
  const int steps = m->MemoryCount();
  Main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
  QDoubleSpinBox* box = Bar->Box("WidthEdi");
  box->setFocus();
  TypeInto(box, "60");
  ASSERT_EQ(widthsSeen.size(), 1u) << "Return still reaches the window's command";
  EXPECT_NEAR(widthsSeen[0], 60, 1e-9);
  EXPECT_EQ(m->MemoryCount(), steps + 1);
  // A second Return with nothing new typed adds no step.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(widthsSeen.size(), 2u);
  EXPECT_EQ(m->MemoryCount(), steps + 1);
  delete accept;
  m->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfTran));
}

TEST_F(TransformToolbarTest, SubModeMirrorAndLockButtonsActOnTheMode) {
  Ref<TOmGrfTran> m = Start();
  ASSERT_TRUE(m);
  Bar->Item("A_GrfTranMatch")->trigger();
  EXPECT_EQ(m->GetMode(), gtMatch);
  EXPECT_TRUE(Bar->Item("A_GrfTranMatch")->isChecked());
  EXPECT_EQ(Bar->Item("A_GrfTranMove")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
  Bar->Item("A_GrfTranMove")->trigger();
  EXPECT_EQ(m->GetMode(), gtMove);
  Bar->Item("A_GrfTranMirrorVert")->trigger();
  EXPECT_EQ(m->UndoCaption(), "převrátit podle svislé osy");
  EXPECT_NEAR(m->Tran().K[1][1], -1, 1e-9);
  Bar->Item("A_GrfTranLockAspect")->trigger();
  EXPECT_FALSE(m->GetLockAspect());
  EXPECT_EQ(Bar->Item("A_GrfTranLockAspect")->property("ImageIndex").toInt(), 280);
  // The draw-object switch steps through the layer's three looks.
  Layer->LayerCfg->SetDrawEditedObject(deoBasic);
  Bar->Item("A_GrfTranDrawObject")->trigger();
  EXPECT_EQ(Layer->LayerCfg->DrawEditedObject(), deoContour);
  EXPECT_EQ(Bar->Item("A_GrfTranDrawObject")->toolTip().toStdString(), "průhledná kresba");
}

TEST_F(TransformToolbarTest, TheAlignmentButtonsSetTheOrdersAndASecondPressSwitchesOff) {
  ASSERT_TRUE(Dispatcher->ModeActivate(omGrfAlign, dbaAlign));
  Ref<TOmGrfAlign> m = QueryInterface<TOmGrfAlign>(Dispatcher->GetRunningMode(omGrfAlign));
  ASSERT_TRUE(m);
  m->Assign(Lines3(), TGrfDrawCfg{}, Box, Box, Box);
  AlignBar->UpdateControls();
  struct TCase {
    const char* Action;
    TGrfHorzAlign Horz;
    TGrfVertAlign Vert;
    bool Checked;  // the pressed button shows pressed afterwards
  };
  const TCase cases[] = {
      {"A_GrfAlignTopEdges", haNone, vaAlignTop, true},
      {"A_GrfAlignLeftEdges", haAlignLeft, vaAlignTop, true},
      // Another horizontal order replaces the first and leaves the vertical one.
      {"A_GrfArrangeLeftEdges", haArrangeLeft, vaAlignTop, true},
      {"A_GrfArrangeLeftEdges", haNone, vaAlignTop, false},
      {"A_GrfArrangeVertCenters", haNone, vaArrangeCenter, true},
      {"A_GrfAlignRightEdges", haAlignRight, vaArrangeCenter, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    AlignBar->Item(c.Action)->trigger();
    EXPECT_EQ(m->GetHorzAlign(), c.Horz);
    EXPECT_EQ(m->GetVertAlign(), c.Vert);
    EXPECT_EQ(AlignBar->Item(c.Action)->isChecked(), c.Checked);
  }
  EXPECT_TRUE(AlignBar->Item("A_GrfAlignRightEdges")->isChecked());
  EXPECT_FALSE(AlignBar->Item("A_GrfAlignLeftEdges")->isChecked());
  EXPECT_TRUE(AlignBar->Item("A_GrfArrangeVertCenters")->isChecked());
  EXPECT_TRUE(AlignBar->Item("A_GrfAlignTopEdges")->isEnabled());
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView));
  AlignBar->UpdateControls();
  EXPECT_FALSE(AlignBar->Item("A_GrfAlignTopEdges")->isEnabled());
}

}  // namespace
}  // namespace korvi::edittest
