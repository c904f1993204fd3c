#include "exchange/ExportDGNController.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "layers/grf/S_DbFile.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

Ref<IGrfAppInterfaceEx> DgnAppInterface() {
  const Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

// Fractions and scales are stored as text in the C locale, whatever the user's locale says.
double ReadFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Default) {
  const std::string t = Cfg->ReadString(S, Key, "");
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() ? Default : v;
}

void WriteFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Cfg->WriteString(S, Key, std::string(buf, r.ptr));
}

}  // namespace

TExportDGNController::TExportDGNController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword)
    : TExportController(aDatabaseName, aTableName, aPassword) {
  FAction = dbaDgnExport;
  FDrawCfg = EmptyGrfDrawCfg();
  FDrawCfg.Table = TJivFullName::Make(aDatabaseName, aTableName, aPassword);
  if (const Ref<ILayerGRF> l = ObjLayerGrf())
    if (const Ref<ILayerGrfCfg> c = l->Cfg()) c->GetDrawCfg("", FDrawCfg.Table, 0, FDrawCfg);
  // Without the layer's configuration the colours come from the file's own palette.
  if (!FDrawCfg.Palette && FSourceFile) {
    std::string log;
    FDrawCfg.Palette = QueryInterface<IObjPalette>(FSourceFile->ObjectRead(TGrfIdt::Make(130, 0, 0, 0), log));
  }
  if (const Ref<IViewPaintMgr> p = ViewPaintMgr()) FBackgroundColor = p->BackgroundColor();
}

TExportDGNController::~TExportDGNController() = default;

void TExportDGNController::ShowWarning(const std::string& Text) { MessageWarning(Text); }

bool TExportDGNController::AskGoOnWithoutLinks(const std::string& Text) {
  return MessageQuestion(Text + "<br>" + "Chcete pokračovat bez propojení na data ?");
}

bool TExportDGNController::LoadMsCatlog() {
  FMSCatlog.clear();
  const Ref<IGrfAppInterfaceEx> app = DgnAppInterface();
  std::int32_t position = 0;
  for (const TLevelLinkRec& link : FLevelLinks) {
    const std::uint16_t level = link.GrfLevel.Number;
    std::string suffix = "_Lv" + std::to_string(level);
    if (app) {
      const int db = app->GetPrimaryDatabaseIndex(level);
      if (db >= 0) suffix = app->GetDatabaseRec(db).SuffixName;
      if (!app->ValidExportLevel(level, suffix)) continue;
    }
    TMSCatlogRec r;
    r.LevelNumber = level;
    r.LevelName = link.GrfLevel.Name;
    r.DbFileName = SourceTableName() + suffix;
    r.DbLink = ++position;
    FMSCatlog.push_back(r);
  }
  return true;
}

Ref<IDbFile> TExportDGNController::LevelDbFile(std::uint16_t Level) {
  const auto it = FSourceDbFiles.find(Level);
  if (it != FSourceDbFiles.end()) return it->second;
  Ref<IDbFile> f;
  if (const Ref<IGrfAppInterfaceEx> app = DgnAppInterface())
    if (app->GetPrimaryDatabaseIndex(Level) >= 0)
      f = app->PrimaryDatabase(SourceTableName(), SourcePassword(), Level, false, false);
  FSourceDbFiles[Level] = f;
  return f;
}

void TExportDGNController::FillDbRecord(const Ref<IjivDataSource>& Table, const Ref<IGrfObject>& Obj, void* Rec) {
  const Ref<IGrfAppInterfaceEx> app = DgnAppInterface();
  if (!FMakeDbLink || !app || !Obj || !Table) return;
  const std::uint16_t level = Obj->Level();
  if (!app->GetLevelExists(level) || !app->GetPrimaryDatabaseExists(level)) return;
  const Ref<IDbFile> db = LevelDbFile(level);
  const Ref<IjivDataSource> source = db ? db->FetchDataSource() : nullptr;
  if (!source) return;
  std::vector<std::uint8_t> buf(db->RecordSize(), 0);
  if (!db->Read(Obj->Idt(), buf.data(), false)) return;
  struct TNull {
    const Ref<IDbFile>& D;
    std::vector<std::uint8_t>& B;
    ~TNull() { D->RecordNull(B.data()); }
  } null{db, buf};
  auto put = [&](int Index, const TjivValue& V) {
    if (V.IsNull()) return false;
    const TjivField f = Table->GetField(Index);
    if (V.IsString() && f.DataType != jivUniString && f.DataType != jivAnsiString) return false;
    Table->SetValue(Rec, Index, V);
    return true;
  };
  int highest = -1;
  for (int i = 0; i < source->GetFieldCount(); ++i) {
    try {
      const TjivField field = source->GetField(i);
      const int at = Table->FieldIndex(DbfFieldName(field.Name, i));
      if (at < 0) continue;
      if (put(at, app->ExportFieldValue(Obj, db, buf.data(), field.Name))) highest = std::max(highest, at);
    } catch (const std::exception&) {
      // One field that does not convert leaves the others.
    }
  }
  // Fields of the application's own after the record's: valued by their own names.
  if (highest >= 1)
    for (int at = highest + 1; at < Table->GetFieldCount(); ++at) {
      try {
        put(at, app->ExportFieldValue(Obj, db, buf.data(), Table->GetField(at).Name));
      } catch (const std::exception&) {
      }
    }
}

bool TExportDGNController::LoadGrfLevels() {
  FLevelLinks.clear();
  std::string log;
  const Ref<INVLevels> levels =
      FSourceFile ? QueryInterface<INVLevels>(FSourceFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log)) : nullptr;
  Ref<ISelectFile> selection;
  TWordArray numbers;
  if (SelectFileUse()) {
    selection = Layer().SelectFile ? Layer().SelectFile() : nullptr;
    if (selection) numbers = selection->GetIncludedLevels();
  } else if (levels) {
    numbers = levels->AllLevels();
  }
  const std::string table = FSourceFile ? FSourceFile->FetchTableName() : std::string();
  TWordArray permitted;
  for (std::uint16_t n : numbers)
    if (Layer().LevelActionPermitted && Layer().LevelActionPermitted(dbaDgnExport, n, table)) permitted.push_back(n);
  if (permitted.empty()) {
    ShowWarning(DgnNoLevelsText);
    return false;
  }
  std::sort(permitted.begin(), permitted.end());
  permitted.erase(std::unique(permitted.begin(), permitted.end()), permitted.end());
  const Ref<IGrfSystemInfo> info = (!selection && FSourceFile) ? FSourceFile->SystemInfo() : nullptr;
  for (std::uint16_t n : permitted) {
    TLevelLinkRec r;
    r.GrfLevel.Number = n;
    r.GrfLevel.Name = levels ? levels->GetLevelName(n) : std::string();
    r.Count = selection ? selection->LevelCount(n) : (info ? info->GetLevelCount(n) : 0);
    r.DGNLevelNumber = 0;
    FLevelLinks.push_back(r);
  }
  return true;
}

std::string TExportDGNController::LevelKeyPrefix() {
  return Format("%s->%s", SourceDatabaseName(), SourceTableName());
}

void TExportDGNController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  const std::string d = LevelKeyPrefix();
  for (TLevelLinkRec& r : FLevelLinks)
    r.DGNLevelNumber = static_cast<std::uint8_t>(
        Cfg->ReadInteger(s, "LevelLinks\\" + d + "\\" + std::to_string(r.GrfLevel.Number), r.DGNLevelNumber));
  for (TMSCatlogRec& r : FMSCatlog) {
    const std::string k = "MSCatlog\\" + d + "\\" + std::to_string(r.LevelNumber) + "\\";
    r.DbFileName = Cfg->ReadString(s, k + "DbFileName", r.DbFileName);
    r.DbLink = static_cast<std::uint8_t>(Cfg->ReadInteger(s, k + "DbLink", r.DbLink));
  }
  FCoordKind = Cfg->ReadInteger(s, "CoordKind", 0) == ckNegative ? ckNegative : ckPositive;
  int bg = 0;
  if (CfgTextToInt(Cfg->ReadString(s, "BackgroundColor", ""), bg)) FBackgroundColor = static_cast<std::uint32_t>(bg);
  FDrawByWindow = Cfg->ReadBool(s, "DrawByWindow", false);
  FObjToCell = Cfg->ReadBool(s, "ObjToCell", false);
  FPointToCell = Cfg->ReadBool(s, "PointToCell", false);
  FDashToCell = Cfg->ReadBool(s, "DashToCell", false);
  FHatchToCell = Cfg->ReadBool(s, "HatchToCell", false);
  FWireframe = Cfg->ReadBool(s, "Wireframe", false);
  FExportLabel = Cfg->ReadBool(s, "ExportLabel", false);
  FScale = ReadFloat(Cfg, s, "Scale", 200);
  FHeightKoefTxt = ReadFloat(Cfg, s, "HeightKoefTxt", 0.75);
  FWidthKoefTxt = ReadFloat(Cfg, s, "WidthKoefTxt", 0.5);
  FMoveYKoefTxt = ReadFloat(Cfg, s, "MoveYKoefTxt", 0.1);
  FMoveXKoefTxt = ReadFloat(Cfg, s, "MoveXKoefTxt", 0.1);
  const int font = Cfg->ReadInteger(s, "FontTxt", 0);
  FFontTxt = font >= dfSTANDARD && font <= dfENGINEERING ? static_cast<tDgnFont>(font) : dfSTANDARD;
  FSubDirDb = Cfg->ReadString(s, "SubDirDb", "Database");
  FMakeDbLink = Cfg->ReadBool(s, "MakeDBLink", true);
  FMakeIdxFile = Cfg->ReadBool(s, "MakeIdxFile", true);
}

void TExportDGNController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  const std::string d = LevelKeyPrefix();
  for (const TLevelLinkRec& r : FLevelLinks)
    Cfg->WriteInteger(s, "LevelLinks\\" + d + "\\" + std::to_string(r.GrfLevel.Number),
                      static_cast<std::uint8_t>(r.DGNLevelNumber));
  Cfg->WriteInteger(s, "CoordKind", FCoordKind);
  Cfg->WriteBool(s, "DrawByWindow", FDrawByWindow);
  Cfg->WriteString(s, "BackgroundColor", CfgIntToText(static_cast<int>(FBackgroundColor)));
  Cfg->WriteBool(s, "ObjToCell", FObjToCell);
  Cfg->WriteBool(s, "PointToCell", FPointToCell);
  Cfg->WriteBool(s, "DashToCell", FDashToCell);
  Cfg->WriteBool(s, "HatchToCell", FHatchToCell);
  Cfg->WriteBool(s, "Wireframe", FWireframe);
  Cfg->WriteBool(s, "ExportLabel", FExportLabel);
  WriteFloat(Cfg, s, "Scale", FScale);
  WriteFloat(Cfg, s, "WidthKoefTxt", FWidthKoefTxt);
  WriteFloat(Cfg, s, "HeightKoefTxt", FHeightKoefTxt);
  WriteFloat(Cfg, s, "MoveYKoefTxt", FMoveYKoefTxt);
  WriteFloat(Cfg, s, "MoveXKoefTxt", FMoveXKoefTxt);
  Cfg->WriteInteger(s, "FontTxt", FFontTxt);
  Cfg->WriteString(s, "SubDirDb", FSubDirDb);
  for (const TMSCatlogRec& r : FMSCatlog) {
    const std::string k = "MSCatlog\\" + d + "\\" + std::to_string(r.LevelNumber) + "\\";
    Cfg->WriteString(s, k + "DbFileName", r.DbFileName);
    Cfg->WriteInteger(s, k + "DbLink", static_cast<std::uint8_t>(r.DbLink));
  }
  Cfg->WriteBool(s, "MakeIdxFile", FMakeIdxFile);
  Cfg->WriteBool(s, "MakeDBLink", FMakeDbLink);
}

void TExportDGNController::PerformProcessing() {
  ProcessMessagesThrottled(0);
  struct TFree {
    std::unique_ptr<tDgnWriter>& W;
    ~TFree() { W.reset(); }
  } release{FDgnWriter};
  FDgnWriter = std::make_unique<tDgnWriter>(FDestFileName);
  tDgnWriter& w = *FDgnWriter;
  FSourceDbFiles.clear();
  FDbLink.reset();
  if (!FLinkHooksSet) {
    FLinkHooks = TLinkHooks{};
    if (const Ref<IGrfAppInterfaceEx> app = DgnAppInterface()) {
      FLinkHooks.AppMakeDbLink = app->MakeDbLink();
      FLinkHooks.TblName = app->TblDgnName();
      FLinkHooks.EntityNum = app->EntityNum();
      FLinkHooks.AddStructTbl = app->AddStructTbl();
    }
    FLinkHooks.AddDbData = [this](const Ref<IjivDataSource>& T, const Ref<IGrfObject>& O, void* R) {
      FillDbRecord(T, O, R);
    };
  }
  if (FMakeDbLink) {
    FDbLink = std::make_unique<TDgnDbLink>();
    FDbLink->MakeIdxFile = FMakeIdxFile;
    FDbLink->MSCatlog = FMSCatlog;
    FDbLink->GetTblName = FLinkHooks.TblName;
    FDbLink->EntityNum = FLinkHooks.EntityNum;
    FDbLink->AddStructTbl = FLinkHooks.AddStructTbl;
    FDbLink->AddDbData = FLinkHooks.AddDbData;
    FDbLink->OnWarning = [](const std::string& T) { ProgressWarning(T); };
    std::error_code ec;
    const std::string folder = std::filesystem::absolute(FDestFileName, ec).parent_path().string();
    std::string err;
    if (!FDbLink->Start(folder, err)) {
      FDbLink.reset();
      if (!AskGoOnWithoutLinks(err)) throw EAbort();
    }
    // The catalogue is there either way; objects are linked only when the application links too.
    if (FDbLink && FLinkHooks.AppMakeDbLink)
      w.GetDbLink = [this](const Ref<IGrfObject>& O, tDbLinkParam& L) {
        FLinkPending = FDbLink->Link(O, L);
        if (FLinkPending) FLink = L;
        return FLinkPending;
      };
  }
  w.LevelLinks = FLevelLinks;
  w.CoordKind = FCoordKind;
  w.SubDirDb = FSubDirDb;
  if (const Ref<IGrfAppInterfaceEx> app = DgnAppInterface())
    if (TGetNameCell name = app->NameCell()) w.GetNameCell = name;
  // A point places its definition as a shared cell: the definition the map draws it with.
  w.GetPointDef = [](const Ref<IGrfObject>& Point, const TGrfDrawCfg& Cfg, tDgnPointDefSource& Source) {
    auto* p = dynamic_cast<IGrfPoint*>(Point.get());
    const Ref<IObjPointDef> def = p ? p->Def(Cfg) : nullptr;
    if (!def) return false;
    const Ref<IObjDef> named = QueryInterface<IObjDef>(def);
    Source = {def, named ? named->FetchName() : std::string(), Cfg.Table.DatabaseName, Cfg.Table.TableName};
    return true;
  };
  w.ExportLabel = FExportLabel;
  w.ObjToCell = FObjToCell;
  w.PointToCell = FPointToCell;
  w.DashToCell = FDashToCell;
  w.HatchToCell = FHatchToCell;
  w.WireFrame = FWireframe;
  w.SetScale(FScale);
  w.HeightKoefTxt = FHeightKoefTxt;
  w.WidthKoefTxt = FWidthKoefTxt;
  w.MoveYKoefTxt = FMoveYKoefTxt;
  w.MoveXKoefTxt = FMoveXKoefTxt;
  w.FontTxt = FFontTxt;
  std::string e;
  if (!w.WriteFileHdr(e)) {
    ShowResult(true, "Hlavička DGN - " + e);
    return;
  }
  const TPalette palette = FSourceFile ? FSourceFile->GetPalette() : TPalette();
  if (!w.WritePalette(palette, FBackgroundColor, e)) ShowWarning("Paleta - " + e);
  if (!w.WriteLevels(e)) ShowWarning("Vrstvy - " + e);
  // The map-window order is not built: such an export writes as the file is read.
  TExportController::PerformProcessing();
  if (FDbLink) FDbLink->Close();
  // The levels' databases were opened for the run: closed with it, not left to their release.
  for (auto& [level, db] : FSourceDbFiles)
    if (db) db->Close();
  FSourceDbFiles.clear();
  if (!FDgnWriter->Close() && !ResultIsError()) ShowResult(true, "Soubor DGN se nepodařilo uzavřít: " + FDestFileName);
}

void TExportDGNController::SaveObjectCallBack(const Ref<IGrfObject>& Obj) {
  if (!Obj || !FDgnWriter) return;
  // Only the offered levels, which the application permits, reach the file.
  const std::uint16_t level = Obj->Level();
  const bool linked = std::any_of(FLevelLinks.begin(), FLevelLinks.end(),
                                  [level](const TLevelLinkRec& r) { return r.GrfLevel.Number == level; });
  if (!linked) return;
  if (FExportLabel) Obj->SetLabelDraw(true);
  std::string e;
  bool ok = false;
  FLinkPending = false;
  try {
    ok = FDgnWriter->WriteObject(Obj, FDrawCfg, e);
    // The row of a linked element, once the element is in the file.
    std::string rowError;
    if (ok && FLinkPending && FDbLink && !FDbLink->AddRow(Obj, FLink, rowError))
      ProgressError(GrfIdtText(Obj->Idt()) + " - řádek propojené databáze se nepodařilo zapsat: " + rowError);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& x) {
    e = x.what();
  }
  // A file missing one object is not the file asked for: the run ends as an error.
  if (!ok) FatalObjectError(GrfIdtText(Obj->Idt()) + " - " + e);
}

}  // namespace korvi
