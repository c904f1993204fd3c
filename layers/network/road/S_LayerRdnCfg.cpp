#include "layers/network/road/S_LayerRdnCfg.h"

#include <cstdio>

#include "config/I_CfgFrame.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* RdnCaption = "Silniční síť";

TTextCfg Label(double Height, TJustification Justification, TSymbolRotation Rotation, double MoveY, double MoveX,
               TPaletteColor Color) {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = {Height, muDynamic};
  t.FontStyles = 0;
  t.Justification = Justification;
  t.Rotation = Rotation;
  t.MoveY = MoveY;
  t.MoveX = MoveX;
  t.Color = Color;
  t.Opacity = 255;
  return t;
}

}  // namespace

TLineCfg DefaultRoadlapLine(int RoadClass) {
  struct TLine {
    double Width;
    TPaletteColor Color;
  };
  static const TLine Lines[RoadClassCount] = {{0.6, 0}, {1.8, 11}, {1.8, 0}, {1.2, 12}, {1.2, 9}, {1.2, 4}};
  const TLine& l = Lines[RoadClass >= 0 && RoadClass < RoadClassCount ? RoadClass : 0];
  return TLineCfg{dsSolid, {l.Width, muPoint}, l.Color, 255};
}

TPointCfg DefaultJunctionSymbol(int JunctionCharacter) {
  struct TPoint {
    double Height;
    TPaletteColor Color;
  };
  static const TPoint Points[JunctionCharacterCount] = {
      {10, 0},  {10, 14}, {10, 14}, {15, 12}, {15, 12}, {10, 14}, {20, 1}, {20, 1},
      {20, 2},  {20, 12}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}};
  const TPoint& p = Points[JunctionCharacter >= 0 && JunctionCharacter < JunctionCharacterCount ? JunctionCharacter : 0];
  return TPointCfg{srNonZeroAngle, {p.Height, muDynamic}, p.Color, 255};
}

TTextCfg DefaultRoadlapLabel() { return Label(10, {jhCenter, jvTop}, srObject, 0, 2, 0); }
TTextCfg DefaultRoadlapStat() { return Label(7, {jhLeft, jvCenter}, srObject, -2, 0, 9); }
TTextCfg DefaultJunctionLabel() { return Label(10, {jhCenter, jvTop}, srNonZeroAngle, 0, 2, 0); }

TLayerRdnCfg::TLayerRdnCfg() : TLayerConfig(ltRdn) {
  // No table name: the pages offer the colours of the road network's palette.
  for (int c = 0; c < RoadClassCount; ++c)
    FRoadlapDisplay[std::size_t(c)] = MakeRef<TObjLineCfg>(DefaultRoadlapLine(c), ltRdn, "");
  FRoadlapLabelDisplay = MakeRef<TObjTextCfg>(DefaultRoadlapLabel(), ltRdn, ObjTextHideBit(thHideRotation), "");
  FRoadlapStatDisplay = MakeRef<TObjTextCfg>(DefaultRoadlapStat(), ltRdn, ObjTextHideBit(thHideRotation), "");
  for (int j = 0; j < JunctionCharacterCount; ++j)
    FJunctionDisplay[std::size_t(j)] = MakeRef<TObjPointCfg>(DefaultJunctionSymbol(j), ltRdn, "");
  FJunctionLabelDisplay = MakeRef<TObjTextCfg>(DefaultJunctionLabel(), ltRdn, 0, "");
}

TGrfDrawCfg TLayerRdnCfg::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  cfg.Obj.LabelDisplayMode = ldmObject;
  cfg.Obj.LineLabel = llMappedSize;
  cfg.Obj.LineLabelStep = 5000.0;
  cfg.Obj.LineDirectionArrowStep = 500.0;
  cfg.Obj.LineDirectionArrowSize = FCfg.RoadLapArrowSize;
  cfg.Obj.LineStationingDist = 500.0;
  cfg.Obj.LineStationingDisplay = FRoadlapStatDisplay->Display();
  return cfg;
}

void TLayerRdnCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TLayerRdnCfgRec& d = DefaultLayerRdnCfg;
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", d.RenderQuality);
  FCfg.RenderQuality = quality <= lrqBest ? TLayerRenderQuality(quality) : lrqCommon;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FCfg.Ident = Cfg.ReadMapWindowCheck(Section, "Ident", true);

  const std::string lap = Section + "\\Roadlap";
  FCfg.RoadLapDraw = Cfg.ReadMapWindowCheck(lap, "Draw", true);
  FCfg.RoadLapIdent = Cfg.ReadMapWindowCheck(lap, "Ident", true);
  FCfg.RoadLapLineDraw = Cfg.ReadMapWindowCheck(lap, "LineDraw", true);
  FCfg.RoadLapLabelDraw = Cfg.ReadMapWindowCheck(lap, "LabelDraw", true);
  FCfg.RoadLapStatDraw = Cfg.ReadMapWindowCheck(lap, "StatDraw", true);
  FCfg.RoadLapArrowDraw = Cfg.ReadMapWindowCheck(lap, "ArrowDraw", true);
  FCfg.RoadLapLineScaleRange = Cfg.ReadMapScaleRange(lap, "LineScaleRange", d.RoadLapLineScaleRange);
  FCfg.RoadLapLabelScaleRange = Cfg.ReadMapScaleRange(lap, "LabelScaleRange", d.RoadLapLabelScaleRange);
  FCfg.RoadLapArrowSize = Cfg.ReadMapSize(lap, "ArrowSize", d.RoadLapArrowSize);
  for (int c = 0; c < RoadClassCount; ++c)
    FRoadlapDisplay[std::size_t(c)]->LoadConfiguration(Cfg, lap + "\\Class\\" + RoadClassSigns[std::size_t(c)]);
  FRoadlapLabelDisplay->LoadConfiguration(Cfg, lap + "\\Label");
  FRoadlapStatDisplay->LoadConfiguration(Cfg, lap + "\\Stat");

  const std::string jun = Section + "\\Junction";
  FCfg.JunctionDraw = Cfg.ReadMapWindowCheck(jun, "Draw", true);
  FCfg.JunctionIdent = Cfg.ReadMapWindowCheck(jun, "Ident", true);
  FCfg.JunctionSymbolDraw = Cfg.ReadMapWindowCheck(jun, "SymbolDraw", true);
  FCfg.JunctionLabelDraw = Cfg.ReadMapWindowCheck(jun, "LabelDraw", false);
  FCfg.JunctionSymbolScaleRange = Cfg.ReadMapScaleRange(jun, "SymbolScaleRange", d.JunctionSymbolScaleRange);
  FCfg.JunctionLabelScaleRange = Cfg.ReadMapScaleRange(jun, "LabelScaleRange", d.JunctionLabelScaleRange);
  for (int j = 0; j < JunctionCharacterCount; ++j)
    FJunctionDisplay[std::size_t(j)]->LoadConfiguration(Cfg,
                                                        jun + "\\Character\\" + JunctionCharacterSigns[std::size_t(j)]);
  FJunctionLabelDisplay->LoadConfiguration(Cfg, jun + "\\Label");
}

void TLayerRdnCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteByte(Section, "RenderQuality", FCfg.RenderQuality);
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FCfg.Ident);

  const std::string lap = Section + "\\Roadlap";
  Cfg.WriteMapWindowCheck(lap, "Draw", FCfg.RoadLapDraw);
  Cfg.WriteMapWindowCheck(lap, "Ident", FCfg.RoadLapIdent);
  Cfg.WriteMapWindowCheck(lap, "LineDraw", FCfg.RoadLapLineDraw);
  Cfg.WriteMapWindowCheck(lap, "LabelDraw", FCfg.RoadLapLabelDraw);
  Cfg.WriteMapWindowCheck(lap, "StatDraw", FCfg.RoadLapStatDraw);
  Cfg.WriteMapWindowCheck(lap, "ArrowDraw", FCfg.RoadLapArrowDraw);
  Cfg.WriteMapScaleRange(lap, "LineScaleRange", FCfg.RoadLapLineScaleRange);
  Cfg.WriteMapScaleRange(lap, "LabelScaleRange", FCfg.RoadLapLabelScaleRange);
  Cfg.WriteMapSize(lap, "ArrowSize", FCfg.RoadLapArrowSize);
  for (int c = 1; c < RoadClassCount; ++c)
    FRoadlapDisplay[std::size_t(c)]->SaveConfiguration(Cfg, lap + "\\Class\\" + RoadClassSigns[std::size_t(c)]);
  FRoadlapLabelDisplay->SaveConfiguration(Cfg, lap + "\\Label");
  FRoadlapStatDisplay->SaveConfiguration(Cfg, lap + "\\Stat");

  const std::string jun = Section + "\\Junction";
  Cfg.WriteMapWindowCheck(jun, "Draw", FCfg.JunctionDraw);
  Cfg.WriteMapWindowCheck(jun, "Ident", FCfg.JunctionIdent);
  Cfg.WriteMapWindowCheck(jun, "SymbolDraw", FCfg.JunctionSymbolDraw);
  Cfg.WriteMapWindowCheck(jun, "LabelDraw", FCfg.JunctionLabelDraw);
  Cfg.WriteMapScaleRange(jun, "SymbolScaleRange", FCfg.JunctionSymbolScaleRange);
  Cfg.WriteMapScaleRange(jun, "LabelScaleRange", FCfg.JunctionLabelScaleRange);
  for (int j = 1; j < JunctionCharacterCount; ++j)
    FJunctionDisplay[std::size_t(j)]->SaveConfiguration(Cfg,
                                                        jun + "\\Character\\" + JunctionCharacterSigns[std::size_t(j)]);
  FJunctionLabelDisplay->SaveConfiguration(Cfg, jun + "\\Label");
}

void TLayerRdnCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  const std::string& S = Section;
  const std::string& D = Description;
  const TLayerRdnCfgRec& d = DefaultLayerRdnCfg;
  Cfg->RegisterFrame(S, D, RdnCaption, TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->Combo(1, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, d.RenderQuality);
  }));
  Cfg->RegisterFrame(S + "\\Roadlap", D + "\\Úseky", "Úseky silniční sítě", TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení úseků", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace úseků", "", true);
    F->WindowCheck(1, 0, "LineDraw", "Kreslení symbolů", "", true);
    F->WindowCheck(1, 1, "LabelDraw", "Kreslení popisek", "", true);
    F->WindowCheck(2, 0, "StatDraw", "Kreslení staničení", "", true);
    F->WindowCheck(2, 1, "ArrowDraw", "Kreslení směrových šipek", "", true);
    F->ScaleRange(3, 0, "LineScaleRange", "Zobrazovat úseky v rozsahu", "", d.RoadLapLineScaleRange);
    F->ScaleRange(4, 0, "LabelScaleRange", "Zobrazovat popisky v rozsahu", "", d.RoadLapLabelScaleRange);
    F->MapSize(5, 0, "ArrowSize", "Směrové šipky", "", msrZeroPositive, d.RoadLapArrowSize);
  }));
  FRoadlapLabelDisplay->RegisterConfiguration(Cfg, S + "\\Roadlap\\Label", D + "\\Úseky\\Atributy popisek",
                                              "Atributy zobrazení textu");
  FRoadlapStatDisplay->RegisterConfiguration(Cfg, S + "\\Roadlap\\Stat", D + "\\Úseky\\Atributy staničení",
                                             "Atributy zobrazení textu");
  for (int c = 1; c < RoadClassCount; ++c)
    FRoadlapDisplay[std::size_t(c)]->RegisterConfiguration(
        Cfg, S + "\\Roadlap\\Class\\" + RoadClassSigns[std::size_t(c)],
        D + "\\Úseky\\Třída silnice\\" + std::to_string(c) + ". " + RoadClassCaptions[std::size_t(c)]);
  Cfg->RegisterFrame(S + "\\Junction", D + "\\Uzly", "Uzly silniční sítě", TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení uzlů", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace uzlů", "", true);
    F->WindowCheck(1, 0, "SymbolDraw", "Kreslení symbolů", "", true);
    F->WindowCheck(1, 1, "LabelDraw", "Kreslení popisek", "", false);
    F->ScaleRange(2, 0, "SymbolScaleRange", "Zobrazovat uzly v rozsahu", "", d.JunctionSymbolScaleRange);
    F->ScaleRange(3, 0, "LabelScaleRange", "Zobrazovat popisky v rozsahu", "", d.JunctionLabelScaleRange);
  }));
  for (int j = 1; j < JunctionCharacterCount; ++j) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", j);
    FJunctionDisplay[std::size_t(j)]->RegisterConfiguration(
        Cfg, S + "\\Junction\\Character\\" + JunctionCharacterSigns[std::size_t(j)],
        D + "\\Uzly\\Charakter\\" + number + ". " + JunctionCharacterCaptions[std::size_t(j)]);
  }
  FJunctionLabelDisplay->RegisterConfiguration(Cfg, S + "\\Junction\\Label", D + "\\Uzly\\Atributy popisky",
                                               "Atributy popisky uzlu");
}

void TLayerRdnCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  const Ref<ILayerRdnTexts> rdn = RdnLayerTexts();
  const bool drawing = rdn && rdn->ExistsObjFile();
  // Without its drawing the layer has nothing to draw or switch: a branch would only move the
  // rows of the layers below it.
  if (!drawing) return;
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("RDN")));
  layer->SetText(RdnCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(drawing);
  layer->SetIdentVisible(drawing);
  handlers(layer);
  layer->SetCfgFrame(LayerSection());
  if (!drawing) return;
  auto add = [&](const Ref<IldItem>& Parent, const char* Name, const char* Text, bool Ident) {
    Ref<IldItem> item = Parent->AddItem(Name, TVariant(std::string()));
    item->SetText(Text);
    item->SetDrawVisible(true);
    item->SetIdentVisible(Ident);
    handlers(item);
    return item;
  };
  Ref<IldItem> lap = add(layer, "Roadlap", "úseky", true);
  add(lap, "RoadlapLine", "spojnice", false);
  add(lap, "RoadlapLabel", "názvy silnic", false);
  add(lap, "RoadlapStat", "staničení", false);
  Ref<IldItem> junction = add(layer, "Junction", "uzly", true);
  add(junction, "JunctionSymbol", "symbol", false);
  add(junction, "JunctionLabel", "popisky", false);
}

TWindowCheck* TLayerRdnCfg::WdaSwitch(TWdaActionType ActionType, const std::string& Name) {
  if (ActionType == atDraw) {
    if (Name == "Layer") return &FCfg.Draw;
    if (Name == "Roadlap") return &FCfg.RoadLapDraw;
    if (Name == "RoadlapLine") return &FCfg.RoadLapLineDraw;
    if (Name == "RoadlapLabel") return &FCfg.RoadLapLabelDraw;
    if (Name == "RoadlapStat") return &FCfg.RoadLapStatDraw;
    if (Name == "Junction") return &FCfg.JunctionDraw;
    if (Name == "JunctionSymbol") return &FCfg.JunctionSymbolDraw;
    if (Name == "JunctionLabel") return &FCfg.JunctionLabelDraw;
  } else if (ActionType == atIdent) {
    if (Name == "Layer") return &FCfg.Ident;
    if (Name == "Roadlap") return &FCfg.RoadLapIdent;
    if (Name == "Junction") return &FCfg.JunctionIdent;
  }
  return nullptr;
}

bool TLayerRdnCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinID) {
  if (!Item || WinID < 0 || WinID > 3) return false;
  const TWindowCheck* sw = WdaSwitch(ActionType, Item->Name());
  return sw && (*sw)[std::size_t(WinID)];
}

void TLayerRdnCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinID, bool Value) {
  if (!Item || WinID < 0 || WinID > 3) return;
  if (TWindowCheck* sw = WdaSwitch(ActionType, Item->Name())) (*sw)[std::size_t(WinID)] = Value;
}

}  // namespace korvi
