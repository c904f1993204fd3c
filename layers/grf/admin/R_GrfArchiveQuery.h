#pragma once
// The query of the change archive for the actions that touched given objects of one application
// file: the file's table is matched exactly, its attached tables by the file's name and "_"; the
// objects by their identities, each once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "objects/T_GrfObject.h"
#include "ui/R_Msg.h"

namespace korvi {

// "((Kind=..)and(Specif=..)and(Level=..)and(Number=..))" for each identity, joined by "or"; an
// identity given twice stands once.
std::string GrfArchiveIdtFilter(const std::vector<TGrfIdt>& Idts);
// The table condition: the name itself, or the name, "_" and anything. The name is a literal:
// apostrophes are doubled and the pattern's own characters escaped, so no name widens the match
// or leaves the literal.
std::string GrfArchiveTableCondition(const std::string& TableName);
// "SELECT GroupId FROM Archive_Db WHERE (...) GROUP BY GroupId".
std::string GrfArchiveQuery(const std::string& TableName, const std::vector<TGrfIdt>& Idts);
// Runs the query in the default session on the work database: false when it failed (no result);
// otherwise the action numbers, ascending.
bool GrfArchiveGroupIds(const std::string& Database, const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                        std::vector<std::int32_t>& GroupIds);

class ILayerGrfApp;

// What the archive command reaches besides the layer: the work objects, whether a map window is
// active, the archive's action browser, and its boxes and progress warnings (the message boxes and
// the progress unless replaced).
struct TGrfArchiveRun {
  std::function<void(const TGrfReadProc& Proc)> WorkObjects;
  std::function<bool()> ActiveWindow;
  std::function<void(const std::string& Database, const std::string& TableName, const std::string& Filter,
                     const std::string& Caption)>
      Browser;
  std::function<void(TAniDialogType Kind, const std::string& Text)> Message;
  std::function<void(const std::string& Text)> ProgressWarning;
};

// The archived actions that touched the work objects (and the identities they had before): the
// application's consent, the work file, the identities collected once each, the query, and the
// action browser filtered to the actions found.
void GrfArchiveExecute(ILayerGrfApp& Layer, TGrfArchiveRun Run);

}  // namespace korvi
