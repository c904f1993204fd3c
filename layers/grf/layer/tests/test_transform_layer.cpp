// The transformation of the selected objects by the vector layer on the embedded engine, with the
// real dispatcher, the real transformation mode, lock manager and change archive: the accepted
// transformation lands in the file as one archive step that undo takes back, a refusal of the
// application keeps that object where it was, and a cancelled mode writes nothing; no lock of the
// command is left in any case.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDoubleSpinBox>
#include <QMainWindow>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "archive/M_Archive.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/tests/OtherClientKit.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/Tb_GrfTran.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi::trantest {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerGRF> Layer;
};

class TTranRegistry : public layertest::TLayerTestRegistry {
public:
  TTranRegistry() { Cache = GrfCache; }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<TLayerMgrDouble> LayerMgr = MakeRef<TLayerMgrDouble>();
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
};

// The application refuses the database work of the objects whose numbers it is given; it may
// also refuse the action, interrupt the locking or the writing run, throw from its database work,
// or take the object away from the file (in the command's transaction) so that its write fails.
class TTranApp : public TGrfAppInterface {
public:
  explicit TTranApp(Ref<IGrfAppEnv> Env) : TGrfAppInterface(std::move(Env)) {}
  bool PrepareAction(TDBAction, std::string& Why) override {
    Why = PrepareRefusal;
    return PrepareRefusal.empty();
  }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>& Obj, std::string&) override {
    if (Obj->Number() == InterruptAcceptOn) ProgressInterrupt();
    return true;
  }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    const int n = Obj->Number();
    Log.push_back("admin " + std::to_string(Action) + " " + std::to_string(n));
    if (n == InterruptAdminOn) ProgressInterrupt();
    if (n == ThrowOn) throw Exception("porucha aplikace");
    if (n == VanishOn) {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
      if (!f || !f->ObjectDelete(Obj->Idt())) ADD_FAILURE() << "the object could not be taken away";
    }
    LogText = "objekt " + std::to_string(n) + " nelze změnit";
    return Refused.count(n) == 0;
  }
  void BeginAction(TDBAction Action) override { Log.push_back("begin " + std::to_string(Action)); }
  void EndAction(TDBAction Action) override { Log.push_back("end " + std::to_string(Action)); }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "objekt " + std::to_string(Obj->Number()); }
  std::set<int> Refused;
  std::vector<std::string> Log;
  std::string PrepareRefusal;
  int InterruptAcceptOn = 0, InterruptAdminOn = 0, ThrowOn = 0, VanishOn = 0;
};

TGrfIdt Idt(int N) { return TGrfIdt::Make(2, 1, 0, N); }

// The kind of lock on an object; the record's texts are given back.
TLockType LockKind(ILockMgr& Locks, const TGrfIdt& I) {
  TLockRec rec{};
  const TLockType t = Locks.Info("DATA", "Park", I, rec);
  rec.TableName.Clear();
  rec.Description.Clear();
  return t;
}

class LayerTransform : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TTranRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Archive_ = MakeRef<TArchiveMgr>();
    Reg->SetArchive(Archive_);
    Reg->SetDbTools(Tools);
    Dyn = NewMapCfgStorage();
    Reg->SetCfg(MakeRef<TCfgMgr>(Dyn));
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Archive_->Activate();
    Tools->Locks->Activate();
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      for (int n = 1; n <= 3; ++n) {
        auto l = MakeRef<TObjLine>();
        l->SetLevel(1);
        l->SetNumber(n);
        l->SetElementCount(1);
        l->SetElementCoords(0, {TMapCoordF{Y0 + 10 * n, X0}, TMapCoordF{Y0 + 10 * n + 5, X0 + 5}});
        TLineDisplayRec d = l->DisplayRec();
        d.LineColor = static_cast<std::uint8_t>(n);
        l->SetDisplayRec(d);
        ASSERT_TRUE(f->ObjectInsert(l, true));
      }
      f->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TTranApp>(Layer->NewAppEnv());
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->ProgressLine = [this](bool Error, const std::string& Text) { Lines.push_back((Error ? "E: " : "W: ") + Text); };
    Layer->Message = [this](TAniDialogType, const std::string& Text) { Lines.push_back("box: " + Text); };
    ASSERT_TRUE(Layer->SelectFile());
    Layer->SelectFile()->Insert(Idt(1), 1);
    Layer->SelectFile()->Insert(Idt(2), 1);
    Layer->WorkUpdate();
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Layer->Deactivate();
    Reg->LayerMgr->Layer = nullptr;
    Layer = nullptr;
    App = nullptr;
    Tools->Locks->Deactivate();
    Archive_->Deactivate();
    Reg->SetArchive(nullptr);
    Archive_ = nullptr;
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The first vertex of a stored line, read as another reader would.
  TMapCoordF StoredStart(int N) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<IGrfLine> l = f ? QueryInterface<IGrfLine>(f->ObjectReadGrf(Idt(N))) : nullptr;
    EXPECT_TRUE(l) << N;
    return l ? l->GetElementCoords(0)[0] : TMapCoordF{};
  }
  // No lock of any kind is held on the object.
  bool Unlocked(int N) { return LockKind(*Tools->Locks, Idt(N)) == ltUnlocked; }
  Ref<TOmGrfTran> Mode() { return QueryInterface<TOmGrfTran>(Reg->Dispatcher->GetRunningMode(omGrfTran)); }

  // The stored line's colour.
  int StoredColor(int N) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<IGrfLine> l = f ? QueryInterface<IGrfLine>(f->ObjectReadGrf(Idt(N))) : nullptr;
    return l ? l->DisplayRec().LineColor : -1;
  }
  TSnapInfo Info(int N) { return TSnapInfo{ltGrf, "Park", Idt(N), {}}; }
  // The table of the ways out of a move and an alignment (below).
  void EveryWayOutOfAMove();

  Ref<IMapCfgStore> Dyn;
  Ref<TTranRegistry> Reg;
  Ref<TArchiveMgr> Archive_;
  Ref<TLockTools> Tools = MakeRef<TLockTools>();
  Ref<TLayerGRF> Layer;
  Ref<TTranApp> App;
  std::vector<std::string> Lines;
};

TEST_F(LayerTransform, AnAcceptedTransformationIsOneArchiveStepThatUndoTakesBack) {
  Layer->Transformation();
  Ref<TOmGrfTran> m = Mode();
  ASSERT_TRUE(m);
  ASSERT_EQ(Layer->TranObjs()->Count(), 2);
  // The objects are locked for the mode's time.
  EXPECT_FALSE(Unlocked(1));
  EXPECT_FALSE(Unlocked(2));
  EXPECT_TRUE(Unlocked(3));
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 100, m->GetOrigin().X + 50});
  m->SetRotation(std::numbers::pi / 2);
  const TTransformation t = m->Tran();
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Mode());
  EXPECT_FALSE(Layer->TranObjs());
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    const TMapCoordF was{Y0 + 10 * n, X0};
    const TMapCoordF now = StoredStart(n);
    EXPECT_LT(std::hypot(now.Y - t.T(was).Y, now.X - t.T(was).X), 0.002);
    EXPECT_TRUE(Unlocked(n));
  }
  EXPECT_LT(std::hypot(StoredStart(3).Y - (Y0 + 30), StoredStart(3).X - X0), 1e-6);
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 9", "admin 9 1", "admin 9 2", "end 9"}));
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "přesunout/transformovat");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  for (int n : {1, 2}) {
    const TMapCoordF now = StoredStart(n);
    EXPECT_LT(std::hypot(now.Y - (Y0 + 10 * n), now.X - X0), 1e-6) << n;
  }
  // The undone step was the only one: the transformation wrote both objects in it.
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(LayerTransform, ARefusedObjectStaysAndACancelledModeWritesNothingAndLeavesNoLock) {
  App->Refused = {2};
  Layer->Transformation();
  Ref<TOmGrfTran> m = Mode();
  ASSERT_TRUE(m);
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 20, m->GetOrigin().X});
  Reg->Dispatcher->Accept();
  EXPECT_NEAR(StoredStart(1).Y, Y0 + 10 + 20, 0.002);
  EXPECT_NEAR(StoredStart(2).Y, Y0 + 20, 1e-6);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "W: objekt 2 nelze změnit");
  EXPECT_TRUE(Unlocked(1));
  EXPECT_TRUE(Unlocked(2));

  // Left without a change: nothing is asked, nothing written, the locks go.
  App->Log.clear();
  Layer->Transformation();
  ASSERT_TRUE(Mode());
  EXPECT_FALSE(Unlocked(1));
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_TRUE(App->Log.empty());
  EXPECT_TRUE(Unlocked(1));
  EXPECT_TRUE(Unlocked(2));
  EXPECT_FALSE(Layer->TranObjs());
  EXPECT_NEAR(StoredStart(1).Y, Y0 + 10 + 20, 0.002);
}

TEST_F(LayerTransform, AnObjectLockedByAnotherIsLeftOutWithOneLine) {
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires));
  Layer->Transformation();
  ASSERT_TRUE(Mode());
  ASSERT_EQ(Layer->TranObjs()->Count(), 1);
  EXPECT_EQ(Lines.size(), 1u);
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_TRUE(Unlocked(1));
  EXPECT_EQ(LockKind(*Tools->Locks, Idt(2)), ltPermanent);
}

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

TEST_F(LayerTransform, AnAlignmentMovesEachObjectToItsPlaceInOneArchiveStep) {
  Layer->SelectFile()->Insert(Idt(3), 1);
  Layer->WorkUpdate();
  Layer->Align();
  Ref<TOmGrfAlign> m = QueryInterface<TOmGrfAlign>(Reg->Dispatcher->GetRunningMode(omGrfAlign));
  ASSERT_TRUE(m);
  ASSERT_EQ(Layer->TranObjs()->Count(), 3);
  // The first and the last object read are the first and the reference.
  EXPECT_NEAR(m->Align().RectFirst.P1.Y, Y0 + 10, 1e-6);
  EXPECT_NEAR(m->Align().RectLast.P2.Y, Y0 + 35, 1e-6);
  EXPECT_FALSE(Unlocked(3));
  m->SetHorzAlign(haAlignLeft);
  m->SetVertAlign(vaArrangeCenter);
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(QueryInterface<TOmGrfAlign>(Reg->Dispatcher->GetRunningMode(omGrfAlign)));
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    // Left edges (larger Y) at the last one's, which stays; the centres in X were equal already.
    EXPECT_NEAR(StoredStart(n).Y, Y0 + 30, 0.002);
    EXPECT_NEAR(StoredStart(n).X, X0, 0.002);
    EXPECT_TRUE(Unlocked(n));
  }
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 10", "admin 10 1", "admin 10 2", "admin 10 3", "end 10"}));
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "zarovnat/rozmístit");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  for (int n : {1, 2, 3}) EXPECT_NEAR(StoredStart(n).Y, Y0 + 10 * n, 1e-6) << n;
}

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

TEST_F(LayerTransform, TheDropperPicksUpAnObjectsLookAndPoursItIntoAnotherAsOneArchiveStep) {
  // Nothing picked up yet: a fill changes nothing.
  Layer->DropperFill(Info(2));
  EXPECT_EQ(StoredColor(2), 2);
  EXPECT_TRUE(App->Log.empty());
  EXPECT_FALSE(Archive_->CanUndo());

  Layer->DropperDrop(Info(1));
  EXPECT_EQ(Dyn->ReadInteger("GrfCreationAttribs\\Map", "LastKind", 0), 2);
  Layer->DropperFill(Info(2));
  EXPECT_EQ(StoredColor(2), 1);
  // Only the look changed.
  EXPECT_NEAR(StoredStart(2).Y, Y0 + 20, 1e-6);
  EXPECT_EQ(App->Log, (std::vector<std::string>{"admin 5 1", "begin 5", "admin 5 2", "end 5"}));
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "přenos grafických atributů");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_EQ(StoredColor(2), 2);
}

TEST_F(LayerTransform, TheDropperLeavesALockedObjectOrOneTheApplicationRefuses) {
  Layer->DropperDrop(Info(1));
  // Another user's lock.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires, 2));
  Layer->DropperFill(Info(2));
  EXPECT_EQ(StoredColor(2), 2);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("uzamčeno"), std::string::npos) << Lines[0];
  // Refused while written: the box names the refusal, nothing changes, the bracket is closed.
  App->Refused = {3};
  App->Log.clear();
  Layer->DropperFill(Info(3));
  EXPECT_EQ(StoredColor(3), 3);
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 5", "admin 5 3", "end 5"}));
  // A refused pick-up stores nothing.
  Dyn->WriteInteger("GrfCreationAttribs\\Map", "LastKind", 0);
  Layer->DropperDrop(Info(3));
  EXPECT_EQ(Dyn->ReadInteger("GrfCreationAttribs\\Map", "LastKind", 0), 0);
}

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

TEST_F(LayerTransform, FillingAnObjectOfAnotherFileAsksToMakeThatFileActive) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Sad", "", true, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Stromy");
    ASSERT_TRUE(f->ObjectInsert(levels, true));
    auto l = MakeRef<TObjLine>();
    l->SetLevel(1);
    l->SetNumber(7);
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{Y0, X0 + 100}, TMapCoordF{Y0 + 5, X0 + 105}});
    ASSERT_TRUE(f->ObjectInsert(l, true));
    f->Close();
  }
  Layer->GrfCfg()->FileAdd(true, "Sad", "");
  ASSERT_EQ(Layer->ActiveTableName(), "Park");
  auto color = [] {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Sad", "", false, e);
    Ref<IGrfLine> l = f ? QueryInterface<IGrfLine>(f->ObjectReadGrf(TGrfIdt::Make(2, 1, 0, 7))) : nullptr;
    return l ? static_cast<int>(l->DisplayRec().LineColor) : -1;
  };
  const int before = color();
  Layer->DropperDrop(Info(3));
  std::vector<std::string> asked;
  bool answer = false;
  Layer->Confirm = [&](const std::string& Key, const std::string& Text) {
    asked.push_back(Key + " | " + Text);
    return answer;
  };
  const TSnapInfo other{ltGrf, "Sad", TGrfIdt::Make(2, 1, 0, 7), {}};
  // Declined: the active file stays and the object keeps its look.
  Layer->DropperFill(other);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Automatická změna aktivního souboru | Nalezen objekt ze souboru Sad.<br>Změnit aktivní soubor?");
  EXPECT_EQ(Layer->ActiveTableName(), "Park");
  EXPECT_EQ(color(), before);
  // Accepted: that file becomes active and the object is filled.
  answer = true;
  Layer->DropperFill(other);
  EXPECT_EQ(Layer->ActiveTableName(), "Sad");
  EXPECT_EQ(color(), 3);
  // With the automatic change switched off nothing is asked and nothing filled.
  auto cfg = NewMapCfgStorage();
  cfg->WriteBoolean("Vrstva", "AutoActiveFileChange", false);
  Layer->GrfCfg()->LoadConfiguration(*cfg, "Vrstva");
  ASSERT_FALSE(Layer->GrfCfg()->AutoActiveFileChange());
  // The configuration read anew lists no files: both are attached again.
  Layer->GrfCfg()->FileAdd(true, "Park", "");
  Layer->GrfCfg()->FileAdd(true, "Sad", "");
  Layer->GrfCfg()->SetActiveFileIndex(0);
  ASSERT_EQ(Layer->ActiveTableName(), "Park");
  Layer->DropperDrop(Info(1));
  asked.clear();
  Layer->DropperFill(other);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Layer->ActiveTableName(), "Park");
  EXPECT_EQ(color(), 3);
}

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

// A view mode whose end the test may refuse.
class TStubbornZoom : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  bool CanFinish() override { return MayFinish; }
  static inline bool MayFinish = true;
};

TEST_F(LayerTransform, WhenTheViewModesCannotBeEndedNoLockOfTheCommandStays) {
  Reg->Dispatcher->RegisterMode(omZoom, ModeClass<TStubbornZoom>("TStubbornZoom"));
  ASSERT_TRUE(Reg->Dispatcher->ModeActivate(omZoom));
  TStubbornZoom::MayFinish = false;
  for (const bool align : {false, true}) {
    SCOPED_TRACE(align ? "alignment" : "transformation");
    align ? Layer->Align() : Layer->Transformation();
    EXPECT_FALSE(Reg->Dispatcher->GetRunningMode(align ? omGrfAlign : omGrfTran));
    EXPECT_FALSE(Layer->TranObjs());
    EXPECT_TRUE(Unlocked(1));
    EXPECT_TRUE(Unlocked(2));
  }
  TStubbornZoom::MayFinish = true;
}

TEST_F(LayerTransform, TheToolbarsTransformationButtonStartsTheModeOnTheSelectionAndEndsIt) {
  QMainWindow main;
  TTBGrfTran bar(&main);
  bar.Init();
  bar.Item("TranBtn")->trigger();
  Ref<TOmGrfTran> m = Mode();
  ASSERT_TRUE(m);
  EXPECT_EQ(Layer->TranObjs()->Count(), 2);
  bar.UpdateControls();
  EXPECT_TRUE(bar.Box("WidthEdi")->isEnabled());
  EXPECT_NEAR(bar.Box("WidthEdi")->value(), 15, 0.005);
  // Pressed again while the mode runs: the mode ends, unchanged, and the locks go.
  bar.Item("TranBtn")->trigger();
  EXPECT_FALSE(Mode());
  EXPECT_TRUE(Unlocked(1));
  bar.Item("TranBtn")->trigger();
  EXPECT_TRUE(Mode());
}

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

// Every way out of a move or an alignment of a selection of three: no lock of the command stays,
// every object is in the file once, and an object is either wholly where the command put it or
// wholly where it was; a write that fails in the middle of the selection moves nothing.
void LayerTransform::EveryWayOutOfAMove() {
  struct TWay {
    const char* Name;
    std::function<void()> Arrange;
    bool Cancel, Throws;
    // The objects that move (a transformation, an alignment), and the lines shown after the
    // first (empty: not checked).
    std::set<int> MovedTran, MovedAlign;
    std::vector<std::string> Lines;
  };
  const TWay ways[] = {
      {"accepted", [] {}, false, false, {1, 2, 3}, {1, 2}, {}},
      {"refusal", [&] { App->PrepareRefusal = "akce nyní nelze"; }, false, false, {}, {}, {"box: akce nyní nelze"}},
      {"cancel", [] {}, true, false, {}, {}, {}},
      {"refused record", [&] { App->Refused = {2}; }, false, false, {1, 3}, {1}, {"W: objekt 2 nelze změnit"}},
      {"lock held by another",
       [&] { ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires, 2)); },
       false, false, {1, 3}, {1}, {}},
      {"interrupted locking", [&] { App->InterruptAcceptOn = 2; }, false, false, {}, {}, {}},
      {"interrupted writing", [&] { App->InterruptAdminOn = 2; }, false, false, {}, {},
       {"W: Žádný objekt nebyl změněn."}},
      {"a write fails in the middle", [&] { App->VanishOn = 2; }, false, false, {}, {},
       {"E: objekt 2 nelze zapsat!", "E: Žádný objekt nebyl změněn."}},
      {"exception", [&] { App->ThrowOn = 2; }, false, true, {}, {}, {}},
  };
  for (const bool align : {false, true})
    for (const TWay& w : ways) {
      SCOPED_TRACE(std::string(align ? "alignment / " : "transformation / ") + w.Name);
      Tools->Locks->ReleasePermanent("DATA", "Park", Idt(2), true);
      App->Refused.clear();
      App->PrepareRefusal.clear();
      App->InterruptAcceptOn = App->InterruptAdminOn = App->ThrowOn = App->VanishOn = 0;
      App->Log.clear();
      Lines.clear();
      while (Archive_->CanUndo()) ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
      for (int n = 1; n <= 3; ++n) Layer->SelectFile()->Insert(Idt(n), 1);
      Layer->WorkUpdate();
      w.Arrange();
      align ? Layer->Align() : Layer->Transformation();
      // Left unchanged, the mode ends without asking.
      if (w.Cancel) {
      } else if (Ref<TOmGrfTran> m = Mode()) {
        m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 20, m->GetOrigin().X});
      } else if (Ref<TOmGrfAlign> a = QueryInterface<TOmGrfAlign>(Reg->Dispatcher->GetRunningMode(omGrfAlign))) {
        a->SetHorzAlign(haAlignLeft);
      }
      const auto finish = [&] {
        if (w.Cancel)
          EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(align ? omGrfAlign : omGrfTran));
        else if (Reg->Dispatcher->GetRunningMode(align ? omGrfAlign : omGrfTran))
          Reg->Dispatcher->Accept();
      };
      if (w.Throws)
        EXPECT_THROW(finish(), Exception);
      else
        EXPECT_NO_THROW(finish());
      while (ProgressDepth() > 0) ProgressDone();
      Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
      EXPECT_FALSE(Layer->TranObjs());
      // Once each, no lock of the command, wholly moved or wholly kept.
      const std::set<int>& moved = align ? w.MovedAlign : w.MovedTran;
      int stored = 0;
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
      ASSERT_TRUE(f);
      f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) { stored += O->Kind() == 2; }));
      f->Close();
      EXPECT_EQ(stored, 3);
      for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(LockKind(*Tools->Locks, Idt(n)), ltTemporary);
        const double y = moved.count(n) ? (align ? Y0 + 30 : Y0 + 10 * n + 20) : Y0 + 10 * n;
        EXPECT_NEAR(StoredStart(n).Y, y, 0.002);
        EXPECT_NEAR(StoredStart(n).X, X0, 0.002);
      }
      // The application's action is closed whenever it was begun.
      int begun = 0, ended = 0;
      for (const std::string& l : App->Log) {
        begun += l.rfind("begin ", 0) == 0;
        ended += l.rfind("end ", 0) == 0;
      }
      EXPECT_EQ(begun, ended);
      if (!w.Lines.empty()) {
        EXPECT_EQ(Lines, w.Lines);
      }
      // A phase taken back leaves no step in the change archive that undo could replay.
      if (moved.empty()) {
        EXPECT_FALSE(Archive_->CanUndo());
      }
    }
}

TEST_F(LayerTransform, EveryWayOutOfAMoveLeavesNoLockAndEachObjectOnceMovedOrKept) { EveryWayOutOfAMove(); }

}  // namespace
}  // namespace korvi::trantest

namespace korvi::trantest {
namespace {

// A move between two clients of the in-process server: the locks of the whole selection are
// committed together before the mode starts, so the other client meets them while the mode runs,
// and they are all gone once the move is written.
class LayerTransformTwoClients : public LayerTransform {
protected:
  LayerTransformTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    LayerTransform::SetUp();
    if (HasFatalFailure()) return;
    Other.Start(Server, Asc);
  }
  void TearDown() override {
    Other.Stop();
    LayerTransform::TearDown();
  }
  layertest::TOtherLockClient Other;
};

TEST_F(LayerTransformTwoClients, TheOtherClientsObjectIsLeftOutAndTheMovesLocksHoldWhileTheModeRuns) {
  ASSERT_TRUE(Other.Acquire("Park", Idt(2)));
  for (int n = 1; n <= 3; ++n) Layer->SelectFile()->Insert(Idt(n), 1);
  Layer->WorkUpdate();
  Layer->Transformation();
  Ref<TOmGrfTran> m = Mode();
  ASSERT_TRUE(m);
  ASSERT_EQ(Layer->TranObjs()->Count(), 2);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: objekt 2 dočasně uzamčeno uživatelem Dvořák", 0), 0u) << Lines[0];
  // The other client sees the move's locks and cannot take them.
  for (int n : {1, 3}) {
    EXPECT_EQ(Other.Kind("Park", Idt(n)), ltTemporary) << n;
    EXPECT_FALSE(Other.Acquire("Park", Idt(n))) << n;
  }
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 20, m->GetOrigin().X});
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Layer->TranObjs());
  EXPECT_EQ(Lines.size(), 1u);
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(StoredStart(n).Y, n == 2 ? Y0 + 20 : Y0 + 10 * n + 20, 0.002);
    if (n != 2) {
      EXPECT_EQ(Other.Kind("Park", Idt(n)), ltUnlocked);
    }
  }
  EXPECT_EQ(Other.Kind("Park", Idt(2)), ltTemporary) << "the other client's lock stays";
  // Released, the objects are the other client's to lock.
  EXPECT_TRUE(Other.Acquire("Park", Idt(1)));
  EXPECT_TRUE(Other.Release("Park", Idt(1)));
  EXPECT_TRUE(Other.Release("Park", Idt(2)));
}

// The move's locks expire while the mode runs and the other client takes one of them over: the
// release of the move (many locks in one request) deletes none of them, names the taken object
// with its holder, and leaves the other client's lock.
TEST_F(LayerTransformTwoClients, ALockTakenOverWhileTheModeRunsIsNamedAndLeftToItsHolder) {
  for (int n = 1; n <= 3; ++n) Layer->SelectFile()->Insert(Idt(n), 1);
  Layer->WorkUpdate();
  Layer->Transformation();
  Ref<TOmGrfTran> m = Mode();
  ASSERT_TRUE(m);
  ASSERT_TRUE(Lines.empty());
  Asc->Time += 0.6;
  ASSERT_TRUE(Other.Acquire("Park", Idt(2)));
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 20, m->GetOrigin().X});
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Layer->TranObjs());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "W: objekt 2 uzamčeno uživatelem Dvořák"), Lines.end())
      << ::testing::PrintToString(Lines);
  EXPECT_EQ(Other.Kind("Park", Idt(2)), ltTemporary) << "the other client's lock stays";
  for (int n : {1, 3}) EXPECT_EQ(Other.Kind("Park", Idt(n)), ltUnlocked) << n;
  EXPECT_TRUE(Other.Release("Park", Idt(2)));
}

// A selection of more objects than one batch of locks: every object is locked but those the other
// client holds, which are named in the objects' order wherever they fall in the batches; the other
// client meets the move's locks in every batch, and leaving the mode releases them all.
TEST_F(LayerTransformTwoClients, ASelectionOfManyBatchesIsLockedInTheObjectsOrder) {
  constexpr int kCount = 1030;
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    for (int n = 4; n <= kCount; ++n) {
      auto l = MakeRef<TObjLine>();
      l->SetLevel(1);
      l->SetNumber(n);
      l->SetElementCount(1);
      l->SetElementCoords(0, {TMapCoordF{Y0 + n, X0}, TMapCoordF{Y0 + n + 0.5, X0 + 5}});
      ASSERT_TRUE(f->ObjectInsert(l, true)) << n;
    }
    f->Close();
  }
  const std::set<int> theirs = {2, 512, 513, 1030};
  for (int n : theirs) ASSERT_TRUE(Other.Acquire("Park", Idt(n))) << n;
  for (int n = 1; n <= kCount; ++n) Layer->SelectFile()->Insert(Idt(n), 1);
  Layer->WorkUpdate();
  Layer->Transformation();
  ASSERT_TRUE(Mode());
  EXPECT_EQ(Layer->TranObjs()->Count(), kCount - static_cast<int>(theirs.size()));
  ASSERT_EQ(Lines.size(), theirs.size()) << ::testing::PrintToString(Lines);
  std::size_t i = 0;
  for (int n : theirs) {
    const std::string named = "W: objekt " + std::to_string(n) + " dočasně uzamčeno uživatelem Dvořák";
    EXPECT_EQ(Lines[i++].rfind(named, 0), 0u) << Lines[i - 1];
  }
  for (int n : {1, 511, 514, 1025, 1029}) EXPECT_FALSE(Other.Acquire("Park", Idt(n))) << n;
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_FALSE(Layer->TranObjs());
  for (int n = 1; n <= kCount; ++n) {
    if (theirs.count(n)) {
      EXPECT_EQ(Other.Kind("Park", Idt(n)), ltTemporary) << n;
      EXPECT_TRUE(Other.Release("Park", Idt(n))) << n;
    } else {
      EXPECT_EQ(Other.Kind("Park", Idt(n)), ltUnlocked) << n;
    }
  }
}

// The same ways out with the work database and its lock table on the server.
TEST_F(LayerTransformTwoClients, EveryWayOutOfAMoveOverTheServerLeavesNoLockAndEachObjectOnceMovedOrKept) {
  EveryWayOutOfAMove();
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Other.Kind("Park", Idt(n)), ltUnlocked) << n;
}

}  // namespace
}  // namespace korvi::trantest
