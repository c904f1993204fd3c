#pragma once
// What the road network shares: its tables' names, the road classes and junction characters with
// their signs (the names of their display sections) and captions, the records of junctions and
// roads, the search answer of a road lap, and what the road tables ask of the road network layer
// and of the street network layer for their display values.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/T_StreetNet.h"
#include "rtl/Interfaces.h"

namespace korvi {

inline constexpr const char* RoadTableName = "RoadNet_Roa";
inline constexpr const char* RoadLapTableName = "RoadNet_Lap";
inline constexpr const char* JunctionTableName = "RoadNet_Jun";
inline constexpr const char* RoadObjTableName = "RoadNet_Obj";
inline constexpr const char* RoadPileTableName = "RoadNet_Pile";
inline constexpr const char* RoadNetDocTableName = "RoadNet_Doc";

inline constexpr int RoadClassCount = rcMotorWay3 + 1;

enum TJunctionCharacter : std::uint8_t {
  jcUnknown, jcLevelCrossing, jcLevelNocross, jsFlyowerCrossing, jsFlyowerNocossing, jcOver, jcFerry,
  jcUnbuild, jcMilitary, jcStateBorder, jcSplit, jcUnicity, jcChange, jcOther, jcBorder
};
inline constexpr int JunctionCharacterCount = jcBorder + 1;

enum TRoadLengthType : std::uint8_t { rlStationing, rlTotal, rlMap };

extern const std::array<const char*, RoadClassCount> RoadClassSigns;
extern const std::array<const char*, RoadClassCount> RoadClassCaptions;
extern const std::array<const char*, JunctionCharacterCount> JunctionCharacterSigns;
extern const std::array<const char*, JunctionCharacterCount> JunctionCharacterCaptions;

// A lap found by a search of the road network; a junction alone is the lap (0, junction).
struct TRoadLapInfo {
  std::string RoadNumber;
  TRoadClass RoadClass = rcUnknown;
  TRoadLap RoadLap;
  TGrfIdt Idt;
};
using TRoadLapsInfo = std::vector<TRoadLapInfo>;

struct TJunctionRec {
  TGrfIdt Idt;
  std::int32_t JunctionNumber = 0;
  TJunctionCharacter JunctionCharacter = jcUnknown;
  std::string JunctionNumRD;  // the node's number in the road databank, at most 10 characters stored
  std::string MainRoadNumber;    // at most 7
  std::string SecondRoadNumber;  // at most 7
  std::string Comment;
  THistoryRec History;
};

struct TRoadRec {
  std::string RoadNumber;  // at most 7
  TRoadClass RoadClass = rcUnknown;
  std::string Comment;
  THistoryRec History;
};

// What the road tables ask of the road network layer (kind ltRdn) for their display values.
class ILayerRdnTexts : public virtual IInterface {
public:
  // The name of the road that crosses RoadNumber at the junction ("uzel 12" when none).
  virtual std::string TailName(const std::string& RoadNumber, std::int32_t JunctionNumber) = 0;
  // Metres.
  virtual double RoadLength(const std::string& RoadNumber, TRoadLengthType LengthType) = 0;
  // Whether the layer has the network's drawing (its object table).
  virtual bool ExistsObjFile() { return false; }
};

// What the road lap table asks of the street network layer: the length of the street laps that
// make up a road lap, in metres.
class ILayerStnRoadLapLength : public virtual IInterface {
public:
  virtual double RoadLapLength(const TRoadLap& RoadLap, TStreetLengthType LengthType) = 0;
};

// The layers' services, none while the layer (or the service) is absent.
Ref<ILayerRdnTexts> RdnLayerTexts();
Ref<ILayerStnRoadLapLength> StnRoadLapLength();

// The caption of a stored code; a code past the list shows its number.
std::string RoadClassCaption(unsigned RoadClass);
std::string JunctionCharacterCaption(unsigned JunctionCharacter);

// A metre count rounded to whole metres, halves to the even number.
double RoundMetres(double Value);

}  // namespace korvi
