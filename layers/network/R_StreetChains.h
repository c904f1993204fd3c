#pragma once
// The order of a street's crossings along the street: its laps ordered into chains of laps that
// share crossings, each lap turned to follow the one before, and the crossings read off in that
// order (the list of crossings of one street).

#include <cstdint>
#include <vector>

#include "base/T_SharedRecords.h"

namespace korvi {

// From three laps on: chains one after another, each starting at a lap with a free end (a
// crossing no other remaining lap has); a closed ring starts at its lap first in key order. Each
// lap is taken exactly once. One or two laps keep their order.
void OrderLapsIntoChains(std::vector<TStreetLap>& Laps);
// From two laps on: a chain's first lap is turned when its second crossing is no end of the next
// lap, every other lap when its first crossing is not the previous lap's second.
void OrientLaps(std::vector<TStreetLap>& Laps);
// The crossings of the laps, ordered and oriented as above, each once, in the order met.
std::vector<std::int32_t> StreetCrossingNumbers(std::vector<TStreetLap> Laps);

}  // namespace korvi
