// The maintenance schedule carried out to a pair of tables in a folder of the engine and back:
// the base name cut from the picked file, the pair emptied and filled with exactly the chosen
// areas and their operations, the way back rewriting only operations the work file has while
// keeping their prices, in one archive step, and the runs refusing what they cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "greenery/maintenance/R_UdrzbaHmg.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest::hmg {

namespace fs = std::filesystem;

const TjivTableOpenOptions CreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

TEST(ScheduleName, TheBaseIsCutBeforeTheFirstAreaMark) {
  const struct {
    const char* File;
    const char* Base;
    const char* Table;
    const char* Folder;
  } cases[] = {
      {"/data/plany/Plan_UDR.nx3", "Plan", "Plan_UDR", "/data/plany"},
      {"/data/plany/Plan_UDR_OP.nx3", "Plan", "Plan_UDR_OP", "/data/plany"},
      {"/data/Park_udr_2_UDR.nx3", "Park", "Park_udr_2_UDR", "/data"},
      {"/data/Plan.nx3", "", "Plan", "/data"},
      {"/data/_UDR.nx3", "", "_UDR", "/data"},
      {"/data/Plan_UD.nx3", "", "Plan_UD", "/data"},
      {"/data/Plan.v2_UDR.nx3", "Plan.v2", "Plan.v2_UDR", "/data"},
      {"Plan_UDR", "Plan", "Plan_UDR", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HmgBaseName(c.File), c.Base) << c.File;
    EXPECT_EQ(HmgChosenTableName(c.File), c.Table) << c.File;
    EXPECT_EQ(HmgChosenFolder(c.File), c.Folder) << c.File;
  }
}

TUdrzbaRec Area(std::int32_t Id, const std::string& Nazev) {
  TUdrzbaRec r;
  r.Id = Id;
  r.Nazev = Nazev;
  r.Firm = 7;
  r.Comment = "oblast " + std::to_string(Id);
  r.Atributy = UdrzbaBytesStream("styl " + std::to_string(Id));
  return r;
}

TUdrzbaOpRec Operation(std::int32_t Id, std::int32_t Order, std::uint16_t Year, const TTerminyArr& Terms,
                       double Price) {
  TUdrzbaOpRec r;
  r.Id = Id;
  r.Order = Order;
  r.IdPrice.Firm = 3;
  r.IdPrice.Level = 80;
  r.IdPrice.Operation = static_cast<std::uint16_t>(10 + Order);
  r.SpecifPrice.Price = {Price, 0, 0};
  r.Year = Year;
  r.Cetnost = static_cast<std::uint16_t>(Order + 1);
  r.Terminy = UdrzbaBytesStream(ZapisTerminy(Terms));
  r.Comment = "operace " + UdrzbaOpKeyText(Id, Order);
  return r;
}

// What a schedule carries of an operation, the stamps aside (writing stamps them anew).
struct TOpSeen {
  std::int32_t Id, Order;
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  std::uint16_t Year, Cetnost;
  std::string Terminy, Comment;
  friend bool operator==(const TOpSeen&, const TOpSeen&) = default;
};
TOpSeen Seen(const TUdrzbaOpRec& r) {
  return {r.Id, r.Order, r.IdPrice, r.SpecifPrice, r.Year, r.Cetnost, UdrzbaStreamBytes(r.Terminy), r.Comment};
}
struct TAreaSeen {
  std::int32_t Id;
  std::string Nazev;
  std::int32_t Firm;
  std::string Comment, Atributy;
  friend bool operator==(const TAreaSeen&, const TAreaSeen&) = default;
};

class Schedule : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    Pair = (fs::temp_directory_path() / ("korvi-hmg-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::create_directories(Pair);
    Io.Log = [this](const std::string& t) { Log.push_back(t); };
    Io.Start = [this](int Max, const std::string& Caption) {
      Started = Max;
      Caption_ = Caption;
    };
    Io.Step = [this] { ++Steps; };
    Io.Interrupted = [this] { return BreakAfter >= 0 && Steps >= BreakAfter; };
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Pair, ec);
    MaintenanceFixture::TearDown();
  }
  THmgPlace Place(const std::string& Base = "Plan") { return {"eng", Pair, Base}; }

  void FillWork() {
    TJivError e;
    Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(CreateOptions, e);
    Ref<IUdrzbaOpFile> ops = TUdrzbaOpFile::Open(CreateOptions, e);
    ASSERT_TRUE(areas && ops);
    for (std::int32_t id : {1, 2, 3}) {
      ASSERT_TRUE(areas->WriteRec(Area(id, "Oblast " + std::to_string(id)), false, true));
      for (std::int32_t order : {1, 2})
        ASSERT_TRUE(ops->WriteRec(Operation(id, order, 2026, {{1, 2}, {5, 3}}, 4.5 * order), false, true));
    }
    areas->Close();
    ops->Close();
  }
  // The pair's or the work file's tables (empty Base: the work file).
  std::vector<TAreaSeen> Areas(const THmgPlace* P) {
    TJivError e;
    Ref<IUdrzbaFile> db = P ? TUdrzbaFile::Open(CreateOptions, TUdrzbaFile::TableInfo(), P->Session, P->Folder,
                                                P->Base + UdrzbaSuffix, "", e)
                            : TUdrzbaFile::Open(CreateOptions, e);
    std::vector<TAreaSeen> r;
    if (!db) return r;
    for (const TUdrzbaRec& a : db->Areas(true))
      r.push_back({a.Id, a.Nazev, a.Firm, a.Comment, UdrzbaStreamBytes(a.Atributy)});
    db->Close();
    return r;
  }
  Ref<IUdrzbaOpFile> Ops(const THmgPlace* P) {
    TJivError e;
    return P ? TUdrzbaOpFile::Open(CreateOptions, TUdrzbaOpFile::TableInfo(), P->Session, P->Folder,
                                   P->Base + UdrzbaOpSuffix, "", e)
             : TUdrzbaOpFile::Open(CreateOptions, e);
  }
  std::vector<TOpSeen> AllOps(const THmgPlace* P, std::initializer_list<std::int32_t> Ids) {
    std::vector<TOpSeen> r;
    Ref<IUdrzbaOpFile> db = Ops(P);
    if (!db) return r;
    for (std::int32_t id : Ids)
      for (const TUdrzbaOpRec& op : db->Operations(id, true)) r.push_back(Seen(op));
    db->Close();
    return r;
  }
  bool Logged(const std::string& Text) const { return std::find(Log.begin(), Log.end(), Text) != Log.end(); }

  std::string Pair;
  THmgRunIo Io;
  std::vector<std::string> Log;
  int Started = -1, Steps = 0, BreakAfter = -1;
  std::string Caption_;
};

TEST_F(Schedule, ExportEmptiesThePairAndHoldsExactlyTheChosenAreasWithTheirOperations) {
  FillWork();
  // What an earlier export left in the pair goes.
  {
    THmgPlace p = Place();
    TJivError e;
    Ref<IUdrzbaFile> old = TUdrzbaFile::Open(CreateOptions, TUdrzbaFile::TableInfo(), p.Session, p.Folder,
                                             "Plan_UDR", "", e);
    ASSERT_TRUE(old) << JivErrorText(e);
    ASSERT_TRUE(old->WriteRec(Area(9, "Stará"), false, true));
    old->Close();
    Ref<IUdrzbaOpFile> oldOps = Ops(&p);
    ASSERT_TRUE(oldOps);
    ASSERT_TRUE(oldOps->WriteRec(Operation(9, 1, 2020, {}, 1), false, true));
    ASSERT_TRUE(oldOps->WriteRec(Operation(1, 5, 2020, {}, 1), false, true));
    oldOps->Close();
  }
  const THmgPlace p = Place();
  EXPECT_EQ(TUdrzbaHmg::Export(p, false, {1, 3}, Io), 2);
  EXPECT_EQ(Started, 2);
  EXPECT_EQ(Caption_, "Export HMG operací údržby");
  EXPECT_EQ(Steps, 3);  // every area record read
  const std::vector<TAreaSeen> work = Areas(nullptr);
  ASSERT_EQ(work.size(), 3u);
  EXPECT_EQ(Areas(&p), (std::vector<TAreaSeen>{work[0], work[2]}));
  EXPECT_EQ(AllOps(&p, {1, 2, 3, 9}), AllOps(nullptr, {1, 3}));
  ASSERT_GE(Log.size(), 3u);
  EXPECT_EQ(Log.front(), "Export HMG operací údržby");
  EXPECT_EQ(std::vector<std::string>(Log.end() - 2, Log.end()),
            (std::vector<std::string>{"Zpracováno 2 oblastí", "Zpracování ukončeno"}));
  // The export writes into the pair only: no archive step.
  EXPECT_TRUE(Archive->Entries.empty());
}

TEST_F(Schedule, ExportWithoutOperationsOfTheWorkFileLeavesThePairsOperationsEmpty) {
  {
    TJivError e;
    Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(CreateOptions, e);
    ASSERT_TRUE(areas);
    ASSERT_TRUE(areas->WriteRec(Area(4, "Jen oblast"), false, true));
    areas->Close();
  }
  const THmgPlace p = Place();
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "the pair has operations" : "the pair has no operation table");
    if (existing) {
      Ref<IUdrzbaOpFile> old = Ops(&p);
      ASSERT_TRUE(old);
      ASSERT_TRUE(old->WriteRec(Operation(4, 1, 2020, {}, 1), false, true));
      old->Close();
    }
    Log.clear();
    EXPECT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 1);
    EXPECT_EQ(Areas(&p).size(), 1u);
    EXPECT_FALSE(TablesJIV()->TableExists("eng", "DATA", "Udrzba_UDR_OP"));
    EXPECT_EQ(TablesJIV()->TableExists("eng", Pair, "Plan_UDR_OP"), existing);
    if (existing) {
      EXPECT_TRUE(AllOps(&p, {4}).empty());
    }
  }
}

TEST_F(Schedule, ImportRewritesTheWorkFilesOperationsKeepingTheirPricesInOneArchiveStep) {
  FillWork();
  const THmgPlace p = Place("Plan");
  ASSERT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 3);
  // The plan is changed outside: new years and terms, another price, an operation and an area the
  // work file does not have.
  {
    Ref<IUdrzbaOpFile> ops = Ops(&p);
    ASSERT_TRUE(ops);
    TUdrzbaOpRec changed = Operation(1, 2, 2027, {{7, 1}}, 99);
    changed.IdPrice.Operation = 55;
    changed.Cetnost = 9;
    changed.Comment = "nový plán";
    ASSERT_TRUE(ops->WriteRec(changed, false, true));
    ASSERT_TRUE(ops->WriteRec(Operation(1, 8, 2027, {}, 1), false, true));
    ASSERT_TRUE(ops->WriteRec(Operation(5, 1, 2027, {}, 1), false, true));
    ops->Close();
    TJivError e;
    Ref<IUdrzbaFile> areas =
        TUdrzbaFile::Open(CreateOptions, TUdrzbaFile::TableInfo(), p.Session, p.Folder, "Plan_UDR", "", e);
    ASSERT_TRUE(areas);
    ASSERT_TRUE(areas->WriteRec(Area(5, "Cizí"), false, true));
    areas->Close();
  }
  const std::vector<TOpSeen> before = AllOps(nullptr, {1, 2, 3});
  const std::vector<TAreaSeen> areasBefore = Areas(nullptr);
  ForgetArchive();
  Log.clear();
  Steps = 0;
  // The user picks the file of the areas' table; the base is cut from it.
  const THmgPlace picked{"eng", HmgChosenFolder(Pair + "/Plan_UDR.nx3"), HmgBaseName(Pair + "/Plan_UDR.nx3")};
  EXPECT_EQ(TUdrzbaHmg::Import(picked, false, {1, 5}, Io), 1);
  EXPECT_EQ(Started, 2);
  EXPECT_EQ(Caption_, "Import HMG operací údržby");
  EXPECT_EQ(Steps, 4);

  std::vector<TOpSeen> expected = before;
  for (TOpSeen& op : expected)
    if (op.Id == 1 && op.Order == 2) {
      op.Year = 2027;
      op.Cetnost = 9;
      op.Terminy = ZapisTerminy({{7, 1}});
      op.Comment = "nový plán";  // the price identity and unit prices stay the work file's
    }
  EXPECT_EQ(AllOps(nullptr, {1, 2, 3, 5}), expected);
  EXPECT_EQ(Areas(nullptr), areasBefore);  // no area is made
  EXPECT_TRUE(Logged("Neexistující operace oblasti údržby : 1/8"));
  EXPECT_TRUE(Logged("Neexistující oblast údržby : 5"));
  EXPECT_EQ(std::vector<std::string>(Log.end() - 2, Log.end()),
            (std::vector<std::string>{"Zpracováno 1 oblastí", "Zpracování ukončeno"}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Import HMG operací údržby"}));
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_EQ(Archive->Entries.size(), 2u);  // the two operations of area 1 rewritten
}

TEST_F(Schedule, ImportCarriesTheStampsOfThePlan) {
  FillWork();
  const THmgPlace p = Place();
  ASSERT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 3);
  {
    Ref<IUdrzbaOpFile> ops = Ops(&p);
    ASSERT_TRUE(ops);
    TUdrzbaOpRec op;
    ASSERT_TRUE(ops->ReadRec(2, 1, op, true));
    op.History.UpdateUser = 4242;
    op.History.UpdateTime = 46000.5;
    ASSERT_TRUE(ops->ModifyRec(op, false, false, true));
    ops->Close();
  }
  EXPECT_EQ(TUdrzbaHmg::Import(p, false, {2}, Io), 1);
  Ref<IUdrzbaOpFile> work = Ops(nullptr);
  ASSERT_TRUE(work);
  TUdrzbaOpRec op;
  ASSERT_TRUE(work->ReadRec(2, 1, op, true));
  EXPECT_EQ(op.History.UpdateUser, 4242u);
  EXPECT_DOUBLE_EQ(op.History.UpdateTime, 46000.5);
  work->Close();
}

TEST_F(Schedule, AnInterruptedRunKeepsWhatItWrote) {
  FillWork();
  const THmgPlace p = Place();
  BreakAfter = 2;
  EXPECT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 2);
  EXPECT_TRUE(Logged("Přerušeno uživatelem"));
  EXPECT_EQ(Areas(&p).size(), 2u);
  EXPECT_EQ(AllOps(&p, {1, 2, 3}), AllOps(nullptr, {1, 2}));
  // The way back, broken off after the first area, still closes its one archive step.
  BreakAfter = -1;
  ASSERT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 3);
  ForgetArchive();
  Steps = 0;
  BreakAfter = 1;
  EXPECT_EQ(TUdrzbaHmg::Import(p, true, {}, Io), 1);
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(Archive->Entries.size(), 2u);
}

TEST_F(Schedule, ImportRefusesAPairItCannotRead) {
  FillWork();
  const std::vector<TOpSeen> before = AllOps(nullptr, {1, 2, 3});
  const struct {
    const char* Name;
    bool Areas, Ops;
    const char* Message;
  } cases[] = {
      {"no areas' table", false, false, "Nepodařilo se otevřít zdrojový soubor oblastí údržby"},
      {"no operations' table", true, false, "Neexistuje zdrojový soubor operací oblastí údržby"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const THmgPlace p = Place(std::string("Pair") + (c.Areas ? "A" : "") + (c.Ops ? "O" : ""));
    if (c.Areas) {
      TJivError e;
      Ref<IUdrzbaFile> a = TUdrzbaFile::Open(CreateOptions, TUdrzbaFile::TableInfo(), p.Session, p.Folder,
                                             p.Base + UdrzbaSuffix, "", e);
      ASSERT_TRUE(a);
      ASSERT_TRUE(a->WriteRec(Area(1, "Oblast 1"), false, true));
      a->Close();
    }
    Log.clear();
    ForgetArchive();
    EXPECT_EQ(TUdrzbaHmg::Import(p, true, {}, Io), 0);
    EXPECT_TRUE(Logged(c.Message));
    EXPECT_EQ(std::vector<std::string>(Log.end() - 2, Log.end()),
              (std::vector<std::string>{"Zpracováno 0 oblastí", "Zpracování ukončeno"}));
    EXPECT_FALSE(TablesJIV()->TableExists("eng", Pair, p.Base + UdrzbaSuffix) != c.Areas);
    EXPECT_FALSE(TablesJIV()->TableExists("eng", Pair, p.Base + UdrzbaOpSuffix));
    EXPECT_EQ(AllOps(nullptr, {1, 2, 3}), before);
    EXPECT_TRUE(Archive->Steps.empty());
  }
}

TEST_F(Schedule, ExportRefusesADestinationItCannotOpen) {
  FillWork();
  // A folder the engine cannot make its tables in.
  const THmgPlace p{"eng", Pair + "/neni/zde", "Plan"};
  EXPECT_EQ(TUdrzbaHmg::Export(p, true, {}, Io), 0);
  EXPECT_TRUE(Logged("Nepodařilo se otevřít cílový soubor oblastí údržby"));
  EXPECT_EQ(Log.back(), "Zpracování ukončeno");
}

}  // namespace korvi::udrzbatest::hmg
