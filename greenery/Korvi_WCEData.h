#pragma once
// What the greenery application declares to the asset economics and the maintenance when the
// asset-events module (application module 7) is enabled: the levels whose objects carry operating
// and capital events, those priced by slope class, the planted levels that take part in
// maintenance, the levels the event and maintenance dialogs offer, and the code books that select
// a level's price. The asset economics owns these structures; until it is in the program they live
// here in the least form its readers need, and stay empty while the module is off.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "economics/T_WCE.h"

namespace korvi {

// A set of level numbers 0 to 255; a level above 255 is never in it.
using TLevelSet = std::bitset<256>;
inline bool LevelInSet(const TLevelSet& Set, std::uint32_t Level) { return Level < 256 && Set.test(Level); }

struct tWCE_LevelRec {
  std::uint16_t Number = 0;
  std::string Name;
  friend bool operator==(const tWCE_LevelRec&, const tWCE_LevelRec&) = default;
};

// The code books whose values select a price of the level, in order.
struct tWCE_LinkageCodebookRec {
  std::uint16_t Level = 0;
  std::vector<std::string> CodeBookNames;
};

// An object's code values, position i belonging to the i-th code book of its level's linkage.
using tWCE_ValuesCodebook = std::array<std::int32_t, 4>;

// The asset economics' structures.
extern TLevelSet WCELevels;
extern TLevelSet WCESlopePriceLevels;
extern std::vector<tWCE_LevelRec> WCELevelTable;
extern std::vector<tWCE_LinkageCodebookRec> WCELinkageTable;
// The maintenance's: the planted levels and the levels its operation dialog offers.
extern TLevelSet UdrzbaLevels;
extern std::vector<tWCE_LevelRec> UdrzbaLevelTable;

}  // namespace korvi
