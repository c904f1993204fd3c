#pragma once
// What the asset register's dialogs share: the modes of the record dialogs and the deployment's
// values of the outside records system (settings, empty until a deployment gives them).

#include <cstdint>
#include <functional>
#include <string>

#include "economics/T_WCEMaskActionType.h"

namespace korvi {

// A movement code with its document type, as a preset button sets them.
struct TPECodePair {
  std::uint32_t KodPohybu = 0;
  std::uint32_t TypDokladu = 0;
  bool IsSet() const { return KodPohybu != 0 || TypDokladu != 0; }
};

struct TPEDeployment {
  // The standard economic parameters.
  std::string IC, Nks, Ucs;
  // The prefix of a generated request identifier.
  std::string IdReqPrefix;
  // The presets "Nový majetek", "Navýšení ceny", "Snížení ceny".
  TPECodePair NewAsset, PriceUp, PriceDown;
  // The title deed the batch's import puts in.
  std::string ImportTitleDeed;
};
TPEDeployment& PEDeployment();

// The program's choice of a user (the receiving user of an event); unset, the field has no pick.
std::function<bool(std::uint32_t& User)>& PESelectUserHook();

// "<prefix><random 1..2147483647>", at most the field's 30 characters.
std::string PEGenerateIdReq();

}  // namespace korvi
