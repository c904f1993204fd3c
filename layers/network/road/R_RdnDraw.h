#pragma once
// What the road network's drawing and identification decide before they touch an element: the
// pile levels a window reads, whether a group (level and element kind) is taken at the view's
// scale, whether a road-lap label fits its lap, and whether a label would stand upside down.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/network/road/S_LayerRdnCfg.h"
#include "objects/I_PileElement.h"

namespace korvi {

// Min <= Scale and (Max = 0 or Scale <= Max).
bool RdnScaleIn(const TMapScaleRange& Range, double Scale);
// Drawing reads 4 (stationing) and 1 (road laps) while the laps are drawn in the window, then 3
// (junctions) while junctions are.
std::vector<std::uint16_t> RdnDrawLevels(ILayerRdnCfg& Cfg, int WinID);
// Identification reads 3 while junctions are identified, then 1 and 4 while road laps are.
std::vector<std::uint16_t> RdnIdentLevels(ILayerRdnCfg& Cfg, int WinID);
// Level 1 lines and arrows by the lap line switch and range, level 1 texts by the label switch
// and range, level 3 points and texts by the junction symbol and label switches, level 4 always;
// any other group too (it is read as the store has it).
bool RdnAcceptGroup(ILayerRdnCfg& Cfg, int WinID, double Scale, std::uint16_t Level, TPileKind Kind);
// A road-lap label of that many characters and height (metres) fits its lap when its estimated
// width, 0.7 of the height per character, is not above Temp1 × 1000.
bool RdnLabelFits(std::size_t Characters, double HeightMetres, double Temp1);
// Whether the label's angle plus a right angle plus the view's rotation, brought into [0, 2π), is
// beyond π: such a label is turned by π to read upright.
bool RdnLabelTurns(double Angle, double ViewRotation);

}  // namespace korvi
