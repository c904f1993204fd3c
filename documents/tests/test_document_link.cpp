// Document links on the engine: one object's links and one document's objects are found whatever
// the identities and site names (the extreme numbers and texts past any guessed upper bound), a
// link exists once, and deleting by document or by object removes exactly those rows.

#include <gtest/gtest.h>

#include <climits>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"

using namespace korvi;

namespace {

class DocumentLinks : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    TJivError err;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Links) << Mgr->LastErrorStr();
  }
  void TearDown() override {
    if (Links) Links->Close();
    Links = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  Ref<TDocumentLinkFile> Links;
};

}  // namespace

TEST_F(DocumentLinks, RangesFindEveryLinkOfAnObjectAndOfADocument) {
  const TGrfIdt objs[] = {
      TGrfIdt::Make(0, 0, INT_MIN, INT_MIN), TGrfIdt::Make(10, 3, -1, 7),   TGrfIdt::Make(10, 3, -1, 8),
      TGrfIdt::Make(10, 4, -1, 7),           TGrfIdt::Make(255, 65535, INT_MAX, INT_MAX),
  };
  const TDocumentLink docs[] = {
      {"", INT_MIN}, {"", 1}, {"", INT_MAX}, {"Archiv", 5}, {"ŽŽŽŽ", 5}, {"\xFF\xFF\xFF\xFF", 6},
  };
  for (const auto& o : objs)
    for (const auto& d : docs) ASSERT_TRUE(Links->AddLink(o, d)) << Links->LastErrorStr();
  EXPECT_FALSE(Links->AddLink(objs[1], docs[1]));  // once only
  const int total = static_cast<int>(std::size(objs) * std::size(docs));
  EXPECT_EQ(Links->Count(), total);

  for (const auto& o : objs) {
    const auto links = Links->ReadLinks(o);
    ASSERT_EQ(links.size(), std::size(docs)) << o.ToString();
    for (const auto& l : links) {
      EXPECT_EQ(l.Idt.Number, o.Number);
      EXPECT_EQ(l.Idt.Level, o.Level);
      EXPECT_EQ(l.CreationUser, SysAdmin->User);
    }
  }
  for (const auto& d : docs) {
    const auto objects = Links->ReadObjects(d);
    ASSERT_EQ(objects.size(), std::size(objs)) << d.Site << " " << d.Id;
    EXPECT_EQ(objects.front().Specif, INT_MIN);
    EXPECT_EQ(objects.back().Number, INT_MAX);
  }
  EXPECT_TRUE(Links->ReadLinks(TGrfIdt::Make(10, 3, -1, 9)).empty());
  EXPECT_TRUE(Links->ReadObjects({"Archiv", 6}).empty());

  Archive->Entries.clear();
  EXPECT_EQ(Links->DeleteDocLinks(docs[4]), static_cast<int>(std::size(objs)));
  EXPECT_EQ(Archive->Entries.size(), std::size(objs));
  EXPECT_EQ(Archive->Entries[0].Idt.Specif, INT_MIN);  // recorded under the object's identity
  EXPECT_EQ(Links->DeleteObjLinks(objs[2]), static_cast<int>(std::size(docs)) - 1);
  EXPECT_EQ(Links->Count(), total - static_cast<int>(std::size(objs)) - static_cast<int>(std::size(docs)) + 1);
  EXPECT_TRUE(Links->Exists(objs[1], docs[1]));
  EXPECT_TRUE(Links->DeleteLink(objs[1], docs[1]));
  EXPECT_FALSE(Links->Exists(objs[1], docs[1]));
  EXPECT_FALSE(Links->DeleteLink(objs[1], docs[1]));
}

TEST_F(DocumentLinks, LinkSitePasswordsAreStoredEnciphered) {
  const TDocumentLinkTableRec sites[] = {
      {"Archiv", "ARCHIV", "PelmoDoc", "tajné heslo"},
      {"Bez hesla", "DATA", "Jine", ""},
      {"Dlouhe", "DATA", std::string(250, 't'), std::string(40, 'h')},
  };
  for (const auto& s : sites) ASSERT_TRUE(Links->WriteSite(s)) << s.Name << ": " << Links->LastErrorStr();
  for (const auto& s : sites) {
    TDocumentLinkTableRec r;
    ASSERT_TRUE(Links->ReadSite(s.Name, r)) << s.Name;
    EXPECT_EQ(r.DatabaseName, s.DatabaseName);
    EXPECT_EQ(r.TableName, s.TableName);
    EXPECT_EQ(r.Password, s.Password);
  }
  TDocumentLinkTableRec r0;
  // What the table holds is not the clear password.
  std::string stored;
  TJivFile::ReadRecords(pmNone, "", Links->SiteTable(), "", false, rdForward, [&](void* B) {
    stored += Links->SiteTable()->GetTrueValue(B, "Password").AsString() + "|";
  });
  EXPECT_EQ(stored.find("tajné"), std::string::npos);
  EXPECT_NE(stored.find("{E}"), std::string::npos);

  // An older table's clear value is read as it stands; a damaged enciphered one gives nothing.
  EXPECT_EQ(DecodeLinkSitePassword("DocL", "stare heslo"), "stare heslo");
  EXPECT_EQ(DecodeLinkSitePassword("DocL", "{E}@@@ not base64"), "");
  EXPECT_EQ(DecodeLinkSitePassword("DocL", EncodeLinkSitePassword("DocL", "x")), "x");
  EXPECT_NE(DecodeLinkSitePassword("JinaL", EncodeLinkSitePassword("DocL", "heslo")), "heslo");

  // A password whose enciphered form would not fit the field is refused, not cut.
  EXPECT_FALSE(Links->WriteSite({"Prilis", "DATA", "X", std::string(46, 'p')}));
  EXPECT_FALSE(Links->ReadSite("Prilis", r0));

  // Replaced by name, deleted, listed in name order.
  ASSERT_TRUE(Links->WriteSite({"Archiv", "ARCHIV2", "PelmoDoc", "nové"}));
  TDocumentLinkTableRec r;
  ASSERT_TRUE(Links->ReadSite("Archiv", r));
  EXPECT_EQ(r.DatabaseName, "ARCHIV2");
  EXPECT_EQ(r.Password, "nové");
  EXPECT_TRUE(Links->DeleteSite("Bez hesla"));
  EXPECT_FALSE(Links->ReadSite("Bez hesla", r));
  const auto all = Links->ReadSites();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Name, "Archiv");
  EXPECT_EQ(all[1].Name, "Dlouhe");
}
