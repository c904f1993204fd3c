// The text editing mode driven by real mouse events on a map window through the dispatcher: the
// three stages of a new text, the hover test over the frame's grips in both sub-modes, moving,
// rotating, resizing and the alternative end drags (a text whose start and end coincide stays
// whole), snapping, the property writers of the creation toolbar, clipboard, clearing and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <numbers>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/O_EditText.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "modes/tests/OmdTestKit.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjPoint.h"

namespace korvi::edittest::texttest {
namespace {

constexpr double Pi = std::numbers::pi;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }
TMapCoordF Mid(const TMapCoordF& A, const TMapCoordF& B) { return TMapCoordF{(A.Y + B.Y) / 2, (A.X + B.X) / 2}; }

class EditTextTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    O = OnScreen(TMapCoordF{737500, 1042500});
    Px = PixelSize();
  }
  TMapCoordF At(double NY, double NX) { return TMapCoordF{O.Y + NY * Px, O.X + NX * Px}; }
  Ref<TOMEditText> StartNew() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditText, static_cast<TDBAction>(1)));
    auto mode = Running<TOMEditText>(omEditText);
    mode->PutCallBack(CallBack());
    mode->SetAllowEditAttributes(true);
    return mode;
  }
  // "Lípa" 30 px high at the view's centre, as the edit command starts it.
  Ref<TOMEditText> Start(float Rotation = 0, bool Attributes = true) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditText, static_cast<TDBAction>(2)));
    auto mode = Running<TOMEditText>(omEditText);
    Ref<TObjText> t(new TObjText());
    t->SetLayerType(ltGrf);
    t->SetIdt(TGrfIdt::Make(4, 3, 0, 4));
    t->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
    t->SetOrigin(O);
    t->SetText("Lípa");
    t->SetRotation(Rotation);
    TTextDisplay d = t->TextDisplay();
    d.Height = TMapSize{30 * Px, muMeter};
    t->SetTextDisplay(d);
    mode->SetGrfObject(Ref<IGrfObject>(t));
    mode->PutCallBack(CallBack());
    mode->SetAllowEditAttributes(Attributes);
    mode->SetAllowAcceptObject(true);
    mode->StartMemory();
    PaintModes();
    return mode;
  }
  static Ref<IGrfText> Edited(const Ref<TOMEditText>& Mode) { return QueryInterface<IGrfText>(Mode->FetchGrfObject()); }
  void Hover(const TMapCoordF& P, Qt::KeyboardModifiers Mods = Qt::NoModifier) { MoveTo(P, Qt::NoButton, Mods); }
  bool SameImage(const QCursor& A, const QCursor& B) { return A.pixmap().toImage() == B.pixmap().toImage(); }
  void SetTrim(bool Value) {
    TOMDCfg cfg = Dispatcher->Cfg();
    cfg.Trim = Value;
    Dispatcher->SetCfg(cfg);
  }
  void End() {
    SetSilentMode(true);
    auto mode = Running<TOMEditText>(omEditText);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditText));
  }
  // The point a frame point falls on (what the mode receives at that pixel).
  TMapCoordF Grip(const Ref<TOMEditText>& Mode, int Index) {
    const TDynCoordFArray& f = Mode->Frame();
    return Index % 2 == 0 ? f[static_cast<std::size_t>(Index / 2)]
                          : Mid(f[static_cast<std::size_t>(Index / 2)], f[static_cast<std::size_t>(Index / 2 + 1)]);
  }

  TMapCoordF O;
  double Px = 1;
};

TEST_F(EditTextTest, ANewTextAsksForItsOriginThenItsStringAndIsAcceptedOnlyWithBoth) {
  auto mode = StartNew();
  Hover(At(10, 10));
  EXPECT_EQ(mode->Hint(), "umístit výchozí bod textu");
  EXPECT_TRUE(SameImage(Window->cursor(), MapCursor("CUR_CROSS")));
  EXPECT_FALSE(mode->IsActiveRect());
  Click(O);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O));
  EXPECT_EQ(MapPointText(mode->ActiveCoord()), MapPointText(O));
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint}));
  EXPECT_EQ(mode->MemoryIndex(), 2) << "the press and the release record a step each";
  Hover(At(40, 40));
  EXPECT_EQ(mode->Hint(), "zadejte text");
  EXPECT_TRUE(SameImage(Window->cursor(), QCursor()));
  // Without a string only the dispatcher's mark of the active point is drawn: no frame, no grips.
  const auto bare = PaintModes();
  for (const TDrawn& d : bare->Drawn) {
    EXPECT_EQ(d.What, "point");
    EXPECT_EQ(d.Type, ptStar);
    EXPECT_LT(Dist(d.At, O), 1e-9);
  }
  EXPECT_FALSE(mode->CanAccept());
  mode->PutText("Lípa");
  EXPECT_EQ(mode->UndoCaption(), "zadat text");
  EXPECT_EQ(mode->FetchText(), "Lípa");
  EXPECT_TRUE(mode->CanAccept());
  PaintModes();
  EXPECT_EQ(mode->Frame().size(), 5u);
  std::vector<std::string> captions;
  while (mode->CanUndo()) {
    captions.insert(captions.begin(), mode->UndoCaption());
    Dispatcher->Undo();
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"umístit výchozí bod textu", "umístit výchozí bod textu", "zadat text"}));
  EXPECT_FALSE(mode->IsActiveRect());
}

TEST_F(EditTextTest, TheHoverTestOffersTheGripsOfTheFrameInBothSubModes) {
  auto mode = Start();
  ASSERT_EQ(mode->Frame().size(), 5u);
  const TDynCoordFArray f = mode->Frame();
  struct TCase {
    const char* Name;
    TEditTextMode Sub;
    TMapCoordF P;
    bool Shift;
    TETMovingMode Hit;
    int Grip;
    const char* Hint;
    const char* Cursor;  // nullptr: the default cursor
  };
  const TCase cases[] = {
      {"origin", etmBasic, O, false, TETMovingMode::mmOrigin, 0, "posunout střed textu", "CUR_CROSSSELECT"},
      {"corner 6", etmBasic, f[3], false, TETMovingMode::mmDiamond, 6, "změnit velikost textu", "CUR_TRANNWSE"},
      {"corner 6 with Shift", etmBasic, f[3], true, TETMovingMode::mmSkew, 6, "změnit velikost textu (zachovat střed)",
       "CUR_TRANNWSE"},
      {"side 1 stretches the height", etmBasic, Mid(f[0], f[1]), false, TETMovingMode::mmDiamond, 1,
       "natáhnout text do výšky", "CUR_TRANNS"},
      {"side 3 stretches the width", etmBasic, Mid(f[1], f[2]), false, TETMovingMode::mmDiamond, 3,
       "natáhnout text do šířky", "CUR_TRANWE"},
      {"side 3 with Shift skews", etmBasic, Mid(f[1], f[2]), true, TETMovingMode::mmSkew, 3, "zkosit text",
       "CUR_SLOPENS"},
      {"inside", etmBasic, Mid(Mid(f[0], f[2]), Mid(f[0], f[1])), false, TETMovingMode::mmMove, 0, "posunout text",
       "CUR_CROSSMOVE"},
      {"outside", etmBasic, At(-150, -150), false, TETMovingMode::mmRotation, 0, "natočit text", "CUR_CROSSROT"},
      {"start of the text", etmAlter, f[2], false, TETMovingMode::mmAlter1, 0, "posun počátku textu", "CUR_CROSSSELECT"},
      {"end of the text with Shift", etmAlter, f[3], true, TETMovingMode::mmShiftAlter2, 0, "posun konce textu",
       "CUR_CROSSSELECT"},
      {"nothing to move in the other sub-mode", etmAlter, Mid(f[0], f[2]), false, TETMovingMode::mmNone, 0, "",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    mode->SetMode(c.Sub);
    PaintModes();
    Hover(c.P, c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
    std::string hint;
    int grip = -1;
    EXPECT_EQ(mode->HitTest(Window, OnScreen(c.P), c.Shift, hint, grip), c.Hit);
    if (c.Hit == TETMovingMode::mmDiamond || c.Hit == TETMovingMode::mmSkew) {
      EXPECT_EQ(grip, c.Grip);
    }
    EXPECT_EQ(mode->Hint(), c.Hint);
    EXPECT_TRUE(SameImage(Window->cursor(), c.Cursor ? MapCursor(c.Cursor) : QCursor()));
  }
  // Without the right to edit attributes the grips are not offered: a corner moves or rotates.
  End();
  mode = Start(0, false);
  std::string hint;
  int grip = -1;
  const TDynCoordFArray& f2 = mode->Frame();
  const TMapCoordF nearCorner = InterpolateCoord(f2[3], Mid(f2[0], f2[2]), 0.05);
  ASSERT_LT(Dist(nearCorner, f2[3]), 5 * Px);
  EXPECT_EQ(mode->HitTest(Window, nearCorner, false, hint, grip), TETMovingMode::mmMove);
}

TEST_F(EditTextTest, DragsMoveRotateAndResizeTheTextOnRelease) {
  SetTrim(false);
  struct TCase {
    const char* Name;
    int From;  // -1: the origin, -2: inside, -3: outside, else a grip
    double DY, DX;
    const char* Caption;
    const char* Status;
  };
  const TCase cases[] = {
      {"origin follows the pointer", -1, 13, -21, "posunout střed textu", "posunout střed o "},
      {"inside moves by the offset", -2, -17, 9, "posunout text", "posunout o "},
      {"outside rotates about the origin", -3, 40, 0, "natočit text", "natočit na "},
      {"corner keeps the opposite corner", 0, -20, -30, "změnit velikost textu", "výška na "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start();
    const TDynCoordFArray f = mode->Frame();
    const TMapCoordF from = c.From == -1 ? O
                            : c.From == -2 ? Mid(Mid(f[0], f[2]), Mid(f[0], f[1]))
                            : c.From == -3 ? At(-150, -150)
                                           : Grip(mode, c.From);
    const TMapCoordF to{from.Y + c.DY * Px, from.X + c.DX * Px};
    Gui->Status.clear();
    Press(from);
    MoveTo(to);
    EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(O)) << "only the copy changes";
    EXPECT_EQ(Gui->Status.rfind(c.Status, 0), 0u) << Gui->Status;
    Release(to);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    Ref<IGrfText> t = Edited(mode);
    PaintModes();
    const TDynCoordFArray g = mode->Frame();
    switch (c.From) {
      case -1: EXPECT_EQ(MapPointText(t->Origin()), MapPointText(OnScreen(to))); break;
      case -2: {
        const TMapCoordF a = OnScreen(from), b = OnScreen(to);
        EXPECT_NEAR(t->Origin().Y, O.Y + b.Y - a.Y, 1e-6);
        EXPECT_NEAR(t->Origin().X, O.X + b.X - a.X, 1e-6);
        break;
      }
      case -3: {
        EXPECT_EQ(MapPointText(t->Origin()), MapPointText(O));
        EXPECT_NEAR(t->Rotation(), NormalizeAngle(Angle3Points(OnScreen(from), O, OnScreen(to), true)), 1e-4);
        break;
      }
      default:
        ASSERT_EQ(g.size(), 5u);
        // The frame follows the font's measures, exact to a fraction of a pixel.
        EXPECT_LT(Dist(g[2], f[2]), 0.5 * Px) << "the opposite corner stays";
        EXPECT_GT(t->TextDisplay().Height.Size, 30 * Px) << "the text grew";
        break;
    }
    End();
  }
}

TEST_F(EditTextTest, TheEndDragsScaleOrStretchFromTheFixedEnd) {
  SetTrim(false);
  struct TCase {
    const char* Name;
    bool Shift;
  };
  for (const TCase& c : {TCase{"plain: scaled and turned", false}, TCase{"with Shift: the height stays", true}}) {
    SCOPED_TRACE(c.Name);
    auto mode = Start();
    mode->SetMode(etmAlter);
    PaintModes();
    const TDynCoordFArray f = mode->Frame();
    const double height = Edited(mode)->TextDisplay().Height.Size;
    const double length = Dist(f[2], f[3]);
    // The end is dragged to half again the length, turned by a quarter of a right angle.
    const double a = DirectionAngle(f[2], f[3], true) + Pi / 8;
    const TMapCoordF to = OnScreen(TMapCoordF{f[2].Y + 1.5 * length * std::sin(a), f[2].X + 1.5 * length * std::cos(a)});
    const Qt::KeyboardModifiers mods = c.Shift ? Qt::ShiftModifier : Qt::NoModifier;
    Press(f[3], mods);
    MoveTo(to, Qt::LeftButton, mods);
    Release(to, mods);
    EXPECT_EQ(mode->UndoCaption(), "posun konce textu");
    PaintModes();
    const TDynCoordFArray g = mode->Frame();
    ASSERT_EQ(g.size(), 5u);
    // The frame follows the font's measures, exact to a fraction of a pixel.
    EXPECT_LT(Dist(g[2], f[2]), 0.5 * Px) << "the start stays";
    EXPECT_NEAR(Dist(g[2], g[3]), Dist(f[2], to), 0.5 * Px) << "the end lies at the pointer's distance";
    EXPECT_NEAR(DirectionAngle(g[2], g[3], true), DirectionAngle(f[2], to, true), 1e-3);
    const double h = Edited(mode)->TextDisplay().Height.Size;
    if (c.Shift)
      EXPECT_NEAR(h, height, 1e-6 * height);
    else
      EXPECT_NEAR(h, height * Dist(f[2], to) / length, 1e-3 * height);
    End();
  }
  // A text of no length has its start on its end: dragging it leaves the text whole.
  auto mode = Start();
  mode->PutProportion(0);
  mode->SetMode(etmAlter);
  PaintModes();
  const TDynCoordFArray f = mode->Frame();
  ASSERT_EQ(f.size(), 5u);
  if (Dist(f[2], f[3]) < 0.0001) {
    // With the pointer near both ends the end is taken.
    std::string hint;
    int grip = 0;
    EXPECT_EQ(mode->HitTest(Window, f[3], false, hint, grip), TETMovingMode::mmAlter2);
    EXPECT_EQ(hint, "posun konce textu");
    const TTextDisplay before = Edited(mode)->TextDisplay();
    Press(f[3]);
    MoveTo(At(60, 60));
    Release(At(60, 60));
    Ref<IGrfText> t = Edited(mode);
    EXPECT_EQ(MapPointText(t->Origin()), MapPointText(O));
    EXPECT_EQ(t->Rotation(), 0.0f);
    EXPECT_EQ(t->TextDisplay().Height.Size, before.Height.Size);
    EXPECT_TRUE(std::isfinite(t->TextDisplay().Proportion));
  } else {
    ADD_FAILURE() << "a text of proportion 0 was expected to have no length";
  }
}

TEST_F(EditTextTest, TrimmedRotationSnapsToQuarterTurns) {
  SetTrim(true);
  auto mode = Start();
  const TMapCoordF from = At(-150, 0);
  // Nearly a quarter turn about the origin.
  const double a = DirectionAngle(O, from, true) + Pi / 2 - 0.02;
  const double r = Dist(O, from);
  const TMapCoordF to{O.Y + r * std::sin(a), O.X + r * std::cos(a)};
  Drag(from, to);
  const double got = Edited(mode)->Rotation();
  EXPECT_NEAR(std::remainder(got, Pi / 2), 0.0, 1e-6) << got;
  EXPECT_GT(got, 0.1);
}

TEST_F(EditTextTest, WritersRecordNamedStepsAndUndoBringsTheSubModeBack) {
  auto mode = Start();
  const std::string deg = AngleToStr(afDeg, 1, true, Pi / 4);
  struct TCase {
    std::function<void()> Write;
    std::string Caption;
    std::function<bool()> Holds;
  };
  const TCase cases[] = {
      {[&] { mode->SetRotation(static_cast<float>(Pi / 4)); }, "natočit na " + deg,
       [&] { return std::fabs(mode->GetRotation() - Pi / 4) < 1e-6; }},
      {[&] { mode->PutText("Javor"); }, "zadat text", [&] { return mode->FetchText() == "Javor"; }},
      {[&] { mode->PutProportion(1.25f); }, "protažení o 125%", [&] { return mode->FetchProportion() == 1.25f; }},
      {[&] { mode->SetSkew(0.125f); }, "zkosení o " + FormatNumber(12.5, 3, false) + "%", [&] { return mode->GetSkew() == 0.125f; }},
  };
  int steps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    c.Write();
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(mode->MemoryIndex(), ++steps);
    EXPECT_TRUE(c.Holds());
  }
  // Writing the values the text already has records nothing.
  mode->PutText("Javor");
  mode->PutProportion(1.25f);
  mode->SetSkew(0.125f);
  mode->SetRotation(mode->GetRotation());
  EXPECT_EQ(mode->MemoryIndex(), steps);
  mode->SetMode(etmAlter);
  EXPECT_EQ(mode->MemoryIndex(), steps) << "the sub-mode records nothing";
  mode->PutText("Dub");
  mode->SetMode(etmBasic);
  Dispatcher->Undo();
  EXPECT_EQ(mode->GetMode(), etmBasic) << "the step before the text was recorded in the basic sub-mode";
  Dispatcher->Redo();
  EXPECT_EQ(mode->GetMode(), etmAlter);
}

TEST_F(EditTextTest, SnapsClipboardAndClearing) {
  auto mode = Start();
  const TSnapInfo on{ltGrf, "applic\\trees", TGrfIdt::Make(1, 1, 0, 9), TMapCoordF{}};
  mode->SnapTo(Window, At(12.5, -7.25), stPrecissionInput, on);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(At(12.5, -7.25)));
  EXPECT_EQ(mode->MovingMode(), TETMovingMode::mmNone);
  App->RefuseSnap = true;
  mode->SnapTo(Window, At(40, 40), stClick, on);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(At(12.5, -7.25)));
  App->RefuseSnap = false;
  // Pasting a text takes its origin, rotation and height and keeps the string.
  Ref<TObjText> other(new TObjText());
  other->SetOrigin(At(-30, 30));
  other->SetRotation(1.0f);
  other->SetText("Buk");
  TTextDisplay d = other->TextDisplay();
  d.Height = TMapSize{7, muPoint};
  d.Proportion = 2;
  other->SetTextDisplay(d);
  auto clip = MakeRef<TMapObjects>();
  clip->Add(Ref<IMapObject>(other));
  Sound->Beeps.clear();
  mode->PasteSelect(clip);
  Ref<IGrfText> t = Edited(mode);
  EXPECT_EQ(MapPointText(t->Origin()), MapPointText(other->Origin()));
  EXPECT_FLOAT_EQ(t->Rotation(), 1.0f);
  EXPECT_EQ(t->TextDisplay().Height.Size, 7);
  EXPECT_EQ(t->TextDisplay().Height.Units, muPoint);
  EXPECT_EQ(t->TextDisplay().Proportion, 1.0f);
  EXPECT_EQ(t->Text(), "Lípa");
  EXPECT_EQ(mode->UndoCaption(), "vložit");
  // Any other object gives its origin only.
  auto points = MakeRef<TMapObjects>();
  points->Add(Ref<IMapObject>(TreePoint(At(50, 50))));
  mode->PasteSelect(points);
  EXPECT_EQ(MapPointText(Edited(mode)->Origin()), MapPointText(At(50, 50)));
  EXPECT_FLOAT_EQ(Edited(mode)->Rotation(), 1.0f);
  auto copied = MakeRef<TMapObjects>();
  EXPECT_TRUE(mode->CanCopySelect());
  EXPECT_FALSE(mode->CanCutSelect());
  mode->CopySelect(copied);
  EXPECT_EQ(copied->Count(), 1);
  mode->Clear();
  EXPECT_EQ(mode->UndoCaption(), "vymazat text");
  EXPECT_FALSE(mode->IsActiveRect());
  EXPECT_EQ(mode->FetchText(), "");
  EXPECT_EQ(Sound->Beeps, (std::vector<TBeepType>{btInsertPoint, btInsertPoint, btDeletePoint, btDeletePoint}));
  Hover(At(5, 5));
  EXPECT_EQ(mode->Hint(), "umístit výchozí bod textu");
}

}  // namespace
}  // namespace korvi::edittest::texttest
