#pragma once
// The linking of the parcel drawing with the cadastre register: every parcel area of "Plot_Obj"
// is matched with its register parcel of "PAR" (by the register id it carries, else by its
// number and numbering kind), and the object's number is written into the parcel's "ID_ENT".
// The register's lists show a parcel on the map through that link, and trust the links only
// while "PAR"'s "GRF-INFO" holds the drawing's present change time: the run stores that time
// only after it went through every object and wrote every link it found, so an interrupted or
// failed run is never taken as current.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_ISKN.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class TLayerPar;

// What a linking run ended with.
struct TParConnectResult {
  enum TStage {
    csOpen,    // "PAR" did not open: nothing was done
    csMark,    // "PAR" takes no write: nothing was done
    csClear,   // the old links could not be cleared: nothing was read
    csRead,    // the objects were read (Read says how it ended)
  };
  TStage Stage = csOpen;
  std::string Error;             // the failure's text (open, mark, clear, stamp)
  TReadResult Read = lrError;    // of the reading of the parcel objects
  std::uint32_t Red = 0;         // parcel area objects read
  std::uint32_t Rep = 0;         // register records linked
  std::uint32_t Failed = 0;      // links found that could not be written
  bool Stamped = false;          // "GRF-INFO" now holds the drawing's time: the links are current
};

// The parcel key of a number and a numbering kind: the area code, the stem in 8 digits, the
// subdivision in 5 and the part in 3, then the kind.
std::string ParConnectKey(const tPlotID& Plot, std::uint8_t Kind);

class TParConnect {
public:
  // Runs the linking over the layer's "Plot_Obj" and the register's "PAR" in its database.
  // DrawingTime gives the present change time of "Plot_Pile" (0 without the drawing table).
  TParConnectResult Run(TLayerPar& Layer, TProgressMode Mode, const std::function<TDateTime()>& DrawingTime);
  // Called after each object (the tests interrupt a run through it).
  std::function<void(std::uint32_t Red)> AfterObject;

private:
  void ConnectPlotObject(const Ref<IGrfObject>& Obj);
  bool Modify(std::uint32_t Number);

  Ref<IjivDataSource> FDs;
  Ref<IjivTable> FTable;
  std::vector<std::uint8_t> FRec;
  std::set<std::string> FMadePars;
  TParConnectResult FResult;
};

// "Nástroje \ Parcely \ Propojení hranic parcel s informačními daty ...": asks first, runs with
// the shared progress and reports the counts, an interruption or the failure.
void ConnectInfoGr(TLayerPar& Layer);

// The definition points: "Plot_Lst" emptied and refilled with one label per parcel area of
// "Plot_Obj" that has a register id, at an inner point of the area.
struct TParDefPointsResult {
  enum TStage {
    dsOpenPar,  // "PAR" did not open: nothing was done
    dsOpenLst,  // "Plot_Lst" did not open for this run alone: nothing was done
    dsClear,    // "Plot_Lst" could not be emptied: nothing was read
    dsRead,
  };
  TStage Stage = dsOpenPar;
  std::string Error;
  TReadResult Read = lrError;
  std::uint32_t Written = 0;   // labels written
  std::uint32_t Skipped = 0;   // objects without a number, a register id or an inner point
  std::uint32_t Failed = 0;    // labels that could not be written
};
TParDefPointsResult FindDefPoints(TLayerPar& Layer, TProgressMode Mode);
// "Nástroje \ Parcely \ Umístění definičního bodu parcely ...".
void FindingDefPoint(TLayerPar& Layer);

}  // namespace korvi
