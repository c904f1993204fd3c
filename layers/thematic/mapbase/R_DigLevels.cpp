#include "layers/thematic/mapbase/R_DigLevels.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "rtl/SysUtils.h"

namespace korvi {

std::vector<std::uint16_t> DigLevelsFromText(std::string_view Text) {
  std::vector<std::uint16_t> out;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(';', start);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view part = Text.substr(start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r' || part.back() == '\n'))
      part.remove_suffix(1);
    if (!part.empty() && part.size() <= 5 &&
        std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::uint32_t v = 0;
      for (char c : part) v = v * 10 + static_cast<std::uint32_t>(c - '0');
      if (v <= 65535) out.push_back(static_cast<std::uint16_t>(v));
    }
    start = end + 1;
  }
  return out;
}

std::string DigLevelsToText(const std::vector<std::uint16_t>& Levels) {
  std::string out;
  for (std::size_t i = 0; i < Levels.size(); ++i) {
    if (i) out += ';';
    out += std::to_string(Levels[i]);
  }
  return out;
}

bool PileTypeOfKind(std::uint8_t Kind, std::uint8_t& Type) {
  static constexpr std::array<std::uint8_t, 9> types = {0, 0, 1, 1, 1, 2, 2, 2, 1};
  if (Kind >= types.size()) return false;
  Type = types[Kind];
  return true;
}

std::string DigNumberText(std::int64_t Value) {
  const bool negative = Value < 0;
  std::string digits = std::to_string(Value);
  if (negative) digits.erase(0, 1);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::uint16_t DrawUniqueDigId(std::set<std::uint16_t>& Taken, const std::function<std::uint32_t()>& Rand) {
  // 0..65534: 65535 identifiers in all.
  std::size_t free = 0;
  for (std::uint16_t t : Taken)
    if (t < 65535) ++free;
  if (free >= 65535) throw std::runtime_error("no free id");
  // A crowded set would make the draw wait long: after many refusals the next free one above
  // the drawn value is taken.
  for (int attempt = 0;; ++attempt) {
    std::uint16_t id = static_cast<std::uint16_t>(Rand() % 65535u);
    if (attempt >= 64)
      while (Taken.count(id)) id = static_cast<std::uint16_t>((id + 1) % 65535u);
    if (Taken.insert(id).second) return id;
  }
}

namespace {

std::vector<std::string> SplitPath(const std::string& Name) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = Name.find('\\', start);
    if (bar == std::string::npos) {
      out.push_back(Name.substr(start));
      return out;
    }
    out.push_back(Name.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

void TDigLevelList::Clear() {
  FEntries.clear();
  FLevelCount = 0;
}

void TDigLevelList::Build(std::vector<TDigCode> Levels, std::vector<TDigCode> Groups) {
  const auto byNumber = [](const TDigCode& A, const TDigCode& B) { return A.Number < B.Number; };
  std::stable_sort(Levels.begin(), Levels.end(), byNumber);
  std::stable_sort(Groups.begin(), Groups.end(), byNumber);
  const auto parentOf = [&Groups](const std::string& Name) {
    const std::size_t bar = Name.rfind('\\');
    if (bar == std::string::npos) return DigGroupBase;
    const std::string_view path(Name.data(), bar);
    for (const TDigCode& g : Groups)
      if (AnsiSameText(g.Name, path)) return g.Number + DigGroupBase;
    return DigGroupBase;
  };
  FEntries.clear();
  FEntries.reserve(Levels.size() + Groups.size());
  for (const TDigCode& l : Levels) {
    TDigLevelEntry e;
    e.Id = l.Number;
    e.Name = l.Name;
    e.Parent = parentOf(l.Name);
    FEntries.push_back(std::move(e));
  }
  FLevelCount = static_cast<int>(Levels.size());
  for (const TDigCode& g : Groups) {
    TDigLevelEntry e;
    e.Id = g.Number + DigGroupBase;
    e.Name = g.Name;
    e.Parent = parentOf(g.Name);
    FEntries.push_back(std::move(e));
  }
}

int TDigLevelList::FindLevel(std::int32_t Id) const {
  auto it = std::lower_bound(FEntries.begin(), FEntries.end(), Id,
                             [](const TDigLevelEntry& E, std::int32_t V) { return E.Id < V; });
  if (it == FEntries.end() || it->Id != Id) return -1;
  return static_cast<int>(it - FEntries.begin());
}

int TDigLevelList::GroupNumber(std::string_view Path) const {
  for (std::size_t i = static_cast<std::size_t>(FLevelCount); i < FEntries.size(); ++i)
    if (AnsiSameText(FEntries[i].Name, Path)) return static_cast<int>(i);
  return -1;
}

std::string TDigLevelList::LevelName(std::int32_t Id, const std::string& Default, const std::string& Separator,
                                     bool LongName, bool WithNumber) const {
  const int i = FindLevel(Id);
  if (i < 0) return Default;
  const std::string& full = FEntries[static_cast<std::size_t>(i)].Name;
  std::string name = full;
  if (!LongName) {
    const std::size_t bar = full.rfind('\\');
    if (bar != std::string::npos) name = full.substr(bar + 1);
  }
  if (WithNumber) name = DigNumberText(Id) + " " + name;
  if (Separator != "\\") {
    std::string out;
    for (char c : name) {
      if (c == '\\')
        out += Separator;
      else
        out += c;
    }
    name = std::move(out);
  }
  return name;
}

bool TDigLevelList::LevelSwitch(std::int32_t Id, int WinID, bool Ident) const {
  if (WinID < 0 || WinID > 3) return false;
  // Parents are found by shorter paths, so the chain ends; the bound only guards odd lists.
  for (std::size_t depth = 0; depth <= FEntries.size(); ++depth) {
    const int i = FindLevel(Id);
    if (i < 0) return true;
    const TDigLevelEntry& e = FEntries[static_cast<std::size_t>(i)];
    if (!(Ident ? e.Ident : e.Draw)[static_cast<std::size_t>(WinID)]) return false;
    if (e.Parent == DigGroupBase || e.Parent == Id) return true;
    Id = e.Parent;
  }
  return true;
}

std::vector<std::uint16_t> TDigLevelList::SortLevels(const std::vector<std::uint16_t>& Levels) const {
  // Each level's place as a sequence: one step per enclosing group (the group's index in the
  // list, -1 for a group without a code), then the level's own number, which comes after any
  // group step at the same depth.
  struct TKey {
    std::vector<std::pair<int, std::int64_t>> Steps;
    std::uint16_t Level = 0;
  };
  std::vector<TKey> keys;
  keys.reserve(Levels.size());
  for (std::uint16_t level : Levels) {
    TKey k;
    k.Level = level;
    const std::vector<std::string> parts = SplitPath(LevelName(level, "", "\\", true, false));
    std::string path;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (i) path += '\\';
      path += parts[i];
      k.Steps.emplace_back(0, GroupNumber(path));
    }
    k.Steps.emplace_back(1, level);
    keys.push_back(std::move(k));
  }
  std::sort(keys.begin(), keys.end(), [](const TKey& A, const TKey& B) {
    if (A.Steps != B.Steps) return A.Steps < B.Steps;
    return A.Level < B.Level;
  });
  std::vector<std::uint16_t> out;
  out.reserve(keys.size());
  for (const TKey& k : keys) out.push_back(k.Level);
  return out;
}

}  // namespace korvi
