#include "layers/grf/GrfTallObjects.h"

#include <algorithm>

#include "layers/grf/GrfSystemInfo.h"
#include "objects/R_GrfStream.h"

namespace korvi {

namespace {

constexpr std::uint8_t TallFormat = 1;
// A pair lists at most this share of its objects (and at least MinListed): the list lives in the
// table stream and is scanned in memory by every read of the pair.
constexpr std::size_t ListedShare = 256;
constexpr std::size_t MinListed = 16;
constexpr std::size_t MaxListed = 65536;
// What one listed object costs a read against one row of the band: a comparison of four numbers
// in memory against a record fetched and filtered by the engine.
constexpr double ListedCost = 1.0 / 16;

bool Meets(const TMapRectI& R, std::int64_t Y1, std::int64_t X1, std::int64_t Y2, std::int64_t X2) {
  return R.P2.Y >= Y1 && R.P1.Y <= Y2 && R.P2.X >= X1 && R.P1.X <= X2;
}

}  // namespace

TGrfTallStamp GrfTallStampOf(IGrfSystemInfo& Info) {
  return TGrfTallStamp{Info.CalculTime(), Info.UpdateCount(), Info.GlobalCount(),
                       static_cast<std::uint32_t>(Info.InfoItems().size())};
}

const TGrfTallPair* TGrfTallObjects::Find(std::uint8_t Kind, std::uint16_t Level) const {
  for (const TGrfTallPair& p : Pairs)
    if (p.Kind == Kind && p.Level == Level) return &p;
  return nullptr;
}

void TGrfTallObjects::AddPair(std::uint8_t Kind, std::uint16_t Level, std::vector<TGrfTallCandidate> Objects,
                              std::uint32_t RangeY) {
  const std::size_t n = Objects.size();
  if (n == 0) return;
  const std::size_t cap = std::min({std::max(MinListed, n / ListedShare), MaxListed, n});
  // The cap + 1 tallest, tallest first: listing the first k leaves the band the height of the
  // (k + 1)-th (or none when all are listed).
  const auto taller = [](const TGrfTallCandidate& A, const TGrfTallCandidate& B) { return A.Height() > B.Height(); };
  const std::size_t head = std::min(cap + 1, n);
  std::partial_sort(Objects.begin(), Objects.begin() + static_cast<std::ptrdiff_t>(head), Objects.end(), taller);
  // Rows of the band per thousandth of its height, as if the pair's objects were spread evenly.
  const double rowsPerUnit = static_cast<double>(n) / std::max<double>(RangeY, 1.0);
  const auto widthAfter = [&](std::size_t k) -> std::uint32_t { return k < n ? Objects[k].Height() : 0; };
  std::size_t best = 0;
  double bestCost = widthAfter(0) * rowsPerUnit;
  for (std::size_t k = 1; k <= cap; ++k) {
    const double cost = widthAfter(k) * rowsPerUnit + static_cast<double>(k) * ListedCost;
    if (cost < bestCost) {
      bestCost = cost;
      best = k;
    }
  }
  if (best == 0) return;
  TGrfTallPair p;
  p.Kind = Kind;
  p.Level = Level;
  p.Width = widthAfter(best);
  for (std::size_t i = 0; i < best; ++i) p.Tall.push_back(Objects[i].Rect);
  std::sort(p.Tall.begin(), p.Tall.end(), [](const TMapRectI& A, const TMapRectI& B) { return A.P1.Y < B.P1.Y; });
  Pairs.push_back(std::move(p));
}

void TGrfTallObjects::Written(std::uint8_t Kind, std::uint16_t Level, const TMapRectI& Rect) {
  for (TGrfTallPair& p : Pairs) {
    if (p.Kind != Kind || p.Level != Level) continue;
    const std::uint32_t h = Rect.P2.Y >= Rect.P1.Y ? Rect.P2.Y - Rect.P1.Y : 0;
    if (h <= p.Width) return;
    const auto at = std::upper_bound(p.Tall.begin(), p.Tall.end(), Rect.P1.Y,
                                     [](std::uint32_t Y, const TMapRectI& R) { return Y < R.P1.Y; });
    p.Tall.insert(at, Rect);
    return;
  }
  // A pair without a list is read with its whole width from the summary, which the write widened.
}

std::vector<std::uint8_t> TGrfTallObjects::SaveToBytes() const {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  w.U8(TallFormat);
  w.F64(Stamp.CalculTime);
  w.I32(Stamp.UpdateCount);
  w.I32(Stamp.GlobalCount);
  w.U32(Stamp.ItemCount);
  w.U32(static_cast<std::uint32_t>(Pairs.size()));
  for (const TGrfTallPair& p : Pairs) {
    w.U8(p.Kind);
    w.U16(p.Level);
    w.U32(p.Width);
    w.U32(static_cast<std::uint32_t>(p.Tall.size()));
    for (const TMapRectI& r : p.Tall) {
      w.CoordI(r.P1);
      w.CoordI(r.P2);
    }
  }
  return out;
}

bool TGrfTallObjects::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  Stamp = TGrfTallStamp{};
  Pairs.clear();
  TGrfReader r(Data, Size);
  constexpr std::size_t head = 1 + 8 + 4 + 4 + 4 + 4;
  if (r.Left() < head || r.U8() != TallFormat) return false;
  TGrfTallStamp s;
  s.CalculTime = r.F64();
  s.UpdateCount = r.I32();
  s.GlobalCount = r.I32();
  s.ItemCount = r.U32();
  const std::uint32_t pairs = r.U32();
  constexpr std::size_t pairHead = 1 + 2 + 4 + 4;
  if (pairs > r.Left() / pairHead) return false;
  std::vector<TGrfTallPair> list(pairs);
  for (TGrfTallPair& p : list) {
    if (r.Left() < pairHead) return false;
    p.Kind = r.U8();
    p.Level = r.U16();
    p.Width = r.U32();
    const std::uint32_t n = r.U32();
    if (n > r.Left() / 16) return false;
    p.Tall.resize(n);
    for (TMapRectI& t : p.Tall) {
      t.P1 = r.CoordI();
      t.P2 = r.CoordI();
    }
    // The reader's merge relies on the order.
    if (!std::is_sorted(p.Tall.begin(), p.Tall.end(),
                        [](const TMapRectI& A, const TMapRectI& B) { return A.P1.Y < B.P1.Y; }))
      return false;
  }
  if (!r.AtEnd()) return false;
  Stamp = s;
  Pairs = std::move(list);
  return true;
}

std::vector<std::uint32_t> GrfTallStarts(const TGrfTallPair& Pair, std::int64_t Y1, std::int64_t X1,
                                         std::int64_t Y2, std::int64_t X2, std::int64_t Lo) {
  std::vector<std::uint32_t> out;
  for (const TMapRectI& t : Pair.Tall) {
    if (t.P1.Y >= Lo) break;
    if (!Meets(t, Y1, X1, Y2, X2)) continue;
    if (out.empty() || out.back() != t.P1.Y) out.push_back(t.P1.Y);
  }
  return out;
}

}  // namespace korvi
