// The shapefile export over a source application file: files per shape kind (and per level),
// every object checked (kind, vertex counts, crossing rings), rows of the identifiers in step
// with the shapes, a file of another shape type refused, the ".prj" beside every file, and the
// settings; the files are read back by ours and, where it is installed, by GDAL's ogrinfo.

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/shapefile/T_ExportShpController.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjText.h"
#include "dbaccess/JIV_DBF.h"
#include "dbaccess/T_Dbf.h"

namespace korvi::shpexporttest {

namespace fs = std::filesystem;
using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class ShpExport : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    RegisterJivDBF();
    SetSilentMode(true);
  }
  void TearDown() override {
    // The source closes while its engine is still there.
    Source = nullptr;
    ExchangeFixture::TearDown();
  }
  void Insert(const Ref<IGrfObject>& O, TGrfKind Kind, std::uint16_t Level, std::int32_t Number) {
    O->SetIdt(TGrfIdt::Make(Kind, Level, 7, Number));
    ASSERT_TRUE(Source->ObjectInsert(O, false)) << Number;
  }
  static Ref<IGrfObject> Area(const TLines& Rings) {
    Ref<tObjArea> a(new tObjArea());
    a->SetElementCount(static_cast<int>(Rings.size()));
    for (std::size_t i = 0; i < Rings.size(); ++i)
      for (const TMapCoordF& c : Rings[i]) a->CoordAdd(static_cast<int>(i), c);
    return Ref<IGrfObject>(a);
  }
  static Ref<IGrfObject> Line(const TLines& Elements) {
    Ref<TObjLine> l(new TObjLine());
    l->SetElementCount(static_cast<int>(Elements.size()));
    for (std::size_t i = 0; i < Elements.size(); ++i)
      for (const TMapCoordF& c : Elements[i]) l->CoordAdd(static_cast<int>(i), c);
    return Ref<IGrfObject>(l);
  }
  static TDynCoordFArray Square(double Y, double X, double S) {
    return {{Y, X}, {Y + S, X}, {Y + S, X + S}, {Y, X + S}};
  }
  // A source of a point (level 1), a line (level 1), an area with a hole (level 12), a text, an
  // area whose rings cross (level 12) and a line with an element of one vertex.
  void MakeMixedSource() {
    TJivError e;
    Source = TGrfFile::Open("DATA", "Zdroj", "", true, e);
    ASSERT_TRUE(Source) << e.ToString();
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({743000, 1043000});
    Insert(Ref<IGrfObject>(p), 1, 1, 1);
    Insert(Line({{{743000, 1043000}, {743050, 1043010}}, {{743100, 1043000}, {743120, 1043030}}}), 2, 1, 2);
    Insert(Area({Square(743000, 1043000, 100), Square(743020, 1043020, 10)}), 3, 12, 3);
    auto t = MakeRef<TObjText>();
    Insert(Ref<IGrfObject>(t), 4, 1, 4);
    Insert(Area({Square(742000, 1043000, 100), Square(742050, 1043050, 100)}), 3, 12, 5);
    Insert(Line({{{743000, 1043000}, {743050, 1043010}}, {{743100, 1043000}}}), 2, 1, 6);
  }
  Ref<TExportShpController> Make() {
    auto c = MakeRef<TExportShpController>("DATA", "Zdroj", "");
    c->SetLayer(Script.Layer());
    c->SetDestFileName(Scratch + "/park.shp");
    return c;
  }
  // The records of a shapefile by ours: their numbers.
  std::vector<std::int32_t> Records(const std::string& File) {
    std::vector<std::int32_t> r;
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooReadOnly);
    Ref<IShpFile> f = TShpFile::Open(File, o, ctJTSK, uomtMetre, e);
    if (!f) return r;
    std::string log;
    f->ReadElements([&](const Ref<IShpElement>& S, void*, bool&, std::string&) { r.push_back(S ? S->Number() : 0); },
                    nullptr, log);
    return r;
  }
  // The rows of an attribute table: Kind/Level/Specif/Number of each.
  std::vector<std::string> Rows(const std::string& Folder, const std::string& Table) {
    std::vector<std::string> r;
    TJivError e;
    Ref<IShpDbFile> db = TShpDbFile::Open(ShpDbSessionName(), Folder, Table, {}, false, false, e, cpLatin2);
    if (!db) return r;
    const Ref<IjivDataSource> Src = db->FetchDataSource();
    db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Rec) {
      r.push_back(Src->GetTrueValue(Rec, "Kind").AsString() + "/" + Src->GetTrueValue(Rec, "Level").AsString() + "/" +
                  Src->GetTrueValue(Rec, "Specif").AsString() + "/" + Src->GetTrueValue(Rec, "Number").AsString());
    });
    return r;
  }
  bool Has(const std::vector<std::string>& Lines, const std::string& Part) {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& l) { return l.find(Part) != std::string::npos; });
  }

  TLayerScript Script;
  Ref<IGrfFile> Source;
};

TEST_F(ShpExport, FilesPerKindWithCheckedObjectsAndTheirRows) {
  MakeMixedSource();
  auto c = Make();
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  for (const char* base : {"park_point", "park_polyline", "park_polygon"})
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
      EXPECT_TRUE(fs::exists(Scratch + "/" + base + ext)) << base << ext;
  EXPECT_EQ(Records(Scratch + "/park_point.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Records(Scratch + "/park_polyline.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Records(Scratch + "/park_polygon.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Rows(Scratch, "park_point"), (std::vector<std::string>{"1/1/7/1"}));
  EXPECT_EQ(Rows(Scratch, "park_polyline"), (std::vector<std::string>{"2/1/7/2"}));
  EXPECT_EQ(Rows(Scratch, "park_polygon"), (std::vector<std::string>{"3/12/7/3"}));
  const auto& w = c->Warnings();
  EXPECT_TRUE(Has(w, "Zvolený druh objektu nelze exportovat!")) << ::testing::PrintToString(w);
  EXPECT_TRUE(Has(w, "obsahuje křížení"));
  EXPECT_TRUE(Has(w, "má nekorektní počet vrcholů"));
  EXPECT_EQ(w.size(), 3u) << ::testing::PrintToString(w);

  // Crossings ignored: the crossing area goes out too, without a message; the files are
  // emptied first.
  c->SetIgnoreCrossingArea(true);
  c->PerformProcessing();
  EXPECT_EQ(Records(Scratch + "/park_polygon.shp"), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Rows(Scratch, "park_polygon"), (std::vector<std::string>{"3/12/7/3", "3/12/7/5"}));
  EXPECT_EQ(Records(Scratch + "/park_point.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_FALSE(Has(c->Warnings(), "obsahuje křížení"));

  if (std::system("command -v ogrinfo >/dev/null 2>&1") == 0) {
    const std::string out = [&] {
      std::string o;
      if (FILE* p = ::popen(("ogrinfo -ro -al -q " + Scratch + "/park_polygon.shp 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) o += buf;
        ::pclose(p);
      }
      return o;
    }();
    EXPECT_NE(out.find("Number (Integer64) = 5"), std::string::npos) << out;
    EXPECT_NE(out.find("POLYGON (("), std::string::npos) << out;
  }
}

TEST_F(ShpExport, ByLevelsAndFileNames) {
  MakeMixedSource();
  auto c = Make();
  c->SetExportByLevels(true);
  c->SetCoordType(ctWGS);
  EXPECT_EQ(c->MakeDestFileName(sftPolyline, 12, false), Scratch + "/park_polyline_12.shp");
  EXPECT_EQ(c->MakeDestFileName(sftPolyline, 12, true), Scratch + "/park_polyline_12.dbf");
  EXPECT_EQ(c->MakeDestFileName(sftPoint, 0, false), Scratch + "/park_point.shp");
  c->PerformProcessing();
  EXPECT_EQ(Records(Scratch + "/park_point_1.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Records(Scratch + "/park_polygon_12.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_FALSE(fs::exists(Scratch + "/park_polygon.shp"));
  EXPECT_EQ(Rows(Scratch, "park_polygon_12"), (std::vector<std::string>{"3/12/7/3"}));
  std::ifstream prj(Scratch + "/park_polygon_12.prj");
  const std::string text((std::istreambuf_iterator<char>(prj)), {});
  EXPECT_EQ(text, ShpPrjText(ctWGS));
}

// The export holds its attribute tables alone for the run where nobody else has them open; a
// table that another holds open is written shared (that holder sees the rows), and the run lets
// go of every table at its end.
TEST_F(ShpExport, ItsTablesAreHeldAloneUnlessAnotherHasThemOpen) {
  MakeMixedSource();
  auto c = Make();
  c->SetIgnoreCrossingArea(true);
  c->PerformProcessing();
  ASSERT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  const std::vector<std::string> polygons{"3/12/7/3", "3/12/7/5"};
  ASSERT_EQ(Rows(Scratch, "park_polygon"), polygons);
  const std::vector<std::string> warnings = c->Warnings();  // of the objects that cannot go out

  // Opened alone, the table lets nobody else in; opened while another has it, it is shared.
  TJivError e;
  Ref<IShpDbFile> alone = TShpDbFile::Open(ShpDbSessionName(), Scratch, "park_point", {}, {}, false, false, e, cpLatin2, true);
  ASSERT_TRUE(alone) << e.ToString();
  EXPECT_FALSE(TShpDbFile::Open(ShpDbSessionName(), Scratch, "park_point", {}, false, false, e, cpLatin2));
  alone->Close();
  Ref<IShpDbFile> held = TShpDbFile::Open(ShpDbSessionName(), Scratch, "park_polygon", {}, false, false, e, cpLatin2);
  ASSERT_TRUE(held) << e.ToString();
  Ref<IShpDbFile> both = TShpDbFile::Open(ShpDbSessionName(), Scratch, "park_polygon", {}, {}, false, false, e, cpLatin2, true);
  ASSERT_TRUE(both) << e.ToString();
  both->Close();

  // The run again while the polygons' table is held: emptied and written as a shared table.
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  EXPECT_EQ(c->Warnings(), warnings);
  EXPECT_EQ(Records(Scratch + "/park_polygon.shp"), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(held->RecordCount(), 2u);
  held->Close();
  EXPECT_EQ(Rows(Scratch, "park_polygon"), polygons);
  for (const char* table : {"park_point", "park_polyline", "park_polygon"}) {
    TDbf t;
    EXPECT_NO_THROW(t.Open(Scratch + "/" + table + ".dbf", false, true)) << table;
  }
}

TEST_F(ShpExport, AFileOfAnotherShapeTypeIsRefused) {
  MakeMixedSource();
  {
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooCanCreate);
    Ref<IShpFile> f = TShpFile::Open(Scratch + "/park_polygon.shp", o, ctJTSK, uomtMetre, e);
    ASSERT_TRUE(f);
    Ref<IShpElement> s = CreateShpElement(shpPolyLine, ctJTSK, uomtMetre);
    s->LoadFromGrf(Line({{{1, 1}, {2, 2}}}));
    ASSERT_TRUE(f->ElementAdd(s));
  }
  auto c = Make();
  c->SetClearDestFile(false);
  c->PerformProcessing();
  EXPECT_TRUE(Has(c->Warnings(), "Soubor neobsahuje elementy zvoleného typu (Polygon <> PolyLine)."))
      << ::testing::PrintToString(c->Warnings());
  EXPECT_EQ(Records(Scratch + "/park_polygon.shp"), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(Records(Scratch + "/park_point.shp") == (std::vector<std::int32_t>{1}));
}

TEST_F(ShpExport, SettingsUnderTheControllersSection) {
  MakeSource(1);
  auto c = Make();
  c->SetExportByLevels(true);
  c->SetCoordType(ctWGS);
  c->SetIgnoreCrossingArea(true);
  c->SetCodePage(cpAscii);
  c->SaveConfiguration(Cfg, "Forms\\TfrmExportToShp");
  const auto items = Cfg->Items();
  EXPECT_EQ(items.at("Forms\\TfrmExportToShp\\Controller|ExportByLevels"), "True");
  EXPECT_EQ(items.at("Forms\\TfrmExportToShp\\Controller|CoordType"), "1");
  EXPECT_EQ(items.at("Forms\\TfrmExportToShp\\Controller|IgnoreCrossingArea"), "True");
  EXPECT_EQ(items.at("Forms\\TfrmExportToShp\\Controller|CodePage"), "1");
  auto d = Make();
  d->LoadConfiguration(Cfg, "Forms\\TfrmExportToShp");
  EXPECT_TRUE(d->ExportByLevels());
  EXPECT_EQ(d->CoordType(), ctWGS);
  EXPECT_TRUE(d->IgnoreCrossingArea());
  EXPECT_EQ(d->CodePage(), cpAscii);
}

}  // namespace korvi::shpexporttest
