#pragma once
// The drawing and identification settings of the street-network layer: per map window whether
// the layer, its laps (lines, labels), crossings (symbols, labels) and own labels are drawn and
// identified, their scale ranges, how labels are composed, the highlighting of laps by class or
// type, the arrows' size, the display attribute sets, and whether objects are connected without
// asking. Loaded and saved under the layer's section of the configuration.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "objects/R_GrfAttr.h"
#include "config/T_ldItem.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

enum TStreetLapType : std::uint8_t { ctLap, ctNN };
enum TStreetLapTypeHighlight : std::uint8_t { shNone, shCommClass, shCommType };
enum TStreetLapCompoundItem : std::uint8_t { scStreetName, scStreetNumber, scCommunicationNumber };
enum TCrossingCompoundItem : std::uint8_t { ccName, ccNumber, ccShoulders };
// Bit n stands for the member of value n.
using TStreetLapCompound = std::uint8_t;
using TCrossingCompound = std::uint8_t;
inline constexpr int CommunicationClassCount = 14;

// The texts of the members ("N", "C", "K" resp. "N", "C", "S") joined by ", ".
std::string StreetLapCompoundText(TStreetLapCompound Value);
std::string CrossingCompoundText(TCrossingCompound Value);
// Items trimmed and compared without regard to case; unknown ones are left out.
TStreetLapCompound StreetLapCompoundFromText(const std::string& Text);
TCrossingCompound CrossingCompoundFromText(const std::string& Text);

struct TLayerStnCfgRec {
  TLayerRenderQuality RenderQuality = lrqCommon;
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
  TWindowCheck StreetlapDraw{true, true, true, true};
  TWindowCheck StreetlapIdent{true, true, true, true};
  TWindowCheck StreetlapLineDraw{true, true, true, true};
  TWindowCheck StreetlapLabelDraw{true, true, true, true};
  TWindowCheck CrossingDraw{true, true, true, true};
  TWindowCheck CrossingIdent{true, true, true, true};
  TWindowCheck CrossingSymbolDraw{true, true, true, true};
  TWindowCheck CrossingLabelDraw{true, true, true, true};
  TWindowCheck OwnLabelDraw{false, false, false, false};
  TMapScaleRange StreetlapLineScaleRange{0, 25000};
  TMapScaleRange StreetlapLabelScaleRange{0, 5000};
  bool StreetlapLabelShowNoname = true;
  TStreetLapTypeHighlight StreetLapTypeHighlight = shCommClass;
  TStreetLapCompound StreetlapLabelCompound = 1u << scStreetName;
  TMapSize StreetlapArrowSize{3.0, muDynamic};
  TMapScaleRange CrossingSymbolScaleRange{0, 10000};
  TMapScaleRange CrossingLabelScaleRange{0, 5000};
  TCrossingCompound CrossingLabelCompound = 1u << ccNumber;
  TMapScaleRange OwnLabelScaleRange{0, 5000};
  bool AutoConnect = false;
};
inline const TLayerStnCfgRec DefaultLayerStnCfg{};

extern const std::array<TPileAttr, CommunicationClassCount> DefaultCommunicationClassStyles;
extern const TPileAttr DefaultCommunicationTypeStyle;
// "Uwn", "DI" ... "RMK", by class.
extern const std::array<const char*, CommunicationClassCount> CommunicationClassSigns;

struct TStreetLapCommTypeEntry {
  TPileAttr Display;
  std::int32_t Code = 0;
  std::string Name;
};

class ILayerStnCfg : public virtual ILayerConfig {
public:
  virtual Ref<IObjLineCfg> GetStreetlapDisplay(TStreetLapType StreetlapType) = 0;
  virtual bool GetStreetlapDraw(int WinId) = 0;
  virtual bool GetStreetlapLineDraw(int WinId) = 0;
  virtual bool GetStreetlapIdent(int WinId) = 0;
  virtual Ref<IObjTextCfg> StreetlapLabelDisplay() = 0;
  virtual bool GetStreetlapLabelDraw(int WinId) = 0;
  virtual TMapScaleRange StreetlapLabelScaleRange() = 0;
  virtual bool StreetlapLabelShowNoname() = 0;
  virtual TMapScaleRange StreetlapLineScaleRange() = 0;
  virtual TPileAttr GetStreetlapClassDisplay(int CommunicationClass) = 0;
  virtual TPileAttr GetStreetLapCommTypeDisplay(std::int32_t CommType) = 0;
  virtual TStreetLapTypeHighlight StreetLapTypeHighlight() = 0;
  virtual TStreetLapCompound StreetLapLabelCompound() = 0;
  virtual TMapSize StreetlapArrowSize() = 0;
  virtual Ref<IObjPointCfg> GetCrossingDisplay(int CrossingType) = 0;
  virtual bool GetCrossingDraw(int WinId) = 0;
  virtual bool GetCrossingIdent(int WinId) = 0;
  virtual bool GetCrossingSymbolDraw(int WinId) = 0;
  virtual TCrossingCompound CrossingLabelCompound() = 0;
  virtual Ref<IObjTextCfg> CrossingLabelDisplay() = 0;
  virtual bool GetCrossingLabelDraw(int WinId) = 0;
  virtual TMapScaleRange CrossingSybmolScaleRange() = 0;
  virtual TMapScaleRange CrossingLabelScaleRange() = 0;
  virtual Ref<IObjTextCfg> OwnLabelDisplay() = 0;
  virtual bool GetOwnLabelDraw(int WinId) = 0;
  virtual TMapScaleRange OwnLabelScaleRange() = 0;
  virtual bool AutoConnect() = 0;
  virtual void UpdateCommType() = 0;
};

class TLayerStnCfg : public TLayerConfig, public virtual ILayerStnCfg {
public:
  TLayerStnCfg();

  // The plain settings, and the communication types' styles as loaded.
  const TLayerStnCfgRec& Cfg() const { return FCfg; }
  void SetCfg(const TLayerStnCfgRec& Value) { FCfg = Value; }
  const std::vector<TStreetLapCommTypeEntry>& CommTypes() const { return FStreetLapCommType; }
  void SetClassDisplay(int CommunicationClass, const TPileAttr& Value);
  void SetCommTypeDisplay(std::int32_t Code, const TPileAttr& Value);

  bool GetDraw(int WinID) override { return FCfg.Draw[Win(WinID)]; }
  void SetDraw(int WinID, bool Value) override { FCfg.Draw[Win(WinID)] = Value; }
  bool GetIdent(int WinID) override { return FCfg.Ident[Win(WinID)]; }
  void SetIdent(int WinID, bool Value) override { FCfg.Ident[Win(WinID)] = Value; }
  TLayerRenderQuality RenderQuality() override { return FCfg.RenderQuality; }
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  // "stn-config": every setting, written for other programs (nothing reads it back here).
  Ref<IXmlDocument> SaveConfigToXMLDoc() override;
  // The settings pages under the layer's section and tree path, and the layer's branch of the
  // display tree, whose switches read and set the window checks.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinID, bool Value);

  Ref<IObjLineCfg> GetStreetlapDisplay(TStreetLapType StreetlapType) override {
    return FStreetlapDisplay[StreetlapType == ctNN ? 1 : 0];
  }
  bool GetStreetlapDraw(int WinId) override { return FCfg.StreetlapDraw[Win(WinId)]; }
  bool GetStreetlapLineDraw(int WinId) override { return FCfg.StreetlapLineDraw[Win(WinId)]; }
  bool GetStreetlapIdent(int WinId) override { return FCfg.StreetlapIdent[Win(WinId)]; }
  Ref<IObjTextCfg> StreetlapLabelDisplay() override { return FStreetlapLabelDisplay; }
  bool GetStreetlapLabelDraw(int WinId) override { return FCfg.StreetlapLabelDraw[Win(WinId)]; }
  TMapScaleRange StreetlapLabelScaleRange() override { return FCfg.StreetlapLabelScaleRange; }
  bool StreetlapLabelShowNoname() override { return FCfg.StreetlapLabelShowNoname; }
  TMapScaleRange StreetlapLineScaleRange() override { return FCfg.StreetlapLineScaleRange; }
  TPileAttr GetStreetlapClassDisplay(int CommunicationClass) override;
  TPileAttr GetStreetLapCommTypeDisplay(std::int32_t CommType) override;
  TStreetLapTypeHighlight StreetLapTypeHighlight() override { return FCfg.StreetLapTypeHighlight; }
  TStreetLapCompound StreetLapLabelCompound() override { return FCfg.StreetlapLabelCompound; }
  TMapSize StreetlapArrowSize() override { return FCfg.StreetlapArrowSize; }
  Ref<IObjPointCfg> GetCrossingDisplay(int CrossingType) override { return FCrossingDisplay[CrossingType == 1 ? 1 : 0]; }
  bool GetCrossingDraw(int WinId) override { return FCfg.CrossingDraw[Win(WinId)]; }
  bool GetCrossingIdent(int WinId) override { return FCfg.CrossingIdent[Win(WinId)]; }
  bool GetCrossingSymbolDraw(int WinId) override { return FCfg.CrossingSymbolDraw[Win(WinId)]; }
  TCrossingCompound CrossingLabelCompound() override { return FCfg.CrossingLabelCompound; }
  Ref<IObjTextCfg> CrossingLabelDisplay() override { return FCrossingLabelDisplay; }
  bool GetCrossingLabelDraw(int WinId) override { return FCfg.CrossingLabelDraw[Win(WinId)]; }
  TMapScaleRange CrossingSybmolScaleRange() override { return FCfg.CrossingSymbolScaleRange; }
  TMapScaleRange CrossingLabelScaleRange() override { return FCfg.CrossingLabelScaleRange; }
  Ref<IObjTextCfg> OwnLabelDisplay() override { return FOwnLabelDisplay; }
  bool GetOwnLabelDraw(int WinId) override { return FCfg.OwnLabelDraw[Win(WinId)]; }
  TMapScaleRange OwnLabelScaleRange() override { return FCfg.OwnLabelScaleRange; }
  bool AutoConnect() override { return FCfg.AutoConnect; }
  void UpdateCommType() override;

private:
  // A window number outside 0..3 reads the first window's setting.
  static std::size_t Win(int WinId) { return WinId >= 0 && WinId < 4 ? std::size_t(WinId) : 0; }
  // The window switch a display-tree item stands for, none for a pair that has no switch.
  TWindowCheck* WdaSwitch(TWdaActionType ActionType, const std::string& Name);
  TLayerStnCfgRec FCfg;
  std::array<Ref<TObjLineCfg>, 2> FStreetlapDisplay;
  std::array<TPileAttr, CommunicationClassCount> FStreetlapClassDisplay = DefaultCommunicationClassStyles;
  std::vector<TStreetLapCommTypeEntry> FStreetLapCommType;
  Ref<TObjTextCfg> FStreetlapLabelDisplay, FCrossingLabelDisplay, FOwnLabelDisplay;
  std::array<Ref<TObjPointCfg>, 2> FCrossingDisplay;
};

}  // namespace korvi
