#include "layers/video/R_VidImport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/R_Log.h"
#include "base/R_StreamBytes.h"
#include "dbaccess/JIV_DataSet.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidNet.h"
#include "layers/video/S_CalibrationFile.h"
#include "layers/video/S_LayerVid.h"
#include "objects/I_ObjServices.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ReferVideoBytes = 150;
constexpr double OneMinute = 1.0 / (24 * 60);

Ref<ILayerStn> FillStnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
}
TLayerRdn* FillRdnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
}

// The key the fill holds a lap by: a road lap's junctions as they are (positive).
std::pair<std::int32_t, std::int32_t> LapKeyOf(const tVidFileRec& Rec) {
  return Rec.LayerType == ltRdn ? std::make_pair(Rec.RoadLap.Junction1, Rec.RoadLap.Junction2)
                                : std::make_pair(Rec.StreetLap.Crossing1, Rec.StreetLap.Crossing2);
}

bool FindRow(IVidFile& Vid, const tVidFileRec& Rec, TDateTime Date, tVidFileRec& Found) {
  return Rec.LayerType == ltRdn ? Vid.RecordFind(Rec.RoadLap, Rec.VideoDirect, Rec.LaneNumber, Date, Found, false)
                                : Vid.RecordFind(Rec.StreetLap, Rec.VideoDirect, Rec.LaneNumber, Date, Found, false);
}
bool RowExists(IVidFile& Vid, const tVidFileRec& Rec, TDateTime Date) {
  return Rec.LayerType == ltRdn ? Vid.RecordExist(Rec.RoadLap, Rec.VideoDirect, Rec.LaneNumber, Date)
                                : Vid.RecordExist(Rec.StreetLap, Rec.VideoDirect, Rec.LaneNumber, Date);
}

// A stored text of the table that the stored code page holds whole and the field takes.
bool FitsText(const std::string& Text, std::size_t Bytes) {
  return IsCp1250Representable(Text) && Utf8ToCp1250(Text).size() <= Bytes;
}

std::string WithDelimiter(const std::string& Folder) {
  return !Folder.empty() && Folder.back() == '/' ? Folder : Folder + "/";
}

std::string AbsoluteFolder(const std::string& Folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(Folder, ec), ec);
  return ec ? Folder : p.string();
}

// The file name's stem and extension as std::filesystem splits them (a name's leading dot starts
// no extension, "." and ".." have none), without building a path for every film of a walk.
void StemAndExtension(std::string_view File, std::string_view& Stem, std::string_view& Ext) {
  const std::size_t slash = File.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? File : File.substr(slash + 1);
  Stem = name;
  Ext = {};
  if (name == "." || name == "..") return;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return;
  Stem = name.substr(0, dot);
  Ext = name.substr(dot);
}

// Whether an extension with its dot is the dotless one asked for, ASCII letters in either case.
bool IsExtension(std::string_view Ext, const std::string& Asked) {
  return !Ext.empty() && Ext.front() == '.' && SameText(Ext.substr(1), Asked);
}

}  // namespace

int TVidBatchFill::ParseName(const std::string& Name, tVidFileRec& Rec) {
  TVidNameParts parts;
  if (const int code = ParseVidFileName(Name, parts)) return code;
  if (Net != ltStn && Net != ltRdn) return vrcLapNumber;
  Rec.LayerType = static_cast<std::uint8_t>(Net);
  Rec.VideoDirect = vdForward;
  if (Net == ltStn) {
    Rec.StreetLap = {parts.Lap1, parts.Lap2};
    if (ObjLayerMgr()) {
      const Ref<ILayerStn> stn = FillStnLayer();
      if (!stn) return vrcNoLap;
      Rec.StreetNumber = stn->StreetNumber(Rec.StreetLap);
      if (Rec.StreetNumber == 0) {
        const TStreetLap back{parts.Lap2, parts.Lap1};
        Rec.StreetNumber = stn->StreetNumber(back);
        if (Rec.StreetNumber == 0) return vrcNoLap;
        Rec.StreetLap = back;
        Rec.VideoDirect = vdBack;
      }
    }
  } else {
    Rec.RoadLap = {parts.Lap1, parts.Lap2};
    if (ObjLayerMgr()) {
      TLayerRdn* rdn = FillRdnLayer();
      if (!rdn) return vrcNoLap;
      Rec.RoadNumber = rdn->RoadlapRec(Rec.RoadLap).RoadNumber;
      if (Rec.RoadNumber.empty()) {
        const TRoadLap back{parts.Lap2, parts.Lap1};
        Rec.RoadNumber = rdn->RoadlapRec(back).RoadNumber;
        if (Rec.RoadNumber.empty()) return vrcNoLap;
        Rec.RoadLap = back;
        Rec.VideoDirect = vdBack;
      }
    }
  }
  double date = 0;
  if (!VidNameDate(parts, date)) return vrcDate;
  Rec.ProvideDate = date;
  Rec.History.CreationTime = date;
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) Rec.History.CreationUser = sys->ActiveUser();
  Rec.LaneNumber = parts.Lane;
  return vrcNone;
}

void TVidBatchFill::FillLapDirs(IVidObjFile& Obj) {
  LapDirs.clear();
  Obj.ReadObjects(pmNone, "Čtení identifikátorů objektů", TGrfReadProc([&](const Ref<IGrfObject>& O) {
                    if (!O || O->Idt().Kind >= 128) return;
                    // A manager may hold laps of both networks: only those of the chosen one are
                    // its laps here (a street lap's numbers would otherwise pass for a road lap's).
                    if (VidLapKind(O->Store1(), O->Store2()) != Net) return;
                    const TStreetLap key = VidLapKey(O->Store1(), O->Store2());
                    LapDirs[{key.Crossing1, key.Crossing2}] =
                        TVidLapDir{O->Idt(), VidDirectsOfText(O->GetAppData(VideoDirectData))};
                  }));
}

void TVidBatchFill::Record(const tVidFileRec& Rec, const std::string& File, int Code) {
  TVidRejected r{Rec, Code};
  r.Rec.VideoFile = nullptr;
  r.Rec.Calibration = nullptr;
  r.Rec.ReferVideo = File;
  Rejected.push_back(std::move(r));
  ++NumErr;
  if (OnCounts) OnCounts();
}

bool TVidBatchFill::MakeSureLapObject(tVidFileRec& Rec, IVidObjFile& Obj, const std::string& File, bool& Created,
                                      TVidLapDir& Before) {
  const Ref<IGrfObject> line = VidLapLineObj(Rec);
  const auto key = LapKeyOf(Rec);
  const auto it = LapDirs.find(key);
  tVideoDirects dirs = tVideoDirects::Of(Rec.VideoDirect);
  TGrfIdt idt = Rec.Idt;
  Created = it == LapDirs.end();
  if (!Created) {
    Before = it->second;
    idt = it->second.Idt;
    if (it->second.Dirs.Has(Rec.VideoDirect)) {
      Rec.Idt = idt;
      if (line) Rec.LapLength = line->LineLength();
      return true;
    }
    dirs = it->second.Dirs;
    dirs.Include(Rec.VideoDirect);
  }
  if (!line) {
    Record(Rec, File, vrcNoLapObject);
    return false;
  }
  if (idt.IsNull()) {
    idt = TGrfIdt::Make(line->Kind(), 1, 0, 0);
    idt.Number = Obj.FreeIdtNumber(idt);
  }
  line->SetIdt(idt);
  if (Rec.LayerType == ltRdn) {
    line->SetStore1(-Rec.RoadLap.Junction1);
    line->SetStore2(-Rec.RoadLap.Junction2);
  } else {
    line->SetStore1(Rec.StreetLap.Crossing1);
    line->SetStore2(Rec.StreetLap.Crossing2);
  }
  line->SetAppData(VideoDirectData, std::to_string(dirs.Bits & 3u));
  if (!Obj.ObjectWrite(line, true)) {
    Record(Rec, File, vrcLapObjectWrite);
    return false;
  }
  Rec.Idt = line->Idt();
  Rec.LapLength = line->LineLength();
  LapDirs[key] = TVidLapDir{Rec.Idt, dirs};
  return true;
}

void TVidBatchFill::UndoLapObject(const tVidFileRec& Rec, IVidObjFile& Obj, bool Created, const TVidLapDir& Before) {
  // The row must not stay without its object, nor another row of the lap lose it: a new object
  // goes, one that served other rows gets its former directions back.
  const auto key = LapKeyOf(Rec);
  if (Created) {
    Obj.ObjectDelete(Rec.Idt);
    LapDirs.erase(key);
    return;
  }
  const auto it = LapDirs.find(key);
  if (it == LapDirs.end() || it->second.Dirs == Before.Dirs) return;
  if (const Ref<IGrfObject> o = QueryInterface<IGrfObject>(Obj.ObjectRead(Before.Idt))) {
    o->SetAppData(VideoDirectData, std::to_string(Before.Dirs.Bits & 3u));
    if (Obj.ObjectWrite(o, true)) it->second = Before;
  }
}

bool TVidBatchFill::StoreFilm(tVidFileRec& Rec, const std::string& File) {
  const fs::path path(File);
  const std::string name = path.filename().string();
  const std::string folder = path.parent_path().string();
  if (Params.Blob) {
    std::ifstream in(File, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !FitsText(name, ReferVideoBytes)) return false;
    Rec.VideoFile = BytesToStream(bytes);
    Rec.ReferVideo = name;
    Rec.SavedVideo = svBlob;
  } else if (Params.BlobRef) {
    // The link names the file by its absolute path (no network form on this platform).
    if (!FitsText(name, ReferVideoBytes)) return false;
    Rec.VideoFile = MakeRef<TFileLinkStream>(WithDelimiter(AbsoluteFolder(folder)) + name);
    Rec.ReferVideo = name;
    Rec.SavedVideo = svFileBlob;
  } else {
    // A reference cut to the field's length would name another file: such a film is refused.
    const std::string refer = WithDelimiter(Params.Unc ? AbsoluteFolder(folder) : folder) + name;
    if (!FitsText(refer, ReferVideoBytes)) return false;
    Rec.ReferVideo = refer;
    Rec.SavedVideo = svRefer;
    Rec.VideoFile = nullptr;
  }
  return true;
}

void TVidBatchFill::ReadCalibration(tVidFileRec& Rec, const std::string& File) {
  const fs::path path(File);
  const std::string folder = path.parent_path().string();
  const std::string table = path.stem().string();
  std::error_code ec;
  const fs::path upper = path.parent_path() / (table + ".NX3");
  const fs::path lower = path.parent_path() / (table + ".nx3");
  if (!fs::exists(upper, ec) && !fs::exists(lower, ec)) return;
  const Ref<IjivManager> jiv = TablesJIV();
  TJivError error;
  Ref<ICalibrationFile> cal;
  try {
    const std::string session = CalSession.empty() ? VidLocalSessionName() : CalSession;
    if (jiv && !session.empty())
      cal = TCalibrationFile::Open(jiv->SessionOpen(session), folder, table, true, error);
  } catch (...) {
    cal = nullptr;
  }
  if (!cal) {
    Record(Rec, File, vrcCalibration);
    return;
  }
  TCalibrationRecs points;
  const bool read = cal->RecordsRead(points);
  cal->Close();
  if (!read) {
    Record(Rec, File, vrcCalibration);
    return;
  }
  if (points.empty()) return;
  const Ref<IStream> blob = CalibrationBlob(points);
  if (!blob || GetStreamSize(blob) != std::int64_t(points.size() * CalibrationRecSize)) {
    Record(Rec, File, vrcCalibration);
    return;
  }
  Rec.Calibration = blob;
  ++NumCal;
  if (OnCounts) OnCounts();
}

bool TVidBatchFill::Step(const std::string& File, TVidFillMode Mode, IVidFile* Vid, IVidObjFile* Obj) {
  if (Interrupt == 1) {
    const bool stop = !ConfirmInterrupt || ConfirmInterrupt();
    Interrupt = stop ? 2 : 0;
  }
  if (Interrupt == 2) return false;
  std::string_view stem, ext;
  StemAndExtension(File, stem, ext);
  bool taken = false;
  for (const std::string& e : FExts) taken = taken || IsExtension(ext, e);
  if (!taken) return true;
  ++NumOK;
  if (OnCounts) OnCounts();
  if (OnFile) OnFile(File);
  tVidFileRec rec;
  if (const int code = ParseName(std::string(stem), rec)) {
    Record(rec, File, code);
  } else if (Mode == vfmImport && Vid && Obj) {
    tVidFileRec existing;
    const bool found = FindRow(*Vid, rec, rec.ProvideDate, existing);
    if (found) rec.Idt = existing.Idt;
    bool created = false;
    TVidLapDir before;
    if (MakeSureLapObject(rec, *Obj, File, created, before)) {
      if (!StoreFilm(rec, File)) {
        UndoLapObject(rec, *Obj, created, before);
        Record(rec, File, vrcFilmStore);
      } else {
        if (Params.Cal) ReadCalibration(rec, File);
        const std::string was = fs::path(existing.ReferVideo).filename().string();
        const std::string now = fs::path(File).filename().string();
        if (found && was.size() > 2 && now.size() > 2 && !SameText(was.substr(0, 2), now.substr(0, 2))) {
          // Another source's film of the same lap, direction, lane and day is kept beside it.
          do {
            rec.ProvideDate += OneMinute;
          } while (RowExists(*Vid, rec, rec.ProvideDate));
          rec.History.CreationTime = rec.ProvideDate;
        }
        if (rec.LayerType == ltRdn) {
          if (TLayerRdn* rdn = FillRdnLayer()) {
            rec.RoadLapName = rdn->RoadlapName(rec.RoadLap, false);
            rec.RoadNumber = rdn->RoadlapRec(rec.RoadLap).RoadNumber;
          }
        } else if (const Ref<ILayerStn> stn = FillStnLayer()) {
          rec.StreetLapName = stn->StreetLapName(rec.StreetLap);
          rec.StreetNumber = stn->StreetNumber(rec.StreetLap);
          rec.StreetName = stn->StreetName(rec.StreetNumber);
        }
        const bool written =
            rec.LayerType == ltRdn
                ? Vid->RecordWrite(rec.RoadLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, rec, true)
                : Vid->RecordWrite(rec.StreetLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, rec, true);
        if (!written) {
          UndoLapObject(rec, *Obj, created, before);
          Record(rec, File, vrcRecordWrite);
        }
      }
    }
  }
  if (ProcessMessages) ProcessMessages();
  return true;
}

void TVidBatchFill::Walk(TVidFillMode Mode, IVidFile* Vid, IVidObjFile* Obj) {
  NumCal = NumOK = NumErr = 0;
  Interrupt = 0;
  Rejected.clear();
  FExts = Extensions();
  std::vector<std::string> files;
  std::error_code ec;
  // The films in a fixed order (names within a folder sorted), so that a film of the same source
  // replaces the one read before it whatever order the file system lists them in.
  if (Params.Sub) {
    for (fs::recursive_directory_iterator it(Params.Path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
  } else {
    for (fs::directory_iterator it(Params.Path, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& f : files)
    if (!Step(f, Mode, Vid, Obj)) break;
}

bool VidFillManager(TVidBatchFill& Fill, const std::string& Database, const std::string& Manager,
                    const std::string& Description, std::string& Error, int& RecordCount) {
  Error.clear();
  RecordCount = 0;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = JivErrorText(TJivError(jivNotImplemented));
    return false;
  }
  TJivError error;
  const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
  const Ref<IVidFile> vid = TVidFile::Open(session, Database, Manager, Description, error, false);
  if (!vid) {
    Error = JivErrorText(error);
    return false;
  }
  const Ref<IVidObjFile> obj = TVidObjFile::Open(Database, Manager + VidObjSuffix, false, error, false);
  if (!obj) {
    vid->Close();
    Error = JivErrorText(error);
    return false;
  }
  Ref<IjivDatabase> db;
  try {
    db = session ? session->DatabaseOpen(Database) : nullptr;
  } catch (...) {
    db = nullptr;
  }
  // One transaction holds the emptying, the lap objects and every row: a run that fails leaves
  // the manager as it was.
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  if (db && !own && !db->TransactionInProgress()) {
    vid->Close();
    obj->Close();
    Error = JivErrorText(TJivError(jivError));
    return false;
  }
  bool ok = true;
  try {
    if (Fill.Params.Clear) {
      if (!vid->Clear()) {
        Error = "Chyba vyprázdnění souboru správce !";
        ok = false;
      } else if (!obj->DeleteDroObjects()) {
        Error = "Chyba vyprázdnění grafického souboru !";
        ok = false;
      } else {
        obj->ObjectDelete(TGrfIdt::Make(129, 0, 0, 0));
        Fill.LapDirs.clear();
      }
    } else {
      Fill.FillLapDirs(*obj);
    }
    if (ok) Fill.Walk(vfmImport, vid.get(), obj.get());
  } catch (...) {
    Error = JivErrorText(TJivFile::ErrorOfException(std::current_exception()));
    WriteLogFmt(mtWrn, "Naplnění správce %s selhalo (%s)", Manager, Error);
    ok = false;
  }
  if (own) {
    if (ok && db->TransactionCommit()) {
    } else {
      db->TransactionRollback();
      if (ok) Error = JivErrorText(TJivError(jivError));
      ok = false;
    }
  }
  if (ok) RecordCount = vid->VidRecordCount();
  vid->Close();
  obj->Close();
  return ok;
}

std::vector<std::vector<std::string>> VidRejectedRows(const std::vector<TVidRejected>& Rejected) {
  std::vector<std::vector<std::string>> rows;
  for (const TVidRejected& r : Rejected) {
    std::string lap = "--", net = "--", dir = "--", date = "??";
    if (r.Rec.LayerType == ltStn) {
      lap = std::to_string(r.Rec.StreetLap.Crossing1) + " - " + std::to_string(r.Rec.StreetLap.Crossing2);
      net = "uliční";
    } else if (r.Rec.LayerType == ltRdn) {
      lap = RoadLapToStr(r.Rec.RoadLap);
      net = "silniční";
    }
    if (r.Code == vrcDate) dir = r.Rec.VideoDirect == vdBack ? "proti směru úseku" : "ve směru úseku";
    if (r.Rec.History.CreationTime != 0) {
      int y = 0, m = 0, d = 0;
      DecodeDate(r.Rec.History.CreationTime, y, m, d);
      date = (d < 10 ? "0" : "") + std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y);
    }
    rows.push_back({r.Rec.ReferVideo, VidRejectText(r.Code), lap, net, dir, date});
  }
  return rows;
}

}  // namespace korvi
