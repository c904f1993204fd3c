#include <gtest/gtest.h>

#include "engine/base/nxllList.h"

using namespace korvi;

namespace {
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

// An owned data object that counts its destruction.
struct TCounted : public TnxObject {
  explicit TCounted(int* c) : Count(c) {}
  ~TCounted() override { ++*Count; }
  int* Count;
};
}  // namespace

TEST(Lists, GrowthSteps) {
  TnxList l(0);
  std::vector<int> caps;
  for (int i = 0; i < 100; ++i) {
    int before = l.Capacity();
    l.Add(P(i + 1));
    if (l.Capacity() != before) caps.push_back(l.Capacity());
  }
  EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(Lists, DataOwnershipReleaseAndMove) {
  int freed = 0;
  {
    TnxList l(0, true, true);
    for (int i = 0; i < 5; ++i) l.AddData(P(i + 1), new TCounted(&freed));
    void* released = l.Release(2);
    ASSERT_NE(released, nullptr);
    delete static_cast<TnxObject*>(released);
    EXPECT_EQ(freed, 1);
    void* dataOfFirst = l.GetData(0);
    l.Move(0, 3);
    EXPECT_EQ(l[3], P(1));
    EXPECT_EQ(l.GetData(3), dataOfFirst);
    l.SetCount(2);  // frees exactly the dropped ones
    EXPECT_EQ(freed, 3);
    l.Delete(0);
    EXPECT_EQ(freed, 4);
  }
  EXPECT_EQ(freed, 5);
}

TEST(Lists, GenerationAndErrors) {
  TnxList l;
  l.Add(P(1));
  l.Add(P(2));
  l.Add(P(3));
  std::uint32_t g = l.Generation();
  l.Exchange(2, 2);
  l.liPut(0, P(1));
  EXPECT_EQ(l.Generation(), g);
  l.Exchange(0, 2);
  EXPECT_EQ(l.Generation(), g + 1);
  EXPECT_THROW(l.blGet(3), EListError);
  try {
    l.Insert(5, P(9));
    FAIL() << "inserted beyond the end";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(l.SetCount(-1), EListError);
  EXPECT_THROW(l.SetCapacity(1), EListError);
  l.liPut(1, nullptr);
  l.Pack();
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], P(3));
  EXPECT_EQ(l[1], P(1));
  l.Sort([](void* a, void* b) { return a < b ? -1 : (a > b ? 1 : 0); });
  EXPECT_EQ(l[0], P(1));
  EXPECT_EQ(l.IndexOf(P(3)), 1);
  EXPECT_EQ(l.Remove(P(7)), -1);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.First(), nullptr);
}

TEST(Lists, SortedFindAddAndSuspend) {
  TnxSortedList l;
  for (std::uintptr_t v : {5, 1, 3}) l.Add(P(v));
  std::int32_t i;
  EXPECT_FALSE(l.Find(P(4), i));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(l.Add(P(3)), 1);
  EXPECT_EQ(l.Count(), 3);
  l.SuspendSorting();
  l.Add(P(9));
  l.Add(P(0));
  l.Add(P(3));  // kept although equal
  EXPECT_THROW(l.Find(P(1), i), EnxSortedListException);
  EXPECT_THROW(l.Remove(P(1)), EnxSortedListException);
  l.ResumeSorting();
  ASSERT_EQ(l.Count(), 6);
  for (int k = 1; k < l.Count(); ++k) EXPECT_LE(reinterpret_cast<std::uintptr_t>(l[k - 1]), reinterpret_cast<std::uintptr_t>(l[k]));
  EXPECT_EQ(l.IndexOf(P(9)), 5);
}

TEST(Lists, GuardedListsAndStringLists) {
  TnxListPadlock guarded(new TnxList);
  guarded.Add(P(1));
  guarded.Add(P(2));
  EXPECT_TRUE(guarded.Remove(P(1)));
  EXPECT_FALSE(guarded.Remove(P(1)));
  TnxListPortal portal(new TnxSortedList);
  portal.AddList(guarded);
  EXPECT_EQ(portal.Count(), 1);

  TnxFastStringListIC ic;
  ic.Add("beta");
  ic.Add("ALPHA");
  EXPECT_EQ(ic.IndexOf("alpha"), 0);
  EXPECT_EQ(ic.Add("Beta"), 1);  // duplicates ignored
  TnxFastStringListCS cs(dupAccept);
  cs.Add("b");
  cs.Add("B");
  cs.Add("a");
  EXPECT_EQ(cs[0], "B");  // ordinal: upper case first
  EXPECT_EQ(cs.IndexOf("b"), 2);
  // UTF-16 code-unit order: a supplementary character sorts below U+FFFD.
  EXPECT_LT(nxCompareUtf16Order("\xF0\x9F\x98\x80", "\xEF\xBF\xBD", false), 0);
  int freed = 0;
  TnxFastStringList owned;
  owned.AddObject("x", new TCounted(&freed));
  owned.Clear(true);
  EXPECT_EQ(freed, 1);
}
