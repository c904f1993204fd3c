#pragma once
// The district scene that the layer redraw benchmarks draw: 100 000 objects of a town district's
// register (hedge and path lines, lawn areas, tree points, labels) on three levels, all inside a
// 1920 x 1080 view at 1:5 000 (96 dpi), written into a graphic file as the vector layer and the
// reference layer read it, and painted with bare QPainter as their twins paint it.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"

namespace korvi::grfscene {

inline constexpr int kWidth = 1920, kHeight = 1080, kObjects = 100000, kBatch = 1000;
inline constexpr double kScale = 5000, kDpi = 96;
inline const TMapCoordF kCentre{740000, 1045000};
// Metres per pixel and the view's half sizes in metres.
inline constexpr double kPixel = kScale * 0.0254 / kDpi;
inline constexpr double kHalfY = kWidth / 2.0 * kPixel, kHalfX = kHeight / 2.0 * kPixel;
// Line widths, the text height and the tree mark in the units the objects store them.
inline constexpr double kLineWidthPt = 1.5, kOutlineWidthPt = 0.6, kTextHeightM = 12;
inline constexpr double kPtToPx = kDpi / 72;
// The time the server gives the expiry filter; every object is valid long after it.
inline constexpr TDateTime kNow = 46000.5;
inline const std::vector<std::uint16_t> kLevels{1, 2, 3};

// A new folder for one side's database below the temporary folder, named by its bench and side.
inline std::string BenchFolder(const char* Bench, const char* Tag) {
  std::string base = std::filesystem::temp_directory_path().string() + "/korvi_bench_" + Bench + "_" + Tag + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// One object of the scene as both sides store it.
struct TShape {
  std::uint8_t Kind;  // 1 point, 2 line, 3 area, 4 text
  std::uint16_t Level;
  std::uint16_t Color;  // palette index
  TDynCoordFArray Points;
  std::string Text;
};

// Four lines, three areas, two trees and a label in every ten objects.
inline int ShapeKind(int I) {
  const int k = I % 10;
  return k < 4 ? 2 : k < 7 ? 3 : k < 9 ? 1 : 4;
}

// The vertices (and the label's text) of a shape whose first vertex is P: lines of five vertices in
// steps of up to 12 m, areas of six vertices around P (5 to 18 m), labels like "Lípa 4711".
inline void ShapeBody(TShape& S, TMapCoordF P, std::mt19937& Rng, int I) {
  std::uniform_real_distribution<double> step(-12, 12), radius(5, 18), turn(0.6, 1.4);
  static const char* const names[] = {"Lípa", "Javor", "Dub", "Jírovec", "Bříza", "Buk", "Habr", "Jasan"};
  if (S.Kind == 2) {
    for (int j = 0; j < 5; ++j) {
      S.Points.push_back(P);
      P = TMapCoordF{P.Y + step(Rng), P.X + step(Rng)};
    }
  } else if (S.Kind == 3) {
    double a = 0;
    for (int j = 0; j < 6; ++j) {
      const double r = radius(Rng);
      S.Points.push_back(TMapCoordF{P.Y + r * std::cos(a), P.X + r * std::sin(a)});
      a += turn(Rng);
    }
  } else {
    S.Points.push_back(P);
  }
  if (S.Kind == 4) S.Text = std::string(names[I % 8]) + " " + std::to_string(I % 10000);
}

// Four lines, three areas, two trees and a label in every ten objects, spread over the view with
// a margin of 60 m: lines of five vertices in steps of up to 12 m, areas of six vertices around a
// centre (5 to 18 m), labels like "Lípa 4711".
inline const std::vector<TShape>& Scene() {
  static const std::vector<TShape> scene = [] {
    std::vector<TShape> out;
    out.reserve(kObjects);
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> py(-kHalfY + 60, kHalfY - 60), px(-kHalfX + 60, kHalfX - 60);
    std::uniform_int_distribution<int> colour(1, 15);
    for (int i = 0; i < kObjects; ++i) {
      TShape s;
      s.Kind = ShapeKind(i);
      s.Level = static_cast<std::uint16_t>(1 + i % 3);
      s.Color = static_cast<std::uint16_t>(colour(rng));
      const double y = py(rng);
      ShapeBody(s, TMapCoordF{kCentre.Y + y, kCentre.X + px(rng)}, rng, i);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return scene;
}

inline Ref<IGrfObject> MakeObject(const TShape& S, std::int32_t Number) {
  Ref<IGrfObject> o;
  switch (S.Kind) {
    case 1: {
      // A tree without a point definition of its own: the layer draws the mark of an unknown one.
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(S.Points[0]);
      o = p;
      break;
    }
    case 2: {
      auto l = MakeRef<TObjLine>();
      TLineDisplayRec d = l->DisplayRec();
      d.LineWidth = TMapSize{kLineWidthPt, muPoint};
      d.LineColor = S.Color;
      l->SetDisplayRec(d);
      l->SetElementCount(1);
      l->SetElementCoords(0, S.Points);
      o = l;
      break;
    }
    case 3: {
      auto a = MakeRef<tObjArea>();
      TAreaDisplayRec d = a->AreaDisplay();
      d.OutlineWidth = TMapSize{kOutlineWidthPt, muPoint};
      d.OutlineColor = 0;
      d.FillingMode = dmStandard;
      d.FillingHatchStyle = hsSolid;
      d.FillingFgColor = S.Color;
      a->SetAreaDisplay(d);
      a->SetElementCount(1);
      a->SetElementCoords(0, S.Points);
      o = a;
      break;
    }
    default: {
      auto t = MakeRef<TObjText>();
      TTextDisplay d = t->TextDisplay();
      d.Height = TMapSize{kTextHeightM, muMeter};
      d.FillingColor = 0;
      t->SetTextDisplay(d);
      t->SetOrigin(S.Points[0]);
      t->SetText(S.Text);
      o = t;
      break;
    }
  }
  o->SetIdt(TGrfIdt::Make(S.Kind, S.Level, 0, Number));
  return o;
}


// The highlight looks the objects ask for; a redraw in the normal mode uses none of them.
class TBenchPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

// The tables' registry with the object model's services: the layer finds its database through
// the first and its levels, palette and styles through the graphic-object cache of the second.
class TBenchRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return PaintMgr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TGrfCache> Cache = MakeRef<TGrfCache>();
  Ref<TBenchPaint> PaintMgr = MakeRef<TBenchPaint>();
};

// The share of pixels that are not the white background: a side that drew nothing shows 0.
inline double Ink(const QImage& Image) {
  std::int64_t n = 0;
  for (int y = 0; y < Image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < Image.width(); ++x) n += (row[x] & 0xFFFFFFu) != 0xFFFFFFu;
  }
  return static_cast<double>(n) / (static_cast<double>(Image.width()) * Image.height());
}

inline void Dump(const QImage& Image, const char* Name) {
  const char* dir = std::getenv("KORVI_BENCH_DUMP");
  if (dir && *dir) Image.save(QString("%1/%2.png").arg(QString::fromLocal8Bit(dir), QString::fromLatin1(Name)));
}


// Writes the scene into the new graphic file Table of the database DATA: its three levels, the
// default palette and the objects in batches of kBatch records, then its system information.
inline void FillSceneFile(const std::string& Table) {
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", Table, "", true, e);
  if (!file) std::abort();
  auto levels = MakeRef<TObjLevels>();
  levels->AddLevel(1, "Živé ploty a cesty");
  levels->AddLevel(2, "Trávníky");
  levels->AddLevel(3, "Stromy a popisy");
  auto palette = MakeRef<TObjPalette>();
  palette->LoadDefault();
  if (!file->ObjectInsert(levels, true) || !file->ObjectInsert(palette, true)) std::abort();
  Ref<IjivTable> t = QueryInterface<IjivTable>(file->FetchDataSource());
  const std::vector<TShape>& scene = Scene();
  std::vector<TGrfFileRecBuf> recs(kBatch);
  for (std::size_t from = 0; from < scene.size(); from += kBatch) {
    for (int i = 0; i < kBatch; ++i) {
      const std::size_t n = from + static_cast<std::size_t>(i);
      TGrfFileRec r;
      if (!MakeObject(scene[n], static_cast<std::int32_t>(n + 1))->SaveToData(r)) std::abort();
      r.ExpireTime = GrfExpireNever;
      GrfRecToBuf(r, recs[static_cast<std::size_t>(i)]);
    }
    if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
    for (auto& b : recs) b.Data.Clear();
  }
  file->CalcSystemInfo();
  file->Close();
}

// Bare QPainter's drawing of the scene's shapes into a 1920 x 1080 picture of the view: lines as
// polylines with their pen, areas filled and outlined, texts in Arial of the same pixel height
// anchored as the layers anchor them, a tree as the layers' mark of a point without its
// definition; colours of the default palette; no antialiasing (QPainter's default, the canvas's
// standard quality).
class TScenePainter {
public:
  TScenePainter() {
    TPalette palette;
    DefaultPalette(palette);
    for (const TPaletteRec& c : palette) FColours.push_back(QColor::fromRgba(c.Color));
    FFont = QFont("Arial");
    FFont.setPixelSize(static_cast<int>(std::lround(kTextHeightM * (1 / kPixel))));
    // The layers anchor a text at the top left of its line box, QPainter at its baseline.
    FBaseline = QPoint(0, QFontMetrics(FFont).ascent());
    FOutline = QPen(FColours[0], kOutlineWidthPt * kPtToPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    FTreeMark = QPen(QColor(255, 0, 0), kOutlineWidthPt * kPtToPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  }
  // The pixel of the map point (Y, X) in the view.
  static QPoint Px(double Y, double X) {
    constexpr double k = 1 / kPixel;  // pixels per metre
    return QPoint(static_cast<int>(std::nearbyint(kWidth / 2.0 - 0.5 - (Y - kCentre.Y) * k)),
                  static_cast<int>(std::nearbyint(kHeight / 2.0 - 0.5 + (X - kCentre.X) * k)));
  }
  const QFont& Font() const { return FFont; }
  // One shape of the given kind and palette colour, its vertices already in pixels.
  void Paint(QPainter& P, int Kind, std::uint16_t Colour, const QPolygon& Poly, const QString& Text) const {
    const QColor& c = FColours[Colour % FColours.size()];
    switch (Kind) {
      case 2:
        P.setPen(QPen(c, kLineWidthPt * kPtToPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        P.setBrush(Qt::NoBrush);
        P.drawPolyline(Poly);
        break;
      case 3:
        P.setPen(FOutline);
        P.setBrush(c);
        P.drawPolygon(Poly, Qt::OddEvenFill);
        break;
      case 4:
        P.setPen(FColours[0]);
        P.drawText(Poly[0] + FBaseline, Text);
        break;
      default: {
        // The mark the layers draw for a point whose definition the file lacks: a rectangle of
        // 14 x 20 pixels around it and its two diagonals, with the thin pen in the error colour.
        P.setPen(FTreeMark);
        P.setBrush(Qt::NoBrush);
        const QPoint c = Poly[0];
        const QPoint a(c.x() + 7, c.y() - 10), b(c.x() - 7, c.y() - 10);
        const QPoint d(c.x() - 7, c.y() + 10), e(c.x() + 7, c.y() + 10);
        P.drawPolygon(QPolygon({a, b, d, e}));
        P.drawLine(a, d);
        P.drawLine(b, e);
        break;
      }
    }
  }

private:
  std::vector<QColor> FColours;
  QFont FFont;
  QPoint FBaseline;
  QPen FOutline, FTreeMark;
};

// The peer of a layer's redraw of the scene: bare QPainter drawing the same shapes in the layers'
// order of kinds within a level (areas, lines, texts, points), the texts made once outside the
// timing; the image's ink is the case's counter, the picture dumped under DumpName.
inline int SceneKindRank(int Kind) { return Kind == 3 ? 0 : Kind == 2 ? 1 : Kind == 4 ? 2 : 3; }

inline void PaintSceneQt(benchmark::State& State, const char* DumpName) {
  std::vector<const TShape*> order;
  for (const TShape& s : Scene()) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](const TShape* A, const TShape* B) {
    if (A->Level != B->Level) return A->Level < B->Level;
    return SceneKindRank(A->Kind) < SceneKindRank(B->Kind);
  });
  std::vector<QString> texts(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) texts[i] = QString::fromStdString(order[i]->Text);
  const TScenePainter painter;
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPolygon poly;
  for (auto _ : State) {
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    p.setFont(painter.Font());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const TShape& s = *order[i];
      poly.resize(static_cast<int>(s.Points.size()));
      for (std::size_t j = 0; j < s.Points.size(); ++j)
        poly[static_cast<int>(j)] = TScenePainter::Px(s.Points[j].Y, s.Points[j].X);
      painter.Paint(p, s.Kind, s.Color, poly, texts[i]);
    }
    p.end();
    benchmark::ClobberMemory();
  }
  State.counters["ink"] = Ink(img);
  Dump(img, DumpName);
}

}  // namespace korvi::grfscene
