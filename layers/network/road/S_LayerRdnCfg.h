#pragma once
// The drawing and identification settings of the road network layer: per map window whether the
// layer, its road laps (lines, labels, stationing, arrows) and junctions (symbols, labels) are
// drawn and identified, their scale ranges, the arrows' size, the render quality, and the display
// attributes of road-lap lines by road class, of junction symbols by junction character and of the
// three kinds of labels. Loaded and saved under the layer's section of the configuration.

#include <array>
#include <cstdint>
#include <string>

#include "config/T_ldItem.h"
#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/network/road/T_LayerRdn.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

struct TLayerRdnCfgRec {
  TLayerRenderQuality RenderQuality = lrqCommon;
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
  TWindowCheck RoadLapDraw{true, true, true, true};
  TWindowCheck RoadLapIdent{true, true, true, true};
  TWindowCheck RoadLapLineDraw{true, true, true, true};
  TWindowCheck RoadLapLabelDraw{true, true, true, true};
  TWindowCheck RoadLapStatDraw{true, true, true, true};
  TWindowCheck RoadLapArrowDraw{true, true, true, true};
  TMapScaleRange RoadLapLineScaleRange{0, 0};  // a maximum of 0: no upper limit
  TMapScaleRange RoadLapLabelScaleRange{0, 100000};
  TMapSize RoadLapArrowSize{10, muDynamic};
  TWindowCheck JunctionDraw{true, true, true, true};
  TWindowCheck JunctionIdent{true, true, true, true};
  TWindowCheck JunctionSymbolDraw{true, true, true, true};
  TWindowCheck JunctionLabelDraw{false, false, false, false};
  TMapScaleRange JunctionSymbolScaleRange{0, 100000};
  TMapScaleRange JunctionLabelScaleRange{0, 50000};
};
inline const TLayerRdnCfgRec DefaultLayerRdnCfg{};

// The factory displays of road-lap lines by class, of junction symbols by character, and of the
// road-lap, stationing and junction labels.
TLineCfg DefaultRoadlapLine(int RoadClass);
TPointCfg DefaultJunctionSymbol(int JunctionCharacter);
TTextCfg DefaultRoadlapLabel();
TTextCfg DefaultRoadlapStat();
TTextCfg DefaultJunctionLabel();

class ILayerRdnCfg : public virtual ILayerConfig {
public:
  virtual Ref<IObjPointCfg> GetJunctionDisplay(TJunctionCharacter JunctionCharacter) = 0;
  virtual bool GetJunctionDraw(int WinID) = 0;
  virtual bool GetJunctionIdent(int WinID) = 0;
  virtual bool GetJunctionSymbolDraw(int WinID) = 0;
  virtual Ref<IObjTextCfg> JunctionLabelDisplay() = 0;
  virtual bool GetJunctionLabelDraw(int WinID) = 0;
  virtual TMapScaleRange JunctionLabelScaleRange() = 0;
  virtual TMapScaleRange JunctionSymbolScaleRange() = 0;
  virtual bool GetRoadlapDraw(int WinID) = 0;
  virtual bool GetRoadlapIdent(int WinID) = 0;
  virtual bool GetRoadlapLineDraw(int WinID) = 0;
  virtual TMapScaleRange RoadlapLineScaleRange() = 0;
  virtual Ref<IObjTextCfg> RoadlapStatDisplay() = 0;
  virtual bool GetRoadlapStatDraw(int WinID) = 0;
  virtual bool GetRoadlapArrowDraw(int WinID) = 0;
  virtual Ref<IObjTextCfg> RoadlapLabelDisplay() = 0;
  virtual bool GetRoadlapLabelDraw(int WinID) = 0;
  virtual TMapScaleRange RoadlapLabelScaleRange() = 0;
  virtual Ref<IObjLineCfg> GetRoadlapDisplay(TRoadClass RoadClass) = 0;
  virtual TMapSize RoadlapRoadLapArrowSize() = 0;
};

class TLayerRdnCfg : public TLayerConfig, public virtual ILayerRdnCfg {
public:
  TLayerRdnCfg();

  const TLayerRdnCfgRec& Cfg() const { return FCfg; }
  void SetCfg(const TLayerRdnCfgRec& Value) { FCfg = Value; }

  bool GetDraw(int WinID) override { return FCfg.Draw[Win(WinID)]; }
  void SetDraw(int WinID, bool Value) override { FCfg.Draw[Win(WinID)] = Value; }
  bool GetIdent(int WinID) override { return FCfg.Ident[Win(WinID)]; }
  void SetIdent(int WinID, bool Value) override { FCfg.Ident[Win(WinID)] = Value; }
  TLayerRenderQuality RenderQuality() override { return FCfg.RenderQuality; }
  // Road-lap lines drawn with it carry arrows and stationing marks every 500 m and labels every
  // 5000 m, the marks in the stationing display.
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  // The displays of the unknown class and character are read but never saved nor offered on a
  // page: they keep what an earlier configuration stored, or the factory default.
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinID, bool Value);

  Ref<IObjPointCfg> GetJunctionDisplay(TJunctionCharacter JunctionCharacter) override {
    return FJunctionDisplay[Character(JunctionCharacter)];
  }
  bool GetJunctionDraw(int WinID) override { return FCfg.JunctionDraw[Win(WinID)]; }
  bool GetJunctionIdent(int WinID) override { return FCfg.JunctionIdent[Win(WinID)]; }
  bool GetJunctionSymbolDraw(int WinID) override { return FCfg.JunctionSymbolDraw[Win(WinID)]; }
  Ref<IObjTextCfg> JunctionLabelDisplay() override { return FJunctionLabelDisplay; }
  bool GetJunctionLabelDraw(int WinID) override { return FCfg.JunctionLabelDraw[Win(WinID)]; }
  TMapScaleRange JunctionLabelScaleRange() override { return FCfg.JunctionLabelScaleRange; }
  TMapScaleRange JunctionSymbolScaleRange() override { return FCfg.JunctionSymbolScaleRange; }
  bool GetRoadlapDraw(int WinID) override { return FCfg.RoadLapDraw[Win(WinID)]; }
  bool GetRoadlapIdent(int WinID) override { return FCfg.RoadLapIdent[Win(WinID)]; }
  bool GetRoadlapLineDraw(int WinID) override { return FCfg.RoadLapLineDraw[Win(WinID)]; }
  TMapScaleRange RoadlapLineScaleRange() override { return FCfg.RoadLapLineScaleRange; }
  Ref<IObjTextCfg> RoadlapStatDisplay() override { return FRoadlapStatDisplay; }
  bool GetRoadlapStatDraw(int WinID) override { return FCfg.RoadLapStatDraw[Win(WinID)]; }
  bool GetRoadlapArrowDraw(int WinID) override { return FCfg.RoadLapArrowDraw[Win(WinID)]; }
  Ref<IObjTextCfg> RoadlapLabelDisplay() override { return FRoadlapLabelDisplay; }
  bool GetRoadlapLabelDraw(int WinID) override { return FCfg.RoadLapLabelDraw[Win(WinID)]; }
  TMapScaleRange RoadlapLabelScaleRange() override { return FCfg.RoadLapLabelScaleRange; }
  Ref<IObjLineCfg> GetRoadlapDisplay(TRoadClass RoadClass) override {
    return FRoadlapDisplay[RoadClass < RoadClassCount ? std::size_t(RoadClass) : 0];
  }
  TMapSize RoadlapRoadLapArrowSize() override { return FCfg.RoadLapArrowSize; }

private:
  // A window number outside 0..3 reads the first window's setting.
  static std::size_t Win(int WinID) { return WinID >= 0 && WinID < 4 ? std::size_t(WinID) : 0; }
  // A character past the list (a foreign byte) is shown as an unknown one.
  static std::size_t Character(int C) { return C >= 0 && C < JunctionCharacterCount ? std::size_t(C) : 0; }
  TWindowCheck* WdaSwitch(TWdaActionType ActionType, const std::string& Name);
  TLayerRdnCfgRec FCfg;
  std::array<Ref<TObjLineCfg>, RoadClassCount> FRoadlapDisplay;
  Ref<TObjTextCfg> FRoadlapLabelDisplay, FRoadlapStatDisplay;
  std::array<Ref<TObjPointCfg>, JunctionCharacterCount> FJunctionDisplay;
  Ref<TObjTextCfg> FJunctionLabelDisplay;
};

}  // namespace korvi
