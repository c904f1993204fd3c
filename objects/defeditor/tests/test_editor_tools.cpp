// The framework's tools inside the editor, driven by real events: the alignment toolbar changes
// the definition through the align mode, a point typed in the precise input window becomes a
// vertex relative to the definition's origin, the toolbars that another unit brings join in the
// editor's order, and the dropper shows its cursor for each state.

#include "objects/defeditor/tests/EditorTestKit.h"

#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>

#include "modes/Tw_PrecisionInput.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/Tb_GrfTran.h"
#include "objects/defeditor/R_DefEditorTools.h"

namespace korvi {
namespace {

using namespace defedtest;

class EditorTools : public EditorFixture {
protected:
  void SetUp() override {
    EditorFixture::SetUp();
    UserStore = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(UserStore);
  }
  void TearDown() override {
    SetRegistryCfgStorage(nullptr);
    DefEditorTools() = {};
    EditorFixture::TearDown();
  }
  void StorePoint(std::int32_t Number, const std::vector<Ref<IGrfObject>>& Objects) {
    Store(134, Number, Objects, [](IObjDef& D) {
      auto& p = dynamic_cast<INVPointDef&>(D);
      p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
    });
  }
  // Enter in the editor's map window: the kernel's command accepts the running mode.
  static void Enter(TObjDefDlg& D) {
    D.GUI()->RefreshControls();
    D.GUI()->UpdateControls();
    QApplication::setActiveWindow(&D);
    D.MapWindow()->setFocus();
    QTest::keyClick(D.MapWindow(), Qt::Key_Return);
  }
  static void Escape(TObjDefDlg& D) {
    D.GUI()->RefreshControls();
    D.GUI()->UpdateControls();
    QApplication::setActiveWindow(&D);
    D.MapWindow()->setFocus();
    QTest::keyClick(D.MapWindow(), Qt::Key_Escape);
  }
  static TMapRectF Bounds(TObjDefDlg& D, int I) { return D.Obj()->GetObjects(I)->Rect(0); }
  static double Largest(double A, double B) { return A > B ? A : B; }
  Ref<TMemCfgStorage> UserStore;
};

TEST_F(EditorTools, TheAlignToolbarAlignsTheSelectedObjectsAsOneUndoStep) {
  // The second line is the reference: its left edge (the larger Y) is where the first one goes.
  StorePoint(1, {DefLine({{0.1, -0.2}, {0.3, -0.2}}), DefLine({{-0.4, 0.3}, {0.5, 0.3}})});
  Edit(134, 1, [&](TObjDefDlg& D) {
    auto* bar = dynamic_cast<TTBGrfAlign*>(D.GUI()->FindToolBar(TTBGrfAlign::StaticClassName));
    ASSERT_NE(bar, nullptr);
    Click(D, Pixel(D, At(0.2, -0.2)));
    Click(D, Pixel(D, At(0, 0.3)), Qt::ShiftModifier);
    ASSERT_EQ(D.Selection(), (std::vector<int>{0, 1}));
    const std::string before = PayloadText(Ref<IMapObject>(D.Obj()));
    const int steps = D.MemoryCount();

    // Cancelled: nothing moves, nothing is recorded, the objects are drawn again.
    D.ExecuteAction(dbaAlign);
    ASSERT_EQ(D.OMD()->ActiveMode(), omGrfAlign);
    EXPECT_EQ(D.JustEdited(), (std::vector<int>{0, 1}));
    bar->Item("A_GrfAlignLeftEdges")->trigger();
    Escape(D);
    EXPECT_NE(D.OMD()->ActiveMode(), omGrfAlign);
    EXPECT_TRUE(D.JustEdited().empty());
    EXPECT_EQ(D.MemoryCount(), steps);
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), before);

    D.SetSelection({0, 1});
    D.ExecuteAction(dbaAlign);
    ASSERT_EQ(D.OMD()->ActiveMode(), omGrfAlign);
    bar->Item("A_GrfAlignLeftEdges")->trigger();
    Enter(D);
    EXPECT_NE(D.OMD()->ActiveMode(), omGrfAlign);
    EXPECT_TRUE(D.JustEdited().empty());
    EXPECT_EQ(D.UndoCaption(), "zarovnat/rozmístit");
    const TMapRectF first = Bounds(D, 0), last = Bounds(D, 1);
    EXPECT_NEAR(Largest(first.P1.Y, first.P2.Y), DefinitionOrigin.Y + 0.5, 1e-3) << "the left edges meet";
    EXPECT_NEAR(Largest(last.P1.Y, last.P2.Y), DefinitionOrigin.Y + 0.5, 1e-3) << "the reference stays";
    EXPECT_NEAR(first.P1.X, DefinitionOrigin.X - 0.2, 1e-3) << "only the horizontal order was given";
    const std::string after = PayloadText(Ref<IMapObject>(D.Obj()));
    D.Undo();
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), before);
    D.Redo();
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), after);
  });
}

TEST_F(EditorTools, TheTransformationAndTheDuplicationTypedInTheirToolbarAreUndoSteps) {
  StorePoint(6, {DefLine({{0.1, 0}, {0.5, 0}}), DefLine({{-0.5, 0.5}, {-0.1, 0.5}})});
  Edit(134, 6, [&](TObjDefDlg& D) {
    auto* bar = dynamic_cast<TTBGrfTran*>(D.GUI()->FindToolBar(TTBGrfTran::StaticClassName));
    ASSERT_NE(bar, nullptr);
    // Typed into a box of the toolbar, which takes the text as its value as it does when the
    // user leaves it; Enter in the map then accepts the mode.
    auto type = [](QDoubleSpinBox* W, const QString& Text) {
      QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(W, Text);
      W->interpretText();
    };
    const std::string before = PayloadText(Ref<IMapObject>(D.Obj()));
    Click(D, Pixel(D, At(0.3, 0)));
    ASSERT_EQ(D.Selection(), (std::vector<int>{0}));
    D.ExecuteAction(dbaTran);
    ASSERT_EQ(D.OMD()->ActiveMode(), omGrfTran);
    EXPECT_EQ(D.JustEdited(), (std::vector<int>{0}));
    D.GUI()->RefreshControls();
    D.GUI()->UpdateControls();
    type(bar->Box("ZoomYEdi"), "200");
    Enter(D);
    EXPECT_NE(D.OMD()->ActiveMode(), omGrfTran);
    EXPECT_TRUE(D.JustEdited().empty());
    EXPECT_EQ(D.UndoCaption(), "transformace");
    const TMapRectF grown = Bounds(D, 0);
    EXPECT_NEAR(std::abs(grown.P2.Y - grown.P1.Y), 0.8, 1e-3) << "twice as long along Y";
    const std::string transformed = PayloadText(Ref<IMapObject>(D.Obj()));
    D.Undo();
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), before);
    D.Redo();
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), transformed);

    // A stretched duplicate is added, and becomes the selection.
    D.SetSelection({1});
    D.ExecuteAction(dbaDuplicate);
    ASSERT_EQ(D.OMD()->ActiveMode(), omGrfTran);
    D.GUI()->RefreshControls();
    D.GUI()->UpdateControls();
    type(bar->Box("ZoomYEdi"), "200");
    Enter(D);
    ASSERT_EQ(D.Obj()->FetchObjectCount(), 3);
    EXPECT_EQ(D.Selection(), (std::vector<int>{2}));
    EXPECT_EQ(D.UndoCaption(), "duplikace");
    const TMapRectF copy = Bounds(D, 2), source = Bounds(D, 1);
    EXPECT_NEAR(std::abs(copy.P2.Y - copy.P1.Y), 2 * std::abs(source.P2.Y - source.P1.Y), 1e-3);
    D.Undo();
    EXPECT_EQ(D.Obj()->FetchObjectCount(), 2);
    EXPECT_EQ(PayloadText(Ref<IMapObject>(D.Obj())), transformed);
  });
}

TEST_F(EditorTools, APointTypedInThePreciseInputIsAVertexFromTheDefinitionsOrigin) {
  StorePoint(2, {});
  Edit(134, 2, [&](TObjDefDlg& D) {
    auto* input = dynamic_cast<TTwPrecissionInput*>(D.GUI()->FindToolWindow(TTwPrecissionInput::StaticClassName));
    ASSERT_NE(input, nullptr);
    UserStore->WriteInteger("Forms\\TObjDefPointDlg", "ActiveKind", 2);
    D.ExecuteAction(dbaCreate);
    ASSERT_EQ(D.OMD()->ActiveMode(), omEditLine);
    Click(D, Pixel(D, At(-0.5, 0.2)));
    // The window reads the mode's point in the definition's own metres.
    input->SetKind(pikRelative);
    input->UpdateControls();
    EXPECT_NEAR(input->AC().Y, -0.5, 0.05);
    EXPECT_NEAR(input->AC().X, 0.2, 0.05);
    const TMapCoordF clicked = input->AC();
    auto type = [](QLineEdit* E, const QString& Text) {
      E->setFocus();
      QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(E, Qt::Key_Delete);
      QTest::keyClicks(E, Text);
    };
    type(input->edtA, "0,75");
    type(input->edtB, "-0,5");
    input->UpdateControls();
    ASSERT_TRUE(input->A_PIMake->isEnabled()) << input->Refusal();
    input->A_PIMake->trigger();
    Enter(D);
    ASSERT_EQ(D.Obj()->FetchObjectCount(), 1);
    Ref<IGrfLine> line = QueryInterface<IGrfLine>(D.Obj()->GetObjects(0));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->GetCoordCount(0), 2);
    const TMapCoordF typed = line->GetCoord(0, 1);
    EXPECT_NEAR(typed.Y - DefinitionOrigin.Y, clicked.Y + 0.75, 1e-6);
    EXPECT_NEAR(typed.X - DefinitionOrigin.X, clicked.X - 0.5, 1e-6);
  });
}

// A toolbar another unit brings: it is made by its factory and named as that unit names it.
class TBroughtBar : public TMapGUIToolBar {
public:
  explicit TBroughtBar(QWidget* Owner, const char* Name) : TMapGUIToolBar(Owner), FName(Name) {}
  const char* ClassName() const override { return FName; }

private:
  const char* FName;
};

class TBroughtMode : public TOperatingMode {
public:
  TBroughtMode(TOperatingModeType Mode, TDBAction Action) : TOperatingMode(Mode, Action) {}
};

TEST_F(EditorTools, TheEditorCarriesTheFrameworksToolsAndThoseAnotherUnitBrings) {
  StorePoint(3, {DefLine({{0, 0}, {0.1, 0}})});
  // Without the units of the main tools, geodetic and offset-line toolbars: none of them, and
  // their modes do not start.
  Edit(134, 3, [&](TObjDefDlg& D) {
    for (const char* name : {TTBGrfAlign::StaticClassName, TtbGrfEdit::StaticClassName,
                             TTbGrfAttributes::StaticClassName, "TTBGrfTran", "TTbObjectTool", "TTbActiveKind"})
      EXPECT_NE(D.GUI()->FindToolBar(name), nullptr) << name;
    for (const char* name : {"TTbMain", "TtbGeodetic", "TTbEquidistantLine"})
      EXPECT_EQ(D.GUI()->FindToolBar(name), nullptr) << name;
    EXPECT_NE(D.GUI()->FindToolWindow(TTwPrecissionInput::StaticClassName), nullptr);
    EXPECT_FALSE(D.OMD()->ModeActivate(omGeodetic));
    EXPECT_EQ(D.OMD()->ActiveMode(), omGrfSelect);
  });
  for (const char* name : {"TTbMain", "TtbGeodetic", "TTbEquidistantLine"})
    DefEditorTools().ToolBars[name] = [name](QWidget* Owner) -> TMapGUIToolBar* { return new TBroughtBar(Owner, name); };
  DefEditorTools().Modes[omGeodetic] = ModeClass<TBroughtMode>("TBroughtMode");
  Edit(134, 3, [&](TObjDefDlg& D) {
    for (const char* name : {"TTbMain", "TtbGeodetic", "TTbEquidistantLine"})
      EXPECT_NE(D.GUI()->FindToolBar(name), nullptr) << name;
    const std::vector<std::string>& order = DefEditorToolBarOrder();
    std::vector<std::string> registered;
    for (const std::string& n : D.GUI()->RegisteredToolBars())
      if (std::find(order.begin(), order.end(), n) != order.end()) registered.push_back(n);
    EXPECT_EQ(registered, order) << "every toolbar in the editor's order";
    EXPECT_TRUE(D.OMD()->ModeActivate(omGeodetic));
    EXPECT_EQ(D.OMD()->ActiveMode(), omGeodetic);
  });
  EXPECT_TRUE(A.HoldsMainManagers());
}

TEST_F(EditorTools, TheSelectionCommandOfTheModesMenuReturnsFromTheDropper) {
  StorePoint(5, {DefLine({{0, 0}, {0.1, 0}})});
  Edit(134, 5, [&](TObjDefDlg& D) {
    QAction* select = nullptr;
    for (QAction* a : D.GUI()->MainMenuBar()->MenuBar()->actions())
      if (a->menu())
        for (QAction* e : a->menu()->actions())
          if (e->objectName() == "A_GrfSelectMode") select = e;
    ASSERT_NE(select, nullptr) << "the command is in the editor's modes menu";
    auto update = [&] {
      D.GUI()->RefreshControls();
      D.GUI()->UpdateControls();
    };
    // While the dropper works the selection waits beneath it and the command cannot start.
    D.ExecuteAction(dbaDropper);
    ASSERT_EQ(D.OMD()->ActiveMode(), omDropper);
    update();
    EXPECT_FALSE(select->isEnabled());
    Escape(D);
    // From a view mode the command ends it and selects again.
    ASSERT_TRUE(D.OMD()->ModeActivate(omZoom));
    update();
    ASSERT_TRUE(select->isEnabled());
    select->trigger();
    EXPECT_EQ(D.OMD()->ActiveMode(), omGrfSelect);
    EXPECT_EQ(D.OMD()->RunningModes() & ModeBit(omZoom), 0u);
    EXPECT_TRUE(select->isChecked());
  });
}

TEST_F(EditorTools, TheDropperShowsItsCursorForEachState) {
  StorePoint(4, {DefLine({{-0.5, 0}, {0.5, 0}}), DefLine({{-0.5, 0.5}, {0.5, 0.5}})});
  Edit(134, 4, [&](TObjDefDlg& D) {
    auto shown = [&](const char* Name) {
      const QImage now = D.MapWindow()->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return now == DropperCursorImage(Name);
    };
    auto move = [&](const TMapCoordF& P, Qt::MouseButtons Held, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
      Mouse(D, QEvent::MouseMove, Pixel(D, P), Qt::NoButton, Held, Mods);
    };
    auto dropper = [&] { return dynamic_cast<TOmMyDropper*>(D.OMD()->GetRunningMode(omDropper).get()); };
    D.ExecuteAction(dbaDropper);
    ASSERT_NE(dropper(), nullptr);
    EXPECT_TRUE(shown("CUR_DROPPER")) << "shown as the mode starts";
    struct TStep {
      const char* What;
      std::function<void()> Do;
      const char* Cursor;
    };
    const std::vector<TStep> steps = {
        {"over an object", [&] { move(At(0, 0), Qt::NoButton); }, "CUR_DROPPERSELECT"},
        {"over nothing", [&] { move(At(0, -0.7), Qt::NoButton); }, "CUR_DROPPER"},
        {"over nothing with Shift", [&] { move(At(0, -0.7), Qt::NoButton, Qt::ShiftModifier); }, "CUR_FILLER"},
        {"over an object with Shift", [&] { move(At(0, 0.5), Qt::NoButton, Qt::ShiftModifier); }, "CUR_FILLERSELECT"},
        {"over an object again", [&] { move(At(0, 0), Qt::NoButton); }, "CUR_DROPPERSELECT"},
        {"pressed on an object",
         [&] { Mouse(D, QEvent::MouseButtonPress, Pixel(D, At(0, 0)), Qt::LeftButton, Qt::LeftButton); },
         "CUR_DROPPERDROP"},
        {"dragged off it", [&] { move(At(0, 0.5), Qt::LeftButton); }, "CUR_DROPPER"},
        {"back on it", [&] { move(At(0, 0), Qt::LeftButton); }, "CUR_DROPPERDROP"},
        {"released on it",
         [&] { Mouse(D, QEvent::MouseButtonRelease, Pixel(D, At(0, 0)), Qt::LeftButton, Qt::NoButton); },
         "CUR_DROPPERSELECT"},
        {"pressed with Shift",
         [&] {
           Mouse(D, QEvent::MouseButtonPress, Pixel(D, At(0, 0.5)), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
         },
         "CUR_FILLERFILL"},
        {"dragged off with Shift", [&] { move(At(0, -0.7), Qt::LeftButton, Qt::ShiftModifier); }, "CUR_FILLER"},
    };
    for (const TStep& s : steps) {
      s.Do();
      ASSERT_NE(dropper(), nullptr) << s.What;
      EXPECT_EQ(dropper()->CursorName(), s.Cursor) << s.What;
      EXPECT_TRUE(shown(s.Cursor)) << s.What;
    }
    Mouse(D, QEvent::MouseButtonRelease, Pixel(D, At(0, -0.7)), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    // Every state has a picture of its own.
    std::vector<QImage> pictures;
    for (const std::string& n : DropperCursorNames()) {
      const QImage img = DropperCursorImage(n);
      ASSERT_FALSE(img.isNull()) << n;
      for (const QImage& other : pictures) EXPECT_NE(img, other) << n;
      pictures.push_back(img);
    }
    // The mode ends: the panel's ordinary cursor comes back.
    D.OMD()->ModeDeactivate(omDropper);
    EXPECT_EQ(D.MapWindow()->cursor().shape(), Qt::ArrowCursor);
  });
}

}  // namespace
}  // namespace korvi
