#pragma once
// The system's heap sort and binary search over any indexed collection (they see only indices
// and call back for comparing and exchanging), and THeapSortList: a list of "name=value" texts
// kept sorted by name, case-insensitively by the Czech collation, with a batch mode for bulk
// loading. The list is the base of the configuration storage.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Interfaces.h"

namespace korvi {

class TVariant;

// Plain callbacks: Data points to the collection, Cookie is any value of the caller.
using THeapSortCompare = int (*)(void* Data, std::intptr_t Cookie, int Ind1, int Ind2);
using THeapSortSwap = void (*)(void* Data, std::intptr_t Cookie, int Ind1, int Ind2);
// Compares element `index` with the sought Value: negative when the element is smaller.
using THeapSortCompare2 = int (*)(void* Data, std::intptr_t Cookie, int index,
                                  const TVariant& Value);

// Sorts the elements 0 .. Count-1 into ascending order of Compare; equal elements keep no
// particular order. Needs no memory beyond the callbacks.
void HeapSort(int Count, const std::function<int(int, int)>& Compare,
              const std::function<void(int, int)>& Swap);
void HeapSort(void* Data, std::intptr_t Cookie, int Count, THeapSortCompare Compare,
              THeapSortSwap Swap);

// Binary search: Compare(i) compares element i with the sought value. Returns the index of an
// element that compares equal, or -1.
int SortedIndexOf(int Count, const std::function<int(int)>& Compare);
int SortedIndexOf(void* Data, std::intptr_t Cookie, int Count, THeapSortCompare2 Compare,
                  const TVariant& Value);

// The name of a "name=value" item: the text before the first "=" (all of it without one).
std::string_view HeapItemName(std::string_view Item);
// The value: the text after the first "=" (empty without one).
std::string_view HeapItemValue(std::string_view Item);

class IHeapSortList : public virtual IInterface {
public:
  virtual int Count() = 0;
  virtual std::string GetItems(int Index) = 0;
  virtual std::string GetNames(int Index) = 0;
  virtual std::string GetValues(const std::string& Name) = 0;
  virtual std::string GetValueOfIndex(int Index) = 0;
  virtual void SetValues(const std::string& Name, const std::string& Value) = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual std::string Text() = 0;
  virtual void SetValueOfIndex(int Index, const std::string& Value) = 0;
  virtual bool Exists(const std::string& Name) = 0;
  virtual int IndexOfName(const std::string& Name) = 0;
  virtual int Seek(const std::string& Text) = 0;
  virtual void Clear() = 0;
  virtual void Add(const std::string& Item) = 0;
  virtual void Delete(int Index) = 0;
  virtual void BeginWrite() = 0;
  virtual void EndWrite(bool IsSorted) = 0;

  // Property forms.
  std::string Items(int Index) { return GetItems(Index); }
  std::string Names(int Index) { return GetNames(Index); }
  std::string Values(const std::string& Name) { return GetValues(Name); }
  std::string ValueFromIndex(int Index) { return GetValueOfIndex(Index); }
  void SetValueFromIndex(int Index, const std::string& Value) { SetValueOfIndex(Index, Value); }
};

class THeapSortList : public virtual IHeapSortList, public virtual TInterfacedObject {
public:
  THeapSortList();
  ~THeapSortList() override = default;

  int Count() override { return FCount; }
  // Index arguments are the caller's to keep below Count (not tested, as everywhere in the list).
  std::string GetItems(int Index) override;
  std::string GetNames(int Index) override;
  std::string GetValues(const std::string& Name) override;
  std::string GetValueOfIndex(int Index) override;
  void SetValues(const std::string& Name, const std::string& Value) override;
  void SetText(const std::string& Value) override;
  std::string Text() override;
  void SetValueOfIndex(int Index, const std::string& Value) override;
  bool Exists(const std::string& Name) override;
  // On an unsorted list (inside a batch) logs "<class>: IndexOf - heap is not sorted" and
  // gives -1.
  int IndexOfName(const std::string& Name) override;
  // Binary search for an item that begins with Text (case-sensitive Czech comparison of the
  // first Length(Text) characters); -1 when none, or when the list is not sorted (logged).
  int Seek(const std::string& Text) override;
  void Clear() override;
  void Add(const std::string& Item) override;
  void Delete(int Index) override;
  void BeginWrite() override;
  void EndWrite(bool IsSorted) override;

  // Walks items of equal names: from LastPosition onward, the first item named Name; sets
  // LastPosition after it. -1 at the first greater name, at the end, or on an unsorted list.
  int IndexOfNextName(const std::string& Name, int& LastPosition);
  void Sort();
  // The list is sorted unless some item's name compares greater than the next one's.
  void UpdateSorted();
  // Of neighbours with equal names the earlier is deleted, each logged at level ERR.
  void RemoveDuplicates();

  bool Sorted() const { return FSorted; }
  bool InBatch() const { return FBlockWrite; }
  int Capacity() const { return static_cast<int>(FHeap.size()); }

protected:
  // The class name used in log lines.
  virtual std::string ClassName() const { return "THeapSortList"; }
  // Names compare case-insensitively by the Czech collation; a derived list may refine the
  // order (every sort and look-up of the list goes through this).
  virtual int CompareNames(std::string_view a, std::string_view b) const;
  int CompareItemNames(int i, int j) const;
  void SwapItems(int i, int j) { FHeap[static_cast<std::size_t>(i)].swap(FHeap[static_cast<std::size_t>(j)]); }
  // Direct access for derived lists; i below Count.
  std::string& Item(int i) { return FHeap[static_cast<std::size_t>(i)]; }
  const std::string& Item(int i) const { return FHeap[static_cast<std::size_t>(i)]; }
  void SetSortedFlag(bool value) { FSorted = value; }

  std::vector<std::string> FHeap;
  int FCount = 0;
  bool FBlockWrite = false;
  bool FSorted = true;

private:
  // A short cut of IndexOfName for names asked exactly as they are stored: each name's place
  // when the index was made. A place is taken only when it still holds that very name and its
  // neighbours compare unequal to it (then it is the only place the search could find), so an
  // index out of date is never wrong, only slower; it is made again after enough look-ups have
  // passed it by (at most once per Count / 8 of them). Look-ups change only this index, under
  // its own lock, so readers of one list on several threads stay as safe as before.
  int NameIndexLookup(const std::string& Name);
  std::mutex FNameIndexLock;
  std::unordered_map<std::string, int> FNameIndex;
  bool FNameIndexStale = true;
  int FNameIndexPassed = 0;
};

}  // namespace korvi
