// The area cards and the parcel summaries over a graphic file on the engine, with the parcels,
// owners and land types of a parcel-layer double: the parcel rows (owners, land types marked when
// expired, the part of each parcel inside the area equal to GEOS's intersection, geosop), the
// card's HTML (xmllint), and the objects of a parcel cut to it (trees inside only, lines and areas
// by their parts inside).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <unistd.h>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_AreaCards.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi::cardtest {

constexpr double Y0 = 1045000, X0 = 740000;

TDynCoordFArray Ring(std::initializer_list<std::pair<double, double>> Points) {
  TDynCoordFArray r;
  for (const auto& [y, x] : Points) r.push_back(TMapCoordF{Y0 + y, X0 + x});
  return r;
}

Ref<IGrfObject> Area(std::uint16_t Level, std::int32_t Number, const TDynCoordFArray& R) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, R);
  a->SetIdt(TGrfIdt::Make(3, Level, 0, Number));
  return a;
}

std::string Wkt(const TDynCoordFArray& R) {
  std::string s = "POLYGON((";
  for (std::size_t i = 0; i <= R.size(); ++i) {
    const TMapCoordF& p = R[i % R.size()];
    s += (i ? "," : "") + FloatToStr(p.X, InvariantFormatSettings()) + " " + FloatToStr(p.Y, InvariantFormatSettings());
  }
  return s + "))";
}

std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool Have(const char* Program) {
  return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// GEOS's area of the intersection of two polygons.
double GeosIntersectionArea(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  const std::string i = Shell("geosop -a '" + Wkt(A) + "' -b '" + Wkt(B) + "' -f wkt intersection");
  const std::string a = Shell("geosop -a '" + i.substr(0, i.find('\n')) + "' -f txt area");
  return std::stod(a);
}

// The parcel layer and the cadastre register: parcels as area objects with their application
// data, owners by title deed, land types.
class TParcelsDouble : public virtual IKorviParcels, public virtual TInterfacedObject {
public:
  struct TParcel {
    Ref<IGrfObject> Obj;
    std::int32_t DruPoz = 0;
    std::vector<std::string> Owners;
  };
  std::vector<TParcel> Parcels;
  std::vector<TKorviLandType> Types;
  bool Fail = false;

  bool GetObjectLots(const Ref<IGrfObject>& A, std::vector<Ref<IGrfObject>>& Lots) override {
    for (const TParcel& p : Parcels)
      if (AreasCrossingSize(p.Obj->BasicContour(), A->BasicContour(), iaoIntersection) > 0) Lots.push_back(p.Obj);
    return !Fail;
  }
  bool SelectObjectLots(const Ref<IGrfObject>& T, std::vector<Ref<IGrfObject>>& Lots) override {
    return GetObjectLots(T, Lots);
  }
  bool ParcelRecord(const Ref<IGrfObject>& P, std::int32_t& DruPoz, std::int64_t& TelId) override {
    for (std::size_t i = 0; i < Parcels.size(); ++i)
      if (Parcels[i].Obj == P) {
        DruPoz = Parcels[i].DruPoz;
        TelId = static_cast<std::int64_t>(i);
        return true;
      }
    return false;
  }
  std::vector<std::string> Owners(std::int64_t TelId) override { return Parcels[static_cast<std::size_t>(TelId)].Owners; }
  bool LandTypes(std::vector<TKorviLandType>& T) override {
    T = Types;
    return true;
  }
  std::string CadasterName(std::int32_t Code) override { return Code == 7 ? "Horní Ves" : ""; }
  std::string DistrictName(std::int32_t Code) override { return Code == 3 ? "Střed" : ""; }
};

class TCardApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  Ref<IDbFile> PrimaryActiveDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) override {
    return PrimaryWorkDatabase(Level, CanCreate, ShowMsg);
  }
};

class AreaCards : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TCardApp>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    Parcels = MakeRef<TParcelsDouble>();
    // The area: a pentagon about 60 m across; its record names it.
    AreaRing = Ring({{0, 0}, {0, 60}, {40, 70}, {70, 30}, {30, -10}});
    Insert(Area(10, 1, AreaRing));
    Ref<IDbFile> obl = App->PrimaryWorkDatabase(10, true, false);
    std::vector<std::uint8_t> rec(obl->RecordSize(), 0);
    obl->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), TGrfIdt::Make(3, 10, 0, 1));
    JivSlotSetText(rec.data() + KorviRecordOffset(KorviDatabase(10)->Rec, "Nazev"), "Park <u řeky> & sad");
    KorviSetRecInt32(rec.data(), 10, "District", 3);
    KorviSetRecDouble(rec.data(), 10, "CenaRealiz", 1234567.125);
    ASSERT_TRUE(obl->Write(rec.data()));
    obl->RecordNull(rec.data());
    // Three parcels: one half over the area, one grazing its corner, one not touching it.
    ParcelRings = {Ring({{-5, -5}, {-5, 30}, {35, 30}, {35, -5}}), Ring({{68, 28}, {68, 40}, {80, 40}, {80, 28}}),
                   Ring({{100, 100}, {100, 110}, {110, 110}, {110, 100}})};
    const std::int32_t tribes[] = {101, 202, 303};
    for (std::size_t i = 0; i < ParcelRings.size(); ++i) {
      TParcelsDouble::TParcel p;
      p.Obj = Area(1, static_cast<std::int32_t>(i + 1), ParcelRings[i]);
      p.Obj->SetAppData("CadNumber", "7");
      p.Obj->SetAppData("Tribe", std::to_string(tribes[i]));
      p.Obj->SetAppData("Sap", i == 1 ? "3" : "x");
      p.DruPoz = static_cast<std::int32_t>(i + 1);
      if (i == 1) p.Owners = {"Novák <Jan>", "Nováková Eva", "Obec Horní Ves"};
      Parcels->Parcels.push_back(p);
    }
    Parcels->Types = {{1, "orná půda", 0}, {2, "zahrada", Date() - 10}, {3, "les", Date() + 10}};
  }
  void TearDown() override {
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    Parcels = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Insert(const Ref<IGrfObject>& O) { ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(O), true)); }
  std::vector<std::string> Card(bool WithParcels) {
    TSummaryRun run(App);
    auto report = MakeRef<THtmlReport>("Pasport zeleně");
    TAreaCardsRun cards(run, *report);
    cards.FObl = QueryInterface<IKorviGrfDbFile>(App->PrimaryWorkDatabase(10, false, false));
    cards.FG = File;
    cards.Parcels = Parcels;
    cards.SearchParcels = WithParcels;
    cards.Today = Date();
    cards.ReportOblasti(-2);
    Page = report->PageText("report.css");
    return report->Body();
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<IGrfFile> File;
  Ref<TCardApp> App;
  Ref<TParcelsDouble> Parcels;
  TDynCoordFArray AreaRing;
  std::vector<TDynCoordFArray> ParcelRings;
  std::string Page;
};

TEST_F(AreaCards, TheCardListsTheParcelsWithTheirOwnersLandTypesAndCutAreas) {
  const std::vector<std::string> b = Card(true);
  const auto at = [&](const std::string& Line) { return std::find(b.begin(), b.end(), Line) - b.begin(); };
  const auto has = [&](const std::string& Line) { return std::find(b.begin(), b.end(), Line) != b.end(); };
  EXPECT_TRUE(has("<h2 align=\"center\">Oblast: Park &lt;u řeky&gt; &amp; sad</h2>"));
  EXPECT_TRUE(has("  <td width=\"50%\" class=\"clear\">1. Městská část: Střed</td>"));
  EXPECT_TRUE(has("  <td width=\"50%\" class=\"clear\">10. Cena realizace: 1 234 567,125 Kč</td>"));
  // Item 22 stands before item 21.
  EXPECT_LT(at("  <td width=\"50%\" class=\"clear\">22. Zpracovatel pasportu: </td>"),
            at("  <td width=\"50%\" class=\"clear\">21. Mapové podklady: </td>"));
  // The first parcel without owners, the second with three (its data only in the first row); the
  // third is not touched.
  EXPECT_TRUE(has("  <td class=\"clear\">?\?</td>"));
  EXPECT_TRUE(has("  <td class=\"clear\">Novák &lt;Jan&gt;</td>"));
  const std::ptrdiff_t second = at("  <td class=\"clear\">Nováková Eva</td>");
  ASSERT_LT(second, static_cast<std::ptrdiff_t>(b.size()));
  EXPECT_EQ(b[second - 1], "  <td class=\"clear\"></td>");
  EXPECT_EQ(b[second + 1], "  <td class=\"clear\"></td>");
  EXPECT_TRUE(has("  <td class=\"clear\">202/3</td>"));
  EXPECT_TRUE(has("  <td class=\"clear\">101</td>")) << "a subdivision that is no number reads 0";
  EXPECT_TRUE(has("  <td class=\"clear\">orná půda</td>"));
  EXPECT_TRUE(has("  <td class=\"clear\">zahrada#</td>")) << "validity ended before today";
  EXPECT_FALSE(has("  <td class=\"clear\">303</td>"));
  EXPECT_TRUE(has("  <td class=\"clear\"><b>" + SummaryNumber(LinesAreaSize(TLines{AreaRing})) + "</b></td>"));
  if (Have("xmllint")) {
    const std::string f = "/tmp/korvi_card_" + std::to_string(getpid()) + ".html";
    std::ofstream(f) << Page;
    EXPECT_EQ(Shell("xmllint --html --noout " + f + " 2>&1"), "");
    std::remove(f.c_str());
  }
  if (!Have("geosop")) GTEST_SKIP() << "geosop is not installed: the cut areas are not compared";
  double total = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const double a = GeosIntersectionArea(ParcelRings[i], AreaRing);
    total += a;
    EXPECT_TRUE(has("  <td class=\"clear\">" + SummaryNumber(a) + "</td>")) << "parcel " << i << ": " << a;
  }
  EXPECT_TRUE(has("  <td class=\"clear\">" + SummaryNumber(total) + "</td>")) << total;
}

TEST_F(AreaCards, AFailedParcelSearchEndsTheCardRunWithoutItsSummary) {
  Insert(Area(10, 2, Ring({{200, 200}, {200, 210}, {210, 210}})));
  Ref<IDbFile> obl = App->PrimaryWorkDatabase(10, false, false);
  std::vector<std::uint8_t> rec(obl->RecordSize(), 0);
  obl->RecordNull(rec.data());
  SetDbRecIdt(rec.data(), TGrfIdt::Make(3, 10, 0, 2));
  ASSERT_TRUE(obl->Write(rec.data()));
  Parcels->Fail = true;
  const std::vector<std::string> b = Card(true);
  EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& L) { return L.rfind("<h2 align=\"center\">Oblast:", 0) == 0; }),
            1);
  // Without the parcel search every card is written.
  Parcels->Fail = false;
  const std::vector<std::string> all = Card(false);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& L) { return L.rfind("<h2 align=\"center\">Oblast:", 0) == 0; }),
            2);
}

TEST_F(AreaCards, ObjectsOfAParcelAreCutToItAndMeasuredAnew) {
  const TLines parcel{ParcelRings[0]};
  auto inside = MakeRef<TObjPoint>();
  inside->SetOrigin(TMapCoordF{Y0 + 10, X0 + 10});
  auto outside = MakeRef<TObjPoint>();
  outside->SetOrigin(TMapCoordF{Y0 + 40, X0 + 10});
  auto corner = MakeRef<TObjPoint>();
  corner->SetOrigin(TMapCoordF{Y0 + 34, X0 + 29});
  EXPECT_TRUE(CutToOutline(inside, parcel));
  EXPECT_FALSE(CutToOutline(outside, parcel));
  EXPECT_TRUE(CutToOutline(corner, parcel));
  auto line = MakeRef<TObjLine>();
  line->SetElementCount(1);
  line->SetElementCoords(0, Ring({{10, -20}, {10, 50}}));
  Ref<IGrfObject> cut = CutToOutline(line, parcel);
  ASSERT_TRUE(cut);
  EXPECT_NEAR(LinesLength(QueryInterface<IObjLine>(cut)->Elements()), 35, 0.01);
  const TDynCoordFArray lawn = Ring({{20, 20}, {20, 60}, {50, 60}, {50, 20}});
  Ref<IGrfObject> cutLawn = CutToOutline(Area(80, 1, lawn), parcel);
  ASSERT_TRUE(cutLawn);
  const double ours = LinesAreaSize(OutlineOf(cutLawn));
  EXPECT_NEAR(ours, 150, 0.01);
  if (Have("geosop")) {
    EXPECT_NEAR(ours, GeosIntersectionArea(lawn, ParcelRings[0]), 0.005);
  }
  EXPECT_FALSE(CutToOutline(Area(80, 2, Ring({{100, 100}, {100, 110}, {110, 110}})), parcel));
}

TEST_F(AreaCards, TheParcelSummaryCountsWhatLiesOnEachParcel) {
  // Trees on the first parcel and beside it, a path across it.
  for (const auto& [n, y, x] : std::vector<std::tuple<int, double, double>>{{1, 10, 10}, {2, 20, 20}, {3, 40, 10}}) {
    auto t = MakeRef<TObjPoint>();
    t->SetOrigin(TMapCoordF{Y0 + y, X0 + x});
    t->SetIdt(TGrfIdt::Make(1, 30, 0, n));
    Insert(t);
  }
  Insert(Area(111, 1, Ring({{0, -20}, {0, 50}, {4, 50}, {4, -20}})));
  for (const auto& [level, kind, n] : std::vector<std::tuple<std::uint16_t, std::uint8_t, int>>{
           {30, 1, 1}, {30, 1, 2}, {30, 1, 3}, {111, 3, 1}}) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(level, true, false);
    std::vector<std::uint8_t> rec(db->RecordSize(), 0);
    db->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), TGrfIdt::Make(kind, level, 0, n));
    KorviSetRecInt32(rec.data(), level, "Trida", 2);
    ASSERT_TRUE(db->Write(rec.data()));
  }
  TSummaryRun run(App);
  auto report = MakeRef<THtmlReport>("Pasport zeleně");
  TAreaCardsRun cards(run, *report);
  cards.FG = File;
  cards.Parcels = Parcels;
  ASSERT_TRUE(cards.ParcelsReport(Area(3, 99, Ring({{-10, -10}, {-10, 40}, {40, 40}, {40, -10}}))));
  const std::vector<std::string>& b = report->Body();
  const auto has = [&](const std::string& Line) { return std::find(b.begin(), b.end(), Line) != b.end(); };
  EXPECT_TRUE(has("<h2>Sumarizace za parcelu: Horní Ves - 101</h2>"));
  // Two trees stand on the parcel; the path's part on it is 4 m by 35 m.
  EXPECT_TRUE(has("  <th align=\"left\" colspan=\"5\">plošné: 140 m<sup>2</sup>, linie: 0 m, bodové: 2 ks</th>")) << [&] {
    std::string s;
    for (const std::string& l : b) s += l + "\n";
    return s;
  }();
  // The parcel summary's page nests as a page must, texts from the register escaped.
  if (Have("xmllint")) {
    const std::string f = "/tmp/korvi_parcels_" + std::to_string(getpid()) + ".html";
    std::ofstream(f) << report->PageText("report.css");
    EXPECT_EQ(Shell("xmllint --html --noout " + f + " 2>&1"), "");
    std::remove(f.c_str());
  }
  EXPECT_FALSE(cards.ParcelsReport(nullptr)) << "no territory, no report";
}

}  // namespace korvi::cardtest
