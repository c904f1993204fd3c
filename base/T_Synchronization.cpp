#include "base/T_Synchronization.h"

namespace korvi {

bool TSyncTablePermition::Permited(std::uint32_t Server) const {
  if (Kind == stpkCommon) return true;
  const std::string entry = ";" + std::to_string(Server) + ";";
  const bool listed = (";" + Servers + ";").find(entry) != std::string::npos;
  return Kind == stpkGranted ? listed : !listed;
}

bool TSyncTablePermition::ExclusivePermited(std::uint32_t Server) const {
  return Kind == stpkGranted && Servers == std::to_string(Server);
}

}  // namespace korvi
