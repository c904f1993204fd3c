// The address-point layer over a random town: the nearest address within a distance compared with
// GDAL's SQLite dialect (ST_Distance), the points and labels drawn in each display format, the
// identification, the free-text search through the layer, the names and information of a point,
// and the settings with their display-tree values.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <filesystem>
#include <set>
#include <sstream>

#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/points/tests/AdrTestKit.h"
#include "layers/thematic/points/R_AdrFixture.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

// The embedded route only: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using adrtest::Shell;

constexpr double Y0 = 741000, X0 = 1041000;

class AdrLayer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
  }
  void TearDown() override {
    Canvas = nullptr;
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Make(const std::vector<TAddressRec>& Rows) {
    std::string error;
    ASSERT_TRUE(WriteAdrTables(Session, "DATA", Rows, error)) << error;
    Layer = TLayerAdr::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  static TAddressRec Adr(std::int32_t ID, double Y, double X, const std::string& Street, std::uint16_t DN,
                         std::uint16_t ON) {
    TAddressRec r;
    r.ID = ID;
    r.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround(Y * 1000)), static_cast<std::uint32_t>(std::llround(X * 1000))};
    r.CadNumber = 610003;
    r.CadName = "Žabovřesky";
    r.StreetNumber = 40 + ID % 3;
    r.StreetName = Street;
    r.Number.DescriptiveNumber = DN;
    r.Number.OrientationNumber = ON;
    return r;
  }
  // A 400 by 400 pixel window at 96 dpi about the centre.
  TReadResult Draw(const TMapCoordF& Centre, double Scale) {
    Canvas = nullptr;
    Announced.clear();
    MapImage = QImage(400, 400, QImage::Format_ARGB32);
    MapImage.fill(0xFFFFFFFF);
    IdentImage = QImage(400, 400, QImage::Format_ARGB32);
    IdentImage.fill(0xFF000000);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, MapImage, IdentImage,
                                                        [&](const TSnapInfo& I) {
                                                          Announced.push_back(I);
                                                          return static_cast<int>(Announced.size());
                                                        });
    c->Projection()->SetProjection(96, Centre, Scale, 0);
    const TReadResult r = Layer->Draw(twPaint, 0, c);
    c->Flush();
    Canvas = c;
    return r;
  }
  int Dark(const QRect& R) const {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
      for (int x = R.left(); x <= R.right(); ++x)
        if (MapImage.rect().contains(x, y) && qGray(MapImage.pixel(x, y)) < 160) ++n;
    return n;
  }
  QPoint Pixel(const TMapCoordF& P) const { return Canvas->Projection()->TransformR2W(P); }

  Ref<TLayerAdr> Layer;
  QImage MapImage, IdentImage;
  Ref<TMapCanvasWindow> Canvas;
  std::vector<TSnapInfo> Announced;
};

TEST_F(AdrLayer, NearestAddressAgreesWithSqliteDistance) {
  std::mt19937 rnd(118);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<TAddressRec> rows;
  for (int i = 1; i <= 2000; ++i) rows.push_back(Adr(i, Y0 + u(rnd), X0 + u(rnd), "Hlavní", static_cast<std::uint16_t>(i), 0));
  Make(rows);
  ASSERT_TRUE(Layer->ExistsPileFile());
  std::vector<TMapCoordF> queries;
  for (int i = 0; i < 300; ++i) queries.push_back(TMapCoordF{Y0 + u(rnd), X0 + u(rnd)});
  // One query exactly on a point.
  queries.push_back(TMapCoordF{rows[10].Coord.Y / 1000.0, rows[10].Coord.X / 1000.0});

  const std::string dir = std::string(::testing::TempDir()) + "/adr-ogr-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  {
    std::ofstream p(dir + "/pts.csv"), q(dir + "/qs.csv");
    char b[160];
    p << "WKT,pid\n";
    for (const TAddressRec& r : rows) {
      std::snprintf(b, sizeof b, "\"POINT (%.3f %.3f)\",%d\n", r.Coord.X / 1000.0, r.Coord.Y / 1000.0, r.ID);
      p << b;
    }
    q << "WKT,qid\n";
    for (std::size_t i = 0; i < queries.size(); ++i) {
      std::snprintf(b, sizeof b, "\"POINT (%.6f %.6f)\",%zu\n", queries[i].X, queries[i].Y, i);
      q << b;
    }
  }
  const double maxDist = 12;
  const std::string out = Shell(
      "ogrinfo -q -ro -dialect SQLite -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO '" + dir +
      "' -sql \"SELECT q.qid AS qid, p.pid AS pid, ST_Distance(q.geometry, p.geometry) AS d FROM qs q, pts p "
      "WHERE ST_Distance(q.geometry, p.geometry) < " + std::to_string(maxDist) + " ORDER BY q.qid, d\" 2>&1");
  std::filesystem::remove_all(dir);
  // The first row of each query is its nearest point.
  std::map<int, int> nearest;
  std::map<int, double> distance;
  int qid = -1, pid = -1;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("qid (") != std::string::npos) qid = std::stoi(line.substr(line.find(" = ") + 3));
    if (line.find("pid (") != std::string::npos) pid = std::stoi(line.substr(line.find(" = ") + 3));
    if (line.find(" d (") != std::string::npos) {
      if (!nearest.count(qid)) {
        nearest[qid] = pid;
        distance[qid] = std::stod(line.substr(line.find(" = ") + 3));
      }
    }
  }
  ASSERT_GT(nearest.size(), 60u) << out.substr(0, 2000);
  int none = 0;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    std::int32_t id = -1;
    const bool found = Layer->Locate(queries[i], id, maxDist);
    const auto it = nearest.find(static_cast<int>(i));
    if (it == nearest.end()) {
      EXPECT_FALSE(found) << i;
      EXPECT_EQ(id, 0) << i;
      ++none;
      continue;
    }
    EXPECT_TRUE(found) << i;
    EXPECT_EQ(id, it->second) << i << " at " << distance[static_cast<int>(i)];
  }
  EXPECT_GT(none, 0) << "some queries lie farther than the distance from every point";
  EXPECT_EQ(nearest[static_cast<int>(queries.size() - 1)], 11);
}

TEST_F(AdrLayer, APointExactlyAtTheDistanceIsNotTaken) {
  Make({Adr(5, Y0 + 10, X0 + 10, "Hlavní", 1, 0), Adr(6, Y0 + 10, X0 + 30, "Hlavní", 2, 0)});
  std::int32_t id = -1;
  EXPECT_FALSE(Layer->Locate(TMapCoordF{Y0 + 10, X0}, id, 10));
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(Layer->Locate(TMapCoordF{Y0 + 10, X0}, id, 10.001));
  EXPECT_EQ(id, 5);
  EXPECT_TRUE(Layer->Locate(TMapCoordF{Y0 + 10, X0 + 29}, id, 10));
  EXPECT_EQ(id, 6);
  EXPECT_FALSE(Layer->Locate(TMapCoordF{Y0 + 10, X0 + 20}, id, 0));
}

TEST(AdrLabel, TheFormatsCutTheLabel) {
  struct Case {
    const char* Label;
    const char* DN;
    const char* ON;
  };
  const Case cases[] = {{"1234/5", "1234", "5"}, {"1234", "1234", "1234"}, {"1/2/3", "1", "3"}, {"", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdrLabelPart(c.Label, adfDN), c.DN) << c.Label;
    EXPECT_EQ(AdrLabelPart(c.Label, adfON), c.ON) << c.Label;
    EXPECT_EQ(AdrLabelPart(c.Label, adfBoth), c.Label) << c.Label;
  }
}

TEST_F(AdrLayer, PointsAndLabelsAreDrawnAnnouncedAndIdentified) {
  const TMapCoordF a{Y0 + 100, X0 + 100}, b{Y0 + 140, X0 + 160};
  TAddressRec ra = Adr(7, a.Y, a.X, "Hlavní", 1234, 5);
  TAddressRec rb = Adr(8, b.Y, b.X, "Krátká", 0, 17);
  Make({ra, rb});
  // 1:1 000: a metre is about 3.8 pixels.
  ASSERT_EQ(Draw(TMapCoordF{Y0 + 120, X0 + 130}, 1000), lrOK);
  // The symbols are filled at a quarter of their opacity (the lighting devices' at all of it).
  const TPointCfg sym = Layer->GetCfg()->FetchSymbolCfg()->Display();
  EXPECT_EQ(ColorAlpha(Canvas->GetBrush()->Data().FgColor), sym.Opacity / 4);
  const QPoint pa = Pixel(a), pb = Pixel(b);
  EXPECT_GT(Dark(QRect(pa - QPoint(3, 3), QSize(7, 7))), 4) << "the symbol of a";
  EXPECT_GT(Dark(QRect(pb - QPoint(3, 3), QSize(7, 7))), 4) << "the symbol of b";
  // The label hangs below the point, shifted right by a metre.
  const int labelBoth = Dark(QRect(pa + QPoint(-20, 4), QSize(60, 20)));
  EXPECT_GT(labelBoth, 20);
  std::map<std::int32_t, int> announced;
  for (const TSnapInfo& i : Announced) {
    EXPECT_EQ(i.Layer, ltAdr);
    ++announced[i.Idt.Number];
  }
  EXPECT_EQ(announced[7], 2);
  EXPECT_EQ(announced[8], 2);
  // Only the descriptive part: a shorter label; symbols off: nothing at the point itself.
  Layer->GetCfg()->PutDisplayFormat(adfON);
  ASSERT_EQ(Draw(TMapCoordF{Y0 + 120, X0 + 130}, 1000), lrOK);
  const int labelON = Dark(QRect(pa + QPoint(-20, 4), QSize(60, 20)));
  EXPECT_GT(labelON, 0);
  EXPECT_LT(labelON * 2, labelBoth) << "\"5\" instead of \"1234/5\"";
  Layer->GetCfg()->SetSymbolDraw(0, false);
  Layer->GetCfg()->SetNumberDraw(0, false);
  ASSERT_EQ(Draw(TMapCoordF{Y0 + 120, X0 + 130}, 1000), lrOK);
  EXPECT_EQ(Dark(QRect(0, 0, 400, 400)), 0);
  EXPECT_TRUE(Announced.empty());
  Layer->GetCfg()->SetSymbolDraw(0, true);
  // Beyond the scale range nothing is drawn.
  ASSERT_EQ(Draw(TMapCoordF{Y0 + 120, X0 + 130}, 6000), lrOK);
  EXPECT_TRUE(Announced.empty());

  // Identification of a small rectangle about b, as the identification manager asks, finds b once.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  QImage m(10, 10, QImage::Format_ARGB32), i(10, 10, QImage::Format_ARGB32);
  Ref<TMapCanvasWindow> ic = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, m, i, [](const TSnapInfo&) { return 1; });
  ic->Projection()->SetProjection(96, b, 1000, 0);
  const TMapRectF around{TMapCoordF{b.Y - 1, b.X - 1}, TMapCoordF{b.Y + 1, b.X + 1}, 0};
  ASSERT_EQ(Layer->Ident(0, ic, around, found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(0));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Number(), 8);
  EXPECT_EQ(o->GetLabelText(0), "17");
  EXPECT_EQ(Layer->ObjectName(o), "Krátká 17");
  TStringList info;
  Layer->ObjectInfo(o, info);
  ASSERT_GE(info.Count(), 5);
  EXPECT_EQ(info[0], "Číslo adresního bodu: 8");
  EXPECT_EQ(info[1], "Katastr: Žabovřesky (610 003)");
  EXPECT_EQ(info[2], "Číslo popisné: 0");
  EXPECT_EQ(info[3], "Ulice: Krátká (42)");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(1, 70, 0, 99)), "??? (99)");
}

TEST_F(AdrLayer, FreeTextSearchGivesPointObjects) {
  Make({Adr(1, Y0 + 10, X0 + 10, "Hlavní", 12, 5), Adr(2, Y0 + 20, X0 + 10, "Hlavní", 3, 12),
        Adr(3, Y0 + 30, X0 + 10, "Krátká", 12, 1)});
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  ASSERT_EQ(Layer->FindText("Hlavní 12", found), lrOK);
  std::set<std::int32_t> ids;
  for (int i = 0; i < found->Count(); ++i)
    if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(i))) {
      ids.insert(o->Number());
      EXPECT_EQ(o->LayerType(), ltAdr);
    }
  EXPECT_EQ(ids, (std::set<std::int32_t>{1, 2}));
}

TEST_F(AdrLayer, SettingsDefaultsKeysAndDisplayTree) {
  Make({Adr(1, Y0 + 10, X0 + 10, "Hlavní", 12, 5)});
  Ref<TLayerAdrCfg> cfg = Layer->GetCfg();
  EXPECT_EQ(cfg->FetchScaleRange().Min, 0);
  EXPECT_EQ(cfg->FetchScaleRange().Max, 5000);
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetIdent(w) && cfg->GetSymbolDraw(w) && cfg->GetNumberDraw(w)) << w;
  }
  EXPECT_EQ(cfg->FetchDisplayFormat(), adfBoth);
  EXPECT_FALSE(cfg->FetchAutoConnect());
  EXPECT_EQ(cfg->FetchNumberCfg()->Justification().Vert, jvTop);

  Ref<IMapCfgStore> storeRef = NewMapCfgStorage();
  IMapCfgStore& store = *storeRef;
  cfg->PutDisplayFormat(adfDN);
  cfg->PutAutoConnect(true);
  cfg->SetNumberDraw(2, false);
  cfg->PutScaleRange(TMapScaleRange{100, 2000});
  cfg->SaveConfiguration(store, "Layers\\ADR");
  Ref<TLayerAdr> other = TLayerAdr::CreateWithCfg();
  other->GetCfg()->LoadConfiguration(store, "Layers\\ADR");
  EXPECT_EQ(other->GetCfg()->FetchDisplayFormat(), adfDN);
  EXPECT_TRUE(other->GetCfg()->FetchAutoConnect());
  EXPECT_TRUE(other->AutoConnect());
  EXPECT_FALSE(other->GetCfg()->GetNumberDraw(2));
  EXPECT_TRUE(other->GetCfg()->GetNumberDraw(1));
  EXPECT_EQ(other->GetCfg()->FetchScaleRange().Max, 2000);
  // A stored format out of range falls back to both numbers.
  store.WriteInteger("Layers\\ADR", "DisplayFormat", 7);
  other->GetCfg()->LoadConfiguration(store, "Layers\\ADR");
  EXPECT_EQ(other->GetCfg()->FetchDisplayFormat(), adfBoth);

  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Adresní body");
  ASSERT_EQ(layer->ItemCount(), 2);
  Ref<IldItem> number = layer->Items(1);
  EXPECT_EQ(number->Name(), "AdrNumber");
  EXPECT_EQ(number->Text(), "číslo adresy");
  // The number's identification switch is the layer's.
  cfg->SetIdent(1, false);
  EXPECT_FALSE(cfg->WDALoadValue(atIdent, number.get(), 1));
  EXPECT_TRUE(cfg->WDALoadValue(atIdent, number.get(), 0));
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, number.get(), 2));
  cfg->WDASaveValue(atDraw, layer->Items(0).get(), 3, false);
  EXPECT_FALSE(cfg->GetSymbolDraw(3));
  EXPECT_TRUE(cfg->GetDraw(3));
}

TEST_F(AdrLayer, WithoutTablesNothingIsDrawnFoundOrBranched) {
  Layer = TLayerAdr::CreateWithCfg();
  Layer->SetDatabaseName("DATA");
  Layer->Activate();
  EXPECT_FALSE(Layer->ExistsPileFile());
  EXPECT_FALSE(Layer->ExistsDataFile());
  EXPECT_EQ(Draw(TMapCoordF{Y0, X0}, 1000), lrOK);
  std::int32_t id = -1;
  EXPECT_FALSE(Layer->Locate(TMapCoordF{Y0, X0}, id, 100));
  EXPECT_EQ(Layer->GetData(1).ID, 0);
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("Hlavní 12", found), lrOK);
  EXPECT_EQ(found->Count(), 0);
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->GetCfg()->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
}

}  // namespace
}  // namespace korvi
