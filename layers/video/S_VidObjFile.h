#pragma once
// The graphic file of a manager ("<manager>_OBJ"): one line per lap with video, its stores holding
// the lap key (a road lap's junctions negated) and its application data "VIDEODIRECT" the
// directions with video. A new file gets its palette and its level; the link to the definition
// file "VIDEO_DEF" is added once that file exists in the database.

#include <string>

#include "layers/grf/S_GRFFile.h"

namespace korvi {

using IVidObjFile = IGrfFile;

constexpr const char* VidObjSuffix = "_OBJ";
constexpr const char* VidDefTable = "VIDEO_DEF";
constexpr const char* VidDefLink = "VIDEO";
constexpr const char* VidLevelName = "Uliční úseky s videopasportem";
constexpr const char* VideoDirectData = "VIDEODIRECT";

// The session of the local engine, in which a table chosen by its folder is opened: the default
// session when it is a local one, else another local session, else one added as "local". Empty
// without a database manager.
std::string VidLocalSessionName();
// The session Name when the database manager has it, else VidLocalSessionName(): the program
// carries no session "local" of its own unless something added one.
std::string VidFolderSession(const std::string& Name);

class TVidObjFile {
public:
  // Database names the video database (or, with LocalSession, a folder of the local engine). Error is
  // jivNotImplemented when the registry lacks the database manager or the server's client.
  static Ref<IVidObjFile> Open(const std::string& Database, const std::string& Table, bool CanCreate,
                               TJivError& Error, bool LocalSession);
};

}  // namespace korvi
