#pragma once
// The north rose and the graphic scale bar in a corner of every map window: whether, where and
// how large they are drawn (the marks themselves are the canvas routines').

#include <cstdint>
#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/T_MapCanvas.h"
#include "shell/paint/I_PaintHost.h"

namespace korvi {

enum TNavigationPosition : std::uint8_t { npLeftTop, npRightTop, npLeftBottom, npRightBottom };
inline constexpr const char* NavigationPositionText[] = {"vlevo nahoře", "vpravo nahoře", "vlevo dole",
                                                         "vpravo dole"};
// The national grid's north (decreasing X) or the geographic north.
enum TRoseNorth : std::uint8_t { rnJTSK, rnAstronomical };
inline constexpr const char* RoseNorthText[] = {"Osa JTSK", "Astronomický sever"};

struct TNavigationCfgRec {
  TWindowCheck RoseDraw{true, true, true, true};
  TNavigationPosition RosePosition = npRightTop;
  TRoseNorth RoseNorth = rnJTSK;
  TMapSize RoseSize{60, muPoint};
  TMapSize RosePenWidth{1, muPoint};
  std::uint8_t RoseShadeOpacity = 128;
  TWindowCheck ScaleDraw{true, true, true, true};
  TNavigationPosition ScalePosition = npRightBottom;
  TMapSize ScaleWidth{120, muPoint};
  TMapSize ScaleHeight{30, muPoint};
  TMapSize ScalePenWidth{1, muPoint};
  TMapSize ScaleFontSize{8, muPoint};
  std::uint8_t ScaleShadeOpacity = 128;
};

// The frame of a view's corners: a pair (y, x) relative to the view centre, unrotated and at half
// scale, so that y = ViewWidth is the left edge and x = -ViewHeight the top edge.
TTransformation ViewCornerFrame(IMapProjection* Projection);

// What the map window's overlay pass calls.
class INavigationMgr : public virtual IInterface {
public:
  virtual void Draw(int WinID, IMapCanvas* MC) = 0;
};

class TNavigationMgr : public virtual INavigationMgr, public virtual TInterfacedObject {
public:
  explicit TNavigationMgr(Ref<IPaintHost> Host = nullptr) : FHost(std::move(Host)) {}

  bool GetRoseDraw(int WinID) const { return WinID >= 0 && WinID < 4 && FCfg.RoseDraw[WinID]; }
  bool GetScaleDraw(int WinID) const { return WinID >= 0 && WinID < 4 && FCfg.ScaleDraw[WinID]; }
  const TNavigationCfgRec& Cfg() const { return FCfg; }
  // The settings page writes the record.
  void SetCfg(const TNavigationCfgRec& Value) { FCfg = Value; }

  // Loads and saves the sub-sections "Rose" and "Scale" of Section.
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  // The pages of the rose and the scale bar below Description.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  // The rose, then the scale bar, where the window's switches allow.
  void Draw(int WinID, IMapCanvas* MC) override;

  // The rose's centre and the scale bar's anchor in the view of Projection.
  TMapCoordF RoseCentre(IMapProjection* Projection) const;
  // In pixels, how far from the window's right edge the rose reaches where it is drawn in the top
  // right corner of window WinID (its square of three halves of its size); 0 elsewhere.
  double RoseTopRightReach(int WinID, IMapProjection* Projection) const;
  TMapCoordF ScaleAnchor(IMapProjection* Projection) const;

  // The display tree's switches (tag "Rose" or "Scale"): set and repaint every overlay.
  bool TreeValue(const std::string& Tag, int WinID) const;
  void SetTreeValue(const std::string& Tag, int WinID, bool Value);

private:
  Ref<IPaintHost> FHost;
  TNavigationCfgRec FCfg;
};

}  // namespace korvi
