#include "economics/T_PE.h"

#include <random>

namespace korvi {

TPEDeployment& PEDeployment() {
  static TPEDeployment D;
  return D;
}

std::function<bool(std::uint32_t& User)>& PESelectUserHook() {
  static std::function<bool(std::uint32_t& User)> Hook;
  return Hook;
}

std::string PEGenerateIdReq() {
  static thread_local std::mt19937 random{std::random_device{}()};
  const std::string number = std::to_string(std::uniform_int_distribution<std::int32_t>(1, 2147483647)(random));
  // The field holds 30 characters: a long prefix gives way, never the number.
  std::string prefix = PEDeployment().IdReqPrefix;
  if (prefix.size() + number.size() > 30) prefix.resize(30 - number.size());
  return prefix + number;
}

}  // namespace korvi
