// The store browser's documents between stores, offscreen inside its modal run: exported into
// another store and imported back whole with their topics, moved to a linked store and to the
// documentation archive and back with their links following them, a move that cannot put the
// document whole into the other store leaving it and its links where they were, and the report of
// the linked objects.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <set>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "documents/browsers/R_DocBrowse.h"
#include "ui/R_Msg.h"
#include "base/R_Conv.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjPoint.h"
#include "ui/T_HtmlReport.h"

using namespace korvi;

namespace {

class SiteMoves : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    SetSilentMode(true);
    SysAdmin->RightsMgr->AllowAll = true;
    // The documentation archive's stores are the application session's.
    Mgr->SessionAddAlias("applic", "eng");
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Zelen_Doc", "", true, err);
    ASSERT_TRUE(Site);
    Links = TDocumentLinkFile::Open("eng", "DATA", "Zelen_Doc", "", true, err);
    ASSERT_TRUE(Links);
    Stromy = Site->WriteTopic("Stromy");
    Duby = Site->WriteTopic("Stromy\\Duby");
    Kere = Site->WriteTopic("Keře");
    D1 = Add(*Site, Stromy, "lipa.txt");
    D2 = Add(*Site, Duby, "dub.txt");
    D3 = Add(*Site, Kere, "zob.txt");
    DocSiteBrowserEnv().VectorDatabase = [] { return std::string("DATA"); };
  }
  void TearDown() override {
    DocSiteBrowserEnv() = TDocSiteBrowserEnv{};
    if (Links) Links->Close();
    Links = nullptr;
    if (Site) Site->Close();
    Site = nullptr;
    SetSilentMode(false);
    tablestest::TablesFixture::TearDown();
  }
  static std::int32_t Add(TDocumentSiteFile& S, std::int32_t Topic, const std::string& Name,
                          std::int32_t Id = 0, const std::string& Data = "") {
    TDocumentSiteRec r;
    r.DocId = Id ? Id : S.UniqueDocId();
    r.Topic = Topic;
    r.SourceName = Name;
    r.DocType = dtTxt;
    r.Caption = Name;
    TStringStream s(Data.empty() ? "obsah " + Name : Data);
    EXPECT_EQ(S.WriteDoc(r, s), lrOK);
    return r.DocId;
  }
  static std::string Content(TDocumentSiteFile& S, std::int32_t Doc) {
    TMemoryStream mem;
    if (S.ReadDocData(Doc, mem) != lrOK) return "(nečitelný)";
    return std::string(reinterpret_cast<const char*>(mem.Memory()), static_cast<std::size_t>(mem.Size()));
  }
  static std::string TopicPathOf(TDocumentSiteFile& S, std::int32_t Doc) {
    TDocumentSiteRec r;
    if (!S.ReadHead(Doc, r)) return "(chybí)";
    return r.Topic == 0 ? std::string() : S.ReadTopic(r.Topic, "???");
  }
  static Ref<TDocumentSiteFile> Store(const std::string& Table) {
    TJivError err;
    return TDocumentSiteFile::Open("eng", "DATA", Table, "", true, err);
  }
  std::set<std::string> ObjectsOf(const TDocumentLink& L) { return Texts(Links->ReadObjects(L)); }
  static std::set<std::string> Texts(const std::vector<TGrfIdt>& Idts) {
    std::set<std::string> out;
    for (const TGrfIdt& i : Idts) out.insert(GrfIdtText(i));
    return out;
  }
  // A browser over the store with the ticked documents, running Body inside its modal run.
  void Browse(const std::vector<std::int32_t>& Ticked, const std::function<void(TBrwDocumentSite&)>& Body,
              const TOnGetObjectProc& OnGetObject = nullptr) {
    TBrwDocumentSite dlg(nullptr);
    dlg.Ask = [this](const std::string& Q) {
      Asked.push_back(Q);
      return true;
    };
    dlg.AskCollision = [this](const std::string&, const std::string& Table, const std::string& Text) {
      Collisions.push_back(Table + ": " + Text);
      return Collision;
    };
    ASSERT_TRUE(dlg.OpenSite(true, OnGetObject, nullptr, AllDocumentTypes, "eng", "DATA", "Zelen_Doc", "",
                             "Editace úložiště dokumentace"));
    bool ran = false;
    dlg.Run([&] {
      ran = true;
      if (!Ticked.empty()) dlg.LoadSelected(Ticked);
      Body(dlg);
      dlg.close();
    });
    dlg.CloseSite();
    EXPECT_TRUE(ran);
  }

  Ref<TDocumentSiteFile> Site;
  Ref<TDocumentLinkFile> Links;
  std::int32_t Stromy = 0, Duby = 0, Kere = 0, D1 = 0, D2 = 0, D3 = 0;
  std::vector<std::string> Asked, Collisions;
  TCollisionSolution Collision = csSkip;
  const TGrfIdt A = TGrfIdt::Make(3, 1, 0, 11), B = TGrfIdt::Make(3, 1, 0, 12), C = TGrfIdt::Make(3, 1, 0, 13);
};

}  // namespace

// The ticked documents exported to another store and, deleted here, imported back from it: the
// same bytes under the same numbers, with their topic paths when the tree is kept, in the focused
// topic when not; the topics tree shows the paths that came back.
TEST_F(SiteMoves, DocumentsExportedToAnotherStoreComeBackWholeWithTheirTopics) {
  const std::string lipa = Content(*Site, D1), dub = Content(*Site, D2);
  Browse({D1, D2}, [&](TBrwDocumentSite& Br) {
    EXPECT_EQ(Br.CopyToStore("eng", TJivFullName::Make("DATA", "Kopie_Doc", ""), true), lrOK);
  });
  EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "export dokumentů"), 1);
  Ref<TDocumentSiteFile> copy = Store("Kopie_Doc");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Count(), 2);
  EXPECT_EQ(Content(*copy, D1), lipa);
  EXPECT_EQ(TopicPathOf(*copy, D2), "Stromy\\Duby");
  copy->Close();
  // Gone here, topics included, then back with the tree of the source.
  ASSERT_EQ(Site->DeleteDocs({D1, D2}), lrOK);
  ASSERT_TRUE(Site->DeleteTopic(Duby));
  Browse({}, [&](TBrwDocumentSite& Br) {
    Br.TopicTree()->setCurrentItem(Br.FindTopicNode(Kere));
    EXPECT_EQ(Br.CopyFromStore("eng", TJivFullName::Make("DATA", "Kopie_Doc", ""), {D1, D2}, true), lrOK);
    EXPECT_EQ(Content(*Site, D1), lipa);
    EXPECT_EQ(Content(*Site, D2), dub);
    EXPECT_EQ(TopicPathOf(*Site, D1), "Stromy");
    EXPECT_EQ(TopicPathOf(*Site, D2), "Stromy\\Duby");
    // The tree was read again: the path that came back is a node, and the focus stayed.
    bool found = false;
    for (QTreeWidgetItem* n = Br.FindTopicNode(Stromy); n && !found; n = nullptr)
      for (int i = 0; i < n->childCount(); ++i) found = found || n->child(i)->text(0) == "Duby";
    EXPECT_TRUE(found);
    EXPECT_EQ(Br.TopicTree()->currentItem(), Br.FindTopicNode(Kere));
  });
  // Into the focused topic: the documents take its path.
  ASSERT_EQ(Site->DeleteDocs({D1, D2}), lrOK);
  Browse({}, [&](TBrwDocumentSite& Br) {
    Br.TopicTree()->setCurrentItem(Br.FindTopicNode(Kere));
    EXPECT_EQ(Br.CopyFromStore("eng", TJivFullName::Make("DATA", "Kopie_Doc", ""), {D1, D2}, false), lrOK);
  });
  EXPECT_EQ(TopicPathOf(*Site, D1), "Keře");
  EXPECT_EQ(TopicPathOf(*Site, D2), "Keře");
  EXPECT_TRUE(Collisions.empty());
}

// An export is one step of the change archive holding the target's writes; one outside the archive
// (a store file on this computer) opens no step and reports no change of the target, also when it
// replaces a document there.
TEST_F(SiteMoves, AnExportOutsideTheArchiveRecordsNoChangeOfItsTarget) {
  for (const bool archived : {true, false}) {
    SCOPED_TRACE(archived);
    const std::string table = archived ? "Archivovana_Doc" : "Mistni_Doc";
    Ref<TDocumentSiteFile> target = Store(table);
    ASSERT_TRUE(target);
    Add(*target, 0, "jiny.txt", D1, "jiný obsah");
    target->Close();
    Archive->Steps.clear();
    Archive->Entries.clear();
    Archive->Outside.clear();
    Collision = csOverwrite;
    Browse({D1, D2}, [&](TBrwDocumentSite& Br) {
      EXPECT_EQ(Br.CopyToStore("eng", TJivFullName::Make("DATA", table, ""), archived), lrOK);
    });
    target = Store(table);
    ASSERT_TRUE(target);
    EXPECT_EQ(Content(*target, D1), Content(*Site, D1));
    EXPECT_EQ(Content(*target, D2), Content(*Site, D2));
    target->Close();
    EXPECT_TRUE(Archive->Outside.empty()) << Archive->Outside.front();
    EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "export dokumentů"), archived ? 1 : 0);
    const auto ofTarget = std::count_if(Archive->Entries.begin(), Archive->Entries.end(), [&](const auto& E) {
      return E.Table.rfind(table, 0) == 0;
    });
    if (archived) EXPECT_GT(ofTarget, 0);
    else EXPECT_EQ(ofTarget, 0);
  }
}

// A number the other store holds with other content is asked about: kept, the export reports the
// document as not copied; overwritten, it holds ours. A store that holds the same content asks
// nothing.
TEST_F(SiteMoves, AnExportOntoAnotherDocumentsNumberAsksAndKeepsOrReplacesIt) {
  Ref<TDocumentSiteFile> other = Store("Jinde_Doc");
  ASSERT_TRUE(other);
  Add(*other, 0, "cizi.txt", D1, "cizí obsah");
  other->Close();
  const TJivFullName target = TJivFullName::Make("DATA", "Jinde_Doc", "");
  struct TCase {
    TCollisionSolution Answer;
    TReadResult Result;
    const char* Holds;
  } cases[] = {{csSkip, lrError, "cizí obsah"}, {csAbort, lrAbort, "cizí obsah"}, {csOverwrite, lrOK, "obsah lipa.txt"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    Collision = c.Answer;
    Collisions.clear();
    std::vector<std::string> messages;
    Browse({D1}, [&](TBrwDocumentSite& Br) { EXPECT_EQ(Br.CopyToStore("eng", target, true, &messages), c.Result); });
    ASSERT_EQ(Collisions.size(), 1u);
    EXPECT_EQ(Collisions[0], "Jinde_Doc: Dokument " + FormatNumber(D1, 0, false) + " lipa.txt");
    EXPECT_EQ(messages.empty(), c.Result != lrError);
    other = Store("Jinde_Doc");
    EXPECT_EQ(Content(*other, D1), c.Holds);
    other->Close();
  }
  // Now the same content: nothing asked.
  Collisions.clear();
  Browse({D1}, [&](TBrwDocumentSite& Br) { EXPECT_EQ(Br.CopyToStore("eng", target, true), lrOK); });
  EXPECT_TRUE(Collisions.empty());
}

// Moving to a linked store: the document goes there whole, leaves here, and every object's link
// names the site. One the site's store cannot take (its number is another document's there and
// is kept) stays here with its links, and nothing of it is deleted.
TEST_F(SiteMoves, AMoveToALinkedStoreTakesTheLinksAlongAndAFailedOneLeavesEverything) {
  ASSERT_TRUE(Links->WriteSite(TDocumentLinkTableRec{"Sdílené", "DATA", "Jinde_Doc", ""}));
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D1}, {A, B}));
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D2}, {C}));
  Ref<TDocumentSiteFile> other = Store("Jinde_Doc");
  ASSERT_TRUE(other);
  Add(*other, 0, "cizi.txt", D2, "cizí obsah");
  other->Close();
  Collision = csSkip;
  std::vector<std::string> messages;
  Browse({D1, D2}, [&](TBrwDocumentSite& Br) {
    EXPECT_EQ(Br.LinkSiteNames(), std::vector<std::string>{"Sdílené"});
    EXPECT_EQ(Br.MoveToLinkSite("Sdílené", true, &messages), lrError);
  });
  other = Store("Jinde_Doc");
  EXPECT_FALSE(Site->Exists(D1));
  EXPECT_EQ(Content(*other, D1), "obsah lipa.txt");
  EXPECT_EQ(TopicPathOf(*other, D1), "Stromy");
  EXPECT_EQ(ObjectsOf(TDocumentLink{"Sdílené", D1}), Texts({A, B}));
  EXPECT_TRUE(ObjectsOf(TDocumentLink{"", D1}).empty());
  // The refused one: here, whole, linked as before; the other store's document untouched.
  EXPECT_EQ(Content(*Site, D2), "obsah dub.txt");
  EXPECT_EQ(ObjectsOf(TDocumentLink{"", D2}), Texts({C}));
  EXPECT_TRUE(ObjectsOf(TDocumentLink{"Sdílené", D2}).empty());
  EXPECT_EQ(Content(*other, D2), "cizí obsah");
  other->Close();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("dub.txt"), std::string::npos) << messages[0];
  EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "přesun dokumentů"), 1);
}

// The documentation archive: its stores of this application listed last first, each a menu item
// under both archive commands; a document linked to three objects moved there takes all three
// links to the archive's site (added to the link table), and back again the links return to the
// own store; a document without links comes back and changes no link.
TEST_F(SiteMoves, DocumentsMovedToTheArchiveAndBackKeepTheirObjects) {
  TJivError err;
  Ref<IPelmoInfoFile> pelmo = TPelmoInfoFile::Open("eng", "DATA", "PelmoInfo", true, err);
  ASSERT_TRUE(pelmo);
  ASSERT_TRUE(pelmo->Write("ArchivA_Doc", Asc->AppName()));
  ASSERT_TRUE(pelmo->Write("ArchivB_Doc", Asc->AppName()));
  ASSERT_TRUE(pelmo->Write("Cizi_Doc", "Jiná aplikace"));
  pelmo->Close();
  Ref<TDocumentSiteFile> arch = Store("ArchivB_Doc");
  ASSERT_TRUE(arch);
  const std::int32_t lone = Add(*arch, 0, "archivni.txt", 900);
  arch->Close();
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D3}, {A, B, C}));
  Browse({D3}, [&](TBrwDocumentSite& Br) {
    ASSERT_EQ(Br.PelmoTables(), (std::vector<std::string>{"ArchivA_Doc", "ArchivB_Doc"}));
    QMenu* to = Br.Action("mniMoveToPelmo")->menu();
    ASSERT_TRUE(to);
    ASSERT_EQ(to->actions().size(), 2);
    EXPECT_EQ(to->actions()[0]->text().toStdString(), "ArchivB_Doc");
    EXPECT_TRUE(Br.Action("mniMoveToPelmo")->isVisible());
    EXPECT_EQ(Br.MoveToPelmo(1), lrOK);
  });
  EXPECT_FALSE(Site->Exists(D3));
  arch = Store("ArchivB_Doc");
  EXPECT_EQ(Content(*arch, D3), "obsah zob.txt");
  EXPECT_EQ(TopicPathOf(*arch, D3), "Keře");
  arch->Close();
  TDocumentLinkTableRec site;
  ASSERT_TRUE(Links->ReadSite("ArchivB_Doc", site));
  EXPECT_EQ(site.TableName, "ArchivB_Doc");
  EXPECT_EQ(ObjectsOf(TDocumentLink{"ArchivB_Doc", D3}), Texts({A, B, C}));
  EXPECT_TRUE(ObjectsOf(TDocumentLink{"", D3}).empty());
  EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "Přesun dokumentů do archivu"), 1);
  // Back, with the document that never had links.
  Browse({}, [&](TBrwDocumentSite& Br) { EXPECT_EQ(Br.MoveFromPelmo(1, {D3, lone}), lrOK); });
  EXPECT_EQ(Content(*Site, D3), "obsah zob.txt");
  EXPECT_EQ(TopicPathOf(*Site, D3), "Keře");
  EXPECT_EQ(Content(*Site, lone), "obsah archivni.txt");
  EXPECT_EQ(ObjectsOf(TDocumentLink{"", D3}), Texts({A, B, C}));
  EXPECT_TRUE(ObjectsOf(TDocumentLink{"ArchivB_Doc", D3}).empty());
  EXPECT_TRUE(ObjectsOf(TDocumentLink{"", lone}).empty());
  arch = Store("ArchivB_Doc");
  EXPECT_EQ(arch->Count(), 0);
  arch->Close();
  // A table the server keeps read-only is refused before anything moves.
  Asc->ReadOnlyTables["ArchivA_Doc"] = true;
  Browse({D1}, [&](TBrwDocumentSite& Br) {
    EXPECT_FALSE(Br.Action("mniMoveToPelmo")->menu()->actions()[1]->isEnabled());
    EXPECT_EQ(Br.MoveToPelmo(0), lrError);
  });
  EXPECT_TRUE(Site->Exists(D1));
}

// The report: a heading row per selected document, its objects numbered, "bez objektů" without.
TEST_F(SiteMoves, TheObjectReportListsEachDocumentsObjectsOrNone) {
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D1}, {A, B}));
  Browse({D1, D2}, [&](TBrwDocumentSite& Br) {
    EXPECT_TRUE(Br.Action("mniObjectsReport")->isVisible());
    Ref<THtmlReport> r = MakeRef<THtmlReport>("Objekty připojené k dokumentu");
    Br.ObjectsReport(*r);
    // Numbers are written with their digits grouped by threes; the documents come in number order.
    const std::vector<std::string> lipa = {
        "<tr><th align=\"right\">" + FormatNumber(D1, 0, false) + "</th><th align=\"left\">lipa.txt</th></tr>",
        "<tr><td align=\"right\">1.</td><td align=\"left\">" + HtmlEncode(GrfIdtText(A)) + "</td></tr>",
        "<tr><td align=\"right\">2.</td><td align=\"left\">" + HtmlEncode(GrfIdtText(B)) + "</td></tr>"};
    const std::vector<std::string> dub = {
        "<tr><th align=\"right\">" + FormatNumber(D2, 0, false) + "</th><th align=\"left\">dub.txt</th></tr>",
        "<tr><td></td><td align=\"left\">bez objektů</td></tr>"};
    std::vector<std::string> expected = {"<h1>Objekty připojené k dokumentu</h1>", "<table>"};
    for (const auto* part : D1 < D2 ? std::vector{&lipa, &dub} : std::vector{&dub, &lipa})
      expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(r->Body(), expected);
  });
}

// The objects of the selected documents for the map: this store's own links only, each object
// once, one the file cannot give named; the group takes the first object's layer and table.
TEST_F(SiteMoves, TheObjectsOfTheSelectedDocumentsGoToTheMapOnce) {
  const TGrfIdt Elsewhere = TGrfIdt::Make(3, 1, 0, 14);
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D1}, {A, B}));
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"", D2}, {B, C}));
  // The same number in another store: not this store's document.
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"Jinde", D1}, {Elsewhere}));
  std::vector<std::string> asked;
  auto get = [&](const TGrfIdt& I) -> Ref<IGrfObject> {
    asked.push_back(GrfIdtText(I));
    if (I == C) return nullptr;
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(I);
    p->SetLayerType(ltGrf);
    p->SetTable(TJivFullName::Make("DATA", "Zelen", ""));
    return p;
  };
  std::vector<std::pair<std::string, std::set<std::string>>> shown;
  DocSiteBrowserEnv().ShowGroup = [&](const std::string& Caption, const Ref<IGrfObject>& G) {
    std::set<std::string> members;
    for (const Ref<IGrfObject>& m : dynamic_cast<tObjGroup&>(*G).Members()) members.insert(GrfIdtText(m->Idt()));
    shown.emplace_back(Caption, members);
  };
  Browse({D1, D2}, [&](TBrwDocumentSite& Br) {
    QAction* view = Br.Action("mniObjectsView");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isEnabled());
    std::vector<std::string> messages;
    Ref<IGrfObject> g = Br.SelectedObjectsGroup(&messages);
    auto& group = dynamic_cast<tObjGroup&>(*g);
    EXPECT_EQ(Texts({group.Member(0)->Idt(), group.Member(1)->Idt()}), Texts({A, B}));
    EXPECT_EQ(group.ObjectCount(), 2);
    EXPECT_EQ(group.LayerType(), ltGrf);
    EXPECT_EQ(group.Table().TableName, "Zelen");
    EXPECT_EQ(messages, std::vector<std::string>{"Objekt " + GrfIdtText(C) + " nenalezen"});
    // Each object asked for once, the other store's object never.
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), Texts({A, B, C}));
    EXPECT_EQ(asked.size(), 3u);
    view->trigger();
    EXPECT_EQ(Br.ModalResult(), mrOk);
  }, get);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Vyhledat objekty dokumentů");
  EXPECT_EQ(shown[0].second, Texts({A, B}));
}

// Nothing to show: a document without own links (its number linked only through another site)
// shows no map and keeps the browser open; without OnGetObject the command is not offered.
TEST_F(SiteMoves, NoObjectsOfTheSelectedDocumentsShowNoMap) {
  ASSERT_TRUE(Links->WriteObjectLinks(TDocumentLink{"Jinde", D3}, {A}));
  int shown = 0;
  DocSiteBrowserEnv().ShowGroup = [&](const std::string&, const Ref<IGrfObject>&) { ++shown; };
  auto get = [](const TGrfIdt& I) -> Ref<IGrfObject> {
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(I);
    return p;
  };
  Browse({D3}, [&](TBrwDocumentSite& Br) {
    Br.Action("mniObjectsView")->trigger();
    EXPECT_NE(Br.ModalResult(), mrOk);
  }, get);
  Browse({D1}, [&](TBrwDocumentSite& Br) { EXPECT_FALSE(Br.Action("mniObjectsView")->isVisible()); });
  EXPECT_EQ(shown, 0);
}
