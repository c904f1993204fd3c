#include "layers/thematic/points/S_PointLayerCfg.h"

#include <algorithm>
#include <utility>

#include "config/I_CfgFrame.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/I_ObjServices.h"

namespace korvi {

TPointLayerCfg::TPointLayerCfg(TLayerType LayerType, const TPointLayerTexts& Texts, const TPointCfg& Symbol,
                               const TTextCfg& Label, TObjTextHidden LabelHidden, TOwnRows OwnRows)
    : TLayerConfig(LayerType), FTexts(Texts), FOwnRows(OwnRows) {
  FSymbolCfg = MakeRef<TObjPointCfg>(Symbol, LayerType, "");
  FLabelCfg = MakeRef<TObjTextCfg>(Label, LayerType, LabelHidden, "");
}

void TPointLayerCfg::LoadSwitches(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 5000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  FSymbolDraw = Cfg.ReadMapWindowCheck(Section, "SymbolDraw", true);
  FLabelDraw = Cfg.ReadMapWindowCheck(Section, FTexts.LabelDrawKey, true);
}

void TPointLayerCfg::SaveSwitches(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteMapWindowCheck(Section, "SymbolDraw", FSymbolDraw);
  Cfg.WriteMapWindowCheck(Section, FTexts.LabelDrawKey, FLabelDraw);
}

void TPointLayerCfg::LoadRenderQuality(IMapCfgStore& Cfg, const std::string& Section) {
  const std::uint8_t q = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = q <= lrqBest ? static_cast<TLayerRenderQuality>(q) : lrqCommon;
}

void TPointLayerCfg::SaveRenderQuality(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
}

void TPointLayerCfg::LoadAttributes(IMapCfgStore& Cfg, const std::string& Section) {
  FSymbolCfg->LoadConfiguration(Cfg, Section + "\\Symbol");
  FLabelCfg->LoadConfiguration(Cfg, Section + "\\" + FTexts.LabelSection);
}

void TPointLayerCfg::SaveAttributes(IMapCfgStore& Cfg, const std::string& Section) {
  FSymbolCfg->SaveConfiguration(Cfg, Section + "\\Symbol");
  FLabelCfg->SaveConfiguration(Cfg, Section + "\\" + FTexts.LabelSection);
}

void TPointLayerCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                           const std::string& Description) {
  // The settings dialog registers its pages when it opens, after the layers' activation. A town
  // without the layer's points gets no pages, as it gets no branch in the display tree: they
  // would only move the rows of the layers' pages below them.
  if (!Cfg || (HasLayer() && !LayerHasPile())) return;
  // The page may be built after the configuration is gone: it keeps the texts (literals), not
  // the configuration.
  const TPointLayerTexts texts = FTexts;
  const TOwnRows own = FOwnRows;
  Cfg->RegisterFrame(Section, Description, FTexts.Caption, TOnActivateCfgUniFrame([texts, own](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->WindowCheck(1, 0, "SymbolDraw", texts.SymbolDrawCaption, "", true);
    F->WindowCheck(2, 0, texts.LabelDrawKey, texts.LabelDrawCaption, "", true);
    F->ScaleRange(3, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 5000});
    if (own) own(F);
  }));
  FSymbolCfg->RegisterConfiguration(Cfg, Section + "\\Symbol", Description + "\\" + FTexts.SymbolAttrCaption);
  FLabelCfg->RegisterConfiguration(Cfg, Section + "\\" + FTexts.LabelSection,
                                   Description + "\\" + FTexts.LabelAttrCaption, FTexts.LabelAttrCaption);
}

void TPointLayerCfg::WDADefine(const Ref<IldItem>& RootItem) {
  // Without its pile table the layer adds no branch: a branch would only move the rows of the
  // layers below it in a town that keeps none of the layer's points.
  if (!RootItem || !HasLayer() || !LayerHasPile()) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string(FTexts.Code)));
  layer->SetText(FTexts.Caption);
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
  for (const auto& [name, text] : {std::pair{FTexts.SymbolItem, FTexts.SymbolItemText},
                                   std::pair{FTexts.LabelItem, FTexts.LabelItemText}}) {
    Ref<IldItem> item = layer->AddItem(name, TVariant());
    item->SetText(text);
    item->SetDrawVisible(true);
    handlers(item);
  }
}

bool TPointLayerCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item) return false;
  if (Action == atIdent) return GetIdent(WinID);
  if (Action != atDraw) return false;
  const std::string name = Item->Name();
  if (name == "Layer") return GetDraw(WinID);
  if (name == FTexts.SymbolItem) return GetSymbolDraw(WinID);
  if (name == FTexts.LabelItem) return GetLabelDraw(WinID);
  return false;
}

void TPointLayerCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item) return;
  if (Action == atIdent) {
    SetIdent(WinID, Value);
    return;
  }
  if (Action != atDraw) return;
  const std::string name = Item->Name();
  if (name == "Layer") SetDraw(WinID, Value);
  if (name == FTexts.SymbolItem) SetSymbolDraw(WinID, Value);
  if (name == FTexts.LabelItem) SetLabelDraw(WinID, Value);
}

TGrfDrawCfg TPointLayerCfg::GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) {
  TGrfDrawCfg cfg = TLayerConfig::GetDrawCfg(SharingName, Table);
  cfg.Obj.LabelCfg = FLabelCfg->Display();
  cfg.Obj.SymbolRotation = FSymbolCfg->Rotation();
  return cfg;
}

bool PointLayerVisible(TPointLayerCfg* Cfg, bool Switch, const Ref<IMapCanvas>& Canvas) {
  if (!Switch || !Canvas || !Cfg) return false;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return false;
  const TMapScaleRange r = Cfg->FetchScaleRange();
  const double scale = pr->Scale();
  return !(r.Min > scale) && !(r.Max != 0 && scale > r.Max);
}

TReadResult PointLayerPass(TPointLayerCfg& Cfg, IPileFile* Pile, std::uint16_t Level, bool QuarterFill, int WinID,
                           const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element) {
  TPileKindArray kinds;
  if (Cfg.GetSymbolDraw(WinID)) kinds.push_back(pkPoint);
  if (Cfg.GetLabelDraw(WinID)) kinds.push_back(pkText);
  if (kinds.empty()) return lrOK;
  if (!Pile) return lrError;
  IMapCanvas* c = Canvas.get();
  Ref<IMapProjection> pr = Canvas->Projection();
  const TPalette palette = Pile->GetPalette();
  const TPointCfg sym = Cfg.FetchSymbolCfg()->Display();
  const TTextCfg num = Cfg.FetchLabelCfg()->Display();
  IMCPen* pen = c->GetPen();
  pen->SetWidth(TMapSize{sym.Height.Size * 0.05, sym.Height.Units});
  pen->SetColor(PaletteColorAlpha(c, palette, sym.Color, sym.Opacity));
  const TOpacity fill = QuarterFill ? static_cast<TOpacity>(sym.Opacity / 4) : sym.Opacity;
  c->GetBrush()->AssignSolid(PaletteColorAlpha(c, palette, sym.Color, fill));
  IMCFont* f = c->GetFont();
  f->SetName(num.FontName);
  f->SetHeight(num.Height);
  f->SetFontStyles(num.FontStyles);
  f->SetJustify(num.Justification);
  f->SetFillingColor(PaletteColorAlpha(c, palette, num.Color, num.Opacity));
  f->SetOutlineWidth(TMapSize{0, muPoint});
  f->SetOutlineColor(0x00FFFFFFu);
  const double widen = std::max(pr->MapSize(5 * num.Height.Size, num.Height.Units),
                                pr->MapSize(sym.Height.Size, sym.Height.Units));
  TMapRectF rect = pr->BoundingRect();
  rect.P1.Y -= widen;
  rect.P1.X -= widen;
  rect.P2.Y += widen;
  rect.P2.X += widen;
  int counter = 0;
  const TPileBeforeLevelProc before = [&](std::uint16_t, std::uint8_t, bool&) { counter = 0; };
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    ++counter;
    Element(E);
  };
  const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) {
    Ref<IMapObjServices> services = ObjServices();
    if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
      pc->Increment(counter);
      Stop = pc->Abort();
    }
  };
  return Pile->ReadRect(pmNone, "", {Level}, kinds, pr->MapSize(1, muPixel), rect, before, element, after, true);
}

TPalette PointLayerPalette(IPileFile* Pile, bool Exists) {
  if (Pile && Exists) return Pile->GetPalette();
  TPalette p;
  DefaultPalette(p);
  return p;
}

}  // namespace korvi
