#include "exchange/shapefile/T_ExportShpController.h"

#include <filesystem>

#include "base/T_SweepLine.h"
#include "dbaccess/R_JIV.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

const char* const RecordWriteFormat =
    "<B>Záznam se nepodařilo zapsat!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const ClearFailedFormat = "<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";

std::string Folder(const std::string& File) { return fs::path(File).parent_path().string(); }
std::string NameOf(const std::string& File) { return fs::path(File).filename().string(); }

Ref<IGrfAppInterfaceEx> LayerAppInterface() {
  const Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

// The kinds of shapes an object kind goes into.
bool KindTakesShape(TGrfKind Kind, TShpKind Shp) {
  switch (Kind) {
    case okPoint: case okGroup: return Shp == shpPoint || Shp == shpMultiPoint || Shp == shpMultiPointM;
    case okLine: return Shp == shpPolyLine || Shp == shpPolyLineM;
    case okArea: return Shp == shpPolygon || Shp == shpPolygonM;
    default: return false;
  }
}

}  // namespace

TExportShpController::TExportShpController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword)
    : TExportController(aDatabaseName, aTableName, aPassword) {
  FAction = dbaShpExport;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) throw EMsg("BDE session create error!<BR>Message: " + std::string("no database manager"));
  FBDESessionName = ShpDbSessionName();
  if (FBDESessionName.empty())
    throw EMsg(Format("BDE session create error!<BR>Message: %s", jiv->LastErrorStr()));
}

TExportShpController::~TExportShpController() = default;

Ref<IGrfAppInterfaceEx> TExportShpController::App() { return FApp ? FApp : LayerAppInterface(); }

void TExportShpController::PerformProcessing() {
  FWarnings.clear();
  TExportController::PerformProcessing();
}

void TExportShpController::Warn(const std::string& Text) {
  FWarnings.push_back(Text);
  ProgressWarning(Text);
}

void TExportShpController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FExportByLevels = Cfg->ReadBool(s, "ExportByLevels", FExportByLevels);
  FCoordType = Cfg->ReadInteger(s, "CoordType", 0) == ctWGS ? ctWGS : ctJTSK;
  FIgnoreCrossingArea = Cfg->ReadBool(s, "IgnoreCrossingArea", FIgnoreCrossingArea);
  FCodePage = Cfg->ReadInteger(s, "CodePage", 0) == cpAscii ? cpAscii : cpLatin2;
}

void TExportShpController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteBool(s, "ExportByLevels", FExportByLevels);
  Cfg->WriteInteger(s, "CoordType", FCoordType);
  Cfg->WriteBool(s, "IgnoreCrossingArea", FIgnoreCrossingArea);
  Cfg->WriteInteger(s, "CodePage", FCodePage);
}

std::string TExportShpController::MakeDestFileName(TShpFileType FileType, std::uint16_t Level, bool DbFile) {
  static const char* const Suffix[] = {"_point", "_polyline", "_polygon"};
  std::string r = ShpChangeExt(FDestFileName, "") + Suffix[FileType];
  if (Level != 0) r += "_" + std::to_string(Level);
  return r + (DbFile ? ".dbf" : ".shp");
}

bool TExportShpController::CheckObject(const Ref<IGrfObject>& Obj, const Ref<IShpElement>& Shape,
                                       const Ref<IShpFile>& Dest, std::string& Msg) {
  const std::string idt = GrfIdtText(Obj->Idt());
  const TGrfKind kind = Obj->Kind();
  if (kind != okPoint && kind != okGroup && kind != okLine && kind != okArea) {
    Msg = Format("Druh objektu (%s) není podporován pro export", idt);
    return false;
  }
  if (!KindTakesShape(kind, Shape->ShpKind())) {
    Msg = Format("Nekoresponduje druh objektu GRF a SHP (%s)", idt);
    return false;
  }
  const TShpKind fileKind = Dest ? ShpHdrKind(Dest->Hdr()) : shpNull;
  if (fileKind != shpNull && !KindTakesShape(kind, fileKind)) {
    Msg = Format("Grafický soubor SHP (%d) a druh objektu GRF nekoresponduje (%s)", fileKind, idt);
    return false;
  }
  if (kind == okLine) {
    const Ref<IGrfLine> line = QueryInterface<IGrfLine>(Obj);
    if (!line || line->ElementCount() == 0) {
      Msg = Format("Liniový objekt (%s) má nulovou geometrii", idt);
      return false;
    }
    for (int i = 0; i < line->ElementCount(); ++i)
      if (line->GetElement(i).size() < 2) {
        Msg = Format("Liniový objekt (%s) má nekorektní počet vrcholů", idt);
        return false;
      }
  } else if (kind == okArea) {
    const Ref<IGrfArea> area = QueryInterface<IGrfArea>(Obj);
    if (!area || area->ElementCount() == 0) {
      Msg = Format("Plošný objekt (%s) má nulovou geometrii", idt);
      return false;
    }
    TLines rings;
    for (int i = 0; i < area->ElementCount(); ++i) {
      rings.push_back(area->GetElement(i));
      if (rings.back().size() < 3) {
        Msg = Format("Plošný objekt (%s) má nekorektní počet vrcholů", idt);
        return false;
      }
    }
    Ref<TSweepLine> sweep(new TSweepLine());
    sweep->AddContour(rings, true);
    sweep->MakeSweep();
    TCrosses crosses;
    sweep->Crossing(crosses);
    const bool crossing = std::any_of(crosses.begin(), crosses.end(), [](const TCross& c) { return c.CrossType == ctCross; });
    if (crossing) {
      Msg = Format("Plošný objekt (%s) obsahuje křížení", idt);
      return FIgnoreCrossingArea;
    }
  }
  return true;
}

bool TExportShpController::GetDestShpFile(TShpKind Kind, std::uint16_t Level, Ref<IShpFile>& File, std::string& Msg) {
  const TShpFileType type = ShapeTypeFileType(Kind);
  const std::uint16_t level = FileLevel(Level);
  for (const TCacheShpFileRec& r : FDestFiles[type])
    if (r.Level == level) {
      File = r.ShpFile;
      return static_cast<bool>(File);
    }
  const std::string name = MakeDestFileName(type, level, false);
  TJivError e;
  TjivTableOpenOptions o;
  o.Include(ooCanCreate);
  File = TShpFile::Open(name, o, FCoordType, uomtMetre, e);
  if (File) {
    const TShpKind fileKind = ShpHdrKind(File->Hdr());
    if (fileKind != shpNull && fileKind != Kind) {
      Msg = Format(ExchangeOpenErrorFormat, "soubor formátu shapefile", Folder(name), NameOf(name),
                   Format("Soubor neobsahuje elementy zvoleného typu (%s <> %s).", ShapeTypeName(Kind),
                          ShapeTypeName(fileKind)));
      File->Close();
      File = nullptr;
    } else {
      if (FClearDestFile && !File->Clear()) throw EMsg(Format(ClearFailedFormat, Folder(name), NameOf(name)));
      // Other programs place the data by it.
      if (!WriteShpPrj(name, FCoordType)) Warn("Soubor " + ShpChangeExt(name, ".prj") + " se nepodařilo zapsat");
    }
  } else {
    Msg = Format(ExchangeOpenErrorFormat, "soubor formátu shapefile", Folder(name), NameOf(name), JivErrorText(e));
  }
  FDestFiles[type].push_back({level, File});
  return static_cast<bool>(File);
}

bool TExportShpController::GetDestDbFile(TShpKind Kind, std::uint16_t Level, Ref<IShpDbFile>& File, std::string& Msg) {
  const TShpFileType type = ShapeTypeFileType(Kind);
  const std::uint16_t level = FileLevel(Level);
  for (const TCacheShpDbFileRec& r : FDestdBFiles[type])
    if (r.Level == level) {
      File = r.ShpDbFile;
      return static_cast<bool>(File);
    }
  const std::string name = MakeDestFileName(type, level, true);
  const std::string folder = Folder(name);
  const std::string table = NameOf(name);
  if (FClearDestFile) {
    if (const Ref<IjivManager> jiv = TablesJIV())
      if (const Ref<IjivSession> s = jiv->SessionOpen(FBDESessionName))
        if (const Ref<IjivDatabase> db = s->DatabaseOpen(folder))
          if (db->TableExists(table)) db->TableDelete(table);
  }
  TjivFields fields;
  if (const Ref<IGrfAppInterfaceEx> app = App()) fields = app->ExportShpDbDefFields(Kind, level, FExportByLevels);
  TJivError e;
  // Held alone for the run where it can be: its rows are then appended without a lock each.
  File = TShpDbFile::Open(FBDESessionName, folder, table, fields, TjivIndices{}, true, false, e, FCodePage, true);
  if (!File) {
    Msg = Format(ExchangeOpenErrorFormat, "databázový soubor", folder, table, JivErrorText(e));
  } else if (FClearDestFile && File->RecordCount() > 0 && !File->Clear()) {
    throw EMsg(Format(ClearFailedFormat, folder, table));
  }
  FDestdBFiles[type].push_back({level, File});
  return static_cast<bool>(File);
}

bool TExportShpController::GetSourceDbFile(std::uint16_t Level, std::string& Msg, Ref<IDbFile>& File) {
  for (const TCacheDbFileRec& r : FSourceDbFiles)
    if (r.Level == Level) {
      File = r.DbFile;
      return static_cast<bool>(File);
    }
  File = nullptr;
  const Ref<IGrfAppInterfaceEx> app = App();
  if (app && app->GetPrimaryDatabaseIndex(Level) >= 0) {
    // The application's own opener: its table class reads the records as it wrote them.
    File = app->PrimaryDatabase(FSourceTableName, FSourcePassword, Level, false, false);
    if (!File) {
      const TGrfAppDatabaseRec rec = app->GetDatabaseRec(app->GetPrimaryDatabaseIndex(Level));
      Msg = Format(ExchangeOpenErrorFormat, "databázový soubor", FSourceDatabaseName, FSourceTableName + rec.SuffixName,
                   "tabulku se nepodařilo otevřít");
    }
  }
  FSourceDbFiles.push_back({Level, File});
  return static_cast<bool>(File);
}

bool TExportShpController::WriteRow(const Ref<IShpDbFile>& Db, TShpKind Kind, const Ref<IGrfObject>& Obj,
                                    bool StandardOnly, bool& Refused) {
  Refused = false;
  const Ref<IjivDataSource> ds = Db->FetchDataSource();
  if (!ds) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(ds->GetRecordSize(), 0)), 0);
  bool ok = false;
  try {
    const TGrfIdt idt = Obj->Idt();
    ds->SetValue(rec.data(), "Kind", TjivValue(TVariant(int(idt.Kind))));
    ds->SetValue(rec.data(), "Level", TjivValue(TVariant(int(idt.Level))));
    ds->SetValue(rec.data(), "Specif", TjivValue(TVariant(idt.Specif)));
    ds->SetValue(rec.data(), "Number", TjivValue(TVariant(idt.Number)));
    ds->SetValue(rec.data(), "Gid", TjivValue(TVariant(std::to_string(Obj->Gid()))));
    if (!StandardOnly) {
      if (!FSourceLooked || Obj->Level() != FSourceLevel) {
        FSourceLooked = true;
        FSourceLevel = Obj->Level();
        std::string msg;  // a level without its table exports the standard fields only
        const Ref<IGrfAppInterfaceEx> app = App();
        if (app && app->GetLevelExists(FSourceLevel) && app->GetPrimaryDatabaseExists(FSourceLevel))
          GetSourceDbFile(FSourceLevel, msg, FSourceDbFile);
        else
          FSourceDbFile = nullptr;
      }
      if (const Ref<IGrfAppInterfaceEx> app = App())
        if (!app->ExportShpDbAddData(Kind, Obj, FExportByLevels, ds, FSourceDbFile, rec.data())) Refused = true;
    }
    ok = !Refused && Db->RecordWrite(rec.data());
  } catch (...) {
    ds->RecordNull(rec.data());
    throw;
  }
  ds->RecordNull(rec.data());
  return ok;
}

void TExportShpController::SaveObjectCallBack(const Ref<IGrfObject>& Obj) {
  const std::string idt = GrfIdtText(Obj->Idt());
  const Ref<IShpElement> shape = CreateShpElementForGrf(Obj, FCoordType, uomtMetre);
  if (!shape) {
    Warn(Format("<B>Zvolený druh objektu nelze exportovat!</B><BR>Idt: %s", idt));
    return;
  }
  shape->LoadFromGrf(Obj);
  std::string msg;
  Ref<IShpFile> file;
  if (!GetDestShpFile(shape->ShpKind(), Obj->Level(), file, msg)) {
    if (!msg.empty()) Warn(msg);
    return;
  }
  msg.clear();
  const bool passes = CheckObject(Obj, shape, file, msg);
  if (!passes) {
    if (!msg.empty()) Warn(msg);
    return;
  }
  // Open the table first: a shape is appended only where its row can follow.
  Ref<IShpDbFile> db;
  msg.clear();
  if (!GetDestDbFile(shape->ShpKind(), Obj->Level(), db, msg)) {
    if (!msg.empty()) Warn(msg);
    return;
  }
  if (!file->ElementAdd(shape)) {
    Warn(Format(RecordWriteFormat, "Idt", idt, Folder(file->FileName()), NameOf(file->FileName())));
    return;
  }
  bool refused = false;
  if (!WriteRow(db, shape->ShpKind(), Obj, false, refused)) {
    // Rows stay in step with the shapes: at least the identifier (the application answered no
    // row of its own, or the full row failed, which the log says).
    if (!refused) Warn(Format(RecordWriteFormat, "Idt", idt, db->FetchDatabaseName(), db->FetchTableName()));
    if (!WriteRow(db, shape->ShpKind(), Obj, true, refused)) throw Exception("Řádek atributů objektu " + idt + " se nepodařilo zapsat");
  }
}

std::string TExportShpController::FinishProcessing() {
  // The headers are written when the files close; the run's files are complete at its end.
  for (auto& list : FDestFiles)
    for (TCacheShpFileRec& r : list)
      if (r.ShpFile) r.ShpFile->Close();
  for (auto& list : FDestdBFiles)
    for (TCacheShpDbFileRec& r : list)
      if (r.ShpDbFile) r.ShpDbFile->Close();
  for (auto& list : FDestFiles) list.clear();
  for (auto& list : FDestdBFiles) list.clear();
  return {};
}

}  // namespace korvi
