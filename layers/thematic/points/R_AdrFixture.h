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
