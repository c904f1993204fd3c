#include "layers/grf/ObjLineCfg.h"

#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/R_GrfCfgText.h"

namespace korvi {

TObjLineCfg::TObjLineCfg(const TLineCfg& Default, TLayerType LayerType, std::string TableName)
    : FCfg(Default), FDef(Default), FLayerType(LayerType), FTableName(std::move(TableName)) {}

void TObjLineCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  // A style the dash table does not hold keeps the default rather than a pattern no pen knows.
  const std::int32_t dash = Cfg.ReadInteger(Section, "DashStyle", FDef.DashStyle);
  FCfg.DashStyle = dash >= 0 && dash < DashStyleCount ? static_cast<TMCDashStyle>(dash) : FDef.DashStyle;
  FCfg.Width = Cfg.ReadMapSize(Section, "Width", FDef.Width);
  FCfg.Color = ReadPaletteColorKey(Cfg, Section, "Color", FDef.Color);
  FCfg.Opacity = ReadOpacityKey(Cfg, Section, "Opacity", FDef.Opacity);
}

void TObjLineCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteInteger(Section, "DashStyle", FCfg.DashStyle);
  Cfg.WriteMapSize(Section, "Width", FCfg.Width);
  Cfg.WriteInteger(Section, "Color", FCfg.Color);
  Cfg.WriteInteger(Section, "Opacity", FCfg.Opacity);
}

void TObjLineCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description) {
  Ref<TObjLineCfg> self(this);
  Cfg->RegisterFrame(Section, Description, "Atributy zobrazení čar",
                     TOnActivateCfgUniFrame([self](ICfgUniFrame* F) { self->ConfigurationActivated(F); }));
}

void TObjLineCfg::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  const TPalette palette = LayerDrawPalette(FLayerType, FTableName);
  UniFrame->DashStyle(0, 0, "DashStyle", "Styl čáry", "", FDef.DashStyle);
  UniFrame->MapSize(1, 0, "Width", "Šířka čáry", "", msrPositive, FDef.Width);
  UniFrame->PaletteColor(2, 0, "Color", "Barva vzorku", "", palette, FDef.Color);
  UniFrame->Opacity(2, 1, "Opacity", "Sytost", "", FDef.Opacity);
}

}  // namespace korvi
