// The code books of operating and capital events on the engine: the legislative documents'
// table, the firms' upgrade from older tables (against SQLite running the same statements), a
// price whose key changes, the uses of a firm, numbers that stay unique with two clients, and
// older price and history tables restructured with their values kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <regex>
#include <tuple>
#include <vector>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCELegislativeFile.h"
#include "economics/S_WCEPriceFile.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

const TjivTableOpenOptions Create{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

class WCECodeBooks : public tablestest::TablesFixture {
protected:
  TSilentModeScope Silent{true};
};

TWCELegislativeRec Document(std::int32_t Id, const std::string& Specif, std::int32_t Firm = 0) {
  TWCELegislativeRec r;
  r.Id = Id;
  r.Specif = Specif;
  r.Firm = Firm;
  r.Typ = 1;
  r.Datum = 46010;
  r.Comment = "Smlouva o dílo";
  return r;
}

TEST_F(WCECodeBooks, LegislativeDocumentsKeepTheirRecordsNumbersAndArchiveSteps) {
  TJivError error;
  const Ref<IWCELegislativeFile> docs = TWCELegislativeFile::Open(Create, error);
  ASSERT_TRUE(docs) << JivErrorText(error);
  EXPECT_EQ(docs->FetchTableName(), "LEGISLAT_PKU");
  EXPECT_EQ(docs->FetchTableInfo().RecordSize, 52);
  EXPECT_EQ(docs->FetchTableInfo().Version, TVersion(0x0100));
  EXPECT_EQ(docs->FetchDataSource()->GetFieldCount(), 12);
  EXPECT_EQ(docs->LastNewNum(), 1);
  EXPECT_EQ(docs->FirstFreeNum(0), 1);

  for (std::int32_t id : {1, 2, 4}) ASSERT_TRUE(docs->AddRec(Document(id, "S-" + std::to_string(id), 7)));
  // The table lets a designation repeat; the editor is the one that refuses it.
  ASSERT_TRUE(docs->AddRec(Document(9, "s-1")));
  EXPECT_TRUE(docs->ExistSpecif("S-1"));
  EXPECT_TRUE(docs->ExistSpecif("s-4"));
  EXPECT_FALSE(docs->ExistSpecif("S-3"));
  EXPECT_EQ(docs->FirmCount(7), 3);
  EXPECT_EQ(docs->FirmCount(8), 0);
  EXPECT_EQ(docs->LastNewNum(), 10);
  struct {
    std::int32_t Start, Free;
  } free[] = {{0, 3}, {1, 3}, {3, 3}, {5, 5}, {9, 10}, {12, 10}};
  for (const auto& f : free) EXPECT_EQ(docs->FirstFreeNum(f.Start), f.Free) << f.Start;

  TWCELegislativeRec read;
  ASSERT_TRUE(docs->ReadRec(2, read, true));
  TWCELegislativeRec expected = Document(2, "S-2", 7);
  expected.History = read.History;
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.History.CreationTime, Asc->Time);
  EXPECT_EQ(read.History.CreationUser, 1u);
  EXPECT_EQ(read.History.UpdateTime, 0);

  // A write of a stored document is one step of the change caption, an update only.
  Archive->Steps.clear();
  Archive->Entries.clear();
  read.Specif = "S-2a";
  SysAdmin->User = 2;
  ASSERT_TRUE(docs->WriteRec(read));
  ASSERT_EQ(Archive->Steps.size(), 1u);
  EXPECT_EQ(Archive->Steps[0], "editace v databázi legislativních dokumentů PKU");
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Entries[0].HasOld && Archive->Entries[0].HasNew);
  TWCELegislativeRec again;
  ASSERT_TRUE(docs->ReadRec(2, again, false));
  EXPECT_EQ(again.Specif, "S-2a");
  EXPECT_EQ(again.History.UpdateUser, 2u);
  EXPECT_EQ(again.History.CreationUser, 1u);
  // One not stored is added, with the addition's caption.
  ASSERT_TRUE(docs->WriteRec(Document(3, "S-3")));
  EXPECT_EQ(Archive->Steps.back(), "přidání do databáze legislativních dokumentů PKU");

  Archive->Steps.clear();
  ASSERT_TRUE(docs->DeleteRec(Document(4, "")));
  EXPECT_FALSE(docs->ExistId(4));
  EXPECT_FALSE(docs->DeleteRec(Document(4, "")));
  ASSERT_EQ(Archive->Steps.size(), 1u);
  EXPECT_EQ(Archive->Steps[0], "vymazání z databáze legislativních dokumentů PKU");
  EXPECT_EQ(Archive->Depth, 0);
  docs->Close();
}

// Two clients that take the next number at once: the table keeps the first and refuses the second,
// which the browser then reports, and the second's next number is free again.
TEST_F(WCECodeBooks, NumbersStayUniqueWithTwoClients) {
  TJivError error;
  const Ref<IWCEFirmFile> a = TWCEFirmFile::Open(Create, error);
  const Ref<IWCEFirmFile> b = TWCEFirmFile::Open(Create, error);
  const Ref<IWCELegislativeFile> la = TWCELegislativeFile::Open(Create, error);
  const Ref<IWCELegislativeFile> lb = TWCELegislativeFile::Open(Create, error);
  ASSERT_TRUE(a && b && la && lb);
  std::int32_t ida = 0, idb = 0;
  std::string log;
  ASSERT_TRUE(a->UniqueId(ida, log));
  ASSERT_TRUE(b->UniqueId(idb, log));
  EXPECT_EQ(ida, idb);
  TWCEFirmRec fa;
  fa.Id = ida;
  fa.Nazev = "Lípa";
  TWCEFirmRec fb = fa;
  fb.Nazev = "Buk";
  EXPECT_TRUE(a->AddRec(fa));
  EXPECT_FALSE(b->AddRec(fb));
  EXPECT_EQ(b->GetNazev(ida), "Lípa");
  ASSERT_TRUE(b->UniqueId(idb, log));
  EXPECT_EQ(idb, ida + 1);

  ASSERT_TRUE(la->UniqueId(ida, log));
  ASSERT_TRUE(lb->UniqueId(idb, log));
  EXPECT_TRUE(la->AddRec(Document(ida, "A")));
  EXPECT_FALSE(lb->AddRec(Document(idb, "B")));
  EXPECT_EQ(lb->LastNewNum(), ida + 1);
  for (const Ref<IjivFile>& f : std::vector<Ref<IjivFile>>{a, b, la, lb}) f->Close();
}

TWCEPriceRec Price(std::int32_t Firm, std::uint16_t Level, std::int32_t Operation, double Unit) {
  TWCEPriceRec r;
  r.IdPrice = {Firm, Level, Operation, false, "", 0};
  r.SpecifPrice = {false, {Unit, 0, 0}};
  return r;
}

// A price whose key changes replaces its old row in one transaction: a key that another price
// holds leaves both as they were.
TEST_F(WCECodeBooks, APriceUnderAChangedKeyReplacesItsOldRow) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(Create, error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  const TWCEPriceRec a = Price(3, 80, 12, 4.5), b = Price(3, 80, 13, 6);
  ASSERT_TRUE(prices->AddRec(a));
  ASSERT_TRUE(prices->AddRec(b));
  ASSERT_TRUE(prices->AddRec(Price(5, 30, 1, 100)));
  EXPECT_EQ(prices->FirmCount(3), 2);
  EXPECT_EQ(prices->FirmCount(5), 1);
  EXPECT_EQ(prices->FirmCount(4), 0);

  TWCEPriceRec moved = a;
  moved.IdPrice.Operation = 14;
  moved.SpecifPrice.Price[0] = 5;
  Archive->Entries.clear();
  SysAdmin->User = 2;
  ASSERT_TRUE(prices->ReplaceRec(a, moved));
  EXPECT_FALSE(prices->ExistIdPrice(0, a.IdPrice));
  TWCEPriceRec read;
  ASSERT_TRUE(prices->ReadRec(0, moved.IdPrice, read, true));
  EXPECT_EQ(read.SpecifPrice.Price[0], 5);
  EXPECT_EQ(read.History.CreationUser, 1u);  // the price keeps its creation
  EXPECT_EQ(read.History.UpdateUser, 2u);
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(Archive->Entries[0].HasOld && !Archive->Entries[0].HasNew);
  EXPECT_TRUE(!Archive->Entries[1].HasOld && Archive->Entries[1].HasNew);

  // Onto the key of b: refused, and the moved price is still there.
  TWCEPriceRec clash = moved;
  clash.IdPrice.Operation = 13;
  EXPECT_FALSE(prices->ReplaceRec(moved, clash));
  EXPECT_TRUE(prices->ExistIdPrice(0, moved.IdPrice));
  ASSERT_TRUE(prices->ReadRec(0, b.IdPrice, read, true));
  EXPECT_EQ(read.SpecifPrice.Price[0], 6);
  EXPECT_EQ(prices->FirmCount(3), 2);
  prices->Close();
}

// The events that keep a firm from being deleted: those priced from it, of every object and type.
TEST_F(WCECodeBooks, EventsAreCountedByTheirFirm) {
  TJivError error;
  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(Create, "DATA", "Zelen", "", error);
  ASSERT_TRUE(history) << JivErrorText(error);
  EXPECT_EQ(history->FirmCount(3), 0);
  const struct {
    std::uint8_t Type;
    std::int32_t Number, Order, Firm;
  } events[] = {{0, 1, 1, 3}, {0, 1, 2, 4}, {1, 1, 1, 3}, {0, 2, 1, 3}};
  for (const auto& e : events) {
    TWCEHistoryRec r;
    r.WCEType = e.Type;
    r.Idt = TGrfIdt::Make(1, 30, 0, e.Number);
    r.Order = e.Order;
    r.IdPrice = {e.Firm, 30, 5, false, "", 0};
    r.FinishDate = 46000;
    ASSERT_TRUE(history->AddRec(r));
  }
  EXPECT_EQ(history->FirmCount(3), 3);
  EXPECT_EQ(history->FirmCount(4), 1);
  EXPECT_EQ(history->FirmCount(5), 0);
  history->Close();
}

// The event is the table's record buffer byte by byte: each value stands at its offset.
TEST_F(WCECodeBooks, TheEventRecordLiesAtItsOffsets) {
  TJivError error;
  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(Create, "DATA", "Zelen", "", error);
  ASSERT_TRUE(history) << JivErrorText(error);
  const Ref<IjivDataSource> source = history->FetchDataSource();
  ASSERT_EQ(source->GetRecordSize(), 169);
  TWCEHistoryRec r;
  r.FinishDate = 46001.25;
  r.WCEType = WCETypeCapital;
  r.Idt = TGrfIdt::Make(1, 30, 7, 123456);
  r.Order = 3;
  r.IdPrice = {42, 31, 9, true, "TYPSTROMU", 5};
  r.SpecifPrice = {true, {1.5, 2.5, 3.5}};
  r.CountUnitsMeasure = {4, 5, 6};
  r.UnitMeasure = twceUM_SquareMeter;
  r.TotalPrice = 777.75;
  r.SourceFinance = 2;
  r.LegislativeDoc = 11;
  r.TransferEU = 100.5;
  r.TransferOther = 200.25;
  r.DateMaintainable = 47000;
  ASSERT_TRUE(history->AddRec(r));
  const Ref<IjivDataSource> list = source->Duplicate();
  list->First();
  std::vector<std::uint8_t> buf(169, 0);
  ASSERT_TRUE(list->RecordRead(buf.data(), false));
  auto at = [&](std::size_t Offset, auto Sample) {
    decltype(Sample) v{};
    std::memcpy(&v, buf.data() + Offset, sizeof v);
    return v;
  };
  EXPECT_EQ(at(0, 0.0), 46001.25);
  EXPECT_EQ(at(8, std::uint8_t{}), 1);
  EXPECT_EQ(at(9, std::uint8_t{}), 1);          // Kind
  EXPECT_EQ(at(10, std::uint16_t{}), 30);       // Level
  EXPECT_EQ(at(12, std::int32_t{}), 7);         // Specif
  EXPECT_EQ(at(16, std::int32_t{}), 123456);    // Number
  EXPECT_EQ(at(20, std::int32_t{}), 3);         // Order
  EXPECT_EQ(at(24, std::int32_t{}), 42);        // Firm
  EXPECT_EQ(at(28, std::uint16_t{}), 31);       // the price's level
  EXPECT_EQ(at(30, std::int32_t{}), 9);         // Operation
  EXPECT_EQ(at(34, std::uint8_t{}), 1);         // Linkage
  EXPECT_EQ(at(39, std::int32_t{}), 5);         // Value
  EXPECT_EQ(at(43, std::uint8_t{}), 1);         // PriceBySlope
  EXPECT_EQ(at(44, 0.0), 1.5);
  EXPECT_EQ(at(60, 0.0), 3.5);
  EXPECT_EQ(at(68, 0.0), 4.0);
  EXPECT_EQ(at(84, 0.0), 6.0);
  EXPECT_EQ(at(92, std::uint8_t{}), twceUM_SquareMeter);
  EXPECT_EQ(at(93, 0.0), 777.75);
  EXPECT_EQ(at(109, std::int32_t{}), 2);        // SourceFinance
  EXPECT_EQ(at(113, std::int32_t{}), 11);       // LegislativeDoc
  EXPECT_EQ(at(117, 0.0), 100.5);
  EXPECT_EQ(at(125, 0.0), 200.25);
  EXPECT_EQ(at(133, 0.0), 47000.0);
  EXPECT_EQ(at(145, 0.0), Asc->Time);           // creation stamped with the server's time
  EXPECT_EQ(at(153, std::uint32_t{}), 1u);      // by the active user
  EXPECT_EQ(list->GetTrueValue(buf.data(), "NameCodebook").AsString(), "TYPSTROMU");
  list->RecordNull(buf.data());
  history->Close();
}

// --- the firms' upgrade against SQLite ---

// The engine's statement as SQLite writes it: substrings, concatenation, lengths and truth.
std::string ForSqlite(std::string Sql) {
  Sql = std::regex_replace(Sql, std::regex(R"(SUBSTRING\((\w+) FROM (\d+) FOR (\d+)\))", std::regex::icase),
                           "substr($1,$2,$3)");
  Sql = std::regex_replace(Sql, std::regex(R"(SUBSTRING\((\w+) FROM (\d+)\))", std::regex::icase), "substr($1,$2)");
  Sql = std::regex_replace(Sql, std::regex(R"(\s*\+\s*' '\s*\+\s*)"), " || ' ' || ");
  Sql = std::regex_replace(Sql, std::regex("CHAR_LENGTH", std::regex::icase), "length");
  Sql = std::regex_replace(Sql, std::regex(R"(\bTrue\b)"), "1");
  return Sql;
}

using TFirmRow = std::tuple<std::int32_t, bool, int, std::string>;  // Id, Active, Type, PSC

TEST_F(WCECodeBooks, OlderFirmTablesAreUpgradedAsSqliteRunsTheSameStatements) {
  TjivTableInfo info = TWCEFirmFile::TableInfo();
  info.Version = TVersion(0x0101);
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "StareFirmy", "", WCEFirmFields, WCEFirmIndices, info, true, ""))
      << Mgr->LastErrorStr();
  // Id, IC, DIC, PSC.
  const std::vector<std::tuple<int, const char*, const char*, const char*>> rows = {
      {1, "12345678", "CZ12345678", "60200"},  // a legal person
      {2, "12345678", "CZ87654321", "11000"},  // a natural person with a DIČ of its own
      {3, "12345678", "", "110 00"},           // no DIČ, a postal code with its blank already
      {4, "1234567", "CZ1234567", ""},         // an IČ of seven characters, no postal code
      {5, "", "", "7390"},                     // nothing, a short postal code
  };
  sqlite3* lite = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
  struct TClose {
    sqlite3* L;
    ~TClose() { sqlite3_close(L); }
  } close{lite};
  auto exec = [&](const std::string& Sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(lite, Sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << Sql << ": " << (err ? err : "");
    sqlite3_free(err);
  };
  exec("CREATE TABLE \"StareFirmy\" (Id INTEGER, Active INTEGER, Type INTEGER, IC TEXT, DIC TEXT, PSC TEXT)");
  for (const auto& [id, ic, dic, psc] : rows) {
    const std::string values = "(" + std::to_string(id) + ", False, 2, " + QuotedText(ic) + ", " + QuotedText(dic) +
                               ", " + QuotedText(psc) + ")";
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "",
                               "INSERT INTO \"StareFirmy\" (Id, Active, Type, IC, DIC, PSC) VALUES " + values, 10000) ||
                Mgr->LastError().Number == jivNone)
        << Mgr->LastErrorStr();
    exec("INSERT INTO \"StareFirmy\" VALUES " + ForSqlite(std::regex_replace(values, std::regex("False"), "0")));
  }
  for (const std::string& sql : WCEFirmUpgradeStatements("StareFirmy")) exec(ForSqlite(sql));
  std::vector<TFirmRow> expected;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(lite, "SELECT Id, Active, Type, PSC FROM \"StareFirmy\" ORDER BY Id", -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    expected.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1) != 0, sqlite3_column_int(st, 2),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);

  TJivError error;
  Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(Create, "DATA", "StareFirmy", "", error);
  ASSERT_TRUE(firms) << JivErrorText(error);
  EXPECT_EQ(firms->FetchTableInfo().Version, TVersion(0x0102));
  std::vector<TFirmRow> upgraded;
  for (const auto& row : rows) {
    TWCEFirmRec r;
    ASSERT_TRUE(firms->ReadRec(std::get<0>(row), r, false));
    upgraded.emplace_back(r.Id, r.Active, static_cast<int>(r.Type), r.PSC);
  }
  EXPECT_EQ(upgraded, expected);
  // And the meaning the upgrade is for, spelt out.
  const std::vector<TFirmRow> meant = {
      {1, true, 3, "602 00"}, {2, true, 1, "110 00"}, {3, true, 0, "110 00"}, {4, true, 0, ""}, {5, true, 0, "7390"}};
  EXPECT_EQ(upgraded, meant);
  firms->Close();
  // At its version the table is left alone: a type changed since stays.
  firms = TWCEFirmFile::Open(Create, "DATA", "StareFirmy", "", error);
  ASSERT_TRUE(firms);
  TWCEFirmRec r;
  ASSERT_TRUE(firms->ReadRec(1, r, true));
  r.Type = TCompanyType::ctOSVC;
  ASSERT_TRUE(firms->WriteRec(r, false, false));
  firms->Close();
  firms = TWCEFirmFile::Open(Create, "DATA", "StareFirmy", "", error);
  ASSERT_TRUE(firms);
  ASSERT_TRUE(firms->ReadRec(1, r, false));
  EXPECT_EQ(r.Type, TCompanyType::ctOSVC);
  firms->Close();
}

// --- older price and history tables ---

// The fields of a table as an older version stored them: the named ones left out.
TjivFields WithoutFields(const TjivFields& Fields, std::initializer_list<const char*> Names) {
  TjivFields r;
  for (const TjivField& f : Fields) {
    bool drop = false;
    for (const char* n : Names) drop = drop || f.Name == n;
    if (!drop) r.push_back(f);
  }
  return r;
}

// Tables of older versions, here a price table without the slope classes' prices and a history
// without the capital events' transfers: opening restructures both to this version, the values of
// the fields both versions have stay and the fields new to them are empty.
TEST_F(WCECodeBooks, OlderPriceAndHistoryTablesAreRestructuredKeepingTheirValues) {
  TjivTableInfo info = TWCEPriceFile::TableInfo();
  info.Version = TVersion(0x0100);
  info.RecordSize = 0;
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", WCEPriceTableName, "",
                               WithoutFields(WCEPriceFields, {"PriceBySlope", "PriceUM2", "PriceUM3"}),
                               WCEPriceIndices, info, true, ""))
      << Mgr->LastErrorStr();
  const auto exec = [&](const std::string& Sql) {
    EXPECT_TRUE(Mgr->ExecQuery("eng", "DATA", "", Sql, 10000) || Mgr->LastError().Number == jivNone)
        << Sql << ": " << Mgr->LastErrorStr();
  };
  exec(std::string("INSERT INTO \"") + WCEPriceTableName +
       "\" (\"Type\", Firm, \"Level\", Operation, Linkage, NameCodebook, \"Value\", PriceUM1, \"Comment\") VALUES "
       "(0, 4, 30, 5, False, '', 0, 12.5, 'Řez'), (1, 4, 30, 7, True, 'TYPSTROMU', 2, 1500, 'Výsadba')");
  info = TWCEHistoryFile::TableInfo();
  info.Version = TVersion(0x0104);
  info.RecordSize = 0;
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", std::string("Zelen") + WCEHistorySuffix, "",
                               WithoutFields(WCEHistoryFields, {"TransferEU", "TransferOther", "DateMaintainable"}),
                               WCEHistoryIndices, info, true, ""))
      << Mgr->LastErrorStr();
  exec(std::string("INSERT INTO \"Zelen") + WCEHistorySuffix +
       "\" (FinishDate, \"Type\", Kind, \"Level\", Specif, \"Number\", \"Order\", Firm, PLevel, Operation, PriceUM1, "
       "CountUM1, UnitMeasure, TotalPrice, SourceFinance, LegislativeDoc, Performer) VALUES "
       "(TIMESTAMP '2025-12-10 12:00:00', 0, 1, 30, 0, 15, 1, 4, 30, 5, 12.5, 2, 3, 25, 1, 11, 'Novák'), "
       "(TIMESTAMP '2025-12-11 00:00:00', 1, 1, 30, 0, 15, 1, 4, 30, 7, 1500, 1, 3, 1500, 2, 0, 'Dvořák')");

  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(Create, error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  EXPECT_EQ(prices->FetchTableInfo().Version, TVersion(0x0101));
  TWCEPriceRec p;
  ASSERT_TRUE(prices->ReadRec(WCETypeOperating, {4, 30, 5, false, "", 0}, p, true));
  EXPECT_EQ(p.SpecifPrice.Price[0], 12.5);
  EXPECT_FALSE(p.SpecifPrice.PriceBySlope);
  EXPECT_EQ(p.SpecifPrice.Price[1], 0);
  EXPECT_EQ(p.Comment, "Řez");
  ASSERT_TRUE(prices->ReadRec(WCETypeCapital, {4, 30, 7, true, "TYPSTROMU", 2}, p, true));
  EXPECT_EQ(p.SpecifPrice.Price[0], 1500);
  EXPECT_EQ(p.Comment, "Výsadba");
  prices->Close();

  const Ref<IWCEHistoryFile> history = TWCEHistoryFile::Open(Create, "DATA", "Zelen", "", error);
  ASSERT_TRUE(history) << JivErrorText(error);
  EXPECT_EQ(history->FetchTableInfo().Version, TVersion(0x0105));
  const TGrfIdt tree = TGrfIdt::Make(1, 30, 0, 15);
  struct TExpected {
    std::uint8_t Type;
    TDateTime When;
    std::int32_t Operation, SourceFinance, Doc;
    double Total;
    const char* Performer;
  };
  for (const TExpected& x : {TExpected{WCETypeOperating, 46001.5, 5, 1, 11, 25, "Novák"},
                             TExpected{WCETypeCapital, 46002, 7, 2, 0, 1500, "Dvořák"}}) {
    TWCEHistoryRec r;
    ASSERT_TRUE(history->ReadRec(x.Type, tree, 1, r, true)) << int{x.Type};
    EXPECT_EQ(r.FinishDate, x.When);
    EXPECT_EQ(r.IdPrice.Firm, 4);
    EXPECT_EQ(r.IdPrice.Operation, x.Operation);
    EXPECT_EQ(r.SourceFinance, x.SourceFinance);
    EXPECT_EQ(r.LegislativeDoc, x.Doc);
    EXPECT_EQ(r.TotalPrice, x.Total);
    EXPECT_EQ(r.Performer, x.Performer);
    EXPECT_EQ(r.UnitMeasure, twceUM_Item);
    EXPECT_EQ(r.TransferEU, 0);
    EXPECT_EQ(r.DateMaintainable, 0);
  }
  EXPECT_EQ(history->NewOrder(WCETypeOperating, tree), 2);
  history->Close();
}

}  // namespace
}  // namespace korvi
