#include "shell/paint/M_DrawingReport.h"

#include <cstdlib>
#include <limits>

#include "base/R_Conv.h"
#include "mapview/MapCanvasVcl.h"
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
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const TMapCoordF at = frame.T(vw - margin, 2.0 * static_cast<double>(n) * lineHeight - vh + margin);
    if (FCfg.Shade) {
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
