// The import of a folder tree into a store: types chosen, subfolders as subtopics (also empty
// ones), a second import that stores nothing, a changed file replaced only when the user agrees,
// a copy of stored content taken out again; and the documentation archive's table of stores.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "base/R_Conv.h"
#include "documents/R_DocImport.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/tests/DocSiteKit.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// Topic path and source name of each stored document.
using TStoredDocs = std::multiset<std::pair<std::string, std::string>>;

class DocImport : public doctest::DocSiteFixture {
protected:
  void SetUp() override {
    doctest::DocSiteFixture::SetUp();
    if (HasFatalFailure()) return;
    Root = fs::temp_directory_path() / ("korvi_import_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Root);
    Put("a.jpg", "JPEG a");
    Put("pozn.txt", "text");
    Put("plan.dwg", "výkres");
    Put("B/b.jpg", "JPEG b");
    Put("B/C/c.jpg", "JPEG c");
    fs::create_directories(Root / "Prazdna");
  }
  void TearDown() override {
    fs::remove_all(Root);
    doctest::DocSiteFixture::TearDown();
  }
  void Put(const std::string& Rel, const std::string& Content) {
    fs::create_directories((Root / Rel).parent_path());
    std::ofstream(Root / Rel, std::ios::binary) << Content;
  }
  TDocImportOptions Options(TDocumentTypes Types, bool Dir, bool SubDir, bool Free) {
    TDocImportOptions o;
    o.Folder = Root.string();
    o.Dir = Dir;
    o.SubDir = SubDir;
    o.FreeSubDir = Free;
    o.Types = Types;
    o.Comment = "dávka";
    return o;
  }
  TReadResult Import(std::int32_t Topic, const TDocImportOptions& O, bool Agree = false) {
    TDocImporter imp(Site, Topic);
    imp.OnLog = [this](TMsgType K, const std::string& S) { Lines.push_back({K, S}); };
    imp.OnConfirmOverwrite = [&, Agree](const std::string& Q) {
      Questions.push_back(Q);
      return Agree;
    };
    const TReadResult r = imp.Run(O);
    Saved = imp.SavedCount();
    Errors = imp.ErrorCount();
    return r;
  }
  // Topic path and source name of every document.
  TStoredDocs Stored() {
    TStoredDocs out;
    for (const auto& h : Site->ReadHeads()) out.emplace(Site->ReadTopic(h.Topic, "???"), h.SourceName);
    return out;
  }
  fs::path Root;
  std::vector<std::pair<TMsgType, std::string>> Lines;
  std::vector<std::string> Questions;
  int Saved = 0, Errors = 0;
};

const TDocumentTypes ImportPictures = DocumentTypeBit(dtPicture);

}  // namespace

TEST_F(DocImport, SubfoldersBecomeSubtopicsBelowTheTargetOrTheRoot) {
  struct TCase {
    const char* Target;
    bool Dir, SubDir, Free;
    TStoredDocs Expected;
    std::set<std::string> Topics;
  };
  const TCase cases[] = {
      {"", false, false, false, {{"", "a.jpg"}}, {}},
      {"X", true, false, false, {{"X", "a.jpg"}, {"X", "b.jpg"}, {"X", "c.jpg"}}, {"X"}},
      {"", true, true, false, {{"", "a.jpg"}, {"B", "b.jpg"}, {"B\\C", "c.jpg"}}, {"B", "B\\C"}},
      {"X", true, true, false, {{"X", "a.jpg"}, {"X\\B", "b.jpg"}, {"X\\B\\C", "c.jpg"}}, {"X", "X\\B", "X\\B\\C"}},
      {"X", true, true, true, {{"X", "a.jpg"}, {"X\\B", "b.jpg"}, {"X\\B\\C", "c.jpg"}},
       {"X", "X\\B", "X\\B\\C", "X\\Prazdna"}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(n);
    Site->Close();
    TDocumentSiteFile::TableDelete("eng", "DATA", "Doc");
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site);
    const std::int32_t topic = Site->WriteTopic(c.Target);
    ASSERT_EQ(Import(topic, Options(ImportPictures, c.Dir, c.SubDir, c.Free)), lrOK);
    EXPECT_EQ(Stored(), c.Expected);
    std::set<std::string> topics;
    for (const auto& t : Site->ReadTopics()) topics.insert(t.Name);
    EXPECT_EQ(topics, c.Topics);
    EXPECT_EQ(Saved, static_cast<int>(c.Expected.size()));
    EXPECT_EQ(Errors, 0);
    ++n;
  }
  TDocumentSiteRec h;
  ASSERT_TRUE(Site->FindDoc(Site->FindTopic("X"), "a.jpg", h));
  EXPECT_EQ(h.Caption, "a");
  EXPECT_EQ(h.Comment, "dávka");
  EXPECT_EQ(h.DocType, dtPicture);
  EXPECT_EQ(h.History.CreationUser, SysAdmin->User);
}

TEST_F(DocImport, OnlyTheChosenTypesAndUnknownFilesOnlyAsUnsupportedDocuments) {
  ASSERT_EQ(Import(0, Options(DocumentTypeBit(dtTxt), false, false, false)), lrOK);
  EXPECT_EQ(Stored(), (TStoredDocs{{"", "pozn.txt"}}));
  ASSERT_EQ(Import(0, Options(DocumentTypeBit(dtUnknown), false, false, false)), lrOK);
  EXPECT_EQ(Stored(), (TStoredDocs{{"", "pozn.txt"}, {"", "plan.dwg"}}));
}

TEST_F(DocImport, ASecondImportStoresNothingAndAChangedFileIsReplacedOnlyWhenAgreed) {
  const auto opt = Options(ImportPictures, true, true, false);
  ASSERT_EQ(Import(0, opt), lrOK);
  ASSERT_EQ(Saved, 3);
  Lines.clear();
  ASSERT_EQ(Import(0, opt), lrOK);
  EXPECT_EQ(Saved, 0);
  EXPECT_EQ(Errors, 0);
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Site->Count(), 3);

  Put("B/b.jpg", "JPEG b, nové");
  const auto later = fs::last_write_time(Root / "B" / "b.jpg") + std::chrono::seconds(5);
  fs::last_write_time(Root / "B" / "b.jpg", later);
  ASSERT_EQ(Import(0, opt, false), lrOK);
  ASSERT_EQ(Questions, std::vector<std::string>{"Přepsat dokument b.jpg?"});
  EXPECT_EQ(Saved, 0);
  ASSERT_EQ(Import(0, opt, true), lrOK);
  EXPECT_EQ(Saved, 1);
  TDocumentSiteRec h;
  ASSERT_TRUE(Site->FindDoc(Site->FindTopic("B"), "b.jpg", h));
  TMemoryStream out;
  ASSERT_EQ(Site->ReadDocData(h.DocId, out), lrOK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())),
            "JPEG b, nové");
  EXPECT_EQ(Site->Count(), 3);
}

TEST_F(DocImport, ACopyOfStoredContentIsTakenOutAgainAndReported) {
  ASSERT_EQ(Import(0, Options(ImportPictures, false, false, false)), lrOK);
  TDocumentSiteRec a;
  ASSERT_TRUE(Site->FindDoc(0, "a.jpg", a));
  Put("kopie.jpg", "JPEG a");
  int withdrawn = 0;
  TDocImporter imp(Site, 0);
  imp.OnLog = [this](TMsgType K, const std::string& S) { Lines.push_back({K, S}); };
  imp.OnDuplicateRemoved = [&] { ++withdrawn; };
  ASSERT_EQ(imp.Run(Options(ImportPictures, false, false, false)), lrOK);
  EXPECT_EQ(imp.ErrorCount(), 1);
  EXPECT_EQ(withdrawn, 1);
  EXPECT_EQ(Site->Count(), 1);
  const std::string expected = "Obsah dokumentu kopie.jpg je shodný s a.jpg (" +
                               FormatNumber(static_cast<double>(a.DocId), 0, false) + ")!";
  bool found = false;
  for (const auto& l : Lines) found = found || (l.first == mtWrn && l.second == expected);
  EXPECT_TRUE(found) << expected;
  EXPECT_EQ(Lines.back().second, "Nalezeno chyb: 1");
}

TEST_F(DocImport, AnInterruptionStopsTheWalkAndSaysSo) {
  TDocImporter imp(Site, 0);
  int steps = 0;
  imp.OnStep = [&] { return ++steps > 1; };
  imp.OnLog = [this](TMsgType K, const std::string& S) { Lines.push_back({K, S}); };
  EXPECT_EQ(imp.Run(Options(AllDocumentTypes, true, true, false)), lrAbort);
  EXPECT_EQ(Site->Count(), 1);
  bool said = false;
  for (const auto& l : Lines) said = said || l.second == "Import přerušen";
  EXPECT_TRUE(said);
}

TEST(DocImportTopics, TopicPathJoinsWithoutEmptyLevels) {
  EXPECT_EQ(TDocImporter::TopicPath("", "B\\"), "B");
  EXPECT_EQ(TDocImporter::TopicPath("X", "B\\C\\"), "X\\B\\C");
  EXPECT_EQ(TDocImporter::TopicPath("X", ""), "X");
  EXPECT_EQ(TDocImporter::TopicPath("", ""), "");
}

// --- the documentation archive's table ---

class PelmoInfo : public tablestest::TablesFixture {};

TEST_F(PelmoInfo, StoresAndApplicationsBothWays) {
  TJivError err;
  Ref<IPelmoInfoFile> f = TPelmoInfoFile::Open("eng", "DATA", "PelmoInfo", true, err);
  ASSERT_TRUE(f) << err.Info;
  EXPECT_TRUE(f->Tables("Zeleň").empty());
  ASSERT_TRUE(f->Write("Foto", "Zeleň"));
  ASSERT_TRUE(f->Write("Foto", "Ulice"));
  ASSERT_TRUE(f->Write("Archiv", "Zeleň"));
  // An application name that sorts after anything ("ŽŽŽ" as a bound would leave it out).
  ASSERT_TRUE(f->Write("Foto", "ŽŽŽŽ zvláštní"));
  const std::size_t archived = Archive->Entries.size();
  EXPECT_FALSE(f->Write("Foto", "Zeleň"));
  EXPECT_EQ(Archive->Entries.size(), archived);
  EXPECT_TRUE(f->Exists("Foto", "Ulice"));
  EXPECT_FALSE(f->Exists("Foto", "Parky"));
  EXPECT_EQ(f->Tables("Zeleň"), (std::vector<std::string>{"Archiv", "Foto"}));
  EXPECT_EQ(f->GetApplications("Foto"), (std::vector<std::string>{"Ulice", "Zeleň", "ŽŽŽŽ zvláštní"}));

  f->SetApplications("Foto", {"Parky"});
  EXPECT_EQ(f->GetApplications("Foto"), std::vector<std::string>{"Parky"});
  EXPECT_EQ(f->Tables("Zeleň"), std::vector<std::string>{"Archiv"});
  f->SetApplications("Foto", {});
  EXPECT_TRUE(f->GetApplications("Foto").empty());
  EXPECT_TRUE(f->Delete("Archiv", "Zeleň"));
  EXPECT_FALSE(f->Delete("Archiv", "Zeleň"));
  ASSERT_TRUE(f->Write("A", "B"));
  EXPECT_TRUE(f->Clear());
  EXPECT_EQ(f->RecordCount(), 0u);
  f->Close();
}
