// The DGN export over a source graphic file: the offered levels (only those the application
// permits, sorted, with their names and counts), a run that writes every object kind on the DGN
// levels chosen and reads in GDAL's ogrinfo, a destination that cannot be created, and the options
// kept in the wizard's section.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

#include "exchange/DgnDbLink.h"
#include "exchange/ExportDGNController.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;
using exchangetest::TSourceSelection;

class DgnExport : public TExportDGNController {
public:
  using TExportDGNController::TExportDGNController;
  std::vector<std::string> Warnings;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
};

std::string RunTool(const std::string& Command, int& Status) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) {
    Status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  Status = pclose(p);
  return out;
}

// ogrinfo's features: their fields and their geometry line.
struct OgrFeature {
  std::map<std::string, std::string> Fields;
  std::string Geometry;
};
std::vector<OgrFeature> OgrFeatures(const std::string& Output) {
  std::vector<OgrFeature> r;
  std::istringstream in(Output);
  std::string line;
  const std::regex field(R"(^\s+(\w+) \(\w+(\(\d+\))?\) = (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      r.emplace_back();
      continue;
    }
    if (r.empty()) continue;
    std::smatch m;
    if (std::regex_match(line, m, field))
      r.back().Fields[m[1]] = m[3];
    else if (line.rfind("  ", 0) == 0 && line.find('(') != std::string::npos && line.find(" = ") == std::string::npos)
      r.back().Geometry += line.substr(2);
  }
  return r;
}

std::vector<double> Numbers(const std::string& S) {
  std::vector<double> r;
  const std::regex num(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)");
  for (auto it = std::sregex_iterator(S.begin(), S.end(), num); it != std::sregex_iterator(); ++it)
    r.push_back(std::stod(it->str()));
  return r;
}

TDynCoordFArray Ring(double Y, double X, double R, int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * std::numbers::pi * i / N;
    c.push_back({Y + R * std::cos(a), X + R * std::sin(a)});
  }
  return c;
}

class DgnExportController : public ExchangeFixture {
protected:
  // A source "Parky" with levels 10 "Stromy\Lipy", 20 "Keře", 30 "Body" and 40 "Tajné", objects
  // of every kind the export writes on levels 10 to 30 and one line on level 40.
  void MakeParks() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Parky", "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(10, "Stromy\\Lipy");
    levels->AddLevel(20, "Keře");
    levels->AddLevel(30, "Body");
    levels->AddLevel(40, "Tajné");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    int n = 0;
    auto put = [&](const Ref<IGrfObject>& O, TGrfKind K, std::uint16_t L) {
      O->SetIdt(TGrfIdt::Make(K, L, 0, ++n));
      ASSERT_TRUE(f->ObjectInsert(O, false)) << n;
    };
    auto line = MakeRef<TObjLine>();
    line->ElementAdd({{744000.125, 1043000.25}, {744010.5, 1043020.75}});
    put(line, okLine, 10);
    auto area = MakeRef<tObjArea>();
    area->ElementAdd(Ring(744200, 1043200, 50, 40));
    area->ElementAdd(Ring(744200, 1043200, 5, 8));
    put(area, okArea, 20);
    auto ellipse = MakeRef<tObjEllipse>();
    ellipse->SetOrigin({744300, 1043300});
    ellipse->SetLockAxes(false);
    ellipse->SetAxisB(8);
    ellipse->SetAxisA(4);
    put(ellipse, okEllipse, 20);
    auto arc = MakeRef<tObjArc>();
    arc->SetOrigin({744500, 1043500});
    arc->SetAxisB(6);
    arc->SetStartAngle(0);
    arc->SetEndAngle(std::numbers::pi / 2);
    put(arc, okArc, 10);
    auto group = MakeRef<tObjGroup>();
    auto inner = MakeRef<TObjLine>();
    inner->SetLevel(10);
    inner->ElementAdd({{744600, 1043600}, {744610, 1043610}});
    group->ObjectAdd(Ref<IGrfObjectCore>(inner.get()));
    put(group, okGroup, 10);
    auto point = MakeRef<TObjPoint>();
    point->SetOrigin({744700, 1043700});
    put(point, okPoint, 30);
    auto text = MakeRef<TObjText>();
    text->SetText("Lípa malolistá");
    text->SetOrigin({744800, 1043800});
    put(text, okText, 20);
    auto secret = MakeRef<TObjLine>();
    secret->ElementAdd({{745000, 1045000}, {745010, 1045010}});
    put(secret, okLine, 40);
  }
  Ref<DgnExport> Make() {
    auto c = MakeRef<DgnExport>("DATA", "Parky", "");
    c->SetLayer(Script.Layer());
    return c;
  }
  TLayerScript Script;
};

TEST_F(DgnExportController, OnlyPermittedLevelsAreOfferedSortedWithNamesAndCounts) {
  MakeParks();
  auto c = Make();
  Script.PermittedLevels = {30, 10, 20};
  ASSERT_TRUE(c->LoadGrfLevels());
  ASSERT_EQ(c->LevelLinks().size(), 3u);
  const std::vector<std::pair<int, std::string>> want = {{10, "Stromy\\Lipy"}, {20, "Keře"}, {30, "Body"}};
  const std::vector<int> counts = {3, 3, 1};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(c->LevelLinks()[i].GrfLevel.Number, want[i].first);
    EXPECT_EQ(c->LevelLinks()[i].GrfLevel.Name, want[i].second);
    EXPECT_EQ(c->LevelLinks()[i].Count, counts[i]) << i;
    EXPECT_EQ(c->LevelLinks()[i].DGNLevelNumber, 0);
  }
  // Each level was asked for the DGN export.
  EXPECT_NE(std::find(Script.Log.begin(), Script.Log.end(), "permit " + std::to_string(dbaDgnExport) + " 40 Parky"),
            Script.Log.end());
  EXPECT_TRUE(c->Warnings.empty());

  // The selection's levels and counts with the selected objects.
  Script.Selection = MakeRef<TSourceSelection>(c->SourceFile(), std::vector<std::int32_t>{});
  c->SetSelectFileUse(true);
  Script.PermittedLevels = {};
  EXPECT_FALSE(c->LoadGrfLevels());
  ASSERT_EQ(c->Warnings.size(), 1u);
  EXPECT_EQ(c->Warnings[0], "Nenalezeny žádné objekty pro export");
}

TEST_F(DgnExportController, EveryKindIsWrittenOnItsChosenLevelAndReadsInOgrinfo) {
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is missing";
  MakeParks();
  SetSilentMode(true);
  for (TCoordKind k : {ckPositive, ckNegative}) {
    auto c = Make();
    Script.PermittedLevels = {10, 20, 30};
    ASSERT_TRUE(c->LoadGrfLevels());
    TLevelLinks links = c->LevelLinks();
    const std::map<int, int> dgn = {{10, 2}, {20, 5}, {30, 7}};
    for (auto& l : links) l.DGNLevelNumber = dgn.at(l.GrfLevel.Number);
    c->SetLevelLinks(links);
    c->SetCoordKind(k);
    const std::string path = Scratch + "/parky" + std::to_string(k) + ".dgn";
    c->SetDestFileName(path);
    c->PerformProcessing();
    EXPECT_FALSE(c->ResultIsError()) << c->ResultText();
    EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
    EXPECT_EQ(Script.Log.back(), "end " + std::to_string(dbaDgnExport));
    int status = 0;
    const std::string out = RunTool("ogrinfo -ro -al " + path, status);
    ASSERT_EQ(status, 0) << out;
    const auto f = OgrFeatures(out);
    std::map<std::string, int> types;
    std::map<std::string, int> levels;
    const OgrFeature* line = nullptr;
    bool text = false;
    for (const auto& x : f) {
      const std::string t = x.Fields.count("Type") ? x.Fields.at("Type") : "?";
      ++types[t];
      ++levels[x.Fields.count("Level") ? x.Fields.at("Level") : "?"];
      if (t == "4" && x.Geometry.find("744000.125") != std::string::npos) line = &x;
      text |= x.Fields.count("Text") && x.Fields.at("Text") == Utf8ToCp1250("Lípa malolistá");
    }
    EXPECT_GE(types["4"], 3) << out;   // the line, the group's line and the point's square
    EXPECT_GE(types["6"], 2) << out;   // the area's two contours
    EXPECT_GE(types["15"], 1) << out;  // the ellipse
    EXPECT_GE(types["16"], 1) << out;  // the arc
    EXPECT_GE(types["17"], 1) << out;  // the text
    EXPECT_TRUE(text) << out;
    // Every element on a chosen DGN level; the level not permitted is not in the file.
    for (const auto& [l, count] : levels) EXPECT_TRUE(l == "2" || l == "5" || l == "7" || l == "0") << l << "\n" << out;
    EXPECT_GE(levels["2"], 3);
    EXPECT_GE(levels["5"], 3);
    EXPECT_EQ(out.find("745010"), std::string::npos) << out;
    ASSERT_NE(line, nullptr) << out;
    EXPECT_EQ(line->Fields.at("Level"), "2");
    const auto xy = Numbers(line->Geometry);
    ASSERT_GE(xy.size(), 4u) << line->Geometry;
    const double s = k == ckPositive ? 1 : -1;
    EXPECT_NEAR(xy[0], s * 744000.125, 0.001);
    EXPECT_NEAR(xy[1], s * 1043000.25, 0.001);
    EXPECT_NEAR(xy[2], s * 744010.5, 0.001);
    EXPECT_NEAR(xy[3], s * 1043020.75, 0.001);
  }
}

TEST_F(DgnExportController, ADestinationThatCannotBeCreatedIsReportedBeforeAnythingIsRead) {
  MakeParks();
  SetSilentMode(true);
  auto c = Make();
  Script.PermittedLevels = {10};
  ASSERT_TRUE(c->LoadGrfLevels());
  Script.Log.clear();
  c->SetDestFileName(Scratch + "/chybi/parky.dgn");
  EXPECT_THROW(c->PerformProcessing(), EMsg);
  EXPECT_TRUE(Script.Log.empty());  // no action was begun
  EXPECT_FALSE(std::filesystem::exists(Scratch + "/chybi"));
}

TEST_F(DgnExportController, OptionsAreKeptInTheControllerSectionWithTheirDefaults) {
  MakeParks();
  auto c = Make();
  const std::string form = "Forms\\TfrmExportToDGN";
  c->LoadConfiguration(Cfg, form);
  EXPECT_EQ(c->CoordKind(), ckPositive);
  EXPECT_DOUBLE_EQ(c->Scale(), 200);
  EXPECT_DOUBLE_EQ(c->HeightKoefTxt(), 0.75);
  EXPECT_DOUBLE_EQ(c->WidthKoefTxt(), 0.5);
  EXPECT_DOUBLE_EQ(c->MoveXKoefTxt(), 0.1);
  EXPECT_EQ(c->SubDirDb(), "Database");
  EXPECT_TRUE(c->MakeDbLink());
  EXPECT_TRUE(c->MakeIdxFile());
  EXPECT_EQ(c->FontTxt(), dfSTANDARD);

  Script.PermittedLevels = {10, 20};
  ASSERT_TRUE(c->LoadGrfLevels());
  TLevelLinks links = c->LevelLinks();
  links[0].DGNLevelNumber = 12;
  links[1].DGNLevelNumber = 3;
  c->SetLevelLinks(links);
  c->SetCoordKind(ckNegative);
  c->SetScale(1000);
  c->SetHeightKoefTxt(1.25);
  c->SetFontTxt(dfFANCY);
  c->SetExportLabel(true);
  c->SetObjToCell(true);
  c->SetSubDirDb("Data");
  c->SetMakeDbLink(false);
  c->SetBackgroundColor(0xFF102030);
  c->SaveConfiguration(Cfg, form);
  const std::string s = form + "\\Controller";
  EXPECT_EQ(Cfg->ReadInteger(s, "LevelLinks\\DATA->Parky\\10", 0), 12);
  EXPECT_EQ(Cfg->ReadInteger(s, "CoordKind", -1), 1);
  EXPECT_EQ(Cfg->ReadString(s, "Scale", ""), "1000");
  EXPECT_FALSE(Cfg->ReadBool(s, "MakeDBLink", true));

  auto d = Make();
  ASSERT_TRUE(d->LoadGrfLevels());
  d->LoadConfiguration(Cfg, form);
  EXPECT_EQ(d->LevelLinks()[0].DGNLevelNumber, 12);
  EXPECT_EQ(d->LevelLinks()[1].DGNLevelNumber, 3);
  EXPECT_EQ(d->CoordKind(), ckNegative);
  EXPECT_DOUBLE_EQ(d->Scale(), 1000);
  EXPECT_DOUBLE_EQ(d->HeightKoefTxt(), 1.25);
  EXPECT_EQ(d->FontTxt(), dfFANCY);
  EXPECT_TRUE(d->ExportLabel());
  EXPECT_TRUE(d->ObjToCell());
  EXPECT_EQ(d->SubDirDb(), "Data");
  EXPECT_FALSE(d->MakeDbLink());
  EXPECT_EQ(d->BackgroundColor(), 0xFF102030u);
}

// The database linkage: every linked object's element carries (EntityNum, MSLink) and its row
// lies in its level table with that MSLINK; each table has its catalogue row. Levels 10 and 20
// share one table name (one table, one row, one sequence of links); level 30 has its own; the
// secret level 40 is not exported at all. A second export over the first makes the tables anew.
TEST_F(DgnExportController, LinkedObjectsHaveTheirRowsInTheirTablesAndTheCatalogue) {
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is missing";
  MakeParks();
  SetSilentMode(true);
  struct Case {
    bool MakeIdxFile;
    std::size_t CatalogRows;  // every entity number is 7: the index keeps one row of it
  };
  for (const Case& k : {Case{false, 2}, Case{true, 1}}) {
    SCOPED_TRACE(k.MakeIdxFile ? "with index" : "without index");
    const std::string dir = Scratch + (k.MakeIdxFile ? "/idx" : "/noidx");
    std::filesystem::create_directories(dir);
    for (int run = 0; run < 2; ++run) {
      auto c = Make();
      Script.PermittedLevels = {10, 20, 30};
      ASSERT_TRUE(c->LoadGrfLevels());
      TLevelLinks links = c->LevelLinks();
      for (auto& l : links) l.DGNLevelNumber = static_cast<std::uint16_t>(l.GrfLevel.Number / 10);
      c->SetLevelLinks(links);
      ASSERT_TRUE(c->LoadMsCatlog());
      ASSERT_EQ(c->MSCatlog().size(), 3u);
      EXPECT_EQ(c->MSCatlog()[0].DbFileName, "Parky_Lv10");
      EXPECT_EQ(c->MSCatlog()[2].DbLink, 3);
      TExportDGNController::TLinkHooks h;
      h.AppMakeDbLink = true;
      h.TblName = [](TGrfKind, std::uint16_t Level, const TMSCatlog&) {
        return Level == 30 ? std::string("BODY.DBF") : std::string("PARKY_A.DBF");
      };
      h.EntityNum = [](const Ref<IGrfObject>&, const TMSCatlog&) { return std::uint16_t{7}; };
      h.AddStructTbl = [](TjivFields& F, TGrfKind, std::uint16_t, const std::string&) {
        F.push_back(TjivField::Make("NAZEV", "", jivAnsiString, 40, fmData, ""));
        F.push_back(TjivField::Make("OBRAZEK", "", jivBlob, 0, fmData, ""));  // no dBase kind: left out
      };
      h.AddDbData = [](const Ref<IjivDataSource>& T, const Ref<IGrfObject>& O, void* Rec) {
        T->SetValue(Rec, "NAZEV", TjivValue(TVariant("objekt " + std::to_string(O->Number()))));
      };
      c->SetLinkHooks(h);
      c->SetMakeIdxFile(k.MakeIdxFile);
      const std::string path = dir + "/parky.dgn";
      c->SetDestFileName(path);
      c->PerformProcessing();
      ASSERT_FALSE(c->ResultIsError()) << c->ResultText();
    }
    int status = 0;
    const std::string design = RunTool("ogrinfo -ro -al " + dir + "/parky.dgn", status);
    ASSERT_EQ(status, 0) << design;
    std::set<std::pair<int, int>> linked;
    for (const auto& f : OgrFeatures(design))
      if (f.Fields.count("MSLink") && f.Fields.at("MSLink") != "0" && f.Fields.at("MSLink") != "(null)")
        linked.insert({std::stoi(f.Fields.at("EntityNum")), std::stoi(f.Fields.at("MSLink"))});
    const std::string catalog = RunTool("ogrinfo -ro -al " + dir + "/MSCATLOG.dbf", status);
    ASSERT_EQ(status, 0) << catalog;
    const auto rows = OgrFeatures(catalog);
    ASSERT_EQ(rows.size(), k.CatalogRows) << catalog;
    std::set<std::string> named;
    for (const auto& r : rows) {
      named.insert(r.Fields.at("TABLENAME"));
      EXPECT_EQ(r.Fields.at("ENTITYNUM"), "7");
    }
    // The table met first keeps the entity number's one row; both tables have rows otherwise.
    if (k.CatalogRows == 2) {
      EXPECT_EQ(named, (std::set<std::string>{"PARKY_A", "BODY"}));
    }
    std::set<std::pair<int, int>> tableLinks;
    std::map<std::string, std::vector<OgrFeature>> tables;
    for (const char* t : {"PARKY_A", "BODY"}) {
      const std::string out = RunTool("ogrinfo -ro -al " + dir + "/" + t + ".dbf", status);
      ASSERT_EQ(status, 0) << out;
      tables[t] = OgrFeatures(out);
      for (const auto& r : tables[t]) tableLinks.insert({7, std::stoi(r.Fields.at("MSLINK"))});
    }
    // Levels 10 and 20 hold six objects, level 30 one; made anew by the second run, not doubled.
    ASSERT_EQ(tables["PARKY_A"].size(), 6u);
    ASSERT_EQ(tables["BODY"].size(), 1u);
    for (std::size_t i = 0; i < 6; ++i) {
      const auto& r = tables["PARKY_A"][i];
      EXPECT_EQ(r.Fields.at("MSLINK"), std::to_string(i + 1));
      EXPECT_EQ(r.Fields.at("NAZEV"), "objekt " + r.Fields.at("CISID"));
      EXPECT_TRUE(r.Fields.at("LEVELID") == "10" || r.Fields.at("LEVELID") == "20");
      EXPECT_EQ(r.Fields.count("OBRAZEK"), 0u);
    }
    EXPECT_EQ(tables["BODY"][0].Fields.at("KINDID"), std::to_string(okPoint));
    EXPECT_EQ(tables["BODY"][0].Fields.at("MSLINK"), "1");
    // Every link of the design file has its row, and every row its element.
    EXPECT_EQ(linked, tableLinks) << design;
  }
}

// The linkage of single objects: one on level 0, or on a level the application names no table
// for, gets no link value and no row; the others count their table's links from 1.
TEST_F(DgnExportController, OnlyObjectsOfATableOffLevelZeroAreLinked) {
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is missing";
  TDgnDbLink link;
  link.GetTblName = [](TGrfKind, std::uint16_t Level, const TMSCatlog&) {
    return Level == 50 ? std::string() : std::string("PARKY.DBF");
  };
  link.EntityNum = [](const Ref<IGrfObject>&, const TMSCatlog&) { return std::uint16_t{3}; };
  std::string error;
  ASSERT_TRUE(link.Start(Scratch, error)) << error;
  struct Case {
    std::uint16_t Level;
    std::int32_t Number;
    std::uint32_t MsLink;  // 0: no linkage
  };
  const Case cases[] = {{0, 1, 0}, {10, 2, 1}, {50, 3, 0}, {20, 4, 2}, {0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Number);
    auto line = MakeRef<TObjLine>();
    line->SetIdt(TGrfIdt::Make(okLine, c.Level, 0, c.Number));
    const Ref<IGrfObject> o(line.get());
    tDbLinkParam l;
    ASSERT_EQ(link.Link(o, l), c.MsLink != 0);
    if (c.MsLink == 0) continue;
    EXPECT_EQ(l.MsLink, c.MsLink);
    EXPECT_EQ(l.EntNum, 3);
    EXPECT_EQ(l.MsTypEntit, 4);
    ASSERT_TRUE(link.AddRow(o, l, error)) << error;
  }
  link.Close();
  int status = 0;
  const std::string out = RunTool("ogrinfo -ro -al " + Scratch + "/PARKY.dbf", status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& r : OgrFeatures(out)) rows.push_back({r.Fields.at("MSLINK"), r.Fields.at("CISID")});
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"1", "2"}, {"2", "4"}})) << out;
}

TEST_F(DgnExportController, WithoutTheApplicationsLinksTheCatalogueIsMadeButNothingLinked) {
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is missing";
  MakeParks();
  SetSilentMode(true);
  auto c = Make();
  Script.PermittedLevels = {10, 20};
  ASSERT_TRUE(c->LoadGrfLevels());
  TLevelLinks links = c->LevelLinks();
  for (auto& l : links) l.DGNLevelNumber = 1;
  c->SetLevelLinks(links);
  TExportDGNController::TLinkHooks h;
  h.AppMakeDbLink = false;
  h.TblName = [](TGrfKind, std::uint16_t, const TMSCatlog&) { return std::string("PARKY_A.DBF"); };
  c->SetLinkHooks(h);
  const std::string path = Scratch + "/parky.dgn";
  c->SetDestFileName(path);
  c->PerformProcessing();
  ASSERT_FALSE(c->ResultIsError()) << c->ResultText();
  EXPECT_TRUE(std::filesystem::exists(Scratch + "/MSCATLOG.dbf") || std::filesystem::exists(Scratch + "/MSCATLOG.DBF"));
  EXPECT_FALSE(std::filesystem::exists(Scratch + "/PARKY_A.dbf") || std::filesystem::exists(Scratch + "/PARKY_A.DBF"));
  int status = 0;
  const std::string design = RunTool("ogrinfo -ro -al " + path, status);
  for (const auto& f : OgrFeatures(design))
    if (f.Fields.count("MSLink")) {
      EXPECT_TRUE(f.Fields.at("MSLink") == "0" || f.Fields.at("MSLink") == "(null)");
    }
}

}  // namespace
}  // namespace korvi
