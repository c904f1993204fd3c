// Stores of version 2.7 (documents kept per map object) converted into heads, parts, topics and
// links: every document with its content and its objects, shared content stored once, web
// addresses, calibrations and files of a storage folder; refusals, a failed rename that leaves
// the old store whole, and renames interrupted halfway that the next opening finishes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/tests/DocConvertKit.h"

using namespace korvi;
using namespace korvi::docrow;

namespace {

std::string ConvertBytes(std::size_t n, unsigned seed, int alphabet) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % alphabet);
  return s;
}

using doctest::TConvOldDoc;

class DocumentConvert : public tablestest::TablesFixture {
protected:
  void MakeOldStore(const std::string& T, const std::vector<TConvOldDoc>& Docs) {
    std::string why;
    ASSERT_TRUE(doctest::WriteOldStore(*Mgr, "eng", "DATA", T, Docs, why)) << why;
  }
  std::string Content(TDocumentSiteFile& Site, std::int32_t Id) {
    TMemoryStream out;
    EXPECT_EQ(Site.ReadDocData(Id, out), lrOK) << Site.LastErrorStr();
    return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
  }
  std::vector<TDocumentSiteRec> Heads(TDocumentSiteFile& Site) { return Site.ReadHeads(); }
  bool Exists(const std::string& T) { return Mgr->TableExists("eng", "DATA", T); }
};

const TGrfIdt ConvTree1 = TGrfIdt::Make(10, 1, 100, 1);
const TGrfIdt ConvTree2 = TGrfIdt::Make(10, 1, 100, 2);
const TGrfIdt ConvLawn = TGrfIdt::Make(12, 3, 5, 77);

}  // namespace

TEST_F(DocumentConvert, EveryDocumentAndLinkIsConvertedAndSharedContentIsStoredOnce) {
  const std::string photo = ConvertBytes(DocumentPartSize + 5, 1, 256);      // two parts, stored as is
  const std::string report = ConvertBytes(2 * DocumentPartSize + 1, 2, 7);  // three packed parts
  const std::string note = "x";
  MakeOldStore("Doc", {
                          {ConvTree1, 1, dtPicture, "Foto stromu", dsBlob, "strom.jpg", photo, ""},
                          {ConvTree2, 1, dtPicture, "Tentýž strom", dsBlob, "strom2.jpg", photo, ""},
                          {ConvTree2, 2, dtTxt, "Zpráva", dsBlob, "zprava.txt", report, ""},
                          {ConvLawn, 1, dtTxt, "Poznámka", dsBlob, "p.txt", note, ""},
                          {ConvLawn, 2, dtUrl, "Město", dsUrl, "www.mesto.cz", "", ""},
                          {ConvLawn, 3, dtUrl, "Úřad", dsUrl, "https://x.cz/?a=http://y", "", ""},
                          {ConvTree1, 4, dtVideo, "Průjezd", dsUrl, "http://video.cz/a.avi", "", "KALIBRACE"},
                      });
  std::vector<std::string> warnings;
  TDocumentConvertOptions opt;
  opt.Warnings = &warnings;
  std::string msg;
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg, opt)) << msg;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  for (const char* t : {"_V27_Doc", "_V27_DocP", "Doc", "DocP", "DocT", "DocX", "DocL"}) EXPECT_TRUE(Exists(t)) << t;
  for (const char* t : {"_V30_Doc", "_V30_DocP", "_V30_DocT", "_V30_DocX", "_V30_DocL"}) EXPECT_FALSE(Exists(t)) << t;

  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(site) << err.Info;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(links) << err.Info;
  const auto heads = Heads(*site);
  // The photo of two trees is one document; the calibration is one more.
  ASSERT_EQ(heads.size(), 7u);
  std::map<std::string, TDocumentSiteRec> byName;
  for (const auto& h : heads) byName[h.Caption] = h;
  ASSERT_EQ(byName.count("Foto stromu") + byName.count("Tentýž strom"), 1u);
  const TDocumentSiteRec shared = byName.count("Foto stromu") ? byName["Foto stromu"] : byName["Tentýž strom"];
  EXPECT_EQ(Content(*site, shared.DocId), photo);
  EXPECT_EQ(shared.Crc, DocumentChecksum(0, photo));
  EXPECT_EQ(shared.Topic, 0);
  EXPECT_EQ(shared.History.CreationUser, 7u);
  EXPECT_EQ(shared.AcquisitionDate, 40000.25);
  const auto objs = links->ReadObjects(TDocumentLink{"", shared.DocId});
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_TRUE(objs[0] == ConvTree1 && objs[1] == ConvTree2);

  EXPECT_EQ(Content(*site, byName["Zpráva"].DocId), report);
  EXPECT_EQ(byName["Zpráva"].SourceName, "zprava.txt");
  EXPECT_EQ(byName["Zpráva"].Comment, "pozn Zpráva");
  EXPECT_EQ(Content(*site, byName["Poznámka"].DocId), note);

  // Web addresses: "http://" only where the address holds none anywhere.
  EXPECT_EQ(ReadInternetShortcut(Content(*site, byName["Město"].DocId)), "http://www.mesto.cz");
  EXPECT_EQ(ReadInternetShortcut(Content(*site, byName["Úřad"].DocId)), "https://x.cz/?a=http://y");
  EXPECT_EQ(byName["Město"].DocType, dtUrl);

  // The calibration of the video went along as a document of its own, linked to the object.
  int calibrations = 0;
  for (const auto& h : heads)
    if (h.DocType == dtCalibration) {
      ++calibrations;
      EXPECT_EQ(Content(*site, h.DocId), "KALIBRACE");
      EXPECT_EQ(h.SourceName, "a.cal");
      EXPECT_EQ(links->ReadObjects(TDocumentLink{"", h.DocId}), std::vector<TGrfIdt>{ConvTree1});
    }
  EXPECT_EQ(calibrations, 1);
  EXPECT_EQ(links->ReadLinks(ConvLawn).size(), 3u);
  EXPECT_EQ(links->ReadLinks(ConvTree1).size(), 3u);
  EXPECT_EQ(links->Count(), 8);
  // The links keep the old rows' history.
  for (const auto& l : links->ReadLinks(ConvLawn)) EXPECT_EQ(l.CreationUser, 7u);
  links->Close();
  site->Close();
}

TEST_F(DocumentConvert, ContentsOfOneChecksumButOtherBytesStayTwoDocuments) {
  // Adler-32 collides easily: these differ but share the checksum and the size.
  const std::string a("\x01\x00\x01", 3), b("\x00\x02\x00", 3);
  ASSERT_EQ(DocumentChecksum(0, a), DocumentChecksum(0, b));
  MakeOldStore("Doc", {{ConvTree1, 1, dtPdf, "A", dsBlob, "a.pdf", a, ""},
                       {ConvTree2, 1, dtPdf, "B", dsBlob, "b.pdf", b, ""}});
  std::string msg;
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg)) << msg;
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(site);
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(links);
  EXPECT_EQ(Heads(*site).size(), 2u);
  const auto one = links->ReadLinks(ConvTree1), two = links->ReadLinks(ConvTree2);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(Content(*site, one[0].Doc.Id), a);
  EXPECT_EQ(Content(*site, two[0].Doc.Id), b);
  links->Close();
  site->Close();
}

TEST_F(DocumentConvert, OpeningAnOldStoreConvertsItAndAStoreOfVersionThreeIsLeftAlone) {
  MakeOldStore("Foto", {{ConvTree1, 1, dtTxt, "A", dsBlob, "a.txt", "obsah A", ""}});
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Foto", "", true, err);
  ASSERT_TRUE(site) << err.Info;
  const auto heads = Heads(*site);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(Content(*site, heads[0].DocId), "obsah A");
  site->Close();
  site = nullptr;
  // Now of version 3.0: the conversion has nothing to do and changes nothing.
  std::string msg;
  EXPECT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Foto", "", msg));
  EXPECT_TRUE(msg.empty());
  site = TDocumentSiteFile::Open("eng", "DATA", "Foto", "", false, err);
  ASSERT_TRUE(site);
  EXPECT_EQ(Heads(*site).size(), 1u);
  site->Close();
}

TEST_F(DocumentConvert, RefusalsAndInterruptionKeepTheOldStore) {
  std::string msg;
  EXPECT_FALSE(ConvertDocumentStoreV27("eng", "DATA", "<Doc1234>", "", msg));
  EXPECT_EQ(msg, "nelze restrukturalizovat soubor v paměti");

  MakeOldStore("Doc", {{ConvTree1, 1, dtTxt, "A", dsBlob, "a.txt", "obsah", ""},
                       {ConvTree2, 1, dtTxt, "B", dsBlob, "b.txt", "jiný obsah", ""}});
  TDocumentConvertOptions opt;
  opt.Progress = [](int Step, int, bool& Abort) { Abort = Step == 1; };
  EXPECT_FALSE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg, opt));
  EXPECT_TRUE(msg.empty()) << msg;
  EXPECT_FALSE(Exists("_V27_Doc"));
  // The leftovers of the interrupted run go with the next one, which converts both.
  EXPECT_TRUE(Exists("_V30_Doc"));
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg)) << msg;
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(site);
  EXPECT_EQ(Heads(*site).size(), 2u);
  site->Close();
}

TEST_F(DocumentConvert, AFailedRenameRenamesBackSoTheStoreStaysOfVersionTwoSeven) {
  const std::string content = ConvertBytes(DocumentPartSize + 9, 3, 256);
  MakeOldStore("Doc", {{ConvTree1, 5, dtPicture, "A", dsBlob, "a.jpg", content, ""}});
  for (const int failing : {0, 1, 2, 4, 6}) {
    SCOPED_TRACE(failing);
    TDocumentConvertOptions opt;
    opt.OnRename = [&](int Step) { return Step != failing; };
    std::string msg;
    EXPECT_FALSE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg, opt));
    EXPECT_FALSE(msg.empty());
    EXPECT_FALSE(Exists("_V27_Doc"));
    EXPECT_FALSE(Exists("_V27_DocP"));
    // The old tables are there and open as version 2.7 with their row.
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Doc", "", DocumentSiteFieldsV27, DocumentSiteIndicesV27,
                                      [] {
                                        TjivTableInfo i = EmptyJivTableInfo;
                                        i.FileType = ftDocumentSite;
                                        i.Version = DocumentSiteVersionV27;
                                        return i;
                                      }(),
                                      TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestFields}, nullptr, nullptr);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    EXPECT_EQ(t->GetRecordCount(), 1);
    t->Close();
  }
  std::string msg;
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg)) << msg;
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(site);
  const auto heads = Heads(*site);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(Content(*site, heads[0].DocId), content);
  site->Close();
}

TEST_F(DocumentConvert, RenamesStoppedHalfwayAreFinishedByTheNextOpening) {
  const std::string content = "obsah dokumentu";
  for (const bool linksFirst : {false, true})
    for (const int stop : {1, 2, 3, 5, 6}) {
      SCOPED_TRACE(testing::Message() << "stop " << stop << (linksFirst ? ", links opened first" : ""));
      const std::string T = std::string(linksFirst ? "Odk" : "Doc") + std::to_string(stop);
      MakeOldStore(T, {{ConvTree1, 1, dtTxt, "A", dsBlob, "a.txt", content, ""}});
      // A process that dies before this rename: nothing renames back.
      TDocumentConvertOptions opt;
      opt.OnRename = [&](int Step) -> bool {
        if (Step == stop) throw std::runtime_error("killed");
        return true;
      };
      std::string msg;
      EXPECT_THROW(ConvertDocumentStoreV27("eng", "DATA", T, "", msg, opt), std::runtime_error);
      TJivError err;
      // Either table may be opened first, both with creation: the link table's opening must not
      // create an empty table where the converted links are still to be renamed.
      Ref<TDocumentLinkFile> links;
      if (linksFirst) links = TDocumentLinkFile::Open("eng", "DATA", T, "", true, err);
      Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", T, "", true, err);
      ASSERT_TRUE(site) << err.Info;
      if (!linksFirst) links = TDocumentLinkFile::Open("eng", "DATA", T, "", true, err);
      ASSERT_TRUE(links) << err.Info;
      const auto heads = Heads(*site);
      ASSERT_EQ(heads.size(), 1u);
      EXPECT_EQ(Content(*site, heads[0].DocId), content);
      const auto linked = links->ReadLinks(ConvTree1);
      ASSERT_EQ(linked.size(), 1u);
      EXPECT_EQ(linked[0].Doc.Id, heads[0].DocId);
      links->Close();
      site->Close();
      for (const char* s : {"", "P", "T", "X", "L"}) EXPECT_FALSE(Exists("_V30_" + T + s)) << s;
    }
}

TEST_F(DocumentConvert, OpeningTheLinkTableOfAnOldStoreConvertsIt) {
  const std::string photo = ConvertBytes(DocumentPartSize + 11, 4, 256);
  MakeOldStore("Foto", {{ConvTree1, 1, dtPicture, "Dub", dsBlob, "dub.jpg", photo, ""},
                        {ConvTree2, 1, dtPicture, "Týž dub", dsBlob, "dub2.jpg", photo, ""},
                        {ConvLawn, 1, dtUrl, "Město", dsUrl, "www.mesto.cz", "", ""}});
  TJivError err;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Foto", "", true, err);
  ASSERT_TRUE(links) << err.Info;
  for (const char* t : {"_V27_Foto", "_V27_FotoP", "FotoT", "FotoX", "FotoL"}) EXPECT_TRUE(Exists(t)) << t;
  const auto tree1 = links->ReadLinks(ConvTree1);
  const auto tree2 = links->ReadLinks(ConvTree2);
  const auto lawn = links->ReadLinks(ConvLawn);
  ASSERT_EQ(tree1.size(), 1u);
  ASSERT_EQ(tree2.size(), 1u);
  ASSERT_EQ(lawn.size(), 1u);
  EXPECT_EQ(tree1[0].Doc.Id, tree2[0].Doc.Id);  // one content, one document
  // The store opens as version 3.0 without a second conversion and holds what the links name.
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Foto", "", false, err);
  ASSERT_TRUE(site) << err.Info;
  EXPECT_EQ(Heads(*site).size(), 2u);
  EXPECT_EQ(Content(*site, tree1[0].Doc.Id), photo);
  EXPECT_EQ(ReadInternetShortcut(Content(*site, lawn[0].Doc.Id)), "http://www.mesto.cz");
  site->Close();
  links->Close();
  links = nullptr;

  // A store of version 3.0 whose link table was never made gets an empty one and keeps its documents.
  links = TDocumentLinkFile::Open("eng", "DATA", "Foto", "", true, err);
  ASSERT_TRUE(links);
  links->Close();
  {
    Ref<TDocumentSiteFile> fresh = TDocumentSiteFile::Open("eng", "DATA", "Nova", "", true, err);
    ASSERT_TRUE(fresh);
    fresh->Close();
  }
  ASSERT_FALSE(Exists("NovaX"));
  links = TDocumentLinkFile::Open("eng", "DATA", "Nova", "", true, err);
  ASSERT_TRUE(links) << err.Info;
  EXPECT_EQ(links->Count(), 0);
  EXPECT_FALSE(Exists("_V27_Nova"));
  links->Close();
}

TEST_F(DocumentConvert, ALinkTableWhoseStoreCannotBeConvertedDoesNotOpen) {
  // The old parts are missing: the conversion fails and the link table is not made.
  MakeOldStore("Foto", {{ConvTree1, 1, dtTxt, "A", dsBlob, "a.txt", "obsah", ""}});
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "FotoP"));
  TJivError err;
  EXPECT_FALSE(TDocumentLinkFile::Open("eng", "DATA", "Foto", "", true, err));
  EXPECT_EQ(err.Number, jivTblTestVersionDataFailed);
  EXPECT_NE(err.Info.find("chyba při otevření starého souboru dílů"), std::string::npos) << err.Info;
  EXPECT_FALSE(Exists("FotoX"));
  EXPECT_FALSE(Exists("_V27_Foto"));
}

TEST_F(DocumentConvert, FilesOfTheStorageFolderAreLoadedIntoTopicsAndLinksOutsideItRefused) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("korvi_docconv_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Foto" / "2003");
  std::ofstream(folder / "Foto" / "2003" / "dub.jpg", std::ios::binary) << "JPEG dubu";
  MakeOldStore("Doc", {
                          {ConvTree1, 1, dtPicture, "Dub", dsStorage, "Foto\\2003\\dub.jpg", "", ""},
                          {ConvTree2, 1, dtPicture, "Dub znovu", dsStorage, "Foto\\2003\\dub.jpg", "", ""},
                          {ConvLawn, 1, dtPicture, "Ven", dsStorage, "..\\..\\etc\\passwd", "", ""},
                          {ConvLawn, 2, dtPicture, "Chybí", dsStorage, "Foto\\neni.jpg", "", ""},
                      });
  int asked = 0;
  std::vector<std::string> warnings;
  TDocumentConvertOptions opt;
  opt.Warnings = &warnings;
  opt.AskStorageFolder = [&](std::string& F) {
    ++asked;
    F = folder.string();
    return true;
  };
  std::string msg;
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Doc", "", msg, opt)) << msg;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(warnings.size(), 2u);
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(site);
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", false, err);
  ASSERT_TRUE(links);
  const auto heads = Heads(*site);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(site->ReadTopic(heads[0].Topic, "?"), "Úložiště\\Foto\\2003");
  EXPECT_EQ(heads[0].SourceName, "dub.jpg");
  EXPECT_EQ(Content(*site, heads[0].DocId), "JPEG dubu");
  EXPECT_EQ(links->ReadObjects(TDocumentLink{"", heads[0].DocId}).size(), 2u);
  EXPECT_TRUE(links->ReadLinks(ConvLawn).empty());
  links->Close();
  site->Close();

  // Without a folder such documents are skipped with a warning each.
  MakeOldStore("Jiny", {{ConvTree1, 1, dtPicture, "Dub", dsStorage, "Foto\\2003\\dub.jpg", "", ""}});
  warnings.clear();
  opt.AskStorageFolder = [](std::string&) { return false; };
  ASSERT_TRUE(ConvertDocumentStoreV27("eng", "DATA", "Jiny", "", msg, opt)) << msg;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "nezadána cesta na úložiště pro dokument Foto\\2003\\dub.jpg");
  std::filesystem::remove_all(folder);
}
