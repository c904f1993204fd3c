// The database part of a graphic file on the embedded engine: records by identity with their
// change-archive steps, ranges, the street of a record, selections, and the documents column
// through the document-link table of the graphic file (a test double).

#include <gtest/gtest.h>

#include <map>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_DbFile.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TTestDocLinks : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  bool AnyDoc(const TGrfIdt& Idt) override { return CountDocs(Idt) > 0; }
  int CountDocs(const TGrfIdt& Idt) override { return static_cast<int>(DocCaptions(Idt).size()); }
  std::vector<std::string> DocCaptions(const TGrfIdt& Idt) override {
    const auto it = Docs.find(Idt.Number);
    return it == Docs.end() ? std::vector<std::string>{} : it->second;
  }
  bool DeleteDocLinks(const TGrfIdt& Idt) override { return Docs.erase(Idt.Number) > 0; }
  bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  std::map<std::int32_t, std::vector<std::string>> Docs;
};

TWizardField Column(const char* Name, TWizardDataType Type) {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  return f;
}

class DbFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    SetDocumentLinkAttach([this](const std::string& Session, const std::string& Db, const std::string& Pwd,
                                 const std::string& Table) -> Ref<IDocumentLinkFile> {
      Attached.push_back(Db + "->" + Table);
      return Links;
    });
    TJivError e;
    F = TDbFile::Open("DATA", "Zelen", "Zelen_Stromy", "", Fields, Indices, Wizards, TVersion(0x0102), 23, true, e);
    ASSERT_TRUE(F) << e.ToString();
    T = F->FetchDataSource();
  }
  void TearDown() override {
    T = nullptr;
    F = nullptr;
    SetDocumentLinkAttach(nullptr);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Put(std::int32_t Number, const std::string& Name, std::int32_t Street) {
    vizertest::TRec r(T);
    SetDbRecIdt(r.data(), TGrfIdt::Make(3, 2, 0, Number));
    r.Set("Name", Name);
    r.Set("Street", Street);
    r.Set("Street2", Street + 1000);
    ASSERT_TRUE(F->Write(r.data()));
  }

  const TjivFields Fields = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
      TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Název"),
      TjivField::Make("Street", "", jivInt32, 0, fmData, "Ulice"),
      TjivField::Make("Street2", "", jivInt32, 0, fmData, "Ulice 2"),
      TjivField::Make("Docs", "", jivInt32, 0, fmCalculated, "Dokumenty"),
  });
  const TjivIndices Indices = MakeJivIndices({
      TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
  });
  const TWizardFields Wizards{Column("Kind", wtGrfKind),   Column("Level", wtUnchanged),
                              Column("Specif", wtUnchanged), Column("Number", wtUnchanged),
                              Column("Name", wtUnchanged),   Column("Street", wtStreet),
                              Column("Street2", wtStreetNumber), Column("Docs", wtDocuments)};
  Ref<TTestDocLinks> Links = MakeRef<TTestDocLinks>();
  std::vector<std::string> Attached;
  Ref<IDbFile> F;
  Ref<IjivDataSource> T;
};

TEST_F(DbFile, RecordsAreWrittenByIdentityAndArchivedOnlyWhenTheyChanged) {
  EXPECT_EQ(Attached, (std::vector<std::string>{"DATA->Zelen_Doc"}));
  Put(1, "Lipa", 10);
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  Put(1, "Javor", 11);
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(Archive->Entries[1].HasOld);
  EXPECT_NE(Archive->Entries[1].OldXml.find("Lipa"), std::string::npos);
  EXPECT_EQ(F->RecordCount(), 1u);

  vizertest::TRec r(T);
  ASSERT_TRUE(F->Read(TGrfIdt::Make(3, 2, 0, 1), r.data(), true));
  EXPECT_EQ(r.Get("Name").AsString(), "Javor");
  // The street is the later of the two street columns.
  EXPECT_EQ(dynamic_cast<TDbFile&>(*F).RecordStreet(r.data()), 1011);
  EXPECT_NE(F->ReadXml(TGrfIdt::Make(3, 2, 0, 1)).find("Javor"), std::string::npos);

  vizertest::TRec missing(T);
  EXPECT_FALSE(F->Read(TGrfIdt::Make(3, 2, 0, 9), missing.data(), true));
  EXPECT_EQ(std::vector<std::uint8_t>(missing.data(), missing.data() + T->GetRecordSize()),
            std::vector<std::uint8_t>(static_cast<std::size_t>(T->GetRecordSize()), 0));
  EXPECT_FALSE(F->Delete(TGrfIdt::Make(3, 2, 0, 9)));
  EXPECT_EQ(Archive->Entries.size(), 2u) << "a failed delete leaves no archive step";
  EXPECT_TRUE(F->Delete(TGrfIdt::Make(3, 2, 0, 1)));
  EXPECT_EQ(Archive->Entries.size(), 3u);
  EXPECT_FALSE(F->Exists(TGrfIdt::Make(3, 2, 0, 1)));
}

TEST_F(DbFile, RangesSelectionsAndTheDocumentsColumn) {
  for (int i = 1; i <= 5; ++i) Put(i, "Strom " + std::to_string(i), 0);
  Links->Docs[2] = {"Foto", "Posudek"};
  vizertest::TRec r(T);
  ASSERT_TRUE(F->Read(TGrfIdt::Make(3, 2, 0, 2), r.data(), false));
  EXPECT_EQ(T->GetValue(r.data(), "Docs").AsInteger(), 2);
  EXPECT_EQ(T->GetValue(r.data(), "Number").AsInteger(), 2);

  // A selection table of the same database: the records of its objects.
  Ref<IjivTable> sel = Open("_SAVE_Zelen_vyber", MakeJivFields({
                                                     TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
                                                     TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
                                                     TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
                                                     TjivField::Make("Number", "", jivInt32, 0, fmData, ""),
                                                 }));
  ASSERT_TRUE(sel);
  for (int n : {2, 4, 7}) {
    vizertest::TRec s(sel);
    SetDbRecIdt(s.data(), TGrfIdt::Make(3, 2, 0, n));
    ASSERT_TRUE(sel->RecordAdd(s.data()));
  }
  sel->Close();
  EXPECT_EQ(F->RecordCountSel("_SAVE_Zelen_vyber"), 2);
  EXPECT_EQ(F->RecordCountSel("_SAVE_Zelen_neni"), 0);

  EXPECT_TRUE(F->ClearRange(TGrfIdt::Make(3, 2, 0, 2), TGrfIdt::Make(3, 2, 0, 4)));
  EXPECT_EQ(F->RecordCount(), 2u);
  EXPECT_TRUE(F->Exists(TGrfIdt::Make(3, 2, 0, 1)));
  EXPECT_TRUE(F->Exists(TGrfIdt::Make(3, 2, 0, 5)));
}

}  // namespace
}  // namespace korvi
