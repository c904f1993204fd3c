#include "greenery/Korvi_Styles.h"

#include <algorithm>

#include "greenery/Korvi_T_GrfAppInterface.h"
#include "objects/I_ObjKinds.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjStyles.h"

namespace korvi {

namespace korvistyles {

// Colours of the register's map, as a greenery plan draws them.
constexpr TARGB DarkGreen = 0xFF1E6B1E;
constexpr TARGB Green = 0xFF2E8B2E;
constexpr TARGB CrownGreen = 0xFF3CB43C;
constexpr TARGB Lawn = 0xFFA8E08C;
constexpr TARGB Olive = 0xFF6B8E23;
constexpr TARGB Hedge = 0xFF2F6F3F;
constexpr TARGB Flowers = 0xFFE87FB0;
constexpr TARGB Brown = 0xFF8B5A2B;
constexpr TARGB Path = 0xFFB4B4B4;
constexpr TARGB Stone = 0xFF707070;
constexpr TARGB Water = 0xFF5AA0E6;
constexpr TARGB Sand = 0xFFF0DC82;
constexpr TARGB Play = 0xFFE6B450;
constexpr TARGB Leaves = 0xFFE69632;
constexpr TARGB Black = 0xFF000000;
constexpr TARGB Area = 0xFF006400;
constexpr TARGB Slope = 0xFFA0522D;
constexpr TARGB Felled = 0xFFA0522D;
constexpr TARGB Fitting = 0xFF505050;

const char* ColourName(TARGB C) {
  switch (C) {
    case DarkGreen: return "Tmavě zelená (zeleň)";
    case Green: return "Zelená (zeleň)";
    case CrownGreen: return "Koruna stromu";
    case Lawn: return "Trávník";
    case Olive: return "Keře";
    case Hedge: return "Živý plot";
    case Flowers: return "Záhony";
    case Brown: return "Hnědá (zeleň)";
    case Path: return "Cesty";
    case Stone: return "Zdivo";
    case Water: return "Voda";
    case Sand: return "Písek";
    case Play: return "Hřiště";
    case Leaves: return "Listí";
    case Area: return "Oblast zeleně";
    case Fitting: return "Doplňky";
    default: return "Zeleň";
  }
}

}  // namespace korvistyles

const std::vector<TKorviLevelLook>& KorviLevelLooks() {
  using namespace korvistyles;
  static const std::vector<TKorviLevelLook> looks = {
      {10, 3, Area, 1.6, true, 0, 0, 0},
      {20, 3, Slope, 0.6, true, 0, 0, 0},
      {30, 1, 0, 0, false, 0, 0, KorviDefTree},
      {40, 3, DarkGreen, 0.8, false, Green, 140, 0},
      {50, 1, 0, 0, false, 0, 0, KorviDefShrub},
      {60, 3, Olive, 0.8, false, Olive, 130, 0},
      {61, 3, Hedge, 1.0, false, Hedge, 200, 0},
      {62, 3, DarkGreen, 0.6, false, Green, 100, 0},
      {70, 3, Flowers, 0.8, false, Flowers, 150, 0},
      {73, 3, Olive, 0.6, false, Lawn, 120, 0},
      {80, 3, Green, 0.6, false, Lawn, 200, 0},
      {90, 3, Green, 0.6, true, Lawn, 90, 0},
      {100, 1, 0, 0, false, 0, 0, KorviDefFitting},
      {111, 3, Stone, 0.6, false, Path, 200, 0},
      {112, 3, Stone, 0.8, false, Stone, 160, 0},
      {113, 3, Brown, 0.6, false, Play, 180, 0},
      {114, 3, Water, 0.8, false, Water, 200, 0},
      {115, 2, Stone, 2.0, false, 0, 0, 0},
      {116, 2, Black, 0.8, true, 0, 0, 0},
      {117, 3, Black, 0.8, false, Stone, 200, 0},
      {118, 3, Water, 0.6, true, 0, 0, 0},
      {122, 1, 0, 0, false, 0, 0, KorviDefFitting},
      {123, 1, 0, 0, false, 0, 0, KorviDefFitting},
      {124, 1, 0, 0, false, 0, 0, KorviDefFitting},
      {126, 1, 0, 0, false, 0, 0, KorviDefFelledTree},
      {130, 3, Brown, 0.6, false, Sand, 220, 0},
      {140, 2, Green, 2.4, false, 0, 0, 0},
      {141, 3, Olive, 0.6, true, Lawn, 150, 0},
      {142, 3, Green, 0.8, false, CrownGreen, 90, 0},
      {150, 2, Leaves, 1.2, true, 0, 0, 0},
      {161, 3, Leaves, 0.6, false, Leaves, 120, 0},
  };
  return looks;
}

const TKorviLevelLook* KorviLevelLook(std::uint16_t Level) {
  for (const TKorviLevelLook& l : KorviLevelLooks())
    if (l.Level == Level) return &l;
  return nullptr;
}

std::vector<std::string> KorviLevelStyleNames(std::uint16_t Level) {
  std::vector<std::string> names{std::to_string(Level)};
  for (const TGrfAppLevelRec& r : KorviLevels())
    if (r.Number == Level && !r.Style.empty() && r.Style != names.front()) names.push_back(r.Style);
  return names;
}

namespace korvistyles {

// The palette index of a colour, added to the palette when it has none.
TPaletteColor ColourIndex(INVPalette& Palette, TARGB Colour, bool& Changed) {
  const int i = Palette.ColorIndex(Colour);
  if (i >= 0) return static_cast<TPaletteColor>(i);
  Changed = true;
  return static_cast<TPaletteColor>(Palette.ColorAdd(Colour, ColourName(Colour)));
}

// The labels in map units, so that they grow and shrink with the map as the drawing does: the
// area's name large, the kinds' measures and numbers small, centred in areas, below points and
// above lines.
TTextCfg LabelLook(const TKorviLevelLook& L, INVPalette& Palette, bool& PaletteChanged) {
  TTextCfg t = DefaultLabelDisplay();
  t.FontName = "Arial";
  t.MoveY = 0;
  if (L.Level == 10) {
    t.Height = TMapSize{4.0, muMeter};
    t.FontStyles = 1;  // bold
    t.Color = ColourIndex(Palette, Area, PaletteChanged);
  } else {
    t.Height = TMapSize{L.Kind == 1 ? 0.8 : 1.2, muMeter};
    t.Color = ColourIndex(Palette, L.Kind == 1 ? DarkGreen : Black, PaletteChanged);
  }
  if (L.Kind == 1) {
    t.Justification = TJustification{jhCenter, jvTop};
    t.MoveX = 0.8;
  } else if (L.Kind == 2) {
    // A line's measure stands just above it, so that the text does not hide the line it names
    // (drawn along the line, when the file draws labels so, it stands above it the same way).
    t.Justification = TJustification{jhCenter, jvBottom};
    t.MoveX = -0.3;
  } else {
    t.Justification = TJustification{jhCenter, jvCenter};
    t.MoveX = 0;
  }
  return t;
}

Ref<IGrfObject> Sample(const TKorviLevelLook& L, INVPalette& Palette, bool& PaletteChanged) {
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(L.Kind));
  if (!obj) return nullptr;
  obj->SetLabelDisplay(LabelLook(L, Palette, PaletteChanged));
  if (L.Kind == 1) {
    Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(obj);
    TPointDisplayRec d = PointDisplayDefault();
    d.DefLink.clear();
    d.DefNumber = L.PointDef;
    d.Units = muMeter;
    d.ZoomWidth = d.ZoomHeight = 1;
    p->SetPointDisplay(d);
  } else if (L.Kind == 2) {
    Ref<IObjLineDisplay> line = QueryInterface<IObjLineDisplay>(obj);
    TLineDisplayRec d = LineDisplayDefault();
    d.LineMode = dmStandard;
    d.LineDashStyle = L.Dashed ? dsDash : dsSolid;
    d.LineWidth = TMapSize{L.LineWidth, muPoint};
    d.LineColor = ColourIndex(Palette, L.Line, PaletteChanged);
    d.LineOpacity = 255;
    line->SetDisplayRec(d);
  } else {
    Ref<IObjAreaDisplay> area = QueryInterface<IObjAreaDisplay>(obj);
    TAreaDisplayRec d = DefaultAreaDisplay();
    d.OutlineMode = dmStandard;
    d.OutlineDashStyle = L.Dashed ? dsDash : dsSolid;
    d.OutlineWidth = TMapSize{L.LineWidth, muPoint};
    d.OutlineColor = ColourIndex(Palette, L.Line, PaletteChanged);
    d.OutlineOpacity = 255;
    if (L.Fill != 0) {
      d.FillingMode = dmStandard;
      d.FillingHatchStyle = hsSolid;
      d.FillingFgColor = ColourIndex(Palette, L.Fill, PaletteChanged);
      d.FillingFgOpacity = L.FillOpacity;
    } else {
      d.FillingMode = dmNone;
    }
    area->SetAreaDisplay(d);
  }
  return obj;
}

// A circle of the definition, around its origin, offset by (DY, DX) metres.
Ref<IGrfObject> Circle(double Radius, TPaletteColor Line, double Width, TPaletteColor Fill, TOpacity FillOpacity,
                       double DY = 0, double DX = 0) {
  Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(CreateMapObjectByKind(5));
  e->SetOrigin(TMapCoordF{PointDefOrigin.Y + DY, PointDefOrigin.X + DX});
  e->SetAxisA(Radius);
  e->SetAxisB(Radius);
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.OutlineMode = dmStandard;
  d.OutlineWidth = TMapSize{Width, muPoint};
  d.OutlineColor = Line;
  d.FillingMode = FillOpacity > 0 ? dmStandard : dmNone;
  d.FillingHatchStyle = hsSolid;
  d.FillingFgColor = Fill;
  d.FillingFgOpacity = FillOpacity;
  e->SetAreaDisplay(d);
  e->SetDefinition(gdPointDef);
  return e;
}

Ref<IGrfObject> Stroke(const TMapCoordF& A, const TMapCoordF& B, TPaletteColor Colour, double Width) {
  Ref<IGrfLine> l = QueryInterface<IGrfLine>(CreateMapObjectByKind(2));
  l->ElementAdd(TDynCoordFArray{TMapCoordF{PointDefOrigin.Y + A.Y, PointDefOrigin.X + A.X},
                                TMapCoordF{PointDefOrigin.Y + B.Y, PointDefOrigin.X + B.X}});
  TLineDisplayRec d = LineDisplayDefault();
  d.LineWidth = TMapSize{Width, muPoint};
  d.LineColor = Colour;
  l->SetDisplayRec(d);
  l->SetDefinition(gdPointDef);
  return l;
}

Ref<INVPointDef> PointDef(std::int32_t Number, INVPalette& Palette, bool& PaletteChanged) {
  Ref<INVPointDef> def = QueryInterface<INVPointDef>(CreateMapObjectByKind(134));
  def->SetIdt(TGrfIdt::Make(134, 0, 0, Number));
  auto c = [&](TARGB Colour) { return ColourIndex(Palette, Colour, PaletteChanged); };
  switch (Number) {
    case KorviDefTree:
      // The crown first, so that the trunk's mark lies over it; the crown's radius is the
      // point's "Polomer" (a tree without one shows a crown of 1 m).
      def->PutName("Solitérní strom");
      def->ObjectAdd(Circle(1.0, c(DarkGreen), 0.8, c(CrownGreen), 110));
      def->ObjectAdd(Circle(0.35, c(DarkGreen), 0.6, c(DarkGreen), 255));
      def->SetParameter("Polomer", TPointParamDef{TPointParamItem{0, akArcAxisA}, TPointParamItem{0, akArcAxisB}});
      break;
    case KorviDefFelledTree:
      def->PutName("Kácený strom");
      def->ObjectAdd(Circle(0.6, c(Felled), 1.0, c(Felled), 60));
      def->ObjectAdd(Stroke(TMapCoordF{-0.6, -0.6}, TMapCoordF{0.6, 0.6}, c(Felled), 1.2));
      def->ObjectAdd(Stroke(TMapCoordF{-0.6, 0.6}, TMapCoordF{0.6, -0.6}, c(Felled), 1.2));
      break;
    case KorviDefShrub:
      def->PutName("Solitérní keř");
      def->ObjectAdd(Circle(0.6, c(Olive), 0.8, c(Olive), 200));
      break;
    default:
      def->PutName("Technický prvek");
      def->ObjectAdd(Circle(0.4, c(Fitting), 0.8, c(Path), 255));
      break;
  }
  def->CalcBounds();
  return def;
}

bool Store(IGrfFile& File, const Ref<IMapObject>& Obj, bool Exists, std::string& Error) {
  const bool ok = Exists ? File.ObjectReplace(Obj, true) : File.ObjectInsert(Obj, true);
  if (!ok) Error = "Definice vzhledu zeleně nelze zapsat do souboru stylů!";
  return ok;
}

}  // namespace korvistyles

bool KorviWriteStyleDefinitions(IGrfFile& File, std::vector<TGrfKind>& Kinds, std::string& Error,
                                const std::function<void()>& BeforeWrite) {
  using namespace korvistyles;
  Kinds.clear();
  Error.clear();
  const TGrfIdt paletteIdt = TGrfIdt::Make(130, 0, 0, 0);
  const bool paletteExists = File.ObjectExists(paletteIdt);
  Ref<INVPalette> palette;
  if (paletteExists) palette = QueryInterface<INVPalette>(File.ObjectRead(paletteIdt));
  bool paletteChanged = false;
  if (!palette) {
    palette = QueryInterface<INVPalette>(CreateMapObjectByKind(130));
    palette->LoadDefault();
    palette->SetIdt(paletteIdt);
    paletteChanged = true;
  }

  const TGrfIdt stylesIdt = TGrfIdt::Make(132, 0, 0, 0);
  const bool stylesExist = File.ObjectExists(stylesIdt);
  Ref<INVStyles> styles;
  if (stylesExist) styles = QueryInterface<INVStyles>(File.ObjectRead(stylesIdt));
  if (!styles) {
    styles = QueryInterface<INVStyles>(CreateMapObjectByKind(132));
    styles->SetIdt(stylesIdt);
  }
  bool stylesChanged = !stylesExist;
  std::vector<Ref<INVPointDef>> defs;
  std::vector<bool> defExists;
  for (const TKorviLevelLook& look : KorviLevelLooks()) {
    for (const std::string& name : KorviLevelStyleNames(look.Level)) {
      if (styles->StyleExists(name, look.Kind)) continue;
      Ref<IGrfObject> sample = Sample(look, *palette, paletteChanged);
      if (!sample) continue;
      std::string caption = std::to_string(look.Level);
      for (const TGrfAppLevelRec& r : KorviLevels())
        if (r.Number == look.Level) caption = r.Name;
      styles->StyleWrite(name, caption, sample);
      stylesChanged = true;
    }
    if (look.PointDef == 0) continue;
    bool known = false;
    for (const Ref<INVPointDef>& d : defs) known = known || d->Number() == look.PointDef;
    if (known) continue;
    const TGrfIdt defIdt = TGrfIdt::Make(134, 0, 0, look.PointDef);
    if (File.ObjectExists(defIdt)) continue;
    defs.push_back(PointDef(look.PointDef, *palette, paletteChanged));
  }
  if ((paletteChanged || stylesChanged || !defs.empty()) && BeforeWrite) BeforeWrite();
  // The palette first: the styles and definitions name its colours.
  if (paletteChanged) {
    if (!Store(File, palette, paletteExists, Error)) return false;
    Kinds.push_back(130);
  }
  if (stylesChanged) {
    if (!Store(File, styles, stylesExist, Error)) return false;
    Kinds.push_back(132);
  }
  for (const Ref<INVPointDef>& d : defs)
    if (!Store(File, d, false, Error)) return false;
  if (!defs.empty()) Kinds.push_back(134);
  return true;
}

}  // namespace korvi
