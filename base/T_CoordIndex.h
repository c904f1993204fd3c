#pragma once
// A look-up of items by a map point under the equality of map points (each coordinate within
// CoordTolerance). Points are hashed into square cells of a millimetre centred on whole
// millimetres, where most map points lie; a look-up visits the cells that the tolerance box
// around the sought point touches, usually one. Entries are never removed; callers check each
// candidate against their own current state.

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/T_Coord.h"

namespace korvi {

class TCoordIndex {
public:
  void Clear() {
    Keys.clear();
    Heads.clear();
    Items.clear();
    Nexts.clear();
    Used = 0;
  }

  void Add(const TMapCoordF& Point, int Item) {
    if (std::isnan(Point.Y) || std::isnan(Point.X)) return;  // equal to nothing
    const std::uint64_t key = Key(Cell(Point.Y), Cell(Point.X));
    if (2 * (Used + 1) > static_cast<int>(Keys.size())) Grow();
    std::size_t slot = Find(key);
    if (Heads[slot] < 0) {
      Keys[slot] = key;
      ++Used;
    }
    Items.push_back(Item);
    Nexts.push_back(Heads[slot]);
    Heads[slot] = static_cast<int>(Items.size()) - 1;
  }

  // Calls Visit(Item) for every item added at a point that may equal Point (an item added more
  // than once is visited once for each addition).
  template <class F>
  void ForCandidates(const TMapCoordF& Point, F&& Visit) const {
    if (Keys.empty() || std::isnan(Point.Y) || std::isnan(Point.X)) return;
    const std::int64_t y0 = Cell(Point.Y - CoordTolerance), y1 = Cell(Point.Y + CoordTolerance);
    const std::int64_t x0 = Cell(Point.X - CoordTolerance), x1 = Cell(Point.X + CoordTolerance);
    for (std::int64_t y = y0; y <= y1 && y - y0 <= 1; ++y)
      for (std::int64_t x = x0; x <= x1 && x - x0 <= 1; ++x) {
        const std::size_t slot = Find(Key(y, x));
        for (int e = Heads[slot]; e >= 0; e = Nexts[e]) Visit(Items[e]);
      }
  }

private:
  static constexpr double CellSize = 0.001;

  static std::int64_t Cell(double v) {
    const double f = std::floor(v / CellSize + 0.5);
    constexpr double limit = 4.0e18;
    if (!(f > -limit && f < limit)) return f < 0 ? static_cast<std::int64_t>(-limit) : static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(f);
  }
  // Cells are told apart by a 64-bit mix of both indexes; a collision only adds candidates.
  static std::uint64_t Key(std::int64_t cy, std::int64_t cx) {
    std::uint64_t h = static_cast<std::uint64_t>(cy) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(cx) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h;
  }
  std::size_t Find(std::uint64_t key) const {
    const std::size_t mask = Keys.size() - 1;
    std::size_t slot = key & mask;
    while (Heads[slot] >= 0 && Keys[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    std::vector<std::uint64_t> oldKeys;
    std::vector<int> oldHeads;
    oldKeys.swap(Keys);
    oldHeads.swap(Heads);
    const std::size_t size = oldKeys.empty() ? 64 : oldKeys.size() * 2;
    Keys.assign(size, 0);
    Heads.assign(size, -1);
    for (std::size_t i = 0; i < oldKeys.size(); ++i)
      if (oldHeads[i] >= 0) {
        const std::size_t slot = Find(oldKeys[i]);
        Keys[slot] = oldKeys[i];
        Heads[slot] = oldHeads[i];
      }
  }

  std::vector<std::uint64_t> Keys;  // open addressing, a power of two in size
  std::vector<int> Heads;           // first entry of the cell, -1 for a free slot
  std::vector<int> Items, Nexts;    // entries, each cell's a linked list
  int Used = 0;
};

}  // namespace korvi
