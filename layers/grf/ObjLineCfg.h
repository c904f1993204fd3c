#pragma once
// The display attribute set of lines: dash style, width, colour and opacity of one kind of a
// layer's lines, with the factory values, its keys and its settings page.

#include <string>

#include "base/T_GrfObject.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapServices.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

struct TLineCfg {
  TMCDashStyle DashStyle = dsSolid;
  TMapSize Width{};
  TPaletteColor Color = 0;
  TOpacity Opacity = 255;
};

class IObjLineCfg : public virtual IInterface {
public:
  virtual TLineCfg Display() = 0;
  virtual TMCDashStyle DashStyle() = 0;
  virtual TPaletteColor Color() = 0;
  virtual TOpacity Opacity() = 0;
  virtual TMapSize Width() = 0;
  virtual void SetDisplay(const TLineCfg& Value) = 0;
  virtual void SetDashStyle(TMCDashStyle Value) = 0;
  virtual void SetColor(TPaletteColor Value) = 0;
  virtual void SetOpacity(TOpacity Value) = 0;
  virtual void SetWidth(const TMapSize& Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
};

class TObjLineCfg : public virtual IObjLineCfg, public virtual TInterfacedObject {
public:
  TObjLineCfg(const TLineCfg& Default, TLayerType LayerType, std::string TableName);

  TLineCfg Display() override { return FCfg; }
  TMCDashStyle DashStyle() override { return FCfg.DashStyle; }
  TPaletteColor Color() override { return FCfg.Color; }
  TOpacity Opacity() override { return FCfg.Opacity; }
  TMapSize Width() override { return FCfg.Width; }
  void SetDisplay(const TLineCfg& Value) override { FCfg = Value; }
  void SetDashStyle(TMCDashStyle Value) override { FCfg.DashStyle = Value; }
  void SetColor(TPaletteColor Value) override { FCfg.Color = Value; }
  void SetOpacity(TOpacity Value) override { FCfg.Opacity = Value; }
  void SetWidth(const TMapSize& Value) override { FCfg.Width = Value; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void ConfigurationActivated(ICfgUniFrame* UniFrame);

  const TLineCfg& Default() const { return FDef; }

private:
  TLineCfg FCfg;
  const TLineCfg FDef;
  TLayerType FLayerType;
  std::string FTableName;
};

}  // namespace korvi
