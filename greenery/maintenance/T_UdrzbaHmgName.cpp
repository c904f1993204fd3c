#include "greenery/maintenance/T_UdrzbaHmgName.h"

#include <filesystem>

namespace korvi {

namespace fs = std::filesystem;

std::string HmgChosenTableName(std::string_view FileName) {
  return fs::path(std::string(FileName)).stem().string();
}

std::string HmgChosenFolder(std::string_view FileName) {
  return fs::path(std::string(FileName)).parent_path().string();
}

std::string HmgBaseName(std::string_view FileName) {
  const std::string name = HmgChosenTableName(FileName);
  static constexpr std::string_view Mark = "_UDR";
  for (std::size_t at = 0; at + Mark.size() <= name.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < Mark.size() && same; ++i) {
      char c = name[at + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == Mark[i];
    }
    if (same) return name.substr(0, at);
  }
  return {};
}

}  // namespace korvi
