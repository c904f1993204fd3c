#pragma once
// The tall objects of a graphic file, kept beside its system information as the table stream
// "SystemInfoTall". The index `Rect` orders a pair of kind and level by RectY1 alone, so the
// rectangle reader must start a pair's band as far below the query as the pair's tallest object
// reaches: one long hedge or tree row makes every small view read a wide band. Here each pair
// that has a few objects much taller than the rest keeps those objects' extents and the height
// that bounds all the others; the reader then reads the band of that smaller height and reaches
// each listed object that meets the query, and starts below the band, at its own RectY1.
//
// The stream belongs to one calculation of the summary: it carries the summary's calculation
// time and counts, and a summary calculated elsewhere (an older program that knows nothing of
// this stream) no longer matches, so such a file is read the old way until its next calculation.
// The stored summary and the table's columns and indices stay as they are.

#include <cstdint>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"

namespace korvi {

class IGrfSystemInfo;

struct TGrfTallPair {
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  // The largest RectY2 - RectY1 of the pair's objects that are not listed, in thousandths.
  std::uint32_t Width = 0;
  // The listed objects' extents, ascending by RectY1.
  std::vector<TMapRectI> Tall;
};

// The summary a list belongs to.
struct TGrfTallStamp {
  TDateTime CalculTime = 0;
  std::int32_t UpdateCount = 0;
  std::int32_t GlobalCount = 0;
  std::uint32_t ItemCount = 0;
  friend bool operator==(const TGrfTallStamp&, const TGrfTallStamp&) = default;
};

TGrfTallStamp GrfTallStampOf(IGrfSystemInfo& Info);

// One object of a pair: its extent in thousandths.
struct TGrfTallCandidate {
  TMapRectI Rect;
  std::uint32_t Height() const { return Rect.P2.Y >= Rect.P1.Y ? Rect.P2.Y - Rect.P1.Y : 0; }
};

class TGrfTallObjects {
public:
  TGrfTallStamp Stamp;
  std::vector<TGrfTallPair> Pairs;

  const TGrfTallPair* Find(std::uint8_t Kind, std::uint16_t Level) const;
  // Chooses, for a pair of Objects (every object of the pair, whatever its extent), which of
  // them to list: the fewest of the tallest that narrow the band most, each listed object
  // weighed as a small part of a row of the band. RangeY is the pair's extent in Y (thousandths).
  // Nothing is added when listing does not narrow the band.
  void AddPair(std::uint8_t Kind, std::uint16_t Level, std::vector<TGrfTallCandidate> Objects, std::uint32_t RangeY);
  // An object written since the calculation: listed when it is taller than its pair's width.
  void Written(std::uint8_t Kind, std::uint16_t Level, const TMapRectI& Rect);

  std::vector<std::uint8_t> SaveToBytes() const;
  // False for another format or a stream that ends or counts beyond its bytes; the instance is
  // then empty.
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size);
};

// The RectY1 values of the listed objects of a pair that meet the query (Y1, X1, Y2, X2 in
// thousandths, bounds included) and start below Lo: the point ranges the reader adds below its
// band. Ascending and distinct.
std::vector<std::uint32_t> GrfTallStarts(const TGrfTallPair& Pair, std::int64_t Y1, std::int64_t X1,
                                         std::int64_t Y2, std::int64_t X2, std::int64_t Lo);

}  // namespace korvi
