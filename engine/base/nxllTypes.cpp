#include "engine/base/nxllTypes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace korvi {

std::string nxTypeName(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : info.name();
  // Drop template arguments, then every namespace qualifier.
  if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace korvi
