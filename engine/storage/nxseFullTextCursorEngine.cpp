#include "engine/storage/nxseFullTextCursorEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/storage/nxseFullTextMaintenance.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/SysUtils.h"

namespace korvi {

Ref<InxToken> nxCreateToken(const TnxWideString& aToken, std::int32_t aDistance, std::int16_t aField) {
  return Ref<InxToken>(new TnxToken(aToken, aDistance, aField));
}

namespace {

using TFilterMaker = std::unique_ptr<TnxBaseTokenFilterCursorEngine> (*)(TnxFulltextIndexCursorEngine*,
                                                                        TnxTokenFilterHubCursorEngine*,
                                                                        TnxBaseTokenFilterTableEngine*,
                                                                        TnxBaseTokenSourceCursorEngine*);
using TExtractorMaker = std::unique_ptr<TnxBaseTokenExtractorCursorEngine> (*)(TnxFulltextIndexCursorEngine*,
                                                                              TnxTokenExtractorHubCursorEngine*,
                                                                              TnxBaseTokenExtractorTableEngine*);
using TFulltextMaker = std::unique_ptr<TnxBaseFulltextCursorEngine> (*)(TnxBaseFulltextTableEngine*, InxMapperCursor*);

TnxEngineRegistry<TFilterMaker>& FilterRegistry() {
  static TnxEngineRegistry<TFilterMaker> r;
  return r;
}
TnxEngineRegistry<TExtractorMaker>& ExtractorRegistry() {
  static TnxEngineRegistry<TExtractorMaker> r;
  return r;
}
TnxEngineRegistry<TFulltextMaker>& FulltextRegistry() {
  static TnxEngineRegistry<TFulltextMaker> r;
  return r;
}

template <class E, class Maker>
Maker FindMaker(TnxEngineRegistry<Maker>& aRegistry, const TnxObject* aTableEngine, const char* aKind) {
  nxRegisterFulltextCursorEngines();
  std::string name =
      aTableEngine ? nxReplaceClassNamePart(aTableEngine->ClassName(), "TableEngine", "CursorEngine") : std::string();
  const TnxClass* cls = nullptr;
  Maker m = nullptr;
  if (!aTableEngine || !aRegistry.Find(name, cls, m) || !m)
    throw E(DBIERR_NX_SUBENGINENOTSUPPORTED, std::string("Unknown ") + aKind + " engine: \"" + name + "\"");
  return m;
}

template <class T>
std::unique_ptr<TnxBaseTokenFilterCursorEngine> MakeFilter(TnxFulltextIndexCursorEngine* aParent,
                                                           TnxTokenFilterHubCursorEngine* aHub,
                                                           TnxBaseTokenFilterTableEngine* aTableEngine,
                                                           TnxBaseTokenSourceCursorEngine* aSource) {
  return std::make_unique<T>(aParent, aHub, aTableEngine, aSource);
}
template <class T>
std::unique_ptr<TnxBaseTokenExtractorCursorEngine> MakeExtractor(TnxFulltextIndexCursorEngine* aParent,
                                                                 TnxTokenExtractorHubCursorEngine* aHub,
                                                                 TnxBaseTokenExtractorTableEngine* aTableEngine) {
  return std::make_unique<T>(aParent, aHub, aTableEngine);
}

template <class T>
T* Member(const std::vector<std::unique_ptr<T>>& aList, std::int32_t aIndex) {
  return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aList.size() ? aList[static_cast<std::size_t>(aIndex)].get()
                                                                          : nullptr;
}

// The used locale of a full-text item, 0 without one.
std::uint32_t LocaleOf(TnxDictionaryItem* aItem) {
  auto* l = dynamic_cast<TnxLocalizedDictionaryItem*>(aItem);
  TnxLocaleDescriptor* d = l ? l->UsedLocaleDescriptor() : nullptr;
  return d ? d->Locale() : 0;
}

}  // namespace

void nxRegisterFulltextCursorEngines() {
  static std::once_flag once;
  std::call_once(once, [] {
    FulltextRegistry().Register(
        TnxFulltextCursorEngine::StaticClass(),
        [](TnxBaseFulltextTableEngine* t, InxMapperCursor* c) -> std::unique_ptr<TnxBaseFulltextCursorEngine> {
          auto* ft = dynamic_cast<TnxFulltextTableEngine*>(t);
          if (!ft) throw EnxBaseFulltextCursorEngineException(DBIERR_INVALIDPARAM, std::string("Not a full-text table engine"));
          return std::make_unique<TnxFulltextCursorEngine>(ft, c);
        });
    ExtractorRegistry().Register(TnxTokenExtractorHubCursorEngine::StaticClass(),
                                 &MakeExtractor<TnxTokenExtractorHubCursorEngine>);
    ExtractorRegistry().Register(TnxFieldTokenExtractorCursorEngine::StaticClass(),
                                 &MakeExtractor<TnxFieldTokenExtractorCursorEngine>);
    auto& f = FilterRegistry();
    f.Register(TnxTokenFilterHubCursorEngine::StaticClass(), &MakeFilter<TnxTokenFilterHubCursorEngine>);
    f.Register(TnxWideCharSeparatorTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxWideCharSeparatorTokenFilterCursorEngine>);
    f.Register(TnxCategorySeparatorTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxCategorySeparatorTokenFilterCursorEngine>);
    f.Register(TnxLowercaseLocaleMappingTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxLowercaseLocaleMappingTokenFilterCursorEngine>);
    f.Register(TnxUppercaseLocaleMappingTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxUppercaseLocaleMappingTokenFilterCursorEngine>);
    f.Register(TnxCustomLocaleMappingTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxCustomLocaleMappingTokenFilterCursorEngine>);
    f.Register(TnxPreComposeFoldStringTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxPreComposeFoldStringTokenFilterCursorEngine>);
    f.Register(TnxDecomposeFoldStringTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxDecomposeFoldStringTokenFilterCursorEngine>);
    f.Register(TnxCustomFoldStringTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxCustomFoldStringTokenFilterCursorEngine>);
    f.Register(TnxStringReplaceTokenFilterCursorEngine::StaticClass(),
               &MakeFilter<TnxStringReplaceTokenFilterCursorEngine>);
  });
  nxRegisterFulltextTokenIndexCursorEngines();
}

// ---- Filters ---------------------------------------------------------------------------------------

std::unique_ptr<TnxBaseTokenFilterCursorEngine> TnxBaseTokenFilterCursorEngine::CreateFor(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource) {
  TFilterMaker m = FindMaker<EnxBaseTokenFilterCursorEngineException>(FilterRegistry(), aTableEngine, "TokenFilter");
  return m(aParent, aParentHub, aTableEngine, aSource);
}

TnxTokenFilterHubCursorEngine::TnxTokenFilterHubCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                             TnxTokenFilterHubCursorEngine* aParentHub,
                                                             TnxBaseTokenFilterTableEngine* aTableEngine,
                                                             TnxBaseTokenSourceCursorEngine* aSource)
    : TnxBaseTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource),
      tfhceTokenFilterHubTableEngine(dynamic_cast<TnxTokenFilterHubTableEngine*>(aTableEngine)),
      tfhceTokenSource(aSource) {
  if (!tfhceTokenFilterHubTableEngine) return;
  for (std::int32_t i = 0; i < tfhceTokenFilterHubTableEngine->TokenFilterCount(); ++i) {
    tfhceTokenFilters.push_back(
        CreateFor(aParent, this, tfhceTokenFilterHubTableEngine->tfhteGetTokenFilter(i), tfhceTokenSource));
    tfhceTokenSource = tfhceTokenFilters.back().get();
  }
}

TnxTokenFilterHubCursorEngine::~TnxTokenFilterHubCursorEngine() {
  for (auto& m : tfhceTokenFilters) m.reset();
}

void TnxTokenFilterHubCursorEngine::Reset() {
  if (tfhceTokenSource) tfhceTokenSource->Reset();
}

Ref<InxToken> TnxTokenFilterHubCursorEngine::NextToken() {
  return tfhceTokenSource ? tfhceTokenSource->NextToken() : nullptr;
}

TnxBaseTokenFilterCursorEngine* TnxTokenFilterHubCursorEngine::tfhceGetTokenFilter(std::int32_t aIndex) const {
  return Member(tfhceTokenFilters, aIndex);
}

TnxBaseSeparatorTokenFilterCursorEngine::TnxBaseSeparatorTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxBaseTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  if (auto* d = dynamic_cast<TnxBaseSeparatorTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor()))
    bstfceSeparatorDistance = d->SeparatorDistance();
}

void TnxBaseSeparatorTokenFilterCursorEngine::Reset() {
  bstfceInputToken = nullptr;
  bstfceInputPos = 0;
  TnxBaseTokenFilterCursorEngine::Reset();
}

Ref<InxToken> TnxBaseSeparatorTokenFilterCursorEngine::NextToken() {
  for (;;) {
    if (!bstfceInputToken) {
      bstfceInputToken = SourceToken();
      if (!bstfceInputToken) return nullptr;
      bstfceInputPos = 0;
      bstfceNextDistance = bstfceInputToken->GetDistance();
    }
    const TnxWideString& w = bstfceInputToken->GetToken();
    const auto len = static_cast<std::int32_t>(w.size());
    std::int32_t p = bstfceInputPos;
    while (p < len && IsSeparator(w[static_cast<std::size_t>(p)])) ++p;
    if (p > bstfceInputPos) bstfceNextDistance = std::max(bstfceNextDistance, bstfceSeparatorDistance);
    std::int32_t start = p;
    while (p < len && !IsSeparator(w[static_cast<std::size_t>(p)])) ++p;
    bstfceInputPos = p;
    if (start == 0 && p == len) {
      // No separator at all: the very same token goes on.
      Ref<InxToken> t = bstfceInputToken;
      bstfceInputToken = nullptr;
      return t;
    }
    Ref<InxToken> out;
    if (p > start)
      out = nxCreateToken(TnxWideString(w.begin() + start, w.begin() + p), bstfceNextDistance,
                          bstfceInputToken->GetField());
    if (p >= len)
      bstfceInputToken = nullptr;
    else
      bstfceNextDistance = 1;
    if (out) return out;
  }
}

TnxWideCharSeparatorTokenFilterCursorEngine::TnxWideCharSeparatorTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxBaseSeparatorTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  if (auto* d = dynamic_cast<TnxWideCharSeparatorTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor()))
    wcstfceSeparatorChar = d->SeparatorChar();
}

TnxCategorySeparatorTokenFilterCursorEngine::TnxCategorySeparatorTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxBaseSeparatorTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  if (auto* d = dynamic_cast<TnxCategorySeparatorTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor()))
    cstfceSeparatorCategories = d->SeparatorCategories();
}

Ref<InxToken> TnxTransformerTokenFilterCursorEngine::NextToken() {
  Ref<InxToken> t = SourceToken();
  if (!t || !ttfceTransformer) return t;
  TnxWideString w;
  ttfceTransformer->Transform(t->GetToken(), w);
  return nxCreateToken(w, t->GetDistance(), t->GetField());
}

TnxBaseLocaleMappingTokenFilterCursorEngine::TnxBaseLocaleMappingTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxTransformerTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  auto* d = dynamic_cast<TnxBaseLocaleMappingTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor());
  if (d) ttfceTransformer = Ref<InxWideStringTransformer>(new TnxWideStringLocaleMappingTransformer(LocaleOf(d), d->Flags()));
}

TnxBaseFoldStringTokenFilterCursorEngine::TnxBaseFoldStringTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxTransformerTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  auto* d = dynamic_cast<TnxBaseFoldStringTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor());
  if (d) ttfceTransformer = Ref<InxWideStringTransformer>(new TnxWideStringFoldStringTransformer(d->Flags()));
}

TnxStringReplaceTokenFilterCursorEngine::TnxStringReplaceTokenFilterCursorEngine(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
    TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
    : TnxBaseTokenFilterCursorEngine(aParent, aParentHub, aTableEngine, aSource) {
  if (auto* d = dynamic_cast<TnxStringReplaceTokenFilterDescriptor*>(aTableEngine->TokenFilterDescriptor()))
    srtfceItems = d->Items();
}

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

TnxWideString Lowered(const TnxWideString& aText) {
  TnxWideString out;
  TnxWideStringLocaleMappingTransformer(0, LCMAP_LOWERCASE).Transform(aText, out);
  return out;
}

// Replaces the first or every occurrence of aOld in aText by aNew. Ignoring case compares the
// lower-case forms, as long as lower-casing keeps the text's length (positions then match).
TnxWideString ReplaceIn(const TnxWideString& aText, const TnxWideString& aOld, const TnxWideString& aNew, bool aAll,
                        bool aIgnoreCase) {
  if (aOld.empty()) return aText;
  TnxWideString hay = aText, needle = aOld;
  if (aIgnoreCase) {
    TnxWideString lh = Lowered(aText), ln = Lowered(aOld);
    if (lh.size() == aText.size() && ln.size() == aOld.size()) {
      hay = std::move(lh);
      needle = std::move(ln);
    }
  }
  TnxWideString out;
  std::size_t pos = 0;
  while (pos <= hay.size()) {
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(pos), hay.end(), needle.begin(), needle.end());
    if (it == hay.end()) break;
    auto at = static_cast<std::size_t>(it - hay.begin());
    out.insert(out.end(), aText.begin() + static_cast<std::ptrdiff_t>(pos), aText.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), aNew.begin(), aNew.end());
    pos = at + needle.size();
    if (!aAll) break;
  }
  if (pos < aText.size()) out.insert(out.end(), aText.begin() + static_cast<std::ptrdiff_t>(pos), aText.end());
  return out;
}

}  // namespace

TnxWideString TnxStringReplaceTokenFilterCursorEngine::Apply(const TnxWideString& aWord) const {
  TnxWideString text = aWord;
  for (const TnxStringReplaceTokenFilterItem& item : srtfceItems) {
    TnxWideString oldP = nxWide(item.srtfiOldPattern), newP = nxWide(item.srtfiNewPattern);
    switch (item.srtfiReplaceKind) {
      case srkWhole: {
        bool same = text.size() == oldP.size() &&
                    std::equal(text.begin(), text.end(), oldP.begin(), [&](char16_t a, char16_t b) {
                      return item.srtfiIgnoreCase ? AsciiLower(a) == AsciiLower(b) : a == b;
                    });
        if (same) text = newP;
        break;
      }
      case srkOne:
      case srkAll:
        text = ReplaceIn(text, oldP, newP, item.srtfiReplaceKind == srkAll, item.srtfiIgnoreCase);
        break;
    }
  }
  return text;
}

Ref<InxToken> TnxStringReplaceTokenFilterCursorEngine::NextToken() {
  Ref<InxToken> t = SourceToken();
  if (!t || srtfceItems.empty()) return t;
  TnxWideString w = Apply(t->GetToken());
  if (w == t->GetToken()) return t;
  return nxCreateToken(w, t->GetDistance(), t->GetField());
}

// ---- Extractors ------------------------------------------------------------------------------------

std::unique_ptr<TnxBaseTokenExtractorCursorEngine> TnxBaseTokenExtractorCursorEngine::CreateFor(
    TnxFulltextIndexCursorEngine* aParent, TnxTokenExtractorHubCursorEngine* aParentHub,
    TnxBaseTokenExtractorTableEngine* aTableEngine) {
  TExtractorMaker m =
      FindMaker<EnxBaseTokenExtractorCursorEngineException>(ExtractorRegistry(), aTableEngine, "TokenExtractor");
  return m(aParent, aParentHub, aTableEngine);
}

TnxBaseTokenExtractorCursorEngine::TnxBaseTokenExtractorCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                                     TnxTokenExtractorHubCursorEngine* aParentHub,
                                                                     TnxBaseTokenExtractorTableEngine* aTableEngine)
    : TnxBaseTokenSourceCursorEngine(aParent), bteceParentTokenExtractorHubCursorEngine(aParentHub),
      bteceTokenExtractorTableEngine(aTableEngine) {
  if (aTableEngine && aTableEngine->TokenFilterHub()) {
    bteceTokenFilterHubSource = std::make_unique<TnxTokenExtractorSourceRedirectorCursorEngine>(aParent, this);
    bteceTokenFilterHub = std::make_unique<TnxTokenFilterHubCursorEngine>(aParent, nullptr, aTableEngine->TokenFilterHub(),
                                                                          bteceTokenFilterHubSource.get());
  }
}

TnxBaseTokenExtractorCursorEngine::~TnxBaseTokenExtractorCursorEngine() {
  bteceTokenFilterHub.reset();
  bteceTokenFilterHubSource.reset();
}

void TnxBaseTokenExtractorCursorEngine::Reset() {
  if (bteceTokenFilterHub)
    bteceTokenFilterHub->Reset();
  else
    ResetInternal();
}

Ref<InxToken> TnxBaseTokenExtractorCursorEngine::NextToken() {
  return bteceTokenFilterHub ? bteceTokenFilterHub->NextToken() : NextTokenInternal();
}

TnxBaseTokenFilterCursorEngine* TnxBaseTokenExtractorCursorEngine::bteceGetTokenFilter(std::int32_t aIndex) const {
  if (!bteceTokenFilterHub) return nullptr;
  return aIndex == -1 ? bteceTokenFilterHub.get() : bteceTokenFilterHub->tfhceGetTokenFilter(aIndex);
}

std::int32_t TnxBaseTokenExtractorCursorEngine::TokenFilterCount() const {
  return bteceTokenFilterHub ? bteceTokenFilterHub->TokenFilterCount() : 0;
}

TnxTokenExtractorHubCursorEngine::TnxTokenExtractorHubCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                                   TnxTokenExtractorHubCursorEngine* aParentHub,
                                                                   TnxBaseTokenExtractorTableEngine* aTableEngine)
    : TnxBaseTokenExtractorCursorEngine(aParent, aParentHub, aTableEngine),
      tehceTokenExtractorHubTableEngine(dynamic_cast<TnxTokenExtractorHubTableEngine*>(aTableEngine)) {
  if (!tehceTokenExtractorHubTableEngine) return;
  for (std::int32_t i = 0; i < tehceTokenExtractorHubTableEngine->TokenExtractorCount(); ++i)
    tehceTokenExtractors.push_back(
        CreateFor(aParent, this, tehceTokenExtractorHubTableEngine->tehteGetTokenExtractor(i)));
}

TnxTokenExtractorHubCursorEngine::~TnxTokenExtractorHubCursorEngine() {
  for (auto& m : tehceTokenExtractors) m.reset();
}

void TnxTokenExtractorHubCursorEngine::Initialize(const std::uint8_t* aRecord, bool aReadOrg, std::int64_t aRefNr) {
  for (auto& m : tehceTokenExtractors) m->Initialize(aRecord, aReadOrg, aRefNr);
}

void TnxTokenExtractorHubCursorEngine::ResetInternal() {
  for (auto& m : tehceTokenExtractors) m->Reset();
  tehceCurrentExtractor = 0;
}

Ref<InxToken> TnxTokenExtractorHubCursorEngine::NextTokenInternal() {
  Ref<InxToken> t;
  while (!t && tehceCurrentExtractor < TokenExtractorCount()) {
    t = tehceTokenExtractors[static_cast<std::size_t>(tehceCurrentExtractor)]->NextToken();
    if (!t) ++tehceCurrentExtractor;
  }
  if (t && t->GetField() != tehceCurrentExtractor)
    t = nxCreateToken(t->GetToken(), t->GetDistance(), static_cast<std::int16_t>(tehceCurrentExtractor));
  return t;
}

TnxBaseTokenExtractorCursorEngine* TnxTokenExtractorHubCursorEngine::tehceGetTokenExtractor(std::int32_t aIndex) const {
  return Member(tehceTokenExtractors, aIndex);
}

TnxFieldTokenExtractorCursorEngine::TnxFieldTokenExtractorCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                                       TnxTokenExtractorHubCursorEngine* aParentHub,
                                                                       TnxBaseTokenExtractorTableEngine* aTableEngine)
    : TnxBaseTokenExtractorCursorEngine(aParent, aParentHub, aTableEngine) {
  auto* te = dynamic_cast<TnxFieldTokenExtractorTableEngine*>(aTableEngine);
  TnxFieldTokenExtractorDescriptor* d = te ? te->FieldTokenExtractorDescriptor() : nullptr;
  fteceField = d ? d->Field() : nullptr;
  if (!fteceField) return;
  fteceFieldsDescriptor = fteceField->FindParent<TnxFieldsDescriptor>();
  if (!fteceFieldsDescriptor) {
    fteceField = nullptr;
    return;
  }
  // Stored 8-bit text is in the field's storage code page; a field without a locale of its own
  // keeps the engine's default code page (0), never a byte-for-byte widening.
  fteceCodepage = fteceField->GetUsedStorageCodePage();
  switch (fteceField->FieldType()) {
    case nxtBlobMemo: fteceFieldToToken = fttBlobMemo; break;
    case nxtShortString: fteceFieldToToken = fttShortString; break;
    case nxtNullString: fteceFieldToToken = fttNullString; break;
    case nxtWideString: fteceFieldToToken = fttWideString; break;
    case nxtBlobWideMemo: fteceFieldToToken = fttBlobWideMemo; break;
    default: fteceFieldToToken = fttNone; break;
  }
}

void TnxFieldTokenExtractorCursorEngine::Initialize(const std::uint8_t* aRecord, bool aReadOrg, std::int64_t) {
  fteceRecord = aRecord;
  fteceReadOrg = aReadOrg;
  fteceUsed = false;
}

Ref<InxToken> TnxFieldTokenExtractorCursorEngine::NextTokenInternal() {
  if (fteceUsed || fteceFieldToToken == fttNone || !fteceRecord) return nullptr;
  fteceUsed = true;
  return FieldToToken();
}

bool TnxFieldTokenExtractorCursorEngine::ReadBlob(std::int64_t aBlobNr, std::vector<std::uint8_t>& aBytes) {
  TnxFulltextCursorEngine* ft =
      btsceParentFulltextIndexCursorEngine ? btsceParentFulltextIndexCursorEngine->ParentFulltextCursorEngine() : nullptr;
  InxMapperCursor* cursor = ft ? ft->Cursor() : nullptr;
  if (!cursor) return false;
  bool ok = false;
  // The BLOB read runs in a nested deadline scope, left on every exit.
  struct TNesting {
    TNesting() { nxTimeoutNestingEnter(); }
    ~TNesting() { nxTimeoutNestingLeave(); }
  } nesting;
  try {
    std::uint32_t len = 0;
    if (cursor->sbcBlobGetLength(fteceField->Number(), aBlobNr, len, fteceReadOrg) == 0 && len > 0) {
      TnxMemoryStream s;
      if (cursor->sbcBlobRead(fteceField->Number(), aBlobNr, 0, len, s, fteceReadOrg) == 0 && s.Size() > 0) {
        aBytes.assign(s.Memory(), s.Memory() + s.Size());
        ok = true;
      }
    }
  } catch (const EnxBaseException&) {
    // A BLOB that cannot be read gives no token for the field; the update goes on.
    ok = false;
  }
  return ok;
}

Ref<InxToken> TnxFieldTokenExtractorCursorEngine::FieldToToken() {
  std::int32_t f = fteceField->Number();
  if (fteceFieldsDescriptor->IsRecordFieldNull(f, fteceRecord)) return nullptr;
  const std::uint8_t* v = fteceRecord + fteceField->Offset();
  const auto flen = static_cast<std::size_t>(std::max<std::int32_t>(0, fteceField->Length()));
  TnxWideString w;
  switch (fteceFieldToToken) {
    case fttShortString: {
      std::size_t n = flen > 0 ? std::min<std::size_t>(v[0], flen - 1) : 0;
      if (n == 0) return nullptr;
      nxStringToWideString(AnsiString(reinterpret_cast<const char*>(v + 1), n), fteceCodepage, w);
      break;
    }
    case fttNullString: {
      std::size_t n = 0;
      while (n < flen && v[n] != 0) ++n;
      if (n == 0) return nullptr;
      nxStringToWideString(AnsiString(reinterpret_cast<const char*>(v), n), fteceCodepage, w);
      break;
    }
    case fttWideString: {
      std::size_t units = flen / 2, n = 0;
      while (n < units && (v[2 * n] | v[2 * n + 1]) != 0) ++n;
      if (n == 0) return nullptr;
      w.resize(n);
      for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<char16_t>(v[2 * i] | (v[2 * i + 1] << 8));
      break;
    }
    case fttBlobMemo:
    case fttBlobWideMemo: {
      std::int64_t blob = 0;
      for (int i = 7; i >= 0; --i) blob = (blob << 8) | v[i];
      if (blob == 0) return nullptr;
      std::vector<std::uint8_t> bytes;
      if (!ReadBlob(blob, bytes)) return nullptr;
      if (fteceFieldToToken == fttBlobMemo) {
        nxStringToWideString(AnsiString(bytes.begin(), bytes.end()), fteceCodepage, w);
      } else {
        w.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
      if (w.empty()) return nullptr;
      break;
    }
    case fttNone:
      return nullptr;
  }
  return nxCreateToken(w, fteceDistance, static_cast<std::int16_t>(fteceFieldNumber));
}

// ---- Full-text index -------------------------------------------------------------------------------

TnxFulltextIndexCursorEngine::TnxFulltextIndexCursorEngine(TnxFulltextCursorEngine* aParent,
                                                           TnxFulltextIndexTableEngine* aTableEngine)
    : ficeParentFulltextCursorEngine(aParent), ficeFulltextIndexTableEngine(aTableEngine) {
  ficeTokenExtractorHubOld =
      std::make_unique<TnxTokenExtractorHubCursorEngine>(this, nullptr, aTableEngine->TokenExtractorHub());
  ficeTokenExtractorHubNew =
      std::make_unique<TnxTokenExtractorHubCursorEngine>(this, nullptr, aTableEngine->TokenExtractorHub());
  ficeTokenFilterHubOld = std::make_unique<TnxTokenFilterHubCursorEngine>(this, nullptr, aTableEngine->TokenFilterHub(),
                                                                          ficeTokenExtractorHubOld.get());
  ficeTokenFilterHubNew = std::make_unique<TnxTokenFilterHubCursorEngine>(this, nullptr, aTableEngine->TokenFilterHub(),
                                                                          ficeTokenExtractorHubNew.get());
  ficeTokenIndexHub = std::make_unique<TnxTokenIndexHubCursorEngine>(
      this, nullptr, aTableEngine->TokenIndexHub(), ficeTokenFilterHubNew.get(), ficeTokenFilterHubOld.get());
}

TnxFulltextIndexCursorEngine::~TnxFulltextIndexCursorEngine() {
  ficeTokenIndexHub.reset();
  ficeTokenFilterHubNew.reset();
  ficeTokenFilterHubOld.reset();
  ficeTokenExtractorHubNew.reset();
  ficeTokenExtractorHubOld.reset();
}

TnxErrorCode TnxFulltextIndexCursorEngine::ficeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                                           std::int64_t aOldRefNr, const std::uint8_t* aNewRecord,
                                                           std::int64_t aNewRefNr) {
  ficeTokenExtractorHubOld->Initialize(aOldRecord, true, aOldRefNr);
  ficeTokenExtractorHubNew->Initialize(aNewRecord, false, aNewRefNr);
  return ficeTokenIndexHub->bticeUpdateIndex(aTrans, aOldRecord, aOldRefNr, aNewRecord, aNewRefNr);
}

TnxBaseTokenExtractorCursorEngine* TnxFulltextIndexCursorEngine::ficeGetTokenExtractorOld(std::int32_t aIndex) const {
  return aIndex == -1 ? ficeTokenExtractorHubOld.get() : ficeTokenExtractorHubOld->tehceGetTokenExtractor(aIndex);
}
TnxBaseTokenExtractorCursorEngine* TnxFulltextIndexCursorEngine::ficeGetTokenExtractorNew(std::int32_t aIndex) const {
  return aIndex == -1 ? ficeTokenExtractorHubNew.get() : ficeTokenExtractorHubNew->tehceGetTokenExtractor(aIndex);
}
TnxBaseTokenFilterCursorEngine* TnxFulltextIndexCursorEngine::ficeGetTokenFilterOld(std::int32_t aIndex) const {
  return aIndex == -1 ? ficeTokenFilterHubOld.get() : ficeTokenFilterHubOld->tfhceGetTokenFilter(aIndex);
}
TnxBaseTokenFilterCursorEngine* TnxFulltextIndexCursorEngine::ficeGetTokenFilterNew(std::int32_t aIndex) const {
  return aIndex == -1 ? ficeTokenFilterHubNew.get() : ficeTokenFilterHubNew->tfhceGetTokenFilter(aIndex);
}
TnxBaseTokenIndexCursorEngine* TnxFulltextIndexCursorEngine::ficeGetTokenIndex(std::int32_t aIndex) const {
  return aIndex == -1 ? ficeTokenIndexHub.get() : ficeTokenIndexHub->tihceGetTokenIndex(aIndex);
}
std::int32_t TnxFulltextIndexCursorEngine::TokenExtractorCount() const {
  return ficeTokenExtractorHubNew->TokenExtractorCount();
}
std::int32_t TnxFulltextIndexCursorEngine::TokenFilterCount() const { return ficeTokenFilterHubNew->TokenFilterCount(); }
std::int32_t TnxFulltextIndexCursorEngine::TokenIndexCount() const { return ficeTokenIndexHub->TokenIndexCount(); }

// ---- Full-text cursor engine -------------------------------------------------------------------------

std::unique_ptr<TnxBaseFulltextCursorEngine> TnxBaseFulltextCursorEngine::CreateFor(
    TnxBaseFulltextTableEngine* aTableEngine, InxMapperCursor* aCursor) {
  if (!aTableEngine) return nullptr;
  TFulltextMaker m = FindMaker<EnxBaseFulltextCursorEngineException>(FulltextRegistry(), aTableEngine, "Fulltext");
  return m(aTableEngine, aCursor);
}

TnxFulltextCursorEngine::TnxFulltextCursorEngine(TnxFulltextTableEngine* aTableEngine, InxMapperCursor* aCursor)
    : ftceFulltextTableEngine(aTableEngine), ftceFulltextCursor(aCursor) {
  nxRegisterFulltextCursorEngines();
  for (std::int32_t i = 0; i < aTableEngine->FulltextIndexCount(); ++i) {
    TnxFulltextIndexTableEngine* te = aTableEngine->FulltextIndex(i);
    std::string name = nxReplaceClassNamePart(te->ClassName(), "TableEngine", "CursorEngine");
    if (!SameText(name, TnxFulltextIndexCursorEngine::StaticClass().Name))
      throw EnxFulltextIndexCursorEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                                  std::string("Unknown FulltextIndex engine: \"") + name + "\"");
    ftceFulltextIndices.push_back(std::make_unique<TnxFulltextIndexCursorEngine>(this, te));
  }
}

TnxFulltextCursorEngine::~TnxFulltextCursorEngine() {
  while (!ftceFulltextIndices.empty()) ftceFulltextIndices.pop_back();
}

TnxFulltextIndexCursorEngine* TnxFulltextCursorEngine::FulltextIndex(std::int32_t aIndex) const {
  return Member(ftceFulltextIndices, aIndex);
}

TnxErrorCode TnxFulltextCursorEngine::UpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                                  std::int64_t aOldRefNr, const std::uint8_t* aNewRecord,
                                                  std::int64_t aNewRefNr) {
  struct TFreeHelpers {
    TnxFulltextCursorEngine& E;
    ~TFreeHelpers() { E.ftceUpdateHelpers.reset(); }
  } freeHelpers{*this};
  TnxErrorCode result = 0;
  for (std::int32_t i = FulltextIndexCount() - 1; i >= 0 && result == 0; --i)
    result = ftceFulltextIndices[static_cast<std::size_t>(i)]->ficeUpdateIndex(aTrans, aOldRecord, aOldRefNr,
                                                                                 aNewRecord, aNewRefNr);
  return result;
}

TnxObject* TnxFulltextCursorEngine::ftceGetTempUpdateHelper(const std::string& aName) const {
  if (!ftceUpdateHelpers) return nullptr;
  auto it = ftceUpdateHelpers->find(aName);
  return it == ftceUpdateHelpers->end() ? nullptr : it->second.get();
}

void TnxFulltextCursorEngine::ftceSetTempUpdateHelper(const std::string& aName, std::unique_ptr<TnxObject> aHelper) {
  if (!aHelper) {
    if (ftceUpdateHelpers) ftceUpdateHelpers->erase(aName);
    return;
  }
  if (!ftceUpdateHelpers) ftceUpdateHelpers = std::make_unique<std::map<std::string, std::unique_ptr<TnxObject>>>();
  (*ftceUpdateHelpers)[aName] = std::move(aHelper);
}

}  // namespace korvi
