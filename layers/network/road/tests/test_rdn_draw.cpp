// The road network's decisions before drawing: the levels each window reads for drawing and for
// identification, the groups taken at a scale, labels too long for their lap, and upside-down
// labels at the edge of half a turn.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layers/network/road/R_RdnDraw.h"

namespace korvi {
namespace {

using TLevels = std::vector<std::uint16_t>;

TEST(RdnDraw, LevelsFollowTheWindowSwitches) {
  const struct {
    bool LapDraw, JunctionDraw, LapIdent, JunctionIdent;
    TLevels Draw, Ident;
  } cases[] = {
      {true, true, true, true, {4, 1, 3}, {3, 1, 4}},
      {false, true, true, false, {3}, {1, 4}},
      {true, false, false, true, {4, 1}, {3}},
      {false, false, false, false, {}, {}},
  };
  for (const auto& c : cases) {
    TLayerRdnCfg cfg;
    TLayerRdnCfgRec r = cfg.Cfg();
    r.RoadLapDraw[1] = c.LapDraw;
    r.JunctionDraw[1] = c.JunctionDraw;
    r.RoadLapIdent[1] = c.LapIdent;
    r.JunctionIdent[1] = c.JunctionIdent;
    cfg.SetCfg(r);
    EXPECT_EQ(RdnDrawLevels(cfg, 1), c.Draw) << c.LapDraw << c.JunctionDraw;
    EXPECT_EQ(RdnIdentLevels(cfg, 1), c.Ident) << c.LapIdent << c.JunctionIdent;
    // The other windows keep their own switches.
    EXPECT_EQ(RdnDrawLevels(cfg, 0), (TLevels{4, 1, 3}));
  }
}

TEST(RdnDraw, GroupsAreTakenBySwitchAndScale) {
  TLayerRdnCfg cfg;
  TLayerRdnCfgRec r = cfg.Cfg();
  r.RoadLapLabelScaleRange = {1000, 10000};
  r.JunctionLabelDraw[0] = true;
  r.JunctionSymbolDraw[2] = false;
  r.RoadLapLineDraw[3] = false;
  cfg.SetCfg(r);
  const struct {
    int Win;
    double Scale;
    std::uint16_t Level;
    TPileKind Kind;
    bool Accept;
  } cases[] = {
      // The default line range 0 to 0 has no upper limit.
      {0, 1, 1, pkLine, true},          {0, 5e6, 1, pkLine, true},       {0, 5e6, 1, pkPoint, true},
      {3, 500, 1, pkLine, false},        {3, 500, 1, pkPoint, false},     // arrows follow the line switch
      {0, 999, 1, pkText, false},        {0, 1000, 1, pkText, true},      {0, 10000, 1, pkText, true},
      {0, 10001, 1, pkText, false},      {3, 5000, 1, pkText, true},
      {0, 5e6, 3, pkPoint, true},        {2, 500, 3, pkPoint, false},     // junctions: switches only
      {0, 5e6, 3, pkText, true},         {1, 500, 3, pkText, false},      // labels off by default
      {2, 5e6, 4, pkText, true},         {0, 1, 2, pkLine, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RdnAcceptGroup(cfg, c.Win, c.Scale, c.Level, c.Kind), c.Accept)
        << "window " << c.Win << " scale " << c.Scale << " level " << c.Level << " kind " << int(c.Kind);
  EXPECT_TRUE(RdnScaleIn({0, 0}, 1e9));
  EXPECT_FALSE(RdnScaleIn({10, 0}, 9.99));
}

TEST(RdnDraw, LabelsLongerThanTheirLapAndUpsideDown) {
  // 10 characters of 2 m: 14 m, against a lap of Temp1 × 1000 m.
  EXPECT_TRUE(RdnLabelFits(10, 2, 0.014)) << "exactly as wide is drawn";
  EXPECT_FALSE(RdnLabelFits(10, 2, 0.0139));
  EXPECT_TRUE(RdnLabelFits(0, 2, 0));
  EXPECT_FALSE(RdnLabelFits(1, 2, 0));

  constexpr double pi = std::numbers::pi;
  const struct {
    double Angle, Rotation;
    bool Turns;
  } cases[] = {
      {pi / 2, 0, false},               // exactly half a turn keeps its angle
      {pi / 2 + 1e-9, 0, true},         // just beyond it is turned
      {0, 0, false},                    {pi, 0, true},
      {0, pi / 2, false},               {0, pi / 2 + 1e-6, true},
      {-pi, 0, true},                   {3 * pi / 2, 0, false},   // a whole turn round
      {pi / 2 - 1e-9, 0, false},        {pi / 4, 2 * pi, false},  {pi / 4, 3 * pi, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RdnLabelTurns(c.Angle, c.Rotation), c.Turns) << c.Angle << " " << c.Rotation;
}

}  // namespace
}  // namespace korvi
