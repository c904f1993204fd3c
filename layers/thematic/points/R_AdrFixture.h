#pragma once
// Writes the address points of a town into the pile table "Address_Pile" (a point with the symbol
// definition 1 and a label "descriptive/orientation" per address, on level 70) and the address
// table "Address": the seed tools and the tests build their towns with it.

#include <string>
#include <vector>

#include "dbaccess/I_JIV.h"
#include "layers/thematic/points/S_AdrFile.h"

namespace korvi {

// The tables are emptied first; false (Error says why) on the first failure.
bool WriteAdrTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                    const std::vector<TAddressRec>& Addresses, std::string& Error);

}  // namespace korvi

#include "layers/thematic/points/S_LgtFile.h"

namespace korvi {

// A code of one of the lighting code lists ("DeviceType", "PoleType", "AcquisitionType").
struct TLgtFixtureCode {
  std::string List;
  std::int32_t Number = 0;
  std::string Name;
};

// Writes the lighting devices into "Lighting_Pile" (a point on level 60 whose definition number
// is the device type, drawn in the palette colour Color of its definition, and a text with the
// inventory number), the table "Lighting" and the code lists into "Lighting_Code". The tables are
// emptied first; false (Error says why) on the first failure.
bool WriteLgtTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                    const std::vector<TLightingRec>& Devices, const std::vector<TLgtFixtureCode>& Codes,
                    std::string& Error);

}  // namespace korvi
