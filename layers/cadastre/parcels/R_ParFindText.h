#pragma once
// The find toolbar's text of a parcel: an area's name prefix and the number's leading parts.

#include <string>

#include "base/T_ISKN.h"

namespace korvi {

// "<area name prefix> <stem>[/<subdivision>[/<part>]]"; false when the text names no area or no
// stem. A subdivision or part past its field's range is held at the largest it takes.
bool ParseParFindText(const std::string& Text, std::string& Name, TPlotNumber& Number);

}  // namespace korvi
