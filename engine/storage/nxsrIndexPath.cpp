#include "engine/storage/nxsrIndexPath.h"

#include <cstring>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// Record order has one handler for every path: index number -1, no key.
TnxBookmarkHandler& RecordOrderHandler() {
  static TnxBookmarkHandler h(-1, nullptr);
  return h;
}

}  // namespace

const char* nxIndexPathPositionName(TnxIndexPathPosition aPosition) {
  switch (aPosition) {
    case ippUnknown: return "ippUnknown";
    case ippBof: return "ippBof";
    case ippOnCrackBefore: return "ippOnCrackBefore";
    case ippOnCrackAfter: return "ippOnCrackAfter";
    case ippOnKey: return "ippOnKey";
    case ippEof: return "ippEof";
  }
  return "";
}

TnxBaseIndexPath::TnxBaseIndexPath(TnxBaseIndexEngine* aIndexEngine)
    : bipIndexEngine(aIndexEngine),
      bipBookmarkHandler(aIndexEngine ? aIndexEngine->BookmarkHandler() : &RecordOrderHandler()) {
  // A key comes from AllocKey cleared.
  if (bipIndexEngine) Key = bipIndexEngine->KeyEngine()->AllocKey();
}

TnxBaseIndexPath::~TnxBaseIndexPath() {
  if (bipIndexEngine && Key) bipIndexEngine->KeyEngine()->FreeKey(Key);
}

std::unique_ptr<TnxBaseIndexPath> TnxBaseIndexPath::CreateStandalone() {
  return std::make_unique<TnxBaseIndexPath>(nullptr);
}

std::unique_ptr<TnxBaseIndexPath> TnxBaseIndexPath::NewOfSameClass() const {
  return std::make_unique<TnxBaseIndexPath>(bipIndexEngine);
}

std::unique_ptr<TnxBaseIndexPath> TnxBaseIndexPath::Duplicate() const {
  std::unique_ptr<TnxBaseIndexPath> p = NewOfSameClass();
  p->Assign(*this);
  return p;
}

void TnxBaseIndexPath::Assign(const TnxPersistent& aSource) {
  auto* src = dynamic_cast<const TnxBaseIndexPath*>(&aSource);
  if (!src || src->bipIndexEngine != bipIndexEngine)
    throw EConvertError(std::string("Cannot assign a ") + aSource.ClassType().Name + " to a " + ClassType().Name);
  TnxBaseIndexPath::Clear();
  RefNr = src->RefNr;
  Position = src->Position;
  KeyValid = src->KeyValid;
  if (KeyValid && bipIndexEngine) bipIndexEngine->KeyEngine()->CopyKey(src->Key, Key);
  Deleted = src->Deleted;
}

void TnxBaseIndexPath::AssignPosition(const TnxBaseIndexPath& aSource) {
  RefNr = aSource.RefNr;
  Position = aSource.Position;
  KeyValid = aSource.KeyValid;
  Deleted = aSource.Deleted;
  if (KeyValid && bipIndexEngine) bipIndexEngine->KeyEngine()->CopyKey(aSource.Key, Key);
}

bool TnxBaseIndexPath::SamePosition(const TnxBaseIndexPath& aOther) const {
  if (Position != aOther.Position || RefNr != aOther.RefNr || Deleted != aOther.Deleted ||
      KeyValid != aOther.KeyValid || bipIndexEngine != aOther.bipIndexEngine)
    return false;
  return !KeyValid || !bipIndexEngine ||
         std::memcmp(Key, aOther.Key, bipIndexEngine->KeyEngine()->KeyLength()) == 0;
}

void TnxBaseIndexPath::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxPersistent::WriteDebugInfo(aContainer);
  if (bipIndexEngine)
    aContainer.AddObject("IndexEngine", static_cast<InxExceptionData*>(bipIndexEngine), false);
  else
    aContainer.AddObject("IndexEngine", static_cast<TnxObject*>(nullptr), false);
  aContainer.AddInt64("RefNr", RefNr);
  aContainer.AddBoolean("KeyValid", KeyValid);
  if (KeyValid && bipIndexEngine) {
    Ref<InxExceptionDataContainer> k = aContainer.AddContainer("Key");
    bipIndexEngine->KeyEngine()->KeyAsExceptionData(Key, *k);
  }
  aContainer.AddString("Position", nxIndexPathPositionName(Position));
  aContainer.AddBoolean("Deleted", Deleted);
}

void TnxBaseIndexPath::Clear() {
  RefNr = 0;
  KeyValid = false;
  Position = ippUnknown;
  Deleted = false;
}

void TnxBaseIndexPath::SetToEof() {
  Clear();
  Position = ippEof;
}

void TnxBaseIndexPath::SetToBof() {
  Clear();
  Position = ippBof;
}

void TnxBaseIndexPath::SetToCrackBefore() {
  if (Position == ippOnCrackBefore || Position == ippOnCrackAfter || Position == ippOnKey) {
    Position = ippOnCrackBefore;
    Deleted = false;
  }
}

void TnxBaseIndexPath::SetToCrackAfter() {
  if (Position == ippOnCrackBefore || Position == ippOnCrackAfter || Position == ippOnKey) {
    Position = ippOnCrackAfter;
    Deleted = false;
  }
}

void TnxBaseIndexPath::SetToDeleted() {
  if (Position == ippOnKey) {
    Position = ippOnCrackBefore;
    Deleted = true;
  }
}

TnxErrorCode TnxBaseIndexPath::SetToRecord(const std::uint8_t* aRecord, std::int64_t aRefNr) {
  Clear();
  if (bipIndexEngine) {
    TnxErrorCode c = bipIndexEngine->KeyEngine()->BuildKey(aRecord, Key, true, aRefNr);
    if (c != 0 && c != DBIERR_INVALIDPARAM) return c;
    KeyValid = c == 0;
  }
  RefNr = aRefNr;
  Position = ippOnKey;
  return 0;
}

TnxErrorCode TnxBaseIndexPath::CheckCurrentState() const {
  if (Deleted) return DBIERR_KEYORRECDELETED;
  switch (Position) {
    case ippBof: return DBIERR_BOF;
    case ippOnKey: return 0;
    case ippEof: return DBIERR_EOF;
    default: return DBIERR_NOCURRREC;
  }
}

TnxErrorCode TnxBaseIndexPath::GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) const {
  if (!aBookmark || aSize < BookmarkSize()) return DBIERR_INVALIDPARAM;
  TnxBookmarkValues v;
  v.IndexID = bipIndexEngine ? bipIndexEngine->IndexNumber() : -1;
  v.Position = Position;
  v.KeyValid = KeyValid;
  v.Deleted = Deleted;
  v.RefNr = RefNr;
  bipBookmarkHandler->WriteBookmark(aBookmark, v, KeyValid ? Key : nullptr);
  return 0;
}

TnxErrorCode TnxBaseIndexPath::CheckBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) const {
  return bipBookmarkHandler->CheckBookmark(aBookmark, aSize);
}

TnxErrorCode TnxBaseIndexPath::CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                                int& aCompResult, std::uint32_t aSize) const {
  return bipBookmarkHandler->CompareBookmarks(aBookmark1, aBookmark2, aCompResult, aSize);
}

TnxErrorCode TnxBaseIndexPath::SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) {
  if (TnxErrorCode c = CheckBookmark(aBookmark, aSize)) return c;
  Clear();
  Position = static_cast<TnxIndexPathPosition>(aBookmark[8]);
  KeyValid = aBookmark[9] != 0;
  Deleted = aBookmark[10] != 0;
  std::memcpy(&RefNr, aBookmark + 12, 8);
  if (bipIndexEngine) {
    if (KeyValid)
      bipIndexEngine->KeyEngine()->CopyKey(aBookmark + nxBookmarkHeaderSize, Key);
    else
      bipIndexEngine->KeyEngine()->ClearKey(Key);
  }
  return 0;
}

TnxErrorCode TnxBaseIndexPath::BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                                 std::vector<TVariant>& aVariant) const {
  aVariant.clear();
  return bipBookmarkHandler->BookmarkAsVariant(aBookmark, aSize, aVariant);
}

// ---- B*-tree path ------------------------------------------------------------------------------------------

std::unique_ptr<TnxBaseIndexPath> TnxStaticKeyBstarTreeIndexPath::NewOfSameClass() const {
  return std::make_unique<TnxStaticKeyBstarTreeIndexPath>(bipIndexEngine);
}

void TnxStaticKeyBstarTreeIndexPath::Assign(const TnxPersistent& aSource) {
  TnxBaseIndexPath::Assign(aSource);
  bpipPage = 0;
  bpipItem = 0;
  bpipIdentCounter = 0;
  bpipLSN = 0;
  if (auto* src = dynamic_cast<const TnxStaticKeyBstarTreeIndexPath*>(&aSource)) {
    bpipPage = src->bpipPage;
    bpipItem = src->bpipItem;
    bpipIdentCounter = src->bpipIdentCounter;
    bpipLSN = src->bpipLSN;
    bpipKeptPage = src->bpipKeptPage;
    bpipKeptItem = src->bpipKeptItem;
    bpipKeptCounter = src->bpipKeptCounter;
    bpipKeptLSN = src->bpipKeptLSN;
  }
}

void TnxStaticKeyBstarTreeIndexPath::AssignPosition(const TnxBaseIndexPath& aSource) {
  TnxBaseIndexPath::AssignPosition(aSource);
  const auto& src = static_cast<const TnxStaticKeyBstarTreeIndexPath&>(aSource);
  bpipPage = src.bpipPage;
  bpipItem = src.bpipItem;
  bpipIdentCounter = src.bpipIdentCounter;
  bpipLSN = src.bpipLSN;
}

bool TnxStaticKeyBstarTreeIndexPath::SamePosition(const TnxBaseIndexPath& aOther) const {
  const auto& o = static_cast<const TnxStaticKeyBstarTreeIndexPath&>(aOther);
  return bpipPage == o.bpipPage && bpipItem == o.bpipItem && bpipIdentCounter == o.bpipIdentCounter &&
         bpipLSN == o.bpipLSN && TnxBaseIndexPath::SamePosition(aOther);
}

void TnxStaticKeyBstarTreeIndexPath::Clear() {
  TnxBaseIndexPath::Clear();
  if (bpipPage != 0) {
    bpipKeptPage = bpipPage;
    bpipKeptItem = bpipItem;
    bpipKeptCounter = bpipIdentCounter;
    bpipKeptLSN = bpipLSN;
  }
  bpipPage = 0;
  bpipItem = 0;
  bpipIdentCounter = 0;
  bpipLSN = 0;
}

}  // namespace korvi
