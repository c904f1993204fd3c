#include "layers/external/sharing/S_LayerSgfCfg.h"

#include <algorithm>
#include <set>

#include "base/R_Hash.h"
#include "config/I_CfgFrame.h"
#include "config/R_WindowCheck.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const SgfCaption = "Sdílené soubory";
const std::string SharingSubsection = "Sharing";

Ref<IGrfObjectCache> SgfCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

Ref<IMapObject> SgfDefinitionOf(const TJivFullName& Table, TGrfKind Kind) {
  Ref<IGrfObjectCache> cache = SgfCache();
  return cache ? cache->CreateDefinition(ltGrf, Table, Kind, 0, 0, true) : nullptr;
}

}  // namespace

std::int32_t SgfSwitchKey(const std::string& SharingName) {
  return static_cast<std::int32_t>(StrElfHash(SharingName) % 1000000u);
}

std::int32_t SgfOrderKey(const std::string& SharingName) { return static_cast<std::int32_t>(StrElfHash(SharingName)); }

TIntegerDynArray CompleteSgfOrder(const TIntegerDynArray& Stored, int Count) {
  TIntegerDynArray out;
  std::vector<bool> listed(static_cast<std::size_t>(std::max(Count, 0)), false);
  for (const std::int32_t i : Stored)
    if (i >= 0 && i < Count && !listed[static_cast<std::size_t>(i)]) {
      listed[static_cast<std::size_t>(i)] = true;
      out.push_back(i);
    }
  for (int i = 0; i < Count; ++i)
    if (!listed[static_cast<std::size_t>(i)]) out.push_back(i);
  return out;
}

TIntegerDynArray SgfOrderFromKeys(const TIntegerDynArray& Keys, const std::vector<std::string>& Names) {
  TIntegerDynArray out;
  std::set<std::int32_t> taken;
  for (const std::int32_t key : Keys)
    for (std::size_t i = 0; i < Names.size(); ++i)
      if (SgfOrderKey(Names[i]) == key) {
        if (taken.insert(static_cast<std::int32_t>(i)).second) out.push_back(static_cast<std::int32_t>(i));
        break;
      }
  return out;
}

int SgfFileIndexOf(const std::vector<std::string>& TableNames, const std::string& Name) {
  for (int i = static_cast<int>(TableNames.size()) - 1; i >= 0; --i)
    if (SameGrfTableName(TableNames[static_cast<std::size_t>(i)], Name)) return i;
  return -1;
}

void SplitSgfSnapTable(const std::string& Text, std::string& Sharing, std::string& Table) {
  const std::size_t first = Text.find('\\');
  if (first == std::string::npos) {
    Sharing = Table = Text;
    return;
  }
  Sharing = Text.substr(0, first);
  Table = Text.substr(Text.rfind('\\') + 1);
}

bool SgfInScaleRange(const TMapScaleRange& Range, double Scale) {
  return !(Range.Min > Scale) && !(Range.Max != 0 && Scale > Range.Max);
}

TLayerSgfCfg::TLayerSgfCfg() : TLayerConfig(ltSgf) {}

TLayerSgfCfg::~TLayerSgfCfg() = default;

std::string TLayerSgfCfg::PasswordPrefix() {
  Ref<IAsc> asc = TablesASC();
  const std::string v = asc ? asc->AppVariable("SgfPasswordPrefix") : std::string();
  return v.empty() ? DefaultSgfPasswordPrefix : v;
}

std::string TLayerSgfCfg::SharingName(int Index) { return FList ? FList->InfoName(Index) : std::string(); }

bool TLayerSgfCfg::GetSharingDraw(int SharingIndex, int WinId) {
  return SharingOk(SharingIndex) && FSharing[static_cast<std::size_t>(SharingIndex)].Draw[Win(WinId)];
}

bool TLayerSgfCfg::GetSharingIdent(int SharingIndex, int WinId) {
  return SharingOk(SharingIndex) && FSharing[static_cast<std::size_t>(SharingIndex)].Ident[Win(WinId)];
}

void TLayerSgfCfg::SetSharingDraw(int SharingIndex, int WinId, bool Value) {
  if (SharingOk(SharingIndex)) FSharing[static_cast<std::size_t>(SharingIndex)].Draw[Win(WinId)] = Value;
}

void TLayerSgfCfg::SetSharingIdent(int SharingIndex, int WinId, bool Value) {
  if (SharingOk(SharingIndex)) FSharing[static_cast<std::size_t>(SharingIndex)].Ident[Win(WinId)] = Value;
}

TIntegerDynArray TLayerSgfCfg::GetSharingOrder(int WinId) {
  return CompleteSgfOrder(FOrder[Win(WinId)], SharingCount());
}

void TLayerSgfCfg::SetSharingOrder(int WinId, const TIntegerDynArray& Value) { FOrder[Win(WinId)] = Value; }

int TLayerSgfCfg::GetSharingIndex(const std::string& SharingName) {
  for (int i = 0; i < SharingCount(); ++i)
    if (AnsiSameText(this->SharingName(i), SharingName)) return i;
  return -1;
}

Ref<IGrfFileCfg> TLayerSgfCfg::GetSharingFileCfg(int SharingIndex, int FileIndex) {
  if (!SharingOk(SharingIndex)) return nullptr;
  const auto& files = FSharing[static_cast<std::size_t>(SharingIndex)].FileCfg;
  return FileIndex >= 0 && FileIndex < static_cast<int>(files.size()) ? files[static_cast<std::size_t>(FileIndex)]
                                                                       : nullptr;
}

int TLayerSgfCfg::GetSharingFileIndex(int SharingIndex, const std::string& TableName) {
  if (!SharingOk(SharingIndex)) return -1;
  std::vector<std::string> names;
  for (const Ref<IGrfFileCfg>& f : FSharing[static_cast<std::size_t>(SharingIndex)].FileCfg)
    names.push_back(f ? f->TableName() : std::string());
  return SgfFileIndexOf(names, TableName);
}

bool TLayerSgfCfg::FindFile(const std::string& SharingName, const std::string& TableName, int& FileIndex,
                            int& SharingIndex) {
  FileIndex = -1;
  SharingIndex = FList ? FList->InfoIndex(SharingName) : -1;
  if (SharingIndex < 0) return false;
  FileIndex = GetSharingFileIndex(SharingIndex, TableName);
  return FileIndex >= 0;
}

TGrfDrawCfg TLayerSgfCfg::GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  int file = -1, sharing = -1;
  if (!FindFile(SharingName, Table.TableName, file, sharing)) return cfg;
  Ref<IGrfFileCfg> f = GetSharingFileCfg(sharing, file);
  if (!f) return cfg;
  cfg.Palette = QueryInterface<IObjPalette>(SgfDefinitionOf(f->Table(), 130));
  cfg.LinkTable = QueryInterface<IObjLinkTable>(SgfDefinitionOf(f->Table(), 133));
  if (!f->StyleTableName().empty()) {
    cfg.LabelTheme = f->ActiveLabelTheme();
    cfg.StyleTheme = f->ActiveStyleTheme();
    cfg.StylesPalette = QueryInterface<IObjPalette>(SgfDefinitionOf(f->Style(), 130));
    cfg.StylesLinkTable = QueryInterface<IObjLinkTable>(SgfDefinitionOf(f->Style(), 133));
    cfg.Styles = QueryInterface<IObjStyles>(Ref<IInterface>(MakeRef<tObjStyles>()));
    cfg.DefaultStyles = QueryInterface<IObjStyles>(SgfDefinitionOf(f->Style(), 132));
  }
  cfg.Obj = f->ObjectCfg();
  return cfg;
}

void TLayerSgfCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 20000});
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", false);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", false);
  const std::string sub = Section + "\\" + SharingSubsection;
  TWindowCheckArray draw, ident;
  StrToWindowChecks(Cfg.ReadString(sub, "Draw", ""), true, draw);
  StrToWindowChecks(Cfg.ReadString(sub, "Ident", ""), true, ident);

  const int count = FList ? FList->InfoCount() : 0;
  const std::string prefix = PasswordPrefix();
  FSharing.assign(static_cast<std::size_t>(std::max(count, 0)), {});
  std::vector<std::string> names;
  for (int p = 0; p < count; ++p) {
    const std::string name = FList->InfoName(p);
    names.push_back(name);
    TSgfSharingCfg& s = FSharing[static_cast<std::size_t>(p)];
    s.Draw = WindowCheckValue(draw, SgfSwitchKey(name), false);
    s.Ident = WindowCheckValue(ident, SgfSwitchKey(name), false);
    Ref<TMapCfgStorage> def = FList->InfoCfg(p);
    if (!def) continue;
    const TSgfDefinition d = ReadSgfDefinition(*def, prefix, 0);
    const TSgfTable& style = d.Supports[sgsStyle];
    for (std::size_t i = 0; i < d.Files.size(); ++i) {
      const TSgfTable& file = d.Files[i];
      Ref<IGrfFileCfg> fc(new TGrfFileCfg(ltSgf, file.DatabaseName, file.TableName, file.Password,
                                          style.DatabaseName, style.TableName, style.Password, this));
      fc->LoadConfiguration(*def, "Grf\\File" + std::to_string(i));
      fc->Update();
      s.FileCfg.push_back(fc);
    }
  }
  for (int w = 0; w < 4; ++w)
    FOrder[static_cast<std::size_t>(w)] =
        SgfOrderFromKeys(Cfg.ReadLongintArray(sub, "Order" + std::to_string(w), {}), names);
}

void TLayerSgfCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  const std::string sub = Section + "\\" + SharingSubsection;
  TWindowCheckArray draw, ident;
  for (int p = 0; p < SharingCount(); ++p) {
    const std::int32_t key = SgfSwitchKey(SharingName(p));
    draw.push_back({key, FSharing[static_cast<std::size_t>(p)].Draw});
    ident.push_back({key, FSharing[static_cast<std::size_t>(p)].Ident});
  }
  Cfg.WriteString(sub, "Draw", WindowCheckToStr(draw));
  Cfg.WriteString(sub, "Ident", WindowCheckToStr(ident));
  for (int w = 0; w < 4; ++w) {
    TIntegerDynArray keys;
    for (const std::int32_t i : GetSharingOrder(w)) keys.push_back(SgfOrderKey(SharingName(i)));
    Cfg.WriteLongintArray(sub, "Order" + std::to_string(w), keys);
  }
}

void TLayerSgfCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, SgfCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", false);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 20000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
  }));
  std::vector<std::string> lines;
  for (int p = 0; p < SharingCount(); ++p)
    lines.push_back(std::to_string(SgfSwitchKey(SharingName(p))) + "=" + SharingName(p));
  Cfg->RegisterFrame(Section + "\\" + SharingSubsection, Description + "\\Jednotlivá sdílení",
                     "Nastavení jednotlivých sdílení",
                     TOnActivateDrawIdentTreeFrame([lines](ICfgDrawIdentTreeFrame* F) {
                       F->Items() = lines;
                       F->SetDefaultDraw(false);
                       F->SetDefaultIdent(false);
                       F->SetActiveEnabled(false);
                       F->SetOrderEnabled(true);
                     }));
}

// --- the display tree -------------------------------------------------------------------------

void TLayerSgfCfg::SetItemHandlers(const Ref<IldItem>& Item, bool Orders) {
  Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
  Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  if (Orders) {
    Item->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
    Item->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& V) { WDASaveOrder(I, W, V); });
  }
}

void TLayerSgfCfg::WDADefine(const Ref<IldItem>& RootItem) {
  // Without a sharing the layer has nothing to switch: a branch would only move the rows of the
  // layers below it.
  if (!RootItem || SharingCount() == 0) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("SGF")));
  layer->SetText(SgfCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  SetItemHandlers(layer, true);
  for (int p = 0; p < SharingCount(); ++p) {
    const std::string name = SharingName(p);
    Ref<IldItem> item = layer->AddItem("Sharing", TVariant(name));
    item->SetText(name);
    item->SetDrawVisible(true);
    item->SetIdentVisible(true);
    item->SetChangeOrderEnabled(true);
    SetItemHandlers(item, false);
  }
}

bool TLayerSgfCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId) {
  if (!Item || (ActionType != atDraw && ActionType != atIdent)) return false;
  const bool draw = ActionType == atDraw;
  if (Item->Name() == "Layer") return draw ? GetDraw(WinId) : GetIdent(WinId);
  if (Item->Name() == "Sharing") {
    const int p = GetSharingIndex(VarToStr(Item->Tag()));
    return draw ? GetSharingDraw(p, WinId) : GetSharingIdent(p, WinId);
  }
  return false;
}

void TLayerSgfCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value) {
  if (!Item || (ActionType != atDraw && ActionType != atIdent)) return;
  const bool draw = ActionType == atDraw;
  if (Item->Name() == "Layer") {
    draw ? SetDraw(WinId, Value) : SetIdent(WinId, Value);
  } else if (Item->Name() == "Sharing") {
    const int p = GetSharingIndex(VarToStr(Item->Tag()));
    draw ? SetSharingDraw(p, WinId, Value) : SetSharingIdent(p, WinId, Value);
  }
}

TWdaOrder TLayerSgfCfg::WDALoadOrder(IldItem*, int WinId) {
  TWdaOrder out;
  for (const std::int32_t i : GetSharingOrder(WinId)) out.emplace_back(SharingName(i));
  return out;
}

void TLayerSgfCfg::WDASaveOrder(IldItem*, int WinId, const TWdaOrder& Value) {
  TIntegerDynArray order;
  for (const TVariant& v : Value) order.push_back(GetSharingIndex(VarToStr(v)));
  SetSharingOrder(WinId, order);
}

Ref<INVLevels> TLayerSgfCfg::LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) {
  Ref<IGrfObjectCache> cache = SgfCache();
  return cache ? QueryInterface<INVLevels>(cache->CreateDefinition(LayerType, Table, 128, 0, 0, CanCreate)) : nullptr;
}

TPalette TLayerSgfCfg::FilePalette(const TJivFullName& Table) {
  Ref<IObjPalette> p = QueryInterface<IObjPalette>(SgfDefinitionOf(Table, 130));
  return p ? p->Colors() : TPalette{};
}

}  // namespace korvi
