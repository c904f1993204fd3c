#include "layers/grf/ObjTextCfg.h"

#include "layers/grf/ObjPointCfg.h"
#include "layers/grf/R_GrfCfgText.h"

namespace korvi {

TObjTextCfg::TObjTextCfg(const TTextCfg& Default, TLayerType LayerType, TObjTextHidden Hidden,
                         std::string TableName)
    : FCfg(Default), FDef(Default), FLayerType(LayerType), FTableName(std::move(TableName)), FHidden(Hidden) {}

void TObjTextCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FCfg.FontName = Cfg.ReadString(Section, "FontName", FDef.FontName);
  FCfg.Height = Cfg.ReadMapSize(Section, "Height", FDef.Height);
  FCfg.FontStyles = Cfg.KeyExists(Section, "FontStyles")
                        ? CfgTextToMapFontStyles(Cfg.ReadString(Section, "FontStyles", ""))
                        : FDef.FontStyles;
  // Each half of the justification keeps its default when the stored value names no choice, so
  // that the drawing never meets a justification it has no rule for.
  const std::uint16_t horz = Cfg.ReadWord(Section, "JustificationHorz", FDef.Justification.Horz);
  FCfg.Justification.Horz = horz <= jhRight ? static_cast<THorzJustification>(horz) : FDef.Justification.Horz;
  const std::uint16_t vert = Cfg.ReadWord(Section, "JustificationVert", FDef.Justification.Vert);
  FCfg.Justification.Vert = vert <= jvBottom ? static_cast<TVertJustification>(vert) : FDef.Justification.Vert;
  FCfg.Rotation = ReadSymbolRotationKey(Cfg, Section, "Rotation", FDef.Rotation);
  FCfg.MoveY = Cfg.ReadFloat(Section, "MoveY", FDef.MoveY);
  FCfg.MoveX = Cfg.ReadFloat(Section, "MoveX", FDef.MoveX);
  FCfg.Color = ReadPaletteColorKey(Cfg, Section, "Color", FDef.Color);
  FCfg.Opacity = ReadOpacityKey(Cfg, Section, "Opacity", FDef.Opacity);
}

void TObjTextCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteString(Section, "FontName", FCfg.FontName);
  Cfg.WriteMapSize(Section, "Height", FCfg.Height);
  Cfg.WriteString(Section, "FontStyles", MapFontStylesToCfgText(FCfg.FontStyles));
  Cfg.WriteInteger(Section, "JustificationHorz", FCfg.Justification.Horz);
  Cfg.WriteInteger(Section, "JustificationVert", FCfg.Justification.Vert);
  Cfg.WriteByte(Section, "Rotation", FCfg.Rotation);
  Cfg.WriteFloat(Section, "MoveY", FCfg.MoveY);
  Cfg.WriteFloat(Section, "MoveX", FCfg.MoveX);
  Cfg.WriteInteger(Section, "Color", FCfg.Color);
  Cfg.WriteInteger(Section, "Opacity", FCfg.Opacity);
}

void TObjTextCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description, const std::string& Caption) {
  Ref<TObjTextCfg> self(this);
  Cfg->RegisterFrame(Section, Description, Caption,
                     TOnActivateCfgUniFrame([self](ICfgUniFrame* F) { self->ConfigurationActivated(F); }));
}

void TObjTextCfg::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  const TPalette palette = LayerDrawPalette(FLayerType, FTableName);
  UniFrame->FontName(0, 0, "FontName", "Název písma", "", FDef.FontName);
  UniFrame->MapSize(1, 0, "Height", "Velikost písma", "", msrPositive, FDef.Height);
  UniFrame->GroupButtons(2, 0, "FontStyles", "Styl písma", {99, 100, 101, 102}, {"B", "I", "U", "S"},
                         {"tučné", "kurzíva", "podtržené", "přeškrtnuté"}, MapFontStylesToCfgText(FDef.FontStyles));
  UniFrame->ComboButtons(3, 0, "JustificationHorz", "Zarovnat", {142, 143, 144},
                         {"zarovnat doleva", "zarovnat doprostřed", "zarovnat doprava"}, FDef.Justification.Horz);
  UniFrame->ComboButtons(3, 1, "JustificationVert", "Zarovnat", {619, 620, 621, 622},
                         {"zarovnat nahoru", "zarovnat doprostřed", "zarovnat na řádek", "zarovnat dolů"},
                         FDef.Justification.Vert);
  if (!(FHidden & ObjTextHideBit(thHideRotation)))
    UniFrame->Combo(4, 0, "Rotation", "Natočení", "", SymbolRotationItems, 335, FDef.Rotation);
  if (!(FHidden & ObjTextHideBit(thHideMove))) {
    UniFrame->Float(5, 0, "MoveY", "Posun doleva", "jednotky stejné jako u velikosti", -99999, 99999, 1, 1, 60, "",
                    FDef.MoveY);
    UniFrame->Float(5, 1, "MoveX", "dolů", "jednotky stejné jako u velikosti", -99999, 99999, 1, 1, 60, "",
                    FDef.MoveX);
  }
  UniFrame->PaletteColor(6, 0, "Color", "Barva textu", "", palette, FDef.Color);
  UniFrame->Opacity(6, 1, "Opacity", "Sytost", "", FDef.Opacity);
}

}  // namespace korvi
