// The attribute dropper mode driven by real mouse events on a map window through the dispatcher:
// which gestures pick attributes up or pour them (plain, Shift, the right button), on which layers
// and levels, a release away from the pressed object, the hints and cursors, and the Shift of the
// last idle move after a release. The window tells what lies under the pointer from a list of
// fixture objects; the vector layer records the gestures it receives.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "modes/edit/O_Dropper.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/R_MapCursors.h"

namespace korvi::edittest {
namespace {

// A fixture object under the pointer: within two metres of its place.
struct TThing {
  TLayerType Layer;
  std::string Table;
  int Number;
  std::uint16_t Level;
  TMapCoordF At;
};

// A map window that answers the quick information from the fixture objects.
class TQuickWindow : public TMapWindow {
public:
  TQuickWindow(int WinID, QWidget* Parent) : TMapWindow(WinID, Parent) {}
  TSnapInfo QuickInfo(const TMapCoordF& P, const std::vector<TLayerType>& Layers) override {
    for (const TThing& t : Things) {
      if (std::hypot(t.At.Y - P.Y, t.At.X - P.X) > 2) continue;
      for (TLayerType l : Layers)
        if (l == t.Layer) return TSnapInfo{t.Layer, t.Table, TGrfIdt::Make(2, t.Level, 0, t.Number), t.At};
    }
    return {};
  }
  std::vector<TThing> Things;
};

// The vector layer with the dropper's gestures and the map view's naming and identification.
class TDropperLayer : public TEditLayerDouble, public virtual ILayerGrfDropper, public virtual IViewLayer {
public:
  void DropperDrop(const TSnapInfo& Info) override { Calls.push_back("drop " + Text(Info)); }
  void DropperFill(const TSnapInfo& Info) override { Calls.push_back("fill " + Text(Info)); }
  bool IsIdent(int, const TSnapInfo& Info) override { return Info.Idt.Number != Hidden; }
  std::string ObjectName(const TSnapInfo& Info) override { return "strom č. " + std::to_string(Info.Idt.Number); }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
  using TEditLayerDouble::ObjectName;
  static std::string Text(const TSnapInfo& I) {
    return std::to_string(I.Layer) + " " + I.TableName + " " + std::to_string(I.Idt.Number);
  }
  std::vector<std::string> Calls;
  int Hidden = -1;
};

// The reference-files layer: identifies everything and names its objects.
class TRefLayer : public virtual ILayerComm, public virtual IViewLayer, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool IsIdent(int, const TSnapInfo&) override { return true; }
  std::string ObjectName(const TSnapInfo& Info) override { return "podklad " + std::to_string(Info.Idt.Number); }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
};

// Level 7 does not permit the dropper.
class TDropperApp : public TEditAppDouble {
public:
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r = TEditAppDouble::GetLevel(Level);
    if (Level == 7) r.PermitActions.reset(dbaDropper);
    return r;
  }
};

const TMapCoordF A{737490, 1042500}, B{737510, 1042500}, R{737500, 1042520}, L7{737500, 1042480},
    Empty{737520, 1042520};

class DropperModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    Drop = MakeRef<TDropperLayer>();
    Drop->AppDouble = MakeRef<TDropperApp>();
    Layer = Drop;
    App = Drop->AppDouble;
    EditReg->LayerMgr->Layer = Drop;
    EditReg->LayerMgr->Others[ltRef] = MakeRef<TRefLayer>();
    RegisterEditModes(*Dispatcher);
    Quick = new TQuickWindow(1, Main.get());
    Quick->resize(400, 300);
    Quick->show();
    Gui->FList.SetWindow(1, Quick);
    Gui->FList.SetActive(1);
    QApplication::processEvents();
    Quick->GetProjection()->SetClientWidth(400);
    Quick->GetProjection()->SetClientHeight(300);
    Quick->GetProjection()->SetProjection(96, TMapCoordF{737500, 1042500}, 1000, 0);
    Quick->Things = {{ltGrf, "trees", 1, 1, A}, {ltGrf, "trees", 2, 1, B}, {ltRef, "podklad", 9, 1, R},
                     {ltGrf, "trees", 3, 7, L7}};
    Window = Quick;
    ASSERT_TRUE(Dispatcher->ModeActivate(omDropper, dbaDropper));
    Mode = QueryInterface<TOmDropper>(Dispatcher->GetRunningMode(omDropper));
    ASSERT_TRUE(Mode);
  }
  void TearDown() override {
    Gui->FList.SetWindow(1, nullptr);
    delete Quick;
    EditReg->LayerMgr->Others.clear();
    TEditFixture::TearDown();
  }
  Ref<TDropperLayer> Drop;
  TQuickWindow* Quick = nullptr;
  Ref<TOmDropper> Mode;
};

TEST_F(DropperModeTest, GesturesPickUpOrPourOnlyOnThePressedObjectWhereTheyMay) {
  struct TCase {
    const char* Name;
    TMapCoordF Down, Up;
    Qt::KeyboardModifiers Mods;
    Qt::MouseButton Button;
    std::vector<std::string> Calls;
    std::string Hint;
  };
  const std::string general = "Vybrat objekt pro naplnění (shift/pravé tl. přenesení) atributů";
  const std::string grf = std::to_string(ltGrf) + " trees ", ref = std::to_string(ltRef) + " podklad ";
  const TCase cases[] = {
      {"pick up", A, A, Qt::NoModifier, Qt::LeftButton, {"drop " + grf + "1"}, "Naplnit atributy z strom č. 1"},
      {"pick up from the reference files", R, R, Qt::NoModifier, Qt::LeftButton, {"drop " + ref + "9"},
       "Naplnit atributy z podklad 9"},
      {"pour with Shift", B, B, Qt::ShiftModifier, Qt::LeftButton, {"fill " + grf + "2"}, "Přenést atributy do strom č. 2"},
      {"pour with the right button", A, A, Qt::NoModifier, Qt::RightButton, {"fill " + grf + "1"},
       "Přenést atributy do strom č. 1"},
      {"no pouring into the reference files", R, R, Qt::ShiftModifier, Qt::LeftButton, {}, general},
      {"a level without the dropper", L7, L7, Qt::ShiftModifier, Qt::LeftButton, {},
       "Nelze přenést atributy do vrstvy 7 ???"},
      {"released on another object", A, B, Qt::NoModifier, Qt::LeftButton, {}, "Naplnit atributy z strom č. 1"},
      {"nothing there", Empty, Empty, Qt::NoModifier, Qt::LeftButton, {}, general},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Drop->Calls.clear();
    Press(c.Down, c.Mods, c.Button);
    EXPECT_EQ(Mode->Hint(), c.Hint);
    MoveTo(c.Up, c.Button, c.Mods);
    Release(c.Up, c.Mods, c.Button);
    EXPECT_EQ(Drop->Calls, c.Calls);
    EXPECT_EQ(Mode->MovingMode(), TDropperMovingMode::mmNone);
  }
  // An object the window does not identify is nothing to pick.
  Drop->Hidden = 1;
  Drop->Calls.clear();
  Click(A);
  EXPECT_TRUE(Drop->Calls.empty());
  EXPECT_EQ(Mode->Hint(), general);
}

TEST_F(DropperModeTest, CursorsFollowThePressedObjectAndTheLastIdleShift) {
  MoveTo(A, Qt::NoButton);
  EXPECT_EQ(Mode->CursorName(), "CUR_DROPPERSELECT");
  MoveTo(Empty, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(Mode->CursorName(), "CUR_FILLER");
  // Pressed on A, moved over B and back: the gesture holds and completes on A.
  Press(A);
  EXPECT_EQ(Mode->CursorName(), "CUR_DROPPERDROP");
  MoveTo(B);
  EXPECT_EQ(Mode->CursorName(), "CUR_DROPPER");
  MoveTo(A);
  EXPECT_EQ(Mode->CursorName(), "CUR_DROPPERDROP");
  Release(A);
  ASSERT_EQ(Drop->Calls.size(), 1u);
  // After the release the cursor is that of the last idle move's Shift (pouring, over A).
  EXPECT_EQ(Mode->CursorName(), "CUR_FILLERSELECT");
  EXPECT_EQ(Mode->Hint(), "Přenést atributy do strom č. 1");
}

// What the main window shows: each state's own picture with the hot spot on the pipette's or the
// stream's tip, never the arrow.
TEST_F(DropperModeTest, TheMapWindowShowsEachStatesCursor) {
  auto shows = [&](const char* Name) {
    const QCursor c = Quick->cursor();
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << Name;
    EXPECT_EQ(c.hotSpot(), MapCursorHotSpot(Name)) << Name;
    EXPECT_EQ(c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), MapCursorImage(Name))
        << Name;
  };
  MoveTo(Empty, Qt::NoButton);
  shows("CUR_DROPPER");
  MoveTo(A, Qt::NoButton);
  shows("CUR_DROPPERSELECT");
  Press(A);
  shows("CUR_DROPPERDROP");
  Release(A);
  MoveTo(Empty, Qt::NoButton, Qt::ShiftModifier);
  shows("CUR_FILLER");
  MoveTo(A, Qt::NoButton, Qt::ShiftModifier);
  shows("CUR_FILLERSELECT");
  Press(A, Qt::ShiftModifier);
  shows("CUR_FILLERFILL");
}

TEST(DropperSameObject, TablesCompareWithoutLetterCaseAndIdentitiesInAllFields) {
  const TSnapInfo a{ltGrf, "Trees", TGrfIdt::Make(2, 1, 0, 5), {}};
  struct TCase {
    TSnapInfo B;
    bool Same;
  };
  const TCase cases[] = {
      {{ltGrf, "TREES", TGrfIdt::Make(2, 1, 0, 5), TMapCoordF{1, 1}}, true},
      {{ltRef, "Trees", TGrfIdt::Make(2, 1, 0, 5), {}}, false},
      {{ltGrf, "Trees2", TGrfIdt::Make(2, 1, 0, 5), {}}, false},
      {{ltGrf, "Trees", TGrfIdt::Make(3, 1, 0, 5), {}}, false},
      {{ltGrf, "Trees", TGrfIdt::Make(2, 2, 0, 5), {}}, false},
      {{ltGrf, "Trees", TGrfIdt::Make(2, 1, 1, 5), {}}, false},
      {{ltGrf, "Trees", TGrfIdt::Make(2, 1, 0, 6), {}}, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(TOmDropper::SameObject(a, c.B), c.Same) << c.B.TableName;
}

}  // namespace
}  // namespace korvi::edittest
