// The cross test of a store and its links: a store with each of its seven faults planted is
// listed (nothing changes), selected, repaired, and then found sound; duplicates merge their
// objects into the document kept; without a link table nothing fails.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "documents/R_DocCrossTest.h"
#include "documents/R_DocRow.h"
#include "documents/tests/DocSiteKit.h"

using namespace korvi;
using namespace korvi::doccross;

namespace {

const TGrfIdt CrossTree = TGrfIdt::Make(10, 1, 100, 1);
const TGrfIdt CrossHedge = TGrfIdt::Make(11, 1, 100, 2);
const TGrfIdt CrossGone = TGrfIdt::Make(10, 1, 100, 99);

class DocCrossTest : public doctest::DocSiteFixture {
protected:
  void SetUp() override {
    doctest::DocSiteFixture::SetUp();
    if (HasFatalFailure()) return;
    TJivError err;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Links);
  }
  void TearDown() override {
    if (Links) Links->Close();
    Links = nullptr;
    doctest::DocSiteFixture::TearDown();
  }
  void Write(std::int32_t Id, const std::string& Content, std::int32_t Topic = 0, TDocumentType Type = dtTxt) {
    TDocumentSiteRec r;
    r.DocId = Id;
    r.Topic = Topic;
    r.SourceName = "d" + std::to_string(Id) + ".txt";
    r.DocType = Type;
    TMemoryStream m;
    m.Write(Content.data(), static_cast<std::int64_t>(Content.size()));
    ASSERT_EQ(Site->WriteDoc(r, m), lrOK) << Site->LastErrorStr();
  }
  // A store with one of each fault: 1 and 2 sound; 3 in a topic that is gone; 4 of the content
  // of 1; 5 linked to nothing; 6 with a damaged part; a link to the missing document 7; a link
  // to the object that is gone; a part of the missing document 8.
  void PlantFaults() {
    const std::int32_t topic = Site->WriteTopic("Stromy");
    Write(1, "obsah jedna", topic);
    Write(2, "obsah dva");
    Write(3, "obsah tri", 4711);
    Write(4, "obsah jedna");
    Write(5, "nikde");
    Write(6, std::string(1000, 'x'));
    for (const std::int32_t id : {1, 2, 3, 6}) ASSERT_TRUE(Links->AddLink(CrossTree, {"", id}));
    ASSERT_TRUE(Links->AddLink(CrossHedge, {"", 4}));
    ASSERT_TRUE(Links->AddLink(CrossHedge, {"", 7}));
    ASSERT_TRUE(Links->AddLink(CrossGone, {"", 2}));
    ASSERT_TRUE(Links->AddLink(CrossTree, {"jine", 12345}));  // another store's: not examined
    TDocumentPartRec p;
    ASSERT_TRUE(Site->ReadPart(6, 0, p));
    ASSERT_TRUE(Site->DeletePart(6, 0));
    p.Data[p.Data.size() / 2] ^= 0x55;
    ASSERT_TRUE(Site->AddPart(p));
    TDocumentPartRec orphan;
    orphan.DocId = 8;
    orphan.Part = 0;
    orphan.Data = "osiřelý";
    ASSERT_TRUE(Site->AddPart(orphan));
  }
  std::unique_ptr<TDocCrossTester> Tester(bool WithLinks = true) {
    auto t = std::make_unique<TDocCrossTester>(Site, WithLinks ? Links : nullptr,
                                               [](const TGrfIdt& I) { return !(I == CrossGone); });
    for (auto& test : t->Tests()) test.Use = true;
    t->OnLog = [this](TMsgType K, const std::string& S) { Lines.push_back({K, S}); };
    return t;
  }
  std::set<std::int32_t> Docs() {
    std::set<std::int32_t> out;
    for (const auto& h : Site->ReadHeads()) out.insert(h.DocId);
    return out;
  }
  bool Logged(const std::string& Text) {
    for (const auto& l : Lines)
      if (l.second == Text) return true;
    return false;
  }
  Ref<TDocumentLinkFile> Links;
  std::vector<std::pair<TMsgType, std::string>> Lines;
};

int CrossFailures(TDocCrossTester& T, const char* Name) {
  for (std::size_t i = 0; i < T.Tests().size(); ++i)
    if (T.Tests()[i].Name == Name) return T.ErrorTestCount()[i];
  return -1;
}

}  // namespace

TEST_F(DocCrossTest, TheTestsAreRegisteredInOrderWithoutLinkTestsWhereThereIsNoLinkTable) {
  std::vector<std::string> names;
  auto with = Tester();
  for (const auto& t : with->Tests()) names.push_back(t.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"DocXLinkExists", "DocXObject", "DocTopics", "DocDuplicity",
                                             "DocUnlinked", "DocCorrect", "DocPIntegrity"}));
  auto without = Tester(false);
  EXPECT_EQ(without->TestCount(ttDocLink), 0);
  EXPECT_EQ(without->TestCount(ttDocSite), 4);
  EXPECT_EQ(without->TestCount(ttDocPart), 1);
  EXPECT_STREQ(DocTestActionText(taRepair), "opravit");
  EXPECT_STREQ(DocTestActionText(taDelete), "smazat");
}

TEST_F(DocCrossTest, ListingFindsEachPlantedFaultAndChangesNothing) {
  PlantFaults();
  auto t = Tester();
  const auto before = Docs();
  const int links = Links->Count();

  ASSERT_EQ(t->Run(ttDocLink, dmList), lrOK);
  EXPECT_EQ(t->Count(), 8);
  EXPECT_EQ(CrossFailures(*t, "DocXLinkExists"), 1);
  EXPECT_EQ(CrossFailures(*t, "DocXObject"), 1);
  EXPECT_TRUE(Logged("Vazba " + CrossHedge.ToString() + " x :7"));
  EXPECT_TRUE(Logged("Dokument nenalezen"));
  t->Summary(ttDocLink, dmList);
  EXPECT_FALSE(Logged("Opravy:"));

  ASSERT_EQ(t->Run(ttDocSite, dmList), lrOK);
  EXPECT_EQ(t->Count(), 6);
  EXPECT_EQ(CrossFailures(*t, "DocTopics"), 1);
  EXPECT_TRUE(Logged("téma 4711 nalezeno"));
  // Both documents of one content are reported while listing.
  EXPECT_EQ(CrossFailures(*t, "DocDuplicity"), 2);
  EXPECT_EQ(CrossFailures(*t, "DocUnlinked"), 1);
  EXPECT_EQ(CrossFailures(*t, "DocCorrect"), 1);
  EXPECT_TRUE(t->NewSelection().empty());

  ASSERT_EQ(t->Run(ttDocPart, dmList), lrOK);
  EXPECT_EQ(CrossFailures(*t, "DocPIntegrity"), 1);
  EXPECT_TRUE(Logged("Díl dokumentu 8/0"));

  EXPECT_EQ(Docs(), before);
  EXPECT_EQ(Links->Count(), links);
}

TEST_F(DocCrossTest, SelectingCollectsTheFaultyDocuments) {
  PlantFaults();
  auto t = Tester();
  ASSERT_EQ(t->Run(ttDocSite, dmSelect), lrOK);
  const std::set<std::int32_t> got(t->NewSelection().begin(), t->NewSelection().end());
  EXPECT_EQ(got, (std::set<std::int32_t>{1, 3, 4, 5, 6}));
  t->Summary(ttDocSite, dmSelect);
  EXPECT_TRUE(Logged("Vybráno - 5"));
  // The links of the selected documents only.
  const std::vector<std::int32_t> only{2};
  ASSERT_EQ(t->Run(ttDocLink, dmSelect, &only), lrOK);
  EXPECT_EQ(t->Count(), 2);
  EXPECT_EQ(t->NewSelection(), std::vector<std::int32_t>{2});
}

TEST_F(DocCrossTest, RepairingMendsEachFaultAndTheStoreIsThenFoundSound) {
  PlantFaults();
  auto t = Tester();
  ASSERT_EQ(t->Run(ttDocLink, dmRepair), lrOK);
  EXPECT_EQ(t->ErrorResultsCount()[trDelete], 2);
  EXPECT_FALSE(Links->Exists(CrossHedge, {"", 7}));
  EXPECT_FALSE(Links->Exists(CrossGone, {"", 2}));
  EXPECT_TRUE(Links->Exists(CrossTree, {"jine", 12345}));

  ASSERT_EQ(t->Run(ttDocSite, dmRepair), lrOK);
  // Document 1 was read first of the two of one content: its object went over to 4, then it
  // went; 4 was then sound. 3 moved to the root topic; 5 and 6 were deleted.
  EXPECT_EQ(Docs(), (std::set<std::int32_t>{2, 3, 4}));
  EXPECT_EQ(CrossFailures(*t, "DocDuplicity"), 1);
  EXPECT_TRUE(Links->Exists(CrossTree, {"", 4}));
  EXPECT_TRUE(Links->Exists(CrossHedge, {"", 4}));
  EXPECT_FALSE(Links->Exists(CrossTree, {"", 1}));
  EXPECT_FALSE(Links->Exists(CrossTree, {"", 6}));
  TDocumentSiteRec h3;
  ASSERT_TRUE(Site->ReadHead(3, h3));
  EXPECT_EQ(h3.Topic, 0);
  EXPECT_EQ(t->ErrorResultsCount()[trRepair], 1);
  EXPECT_EQ(t->ErrorResultsCount()[trDelete], 3);
  t->Summary(ttDocSite, dmRepair);
  EXPECT_TRUE(Logged("Opraveno - 1"));
  EXPECT_TRUE(Logged("Smazáno - 3"));

  ASSERT_EQ(t->Run(ttDocPart, dmRepair), lrOK);
  TDocumentPartRec p;
  EXPECT_FALSE(Site->ReadPart(8, 0, p));

  Lines.clear();
  for (const TDocTestType type : {ttDocLink, ttDocSite, ttDocPart}) {
    ASSERT_EQ(t->Run(type, dmList), lrOK);
    for (const int c : t->ErrorTestCount()) EXPECT_EQ(c, 0) << type;
    t->Summary(type, dmList);
  }
  EXPECT_TRUE(Logged("Nenalezena žádná chyba"));
  for (const auto& l : Lines) EXPECT_NE(l.first, mtWrn) << l.second;
}

TEST_F(DocCrossTest, WithoutALinkTableDuplicatesAreOnlyListedAndUnlinkedDocumentsPassed) {
  Write(1, "stejné");
  Write(2, "stejné");
  // Of one checksum and size but other bytes: no duplicates.
  const std::string a("\x01\x00\x01", 3), b("\x00\x02\x00", 3);
  ASSERT_EQ(DocumentChecksum(0, a), DocumentChecksum(0, b));
  Write(3, a);
  Write(4, b);
  auto t = Tester(false);
  ASSERT_EQ(t->Run(ttDocSite, dmRepair), lrOK);
  EXPECT_EQ(Docs(), (std::set<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(CrossFailures(*t, "DocDuplicity"), 2);
  EXPECT_EQ(CrossFailures(*t, "DocUnlinked"), 0);
  EXPECT_EQ(t->ErrorResultsCount()[trList], 2);
}

TEST_F(DocCrossTest, AnInterruptionStopsTheRunBeforeTheNextRecord) {
  PlantFaults();
  const auto before = Docs();
  auto t = Tester();
  t->Interrupted = [] { return true; };
  EXPECT_EQ(t->Run(ttDocSite, dmRepair), lrAbort);
  EXPECT_EQ(t->Count(), 0);
  EXPECT_EQ(Docs(), before);
}
