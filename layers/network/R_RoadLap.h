#pragma once
// The key of a road lap (the two junctions that bound it), its text form, the text of a road lap's
// exits, and a road number packed into an object identifier. The road network uses the packed
// identifier for the road's composed line object and as the key of the road's document links; it
// recognises identifiers of kind 2 and level 2 as roads. No state is kept.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"

namespace korvi {

// The class of a road, stored as a byte.
enum TRoadClass : std::uint8_t { rcUnknown, rcHighWay, rcSpeedWay, rcMotorWay1, rcMotorWay2, rcMotorWay3 };

// The record of a lap of the road network ("RoadNet_Lap"); RoadLapExitsToStr reads its four exit
// numbers (0 or less: no exit).
struct TRoadLapRec {
  TGrfIdt Idt;
  TRoadLap RoadLap;
  std::string RoadNumber;  // at most 7 characters stored
  std::string RoadChar;    // at most 1
  std::uint8_t RoadDirection = 0;  // TTrafficDirection: 0 both ways, 1 forward, 2 backward
  TRoadClass RoadClass = rcUnknown;
  std::array<std::int16_t, 4> Inter{};
  std::int32_t RoadOrder = 0;  // the lap's place within its road
  bool StatInclude = false;    // whether the lap counts in the road's stationing
  TStationing Stat;
  double MapLength = 0;  // metres
  double Length = 0;     // metres
  std::string Comment;
  THistoryRec History;
};

void RoadLapSet(std::int32_t Junction1, std::int32_t Junction2, TRoadLap& Lap);
bool RoadLapEqual(const TRoadLap& Lap, const TRoadLap& Other);
// "12 - 7".
std::string RoadLapToStr(const TRoadLap& Lap);
// The parts before and after the first "-", trimmed, as integers (0 when a part is no number); the
// empty road lap when the text has no "-".
TRoadLap StrToRoadLap(std::string_view Text);
bool RoadLapIsEmpty(const TRoadLap& Lap);
bool RoadLapAssigned(const TRoadLap& Lap);
// "E3, E12" for the exits (3, 0, -1, 12); empty when no exit is positive.
std::string RoadLapExitsToStr(const TRoadLapRec& Rec);

// The road number's first 7 characters in the ANSI code page (Windows-1250: one byte each, "?" for
// a character it lacks) behind a length byte, 8 bytes in all, as Specif and Number (little-endian)
// of an identifier of kind 2 and level 2.
TGrfIdt RoadNumberToIdt(std::string_view RoadNumber);
// The number back from Specif and Number; Kind and Level are not looked at. A length byte above 7
// (an identifier not made by RoadNumberToIdt) reads the 7 bytes there are.
std::string IdtToRoadNumber(const TGrfIdt& Idt);

}  // namespace korvi
