#include "layers/grf/GrfTallObjects.h"

#include <algorithm>
#include <tuple>

#include "layers/grf/GrfSystemInfo.h"
#include "objects/R_GrfStream.h"

namespace korvi {

namespace {

// The first format lists tall objects only; the second adds every pair's widths in X.
constexpr std::uint8_t TallFormatTall = 1;
constexpr std::uint8_t TallFormat = 2;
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

bool TGrfTallObjects::WideWorthListing(std::uint32_t MaxWidthX, std::int32_t Count, std::uint32_t RangeX) {
  return Count > 0 && static_cast<double>(MaxWidthX) * Count >= 64.0 * std::max<double>(RangeX, 1);
}

void TGrfTallObjects::AddPairX(std::uint8_t Kind, std::uint16_t Level, std::uint32_t MaxHeight,
                               std::uint32_t MaxWidthX, std::vector<TGrfTallCandidate> Objects, std::uint32_t RangeX) {
  TGrfTallPair* p = nullptr;
  for (TGrfTallPair& q : Pairs)
    if (q.Kind == Kind && q.Level == Level) p = &q;
  if (!p) {
    TGrfTallPair q;
    q.Kind = Kind;
    q.Level = Level;
    q.Width = MaxHeight;
    Pairs.push_back(std::move(q));
    p = &Pairs.back();
  }
  p->HasX = true;
  p->WidthX = MaxWidthX;
  p->Wide.clear();
  const std::size_t n = Objects.size();
  if (n == 0) return;
  const std::size_t cap = std::min({std::max(MinListed, n / ListedShare), MaxListed, n});
  const auto wider = [](const TGrfTallCandidate& A, const TGrfTallCandidate& B) { return A.Width() > B.Width(); };
  const std::size_t head = std::min(cap + 1, n);
  std::partial_sort(Objects.begin(), Objects.begin() + static_cast<std::ptrdiff_t>(head), Objects.end(), wider);
  const double rowsPerUnit = static_cast<double>(n) / std::max<double>(RangeX, 1.0);
  const auto widthAfter = [&](std::size_t k) -> std::uint32_t { return k < n ? Objects[k].Width() : 0; };
  std::size_t best = 0;
  double bestCost = widthAfter(0) * rowsPerUnit;
  for (std::size_t k = 1; k <= cap; ++k) {
    const double cost = widthAfter(k) * rowsPerUnit + static_cast<double>(k) * ListedCost;
    if (cost < bestCost) {
      bestCost = cost;
      best = k;
    }
  }
  p->WidthX = std::max(widthAfter(0), MaxWidthX);
  if (best == 0) return;
  p->WidthX = widthAfter(best);
  for (std::size_t i = 0; i < best; ++i) p->Wide.push_back(Objects[i].Rect);
  std::sort(p->Wide.begin(), p->Wide.end(), [](const TMapRectI& A, const TMapRectI& B) { return A.P1.X < B.P1.X; });
}

void TGrfTallObjects::Written(std::uint8_t Kind, std::uint16_t Level, const TMapRectI& Rect, bool PairIsNew) {
  const std::uint32_t h = Rect.P2.Y >= Rect.P1.Y ? Rect.P2.Y - Rect.P1.Y : 0;
  const std::uint32_t w = Rect.P2.X >= Rect.P1.X ? Rect.P2.X - Rect.P1.X : 0;
  for (TGrfTallPair& p : Pairs) {
    if (p.Kind != Kind || p.Level != Level) continue;
    if (p.Grown) {
      p.Width = std::max(p.Width, h);
      p.WidthX = std::max(p.WidthX, w);
      return;
    }
    if (h > p.Width) {
      const auto at = std::upper_bound(p.Tall.begin(), p.Tall.end(), Rect.P1.Y,
                                       [](std::uint32_t Y, const TMapRectI& R) { return Y < R.P1.Y; });
      p.Tall.insert(at, Rect);
    }
    if (p.HasX && w > p.WidthX) {
      const auto at = std::upper_bound(p.Wide.begin(), p.Wide.end(), Rect.P1.X,
                                       [](std::uint32_t X, const TMapRectI& R) { return X < R.P1.X; });
      p.Wide.insert(at, Rect);
    }
    return;
  }
  // A pair without a list that held objects before is read with its whole width from the
  // summary, which the write widened, and with no bound in X.
  if (!PairIsNew) return;
  TGrfTallPair p;
  p.Kind = Kind;
  p.Level = Level;
  p.Width = h;
  p.HasX = true;
  p.WidthX = w;
  p.Grown = true;
  Pairs.push_back(std::move(p));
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
    w.U8(p.HasX ? 1 : 0);
    w.U32(p.WidthX);
    w.U32(static_cast<std::uint32_t>(p.Wide.size()));
    for (const TMapRectI& r : p.Wide) {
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
  if (r.Left() < head) return false;
  const std::uint8_t format = r.U8();
  if (format != TallFormat && format != TallFormatTall) return false;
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
    if (format == TallFormatTall) continue;
    if (r.Left() < 1 + 4 + 4) return false;
    const std::uint8_t hasX = r.U8();
    if (hasX > 1) return false;
    p.HasX = hasX == 1;
    p.WidthX = r.U32();
    const std::uint32_t wide = r.U32();
    if (wide > r.Left() / 16) return false;
    p.Wide.resize(wide);
    for (TMapRectI& t : p.Wide) {
      t.P1 = r.CoordI();
      t.P2 = r.CoordI();
    }
    if (!std::is_sorted(p.Wide.begin(), p.Wide.end(),
                        [](const TMapRectI& A, const TMapRectI& B) { return A.P1.X < B.P1.X; }))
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

std::vector<TMapRectI> GrfListedMeeting(const TGrfTallPair& Pair, std::int64_t Y1, std::int64_t X1, std::int64_t Y2,
                                        std::int64_t X2) {
  std::vector<TMapRectI> out;
  for (const auto* list : {&Pair.Tall, &Pair.Wide})
    for (const TMapRectI& t : *list)
      if (Meets(t, Y1, X1, Y2, X2)) out.push_back(t);
  const auto key = [](const TMapRectI& R) { return std::make_tuple(R.P1.Y, R.P1.X, R.P2.Y, R.P2.X); };
  std::sort(out.begin(), out.end(), [&](const TMapRectI& A, const TMapRectI& B) { return key(A) < key(B); });
  out.erase(std::unique(out.begin(), out.end(), [&](const TMapRectI& A, const TMapRectI& B) { return key(A) == key(B); }),
            out.end());
  return out;
}

}  // namespace korvi
