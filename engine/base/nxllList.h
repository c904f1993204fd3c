#pragma once
// The engine's pointer lists: items with an optional parallel array of data pointers (which the
// list may own), a generation counter, the sorted list with binary search and suspendable
// sorting, lock wrappers, and string lists that compare by code unit.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllSync.h"
#include "rtl/StringList.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseListException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxWriteableListException, EnxBaseListException)
KORVI_NX_EXCEPTION(EnxSortedListException, EnxWriteableListException)

constexpr std::int32_t nxMaxListSize = 134217727;

using TnxListCompare = std::function<int(void* a, void* b)>;

class TnxBaseList : public TnxObject {
public:
  std::int32_t Count() const { return blCount; }
  std::int32_t Capacity() const { return blCapacity; }
  std::uint32_t Generation() const { return blGeneration; }
  void** List() { return blList.data(); }
  void** Data() { return blUseData ? blData.data() : nullptr; }
  bool UseData() const { return blUseData; }
  bool FreeDataObjects() const { return blFreeDataObjects; }

  void* blGet(std::int32_t aIndex) const;
  void* operator[](std::int32_t aIndex) const { return blGet(aIndex); }
  void* GetData(std::int32_t aIndex) const;
  void* First() const { return blCount ? blList[0] : nullptr; }
  void* Last() const { return blCount ? blList[blCount - 1] : nullptr; }
  virtual std::int32_t IndexOf(void* aItem) const = 0;

protected:
  [[noreturn]] virtual void Error(const char* aMessage, std::int64_t aValue) const;
  void CheckIndex(std::int32_t aIndex) const;
  void FreeData(void* aData) const;

  std::vector<void*> blList;
  bool blUseData = false;
  bool blFreeDataObjects = false;
  std::vector<void*> blData;
  std::int32_t blCount = 0;
  std::int32_t blCapacity = 0;
  std::uint32_t blGeneration = 0;
};

class TnxWriteableList : public TnxBaseList {
public:
  explicit TnxWriteableList(std::int32_t aInitCapacity = 0, bool aUseData = false, bool aFreeDataObjects = false);
  ~TnxWriteableList() override;

  virtual std::int32_t Add(void* aItem) = 0;
  virtual std::int32_t AddData(void* aItem, void* aData) = 0;

  void Delete(std::int32_t aIndex);
  std::int32_t Remove(void* aItem);
  void* Release(std::int32_t aIndex);
  void* ReleaseItem(void* aItem);
  void AddList(const TnxBaseList& aList);
  void Clear();
  void SetCapacity(std::int32_t aValue);

protected:
  void Grow();
  void InsertAt(std::int32_t aIndex, void* aItem, void* aData);
  std::int32_t wlInitCapacity = 0;
};

class TnxList : public TnxWriteableList {
public:
  using TnxWriteableList::TnxWriteableList;
  std::int32_t Add(void* aItem) override { return AddData(aItem, nullptr); }
  std::int32_t AddData(void* aItem, void* aData) override;
  void Insert(std::int32_t aIndex, void* aItem) { InsertData(aIndex, aItem, nullptr); }
  void InsertData(std::int32_t aIndex, void* aItem, void* aData);
  void Exchange(std::int32_t aIndex1, std::int32_t aIndex2);
  std::int32_t IndexOf(void* aItem) const override;
  std::int32_t IndexOfData(void* aData) const;
  void liPut(std::int32_t aIndex, void* aItem);
  void SetCount(std::int32_t aValue);
  void Move(std::int32_t aCurIndex, std::int32_t aNewIndex);
  void Pack();
  void Sort(const TnxListCompare& aCompare);
};

class TnxSortedList : public TnxWriteableList {
public:
  explicit TnxSortedList(std::int32_t aInitCapacity = 0, bool aUseData = false, bool aFreeDataObjects = false,
                         TnxListCompare aCompare = nullptr)
      : TnxWriteableList(aInitCapacity, aUseData, aFreeDataObjects), FCompare(std::move(aCompare)) {}
  // -1, 0 or 1; by default the two pointers as unsigned numbers.
  virtual int Compare(void* aItem1, void* aItem2) const;
  bool Find(void* aItem, std::int32_t& aIndex) const;
  std::int32_t IndexOf(void* aItem) const override;
  std::int32_t Add(void* aItem) override { return AddData(aItem, nullptr); }
  std::int32_t AddData(void* aItem, void* aData) override;
  void SuspendSorting() { ++slSuspendCount; }
  void ResumeSorting();
  bool SortingSuspended() const { return slSuspendCount > 0; }

protected:
  void QuickSort(std::int32_t L, std::int32_t R);
  std::int32_t slSuspendCount = 0;
  bool slModified = false;
  TnxListCompare FCompare;
};

// Quicksort of items and data with the given comparison (the order of equal items is not kept).
void nxQuickSortList(std::vector<void*>& aItems, std::vector<void*>* aData, std::int32_t L, std::int32_t R,
                     const std::function<int(void*, void*)>& aCompare);

// ---- Guarded lists ------------------------------------------------------------------------------

class TnxListSyncAccess : public TnxObject {
public:
  explicit TnxListSyncAccess(TnxWriteableList* aList) : lsaList(aList) {}
  ~TnxListSyncAccess() override;
  TnxListSyncAccess(const TnxListSyncAccess&) = delete;
  TnxListSyncAccess& operator=(const TnxListSyncAccess&) = delete;

  virtual TnxBaseList& BeginRead() { return BeginWrite(); }
  virtual void EndRead() { EndWrite(); }
  virtual TnxWriteableList& BeginWrite() = 0;
  virtual void EndWrite() = 0;

  std::int32_t Add(void* aItem);
  std::int32_t AddData(void* aItem, void* aData);
  void AddList(const TnxBaseList& aList);
  void AddList(TnxListSyncAccess& aList);
  bool Remove(void* aItem);
  void* Release(void* aItem);
  void Clear();
  std::int32_t Count();

protected:
  TnxWriteableList* lsaList;
};

class TnxListPortal : public TnxListSyncAccess {
public:
  using TnxListSyncAccess::TnxListSyncAccess;
  TnxBaseList& BeginRead() override { lptPortal.BeginRead(); return *lsaList; }
  void EndRead() override { lptPortal.EndRead(); }
  TnxWriteableList& BeginWrite() override { lptPortal.BeginWrite(); return *lsaList; }
  void EndWrite() override { lptPortal.EndWrite(); }

private:
  TnxInternalReadWritePortal lptPortal;
};

class TnxListPadlock : public TnxListSyncAccess {
public:
  // With aShared, the list is guarded by that padlock (which outlives it) instead of its own.
  explicit TnxListPadlock(TnxWriteableList* aList, TnxPadlock* aShared = nullptr)
      : TnxListSyncAccess(aList), lplShared(aShared) {}
  TnxWriteableList& BeginWrite() override {
    Padlock().Lock();
    return *lsaList;
  }
  void EndWrite() override { Padlock().Unlock(); }
  TnxPadlock& Padlock() { return lplShared ? *lplShared : lplPadlock; }

private:
  TnxPadlock lplPadlock{false};
  TnxPadlock* lplShared;
};

// ---- Fast string lists --------------------------------------------------------------------------

// Ordinal comparison of UTF-8 texts in UTF-16 code-unit order; with aIgnoreCase only the ASCII
// letters a to z are folded to upper case.
int nxCompareUtf16Order(const std::string& a, const std::string& b, bool aIgnoreCase);

// A sorted string list compared by code unit rather than by locale: case-sensitive lists
// ordinally, the others with only a to z folded.
class TnxFastStringList : public TStringList {
public:
  explicit TnxFastStringList(TDuplicates aDups = dupIgnore) {
    SetDuplicates(aDups);
    SetSorted(true);
  }
  // Frees the attached objects (as TnxObject) first when asked, then clears.
  void Clear(bool aFreeObjects);
  void Clear() override { TStringList::Clear(); }
  int CompareStrings(const std::string& a, const std::string& b) const override {
    return nxCompareUtf16Order(a, b, !CaseSensitive());
  }
};

class TnxFastStringListCS : public TnxFastStringList {
public:
  explicit TnxFastStringListCS(TDuplicates aDups = dupIgnore) : TnxFastStringList(aDups) { SetCaseSensitive(true); }
  int CompareStrings(const std::string& a, const std::string& b) const override {
    return nxCompareUtf16Order(a, b, false);
  }
};

class TnxFastStringListIC : public TnxFastStringList {
public:
  using TnxFastStringList::TnxFastStringList;
  int CompareStrings(const std::string& a, const std::string& b) const override {
    return nxCompareUtf16Order(a, b, true);
  }
};

}  // namespace korvi
