#include "layers/thematic/mapsheets/S_LayerMSH.h"

#include "layers/thematic/mapsheets/Br_MapSheet.h"

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"
#include "config/Fr_CfgAttrList.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/mapsheets/Fr_MSHIdent.h"
#include "mapview/MapCanvasVcl.h"
#include "modes/Tw_Ident.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_PileStreams.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr double IdentTolerance = 0.0001;
// Grid line positions along a base sheet: 160 steps of the finest kind.
constexpr int LinePositions = 160;
constexpr double LineStepY = MapSheetBaseSizeY / LinePositions;  // 156.25 m
constexpr double LineStepX = MapSheetBaseSizeX / LinePositions;  // 125 m

bool ValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

// The identification window of the running program, when there is one.
TTWIdent* IdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

bool InScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

// The base sheet's read rectangle: the view with its first corner moved back by a base sheet,
// so that sheets whose origin lies before the view are read too.
TMapRectF ReadRectOf(const TMapRectF& View) {
  TMapRectF r = View;
  r.P1.Y -= MapSheetBaseSizeY;
  r.P1.X -= MapSheetBaseSizeX;
  return r;
}

TMapCoordF BaseOriginOf(const TMshFileRec& Rec) { return TMapCoordF{Rec.Y * 1000.0, Rec.X * 1000.0}; }

// The part of an axis-parallel segment inside the rectangle; false when nothing is.
bool ClipSegment(TMapCoordF& A, TMapCoordF& B, const TMapRectF& R) {
  const double y1 = std::min(R.P1.Y, R.P2.Y), y2 = std::max(R.P1.Y, R.P2.Y);
  const double x1 = std::min(R.P1.X, R.P2.X), x2 = std::max(R.P1.X, R.P2.X);
  if (A.Y == B.Y) {
    if (A.Y < y1 || A.Y > y2) return false;
    const double lo = std::max(std::min(A.X, B.X), x1), hi = std::min(std::max(A.X, B.X), x2);
    if (lo > hi) return false;
    A.X = lo;
    B.X = hi;
    return true;
  }
  if (A.X < x1 || A.X > x2) return false;
  const double lo = std::max(std::min(A.Y, B.Y), y1), hi = std::min(std::max(A.Y, B.Y), y2);
  if (lo > hi) return false;
  A.Y = lo;
  B.Y = hi;
  return true;
}

const char* const MapSheetsCaption = "Mapové listy";

// A line style of the store (the store is borrowed: no counted reference is taken to it).
void ReadStyle(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key, TPileAttr& Attr,
               const TPileAttr& Default) {
  const int n = Cfg.GetDataSize(Section, Key);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) Cfg.ReadData(Section, Key, bytes.data(), n);
  TGrfReader r(bytes.data(), bytes.size());
  PileAttrFromBytes(r, Attr, Default);
}

}  // namespace

TPileAttr DefaultMapSheetStyle(TMapSheetScale Scale) {
  static const TPaletteColor Colors[MapSheetScaleCount] = {9, 9, 12, 12, 14, 14};
  TPileAttr a;
  a.LineStyle = (Scale % 2 == 0) ? dsSolid : dsDash;
  a.LineWidth = TMapSize{0.6, muPoint};
  a.LineColor = Colors[Scale < MapSheetScaleCount ? Scale : 0];
  a.LineOpacity = 255;
  return a;
}

TTextCfg DefaultMapSheetLabelCfg() {
  TTextCfg c;
  c.FontName = "DejaVu Sans";
  c.Height = TMapSize{10, muPoint};
  c.Justification = MakeJustification(1, 2);
  c.Rotation = srNone;
  c.MoveY = 0;
  c.MoveX = 0;
  c.Color = 9;
  c.Opacity = 255;
  return c;
}

// --- TLayerMshCfg ---

TLayerMshCfg::TLayerMshCfg(TLayerMSH* Layer)
    : TLayerConfig(ltMsh),
      FLayer(Layer),
      // The name stands at the sheet's centre, unturned: its shift and turn are not offered.
      FCentLabel(new TObjTextCfg(DefaultMapSheetLabelCfg(), ltMsh,
                                 ObjTextHideBit(thHideMove) | ObjTextHideBit(thHideRotation), "")) {
  for (int s = 0; s < MapSheetScaleCount; ++s) {
    const bool on = s == ss50000 || s == ss5000;
    FScaleDraw[s] = TWindowCheck{on, on, on, on};
    FScaleIdent[s] = TWindowCheck{on, on, on, on};
    FDisplay[s] = DefaultMapSheetStyle(static_cast<TMapSheetScale>(s));
  }
}

bool TLayerMshCfg::GetDraw(int WinID) { return ValidWin(WinID) && FDraw[WinID]; }
void TLayerMshCfg::SetDraw(int WinID, bool Value) {
  if (ValidWin(WinID)) FDraw[WinID] = Value;
}
bool TLayerMshCfg::GetIdent(int WinID) { return ValidWin(WinID) && FIdent[WinID]; }
void TLayerMshCfg::SetIdent(int WinID, bool Value) {
  if (ValidWin(WinID)) FIdent[WinID] = Value;
}
bool TLayerMshCfg::GetScaleDraw(int WinID, TMapSheetScale Scale) {
  return ValidWin(WinID) && Scale < MapSheetScaleCount && FScaleDraw[Scale][WinID];
}
void TLayerMshCfg::SetScaleDraw(int WinID, TMapSheetScale Scale, bool Value) {
  if (ValidWin(WinID) && Scale < MapSheetScaleCount) FScaleDraw[Scale][WinID] = Value;
}
bool TLayerMshCfg::GetScaleIdent(int WinID, TMapSheetScale Scale) {
  return ValidWin(WinID) && Scale < MapSheetScaleCount && FScaleIdent[Scale][WinID];
}
void TLayerMshCfg::SetScaleIdent(int WinID, TMapSheetScale Scale, bool Value) {
  if (ValidWin(WinID) && Scale < MapSheetScaleCount) FScaleIdent[Scale][WinID] = Value;
}
TPileAttr TLayerMshCfg::GetDisplay(TMapSheetScale Scale) {
  return Scale < MapSheetScaleCount ? FDisplay[Scale] : DefaultMapSheetStyle(ss50000);
}
void TLayerMshCfg::SetDisplay(TMapSheetScale Scale, const TPileAttr& Value) {
  if (Scale < MapSheetScaleCount) FDisplay[Scale] = Value;
}
bool TLayerMshCfg::GetCentLabelDraw(int WinID) { return ValidWin(WinID) && FCentLabelDraw[WinID]; }
void TLayerMshCfg::SetCentLabelDraw(int WinID, bool Value) {
  if (ValidWin(WinID)) FCentLabelDraw[WinID] = Value;
}

void TLayerMshCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 0});
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  for (int s = 0; s < MapSheetScaleCount; ++s) {
    const TMapSheetScale scale = static_cast<TMapSheetScale>(s);
    const std::string name = MapSheetScaleInfo(scale).ShortName;
    const bool on = s == ss50000 || s == ss5000;
    FScaleDraw[s] = Cfg.ReadMapWindowCheck(Section, "Draw" + name, on);
    FScaleIdent[s] = Cfg.ReadMapWindowCheck(Section, "Ident" + name, on);
    ReadStyle(Cfg, Section + "\\Display", "Style" + std::to_string(s), FDisplay[s], DefaultMapSheetStyle(scale));
  }
  FCentLabelDraw = Cfg.ReadMapWindowCheck(Section, "DrawCentLabel", false);
  FCentLabel->LoadConfiguration(Cfg, Section + "\\CentLabelDisplay");
}

void TLayerMshCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  for (int s = 0; s < MapSheetScaleCount; ++s) {
    const std::string name = MapSheetScaleInfo(static_cast<TMapSheetScale>(s)).ShortName;
    Cfg.WriteMapWindowCheck(Section, "Draw" + name, FScaleDraw[s]);
    Cfg.WriteMapWindowCheck(Section, "Ident" + name, FScaleIdent[s]);
    const std::vector<std::uint8_t> bytes = PileAttrToBytes(FDisplay[s]);
    Cfg.WriteData(Section + "\\Display", "Style" + std::to_string(s), bytes.data(), static_cast<int>(bytes.size()));
  }
  Cfg.WriteMapWindowCheck(Section, "DrawCentLabel", FCentLabelDraw);
  FCentLabel->SaveConfiguration(Cfg, Section + "\\CentLabelDisplay");
}

void TLayerMshCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, MapSheetsCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    for (int s = 0; s < MapSheetScaleCount; ++s) {
      const TMapSheetScaleInfo& info = MapSheetScaleInfo(static_cast<TMapSheetScale>(s));
      const bool on = s == ss50000 || s == ss5000;
      F->WindowCheck(1 + s, 0, std::string("Draw") + info.ShortName, std::string("Kreslení ") + info.LongName, "", on);
      F->WindowCheck(1 + s, 1, std::string("Ident") + info.ShortName, std::string("Identifikace ") + info.LongName, "",
                     on);
    }
    F->WindowCheck(7, 0, "DrawCentLabel", "Kreslení názvů setic", "", false);
    F->ScaleRange(8, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
    F->Combo(9, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
  }));
  // The kinds' line styles, each under its kind's number.
  TPalette palette;
  if (FLayer)
    palette = FLayer->DrawPalette("");
  else
    DefaultPalette(palette);
  Cfg->RegisterFrame(Section + "\\Display", Description + "\\Atributy listů", "Atributy mapových listů",
                     TOnActivateAttrListFrame([palette](ICfgAttrListFrame* F) {
                       std::vector<std::string>& items = F->Items();
                       items.clear();
                       for (int s = 0; s < MapSheetScaleCount; ++s)
                         items.push_back(std::to_string(s) + "=" +
                                         MapSheetScaleInfo(static_cast<TMapSheetScale>(s)).LongName);
                       if (auto* page = dynamic_cast<TCfgAttrListFrm*>(F)) {
                         page->SetTypes(1u << ptDraw);
                         page->SetPalette(palette);
                         page->SetOnDefault([](int Level, TPileAttr& Style) {
                           if (Level >= 0 && Level < MapSheetScaleCount)
                             Style = DefaultMapSheetStyle(static_cast<TMapSheetScale>(Level));
                         });
                       }
                     }));
  FCentLabel->RegisterConfiguration(Cfg, Section + "\\CentLabelDisplay",
                                    Description + "\\Atributy zobrazení popisky setice", "Atributy popisky");
}

void TLayerMshCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("MSH")));
  layer->SetText(MapSheetsCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  handlers(layer);
  if (!FLayer || !FLayer->ExistsCentFile()) {
    Ref<IldItem> missing = layer->AddItem("", TVariant(std::string()));
    missing->SetText(std::string(MapSheetsTable) + ": soubor nenalezen");
    missing->SetTextColor(0xFFFF0000u);
    missing->SetTextStyle(FontStyleBit(fsItalic));
    return;
  }
  for (int s = MapSheetScaleCount - 1; s >= 0; --s) {
    Ref<IldItem> item = layer->AddItem("Scale", TVariant(s));
    item->SetText(MapSheetScaleInfo(static_cast<TMapSheetScale>(s)).LongName);
    item->SetDrawVisible(true);
    item->SetIdentVisible(true);
    handlers(item);
  }
  Ref<IldItem> label = layer->AddItem("CentLabel", TVariant());
  label->SetText("Popiska setice");
  label->SetDrawVisible(true);
  handlers(label);
}

bool TLayerMshCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item) return false;
  const std::string name = Item->Name();
  if (Action == atDraw) {
    if (name == "Layer") return GetDraw(WinID);
    if (name == "CentLabel") return GetCentLabelDraw(WinID);
  } else if (Action == atIdent) {
    if (name == "Layer") return GetIdent(WinID);
  }
  if (name == "Scale" && (Action == atDraw || Action == atIdent)) {
    const int s = Item->Tag().AsInteger();
    if (s < 0 || s >= MapSheetScaleCount) return false;
    return Action == atDraw ? GetScaleDraw(WinID, static_cast<TMapSheetScale>(s))
                            : GetScaleIdent(WinID, static_cast<TMapSheetScale>(s));
  }
  return false;
}

void TLayerMshCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (Action == atDraw && name == "Layer") SetDraw(WinID, Value);
  if (Action == atDraw && name == "CentLabel") SetCentLabelDraw(WinID, Value);
  if (Action == atIdent && name == "Layer") SetIdent(WinID, Value);
  if (name == "Scale" && (Action == atDraw || Action == atIdent)) {
    const int s = Item->Tag().AsInteger();
    if (s < 0 || s >= MapSheetScaleCount) return;
    if (Action == atDraw)
      SetScaleDraw(WinID, static_cast<TMapSheetScale>(s), Value);
    else
      SetScaleIdent(WinID, static_cast<TMapSheetScale>(s), Value);
  }
}

// --- TLayerMSH ---

TLayerMSH::TLayerMSH() : TLayerComm(ltMsh) { DefaultPalette(FPalette); }

TLayerMSH::~TLayerMSH() {
  if (FMshCfg) FMshCfg->Detach();
}

Ref<TLayerMSH> TLayerMSH::CreateWithCfg() {
  Ref<TLayerMSH> layer = MakeRef<TLayerMSH>();
  layer->FMshCfg = MakeRef<TLayerMshCfg>(layer.get());
  layer->SetLayerCfg(layer->FMshCfg);
  return layer;
}

void TLayerMSH::Activate() {
  std::string db = FDatabaseName;
  if (db.empty())
    if (Ref<IAsc> asc = TablesASC()) db = asc->GetDbProxy(altGrf);
  FFile = TMSHFile::Attach(db);
  DefaultPalette(FPalette);
  if (TTWIdent* w = IdentWindow()) RegisterMshIdentFrame(*w, true);
}

void TLayerMSH::Deactivate() {
  if (TTWIdent* w = IdentWindow()) RegisterMshIdentFrame(*w, false);
  if (FFile) FFile->Close();
  FFile = nullptr;
}

bool TLayerMSH::Select(TMapSheetRec& Rec) {
  std::string db = FDatabaseName;
  if (db.empty())
    if (Ref<IAsc> asc = TablesASC()) db = asc->GetDbProxy(altGrf);
  return TMapSheetBrw::Select(db, Rec);
}

bool TLayerMSH::Browser(Ref<IGrfObject>& Obj) {
  Obj = nullptr;
  TMapSheetRec rec;
  if (!Select(rec)) return false;
  const TMapCoordF origin = FFile ? FFile->CentPos(rec.CentName) : TMapCoordF{};
  Obj = MapSheetObject(origin, rec.Scale, rec.Number, rec.CentName);
  return true;
}

bool TLayerMSH::ExistsCentFile() { return FFile && FFile->GetTableExists(); }

std::string TLayerMSH::CentName(const TMapCoordF& Origin, const std::string& Default) {
  return FFile ? FFile->CentName(Origin, Default) : std::string("soubor neotevřen");
}

Ref<IObjMapSheet> TLayerMSH::MapSheetObject(const TMapCoordF& Origin, TMapSheetScale Scale, std::int32_t Number,
                                            const std::string& BaseName) {
  Ref<TObjMapSheet> obj(new TObjMapSheet());
  obj->SetLayerType(ltMsh);
  obj->SetMapSheetRec(TMapSheetRec{Scale, BaseName, Number});
  obj->SetIdt(MapSheetIdt(Origin, Scale, Number));
  obj->SetLabelText(0, MapSheetName(BaseName, Scale, Number));
  obj->SetMapSheetRect(MapSheetRect(Origin, Scale, Number));
  obj->SetBodyDraw(true);
  obj->SetLabelDraw(false);
  return obj;
}

int TLayerMSH::LineScale(int WinID, int I, double MinSizeX) {
  if (!FMshCfg) return -1;
  for (int s = 0; s < MapSheetScaleCount; ++s) {
    const TMapSheetScale scale = static_cast<TMapSheetScale>(s);
    const TMapSheetScaleInfo& info = MapSheetScaleInfo(scale);
    if (FMshCfg->GetScaleDraw(WinID, scale) && I % info.D == 0 && info.SizeX > MinSizeX) return s;
  }
  return -1;
}

TReadResult TLayerMSH::ReadFailed(TTarget Target, TReadResult R) {
  // A missing table is shown by the display tree; a failed read of a table that exists goes to
  // the drawing report, which every map window prints over its map.
  if (R == lrError && Target == twPaint && FFile && FFile->GetTableExists())
    LayerDrawingReportAdd(std::string(MapSheetsTable) + ": " + FFile->FetchLastErrorStr());
  return R;
}

void TLayerMSH::DrawBaseSheet(int WinID, const Ref<IMapCanvas>& Canvas, const TMshFileRec& Rec,
                              const TMapRectF& Clip) {
  Ref<IMapProjection> pr = Canvas->Projection();
  const double minSizeX = pr ? pr->MapSize(10, muPoint) : 0;
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapCoordF origin = BaseOriginOf(Rec);
  IMCPen* pen = Canvas->GetPen();
  auto line = [&](TMapCoordF A, TMapCoordF B, const TGrfIdt& Idt) {
    if (!ClipSegment(A, B, Clip)) return;
    if (window) window->ObjectBegin(ltMsh, "", Idt, TMapCoordF{});
    Canvas->DrawLine(A, B);
    if (window) window->ObjectEnd();
  };
  for (int i = 0; i <= LinePositions; ++i) {
    const int s = LineScale(WinID, i, minSizeX);
    if (s < 0) continue;
    const TPileAttr style = FMshCfg->GetDisplay(static_cast<TMapSheetScale>(s));
    pen->Assign(style.LineStyle, style.LineWidth,
                PaletteColorAlpha(Canvas.get(), FPalette, style.LineColor, style.LineOpacity), lcNone, lcwStandard,
                lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    const std::uint16_t level = static_cast<std::uint16_t>(s + 1);
    const double x = origin.X + i * LineStepX;
    line(TMapCoordF{origin.Y, x}, TMapCoordF{origin.Y + MapSheetBaseSizeY, x},
         TGrfIdt::Make(2, level, 0,
                       static_cast<std::int32_t>(std::llround(origin.X * 1000) + std::trunc(i * LineStepX * 1000))));
    const double y = origin.Y + i * LineStepY;
    line(TMapCoordF{y, origin.X}, TMapCoordF{y, origin.X + MapSheetBaseSizeX},
         TGrfIdt::Make(2, level,
                       static_cast<std::int32_t>(std::llround(origin.Y * 1000) + std::trunc(i * LineStepY * 1000)), 0));
  }
  if (FMshCfg->GetCentLabelDraw(WinID)) {
    const TTextCfg label = FMshCfg->DisplayCentLabel()->Display();
    IMCFont* font = Canvas->GetFont();
    font->Assign(label.FontName, label.Height, label.FontStyles, label.Justification,
                 PaletteColorAlpha(Canvas.get(), FPalette, label.Color, label.Opacity));
    Canvas->DrawString(TMapCoordF{origin.Y + MapSheetBaseSizeY / 2, origin.X + MapSheetBaseSizeX / 2}, 0, 1, 0,
                       Rec.Name);
  }
}

TReadResult TLayerMSH::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!Canvas || !FMshCfg || !FMshCfg->GetDraw(WinID)) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || !InScaleRange(FMshCfg->ScaleRange(), pr->Scale())) return lrOK;
  if (!FFile) return lrError;
  const TMapRectF view = pr->BoundingRect();
  const TReadResult r = FFile->ReadRect(pmNone, "", [&](const TMshFileRec& Rec) { DrawBaseSheet(WinID, Canvas, Rec, view); },
                                        ReadRectOf(view));
  return ReadFailed(Target, r);
}

TReadResult TLayerMSH::Preview(const Ref<IMapCanvas>& Canvas) {
  if (!Canvas || !FFile) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  // Each sheet is announced to the overview's canvas, whose identification picture then names
  // the sheet under the mouse (the overview offers it, and fits the map window to it on a click).
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
  return FFile->ReadRect(pmNone, "", [&](const TMshFileRec& Rec) {
    const TMapCoordF origin = BaseOriginOf(Rec);
    for (std::int32_t n = 0; n < 100; ++n) {
      Ref<IObjMapSheet> sheet = MapSheetObject(origin, ss5000, n, Rec.Name);
      if (window) window->ObjectBegin(ltMsh, "", MapSheetIdt(origin, ss5000, n), TMapCoordF{});
      sheet->DrawBody(Canvas.get(), cfg, dmNormal);
      if (window) window->ObjectEnd();
    }
  }, ReadRectOf(pr->BoundingRect()));
}

TReadResult TLayerMSH::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!FMshCfg || !FMshCfg->GetIdent(WinID) || !Objects) return lrOK;
  // The layers activate before the identification window exists: its page for the sheets is
  // registered by the first identification, before the window lists what was found.
  if (TTWIdent* w = IdentWindow(); w && !w->GetLayerFrame(ltMsh)) RegisterMshIdentFrame(*w, true);
  Ref<IMapProjection> pr = Canvas ? Canvas->Projection() : nullptr;
  if (pr && !InScaleRange(FMshCfg->ScaleRange(), pr->Scale())) return lrOK;
  if (!FFile) return lrError;
  const TMapRectF bounds = MapRectBounds(Rect);
  const TMapCoordF c{(bounds.P1.Y + bounds.P2.Y) / 2, (bounds.P1.X + bounds.P2.X) / 2};
  const TReadResult r = FFile->ReadRect(pmNone, "", [&](const TMshFileRec& Rec) {
    const TMapCoordF o = BaseOriginOf(Rec);
    if (c.Y < o.Y - IdentTolerance || c.Y > o.Y + MapSheetBaseSizeY + IdentTolerance ||
        c.X < o.X - IdentTolerance || c.X > o.X + MapSheetBaseSizeX + IdentTolerance)
      return;
    for (int s = MapSheetScaleCount - 1; s >= 0; --s) {
      const TMapSheetScale scale = static_cast<TMapSheetScale>(s);
      if (!FMshCfg->GetScaleIdent(WinID, scale)) continue;
      Objects->Add(MapSheetObject(o, scale, MapSheetNumber(c, scale), Rec.Name));
    }
  }, ReadRectOf(bounds));
  return ReadFailed(twPaint, r);
}

TReadResult TLayerMSH::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (!FFile || !Objects) return lrOK;
  if (!FFile->GetTableExists()) {
    // The search says what the display tree says; the localisation clears the report before it
    // asks the layers, so a search leaves this one line.
    LayerDrawingReportAdd(std::string(MapSheetsTable) + ": soubor nenalezen");
    return lrError;
  }
  const int max = LayerFindTextMax();
  const std::string wanted = AnsiLowerCase(Text);
  int found = 0;
  for (const TMshFileRec& r : FFile->Sheets()) {
    if (found >= max) break;
    if (AnsiLowerCase(r.Name).find(wanted) == std::string::npos) continue;
    Objects->Add(MapSheetObject(BaseOriginOf(r), ss50000, 0, r.Name));
    ++found;
  }
  return lrOK;
}

std::string TLayerMSH::ObjectName(const Ref<IGrfObject>& Obj) {
  Ref<IObjMapSheet> sheet = QueryInterface<IObjMapSheet>(Obj);
  if (!sheet) return TLayerComm::ObjectName(Obj);
  return std::string(MapSheetScaleInfo(sheet->MapSheetRec().Scale).LongName) + " " + Obj->GetLabelText(0);
}

std::string TLayerMSH::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  if (Idt.Kind == 2 && Idt.Level >= 1 && Idt.Level <= MapSheetScaleCount) {
    std::string name = MapSheetScaleInfo(static_cast<TMapSheetScale>(Idt.Level - 1)).LongName;
    if (Idt.Specif > 9)
      name += " Y: " + FloatToStrF(Idt.Specif / 1000.0, TFloatFormat::ffFixed, 15, 3);
    else if (Idt.Number > 9)
      name += " X: " + FloatToStrF(Idt.Number / 1000.0, TFloatFormat::ffFixed, 15, 3);
    return name;
  }
  if (Idt.Kind == 3)
    if (Ref<IGrfObject> obj = QueryInterface<IGrfObject>(GetObject(Idt))) return ObjectName(obj);
  return TLayerComm::ObjectName(TableName, Idt);
}

Ref<IViewObject> TLayerMSH::GetObject(const TGrfIdt& Idt) {
  TMapCoordF origin;
  TMapSheetScale scale;
  std::int32_t number;
  if (!MapSheetFromIdt(Idt, origin, scale, number)) return nullptr;
  return QueryInterface<IViewObject>(MapSheetObject(origin, scale, number, CentName(origin, "")));
}

bool TLayerMSH::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FMshCfg || !FMshCfg->GetIdent(WinID)) return false;
  const int s = static_cast<int>(Info.Idt.Level) - 1;
  return s >= 0 && s < MapSheetScaleCount && FMshCfg->GetScaleIdent(WinID, static_cast<TMapSheetScale>(s));
}

std::string TLayerMSH::DataFileInfo() { return FFile ? FFile->GetAppData("Info") : std::string(); }

void RegisterMshLayer() {
  RegisterLayerClass(ltMsh, [] { return Ref<IViewLayer>(TLayerMSH::CreateWithCfg()); });
}

}  // namespace korvi
