#include "exchange/ExportDGNController.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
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
  w.LevelLinks = FLevelLinks;
  w.CoordKind = FCoordKind;
  w.SubDirDb = FSubDirDb;
  if (const Ref<IGrfAppInterfaceEx> app = DgnAppInterface())
    if (TGetNameCell name = app->NameCell()) w.GetNameCell = name;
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
  try {
    ok = FDgnWriter->WriteObject(Obj, FDrawCfg, e);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& x) {
    e = x.what();
  }
  // A file missing one object is not the file asked for: the run ends as an error.
  if (!ok) FatalObjectError(GrfIdtText(Obj->Idt()) + " - " + e);
}

}  // namespace korvi
