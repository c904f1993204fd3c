#include "engine/storage/nxseFullTextSearch.h"

#include <algorithm>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdFullTextTokenSources.h"
#include "engine/storage/nxseFullTextMaintenance.h"

namespace korvi {

namespace {

bool SearchExtractsBlob(TnxBaseTokenExtractorDescriptor* aExtractor, TnxFieldsDescriptor* aFields) {
  if (auto* hub = dynamic_cast<TnxTokenExtractorHubDescriptor*>(aExtractor)) {
    for (std::int32_t i = 0; i < hub->TokenExtractorCount(); ++i)
      if (SearchExtractsBlob(hub->tehdGetTokenExtractor(i), aFields)) return true;
    return false;
  }
  auto* f = dynamic_cast<TnxFieldTokenExtractorDescriptor*>(aExtractor);
  if (!f || !aFields || f->FieldNumber() < 0 || f->FieldNumber() >= aFields->FieldCount()) return false;
  return nxIsBlobFieldType(aFields->FieldDescriptor(f->FieldNumber())->FieldType());
}

bool SearchHasOwnFilters(TnxBaseTokenIndexDescriptor* aIndex) {
  if (!aIndex) return false;
  if (aIndex->TokenFilterCount() > 0) return true;
  if (auto* hub = dynamic_cast<TnxTokenIndexHubDescriptor*>(aIndex))
    for (std::int32_t i = 0; i < hub->TokenIndexCount(); ++i)
      if (SearchHasOwnFilters(hub->tihdGetTokenIndex(i))) return true;
  return false;
}

// The first token index that keeps words (the hub's first member, down through nested hubs).
TnxBaseTokenIndexDescriptor* SearchFirstTokenIndex(TnxBaseTokenIndexDescriptor* aIndex) {
  auto* hub = dynamic_cast<TnxTokenIndexHubDescriptor*>(aIndex);
  if (!hub) return aIndex;
  return hub->TokenIndexCount() > 0 ? SearchFirstTokenIndex(hub->tihdGetTokenIndex(0)) : nullptr;
}

}  // namespace

std::unique_ptr<TnxFulltextRecordWords> TnxFulltextRecordWords::Open(TnxDataDictionary* aTable,
                                                                     const std::string& aIndexName) {
  TnxFulltextDescriptor* ft = aTable ? nxFindFulltextDescriptor(aTable) : nullptr;
  if (!ft) return nullptr;
  const std::int32_t at = ft->GetFulltextIndexFromName(aIndexName);
  if (at < 0) return nullptr;
  TnxFulltextIndexDescriptor* original = ft->FulltextIndex(at);

  std::unique_ptr<TnxFulltextRecordWords> r(new TnxFulltextRecordWords());
  for (std::int32_t i = 0; i < original->TokenExtractorCount(); ++i)
    r->frwReadsBlobs = r->frwReadsBlobs || SearchExtractsBlob(original->fidGetTokenExtractor(i), aTable->FieldsDescriptor());
  r->frwOwnFilters = SearchHasOwnFilters(original->TokenIndexHub());

  // The comparison of the token index that a search reads: its locale's, else the exact code
  // units of the precomposed word (as the processing token index sets it up).
  TnxBaseTokenIndexDescriptor* ti = SearchFirstTokenIndex(original->TokenIndexHub());
  TnxLocaleDescriptor* l = ti ? ti->UsedLocaleDescriptor() : original->UsedLocaleDescriptor();
  if (l) {
    r->frwComparer = Ref<InxWideStringComparer>(new TnxWideStringCompareStringWComparer(l->Locale(), l->Flags()));
    r->frwTransformer = Ref<InxWideStringTransformer>(new TnxWideStringNullTransformer());
  } else {
    r->frwComparer = Ref<InxWideStringComparer>(new TnxWideStringByteComparer());
    r->frwTransformer = Ref<InxWideStringTransformer>(new TnxWideStringPreComposeTransformer());
  }

  // The engines are built over a copy that keeps only this index's extractors and filters: no
  // token index, no storage descriptor, so nothing opens a file.
  r->frwDict = std::make_unique<TnxDataDictionary>();
  r->frwDict->Assign(aTable);
  TnxFulltextDescriptor* copy = nxFindFulltextDescriptor(r->frwDict.get());
  for (std::int32_t i = copy->FulltextIndexCount() - 1; i >= 0; --i)
    if (i != at) copy->RemoveFulltextIndex(i);
  copy->FulltextIndex(0)->ClearTokenIndex();
  copy->RemoveBlobDescriptor();
  copy->RemoveIndicesDescriptor();
  r->frwTable = TnxBaseFulltextTableEngine::CreateFor(r->frwDict.get(), TnxBlockAccessList{}, nullptr, nullptr);
  r->frwCursor = TnxBaseFulltextCursorEngine::CreateFor(r->frwTable.get(), nullptr);
  auto* cursor = dynamic_cast<TnxFulltextCursorEngine*>(r->frwCursor.get());
  r->frwIndex = cursor && cursor->FulltextIndexCount() > 0 ? cursor->FulltextIndex(0) : nullptr;
  if (!r->frwIndex) return nullptr;
  return r;
}

TnxFulltextRecordWords::~TnxFulltextRecordWords() {
  // The cursor engines point into the table engines, which point into the dictionary.
  frwCursor.reset();
  frwTable.reset();
  frwDict.reset();
}

std::vector<TnxWideString> TnxFulltextRecordWords::Words(const std::uint8_t* aRecord) {
  frwIndex->ficeGetTokenExtractorNew(-1)->Initialize(aRecord, false, 0);
  TnxUniqueTokenContainer words(frwIndex->ficeGetTokenFilterNew(-1), false, true, frwTransformer, frwComparer);
  frwIndex->ficeGetTokenExtractorNew(-1)->Initialize(nullptr, false, 0);
  return words.Combined() ? *words.Combined() : std::vector<TnxWideString>();
}

bool TnxFulltextRecordWords::Holds(const std::vector<TnxWideString>& aWords, const TnxWideString& aWord,
                                   bool aPrefix) const {
  TnxWideString w;
  frwTransformer->Transform(aWord, w);
  if (!aPrefix) {
    auto it = std::lower_bound(aWords.begin(), aWords.end(), w,
                               [this](const TnxWideString& a, const TnxWideString& b) {
                                 return frwComparer->Compare(a, b) < 0;
                               });
    return it != aWords.end() && frwComparer->Compare(*it, w) == 0;
  }
  // A prefix compares with the word's beginning of the same length; the list is short (one
  // record's words), so it is read through.
  for (const TnxWideString& x : aWords)
    if (x.size() >= w.size() && frwComparer->Compare(TnxWideString(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(w.size())), w) == 0)
      return true;
  return false;
}

}  // namespace korvi
