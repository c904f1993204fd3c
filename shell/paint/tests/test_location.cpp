// Own position: an NMEA log replayed through Qt Positioning puts the mark where cs2cs puts the
// fixes in S-JTSK; the view follows by the 95 % rule with one history entry; the pin at the view
// border; the source runs only while an open window shows the mark; the settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "mapview/tests/ViewTestKit.h"
#include "shell/paint/M_Location.h"
#include "shell/paint/tests/PaintTestKit.h"

namespace korvi {
namespace {

using namespace painttestkit;

// An RMC sentence of a fix at the given time of day (hundredths of a second), with its checksum.
std::string RmcSentence(double Lat, double Lon, int Hundredths) {
  auto dm = [](double Deg, int DegDigits) {
    const int d = static_cast<int>(std::floor(Deg));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%09.6f", DegDigits, d, (Deg - d) * 60);
    return std::string(buf);
  };
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", 10, Hundredths / 6000 % 60, Hundredths / 100 % 60,
                Hundredths % 100);
  const std::string body = "GPRMC," + std::string(time) + ",A," + dm(Lat, 2) + ",N," + dm(Lon, 3) + ",E,0.0,0.0,141226,,";
  unsigned sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// The degrees an NMEA field of degrees and minutes carries, as a receiver's reader takes them.
double NmeaDegrees(double Deg) {
  const int d = static_cast<int>(std::floor(Deg));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%09.6f", (Deg - d) * 60);
  return d + std::stod(buf) / 60;
}

// cs2cs of WGS 84 longitude and latitude into the national grid (its easting and northing are our
// Y and X with the sign turned); empty when the tool is missing.
std::vector<TMapCoordF> LocationCs2cs(const std::vector<std::pair<double, double>>& LatLon) {
  if (std::system("command -v cs2cs > /dev/null 2>&1") != 0) return {};
  const auto file = std::filesystem::temp_directory_path() / ("shell_paint_fixes_" + std::to_string(::getpid()));
  {
    std::ofstream f(file);
    f.precision(17);
    for (const auto& [la, lo] : LatLon) f << lo << ' ' << la << " 0\n";
  }
  const std::string cmd =
      "cs2cs -f %.9f +proj=longlat +datum=WGS84 +to +proj=krovak +ellps=bessel "
      "+towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m '" +
      file.string() + "'";
  std::vector<TMapCoordF> out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    double e, n;
    while (std::fgets(buf, sizeof buf, p))
      if (std::sscanf(buf, "%lf %lf", &e, &n) == 2) out.push_back(TMapCoordF{-e, -n});
    ::pclose(p);
  }
  std::filesystem::remove(file);
  return out;
}

// A host whose active window is the fixture's map window; it notes the position at each repaint.
class TLocationHost : public TPaintHostDouble {
public:
  void RepaintOverlays() override {
    TPaintHostDouble::RepaintOverlays();
    if (Mgr) Seen.push_back(Mgr->Position());
    // The view as the previous fix left it (a fix repaints before the view follows it).
    if (View) Centres.push_back(View->Center());
  }
  TLocationMgr* Mgr = nullptr;
  IMapProjection* View = nullptr;
  std::vector<TMapCoordF> Seen, Centres;
};

class TCountingSource : public ILocationSource {
public:
  bool Start(THandler H) override {
    ++Starts;
    Handler = std::move(H);
    return CanStart;
  }
  void Stop() override {
    ++Stops;
    Handler = nullptr;
  }
  THandler Handler;
  int Starts = 0, Stops = 0;
  bool CanStart = true;
};

class OwnPosition : public viewkit::TViewFixture {};

TEST_F(OwnPosition, NmeaLogReplayedPutsTheMarkWhereCs2csPutsTheFixesAndTheViewFollows) {
  TMapWindow* w = OpenWindow(400, 300);
  Ref<IMapProjection> proj = w->GetProjection();
  const TMapCoordF centre = proj->Center();
  // Fixes: near the centre, inside the central 95 %, just beyond it, and far away.
  const double halfW = proj->ViewWidth() / 2, halfH = proj->ViewHeight() / 2;
  const std::vector<TMapCoordF> places{TMapCoordF{centre.Y + 3, centre.X - 2},
                                       TMapCoordF{centre.Y - 0.9 * halfW, centre.X + 0.9 * halfH},
                                       TMapCoordF{centre.Y + 0.98 * halfW, centre.X},
                                       TMapCoordF{centre.Y + 5000, centre.X + 3000}};
  std::vector<std::pair<double, double>> fixes;
  std::string log;
  for (std::size_t i = 0; i < places.size(); ++i) {
    double lat, lon;
    ASSERT_TRUE(JTSKToWGS84(places[i], lat, lon));
    fixes.push_back({NmeaDegrees(lat), NmeaDegrees(lon)});
    log += RmcSentence(lat, lon, static_cast<int>(i) * 2);  // 20 ms apart
  }
  QBuffer device;
  device.setData(QByteArray::fromStdString(log));
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  Ref<TLocationHost> host = MakeRef<TLocationHost>();
  host->Active = w;
  Ref<TLocationMgr> m = MakeRef<TLocationMgr>(host, TQtLocationSource::NmeaSource(&device, true));
  host->Mgr = m.get();
  host->View = proj.get();
  m->SetAutoFollow(true);
  const int historyBefore = w->PrevCount();
  m->SetWindowDraw(0, true);
  EXPECT_TRUE(m->SensorActive());
  QElapsedTimer t;
  t.start();
  // The minute bounds a hang only: a loaded machine delivers the fixes late.
  while (host->Seen.size() < places.size() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(host->Seen.size(), places.size()) << "every fix of the log arrives";
  const std::vector<TMapCoordF> want = LocationCs2cs(fixes);
  if (want.empty()) {
    ADD_FAILURE() << "cs2cs (proj-bin) is missing";
  } else {
    ASSERT_EQ(want.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
      EXPECT_LT(std::hypot(host->Seen[i].Y - want[i].Y, host->Seen[i].X - want[i].X), 0.005) << i;
  }
  // The view: unmoved by the first two fixes, centred on the third, then on the fourth.
  std::vector<TMapCoordF> centres(host->Centres.begin() + 1, host->Centres.end());
  centres.push_back(proj->Center());
  EXPECT_NEAR(centres[1].Y, centre.Y, 1e-6);
  EXPECT_NEAR(centres[2].Y, host->Seen[2].Y, 1e-6);
  EXPECT_NEAR(centres[3].X, host->Seen[3].X, 1e-6);
  EXPECT_EQ(w->PrevCount() - historyBefore, 2);
  EXPECT_EQ(w->ViewCaption(-1), "automatická lokace");
  m->SetWindowDraw(0, false);
  EXPECT_FALSE(m->SensorActive());
}

TEST_F(OwnPosition, PinAtTheViewBorderPointsToAPositionOutside) {
  auto src = std::make_unique<TCountingSource>();
  TCountingSource* s = src.get();
  Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();
  Ref<TLocationMgr> m = MakeRef<TLocationMgr>(host, std::move(src));
  m->SetWindowDraw(0, true);
  ASSERT_TRUE(s->Handler);
  TPaintCanvas c(400, 300, 0.25);
  Ref<IMapProjection> p = c.Canvas->Projection();
  // A position 200 m beyond the right edge of the view.
  double lat, lon;
  ASSERT_TRUE(JTSKToWGS84(TMapCoordF{ViewCentre.Y - 250, ViewCentre.X}, lat, lon));
  s->Handler(lat, lon);
  m->Draw(0, c.Canvas.get());
  const TMapCoordF border = m->GetBorderPosition(0);
  const QPointF bp = p->TransformR2WF(border);
  const double markPx = 16 * 96.0 / 72;
  EXPECT_NEAR(bp.x(), 399.5 - markPx, 1.0) << "on the view reduced by the mark's size";
  EXPECT_NEAR(bp.y(), 149.5, 1.0);
  int marked = 0;
  for (int y = 120; y < 180; ++y)
    for (int x = 330; x < 400; ++x) marked += c.Image.pixel(x, y) != 0xFFFFFFFFu;
  EXPECT_GT(marked, 50);
  EXPECT_EQ(c.CountIn(QRect(0, 0, 200, 300), 0xFFFFFFFFu), 200 * 300) << "nothing at the far side";
  // Back in view: the mark on the position, the border point the null point again.
  ASSERT_TRUE(JTSKToWGS84(TMapCoordF{ViewCentre.Y + 10, ViewCentre.X + 5}, lat, lon));
  s->Handler(lat, lon);
  TPaintCanvas c2(400, 300, 0.25);
  m->Draw(0, c2.Canvas.get());
  EXPECT_EQ(m->GetBorderPosition(0).Y, 0);
  const QPoint at = c2.Pixel(m->Position());
  EXPECT_NE(c2.Image.pixel(at), 0xFFFFFFFFu);
  // Out of the accepted range: the null point, and nothing drawn.
  s->Handler(61, 14);
  EXPECT_EQ(m->Position().Y, 0);
  TPaintCanvas c3(400, 300, 0.25);
  m->Draw(0, c3.Canvas.get());
  EXPECT_EQ(c3.Count(0xFFFFFFFFu), 400 * 300);
}

TEST_F(OwnPosition, TheSourceRunsOnlyWhileAnOpenWindowShowsTheMark) {
  auto src = std::make_unique<TCountingSource>();
  TCountingSource* s = src.get();
  Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();  // only window 0 is open
  Ref<TLocationMgr> m = MakeRef<TLocationMgr>(host, std::move(src));
  EXPECT_TRUE(m->SensorExists());
  m->SetWindowDraw(2, true);
  EXPECT_FALSE(m->SensorActive()) << "window 2 does not exist";
  EXPECT_EQ(s->Starts, 0);
  m->SetWindowDraw(0, true);
  EXPECT_TRUE(m->SensorActive());
  m->SetWindowDraw(0, false);
  EXPECT_FALSE(m->SensorActive());
  EXPECT_EQ(s->Stops, 1);
  s->CanStart = false;
  m->SetWindowDraw(0, true);
  EXPECT_FALSE(m->SensorActive()) << "a source that cannot start";
  // No source: inert, settings still kept.
  Ref<TLocationMgr> none = MakeRef<TLocationMgr>(host, nullptr);
  none->SetWindowDraw(0, true);
  EXPECT_FALSE(none->SensorExists());
  EXPECT_FALSE(none->SensorActive());
  EXPECT_TRUE(none->GetWindowDraw(0));
}

TEST_F(OwnPosition, SettingsRoundTrip) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<TLocationMgr> m = MakeRef<TLocationMgr>(MakeRef<TPaintHostDouble>(), nullptr);
  m->LoadConfiguration(*cfg, "Paint\\Location");
  EXPECT_EQ(m->Cfg().Color, 0xFF0080FFu);
  EXPECT_EQ(m->Cfg().ViewScaleRange.Max, 2000);
  m->SetWindowDraw(1, true);
  m->SetAutoFollow(true);
  m->SaveConfiguration(*cfg, "Paint\\Location");
  Ref<TLocationMgr> b = MakeRef<TLocationMgr>(MakeRef<TPaintHostDouble>(), nullptr);
  b->LoadConfiguration(*cfg, "Paint\\Location");
  EXPECT_TRUE(b->GetWindowDraw(1));
  EXPECT_FALSE(b->GetWindowDraw(0));
  EXPECT_TRUE(b->AutoFollow());
  EXPECT_TRUE(b->Cfg().ShowDistance);
}

}  // namespace
}  // namespace korvi
