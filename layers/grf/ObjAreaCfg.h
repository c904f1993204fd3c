#pragma once
// The display attribute set of areas: hatch style, size and angle, the pattern's and the
// background's colour and opacity of one kind of a layer's areas, with the factory values, its
// keys and its settings page.

#include <string>

#include "base/T_GrfObject.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapServices.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

struct TAreaCfg {
  TMCHatchStyle HatchStyle = hsSolid;
  TMapSize HatchSize{};
  float HatchAngle = 0;
  TPaletteColor FgColor = 0;
  TOpacity FgOpacity = 255;
  TPaletteColor BgColor = 0;
  TOpacity BgOpacity = 0;
};

class IObjAreaCfg : public virtual IInterface {
public:
  virtual TAreaCfg Display() = 0;
  virtual TPaletteColor FgColor() = 0;
  virtual TOpacity FgOpacity() = 0;
  virtual float HatchAngle() = 0;
  virtual TMapSize HatchSize() = 0;
  virtual TMCHatchStyle HatchStyle() = 0;
  virtual void SetDisplay(const TAreaCfg& Value) = 0;
  virtual void SetFgColor(TPaletteColor Value) = 0;
  virtual void SetFgOpacity(TOpacity Value) = 0;
  virtual TPaletteColor BgColor() = 0;
  virtual TOpacity BgOpacity() = 0;
  virtual void SetBgColor(TPaletteColor Value) = 0;
  virtual void SetBgOpacity(TOpacity Value) = 0;
  virtual void SetHatchAngle(float Value) = 0;
  virtual void SetHatchSize(const TMapSize& Value) = 0;
  virtual void SetHatchStyle(TMCHatchStyle Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
};

class TObjAreaCfg : public virtual IObjAreaCfg, public virtual TInterfacedObject {
public:
  TObjAreaCfg(const TAreaCfg& Default, TLayerType LayerType, std::string TableName);

  TAreaCfg Display() override { return FCfg; }
  TPaletteColor FgColor() override { return FCfg.FgColor; }
  TOpacity FgOpacity() override { return FCfg.FgOpacity; }
  float HatchAngle() override { return FCfg.HatchAngle; }
  TMapSize HatchSize() override { return FCfg.HatchSize; }
  TMCHatchStyle HatchStyle() override { return FCfg.HatchStyle; }
  void SetDisplay(const TAreaCfg& Value) override { FCfg = Value; }
  void SetFgColor(TPaletteColor Value) override { FCfg.FgColor = Value; }
  void SetFgOpacity(TOpacity Value) override { FCfg.FgOpacity = Value; }
  TPaletteColor BgColor() override { return FCfg.BgColor; }
  TOpacity BgOpacity() override { return FCfg.BgOpacity; }
  void SetBgColor(TPaletteColor Value) override { FCfg.BgColor = Value; }
  void SetBgOpacity(TOpacity Value) override { FCfg.BgOpacity = Value; }
  void SetHatchAngle(float Value) override { FCfg.HatchAngle = Value; }
  void SetHatchSize(const TMapSize& Value) override { FCfg.HatchSize = Value; }
  void SetHatchStyle(TMCHatchStyle Value) override { FCfg.HatchStyle = Value; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void ConfigurationActivated(ICfgUniFrame* UniFrame);

  const TAreaCfg& Default() const { return FDef; }

private:
  TAreaCfg FCfg;
  const TAreaCfg FDef;
  TLayerType FLayerType;
  std::string FTableName;
};

}  // namespace korvi
