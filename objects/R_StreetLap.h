#pragma once
// Keys of street laps (the stretch of a street between two numbered crossings), their bundles
// with the street and the global identifier, the label texts of crossing and lap objects, and the
// category of a communication class. No state is kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"

namespace korvi {

struct TStreetLapInfo {
  std::int32_t StreetNumber = 0;
  TStreetLap StreetLap;
  TGrfIdt Idt;
  std::int64_t GID = 0;
};
using TStreetLapsInfo = std::vector<TStreetLapInfo>;

// The stored record of a street lap (the street-lap table's data columns in their order).
struct TStreetLapRec {
  TGrfIdt Idt;  // the lap's line object in the network drawing
  std::int32_t StreetNumber = 0;  // 0: none
  TStreetLap StreetLap;
  std::uint8_t CommunicationClass = 0;  // 0..13
  std::string CommunicationNumber;      // at most 7 characters
  std::int32_t CommunicationType = 0;
  std::uint8_t StreetLapState = 0;
  std::uint8_t FunctionalClass = 0;     // 0..6
  bool StreetInventory = false;         // counts into the street's inventory length
  TRoadLap RoadLap;                     // the road lap it lies on (both 0: none)
  std::int32_t RoadLapOrder = 0;
  bool StatInclude = false;             // counts into the road's stationing
  struct {
    bool Swap = false;                  // counted against the lap's direction
    float Stat1 = 0, Stat2 = 0;
  } Stationing;
  struct TParts {
    std::int32_t LeftSidewalk = 0, Drive = 0, RightSidewalk = 0;
  };
  TParts Provider, Owner;
  float MapLength = 0;
  float Length = 0;  // metres
  float MaxSlope = 0, MinHeight = 0, MaxHeight = 0;
  std::uint8_t TrafficDirection = 0;    // 0 two-way, 1 forward, 2 backward
  float SurfaceRoad = 0, SurfaceWalk = 0;
  std::uint32_t StreetNetType = 0;      // bit n: the street-net type of code n applies
  std::int32_t BuildingType = 0;
  std::int32_t Cadaster = 0, District = 0;
  std::string Comment;
  THistoryRec History;
};

TStreetLap MakeStreetLap(std::int32_t Crossing1, std::int32_t Crossing2);
TStreetLapInfo MakeStreetLapInfo(std::int32_t StreetNumber, const TStreetLap& StreetLap,
                                 std::int64_t GID);
TStreetLapsInfo StreetLapInfoArray(const TStreetLapInfo& Info);
// "12 - 7" gives (12, 7); a text without "-" the null lap; a part that is no number gives 0.
TStreetLap StrToStreetLap(std::string_view Text);
bool StreetLapAssigned(const TStreetLap& Lap);
// Flag 1 takes LabelText, flag 2 appends Number (three decimals at most), flag 4 ExtraText; the
// parts are joined by a carriage return.
std::string CrossingLabelText(int Flags, const std::string& LabelText, double Number,
                              const std::string& ExtraText);
std::string StreetLapLabelText(int Flags, const std::string& LabelText, double Number,
                               const std::string& ExtraText);
// The category of a communication class (its low 7 bits).
std::uint8_t KindGroup(std::uint8_t Class);

}  // namespace korvi
