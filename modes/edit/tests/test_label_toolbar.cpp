// The label toolbar over the real dispatcher and label mode: what its boxes show of the running
// label, what typing into them (real key events) writes into the mode with its undo steps, the
// show, clear, start and input-dialog commands, and the buttons bound to the shell's actions.

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <cmath>

#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_Label.h"
#include "modes/edit/tests/EditTestKit.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {
namespace {

using namespace edittest;

constexpr double TurnHalf = 3.14159265358979323846;

// A view mode that can be put above the label mode.
class TPanDouble : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
};

// The run-time input dialog: records its field and answers as told.
struct TInputAnswer {
  bool Confirm = true;
  std::string Typed;
  std::string Title, Field, Shown;
  int Width = 0, Height = 0;
};
class TInputDouble : public IInputEditDlg {
public:
  explicit TInputDouble(TInputAnswer& A) : FA(A) {}
  void AddMemo(const std::string& Title, int Width, int, std::string& Text, int Height) override {
    FA.Field = Title;
    FA.Width = Width;
    FA.Height = Height;
    FA.Shown = Text;
    FText = &Text;
  }
  bool Execute(const std::string& Title) override {
    FA.Title = Title;
    if (FA.Confirm && FText) *FText = FA.Typed;
    return FA.Confirm;
  }

private:
  TInputAnswer& FA;
  std::string* FText = nullptr;
};

class LabelToolbarTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMoveView, ModeClass<TPanDouble>("TPanDouble"));
    Bar = new TTBGrfLabel(Main.get());
    Bar->Init();
    Gui->ToolBars.push_back(Bar);
    Bar->SetProperties();
    Main->show();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    SetInputEditDlgFactory(nullptr);
    Gui->ToolBars.clear();
    delete Bar;
    TEditFixture::TearDown();
  }
  Ref<TOMGrfLabel> Start(bool AllowEditText = true) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfLabel, static_cast<TDBAction>(11)));
    auto mode = Running<TOMGrfLabel>(omGrfLabel);
    Ref<IGrfObject> tree = TreePoint(OnScreen(TMapCoordF{737500, 1042500}));
    tree->SetLabelText(0, "Lípa");
    mode->SetGrfObject(tree);
    mode->PutCallBack(CallBack());
    mode->SetAllowEditText(AllowEditText);
    Bar->UpdateControls();
    return mode;
  }
  // Types into a box as the user does: everything selected, the keys, Enter.
  static void TypeInto(QWidget* W, const char* Text) {
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(W, QString::fromUtf8(Text));
    QTest::keyClick(W, Qt::Key_Return);
  }
  TTBGrfLabel* Bar = nullptr;
};

TEST_F(LabelToolbarTest, OffsetsShowToTheCentimetreInTheCzechFormatAndRotationInDegrees) {
  struct Case {
    double Move;
    const char* Shown;
  };
  // Halves of a centimetre go to the even one.
  const Case cases[] = {{1.2, "1,2"}, {0.123, "0,12"}, {0.125, "0,12"}, {0.375, "0,38"}, {-2, "-2"}, {0, "0"}};
  auto mode = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    mode->SetMoveY(c.Move);
    mode->SetMoveX(c.Move);
    Bar->UpdateControls();
    EXPECT_EQ(Bar->DYEdi()->text().toStdString(), c.Shown);
    EXPECT_EQ(Bar->DXEdi()->text().toStdString(), c.Shown);
  }
  mode->SetRotation(static_cast<float>(TurnHalf / 4));
  Bar->UpdateControls();
  EXPECT_NEAR(Bar->RotEdi()->value(), 45, 0.05);
  EXPECT_EQ(Bar->TextCmb()->text().toStdString(), "Lípa");
  EXPECT_EQ(mode->MemoryCount(), 1 + 2 * 6 + 1) << "the refresh wrote nothing back";
}

TEST_F(LabelToolbarTest, TypedOffsetsBecomeUndoStepsAndTextThatIsNoNumberIsRefused) {
  auto mode = Start();
  TypeInto(Bar->DYEdi(), "2,5");
  EXPECT_EQ(mode->GetMoveY(), 2.5);
  EXPECT_EQ(mode->UndoCaption(), "posunout Y na 2,5");
  TypeInto(Bar->DXEdi(), "-0,75");
  EXPECT_EQ(mode->GetMoveX(), -0.75);
  EXPECT_EQ(mode->UndoCaption(), "posunout X na -0,75");
  const int steps = mode->MemoryCount();
  TypeInto(Bar->DXEdi(), "vlevo");
  EXPECT_EQ(Bar->DXEdi()->text().toStdString(), "-0,75") << "the box keeps its old text";
  EXPECT_EQ(mode->GetMoveX(), -0.75);
  EXPECT_EQ(mode->MemoryCount(), steps);
  Dispatcher->Undo();
  Dispatcher->Undo();
  Bar->UpdateControls();
  EXPECT_EQ(Bar->DYEdi()->text().toStdString(), "0");
  EXPECT_EQ(Bar->DXEdi()->text().toStdString(), "0");
  Dispatcher->Redo();
  Bar->UpdateControls();
  EXPECT_EQ(Bar->DYEdi()->text().toStdString(), "2,5");
}

TEST_F(LabelToolbarTest, TypedRotationIsBroughtIntoOneTurn) {
  struct Case {
    const char* Typed;
    double Stored;
  };
  const Case cases[] = {{"370", 10}, {"-90", 270}, {"45", 45}, {"720", 0}};
  auto mode = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    TypeInto(Bar->RotEdi(), c.Typed);
    EXPECT_NEAR(mode->GetRotation() * 180 / TurnHalf, c.Stored, 1e-3);
    Bar->UpdateControls();
    EXPECT_NEAR(Bar->RotEdi()->value(), c.Stored, 1e-3);
  }
  ASSERT_TRUE(mode->CanUndo());
  EXPECT_EQ(mode->UndoCaption().rfind("natočit na ", 0), 0u);
}

TEST_F(LabelToolbarTest, TypedTextChangesTheLabelOnlyWhereTextMayBeEdited) {
  auto mode = Start();
  ASSERT_TRUE(Bar->TextCmb()->isEnabled());
  TypeInto(Bar->TextCmb(), "Javor");
  EXPECT_EQ(mode->GetText(), "Javor");
  EXPECT_EQ(mode->UndoCaption(), "změnit text na Javor");
  Dispatcher->Undo();
  Bar->UpdateControls();
  EXPECT_EQ(Bar->TextCmb()->text().toStdString(), "Javo");
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel) || (mode->Accept(), Dispatcher->ModeDeactivate(omGrfLabel)));
  Start(false);
  EXPECT_FALSE(Bar->TextCmb()->isEnabled());
  EXPECT_TRUE(Bar->DYEdi()->isEnabled());
}

TEST_F(LabelToolbarTest, TheEllipsisOpensTheInputDialogWithTheTextAndWritesItsAnswer) {
  TInputAnswer answer;
  SetInputEditDlgFactory([&](QWidget*) { return std::make_unique<TInputDouble>(answer); });
  auto mode = Start();
  for (bool confirm : {false, true}) {
    answer.Confirm = confirm;
    answer.Typed = "Lípa\nsrdčitá";
    Bar->TextCmbButton()->trigger();
    EXPECT_EQ(answer.Title, "Parametry");
    EXPECT_EQ(answer.Field, "Text");
    EXPECT_EQ(answer.Width, 200);
    EXPECT_EQ(answer.Height, 100);
    EXPECT_EQ(answer.Shown, "Lípa");
    EXPECT_EQ(mode->GetText(), confirm ? "Lípa\nsrdčitá" : "Lípa");
  }
}

TEST_F(LabelToolbarTest, ShowAndClearCommandsWorkOnTheModeAndShowTheirState) {
  auto mode = Start(false);
  QAction* show = Bar->Item("A_GrfLabelShow");
  EXPECT_EQ(show->property("ImageIndex").toInt(), 15);
  show->trigger();
  EXPECT_FALSE(mode->GetShow());
  EXPECT_EQ(mode->UndoCaption(), "skrýt popisku");
  EXPECT_EQ(show->property("ImageIndex").toInt(), 19);
  show->trigger();
  EXPECT_TRUE(mode->GetShow());
  EXPECT_EQ(show->property("ImageIndex").toInt(), 15);

  mode->SetMoveY(3);
  Bar->Item("ClearBtn")->trigger();
  EXPECT_EQ(mode->UndoCaption(), "výchozí nastavení");
  EXPECT_EQ(mode->GetMoveY(), 0.0);
  EXPECT_EQ(mode->GetText(), "Lípa") << "text editing not allowed";
  EXPECT_EQ(Bar->DYEdi()->text().toStdString(), "0");
}

TEST_F(LabelToolbarTest, BelowAPanModeEveryBoxShowsTheLabelButIsDisabled) {
  auto mode = Start();
  mode->SetMoveX(1.5);
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView, ModeNoAction));
  Bar->UpdateControls();
  EXPECT_EQ(Bar->DXEdi()->text().toStdString(), "1,5");
  for (QWidget* w : std::initializer_list<QWidget*>{Bar->TextCmb(), Bar->DYEdi(), Bar->DXEdi(), Bar->RotEdi()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (const char* item : {"A_GrfLabelShow", "AcceptBtn", "CancelBtn", "ClearBtn"})
    EXPECT_FALSE(Bar->Item(item)->isEnabled()) << item;
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omMoveView));
  Bar->UpdateControls();
  for (const char* item : {"A_GrfLabelShow", "AcceptBtn", "CancelBtn", "ClearBtn"})
    EXPECT_TRUE(Bar->Item(item)->isEnabled()) << item;
}

TEST_F(LabelToolbarTest, WithoutALabelModeTheBoxesAreEmptyAndTheRotationZero) {
  auto mode = Start();
  mode->SetMoveY(2);
  mode->SetRotation(1);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel));
  Bar->UpdateControls();
  EXPECT_TRUE(Bar->TextCmb()->text().isEmpty());
  EXPECT_TRUE(Bar->DYEdi()->text().isEmpty());
  EXPECT_TRUE(Bar->DXEdi()->text().isEmpty());
  EXPECT_EQ(Bar->RotEdi()->value(), 0.0);
  EXPECT_FALSE(Bar->DYEdi()->isEnabled());
  TypeInto(Bar->RotEdi(), "30");  // no mode: nothing to write into
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_EQ(CallBacks[0].Obj->GetLabelMove(0).Y, 2.0);
}

TEST_F(LabelToolbarTest, ThePlaceButtonEndsARunningLabelModeWithTheViewModesAboveIt) {
  Start();
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView, ModeNoAction));
  Bar->Item("PlaceLabelBtn")->trigger();
  EXPECT_FALSE(Dispatcher->GetIsRunning(omGrfLabel));
  EXPECT_FALSE(Dispatcher->GetIsRunning(omMoveView));
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_FALSE(CallBacks[0].Ok);
}

TEST_F(LabelToolbarTest, ButtonsAreBoundToTheRegisteredActionsWhichTheirClicksRun) {
  QObject owner;
  std::vector<std::string> ran;
  auto reg = [&](const char* Name) {
    auto* a = new QAction(QString::fromUtf8(Name), &owner);
    a->setObjectName(Name);
    QObject::connect(a, &QAction::triggered, [&ran, Name] { ran.push_back(Name); });
    MapActions()->RegisterAction(a);
    return a;
  };
  QAction* place = reg("A_PlaceLabel");
  QAction* accept = reg("A_AcceptMode");
  QAction* clear = reg("A_ClearMode");
  Bar->Activate();
  EXPECT_EQ(Bar->Item("PlaceLabelBtn"), place);
  EXPECT_EQ(Bar->Item("AcceptBtn"), accept);
  EXPECT_EQ(Bar->Item("ClearBtn"), clear);
  EXPECT_NE(Bar->Item("CancelBtn"), nullptr);
  EXPECT_EQ(Bar->Item("CancelBtn")->objectName(), "CancelBtn") << "not registered: stays unbound";
  const auto acts = Bar->ToolBar()->actions();
  EXPECT_TRUE(acts.contains(place) && acts.contains(accept) && acts.contains(clear));
  EXPECT_EQ(acts.indexOf(place), 0) << "the start button keeps its place";

  // The shared action's enabled state counts, and so does whether the label mode is the active one.
  auto mode = Start();
  auto* acceptButton = Bar->ToolBar()->widgetForAction(accept);
  ASSERT_NE(acceptButton, nullptr);
  EXPECT_TRUE(acceptButton->isEnabled());
  accept->setEnabled(false);
  Bar->UpdateControls();
  EXPECT_FALSE(acceptButton->isEnabled());
  accept->setEnabled(true);
  Bar->UpdateControls();
  EXPECT_TRUE(acceptButton->isEnabled());
  QTest::mouseClick(acceptButton, Qt::LeftButton);
  EXPECT_EQ(ran, (std::vector<std::string>{"A_AcceptMode"}));
  EXPECT_EQ(mode->GetMoveY(), 0.0);
}

}  // namespace
}  // namespace korvi
