// The store's batch readings (filters, progress, the heads linked to a selection), its bulk
// loading, renaming, password change and second opening; the routines that order an object's
// documents, build the topic tree and name companion tables and saved files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRoutines.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

using namespace korvi;

namespace {

std::string StoreReadContent(TDocumentSiteFile& Site, std::int32_t DocId) {
  TMemoryStream out;
  if (Site.ReadDocData(DocId, out) != lrOK) return "<chyba>";
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
}

std::string StoreReadBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

class StoreInterface : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site) << Mgr->LastErrorStr();
  }
  void TearDown() override {
    if (Site) Site->Close();
    Site = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  void Write(TDocumentSiteFile& S, std::int32_t Id, const std::string& Name, const std::string& Content,
             std::int32_t Topic = 0) {
    TDocumentSiteRec rec;
    rec.DocId = Id;
    rec.Topic = Topic;
    rec.SourceName = Name;
    rec.DocType = DocumentTypeOfFile(Name);
    rec.Caption = "popis " + Name;
    TMemoryStream data;
    data.Write(Content.data(), static_cast<std::int64_t>(Content.size()));
    ASSERT_EQ(S.WriteDoc(rec, data), lrOK) << S.LastErrorStr();
  }
  Ref<TDocumentSiteFile> Site;
};

}  // namespace

TEST_F(StoreInterface, FilteredReadsGiveTheMatchingRecordsAndRefuseABadFilter) {
  const std::int32_t jaro = Site->WriteTopic("Stromy\\Jaro");
  Write(*Site, 30, "zprava.txt", "text");
  Write(*Site, 10, "foto.jpg", StoreReadBytes(600000, 1), jaro);  // two parts
  Write(*Site, 20, "smlouva.pdf", "%PDF", jaro);

  struct Case {
    const char* Filter;
    std::vector<std::int32_t> Docs;
  };
  const Case cases[] = {
      {"", {10, 20, 30}},                  // number order
      {"\"DocType\" = 1", {10}},           // pictures
      {"\"Topic\" = 2", {10, 20}},         // the topic of Stromy\Jaro
      {"\"Size\" > 1000000", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    std::vector<std::int32_t> got;
    ASSERT_EQ(Site->ReadDocs(pmNone, "", c.Filter, [&](const TDocumentSiteRec& R) { got.push_back(R.DocId); }), lrOK)
        << Site->LastErrorStr();
    EXPECT_EQ(got, c.Docs);
  }
  ASSERT_EQ(jaro, 2);

  // A filter that cannot be applied is an error with its text, and leaves no filter behind.
  int seen = 0;
  EXPECT_EQ(Site->ReadDocs(pmNone, "", "\"Nic\" = 1", [&](const TDocumentSiteRec&) { ++seen; }), lrError);
  EXPECT_EQ(Site->LastErrorStr(), "chyba při použítí filtru \"Nic\" = 1");
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(Site->ReadDocs(pmNone, "", "", [&](const TDocumentSiteRec&) { ++seen; }), lrOK);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(Site->ReadParts(pmNone, "", "\"Nic\" = 1", nullptr), lrError);
  EXPECT_EQ(Site->ReadTopics(pmNone, "", "\"Nic\" = 1", nullptr), lrError);

  // Parts come with their stored bytes, in key order; a filter picks one document's.
  std::vector<std::pair<std::int32_t, std::int32_t>> keys;
  std::size_t bytes = 0;
  ASSERT_EQ(Site->ReadParts(pmNone, "", "\"DocId\" = 10",
                            [&](const TDocumentPartRec& P) {
                              keys.emplace_back(P.DocId, P.Part);
                              bytes += P.Data.size();
                              EXPECT_FALSE(P.Compress);
                            }),
            lrOK);
  EXPECT_EQ(keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 0}, {10, 1}}));
  EXPECT_EQ(bytes, 600000u);

  // Topics in path order; a filter over the text.
  std::vector<std::string> topics;
  ASSERT_EQ(Site->ReadTopics(pmNone, "", "", [&](const TDocumentTopicRec& T) { topics.push_back(T.Name); }), lrOK);
  EXPECT_EQ(topics, (std::vector<std::string>{"Stromy", "Stromy\\Jaro"}));
  topics.clear();
  ASSERT_EQ(Site->ReadTopics(pmNone, "", "\"Code\" = 2", [&](const TDocumentTopicRec& T) { topics.push_back(T.Name); }),
            lrOK);
  EXPECT_EQ(topics, (std::vector<std::string>{"Stromy\\Jaro"}));

  // An interruption of the shared progress stops the reading.
  seen = 0;
  EXPECT_EQ(Site->ReadDocs(pmNone, "", "",
                           [&](const TDocumentSiteRec&) {
                             if (++seen == 2) ProgressInterrupt();
                           }),
            lrAbort);
  EXPECT_EQ(seen, 2);
}

TEST_F(StoreInterface, ReadDocsSelGivesTheOwnDocumentsOfTheSelectedObjects) {
  Write(*Site, 1, "a.txt", "a");
  Write(*Site, 2, "b.jpg", "b");
  Write(*Site, 3, "c.txt", "c");
  Write(*Site, 4, "d.txt", "d");
  TJivError err;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", true, err);
  ASSERT_TRUE(links);
  const TGrfIdt in1 = TGrfIdt::Make(10, 1, 0, 1), in2 = TGrfIdt::Make(10, 1, 0, 2), out = TGrfIdt::Make(10, 1, 0, 3);
  ASSERT_TRUE(links->AddLink(in1, {"", 1}));
  ASSERT_TRUE(links->AddLink(in2, {"", 2}));
  ASSERT_TRUE(links->AddLink(in2, {"", 1}));
  ASSERT_TRUE(links->AddLink(out, {"", 3}));
  ASSERT_TRUE(links->AddLink(in1, {"Archiv", 4}));  // another store's number 4 is not this store's 4

  const TjivFields fields = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Objekt"),
  });
  const TjivIndices indices =
      MakeJivIndices({TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Objekt", true, true, false, false)});
  Ref<IjivTable> sel = Mgr->TableOpen("eng", "DATA", "Vyber", "", fields, indices, EmptyJivTableInfo, {ooCanCreate},
                                      nullptr, nullptr);
  ASSERT_TRUE(sel) << Mgr->LastErrorStr();
  for (const TGrfIdt& o : {in1, in2}) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(sel->GetRecordSize()), 0);
    sel->SetValue(rec.data(), "Kind", TjivValue(std::int64_t{o.Kind}));
    sel->SetValue(rec.data(), "Level", TjivValue(std::int64_t{o.Level}));
    sel->SetValue(rec.data(), "Specif", TjivValue(std::int64_t{o.Specif}));
    sel->SetValue(rec.data(), "Number", TjivValue(std::int64_t{o.Number}));
    ASSERT_TRUE(sel->RecordAdd(rec.data()));
  }
  sel->Close();

  const struct {
    TDocHeadCondition Filter;
    std::set<std::int32_t> Docs;
  } cases[] = {{TDocHeadCondition(), {1, 2}},
               {TDocHeadCondition().In("DocType", {6}), {1}},
               {TDocHeadCondition().In("DocType", {}), {}},
               {TDocHeadCondition().Like("SourceName", "", "B", "%"), {2}},
               // Outside text stays a literal: neither the apostrophe nor the wildcard opens the filter.
               {TDocHeadCondition().Like("SourceName", "%", "') or ('1'='1", "%"), {}},
               {TDocHeadCondition().Like("SourceName", "", "_.txt", ""), {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter.Sql(""));
    std::set<std::int32_t> got;
    ASSERT_EQ(Site->ReadDocsSel(pmNone, "", "Vyber", c.Filter,
                                [&](const TDocumentSiteRec& R) {
                                  got.insert(R.DocId);
                                  EXPECT_EQ(R.SourceName, std::string(1, static_cast<char>('a' + R.DocId - 1)) +
                                                              (R.DocId == 2 ? ".jpg" : ".txt"));
                                }),
              lrOK)
        << Site->LastErrorStr();
    EXPECT_EQ(got, c.Docs);
  }
  EXPECT_EQ(Site->ReadDocsSel(pmNone, "", "Neni", TDocHeadCondition(), nullptr), lrError);
  EXPECT_THROW(TDocHeadCondition().In("DocType; DROP TABLE x", {1}), Exception) << "only the heads' own fields";
  EXPECT_THROW(TDocHeadCondition().Compare("Size", ") or (", 1), Exception);
  EXPECT_NE(Site->LastErrorStr().find("Chyba v sestavení SQL!"), std::string::npos) << Site->LastErrorStr();
  links->Close();
}

TEST_F(StoreInterface, LoadDocsLoadsWhatItMayAndStopsOnAbort) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(Folder) / "soubory";
  fs::create_directories(dir);
  auto file = [&](const std::string& Name, const std::string& Content) {
    std::ofstream(dir / Name, std::ios::binary) << Content;
    return (dir / Name).string();
  };
  const std::vector<std::string> files = {file("a.txt", "alfa"), file("b.jpg", "beta"), (dir / "chybi.txt").string(),
                                          file("c.exe", "MZ"), file("d.txt", "delta")};
  TDocumentLoadOptions opt;
  std::vector<std::int32_t> ids;
  std::vector<std::string> said;
  const TDocumentTypes texts = DocumentTypeBit(dtTxt) | DocumentTypeBit(dtUnknown);
  ASSERT_EQ(Site->LoadDocs(0, "", "", 0, files, ids, texts, opt, &said), lrOK);
  ASSERT_EQ(ids.size(), 2u);  // a.txt and d.txt: the picture is not asked for, one file is missing, one forbidden
  EXPECT_EQ(StoreReadContent(*Site, ids[0]), "alfa");
  EXPECT_EQ(StoreReadContent(*Site, ids[1]), "delta");
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0], "Nepodporovaný typ dokumentu " + files[1]);
  EXPECT_NE(said[1].find("nenalezen"), std::string::npos);
  EXPECT_NE(said[2].find("zakázaného typu"), std::string::npos);

  // An interruption after the first file ends the run with what was loaded so far. The file is
  // taken as a new name, but its content is stored already and the stored document is taken.
  const std::int32_t alfa = ids[0];
  opt.Overwrite = csInsert;
  opt.AllowDuplicity = csOverwrite;
  const TReadResult r = Site->LoadDocs(0, "", "", 0, files, ids, AllDocumentTypes, opt, nullptr,
                                       [](int Step, int, bool& Abort) { Abort = Step == 1; });
  EXPECT_EQ(r, lrAbort);
  EXPECT_EQ(ids, std::vector<std::int32_t>{alfa});
  EXPECT_EQ(Site->Count(), 2);
  // A name question answered with abort ends the run too.
  opt.Overwrite = csAbort;
  EXPECT_EQ(Site->LoadDocs(0, "", "", 0, {files[0], files[4]}, ids, AllDocumentTypes, opt), lrAbort);
  EXPECT_TRUE(ids.empty());
}

TEST_F(StoreInterface, RenamePasswordAndSecondOpeningKeepTheStoreWhole) {
  const std::string content = StoreReadBytes(700000, 7);
  Write(*Site, 5, "velky.bin", content, Site->WriteTopic("T"));
  Ref<TDocumentSiteFile> second = Site->Duplicate();
  ASSERT_TRUE(second) << Site->LastErrorStr();
  EXPECT_EQ(StoreReadContent(*second, 5), content);
  second->Close();
  second = nullptr;
  Site->Close();
  Site = nullptr;

  // A name that a table of the store would take is refused, and nothing moves.
  {
    TJivError err;
    Ref<TDocumentSiteFile> other = TDocumentSiteFile::Open("eng", "DATA", "Jine", "", true, err);
    ASSERT_TRUE(other);
    other->Close();
  }
  EXPECT_FALSE(TDocumentSiteFile::TableRename("eng", "DATA", "Doc", "Jine"));
  for (const char* t : {"Doc", "DocP", "DocT"}) EXPECT_TRUE(Mgr->TableExists("eng", "DATA", t)) << t;

  ASSERT_TRUE(TDocumentSiteFile::TableRename("eng", "DATA", "Doc", "Archiv"));
  for (const char* t : {"Doc", "DocP", "DocT"}) EXPECT_FALSE(Mgr->TableExists("eng", "DATA", t)) << t;
  TJivError err;
  Site = TDocumentSiteFile::Open("eng", "DATA", "Archiv", "", false, err);
  ASSERT_TRUE(Site);
  EXPECT_EQ(StoreReadContent(*Site, 5), content);
  EXPECT_EQ(Site->ReadTopic(1, "?"), "T");
  Site->Close();
  Site = nullptr;

  ASSERT_TRUE(TDocumentSiteFile::ChangePassword("eng", "DATA", "Archiv", "", "tajne"));
  Site = TDocumentSiteFile::Open("eng", TJivFullName::Make("DATA", "Archiv", "tajne"), false, err);
  ASSERT_TRUE(Site) << JivErrorText(err);
  EXPECT_EQ(Site->FullName().Password, "tajne");
  EXPECT_EQ(StoreReadContent(*Site, 5), content);
  Site->Close();
  Site = nullptr;
  EXPECT_FALSE(TDocumentSiteFile::Open("eng", "DATA", "Archiv", "", false, err));
  // A wrong old password changes nothing.
  EXPECT_FALSE(TDocumentSiteFile::ChangePassword("eng", "DATA", "Archiv", "spatne", "jine"));
  Site = TDocumentSiteFile::Open("eng", "DATA", "Archiv", "tajne", false, err);
  ASSERT_TRUE(Site);
  EXPECT_EQ(StoreReadContent(*Site, 5), content);
}

TEST(DocRoutines, CompanionNamesAndRandomFileNames) {
  const struct {
    const char* Name;
    const char* Suffix;
    const char* Want;
  } names[] = {{"Docs", "P", "DocsP"}, {"<Docs>", "P", "<DocsP>"}, {"<Docs", "X", "<DocsX"}, {"Park_Doc", "L", "Park_DocL"}};
  for (const auto& c : names) EXPECT_EQ(SuffixedTableName(c.Name, c.Suffix), c.Want) << c.Name;

  const std::string longBase(80, 'a');
  const struct {
    std::string Name;
    std::string Pattern;
  } files[] = {
      {"foto.jpg", R"(foto\(\d{1,6}\)\.jpg)"},
      {"/tmp/slozka/zprava.v2.txt", R"(zprava\.v2\(\d{1,6}\)\.txt)"},
      {"C:\\data\\..\\..\\tajne.txt", R"(tajne\(\d{1,6}\)\.txt)"},
      {"bezpripony", R"(bezpripony\(\d{1,6}\))"},
      {longBase + ".jpeg", "a{51}\\(\\d{1,6}\\)\\.jpeg"},
  };
  for (const auto& c : files) {
    const std::string got = RandomFileName(c.Name);
    EXPECT_TRUE(std::regex_match(got, std::regex(c.Pattern))) << c.Name << " -> " << got;
    EXPECT_LE(got.size(), 64u);
  }
  EXPECT_EQ(RandomFileName(""), "");
  EXPECT_EQ(RandomFileName("/tmp/.."), "");
}

TEST(DocRoutines, SortDocsOrdersByKeyThenStoreThenNumber) {
  const double second = 1.0 / 86400;
  auto doc = [](const char* Site, std::int32_t Id, double Date, const char* Caption, TDocumentType Type,
                const char* Topic) {
    TDocumentObjectRec r;
    r.Site = Site;
    r.Head.DocId = Id;
    r.Head.AcquisitionDate = Date;
    r.Head.Caption = Caption;
    r.Head.DocType = Type;
    r.TopicName = Topic;
    return r;
  };
  const TDocumentObjectRecs docs = {
      doc("Archiv", 1, 100.0, "beta", dtPdf, "Stromy"),
      doc("", 9, 100.0 + 0.5 * second, "alfa", dtPicture, "Stromy\\Jaro"),
      doc("", 3, 100.0, "čáp", dtPicture, "Jaro"),
      doc("", 4, 101.0, "delta", dtTxt, "Stromy\\Jaro\\Květ"),
      doc("Archiv", 2, 99.0, "ceta", dtDoc, "Jiné"),
  };
  auto order = [](const TDocumentObjectRecs& V) {
    std::vector<std::int32_t> ids;
    for (const auto& r : V) ids.push_back(r.Head.DocId);
    return ids;
  };
  const struct {
    TDocumentSortBy By;
    std::vector<std::int32_t> Want;
  } cases[] = {
      // Newest first; the three within a second are one moment: own store first, then by number.
      {dsbDate, {4, 3, 9, 1, 2}},
      {dsbDocId, {3, 4, 9, 1, 2}},
      {dsbCaption, {9, 1, 2, 3, 4}},  // "čáp" after "ceta" by the Czech collation
      {dsbType, {3, 9, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    TDocumentObjectRecs v = docs;
    SortDocs(v, c.By);
    EXPECT_EQ(order(v), c.Want) << static_cast<int>(c.By);
  }
  // The preferred topic and its ancestors first (key 1), a topic further inside the path later,
  // others last.
  TDocumentObjectRecs v = docs;
  SortDocsByPrefferedTopic(v, "Stromy\\Jaro");
  EXPECT_EQ(order(v), (std::vector<std::int32_t>{9, 1, 3, 4, 2}));

  TDocumentObjectRecs empty;
  SortDocs(empty, dsbDate);
  EXPECT_TRUE(empty.empty());
}

TEST_F(StoreInterface, TopicTreeFollowsThePathsAndMakesMissingParents) {
  TDocTopicNode root;
  root.Add(7, "stary");
  LoadTopicTree(root, nullptr);
  EXPECT_EQ(root.Name, "");
  EXPECT_TRUE(root.Children.empty());

  // Rows Stromy\Jaro and STROMY\Leto without their parents' rows.
  const std::int32_t jaro = Site->WriteTopic("Stromy\\Jaro");
  const std::int32_t leto = Site->WriteTopic("STROMY\\Leto");
  ASSERT_GT(jaro, 0);
  ASSERT_GT(leto, 0);
  for (const char* parent : {"Stromy", "STROMY"})
    if (const std::int32_t code = Site->FindTopic(parent); code > 0) {
      ASSERT_TRUE(Site->DeleteTopic(code));
    }
  const std::int32_t capA = Site->WriteTopic("čáp\\A");
  const std::int32_t capB = Site->WriteTopic("Čáp\\B");
  LoadTopicTree(root, Site.get());
  EXPECT_EQ(root.Name, "Základní téma");
  EXPECT_EQ(root.Code, 0);

  // Stromy and STROMY are one node of code 0 (they differ in A to Z only); čáp and Čáp differ
  // beyond A to Z and stay two.
  std::map<std::string, const TDocTopicNode*> top;
  for (const auto& c : root.Children) top[c->Name] = c.get();
  ASSERT_EQ(top.size(), 3u);
  const TDocTopicNode* stromy = top.count("Stromy") ? top["Stromy"] : top["STROMY"];
  ASSERT_TRUE(stromy);
  EXPECT_EQ(stromy->Code, 0);
  std::map<std::string, std::int32_t> below;
  for (const auto& [name, node] : top)
    for (const auto& c : node->Children) below[name == stromy->Name ? "Stromy/" + c->Name : name + "/" + c->Name] = c->Code;
  const std::map<std::string, std::int32_t> want = {
      {"Stromy/Jaro", jaro}, {"Stromy/Leto", leto}, {"čáp/A", capA}, {"Čáp/B", capB}};
  EXPECT_EQ(below, want);
}

TEST_F(StoreInterface, ClearEmptiesTheStoreWithoutArchiveRecordsAndItTakesNewDocumentsAfter) {
  Write(*Site, 1, "a.txt", "alfa", Site->WriteTopic("T"));
  Write(*Site, 2, "b.jpg", StoreReadBytes(600000, 3));
  Archive->Entries.clear();
  Site->Clear();
  EXPECT_TRUE(Archive->Entries.empty());
  EXPECT_EQ(Site->Count(), 0);
  int rows = 0;
  EXPECT_EQ(Site->ReadParts(pmNone, "", "", [&](const TDocumentPartRec&) { ++rows; }), lrOK);
  EXPECT_EQ(Site->ReadTopics(pmNone, "", "", [&](const TDocumentTopicRec&) { ++rows; }), lrOK);
  EXPECT_EQ(rows, 0);
  Write(*Site, 1, "c.txt", "nove", Site->WriteTopic("U"));
  EXPECT_EQ(StoreReadContent(*Site, 1), "nove");
  EXPECT_EQ(Site->FindTopic("U"), 1);
}
