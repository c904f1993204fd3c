#pragma once
// The creation along the street network (omCreateByStn) as the vector layer's command and the
// mode's toolbar reach it. The mode makes objects like the template from the laps and crossings
// the user clicks, asks the layer to store each (true when stored, otherwise false with the
// reason in LogText) and to delete those the user clicks again; the toolbar writes the options.
// The vector layer's network header includes it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "mapview/I_OperatingMode.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// Where a lap's line is split into objects: not at all, at the borders of city districts,
// cadastral areas or areas of influence. Stored as its integer value.
enum class TSeparationType : std::uint8_t { stNone, stDistrict, stCadaster, stSector };
inline constexpr int SeparationTypeCount = 4;

// What the mode shows: nothing, the object being stored, the objects being deleted.
enum TCreateByStnAction : std::uint8_t { cbsaNone, cbsaInsert, cbsaDelete };

using TCreateByStnInsertObject = std::function<bool(const Ref<IGrfObject>& Obj, std::string& LogText)>;
using TCreateByStnDeleteObjects = std::function<void(const std::vector<TGrfIdt>& Idts)>;

class IOmCreateByStn : public virtual IOperatingMode {
public:
  // The template of the objects the mode makes; the split and deletion dialogs preview their
  // elements through it.
  virtual Ref<IGrfObject> FetchGrfObject() = 0;
  virtual void PutGrfObject(const Ref<IGrfObject>& Value) = 0;
  virtual bool GetStreetAtOnce() = 0;
  virtual void SetStreetAtOnce(bool Value) = 0;
  virtual bool GetInversionStreetLaps() = 0;
  virtual void SetInversionStreetLaps(bool Value) = 0;
  virtual TSeparationType GetSeparationType() = 0;
  virtual void SetSeparationType(TSeparationType Value) = 0;
  // True while more objects of the same click follow the one being stored.
  virtual bool GetPermitSaveToAll() = 0;
  virtual TCreateByStnInsertObject GetOnDatabaseCreation() = 0;
  virtual void PutOnDatabaseCreation(TCreateByStnInsertObject Value) = 0;
  virtual TCreateByStnDeleteObjects FetchOnDeleteObjects() = 0;
  virtual void PutOnDeleteObjects(TCreateByStnDeleteObjects Value) = 0;

  // The names the vector layer sets it up by.
  void SetGrfObject(const Ref<IGrfObject>& Value) { PutGrfObject(Value); }
  void SetOnDatabaseCreation(TCreateByStnInsertObject Value) { PutOnDatabaseCreation(std::move(Value)); }
  void SetOnDeleteObjects(TCreateByStnDeleteObjects Value) { PutOnDeleteObjects(std::move(Value)); }
};

}  // namespace korvi
