#pragma once
// A cursor's position in one index, or in record order when it has no index: the key and record
// it is on, the gap between two entries it stands in, or the ends. Positions go to clients as
// bookmarks and come back from them; the index engine moves paths and revalidates them after
// other transactions changed the index.

#include <cstdint>
#include <memory>

#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

// The name of a position (for debug output).
const char* nxIndexPathPositionName(TnxIndexPathPosition aPosition);

class TnxBaseIndexPath : public TnxPersistent {
  KORVI_NX_CLASS(TnxBaseIndexPath, TnxPersistent)
 public:
  // aIndexEngine nil: a path in record order.
  explicit TnxBaseIndexPath(TnxBaseIndexEngine* aIndexEngine);
  ~TnxBaseIndexPath() override;
  TnxBaseIndexPath(const TnxBaseIndexPath&) = delete;
  TnxBaseIndexPath& operator=(const TnxBaseIndexPath&) = delete;

  static std::unique_ptr<TnxBaseIndexPath> CreateStandalone();
  // A new path of the same class over the same index engine, standing where this one stands.
  std::unique_ptr<TnxBaseIndexPath> Duplicate() const;

  // From a path of the same index engine; anything else raises the ordinary assignment error.
  virtual void Assign(const TnxPersistent& aSource);
  // The position of aSource, a path of the same class over the same index engine (the caller
  // knows it; nothing is checked): a cursor's read-ahead moves its path this way once a record.
  virtual void AssignPosition(const TnxBaseIndexPath& aSource);
  // Whether aOther (same class, same index engine) stands exactly where this path stands.
  virtual bool SamePosition(const TnxBaseIndexPath& aOther) const;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;
  virtual void Clear();
  void SetToEof();
  void SetToBof();
  // Only from a crack or a key.
  void SetToCrackBefore();
  void SetToCrackAfter();
  // Only from a key: the crack before, marked deleted.
  void SetToDeleted();
  // 0 or the key engine's code (the path stays cleared then).
  TnxErrorCode SetToRecord(const std::uint8_t* aRecord, std::int64_t aRefNr);
  bool IsOnKey() const { return Position == ippOnKey; }
  bool IsOnCrack() const { return Position == ippOnCrackBefore || Position == ippOnCrackAfter; }
  bool IsEof() const { return Position == ippEof; }
  bool IsBof() const { return Position == ippBof; }
  bool IsDeleted() const { return Deleted; }
  // 0 on a key; 8708, 8705, 8706 or 8709.
  TnxErrorCode CheckCurrentState() const;
  TnxErrorCode GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) const;
  TnxErrorCode CheckBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) const;
  TnxErrorCode CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2, int& aCompResult,
                                std::uint32_t aSize) const;
  TnxErrorCode SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize);
  TnxErrorCode BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                 std::vector<TVariant>& aVariant) const;

  TnxBaseIndexEngine* IndexEngine() const { return bipIndexEngine; }
  std::uint32_t BookmarkSize() const { return bipBookmarkHandler->BookmarkSize(); }

  std::int64_t RefNr = 0;
  bool KeyValid = false;
  std::uint8_t* Key = nullptr;
  TnxIndexPathPosition Position = ippUnknown;
  bool Deleted = false;

 protected:
  // A new path of this class over aIndexEngine.
  virtual std::unique_ptr<TnxBaseIndexPath> NewOfSameClass() const;

  TnxBaseIndexEngine* bipIndexEngine;
  TnxBookmarkHandler* bipBookmarkHandler;
};

// The path of the B*-tree: which leaf and slot it points into, and the leaf's change counter and
// LSN when the path was set, by which a later move sees whether the leaf changed since.
class TnxStaticKeyBstarTreeIndexPath : public TnxBaseIndexPath {
  KORVI_NX_CLASS(TnxStaticKeyBstarTreeIndexPath, TnxBaseIndexPath)
 public:
  using TnxBaseIndexPath::TnxBaseIndexPath;
  void Assign(const TnxPersistent& aSource) override;
  void AssignPosition(const TnxBaseIndexPath& aSource) override;
  bool SamePosition(const TnxBaseIndexPath& aOther) const override;
  void Clear() override;

  std::uint32_t bpipPage = 0;
  std::int32_t bpipItem = 0;
  std::int64_t bpipIdentCounter = 0;
  TnxLSN bpipLSN = 0;
  // The leaf the path stood on when it was last cleared (the end of a range, a new range, a new
  // search), with its slot and its change counter and LSN then. The next search in key order
  // looks there first (FindKeyIn), trusting it only where the leaf is unchanged since and the key
  // falls strictly inside it; never a position, and not part of SamePosition.
  std::uint32_t bpipKeptPage = 0;
  std::int32_t bpipKeptItem = 0;
  std::int64_t bpipKeptCounter = 0;
  TnxLSN bpipKeptLSN = 0;
  // The leaf held by the caller's validation for the change that follows (ValidateIndexPathLending),
  // until that change takes it or the loan ends; never copied to another path.
  TnxBlockHold* bpipLentLeaf = nullptr;

 protected:
  std::unique_ptr<TnxBaseIndexPath> NewOfSameClass() const override;
};

}  // namespace korvi
