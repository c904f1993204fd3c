#pragma once
// The display attribute set of point symbols: how a layer draws one kind of its points (rotation,
// size, colour and opacity), with the factory values it was made with, its keys in the layer's
// settings and its settings page. The thematic and base-map layers make one per drawing.

#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "base/T_GrfObject.h"
#include "mapview/I_MapServices.h"
#include "mapview/MapCanvasVcl.h"

namespace korvi {

struct TPointCfg {
  TSymbolRotation Rotation = srObject;
  TMapSize Height{};
  TPaletteColor Color = 0;
  TOpacity Opacity = 255;
};

class IObjPointCfg : public virtual IInterface {
public:
  virtual void SetColor(TPaletteColor Value) = 0;
  virtual void SetRotation(TSymbolRotation Value) = 0;
  virtual void SetOpacity(TOpacity Value) = 0;
  virtual void SetHeight(const TMapSize& Value) = 0;
  virtual TPaletteColor Color() = 0;
  virtual TOpacity Opacity() = 0;
  virtual TSymbolRotation Rotation() = 0;
  virtual TMapSize Height() = 0;
  virtual TPointCfg Display() = 0;
  virtual void SetDisplay(const TPointCfg& Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
};

// The three choices of a symbol's rotation, in the order of TSymbolRotation.
extern const std::vector<std::string> SymbolRotationItems;

// The drawing palette of the table as the layer of that kind gives it (none without the layer).
TPalette LayerDrawPalette(TLayerType LayerType, const std::string& TableName);

class TObjPointCfg : public virtual IObjPointCfg, public virtual TInterfacedObject {
public:
  TObjPointCfg(const TPointCfg& Default, TLayerType LayerType, std::string TableName);

  void SetColor(TPaletteColor Value) override { FCfg.Color = Value; }
  void SetRotation(TSymbolRotation Value) override { FCfg.Rotation = Value; }
  void SetOpacity(TOpacity Value) override { FCfg.Opacity = Value; }
  void SetHeight(const TMapSize& Value) override { FCfg.Height = Value; }
  TPaletteColor Color() override { return FCfg.Color; }
  TOpacity Opacity() override { return FCfg.Opacity; }
  TSymbolRotation Rotation() override { return FCfg.Rotation; }
  TMapSize Height() override { return FCfg.Height; }
  TPointCfg Display() override { return FCfg; }
  void SetDisplay(const TPointCfg& Value) override { FCfg = Value; }

  // A derived point set (the video layer's) adds its own keys and controls to these.
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  virtual void ConfigurationActivated(ICfgUniFrame* UniFrame);

  const TPointCfg& Default() const { return FDef; }

protected:
  TPointCfg FCfg;
  const TPointCfg FDef;
  TLayerType FLayerType;
  std::string FTableName;
};

// A stored rotation outside the three choices gives the default.
TSymbolRotation ReadSymbolRotationKey(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident,
                                      TSymbolRotation Default);

}  // namespace korvi
