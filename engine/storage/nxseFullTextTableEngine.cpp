#include "engine/storage/nxseFullTextTableEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string nxReplaceClassNamePart(const std::string& aName, const std::string& aFrom, const std::string& aTo) {
  if (aFrom.empty()) return aName;
  std::string lower = LowerCase(aName), from = LowerCase(aFrom), out;
  std::size_t pos = 0;
  while (pos < aName.size()) {
    std::size_t hit = lower.find(from, pos);
    if (hit == std::string::npos) {
      out.append(aName, pos, std::string::npos);
      break;
    }
    out.append(aName, pos, hit - pos);
    out += aTo;
    pos = hit + from.size();
  }
  return out;
}

namespace {

// The registries of the table engine kinds: each maps a class name to its maker.
using TFulltextMakerFullTextTableEngine = std::unique_ptr<TnxBaseFulltextTableEngine> (*)(TnxFulltextDescriptor*, const TnxBlockAccessList&,
                                                                      TnxBaseTransaction*, TnxBaseIndicesEngine*);
using TFulltextIndexMaker = std::unique_ptr<TnxFulltextIndexTableEngine> (*)(TnxFulltextTableEngine*,
                                                                            TnxFulltextIndexDescriptor*,
                                                                            TnxBaseTransaction*);
using TExtractorMakerFullTextTableEngine = std::unique_ptr<TnxBaseTokenExtractorTableEngine> (*)(TnxFulltextIndexTableEngine*,
                                                                             TnxTokenExtractorHubTableEngine*,
                                                                             TnxBaseTokenExtractorDescriptor*);
using TFilterMakerFullTextTableEngine = std::unique_ptr<TnxBaseTokenFilterTableEngine> (*)(TnxFulltextIndexTableEngine*,
                                                                       TnxTokenFilterHubTableEngine*,
                                                                       TnxBaseTokenFilterDescriptor*);
using TTokenIndexMakerFullTextTableEngine = std::unique_ptr<TnxBaseTokenIndexTableEngine> (*)(TnxFulltextIndexTableEngine*,
                                                                          TnxTokenIndexHubTableEngine*,
                                                                          TnxBaseTokenIndexDescriptor*);
using THandlerMaker = std::unique_ptr<TnxBaseBitArrayStorageHandlerTableEngine> (*)(
    TnxBitArrayTokenIndexTableEngine*, TnxBaseBitArrayStorageHandlerDescriptor*);

TnxEngineRegistry<TFulltextMakerFullTextTableEngine>& FulltextRegistryFullTextTableEngine() {
  static TnxEngineRegistry<TFulltextMakerFullTextTableEngine> r;
  return r;
}
TnxEngineRegistry<TFulltextIndexMaker>& FulltextIndexRegistry() {
  static TnxEngineRegistry<TFulltextIndexMaker> r;
  return r;
}
TnxEngineRegistry<TExtractorMakerFullTextTableEngine>& ExtractorRegistryFullTextTableEngine() {
  static TnxEngineRegistry<TExtractorMakerFullTextTableEngine> r;
  return r;
}
TnxEngineRegistry<TFilterMakerFullTextTableEngine>& FilterRegistryFullTextTableEngine() {
  static TnxEngineRegistry<TFilterMakerFullTextTableEngine> r;
  return r;
}
TnxEngineRegistry<TTokenIndexMakerFullTextTableEngine>& TokenIndexRegistryFullTextTableEngine() {
  static TnxEngineRegistry<TTokenIndexMakerFullTextTableEngine> r;
  return r;
}
TnxEngineRegistry<THandlerMaker>& HandlerRegistry() {
  static TnxEngineRegistry<THandlerMaker> r;
  return r;
}

std::string TableEngineName(const TnxDictionaryItem* aDescriptor) {
  return nxReplaceClassNamePart(aDescriptor->ClassName(), "Descriptor", "TableEngine");
}

// The maker registered for the descriptor's class; 15503 with the kind's word when there is none.
template <class E, class Maker>
Maker FindMakerFullTextTableEngine(TnxEngineRegistry<Maker>& aRegistry, const TnxDictionaryItem* aDescriptor, const char* aKind) {
  nxRegisterFulltextTableEngines();
  std::string name = aDescriptor ? TableEngineName(aDescriptor) : std::string();
  const TnxClass* cls = nullptr;
  Maker m = nullptr;
  if (!aDescriptor || !aRegistry.Find(name, cls, m) || !m)
    throw E(DBIERR_NX_SUBENGINENOTSUPPORTED, std::string("Unknown ") + aKind + " engine: \"" + name + "\"");
  return m;
}

template <class T>
std::unique_ptr<TnxBaseTokenFilterTableEngine> MakeFilterFullTextTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                          TnxTokenFilterHubTableEngine* aHub,
                                                          TnxBaseTokenFilterDescriptor* aDescriptor) {
  return std::make_unique<T>(aParent, aHub, aDescriptor);
}
template <class T>
std::unique_ptr<TnxBaseTokenExtractorTableEngine> MakeExtractorFullTextTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                TnxTokenExtractorHubTableEngine* aHub,
                                                                TnxBaseTokenExtractorDescriptor* aDescriptor) {
  return std::make_unique<T>(aParent, aHub, aDescriptor);
}
template <class T>
std::unique_ptr<TnxBaseTokenIndexTableEngine> MakeTokenIndexFullTextTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                             TnxTokenIndexHubTableEngine* aHub,
                                                             TnxBaseTokenIndexDescriptor* aDescriptor) {
  return std::make_unique<T>(aParent, aHub, aDescriptor);
}

// A member engine at a position of a list, nullptr outside it.
template <class T>
T* MemberFullTextTableEngine(const std::vector<std::unique_ptr<T>>& aList, std::int32_t aIndex) {
  return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aList.size() ? aList[static_cast<std::size_t>(aIndex)].get()
                                                                          : nullptr;
}

// Frees the members of a hub from the first to the last.
template <class T>
void FreeForward(std::vector<std::unique_ptr<T>>& aList) {
  for (auto& m : aList) m.reset();
  aList.clear();
}

}  // namespace

void nxRegisterFulltextTableEngines() {
  static std::once_flag once;
  std::call_once(once, [] {
    FulltextRegistryFullTextTableEngine().Register(TnxFulltextTableEngine::StaticClass(),
                                [](TnxFulltextDescriptor* d, const TnxBlockAccessList& f, TnxBaseTransaction* t,
                                   TnxBaseIndicesEngine* m) -> std::unique_ptr<TnxBaseFulltextTableEngine> {
                                  return std::make_unique<TnxFulltextTableEngine>(d, f, t, m);
                                });
    FulltextIndexRegistry().Register(
        TnxFulltextIndexTableEngine::StaticClass(),
        [](TnxFulltextTableEngine* p, TnxFulltextIndexDescriptor* d, TnxBaseTransaction* t) {
          return std::make_unique<TnxFulltextIndexTableEngine>(p, d, t);
        });
    ExtractorRegistryFullTextTableEngine().Register(TnxTokenExtractorHubTableEngine::StaticClass(),
                                 &MakeExtractorFullTextTableEngine<TnxTokenExtractorHubTableEngine>);
    ExtractorRegistryFullTextTableEngine().Register(TnxFieldTokenExtractorTableEngine::StaticClass(),
                                 &MakeExtractorFullTextTableEngine<TnxFieldTokenExtractorTableEngine>);
    auto& f = FilterRegistryFullTextTableEngine();
    f.Register(TnxTokenFilterHubTableEngine::StaticClass(), &MakeFilterFullTextTableEngine<TnxTokenFilterHubTableEngine>);
    f.Register(TnxWideCharSeparatorTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxWideCharSeparatorTokenFilterTableEngine>);
    f.Register(TnxCategorySeparatorTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxCategorySeparatorTokenFilterTableEngine>);
    f.Register(TnxLowercaseLocaleMappingTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxLowercaseLocaleMappingTokenFilterTableEngine>);
    f.Register(TnxUppercaseLocaleMappingTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxUppercaseLocaleMappingTokenFilterTableEngine>);
    f.Register(TnxCustomLocaleMappingTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxCustomLocaleMappingTokenFilterTableEngine>);
    f.Register(TnxPreComposeFoldStringTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxPreComposeFoldStringTokenFilterTableEngine>);
    f.Register(TnxDecomposeFoldStringTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxDecomposeFoldStringTokenFilterTableEngine>);
    f.Register(TnxCustomFoldStringTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxCustomFoldStringTokenFilterTableEngine>);
    f.Register(TnxStringReplaceTokenFilterTableEngine::StaticClass(),
               &MakeFilterFullTextTableEngine<TnxStringReplaceTokenFilterTableEngine>);
    TokenIndexRegistryFullTextTableEngine().Register(TnxTokenIndexHubTableEngine::StaticClass(),
                                  &MakeTokenIndexFullTextTableEngine<TnxTokenIndexHubTableEngine>);
    TokenIndexRegistryFullTextTableEngine().Register(TnxBitArrayTokenIndexTableEngine::StaticClass(),
                                  &MakeTokenIndexFullTextTableEngine<TnxBitArrayTokenIndexTableEngine>);
    TokenIndexRegistryFullTextTableEngine().Register(TnxMainIndexTokenIndexTableEngine::StaticClass(),
                                  &MakeTokenIndexFullTextTableEngine<TnxMainIndexTokenIndexTableEngine>);
    HandlerRegistry().Register(
        TnxSimpleBitArrayStorageHandlerTableEngine::StaticClass(),
        [](TnxBitArrayTokenIndexTableEngine* p,
           TnxBaseBitArrayStorageHandlerDescriptor* d) -> std::unique_ptr<TnxBaseBitArrayStorageHandlerTableEngine> {
          return std::make_unique<TnxSimpleBitArrayStorageHandlerTableEngine>(p, d);
        });
  });
}

// ---- Full-text table engine ---------------------------------------------------------------------

std::unique_ptr<TnxBaseFulltextTableEngine> TnxBaseFulltextTableEngine::CreateFor(
    TnxFulltextDescriptor* aDescriptor, const TnxBlockAccessList& aFiles, TnxBaseTransaction* aTrans,
    TnxBaseIndicesEngine* aMainIndicesEngine) {
  TFulltextMakerFullTextTableEngine m = FindMakerFullTextTableEngine<EnxBaseFulltextTableEngineException>(FulltextRegistryFullTextTableEngine(), aDescriptor, "Fulltext");
  return m(aDescriptor, aFiles, aTrans, aMainIndicesEngine);
}

std::unique_ptr<TnxBaseFulltextTableEngine> TnxBaseFulltextTableEngine::CreateFor(
    TnxBaseTableDescriptor* aTableDescriptor, const TnxBlockAccessList& aFiles, TnxBaseTransaction* aTrans,
    TnxBaseIndicesEngine* aMainIndicesEngine) {
  TnxFulltextDescriptor* d = aTableDescriptor ? nxFindFulltextDescriptor(aTableDescriptor) : nullptr;
  if (!d) return nullptr;
  return CreateFor(d, aFiles, aTrans, aMainIndicesEngine);
}

TnxFulltextTableEngine::TnxFulltextTableEngine(TnxFulltextDescriptor* aDescriptor, const TnxBlockAccessList& aFiles,
                                               TnxBaseTransaction* aTrans, TnxBaseIndicesEngine* aMainIndicesEngine)
    : ftteFulltextDescriptor(aDescriptor), ftteFiles(aFiles), ftteMainIndicesEngine(aMainIndicesEngine) {
  ftteIndicesEngine =
      TnxBaseIndicesEngine::CreateEngine(aDescriptor->IndicesDescriptor(), aFiles, false, aTrans, nullptr);
  ftteBlobEngine = TnxBaseBlobEngine::CreateEngine(aDescriptor->BlobDescriptor(), aFiles, aTrans);
  try {
    for (std::int32_t i = 0; i < aDescriptor->FulltextIndexCount(); ++i) {
      TnxFulltextIndexDescriptor* fi = aDescriptor->FulltextIndex(i);
      TFulltextIndexMaker m =
          FindMakerFullTextTableEngine<EnxFulltextIndexTableEngineException>(FulltextIndexRegistry(), fi, "FulltextIndex");
      ftteFulltextIndices.push_back(m(this, fi, aTrans));
    }
  } catch (...) {
    while (!ftteFulltextIndices.empty()) ftteFulltextIndices.pop_back();
    throw;
  }
}

TnxFulltextTableEngine::~TnxFulltextTableEngine() {
  // The index engines point into the storage engines: they go first, the last one first.
  while (!ftteFulltextIndices.empty()) ftteFulltextIndices.pop_back();
  ftteIndicesEngine.reset();
  ftteBlobEngine.reset();
}

TnxFulltextIndexTableEngine* TnxFulltextTableEngine::FulltextIndex(std::int32_t aIndex) const {
  return MemberFullTextTableEngine(ftteFulltextIndices, aIndex);
}

TnxBaseTableDescriptor* TnxFulltextTableEngine::TableDescriptor() const {
  return ftteFulltextDescriptor ? ftteFulltextDescriptor->FindParent<TnxBaseTableDescriptor>() : nullptr;
}

// ---- Full-text index -----------------------------------------------------------------------------

TnxFulltextIndexTableEngine::TnxFulltextIndexTableEngine(TnxFulltextTableEngine* aParent,
                                                         TnxFulltextIndexDescriptor* aDescriptor,
                                                         TnxBaseTransaction* aTrans)
    : fiteParentFulltextTableEngine(aParent), fiteFulltextIndexDescriptor(aDescriptor) {
  (void)aTrans;
  fiteTokenExtractorHub = std::make_unique<TnxTokenExtractorHubTableEngine>(this, nullptr, aDescriptor->TokenExtractorHub());
  fiteTokenFilterHub = std::make_unique<TnxTokenFilterHubTableEngine>(this, nullptr, aDescriptor->TokenFilterHub());
  fiteTokenIndexHub = std::make_unique<TnxTokenIndexHubTableEngine>(this, nullptr, aDescriptor->TokenIndexHub());
}

TnxFulltextIndexTableEngine::~TnxFulltextIndexTableEngine() {
  fiteTokenExtractorHub.reset();
  fiteTokenFilterHub.reset();
  fiteTokenIndexHub.reset();
}

TnxBaseTokenExtractorTableEngine* TnxFulltextIndexTableEngine::fiteGetTokenExtractor(std::int32_t aIndex) const {
  if (aIndex == -1) return fiteTokenExtractorHub.get();
  return fiteTokenExtractorHub ? fiteTokenExtractorHub->tehteGetTokenExtractor(aIndex) : nullptr;
}
TnxBaseTokenFilterTableEngine* TnxFulltextIndexTableEngine::fiteGetTokenFilter(std::int32_t aIndex) const {
  if (aIndex == -1) return fiteTokenFilterHub.get();
  return fiteTokenFilterHub ? fiteTokenFilterHub->tfhteGetTokenFilter(aIndex) : nullptr;
}
TnxBaseTokenIndexTableEngine* TnxFulltextIndexTableEngine::fiteGetTokenIndex(std::int32_t aIndex) const {
  if (aIndex == -1) return fiteTokenIndexHub.get();
  return fiteTokenIndexHub ? fiteTokenIndexHub->tihteGetTokenIndex(aIndex) : nullptr;
}
std::int32_t TnxFulltextIndexTableEngine::TokenExtractorCount() const {
  return fiteTokenExtractorHub ? fiteTokenExtractorHub->TokenExtractorCount() : 0;
}
std::int32_t TnxFulltextIndexTableEngine::TokenFilterCount() const {
  return fiteTokenFilterHub ? fiteTokenFilterHub->TokenFilterCount() : 0;
}
std::int32_t TnxFulltextIndexTableEngine::TokenIndexCount() const {
  return fiteTokenIndexHub ? fiteTokenIndexHub->TokenIndexCount() : 0;
}

// ---- Filters ---------------------------------------------------------------------------------------

void TnxFulltextTableEngine::Rollback(TnxBaseTransaction* aTrans) {
  if (ftteBlobEngine) ftteBlobEngine->Rollback(aTrans);
}

std::unique_ptr<TnxBaseTokenFilterTableEngine> TnxBaseTokenFilterTableEngine::CreateFor(
    TnxFulltextIndexTableEngine* aParent, TnxTokenFilterHubTableEngine* aParentHub,
    TnxBaseTokenFilterDescriptor* aDescriptor) {
  TFilterMakerFullTextTableEngine m = FindMakerFullTextTableEngine<EnxBaseTokenFilterTableEngineException>(FilterRegistryFullTextTableEngine(), aDescriptor, "TokenFilter");
  return m(aParent, aParentHub, aDescriptor);
}

TnxTokenFilterHubTableEngine::TnxTokenFilterHubTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                           TnxTokenFilterHubTableEngine* aParentHub,
                                                           TnxBaseTokenFilterDescriptor* aDescriptor)
    : TnxBaseTokenFilterTableEngine(aParent, aParentHub, aDescriptor),
      tfhteTokenFilterHubDescriptor(dynamic_cast<TnxTokenFilterHubDescriptor*>(aDescriptor)) {
  if (!tfhteTokenFilterHubDescriptor) return;
  for (std::int32_t i = 0; i < tfhteTokenFilterHubDescriptor->TokenFilterCount(); ++i)
    tfhteTokenFilters.push_back(CreateFor(aParent, this, tfhteTokenFilterHubDescriptor->tfhdGetTokenFilter(i)));
}

TnxTokenFilterHubTableEngine::~TnxTokenFilterHubTableEngine() { FreeForward(tfhteTokenFilters); }

TnxBaseTokenFilterTableEngine* TnxTokenFilterHubTableEngine::tfhteGetTokenFilter(std::int32_t aIndex) const {
  return MemberFullTextTableEngine(tfhteTokenFilters, aIndex);
}

// ---- Extractors ------------------------------------------------------------------------------------

std::unique_ptr<TnxBaseTokenExtractorTableEngine> TnxBaseTokenExtractorTableEngine::CreateFor(
    TnxFulltextIndexTableEngine* aParent, TnxTokenExtractorHubTableEngine* aParentHub,
    TnxBaseTokenExtractorDescriptor* aDescriptor) {
  TExtractorMakerFullTextTableEngine m =
      FindMakerFullTextTableEngine<EnxBaseTokenExtractorTableEngineException>(ExtractorRegistryFullTextTableEngine(), aDescriptor, "TokenExtractor");
  return m(aParent, aParentHub, aDescriptor);
}

TnxBaseTokenExtractorTableEngine::TnxBaseTokenExtractorTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                   TnxTokenExtractorHubTableEngine* aParentHub,
                                                                   TnxBaseTokenExtractorDescriptor* aDescriptor)
    : TnxBaseTokenSourceTableEngine(aParent), bteteParentTokenExtractorHubTableEngine(aParentHub),
      bteteTokenExtractorDescriptor(aDescriptor) {
  if (aDescriptor && aDescriptor->TokenFilterHub() && aDescriptor->TokenFilterCount() > 0)
    bteteTokenFilterHub = std::make_unique<TnxTokenFilterHubTableEngine>(aParent, nullptr, aDescriptor->TokenFilterHub());
}

TnxBaseTokenExtractorTableEngine::~TnxBaseTokenExtractorTableEngine() = default;

TnxBaseTokenFilterTableEngine* TnxBaseTokenExtractorTableEngine::bteteGetTokenFilter(std::int32_t aIndex) const {
  if (!bteteTokenFilterHub) return nullptr;
  return aIndex == -1 ? bteteTokenFilterHub.get() : bteteTokenFilterHub->tfhteGetTokenFilter(aIndex);
}

std::int32_t TnxBaseTokenExtractorTableEngine::TokenFilterCount() const {
  return bteteTokenFilterHub ? bteteTokenFilterHub->TokenFilterCount() : 0;
}

TnxTokenExtractorHubTableEngine::TnxTokenExtractorHubTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                 TnxTokenExtractorHubTableEngine* aParentHub,
                                                                 TnxBaseTokenExtractorDescriptor* aDescriptor)
    : TnxBaseTokenExtractorTableEngine(aParent, aParentHub, aDescriptor),
      tehteTokenExtractorHubDescriptor(dynamic_cast<TnxTokenExtractorHubDescriptor*>(aDescriptor)) {
  if (!tehteTokenExtractorHubDescriptor) return;
  for (std::int32_t i = 0; i < tehteTokenExtractorHubDescriptor->TokenExtractorCount(); ++i)
    tehteTokenExtractors.push_back(
        CreateFor(aParent, this, tehteTokenExtractorHubDescriptor->tehdGetTokenExtractor(i)));
}

TnxTokenExtractorHubTableEngine::~TnxTokenExtractorHubTableEngine() { FreeForward(tehteTokenExtractors); }

TnxBaseTokenExtractorTableEngine* TnxTokenExtractorHubTableEngine::tehteGetTokenExtractor(std::int32_t aIndex) const {
  return MemberFullTextTableEngine(tehteTokenExtractors, aIndex);
}

TnxFieldTokenExtractorTableEngine::TnxFieldTokenExtractorTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                     TnxTokenExtractorHubTableEngine* aParentHub,
                                                                     TnxBaseTokenExtractorDescriptor* aDescriptor)
    : TnxBaseTokenExtractorTableEngine(aParent, aParentHub, aDescriptor),
      fteteFieldTokenExtractorDescriptor(dynamic_cast<TnxFieldTokenExtractorDescriptor*>(aDescriptor)) {}

// ---- Token indices ---------------------------------------------------------------------------------

std::unique_ptr<TnxBaseTokenIndexTableEngine> TnxBaseTokenIndexTableEngine::CreateFor(
    TnxFulltextIndexTableEngine* aParent, TnxTokenIndexHubTableEngine* aParentHub,
    TnxBaseTokenIndexDescriptor* aDescriptor) {
  TTokenIndexMakerFullTextTableEngine m =
      FindMakerFullTextTableEngine<EnxBaseTokenIndexTableEngineException>(TokenIndexRegistryFullTextTableEngine(), aDescriptor, "TokenIndex");
  return m(aParent, aParentHub, aDescriptor);
}

TnxBaseTokenIndexTableEngine::TnxBaseTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                           TnxTokenIndexHubTableEngine* aParentHub,
                                                           TnxBaseTokenIndexDescriptor* aDescriptor)
    : btiteParentFulltextIndexTableEngine(aParent), btiteParentTokenIndexHubTableEngine(aParentHub),
      btiteTokenIndexDescriptor(aDescriptor) {
  if (aDescriptor && aDescriptor->TokenFilterHub() && aDescriptor->TokenFilterCount() > 0)
    btiteTokenFilterHub = std::make_unique<TnxTokenFilterHubTableEngine>(aParent, nullptr, aDescriptor->TokenFilterHub());
}

TnxBaseTokenIndexTableEngine::~TnxBaseTokenIndexTableEngine() = default;

TnxBaseTokenFilterTableEngine* TnxBaseTokenIndexTableEngine::btiteGetTokenFilter(std::int32_t aIndex) const {
  if (!btiteTokenFilterHub) return nullptr;
  return aIndex == -1 ? btiteTokenFilterHub.get() : btiteTokenFilterHub->tfhteGetTokenFilter(aIndex);
}

std::int32_t TnxBaseTokenIndexTableEngine::TokenFilterCount() const {
  return btiteTokenFilterHub ? btiteTokenFilterHub->TokenFilterCount() : 0;
}

TnxTokenIndexHubTableEngine::TnxTokenIndexHubTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                         TnxTokenIndexHubTableEngine* aParentHub,
                                                         TnxBaseTokenIndexDescriptor* aDescriptor)
    : TnxBaseTokenIndexTableEngine(aParent, aParentHub, aDescriptor),
      tihteTokenIndexHubDescriptor(dynamic_cast<TnxTokenIndexHubDescriptor*>(aDescriptor)) {
  if (!tihteTokenIndexHubDescriptor) return;
  for (std::int32_t i = 0; i < tihteTokenIndexHubDescriptor->TokenIndexCount(); ++i)
    tihteTokenIndexs.push_back(CreateFor(aParent, this, tihteTokenIndexHubDescriptor->tihdGetTokenIndex(i)));
}

TnxTokenIndexHubTableEngine::~TnxTokenIndexHubTableEngine() { FreeForward(tihteTokenIndexs); }

TnxBaseTokenIndexTableEngine* TnxTokenIndexHubTableEngine::tihteGetTokenIndex(std::int32_t aIndex) const {
  return MemberFullTextTableEngine(tihteTokenIndexs, aIndex);
}

namespace {

// The index engine of an indices engine that serves the index descriptor (by its number).
TnxBaseIndexEngine* IndexByDescriptor(TnxBaseIndicesEngine* aIndices, TnxIndexDescriptor* aIndex) {
  if (!aIndices || !aIndex) return nullptr;
  std::int32_t n = aIndex->Number();
  if (n < 0 || n >= aIndices->IndexCount()) return nullptr;
  return aIndices->Index(n);
}

}  // namespace

TnxBitArrayTokenIndexTableEngine::TnxBitArrayTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                   TnxTokenIndexHubTableEngine* aParentHub,
                                                                   TnxBaseTokenIndexDescriptor* aDescriptor)
    : TnxBaseTokenIndexTableEngine(aParent, aParentHub, aDescriptor),
      batiteBitArrayTokenIndexDescriptor(dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(aDescriptor)) {
  if (!batiteBitArrayTokenIndexDescriptor) return;
  if (TnxBaseBitArrayStorageHandlerDescriptor* h = batiteBitArrayTokenIndexDescriptor->BitArrayStorageHandler())
    batiteBitArrayStorageHandlerTableEngine = TnxBaseBitArrayStorageHandlerTableEngine::CreateFor(this, h);
  TnxBaseIndicesEngine* indices = aParent->ParentFulltextTableEngine()->IndicesEngine();
  batiteIndexEngine = IndexByDescriptor(indices, batiteBitArrayTokenIndexDescriptor->IndexDescriptor());
  batiteReverseIndexEngine = IndexByDescriptor(indices, batiteBitArrayTokenIndexDescriptor->ReverseIndexDescriptor());
}

TnxBitArrayTokenIndexTableEngine::~TnxBitArrayTokenIndexTableEngine() = default;

TnxMainIndexTokenIndexTableEngine::TnxMainIndexTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent,
                                                                     TnxTokenIndexHubTableEngine* aParentHub,
                                                                     TnxBaseTokenIndexDescriptor* aDescriptor)
    : TnxBaseTokenIndexTableEngine(aParent, aParentHub, aDescriptor),
      mititeMainIndexTokenIndexDescriptor(dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(aDescriptor)) {
  if (!mititeMainIndexTokenIndexDescriptor) return;
  TnxBaseIndicesEngine* main = aParent->ParentFulltextTableEngine()->MainIndicesEngine();
  std::int32_t n = mititeMainIndexTokenIndexDescriptor->MainIndexNumber();
  if (main && n >= 0 && n < main->IndexCount()) mititeMainIndexEngine = main->Index(n);
}

// ---- Storage handlers -----------------------------------------------------------------------------

std::unique_ptr<TnxBaseBitArrayStorageHandlerTableEngine> TnxBaseBitArrayStorageHandlerTableEngine::CreateFor(
    TnxBitArrayTokenIndexTableEngine* aParent, TnxBaseBitArrayStorageHandlerDescriptor* aDescriptor) {
  THandlerMaker m = FindMakerFullTextTableEngine<EnxBaseBitArrayStorageHandlerTableEngineException>(HandlerRegistry(), aDescriptor,
                                                                                  "BitArrayStorageHandler");
  return m(aParent, aDescriptor);
}

std::int64_t TnxCountStream::Write(const void* aBuffer, std::int64_t aCount) {
  const auto* p = static_cast<const std::uint8_t*>(aBuffer);
  std::int64_t taken = 0;
  while (taken < aCount && csFilled < 4) {
    csCount |= static_cast<std::uint32_t>(p[taken]) << (8 * csFilled);
    ++csFilled;
    ++taken;
  }
  return aCount;
}

std::int64_t TnxCurrentByteStream::Write(const void* aBuffer, std::int64_t aCount) {
  if (aCount > 0 && cbsFilled == 0) {
    cbsCurrentByte = *static_cast<const std::uint8_t*>(aBuffer);
    cbsFilled = 1;
  }
  return aCount;
}

namespace {

[[noreturn]] void BitArrayViolation(const std::string& aWhy) {
  throw EnxSimpleBitArrayStorageHandlerTableEngineException(DBIERR_KEYVIOL,
                                                            "<[!Org!]> The bit array is inconsistent: " + aWhy);
}

// Zero bytes to grow a bitmap with, enough for the highest bit of a segment.
const std::vector<std::uint8_t>& ZeroBytes() {
  static const std::vector<std::uint8_t> z(nxMaxBitArrayBit / 8 + 1, 0);
  return z;
}

// Runs a step on the BLOB engine; any failure of it but a time-out becomes a key violation of the
// bit array.
template <class F>
auto Guarded(F&& aStep) -> decltype(aStep()) {
  try {
    return aStep();
  } catch (const EnxSimpleBitArrayStorageHandlerTableEngineException&) {
    throw;
  } catch (const EnxBaseException& e) {
    // A deadline or a cancel says nothing about the bit array: it stays what it is.
    if (e.ErrorCode() == DBIERR_NX_TIMEOUT) throw;
    BitArrayViolation(e.ErrorString().empty() ? std::string(e.what()) : e.ErrorString());
  }
}

}  // namespace

TnxSimpleBitArrayStorageHandlerTableEngine::TnxSimpleBitArrayStorageHandlerTableEngine(
    TnxBitArrayTokenIndexTableEngine* aParent, TnxBaseBitArrayStorageHandlerDescriptor* aDescriptor)
    : TnxBaseBitArrayStorageHandlerTableEngine(aParent, aDescriptor),
      sbashBlobEngine(aParent->ParentFulltextIndexTableEngine()->ParentFulltextTableEngine()->BlobEngine()) {
  if (!sbashBlobEngine)
    throw EnxSimpleBitArrayStorageHandlerTableEngineException(
        DBIERR_INVALIDDESC, std::string("The full-text descriptor has no BLOB storage for its bit arrays"));
}

std::uint32_t TnxSimpleBitArrayStorageHandlerTableEngine::Length(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  std::uint32_t len = 0;
  TnxErrorCode c = sbashBlobEngine->GetBlobLength(aTrans, aBlobNr, nullptr, len);
  if (c != 0) BitArrayViolation(Format("its length cannot be read (%d)", c));
  return len;
}

std::uint32_t TnxSimpleBitArrayStorageHandlerTableEngine::ReadCount(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  TnxCountStream s;
  TnxErrorCode c = sbashBlobEngine->Read(aTrans, aBlobNr, 0, 4, nullptr, s);
  if (c != 0) BitArrayViolation(Format("its count cannot be read (%d)", c));
  if (!s.Complete()) BitArrayViolation("it is shorter than its count");
  return s.csCount;
}

std::uint8_t TnxSimpleBitArrayStorageHandlerTableEngine::ReadByte(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                                                  std::uint32_t aOffset) {
  TnxCurrentByteStream s;
  TnxErrorCode c = sbashBlobEngine->Read(aTrans, aBlobNr, aOffset, 1, nullptr, s);
  if (c != 0) BitArrayViolation(Format("a byte of its bitmap cannot be read (%d)", c));
  if (!s.Complete()) BitArrayViolation("its bitmap is shorter than its length");
  return s.cbsCurrentByte;
}

void TnxSimpleBitArrayStorageHandlerTableEngine::WriteCount(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                                            std::uint32_t aCount) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(aCount >> (8 * i));
  sbashBlobEngine->Write(aTrans, aBlobNr, 0, 4, b);
}

std::int64_t TnxSimpleBitArrayStorageHandlerTableEngine::CreateNew(TnxBaseTransaction* aTrans, std::uint32_t aBit) {
  if (aBit > nxMaxBitArrayBit) BitArrayViolation(Format("bit %d lies beyond a segment", static_cast<std::int64_t>(aBit)));
  std::int64_t blob = 0;
  Guarded([&] { sbashBlobEngine->AddBlob(aTrans, blob); });
  try {
    Guarded([&] {
      WriteCount(aTrans, blob, 1);
      std::uint32_t at = aBit / 8;
      if (at > 0) sbashBlobEngine->Write(aTrans, blob, 4, at, ZeroBytes().data());
      std::uint8_t b = static_cast<std::uint8_t>(1u << (aBit % 8));
      sbashBlobEngine->Write(aTrans, blob, 4 + at, 1, &b);
    });
  } catch (...) {
    try {
      sbashBlobEngine->DeleteBlob(aTrans, blob);
    } catch (const EnxBaseException&) {
      // The first error is the one to report; the transaction is rolled back anyway.
    }
    throw;
  }
  return blob;
}

void TnxSimpleBitArrayStorageHandlerTableEngine::SetBit(TnxBaseTransaction* aTrans, std::uint32_t aBit,
                                                        std::int64_t aBlobNr) {
  if (aBit > nxMaxBitArrayBit) BitArrayViolation(Format("bit %d lies beyond a segment", static_cast<std::int64_t>(aBit)));
  Guarded([&] {
    std::uint32_t len = Length(aTrans, aBlobNr);
    if (len < 4) BitArrayViolation("it has no count");
    std::uint32_t at = 4 + aBit / 8;
    std::uint8_t b = 0;
    if (at < len)
      b = ReadByte(aTrans, aBlobNr, at);
    else
      sbashBlobEngine->Write(aTrans, aBlobNr, len, at - len, ZeroBytes().data());
    std::uint8_t mask = static_cast<std::uint8_t>(1u << (aBit % 8));
    if (b & mask) BitArrayViolation(Format("bit %d is set already", static_cast<std::int64_t>(aBit)));
    b = static_cast<std::uint8_t>(b | mask);
    sbashBlobEngine->Write(aTrans, aBlobNr, at, 1, &b);
    std::uint32_t count = ReadCount(aTrans, aBlobNr);
    // A count cannot exceed the bits the bitmap can hold.
    if (count >= (std::max(len, at + 1) - 4) * 8) BitArrayViolation("its count does not match its bitmap");
    WriteCount(aTrans, aBlobNr, count + 1);
  });
}

bool TnxSimpleBitArrayStorageHandlerTableEngine::ClearBit(TnxBaseTransaction* aTrans, std::uint32_t aBit,
                                                          std::int64_t aBlobNr) {
  return Guarded([&]() -> bool {
    std::uint32_t len = Length(aTrans, aBlobNr);
    std::uint64_t at = 4 + static_cast<std::uint64_t>(aBit / 8);
    if (at >= len) BitArrayViolation(Format("bit %d lies beyond its bitmap", static_cast<std::int64_t>(aBit)));
    std::uint32_t count = ReadCount(aTrans, aBlobNr);
    std::uint8_t b = ReadByte(aTrans, aBlobNr, static_cast<std::uint32_t>(at));
    std::uint8_t mask = static_cast<std::uint8_t>(1u << (aBit % 8));
    if (!(b & mask)) BitArrayViolation(Format("bit %d is not set", static_cast<std::int64_t>(aBit)));
    if (count == 0) BitArrayViolation("its count does not match its bitmap");
    if (count == 1) {
      sbashBlobEngine->DeleteBlob(aTrans, aBlobNr);
      return true;
    }
    WriteCount(aTrans, aBlobNr, count - 1);
    b = static_cast<std::uint8_t>(b & ~mask);
    sbashBlobEngine->Write(aTrans, aBlobNr, static_cast<std::uint32_t>(at), 1, &b);
    return false;
  });
}

}  // namespace korvi
