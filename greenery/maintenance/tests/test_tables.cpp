// The maintenance areas' and operations' tables and the firms' and prices' tables on the engine:
// identities, numbering (next, first free, from the synchronisation server), stamps and archive
// steps, the deletion of an area with its operations, and the year filled in on restructuring.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "base/tests/BaseTestKit.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEPriceFile.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::udrzbatest {
namespace {

const TjivTableOpenOptions CreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

TUdrzbaRec Area(std::int32_t Id, const std::string& Nazev, std::int32_t Firm = 0) {
  TUdrzbaRec r;
  r.Id = Id;
  r.Nazev = Nazev;
  r.Firm = Firm;
  return r;
}

TUdrzbaOpRec Operation(std::int32_t Id, std::int32_t Order, std::uint16_t Level = 80, const TTerminyArr& Terms = {}) {
  TUdrzbaOpRec r;
  r.Id = Id;
  r.Order = Order;
  r.IdPrice.Firm = 3;
  r.IdPrice.Level = Level;
  r.IdPrice.Operation = 12;
  r.SpecifPrice.Price = {4.5, 0, 0};
  r.Year = 2026;
  r.Cetnost = 2;
  if (!Terms.empty()) r.Terminy = UdrzbaBytesStream(ZapisTerminy(Terms));
  return r;
}

class Tables : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError error;
    Areas = TUdrzbaFile::Open(CreateOptions, error);
    ASSERT_TRUE(Areas) << JivErrorText(error);
    Ops = TUdrzbaOpFile::Open(CreateOptions, error);
    ASSERT_TRUE(Ops) << JivErrorText(error);
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Areas), Ref<IjivFile>(Ops)})
      if (f) f->Close();
    Areas = nullptr;
    Ops = nullptr;
    MaintenanceFixture::TearDown();
  }
  Ref<IUdrzbaFile> Areas;
  Ref<IUdrzbaOpFile> Ops;
};

TEST_F(Tables, TheTablesHaveTheirIdentitiesAndNames) {
  const struct {
    Ref<IjivFile> File;
    const char* Name;
    TVersion Version;
    int RecordSize;
  } tables[] = {{Areas, "Udrzba_UDR", TVersion(0x0101), 44}, {Ops, "Udrzba_UDR_OP", TVersion(0x0104), 88}};
  for (const auto& t : tables) {
    EXPECT_EQ(t.File->FetchTableName(), t.Name);
    EXPECT_EQ(t.File->FetchTableInfo().Version, t.Version) << t.Name;
    EXPECT_EQ(t.File->FetchTableInfo().RecordSize, t.RecordSize) << t.Name;
    EXPECT_EQ(t.File->FetchTableInfo().Owner, SyncAsc->Owner) << t.Name;
  }
  // The operations' 36 decade columns lie between the terms and the notes, month by month.
  const Ref<IjivDataSource> ops = Ops->FetchDataSource();
  EXPECT_EQ(ops->FieldIndex("DEK_11"), ops->FieldIndex("Terminy") + 1);
  EXPECT_EQ(ops->FieldIndex("DEK_123"), ops->FieldIndex("Comment") - 1);
  EXPECT_EQ(ops->FieldIndex("DEK_123") - ops->FieldIndex("DEK_11"), 35);
  EXPECT_EQ(ops->GetFieldCaption(ops->FieldIndex("DEK_52")), "Evidence údržby v dekádě 5/2 (měsíc/dekáda)");
}

TEST_F(Tables, AreaNumbersCountFromOneAndTheFirstFreeIsFoundNearby) {
  EXPECT_EQ(Areas->LastNewId(), 1);
  EXPECT_EQ(Areas->FirstFreeId(0), 1);
  EXPECT_EQ(Areas->FirstFreeId(5), 1);
  for (std::int32_t id : {1, 2, 4}) ASSERT_TRUE(Areas->AddRec(Area(id, "Oblast " + std::to_string(id))));
  const struct {
    std::int32_t Start, Free;
  } free[] = {{0, 3}, {1, 3}, {3, 3}, {4, 5}, {5, 5}, {9, 5}};
  for (const auto& c : free) EXPECT_EQ(Areas->FirstFreeId(c.Start), c.Free) << c.Start;
  EXPECT_EQ(Areas->LastNewId(), 5);
}

// A number typed far away, or the largest there is, is no reason to walk every number below it or
// to run past it into negative numbers.
TEST_F(Tables, NumbersNeverPassTheLargest) {
  for (std::int32_t id : {1, 2, 3, std::numeric_limits<std::int32_t>::max()})
    ASSERT_TRUE(Areas->AddRec(Area(id, "Oblast " + std::to_string(id))));
  EXPECT_EQ(Areas->LastNewId(), 0);
  std::int32_t id = -1;
  std::string log;
  EXPECT_FALSE(Areas->UniqueId(id, log));
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(Areas->FirstFreeId(0), 4);
  // From a start high above the records the search tests as many numbers as there are records, plus
  // one: all of them are free here.
  EXPECT_EQ(Areas->FirstFreeId(2000000000), 2000000000);
  EXPECT_EQ(Areas->FirstFreeId(std::numeric_limits<std::int32_t>::max()), 0);

  ASSERT_TRUE(Ops->AddRec(Operation(5, std::numeric_limits<std::int32_t>::max())));
  EXPECT_EQ(Ops->NewOrder(5), 0);
  std::int32_t order = -1;
  EXPECT_FALSE(Ops->UniqueOrder(5, order, log));
  EXPECT_EQ(order, -1);
}

// New numbers of synchronised tables come from the server, and only while the application's
// synchronisation module is on: for areas and operations alike.
TEST_F(Tables, SynchronisedTablesAreNumberedByTheServer) {
  ASSERT_TRUE(Areas->AddRec(Area(1, "Park")));
  for (std::int32_t o : {1, 2, 5}) ASSERT_TRUE(Ops->AddRec(Operation(7, o)));
  EXPECT_EQ(Ops->NewOrder(7), 6);
  EXPECT_EQ(Ops->NewOrder(8), 1);
  const struct {
    bool Module, Shared;
    std::int32_t Id, Order;
    std::vector<std::string> Asked;
  } cases[] = {
      {false, true, 2, 6, {}},
      {true, false, 2, 6, {"exists Udrzba_UDR", "exists Udrzba_UDR_OP"}},
      {true, true, 1002, 1006,
       {"exists Udrzba_UDR", "access Udrzba_UDR", "number Udrzba_UDR\\Id from 2 x1", "exists Udrzba_UDR_OP",
        "access Udrzba_UDR_OP", "number Udrzba_UDR_OP\\7 from 6 x1"}},
  };
  for (const auto& c : cases) {
    SyncAsc->DisabledModules.clear();
    if (!c.Module) SyncAsc->DisabledModules[22] = true;
    SyncAsc->Shared = c.Shared;
    SyncAsc->Asked.clear();
    std::int32_t id = 0, order = 0;
    std::string log;
    EXPECT_TRUE(Areas->UniqueId(id, log)) << log;
    EXPECT_TRUE(Ops->UniqueOrder(7, order, log)) << log;
    EXPECT_EQ(id, c.Id);
    EXPECT_EQ(order, c.Order);
    EXPECT_EQ(SyncAsc->Asked, c.Asked);
  }
  SyncAsc->DisabledModules.clear();
  SyncAsc->Failure = "Server neodpovídá";
  std::int32_t id = -1;
  std::string log;
  EXPECT_FALSE(Areas->UniqueId(id, log));
  EXPECT_EQ(log, "Server neodpovídá");
  EXPECT_EQ(id, -1);
}

TEST_F(Tables, WritesStampTheirHistoryAndRecordTheirArchiveSteps) {
  SyncAsc->Time = 46100.25;
  SysAdmin->User = 2;
  TUdrzbaRec rec = Area(3, "Park u řeky", 4);
  rec.History.UpdateTime = 1;
  rec.History.UpdateUser = 9;
  ASSERT_TRUE(Areas->WriteRec(rec, true, true));
  TUdrzbaRec read;
  ASSERT_TRUE(Areas->ReadRec(3, read, true));
  EXPECT_EQ(read.Nazev, "Park u řeky");
  EXPECT_EQ(read.Firm, 4);
  // A new area is stamped as created, not as updated.
  EXPECT_EQ(read.History, (THistoryRec{46100.25, 2, 1, 9}));
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"přidání do databáze oblastí údržby"});

  ForgetArchive();
  SyncAsc->Time = 46200;
  read.Nazev = "Park u potoka";
  ASSERT_TRUE(Areas->ModifyRec(read, false, true, true));
  ASSERT_TRUE(Areas->ReadRec(3, read, false));
  EXPECT_EQ(read.History, (THistoryRec{46100.25, 2, 1, 9}));
  ASSERT_TRUE(Areas->WriteRec(read, true, true));
  ASSERT_TRUE(Areas->ReadRec(3, read, false));
  EXPECT_EQ(read.History, (THistoryRec{46100.25, 2, 46200, 2}));
  EXPECT_EQ(Archive->Steps,
            (std::vector<std::string>{"editace v databázi oblastí údržby", "editace v databázi oblastí údržby"}));
  // A modification of an area that is not there writes nothing.
  EXPECT_FALSE(Areas->ModifyRec(Area(77, "Nikde"), true, true, true));
  EXPECT_FALSE(Areas->ExistId(77));

  // Into the caller's step: no step of its own.
  ForgetArchive();
  Archive->MemoryBegin("hromadná změna", {"DATA"}, 0, 0);
  ASSERT_TRUE(Areas->WriteRec(Area(8, "Sad"), true, false));
  Archive->MemoryEnd();
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"hromadná změna"});
  EXPECT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Outside.empty());

  // Names are found without regard to letter case.
  EXPECT_TRUE(Areas->ExistNazev("PARK U POTOKA"));
  EXPECT_FALSE(Areas->ExistNazev("Park u řeky"));
  EXPECT_EQ(Areas->GetNazev(8), "Sad");
  EXPECT_EQ(Areas->GetNazev(9), "");
}

TEST_F(Tables, DeletingAnAreaTakesItsOperationsInTheSameStep) {
  ASSERT_TRUE(Areas->AddRec(Area(1, "Park")));
  ASSERT_TRUE(Areas->AddRec(Area(2, "Sad")));
  for (std::int32_t o : {1, 2, 3}) ASSERT_TRUE(Ops->AddRec(Operation(1, o)));
  ASSERT_TRUE(Ops->AddRec(Operation(2, 1)));
  ForgetArchive();
  EXPECT_FALSE(Areas->DeleteRec(Area(9, "")));
  EXPECT_TRUE(Archive->Steps.empty());
  ASSERT_TRUE(Areas->DeleteRec(Area(1, "")));
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"vymazání z databáze oblastí údržby"});
  EXPECT_EQ(Archive->Ended, 1);
  ASSERT_EQ(Archive->Entries.size(), 4u);
  EXPECT_EQ(Archive->Entries[0].Table, "Udrzba_UDR");
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(Archive->Entries[i].Table, "Udrzba_UDR_OP");
    EXPECT_TRUE(Archive->Entries[i].HasOld && !Archive->Entries[i].HasNew);
  }
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_TRUE(Ops->Operations(1, false).empty());
  EXPECT_EQ(Ops->Operations(2, false).size(), 1u);
  // An area without operations deletes none and records only itself.
  ForgetArchive();
  EXPECT_TRUE(Ops->DeleteAllRec(5));
  EXPECT_TRUE(Archive->Entries.empty());
}

// A graphic table whose own name holds "_UDR": its areas' operations are those of its own
// operation table, not of the table named by the name up to the first "_UDR".
TEST_F(Tables, TheOperationsOfADeletedAreaAreThoseOfItsOwnFile) {
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(CreateOptions, "Park_UDR_2", "", error);
  ASSERT_TRUE(areas) << JivErrorText(error);
  const Ref<IUdrzbaOpFile> ops = TUdrzbaOpFile::Open(CreateOptions, "Park_UDR_2", "", error);
  ASSERT_TRUE(ops);
  const Ref<IUdrzbaOpFile> other = TUdrzbaOpFile::Open(CreateOptions, "Park", "", error);
  ASSERT_TRUE(other);
  ASSERT_TRUE(areas->AddRec(Area(1, "Park")));
  ASSERT_TRUE(ops->AddRec(Operation(1, 1)));
  ASSERT_TRUE(other->AddRec(Operation(1, 1)));
  ASSERT_TRUE(areas->DeleteRec(Area(1, "")));
  EXPECT_TRUE(ops->Operations(1, false).empty());
  EXPECT_EQ(other->Operations(1, false).size(), 1u);
  EXPECT_EQ(TUdrzbaFile::GrfTableNameOf("Park_UDR_2_UDR"), "Park_UDR_2");
  EXPECT_EQ(TUdrzbaFile::GrfTableNameOf("park_udr"), "park");
  EXPECT_EQ(TUdrzbaFile::GrfTableNameOf("Park"), "Park");
  for (Ref<IjivFile> f : {Ref<IjivFile>(areas), Ref<IjivFile>(ops), Ref<IjivFile>(other)}) f->Close();
}

TEST_F(Tables, OperationsKeepTheirPricesTermsAndDecadeColumns) {
  TUdrzbaOpRec op = Operation(4, 1, 80, {{11, 13, 0}, {62, 71, 1}});
  op.IdPrice.Linkage = true;
  op.IdPrice.NameCodebook = "DRUH_TRAVNIKU";
  op.IdPrice.Value = 2;
  op.SpecifPrice = {true, {10.5, 20.25, 30}};
  ASSERT_TRUE(Ops->AddRec(op));
  TUdrzbaOpRec read;
  ASSERT_TRUE(Ops->ReadRec(4, 1, read, true));
  EXPECT_EQ(read.IdPrice, op.IdPrice);
  EXPECT_EQ(read.SpecifPrice, op.SpecifPrice);
  EXPECT_EQ(read.Year, 2026);
  EXPECT_EQ(read.Cetnost, 2);
  EXPECT_EQ(UdrzbaStreamBytes(read.Terminy).size(), 16u);
  EXPECT_EQ(NactiTerminy(UdrzbaStreamBytes(read.Terminy)), (TTerminyArr{{11, 13, 0}, {62, 71, 1}}));
  EXPECT_TRUE(Ops->ExistIdPrice(op.IdPrice));
  TWCE_IdPriceRec other = op.IdPrice;
  other.Value = 3;
  EXPECT_FALSE(Ops->ExistIdPrice(other));

  // The browser's decade columns of the row.
  const Ref<IjivDataSource> list = Ops->FetchDataSource();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(list->GetRecordSize()), 0);
  list->SetActiveIndex("Id");
  list->First();
  ASSERT_TRUE(list->RecordRead(buf.data(), true));
  const struct {
    const char* Field;
    int Value;
  } columns[] = {{"DEK_11", 1}, {"DEK_12", 1}, {"DEK_13", 1}, {"DEK_21", 0}, {"DEK_61", 0}, {"DEK_62", 2},
                 {"DEK_63", 2}, {"DEK_71", 2}, {"DEK_72", 0}, {"DEK_123", 0}};
  for (const auto& c : columns) EXPECT_EQ(list->GetValue(buf.data(), c.Field).AsInteger(), c.Value) << c.Field;
  EXPECT_EQ(list->GetValueAsString(buf.data(), "NumOperation"), "12");
  list->RecordNull(buf.data());
}

// A table of an older version gets the year of each operation from the year it was made.
TEST_F(Tables, RestructuringAnOlderTableFillsTheYear) {
  Ops->Close();
  Ops = nullptr;
  TJivError error;
  TjivTableInfo old = TUdrzbaOpFile::TableInfo();
  old.Version = TVersion(0x0103);
  Ref<IUdrzbaOpFile> ops = TUdrzbaOpFile::Open(CreateOptions, old, "eng", "DATA", "Stary_UDR_OP", "", error);
  ASSERT_TRUE(ops) << JivErrorText(error);
  for (std::int32_t o : {1, 2}) {
    TUdrzbaOpRec r = Operation(1, o);
    r.Year = 0;
    SyncAsc->Time = o == 1 ? 45000 : 45700;  // 15 March 2023, 12 February 2025
    ASSERT_TRUE(ops->AddRec(r));
  }
  ops->Close();
  ops = TUdrzbaOpFile::Open(CreateOptions, "Stary", "", error);
  ASSERT_TRUE(ops) << JivErrorText(error);
  EXPECT_EQ(ops->FetchTableInfo().Version, TVersion(0x0104));
  TUdrzbaOpRec r;
  ASSERT_TRUE(ops->ReadRec(1, 1, r, false));
  EXPECT_EQ(r.Year, 2023);
  ASSERT_TRUE(ops->ReadRec(1, 2, r, false));
  EXPECT_EQ(r.Year, 2025);
  // At its version the table is left as it is.
  r.Year = 1999;
  ASSERT_TRUE(ops->ModifyRec(r, false, false, false));
  ops->Close();
  ops = TUdrzbaOpFile::Open(CreateOptions, "Stary", "", error);
  ASSERT_TRUE(ops);
  ASSERT_TRUE(ops->ReadRec(1, 2, r, false));
  EXPECT_EQ(r.Year, 1999);
  ops->Close();
}

TEST_F(Tables, TheTablesOpenedForNamesCloseWithTheirOwner) {
  TJivError error;
  Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(CreateOptions, error);
  ASSERT_TRUE(firms) << JivErrorText(error);
  TWCEFirmRec firm;
  firm.Id = 3;
  firm.Nazev = "Zahradnictví Lípa";
  ASSERT_TRUE(firms->WriteRec(firm, false, true));
  firms->Close();
  ASSERT_TRUE(Areas->AddRec(Area(1, "Park", 3)));
  Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(CreateOptions, error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  testkit::LogCapture log;
  // The names read through the helpers each owner opened, then every owner closed and let go.
  Areas->OpenFirm();
  EXPECT_EQ(Areas->GetNameFirm(3), "Zahradnictví Lípa");
  Ops->OpenFirm();
  Ops->OpenUdrzba();
  EXPECT_EQ(Ops->GetNameFirm(3), "Zahradnictví Lípa");
  EXPECT_EQ(Ops->GetNameUdrzba(1), "Park");
  prices->OpenFirm();
  EXPECT_EQ(prices->GetNameFirm(3), "Zahradnictví Lípa");
  // The operations' helpers closed on their own, then opened again for the table's close.
  Ops->CloseFirm();
  Ops->CloseUdrzba();
  Ops->OpenFirm();
  Ops->OpenUdrzba();
  for (Ref<IjivFile> f : {Ref<IjivFile>(Areas), Ref<IjivFile>(Ops), Ref<IjivFile>(prices)}) f->Close();
  Areas = nullptr;
  Ops = nullptr;
  prices = nullptr;
  EXPECT_FALSE(log.Has("Uvolnění neuzavřené tabulky")) << log.Text();
}

TEST_F(Tables, FirmsAndPricesKeepTheirRecordsAndKeys) {
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(CreateOptions, error);
  ASSERT_TRUE(firms) << JivErrorText(error);
  EXPECT_EQ(firms->FetchTableName(), "FIRMY_PKU");
  EXPECT_EQ(firms->FetchTableInfo().RecordSize, 146);
  EXPECT_EQ(firms->FetchTableInfo().Version, TVersion(0x0102));
  TWCEFirmRec firm;
  firm.Active = true;
  firm.Id = 3;
  firm.Type = TCompanyType::ctPO;
  firm.IC = "12345678";
  firm.DIC = "CZ12345678";
  firm.Nazev = "Zahradnictví Lípa s.r.o.";
  firm.PersonName = {"Ing.", "Jan", "Novák", "Ph.D."};
  firm.Bank = {"Banka", "0100", "19", "123456789"};
  firm.PSC = "602 00";
  firm.Comment = "Údržba trávníků";
  ASSERT_TRUE(firms->WriteRec(firm, true, true));
  TWCEFirmRec read;
  ASSERT_TRUE(firms->ReadRec(3, read, true));
  firm.History = read.History;
  EXPECT_EQ(read, firm);
  EXPECT_TRUE(firms->ExistNazev("ZAHRADNICTVÍ LÍPA S.R.O."));
  EXPECT_TRUE(firms->ExistIC("12345678"));
  EXPECT_TRUE(firms->ExistDIC("cz12345678"));
  EXPECT_EQ(firms->GetNazev(3), "Zahradnictví Lípa s.r.o.");
  EXPECT_EQ(firms->LastNewId(), 4);

  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(CreateOptions, error);
  ASSERT_TRUE(prices) << JivErrorText(error);
  EXPECT_EQ(prices->FetchTableName(), "CENY_PKU");
  EXPECT_EQ(prices->FetchTableInfo().RecordSize, 73);
  EXPECT_EQ(prices->FetchTableInfo().Version, TVersion(0x0101));
  TWCEPriceRec price;
  price.IdPrice = {3, 80, 12, true, "DRUH_TRAVNIKU", 2};
  price.SpecifPrice = {false, {4.5, 0, 0}};
  ASSERT_TRUE(prices->AddRec(price));
  // The same seven key values are one price; another code-book value is another.
  EXPECT_FALSE(prices->AddRec(price));
  TWCEPriceRec other = price;
  other.IdPrice.Value = 3;
  EXPECT_TRUE(prices->AddRec(other));
  other.IdPrice.NameCodebook = "JINY";
  EXPECT_TRUE(prices->AddRec(other));
  TWCEPriceRec found;
  ASSERT_TRUE(prices->ReadRec(0, price.IdPrice, found, true));
  EXPECT_EQ(found.SpecifPrice, price.SpecifPrice);
  EXPECT_EQ(prices->Prices(0, 3, 80).size(), 3u);
  EXPECT_EQ(prices->Prices(0, 3, 0).size(), 3u);
  EXPECT_TRUE(prices->Prices(0, 4, 0).empty());
  EXPECT_EQ(prices->GetNameFirm(3), "Zahradnictví Lípa s.r.o.");
  EXPECT_EQ(WCEPriceKeyText(0, price.IdPrice), "0/3/80/12/1/DRUH_TRAVNIKU/2");
  EXPECT_EQ(WCEPriceKeyText(1, TWCE_IdPriceRec{3, 12, 7, false, "", 0}), "1/3/12/7/0//0");
  prices->Close();
  firms->Close();
}

}  // namespace
}  // namespace korvi::udrzbatest

namespace korvi::udrzbatest {
namespace {

// The choice of a firm and of a price shows the columns it names, keeps the others at hand and
// never offers the keys it is limited by; every field of the table has its column, in order.
TEST(FirmAndPriceChoice, ColumnsFollowTheTablesFields) {
  const struct {
    const char* What;
    TWizardFields Wizards;
    const TjivFields& Fields;
    std::set<std::string> Shown, Never;
    const char* Index;
    const char* IndexedBy;
  } cases[] = {
      {"price", TWCEPriceBrw::Wizards(), WCEPriceFields,
       {"NameFirm", "Level", "NameLevel", "Operation", "NameCodebook", "Value", "PriceUM1"}, {"Id", "Type", "Select"},
       "Level", "FirmLv"},
      {"firm", TWCEFirmBrw::Wizards(), WCEFirmFields,
       {"Id", "IC", "DIC", "Nazev", "RC", "Ulice", "DescriptiveNumber", "OrientationNumber", "Village", "PSC", "Phone_1",
        "Email_1", "Documents"},
       {}, "Id", "ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(c.Wizards.size(), c.Fields.size());
    for (std::size_t i = 0; i < c.Fields.size(); ++i) {
      const TWizardField& f = c.Wizards[i];
      EXPECT_EQ(f.Name, c.Fields[i].Name);
      const TWizardVisible want = c.Never.count(f.Name) ? wvNever : c.Shown.count(f.Name) ? wvShow : wvHide;
      EXPECT_EQ(f.Visible, want) << f.Name;
      EXPECT_EQ(f.DefaultIndex, f.Name == c.Index) << f.Name;
      if (f.Name == c.Index) {
        EXPECT_EQ(f.LinkIndex, c.IndexedBy);
      }
    }
  }
}

}  // namespace
}  // namespace korvi::udrzbatest
