// The selection of map objects on the embedded engine: the set operations and the fillers from a
// condition against the same sets computed in the test (and SQLite for the conditions), single
// members, the life of the temporary table, stored selections, and the readers of records,
// objects and rectangles against a brute-force reading of the graphic table.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "rtl/SysUtils.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

// The tests run on the embedded engine alone: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

constexpr double SY0 = 700000, SX0 = 1000000;

using TKey = std::tuple<int, int, int, int>;
using TKeySet = std::set<TKey>;

TKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }
TGrfIdt IdtOf(const TKey& K) {
  return TGrfIdt::Make(static_cast<TGrfKind>(std::get<0>(K)), static_cast<std::uint16_t>(std::get<1>(K)),
                       std::get<2>(K), std::get<3>(K));
}

// What the graphic table holds of an object, as the test wrote it.
struct TStored {
  TGrfIdt Idt;
  std::int64_t Y1, X1, Y2, X2;
};

// The corners of a turned rectangle in map coordinates.
TDynCoordFArray MapRectToPolygonInMap(const TMapRectF& R) {
  const TMapCoordF c = MapRectCentre(R);
  const TMapRectF own = MapRectRotateAtCentre(R, 0);
  TTransformation back;
  back.Rotation(c, R.Angle);
  return {back.T(own.P1), back.T(TMapCoordF{own.P1.Y, own.P2.X}), back.T(own.P2), back.T(TMapCoordF{own.P2.Y, own.P1.X})};
}

double Cross(const TMapCoordF& O, const TMapCoordF& A, const TMapCoordF& B) {
  return (A.X - O.X) * (B.Y - O.Y) - (A.Y - O.Y) * (B.X - O.X);
}

// Whether a point lies in a convex quadrilateral (either orientation), border included. A quad
// without area (the extent of a point, or of a level line) holds no point of another quad: what
// meets it is found by its corners and edges.
bool InQuad(const TDynCoordFArray& Q, const TMapCoordF& P) {
  if (std::fabs(Cross(Q[0], Q[1], Q[2])) + std::fabs(Cross(Q[0], Q[2], Q[3])) < 1e-9) return false;
  int pos = 0, neg = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const double c = Cross(Q[i], Q[(i + 1) % 4], P);
    pos += c > 1e-9;
    neg += c < -1e-9;
  }
  return pos == 0 || neg == 0;
}

bool SegmentsCross(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C, const TMapCoordF& D) {
  const double d1 = Cross(C, D, A), d2 = Cross(C, D, B), d3 = Cross(A, B, C), d4 = Cross(A, B, D);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Two convex quadrilaterals meet: a corner of one in the other, or two edges crossing.
bool QuadsMeet(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  for (const TMapCoordF& p : A)
    if (InQuad(B, p)) return true;
  for (const TMapCoordF& p : B)
    if (InQuad(A, p)) return true;
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j)
      if (SegmentsCross(A[i], A[(i + 1) % 4], B[j], B[(j + 1) % 4])) return true;
  return false;
}

class SelectFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    if (Grf) Grf->Close();
    Grf = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // A graphic file "Zelen" of Count objects (points, lines, texts) on levels 1 to 4, specifs 0
  // to 2, spread over five kilometres.
  void MakeGrf(int Count, unsigned Seed) {
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> pos(0, 5000), ext(1, 80);
    std::uniform_int_distribution<int> kind(1, 3), level(1, 4), specif(0, 2);
    for (int i = 0; i < Count; ++i) {
      const int k = std::array<int, 3>{1, 2, 4}[static_cast<std::size_t>(kind(rng) - 1)];
      const TMapCoordF o{SY0 + pos(rng), SX0 + pos(rng)};
      Ref<IGrfObject> obj;
      if (k == 1) {
        auto p = MakeRef<TObjPoint>();
        p->SetOrigin(o);
        obj = p;
      } else if (k == 2) {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(1);
        l->SetElementCoords(0, {o, TMapCoordF{o.Y + ext(rng), o.X + ext(rng)}});
        obj = l;
      } else {
        auto t = MakeRef<TObjText>();
        t->SetOrigin(o);
        t->SetText("Javor " + std::to_string(i));
        obj = t;
      }
      obj->SetIdt(TGrfIdt::Make(static_cast<TGrfKind>(k), static_cast<std::uint16_t>(level(rng)), specif(rng), i + 1));
      ASSERT_TRUE(Grf->ObjectInsert(obj, true)) << i;
    }
    // The summary of extents that other openers of the file read (the rectangle reader skips by it).
    Grf->CalcSystemInfo();
    Objects.clear();
    ASSERT_EQ(Grf->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      Objects.push_back({r.Idt(), r.RectY1, r.RectX1, r.RectY2, r.RectX2});
    }), lrOK);
    ASSERT_EQ(Objects.size(), static_cast<std::size_t>(Count));
  }

  Ref<ISelectFile> Bound(bool Open = false) {
    Ref<ISelectFile> s = TSelectFile::Create();
    s->Assign("eng", "DATA", "Zelen", "", Open);
    return s;
  }
  Ref<ISelectFile> Of(const TKeySet& Keys) {
    Ref<ISelectFile> s = Bound();
    TGrfIdts idts;
    for (const TKey& k : Keys) idts.push_back(IdtOf(k));
    s->Make(idts);
    return s;
  }
  static TKeySet Members(const Ref<ISelectFile>& S) {
    TKeySet r;
    std::vector<TKey> order;
    S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) {
      order.push_back(KeyOf(I));
      r.insert(KeyOf(I));
    });
    EXPECT_EQ(order.size(), r.size()) << "a member was handed out twice";
    return r;
  }
  static std::vector<TKey> InOrder(const Ref<ISelectFile>& S) {
    std::vector<TKey> r;
    S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.push_back(KeyOf(I)); });
    return r;
  }
  bool TableExists(const std::string& Name) { return Mgr->TableExists("eng", "DATA", Name); }

  Ref<IGrfFile> Grf;
  std::vector<TStored> Objects;
};

// --- set operations ---

TEST_F(SelectFile, SetOperationsMatchTheSetAlgebra) {
  const auto range = [](int From, int To) {
    TKeySet s;
    for (int n = From; n < To; ++n) s.insert({1 + n % 4, 1 + n % 3, n % 2, n});
    return s;
  };
  struct TCase {
    const char* Name;
    TKeySet A, B;
  };
  const std::vector<TCase> cases = {
      {"other empty", range(0, 20), {}},
      {"this empty", {}, range(0, 20)},
      {"both empty", {}, {}},
      {"equal", range(0, 30), range(0, 30)},
      {"disjoint", range(0, 15), range(100, 130)},
      {"overlapping", range(0, 40), range(25, 70)},
      {"subset", range(10, 20), range(0, 50)},
  };
  enum TOp { opUnion, opIntersection, opDifference, opSymmetric };
  for (const TCase& c : cases)
    for (TOp op : {opUnion, opIntersection, opDifference, opSymmetric}) {
      SCOPED_TRACE(std::string(c.Name) + " op " + std::to_string(op));
      Ref<ISelectFile> a = Of(c.A), b = Of(c.B);
      TKeySet want;
      switch (op) {
        case opUnion:
          a->Disjunction(b);
          std::set_union(c.A.begin(), c.A.end(), c.B.begin(), c.B.end(), std::inserter(want, want.end()));
          break;
        case opIntersection:
          a->Conjunction(b);
          std::set_intersection(c.A.begin(), c.A.end(), c.B.begin(), c.B.end(), std::inserter(want, want.end()));
          break;
        case opDifference:
          a->Supplement(b);
          std::set_difference(c.A.begin(), c.A.end(), c.B.begin(), c.B.end(), std::inserter(want, want.end()));
          break;
        case opSymmetric:
          a->Negate(b);
          std::set_symmetric_difference(c.A.begin(), c.A.end(), c.B.begin(), c.B.end(),
                                        std::inserter(want, want.end()));
          break;
      }
      EXPECT_EQ(Members(a), want);
      EXPECT_EQ(a->Count(), static_cast<int>(want.size()));
      EXPECT_EQ(Members(b), c.B) << "the other selection is left as it was";
      for (const TKey& k : want) EXPECT_EQ(a->Clip(IdtOf(k)), 1.0);
    }
}

TEST_F(SelectFile, SetOperationsWithAnEmptiedTableAndClipValues) {
  // The other selection holds a table with no rows (its members were deleted).
  Ref<ISelectFile> b = Bound();
  b->Insert(TGrfIdt::Make(1, 1, 0, 1), 1);
  b->Delete(TGrfIdt::Make(1, 1, 0, 1));
  ASSERT_FALSE(b->TableName().empty());
  Ref<ISelectFile> a = Bound();
  a->Insert(TGrfIdt::Make(2, 1, 0, 7), 0.25);
  a->Insert(TGrfIdt::Make(2, 1, 0, 8), 0.5);
  a->Negate(b);
  EXPECT_EQ(Members(a), (TKeySet{{2, 1, 0, 7}, {2, 1, 0, 8}}));
  EXPECT_DOUBLE_EQ(a->Clip(TGrfIdt::Make(2, 1, 0, 7)), 0.25) << "the symmetric difference keeps the clip values";
  a->Supplement(b);
  EXPECT_DOUBLE_EQ(a->Clip(TGrfIdt::Make(2, 1, 0, 8)), 0.5) << "the difference keeps the clip values";
  // The union keeps what was there; the added members come whole.
  Ref<ISelectFile> c = Bound();
  c->Insert(TGrfIdt::Make(2, 1, 0, 8), 0.75);
  c->Insert(TGrfIdt::Make(2, 1, 0, 9), 0.75);
  c->SetClipped(true);
  a->Disjunction(c);
  EXPECT_DOUBLE_EQ(a->Clip(TGrfIdt::Make(2, 1, 0, 8)), 0.5);
  EXPECT_DOUBLE_EQ(a->Clip(TGrfIdt::Make(2, 1, 0, 9)), 1.0);
  // The intersection with a clipped selection gives whole members and a selection not clipped.
  a->SetClipped(true);
  a->Conjunction(c);
  EXPECT_EQ(Members(a), (TKeySet{{2, 1, 0, 8}, {2, 1, 0, 9}}));
  EXPECT_DOUBLE_EQ(a->Clip(TGrfIdt::Make(2, 1, 0, 8)), 1.0);
  EXPECT_FALSE(a->Clipped());
  EXPECT_TRUE(c->Clipped()) << "the other selection keeps its flag";
}

TEST_F(SelectFile, SetOperationsKeepTheOrderOfInsertion) {
  Ref<ISelectFile> a = Bound(), b = Bound();
  for (int n : {5, 3, 9, 1}) a->Insert(TGrfIdt::Make(1, 1, 0, n), 1);
  for (int n : {9, 4}) b->Insert(TGrfIdt::Make(1, 1, 0, n), 1);
  a->Supplement(b);
  EXPECT_EQ(InOrder(a), (std::vector<TKey>{{1, 1, 0, 5}, {1, 1, 0, 3}, {1, 1, 0, 1}}));
  // A member added after a set operation that copied the members comes after them.
  a->Insert(TGrfIdt::Make(1, 1, 0, 7), 1);
  EXPECT_EQ(InOrder(a), (std::vector<TKey>{{1, 1, 0, 5}, {1, 1, 0, 3}, {1, 1, 0, 1}, {1, 1, 0, 7}}));
  a->Disjunction(b);
  const std::vector<TKey> all = InOrder(a);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(std::vector<TKey>(all.begin(), all.begin() + 4),
            (std::vector<TKey>{{1, 1, 0, 5}, {1, 1, 0, 3}, {1, 1, 0, 1}, {1, 1, 0, 7}}));
  EXPECT_EQ(Members(a), (TKeySet{{1, 1, 0, 5}, {1, 1, 0, 3}, {1, 1, 0, 1}, {1, 1, 0, 7}, {1, 1, 0, 4}, {1, 1, 0, 9}}));
  a->Conjunction(b);
  a->Invert(TGrfIdt::Make(1, 1, 0, 2));
  EXPECT_EQ(InOrder(a).back(), (TKey{1, 1, 0, 2}));
}

// --- single members ---

TEST_F(SelectFile, SingleMembers) {
  Ref<ISelectFile> s = Bound();
  const TGrfIdt a = TGrfIdt::Make(2, 3, 1, 10), b = TGrfIdt::Make(1, 3, 0, 11), c = TGrfIdt::Make(4, 5, 2, 12);
  s->Insert(a, 0.5);
  s->Insert(a, 0.9);
  EXPECT_EQ(s->Count(), 1) << "an identity is a member once";
  EXPECT_DOUBLE_EQ(s->Clip(a), 0.5) << "the second insert changes nothing";
  s->Insert(b, 1);
  s->Invert(c);
  EXPECT_TRUE(s->Exists(c));
  EXPECT_DOUBLE_EQ(s->Clip(c), 1.0);
  s->Invert(c);
  EXPECT_FALSE(s->Exists(c));
  EXPECT_EQ(s->Clip(c), 0);
  s->Delete(TGrfIdt::Make(2, 3, 1, 999));
  EXPECT_EQ(s->Count(), 2);
  EXPECT_TRUE(SameGrfIdt(s->ReadFirstIdt(), a));
  s->Delete(a);
  EXPECT_TRUE(SameGrfIdt(s->ReadFirstIdt(), b)) << "the next by order of insertion";
  s->Invert(a);
  EXPECT_TRUE(SameGrfIdt(s->ReadFirstIdt(), b));
  EXPECT_EQ(InOrder(s), (std::vector<TKey>{KeyOf(b), KeyOf(a)}));

  // Make replaces the members in the list's order; an empty list keeps them.
  s->Make({c, b});
  EXPECT_EQ(InOrder(s), (std::vector<TKey>{KeyOf(c), KeyOf(b)}));
  s->Make({});
  EXPECT_EQ(s->Count(), 2);
  // An identity given twice is a member once, at its first place; the members before are gone.
  s->Make({a, c, a, b, c});
  EXPECT_EQ(InOrder(s), (std::vector<TKey>{KeyOf(a), KeyOf(c), KeyOf(b)}));
  s->Make({c, b});

  // A selection whose members are all gone drops its table; the next insert makes a new one.
  const std::string first = s->TableName();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.substr(0, 4), "<Sel");
  s->Delete(b);
  s->Delete(c);
  EXPECT_EQ(s->Count(), 0);
  EXPECT_TRUE(s->TableName().empty());
  EXPECT_FALSE(TableExists(first));
  EXPECT_TRUE(s->ReadFirstIdt().IsNull());
  s->Insert(a, 1);
  EXPECT_FALSE(s->TableName().empty());
  EXPECT_EQ(s->Count(), 1);
}

TEST_F(SelectFile, LevelCountKindsAndLevels) {
  Ref<ISelectFile> s = Bound();
  EXPECT_EQ(s->GetIncludedKinds(), 0);
  EXPECT_TRUE(s->GetIncludedLevels().empty());
  s->Make({TGrfIdt::Make(1, 3, 0, 1), TGrfIdt::Make(2, 3, 5, 2), TGrfIdt::Make(9, 3, -7, 3),
           TGrfIdt::Make(128, 3, 0, 4),               // no drawable kind
           // The lowest Specif and Number values count like any others.
           TGrfIdt::Make(2, 3, INT32_MIN, 5), TGrfIdt::Make(2, 3, -2147483647, INT32_MIN),
           TGrfIdt::Make(2, 3, INT32_MAX, INT32_MAX),
           TGrfIdt::Make(4, 0, 0, 6), TGrfIdt::Make(4, 7, 0, 7)});
  EXPECT_EQ(s->LevelCount(3), 6);
  EXPECT_EQ(s->LevelCount(7), 1);
  EXPECT_EQ(s->LevelCount(0), 1);
  EXPECT_EQ(s->LevelCount(8), 0);
  EXPECT_EQ(s->GetIncludedKinds(), KindBit(1) | KindBit(2) | KindBit(4) | KindBit(9));
  std::vector<std::uint16_t> levels = s->GetIncludedLevels();
  std::sort(levels.begin(), levels.end());
  EXPECT_EQ(levels, (std::vector<std::uint16_t>{3, 7})) << "level 0 is never reported";
  // The reader hands out the drawable kinds only.
  EXPECT_EQ(Members(s).count({128, 3, 0, 4}), 0u);
  EXPECT_EQ(Members(s).size(), 8u);
}

TEST_F(SelectFile, WithoutATableItReadsAsEmptyAndCreatesNothing) {
  TStringList before;
  Mgr->TableList("eng", "DATA", before);
  for (const Ref<ISelectFile>& s : {TSelectFile::Create(), Bound()}) {
    EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(s->LevelCount(1), 0);
    EXPECT_FALSE(s->Exists(TGrfIdt::Make(1, 1, 0, 1)));
    EXPECT_EQ(s->Clip(TGrfIdt::Make(1, 1, 0, 1)), 0);
    EXPECT_TRUE(s->ReadFirstIdt().IsNull());
    EXPECT_EQ(s->GetIncludedKinds(), 0);
    EXPECT_EQ(s->ReadIdts(pmNone, "", "", [](const TGrfIdt&, double) { ADD_FAILURE(); }), lrError);
    EXPECT_EQ(s->ReadRecords(pmNone, "", "", [](void*) { ADD_FAILURE(); }), lrOK);
    EXPECT_EQ(s->ReadObjects(pmNone, "", "(Kind=1)", [](const Ref<IGrfObject>&) { ADD_FAILURE(); }), lrOK);
    EXPECT_EQ(s->ReadRecordsRect(pmNone, "", {1}, {1}, TMapRectF{{1, 1}, {2, 2}, 0}, {}, [](void*) { ADD_FAILURE(); }),
              lrOK);
    EXPECT_EQ(s->OutOfBounds(TMapRectF{{1, 1}, {2, 2}, 0}), 0);
    EXPECT_FALSE(s->DataSource());
    const TMapRectF r = s->Rect(0.5f);
    EXPECT_TRUE(MapRectIsNull(r));
    EXPECT_FLOAT_EQ(r.Angle, 0.5f);
    s->Delete(TGrfIdt::Make(1, 1, 0, 1));
    EXPECT_TRUE(s->TableName().empty());
  }
  // Without the names of a graphic file nothing can be created, not even by an insert.
  Ref<ISelectFile> unbound = TSelectFile::Create();
  unbound->Insert(TGrfIdt::Make(1, 1, 0, 1), 1);
  EXPECT_EQ(unbound->Count(), 0);
  TStringList after;
  Mgr->TableList("eng", "DATA", after);
  EXPECT_EQ(after.Count(), before.Count());
}

// --- the table's life ---

TEST_F(SelectFile, TheTemporaryTableLivesWithItsLastReference) {
  std::string name;
  {
    Ref<ISelectFile> s = Bound(true);
    name = s->TableName();
    ASSERT_FALSE(name.empty()) << "Assign with Open creates the table";
    EXPECT_TRUE(TableExists(name));
    s->Insert(TGrfIdt::Make(1, 1, 0, 1), 1);
    Ref<ISelectFile> copy = s->Duplicate();
    EXPECT_EQ(copy->TableName(), name);
    copy->Insert(TGrfIdt::Make(1, 1, 0, 2), 1);
    EXPECT_TRUE(s->Exists(TGrfIdt::Make(1, 1, 0, 2))) << "the copy shares the table";
    EXPECT_FALSE(copy->Clipped());
    s = nullptr;
    EXPECT_TRUE(TableExists(name)) << "the copy keeps the table alive";
    EXPECT_EQ(copy->Count(), 2);
    copy = nullptr;
  }
  EXPECT_FALSE(TableExists(name));

  // After an intersection on the copy the two are independent.
  Ref<ISelectFile> s = Of({{1, 1, 0, 1}, {1, 1, 0, 2}, {1, 1, 0, 3}});
  Ref<ISelectFile> copy = s->Duplicate();
  copy->Conjunction(Of({{1, 1, 0, 2}}));
  EXPECT_NE(copy->TableName(), s->TableName());
  copy->Insert(TGrfIdt::Make(1, 1, 0, 9), 1);
  EXPECT_EQ(Members(s), (TKeySet{{1, 1, 0, 1}, {1, 1, 0, 2}, {1, 1, 0, 3}}));
  EXPECT_EQ(Members(copy), (TKeySet{{1, 1, 0, 2}, {1, 1, 0, 9}}));

  // Another graphic file drops the members; a changed password alone keeps them.
  s->Assign("eng", "DATA", "Zelen", "heslo", false);
  EXPECT_EQ(s->Count(), 3);
  const std::string old = s->TableName();
  s->Assign("eng", "DATA", "Jiny", "", false);
  EXPECT_EQ(s->Count(), 0);
  EXPECT_TRUE(s->TableName().empty());
  EXPECT_FALSE(TableExists(old)) << "the copy left the old table at its intersection";
}

TEST_F(SelectFile, OpenStoredSelection) {
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Vyber1", "", SelectFileFields, SelectFileIndices,
                               SelectFileTableInfo(), false, ""));
  {
    Ref<ISelectFile> s = TSelectFile::Open("eng", "DATA", "Vyber1", "Zelen", "");
    EXPECT_EQ(s->TableName(), "Vyber1");
    EXPECT_EQ(s->GrfTableName(), "Zelen");
    EXPECT_FALSE(s->Clipped());
    s->Insert(TGrfIdt::Make(2, 1, 0, 5), 0.5);
    s->Insert(TGrfIdt::Make(1, 1, 0, 6), 1);
  }
  EXPECT_TRUE(TableExists("Vyber1")) << "a stored selection is permanent";
  Ref<ISelectFile> s = TSelectFile::Open("eng", "DATA", "Vyber1", "Zelen", "");
  EXPECT_EQ(Members(s), (TKeySet{{2, 1, 0, 5}, {1, 1, 0, 6}}));
  EXPECT_DOUBLE_EQ(s->Clip(TGrfIdt::Make(2, 1, 0, 5)), 0.5);

  // A missing table is an empty selection, without a message and without creating it.
  Ref<ISelectFile> missing = TSelectFile::Open("eng", "DATA", "Vyber2", "Zelen", "");
  EXPECT_TRUE(missing->TableName().empty());
  EXPECT_EQ(missing->Count(), 0);
  EXPECT_FALSE(TableExists("Vyber2"));
  EXPECT_EQ(missing->DatabaseName(), "DATA");
}

TEST_F(SelectFile, LastUpdatedMovesOnEveryChange) {
  Ref<ISelectFile> s = Bound(), o = Of({{1, 1, 0, 3}});
  TDateTime last = s->LastUpdated();
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"Insert", [&] { s->Insert(TGrfIdt::Make(1, 1, 0, 1), 1); }},
      {"Invert", [&] { s->Invert(TGrfIdt::Make(1, 1, 0, 2)); }},
      {"Delete", [&] { s->Delete(TGrfIdt::Make(1, 1, 0, 2)); }},
      {"Make", [&] { s->Make({TGrfIdt::Make(1, 1, 0, 1), TGrfIdt::Make(1, 1, 0, 4)}); }},
      {"Disjunction", [&] { s->Disjunction(o); }},
      {"Supplement", [&] { s->Supplement(o); }},
      {"Negate", [&] { s->Negate(o); }},
      {"Conjunction", [&] { s->Conjunction(o); }},
      {"Clear", [&] { s->Clear(); }},
  };
  // Without a pause between them: the clock's millisecond holds many changes, and a reader that
  // compares the time (the layer's count of the selection) must still see each of them.
  for (int round = 0; round < 2; ++round)
    for (const auto& [name, step] : steps) {
      if (round == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      step();
      EXPECT_GT(s->LastUpdated(), last) << name << (round == 0 ? "" : ", at once");
      last = s->LastUpdated();
    }
}

// --- fillers from a condition and the readers, over a graphic file ---

// The rows of the graphic table in SQLite, where the same conditions are asked.
class TOracle {
public:
  explicit TOracle(const std::vector<TStored>& Objects) {
    sqlite3_open(":memory:", &FDb);
    sqlite3_exec(FDb, "CREATE TABLE g(Kind INT, Level INT, Specif INT, Number INT, RectY1 INT, RectX1 INT, RectY2 INT, RectX2 INT)",
                 nullptr, nullptr, nullptr);
    for (const TStored& o : Objects) {
      const std::string sql = "INSERT INTO g VALUES(" + std::to_string(o.Idt.Kind) + "," + std::to_string(o.Idt.Level) +
                              "," + std::to_string(o.Idt.Specif) + "," + std::to_string(o.Idt.Number) + "," +
                              std::to_string(o.Y1) + "," + std::to_string(o.X1) + "," + std::to_string(o.Y2) + "," +
                              std::to_string(o.X2) + ")";
      sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr);
    }
  }
  ~TOracle() { sqlite3_close(FDb); }
  TKeySet Where(const std::string& Condition) {
    TKeySet r;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT Kind, Level, Specif, Number FROM g WHERE " + Condition;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW)
      r.insert({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), sqlite3_column_int(st, 3)});
    sqlite3_finalize(st);
    return r;
  }

private:
  sqlite3* FDb = nullptr;
};

TEST_F(SelectFile, FillersFromAConditionMatchSQLite) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(300, 7));
  TOracle oracle(Objects);
  const TJivFullName table = TJivFullName::Make("DATA", "Zelen", "");
  const std::vector<std::string> conditions = {"(Level = 2)", "(Kind = 4) AND (Specif <> 1)",
                                               "(RectY1 > 702500000) OR (Level = 1)", "(Number > 1000000)"};
  const TKeySet all = oracle.Where("1 = 1");
  Ref<ISelectFile> s = Bound();
  s->SetFilter(table, "");
  EXPECT_EQ(Members(s), all) << "an empty filter takes every object";
  for (const std::string& c : conditions) {
    SCOPED_TRACE(c);
    const TKeySet want = oracle.Where(c);
    s->SetFilter(table, c);
    EXPECT_EQ(Members(s), want);

    // The combinations start from a selection of the first level.
    const TKeySet base = oracle.Where("(Level = 1) AND (Specif = 0)");
    TKeySet expect;
    Ref<ISelectFile> t = Bound();
    t->SetFilter(table, "(Level = 1) AND (Specif = 0)");
    t->InsertAll(table, c);
    std::set_union(base.begin(), base.end(), want.begin(), want.end(), std::inserter(expect, expect.end()));
    EXPECT_EQ(Members(t), expect) << "InsertAll";

    t->SetFilter(table, "(Level = 1) AND (Specif = 0)");
    t->DeleteAll(table, c);
    expect.clear();
    std::set_difference(base.begin(), base.end(), want.begin(), want.end(), std::inserter(expect, expect.end()));
    EXPECT_EQ(Members(t), expect) << "DeleteAll";

    t->SetFilter(table, "(Level = 1) AND (Specif = 0)");
    t->InvertAll(table, c);
    expect.clear();
    std::set_symmetric_difference(base.begin(), base.end(), want.begin(), want.end(),
                                  std::inserter(expect, expect.end()));
    EXPECT_EQ(Members(t), expect) << "InvertAll";

    // Into a selection without a table, InsertAll is SetFilter.
    Ref<ISelectFile> u = Bound();
    u->InsertAll(table, c);
    EXPECT_EQ(Members(u), want) << "InsertAll into an empty selection";
  }
}

// --- every statement against SQLite -------------------------------------------------------------

// The same selections kept in SQLite, changed by the same statements in SQLite's dialect: each
// selection is a table of the selection's layout with the unique index on the identity, beside
// the graphic table "g". Set operations that make a new table in the engine make one here too.
class TSqliteSelections {
public:
  TSqliteSelections(const std::vector<TStored>& Objects, int Slots) {
    sqlite3_open(":memory:", &FDb);
    Exec("CREATE TABLE g(Kind INT, Level INT, Specif INT, Number INT, RectY1 INT, RectX1 INT, RectY2 INT, RectX2 INT)");
    for (const TStored& o : Objects)
      Exec("INSERT INTO g VALUES(" + std::to_string(o.Idt.Kind) + "," + std::to_string(o.Idt.Level) + "," +
           std::to_string(o.Idt.Specif) + "," + std::to_string(o.Idt.Number) + "," + std::to_string(o.Y1) + "," +
           std::to_string(o.X1) + "," + std::to_string(o.Y2) + "," + std::to_string(o.X2) + ")");
    for (int i = 0; i < Slots; ++i) Make(Name(i));
  }
  ~TSqliteSelections() { sqlite3_close(FDb); }
  static std::string Name(int Slot) { return "s" + std::to_string(Slot); }

  void Insert(int S, const TKey& K, double Clip) {
    Exec("INSERT OR IGNORE INTO " + Name(S) + " (Kind, Level, Specif, Number, Clip) VALUES(" + Values(K) + "," +
         std::to_string(Clip) + ")");
  }
  void Delete(int S, const TKey& K) { Exec("DELETE FROM " + Name(S) + " WHERE " + Is(K)); }
  void Invert(int S, const TKey& K) {
    if (Clip(S, K) > 0) Delete(S, K);
    else Insert(S, K, 1.0);
  }
  void MakeOf(int S, const std::vector<TKey>& Keys) {
    Exec("DELETE FROM " + Name(S));
    for (const TKey& k : Keys) Insert(S, k, 1.0);
  }
  void SetFilter(int S, const std::string& Condition) {
    Exec("DELETE FROM " + Name(S));
    Fill(Name(S), Condition);
  }
  // Into a selection with members, the condition's objects are another selection combined with it.
  void InsertAll(int S, const std::string& Condition) {
    Fill("f", Condition, true);
    Disjunction(S, "f");
  }
  void DeleteAll(int S, const std::string& Condition) {
    Fill("f", Condition, true);
    Supplement(S, "f");
  }
  void InvertAll(int S, const std::string& Condition) {
    Fill("f", Condition, true);
    Negate(S, "f");
  }
  void Disjunction(int S, const std::string& O) {
    const std::string s = Name(S);
    Exec("INSERT INTO " + s + " SELECT NULL, A.Kind, A.Level, A.Specif, A.Number, 1 FROM " + O + " AS A LEFT JOIN " + s +
         " AS B ON A.Kind=B.Kind AND A.Level=B.Level AND A.Specif=B.Specif AND A.Number=B.Number WHERE B.Kind IS NULL");
  }
  void Conjunction(int S, const std::string& O) {
    Replace(S, "INSERT INTO n SELECT A.Id, A.Kind, A.Level, A.Specif, A.Number, 1 FROM " + Name(S) + " AS A INNER JOIN " +
                   O + " AS B USING (Kind, Level, Specif, Number)");
  }
  void Supplement(int S, const std::string& O) { Replace(S, SupplementSql(S, O)); }
  void Negate(int S, const std::string& O) {
    Replace(S, SupplementSql(S, O) + "; INSERT INTO n SELECT B.* FROM " + Name(S) + " AS A RIGHT JOIN " + O +
                   " AS B ON A.Kind=B.Kind AND A.Level=B.Level AND A.Specif=B.Specif AND A.Number=B.Number WHERE "
                   "A.Kind IS NULL");
  }

  // Members with their clip values.
  std::map<TKey, double> Members(int S, const std::string& Condition = "1") {
    std::map<TKey, double> r;
    Query("SELECT Kind, Level, Specif, Number, Clip FROM " + Name(S) + " WHERE Kind BETWEEN 1 AND 9 AND (" + Condition + ")",
          [&](sqlite3_stmt* st) {
            r[{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), sqlite3_column_int(st, 3)}] =
                sqlite3_column_double(st, 4);
          });
    return r;
  }
  int Count(int S, const std::string& Condition = "1") {
    int n = 0;
    Query("SELECT COUNT(*) FROM " + Name(S) + " WHERE " + Condition, [&](sqlite3_stmt* st) { n = sqlite3_column_int(st, 0); });
    return n;
  }
  std::vector<int> Distinct(int S, const std::string& Column, const std::string& Condition) {
    std::vector<int> r;
    Query("SELECT DISTINCT " + Column + " FROM " + Name(S) + " WHERE " + Condition + " ORDER BY 1",
          [&](sqlite3_stmt* st) { r.push_back(sqlite3_column_int(st, 0)); });
    return r;
  }
  double Clip(int S, const TKey& K) {
    double c = 0;
    Query("SELECT Clip FROM " + Name(S) + " WHERE " + Is(K), [&](sqlite3_stmt* st) { c = sqlite3_column_double(st, 0); });
    return c;
  }
  void Copy(int From, const std::string& To) {
    Exec("DROP TABLE IF EXISTS " + To);
    Make(To);
    Exec("INSERT INTO " + To + " SELECT * FROM " + Name(From));
  }

private:
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << Sql << ": " << (err ? err : "");
  }
  void Query(const std::string& Sql, const std::function<void(sqlite3_stmt*)>& Row) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql;
    while (sqlite3_step(st) == SQLITE_ROW) Row(st);
    sqlite3_finalize(st);
  }
  void Make(const std::string& T) {
    Exec("CREATE TABLE " + T + "(Id INTEGER, Kind INT, Level INT, Specif INT, Number INT, Clip REAL)");
    Exec("CREATE UNIQUE INDEX " + T + "_Idt ON " + T + "(Kind, Level, Specif, Number)");
  }
  void Fill(const std::string& T, const std::string& Condition, bool Fresh = false) {
    if (Fresh) {
      Exec("DROP TABLE IF EXISTS " + T);
      Make(T);
    }
    Exec("INSERT INTO " + T + " (Kind, Level, Specif, Number, Clip) SELECT Kind, Level, Specif, Number, 1 FROM g WHERE (" +
         Condition + ")");
  }
  std::string SupplementSql(int S, const std::string& O) {
    return "INSERT INTO n SELECT A.* FROM " + Name(S) + " AS A LEFT JOIN " + O +
           " AS B ON A.Kind=B.Kind AND A.Level=B.Level AND A.Specif=B.Specif AND A.Number=B.Number WHERE B.Kind IS NULL";
  }
  // A new table "n" filled by the statements, then put in the selection's place.
  void Replace(int S, const std::string& Statements) {
    Exec("DROP TABLE IF EXISTS n");
    Make("n");
    Exec(Statements);
    Exec("DROP TABLE " + Name(S));
    Exec("ALTER TABLE n RENAME TO " + Name(S));
    Exec("DROP INDEX n_Idt");
    Exec("CREATE UNIQUE INDEX " + Name(S) + "_Idt ON " + Name(S) + "(Kind, Level, Specif, Number)");
  }
  static std::string Values(const TKey& K) {
    return std::to_string(std::get<0>(K)) + "," + std::to_string(std::get<1>(K)) + "," + std::to_string(std::get<2>(K)) +
           "," + std::to_string(std::get<3>(K));
  }
  static std::string Is(const TKey& K) {
    return "Kind=" + std::to_string(std::get<0>(K)) + " AND Level=" + std::to_string(std::get<1>(K)) +
           " AND Specif=" + std::to_string(std::get<2>(K)) + " AND Number=" + std::to_string(std::get<3>(K));
  }

  sqlite3* FDb = nullptr;
};

// Random sequences of every operation on four selections of one graphic table (fixed seeds),
// run on the engine and on SQLite: after each operation the changed selection's members and
// clip values agree, and the order of insertion is what the operation promises (members kept
// keep their order; appended members follow the old ones; Make gives its list's order).
TEST_F(SelectFile, EveryStatementAgreesWithSQLiteOnRandomSelections) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(400, 29));
  const TJivFullName table = TJivFullName::Make("DATA", "Zelen", "");
  const std::vector<std::string> conditions = {
      "(Level = 2)", "(Kind = 4) AND (Specif <> 1)", "(RectY1 > 702500000) OR (Level = 1)", "(Number > 1000000)",
      "(Number BETWEEN 50 AND 250) AND (Kind <> 2)", "(Level IN (1, 3)) AND (RectX1 < 1002000000)"};
  constexpr int kSlots = 4;
  int compared = 0;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TSqliteSelections lite(Objects, kSlots);
    std::vector<Ref<ISelectFile>> sel;
    for (int i = 0; i < kSlots; ++i) sel.push_back(Bound());
    const auto key = [&] {
      // Mostly objects of the file, some identities it does not hold.
      if (rng() % 5 == 0) return TKey{std::array<int, 3>{1, 2, 4}[rng() % 3], 1 + int(rng() % 4), int(rng() % 3), 5000 + int(rng() % 50)};
      return KeyOf(Objects[rng() % Objects.size()].Idt);
    };
    const auto condition = [&] { return conditions[rng() % conditions.size()]; };
    for (int step = 0; step < 150; ++step) {
      const int s = int(rng() % kSlots), o = int((s + 1 + rng() % (kSlots - 1)) % kSlots);
      const std::vector<TKey> before = InOrder(sel[static_cast<std::size_t>(s)]);
      Ref<ISelectFile>& me = sel[static_cast<std::size_t>(s)];
      const int op = int(rng() % 12);
      enum TOrder { keep, append, none } order = keep;
      std::vector<TKey> made;
      switch (op) {
        case 0: {
          const TKey k = key();
          const double clip = std::array<double, 3>{1.0, 0.5, 0.25}[rng() % 3];
          me->Insert(IdtOf(k), clip);
          lite.Insert(s, k, clip);
          order = append;
          break;
        }
        case 1: {
          const TKey k = rng() % 2 && !before.empty() ? before[rng() % before.size()] : key();
          me->Delete(IdtOf(k));
          lite.Delete(s, k);
          break;
        }
        case 2: {
          const TKey k = rng() % 2 && !before.empty() ? before[rng() % before.size()] : key();
          me->Invert(IdtOf(k));
          lite.Invert(s, k);
          order = append;
          break;
        }
        case 3: {
          TGrfIdts idts;
          const int n = int(rng() % 30);
          for (int i = 0; i < n; ++i) {
            const TKey k = key();
            made.push_back(k);
            if (rng() % 4 == 0) made.push_back(k);  // given twice
          }
          for (const TKey& k : made) idts.push_back(IdtOf(k));
          me->Make(idts);
          if (!made.empty()) lite.MakeOf(s, made);
          order = made.empty() ? keep : none;
          break;
        }
        case 4: {
          const std::string c = condition();
          me->SetFilter(table, c);
          lite.SetFilter(s, c);
          order = none;
          break;
        }
        case 5: {
          const std::string c = condition();
          const bool empty = before.empty();
          me->InsertAll(table, c);
          if (empty) lite.SetFilter(s, c);
          else lite.InsertAll(s, c);
          order = empty ? none : append;
          break;
        }
        case 6: {
          const std::string c = condition();
          me->DeleteAll(table, c);
          lite.DeleteAll(s, c);
          break;
        }
        case 7: {
          const std::string c = condition();
          me->InvertAll(table, c);
          lite.InvertAll(s, c);
          order = none;
          break;
        }
        case 8:
          me->Disjunction(sel[static_cast<std::size_t>(o)]);
          lite.Copy(o, "f");
          lite.Disjunction(s, "f");
          order = append;
          break;
        case 9:
          me->Conjunction(sel[static_cast<std::size_t>(o)]);
          lite.Copy(o, "f");
          lite.Conjunction(s, "f");
          break;
        case 10:
          me->Supplement(sel[static_cast<std::size_t>(o)]);
          lite.Copy(o, "f");
          lite.Supplement(s, "f");
          break;
        default:
          me->Negate(sel[static_cast<std::size_t>(o)]);
          lite.Copy(o, "f");
          lite.Negate(s, "f");
          order = none;
          break;
      }
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
      // Members and clip values.
      const std::vector<TKey> after = InOrder(me);
      const std::map<TKey, double> want = lite.Members(s);
      std::map<TKey, double> got;
      me->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double Clip) { got[KeyOf(I)] = Clip; });
      ASSERT_EQ(got, want);
      ASSERT_EQ(me->Count(), lite.Count(s));
      // The order of insertion.
      const std::set<TKey> was(before.begin(), before.end());
      std::vector<TKey> kept, keptBefore;
      for (const TKey& k : after)
        if (was.count(k)) kept.push_back(k);
      const std::set<TKey> now(after.begin(), after.end());
      for (const TKey& k : before)
        if (now.count(k)) keptBefore.push_back(k);
      if (order != none) {
        EXPECT_EQ(kept, keptBefore) << "members kept keep their order";
      }
      if (order == append) {
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(after[i], kept[i]) << "appended members follow the old";
      }
      if (op == 3 && !made.empty()) {
        std::vector<TKey> once;
        std::set<TKey> seen;
        for (const TKey& k : made)
          if (seen.insert(k).second) once.push_back(k);
        EXPECT_EQ(after, once) << "Make gives its list's order, each identity once";
      }
      // The readers over the same selection.
      const int level = 1 + int(rng() % 4);
      EXPECT_EQ(me->LevelCount(static_cast<std::uint16_t>(level)),
                lite.Count(s, "Kind BETWEEN 1 AND 9 AND Level = " + std::to_string(level)));
      std::vector<std::uint16_t> levels = me->GetIncludedLevels();
      std::sort(levels.begin(), levels.end());
      const std::vector<int> wantLevels = lite.Distinct(s, "Level", "Level > 0");
      EXPECT_EQ(std::vector<int>(levels.begin(), levels.end()), wantLevels);
      TDroKinds wantKinds = 0;
      for (int k : lite.Distinct(s, "Kind", "Kind BETWEEN 1 AND 9")) wantKinds = static_cast<TDroKinds>(wantKinds | KindBit(k));
      EXPECT_EQ(me->GetIncludedKinds(), wantKinds);
      // The reader's filter is the table's own filter language over the selection's fields; a
      // filter it refuses reads nothing.
      const std::vector<std::string> readerFilters = {"(Level = 2)", "(Kind = 4) AND (Specif <> 1)",
                                                      "(Number > 200) AND (Level <> 3)", "(Clip < 1)"};
      const std::string rf = readerFilters[rng() % readerFilters.size()];
      std::map<TKey, double> filtered;
      const TReadResult read = me->ReadIdts(pmNone, "", rf, [&](const TGrfIdt& I, double Clip) { filtered[KeyOf(I)] = Clip; });
      if (me->Count() > 0) {
        EXPECT_EQ(read, lrOK) << rf;
        EXPECT_EQ(filtered, lite.Members(s, rf)) << rf;
        int refused = 0;
        EXPECT_EQ(me->ReadIdts(pmNone, "", "(Number BETWEEN 1 AND 5)", [&](const TGrfIdt&, double) { ++refused; }), lrError);
        EXPECT_EQ(refused, 0);
      }
      const TKey probe = key();
      EXPECT_EQ(me->Exists(IdtOf(probe)), lite.Clip(s, probe) > 0);
      EXPECT_EQ(me->Clip(IdtOf(probe)), lite.Clip(s, probe));
      compared += 7;
    }
  }
  std::printf("selection statements compared with SQLite: %d\n", compared);
  RecordProperty("compared", compared);
}

TEST_F(SelectFile, ReadRecordsByIndexAndBySqlInOrderOfInsertion) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(120, 11));
  std::mt19937 rng(3);
  std::vector<TStored> picked = Objects;
  std::shuffle(picked.begin(), picked.end(), rng);
  picked.resize(60);
  Ref<ISelectFile> s = Bound();
  for (const TStored& o : picked) s->Insert(o.Idt, 1);
  // A member whose object is gone from the graphic table is passed over.
  ASSERT_TRUE(Grf->ObjectDelete(picked[5].Idt));
  s->Insert(TGrfIdt::Make(2, 1, 0, 777777), 1);

  std::vector<TKey> want;
  for (std::size_t i = 0; i < picked.size(); ++i)
    if (i != 5) want.push_back(KeyOf(picked[i].Idt));
  for (const std::string& filter : {std::string(""), std::string("TRUE"), std::string("   "),
                                    std::string("Source.Kind > 0")}) {
    SCOPED_TRACE("filter '" + filter + "'");
    std::vector<TKey> got;
    EXPECT_EQ(s->ReadRecords(pmNone, "", filter, [&](void* p) {
      got.push_back(KeyOf(static_cast<const TGrfFileRecBuf*>(p)->Idt()));
    }), lrOK);
    EXPECT_EQ(got, want);
  }
  // A real condition restricts.
  std::vector<TKey> lines, wantLines;
  for (const TKey& k : want)
    if (std::get<0>(k) == 2) wantLines.push_back(k);
  EXPECT_EQ(s->ReadObjects(pmNone, "", "Source.Kind = 2", [&](const Ref<IGrfObject>& O) {
    EXPECT_EQ(O->LayerType(), ltGrf);
    EXPECT_EQ(O->Table().TableName, "Zelen");
    lines.push_back(KeyOf(O->Idt()));
  }), lrOK);
  EXPECT_EQ(lines, wantLines);
}

TEST_F(SelectFile, ReadRecordsRectMatchesABruteForceFilter) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(400, 5));
  std::mt19937 rng(9);
  Ref<ISelectFile> s = Bound();
  std::vector<TStored> members;
  for (const TStored& o : Objects)
    if (rng() % 3 != 0) {
      members.push_back(o);
      s->Insert(o.Idt, 1);
    }
  std::uniform_real_distribution<double> pos(-300, 5300), size(20, 1500), spread(0, 40);
  std::size_t found = 0, emptyRects = 0;
  for (int i = 0; i < 25; ++i) {
    const double y = SY0 + pos(rng), x = SX0 + pos(rng);
    const TMapRectF r{TMapCoordF{y, x}, TMapCoordF{y + size(rng), x + size(rng)}, 0};
    const TMapSpread sp{spread(rng), spread(rng), spread(rng)};
    TGrfKinds kinds{1, 2, 4};
    std::vector<std::uint16_t> levels{1, 2, 3, 4};
    std::shuffle(kinds.begin(), kinds.end(), rng);
    std::shuffle(levels.begin(), levels.end(), rng);
    kinds.resize(1 + i % 3);
    levels.resize(1 + i % 4);
    std::vector<TKey> got;
    ASSERT_EQ(s->ReadRecordsRect(pmNone, "", kinds, levels, r, sp, [&](void* p) {
      got.push_back(KeyOf(static_cast<const TGrfFileRecBuf*>(p)->Idt()));
    }), lrOK);
    // Level by level, kind by kind, each in order of insertion; the stored extents meet the
    // rectangle grown by the kind's spread.
    std::vector<TKey> want;
    for (std::uint16_t l : levels)
      for (TGrfKind k : kinds) {
        const double w = k == 1 ? sp.Point : k == 4 ? sp.Text : sp.LineStyle;
        const std::int64_t y1 = std::llround((r.P1.Y - w) * 1000), x1 = std::llround((r.P1.X - w) * 1000);
        const std::int64_t y2 = std::llround((r.P2.Y + w) * 1000), x2 = std::llround((r.P2.X + w) * 1000);
        for (const TStored& o : members)
          if (o.Idt.Kind == k && o.Idt.Level == l && o.X2 > x1 && o.Y2 > y1 && o.X1 < x2 && o.Y1 < y2)
            want.push_back(KeyOf(o.Idt));
      }
    ASSERT_EQ(got, want) << "rectangle " << i;
    found += got.size();
    emptyRects += got.empty();
  }
  EXPECT_GT(found, 25u);
  EXPECT_GT(emptyRects, 0u);
  // The null rectangle is refused.
  EXPECT_EQ(s->ReadRecordsRect(pmNone, "", {1}, {1}, TMapRectF{}, {}, [](void*) {}), lrError);
  // Objects come loaded.
  int objects = 0;
  EXPECT_EQ(s->ReadObjectsRect(pmNone, "", {1, 2, 4}, {1, 2, 3, 4},
                               TMapRectF{{SY0 - 100, SX0 - 100}, {SY0 + 5200, SX0 + 5200}, 0}, {},
                               [&](const Ref<IGrfObject>& O) {
                                 EXPECT_TRUE(s->Exists(O->Idt()));
                                 ++objects;
                               }),
            lrOK);
  EXPECT_EQ(objects, static_cast<int>(members.size()));
}

TEST_F(SelectFile, OutOfBoundsAndRect) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(150, 21));
  Ref<ISelectFile> s = Bound();
  for (std::size_t i = 0; i < Objects.size(); i += 2) s->Insert(Objects[i].Idt, 1);
  const TMapRectF bound{{SY0 + 1000, SX0 + 1500}, {SY0 + 3000, SX0 + 4000}, 0};
  const std::int64_t y1 = std::llround(bound.P1.Y * 1000), x1 = std::llround(bound.P1.X * 1000);
  const std::int64_t y2 = std::llround(bound.P2.Y * 1000), x2 = std::llround(bound.P2.X * 1000);
  int want = 0;
  double minY = 1e18, maxY = -1e18;
  for (std::size_t i = 0; i < Objects.size(); i += 2) {
    const TStored& o = Objects[i];
    want += o.Y1 > y2 || o.X1 > x2 || o.Y2 < y1 || o.X2 < x1;
    minY = std::min(minY, o.Y1 / 1000.0);
    maxY = std::max(maxY, o.Y2 / 1000.0);
  }
  ASSERT_GT(want, 0);
  EXPECT_EQ(s->OutOfBounds(bound), want);
  // A turned view counts the members whose extent does not meet the turned rectangle, checked
  // here by corners inside each other and crossing edges.
  for (const float angle : {0.3f, 1.1f, -0.7f}) {
    const TMapRectF turned = MapRectRotateAtCentre(bound, angle);
    const TDynCoordFArray view = MapRectToPolygonInMap(turned);
    int wantTurned = 0;
    for (std::size_t i = 0; i < Objects.size(); i += 2) {
      const TStored& o = Objects[i];
      const TDynCoordFArray ext{{o.Y1 / 1000.0, o.X1 / 1000.0}, {o.Y1 / 1000.0, o.X2 / 1000.0},
                                {o.Y2 / 1000.0, o.X2 / 1000.0}, {o.Y2 / 1000.0, o.X1 / 1000.0}};
      wantTurned += !QuadsMeet(view, ext);
    }
    ASSERT_GT(wantTurned, 0);
    ASSERT_LT(wantTurned, s->Count());
    EXPECT_EQ(s->OutOfBounds(turned), wantTurned) << angle;
  }
  const TMapRectF r = s->Rect(0);
  EXPECT_NEAR(r.P1.Y, minY, 0.01);
  EXPECT_NEAR(r.P2.Y, maxY, 0.01);
}

TEST_F(SelectFile, TheDataSourceShowsNamesAndTheObjectsAttributes) {
  TJivError e;
  Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
  ASSERT_TRUE(Grf) << e.ToString();
  auto text = MakeRef<TObjText>();
  text->SetOrigin(TMapCoordF{SY0 + 10, SX0 + 20});
  text->SetText("Lípa srdčitá");
  text->SetIdt(TGrfIdt::Make(4, 2, 0, 1));
  text->SetExpireTime(401768);  // 31 December 2999
  text->SetStore1(17);
  ASSERT_TRUE(Grf->ObjectInsert(text, true));
  auto point = MakeRef<TObjPoint>();
  point->SetOrigin(TMapCoordF{SY0 + 30, SX0 + 40});
  point->SetIdt(TGrfIdt::Make(1, 2, 0, 2));
  point->SetExpireTime(Asc->Time - 10);  // expired
  ASSERT_TRUE(Grf->ObjectInsert(point, true));

  Ref<ISelectFile> s = Bound();
  s->Insert(text->Idt(), 0.5);
  s->Insert(point->Idt(), 1);
  s->Insert(TGrfIdt::Make(2, 2, 0, 99), 1);  // no such object
  const Ref<IjivDataSource> ds = s->DataSource();
  ASSERT_TRUE(ds);
  ASSERT_EQ(ds->GetFieldCount(), 27);
  ASSERT_EQ(ds->GetRecordSize(), 23);
  ds->SetActiveIndex("Id");
  ds->First();
  std::vector<std::map<std::string, std::string>> rows;
  for (int i = 0; i < 3; ++i) {
    TSelectRec rec;
    ASSERT_TRUE(ds->RecordRead(&rec, false));
    std::map<std::string, std::string> row;
    for (const char* f : {"Kind", "Clip", "ExpireTime", "Text", "Store1", "Position", "ObjectName", "RectY1", "Version"}) {
      const TjivValue v = ds->GetValue(&rec, f);
      row[f] = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
    }
    rows.push_back(row);
    ds->Next();
  }
  EXPECT_EQ(rows[0]["Kind"], "Text");
  EXPECT_EQ(rows[0]["Clip"], "0,5 %");
  EXPECT_EQ(rows[0]["ExpireTime"], "neomezeně");
  EXPECT_EQ(rows[0]["Text"], "Lípa srdčitá");
  EXPECT_EQ(rows[0]["Store1"], "17");
  EXPECT_NE(rows[0]["Position"].find("["), std::string::npos);
  EXPECT_FALSE(rows[0]["ObjectName"].empty());
  EXPECT_EQ(rows[1]["Kind"], "Bod");
  EXPECT_EQ(rows[1]["Clip"], "1 %");
  EXPECT_EQ(rows[1]["ExpireTime"].substr(0, 2), "x ") << "an expiry in the past";
  EXPECT_EQ(rows[1]["RectY1"], FloatToStr(SY0 + 30));
  EXPECT_EQ(rows[2]["Kind"], "Linie");
  EXPECT_TRUE(rows[2]["Text"].empty()) << "no object: the calculated fields stay empty";
  EXPECT_TRUE(rows[2]["Version"].empty());
}

TEST_F(SelectFile, TheDisplayReadsTheObjectOfTheFileTheSelectionIsBoundTo) {
  // Two files hold an object of the same identity with different texts.
  for (const char* file : {"Zelen", "Park"}) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", file, "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    auto t = MakeRef<TObjText>();
    t->SetOrigin(TMapCoordF{SY0 + 1, SX0 + 1});
    t->SetText(std::string("text ") + file);
    t->SetIdt(TGrfIdt::Make(4, 1, 0, 1));
    ASSERT_TRUE(f->ObjectInsert(t, true));
    f->Close();
  }
  const auto shown = [](const Ref<ISelectFile>& S) {
    const Ref<IjivDataSource> ds = S->DataSource();
    ds->First();
    TSelectRec rec;
    EXPECT_TRUE(ds->RecordRead(&rec, false));
    return ds->GetValue(&rec, "Text").AsString();
  };
  Ref<ISelectFile> s = Bound();
  s->Insert(TGrfIdt::Make(4, 1, 0, 1), 1);
  EXPECT_EQ(shown(s), "text Zelen");
  s->Assign("eng", "DATA", "Park", "", false);
  s->Insert(TGrfIdt::Make(4, 1, 0, 1), 1);
  EXPECT_EQ(shown(s), "text Park");
  // A stored selection of one file opened on a table of another kind is refused: empty.
  EXPECT_TRUE(TSelectFile::Open("eng", "DATA", "Zelen", "Park", "")->TableName().empty());
}

TEST_F(SelectFile, ReadIdtsFiltersTheSelectionsTableAndStopsOnInterrupt) {
  Ref<ISelectFile> s = Bound();
  for (int n = 1; n <= 1200; ++n) s->Insert(TGrfIdt::Make(static_cast<TGrfKind>(1 + n % 3), static_cast<std::uint16_t>(n % 4), 0, n), 1);
  std::vector<int> numbers;
  EXPECT_EQ(s->ReadIdts(pmNone, "", "(Level=2)", [&](const TGrfIdt& I, double) {
    EXPECT_EQ(I.Level, 2);
    numbers.push_back(I.Number);
  }), lrOK);
  EXPECT_EQ(numbers.size(), 300u);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "in order of insertion, across batches";
  // The filter goes with the reading.
  int all = 0;
  EXPECT_EQ(s->ReadIdts(pmNone, "", "", [&](const TGrfIdt&, double) { ++all; }), lrOK);
  EXPECT_EQ(all, 1200);
  int handed = 0;
  EXPECT_EQ(s->ReadIdts(pmCursor, "", "", [&](const TGrfIdt&, double) {
    if (++handed == 700) ProgressInterrupt();
  }), lrAbort);
  EXPECT_EQ(handed, 700);
}

// Over the server the objects of each batch of the selection are found in one request instead of
// two each; they are still handed out in the order of insertion, a member whose object is gone is
// passed over, and an interruption stops at the object it came with.
class SelectFileOverTheServer : public SelectFile {
protected:
  SelectFileOverTheServer() { Route = vizertest::kVizerRoutes[1]; }
  std::int64_t Sent() {
    auto* vs = dynamic_cast<TjivVizerSession*>(Session.get());
    auto* remote = vs ? dynamic_cast<TnxRemoteSession*>(vs->GetEngineSession()) : nullptr;
    return remote ? remote->RemoteEngine()->Transport()->Stats.MessagesSent.load() : -1;
  }
};

TEST_F(SelectFileOverTheServer, ReadObjectsFindsEachBatchInOneRequestInOrderOfInsertion) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(700, 21));
  std::vector<TStored> picked = Objects;
  std::shuffle(picked.begin(), picked.end(), std::mt19937(5));
  Ref<ISelectFile> s = Bound();
  for (const TStored& o : picked) s->Insert(o.Idt, 1);
  ASSERT_TRUE(Grf->ObjectDelete(picked[3].Idt));
  s->Insert(TGrfIdt::Make(2, 1, 0, 777777), 1);
  std::vector<TKey> want;
  for (std::size_t i = 0; i < picked.size(); ++i)
    if (i != 3) want.push_back(KeyOf(picked[i].Idt));

  ASSERT_GE(Sent(), 0) << "the route is a connection";
  const std::int64_t before = Sent();
  std::vector<TKey> got;
  std::size_t lines = 0, shaped = 0;
  EXPECT_EQ(s->ReadObjects(pmNone, "", "", [&](const Ref<IGrfObject>& O) {
    got.push_back(KeyOf(O->Idt()));
    // A line is read whole: its vertices came with it.
    if (Ref<IGrfLine> l = QueryInterface<IGrfLine>(O)) {
      ++lines;
      shaped += l->ElementCount() == 1 && l->GetElementCoords(0).size() == 2;
    }
  }), lrOK);
  const std::int64_t requests = Sent() - before;
  EXPECT_EQ(got, want);
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(shaped, lines);
  // Two batches of the selection: far fewer than the two requests an object it took before.
  EXPECT_LT(requests, 40) << requests;

  std::size_t handed = 0;
  EXPECT_EQ(s->ReadObjects(pmCursor, "", "", [&](const Ref<IGrfObject>&) {
    if (++handed == 600) ProgressInterrupt();
  }), lrAbort);
  EXPECT_EQ(handed, 600u);
}

TEST_F(SelectFile, NamesInStatementsAreQuoted) {
  EXPECT_EQ(SqlQuotedName("Zelen"), "\"Zelen\"");
  EXPECT_EQ(SqlQuotedName("a\"b"), "\"a\"\"b\"");
  // A table name that tries to end the statement stays one name: nothing is selected, nothing
  // is run.
  ASSERT_NO_FATAL_FAILURE(MakeGrf(10, 1));
  Ref<ISelectFile> s = Bound();
  s->Insert(Objects[0].Idt, 1);
  s->SetFilter(TJivFullName::Make("DATA", "Zelen\" WHERE 1=0; DELETE FROM \"Zelen", ""), "");
  EXPECT_EQ(s->Count(), 0);
  int n = 0;
  Grf->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void*) { ++n; });
  EXPECT_EQ(n, 10);
  // A name the session refuses selects nothing and says so; the members before are gone.
  s->Insert(Objects[1].Idt, 1);
  const int errors = LogCounter(mtErr);
  s->SetFilter(TJivFullName::Make("DATA", "", ""), "");
  EXPECT_EQ(s->Count(), 0);
  EXPECT_GT(LogCounter(mtErr), errors);
}

}  // namespace
}  // namespace korvi
