#include "mapview/T_MapCanvasOutline.h"

#include <QImage>

#include "base/R_AreaQuery.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasGdi.h"

namespace korvi {

void TMapCanvasOutline::AddOutline(const TDynCoordFArray& Line) {
  if (FCount >= static_cast<int>(FLines.size()))
    FLines.resize(std::max<std::size_t>(16, FLines.size() * 2));
  FLines[static_cast<std::size_t>(FCount)] = Line;
  ++FCount;
}

void TMapCanvasOutline::Clear(TARGB) {
  FLines.clear();
  FCount = 0;
  FArea = 0;
}

void TMapCanvasOutline::DrawLine(const TDynCoordFArray& Line) { AddOutline(Line); }

void TMapCanvasOutline::DrawPolygon(const TDynCoordFArray& Line) { AddOutline(CloseContour(Line)); }

void TMapCanvasOutline::FillPolygons(const TLines& Lines) {
  for (const auto& l : Lines) AddOutline(CloseContour(l));
  if (FBrush.FgColor() != 0x00FFFFFF) FArea += LinesAreaSize(Lines);
}

void TMapCanvasOutline::DrawImage(const Ref<IPicture>&, const TMapCoordF& P1, const TMapCoordF& P2,
                                  const TMapCoordF& P3, TARGB, float, float, float, std::uint8_t) {
  TDynCoordFArray ring = {P2, P1, P3, P2 + P3 - P1, P2};
  AddOutline(ring);
  FArea += ContourArea(ring);
}

void TMapCanvasOutline::DrawString(const TMapCoordF& P, float Rotation, float Proportion,
                                   float Skew, const std::string& Text) {
  if (FIgnoreStrings) return;
  // Text is measured by a small painting canvas of the same pixel size in map metres.
  QImage bmp(10, 10, QImage::Format_ARGB32_Premultiplied);
  bmp.fill(0);
  TMCFontData font = FFont.Data();
  TDynCoordFArray bound;
  {
    Ref<TMapCanvasGdi> gdi = MakeRef<TMapCanvasGdi>(bmp);
    gdi->Projection()->SetProjection(FPr->ClientDpi(), FPr->Center(), FPr->Scale(), 0);
    gdi->GetFont()->Assign(font.Name, font.Height, font.FontStyles, font.Justify,
                           font.OutlineWidth, 0xFF000000, 0xFF000000);
    bound = gdi->StringBoundPolygon(P, Rotation, Proportion, Skew, Text);
  }
  bound = CloseContour(bound);
  AddOutline(bound);
  FArea += ContourArea(bound);
}

}  // namespace korvi
