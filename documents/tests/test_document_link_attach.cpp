// Attached link tables: the store and the tables that keep documents of their records attach to a
// link table that exists, and never create, restructure or convert one; an attached table opens
// at its first use, refuses once when it cannot, and opens its own store at the first use too.
// Beside them the link table's bulk link operations (by object, by document, copied, moved) and
// the store's smaller readings.

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/tests/DocConvertKit.h"

using namespace korvi;

namespace {

// Counts the rows recorded together, which the tables' archive double passes over.
class TArrayArchive : public tablestest::TTestArchive {
public:
  void MemoryDbArray(const Ref<IjivDataSource>&, const TGrfIdt& Idt, const void*, int OldCount, const void*,
                     int NewCount) override {
    Arrays.push_back({Idt, OldCount, NewCount});
  }
  struct TArray {
    TGrfIdt Idt;
    int OldCount, NewCount;
  };
  std::vector<TArray> Arrays;
};

class LinkAttach : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    Arrays = MakeRef<TArrayArchive>();
    Archive = Arrays;
    Registry->SetArchive(Arrays);
  }
  void TearDown() override {
    for (auto& l : Closing)
      if (l) l->Close();
    for (auto& s : ClosingSites)
      if (s) s->Close();
    Closing.clear();
    ClosingSites.clear();
    tablestest::TablesFixture::TearDown();
  }
  bool Exists(const std::string& Table) { return Mgr->TableExists("eng", "DATA", Table); }
  Ref<TDocumentLinkFile> Opened(const std::string& T) {
    TJivError err;
    Ref<TDocumentLinkFile> l = TDocumentLinkFile::Open("eng", "DATA", T, "", true, err);
    Closing.push_back(l);
    return l;
  }
  Ref<TDocumentLinkFile> Attached(const std::string& T) {
    Ref<TDocumentLinkFile> l = TDocumentLinkFile::Attach("eng", "DATA", T, "");
    Closing.push_back(l);
    return l;
  }
  Ref<TDocumentSiteFile> Store(const std::string& T, bool CanCreate = true) {
    TJivError err;
    Ref<TDocumentSiteFile> s = TDocumentSiteFile::Open("eng", "DATA", T, "", CanCreate, err);
    ClosingSites.push_back(s);
    return s;
  }
  static void Write(TDocumentSiteFile& S, std::int32_t Id, const std::string& Name, const std::string& Topic) {
    TDocumentSiteRec rec;
    rec.DocId = Id;
    rec.Topic = S.WriteTopic(Topic);
    rec.SourceName = Name;
    rec.DocType = DocumentTypeOfFile(Name);
    rec.Caption = Name;
    TMemoryStream data;
    data.Write(Name.data(), static_cast<std::int64_t>(Name.size()));
    ASSERT_EQ(S.WriteDoc(rec, data), lrOK) << S.LastErrorStr();
  }

  Ref<TArrayArchive> Arrays;
  std::vector<Ref<TDocumentLinkFile>> Closing;
  std::vector<Ref<TDocumentSiteFile>> ClosingSites;
  const TGrfIdt Tree = TGrfIdt::Make(10, 1, 0, 100);
  const TGrfIdt Shrub = TGrfIdt::Make(11, 1, 0, 100);
};

}  // namespace

TEST_F(LinkAttach, AnExistingTableIsUsedFromItsFirstUseAndAgainAfterClose) {
  {
    Ref<TDocumentLinkFile> made = Opened("Doc");
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->AddLink(Tree, {"", 7}));
    ASSERT_TRUE(made->WriteSite({"Arch", "DATA", "Archiv", "heslo"}));
    made->Close();
  }
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Attach("eng", TJivFullName::Make("DATA", "Doc", ""));
  Closing.push_back(links);
  ASSERT_TRUE(links);
  EXPECT_TRUE(links->Attached());
  EXPECT_FALSE(links->Table()) << "nothing is opened by attaching";

  const auto docs = links->ReadDocLinks(Tree);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].Id, 7);
  EXPECT_TRUE(links->Table());
  EXPECT_TRUE(links->AddLink(Tree, {"Arch", 1})) << links->LastErrorStr();
  EXPECT_EQ(links->GetLinkSiteTableName("Arch").TableName, "Archiv") << "the link sites come with the table";
  EXPECT_EQ(links->GetLinkSiteTableName("Arch").Password, "heslo");

  links->Close();
  EXPECT_FALSE(links->Table());
  EXPECT_EQ(links->Count(), 2) << "closed, the table opens again at the next use";
  EXPECT_EQ(links->OpenResult().Number, jivNone);

  Ref<TDocumentLinkFile> again = links->Duplicate();
  Closing.push_back(again);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->Attached()) << "a duplicate of an attached table is attached too";
  EXPECT_EQ(again->Count(), 2);

  EXPECT_FALSE(TDocumentLinkFile::Attach("eng", "DATA", "", "")) << "an empty name attaches nothing";
  SetMapInterface(nullptr);
  EXPECT_FALSE(TDocumentLinkFile::Attach("eng", "DATA", "Doc", "")) << "nothing without a database manager";
  SetMapInterface(Registry);
}

TEST_F(LinkAttach, AMissingTableIsRefusedOnceAndNothingIsCreated) {
  Ref<TDocumentLinkFile> links = Attached("Nic");
  ASSERT_TRUE(links) << "attaching never fails for a missing table: its first use shows it";
  EXPECT_FALSE(links->AddLink(Tree, {"", 1}));
  EXPECT_NE(links->LastErrorStr().find("neexistuje"), std::string::npos) << links->LastErrorStr();
  EXPECT_NE(links->LastErrorStr().find("NicX"), std::string::npos) << links->LastErrorStr();
  EXPECT_EQ(links->OpenResult().Number, jivTblUnknown);
  EXPECT_EQ(links->Count(), 0);
  EXPECT_TRUE(links->ReadLinks(Tree).empty());
  EXPECT_FALSE(links->AnyDoc(Tree));
  EXPECT_EQ(links->ForLinks(pmNone, "", [](const TDocumentLinkRec&) {}), lrError);
  EXPECT_TRUE(links->ReadSites().empty());
  TMemoryStream data;
  data.Write("x", 1);
  std::int32_t id = 0;
  EXPECT_EQ(links->Write(Tree, "", "x", "x.txt", "", dtTxt, 0, data, id), lrError);
  for (const char* t : {"NicX", "NicL", "Nic", "NicP", "NicT"}) EXPECT_FALSE(Exists(t)) << t << " was created";

  // Made afterwards by its owner, the table stays refused for this object (the failure is
  // remembered); a new attachment finds it.
  ASSERT_TRUE(Opened("Nic"));
  EXPECT_FALSE(links->AddLink(Tree, {"", 1}));
  Ref<TDocumentLinkFile> later = Attached("Nic");
  EXPECT_TRUE(later->AddLink(Tree, {"", 1})) << later->LastErrorStr();
}

TEST_F(LinkAttach, AnOlderTableIsRefusedAndLeftAsItIs) {
  // A link table of an older layout: without the update stamps.
  const TjivFields older = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Objekt"),
      TjivField::Make("DocSite", "", jivAnsiString, 16, fmData, "Úložište"),
      TjivField::Make("DocId", "", jivInt32, 0, fmData, "Dokument"),
      TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
      TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
  });
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftDocumentLink;
  info.Version = DocumentSiteVersion;
  info.RecordSize = 43;
  int size = 0;
  {
    Ref<IjivTable> old = Mgr->TableOpen("eng", "DATA", "StaryX", "", older, DocumentLinkIndices, info,
                                        TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(old) << Mgr->LastErrorStr();
    size = old->GetRecordSize();
    docrow::TRow row(old);
    row.Set("Kind", docrow::IntValue(10));
    row.Set("DocId", docrow::IntValue(3));
    ASSERT_TRUE(old->RecordAdd(row.Rec()));
    old->Close();
  }

  Ref<TDocumentLinkFile> links = Attached("Stary");
  EXPECT_FALSE(links->AddLink(Tree, {"", 1}));
  EXPECT_EQ(links->Count(), 0);
  EXPECT_NE(links->OpenResult().Number, jivNone);
  EXPECT_NE(links->LastErrorStr().find("nelze otevřít"), std::string::npos) << links->LastErrorStr();
  links->Close();

  Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "StaryX", "");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRecordSize(), size) << "attaching changed the table's layout";
  EXPECT_EQ(t->GetRecordCount(), 1);
  t->Close();
  EXPECT_FALSE(Exists("StaryL"));
}

TEST_F(LinkAttach, AStoreOfVersion27IsNotConvertedByAttaching) {
  std::string why;
  ASSERT_TRUE(doctest::WriteOldStore(*Mgr, "eng", "DATA", "Stara",
                                     {{Tree, 1, dtTxt, "a.txt", dsBlob, "", "obsah", ""}}, why))
      << why;
  Ref<TDocumentLinkFile> links = Attached("Stara");
  EXPECT_EQ(links->CountDocs(Tree, 4095, "*"), 0);
  EXPECT_FALSE(links->AnyDoc(Tree));
  for (const char* t : {"StaraX", "StaraT", "_V27_Stara", "_V30_Stara"}) EXPECT_FALSE(Exists(t)) << t;
  // The link table's own opening converts it.
  ASSERT_TRUE(Opened("Stara"));
  EXPECT_TRUE(Exists("_V27_Stara"));
}

TEST_F(LinkAttach, TheOwnStoreOpensAtFirstUseAndFailuresAreRemembered) {
  ASSERT_TRUE(Opened("Doc")) << "the links exist, the store not yet";
  ASSERT_TRUE(Closing.back()->WriteSite({"Arch", "DATA", "Archiv", ""}));
  Closing.back()->Close();
  Ref<TDocumentLinkFile> early = Attached("Doc");
  Ref<TDocumentLinkFile> lazy = Attached("Doc");

  // Asked before the store exists: refused, and no store made.
  EXPECT_TRUE(early->AddLink(Tree, {"", 1})) << "the links work without their store";
  EXPECT_FALSE(early->DocSite());
  EXPECT_NE(early->GetLinkSiteResult("").Number, jivNone);
  EXPECT_FALSE(early->GetLinkSite("Arch"));
  EXPECT_NE(early->GetLinkSiteResult("Arch").Number, jivNone);
  std::string msg;
  TMemoryStream out;
  EXPECT_EQ(early->ReadDocData({"", 1}, out, msg), lrError);
  EXPECT_EQ(early->DeleteDoc(Tree, {"", 1}), lrError);
  EXPECT_FALSE(Exists("Doc"));
  EXPECT_FALSE(Exists("Archiv"));

  Ref<TDocumentSiteFile> own = Store("Doc");
  Ref<TDocumentSiteFile> archiv = Store("Archiv");
  ASSERT_TRUE(own && archiv);
  Write(*own, 1, "a.txt", "");
  Write(*archiv, 1, "b.txt", "");

  // The failures stay for the object's life: no new attempt.
  EXPECT_FALSE(early->DocSite());
  EXPECT_FALSE(early->GetLinkSite("Arch"));
  // The other attachment had not asked: it opens both now, at their first use.
  ASSERT_TRUE(lazy->DocSite());
  EXPECT_EQ(lazy->GetLinkSiteResult("").Number, jivNone);
  TDocumentSiteRec head;
  ASSERT_TRUE(lazy->ReadDocHead({"Arch", 1}, head));
  EXPECT_EQ(head.SourceName, "b.txt");
  EXPECT_EQ(lazy->ReadDocs(Tree, 4095, "*").size(), 1u);
}

TEST_F(LinkAttach, AStoreKeepsItsAttachedLinkTableAndLetsItGoOnClose) {
  Ref<TDocumentSiteFile> store = Store("Doc");
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->DocLinkFile());
  EXPECT_TRUE(store->DocLinkFile()->Attached());
  EXPECT_FALSE(Exists("DocX")) << "opening the store made its link table";
  EXPECT_FALSE(Exists("DocL"));

  ASSERT_TRUE(Opened("Doc"));
  Closing.back()->Close();
  Write(*store, 5, "a.txt", "Stromy");
  ASSERT_TRUE(store->DocLinkFile()->AddLink(Tree, {"", 5})) << store->DocLinkFile()->LastErrorStr();
  EXPECT_EQ(store->DocLinkFile()->CountObjects({"", 5}), 1);

  store->Close();
  EXPECT_FALSE(store->DocLinkFile()->Table()) << "the store's Close closes its link table";
  EXPECT_TRUE(TDocumentLinkFile::TableDelete("eng", "DATA", "Doc"));
  EXPECT_FALSE(Exists("DocX"));
}

TEST_F(LinkAttach, BulkLinkOperationsTakeAllRowsOrNone) {
  Ref<TDocumentLinkFile> links = Opened("Doc");
  ASSERT_TRUE(links);
  const TGrfIdt edge = TGrfIdt::Make(10, 1, INT_MIN, INT_MIN);
  const THistoryRec old{100.5, 2, 200.5, 2};
  for (const TDocumentLink& d : {TDocumentLink{"", 1}, TDocumentLink{"", 2}, TDocumentLink{"Arch", 1}})
    ASSERT_TRUE(links->AddLink(Tree, d, old));
  ASSERT_TRUE(links->AddLink(Shrub, {"", 1}));
  ASSERT_TRUE(links->AddLink(edge, {"", 1}));

  // Copied with their stamps; a link the copy has already stays one.
  const TGrfIdt copy = TGrfIdt::Make(10, 1, 0, 101);
  ASSERT_TRUE(links->AddLink(copy, {"", 2}));
  EXPECT_TRUE(links->CopyDocLinks(Tree, copy)) << links->LastErrorStr();
  const auto copied = links->ReadLinks(copy);
  ASSERT_EQ(copied.size(), 3u);
  for (const auto& l : copied)
    if (!(l.Doc.Site.empty() && l.Doc.Id == 2)) {
      EXPECT_EQ(l.CreationUser, 2u) << "the stamps of the original link go with the copy";
      EXPECT_DOUBLE_EQ(l.CreationTime, 100.5);
    }
  EXPECT_EQ(links->ReadLinks(Tree).size(), 3u);
  EXPECT_TRUE(links->CopyDocLinks(TGrfIdt::Make(1, 1, 1, 1), copy)) << "nothing to copy is no failure";

  // A move that meets a link the target has already moves nothing.
  const TGrfIdt target = TGrfIdt::Make(10, 1, 0, 102);
  ASSERT_TRUE(links->AddLink(target, {"", 2}));
  EXPECT_FALSE(links->MoveDocLinks(Tree, target));
  EXPECT_EQ(links->ReadLinks(Tree).size(), 3u) << "links moved before the failure were left moved";
  EXPECT_EQ(links->ReadLinks(target).size(), 1u);
  ASSERT_TRUE(links->DeleteLink(target, {"", 2}));
  EXPECT_TRUE(links->MoveDocLinks(Tree, target)) << links->LastErrorStr();
  EXPECT_TRUE(links->ReadLinks(Tree).empty());
  ASSERT_EQ(links->ReadLinks(target).size(), 3u);
  EXPECT_EQ(links->ReadLinks(target)[0].CreationUser, 2u);

  // A document's links go from every object, each archived under its object; the same number of
  // another site stays.
  Archive->Entries.clear();
  EXPECT_TRUE(links->DeleteObjectLinks({"", 1})) << links->LastErrorStr();
  EXPECT_TRUE(links->ReadObjects({"", 1}).empty());
  ASSERT_EQ(Archive->Entries.size(), 4u);  // target, copy, shrub, the edge object
  std::set<std::int32_t> archived;
  for (const auto& e : Archive->Entries) {
    EXPECT_TRUE(e.HasOld && !e.HasNew);
    archived.insert(e.Idt.Number);
  }
  EXPECT_EQ(archived, (std::set<std::int32_t>{INT_MIN, 100, 101, 102}));
  EXPECT_EQ(links->ReadObjects({"Arch", 1}).size(), 2u);
  EXPECT_TRUE(links->DeleteObjectLinks({"", 1})) << "nothing to delete is no failure";

  // An object's links go together, recorded as one array under its identity.
  Arrays->Arrays.clear();
  EXPECT_TRUE(links->DeleteDocLinks(target));
  EXPECT_TRUE(links->ReadLinks(target).empty());
  EXPECT_EQ(links->ReadLinks(copy).size(), 2u) << "a neighbour's links stay";
  ASSERT_EQ(Arrays->Arrays.size(), 1u);
  EXPECT_EQ(Arrays->Arrays[0].Idt.Number, 102);
  EXPECT_EQ(Arrays->Arrays[0].OldCount, 2);
  EXPECT_EQ(Arrays->Arrays[0].NewCount, 0);
  EXPECT_TRUE(links->DeleteDocLinks(target));
  EXPECT_EQ(Arrays->Arrays.size(), 1u) << "an empty deletion records nothing";
}

TEST_F(LinkAttach, TopicsOfSitesAndTheStoresSmallerReadings) {
  Ref<TDocumentLinkFile> links = Opened("Doc");
  ASSERT_TRUE(links && links->WriteSite({"Arch", "DATA", "Archiv", ""}));
  Ref<TDocumentSiteFile> own = links->DocSite();
  Ref<TDocumentSiteFile> archiv = Store("Archiv");
  ASSERT_TRUE(own && archiv);
  Write(*own, 1, "a.txt", "Stromy\\Jaro");
  Write(*own, 2, "b.txt", "");
  Write(*archiv, 1, "c.txt", "Jinde");

  // Codes are per store: the code 1 is another topic in each.
  struct TCase {
    const char* Site;
    std::int32_t Code;
    const char* Expected;
  };
  for (const TCase& c : {TCase{"", 1, "Stromy"}, TCase{"", 2, "Stromy\\Jaro"}, TCase{"Arch", 1, "Jinde"},
                         TCase{"Arch", 2, "?"}, TCase{"Nikde", 1, "?"}, TCase{"", 0, ""}, TCase{"Arch", 0, ""}})
    EXPECT_EQ(links->ReadTopic(c.Site, c.Code, "?"), c.Expected) << c.Site << " " << c.Code;

  EXPECT_TRUE(own->ExistsTopic(std::string("Stromy\\Jaro")));
  EXPECT_TRUE(own->ExistsTopic(std::string("Stromy")));
  EXPECT_FALSE(own->ExistsTopic(std::string("Jaro")));
  EXPECT_FALSE(own->ExistsTopic(std::string("Jinde")));
  EXPECT_FALSE(own->ExistsTopic(std::string()));
  EXPECT_EQ(own->PasswordTableName(), "Doc");

  const auto heads = own->ReadHeads(std::vector<std::int32_t>{2, 9, 1});
  ASSERT_EQ(heads.size(), 2u) << "a missing number is passed over";
  EXPECT_EQ(heads[0].SourceName, "b.txt");
  EXPECT_EQ(heads[1].SourceName, "a.txt");

  TDocumentSiteRec huge, one, none;
  huge.Size = INT64_MAX;
  one.Size = DocumentPartSize + 1;
  none.Size = 0;
  EXPECT_EQ(TDocumentSiteFile::PartCountTotal({huge, huge, one, none}), 2 * ((INT64_MAX - 1) / DocumentPartSize + 1) + 2)
      << "forged sizes must not wrap the count";
}

TEST_F(LinkAttach, ATableInMemoryIsAttachedThere) {
  Ref<TDocumentLinkFile> made = Opened("<Tmp>");
  ASSERT_TRUE(made) << Mgr->LastErrorStr();
  ASSERT_TRUE(made->AddLink(Tree, {"", 4}));
  Ref<TDocumentLinkFile> links = Attached("<Tmp>");
  ASSERT_EQ(links->ReadDocLinks(Tree).size(), 1u) << links->LastErrorStr();
  EXPECT_TRUE(links->AddLink(Shrub, {"", 4}));
  EXPECT_EQ(made->CountObjects({"", 4}), 2);
  EXPECT_FALSE(Attached("<Jiny>")->AnyDoc(Tree));
  EXPECT_FALSE(Exists("<JinyX>"));
}

TEST_F(LinkAttach, AnAttachedTableClosesWhenIdleButNeverInsideAnOperation) {
  Ref<TDocumentLinkFile> made = Opened("Doc");
  ASSERT_TRUE(made);
  for (std::int32_t id : {1, 2, 3}) ASSERT_TRUE(made->AddLink(Tree, {"", id}));
  ASSERT_TRUE(made->WriteSite({"Arch", "DATA", "Archiv", ""}));

  Ref<TDocumentLinkFile> links = Attached("Doc");
  EXPECT_EQ(links->Count(), 3);
  EXPECT_EQ(links->ReadSites().size(), 1u);
  ASSERT_TRUE(links->Table());
  links->OnIdle();
  EXPECT_FALSE(links->Table()) << "idle, the table is let go";
  EXPECT_EQ(links->ReadDocLinks(Tree).size(), 3u) << "and opened again at the next use";
  EXPECT_EQ(links->ReadSites().size(), 1u);

  // The event loop may run inside a walk (its progress): the idle close must wait for its end.
  int rows = 0;
  EXPECT_EQ(links->ForLinks(pmNone, "",
                            [&](const TDocumentLinkRec&) {
                              links->OnIdle();
                              ++rows;
                            }),
            lrOK);
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(links->Table());
  EXPECT_TRUE(links->AddLink(Shrub, {"", 1})) << links->LastErrorStr();

  // An opened table keeps its table: only attached ones are closed for idleness.
  made->OnIdle();
  EXPECT_TRUE(made->Table());
  EXPECT_EQ(made->Count(), 4);
}
