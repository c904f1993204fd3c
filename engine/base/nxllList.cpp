#include "engine/base/nxllList.h"

#include <algorithm>

#include "rtl/CodePage.h"

namespace korvi {

// ---- TnxBaseList --------------------------------------------------------------------------------

void TnxBaseList::Error(const char* aMessage, std::int64_t aValue) const {
  throw EListError(Format(aMessage, aValue));
}

void TnxBaseList::CheckIndex(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= blCount) Error("List index out of bounds (%d)", aIndex);
}

void* TnxBaseList::blGet(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return blList[aIndex];
}

void* TnxBaseList::GetData(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return blUseData ? blData[aIndex] : nullptr;
}

void TnxBaseList::FreeData(void* aData) const {
  if (blFreeDataObjects && aData) delete static_cast<TnxObject*>(aData);
}

// ---- TnxWriteableList ---------------------------------------------------------------------------

TnxWriteableList::TnxWriteableList(std::int32_t aInitCapacity, bool aUseData, bool aFreeDataObjects) {
  blUseData = aUseData;
  blFreeDataObjects = aUseData && aFreeDataObjects;
  wlInitCapacity = aInitCapacity < 0 ? 0 : aInitCapacity;
  if (wlInitCapacity > 0) SetCapacity(wlInitCapacity);
}

TnxWriteableList::~TnxWriteableList() {
  if (blFreeDataObjects)
    for (std::int32_t i = 0; i < blCount; ++i) FreeData(blData[i]);
}

void TnxWriteableList::SetCapacity(std::int32_t aValue) {
  if (aValue < blCount || aValue > nxMaxListSize) Error("List capacity out of bounds (%d)", aValue);
  blList.resize(aValue);
  if (blUseData) blData.resize(aValue);
  blCapacity = aValue;
}

void TnxWriteableList::Grow() {
  std::int32_t delta = blCapacity > 64 ? blCapacity / 4 : (blCapacity > 8 ? 16 : 4);
  SetCapacity(std::min(blCapacity + delta, std::max(nxMaxListSize, blCount + 1)));
}

void TnxWriteableList::InsertAt(std::int32_t aIndex, void* aItem, void* aData) {
  if (blCount == blCapacity) Grow();
  std::move_backward(blList.begin() + aIndex, blList.begin() + blCount, blList.begin() + blCount + 1);
  blList[aIndex] = aItem;
  if (blUseData) {
    std::move_backward(blData.begin() + aIndex, blData.begin() + blCount, blData.begin() + blCount + 1);
    blData[aIndex] = aData;
  }
  ++blCount;
  ++blGeneration;
}

void TnxWriteableList::Delete(std::int32_t aIndex) {
  CheckIndex(aIndex);
  if (blUseData) {
    FreeData(blData[aIndex]);
    std::move(blData.begin() + aIndex + 1, blData.begin() + blCount, blData.begin() + aIndex);
    blData[blCount - 1] = nullptr;
  }
  std::move(blList.begin() + aIndex + 1, blList.begin() + blCount, blList.begin() + aIndex);
  blList[blCount - 1] = nullptr;
  --blCount;
  ++blGeneration;
}

std::int32_t TnxWriteableList::Remove(void* aItem) {
  std::int32_t i = IndexOf(aItem);
  if (i >= 0) Delete(i);
  return i;
}

void* TnxWriteableList::Release(std::int32_t aIndex) {
  CheckIndex(aIndex);
  void* data = nullptr;
  if (blUseData) {
    data = blData[aIndex];
    blData[aIndex] = nullptr;  // handed to the caller, not freed by Delete
  }
  Delete(aIndex);
  return data;
}

void* TnxWriteableList::ReleaseItem(void* aItem) {
  std::int32_t i = IndexOf(aItem);
  return i < 0 ? nullptr : Release(i);
}

void TnxWriteableList::AddList(const TnxBaseList& aList) {
  bool withData = blUseData && aList.UseData() && !aList.FreeDataObjects();
  for (std::int32_t i = 0; i < aList.Count(); ++i) {
    if (withData)
      AddData(aList.blGet(i), aList.GetData(i));
    else
      Add(aList.blGet(i));
  }
}

void TnxWriteableList::Clear() {
  bool wasEmpty = blCount == 0;
  if (blFreeDataObjects)
    for (std::int32_t i = 0; i < blCount; ++i) FreeData(blData[i]);
  std::fill(blList.begin(), blList.end(), nullptr);
  std::fill(blData.begin(), blData.end(), nullptr);
  blCount = 0;
  if (!wasEmpty) ++blGeneration;
  SetCapacity(wlInitCapacity);
}

// ---- TnxList ------------------------------------------------------------------------------------

std::int32_t TnxList::AddData(void* aItem, void* aData) {
  std::int32_t i = blCount;
  InsertAt(i, aItem, aData);
  return i;
}

void TnxList::InsertData(std::int32_t aIndex, void* aItem, void* aData) {
  if (aIndex < 0 || aIndex > blCount) Error("List index out of bounds (%d)", aIndex);
  InsertAt(aIndex, aItem, aData);
}

void TnxList::Exchange(std::int32_t aIndex1, std::int32_t aIndex2) {
  CheckIndex(aIndex1);
  CheckIndex(aIndex2);
  if (aIndex1 == aIndex2) return;
  bool changed = blList[aIndex1] != blList[aIndex2];
  std::swap(blList[aIndex1], blList[aIndex2]);
  if (blUseData) {
    changed = changed || blData[aIndex1] != blData[aIndex2];
    std::swap(blData[aIndex1], blData[aIndex2]);
  }
  if (changed) ++blGeneration;
}

std::int32_t TnxList::IndexOf(void* aItem) const {
  for (std::int32_t i = 0; i < blCount; ++i)
    if (blList[i] == aItem) return i;
  return -1;
}

std::int32_t TnxList::IndexOfData(void* aData) const {
  if (!blUseData) return -1;
  for (std::int32_t i = 0; i < blCount; ++i)
    if (blData[i] == aData) return i;
  return -1;
}

void TnxList::liPut(std::int32_t aIndex, void* aItem) {
  CheckIndex(aIndex);
  if (blList[aIndex] != aItem) {
    blList[aIndex] = aItem;
    ++blGeneration;
  }
}

void TnxList::SetCount(std::int32_t aValue) {
  if (aValue == blCount) return;
  if (aValue < 0 || aValue > nxMaxListSize) Error("List count out of bounds (%d)", aValue);
  if (aValue > blCapacity) SetCapacity(aValue);
  if (aValue > blCount) {
    std::fill(blList.begin() + blCount, blList.begin() + aValue, nullptr);
    if (blUseData) std::fill(blData.begin() + blCount, blData.begin() + aValue, nullptr);
  } else {
    for (std::int32_t i = aValue; i < blCount; ++i) {
      if (blUseData) {
        FreeData(blData[i]);
        blData[i] = nullptr;
      }
      blList[i] = nullptr;
    }
  }
  blCount = aValue;
  ++blGeneration;
}

void TnxList::Move(std::int32_t aCurIndex, std::int32_t aNewIndex) {
  if (aCurIndex == aNewIndex) return;
  CheckIndex(aCurIndex);
  if (aNewIndex < 0 || aNewIndex >= blCount) Error("List index out of bounds (%d)", aNewIndex);
  void* item = blList[aCurIndex];
  void* data = Release(aCurIndex);
  InsertData(aNewIndex, item, data);
}

void TnxList::Pack() {
  std::int32_t w = 0;
  for (std::int32_t r = 0; r < blCount; ++r) {
    if (blList[r] == nullptr) {
      // An owned data object of a null item goes with it.
      if (blUseData) {
        FreeData(blData[r]);
        blData[r] = nullptr;
      }
      continue;
    }
    if (w != r) {
      blList[w] = blList[r];
      blList[r] = nullptr;
      if (blUseData) {
        blData[w] = blData[r];
        blData[r] = nullptr;
      }
    }
    ++w;
  }
  if (w != blCount) {
    blCount = w;
    ++blGeneration;
  }
}

void nxQuickSortList(std::vector<void*>& aItems, std::vector<void*>* aData, std::int32_t L, std::int32_t R,
                     const std::function<int(void*, void*)>& aCompare) {
  while (L < R) {
    std::int32_t I = L, J = R, P = (L + R) >> 1;
    do {
      while (aCompare(aItems[I], aItems[P]) < 0) ++I;
      while (aCompare(aItems[J], aItems[P]) > 0) --J;
      if (I <= J) {
        if (I != J) {
          std::swap(aItems[I], aItems[J]);
          if (aData) std::swap((*aData)[I], (*aData)[J]);
        }
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) nxQuickSortList(aItems, aData, L, J, aCompare);
    L = I;
  }
}

void TnxList::Sort(const TnxListCompare& aCompare) {
  if (blCount == 0) return;
  if (blCount > 1) nxQuickSortList(blList, blUseData ? &blData : nullptr, 0, blCount - 1, aCompare);
  ++blGeneration;
}

// ---- TnxSortedList ------------------------------------------------------------------------------

int TnxSortedList::Compare(void* aItem1, void* aItem2) const {
  if (FCompare) return FCompare(aItem1, aItem2);
  auto a = reinterpret_cast<std::uintptr_t>(aItem1), b = reinterpret_cast<std::uintptr_t>(aItem2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool TnxSortedList::Find(void* aItem, std::int32_t& aIndex) const {
  if (slSuspendCount > 0) throw EnxSortedListException("Find is not supported while sorting is suspended.");
  std::int32_t lo = 0, hi = blCount - 1;
  while (lo <= hi) {
    std::int32_t mid = (lo + hi) >> 1;
    int c = Compare(blList[mid], aItem);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid - 1;
    else {
      aIndex = mid;
      return true;
    }
  }
  aIndex = lo;
  return false;
}

std::int32_t TnxSortedList::IndexOf(void* aItem) const {
  std::int32_t i;
  return Find(aItem, i) ? i : -1;
}

std::int32_t TnxSortedList::AddData(void* aItem, void* aData) {
  if (slSuspendCount > 0) {
    std::int32_t i = blCount;
    InsertAt(i, aItem, aData);
    slModified = true;
    return i;
  }
  std::int32_t i;
  if (Find(aItem, i)) return i;
  InsertAt(i, aItem, aData);
  return i;
}

void TnxSortedList::QuickSort(std::int32_t L, std::int32_t R) {
  nxQuickSortList(blList, blUseData ? &blData : nullptr, L, R,
                  [this](void* a, void* b) { return Compare(a, b); });
}

void TnxSortedList::ResumeSorting() {
  if (slSuspendCount > 0) --slSuspendCount;
  if (slSuspendCount == 0 && slModified) {
    slModified = false;
    if (blCount > 1) QuickSort(0, blCount - 1);
    ++blGeneration;
  }
}

// ---- TnxListSyncAccess --------------------------------------------------------------------------

TnxListSyncAccess::~TnxListSyncAccess() { delete lsaList; }

namespace {
template <class F>
auto WithWrite(TnxListSyncAccess& aAccess, F&& f) {
  TnxWriteableList& list = aAccess.BeginWrite();
  struct Leave {
    TnxListSyncAccess& A;
    ~Leave() { A.EndWrite(); }
  } leave{aAccess};
  return f(list);
}
}  // namespace

std::int32_t TnxListSyncAccess::Add(void* aItem) {
  return WithWrite(*this, [&](TnxWriteableList& l) { return l.Add(aItem); });
}

std::int32_t TnxListSyncAccess::AddData(void* aItem, void* aData) {
  return WithWrite(*this, [&](TnxWriteableList& l) { return l.AddData(aItem, aData); });
}

void TnxListSyncAccess::AddList(const TnxBaseList& aList) {
  WithWrite(*this, [&](TnxWriteableList& l) { l.AddList(aList); return 0; });
}

void TnxListSyncAccess::AddList(TnxListSyncAccess& aList) {
  TnxBaseList& other = aList.BeginRead();
  struct Leave {
    TnxListSyncAccess& A;
    ~Leave() { A.EndRead(); }
  } leave{aList};
  AddList(other);
}

bool TnxListSyncAccess::Remove(void* aItem) {
  return WithWrite(*this, [&](TnxWriteableList& l) { return l.Remove(aItem) >= 0; });
}

void* TnxListSyncAccess::Release(void* aItem) {
  return WithWrite(*this, [&](TnxWriteableList& l) { return l.ReleaseItem(aItem); });
}

void TnxListSyncAccess::Clear() {
  WithWrite(*this, [&](TnxWriteableList& l) { l.Clear(); return 0; });
}

std::int32_t TnxListSyncAccess::Count() {
  TnxBaseList& l = BeginRead();
  std::int32_t n = l.Count();
  EndRead();
  return n;
}

// ---- Fast string lists --------------------------------------------------------------------------

int nxCompareUtf16Order(const std::string& a, const std::string& b, bool aIgnoreCase) {
  // UTF-8 byte order is code-point order; UTF-16 code-unit order differs only in that the
  // supplementary characters (surrogates D800-DFFF) sort below U+E000..U+FFFF.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = Utf8Next(a, i), cb = Utf8Next(b, j);
    if (aIgnoreCase) {
      if (ca >= 'a' && ca <= 'z') ca -= 32;
      if (cb >= 'a' && cb <= 'z') cb -= 32;
    }
    if (ca == cb) continue;
    auto key = [](char32_t c) -> std::uint32_t {
      if (c >= 0x10000) return 0xD800 + ((c - 0x10000) >> 10);  // its high surrogate
      return c;
    };
    std::uint32_t ka = key(ca), kb = key(cb);
    if (ka != kb) return ka < kb ? -1 : 1;
    // Both supplementary with the same high surrogate: the low surrogates decide.
    return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void TnxFastStringList::Clear(bool aFreeObjects) {
  if (aFreeObjects)
    for (int i = 0; i < Count(); ++i) delete static_cast<TnxObject*>(Objects(i));
  TStringList::Clear();
}

}  // namespace korvi
