// The dBase back end through the same calls as every back end: databases over folders, table
// names, creating, reading and writing every field type, navigation, bookmarks, filters,
// locate, deletion, locks, code pages and table copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "base/R_Log.h"
#include "dbaccess/tests/DbfTestUtils.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

using namespace korvi;
using namespace korvi::dbftest;
namespace fs = std::filesystem;

namespace {

TjivFields AllDbfTypes() {
  return MakeJivFields({
      TjivField::Make("Bool", "", jivBoolean, 0, fmData, "Logická"),
      TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""),
      TjivField::Make("Word32", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Int8", "", jivInt8, 0, fmData, ""),
      TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
      TjivField::Make("Int32", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Calc", "", jivUniString, 0, fmCalculated, ""),
      TjivField::Make("Int64", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Single", "", jivSingle, 0, fmData, ""),
      TjivField::Make("Double", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Extended", "", jivExtended, 0, fmData, ""),
      TjivField::Make("Date", "", jivDate, 0, fmData, ""),
      TjivField::Make("Time", "", jivTime, 0, fmData, ""),
      TjivField::Make("DateTime", "", jivDateTime, 0, fmData, ""),
      TjivField::Make("UniStr", "", jivUniString, 20, fmData, "Název"),
      TjivField::Make("AnsiStr", "", jivAnsiString, 20, fmData, ""),
      TjivField::Make("UniText", "", jivUniText, 0, fmData, ""),
      TjivField::Make("AnsiText", "", jivAnsiText, 0, fmData, ""),
  });
}

class DbfTest : public DbfFixture {
protected:
  Ref<IjivTable> Open(const std::string& name, const TjivFields& fields = AllDbfTypes(),
                      TjivTableOpenOptions options = {}) {
    return Mgr->TableOpen("dbf", "DATA", name, "", fields, {}, EmptyJivTableInfo, options, nullptr, nullptr);
  }
  // Adds a record of the all-types table through a record buffer.
  void AddRow(const Ref<IjivTable>& t, int i) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->SetValue(rec.data(), "Bool", TjivValue(i % 2 == 0));
    t->SetValue(rec.data(), "Byte", TjivValue(200 + i));
    t->SetValue(rec.data(), "Word16", TjivValue(60000 + i));
    t->SetValue(rec.data(), "Word32", TjivValue(4000000000LL + i));
    t->SetValue(rec.data(), "Int8", TjivValue(-100 - i));
    t->SetValue(rec.data(), "Int16", TjivValue(-30000 - i));
    t->SetValue(rec.data(), "Int32", TjivValue(-2000000000 - i));
    t->SetValue(rec.data(), "Int64", TjivValue(-9000000000000000000LL + i));
    t->SetValue(rec.data(), "Single", TjivValue(1.5 + i));
    t->SetValue(rec.data(), "Double", TjivValue(0.1 + i));
    t->SetValue(rec.data(), "Extended", TjivValue(-1234.0625 * (i + 1)));
    t->SetValue(rec.data(), "Date", TjivValue::FromDate(EncodeDate(2024, 3, 5 + i)));
    t->SetValue(rec.data(), "Time", TjivValue::FromDate(EncodeTime(8, 7, 6 + i, 0)));
    t->SetValue(rec.data(), "DateTime", TjivValue::FromDate(EncodeDateTime(1999, 12, 31, 23, 59, 58 - i, 0)));
    t->SetValue(rec.data(), "UniStr", TjivValue("Žluťoučký kůň " + std::to_string(i)));
    t->SetValue(rec.data(), "AnsiStr", TjivValue("Řeřicha"));
    t->SetValue(rec.data(), "UniText", TjivValue("první řádek\r\ndruhý řádek " + std::to_string(i)));
    t->SetValue(rec.data(), "AnsiText", TjivValue(std::string(700, 'x')));  // longer than a memo block
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
    t->RecordNull(rec.data());
  }
};

}  // namespace

TEST_F(DbfTest, OpeningAMissingTableCreatesItsFile) {
  Ref<IjivTable> t = Open("T");
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_TRUE(t->GetStateOptions().Contains(soCreated));
  EXPECT_TRUE(fs::exists(File("T.dbf")));
  EXPECT_TRUE(fs::exists(File("T.dbt")));  // it has memo fields
  TStringList tables;
  Mgr->TableList("dbf", "DATA", tables);
  EXPECT_EQ(tables.Text(), "T.dbf\r\n");
  // The calculated field is not stored; the others keep the order of the definitions.
  EXPECT_EQ(t->GetFieldCount(), 18);
  EXPECT_EQ(t->FieldIndex("Calc"), -1);
  EXPECT_EQ(t->GetField(7).Name, "Int64");
  EXPECT_EQ(t->GetField(14).Caption, "Název");
  EXPECT_EQ(t->GetRecordSize(), JivFieldsDataSize(AllDbfTypes()));

  // Without any definitions a missing table is not made.
  EXPECT_FALSE(Mgr->TableOpen("dbf", "DATA", "Nothing", ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
  EXPECT_FALSE(fs::exists(File("Nothing.dbf")));
  // A table name keeps its own extension replaced.
  ASSERT_TRUE(Mgr->TableCreate("dbf", "DATA", "export.txt", "", AllDbfTypes(), {}, EmptyJivTableInfo, false, ""));
  EXPECT_TRUE(fs::exists(File("export.dbf")));
  EXPECT_TRUE(Mgr->TableExists("dbf", "DATA", "export"));
}

TEST_F(DbfTest, DatabasesAreFolders) {
  EXPECT_FALSE(Session->DatabaseCreate("data", {TVariant(Folder)}));
  EXPECT_EQ(Session->LastError().Number, jivDbInvalidName);
  EXPECT_FALSE(Session->DatabaseCreate("X", {}));
  EXPECT_EQ(Session->LastError().Number, jivError);
  EXPECT_FALSE(Session->DatabaseCreate("X", {TVariant(Folder + "/none")}));
  EXPECT_EQ(Session->LastError().Number, jivConnInvalidParams);
  EXPECT_FALSE(Session->DatabaseCreate("X", {TVariant(std::string())}));
  EXPECT_TRUE(Session->DatabaseExists("Data"));
  TStringList info;
  Session->DatabaseInfo("data", info);
  EXPECT_EQ(info.Values("Path"), Folder);
  TStringList list;
  Session->DatabaseList(list);
  EXPECT_EQ(list.Text(), "DATA\r\n");
  EXPECT_TRUE(Session->DatabaseDelete("nothing"));

  // A folder that was never registered opens by its path and registers itself.
  const std::string other = MakeTempFolder("other");
  ASSERT_TRUE(Mgr->TableCreate("dbf", other, "A", "", AllDbfTypes(), {}, EmptyJivTableInfo, false, ""))
      << Mgr->LastErrorStr();
  EXPECT_TRUE(fs::exists(other + "/A.dbf"));
  EXPECT_TRUE(Session->DatabaseExists(other));
  // A path that is no folder is an unknown database.
  EXPECT_FALSE(Session->DatabaseOpen(other + "/A.dbf"));
  EXPECT_EQ(Session->LastError().Number, jivDbUnknown);
  fs::remove_all(other);
}

TEST_F(DbfTest, TableNamesStayInsideTheFolder) {
  const std::string outside = Folder + "_outside";
  fs::create_directory(outside);
  for (const std::string& name : std::vector<std::string>{"../x", "..", "sub/x", "a\\b", "../" + fs::path(outside).filename().string() + "/evil",
                                 "/tmp/abs", "a..b", ""}) {
    EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", name, "", AllDbfTypes(), {}, EmptyJivTableInfo, true, "")) << name;
    EXPECT_EQ(Mgr->LastError().Number, jivTblInvalidName) << name;
    EXPECT_FALSE(Open(name)) << name;
    EXPECT_EQ(Mgr->LastError().Number, jivTblInvalidName) << name;
    EXPECT_FALSE(Mgr->TableExists("dbf", "DATA", name));
    EXPECT_FALSE(Mgr->TableDelete("dbf", "DATA", name));
    EXPECT_FALSE(Session->ValidTableName(name)) << name;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_empty(Folder));
  EXPECT_TRUE(Session->ValidTableName("Ulice 2024.dbf"));
  fs::remove_all(outside);
}

TEST_F(DbfTest, UnsupportedTypesAreRefused) {
  for (TjivFieldType t : {jivAutoInc, jivByteArray, jivBlob, jivPicture, jivUniChar, jivAnsiChar, jivUnknown}) {
    const TjivFields f = MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, ""),
                                        TjivField::Make("B", "", t, 4, fmData, "")});
    EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", "Bad", "", f, {}, EmptyJivTableInfo, true, ""));
    EXPECT_EQ(Mgr->LastError().Number, jivTblInvalidFieldDef);
    EXPECT_EQ(Mgr->LastError().Info, std::string("Datový typ ") + JivFieldTypeEnumName(t) + " není podporován");
  }
  // Names beyond ten characters, duplicates and strings beyond 254 are refused too.
  EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", "Bad", "", MakeJivFields({TjivField::Make("JmenoDelsiNez10", "", jivInt32, 0, fmData, "")}),
                                {}, EmptyJivTableInfo, true, ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblInvalidFieldDef);
  EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", "Bad", "", MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, ""), TjivField::Make("a", "", jivInt16, 0, fmData, "")}),
                                {}, EmptyJivTableInfo, true, ""));
  EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", "Bad", "", MakeJivFields({TjivField::Make("S", "", jivUniString, 300, fmData, "")}),
                                {}, EmptyJivTableInfo, true, ""));
  EXPECT_FALSE(fs::exists(File("Bad.dbf")));
  // An existing table is not overwritten without leave.
  ASSERT_TRUE(Open("T"));
  EXPECT_FALSE(Mgr->TableCreate("dbf", "DATA", "T", "", AllDbfTypes(), {}, EmptyJivTableInfo, false, ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblCreate);
}

TEST_F(DbfTest, EveryTypeRoundTripsThroughTheFile) {
  {
    Ref<IjivTable> t = Open("T");
    for (int i = 0; i < 3; ++i) AddRow(t, i);
  }
  Ref<IjivTable> t = Open("T");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRecordCount(), 3);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->First();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(t->RecordRead(rec.data(), true)) << i;
    void* r = rec.data();
    EXPECT_EQ(t->GetValue(r, "Bool").AsBoolean(), i % 2 == 0);
    EXPECT_EQ(t->GetValue(r, "Byte").AsInteger(), 200 + i);
    EXPECT_EQ(t->GetValue(r, "Word16").AsInteger(), 60000 + i);
    EXPECT_EQ(t->GetValue(r, "Word32").AsInt64(), 4000000000LL + i);
    EXPECT_EQ(t->GetValue(r, "Int8").AsInteger(), -100 - i);
    EXPECT_EQ(t->GetValue(r, "Int16").AsInteger(), -30000 - i);
    EXPECT_EQ(t->GetValue(r, "Int32").AsInteger(), -2000000000 - i);
    EXPECT_EQ(t->GetValue(r, "Int64").AsInt64(), -9000000000000000000LL + i);
    EXPECT_DOUBLE_EQ(t->GetValue(r, "Single").AsDouble(), 1.5 + i);
    EXPECT_DOUBLE_EQ(t->GetValue(r, "Double").AsDouble(), 0.1 + i);
    EXPECT_DOUBLE_EQ(t->GetValue(r, "Extended").AsDouble(), -1234.0625 * (i + 1));
    EXPECT_DOUBLE_EQ(t->GetValue(r, "Date").AsDateTime(), EncodeDate(2024, 3, 5 + i));
    EXPECT_NEAR(t->GetValue(r, "Time").AsDateTime(), EncodeTime(8, 7, 6 + i, 0), 1e-8);
    EXPECT_NEAR(t->GetValue(r, "DateTime").AsDateTime(), EncodeDateTime(1999, 12, 31, 23, 59, 58 - i, 0), 1e-8);
    EXPECT_EQ(t->GetValue(r, "UniStr").AsString(), "Žluťoučký kůň " + std::to_string(i));
    EXPECT_EQ(t->GetValue(r, "AnsiStr").AsString(), "Řeřicha");
    EXPECT_EQ(t->GetValue(r, "UniText").AsString(), "první řádek\r\ndruhý řádek " + std::to_string(i));
    EXPECT_EQ(t->GetValue(r, "AnsiText").AsString(), std::string(700, 'x'));
    // The current record answers the same without a buffer.
    EXPECT_EQ(t->GetValue(nullptr, "UniStr").AsString(), "Žluťoučký kůň " + std::to_string(i));
    EXPECT_EQ(t->GetValueAsString(nullptr, "Date"), Format("%.2d.03.2024", 5 + i));
    if (i < 2) {
      EXPECT_TRUE(t->Next());
    }
  }
  t->RecordNull(rec.data());

  // Opened without definitions the file's own kinds show.
  Ref<IjivTable> raw = Mgr->TableOpen("dbf", "DATA", "T", "");
  ASSERT_TRUE(raw);
  struct TCase {
    const char* Name;
    TjivFieldType Type;
  } cases[] = {{"Bool", jivBoolean},    {"Byte", jivInt32},    {"Int16", jivInt32},   {"Int32", jivInt64},
               {"Int64", jivDouble},    {"Double", jivDouble}, {"Date", jivDate},     {"Time", jivUniString},
               {"DateTime", jivUniString}, {"UniStr", jivUniString}, {"UniText", jivUniText}};
  for (const auto& c : cases) {
    const int f = raw->FieldIndex(c.Name);
    ASSERT_GE(f, 0) << c.Name;
    EXPECT_EQ(raw->GetField(f).DataType, c.Type) << c.Name;
  }
  EXPECT_EQ(raw->GetField(raw->FieldIndex("UniStr")).DataSize, 20);
  raw->First();
  EXPECT_EQ(raw->GetValue(nullptr, "DateTime").AsString(), "1999-12-31 23:59:58");
  EXPECT_EQ(raw->GetValue(nullptr, "Int64").AsDouble(), -9e18);
}

TEST_F(DbfTest, PendingValuesWriteTheCurrentRecord) {
  Ref<IjivTable> t = Open("T");
  const int name = t->FieldIndex("UniStr"), num = t->FieldIndex("Int32"), date = t->FieldIndex("Date");
  // Nothing set: nothing written.
  EXPECT_FALSE(t->RecordAdd(nullptr));
  EXPECT_EQ(t->LastError().Number, jivTblCannotWriteRecord);
  EXPECT_EQ(t->GetRecordCount(), 0);

  t->SetValue(nullptr, name, TjivValue("první"));
  t->SetValue(nullptr, num, TjivValue(5));
  t->SetValue(nullptr, date, TjivValue::FromDate(0));  // a zero date leaves the field empty
  EXPECT_THROW(t->SetValue(nullptr, name, TjivValue("znovu")), EjivException);
  ASSERT_TRUE(t->RecordAdd(nullptr)) << t->LastErrorStr();
  EXPECT_EQ(t->GetRecordCount(), 1);
  EXPECT_EQ(t->GetValue(nullptr, name).AsString(), "první");
  EXPECT_TRUE(t->GetValue(nullptr, date).IsNull());

  t->SetValue(nullptr, num, TjivValue(6));
  ASSERT_TRUE(t->RecordModify(nullptr, true));
  EXPECT_EQ(t->GetValue(nullptr, num).AsInteger(), 6);
  EXPECT_EQ(t->GetValue(nullptr, name).AsString(), "první");  // untouched fields stay

  // A value that does not fit its field is refused and the record is not written.
  t->SetValue(nullptr, t->FieldIndex("Byte"), TjivValue(1234567));
  EXPECT_FALSE(t->RecordAdd(nullptr));
  EXPECT_EQ(t->LastError().Number, jivTblCannotWriteRecord);
  EXPECT_EQ(t->GetRecordCount(), 1);
  t->Close();

  // The date field of the record holds blanks in the file.
  const std::string bytes = ReadFileBytes(File("T.dbf"));
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  // Offset of the date field: flag, L1, N5, N5, N20, N6, N6, N11, N20, N20, N20, N20.
  const std::size_t dateAt = header + 1 + 1 + 5 + 5 + 20 + 6 + 6 + 11 + 20 + 20 + 20 + 20;
  EXPECT_EQ(bytes.substr(dateAt, 8), "        ");
}

TEST_F(DbfTest, NavigationBookmarksAndLocate) {
  const TjivFields f = MakeJivFields({TjivField::Make("Ulice", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Cislo", "", jivInt32, 0, fmData, "")});
  Ref<IjivTable> t = Open("Adresy", f);
  const char* streets[] = {"Nová", "Nádražní", "Novákova", "Staré náměstí", "Nová"};
  for (int i = 0; i < 5; ++i) {
    t->SetValue(nullptr, 0, TjivValue(streets[i]));
    t->SetValue(nullptr, 1, TjivValue(i + 1));
    ASSERT_TRUE(t->RecordAdd(nullptr));
  }
  t->First();
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 1);
  EXPECT_FALSE(t->Prior());
  EXPECT_EQ(t->LastError().Number, jivTblBof);
  EXPECT_TRUE(t->Next());  // from before the first record onto it
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 1);
  t->Last();
  EXPECT_FALSE(t->Next());
  EXPECT_EQ(t->LastError().Number, jivTblEof);
  EXPECT_FALSE(t->RecordRead(nullptr, true));
  EXPECT_EQ(t->LastError().Number, jivTblNoRecord);
  EXPECT_TRUE(t->Prior());
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 5);
  t->First();
  EXPECT_TRUE(t->Move(3));
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 4);
  EXPECT_FALSE(t->Move(5));

  t->First();
  t->Next();
  TBytes mark;
  ASSERT_TRUE(t->GetBookmark(mark));
  EXPECT_EQ(static_cast<int>(mark.size()), t->GetBookmarkSize());
  t->Last();
  ASSERT_TRUE(t->SetToBookmark(mark));
  EXPECT_EQ(t->GetValue(nullptr, 0).AsString(), "Nádražní");
  EXPECT_FALSE(t->SetToBookmark(TBytes{99, 0, 0, 0}));
  EXPECT_FALSE(t->SetToBookmark(TBytes{1}));

  // One field: whole values only; two fields: beginnings of texts match.
  EXPECT_FALSE(t->Locate({"Ulice"}, {TjivValue("Nov")}, false));
  ASSERT_TRUE(t->Locate({"ulice"}, {TjivValue("NOVÁKOVA")}, false));
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 3);
  EXPECT_FALSE(t->Locate({"Ulice"}, {TjivValue("NOVÁKOVA")}, true));
  ASSERT_TRUE(t->Locate({"Ulice", "Cislo"}, {TjivValue("Nov"), TjivValue(5)}, false));
  EXPECT_EQ(t->GetValue(nullptr, 0).AsString(), "Nová");
  EXPECT_FALSE(t->Locate({"Ulice"}, {}, false));
  EXPECT_FALSE(t->Locate({"Nic"}, {TjivValue(1)}, false));

  // What the back end does not have is reported as not supported.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  EXPECT_FALSE(t->Seek(rec.data(), true, 0, rdForward));
  EXPECT_EQ(t->LastError().Number, jivNotSupported);
  EXPECT_FALSE(t->RangeApplyF({TjivValue(1)}, {TjivValue(2)}));
  EXPECT_EQ(t->LastError().Number, jivNotSupported);
  EXPECT_FALSE(t->RecordFindF({TjivValue(1)}, rec.data(), true));
  EXPECT_NO_THROW(t->SetActiveIndex(""));
  EXPECT_THROW(t->SetActiveIndex("PK"), EjivException);
  EXPECT_EQ(t->LastError().Number, jivTblNoIndex);
  EXPECT_FALSE(Mgr->ExecQuery("dbf", "DATA", "", "SELECT * FROM Adresy", 1000));
  EXPECT_EQ(Mgr->LastError().Number, jivNotSupported);
}

TEST_F(DbfTest, FiltersDeletionAndClear) {
  const TjivFields f = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Den", "", jivDate, 0, fmData, "")});
  Ref<IjivTable> t = Open("F", f);
  for (int i = 0; i < 10; ++i) {
    t->SetValue(nullptr, 0, TjivValue(i % 2 ? "Lípa " + std::to_string(i) : "Dub " + std::to_string(i)));
    t->SetValue(nullptr, 1, TjivValue(i));
    t->SetValue(nullptr, 2, TjivValue::FromDate(EncodeDate(2024, 1, i + 1)));
    ASSERT_TRUE(t->RecordAdd(nullptr));
  }
  ASSERT_TRUE(t->FilterApply("a", "POCET > 5 .AND. NAZEV = 'lípa*'"));
  EXPECT_TRUE(t->GetFiltered());
  EXPECT_EQ(t->GetRecordCount(), 2);  // 7 and 9
  t->First();
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 7);
  EXPECT_TRUE(t->Next());
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 9);
  EXPECT_FALSE(t->Next());
  // A new filter replaces the old one.
  ASSERT_TRUE(t->FilterApply("b", "Den >= '20240109' OR upper(Nazev) = 'DUB 0'"));
  EXPECT_EQ(t->GetFilterCount(), 1);
  EXPECT_EQ(t->GetRecordCount(), 3);
  EXPECT_FALSE(t->FilterApply("c", ""));
  EXPECT_FALSE(t->FilterApply("c", "Pocet >"));
  EXPECT_FALSE(t->FilterApply("c", "Neznamy = 1"));
  EXPECT_TRUE(t->FilterRemove("whatever"));
  EXPECT_EQ(t->GetRecordCount(), 10);

  // Deleted records are marked, counted out and passed over.
  t->First();
  t->Next();
  ASSERT_TRUE(t->RecordDelete());
  EXPECT_EQ(t->GetValue(nullptr, 1).AsInteger(), 2);  // the cursor moved on
  EXPECT_EQ(t->GetRecordCount(), 9);
  const std::string bytes = ReadFileBytes(File("F.dbf"));
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  const std::size_t recLen = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
  EXPECT_EQ(bytes[header], ' ');
  EXPECT_EQ(bytes[header + recLen], '*');

  // Clear with a filter deletes what the filter shows; without one it empties the table.
  ASSERT_TRUE(t->FilterApply("d", "Pocet < 5"));
  ASSERT_TRUE(t->Clear());
  ASSERT_TRUE(t->FilterRemove("*"));
  EXPECT_EQ(t->GetRecordCount(), 5);
  ASSERT_TRUE(t->Clear());
  EXPECT_EQ(t->GetRecordCount(), 0);
  EXPECT_TRUE(Mgr->TableEmpty("dbf", "DATA", "F", "") == false);  // still open here
  t->Close();
  EXPECT_TRUE(Mgr->TableEmpty("dbf", "DATA", "F", ""));
}

TEST_F(DbfTest, AFilterThatCannotTestARecordSaysSoOnce) {
  const TjivFields f = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 30, fmData, "")});
  Ref<IjivTable> t = Open("Fail", f);
  for (const char* name : {"lípa", "výbuch 1", "lípa", "výbuch 2", "dub", "výbuch 3"}) {
    t->SetValue(nullptr, 0, TjivValue(std::string(name)));
    ASSERT_TRUE(t->RecordAdd(nullptr));
  }
  // A collation that fails on some texts, as a broken locale service would.
  const TStringCompareHook saved = LocaleCompareHook();
  SetLocaleCompareHook([](std::string_view a, std::string_view b, bool) -> int {
    if (a.find("výbuch") != std::string_view::npos || b.find("výbuch") != std::string_view::npos)
      throw Exception("porovnání selhalo");
    return a.compare(b);
  });
  const std::string log = File("filter.log");
  SetLogFileName(log);
  ASSERT_TRUE(t->FilterApply("a", "Nazev = 'lípa'"));
  EXPECT_EQ(t->GetRecordCount(), 2);  // the records it could test
  t->First();
  int seen = 0;
  do ++seen; while (t->Next());
  EXPECT_EQ(seen, 2);
  SetLogFileName("");
  SetLocaleCompareHook(saved);
  const std::string text = Cp1250ToUtf8(ReadFileBytes(log));  // the log is written in the ANSI code page
  const std::string what = "TDbf: filtr \"Nazev = 'lípa'\" tabulky " + File("Fail.dbf") +
                           " nelze vyhodnotit u záznamu 2 (porovnání selhalo); záznamy, u nichž selže, se nezobrazí";
  EXPECT_NE(text.find(what), std::string::npos) << text;
  std::size_t lines = 0;
  for (std::size_t at = text.find("nelze vyhodnotit"); at != std::string::npos; at = text.find("nelze vyhodnotit", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << text;  // once, though three records failed, each more than once
}

TEST_F(DbfTest, LocksAndExclusiveAccess) {
  Ref<IjivTable> a = Open("L");
  Ref<IjivTable> b = Open("L");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->TableIsLocked(), ltNotAtAll);
  ASSERT_TRUE(a->TableLockAcquire());
  EXPECT_EQ(a->TableIsLocked(), ltYesByUs);
  EXPECT_EQ(b->TableIsLocked(), ltYesByAnother);
  EXPECT_FALSE(b->TableLockAcquire());
  b->SetValue(nullptr, 0, TjivValue(true));
  EXPECT_FALSE(b->RecordAdd(nullptr));  // the lock keeps writers out
  a->SetValue(nullptr, 0, TjivValue(true));
  EXPECT_TRUE(a->RecordAdd(nullptr));
  ASSERT_TRUE(a->TableLockRelease());
  EXPECT_EQ(b->TableIsLocked(), ltNotAtAll);

  // An exclusive opening waits for nobody and lets nobody in.
  EXPECT_FALSE(Open("L", AllDbfTypes(), {ooExclusive}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblOpened);
  EXPECT_FALSE(Mgr->TableDelete("dbf", "DATA", "L"));
  a->Close();
  b->Close();
  Ref<IjivTable> x = Open("L", AllDbfTypes(), {ooExclusive});
  ASSERT_TRUE(x);
  EXPECT_TRUE(x->GetStateOptions().Contains(soExclusive));
  EXPECT_FALSE(Open("L"));
  x->Close();

  Ref<IjivTable> ro = Open("L", AllDbfTypes(), {ooReadOnly});
  ASSERT_TRUE(ro);
  ro->SetValue(nullptr, 0, TjivValue(false));
  EXPECT_FALSE(ro->RecordAdd(nullptr));
  ro->Close();

  // A temporary table goes with its object.
  Ref<IjivTable> tmp = Open("Tmp", AllDbfTypes(), {ooTemporary});
  ASSERT_TRUE(tmp);
  EXPECT_TRUE(fs::exists(File("Tmp.dbf")));
  tmp = nullptr;
  EXPECT_FALSE(fs::exists(File("Tmp.dbf")));
  EXPECT_FALSE(fs::exists(File("Tmp.dbt")));
}

// A table opened exclusively appends on the count it keeps, without the lock and the header's
// count read again per record: its files hold the bytes that the shared path writes for the same
// rows, on a new table, on one opened again with records in it, and after emptying.
TEST_F(DbfTest, AnExclusiveTableWritesTheBytesOfASharedOne) {
  const auto write = [&](const std::string& Name, TjivTableOpenOptions Options) {
    Ref<IjivTable> t = Open(Name, AllDbfTypes(), Options);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    for (int i = 0; i < 3; ++i) AddRow(t, i);
    t->Close();
    t = Open(Name, AllDbfTypes(), Options);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    EXPECT_EQ(t->GetStateOptions().Contains(soExclusive), Options.Contains(ooExclusive));
    for (int i = 3; i < 5; ++i) AddRow(t, i);
    EXPECT_EQ(t->GetRecordCount(), 5);
    t->Close();
  };
  // The files of a table; the date of the last change (header bytes 1 to 3) left out.
  const auto files = [&](const std::string& Name) {
    std::string dbf = ReadFileBytes(File(Name + ".dbf"));
    if (dbf.size() >= 4) dbf.replace(1, 3, "---");
    return std::pair{dbf, ReadFileBytes(File(Name + ".dbt"))};
  };
  write("Sdilena", {});
  write("Sama", {ooExclusive});
  ASSERT_GT(files("Sdilena").first.size(), 1000u);
  EXPECT_EQ(files("Sama"), files("Sdilena"));

  for (const auto& [name, options] : {std::pair<std::string, TjivTableOpenOptions>{"Sdilena", {}}, {"Sama", {ooExclusive}}}) {
    Ref<IjivTable> t = Open(name, AllDbfTypes(), options);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    ASSERT_TRUE(t->Clear()) << t->LastErrorStr();
    AddRow(t, 7);
    AddRow(t, 8);
    EXPECT_EQ(t->GetRecordCount(), 2) << name;
    t->Close();
  }
  EXPECT_EQ(files("Sama"), files("Sdilena"));
  Ref<IjivTable> t = Open("Sama");
  ASSERT_TRUE(t);
  t->First();
  EXPECT_EQ(t->GetValue(nullptr, "UniStr").AsString(), "Žluťoučký kůň 7");
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(t->GetValue(nullptr, "UniStr").AsString(), "Žluťoučký kůň 8");
  EXPECT_FALSE(t->Next());
}

// Two shared handles on one table: each appends after the rows the other has appended since it
// opened, and each reads them all.
TEST_F(DbfTest, SharedHandlesAppendAfterEachOthersRows) {
  const TjivFields f = MakeJivFields({TjivField::Make("N", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> a = Open("Spolecna", f);
  Ref<IjivTable> b = Open("Spolecna", f);
  ASSERT_TRUE(a && b) << Mgr->LastErrorStr();
  const auto add = [](const Ref<IjivTable>& T, int N) {
    T->SetValue(nullptr, 0, TjivValue(N));
    T->SetValue(nullptr, 1, TjivValue("poznámka " + std::to_string(N)));
    ASSERT_TRUE(T->RecordAdd(nullptr)) << T->LastErrorStr();
  };
  add(a, 1);
  add(b, 2);
  add(b, 3);
  add(a, 4);
  const auto rows = [](const Ref<IjivTable>& T) {
    std::string r;
    T->First();
    do r += T->GetValue(nullptr, 0).AsString() + ":" + T->GetValue(nullptr, 1).AsString() + ";";
    while (T->Next());
    return r;
  };
  const std::string all = "1:poznámka 1;2:poznámka 2;3:poznámka 3;4:poznámka 4;";
  EXPECT_EQ(rows(a), all);
  EXPECT_EQ(rows(b), all);
  EXPECT_EQ(a->GetRecordCount(), 4);
  EXPECT_EQ(b->GetRecordCount(), 4);
  a->Close();
  b->Close();
  Ref<IjivTable> c = Open("Spolecna", f, {ooExclusive});
  ASSERT_TRUE(c) << Mgr->LastErrorStr();
  EXPECT_EQ(rows(c), all);
}

TEST_F(DbfTest, CodePagesOfTexts) {
  const TjivFields f = MakeJivFields({TjivField::Make("Text", "", jivUniString, 10, fmData, "")});
  Ref<IjivTable> t = Open("Cz", f);
  t->SetValue(nullptr, 0, TjivValue("čř"));
  ASSERT_TRUE(t->RecordAdd(nullptr));
  t->Close();
  std::string bytes = ReadFileBytes(File("Cz.dbf"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 31);  // the Czech MS-DOS driver
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  EXPECT_EQ(bytes.substr(header + 1, 2), "\x9F\xFD");  // č and ř in code page 852

  // "LanguageId=Ascii" writes the ANSI driver; UTF8Coding writes UTF-8.
  ASSERT_TRUE(Mgr->TableCreate("dbf", "DATA", "An", "", f, {}, EmptyJivTableInfo, true, "LanguageId=ascii"));
  bytes = ReadFileBytes(File("An.dbf"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 87);
  Ref<IjivTable> u = Open("An", f);
  Ref<IjivDBFTable> ud;
  ASSERT_TRUE(Supports<IjivDBFTable>(Ref<IjivDataSource>(u), ud));
  std::string params;
  EXPECT_EQ(u->GetTableParams(), "LanguageId=Ascii");
  ud->SetUTF8Coding(true);
  EXPECT_TRUE(ud->GetUTF8Coding());
  u->SetValue(nullptr, 0, TjivValue("čřžý"));
  ASSERT_TRUE(u->RecordAdd(nullptr));
  EXPECT_EQ(u->GetValue(nullptr, 0).AsString(), "čřžý");
  u->Close();
  bytes = ReadFileBytes(File("An.dbf"));
  const std::size_t h2 = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  EXPECT_EQ(bytes.substr(h2 + 1, 8), "\xC4\x8D\xC5\x99\xC5\xBE\xC3\xBD");
}

TEST_F(DbfTest, FieldOfAnUnknownKindIsSkipped) {
  // A file with the fields A (numeric), Q (a kind we do not expose) and B (character).
  std::string h(32 + 3 * 32 + 1, '\0');
  h[0] = 0x03;
  const int recLen = 1 + 4 + 3 + 6;
  h[8] = static_cast<char>(h.size());
  h[10] = static_cast<char>(recLen);
  h[29] = 0x1F;
  auto field = [&](int i, const char* name, char type, int len) {
    std::memcpy(&h[32 + 32 * i], name, std::strlen(name));
    h[32 + 32 * i + 11] = type;
    h[32 + 32 * i + 16] = static_cast<char>(len);
  };
  field(0, "A", 'N', 4);
  field(1, "Q", 'Q', 3);
  field(2, "B", 'C', 6);
  h.back() = 0x0D;
  h[4] = 1;
  WriteFileBytes(File("Odd.dbf"), h + "    7qqqabc   " + "\x1A");
  Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "Odd", "");
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  ASSERT_EQ(t->GetFieldCount(), 2);
  EXPECT_EQ(t->GetField(1).Name, "B");
  EXPECT_EQ(t->GetFieldsInfo()[1].PhyIndex, 2);
  t->First();
  EXPECT_EQ(t->GetValue(nullptr, 0).AsInteger(), 7);
  EXPECT_EQ(t->GetValue(nullptr, 1).AsString(), "abc");
  t->SetValue(nullptr, 1, TjivValue("xyz"));
  ASSERT_TRUE(t->RecordModify(nullptr, true));
  t->Close();
  const std::string bytes = ReadFileBytes(File("Odd.dbf"));
  EXPECT_EQ(bytes.substr(h.size(), recLen), "    7qqqxyz   ");
}

TEST_F(DbfTest, CopiesBetweenBackEnds) {
  memtest::RegisterMemBackEnd(stVizer4);
  TjivSessionConfig cfg;
  cfg.Name = "mem";
  cfg.DBType = stVizer4;
  ASSERT_TRUE(Mgr->SessionAdd(cfg));
  const TjivFields f = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, ""),
                                      TjivField::Make("Calc", "", jivInt32, 0, fmCalculated, "")});
  ASSERT_TRUE(Mgr->TableCreate("mem", "d", "Src", "", f, {}, EmptyJivTableInfo, true, ""));
  Ref<IjivTable> src = Mgr->TableOpen("mem", "d", "Src", "");
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(src->GetRecordSize()), 0);
  for (int i = 0; i < 300; ++i) {
    src->SetValue(rec.data(), 0, TjivValue("Položka " + std::to_string(i)));
    src->SetValue(rec.data(), 1, TjivValue(i));
    src->SetValue(rec.data(), 2, TjivValue("poznámka\r\n" + std::to_string(i)));
    ASSERT_TRUE(src->RecordAdd(rec.data()));
  }
  src->RecordNull(rec.data());

  // Memory to dBase: values move field by field.
  ASSERT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(src), "dbf", "DATA", "Kopie", "", 0, "", true, nullptr, nullptr), lrOK);
  Ref<IjivTable> copy = Mgr->TableOpen("dbf", "DATA", "Kopie", "", f, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetRecordCount(), 300);
  copy->Last();
  EXPECT_EQ(copy->GetValue(nullptr, "Nazev").AsString(), "Položka 299");
  EXPECT_EQ(copy->GetValue(nullptr, "Pozn").AsString(), "poznámka\r\n299");

  // dBase to dBase, and back to memory.
  ASSERT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(copy), "dbf", "DATA", "Kopie2", "", 0, "", true, nullptr, nullptr), lrOK);
  Ref<IjivTable> copy2 = Mgr->TableOpen("dbf", "DATA", "Kopie2", "");
  EXPECT_EQ(copy2->GetRecordCount(), 300);
  ASSERT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(copy2), "mem", "d", "Zpet", "", 0, "", true, nullptr, nullptr), lrOK);
  Ref<IjivTable> back = Mgr->TableOpen("mem", "d", "Zpet", "");
  EXPECT_EQ(back->GetRecordCount(), 300);
  // The dBase table opened without definitions has its own layout (its numbers are wider than
  // the source's), so the record is read into a buffer of the copy's size.
  std::vector<std::uint8_t> backRec(static_cast<std::size_t>(back->GetRecordSize()), 0);
  back->First();
  ASSERT_TRUE(back->RecordRead(backRec.data(), true));
  EXPECT_EQ(back->GetValue(backRec.data(), "Nazev").AsString(), "Položka 0");
  EXPECT_EQ(back->GetValue(backRec.data(), "Pocet").AsInteger(), 0);
  EXPECT_EQ(back->GetValue(backRec.data(), "Pozn").AsString(), "poznámka\r\n0");
  back->RecordNull(backRec.data());

  // A duplicate of a dBase table copies its files.
  ASSERT_TRUE(Mgr->TableDuplicate("dbf", "DATA", "Kopie", "Dup", "", "")) << Mgr->LastErrorStr();
  EXPECT_EQ(Mgr->TableOpen("dbf", "DATA", "Dup", "")->GetRecordCount(), 300);
  TjivSession::Unregister(stVizer4);
}

TEST_F(DbfTest, DamagedFilesAreReadAsFarAsTheyGo) {
  {
    Ref<IjivTable> t = Open("D", MakeJivFields({TjivField::Make("N", "", jivInt32, 0, fmData, "")}));
    for (int i = 0; i < 5; ++i) {
      t->SetValue(nullptr, 0, TjivValue(i));
      ASSERT_TRUE(t->RecordAdd(nullptr));
    }
  }
  std::string bytes = ReadFileBytes(File("D.dbf"));
  bytes[4] = 50;                          // the header claims more records than the file holds
  bytes.resize(bytes.size() - 1 - 12);    // and the last record is cut
  WriteFileBytes(File("D.dbf"), bytes);
  Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "D", "");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRecordCount(), 4);
  WriteFileBytes(File("E.dbf"), "not a table");
  EXPECT_FALSE(Mgr->TableOpen("dbf", "DATA", "E", ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblNotDbase);
}

// Every refused open says why with a number and text of its own; only a table that another holds
// is "in use". A memo that cannot be read is an error of the read, never an empty text.
TEST_F(DbfTest, RefusedOpensNameTheirReason) {
  const TjivFields memoFields = MakeJivFields({TjivField::Make("N", "", jivInt32, 0, fmData, ""),
                                               TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  auto makeMemoTable = [&](const std::string& name) {
    Ref<IjivTable> t = Open(name, memoFields);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    t->SetValue(nullptr, 0, TjivValue(1));
    t->SetValue(nullptr, 1, TjivValue(std::string("poznámka")));
    ASSERT_TRUE(t->RecordAdd(nullptr)) << t->LastErrorStr();
  };
  Ref<IjivTable> held;
  const struct {
    const char* Table;
    std::function<void()> Prepare;
    TjivErrorNumber Number;
    std::string Text;     // the number's text
    std::string Message;  // a part of the message that names the file
  } cases[] = {
      {"Cizi", [&] { WriteFileBytes(File("Cizi.dbf"), "not a table"); }, jivTblNotDbase, "soubor není tabulka dBase",
       "není tabulka dBase"},
      {"Hlava",
       [&] {
         makeMemoTable("Hlava");
         std::string b = ReadFileBytes(File("Hlava.dbf"));
         b[8] = 10;  // a header of 10 bytes
         b[9] = 0;
         WriteFileBytes(File("Hlava.dbf"), b);
       },
       jivTblHeaderDamaged, "tabulka má poškozenou hlavičku", "má poškozenou hlavičku"},
      {"BezPozn",
       [&] {
         makeMemoTable("BezPozn");
         fs::remove(File("BezPozn.dbt"));
       },
       jivTblMemoMissing, "chybí soubor poznámek tabulky", "chybí soubor poznámek"},
      {"CiziPozn",
       [&] {
         makeMemoTable("CiziPozn");
         WriteFileBytes(File("CiziPozn.dbt"), "ab");  // no whole header
       },
       jivTblMemoUnknown, "soubor poznámek tabulky nelze otevřít nebo má neznámý tvar", "nemá celou hlavičku"},
      {"Slozka", [&] { fs::create_directory(File("Slozka.dbf")); }, jivTblCannotOpen, "soubor tabulky nelze otevřít",
       "nelze otevřít"},
      {"Drzena",
       [&] {
         makeMemoTable("Drzena");
         held = Open("Drzena", memoFields, {ooExclusive});
         ASSERT_TRUE(held) << Mgr->LastErrorStr();
       },
       jivTblOpened, "tabulka je používaná", "používá jiný uživatel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Table);
    c.Prepare();
    for (const bool readOnly : {false, true}) {
      TjivTableOpenOptions options;
      if (readOnly) options.Include(ooReadOnly);
      EXPECT_FALSE(Mgr->TableOpen("dbf", "DATA", c.Table, "", {}, {}, EmptyJivTableInfo, options, nullptr, nullptr));
      EXPECT_EQ(Mgr->LastError().Number, c.Number);
      EXPECT_EQ(TJivError(c.Number).ToString(), c.Text);
      EXPECT_NE(Mgr->LastErrorStr().find(c.Message), std::string::npos) << Mgr->LastErrorStr();
    }
  }
  held = nullptr;

  // A memo block beyond the end of the memo file: the value and the record read fail.
  makeMemoTable("Blok");
  {
    Ref<IjivTable> t = Open("Blok", memoFields);
    ASSERT_TRUE(t);
    t->SetValue(nullptr, 0, TjivValue(2));
    t->SetValue(nullptr, 1, TjivValue(std::string("druhá")));
    ASSERT_TRUE(t->RecordAdd(nullptr));
  }
  std::string b = ReadFileBytes(File("Blok.dbf"));
  // The first record's memo field: after the deletion flag and N (N 11).
  const std::size_t block = (static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8) + 1 + 11;
  ASSERT_EQ(b.substr(block, 10), "         1");
  b.replace(block, 10, "       999");
  WriteFileBytes(File("Blok.dbf"), b);
  Ref<IjivTable> t = Open("Blok", memoFields);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  t->First();
  EXPECT_THROW(t->GetValue(nullptr, 1), std::exception);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  EXPECT_FALSE(t->RecordRead(rec.data(), true));
  EXPECT_EQ(t->LastError().Number, jivTblCannotReadBlob);
  EXPECT_NE(t->LastErrorStr().find("je poškozená (za koncem souboru)"), std::string::npos) << t->LastErrorStr();
  int read = 0;
  EXPECT_FALSE(t->RecordsRead(rec.data(), 1, read, true, rdForward));
  EXPECT_EQ(read, 0);
  EXPECT_EQ(t->LastError().Number, jivTblCannotReadBlob) << "not the end of the table";
  // Without the memos the record reads, and the next one reads whole.
  EXPECT_TRUE(t->RecordRead(rec.data(), false));
  t->RecordNull(rec.data());
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(t->GetValue(nullptr, 1).AsString(), "druhá");
}

TEST_F(DbfTest, MemoWritesStayAtTheEndOfTheMemoFile) {
  const TjivFields f = MakeJivFields({TjivField::Make("N", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  // The header's next free block: far past the end (damaged), at the largest number, before
  // the end (where a memo already is) and zero.
  for (const std::uint32_t header : {0x7FFFFFFFu, 0xFFFFFFFFu, 1u, 0u}) {
    const std::string name = "M" + std::to_string(header);
    {
      Ref<IjivTable> t = Open(name, f);
      ASSERT_TRUE(t) << Mgr->LastErrorStr();
      t->SetValue(nullptr, 0, TjivValue(1));
      t->SetValue(nullptr, 1, TjivValue(std::string(600, 'a')));  // two blocks
      ASSERT_TRUE(t->RecordAdd(nullptr)) << t->LastErrorStr();
    }
    std::string memo = ReadFileBytes(File(name + ".dbt"));
    ASSERT_EQ(memo.size(), 3u * 512);
    for (int i = 0; i < 4; ++i) memo[i] = static_cast<char>(header >> (8 * i));
    WriteFileBytes(File(name + ".dbt"), memo);

    Ref<IjivTable> t = Open(name, f);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    t->SetValue(nullptr, 0, TjivValue(2));
    t->SetValue(nullptr, 1, TjivValue(std::string("druhá")));
    ASSERT_TRUE(t->RecordAdd(nullptr)) << header << ": " << t->LastErrorStr();
    EXPECT_EQ(fs::file_size(File(name + ".dbt")), 4u * 512) << header;  // one block more, at the end
    const std::string after = ReadFileBytes(File(name + ".dbt"));
    EXPECT_EQ(static_cast<unsigned char>(after[0]), 4u) << header;  // the next free block follows it
    EXPECT_EQ(after.substr(1, 3), std::string(3, '\0')) << header;
    t->First();
    EXPECT_EQ(t->GetValue(nullptr, 1).AsString(), std::string(600, 'a')) << header;
    ASSERT_TRUE(t->Next());
    EXPECT_EQ(t->GetValue(nullptr, 1).AsString(), "druhá") << header;
  }
}

TEST_F(DbfTest, UniqueTableNamesAreTakenExclusivelyAndRunOut) {
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  ASSERT_TRUE(db);
  const TjivFields f = MakeJivFields({TjivField::Make("N", "", jivInt32, 0, fmData, "")});
  std::set<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = db->GetUniqueTableName("tmp", "_x");
    ASSERT_TRUE(std::regex_match(name, std::regex("tmp[0-9]{4}_x"))) << name << " " << db->LastErrorStr();
    EXPECT_TRUE(names.insert(name).second) << name;  // no name is given twice
    // The name is held by an empty file until the table is made.
    EXPECT_EQ(fs::file_size(File(name + ".dbf")), 0u);
    EXPECT_TRUE(db->TableExists(name));
  }
  // The name is the caller's: making the table without overwriting, or opening it with fields,
  // writes the table over the reservation.
  const std::string first = *names.begin(), second = *std::next(names.begin());
  ASSERT_TRUE(db->TableCreate(first, "", f, {}, EmptyJivTableInfo, false, "")) << db->LastErrorStr();
  Ref<IjivTable> a = Open(first, f);
  ASSERT_TRUE(a) << Mgr->LastErrorStr();
  EXPECT_EQ(a->GetRecordCount(), 0);
  Ref<IjivTable> b = Open(second, f);
  ASSERT_TRUE(b) << Mgr->LastErrorStr();
  b->SetValue(nullptr, 0, TjivValue(5));
  ASSERT_TRUE(b->RecordAdd(nullptr));
  // A made table is not made again without leave to overwrite.
  EXPECT_FALSE(db->TableCreate(second, "", f, {}, EmptyJivTableInfo, false, ""));

  // When every name is taken the answer is an error, after each name was tried once.
  for (int i = 0; i < 10000; ++i) WriteFileBytes(File("u" + Format("%.4d", i) + ".dbf"), "");
  EXPECT_EQ(db->GetUniqueTableName("u", ""), "");
  EXPECT_EQ(db->LastError().Number, jivTblCreate);
  EXPECT_NE(db->LastErrorStr().find("u0000 až u9999"), std::string::npos) << db->LastErrorStr();
  // Names that are no table names are not tried ten thousand times.
  EXPECT_EQ(db->GetUniqueTableName("../x", ""), "");
  EXPECT_EQ(db->LastError().Number, jivTblInvalidName);
}
