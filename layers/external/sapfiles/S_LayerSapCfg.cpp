#include "layers/external/sapfiles/S_LayerSapCfg.h"

#include <algorithm>
#include <set>

#include "config/I_CfgFrame.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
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

void TLayerSapCfg::WDADefine(const Ref<IldItem>&) {}

Ref<INVLevels> TLayerSapCfg::LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) {
  Ref<IGrfObjectCache> cache = SapCache();
  return cache ? QueryInterface<INVLevels>(cache->CreateDefinition(LayerType, Table, 128, 0, 0, CanCreate)) : nullptr;
}

TPalette TLayerSapCfg::FilePalette(const TJivFullName& Table) {
  Ref<IObjPalette> p = QueryInterface<IObjPalette>(SapDefinition(ltSap, Table, 130));
  return p ? p->Colors() : TPalette{};
}

}  // namespace korvi
