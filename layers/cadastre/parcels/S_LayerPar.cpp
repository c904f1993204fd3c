#include "layers/cadastre/parcels/S_LayerPar.h"

#include <cmath>
#include <exception>

#include <QCoreApplication>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/I_CfgFrame.h"
#include "config/R_WindowCheck.h"
#include "layers/cadastre/parcels/A_LayerPar.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/A_ParSelect.h"
#include "layers/cadastre/parcels/Fr_ParIdent.h"
#include "layers/cadastre/parcels/R_ParFixture.h"
#include "layers/cadastre/parcels/R_ParHitAreas.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/R_PileStreams.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "objects/T_PileElement.h"

namespace korvi {

namespace {

struct TLandType {
  const char* Caption;
  TPaletteColor Color;
};
const TLandType LandTypes[ParLandTypeCount] = {
    {"neurčeno", 15},
    {"hospodářská půda", 38},
    {"les (les pro generalizovanou mapu)", 67},
    {"louky, sady, zahrady (zeleň pro generalizovanou mapu)", 52},
    {"zeleň v zástavbě", 70},
    {"vodní plochy, močály", 81},
    {"zástavba", 21},
    {"komunikace", 40},
    {"letiště, přístavy", 9},
    {"rekreační plochy", 36},
    {"ostatní", 14},
    {"železnice", 106},
    {"chyby", 12},
    {"chodníky", 33},
    {"opěrné a protihlukové zdi", 22},
    {"kolektory", 46},
    {"terénní plochy, skály", 23},
    {"mosty a lávky", 47},
};

bool InScaleRange(const TMapScaleRange& R, double Scale) {
  return !(R.Min > Scale) && !(R.Max != 0 && Scale > R.Max);
}

TTWIdent* IdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

TPileAttr AttrOf(TMCDashStyle LineStyle, double LineWidth, TPaletteColor LineColor, TOpacity LineOpacity,
                 TMCHatchStyle Fill, TPaletteColor FillColor, TOpacity FillOpacity, float Angle) {
  TPileAttr a;
  a.LineStyle = LineStyle;
  a.LineWidth = TMapSize{LineWidth, muPoint};
  a.LineColor = LineColor;
  a.LineOpacity = LineOpacity;
  a.FillingUse = true;
  a.FillingStyle = Fill;
  a.FillingSize = TMapSize{8, muPoint};
  a.FillingAngle = Angle;
  a.FillingFgColor = FillColor;
  a.FillingFgOpacity = FillOpacity;
  a.FillingBgColor = 0;
  a.FillingBgOpacity = 0;
  a.TextZoom = 0;
  a.TextColor = 0;
  a.TextOpacity = 0;
  return a;
}

TTextCfg NumberText() {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = TMapSize{2.5, muDynamic};
  t.FontStyles = 0;
  t.Justification = TJustification{jhCenter, jvCenter};
  t.Rotation = srNonZeroAngle;
  t.MoveY = 0;
  t.MoveX = 0;
  t.Color = 2;
  t.Opacity = 255;
  return t;
}

void SetPen(IMapCanvas* C, const TPalette& Palette, TMCDashStyle Style, const TMapSize& Width, TPaletteColor Color,
            TOpacity Opacity) {
  IMCPen* pen = C->GetPen();
  pen->SetDashStyle(Style);
  pen->SetWidth(Width);
  pen->SetColor(PaletteColorAlpha(C, Palette, Color, Opacity));
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  pen->SetDashCap(dcFlat);
}

void SetBrush(IMapCanvas* C, const TPalette& Palette, const TPileAttr& A) {
  C->GetBrush()->Assign(A.FillingStyle, A.FillingSize, A.FillingSize, TMapSize{0, muMeter}, TMapSize{0, muMeter},
                        A.FillingAngle, PaletteColorAlpha(C, Palette, A.FillingFgColor, A.FillingFgOpacity),
                        PaletteColorAlpha(C, Palette, A.FillingBgColor, A.FillingBgOpacity));
}

void SetFont(IMapCanvas* C, const TPalette& Palette, const TTextCfg& T) {
  IMCFont* f = C->GetFont();
  f->SetName(T.FontName);
  f->SetHeight(T.Height);
  f->SetFontStyles(T.FontStyles);
  f->SetJustify(T.Justification);
  f->SetOutlineWidth(TMapSize{0, muPoint});
  f->SetOutlineColor(0x00FFFFFFu);
  f->SetFillingColor(PaletteColorAlpha(C, Palette, T.Color, T.Opacity));
}

void AfterGroup(int Counter, bool& Stop) {
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
    pc->Increment(Counter);
    Stop = pc->Abort();
  }
}

const char* const TypeKeys[3] = {"V", "O", "P"};

}  // namespace

const char* ParLandTypeCaption(int Code) {
  return Code >= 0 && Code < ParLandTypeCount ? LandTypes[Code].Caption : "";
}

TPileAttr ParLandTypeDefault(int Code) {
  const TPaletteColor c = Code >= 0 && Code < ParLandTypeCount ? LandTypes[Code].Color : 15;
  return AttrOf(dsSolid, 0.6, 0, 38, hsSolid, c, 38, 0);
}

// --- TLayerParCfg ---------------------------------------------------------------------------------

TLayerParCfg::TLayerParCfg(TLayerPar* Layer) : TLayerConfig(ltPar), FLayer(Layer) {
  FInfoURL = "https://nahlizenidokn.cuzk.cz/ZobrazObjekt.aspx?typ=parcela&id=%s";
  for (TWindowCheck& c : FTypeDraw) c = TWindowCheck{true, true, true, true};
  for (TWindowCheck& c : FShowDraw) c = TWindowCheck{true, true, true, true};
  for (TWindowCheck& c : FShowIdent) c = TWindowCheck{true, true, true, true};
  for (int i = 0; i < ParLandTypeCount; ++i) FStyles[i] = ParLandTypeDefault(i);
  FBuilding = AttrOf(dsSolid, 1.0, 0, 76, hsSolid, 0, 38, 0);
  FSele = AttrOf(dsSolid, 1.5, 12, 255, hsSimpleCross, 12, 64, 0.7853982f);
  FLineAttr = MakeRef<TObjLineCfg>(TLineCfg{dsSolid, TMapSize{0.6, muPoint}, 0, 38}, ltPar, "");
  FNumAttr = MakeRef<TObjTextCfg>(NumberText(), ltPar, ObjTextHideBit(thHideMove), "");
}

std::vector<std::uint16_t> TLayerParCfg::ActiveLevels(int Mode, int WinID, double Scale,
                                                      const std::vector<std::uint16_t>& Available) {
  std::vector<std::uint16_t> out;
  auto has = [&](std::uint16_t L) { return std::find(Available.begin(), Available.end(), L) != Available.end(); };
  auto add = [&](std::uint16_t L, bool On, const TMapScaleRange& R) {
    if (On && InScaleRange(R, Scale) && has(L) && std::find(out.begin(), out.end(), L) == out.end()) out.push_back(L);
  };
  const bool draw = Mode == 0;
  add(1, draw ? GetPlotNumDraw(WinID) : GetPlotNumIdent(WinID), FNumScale);
  add(2, draw ? GetPlotLineDraw(WinID) : GetPlotLineIdent(WinID), FLineScale);
  add(4, draw ? GetBuildingDraw(WinID) : GetBuildingIdent(WinID), FBuildingScale);
  add(3, draw ? GetPlotAreaDraw(WinID) : GetPlotAreaIdent(WinID), FAreaScale);
  // Selected parcels are drawn over the areas, on a level the drawing never holds.
  if (draw && GetPlotAreaDraw(WinID) && InScaleRange(FAreaScale, Scale) && has(3) && GetPlotSeleAreaDraw(WinID))
    out.push_back(100);
  return out;
}

void TLayerParCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::string num = Section + "\\NumAttr", line = Section + "\\LineAttr", bld = Section + "\\Building",
                    area = Section + "\\AreaAttr";
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 8000});
  const int q = Cfg.ReadInteger(Section, "RenderQuality", lrqCommon);
  FRenderQuality = q >= 0 && q <= lrqBest ? static_cast<TLayerRenderQuality>(q) : lrqCommon;
  const int s = Cfg.ReadInteger(Section, "SourceInfoPar", siINTERNET);
  FSource = s >= siNONE && s <= siDATA ? static_cast<tSourceInfoPar>(s) : siINTERNET;
  FInfoURL = Cfg.ReadString(Section, "InfoParURL", TLayerParCfg().FInfoURL);
  FOwnerLen = static_cast<std::uint16_t>(std::clamp(Cfg.ReadInteger(Section, "OwnerLen", 500), 0, 65535));
  FShowLstBrw = Cfg.ReadBool(Section, "ShowLstBrw", false);
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", false);
  FNumDraw = Cfg.ReadMapWindowCheck(num, "Draw", true);
  FNumIdent = Cfg.ReadMapWindowCheck(num, "Ident", true);
  FLineDraw = Cfg.ReadMapWindowCheck(line, "Draw", true);
  FLineIdent = Cfg.ReadMapWindowCheck(line, "Ident", true);
  FBuildingDraw = Cfg.ReadMapWindowCheck(bld, "Draw", true);
  FBuildingIdent = Cfg.ReadMapWindowCheck(bld, "Ident", true);
  FAreaDraw = Cfg.ReadMapWindowCheck(area, "Draw", true);
  FSeleDraw = Cfg.ReadMapWindowCheck(area, "SeleDraw", true);
  FAreaIdent = Cfg.ReadMapWindowCheck(area, "Ident", true);
  FPercentPlot = Cfg.ReadInteger(area, "PercentPlot", 0);
  for (int t = 0; t < 3; ++t) FTypeDraw[t] = Cfg.ReadMapWindowCheck(area, std::string("PlotArea") + TypeKeys[t], true);
  FNumScale = Cfg.ReadMapScaleRange(num, "NumScaleRange", TMapScaleRange{0, 1000});
  FLineScale = Cfg.ReadMapScaleRange(line, "LineScaleRange", TMapScaleRange{0, 8000});
  FBuildingScale = Cfg.ReadMapScaleRange(bld, "BuildingScaleRange", TMapScaleRange{0, 8000});
  FAreaScale = Cfg.ReadMapScaleRange(area, "AreaScaleRange", TMapScaleRange{0, 8000});
  FNumAttr->LoadConfiguration(Cfg, num + "\\Attrib");
  FLineAttr->LoadConfiguration(Cfg, line + "\\Attrib");
  Ref<ICfgStorage> store(&Cfg);
  ReadPileAttrib(Cfg, bld + "\\Attrib", BuildingTypes, FBuilding, TLayerParCfg().FBuilding);
  TWindowCheckArray draw, ident;
  StrToWindowChecks(Cfg.ReadString(area + "\\Show", "Draw", ""), false, draw);
  StrToWindowChecks(Cfg.ReadString(area + "\\Show", "Ident", ""), false, ident);
  for (int i = 0; i < ParLandTypeCount; ++i) {
    ReadPileAttrFromCfg(store, area + "\\Attrib", "Style" + std::to_string(i), FStyles[i], ParLandTypeDefault(i));
    FShowDraw[i] = WindowCheckValue(draw, i, true);
    FShowIdent[i] = WindowCheckValue(ident, i, true);
  }
  ReadPileAttrib(Cfg, area + "\\SeleAttrib", SeleTypes, FSele, TLayerParCfg().FSele);
  FMaxSelePlots = static_cast<std::uint32_t>(std::max(1, Cfg.ReadInteger(area + "\\SeleAttrib", "MaxSelePlots", 10000)));
}

void TLayerParCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::string num = Section + "\\NumAttr", line = Section + "\\LineAttr", bld = Section + "\\Building",
                    area = Section + "\\AreaAttr";
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteInteger(Section, "RenderQuality", FRenderQuality);
  Cfg.WriteInteger(Section, "SourceInfoPar", FSource);
  Cfg.WriteString(Section, "InfoParURL", FInfoURL);
  Cfg.WriteInteger(Section, "OwnerLen", FOwnerLen);
  Cfg.WriteBool(Section, "ShowLstBrw", FShowLstBrw);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteMapWindowCheck(num, "Draw", FNumDraw);
  Cfg.WriteMapWindowCheck(num, "Ident", FNumIdent);
  Cfg.WriteMapWindowCheck(line, "Draw", FLineDraw);
  Cfg.WriteMapWindowCheck(line, "Ident", FLineIdent);
  Cfg.WriteMapWindowCheck(bld, "Draw", FBuildingDraw);
  Cfg.WriteMapWindowCheck(bld, "Ident", FBuildingIdent);
  Cfg.WriteMapWindowCheck(area, "Draw", FAreaDraw);
  Cfg.WriteMapWindowCheck(area, "SeleDraw", FSeleDraw);
  Cfg.WriteMapWindowCheck(area, "Ident", FAreaIdent);
  Cfg.WriteInteger(area, "PercentPlot", FPercentPlot);
  for (int t = 0; t < 3; ++t) Cfg.WriteMapWindowCheck(area, std::string("PlotArea") + TypeKeys[t], FTypeDraw[t]);
  Cfg.WriteMapScaleRange(num, "NumScaleRange", FNumScale);
  Cfg.WriteMapScaleRange(line, "LineScaleRange", FLineScale);
  Cfg.WriteMapScaleRange(bld, "BuildingScaleRange", FBuildingScale);
  Cfg.WriteMapScaleRange(area, "AreaScaleRange", FAreaScale);
  FNumAttr->SaveConfiguration(Cfg, num + "\\Attrib");
  FLineAttr->SaveConfiguration(Cfg, line + "\\Attrib");
  Ref<ICfgStorage> store(&Cfg);
  WritePileAttrib(Cfg, bld + "\\Attrib", BuildingTypes, FBuilding);
  TWindowCheckArray draw, ident;
  for (int i = 0; i < ParLandTypeCount; ++i) {
    WritePileAttrToCfg(store, area + "\\Attrib", "Style" + std::to_string(i), FStyles[i]);
    draw.push_back(TWindowCheckItem{i, FShowDraw[i]});
    ident.push_back(TWindowCheckItem{i, FShowIdent[i]});
  }
  Cfg.WriteString(area + "\\Show", "Draw", WindowCheckToStr(draw));
  Cfg.WriteString(area + "\\Show", "Ident", WindowCheckToStr(ident));
  WritePileAttrib(Cfg, area + "\\SeleAttrib", SeleTypes, FSele);
  Cfg.WriteInteger(area + "\\SeleAttrib", "MaxSelePlots", static_cast<int>(FMaxSelePlots));
}

void TLayerParCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  // Without its tables the layer has nothing to set: its pages would only move the settings
  // tree's rows of the layers below it (as its display-tree branch would).
  if (!Cfg || !FLayer || !FLayer->FetchExistsDataFile()) return;
  Ref<IAsc> asc = TablesASC();
  const bool register6 = asc && asc->GetEnabledModule(static_cast<TAppModule>(6));
  const std::string url = FInfoURL;
  Cfg->RegisterFrame(Section, Description, "Parcely", TOnActivateCfgUniFrame([register6, url](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikovat", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 8000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 95, 0);
    if (register6) {
      F->Radio(4, 0, "SourceInfoPar", "Zdroj dat parcel", "", {"žádný", "internet", "databáze"}, siINTERNET);
      F->Text(5, 0, "InfoParURL", "Adresa dat", "Internetová adresa, na níž se nacházejí data ISKN", 100, 334, false,
              url);
      F->Numeric(6, 0, "OwnerLen", "Počet znaků vlastníků",
                 "Max. počet znaků pro výstup vlastníků v seznamech a tiskových výstupech", 100, 3000, 100, 70, "",
                 500);
    }
    F->Check(register6 ? 8 : 4, 0, "ShowLstBrw", "Seznam definičních bodů",
             "Povolení/zakázání zobrazování seznamu definičních bodů parcel", false);
  }));
  auto levelPage = [&](const std::string& Sub, const std::string& Node, const std::string& Caption,
                       const std::string& RangeKey, const std::string& RangeCaption, TMapScaleRange Range) {
    Cfg->RegisterFrame(Section + "\\" + Sub, Description + "\\" + Node, Caption,
                       TOnActivateCfgUniFrame([RangeKey, RangeCaption, Range](ICfgUniFrame* F) {
                         F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
                         F->WindowCheck(0, 1, "Ident", "Identifikovat", "", true);
                         F->ScaleRange(1, 0, RangeKey, RangeCaption, "", Range);
                       }));
  };
  levelPage("NumAttr", "Parcelní čísla", "Nastavení parcelních čísel", "NumScaleRange", "Rozsah zobrazení",
            TMapScaleRange{0, 1000});
  levelPage("LineAttr", "Liniové hranice", "Nastavení liniových hranic parcel", "LineScaleRange",
            "Zobrazovat v rozsahu", TMapScaleRange{0, 8000});
  levelPage("Building", "Budovy", "Nastavení zobrazení budov", "BuildingScaleRange", "Zobrazovat v rozsahu",
            TMapScaleRange{0, 8000});
  FNumAttr->RegisterConfiguration(Cfg, Section + "\\NumAttr\\Attrib", Description + "\\Parcelní čísla\\Atributy",
                                  "Atributy parcelních čísel");
  FLineAttr->RegisterConfiguration(Cfg, Section + "\\LineAttr\\Attrib", Description + "\\Liniové hranice\\Atributy");
  Cfg->RegisterFrame(Section + "\\AreaAttr", Description + "\\Plošné hranice", "Nastavení plošných hranic parcel",
                     TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
                       F->WindowCheck(0, 1, "Ident", "Identifikovat", "", true);
                       F->WindowCheck(1, 0, "SeleDraw", "Zobrazovat selektivní parcely", "", true);
                       F->WindowCheck(2, 0, "PlotAreaO", "Povolit obrys parcel",
                                      "Povolí se obtahování parcel dle nastavených atributů", true);
                       F->WindowCheck(3, 0, "PlotAreaV", "Povolit vyplňování parcel",
                                      "Povolí se vyplňování parcel dle nastavených atributů", true);
                       F->ScaleRange(4, 0, "AreaScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 8000});
                       F->Combo(6, 0, "PercentPlot", "Vyhledání zasažených parcel",
                                "Kritérium pro posouzení zasažení parcely objektem",
                                {"každá zasažená", "když zasaženo alespoň 1% plochy", "když zasaženo alespoň 10% plochy",
                                 "když zasaženo alespoň 50% plochy", "když zasaženo alespoň 90% plochy",
                                 "když zasaženo alespoň 99% plochy", "když zasažena celá plocha"},
                                250, 0);
                     }));
  RegisterAttribPages(Cfg, Section, Description);
}

void TLayerParCfg::WDADefine(const Ref<IldItem>& RootItem) {
  // Without its tables the layer has nothing to draw or switch: a branch would only move the rows
  // of the layers below it.
  if (!RootItem || !FLayer || !FLayer->FetchExistsDataFile()) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("PAR")));
  layer->SetText("Parcely");
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetCfgFrame(LayerSection());
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  handlers(layer);
  if (!FLayer->FetchExistsPileFile()) {
    Ref<IldItem> missing = layer->AddItem("", TVariant());
    missing->SetText("Plot_Pile: soubor nenalezen");
    missing->SetTextStyle(FontStyleBit(fsItalic));
    missing->SetTextColor(0xFFFF0000u);
    return;
  }
  auto item = [&](const Ref<IldItem>& Parent, const std::string& Name, const TVariant& Tag, const std::string& Text,
                  bool Ident) {
    Ref<IldItem> i = Parent->AddItem(Name, Tag);
    i->SetText(Text);
    i->SetDrawVisible(true);
    i->SetIdentVisible(Ident);
    handlers(i);
    return i;
  };
  const std::vector<std::uint16_t> levels = FLayer->FetchParLevels();
  auto has = [&](std::uint16_t L) { return std::find(levels.begin(), levels.end(), L) != levels.end(); };
  if (has(3)) {
    Ref<IldItem> a = item(layer, "AreaPar", TVariant(), "plošná hranice", true);
    item(a, "TypeDraw", TVariant(static_cast<std::int32_t>(ptFill)), "výplň", false);
    item(a, "TypeDraw", TVariant(static_cast<std::int32_t>(ptDraw)), "obrys", false);
    item(a, "Sele", TVariant(), "selektivní hranice", false);
    for (int c = 0; c < ParLandTypeCount; ++c) item(a, "Util", TVariant(static_cast<std::int32_t>(c)), LandTypes[c].Caption, true);
  }
  if (has(4)) item(layer, "Building", TVariant(), "budovy", true);
  if (has(2)) item(layer, "LinePar", TVariant(), "liniová hranice", true);
  if (has(1)) item(layer, "NumPar", TVariant(), "parcelní číslo", true);
}

bool TLayerParCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item) return false;
  const std::string n = Item->Name();
  // Only the land types' and the fill/outline rows carry a number; the layer's row its sign.
  const int tag = (n == "TypeDraw" || n == "Util") && !Item->Tag().IsEmpty() ? Item->Tag().AsInteger() : -1;
  if (Action == atDraw) {
    if (n == "Layer") return GetDraw(WinID);
    if (n == "NumPar") return GetPlotNumDraw(WinID);
    if (n == "LinePar") return GetPlotLineDraw(WinID);
    if (n == "AreaPar") return GetPlotAreaDraw(WinID);
    if (n == "Building") return GetBuildingDraw(WinID);
    if (n == "TypeDraw") return tag >= 0 && tag <= ptText && GetPlotAreaTypeDraw(static_cast<TPileType>(tag), WinID);
    if (n == "Sele") return GetPlotSeleAreaDraw(WinID);
    if (n == "Util") return GetShowAreaDraw(tag, WinID);
  } else if (Action == atIdent) {
    if (n == "Layer") return GetIdent(WinID);
    if (n == "NumPar") return GetPlotNumIdent(WinID);
    if (n == "LinePar") return GetPlotLineIdent(WinID);
    if (n == "AreaPar") return GetPlotAreaIdent(WinID);
    if (n == "Building") return GetBuildingIdent(WinID);
    if (n == "Util") return GetShowAreaIdent(tag, WinID);
  }
  return false;
}

void TLayerParCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item) return;
  const std::string n = Item->Name();
  // Only the land types' and the fill/outline rows carry a number; the layer's row its sign.
  const int tag = (n == "TypeDraw" || n == "Util") && !Item->Tag().IsEmpty() ? Item->Tag().AsInteger() : -1;
  if (Action == atDraw) {
    if (n == "Layer") SetDraw(WinID, Value);
    if (n == "NumPar") SetPlotNumDraw(WinID, Value);
    if (n == "LinePar") SetPlotLineDraw(WinID, Value);
    if (n == "AreaPar") SetPlotAreaDraw(WinID, Value);
    if (n == "Building") SetBuildingDraw(WinID, Value);
    if (n == "TypeDraw" && tag >= 0 && tag <= ptText) SetPlotAreaTypeDraw(static_cast<TPileType>(tag), WinID, Value);
    if (n == "Sele") SetPlotSeleAreaDraw(WinID, Value);
    if (n == "Util") SetShowAreaDraw(tag, WinID, Value);
  } else if (Action == atIdent) {
    if (n == "Layer") SetIdent(WinID, Value);
    if (n == "NumPar") SetPlotNumIdent(WinID, Value);
    if (n == "LinePar") SetPlotLineIdent(WinID, Value);
    if (n == "AreaPar") SetPlotAreaIdent(WinID, Value);
    if (n == "Building") SetBuildingIdent(WinID, Value);
    if (n == "Util") SetShowAreaIdent(tag, WinID, Value);
  }
}

// --- TLayerPar ------------------------------------------------------------------------------------

TLayerPar::TLayerPar() : TLayerComm(ltPar) {}

TLayerPar::~TLayerPar() {
  if (FParCfg) FParCfg->Detach();
}

Ref<TLayerPar> TLayerPar::CreateWithCfg() {
  Ref<TLayerPar> layer = MakeRef<TLayerPar>();
  layer->FParCfg = MakeRef<TLayerParCfg>(layer.get());
  layer->SetLayerCfg(layer->FParCfg);
  // The selection lives as long as the layer, which it reaches for its tables and limit.
  TLayerPar* self = layer.get();
  layer->FSelePlotFile = MakeRef<tSelectPlotFile>(tSelectPlotFile::TSite{
      [self] { return self->DatabaseName(); }, [self] { return self->FParObjFile; },
      [self] { return self->FParCfg ? self->FParCfg->MaxSelePlots() : 0u; }});
  return layer;
}

std::string TLayerPar::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

void TLayerPar::Activate() {
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  FParLstFile = TParFile::Attach(db, ParLstTable);
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  if (session) FParPileFile = TPileFile::Attach(session, db, ParPileTable, "", false);
  FParObjFile = TGrfFile::PublicAttach(ltPar, db, ParObjTable, "");
  FParDigEmpty = PileInfo().Count == 0;
  FIsknParExist = jiv && jiv->TableExists(jiv->DefaultSession(), db, "PAR");
  if (TTWIdent* w = IdentWindow(); w && FetchExistsPileFile()) RegisterParIdentFrame(*w, true);
  if (ParSelectByPlotOpener()) LayerGrfProgramOpeners()["A_GrfSelectByPlot"] = ParSelectByPlotOpener();
  // The vector layer's hit-parcel commands run here while there is a drawing to hit.
  if (FParObjFile && FParObjFile->GetTableExists()) {
    LayerGrfProgramOpeners()["A_Lots"] = [self = this] { FindLotsForSelectedObjects(*self); };
    LayerGrfProgramOpeners()["A_ListLots"] = [self = this] { FindListLotsForSelectedObjects(*self); };
  }
}

void TLayerPar::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterPlotActions();
  RegisterParSelectActions();
}

void TLayerPar::Deactivate() {
  LayerGrfProgramOpeners().erase("A_GrfSelectByPlot");
  LayerGrfProgramOpeners().erase("A_Lots");
  LayerGrfProgramOpeners().erase("A_ListLots");
  if (TTWIdent* w = IdentWindow()) RegisterParIdentFrame(*w, false);
  if (FParLstFile) FParLstFile->Close();
  if (FParPileFile) FParPileFile->Close();
  if (FParObjFile) FParObjFile->Close();
  if (FSelePlotFile) FSelePlotFile->Close();
  FParLstFile = nullptr;
  FParPileFile = nullptr;
  FParObjFile = nullptr;
}

TPileFileGlobalInfo TLayerPar::PileInfo() {
  // An attached table reads its global information when it first opens: any read opens it.
  if (!FetchExistsPileFile()) return EmptyPileGlobalInfo();
  FParPileFile->RecordCount();
  return FParPileFile->GlobalInfo();
}

std::vector<std::uint16_t> TLayerPar::FetchParLevels() {
  std::vector<std::uint16_t> out;
  for (std::uint16_t l : PileInfo().Levels) out.push_back(l);
  if (FetchExistsLstFile() && std::find(out.begin(), out.end(), 1) == out.end()) out.push_back(1);
  return out;
}

TPalette TLayerPar::DrawPalette(const std::string&) {
  if (FetchExistsPileFile()) return FParPileFile->GetPalette();
  TPalette p;
  DefaultPalette(p);
  return p;
}

std::string TLayerPar::DataFileInfo() { return FParPileFile ? FParPileFile->GetAppData("Info") : std::string(); }

bool TLayerPar::Visible(int WinID, bool Ident, const Ref<IMapCanvas>& Canvas) {
  if (!FParCfg || !Canvas || !FParCfg->GetDraw(WinID) || (Ident && !FParCfg->GetIdent(WinID))) return false;
  Ref<IMapProjection> pr = Canvas->Projection();
  return pr && InScaleRange(FParCfg->ScaleRange(), pr->Scale());
}

TReadResult TLayerPar::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!FetchExistsDataFile() || !Visible(WinID, false, Canvas)) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  const std::vector<std::uint16_t> levels = FParCfg->ActiveLevels(0, WinID, pr->Scale(), FetchParLevels());
  if (levels.empty()) return lrOK;
  TReadResult result = lrOK;
  try {
    IMapCanvas* c = Canvas.get();
    const TPalette palette = DrawPalette("");
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
    std::vector<std::uint16_t> pileLevels;
    for (std::uint16_t l : levels)
      if (l >= 2 && l <= 4) pileLevels.push_back(l);
    if (FetchExistsPileFile() && !pileLevels.empty()) {
      const TLineCfg line = FParCfg->LineAttr()->Display();
      int counter = 0;
      const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t Kind, bool& Read) {
        counter = 0;
        const bool area = (Kind & 0x7F) == pkArea;
        if (Level == 2) Read = FParCfg->GetPlotLineDraw(WinID);
        else if (Level == 3) Read = FParCfg->GetPlotAreaTypeDraw(area ? ptFill : ptDraw, WinID);
        else if (Level == 4) Read = FParCfg->GetBuildingDraw(WinID);
        else Read = false;
      };
      const TPileElementProc element = [&](const Ref<IPileElement>& E) {
        ++counter;
        const std::uint16_t level = E->Level();
        const bool area = E->Kind() == pkArea;
        if (level == 3 && area) {
          // A land type switched off, or drawn without filling, leaves its parcels unfilled.
          const int code = E->Temp1();
          if (!FParCfg->GetShowAreaDraw(code, WinID)) return;
          const TPileAttr s = FParCfg->PlotUtilizationStyle(code);
          if (!s.FillingUse) return;
          SetBrush(c, palette, s);
          c->GetPen()->SetWidth(TMapSize{0, muPoint});
          c->GetPen()->SetColor(PaletteColorAlpha(c, palette, 0, 0));
        } else if (level == 4 && area) {
          const TPileAttr b = FParCfg->BuildingAttr();
          if (!b.FillingUse) return;
          SetBrush(c, palette, b);
          SetPen(c, palette, b.LineStyle, b.LineWidth, b.LineColor, b.LineOpacity);
        } else if (level == 4) {
          const TPileAttr b = FParCfg->BuildingAttr();
          SetPen(c, palette, b.LineStyle, b.LineWidth, b.LineColor, b.LineOpacity);
        } else {
          SetPen(c, palette, line.DashStyle, line.Width, line.Color, line.Opacity);
        }
        if (window) window->ObjectBegin(ltPar, "", E->Idt(), E->Origin());
        E->DrawDescription(c);
        if (window) window->ObjectEnd();
      };
      const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) { AfterGroup(counter, Stop); };
      result = FParPileFile->ReadRect(pmNone, "", pileLevels, TPileKindArray{pkArea, pkLine}, pr->MapSize(1, muPixel),
                                      pr->BoundingRect(), before, element, after, true);
      if (result == lrError && Target == twPaint)
        LayerDrawingReportAdd(std::string(ParPileTable) + ": " + FParPileFile->FetchLastErrorStr());
    }
    // The numbers over everything else.
    if (result == lrOK && FetchExistsLstFile() && std::find(levels.begin(), levels.end(), 1) != levels.end()) {
      const TTextCfg text = FParCfg->NumAttr()->Display();
      SetFont(c, palette, text);
      const TMapRectF view = MapRectBounds(pr->BoundingRect());
      Ref<IPileText> label = QueryInterface<IPileText>(CreatePileElement(pkText));
      const int r = FParLstFile->ReadRecords(false, "", [&](const tPlotRec& Rec) {
        label->SetText(Rec.PlotID.PlotNumber.ToString());
        label->SetOrigin(TMapCoordF{Rec.Point.Y / 1000.0, Rec.Point.X / 1000.0});
        label->SetJustification(text.Justification);
        label->SetHeight(text.Height);
        label->SymbolRotation(c, text.Rotation);
        if (window) window->ObjectBegin(ltPar, "", TGrfIdt::Make(4, 1, 0, 0), label->Origin());
        label->DrawDescription(c);
        if (window) window->ObjectEnd();
      }, view);
      if (r == 1) result = lrAbort;
      if (r == 2) result = lrError;
    }
    // The selected parcels over the numbers, in the selection's own style.
    if (result == lrOK && std::find(levels.begin(), levels.end(), 100) != levels.end() && FSelePlotFile &&
        FSelePlotFile->IsOpen()) {
      const TPileAttr sele = FParCfg->SeleAttr();
      const int r = FSelePlotFile->ReadObjectsRect([&](const Ref<IGrfObject>& Obj, bool& Stop) {
        const TLines lines = Obj->BasicContour();
        if (lines.empty()) return;
        if (window) window->ObjectBegin(ltPar, "", Obj->Idt(), Obj->Origin());
        if (sele.FillingUse) {
          SetBrush(c, palette, sele);
          c->FillPolygons(lines);
        }
        SetPen(c, palette, sele.LineStyle, sele.LineWidth, sele.LineColor, sele.LineOpacity);
        c->DrawPolygons(lines);
        if (window) window->ObjectEnd();
        bool abort = false;
        AfterGroup(1, abort);
        Stop = abort;
      }, MapRectBounds(pr->BoundingRect()));
      if (r == 2) result = lrError;
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerPar: Error in Draw (%s)", std::string(e.what()));
    result = lrError;
  }
  return result;
}

TReadResult TLayerPar::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!FetchExistsDataFile() || !Visible(WinID, true, Canvas)) return lrOK;
  // The layers activate before the identification window exists: their page is registered by
  // the first identification, before the window lists what was found.
  if (TTWIdent* w = IdentWindow(); w && !w->GetLayerFrame(ltPar)) RegisterParIdentFrame(*w, true);
  const std::vector<std::uint16_t> levels =
      FParCfg->ActiveLevels(1, WinID, Canvas->Projection()->Scale(), FetchParLevels());
  if (levels.empty()) return lrOK;
  const TMapRectF b = MapRectBounds(Rect);
  TReadResult result = lrOK;
  // Numbers whose point lies in the rectangle.
  if (FetchExistsLstFile() && std::find(levels.begin(), levels.end(), 1) != levels.end()) {
    const int r = FParLstFile->ReadRecords(false, "", [&](const tPlotRec& Rec) {
      if (Ref<IGrfObject> o = GetObject(Rec); o && Objects) Objects->Add(o);
    }, b);
    result = r == 0 ? lrOK : r == 1 ? lrAbort : lrError;
  }
  if (!FetchExistsPileFile()) return result;
  const TMapCoordF centre{(b.P1.Y + b.P2.Y) / 2, (b.P1.X + b.P2.X) / 2};
  std::vector<std::uint16_t> pileLevels;
  for (std::uint16_t l : levels)
    if (l >= 2 && l <= 4) pileLevels.push_back(l);
  if (pileLevels.empty()) return result;
  int counter = 0;
  std::vector<std::int32_t> seen;
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    ++counter;
    const std::uint16_t level = E->Level();
    bool hit = false;
    if (level == 3 && E->Kind() == pkArea) {
      Ref<IPileArea> area = QueryInterface<IPileArea>(E);
      hit = FParCfg->GetShowAreaIdent(E->Temp1(), WinID) && area && PointInLines(centre, area->Description());
    } else if (level == 2) {
      hit = FParCfg->GetPlotLineIdent(WinID) && E->InRect(Rect, nullptr);
    } else if (level == 4) {
      hit = FParCfg->GetBuildingIdent(WinID) && E->InRect(Rect, nullptr);
    }
    if (!hit) return;
    // A parcel's boundary and its area are one object.
    if (std::find(seen.begin(), seen.end(), E->Number()) != seen.end()) return;
    seen.push_back(E->Number());
    if (Ref<IGrfObject> o = GetPlotObject(E->Number()); o && Objects) Objects->Add(o);
  };
  const TPileBeforeLevelProc before = [&](std::uint16_t, std::uint8_t, bool&) { counter = 0; };
  const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) { AfterGroup(counter, Stop); };
  // Areas by the point, lines by the rectangle: the read covers the whole rectangle.
  result = FParPileFile->ReadRect(pmNone, "", pileLevels, TPileKindArray{pkArea, pkLine}, 0, b, before, element, after,
                                  true);
  if (result == lrError) LayerDrawingReportAdd(std::string(ParPileTable) + ": " + FParPileFile->FetchLastErrorStr());
  return result;
}

tPlotRec TLayerPar::GetData(const tPlotID& ID) {
  tPlotRec r;
  if (FetchExistsLstFile()) FParLstFile->RecordRead(ID, r);
  return r;
}

Ref<IGrfObject> TLayerPar::GetObject(const tPlotRec& Rec) {
  auto o = MakeRef<TObjText>();
  o->SetLayerType(ltPar);
  o->SetIdt(TGrfIdt::Make(4, 1, 0, 0));
  o->SetText(Rec.PlotID.PlotNumber.ToString());
  o->SetOrigin(TMapCoordF{Rec.Point.Y / 1000.0, Rec.Point.X / 1000.0});
  o->SetRotation(Rec.Rotation);
  o->SetAppData("CadNumber", std::to_string(Rec.PlotID.CadNumber));
  o->SetAppData("Tribe", std::to_string(Rec.PlotID.PlotNumber.Tribe));
  o->SetAppData("Sap", std::to_string(Rec.PlotID.PlotNumber.Sap));
  o->SetAppData("Part", std::to_string(Rec.PlotID.PlotNumber.Part));
  o->SetAppData("ISKN_ID", Rec.ISKN_ID);
  return o;
}

Ref<IGrfObject> TLayerPar::GetPlotObject(std::int32_t EntNumber) {
  if (EntNumber == 0 || !FParObjFile || !FParObjFile->GetTableExists()) return nullptr;
  return FParObjFile->ObjectReadGrf(TGrfIdt::Make(3, 3, 0, EntNumber));
}

Ref<IViewObject> TLayerPar::GetObject(const TGrfIdt& Idt) {
  return QueryInterface<IViewObject>(GetPlotObject(Idt.Number));
}

tPlotID TLayerPar::GetPlotId(const Ref<IGrfObject>& Obj) {
  tPlotID id;
  if (!Obj) return id;
  auto num = [&](const char* Name) { return std::strtoul(Obj->GetAppData(Name).c_str(), nullptr, 10); };
  id.CadNumber = static_cast<std::int32_t>(num("CadNumber"));
  id.PlotNumber.Make(static_cast<std::uint32_t>(num("Tribe")), static_cast<std::uint16_t>(num("Sap")),
                     static_cast<std::uint8_t>(num("Part")));
  return id;
}

std::string TLayerPar::CadastralAreaName(std::int32_t Code) {
  if (Code == 0) return {};
  // The register's code book of cadastral areas, when the register was loaded.
  std::string name;
  if (FIsknParExist)
    if (Ref<IjivTable> katuze = OpenIsknTable(btKATUZE, false, true)) {
      name = tIsknCodebook::GetText(btKATUZE, katuze, "", std::to_string(Code));
      katuze->Close();
    }
  return name.empty() ? std::to_string(Code) : name;
}

std::string TLayerPar::PlotCaption(const tPlotID& ID, const Ref<IGrfObject>& Obj) {
  std::string prefix;
  if (Obj) {
    switch (Obj->Idt().Level) {
      case 1: prefix = "bod "; break;
      case 2: prefix = "hranice "; break;
      case 3: prefix = "plocha "; break;
      case 100: prefix = "výběr "; break;
      default: break;
    }
  }
  return prefix + CadastralAreaName(ID.CadNumber) + " " + ID.PlotNumber.ToString();
}

std::string TLayerPar::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj) return {};
  const std::uint16_t level = Obj->Idt().Level;
  if (level >= 1 && level <= 3 && !Obj->GetAppData("Tribe").empty()) return PlotCaption(GetPlotId(Obj), Obj);
  if (level == 4) return "budova";
  return {};
}

std::string TLayerPar::ObjectName(const std::string&, const TGrfIdt& Idt) {
  return ObjectName(GetPlotObject(Idt.Number));
}

// --- browse table, search, selection --------------------------------------------------------------

const TjivFields PlotBrwFields = MakeJivFields({
    TjivField::Make("CadName", "", jivAnsiString, 50, fmData, "Katastr"),
    TjivField::Make("CadNumber", "", jivWord32, 0, fmData, "Číslo katastru"),
    TjivField::Make("Tribe", "", jivWord32, 0, fmData, "Kmen"),
    TjivField::Make("Sap", "", jivWord16, 0, fmData, "Podlomení"),
    TjivField::Make("Part", "", jivByte, 0, fmData, "Díl"),
    TjivField::Make("ISKN_ID", "", jivAnsiString, 30, fmData, "Parcelní číslo ISKN"),
    TjivField::Make("Y", "", jivWord32, 0, fmData, "Y - JTSK"),
    TjivField::Make("X", "", jivWord32, 0, fmData, "X - JTSK"),
    TjivField::Make("CharAscent", "", jivInt32, 0, fmData, "Výška znaku v [mm]"),
    TjivField::Make("Rotation", "", jivSingle, 0, fmData, "Rotace v radiánech"),
    TjivField::Make("FontStyle", "", jivByte, 0, fmData, "Styl fontu"),
    TjivField::Make("FontType", "", jivByte, 0, fmData, "Typ fontu"),
    TjivField::Make("Justify", "", jivWord16, 0, fmData, "Justifikace"),
});

const TjivIndices PlotBrwIndices = MakeJivIndices({
    TjivIndex::Make("ID", "CADNUMBER;TRIBE;SAP;PART", "Číslo katastru, Parcelní číslo", true, false, false, false),
    TjivIndex::Make("ISKNID", "ISKN_ID", "ISKN", false, false, false, false),
    TjivIndex::Make("CadName", "CADNAME;TRIBE;SAP;PART", "Název katastru, Parcelní číslo", false, false, false, false),
});

TjivTableInfo PlotBrwTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftUndetermined;
  info.Version.Make(1, 0);
  info.RecordSize = 39;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

Ref<IjivTable> TLayerPar::BrowserTable() {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !FetchExistsLstFile()) return nullptr;
  const std::string db = DatabaseName(), session = jiv->DefaultSession();
  // The names come from the register's cadastral areas.
  if (!jiv->TableExists(session, db, "KATUZE")) return nullptr;
  const TjivTableOpenOptions test{ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  Ref<IjivTable> table;
  try {
    if (jiv->TableExists(session, db, ParBrwTable))
      table = jiv->TableOpen(session, db, ParBrwTable, "", PlotBrwFields, PlotBrwIndices, PlotBrwTableInfo(), test,
                             nullptr, nullptr);
  } catch (...) {
    table = nullptr;
  }
  if (table) return table;
  jiv->TableDelete(session, db, ParBrwTable);
  bool filled = false;
  try {
    TjivTableOpenOptions create = test;
    create.Include(ooCanCreate);
    create.Include(ooTestType);
    table = jiv->TableOpen(session, db, ParBrwTable, "", PlotBrwFields, PlotBrwIndices, PlotBrwTableInfo(), create,
                           nullptr, nullptr);
    if (table) {
      const std::string brw = QuotedIdent(ParBrwTable), lst = QuotedIdent(ParLstTable), kat = QuotedIdent("KATUZE");
      std::string cols;
      for (const char* f : {"CadNumber", "Tribe", "Sap", "Part", "ISKN_ID", "Y", "X", "CharAscent", "Rotation",
                            "FontStyle", "FontType", "Justify"})
        cols += "," + lst + "." + f;
      const std::string sql = "INSERT INTO " + brw + " SELECT " + kat + ".Nazev as CadName" + cols + " FROM " + lst +
                              " LEFT JOIN " + kat + " ON " + lst + ".CadNumber=" + kat + ".Kod";
      const Ref<IjivQuery> q = jiv->ExecQuery(session, db, "", sql, 60000);
      filled = jiv->LastError().Number == jivNone;
      if (q) q->Close();
      if (!filled) WriteLogFmt(mtErr, "TLayerPar.BrowserTable: %s", jiv->LastErrorStr());
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerPar.BrowserTable: %s", std::string(e.what()));
    filled = false;
  }
  if (filled) return table;
  // A half-filled table would be taken as built by the next call.
  if (table) table->Close();
  table = nullptr;
  jiv->TableDelete(session, db, ParBrwTable);
  MessageError("Chyba při sestavení souboru parcel");
  return nullptr;
}

std::vector<std::pair<std::int32_t, std::string>> TLayerPar::CadastralAreas() {
  std::vector<std::pair<std::int32_t, std::string>> out;
  const Ref<IjivTable> t = BrowserTable();
  if (!t) return out;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->SetActiveIndex("CadName");
  t->First();
  while (t->RecordRead(rec.data(), false)) {
    const std::int32_t code = static_cast<std::int32_t>(t->GetValue(rec.data(), "CadNumber").AsInteger());
    if (out.empty() || out.back().first != code) {
      const TjivValue n = t->GetValue(rec.data(), "CadName");
      out.emplace_back(code, n.IsNull() || n.IsEmpty() ? std::to_string(code) : n.AsString());
    }
    t->RecordNull(rec.data());
    if (!t->Next()) break;
  }
  t->RecordNull(rec.data());
  t->Close();
  return out;
}

TReadResult TLayerPar::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  std::string name;
  TPlotNumber number;
  const bool wanted = ParseParFindText(Text, name, number);
  const Ref<IjivTable> t = wanted ? BrowserTable() : nullptr;
  if (!wanted) return lrOK;
  if (!t) return lrError;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->SetActiveIndex("CadName");
  std::string full;
  if (t->RangeApplyF({TjivValue(name)}, {TjivValue(name + "ŽŽŽ")})) {
    t->First();
    if (t->RecordRead(rec.data(), false)) full = t->GetValue(rec.data(), "CadName").AsString();
    t->RecordNull(rec.data());
  }
  t->RangeClear();
  if (!full.empty()) {
    const auto v = [](std::int64_t N) { return TjivValue(N); };
    const TjivValues low{TjivValue(full), v(number.Tribe), v(number.Sap), v(number.Part)};
    const TjivValues high{TjivValue(full), v(number.Tribe), v(number.Sap == 0 ? 65535 : number.Sap),
                          v(number.Part == 0 ? 255 : number.Part)};
    if (t->RangeApplyF(low, high)) {
      const int max = LayerFindTextMax();
      int n = 0;
      t->First();
      while (n < max && t->RecordRead(rec.data(), false)) {
        const std::string id = t->GetValueAsString(rec.data(), "ISKN_ID");
        t->RecordNull(rec.data());
        if (Ref<IGrfObject> o = GetObject(id)) {
          if (Objects) Objects->Add(o);
          ++n;
        }
        if (!t->Next()) break;
      }
    }
    t->RangeClear();
  }
  t->RecordNull(rec.data());
  t->Close();
  return lrOK;
}

Ref<IGrfObject> TLayerPar::GetObject(const std::string& IsknId) {
  if (IsknId.empty()) return nullptr;
  // The parcel's area, through the register's link to it; a parcel without one by its number.
  tPar par;
  if (FIsknParExist && ReadRegisterParcel(IsknId, par))
    if (Ref<IGrfObject> area = GetPlotObject(static_cast<std::int32_t>(par.Id_Ent))) return area;
  tPlotRec label;
  return FetchExistsLstFile() && FParLstFile->RecordRead(IsknId, label) ? GetObject(label) : nullptr;
}

bool TLayerPar::FindPlotNumber(const tPlotID& Plot, tDruhCislovaniPar Kind, std::string& IsknId,
                               std::int32_t& EntNumber, tPlotRec& Label) {
  IsknId.clear();
  EntNumber = 0;
  Label = tPlotRec();
  // The register answers only the parcel of exactly this number and kind of numbering.
  tPar par;
  const bool registered = FIsknParExist && ReadRegisterParcel(Plot, Kind, par);
  if (registered) {
    IsknId = par.ID;
    EntNumber = static_cast<std::int32_t>(par.Id_Ent);
  }
  // The label list knows no kind of numbering: with the register it only places the number of
  // the parcel the register answered, else a building parcel's label would answer for a land
  // parcel of the same number.
  const bool labelled = FetchExistsLstFile() && FParLstFile->RecordRead(Plot, Label) &&
                        (FIsknParExist ? registered && (Label.ISKN_ID.empty() || Label.ISKN_ID == IsknId) : true);
  if (!labelled) Label = tPlotRec();
  if (!FIsknParExist && labelled) IsknId = Label.ISKN_ID;
  return registered || labelled;
}

bool TLayerPar::LocalizePlot(std::int32_t EntNumber) {
  if (EntNumber == 0) return false;
  const Ref<IGrfObject> area = GetPlotObject(EntNumber);
  if (!area) return false;
  auto group = MakeRef<tObjGroup>();
  group->SetLayerType(ltPar);
  group->ObjectAdd(area);
  QCoreApplication::processEvents();
  if (ParLocalizeHook()) ParLocalizeHook()(Ref<IGrfObject>(group));
  return true;
}

void TLayerPar::GetPlotSeleGroup(const Ref<tObjGroup>& Group, TProgressMode Mode, const std::string& Caption) {
  if (!Group) return;
  Group->Clear();
  Group->SetLayerType(ltPar);
  if (!FSelePlotFile || FSelePlotFile->Count() == 0) return;
  ProgressStart(Mode, FSelePlotFile->Count(), Caption, "Chcete skutečně přerušit průběh?");
  const int r = FSelePlotFile->ReadObjectsRect([&](const Ref<IGrfObject>& Obj, bool& Stop) {
    Group->ObjectAdd(Obj);
    ProgressIncrement(1);
    Stop = ProgressInterrupted();
  }, TMapRectF{});
  if (r == 2) Group->Clear();
  ProgressDone();
}

void TLayerPar::BrowserIsknPlot(const std::string&, const std::string&) {
  if (ParFindNumberHook()) ParFindNumberHook()();
}

void TLayerPar::LocalizeSelePlots() {
  if (!FSelePlotFile || FSelePlotFile->Count() == 0) return;
  auto group = MakeRef<tObjGroup>();
  GetPlotSeleGroup(group, pmProgress, "Vyhledání vybraných parcel");
  if (group->ObjectCount() == 0) return MessageInfo("Grafický popis parcel nebyl nalezen !");
  QCoreApplication::processEvents();
  if (ParLocalizeHook()) ParLocalizeHook()(Ref<IGrfObject>(group));
}

void TLayerPar::SetDisplaySeleObj(const Ref<IGrfObject>& Obj) {
  const Ref<IObjAreaDisplay> area = QueryInterface<IObjAreaDisplay>(Obj);
  if (!area || Obj->Idt().Kind != 3 || !FParCfg) return;
  const TPileAttr sele = FParCfg->SeleAttr();
  TAreaDisplayRec d = area->AreaDisplay();
  d.OutlineMode = dmStandard;
  d.OutlineDashStyle = sele.LineStyle;
  d.OutlineWidth = sele.LineWidth;
  d.OutlineColor = sele.LineColor;
  d.OutlineOpacity = sele.LineOpacity;
  if (sele.FillingUse) {
    d.FillingMode = dmStandard;
    d.FillingHatchStyle = sele.FillingStyle;
    d.FillingHatchSize = sele.FillingSize;
    d.FillingHatchAngle = sele.FillingAngle;
    d.FillingFgColor = sele.FillingFgColor;
    d.FillingFgOpacity = sele.FillingFgOpacity;
    d.FillingBgColor = sele.FillingBgColor;
    d.FillingBgOpacity = sele.FillingBgOpacity;
  } else {
    d.FillingMode = dmNone;
  }
  area->SetAreaDisplay(d);
}

Ref<IMapObject> TLayerPar::GetDrawPalette() {
  auto palette = MakeRef<TObjPalette>();
  palette->SetLayerType(ltPar);
  palette->SetPalette(DrawPalette(""));
  return palette;
}

void TLayerPar::DrawSelePlots() {
  if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < 4; ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

std::function<void(const Ref<IGrfObject>&)>& ParLocalizeHook() {
  static std::function<void(const Ref<IGrfObject>&)> hook;
  return hook;
}

std::function<void()>& ParFindNumberHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& ParSelectByPlotOpener() {
  static std::function<void()> hook;
  return hook;
}

void RegisterParLayer() {
  RegisterLayerClass(ltPar, [] { return Ref<IViewLayer>(TLayerPar::CreateWithCfg()); });
}

}  // namespace korvi
