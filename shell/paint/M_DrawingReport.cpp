#include "shell/paint/M_DrawingReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <QImage>
#include <QPainter>

#include "base/R_Conv.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "shell/paint/M_Navigation.h"

namespace korvi {

std::vector<std::string> WrapToWidth(const std::string& Line, double MaxWidth,
                                     const std::function<double(const std::string&)>& Width) {
  if (Width(Line) <= MaxWidth) return {Line};
  std::vector<std::string> r;
  std::string current;  // the line being filled, words joined by one blank
  const auto fits = [&](const std::string& T) { return Width(T) <= MaxWidth; };
  std::size_t from = 0;
  while (from <= Line.size()) {
    std::size_t blank = Line.find(' ', from);
    if (blank == std::string::npos) blank = Line.size();
    std::string word = Line.substr(from, blank - from);
    from = blank + 1;
    if (word.empty()) continue;
    if (!current.empty() && fits(current + ' ' + word)) {
      current += ' ' + word;
      continue;
    }
    if (!current.empty()) r.push_back(std::move(current));
    current.clear();
    // A word wider than the room is cut at the last whole character that fits, at least one.
    while (!fits(word)) {
      std::size_t cut = 0, pos = 0;
      while (pos < word.size()) {
        Utf8Next(word, pos);
        if (!fits(word.substr(0, pos))) break;
        cut = pos;
      }
      if (cut == 0) Utf8Next(word, cut);
      if (cut >= word.size()) break;
      r.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    current = std::move(word);
  }
  if (!current.empty() || r.empty()) r.push_back(std::move(current));
  return r;
}

namespace {

// Paints the halo of the line drawn at At into the canvas's bitmap; false (nothing painted) where
// the canvas cannot have it made so.
bool DrawHalo(TMapCanvasGdi& MC, const TMapCoordF& At, float Rotation, const std::string& Line, TARGB Background) {
  // What the outline of two points around the letters covers, made from the letters' own
  // pixels: each pixel gets the background colour as far as it lies within a point of a letter
  // (of its coverage), smoothed over the last pixel. Outlining the letters' shapes with a pen
  // cost some 7 ms a line as wide as the window, on every redraw and every repaint of a mode
  // while the report was shown: more than drawing a thousand objects of the map.
  QPainter* target = MC.Graphics();
  Ref<IMapProjection> p = MC.Projection();
  if (!target || !p || p->ClientWidth() <= 0 || p->ClientHeight() <= 0) return false;
  const double reach = p->PixelSize(TMapSize{1, muPoint}) * MC.PointZoom();
  if (!(reach > 0) || reach > 16) return false;
  // The letters stand upright on the screen within a line's height of their anchor: a band of
  // the window's width that far above and below it, drawn by a canvas of the same projection.
  const int width = p->ClientWidth();
  const double lineHeight = MC.StringHeight("A");
  const int pad = static_cast<int>(std::ceil(reach)) + 2;
  const QPointF anchor = p->TransformR2WF(At);
  const int top = static_cast<int>(std::floor(anchor.y() - 2 * lineHeight)) - pad;
  const int height = static_cast<int>(std::ceil(4 * lineHeight)) + 2 * pad;
  if (width > 16384 || height <= 0 || height > 4096) return false;
  QImage letters(width, height, QImage::Format_ARGB32_Premultiplied);
  letters.fill(0);
  {
    Ref<TMapCanvasGdi> band = MakeRef<TMapCanvasGdi>(letters);
    band->SetQuality(MC.Quality());
    band->SetPointZoom(MC.PointZoom());
    band->SetPixelZoom(MC.PixelZoom());
    band->Projection()->SetProjection(p->ClientDpi(), p->TransformWF2R(QPointF(width / 2.0, top + height / 2.0)),
                                      p->Scale(), p->Rotation());
    IMCFont* font = band->GetFont();
    font->SetData(MC.GetFont()->Data());
    font->SetOutlineWidth(TMapSize{0, muPoint});
    font->SetFillingColor(0xFFFFFFFFu);
    band->DrawString(At, Rotation, 1, 0, Line);
  }
  // The rows and columns the letters cover, and those the halo reaches beyond them.
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(letters.constScanLine(y));
    for (int x = 0; x < width; ++x)
      if (row[x] >> 24) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return true;  // nothing to stand out from
  const int r = static_cast<int>(std::ceil(reach + 1));
  const int hx0 = std::max(0, x0 - r), hx1 = std::min(width - 1, x1 + r);
  const int hy0 = std::max(0, y0 - r), hy1 = std::min(height - 1, y1 + r);
  // The letters' cover with r empty pixels around, so that the disc never leaves it, and
  // whether a letter lies within r pixels each way (most pixels have none and stay clear).
  const int hw = hx1 - hx0 + 1, hh = hy1 - hy0 + 1, gw = hw + 2 * r, gh = hh + 2 * r;
  // A letter's pixel of cover c has the letter's edge some c pixels in from its far side, so a
  // pixel whose centre lies d from its centre lies some d - c from the edge: covered within the
  // reach, the cover falling off over the pixel beyond. The disc's steps in the cover, nearest
  // first: a pixel on or beside a letter is covered at its first steps.
  std::vector<std::pair<std::ptrdiff_t, double>> steps;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const double d = std::hypot(dx, dy);
      if (d < reach + 1) steps.emplace_back(static_cast<std::ptrdiff_t>(dy) * gw + dx, d);
    }
  std::stable_sort(steps.begin(), steps.end(), [](const auto& A, const auto& B) { return A.second < B.second; });
  std::vector<std::uint8_t> cover(static_cast<std::size_t>(gw) * gh, 0), rows(cover.size(), 0), near(cover.size(), 0);
  for (int y = y0; y <= y1; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(letters.constScanLine(y));
    std::uint8_t* g = cover.data() + static_cast<std::size_t>(y - hy0 + r) * gw + r - hx0;
    for (int x = x0; x <= x1; ++x) g[x] = static_cast<std::uint8_t>(in[x] >> 24);
  }
  for (int y = 0; y < gh; ++y)
    for (int x = r; x < gw - r; ++x) {
      std::uint8_t m = 0;
      for (int k = -r; k <= r; ++k) m = std::max(m, cover[static_cast<std::size_t>(y) * gw + x + k]);
      rows[static_cast<std::size_t>(y) * gw + x] = m;
    }
  for (int y = r; y < gh - r; ++y)
    for (int x = r; x < gw - r; ++x) {
      std::uint8_t m = 0;
      for (int k = -r; k <= r; ++k) m = std::max(m, rows[static_cast<std::size_t>(y + k) * gw + x]);
      near[static_cast<std::size_t>(y) * gw + x] = m;
    }
  QImage halo(hw, hh, QImage::Format_ARGB32_Premultiplied);
  halo.fill(0);
  // The colour as the canvas's colour rules make it, as they made the outline pen's.
  const TARGB colour = MC.AdjustColor(Background);
  const double a = qAlpha(colour) / 255.0;
  for (int y = 0; y < hh; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(halo.scanLine(y));
    const std::size_t at = static_cast<std::size_t>(y + r) * gw + r;
    for (int x = 0; x < hw; ++x) {
      if (near[at + x] == 0) continue;
      const std::uint8_t* g = cover.data() + at + x;
      double c = 0;
      for (const auto& [step, d] : steps) {
        const std::uint8_t v = g[step];
        if (v == 0) continue;
        c = std::max(c, std::min(1.0, reach + v / 255.0 - d));
        if (c >= 1) break;
      }
      const double k = c * a;
      out[x] = qRgba(static_cast<int>(std::lround(qRed(colour) * k)), static_cast<int>(std::lround(qGreen(colour) * k)),
                     static_cast<int>(std::lround(qBlue(colour) * k)), static_cast<int>(std::lround(255 * k)));
    }
  }
  target->save();
  target->resetTransform();
  target->setClipping(false);
  target->setCompositionMode(QPainter::CompositionMode_SourceOver);
  target->setOpacity(1);
  target->drawImage(QPoint(hx0, top + hy0), halo);
  target->restore();
  return true;
}

}  // namespace

TDrawingReportMgr::TDrawingReportMgr(Ref<IPaintHost> Host) : FHost(std::move(Host)) {
  const char* e = std::getenv("KORVI_DRAWING_TIME");
  FTimeFromEnvironment = e && e[0] == '1' && e[1] == '\0';
}

void TDrawingReportMgr::Add(const std::string& aMessage) {
  FMessages[static_cast<std::size_t>(FMessagesCount % RingSize)] = aMessage;
  ++FMessagesCount;
  // Near the top of the number range the count steps back by whole rings (keeping the slots'
  // order) instead of overflowing; it only tells roughly how many were lost then.
  if (FMessagesCount > std::numeric_limits<std::int32_t>::max() - RingSize) FMessagesCount -= RingSize * 1000;
}

std::vector<std::string> TDrawingReportMgr::Lines() const {
  std::vector<std::string> r;
  if (TimeOn() && !FTimeLine.empty()) r.push_back(FTimeLine);
  if (FMessagesCount > RingSize)
    r.push_back("... (" + FormatNumber(FMessagesCount - RingSize, 0, false) + " zpráv)");
  for (std::int32_t i = std::max(0, FMessagesCount - RingSize); i < FMessagesCount; ++i) {
    const std::string& m = FMessages[static_cast<std::size_t>(i % RingSize)];
    std::size_t from = 0;
    for (;;) {
      const std::size_t br = m.find("<BR>", from);
      r.push_back(m.substr(from, br == std::string::npos ? std::string::npos : br - from));
      if (br == std::string::npos) break;
      from = br + 4;
    }
  }
  return r;
}

void TDrawingReportMgr::Draw(int WinID, IMapCanvas* MC) {
  if (!MC || !GetWindowDraw(WinID) || (FMessagesCount == 0 && (FTimeLine.empty() || !TimeOn()))) return;
  Ref<IMapProjection> p = MC->Projection();
  const TTransformation frame = ViewCornerFrame(p.get());
  const TARGB background = FHost ? FHost->BackgroundColor() : MC->BkColor();
  IMCFont* font = MC->GetFont();
  font->Assign("tahoma", FCfg.Height, 0, MakeJustification(0, 0), TMapSize{0, muPoint}, background, FCfg.Color);
  const double onePixel = p->OnePixelSize();
  const double margin = 10 * onePixel;
  const double lineHeight = MC->StringHeight("A") * onePixel;
  const float rotation = -p->Rotation();
  const double vw = p->ViewWidth(), vh = p->ViewHeight();
  // A line wider than the window goes on in the lines below it instead of past the edge or
  // under the north rose.
  const double room = vw / onePixel - 2 * 10 - FRightReserve;
  std::vector<std::string> lines;
  for (const std::string& line : Lines())
    for (std::string& part : WrapToWidth(line, room, [MC](const std::string& T) { return MC->StringWidth(T); }))
      lines.push_back(std::move(part));
  auto* gdi = dynamic_cast<TMapCanvasGdi*>(MC);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const TMapCoordF at = frame.T(vw - margin, 2.0 * static_cast<double>(n) * lineHeight - vh + margin);
    if (FCfg.Shade && !(gdi && DrawHalo(*gdi, at, rotation, lines[n], background))) {
      // The halo: the text outlined in the background colour, then the text over it.
      font->SetOutlineWidth(TMapSize{2, muPoint});
      MC->DrawString(at, rotation, 1, 0, lines[n]);
      font->SetOutlineWidth(TMapSize{0, muPoint});
    }
    MC->DrawString(at, rotation, 1, 0, lines[n]);
  }
}

void TDrawingReportMgr::SetWindowDrawFromTree(int WinID, bool Value) {
  if (WinID < 0 || WinID > 3) return;
  FCfg.Draw[WinID] = Value;
  if (FHost) FHost->RepaintOverlays();
}

void TDrawingReportMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TDrawingReportCfgRec d;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  try {
    FCfg.Color = Cfg.ReadLongWord(Section, "Color", d.Color);
  } catch (const Exception&) {
    FCfg.Color = d.Color;
  }
  FCfg.Height = Cfg.ReadMapSize(Section, "Height", d.Height);
  FCfg.Shade = Cfg.ReadBoolean(Section, "Shade", d.Shade);
  FCfg.Time = Cfg.ReadBoolean(Section, "Time", d.Time);
}

void TDrawingReportMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteLongWord(Section, "Color", FCfg.Color);
  Cfg.WriteMapSize(Section, "Height", FCfg.Height);
  Cfg.WriteBoolean(Section, "Shade", FCfg.Shade);
  Cfg.WriteBoolean(Section, "Time", FCfg.Time);
}

void TDrawingReportMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                              const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Zprávy", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TDrawingReportCfgRec d;
                       F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
                       F->McColor(1, 0, "Color", "Barva", "", d.Color, true);
                       F->MapSize(2, 0, "Height", "Velikost", "", msrPositive, d.Height);
                       F->Check(3, 0, "Shade", "Podbílení", "", d.Shade);
                       F->Check(4, 0, "Time", "Doba kreslení",
                                "Uvést dobu posledního kreslení mapy a jeho vrstev a zapsat ji do protokolu", d.Time);
                     }));
}

}  // namespace korvi
