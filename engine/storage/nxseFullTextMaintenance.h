#pragma once
// Token index maintenance. For each full-text index the token index hub hands a record change to
// its token indices; each reads the words of the record before the change (old source) and after
// it (new source), reduces each side to a set of unique words and changes the stored entries by
// the difference: words that disappeared are removed, words that appeared are added, unchanged
// words cost nothing.
//
// A main-index token index keeps one entry per word and record in one of the table's own indices
// (the key holds the word and, when configured, the record's location; the entry's reference
// number is the record's). A bit-array token index keeps one entry per word (per segment, and per
// field when configured) in the full-text indices engine; the entry's reference number is the
// BLOB number of a bit array whose bit b is set when the record with location b contains the
// word. A location is the unsigned 32-bit value of the first key field of the full-text index's
// location index; segment s holds the locations s * 524288 to s * 524288 + 524287. With segment
// indexing, the arrays of segment 65535 record per word the segments it occurs in.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/nxseFullTextCursorEngine.h"
#include "engine/storage/nxsrIndexPath.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseTokenIndexCursorEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBitArrayTokenIndexCursorEngineException, EnxBaseTokenIndexCursorEngineException)
KORVI_NX_EXCEPTION(EnxMainIndexTokenIndexCursorEngineException, EnxBaseTokenIndexCursorEngineException)

// The segment that records in which segments a word occurs.
constexpr std::uint16_t nxSegmentIndexSegment = 65535;
// A location's segment and its bit within the segment.
constexpr std::uint32_t nxSegmentShift = 19;
constexpr std::uint32_t nxSegmentBitMask = 0x7FFFF;

class TnxBaseTokenIndexCursorEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseTokenIndexCursorEngine, TnxBaseRegisterableEngine)
public:
  // The engine of the table engine's class (15503 when none is registered).
  static std::unique_ptr<TnxBaseTokenIndexCursorEngine> CreateFor(TnxFulltextIndexCursorEngine* aParent,
                                                                  TnxTokenIndexHubCursorEngine* aParentHub,
                                                                  TnxBaseTokenIndexTableEngine* aTableEngine,
                                                                  TnxBaseTokenSourceCursorEngine* aNewSource,
                                                                  TnxBaseTokenSourceCursorEngine* aOldSource);
  TnxBaseTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenIndexHubCursorEngine* aParentHub,
                                TnxBaseTokenIndexTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aNewSource,
                                TnxBaseTokenSourceCursorEngine* aOldSource);
  ~TnxBaseTokenIndexCursorEngine() override;

  // 0 or an error code; the base does not support it (12289).
  virtual TnxErrorCode bticeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord,
                                        std::int64_t aOldRefNr, const std::uint8_t* aNewRecord,
                                        std::int64_t aNewRefNr);

  TnxBaseTokenIndexTableEngine* TableEngine() const { return bticeTokenIndexTableEngine; }
  TnxBaseTokenSourceCursorEngine* TokenSourceOld() const { return bticeTokenSourceOld; }
  TnxBaseTokenSourceCursorEngine* TokenSourceNew() const { return bticeTokenSourceNew; }
  TnxBaseTokenFilterCursorEngine* bticeGetTokenFilterOld(std::int32_t aIndex) const;
  TnxBaseTokenFilterCursorEngine* bticeGetTokenFilterNew(std::int32_t aIndex) const;
  std::int32_t TokenFilterCountOld() const;
  std::int32_t TokenFilterCountNew() const;

protected:
  TnxFulltextIndexCursorEngine* bticeParentFulltextIndexCursorEngine;
  TnxTokenIndexHubCursorEngine* bticeParentTokenIndexHubCursorEngine;
  TnxBaseTokenIndexTableEngine* bticeTokenIndexTableEngine;
  std::unique_ptr<TnxTokenFilterHubCursorEngine> bticeTokenFilterHubOld;
  std::unique_ptr<TnxTokenFilterHubCursorEngine> bticeTokenFilterHubNew;
  TnxBaseTokenSourceCursorEngine* bticeTokenSourceOld;
  TnxBaseTokenSourceCursorEngine* bticeTokenSourceNew;
};

class TnxTokenIndexHubCursorEngine : public TnxBaseTokenIndexCursorEngine {
  KORVI_NX_CLASS(TnxTokenIndexHubCursorEngine, TnxBaseTokenIndexCursorEngine)
public:
  TnxTokenIndexHubCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenIndexHubCursorEngine* aParentHub,
                               TnxBaseTokenIndexTableEngine* aTableEngine, TnxBaseTokenSourceCursorEngine* aNewSource,
                               TnxBaseTokenSourceCursorEngine* aOldSource);
  ~TnxTokenIndexHubCursorEngine() override;
  // The members in order; the first non-zero answer ends the update.
  TnxErrorCode bticeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                                const std::uint8_t* aNewRecord, std::int64_t aNewRefNr) override;
  std::int32_t TokenIndexCount() const { return static_cast<std::int32_t>(tihceTokenIndexs.size()); }
  TnxBaseTokenIndexCursorEngine* tihceGetTokenIndex(std::int32_t aIndex) const;

private:
  TnxTokenIndexHubTableEngine* tihceTokenIndexHubTableEngine;
  std::vector<std::unique_ptr<TnxBaseTokenIndexCursorEngine>> tihceTokenIndexs;
};

// The unique words of one record: per field (by token field) and all of them together, each
// list sorted by the comparer, each word passed through the transformer before it is kept.
class TnxUniqueTokenContainer : public TnxObject {
  KORVI_NX_CLASS(TnxUniqueTokenContainer, TnxObject)
public:
  using TWords = std::vector<TnxWideString>;
  // Reads the whole source (reset first).
  TnxUniqueTokenContainer(TnxBaseTokenSourceCursorEngine* aSource, bool aPerField, bool aCombined,
                          Ref<InxWideStringTransformer> aTransformer, Ref<InxWideStringComparer> aComparer);
  // nullptr when the container keeps no combined list.
  const TWords* Combined() const { return utcCombined.get(); }
  std::int32_t PerFieldCount() const { return static_cast<std::int32_t>(utcPerField.size()); }
  // nullptr when no word of that field arrived.
  const TWords* PerField(std::int32_t aField) const;

private:
  void AddTo(TWords& aList, const TnxWideString& aWord);

  std::unique_ptr<TWords> utcCombined;
  std::vector<std::unique_ptr<TWords>> utcPerField;
  Ref<InxWideStringComparer> utcComparer;
  Ref<InxWideStringTransformer> utcTransformer;
};

// What a processing engine stores with a word: the record's reference number (main index) and
// its location.
struct TnxTokenLocation {
  std::int64_t RefNr = 0;
  std::uint32_t Location = 0;
};

class TnxBaseProcessingTokenIndexCursorEngine : public TnxBaseTokenIndexCursorEngine {
  KORVI_NX_CLASS(TnxBaseProcessingTokenIndexCursorEngine, TnxBaseTokenIndexCursorEngine)
public:
  using TnxBaseTokenIndexCursorEngine::TnxBaseTokenIndexCursorEngine;

  virtual std::uint32_t bpticeGetCompareFlags() { return 0; }
  virtual std::int32_t bpticeGetMaxTokenSize() = 0;
  virtual void bpticeProcessToken(TnxBaseTransaction* aTrans, const TnxWideString& aToken, bool aAdd,
                                  const TnxTokenLocation& aLocation, std::int16_t aField) = 0;

  InxWideStringComparer* Comparer() const { return bpticeComparer.get(); }
  InxWideStringTransformer* Transformer() const { return bpticeTransformer.get(); }

protected:
  // Chooses comparer and transformer; called by the derived constructors once their key engines
  // are known.
  void SetupComparison();
  std::unique_ptr<TnxUniqueTokenContainer> Fill(TnxBaseTokenSourceCursorEngine* aSource, bool aPerField,
                                                bool aCombined);
  // Removes what only aOld holds and adds what only aNew holds (either may be nullptr).
  void Difference(TnxBaseTransaction* aTrans, const TnxUniqueTokenContainer::TWords* aOld,
                  const TnxUniqueTokenContainer::TWords* aNew, const TnxTokenLocation& aOldLocation,
                  const TnxTokenLocation& aNewLocation, std::int16_t aField);
  void ProcessAll(TnxBaseTransaction* aTrans, const TnxUniqueTokenContainer::TWords* aWords, bool aAdd,
                  const TnxTokenLocation& aLocation, std::int16_t aField);
  // The location field of the full-text index (first key field of its location index), -1.
  std::int32_t LocationFieldOf() const;
  TnxFieldsDescriptor* FieldsOf() const;

  Ref<InxWideStringComparer> bpticeComparer;
  Ref<InxWideStringTransformer> bpticeTransformer;
};

class TnxBitArrayTokenIndexCursorEngine : public TnxBaseProcessingTokenIndexCursorEngine {
  KORVI_NX_CLASS(TnxBitArrayTokenIndexCursorEngine, TnxBaseProcessingTokenIndexCursorEngine)
public:
  TnxBitArrayTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenIndexHubCursorEngine* aParentHub,
                                    TnxBaseTokenIndexTableEngine* aTableEngine,
                                    TnxBaseTokenSourceCursorEngine* aNewSource,
                                    TnxBaseTokenSourceCursorEngine* aOldSource);
  ~TnxBitArrayTokenIndexCursorEngine() override;

  TnxErrorCode bticeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                                const std::uint8_t* aNewRecord, std::int64_t aNewRefNr) override;
  std::int32_t bpticeGetMaxTokenSize() override;
  void bpticeProcessToken(TnxBaseTransaction* aTrans, const TnxWideString& aToken, bool aAdd,
                          const TnxTokenLocation& aLocation, std::int16_t aField) override;

private:
  // The location of a record; false without record or when its location is null.
  bool LocationOf(const std::uint8_t* aRecord, std::uint32_t& aLocation) const;
  // One word in one segment; true when the word's array in that segment was created or deleted.
  bool ProcessInSegment(TnxBaseTransaction* aTrans, const TnxWideString& aToken, bool aAdd, std::uint16_t aSegment,
                        std::uint32_t aBit, std::int16_t aField);
  [[noreturn]] void KeyViolation(const std::string& aWhy) const;

  TnxBitArrayTokenIndexTableEngine* baticeBitArrayTokenIndexTableEngine;
  TnxBaseBitArrayStorageHandlerTableEngine* baticeBitArrayStorageHandlerTableEngine = nullptr;
  TnxBaseIndexEngine* baticeIndexEngine = nullptr;
  TnxBaseIndexEngine* baticeReverseIndexEngine = nullptr;
  TnxBitArrayTokenKeyEngine* baticeKeyEngine = nullptr;
  TnxBitArrayTokenKeyEngine* baticeReverseKeyEngine = nullptr;
  bool baticePerFieldIndex = false;
  bool baticePerLocationIndex = false;
  bool baticeSegmentIndex = false;
  TnxFieldsDescriptor* baticeFieldsDescriptor = nullptr;
  std::int32_t baticeLocationField = -1;
  std::uint8_t* baticeKeyBuffer = nullptr;
  std::uint8_t* baticeReverseKeyBuffer = nullptr;
  std::unique_ptr<TnxBaseIndexPath> baticeIndexPath;
  std::unique_ptr<TnxBaseIndexPath> baticeReverseIndexPath;
};

class TnxMainIndexTokenIndexCursorEngine : public TnxBaseProcessingTokenIndexCursorEngine {
  KORVI_NX_CLASS(TnxMainIndexTokenIndexCursorEngine, TnxBaseProcessingTokenIndexCursorEngine)
public:
  TnxMainIndexTokenIndexCursorEngine(TnxFulltextIndexCursorEngine* aParent, TnxTokenIndexHubCursorEngine* aParentHub,
                                     TnxBaseTokenIndexTableEngine* aTableEngine,
                                     TnxBaseTokenSourceCursorEngine* aNewSource,
                                     TnxBaseTokenSourceCursorEngine* aOldSource);
  ~TnxMainIndexTokenIndexCursorEngine() override;

  TnxErrorCode bticeUpdateIndex(TnxBaseTransaction* aTrans, const std::uint8_t* aOldRecord, std::int64_t aOldRefNr,
                                const std::uint8_t* aNewRecord, std::int64_t aNewRefNr) override;
  std::uint32_t bpticeGetCompareFlags() override;
  std::int32_t bpticeGetMaxTokenSize() override;
  void bpticeProcessToken(TnxBaseTransaction* aTrans, const TnxWideString& aToken, bool aAdd,
                          const TnxTokenLocation& aLocation, std::int16_t aField) override;

private:
  TnxMainIndexTokenIndexTableEngine* miticeMainIndexTokenIndexTableEngine;
  TnxBaseIndexEngine* miticeIndexEngine = nullptr;
  TnxMainIndexTokenKeyEngine* miticeKeyEngine = nullptr;
  std::uint8_t* miticeKeyBuffer = nullptr;
  std::unique_ptr<TnxBaseIndexPath> miticeIndexPath;
  TnxFieldsDescriptor* miticeFieldsDescriptor = nullptr;
  std::int32_t miticeLocationField = -1;
};

// Registers the token index cursor engines (done on first use; safe to call again).
void nxRegisterFulltextTokenIndexCursorEngines();

}  // namespace korvi
