#pragma once
// The tile blob of a pile table: a 16-bit version, a 16-bit part count, a table of 11-byte parts
// (kind, level, offset of the part's first element, element count), then the elements of each
// part as their own records. Reading checks every offset and count against the blob's bytes, so a
// damaged tile ends its read with EPileTileError and never reads outside the blob. Writing sorts
// the tile's elements, drops repeated lines, joins lines of one object and display that continue
// each other, and groups what is left by kind and level.

#include <cstdint>
#include <functional>
#include <vector>

#include "objects/T_PileElement.h"
#include "rtl/Exceptions.h"

namespace korvi {

class EPileTileError : public Exception {
public:
  using Exception::Exception;
};

// The newest tile version; readers take 0 to 2.
inline constexpr std::uint16_t PileTileVersion = 2;

struct TPileHeadPart {
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  std::int32_t OffSet = 0;
  std::int32_t Count = 0;
};
using TPileHeadTable = std::vector<TPileHeadPart>;

struct TPileTileHead {
  std::uint16_t Version = 0;
  TPileHeadTable Parts;
};

// The head of a blob; raises EPileTileError for an unknown version ("Neznámá verze dat") or a part
// table that does not fit the blob or points outside it.
TPileTileHead ReadPileTileHead(const std::uint8_t* Data, std::size_t Size);

using TPileElementProc = std::function<void(const Ref<IPileElement>& Element)>;
using TPileBeforeLevelProc = std::function<void(std::uint16_t Level, std::uint8_t Kind, bool& Accept)>;
using TPileAfterLevelProc = std::function<void(std::uint16_t Level, std::uint8_t Kind, bool& Stop)>;

// Reads the elements of tiles into one reused element object per kind (a callback that keeps an
// element keeps a duplicate of it).
class TPileTileReader {
public:
  explicit TPileTileReader(TPilePointDefsRef PointDefs = nullptr) : FPointDefs(std::move(PointDefs)) {}

  // Every part in its stored order. Before and After may be empty; a part whose Accept came back
  // false is skipped; Stopped is asked after each element and each part and ends the read when
  // it answers true. After's Stop is handed to OnStop.
  void ReadAll(const std::uint8_t* Data, std::size_t Size, const TPileBeforeLevelProc& Before,
               const TPileElementProc& Proc, const TPileAfterLevelProc& After,
               const std::function<void()>& OnStop, const std::function<bool()>& Stopped);
  // The parts of each level of Levels (in its order) and within it each kind of Kinds (in its
  // order); parts missing from the tile are passed over.
  void ReadFiltered(const std::uint8_t* Data, std::size_t Size, const std::vector<std::uint16_t>& Levels,
                    const std::vector<std::uint8_t>& Kinds, const TPileBeforeLevelProc& Before,
                    const TPileElementProc& Proc, const TPileAfterLevelProc& After,
                    const std::function<void()>& OnStop, const std::function<bool()>& Stopped);

private:
  Ref<IPileElement> ElementOf(std::uint8_t Kind);
  void ReadPart(const std::uint8_t* Data, std::size_t Size, std::uint16_t Version, const TPileHeadPart& Part,
                const TPileElementProc& Proc, const std::function<bool()>& Stopped);

  TPilePointDefsRef FPointDefs;
  Ref<IPileElement> FElements[128];
};

// Encodes a tile's elements into a new blob; the list is sorted, cleaned and joined in place.
// Removed counts the elements dropped as repeats or joined into another.
std::vector<std::uint8_t> EncodePileTile(TPileElements& Elements, std::int64_t& Removed);

// The order of a tile's elements: kind (low 7 bits), identity, then geometry.
int ComparePileElements(const Ref<IPileElement>& A, const Ref<IPileElement>& B);

}  // namespace korvi
