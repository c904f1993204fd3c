#pragma once
// The texts of the application data in which the connections to the networks travel between the
// modes, the vector layer and the application ("StreetNumber", "Crossing1", "Crossing2", "GID",
// "AddressId", "StnDist"), written and read in one place. They may come from objects of other
// programs: every reader refuses what is not wholly its number.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "layers/grf/I_NetworkLayers.h"

namespace korvi {

class IGrfObject;

// --- the texts of the application data ------------------------------------------------------------

// A decimal number ("StnDist", "Width", "Dist"): false for an empty or damaged text, a text with
// more than the number, or a value that is not finite; Value is then untouched. Written with ".",
// read with "." or "," (texts of older versions carry the comma).
bool AppDataFloat(const std::string& Text, double& Value);
// The shortest text that reads back to the same number, with ".".
std::string AppDataFloatText(double Value);
// A whole decimal number (an optional "-", digits) that fits its type; false otherwise, Value
// untouched. No blanks and no other bases: the program writes none.
bool AppDataInt(const std::string& Text, std::int32_t& Value);
bool AppDataInt64(const std::string& Text, std::int64_t& Value);

// The street place an object carries in "StreetNumber", "Crossing1", "Crossing2" and "GID"; an
// absent or damaged value counts as 0 (no connection). Valid is cleared when a value present is
// damaged.
TStnLocation StnLocationFromTexts(const std::string& StreetNumber, const std::string& Crossing1,
                                  const std::string& Crossing2, const std::string& GID, bool* Valid = nullptr);
TStnLocation GetStnLocation(IGrfObject& Obj, bool* Valid = nullptr);
// Sets the four values (decimal texts).
void SetStnLocation(IGrfObject& Obj, const TStnLocation& Location);
// The distance within which the near variants of the street rules look ("StnDist"): 10 m when
// absent or damaged.
double StnDistance(const std::string& Text);

// The application data keys each connection hands from its mode to the layer.
extern const std::vector<std::string> StnConnectKeys;  // "StreetNumber", "Crossing1", "Crossing2", "GID"
extern const std::vector<std::string> AdrConnectKeys;  // "AddressId"
extern const std::vector<std::string> RdnConnectKeys;  // "RoadNumber", "RoadClass", "Junction1", "Junction2"
extern const std::vector<std::string> LgtConnectKeys;  // "InventoryNumber"

}  // namespace korvi
