// The video passport: what the viewer does on every tick of its 50 ms timer, a seek in a film,
// and the batch fill of a manager from a folder of 10 000 films.
//
// - BM_VidViewerTick: one tick as the viewer runs it while a calibrated film plays: the film's
//   position turned into the distance along the lap through 60 calibration points, the status
//   line's four texts, the video mode told the position and the mark's distance, and the mark
//   redrawn: the window's cached map picture (900 x 650) copied back and the mode painting the
//   mark along a lap of 200 vertices. Budget: under 1 ms, a fiftieth of the timer's period. No
//   twin.
// - BM_VidSeek / BM_VidSeek_Ffmpeg: the picture at T seconds of the same film (640 x 480, 25
//   frames a second, 60 s, x264). Ours: Qt Multimedia's player, the viewer's, opening the film,
//   starting it, seeking to T at its first picture and handing over the first decoded frame at T
//   or later. The peer: the `ffmpeg`
//   program with `-ss T -frames:v 1`, its start included, decoding that frame to nothing. Both
//   open the film anew each time, seek to the same T (cycling through the same 8 places) and stop
//   at the first frame there. Aim: within 2 times.
// - BM_VidFillWalk10k / BM_VidFillWalk10k_Find: the fill's walk of a folder of 10 000 films in
//   20 subfolders, its test run (every file's extension compared without regard to case, its
//   name read into a lap, a date and a lane, the lap looked up in the street network), against
//   `find` listing the same files by the same extension, its start included, every name read
//   from its output. Both end with the same 10 000 names taken. Aim 1.0, as the other walks and
//   reads against a program of GDAL's or the system's (ours does more a file: its name read and
//   its lap looked up; the peer's start is its own).
// - BM_VidFill10k: the whole fill of the same folder into a manager of the engine (rows as
//   references, 2 500 lap lines), emptied first, in one transaction. No twin: no other program
//   fills this table.
//
// KORVI_BENCH_VIDEO_FILES sets a smaller folder for a quick run of the debug build.

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/LayerBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/video/O_OmVideo.h"
#include "layers/video/R_VidImport.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/Fr_VideoPicture.h"
#include "layers/video/R_VidViewer.h"
#include "layers/video/Tw_VideoViewer.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

std::string TempFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_video_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

// ---- the viewer's tick ----------------------------------------------------------------------

// A map window of 900 x 650 pixels over the lap, a pixel 0.5 m.
class TTickWindow : public virtual IMapWindow, public virtual TInterfacedObject {
public:
  int FetchWinID() override { return 0; }
  std::string GetCaption() override { return {}; }
  Ref<IXORCanvas> GetXorCanvas() override { return nullptr; }
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = [] {
    auto p = MakeRef<TMapProjection>(900, 650);
    p->SetProjection(96, TMapCoordF{1000000 + 100, 700000 + 150}, 1889.76, 0);
    return p;
  }();
  TWindowHint FetchWindowHint() override { return {}; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>&) override {}
  void RefreshCfg() override {}
  void SetFocus() override {}
  void SetCursor(const QCursor&, bool) override {}
  void Refresh() override {}
  void StretchRefresh(double, double, const TMapCoordF&) override {}
  void RedrawMap() override {}
  void RedrawSelect() override {}
  void RedrawModes() override {}
  void Close() override {}
  void FocusWindow() override {}
  void DrawObject(const Ref<IViewObject>&, TViewDrawMode, bool) override {}
  void StartFlashing(const Ref<IViewObject>&, int, int) override {}
  void StopFlashing() override {}
  void CopyCacheToBmp(QImage&) override {}
  QImage CreateCachedBitmap() override { return {}; }
  QPoint ClientToScreen(const QPoint& P) override { return P; }
  void Memory(const std::string&, int, TWindowZoom) override {}
  int PrevCount() override { return 0; }
  int NextCount() override { return 0; }
  std::string ViewCaption(int) override { return {}; }
  Ref<IGdiPicture> ViewPicture(int) override { return nullptr; }
  int ViewIconIndex(int) override { return 0; }
  int LastZoomIndex() override { return 0; }
  void ViewTo(int) override {}
  TSnapInfo QuickInfo(const TMapCoordF&, const std::vector<TLayerType>&) override { return {}; }
  QWidget* Widget() override { return nullptr; }
};

void BM_VidViewerTick(benchmark::State& state) {
  // A lap of 200 vertices, 3 km, filmed in 600 s at 25 frames a second; 60 calibration points.
  TPlaylist p;
  for (int i = 0; i < 200; ++i) p.Line.push_back({1000000 + 15.0 * i, 700000 + 20.0 * std::sin(i / 9.0)});
  TVideoRec v;
  v.URL = "film.mp4";
  for (int i = 0; i < 60; ++i) v.Calibration.push_back({50.0 * i, 10.0 * i + 2 * std::sin(i)});
  p.VideoCollection = {v};
  const TViewerMedia media{600, 25, 3000};
  auto mode = MakeRef<TOmVideo>(omVideo, TDBAction{});
  mode->SetActiveVideoDuration(600);
  mode->PlaylistAdd(p);
  auto window = MakeRef<TTickWindow>();
  QImage cache(900, 650, QImage::Format_ARGB32_Premultiplied);
  cache.fill(QColor(200, 200, 190));
  QImage screen(900, 650, QImage::Format_ARGB32_Premultiplied);
  double seconds = 0;
  std::size_t texts = 0;
  for (auto _ : state) {
    seconds += 0.05;
    if (seconds > 600) seconds = 0;
    const TViewerPosition at = ViewerPositionAt(media, p.VideoCollection[0].Calibration, true, seconds);
    const TViewerStatus s = ViewerStatusTexts(media, at, seconds);
    texts += s.Frames.size() + s.Time.size() + s.Distance.size() + s.Speed.size();
    mode->SetActiveVideoPosition(seconds);
    mode->SetMarkDistance(at.Distance);
    QPainter painter(&screen);
    painter.drawImage(0, 0, cache);
    auto canvas = MakeRef<TMapCanvasGdi>(&painter, Ref<IMapProjection>(window->Pr));
    mode->WindowPaint(window.get(), canvas);
    canvas = nullptr;
    painter.end();
    benchmark::DoNotOptimize(screen.constBits());
  }
  benchmark::DoNotOptimize(texts);
}
BENCHMARK(BM_VidViewerTick)->Unit(benchmark::kMicrosecond);

// ---- a seek against ffmpeg ------------------------------------------------------------------

struct TSeekFilm {
  std::string Folder = TempFolder();
  std::string File = Folder + "/film.mp4";
  bool Ok = false;
  TSeekFilm() {
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=60:size=640x480:rate=25 "
                            "-pix_fmt yuv420p -c:v libx264 -g 50 '" + File + "' >/dev/null 2>&1";
    Ok = std::system(cmd.c_str()) == 0 && fs::exists(File);
  }
  ~TSeekFilm() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};
TSeekFilm& SeekFilm() {
  static TSeekFilm film;
  return film;
}
constexpr double SeekPlaces[] = {7.3, 41.9, 18.2, 55.6, 3.1, 29.7, 48.4, 12.8};

// The viewer's player opens the film, seeks and hands over the first frame at the place; false
// when none comes within 10 s.
int Reseeks = 0;
bool QtSeek(const std::string& File, double Seconds) {
  std::unique_ptr<korvi::IVideoPlayer> player = korvi::MakeQtVideoPlayer();
  auto* picture = static_cast<korvi::TVideoPicture*>(player->VideoWidget());
  QEventLoop loop;
  bool got = false;
  int before = 0;
  const qint64 target = static_cast<qint64>(Seconds * 1e6) - 20000;
  // As the viewer opens a film at a place (the contra film): the place asked as soon as the film
  // has opened, and the film started; the player seeks it at the film's first picture.
  player->OnOpened = [&] {
    player->SetPosition(Seconds);
    player->Play();
  };
  player->OnStateChanged = [&] {
    const std::string status = player->StatusText();
    if (status.rfind("Chyba", 0) == 0 || status == "Video nelze přehrát") loop.quit();
  };
  QObject::connect(picture->VideoSink(), &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& F) {
    if (!F.isValid() || got) return;
    if (F.startTime() >= target) {
      got = true;
      loop.quit();
    } else if (++before % 10 == 0) {
      // Should the seek still be lost, the film would play on from its start: it is asked
      // again (and counted) rather than waited for in real time.
      ++Reseeks;
      player->SetPosition(Seconds);
    }
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  player->SetSource(File);
  loop.exec();
  return got;
}

// The film is opened again, within the time measured, up to this many times in a row should
// GStreamer refuse it; each reopening costs its time, counted in "reopened".
constexpr int SeekOpenings = 5;

void BM_VidSeek(benchmark::State& state) {
  TSeekFilm& film = SeekFilm();
  if (!film.Ok) return state.SkipWithError("ffmpeg made no film");
  int warm = 0;
  while (!QtSeek(film.File, 1))
    if (++warm == SeekOpenings) return state.SkipWithError("Qt Multimedia gives no frames here");
  Reseeks = 0;
  std::size_t i = 0;
  int failed = 0;
  for (auto _ : state) {
    // Should GStreamer refuse the film, it is opened again, within the time measured, as a user
    // would.
    int tries = 0;
    while (!QtSeek(film.File, SeekPlaces[i % 8]))
      if (++failed, ++tries == SeekOpenings) return state.SkipWithError("no frame at the place");
    ++i;
  }
  state.counters["reseeks"] = Reseeks;
  state.counters["reopened"] = failed;
}
// aim: 2.0
BENCHMARK(BM_VidSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VidSeek_Ffmpeg(benchmark::State& state) {
  TSeekFilm& film = SeekFilm();
  if (!film.Ok) return state.SkipWithError("ffmpeg made no film");
  std::size_t i = 0;
  for (auto _ : state) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "ffmpeg -loglevel error -ss %.1f -i '%s' -frames:v 1 -f null - >/dev/null 2>&1",
                  SeekPlaces[i++ % 8], film.File.c_str());
    if (std::system(cmd) != 0) return state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_VidSeek_Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the batch fill of 10 000 films ---------------------------------------------------------

// The street network as the fill asks it: laps (2k-1, 2k) for k = 1 .. 2 500, each with a line.
class TBenchStn : public virtual ILayerComm, public virtual ILayerStn, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) override {
    if (!Known(Lap)) return nullptr;
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 1, 0, 1));
    const double y = 1000000 + 100.0 * Lap.Crossing1;
    l->ElementAdd({{y, 700000}, {y, 700100}, {y + 50, 700150}});
    return l;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 0; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap& Lap) override { return Known(Lap) ? 1 + Lap.Crossing1 / 100 : 0; }
  std::string StreetLapName(const TStreetLap& Lap) override {
    return std::to_string(Lap.Crossing1) + " - " + std::to_string(Lap.Crossing2);
  }
  std::string StreetName(std::int32_t N) override { return "Ulice " + std::to_string(N); }
  bool StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) override {
    Rec.StreetLap = Lap;
    return Known(Lap);
  }
  static bool Known(const TStreetLap& L) {
    return L.Crossing1 > 0 && L.Crossing1 % 2 == 1 && L.Crossing2 == L.Crossing1 + 1 && L.Crossing2 <= 5000;
  }
};

class TBenchLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Layer) override { return Layer == ltStn ? Stn : nullptr; }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TBenchStn> Stn = MakeRef<TBenchStn>();
};

class TBenchVidRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return FLayers; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }

private:
  Ref<TBenchLayers> FLayers = MakeRef<TBenchLayers>();
};

int FillFiles() {
  const char* n = std::getenv("KORVI_BENCH_VIDEO_FILES");
  const int files = n ? std::atoi(n) : 10000;
  return files > 0 ? files : 10000;
}

struct TFillFolder {
  std::string Folder = TempFolder();
  std::string Films = Folder + "/filmy";
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TBenchVidRegistry> Registry = MakeRef<TBenchVidRegistry>();
  int Files = FillFiles();
  bool Ok = false;
  TFillFolder() {
    SetSilentMode(true);
    // Films of 2 500 laps in four lanes, a quarter of them named the lap's other way round, in 20
    // subfolders; every tenth name is upper case in its extension.
    for (int i = 0; i < Files; ++i) {
      const int k = i % 2500, lane = (i / 2500) % 10;
      const int a = 2 * k + 1, b = 2 * k + 2;
      char name[64];
      std::snprintf(name, sizeof name, "AB%08d%08d201505%d.%s", i % 4 == 3 ? b : a, i % 4 == 3 ? a : b, lane,
                    i % 10 == 0 ? "MP4" : "mp4");
      const fs::path dir = fs::path(Films) / ("d" + std::to_string(i % 20));
      fs::create_directories(dir);
      std::ofstream(dir / name);
    }
    std::ofstream(fs::path(Films) / "popis.txt") << "jiný soubor";
    fs::create_directories(Folder + "/engine");
    benchkit::OpenBenchEngine(*Mgr, Folder + "/engine", 512);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    Registry->SetSysAdmin(MakeRef<layerbench::TBenchSysAdmin>());
    SetMapInterface(Registry);
    TJivError error;
    Ok = CreateVidMgr("DATA", "Bench", "", error);
  }
  ~TFillFolder() {
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  TVidBatchFill Fill() const {
    TVidBatchFill f;
    f.Params.Path = Films;
    f.Params.Ext = "mp4";
    f.Params.Sub = true;
    f.Params.Cal = false;
    f.Params.Clear = true;
    f.Params.Ref = true;
    return f;
  }
};
TFillFolder* FillFolder = nullptr;
TFillFolder& Folder() {
  if (!FillFolder) FillFolder = new TFillFolder;
  return *FillFolder;
}

void BM_VidFillWalk10k(benchmark::State& state) {
  TFillFolder& f = Folder();
  if (!f.Ok) return state.SkipWithError("no manager");
  TVidBatchFill fill = f.Fill();
  for (auto _ : state) {
    fill.Walk(vfmTest, nullptr, nullptr);
    if (fill.NumOK != f.Files || fill.NumErr != 0) return state.SkipWithError("the walk took other files");
  }
  state.counters["files"] = fill.NumOK;
}
// aim: 1.0
BENCHMARK(BM_VidFillWalk10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VidFillWalk10k_Find(benchmark::State& state) {
  TFillFolder& f = Folder();
  if (!f.Ok) return state.SkipWithError("no manager");
  int taken = 0;
  for (auto _ : state) {
    taken = 0;
    FILE* out = ::popen(("find '" + f.Films + "' -type f -iname '*.mp4'").c_str(), "r");
    if (!out) return state.SkipWithError("find cannot start");
    char line[4096];
    while (std::fgets(line, sizeof line, out)) ++taken;
    ::pclose(out);
    if (taken != f.Files) return state.SkipWithError("find listed other files");
  }
  state.counters["files"] = taken;
}
BENCHMARK(BM_VidFillWalk10k_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VidFill10k(benchmark::State& state) {
  TFillFolder& f = Folder();
  if (!f.Ok) return state.SkipWithError("no manager");
  TVidBatchFill fill = f.Fill();
  int count = 0;
  for (auto _ : state) {
    std::string error;
    if (!VidFillManager(fill, "DATA", "Bench", "", error, count) || count != f.Files)
      return state.SkipWithError(("the fill failed: " + error).c_str());
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_VidFill10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    delete korvi::FillFolder;
    korvi::FillFolder = nullptr;
  });
}
