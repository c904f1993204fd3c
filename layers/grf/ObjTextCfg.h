#pragma once
// The display attribute set of texts: how a layer draws one kind of its labels (font, size,
// styles, justification, rotation, shift, colour, opacity), with the factory values, its keys in
// the layer's settings and its settings page. The configuration of an attached file keeps its
// object labels and its stationing texts in two of them.

#include <cstdint>
#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

enum TObjTextHide : std::uint8_t { thHideMove, thHideRotation };
// Bit n stands for the member of value n.
using TObjTextHidden = std::uint8_t;
constexpr TObjTextHidden ObjTextHideBit(TObjTextHide H) { return static_cast<TObjTextHidden>(1u << H); }

class IObjTextCfg : public virtual IInterface {
public:
  virtual TSymbolRotation Rotation() = 0;
  virtual std::string FontName() = 0;
  virtual TPaletteColor Color() = 0;
  virtual TOpacity Opacity() = 0;
  virtual TMapFontStyles FontStyle() = 0;
  virtual TJustification Justification() = 0;
  virtual TTextCfg Display() = 0;
  virtual TMapSize Height() = 0;
  virtual void SetRotation(TSymbolRotation Value) = 0;
  virtual void SetFontName(const std::string& Value) = 0;
  virtual void SetColor(TPaletteColor Value) = 0;
  virtual void SetOpacity(TOpacity Value) = 0;
  virtual void SetFontStyle(TMapFontStyles Value) = 0;
  virtual void SetHeight(const TMapSize& Value) = 0;
  virtual void SetJustification(const TJustification& Value) = 0;
  virtual void SetDisplay(const TTextCfg& Value) = 0;
  virtual double MoveY() = 0;
  virtual void SetMoveY(double Value) = 0;
  virtual double MoveX() = 0;
  virtual void SetMoveX(double Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description, const std::string& Caption) = 0;
};

class TObjTextCfg : public virtual IObjTextCfg, public virtual TInterfacedObject {
public:
  TObjTextCfg(const TTextCfg& Default, TLayerType LayerType, TObjTextHidden Hidden, std::string TableName);

  TSymbolRotation Rotation() override { return FCfg.Rotation; }
  std::string FontName() override { return FCfg.FontName; }
  TPaletteColor Color() override { return FCfg.Color; }
  TOpacity Opacity() override { return FCfg.Opacity; }
  TMapFontStyles FontStyle() override { return FCfg.FontStyles; }
  TJustification Justification() override { return FCfg.Justification; }
  TTextCfg Display() override { return FCfg; }
  TMapSize Height() override { return FCfg.Height; }
  void SetRotation(TSymbolRotation Value) override { FCfg.Rotation = Value; }
  void SetFontName(const std::string& Value) override { FCfg.FontName = Value; }
  void SetColor(TPaletteColor Value) override { FCfg.Color = Value; }
  void SetOpacity(TOpacity Value) override { FCfg.Opacity = Value; }
  void SetFontStyle(TMapFontStyles Value) override { FCfg.FontStyles = Value; }
  void SetHeight(const TMapSize& Value) override { FCfg.Height = Value; }
  void SetJustification(const TJustification& Value) override { FCfg.Justification = Value; }
  void SetDisplay(const TTextCfg& Value) override { FCfg = Value; }
  double MoveY() override { return FCfg.MoveY; }
  void SetMoveY(double Value) override { FCfg.MoveY = Value; }
  double MoveX() override { return FCfg.MoveX; }
  void SetMoveX(double Value) override { FCfg.MoveX = Value; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description,
                             const std::string& Caption) override;
  void ConfigurationActivated(ICfgUniFrame* UniFrame);

  const TTextCfg& Default() const { return FDef; }

private:
  TTextCfg FCfg;
  const TTextCfg FDef;
  TLayerType FLayerType;
  std::string FTableName;
  TObjTextHidden FHidden;
};

}  // namespace korvi
