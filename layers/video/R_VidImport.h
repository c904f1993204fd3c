#pragma once
// The batch fill of a video manager: a folder of films named by lap, date and lane walked, each
// film's lap found in the street or the road network, the lap's line made sure of in the
// manager's graphic file, and one row written per film with the film stored as chosen and the
// calibration file beside it read. The same walk only tests the names, or finds the films whose
// laps do not exist. The dialog (Ed_VidImport) drives it; the run is kept apart from the dialog so
// that the tests and the benchmarks run it as it stands.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "layers/video/R_VidImportName.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"

namespace korvi {

enum TVidFillMode : int { vfmImport = 0, vfmTest = 1, vfmDelete = 2 };

// A film not taken: the row built from its name so far (ReferVideo its full path) and why.
struct TVidRejected {
  tVidFileRec Rec;
  int Code = vrcNone;
};

// A lap object of the graphic file as the fill holds it.
struct TVidLapDir {
  TGrfIdt Idt;
  tVideoDirects Dirs;
};

class TVidBatchFill {
public:
  TVidImportParams Params;
  // The network the films are tied to (ltStn or ltRdn).
  TLayerType Net = ltStn;
  // The session whose databases are folders, for the calibration files beside the films; empty:
  // VidLocalSessionName() (S_VidObjFile.h).
  std::string CalSession;

  // The file in work (for the status bar), the counters after each change, and the throttled
  // message processing after each film taken. All may be empty.
  std::function<void(const std::string& File)> OnFile;
  std::function<void()> OnCounts;
  std::function<void()> ProcessMessages;
  // Asked when an interruption was requested: true stops the walk.
  std::function<bool()> ConfirmInterrupt;
  // 0 none, 1 asked by the user, 2 confirmed.
  int Interrupt = 0;

  int NumCal = 0, NumOK = 0, NumErr = 0;
  std::vector<TVidRejected> Rejected;
  std::map<std::pair<std::int32_t, std::int32_t>, TVidLapDir> LapDirs;

  // The extensions of Params (empty when the entry is invalid).
  std::vector<std::string> Extensions() const { return VidImportExtensions(Params.Ext); }
  // The lap objects of the network chosen, read from the graphic file.
  void FillLapDirs(IVidObjFile& Obj);
  // Walks the folder. Vid and Obj are used in vfmImport only; the rejected films are in Rejected.
  void Walk(TVidFillMode Mode, IVidFile* Vid, IVidObjFile* Obj);
  // The name's row for the network (vrcNone or a code 1 to 4).
  int ParseName(const std::string& Name, tVidFileRec& Rec);

private:
  // False when the walk is to stop.
  bool Step(const std::string& File, TVidFillMode Mode, IVidFile* Vid, IVidObjFile* Obj);
  void Record(const tVidFileRec& Rec, const std::string& File, int Code);
  bool MakeSureLapObject(tVidFileRec& Rec, IVidObjFile& Obj, const std::string& File, bool& Created,
                         TVidLapDir& Before);
  void UndoLapObject(const tVidFileRec& Rec, IVidObjFile& Obj, bool Created, const TVidLapDir& Before);
  bool StoreFilm(tVidFileRec& Rec, const std::string& File);
  void ReadCalibration(tVidFileRec& Rec, const std::string& File);
  std::vector<std::string> FExts;
};

// The whole fill of a manager of the video database (the database's default session): the
// tables opened, emptied when asked, the walk in one transaction, the row count. A failure before
// the walk is Error's text; an exception within it rolls everything back, the emptying too.
// False with Error when the fill failed; RecordCount is the table's rows after it.
bool VidFillManager(TVidBatchFill& Fill, const std::string& Database, const std::string& Manager,
                    const std::string& Description, std::string& Error, int& RecordCount);

// The lines of the report of rejected films: the table rows of "Soubor", "Popis chyby", "Úsek",
// "Síť", "Směr", "Datum", each cell as text.
std::vector<std::vector<std::string>> VidRejectedRows(const std::vector<TVidRejected>& Rejected);

}  // namespace korvi
