#include "layers/grf/S_LayerGRFCfg.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "dbaccess/R_JIV.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/R_WdaLevelTree.h"
#include "config/I_CfgFrame.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const std::string FileSectionPrefix = "File-";

// Removes the key, or every key of the section and its subsections when Ident is empty. Only
// the base library's store can forget keys; other stores keep them.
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

}  // namespace

TLayerGrfCfg::TLayerGrfCfg(IVectorLayerCfgHost& Host) : TLayerConfig(ltGrf), FHost(Host) {}

TLayerGrfCfg::~TLayerGrfCfg() = default;

Ref<IGrfFileCfg> TLayerGrfCfg::NewFileCfg(const std::string& TableName, const std::string& Password) {
  const std::string db = FHost.LayerDatabaseName();
  return Ref<IGrfFileCfg>(new TGrfFileCfg(ltGrf, db, TableName, Password, db, "Styles", "", &FHost));
}

bool TLayerGrfCfg::Blocked(const std::string& Key, const std::string& Text) {
  const std::string modes = FHost.RunningBlockingModes();
  if (modes.empty()) return false;
  FHost.Notice(Key, Text + modes + "!");
  return true;
}

TGrfDrawCfg TLayerGrfCfg::GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  const TJivFullName styles{FHost.LayerDatabaseName(), "Styles", ""};
  cfg.Palette = QueryInterface<IObjPalette>(FHost.Definition(Table, 130, 0, 0));
  cfg.LinkTable = QueryInterface<IObjLinkTable>(FHost.Definition(Table, 133, 0, 0));
  cfg.StylesPalette = QueryInterface<IObjPalette>(FHost.Definition(styles, 130, 0, 0));
  cfg.StylesLinkTable = QueryInterface<IObjLinkTable>(FHost.Definition(styles, 133, 0, 0));
  const TJivFullName privateStyles{FHost.CfgDatabaseName(), "PrivateStyles", ""};
  const int i = GetFileIndex(Table.TableName);
  std::int32_t theme = 0;
  if (i >= 0) {
    const Ref<IGrfFileCfg>& f = FFiles[static_cast<std::size_t>(i)].Cfg;
    cfg.LabelTheme = f->ActiveLabelTheme();
    cfg.StyleTheme = theme = f->ActiveStyleTheme();
    cfg.Obj = f->ObjectCfg();
  } else {
    cfg.Obj = DefaultGrfObjectCfg();
  }
  // The user's own styles of the theme, drawn with the shared style table's definitions, and the
  // shared styles of the same theme.
  const Ref<IMapObject> own =
      FHost.Definition(privateStyles, 132, theme, static_cast<std::int32_t>(FHost.UserNumber()));
  if (own) own->SetTable(styles);
  cfg.Styles = QueryInterface<IObjStyles>(own);
  cfg.DefaultStyles = QueryInterface<IObjStyles>(FHost.Definition(styles, 132, theme, 0));
  return cfg;
}

void TLayerGrfCfg::GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, int, TGrfDrawCfg& Cfg) {
  Cfg = GetDrawCfg(SharingName, Table);
}

void TLayerGrfCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (!FHost.ConfigurationEnabled()) {
    FHost.AppLoadConfiguration(Cfg, Section + "\\App");
    return;
  }
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 20000});
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  for (int w = 0; w < 4; ++w)
    FFileOrder[static_cast<std::size_t>(w)] = Cfg.ReadLongintArray(Section, "FileOrder" + std::to_string(w), {});
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : lrqCommon;
  FIgnoreOwnLock = Cfg.ReadBoolean(Section, "IgnoreOwnLock", true);
  FAutoActiveFileChange = Cfg.ReadBoolean(Section, "AutoActiveFileChange", true);
  const std::uint8_t edited = Cfg.ReadByte(Section, "DrawEditedObject", deoBasic);
  FDrawEditedObject = edited <= deoHide ? static_cast<TDrawEditedObject>(edited) : deoBasic;
  FMaxDrawEditedCount = Cfg.ReadInteger(Section, "MaxDrawEditedCount", 100);

  for (TLayerGrfFileRec& f : FFiles) CloseAndNil(f.ReadCache);
  FFiles.clear();
  const std::string db = FHost.LayerDatabaseName();
  const std::string constant = FHost.FilePasswordConstant();
  const std::string user = FHost.UserName();
  // The position each file had when saved: the store lists the files in its own order, and the
  // window orders, kept as positions, must go on naming the same files.
  std::map<std::int32_t, std::int32_t> savedToNow;
  bool positionsKnown = true;
  for (const std::string& sub : Cfg.GetSubSections(Section, FileSectionPrefix, false)) {
    const std::string table = sub.substr(FileSectionPrefix.size());
    const std::string F = Section + "\\" + sub;
    std::string password;
    if (Cfg.KeyExists(F, "Password"))
      password = Cfg.ReadString(F, "Password", "");
    else
      password = DecryptFilePassword(FilePasswordKey(constant, table, user), Cfg.ReadString(F, "BPassword", ""),
                                     table);
    TLayerGrfFileRec rec;
    rec.Use = Cfg.ReadBoolean(F, "Use", false);
    rec.Cfg = NewFileCfg(table, password);
    rec.Cfg->LoadConfiguration(Cfg, F);
    rec.ReadCache = FHost.AttachReadCache(db, table, password);
    if (rec.Use) rec.Cfg->Update();
    const std::int32_t saved = Cfg.ReadInteger(F, "Index", -1);
    if (saved < 0 || savedToNow.count(saved)) positionsKnown = false;
    savedToNow[saved] = static_cast<std::int32_t>(FFiles.size());
    FFiles.push_back(std::move(rec));
  }
  if (positionsKnown && !FFiles.empty()) {
    for (TIntegerDynArray& order : FFileOrder) {
      TIntegerDynArray moved;
      for (const std::int32_t p : order) {
        const auto it = savedToNow.find(p);
        if (it != savedToNow.end()) moved.push_back(it->second);
      }
      order = std::move(moved);
    }
  }
  FActiveFileIndex = Cfg.KeyExists(Section, "ActiveFile") ? GetFileIndex(Cfg.ReadString(Section, "ActiveFile", ""))
                                                          : -1;
  FHost.AppLoadConfiguration(Cfg, Section + "\\App");
  FHost.WorkUpdate();
}

void TLayerGrfCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  if (!FHost.ConfigurationEnabled()) {
    FHost.AppSaveConfiguration(Cfg, Section + "\\App");
    return;
  }
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  for (int w = 0; w < 4; ++w)
    Cfg.WriteLongintArray(Section, "FileOrder" + std::to_string(w), FFileOrder[static_cast<std::size_t>(w)]);
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  Cfg.WriteBoolean(Section, "IgnoreOwnLock", FIgnoreOwnLock);
  Cfg.WriteBoolean(Section, "AutoActiveFileChange", FAutoActiveFileChange);
  Cfg.WriteByte(Section, "DrawEditedObject", FDrawEditedObject);
  Cfg.WriteInteger(Section, "MaxDrawEditedCount", FMaxDrawEditedCount);

  // A file taken off the list must not come back with the next load from the same store.
  for (const std::string& sub : Cfg.GetSubSections(Section, FileSectionPrefix, false))
    if (GetFileIndex(sub.substr(FileSectionPrefix.size())) < 0) ForgetKeys(Cfg, Section + "\\" + sub, "");

  const std::string constant = FHost.FilePasswordConstant();
  const std::string user = FHost.UserName();
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const TLayerGrfFileRec& f = FFiles[i];
    const std::string table = f.Cfg->TableName();
    const std::string F = Section + "\\" + FileSectionPrefix + table;
    Cfg.WriteBoolean(F, "Use", f.Use);
    Cfg.WriteString(F, "BPassword", EncryptFilePassword(FilePasswordKey(constant, table, user), f.Cfg->Password()));
    Cfg.WriteInteger(F, "Index", static_cast<std::int32_t>(i));
    // The legacy plain password is read once and never kept: left in place it would also win
    // over a password changed since.
    ForgetKeys(Cfg, F, "Password");
    f.Cfg->SaveConfiguration(Cfg, F);
  }
  FHost.AppSaveConfiguration(Cfg, Section + "\\App");
  if (FHost.IsActiveFile()) Cfg.WriteString(Section, "ActiveFile", FHost.ActiveTableName());
}

std::int32_t TLayerGrfCfg::ActiveStyleTheme() {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  return f ? f->ActiveStyleTheme() : 0;
}

std::int32_t TLayerGrfCfg::ActiveLabelTheme() {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  return f ? f->ActiveLabelTheme() : 0;
}

std::uint8_t TLayerGrfCfg::ActiveKind() {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  return f ? f->ActiveKind() : 1;
}

std::uint16_t TLayerGrfCfg::ActiveLevel() {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  return f ? f->ActiveLevel() : 0;
}

TDroKinds TLayerGrfCfg::EnableKinds() {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  return f ? f->EnableKinds() : 0;
}

void TLayerGrfCfg::SetActiveLevel(std::uint16_t Value) {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  if (!f || f->ActiveLevel() == Value) return;
  if (Blocked("Aktivní vrstvu nelze měnit", "Aktivní vrstvu nelze měnit během režimu ")) return;
  f->SetActiveLevel(Value);
  FHost.RefreshControls();
}

void TLayerGrfCfg::SetActiveKind(std::uint8_t Value) {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  if (!f || f->ActiveKind() == Value) return;
  if (Blocked("Aktivní druh nelze měnit", "Aktivní druh nelze měnit během režimu ")) return;
  f->SetActiveKind(Value);
  FHost.RefreshControls();
}

void TLayerGrfCfg::SetActiveStyleTheme(std::int32_t Value) {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  if (!f) return;
  if (Blocked("Aktivní téma stylu nelze měnit", "Aktivní téma stylu nelze měnit během režimu ")) return;
  f->SetActiveStyleTheme(Value);
  FHost.StyleThemeToolbarUpdate();
}

void TLayerGrfCfg::SetActiveLabelTheme(std::int32_t Value) {
  const Ref<IGrfFileCfg> f = FHost.IsActiveFile() ? ActiveFileCfg() : nullptr;
  if (!f) return;
  if (Blocked("Aktivní téma popisky nelze měnit", "Aktivní téma popisky nelze měnit během režimu ")) return;
  f->SetActiveLabelTheme(Value);
  FHost.LabelThemeToolbarUpdate();
}

void TLayerGrfCfg::UpdateActiveStyleTheme() {
  if (!FHost.IsActiveFile()) {
    SetActiveStyleTheme(0);
    return;
  }
  const std::vector<std::int32_t> themes = FHost.StyleThemeNumbers();
  if (std::find(themes.begin(), themes.end(), ActiveStyleTheme()) == themes.end())
    SetActiveStyleTheme(themes.empty() ? 0 : themes.front());
}

void TLayerGrfCfg::UpdateActiveLabelTheme() {
  if (!FHost.IsActiveFile()) {
    SetActiveLabelTheme(0);
    return;
  }
  const std::vector<std::int32_t> themes = FHost.LabelThemeNumbers();
  if (std::find(themes.begin(), themes.end(), ActiveLabelTheme()) == themes.end())
    SetActiveLabelTheme(themes.empty() ? 0 : themes.front());
}

void TLayerGrfCfg::UpdateActiveLevel() {
  if (!FHost.IsActiveFile()) return;
  const std::vector<std::uint16_t> levels = FHost.ActiveFileLevels();
  if (std::find(levels.begin(), levels.end(), ActiveLevel()) == levels.end())
    SetActiveLevel(levels.empty() ? 0 : levels.front());
}

Ref<IGrfFileCfg> TLayerGrfCfg::GetFileCfg(int Index) {
  return IndexOk(Index) ? FFiles[static_cast<std::size_t>(Index)].Cfg : nullptr;
}

bool TLayerGrfCfg::GetFileUse(int Index) { return IndexOk(Index) && FFiles[static_cast<std::size_t>(Index)].Use; }

void TLayerGrfCfg::SetFileUse(int Index, bool Value) {
  if (!IndexOk(Index)) return;
  TLayerGrfFileRec& f = FFiles[static_cast<std::size_t>(Index)];
  f.Use = Value;
  if (Value) f.Cfg->Update();
  FHost.WorkUpdate();
}

Ref<IGrfFileCfg> TLayerGrfCfg::ActiveFileCfg() { return GetFileCfg(FActiveFileIndex); }

Ref<IGrfFile> TLayerGrfCfg::GetFileReadCache(int Index) {
  return IndexOk(Index) ? FFiles[static_cast<std::size_t>(Index)].ReadCache : nullptr;
}

void TLayerGrfCfg::SetActiveFileIndex(int Value) {
  if (Value == FActiveFileIndex || !IndexOk(Value)) return;
  if (Blocked("Aktivní soubor nelze měnit", "Aktivní soubor nelze měnit během režimu ")) return;
  std::string text;
  if (!FHost.AcceptActiveFileChange(GetFileCfg(Value), text) && !text.empty()) {
    FHost.Notice("Aktivní soubor nelze měnit", text);
    return;
  }
  FActiveFileIndex = Value;
  FHost.WorkUpdate();
  FHost.MainMenuUpdateVisibility();
  FHost.RedrawSelect();
  FHost.AfterActiveFileChange();
  FHost.LayerDisplayUpdate();
  FHost.ActiveToolbarsUpdate();
}

TIntegerDynArray TLayerGrfCfg::GetWindowFileOrder(int Index) {
  if (!WinOk(Index)) return {};
  std::vector<bool> use(FFiles.size());
  for (std::size_t i = 0; i < FFiles.size(); ++i) use[i] = FFiles[i].Use;
  return EffectiveFileOrder(FFileOrder[static_cast<std::size_t>(Index)], use);
}

void TLayerGrfCfg::SetWindowFileOrder(int WinId, const TIntegerDynArray& Value) {
  if (WinOk(WinId)) FFileOrder[static_cast<std::size_t>(WinId)] = Value;
}

TIntegerDynArray TLayerGrfCfg::StoredWindowFileOrder(int WinId) const {
  return WinOk(WinId) ? FFileOrder[static_cast<std::size_t>(WinId)] : TIntegerDynArray{};
}

int TLayerGrfCfg::GetFileIndex(const std::string& Name) {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (SameGrfTableName(FFiles[i].Cfg->TableName(), Name)) return static_cast<int>(i);
  return -1;
}

void TLayerGrfCfg::Deactivate() {
  for (TLayerGrfFileRec& f : FFiles) CloseAndNil(f.ReadCache);
  FFiles.clear();
}

void TLayerGrfCfg::FileClear() {
  FFiles.clear();
  FHost.WorkUpdate();
}

void TLayerGrfCfg::FileAdd(bool Use, const std::string& TableName, const std::string& Password) {
  TLayerGrfFileRec rec;
  rec.Use = Use;
  rec.Cfg = NewFileCfg(TableName, Password);
  rec.ReadCache = FHost.AttachReadCache(FHost.LayerDatabaseName(), TableName, Password);
  if (Use) rec.Cfg->Update();
  FFiles.push_back(std::move(rec));
  FHost.WorkUpdate();
}

void TLayerGrfCfg::FileDelete(const std::string& TableName) {
  const int i = GetFileIndex(TableName);
  if (i < 0) return;
  FFiles.erase(FFiles.begin() + i);
  // The positions behind the file move forward with their files, so no window draws another
  // file's place and the active index keeps its file; a deleted active file leaves none active
  // until the layer picks one (UpdateActiveFile).
  for (TIntegerDynArray& order : FFileOrder) order = FileOrderWithout(order, i);
  if (FActiveFileIndex == i)
    FActiveFileIndex = -1;
  else if (FActiveFileIndex > i)
    --FActiveFileIndex;
  FHost.WorkUpdate();
}

std::string TLayerGrfCfg::FilePassword(const std::string& TableName) {
  const int i = GetFileIndex(TableName);
  return i < 0 ? std::string() : FFiles[static_cast<std::size_t>(i)].Cfg->Password();
}

void TLayerGrfCfg::UpdateActiveFile() {
  if (!IndexOk(FActiveFileIndex) || !FFiles[static_cast<std::size_t>(FActiveFileIndex)].Use) {
    FActiveFileIndex = -1;
    for (std::size_t i = 0; i < FFiles.size(); ++i)
      if (FFiles[i].Use) {
        FActiveFileIndex = static_cast<std::int32_t>(i);
        break;
      }
  }
  FHost.AfterActiveFileChange();
}

}  // namespace korvi

// --- the display tree -------------------------------------------------------------------------

namespace korvi {

void TLayerGrfCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  IVectorLayerCfgHost* host = &FHost;
  Cfg->RegisterFrame(Section, Description, "Aplikační soubory", TOnActivateCfgUniFrame([host](ICfgUniFrame* F) {
    // While the log-in shows its server connection, the layer offers nothing to set.
    if (!host->ConfigurationEnabled()) return;
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 20000});
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, 0);
    F->Check(3, 0, "AutoActiveFileChange", "Automatická změna aktivního souboru", "", true);
    F->Combo(4, 0, "DrawEditedObject", "Zobrazovat editovaný objekt", "",
             {"plná kresba", "průhledná kresba", "kreslit pouze tvar"}, 250, 0);
    F->Numeric(5, 0, "MaxDrawEditedCount", "Max. zobrazeno při transformaci",
               "Maximální počet zobrazovaných objektů při transformaci, duplikaci a zarovnání", 1, 10000, 10, 60, "obj",
               100);
    if (host->LocksEnabled()) F->Check(6, 0, "IgnoreOwnLock", "Ignorovat vlastní zámky", "", true);
  }));
  for (const TLayerGrfFileRec& rec : FFiles)
    if (rec.Use && rec.Cfg)
      rec.Cfg->RegisterConfiguration(Cfg, Section + "\\File-" + rec.Cfg->TableName(),
                                     Description + "\\Soubor " + rec.Cfg->TableName());
  FHost.AppRegisterConfiguration(Cfg, Section + "\\App", Description + "\\Aplikace");
}

void TLayerGrfCfg::SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders) {
  if (Values) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  }
  if (Orders) {
    Item->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
    Item->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& V) { WDASaveOrder(I, W, V); });
  }
}

void TLayerGrfCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("GRF")));
  layer->SetText("Aplikační soubory");
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  SetItemHandlers(layer, true, true);
  const std::vector<std::int32_t> styleThemes = FHost.StyleThemeNumbers();
  const std::vector<std::int32_t> labelThemes = FHost.LabelThemeNumbers();
  const std::vector<std::string> masks = FHost.SavedSelections();
  for (const TLayerGrfFileRec& rec : FFiles) {
    if (!rec.Use || !rec.Cfg) continue;
    const std::string table = rec.Cfg->TableName();
    Ref<IldItem> file = layer->AddItem("File", TVariant(table));
    file->SetText(table);
    file->SetCfgFrame(LayerSection() + "\\file-" + table);
    Ref<INVLevels> levels;
    if (rec.ReadCache) levels = QueryInterface<INVLevels>(rec.ReadCache->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    if (!levels) {
      // Why the file has no levels: the open error of its read handle, or that none are stored.
      std::string why = "chybí vrstvy!";
      if (!rec.ReadCache)
        why = "aplikační soubor nejde otevřít!";
      else if (const TJivError e = rec.ReadCache->FetchOpenResult(); !(e == jivNone))
        why = JivErrorText(e);
      file->SetStaticText(why);
      file->SetStaticTextColor(0xFFFF0000);
      continue;
    }
    file->SetDrawVisible(true);
    file->SetIdentVisible(true);
    file->SetActiveVisible(true);
    file->SetChangeOrderEnabled(true);
    SetItemHandlers(file, true, false);
    Ref<IldItem> vertices = file->AddItem("Vertices", TVariant());
    vertices->SetText("Vrcholy");
    vertices->SetDrawVisible(true);
    SetItemHandlers(vertices, true, false);
    auto themes = [&](const char* Group, const char* Item, const char* Text, const std::vector<std::int32_t>& Numbers,
                      bool Labels) {
      if (Numbers.size() <= 1) return;
      Ref<IldItem> g = file->AddItem(Group, TVariant());
      g->SetText(Text);
      for (std::int32_t n : Numbers) {
        Ref<IldItem> t = g->AddItem(Item, TVariant(static_cast<int>(n)));
        t->SetText(std::to_string(n) + " " + FHost.ThemeName(Labels, n));
        t->SetActiveVisible(true);
        SetItemHandlers(t, true, false);
      }
    };
    themes("StyleThemes", "StyleTheme", "Témata stylů", styleThemes, false);
    themes("LabelThemes", "LabelTheme", "Témata popisek", labelThemes, true);
    if (!masks.empty()) {
      Ref<IldItem> m = file->AddItem("DrawMask", TVariant());
      m->SetText("Maska kresby");
      Ref<IldItem> clear = m->AddItem("ClearMask", TVariant());
      clear->SetText("vypnuto");
      clear->SetActiveVisible(true);
      SetItemHandlers(clear, true, false);
      for (const std::string& name : masks) {
        Ref<IldItem> mask = m->AddItem("Mask", TVariant());
        mask->SetText(name);
        mask->SetActiveVisible(true);
        SetItemHandlers(mask, true, false);
      }
    }
    AddWdaFileLevelsAndKinds(file, levels, true, [this](const Ref<IldItem>& I, bool Values, bool Orders) {
      SetItemHandlers(I, Values, Orders);
    });
  }
  FHost.AppDisplayDefine(RootItem);
}

int TLayerGrfCfg::ItemFileIndex(IldItem* Item) {
  for (IldItem* i = Item; i; i = i->Parent()) {
    if (i->Name() == "File") return GetFileIndex(VarToStr(i->Tag()));
    if (i->Name() == "Root") return -1;
  }
  return -1;
}

bool TLayerGrfCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId) {
  bool r = false;
  const std::string name = Item ? Item->Name() : std::string();
  const int index = Item ? ItemFileIndex(Item) : -1;
  Ref<IGrfFileCfg> f = GetFileCfg(index);
  const std::int32_t tag = Item ? WdaItemTag(Item) : -1;
  if (name == "Layer") {
    r = ActionType == atDraw ? GetDraw(WinId) : ActionType == atIdent ? GetIdent(WinId) : false;
  } else if (f) {
    if (name == "File")
      r = ActionType == atDraw ? f->GetDraw(WinId) : ActionType == atIdent ? f->GetIdent(WinId) : index == FActiveFileIndex;
    else if (name == "StyleTheme" && ActionType == atActive)
      r = tag == f->ActiveStyleTheme();
    else if (name == "LabelTheme" && ActionType == atActive)
      r = tag == f->ActiveLabelTheme();
    else if (name == "Mask" && ActionType == atActive)
      r = AnsiSameText(Item->Text(), f->ActiveDrawMask());
    else if (name == "ClearMask" && ActionType == atActive)
      r = f->ActiveDrawMask().empty();
    else if (name == "Labels" && ActionType == atDraw)
      r = f->GetLabelDraw(WinId);
    else if ((name == "Label" || name == "LabelGroupe") && ActionType == atDraw)
      r = f->GetGroupeCfg(tag, WinId, lcLabelDraw);
    else if (name == "Level" || name == "Groupe")
      r = ActionType == atDraw    ? f->GetGroupeCfg(tag, WinId, lcDraw)
          : ActionType == atIdent ? f->GetGroupeCfg(tag, WinId, lcIdent)
                                  : f->ActiveLevel() == tag;
    else if (name == "Kind")
      r = ActionType == atDraw    ? f->GetKindDraw(static_cast<std::uint8_t>(tag), WinId)
          : ActionType == atIdent ? f->GetKindIdent(static_cast<std::uint8_t>(tag), WinId)
                                  : f->ActiveKind() == tag;
    else if (name == "Vertices" && ActionType == atDraw)
      r = f->GetVerticesDraw(WinId);
  }
  if (Item) FHost.AppDisplayLoadValue(ActionType, Item, WinId);
  return r;
}

void TLayerGrfCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  const int index = ItemFileIndex(Item);
  Ref<IGrfFileCfg> f = GetFileCfg(index);
  const std::int32_t tag = WdaItemTag(Item);
  const bool active = index >= 0 && index == FActiveFileIndex;
  if (name == "Layer") {
    if (ActionType == atDraw) SetDraw(WinId, Value);
    if (ActionType == atIdent) SetIdent(WinId, Value);
  } else if (f) {
    if (name == "File") {
      if (ActionType == atDraw) f->SetDraw(WinId, Value);
      if (ActionType == atIdent) f->SetIdent(WinId, Value);
      if (ActionType == atActive) SetActiveFileIndex(index);
    } else if (name == "StyleTheme" && ActionType == atActive) {
      if (active)
        SetActiveStyleTheme(tag);
      else
        f->SetActiveStyleTheme(tag);
    } else if (name == "LabelTheme" && ActionType == atActive) {
      if (active)
        SetActiveLabelTheme(tag);
      else
        f->SetActiveLabelTheme(tag);
    } else if ((name == "Mask" || name == "ClearMask") && ActionType == atActive) {
      f->SetActiveDrawMask(name == "Mask" ? Item->Text() : std::string());
      FHost.DrawMaskToolbarUpdate();
    } else if (name == "Labels" && ActionType == atDraw) {
      f->SetLabelDraw(WinId, Value);
    } else if ((name == "Label" || name == "LabelGroupe") && ActionType == atDraw) {
      f->SetGroupeCfg(tag, WinId, lcLabelDraw, Value);
    } else if (name == "Level" || name == "Groupe") {
      if (ActionType == atDraw) f->SetGroupeCfg(tag, WinId, lcDraw, Value);
      if (ActionType == atIdent) f->SetGroupeCfg(tag, WinId, lcIdent, Value);
      if (ActionType == atActive && name == "Level") {
        if (active)
          SetActiveLevel(static_cast<std::uint16_t>(tag));
        else
          f->SetActiveLevel(static_cast<std::uint16_t>(tag));
      }
    } else if (name == "Kind") {
      const auto kind = static_cast<std::uint8_t>(tag);
      if (ActionType == atDraw) f->SetKindDraw(kind, WinId, Value);
      if (ActionType == atIdent) f->SetKindIdent(kind, WinId, Value);
      if (ActionType == atActive) {
        if (active)
          SetActiveKind(kind);
        else
          f->SetActiveKind(kind);
      }
    } else if (name == "Vertices" && ActionType == atDraw) {
      f->SetVerticesDraw(WinId, Value);
    }
  }
  FHost.AppDisplaySaveValue(ActionType, Item, WinId, Value);
}

TWdaOrder TLayerGrfCfg::WDALoadOrder(IldItem* Item, int WinId) {
  TWdaOrder out;
  if (!Item) return out;
  const std::string name = Item->Name();
  if (name == "Layer") {
    for (int i : GetWindowFileOrder(WinId))
      if (Ref<IGrfFileCfg> f = GetFileCfg(i)) out.emplace_back(f->TableName());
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

void TLayerGrfCfg::WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (name == "Layer") {
    TIntegerDynArray order;
    for (const TVariant& v : Value) order.push_back(GetFileIndex(VarToStr(v)));
    SetWindowFileOrder(WinId, order);
    return;
  }
  Ref<IGrfFileCfg> f = GetFileCfg(ItemFileIndex(Item));
  if (!f) return;
  WdaSaveFileItemOrder(*f, Item, WinId, Value);
}

}  // namespace korvi
