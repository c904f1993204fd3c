#include "greenery/maintenance/T_UdrzbaFiltr.h"

#include <charconv>

namespace korvi {

bool UdrzbaFiltrIds(std::string_view Filtr, std::set<std::int32_t>& Ids) {
  Ids.clear();
  static constexpr std::string_view Item = "(Specif=";
  std::size_t at = 0;
  for (;;) {
    const std::size_t p = Filtr.find(Item, at);
    if (p == std::string_view::npos) return true;
    const std::size_t from = p + Item.size();
    const std::size_t end = Filtr.find(')', from);
    const std::string_view text = Filtr.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (!text.empty()) {
      std::int32_t id = 0;
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
      if (ec != std::errc() || ptr != text.data() + text.size()) return false;
      Ids.insert(id);
    }
    if (end == std::string_view::npos) return true;
    at = end + 1;
  }
}

std::string UdrzbaFiltrText(const std::set<std::int32_t>& Ids) {
  if (Ids.empty()) return {};
  std::string items;
  for (const std::int32_t id : Ids) {
    if (!items.empty()) items += "or";
    items += "(Specif=" + std::to_string(id) + ")";
  }
  return "((Level<>210))or(((Level=210))and(" + items + "))";
}

}  // namespace korvi
