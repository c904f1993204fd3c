#include "layers/grf/S_GRFFileCfg.h"

#include "config/I_CfgFrame.h"
#include "objects/nonvisual/T_ObjLevels.h"

#include <algorithm>
#include <memory>

#include "layers/grf/R_GrfCfgText.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {


// A deeper chain of groups than this is a damaged list, not a tree of levels.
constexpr int MaxGroupDepth = 256;

TDroKinds KindBits(std::initializer_list<int> Kinds) {
  TDroKinds bits = 0;
  for (const int k : Kinds) bits = static_cast<TDroKinds>(bits | (1u << k));
  return bits;
}

// The keyed switch list of one switch of the entries.
TWindowCheckArray EntriesChecks(const TGrfLevelGroupeCfg& Levels, TGrfLevelCfgType CfgType) {
  TWindowCheckArray checks;
  checks.reserve(Levels.size());
  for (const TGrfLevelGroupeRec& e : Levels) checks.push_back({e.Id, e.Cfg[CfgType]});
  return checks;
}

TWindowCheckArray ReadChecks(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident) {
  TWindowCheckArray checks;
  StrToWindowChecks(Cfg.ReadString(Section, Ident, ""), true, checks);
  return checks;
}

// The part of a level path before its last "\" (empty without one): the enclosing group.
std::string PathParent(const std::string& Name) {
  const std::size_t p = Name.rfind('\\');
  return p == std::string::npos ? std::string() : Name.substr(0, p);
}

// The tree of levels and groups that a window's level order lists in pre-order.
struct TLevelsTree {
  std::int32_t Number = 0;
  std::string Name;
  std::vector<std::unique_ptr<TLevelsTree>> Items;
};

// Moves the node of that number to the front of its parent's items: searched first among the
// direct items of Node, then in its groups' items. False when no node has the number.
bool MoveToFront(TLevelsTree& Node, std::int32_t Number) {
  for (std::size_t i = 0; i < Node.Items.size(); ++i) {
    if (Node.Items[i]->Number != Number) continue;
    std::rotate(Node.Items.begin(), Node.Items.begin() + static_cast<std::ptrdiff_t>(i),
                Node.Items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
  }
  for (auto& item : Node.Items)
    if (item->Number >= GrfGroupIdBase && MoveToFront(*item, Number)) return true;
  return false;
}

void PreOrder(const TLevelsTree& Node, TIntegerDynArray& Out) {
  for (const auto& item : Node.Items) {
    Out.push_back(item->Number);
    if (item->Number >= GrfGroupIdBase) PreOrder(*item, Out);
  }
}

}  // namespace

TTextCfg DefaultGrfLabelCfg() { return TTextCfg{}; }

TTextCfg DefaultGrfStatCfg() {
  TTextCfg t;
  t.Rotation = srObject;
  return t;
}

TGrfObjectCfg DefaultGrfObjectCfg() {
  TGrfObjectCfg c;
  c.LabelCfg = DefaultGrfLabelCfg();
  c.Monostyle.Use = false;
  TOwnAttribs& a = c.Monostyle.OwnAttribs;
  a.UseOutlineWidth = a.UseOutlineColor = a.UseOutlineOpacity = a.UseFillingColor = a.UseFillingOpacity = true;
  a.OutlineWidth = TMapSize{1.0, muPixel};
  a.OutlineColor = 8;
  a.OutlineOpacity = 128;
  a.FillingColor = 8;
  a.FillingOpacity = 51;
  a.TextAdaptation = taOutline;
  c.PointZoom = c.LineZoom = c.HatchZoom = 1.0;
  c.SymbolRotation = srObject;
  c.LabelMode = lmObject;
  c.LabelDisplayMode = ldmCfg;
  c.LineLabel = llDefault;
  c.LineLabelStep = 1000;
  c.LineDirectionArrowStep = 100;
  c.LineDirectionArrowSize = TMapSize{2.0, muDynamic};
  c.LineStationingDist = 100;
  c.LineStationingDisplay = DefaultGrfStatCfg();
  c.ShowUnknownPointDef = true;
  return c;
}

TGrfFileCfg::TGrfFileCfg(TLayerType LayerType, const std::string& DatabaseName, const std::string& TableName,
                         const std::string& Password, const std::string& StyleDatabaseName,
                         const std::string& StyleTableName, const std::string& StylePassword,
                         IGrfFileCfgHost* Host)
    : FLayerType(LayerType),
      FTable(TJivFullName{DatabaseName, TableName, Password}),
      FStyle(TJivFullName{StyleDatabaseName, StyleTableName, StylePassword}),
      FObjectCfg(DefaultGrfObjectCfg()),
      FHost(Host) {
  FLabelCfg = Ref<IObjTextCfg>(new TObjTextCfg(DefaultGrfLabelCfg(), LayerType, 0, TableName));
  FObjectCfg.LabelCfg = FLabelCfg->Display();
  FStatCfg = Ref<IObjTextCfg>(new TObjTextCfg(DefaultGrfStatCfg(), LayerType, 0, TableName));
  FObjectCfg.LineStationingDisplay = FStatCfg->Display();
}

std::uint8_t TGrfFileCfg::ActiveKind() {
  const TDroKinds enabled = EnableKinds();
  if (FCfg.ActiveKind < 16 && (enabled & (1u << FCfg.ActiveKind))) return FCfg.ActiveKind;
  for (int k = 0; k < 16; ++k)
    if (enabled & (1u << k)) {
      FCfg.ActiveKind = static_cast<std::uint8_t>(k);
      return FCfg.ActiveKind;
    }
  return FCfg.ActiveKind;
}

TDroKinds TGrfFileCfg::EnableKinds() {
  const TDroKinds all = KindBits({1, 2, 3, 4, 5, 6, 7, 8, 9});
  if (!FHost) return all;
  switch (FHost->DefinitionKind()) {
    case gdkPoint: return KindBits({2, 3, 4, 5, 7, 9});
    case gdkLine:
    case gdkHatch: return KindBits({2, 3, 4, 5, 9});
    case gdkNone: break;
  }
  TDroKinds kinds = 0;
  if (!FHost->RegisteredLevelKinds(FCfg.ActiveLevel, kinds)) return all;
  if (FHost->GroupEditing()) return all;
  return kinds;
}

bool TGrfFileCfg::GetKindDraw(std::uint8_t Kind, int WinId) {
  return Kind >= 1 && Kind <= GrfKindCount && WinOk(WinId) && FCfg.Kinds[Kind - 1u].Draw[Win(WinId)];
}
bool TGrfFileCfg::GetKindIdent(std::uint8_t Kind, int WinId) {
  return Kind >= 1 && Kind <= GrfKindCount && WinOk(WinId) && FCfg.Kinds[Kind - 1u].Ident[Win(WinId)];
}
void TGrfFileCfg::SetKindDraw(std::uint8_t Kind, int WinId, bool Value) {
  if (Kind >= 1 && Kind <= GrfKindCount && WinOk(WinId)) FCfg.Kinds[Kind - 1u].Draw[Win(WinId)] = Value;
}
void TGrfFileCfg::SetKindIdent(std::uint8_t Kind, int WinId, bool Value) {
  if (Kind >= 1 && Kind <= GrfKindCount && WinOk(WinId)) FCfg.Kinds[Kind - 1u].Ident[Win(WinId)] = Value;
}

TGrfKinds TGrfFileCfg::GetKindOrder(int WinId) { return WinOk(WinId) ? FCfg.KindOrder[Win(WinId)] : TGrfKinds{}; }

void TGrfFileCfg::SetKindOrder(int WinId, const TGrfKinds& Value) {
  if (!WinOk(WinId)) return;
  // Each drawable kind once: a stored list may repeat a kind or name one that does not exist.
  TGrfKinds order;
  auto add = [&order](std::uint8_t k) {
    if (k >= 1 && k <= GrfKindCount && std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
  };
  for (const std::uint8_t k : Value) add(k);
  for (const std::uint8_t k : DefaultGrfKindOrder) add(k);
  FCfg.KindOrder[Win(WinId)] = std::move(order);
}

TGrfKinds TGrfFileCfg::GetKindSequence(TGrfSequenceType SequenceType, int WinId) {
  TGrfKinds seq;
  if (!WinOk(WinId)) return seq;
  for (const std::uint8_t k : FCfg.KindOrder[Win(WinId)]) {
    if (k < 1 || k > GrfKindCount || std::find(seq.begin(), seq.end(), k) != seq.end()) continue;
    const TGrfKindCfgRec& rec = FCfg.Kinds[k - 1u];
    if ((SequenceType == stDraw ? rec.Draw : rec.Ident)[Win(WinId)]) seq.push_back(k);
  }
  if (SequenceType == stIdent) std::reverse(seq.begin(), seq.end());
  return seq;
}

TGrfLevelGroupeRec* TGrfFileCfg::FindEntry(std::int32_t Id) {
  auto it = std::lower_bound(FCfg.Levels.begin(), FCfg.Levels.end(), Id,
                             [](const TGrfLevelGroupeRec& e, std::int32_t v) { return e.Id < v; });
  return it != FCfg.Levels.end() && it->Id == Id ? &*it : nullptr;
}

bool TGrfFileCfg::GetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType) {
  if (!WinOk(WinId)) return true;
  const TGrfLevelGroupeRec* e = FindEntry(GroupId);
  return e ? e->Cfg[CfgType][Win(WinId)] : true;
}

void TGrfFileCfg::SetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType, bool Value) {
  if (!WinOk(WinId)) return;
  if (TGrfLevelGroupeRec* e = FindEntry(GroupId)) e->Cfg[CfgType][Win(WinId)] = Value;
}

bool TGrfFileCfg::EffectiveLevelCfg(std::int32_t Id, std::size_t WinId, TGrfLevelCfgType CfgType, int Depth) {
  const TGrfLevelGroupeRec* e = FindEntry(Id);
  if (!e) return true;
  const bool own = e->Cfg[CfgType][WinId];
  if (e->Parent == GrfGroupIdBase || !own || Depth >= MaxGroupDepth) return own;
  return EffectiveLevelCfg(e->Parent, WinId, CfgType, Depth + 1);
}

bool TGrfFileCfg::GetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType) {
  return !WinOk(WinId) || EffectiveLevelCfg(Level, Win(WinId), CfgType, 0);
}

void TGrfFileCfg::SetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType, bool Value) {
  if (!WinOk(WinId)) return;
  TGrfLevelGroupeRec* e = FindEntry(Level);
  for (int depth = 0; e && depth < MaxGroupDepth; ++depth) {
    e->Cfg[CfgType][Win(WinId)] = Value;
    // Switching on shows the level: its groups must be on too. Switching off leaves them.
    if (!Value || e->Parent == GrfGroupIdBase) break;
    e = FindEntry(e->Parent);
  }
}

TIntegerDynArray TGrfFileCfg::GetLevelOrder(int WinId) {
  return WinOk(WinId) ? FCfg.LevelOrder[Win(WinId)] : TIntegerDynArray{};
}

void TGrfFileCfg::SetLevelOrder(int WinId, const TIntegerDynArray& Value) {
  if (!WinOk(WinId)) return;
  TIntegerDynArray& order = FCfg.LevelOrder[Win(WinId)];
  const Ref<INVLevels> levels = FHost ? FHost->LevelsObject(FLayerType, FTable, false) : nullptr;
  if (!levels) {
    order.clear();
    return;
  }
  TLevelsTree root;
  for (int i = 0; i < levels->LevelCount(); ++i) {
    const tGrfLevelRec rec = levels->GetLevelRec(i);
    TLevelsTree* node = &root;
    std::string path;
    std::size_t start = 0;
    // Every part before the last names a group; the last is the level's own name.
    for (;;) {
      const std::size_t end = rec.Name.find('\\', start);
      if (end == std::string::npos) break;
      const std::string part = rec.Name.substr(start, end - start);
      path = path.empty() ? part : path + "\\" + part;
      TLevelsTree* child = nullptr;
      for (auto& item : node->Items)
        if (item->Number >= GrfGroupIdBase && AnsiSameText(item->Name, part)) child = item.get();
      if (!child) {
        auto group = std::make_unique<TLevelsTree>();
        group->Number = GrfGroupIdBase + levels->GetGroupNumber(path);
        group->Name = part;
        child = group.get();
        node->Items.push_back(std::move(group));
      }
      node = child;
      start = end + 1;
    }
    auto leaf = std::make_unique<TLevelsTree>();
    leaf->Number = rec.Number;
    leaf->Name = rec.Name.substr(start);
    node->Items.push_back(std::move(leaf));
  }
  for (int i = levels->GroupCount() - 1; i >= 0; --i)
    MoveToFront(root, GrfGroupIdBase + levels->GetGroupRec(i).Number);
  for (auto it = Value.rbegin(); it != Value.rend(); ++it) MoveToFront(root, *it);
  order.clear();
  PreOrder(root, order);
}

TWordDynArray TGrfFileCfg::GetLevelSequence(TGrfSequenceType SequenceType, int WinId) {
  TWordDynArray seq;
  if (!WinOk(WinId)) return seq;
  const TGrfLevelCfgType type = SequenceType == stDraw ? lcDraw : lcIdent;
  std::vector<bool> seen(65536, false);
  // Group entries name no level: they only switch their levels, never stand in the sequence.
  for (const std::int32_t id : FCfg.LevelOrder[Win(WinId)]) {
    if (id <= 0 || id > 0xFFFF || seen[static_cast<std::size_t>(id)]) continue;
    if (!GetLevelCfg(id, WinId, type)) continue;
    seen[static_cast<std::size_t>(id)] = true;
    seq.push_back(static_cast<std::uint16_t>(id));
  }
  if (SequenceType == stIdent) std::reverse(seq.begin(), seq.end());
  return seq;
}

void TGrfFileCfg::SetObjectCfg(const TGrfObjectCfg& Value) {
  FObjectCfg = Value;
  FLabelCfg->SetDisplay(Value.LabelCfg);
}

void TGrfFileCfg::Update() {
  const TWindowCheckArray draw = EntriesChecks(FCfg.Levels, lcDraw);
  const TWindowCheckArray ident = EntriesChecks(FCfg.Levels, lcIdent);
  const TWindowCheckArray label = EntriesChecks(FCfg.Levels, lcLabelDraw);
  TWindowCheckArray sortedDraw = draw, sortedIdent = ident, sortedLabel = label;
  SortWindowChecks(sortedDraw);
  SortWindowChecks(sortedIdent);
  SortWindowChecks(sortedLabel);

  FCfg.Levels.clear();
  if (const Ref<INVLevels> levels = FHost ? FHost->LevelsObject(FLayerType, FTable, true) : nullptr) {
    for (int i = 0; i < levels->LevelCount(); ++i) {
      const tGrfLevelRec r = levels->GetLevelRec(i);
      FCfg.Levels.push_back({r.Number, r.Name, 0, {}});
    }
    for (int i = 0; i < levels->GroupCount(); ++i) {
      const tGrfLevelRec r = levels->GetGroupRec(i);
      FCfg.Levels.push_back({GrfGroupIdBase + r.Number, r.Name, 0, {}});
    }
    for (TGrfLevelGroupeRec& e : FCfg.Levels) {
      const std::string parent = PathParent(e.Name);
      e.Parent = GrfGroupIdBase + (parent.empty() ? 0 : levels->GetGroupNumber(parent));
      e.Cfg[lcDraw] = WindowCheckValue(sortedDraw, e.Id, true);
      e.Cfg[lcIdent] = WindowCheckValue(sortedIdent, e.Id, true);
      e.Cfg[lcLabelDraw] = WindowCheckValue(sortedLabel, e.Id, true);
    }
    std::stable_sort(FCfg.Levels.begin(), FCfg.Levels.end(),
                     [](const TGrfLevelGroupeRec& a, const TGrfLevelGroupeRec& b) { return a.Id < b.Id; });
  }
  for (int w = 0; w < 4; ++w) {
    SetLevelOrder(w, TIntegerDynArray(FCfg.LevelOrder[Win(w)]));
    SetKindOrder(w, TGrfKinds(FCfg.KindOrder[Win(w)]));
  }
}

void TGrfFileCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::string& S = Section;
  const std::string levelsS = S + "\\Levels", labelsS = S + "\\Labels", kindsS = S + "\\Kinds";
  const TGrfFileCfgRec def;
  FCfg.ScaleRange = Cfg.ReadMapScaleRange(S, "ScaleRange", def.ScaleRange);
  FCfg.LabelScaleRange = Cfg.ReadMapScaleRange(S, "LabelScaleRange", def.LabelScaleRange);
  FCfg.Draw = Cfg.ReadMapWindowCheck(S, "Draw", true);
  FCfg.Ident = Cfg.ReadMapWindowCheck(S, "Ident", true);
  FCfg.LabelDraw = Cfg.ReadMapWindowCheck(S, "LabelDraw", true);

  const TWindowCheckArray draw = ReadChecks(Cfg, levelsS, "Draw");
  const TWindowCheckArray ident = ReadChecks(Cfg, levelsS, "Ident");
  const TWindowCheckArray label = ReadChecks(Cfg, labelsS, "Draw");
  FCfg.Levels.clear();
  for (const TWindowCheckItem& item : draw) {
    TGrfLevelGroupeRec e;
    e.Id = item.Id;
    e.Cfg[lcDraw] = WindowCheckValue(draw, item.Id, true);
    e.Cfg[lcIdent] = WindowCheckValue(ident, item.Id, true);
    e.Cfg[lcLabelDraw] = WindowCheckValue(label, item.Id, true);
    FCfg.Levels.push_back(std::move(e));
  }
  for (int w = 0; w < 4; ++w)
    FCfg.LevelOrder[Win(w)] = Cfg.ReadLongintArray(levelsS, "Order" + std::to_string(w), {});

  const TWindowCheckArray kindDraw = ReadChecks(Cfg, kindsS, "Draw");
  const TWindowCheckArray kindIdent = ReadChecks(Cfg, kindsS, "Ident");
  for (int k = 1; k <= GrfKindCount; ++k) {
    FCfg.Kinds[static_cast<std::size_t>(k - 1)].Draw = WindowCheckValue(kindDraw, k, true);
    FCfg.Kinds[static_cast<std::size_t>(k - 1)].Ident = WindowCheckValue(kindIdent, k, true);
  }
  for (int w = 0; w < 4; ++w)
    FCfg.KindOrder[Win(w)] = Cfg.ReadByteArray(kindsS, "Order" + std::to_string(w), {});

  FCfg.ActiveStyleTheme = Cfg.ReadInteger(S + "\\Style", "ActiveStyleTheme", 0);
  FCfg.ActiveLabelTheme = Cfg.ReadInteger(S + "\\Style", "ActiveLabelTheme", 0);
  if (FLayerType == ltGrf) {
    FCfg.ActiveDrawMask = Cfg.ReadString(S + "\\Style", "ActiveDrawMask", "");
    FCfg.DrawMasked = Cfg.ReadBoolean(S + "\\Style", "DrawMasked", true);
  }
  FCfg.ActiveLevel = Cfg.ReadWord(levelsS, "Active", 0);
  FCfg.ActiveKind = Cfg.ReadByte(kindsS, "Active", 1);

  FCfg.Spread.Point.Meters = Cfg.ReadFloat(S, "PointSpreadMeters", def.Spread.Point.Meters);
  FCfg.Spread.Point.Points = Cfg.ReadFloat(S, "PointSpreadPoints", def.Spread.Point.Points);
  FCfg.Spread.Text.Meters = Cfg.ReadFloat(S, "TextSpreadMeters", def.Spread.Text.Meters);
  FCfg.Spread.Text.Points = Cfg.ReadFloat(S, "TextSpreadPoints", def.Spread.Text.Points);
  FCfg.Spread.LineStyle.Meters = Cfg.ReadFloat(S, "LineStyleSpreadMeters", def.Spread.LineStyle.Meters);
  FCfg.Spread.LineStyle.Points = Cfg.ReadFloat(S, "LineStyleSpreadPoints", def.Spread.LineStyle.Points);
  const std::uint8_t reading = Cfg.ReadByte(S, "ReadingOrder", def.ReadingOrder);
  FCfg.ReadingOrder = reading <= roKind ? static_cast<TGrfReadingOrder>(reading) : def.ReadingOrder;
  FCfg.AcceptExpiried = Cfg.ReadBoolean(S, "AcceptExpiried", def.AcceptExpiried);

  const TGrfObjectCfg od = DefaultGrfObjectCfg();
  const std::string monoS = S + "\\Monostyle";
  TGrfMonostyleRec& m = FObjectCfg.Monostyle;
  const TOwnAttribs& da = od.Monostyle.OwnAttribs;
  m.Use = Cfg.ReadBoolean(monoS, "Use", od.Monostyle.Use);
  m.OwnAttribs.UseOutlineWidth = Cfg.ReadBoolean(monoS, "UseOutlineWidth", da.UseOutlineWidth);
  m.OwnAttribs.UseOutlineColor = Cfg.ReadBoolean(monoS, "UseOutlineColor", da.UseOutlineColor);
  m.OwnAttribs.UseOutlineOpacity = Cfg.ReadBoolean(monoS, "UseOutlineOpacity", da.UseOutlineOpacity);
  m.OwnAttribs.UseFillingColor = Cfg.ReadBoolean(monoS, "UseFillingColor", da.UseFillingColor);
  m.OwnAttribs.UseFillingOpacity = Cfg.ReadBoolean(monoS, "UseFillingOpacity", da.UseFillingOpacity);
  m.OwnAttribs.OutlineWidth = Cfg.ReadMapSize(monoS, "OutlineWidth", da.OutlineWidth);
  m.OwnAttribs.OutlineColor = ReadPaletteColorKey(Cfg, monoS, "OutlineColorIndex", da.OutlineColor);
  m.OwnAttribs.OutlineOpacity = Cfg.ReadByte(monoS, "OutlineOpacity", da.OutlineOpacity);
  m.OwnAttribs.FillingColor = ReadPaletteColorKey(Cfg, monoS, "FillingColorIndex", da.FillingColor);
  m.OwnAttribs.FillingOpacity = Cfg.ReadByte(monoS, "FillingOpacity", da.FillingOpacity);
  const std::uint8_t adapt = Cfg.ReadByte(monoS, "TextAdaptation", da.TextAdaptation);
  m.OwnAttribs.TextAdaptation = adapt <= taOutline ? static_cast<TTextAdaptation>(adapt) : da.TextAdaptation;

  const std::string objS = S + "\\ObjectCfg";
  FObjectCfg.PointZoom = Cfg.ReadFloat(objS, "PointZoom", od.PointZoom);
  FObjectCfg.LineZoom = Cfg.ReadFloat(objS, "LineZoom", od.LineZoom);
  FObjectCfg.HatchZoom = Cfg.ReadFloat(objS, "HatchZoom", od.HatchZoom);
  const std::uint8_t rot = Cfg.ReadByte(objS, "SymbolRotation", od.SymbolRotation);
  FObjectCfg.SymbolRotation = rot <= srNone ? static_cast<TSymbolRotation>(rot) : od.SymbolRotation;
  const std::uint8_t lm = Cfg.ReadByte(objS, "LabelMode", od.LabelMode);
  FObjectCfg.LabelMode = lm <= lmGrfIdtObject ? static_cast<TLabelMode>(lm) : od.LabelMode;
  const std::uint8_t ldm = Cfg.ReadByte(objS, "LabelDisplayMode", od.LabelDisplayMode);
  FObjectCfg.LabelDisplayMode = ldm <= ldmObject ? static_cast<TLabelDisplayMode>(ldm) : od.LabelDisplayMode;
  const std::uint8_t ll = Cfg.ReadByte(objS, "LineLabel", od.LineLabel);
  FObjectCfg.LineLabel = ll <= llMappedSize ? static_cast<TLineLabel>(ll) : od.LineLabel;
  FObjectCfg.LineLabelStep = Cfg.ReadFloat(objS, "LineLabelStep", od.LineLabelStep);
  FObjectCfg.LineDirectionArrowStep = Cfg.ReadFloat(objS, "LineDirectionArrowStep", od.LineDirectionArrowStep);
  FObjectCfg.LineDirectionArrowSize = Cfg.ReadMapSize(objS, "LineDirectionArrowSize", od.LineDirectionArrowSize);
  FObjectCfg.LineStationingDist = Cfg.ReadFloat(objS, "LineStationingDist", od.LineStationingDist);
  FObjectCfg.ShowUnknownPointDef = Cfg.ReadBoolean(objS, "ShowUnknownPointDef", od.ShowUnknownPointDef);

  const std::string vertS = S + "\\Vertices";
  const TGrfVerticesCfgRec vd;
  FVertices.Draw = Cfg.ReadMapWindowCheck(vertS, "Draw", false);
  FVertices.ScaleRange = Cfg.ReadMapScaleRange(vertS, "ScaleRange", vd.ScaleRange);
  const std::uint8_t sym = Cfg.ReadByte(vertS, "Symbol", vd.Symbol);
  FVertices.Symbol = sym <= ptFullCircle ? static_cast<TPointType>(sym) : vd.Symbol;
  const std::uint8_t size = Cfg.ReadByte(vertS, "Size", vd.Size);
  FVertices.Size = size <= ps19 ? static_cast<TPointSize>(size) : vd.Size;
  FVertices.Color = ReadPaletteColorValue(Cfg, vertS, "Color", vd.Color);
  FVertices.Opacity = Cfg.ReadByte(vertS, "Opacity", vd.Opacity);

  FLabelCfg->LoadConfiguration(Cfg, S + "\\LabelStyle");
  FStatCfg->LoadConfiguration(Cfg, S + "\\Stat");
  FObjectCfg.LabelCfg = FLabelCfg->Display();
  FObjectCfg.LineStationingDisplay = FStatCfg->Display();
}

void TGrfFileCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const std::string& S = Section;
  const std::string levelsS = S + "\\Levels", labelsS = S + "\\Labels", kindsS = S + "\\Kinds";
  Cfg.WriteMapScaleRange(S, "ScaleRange", FCfg.ScaleRange);
  Cfg.WriteMapScaleRange(S, "LabelScaleRange", FCfg.LabelScaleRange);
  Cfg.WriteMapWindowCheck(S, "Draw", FCfg.Draw);
  Cfg.WriteMapWindowCheck(S, "Ident", FCfg.Ident);
  Cfg.WriteMapWindowCheck(S, "LabelDraw", FCfg.LabelDraw);

  Cfg.WriteString(levelsS, "Draw", WindowCheckToStr(EntriesChecks(FCfg.Levels, lcDraw)));
  Cfg.WriteString(levelsS, "Ident", WindowCheckToStr(EntriesChecks(FCfg.Levels, lcIdent)));
  Cfg.WriteString(labelsS, "Draw", WindowCheckToStr(EntriesChecks(FCfg.Levels, lcLabelDraw)));
  for (int w = 0; w < 4; ++w) Cfg.WriteLongintArray(levelsS, "Order" + std::to_string(w), FCfg.LevelOrder[Win(w)]);

  TWindowCheckArray kindDraw, kindIdent;
  for (int k = 1; k <= GrfKindCount; ++k) {
    kindDraw.push_back({k, FCfg.Kinds[static_cast<std::size_t>(k - 1)].Draw});
    kindIdent.push_back({k, FCfg.Kinds[static_cast<std::size_t>(k - 1)].Ident});
  }
  Cfg.WriteString(kindsS, "Draw", WindowCheckToStr(kindDraw));
  Cfg.WriteString(kindsS, "Ident", WindowCheckToStr(kindIdent));
  for (int w = 0; w < 4; ++w) Cfg.WriteByteArray(kindsS, "Order" + std::to_string(w), FCfg.KindOrder[Win(w)]);

  Cfg.WriteInteger(S + "\\Style", "ActiveStyleTheme", FCfg.ActiveStyleTheme);
  Cfg.WriteInteger(S + "\\Style", "ActiveLabelTheme", FCfg.ActiveLabelTheme);
  if (FLayerType == ltGrf) {
    Cfg.WriteString(S + "\\Style", "ActiveDrawMask", FCfg.ActiveDrawMask);
    Cfg.WriteBoolean(S + "\\Style", "DrawMasked", FCfg.DrawMasked);
  }
  Cfg.WriteInteger(levelsS, "Active", FCfg.ActiveLevel);
  Cfg.WriteInteger(kindsS, "Active", FCfg.ActiveKind);

  Cfg.WriteFloat(S, "PointSpreadMeters", FCfg.Spread.Point.Meters);
  Cfg.WriteFloat(S, "PointSpreadPoints", FCfg.Spread.Point.Points);
  Cfg.WriteFloat(S, "TextSpreadMeters", FCfg.Spread.Text.Meters);
  Cfg.WriteFloat(S, "TextSpreadPoints", FCfg.Spread.Text.Points);
  Cfg.WriteFloat(S, "LineStyleSpreadMeters", FCfg.Spread.LineStyle.Meters);
  Cfg.WriteFloat(S, "LineStyleSpreadPoints", FCfg.Spread.LineStyle.Points);
  Cfg.WriteByte(S, "ReadingOrder", FCfg.ReadingOrder);
  Cfg.WriteBoolean(S, "AcceptExpiried", FCfg.AcceptExpiried);

  const std::string monoS = S + "\\Monostyle";
  const TGrfMonostyleRec& m = FObjectCfg.Monostyle;
  Cfg.WriteBoolean(monoS, "Use", m.Use);
  Cfg.WriteBoolean(monoS, "UseOutlineWidth", m.OwnAttribs.UseOutlineWidth);
  Cfg.WriteBoolean(monoS, "UseOutlineColor", m.OwnAttribs.UseOutlineColor);
  Cfg.WriteBoolean(monoS, "UseOutlineOpacity", m.OwnAttribs.UseOutlineOpacity);
  Cfg.WriteBoolean(monoS, "UseFillingColor", m.OwnAttribs.UseFillingColor);
  Cfg.WriteBoolean(monoS, "UseFillingOpacity", m.OwnAttribs.UseFillingOpacity);
  Cfg.WriteMapSize(monoS, "OutlineWidth", m.OwnAttribs.OutlineWidth);
  Cfg.WriteLongWord(monoS, "OutlineColorIndex", m.OwnAttribs.OutlineColor);
  Cfg.WriteByte(monoS, "OutlineOpacity", m.OwnAttribs.OutlineOpacity);
  Cfg.WriteLongWord(monoS, "FillingColorIndex", m.OwnAttribs.FillingColor);
  Cfg.WriteByte(monoS, "FillingOpacity", m.OwnAttribs.FillingOpacity);
  Cfg.WriteByte(monoS, "TextAdaptation", m.OwnAttribs.TextAdaptation);

  const std::string objS = S + "\\ObjectCfg";
  Cfg.WriteFloat(objS, "PointZoom", FObjectCfg.PointZoom);
  Cfg.WriteFloat(objS, "LineZoom", FObjectCfg.LineZoom);
  Cfg.WriteFloat(objS, "HatchZoom", FObjectCfg.HatchZoom);
  Cfg.WriteByte(objS, "SymbolRotation", FObjectCfg.SymbolRotation);
  Cfg.WriteByte(objS, "LabelMode", FObjectCfg.LabelMode);
  Cfg.WriteByte(objS, "LabelDisplayMode", FObjectCfg.LabelDisplayMode);
  Cfg.WriteByte(objS, "LineLabel", FObjectCfg.LineLabel);
  Cfg.WriteFloat(objS, "LineLabelStep", FObjectCfg.LineLabelStep);
  Cfg.WriteFloat(objS, "LineDirectionArrowStep", FObjectCfg.LineDirectionArrowStep);
  Cfg.WriteMapSize(objS, "LineDirectionArrowSize", FObjectCfg.LineDirectionArrowSize);
  Cfg.WriteFloat(objS, "LineStationingDist", FObjectCfg.LineStationingDist);
  Cfg.WriteBoolean(objS, "ShowUnknownPointDef", FObjectCfg.ShowUnknownPointDef);

  const std::string vertS = S + "\\Vertices";
  Cfg.WriteMapWindowCheck(vertS, "Draw", FVertices.Draw);
  Cfg.WriteMapScaleRange(vertS, "ScaleRange", FVertices.ScaleRange);
  Cfg.WriteByte(vertS, "Symbol", FVertices.Symbol);
  Cfg.WriteByte(vertS, "Size", FVertices.Size);
  Cfg.WriteColor(vertS, "Color", static_cast<TColor>(FVertices.Color));
  Cfg.WriteByte(vertS, "Opacity", FVertices.Opacity);

  FLabelCfg->SaveConfiguration(Cfg, S + "\\LabelStyle");
  FStatCfg->SaveConfiguration(Cfg, S + "\\Stat");
}

void TGrfFileCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                        const std::string& Description) {
  if (!Cfg) return;
  const std::string T = FTable.TableName;
  const std::string S = Section, D = Description;
  const TGrfFileCfgRec def;
  Cfg->RegisterFrame(S, D, "Nastavení parametrů souboru " + T, TOnActivateCfgUniFrame([def](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->WindowCheck(1, 0, "LabelDraw", "Kreslení popisek", "", true);
    F->ScaleRange(2, 0, "ScaleRange", "Zobrazovat v rozsahu", "", def.ScaleRange);
    F->ScaleRange(3, 0, "LabelScaleRange", "Zobrazovat popisky v rozsahu", "", def.LabelScaleRange);
    F->Combo(4, 0, "ReadingOrder", "Vykreslovací priorita",
             "Vykreslovat v pořadí podle vrstev a druhů nebo podle druhů a vrstev", {"Vrstvy, druhy", "Druhy, vrstvy"}, 110,
             0);
    auto extent = [F](int Row, int Col, const char* Key, const char* Caption, const char* Hint, bool Metres, double Default) {
      F->Float(Row, Col, Key, Caption, Hint, 0, Metres ? 1000 : 100, 1, 1, 55, "", Default);
    };
    extent(5, 0, "PointSpreadMeters", "Velikost bodů [m]", "Maximální velikost bodových objektů v metrech", true,
           def.Spread.Point.Meters);
    extent(5, 1, "PointSpreadPoints", "Velikost bodů [pt]", "Maximální velikost bodových objektů v bodech", false,
           def.Spread.Point.Points);
    extent(6, 0, "TextSpreadMeters", "Velikost textů [m]", "", true, def.Spread.Text.Meters);
    extent(6, 1, "TextSpreadPoints", "Velikost textů [pt]", "", false, def.Spread.Text.Points);
    extent(7, 0, "LineStyleSpreadMeters", "Velikost vzorku čáry [m]",
           "Maximální velikost vzorku čáry v metrech (pro linii, plochu ...)", true, def.Spread.LineStyle.Meters);
    extent(7, 1, "LineStyleSpreadPoints", "Velikost vzorku čáry [pt]",
           "Maximální velikost vzorku čáry v bodech (pro linii, plochu ...)", false, def.Spread.LineStyle.Points);
    F->Check(8, 0, "AcceptExpiried", "Akceptovat neplatné", "Kreslit i objekty s vypršelou dobou platnosti",
             def.AcceptExpiried);
  }));

  IGrfFileCfgHost* host = FHost;
  const TJivFullName table = FTable, style = FStyle;
  const TLayerType layer = FLayerType;
  auto palette = [host, table] { return host ? host->FilePalette(table) : TPalette{}; };
  const TGrfObjectCfg od = DefaultGrfObjectCfg();
  Cfg->RegisterFrame(S + "\\Monostyle", D + "\\Jednotný styl", "Atributy jednotného stylu souboru " + T,
                     TOnActivateCfgUniFrame([od, palette](ICfgUniFrame* F) {
                       const TOwnAttribs& a = od.Monostyle.OwnAttribs;
                       const TPalette p = palette();
                       F->Check(0, 0, "Use", "Použít", "", od.Monostyle.Use);
                       F->Check(1, 0, "UseOutlineWidth", "Tloušťka obrysu", "", a.UseOutlineWidth);
                       F->MapSize(1, 1, "OutlineWidth", "", "", msrPositive, a.OutlineWidth);
                       F->Check(2, 0, "UseOutlineColor", "Barva obrysu", "", a.UseOutlineColor);
                       F->PaletteColor(2, 1, "OutlineColorIndex", "", "", p, a.OutlineColor);
                       F->Check(3, 0, "UseOutlineOpacity", "Sytost obrysu", "", a.UseOutlineOpacity);
                       F->Opacity(3, 1, "OutlineOpacity", "", "", a.OutlineOpacity);
                       F->Check(4, 0, "UseFillingColor", "Barva výplně", "", a.UseFillingColor);
                       F->PaletteColor(4, 1, "FillingColorIndex", "", "", p, a.FillingColor);
                       F->Check(5, 0, "UseFillingOpacity", "Sytost výplně", "", a.UseFillingOpacity);
                       F->Opacity(5, 1, "FillingOpacity", "", "", a.FillingOpacity);
                       F->Combo(6, 0, "TextAdaptation", "Text", "",
                                {"pouze výplň (barvou obrysu)", "obrys a výplň"}, 250, a.TextAdaptation);
                     }));
  Cfg->RegisterFrame(
      S + "\\ObjectCfg", D + "\\Kreslení objektů", "Způsob kreslení objektů souboru " + T,
      TOnActivateCfgUniFrame([od, host, layer](ICfgUniFrame* F) {
        auto zoom = [F](int Row, const char* Key, const char* Caption, const char* Hint, double Default) {
          F->Float(Row, 0, Key, Caption, Hint, 0.01, 100, 0.1, 1, 80, "x", Default);
        };
        zoom(0, "PointZoom", "Zvětšení bodů", "Zvětšení bodových objektů", od.PointZoom);
        zoom(1, "LineZoom", "Zvětšení tloušťky čar", "Zvětšení tloušťky čar všech objektů", od.LineZoom);
        zoom(2, "HatchZoom", "Zvětšení velikosti šraf", "Zvětšení velikosti šraf všech objektů", od.HatchZoom);
        F->Combo(3, 0, "SymbolRotation", "Natočení značek v pohledu",
                 "Způsob natočení bodových objektů a textů v natočeném pohledu mapy",
                 {"podle natočení objektu", "natočené podle objektu / nenatočené vodorovně", "vodorovně podle výřezu"}, 285,
                 od.SymbolRotation);
        F->Combo(4, 0, "LabelMode", "Text popisky", "Mód zobrazení obsahu popisky",
                 {"z objektu", "názvy objektů", "identifikátory", "zkr. identifikátory + z objektu"}, 200, od.LabelMode);
        F->Radio(5, 0, "LabelDisplayMode", "Atributy popisky", "Způsob barvení popisky",
                 {"z konfigurace", "z objektu a stylu"}, od.LabelDisplayMode);
        F->Radio(6, 0, "LineLabel", "Popiska linie", "Způsob kresby popisky u objektu linie",
                 {"normálně", "podle čáry", "podle čáry když je místo"}, od.LineLabel);
        F->Float(7, 0, "LineLabelStep", "Rozestup popisek linie", "Maximální rozestup popisky u objektu linie", 10,
                 1000000, 50, 1, 80, "m", od.LineLabelStep);
        F->Float(8, 0, "LineDirectionArrowStep", "Rozestup směrových šipek",
                 "Maximální rozestup šipek pro směrovou orientaci linií", 10, 1000000, 50, 1, 80, "m",
                 od.LineDirectionArrowStep);
        F->MapSize(9, 0, "LineDirectionArrowSize", "Velikost šipek", "Velikost šipek pro směrovou orientaci linií",
                   msrPositive, od.LineDirectionArrowSize);
        F->Check(10, 0, "ShowUnknownPointDef", "Kreslit nenalezené definice",
                 "Kreslit nenalezené definice pomocí symbolické značky (přeškrtnutý čtvereček)", od.ShowUnknownPointDef);
        if (layer == ltGrf && host && host->UseStationing())
          F->Float(11, 0, "LineStationingDist", "Vzdálenost staničení", "Vzdálenost pro staničení linie", 1, 100000, 50,
                   0, 60, "m", od.LineStationingDist);
      }));
  Cfg->RegisterFrame(S + "\\Vertices", D + "\\Vrcholy", "Způsob zvýraznění vrcholů objektů " + T,
                     TOnActivateCfgUniFrame([palette](ICfgUniFrame* F) {
                       const TGrfVerticesCfgRec v;
                       F->WindowCheck(0, 0, "Draw", "Zobrazovat vrcholy", "", false);
                       F->ScaleRange(1, 0, "ScaleRange", "Rozsah", "", v.ScaleRange);
                       F->Combo(2, 0, "Symbol", "Symbol", "",
                                {"čtverec", "kostka", "křížek", "hvězda", "kosočtverec", "diamant", "kruh", "kolečko"}, 120,
                                v.Symbol);
                       F->Combo(3, 0, "Size", "Velikost", "", {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19"}, 120,
                                v.Size);
                       F->PaletteColor(4, 0, "Color", "Barva", "", palette(), v.Color);
                       F->Opacity(4, 1, "Opacity", "Krytí", "", v.Opacity);
                     }));
  // The levels and the groups of the file's levels object, as "number=name" lines.
  auto levelLines = [host, table, layer] {
    std::vector<std::string> out;
    Ref<INVLevels> levels = host ? host->LevelsObject(layer, table, true) : nullptr;
    if (!levels) return out;
    for (int i = 0; i < levels->LevelCount(); ++i) {
      const tGrfLevelRec r = levels->GetLevelRec(i);
      out.push_back(std::to_string(r.Number) + "=" + r.Name);
    }
    for (int i = 0; i < levels->GroupCount(); ++i) {
      const tGrfLevelRec r = levels->GetGroupRec(i);
      out.push_back(std::to_string(GrfGroupIdBase + r.Number) + "=" + r.Name);
    }
    return out;
  };
  Cfg->RegisterFrame(S + "\\Levels", D + "\\Vrstvy", "Nastavení vrstev souboru " + T,
                     TOnActivateDrawIdentTreeFrame([levelLines, layer](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = levelLines();
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                       F->SetActiveEnabled(layer == ltGrf);
                       F->SetOrderEnabled(true);
                     }));
  Cfg->RegisterFrame(S + "\\Kinds", D + "\\Druhy", "Nastavení druhů souboru " + T,
                     TOnActivateDrawIdentTreeFrame([layer](ICfgDrawIdentTreeFrame* F) {
                       F->Items().clear();
                       for (std::uint8_t k : DefaultGrfKindOrder) F->Items().push_back(std::to_string(k) + "=" + GrfKindName(k));
                       F->SetDefaultDraw(true);
                       F->SetDefaultIdent(true);
                       F->SetActiveEnabled(layer == ltGrf);
                       F->SetOrderEnabled(true);
                     }));
  Cfg->RegisterFrame(S + "\\Labels", D + "\\Popisky", "Nastavení popisek souboru " + T,
                     TOnActivateDrawIdentTreeFrame([levelLines](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = levelLines();
                       F->SetDefaultDraw(true);
                       F->SetIdentEnabled(false);
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(false);
                     }));
  FLabelCfg->RegisterConfiguration(Cfg, S + "\\LabelStyle", D + "\\Atributy popisky", "Atributy popisek objektů souboru " + T);
  if (layer == ltGrf && host && host->UseStationing())
    FStatCfg->RegisterConfiguration(Cfg, S + "\\Stat", D + "\\Atributy staničení", "Atributy staničení " + T);
  if (layer == ltGrf || layer == ltSgf || layer == ltSap)
    Cfg->RegisterFrame(S + "\\Style", D + "\\Styl", "Styly " + T,
                       TOnActivateCfgUniFrame([host, style, table, layer](ICfgUniFrame* F) {
                         F->ComboList(0, 0, "ActiveStyleTheme", "Aktivní téma stylů", "",
                                      host ? host->ThemeLines(style, false) : std::vector<std::string>{}, 120, "0");
                         F->ComboList(1, 0, "ActiveLabelTheme", "Aktivní téma popisek", "",
                                      host ? host->ThemeLines(style, true) : std::vector<std::string>{}, 120, "0");
                         if (layer != ltGrf) return;
                         std::vector<std::string> masks{"="};
                         if (host)
                           for (const std::string& m : host->FileSavedSelections(table)) masks.push_back(m + "=" + m);
                         F->ComboList(2, 0, "ActiveDrawMask", "Aktivní maska kreslení", "", masks, 120, "");
                         F->Check(3, 0, "DrawMasked", "Kreslit maskované", "Kreslit zamaskované objekty jednotným stylem",
                                  true);
                       }));
}

}  // namespace korvi
