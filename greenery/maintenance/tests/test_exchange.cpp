// Maintenance areas moved between graphic files: out to a local file and into another graphic
// file giving back the same areas, operations, prices and firms, and every collision answer
// (asked or chosen before the run) over a double of the collision question.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEPriceFile.h"
#include "greenery/maintenance/R_UdrzbaExchange.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi::udrzbatest::exchange {

namespace fs = std::filesystem;

const TjivTableOpenOptions Create{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

// A side's rows as the exchange carries them, the stamps aside (writing stamps them anew).
struct TRows {
  std::map<std::int32_t, std::string> Areas;              // number -> name, firm, note, look
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> Ops;  // (area, order) -> the rest
  std::vector<TWCEPriceRec> Prices;
  std::vector<TWCEFirmRec> Firms;
  friend bool operator==(const TRows&, const TRows&) = default;
};

class Exchange : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    RegisterNVObjectClasses();
    Dir = (fs::temp_directory_path() / ("korvi-udrx-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::create_directories(Dir + "/jiny");
    Io.Log = [this](const std::string& t) { Log.push_back(t); };
    Io.Collision = [this](const std::string& Caption, const std::string& File, const std::string& Text) {
      Asked.push_back(Caption + "|" + File + "|" + Text);
      if (Answers.empty()) return csNone;
      const TCollisionSolution a = Answers.front();
      Answers.erase(Answers.begin());
      return a;
    };
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
    MaintenanceFixture::TearDown();
  }
  TUdrzbaSide WorkSide() { return {"eng", "DATA", "Udrzba", "", true, ""}; }
  TUdrzbaSide Other(const std::string& G) { return {"eng", Dir, G, "", false, ""}; }

  void Put(const TUdrzbaSide& S, std::initializer_list<std::pair<std::int32_t, const char*>> Areas,
           std::initializer_list<std::pair<std::int32_t, std::int32_t>> Ops, bool Codebooks = false) {
    PutSurfaces(S, {});
    TJivError e;
    Ref<IUdrzbaFile> a = TUdrzbaFile::Open(Create, TUdrzbaFile::TableInfo(), S.Session, S.Database,
                                           S.GrfTable + UdrzbaSuffix, "", e);
    Ref<IUdrzbaOpFile> o = TUdrzbaOpFile::Open(Create, TUdrzbaOpFile::TableInfo(), S.Session, S.Database,
                                               S.GrfTable + UdrzbaOpSuffix, "", e);
    ASSERT_TRUE(a && o) << JivErrorText(e);
    for (const auto& [id, name] : Areas) {
      TUdrzbaRec r;
      r.Id = id;
      r.Nazev = name;
      r.Firm = 3;
      r.Comment = std::string("pozn. ") + name;
      r.Atributy = UdrzbaBytesStream(std::string("vzhled ") + name);
      ASSERT_TRUE(a->WriteRec(r, false, true));
    }
    for (const auto& [id, order] : Ops) {
      TUdrzbaOpRec r;
      r.Id = id;
      r.Order = order;
      r.IdPrice.Firm = 3;
      r.IdPrice.Level = 80;
      r.IdPrice.Operation = 10 + order;
      r.SpecifPrice.Price = {2.5 * order, 0, 0};
      r.Year = static_cast<std::uint16_t>(2020 + id);
      r.Cetnost = 2;
      r.Terminy = UdrzbaBytesStream(ZapisTerminy({{static_cast<std::uint16_t>(order), 1}}));
      r.Comment = S.GrfTable + " " + UdrzbaOpKeyText(id, order);
      ASSERT_TRUE(o->WriteRec(r, false, true));
    }
    a->Close();
    o->Close();
    if (!Codebooks) return;
    Ref<IWCEPriceFile> p =
        TWCEPriceFile::Open(Create, TWCEPriceFile::TableInfo(), S.Session, S.Database, S.PriceTable(), "", e);
    Ref<IWCEFirmFile> f =
        TWCEFirmFile::Open(Create, TWCEFirmFile::TableInfo(), S.Session, S.Database, S.FirmTable(), "", e);
    ASSERT_TRUE(p && f) << JivErrorText(e);
    for (std::uint16_t op : {11, 12, 99}) {
      TWCEPriceRec r;
      r.IdPrice.Firm = 3;
      r.IdPrice.Level = 80;
      r.IdPrice.Operation = op;
      r.SpecifPrice.Price = {op * 1.0, 0, 0};
      r.Comment = "cena " + std::to_string(op);
      ASSERT_TRUE(p->WriteRec(r, false, true));
    }
    for (std::int32_t id : {3, 4}) {
      TWCEFirmRec r;
      r.Id = id;
      r.Nazev = "Firma " + std::to_string(id);
      r.Ulice = "Lipová";
      ASSERT_TRUE(f->WriteRec(r, false, true));
    }
    p->Close();
    f->Close();
  }

  Ref<IGrfFile> Grf(const TUdrzbaSide& S) {
    TJivError e;
    return TGrfFile::FreeOpen(ltGrf, S.Session, S.Database, S.GrfTable, "", 0, "",
                              TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                   ooTestRecordSize, ooTestFields, ooTestIndices},
                              e);
  }
  // Surfaces of level 210 with (Specif, Number); a point of another level beside them.
  void PutSurfaces(const TUdrzbaSide& S, std::initializer_list<std::pair<std::int32_t, std::int32_t>> Surfaces) {
    const Ref<IGrfFile> g = Grf(S);
    ASSERT_TRUE(g);
    for (const auto& [specif, number] : Surfaces) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, TDynCoordFArray{{0, 0}, {10, 0}, {10, 10.0 + number}, {0, 0}});
      a->SetIdt(TGrfIdt::Make(3, UdrzbaSurfaceLevel, specif, number));
      ASSERT_TRUE(g->ObjectInsert(Ref<IMapObject>(a), true));
    }
    g->Close();
  }
  std::set<std::pair<std::int32_t, std::int32_t>> SurfacesOf(const TUdrzbaSide& S) {
    std::set<std::pair<std::int32_t, std::int32_t>> r;
    const Ref<IGrfFile> g = Grf(S);
    if (!g) return r;
    g->ReadObjects(pmNone, "", TGrfIdt::Make(3, UdrzbaSurfaceLevel, std::numeric_limits<std::int32_t>::min(), 0),
                   TGrfIdt::Make(3, UdrzbaSurfaceLevel, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max()),
                   "", TGrfReadProc([&](const Ref<IGrfObject>& O) { r.insert({O->Idt().Specif, O->Idt().Number}); }));
    g->Close();
    return r;
  }

  void Link(const TUdrzbaSide& S, const std::string& Suffix, const TGrfIdt& Idt, std::int32_t Doc) {
    TJivError e;
    Ref<TDocumentLinkFile> d = TDocumentLinkFile::Open(S.Session, S.Database, S.GrfTable + Suffix, "", true, e);
    ASSERT_TRUE(d) << e.ToString();
    ASSERT_TRUE(d->AddLink(Idt, {"ARCHIV", Doc}));
    d->Close();
    // The side's own document store, which a link table is read with.
    Ref<TDocumentSiteFile> store = TDocumentSiteFile::Open(S.Session, S.Database, S.GrfTable + Suffix, "", true, e);
    ASSERT_TRUE(store) << e.ToString();
    store->Close();
  }
  std::vector<std::int32_t> Links(const TUdrzbaSide& S, const std::string& Suffix, const TGrfIdt& Idt) {
    TJivError e;
    std::vector<std::int32_t> r;
    Ref<TDocumentLinkFile> d = TDocumentLinkFile::Open(S.Session, S.Database, S.GrfTable + Suffix, "", false, e);
    if (!d) return r;
    for (const TDocumentLink& l : d->ReadDocLinks(Idt)) r.push_back(l.Id);
    d->Close();
    return r;
  }

  TRows Rows(const TUdrzbaSide& S, bool Codebooks) {
    TRows r;
    TJivError e;
    Ref<IUdrzbaFile> a = TUdrzbaFile::Open(Create, TUdrzbaFile::TableInfo(), S.Session, S.Database,
                                           S.GrfTable + UdrzbaSuffix, "", e);
    Ref<IUdrzbaOpFile> o = TUdrzbaOpFile::Open(Create, TUdrzbaOpFile::TableInfo(), S.Session, S.Database,
                                               S.GrfTable + UdrzbaOpSuffix, "", e);
    if (!a || !o) return r;
    for (const TUdrzbaRec& x : a->Areas(true)) {
      r.Areas[x.Id] = x.Nazev + "|" + std::to_string(x.Firm) + "|" + x.Comment + "|" + UdrzbaStreamBytes(x.Atributy);
      for (const TUdrzbaOpRec& op : o->Operations(x.Id, true))
        r.Ops[{op.Id, op.Order}] = std::to_string(op.IdPrice.Operation) + "|" +
                                   std::to_string(op.SpecifPrice.Price[0]) + "|" + std::to_string(op.Year) + "|" +
                                   std::to_string(op.Cetnost) + "|" + UdrzbaStreamBytes(op.Terminy) + "|" + op.Comment;
    }
    a->Close();
    o->Close();
    if (!Codebooks) return r;
    Ref<IWCEPriceFile> p =
        TWCEPriceFile::Open(Create, TWCEPriceFile::TableInfo(), S.Session, S.Database, S.PriceTable(), "", e);
    Ref<IWCEFirmFile> f =
        TWCEFirmFile::Open(Create, TWCEFirmFile::TableInfo(), S.Session, S.Database, S.FirmTable(), "", e);
    if (!p || !f) return r;
    for (TWCEPriceRec x : p->Prices(WCETypeOperating, 3, 80)) {
      x.History = {};
      r.Prices.push_back(x);
    }
    for (std::int32_t id = 1; id < 10; ++id) {
      TWCEFirmRec x;
      if (!f->ReadRec(id, x, true)) continue;
      x.History = {};
      r.Firms.push_back(x);
    }
    p->Close();
    f->Close();
    return r;
  }

  std::string Dir;
  TUdrzbaExchangeIo Io;
  std::vector<std::string> Log, Asked;
  std::vector<TCollisionSolution> Answers;
};

TEST_F(Exchange, OutToAFileAndIntoAnotherGraphicFileGivesBackTheSameRows) {
  Put(WorkSide(), {{1, "Park"}, {2, "Sad"}}, {{1, 1}, {1, 2}, {2, 1}}, true);
  // A surface with a negative number lies outside what is read and stays behind.
  PutSurfaces(WorkSide(), {{1, 1}, {1, 2}, {2, 3}, {2, -4}});
  Link(WorkSide(), "_UDR_DC", TGrfIdt::Make(0, 0, 0, 2), 40);
  Link(WorkSide(), "_Doc", TGrfIdt::Make(3, UdrzbaSurfaceLevel, 1, 2), 41);
  TUdrzbaExchangeOptions out;
  out.Codebooks = true;
  EXPECT_EQ(TUdrzbaExchange::Run(WorkSide(), Other("Cil"), out, Io), 2);
  EXPECT_TRUE(Asked.empty());
  const TRows work = Rows(WorkSide(), true);
  TRows file = Rows(Other("Cil"), true);
  EXPECT_EQ(file.Areas, work.Areas);
  // Only what the operations use travels: the price of operation 99 and firm 4 stay behind.
  ASSERT_EQ(file.Prices.size(), 2u);
  ASSERT_EQ(file.Firms.size(), 1u);
  EXPECT_EQ(file.Firms[0], work.Firms[0]);
  // Into another graphic file, its own work file with its own price list.
  TUdrzbaExchangeOptions in;
  in.Codebooks = true;
  in.Import = true;
  const TUdrzbaSide other{"eng", Dir + "/jiny", "Druhy", "", true, ""};
  // A work file is there before anything comes into it: the vector layer has it open.
  PutSurfaces(other, {});
  ForgetArchive();
  EXPECT_EQ(TUdrzbaExchange::Run(Other("Cil"), other, in, Io), 2);
  const TRows back = Rows(other, true);
  EXPECT_EQ(back.Areas, work.Areas);
  EXPECT_EQ(file.Ops, work.Ops);
  EXPECT_EQ(back.Ops, work.Ops);
  EXPECT_EQ(back.Prices, file.Prices);
  EXPECT_EQ(back.Firms, file.Firms);
  const std::set<std::pair<std::int32_t, std::int32_t>> carried{{1, 1}, {1, 2}, {2, 3}};
  EXPECT_EQ(SurfacesOf(Other("Cil")), carried);
  EXPECT_EQ(SurfacesOf(other), carried);
  for (const TUdrzbaSide& side : {Other("Cil"), other}) {
    SCOPED_TRACE(side.GrfTable);
    EXPECT_EQ(Links(side, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 2)), std::vector<std::int32_t>{40});
    EXPECT_EQ(Links(side, "_Doc", TGrfIdt::Make(3, UdrzbaSurfaceLevel, 1, 2)), std::vector<std::int32_t>{41});
  }
  // The whole way in is one archive step, every record inside it.
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"Import oblastí údržby"});
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_EQ(Log.back(), "Zpracování ukončeno");
}

TEST_F(Exchange, EveryCollisionAnswerOnTheWayOut) {
  using TOps = std::vector<std::pair<std::int32_t, std::int32_t>>;
  const struct {
    const char* Name;
    TCollisionSolution Preset;
    std::vector<TCollisionSolution> Answers;
    int Questions;
    int Written;
    const char* Area1;  // the name area 1 has afterwards
    std::vector<std::int32_t> AreaIds;
    TOps OpsOf;  // (area, order) of the destination afterwards
    std::vector<std::string> FromSource;  // which of them came from the source, by key
  } cases[] = {
      {"Přepsat", csNone, {csOverwrite}, 1, 2, "Park", {1, 2, 5}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}},
       {"1/2", "1/4", "2/1"}},
      {"Přepsat vše", csOverwriteAll, {}, 0, 2, "Park", {1, 2, 5}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}},
       {"1/1", "1/2", "2/1"}},
      {"Přeskočit", csNone, {csSkip}, 1, 1, "Stará", {1, 2, 5}, {{1, 1}, {1, 3}, {2, 1}}, {"2/1"}},
      {"Přeskočit vše", csSkipAll, {}, 0, 1, "Stará", {1, 2, 5}, {{1, 1}, {1, 3}, {2, 1}}, {"2/1"}},
      {"Přečíslovat", csNone, {csInsert}, 1, 2, "Stará", {1, 2, 5, 6}, {{1, 1}, {1, 3}, {2, 1}, {6, 1}, {6, 2}},
       {"2/1", "6/1", "6/2"}},
      {"Přečíslovat vše", csInsertAll, {}, 0, 2, "Stará", {1, 2, 5, 6},
       {{1, 1}, {1, 3}, {2, 1}, {6, 1}, {6, 2}}, {"2/1", "6/1", "6/2"}},
      {"Přerušit", csNone, {csAbort}, 1, 0, "Stará", {1, 5}, {{1, 1}, {1, 3}}, {}},
      {"closed without an answer", csNone, {csNone}, 1, 1, "Stará", {1, 2, 5}, {{1, 1}, {1, 3}, {2, 1}}, {"2/1"}},
  };
  Put(WorkSide(), {{1, "Park"}, {2, "Sad"}}, {{1, 1}, {1, 2}, {2, 1}});
  PutSurfaces(WorkSide(), {{1, 1}, {2, 2}});
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TUdrzbaSide dest = Other("Cil" + std::to_string(n++));
    Put(dest, {{1, "Stará"}, {5, "Jiná"}}, {{1, 1}, {1, 3}});
    PutSurfaces(dest, {{1, 7}});
    Asked.clear();
    Log.clear();
    Answers = c.Answers;
    TUdrzbaExchangeOptions o;
    o.Collision = c.Preset;
    EXPECT_EQ(TUdrzbaExchange::Run(WorkSide(), dest, o, Io), c.Written);
    EXPECT_EQ(static_cast<int>(Asked.size()), c.Questions);
    if (c.Questions > 0) {
      EXPECT_EQ(Asked[0], "Export oblastí údržby|" + dest.GrfTable + "_UDR|Oblast údržby 1 již v cílovém souboru existuje.");
    }
    const TRows r = Rows(dest, false);
    std::vector<std::int32_t> ids;
    for (const auto& [id, text] : r.Areas) ids.push_back(id);
    EXPECT_EQ(ids, c.AreaIds);
    EXPECT_EQ(r.Areas.at(1).substr(0, r.Areas.at(1).find('|')), c.Area1);
    TOps keys;
    std::vector<std::string> fromSource;
    for (const auto& [k, v] : r.Ops) {
      keys.push_back(k);
      if (v.find("Udrzba ") != std::string::npos) fromSource.push_back(UdrzbaOpKeyText(k.first, k.second));
    }
    EXPECT_EQ(keys, c.OpsOf);
    EXPECT_EQ(fromSource, c.FromSource);
    // The surfaces of a written area come under its number; a left-out area brings none.
    std::set<std::pair<std::int32_t, std::int32_t>> surfaces{{1, 7}};
    if (c.Written == 2 && c.Area1 == std::string("Park")) surfaces.insert({1, 1});
    if (c.Written == 2 && c.AreaIds.back() == 6) surfaces.insert({6, 1});
    if (c.Written >= 1) surfaces.insert({2, 2});
    EXPECT_EQ(SurfacesOf(dest), surfaces);
    if (c.Answers == std::vector<TCollisionSolution>{csAbort}) {
      EXPECT_NE(std::find(Log.begin(), Log.end(), "Přerušeno uživatelem při kolizi"), Log.end());
    }
  }
}

TEST_F(Exchange, ARenumberedAreaFilesItsDocumentsAndItsSurfacesDocumentsUnderItsNewNumber) {
  Put(WorkSide(), {{1, "Park"}}, {});
  PutSurfaces(WorkSide(), {{1, 3}});
  Link(WorkSide(), "_UDR_DC", TGrfIdt::Make(0, 0, 0, 1), 50);
  Link(WorkSide(), "_Doc", TGrfIdt::Make(3, UdrzbaSurfaceLevel, 1, 3), 51);
  const TUdrzbaSide dest = Other("Cil");
  Put(dest, {{1, "Stará"}}, {});
  Link(dest, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 1), 60);
  TUdrzbaExchangeOptions o;
  o.Collision = csInsertAll;
  EXPECT_EQ(TUdrzbaExchange::Run(WorkSide(), dest, o, Io), 1);
  EXPECT_EQ(Links(dest, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 1)), std::vector<std::int32_t>{60});
  EXPECT_EQ(Links(dest, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 2)), std::vector<std::int32_t>{50});
  EXPECT_EQ(SurfacesOf(dest), (std::set<std::pair<std::int32_t, std::int32_t>>{{2, 3}}));
  EXPECT_EQ(Links(dest, "_Doc", TGrfIdt::Make(3, UdrzbaSurfaceLevel, 2, 3)), std::vector<std::int32_t>{51});
  // Overwritten in place, the area ends with the source's links alone.
  o.Collision = csOverwriteAll;
  Link(dest, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 1), 61);
  EXPECT_EQ(TUdrzbaExchange::Run(WorkSide(), dest, o, Io), 1);
  EXPECT_EQ(Links(dest, "_UDR_DC", TGrfIdt::Make(0, 0, 0, 1)), std::vector<std::int32_t>{50});
}

TEST_F(Exchange, TheLevelsAndLinksAreMergedAndLinksTravelWithoutPasswords) {
  const TGrfIdt levelsIdt = TGrfIdt::Make(128, 0, 0, 0), linksIdt = TGrfIdt::Make(133, 0, 0, 0);
  const auto write = [&](const TUdrzbaSide& S, std::initializer_list<std::pair<std::uint16_t, const char*>> Levels,
                         std::initializer_list<std::pair<const char*, const char*>> Links) {
    Put(S, {{1, "Park"}}, {});
    const Ref<IGrfFile> g = Grf(S);
    ASSERT_TRUE(g);
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(levelsIdt);
    for (const auto& [n, name] : Levels) levels->AddLevel(n, name);
    ASSERT_TRUE(g->ObjectWrite(Ref<IMapObject>(levels), true));
    auto links = MakeRef<tObjLinkTable>();
    links->SetIdt(linksIdt);
    for (const auto& [name, password] : Links) links->LinkAdd(name, TJivFullName{"DATA", std::string(name) + "_T", password});
    ASSERT_TRUE(g->ObjectWrite(Ref<IMapObject>(links), true));
    g->Close();
  };
  write(WorkSide(), {{5, "Stromy"}, {210, "Oblasti"}}, {{"STR", "tajne"}, {"KER", "heslo"}});
  const TUdrzbaSide dest = Other("Cil");
  write(dest, {{5, "Stare"}, {7, "Keře"}}, {{"STR", "vlastni"}});
  TUdrzbaExchangeOptions o;
  o.Collision = csSkipAll;
  TUdrzbaExchange::Run(WorkSide(), dest, o, Io);
  const Ref<IGrfFile> g = Grf(dest);
  ASSERT_TRUE(g);
  const Ref<INVLevels> levels = QueryInterface<INVLevels>(g->ObjectRead(levelsIdt));
  const Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(g->ObjectRead(linksIdt));
  g->Close();
  ASSERT_TRUE(levels && links);
  EXPECT_EQ(levels->GetLevelName(5), "Stromy");
  EXPECT_EQ(levels->GetLevelName(7), "Keře");
  EXPECT_EQ(levels->GetLevelName(210), "Oblasti");
  ASSERT_EQ(links->LinkCount(), 2);
  EXPECT_EQ(links->Link("STR").Password, "vlastni");
  EXPECT_EQ(links->Link("KER").Password, "");
  EXPECT_EQ(links->Link("KER").TableName, "KER_T");

  // On the way back in, the merged levels and links are part of the import's one undo step.
  ForgetArchive();
  o.Import = true;
  TUdrzbaExchange::Run(dest, WorkSide(), o, Io);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"Import oblastí údržby"});
  EXPECT_TRUE(Archive->Outside.empty()) << Archive->Outside.front();
  const Ref<IGrfFile> work = Grf(WorkSide());
  ASSERT_TRUE(work);
  const Ref<INVLevels> merged = QueryInterface<INVLevels>(work->ObjectRead(levelsIdt));
  work->Close();
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->GetLevelName(7), "Keře");
}

TEST_F(Exchange, TheUsersInformationFileGoesOnlyWithAnAdministratorAndIsReadAfterAQuestion) {
  Put(WorkSide(), {{1, "Park"}}, {});
  Put(Other("Cil"), {}, {});
  const std::string uif = Dir + "/Cil.uif";
  const struct {
    const char* Name;
    bool Import, Exists, Allowed, Yes;
    std::vector<std::string> Calls;
    bool Error;
  } cases[] = {
      {"out", false, false, true, true, {"write " + uif}, false},
      {"out, no administrator", false, false, false, true, {}, true},
      {"in", true, true, true, true, {"ask", "read " + uif}, false},
      {"in, declined", true, true, true, false, {"ask"}, false},
      {"in, no administrator", true, true, false, true, {}, true},
      {"in, no file", true, false, true, true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::error_code ec;
    fs::remove(uif, ec);
    if (c.Exists) std::ofstream(uif) << "uif";
    std::vector<std::string> calls;
    Io.UsersInfoAllowed = [&] { return c.Allowed; };
    Io.UsersInfoExport = [&](const std::string& F) {
      calls.push_back("write " + F);
      return true;
    };
    Io.UsersInfoImport = [&](const std::string& F) {
      calls.push_back("read " + F);
      return true;
    };
    Io.Question = [&](const std::string& Text) {
      calls.push_back("ask");
      EXPECT_NE(Text.find(uif), std::string::npos);
      return c.Yes;
    };
    Log.clear();
    TUdrzbaExchangeOptions o;
    o.Import = c.Import;
    o.Collision = csSkipAll;
    o.UsersInfo = true;
    o.UsersInfoFile = uif;
    if (c.Import)
      TUdrzbaExchange::Run(Other("Cil"), WorkSide(), o, Io);
    else
      TUdrzbaExchange::Run(WorkSide(), Other("Cil"), o, Io);
    EXPECT_EQ(calls, c.Calls);
    const std::string error = c.Import ? "Chyba při importu souboru uživatelů!" : "Chyba při exportu souboru uživatelů!";
    EXPECT_EQ(std::find(Log.begin(), Log.end(), error) != Log.end(), c.Error);
  }
}

TEST_F(Exchange, OnTheWayInAnAreaKeepingItsNumberTakesOnlyItsIncomingOperations) {
  Put(Other("Zdroj"), {{1, "Park"}, {7, "Ztracená"}}, {{1, 1}, {1, 2}});
  // The work file has area 1 with operations of its own, and an operation of an area 7 it lost.
  Put(WorkSide(), {{1, "Stará"}}, {{1, 1}, {1, 3}, {7, 1}});
  TUdrzbaExchangeOptions in;
  in.Import = true;
  in.Collision = csOverwriteAll;
  EXPECT_EQ(TUdrzbaExchange::Run(Other("Zdroj"), WorkSide(), in, Io), 2);
  const TRows r = Rows(WorkSide(), false);
  std::vector<std::pair<std::int32_t, std::int32_t>> keys;
  for (const auto& [k, v] : r.Ops) keys.push_back(k);
  // Area 1's own operations went before the incoming ones came; area 7 came without any.
  EXPECT_EQ(keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(r.Ops.at({1, 1}).substr(r.Ops.at({1, 1}).rfind('|') + 1), "Zdroj 1/1");
}

}  // namespace korvi::udrzbatest::exchange

namespace korvi::udrzbatest::exchange {

// The way in writes into the work file as it stands: a work file whose object table is gone is not
// made anew (empty, in its place), and nothing of the source is written; another file the way out
// names is made.
TEST_F(Exchange, TheWayInNeverMakesTheWorkFileAndTheWayOutMakesTheOtherFile) {
  Put(Other("Zdroj"), {{1, "Park"}}, {{1, 1}});
  const TUdrzbaSide lost{"eng", "DATA", "Ztraceny", "", true, ""};
  TUdrzbaExchangeOptions in;
  in.Import = true;
  in.Collision = csOverwriteAll;
  EXPECT_EQ(TUdrzbaExchange::Run(Other("Zdroj"), lost, in, Io), 0);
  EXPECT_NE(std::find(Log.begin(), Log.end(), "Nepodařilo se otevřít cílový grafický soubor"), Log.end());
  EXPECT_EQ(Log.back(), "Zpracování ukončeno");
  const Ref<IjivManager> jiv = TablesJIV();
  ASSERT_TRUE(jiv);
  for (const std::string& t : {std::string("Ztraceny"), std::string("Ztraceny") + UdrzbaSuffix})
    EXPECT_FALSE(jiv->TableExists("eng", "DATA", t)) << t;

  Log.clear();
  Put(WorkSide(), {{2, "Sad"}}, {{2, 1}});
  TUdrzbaExchangeOptions out;
  out.Collision = csOverwriteAll;
  EXPECT_EQ(TUdrzbaExchange::Run(WorkSide(), Other("Novy"), out, Io), 1);
  EXPECT_EQ(Rows(Other("Novy"), false).Areas.count(2), 1u);
}

}  // namespace korvi::udrzbatest::exchange
