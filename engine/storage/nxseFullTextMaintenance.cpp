#include "engine/storage/nxseFullTextMaintenance.h"

#include <algorithm>
#include <mutex>

#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

namespace {

using TTokenIndexMaker = std::unique_ptr<TnxBaseTokenIndexCursorEngine> (*)(TnxFulltextIndexCursorEngine*,
                                                                           TnxTokenIndexHubCursorEngine*,
                                                                           TnxBaseTokenIndexTableEngine*,
                                                                           TnxBaseTokenSourceCursorEngine*,
                                                                           TnxBaseTokenSourceCursorEngine*);

TnxEngineRegistry<TTokenIndexMaker>& TokenIndexRegistry() {
  static TnxEngineRegistry<TTokenIndexMaker> r;
  return r;
}

template <class T>
std::unique_ptr<TnxBaseTokenIndexCursorEngine> MakeTokenIndex(TnxFulltextIndexCursorEngine* aParent,
                                                              TnxTokenIndexHubCursorEngine* aHub,
                                                              TnxBaseTokenIndexTableEngine* aTableEngine,
                                                              TnxBaseTokenSourceCursorEngine* aNew,
                                                              TnxBaseTokenSourceCursorEngine* aOld) {
  return std::make_unique<T>(aParent, aHub, aTableEngine, aNew, aOld);
}

template <class T>
T* MemberFullTextMaintenance(const std::vector<std::unique_ptr<T>>& aList, std::int32_t aIndex) {
  return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aList.size() ? aList[static_cast<std::size_t>(aIndex)].get()
                                                                          : nullptr;
}

}  // namespace

void nxRegisterFulltextTokenIndexCursorEngines() {
  static std::once_flag once;
  std::call_once(once, [] {
    TokenIndexRegistry().Register(TnxTokenIndexHubCursorEngine::StaticClass(),
                                  &MakeTokenIndex<TnxTokenIndexHubCursorEngine>);
    TokenIndexRegistry().Register(TnxBitArrayTokenIndexCursorEngine::StaticClass(),
                                  &MakeTokenIndex<TnxBitArrayTokenIndexCursorEngine>);
    TokenIndexRegistry().Register(TnxMainIndexTokenIndexCursorEngine::StaticClass(),
                                  &MakeTokenIndex<TnxMainIndexTokenIndexCursorEngine>);
  });
}

// ---- Base and hub ------------------------------------------------------------------------------------

std::unique_ptr<TnxBaseTokenIndexCursorEngine> TnxBaseTokenIndexCursorEngine::CreateFor(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenIndexHubCursorEngine* aParentHub,
    TnxBaseTokenIndexTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aNewSource,
    TnxBaseTokenSourceCursorEngine* aOldSource) {
  nxRegisterFulltextTokenIndexCursorEngines();
  std::string name =
      aTableEngine ? nxReplaceClassNamePart(aTableEngine->ClassName(), "TableEngine", "CursorEngine") : std::string();
  const TnxClass* cls = nullptr;
  TTokenIndexMaker m = nullptr;
  if (!aTableEngine || !TokenIndexRegistry().Find(name, cls, m) || !m)
    throw EnxBaseTokenIndexCursorEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                                 std::string("Unknown TokenIndex engine: \"") + name + "\"");
  return m(aParent, aParentHub, aTableEngine, aNewSource, aOldSource);
}

TnxBaseTokenIndexCursorEngine::TnxBaseTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                             TnxTokenIndexHubCursorEngine* aParentHub,
                                                             TnxBaseTokenIndexTableEngine* aTableEngine,
                                                             TnxBaseTokenSourceCursorEngine* aNewSource,
                                                             TnxBaseTokenSourceCursorEngine* aOldSource)
    : bticeParentFulltextIndexCursorEngine(aParent), bticeParentTokenIndexHubCursorEngine(aParentHub),
      bticeTokenIndexTableEngine(aTableEngine), bticeTokenSourceOld(aOldSource), bticeTokenSourceNew(aNewSource) {
  if (aTableEngine && aTableEngine->TokenFilterHub()) {
    bticeTokenFilterHubOld =
        std::make_unique<TnxTokenFilterHubCursorEngine>(aParent, nullptr, aTableEngine->TokenFilterHub(), aOldSource);
    bticeTokenFilterHubNew =
        std::make_unique<TnxTokenFilterHubCursorEngine>(aParent, nullptr, aTableEngine->TokenFilterHub(), aNewSource);
    bticeTokenSourceOld = bticeTokenFilterHubOld.get();
    bticeTokenSourceNew = bticeTokenFilterHubNew.get();
  }
}

TnxBaseTokenIndexCursorEngine::~TnxBaseTokenIndexCursorEngine() {
  bticeTokenFilterHubNew.reset();
  bticeTokenFilterHubOld.reset();
}

TnxErrorCode TnxBaseTokenIndexCursorEngine::bticeUpdateIndex(TnxBaseTransaction*, const std::uint8_t*, std::int64_t,
                                                             const std::uint8_t*, std::int64_t) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "bticeUpdateIndex is not supported by " + ClassName());
}

TnxBaseTokenFilterCursorEngine* TnxBaseTokenIndexCursorEngine::bticeGetTokenFilterOld(std::int32_t aIndex) const {
  if (!bticeTokenFilterHubOld) return nullptr;
  return aIndex == -1 ? bticeTokenFilterHubOld.get() : bticeTokenFilterHubOld->tfhceGetTokenFilter(aIndex);
}
TnxBaseTokenFilterCursorEngine* TnxBaseTokenIndexCursorEngine::bticeGetTokenFilterNew(std::int32_t aIndex) const {
  if (!bticeTokenFilterHubNew) return nullptr;
  return aIndex == -1 ? bticeTokenFilterHubNew.get() : bticeTokenFilterHubNew->tfhceGetTokenFilter(aIndex);
}
std::int32_t TnxBaseTokenIndexCursorEngine::TokenFilterCountOld() const {
  return bticeTokenFilterHubOld ? bticeTokenFilterHubOld->TokenFilterCount() : 0;
}
std::int32_t TnxBaseTokenIndexCursorEngine::TokenFilterCountNew() const {
  return bticeTokenFilterHubNew ? bticeTokenFilterHubNew->TokenFilterCount() : 0;
}

TnxTokenIndexHubCursorEngine::TnxTokenIndexHubCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                           TnxTokenIndexHubCursorEngine* aParentHub,
                                                           TnxBaseTokenIndexTableEngine* aTableEngine,
                                                           TnxBaseTokenSourceCursorEngine* aNewSource,
                                                           TnxBaseTokenSourceCursorEngine* aOldSource)
    : TnxBaseTokenIndexCursorEngine(aParent, aParentHub, aTableEngine, aNewSource, aOldSource),
      tihceTokenIndexHubTableEngine(dynamic_cast<TnxTokenIndexHubTableEngine*>(aTableEngine)) {
  if (!tihceTokenIndexHubTableEngine) return;
  for (std::int32_t i = 0; i < tihceTokenIndexHubTableEngine->TokenIndexCount(); ++i)
    tihceTokenIndexs.push_back(CreateFor(aParent, this, tihceTokenIndexHubTableEngine->tihteGetTokenIndex(i),
                                         bticeTokenSourceNew, bticeTokenSourceOld));
}

TnxTokenIndexHubCursorEngine::~TnxTokenIndexHubCursorEngine() {
  for (auto& m : tihceTokenIndexs) m.reset();
}

TnxErrorCode TnxTokenIndexHubCursorEngine::bticeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                                            std::int64_t aOldRefNr, const std::uint8_t* aNewRecord,
                                                            std::int64_t aNewRefNr) {
  for (auto& m : tihceTokenIndexs)
    if (TnxErrorCode c = m->bticeUpdateIndex(aTrans, aOldRecord, aOldRefNr, aNewRecord, aNewRefNr)) return c;
  return 0;
}

TnxBaseTokenIndexCursorEngine* TnxTokenIndexHubCursorEngine::tihceGetTokenIndex(std::int32_t aIndex) const {
  return MemberFullTextMaintenance(tihceTokenIndexs, aIndex);
}

// ---- Unique words ------------------------------------------------------------------------------------

TnxUniqueTokenContainer::TnxUniqueTokenContainer(TnxBaseTokenSourceCursorEngine* aSource, bool aPerField,
                                                 bool aCombined, Ref<InxWideStringTransformer> aTransformer,
                                                 Ref<InxWideStringComparer> aComparer)
    : utcComparer(std::move(aComparer)), utcTransformer(std::move(aTransformer)) {
  if (aCombined) utcCombined = std::make_unique<TWords>();
  if (!aSource) return;
  aSource->Reset();
  while (Ref<InxToken> t = aSource->NextToken()) {
    if (aPerField) {
      std::int32_t f = t->GetField();
      if (f < 0) continue;
      if (static_cast<std::size_t>(f) >= utcPerField.size()) utcPerField.resize(static_cast<std::size_t>(f) + 1);
      if (!utcPerField[static_cast<std::size_t>(f)]) utcPerField[static_cast<std::size_t>(f)] = std::make_unique<TWords>();
      AddTo(*utcPerField[static_cast<std::size_t>(f)], t->GetToken());
    } else if (aCombined) {
      AddTo(*utcCombined, t->GetToken());
    }
  }
  if (aPerField && aCombined)
    for (auto& list : utcPerField)
      if (list)
        for (const TnxWideString& w : *list) AddTo(*utcCombined, w);
}

const TnxUniqueTokenContainer::TWords* TnxUniqueTokenContainer::PerField(std::int32_t aField) const {
  return aField >= 0 && static_cast<std::size_t>(aField) < utcPerField.size()
             ? utcPerField[static_cast<std::size_t>(aField)].get()
             : nullptr;
}

void TnxUniqueTokenContainer::AddTo(TWords& aList, const TnxWideString& aWord) {
  TnxWideString w;
  if (utcTransformer)
    utcTransformer->Transform(aWord, w);
  else
    w = aWord;
  // An empty word has no key.
  if (w.empty()) return;
  auto less = [&](const TnxWideString& a, const TnxWideString& b) { return utcComparer->Compare(a, b) < 0; };
  auto it = std::lower_bound(aList.begin(), aList.end(), w, less);
  if (it != aList.end() && utcComparer->Compare(*it, w) == 0) return;
  aList.insert(it, std::move(w));
}

// ---- Processing engines ------------------------------------------------------------------------------

void TnxBaseProcessingTokenIndexCursorEngine::SetupComparison() {
  TnxBaseTokenIndexDescriptor* d = bticeTokenIndexTableEngine->TokenIndexDescriptor();
  TnxLocaleDescriptor* l = d ? d->UsedLocaleDescriptor() : nullptr;
  Ref<InxWideStringTransformer> cut(new TnxWideStringTruncateTransformer(bpticeGetMaxTokenSize()));
  if (l) {
    bpticeComparer = Ref<InxWideStringComparer>(
        new TnxWideStringCompareStringWComparer(l->Locale(), bpticeGetCompareFlags() | l->Flags()));
    bpticeTransformer = cut;
  } else {
    bpticeComparer = Ref<InxWideStringComparer>(new TnxWideStringByteComparer());
    bpticeTransformer = Ref<InxWideStringTransformer>(new TnxWideStringTransformerHub(
        TnxWideStringTransformers{Ref<InxWideStringTransformer>(new TnxWideStringPreComposeTransformer()), cut}));
  }
}

std::unique_ptr<TnxUniqueTokenContainer> TnxBaseProcessingTokenIndexCursorEngine::Fill(
    TnxBaseTokenSourceCursorEngine* aSource, bool aPerField, bool aCombined) {
  return std::make_unique<TnxUniqueTokenContainer>(aSource, aPerField, aCombined, bpticeTransformer, bpticeComparer);
}

void TnxBaseProcessingTokenIndexCursorEngine::ProcessAll(TnxBaseTransaction* aTrans,
                                                         const TnxUniqueTokenContainer::TWords* aWords, bool aAdd,
                                                         const TnxTokenLocation& aLocation, std::int16_t aField) {
  if (!aWords) return;
  for (const TnxWideString& w : *aWords) bpticeProcessToken(aTrans, w, aAdd, aLocation, aField);
}

void TnxBaseProcessingTokenIndexCursorEngine::Difference(TnxBaseTransaction* aTrans,
                                                         const TnxUniqueTokenContainer::TWords* aOld,
                                                         const TnxUniqueTokenContainer::TWords* aNew,
                                                         const TnxTokenLocation& aOldLocation,
                                                         const TnxTokenLocation& aNewLocation, std::int16_t aField) {
  if (!aOld) return ProcessAll(aTrans, aNew, true, aNewLocation, aField);
  if (!aNew) return ProcessAll(aTrans, aOld, false, aOldLocation, aField);
  std::size_t o = 0, n = 0;
  while (o < aOld->size() && n < aNew->size()) {
    int c = bpticeComparer->Compare((*aOld)[o], (*aNew)[n]);
    if (c < 0) {
      bpticeProcessToken(aTrans, (*aOld)[o++], false, aOldLocation, aField);
    } else if (c > 0) {
      bpticeProcessToken(aTrans, (*aNew)[n++], true, aNewLocation, aField);
    } else {
      ++o;
      ++n;
    }
  }
  for (; o < aOld->size(); ++o) bpticeProcessToken(aTrans, (*aOld)[o], false, aOldLocation, aField);
  for (; n < aNew->size(); ++n) bpticeProcessToken(aTrans, (*aNew)[n], true, aNewLocation, aField);
}

std::int32_t TnxBaseProcessingTokenIndexCursorEngine::LocationFieldOf() const {
  TnxFulltextIndexDescriptor* fi =
      bticeTokenIndexTableEngine->ParentFulltextIndexTableEngine()->FulltextIndexDescriptor();
  TnxIndexDescriptor* li = fi ? fi->LocationIndex() : nullptr;
  auto* key = li ? dynamic_cast<TnxCompKeyDescriptor*>(li->KeyDescriptor()) : nullptr;
  if (!key || key->KeyFieldCount() < 1) return -1;
  return key->ckdGetKeyField(0)->FieldNumber();
}

TnxFieldsDescriptor* TnxBaseProcessingTokenIndexCursorEngine::FieldsOf() const {
  TnxBaseTableDescriptor* t =
      bticeTokenIndexTableEngine->ParentFulltextIndexTableEngine()->ParentFulltextTableEngine()->TableDescriptor();
  return t ? t->FieldsDescriptor() : nullptr;
}

namespace {

// The unsigned 32-bit value of a location field; false when it is null.
bool ReadLocation(TnxFieldsDescriptor* aFields, std::int32_t aField, const std::uint8_t* aRecord,
                  std::uint32_t& aLocation) {
  if (!aFields || aField < 0 || aField >= aFields->FieldCount() || !aRecord) return false;
  if (aFields->IsRecordFieldNull(aField, aRecord)) return false;
  const std::uint8_t* v = aRecord + aFields->FieldDescriptor(aField)->Offset();
  aLocation = static_cast<std::uint32_t>(v[0]) | (static_cast<std::uint32_t>(v[1]) << 8) |
              (static_cast<std::uint32_t>(v[2]) << 16) | (static_cast<std::uint32_t>(v[3]) << 24);
  return true;
}

}  // namespace

// ---- Bit-array token index ---------------------------------------------------------------------------

TnxBitArrayTokenIndexCursorEngine::TnxBitArrayTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                                     TnxTokenIndexHubCursorEngine* aParentHub,
                                                                     TnxBaseTokenIndexTableEngine* aTableEngine,
                                                                     TnxBaseTokenSourceCursorEngine* aNewSource,
                                                                     TnxBaseTokenSourceCursorEngine* aOldSource)
    : TnxBaseProcessingTokenIndexCursorEngine(aParent, aParentHub, aTableEngine, aNewSource, aOldSource),
      baticeBitArrayTokenIndexTableEngine(dynamic_cast<TnxBitArrayTokenIndexTableEngine*>(aTableEngine)) {
  if (!baticeBitArrayTokenIndexTableEngine)
    throw EnxBitArrayTokenIndexCursorEngineException(DBIERR_INVALIDPARAM, std::string("Not a bit-array token index"));
  TnxBitArrayTokenIndexDescriptor* d = baticeBitArrayTokenIndexTableEngine->BitArrayTokenIndexDescriptor();
  baticePerFieldIndex = d->PerFieldIndex();
  baticePerLocationIndex = d->PerLocationIndex();
  baticeSegmentIndex = d->SegmentIndex();
  baticeFieldsDescriptor = FieldsOf();
  baticeLocationField = LocationFieldOf();
  if (baticePerFieldIndex || baticePerLocationIndex) {
    baticeIndexEngine = baticeBitArrayTokenIndexTableEngine->IndexEngine();
    baticeReverseIndexEngine = baticeBitArrayTokenIndexTableEngine->ReverseIndexEngine();
    if (baticeIndexEngine || baticeReverseIndexEngine)
      baticeBitArrayStorageHandlerTableEngine = baticeBitArrayTokenIndexTableEngine->StorageHandler();
  }
  if (baticeIndexEngine) {
    baticeKeyEngine = dynamic_cast<TnxBitArrayTokenKeyEngine*>(baticeIndexEngine->KeyEngine());
    if (!baticeKeyEngine)
      throw EnxBitArrayTokenIndexCursorEngineException(DBIERR_INVALIDDESC, std::string("The token index has no token key"));
    baticeIndexPath = baticeIndexEngine->CreateIndexPath();
    baticeKeyBuffer = baticeKeyEngine->AllocKey();
  }
  if (baticeReverseIndexEngine) {
    baticeReverseKeyEngine = dynamic_cast<TnxBitArrayTokenKeyEngine*>(baticeReverseIndexEngine->KeyEngine());
    if (!baticeReverseKeyEngine)
      throw EnxBitArrayTokenIndexCursorEngineException(DBIERR_INVALIDDESC, std::string("The token index has no token key"));
    baticeReverseIndexPath = baticeReverseIndexEngine->CreateIndexPath();
    baticeReverseKeyBuffer = baticeReverseKeyEngine->AllocKey();
  }
  SetupComparison();
}

TnxBitArrayTokenIndexCursorEngine::~TnxBitArrayTokenIndexCursorEngine() {
  if (baticeKeyBuffer) baticeKeyEngine->FreeKey(baticeKeyBuffer);
  if (baticeReverseKeyBuffer) baticeReverseKeyEngine->FreeKey(baticeReverseKeyBuffer);
  baticeIndexPath.reset();
  baticeReverseIndexPath.reset();
}

std::int32_t TnxBitArrayTokenIndexCursorEngine::bpticeGetMaxTokenSize() {
  if (baticeKeyEngine) return baticeKeyEngine->MaxTokenSize();
  if (baticeReverseKeyEngine) return baticeReverseKeyEngine->MaxTokenSize();
  return 0;
}

void TnxBitArrayTokenIndexCursorEngine::KeyViolation(const std::string& aWhy) const {
  throw EnxBitArrayTokenIndexCursorEngineException(DBIERR_KEYVIOL, "<[!Org!]> " + aWhy);
}

bool TnxBitArrayTokenIndexCursorEngine::LocationOf(const std::uint8_t* aRecord, std::uint32_t& aLocation) const {
  return ReadLocation(baticeFieldsDescriptor, baticeLocationField, aRecord, aLocation);
}

TnxErrorCode TnxBitArrayTokenIndexCursorEngine::bticeUpdateIndex(TnxBaseTransaction* aTrans,
                                                                 const std::uint8_t* aOldRecord, std::int64_t,
                                                                 const std::uint8_t* aNewRecord, std::int64_t) {
  if (!baticeBitArrayStorageHandlerTableEngine) return 0;
  std::uint32_t oldLoc = 0, newLoc = 0;
  bool hasOld = LocationOf(aOldRecord, oldLoc), hasNew = LocationOf(aNewRecord, newLoc);
  std::unique_ptr<TnxUniqueTokenContainer> oldC, newC;
  if (hasOld) oldC = Fill(bticeTokenSourceOld, baticePerFieldIndex, baticePerLocationIndex);
  if (hasNew) newC = Fill(bticeTokenSourceNew, baticePerFieldIndex, baticePerLocationIndex);
  TnxTokenLocation ol{0, oldLoc}, nl{0, newLoc};
  if (hasOld && hasNew && oldLoc == newLoc) {
    Difference(aTrans, oldC->Combined(), newC->Combined(), ol, nl, -1);
    std::int32_t fields = std::max(oldC->PerFieldCount(), newC->PerFieldCount());
    for (std::int32_t f = 0; f < fields; ++f) {
      const auto* o = oldC->PerField(f);
      const auto* n = newC->PerField(f);
      if (o || n) Difference(aTrans, o, n, ol, nl, static_cast<std::int16_t>(f));
    }
    return 0;
  }
  if (oldC) {
    ProcessAll(aTrans, oldC->Combined(), false, ol, -1);
    for (std::int32_t f = 0; f < oldC->PerFieldCount(); ++f)
      ProcessAll(aTrans, oldC->PerField(f), false, ol, static_cast<std::int16_t>(f));
  }
  if (newC) {
    ProcessAll(aTrans, newC->Combined(), true, nl, -1);
    for (std::int32_t f = 0; f < newC->PerFieldCount(); ++f)
      ProcessAll(aTrans, newC->PerField(f), true, nl, static_cast<std::int16_t>(f));
  }
  return 0;
}

bool TnxBitArrayTokenIndexCursorEngine::ProcessInSegment(TnxBaseTransaction* aTrans, const TnxWideString& aToken,
                                                         bool aAdd, std::uint16_t aSegment, std::uint32_t aBit,
                                                         std::int16_t aField) {
  // The forward tree leads when there is one; the reverse tree follows it with the same BLOB.
  TnxBaseIndexEngine* lead = baticeIndexEngine ? baticeIndexEngine : baticeReverseIndexEngine;
  TnxBitArrayTokenKeyEngine* leadKeys = baticeIndexEngine ? baticeKeyEngine : baticeReverseKeyEngine;
  std::uint8_t* leadKey = baticeIndexEngine ? baticeKeyBuffer : baticeReverseKeyBuffer;
  TnxBaseIndexPath* leadPath = baticeIndexEngine ? baticeIndexPath.get() : baticeReverseIndexPath.get();
  bool withReverse = baticeIndexEngine && baticeReverseIndexEngine;

  leadKeys->InternalBuildKey(aSegment, aToken, leadKey, aField);
  if (withReverse) baticeReverseKeyEngine->InternalBuildKey(aSegment, aToken, baticeReverseKeyBuffer, aField);
  bool found = lead->FindKey(aTrans, leadKey, 0, 0, 0, leadPath, skaEqualFirst, nullptr) && leadPath->IsOnKey();
  if (!found) {
    if (!aAdd) KeyViolation(Format("the word \"%s\" is not stored", nxUtf8(aToken)));
    std::int64_t blob = baticeBitArrayStorageHandlerTableEngine->CreateNew(aTrans, aBit);
    if (!lead->InsertKey(aTrans, leadKey, leadPath, blob))
      KeyViolation(Format("the word \"%s\" cannot be inserted", nxUtf8(aToken)));
    if (withReverse && !baticeReverseIndexEngine->InsertKey(aTrans, baticeReverseKeyBuffer,
                                                            baticeReverseIndexPath.get(), blob))
      KeyViolation(Format("the reversed word \"%s\" cannot be inserted", nxUtf8(aToken)));
    return true;
  }
  std::int64_t blob = leadPath->RefNr;
  if (aAdd) {
    baticeBitArrayStorageHandlerTableEngine->SetBit(aTrans, aBit, blob);
    return false;
  }
  if (!baticeBitArrayStorageHandlerTableEngine->ClearBit(aTrans, aBit, blob)) return false;
  // Rebuilt: the search may have left the key buffer as it found it.
  leadKeys->InternalBuildKey(aSegment, aToken, leadKey, aField);
  if (!lead->DeleteKey(aTrans, leadKey, leadPath, blob))
    KeyViolation(Format("the word \"%s\" cannot be deleted", nxUtf8(aToken)));
  if (withReverse) {
    bool rev = baticeReverseIndexEngine->FindKey(aTrans, baticeReverseKeyBuffer, 0, 0, 0,
                                                 baticeReverseIndexPath.get(), skaEqualFirst, nullptr) &&
               baticeReverseIndexPath->IsOnKey();
    if (!rev || baticeReverseIndexPath->RefNr != blob ||
        !baticeReverseIndexEngine->DeleteKey(aTrans, baticeReverseKeyBuffer, baticeReverseIndexPath.get(), blob))
      KeyViolation(Format("the reversed word \"%s\" cannot be deleted", nxUtf8(aToken)));
  }
  return true;
}

void TnxBitArrayTokenIndexCursorEngine::bpticeProcessToken(TnxBaseTransaction* aTrans, const TnxWideString& aToken,
                                                           bool aAdd, const TnxTokenLocation& aLocation,
                                                           std::int16_t aField) {
  if (!baticeIndexEngine && !baticeReverseIndexEngine) return;
  auto segment = static_cast<std::uint16_t>(aLocation.Location >> nxSegmentShift);
  std::uint32_t bit = aLocation.Location & nxSegmentBitMask;
  bool segmentDue = ProcessInSegment(aTrans, aToken, aAdd, segment, bit, aField);
  if (segmentDue && baticeSegmentIndex && segment != nxSegmentIndexSegment)
    ProcessInSegment(aTrans, aToken, aAdd, nxSegmentIndexSegment, segment, aField);
}

// ---- Main-index token index ---------------------------------------------------------------------------

TnxMainIndexTokenIndexCursorEngine::TnxMainIndexTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                                       TnxTokenIndexHubCursorEngine* aParentHub,
                                                                       TnxBaseTokenIndexTableEngine* aTableEngine,
                                                                       TnxBaseTokenSourceCursorEngine* aNewSource,
                                                                       TnxBaseTokenSourceCursorEngine* aOldSource)
    : TnxBaseProcessingTokenIndexCursorEngine(aParent, aParentHub, aTableEngine, aNewSource, aOldSource),
      miticeMainIndexTokenIndexTableEngine(dynamic_cast<TnxMainIndexTokenIndexTableEngine*>(aTableEngine)) {
  if (!miticeMainIndexTokenIndexTableEngine)
    throw EnxMainIndexTokenIndexCursorEngineException(DBIERR_INVALIDPARAM, std::string("Not a main-index token index"));
  miticeIndexEngine = miticeMainIndexTokenIndexTableEngine->MainIndexEngine();
  if (miticeIndexEngine) {
    miticeKeyEngine = dynamic_cast<TnxMainIndexTokenKeyEngine*>(miticeIndexEngine->KeyEngine());
    if (!miticeKeyEngine)
      throw EnxMainIndexTokenIndexCursorEngineException(DBIERR_INVALIDDESC,
                                                        std::string("The main index has no token key"));
    miticeIndexPath = miticeIndexEngine->CreateIndexPath();
    miticeKeyBuffer = miticeKeyEngine->AllocKey();
    if (miticeKeyEngine->IncludeLocation()) {
      miticeFieldsDescriptor = FieldsOf();
      miticeLocationField = LocationFieldOf();
    }
  }
  SetupComparison();
}

TnxMainIndexTokenIndexCursorEngine::~TnxMainIndexTokenIndexCursorEngine() {
  if (miticeKeyBuffer) miticeKeyEngine->FreeKey(miticeKeyBuffer);
  miticeIndexPath.reset();
}

std::uint32_t TnxMainIndexTokenIndexCursorEngine::bpticeGetCompareFlags() {
  TnxMainIndexTokenIndexDescriptor* d = miticeMainIndexTokenIndexTableEngine->MainIndexTokenIndexDescriptor();
  return d && d->IgnoreCase() ? NORM_IGNORECASE : 0;
}

std::int32_t TnxMainIndexTokenIndexCursorEngine::bpticeGetMaxTokenSize() {
  return miticeKeyEngine ? miticeKeyEngine->MaxTokenSize() : 0;
}

TnxErrorCode TnxMainIndexTokenIndexCursorEngine::bticeUpdateIndex(TnxBaseTransaction* aTrans,
                                                                  const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                                                                  const std::uint8_t* aNewRecord,
                                                                  std::int64_t aNewRefNr) {
  if (!miticeIndexEngine) return 0;
  bool hasOld = aOldRefNr != 0 && aOldRecord, hasNew = aNewRefNr != 0 && aNewRecord;
  if (TnxBaseFilterEngine* filter = miticeKeyEngine->Filter()) {
    if (hasOld && !filter->MatchesBuffer(aOldRecord)) hasOld = false;
    if (hasNew && !filter->MatchesBuffer(aNewRecord)) hasNew = false;
  }
  TnxTokenLocation ol{aOldRefNr, 0}, nl{aNewRefNr, 0};
  if (miticeLocationField >= 0) {
    if (hasOld) ReadLocation(miticeFieldsDescriptor, miticeLocationField, aOldRecord, ol.Location);
    if (hasNew) ReadLocation(miticeFieldsDescriptor, miticeLocationField, aNewRecord, nl.Location);
  }
  std::unique_ptr<TnxUniqueTokenContainer> oldC, newC;
  if (hasOld) oldC = Fill(bticeTokenSourceOld, false, true);
  if (hasNew) newC = Fill(bticeTokenSourceNew, false, true);
  if (hasOld && hasNew && aOldRefNr == aNewRefNr && ol.Location == nl.Location) {
    Difference(aTrans, oldC->Combined(), newC->Combined(), ol, nl, -1);
    return 0;
  }
  if (oldC) ProcessAll(aTrans, oldC->Combined(), false, ol, -1);
  if (newC) ProcessAll(aTrans, newC->Combined(), true, nl, -1);
  return 0;
}

void TnxMainIndexTokenIndexCursorEngine::bpticeProcessToken(TnxBaseTransaction* aTrans, const TnxWideString& aToken,
                                                            bool aAdd, const TnxTokenLocation& aLocation,
                                                            std::int16_t) {
  miticeKeyEngine->InternalBuildKey(aToken, aLocation.Location, miticeKeyBuffer);
  bool ok = aAdd ? miticeIndexEngine->InsertKey(aTrans, miticeKeyBuffer, miticeIndexPath.get(), aLocation.RefNr)
                 : miticeIndexEngine->DeleteKey(aTrans, miticeKeyBuffer, miticeIndexPath.get(), aLocation.RefNr);
  if (!ok)
    throw EnxMainIndexTokenIndexCursorEngineException(
        DBIERR_KEYVIOL, Format("<[!Org!]> The word \"%s\" cannot be %s", nxUtf8(aToken), aAdd ? "inserted" : "deleted"));
}

}  // namespace korvi
