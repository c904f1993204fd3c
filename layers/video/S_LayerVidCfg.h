#pragma once
// The settings of the video passport layer: when the laps with video are drawn and identified,
// which manager is active, how they look, how the viewer behaves and how the position mark of the
// video mode looks and moves. Stored under the layer's section, with five settings pages.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/ObjPointCfg.h"
#include "objects/T_ObjLine.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

enum tVideoStyle : std::uint8_t { vsLine = 0, vsPoint = 1 };
enum TVideoViewerOperating : std::uint8_t { vvoApp = 0, vvoPlayer = 1 };
enum TStepUnits : std::uint8_t { suTime = 0, suFrame = 1 };

struct TVideoStep {
  std::uint32_t Count = 330;
  TStepUnits Units = suTime;
  friend bool operator==(const TVideoStep&, const TVideoStep&) = default;
};

struct TVideoViewer {
  TVideoViewerOperating Operating = vvoApp;
  bool WindowlessVideo = true;
  bool StretchToFit = false;
  bool AutoPlay = true;
  bool ContinuousVideoShifting = true;
  TVideoStep Step;
  bool ShowList = true;
  std::uint8_t ContraViewDateInterval = 3;
  std::int32_t ContraViewDistance = 15;
  friend bool operator==(const TVideoViewer&, const TVideoViewer&) = default;
};

struct TVidLineAtr {
  TMCDashStyle LineDashStyle = dsSolid;
  TMapSize LineWidth{2.0, muMeter};
  TPaletteColor LineColor = 30;
  TOpacity LineOpacity = 255;
  TMCLineCapStyle LineStartCap = lcTriangleArrow;
  TMCLineCapZoom LineStartCapZoom{lcwSmall, lchSmall};
  TMcLineCapShift LineStartCapShift = lcsInner;
  TMCLineCapStyle LineEndCap = lcTriangleArrow;
  TMCLineCapZoom LineEndCapZoom{lcwSmall, lchSmall};
  TMcLineCapShift LineEndCapShift = lcsInner;
  TMCDashCapStyle LineDashCap = dcFlat;
  bool LineDrawCap = false;
};

struct TVidPointAtr {
  std::int32_t DefNumber = 0;
  float XZoom = 1.0f;
  float YZoom = 1.0f;
};

struct tVideoAttribute {
  tVideoStyle Style = vsLine;
  bool DirectShow = false;
  bool AcceptFilter = false;
  TVidLineAtr LineAtr;
  TVidPointAtr PointAtr;
};

struct tLayerVidCfgRec {
  TMapScaleRange ScaleRange{0, 20000};
  TLayerRenderQuality RenderQuality = lrqCommon;
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
  std::string ActVidMgrName;
  TVideoViewer VideoViewer;
  tVideoAttribute VideoAttribute;
  bool AutoShiftView = false;
  std::int32_t MarkRefreshRate = 50;
};

// The factory record: every read takes its defaults from it, every page's reset restores it.
const tLayerVidCfgRec& LayerVidCfgDefault();
// The mark's symbol by default: the point definition 3, 3 dynamic units high, colour 36.
inline constexpr std::int32_t VidMarkDefNumberDefault = 3;
TPointCfg VidMarkPointDefault();

// The names of the point definitions of "VIDEO_DEF" in the database: (number, name) in reading
// order, a later definition of a number replacing the earlier one's name, empty names left out.
std::vector<std::pair<std::int32_t, std::string>> VidPointDefinitions(const std::string& Database);

// The position mark's symbol: the point settings plus the definition chosen by its position in
// the list of point definitions (what the settings store keeps).
class TVidObjPointCfg : public TObjPointCfg {
public:
  TVidObjPointCfg(const TPointCfg& Default, const std::string& Database);
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void ConfigurationActivated(ICfgUniFrame* UniFrame) override;
  std::int32_t DefNumber() const { return FDefNumber; }
  void SetDefNumber(std::int32_t Value) { FDefNumber = Value; }
  int IndexDefNumber() const { return FIndexDefNumber; }
  const std::vector<std::pair<std::int32_t, std::string>>& DefNames() const { return FDefNames; }

private:
  std::vector<std::pair<std::int32_t, std::string>> FDefNames;
  int FIndexDefNumber = -1;
  int FIndexDefNumberDefault = -1;
  std::int32_t FDefNumber = 0;
};

class TLayerVidCfg : public TLayerConfig {
public:
  TLayerVidCfg();
  // The database of the layer: the application-server client's unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabase = Value; }
  std::string DatabaseName() const;
  // Whether the layer shows a branch in the display tree: asked at the time of the call.
  void SetActiveManagerProbe(std::function<bool()> Probe) { FActiveProbe = std::move(Probe); }
  // Asked after loading: the layer refreshes its lap filter.
  void SetOnLoaded(std::function<void()> Value) { FOnLoaded = std::move(Value); }

  bool GetDraw(int WinID) override { return WinID >= 0 && WinID < 4 && FCfg.Draw[WinID]; }
  void SetDraw(int WinID, bool Value) override {
    if (WinID >= 0 && WinID < 4) FCfg.Draw[WinID] = Value;
  }
  bool GetIdent(int WinID) override { return WinID >= 0 && WinID < 4 && FCfg.Ident[WinID]; }
  void SetIdent(int WinID, bool Value) override {
    if (WinID >= 0 && WinID < 4) FCfg.Ident[WinID] = Value;
  }
  TLayerRenderQuality RenderQuality() override { return FCfg.RenderQuality; }
  // The palette and the link table come from the definition file and the table's link object.
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;
  bool WDALoadValue(TWdaActionType Action, int WinID);
  void WDASaveValue(TWdaActionType Action, int WinID, bool Value);

  const tLayerVidCfgRec& Record() const { return FCfg; }
  std::string ActVidMgrName() const { return FCfg.ActVidMgrName; }
  void SetActVidMgrName(const std::string& Value) { FCfg.ActVidMgrName = Value; }
  TVideoViewer VideoViewer() const { return FCfg.VideoViewer; }
  void SetVideoViewer(const TVideoViewer& Value) { FCfg.VideoViewer = Value; }
  tVideoAttribute VideoAttribute() const { return FCfg.VideoAttribute; }
  void SetVideoAttribute(const tVideoAttribute& Value) { FCfg.VideoAttribute = Value; }
  bool AutoShiftView() const { return FCfg.AutoShiftView; }
  void SetAutoShiftView(bool Value) { FCfg.AutoShiftView = Value; }
  std::int32_t MarkRefreshRate() const { return FCfg.MarkRefreshRate; }
  void SetMarkRefreshRate(std::int32_t Value) { FCfg.MarkRefreshRate = Value; }
  TMapScaleRange GetScaleRange() const { return FCfg.ScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FCfg.ScaleRange = Value; }
  Ref<TVidObjPointCfg> MarkAttr();

private:
  std::string FDatabase;
  tLayerVidCfgRec FCfg = LayerVidCfgDefault();
  Ref<TVidObjPointCfg> FMarkCfg;
  std::function<bool()> FActiveProbe;
  std::function<void()> FOnLoaded;
};

}  // namespace korvi
