// The link table's documents: the stores of its sites, an object's documents read, counted, taken
// newest first and walked with messages for the links that lead nowhere; links exported with
// their documents into another table, and clipped documents pasted to an object.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "rtl/DateTime.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

using namespace korvi;

namespace {

std::string LinkDocContent(TDocumentSiteFile& Site, std::int32_t DocId) {
  TMemoryStream out;
  if (Site.ReadDocData(DocId, out) != lrOK) return "<chyba>";
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
}

class LinkDocs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    TJivError err;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Links) << Mgr->LastErrorStr();
    Own = Links->DocSite();
    ASSERT_TRUE(Own);
    Archiv = TDocumentSiteFile::Open("eng", "DATA", "Archiv", "", true, err);
    ASSERT_TRUE(Archiv);
    ASSERT_TRUE(Links->WriteSite({"Arch", "DATA", "Archiv", ""}));
  }
  void TearDown() override {
    for (Ref<TDocumentSiteFile>* s : {&Own, &Archiv})
      if (*s) (*s)->Close();
    if (Links) Links->Close();
    Own = Archiv = nullptr;
    Links = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  void Write(TDocumentSiteFile& S, std::int32_t Id, const std::string& Name, const std::string& Content,
             double Date = 0, const std::string& Topic = "") {
    TDocumentSiteRec rec;
    rec.DocId = Id;
    rec.Topic = S.WriteTopic(Topic);
    rec.SourceName = Name;
    rec.DocType = DocumentTypeOfFile(Name);
    rec.Caption = Name;
    rec.AcquisitionDate = Date;
    TMemoryStream data;
    data.Write(Content.data(), static_cast<std::int64_t>(Content.size()));
    ASSERT_EQ(S.WriteDoc(rec, data), lrOK) << S.LastErrorStr();
  }
  Ref<TDocumentLinkFile> Links;
  Ref<TDocumentSiteFile> Own, Archiv;
  const TGrfIdt Tree = TGrfIdt::Make(10, 1, 0, 100);
};

}  // namespace

TEST_F(LinkDocs, AnObjectsDocumentsAreReadCountedSortedAndWalked) {
  const double day = 45000;
  Write(*Own, 1, "stary.jpg", "1", day - 10, "Stromy\\Jaro");
  Write(*Own, 2, "novy.jpg", "2", day, "Stromy\\Jaro");
  Write(*Own, 3, "zprava.pdf", "3", day + 1, "Stromy");
  Write(*Archiv, 1, "archiv.jpg", "A", day + 0.2 / 86400, "Jinde");  // the same moment as number 2
  for (const TDocumentLink& d : {TDocumentLink{"", 1}, TDocumentLink{"", 2}, TDocumentLink{"", 3},
                                 TDocumentLink{"Arch", 1}, TDocumentLink{"Nikde", 5}, TDocumentLink{"", 77}})
    ASSERT_TRUE(Links->AddLink(Tree, d));

  EXPECT_EQ(Links->GetLinkSite("Nikde"), nullptr);
  EXPECT_EQ(Links->GetLinkSiteResult("Nikde"), jivError);
  EXPECT_EQ(Links->GetLinkSiteTableName("Arch").TableName, "Archiv");
  EXPECT_EQ(Links->GetLinkSiteTableName("").TableName, "Doc");
  EXPECT_EQ(Links->GetLinkSiteResult("Arch"), jivNone);

  const struct {
    TDocumentTypes Types;
    const char* Topic;
    int Count;
  } counts[] = {
      {AllDocumentTypes, "*", 6},  // every link, also those that lead nowhere
      {DocumentTypeBit(dtPicture), "*", 3},
      {AllDocumentTypes, "Stromy\\Jaro", 2},
      // Stromy is code 1 here and Jinde code 1 in the archive: topics are told by their paths.
      {AllDocumentTypes, "Stromy", 1},
      {AllDocumentTypes, "Jinde", 1},
      {AllDocumentTypes, "", 0},
      {AllDocumentTypes, "Neni", 0},
      {DocumentTypeBit(dtPdf) | DocumentTypeBit(dtPicture), "*", 4},
  };
  for (const auto& c : counts) EXPECT_EQ(Links->CountDocs(Tree, c.Types, c.Topic), c.Count) << c.Topic << " " << c.Types;

  // Newest first; within one second the own store comes before the site.
  const struct {
    int Index;
    const char* Site;
    std::int32_t Id;
  } last[] = {{0, "", 3}, {1, "", 2}, {2, "Arch", 1}, {3, "", 1}};
  for (const auto& c : last) {
    TDocumentObjectRec r;
    ASSERT_TRUE(Links->LastDoc(Tree, AllDocumentTypes, "*", c.Index, r)) << c.Index;
    EXPECT_EQ(r.Site, c.Site);
    EXPECT_EQ(r.Head.DocId, c.Id);
  }
  TDocumentObjectRec r;
  EXPECT_FALSE(Links->LastDoc(Tree, AllDocumentTypes, "*", 4, r));
  EXPECT_FALSE(Links->LastDoc(Tree, AllDocumentTypes, "*", -1, r));
  ASSERT_TRUE(Links->LastDoc(Tree, DocumentTypeBit(dtPicture), "Stromy\\Jaro", 0, r));
  EXPECT_EQ(r.Head.DocId, 2);
  EXPECT_EQ(r.TopicName, "Stromy\\Jaro");

  std::vector<std::string> seen, said;
  ASSERT_EQ(Links->ForDocs(pmNone, "", Tree,
                           [&](const TDocumentObjectRec& D) { seen.push_back(D.Site + ":" + D.Head.SourceName + "@" + D.TopicName); },
                           &said),
            lrOK);
  EXPECT_EQ(seen, (std::vector<std::string>{":stary.jpg@Stromy\\Jaro", ":novy.jpg@Stromy\\Jaro", ":zprava.pdf@Stromy",
                                            "Arch:archiv.jpg@Jinde"}));
  EXPECT_EQ(said, (std::vector<std::string>{"Dokument 77 nenalezen", "Úložište Nikde neotevřeno pro dokument 5"}));
  int calls = 0;
  EXPECT_EQ(Links->ForDocs(pmNone, "", Tree,
                           [&](const TDocumentObjectRec&) {
                             if (++calls == 1) ProgressInterrupt();
                           }),
            lrAbort);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Links->ForDocs(pmNone, "", TGrfIdt::Make(10, 1, 0, 999), [&](const TDocumentObjectRec&) { ++calls; }), lrOK);
  EXPECT_EQ(calls, 1);
}

TEST_F(LinkDocs, ExportToBringsEveryDocumentIntoTheDestinationsOwnStore) {
  Write(*Own, 1, "vlastni.txt", "vlastni obsah", 0, "Stromy");
  Write(*Archiv, 2, "archiv.txt", "archivni obsah", 0, "Archiv\\2020");
  Write(*Archiv, 3, "kolize.txt", "obsah archivu");
  Write(*Archiv, 4, "stejny.txt", "stejny obsah");
  Write(*Archiv, 5, "abc.jpg", "abc");  // stored as it is
  ASSERT_TRUE(Links->AddLink(Tree, {"", 1}, THistoryRec{40000, 7, 41000, 8}));
  for (const TDocumentLink& d : {TDocumentLink{"Arch", 2}, TDocumentLink{"Arch", 3}, TDocumentLink{"Arch", 4},
                                 TDocumentLink{"Arch", 5}, TDocumentLink{"Nikde", 9}})
    ASSERT_TRUE(Links->AddLink(Tree, d));

  TJivError err;
  Ref<TDocumentLinkFile> dest = TDocumentLinkFile::Open("eng", "DATA", "Cil", "", true, err);
  ASSERT_TRUE(dest);
  Ref<TDocumentSiteFile> destStore = dest->DocSite();
  ASSERT_TRUE(destStore);
  Write(*destStore, 3, "cizi.txt", "jiny obsah");    // another document under the number 3
  Write(*destStore, 4, "stejny.txt", "stejny obsah");  // the same content under the number 4
  // Size and checksum of "abc" with other bytes: not the same document.
  Write(*destStore, 5, "abc.jpg", "b`d");
  ASSERT_EQ(DocumentChecksum(0, "b`d"), DocumentChecksum(0, "abc"));

  const TGrfIdt copy = TGrfIdt::Make(10, 1, 0, 200);
  std::vector<std::string> said;
  ASSERT_EQ(Links->ExportTo(*dest, Tree, copy, &said), lrOK) << Links->LastErrorStr();
  std::map<std::int32_t, TDocumentLinkRec> got;
  for (const auto& l : dest->ReadLinks(copy)) {
    EXPECT_EQ(l.Doc.Site, "");  // all of them now the destination's own
    got[l.Doc.Id] = l;
  }
  ASSERT_EQ(got.size(), 3u);
  ASSERT_TRUE(got.count(1) && got.count(2) && got.count(4));
  EXPECT_EQ(got[1].CreationUser, 7u);  // the stamps travel
  EXPECT_EQ(got[1].UpdateTime, 41000);
  EXPECT_EQ(LinkDocContent(*destStore, 1), "vlastni obsah");
  EXPECT_EQ(LinkDocContent(*destStore, 2), "archivni obsah");
  EXPECT_EQ(destStore->ReadTopic(destStore->FindTopic("Archiv\\2020"), ""), "Archiv\\2020");
  TDocumentSiteRec head;
  ASSERT_TRUE(destStore->ReadHead(2, head));
  EXPECT_EQ(head.Topic, destStore->FindTopic("Archiv\\2020"));
  EXPECT_EQ(LinkDocContent(*destStore, 3), "jiny obsah");  // not overwritten and not linked
  EXPECT_EQ(LinkDocContent(*destStore, 5), "b`d");
  ASSERT_EQ(said.size(), 3u);
  EXPECT_NE(said[0].find("Arch:3"), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("Arch:5"), std::string::npos) << said[1];
  EXPECT_EQ(said[2], "Nenalezeno úložiště Nikde");
  // The source keeps its links.
  EXPECT_EQ(Links->ReadLinks(Tree).size(), 6u);
  // Exported again: nothing doubles.
  ASSERT_EQ(Links->ExportTo(*dest, Tree, copy), lrOK);
  EXPECT_EQ(dest->ReadLinks(copy).size(), 3u);
  EXPECT_EQ(destStore->Count(), 5);
  dest->Close();
}

TEST_F(LinkDocs, PasteClipsLinksSitesAndCopiesDocumentsOfOtherStores) {
  TJivError err;
  Ref<TDocumentSiteFile> loose = TDocumentSiteFile::Open("eng", "DATA", "Volne", "", true, err);
  ASSERT_TRUE(loose);
  Write(*loose, 11, "volny.txt", "volny obsah", 0, "Fotky\\Léto");
  Write(*loose, 12, "kolize.txt", "z volneho");
  Write(*loose, 13, "druhy.txt", "druhy");
  Write(*Own, 12, "vlastni.txt", "vlastni");
  Write(*Own, 5, "moje.txt", "moje");
  Write(*Archiv, 21, "archiv.txt", "archiv");
  const TJivFullName looseName = TJivFullName::Make("DATA", "Volne", "");
  const TJivFullName archName = TJivFullName::Make("DATA", "Archiv", "");
  const TJivFullName ownName = TJivFullName::Make("DATA", "Doc", "");

  std::vector<std::string> said;
  const std::vector<TDocumentStoreClip> clips = {
      {looseName, 11},                               // copied into the own store, linked as its own
      {archName, 21},                                // a site: linked under its name, not copied
      {ownName, 5},                                  // the own store
      {looseName, 12},                               // the own store's 12 is another document: refused
      {looseName, 99},                               // missing
      {TJivFullName::Make("DATA", "Neni", ""), 1},   // no such store
  };
  EXPECT_EQ(Links->PasteClips(Tree, clips, csOverwrite, csOverwrite, &said), lrError);
  std::set<std::string> linked;
  for (const auto& l : Links->ReadLinks(Tree)) linked.insert(l.Doc.Site + ":" + std::to_string(l.Doc.Id));
  EXPECT_EQ(linked, (std::set<std::string>{":11", "Arch:21", ":5"}));
  EXPECT_EQ(LinkDocContent(*Own, 11), "volny obsah");
  EXPECT_EQ(Own->ReadTopic(Own->FindTopic("Fotky\\Léto"), "?"), "Fotky\\Léto");
  EXPECT_FALSE(Own->Exists(21));
  EXPECT_EQ(LinkDocContent(*Own, 12), "vlastni");
  ASSERT_EQ(said.size(), 3u);
  EXPECT_NE(said[0].find("jiný dokument"), std::string::npos) << said[0];
  EXPECT_EQ(said[1], "Dokument 99 nenalezen v úložišti " + JivFullNameText(looseName));
  EXPECT_EQ(said[2].rfind("Chyba při otevření úložiště " + JivFullNameText(TJivFullName::Make("DATA", "Neni", "")), 0), 0u)
      << said[2];

  // Answers: no copy means no link; skipping the link links nothing; abort stops at once.
  const TGrfIdt other = TGrfIdt::Make(10, 1, 0, 300);
  EXPECT_EQ(Links->PasteClips(other, {{looseName, 13}}, csOverwrite, csSkip), lrOK);
  EXPECT_TRUE(Links->ReadLinks(other).empty());
  EXPECT_FALSE(Own->Exists(13));
  EXPECT_EQ(Links->PasteClips(other, {{archName, 21}}, csSkip, csOverwrite), lrOK);
  EXPECT_TRUE(Links->ReadLinks(other).empty());
  EXPECT_EQ(Links->PasteClips(other, {{archName, 21}, {ownName, 5}}, csAbort, csOverwrite), lrAbort);
  EXPECT_TRUE(Links->ReadLinks(other).empty());
  EXPECT_EQ(Links->PasteClips(other, {{looseName, 13}}, csOverwrite, csAbort), lrAbort);
  // Pasted twice: one link.
  EXPECT_EQ(Links->PasteClips(other, {{ownName, 5}, {ownName, 5}}, csOverwrite, csOverwrite), lrOK);
  EXPECT_EQ(Links->ReadLinks(other).size(), 1u);
  loose->Close();
}

TEST_F(LinkDocs, AnObjectsDocumentsAreWrittenLoadedSavedDeletedAndCopied) {
  namespace fs = std::filesystem;
  std::int32_t a = 0, b = 0, c = 0;
  auto write = [&](const std::string& Name, const std::string& Content, std::int32_t& Id) {
    TMemoryStream data;
    data.Write(Content.data(), static_cast<std::int64_t>(Content.size()));
    return Links->Write(Tree, "Fotky", "popis", Name, "", DocumentTypeOfFile(Name), 45000, data, Id);
  };
  ASSERT_EQ(write("a.txt", "alfa", a), lrOK) << Links->LastErrorStr();
  ASSERT_EQ(write("b.jpg", "beta", b), lrOK);
  TDocumentSiteRec head;
  ASSERT_TRUE(Own->ReadHead(a, head));
  EXPECT_EQ(Own->ReadTopic(head.Topic, "?"), "Fotky");
  EXPECT_EQ(head.History.CreationUser, SysAdmin->User);
  std::string why;
  TMemoryStream out;
  EXPECT_EQ(Links->ReadDocData({"", a}, out, why), lrOK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 4), "alfa");
  EXPECT_EQ(Links->ReadDocData({"Nikde", a}, out, why), lrError);
  EXPECT_EQ(why, "Úložište nenalezeno");
  TMemoryStream empty;
  std::int32_t none = -1;
  EXPECT_EQ(Links->Write(Tree, "", "", "prazdny.txt", "", dtTxt, 0, empty, none), lrError);  // refused, nothing linked
  EXPECT_EQ(none, 0);

  const fs::path dir = fs::path(Folder) / "soubory";
  fs::create_directories(dir);
  std::ofstream(dir / "c.txt", std::ios::binary) << "cecko";
  ASSERT_EQ(Links->Load(Tree, "Fotky\\Nove", "", (dir / "c.txt").string(), TDocumentLoadOptions{}, c), lrOK);
  ASSERT_NE(c, 0);
  std::int32_t missing = -1;
  EXPECT_EQ(Links->Load(Tree, "", "", (dir / "neni.txt").string(), TDocumentLoadOptions{}, missing), lrOK);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Links->ReadLinks(Tree).size(), 3u);
  std::string target = (dir / "ulozeny.txt").string();
  ASSERT_EQ(Links->Save({"", c}, target, csOverwrite), lrOK);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "cecko");

  // Copied to another table: own documents go with their links, a site's link stays the site's.
  Write(*Archiv, 8, "archiv.txt", "archiv");
  ASSERT_TRUE(Links->AddLink(Tree, {"Arch", 8}));
  TJivError err;
  Ref<TDocumentLinkFile> dest = TDocumentLinkFile::Open("eng", "DATA", "Cil", "", true, err);
  ASSERT_TRUE(dest);
  const TGrfIdt copy = TGrfIdt::Make(10, 1, 0, 500);
  ASSERT_EQ(Links->CopyTo(*dest, Tree, copy), lrOK) << Links->LastErrorStr();
  EXPECT_EQ(dest->ReadLinks(copy).size(), 4u);
  EXPECT_TRUE(dest->Exists(copy, {"Arch", 8}));
  EXPECT_EQ(LinkDocContent(*dest->DocSite(), c), "cecko");
  EXPECT_FALSE(dest->DocSite()->Exists(8));
  // The destination holding another document under a number refuses that link.
  const TGrfIdt other = TGrfIdt::Make(10, 1, 0, 501);
  Write(*Own, 60, "x.txt", "tady");
  Write(*dest->DocSite(), 60, "x.txt", "tam");
  ASSERT_TRUE(Links->AddLink(other, {"", 60}));
  EXPECT_EQ(Links->CopyTo(*dest, other, other), lrError);
  EXPECT_FALSE(dest->Exists(other, {"", 60}));
  EXPECT_EQ(LinkDocContent(*dest->DocSite(), 60), "tam");
  dest->Close();

  // Deleting: a document another object links loses one link; the last link takes the document;
  // a site's document is never deleted.
  const TGrfIdt second = TGrfIdt::Make(10, 1, 0, 101);
  ASSERT_TRUE(Links->AddLink(second, {"", b}));
  ASSERT_EQ(Links->DeleteDoc(Tree, {"", b}), lrOK);
  EXPECT_TRUE(Own->Exists(b));
  ASSERT_EQ(Links->DeleteDoc(second, {"", b}), lrOK);
  EXPECT_FALSE(Own->Exists(b));
  ASSERT_TRUE(Links->AddLink(second, {"", c}));
  ASSERT_EQ(Links->Delete(Tree), lrOK);
  EXPECT_TRUE(Links->ReadLinks(Tree).empty());
  EXPECT_FALSE(Own->Exists(a));
  EXPECT_TRUE(Own->Exists(c));  // still linked to the second object
  EXPECT_TRUE(Archiv->Exists(8));
  EXPECT_TRUE(Links->AnyDoc(second));
  EXPECT_FALSE(Links->AnyDoc(Tree));
  EXPECT_EQ(Links->CountObjects({"", c}), 1);
}

TEST_F(LinkDocs, ASiteStoreWithAPasswordOpensThroughItsEncipheredRow) {
  TJivError err;
  Ref<TDocumentSiteFile> locked = TDocumentSiteFile::Open("eng", "DATA", "Zamceno", "heslo", true, err);
  ASSERT_TRUE(locked);
  Write(*locked, 4, "tajny.txt", "tajny obsah");
  locked->Close();
  ASSERT_TRUE(Links->WriteSite({"Zamek", "DATA", "Zamceno", "heslo"}));
  ASSERT_TRUE(Links->WriteSite({"Spatne", "DATA", "Zamceno", "jine"}));
  // Read by a second opening of the table: the rows come from the table, not from memory.
  Ref<TDocumentLinkFile> again = Links->Duplicate();
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->AddLink(Tree, {"Zamek", 4}));
  std::string why;
  TMemoryStream out;
  EXPECT_EQ(again->ReadDocData({"Zamek", 4}, out, why), lrOK) << why;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())), "tajny obsah");
  EXPECT_EQ(again->GetLinkSiteTableName("Zamek").Password, "heslo");
  // A wrong password: no store, the failure remembered.
  EXPECT_EQ(again->GetLinkSite("Spatne"), nullptr);
  EXPECT_NE(again->GetLinkSiteResult("Spatne"), jivNone);
  EXPECT_EQ(again->ReadDocData({"Spatne", 4}, out, why), lrError);
  again->Close();
}

TEST_F(LinkDocs, LinkRowsAreWalkedWrittenEditedUpdatedAndCleared) {
  const TGrfIdt a = TGrfIdt::Make(10, 1, 0, 1), b = TGrfIdt::Make(10, 1, 0, 2), c = TGrfIdt::Make(10, 1, 0, 3),
                lonely = TGrfIdt::Make(10, 1, 0, 9);
  Write(*Own, 1, "jedna.txt", "1", 0, "T");
  Write(*Own, 2, "dva.txt", "2", 0, "T");
  Write(*Own, 3, "tri.txt", "3", 0, "Jine");
  Write(*Own, 4, "ctyri.txt", "4", 0, "T");
  EXPECT_TRUE(Links->WriteDocLinks(a, "", {1, 2, 3}));
  EXPECT_FALSE(Links->WriteDocLinks(a, "", {1, 2}));  // all there already
  EXPECT_TRUE(Links->WriteDocLinks(b, {{"", 1}, {"Arch", 1}}));
  EXPECT_TRUE(Links->WriteObjectLinks({"", 2}, {b, c, b}));
  EXPECT_EQ(Links->Count(), 7);

  std::vector<std::string> rows;
  auto collect = [&](const TDocumentLinkRec& L) {
    rows.push_back(std::to_string(L.Idt.Number) + L.Doc.Site + ":" + std::to_string(L.Doc.Id));
  };
  ASSERT_EQ(Links->ForLinks(pmNone, "", collect), lrOK);
  EXPECT_EQ(rows, (std::vector<std::string>{"1:1", "1:2", "1:3", "2:1", "2:2", "2Arch:1", "3:2"}));
  int n = 0;
  EXPECT_EQ(Links->ForLinks(pmNone, "", [&](const TDocumentLinkRec&) {
              if (++n == 3) ProgressInterrupt();
            }),
            lrAbort);

  // Tables of selected objects and of document numbers.
  auto table = [&](const char* Name, const std::vector<const char*>& Fields, const std::vector<std::vector<std::int64_t>>& Rows) {
    TjivFields f;
    for (const char* name : Fields) f.push_back(TjivField::Make(name, "", jivInt32, 0, fmData, name));
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", Name, "", f,
                                      MakeJivIndices({TjivIndex::Make("Klic", Fields[0], "Klic", true, false, false, false)}),
                                      EmptyJivTableInfo, {ooCanCreate}, nullptr, nullptr);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    for (const auto& r : Rows) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
      for (std::size_t i = 0; i < Fields.size(); ++i) t->SetValue(rec.data(), Fields[i], TjivValue(r[i]));
      ASSERT_TRUE(t->RecordAdd(rec.data()));
    }
    t->Close();
  };
  table("Vyber", {"Kind", "Level", "Specif", "Number"}, {{10, 1, 0, 3}, {10, 1, 0, 9}, {10, 1, 0, 1}});
  table("Cisla", {"DocId"}, {{1}});
  rows.clear();
  ASSERT_EQ(Links->ForLinksSel(pmNone, "", "Vyber", collect), lrOK) << Links->LastErrorStr();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1:1", "1:2", "1:3", "3:2"}));  // nothing for the object without links
  rows.clear();
  ASSERT_EQ(Links->ForLinksDoc(pmNone, "", "Cisla", collect), lrOK) << Links->LastErrorStr();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1:1", "2:1"}));  // the archive's number 1 is another document
  EXPECT_EQ(Links->ForLinksSel(pmNone, "", "Neni", collect), lrError);

  // Clips name the stores.
  const auto clips = Links->ReadClips(b);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].Table.TableName, "Doc");
  EXPECT_EQ(clips[2].Table.TableName, "Archiv");

  // Editing points a link elsewhere and stamps the update; a link the object has is refused.
  SysAdmin->User = 5;
  EXPECT_FALSE(Links->EditLink(a, {"", 1}, {"", 2}));
  EXPECT_FALSE(Links->EditLink(a, {"", 7}, {"", 8}));
  ASSERT_TRUE(Links->EditLink(a, {"", 3}, {"Arch", 1}));
  EXPECT_FALSE(Links->Exists(a, {"", 3}));
  for (const auto& l : Links->ReadLinks(a))
    if (l.Doc.Site == "Arch") {
      EXPECT_EQ(l.UpdateUser, 5u);
      EXPECT_EQ(l.CreationUser, 1u);
    }
  ASSERT_TRUE(Links->EditLink(a, {"Arch", 1}, {"", 3}));

  // The object's documents of topic T become exactly 2 and 4; the one of another topic stays.
  ASSERT_TRUE(Links->UpdateDocLinks(a, "T", "", {2, 4}));
  std::set<std::int32_t> ids;
  for (const auto& l : Links->ReadLinks(a)) ids.insert(l.Doc.Id);
  EXPECT_EQ(ids, (std::set<std::int32_t>{2, 3, 4}));

  // Without a client the local time stamps a new link.
  Registry->SetASC(nullptr);
  ASSERT_TRUE(Links->AddLink(lonely, {"", 4}));
  Registry->SetASC(Asc);
  const auto stamped = Links->ReadLinks(lonely);
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_NEAR(stamped[0].CreationTime, Now(), 1.0 / 24);
  ASSERT_TRUE(Links->DeleteLink(lonely, {"", 4}));

  // Clearing a range of identities takes their links only, without archive records.
  Archive->Entries.clear();
  ASSERT_TRUE(Links->Clear(b, TGrfIdt::Make(10, 1, 0, 5)));
  EXPECT_TRUE(Links->ReadLinks(b).empty());
  EXPECT_TRUE(Links->ReadLinks(c).empty());
  EXPECT_EQ(Links->ReadLinks(a).size(), 3u);
  EXPECT_TRUE(Archive->Entries.empty());
  EXPECT_FALSE(Links->AnyDoc(lonely));

  Links->Close();
  Links = nullptr;
  Own->Close();
  Own = nullptr;
  ASSERT_TRUE(TDocumentLinkFile::TableDelete("eng", "DATA", "Doc"));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "DocX"));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "DocL"));
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Doc"));  // the store's own tables are the store's
}
