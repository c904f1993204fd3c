#include "base/R_HeapSort.h"

#include "base/R_Collation.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// Heap sort and binary search

void HeapSort(int Count, const std::function<int(int, int)>& Compare,
              const std::function<void(int, int)>& Swap) {
  // Build the heap by sifting every element up.
  for (int i = 1; i < Count; ++i) {
    int c = i;
    while (c > 0) {
      const int p = (c - 1) / 2;
      if (Compare(c, p) <= 0) break;
      Swap(c, p);
      c = p;
    }
  }
  // Move the largest to the end and sift the new root down within the rest.
  for (int n = Count - 1; n >= 1; --n) {
    Swap(n, 0);
    int k = 0;
    int l = 1;
    int r = 2;
    bool stopped = false;
    while (r < n) {
      if (Compare(k, l) >= 0 && Compare(k, r) >= 0) {
        stopped = true;
        break;
      }
      const int picked = Compare(l, r) > 0 ? l : r;
      Swap(k, picked);
      k = picked;
      l = 2 * k + 1;
      r = 2 * k + 2;
    }
    if (!stopped && r == n && Compare(k, l) < 0) Swap(k, l);
  }
}

void HeapSort(void* Data, std::intptr_t Cookie, int Count, THeapSortCompare Compare,
              THeapSortSwap Swap) {
  HeapSort(
      Count, [&](int a, int b) { return Compare(Data, Cookie, a, b); },
      [&](int a, int b) { Swap(Data, Cookie, a, b); });
}

int SortedIndexOf(int Count, const std::function<int(int)>& Compare) {
  if (Count <= 0) return -1;
  int lo = 0;
  int hi = Count - 1;
  while (lo + 1 < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(mid);
    if (c == 0) return mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (Compare(lo) == 0) return lo;
  if (hi != lo && Compare(hi) == 0) return hi;
  return -1;
}

int SortedIndexOf(void* Data, std::intptr_t Cookie, int Count, THeapSortCompare2 Compare,
                  const TVariant& Value) {
  return SortedIndexOf(Count, [&](int i) { return Compare(Data, Cookie, i, Value); });
}

std::string_view HeapItemName(std::string_view Item) {
  const std::size_t p = Item.find('=');
  return p == std::string_view::npos ? Item : Item.substr(0, p);
}

std::string_view HeapItemValue(std::string_view Item) {
  const std::size_t p = Item.find('=');
  return p == std::string_view::npos ? std::string_view() : Item.substr(p + 1);
}

// ---------------------------------------------------------------------------------------------
// THeapSortList

THeapSortList::THeapSortList() { EnsureCzechCollation(); }

int THeapSortList::CompareNames(std::string_view a, std::string_view b) const {
  return CzechCompare(a, b, false);
}

int THeapSortList::CompareItemNames(int i, int j) const {
  return CompareNames(HeapItemName(Item(i)), HeapItemName(Item(j)));
}

std::string THeapSortList::GetItems(int Index) { return Item(Index); }

std::string THeapSortList::GetNames(int Index) { return std::string(HeapItemName(Item(Index))); }

std::string THeapSortList::GetValues(const std::string& Name) {
  const int i = IndexOfName(Name);
  return i < 0 ? std::string() : std::string(HeapItemValue(Item(i)));
}

std::string THeapSortList::GetValueOfIndex(int Index) {
  return std::string(HeapItemValue(Item(Index)));
}

void THeapSortList::SetValues(const std::string& Name, const std::string& Value) {
  const int i = IndexOfName(Name);
  if (i >= 0)
    Item(i) = Name + "=" + Value;
  else
    Add(Name + "=" + Value);
}

void THeapSortList::SetValueOfIndex(int Index, const std::string& Value) {
  std::string item(HeapItemName(Item(Index)));
  item += '=';
  item += Value;
  Item(Index) = std::move(item);
}

void THeapSortList::SetText(const std::string& Value) {
  Clear();
  BeginWrite();
  std::size_t start = 0;
  const std::size_t n = Value.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && Value[end] != '\r' && Value[end] != '\n') ++end;
    Add(Value.substr(start, end - start));
    if (end < n && Value[end] == '\r' && end + 1 < n && Value[end + 1] == '\n')
      start = end + 2;
    else
      start = end + 1;
  }
  EndWrite(false);
}

std::string THeapSortList::Text() {
  std::string result;
  for (int i = 0; i < FCount; ++i) {
    result += Item(i);
    result += "\r\n";
  }
  return result;
}

bool THeapSortList::Exists(const std::string& Name) { return IndexOfName(Name) >= 0; }

int THeapSortList::NameIndexLookup(const std::string& Name) {
  const std::lock_guard<std::mutex> guard(FNameIndexLock);
  if (FNameIndexStale && ++FNameIndexPassed > FCount / 8 + 16) {
    FNameIndex.clear();
    FNameIndex.reserve(static_cast<std::size_t>(FCount));
    for (int i = 0; i < FCount; ++i) FNameIndex.emplace(std::string(HeapItemName(Item(i))), i);
    FNameIndexStale = false;
  }
  if (FNameIndexStale) return -1;
  const auto it = FNameIndex.find(Name);
  if (it == FNameIndex.end()) return -1;
  const int i = it->second;
  if (i < FCount && HeapItemName(Item(i)) == Name &&
      (i == 0 || CompareNames(HeapItemName(Item(i - 1)), Name) != 0) &&
      (i + 1 == FCount || CompareNames(HeapItemName(Item(i + 1)), Name) != 0))
    return i;
  FNameIndexStale = true;
  FNameIndexPassed = 0;
  return -1;
}

int THeapSortList::IndexOfName(const std::string& Name) {
  if (!FSorted) {
    WriteLog(mtErr, ClassName() + ": IndexOf - heap is not sorted");
    return -1;
  }
  const int known = NameIndexLookup(Name);
  if (known >= 0) return known;
  return SortedIndexOf(FCount, [&](int i) { return CompareNames(HeapItemName(Item(i)), Name); });
}

int THeapSortList::IndexOfNextName(const std::string& Name, int& LastPosition) {
  if (!FSorted) {
    WriteLog(mtErr, ClassName() + ": IndexOf - heap is not sorted");
    return -1;
  }
  if (LastPosition < 0) LastPosition = 0;
  for (int i = LastPosition; i < FCount; ++i) {
    const int c = CompareNames(HeapItemName(Item(i)), Name);
    if (c == 0) {
      LastPosition = i + 1;
      return i;
    }
    if (c > 0) return -1;
  }
  return -1;
}

namespace {
// The first `chars` characters (code points) of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view s, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < chars && pos < s.size(); ++i) Utf8Next(s, pos);
  return s.substr(0, pos);
}
}  // namespace

int THeapSortList::Seek(const std::string& Text) {
  if (!FSorted) {
    WriteLog(mtErr, "THeapSortList.Seek - heap is not sorted");
    return -1;
  }
  const std::size_t chars = Utf8Length(Text);
  return SortedIndexOf(FCount, [&](int i) {
    return CzechCompare(Utf8Prefix(Item(i), chars), Text, true);
  });
}

void THeapSortList::Clear() {
  FHeap.clear();
  FHeap.shrink_to_fit();
  FCount = 0;
  FSorted = true;
  const std::lock_guard<std::mutex> guard(FNameIndexLock);
  FNameIndex.clear();
  FNameIndexStale = true;
  FNameIndexPassed = 0;
}

void THeapSortList::Add(const std::string& Item_) {
  if (FCount >= static_cast<int>(FHeap.size())) {
    const std::size_t grow = std::max<std::size_t>(static_cast<std::size_t>(FCount), 20);
    FHeap.resize(FHeap.size() + grow);
  }
  Item(FCount) = Item_;
  ++FCount;
  if (FBlockWrite) {
    if (FCount > 1) FSorted = false;
    return;
  }
  // Outside a batch the new item moves down past every greater name, so it comes after the
  // items of an equal name. The comparison runs on names only, so an unsorted list stays so.
  for (int i = FCount - 1; i > 0 && CompareItemNames(i - 1, i) > 0; --i) SwapItems(i - 1, i);
}

void THeapSortList::Delete(int Index) {
  for (int i = Index; i + 1 < FCount; ++i) SwapItems(i, i + 1);
  --FCount;
  Item(FCount).clear();
}

void THeapSortList::BeginWrite() { FBlockWrite = true; }

void THeapSortList::EndWrite(bool IsSorted) {
  FBlockWrite = false;
  if (IsSorted) {
    FSorted = true;
    return;
  }
  UpdateSorted();
  if (!FSorted) Sort();
}

void THeapSortList::UpdateSorted() {
  FSorted = true;
  for (int i = 0; i + 1 < FCount; ++i) {
    if (CompareItemNames(i, i + 1) > 0) {
      FSorted = false;
      return;
    }
  }
}

void THeapSortList::Sort() {
  HeapSort(
      FCount, [this](int a, int b) { return CompareItemNames(a, b); },
      [this](int a, int b) { SwapItems(a, b); });
  FSorted = true;
}

void THeapSortList::RemoveDuplicates() {
  // From the end: an item whose name is not below the next kept one's goes, so of equal names
  // the last stays. One pass, however many duplicates there are.
  if (FCount < 2) return;
  std::vector<bool> keep(static_cast<std::size_t>(FCount), true);
  int next = FCount - 1;
  for (int i = FCount - 2; i >= 0; --i) {
    if (CompareItemNames(i, next) >= 0) {
      WriteLog(mtErr, "Duplicita v tříděném seznamu u položky " +
                          std::string(HeapItemName(Item(i))));
      keep[static_cast<std::size_t>(i)] = false;
    } else {
      next = i;
    }
  }
  int kept = 0;
  for (int i = 0; i < FCount; ++i) {
    if (!keep[static_cast<std::size_t>(i)]) continue;
    if (kept != i) Item(kept) = std::move(Item(i));
    ++kept;
  }
  for (int i = kept; i < FCount; ++i) Item(i).clear();
  FCount = kept;
}

}  // namespace korvi
