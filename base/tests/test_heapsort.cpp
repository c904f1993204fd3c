#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/R_HeapSort.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// Captures the log lines written during a test.
class HeapsortLogCapture {
public:
  HeapsortLogCapture() {
    dir_ = fs::temp_directory_path() / ("korvi-heap-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = dir_ / "test.log";
    fs::remove(file_);
    SetLogFileName(file_.string());
  }
  ~HeapsortLogCapture() {
    SetLogFileName("");
    fs::remove_all(dir_);
  }
  std::string Text() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }

private:
  fs::path dir_, file_;
};

std::vector<std::string> Items(THeapSortList& list) {
  std::vector<std::string> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list.GetItems(i));
  return r;
}

}  // namespace

TEST(HeapSort, SortsLikeStdSortForManySizesAndDuplicates) {
  std::mt19937 rnd(7);
  for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 16, 31, 100, 1000}) {
    for (int range : {3, 1000}) {
      std::vector<int> v(static_cast<std::size_t>(n));
      for (auto& x : v) x = static_cast<int>(rnd() % static_cast<unsigned>(range));
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      int compares = 0, swaps = 0;
      HeapSort(
          n, [&](int a, int b) { ++compares; return v[a] < v[b] ? -1 : (v[a] > v[b] ? 1 : 0); },
          [&](int a, int b) { ++swaps; std::swap(v[a], v[b]); });
      EXPECT_EQ(v, expected) << "n=" << n << " range=" << range;
      if (n < 2) {
        EXPECT_EQ(compares + swaps, 0) << "no callback for an empty or one-element list";
      }
    }
  }
}

TEST(HeapSort, PlainCallbacksCarryDataAndCookie) {
  std::vector<double> v{3.5, -1, 2, 8, 0};
  struct Cb {
    static int Compare(void* data, std::intptr_t cookie, int a, int b) {
      auto& d = *static_cast<std::vector<double>*>(data);
      const int sign = static_cast<int>(cookie);  // the cookie picks the direction
      return sign * (d[a] < d[b] ? -1 : (d[a] > d[b] ? 1 : 0));
    }
    static void Swap(void* data, std::intptr_t, int a, int b) {
      auto& d = *static_cast<std::vector<double>*>(data);
      std::swap(d[a], d[b]);
    }
    static int Find(void* data, std::intptr_t, int i, const TVariant& value) {
      const double x = (*static_cast<std::vector<double>*>(data))[i];
      const double y = value.AsDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  };
  HeapSort(&v, -1, 5, &Cb::Compare, &Cb::Swap);
  EXPECT_EQ(v, (std::vector<double>{8, 3.5, 2, 0, -1}));
  HeapSort(&v, 1, 5, &Cb::Compare, &Cb::Swap);
  EXPECT_EQ(v, (std::vector<double>{-1, 0, 2, 3.5, 8}));
  EXPECT_EQ(SortedIndexOf(&v, 0, 5, &Cb::Find, TVariant(3.5)), 3);
  EXPECT_EQ(SortedIndexOf(&v, 0, 5, &Cb::Find, TVariant(3.0)), -1);
}

TEST(SortedIndexOf, FindsEveryElementAndNothingElse) {
  for (int n = 0; n <= 40; ++n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i * 2);
    for (int i = 0; i < n; ++i) {
      const int at = SortedIndexOf(n, [&](int k) { return v[k] - i * 2; });
      EXPECT_EQ(at, i) << "n=" << n;
      EXPECT_EQ(SortedIndexOf(n, [&](int k) { return v[k] - (i * 2 + 1); }), -1);
    }
    EXPECT_EQ(SortedIndexOf(n, [&](int k) { return v[k] + 1; }), -1);
  }
}

TEST(HeapSortList, KeepsNamesSortedInAndOutsideABatch) {
  Ref<THeapSortList> a(new THeapSortList);
  a->Add("b=2");
  a->Add("a=1");
  a->Add("c=3");
  EXPECT_EQ(Items(*a), (std::vector<std::string>{"a=1", "b=2", "c=3"}));

  Ref<THeapSortList> b(new THeapSortList);
  b->BeginWrite();
  b->Add("b=2");
  b->Add("a=1");
  b->Add("c=3");
  EXPECT_FALSE(b->Sorted());
  b->EndWrite(false);
  EXPECT_TRUE(b->Sorted());
  EXPECT_EQ(Items(*b), Items(*a));
  EXPECT_EQ(b->GetValues("B"), "2");
  EXPECT_EQ(b->GetValues("x"), "");
  EXPECT_EQ(b->GetNames(2), "c");
  EXPECT_EQ(b->GetValueOfIndex(0), "1");
}

TEST(HeapSortList, CzechOrderOfNames) {
  Ref<THeapSortList> list(new THeapSortList);
  for (const char* s : {"chata", "cesta", "hrad", "čaj", "Ivan", "Řím", "rak", "šíp", "sůl", "Zet", "ž"})
    list->Add(std::string(s) + "=1");
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->GetNames(i));
  // "ch" is a letter of its own between "h" and "i"; č, ř, š, ž follow c, r, s, z.
  EXPECT_EQ(names, (std::vector<std::string>{"cesta", "čaj", "hrad", "chata", "Ivan", "rak", "Řím",
                                              "sůl", "šíp", "Zet", "ž"}));
}

TEST(HeapSortList, EqualNamesComeInAddOrderAndWalkWithIndexOfNextName) {
  Ref<THeapSortList> list(new THeapSortList);
  list->Add("k=1");
  list->Add("a=0");
  list->Add("K=2");
  list->Add("z=9");
  list->Add("k=3");
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"a=0", "k=1", "K=2", "k=3", "z=9"}));
  int last = 0;
  std::vector<std::string> values;
  for (int i; (i = list->IndexOfNextName("k", last)) >= 0;) values.push_back(list->GetValueOfIndex(i));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(HeapSortList, LookupsOnAnUnsortedListAreRefusedAndLogged) {
  HeapsortLogCapture log;
  Ref<THeapSortList> list(new THeapSortList);
  list->BeginWrite();
  list->Add("b=1");
  list->Add("a=2");
  EXPECT_EQ(list->IndexOfName("a"), -1);
  EXPECT_FALSE(list->Exists("b"));
  EXPECT_EQ(list->Seek("a"), -1);
  int last = 0;
  EXPECT_EQ(list->IndexOfNextName("a", last), -1);
  const std::string text = log.Text();
  EXPECT_NE(text.find("THeapSortList: IndexOf - heap is not sorted"), std::string::npos) << text;
  EXPECT_NE(text.find("THeapSortList.Seek - heap is not sorted"), std::string::npos) << text;
  list->EndWrite(false);
  EXPECT_EQ(list->IndexOfName("a"), 0);
}

TEST(HeapSortList, SetValuesReplacesWithTheGivenNameOrAdds) {
  Ref<THeapSortList> list(new THeapSortList);
  list->Add("Barva=modrá");
  list->SetValues("BARVA", "zelená");
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"BARVA=zelená"}));
  list->SetValues("a", "1");
  list->SetValueOfIndex(1, "x=y");
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"a=1", "BARVA=x=y"}));
  EXPECT_EQ(list->GetValues("barva"), "x=y");  // the value is everything after the first "="
  list->Delete(0);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"BARVA=x=y"}));
}

TEST(HeapSortList, SeekFindsAnItemBeginningWithTheText) {
  Ref<THeapSortList> list(new THeapSortList);
  for (const char* s : {"Abc|x=1", "Sec|a=1", "Sec|b=2", "Tab|c=3", "Zed|d=4"}) list->Add(s);
  const int i = list->Seek("Sec|");
  ASSERT_GE(i, 0);
  EXPECT_EQ(list->GetItems(i).rfind("Sec|", 0), 0u);
  EXPECT_EQ(list->Seek("Nic|"), -1);
  EXPECT_EQ(list->Seek("sec|"), -1);  // case-sensitive
}

TEST(HeapSortList, TextSplitsLinesAndKeepsEmptyOnes) {
  Ref<THeapSortList> list(new THeapSortList);
  list->SetText("b=2\r\n\r\na=1\r\n");
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"", "a=1", "b=2"}));
  list->SetText("x\ny\rz");
  EXPECT_EQ(list->Text(), "x\r\ny\r\nz\r\n");
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
  EXPECT_TRUE(list->Sorted());
}

TEST(HeapSortList, CapacityGrowsByCountButAtLeastTwenty) {
  Ref<THeapSortList> list(new THeapSortList);
  list->Add("a");
  EXPECT_EQ(list->Capacity(), 20);
  for (int i = 1; i < 21; ++i) list->Add("n" + std::to_string(i));
  EXPECT_EQ(list->Capacity(), 40);
}

TEST(HeapSortList, RemoveDuplicatesKeepsTheLastAndLogs) {
  HeapsortLogCapture log;
  Ref<THeapSortList> list(new THeapSortList);
  list->BeginWrite();
  list->Add("k=1");
  list->Add("a=0");
  list->Add("K=2");
  list->EndWrite(false);
  list->RemoveDuplicates();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetItems(0), "a=0");
  EXPECT_EQ(list->GetNames(1).size(), 1u);
  EXPECT_NE(log.Text().find("Duplicita v tříděném seznamu u položky "), std::string::npos);
}

TEST(HeapSortList, LookupsAnswerAsTheSearchThroughEveryChangeOfTheList) {
  // Names asked again and again (so the list's short cut for exact names comes into play)
  // while the list changes under them: every answer must be the one the search over the
  // sorted names gives, equal names in other cases included.
  Ref<THeapSortList> list(new THeapSortList);
  std::mt19937 random(7);
  auto name = [&] { return std::string(1, "abcCH"[random() % 5]) + std::to_string(random() % 60); };
  auto searched = [&](const std::string& n) {
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->GetNames(i));
    return SortedIndexOf(list->Count(), [&](int i) { return AnsiCompareText(names[static_cast<std::size_t>(i)], n); });
  };
  for (int step = 0; step < 6000; ++step) {
    const std::string n = name();
    switch (random() % 10) {
      case 0: list->Add(n + "=" + std::to_string(step)); break;  // may add a name equal to one there
      case 1: list->SetValues(n, std::to_string(step)); break;
      case 2:
        if (list->Count() > 0) list->Delete(static_cast<int>(random() % static_cast<unsigned>(list->Count())));
        break;
      case 3:
        if (step % 500 == 3) list->Clear();
        break;
      default: {
        const int expected = searched(n);
        ASSERT_EQ(list->IndexOfName(n), expected) << n << " at step " << step;
      }
    }
  }
}
