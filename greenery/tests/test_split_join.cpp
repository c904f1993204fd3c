// Split and join of greenery objects on a graphic file and its attribute tables on the engine,
// with the editing mode scripted by a double of the map framework: the elements and records
// redistributed, the areas recomputed, every refusal and every failed write leaving the file and
// the tables as they were, and every lock released whichever way the work ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "greenery/Korvi_SplitJoin.h"
#include "greenery/tests/MaskTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"

namespace korvi::splittest {

using namespace masktest;

// The map framework as split and join see it; the editing mode is scripted: Finish() runs what
// the user does in it and answers.
class TEditHost : public IKorviEditHost {
public:
  std::vector<TGrfIdt> Selection;
  std::vector<TGrfIdt> Locked;
  std::vector<TGrfIdt> RefuseLock;   // the lock manager refuses these
  std::vector<TGrfIdt> RefuseRelease;
  bool ModesGiveWay = true;
  bool ReduceAnswer = false;
  int Reduced = 0;
  bool LinksFail = false;
  std::vector<TGrfIdt> LinksDeleted;
  std::vector<std::string> Messages;  // "E: ", "W: ", "R: " (a step's report)
  // The editing mode.
  bool Editing = false;
  TDBAction EditAction = dbaNone;
  bool EditMore = false, EditSplit = false;
  Ref<IGrfObject> Edited;
  TKorviEditFinished Finished;

  std::vector<TGrfIdt> WorkSelection() override { return Selection; }
  void SelectionClear() override { Selection.clear(); }
  void SelectionInsert(const TGrfIdt& Idt) override { Selection.push_back(Idt); }
  void SelectionDelete(const TGrfIdt& Idt) override { std::erase(Selection, Idt); }
  std::string ObjectName(const Ref<IGrfObject>& Obj) override { return "obj" + std::to_string(Obj->Idt().Number); }
  bool LockAcquire(const TGrfIdt& Idt, const std::string& Description) override {
    Descriptions.push_back(Description);
    if (std::find(RefuseLock.begin(), RefuseLock.end(), Idt) != RefuseLock.end()) return false;
    Locked.push_back(Idt);
    return true;
  }
  bool LockRelease(const TGrfIdt& Idt) override {
    EXPECT_NE(std::find(Locked.begin(), Locked.end(), Idt), Locked.end()) << "released what was not locked";
    std::erase(Locked, Idt);
    return std::find(RefuseRelease.begin(), RefuseRelease.end(), Idt) == RefuseRelease.end();
  }
  std::string LockLastMsg() override { return "zamkl jiný uživatel"; }
  bool ModesDeactivate() override { return ModesGiveWay; }
  void EditStart(TDBAction Action, const Ref<IGrfObject>& Obj, bool AllowMoreElements, bool AllowSplit,
                 TKorviEditFinished F) override {
    EXPECT_FALSE(Editing);
    Editing = true;
    EditAction = Action;
    Edited = Obj;
    EditMore = AllowMoreElements;
    EditSplit = AllowSplit;
    Finished = std::move(F);
  }
  void EditReduce() override { ++Reduced; }
  bool DeleteDocumentLinks(const TGrfIdt& Idt) override {
    LinksDeleted.push_back(Idt);
    return !LinksFail;
  }
  void JustEditedAdd(const TGrfIdt&) override {}
  void JustEditedClear() override {}
  void Redraw(const Ref<IGrfObject>&) override {}
  void RefreshMaps() override {}
  void ErrorBox(const std::string& Text) override { Messages.push_back("E: " + Text); }
  void WarningBox(const std::string& Text) override { Messages.push_back("W: " + Text); }
  bool Confirm(const std::string& Key, const std::string& Text) override {
    Messages.push_back("Q: " + Key + " | " + Text);
    return ReduceAnswer;
  }
  void Report(const std::string& Text) override { Messages.push_back("R: " + Text); }

  // The user's work in the editing mode, then his answer.
  void Finish(bool Answer, const std::function<void(const Ref<IGrfObject>&)>& Work = nullptr) {
    ASSERT_TRUE(Editing);
    Editing = false;
    if (Work) Work(Edited);
    TKorviEditFinished f = std::move(Finished);
    f(Answer, Edited);
  }
  std::vector<std::string> Descriptions;
};

// A square of Side metres at (X, Y) as one element (away from the origin, where points count as
// none).
TDynCoordFArray Square(double X, double Y, double Side) {
  return {TMapCoordF{Y, X}, TMapCoordF{Y, X + Side}, TMapCoordF{Y + Side, X + Side}, TMapCoordF{Y + Side, X}};
}

class SplitJoin : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    // The application's own actions, as its activation registers them.
    std::vector<TDbActionRec> actions;
    for (const TKorviActionRec& a : KorviActions()) actions.push_back(a.Def);
    App->RegisterActions(actions);
    Archive = MakeRef<tablestest::TTestArchive>();
    Env->ArchiveD = Ref<IArchiveMgr>(Archive);
    Work = std::make_unique<TKorviSplitJoin>(App.get(), &Host);
  }
  void TearDown() override {
    Work.reset();
    Masks::TearDown();
  }

  // An area object of the level with the given squares (side, x) as its elements, and its record
  // with a few values.
  Ref<IGrfObject> Area(std::uint16_t Level, std::int32_t Number, const std::vector<std::pair<double, double>>& Squares,
                       bool WithRecord = true) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(static_cast<int>(Squares.size()));
    for (std::size_t i = 0; i < Squares.size(); ++i)
      a->SetElementCoords(static_cast<int>(i), Square(1000 + Squares[i].second, 5000, Squares[i].first));
    a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
    if (WithRecord) {
      Ref<IKorviGrfDbFile> db = Db(Level);
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(Level)->Rec.RecordSize), 0);
      SetDbRecIdt(buf.data(), a->Idt());
      KorviSetRecInt32(buf.data(), Level, "Udrzovatel", 4);
      KorviSetRecInt32(buf.data(), Level, Level == 111 ? "Povrch" : "Typ", 7);
      KorviSetRecDouble(buf.data(), Level, "Vymera", 999);
      EXPECT_TRUE(db->Write(buf.data()));
      db->RecordNull(buf.data());
    }
    return a;
  }
  Ref<IKorviGrfDbFile> Db(std::uint16_t Level) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(Level, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }

  // What the file and the tables hold of a level: per object its number, element count, area and
  // the record's values ("-" without a record).
  struct TState {
    std::int32_t Number;
    int Elements;
    double Area;
    std::string Record;
    friend bool operator==(const TState&, const TState&) = default;
    friend void PrintTo(const TState& S, std::ostream* Os) {
      *Os << S.Number << ": " << S.Elements << " el., " << S.Area << " m2, " << S.Record;
    }
  };
  std::vector<TState> State(std::uint16_t Level) {
    std::vector<TState> r;
    Ref<IKorviGrfDbFile> db = Db(Level);
    for (std::int32_t n = 1; n <= 300; ++n) {
      Ref<IGrfObject> o = File->ObjectReadGrf(TGrfIdt::Make(3, Level, 0, n));
      if (!o) continue;
      auto* a = dynamic_cast<IGrfArea*>(o.get());
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(Level)->Rec.RecordSize), 0);
      std::string rec = "-";
      if (db->Read(o->Idt(), buf.data(), true)) {
        rec = std::to_string(KorviRecInt32(buf.data(), Level, "Udrzovatel")) + "/" +
              std::to_string(KorviRecInt32(buf.data(), Level, Level == 111 ? "Povrch" : "Typ")) + "/" +
              FloatToStr(KorviRecDouble(buf.data(), Level, "Vymera"));
        db->RecordNull(buf.data());
      }
      r.push_back({n, a ? a->ElementCount() : -1, o->AreaSize(), rec});
    }
    return r;
  }
  double RecDbl(std::uint16_t Level, std::int32_t Number, const char* Field) {
    Ref<IKorviGrfDbFile> db = Db(Level);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(Level)->Rec.RecordSize), 0);
    if (!db->Read(TGrfIdt::Make(3, Level, 0, Number), buf.data(), true)) return -1;
    const double v = KorviRecDouble(buf.data(), Level, Field);
    db->RecordNull(buf.data());
    return v;
  }

  // The change archive's steps still open.
  int OpenSteps() const { return static_cast<int>(Archive->Steps.size()) - Archive->Ended; }

  TEditHost Host;
  Ref<tablestest::TTestArchive> Archive;
  std::unique_ptr<TKorviSplitJoin> Work;
};

// --- the "Split" list ---------------------------------------------------------------------------

TEST(SplitList, ParsesIndicesSeparatedBySemicolons) {
  struct {
    const char* Text;
    std::optional<std::vector<int>> Want;
  } cases[] = {
      {"", std::vector<int>{}},
      {"1", std::vector<int>{1}},
      {"0;2;5", std::vector<int>{0, 2, 5}},
      {" 3 ; 4 ", std::vector<int>{3, 4}},
      {"1;;2;", std::vector<int>{1, 2}},
      {"7;7", std::vector<int>{7, 7}},
      {"2147483647", std::vector<int>{2147483647}},
      {"2147483648", std::nullopt},
      {"-1", std::nullopt},
      {"1,2", std::nullopt},
      {"a", std::nullopt},
      {"1;x;2", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KorviParseSplitList(c.Text), c.Want) << "'" << c.Text << "'";
}

// --- split --------------------------------------------------------------------------------------

TEST_F(SplitJoin, SplitMovesTheListedElementsToANewPartWithACopyOfTheRecord) {
  Ref<IGrfObject> obj = Area(111, 1, {{10, 0}, {20, 100}, {5, 200}});
  Host.Selection = {obj->Idt()};
  Work->Split();
  ASSERT_TRUE(Host.Editing);
  EXPECT_EQ(Host.EditAction, dbaApp1);
  EXPECT_TRUE(Host.EditMore);
  EXPECT_TRUE(Host.EditSplit);
  EXPECT_EQ(Host.Locked, std::vector<TGrfIdt>{obj->Idt()});
  EXPECT_EQ(Host.Descriptions, std::vector<std::string>{"dělení objektu"});
  Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "1"); });
  EXPECT_TRUE(Host.Messages.empty()) << Host.Messages.front();
  EXPECT_TRUE(Host.Locked.empty());
  // The cut object keeps the elements not listed; the new part the listed one, with the record's
  // values and its own area.
  const std::vector<TState> s = State(111);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], (TState{1, 2, 125, "4/7/125"}));
  EXPECT_EQ(s[1].Elements, 1);
  EXPECT_EQ(s[1].Area, 400);
  EXPECT_EQ(s[1].Record, "4/7/400");
  EXPECT_EQ(Host.Selection, std::vector<TGrfIdt>{TGrfIdt::Make(3, 111, 0, s[1].Number)});
  EXPECT_TRUE(File->ObjectReadGrf(obj->Idt())->GetAppData("Split").empty());
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"rozdělění objektu"});
  EXPECT_EQ(OpenSteps(), 0);
}

TEST_F(SplitJoin, SplitAreasByClassAreRoundedHalvesToEven) {
  // A lawn's net area by slope class: without slope areas all of it lies in the first class.
  // 0.125 m² is a half of a cent; it goes to 0.12, and 0.375 to 0.38.
  Ref<IGrfObject> obj = Area(80, 2, {{0.5, 0}, {0.25, 100}, {0.5, 200}});
  auto* a = dynamic_cast<IGrfArea*>(obj.get());
  a->SetElementCoords(0, {TMapCoordF{5000, 1000}, TMapCoordF{5000, 1000.5}, TMapCoordF{5000.25, 1000.5}, TMapCoordF{5000.25, 1000}});
  ASSERT_TRUE(File->ObjectReplace(Ref<IMapObject>(obj), true));
  Host.Selection = {obj->Idt()};
  Work->Split();
  Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "2"); });
  ASSERT_TRUE(Host.Messages.empty()) << Host.Messages.front();
  const std::vector<TState> s = State(80);
  ASSERT_EQ(s.size(), 2u);
  // The cut object: 0.125 + 0.0625.
  EXPECT_EQ(RecDbl(80, 2, "Svaz1"), 0.19);
  EXPECT_EQ(RecDbl(80, s[1].Number, "Svaz1"), 0.25);
  EXPECT_EQ(RecDbl(80, s[1].Number, "Vymera"), 0.25);
  // The same lawn split the other way round: 0.125 alone.
  Ref<IGrfObject> again = Area(80, 50, {{0.25, 0}, {0.5, 100}});
  auto* b = dynamic_cast<IGrfArea*>(again.get());
  b->SetElementCoords(0, {TMapCoordF{5000, 1000}, TMapCoordF{5000, 1000.5}, TMapCoordF{5000.25, 1000.5}, TMapCoordF{5000.25, 1000}});
  ASSERT_TRUE(File->ObjectReplace(Ref<IMapObject>(again), true));
  Host.Selection = {again->Idt()};
  Work->Split();
  Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "1"); });
  EXPECT_EQ(RecDbl(80, 50, "Svaz1"), 0.12);
  EXPECT_EQ(RecDbl(80, 50, "Vymera"), 0.12);
}

TEST_F(SplitJoin, EachPartGetsTheAreasBySlopeOfItsOwnGeometry) {
  // A slope area of the class "1" covers half of the first square; the second square lies flat.
  auto slope = MakeRef<tObjArea>();
  slope->SetElementCount(1);
  slope->SetElementCoords(0, {TMapCoordF{4990, 1000}, TMapCoordF{4990, 1005}, TMapCoordF{5020, 1005}, TMapCoordF{5020, 1000}});
  slope->SetIdt(TGrfIdt::Make(3, 20, 0, 1));
  slope->SetAppData("Sklon", "1");
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(slope), true));
  Ref<IGrfObject> lawn = Area(80, 4, {{10, 0}, {10, 100}});
  Host.Selection = {lawn->Idt()};
  Work->Split();
  Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "1"); });
  ASSERT_TRUE(Host.Messages.empty()) << Host.Messages.front();
  ASSERT_EQ(Host.Selection.size(), 1u);
  const std::int32_t part = Host.Selection[0].Number;
  struct {
    std::int32_t Number;
    double Vymera, Svaz1, Svaz2, Svaz3;
  } want[] = {{4, 100, 50, 50, 0}, {part, 100, 100, 0, 0}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.Number);
    EXPECT_EQ(RecDbl(80, w.Number, "Vymera"), w.Vymera);
    EXPECT_EQ(RecDbl(80, w.Number, "Svaz1"), w.Svaz1);
    EXPECT_EQ(RecDbl(80, w.Number, "Svaz2"), w.Svaz2);
    EXPECT_EQ(RecDbl(80, w.Number, "Svaz3"), w.Svaz3);
  }
}

TEST_F(SplitJoin, SplitsThatWouldLeaveAPartEmptyOrCannotStartChangeNothing) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, double>> Squares;
    const char* List;           // the cutting mode's list; nullptr: the user cancels
    std::string Message;
  } cases[] = {
      {"one element", {{10, 0}}, "0", "W: Použijte nůž pro rozdělení objektu na dva díly"},
      {"every element", {{10, 0}, {10, 100}}, "0;1", "W: Rozdělením by vznikl díl bez prvku, objekt nebyl rozdělen!"},
      {"no element", {{10, 0}, {10, 100}}, "", "W: Rozdělením by vznikl díl bez prvku, objekt nebyl rozdělen!"},
      {"only unknown elements", {{10, 0}, {10, 100}}, "2;9", "W: Rozdělením by vznikl díl bez prvku, objekt nebyl rozdělen!"},
      {"not a list", {{10, 0}, {10, 100}}, "1;a", "W: Seznam prvků druhého dílu je chybný, objekt nebyl rozdělen!"},
      {"cancelled", {{10, 0}, {10, 100}}, nullptr, ""},
  };
  std::int32_t n = 10;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<IGrfObject> obj = Area(111, ++n, c.Squares);
    const std::vector<TState> before = State(111);
    Host.Messages.clear();
    Host.Selection = {obj->Idt()};
    Work->Split();
    Host.Finish(c.List != nullptr, [&](const Ref<IGrfObject>& O) {
      if (c.List) O->SetAppData("Split", c.List);
      // What the user did in the mode is not written.
      if (auto* a = dynamic_cast<IGrfArea*>(O.get())) a->SetElementCoords(0, Square(1000, 5000, 1));
    });
    EXPECT_EQ(State(111), before);
    EXPECT_EQ(Host.Messages, c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
    EXPECT_TRUE(Host.Locked.empty());
    EXPECT_EQ(OpenSteps(), 0);
  }
}

TEST_F(SplitJoin, SplitRefusedBeforeTheEditingModeStartsTakesNoLock) {
  // A point, a level that does not permit splitting, a locked object, modes that do not give way,
  // an object without a record.
  auto point = MakeRef<TObjPoint>();
  point->SetIdt(TGrfIdt::Make(1, 122, 0, 1));
  point->SetOrigin(TMapCoordF{5000, 5000});
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(point), true));
  auto fence = MakeRef<TObjLine>();
  fence->SetIdt(TGrfIdt::Make(2, 116, 0, 1));
  fence->SetElementCount(2);
  fence->SetElementCoords(0, {TMapCoordF{5000, 0}, TMapCoordF{5000, 10}});
  fence->SetElementCoords(1, {TMapCoordF{5000, 20}, TMapCoordF{5000, 30}});
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(fence), true));
  Ref<IGrfObject> locked = Area(111, 20, {{10, 0}, {10, 100}});
  Ref<IGrfObject> modes = Area(111, 21, {{10, 0}, {10, 100}});
  Ref<IGrfObject> bare = Area(111, 22, {{10, 0}, {10, 100}}, false);
  Host.RefuseLock = {locked->Idt()};
  const std::string gone = "E: Objekt " + GrfIdtText(TGrfIdt::Make(3, 111, 0, 299)) + " nelze načíst!";
  struct {
    TGrfIdt Idt;
    bool ModesGiveWay;
    bool Edits;
    const char* Message;
  } cases[] = {
      {point->Idt(), true, false, "W: Nepřípustný druh objektu pro tuto operaci!"},
      {fence->Idt(), true, false, nullptr},  // the level's refusal, in its own words
      {locked->Idt(), true, false, "W: obj20 zamkl jiný uživatel"},
      {modes->Idt(), false, false, ""},
      {TGrfIdt::Make(3, 111, 0, 299), true, false, gone.c_str()},
      {bare->Idt(), true, true, "E: Záznam databáze nejde přečíst!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(GrfIdtText(c.Idt));
    const std::vector<TState> before = State(111);
    Host.Messages.clear();
    Host.Selection = {c.Idt};
    Host.ModesGiveWay = c.ModesGiveWay;
    Work->Split();
    EXPECT_EQ(Host.Editing, c.Edits);
    if (c.Edits) Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "1"); });
    EXPECT_TRUE(Host.Locked.empty());
    if (c.Message && *c.Message) { EXPECT_EQ(Host.Messages, std::vector<std::string>{c.Message}); }
    if (!c.Message) {
      ASSERT_EQ(Host.Messages.size(), 1u);
      EXPECT_EQ(Host.Messages[0].substr(0, 3), "W: ");
    }
    if (c.Message && !*c.Message) { EXPECT_TRUE(Host.Messages.empty()); }
    EXPECT_EQ(State(111), before);
  }
  EXPECT_EQ(File->ObjectReadGrf(fence->Idt())->Idt(), fence->Idt());
}

TEST_F(SplitJoin, AFailedWriteOfTheSplitLeavesTheFileAsItWas) {
  // Each write of the split fails in turn; and once the cut object vanishes (another user) before
  // it is replaced, so that the replacement fails in the file itself.
  struct {
    const char* Step;
    bool Vanish;
    const char* Message;
  } cases[] = {
      {"add", false, "E: Druhý díl objektu nejde zapsat!"},
      {"new record", false, "E: Druhý díl objektu nejde zapsat!"},
      {"replace", false, "E: Objekt nejde zapsat!"},
      {"record", false, "E: Záznam databáze nejde zapsat!"},
      {"commit", false, "E: Objekt nejde zapsat!"},
      {"new record", true, "E: Objekt nejde zapsat!"},
  };
  std::int32_t n = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Step) + (c.Vanish ? " vanish" : ""));
    Ref<IGrfObject> obj = Area(111, ++n, {{10, 0}, {20, 100}});
    const std::vector<TState> before = State(111);
    Host.Messages.clear();
    std::vector<std::string> steps;
    Work->OnWrite = [&](const std::string& Step) {
      steps.push_back(Step);
      if (Step != c.Step) return true;
      if (!c.Vanish) return false;
      EXPECT_TRUE(File->ObjectDelete(obj->Idt()));
      return true;
    };
    Host.Selection = {obj->Idt()};
    Work->Split();
    Host.Finish(true, [](const Ref<IGrfObject>& O) { O->SetAppData("Split", "0"); });
    EXPECT_EQ(Host.Messages, std::vector<std::string>{c.Message});
    EXPECT_EQ(State(111), before);
    EXPECT_TRUE(Host.Locked.empty());
    EXPECT_EQ(OpenSteps(), 0);
    Work->OnWrite = nullptr;
    // The order of the writes: the new part and its record first.
    if (std::string_view(c.Step) == "commit") {
      EXPECT_EQ(steps, (std::vector<std::string>{"add", "new record", "replace", "record", "commit"}));
    }
  }
}

// --- join ---------------------------------------------------------------------------------------

TEST_F(SplitJoin, JoinKeepsTheFirstRecordAndDeletesTheOthers) {
  Ref<IGrfObject> a = Area(111, 1, {{10, 0}});
  Ref<IGrfObject> b = Area(111, 2, {{20, 100}, {5, 200}});
  Ref<IGrfObject> c = Area(111, 3, {{1, 300}}, false);  // no record: nothing to delete
  Host.Selection = {a->Idt(), b->Idt(), c->Idt()};
  Host.ReduceAnswer = true;
  Work->Join();
  ASSERT_TRUE(Host.Editing);
  EXPECT_EQ(Host.EditAction, dbaApp7);
  EXPECT_FALSE(Host.EditSplit);
  EXPECT_TRUE(Host.EditMore);  // the path's level allows more elements
  EXPECT_EQ(Host.Reduced, 1);
  EXPECT_EQ(Host.Messages, std::vector<std::string>{"Q: Slučování objektů\\Provádět automatickou redukci a slučování | "
                                                    "Automaticky sloučit a redukovat objekty při zahájení?"});
  EXPECT_EQ(dynamic_cast<IGrfArea*>(Host.Edited.get())->ElementCount(), 4);
  EXPECT_EQ(Host.Edited->Idt(), a->Idt());
  EXPECT_EQ(Host.Edited->GetStyle(0), "111");
  EXPECT_EQ(Host.Locked.size(), 3u);
  EXPECT_EQ(Host.Descriptions, std::vector<std::string>(3, "slučování objektů"));
  Host.Messages.clear();
  Host.Finish(true);
  EXPECT_TRUE(Host.Messages.empty()) << Host.Messages.front();
  EXPECT_EQ(State(111), (std::vector<TState>{{1, 4, 526, "4/7/526"}}));
  EXPECT_EQ(Host.LinksDeleted, (std::vector<TGrfIdt>{b->Idt(), c->Idt()}));
  EXPECT_EQ(Host.Selection, std::vector<TGrfIdt>{a->Idt()});
  EXPECT_TRUE(Host.Locked.empty());
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"sloučení objektů"});
  EXPECT_EQ(OpenSteps(), 0);
  EXPECT_FALSE(Work->FJoinObj || Work->FJoinFile || Work->FJoinDB);
}

TEST_F(SplitJoin, JoinedAreasByClassAreRoundedHalvesToEven) {
  // Two lawns of 0.0625 m² each: the joined one measures 0.125 m², half of a cent, which goes to
  // the even 0.12 (not 0.13 as on creation).
  Ref<IGrfObject> a = Area(80, 1, {{0.25, 0}});
  Ref<IGrfObject> b = Area(80, 2, {{0.25, 100}});
  Host.Selection = {a->Idt(), b->Idt()};
  Host.ReduceAnswer = false;
  Work->Join();
  ASSERT_TRUE(Host.Editing);
  Host.Messages.clear();
  Host.Finish(true);
  ASSERT_TRUE(Host.Messages.empty()) << Host.Messages.front();
  ASSERT_EQ(State(80).size(), 1u);
  EXPECT_EQ(RecDbl(80, 1, "Vymera"), 0.12);
  EXPECT_EQ(RecDbl(80, 1, "Svaz1"), 0.12);
}

TEST_F(SplitJoin, JoinsThatDoNotStartChangeNothingAndReleaseTheirLocks) {
  Ref<IGrfObject> a = Area(111, 1, {{10, 0}});
  Ref<IGrfObject> b = Area(111, 2, {{20, 100}});
  Ref<IGrfObject> single = Area(111, 3, {{5, 200}});
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 111, 0, 4));
  line->SetElementCount(1);
  line->SetElementCoords(0, {TMapCoordF{5000, 0}, TMapCoordF{5000, 10}});
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(line), true));
  std::vector<TGrfIdt> many;
  for (int i = 0; i < TKorviSplitJoin::JoinLimit + 1; ++i) many.push_back(TGrfIdt::Make(3, 111, 0, 1 + i % 2));
  struct TCase {
    const char* Name;
    std::vector<TGrfIdt> Selection;
    std::vector<TGrfIdt> RefuseLock;
    bool ModesGiveWay;
    std::vector<std::string> Messages;
    std::size_t LocksTaken;
  } cases[] = {
      {"too many", many, {}, true, {"W: Vybráno příliš velké množství objektů!"}, 0},
      {"one element", {single->Idt()}, {}, true, {"W: Ke slučování je třeba dvou a více objektů!"}, 1},
      {"a line among areas", {a->Idt(), line->Idt(), b->Idt()}, {}, true, {}, 2},
      {"locked", {a->Idt(), b->Idt()}, {b->Idt()}, true, {"R: obj2 zamkl jiný uživatel"}, 1},
      {"modes", {a->Idt(), b->Idt()}, {}, false, {}, 2},
      {"first missing", {TGrfIdt::Make(3, 111, 0, 299), a->Idt()}, {}, true,
       {"E: " + GrfIdtText(TGrfIdt::Make(3, 111, 0, 299)) + " nejde načíst!"}, 0},
  };
  const std::vector<TState> before = State(111);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.Messages.clear();
    Host.Descriptions.clear();
    Host.Selection = c.Selection;
    Host.RefuseLock = c.RefuseLock;
    Host.ModesGiveWay = c.ModesGiveWay;
    Work->Join();
    EXPECT_FALSE(Host.Editing);
    EXPECT_EQ(Host.Messages, c.Messages);
    EXPECT_EQ(Host.Descriptions.size(), c.LocksTaken + c.RefuseLock.size());
    EXPECT_TRUE(Host.Locked.empty());
    EXPECT_EQ(State(111), before);
    EXPECT_FALSE(Work->FJoinObj || Work->FJoinFile || Work->FJoinDB);
  }
}

TEST_F(SplitJoin, ACancelledOrFailedJoinLeavesTheFileAsItWas) {
  const std::string replaceFailed = "E: " + GrfIdtText(TGrfIdt::Make(3, 111, 0, 1)) + " nejde zapsat!";
  struct {
    const char* Step;  // nullptr: the user cancels
    bool Vanish;       // the object is deleted from the file at that step instead (another user)
    std::string Message;
  } cases[] = {
      {nullptr, false, ""},
      {"replace", false, replaceFailed},
      {"record", false, "E: Záznam databáze nejde zapsat!"},
      {"delete", false, "R: obj2 nejde vymazat!"},
      {"links", false, "R: obj2 nejde vymazat!"},
      {"delete record", false, "R: obj2 nejde odstranit databáze!"},
      {"commit", false, replaceFailed},
      {"replace", true, "R: obj3 nejde vymazat!"},
  };
  Ref<IGrfObject> a = Area(111, 1, {{10, 0}});
  Ref<IGrfObject> b = Area(111, 2, {{20, 100}});
  Ref<IGrfObject> c3 = Area(111, 3, {{5, 200}});
  const std::vector<TState> before = State(111);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step ? c.Step : "cancelled");
    Host.Messages.clear();
    Host.Selection = {a->Idt(), b->Idt(), c3->Idt()};
    Work->OnWrite = [&](const std::string& Step) {
      if (!c.Step || Step != c.Step) return true;
      if (!c.Vanish) return false;
      EXPECT_TRUE(File->ObjectDelete(c3->Idt()));
      return true;
    };
    Work->Join();
    ASSERT_TRUE(Host.Editing);
    Host.Messages.clear();
    Host.Finish(c.Step != nullptr);
    EXPECT_EQ(Host.Messages, !c.Message.empty() ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    EXPECT_EQ(State(111), before);
    EXPECT_TRUE(Host.Locked.empty());
    EXPECT_EQ(OpenSteps(), 0);
    EXPECT_FALSE(Work->FJoinObj || Work->FJoinFile || Work->FJoinDB);
    if (!c.Step) { EXPECT_TRUE(Host.Selection.empty()); }
  }
  Work->OnWrite = nullptr;
}

TEST_F(SplitJoin, AJoinOfAnObjectGoneMeanwhileIsRefused) {
  Ref<IGrfObject> a = Area(111, 1, {{10, 0}});
  Ref<IGrfObject> b = Area(111, 2, {{20, 100}});
  Host.Selection = {a->Idt(), b->Idt()};
  Work->Join();
  ASSERT_TRUE(File->ObjectDelete(b->Idt()));
  const std::vector<TState> before = State(111);
  Host.Finish(true);
  EXPECT_EQ(Host.Messages.back(), "R: " + GrfIdtText(b->Idt()) + " nejde načíst!");
  EXPECT_EQ(State(111), before);
  EXPECT_TRUE(Host.Locked.empty());
}

}  // namespace korvi::splittest
