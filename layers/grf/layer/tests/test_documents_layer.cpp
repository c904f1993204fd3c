// The documents of the vector layer's objects on the embedded engine with the real lock manager,
// transformation mode and clipboard (offscreen): the documents travel with copied and cut objects
// and are linked to the pasted ones; a duplicate gets its source's links after the user's yes and
// loses them when it is not written; the document browsers open over the work objects, which
// stay locked while editing and are released after it on every way out.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <stdexcept>

#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "layers/grf/layer/tests/OtherClientKit.h"
#include "objects/R_GrfAttr.h"

namespace korvi::placetest {
namespace {

// The application of the tests, which may throw from its record work.
class TDocApp : public TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    if (ThrowOnAdmin) throw std::runtime_error("aplikace selhala");
    if (RefuseDuplicate && Action == dbaDuplicate) {
      LogText = "kopii nelze zapsat";
      return false;
    }
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  bool AcceptObject(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    if (ThrowOnAccept == Obj->Number()) throw std::runtime_error("přijetí selhalo");
    return TPlaceApp::AcceptObject(Action, Obj, LogText);
  }
  bool ThrowOnAdmin = false;
  int ThrowOnAccept = 0;
  bool RefuseDuplicate = false;
};

class LayerDocuments : public LayerPlace {
public:
  // The tables of ways out arrange the fixture from outside the test's own class.
  using LayerPlace::App;
  using LayerPlace::Layer;
  using LayerPlace::Reg;

protected:
  void SetUp() override {
    LayerPlace::SetUp();
    Docs = MakeRef<TDocApp>(Layer->NewAppEnv());
    App = Docs;
    Layer->SetApp(App);
    InstallGrfDocumentLinks();
    QGuiApplication::clipboard()->clear();
    Link(1, "DATA;Park_Doc;;5\\DATA;Park_Doc;;6");
    Layer->DocQuestion = [this](const std::string& Key, const std::string& Text) {
      Lines.push_back("ask: " + Key + " | " + Text);
      return Answer;
    };
    Layer->KeyedWarning = [this](const std::string& Key, const std::string& Text) {
      Lines.push_back("warn: " + Key + " | " + Text);
    };
  }
  void TearDown() override {
    SetDocumentLinkAttach(nullptr);
    LayerPlace::TearDown();
  }
  Ref<IDocumentLinkFile> Links() { return OpenGrfDocumentLinks(Mgr->DefaultSession(), "DATA", "", "Park_Doc"); }
  void Link(int N, const std::string& Clips) {
    std::vector<std::string> skipped;
    ASSERT_TRUE(Links()->PasteClips(LineIdt(N), Clips, skipped));
    ASSERT_TRUE(skipped.empty());
  }
  std::string LinksOf(int N) { return Links()->ReadClips(LineIdt(N)); }

public:
  bool NoLockOfOurs() {
    for (int n = 1; n <= 9; ++n)
      if (LockKind(*Tools->Locks, LineIdt(n)) == ltTemporary) return false;
    return true;
  }

  Ref<TDocApp> Docs;
  bool Answer = true;
};

TEST_F(LayerDocuments, CopiedAndCutObjectsCarryTheirDocumentsAndAPasteLinksThemToTheNewObject) {
  Link(2, "DATA;Park_Doc;;7");
  // Object 2 is locked by someone else: it stays in the file, and its documents with it.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(2), "cizí", LockNeverExpires, 2));
  Select({1, 2});
  Layer->Cut();
  auto clip = MakeRef<TMapObjects>();
  std::string error;
  ASSERT_TRUE(clip->PasteFromClipBoard(error)) << error;
  ASSERT_EQ(clip->Count(), 1);
  Ref<IGrfObject> carried = QueryInterface<IGrfObject>(clip->GetObject(0));
  EXPECT_EQ(carried->Number(), 1);
  EXPECT_EQ(carried->GetAppData("Documents"), "DATA;Park_Doc;;5\\DATA;Park_Doc;;6");
  EXPECT_EQ(LinksOf(1), "") << "the cut object's links went with it";
  EXPECT_EQ(LinksOf(2), "DATA;Park_Doc;;7");

  // Pasted back: a new object with the documents linked and no carrier stored.
  Lines.clear();
  Layer->AppPaste();
  ASSERT_TRUE(TranMode());
  Reg->Dispatcher->Accept();
  Ref<IGrfLine> pasted;
  int number = 0;
  for (int n : {1, 4, 5, 6, 7, 8, 9})
    if (!pasted && (pasted = StoredLine(n))) number = n;
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->GetAppData("Documents"), "");
  EXPECT_EQ(LinksOf(number), "DATA;Park_Doc;;5\\DATA;Park_Doc;;6");
  EXPECT_TRUE(Lines.empty()) << Lines[0];

  // A copy carries them too and leaves the source's links; a document of a store the file does
  // not reach is named and left out of the paste.
  Select({2});
  Layer->Copy();
  clip = MakeRef<TMapObjects>();
  ASSERT_TRUE(clip->PasteFromClipBoard(error)) << error;
  ASSERT_EQ(clip->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(clip->GetObject(0))->GetAppData("Documents"), "DATA;Park_Doc;;7");
  EXPECT_EQ(LinksOf(2), "DATA;Park_Doc;;7");
}

TEST_F(LayerDocuments, APastedObjectLinksTheDocumentsOfTheStoresTheFileReachesAndNamesTheOthers) {
  Select({1});
  Layer->Copy();
  auto clip = MakeRef<TMapObjects>();
  std::string error;
  ASSERT_TRUE(clip->PasteFromClipBoard(error)) << error;
  // As another program may have changed it: a foreign store and a damaged piece beside one good.
  QueryInterface<IGrfObject>(clip->GetObject(0))->SetAppData("Documents", "DATA;Cizi;heslo;4\\DATA;Park_Doc;;6\\x");
  clip->CopyToClipBoard();
  Lines.clear();
  Layer->AppPaste();
  ASSERT_TRUE(TranMode());
  Reg->Dispatcher->Accept();
  int number = 0;
  for (int n = 4; n <= 9 && number == 0; ++n)
    if (StoredLine(n)) number = n;
  ASSERT_NE(number, 0);
  EXPECT_EQ(LinksOf(number), "DATA;Park_Doc;;6");
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find("DATA:Cizi:4"), std::string::npos) << Lines[0];
  EXPECT_EQ(Lines[0].find("heslo"), std::string::npos) << "a password given is never shown";
  EXPECT_NE(Lines[1].find("x::0"), std::string::npos) << Lines[1];
}

TEST_F(LayerDocuments, ADuplicateGetsItsSourcesLinksAfterTheUsersYesAndLosesThemWhenItIsNotWritten) {
  struct TCase {
    const char* Name;
    bool Answer;
    bool RefuseCopy;
    bool DocumentsOff;
    bool Asked;
    bool Linked;
  } cases[] = {
      {"yes", true, false, false, true, true},
      {"no", false, false, false, true, false},
      {"the copy's record refused", true, true, false, true, false},
      {"documents module off", true, false, true, false, false},
  };
  const std::string source = "DATA;Park_Doc;;5\\DATA;Park_Doc;;6";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    Answer = c.Answer;
    Docs->RefuseDuplicate = c.RefuseCopy;
    Asc->DisabledModules.clear();
    if (c.DocumentsOff) Asc->DisabledModules[3] = true;
    std::set<int> before;
    for (const Ref<IGrfObject>& o : Stored()) before.insert(o->Number());
    Select({1});
    Layer->Duplicate();
    ASSERT_TRUE(TranMode());
    Reg->Dispatcher->Accept();
    const bool asked = !Lines.empty() && Lines[0] == "ask: CopyDocLinks | Zduplikovat připojené dokumenty (2 )?";
    EXPECT_EQ(asked, c.Asked) << (Lines.empty() ? "" : Lines[0]);
    std::vector<int> copies;
    for (const Ref<IGrfObject>& o : Stored())
      if (!before.count(o->Number())) copies.push_back(o->Number());
    ASSERT_EQ(copies.size(), c.RefuseCopy ? 0u : 1u);
    if (!copies.empty()) {
      EXPECT_EQ(LinksOf(copies[0]), c.Linked ? source : "");
    }
    // No link names an object that is not in the file: the source's are the only ones besides
    // those of the copies written.
    for (int n = 2; n <= 30; ++n) {
      if (!StoredLine(n)) {
        EXPECT_EQ(LinksOf(n), "") << n;
      }
    }
    EXPECT_EQ(LinksOf(1), source) << "the source keeps its links";
  }
}

TEST_F(LayerDocuments, EditingLocksTheAcceptedObjectsWhileTheBrowserIsOpenAndReleasesExactlyThoseAfter) {
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(2), "cizí", LockNeverExpires, 2));
  Select({1, 2, 3});
  int listed = 0;
  std::vector<TLockType> whileOpen;
  bool editable = false;
  std::string linkTable;
  Layer->DocumentLinksOfSelection = [&](const Ref<ISelectFile>& Objects, const std::string& Db, bool Editable,
                                        const std::string&, const std::string& LinkTable) {
    listed = Objects->Count();
    for (int n : {1, 2, 3}) whileOpen.push_back(LockKind(*Tools->Locks, LineIdt(n)));
    editable = Editable;
    linkTable = Db + "." + LinkTable;
  };
  Layer->DocumentsEdit();
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(whileOpen, (std::vector<TLockType>{ltTemporary, ltPermanent, ltTemporary}));
  EXPECT_TRUE(editable);
  EXPECT_EQ(linkTable, "DATA.Park_Doc");
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: ", 0), 0u) << Lines[0];
  EXPECT_TRUE(Unlocked(1));
  EXPECT_TRUE(Unlocked(3));
  EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(2)), ltPermanent) << "another's lock is not ours to release";
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 35", "admin 35 1", "admin 35 3", "end 35"}));

  // Under data synchronisation the links open read-only, after the reason; the locks still go.
  Lines.clear();
  Asc->ReadOnlyTables["Park_Doc"] = true;
  Layer->DocumentsEdit();
  EXPECT_FALSE(editable);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_NE(Lines[1].find("Park_Doc"), std::string::npos) << Lines[1];
  EXPECT_TRUE(NoLockOfOurs());
}

TEST_F(LayerDocuments, EveryWayOutOfTheEditingReleasesItsLocks) {
  struct TCase {
    const char* Name;
    std::function<void(LayerDocuments&)> Arrange;
    bool Throws;
    const char* Line;  // the last line or box, or empty
  } cases[] = {
      {"the browser fails",
       [](LayerDocuments& T) {
         T.Layer->DocumentLinksOfSelection = [](const Ref<ISelectFile>&, const std::string&, bool, const std::string&,
                                                const std::string&) { throw std::runtime_error("prohlížeč"); };
       },
       true, ""},
      {"the application fails after the browser", [](LayerDocuments& T) { T.Docs->ThrowOnAdmin = true; }, true, ""},
      {"the application fails while locking", [](LayerDocuments& T) { T.Docs->ThrowOnAccept = 3; }, true, ""},
      {"no browser in this program", [](LayerDocuments& T) { T.Layer->DocumentLinksOfSelection = nullptr; }, false,
       "box: Prohlížeč dokumentace není v této verzi programu k dispozici."},
      {"the application refuses the records", [](LayerDocuments& T) { T.App->Refused = {1, 2, 3}; }, false,
       "box: objekt 3 nelze změnit"},
      {"nothing accepted", [](LayerDocuments& T) { T.App->NotAccepted = {1, 2, 3}; }, false,
       "box: Nenalezeney žádné vhodné objekty pro editaci dokumentace"},
      {"the action refused", [](LayerDocuments& T) { T.App->PrepareRefusal = "dokumenty nyní ne"; }, false,
       "W: dokumenty nyní ne"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    App->Refused.clear();
    App->NotAccepted.clear();
    App->PrepareRefusal.clear();
    Docs->ThrowOnAdmin = false;
    Docs->ThrowOnAccept = 0;
    Layer->DocumentLinksOfSelection = [](const Ref<ISelectFile>&, const std::string&, bool, const std::string&,
                                         const std::string&) {};
    c.Arrange(*this);
    Select({1, 2, 3});
    if (c.Throws)
      EXPECT_THROW(Layer->DocumentsEdit(), std::runtime_error);
    else
      Layer->DocumentsEdit();
    EXPECT_TRUE(NoLockOfOurs());
    if (*c.Line) {
      ASSERT_FALSE(Lines.empty());
      EXPECT_EQ(Lines.back(), c.Line);
    }
  }
}

TEST_F(LayerDocuments, OneObjectsDocumentsOpenUnderItsLockAndAMissingOneIsNamed) {
  TGrfIdt shown;
  std::uint16_t types = 0;
  bool editable = false;
  TLockType held = ltUnlocked;
  Layer->DocumentLinksOfObject = [&](const TGrfIdt& Idt, const std::string&, std::uint8_t Sites, std::uint16_t Types,
                                     TLayerType Layer_, bool Editable, const std::string&, const std::string&) {
    shown = Idt;
    types = Types;
    editable = Editable;
    held = LockKind(*Tools->Locks, Idt);
    EXPECT_EQ(Sites, 7);
    EXPECT_EQ(Layer_, ltGrf);
  };
  Layer->DocumentsEdit(LineIdt(2), 0x0006);
  EXPECT_EQ(shown, LineIdt(2));
  EXPECT_EQ(types, 0x0006);
  EXPECT_TRUE(editable);
  EXPECT_EQ(held, ltTemporary);
  EXPECT_TRUE(Unlocked(2));
  EXPECT_EQ(App->Log, (std::vector<std::string>{"admin 35 2"}));

  Layer->DocumentsShow(LineIdt(3), 0x0002);
  EXPECT_EQ(shown, LineIdt(3));
  EXPECT_FALSE(editable);
  EXPECT_EQ(held, ltUnlocked) << "showing locks nothing";

  // A browser that fails still lets the lock go.
  Layer->DocumentLinksOfObject = [](const TGrfIdt&, const std::string&, std::uint8_t, std::uint16_t, TLayerType, bool,
                                    const std::string&, const std::string&) { throw std::runtime_error("prohlížeč"); };
  EXPECT_THROW(Layer->DocumentsEdit(LineIdt(1), 0xFFFF), std::runtime_error);
  EXPECT_TRUE(NoLockOfOurs());

  Lines.clear();
  Layer->DocumentsEdit(LineIdt(9), 0xFFFF);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "box: Objetkt " + GrfIdtText(LineIdt(9)) + " nenalezen");
  Layer->DocumentsShow(LineIdt(9), 0xFFFF);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_GT(Lines[1].size(), std::string("box: ").size()) << "the reading's own error text";

  // Locked by another: the box names the object, no browser opens.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(3), "cizí", LockNeverExpires, 2));
  shown = TGrfIdt{};
  Layer->DocumentLinksOfObject = [&](const TGrfIdt& Idt, const std::string&, std::uint8_t, std::uint16_t, TLayerType,
                                     bool, const std::string&, const std::string&) { shown = Idt; };
  Layer->DocumentsEdit(LineIdt(3), 0xFFFF);
  EXPECT_TRUE(shown.IsNull());
  EXPECT_EQ(Lines.back().rfind("box: ", 0), 0u);
}

TEST_F(LayerDocuments, ShowingChoosesTheObjectsTheApplicationLetsAndTheStoreBrowserAsksTheActiveFile) {
  App->NotAccepted = {1};
  App->Refused = {2};
  Select({1, 2, 3});
  int listed = -1;
  bool editable = true;
  Layer->DocumentLinksOfSelection = [&](const Ref<ISelectFile>& Objects, const std::string&, bool Editable,
                                        const std::string&, const std::string&) {
    listed = Objects->Count();
    editable = Editable;
  };
  Layer->DocumentsShow();
  EXPECT_EQ(listed, 1);
  EXPECT_FALSE(editable);
  EXPECT_EQ(Lines, (std::vector<std::string>{"W: objekt 1 nelze použít", "W: objekt 2 nelze změnit"}));
  EXPECT_TRUE(NoLockOfOurs());
  Lines.clear();
  listed = -1;
  Select({1, 2});
  Layer->DocumentsShow();
  EXPECT_EQ(listed, -1);
  EXPECT_EQ(Lines.back(), "box: Nenalezeney žádné vhodné objekty pro zobrazení dokumentace");

  // The store's browser: nothing at all while the documents module is off.
  int opened = 0;
  std::function<bool(const TGrfIdt&)> exists;
  std::function<Ref<IGrfObject>(const TGrfIdt&)> get;
  std::string where;
  Layer->DocumentStore = [&](const std::string& Session, const std::string& Db,
                             std::function<bool(const TGrfIdt&)> OnExist,
                             std::function<Ref<IGrfObject>(const TGrfIdt&)> OnGet, bool, const std::string&,
                             const std::string& LinkTable) {
    ++opened;
    where = Session + " " + Db + "." + LinkTable;
    exists = OnExist;
    get = OnGet;
  };
  Lines.clear();
  Asc->DisabledModules[3] = true;
  Layer->DocumentsBrw();
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(Lines.empty());
  Asc->DisabledModules.clear();
  Asc->ReadOnlyTables["Park_Doc"] = true;
  Layer->DocumentsBrw();
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(where, "applic DATA.Park_Doc");
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("warn: Dokumenty nelze editovat | Dokumenty nelze editovat<br>", 0), 0u) << Lines[0];
  EXPECT_TRUE(exists(LineIdt(1)));
  EXPECT_FALSE(exists(LineIdt(9)));
  Ref<IGrfObject> o = get(LineIdt(2));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Number(), 2);
}

}  // namespace
}  // namespace korvi::placetest

namespace korvi::placetest {
namespace {

// The document commands between two clients of the in-process server: another client holds an
// object under a temporary lock of the server's lock table.
class LayerDocumentsTwoClients : public LayerDocuments {
protected:
  LayerDocumentsTwoClients() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    LayerDocuments::SetUp();
    if (HasFatalFailure()) return;
    Other.Start(Server, Asc);
  }
  void TearDown() override {
    Other.Stop();
    LayerDocuments::TearDown();
  }
  // The lines of the file, each once, and no lock of ours on the others than the held one.
  void ExpectOnceEachAndNoLockOfOurs(std::initializer_list<int> Present) {
    EXPECT_EQ(Stored().size(), Present.size()) << "no object lost or doubled";
    for (int n : Present) {
      EXPECT_TRUE(StoredLine(n)) << n;
      if (n != 2) {
        EXPECT_TRUE(Unlocked(n)) << n;
      }
    }
    EXPECT_EQ(Other.Kind("Park", LineIdt(2)), ltTemporary) << "the other client's lock stays";
  }
  layertest::TOtherLockClient Other;
  const std::string Held = "objekt 2 dočasně uzamčeno uživatelem Dvořák";
};

TEST_F(LayerDocumentsTwoClients, TheEditingLeavesOutTheObjectTheOtherClientHoldsAndRefusesItAlone) {
  Link(2, "DATA;Park_Doc;;7");
  ASSERT_TRUE(Other.Acquire("Park", LineIdt(2)));
  // Over the selection: the held object is named once and left out of the browser.
  int listed = 0;
  Layer->DocumentLinksOfSelection = [&](const Ref<ISelectFile>& Objects, const std::string&, bool, const std::string&,
                                        const std::string&) { listed = Objects->Count(); };
  Select({1, 2, 3});
  Layer->DocumentsEdit();
  EXPECT_EQ(listed, 2);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: " + Held, 0), 0u) << Lines[0];
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 35", "admin 35 1", "admin 35 3", "end 35"}));
  ExpectOnceEachAndNoLockOfOurs({1, 2, 3});

  // Alone: the box names the held object and no browser opens.
  Lines.clear();
  TGrfIdt shown;
  Layer->DocumentLinksOfObject = [&](const TGrfIdt& Idt, const std::string&, std::uint8_t, std::uint16_t, TLayerType,
                                     bool, const std::string&, const std::string&) { shown = Idt; };
  Layer->DocumentsEdit(LineIdt(2), 0xFFFF);
  EXPECT_TRUE(shown.IsNull());
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("box: " + Held, 0), 0u) << Lines[0];
  ExpectOnceEachAndNoLockOfOurs({1, 2, 3});
  EXPECT_EQ(LinksOf(2), "DATA;Park_Doc;;7");

  // A cut takes only what it may: the held object stays in the file with its documents.
  Lines.clear();
  Select({1, 2});
  Layer->Cut();
  auto clip = MakeRef<TMapObjects>();
  std::string error;
  ASSERT_TRUE(clip->PasteFromClipBoard(error)) << error;
  ASSERT_EQ(clip->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(clip->GetObject(0))->Number(), 1);
  // After the user's question, the held object is named once.
  int named = 0;
  for (const std::string& l : Lines) named += l.rfind("W: " + Held, 0) == 0;
  EXPECT_EQ(named, 1) << ::testing::PrintToString(Lines);
  ExpectOnceEachAndNoLockOfOurs({2, 3});
  EXPECT_EQ(LinksOf(2), "DATA;Park_Doc;;7");
  EXPECT_EQ(LinksOf(1), "") << "the cut object's links went with it";
  EXPECT_TRUE(Other.Release("Park", LineIdt(2)));
}

}  // namespace
}  // namespace korvi::placetest
