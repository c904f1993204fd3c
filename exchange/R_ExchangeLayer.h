#pragma once
// What the exchanges ask of the vector layer and its application interface: whether a file is
// the layer's active file, the layer's selection, the action brackets of a run and the
// permission of an action on a level of a file. The program's answers come from the vector layer
// of the central registry; tests hand a controller or a wizard their own.

#include <cstdint>
#include <functional>
#include <string>

#include "layers/grf/I_SelectFile.h"
#include "objects/T_GrfObject.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

struct TExchangeLayer {
  // True when the layer's active file is that database and table (compared exactly).
  std::function<bool(const std::string& Database, const std::string& Table)> IsActiveFile;
  // The layer's selection, bound to the active file; none without one.
  std::function<Ref<ISelectFile>()> SelectFile;
  std::function<void(TDBAction Action)> BeginAction;
  std::function<void(TDBAction Action)> EndAction;
  // The application permits the action on the level and the file's access rules grant it.
  std::function<bool(TDBAction Action, std::uint16_t Level, const std::string& TableName)> LevelActionPermitted;
  // The application's word on an object an import brings in: AcceptObject, DbAdmin (which may
  // replace the object) and AcceptChanges in turn; the first refusal gives its text in Why. An
  // import without it accepts every object.
  std::function<bool(TDBAction Action, Ref<IGrfObject>& Obj, std::string& Why)> AcceptImport;
  // The application's short name of a level (empty when it has none).
  std::function<std::string(std::uint16_t Level)> LevelShortName;
};

// The vector layer of the registry in the thread's slot, asked anew at every call: without a
// layer no file is active, there is no selection, the brackets do nothing and no level is
// permitted.
TExchangeLayer VectorLayerExchange();

}  // namespace korvi
