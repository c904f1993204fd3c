#include "layers/grf/ObjAreaCfg.h"

#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/R_GrfCfgText.h"

namespace korvi {

TObjAreaCfg::TObjAreaCfg(const TAreaCfg& Default, TLayerType LayerType, std::string TableName)
    : FCfg(Default), FDef(Default), FLayerType(LayerType), FTableName(std::move(TableName)) {}

void TObjAreaCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  // A hatch the pattern table does not hold keeps the default.
  const std::int32_t hatch = Cfg.ReadInteger(Section, "HatchStyle", FDef.HatchStyle);
  FCfg.HatchStyle = hatch >= 0 && hatch < HatchStyleCount ? static_cast<TMCHatchStyle>(hatch) : FDef.HatchStyle;
  FCfg.HatchSize = Cfg.ReadMapSize(Section, "HatchSize", FDef.HatchSize);
  FCfg.HatchAngle = static_cast<float>(Cfg.ReadFloat(Section, "HatchAngle", FDef.HatchAngle));
  FCfg.FgColor = ReadPaletteColorKey(Cfg, Section, "FgColor", FDef.FgColor);
  FCfg.FgOpacity = ReadOpacityKey(Cfg, Section, "FgOpacity", FDef.FgOpacity);
  FCfg.BgColor = ReadPaletteColorKey(Cfg, Section, "BgColor", FDef.BgColor);
  FCfg.BgOpacity = ReadOpacityKey(Cfg, Section, "BgOpacity", FDef.BgOpacity);
}

void TObjAreaCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteInteger(Section, "HatchStyle", FCfg.HatchStyle);
  Cfg.WriteMapSize(Section, "HatchSize", FCfg.HatchSize);
  Cfg.WriteFloat(Section, "HatchAngle", FCfg.HatchAngle);
  Cfg.WriteInteger(Section, "FgColor", FCfg.FgColor);
  Cfg.WriteInteger(Section, "FgOpacity", FCfg.FgOpacity);
  Cfg.WriteInteger(Section, "BgColor", FCfg.BgColor);
  Cfg.WriteInteger(Section, "BgOpacity", FCfg.BgOpacity);
}

void TObjAreaCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description) {
  Ref<TObjAreaCfg> self(this);
  Cfg->RegisterFrame(Section, Description, "Atributy zobrazení ploch",
                     TOnActivateCfgUniFrame([self](ICfgUniFrame* F) { self->ConfigurationActivated(F); }));
}

void TObjAreaCfg::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  const TPalette palette = LayerDrawPalette(FLayerType, FTableName);
  UniFrame->HatchStyle(0, 0, "HatchStyle", "Styl vzorku", "", FDef.HatchStyle);
  UniFrame->MapSize(1, 0, "HatchSize", "Šířka vzorku", "", msrPositive, FDef.HatchSize);
  UniFrame->MapAngle(2, 0, "HatchAngle", "Natočení vzorku", "", FDef.HatchAngle);
  UniFrame->PaletteColor(3, 0, "FgColor", "Barva vzorku", "", palette, FDef.FgColor);
  UniFrame->Opacity(3, 1, "FgOpacity", "Krytí vzorku", "", FDef.FgOpacity);
  UniFrame->PaletteColor(4, 0, "BgColor", "Barva podbarvení", "", palette, FDef.BgColor);
  UniFrame->Opacity(4, 1, "BgOpacity", "Krytí podbarvení", "", FDef.BgOpacity);
}

}  // namespace korvi
