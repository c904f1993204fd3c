#pragma once
// The level list of the map base and what is derived from it: the stored texts of a map-base
// file's levels, the element type of a pile kind, the level entries built from the two code lists
// (levels, then groups numbered + 100000, each with its parent group), the switches of a level
// inside its groups, the names under which levels are shown and the drawing order of levels:
// group by group in ascending group number, within a group the levels of its sub-groups before
// its own levels, levels of one group by number, levels without a group last.
//
// Nothing here touches tables: the layer and its configuration feed it what they read.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>


namespace korvi {

// A group entry's id is its number plus this; an entry without a group has this as its parent.
constexpr std::int32_t DigGroupBase = 100000;

// "1;5;12" and back. Parts that are no whole number 0..65535 are left out; the result is in the
// order of the text, repeats kept (the layer makes its own union).
std::vector<std::uint16_t> DigLevelsFromText(std::string_view Text);
std::string DigLevelsToText(const std::vector<std::uint16_t>& Levels);

// Per map window 0 to 3.
using TDigWindowCheck = std::array<bool, 4>;

// The element type (0 filling, 1 drawing, 2 text) of a pile kind 0..8; false for another kind.
bool PileTypeOfKind(std::uint8_t Kind, std::uint8_t& Type);

// The number with its digits grouped by three with a blank: 12345 -> "12 345".
std::string DigNumberText(std::int64_t Value);

// A random identifier 0..65534 that is not in Taken, added to it. Rand gives raw random numbers;
// it is asked again while its value is taken. Throws when every identifier is taken.
std::uint16_t DrawUniqueDigId(std::set<std::uint16_t>& Taken, const std::function<std::uint32_t()>& Rand);

// One code of a code list: a level (Number = level number) or a group (Number = group number),
// Name its full path.
struct TDigCode {
  std::int32_t Number = 0;
  std::string Name;
};

struct TDigLevelEntry {
  std::int32_t Id = 0;
  std::string Name;
  std::int32_t Parent = DigGroupBase;
  TDigWindowCheck Draw{true, true, true, true};
  TDigWindowCheck Ident{true, true, true, true};
};

class TDigLevelList {
public:
  // Levels (ascending number) then groups (ascending number); parents found among the groups by a
  // case-insensitive comparison of names.
  void Build(std::vector<TDigCode> Levels, std::vector<TDigCode> Groups);
  void Clear();

  int LevelCount() const { return FLevelCount; }
  const std::vector<TDigLevelEntry>& Entries() const { return FEntries; }
  std::vector<TDigLevelEntry>& Entries() { return FEntries; }

  // The index of the entry with the id (searched by halving), -1 when absent.
  int FindLevel(std::int32_t Id) const;
  // The index of the group entry whose name is Path (case-insensitive), -1 when absent.
  int GroupNumber(std::string_view Path) const;
  // Default when the id is no entry; the full path or the last component; with the number
  // grouped by three and a blank in front; "\" replaced by Separator.
  std::string LevelName(std::int32_t Id, const std::string& Default, const std::string& Separator, bool LongName,
                        bool WithNumber) const;
  // On when the id is no entry; else its own switch and those of all its enclosing groups.
  bool LevelSwitch(std::int32_t Id, int WinID, bool Ident) const;
  // The levels in drawing order (distinct levels always get distinct places).
  std::vector<std::uint16_t> SortLevels(const std::vector<std::uint16_t>& Levels) const;

private:
  std::vector<TDigLevelEntry> FEntries;
  int FLevelCount = 0;
};

}  // namespace korvi
