// The special import of the Lomnov passport: shapefiles written by ogr2ogr (Windows-1250 and
// ISO 8859-2 texts, Czech field names, names with blanks) imported into a work file and read back
// against what ogrinfo reads of the same files.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonFile.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "greenery/maintenance/R_SpImportShp.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

std::string Run(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool HaveGdal() { return std::system("ogr2ogr --version >/dev/null 2>&1") == 0; }

// The features of a shapefile as ogrinfo reads them: one map of field to value per feature.
std::vector<std::map<std::string, std::string>> OgrFeatures(const std::string& Shp) {
  std::vector<std::map<std::string, std::string>> r;
  std::istringstream in(Run("ogrinfo -al -q '" + Shp + "'"));
  std::string line;
  const std::regex field(R"(^  (.+) \((\w+)\) = (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) r.emplace_back();
    std::smatch m;
    if (!r.empty() && std::regex_match(line, m, field)) r.back()[m[1]] = m[3];
  }
  return r;
}

class SpImport : public udrzbatest::MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    if (!HaveGdal()) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    TJivError error;
    Taxa = TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize, ooCanCreate, ooCanRestructure},
                            error);
    ASSERT_TRUE(Taxa);
    TTaxonRec tilia;
    tilia.Cislo = 319;
    tilia.NzvLatinsky = "Tilia";
    ASSERT_TRUE(Taxa->AddRec(tilia, false));
    Dir = fs::temp_directory_path() / ("korvi-spimport-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (Taxa) Taxa->Close();
    Taxa = nullptr;
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    SetSilentMode(false);
    if (!Dir.empty()) fs::remove_all(Dir);
    MaintenanceFixture::TearDown();
  }
  TSpImportSite Site() {
    TSpImportSite s;
    s.WorkFile = [this] { return File; };
    s.LevelDb = [this](std::uint16_t L) {
      Ref<IDbFile> db = App->PrimaryWorkDatabase(L, true, false);
      return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
    };
    s.ArchiveBegin = [this](const std::string& Caption, const std::string& Db) {
      Steps.push_back("begin " + Caption + " " + Db);
    };
    s.ArchiveEnd = [this] { Steps.push_back("end"); };
    s.ServerTime = [] { return TDateTime(46000.5); };
    s.ActiveUser = [] { return 7; };
    s.CodeText = [](const std::string& Book, std::int64_t Code) { return Book.substr(0, 3) + std::to_string(Code); };
    s.Ask = [this](const std::string& Q) {
      Questions.push_back(Q);
      return Answer;
    };
    s.LocateCadaster = [](const Ref<IGrfObject>&) { return 6543; };
    s.Taxa = [this] { return Taxa; };
    return s;
  }
  // A shapefile of GeoJSON features made by ogr2ogr in the code page given.
  std::string Make(const std::string& Name, const std::string& Features, const std::string& Encoding = "CP1250") {
    const fs::path json = Dir / (Name + ".geojson");
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[)" << Features << "]}";
    const std::string shp = (Dir / (Name + ".shp")).string();
    const std::string cmd = "ogr2ogr -f 'ESRI Shapefile' '" + shp + "' '" + json.string() + "' -lco ENCODING=" +
                            Encoding + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    fs::remove(json);
    return shp;
  }
  static std::string Point(const std::string& Props, double X, double Y) {
    return R"({"type":"Feature","properties":{)" + Props + R"(},"geometry":{"type":"Point","coordinates":[)" +
           std::to_string(X) + "," + std::to_string(Y) + "]}}";
  }
  static std::string Square(const std::string& Props, double X, double Y, double Size) {
    const auto c = [](double x, double y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; };
    return R"({"type":"Feature","properties":{)" + Props + R"(},"geometry":{"type":"Polygon","coordinates":[[)" +
           c(X, Y) + "," + c(X, Y + Size) + "," + c(X + Size, Y + Size) + "," + c(X + Size, Y) + "," + c(X, Y) +
           "]]}}";
  }
  void Import(const std::vector<std::string>& Files, TSpTextEncoding Enc = steWin1250) {
    TSpImportRun run(Site());
    run.ImportFiles(Files, static_cast<int>(Files.size()), Enc, ctJTSK);
    LastLog = run.Log;
    Objekty = run.FPocetObjektu;
    Svaz = run.FPocetSvaz;
  }
  // The objects of a level of the work file, in number order.
  std::vector<Ref<IGrfObject>> Objects(std::uint16_t Level) {
    std::vector<Ref<IGrfObject>> r;
    for (TGrfKind k : {TGrfKind(1), TGrfKind(2), TGrfKind(3)})
      for (std::int32_t n = 1; n < 50; ++n)
        if (Ref<IGrfObject> o = File->ObjectReadGrf(TGrfIdt::Make(k, Level, 0, n))) r.push_back(o);
    return r;
  }
  struct TRec {
    Ref<IKorviGrfDbFile> Db;
    std::uint16_t Level;
    std::vector<std::uint8_t> Buf;
    ~TRec() {
      if (Db) Db->RecordNull(Buf.data());
    }
    std::int32_t Int(const char* F) const { return KorviRecInt32(Buf.data(), Level, F); }
    double Dbl(const char* F) const { return KorviRecDouble(Buf.data(), Level, F); }
    std::string Text(const char* F) const {
      return JivSlotText(Buf.data() + KorviRecordOffset(KorviDatabase(Level)->Rec, F));
    }
  };
  std::unique_ptr<TRec> Rec(const Ref<IGrfObject>& Obj) {
    auto r = std::make_unique<TRec>();
    r->Level = Obj->Level();
    Ref<IDbFile> db = App->PrimaryWorkDatabase(r->Level, true, false);
    r->Db = Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
    r->Buf.assign(static_cast<std::size_t>(KorviDatabase(r->Level)->Rec.RecordSize), 0);
    if (!r->Db || !r->Db->Read(Obj->Idt(), r->Buf.data(), true)) return nullptr;
    return r;
  }
  bool Logged(const std::string& Line) const { return std::find(LastLog.begin(), LastLog.end(), Line) != LastLog.end(); }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<IGrfFile> File;
  Ref<TKorviGrfAppInterface> App;
  Ref<ITaxonFile> Taxa;
  fs::path Dir;
  std::vector<std::string> Steps, Questions, LastLog;
  bool Answer = false;
  std::int32_t Objekty = 0, Svaz = 0;
};

TEST(SpImportLevels, TheFileNameChoosesTheLevel) {
  EXPECT_EQ(SpImportLevelOfFile("/a/stromy.shp"), 30);
  EXPECT_EQ(SpImportLevelOfFile("/a/STROMY.SHP"), 30);
  EXPECT_EQ(SpImportLevelOfFile("/a/STROMY_2020.SHP"), 0);
  EXPECT_EQ(SpImportLevelOfFile("/a/Základní plochy.shp"), 10);
  EXPECT_EQ(SpImportLevelOfFile("/a/skupiny keřů a živé ploty.shp"), 60);
  EXPECT_EQ(SpImportLevelOfFile("/a/Pařezy.shp"), 126);
  EXPECT_EQ(SpImportLevelOfFile("/a/ TRÁVNÍKY.shp"), 0);  // no trimming
}

TEST_F(SpImport, TreesReadBackAsOgrinfoReadsThem) {
  const std::string shp =
      Make("STROMY", Point(R"("GID":5,"TAXON":" Tilia ","PRŮMĚR":"20","VÝŠKA":"12.5","ŠÍŘKA":"4","ČÍSLO V MA":"T1",)"
                           R"("ZKRATKAVP":"sj","VĚK":"3-4","ZKRATKA VP":"SJ")",
                           -740010, -1040010) +
                         "," +
                         Point(R"("GID":6,"TAXON":"Quercus pokusná","PRŮMĚR":"20.5","VÝŠKA":"12,5","ŠÍŘKA":"",)"
                               R"("ČÍSLO V MA":"Ž2","ZKRATKAVP":"SL","VĚK":"9")",
                               -740020, -1040020) +
                         "," +
                         R"({"type":"Feature","properties":{"GID":7,"TAXON":"Tilia","ČÍSLO V MA":"X"},"geometry":null})" +
                         "," +
                         Point(R"("GID":8,"TAXON":"Nic","PRŮMĚR":"10","ČÍSLO V MA":"T4")", -740030, -1040030));
  const auto ogr = OgrFeatures(shp);
  ASSERT_EQ(ogr.size(), 4u);
  Import({shp});
  const std::vector<Ref<IGrfObject>> trees = Objects(30);
  // The shape without a geometry is no tree: three objects, each with the attributes of its own row.
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(Objekty, 3);
  EXPECT_TRUE(Logged("Zpracováno SHP objektů: 3"));
  EXPECT_TRUE(Logged("Zapsáno objektů: 3"));
  EXPECT_EQ(Steps, (std::vector<std::string>{"begin Speciální import objektů z SHP DATA", "end"}));
  const std::vector<std::size_t> rows{0, 1, 3};
  for (std::size_t i = 0; i < trees.size(); ++i) {
    auto r = Rec(trees[i]);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->Text("InvCislo"), ogr[rows[i]].at("ČÍSLO V MA")) << i;
    EXPECT_EQ(trees[i]->Gid(), std::stoll(ogr[rows[i]].at("GID"))) << i;
    EXPECT_EQ(r->Int("Cadaster"), 6543);
    EXPECT_EQ(r->Int("CreationUser"), 7);
    EXPECT_DOUBLE_EQ(r->Dbl("CreationTime"), 46000.5);
    EXPECT_NE(r->Text("Comment").find("\rObsah importovaných položek\r"), std::string::npos);
    EXPECT_NE(r->Text("Comment").find("\rČÍSLO V MA: " + ogr[rows[i]].at("ČÍSLO V MA")), std::string::npos);
  }
  auto t1 = Rec(trees[0]);
  EXPECT_EQ(t1->Int("Taxon"), 319);
  EXPECT_NEAR(t1->Dbl("ObvodKmene"), 20 * std::numbers::pi, 1e-9);
  EXPECT_DOUBLE_EQ(t1->Dbl("Vyska"), 12.5);
  EXPECT_DOUBLE_EQ(t1->Dbl("PrumerKoruny"), 4);
  EXPECT_EQ(t1->Int("Typ"), 1);
  EXPECT_EQ(t1->Int("Fyzio"), 7);
  EXPECT_EQ(trees[0]->GetStyle(0), "30\\0\\0\\1");
  EXPECT_EQ(trees[0]->GetLabelText(0), "T1");
  auto* point = dynamic_cast<TObjPoint*>(trees[0].get());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetParameter("Polomer"), "2");
  // An unknown taxon is a new entry of the catalogue under its name; '20.5' and '12,5' are 0 and said.
  auto t2 = Rec(trees[1]);
  ASSERT_NE(t2->Int("Taxon"), 0);
  TTaxonRec added;
  ASSERT_TRUE(Taxa->ReadRec(t2->Int("Taxon"), added, false));
  EXPECT_EQ(added.NzvLatinsky, "Quercus pokusná");
  EXPECT_EQ(t2->Dbl("ObvodKmene"), 0);
  EXPECT_EQ(t2->Dbl("Vyska"), 0);
  EXPECT_EQ(t2->Int("Fyzio"), 0);
  int lost = 0;
  for (const std::string& l : LastLog) lost += l.rfind("W: Objekt 2 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(lost, 2);
  EXPECT_EQ(Rec(trees[2])->Int("Taxon"), 0);
}

// A text's padding is taken off to its last letter wherever that lies in the field's width: in its
// last eight bytes, before them, with blanks inside the text, and the whole width filled.
TEST_F(SpImport, TextsLoseTheirPaddingAndNothingElse) {
  const std::vector<std::string> texts{std::string(79, 'x') + "z", std::string(70, 'y') + " a  b", "k  l    m", "Q", ""};
  std::string features;
  for (std::size_t i = 0; i < texts.size(); ++i)
    features += (i ? "," : "") + Point(R"("GID":)" + std::to_string(i + 1) + R"(,"ČÍSLO V MA":")" + texts[i] +
                                           R"(","VĚK":"2")",
                                       -740010 - static_cast<double>(i), -1040010);
  Import({Make("STROMY", features)});
  const auto trees = Objects(30);
  ASSERT_EQ(trees.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string comment = Rec(trees[i])->Text("Comment");
    EXPECT_NE(comment.find("\rČÍSLO V MA: " + texts[i] + "\r"), std::string::npos) << i << ": " << comment;
    EXPECT_NE(comment.find("\rVĚK: 2"), std::string::npos) << i;
  }
}

TEST_F(SpImport, AreasInLatin2AndTheirTexts) {
  const std::string shp = Make("ZÁKLADNÍ PLOCHY",
                               Square(R"("GID":1,"KONCEPČNÍ":"Park Žižkov","PARCELA":"12/3","KÓD K.Ú.":"612345",)"
                                      R"("PŘÍSTUPNOS":"v/p","FUNKČNÍ TY":"zc","INTENZITNÍ":2)",
                                      -740200, -1040200, 100) +
                                   "," +
                                   Square(R"("GID":2,"PARCELA":"7","PŘÍSTUPNOS":" P","FUNKČNÍ TY":"X")", -740000,
                                          -1040000, 50),
                               "ISO-8859-2");
  const auto ogr = OgrFeatures(shp);
  ASSERT_EQ(ogr.size(), 2u);
  Import({shp}, steLatin2);
  std::vector<Ref<IGrfObject>> areas = Objects(10);
  ASSERT_EQ(areas.size(), 2u);
  auto a = Rec(areas[0]);
  EXPECT_EQ(a->Text("Nazev"), ogr[0].at("KONCEPČNÍ") + " (12/3)");
  EXPECT_EQ(a->Int("Pristup"), 5);
  EXPECT_EQ(a->Int("DruhZelene"), 16);
  EXPECT_EQ(a->Int("Trida"), 2);
  EXPECT_EQ(areas[0]->GetLabelText(0), "Park Žižkov (12/3)");
  auto b = Rec(areas[1]);
  EXPECT_EQ(b->Text("Nazev"), " (7)");
  EXPECT_EQ(b->Int("Pristup"), 0);
  EXPECT_EQ(b->Int("DruhZelene"), 0);
  // The same bytes read as Windows-1250 lose the letters the two code pages place apart.
  Import({shp}, steWin1250);
  areas = Objects(10);
  ASSERT_EQ(areas.size(), 4u);  // imported again, numbered after the first
  EXPECT_EQ(areas[2]->Number(), 3);
  EXPECT_NE(Rec(areas[2])->Text("Nazev"), "Park Žižkov (12/3)");
}

// A customer's tables in each code page they come in, written by ogr2ogr (with its ".cpg") and by
// shapelib's tools (no ".cpg", the language byte of ANSI), read back as ogrinfo reads them: the
// texts as the dialog's choice or the table says, the fields found by their Windows-1250 names.
TEST_F(SpImport, TextsOfEachCodePageReadAsOgrinfoReadsThem) {
  if (std::system("command -v dbfcreate >/dev/null 2>&1") != 0) GTEST_SKIP() << "shapelib's tools are not installed";
  // The number kept short of its record field's width.
  const std::string taxon = "Quercus žlutá ŘŠŮ", number = "Ř č.1 ů";
  const struct {
    const char* What;
    const char* Encoding;  // ogr2ogr's; none: shapelib's tools with Windows-1250 bytes
    TSpTextEncoding Choice;
    const char* OgrConfig;  // what ogrinfo is told of a table that does not say its code page
    bool NamesMatch;        // the Czech field names found (written in Windows-1250)
  } cases[] = {
      {"ogr2ogr Windows-1250", "CP1250", steWin1250, "", true},
      {"ogr2ogr code page 852, Ignorovat", "CP852", steIgnore, "", false},
      {"ogr2ogr code page 852, no choice", "CP852", steNone, "", false},
      // The name's letters lie alike in both code pages.
      {"ogr2ogr ISO 8859-2", "ISO-8859-2", steLatin2, "", true},
      {"ogr2ogr UTF-8", "UTF-8", steUtf8, "", false},
      {"shapelib Windows-1250", nullptr, steWin1250, "--config SHAPE_ENCODING CP1250", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string sub = "c" + std::to_string(++n);
    fs::create_directories(Dir / sub);
    std::string shp;
    if (c.Encoding) {
      shp = Make(sub + "/STROMY",
                 Point(R"("GID":5,"TAXON":")" + taxon + R"(","ČÍSLO V MA":")" + number + "\"", -740010, -1040010),
                 c.Encoding);
    } else {
      const auto cp1250 = [](const std::string& T) { return "\"$(printf '%s' '" + T + "' | iconv -t CP1250)\""; };
      const std::string cmd = "cd '" + (Dir / sub).string() + "' && shpcreate STROMY point && shpadd STROMY -740010 " +
                              "-1040010 && dbfcreate STROMY -n GID 10 0 -s TAXON 40 -s " + cp1250("ČÍSLO V MA") +
                              " 40 && dbfadd STROMY 5 " + cp1250(taxon) + " " + cp1250(number) + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      shp = (Dir / sub / "STROMY.shp").string();
    }
    std::istringstream in(korvi::Run(std::string("ogrinfo -al -q ") + c.OgrConfig + " '" + shp + "'"));
    std::map<std::string, std::string> ogr;
    const std::regex field(R"(^  (.+) \((\w+)\) = (.*)$)");
    for (std::string line; std::getline(in, line);)
      if (std::smatch m; std::regex_match(line, m, field)) ogr[m[1]] = m[3];
    ASSERT_EQ(ogr["TAXON"], taxon);
    // Twelve bytes in UTF-8: the writer cuts the name to the ten a field name has.
    std::string value;
    for (const auto& [name, v] : ogr)
      if (name.rfind("ČÍSLO", 0) == 0) value = v;
    ASSERT_EQ(value, number);
    Import({shp}, c.Choice);
    const auto trees = Objects(30);
    ASSERT_EQ(trees.size(), static_cast<std::size_t>(n));
    auto r = Rec(trees.back());
    ASSERT_TRUE(r);
    // TAXON is found whatever the code page: an unknown taxon becomes an entry under its name.
    TTaxonRec added;
    ASSERT_TRUE(Taxa->ReadRec(r->Int("Taxon"), added, false));
    EXPECT_EQ(added.NzvLatinsky, ogr["TAXON"]);
    // The listing of the row holds every value as read, under whatever name the field has.
    EXPECT_NE(r->Text("Comment").find(": " + value), std::string::npos) << r->Text("Comment");
    EXPECT_EQ(r->Text("InvCislo"), c.NamesMatch ? value : "");
    EXPECT_EQ(trees.back()->Gid(), 5);
  }
}

TEST_F(SpImport, StandsHedgesBedsAndSlopesDeriveTheirObjects) {
  const std::string stands =
      Make("SKUPINY STROMŮ A POROSTY",
           Square(R"("GID":11,"ZKRATKA VP":"POS","TAXON":"Tilia 40%, Nic 60%","VÝŠKA":"8","ČÍSLO V MA":"S1",)"
                  R"("POKRYVNOST":"k3/s12","SVAŽITOST":"SVAH 1:2-1:1")",
                  -740000, -1040000, 10));
  const std::string shrubs =
      Make("SKUPINY KEŘŮ A ŽIVÉ PLOTY",
           Square(R"("GID":21,"ZKRATKAVP":"žps","TAXON":"Tilia","VÝŠKA":"1.5","ŠÍŘKA":"0.8","POKRYVNOST":"50%")",
                  -740100, -1040100, 4) +
               "," +
               Square(R"("GID":22,"ZKRATKAVP":"ZAH","SVAŽITOST":"mírný svah 1:5-1:2")", -740200, -1040200, 6) +
               "," + Square(R"("GID":23,"ZKRATKAVP":"SKJ","ŠÍŘKA":"3","POKRYVNOST":"50%")", -740300, -1040300, 2));
  Import({stands, shrubs});
  ASSERT_EQ(Objects(40).size(), 1u);
  auto stand = Rec(Objects(40)[0]);
  EXPECT_EQ(stand->Int("Typ"), 2);
  EXPECT_EQ(stand->Int("Fyzio"), 1);
  EXPECT_EQ(stand->Int("Pocet"), 12);
  EXPECT_DOUBLE_EQ(stand->Dbl("Vymera"), 100);
  const auto shares = KorviRecShares(stand->Buf.data(), 40);
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].Cislo, 319);
  EXPECT_EQ(shares[0].Zastoupeni, 40);
  EXPECT_EQ(shares[1].Cislo, 0);
  // The stand's shrub group (POS: type 2) and one shrub group of its own for SKJ.
  const auto groups = Objects(60);
  ASSERT_EQ(groups.size(), 2u);
  auto g = Rec(groups[0]);
  EXPECT_EQ(g->Int("Typ"), 2);
  EXPECT_EQ(g->Text("InvCislo"), "S1");
  EXPECT_DOUBLE_EQ(g->Dbl("Vymera"), 100);
  EXPECT_EQ(KorviRecShares(g->Buf.data(), 60).size(), 2u);
  auto own = Rec(groups[1]);
  EXPECT_EQ(own->Int("Typ"), 1);
  EXPECT_EQ(own->Int("Spec"), 3);
  EXPECT_DOUBLE_EQ(own->Dbl("Vymera"), 4);
  EXPECT_EQ(groups[1]->GetLabelText(0), "TYP1-3");  // the width read, before the area
  // The hedge instead of a shrub group, the flower bed likewise.
  ASSERT_EQ(Objects(61).size(), 1u);
  auto hedge = Rec(Objects(61)[0]);
  EXPECT_EQ(hedge->Int("Typ"), 2);
  EXPECT_DOUBLE_EQ(hedge->Dbl("Sirka"), 0.8);
  EXPECT_DOUBLE_EQ(hedge->Dbl("Vyska"), 1.5);
  EXPECT_DOUBLE_EQ(hedge->Dbl("Vymera"), 16);
  ASSERT_EQ(Objects(70).size(), 1u);
  auto bed = Rec(Objects(70)[0]);
  EXPECT_EQ(bed->Int("Zahon"), 1);
  EXPECT_DOUBLE_EQ(bed->Dbl("Vymera"), 36);
  // Two slopes: the stand's steep one and the bed's mild one.
  const auto slopes = Objects(20);
  ASSERT_EQ(slopes.size(), 2u);
  EXPECT_EQ(Rec(slopes[0])->Int("Sklon"), 2);
  EXPECT_EQ(Rec(slopes[1])->Int("Sklon"), 1);
  EXPECT_EQ(slopes[0]->GetAppData("Sklon"), "2");
  EXPECT_EQ(slopes[0]->GetStyle(0), "20\\2");
  EXPECT_EQ(Rec(slopes[0])->Text("Comment"), "");
  EXPECT_EQ(Svaz, 2);
  // Records: the stand, its group, the hedge, the bed and the SKJ group.
  EXPECT_EQ(Objekty, 5);
  EXPECT_TRUE(Logged("Zapsáno objektů svažitost: 2"));
  // The hedge and the bed are not counted as shapes of the file.
  EXPECT_TRUE(Logged("Zpracováno SHP objektů: 1"));
}

// A shape's object goes in under the number it took as its row was read; the objects a shape
// derives are numbered as they are added, after what their level already holds in the file.
TEST_F(SpImport, DerivedObjectsTakeTheNextFreeNumbersOfTheirLevel) {
  const std::string shrubs =
      Make("SKUPINY KEŘŮ A ŽIVÉ PLOTY",
           Square(R"("GID":31,"ZKRATKAVP":"SKJ","SVAŽITOST":"SVAH 1:2-1:1")", -740300, -1040300, 2));
  const std::string stands =
      Make("SKUPINY STROMŮ A POROSTY",
           Square(R"("GID":41,"ZKRATKA VP":"POS","SVAŽITOST":"SVAH 1:2-1:1")", -740000, -1040000, 10) + "," +
               Square(R"("GID":42,"ZKRATKA VP":"POJ")", -740100, -1040100, 10));
  Import({shrubs, stands});
  const auto numbers = [](const std::vector<Ref<IGrfObject>>& Objs) {
    std::vector<std::pair<std::int32_t, std::int64_t>> r;
    for (const Ref<IGrfObject>& o : Objs) r.emplace_back(o->Number(), o->Gid());
    return r;
  };
  using TNumbers = std::vector<std::pair<std::int32_t, std::int64_t>>;
  EXPECT_EQ(numbers(Objects(40)), (TNumbers{{1, 41}, {2, 42}}));
  const auto groups = Objects(60);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]->Number(), 1);
  EXPECT_EQ(groups[0]->Gid(), 31);
  EXPECT_EQ(groups[1]->Number(), 2);
  EXPECT_EQ(Rec(groups[1])->Int("Typ"), 2);  // the first stand's group
  EXPECT_EQ(groups[2]->Number(), 3);
  EXPECT_EQ(Rec(groups[2])->Int("Typ"), 1);
  const auto slopes = Objects(20);
  ASSERT_EQ(slopes.size(), 2u);
  EXPECT_EQ(slopes[0]->Number(), 1);
  EXPECT_EQ(slopes[1]->Number(), 2);
  EXPECT_EQ(Objekty, 5);
  EXPECT_EQ(Svaz, 2);
  for (const std::string& l : LastLog) EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
}

TEST_F(SpImport, UnknownFilesAndMissingTablesAreSkippedWithTheirMessages) {
  const std::string trees = Make("STROMY", Point(R"("GID":1,"ČÍSLO V MA":"A")", -740010, -1040010));
  const std::string other = Make("OSTATNÍ", Point(R"("GID":2)", -740010, -1040010));
  const std::string stumps = Make("PAŘEZY", Point(R"("GID":3,"PRŮMĚR":"30","ČÍSLO V MA":"P")", -740050, -1040050));
  fs::remove(Dir / "STROMY.dbf");
  Answer = false;
  Import({trees, other, stumps});
  EXPECT_TRUE(Logged("Zpracování souboru: " + other));
  EXPECT_TRUE(Logged("E: Soubor neobsahuje data podporované vrstvy: " + other));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_NE(Questions[0].find("Požadujete zpracovat pouze soubor SHP?"), std::string::npos);
  EXPECT_TRUE(Objects(30).empty());
  ASSERT_EQ(Objects(126).size(), 1u);
  EXPECT_NEAR(Rec(Objects(126)[0])->Dbl("ObvodKmene"), 30 * std::numbers::pi, 1e-9);
  // Yes to the question: the tree without attributes (no comment, Gid 0).
  Answer = true;
  Import({trees});
  ASSERT_EQ(Objects(30).size(), 1u);
  EXPECT_EQ(Objects(30)[0]->Gid(), 0);
  EXPECT_EQ(Rec(Objects(30)[0])->Text("Comment"), "");
}

TEST_F(SpImport, AnObjectTakesTheAreaHoldingMostOfIt) {
  const std::string areas = Make("ZÁKLADNÍ PLOCHY", Square(R"("GID":1,"KONCEPČNÍ":"A")", -740000, -1040000, 10) +
                                                        "," +
                                                        Square(R"("GID":2,"KONCEPČNÍ":"B")", -739990, -1040000, 10));
  Import({areas});
  const auto a = Objects(10);
  ASSERT_EQ(a.size(), 2u);
  // The maintainers of the two areas.
  for (std::size_t i = 0; i < 2; ++i) {
    auto r = Rec(a[i]);
    KorviSetRecInt32(r->Buf.data(), 10, "Udrzovatel", 100 + static_cast<std::int32_t>(i));
    KorviSetRecInt32(r->Buf.data(), 10, "Spravce", 200 + static_cast<std::int32_t>(i));
    ASSERT_TRUE(r->Db->Write(r->Buf.data()));
  }
  // A lawn of 4 × 4, three quarters of it in the second area.
  const std::string lawns = Make("TRÁVNÍKY", Square(R"("GID":9,"ZKRATKAVP":"tl")", -739991, -1039995, 4));
  Import({lawns});
  ASSERT_EQ(Objects(80).size(), 1u);
  auto lawn = Rec(Objects(80)[0]);
  EXPECT_EQ(lawn->Int("Typ"), 7);
  EXPECT_EQ(lawn->Int("Oblast"), a[1]->Number());
  EXPECT_EQ(lawn->Int("Udrzovatel"), 101);
  EXPECT_EQ(lawn->Int("Spravce"), 201);
  // The style was made before the area's values were known.
  EXPECT_EQ(Objects(80)[0]->GetStyle(0), "80\\0\\0\\7");
}

// The run writes in transactions of its own, but one the caller holds open is joined as it is:
// the caller's rollback takes the objects and their records back.
TEST_F(SpImport, ACallersTransactionIsLeftToTheCaller) {
  const std::string trees = Make("STROMY", Point(R"("GID":1,"ČÍSLO V MA":"A")", -740010, -1040010) + "," +
                                               Point(R"("GID":2,"ČÍSLO V MA":"B")", -740020, -1040020));
  const Ref<IjivDatabase> db = File->FetchDataSource()->GetDatabase();
  ASSERT_TRUE(db);
  Import({trees});
  EXPECT_FALSE(db->TransactionInProgress());
  ASSERT_EQ(Objects(30).size(), 2u);
  ASSERT_TRUE(db->TransactionStart(false));
  Import({trees});
  EXPECT_TRUE(db->TransactionInProgress());
  EXPECT_EQ(Objekty, 2);
  ASSERT_EQ(Objects(30).size(), 4u);
  db->TransactionRollback();
  const auto kept = Objects(30);
  ASSERT_EQ(kept.size(), 2u);
  for (const Ref<IGrfObject>& o : kept) EXPECT_TRUE(Rec(o)) << o->Number();
}

TEST_F(SpImport, WithoutAWorkFileNothingIsImported) {
  const std::string trees = Make("STROMY", Point(R"("GID":1)", -740010, -1040010));
  TSpImportSite s = Site();
  s.WorkFile = [] { return Ref<IGrfFile>(); };
  TSpImportRun run(s);
  run.ImportFiles({trees}, 1, steWin1250, ctJTSK);
  EXPECT_EQ(run.Log.front(), "E: Cílový grafický soubor nebyl otevřen");
  EXPECT_EQ(run.Log.back(), "Zapsáno objektů: 0");
  EXPECT_TRUE(Steps.empty());
  EXPECT_TRUE(Objects(30).empty());
}

}  // namespace
}  // namespace korvi
