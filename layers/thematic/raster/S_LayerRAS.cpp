#include "layers/thematic/raster/S_LayerRAS.h"

#include "layers/thematic/raster/Dlg_RasFiles.h"

#include <algorithm>
#include <cmath>

#include "base/R_Log.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "base/T_CfgStorage.h"
#include "layers/grf/R_GrfCfgText.h"
#include "mapview/I_Picture.h"
#include "mapview/T_MapCanvasWindow.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const RasCaption = "Rastrové snímky";
const std::string RasFileSectionPrefix = "File-";

bool ValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

bool InScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

// Case-insensitive for the letters a to z only, as table names compare.
bool SameTableName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Passwords of the images are kept enciphered as the vector layer keeps its files' ("BPassword"):
// under the MD5 key of the installation's constant, the table and the user, so that the settings
// file gives no password away. A "Password" in clear, as older settings hold it, is still read.
std::string RasPasswordKey(const std::string& Table) {
  Ref<IAsc> asc = TablesASC();
  std::string constant = asc ? asc->AppVariable("GrfPasswordConstant") : std::string();
  if (constant.empty()) constant = "k7R";
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const std::string user = admin ? admin->GetUserName(admin->ActiveUser()) : std::string();
  return FilePasswordKey(constant, Table, user);
}

std::string ReadRasPassword(IMapCfgStore& Cfg, const std::string& Section, const std::string& Table) {
  if (Cfg.KeyExists(Section, "Password")) return Cfg.ReadString(Section, "Password", "");
  return DecryptFilePassword(RasPasswordKey(Table), Cfg.ReadString(Section, "BPassword", ""), Table);
}

// Removes the key, or every key of the section and its subsections when Ident is empty (only the
// base library's store forgets keys).
void ForgetRasKeys(IMapCfgStore& Cfg, const std::string& Section, const std::string& Ident) {
  auto* store = dynamic_cast<TCfgStorage*>(&Cfg);
  if (!store) return;
  for (int i = store->Count() - 1; i >= 0; --i) {
    const std::string name = store->GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) continue;
    const std::string section = name.substr(0, bar);
    const bool inside = AnsiSameText(section, Section) ||
                        (section.size() > Section.size() && section[Section.size()] == '\\' &&
                         AnsiSameText(section.substr(0, Section.size()), Section));
    const bool match = Ident.empty() ? inside : AnsiSameText(section, Section) && AnsiSameText(name.substr(bar + 1), Ident);
    if (match) store->Delete(i);
  }
}

std::string DefaultDatabase() {
  if (Ref<IAsc> asc = TablesASC()) return asc->GetDbProxy(altGrf);
  return {};
}

}  // namespace

double RasQualityFactor(TRasQuality Quality) {
  switch (Quality) {
    case rqFast:
      return 2.0;
    case rqNormal:
      return 1.5;
    case rqHigh:
      return 1.0;
  }
  return 1.5;
}

int ChooseRasLevel(const TRasLevels& Levels, double PixelM, double Factor) {
  if (Levels.empty()) return -1;
  int chosen = 0;
  for (std::size_t i = 1; i < Levels.size(); ++i)
    if (Levels[i].PixelSize < PixelM * Factor) chosen = static_cast<int>(i);
  return chosen;
}

// --- TRasFileCfg ---

TRasFileCfg::TRasFileCfg(const std::string& DatabaseName, const std::string& TableName, const std::string& Password)
    : FTable(TJivFullName::Make(DatabaseName, TableName, Password)) {}

bool TRasFileCfg::GetDraw(int WinID) { return ValidWin(WinID) && FCfg.Draw[WinID]; }
void TRasFileCfg::SetDraw(int WinID, bool Value) {
  if (ValidWin(WinID)) FCfg.Draw[WinID] = Value;
}

void TRasFileCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TRasFileCfgRec d;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FCfg.ScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", d.ScaleRange);
  FCfg.MonochromeUse = Cfg.ReadBoolean(Section, "MonochromeUse", d.MonochromeUse);
  FCfg.MonochromeColor = static_cast<std::uint32_t>(Cfg.ReadInt64(Section, "MonochromeColor", d.MonochromeColor));
  FCfg.Brightness = static_cast<std::int16_t>(std::clamp(Cfg.ReadInteger(Section, "Brightness", 0), -100, 100));
  FCfg.Contrast = static_cast<std::int16_t>(std::clamp(Cfg.ReadInteger(Section, "Contrast", 0), -100, 100));
  const double g = Cfg.ReadFloat(Section, "Gamma", 1.0);
  FCfg.Gamma = std::isfinite(g) ? static_cast<float>(std::clamp(g, 0.1, 10.0)) : 1.0f;
  FCfg.Opacity = static_cast<std::uint8_t>(std::clamp(Cfg.ReadInteger(Section, "Opacity", 255), 0, 255));
}

void TRasFileCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FCfg.ScaleRange);
  Cfg.WriteBoolean(Section, "MonochromeUse", FCfg.MonochromeUse);
  Cfg.WriteInt64(Section, "MonochromeColor", FCfg.MonochromeColor);
  Cfg.WriteInteger(Section, "Brightness", FCfg.Brightness);
  Cfg.WriteInteger(Section, "Contrast", FCfg.Contrast);
  Cfg.WriteFloat(Section, "Gamma", FCfg.Gamma);
  Cfg.WriteInteger(Section, "Opacity", FCfg.Opacity);
}

void TRasFileCfg::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                        const std::string& Description) {
  if (!Reg) return;
  Reg->RegisterFrame(Section, Description, RasCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", true);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
    F->Check(2, 0, "MonochromeUse", "Jednobarevně", "", false);
    F->McColor(2, 1, "MonochromeColor", "Barva", "", 0xFF000000u, false);
    F->Numeric(3, 0, "Brightness", "Jas", "Posun intenzity barev", -100, 100, 10, 60, "%", 0);
    F->Numeric(4, 0, "Contrast", "Kontrast", "Zvýraznění intenzity barev", -100, 100, 10, 60, "%", 0);
    F->Float(5, 0, "Gamma", "Gamma", "Exponenciální korekce barev - zvýrazňuje tmavé detaily", 0.1, 10, 0.1, 1, 60,
             "x", 1.0);
    F->Opacity(6, 0, "Opacity", "Sytost", "0 - průhledné, 100 neprůhledné", 255);
  }));
}

// --- TLayerRasCfg ---

TLayerRasCfg::TLayerRasCfg() : TLayerConfig(ltRas) {}

std::string TLayerRasCfg::DatabaseName() { return FDatabaseName.empty() ? DefaultDatabase() : FDatabaseName; }

bool TLayerRasCfg::GetDraw(int WinID) { return ValidWin(WinID) && FDraw[WinID]; }
void TLayerRasCfg::SetDraw(int WinID, bool Value) {
  if (ValidWin(WinID)) FDraw[WinID] = Value;
}

void TLayerRasCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", false);
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", TMapScaleRange{0, 0});
  const std::uint8_t q = Cfg.ReadByte(Section, "Quality", rqNormal);
  FQuality = q <= rqHigh ? static_cast<TRasQuality>(q) : rqNormal;
  FFiles.clear();
  const std::string db = DatabaseName();
  for (const std::string& sub : Cfg.GetSubSections(Section, RasFileSectionPrefix, false)) {
    if (sub.size() <= RasFileSectionPrefix.size()) continue;
    const std::string table = sub.substr(RasFileSectionPrefix.size());
    const std::string s = Section + "\\" + sub;
    const std::string password = ReadRasPassword(Cfg, s, table);
    TFile f;
    f.Use = Cfg.ReadBoolean(s, "Use", false);
    Ref<TRasFileCfg> cfg = MakeRef<TRasFileCfg>(db, table, password);
    cfg->LoadConfiguration(Cfg, s);
    f.Cfg = cfg;
    f.File = TRasFile::Attach(db, table, password);
    FFiles.push_back(std::move(f));
  }
  for (int w = 0; w < 4; ++w) {
    const TIntegerDynArray order = Cfg.ReadLongintArray(Section, "FileOrder" + std::to_string(w), {});
    FFileOrder[static_cast<std::size_t>(w)].assign(order.begin(), order.end());
  }
  // A new user sees the image the application supplies under its usual name.
  if (FFiles.empty() && !db.empty()) {
    Ref<IRasFile> probe = TRasFile::Attach(db, "RasData", "");
    if (probe && probe->GetTableExists()) FileAdd(true, "RasData", "");
  }
}

void TLayerRasCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteByte(Section, "Quality", FQuality);
  // An image taken off the list must not come back with the next load from the same store.
  for (const std::string& sub : Cfg.GetSubSections(Section, RasFileSectionPrefix, false))
    if (sub.size() <= RasFileSectionPrefix.size() || GetFileIndex(sub.substr(RasFileSectionPrefix.size())) < 0)
      ForgetRasKeys(Cfg, Section + "\\" + sub, "");
  for (const TFile& f : FFiles) {
    const std::string s = Section + "\\" + RasFileSectionPrefix + f.Cfg->Table().TableName;
    Cfg.WriteBoolean(s, "Use", f.Use);
    const std::string table = f.Cfg->Table().TableName;
    Cfg.WriteString(s, "BPassword", EncryptFilePassword(RasPasswordKey(table), f.Cfg->Password()));
    // A password in clear from older settings goes once it is kept enciphered.
    ForgetRasKeys(Cfg, s, "Password");
    f.Cfg->SaveConfiguration(Cfg, s);
  }
  for (int w = 0; w < 4; ++w) {
    const std::vector<int>& o = FFileOrder[static_cast<std::size_t>(w)];
    Cfg.WriteLongintArray(Section, "FileOrder" + std::to_string(w), TIntegerDynArray(o.begin(), o.end()));
  }
}

void TLayerRasCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, RasCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Zobrazovat", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
    F->Radio(2, 0, "Quality", "Typ zobrazení", "", {"rychlé", "normální", "kvalitní"}, 1);
  }));
  Ref<IMapCfgStore> store = Cfg->Cfg();
  if (!store) return;
  for (const std::string& sub : store->GetSubSections(Section, RasFileSectionPrefix, false)) {
    if (sub.size() <= RasFileSectionPrefix.size()) continue;
    const std::string s = Section + "\\" + sub;
    if (!store->ReadBoolean(s, "Use", false)) continue;
    const std::string table = sub.substr(RasFileSectionPrefix.size());
    Ref<TRasFileCfg> f = MakeRef<TRasFileCfg>(DatabaseName(), table, ReadRasPassword(*store, s, table));
    f->RegisterConfiguration(Cfg, s, Description + "\\Soubor " + table);
  }
}

std::vector<int> TLayerRasCfg::GetWindowFileOrder(int WinID) {
  std::vector<int> out;
  if (!ValidWin(WinID)) return out;
  std::vector<bool> taken(FFiles.size(), false);
  for (int i : FFileOrder[static_cast<std::size_t>(WinID)])
    if (i >= 0 && i < FileCount() && FFiles[static_cast<std::size_t>(i)].Use && !taken[static_cast<std::size_t>(i)]) {
      taken[static_cast<std::size_t>(i)] = true;
      out.push_back(i);
    }
  for (int i = 0; i < FileCount(); ++i)
    if (FFiles[static_cast<std::size_t>(i)].Use && !taken[static_cast<std::size_t>(i)]) out.push_back(i);
  return out;
}

void TLayerRasCfg::PutWindowFileOrder(int WinID, const std::vector<int>& Order) {
  if (ValidWin(WinID)) FFileOrder[static_cast<std::size_t>(WinID)] = Order;
}

Ref<IRasFileCfg> TLayerRasCfg::GetFileCfg(int Index) {
  return Index >= 0 && Index < FileCount() ? FFiles[static_cast<std::size_t>(Index)].Cfg : nullptr;
}

bool TLayerRasCfg::GetFileUse(int Index) {
  return Index >= 0 && Index < FileCount() && FFiles[static_cast<std::size_t>(Index)].Use;
}

void TLayerRasCfg::SetFileUse(int Index, bool Value) {
  if (Index >= 0 && Index < FileCount()) FFiles[static_cast<std::size_t>(Index)].Use = Value;
}

Ref<IRasFile> TLayerRasCfg::GetFileReadCache(int Index) {
  return Index >= 0 && Index < FileCount() ? FFiles[static_cast<std::size_t>(Index)].File : nullptr;
}

int TLayerRasCfg::GetFileIndex(const std::string& TableName) {
  for (int i = 0; i < FileCount(); ++i)
    if (SameTableName(FFiles[static_cast<std::size_t>(i)].Cfg->Table().TableName, TableName)) return i;
  return -1;
}

void TLayerRasCfg::FileAdd(bool Use, const std::string& TableName, const std::string& Password) {
  const std::string db = DatabaseName();
  TFile f;
  f.Use = Use;
  f.Cfg = MakeRef<TRasFileCfg>(db, TableName, Password);
  f.File = TRasFile::Attach(db, TableName, Password);
  FFiles.push_back(std::move(f));
}

void TLayerRasCfg::FileDelete(const std::string& TableName) {
  const int i = GetFileIndex(TableName);
  if (i >= 0) FFiles.erase(FFiles.begin() + i);
}

std::string TLayerRasCfg::FilePassword(const std::string& TableName) {
  const int i = GetFileIndex(TableName);
  return i < 0 ? std::string() : FFiles[static_cast<std::size_t>(i)].Cfg->Password();
}

void TLayerRasCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("RAS")));
  layer->SetText(RasCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(false);
  layer->SetChangeOrderEnabled(true);
  layer->SetCfgFrame(LayerSection());
  auto values = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  values(layer);
  layer->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
  layer->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& O) { WDASaveOrder(I, W, O); });
  for (const TFile& f : FFiles) {
    if (!f.Use) continue;
    const std::string table = f.Cfg->Table().TableName;
    Ref<IldItem> item = layer->AddItem("File", TVariant(table));
    item->SetText(table);
    item->SetCfgFrame(LayerSection() + "\\file-" + table);
    item->SetDrawVisible(true);
    item->SetChangeOrderEnabled(true);
    values(item);
  }
}

int TLayerRasCfg::WdaFileIndex(IldItem* Item) {
  for (IldItem* i = Item; i; i = i->Parent()) {
    const std::string name = i->Name();
    if (name == "Root") return -1;
    if (name == "File") return GetFileIndex(VarToStr(i->Tag()));
  }
  return -1;
}

bool TLayerRasCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item || Action != atDraw) return false;
  if (Item->Name() == "Layer") return GetDraw(WinID);
  if (Item->Name() == "File")
    if (Ref<IRasFileCfg> f = GetFileCfg(WdaFileIndex(Item))) return f->GetDraw(WinID);
  return false;
}

void TLayerRasCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item || Action != atDraw) return;
  if (Item->Name() == "Layer") SetDraw(WinID, Value);
  if (Item->Name() == "File")
    if (Ref<IRasFileCfg> f = GetFileCfg(WdaFileIndex(Item))) f->SetDraw(WinID, Value);
}

TWdaOrder TLayerRasCfg::WDALoadOrder(IldItem* Item, int WinID) {
  TWdaOrder out;
  if (!Item || Item->Name() != "Layer") return out;
  for (int i : GetWindowFileOrder(WinID)) out.emplace_back(GetFileCfg(i)->Table().TableName);
  return out;
}

void TLayerRasCfg::WDASaveOrder(IldItem* Item, int WinID, const TWdaOrder& Order) {
  if (!Item || Item->Name() != "Layer") return;
  std::vector<int> o;
  for (const TVariant& v : Order) o.push_back(GetFileIndex(VarToStr(v)));
  PutWindowFileOrder(WinID, o);
}

// --- the tiles' pictures ---

QImage RasColourImage(const QImage& Source, const TRasFileCfgRec& Cfg) {
  double m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
  if (Cfg.MonochromeUse) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = 0.33;
    m[4][0] = ((Cfg.MonochromeColor >> 16) & 0xFF) / 255.0;
    m[4][1] = ((Cfg.MonochromeColor >> 8) & 0xFF) / 255.0;
    m[4][2] = (Cfg.MonochromeColor & 0xFF) / 255.0;
  }
  const double contrast = Cfg.Contrast / 100.0, brightness = Cfg.Brightness / 100.0;
  for (int i = 0; i < 3; ++i) m[i][i] += contrast;
  // The brightness moves each channel; the contrast's scaling is centred by half of it. The
  // shift rides on the alpha row, so that transparent pixels stay so.
  const double shift = std::clamp(brightness - contrast / 2.0, -1.0, 1.0);
  for (int c = 0; c < 3; ++c) m[3][c] += shift;
  const double gammaExp = Cfg.Gamma > 0 && std::isfinite(Cfg.Gamma) ? 1.0 / Cfg.Gamma : 1.0;
  if (!Cfg.MonochromeUse && contrast == 0 && std::fabs(shift) < 0.5 / 255 && gammaExp == 1.0) return Source;
  QImage img = Source.convertToFormat(QImage::Format_ARGB32);
  const bool gamma = gammaExp != 1.0;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const double in[5] = {qRed(row[x]) / 255.0, qGreen(row[x]) / 255.0, qBlue(row[x]) / 255.0, qAlpha(row[x]) / 255.0,
                            1.0};
      int out[4];
      for (int c = 0; c < 4; ++c) {
        double v = 0;
        for (int r = 0; r < 5; ++r) v += in[r] * m[r][c];
        v = std::clamp(v, 0.0, 1.0);
        if (gamma && c < 3) v = std::pow(v, gammaExp);
        out[c] = static_cast<int>(std::lround(v * 255));
      }
      row[x] = qRgba(out[0], out[1], out[2], out[3]);
    }
  }
  return img;
}

Ref<IPicture> TRasTilePictures::Get(const std::string& Table, const TRasFileRec& Tile, const TRasFileCfgRec& Cfg) {
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    const TEntry& e = FEntries[i];
    if (e.Level == Tile.Level && e.Y == Tile.Y && e.X == Tile.X && e.Bytes == Tile.Tile.size() &&
        e.MonochromeUse == Cfg.MonochromeUse && e.MonochromeColor == Cfg.MonochromeColor &&
        e.Brightness == Cfg.Brightness && e.Contrast == Cfg.Contrast && e.Gamma == Cfg.Gamma && e.Table == Table) {
      TEntry hit = std::move(FEntries[i]);
      FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
      FEntries.push_back(std::move(hit));
      return FEntries.back().Picture;
    }
  }
  ++FMisses;
  Ref<TGdiPicture> decoded = MakeRef<TGdiPicture>();
  if (!decoded->LoadFromData(Tile.Tile)) return nullptr;
  Ref<TGdiPicture> picture = MakeRef<TGdiPicture>();
  picture->LoadFromBitmap(RasColourImage(decoded->Image(), Cfg));
  TEntry e;
  e.Table = Table;
  e.Level = Tile.Level;
  e.Y = Tile.Y;
  e.X = Tile.X;
  e.MonochromeUse = Cfg.MonochromeUse;
  e.MonochromeColor = Cfg.MonochromeColor;
  e.Brightness = Cfg.Brightness;
  e.Contrast = Cfg.Contrast;
  e.Gamma = Cfg.Gamma;
  e.Bytes = Tile.Tile.size();
  e.Picture = picture;
  if (FEntries.size() >= Capacity) FEntries.erase(FEntries.begin());
  FEntries.push_back(std::move(e));
  return picture;
}

// --- TRasExecutive ---

TRasExecutive::TRasExecutive() : TCommExecutive(ltRas) {}

void TRasExecutive::RecExecute(const TRasFileRec& Tile) {
  Ref<IMapCanvas> canvas = MapCanvas();
  if (!canvas || !FCfg) return;
  const auto report = [&](const std::string& Text) {
    ++FFailed;
    LayerDrawingReportAdd(FTableName + ": " + Text);
  };
  bool clipped = false;
  if (Tile.Clip) {
    TLines lines;
    const TRasClipesResult r = BufReadRasClipes(Tile.Clipes, lines);
    if (r != rcOK) {
      report(RasClipesErrorText(r));
      return;
    }
    // A clip without a polygon leaves nothing of the tile to draw.
    if (lines.empty()) return;
    canvas->ClipArea(lines);
    clipped = true;
  }
  const TRasFileCfgRec c = FCfg->Cfg();
  TRasTilePictures own;
  Ref<IPicture> picture = (FPictures ? *FPictures : own).Get(FTableName, Tile, c);
  if (!picture) {
    if (clipped) canvas->ClipRestore();
    report("dlaždici " + std::to_string(Tile.Y) + ", " + std::to_string(Tile.X) + " nelze načíst");
  } else {
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(canvas);
    if (window) window->ObjectBegin(ltRas, FTableName, TGrfIdt{}, TMapCoordF{});
    const double t = FLevel.TileSize, p = FLevel.PixelSize;
    const double y = Tile.Y, x = Tile.X;
    // The colours are the picture's own already: the canvas only places it with the opacity.
    canvas->DrawImage(picture, TMapCoordF{y + t + p, x}, TMapCoordF{y, x}, TMapCoordF{y + t + p, x + t + p}, 0xFFFFFFFFu,
                      0, 0, 1.0f, c.Opacity);
    if (window) window->ObjectEnd();
    if (clipped) canvas->ClipRestore();
    ++FDrawn;
  }
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
    pc->Increment(1);
    if (pc->Abort()) ProgressInterrupt();
  }
}

// --- TLayerRAS ---

TLayerRAS::TLayerRAS() : TLayerComm(ltRas) {}

Ref<TLayerRAS> TLayerRAS::CreateWithCfg() {
  Ref<TLayerRAS> layer = MakeRef<TLayerRAS>();
  layer->FRasCfg = MakeRef<TLayerRasCfg>();
  layer->SetLayerCfg(layer->FRasCfg);
  return layer;
}

void TLayerRAS::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  FPictures.Clear();
  RegisterRasActions(*this);
}

TReadResult TLayerRAS::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!Canvas || !FRasCfg || !FRasCfg->GetDraw(WinID)) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!InScaleRange(FRasCfg->ScaleRange(), scale)) return lrOK;
  TRasExecutive exec;
  exec.SetPictures(&FPictures);
  exec.SetMapCanvas(Canvas);
  exec.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  const double pixel = pr->MapSize(1, muPixel);
  const double factor = RasQualityFactor(FRasCfg->Quality());
  TReadResult result = lrOK;
  for (int i : FRasCfg->GetWindowFileOrder(WinID)) {
    Ref<IRasFileCfg> cfg = FRasCfg->GetFileCfg(i);
    Ref<IRasFile> file = FRasCfg->GetFileReadCache(i);
    if (!cfg || !file || !cfg->GetDraw(WinID) || !InScaleRange(cfg->Cfg().ScaleRange, scale)) continue;
    const std::string table = cfg->Table().TableName;
    exec.SetCfg(cfg);
    exec.SetTableName(table);
    const TRasLevels levels = file->Levels();
    const int level = ChooseRasLevel(levels, pixel, factor);
    if (level < 0) {
      // One image that cannot be read does not hide the others. A table that opened but
      // describes no level has no error to tell ("bez chyby" would say all is well).
      const bool failed = file->FetchLastError().Number != jivNone;
      const std::string err = failed ? file->FetchLastErrorStr() : std::string();
      LayerDrawingReportAdd(table + ": " + (err.empty() ? std::string("žádná úroveň rozlišení") : err));
      file->Close();
      continue;
    }
    exec.SetLevel(levels[static_cast<std::size_t>(level)]);
    result = file->ReadRect(pmNone, "", [&exec](const TRasFileRec& Tile) { exec.RecExecute(Tile); },
                            pr->BoundingRect(), levels[static_cast<std::size_t>(level)].TileSize,
                            static_cast<std::uint8_t>(level));
    file->Close();
    if (result == lrAbort) break;
    if (result == lrError) LayerDrawingReportAdd(table + ": " + file->FetchLastErrorStr());
  }
  return result;
}

void RegisterRasLayer() {
  RegisterLayerClass(ltRas, [] { return Ref<IViewLayer>(TLayerRAS::CreateWithCfg()); });
}

}  // namespace korvi
