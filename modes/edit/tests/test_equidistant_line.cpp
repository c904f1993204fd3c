// The offset-line mode: the lines and strips its parameters build on a source (sides, distances,
// widths, copies, the bevel of a sharp bend), and the mode over the real dispatcher: the undo
// memory of the parameters, the width a level without areas refuses, the configuration kept from
// one run to the next, accepting with the application's check and the creator's callback, the
// question before unaccepted work is dropped, dragging the distance and the width with real mouse
// events, and what it paints.
#include <gtest/gtest.h>

#include <QCursor>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/O_View.h"
#include "modes/edit/O_EquidistantLine.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "ui/R_MapMsg.h"

namespace korvi::edittest {
namespace {

TMapCoordF EqAt(double Y, double X) { return TMapCoordF{Y, X}; }

const TMapCoordF EqA = EqAt(737500, 1042470), EqB = EqAt(737500, 1042530);

// The signed distances of a polyline's points from the source line, rounded to millimetres.
std::set<long> EqOffsets(const TDynCoordFArray& Line, const TMapCoordF& A = EqA, const TMapCoordF& B = EqB) {
  std::set<long> out;
  for (const TMapCoordF& p : Line) out.insert(std::lround(SignedDistanceToLine(p, A, B) * 1000));
  return out;
}

long EqMm(double Metres) { return std::lround(Metres * 1000); }

TEST(BuildEquidistant, SidesDistancesWidthsAndCopiesGiveTheirLinesAndStrips) {
  struct TCase {
    const char* Name;
    TEquidistantPosition Position;
    double Distance, Width;
    int Copies;
    TGrfKind Kind;
    // Per element the signed distances of its points (one for a line, inner and outer for a strip).
    std::vector<std::set<long>> Elements;
    std::vector<std::set<long>> Moving, Widening;
  };
  const TCase cases[] = {
      {"three lines on the left", epLeft, 2, 0, 3, 2, {{EqMm(2)}, {EqMm(4)}, {EqMm(6)}}, {{EqMm(2)}}, {}},
      {"two lines on the right", epRight, 1.5, 0, 2, 2, {{EqMm(-1.5)}, {EqMm(-3)}}, {{EqMm(-1.5)}}, {}},
      {"lines on both sides", epLeftAndRight, 1, 0, 2, 2, {{EqMm(1)}, {EqMm(-1)}, {EqMm(2)}, {EqMm(-2)}}, {{EqMm(1)}, {EqMm(-1)}}, {}},
      {"a centred line is empty", epCenter, 5, 0, 3, 2, {}, {{0}}, {}},
      {"a centred strip", epCenter, 0, 4, 3, 3, {{EqMm(-2), EqMm(2)}}, {}, {{EqMm(-2)}, {EqMm(2)}}},
      {"strips on the left", epLeft, 1, 3, 2, 3, {{EqMm(1), EqMm(4)}, {EqMm(5), EqMm(8)}}, {{EqMm(1)}}, {{EqMm(4)}}},
      {"strips on the right", epRight, 0.5, 2, 1, 3, {{EqMm(-0.5), EqMm(-2.5)}}, {{EqMm(-0.5)}}, {{EqMm(-2.5)}}},
      {"strips on both sides", epLeftAndRight, 1, 3, 2, 3,
       {{EqMm(1), EqMm(4)}, {EqMm(-1), EqMm(-4)}, {EqMm(5), EqMm(8)}, {EqMm(-5), EqMm(-8)}}, {{EqMm(1)}, {EqMm(-1)}}, {{EqMm(4)}, {EqMm(-4)}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TEquidistantBuild b = BuildEquidistant({{EqA, EqB}}, c.Position, c.Distance, c.Width, c.Copies);
    EXPECT_EQ(b.Kind, c.Kind);
    ASSERT_EQ(b.Elements.size(), c.Elements.size());
    for (std::size_t i = 0; i < c.Elements.size(); ++i) {
      EXPECT_EQ(EqOffsets(b.Elements[i]), c.Elements[i]) << i;
      if (c.Kind == 3) {
        // A strip is the width long by the source: its area is the length times its width.
        const double width = std::fabs(*c.Elements[i].rbegin() - *c.Elements[i].begin()) / 1000.0;
        EXPECT_NEAR(ContourArea(b.Elements[i]), 60 * width, 1e-6) << i;
      }
    }
    ASSERT_EQ(b.Moving.size(), c.Moving.size());
    for (std::size_t i = 0; i < c.Moving.size(); ++i) EXPECT_EQ(EqOffsets(b.Moving[i]), c.Moving[i]) << i;
    ASSERT_EQ(b.Widening.size(), c.Widening.size());
    for (std::size_t i = 0; i < c.Widening.size(); ++i) EXPECT_EQ(EqOffsets(b.Widening[i]), c.Widening[i]) << i;
  }
}

TEST(BuildEquidistant, TheRightHandLinesRunBackSoThatTheirOuterSideIsTheirLeft) {
  const TEquidistantBuild lines = BuildEquidistant({{EqA, EqB}}, epLeftAndRight, 1, 0, 1);
  ASSERT_EQ(lines.Elements.size(), 2u);
  ASSERT_EQ(lines.Moving.size(), 2u);
  for (const TLines* set : {&lines.Elements, &lines.Moving}) {
    // The left one runs with the source, the right one against it.
    EXPECT_NEAR((*set)[0].front().X, EqA.X, 1e-9);
    EXPECT_NEAR((*set)[1].front().X, EqB.X, 1e-9);
    // Its outer side (away from the source) is on its own left.
    for (const TDynCoordFArray& l : *set) EXPECT_LT(SignedDistanceToLine(EqAt(737500, 1042500), l[0], l[1]), 0);
  }
  const TEquidistantBuild strips = BuildEquidistant({{EqA, EqB}}, epLeftAndRight, 1, 2, 1);
  ASSERT_EQ(strips.Widening.size(), 2u);
  for (const TDynCoordFArray& l : strips.Widening)
    EXPECT_LT(SignedDistanceToLine(EqAt(737500, 1042500), l[0], l[1]), 0);
}

TEST(BuildEquidistant, ASharpBendIsBevelledAndAnEmptySourceGivesNothing) {
  // Back by less than 15 degrees at the middle vertex.
  const TDynCoordFArray bend{EqAt(737500, 1042470), EqAt(737500, 1042510), EqAt(737503, 1042472)};
  const TEquidistantBuild b = BuildEquidistant({bend}, epLeft, 1, 0, 1);
  ASSERT_EQ(b.Elements.size(), 1u);
  // Two points at the bend instead of one far-away mitre point: every point is 1 m from the source.
  EXPECT_EQ(b.Elements[0].size(), 4u);
  for (const TMapCoordF& p : b.Elements[0]) EXPECT_NEAR(DistanceToPolyline(p, bend), 1, 1e-6);
  // A gentle bend keeps its mitre.
  const TDynCoordFArray gentle{EqAt(737500, 1042470), EqAt(737500, 1042510), EqAt(737520, 1042530)};
  EXPECT_EQ(BuildEquidistant({gentle}, epLeft, 1, 0, 1).Elements[0].size(), 3u);
  const TEquidistantBuild none = BuildEquidistant({{}, {EqA}}, epLeft, 1, 2, 3);
  EXPECT_TRUE(none.Elements.empty());
  EXPECT_TRUE(none.Moving.empty());
  EXPECT_TRUE(none.Widening.empty());
}

// --- the mode ----------------------------------------------------------------------------------

constexpr std::uint16_t EqLawnLevel = 80;

Ref<TObjLine> EqSourceLine(const TDynCoordFArray& Points) {
  auto l = MakeRef<TObjLine>();
  l->SetLayerType(ltGrf);
  l->SetIdt(TGrfIdt::Make(2, EqLawnLevel, 0, 5));
  l->SetTable(TJivFullName::Make("GRFDB", "applic\\lawns", ""));
  l->SetElementCount(1);
  l->SetElementCoords(0, Points);
  l->AppDataAdd("Puvod=obrys");
  return l;
}

class EquidistantModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
  }
  Ref<TOmEquidistantLine> Start(const Ref<IGrfObject>& Source) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEquidistantLine, dbaEquidistant));
    Ref<TOmEquidistantLine> m = Running<TOmEquidistantLine>(omEquidistantLine);
    if (!m) return nullptr;
    m->SetSourceObject(Source);
    m->SetCallBack(CallBack());
    m->SetAllowAcceptObject(true);
    return m;
  }
  static TLines Elements(const Ref<IGrfObject>& O) {
    if (Ref<IObjLine> l = QueryInterface<IObjLine>(O)) return l->Elements();
    if (Ref<IObjArea> a = QueryInterface<IObjArea>(O)) return a->Elements();
    return {};
  }
  std::vector<std::string> UndoCaptions(const Ref<TOmEquidistantLine>& M) {
    std::vector<std::string> out;
    while (M->CanUndo()) {
      out.push_back(M->UndoCaption());
      M->Undo();
    }
    return out;
  }
};

TEST_F(EquidistantModeTest, EachParameterIsAnUndoStepAndTheAcceptedCopyGoesToTheCreator) {
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({EqA, EqB}));
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->DestObject());
  // Centred without a width: an empty line, nothing to clear.
  EXPECT_EQ(m->DestObject()->Kind(), 2);
  EXPECT_TRUE(Elements(m->DestObject()).empty());
  EXPECT_FALSE(m->CanClear());
  m->SetPosition(epLeft);
  m->SetDistance(2);
  m->SetNumberOfCopies(3);
  Ref<IGrfObject> dest = m->DestObject();
  ASSERT_EQ(Elements(dest).size(), 3u);
  EXPECT_EQ(EqOffsets(Elements(dest)[2]), std::set<long>{EqMm(6)});
  // The copy is of the source's level, table and number, and carries its application data.
  EXPECT_EQ(dest->Level(), EqLawnLevel);
  EXPECT_EQ(dest->Number(), 5);
  EXPECT_EQ(dest->Table().TableName, "applic\\lawns");
  EXPECT_EQ(dest->GetAppData("Puvod"), "obrys");
  EXPECT_EQ(m->UndoCaption(), "změnit počet kopií");
  m->Undo();
  EXPECT_EQ(Elements(m->DestObject()).size(), 1u);
  EXPECT_EQ(m->UndoCaption(), "změnit odstup");
  EXPECT_EQ(m->RedoCaption(), "změnit počet kopií");
  m->Redo();
  EXPECT_EQ(Elements(m->DestObject()).size(), 3u);
  // A width makes strips, and a new step after an undo drops the redo tail.
  m->Undo();
  m->SetWidth(1.5);
  EXPECT_FALSE(m->CanRedo());
  EXPECT_EQ(m->DestObject()->Kind(), 3);
  ASSERT_EQ(Elements(m->DestObject()).size(), 1u);
  EXPECT_EQ(EqOffsets(Elements(m->DestObject())[0]), (std::set<long>{EqMm(2), EqMm(3.5)}));

  // The application refuses: its text comes as a warning and the unaccepted work is not dropped
  // silently (the silent question answers no).
  App->RefuseChanges = true;
  Dispatcher->Accept();
  EXPECT_EQ(App->Accepts, std::vector<int>{dbaCreate});
  ASSERT_TRUE(Dispatcher->GetRunningMode(omEquidistantLine));
  EXPECT_TRUE(CallBacks.empty());
  App->RefuseChanges = false;
  Dispatcher->Accept();
  EXPECT_FALSE(Dispatcher->GetRunningMode(omEquidistantLine));
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_EQ(CallBacks[0].Action, dbaEquidistant);
  EXPECT_TRUE(CallBacks[0].Ok);
  ASSERT_TRUE(CallBacks[0].Obj);
  EXPECT_EQ(CallBacks[0].Obj->Kind(), 3);
  EXPECT_EQ(Elements(CallBacks[0].Obj).size(), 1u);
  // The application saw the strip it was asked about.
  ASSERT_EQ(App->AcceptedObjects.size(), 2u);
  EXPECT_EQ(App->AcceptedObjects[1].get(), CallBacks[0].Obj.get());
}

TEST_F(EquidistantModeTest, UnacceptedWorkIsDroppedOnlyWhenTheUserSaysSo) {
  SetSilentMode(false);
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({EqA, EqB}));
  ASSERT_TRUE(m);
  m->SetPosition(epRight);
  m->SetDistance(3);
  MapMsgClear();
  // A yes/no question's "Ne" is its cancel button: the kit's "Zrušit" clicks it. Each question
  // has answers of its own (the boxes may come at one address).
  {
    TMessageAnswers answers;
    answers.Push("Zrušit");
    EXPECT_FALSE(Dispatcher->ModeDeactivate(omEquidistantLine));
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Přerušit tvorbu ekvidistanty?"), std::string::npos);
  }
  EXPECT_TRUE(CallBacks.empty());
  {
    TMessageAnswers answers;
    answers.Push("Ano");
    EXPECT_TRUE(Dispatcher->ModeDeactivate(omEquidistantLine));
    EXPECT_EQ(answers.Texts.size(), 1u);
  }
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_FALSE(CallBacks[0].Ok);
  // Nothing to clear: the mode ends without a question.
  TMessageAnswers answers;
  Ref<TOmEquidistantLine> again = Start(EqSourceLine({EqA, EqB}));
  ASSERT_TRUE(again);
  again->Clear();
  EXPECT_EQ(again->UndoCaption(), "vymazat posuny");
  EXPECT_TRUE(Dispatcher->ModeDeactivate(omEquidistantLine));
  EXPECT_TRUE(answers.Texts.empty());
  SetSilentMode(true);
}

TEST_F(EquidistantModeTest, TheParametersOfOneRunAreTheStartOfTheNext) {
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({EqA, EqB}));
  ASSERT_TRUE(m);
  m->SetPosition(epLeftAndRight);
  m->SetDistance(2.5);
  m->SetWidth(1.25);
  m->SetNumberOfCopies(4);
  m->SetAllowAcceptObject(false);
  Dispatcher->Accept();
  ASSERT_FALSE(Dispatcher->GetRunningMode(omEquidistantLine));
  Ref<TOmEquidistantLine> next = Start(EqSourceLine({EqA, EqB}));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetPosition(), epLeftAndRight);
  EXPECT_DOUBLE_EQ(next->GetDistance(), 2.5);
  EXPECT_DOUBLE_EQ(next->GetWidth(), 1.25);
  EXPECT_EQ(next->GetNumberOfCopies(), 4);
  // The undo memory starts at them.
  EXPECT_FALSE(next->CanUndo());
  EXPECT_EQ(Elements(next->DestObject()).size(), 8u);
}

TEST_F(EquidistantModeTest, ALevelWithoutAreasTakesNoWidth) {
  struct TCase {
    const char* Name;
    TDroKinds Kinds;
    bool Registered;
    double Width;
  };
  const TCase cases[] = {
      {"lines only", DroKinds({2}), true, 0},
      {"lines and areas", DroKinds({2, 3}), true, 3},
      {"any kind", 0, true, 3},
      {"a level the application does not know", DroKinds({2}), false, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Layer->AppDouble = MakeRef<TEditAppDouble>();
    App = Layer->AppDouble;
    if (c.Registered) {
      App->RegisterLevelSections({{"Zelen", "Zeleň", "applic\\lawns"}});
      TGrfAppLevelRec rec;
      rec.Section = "Zelen";
      rec.Number = EqLawnLevel;
      rec.Name = "Trávník";
      rec.Kinds = c.Kinds;
      App->RegisterLevel(rec);
    }
    Cfg->WriteString("OperatingModes\\TOmEquidistantLine", "Width", "3");
    Ref<TOmEquidistantLine> m = Start(EqSourceLine({EqA, EqB}));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->GetWidth(), c.Width);
    m->SetAllowAcceptObject(false);
    Dispatcher->Accept();
  }
  // Without a source there is nothing to widen.
  Ref<TOmEquidistantLine> m = Start(nullptr);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->GetWidth(), 0);
  EXPECT_FALSE(m->DestObject());
}

TEST_F(EquidistantModeTest, ALineCopyOfAnUndrawnLineIsDrawn) {
  Ref<TObjLine> source = EqSourceLine({EqA, EqB});
  TLineDisplayRec d = source->DisplayRec();
  d.LineMode = dmNone;
  source->SetDisplayRec(d);
  Ref<TOmEquidistantLine> m = Start(source);
  ASSERT_TRUE(m);
  m->SetPosition(epLeft);
  m->SetDistance(1);
  Ref<IObjLineDisplay> copy = QueryInterface<IObjLineDisplay>(m->DestObject());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->DisplayRec().LineMode, dmStandard);
}

TEST_F(EquidistantModeTest, DraggingAMovedLineChangesTheDistanceAndCrossingTheSourceChangesTheSide) {
  // The source lies on pixel centres, so that the pointer can come back onto it exactly.
  const TMapCoordF a = OnScreen(EqA), b = OnScreen(EqAt(EqA.Y, EqB.X));
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({a, b}));
  ASSERT_TRUE(m);
  m->SetPosition(epLeft);
  m->SetDistance(4);
  const int steps = m->MemoryIndex();
  // Hovering over the moved line: its cursor and hint; beside it nothing.
  const TMapCoordF moved = EqAt(a.Y - 4, 1042500);
  MoveTo(moved, Qt::NoButton);
  EXPECT_EQ(m->Hint(), "změnit odstup");
  MoveTo(EqAt(a.Y - 20, 1042500), Qt::NoButton);
  EXPECT_EQ(m->Hint(), "");
  // Across the source to its right: the position follows, the distance stays positive.
  Press(moved);
  EXPECT_EQ(m->EquidistantAction(), eaMoving);
  MoveTo(EqAt(a.Y + 1, 1042500));
  MoveTo(EqAt(a.Y + 3, 1042500));
  Release(EqAt(a.Y + 3, 1042500));
  EXPECT_EQ(m->GetPosition(), epRight);
  EXPECT_NEAR(m->GetDistance(), 3, PixelSize());
  EXPECT_EQ(m->EquidistantAction(), eaNone);
  EXPECT_EQ(m->MemoryIndex(), steps + 1);
  EXPECT_EQ(m->UndoCaption(), "změnit odstup");
  // Released on the source without a width: back to the centre at distance 0.
  const TMapCoordF right = EqAt(a.Y + m->GetDistance(), 1042500);
  Press(right);
  MoveTo(EqAt(a.Y + 1, 1042500));
  MoveTo(a);
  Release(a);
  EXPECT_EQ(m->GetPosition(), epCenter);
  EXPECT_DOUBLE_EQ(m->GetDistance(), 0);
  m->Undo();
  EXPECT_EQ(m->GetPosition(), epRight);
}

TEST_F(EquidistantModeTest, DraggingTheOuterEdgeOfAStripChangesItsWidth) {
  const TMapCoordF a = OnScreen(EqA), b = OnScreen(EqAt(EqA.Y, EqB.X));
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({a, b}));
  ASSERT_TRUE(m);
  m->SetPosition(epLeft);
  m->SetDistance(2);
  m->SetWidth(3);
  const TMapCoordF edge = EqAt(a.Y - 5, 1042490);
  MoveTo(edge, Qt::NoButton);
  EXPECT_EQ(m->Hint(), "změnit šířku");
  Drag(edge, EqAt(a.Y - 7, 1042490));
  EXPECT_NEAR(m->GetWidth(), 5, PixelSize());
  EXPECT_DOUBLE_EQ(m->GetDistance(), 2);
  EXPECT_EQ(m->UndoCaption(), "změnit šířku");
  // Inwards past the inner edge the width stops at 0.
  const TMapCoordF outer = EqAt(a.Y - 2 - m->GetWidth(), 1042490);
  Drag(outer, EqAt(a.Y + 4, 1042490));
  EXPECT_DOUBLE_EQ(m->GetWidth(), 0);
  EXPECT_EQ(m->DestObject()->Kind(), 2);
}

TEST_F(EquidistantModeTest, TheResultIsPaintedWithItsVerticesAndNothingWithoutASource) {
  Ref<TOmEquidistantLine> m = Start(EqSourceLine({EqA, EqAt(737500, 1042500), EqAt(737520, 1042520)}));
  ASSERT_TRUE(m);
  m->SetPosition(epLeftAndRight);
  m->SetDistance(2);
  m->SetWidth(1);
  Ref<TEditCanvas> mc = PaintModes();
  std::vector<TDrawn> blue;
  for (const TDrawn& d : mc->Of("polygon"))
    if (d.Color == 0xFF0000FFu) blue.push_back(d);
  ASSERT_EQ(blue.size(), 2u);
  EXPECT_EQ(blue[0].Width.Size, 0.6);
  EXPECT_EQ(blue[0].Width.Units, muPoint);
  int small = 0, large = 0;
  for (const TDrawn& d : mc->Of("point")) {
    if (d.Color != 0xFFFF0000u || d.Type != ptFullRect) continue;
    small += d.Size == ps3;
    large += d.Size == ps5;
  }
  EXPECT_EQ(large, 2);
  EXPECT_EQ(small, static_cast<int>(Elements(m->DestObject())[0].size() + Elements(m->DestObject())[1].size()));
  m->SetSourceObject(nullptr);
  EXPECT_TRUE(PaintModes()->Drawn.empty());
}

}  // namespace
}  // namespace korvi::edittest
