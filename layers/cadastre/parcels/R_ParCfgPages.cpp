// The parcel layer's settings pages of styles: the land types' styles and their display
// switches, and the attribute groups of buildings and of selected parcels; with the per-key
// storage of an attribute group that those pages write.

#include "config/Fr_CfgAttrList.h"
#include "config/I_CfgFrame.h"
#include "config/T_CfgReg.h"
#include "layers/cadastre/parcels/S_LayerPar.h"

namespace korvi {

namespace {

bool Has(TPileTypes Types, TPileType T) { return (Types & (1u << T)) != 0; }

}  // namespace

void ReadPileAttrib(IMapCfgStore& Cfg, const std::string& Section, TPileTypes Types, TPileAttr& Attr,
                    const TPileAttr& Default) {
  Attr = Default;
  const std::string& s = Section;
  const TPileAttr& d = Default;
  if (Has(Types, ptDraw)) {
    Attr.LineStyle = static_cast<TMCDashStyle>(Cfg.ReadInteger(s, "LineStyle", d.LineStyle));
    Attr.LineWidth = Cfg.ReadMapSize(s, "LineWidth", d.LineWidth);
    Attr.LineColor = static_cast<TPaletteColor>(Cfg.ReadInteger(s, "LineColor", d.LineColor));
    Attr.LineOpacity = static_cast<TOpacity>(Cfg.ReadInteger(s, "LineOpacity", d.LineOpacity));
  }
  if (Has(Types, ptFill)) {
    Attr.FillingUse = Cfg.ReadBool(s, "FillingUse", d.FillingUse);
    Attr.FillingStyle = static_cast<TMCHatchStyle>(Cfg.ReadInteger(s, "FillingStyle", d.FillingStyle));
    Attr.FillingSize = Cfg.ReadMapSize(s, "FillingSize", d.FillingSize);
    Attr.FillingAngle = static_cast<float>(Cfg.ReadFloat(s, "FillingAngle", d.FillingAngle));
    Attr.FillingFgColor = static_cast<TPaletteColor>(Cfg.ReadInteger(s, "FillingFgColor", d.FillingFgColor));
    Attr.FillingFgOpacity = static_cast<TOpacity>(Cfg.ReadInteger(s, "FillingFgOpacity", d.FillingFgOpacity));
    Attr.FillingBgColor = static_cast<TPaletteColor>(Cfg.ReadInteger(s, "FillingBgColor", d.FillingBgColor));
    Attr.FillingBgOpacity = static_cast<TOpacity>(Cfg.ReadInteger(s, "FillingBgOpacity", d.FillingBgOpacity));
  }
  if (Has(Types, ptText)) {
    Attr.TextZoom = static_cast<float>(Cfg.ReadFloat(s, "TextZoom", d.TextZoom));
    // A zoom of nothing would make the texts vanish.
    if (!(Attr.TextZoom >= 0.01f)) Attr.TextZoom = 1.0f;
    Attr.TextColor = static_cast<TPaletteColor>(Cfg.ReadInteger(s, "TextColor", d.TextColor));
    Attr.TextOpacity = static_cast<TOpacity>(Cfg.ReadInteger(s, "TextOpacity", d.TextOpacity));
  }
}

void WritePileAttrib(IMapCfgStore& Cfg, const std::string& Section, TPileTypes Types, const TPileAttr& Attr) {
  const std::string& s = Section;
  if (Has(Types, ptDraw)) {
    Cfg.WriteInteger(s, "LineStyle", Attr.LineStyle);
    Cfg.WriteMapSize(s, "LineWidth", Attr.LineWidth);
    Cfg.WriteInteger(s, "LineColor", Attr.LineColor);
    Cfg.WriteInteger(s, "LineOpacity", Attr.LineOpacity);
  }
  if (Has(Types, ptFill)) {
    Cfg.WriteBool(s, "FillingUse", Attr.FillingUse);
    Cfg.WriteInteger(s, "FillingStyle", Attr.FillingStyle);
    Cfg.WriteMapSize(s, "FillingSize", Attr.FillingSize);
    Cfg.WriteFloat(s, "FillingAngle", Attr.FillingAngle);
    Cfg.WriteInteger(s, "FillingFgColor", Attr.FillingFgColor);
    Cfg.WriteInteger(s, "FillingFgOpacity", Attr.FillingFgOpacity);
    Cfg.WriteInteger(s, "FillingBgColor", Attr.FillingBgColor);
    Cfg.WriteInteger(s, "FillingBgOpacity", Attr.FillingBgOpacity);
  }
  if (Has(Types, ptText)) {
    Cfg.WriteFloat(s, "TextZoom", Attr.TextZoom);
    Cfg.WriteInteger(s, "TextColor", Attr.TextColor);
    Cfg.WriteInteger(s, "TextOpacity", Attr.TextOpacity);
  }
}

void RegisterPileAttribPage(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description,
                            TPileTypes Types, const TPileAttr& Default, const TPalette& Palette,
                            std::uint32_t MaxSelePlots) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, "Atributy zobrazení ploch",
                     TOnActivateCfgUniFrame([Types, d = Default, Palette, MaxSelePlots](ICfgUniFrame* F) {
                       int r = 0;
                       if (Has(Types, ptDraw)) {
                         F->DashStyle(r, 0, "LineStyle", "Styl obrysu", "", d.LineStyle);
                         F->MapSize(r + 1, 0, "LineWidth", "Šířka obrysu", "", msrZeroPositive, d.LineWidth);
                         F->PaletteColor(r + 2, 0, "LineColor", "Barva obrysu", "", Palette, d.LineColor);
                         F->Opacity(r + 2, 1, "LineOpacity", "Krytí obrysu", "", d.LineOpacity);
                         r += 4;
                       }
                       if (Has(Types, ptFill)) {
                         F->Check(r, 0, "FillingUse", "Vyplňovat", "", d.FillingUse);
                         F->HatchStyle(r + 1, 0, "FillingStyle", "Styl vzorku", "", d.FillingStyle);
                         F->MapSize(r + 2, 0, "FillingSize", "Šířka vzorku", "", msrPositive, d.FillingSize);
                         F->MapAngle(r + 3, 0, "FillingAngle", "Natočení vzorku", "", d.FillingAngle);
                         F->PaletteColor(r + 4, 0, "FillingFgColor", "Barva vzorku", "", Palette, d.FillingFgColor);
                         F->Opacity(r + 4, 1, "FillingFgOpacity", "Krytí vzorku", "", d.FillingFgOpacity);
                         F->PaletteColor(r + 5, 0, "FillingBgColor", "Barva pozadí", "", Palette, d.FillingBgColor);
                         F->Opacity(r + 5, 1, "FillingBgOpacity", "Krytí pozadí", "", d.FillingBgOpacity);
                         r += 7;
                       }
                       if (Has(Types, ptText)) {
                         F->Float(r, 0, "TextZoom", "Zvětšení textů", "", 0.01, 100, 0.1, 2, 100, "x", d.TextZoom);
                         F->PaletteColor(r + 1, 0, "TextColor", "Barva textů", "", Palette, d.TextColor);
                         F->Opacity(r + 1, 1, "TextOpacity", "Krytí textů", "", d.TextOpacity);
                       }
                       if (MaxSelePlots > 0)
                         F->Numeric(10, 0, "MaxSelePlots", "Max.počet parcel výběru",
                                    "Max. počet parcel zahrnutých do výběru", 1, 100000, 100, 80, "",
                                    static_cast<int>(MaxSelePlots));
                     }));
}

void TLayerParCfg::RegisterAttribPages(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                       const std::string& Description) {
  const TPalette palette = FLayer ? FLayer->DrawPalette("") : TPalette{};
  const std::string area = Section + "\\AreaAttr", areaNode = Description + "\\Plošné hranice";
  RegisterPileAttribPage(Cfg, Section + "\\Building\\Attrib", Description + "\\Budovy\\Atributy", BuildingTypes,
                         TLayerParCfg().FBuilding, palette);
  std::vector<std::string> items;
  for (int c = 0; c < ParLandTypeCount; ++c) items.push_back(std::to_string(c) + "=" + ParLandTypeCaption(c));
  Cfg->RegisterFrame(area + "\\Attrib", areaNode + "\\Atributy využití", "Atributy plošné hranice",
                     TOnActivateAttrListFrame([items, palette](ICfgAttrListFrame* F) {
                       F->Items() = items;
                       if (auto* page = dynamic_cast<TCfgAttrListFrm*>(F)) {
                         page->SetTypes((1u << ptFill) | (1u << ptDraw));
                         page->SetPalette(palette);
                         // The button's defaults leave the undetermined land and the errors
                         // unfilled, which a load without stored styles fills.
                         page->SetOnDefault([](int Code, TPileAttr& Style) {
                           Style = ParLandTypeDefault(Code);
                           Style.FillingUse = Code != 0 && Code != 12;
                         });
                       }
                     }));
  Cfg->RegisterFrame(area + "\\Show", areaNode + "\\Zobrazení", "Zobrazení stylů plošné hranice",
                     TOnActivateDrawIdentTreeFrame([items](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = items;
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  RegisterPileAttribPage(Cfg, area + "\\SeleAttrib", areaNode + "\\Vybrané parcely", SeleTypes, TLayerParCfg().FSele,
                         palette, 10000);
}

}  // namespace korvi
