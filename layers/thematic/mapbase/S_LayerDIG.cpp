#include "layers/thematic/mapbase/S_LayerDIG.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "appserver/client/M_Asc.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/Fr_CfgAttrList.h"
#include "config/I_CfgFrame.h"
#include "config/R_WindowCheck.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_CodeFile.h"
#include "layers/thematic/mapbase/A_LayerDig.h"
#include "layers/thematic/mapbase/Dlg_DigInfo.h"
#include "layers/thematic/mapbase/Dlg_DigLevels.h"
#include "layers/thematic/mapbase/Fr_DigIdent.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const DigCaption = "Mapový podklad";
const char* const DigOpenWhat = "tabulku připojených mapových podkladů";

bool ValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

bool InScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

TTWIdent* IdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

// Whether the file's stored values (in the order of its row) share one with the wanted ones.
template <class A, class B>
bool Meets(const A& Stored, const B& Wanted) {
  for (auto v : Stored)
    if (std::find(Wanted.begin(), Wanted.end(), v) != Wanted.end()) return true;
  return false;
}

THighLightedCfgRec DefaultMonoStyle() {
  THighLightedCfgRec r;
  r.Use = false;
  r.OutlineDashStyle = dsSolid;
  r.OutlineWidth = TMapSize{0.2, muPoint};
  r.OutlineColor = 0x80808080u;
  r.FillingColor = 0x40808080u;
  return r;
}

void ReadDigStyle(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key, TPileAttr& Attr,
                  const TPileAttr& Default) {
  const int n = Cfg.GetDataSize(Section, Key);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) Cfg.ReadData(Section, Key, bytes.data(), n);
  TGrfReader r(bytes.data(), bytes.size());
  PileAttrFromBytes(r, Attr, Default);
}

TWindowCheckArray ReadChecks(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key) {
  TWindowCheckArray a;
  StrToWindowChecks(Cfg.ReadString(Section, Key, ""), true, a);
  return a;
}

std::function<void(std::uint8_t)>& MessagePoster() {
  static std::function<void(std::uint8_t)> poster;
  return poster;
}

std::uint32_t RandomWord() {
  static std::mt19937 gen{std::random_device{}()};
  return gen();
}

}  // namespace

TDigInfo DigInfoOfRec(const TDigInfoRec& Rec) {
  TDigInfo d;
  d.TableName = Rec.TableName;
  d.Id = Rec.Id;
  d.Use = Rec.Use;
  d.Info.Rect = TMapRectF{TMapCoordF{Rec.RectY1 / 1000.0, Rec.RectX1 / 1000.0},
                          TMapCoordF{Rec.RectY2 / 1000.0, Rec.RectX2 / 1000.0}, 0};
  d.Info.Kinds = TextToPileKinds(Rec.Kinds);
  d.Info.Levels = DigLevelsFromText(Rec.Levels);
  d.Info.Count = Rec.Count;
  return d;
}

TPileAttr DefaultDigLevelStyle() {
  TPileAttr a;
  a.LineStyle = dsSolid;
  a.LineWidth = TMapSize{0.2, muPoint};
  a.LineColor = 8;
  a.LineOpacity = 255;
  a.FillingUse = false;
  a.FillingStyle = hsSolid;
  a.FillingSize = TMapSize{6.0, muPoint};
  a.FillingAngle = 0;
  a.FillingFgColor = 8;
  a.FillingFgOpacity = 64;
  a.FillingBgColor = 8;
  a.FillingBgOpacity = 0;
  a.TextZoom = 1.0f;
  a.TextColor = 8;
  a.TextOpacity = 255;
  return a;
}

// --- TLayerDigCfg ---

TLayerDigCfg::TLayerDigCfg(TLayerDIG* Layer)
    : TLayerConfig(ltDig), FLayer(Layer), FMonoStyle(MakeRef<THighLightedSetting>(DefaultMonoStyle())) {}

bool TLayerDigCfg::GetDraw(int WinID) { return ValidWin(WinID) && FDraw[static_cast<std::size_t>(WinID)]; }
void TLayerDigCfg::SetDraw(int WinID, bool Value) {
  if (ValidWin(WinID)) FDraw[static_cast<std::size_t>(WinID)] = Value;
}
bool TLayerDigCfg::GetIdent(int WinID) { return ValidWin(WinID) && FIdent[static_cast<std::size_t>(WinID)]; }
void TLayerDigCfg::SetIdent(int WinID, bool Value) {
  if (ValidWin(WinID)) FIdent[static_cast<std::size_t>(WinID)] = Value;
}

bool TLayerDigCfg::GetTypeDraw(std::uint8_t Type, int WinID) {
  return Type < 3 && ValidWin(WinID) && FTypes[Type].Draw[static_cast<std::size_t>(WinID)];
}
bool TLayerDigCfg::GetTypeIdent(std::uint8_t Type, int WinID) {
  return Type < 3 && ValidWin(WinID) && FTypes[Type].Ident[static_cast<std::size_t>(WinID)];
}

TPileAttr TLayerDigCfg::GetLevelStyle(std::int32_t Id) {
  const int i = FLevels.FindLevel(Id);
  if (i < 0 || i >= FLevels.LevelCount() || static_cast<std::size_t>(i) >= FLevelStyle.size())
    return DefaultDigLevelStyle();
  return FLevelStyle[static_cast<std::size_t>(i)];
}

int TLayerDigCfg::GetFileIndex(const std::string& TableName) {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (AnsiSameText(FFiles[i].Name, TableName)) return static_cast<int>(i);
  return -1;
}

bool TLayerDigCfg::GetFileDraw(int Index, int WinID) {
  return Index >= 0 && static_cast<std::size_t>(Index) < FFiles.size() && ValidWin(WinID) &&
         FFiles[static_cast<std::size_t>(Index)].Draw[static_cast<std::size_t>(WinID)];
}
bool TLayerDigCfg::GetFileIdent(int Index, int WinID) {
  return Index >= 0 && static_cast<std::size_t>(Index) < FFiles.size() && ValidWin(WinID) &&
         FFiles[static_cast<std::size_t>(Index)].Ident[static_cast<std::size_t>(WinID)];
}

void TLayerDigCfg::LevelsChanged() {
  FSortedLevels = FLevels.SortLevels(FLayer ? FLayer->Levels() : std::vector<std::uint16_t>{});
  ++FLevelSorts;
}

std::vector<std::uint16_t> TLayerDigCfg::FilterLevels(const std::vector<std::uint16_t>& Sorted, int WinID,
                                                      bool Ident) {
  std::vector<std::uint16_t> out;
  out.reserve(Sorted.size());
  for (std::uint16_t l : Sorted)
    if (FLevels.LevelSwitch(l, WinID, Ident)) out.push_back(l);
  return out;
}

std::vector<std::uint16_t> TLayerDigCfg::GetLevelDrawSequence(int WinID) {
  return FilterLevels(FSortedLevels, WinID, false);
}

std::vector<std::uint16_t> TLayerDigCfg::GetLevelIdentSequence(int WinID) {
  std::vector<std::uint16_t> reversed(FSortedLevels.rbegin(), FSortedLevels.rend());
  return FilterLevels(reversed, WinID, true);
}

TPileKindArray TLayerDigCfg::GetKindDrawSequence(int WinID) {
  TPileKindArray out;
  if (!FLayer) return out;
  for (std::uint8_t k : FLayer->Kinds()) {
    std::uint8_t t = 0;
    if (PileTypeOfKind(k, t) && GetTypeDraw(t, WinID)) out.push_back(k);
  }
  return out;
}

TPileKindArray TLayerDigCfg::GetKindIdentSequence(int WinID) {
  TPileKindArray out;
  if (!FLayer) return out;
  const TPileKindArray kinds = FLayer->Kinds();
  for (auto it = kinds.rbegin(); it != kinds.rend(); ++it) {
    std::uint8_t t = 0;
    if (PileTypeOfKind(*it, t) && GetTypeIdent(t, WinID)) out.push_back(*it);
  }
  return out;
}

void TLayerDigCfg::ReadLevelCodes() {
  const std::string db = FLayer ? FLayer->DatabaseName() : std::string();
  TJivError e;
  Ref<ICodeFile> codes = db.empty() ? nullptr : TCodeFile::Open(ftDigCodeFile, db, "DigCodeFile", false, e);
  if (!codes) {
    // The level list and its styles go together: a list kept from an earlier load would have
    // no styles read for it.
    FLevels.Clear();
    return;
  }
  TCodeFileRecs levels, groups;
  codes->ReadAll("DigLevels", levels);
  codes->ReadAll("DigGroups", groups);
  codes->Close();
  std::vector<TDigCode> l, g;
  for (const TCodeFileRec& r : levels) l.push_back({r.Number, r.Name});
  for (const TCodeFileRec& r : groups) g.push_back({r.Number, r.Name});
  FLevels.Build(std::move(l), std::move(g));
}

void TLayerDigCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 8000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", false);
  const std::string v = Section + "\\Vertices";
  const TPileVerticesCfg dv;
  FVertices.Draw = Cfg.ReadMapWindowCheck(v, "Draw", false);
  FVertices.ScaleRange = Cfg.ReadMapScaleRange(v, "ScaleRange", dv.ScaleRange);
  FVertices.Symbol = Cfg.ReadByte(v, "Symbol", dv.Symbol);
  FVertices.Size = Cfg.ReadByte(v, "Size", dv.Size);
  FVertices.Color = static_cast<std::uint16_t>(Cfg.ReadInteger(v, "Color", dv.Color));
  FVertices.Opacity = Cfg.ReadByte(v, "Opacity", dv.Opacity);
  FMonoStyle->LoadConfiguration(Cfg, Section + "\\Monostyle");
  const std::uint8_t q = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = q <= lrqBest ? static_cast<TLayerRenderQuality>(q) : lrqCommon;

  const TWindowCheckArray fileDraw = ReadChecks(Cfg, Section + "\\Files", "Draw");
  const TWindowCheckArray fileIdent = ReadChecks(Cfg, Section + "\\Files", "Ident");
  FFiles.clear();
  const int n = FLayer ? FLayer->InfoCount() : 0;
  for (int i = 0; i < n; ++i) {
    const TDigInfo info = FLayer->GetInfo(i);
    TFileEntry f;
    f.Id = info.Id;
    f.Name = info.TableName;
    f.Draw = WindowCheckValue(fileDraw, f.Id, true);
    f.Ident = WindowCheckValue(fileIdent, f.Id, true);
    FFiles.push_back(std::move(f));
  }
  const TWindowCheckArray typeDraw = ReadChecks(Cfg, Section + "\\Types", "Draw");
  const TWindowCheckArray typeIdent = ReadChecks(Cfg, Section + "\\Types", "Ident");
  for (int t = 0; t < 3; ++t) {
    FTypes[static_cast<std::size_t>(t)].Draw = WindowCheckValue(typeDraw, t, true);
    FTypes[static_cast<std::size_t>(t)].Ident = WindowCheckValue(typeIdent, t, true);
  }
  ReadLevelCodes();
  const TWindowCheckArray levelDraw = ReadChecks(Cfg, Section + "\\Levels", "Draw");
  const TWindowCheckArray levelIdent = ReadChecks(Cfg, Section + "\\Levels", "Ident");
  for (TDigLevelEntry& e : FLevels.Entries()) {
    e.Draw = WindowCheckValue(levelDraw, e.Id, true);
    e.Ident = WindowCheckValue(levelIdent, e.Id, true);
  }
  FLevelStyle.assign(static_cast<std::size_t>(FLevels.LevelCount()), DefaultDigLevelStyle());
  const TPileAttr def = DefaultDigLevelStyle();
  for (int i = 0; i < FLevels.LevelCount(); ++i)
    ReadDigStyle(Cfg, Section + "\\LevelStyle",
                 "Style" + std::to_string(FLevels.Entries()[static_cast<std::size_t>(i)].Id),
                 FLevelStyle[static_cast<std::size_t>(i)], def);
  LevelsChanged();
}

void TLayerDigCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  const std::string v = Section + "\\Vertices";
  Cfg.WriteMapWindowCheck(v, "Draw", FVertices.Draw);
  Cfg.WriteMapScaleRange(v, "ScaleRange", FVertices.ScaleRange);
  Cfg.WriteByte(v, "Symbol", FVertices.Symbol);
  Cfg.WriteByte(v, "Size", FVertices.Size);
  {
    // A colour text: "$" and eight hexadecimal digits.
    static const char* const hex = "0123456789ABCDEF";
    std::string text = "$";
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(FVertices.Color >> shift) & 0xF];
    Cfg.WriteString(v, "Color", text);
  }
  Cfg.WriteByte(v, "Opacity", FVertices.Opacity);
  FMonoStyle->SaveConfiguration(Cfg, Section + "\\Monostyle");
  TWindowCheckArray draw, ident;
  for (const TFileEntry& f : FFiles) {
    draw.push_back({f.Id, f.Draw});
    ident.push_back({f.Id, f.Ident});
  }
  SortWindowChecks(draw);
  SortWindowChecks(ident);
  Cfg.WriteString(Section + "\\Files", "Draw", WindowCheckToStr(draw));
  Cfg.WriteString(Section + "\\Files", "Ident", WindowCheckToStr(ident));
  draw.clear();
  ident.clear();
  for (int t = 0; t < 3; ++t) {
    draw.push_back({t, FTypes[static_cast<std::size_t>(t)].Draw});
    ident.push_back({t, FTypes[static_cast<std::size_t>(t)].Ident});
  }
  Cfg.WriteString(Section + "\\Types", "Draw", WindowCheckToStr(draw));
  Cfg.WriteString(Section + "\\Types", "Ident", WindowCheckToStr(ident));
  draw.clear();
  ident.clear();
  for (const TDigLevelEntry& e : FLevels.Entries()) {
    draw.push_back({e.Id, e.Draw});
    ident.push_back({e.Id, e.Ident});
  }
  Cfg.WriteString(Section + "\\Levels", "Draw", WindowCheckToStr(draw));
  Cfg.WriteString(Section + "\\Levels", "Ident", WindowCheckToStr(ident));
  for (int i = 0; i < FLevels.LevelCount() && static_cast<std::size_t>(i) < FLevelStyle.size(); ++i) {
    const std::vector<std::uint8_t> bytes = PileAttrToBytes(FLevelStyle[static_cast<std::size_t>(i)]);
    Cfg.WriteData(Section + "\\LevelStyle", "Style" + std::to_string(FLevels.Entries()[static_cast<std::size_t>(i)].Id),
                  bytes.data(), static_cast<int>(bytes.size()));
  }
}

void TLayerDigCfg::Update() {
  Ref<TMapCfgStorage> store = MakeRef<TMapCfgStorage>();
  SaveConfiguration(*store, "root");
  LoadConfiguration(*store, "root");
}

void TLayerDigCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, DigCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikovat", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 8000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 100, 0);
  }));
  TPalette palette;
  if (FLayer)
    palette = FLayer->Palette();
  else
    DefaultPalette(palette);
  Cfg->RegisterFrame(Section + "\\Vertices", Description + "\\Vrcholy", "Zvýraznění vrcholů",
                     TOnActivateCfgUniFrame([palette](ICfgUniFrame* F) {
                       const TPileVerticesCfg d;
                       F->WindowCheck(0, 0, "Draw", "Zvýrazňovat vrcholy", "", false);
                       F->ScaleRange(1, 0, "ScaleRange", "Rozsah", "", d.ScaleRange);
                       F->Combo(2, 0, "Symbol", "Symbol", "",
                                {"čtverec", "kostka", "křížek", "hvězda", "kosočtverec", "diamant", "kruh", "kolečko"},
                                120, d.Symbol);
                       F->Combo(3, 0, "Size", "Velikost", "", {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19"},
                                120, d.Size);
                       F->PaletteColor(4, 0, "Color", "Barva", "", palette, d.Color);
                       F->Opacity(4, 1, "Opacity", "Krytí", "", d.Opacity);
                     }));
  FMonoStyle->RegisterConfiguration(Cfg, "Layers\\DIG\\Monostyle", "Mapové vrstvy\\Mapový podklad\\Jednotný styl",
                                    "Atributy jednotného stylu");
  std::vector<std::string> files;
  for (const TFileEntry& f : FFiles) files.push_back(std::to_string(f.Id) + "=" + f.Name);
  Cfg->RegisterFrame(Section + "\\Files", Description + "\\Soubory", "Nastavení souborů",
                     TOnActivateDrawIdentTreeFrame([files](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = files;
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  std::vector<std::string> levels;
  for (const TDigLevelEntry& e : FLevels.Entries()) levels.push_back(std::to_string(e.Id) + "=" + e.Name);
  Cfg->RegisterFrame(Section + "\\Levels", Description + "\\Vrstvy", "Nastavení vrstev",
                     TOnActivateDrawIdentTreeFrame([levels](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = levels;
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  Cfg->RegisterFrame(Section + "\\Types", Description + "\\Druhy prvků", "Nastavení druhů prvků",
                     TOnActivateDrawIdentTreeFrame([](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = {"0=Výplň", "1=Obrys", "2=Popis"};
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  Cfg->RegisterFrame(Section + "\\LevelStyle", Description + "\\Atributy vrstev", "Styl kresby vrstev",
                     TOnActivateAttrListFrame([levels, palette](ICfgAttrListFrame* F) {
                       F->Items() = levels;
                       if (auto* page = dynamic_cast<TCfgAttrListFrm*>(F)) {
                         page->SetTypes(static_cast<TPileTypes>((1u << ptFill) | (1u << ptDraw) | (1u << ptText)));
                         page->SetPalette(palette);
                         page->SetOnDefault([](int, TPileAttr& Style) { Style = DefaultDigLevelStyle(); });
                       }
                     }));
}

void TLayerDigCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("DIG")));
  layer->SetText(DigCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  const bool files = FLayer && FLayer->InfoCount() > 0;
  layer->SetDrawVisible(files);
  layer->SetIdentVisible(files);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  handlers(layer);
  Ref<IldItem> vertex = layer->AddItem("Vertex", TVariant());
  vertex->SetText("Vrcholy");
  vertex->SetDrawVisible(true);
  vertex->SetIdentVisible(false);
  handlers(vertex);
  Ref<IldItem> filesItem = layer->AddItem("Files", TVariant());
  filesItem->SetText("Soubory");
  filesItem->SetDrawVisible(false);
  filesItem->SetIdentVisible(false);
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    Ref<IldItem> f = filesItem->AddItem("File", TVariant(FFiles[i].Id));
    f->SetId(static_cast<std::int32_t>(i));
    f->SetText(FFiles[i].Name);
    f->SetDrawVisible(true);
    f->SetIdentVisible(true);
    handlers(f);
  }
  Ref<IldItem> levelsItem = layer->AddItem("Levels", TVariant());
  levelsItem->SetText("Vrstvy");
  levelsItem->SetDrawVisible(false);
  levelsItem->SetIdentVisible(false);
  const std::vector<TDigLevelEntry>& entries = FLevels.Entries();
  // The path component of each item: a level's text shows its number in front.
  std::map<IldItem*, std::string> component;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TDigLevelEntry& e = entries[i];
    IldItem* node = levelsItem.get();
    Ref<IldItem> last;
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = e.Name.find('\\', start);
      const std::string part = e.Name.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      Ref<IldItem> child;
      for (int c = 0; c < node->ItemCount(); ++c) {
        Ref<IldItem> it = node->Items(c);
        if (AnsiSameText(component[it.get()], part)) {
          child = it;
          break;
        }
      }
      if (!child) {
        child = node->AddItem("Level", TVariant(-1));
        child->SetId(-1);
        child->SetText(part);
        component[child.get()] = part;
        child->SetDrawVisible(true);
        child->SetIdentVisible(true);
        handlers(child);
      }
      last = child;
      if (bar == std::string::npos) break;
      node = child.get();
      start = bar + 1;
    }
    last->SetId(static_cast<std::int32_t>(i));
    last->SetTag(TVariant(e.Id));
    if (e.Id < DigGroupBase) last->SetText(DigNumberText(e.Id) + " " + component[last.get()]);
  }
  levelsItem->Sort(
      [](IldItem* A, IldItem* B) {
        const std::int32_t a = A->Tag().AsInteger(), b = B->Tag().AsInteger();
        const bool ga = a >= DigGroupBase || a < 0, gb = b >= DigGroupBase || b < 0;
        if (ga != gb) return ga ? -1 : 1;
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      true);
  Ref<IldItem> types = layer->AddItem("Types", TVariant());
  types->SetText("Druh prvku");
  types->SetDrawVisible(false);
  types->SetIdentVisible(false);
  const char* const typeNames[3] = {"Výplň", "Obrys", "Popis"};
  for (int t = 0; t < 3; ++t) {
    Ref<IldItem> it = types->AddItem("Type", TVariant(t));
    it->SetId(t);
    it->SetText(typeNames[t]);
    it->SetDrawVisible(true);
    it->SetIdentVisible(true);
    handlers(it);
  }
}

bool TLayerDigCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item || !ValidWin(WinID) || (Action != atDraw && Action != atIdent)) return false;
  const bool draw = Action == atDraw;
  const std::size_t w = static_cast<std::size_t>(WinID);
  const std::string name = Item->Name();
  const int id = Item->Id();
  if (name == "Layer") return draw ? GetDraw(WinID) : GetIdent(WinID);
  if (name == "Vertex") return draw && FVertices.Draw[w];
  if (name == "File" && id >= 0 && static_cast<std::size_t>(id) < FFiles.size())
    return draw ? FFiles[static_cast<std::size_t>(id)].Draw[w] : FFiles[static_cast<std::size_t>(id)].Ident[w];
  if (name == "Level" && id >= 0 && static_cast<std::size_t>(id) < FLevels.Entries().size()) {
    const TDigLevelEntry& e = FLevels.Entries()[static_cast<std::size_t>(id)];
    return draw ? e.Draw[w] : e.Ident[w];
  }
  if (name == "Type" && id >= 0 && id < 3)
    return draw ? FTypes[static_cast<std::size_t>(id)].Draw[w] : FTypes[static_cast<std::size_t>(id)].Ident[w];
  return false;
}

void TLayerDigCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item || !ValidWin(WinID) || (Action != atDraw && Action != atIdent)) return;
  const bool draw = Action == atDraw;
  const std::size_t w = static_cast<std::size_t>(WinID);
  const std::string name = Item->Name();
  const int id = Item->Id();
  if (name == "Layer") {
    if (draw)
      SetDraw(WinID, Value);
    else
      SetIdent(WinID, Value);
  } else if (name == "Vertex") {
    if (draw) FVertices.Draw[w] = Value;
  } else if (name == "File" && id >= 0 && static_cast<std::size_t>(id) < FFiles.size()) {
    (draw ? FFiles[static_cast<std::size_t>(id)].Draw : FFiles[static_cast<std::size_t>(id)].Ident)[w] = Value;
  } else if (name == "Level" && id >= 0 && static_cast<std::size_t>(id) < FLevels.Entries().size()) {
    TDigLevelEntry& e = FLevels.Entries()[static_cast<std::size_t>(id)];
    (draw ? e.Draw : e.Ident)[w] = Value;
  } else if (name == "Type" && id >= 0 && id < 3) {
    (draw ? FTypes[static_cast<std::size_t>(id)].Draw : FTypes[static_cast<std::size_t>(id)].Ident)[w] = Value;
  }
}

// --- TLayerDIG ---

TLayerDIG::TLayerDIG() : TLayerComm(ltDig) { DefaultPalette(FPalette); }

TLayerDIG::~TLayerDIG() {
  if (FDigCfg) FDigCfg->Detach();
}

Ref<TLayerDIG> TLayerDIG::CreateWithCfg() {
  Ref<TLayerDIG> layer = MakeRef<TLayerDIG>();
  layer->FDigCfg = MakeRef<TLayerDigCfg>(layer.get());
  layer->SetLayerCfg(layer->FDigCfg);
  return layer;
}

std::string TLayerDIG::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altDig) : std::string();
}

std::string TLayerDIG::CfgDatabaseName() {
  if (!FCfgDatabaseName.empty()) return FCfgDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->CfgDbName() : std::string();
}

TDigInfo TLayerDIG::GetInfo(int Index) const {
  if (Index < 0 || Index >= InfoCount()) return {};
  return FDigInfo[static_cast<std::size_t>(Index)];
}

void TLayerDIG::RebuildUnions() {
  std::set<std::uint16_t> levels;
  std::set<std::uint8_t> kinds;
  for (const TDigInfo& d : FDigInfo) {
    levels.insert(d.Info.Levels.begin(), d.Info.Levels.end());
    kinds.insert(d.Info.Kinds.begin(), d.Info.Kinds.end());
  }
  FLevels.assign(levels.begin(), levels.end());
  FKinds.assign(kinds.begin(), kinds.end());
  FTypes.clear();
  for (std::uint8_t k : FKinds) {
    std::uint8_t t = 0;
    if (PileTypeOfKind(k, t) && std::find(FTypes.begin(), FTypes.end(), t) == FTypes.end()) FTypes.push_back(t);
  }
  if (FDigCfg) FDigCfg->LevelsChanged();
}

void TLayerDIG::ClearInfoTable() {
  for (TDigInfo& d : FDigInfo)
    if (d.ReadCache) d.ReadCache->Close();
  FDigInfo.clear();
}

void TLayerDIG::SetInfo(const TDigInfoArray& Infos) {
  ClearInfoTable();
  for (const TDigInfo& d : Infos)
    if (d.Use) FDigInfo.push_back(d);
  RebuildUnions();
}

bool TLayerDIG::LoadInfoTable(bool ShowMsg) {
  FLevels.clear();
  FKinds.clear();
  FTypes.clear();
  const std::string cfgDb = CfgDatabaseName();
  TJivError e;
  Ref<TDigInfoFile> table = TDigInfoFile::Open(cfgDb, true, e);
  if (!table) {
    if (ShowMsg) MessageJivOpenError(DigOpenWhat, cfgDb, "DigInfo", JivErrorText(e));
    ClearInfoTable();
    RebuildUnions();
    return false;
  }
  TDigInfoRecs rows;
  table->ReadAll(rows);
  if (table->FetchStateOptions().Contains(soRestructured)) {
    const TDigInfoUpgrade up = DigInfoUpgradeOf(table->FetchAuthenticVersion());
    if (up.Empty) {
      if (ShowMsg)
        MessageWarning("Došlo k restruktualizaci tabulky připojených mapových podkladů.<Br>Tabulka bude vymazána "
                       "proveďte její přenačtení.");
      rows.clear();
      table->RewriteAll(rows);
    } else if (up.Renumber) {
      RenumberDigInfo(rows, RandomWord);
      table->RewriteAll(rows);
    }
  }
  table->Close();
  ClearInfoTable();
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  for (const TDigInfoRec& r : rows) {
    if (!r.Use) continue;
    TDigInfo d = DigInfoOfRec(r);
    if (session) d.ReadCache = TPileFile::Attach(session, db, r.TableName, "", false);
    FDigInfo.push_back(std::move(d));
  }
  RebuildUnions();
  return true;
}

void TLayerDIG::LoadPalette() {
  TJivError e;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IPileFile> f;
  try {
    if (jiv) f = TPileFile::Open(jiv->SessionOpen("applic"), CfgDatabaseName(), "DigPalette", "", true, e);
  } catch (...) {
    f = nullptr;
  }
  if (f) {
    FPalette = f->GetPalette();
    f->Close();
  } else {
    DefaultPalette(FPalette);
  }
}

void TLayerDIG::RebuildLayerDisplay() {
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
}

void TLayerDIG::RedrawMaps() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (!gui) return;
  if (IMapWindows* windows = gui->MapWindows())
    for (int i = 0; i < windows->Count(); ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

void TLayerDIG::OnUpdateInfo() {
  LoadInfoTable(false);
  // The message also comes when another client wrote the palette.
  LoadPalette();
  if (FDigCfg) FDigCfg->Update();
  RebuildLayerDisplay();
  // Files attached, detached or levels changed (here or at another client) show in the map at once.
  RedrawMaps();
}

void TLayerDIG::SetMessagePoster(std::function<void(std::uint8_t)> Poster) { MessagePoster() = std::move(Poster); }

void TLayerDIG::PostToAll(std::uint8_t Kind) {
  if (MessagePoster()) {
    MessagePoster()(Kind);
    return;
  }
  if (TAsc* asc = MapAsc()) asc->PostMessage(0, Kind, "");
}

bool TLayerDIG::FileDelete(const std::vector<TJivFullName>& Tables) {
  // Whoever calls it, deleting the map base's tables is the holders' of the right alone.
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  if (!rights || !rights->HasRight(DigFilesDeleteRight)) {
    MessageWarning("Nemáte oprávnění mazat soubory mapového podkladu!");
    return false;
  }
  const std::string cfgDb = CfgDatabaseName();
  TJivError e;
  Ref<TDigInfoFile> table = TDigInfoFile::Open(cfgDb, false, e);
  if (!table) {
    MessageJivOpenError(DigOpenWhat, cfgDb, "DigInfo", JivErrorText(e));
    return false;
  }
  if (!table->LockTable()) {
    MessageWarning("Tabulku připojených mapových podkladů právě edituje jiný uživatel!");
    return false;
  }
  struct TUnlock {
    Ref<TDigInfoFile> T;
    ~TUnlock() {
      try {
        T->UnlockTable();
        T->Close();
      } catch (...) {
      }
    }
  } unlock{table};
  Ref<IjivManager> jiv = TablesJIV();
  for (const TJivFullName& t : Tables) {
    try {
      if (jiv) {
        Ref<IjivSession> s = jiv->SessionOpen(jiv->DefaultSession());
        if (Ref<IjivDatabase> db = s ? s->DatabaseOpen(DatabaseName()) : nullptr) db->TableDelete(t.TableName);
      }
    } catch (const std::exception& ex) {
      WriteLog(mtErr, std::string("TLayerDIG.FileDelete: ") + ex.what());
    }
    table->DeleteRow(t.TableName);
  }
  PostToAll(DigInfoMessageKind);
  OnUpdateInfo();
  return true;
}

void TLayerDIG::Activate() {
  LoadInfoTable(true);
  LoadPalette();
  if (Ref<IAsc> asc = TablesASC()) {
    Ref<TLayerDIG> self(this);
    asc->SetReceiveMessage(DigInfoMessageKind, [self]() { self->OnUpdateInfo(); });
  }
  if (TTWIdent* w = IdentWindow()) RegisterDigIdentFrame(*w, true);
}

void TLayerDIG::Deactivate() {
  ClearInfoTable();
  if (Ref<IAsc> asc = TablesASC()) asc->SetReceiveMessage(DigInfoMessageKind, nullptr);
  if (TTWIdent* w = IdentWindow()) RegisterDigIdentFrame(*w, false);
}

void TLayerDIG::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  // The program carries the file table, the level table and the palette editor: their commands
  // open them.
  TDigActionHooks& hooks = DigActionHooks();
  if (!hooks.FileTable) hooks.FileTable = [](TLayerDIG* Layer) { return TDigInfoDlg::Execute(Layer); };
  if (!hooks.Levels) hooks.Levels = [](TLayerDIG* Layer) { return TDigLevelsDlg::ExecuteDig(Layer); };
  if (!hooks.Palette)
    hooks.Palette = [](TLayerType Kind, const std::string& Db, const std::string& Password, const std::string& Table) {
      return TfrmObjPalette::Execute(Kind, Db, Password, Table);
    };
  RegisterDigActions(*this);
}

TReadResult TLayerDIG::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  TReadResult result = lrOK;
  Ref<IMapCanvasWindow> window;
  try {
    if (!Canvas || !FDigCfg || !FDigCfg->GetDraw(WinID)) return lrOK;
    Ref<IMapProjection> pr = Canvas->Projection();
    if (!pr) return lrOK;
    const double scale = pr->Scale();
    if (!InScaleRange(FDigCfg->ScaleRange(), scale)) return lrOK;
    const std::vector<std::uint16_t> levels = FDigCfg->GetLevelDrawSequence(WinID);
    const TPileKindArray kinds = FDigCfg->GetKindDrawSequence(WinID);
    const TPileVerticesCfg v = FDigCfg->Vertices();
    window = QueryInterface<IMapCanvasWindow>(Canvas);
    if (window && v.Draw[static_cast<std::size_t>(WinID)] && InScaleRange(v.ScaleRange, scale))
      window->VerticesBegin(static_cast<TPointType>(v.Symbol), static_cast<TPointSize>(v.Size),
                            PaletteColorAlpha(Canvas.get(), FPalette, v.Color, v.Opacity));
    const TMapRectF view = pr->BoundingRect();
    const double pixel = pr->MapSize(1, muPixel);
    Ref<IHighLightedCfg> mono = FDigCfg->MonoStyle();
    const bool monoUse = mono && mono->Use();
    int counter = 0;
    std::string table;
    IMapCanvas* c = Canvas.get();
    // Each level's style and colours are resolved once per paint, not once per tile and part.
    struct TLevelPaint {
      TPileAttr Style;
      bool Accept = false;
      TARGB Line = 0, FillFg = 0, FillBg = 0;
    };
    std::vector<TLevelPaint> paints;
    paints.reserve(levels.size());
    // A level's paint by the level itself (-1: not in the list), looked up at every part of every
    // tile: a search of a sorted list there mispredicted its way through most of its steps.
    const std::size_t topLevel = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    std::vector<std::int32_t> paintOf(levels.empty() ? 0 : topLevel + 1, -1);
    for (std::uint16_t l : levels) {
      TLevelPaint p;
      p.Style = FDigCfg->GetLevelStyle(l);
      p.Accept = p.Style.LineWidth.Size > 0.0001 || p.Style.FillingUse;
      p.Line = PaletteColorAlpha(c, FPalette, p.Style.LineColor, p.Style.LineOpacity);
      p.FillFg = PaletteColorAlpha(c, FPalette, p.Style.FillingFgColor, p.Style.FillingFgOpacity);
      p.FillBg = PaletteColorAlpha(c, FPalette, p.Style.FillingBgColor, p.Style.FillingBgOpacity);
      // A level listed twice keeps its first paint, as the search found it.
      if (paintOf[l] < 0) paintOf[l] = static_cast<std::int32_t>(paints.size());
      paints.push_back(std::move(p));
    }
    TLevelPaint other;
    const TLevelPaint* paint = &other;
    const auto paintFor = [&](std::uint16_t Level) -> const TLevelPaint* {
      if (Level < paintOf.size() && paintOf[Level] >= 0) return &paints[static_cast<std::size_t>(paintOf[Level])];
      other.Style = FDigCfg->GetLevelStyle(Level);
      other.Accept = other.Style.LineWidth.Size > 0.0001 || other.Style.FillingUse;
      other.Line = PaletteColorAlpha(c, FPalette, other.Style.LineColor, other.Style.LineOpacity);
      other.FillFg = PaletteColorAlpha(c, FPalette, other.Style.FillingFgColor, other.Style.FillingFgOpacity);
      other.FillBg = PaletteColorAlpha(c, FPalette, other.Style.FillingBgColor, other.Style.FillingBgOpacity);
      return &other;
    };
    const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t Kind, bool& Accept) {
      counter = 0;
      paint = paintFor(Level);
      const TPileAttr& style = paint->Style;
      Accept = paint->Accept;
      std::uint8_t type = 0;
      if (!PileTypeOfKind(Kind & 0x7F, type)) return;
      if (type == ptFill) {
        if (monoUse)
          c->GetBrush()->AssignSolid(mono->FillingColor());
        else if (style.FillingUse)
          c->GetBrush()->Assign(style.FillingStyle, style.FillingSize, style.FillingSize, TMapSize{0, muPoint},
                                TMapSize{0, muPoint}, 0, paint->FillFg, paint->FillBg);
        else
          c->GetBrush()->AssignSolid(0x00FFFFFFu);
      } else if (type == ptDraw) {
        IMCPen* pen = c->GetPen();
        if (monoUse) {
          pen->SetDashStyle(mono->OutlineDashStyle());
          pen->SetWidth(mono->OutlineWidth());
          pen->SetColor(mono->OutlineColor());
        } else {
          pen->SetDashStyle(style.LineStyle);
          pen->SetWidth(style.LineWidth);
          pen->SetColor(paint->Line);
        }
      }
    };
    const TPileElementProc element = [&](const Ref<IPileElement>& E) {
      ++counter;
      if (window) window->ObjectBegin(ltDig, table, E->Idt(), E->Origin());
      if (E->Kind() == pkText)
        if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
          const TPileAttr& style = paint->Style;
          TMapSize h = t->Height();
          h.Size *= style.TextZoom;
          t->SetHeight(h);
          t->SetColor(style.TextColor);
          t->SetOpacity(style.TextOpacity);
          t->DrawDisplay(c, FPalette);
          if (monoUse) c->GetFont()->SetFillingColor(mono->OutlineColor());
        }
      E->DrawDescription(c);
      if (window) window->ObjectEnd();
    };
    Ref<IMapObjServices> services = ObjServices();
    const Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr;
    const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) {
      if (pc) {
        pc->Increment(counter);
        Stop = pc->Abort();
      }
    };
    for (int i = 0; i < InfoCount(); ++i) {
      const TDigInfo& d = FDigInfo[static_cast<std::size_t>(i)];
      if (!FDigCfg->GetFileDraw(i, WinID)) continue;
      if (!RectIntersect(d.Info.Rect, view)) continue;
      if (!Meets(d.Info.Kinds, kinds) || !Meets(d.Info.Levels, levels)) continue;
      table = d.TableName;
      TReadResult r = lrError;
      std::string error = "soubor není připojen";
      if (d.ReadCache) {
        r = d.ReadCache->ReadRect(pmNone, "", levels, kinds, pixel, view, before, element, after, true);
        if (r == lrError) error = d.ReadCache->FetchLastErrorStr();
      }
      if (r == lrError && Target == twPaint) LayerDrawingReportAdd(d.TableName + ": " + error);
      if (r != lrOK) {
        result = r;
        break;
      }
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerDIG: Error in Draw (%s)", std::string(e.what()));
  }
  if (window) window->VerticesEnd();
  return result;
}

TReadResult TLayerDIG::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  TReadResult result = lrOK;
  try {
    if (!Canvas || !Objects || !FDigCfg || !FDigCfg->GetIdent(WinID)) return lrOK;
    if (TTWIdent* w = IdentWindow(); w && !w->GetLayerFrame(ltDig)) RegisterDigIdentFrame(*w, true);
    Ref<IMapProjection> pr = Canvas->Projection();
    if (!pr || !InScaleRange(FDigCfg->ScaleRange(), pr->Scale())) return lrOK;
    const std::vector<std::uint16_t> levels = FDigCfg->GetLevelIdentSequence(WinID);
    const TPileKindArray kinds = FDigCfg->GetKindIdentSequence(WinID);
    const TMapRectF view = pr->BoundingRect();
    IMapCanvas* c = Canvas.get();
    TPileAttr style;
    TJivFullName full;
    const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t, bool&) {
      style = FDigCfg->GetLevelStyle(Level);
    };
    const TPileElementProc element = [&](const Ref<IPileElement>& E) {
      if (E->Kind() == pkText)
        if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
          TMapSize h = t->Height();
          h.Size *= style.TextZoom;
          t->SetHeight(h);
          t->SetColor(style.TextColor);
          t->SetOpacity(style.TextOpacity);
          t->DrawDisplay(c, FPalette);
        }
      if (!E->TestDescription(c, Rect)) return;
      Ref<IMapObject> obj;
      if (E->Kind() == pkPoint) {
        if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) obj = p->AsGrfGroup(pr);
      } else {
        obj = E->AsGrfObject();
      }
      if (obj) {
        obj->SetLayerType(ltDig);
        obj->SetTable(full);
        Objects->Add(obj);
      }
      Ref<IMapObjServices> services = ObjServices();
      if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
        pc->Increment(1);
        if (pc->Abort()) ProgressInterrupt();
      }
    };
    const std::string db = DatabaseName();
    for (int i = 0; i < InfoCount(); ++i) {
      const TDigInfo& d = FDigInfo[static_cast<std::size_t>(i)];
      if (!FDigCfg->GetFileIdent(i, WinID)) continue;
      if (!RectIntersect(d.Info.Rect, view)) continue;
      if (!Meets(d.Info.Kinds, kinds) || !Meets(d.Info.Levels, levels)) continue;
      full = TJivFullName::Make(db, d.TableName, "");
      TReadResult r = lrError;
      std::string error = "soubor není připojen";
      if (d.ReadCache) {
        r = d.ReadCache->ReadRect(pmNone, "", levels, kinds, 0, view, before, element, nullptr, true);
        if (r == lrError) error = d.ReadCache->FetchLastErrorStr();
      }
      result = r;
      // One file that cannot be read hides nothing of the others.
      if (r == lrError) LayerDrawingReportAdd(d.TableName + ": " + error);
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerDIG: Error in Ident (%s)", std::string(e.what()));
  }
  return result;
}

std::string TLayerDIG::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj || !FDigCfg) return "???";
  return FDigCfg->LevelName(Obj->Idt().Level, "???", "\\", true, true);
}

std::string TLayerDIG::ObjectName(const std::string&, const TGrfIdt& Idt) {
  if (!FDigCfg) return "???";
  return FDigCfg->LevelName(Idt.Level, "???", "\\", true, true);
}

bool TLayerDIG::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FDigCfg || !FDigCfg->GetIdent(WinID)) return false;
  const int file = FDigCfg->GetFileIndex(Info.TableName);
  if (file < 0 || !FDigCfg->GetFileIdent(file, WinID)) return false;
  // The identity carries the element's kind; its type answers, anything else is no element.
  std::uint8_t type = 0;
  if (!PileTypeOfKind(Info.Idt.Kind, type) || !FDigCfg->GetTypeIdent(type, WinID)) return false;
  return FDigCfg->GetLevelIdent(Info.Idt.Level, WinID);
}

void RegisterDigLayer() {
  RegisterLayerClass(ltDig, [] { return Ref<IViewLayer>(TLayerDIG::CreateWithCfg()); });
}

}  // namespace korvi
