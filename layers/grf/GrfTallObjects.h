#pragma once
// The tall objects of a graphic file, kept beside its system information as the table stream
// "SystemInfoTall". The index `Rect` orders a pair of kind and level by RectY1 alone, so the
// rectangle reader must start a pair's band as far below the query as the pair's tallest object
// reaches: one long hedge or tree row makes every small view read a wide band. Here each pair
// that has a few objects much taller than the rest keeps those objects' extents and the height
// that bounds all the others; the reader then reads the band of that smaller height and reaches
// each listed object that meets the query, and starts below the band, at its own RectY1.
//
// The same stream keeps, for every pair of the calculation, the widest extent in X of its objects
// (RectX2 - RectX1) but for a few listed wide ones: the band index (Kind, Level, band of RectY1,
// RectX1) is read per band from that far left of the query, and a wide object (a hedge along
// the whole map) would otherwise make every band read its whole row.
//
// The stream belongs to one calculation of the summary: it carries the summary's calculation
// time and counts, and a summary calculated elsewhere (an older program that knows nothing of
// this stream) no longer matches, so such a file is read the old way until its next calculation.
// A stream of the first format (lists of tall objects only) reads with no pair knowing its widths.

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
  // Whether the calculation measured the pair's widths: without it, WidthX and Wide say nothing.
  bool HasX = false;
  // The largest RectX2 - RectX1 of the pair's objects that are not in Wide, in thousandths.
  std::uint32_t WidthX = 0;
  // The listed wide objects' extents, ascending by RectX1.
  std::vector<TMapRectI> Wide;
  // A pair that had no object at the calculation and began with a write since: its widths are
  // the largest of the objects written, widened by each later one instead of listing it (no
  // calculation chose what is worth listing). Kept in memory only: a pair read back from the
  // stream lists the wider objects of later writes, which bounds the reader as soundly.
  bool Grown = false;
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
  std::uint32_t Width() const { return Rect.P2.X >= Rect.P1.X ? Rect.P2.X - Rect.P1.X : 0; }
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
  // The widths of a pair: MaxWidthX is the widest RectX2 - RectX1 of the pair and MaxHeight its
  // tallest (the summary's), Objects every object of the pair when listing may pay (empty when
  // the pair's widest object is narrow against its extent RangeX, which needs no rows). The pair
  // keeps WidthX and, like AddPair, lists the fewest of the widest that narrow the rows most.
  void AddPairX(std::uint8_t Kind, std::uint16_t Level, std::uint32_t MaxHeight, std::uint32_t MaxWidthX,
                std::vector<TGrfTallCandidate> Objects, std::uint32_t RangeX);
  // Whether AddPairX needs the objects of a pair with these figures to list its wide ones.
  static bool WideWorthListing(std::uint32_t MaxWidthX, std::int32_t Count, std::uint32_t RangeX);
  // An object written since the calculation: listed when it is taller than its pair's width, or
  // wider than its pair's width in X. PairIsNew says that the summary counted no object of the
  // pair before this one (the reader then finds none of it but those written from now on): a
  // pair without a list then begins with this object's widths, so that the reader bounds its
  // bands in X from the first write on instead of reading every band from X = 0 until the file
  // is summed again.
  void Written(std::uint8_t Kind, std::uint16_t Level, const TMapRectI& Rect, bool PairIsNew = false);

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

// The listed objects (tall and wide) of a pair that meet the query, each extent once: the reader
// adds the key of each that its band ranges do not cover.
std::vector<TMapRectI> GrfListedMeeting(const TGrfTallPair& Pair, std::int64_t Y1, std::int64_t X1, std::int64_t Y2,
                                        std::int64_t X2);

}  // namespace korvi
