// The areas of influence on the engine: the area that holds a point, its name and the user's
// right for it, which the vector layer's application interface asks before it lets an object
// change; the object's texts, the defaults and the old sizes dropped on load; the creation,
// renaming and deletion of areas with their code, object and drawing, and the rights per area.

#include <gtest/gtest.h>

#include <cmath>

#include "archive/M_Archive.h"
#include "base/tests/BaseTestKit.h"
#include "config/T_MapCfgStorage.h"
#include "layers/thematic/area/S_LayerSec.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"
#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace areatest;

TLines SectorSquare(double Cy, double Cx, double Half) {
  return {{TMapCoordF{Cy - Half, Cx - Half}, TMapCoordF{Cy + Half, Cx - Half}, TMapCoordF{Cy + Half, Cx + Half},
           TMapCoordF{Cy - Half, Cx + Half}}};
}

class Sectors : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // Area 1 "Sever" a square of 200 m, area 2 "Jih" of two separate squares, none between them.
  Ref<TLayerArea> Make(bool WithTables = true) {
    if (WithTables) {
      std::vector<TAreaFixtureArea> areas(2);
      areas[0] = {1, "Sever", 0, 0, 0, SectorSquare(Y0, X0, 100), {}};
      areas[1] = {2, "Jih", 0, 0, 0, {SectorSquare(Y0, X0 + 400, 50)[0], SectorSquare(Y0, X0 + 700, 50)[0]}, {}};
      std::string error;
      EXPECT_TRUE(WriteAreaTables(Session, "DATA", SecMember(), areas, error)) << error;
    }
    Layer = TLayerArea::CreateWithCfg(SecMember());
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    return Layer;
  }
  // The elements of the drawing by kind, of one area number.
  std::map<int, int> Drawing(std::int32_t Number, std::vector<std::string>* Texts = nullptr) {
    std::map<int, int> kinds;
    Layer->PileFile()->ReadRect(pmNone, "", {30}, TPileKindArray{pkArea, pkLine, pkText}, 0,
                                TMapRectF{TMapCoordF{Y0 - 2000, X0 - 2000}, TMapCoordF{Y0 + 2000, X0 + 2000}, 0},
                                nullptr,
                                [&](const Ref<IPileElement>& E) {
                                  if (E->Number() != Number) return;
                                  ++kinds[E->Kind()];
                                  if (Texts && E->Kind() == pkText)
                                    if (Ref<IPileText> t = QueryInterface<IPileText>(E)) Texts->push_back(t->Text());
                                },
                                nullptr, false);
    return kinds;
  }
  void TearDownPrompts() { SecPrompts() = Saved; }
  TSecPrompts Saved = SecPrompts();
  Ref<TLayerArea> Layer;
};

class SectorCommands : public Sectors {
protected:
  void SetUp() override {
    Sectors::SetUp();
    Make();
    // What the fixture's writing recorded is not the commands'.
    Archive->Outside.clear();
    Archive->Steps.clear();
    // The tests answer the dialogs; the editing mode hands its callback to the test.
    SecPrompts().Question = [](const std::string&) { return true; };
    SecPrompts().Edit = [this](const Ref<IGrfObject>& Obj, std::function<void(bool, const Ref<IGrfObject>&)> Done) {
      Edited = Obj;
      Finish = std::move(Done);
      return true;
    };
  }
  void TearDown() override {
    SecHooks() = SavedHooks;
    TearDownPrompts();
    Sectors::TearDown();
  }
  Ref<ICodeFile> Codes() { return Layer->DataFile()->Codes(); }
  // Counts the passes that register the rights anew.
  int RightsPasses() {
    SecHooks().RegisterRightsAnew = [this] { ++Passes; };
    return Passes;
  }
  TSecHooks SavedHooks = SecHooks();
  int Passes = 0;
  Ref<IGrfObject> Edited;
  std::function<void(bool, const Ref<IGrfObject>&)> Finish;
};

TEST_F(SectorCommands, ACreatedAreaOfTwoContoursIsWrittenWhole) {
  EXPECT_EQ(SecFreeNumber(*Layer), 3);
  // The name of area 1 is refused by the list: the dialog comes again with what was entered.
  std::vector<std::pair<std::int32_t, std::string>> asked;
  SecPrompts().NewArea = [&](std::int32_t& Number, std::string& Name) {
    asked.emplace_back(Number, Name);
    if (asked.size() == 1) Name = "Sever";
    else Name = "Západ";
    return true;
  };
  RightsPasses();
  ASSERT_TRUE(SecCreation(*Layer));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::pair<std::int32_t, std::string>{3, ""}));
  EXPECT_EQ(asked[1], (std::pair<std::int32_t, std::string>{3, "Sever"}));
  ASSERT_TRUE(Edited && Finish);
  EXPECT_EQ(Edited->Idt().Level, 30);
  EXPECT_EQ(Edited->Number(), 3);
  EXPECT_EQ(Edited->GetLabelText(0), "Západ");
  // Between the two phases nothing is written yet.
  EXPECT_FALSE(Codes()->Exists("Sector", 3));
  EXPECT_FALSE(Layer->GetAreaObject(3));
  Ref<IGrfArea> area = QueryInterface<IGrfArea>(Edited);
  ASSERT_TRUE(area);
  // Both contours inside one tile of the drawing, which reads back every element once.
  area->ElementAdd(SectorSquare(Y0 + 1050, X0 + 25, 20)[0]);
  area->ElementAdd(SectorSquare(Y0 + 1050, X0 + 75, 20)[0]);
  Finish(true, Edited);
  EXPECT_EQ(Codes()->Name("Sector", 3, "?"), "Západ");
  Ref<IGrfObject> stored = Layer->GetAreaObject(3);
  ASSERT_TRUE(stored);
  // The object's insert is a step of the archive, and the new area's right counts at once.
  EXPECT_TRUE(Archive->Outside.empty()) << Archive->Outside[0];
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba oblasti"});
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(stored->GetLabelText(0), "Západ");
  EXPECT_NEAR(stored->AreaSize(), 2 * 40 * 40, 1);
  const std::map<int, int> kinds{{pkArea, 1}, {pkLine, 2}, {pkText, 1}};
  EXPECT_EQ(Drawing(3), kinds);
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0 + 1050, X0 + 80}), 3);
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0 + 1050, X0 + 50}), 0) << "between the contours";
}

// The object cannot be stored (a contour beyond the coordinates a stored object can hold) after
// its code went in: the transaction takes the code back, and no drawing is written.
TEST_F(SectorCommands, ACreationFailingHalfWayLeavesNothingBehind) {
  SecPrompts().NewArea = [](std::int32_t&, std::string& Name) {
    Name = "Daleko";
    return true;
  };
  RightsPasses();
  ASSERT_TRUE(SecCreation(*Layer));
  ASSERT_TRUE(Finish);
  QueryInterface<IGrfArea>(Edited)->ElementAdd(SectorSquare(5e6, X0, 20)[0]);
  testkit::LogCapture log;
  Finish(true, Edited);
  EXPECT_TRUE(log.Has("Chyba při zápisu grafického objektu")) << log.Text();
  EXPECT_FALSE(Codes()->Exists("Sector", 3)) << "the code of the area that was not stored";
  EXPECT_FALSE(Codes()->Exists("Sector", "Daleko"));
  EXPECT_FALSE(Layer->GetAreaObject(3));
  EXPECT_TRUE(Drawing(3).empty());
  EXPECT_EQ(Passes, 0);
  // The tables take the next area as before.
  SecPrompts().NewArea = [](std::int32_t&, std::string& Name) {
    Name = "Blízko";
    return true;
  };
  ASSERT_TRUE(SecCreation(*Layer));
  QueryInterface<IGrfArea>(Edited)->ElementAdd(SectorSquare(Y0 + 1050, X0, 20)[0]);
  Finish(true, Edited);
  EXPECT_EQ(Codes()->Name("Sector", 3, "?"), "Blízko");
  EXPECT_TRUE(Layer->GetAreaObject(3));
  EXPECT_EQ(Drawing(3).size(), 3u);
  EXPECT_EQ(Codes()->Count("Sector"), 3);
}

TEST_F(SectorCommands, AbandonedCreationAndEditingLeaveNothingChanged) {
  SecPrompts().NewArea = [](std::int32_t& Number, std::string& Name) {
    Name = "Východ";
    return true;
  };
  ASSERT_TRUE(SecCreation(*Layer));
  ASSERT_TRUE(Finish);
  Finish(false, Edited);
  EXPECT_FALSE(Codes()->Exists("Sector", 3)) << "the code of the abandoned area";
  EXPECT_TRUE(Drawing(3).empty());

  // Cancelling the first dialog writes nothing at all.
  SecPrompts().NewArea = [](std::int32_t&, std::string&) { return false; };
  Finish = nullptr;
  EXPECT_FALSE(SecCreation(*Layer));
  EXPECT_FALSE(Finish);
  EXPECT_EQ(Codes()->Count("Sector"), 2);

  // Editing area 1 handed back unaccepted leaves its shape and drawing.
  const std::map<int, int> before = Drawing(1);
  ASSERT_TRUE(SecEditation(*Layer, 1));
  ASSERT_TRUE(Finish);
  Finish(false, Edited);
  EXPECT_EQ(Drawing(1), before);
  EXPECT_NEAR(Layer->GetAreaObject(1)->AreaSize(), 200 * 200, 1);
}

TEST_F(SectorCommands, AnEditedShapeReplacesTheOldDrawingWherever) {
  ASSERT_TRUE(SecEditation(*Layer, 1));
  ASSERT_TRUE(Edited && Finish);
  // Moved well away from where it was, shrunk to one small square.
  Ref<IGrfArea> area = QueryInterface<IGrfArea>(Edited);
  area->SetElementCount(1);
  area->SetElementCoords(0, SectorSquare(Y0 - 1450, X0 + 50, 20)[0]);
  Finish(true, Edited);
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0, X0}), 0) << "no element of the old shape stays";
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0 - 1450, X0 + 50}), 1);
  const std::map<int, int> kinds{{pkArea, 1}, {pkLine, 1}, {pkText, 1}};
  EXPECT_EQ(Drawing(1), kinds);
}

// A new shape that cannot be stored (beyond the coordinates an object can hold): the object, its
// drawing and the code stay as they were, and the map draws no shape the object does not have.
TEST_F(SectorCommands, AReshapeThatCannotBeStoredLeavesTheAreaWhole) {
  const std::map<int, int> before = Drawing(1);
  ASSERT_TRUE(SecEditation(*Layer, 1));
  ASSERT_TRUE(Finish);
  Ref<IGrfArea> area = QueryInterface<IGrfArea>(Edited);
  area->SetElementCount(1);
  area->SetElementCoords(0, SectorSquare(5e6, X0, 20)[0]);
  testkit::LogCapture log;
  Finish(true, Edited);
  EXPECT_TRUE(log.Has("Chyba při zápisu grafického objektu")) << log.Text();
  EXPECT_NEAR(Layer->GetAreaObject(1)->AreaSize(), 200 * 200, 1);
  EXPECT_EQ(Drawing(1), before);
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0, X0}), 1);
  EXPECT_EQ(Codes()->Name("Sector", 1, "-"), "Sever");
}

TEST_F(SectorCommands, RenameAndDeleteReachCodeObjectAndDrawing) {
  SecPrompts().NewName = [](std::int32_t, std::string& Name) {
    EXPECT_EQ(Name, "Jih");
    Name = "Jihozápad";
    return true;
  };
  RightsPasses();
  ASSERT_TRUE(SecRename(*Layer, 2));
  EXPECT_EQ(Codes()->Name("Sector", 2, ""), "Jihozápad");
  // The list reads the table, not the names remembered.
  TCodeFileRecs all;
  ASSERT_TRUE(Codes()->ReadAll("Sector", all));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Number == 2 ? all[0].Name : all[1].Name, "Jihozápad");
  EXPECT_EQ(Layer->GetAreaObject(2)->GetLabelText(0), "Jihozápad");
  std::vector<std::string> texts;
  Drawing(2, &texts);
  EXPECT_EQ(texts, std::vector<std::string>{"Jihozápad"});

  ASSERT_TRUE(SecDelete(*Layer, 2));
  EXPECT_FALSE(Codes()->Exists("Sector", 2));
  EXPECT_FALSE(Layer->GetAreaObject(2));
  EXPECT_TRUE(Drawing(2).empty());
  EXPECT_EQ(Layer->LocateSector(TMapCoordF{Y0, X0 + 700}), 0);
  // Area 1 is untouched.
  EXPECT_EQ(Drawing(1).size(), 3u);
  // Both changes of the object are archive steps; the rights follow the name and the deletion.
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"přejmenování oblasti", "vymazání oblasti"}));
  EXPECT_EQ(Passes, 2);
}

TEST_F(SectorCommands, RefusalsSayWhyAndChangeNothing) {
  struct TCase {
    const char* What;
    std::function<bool(TLayerArea&)> Run;
    bool EditRight;
    const char* Said;
  };
  const TCase cases[] = {
      {"delete of a number without a code", [](TLayerArea& L) { return SecDelete(L, 5); }, true, "Oblast č. 5 neexistuje!"},
      {"delete without the right", [](TLayerArea& L) { return SecDelete(L, 1); }, false, "Nemáte právo mazat oblasti!"},
      {"rename without the right", [](TLayerArea& L) { return SecRename(L, 1); }, false,
       "Nemáte právo přejmenovávat oblasti!"},
      {"create without the right", [](TLayerArea& L) { return SecCreation(L); }, false, "Nemáte právo tvořit oblasti!"},
      {"edit without the right", [](TLayerArea& L) { return SecEditation(L, 1); }, false,
       "Nemáte právo editovat oblasti!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testkit::LogCapture log;
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted.clear();
    if (c.EditRight) SysAdmin->RightsMgr->Granted[SecEditRight] = true;
    EXPECT_FALSE(c.Run(*Layer));
    EXPECT_TRUE(log.Has(c.Said)) << log.Text();
    EXPECT_EQ(Codes()->Count("Sector"), 2);
    EXPECT_EQ(Drawing(1).size(), 3u);
  }
}

// The commands with the real change archive: undo and redo of each change bring the code list and
// the drawing after the object, so that all three stand as before the change and after it.
class SectorUndo : public SectorCommands {
protected:
  void SetUp() override {
    SectorCommands::SetUp();
    Real = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Real);
    Real->Activate();
  }
  void TearDown() override {
    Registry->SetArchive(Archive);
    Real = nullptr;
    SectorCommands::TearDown();
  }
  // What the three tables hold of areas 1 to 3, and which area the places where they ever stood
  // find.
  std::string State() {
    std::string r;
    for (std::int32_t n = 1; n <= 3; ++n) {
      r += std::to_string(n) + ": code " + Codes()->Name("Sector", n, "-");
      if (Ref<IGrfObject> o = Layer->GetAreaObject(n))
        r += ", object " + o->GetLabelText(0) + " " + std::to_string(std::lround(o->AreaSize()));
      std::vector<std::string> texts;
      for (const auto& [kind, count] : Drawing(n, &texts))
        r += ", kind " + std::to_string(kind) + " x" + std::to_string(count);
      for (const std::string& t : texts) r += ", text " + t;
      r += "\n";
    }
    TCodeFileRecs all;
    Codes()->ReadAll("Sector", all);
    r += "listed " + std::to_string(all.size());
    for (const TMapCoordF& p : {TMapCoordF{Y0, X0}, TMapCoordF{Y0, X0 + 700}, TMapCoordF{Y0 + 1050, X0},
                                TMapCoordF{Y0 - 1450, X0 + 50}})
      r += " " + std::to_string(Layer->LocateSector(p));
    return r;
  }
  Ref<TArchiveMgr> Real;
};

TEST_F(SectorUndo, UndoAndRedoOfEachChangeTakeTheCodeObjectAndDrawingBackAndForthTogether) {
  SecPrompts().NewArea = [](std::int32_t&, std::string& Name) {
    Name = "Západ";
    return true;
  };
  SecPrompts().NewName = [](std::int32_t, std::string& Name) {
    Name = "Jihozápad";
    return true;
  };
  struct TCase {
    const char* What;
    std::function<void()> Change;
  };
  const TCase cases[] = {
      {"creation", [&] {
         ASSERT_TRUE(SecCreation(*Layer));
         ASSERT_TRUE(Finish);
         QueryInterface<IGrfArea>(Edited)->ElementAdd(SectorSquare(Y0 + 1050, X0, 20)[0]);
         Finish(true, Edited);
       }},
      {"rename", [&] { ASSERT_TRUE(SecRename(*Layer, 2)); }},
      {"reshape", [&] {
         ASSERT_TRUE(SecEditation(*Layer, 1));
         ASSERT_TRUE(Finish);
         Ref<IGrfArea> area = QueryInterface<IGrfArea>(Edited);
         area->SetElementCount(1);
         area->SetElementCoords(0, SectorSquare(Y0 - 1450, X0 + 50, 20)[0]);
         Finish(true, Edited);
       }},
      {"deletion", [&] { ASSERT_TRUE(SecDelete(*Layer, 2)); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = State();
    c.Change();
    const std::string after = State();
    ASSERT_NE(after, before);
    RightsPasses();
    const int passes = Passes;
    ASSERT_TRUE(Real->Undo()) << Real->LastError();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Passes, passes + 1) << "the rights follow the areas back";
    ASSERT_TRUE(Real->Redo()) << Real->LastError();
    EXPECT_EQ(State(), after);
    // Taken back once more and forth again, as a user may.
    ASSERT_TRUE(Real->Undo()) << Real->LastError();
    EXPECT_EQ(State(), before);
    ASSERT_TRUE(Real->Redo()) << Real->LastError();
    EXPECT_EQ(State(), after);
  }
  // The layer's bringing in line records no step: the last change is still the one to undo.
  EXPECT_EQ(Real->UndoCaption(), "vymazání oblasti");
}

// Only the areas whose objects an undo changed are brought in line; a deactivated layer listens no
// more, and bringing its area in line afterwards mends what it missed.
TEST_F(SectorUndo, OnlyTheAreasAnUndoChangedAreBroughtInLine) {
  const std::string before = State();
  // A code of area 1 changed behind the layer's back: only an undo of area 1's object would put
  // it right.
  ASSERT_TRUE(Codes()->Replace("Sector", "Oblasti vlivu", 1, "Jinak"));
  SecPrompts().NewName = [](std::int32_t, std::string& Name) {
    Name = "Jihozápad";
    return true;
  };
  ASSERT_TRUE(SecRename(*Layer, 2));
  ASSERT_TRUE(Real->Undo()) << Real->LastError();
  EXPECT_EQ(Codes()->Name("Sector", 1, "-"), "Jinak");
  EXPECT_EQ(Codes()->Name("Sector", 2, "-"), "Jih");
  ASSERT_TRUE(Codes()->Replace("Sector", "Oblasti vlivu", 1, "Sever"));
  EXPECT_EQ(State(), before);

  ASSERT_TRUE(Real->Redo()) << Real->LastError();
  Layer->Deactivate();
  ASSERT_TRUE(Real->Undo()) << Real->LastError();
  Layer->Activate();
  EXPECT_EQ(Codes()->Name("Sector", 2, "-"), "Jihozápad") << "the deactivated layer was told";
  EXPECT_EQ(Layer->GetAreaObject(2)->GetLabelText(0), "Jih");
  ASSERT_TRUE(SecBringInLine(*Layer, {2}));
  EXPECT_EQ(State(), before);
}

struct TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Rights.push_back(Key + "|" + Caption + "|" + std::to_string(Group));
  }
  std::vector<std::string> Rights;
};

TEST_F(SectorCommands, EachAreaHasItsRightWhileTheModuleIsOn) {
  Asc->DisabledModules[10] = true;
  TRightsList off;
  SecRegisterRights(*Layer, off);
  EXPECT_TRUE(off.Rights.empty()) << "without the module no area right is registered";
  Asc->DisabledModules.erase(10);
  TRightsList on;
  SecRegisterRights(*Layer, on);
  const std::vector<std::string> want{"Sec\\0|Aktivní oblasti vlivu\\mimo oblasti |1",
                                      "Sec\\1|Aktivní oblasti vlivu\\Sever|1", "Sec\\2|Aktivní oblasti vlivu\\Jih|1"};
  EXPECT_EQ(on.Rights, want);
}

TEST_F(Sectors, APointFindsItsAreaWithNameAndRight) {
  Ref<TLayerArea> sec = Make();
  ASSERT_TRUE(sec->SectorsExist());
  struct TCase {
    const char* What;
    TMapCoordF Point;
    std::int32_t Number;
    const char* Name;
  };
  const TCase cases[] = {
      {"inside the single square", {Y0 + 10, X0 - 20}, 1, "Sever"},
      {"inside the first of two contours", {Y0, X0 + 400}, 2, "Jih"},
      {"inside the second of two contours", {Y0 - 40, X0 + 730}, 2, "Jih"},
      {"between the contours", {Y0, X0 + 550}, 0, ""},
      {"far outside", {Y0 + 5000, X0}, 0, ""},
  };
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted["Sec\\2"] = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::int32_t n = sec->LocateSector(c.Point);
    EXPECT_EQ(n, c.Number);
    EXPECT_EQ(sec->SectorName(n, ""), c.Name);
  }
  // The right of each area is its own: granted for 2 only, asked by the number's path.
  EXPECT_FALSE(sec->HasRight(1));
  EXPECT_TRUE(sec->HasRight(2));
  EXPECT_EQ(TLayerArea::SectorRightPath(5), "Sec\\5");
  EXPECT_EQ(sec->SectorName(7, "?"), "?");
}

TEST_F(Sectors, OtherMembersAndMissingTablesFindNoArea) {
  // Without its tables the layer has nothing to search and finds nothing.
  Ref<TLayerArea> sec = Make(false);
  EXPECT_FALSE(sec->SectorsExist());
  EXPECT_EQ(sec->LocateSector(TMapCoordF{Y0, X0}), 0);
  // A city district at the same place is not an area of influence.
  std::vector<TAreaFixtureArea> areas(1);
  areas[0] = {1, "Sever", 0, 0, 0, SectorSquare(Y0, X0, 100), {}};
  std::string error;
  ASSERT_TRUE(WriteAreaTables(Session, "DATA", DstMember(), areas, error)) << error;
  Ref<TLayerArea> dst = TLayerArea::CreateWithCfg(DstMember());
  dst->SetDatabaseName("DATA");
  dst->Activate();
  EXPECT_EQ(dst->LocatePoint(TMapCoordF{Y0, X0}), 1);
  EXPECT_FALSE(dst->SectorsExist());
  EXPECT_EQ(dst->LocateSector(TMapCoordF{Y0, X0}), 0);
  dst->Deactivate();
}

TEST_F(Sectors, ObjectTextsAndIdentification) {
  Ref<TLayerArea> sec = Make();
  Ref<IGrfObject> o = sec->GetAreaObject(2);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Number(), 2);
  EXPECT_EQ(o->Idt().Level, 30);
  EXPECT_EQ(sec->ObjectName(o), "Jih");
  EXPECT_EQ(sec->ObjectName("Sector_Obj", TGrfIdt::Make(3, 30, 0, 2)), "Jih");
  EXPECT_EQ(sec->ObjectName("Sector_Obj", TGrfIdt::Make(3, 30, 0, 9)), "");
  TStringList info;
  sec->ObjectInfo(o, info);
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info[0], "Název: Jih");
  EXPECT_EQ(info[1], "Číslo: " + FormatNumber(2, 3, false));
  // Two squares of 100 m.
  EXPECT_EQ(info[2], "Výměra: " + FormatNumber(20000, 0, false) + " m2");
  // The find by name and by number.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(sec->FindText("Se", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Number(), 1);
}

TEST_F(Sectors, DefaultsAndTheOldSymbolScale) {
  Ref<TLayerArea> sec = Make(false);
  Ref<TLayerAreaCfg> cfg = sec->Cfg();
  EXPECT_EQ(cfg->ScaleRange().Min, 100);
  EXPECT_EQ(cfg->ScaleRange().Max, 400000);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetBorderDraw(w) && cfg->GetIdent(w) && !cfg->GetLabelDraw(w));
  EXPECT_EQ(cfg->LineDisplay()->Display().Color, 9);
  EXPECT_EQ(cfg->LineDisplay()->Width().Size, 3);
  EXPECT_EQ(cfg->GetLabelDisplay(0)->Height().Size, 25);
  cfg->LineDisplay()->SetWidth(TMapSize{8, muDynamic});
  cfg->GetLabelDisplay(0)->SetHeight(TMapSize{40, muDynamic});
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\SEC");
  Ref<TLayerAreaCfg> back = MakeRef<TLayerAreaCfg>(SecMember());
  back->LoadConfiguration(*store, "Layers\\SEC");
  EXPECT_EQ(back->LineDisplay()->Width().Size, 8);
  EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 40);
  // The old key resets both sizes at every load, whatever they were stored as.
  store->WriteInteger("Layers\\SEC", "SymbolScale", 100);
  for (int load = 0; load < 2; ++load) {
    back->LoadConfiguration(*store, "Layers\\SEC");
    EXPECT_EQ(back->LineDisplay()->Width().Size, 3);
    EXPECT_EQ(back->LineDisplay()->Width().Units, muDynamic);
    EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 25);
  }
}

}  // namespace
}  // namespace korvi
