#pragma once
// What the administration of application files reaches of the vector layer and of the program.
// The layer's action module sets the hooks (the library stands below the layer itself); the tests
// set them over the real layer. A hook left empty makes what needs it refuse, or stay hidden.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace korvi {

struct TGrfAdminHooks {
  std::function<Ref<ILayerGrfApp>()> Layer;
  // The layer's creation of a new file with its levels (of the sections), palette and link table;
  // none after the open's message.
  std::function<Ref<IGrfFile>(const std::string& TableName, const std::string& Password,
                              const std::vector<std::string>& LevelSections)>
      CreateFile;
  // The layer's check of a new file's name: false with the reason.
  std::function<bool(const std::string& TableName, std::string& Reason)> ValidName;
  // The tables of the layer's database attached to the file, in list order.
  std::function<std::vector<std::string>(const std::string& TableName)> AttachedDatabases;
  // The application-server client's date and size of a table (none: 0).
  std::function<TDateTime(const std::string& Database, const std::string& Table)> TableTime;
  std::function<std::int64_t(const std::string& Database, const std::string& Table)> TableSize;
  // The code changes of one attached file (the stored change file chosen and applied).
  std::function<void(const std::string& TableName)> FileCodeChanges;
  // The editors the attached files dialog opens on one file (database, table, stored password),
  // by their command ("FileAccessMnu", "LevelsMnu", "PaletteMnu", "DefLinkMnu", "ExternalDbMnu",
  // "DocSiteMnu", "DefEditMnu", "FastDeleteMnu") and the file's settings ("A_Cfg"); a command
  // without one stays hidden. True when the editor was confirmed.
  std::map<std::string, std::function<bool(const TJivFullName& Table)>> Editors;
  // Refreshes the program's commands after the attached files dialog closed.
  std::function<void()> RefreshControls;
  // The layer closes the work file and document links it keeps for an operation under way before
  // the table of attached files opens (they would keep a file open that the table renames).
  // Unset: nothing is released.
  std::function<void()> ReleaseTransactionFiles;
  // The layer display tool window is rebuilt and the active-level toolbar reloaded after the
  // table of attached files closed.
  std::function<void()> LayerDisplayChanged;
};
TGrfAdminHooks& GrfAdminHooks();

// The layer of the hooks, or none; its configuration with the list of attached files; its
// application.
Ref<ILayerGrfApp> AdminLayer();
Ref<ILayerGrfCfgEx> AdminLayerCfg();
Ref<IGrfAppInterfaceEx> AdminApp();
// The stored password of an attached file (empty without one).
std::string AdminFilePassword(const std::string& TableName);

}  // namespace korvi
