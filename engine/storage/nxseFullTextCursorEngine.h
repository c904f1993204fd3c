#pragma once
// The cursor side of full-text indexing. Every server table cursor on a table with a full-text
// table engine gets a full-text cursor engine; the cursor calls UpdateIndex after each record
// insert, modify and delete, inside the change's transaction, and the engine brings every
// full-text index of the table up to date for that record.
//
// Text is read out of a record by token extractors, cut into words and normalised by token
// filters; both are token sources chained so that pulling from the last pulls through all of
// them. A token index (nxseFullTextMaintenance.h) reads the tokens of the record before the
// change (the "old" chain) and after it (the "new" chain) and stores the difference.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllWideStrings.h"
#include "engine/mappers/nxsdMapperCursor.h"
#include "engine/storage/nxseFullTextTableEngine.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFulltextCursorEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxFulltextCursorEngineException, EnxBaseFulltextCursorEngineException)
KORVI_NX_EXCEPTION(EnxFulltextIndexCursorEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenSourceCursorEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenExtractorCursorEngineException, EnxBaseTokenSourceCursorEngineException)
KORVI_NX_EXCEPTION(EnxFieldTokenExtractorCursorEngineException, EnxBaseTokenExtractorCursorEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenFilterCursorEngineException, EnxBaseTokenSourceCursorEngineException)

// ---- Tokens ----------------------------------------------------------------------------------------

// A word with its distance in word positions from the previous token of the same stream (0 for a
// whole field) and the number of the top-level extractor it came from. Immutable once made.
class InxToken : public virtual IInterface {
public:
  virtual const TnxWideString& GetToken() const = 0;
  virtual std::int32_t GetDistance() const = 0;
  virtual std::int16_t GetField() const = 0;
};

class TnxToken : public InxToken {
public:
  TnxToken(TnxWideString aToken, std::int32_t aDistance, std::int16_t aField)
      : tknToken(std::move(aToken)), tknDistance(aDistance), tknField(aField) {}
  const TnxWideString& GetToken() const override { return tknToken; }
  std::int32_t GetDistance() const override { return tknDistance; }
  std::int16_t GetField() const override { return tknField; }

private:
  TnxWideString tknToken;
  std::int32_t tknDistance;
  std::int16_t tknField;
};

Ref<InxToken> nxCreateToken(const TnxWideString& aToken, std::int32_t aDistance, std::int16_t aField);

class TnxFulltextCursorEngine;
class TnxFulltextIndexCursorEngine;
class TnxTokenExtractorHubCursorEngine;
class TnxTokenFilterHubCursorEngine;
class TnxTokenIndexHubCursorEngine;
class TnxBaseTokenIndexCursorEngine;

// ---- Token sources ---------------------------------------------------------------------------------

class TnxBaseTokenSourceCursorEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseTokenSourceCursorEngine, TnxBaseRegisterableEngine)
public:
  explicit TnxBaseTokenSourceCursorEngine(TnxFulltextIndexCursorEngine* aParent)
      : btsceParentFulltextIndexCursorEngine(aParent) {}
  TnxFulltextIndexCursorEngine* ParentFulltextIndexCursorEngine() const { return btsceParentFulltextIndexCursorEngine; }
  // Start over.
  virtual void Reset() {}
  // The next token, nullptr at the end.
  virtual Ref<InxToken> NextToken() { return nullptr; }

protected:
  TnxFulltextIndexCursorEngine* btsceParentFulltextIndexCursorEngine;
};

// ---- Filters ---------------------------------------------------------------------------------------

class TnxBaseTokenFilterCursorEngine : public TnxBaseTokenSourceCursorEngine {
  KORVI_NX_CLASS(TnxBaseTokenFilterCursorEngine, TnxBaseTokenSourceCursorEngine)
public:
  // The engine of the table engine's class (15503 when none is registered), reading aSource.
  static std::unique_ptr<TnxBaseTokenFilterCursorEngine> CreateFor(TnxFulltextIndexCursorEngine* aParent,
                                                                   TnxTokenFilterHubCursorEngine* aParentHub,
                                                                   TnxBaseTokenFilterTableEngine* aTableEngine,
                                                                   TnxBaseTokenSourceCursorEngine* aSource);
  TnxBaseTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
                                 TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource)
      : TnxBaseTokenSourceCursorEngine(aParent), btfceParentTokenFilterHubCursorEngine(aParentHub),
        btfceTokenFilterTableEngine(aTableEngine), btfceTokenSource(aSource) {}

  void Reset() override {
    if (btfceTokenSource) btfceTokenSource->Reset();
  }
  TnxBaseTokenFilterTableEngine* TableEngine() const { return btfceTokenFilterTableEngine; }
  TnxBaseTokenSourceCursorEngine* TokenSource() const { return btfceTokenSource; }

protected:
  Ref<InxToken> SourceToken() { return btfceTokenSource ? btfceTokenSource->NextToken() : nullptr; }

  TnxTokenFilterHubCursorEngine* btfceParentTokenFilterHubCursorEngine;
  TnxBaseTokenFilterTableEngine* btfceTokenFilterTableEngine;
  TnxBaseTokenSourceCursorEngine* btfceTokenSource;
};

// Its members form a chain from the hub's source; reading the hub reads the chain's end.
class TnxTokenFilterHubCursorEngine : public TnxBaseTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxTokenFilterHubCursorEngine, TnxBaseTokenFilterCursorEngine)
public:
  TnxTokenFilterHubCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenFilterHubCursorEngine* aParentHub,
                                TnxBaseTokenFilterTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aSource);
  ~TnxTokenFilterHubCursorEngine() override;

  void Reset() override;
  Ref<InxToken> NextToken() override;
  std::int32_t TokenFilterCount() const { return static_cast<std::int32_t>(tfhceTokenFilters.size()); }
  TnxBaseTokenFilterCursorEngine* tfhceGetTokenFilter(std::int32_t aIndex) const;

private:
  TnxTokenFilterHubTableEngine* tfhceTokenFilterHubTableEngine;
  std::vector<std::unique_ptr<TnxBaseTokenFilterCursorEngine>> tfhceTokenFilters;
  TnxBaseTokenSourceCursorEngine* tfhceTokenSource;
};

// Cuts each input token at separator characters.
class TnxBaseSeparatorTokenFilterCursorEngine : public TnxBaseTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxBaseSeparatorTokenFilterCursorEngine, TnxBaseTokenFilterCursorEngine)
public:
  TnxBaseSeparatorTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                          TnxTokenFilterHubCursorEngine* aParentHub,
                                          TnxBaseTokenFilterTableEngine* aTableEngine,
                                          TnxBaseTokenSourceCursorEngine* aSource);
  void Reset() override;
  Ref<InxToken> NextToken() override;
  virtual bool IsSeparator(char16_t aChar) = 0;

private:
  Ref<InxToken> bstfceInputToken;
  std::int32_t bstfceInputPos = 0;
  std::int32_t bstfceNextDistance = 0;
  std::int32_t bstfceSeparatorDistance = 1;
};

class TnxWideCharSeparatorTokenFilterCursorEngine : public TnxBaseSeparatorTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxWideCharSeparatorTokenFilterCursorEngine, TnxBaseSeparatorTokenFilterCursorEngine)
public:
  TnxWideCharSeparatorTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                              TnxTokenFilterHubCursorEngine* aParentHub,
                                              TnxBaseTokenFilterTableEngine* aTableEngine,
                                              TnxBaseTokenSourceCursorEngine* aSource);
  bool IsSeparator(char16_t aChar) override { return aChar == wcstfceSeparatorChar; }

private:
  char16_t wcstfceSeparatorChar = u' ';
};

class TnxCategorySeparatorTokenFilterCursorEngine : public TnxBaseSeparatorTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxCategorySeparatorTokenFilterCursorEngine, TnxBaseSeparatorTokenFilterCursorEngine)
public:
  TnxCategorySeparatorTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                              TnxTokenFilterHubCursorEngine* aParentHub,
                                              TnxBaseTokenFilterTableEngine* aTableEngine,
                                              TnxBaseTokenSourceCursorEngine* aSource);
  bool IsSeparator(char16_t aChar) override { return nxCharInCategories(aChar, cstfceSeparatorCategories); }

private:
  TnxCharacterCategories cstfceSeparatorCategories = 0;
};

// Each token's word transformed; distance and field kept.
class TnxTransformerTokenFilterCursorEngine : public TnxBaseTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxTransformerTokenFilterCursorEngine, TnxBaseTokenFilterCursorEngine)
public:
  using TnxBaseTokenFilterCursorEngine::TnxBaseTokenFilterCursorEngine;
  Ref<InxToken> NextToken() override;

protected:
  Ref<InxWideStringTransformer> ttfceTransformer;
};

class TnxBaseLocaleMappingTokenFilterCursorEngine : public TnxTransformerTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxBaseLocaleMappingTokenFilterCursorEngine, TnxTransformerTokenFilterCursorEngine)
public:
  TnxBaseLocaleMappingTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                              TnxTokenFilterHubCursorEngine* aParentHub,
                                              TnxBaseTokenFilterTableEngine* aTableEngine,
                                              TnxBaseTokenSourceCursorEngine* aSource);
};

#define KORVI_NX_FILTER_CURSOR_ENGINE(Cls, ParentCls)                                                      \
  class Cls : public ParentCls {                                                                          \
    KORVI_NX_CLASS(Cls, ParentCls)                                                                        \
  public:                                                                                                 \
    using ParentCls::ParentCls;                                                                           \
  };

KORVI_NX_FILTER_CURSOR_ENGINE(TnxLowercaseLocaleMappingTokenFilterCursorEngine, TnxBaseLocaleMappingTokenFilterCursorEngine)
KORVI_NX_FILTER_CURSOR_ENGINE(TnxUppercaseLocaleMappingTokenFilterCursorEngine, TnxBaseLocaleMappingTokenFilterCursorEngine)
KORVI_NX_FILTER_CURSOR_ENGINE(TnxCustomLocaleMappingTokenFilterCursorEngine, TnxBaseLocaleMappingTokenFilterCursorEngine)

class TnxBaseFoldStringTokenFilterCursorEngine : public TnxTransformerTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxBaseFoldStringTokenFilterCursorEngine, TnxTransformerTokenFilterCursorEngine)
public:
  TnxBaseFoldStringTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                           TnxTokenFilterHubCursorEngine* aParentHub,
                                           TnxBaseTokenFilterTableEngine* aTableEngine,
                                           TnxBaseTokenSourceCursorEngine* aSource);
};

KORVI_NX_FILTER_CURSOR_ENGINE(TnxPreComposeFoldStringTokenFilterCursorEngine, TnxBaseFoldStringTokenFilterCursorEngine)
KORVI_NX_FILTER_CURSOR_ENGINE(TnxDecomposeFoldStringTokenFilterCursorEngine, TnxBaseFoldStringTokenFilterCursorEngine)
KORVI_NX_FILTER_CURSOR_ENGINE(TnxCustomFoldStringTokenFilterCursorEngine, TnxBaseFoldStringTokenFilterCursorEngine)

#undef KORVI_NX_FILTER_CURSOR_ENGINE

class TnxStringReplaceTokenFilterCursorEngine : public TnxBaseTokenFilterCursorEngine {
  KORVI_NX_CLASS(TnxStringReplaceTokenFilterCursorEngine, TnxBaseTokenFilterCursorEngine)
public:
  TnxStringReplaceTokenFilterCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                          TnxTokenFilterHubCursorEngine* aParentHub,
                                          TnxBaseTokenFilterTableEngine* aTableEngine,
                                          TnxBaseTokenSourceCursorEngine* aSource);
  Ref<InxToken> NextToken() override;
  // The word after every item was applied in order.
  TnxWideString Apply(const TnxWideString& aWord) const;

private:
  std::vector<TnxStringReplaceTokenFilterItem> srtfceItems;
};

// ---- Extractors ------------------------------------------------------------------------------------

class TnxBaseTokenExtractorCursorEngine : public TnxBaseTokenSourceCursorEngine {
  KORVI_NX_CLASS(TnxBaseTokenExtractorCursorEngine, TnxBaseTokenSourceCursorEngine)
public:
  static std::unique_ptr<TnxBaseTokenExtractorCursorEngine> CreateFor(TnxFulltextIndexCursorEngine* aParent,
                                                                      TnxTokenExtractorHubCursorEngine* aParentHub,
                                                                      TnxBaseTokenExtractorTableEngine* aTableEngine);
  TnxBaseTokenExtractorCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenExtractorHubCursorEngine* aParentHub,
                                    TnxBaseTokenExtractorTableEngine* aTableEngine);
  ~TnxBaseTokenExtractorCursorEngine() override;

  // Through the extractor's own filters when it has any.
  void Reset() override;
  Ref<InxToken> NextToken() override;
  // The record to read (nullptr: none); aReadOrg reads BLOB fields as they stood before the change.
  virtual void Initialize(const std::uint8_t* aRecord, bool aReadOrg, std::int64_t aRefNr) {}
  virtual void ResetInternal() {}
  virtual Ref<InxToken> NextTokenInternal() { return nullptr; }

  TnxBaseTokenExtractorTableEngine* TableEngine() const { return bteceTokenExtractorTableEngine; }
  // -1 the extractor's own hub; nullptr without own filters.
  TnxBaseTokenFilterCursorEngine* bteceGetTokenFilter(std::int32_t aIndex) const;
  std::int32_t TokenFilterCount() const;

protected:
  TnxTokenExtractorHubCursorEngine* bteceParentTokenExtractorHubCursorEngine;
  TnxBaseTokenExtractorTableEngine* bteceTokenExtractorTableEngine;
  std::unique_ptr<TnxBaseTokenSourceCursorEngine> bteceTokenFilterHubSource;
  std::unique_ptr<TnxTokenFilterHubCursorEngine> bteceTokenFilterHub;
};

// Lets an extractor's own filters read the extractor's raw tokens.
class TnxTokenExtractorSourceRedirectorCursorEngine : public TnxBaseTokenSourceCursorEngine {
  KORVI_NX_CLASS(TnxTokenExtractorSourceRedirectorCursorEngine, TnxBaseTokenSourceCursorEngine)
public:
  TnxTokenExtractorSourceRedirectorCursorEngine(TnxFulltextIndexCursorEngine* aParent,
                                                TnxBaseTokenExtractorCursorEngine* aExtractor)
      : TnxBaseTokenSourceCursorEngine(aParent), tesrceParent(aExtractor) {}
  void Reset() override { tesrceParent->ResetInternal(); }
  Ref<InxToken> NextToken() override { return tesrceParent->NextTokenInternal(); }

private:
  TnxBaseTokenExtractorCursorEngine* tesrceParent;
};

class TnxTokenExtractorHubCursorEngine : public TnxBaseTokenExtractorCursorEngine {
  KORVI_NX_CLASS(TnxTokenExtractorHubCursorEngine, TnxBaseTokenExtractorCursorEngine)
public:
  TnxTokenExtractorHubCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenExtractorHubCursorEngine* aParentHub,
                                   TnxBaseTokenExtractorTableEngine* aTableEngine);
  ~TnxTokenExtractorHubCursorEngine() override;

  void Initialize(const std::uint8_t* aRecord, bool aReadOrg, std::int64_t aRefNr) override;
  void ResetInternal() override;
  Ref<InxToken> NextTokenInternal() override;
  std::int32_t TokenExtractorCount() const { return static_cast<std::int32_t>(tehceTokenExtractors.size()); }
  TnxBaseTokenExtractorCursorEngine* tehceGetTokenExtractor(std::int32_t aIndex) const;

private:
  TnxTokenExtractorHubTableEngine* tehceTokenExtractorHubTableEngine;
  std::vector<std::unique_ptr<TnxBaseTokenExtractorCursorEngine>> tehceTokenExtractors;
  std::int32_t tehceCurrentExtractor = 0;
};

// The whole value of one field as one token (distance 0, field 0).
class TnxFieldTokenExtractorCursorEngine : public TnxBaseTokenExtractorCursorEngine {
  KORVI_NX_CLASS(TnxFieldTokenExtractorCursorEngine, TnxBaseTokenExtractorCursorEngine)
public:
  TnxFieldTokenExtractorCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenExtractorHubCursorEngine* aParentHub,
                                     TnxBaseTokenExtractorTableEngine* aTableEngine);

  void Initialize(const std::uint8_t* aRecord, bool aReadOrg, std::int64_t aRefNr) override;
  void ResetInternal() override { fteceUsed = false; }
  Ref<InxToken> NextTokenInternal() override;

private:
  enum TFieldToToken { fttNone, fttShortString, fttNullString, fttWideString, fttBlobMemo, fttBlobWideMemo };
  Ref<InxToken> FieldToToken();
  // The whole BLOB of the field, false when it cannot be read or is empty.
  bool ReadBlob(std::int64_t aBlobNr, std::vector<std::uint8_t>& aBytes);

  TnxFieldsDescriptor* fteceFieldsDescriptor = nullptr;
  TnxFieldDescriptor* fteceField = nullptr;
  std::int32_t fteceDistance = 0;
  std::int32_t fteceFieldNumber = 0;
  const std::uint8_t* fteceRecord = nullptr;
  bool fteceReadOrg = false;
  bool fteceUsed = false;
  TFieldToToken fteceFieldToToken = fttNone;
  std::uint16_t fteceCodepage = 0;
};

// ---- Full-text index and full-text cursor engines ----------------------------------------------------

class TnxFulltextIndexCursorEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxFulltextIndexCursorEngine, TnxBaseRegisterableEngine)
public:
  TnxFulltextIndexCursorEngine(TnxFulltextCursorEngine* aParent, TnxFulltextIndexTableEngine* aTableEngine);
  ~TnxFulltextIndexCursorEngine() override;

  // Both extractor hubs see their record, then the token index hub stores the difference.
  TnxErrorCode ficeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                               const std::uint8_t* aNewRecord, std::int64_t aNewRefNr);

  TnxFulltextCursorEngine* ParentFulltextCursorEngine() const { return ficeParentFulltextCursorEngine; }
  TnxFulltextIndexTableEngine* TableEngine() const { return ficeFulltextIndexTableEngine; }
  // -1 the hub of that side; another index the hub's member.
  TnxBaseTokenExtractorCursorEngine* ficeGetTokenExtractorOld(std::int32_t aIndex) const;
  TnxBaseTokenExtractorCursorEngine* ficeGetTokenExtractorNew(std::int32_t aIndex) const;
  TnxBaseTokenFilterCursorEngine* ficeGetTokenFilterOld(std::int32_t aIndex) const;
  TnxBaseTokenFilterCursorEngine* ficeGetTokenFilterNew(std::int32_t aIndex) const;
  TnxBaseTokenIndexCursorEngine* ficeGetTokenIndex(std::int32_t aIndex) const;
  std::int32_t TokenExtractorCount() const;
  std::int32_t TokenFilterCount() const;
  std::int32_t TokenIndexCount() const;

private:
  TnxFulltextCursorEngine* ficeParentFulltextCursorEngine;
  TnxFulltextIndexTableEngine* ficeFulltextIndexTableEngine;
  std::unique_ptr<TnxTokenExtractorHubCursorEngine> ficeTokenExtractorHubOld;
  std::unique_ptr<TnxTokenExtractorHubCursorEngine> ficeTokenExtractorHubNew;
  std::unique_ptr<TnxTokenFilterHubCursorEngine> ficeTokenFilterHubOld;
  std::unique_ptr<TnxTokenFilterHubCursorEngine> ficeTokenFilterHubNew;
  std::unique_ptr<TnxTokenIndexHubCursorEngine> ficeTokenIndexHub;
};

class TnxBaseFulltextCursorEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseFulltextCursorEngine, TnxBaseRegisterableEngine)
public:
  // nullptr for a nil table engine. aCursor serves BLOB reads and stays the caller's.
  static std::unique_ptr<TnxBaseFulltextCursorEngine> CreateFor(TnxBaseFulltextTableEngine* aTableEngine,
                                                                InxMapperCursor* aCursor);
  // Insert passes no old record, delete no new one, modify both with the same reference number.
  virtual TnxErrorCode UpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                                   const std::uint8_t* aNewRecord, std::int64_t aNewRefNr) = 0;
};

class TnxFulltextCursorEngine : public TnxBaseFulltextCursorEngine {
  KORVI_NX_CLASS(TnxFulltextCursorEngine, TnxBaseFulltextCursorEngine)
public:
  TnxFulltextCursorEngine(TnxFulltextTableEngine* aTableEngine, InxMapperCursor* aCursor);
  ~TnxFulltextCursorEngine() override;

  TnxErrorCode UpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                           const std::uint8_t* aNewRecord, std::int64_t aNewRefNr) override;

  TnxFulltextTableEngine* TableEngine() const { return ftceFulltextTableEngine; }
  InxMapperCursor* Cursor() const { return ftceFulltextCursor; }
  std::int32_t FulltextIndexCount() const { return static_cast<std::int32_t>(ftceFulltextIndices.size()); }
  TnxFulltextIndexCursorEngine* FulltextIndex(std::int32_t aIndex) const;

  // Objects token index engines keep for the duration of one update. Storing under a name frees
  // the object stored there before; storing nullptr frees and removes the entry.
  TnxObject* ftceGetTempUpdateHelper(const std::string& aName) const;
  void ftceSetTempUpdateHelper(const std::string& aName, std::unique_ptr<TnxObject> aHelper);
  std::int32_t TempUpdateHelperCount() const {
    return ftceUpdateHelpers ? static_cast<std::int32_t>(ftceUpdateHelpers->size()) : 0;
  }

private:
  TnxFulltextTableEngine* ftceFulltextTableEngine;
  InxMapperCursor* ftceFulltextCursor;
  std::vector<std::unique_ptr<TnxFulltextIndexCursorEngine>> ftceFulltextIndices;
  std::unique_ptr<std::map<std::string, std::unique_ptr<TnxObject>>> ftceUpdateHelpers;
};

// Registers the cursor engines of every kind (done on first use; safe to call again).
void nxRegisterFulltextCursorEngines();

}  // namespace korvi
