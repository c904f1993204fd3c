#include <algorithm>
#include <cstring>

#include "config/Fr_CfgAttrList.h"
#include "config/I_CfgFrame.h"
#include "config/R_WindowCheck.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "objects/R_PileStreams.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

bool DspValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

const char* const ZuduCaption = "ZUDU";

std::vector<std::string> SplitPath(const std::string& Name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : Name) {
    if (c == '\\') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

std::string JoinPath(const std::vector<std::string>& Parts, std::size_t Count) {
  std::string out;
  for (std::size_t i = 0; i < Count && i < Parts.size(); ++i) {
    if (i) out += '\\';
    out += Parts[i];
  }
  return out;
}

// The window-switch list keyed by numbers, in the framework's text form: the settings pages of the
// levels and element types read and write the same keys.
std::string SwitchListText(const std::vector<std::pair<std::int32_t, TWindowCheck>>& List) {
  TWindowCheckArray checks;
  for (const auto& [key, check] : List) checks.push_back(TWindowCheckItem{key, check});
  return WindowCheckToStr(checks);
}

TWindowCheck SwitchListLookup(const std::string& Text, std::int32_t Key, bool Default) {
  TWindowCheckArray checks;
  if (!Text.empty()) StrToWindowChecks(Text, true, checks);
  return WindowCheckValue(checks, Key, Default);
}

std::vector<std::uint8_t> ReadBytes(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key) {
  const int n = Cfg.GetDataSize(Section, Key);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) Cfg.ReadData(Section, Key, bytes.data(), n);
  return bytes;
}

}  // namespace

TZuduElementType ZuduKindType(std::uint8_t Kind) {
  switch (Kind) {
    case pkArea: return zetFill;
    case pkText:
    case pkLabel:
    case pkLineLabel: return zetText;
    default: return zetDraw;
  }
}

const char* ZuduKindName(std::uint8_t Kind) {
  static const char* const Names[] = {"???", "Plocha", "Linie", "Oblouk", "Kružnice", "Text", "Popiska",
                                      "Popiska v čáře", "Bod"};
  return Kind <= pkPoint ? Names[Kind] : Names[0];
}

const char* ZuduTypeName(TZuduElementType Type) {
  static const char* const Names[] = {"Výplň", "Obrys", "Popis"};
  return Type < ZuduElementTypeCount ? Names[Type] : "???";
}

TPileAttr DefaultZuduLevelStyle() {
  TPileAttr a;
  a.LineStyle = dsSolid;
  a.LineWidth = TMapSize{0.2, muPoint};
  a.LineColor = 8;
  a.LineOpacity = 255;
  a.FillingUse = false;
  a.FillingStyle = hsSolid;
  a.FillingSize = TMapSize{6, muPoint};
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

TLayerDspCfg::TLayerDspCfg(TLayerDsp* Layer) : TLayerConfig(ltDsp), FLayer(Layer) {
  for (int t = 0; t < ZuduElementTypeCount; ++t) {
    FTypeDraw[t] = TWindowCheck{true, true, true, true};
    FTypeIdent[t] = TWindowCheck{true, true, true, true};
  }
}

bool TLayerDspCfg::GetDraw(int WinID) { return DspValidWin(WinID) && FDraw[WinID]; }
void TLayerDspCfg::SetDraw(int WinID, bool Value) {
  if (DspValidWin(WinID)) FDraw[WinID] = Value;
}
bool TLayerDspCfg::GetIdent(int WinID) { return DspValidWin(WinID) && FIdent[WinID]; }
void TLayerDspCfg::SetIdent(int WinID, bool Value) {
  if (DspValidWin(WinID)) FIdent[WinID] = Value;
}

bool TLayerDspCfg::GetTypeDraw(TZuduElementType Type, int WinID) {
  return Type < ZuduElementTypeCount && DspValidWin(WinID) && FTypeDraw[Type][WinID];
}
bool TLayerDspCfg::GetTypeIdent(TZuduElementType Type, int WinID) {
  return Type < ZuduElementTypeCount && DspValidWin(WinID) && FTypeIdent[Type][WinID];
}
void TLayerDspCfg::SetTypeSwitch(TZuduElementType Type, int WinID, bool Draw, bool Value) {
  if (Type >= ZuduElementTypeCount || !DspValidWin(WinID)) return;
  (Draw ? FTypeDraw : FTypeIdent)[Type][WinID] = Value;
}

int TLayerDspCfg::FindEntry(std::int32_t Id) const {
  const auto it = std::lower_bound(FLevels.begin(), FLevels.end(), Id,
                                   [](const TZuduLevelEntry& E, std::int32_t V) { return E.Id < V; });
  return it != FLevels.end() && it->Id == Id ? static_cast<int>(it - FLevels.begin()) : -1;
}

bool TLayerDspCfg::LevelSwitch(std::int32_t Id, int WinID, bool Draw, int Depth) {
  if (!DspValidWin(WinID) || Depth > 64) return false;  // a cycle of parents ends as "off"
  const int i = FindEntry(Id);
  if (i < 0) return false;
  const TZuduLevelEntry& e = FLevels[static_cast<std::size_t>(i)];
  if (!(Draw ? e.Draw : e.Ident)[WinID]) return false;
  return e.Parent == ZuduGroupBase || LevelSwitch(e.Parent, WinID, Draw, Depth + 1);
}

bool TLayerDspCfg::GetLevelDraw(std::int32_t Level, int WinID) { return LevelSwitch(Level, WinID, true, 0); }
bool TLayerDspCfg::GetLevelIdent(std::int32_t Level, int WinID) { return LevelSwitch(Level, WinID, false, 0); }

void TLayerDspCfg::SetLevelSwitch(std::int32_t Id, int WinID, bool Draw, bool Value) {
  const int i = FindEntry(Id);
  if (i < 0 || !DspValidWin(WinID)) return;
  (Draw ? FLevels[static_cast<std::size_t>(i)].Draw : FLevels[static_cast<std::size_t>(i)].Ident)[WinID] = Value;
}

TPileAttr TLayerDspCfg::GetLevelStyle(std::int32_t Level) {
  const int i = FindEntry(Level);
  if (i < 0 || i >= FLevelCount || static_cast<std::size_t>(i) >= FLevelStyle.size()) return TPileAttr{};
  return FLevelStyle[static_cast<std::size_t>(i)];
}

bool TLayerDspCfg::GetActionDraw(std::int32_t Action) {
  const auto it = std::lower_bound(FActionsId.begin(), FActionsId.end(), Action);
  return it != FActionsId.end() && *it == Action && FActionsDraw[static_cast<std::size_t>(it - FActionsId.begin())];
}

void TLayerDspCfg::SetActionDraw(std::int32_t Action, bool Value) {
  const auto it = std::lower_bound(FActionsId.begin(), FActionsId.end(), Action);
  if (it != FActionsId.end() && *it == Action) FActionsDraw[static_cast<std::size_t>(it - FActionsId.begin())] = Value;
}

int TLayerDspCfg::ActionDrawCount() {
  return static_cast<int>(std::count(FActionsDraw.begin(), FActionsDraw.end(), true));
}

void TLayerDspCfg::SetLevelLists(const TCodeFileRecs& Levels, const TCodeFileRecs& Groups) {
  std::vector<TZuduLevelEntry> old = std::move(FLevels);
  std::vector<TPileAttr> oldStyles = std::move(FLevelStyle);
  const int oldCount = FLevelCount;
  FLevels.clear();
  FLevelStyle.clear();
  for (const TCodeFileRec& r : Levels) FLevels.push_back(TZuduLevelEntry{r.Number, r.Name});
  for (const TCodeFileRec& r : Groups) FLevels.push_back(TZuduLevelEntry{ZuduGroupBase + r.Number, r.Name});
  auto byId = [](const TZuduLevelEntry& A, const TZuduLevelEntry& B) { return A.Id < B.Id; };
  std::stable_sort(FLevels.begin(), FLevels.begin() + static_cast<std::ptrdiff_t>(Levels.size()), byId);
  std::stable_sort(FLevels.begin() + static_cast<std::ptrdiff_t>(Levels.size()), FLevels.end(), byId);
  FLevelCount = static_cast<int>(Levels.size());
  for (TZuduLevelEntry& e : FLevels) {
    const std::size_t cut = e.Name.rfind('\\');
    e.Parent = ZuduGroupBase;
    if (cut != std::string::npos) {
      const std::string parent = e.Name.substr(0, cut);
      for (std::size_t g = static_cast<std::size_t>(FLevelCount); g < FLevels.size(); ++g)
        if (AnsiSameText(FLevels[g].Name, parent)) {
          e.Parent = FLevels[g].Id;
          break;
        }
    }
    // The switches of an entry that was there before stay.
    const auto it = std::find_if(old.begin(), old.end(), [&](const TZuduLevelEntry& o) { return o.Id == e.Id; });
    if (it != old.end()) {
      e.Draw = it->Draw;
      e.Ident = it->Ident;
    }
  }
  for (int i = 0; i < FLevelCount; ++i) {
    TPileAttr style = DefaultZuduLevelStyle();
    for (int j = 0; j < oldCount && static_cast<std::size_t>(j) < oldStyles.size(); ++j)
      if (old[static_cast<std::size_t>(j)].Id == FLevels[static_cast<std::size_t>(i)].Id) style = oldStyles[static_cast<std::size_t>(j)];
    FLevelStyle.push_back(style);
  }
}

std::string TLayerDspCfg::LevelName(std::int32_t Level, const std::string& Default, bool WithNumber, bool LongName,
                                    const std::string& Separator) {
  const int i = FindEntry(Level);
  if (i < 0) return Default;
  std::string name = FLevels[static_cast<std::size_t>(i)].Name;
  if (!LongName) {
    const std::size_t cut = name.rfind('\\');
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  if (Separator != "\\") {
    std::string out;
    for (char c : name)
      if (c == '\\')
        out += Separator;
      else
        out += c;
    name = out;
  }
  if (WithNumber) {
    // Thousands grouped by spaces.
    std::string digits = std::to_string(Level < 0 ? -static_cast<std::int64_t>(Level) : Level), grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
      if (k && (digits.size() - k) % 3 == 0) grouped += ' ';
      grouped += digits[k];
    }
    name = (Level < 0 ? "-" : "") + grouped + " " + name;
  }
  return name;
}

int TLayerDspCfg::GroupNumber(const std::string& GroupName) {
  for (std::size_t g = static_cast<std::size_t>(FLevelCount); g < FLevels.size(); ++g)
    if (AnsiSameText(FLevels[g].Name, GroupName)) return static_cast<int>(g);
  return -1;
}

std::vector<std::uint16_t> TLayerDspCfg::SortedLevels() {
  std::vector<std::uint16_t> levels = FLayer ? FLayer->Levels() : std::vector<std::uint16_t>{};
  std::vector<std::vector<std::string>> paths(levels.size());
  std::vector<std::size_t> order(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    order[i] = i;
    const int e = FindEntry(levels[i]);
    paths[i] = e >= 0 ? SplitPath(FLevels[static_cast<std::size_t>(e)].Name) : std::vector<std::string>{""};
  }
  // Part by part: a level still inside a group at a depth where the other has none goes first;
  // two groups compare by their place in the group list; two levels by their numbers.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& pa = paths[a];
    const auto& pb = paths[b];
    for (std::size_t d = 0;; ++d) {
      const bool ga = d + 1 < pa.size(), gb = d + 1 < pb.size();
      if (ga != gb) return ga;
      if (!ga) return levels[a] < levels[b];
      const int na = GroupNumber(JoinPath(pa, d + 1)), nb = GroupNumber(JoinPath(pb, d + 1));
      if (na != nb) return na < nb;
    }
  });
  std::vector<std::uint16_t> out;
  for (std::size_t i : order) out.push_back(levels[i]);
  return out;
}

std::vector<std::uint16_t> TLayerDspCfg::GetLevelDrawSequence(int WinID) {
  std::vector<std::uint16_t> out;
  for (std::uint16_t l : SortedLevels())
    if (GetLevelDraw(l, WinID)) out.push_back(l);
  return out;
}

std::vector<std::uint16_t> TLayerDspCfg::GetLevelIdentSequence(int WinID) {
  std::vector<std::uint16_t> sorted = SortedLevels(), out;
  std::reverse(sorted.begin(), sorted.end());
  for (std::uint16_t l : sorted)
    if (GetLevelIdent(l, WinID)) out.push_back(l);
  return out;
}

TPileKindArray TLayerDspCfg::GetKindDrawSequence(int WinID) {
  TPileKindArray out;
  if (!FLayer) return out;
  for (std::uint8_t k : FLayer->Kinds())
    if (GetTypeDraw(ZuduKindType(k), WinID)) out.push_back(k);
  return out;
}

TPileKindArray TLayerDspCfg::GetKindIdentSequence(int WinID) {
  TPileKindArray out;
  if (!FLayer) return out;
  const TPileKindArray& kinds = FLayer->Kinds();
  for (auto it = kinds.rbegin(); it != kinds.rend(); ++it)
    if (GetTypeIdent(ZuduKindType(*it), WinID)) out.push_back(*it);
  return out;
}

void TLayerDspCfg::LoadActions(const std::vector<std::int32_t>& StoredIds, const std::vector<std::uint8_t>& StoredDraw) {
  std::vector<std::pair<std::int32_t, bool>> stored;
  for (std::size_t i = 0; i < StoredIds.size() && i < StoredDraw.size(); ++i)
    stored.emplace_back(StoredIds[i], StoredDraw[i] != 0);
  std::sort(stored.begin(), stored.end());
  FActionsId = FLayer ? FLayer->Actions() : std::vector<std::int32_t>{};
  FActionsDraw.assign(FActionsId.size(), true);
  for (std::size_t i = 0; i < FActionsId.size(); ++i) {
    const auto it = std::lower_bound(stored.begin(), stored.end(), std::make_pair(FActionsId[i], false));
    if (it != stored.end() && it->first == FActionsId[i]) FActionsDraw[i] = it->second;
  }
}

void TLayerDspCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 8000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", false);
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;
  FAutoEC = Cfg.ReadBool(Section, "AutoEC", false);
  const std::string v = Section + "\\Vertices";
  const TPileVerticesCfg dv;
  FVertices.Draw = Cfg.ReadMapWindowCheck(v, "Draw", false);
  FVertices.ScaleRange = Cfg.ReadMapScaleRange(v, "ScaleRange", dv.ScaleRange);
  FVertices.Symbol = Cfg.ReadByte(v, "Symbol", dv.Symbol);
  FVertices.Size = Cfg.ReadByte(v, "Size", dv.Size);
  FVertices.Color = static_cast<std::uint16_t>(Cfg.ReadInteger(v, "Color", dv.Color));
  FVertices.Opacity = Cfg.ReadByte(v, "Opacity", dv.Opacity);
  FMonoStyle->LoadConfiguration(Cfg, Section + "\\Monostyle");
  // The stored switches count only as far as both lists hold them.
  const int n = Cfg.ReadInteger(Section, "ActionsCount", 0);
  std::vector<std::int32_t> ids;
  std::vector<std::uint8_t> draw;
  if (n > 0) {
    const std::vector<std::uint8_t> idBytes = ReadBytes(Cfg, Section, "ActionsId");
    draw = ReadBytes(Cfg, Section, "ActionsDraw");
    const std::size_t m = std::min<std::size_t>({static_cast<std::size_t>(n), idBytes.size() / 4, draw.size()});
    ids.resize(m);
    if (m) std::memcpy(ids.data(), idBytes.data(), m * 4);
    draw.resize(m);
  }
  LoadActions(ids, draw);
  const std::string typesDraw = Cfg.ReadString(Section + "\\Types", "Draw", "");
  const std::string typesIdent = Cfg.ReadString(Section + "\\Types", "Ident", "");
  for (int t = 0; t < ZuduElementTypeCount; ++t) {
    FTypeDraw[t] = SwitchListLookup(typesDraw, t, true);
    FTypeIdent[t] = SwitchListLookup(typesIdent, t, true);
  }
  TCodeFileRecs levels, groups;
  TJivError err;
  const std::string db = FLayer ? FLayer->DatabaseName() : std::string();
  Ref<ICodeFile> code = db.empty() ? nullptr : TCodeFile::Open(ftDspCodeFile, db, ZuduCodeTable, true, err);
  FLevels.clear();
  FLevelStyle.clear();
  FLevelCount = 0;
  if (code) {
    code->ReadAll(ZuduLevelsCode, levels);
    code->ReadAll(ZuduGroupsCode, groups);
    code->Close();
    SetLevelLists(levels, groups);
  } else if (!db.empty()) {
    MessageJivTableError(db, ZuduCodeTable, err.ToString());
  }
  const std::string levelsDraw = Cfg.ReadString(Section + "\\Levels", "Draw", "");
  const std::string levelsIdent = Cfg.ReadString(Section + "\\Levels", "Ident", "");
  for (TZuduLevelEntry& e : FLevels) {
    e.Draw = SwitchListLookup(levelsDraw, e.Id, true);
    e.Ident = SwitchListLookup(levelsIdent, e.Id, true);
  }
  for (int i = 0; i < FLevelCount; ++i) {
    const std::vector<std::uint8_t> bytes =
        ReadBytes(Cfg, Section + "\\LevelStyle", "Style" + std::to_string(FLevels[static_cast<std::size_t>(i)].Id));
    TGrfReader r(bytes.data(), bytes.size());
    PileAttrFromBytes(r, FLevelStyle[static_cast<std::size_t>(i)], DefaultZuduLevelStyle());
  }
}

void TLayerDspCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  Cfg.WriteBool(Section, "AutoEC", FAutoEC);
  const std::string v = Section + "\\Vertices";
  Cfg.WriteMapWindowCheck(v, "Draw", FVertices.Draw);
  Cfg.WriteMapScaleRange(v, "ScaleRange", FVertices.ScaleRange);
  Cfg.WriteByte(v, "Symbol", FVertices.Symbol);
  Cfg.WriteByte(v, "Size", FVertices.Size);
  {
    // A colour text, as the colour picker of the page writes it: "$" and eight hexadecimal digits.
    static const char* const hex = "0123456789ABCDEF";
    std::string text = "$";
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(FVertices.Color >> shift) & 0xF];
    Cfg.WriteString(v, "Color", text);
  }
  Cfg.WriteByte(v, "Opacity", FVertices.Opacity);
  FMonoStyle->SaveConfiguration(Cfg, Section + "\\Monostyle");
  Cfg.WriteInteger(Section, "ActionsCount", static_cast<int>(FActionsId.size()));
  std::vector<std::uint8_t> ids(FActionsId.size() * 4), draw(FActionsDraw.size());
  if (!FActionsId.empty()) std::memcpy(ids.data(), FActionsId.data(), ids.size());
  for (std::size_t i = 0; i < FActionsDraw.size(); ++i) draw[i] = FActionsDraw[i] ? 1 : 0;
  Cfg.WriteData(Section, "ActionsId", ids.data(), static_cast<int>(ids.size()));
  Cfg.WriteData(Section, "ActionsDraw", draw.data(), static_cast<int>(draw.size()));
  std::vector<std::pair<std::int32_t, TWindowCheck>> td, ti, ld, li;
  for (int t = 0; t < ZuduElementTypeCount; ++t) {
    td.emplace_back(t, FTypeDraw[t]);
    ti.emplace_back(t, FTypeIdent[t]);
  }
  Cfg.WriteString(Section + "\\Types", "Draw", SwitchListText(td));
  Cfg.WriteString(Section + "\\Types", "Ident", SwitchListText(ti));
  for (const TZuduLevelEntry& e : FLevels) {
    ld.emplace_back(e.Id, e.Draw);
    li.emplace_back(e.Id, e.Ident);
  }
  Cfg.WriteString(Section + "\\Levels", "Draw", SwitchListText(ld));
  Cfg.WriteString(Section + "\\Levels", "Ident", SwitchListText(li));
  for (int i = 0; i < FLevelCount && static_cast<std::size_t>(i) < FLevelStyle.size(); ++i) {
    const std::vector<std::uint8_t> bytes = PileAttrToBytes(FLevelStyle[static_cast<std::size_t>(i)]);
    Cfg.WriteData(Section + "\\LevelStyle", "Style" + std::to_string(FLevels[static_cast<std::size_t>(i)].Id),
                  bytes.data(), static_cast<int>(bytes.size()));
  }
}

void TLayerDspCfg::Update() {
  // The switches are kept by the entries' and actions' numbers across the rebuild.
  std::vector<std::int32_t> ids = FActionsId;
  std::vector<std::uint8_t> draw;
  for (bool b : FActionsDraw) draw.push_back(b ? 1 : 0);
  LoadActions(ids, draw);
  if (!FLayer) return;
  TCodeFileRecs levels, groups;
  if (Ref<ICodeFile> code = FLayer->CodeFile()) {
    code->ReadAll(ZuduLevelsCode, levels);
    code->ReadAll(ZuduGroupsCode, groups);
    SetLevelLists(levels, groups);
  }
}

void TLayerDspCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, ZuduCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikovat", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 8000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
    F->Check(3, 0, "AutoEC", "Automaticky doplňovat ev.číslo", "Automaticky doplňovat evidenční číslo číslem akce",
             false);
  }));
  // The colour pickers show the drawing's own palette; a layer without its drawing yet has the
  // standard one.
  TPalette palette;
  if (FLayer)
    palette = FLayer->DrawPalette(ZuduPileTable);
  else
    DefaultPalette(palette);
  std::vector<std::string> entries;
  for (const TZuduLevelEntry& e : FLevels) entries.push_back(std::to_string(e.Id) + "=" + e.Name);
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
  FMonoStyle->RegisterConfiguration(Cfg, "Layers\\DSP\\Monostyle", "Mapové vrstvy\\ZUDU\\Jednotný styl",
                                    "Atributy jednotného stylu");
  Cfg->RegisterFrame(Section + "\\Levels", Description + "\\Vrstvy", "Nastavení vrstev",
                     TOnActivateDrawIdentTreeFrame([entries](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = entries;
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  Cfg->RegisterFrame(Section + "\\Types", Description + "\\Prvky", "Nastavení prvků",
                     TOnActivateDrawIdentTreeFrame([](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = {"0=Výplň", "1=Obrys", "2=Popis"};
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                     }));
  Cfg->RegisterFrame(Section + "\\LevelStyle", Description + "\\Atributy vrstev", "Styl kresby vrstev",
                     TOnActivateAttrListFrame([entries, palette](ICfgAttrListFrame* F) {
                       F->Items() = entries;
                       if (auto* page = dynamic_cast<TCfgAttrListFrm*>(F)) {
                         page->SetTypes(static_cast<TPileTypes>((1u << ptFill) | (1u << ptDraw) | (1u << ptText)));
                         page->SetPalette(palette);
                         page->SetOnDefault([](int, TPileAttr& Style) { Style = DefaultZuduLevelStyle(); });
                       }
                     }));
}

void TLayerDspCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  const bool exists = FLayer && FLayer->ExistsObjFile();
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("DSP")));
  layer->SetText(ZuduCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(exists);
  layer->SetIdentVisible(exists);
  layer->SetCfgFrame(LayerSection());
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  handlers(layer);
  if (!exists) return;
  // The highlighting of the drawn elements' vertices, per window: drawing only.
  Ref<IldItem> vertex = layer->AddItem("Vertex", TVariant());
  vertex->SetText("Vrcholy");
  vertex->SetDrawVisible(true);
  vertex->SetIdentVisible(false);
  handlers(vertex);
  Ref<IldItem> levels = layer->AddItem("Levels", TVariant());
  levels->SetText("Vrstvy");
  for (std::size_t i = 0; i < FLevels.size(); ++i) {
    const TZuduLevelEntry& e = FLevels[i];
    const std::vector<std::string> parts = SplitPath(e.Name);
    Ref<IldItem> parent = levels;
    for (std::size_t d = 0; d + 1 < parts.size(); ++d) {
      Ref<IldItem> found;
      for (int c = 0; c < parent->ItemCount(); ++c)
        if (Ref<IldItem> child = parent->Items(c); child && AnsiSameText(child->Text(), parts[d])) {
          found = child;
          break;
        }
      if (!found) {
        found = parent->AddItem("Level", TVariant(ZuduGroupBase));
        found->SetText(parts[d]);
        found->SetId(-1);
        found->SetDrawVisible(true);
        found->SetIdentVisible(true);
        handlers(found);
      }
      parent = found;
    }
    Ref<IldItem> item;
    for (int c = 0; c < parent->ItemCount(); ++c)
      if (Ref<IldItem> child = parent->Items(c); child && child->Id() == -1 && AnsiSameText(child->Text(), parts.back())) {
        item = child;
        break;
      }
    if (!item) item = parent->AddItem("Level", TVariant(e.Id));
    item->SetTag(TVariant(e.Id));
    item->SetId(static_cast<std::int32_t>(i));
    item->SetText(e.Id < ZuduGroupBase ? std::to_string(e.Id) + " " + parts.back() : parts.back());
    item->SetDrawVisible(true);
    item->SetIdentVisible(true);
    handlers(item);
  }
  levels->Sort([](IldItem* A, IldItem* B) {
    const std::int64_t ta = A->Tag().AsInteger(), tb = B->Tag().AsInteger();
    const bool ga = ta >= ZuduGroupBase, gb = tb >= ZuduGroupBase;
    if (ga != gb) return ga ? -1 : 1;
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
  }, true);
  Ref<IldItem> types = layer->AddItem("Types", TVariant());
  types->SetText("Druh prvku");
  for (int t = 0; t < ZuduElementTypeCount; ++t) {
    Ref<IldItem> item = types->AddItem("Type", TVariant(t));
    item->SetId(t);
    item->SetText(ZuduTypeName(static_cast<TZuduElementType>(t)));
    item->SetDrawVisible(true);
    item->SetIdentVisible(true);
    handlers(item);
  }
}

bool TLayerDspCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item || (Action != atDraw && Action != atIdent)) return false;
  const bool draw = Action == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") return draw ? GetDraw(WinID) : GetIdent(WinID);
  if (name == "Vertex") return draw && DspValidWin(WinID) && FVertices.Draw[static_cast<std::size_t>(WinID)];
  if (name == "Type") {
    const int t = Item->Id();
    if (t < 0 || t >= ZuduElementTypeCount || !DspValidWin(WinID)) return false;
    return (draw ? FTypeDraw : FTypeIdent)[t][WinID];
  }
  if (name == "Level") {
    const int i = Item->Id();
    if (i < 0 || static_cast<std::size_t>(i) >= FLevels.size() || !DspValidWin(WinID)) return false;
    return (draw ? FLevels[static_cast<std::size_t>(i)].Draw : FLevels[static_cast<std::size_t>(i)].Ident)[WinID];
  }
  return false;
}

void TLayerDspCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item || (Action != atDraw && Action != atIdent) || !DspValidWin(WinID)) return;
  const bool draw = Action == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") {
    draw ? SetDraw(WinID, Value) : SetIdent(WinID, Value);
  } else if (name == "Vertex") {
    if (draw) FVertices.Draw[static_cast<std::size_t>(WinID)] = Value;
  } else if (name == "Type") {
    const int t = Item->Id();
    if (t >= 0 && t < ZuduElementTypeCount) (draw ? FTypeDraw : FTypeIdent)[t][WinID] = Value;
  } else if (name == "Level") {
    const int i = Item->Id();
    if (i >= 0 && static_cast<std::size_t>(i) < FLevels.size())
      (draw ? FLevels[static_cast<std::size_t>(i)].Draw : FLevels[static_cast<std::size_t>(i)].Ident)[WinID] = Value;
  }
}

}  // namespace korvi
