#pragma once
// The playable films of a lap's rows: a reference names a file in the video folder, a film held
// in the table is copied into the temporary folder for the time of playing.

#include <string>

#include "layers/video/R_VidViewer.h"
#include "layers/video/T_LayerVid.h"

namespace korvi {

// The folder that references name their films in: "video" in the local data folder.
std::string VideoFolder();
// The path a reference stands for: a relative one below Folder, an absolute one as it is; "" when
// the path would leave Folder (a "..", an empty part, an absolute path elsewhere).
std::string VideoReferencePath(const std::string& Reference, const std::string& Folder);
// The films of Rows in order; a row whose film cannot be reached (a reference outside the
// folder, a BLOB that cannot be copied, a type that is not a video type) is left out.
TVideoCollection BuildVideoCollection(const tVidFileRecs& Rows, const std::string& Folder,
                                      const std::string& TempFolder);

}  // namespace korvi
