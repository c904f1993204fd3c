#include "shell/paint/M_LayerConfig.h"

#include "base/R_Log.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/Exceptions.h"

namespace korvi {

std::string TLayerConfig::LayerSection() const { return "Layers\\" + LayerTypeCode(FLayerType); }

TGrfDrawCfg TLayerConfig::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg;
  cfg.Table = Table;
  return cfg;
}

namespace {

}  // namespace

TARGB ReadColorKey(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident, TARGB Default) {
  try {
    return Cfg.ReadCardinal(Section, Ident, Default);
  } catch (const Exception&) {
    WriteLogFmt(mtErr, "Chybná barva %s\\%s, použije se výchozí", Section, Ident);
    return Default;
  }
}

namespace {

THighLightedCfgRec HighLightedDefault(double WidthPoints, TARGB Outline, TARGB Filling) {
  THighLightedCfgRec r;
  r.Use = true;
  r.OutlineDashStyle = dsSolid;
  r.OutlineWidth = TMapSize{WidthPoints, muPoint};
  r.OutlineColor = Outline;
  r.FillingColor = Filling;
  return r;
}

}  // namespace

// A quarter opacity is alpha 40 hexadecimal.
THighLightedCfgRec DefaultDisplaySelected() { return HighLightedDefault(2, 0xFFFF0000u, 0x40FF0000u); }
THighLightedCfgRec DefaultDisplayIdent() { return HighLightedDefault(3, 0xFFFF00FFu, 0x40FF00FFu); }
THighLightedCfgRec DefaultDisplayLocalization() { return HighLightedDefault(3, 0xFF0000FFu, 0x400000FFu); }

void THighLightedSetting::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FCfg.Use = Cfg.ReadBoolean(Section, "Use", FDef.Use);
  // A stored style outside the table keeps the default rather than a value no pen knows.
  const int style = Cfg.ReadInteger(Section, "OutlineDashStyle", FDef.OutlineDashStyle);
  FCfg.OutlineDashStyle = style >= dsSolid && style <= dsThinestDashDotDot ? static_cast<TMCDashStyle>(style)
                                                                            : FDef.OutlineDashStyle;
  FCfg.OutlineWidth = Cfg.ReadMapSize(Section, "OutlineWidth", FDef.OutlineWidth);
  FCfg.OutlineColor = ReadColorKey(Cfg, Section, "OutlineColor", FDef.OutlineColor);
  FCfg.FillingColor = ReadColorKey(Cfg, Section, "FillingColor", FDef.FillingColor);
}

void THighLightedSetting::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteBoolean(Section, "Use", FCfg.Use);
  Cfg.WriteInteger(Section, "OutlineDashStyle", FCfg.OutlineDashStyle);
  Cfg.WriteMapSize(Section, "OutlineWidth", FCfg.OutlineWidth);
  Cfg.WriteLongWord(Section, "OutlineColor", FCfg.OutlineColor);
  Cfg.WriteLongWord(Section, "FillingColor", FCfg.FillingColor);
}

void THighLightedSetting::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                                const std::string& Description, const std::string& Caption) {
  const THighLightedCfgRec d = FDef;
  Cfg->RegisterFrame(Section, Description, Caption, TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
                       F->Check(0, 0, "Use", "Použít", "", d.Use);
                       F->DashStyle(1, 0, "OutlineDashStyle", "Styl obrysu", "", d.OutlineDashStyle);
                       F->MapSize(2, 0, "OutlineWidth", "Šířka obrysu", "", msrPositive, d.OutlineWidth);
                       F->McColor(3, 0, "OutlineColor", "Barva obrysu", "", d.OutlineColor, true);
                       F->McColor(4, 0, "FillingColor", "Barva výplně", "", d.FillingColor, true);
                     }));
}

}  // namespace korvi
