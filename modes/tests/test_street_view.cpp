// Street view and panorama: the direction along a clicked street, the direction marks, the
// heading handed to the imagery, the address opened in the browser (its position checked against
// PROJ's cs2cs), the browser's reports written back into the modes, the panorama page (checked by
// xmllint) and the reading of its hidden fields.

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/I_AscKeyValues.h"
#include "base/R_Cipher.h"
#include "base/R_Files.h"
#include "base/R_Jtsk.h"
#include "base/R_MapImagery.h"
#include "mapview/T_MapCanvasOutline.h"
#include "modes/O_StreetView.h"
#include "modes/T_StreetView.h"
#include "modes/Tw_StreetView.h"
#include "modes/tests/ViewModeKit.h"

using namespace korvi;

namespace {

// --- outside tools ------------------------------------------------------------------------------

bool ToolOnPath(const std::string& Tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + Tool).c_str(), X_OK) == 0) return true;
  return false;
}

struct TTempFolder {
  std::filesystem::path Path;
  TTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_streetXXXXXX").string();
    if (mkdtemp(tmpl.data())) Path = tmpl;
  }
  ~TTempFolder() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

std::string RunTool(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (::pclose(p) != 0 && out.empty()) out = "failed";
  }
  return out;
}

// PROJ's grid points (easting, northing of the Krovak projection) of WGS84 places (lon, lat).
std::vector<std::pair<double, double>> Cs2csToKrovak(const std::vector<std::pair<double, double>>& LonLat) {
  TTempFolder dir;
  std::vector<std::pair<double, double>> out;
  if (dir.Path.empty()) return out;
  const auto file = dir.Path / "points.txt";
  {
    std::ofstream f(file);
    f.precision(17);
    for (const auto& [lon, lat] : LonLat) f << lon << ' ' << lat << " 0\n";
  }
  const std::string cmd =
      "cs2cs -f %.9f +proj=longlat +datum=WGS84 +to +proj=krovak +ellps=bessel "
      "+towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m '" +
      file.string() + "'";
  std::stringstream lines(RunTool(cmd));
  std::string line;
  while (std::getline(lines, line)) {
    double e, n;
    if (std::sscanf(line.c_str(), "%lf %lf", &e, &n) == 2) out.push_back({e, n});
  }
  return out;
}

std::string XmllintSays(const std::string& Xml) {
  TTempFolder dir;
  const auto file = dir.Path / "page.xhtml";
  {
    std::ofstream f(file, std::ios::binary);
    f << Xml;
  }
  return RunTool("xmllint --noout '" + file.string() + "' 2>&1");
}

// A canvas over the window's projection.
class TShareCanvas : public TMapCanvasOutline {
public:
  explicit TShareCanvas(const Ref<IMapProjection>& Pr) : TMapCanvasOutline(400, 300) { ReplaceProjection(Pr); }
};

// --- doubles ------------------------------------------------------------------------------------

// A browser that records what it was asked to open and answers with set places and fields.
class TRecBrowser : public TImageryBrowser {
public:
  bool OpenAddress(const std::string& Url) override {
    Opened.push_back(Url);
    return Opens;
  }
  bool CurrentLocation(double& Latitude, double& Longitude) override {
    if (!HasLocation) return false;
    Latitude = Lat;
    Longitude = Lon;
    return true;
  }
  std::string ElementValue(const std::string& Id) override {
    const auto it = Fields.find(Id);
    return it == Fields.end() ? std::string() : it->second;
  }
  std::vector<std::string> Opened;
  bool Opens = true;
  bool HasLocation = false;
  double Lat = 0, Lon = 0;
  std::map<std::string, std::string> Fields;
};

// A street network layer with one street line.
class TStnDouble : public viewkit::TLayerDouble, public virtual IStreetViewNetwork {
public:
  bool NearStreetLapLine(const TMapCoordF& At, double Distance, TLines& Elements,
                         TTrafficDirection& Direction) override {
    Asked.push_back(Distance);
    if (DistanceToLine(At, Line.front(), Line.back()) > Distance && !Everywhere) return false;
    Elements = {Line};
    Direction = Traffic;
    return true;
  }
  TDynCoordFArray Line;
  TTrafficDirection Traffic = tdTwoWay;
  bool Everywhere = false;
  std::vector<double> Asked;
};

class StreetViewFixture : public modekit::TModeFixture {
protected:
  void SetUp() override {
    modekit::TModeFixture::SetUp();
    Keys = MakeRef<TMemoryAscKeyValues>("Pracoviste1", "SRV-42");
    SetCurrentAscKeyValues(Keys);
    SetImageryBrowserFactory([] { return std::make_unique<TRecBrowser>(); });
    RegisterStreetViewModes(*Modes, true, true);
    Win = OpenWindow();
  }
  void TearDown() override {
    Modes->Chain.clear();
    Gui->ToolWindows.clear();
    delete Street;
    delete Pano;
    SetImageryBrowserFactory(nullptr);
    SetCurrentAscKeyValues(nullptr);
    modekit::TModeFixture::TearDown();
  }

  TTwStreetView* StreetWindow() {
    Street = new TTwStreetView(Main.get());
    Street->Init();
    Street->SetProperties();
    Gui->ToolWindows.push_back(Street);
    return Street;
  }
  TTwPanorama* PanoramaWindow() {
    Pano = new TTwPanorama(Main.get());
    Pano->Init();
    Pano->SetProperties();
    Gui->ToolWindows.push_back(Pano);
    return Pano;
  }
  TRecBrowser* Rec(TMapToolWindow* W) {
    if (auto* s = dynamic_cast<TTwStreetView*>(W)) return dynamic_cast<TRecBrowser*>(s->Browser());
    return dynamic_cast<TRecBrowser*>(dynamic_cast<TTwPanorama*>(W)->Browser());
  }
  Ref<TStnDouble> Network(TDynCoordFArray Line, TTrafficDirection Traffic = tdTwoWay) {
    auto stn = MakeRef<TStnDouble>();
    stn->Line = std::move(Line);
    stn->Traffic = Traffic;
    Layers->Layers[ltStn] = stn;
    return stn;
  }
  void Configure(const std::string& Template, const std::string& Key) {
    ASSERT_TRUE(SetStreetViewUrlTemplate(Template));
    ASSERT_TRUE(WriteMapApiKey(true, Key));
    ASSERT_TRUE(SetMapApiKeyMode(akmOwn));
  }
  template <class I>
  Ref<I> Running(TOperatingModeType Mode) {
    return QueryInterface<I>(Modes->GetRunningMode(Mode));
  }
  void Click(const TMapCoordF& P) {
    Ref<IOperatingMode> m = Modes->GetRunningMode(Modes->ActiveMode());
    m->PointingDeviceMove(Win, P, false);
    m->PointingDeviceClick(Win, P, false);
  }

  Ref<TMemoryAscKeyValues> Keys;
  TMapWindow* Win = nullptr;
  TTwStreetView* Street = nullptr;
  TTwPanorama* Pano = nullptr;
};

const char* const Template = "https://imagery.example/view?ll=%latitude%,%longitude%&h=%HEADING%&k=%Key%";

}  // namespace

// --- what is computed without a window ----------------------------------------------------------

TEST(StreetViewGeometry, DirectionFollowsTheNearestSegmentAlongItsTraffic) {
  // Grid: +Y is west, +X south. A line drawn westward, then one drawn northward, and an L whose
  // two legs are equally far from the clicked point.
  const TDynCoordFArray west{{737000, 1042000}, {737100, 1042000}};
  const TDynCoordFArray north{{737000, 1042100}, {737000, 1042000}};
  const TDynCoordFArray corner{{737000, 1042100}, {737000, 1042000}, {737100, 1042000}};
  struct Case {
    const char* What;
    TDynCoordFArray Line;
    TTrafficDirection Traffic;
    TMapCoordF At;
    double Expected;
  } cases[] = {
      {"two-way: the way it was drawn (west)", west, tdTwoWay, {737050, 1042010}, 3 * Pi / 2},
      {"forward: the same", west, tdForward, {737050, 1041990}, 3 * Pi / 2},
      {"backward: against the drawing (east)", west, tdBackward, {737050, 1042010}, Pi / 2},
      {"northward drawn", north, tdTwoWay, {737010, 1042050}, 2 * Pi},
      {"equal distances: the earlier segment (north)", corner, tdTwoWay, {737050, 1042050}, 2 * Pi},
      {"nearer to the second leg (west)", corner, tdTwoWay, {737060, 1042030}, 3 * Pi / 2},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(StreetViewDirection({c.Line}, c.Traffic, c.At), c.Expected, 1e-6) << c.What;
}

TEST(StreetViewGeometry, MarksAndHeadings) {
  const std::pair<double, int> marks[] = {{0, 0},     {0.196, 0}, {0.197, 1},   {1.57, 4},
                                          {3.14, 8},  {6.087, 15}, {6.088, 0},  {2 * Pi, 0}};
  for (const auto& [angle, mark] : marks) EXPECT_EQ(StreetViewMarkIndex(angle), mark) << angle;
  // The angle arrives as a float of radians; halves go to the even degree, and the heading stays
  // within [0, 360): north is 0 however many turns the angle holds, a half under a turn is 0 too.
  const std::pair<double, int> headings[] = {
      {0.5, 0},     {1.5, 2},   {2.5, 2},     {89.5, 90},  {90.5, 90},  {271.5, 272}, {10.4, 10},
      {10.6, 11},   {0, 0},     {358.5, 358}, {359.4, 359}, {359.5, 0}, {359.6, 0},   {360, 0},
      {360.4, 0},   {360.5, 0}, {361.5, 2},   {719.5, 0},  {720, 0},    {-0.4, 0},    {-0.5, 0},
      {-0.6, 359},  {-1.5, 358}, {-90, 270},  {-360, 0}};
  for (const auto& [degrees, heading] : headings)
    EXPECT_EQ(StreetViewHeading(static_cast<float>(degrees * Pi / 180)), heading) << degrees;
  // A street drawn northward gives a full turn, which looks north.
  const TDynCoordFArray north{{737000, 1042100}, {737000, 1042000}};
  EXPECT_EQ(StreetViewHeading(StreetViewDirection({north}, tdTwoWay, {737010, 1042050})), 0);
  EXPECT_EQ(StreetViewHeading(2 * Pi), 0);
}

TEST(StreetViewAddress, PlaceholdersKeyAndWebAddresses) {
  EXPECT_EQ(StreetViewUrl("https://x.example/?a=%LATITUDE%&b=%Longitude%&c=%latitude%&h=%heading%&k=%key%", 50.08,
                          14.42, 90, "ab/c+d é"),
            "https://x.example/?a=50.08&b=14.42&c=50.08&h=90&k=ab%2Fc%2Bd%20%C3%A9");
  EXPECT_EQ(ReplaceTextNoCase("%A%%a%", "%a%", "%a%x"), "%a%x%a%x") << "a replacement is not searched again";
  struct Case {
    const char* Text;
    bool Web;
  } cases[] = {{"https://maps.example/?q=1", true}, {"HTTP://maps.example", true}, {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},      {"https://", false},         {"https:///x", false},
               {"https://a b.example", false},     {"", false},                  {"ftp://x.example", false}};
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.Text), c.Web) << c.Text;
}

TEST(PanoramaPage, PassesXmllintAfterSubstitution) {
  if (!ToolOnPath("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  EXPECT_EQ(XmllintSays(PanoramaPageTemplate()), "") << "the template itself";
  struct Case {
    std::string Script;
    double Lat, Lon, Rotation;
  } cases[] = {{"https://panorama.example/loader.js", 50.08, 14.42, 1.5708},
               {"https://panorama.example/l.js?a=1&b=\"2\"&c='<3>'", 49.1951234567, 16.6068, -0.5},
               {"https://p.example/x.js", 48.0, 12.0, 6.283185307}};
  for (const Case& c : cases) {
    const std::string page = PanoramaPage(c.Script, c.Lat, c.Lon, c.Rotation);
    EXPECT_EQ(XmllintSays(page), "") << c.Script;
    for (const char* placeholder : {"%latitude%", "%longitude%", "%rotation%", "%script%"})
      EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
    EXPECT_NE(page.find("id=\"infoCoord\" name=\"infoCoord\" value=\"\""), std::string::npos);
    EXPECT_NE(page.find("id=\"infoAngle\" name=\"infoAngle\" value=\"\""), std::string::npos);
    EXPECT_NE(page.find("Panorama nebylo nenalezeno! Vyberte prosím jiné umístění."), std::string::npos);
  }
  const std::string page = PanoramaPage("https://p.example/x.js", 50.0812345678, 14.42, -0.5);
  EXPECT_NE(page.find("latitude = 50.0812346, longitude = 14.42, rotation = -0.5;"), std::string::npos)
      << "seven decimals for the place, three for the yaw";
}

TEST(PanoramaFields, CoordinatesAndAngle) {
  struct Case {
    const char* Text;
    bool Ok;
    double Lat, Lon;
  } cases[] = {{"50.08, 14.42", true, 50.08, 14.42},
               {" 49.5 ,16.25 ", true, 49.5, 16.25},
               {"50.08, 14.42, 3", false, 0, 0},
               {"50.08", false, 0, 0},
               {"50.08, ", false, 0, 0},
               {"abc, 14", false, 0, 0},
               {"1e400, 14", false, 0, 0},
               {"", false, 0, 0}};
  for (const Case& c : cases) {
    double lat = -1, lon = -1;
    EXPECT_EQ(ReadPanoramaCoord(c.Text, lat, lon), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(lat, c.Lat) << c.Text;
      EXPECT_DOUBLE_EQ(lon, c.Lon) << c.Text;
    } else {
      EXPECT_EQ(lat, -1) << "unchanged: " << c.Text;
    }
  }
  EXPECT_NEAR(ReadPanoramaAngle("-0.5"), 2 * Pi - 0.5, 1e-12);
  EXPECT_NEAR(ReadPanoramaAngle("7"), 7 - 2 * Pi, 1e-12);
  EXPECT_EQ(ReadPanoramaAngle("nonsense"), 0);
  EXPECT_EQ(ReadPanoramaAngle("nan"), 0);
}

// --- the street view in its window ---------------------------------------------------------------

TEST_F(StreetViewFixture, ClickOpensTheTemplateAtThePlaceWithinFiveMillimetresOfCs2cs) {
  if (!ToolOnPath("cs2cs")) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  Configure(Template, "ab/c+d");
  TTwStreetView* w = StreetWindow();
  w->UpdateControls();
  EXPECT_EQ(w->ApiKey(), "ab/c+d");
  ASSERT_TRUE(Modes->ModeActivate(omStreetView));
  const std::vector<TMapCoordF> places{{737512.345, 1042487.654}, {600000.001, 1150000.999}, {480123.4, 1200456.7},
                                       {850000, 960000}, {460000, 1100000}};
  std::vector<std::pair<double, double>> lonlat;
  for (const TMapCoordF& p : places) {
    Click(p);
    ASSERT_EQ(Rec(w)->Opened.size(), lonlat.size() + 1);
    const std::string url = Rec(w)->Opened.back();
    double lat = 0, lon = 0;
    int heading = -1;
    char key[64] = {};
    ASSERT_EQ(std::sscanf(url.c_str(), "https://imagery.example/view?ll=%lf,%lf&h=%d&k=%63s", &lat, &lon, &heading, key), 4)
        << url;
    EXPECT_EQ(heading, 0) << "without a street network the view looks north";
    EXPECT_STREQ(key, "ab%2Fc%2Bd");
    lonlat.push_back({lon, lat});
  }
  const auto proj = Cs2csToKrovak(lonlat);
  ASSERT_EQ(proj.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i)
    EXPECT_LT(std::hypot(places[i].Y + proj[i].first, places[i].X + proj[i].second), 0.005)
        << places[i].Y << " " << places[i].X;
  EXPECT_TRUE(w->ToolWin()->isVisible()) << "the window shows with the first place";
  w->TWXPopupMenuPopup();
  EXPECT_FALSE(w->AutoShowMnu()->isVisible());
  EXPECT_FALSE(w->AutoHideMnu()->isVisible());
  EXPECT_NE(w->lblPlace->text().toStdString().find("° s. š., "), std::string::npos) << w->lblPlace->text().toStdString();
}

TEST_F(StreetViewFixture, ClicksOnAndOffTheStreetNetwork) {
  Configure(Template, "k");
  TTwStreetView* w = StreetWindow();
  auto stn = Network({{737400, 1042500}, {737600, 1042500}}, tdBackward);
  ASSERT_TRUE(Modes->ModeActivate(omStreetView));
  auto mode = Running<IOmStreetView>(omStreetView);
  // Off the street: nothing is opened and the position stays null.
  Click({737500, 1042400});
  EXPECT_TRUE(Rec(w)->Opened.empty());
  EXPECT_TRUE(StreetViewNullPoint(mode->InfoCoord()));
  ASSERT_FALSE(stn->Asked.empty());
  EXPECT_NEAR(stn->Asked.back(), 15 * Win->GetProjection()->OnePixelSize(), 1e-9) << "15 pixels";
  // On it: against the drawing of a backward street (drawn westward, so the view looks east).
  Click({737500, 1042500.5});
  ASSERT_EQ(Rec(w)->Opened.size(), 1u);
  EXPECT_NE(Rec(w)->Opened[0].find("&h=90&"), std::string::npos) << Rec(w)->Opened[0];
  EXPECT_NEAR(mode->FetchInfoAngle(), Pi / 2, 1e-6);
  // Without a template (or a key) nothing is opened, and the window says why.
  ASSERT_TRUE(SetStreetViewUrlTemplate(""));
  Click({737500, 1042500.5});
  EXPECT_EQ(Rec(w)->Opened.size(), 1u);
  EXPECT_NE(w->lblPlace->text().toStdString().find("Není nastavena adresa"), std::string::npos);
}

TEST_F(StreetViewFixture, BrowserReportsMoveThePositionAndTheMap) {
  Configure(Template, "k");
  TTwStreetView* w = StreetWindow();
  ASSERT_TRUE(Modes->ModeActivate(omStreetView));
  auto mode = Running<IOmStreetView>(omStreetView);
  Ref<IMapProjection> pr = Win->GetProjection();
  const TMapCoordF centre = pr->Center();
  const double scale = pr->Scale();
  // Inside the view the map stays where it is.
  TMapCoordF inside = {centre.Y + 10, centre.X - 10};
  double lat = 0, lon = 0;
  ASSERT_TRUE(JTSKToWGS84(inside, lat, lon));
  Rec(w)->OnStreetViewMove(lat, lon);
  EXPECT_NEAR(mode->InfoCoord().Y, inside.Y, 0.001);
  EXPECT_NEAR(mode->InfoCoord().X, inside.X, 0.001);
  EXPECT_EQ(pr->Center().Y, centre.Y);
  EXPECT_EQ(pr->Center().X, centre.X);
  // Beyond it the window is centred on the new place at the same scale and rotation.
  const TMapCoordF outside = {centre.Y + 5000, centre.X + 3000};
  ASSERT_TRUE(JTSKToWGS84(outside, lat, lon));
  Rec(w)->OnStreetViewMove(lat, lon);
  EXPECT_NEAR(pr->Center().Y, outside.Y, 0.001);
  EXPECT_NEAR(pr->Center().X, outside.X, 0.001);
  EXPECT_DOUBLE_EQ(pr->Scale(), scale);
  // A place outside the accepted ranges is the null point; a loaded page at latitude 0 is ignored.
  Rec(w)->OnStreetViewMove(10, 14);
  EXPECT_TRUE(StreetViewNullPoint(mode->InfoCoord()));
  Rec(w)->HasLocation = true;
  Rec(w)->Lat = 0;
  Rec(w)->Lon = 14.42;
  Rec(w)->OnDownloadFinish();
  EXPECT_TRUE(StreetViewNullPoint(mode->InfoCoord()));
  Rec(w)->Lat = 50.08;
  Rec(w)->OnDownloadFinish();
  TMapCoordF expected;
  ASSERT_TRUE(WGS84ToJTSK(50.08, 14.42, expected));
  EXPECT_NEAR(mode->InfoCoord().Y, expected.Y, 0.001);
  // Turning in the imagery turns the mark.
  Rec(w)->OnStreetViewChange(90, 5, 1);
  EXPECT_NEAR(mode->FetchInfoAngle(), Pi / 2, 1e-6);
}

TEST_F(StreetViewFixture, PointerFigureAwayFromThePositionArrowOverIt) {
  Configure(Template, "k");
  StreetWindow();
  ASSERT_TRUE(Modes->ModeActivate(omStreetView));
  Ref<TOmStreetView> mode = QueryInterface<TOmStreetView>(Modes->GetRunningMode(omStreetView));
  auto canvas = MakeRef<TShareCanvas>(Win->GetProjection());
  const double px = Win->GetProjection()->OnePixelSize();
  const TMapCoordF at{737500, 1042500};
  mode->PointingDeviceMove(Win, at, false);
  mode->WindowPaint(Win, canvas);
  EXPECT_TRUE(mode->FigureDrawn()) << "before any click the figure shows";
  Click(at);
  const std::pair<double, bool> offsets[] = {{0, false}, {9, false}, {11, true}, {40, true}};
  for (const auto& [pixels, figure] : offsets) {
    mode->PointingDeviceMove(Win, {at.Y + pixels * px, at.X}, false);
    mode->WindowPaint(Win, canvas);
    EXPECT_EQ(mode->FigureDrawn(), figure) << pixels << " pixels off";
  }
  mode->PointingDeviceLeave(Win);
  mode->WindowPaint(Win, canvas);
  EXPECT_FALSE(mode->FigureDrawn()) << "outside the windows";
}

// --- the panorama in its window -------------------------------------------------------------------

TEST_F(StreetViewFixture, PanoramaPageGoesIntoThePrivateFolderAndThePollsComeBack) {
  ASSERT_TRUE(SetPanoramaScriptUrl("https://panorama.example/loader.js"));
  TTwPanorama* w = PanoramaWindow();
  ASSERT_TRUE(Modes->ModeActivate(omPanorama));
  Ref<TOmPanorama> mode = QueryInterface<TOmPanorama>(Modes->GetRunningMode(omPanorama));
  Click({737500, 1042500});
  ASSERT_EQ(Rec(w)->Opened.size(), 1u);
  const std::string file = GetAppTempDir() + "panorama.html";
  EXPECT_EQ(w->PageFile(), file);
  EXPECT_EQ(Rec(w)->Opened[0], "file://" + file);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("src=\"https://panorama.example/loader.js\""), std::string::npos);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);
  // The timer starts with the loaded page, not while the page is being built.
  EXPECT_FALSE(w->UpdateTimer()->isActive());
  Rec(w)->OnDocumentComplete();
  EXPECT_TRUE(w->UpdateTimer()->isActive());
  // Empty fields change nothing; a place and a yaw are taken; three numbers are ignored.
  const TMapCoordF clicked = mode->InfoCoord();
  w->tmrUpdateTimer();
  EXPECT_EQ(mode->InfoCoord().Y, clicked.Y);
  Rec(w)->Fields = {{"infoCoord", "50.08, 14.42"}, {"infoAngle", "-0.5"}};
  w->tmrUpdateTimer();
  TMapCoordF expected;
  ASSERT_TRUE(WGS84ToJTSK(50.08, 14.42, expected));
  EXPECT_NEAR(mode->InfoCoord().Y, expected.Y, 1e-6);
  EXPECT_NEAR(mode->InfoCoord().X, expected.X, 1e-6);
  EXPECT_NEAR(mode->FetchInfoAngle(), 2 * Pi - 0.5, 1e-6);
  const int repaints = mode->RepaintCount();
  w->tmrUpdateTimer();
  EXPECT_EQ(mode->RepaintCount(), repaints) << "the same place and angle again repaint nothing";
  mode->PutInfoAngle(static_cast<float>(2 * Pi - 0.5 + 0.00005));
  EXPECT_EQ(mode->RepaintCount(), repaints) << "a change below 0.0001 rad";
  Rec(w)->Fields["infoCoord"] = "50.1, 14.5, 7";
  w->tmrUpdateTimer();
  EXPECT_NEAR(mode->InfoCoord().Y, expected.Y, 1e-6);
  // Another mode on top: the polls wait.
  w->DeactivateDependentMode();
  EXPECT_FALSE(w->UpdateTimer()->isActive());
  std::filesystem::remove(file);
}

TEST_F(StreetViewFixture, PanoramaHandOverStreetsAndFailures) {
  TTwPanorama* w = PanoramaWindow();
  Network({{737400, 1042500}, {737600, 1042500}});
  ASSERT_TRUE(Modes->ModeActivate(omPanorama));
  Ref<TOmPanorama> mode = QueryInterface<TOmPanorama>(Modes->GetRunningMode(omPanorama));
  mode->PointingDeviceMove(Win, {737500, 1042500.5}, false);
  EXPECT_EQ(mode->Hint(), "Kliknutím zobrazit panorama");
  mode->PointingDeviceMove(Win, {737500, 1042300}, false);
  EXPECT_EQ(mode->Hint(), "");
  EXPECT_TRUE(StreetViewNullPoint(mode->SnapCoord()));
  // Without the service's script the page is not made: the click's caller gets the error.
  mode->PointingDeviceMove(Win, {737500, 1042500.5}, false);
  try {
    mode->PointingDeviceClick(Win, {737500, 1042500.5}, false);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error initializing panorama");
  }
  EXPECT_TRUE(Rec(w)->Opened.empty());
  EXPECT_FALSE(w->ToolWin()->isVisible());
}
