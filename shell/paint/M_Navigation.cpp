#include "shell/paint/M_Navigation.h"

#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapProjection.h"

namespace korvi {

TTransformation ViewCornerFrame(IMapProjection* Projection) {
  const TMapCoordF c = Projection->Center();
  TTransformation t;
  t.Null();
  t.Move(c);
  t.Rotation(c, -Projection->Rotation());
  t.Zoom(c, 0.5, 0.5);
  return t;
}

namespace {

TNavigationPosition NavigationPositionOf(std::uint8_t V, TNavigationPosition Default) {
  return V <= npRightBottom ? static_cast<TNavigationPosition>(V) : Default;
}

}  // namespace

TMapCoordF TNavigationMgr::RoseCentre(IMapProjection* Projection) const {
  const double s = Projection->MapSize(FCfg.RoseSize);
  const double vw = Projection->ViewWidth(), vh = Projection->ViewHeight();
  const bool left = FCfg.RosePosition == npLeftTop || FCfg.RosePosition == npLeftBottom;
  const bool top = FCfg.RosePosition == npLeftTop || FCfg.RosePosition == npRightTop;
  const double y = left ? vw - 1.5 * s : 1.5 * s - vw;
  const double x = top ? 1.5 * s - vh : vh - 1.5 * s;
  return ViewCornerFrame(Projection).T(y, x);
}

double TNavigationMgr::RoseTopRightReach(int WinID, IMapProjection* Projection) const {
  if (!Projection || !GetRoseDraw(WinID) || FCfg.RosePosition != npRightTop) return 0;
  return 1.5 * Projection->PixelSize(FCfg.RoseSize);
}

TMapCoordF TNavigationMgr::ScaleAnchor(IMapProjection* Projection) const {
  const double h = Projection->MapSize(FCfg.ScaleHeight), w = Projection->MapSize(FCfg.ScaleWidth);
  const double vw = Projection->ViewWidth(), vh = Projection->ViewHeight();
  const bool left = FCfg.ScalePosition == npLeftTop || FCfg.ScalePosition == npLeftBottom;
  const bool top = FCfg.ScalePosition == npLeftTop || FCfg.ScalePosition == npRightTop;
  const double y = left ? vw - 0.5 * h - 2 * w : 0.5 * h - vw;
  const double x = top ? 0.5 * h - vh : vh - 2 * h;
  return ViewCornerFrame(Projection).T(y, x);
}

void TNavigationMgr::Draw(int WinID, IMapCanvas* MC) {
  if (!MC) return;
  Ref<IMapProjection> p = MC->Projection();
  if (GetRoseDraw(WinID))
    DrawNorthArrow(MC, RoseCentre(p.get()), FCfg.RoseNorth, FCfg.RoseSize, FCfg.RosePenWidth, FCfg.RoseShadeOpacity);
  if (GetScaleDraw(WinID))
    DrawScale(MC, muMeter, ScaleAnchor(p.get()), FCfg.ScaleWidth, FCfg.ScaleHeight, FCfg.ScalePenWidth,
              FCfg.ScaleFontSize, FCfg.ScaleShadeOpacity);
}

bool TNavigationMgr::TreeValue(const std::string& Tag, int WinID) const {
  if (Tag == "Rose") return GetRoseDraw(WinID);
  if (Tag == "Scale") return GetScaleDraw(WinID);
  return false;
}

void TNavigationMgr::SetTreeValue(const std::string& Tag, int WinID, bool Value) {
  if (WinID < 0 || WinID > 3) return;
  if (Tag == "Rose")
    FCfg.RoseDraw[WinID] = Value;
  else if (Tag == "Scale")
    FCfg.ScaleDraw[WinID] = Value;
  else
    return;
  if (FHost) FHost->RepaintOverlays();
}

void TNavigationMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TNavigationCfgRec d;
  const std::string rose = Section + "\\Rose", scale = Section + "\\Scale";
  FCfg.RoseDraw = Cfg.ReadMapWindowCheck(rose, "Draw", true);
  FCfg.RosePosition = NavigationPositionOf(Cfg.ReadByte(rose, "Position", d.RosePosition), d.RosePosition);
  const std::uint8_t north = Cfg.ReadByte(rose, "North", d.RoseNorth);
  FCfg.RoseNorth = north <= rnAstronomical ? static_cast<TRoseNorth>(north) : d.RoseNorth;
  FCfg.RoseSize = Cfg.ReadMapSize(rose, "Size", d.RoseSize);
  FCfg.RosePenWidth = Cfg.ReadMapSize(rose, "PenWidth", d.RosePenWidth);
  FCfg.RoseShadeOpacity = Cfg.ReadByte(rose, "ShadeOpacity", d.RoseShadeOpacity);
  FCfg.ScaleDraw = Cfg.ReadMapWindowCheck(scale, "Draw", true);
  FCfg.ScalePosition = NavigationPositionOf(Cfg.ReadByte(scale, "Position", d.ScalePosition), d.ScalePosition);
  FCfg.ScaleWidth = Cfg.ReadMapSize(scale, "Width", d.ScaleWidth);
  FCfg.ScaleHeight = Cfg.ReadMapSize(scale, "Height", d.ScaleHeight);
  FCfg.ScalePenWidth = Cfg.ReadMapSize(scale, "PenWidth", d.ScalePenWidth);
  FCfg.ScaleFontSize = Cfg.ReadMapSize(scale, "FontSize", d.ScaleFontSize);
  FCfg.ScaleShadeOpacity = Cfg.ReadByte(scale, "ShadeOpacity", d.ScaleShadeOpacity);
}

void TNavigationMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::string rose = Section + "\\Rose", scale = Section + "\\Scale";
  Cfg.WriteMapWindowCheck(rose, "Draw", FCfg.RoseDraw);
  Cfg.WriteByte(rose, "Position", FCfg.RosePosition);
  Cfg.WriteByte(rose, "North", FCfg.RoseNorth);
  Cfg.WriteMapSize(rose, "Size", FCfg.RoseSize);
  Cfg.WriteMapSize(rose, "PenWidth", FCfg.RosePenWidth);
  Cfg.WriteByte(rose, "ShadeOpacity", FCfg.RoseShadeOpacity);
  Cfg.WriteMapWindowCheck(scale, "Draw", FCfg.ScaleDraw);
  Cfg.WriteByte(scale, "Position", FCfg.ScalePosition);
  Cfg.WriteMapSize(scale, "Width", FCfg.ScaleWidth);
  Cfg.WriteMapSize(scale, "Height", FCfg.ScaleHeight);
  Cfg.WriteMapSize(scale, "PenWidth", FCfg.ScalePenWidth);
  Cfg.WriteMapSize(scale, "FontSize", FCfg.ScaleFontSize);
  Cfg.WriteByte(scale, "ShadeOpacity", FCfg.ScaleShadeOpacity);
}

void TNavigationMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                           const std::string& Description) {
  const ICfgUniFrame::Strings positions(std::begin(NavigationPositionText), std::end(NavigationPositionText));
  Cfg->RegisterFrame(Section + "\\Rose", Description + "\\Mapová růžice", "Mapová růžice",
                     TOnActivateCfgUniFrame([positions](ICfgUniFrame* F) {
                       const TNavigationCfgRec d;
                       F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
                       F->Combo(1, 0, "Position", "Umístění", "", positions, 140, d.RosePosition);
                       F->Combo(2, 0, "North", "Mapový sever", "", {RoseNorthText[0], RoseNorthText[1]}, 140,
                                d.RoseNorth);
                       F->MapSize(3, 0, "Size", "Velikost", "", msrPositive, d.RoseSize);
                       F->MapSize(4, 0, "PenWidth", "Šířka čáry", "", msrPositive, d.RosePenWidth);
                       F->Opacity(5, 0, "ShadeOpacity", "Podbílení", "", d.RoseShadeOpacity);
                     }));
  Cfg->RegisterFrame(Section + "\\Scale", Description + "\\Měřítko", "Měřítko",
                     TOnActivateCfgUniFrame([positions](ICfgUniFrame* F) {
                       const TNavigationCfgRec d;
                       F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
                       F->Combo(1, 0, "Position", "Umístění", "", positions, 140, d.ScalePosition);
                       F->MapSize(2, 0, "Width", "Šířka", "", msrPositive, d.ScaleWidth);
                       F->MapSize(3, 0, "Height", "Výška", "", msrPositive, d.ScaleHeight);
                       F->MapSize(4, 0, "PenWidth", "Šířka čáry", "", msrPositive, d.ScalePenWidth);
                       F->MapSize(5, 0, "FontSize", "Velikost písma", "", msrPositive, d.ScaleFontSize);
                       F->Opacity(6, 0, "ShadeOpacity", "Podbílení", "", d.ScaleShadeOpacity);
                     }));
}

}  // namespace korvi
