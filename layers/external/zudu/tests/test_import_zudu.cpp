// A new action imported from design files made by GDAL's ogr2ogr: elements per level as ogrinfo
// counts them, Latin 2 texts as iconv decodes them, elements outside the working area left out,
// numbers never shared between two imports, and nothing left behind by an import without
// elements or without the right.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "base/R_Hash.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnSetters.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "layers/external/zudu/S_ImportZudu.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using dgntest::HaveTool;
using dgntest::RunCommand;

class ImportZudu : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Scratch = Folder + "/dgn";
    std::filesystem::create_directories(Scratch);
    Layer = TLayerDsp::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // A design file of ogr2ogr from CSV rows (Level, WKT, style); false when the tool failed.
  bool MakeDgn(const std::string& Name, const std::string& Rows) {
    const std::string csv = Scratch + "/" + Name + ".csv";
    {
      std::ofstream f(csv, std::ios::binary);
      f << "id,Level,WKT,OGR_STYLE\n" << Rows;
    }
    int status = 0;
    const std::string out = RunCommand("ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 "
                                       "-dsco ORIGIN=0,0,0 " + Scratch + "/" + Name + ".dgn " + csv, status);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
  }
  Ref<TImportZUDUController> Controller(const std::vector<std::string>& Files, const std::string& Ec) {
    Ref<TImportZUDUController> c = MakeRef<TImportZUDUController>(Layer.get());
    c->SetSourceFolder(Scratch);
    c->SetImportFiles(Files);
    c->SetEc(Ec);
    c->SetNazev("Rekonstrukce " + Ec);
    c->SetMimoUzemi(true);
    return c;
  }
  // Elements of the pile table per action and destination level, and the texts read.
  std::map<std::pair<std::int32_t, int>, int> Elements(std::vector<std::string>* Texts = nullptr) {
    std::map<std::pair<std::int32_t, int>, int> out;
    Layer->File()->Close();
    Layer->File()->Read(pmNone, "", 0, ZuduExtremeRect(), nullptr,
                        [&](const Ref<IPileElement>& E) {
                          ++out[{E->Number(), E->Level()}];
                          if (Texts)
                            if (Ref<IPileText> t = QueryInterface<IPileText>(E)) Texts->push_back(t->Description().Text);
                        },
                        nullptr);
    return out;
  }

  std::string Scratch;
  Ref<TLayerDsp> Layer;
};

const char* const Rows =
    "1,7,\"LINESTRING (744000.25 1043000.5,744010 1043020,744030 1043025.75)\",\n"
    "2,12,\"POLYGON ((744100 1043100,744100 1043150,744150 1043150,744150 1043100,744100 1043100))\",\n"
    "3,7,\"POINT (744800.5 1043800.25)\",\"LABEL(t:\"\"@TEXT@\"\",s:2g)\"\n"
    "4,30,\"LINESTRING (744900 1043900,744910 1043910)\",\n"
    "5,12,\"LINESTRING (1500000 1043900,1500010 1043910)\",\n";

TEST_F(ImportZudu, ANewActionGetsTheFilesElementsPerLevelAsOgrinfoCountsThem) {
  if (!HaveTool("ogr2ogr") || !HaveTool("ogrinfo") || !HaveTool("iconv")) GTEST_SKIP() << "GDAL or iconv missing";
  // The label's text in Latin 2, as a file declared in that encoding holds it.
  int status = 0;
  const std::string latin2 = RunCommand("printf 'Lípa žlutá' | iconv -f UTF-8 -t ISO-8859-2", status);
  ASSERT_EQ(status, 0);
  std::string rows = Rows;
  rows.replace(rows.find("@TEXT@"), 6, latin2);
  ASSERT_TRUE(MakeDgn("a", rows));
  const std::string info = RunCommand("ogrinfo -ro -al " + Scratch + "/a.dgn", status);
  ASSERT_EQ(status, 0) << info;
  std::map<int, int> ogrLevels;
  {
    const std::regex level(R"(^\s*Level \(Integer\) = (\d+))");
    std::istringstream in(info);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, level)) ++ogrLevels[std::stoi(m[1])];
  }
  ASSERT_EQ(ogrLevels, (std::map<int, int>{{7, 2}, {12, 2}, {30, 1}})) << info;
  const std::string expectedText = RunCommand("printf '%s' '" + latin2 + "' | iconv -f ISO-8859-2 -t UTF-8", status);
  ASSERT_EQ(status, 0);

  // The working area leaves out the line far north (DGN level 12).
  Asc->Working = TMapRectF{{700000, 1000000}, {800000, 1100000}, 0};
  Ref<TImportZUDUController> c = Controller({"a.dgn"}, "Z-1");
  c->SetTextEncoding(4);
  c->SetShiftLev(100);
  ASSERT_TRUE(c->ReadLevels());
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->ActionId(), 1);
  EXPECT_EQ(c->OutOfWorkCount(), 1);
  std::vector<std::string> texts;
  // Default links keep the DGN level; the shift moves every one by 100. The label's point
  // carries no element of its own.
  EXPECT_EQ(Elements(&texts), (std::map<std::pair<std::int32_t, int>, int>{
                                  {{1, 107}, ogrLevels[7]}, {{1, 112}, ogrLevels[12] - 1}, {{1, 130}, ogrLevels[30]}}));
  EXPECT_EQ(texts, (std::vector<std::string>{expectedText}));
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(1, rec));
  EXPECT_EQ(rec.Ec, "Z-1");
  EXPECT_EQ(rec.Nazev, "Rekonstrukce Z-1");
  EXPECT_EQ(rec.Count, 4);
  EXPECT_EQ(rec.Historie.CreationUser, SysAdmin->User);
  // The extent in thousandths: from the first line's start to the far line's end.
  EXPECT_EQ(rec.Rect.P1.Y, 744000250u);
  EXPECT_EQ(rec.Rect.P1.X, 1043000500u);
  EXPECT_EQ(rec.Rect.P2.Y, 744910000u);
  EXPECT_EQ(rec.Rect.P2.X, 1043910000u);
}

TEST_F(ImportZudu, TwoImportsNeverShareANumber) {
  if (!HaveTool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
  std::string rows = Rows;
  rows.replace(rows.find("@TEXT@"), 6, "Buk");
  ASSERT_TRUE(MakeDgn("a", rows));
  Ref<TImportZUDUController> first = Controller({"a.dgn"}, "A");
  first->PerformProcessing(pmNone);
  ASSERT_EQ(first->ActionId(), 1);
  // While the second import takes number 2, another client writes action 2 first: the import
  // goes on with 3 and the other client's record stays as it wrote it.
  Ref<TImportZUDUController> second = Controller({"a.dgn"}, "B");
  int offered = 0;
  second->SetOnNumberTaken([&](std::int32_t N) {
    if (offered++ > 0) return;
    TJivError e;
    Ref<IZuduDatFile> other = TZuduDatFile::Open("DATA", ZuduDatTable, false, e);
    ASSERT_TRUE(other);
    TZuduDatRec r;
    r.Id = N;
    r.Ec = "jiný klient";
    ASSERT_TRUE(other->RecordInsert(r));
  });
  second->PerformProcessing(pmNone);
  EXPECT_EQ(second->ActionId(), 3);
  TZuduDatRec rec;
  ASSERT_TRUE(Layer->ActionDatRead(2, rec));
  EXPECT_EQ(rec.Ec, "jiný klient");
  ASSERT_TRUE(Layer->ActionDatRead(3, rec));
  EXPECT_EQ(rec.Ec, "B");
  const auto elements = Elements();
  int of1 = 0, of2 = 0, of3 = 0;
  for (const auto& [key, n] : elements) (key.first == 1 ? of1 : key.first == 2 ? of2 : of3) += n;
  EXPECT_EQ(of1, of3);
  EXPECT_EQ(of2, 0);
  EXPECT_EQ(Layer->DatFile()->Actions(), (TZuduActionList{1, 2, 3}));
}

TEST_F(ImportZudu, AnImportThatCannotMakeAnActionLeavesNothing) {
  if (!HaveTool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
  // Everything outside the working area: no extent, no record, no elements.
  ASSERT_TRUE(MakeDgn("far", "1,7,\"LINESTRING (1500000 1043900,1500010 1043910)\",\n"));
  Asc->Working = TMapRectF{{700000, 1000000}, {800000, 1100000}, 0};
  Ref<TImportZUDUController> c = Controller({"far.dgn"}, "F");
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->OutOfWorkCount(), 1);
  EXPECT_FALSE(Layer->ActionExists(c->ActionId()));
  EXPECT_TRUE(Elements().empty());
  EXPECT_TRUE(Layer->DatFile()->Actions().empty());
  // Without the module or the right the import refuses before it takes a number.
  std::string rows = Rows;
  rows.replace(rows.find("@TEXT@"), 6, "Buk");
  ASSERT_TRUE(MakeDgn("a", rows));
  Asc->DisabledModules[ZuduImportModule] = true;
  EXPECT_THROW(Controller({"a.dgn"}, "G")->PerformProcessing(pmNone), EMsg);
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_THROW(Controller({"a.dgn"}, "G")->PerformProcessing(pmNone), EMsg);
  SysAdmin->RightsMgr->Granted[ZuduNewRight] = true;
  Ref<TImportZUDUController> allowed = Controller({"a.dgn"}, "G");
  allowed->PerformProcessing(pmNone);
  EXPECT_EQ(allowed->ActionId(), 1);
  EXPECT_TRUE(Layer->ActionExists(1));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A design file with hand-made shared cells: one definition (a line and a circle) written before
// its first instance, and two instances on DGN level 4.
void WriteCellsFile(const std::string& Path, const char* CellName) {
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> d(def);
  Ref<TObjLine> l(new TObjLine());
  l->ElementAdd({{PointDefOrigin.Y - 1, PointDefOrigin.X}, {PointDefOrigin.Y + 1, PointDefOrigin.X + 0.5}});
  def->ObjectAdd(Ref<IGrfObject>(l.get()));
  Ref<tObjEllipse> e(new tObjEllipse());
  e->SetOrigin(PointDefOrigin);
  e->SetAxisB(0.5);
  def->ObjectAdd(Ref<IGrfObject>(e.get()));
  def->CalcBounds();
  tDgnWriter w(Path);
  w.LevelLinks.push_back({{10, "Stromy"}, 0, 4, ""});
  w.GetPointDef = [&](const Ref<IGrfObject>&, const TGrfDrawCfg&, tDgnPointDefSource& S) {
    S = {d, CellName, "zelen", "defs"};
    return true;
  };
  std::string err;
  ASSERT_TRUE(w.WriteFileHdr(err)) << err;
  TPalette pal;
  SetStandardDgnPalette(pal);
  ASSERT_TRUE(w.WritePalette(pal, 0, err)) << err;
  for (double y : {-744000.5, -744100.25}) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetLevel(10);
    p->SetDefNumber(7);
    p->SetOrigin({y, -1043000.75});
    ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(p.get()), TGrfDrawCfg{}, err)) << err;
  }
  ASSERT_TRUE(w.Close());
}

TEST_F(ImportZudu, SharedCellsBecomeTheTablesPointDefinitionsNumberedPerActionAndFile) {
  WriteCellsFile(Scratch + "/a.dgn", "Strom");
  WriteCellsFile(Scratch + "/b.dgn", "Strom");
  struct TRun {
    std::vector<std::string> Files;
    std::int32_t Action;
  };
  // The same cell name in two files of one action, then in a second action: three definitions.
  for (const TRun& run : {TRun{{"a.dgn", "b.dgn"}, 1}, TRun{{"a.dgn"}, 2}}) {
    Ref<TImportZUDUController> c = Controller(run.Files, "C-" + std::to_string(run.Action));
    c->SetMimoUzemi(false);
    ASSERT_TRUE(c->ReadLevels());
    c->PerformProcessing(pmNone);
    ASSERT_EQ(c->ActionId(), run.Action);
  }
  const std::int32_t cell = static_cast<std::int32_t>(Rad50Encode("STROM"));
  auto number = [&](std::int32_t Action, const char* File) {
    return static_cast<std::int32_t>(StrElfHash(std::to_string(Action) + "\\" + File + "\\" + std::to_string(cell)));
  };
  const std::vector<std::int32_t> expected = [&] {
    std::vector<std::int32_t> v{number(1, "a.dgn"), number(1, "b.dgn"), number(2, "a.dgn")};
    std::sort(v.begin(), v.end());
    return v;
  }();
  Layer->File()->Close();
  // Every point places its own file's definition of its own action.
  std::map<std::pair<std::int32_t, std::int32_t>, int> points;
  Layer->File()->Read(pmNone, "", 0, ZuduExtremeRect(), nullptr,
                      [&](const Ref<IPileElement>& E) {
                        if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) ++points[{E->Number(), p->DefNumber()}];
                      },
                      nullptr);
  EXPECT_EQ(points, (std::map<std::pair<std::int32_t, std::int32_t>, int>{
                        {{1, number(1, "a.dgn")}, 2}, {{1, number(1, "b.dgn")}, 2}, {{2, number(2, "a.dgn")}, 2}}));
  // The definitions as the reopened table reads them: the cell's line and circle each.
  std::vector<std::int32_t> defs;
  for (const Ref<IPilePointDef>& d : Layer->File()->GetPointDefs()) {
    defs.push_back(d->DefNumber());
    EXPECT_EQ(d->Elements().size(), 2u) << d->DefNumber();
  }
  EXPECT_EQ(defs, expected);
}

}  // namespace
}  // namespace korvi
