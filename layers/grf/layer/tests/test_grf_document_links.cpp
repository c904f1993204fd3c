// The graphic files' document links over the documents library on the embedded engine: the
// links of an object counted and captioned from the heads of the file's own store and of a link
// site's store, deleted and moved; a file whose store has no link table has none, and deleting or
// moving them succeeds with nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

  // A file whose store has no link table: no links, nothing to delete or move.
  Ref<IDocumentLinkFile> none = OpenGrfDocumentLinks("eng", "DATA", "", "Jiny_Doc");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->AnyDoc(Idt(1)));
  EXPECT_TRUE(none->DocCaptions(Idt(1)).empty());
  EXPECT_TRUE(none->DeleteDocLinks(Idt(1)));
  EXPECT_TRUE(none->MoveDocLinks(Idt(1), Idt(2)));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Jiny_DocX")) << "asking made the table";
  EXPECT_FALSE(OpenGrfDocumentLinks("eng", "DATA", "", ""));
}

}  // namespace
}  // namespace korvi::doclinktest
