// The graphic files' document links over the documents library on the embedded engine: the
// links of an object counted and captioned from the heads of the file's own store and of a link
// site's store, deleted and moved; a file whose store has no link table has none, and deleting or
// moving them succeeds with nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "rtl/Stream.h"

namespace korvi::doclinktest {
namespace {

class GrfDocumentLinks : public tablestest::TablesFixture {
protected:
  // A document of the store with its caption.
  void WriteDoc(TDocumentSiteFile& Site, std::int32_t Id, const std::string& Caption) {
    TDocumentSiteRec rec;
    rec.DocId = Id;
    rec.SourceName = "doc" + std::to_string(Id) + ".txt";
    rec.DocType = DocumentTypeOfFile(rec.SourceName);
    rec.Caption = Caption;
    TMemoryStream data;
    const std::string content = "obsah " + Caption;
    data.Write(content.data(), static_cast<std::int64_t>(content.size()));
    ASSERT_EQ(Site.WriteDoc(rec, data), lrOK);
  }
  static TGrfIdt Idt(std::int32_t Number) { return TGrfIdt::Make(1, 30, 0, Number); }
};

TEST_F(GrfDocumentLinks, LinksAreCountedCaptionedDeletedAndMovedAndAFileWithoutThemHasNone) {
  TJivError e;
  // The file's own store "Park_Doc" and another store "Archiv" reached through a link site.
  Ref<TDocumentSiteFile> own = TDocumentSiteFile::Open("eng", "DATA", "Park_Doc", "", true, e);
  ASSERT_TRUE(own) << JivErrorText(e);
  Ref<TDocumentSiteFile> other = TDocumentSiteFile::Open("eng", "DATA", "Archiv", "", true, e);
  ASSERT_TRUE(other) << JivErrorText(e);
  WriteDoc(*own, 5, "Fotografie lípy");
  WriteDoc(*other, 9, "Posudek");
  own->Close();
  other->Close();
  {
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", true, e);
    ASSERT_TRUE(links) << JivErrorText(e);
    ASSERT_TRUE(links->WriteSite({"Archiv", "DATA", "Archiv", ""}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"", 5}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"Archiv", 9}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"", 77}));  // a document no longer in the store
    ASSERT_TRUE(links->AddLink(Idt(2), {"", 5}));
    links->Close();
  }

  Ref<IDocumentLinkFile> f = OpenGrfDocumentLinks("eng", "DATA", "", "Park_Doc");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->AnyDoc(Idt(1)));
  EXPECT_EQ(f->CountDocs(Idt(1)), 3);
  std::vector<std::string> captions = f->DocCaptions(Idt(1));
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions, (std::vector<std::string>{"77", "Fotografie lípy", "Posudek"}));
  EXPECT_FALSE(f->AnyDoc(Idt(3)));

  // Moved to a free identity: all three go; onto one that links the same document: refused.
  EXPECT_TRUE(f->MoveDocLinks(Idt(1), Idt(4)));
  EXPECT_EQ(f->CountDocs(Idt(1)), 0);
  EXPECT_EQ(f->CountDocs(Idt(4)), 3);
  EXPECT_FALSE(f->MoveDocLinks(Idt(2), Idt(4))) << "Idt 4 already links document 5";
  EXPECT_EQ(f->CountDocs(Idt(2)), 1);
  EXPECT_TRUE(f->DeleteDocLinks(Idt(4)));
  EXPECT_FALSE(f->AnyDoc(Idt(4)));
  EXPECT_TRUE(f->DeleteDocLinks(Idt(4))) << "nothing left to delete is no failure";
  EXPECT_TRUE(f->AnyDoc(Idt(2)));

  // A file whose store has no link table: no links, nothing to delete or move, and nothing to
  // tell the log (a list asks each row).
  testkit::LogCapture log;
  Ref<IDocumentLinkFile> none = OpenGrfDocumentLinks("eng", "DATA", "", "Jiny_Doc");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->AnyDoc(Idt(1)));
  EXPECT_FALSE(log.Has("Jiny_DocX")) << log.Text();
  EXPECT_TRUE(none->DocCaptions(Idt(1)).empty());
  EXPECT_TRUE(none->DeleteDocLinks(Idt(1)));
  EXPECT_TRUE(none->MoveDocLinks(Idt(1), Idt(2)));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Jiny_DocX")) << "asking made the table";
  EXPECT_FALSE(OpenGrfDocumentLinks("eng", "DATA", "", ""));
}

// The documents travel with a cut or copied object as a text naming each document's store and
// number; a paste links those of the target file's own store and of its link sites, and names
// the others; a copy of an object links the same documents. No password ever enters the text.
TEST_F(GrfDocumentLinks, ClipsNameStoresWithoutPasswordsAndPasteAndCopyLinkWhatTheFileReaches) {
  TJivError e;
  Ref<TDocumentSiteFile> own = TDocumentSiteFile::Open("eng", "DATA", "Park_Doc", "", true, e);
  ASSERT_TRUE(own) << JivErrorText(e);
  WriteDoc(*own, 5, "Fotografie lípy");
  WriteDoc(*own, 6, "Plán");
  own->Close();
  {
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", true, e);
    ASSERT_TRUE(links) << JivErrorText(e);
    ASSERT_TRUE(links->WriteSite({"Archiv", "DATA", "Archiv", "tajné heslo"}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"", 5}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"Archiv", 9}));
    ASSERT_TRUE(links->AddLink(Idt(1), {"Chybí", 3}));  // a site no longer listed names no store
    links->Close();
  }
  Ref<IDocumentLinkFile> f = OpenGrfDocumentLinks("eng", "DATA", "", "Park_Doc");
  ASSERT_TRUE(f);
  const std::string clips = f->ReadClips(Idt(1));
  EXPECT_EQ(clips, "DATA;Park_Doc;;5\\DATA;Archiv;;9");
  EXPECT_EQ(clips.find("tajné"), std::string::npos);
  EXPECT_EQ(f->ReadClips(Idt(7)), "");

  // Pasted to a new object: own store and site linked, a foreign store and a damaged piece named.
  std::vector<std::string> skipped;
  ASSERT_TRUE(f->PasteClips(Idt(2), clips + "\\DATA;Cizi;heslo;4\\DATA;Park_Doc;;x", skipped));
  EXPECT_EQ(skipped, (std::vector<std::string>{"DATA:Cizi:4", "DATA:Park_Doc:0"}));
  EXPECT_EQ(f->ReadClips(Idt(2)), "DATA;Park_Doc;;5\\DATA;Archiv;;9");
  // Pasted again (letter case of the store aside): nothing doubles.
  skipped.clear();
  ASSERT_TRUE(f->PasteClips(Idt(2), "data;park_doc;;5", skipped));
  EXPECT_TRUE(skipped.empty());
  EXPECT_EQ(f->CountDocs(Idt(2)), 2);

  // A copy links what its source links, and what it linked already stays once.
  ASSERT_TRUE(f->PasteClips(Idt(3), "DATA;Park_Doc;;6\\DATA;Park_Doc;;5", skipped));
  ASSERT_TRUE(f->CopyDocLinks(Idt(1), Idt(3)));
  EXPECT_EQ(f->CountDocs(Idt(3)), 4);
  EXPECT_EQ(f->CountDocs(Idt(1)), 3) << "the source keeps its links";

  // A file without a link table has nothing to copy, and gets the table when its own store's
  // documents are pasted.
  Ref<IDocumentLinkFile> none = OpenGrfDocumentLinks("eng", "DATA", "", "Jiny_Doc");
  EXPECT_TRUE(none->CopyDocLinks(Idt(1), Idt(2)));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Jiny_DocX"));
  skipped.clear();
  ASSERT_TRUE(none->PasteClips(Idt(1), "DATA;Jiny_Doc;;8\\DATA;Park_Doc;;5", skipped));
  EXPECT_EQ(skipped, std::vector<std::string>{"DATA:Park_Doc:5"});
  EXPECT_EQ(none->CountDocs(Idt(1)), 1);
}

TEST(GrfDocumentClips, TextFormReadsBackAndRefusesWhatNamesNoStoreFaithfully) {
  struct TCase {
    const char* Text;
    std::vector<TGrfDocumentClip> Clips;
  } cases[] = {
      {"", {}},
      {"Zeleň;Stromy;tajné;12\\Data;Keře;;-3", {{"Zeleň", "Stromy", 12}, {"Data", "Keře", -3}}},
      {"42", {{"42", "", 42}}},
      {"Db;Tab;x", {{"Db", "Tab", 0}}},
      {"Db;Tab\xff;;5", {}},  // not UTF-8: no clips rather than a changed name
      {"Db;Tab;;99999999999", {{"Db", "Tab", 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::vector<TGrfDocumentClip> got = StrToGrfDocumentClips(c.Text);
    ASSERT_EQ(got.size(), c.Clips.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].DatabaseName, c.Clips[i].DatabaseName);
      EXPECT_EQ(got[i].TableName, c.Clips[i].TableName);
      EXPECT_EQ(got[i].Id, c.Clips[i].Id);
    }
    // Written again, the text reads back to the same clips, without any password.
    const std::vector<TGrfDocumentClip> again = StrToGrfDocumentClips(GrfDocumentClipsToStr(got));
    ASSERT_EQ(again.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(again[i].Id, got[i].Id);
  }
  EXPECT_EQ(GrfDocumentClipsToStr({{"Zeleň", "Stromy", 12}}), "Zeleň;Stromy;;12");
}

}  // namespace
}  // namespace korvi::doclinktest
