// The link table of the DGN imports on the engine: its fields (the identifier's four, then the
// external table's, a name already there left out), its identity and index, the restructuring
// when the external table gained a field, and the record operations by the identifier key.

#include <gtest/gtest.h>

#include <vector>

#include "dbaccess/T_JIV.h"
#include "exchange/S_DgnLinkDbFile.h"
#include "exchange/tests/ExchangeTestKit.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;

class DgnLinkDb : public ExchangeFixture {
protected:
  Ref<IDgnLinkDbFile> Open(const TjivFields& User, const std::string& Table = "Cil_BUDOVY") {
    TJivError e;
    Ref<IDgnLinkDbFile> f = TDgnLinkDbFile::Open("eng", "DATA", e, true, User, Table);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // A record buffer of the table, nulled by the table when it goes.
  struct TRec {
    explicit TRec(const Ref<IDgnLinkDbFile>& F) : File(F), Buf(F->RecordSize(), 0) {}
    ~TRec() { File->RecordNull(Buf.data()); }
    void* Data() { return Buf.data(); }
    void Set(const std::string& Field, const TjivValue& V) { File->FetchDataSource()->SetValue(Buf.data(), Field, V); }
    TjivValue Get(const std::string& Field) { return File->FetchDataSource()->GetTrueValue(Buf.data(), Field); }
    void SetIdt(const TGrfIdt& I) {
      Set("Kind", TjivValue(static_cast<std::int64_t>(I.Kind)));
      Set("Level", TjivValue(static_cast<std::int64_t>(I.Level)));
      Set("Specif", TjivValue(static_cast<std::int64_t>(I.Specif)));
      Set("Number", TjivValue(static_cast<std::int64_t>(I.Number)));
    }
    Ref<IDgnLinkDbFile> File;
    std::vector<std::uint8_t> Buf;
  };
  static std::vector<std::string> FieldNames(const Ref<IDgnLinkDbFile>& F) {
    std::vector<std::string> r;
    const Ref<IjivDataSource> d = F->FetchDataSource();
    for (int i = 0; i < d->GetFieldCount(); ++i) r.push_back(d->GetField(i).Name);
    return r;
  }
  const TjivFields User = MakeJivFields({
      TjivField::Make("kind", "", jivAnsiString, 10, fmData, ""),
      TjivField::Make("NAZEV", "", jivAnsiString, 20, fmData, ""),
      TjivField::Make("NUMBER", "", jivInt32, 0, fmData, ""),
      TjivField::Make("PLOCHA", "", jivDouble, 0, fmData, ""),
  });
};

TEST_F(DgnLinkDb, TheIdentifiersFieldsComeFirstAndAUserFieldOfTheirNameIsLeftOut) {
  Asc->Owner = 77;
  Asc->Name = "KORVI";
  Ref<IDgnLinkDbFile> f = Open(User);
  ASSERT_TRUE(f);
  EXPECT_EQ(FieldNames(f), (std::vector<std::string>{"Kind", "Level", "Specif", "Number", "NAZEV", "PLOCHA"}));
  const Ref<IjivDataSource> d = f->FetchDataSource();
  const std::vector<TjivFieldType> types{jivByte, jivWord16, jivInt32, jivInt32};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d->GetField(i).DataType, types[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(d->GetField(i).Mode, fmData) << i;
  }
  const TjivTableInfo info = f->FetchTableInfo();
  EXPECT_EQ(info.FileType, ftExternalDatabase);
  EXPECT_EQ(static_cast<int>(info.FileType), 49);
  EXPECT_EQ(info.Version.Major, 1);
  EXPECT_EQ(info.Version.Minor, 0);
  EXPECT_EQ(info.Owner, 77u);
  EXPECT_EQ(info.AppName, "KORVI");
  EXPECT_EQ(d->GetActiveIndex(), "Idt");
  const TjivIndex idt = d->GetIndex(d->IndexIndex("Idt"));
  EXPECT_EQ(idt.Definition, "Kind;Level;Specif;Number");
  EXPECT_EQ(idt.Caption, "Číslo");
  EXPECT_TRUE(idt.Primary);
  EXPECT_TRUE(idt.Unique);
}

TEST_F(DgnLinkDb, ATableOfFewerUserFieldsIsRestructuredAndKeepsItsRows) {
  {
    Ref<IDgnLinkDbFile> f = Open({TjivField::Make("NAZEV", "", jivAnsiString, 20, fmData, "")});
    ASSERT_TRUE(f);
    TRec r(f);
    r.SetIdt(TGrfIdt::Make(2, 5, 0, 41));
    r.Set("NAZEV", TjivValue(std::string("Škola")));
    ASSERT_TRUE(f->RecordWrite(r.Data()));
    f->Close();
  }
  Ref<IDgnLinkDbFile> f = Open(User);
  ASSERT_TRUE(f);
  EXPECT_EQ(FieldNames(f), (std::vector<std::string>{"Kind", "Level", "Specif", "Number", "NAZEV", "PLOCHA"}));
  ASSERT_TRUE(f->RecordExist(TGrfIdt::Make(2, 5, 0, 41)));
  TRec r(f);
  ASSERT_TRUE(f->RecordRead(r.Data()));
  EXPECT_EQ(r.Get("NAZEV").AsString(), "Škola");
  EXPECT_EQ(f->RecordCount(), 1u);
}

TEST_F(DgnLinkDb, AWriteChangesTheRowOfItsKeyAndAddsARowOfANewKey) {
  Ref<IDgnLinkDbFile> f = Open(User);
  ASSERT_TRUE(f);
  const TGrfIdt a = TGrfIdt::Make(2, 5, 0, 41), b = TGrfIdt::Make(2, 5, 0, 42);
  {
    TRec r(f);
    r.SetIdt(a);
    r.Set("NAZEV", TjivValue(std::string("první")));
    r.Set("PLOCHA", TjivValue(12.5));
    ASSERT_TRUE(f->RecordWrite(r.Data()));
    r.Set("NAZEV", TjivValue(std::string("změněný")));
    ASSERT_TRUE(f->RecordWrite(r.Data()));
  }
  EXPECT_EQ(f->RecordCount(), 1u) << "the second write of the same key changes its row";
  EXPECT_FALSE(f->RecordExist(b));
  {
    TRec r(f);
    r.SetIdt(b);
    r.Set("NAZEV", TjivValue(std::string("druhý")));
    ASSERT_TRUE(f->RecordWrite(r.Data()));
  }
  EXPECT_EQ(f->RecordCount(), 2u);
  struct TCase {
    TGrfIdt Idt;
    const char* Name;
    double Area;
  };
  for (const TCase& c : {TCase{a, "změněný", 12.5}, TCase{b, "druhý", 0}}) {
    ASSERT_TRUE(f->RecordExist(c.Idt)) << c.Name;
    TRec r(f);
    ASSERT_TRUE(f->RecordRead(r.Data()));
    EXPECT_EQ(r.Get("Number").AsInteger(), c.Idt.Number);
    EXPECT_EQ(r.Get("NAZEV").AsString(), c.Name);
    const TjivValue area = r.Get("PLOCHA");
    EXPECT_DOUBLE_EQ(area.IsNull() || area.IsEmpty() ? 0 : area.AsDouble(), c.Area) << c.Name;
  }
  // Another specif or level is another key.
  EXPECT_FALSE(f->RecordExist(TGrfIdt::Make(2, 5, 1, 41)));
  EXPECT_FALSE(f->RecordExist(TGrfIdt::Make(2, 6, 0, 41)));
  EXPECT_TRUE(f->Clear());
  EXPECT_EQ(f->RecordCount(), 0u);
  EXPECT_FALSE(f->RecordExist(a));
}

TEST_F(DgnLinkDb, ABufferIsSoughtByTheActiveIndexAndNotAtAllWithoutOne) {
  Ref<IDgnLinkDbFile> f = Open(User);
  ASSERT_TRUE(f);
  TRec r(f);
  r.SetIdt(TGrfIdt::Make(2, 5, 0, 41));
  ASSERT_TRUE(f->RecordWrite(r.Data()));
  EXPECT_TRUE(f->RecordExist(static_cast<const void*>(r.Data())));
  f->FetchDataSource()->SetActiveIndex("");
  EXPECT_FALSE(f->RecordExist(static_cast<const void*>(r.Data())));
  // The identifier's seek makes its index active again.
  EXPECT_TRUE(f->RecordExist(TGrfIdt::Make(2, 5, 0, 41)));
  EXPECT_TRUE(f->RecordExist(static_cast<const void*>(r.Data())));
}

TEST_F(DgnLinkDb, ATableThatCannotBeOpenedIsAnErrorNotAnException) {
  for (const auto& [session, database] : {std::pair<std::string, std::string>{"eng", "NENI"}, {"nikde", "DATA"}}) {
    TJivError e;
    Ref<IDgnLinkDbFile> f;
    EXPECT_NO_THROW(f = TDgnLinkDbFile::Open(session, database, e, true, User, "Cil_BUDOVY")) << session << database;
    EXPECT_FALSE(f) << session << "/" << database;
    EXPECT_FALSE(e == EmptyJivError) << session << "/" << database;
  }
}

}  // namespace
}  // namespace korvi
