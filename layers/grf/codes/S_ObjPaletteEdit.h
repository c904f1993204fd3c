#pragma once
// Editing the colour palette of one drawing store: the palette stream of a pile table (the map
// base and the construction actions) or the palette object of a graphic file. The run around the
// user's editing holds the palette object's lock from before loading until the end, writes only
// on OK, and after a graphic file's palette changed offers to recolour the file's objects and
// definitions so that they keep the colours they had under the old palette (objects store palette
// indices; each one gets the entry of the new palette nearest to its old colour).

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "dbaccess/T_JIV.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/nonvisual/T_ObjPalette.h"

namespace korvi {

class ILockMgr;
class IGrfFile;

// The identity of a file's palette object (130/0/0/0).
TGrfIdt PaletteIdt();

struct TPaletteRun {
  TLayerType LayerType = ltGrf;
  std::string Database, Password, Table;
  Ref<ILockMgr> Locks;
  // The user's editing of the working copy; false: cancelled.
  std::function<bool(const Ref<INVPalette>& Work)> Edit;
  // The questions (a graphic file without a palette; the recolouring); unset: no.
  std::function<bool(const std::string& Question)> AskCreate;
  std::function<bool(const std::string& Question)> AskRecolour;
  // The graphic-object cache: the file's palette definition refreshed after the write, and the
  // whole cache emptied after a recolouring. May be unset.
  std::function<void(const std::string& Database, const std::string& Table)> UpdateDefinition;
  std::function<void()> EmptyCache;
};

// The editor's run: true when the user confirmed with OK (also when the write then failed, which
// is reported), false when the lock is refused, the store does not open, no palette is wanted or
// the editor is cancelled.
bool ExecutePalette(const TPaletteRun& Run);

// "Upravit barvy objektů (1 234) a definic (5) tak,<br> aby vypadaly stejně jako podle původní palety?"
std::string RecolourQuestion(int Objects, int Definitions);

struct TRecolourCount {
  int Read = 0;     // objects read
  int Changed = 0;  // objects whose colours changed and were written back
  int Failed = 0;   // objects whose write failed (each one a line of the progress log)
};
// Every drawable object (kinds 1 to 9) and every point, line and hatch definition (134 to 136) of
// the file takes, for each of its colours, the entry of New nearest to the colour it had in Old;
// the objects that changed are written back. Under the progress "Korekce barev".
TRecolourCount RecolourGrfFile(const Ref<IGrfFile>& File, const TPalette& Old, const TPalette& New);

}  // namespace korvi
