#include "base/T_Dgn.h"

namespace korvi {

std::string_view DgnFontName(tDgnFont Font) {
  static constexpr std::array<std::string_view, 4> names = {"STANDARD", "WORKING", "FANCY",
                                                            "ENGINEERING"};
  const auto i = static_cast<std::size_t>(Font);
  return i < names.size() ? names[i] : std::string_view();
}

}  // namespace korvi
