// Grouping, ungrouping, conversion and reduction between two clients of one in-process server:
// an object the other client holds locked is left out with the lock manager's words (a single
// one is refused before the question), the other client's lock stays as it was, and the command
// leaves none of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layers/grf/layer/tests/GroupCommandsKit.h"

namespace korvi::grouptest {
namespace {

// One client of the server: its database manager, user, registry (with an active map window),
// lock manager and layer with the file "Park" attached and active.
struct TGroupClient {
  Ref<TjivManager> Mgr;
  Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
  Ref<tablestest::TTestArchive> Archive = MakeRef<tablestest::TTestArchive>();
  Ref<workobjectstest::TRegistry> Reg = MakeRef<workobjectstest::TRegistry>();
  Ref<workobjectstest::TLocks> Tools = MakeRef<workobjectstest::TLocks>();
  Ref<TLayerGRF> Layer;
  Ref<TGroupApp> App;
  std::vector<std::string> Lines;

  void Start(const Ref<TjivManager>& Manager, const Ref<IAsc>& Asc, std::uint32_t User) {
    Mgr = Manager;
    Admin->User = User;
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(Admin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->SetCfg(MakeRef<TCfgMgr>(NewMapCfgStorage()));
    SetMapInterface(Reg);
    Reg->GrfCache->Activate();
    Tools->Locks->Activate();
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TGroupApp>(Layer->NewAppEnv());
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->GrfCfg()->GetFileCfg(0)->SetActiveLevel(1);
    Layer->ProgressLine = [this](bool Error, const std::string& Text) { Lines.push_back((Error ? "E: " : "W: ") + Text); };
    Layer->Message = [this](TAniDialogType, const std::string& Text) { Lines.push_back("box: " + Text); };
    Layer->Question = [this](const std::string& Text) {
      Lines.push_back("ask: " + Text);
      return true;
    };
    Layer->MapConfirm = [](const std::string&, const std::string&, bool) { return true; };
    Layer->RunQuestion = [](const std::string&, const std::string&) { return true; };
    Layer->ReduceDialog = [](bool& J, double& A, double& L) {
      J = false;
      A = 1000;
      L = 1000;
      return true;
    };
    Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0);
  }
  void Stop() {
    SetMapInterface(Reg);
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Layer->Deactivate();
    Reg->LayerMgr->Layer = nullptr;
    Layer = nullptr;
    App = nullptr;
    Tools->Locks->Deactivate();
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
  }
  void Select(std::initializer_list<TGrfIdt> Idts) {
    Ref<ISelectFile> sel = Layer->SelectFile();
    sel->Clear();
    for (const TGrfIdt& i : Idts) sel->Insert(i, 1);
    Layer->WorkUpdate();
  }
};

class GroupTwoClients : public tablestest::TablesFixture {
protected:
  GroupTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      for (int n = 1; n <= 3; ++n) ASSERT_TRUE(f->ObjectInsert(MakeLine(n, LinePoints(n)), true));
      auto g = MakeRef<tObjGroup>();
      g->SetLevel(1);
      g->SetNumber(5);
      g->ObjectAdd(MakeLine(51, LinePoints(51)));
      g->ObjectAdd(MakeLine(52, LinePoints(52)));
      ASSERT_TRUE(f->ObjectInsert(g, true));
      f->Close();
    }
    SetMapInterface(nullptr);
    A.Start(Mgr, Asc, 1);
    auto other = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(other->SessionAdd(cfg));
    other->SetDefaultSession("eng");
    Ref<IjivSession> session = other->SessionOpen("eng");
    ASSERT_TRUE(session) << other->LastErrorStr();
    ASSERT_TRUE(session->DatabaseExists("DATA") || Server.MakeDatabase(session, Folder)) << session->LastErrorStr();
    B.Start(other, Asc, 2);
    As(A);
  }
  void TearDown() override {
    B.Stop();
    A.Stop();
    SetSilentMode(false);
    SetMapInterface(Registry);
    TablesFixture::TearDown();
  }
  void As(TGroupClient& Client) { SetMapInterface(Client.Reg); }
  // The kind of lock on the object as the other client sees it.
  TLockType LockSeenByB(const TGrfIdt& I) {
    As(B);
    TLockRec r{};
    const TLockType t = B.Tools->Locks->Info("DATA", "Park", I, r);
    r.TableName.Clear();
    r.Description.Clear();
    As(A);
    return t;
  }
  // Every object of the file as the other client reads it.
  std::vector<Ref<IGrfObject>> AllSeenByB() {
    As(B);
    std::vector<Ref<IGrfObject>> out;
    TJivError e;
    if (Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e)) {
      f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
        if (O->Kind() >= 1 && O->Kind() <= 9) out.push_back(O->DuplicateGrf());
      }));
      f->Close();
    }
    As(A);
    return out;
  }

  TGroupClient A, B;
};

TEST_F(GroupTwoClients, AnObjectTheOtherClientHoldsIsLeftOutAndNoLockOfTheCommandStays) {
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    TGrfIdt Held;
    std::vector<TGrfIdt> Selected;
  };
  const TCase cases[] = {
      {"seskupit", [&] { A.Layer->Group(); }, LineIdt(2), {LineIdt(1), LineIdt(2)}},
      {"rozložit", [&] { A.Layer->Ungroup(); }, GroupIdt(5), {GroupIdt(5), LineIdt(3)}},
      {"konvertovat", [&] { A.Layer->Convert(); }, LineIdt(3), {LineIdt(3), LineIdt(2)}},
      {"redukovat", [&] { A.Layer->Reduce(); }, LineIdt(3), {LineIdt(3), GroupIdt(5)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    As(B);
    ASSERT_TRUE(B.Tools->Locks->Acquire("DATA", "Park", c.Held, "editace", false)) << B.Tools->Locks->LastMsg();
    As(A);
    A.Lines.clear();
    Ref<ISelectFile> sel = A.Layer->SelectFile();
    sel->Clear();
    for (const TGrfIdt& i : c.Selected) sel->Insert(i, 1);
    A.Layer->WorkUpdate();
    c.Run();
    // The held object is named once, with the lock manager's words, and stays as it was.
    int named = 0;
    for (const std::string& l : A.Lines) named += l.rfind("W: objekt " + std::to_string(c.Held.Number) + " ", 0) == 0;
    EXPECT_EQ(named, 1) << (A.Lines.empty() ? "" : A.Lines[0]);
    bool present = false;
    for (const Ref<IGrfObject>& o : AllSeenByB()) {
      present |= SameGrfIdt(o->Idt(), c.Held);
      if (!SameGrfIdt(o->Idt(), c.Held)) {
        EXPECT_EQ(LockSeenByB(o->Idt()), ltUnlocked) << GrfIdtText(o->Idt());
      }
    }
    EXPECT_TRUE(present);
    EXPECT_EQ(LockSeenByB(c.Held), ltTemporary) << "the other client's lock stays";
    As(B);
    EXPECT_TRUE(B.Tools->Locks->Release("DATA", "Park", c.Held));
    As(A);
  }
}

TEST_F(GroupTwoClients, ASingleObjectTheOtherClientHoldsIsRefusedBeforeTheQuestion) {
  As(B);
  ASSERT_TRUE(B.Tools->Locks->Acquire("DATA", "Park", GroupIdt(5), "editace", false));
  As(A);
  for (const bool convert : {false, true}) {
    SCOPED_TRACE(convert ? "konvertovat" : "rozložit");
    A.Lines.clear();
    A.Select({GroupIdt(5)});
    convert ? A.Layer->Convert() : A.Layer->Ungroup();
    ASSERT_EQ(A.Lines.size(), 1u);
    EXPECT_EQ(A.Lines[0].rfind("box: objekt 5 ", 0), 0u) << A.Lines[0];
    EXPECT_TRUE(A.App->Log.empty());
  }
  As(B);
  EXPECT_TRUE(B.Tools->Locks->Release("DATA", "Park", GroupIdt(5)));
  As(A);
}

}  // namespace
}  // namespace korvi::grouptest
