// The object actions on maintenance surfaces: offered only with the maintenance part's hooks, the
// area record viewed with the view right, edited and its operations edited with the record locked
// (and released on every way out), the area made active, and a surface moved into the active area
// as one replacement that a failed write leaves undone.
#include <gtest/gtest.h>

#include <set>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

namespace korvi::udrzbaactionstest {

// What the doubles saw, in order.
using TEvents = std::vector<std::string>;

class TAreaDouble : public IKorviUdrzbaArea {
public:
  TAreaDouble(TEvents& Events, std::int32_t Id, bool WriteOk) : FEvents(Events), FId(Id), FWriteOk(WriteOk) {}
  ~TAreaDouble() override { FEvents.push_back("closed"); }
  std::int32_t Id() override { return FId; }
  std::int32_t Firm() override { return 4; }
  std::string Nazev() override { return "Park u řeky"; }
  std::string FirmName() override { return "Sady s.r.o."; }
  std::string DatabaseName() override { return "UDB"; }
  std::string TableName() override { return "PARK_UDR"; }
  bool Write() override {
    FEvents.push_back("write");
    return FWriteOk;
  }

private:
  TEvents& FEvents;
  std::int32_t FId;
  bool FWriteOk;
};

class TLocksDouble : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  explicit TLocksDouble(TEvents& Events) : FEvents(Events) {}
  bool AcquireOk = true;
  bool ReleaseOk = true;
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string&, const std::string&, const TGrfIdt&, TLockRec&) override { return {}; }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  bool Acquire(const std::string& Db, const std::string& Table, const TGrfIdt& Idt, const std::string& Description,
               bool) override {
    FEvents.push_back("lock " + Db + "/" + Table + "/" + GrfIdtText(Idt) + " " + Description);
    return AcquireOk;
  }
  bool Release(const std::string& Db, const std::string& Table, const TGrfIdt& Idt) override {
    FEvents.push_back("unlock " + Db + "/" + Table + "/" + GrfIdtText(Idt));
    return ReleaseOk;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&,
                        TDateTime) override {
    return false;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return false;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return false; }
  std::string LastMsg() override { return "zamkl uživatel NOVAK"; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}

private:
  TEvents& FEvents;
};

class TUdrzbaApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  TEvents Boxes;
  TEvents Deselected;
  bool Answer = true;
  Ref<ILockMgr> Locks;

protected:
  void InfoBox(const std::string& Text) override { Boxes.push_back("I: " + Text); }
  void WarnBox(const std::string& Text) override { Boxes.push_back("W: " + Text); }
  void ErrorBox(const std::string& Text) override { Boxes.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Boxes.push_back("Q: " + Text);
    return Answer;
  }
  Ref<ILockMgr> UdrzbaLockMgr() override { return Locks; }
  void SelectionDelete(const TGrfIdt& Idt) override { Deselected.push_back(GrfIdtText(Idt)); }
};

class UdrzbaActions : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    qttest::EnsureApp();
    SetSilentMode(true);
    ResetDbActionDefs();
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    Env->Layer->Kinds = DroKinds({3});
    Env->Layer->Levs = {210};
    Env->Layer->FirstIdt = Surface;
    Env->Layer->Count = 1;
    Env->ArchiveD = Archive;
    App = MakeRef<TUdrzbaApp>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    std::vector<TDbActionRec> actions;
    for (const TKorviActionRec& a : KorviActions()) actions.push_back(a.Def);
    App->RegisterActions(actions);
    // The work file is the maintenance file.
    App->SetCfg(TKorviCfgRec{true, "park"});
    App->Locks = Locks;
    App->ActiveUdrzbaArea = [this] { return Active; };
  }
  void TearDown() override {
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    ResetDbActionDefs();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // Every hook of the maintenance part set to a double that records what it is asked.
  void Hook() {
    App->Udrzba.OpenArea = [this](const std::string& Db, const std::string& Table, const std::string&,
                                  std::int32_t Id) -> std::unique_ptr<IKorviUdrzbaArea> {
      Events.push_back("open " + Db + "/" + Table + " " + std::to_string(Id));
      if (!AreaFound) return nullptr;
      return std::make_unique<TAreaDouble>(Events, Id, WriteOk);
    };
    App->Udrzba.AreaDlg = [this](IKorviUdrzbaArea& A, int Mode) {
      Events.push_back("dialog " + std::to_string(Mode) + " " + A.Nazev());
      if (DialogThrows) throw Exception("dialog failed");
      return Confirm;
    };
    App->Udrzba.OperationsBrw = [this](IKorviUdrzbaArea& A) {
      Events.push_back("operations " + std::to_string(A.Id()) + " " + A.FirmName());
    };
    App->Udrzba.SetActiveArea = [this](std::int32_t Id) {
      Events.push_back("active " + std::to_string(Id));
      Active = Id;
    };
  }
  void PutSurface(const TGrfIdt& Idt) {
    auto a = MakeRef<tObjArea>();
    a->SetElements(TLines{{{1000, 5000}, {1000, 5020}, {1020, 5020}, {1020, 5000}}});
    a->SetIdt(Idt);
    ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
  }

  const TGrfIdt Surface = TGrfIdt::Make(3, 210, 5, 1);
  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<tablestest::TTestArchive> Archive = MakeRef<tablestest::TTestArchive>();
  TEvents Events;
  Ref<TLocksDouble> Locks = MakeRef<TLocksDouble>(Events);
  Ref<IGrfFile> File;
  Ref<TUdrzbaApp> App;
  std::int32_t Active = 9;
  bool AreaFound = true;
  bool WriteOk = true;
  bool Confirm = true;
  bool DialogThrows = false;
};

TEST_F(UdrzbaActions, OfferedOnlyWithTheMaintenanceHooks) {
  const TDBAction actions[] = {dbaApp2, dbaApp3, dbaApp4, dbaApp5, dbaApp6};
  // Without the maintenance part no action is offered, and one called anyway does nothing at all
  // (no box saying that the program cannot do it).
  App->ActiveUdrzbaArea = nullptr;
  for (TDBAction a : actions) {
    SCOPED_TRACE(DbActionDef(a).Name);
    EXPECT_FALSE(App->ActionExists(a));
    std::string log;
    EXPECT_FALSE(App->AcceptAction(a, log));
    App->ActionExecute(a);
  }
  EXPECT_TRUE(App->Boxes.empty()) << App->Boxes.front();
  EXPECT_TRUE(Events.empty());
  // Each action needs only the hooks of what it opens.
  struct TCase {
    const char* Hooks;
    std::set<TDBAction> Offered;
  };
  const TCase cases[] = {
      {"toolbar", {dbaApp6}},
      {"toolbar setter", {dbaApp5, dbaApp6}},
      {"table", {}},
      {"table dialog", {dbaApp2, dbaApp3}},
      {"table operations", {dbaApp4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Hooks);
    Hook();
    const std::string hooks = c.Hooks;
    if (hooks.find("toolbar") == std::string::npos) App->ActiveUdrzbaArea = nullptr;
    else App->ActiveUdrzbaArea = [this] { return Active; };
    if (hooks.find("setter") == std::string::npos) App->Udrzba.SetActiveArea = nullptr;
    if (hooks.find("table") == std::string::npos) App->Udrzba.OpenArea = nullptr;
    if (hooks.find("dialog") == std::string::npos) App->Udrzba.AreaDlg = nullptr;
    if (hooks.find("operations") == std::string::npos) App->Udrzba.OperationsBrw = nullptr;
    for (TDBAction a : actions) EXPECT_EQ(App->ActionExists(a), c.Offered.count(a) != 0) << DbActionDef(a).Name;
  }
}

TEST_F(UdrzbaActions, TheAreaRecordIsShownWithTheViewRight) {
  Hook();
  App->ActionExecute(dbaApp2);
  EXPECT_EQ(Events, (TEvents{"open DATA/PARK 5", "dialog 2 Park u řeky", "closed"}));
  // Another level's object, a record not found: nothing, and no message.
  Events.clear();
  Env->Layer->FirstIdt = TGrfIdt::Make(3, 80, 5, 1);
  App->InfoUdrzba();
  EXPECT_TRUE(Events.empty());
  Env->Layer->FirstIdt = Surface;
  AreaFound = false;
  App->InfoUdrzba();
  EXPECT_EQ(Events, (TEvents{"open DATA/PARK 5"}));
  EXPECT_TRUE(App->Boxes.empty());
  // Without the maintenance view right the record is not even read.
  Events.clear();
  AreaFound = true;
  Env->Rights["Brw\\Udrzba\\View"] = false;
  App->InfoUdrzba();
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(App->Boxes, (TEvents{"I: Nemáte právo prohlížet databázi oblastí údržby"}));
}

TEST_F(UdrzbaActions, EditingLocksTheAreaRecordAndReleasesItOnEveryWayOut) {
  Hook();
  const std::string lock = "lock UDB/PARK_UDR/" + GrfIdtText(TGrfIdt::Make(0, 0, 0, 5)) + " editace";
  const std::string unlock = "unlock UDB/PARK_UDR/" + GrfIdtText(TGrfIdt::Make(0, 0, 0, 5));
  struct TCase {
    const char* Why;
    bool Confirm, WriteOk, AcquireOk, ReleaseOk;
    TEvents Events;
    TEvents Boxes;
  };
  const TCase cases[] = {
      {"confirmed", true, true, true, true, {"open DATA/PARK 5", lock, "dialog 1 Park u řeky", "write", unlock, "closed"}, {}},
      {"cancelled", false, true, true, true, {"open DATA/PARK 5", lock, "dialog 1 Park u řeky", unlock, "closed"}, {}},
      {"write refused", true, false, true, true,
       {"open DATA/PARK 5", lock, "dialog 1 Park u řeky", "write", unlock, "closed"},
       {"E: Záznam se nepodařilo zapsat!"}},
      {"locked by another", true, true, false, true, {"open DATA/PARK 5", lock, "closed"},
       {"W: Záznam údržby 5 zamkl uživatel NOVAK"}},
      {"release refused", false, true, true, false, {"open DATA/PARK 5", lock, "dialog 1 Park u řeky", unlock, "closed"},
       {"E: Záznam údržby 5 zamkl uživatel NOVAK"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    Events.clear();
    App->Boxes.clear();
    Confirm = c.Confirm;
    WriteOk = c.WriteOk;
    Locks->AcquireOk = c.AcquireOk;
    Locks->ReleaseOk = c.ReleaseOk;
    App->ActionExecute(dbaApp3);
    EXPECT_EQ(Events, c.Events);
    EXPECT_EQ(App->Boxes, c.Boxes);
  }
  // A dialog that fails still gives the lock back and empties the record.
  Events.clear();
  Locks->AcquireOk = Locks->ReleaseOk = true;
  DialogThrows = true;
  EXPECT_THROW(App->EditUdrzba(), Exception);
  EXPECT_EQ(Events, (TEvents{"open DATA/PARK 5", lock, "dialog 1 Park u řeky", unlock, "closed"}));
  // The operations are edited under the same lock.
  Events.clear();
  App->ActionExecute(dbaApp4);
  EXPECT_EQ(Events, (TEvents{"open DATA/PARK 5", lock, "operations 5 Sady s.r.o.", unlock, "closed"}));
}

TEST_F(UdrzbaActions, EditingIsRefusedOutsideTheMaintenanceFileAndWithoutTheEditRight) {
  Hook();
  Env->Rights["Brw\\Udrzba\\Edit"] = false;
  App->ActionExecute(dbaApp3);
  App->ActionExecute(dbaApp4);
  EXPECT_EQ(App->Boxes, (TEvents{"I: Nemáte právo editovat databázi oblastí údržby",
                                 "I: Nemáte právo editovat databázi oblastí údržby"}));
  // Another work file: the acceptance refuses with its own text and nothing is opened.
  Env->Rights.clear();
  App->Boxes.clear();
  App->SetCfg(TKorviCfgRec{true, "Udrzba"});
  App->EditUdrzba();
  App->EditUdrzbaOperace();
  App->NastavUdrzbuAktivni();
  EXPECT_EQ(App->Boxes, TEvents(3, "W: Pracovní soubor není souborem oblastí údržby!"));
  EXPECT_TRUE(Events.empty());
}

TEST_F(UdrzbaActions, TheSurfacesAreaBecomesActive) {
  Hook();
  App->ActionExecute(dbaApp5);
  EXPECT_EQ(Events, (TEvents{"active 5"}));
  Events.clear();
  Env->Layer->FirstIdt = TGrfIdt::Make(3, 80, 7, 1);
  App->NastavUdrzbuAktivni();
  EXPECT_TRUE(Events.empty());
}

TEST_F(UdrzbaActions, MovingASurfaceReplacesItUnderTheActiveArea) {
  Hook();
  PutSurface(Surface);
  App->ActionExecute(dbaApp6);
  EXPECT_EQ(App->Boxes, (TEvents{"Q: Skutečně změnit příslušnost plochy do aktivní údržby ?"}));
  EXPECT_FALSE(File->ObjectExists(Surface));
  ASSERT_EQ(File->CountSpecif(9, 210), 1);
  EXPECT_EQ(App->Deselected, (TEvents{GrfIdtText(Surface)}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Záměna příslušnosti k údržbě"}));
  EXPECT_EQ(Archive->Ended, 1);
}

TEST_F(UdrzbaActions, ASurfaceStaysWhereItWasWhenItIsNotMoved) {
  Hook();
  PutSurface(Surface);
  struct TCase {
    const char* Why;
    std::int32_t Active;
    bool Answer;
    const char* FailedStep;  // the write made to fail, none
    TEvents Boxes;
  };
  const std::string question = "Q: Skutečně změnit příslušnost plochy do aktivní údržby ?";
  const std::string failed = "E: Plochu " + GrfIdtText(Surface) + " se nepodařilo zařadit do aktivní údržby!";
  const TCase cases[] = {
      {"already in the active area", 5, true, nullptr, {}},
      {"answered no", 9, false, nullptr, {question}},
      {"the new key not written", 9, true, "add", {question, failed}},
      {"the old key not deleted", 9, true, "delete", {question, failed}},
      {"not committed", 9, true, "commit", {question, failed}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    App->Boxes.clear();
    Active = c.Active;
    App->Answer = c.Answer;
    const std::string fail = c.FailedStep ? c.FailedStep : "";
    App->OnUdrzbaWrite = [fail](const std::string& Step) { return Step != fail; };
    App->ActionExecute(dbaApp6);
    EXPECT_EQ(App->Boxes, c.Boxes);
    EXPECT_TRUE(File->ObjectExists(Surface));
    EXPECT_EQ(File->CountSpecif(9, 210), 0);
    EXPECT_TRUE(App->Deselected.empty());
    // Every step of the change archive that was opened is closed.
    EXPECT_EQ(Archive->Ended, static_cast<int>(Archive->Steps.size()));
  }
  // Without an active area the acceptance refuses before anything is asked.
  App->Boxes.clear();
  Active = 0;
  App->ZaraditObjektDoAktivniUdrzby();
  EXPECT_EQ(App->Boxes, (TEvents{"W: Není zadána aktivní oblast údržby !"}));
}

}  // namespace korvi::udrzbaactionstest
