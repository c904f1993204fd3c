// Grouping, ungrouping, conversion and reduction of the selected objects by the vector layer on
// the embedded engine: the geometry they write against GEOS's geosop on the same objects, and a
// table of the ways out of every command (refusal, cancel, interruption, failed write, exception)
// after which no lock of the command is left and no object is lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "documents/S_DocumentLink.h"
#include "layers/grf/layer/I_OmEquidistantLine.h"
#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "layers/grf/layer/tests/GroupCommandsKit.h"
#include "modes/T_OperatingMode.h"

namespace korvi::grouptest {
namespace {

bool Has(const TGrfIdts& History, const TGrfIdt& I) {
  for (const TGrfIdt& h : History)
    if (SameGrfIdt(h, I)) return true;
  return false;
}

std::vector<std::string> Starting(const std::vector<std::string>& Lines, const std::string& Head) {
  std::vector<std::string> out;
  for (const std::string& l : Lines)
    if (l.rfind(Head, 0) == 0) out.push_back(l);
  return out;
}

// --- grouping -------------------------------------------------------------------------------------

TEST_F(GroupCommands, GroupingMakesOneGroupOfTheMembersWithTheirHistoriesAndTheGeometryGeosGives) {
  SelectIdts({LineIdt(1), LineIdt(2), AreaIdt(4)});
  Layer->Group();
  EXPECT_EQ(Starting(Lines, "confirm: "),
            std::vector<std::string>{"confirm: Tvorba/editace\\Seskupení | Seskupit objekty (3) do skupiny?"});
  EXPECT_TRUE(Starting(Lines, "W: ").empty() && Starting(Lines, "E: ").empty());
  EXPECT_FALSE(Read(LineIdt(1)));
  EXPECT_FALSE(Read(LineIdt(2)));
  EXPECT_FALSE(Read(AreaIdt(4)));
  EXPECT_TRUE(Read(LineIdt(3)));
  EXPECT_EQ(Leaves(), Original);
  ASSERT_EQ(Layer->SelectFile()->Count(), 1);
  Ref<IGrfGroup> group;
  for (const Ref<IGrfObject>& o : All())
    if (o->Kind() == 8 && o->Number() != 5) group = QueryInterface<IGrfGroup>(o);
  ASSERT_TRUE(group);
  EXPECT_TRUE(Layer->SelectFile()->Exists(group->Idt()));
  ASSERT_EQ(group->ObjectCount(), 3);
  for (const TGrfIdt& i : {LineIdt(1), LineIdt(2), AreaIdt(4)}) EXPECT_TRUE(Has(group->IdtHistory(), i)) << GrfIdtText(i);
  EXPECT_EQ(GApp->Log.front(), "begin 21");
  EXPECT_EQ(GApp->Log.back(), "end 21");
  EXPECT_EQ(GApp->Log.size(), 6u) << "three members and the group";
  EXPECT_TRUE(LockedObjects().empty());

  // The group's measures are those of its members as GEOS finds them.
  const std::string area = GroupGeosop("-a \"" + GroupPolygonWkt({AreaRing()}) + "\" -f txt area");
  if (area.empty()) GTEST_SKIP() << "geosop missing";
  EXPECT_NEAR(group->AreaSize(), std::stod(area), 1e-3);
  std::string all = "GEOMETRYCOLLECTION(" + GroupPolygonWkt({AreaRing()});
  for (int n : {1, 2}) all += "," + GroupLineWkt(LinePoints(n));
  all += ")";
  // Its rectangle holds every member, and the rectangle's edges touch them.
  const TMapRectF r = group->Rect(0);
  const TDynCoordFArray box{{std::min(r.P1.Y, r.P2.Y), std::min(r.P1.X, r.P2.X)},
                            {std::max(r.P1.Y, r.P2.Y), std::min(r.P1.X, r.P2.X)},
                            {std::max(r.P1.Y, r.P2.Y), std::max(r.P1.X, r.P2.X)},
                            {std::min(r.P1.Y, r.P2.Y), std::max(r.P1.X, r.P2.X)}};
  EXPECT_EQ(GroupGeosop("-a \"" + GroupPolygonWkt({box}) + "\" -b \"" + all + "\" -f txt covers"), "true");
  const std::string shrunk = GroupGeosop("-a \"" + GroupPolygonWkt({box}) + "\" -f wkt buffer N-0.01");
  EXPECT_EQ(GroupGeosop("-a \"" + shrunk + "\" -b \"" + all + "\" -f txt covers"), "false");
  double length = 0;
  for (int n : {1, 2}) length += std::stod(GroupGeosop("-a \"" + GroupLineWkt(LinePoints(n)) + "\" -f txt length"));
  EXPECT_NEAR(group->LineLength(), length, 1e-3);

  // Undone as one step: the members are back alone and the group is gone.
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "seskupení objektů");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_TRUE(Read(LineIdt(1)));
  EXPECT_TRUE(Read(AreaIdt(4)));
  EXPECT_FALSE(Read(group->Idt()));
  EXPECT_EQ(Leaves(), Original);
}

TEST_F(GroupCommands, TheSearchDistanceOfTheStreetsIsUsedUpAndNeverStoredWithTheGroup) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<IGrfObject> l = f ? f->ObjectReadGrf(LineIdt(2)) : nullptr;
    ASSERT_TRUE(l);
    l->SetAppData("StnDist", "25");
    ASSERT_TRUE(f->ObjectReplace(l, true));
  }
  GApp->StreetLap = rlNearAuto;
  SelectIdts({LineIdt(1), LineIdt(2)});
  Layer->Group();
  Ref<IGrfObject> group;
  for (const Ref<IGrfObject>& o : All())
    if (o->Kind() == 8 && o->Number() != 5) group = o;
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetAppData("StnDist"), "");
  for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID"}) EXPECT_EQ(group->GetAppData(key), "") << key;
}

TEST_F(GroupCommands, GroupingAGroupWithoutKeepingItTakesItsMembersWithTheGroupInTheirHistory) {
  KeepGroups = false;
  SelectIdts({GroupIdt(5), LineIdt(3)});
  Layer->Group();
  EXPECT_EQ(Starting(Lines, "confirm: Tvorba/editace\\Rozpouštění podskupin").size(), 1u);
  EXPECT_FALSE(Read(GroupIdt(5)));
  Ref<IGrfGroup> group;
  for (const Ref<IGrfObject>& o : All())
    if (o->Kind() == 8) group = QueryInterface<IGrfGroup>(o);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->ObjectCount(), 3);
  int fromFive = 0;
  for (const Ref<IGrfObject>& m : group->Members()) {
    EXPECT_NE(m->Kind(), 8) << "no member group stays";
    fromFive += Has(m->IdtHistory(), GroupIdt(5));
  }
  EXPECT_EQ(fromFive, 2);
  EXPECT_EQ(Leaves(), Original);
}

TEST_F(GroupCommands, GroupingStopsAtALevelWithoutGroupsAndWhenEveryObjectIsLockedByAnother) {
  GApp->LevelKinds = 0xFEFE;
  SelectIdts({LineIdt(1), LineIdt(2)});
  Layer->Group();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: Vrstva č. 1 nedovoluje tvorbu objektu druhu Skupina!"});
  GApp->LevelKinds = 0xFFFE;
  Lines.clear();
  for (int n : {1, 2}) ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(n), "cizí", LockNeverExpires, 2));
  Layer->Group();
  EXPECT_EQ(Starting(Lines, "W: ").size(), 2u) << "one line per locked object";
  EXPECT_EQ(CountKind(8), 1) << "no empty group";
  EXPECT_TRUE(GApp->Log.empty()) << "nothing begun";
}

// --- ungrouping -----------------------------------------------------------------------------------

TEST_F(GroupCommands, UngroupingReleasesTheMembersUnderNewIdentitiesWithTheGroupInTheirHistory) {
  SelectIdts({GroupIdt(5)});
  Layer->Ungroup();
  EXPECT_EQ(Starting(Lines, "ask: "), std::vector<std::string>{"ask: Rozložit objekt objekt 5?"});
  EXPECT_FALSE(Read(GroupIdt(5)));
  EXPECT_EQ(Leaves(), Original);
  std::vector<Ref<IGrfObject>> released;
  for (const Ref<IGrfObject>& o : All())
    if (Has(o->IdtHistory(), GroupIdt(5))) released.push_back(o);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(Layer->SelectFile()->Count(), 2);
  for (const Ref<IGrfObject>& o : released) {
    EXPECT_TRUE(Layer->SelectFile()->Exists(o->Idt()));
    EXPECT_TRUE(SameGrfIdt(o->IdtHistory().back(), GroupIdt(5)));
    EXPECT_EQ(o->Level(), 1);
  }
  EXPECT_EQ(Archive_->UndoCaption(), "rozpuštění skupiny");
  EXPECT_TRUE(LockedObjects().empty());
  // The released lines are the members GEOS-equal to what they were.
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(released[0]);
  ASSERT_TRUE(l);
  const TDynCoordFArray pts = l->GetElementCoords(0);
  const int n = std::lround((pts[0].Y - Y0) / 10);
  const std::string eq = GroupGeosop("-a \"" + GroupLineWkt(pts) + "\" -b \"" + GroupLineWkt(LinePoints(n)) + "\" -f txt equals");
  if (eq.empty()) GTEST_SKIP() << "geosop missing";
  EXPECT_EQ(eq, "true");
}

TEST_F(GroupCommands, UngroupingAsksWithTheCountAndKeepsMembersTheLevelDoesNotPermit) {
  SelectIdts({LineIdt(1), LineIdt(2), LineIdt(3), AreaIdt(4), GroupIdt(5)});
  GApp->LevelKinds = 0xFFFA;  // no lines
  Layer->Ungroup();
  EXPECT_EQ(Starting(Lines, "ask: "), std::vector<std::string>{"ask: Rozložit vybrané objekty (5) ?"});
  EXPECT_EQ(Starting(Lines, "W: ").size(), 2u);
  for (const std::string& l : Starting(Lines, "W: "))
    EXPECT_NE(l.find(" vrstva neumožňuje tvorbu tohoto druhu!"), std::string::npos) << l;
  Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(Read(GroupIdt(5)));
  ASSERT_TRUE(g) << "the group stays with the members it could not release";
  EXPECT_EQ(g->ObjectCount(), 2);
  EXPECT_EQ(Leaves(), Original);
  EXPECT_EQ(Layer->SelectFile()->Count(), 0);

  // A selection without groups changes nothing, inside a bracket that still opens and closes.
  GApp->Reset();
  SelectIdts({LineIdt(1), AreaIdt(4)});
  Layer->Ungroup();
  EXPECT_EQ(GApp->Log, (std::vector<std::string>{"begin 22", "end 22"}));
  EXPECT_EQ(Leaves(), Original);
  EXPECT_TRUE(Read(LineIdt(1)) && Read(AreaIdt(4)));
}

// --- conversion -----------------------------------------------------------------------------------

TEST_F(GroupCommands, ConvertingAnAreaGivesAGroupOfItsDrawnContourWithTheAreaGeosFinds) {
  SelectIdts({AreaIdt(4)});
  Layer->Convert();
  EXPECT_EQ(Starting(Lines, "ask: "), std::vector<std::string>{"ask: Konvertovat objekt objekt 4?"});
  EXPECT_FALSE(Read(AreaIdt(4)));
  Ref<IGrfGroup> group;
  for (const Ref<IGrfObject>& o : All())
    if (o->Kind() == 8 && o->Number() != 5) group = QueryInterface<IGrfGroup>(o);
  ASSERT_TRUE(group);
  EXPECT_TRUE(SameGrfIdt(group->IdtHistory().back(), AreaIdt(4)));
  EXPECT_TRUE(Layer->SelectFile()->Exists(group->Idt()));
  EXPECT_EQ(Archive_->UndoCaption(), "konverze objektu");
  EXPECT_TRUE(LockedObjects().empty());
  ASSERT_GT(group->ObjectCount(), 0);
  // The areas among the plain objects cover the source area exactly.
  std::string areas;
  for (const Ref<IGrfObject>& m : group->Members())
    if (m->Kind() == 3) areas += (areas.empty() ? "" : ",") + GroupPolygonWkt(m->BasicContour());
  ASSERT_FALSE(areas.empty()) << "the fill is an area";
  const std::string src = GroupPolygonWkt({AreaRing()});
  const std::string sym = GroupGeosop("-a \"GEOMETRYCOLLECTION(" + areas + ")\" -b \"" + src + "\" -f wkt symDifference");
  if (sym.empty()) GTEST_SKIP() << "geosop missing";
  const std::string symArea = GroupGeosop("-a \"" + sym + "\" -f txt area");
  EXPECT_LT(std::stod(symArea), 1e-3) << sym;
  EXPECT_NEAR(group->AreaSize(), std::stod(GroupGeosop("-a \"" + src + "\" -f txt area")), 1e-3);
}

TEST_F(GroupCommands, AnObjectThatDrawsIntoNothingIsNotReplacedByAnEmptyGroup) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    auto empty = MakeRef<tObjGroup>();
    empty->SetLevel(1);
    empty->SetNumber(7);
    ASSERT_TRUE(f && f->ObjectInsert(empty, true));
  }
  SelectIdts({GroupIdt(7)});
  Layer->Convert();
  EXPECT_EQ(Starting(Lines, "W: "), std::vector<std::string>{"W: objekt 7 se nevykresluje, nelze jej konvertovat!"});
  EXPECT_TRUE(Read(GroupIdt(7)));
  EXPECT_EQ(CountKind(8), 2);
  EXPECT_TRUE(LockedObjects().empty());
}

TEST_F(GroupCommands, ConvertingWithoutAMapWindowStopsBeforeAsking) {
  Reg->Gui->Windows.Open = false;
  SelectIdts({AreaIdt(4)});
  Layer->Convert();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: Pro konvertování objektu musí být aktivní alespoň jedno mapové okno!"});
  EXPECT_TRUE(Read(AreaIdt(4)));
  Reg->Gui->Windows.Open = true;
}

// --- reduction ------------------------------------------------------------------------------------

class GroupReduce : public GroupCommands {
public:
  void Reduce(bool Join, double Area, double Line) {
    Layer->ReduceDialog = [=](bool& J, double& A, double& L) {
      J = Join;
      A = Area;
      L = Line;
      return true;
    };
    Layer->Reduce();
  }
  void Put(const Ref<IGrfObject>& O) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f && f->ObjectInsert(O, true));
  }
};

TEST_F(GroupReduce, AReducedLineStaysWithinTheToleranceOfItsSourceAsGeosMeasuresIt) {
  // A wavy line: its waves are smaller than the tolerance, its bend is not.
  TDynCoordFArray wave;
  for (int i = 0; i <= 40; ++i) wave.push_back({Y0 + 300 + i, X0 + 0.02 * ((i % 2) ? 1 : -1) + (i > 20 ? (i - 20) * 0.5 : 0)});
  Put(MakeLine(60, wave));
  SelectIdts({LineIdt(60)});
  const double tol = 0.05;
  Reduce(false, 0, tol);
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(Read(LineIdt(60)));
  ASSERT_TRUE(l);
  const TDynCoordFArray reduced = l->GetElementCoords(0);
  EXPECT_LT(reduced.size(), wave.size() / 4) << "the waves are gone";
  EXPECT_GE(reduced.size(), 3u) << "the bend stays";
  const std::string buffer = GroupGeosop("-a \"" + GroupLineWkt(reduced) + "\" -f wkt buffer " + std::to_string(tol * 1.001));
  if (buffer.empty()) GTEST_SKIP() << "geosop missing";
  EXPECT_EQ(GroupGeosop("-a \"" + buffer + "\" -b \"" + GroupLineWkt(wave) + "\" -f txt covers"), "true");
  EXPECT_TRUE(LockedObjects().empty());
  EXPECT_EQ(Archive_->UndoCaption(), "redukce vrcholů");
  EXPECT_NEAR(Layer->ReduceLineMaxResize(), tol, 1e-12) << "kept for the next run";
}

TEST_F(GroupReduce, AReducedAreaChangesByNoMoreThanItsToleranceAndOneWithNothingLeftGoes) {
  // A square with a vertex barely out of its side, and a sliver smaller than the tolerance.
  const TDynCoordFArray ring{{Y0 + 400, X0}, {Y0 + 410, X0 - 0.01}, {Y0 + 420, X0}, {Y0 + 420, X0 + 20}, {Y0 + 400, X0 + 20}};
  auto a = MakeRef<tObjArea>();
  a->SetLevel(1);
  a->SetNumber(61);
  a->SetElementCount(1);
  a->SetElementCoords(0, ring);
  Put(a);
  auto sliver = MakeRef<tObjArea>();
  sliver->SetLevel(1);
  sliver->SetNumber(62);
  sliver->SetElementCount(1);
  sliver->SetElementCoords(0, {{Y0 + 500, X0}, {Y0 + 501, X0}, {Y0 + 500.5, X0 + 0.01}});
  Put(sliver);
  SelectIdts({AreaIdt(61), AreaIdt(62), LineIdt(1)});
  const double tol = 0.5;
  Reduce(false, tol, 0);
  Ref<IGrfArea> r = QueryInterface<IGrfArea>(Read(AreaIdt(61)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetElementCoords(0).size(), 4u);
  const std::string before = GroupGeosop("-a \"" + GroupPolygonWkt({ring}) + "\" -f txt area");
  if (before.empty()) GTEST_SKIP() << "geosop missing";
  const std::string after = GroupGeosop("-a \"" + GroupPolygonWkt(r->BasicContour()) + "\" -f txt area");
  EXPECT_LE(std::fabs(std::stod(after) - std::stod(before)), tol);
  EXPECT_FALSE(Read(AreaIdt(62))) << "nothing of the sliver is left";
  EXPECT_FALSE(Layer->SelectFile()->Exists(AreaIdt(62)));
  EXPECT_TRUE(Read(LineIdt(1))) << "a line with a line tolerance of 0 is left alone";
  EXPECT_TRUE(LockedObjects().empty());
}

TEST_F(GroupReduce, ZeroTolerancesWithoutJoiningWriteNothingAndOtherKindsAreSkippedSilently) {
  SelectIdts({LineIdt(1), AreaIdt(4), GroupIdt(5)});
  Reduce(false, 0, 0);
  EXPECT_EQ(GApp->Log, (std::vector<std::string>{"begin 26", "end 26"}));
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  EXPECT_EQ(Leaves(), Original);
}

// --- offset copies --------------------------------------------------------------------------------

// The offset mode as a script: it keeps what the command set and hands back what the test asks.
class TScriptedOffset : public TOperatingMode, public virtual IOmEquidistantLine {
public:
  using TOperatingMode::TOperatingMode;
  Ref<IGrfObject> GetSourceObject() override { return FSource; }
  void SetSourceObject(const Ref<IGrfObject>& Value) override { FSource = Value; }
  TEquidistantPosition GetPosition() override { return epCenter; }
  void SetPosition(TEquidistantPosition) override {}
  double GetDistance() override { return 0; }
  void SetDistance(double) override {}
  double GetWidth() override { return 0; }
  void SetWidth(double) override {}
  std::uint8_t GetNumberOfCopies() override { return 1; }
  void SetNumberOfCopies(std::uint8_t) override {}
  TModeCallBack GetCallBack() override { return FCallBack; }
  void SetCallBack(TModeCallBack Value) override { FCallBack = std::move(Value); }
  bool GetAllowAcceptObject() override { return FAllow; }
  void SetAllowAcceptObject(bool Value) override { FAllow = Value; }

private:
  Ref<IGrfObject> FSource;
  TModeCallBack FCallBack;
  bool FAllow = false;
};

TEST_F(GroupCommands, AnOffsetCopyGoesThroughTheCreationChainUnderANewIdentityAndACancelWritesNothing) {
  SelectIdts({LineIdt(2)});
  // The program's own offset mode starts on the work object; ended unchanged, it writes nothing.
  Layer->Equidistant();
  Ref<IOmEquidistantLine> own = QueryInterface<IOmEquidistantLine>(Reg->Dispatcher->GetRunningMode(omEquidistantLine));
  ASSERT_TRUE(own);
  ASSERT_TRUE(own->GetSourceObject());
  EXPECT_TRUE(SameGrfIdt(own->GetSourceObject()->Idt(), LineIdt(2)));
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omEquidistantLine));
  EXPECT_EQ(All().size(), 5u);
  EXPECT_TRUE(GApp->Log.empty());

  Reg->Dispatcher->RegisterMode(omEquidistantLine, ModeClass<TScriptedOffset>("TScriptedOffset"));
  // A level connected to the streets needs the street network layer, which is not there.
  GApp->StreetLap = rlAuto;
  Layer->Equidistant();
  EXPECT_EQ(Lines.back(), "box: Mapová vrstva liniové sítě není aktivní!");
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omEquidistantLine));
  GApp->StreetLap = rlNone;
  GApp->NotAccepted = {2};
  Layer->Equidistant();
  EXPECT_EQ(Lines.back(), "box: objekt 2 nelze použít");
  EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(omEquidistantLine));
  GApp->NotAccepted.clear();

  Layer->Equidistant();
  Ref<TScriptedOffset> mode = QueryInterface<TScriptedOffset>(Reg->Dispatcher->GetRunningMode(omEquidistantLine));
  ASSERT_TRUE(mode);
  ASSERT_TRUE(mode->GetSourceObject());
  EXPECT_TRUE(SameGrfIdt(mode->GetSourceObject()->Idt(), LineIdt(2)));
  EXPECT_TRUE(mode->GetAllowAcceptObject());
  // Cancelled: nothing.
  mode->GetCallBack()(dbaEquidistant, false, mode->GetSourceObject());
  EXPECT_EQ(All().size(), 5u);
  // Confirmed: the copy two metres aside is a new object with its record, as one archive step.
  Ref<IGrfLine> copy = QueryInterface<IGrfLine>(mode->GetSourceObject()->DuplicateGrf());
  TDynCoordFArray pts = copy->GetElementCoords(0);
  for (TMapCoordF& p : pts) p.X += 2;
  copy->SetElementCoords(0, pts);
  mode->GetCallBack()(dbaEquidistant, true, copy);
  const std::vector<Ref<IGrfObject>> all = All();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_TRUE(Read(LineIdt(2)));
  EXPECT_FALSE(SameGrfIdt(copy->Idt(), LineIdt(2)));
  Ref<IGrfLine> stored = QueryInterface<IGrfLine>(Read(copy->Idt()));
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->GetElementCoords(0)[0].X, X0 + 2, 1e-3);
  EXPECT_EQ(GApp->Log, (std::vector<std::string>{"begin 7", "admin 7 " + std::to_string(copy->Number()), "end 7"}));
  EXPECT_EQ(Archive_->UndoCaption(), "tvorba objektu");
}

// --- document links -------------------------------------------------------------------------------

TEST_F(GroupCommands, TheDocumentsOfTheMembersGoToTheGroupOnceAndBackToEveryReleasedMember) {
  InstallGrfDocumentLinks();
  struct TDetach {
    ~TDetach() { SetDocumentLinkAttach(nullptr); }
  } detach;
  auto docs = [&](const TGrfIdt& I) {
    TJivError e;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", false, e);
    std::vector<int> ids;
    if (!links) return ids;
    for (const TDocumentLinkRec& l : links->ReadLinks(I)) ids.push_back(l.Doc.Id);
    links->Close();
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  {
    TJivError e;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", true, e);
    ASSERT_TRUE(links) << JivErrorText(e);
    // One photograph of both lines, and a survey of the first.
    ASSERT_TRUE(links->AddLink(LineIdt(1), {"", 5}));
    ASSERT_TRUE(links->AddLink(LineIdt(1), {"", 6}));
    ASSERT_TRUE(links->AddLink(LineIdt(2), {"", 5}));
    links->Close();
  }
  SelectIdts({LineIdt(1), LineIdt(2)});
  Layer->Group();
  EXPECT_TRUE(Starting(Lines, "E: ").empty()) << Starting(Lines, "E: ")[0];
  Ref<IGrfObject> group;
  for (const Ref<IGrfObject>& o : All())
    if (o->Kind() == 8 && o->Number() != 5) group = o;
  ASSERT_TRUE(group);
  EXPECT_EQ(docs(group->Idt()), (std::vector<int>{5, 6}));
  EXPECT_TRUE(docs(LineIdt(1)).empty());
  EXPECT_TRUE(docs(LineIdt(2)).empty());

  SelectIdts({group->Idt()});
  Layer->Ungroup();
  int released = 0;
  for (const Ref<IGrfObject>& o : All())
    if (Has(o->IdtHistory(), group->Idt())) {
      ++released;
      EXPECT_EQ(docs(o->Idt()), (std::vector<int>{5, 6})) << GrfIdtText(o->Idt());
    }
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(docs(group->Idt()).empty()) << "the dissolved group's links go";
  EXPECT_EQ(Leaves(), Original);
}

// --- the ways out ---------------------------------------------------------------------------------

TEST_F(GroupCommands, EveryWayOutLeavesNoLockAndNoObjectLostOrDoubled) {
  struct TCommand {
    const char* Name;
    std::function<void()> Select, Run;
  };
  const TCommand commands[] = {
      {"seskupit", [&] { SelectIdts({LineIdt(1), LineIdt(2), AreaIdt(4)}); }, [&] { Layer->Group(); }},
      {"rozložit", [&] { SelectIdts({GroupIdt(5), LineIdt(3)}); }, [&] { Layer->Ungroup(); }},
      {"konvertovat", [&] { SelectIdts({LineIdt(1), LineIdt(2)}); }, [&] { Layer->Convert(); }},
      {"redukovat",
       [&] {
         SelectIdts({LineIdt(1), LineIdt(2), AreaIdt(4)});
         Layer->ReduceDialog = [this](bool& J, double& A, double& L) {
           // The lines lose their middle vertex, the area keeps its corners.
           J = false;
           A = 1;
           L = 1000;
           return Answer;
         };
       },
       [&] { Layer->Reduce(); }},
  };
  struct TWay {
    const char* Name;
    std::function<void()> Arrange;
    bool Throws;
  };
  const TWay ways[] = {
      {"refusal", [&] { GApp->PrepareRefusal = "akce nyní nelze"; }, false},
      {"cancel", [&] { Answer = false; }, false},
      {"refused record", [&] { GApp->RefuseAdminAfter = 2; }, false},
      {"interruption", [&] { GApp->InterruptAfter = 1; }, false},
      {"failed write",
       [&] {
         // The new object gets the number of one that exists: the group's for a group, a line's
         // for a released member.
         GApp->CollideWith = 5;
         GApp->CollideKind = 8;
       },
       false},
      {"failed member write",
       [&] {
         GApp->CollideWith = 3;
         GApp->CollideKind = 2;
       },
       false},
      {"exception", [&] { GApp->ThrowAfter = 2; }, true},
  };
  for (const TCommand& c : commands)
    for (const TWay& w : ways) {
      SCOPED_TRACE(std::string(c.Name) + " / " + w.Name);
      ResetPark();
      GApp->Reset();
      Answer = true;
      Lines.clear();
      c.Select();
      w.Arrange();
      if (w.Throws)
        EXPECT_THROW(c.Run(), Exception);
      else
        EXPECT_NO_THROW(c.Run());
      while (ProgressDepth() > 0) ProgressDone();
      EXPECT_TRUE(LockedObjects().empty());
      if (std::string(c.Name) != "konvertovat") {
        EXPECT_EQ(Leaves(), Original);
      } else {
        // Each line is there once: alone or converted into exactly one group.
        for (int n : {1, 2}) {
          int places = Read(LineIdt(n)) ? 1 : 0;
          for (const Ref<IGrfObject>& o : All()) places += o->Kind() == 8 && Has(o->IdtHistory(), LineIdt(n));
          EXPECT_EQ(places, 1) << n;
        }
      }
      // The application's action is closed whenever it was begun.
      int begun = 0, ended = 0;
      for (const std::string& l : GApp->Log) {
        begun += l.rfind("begin ", 0) == 0;
        ended += l.rfind("end ", 0) == 0;
      }
      EXPECT_EQ(begun, ended);
      if (std::string(w.Name) == "refusal") {
        EXPECT_EQ(Lines, std::vector<std::string>{"box: akce nyní nelze"});
      }
    }
}

}  // namespace
}  // namespace korvi::grouptest
