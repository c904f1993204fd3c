// Code books on the embedded engine: the cache and its emptying, hierarchy paths with cycle
// checks, sets of codes, the free codes and orders, imports, the 64-bit codes of deletion, the
// sort orders, the display values, the conversion of an older table and the code changes.

#include <gtest/gtest.h>

#include <QComboBox>

#include "base/tests/BaseTestKit.h"
#include "base/R_Log.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"

namespace korvi {
namespace {

class TTestGrfApp : public virtual IGrfAppCodeBooks, public virtual TInterfacedObject {
public:
  int CodeBookCount() override { return static_cast<int>(Books.size()); }
  TGrfAppCodeBookRec GetCodeBook(int Index) override { return Books[Index]; }
  int GetCodeBookIndex(const std::string& Name) override {
    for (std::size_t i = 0; i < Books.size(); ++i)
      if (SameText(Books[i].Name, Name)) return static_cast<int>(i);
    return -1;
  }
  std::string CodeBookDataText(const std::string& CodeBookName, const Ref<IStream>& Data) override {
    return CodeBookName + ":" + std::to_string(GetStreamSize(Data));
  }
  std::vector<TGrfAppCodeBookRec> Books;
};

class TTestRightsReg : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) override {
    Keys.push_back(KeyPath + "|" + CaptionPath + "|" + std::to_string(Group));
  }
  std::vector<std::string> Keys;
};

class CodeBooks : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Books = TCodeBookMgr::Attach("DATA", "CodeBook", true);
    ASSERT_TRUE(Books);
    Mgr_ = dynamic_cast<TCodeBookMgr*>(Books.get());
  }
  void TearDown() override {
    Books->Deactivate();
    Books = nullptr;
    TablesFixture::TearDown();
  }
  bool Add(const std::string& Book, std::int64_t Code, const std::string& Text, std::int64_t Parent = 0,
           std::int32_t Order = 0, const std::string& Caption = "") {
    TCodeBookRec r;
    r.CodeBookName = Book;
    r.CodeBookCaption = Caption;
    r.Code = Code;
    r.Text = Text;
    r.ParentCode = Parent;
    r.Order = Order;
    return Books->Write(r);
  }
  Ref<ICodeBookTableMgr> Books;
  TCodeBookMgr* Mgr_ = nullptr;
  TSilentModeScope Silent{true};
};

TEST_F(CodeBooks, TheCacheReadsEachBookOnceUntilAWriteOrTheServerMessage) {
  ASSERT_TRUE(Add("Druh", 1, "Listnatý", 0, 0, "Dřeviny\\Druh"));
  ASSERT_TRUE(Add("Druh", 2, "Jehličnatý", 0, 1));
  ASSERT_TRUE(Add("Druh", 10, "Lípa", 1, 0));
  ASSERT_TRUE(Add("Druh", 11, "Dub", 1, 1));
  ASSERT_TRUE(Add("Druh", 20, "Smrk", 2, 0));
  ASSERT_TRUE(Add("Stav", 1, "dobrý"));
  Books->Activate();

  const int before = Mgr_->TableReads();
  EXPECT_EQ(Books->GetText("Druh", 10), "Lípa");
  EXPECT_EQ(Books->GetText("DRUH", 11), "Dub");  // names ignore case
  EXPECT_EQ(Books->GetCount("Druh", 0), 2);
  EXPECT_EQ(Books->GetCount("Druh", 1), 2);
  EXPECT_EQ(Books->GetTotalCount("Druh"), 5);
  EXPECT_EQ(Books->GetTextAtPos("Druh", 1, 1), "Dub");
  EXPECT_EQ(Books->GetCodeAtPos("Druh", 5, 1), 0);
  EXPECT_EQ(Books->GetCodeIndex("Druh", 1, 11), 1);
  EXPECT_EQ(Books->GetTextIndex("Druh", 1, "DUB"), 1);
  EXPECT_EQ(Books->GetTotalPosAtPos("Druh", 2, 0), 4);
  EXPECT_EQ(Books->GetFullText("Druh", " - ", 10), "Listnatý - Lípa");
  EXPECT_EQ(Books->GetFullCode("Druh", 10), "1\\10");
  EXPECT_EQ(Books->GetCode("Druh", "lípa", -5, 1), 10);
  EXPECT_EQ(Books->GetCode("Druh", "lípa", -5, 0), -5);
  EXPECT_EQ(Books->GetCodeBookCaption("Druh"), "Dřeviny\\Druh");
  EXPECT_EQ(Books->GetCodeBookShortCaption("Druh"), "Druh");
  EXPECT_EQ(Books->GetCodeBookCaption("Stav"), "Stav");
  EXPECT_EQ(Books->ChildrenCount("Druh", 1), 2);
  EXPECT_EQ(Books->ChildrenCount("Druh", 0), 0);
  EXPECT_EQ(Mgr_->TableReads() - before, 2);  // "Druh" and "Stav", once each

  // A missing code book is read once and answers empty.
  EXPECT_EQ(Books->GetText("Nic", 1), "");
  EXPECT_EQ(Books->GetText("Nic", 2), "");
  EXPECT_EQ(Mgr_->TableReads() - before, 3);

  // Another client's change reaches the cache only through the server message.
  {
    Ref<ICodeBookTableMgr> other = TCodeBookMgr::Attach("DATA", "CodeBook", true);
    TCodeBookRec r;
    ASSERT_TRUE(other->Read("Druh", 11, r));
    r.Text = "Dub letní";
    ASSERT_TRUE(other->Write(r));
    other->Close();
  }
  EXPECT_EQ(Books->GetText("Druh", 11), "Dub");
  Asc->Receive(AscMsgCodeBooksChanged);
  EXPECT_EQ(Books->GetText("Druh", 11), "Dub letní");
  // After a write the next question reads the book again.
  const int reads = Mgr_->TableReads();
  ASSERT_TRUE(Add("Druh", 12, "Buk", 1, 2));
  EXPECT_EQ(Books->GetText("Druh", 12), "Buk");
  EXPECT_EQ(Mgr_->TableReads(), reads + 1);

  // Deactivated, the manager no longer listens.
  Books->Deactivate();
  EXPECT_TRUE(Asc->Handlers.empty());
}

TEST_F(CodeBooks, SetsOfCodesAndTextSets) {
  ASSERT_TRUE(Add("Vada", 0, "hniloba", 0, 0));
  ASSERT_TRUE(Add("Vada", 1, "suchý vrchol", 0, 1));
  ASSERT_TRUE(Add("Vada", 2, "dutina", 0, 2));
  ASSERT_TRUE(Add("Vada", 3, "rakovina", 0, 3));
  ASSERT_TRUE(Add("Vada", 7, "poškození kůry", 0, 4));
  ASSERT_TRUE(Add("Vada", 63, "mimo rozsah", 0, 5));
  EXPECT_EQ(Books->GetTextOfSet("Vada", 5), "hniloba, dutina");
  EXPECT_EQ(Books->GetCodesOfSet("Vada", (1LL << 7) | 2), (TCodeArray{1, 7}));
  EXPECT_EQ(Books->GetTextOfSet("Vada", 0), "");
  // Code 63 cannot be a member: whatever the set, it is never named.
  EXPECT_EQ(Books->GetTextOfSet("Vada", -1), "hniloba, suchý vrchol, dutina, rakovina, poškození kůry");
  // Empty elements are skipped; a non-number names nothing.
  EXPECT_EQ(Books->GetTextOfTextSet("Vada", "3;;x;7"), "rakovina, poškození kůry");
  EXPECT_EQ(Books->GetCodesOfTextSet("Vada", ";7;99;3;"), (TCodeArray{7, 3}));
}

TEST_F(CodeBooks, FreeCodesOrdersAndSearch) {
  ASSERT_TRUE(Add("Tvar", 1, "kulovitý", 0, 0));
  ASSERT_TRUE(Add("Tvar", 2, "kuželovitý", 0, 1));
  ASSERT_TRUE(Add("Tvar", 3, "převislý", 0, 2));
  ASSERT_TRUE(Add("Tvar", 40, "sloupovitý", 3, 0));
  EXPECT_EQ(Books->FreeCode("Tvar"), 41);
  EXPECT_EQ(Books->FreeCode("Nic"), 0);
  EXPECT_EQ(Books->FreeCodeForParentCode("Tvar", 0, 100), 100);
  EXPECT_EQ(Books->FreeCodeForParentCode("Tvar", 0, 1), 4);
  EXPECT_EQ(Books->FreeOrder("Tvar", 0, true), 3);
  EXPECT_EQ(Books->FreeOrder("Tvar", 0, false), -1);
  EXPECT_EQ(Books->FreeOrder("Tvar", 40, false), 0);
  std::int64_t code = 0;
  ASSERT_TRUE(Books->SearchNumber("Tvar", "KU", code));
  EXPECT_EQ(code, 1);  // "kulovitý" sorts before "kuželovitý"
  EXPECT_FALSE(Books->SearchNumber("Tvar", "x", code));
  EXPECT_EQ(code, 0);
}

TEST_F(CodeBooks, ParentWalksStopAtCyclesAndReportThem) {
  ASSERT_TRUE(Add("Kruh", 1, "sám sobě", 1));
  ASSERT_TRUE(Add("Kruh", 2, "a", 3));
  ASSERT_TRUE(Add("Kruh", 3, "b", 4));
  ASSERT_TRUE(Add("Kruh", 4, "c", 2));
  ASSERT_TRUE(Add("Kruh", 5, "d", 2));
  const int before = LogCounter(mtErr);
  EXPECT_EQ(Books->GetParentCode("Kruh", 1), 0);
  EXPECT_EQ(Books->GetFullCode("Kruh", 1), "1");
  EXPECT_GT(LogCounter(mtErr), before);
  // A cycle over three items (2 -> 3 -> 4 -> 2) ends too, each item at most once, and is reported.
  const int mid = LogCounter(mtErr);
  EXPECT_EQ(Books->GetFullCode("Kruh", 5), "4\\3\\2\\5");
  EXPECT_EQ(Books->GetFullText("Kruh", "/", 5), "c/b/a/d");
  EXPECT_EQ(LogCounter(mtErr), mid + 2);
}

TEST_F(CodeBooks, ImportDeleteAndTheArchive) {
  ASSERT_TRUE(Add("Druh", 5000000000LL, "Jasan", 0, 0, "Druhy"));
  EXPECT_EQ(Books->Import("Druh", "JASAN"), 5000000000LL);
  EXPECT_EQ(Books->Import("Druh", ""), 0);
  const std::int64_t code = Books->Import("Druh", "Javor");
  EXPECT_EQ(code, 5000000001LL);
  TCodeBookRec r;
  ASSERT_TRUE(Books->Read("Druh", code, r));
  EXPECT_EQ(r.CodeBookCaption, "Druhy");
  EXPECT_TRUE(r.Active);
  // Deletion takes the whole 64-bit code.
  ASSERT_TRUE(Books->Delete("Druh", 5000000000LL));
  EXPECT_FALSE(Books->GetCodeExists("Druh", 5000000000LL));
  EXPECT_FALSE(Books->Delete("Druh", 5000000000LL));
  EXPECT_EQ(Books->GetTotalCount("Druh"), 1);
  ASSERT_EQ(Archive->Entries.size(), 3u);
  EXPECT_TRUE(Archive->Entries[0].HasNew && !Archive->Entries[0].HasOld);
  EXPECT_TRUE(Archive->Entries[1].HasNew && !Archive->Entries[1].HasOld);
  EXPECT_TRUE(!Archive->Entries[2].HasNew && Archive->Entries[2].HasOld);
  EXPECT_NE(Archive->Entries[2].OldXml.find("Jasan"), std::string::npos);
  // A modification archives both forms.
  r.Text = "Javor mléč";
  ASSERT_TRUE(Books->Write(r));
  EXPECT_TRUE(Archive->Entries.back().HasNew && Archive->Entries.back().HasOld);

  TCodeBookRecs all;
  ASSERT_TRUE(Books->Read("Druh", all));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Text, "Javor mléč");
  TStringList list;
  ASSERT_TRUE(Add("Stav", 1, "x"));
  Books->CodeBookList(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "Druh=Druhy");
  EXPECT_EQ(list[1], "Stav=Stav");
}

TEST_F(CodeBooks, SortOrdersAndTheirConfiguration) {
  ASSERT_TRUE(Add("Pořadí", 1, "cedr", 0, 2));
  ASSERT_TRUE(Add("Pořadí", 2, "akát", 0, 0));
  ASSERT_TRUE(Add("Pořadí", 3, "buk", 0, 1));
  auto texts = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < Books->GetCount("Pořadí", 0); ++i) r.push_back(Books->GetTextAtPos("Pořadí", i, 0));
    return r;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(), (V{"akát", "buk", "cedr"}));
  Books->SetSortOrder(dsoCode);
  EXPECT_EQ(texts(), (V{"cedr", "akát", "buk"}));
  Ref<TMemCfgStorage> cfg = MakeRef<TMemCfgStorage>();
  Books->SaveConfiguration(cfg);
  EXPECT_EQ(cfg->ReadInteger("Browser\\CodeBook", "SortOrder", -1), 1);
  cfg->WriteInteger("Browser\\CodeBook", "SortOrder", 2);
  Books->LoadConfiguration(cfg);
  EXPECT_EQ(Books->SortOrder(), dsoText);
  EXPECT_EQ(texts(), (V{"akát", "buk", "cedr"}));
  cfg->WriteInteger("Browser\\CodeBook", "SortOrder", 9);
  Books->LoadConfiguration(cfg);
  EXPECT_EQ(Books->SortOrder(), dsoOrder);
}

TEST_F(CodeBooks, OnlyABookNoApplicationRegistersIsWarnedOfWhenEmpty) {
  Ref<TTestGrfApp> app = MakeRef<TTestGrfApp>();
  app->Books.push_back({"Druh", "", "Druhy dřevin", 0, 100, 1, false});
  Registry->SetGrfApp(app);
  testkit::LogCapture log;
  Books->Activate();
  EXPECT_EQ(Books->GetTotalCount("Druh"), 0);  // registered, not filled yet: no warning
  EXPECT_FALSE(log.Has("CodeBook not found"));
  EXPECT_EQ(Books->GetTotalCount("Neznamy"), 0);  // nobody registers it
  EXPECT_TRUE(log.Has("CodeBook not found (name: Neznamy)"));
  EXPECT_FALSE(log.Has("name: Druh"));
}

TEST_F(CodeBooks, DisplayValuesAndRights) {
  Ref<TTestGrfApp> app = MakeRef<TTestGrfApp>();
  app->Books.push_back({"Druh", "", "Druhy dřevin", 0, 100, 1, false});
  app->Books.push_back({"Pevny", "", "Pevný", 0, 100, 1, true});
  Registry->SetGrfApp(app);
  TCodeBookRec r;
  r.CodeBookName = "Druh";
  r.Code = 1;
  r.Text = "Lípa";
  r.Data = "abcd";
  r.Picture = {1, 2, 3};
  r.History.CreationUser = 2;
  r.History.CreationTime = EncodeDateTime(2026, 5, 4, 10, 0, 0, 0);
  ASSERT_TRUE(Books->Write(r));
  ASSERT_TRUE(Add("Druh", 2, "Lípa srdčitá", 1));
  EXPECT_TRUE(Books->GetIsPicture("Druh", 1));
  EXPECT_EQ(Books->GetPicture("Druh", 1), (TBytes{1, 2, 3}));
  EXPECT_EQ(Books->GetDataLength("Druh", 1), 4);
  EXPECT_EQ(Books->GetCodeBookRegisterCaption("druh"), "Druhy dřevin");

  Ref<IjivDataSource> src = Books->FetchDataSource();
  TCodeBookBuf b{};
  b.CodeBookName.SetText("Druh");
  b.Code = 1;
  src->SetActiveIndex("Code");
  ASSERT_TRUE(src->RecordFind(&b, true, 2));
  EXPECT_EQ(src->GetValue(&b, "CreationUser").AsString(), "Dvořák");
  EXPECT_EQ(src->GetValue(&b, "CreationTime").AsString(), "04.05.2026 10:00:00");
  EXPECT_EQ(src->GetValue(&b, "UpdateTime").AsString(), "");
  EXPECT_EQ(src->GetValue(&b, "ChildrenCount").AsInteger(), 1);
  EXPECT_EQ(src->GetValue(&b, "DataAsText").AsString(), "Druh:4");
  src->RecordNull(&b);

  Ref<TTestRightsReg> rights = MakeRef<TTestRightsReg>();
  Books->RegisterRights(rights);
  ASSERT_EQ(rights->Keys.size(), 1u);
  EXPECT_EQ(rights->Keys[0],
            "Tools\\Grf\\CodeBook\\Edit\\Druhy dřevin|Nástroje\\Aplikační soubory\\Databázový číselník\\Editovat\\Druhy "
            "dřevin|2");
}

TEST_F(CodeBooks, TheControlsShowTheTable) {
  ASSERT_TRUE(Add("Druh", 1, "Lípa"));
  ASSERT_TRUE(Add("Druh", 2, "Dub"));
  SetCurrentCodeBookMgr(Books);
  {
    TcrCodeBook box;
    box.SetCodeBookName("Druh");
    box.SetCode(2);
    EXPECT_TRUE(box.Valid());
    EXPECT_EQ(box.currentText().toStdString(), "Dub");
    box.FillList();
    EXPECT_EQ(box.count(), 2);
    box.SetCode(7);
    EXPECT_FALSE(box.Valid());
  }
  SetCurrentCodeBookMgr(nullptr);
}

TEST_F(CodeBooks, AnOlderTableIsConvertedWholeOnRestructure) {
  Books->Close();
  Books = nullptr;
  // The older table: no caption, parent, order nor active flag yet.
  const TjivFields old = MakeJivFields({TjivField::Make("CodeBookName", "", jivAnsiString, 32, fmData, ""),
                                        TjivField::Make("Code", "", jivInt64, 0, fmData, ""),
                                        TjivField::Make("Text", "", jivAnsiString, 64, fmData, "")});
  TjivTableInfo info;
  info.FileType = ftCodeBook;
  info.Version.Make(1, 2);
  {
    Ref<IjivTable> t = Open("CodeBook", old,
                            {TjivIndex::Make("Code", "CodeBookName;Code", "", true, true, false, false)}, {ooCanCreate},
                            info);
    ASSERT_TRUE(t);
    const char* names[] = {"Druh", "Druh", "Druh", "Stav", "Stav"};
    for (int i = 0; i < 5; ++i) {
      vizertest::TRec r(t);
      r.Set("CodeBookName", names[i]);
      r.Set("Code", std::int64_t(i * 10));
      r.Set("Text", std::string("t") + std::to_string(i));
      ASSERT_TRUE(t->RecordAdd(r.data()));
    }
  }
  Ref<TTestGrfApp> app = MakeRef<TTestGrfApp>();
  app->Books.push_back({"Druh", "", "Druhy dřevin", 0, 100, 1, false});
  Registry->SetGrfApp(app);
  Books = TCodeBookMgr::Attach("DATA", "CodeBook", true);
  EXPECT_EQ(Books->FetchAuthenticVersion(), TVersion(0x0102)) << Books->FetchLastErrorStr();
  TCodeBookRecs recs;
  ASSERT_TRUE(Books->Read("Druh", recs));
  ASSERT_EQ(recs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recs[i].Order, i);
    EXPECT_TRUE(recs[i].Active);
    EXPECT_EQ(recs[i].CodeBookCaption, "Druhy dřevin");
  }
  ASSERT_TRUE(Books->Read("Stav", recs));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].Order, 1);  // numbered again within its own book
  EXPECT_EQ(recs[1].CodeBookCaption, "");
  EXPECT_EQ(Books->FetchTableInfo().Version, CodeBookVersion);
}

TEST_F(CodeBooks, CodeChangesNumberTheirRecordsPerName) {
  TJivError e;
  Ref<ICodeChanges> ch = TCodeChanges::Open("DATA", "_CHG_Druh", true, e);
  ASSERT_TRUE(ch) << JivErrorText(e);
  EXPECT_FALSE(ch->Exists("Druh"));
  ASSERT_TRUE(ch->Write("Druh", 1, 10, "Lípa"));
  ASSERT_TRUE(ch->Write("Druh", 2, 20, "Dub"));
  ASSERT_TRUE(ch->Write("Stav", 1, 2, "dobrý"));
  EXPECT_TRUE(ch->Exists("DRUH"));
  EXPECT_FALSE(ch->Exists("Dru"));
  const auto recs = ch->Read("Druh");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Id, 1);
  EXPECT_EQ(recs[1].Id, 2);
  EXPECT_EQ(recs[1].NewCode, 20);
  EXPECT_EQ(recs[1].UpdateUser, 1u);
  EXPECT_EQ(ch->Read("Stav")[0].Id, 1);
  ch->Close();
}

}  // namespace
}  // namespace korvi
