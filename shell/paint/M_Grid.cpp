#include "shell/paint/M_Grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mapview/T_MapProjection.h"
#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// Stored colours that do not read as a number keep the default, as a missing key does.
TARGB GridReadColor(IMapCfgStore& Cfg, const std::string& Section, TARGB Default) {
  try {
    return Cfg.ReadLongWord(Section, "Color", Default);
  } catch (const Exception&) {
    return Default;
  }
}

// Dots of 1, 3 and 5 pixels by the node's rank (every fifth, every tenth node) and cell size.
struct TGridMark {
  TPointType Type;
  TPointSize Size;
};
constexpr TGridMark GridMarkSmall[3] = {{ptFullRect, ps1}, {ptDiamond, ps3}, {ptFullRect, ps3}};
constexpr TGridMark GridMarkLarge[3] = {{ptCross, ps3}, {ptDiamond, ps5}, {ptFullRect, ps5}};

TMCDashStyle GridLineDash(std::int64_t Index) {
  if (Index % 10 == 0) return dsSolid;
  if (Index % 5 == 0) return dsDash;
  return dsDot;
}

}  // namespace

TTransformation TGridMgr::GridTransformation() const {
  TTransformation t;
  t.Null();
  t.Zoom(TMapCoordF{0, 0}, FCfg.Width, FCfg.Height);
  t.Rotation(TMapCoordF{0, 0}, FCfg.Rotation);
  t.Move(FCfg.Origin);
  return t;
}

TGridRange TGridMgr::Range(IMapProjection* Projection) const {
  TTransformation inv = GridTransformation();
  inv.Inversion();
  const int w = Projection->ClientWidth(), h = Projection->ClientHeight();
  const QPoint corners[4] = {QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h)};
  TGridRange r;
  for (int i = 0; i < 4; ++i) {
    const TMapCoordF g = inv.T(Projection->TransformW2R(corners[i]));
    // Rounded down, not toward zero: the first row below zero is covered as well.
    const auto a = static_cast<std::int64_t>(std::floor(g.Y));
    const auto b = static_cast<std::int64_t>(std::floor(g.X));
    if (i == 0 || a < r.AMin) r.AMin = a;
    if (i == 0 || a > r.AMax) r.AMax = a;
    if (i == 0 || b < r.BMin) r.BMin = b;
    if (i == 0 || b > r.BMax) r.BMax = b;
  }
  return r;
}

void TGridMgr::Draw(int WinID, IMapCanvas* MC) {
  if (!MC || !GetWindowDraw(WinID)) return;
  Ref<IMapProjection> proj = MC->Projection();
  const double onePixel = proj->OnePixelSize();
  const double m = std::min(FCfg.Width, FCfg.Height);
  // Cells under 5 pixels are never shown (and a broken cell size never draws).
  if (!(onePixel > 0) || !(m / onePixel >= 5) || !std::isfinite(m / onePixel)) return;
  const TGridRange r = Range(proj.get());
  // The range of a sound view is a few thousand nodes per side; anything else is a broken view.
  const std::int64_t limit = 1 << 20;
  if (r.AMax - r.AMin > limit || r.BMax - r.BMin > limit) return;
  const TTransformation t = GridTransformation();
  if (FCfg.Style == gsDot) {
    const TGridMark* marks = m >= 20 * onePixel ? GridMarkLarge : GridMarkSmall;
    // One call per rank: the higher ranks lie over the lower ones. The rank follows from the
    // indices modulo 10, counted along instead of divided per node. The buffers are the grid's
    // own and keep their memory from one drawing to the next; each gets its exact size first and
    // is then written in place, plain rows in one straight loop.
    TDynCoordFArray* nodes = FNodes;
    const std::int64_t rows = r.AMax - r.AMin + 2, cols = r.BMax - r.BMin + 2;
    auto floorMod10 = [](std::int64_t v) { return static_cast<int>(((v % 10) + 10) % 10); };
    // How many of Count indices from First are multiples of Step (5 or 10).
    auto multiples = [&](std::int64_t First, std::int64_t Count, int Step) {
      std::int64_t n = 0;
      for (int m = floorMod10(First), i = 0; i < Step && i < Count; ++i, m = m == 9 ? 0 : m + 1)
        if (m % Step == 0) n = (Count - i + Step - 1) / Step;
      return n;
    };
    const std::int64_t rows5 = multiples(r.AMin, rows, 5), rows10 = multiples(r.AMin, rows, 10);
    const std::int64_t cols5 = multiples(r.BMin, cols, 5), cols10 = multiples(r.BMin, cols, 10);
    nodes[2].resize(static_cast<std::size_t>(rows10 * cols10));
    nodes[1].resize(static_cast<std::size_t>(rows5 * cols5 - rows10 * cols10));
    nodes[0].resize(static_cast<std::size_t>(rows * cols - rows5 * cols5));
    TMapCoordF* out[3] = {nodes[0].data(), nodes[1].data(), nodes[2].data()};
    // The transformation's own sums, inlined: the same roundings, without a call per node.
    const double k10 = t.K[1][0], k11 = t.K[1][1], b1 = t.B[1], k00 = t.K[0][0], k01 = t.K[0][1], b0 = t.B[0];
    const int mb0 = floorMod10(r.BMin);
    int ma = floorMod10(r.AMin);
    for (std::int64_t a = r.AMin; a <= r.AMax + 1; ++a, ma = ma == 9 ? 0 : ma + 1) {
      const double da = static_cast<double>(a);
      if (ma % 5 != 0) {
        TMapCoordF* o = out[0];
        // The column index counted in doubles: exact for any sound range, and no conversion
        // per node.
        double db = static_cast<double>(r.BMin);
        for (std::int64_t i = 0; i < cols; ++i, db += 1.0)
          o[i] = TMapCoordF{k10 * db + k11 * da + b1, k00 * db + k01 * da + b0};
        out[0] += cols;
        continue;
      }
      int mb = mb0;
      for (std::int64_t b = r.BMin; b <= r.BMax + 1; ++b, mb = mb == 9 ? 0 : mb + 1) {
        const int rank = mb % 5 != 0 ? 0 : (ma == 0 && mb == 0 ? 2 : 1);
        const double db = static_cast<double>(b);
        *out[rank]++ = TMapCoordF{k10 * db + k11 * da + b1, k00 * db + k01 * da + b0};
      }
    }
    for (int rank = 0; rank < 3; ++rank)
      if (!nodes[rank].empty()) MC->DrawPoints(nodes[rank], FCfg.Color, marks[rank].Type, marks[rank].Size, 0, 0);
    return;
  }
  auto pen = [&](std::int64_t Index) {
    MC->GetPen()->Assign(GridLineDash(Index), TMapSize{1, muPixel}, FCfg.Color, lcNone, lcwStandard, lchStandard,
                         lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
  };
  for (std::int64_t a = r.AMin; a <= r.AMax + 1; ++a) {
    pen(a);
    MC->DrawLine(t.T(static_cast<double>(a), static_cast<double>(r.BMin)),
                 t.T(static_cast<double>(a), static_cast<double>(r.BMax + 1)));
  }
  for (std::int64_t b = r.BMin; b <= r.BMax + 1; ++b) {
    pen(b);
    MC->DrawLine(t.T(static_cast<double>(r.AMin), static_cast<double>(b)),
                 t.T(static_cast<double>(r.AMax + 1), static_cast<double>(b)));
  }
}

TMapCoordF TGridMgr::Snap(const TMapCoordF& Point) {
  const TTransformation t = GridTransformation();
  TTransformation inv = t;
  inv.Inversion();
  const TMapCoordF g = inv.T(Point);
  // nearbyint rounds halves to the even integer in the default rounding mode.
  return t.T(std::nearbyint(g.Y), std::nearbyint(g.X));
}

void TGridMgr::SetWindowDrawFromTree(int WinID, bool Value) {
  SetWindowDraw(WinID, Value);
  if (FHost) FHost->RepaintOverlays();
}

void TGridMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TGridCfgRec d;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", false);
  FCfg.Snap = Cfg.ReadMapWindowCheck(Section, "Snap", false);
  FCfg.Width = Cfg.ReadFloat(Section, "Width", d.Width);
  FCfg.Height = Cfg.ReadFloat(Section, "Height", d.Height);
  FCfg.Origin.Y = Cfg.ReadFloat(Section, "Origin\\Y", d.Origin.Y);
  FCfg.Origin.X = Cfg.ReadFloat(Section, "Origin\\X", d.Origin.X);
  FCfg.Rotation = static_cast<float>(Cfg.ReadFloat(Section, "Rotation", d.Rotation));
  FCfg.Color = GridReadColor(Cfg, Section, d.Color);
  const std::uint8_t style = Cfg.ReadByte(Section, "Style", d.Style);
  FCfg.Style = style <= gsLine ? static_cast<TGridStyle>(style) : d.Style;
}

void TGridMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteMapWindowCheck(Section, "Snap", FCfg.Snap);
  Cfg.WriteFloat(Section, "Width", FCfg.Width);
  Cfg.WriteFloat(Section, "Height", FCfg.Height);
  Cfg.WriteFloat(Section, "Origin\\Y", FCfg.Origin.Y);
  Cfg.WriteFloat(Section, "Origin\\X", FCfg.Origin.X);
  Cfg.WriteFloat(Section, "Rotation", FCfg.Rotation);
  Cfg.WriteLongWord(Section, "Color", FCfg.Color);
  Cfg.WriteByte(Section, "Style", FCfg.Style);
}

void TGridMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Mřížka", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TGridCfgRec d;
                       F->WindowCheck(0, 0, "Draw", "Zobrazit", "", false);
                       F->WindowCheck(0, 1, "Snap", "Použít", "", false);
                       F->Float(1, 0, "Width", "Šířka mřížky", "", 0.001, 1000, 0.1, 3, 80, "m", d.Width);
                       F->Float(1, 1, "Height", "Výška mřížky", "", 0.001, 1000, 0.1, 3, 80, "m", d.Height);
                       F->Float(2, 0, "Origin\\Y", "Počátek Y", "", -1000, 1000, 0, 3, 80, "m", d.Origin.Y);
                       F->Float(2, 1, "Origin\\X", "Počátek X", "", -1000, 1000, 0, 3, 80, "m", d.Origin.X);
                       F->MapAngle(3, 0, "Rotation", "Natočení", "", d.Rotation);
                       F->McColor(4, 0, "Color", "Barva", "", d.Color, true);
                       F->Radio(5, 0, "Style", "Styl", "", {"body", "čáry"}, d.Style);
                     }));
}

}  // namespace korvi
