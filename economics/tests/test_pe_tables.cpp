// The asset register's tables on the engine: the code lists with their cache, the history with
// its order numbers, archive entries, the display texts of coded columns and the row locks.
#include <gtest/gtest.h>

#include "base/R_Hash.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/S_PECodeFile.h"
#include "economics/S_PEHistoryFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"


namespace korvi {
namespace {

class PECodes : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    Ref<IPECodeFile> f = TPECodeFile::Open(ftUndetermined, "DATA", PECodeTableName, error);
    ASSERT_TRUE(f) << JivErrorText(error);
    File = Ref<TPECodeFile>(dynamic_cast<TPECodeFile*>(f.get()));
    ASSERT_TRUE(File->Add("KodPohybu", "Kód pohybu", 7, "101", "101;12;x;Příjem nákupem"));
    ASSERT_TRUE(File->Add("KodPohybu", "Kód pohybu", 3, "102", "102;13;x;Příjem darem"));
    ASSERT_TRUE(File->Add("TypDokl", "Typ dokladu", 1, "12", "12;Příjemka"));
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    TablesFixture::TearDown();
  }
  Ref<TPECodeFile> File;
  TSilentModeScope Silent{true};
};

TEST_F(PECodes, IsCreatedWithItsIdentity) {
  const TjivTableInfo info = File->FetchTableInfo();
  EXPECT_EQ(info.FileType, ftUndetermined);
  EXPECT_EQ(info.Version, TVersion(0x0100));
  EXPECT_EQ(info.RecordSize, 20);
  EXPECT_EQ(info.Owner, 77u);
  EXPECT_EQ(info.AppName, "Zeleň");
}

TEST_F(PECodes, ReadsListsByNumberAndByCodeAndNumbersOn) {
  TPECodeFileRec r;
  ASSERT_TRUE(File->Read("KodPohybu", "102", r));
  EXPECT_EQ(r.Number, 3);
  EXPECT_EQ(r.Content, "102;13;x;Příjem darem");
  EXPECT_FALSE(File->Read("KodPohybu", "999", r));
  EXPECT_EQ(r, TPECodeFileRec{});
  ASSERT_TRUE(File->Read("KodPohybu", 7, r));
  EXPECT_EQ(r.Code, "101");
  // Lists are apart: the document types' code 12 is no movement code.
  EXPECT_FALSE(File->Read("KodPohybu", "12", r));
  EXPECT_TRUE(File->Exists("TypDokl", 1));
  EXPECT_FALSE(File->Exists("KodPohybu", 1));

  EXPECT_EQ(File->GetLastNumber("KodPohybu"), 8);
  EXPECT_EQ(File->GetLastNumber("SkupMaj"), 1);

  TStringList items;
  File->List("KodPohybu", items, true);
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items[0], "3=102;13;x;Příjem darem");
  EXPECT_EQ(items[1], "7=101;12;x;Příjem nákupem");
  File->List("KodPohybu", items, false);
  EXPECT_EQ(items[0], "102;13;x;Příjem darem");

  EXPECT_EQ(File->CodeCaption("KodPohybu"), "Kód pohybu");
  EXPECT_EQ(File->CodeCaption("Nic"), "");
  // A name with an apostrophe stays a literal of the statement.
  EXPECT_EQ(File->CodeCaption("x' OR 'a'='a"), "");

  TPECodeFileRecs all;
  EXPECT_TRUE(File->ReadAll("SkupMaj", all));
  EXPECT_TRUE(all.empty());
}

TEST_F(PECodes, WritesModifiesDeletesAndClears) {
  // Modify of a missing key writes nothing and is true.
  EXPECT_TRUE(File->Modify({"KodPohybu", "Kód pohybu", 50, "150", "150"}));
  EXPECT_FALSE(File->Exists("KodPohybu", 50));
  EXPECT_TRUE(File->Modify({"KodPohybu", "Kód pohybu", 7, "101", "101;12;x;Nákup"}));
  EXPECT_EQ(File->Content("KodPohybu", 7, ""), "101;12;x;Nákup");
  EXPECT_TRUE(File->Replace("KodPohybu", "Kód pohybu", 9, "obsah"));
  TPECodeFileRec r;
  ASSERT_TRUE(File->Read("KodPohybu", 9, r));
  EXPECT_EQ(r.Code, "");
  EXPECT_FALSE(File->Delete("KodPohybu", 99));
  EXPECT_TRUE(File->Delete("KodPohybu", 9));
  EXPECT_TRUE(File->Clear("KodPohybu"));
  EXPECT_FALSE(File->Exists("KodPohybu", 7));
  EXPECT_TRUE(File->Exists("TypDokl", 1));
  EXPECT_TRUE(File->Lock());
  EXPECT_TRUE(File->Add("SkupMaj", "Skupina majetku", 1, "1", "1;Pozemky"));
  File->Unlock();
  EXPECT_TRUE(File->Exists("SkupMaj", 1));
}

TEST_F(PECodes, CacheKeepsFoundCodesNewestFirstAndNeverAMissingOnesDefault) {
  EXPECT_EQ(File->Content("KodPohybu", 42, "první"), "první");
  EXPECT_EQ(File->Content("KodPohybu", 42, "druhé"), "druhé");
  EXPECT_TRUE(File->Cache().empty());
  EXPECT_EQ(File->Content("KodPohybu", 7, ""), "101;12;x;Příjem nákupem");
  ASSERT_EQ(File->Cache().size(), 1u);
  EXPECT_EQ(File->Cache().front().Number, 7);
  // Every write empties it.
  EXPECT_TRUE(File->Add("KodPohybu", "Kód pohybu", 42, "142", "nové"));
  EXPECT_TRUE(File->Cache().empty());
  EXPECT_EQ(File->Content("KodPohybu", 42, "první"), "nové");

  for (int i = 0; i < 101; ++i) File->CacheAdd({"L", "", i, "", std::to_string(i)});
  ASSERT_EQ(File->Cache().size(), TPECodeFile::CacheLimit);
  EXPECT_EQ(File->Cache().front().Number, 100);
}

TEST(PEContent, ColumnsOfACodesRow) {
  const struct {
    const char* Content;
    std::size_t Index;
    const char* Column;
  } cases[] = {{"a;b;c", 0, "a"}, {"a;b;c", 2, "c"}, {"a;b;c", 3, ""}, {"", 0, ""}, {"a;;c", 1, ""}, {" 12 ;x", 0, " 12 "}};
  for (const auto& c : cases) EXPECT_EQ(PEContentColumn(c.Content, c.Index), c.Column) << c.Content << " " << c.Index;
  EXPECT_EQ(PEContentAfterFirst("1;Pozemky;a"), "Pozemky;a");
  // The dialogs' text of a code, list by list: the code trimmed where the outside system pads it.
  const struct {
    const char* List;
    const char* Content;
    const char* Text;
  } texts[] = {{"KodPohybu", " 101 ;12;x;Příjem", "101 - Příjem"},  {"TypDokl", "12;Příjemka", "12 - Příjemka"},
               {"DruhMaj", "3;a;Stavby", "3 - Stavby"},          {"SkupMaj", " 1 ;Pozemky;x", "1 - Pozemky;x"},
               {"CzCC", "CZ1;a;Budovy", "CZ1 - Budovy"},         {"EvidStred", "x;S01;Správa", "S01 - Správa"},
               {"TypOdpisu", "4;2015;rovnoměrný", "4 - rovnoměrný"}, {"KodPohybu", "101", "101 - "},
               {"Jiný", "1;a", ""}};
  for (const auto& t : texts) EXPECT_EQ(PECodeComboText(t.List, t.Content), t.Text) << t.List;
  EXPECT_EQ(PEContentAfterFirst("1"), "");
}

class PEHistory : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    PEWorkFileHook() = [](TPEWorkFile& F) {
      F = {"DATA", "Zelen", ""};
      return true;
    };
    TJivError error;
    Ref<IPEHistoryFile> f = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), error);
    ASSERT_TRUE(f) << JivErrorText(error);
    File = f;
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    PEWorkFileHook() = nullptr;
    PEHistorySync() = TPEHistorySync{};
    TablesFixture::TearDown();
  }
  static TPEHistoryRec Row(const TGrfIdt& Idt, std::int32_t Order, std::uint8_t Type, const std::string& IdReq) {
    TPEHistoryRec r;
    r.Idt = Idt;
    r.Order = Order;
    r.PEType = Type;
    r.IdReq = IdReq;
    r.FinishDate = 46000;
    r.Tech_nazev = "Lípa srdčitá";
    r.Cena_poriz = 11000.5;
    r.Zb_Doba_Uziti = 12;
    r.Comment = "dlouhá poznámka";
    return r;
  }
  Ref<IPEHistoryFile> File;
  const TGrfIdt Tree{1, 30, 0, 15};
  TSilentModeScope Silent{true};
};

TEST_F(PEHistory, IsCreatedBesideTheWorkingTableAndKeepsEveryField) {
  EXPECT_EQ(File->FetchTableName(), "Zelen_HPE");
  EXPECT_EQ(File->FetchTableInfo().RecordSize, 213);
  EXPECT_EQ(File->FetchTableInfo().Version, TVersion(0x0102));
  TPEHistoryRec r = Row(Tree, 1, tpe_Prijem, "REQ-1");
  r.IC = "12345678";
  r.Klasifikace = "CZ-CC 2";
  r.Kod_pohybu = 101;
  r.KindTitleDeed2 = -4;
  r.Datum_zarazeni = 46001.25;
  r.CenaTransferu = 5000;
  ASSERT_TRUE(File->AddRec(r, true, true));
  TPEHistoryRec back;
  ASSERT_TRUE(File->ReadRec(Tree, 1, back, true));
  EXPECT_EQ(back.History.CreationTime, Asc->Time);
  EXPECT_EQ(back.History.CreationUser, 1u);
  r.History = back.History;
  EXPECT_EQ(back, r);
  ASSERT_EQ(Archive->Steps, std::vector<std::string>{"přidání do databáze historie PE"});
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_TRUE(File->ExistIdReq("REQ-1"));
  EXPECT_FALSE(File->ExistIdReq("REQ-2"));
  EXPECT_TRUE(File->ExistPEType(Tree, tpe_Prijem));
  EXPECT_FALSE(File->ExistPEType(Tree, tpe_Vydej));
}

TEST_F(PEHistory, OrdersOfAnObject) {
  std::uint8_t type = 9;
  EXPECT_EQ(File->NewOrder(Tree), 1);
  EXPECT_EQ(File->LastPEType_Order(Tree, type), 0);
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(File->DeleteRecs(Tree, true));
  EXPECT_TRUE(Archive->Entries.empty());
  ASSERT_TRUE(File->AddRec(Row(Tree, 1, tpe_Prijem, "a"), true, false));
  ASSERT_TRUE(File->AddRec(Row(Tree, 2, tpe_ZmenaCeny, "b"), true, false));
  // A neighbour's rows do not count.
  ASSERT_TRUE(File->AddRec(Row(TGrfIdt{1, 30, 0, 16}, 5, tpe_Vydej, "c"), true, false));
  EXPECT_EQ(File->NewOrder(Tree), 3);
  EXPECT_EQ(File->LastPEType_Order(Tree, type), 2);
  EXPECT_EQ(type, tpe_ZmenaCeny);
  std::int32_t order = 0;
  std::string error;
  EXPECT_TRUE(File->UniqueOrder(Tree, order, error));
  EXPECT_EQ(order, 3);
}

TEST_F(PEHistory, WriteAndDeleteRecordTheirArchiveEntries) {
  TPEHistoryRec r = Row(Tree, 1, tpe_Prijem, "a");
  ASSERT_TRUE(File->WriteRec(r, true));  // a new key is an addition
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  TPEHistoryRec first;
  ASSERT_TRUE(File->ReadRec(Tree, 1, first, false));
  r = first;
  r.Popis = "oprava";
  SysAdmin->User = 2;
  Asc->Time = 46100;
  ASSERT_TRUE(File->WriteRec(r, true));
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(Archive->Entries[1].HasOld);
  EXPECT_TRUE(Archive->Entries[1].HasNew);
  TPEHistoryRec back;
  ASSERT_TRUE(File->ReadRec(Tree, 1, back, false));
  EXPECT_EQ(back.Popis, "oprava");
  // The first creation stays; the change is stamped.
  EXPECT_EQ(back.History.CreationUser, 1u);
  EXPECT_EQ(back.History.CreationTime, first.History.CreationTime);
  EXPECT_EQ(back.History.UpdateUser, 2u);
  EXPECT_EQ(back.History.UpdateTime, 46100);

  EXPECT_FALSE(File->DeleteRec(Row(Tree, 7, 0, ""), true));
  EXPECT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(File->DeleteRec(back, true));
  ASSERT_EQ(Archive->Entries.size(), 3u);
  EXPECT_TRUE(Archive->Entries[2].HasOld);
  EXPECT_FALSE(Archive->Entries[2].HasNew);
  EXPECT_EQ(Archive->Steps.back(), "vymazání z databáze historie PE");
  EXPECT_TRUE(Archive->Outside.empty());

  ASSERT_TRUE(File->AddRec(Row(Tree, 1, 0, "x"), true, false));
  ASSERT_TRUE(File->AddRec(Row(Tree, 2, 2, "y"), true, false));
  Archive->MemoryBegin("hromadně", {}, 0, 0);
  EXPECT_TRUE(File->DeleteRecs(Tree, true));
  Archive->MemoryEnd();
  EXPECT_EQ(File->NewOrder(Tree), 1);
  EXPECT_EQ(Archive->Entries.size(), 5u);
}

TEST_F(PEHistory, UniqueOrderTakesTheServersNumberAndSkipsOnesAnotherClientWrote) {
  int asked = 0;
  PEHistorySync().TableExists = [](const std::string&, const std::string& T, bool& Exists, std::string&) {
    Exists = T == "Zelen_HPE";
    return true;
  };
  PEHistorySync().TableAccess = [](const std::string&, const std::string&, std::string&) { return true; };
  // The server hands out 1 each time, as a server that another client had asked before would
  // hand out a number already written.
  PEHistorySync().UniqueNumber = [&](const std::string& Key, std::int32_t Minimum, std::int32_t& Number,
                                     std::string&) {
    ++asked;
    EXPECT_EQ(Key, "Zelen_HPE\\" + GrfIdtText(Tree));
    EXPECT_GE(Minimum, 1);
    Number = 1;
    return true;
  };
  std::string error;
  TPEHistoryRec a = Row(Tree, 0, tpe_Prijem, "a"), b = Row(Tree, 0, tpe_ZmenaCeny, "b");
  ASSERT_TRUE(File->AddRecUnique(a, true, true, error)) << error;
  ASSERT_TRUE(File->AddRecUnique(b, true, true, error)) << error;
  EXPECT_EQ(a.Order, 1);
  EXPECT_EQ(b.Order, 2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(File->ReadRecs(Tree).size(), 2u);

  PEHistorySync().TableAccess = [](const std::string&, const std::string&, std::string& E) {
    E = "Tabulka je jen pro čtení";
    return false;
  };
  TPEHistoryRec c = Row(Tree, 0, tpe_ZmenaCeny, "c");
  EXPECT_FALSE(File->AddRecUnique(c, true, true, error));
  EXPECT_EQ(error, "Tabulka je jen pro čtení");
  EXPECT_EQ(File->ReadRecs(Tree).size(), 2u);
}

TEST_F(PEHistory, DisplayTextsOfCodedColumns) {
  ASSERT_TRUE(File->AddRec(Row(Tree, 1, tpe_TechZh, "a"), true, false));
  ASSERT_TRUE(File->AddRec(Row(Tree, 2, 7, "b"), true, false));
  Ref<IjivDataSource> ds = File->FetchDataSource();
  ASSERT_TRUE(ds);
  std::vector<std::string> types;
  File->ReadRecords(pmNone, "", "", false, rdForward, [&](const void* Rec) {
    types.push_back(ds->GetValueAsString(Rec, "PEType"));
    return true;
  });
  EXPECT_EQ(types, (std::vector<std::string>{"Technické zhodnocení", "7"}));
}

TEST(PEHistoryKeys, LockKeyAndRowText) {
  EXPECT_EQ(PEHistoryLockKey(TGrfIdt{1, 20, 0, 15}, 2), StrElfHash("1\\20\\0\\15\\2"));
  EXPECT_NE(PEHistoryLockKey(TGrfIdt{1, 20, 0, 15}, 2), PEHistoryLockKey(TGrfIdt{1, 20, 0, 15}, 3));
  EXPECT_EQ(PETypeText(2), "Změna ceny");
  EXPECT_EQ(PETypeText(9), "9");
}

}  // namespace
}  // namespace korvi
