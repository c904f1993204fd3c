// The list of tall objects beside the summary: which objects a pair lists, the height left to the
// band, the objects written since, the stored form and the starts the reader adds below its band;
// likewise each pair's widths in X and its few wide objects.

#include <gtest/gtest.h>

#include <algorithm>

#include "layers/grf/GrfTallObjects.h"

namespace korvi {
namespace {

TGrfTallCandidate Obj(std::uint32_t Y1, std::uint32_t Height, std::uint32_t X1 = 1000, std::uint32_t Width = 10) {
  return TGrfTallCandidate{TMapRectI{TMapCoordI{Y1, X1}, TMapCoordI{Y1 + Height, X1 + Width}}};
}

// Heights of n objects spread over a range of 5 000 000 (5 km in thousandths).
std::vector<TGrfTallCandidate> Spread(int N, std::uint32_t SmallHeight, int TallEvery, std::uint32_t TallHeight) {
  std::vector<TGrfTallCandidate> out;
  for (int i = 0; i < N; ++i) {
    const std::uint32_t y = 1000000 + static_cast<std::uint32_t>(i) * (5000000u / static_cast<std::uint32_t>(N));
    const bool tall = TallEvery > 0 && i % TallEvery == 0;
    out.push_back(Obj(y, tall ? TallHeight : SmallHeight - static_cast<std::uint32_t>(i % 7)));
  }
  return out;
}

TEST(GrfTallObjects, APairListsItsFewTallObjectsAndLeavesTheBandTheHeightOfTheRest) {
  struct TCase {
    const char* What;
    std::vector<TGrfTallCandidate> Objects;
    bool Listed;
    std::size_t Count;
    std::uint32_t Width;
  };
  const TCase cases[] = {
      // Ten objects of 1.5 km among two thousand of at most 40 m: the ten are listed.
      {"few tall", Spread(2000, 40000, 200, 1500000), true, 10, 40000},
      // Nothing stands out: listing would not narrow the band.
      {"even heights", Spread(2000, 40000, 0, 0), false, 0, 0},
      // More tall objects than a pair may list: no list, the band keeps the pair's tallest.
      {"too many tall", Spread(2000, 40000, 20, 1500000), false, 0, 0},
      // Fewer objects than the smallest list, all of them tall: all listed, no band height left.
      {"all listed", std::vector<TGrfTallCandidate>{Obj(5000000, 900000), Obj(1000000, 800000)}, true, 2, 0},
      {"no objects", {}, false, 0, 0},
  };
  for (const TCase& c : cases) {
    TGrfTallObjects t;
    t.AddPair(2, 5, c.Objects, 5000000);
    const TGrfTallPair* p = t.Find(2, 5);
    ASSERT_EQ(p != nullptr, c.Listed) << c.What;
    if (!p) continue;
    EXPECT_EQ(p->Tall.size(), c.Count) << c.What;
    EXPECT_EQ(p->Width, c.Width) << c.What;
    EXPECT_TRUE(std::is_sorted(p->Tall.begin(), p->Tall.end(),
                               [](const TMapRectI& A, const TMapRectI& B) { return A.P1.Y < B.P1.Y; }))
        << c.What;
    // Every object not listed fits the width the band keeps.
    for (const TGrfTallCandidate& o : c.Objects) {
      const bool listed = std::any_of(p->Tall.begin(), p->Tall.end(), [&](const TMapRectI& r) {
        return r.P1.Y == o.Rect.P1.Y && r.P2.Y == o.Rect.P2.Y;
      });
      if (!listed) {
        EXPECT_LE(o.Height(), p->Width) << c.What;
      }
    }
    EXPECT_EQ(t.Find(2, 6), nullptr);
  }
}

TEST(GrfTallObjects, AnObjectWrittenTallerThanTheBandJoinsTheListInOrder) {
  TGrfTallObjects t;
  t.AddPair(3, 0, Spread(2000, 40000, 200, 1500000), 5000000);
  ASSERT_TRUE(t.Find(3, 0));
  const std::size_t before = t.Find(3, 0)->Tall.size();
  t.Written(3, 0, Obj(2500000, 40000).Rect);  // as tall as the band allows: not listed
  t.Written(3, 0, Obj(2500001, 40001).Rect);
  t.Written(3, 0, Obj(10, 900000).Rect);
  t.Written(4, 0, Obj(2500000, 9000000).Rect);  // a pair without a list keeps none
  const TGrfTallPair& p = *t.Find(3, 0);
  EXPECT_EQ(p.Tall.size(), before + 2);
  EXPECT_EQ(p.Tall.front().P1.Y, 10u);
  EXPECT_TRUE(std::is_sorted(p.Tall.begin(), p.Tall.end(),
                             [](const TMapRectI& A, const TMapRectI& B) { return A.P1.Y < B.P1.Y; }));
  EXPECT_EQ(t.Find(4, 0), nullptr);
}

// A pair the summary had no object of begins with the widths of its first object and widens with
// the later ones instead of listing them; a pair that held objects before keeps no list, and one
// read back from the stream lists its wider objects again.
TEST(GrfTallObjects, APairBegunSinceTheCalculationWidensWithItsWrites) {
  TGrfTallObjects t;
  t.Written(3, 210, Obj(1000, 12000, 5000, 12000).Rect, true);
  t.Written(2, 0, Obj(1000, 12000, 5000, 12000).Rect, false);  // held objects before: unknown widths
  ASSERT_NE(t.Find(3, 210), nullptr);
  EXPECT_EQ(t.Find(2, 0), nullptr);
  struct TCase {
    TGrfTallCandidate Obj;
    std::uint32_t Width, WidthX;
  };
  const TCase cases[] = {
      {Obj(900, 12000, 4000, 12000), 12000, 12000},    // as wide and tall: nothing changes
      {Obj(2000, 30000, 100, 500), 30000, 12000},      // taller
      {Obj(500, 10, 7000, 900000), 30000, 900000},     // wider
      {Obj(800, 40000, 10, 5000000), 40000, 5000000},  // both
      {Obj(100, 5, 20, 5), 40000, 5000000},            // smaller: never narrows
  };
  for (const TCase& c : cases) {
    t.Written(3, 210, c.Obj.Rect, false);
    const TGrfTallPair& p = *t.Find(3, 210);
    EXPECT_TRUE(p.HasX);
    EXPECT_EQ(p.Width, c.Width);
    EXPECT_EQ(p.WidthX, c.WidthX);
    EXPECT_TRUE(p.Tall.empty());
    EXPECT_TRUE(p.Wide.empty());
  }
  // Stored and read back the pair has the widths and lists what a write makes wider.
  const std::vector<std::uint8_t> bytes = t.SaveToBytes();
  TGrfTallObjects back;
  ASSERT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(back.SaveToBytes(), bytes);
  back.Written(3, 210, Obj(10, 50000, 10, 6000000).Rect, false);
  const TGrfTallPair& p = *back.Find(3, 210);
  EXPECT_EQ(p.Width, 40000u);
  EXPECT_EQ(p.WidthX, 5000000u);
  EXPECT_EQ(p.Tall.size(), 1u);
  EXPECT_EQ(p.Wide.size(), 1u);
}

TEST(GrfTallObjects, TheStreamReadsBackAndADamagedOneIsRefused) {
  TGrfTallObjects a;
  a.Stamp = TGrfTallStamp{46000.25, 3, 4010, 2};
  a.AddPair(2, 5, Spread(2000, 40000, 200, 1500000), 5000000);
  a.AddPair(9, 65535, Spread(1000, 20000, 100, 700000), 5000000);
  ASSERT_EQ(a.Pairs.size(), 2u);
  const std::vector<std::uint8_t> bytes = a.SaveToBytes();
  TGrfTallObjects b;
  ASSERT_TRUE(b.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(b.Stamp, a.Stamp);
  EXPECT_EQ(b.SaveToBytes(), bytes);

  const auto damaged = [&](auto Change) {
    std::vector<std::uint8_t> d = bytes;
    Change(d);
    return d;
  };
  const std::size_t firstTall = 1 + 8 + 4 + 4 + 4 + 4 + 1 + 2 + 4 + 4;  // Y1 of the first listed object
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
      {"another format", damaged([](auto& d) { d[0] = 0; })},
      {"cut in the head", damaged([](auto& d) { d.resize(10); })},
      {"cut in a list", damaged([](auto& d) { d.resize(d.size() - 5); })},
      {"bytes beyond the lists", damaged([](auto& d) { d.push_back(0); })},
      {"pair count beyond the bytes", damaged([](auto& d) { d[1 + 8 + 4 + 4 + 4 + 3] = 0x7F; })},
      {"list count beyond the bytes", damaged([](auto& d) { d[1 + 8 + 4 + 4 + 4 + 4 + 1 + 2 + 4 + 3] = 0x7F; })},
      // A list out of order would make the reader's merge skip objects.
      {"list out of order", damaged([&](auto& d) { d[firstTall + 3] = 0xFF; })},
  };
  for (const auto& [what, d] : bad) {
    TGrfTallObjects c;
    EXPECT_FALSE(c.LoadFromBytes(d.data(), d.size())) << what;
    EXPECT_TRUE(c.Pairs.empty()) << what;
    EXPECT_EQ(c.Stamp, TGrfTallStamp{}) << what;
  }
}

TEST(GrfTallObjects, TheReaderAddsTheStartsOfListedObjectsThatMeetTheQueryBelowItsBand) {
  TGrfTallPair p;
  p.Width = 1000;
  // Y1, height, X1: two objects share a start; one ends just where the query begins.
  for (const auto& [y, h, x] : std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>{
           {100, 5000, 500}, {100, 9000, 500}, {200, 4800, 500}, {300, 9000, 9000}, {400, 9000, 500}, {4500, 9000, 500}})
    p.Tall.push_back(Obj(y, h, x, 100).Rect);
  // The query: Y 5000 to 6000, X 0 to 1000; the band starts at 4000.
  EXPECT_EQ(GrfTallStarts(p, 5000, 0, 6000, 1000, 4000), (std::vector<std::uint32_t>{100, 200, 400}));
  // A band starting lower leaves fewer starts below it; one at 0 leaves none.
  EXPECT_EQ(GrfTallStarts(p, 5000, 0, 6000, 1000, 150), (std::vector<std::uint32_t>{100}));
  EXPECT_TRUE(GrfTallStarts(p, 5000, 0, 6000, 1000, 0).empty());
  // A query beside all of them in X.
  EXPECT_TRUE(GrfTallStarts(p, 5000, 20000, 6000, 21000, 4000).empty());
}

// A pair with a few objects as wide as the map among narrow ones lists them and keeps the width of
// the rest; a narrow pair lists nothing and keeps its widest; a wider object written later joins
// the list; the second format keeps all of it, and a stream of the first format still reads, with
// no pair knowing its widths.
TEST(GrfTallObjects, APairListsItsFewWideObjectsAndKeepsTheWidthOfTheRest) {
  std::vector<TGrfTallCandidate> objects;
  for (int i = 0; i < 3000; ++i) {
    const bool wide = i % 500 == 0;
    objects.push_back(Obj(1000000 + static_cast<std::uint32_t>(i) * 1000, 20000, wide ? 1000 : 1000 + i * 1600,
                          wide ? 5000000 : 30000 - static_cast<std::uint32_t>(i % 5)));
  }
  TGrfTallObjects t;
  t.AddPairX(2, 5, 20000, 5000000, objects, 5000000);
  t.AddPairX(3, 0, 25000, 30000, {}, 5000000);
  ASSERT_EQ(t.Pairs.size(), 2u);
  const TGrfTallPair& wide = *t.Find(2, 5);
  EXPECT_TRUE(wide.HasX);
  EXPECT_EQ(wide.Width, 20000u);  // no tall list: the band keeps the pair's tallest
  EXPECT_EQ(wide.WidthX, 30000u);
  EXPECT_EQ(wide.Wide.size(), 6u);
  for (const TMapRectI& r : wide.Wide) EXPECT_EQ(r.P2.X - r.P1.X, 5000000u);
  const TGrfTallPair& narrow = *t.Find(3, 0);
  EXPECT_TRUE(narrow.HasX);
  EXPECT_EQ(narrow.WidthX, 30000u);
  EXPECT_TRUE(narrow.Wide.empty());
  EXPECT_FALSE(TGrfTallObjects::WideWorthListing(30000, 3000, 5000000));
  EXPECT_TRUE(TGrfTallObjects::WideWorthListing(5000000, 3000, 5000000));

  t.Written(3, 0, Obj(2000000, 10, 500, 40000).Rect);
  t.Written(3, 0, Obj(2000000, 10, 400, 30000).Rect);  // not wider than the rest: not listed
  ASSERT_EQ(t.Find(3, 0)->Wide.size(), 1u);
  EXPECT_EQ(t.Find(3, 0)->Wide.front().P1.X, 500u);

  // The reader's extra keys: every listed object that meets the query, each once.
  TGrfTallPair both = wide;
  both.Tall.push_back(wide.Wide.front());
  const std::vector<TMapRectI> meeting = GrfListedMeeting(both, 1000000, 2000000, 1100000, 2100000);
  EXPECT_EQ(meeting.size(), 1u);

  t.Stamp = TGrfTallStamp{46000.5, 1, 3001, 2};
  const std::vector<std::uint8_t> bytes = t.SaveToBytes();
  TGrfTallObjects back;
  ASSERT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(back.SaveToBytes(), bytes);
  EXPECT_EQ(back.Find(2, 5)->Wide.size(), 6u);
  EXPECT_EQ(back.Find(3, 0)->WidthX, 30000u);

  // The first format: the tall lists only.
  TGrfTallObjects first;
  first.Stamp = t.Stamp;
  first.AddPair(2, 5, Spread(2000, 40000, 200, 1500000), 5000000);
  std::vector<std::uint8_t> old = first.SaveToBytes();
  const std::size_t pairEnd = old.size() - 9;  // the X part of the one pair: flag, width, count
  old.resize(pairEnd);
  old[0] = 1;
  TGrfTallObjects read;
  ASSERT_TRUE(read.LoadFromBytes(old.data(), old.size()));
  ASSERT_EQ(read.Pairs.size(), 1u);
  EXPECT_FALSE(read.Pairs[0].HasX);
  ASSERT_EQ(read.Pairs[0].Tall.size(), first.Pairs[0].Tall.size());
  for (std::size_t i = 0; i < first.Pairs[0].Tall.size(); ++i) {
    EXPECT_EQ(read.Pairs[0].Tall[i].P1, first.Pairs[0].Tall[i].P1);
    EXPECT_EQ(read.Pairs[0].Tall[i].P2, first.Pairs[0].Tall[i].P2);
  }
}

}  // namespace
}  // namespace korvi
