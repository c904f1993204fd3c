#include "mapview/T_MapCanvasGroup.h"

#include "base/R_Curves.h"
#include "base/R_Polyline.h"
#include "mapview/R_HatchDash.h"

namespace korvi {

TMapCanvasGroup::TMapCanvasGroup(const std::string& Table, const TPalette& Palette,
                                 std::uint16_t Level, bool DashSplit, bool HatchSplit,
                                 Ref<IGrfObjectFactory> Factory)
    : TMapCanvas(100, 100),
      FFactory(Factory ? Factory : GrfObjectFactory()),
      FTable(Table),
      FPalette(Palette),
      FDashSplit(DashSplit),
      FHatchSplit(HatchSplit),
      FLevel(Level) {}

TGrfObjects TMapCanvasGroup::Objects() {
  FObjects.resize(static_cast<std::size_t>(FCount));
  return FObjects;
}

void TMapCanvasGroup::AddObject(const Ref<IGrfObjectCore>& Obj) {
  if (!Obj) return;
  Obj->SetLevel(FLevel);
  Obj->SetTableName(FTable);
  if (FCount >= static_cast<int>(FObjects.size()))
    FObjects.resize(std::max<std::size_t>(8, FObjects.size() * 2));
  FObjects[static_cast<std::size_t>(FCount)] = Obj;
  ++FCount;
}

void TMapCanvasGroup::Clear(TARGB) {
  FObjects.clear();
  FCount = 0;
}

bool TMapCanvasGroup::DashSplitApplies() {
  return FDashSplit && (FPen.DashStyle() != dsSolid || FPen.Width().Units == muMeter ||
                        FPen.Width().Units == muDynamic);
}

void TMapCanvasGroup::SplitDashed(const TLines& Lines) {
  if (!FFactory) return;
  const double w = FPr->MapSize(FPen.Width());
  const TARGB color = FPen.Color();
  SplitDashes(Lines, FPen.DashStyle(),
              [&](const TDynCoordFArray& Piece) {
                TDynCoordFArray band = PolylineBand(Piece, w / 2, -w / 2);
                if (band.empty()) return;
                Ref<IObjArea> a = FFactory->CreateArea();
                a->SetElements(TLines{band});
                TAreaDisplay d = a->Display();
                d.OutlineMode = dmNone;
                d.FillingMode = dmStandard;
                d.HatchStyle = hsSolid;
                d.FgColor = Index(color);
                d.FgOpacity = ColorAlpha(color);
                a->SetDisplay(d);
                AddObject(a);
              },
              w);
}

void TMapCanvasGroup::SplitHatched(const TLines& Areas) {
  if (!FFactory) return;
  const double s = FPr->MapSize(FBrush.SizeY());
  const TARGB fg = FBrush.FgColor();
  SplitHatch(
      Areas, FBrush.HatchStyle(),
      [&](const TLines& Lines) {
        Ref<IObjLine> l = FFactory->CreateLine();
        l->SetElements(Lines);
        TLineDisplay d = l->LineDisplay();
        d.LineMode = dmStandard;
        d.DashStyle = dsSolid;
        d.Width = TMapSize{1.0, muPixel};
        d.Color = Index(fg);
        d.Opacity = ColorAlpha(fg);
        l->SetLineDisplay(d);
        AddObject(l);
      },
      s, s, 0, 0, FBrush.Angle(),
      [&](const TLines& Lines) {
        Ref<IObjArea> a = FFactory->CreateArea();
        a->SetElements(Lines);
        TAreaDisplay d = a->Display();
        d.OutlineMode = dmNone;
        d.FillingMode = dmStandard;
        d.HatchStyle = hsSolid;
        d.FgColor = Index(fg);
        d.FgOpacity = ColorAlpha(fg);
        a->SetDisplay(d);
        AddObject(a);
      });
}

TLineDisplay TMapCanvasGroup::PenLineDisplay() {
  TLineDisplay d;
  const TMCPenData& p = FPen.Data();
  d.LineMode = dmStandard;
  d.DashStyle = p.DashStyle;
  d.Width = p.Width;
  d.Color = Index(p.Color);
  d.Opacity = ColorAlpha(p.Color);
  d.StartCap = p.StartCap;
  d.StartCapZoom = p.StartCapZoom;
  d.StartCapShift = p.StartCapShift;
  d.EndCap = p.EndCap;
  d.EndCapZoom = p.EndCapZoom;
  d.EndCapShift = p.EndCapShift;
  d.DashCap = p.DashCap;
  return d;
}

void TMapCanvasGroup::SetOutline(TAreaDisplay& D) {
  D.OutlineMode = dmStandard;
  D.OutlineDashStyle = FPen.DashStyle();
  D.OutlineWidth = FPen.Width();
  D.OutlineColor = Index(FPen.Color());
  D.OutlineOpacity = ColorAlpha(FPen.Color());
}

void TMapCanvasGroup::SetFilling(TAreaDisplay& D) {
  const TMCBrushData& b = FBrush.Data();
  D.FillingMode = dmStandard;
  D.HatchStyle = b.HatchStyle;
  D.HatchSize = b.SizeY;
  D.HatchAngle = b.Angle;
  D.FgColor = Index(b.FgColor);
  D.FgOpacity = ColorAlpha(b.FgColor);
  D.BgColor = Index(b.BgColor);
  D.BgOpacity = ColorAlpha(b.BgColor);
}

void TMapCanvasGroup::DrawLine(const TDynCoordFArray& Line) {
  if (Line.size() < 2 || ColorAlpha(FPen.Color()) == 0 || !FFactory) return;
  if (DashSplitApplies()) {
    SplitDashed(TLines{Line});
    return;
  }
  Ref<IObjLine> l = FFactory->CreateLine();
  l->SetElements(TLines{Line});
  l->SetLineDisplay(PenLineDisplay());
  l->SetAppData("LineColor", ColorText(FPen.Color()));
  AddObject(l);
}

void TMapCanvasGroup::DrawPolygon(const TDynCoordFArray& Line) { DrawPolygons(TLines{Line}); }

void TMapCanvasGroup::DrawPolygons(const TLines& Lines) {
  if (Lines.empty() || ColorAlpha(FPen.Color()) == 0 || !FFactory) return;
  if (DashSplitApplies()) {
    SplitDashed(CloseLines(Lines));
    return;
  }
  // Drawing code that fills an area and then draws its outline yields one area with both.
  if (FCount > 0) {
    Ref<IObjArea> last;
    if (Supports(FObjects[static_cast<std::size_t>(FCount - 1)], last) &&
        last->Kind() == okArea && LinesEqual(last->Elements(), Lines)) {
      TAreaDisplay d = last->Display();
      SetOutline(d);
      last->SetDisplay(d);
      last->SetAppData("OutlineColor", ColorText(FPen.Color()));
      return;
    }
  }
  Ref<IObjArea> a = FFactory->CreateArea();
  a->SetElements(Lines);
  TAreaDisplay d = a->Display();
  d.FillingMode = dmNone;
  SetOutline(d);
  a->SetDisplay(d);
  a->SetAppData("OutlineColor", ColorText(FPen.Color()));
  AddObject(a);
}

void TMapCanvasGroup::FillPolygons(const TLines& Lines) {
  if (Lines.empty() || ColorAlpha(FBrush.FgColor()) == 0 || !FFactory) return;
  if (FHatchSplit && FBrush.HatchStyle() != hsSolid) {
    SplitHatched(Lines);
    return;
  }
  Ref<IObjArea> a = FFactory->CreateArea();
  a->SetElements(Lines);
  TAreaDisplay d = a->Display();
  d.OutlineMode = dmNone;
  SetFilling(d);
  a->SetDisplay(d);
  a->SetAppData("FillingFgColor", ColorText(FBrush.FgColor()));
  a->SetAppData("FillingBgColor", ColorText(FBrush.BgColor()));
  AddObject(a);
}

void TMapCanvasGroup::DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA,
                              double Rotation, double StartAngle, double EndAngle, int Density) {
  if (ColorAlpha(FPen.Color()) == 0 || !FFactory) return;
  if (DashSplitApplies()) {
    SplitDashed(TLines{ArcPoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density)});
    return;
  }
  Ref<IObjArc> a = FFactory->CreateArc();
  a->SetGeometry(TEllipseGeometry{Origin, AxisB == AxisA, AxisB, AxisA, Rotation, StartAngle,
                                  EndAngle, Density});
  a->SetLineDisplay(PenLineDisplay());
  a->SetAppData("LineColor", ColorText(FPen.Color()));
  AddObject(a);
}

void TMapCanvasGroup::DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA,
                                  double Rotation, double StartAngle, double EndAngle,
                                  int Density) {
  if (ColorAlpha(FPen.Color()) == 0 || !FFactory) return;
  if (DashSplitApplies()) {
    SplitDashed(TLines{CloseContour(
        EllipsePoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density))});
    return;
  }
  if (FCount > 0) {
    Ref<IObjEllipse> last;
    if (Supports(FObjects[static_cast<std::size_t>(FCount - 1)], last) &&
        last->Kind() == okEllipse) {
      TEllipseGeometry g = last->Geometry();
      if (g.Origin == Origin && g.AxisB == AxisB && g.AxisA == AxisA && g.Rotation == Rotation &&
          g.EndAngle == EndAngle && g.Density == Density) {
        TAreaDisplay d = last->Display();
        SetOutline(d);
        last->SetDisplay(d);
        last->SetAppData("OutlineColor", ColorText(FPen.Color()));
        return;
      }
    }
  }
  Ref<IObjEllipse> e = FFactory->CreateEllipse();
  e->SetGeometry(TEllipseGeometry{Origin, AxisB == AxisA, AxisB, AxisA, Rotation, StartAngle,
                                  EndAngle, Density});
  TAreaDisplay d = e->Display();
  d.FillingMode = dmNone;
  SetOutline(d);
  e->SetDisplay(d);
  e->SetAppData("OutlineColor", ColorText(FPen.Color()));
  AddObject(e);
}

void TMapCanvasGroup::FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA,
                                  double Rotation, double StartAngle, double EndAngle,
                                  int Density) {
  if (ColorAlpha(FBrush.FgColor()) == 0 || !FFactory) return;
  if (FHatchSplit && FBrush.HatchStyle() != hsSolid) {
    SplitHatched(TLines{ArcPoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density)});
    return;
  }
  Ref<IObjEllipse> e = FFactory->CreateEllipse();
  e->SetGeometry(TEllipseGeometry{Origin, AxisB == AxisA, AxisB, AxisA, Rotation, StartAngle,
                                  EndAngle, Density});
  TAreaDisplay d = e->Display();
  d.OutlineMode = dmNone;
  SetFilling(d);
  e->SetDisplay(d);
  e->SetAppData("FillingFgColor", ColorText(FBrush.FgColor()));
  e->SetAppData("FillingBgColor", ColorText(FBrush.BgColor()));
  AddObject(e);
}

void TMapCanvasGroup::DrawString(const TMapCoordF& P, float Rotation, float Proportion,
                                 float Skew, const std::string& Text) {
  if (!FFactory) return;
  const TMCFontData& f = FFont.Data();
  Ref<IObjText> t = FFactory->CreateText();
  TTextDisplay d = t->TextDisplay();
  d.FontName = f.Name;
  // Stored in metres, so that the text keeps the size it had at the recording scale.
  d.Height = TMapSize{FPr->MapSize(f.Height), muMeter};
  d.Proportion = Proportion;
  d.Skew = Skew;
  d.FontStyles = f.FontStyles;
  d.Justification = f.Justify;
  d.OutlineWidth = f.OutlineWidth;
  d.OutlineColor = Index(f.OutlineColor);
  d.OutlineOpacity = ColorAlpha(f.OutlineColor);
  d.FillingColor = Index(f.HatchColor);
  d.FillingOpacity = ColorAlpha(f.HatchColor);
  t->SetTextDisplay(d);
  t->SetDescription(TTextDescription{P, Rotation, Text});
  t->SetAppData("OutlineColor", ColorText(f.OutlineColor));
  t->SetAppData("FillingColor", ColorText(f.HatchColor));
  AddObject(t);
}

void TMapCanvasGroup::DrawPicture(const Ref<IPicture>& Picture, const TMapCoordF& Origin,
                                  double Width, double Height, double Skew, double Rotation,
                                  TARGB MonoColor, float Brightness, float Contrast, float Gamma,
                                  std::uint8_t Alpha) {
  if (!FFactory) return;
  Ref<IObjPicture> p = FFactory->CreatePicture();
  if (Picture && p->Picture()) p->Picture()->LoadFromData(Picture->SaveToData());
  TPictureDescription d;
  d.Origin = Origin;
  d.Width = static_cast<float>(Width);
  d.Height = static_cast<float>(Height);
  d.Skew = static_cast<float>(Skew);
  d.Rotation = static_cast<float>(Rotation);
  // A tint other than opaque white becomes the monochrome switch with its palette colour.
  d.MonochromeUse = MonoColor != 0xFFFFFFFF;
  d.MonochromeColor = d.MonochromeUse ? Index(MonoColor) : 0;
  d.Brightness = Brightness;
  d.Contrast = Contrast;
  d.Gamma = Gamma;
  d.Opacity = Alpha;
  p->SetPictureDescription(d);
  AddObject(p);
}

}  // namespace korvi
