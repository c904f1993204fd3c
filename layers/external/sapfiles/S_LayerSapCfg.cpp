#include "layers/external/sapfiles/S_LayerSapCfg.h"

#include <algorithm>
#include <functional>
#include <set>

#include "config/I_CfgFrame.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/R_WdaLevelTree.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

namespace korvi {

namespace {

const char* const SapCaption = "Sdílené aplikace";
const std::string FilePrefix = "File-";
const std::string StylesTable = "Styles";

Ref<IGrfObjectCache> SapCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

Ref<IMapObject> SapDefinition(TLayerType Layer, const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif = 0) {
  Ref<IGrfObjectCache> cache = SapCache();
  return cache ? cache->CreateDefinition(Layer, Table, Kind, Specif, 0, true) : nullptr;
}

// Removes every key of the section and of its sub-sections; only the base library's store can.
void ForgetSection(IMapCfgStore& Cfg, const std::string& Section) {
  auto* store = dynamic_cast<TCfgStorage*>(&Cfg);
  if (!store) return;
  for (int i = store->Count() - 1; i >= 0; --i) {
    const std::string name = store->GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) continue;
    const std::string section = name.substr(0, bar);
    if (AnsiSameText(section, Section) ||
        (section.size() > Section.size() && section[Section.size()] == '\\' &&
         AnsiSameText(section.substr(0, Section.size()), Section)))
      store->Delete(i);
  }
}

}  // namespace

TIntegerDynArray CompleteSapOrder(const TIntegerDynArray& Stored, const std::vector<bool>& Use) {
  TIntegerDynArray out;
  std::vector<bool> taken(Use.size(), false);
  for (const std::int32_t i : Stored) {
    if (i < 0 || static_cast<std::size_t>(i) >= Use.size()) continue;
    const auto k = static_cast<std::size_t>(i);
    if (!Use[k] || taken[k]) continue;
    taken[k] = true;
    out.push_back(i);
  }
  for (std::size_t k = 0; k < Use.size(); ++k)
    if (Use[k] && !taken[k]) out.push_back(static_cast<std::int32_t>(k));
  return out;
}

void SplitSapTableName(const std::string& Name, std::string& Database, std::string& Table) {
  const std::size_t first = Name.find('\\');
  if (first == std::string::npos) {
    Database = Table = Name;
    return;
  }
  Database = Name.substr(0, first);
  Table = Name.substr(Name.rfind('\\') + 1);
}

bool SapInScaleRange(const TMapScaleRange& Range, double Scale) {
  return Range.Min <= Scale && (Range.Max == 0 || Scale <= Range.Max);
}

std::function<Ref<IGrfFile>(const std::string&, const std::string&, const std::string&)>& TLayerSapCfg::AttachHook() {
  static std::function<Ref<IGrfFile>(const std::string&, const std::string&, const std::string&)> hook;
  return hook;
}

std::function<std::string()>& TLayerSapCfg::UserNameHook() {
  static std::function<std::string()> hook;
  return hook;
}

TLayerSapCfg::TLayerSapCfg() : TLayerConfig(ltSap) {}

TLayerSapCfg::~TLayerSapCfg() { CloseFiles(); }

void TLayerSapCfg::CloseFiles() {
  for (TSapFileRec& f : FFiles) CloseAndNil(f.ReadCache);
  FFiles.clear();
}

std::string TLayerSapCfg::PasswordKey(const std::string& DatabaseName, const std::string& TableName) {
  std::string user;
  if (UserNameHook()) {
    user = UserNameHook()();
  } else if (Ref<IMapObjServices> s = ObjServices()) {
    if (Ref<ISysAdminMgr> admin = s->SysAdmin()) user = admin->GetUserName(admin->ActiveUser());
  }
  // The same installation constant as the vector layer's file passwords.
  Ref<IAsc> asc = TablesASC();
  std::string constant = asc ? asc->AppVariable("GrfPasswordConstant") : std::string();
  if (constant.empty()) constant = "k7R";
  return FilePasswordKey(constant, DatabaseName + TableName, user);
}

TSapFileRec TLayerSapCfg::NewFile(bool Use, const std::string& DatabaseName, const std::string& TableName,
                                  const std::string& Password) {
  TSapFileRec rec;
  rec.Use = Use;
  rec.Cfg = Ref<IGrfFileCfg>(new TGrfFileCfg(ltSap, DatabaseName, TableName, Password, DatabaseName, StylesTable, "", this));
  rec.ReadCache = AttachHook() ? AttachHook()(DatabaseName, TableName, Password)
                               : TGrfFile::PublicAttach(ltSap, DatabaseName, TableName, Password);
  return rec;
}

void TLayerSapCfg::SetFileUse(int Index, bool Value) {
  if (!Ok(Index)) return;
  FFiles[At(Index)].Use = Value;
  if (Value && FFiles[At(Index)].Cfg) FFiles[At(Index)].Cfg->Update();
}

void TLayerSapCfg::SetFilePassword(int Index, const std::string& Password) {
  if (!Ok(Index)) return;
  TSapFileRec& f = FFiles[At(Index)];
  f.Cfg->SetPassword(Password);
  CloseAndNil(f.ReadCache);
  const std::string db = f.Cfg->DatabaseName(), table = f.Cfg->TableName();
  f.ReadCache = AttachHook() ? AttachHook()(db, table, Password) : TGrfFile::PublicAttach(ltSap, db, table, Password);
  if (f.Use) f.Cfg->Update();
}

TIntegerDynArray TLayerSapCfg::GetWindowFileOrder(int WinID) {
  std::vector<bool> use;
  for (const TSapFileRec& f : FFiles) use.push_back(f.Use);
  return CompleteSapOrder(FFileOrder[Win(WinID)], use);
}

int TLayerSapCfg::FileUseCount() const {
  return static_cast<int>(std::count_if(FFiles.begin(), FFiles.end(), [](const TSapFileRec& f) { return f.Use; }));
}

int TLayerSapCfg::GetFileIndex(const std::string& DatabaseName, const std::string& TableName) {
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const Ref<IGrfFileCfg>& c = FFiles[i].Cfg;
    if (c && AnsiSameText(c->DatabaseName(), DatabaseName) && AnsiSameText(c->TableName(), TableName))
      return static_cast<int>(i);
  }
  return -1;
}

void TLayerSapCfg::FileClear() { CloseFiles(); }

int TLayerSapCfg::FileAdd(bool Use, const std::string& DatabaseName, const std::string& TableName,
                          const std::string& Password) {
  FFiles.push_back(NewFile(Use, DatabaseName, TableName, Password));
  if (Use) FFiles.back().Cfg->Update();
  return FileCount() - 1;
}

void TLayerSapCfg::FileDelete(int Index) {
  if (!Ok(Index)) return;
  CloseAndNil(FFiles[At(Index)].ReadCache);
  FFiles.erase(FFiles.begin() + Index);
}

TGrfDrawCfg TLayerSapCfg::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  const TJivFullName styles{Table.DatabaseName, StylesTable, ""};
  cfg.Palette = QueryInterface<IObjPalette>(SapDefinition(ltSap, Table, 130));
  cfg.LinkTable = QueryInterface<IObjLinkTable>(SapDefinition(ltSap, Table, 133));
  cfg.StylesPalette = QueryInterface<IObjPalette>(SapDefinition(ltSap, styles, 130));
  cfg.StylesLinkTable = QueryInterface<IObjLinkTable>(SapDefinition(ltSap, styles, 133));
  Ref<tObjStyles> own = MakeRef<tObjStyles>();
  own->SetTable(styles);
  cfg.Styles = QueryInterface<IObjStyles>(Ref<IInterface>(own));
  const int index = GetFileIndex(Table.DatabaseName, Table.TableName);
  Ref<IGrfFileCfg> f = GetFileCfg(index);
  std::int32_t theme = 0;
  if (f) {
    cfg.LabelTheme = f->ActiveLabelTheme();
    cfg.StyleTheme = f->ActiveStyleTheme();
    theme = cfg.StyleTheme;
    cfg.Obj = f->ObjectCfg();
  } else {
    cfg.LabelTheme = 0;
    cfg.StyleTheme = 0;
  }
  cfg.DefaultStyles = QueryInterface<IObjStyles>(SapDefinition(ltGrf, styles, 132, theme));
  return cfg;
}

void TLayerSapCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 20000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  for (int w = 0; w < 4; ++w)
    FFileOrder[Win(w)] = Cfg.ReadLongintArray(Section, "FileOrder" + std::to_string(w), {});
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;
  CloseFiles();
  for (const std::string& sub : Cfg.GetSubSections(Section, FilePrefix, false)) {
    const std::string F = Section + "\\" + sub;
    const std::string db = Cfg.ReadString(F, "DatabaseName", "");
    const std::string table = Cfg.ReadString(F, "TableName", "");
    const std::string password =
        DecryptFilePassword(PasswordKey(db, table), Cfg.ReadString(F, "BPassword", ""), table);
    const bool use = Cfg.ReadBoolean(F, "Use", false);
    TSapFileRec rec = NewFile(use, db, table, password);
    rec.Cfg->LoadConfiguration(Cfg, F);
    if (use) rec.Cfg->Update();
    FFiles.push_back(std::move(rec));
  }
}

void TLayerSapCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  for (int w = 0; w < 4; ++w) Cfg.WriteLongintArray(Section, "FileOrder" + std::to_string(w), FFileOrder[Win(w)]);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  // Sub-sections of files an earlier save had beyond today's count would come back as files
  // with the next load: a file taken off the list must stay off.
  for (const std::string& sub : Cfg.GetSubSections(Section, FilePrefix, false)) {
    const std::string n = sub.substr(FilePrefix.size());
    int index = -1;
    if (!TryStrToInt(n, index) || index < 0 || index >= FileCount()) ForgetSection(Cfg, Section + "\\" + sub);
  }
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const TSapFileRec& f = FFiles[i];
    const std::string F = Section + "\\" + FilePrefix + std::to_string(i);
    Cfg.WriteBoolean(F, "Use", f.Use);
    Cfg.WriteString(F, "DatabaseName", f.Cfg->DatabaseName());
    Cfg.WriteString(F, "TableName", f.Cfg->TableName());
    Cfg.WriteString(F, "BPassword",
                    EncryptFilePassword(PasswordKey(f.Cfg->DatabaseName(), f.Cfg->TableName()), f.Cfg->Password()));
    f.Cfg->SaveConfiguration(Cfg, F);
  }
}

void TLayerSapCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, SapCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 20000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
  }));
  for (int i = 0; i < FileCount(); ++i)
    if (GetFileUse(i))
      FFiles[At(i)].Cfg->RegisterConfiguration(Cfg, Section + "\\" + FilePrefix + std::to_string(i),
                                               Description + "\\Soubor " + FFiles[At(i)].Cfg->TableName());
}

// --- the display tree -------------------------------------------------------------------------

namespace {

std::string FileTag(IGrfFileCfg& F) { return F.DatabaseName() + "\\" + F.TableName(); }

}  // namespace

void TLayerSapCfg::SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders) {
  if (Values) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  }
  if (Orders) {
    Item->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
    Item->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& V) { WDASaveOrder(I, W, V); });
  }
}

// The layer has a branch only once a file is in use: without one the tree keeps its rows.
void TLayerSapCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem || FileUseCount() == 0) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("SAP")));
  layer->SetText(SapCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  SetItemHandlers(layer, true, true);
  for (const TSapFileRec& rec : FFiles) {
    if (!rec.Use || !rec.Cfg) continue;
    const std::string table = rec.Cfg->TableName();
    Ref<IldItem> file = layer->AddItem("File", TVariant(FileTag(*rec.Cfg)));
    file->SetText(table);
    file->SetCfgFrame(LayerSection() + "\\file-" + table);
    Ref<INVLevels> levels;
    if (rec.ReadCache) levels = QueryInterface<INVLevels>(rec.ReadCache->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    if (!levels) {
      // Why the file shows nothing: the open error of its read access, or that it has no levels.
      std::string why = "chybí vrstvy!";
      if (!rec.ReadCache)
        why = "soubor nejde otevřít!";
      else if (const TJivError e = rec.ReadCache->FetchOpenResult(); !(e == jivNone))
        why = JivErrorText(e);
      file->SetStaticText(why);
      file->SetStaticTextColor(0xFFFF0000);
      continue;
    }
    file->SetDrawVisible(true);
    file->SetIdentVisible(true);
    file->SetChangeOrderEnabled(true);
    SetItemHandlers(file, true, false);
    Ref<IldItem> vertices = file->AddItem("Vertices", TVariant());
    vertices->SetText("Vrcholy");
    vertices->SetDrawVisible(true);
    SetItemHandlers(vertices, true, false);
    AddWdaFileLevelsAndKinds(file, levels, false, [this](const Ref<IldItem>& I, bool Values, bool Orders) {
      SetItemHandlers(I, Values, Orders);
    });
  }
}

int TLayerSapCfg::ItemFileIndex(IldItem* Item) {
  for (IldItem* i = Item; i; i = i->Parent()) {
    if (i->Name() == "File") {
      std::string db, table;
      SplitSapTableName(VarToStr(i->Tag()), db, table);
      return GetFileIndex(db, table);
    }
    if (i->Name() == "Root") return -1;
  }
  return -1;
}

bool TLayerSapCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId) {
  if (!Item) return false;
  const std::string name = Item->Name();
  if (name == "Layer") return ActionType == atDraw ? GetDraw(WinId) : ActionType == atIdent && GetIdent(WinId);
  Ref<IGrfFileCfg> f = GetFileCfg(ItemFileIndex(Item));
  if (!f) return false;
  const std::int32_t tag = WdaItemTag(Item);
  if (name == "File") return ActionType == atDraw ? f->GetDraw(WinId) : ActionType == atIdent && f->GetIdent(WinId);
  if (name == "Labels" && ActionType == atDraw) return f->GetLabelDraw(WinId);
  if ((name == "Label" || name == "LabelGroupe") && ActionType == atDraw)
    return f->GetGroupeCfg(tag, WinId, lcLabelDraw);
  if (name == "Level" || name == "Groupe")
    return ActionType == atDraw    ? f->GetGroupeCfg(tag, WinId, lcDraw)
           : ActionType == atIdent ? f->GetGroupeCfg(tag, WinId, lcIdent)
                                   : false;
  if (name == "Kind")
    return ActionType == atDraw    ? f->GetKindDraw(static_cast<std::uint8_t>(tag), WinId)
           : ActionType == atIdent ? f->GetKindIdent(static_cast<std::uint8_t>(tag), WinId)
                                   : false;
  if (name == "Vertices" && ActionType == atDraw) return f->GetVerticesDraw(WinId);
  return false;
}

void TLayerSapCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (name == "Layer") {
    if (ActionType == atDraw) SetDraw(WinId, Value);
    if (ActionType == atIdent) SetIdent(WinId, Value);
    return;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(ItemFileIndex(Item));
  if (!f) return;
  const std::int32_t tag = WdaItemTag(Item);
  if (name == "File") {
    if (ActionType == atDraw) f->SetDraw(WinId, Value);
    if (ActionType == atIdent) f->SetIdent(WinId, Value);
  } else if (name == "Labels" && ActionType == atDraw) {
    f->SetLabelDraw(WinId, Value);
  } else if ((name == "Label" || name == "LabelGroupe") && ActionType == atDraw) {
    f->SetGroupeCfg(tag, WinId, lcLabelDraw, Value);
  } else if (name == "Level" || name == "Groupe") {
    if (ActionType == atDraw) f->SetGroupeCfg(tag, WinId, lcDraw, Value);
    if (ActionType == atIdent) f->SetGroupeCfg(tag, WinId, lcIdent, Value);
  } else if (name == "Kind") {
    const auto kind = static_cast<std::uint8_t>(tag);
    if (ActionType == atDraw) f->SetKindDraw(kind, WinId, Value);
    if (ActionType == atIdent) f->SetKindIdent(kind, WinId, Value);
  } else if (name == "Vertices" && ActionType == atDraw) {
    f->SetVerticesDraw(WinId, Value);
  }
}

TWdaOrder TLayerSapCfg::WDALoadOrder(IldItem* Item, int WinId) {
  TWdaOrder out;
  if (!Item) return out;
  const std::string name = Item->Name();
  if (name == "Layer") {
    for (int i : GetWindowFileOrder(WinId))
      if (Ref<IGrfFileCfg> f = GetFileCfg(i)) out.emplace_back(FileTag(*f));
    return out;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(ItemFileIndex(Item));
  if (!f) return out;
  if (name == "Kinds") {
    for (std::uint8_t k : f->GetKindOrder(WinId)) out.emplace_back(static_cast<int>(k));
  } else if (name == "Levels" || name == "Groupe") {
    for (std::int32_t n : f->GetLevelOrder(WinId)) {
      bool child = false;
      for (int i = 0; i < Item->ItemCount() && !child; ++i) {
        Ref<IldItem> c = Item->Items(i);
        child = (c->Name() == "Level" || c->Name() == "Groupe") && WdaItemTag(c.get()) == n;
      }
      if (child) out.emplace_back(static_cast<int>(n));
    }
  }
  return out;
}

void TLayerSapCfg::WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (name == "Layer") {
    TIntegerDynArray order;
    for (const TVariant& v : Value) {
      std::string db, table;
      SplitSapTableName(VarToStr(v), db, table);
      order.push_back(GetFileIndex(db, table));
    }
    SetWindowFileOrder(WinId, order);
    return;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(ItemFileIndex(Item));
  if (!f) return;
  WdaSaveFileItemOrder(*f, Item, WinId, Value);
}

Ref<INVLevels> TLayerSapCfg::LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) {
  Ref<IGrfObjectCache> cache = SapCache();
  return cache ? QueryInterface<INVLevels>(cache->CreateDefinition(LayerType, Table, 128, 0, 0, CanCreate)) : nullptr;
}

TPalette TLayerSapCfg::FilePalette(const TJivFullName& Table) {
  Ref<IObjPalette> p = QueryInterface<IObjPalette>(SapDefinition(ltSap, Table, 130));
  return p ? p->Colors() : TPalette{};
}

}  // namespace korvi
