#pragma once
// The import of another video manager into the active one: every row of the source with its film
// and calibration, and the lap objects of the source's graphic file. The managers are numbered
// apart (each fill on its own machine counts its lap objects from 1), so an identity the target
// already holds for another lap is given a new number, and every row of that source object
// follows it.

#include <string>
#include <vector>

#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"

namespace korvi {

struct TVidMergeResult {
  // Some row and its object were written.
  bool Imported = false;
  int Rows = 0;
  int Renumbered = 0;
  // The lines of the progress log: rows without their object, failed writes.
  std::vector<std::string> Log;
};

// Copies the source's rows into the target (rows whose key the target holds only with
// Overwrite). Runs in one transaction on the target's database: an exception rolls everything
// back and is passed on. The progress offers the interruption, which keeps the rows before it.
TVidMergeResult VidMergeManagers(IVidFile& Source, IVidObjFile& SourceObj, IVidFile& Target, IVidObjFile& TargetObj,
                                 bool Overwrite);

}  // namespace korvi
