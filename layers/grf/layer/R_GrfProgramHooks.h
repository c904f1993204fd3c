#pragma once
// What the vector layer gives the program's other parts once it is in the program: the kernel's
// cache commands and the count of graphic objects on the clipboard, the editors of the link tables
// in the table of attached files, the private style table the layer's commands move the users'
// own styles into, and the synchronisation test of the active file. The layer's log-in
// (R_GrfModule) calls these.

#include <string>

#include "shell/gui/R_KernelReports.h"

namespace korvi {

class IGrfObjectCache;
class TMapGUI;
struct TGrfAdminHooks;
struct TLayerGrfActionHooks;

// The counters of the cache's report "Využití vyrovnávací paměti" (shell/gui/R_KernelReports).
TGrfCacheCounters GrfCacheCountersOf(IGrfObjectCache& Cache);

// The map objects on the clipboard in the object lists' own format; 0 when it holds none or they
// cannot be read.
int ClipboardObjectCount();

// The kernel's module of that GUI manager (made before the layer's commands, whose module calls
// this) gets the graphic objects' cache commands and the clipboard count before any module builds
// its menu.
void SetGrfKernelHooks(TMapGUI& Gui);

// The definition files and the external databases of one attached file, in the link tables window,
// and its palette in the palette editor.
void SetGrfLinkTableEditors(TGrfAdminHooks& Hooks);

// The layer's commands: the private style table opened (made when missing) for the users' own
// styles, and the synchronisation test of the active file.
void SetGrfProgramActionHooks(TLayerGrfActionHooks& Hooks);

// Opens the graphic file Table of Database without a password, made when missing; false with the
// database layer's text of the error.
bool OpenGrfStyleTable(const std::string& Database, const std::string& Table, std::string& Error);

}  // namespace korvi
