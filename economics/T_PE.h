#pragma once
// What the asset register's dialogs share: the modes of the record dialogs and the deployment's
// values of the outside records system (settings of the installation on the application server,
// empty until an administrator sets them).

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
// The values the dialogs use: the last ones read or stored.
TPEDeployment& PEDeployment();

// Reads the values kept for this installation on the application server into PEDeployment();
// false, the values left as they were, without the application server. A number that is not a
// whole number of the code's range reads as 0 (not set).
bool LoadPEDeployment();
// Stores the values for this installation and makes them PEDeployment()'s; false, nothing
// changed, without the application server or when a value is longer than its field (IČ 10,
// cost and accounting centre 15, the prefix 20 so that a number still fits the identifier, the
// title deed 20; no line ends), or when the server does not hold them afterwards.
bool StorePEDeployment(const TPEDeployment& Values);
// The values as the installation keeps them (a line "name=value" each) and back; unknown names
// and lines without "=" are passed over, a missing name is empty.
std::string PEDeploymentText(const TPEDeployment& Values);
TPEDeployment PEDeploymentFromText(const std::string& Text);
// Why StorePEDeployment would refuse the values: the Czech text for the user, empty when they fit.
std::string PEDeploymentProblem(const TPEDeployment& Values);

// The program's choice of a user (the receiving user of an event); unset, the field has no pick.
std::function<bool(std::uint32_t& User)>& PESelectUserHook();

// "<prefix><random 1..2147483647>", at most the field's 30 characters.
std::string PEGenerateIdReq();

}  // namespace korvi
