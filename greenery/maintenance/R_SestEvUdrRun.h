#pragma once
// Compiling the maintenance records: for every chosen maintenance area and every operation planned
// for it, the passport objects of the operation's level inside the area's surfaces are counted and
// measured, priced with the operation's price and written as one row with the calendar of the
// operation's terms. The walk reads tables the caller opened, so that the dialog, the transfer of
// performed maintenance and the tests share it.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "economics/T_WCE.h"
#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/T_SestEvUdr.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class IGrfFile;
class ISEUFile;
class IUdrzbaFile;
class IUdrzbaOpFile;
struct TUdrzbaOpRec;
struct TSEURec;

// The tables a compilation reads: the work file's passport objects, the maintenance file's
// surfaces, its areas and their operations.
struct TSEUSources {
  IGrfFile* Work = nullptr;
  IGrfFile* Surfaces = nullptr;
  IUdrzbaFile* Areas = nullptr;
  IUdrzbaOpFile* Ops = nullptr;
};

struct TSEUCompileParams {
  TSEUVolby Volby;
  // Every area, or only those of Oblasti.
  bool VsechnyOblasti = true;
  std::set<std::int32_t> Oblasti;
  // The application's level sets: the levels maintained, those whose objects carry attribute data
  // for the events and those measured by slope classes.
  TLevelSet MaintenanceLevels;
  TLevelSet WCEDataLevels;
  TLevelSet SlopeQuantityLevels;
  // Whether the level has its attribute database in the work file (none: its operations give no
  // row).
  std::function<bool(std::uint16_t Level)> HasDatabase;
  // The object's code values and slope-class quantities from its attribute record; false when it
  // has none.
  std::function<bool(const Ref<IGrfObject>& Obj, tWCE_ValuesCodebook& Values, TWCE_CountUnitsMeasure& Slopes)>
      ObjectData;
  // The selection's objects of the kind and level meeting the rectangle, instead of the work
  // file's (only with the selected-objects condition).
  std::function<TReadResult(std::uint8_t Kind, std::uint16_t Level, const TMapRectF& Rect, const TGrfReadProc& Proc)>
      ReadSelected;
};

enum TSEUCompileEnd : std::uint8_t {
  seDone,         // every area walked
  seInterrupted,  // the user stopped it ("Přerušeno uživatelem")
  seFailed,       // a read failed ("Přerušeno .... "): the rows so far are not the whole report
};

// One operation's passport objects in one area: those accepted, their measure and their slope-class
// sums. A passport object inside several surfaces of the area counts once.
struct TSEUOperationSums {
  std::int32_t Pocet = 0;
  double Mira = 0;
  TWCE_CountUnitsMeasure Svazitost{};
};

// The measure of a passport object: 1 for a point, the length of a line, the size of an area or a
// group, 1 for any other kind.
double SEUObjectMeasure(const Ref<IGrfObject>& Obj);

// The row of an operation with its sums (none accepted: no row).
bool SEUComposeRow(const TUdrzbaOpRec& Op, const TTerminyArr& Terms, std::uint16_t Cetnost, const TSEUVolby& Volby,
                   const TSEUOperationSums& Sums, bool SlopeLevel, TSEURec& Row);

// What a walk over the areas' operations and their passport objects does with them: whether an
// operation takes part (and its frequency), each accepted object, and the end of an operation.
class TUdrzbaWalk {
public:
  virtual ~TUdrzbaWalk() = default;
  virtual bool Operation(const TUdrzbaOpRec& Op, const TTerminyArr& Terms, std::uint16_t& Cetnost) = 0;
  virtual void Object(const TUdrzbaOpRec& Op, const Ref<IGrfObject>& Obj, double Measure,
                      const TWCE_CountUnitsMeasure& Slopes) {}
  virtual void OperationEnd(const TUdrzbaOpRec& Op, const TTerminyArr& Terms, std::uint16_t Cetnost,
                            const TSEUOperationSums& Sums, bool SlopeLevel) {}
};

// The walk the compilation and the transfer of performed maintenance share: areas in the order of
// their numbers (only the chosen ones without VsechnyOblasti), the operations of maintained levels,
// the objects of the operation's level and kind inside the area's surfaces (or in the selection),
// those of a price bound to a code value only with that value. Interrupted through the shared
// progress, stepped once an area.
TSEUCompileEnd UdrzbaTraverse(const TSEUCompileParams& Params, const TSEUSources& Sources, TUdrzbaWalk& Walk,
                              std::vector<std::string>& Log);

// Writes the rows into Target (already empty) and the walk's lines into Log.
TSEUCompileEnd SEUCompile(const TSEUCompileParams& Params, const TSEUSources& Sources, ISEUFile& Target,
                          std::vector<std::string>& Log);

}  // namespace korvi
