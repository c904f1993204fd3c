// The record and lock commands of the vector layer between two clients of one in-process server:
// each client its own database manager, registry, lock manager, user and layer over the same
// file. Permanent locks of one user are refused to the other with the lock manager's words and
// released by another user only with the right; the edit of an object's record writes the
// graphic object back as the application left it, under a new identity too, and a failed step
// leaves the object whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/S_LockFile.h"
#include "documents/S_DocumentLink.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi::grfrecords {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;
const char* const UnlockAllUsers = "Brw\\GrfLock\\UnlockAllUsers";

// The database tools as the layer reaches the lock manager through them.
class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// The change archive of a client, with the objects a step touched without changing them.
class TInfoArchive : public tablestest::TTestArchive {
public:
  void MemoryObjInfo(const std::string& DatabaseName, const std::string& ObjectName, const TMapRectF& Rect) override {
    Infos.push_back({DatabaseName, ObjectName, Rect});
  }
  struct TInfo {
    std::string Database, Name;
    TMapRectF Rect;
  };
  std::vector<TInfo> Infos;
};

class TClientRegistry : public layertest::TLayerTestRegistry {
public:
  TClientRegistry() { Cache = GrfCache; }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
};

// The application of a client: every action and object allowed, objects named by their number,
// and the record's edit done by Edit (true when none is set).
class TEditApp : public TGrfAppInterface {
public:
  TEditApp() : TGrfAppInterface(nullptr) {}
  bool PrepareAction(TDBAction Action, std::string& LogText) override {
    if (Action != RefusedAction) return true;
    LogText = "Akce není povolena";
    return false;
  }
  bool AcceptObject(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    if (Obj->Number() != RefusedNumber) return true;
    LogText = "strom č. " + std::to_string(Obj->Number()) + " akci nepřijímá";
    return Action == dbaNone;
  }
  void BeginAction(TDBAction Action) override { Actions.push_back("begin " + std::to_string(Action)); }
  void EndAction(TDBAction Action) override { Actions.push_back("end " + std::to_string(Action)); }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    Admin.push_back(Action);
    return !Edit || Edit(Obj, LogText);
  }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "strom č. " + std::to_string(Obj->Number()); }
  std::string ObjectNameFictive(const TGrfIdt& Idt) override { return "neuložený " + std::to_string(Idt.Number); }

  std::function<bool(Ref<IGrfObject>& Obj, std::string& LogText)> Edit;
  std::vector<std::string> Actions;
  std::vector<TDBAction> Admin;
  std::int32_t RefusedNumber = -1;
  TDBAction RefusedAction = dbaNone;
};

// One client of the server: its database manager, user, registry, lock manager and layer with
// the file "Park" attached and active, and what its boxes, progress lines and dialogs showed.
struct TClient {
  Ref<TjivManager> Mgr;
  Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
  Ref<TInfoArchive> Archive = MakeRef<TInfoArchive>();
  Ref<TClientRegistry> Reg = MakeRef<TClientRegistry>();
  Ref<TLockTools> Tools = MakeRef<TLockTools>();
  Ref<TEditApp> App = MakeRef<TEditApp>();
  Ref<TLayerGRF> Layer;
  std::vector<std::string> Boxes, Lines, Dialogs, Questions;
  bool Answer = true;
  std::string Description;
  TDateTime Expire = 0;

  void Start(const Ref<TjivManager>& Manager, const Ref<IAsc>& Asc, std::uint32_t User) {
    Mgr = Manager;
    Admin->User = User;
    Admin->RightsMgr->AllowAll = false;
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(Admin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    SetMapInterface(Reg);
    Reg->GrfCache->Activate();
    Tools->Locks->Activate();
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->Message = [this](TAniDialogType Kind, const std::string& Text) {
      Boxes.push_back((Kind == dtERR ? "E: " : "W: ") + Text);
    };
    Layer->ProgressLine = [this](bool Error, const std::string& Text) { Lines.push_back((Error ? "E: " : "W: ") + Text); };
    Layer->Question = [this](const std::string& Text) {
      Questions.push_back(Text);
      return Answer;
    };
    Layer->LockDialog = [this](const std::string& Caption, std::string& Desc, TDateTime& Exp) {
      Dialogs.push_back(Caption);
      if (!Answer) return false;
      Desc = Description;
      Exp = Expire;
      return true;
    };
  }
  void Stop() {
    SetMapInterface(Reg);
    Layer->Deactivate();
    Layer = nullptr;
    Tools->Locks->Deactivate();
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
  }
  // The selection of the client's layer holds exactly these numbers (kind 2, level 1).
  void Select(std::initializer_list<std::int32_t> Numbers) {
    Ref<ISelectFile> sel = Layer->SelectFile();
    sel->Clear();
    for (std::int32_t n : Numbers) sel->Insert(TGrfIdt::Make(2, 1, 0, n), 1);
    Layer->WorkUpdate();
  }
  void Forget() {
    Boxes.clear();
    Lines.clear();
    Dialogs.clear();
    Questions.clear();
  }
};

class GrfRecordsOfTwoClients : public tablestest::TablesFixture {
protected:
  GrfRecordsOfTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    // The file and its objects, five lines of the level 1, and the application's tables beside
    // them (made while nobody has the file open).
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      for (int n = 1; n <= 5; ++n) ASSERT_TRUE(f->ObjectInsert(Line(n), true));
      f->Close();
    }
    for (const std::string& sql : Prepare)
      ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", sql, 10000)) << sql << ": " << Mgr->LastErrorStr();
    SetMapInterface(nullptr);
    A.Start(Mgr, Asc, 1);
    // The second client: a manager of its own over the same server and database.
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
  // The thread acts as that client from now on.
  void As(TClient& Client) { SetMapInterface(Client.Reg); }

  static Ref<IGrfObject> Line(std::int32_t Number, std::int32_t Specif = 0) {
    auto l = MakeRef<TObjLine>();
    const TMapCoordF p{GY0 + 10.0 * Number, GX0};
    l->SetElementCount(1);
    l->SetElementCoords(0, {p, TMapCoordF{p.Y + 5, p.X + 3}, TMapCoordF{p.Y + 2, p.X + 6}});
    l->SetIdt(TGrfIdt::Make(2, 1, Specif, Number));
    return l;
  }
  static TGrfIdt Idt(std::int32_t Number, std::int32_t Specif = 0) { return TGrfIdt::Make(2, 1, Specif, Number); }
  // The object as the client's manager reads it from the server now.
  Ref<IGrfObject> Stored(TClient& Client, const TGrfIdt& I) {
    As(Client);
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return f ? QueryInterface<IGrfObject>(f->ObjectRead(I)) : nullptr;
  }
  TLockType LockOf(TClient& Client, std::int32_t Number, TLockRec& Rec) {
    As(Client);
    Rec = TLockRec{};
    const TLockType t = Client.Tools->Locks->Info("DATA", "Park", Idt(Number), Rec);
    Rec.TableName.Clear();
    Rec.Description.Clear();
    return t;
  }
  TLockType LockOf(TClient& Client, std::int32_t Number) {
    TLockRec r{};
    return LockOf(Client, Number, r);
  }
  static bool Begins(const std::string& Text, const std::string& Head) { return Text.rfind(Head, 0) == 0; }

  // Statements run before the clients start.
  std::vector<std::string> Prepare;
  TClient A, B;
};

// --- locks ----------------------------------------------------------------------------------------

TEST_F(GrfRecordsOfTwoClients, APermanentLockOfOneClientIsRefusedToTheOtherInTheLockManagersWords) {
  As(A);
  A.Select({1, 2, 3});
  A.Description = "kácení";
  A.Layer->Lock();
  EXPECT_EQ(A.Dialogs, std::vector<std::string>{"Zamknout vybrané objekty (3)?"});
  EXPECT_TRUE(A.Lines.empty()) << A.Lines[0];
  EXPECT_EQ(A.Archive->Steps, std::vector<std::string>{"zamčení objektů"});
  EXPECT_EQ(A.App->Actions, (std::vector<std::string>{"begin 45", "end 45"}));
  for (std::int32_t n : {1, 2, 3}) {
    TLockRec r{};
    ASSERT_EQ(LockOf(B, n, r), ltPermanent) << n;
    EXPECT_EQ(std::uint32_t{r.LockUser}, 1u);
    EXPECT_EQ(TDateTime{r.ExpireTime}, LockNeverExpires) << "no date given: 31.12.2999";
  }
  EXPECT_EQ(LockOf(B, 4), ltUnlocked);

  // The other client's single object: refused before the dialog, with the object's name and
  // what the lock manager says of it.
  As(B);
  B.Select({2});
  B.Layer->Lock();
  ASSERT_EQ(B.Boxes.size(), 1u);
  EXPECT_TRUE(B.Dialogs.empty());
  ASSERT_FALSE(B.Tools->Locks->Unlocked("DATA", "Park", Idt(2), false));
  EXPECT_EQ(B.Boxes[0], "W: strom č. 2 " + B.Tools->Locks->LastMsg());
  EXPECT_TRUE(Begins(B.Tools->Locks->LastMsg(), "trvale uzamčeno uživatelem Novák")) << B.Tools->Locks->LastMsg();
  EXPECT_TRUE(B.Archive->Steps.empty());

  // Several objects, one of them locked by the first user: one error line, the rest locked with
  // the date given.
  B.Forget();
  B.Select({2, 4});
  B.Description = "prořez";
  B.Expire = 47000;
  B.Layer->Lock();
  EXPECT_EQ(B.Dialogs, std::vector<std::string>{"Zamknout vybrané objekty (2)?"});
  ASSERT_EQ(B.Lines.size(), 1u);
  EXPECT_TRUE(Begins(B.Lines[0], "E: strom č. 2 trvale uzamčeno uživatelem Novák")) << B.Lines[0];
  TLockRec r{};
  ASSERT_EQ(LockOf(A, 4, r), ltPermanent);
  EXPECT_EQ(std::uint32_t{r.LockUser}, 2u);
  EXPECT_EQ(TDateTime{r.ExpireTime}, 47000);
  ASSERT_EQ(LockOf(A, 2, r), ltPermanent);
  EXPECT_EQ(std::uint32_t{r.LockUser}, 1u) << "the first lock stays the first user's";

  // An object the application does not accept is a warning line and stays unlocked.
  As(B);
  B.Forget();
  B.App->RefusedNumber = 5;
  B.Select({5});
  B.Layer->Lock();
  EXPECT_EQ(B.Lines, std::vector<std::string>{"W: strom č. 5 akci nepřijímá"});
  EXPECT_EQ(LockOf(B, 5), ltUnlocked);

  // A cancelled dialog locks nothing.
  As(B);
  B.App->RefusedNumber = -1;
  B.Answer = false;
  B.Layer->Lock();
  EXPECT_EQ(LockOf(A, 5), ltUnlocked);

  // The record of a locked object is not edited by the other user: the application is never asked.
  As(B);
  B.Forget();
  B.Select({1});
  EXPECT_FALSE(B.Layer->EditRecord());
  ASSERT_EQ(B.Boxes.size(), 1u);
  EXPECT_TRUE(Begins(B.Boxes[0], "W: strom č. 1 trvale uzamčeno uživatelem Novák")) << B.Boxes[0];
  EXPECT_TRUE(B.App->Admin.empty());
}

TEST_F(GrfRecordsOfTwoClients, AnotherUsersLockIsReleasedOnlyWithTheRightToUnlockForAll) {
  As(A);
  A.Select({1, 2});
  A.Layer->Lock();
  A.Select({3});
  A.Layer->Lock();
  EXPECT_EQ(A.Dialogs.back(), "Zamknout objekt strom č. 3?");

  // Without the right: asked, then each object refused by the lock manager.
  As(B);
  B.Select({1, 2});
  B.Answer = false;
  B.Layer->Unlock();
  EXPECT_EQ(B.Questions, std::vector<std::string>{"Odemknout vybrané objekty (2)?"});
  EXPECT_TRUE(B.Archive->Steps.empty()) << "a no does nothing";
  B.Answer = true;
  B.Layer->Unlock();
  EXPECT_EQ(B.Lines, (std::vector<std::string>{"E: strom č. 1 uzamčeno uživatelem Novák",
                                               "E: strom č. 2 uzamčeno uživatelem Novák"}));
  EXPECT_EQ(B.Archive->Steps, std::vector<std::string>{"odemčení objektů"});
  EXPECT_EQ(LockOf(A, 1), ltPermanent);
  EXPECT_EQ(LockOf(A, 2), ltPermanent);

  // With it both go.
  As(B);
  B.Forget();
  B.Admin->RightsMgr->Granted[UnlockAllUsers] = true;
  B.Layer->Unlock();
  EXPECT_TRUE(B.Lines.empty()) << B.Lines[0];
  EXPECT_EQ(LockOf(A, 1), ltUnlocked);
  EXPECT_EQ(LockOf(A, 2), ltUnlocked);

  // The owner releases his own without the right; an object without a lock is reported.
  As(A);
  A.Select({3, 4});
  A.Layer->Unlock();
  EXPECT_EQ(A.Lines, std::vector<std::string>{"E: strom č. 4 pokus o odemknutí nezamčeného"});
  EXPECT_EQ(LockOf(B, 3), ltUnlocked);
}

// --- the record of one object ---------------------------------------------------------------------

// What the application does with the object in the mask, and what the file then holds.
TEST_F(GrfRecordsOfTwoClients, TheGraphicObjectIsWrittenBackOnlyWhenTheApplicationChangedIt) {
  struct TCase {
    const char* Name;
    std::function<bool(Ref<IGrfObject>&, std::string&)> Edit;
    bool Written;
    const char* Box;
  };
  const TCase cases[] = {
      {"the record only", nullptr, false, nullptr},
      {"the colour changed",
       [](Ref<IGrfObject>& Obj, std::string&) {
         auto l = QueryInterface<IGrfLine>(Obj);
         TLineDisplayRec d = l->DisplayRec();
         d.LineColor = 7;
         l->SetDisplayRec(d);
         return true;
       },
       true, nullptr},
      {"the mask cancelled",
       [](Ref<IGrfObject>& Obj, std::string& Why) {
         Obj->SetNumber(9);  // whatever it did to the object is not written
         Why = "Editace zrušena";
         return false;
       },
       false, "W: Editace zrušena"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    As(A);
    A.Forget();
    A.Archive->Steps.clear();
    A.Archive->Infos.clear();
    A.App->Actions.clear();
    Ref<IGrfObject> before = Stored(A, Idt(1));
    ASSERT_TRUE(before);
    As(A);
    A.Select({1});
    A.App->Edit = c.Edit;
    EXPECT_EQ(A.Layer->EditRecord(), c.Written);
    EXPECT_EQ(A.Boxes, c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{});
    EXPECT_EQ(A.Archive->Steps, std::vector<std::string>{"editace databáze objektu"});
    EXPECT_EQ(A.App->Actions, (std::vector<std::string>{"begin 31", "end 31"}));
    // Unchanged: one note of the touched object with its rectangle, nothing written.
    EXPECT_EQ(A.Archive->Infos.size(), c.Edit ? 0u : 1u);
    if (!c.Edit && !A.Archive->Infos.empty()) {
      EXPECT_EQ(A.Archive->Infos[0].Database, "DATA");
      EXPECT_EQ(A.Archive->Infos[0].Rect.P1.Y, before->Rect(0).P1.Y);
      EXPECT_EQ(A.Archive->Infos[0].Rect.P2.X, before->Rect(0).P2.X);
    }
    Ref<IGrfObject> after = Stored(B, Idt(1));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->SameObject(before), !c.Written);
    EXPECT_FALSE(Stored(B, Idt(9)));
    if (c.Written) {
      EXPECT_EQ(QueryInterface<IGrfLine>(after)->DisplayRec().LineColor, 7);
    }
    // The lock of the edit is gone on every road: the other client may take the object.
    As(B);
    EXPECT_TRUE(B.Tools->Locks->Acquire("DATA", "Park", Idt(1), "", false)) << B.Tools->Locks->LastMsg();
    EXPECT_TRUE(B.Tools->Locks->Release("DATA", "Park", Idt(1)));
  }
}

TEST_F(GrfRecordsOfTwoClients, ANewIdentityFromTheApplicationMovesTheObjectWithItsSelectionAndHistory) {
  As(A);
  A.Select({2});
  std::string whileEdited;
  A.App->Edit = [&](Ref<IGrfObject>& Obj, std::string&) {
    // While the mask is open the object is locked for everybody else.
    As(B);
    if (!B.Tools->Locks->Acquire("DATA", "Park", Idt(2), "", false)) whileEdited = B.Tools->Locks->LastMsg();
    As(A);
    Obj->SetSpecif(40);
    return true;
  };
  Ref<IGrfObject> before = Stored(A, Idt(2));
  As(A);
  EXPECT_TRUE(A.Layer->EditRecord());
  EXPECT_TRUE(A.Boxes.empty()) << A.Boxes[0];
  EXPECT_TRUE(Begins(whileEdited, "dočasně uzamčeno uživatelem Novák")) << whileEdited;
  EXPECT_NE(whileEdited.find("editace databáze"), std::string::npos) << whileEdited;
  EXPECT_FALSE(Stored(B, Idt(2)));
  Ref<IGrfObject> moved = Stored(B, Idt(2, 40));
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->IdtHistory().size(), 1u);
  EXPECT_TRUE(SameGrfIdt(moved->IdtHistory()[0], Idt(2)));
  EXPECT_EQ(moved->Rect(0).P1.Y, before->Rect(0).P1.Y);
  As(A);
  Ref<ISelectFile> sel = A.Layer->SelectFile();
  EXPECT_EQ(sel->Count(), 1);
  EXPECT_TRUE(sel->Exists(Idt(2, 40)));
  EXPECT_FALSE(sel->Exists(Idt(2)));
  EXPECT_TRUE(SameGrfIdt(A.Layer->WorkFirstIdt(), Idt(2, 40))) << "the work follows the selection";
  // Neither identity stays locked.
  EXPECT_EQ(LockOf(B, 2), ltUnlocked);
  As(B);
  EXPECT_TRUE(B.Tools->Locks->Unlocked("DATA", "Park", Idt(2, 40), false));
}

TEST_F(GrfRecordsOfTwoClients, ANewIdentityAlreadyTakenIsAnErrorNamingTheObjectAndChangesNothing) {
  As(A);
  A.Select({1});
  A.App->Edit = [](Ref<IGrfObject>& Obj, std::string&) {
    Obj->SetNumber(3);
    auto l = QueryInterface<IGrfLine>(Obj);
    TLineDisplayRec d = l->DisplayRec();
    d.LineColor = 5;
    l->SetDisplayRec(d);
    return true;
  };
  Ref<IGrfObject> one = Stored(A, Idt(1));
  Ref<IGrfObject> three = Stored(A, Idt(3));
  As(A);
  EXPECT_FALSE(A.Layer->EditRecord());
  ASSERT_EQ(A.Boxes.size(), 1u);
  EXPECT_EQ(A.Boxes[0], "E: strom č. 1 nelze přečíslovat na " + GrfIdtText(Idt(3)) +
                            ": objekt s tímto identifikátorem už existuje!");
  EXPECT_TRUE(Stored(B, Idt(1))->SameObject(one));
  EXPECT_TRUE(Stored(B, Idt(3))->SameObject(three));
  As(A);
  EXPECT_TRUE(A.Layer->SelectFile()->Exists(Idt(1)));
  EXPECT_EQ(LockOf(B, 1), ltUnlocked);
}

// Deleting between the two clients: an object the other client holds locked stays whole, the
// others of the selection go and the other client finds them gone; a single object locked by the
// other client is refused before the question is asked.
TEST_F(GrfRecordsOfTwoClients, DeletionLeavesWhatTheOtherClientHoldsLockedAndDeletesTheRest) {
  As(B);
  ASSERT_TRUE(B.Tools->Locks->Acquire("DATA", "Park", Idt(3), "editace", false)) << B.Tools->Locks->LastMsg();
  As(A);
  A.Select({2, 3, 4});
  A.Layer->Delete();
  EXPECT_EQ(A.Questions, std::vector<std::string>{"Vymazat vybrané objekty (3) ?"});
  EXPECT_FALSE(Stored(B, Idt(2)));
  EXPECT_FALSE(Stored(B, Idt(4)));
  EXPECT_TRUE(Stored(B, Idt(3))) << "the object locked by the other client was deleted";
  EXPECT_TRUE(Stored(B, Idt(1))) << "an object not selected went";

  As(A);
  A.Forget();
  A.Select({3});
  A.Layer->Delete();
  EXPECT_TRUE(A.Questions.empty()) << "asked although the object is locked by the other client";
  EXPECT_TRUE(Stored(B, Idt(3)));
  As(B);
  EXPECT_TRUE(B.Tools->Locks->Release("DATA", "Park", Idt(3)));
  // Released, the object goes.
  As(A);
  A.Select({3});
  A.Layer->Delete();
  EXPECT_EQ(A.Questions.size(), 1u);
  EXPECT_FALSE(Stored(B, Idt(3)));
}

// An application that throws while the deletion asks it about an object's records leaves no
// transaction of the work database open behind it: the object stays, and the other client
// writes the same table at once.
TEST_F(GrfRecordsOfTwoClients, AnApplicationThrowingDuringTheDeletionLeavesNoTransactionOpen) {
  As(A);
  A.App->Edit = [](Ref<IGrfObject>& Obj, std::string&) -> bool {
    if (Obj->Number() == 2) throw Exception("registr je nedostupný");
    return true;
  };
  A.Select({2});
  try {
    A.Layer->Delete();
  } catch (const std::exception&) {
    // Whether the command reports it or lets it through, what matters is what it leaves.
  }
  A.App->Edit = nullptr;
  Ref<IjivDatabase> db = A.Layer->Work().WorkDatabase();
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->TransactionInProgress());
  EXPECT_TRUE(Stored(B, Idt(2)));
  As(B);
  B.Select({4});
  B.Layer->Delete();
  EXPECT_FALSE(Stored(B, Idt(4))) << "the other client could not delete beside the left transaction";
}

// The object's document links follow it to the identity the application gave it, in the same
// transaction: the links of the file's store (the documents library's link table beside the
// file) are read back by the other client. A link that cannot move (the new identity already
// links the same document, left from an object deleted long ago) undoes the whole change: the
// object keeps its identity, its links and its selection.
TEST_F(GrfRecordsOfTwoClients, DocumentLinksMoveWithANewIdentityOrTheIdentityStays) {
  InstallGrfDocumentLinks();
  struct TReset {
    ~TReset() { SetDocumentLinkAttach(nullptr); }
  } reset;
  const TDocumentLink own5{"", 5}, own6{"", 6}, archive9{"Archiv", 9};
  auto links = [&](TClient& Client) {
    As(Client);
    TJivError e;
    Ref<TDocumentLinkFile> f = TDocumentLinkFile::Open(Client.Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    EXPECT_TRUE(f) << JivErrorText(e);
    return f;
  };
  auto docsOf = [&](TClient& Client, const TGrfIdt& I) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    Ref<TDocumentLinkFile> f = links(Client);
    if (!f) return out;
    for (const TDocumentLinkRec& l : f->ReadLinks(I)) out.push_back({l.Doc.Site, l.Doc.Id});
    f->Close();
    return out;
  };
  using TDocs = std::vector<std::pair<std::string, std::int32_t>>;
  {
    Ref<TDocumentLinkFile> f = links(A);
    ASSERT_TRUE(f);
    for (const TDocumentLink& d : {own5, own6, archive9}) ASSERT_TRUE(f->AddLink(Idt(2), d)) << f->LastErrorStr();
    ASSERT_TRUE(f->AddLink(Idt(3), own5));
    ASSERT_TRUE(f->AddLink(Idt(4), own6));
    // A link left at an identity no object has: the object 4 renumbered to it cannot take its own.
    ASSERT_TRUE(f->AddLink(Idt(4, 41), own6));
    f->Close();
  }
  struct TCase {
    const char* Name;
    std::int32_t Number, NewSpecif;
    bool Written;
    TDocs Moved;  // the links under the new identity afterwards
    TDocs Kept;   // under the old one
  };
  const TCase cases[] = {
      {"links moved", 2, 40, true, {{"", 5}, {"", 6}, {"Archiv", 9}}, {}},
      {"a link in the way", 4, 41, false, {{"", 6}}, {{"", 6}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    As(A);
    A.Forget();
    A.Select({c.Number});
    A.App->Edit = [&](Ref<IGrfObject>& Obj, std::string&) {
      Obj->SetSpecif(c.NewSpecif);
      return true;
    };
    Ref<IGrfObject> before = Stored(A, Idt(c.Number));
    ASSERT_TRUE(before);
    As(A);
    EXPECT_EQ(A.Layer->EditRecord(), c.Written);
    EXPECT_EQ(docsOf(B, Idt(c.Number, c.NewSpecif)), c.Moved);
    EXPECT_EQ(docsOf(B, Idt(c.Number)), c.Kept);
    EXPECT_EQ(docsOf(B, Idt(3)), (TDocs{{"", 5}})) << "another object's links stay";
    As(A);
    Ref<ISelectFile> sel = A.Layer->SelectFile();
    if (c.Written) {
      EXPECT_TRUE(A.Boxes.empty()) << A.Boxes[0];
      EXPECT_FALSE(Stored(B, Idt(c.Number)));
      EXPECT_TRUE(Stored(B, Idt(c.Number, c.NewSpecif)));
      As(A);
      EXPECT_TRUE(sel->Exists(Idt(c.Number, c.NewSpecif)));
    } else {
      ASSERT_EQ(A.Boxes.size(), 1u);
      EXPECT_EQ(A.Boxes[0], "E: strom č. " + std::to_string(c.Number) + " chyba při přesunu vazeb na dokumentaci!");
      Ref<IGrfObject> kept = Stored(B, Idt(c.Number));
      ASSERT_TRUE(kept) << "the old object is back";
      EXPECT_TRUE(kept->SameObject(before));
      EXPECT_FALSE(Stored(B, Idt(c.Number, c.NewSpecif))) << "the new one is gone again";
      As(A);
      EXPECT_TRUE(sel->Exists(Idt(c.Number)));
      EXPECT_FALSE(sel->Exists(Idt(c.Number, c.NewSpecif)));
    }
    EXPECT_EQ(LockOf(B, c.Number), ltUnlocked);
  }
}

// The old object cannot go: a record of the application still refers to it (a foreign key that
// restricts deletes). The object inserted under the new identity is removed again.
class GrfRecordsReferredTo : public GrfRecordsOfTwoClients {
protected:
  GrfRecordsReferredTo() {
    Prepare = {"CREATE TABLE Park_Vazby (Kind TINYINT, Level WORD, Specif INTEGER, Number INTEGER, "
               "FOREIGN KEY (Kind, Level, Specif, Number) REFERENCES Park (Kind, Level, Specif, Number) "
               "ON DELETE RESTRICT)",
               "INSERT INTO Park_Vazby VALUES (2, 1, 0, 4)"};
  }
};

TEST_F(GrfRecordsReferredTo, WhenTheOldObjectCannotBeDeletedTheNewOneIsRemovedAgain) {
  As(A);
  A.Select({4});
  A.App->Edit = [](Ref<IGrfObject>& Obj, std::string&) {
    Obj->SetNumber(9);
    return true;
  };
  Ref<IGrfObject> four = Stored(A, Idt(4));
  As(A);
  EXPECT_FALSE(A.Layer->EditRecord());
  ASSERT_EQ(A.Boxes.size(), 1u);
  EXPECT_TRUE(Begins(A.Boxes[0], "E: strom č. 4 chyba při mazání objektu!")) << A.Boxes[0];
  EXPECT_FALSE(Stored(B, Idt(9))) << "the new object is removed again";
  Ref<IGrfObject> kept = Stored(B, Idt(4));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->SameObject(four));
  As(A);
  EXPECT_TRUE(A.Layer->SelectFile()->Exists(Idt(4)));
  EXPECT_FALSE(A.Layer->SelectFile()->Exists(Idt(9)));
  EXPECT_EQ(LockOf(B, 4), ltUnlocked);
}

// Another client deleted the object after it was selected here: the reading's reason is an
// error, and nothing is locked or begun.
TEST_F(GrfRecordsOfTwoClients, AnObjectGoneMeanwhileIsAnErrorAndNothingIsLocked) {
  As(A);
  A.Select({5});
  ASSERT_EQ(A.Layer->WorkCount(), 1);
  As(B);
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f && f->ObjectDelete(Idt(5)));
  }
  As(A);
  EXPECT_FALSE(A.Layer->EditRecord());
  ASSERT_EQ(A.Boxes.size(), 1u);
  EXPECT_TRUE(Begins(A.Boxes[0], "E: ")) << A.Boxes[0];
  EXPECT_GT(A.Boxes[0].size(), 3u) << "the reading's reason";
  EXPECT_TRUE(A.App->Admin.empty());
  EXPECT_TRUE(A.App->Actions.empty());
  EXPECT_TRUE(A.Archive->Steps.empty());
  EXPECT_EQ(LockOf(B, 5), ltUnlocked);
}

TEST_F(GrfRecordsOfTwoClients, ShowingARecordAsksTheApplicationAndLocksAndWritesNothing) {
  As(A);
  A.Select({5});
  A.App->Edit = [](Ref<IGrfObject>& Obj, std::string&) {
    Obj->SetNumber(8);
    return true;
  };
  Ref<IGrfObject> five = Stored(A, Idt(5));
  As(A);
  A.Layer->DbShow();
  EXPECT_EQ(A.App->Admin, std::vector<TDBAction>{dbaDbShow});
  EXPECT_TRUE(A.App->Actions.empty());
  EXPECT_TRUE(A.Archive->Steps.empty());
  EXPECT_TRUE(Stored(B, Idt(5))->SameObject(five));
  EXPECT_FALSE(Stored(B, Idt(8)));
  // A refusal of the application is a warning.
  As(A);
  A.App->RefusedNumber = 5;
  A.Layer->DbShow();
  EXPECT_EQ(A.Boxes, std::vector<std::string>{"W: strom č. 5 akci nepřijímá"});
  EXPECT_EQ(A.App->Admin.size(), 1u);
}

// The object the application gets draws its labels as the work file and its level draw them.
TEST_F(GrfRecordsOfTwoClients, TheEditedAndShownObjectDrawsLabelsByTheFileAndItsLevel) {
  As(A);
  A.Select({3});
  std::vector<bool> labels;
  A.App->Edit = [&](Ref<IGrfObject>& Obj, std::string&) {
    labels.push_back(Obj->LabelDraw());
    return true;
  };
  Ref<IGrfFileCfg> fc = A.Layer->GrfCfg()->GetFileCfg(0);
  for (auto [file, level] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
    fc->SetLabelDraw(0, file);
    fc->SetLevelCfg(1, 0, lcLabelDraw, level);
    A.Layer->EditRecord();
    A.Layer->DbShow();
  }
  EXPECT_EQ(labels, (std::vector<bool>{true, true, false, false, false, false}));
}

TEST_F(GrfRecordsOfTwoClients, TheBulkUpdateOpensItsDialogOnlyWhenTheApplicationPreparedIt) {
  As(A);
  A.Select({1, 2});
  int opened = 0;
  A.Layer->DbUpdateDialog = [&] { ++opened; };
  A.Layer->DbUpdate();
  EXPECT_EQ(opened, 1);
  A.App->RefusedAction = dbaDbUpdate;
  A.Layer->DbUpdate();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(A.Boxes, std::vector<std::string>{"E: Akce není povolena"});
  // The refusals of the other commands: an error box for the edit, warnings for the rest.
  A.Forget();
  for (TDBAction a : {dbaDbEdit, dbaDbShow, dbaLock, dbaUnlock}) {
    A.App->RefusedAction = a;
    A.Select({1});
    switch (a) {
      case dbaDbEdit: EXPECT_FALSE(A.Layer->EditRecord()); break;
      case dbaDbShow: A.Layer->DbShow(); break;
      case dbaLock: A.Layer->Lock(); break;
      default: A.Layer->Unlock(); break;
    }
  }
  EXPECT_EQ(A.Boxes, (std::vector<std::string>{"E: Akce není povolena", "W: Akce není povolena", "W: Akce není povolena",
                                               "W: Akce není povolena"}));
  EXPECT_TRUE(A.App->Admin.empty());
  EXPECT_TRUE(A.Dialogs.empty());
  EXPECT_TRUE(A.Questions.empty());
  EXPECT_EQ(LockOf(B, 1), ltUnlocked);
}

}  // namespace
}  // namespace korvi::grfrecords
