// Writes the video passport's tables into the embedded default's map database of a local data
// folder, before the program first starts on it: the definition file "VIDEO_DEF" with its
// palette, the manager "Jaro" whose graphic file holds a grid of street laps 200 m apart over
// 4 by 4 km about the view of a town's scale (the laps along Y with films both ways, those along X
// forward), with a film row of each lap and direction, and the empty manager "Leto". For the
// batch fill: a street of three laps (crossings 9001 to 9004) 30 km north of the view, where it
// draws nothing the session looks at, and beside the folder "filmy" of the local data folder the
// calibration table of the film "AB0000900100009002201505".
//
//   korvi_seed_video <local data folder>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "layers/network/street/R_StnFixture.h"
#include "layers/video/S_CalibrationFile.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {
using namespace korvi;

// A graphic file as the manager's creation makes it (palette, the level of the laps, the link to
// the definition file), owned by no application: a seed tool before the program's first start
// has none.
Ref<IGrfFile> OpenGraphicFile(const std::string& Table, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  TjivTableOpenOptions options{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                               ooTestRecordSize, ooTestFields, ooTestIndices};
  Ref<IGrfFile> file = TGrfFile::FreeOpen(ltGrf, jiv->DefaultSession(), "DATA", Table, "", 0, "", options, Error);
  if (!file) return nullptr;
  auto insert = [&](TGrfKind Kind, const Ref<IMapObject>& Obj) {
    if (file->ObjectExists(Kind, 0, 0, 0)) return;
    Obj->SetLayerType(ltVid);
    file->ObjectInsert(Obj, true);
  };
  auto palette = MakeRef<TObjPalette>();
  palette->LoadDefault();
  insert(130, palette);
  if (Table != VidDefTable) {
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, VidLevelName);
    insert(128, levels);
    auto links = MakeRef<tObjLinkTable>();
    links->SetLinkCount(1);
    links->SetLinks(0, TLinkRow{VidDefLink, TJivFullName::Make("DATA", VidDefTable, "")});
    insert(133, links);
  }
  return file;
}

// The south-west corner and the grid: the view of a town's scale lies well inside.
constexpr double Y0 = 666000, X0 = 1079500, Step = 200;
constexpr int Lines = 21;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  RegisterNVObjectClasses();
  int result = 0;
  int laps = 0;
  [&] {
    TJivError error;
    Ref<IGrfFile> def = OpenGraphicFile(VidDefTable, error);
    if (!def) {
      std::fprintf(stderr, "VIDEO_DEF: %s\n", JivErrorText(error).c_str());
      result = 1;
      return;
    }
    def->Close();
    for (const char* name : {"Jaro", "Leto"}) {
      Ref<IVidFile> v = TVidFile::Open(db.Session, "DATA", name, std::string(name) == "Jaro" ? "jarní jízdy" : "letní jízdy",
                                       error, true);
      Ref<IGrfFile> o = v ? OpenGraphicFile(name + std::string(VidObjSuffix), error) : nullptr;
      if (!o) {
        std::fprintf(stderr, "%s: %s\n", name, JivErrorText(error).c_str());
        result = 1;
        return;
      }
      v->Close();
      o->Close();
    }
    Ref<IGrfFile> obj = OpenGraphicFile(std::string("Jaro") + VidObjSuffix, error);
    Ref<IVidFile> vid = TVidFile::Open(db.Session, "DATA", "Jaro", "", error, false);
    if (!obj || !vid) {
      std::fprintf(stderr, "Jaro: %s\n", JivErrorText(error).c_str());
      result = 1;
      return;
    }
    std::int32_t number = 0;
    for (int alongY = 0; alongY < 2 && result == 0; ++alongY)
      for (int i = 0; i < Lines; ++i) {
        ++number;
        // Lap a.b between the crossings 2n-1 and 2n.
        const std::int32_t s1 = 2 * number - 1, s2 = 2 * number;
        const double at = (alongY ? X0 : Y0) + Step * i;
        Ref<TObjLine> l = MakeRef<TObjLine>();
        l->SetIdt(TGrfIdt::Make(2, 1, 0, number));
        if (alongY)
          l->ElementAdd({{Y0, at}, {Y0 + Step * (Lines - 1), at}});
        else
          l->ElementAdd({{at, X0}, {at, X0 + Step * (Lines - 1)}});
        l->SetStore1(s1);
        l->SetStore2(s2);
        l->SetAppData(VideoDirectData, alongY ? "3" : "1");
        if (!obj->ObjectWrite(l, true)) {
          std::fprintf(stderr, "lap %d not written\n", number);
          result = 1;
          break;
        }
        tVidFileRec r;
        r.StreetLap = {s1, s2};
        r.StreetLapName = "úsek " + std::to_string(s1) + "." + std::to_string(s2);
        r.LayerType = ltStn;
        r.LapLength = Step * (Lines - 1);
        r.Idt = l->Idt();
        r.SavedVideo = svRefer;
        r.ProvideDate = 46113;  // 1. 4. 2026
        for (tVideoDirect d : {vdForward, vdBack}) {
          if (d == vdBack && !alongY) continue;
          r.VideoDirect = d;
          r.ReferVideo = "jaro-" + std::to_string(number) + (d == vdForward ? "-tam" : "-zpet") + ".mp4";
          if (!vid->RecordWrite(0, r, false)) {
            std::fprintf(stderr, "film of lap %d not written\n", number);
            result = 1;
          }
        }
        ++laps;
      }
    obj->Close();
    vid->Close();

    TStnFixture net;
    net.Streets.push_back({9001, "Podzimní"});
    auto at = [](int I) {
      return std::to_string(int(Y0 + 200 * I)) + " " + std::to_string(int(X0 + 30000));
    };
    for (int i = 0; i < 4; ++i) net.Crossings.push_back({9001 + i, "POINT(" + at(i) + ")", 9001, 0, "", 0, ""});
    for (int i = 0; i < 3; ++i)
      net.Laps.push_back({9001, {9001 + i, 9002 + i}, "LINESTRING(" + at(i) + ", " + at(i + 1) + ")", 4, 0, ""});
    std::string netError;
    if (!net.Write("seed", "DATA", netError)) {
      std::fprintf(stderr, "street network: %s\n", netError.c_str());
      result = 1;
      return;
    }
    const std::string films = std::string(argv[1]) + "/filmy";
    std::filesystem::create_directories(films);
    Ref<ICalibrationFile> cal =
        TCalibrationFile::Open(db.Session, films, "AB0000900100009002201505", false, error);
    if (!cal || !cal->RecordsAdd({{0, 0}, {100, 10}, {200, 20}})) {
      std::fprintf(stderr, "calibration: %s\n", JivErrorText(error).c_str());
      result = 1;
      return;
    }
    cal->Close();
  }();
  SetMapInterface(nullptr);
  db.Session = nullptr;
  if (result == 0) std::printf("VID: %d laps of \"Jaro\"\n", laps);
  return result;
}
