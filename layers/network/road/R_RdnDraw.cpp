#include "layers/network/road/R_RdnDraw.h"

#include <numbers>

#include "base/R_Geom.h"

namespace korvi {

bool RdnScaleIn(const TMapScaleRange& Range, double Scale) {
  return Range.Min <= Scale && (Range.Max == 0 || Scale <= Range.Max);
}

std::vector<std::uint16_t> RdnDrawLevels(ILayerRdnCfg& Cfg, int WinID) {
  std::vector<std::uint16_t> levels;
  if (Cfg.GetRoadlapDraw(WinID)) levels.insert(levels.end(), {4, 1});
  if (Cfg.GetJunctionDraw(WinID)) levels.push_back(3);
  return levels;
}

std::vector<std::uint16_t> RdnIdentLevels(ILayerRdnCfg& Cfg, int WinID) {
  std::vector<std::uint16_t> levels;
  if (Cfg.GetJunctionIdent(WinID)) levels.push_back(3);
  if (Cfg.GetRoadlapIdent(WinID)) levels.insert(levels.end(), {1, 4});
  return levels;
}

bool RdnAcceptGroup(ILayerRdnCfg& Cfg, int WinID, double Scale, std::uint16_t Level, TPileKind Kind) {
  if (Level == 1 && (Kind == pkLine || Kind == pkPoint))
    return Cfg.GetRoadlapLineDraw(WinID) && RdnScaleIn(Cfg.RoadlapLineScaleRange(), Scale);
  if (Level == 1 && Kind == pkText)
    return Cfg.GetRoadlapLabelDraw(WinID) && RdnScaleIn(Cfg.RoadlapLabelScaleRange(), Scale);
  if (Level == 3 && Kind == pkPoint) return Cfg.GetJunctionSymbolDraw(WinID);
  if (Level == 3 && Kind == pkText) return Cfg.GetJunctionLabelDraw(WinID);
  return true;
}

bool RdnLabelFits(std::size_t Characters, double HeightMetres, double Temp1) {
  return double(Characters) * 0.7 * HeightMetres <= Temp1 * 1000;
}

bool RdnLabelTurns(double Angle, double ViewRotation) {
  return NormalizeAngle(Angle + std::numbers::pi / 2 + ViewRotation) > std::numbers::pi;
}

}  // namespace korvi
