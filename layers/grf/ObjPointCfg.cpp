#include "layers/grf/ObjPointCfg.h"

#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/R_GrfCfgText.h"
#include "objects/I_ObjServices.h"

namespace korvi {

const std::vector<std::string> SymbolRotationItems = {
    "podle natočení objektu", "natočené podle objektu / nenatočené vodorovně", "vodorovně podle výřezu"};

TPalette LayerDrawPalette(TLayerType LayerType, const std::string& TableName) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const Ref<ILayerComm> layer = layers ? layers->GetLayer(LayerType) : nullptr;
  Ref<ILayerDrawPalette> palette;
  if (!layer || !Supports(layer, palette)) return {};
  return palette->DrawPalette(TableName);
}

TSymbolRotation ReadSymbolRotationKey(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident,
                                      TSymbolRotation Default) {
  const std::int32_t v = Cfg.ReadInteger(Section, Ident, Default);
  return v >= srObject && v <= srNone ? static_cast<TSymbolRotation>(v) : Default;
}

TObjPointCfg::TObjPointCfg(const TPointCfg& Default, TLayerType LayerType, std::string TableName)
    : FCfg(Default), FDef(Default), FLayerType(LayerType), FTableName(std::move(TableName)) {}

void TObjPointCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FCfg.Rotation = ReadSymbolRotationKey(Cfg, Section, "Rotation", FDef.Rotation);
  FCfg.Height = Cfg.ReadMapSize(Section, "Height", FDef.Height);
  FCfg.Color = ReadPaletteColorKey(Cfg, Section, "Color", FDef.Color);
  FCfg.Opacity = ReadOpacityKey(Cfg, Section, "Opacity", FDef.Opacity);
}

void TObjPointCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteByte(Section, "Rotation", FCfg.Rotation);
  Cfg.WriteMapSize(Section, "Height", FCfg.Height);
  Cfg.WriteInteger(Section, "Color", FCfg.Color);
  Cfg.WriteByte(Section, "Opacity", FCfg.Opacity);
}

void TObjPointCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  // The page may open after the set is gone; it holds the set for as long as it may call it.
  Ref<TObjPointCfg> self(this);
  Cfg->RegisterFrame(Section, Description, "Atributy zobrazení bodů",
                     TOnActivateCfgUniFrame([self](ICfgUniFrame* F) { self->ConfigurationActivated(F); }));
}

void TObjPointCfg::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  const TPalette palette = LayerDrawPalette(FLayerType, FTableName);
  UniFrame->Combo(0, 0, "Rotation", "Natočení", "", SymbolRotationItems, 340, FDef.Rotation);
  UniFrame->MapSize(1, 0, "Height", "Velikost značky", "", msrPositive, FDef.Height);
  UniFrame->PaletteColor(2, 0, "Color", "Barva značky", "", palette, FDef.Color);
  UniFrame->Opacity(2, 1, "Opacity", "Sytost", "", FDef.Opacity);
}

}  // namespace korvi
