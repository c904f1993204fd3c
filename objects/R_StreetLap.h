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
