#include "layers/external/reference/S_LayerRefCfg.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/T_CfgStorage.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/R_WdaLevelTree.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const RefCaption = "Referenční soubory";
const std::string FileSectionPrefix = "File-";
// The key's prefix when the installation sets none: three letters of this layer alone, so that a
// reference file's stored password never deciphers under the vector layer's key.
const char* const RefDefaultPasswordConstant = "rfQ";

// Removes the key, or every key of the section and its subsections when Ident is empty. Only the
// base library's store can forget keys; other stores keep them.
void ForgetKeys(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident) {
  auto* store = dynamic_cast<TCfgStorage*>(&Cfg);
  if (!store) return;
  for (int i = store->Count() - 1; i >= 0; --i) {
    const std::string name = store->GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) continue;
    const std::string section = name.substr(0, bar);
    const bool match = Ident.empty()
                           ? AnsiSameText(section, Section) ||
                                 (section.size() > Section.size() && section[Section.size()] == '\\' &&
                                  AnsiSameText(section.substr(0, Section.size()), Section))
                           : AnsiSameText(section, Section) && AnsiSameText(name.substr(bar + 1), Ident);
    if (match) store->Delete(i);
  }
}

Ref<IGrfObjectCache> RefCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

}  // namespace

Ref<IMapObject> RefDefinition(const TJivFullName& Table, TGrfKind Kind) {
  Ref<IGrfObjectCache> cache = RefCache();
  return cache ? cache->CreateDefinition(ltRef, Table, Kind, 0, 0, true) : nullptr;
}

TLayerRefCfg::TLayerRefCfg() : TLayerConfig(ltRef) {}

TLayerRefCfg::~TLayerRefCfg() = default;

std::string TLayerRefCfg::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

std::string TLayerRefCfg::UserName() {
  if (!FUserName.empty()) return FUserName;
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  return admin ? admin->GetUserName(admin->ActiveUser()) : std::string();
}

std::string TLayerRefCfg::PasswordConstant() {
  Ref<IAsc> asc = TablesASC();
  const std::string v = asc ? asc->AppVariable("RefPasswordConstant") : std::string();
  return v.empty() ? RefDefaultPasswordConstant : v;
}

std::string TLayerRefCfg::PasswordKey(const std::string& TableName) {
  return FilePasswordKey(PasswordConstant(), TableName, UserName());
}

TRefFileItem TLayerRefCfg::NewItem(bool Use, const std::string& TableName, const std::string& Password) {
  const std::string db = DatabaseName();
  TRefFileItem rec;
  rec.Use = Use;
  rec.Cfg = Ref<IGrfFileCfg>(new TGrfFileCfg(ltRef, db, TableName, Password, db, "Styles", "", this));
  rec.ReadCache = TGrfFile::PublicAttach(ltRef, db, TableName, Password);
  return rec;
}

TGrfDrawCfg TLayerRefCfg::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  cfg.Palette = QueryInterface<IObjPalette>(RefDefinition(Table, 130));
  cfg.LinkTable = QueryInterface<IObjLinkTable>(RefDefinition(Table, 133));
  cfg.StylesPalette = nullptr;
  cfg.StylesLinkTable = nullptr;
  cfg.Styles = nullptr;
  cfg.DefaultStyles = nullptr;
  const int i = GetFileIndex(Table.TableName);
  cfg.Obj = i >= 0 ? FFiles[static_cast<std::size_t>(i)].Cfg->ObjectCfg() : DefaultGrfObjectCfg();
  return cfg;
}

void TLayerRefCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 20000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  for (int w = 0; w < 4; ++w)
    FFileOrder[static_cast<std::size_t>(w)] = Cfg.ReadLongintArray(Section, "FileOrder" + std::to_string(w), {});
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;

  for (TRefFileItem& f : FFiles) CloseAndNil(f.ReadCache);
  FFiles.clear();
  // The store lists the files sorted by name, not in the order they were attached: the position
  // each had when saved maps the stored window orders onto the new positions.
  std::map<std::int32_t, std::int32_t> savedToNow;
  bool positionsKnown = true;
  for (const std::string& sub : Cfg.GetSubSections(Section, FileSectionPrefix, false)) {
    if (sub.size() <= FileSectionPrefix.size()) continue;
    const std::string table = sub.substr(FileSectionPrefix.size());
    const std::string F = Section + "\\" + sub;
    const std::string password =
        Cfg.KeyExists(F, "Password")
            ? Cfg.ReadString(F, "Password", "")
            : DecryptFilePassword(PasswordKey(table), Cfg.ReadString(F, "BPassword", ""), table);
    TRefFileItem rec = NewItem(Cfg.ReadBoolean(F, "Use", false), table, password);
    rec.Cfg->LoadConfiguration(Cfg, F);
    if (rec.Use) rec.Cfg->Update();
    const std::int32_t saved = Cfg.ReadInteger(F, "Index", -1);
    if (saved < 0 || savedToNow.count(saved)) positionsKnown = false;
    savedToNow[saved] = static_cast<std::int32_t>(FFiles.size());
    FFiles.push_back(std::move(rec));
  }
  if (positionsKnown && !FFiles.empty())
    for (TIntegerDynArray& order : FFileOrder) {
      TIntegerDynArray moved;
      for (const std::int32_t p : order)
        if (const auto it = savedToNow.find(p); it != savedToNow.end()) moved.push_back(it->second);
      order = std::move(moved);
    }
}

void TLayerRefCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  for (int w = 0; w < 4; ++w)
    Cfg.WriteLongintArray(Section, "FileOrder" + std::to_string(w), FFileOrder[static_cast<std::size_t>(w)]);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  // A file detached since the last load must not come back with the next one.
  for (const std::string& sub : Cfg.GetSubSections(Section, FileSectionPrefix, false))
    if (GetFileIndex(sub.substr(FileSectionPrefix.size())) < 0) ForgetKeys(Cfg, Section + "\\" + sub, "");
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const TRefFileItem& f = FFiles[i];
    const std::string table = f.Cfg->TableName();
    const std::string F = Section + "\\" + FileSectionPrefix + table;
    Cfg.WriteBoolean(F, "Use", f.Use);
    Cfg.WriteString(F, "BPassword", EncryptFilePassword(PasswordKey(table), f.Cfg->Password()));
    Cfg.WriteInteger(F, "Index", static_cast<std::int32_t>(i));
    // A plain password of older settings is read once: kept, it would win over the enciphered one
    // and lie in the settings file in clear.
    ForgetKeys(Cfg, F, "Password");
    f.Cfg->SaveConfiguration(Cfg, F);
  }
}

void TLayerRefCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, RefCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 20000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
  }));
  for (const TRefFileItem& rec : FFiles)
    if (rec.Use && rec.Cfg)
      rec.Cfg->RegisterConfiguration(Cfg, Section + "\\File-" + rec.Cfg->TableName(),
                                     Description + "\\Soubor " + rec.Cfg->TableName());
}

Ref<IGrfFileCfg> TLayerRefCfg::GetFileCfg(int Index) {
  return IndexOk(Index) ? FFiles[static_cast<std::size_t>(Index)].Cfg : nullptr;
}

bool TLayerRefCfg::GetFileUse(int Index) { return IndexOk(Index) && FFiles[static_cast<std::size_t>(Index)].Use; }

void TLayerRefCfg::SetFileUse(int Index, bool Value) {
  if (!IndexOk(Index)) return;
  TRefFileItem& f = FFiles[static_cast<std::size_t>(Index)];
  f.Use = Value;
  if (Value) f.Cfg->Update();
}

TIntegerDynArray TLayerRefCfg::GetWindowFileOrder(int WinId) {
  if (!WinOk(WinId)) return {};
  std::vector<bool> use(FFiles.size());
  for (std::size_t i = 0; i < FFiles.size(); ++i) use[i] = FFiles[i].Use;
  return EffectiveFileOrder(FFileOrder[static_cast<std::size_t>(WinId)], use);
}

void TLayerRefCfg::SetWindowFileOrder(int WinId, const TIntegerDynArray& Value) {
  if (WinOk(WinId)) FFileOrder[static_cast<std::size_t>(WinId)] = Value;
}

TIntegerDynArray TLayerRefCfg::StoredWindowFileOrder(int WinId) const {
  return WinOk(WinId) ? FFileOrder[static_cast<std::size_t>(WinId)] : TIntegerDynArray{};
}

int TLayerRefCfg::GetFileIndex(const std::string& Name) {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (SameGrfTableName(FFiles[i].Cfg->TableName(), Name)) return static_cast<int>(i);
  return -1;
}

Ref<IGrfFile> TLayerRefCfg::GetFileReadCache(int Index) {
  return IndexOk(Index) ? FFiles[static_cast<std::size_t>(Index)].ReadCache : nullptr;
}

void TLayerRefCfg::Deactivate() {
  for (TRefFileItem& f : FFiles) CloseAndNil(f.ReadCache);
  FFiles.clear();
}

void TLayerRefCfg::FileClear() { FFiles.clear(); }

void TLayerRefCfg::FileAdd(bool Use, const std::string& TableName, const std::string& Password) {
  TRefFileItem rec = NewItem(Use, TableName, Password);
  if (Use) rec.Cfg->Update();
  FFiles.push_back(std::move(rec));
}

void TLayerRefCfg::FileDelete(int Index) {
  if (!IndexOk(Index)) return;
  FFiles.erase(FFiles.begin() + Index);
  // The positions behind the file move forward with their files: detaching one file keeps the
  // others' drawing order in every window.
  for (TIntegerDynArray& order : FFileOrder) order = FileOrderWithout(order, Index);
}

void TLayerRefCfg::SetFilePassword(int Index, const std::string& Password) {
  if (!IndexOk(Index)) return;
  TRefFileItem& f = FFiles[static_cast<std::size_t>(Index)];
  f.Cfg->SetPassword(Password);
  CloseAndNil(f.ReadCache);
  f.ReadCache = TGrfFile::PublicAttach(ltRef, DatabaseName(), f.Cfg->TableName(), Password);
  if (f.Use) f.Cfg->Update();
}

std::string TLayerRefCfg::FilePassword(const std::string& TableName) {
  const int i = GetFileIndex(TableName);
  return i < 0 ? std::string() : FFiles[static_cast<std::size_t>(i)].Cfg->Password();
}

Ref<INVLevels> TLayerRefCfg::LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) {
  Ref<IGrfObjectCache> cache = RefCache();
  return cache ? QueryInterface<INVLevels>(cache->CreateDefinition(LayerType, Table, 128, 0, 0, CanCreate)) : nullptr;
}

TPalette TLayerRefCfg::FilePalette(const TJivFullName& Table) {
  Ref<IObjPalette> p = QueryInterface<IObjPalette>(RefDefinition(Table, 130));
  return p ? p->Colors() : TPalette{};
}

// --- the display tree -------------------------------------------------------------------------

void TLayerRefCfg::SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders) {
  if (Values) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  }
  if (Orders) {
    Item->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
    Item->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& V) { WDASaveOrder(I, W, V); });
  }
}

void TLayerRefCfg::WDADefine(const Ref<IldItem>& RootItem) {
  // Without an attached file the layer has nothing to switch: its branch would only move the
  // rows of the layers below it.
  if (!RootItem || FFiles.empty()) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("REF")));
  layer->SetText(RefCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  SetItemHandlers(layer, true, true);
  for (const TRefFileItem& rec : FFiles) {
    if (!rec.Use || !rec.Cfg) continue;
    const std::string table = rec.Cfg->TableName();
    Ref<IldItem> file = layer->AddItem("File", TVariant(table));
    file->SetText(table);
    file->SetCfgFrame(LayerSection() + "\\file-" + table);
    Ref<INVLevels> levels;
    if (rec.ReadCache) levels = QueryInterface<INVLevels>(rec.ReadCache->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    if (!levels) {
      // Why the file shows nothing: the open error of its read handle, or that it holds no levels.
      std::string why = "chybí vrstvy!";
      if (rec.ReadCache)
        if (const TJivError e = rec.ReadCache->FetchOpenResult(); !(e == jivNone)) why = JivErrorText(e);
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

int TLayerRefCfg::FileIndexOfItem(IldItem* Item) {
  for (IldItem* i = Item; i; i = i->Parent()) {
    if (i->Name() == "File") return GetFileIndex(VarToStr(i->Tag()));
    if (i->Name() == "Root") return -1;
  }
  return -1;
}

bool TLayerRefCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId) {
  if (!Item || (ActionType != atDraw && ActionType != atIdent)) return false;
  const bool draw = ActionType == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") return draw ? GetDraw(WinId) : GetIdent(WinId);
  Ref<IGrfFileCfg> f = GetFileCfg(FileIndexOfItem(Item));
  if (!f) return false;
  const std::int32_t tag = WdaItemTag(Item);
  if (name == "File") return draw ? f->GetDraw(WinId) : f->GetIdent(WinId);
  if (name == "Labels") return draw && f->GetLabelDraw(WinId);
  if (name == "Label" || name == "LabelGroupe") return draw && f->GetGroupeCfg(tag, WinId, lcLabelDraw);
  if (name == "Level" || name == "Groupe") return f->GetGroupeCfg(tag, WinId, draw ? lcDraw : lcIdent);
  if (name == "Kind")
    return draw ? f->GetKindDraw(static_cast<std::uint8_t>(tag), WinId)
                : f->GetKindIdent(static_cast<std::uint8_t>(tag), WinId);
  if (name == "Vertices") return draw && f->GetVerticesDraw(WinId);
  return false;
}

void TLayerRefCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value) {
  if (!Item || (ActionType != atDraw && ActionType != atIdent)) return;
  const bool draw = ActionType == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") {
    if (draw)
      SetDraw(WinId, Value);
    else
      SetIdent(WinId, Value);
    return;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(FileIndexOfItem(Item));
  if (!f) return;
  const std::int32_t tag = WdaItemTag(Item);
  if (name == "File") {
    if (draw)
      f->SetDraw(WinId, Value);
    else
      f->SetIdent(WinId, Value);
  } else if (name == "Labels" && draw) {
    f->SetLabelDraw(WinId, Value);
  } else if ((name == "Label" || name == "LabelGroupe") && draw) {
    f->SetGroupeCfg(tag, WinId, lcLabelDraw, Value);
  } else if (name == "Level" || name == "Groupe") {
    f->SetGroupeCfg(tag, WinId, draw ? lcDraw : lcIdent, Value);
  } else if (name == "Kind") {
    if (draw)
      f->SetKindDraw(static_cast<std::uint8_t>(tag), WinId, Value);
    else
      f->SetKindIdent(static_cast<std::uint8_t>(tag), WinId, Value);
  } else if (name == "Vertices" && draw) {
    f->SetVerticesDraw(WinId, Value);
  }
}

TWdaOrder TLayerRefCfg::WDALoadOrder(IldItem* Item, int WinId) {
  TWdaOrder out;
  if (!Item) return out;
  const std::string name = Item->Name();
  if (name == "Layer") {
    for (int i : GetWindowFileOrder(WinId))
      if (Ref<IGrfFileCfg> f = GetFileCfg(i)) out.emplace_back(f->TableName());
    return out;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(FileIndexOfItem(Item));
  if (!f) return out;
  if (name == "Kinds") {
    for (std::uint8_t k : f->GetKindOrder(WinId)) out.emplace_back(static_cast<int>(k));
  } else if (name == "Levels" || name == "Groupe") {
    // Only the numbers this item lists below itself, at any depth.
    std::set<std::int32_t> below;
    std::function<void(IldItem*)> collect = [&](IldItem* I) {
      for (int i = 0; i < I->ItemCount(); ++i) {
        Ref<IldItem> c = I->Items(i);
        if (c->Name() == "Level" || c->Name() == "Groupe") below.insert(WdaItemTag(c.get()));
        if (c->Name() == "Groupe") collect(c.get());
      }
    };
    collect(Item);
    for (std::int32_t n : f->GetLevelOrder(WinId))
      if (below.count(n)) out.emplace_back(static_cast<int>(n));
  }
  return out;
}

void TLayerRefCfg::WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (name == "Layer") {
    TIntegerDynArray order;
    for (const TVariant& v : Value) order.push_back(GetFileIndex(VarToStr(v)));
    SetWindowFileOrder(WinId, order);
    return;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(FileIndexOfItem(Item));
  if (!f) return;
  WdaSaveFileItemOrder(*f, Item, WinId, Value);
}

}  // namespace korvi
