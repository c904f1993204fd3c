#pragma once
// The table side of full-text indexing. A table whose dictionary holds a "Fulltext" descriptor
// gets, while it is open, one engine per descriptor of that tree: full-text indices, their
// extractor, filter and token index hubs and members, and the storage handlers of bit arrays.
// The table engine owns the storage of everything full-text: an indices engine of its own for
// the B*-trees of the bit-array token indices, and a BLOB engine that keeps the bit arrays.
// The work done when a record changes belongs to the cursor engines (nxseFullTextCursorEngine.h,
// nxseFullTextMaintenance.h); they reach the storage through these engines.
//
// A bit array is one BLOB: the number of bits set (unsigned 32-bit, little-endian) followed by
// the bitmap, bit b being bit (b mod 8), least significant first, of byte 4 + b div 8. Bytes
// past the last written one do not exist. Bit b stands for the record whose location within the
// key's segment is b.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/storage/nxsrBlobEngineBase.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFulltextTableEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxFulltextTableEngineException, EnxBaseFulltextTableEngineException)
KORVI_NX_EXCEPTION(EnxFulltextIndexTableEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenSourceTableEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenExtractorTableEngineException, EnxBaseTokenSourceTableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenFilterTableEngineException, EnxBaseTokenSourceTableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTokenIndexTableEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseBitArrayStorageHandlerTableEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxSimpleBitArrayStorageHandlerTableEngineException,
                   EnxBaseBitArrayStorageHandlerTableEngineException)

// The highest bit a bit array may hold: a location within one segment (19 bits).
constexpr std::uint32_t nxMaxBitArrayBit = 0x7FFFF;

// The engine class name of a descriptor class name: every aFrom, in any letter case, becomes aTo.
std::string nxReplaceClassNamePart(const std::string& aName, const std::string& aFrom, const std::string& aTo);

class TnxFulltextTableEngine;
class TnxFulltextIndexTableEngine;
class TnxTokenExtractorHubTableEngine;
class TnxTokenFilterHubTableEngine;
class TnxTokenIndexHubTableEngine;
class TnxBaseBitArrayStorageHandlerTableEngine;
class TnxBitArrayTokenIndexTableEngine;
class TnxBaseTokenExtractorTableEngine;
class TnxBaseTokenFilterTableEngine;
class TnxBaseTokenIndexTableEngine;

// ---- Full-text table engine ---------------------------------------------------------------------

class TnxBaseFulltextTableEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseFulltextTableEngine, TnxBaseRegisterableEngine)
public:
  // The engine of the descriptor's class. With aTrans the table is being built and the storage
  // engines set up their header sections; without, they find them.
  static std::unique_ptr<TnxBaseFulltextTableEngine> CreateFor(TnxFulltextDescriptor* aDescriptor,
                                                               const TnxBlockAccessList& aFiles,
                                                               TnxBaseTransaction* aTrans,
                                                               TnxBaseIndicesEngine* aMainIndicesEngine);
  // nullptr when the table has no "Fulltext" descriptor.
  static std::unique_ptr<TnxBaseFulltextTableEngine> CreateFor(TnxBaseTableDescriptor* aTableDescriptor,
                                                               const TnxBlockAccessList& aFiles,
                                                               TnxBaseTransaction* aTrans,
                                                               TnxBaseIndicesEngine* aMainIndicesEngine);
  // The table's owner passes every rollback on: engines that keep memory of their blocks forget
  // those the rollback took back.
  virtual void Rollback(TnxBaseTransaction* aTrans) {}
};

class TnxFulltextTableEngine : public TnxBaseFulltextTableEngine {
  KORVI_NX_CLASS(TnxFulltextTableEngine, TnxBaseFulltextTableEngine)
public:
  TnxFulltextTableEngine(TnxFulltextDescriptor* aDescriptor, const TnxBlockAccessList& aFiles,
                         TnxBaseTransaction* aTrans, TnxBaseIndicesEngine* aMainIndicesEngine);
  ~TnxFulltextTableEngine() override;

  TnxFulltextDescriptor* FulltextDescriptor() const { return ftteFulltextDescriptor; }
  const TnxBlockAccessList& Files() const { return ftteFiles; }
  TnxBaseIndicesEngine* MainIndicesEngine() const { return ftteMainIndicesEngine; }
  // nullptr when no token index keeps a B*-tree.
  TnxBaseIndicesEngine* IndicesEngine() const { return ftteIndicesEngine.get(); }
  // nullptr when no storage handler keeps bit arrays.
  TnxBaseBlobEngine* BlobEngine() const { return ftteBlobEngine.get(); }
  std::int32_t FulltextIndexCount() const { return static_cast<std::int32_t>(ftteFulltextIndices.size()); }
  TnxFulltextIndexTableEngine* FulltextIndex(std::int32_t aIndex) const;
  // The table the descriptor belongs to.
  TnxBaseTableDescriptor* TableDescriptor() const;
  // The bit arrays' BLOB engine remembers its heap's blocks; the indices engines keep nothing a
  // rollback could leave behind.
  void Rollback(TnxBaseTransaction* aTrans) override;

private:
  TnxFulltextDescriptor* ftteFulltextDescriptor;
  TnxBlockAccessList ftteFiles;
  TnxBaseIndicesEngine* ftteMainIndicesEngine;
  std::vector<std::unique_ptr<TnxFulltextIndexTableEngine>> ftteFulltextIndices;
  std::unique_ptr<TnxBaseIndicesEngine> ftteIndicesEngine;
  std::unique_ptr<TnxBaseBlobEngine> ftteBlobEngine;
};

// ---- Full-text index -----------------------------------------------------------------------------

class TnxFulltextIndexTableEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxFulltextIndexTableEngine, TnxBaseRegisterableEngine)
public:
  TnxFulltextIndexTableEngine(TnxFulltextTableEngine* aParent, TnxFulltextIndexDescriptor* aDescriptor,
                              TnxBaseTransaction* aTrans);
  ~TnxFulltextIndexTableEngine() override;

  TnxFulltextTableEngine* ParentFulltextTableEngine() const { return fiteParentFulltextTableEngine; }
  TnxFulltextIndexDescriptor* FulltextIndexDescriptor() const { return fiteFulltextIndexDescriptor; }
  TnxTokenExtractorHubTableEngine* TokenExtractorHub() const { return fiteTokenExtractorHub.get(); }
  TnxTokenFilterHubTableEngine* TokenFilterHub() const { return fiteTokenFilterHub.get(); }
  TnxTokenIndexHubTableEngine* TokenIndexHub() const { return fiteTokenIndexHub.get(); }

  // -1 the hub itself, any other index the hub's member (nullptr outside).
  TnxBaseTokenExtractorTableEngine* fiteGetTokenExtractor(std::int32_t aIndex) const;
  TnxBaseTokenFilterTableEngine* fiteGetTokenFilter(std::int32_t aIndex) const;
  TnxBaseTokenIndexTableEngine* fiteGetTokenIndex(std::int32_t aIndex) const;
  std::int32_t TokenExtractorCount() const;
  std::int32_t TokenFilterCount() const;
  std::int32_t TokenIndexCount() const;

private:
  TnxFulltextTableEngine* fiteParentFulltextTableEngine;
  TnxFulltextIndexDescriptor* fiteFulltextIndexDescriptor;
  std::unique_ptr<TnxTokenExtractorHubTableEngine> fiteTokenExtractorHub;
  std::unique_ptr<TnxTokenFilterHubTableEngine> fiteTokenFilterHub;
  std::unique_ptr<TnxTokenIndexHubTableEngine> fiteTokenIndexHub;
};

// ---- Token sources -------------------------------------------------------------------------------

class TnxBaseTokenSourceTableEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseTokenSourceTableEngine, TnxBaseRegisterableEngine)
public:
  explicit TnxBaseTokenSourceTableEngine(TnxFulltextIndexTableEngine* aParent)
      : btsteParentFulltextIndexTableEngine(aParent) {}
  TnxFulltextIndexTableEngine* ParentFulltextIndexTableEngine() const { return btsteParentFulltextIndexTableEngine; }

protected:
  TnxFulltextIndexTableEngine* btsteParentFulltextIndexTableEngine;
};

// Filters: on the table side a filter only stands for its descriptor.
class TnxBaseTokenFilterTableEngine : public TnxBaseTokenSourceTableEngine {
  KORVI_NX_CLASS(TnxBaseTokenFilterTableEngine, TnxBaseTokenSourceTableEngine)
public:
  // The engine of the descriptor's class (15503 when none is registered).
  static std::unique_ptr<TnxBaseTokenFilterTableEngine> CreateFor(TnxFulltextIndexTableEngine* aParent,
                                                                  TnxTokenFilterHubTableEngine* aParentHub,
                                                                  TnxBaseTokenFilterDescriptor* aDescriptor);
  TnxBaseTokenFilterTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenFilterHubTableEngine* aParentHub,
                                TnxBaseTokenFilterDescriptor* aDescriptor)
      : TnxBaseTokenSourceTableEngine(aParent), btfteParentTokenFilterHubTableEngine(aParentHub),
        btfteTokenFilterDescriptor(aDescriptor) {}

  TnxTokenFilterHubTableEngine* ParentTokenFilterHub() const { return btfteParentTokenFilterHubTableEngine; }
  TnxBaseTokenFilterDescriptor* TokenFilterDescriptor() const { return btfteTokenFilterDescriptor; }

protected:
  TnxTokenFilterHubTableEngine* btfteParentTokenFilterHubTableEngine;
  TnxBaseTokenFilterDescriptor* btfteTokenFilterDescriptor;
};

class TnxTokenFilterHubTableEngine : public TnxBaseTokenFilterTableEngine {
  KORVI_NX_CLASS(TnxTokenFilterHubTableEngine, TnxBaseTokenFilterTableEngine)
public:
  TnxTokenFilterHubTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenFilterHubTableEngine* aParentHub,
                               TnxBaseTokenFilterDescriptor* aDescriptor);
  ~TnxTokenFilterHubTableEngine() override;
  TnxTokenFilterHubDescriptor* TokenFilterHubDescriptor() const { return tfhteTokenFilterHubDescriptor; }
  std::int32_t TokenFilterCount() const { return static_cast<std::int32_t>(tfhteTokenFilters.size()); }
  TnxBaseTokenFilterTableEngine* tfhteGetTokenFilter(std::int32_t aIndex) const;

private:
  TnxTokenFilterHubDescriptor* tfhteTokenFilterHubDescriptor;
  std::vector<std::unique_ptr<TnxBaseTokenFilterTableEngine>> tfhteTokenFilters;
};

#define KORVI_NX_FILTER_TABLE_ENGINE(Cls, ParentCls)                                                       \
  class Cls : public ParentCls {                                                                          \
    KORVI_NX_CLASS(Cls, ParentCls)                                                                        \
  public:                                                                                                 \
    using ParentCls::ParentCls;                                                                           \
  };

KORVI_NX_FILTER_TABLE_ENGINE(TnxBaseSeparatorTokenFilterTableEngine, TnxBaseTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxWideCharSeparatorTokenFilterTableEngine, TnxBaseSeparatorTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxCategorySeparatorTokenFilterTableEngine, TnxBaseSeparatorTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxBaseLocaleMappingTokenFilterTableEngine, TnxBaseTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxLowercaseLocaleMappingTokenFilterTableEngine, TnxBaseLocaleMappingTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxUppercaseLocaleMappingTokenFilterTableEngine, TnxBaseLocaleMappingTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxCustomLocaleMappingTokenFilterTableEngine, TnxBaseLocaleMappingTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxBaseFoldStringTokenFilterTableEngine, TnxBaseTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxPreComposeFoldStringTokenFilterTableEngine, TnxBaseFoldStringTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxDecomposeFoldStringTokenFilterTableEngine, TnxBaseFoldStringTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxCustomFoldStringTokenFilterTableEngine, TnxBaseFoldStringTokenFilterTableEngine)
KORVI_NX_FILTER_TABLE_ENGINE(TnxStringReplaceTokenFilterTableEngine, TnxBaseTokenFilterTableEngine)

#undef KORVI_NX_FILTER_TABLE_ENGINE

// Extractors.
class TnxBaseTokenExtractorTableEngine : public TnxBaseTokenSourceTableEngine {
  KORVI_NX_CLASS(TnxBaseTokenExtractorTableEngine, TnxBaseTokenSourceTableEngine)
public:
  static std::unique_ptr<TnxBaseTokenExtractorTableEngine> CreateFor(TnxFulltextIndexTableEngine* aParent,
                                                                     TnxTokenExtractorHubTableEngine* aParentHub,
                                                                     TnxBaseTokenExtractorDescriptor* aDescriptor);
  TnxBaseTokenExtractorTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenExtractorHubTableEngine* aParentHub,
                                   TnxBaseTokenExtractorDescriptor* aDescriptor);
  ~TnxBaseTokenExtractorTableEngine() override;

  TnxTokenExtractorHubTableEngine* ParentTokenExtractorHub() const { return bteteParentTokenExtractorHubTableEngine; }
  TnxBaseTokenExtractorDescriptor* TokenExtractorDescriptor() const { return bteteTokenExtractorDescriptor; }
  // nullptr when the extractor has no filters of its own.
  TnxTokenFilterHubTableEngine* TokenFilterHub() const { return bteteTokenFilterHub.get(); }
  // -1 the own hub; nullptr without filters.
  TnxBaseTokenFilterTableEngine* bteteGetTokenFilter(std::int32_t aIndex) const;
  std::int32_t TokenFilterCount() const;

protected:
  TnxTokenExtractorHubTableEngine* bteteParentTokenExtractorHubTableEngine;
  TnxBaseTokenExtractorDescriptor* bteteTokenExtractorDescriptor;
  std::unique_ptr<TnxTokenFilterHubTableEngine> bteteTokenFilterHub;
};

class TnxTokenExtractorHubTableEngine : public TnxBaseTokenExtractorTableEngine {
  KORVI_NX_CLASS(TnxTokenExtractorHubTableEngine, TnxBaseTokenExtractorTableEngine)
public:
  TnxTokenExtractorHubTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenExtractorHubTableEngine* aParentHub,
                                  TnxBaseTokenExtractorDescriptor* aDescriptor);
  ~TnxTokenExtractorHubTableEngine() override;
  TnxTokenExtractorHubDescriptor* TokenExtractorHubDescriptor() const { return tehteTokenExtractorHubDescriptor; }
  std::int32_t TokenExtractorCount() const { return static_cast<std::int32_t>(tehteTokenExtractors.size()); }
  TnxBaseTokenExtractorTableEngine* tehteGetTokenExtractor(std::int32_t aIndex) const;

private:
  TnxTokenExtractorHubDescriptor* tehteTokenExtractorHubDescriptor;
  std::vector<std::unique_ptr<TnxBaseTokenExtractorTableEngine>> tehteTokenExtractors;
};

class TnxFieldTokenExtractorTableEngine : public TnxBaseTokenExtractorTableEngine {
  KORVI_NX_CLASS(TnxFieldTokenExtractorTableEngine, TnxBaseTokenExtractorTableEngine)
public:
  TnxFieldTokenExtractorTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenExtractorHubTableEngine* aParentHub,
                                    TnxBaseTokenExtractorDescriptor* aDescriptor);
  TnxFieldTokenExtractorDescriptor* FieldTokenExtractorDescriptor() const { return fteteFieldTokenExtractorDescriptor; }

private:
  TnxFieldTokenExtractorDescriptor* fteteFieldTokenExtractorDescriptor;
};

// ---- Bit-array storage handlers --------------------------------------------------------------------

class TnxBaseBitArrayStorageHandlerTableEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseBitArrayStorageHandlerTableEngine, TnxBaseRegisterableEngine)
public:
  static std::unique_ptr<TnxBaseBitArrayStorageHandlerTableEngine> CreateFor(
      TnxBitArrayTokenIndexTableEngine* aParent, TnxBaseBitArrayStorageHandlerDescriptor* aDescriptor);
  TnxBaseBitArrayStorageHandlerTableEngine(TnxBitArrayTokenIndexTableEngine* aParent,
                                           TnxBaseBitArrayStorageHandlerDescriptor* aDescriptor)
      : bbashBitArrayStorageHandlerDescriptor(aDescriptor), bbashParentBitArrayTokenIndexTableEngine(aParent) {}

  TnxBaseBitArrayStorageHandlerDescriptor* Descriptor() const { return bbashBitArrayStorageHandlerDescriptor; }
  TnxBitArrayTokenIndexTableEngine* ParentTokenIndex() const { return bbashParentBitArrayTokenIndexTableEngine; }

  // Sets bit aBit of the array; a bit already set is a key violation.
  virtual void SetBit(TnxBaseTransaction* aTrans, std::uint32_t aBit, std::int64_t aBlobNr) = 0;
  // Clears bit aBit; true when the array became empty and was deleted.
  virtual bool ClearBit(TnxBaseTransaction* aTrans, std::uint32_t aBit, std::int64_t aBlobNr) = 0;
  // A new array with only aBit set; answers its BLOB number.
  virtual std::int64_t CreateNew(TnxBaseTransaction* aTrans, std::uint32_t aBit) = 0;

protected:
  TnxBaseBitArrayStorageHandlerDescriptor* bbashBitArrayStorageHandlerDescriptor;
  TnxBitArrayTokenIndexTableEngine* bbashParentBitArrayTokenIndexTableEngine;
};

// Keeps each bit array as one BLOB of the full-text table engine's BLOB engine.
class TnxSimpleBitArrayStorageHandlerTableEngine : public TnxBaseBitArrayStorageHandlerTableEngine {
  KORVI_NX_CLASS(TnxSimpleBitArrayStorageHandlerTableEngine, TnxBaseBitArrayStorageHandlerTableEngine)
public:
  TnxSimpleBitArrayStorageHandlerTableEngine(TnxBitArrayTokenIndexTableEngine* aParent,
                                             TnxBaseBitArrayStorageHandlerDescriptor* aDescriptor);
  TnxBaseBlobEngine* BlobEngine() const { return sbashBlobEngine; }

  void SetBit(TnxBaseTransaction* aTrans, std::uint32_t aBit, std::int64_t aBlobNr) override;
  bool ClearBit(TnxBaseTransaction* aTrans, std::uint32_t aBit, std::int64_t aBlobNr) override;
  std::int64_t CreateNew(TnxBaseTransaction* aTrans, std::uint32_t aBit) override;

private:
  std::uint32_t Length(TnxBaseTransaction* aTrans, std::int64_t aBlobNr);
  std::uint32_t ReadCount(TnxBaseTransaction* aTrans, std::int64_t aBlobNr);
  std::uint8_t ReadByte(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset);
  void WriteCount(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aCount);

  TnxBaseBlobEngine* sbashBlobEngine;
};

// Sinks of BLOB reads: the count at the start of a bit array and one byte of its bitmap. They
// collect what the BLOB engine hands them, in as many writes as it takes; Complete tells whether
// all the bytes arrived (a shorter BLOB is a damaged bit array).
class TnxCountStream : public TStream {
public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* aBuffer, std::int64_t aCount) override;
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return csFilled; }
  bool Complete() const { return csFilled == 4; }
  std::uint32_t csCount = 0;

private:
  std::int64_t csFilled = 0;
};

class TnxCurrentByteStream : public TStream {
public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* aBuffer, std::int64_t aCount) override;
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return cbsFilled; }
  bool Complete() const { return cbsFilled == 1; }
  std::uint8_t cbsCurrentByte = 0;

private:
  std::int64_t cbsFilled = 0;
};

// ---- Token indices ---------------------------------------------------------------------------------

class TnxBaseTokenIndexTableEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseTokenIndexTableEngine, TnxBaseRegisterableEngine)
public:
  static std::unique_ptr<TnxBaseTokenIndexTableEngine> CreateFor(TnxFulltextIndexTableEngine* aParent,
                                                                 TnxTokenIndexHubTableEngine* aParentHub,
                                                                 TnxBaseTokenIndexDescriptor* aDescriptor);
  TnxBaseTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenIndexHubTableEngine* aParentHub,
                               TnxBaseTokenIndexDescriptor* aDescriptor);
  ~TnxBaseTokenIndexTableEngine() override;

  TnxFulltextIndexTableEngine* ParentFulltextIndexTableEngine() const { return btiteParentFulltextIndexTableEngine; }
  TnxTokenIndexHubTableEngine* ParentTokenIndexHub() const { return btiteParentTokenIndexHubTableEngine; }
  TnxBaseTokenIndexDescriptor* TokenIndexDescriptor() const { return btiteTokenIndexDescriptor; }
  TnxTokenFilterHubTableEngine* TokenFilterHub() const { return btiteTokenFilterHub.get(); }
  TnxBaseTokenFilterTableEngine* btiteGetTokenFilter(std::int32_t aIndex) const;
  std::int32_t TokenFilterCount() const;

protected:
  TnxFulltextIndexTableEngine* btiteParentFulltextIndexTableEngine;
  TnxTokenIndexHubTableEngine* btiteParentTokenIndexHubTableEngine;
  TnxBaseTokenIndexDescriptor* btiteTokenIndexDescriptor;
  std::unique_ptr<TnxTokenFilterHubTableEngine> btiteTokenFilterHub;
};

class TnxTokenIndexHubTableEngine : public TnxBaseTokenIndexTableEngine {
  KORVI_NX_CLASS(TnxTokenIndexHubTableEngine, TnxBaseTokenIndexTableEngine)
public:
  TnxTokenIndexHubTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenIndexHubTableEngine* aParentHub,
                              TnxBaseTokenIndexDescriptor* aDescriptor);
  ~TnxTokenIndexHubTableEngine() override;
  TnxTokenIndexHubDescriptor* TokenIndexHubDescriptor() const { return tihteTokenIndexHubDescriptor; }
  std::int32_t TokenIndexCount() const { return static_cast<std::int32_t>(tihteTokenIndexs.size()); }
  TnxBaseTokenIndexTableEngine* tihteGetTokenIndex(std::int32_t aIndex) const;

private:
  TnxTokenIndexHubDescriptor* tihteTokenIndexHubDescriptor;
  std::vector<std::unique_ptr<TnxBaseTokenIndexTableEngine>> tihteTokenIndexs;
};

class TnxBitArrayTokenIndexTableEngine : public TnxBaseTokenIndexTableEngine {
  KORVI_NX_CLASS(TnxBitArrayTokenIndexTableEngine, TnxBaseTokenIndexTableEngine)
public:
  TnxBitArrayTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenIndexHubTableEngine* aParentHub,
                                   TnxBaseTokenIndexDescriptor* aDescriptor);
  ~TnxBitArrayTokenIndexTableEngine() override;

  TnxBitArrayTokenIndexDescriptor* BitArrayTokenIndexDescriptor() const { return batiteBitArrayTokenIndexDescriptor; }
  TnxBaseBitArrayStorageHandlerTableEngine* StorageHandler() const { return batiteBitArrayStorageHandlerTableEngine.get(); }
  TnxBaseIndexEngine* IndexEngine() const { return batiteIndexEngine; }
  TnxBaseIndexEngine* ReverseIndexEngine() const { return batiteReverseIndexEngine; }

private:
  TnxBitArrayTokenIndexDescriptor* batiteBitArrayTokenIndexDescriptor;
  std::unique_ptr<TnxBaseBitArrayStorageHandlerTableEngine> batiteBitArrayStorageHandlerTableEngine;
  TnxBaseIndexEngine* batiteIndexEngine = nullptr;
  TnxBaseIndexEngine* batiteReverseIndexEngine = nullptr;
};

class TnxMainIndexTokenIndexTableEngine : public TnxBaseTokenIndexTableEngine {
  KORVI_NX_CLASS(TnxMainIndexTokenIndexTableEngine, TnxBaseTokenIndexTableEngine)
public:
  TnxMainIndexTokenIndexTableEngine(TnxFulltextIndexTableEngine* aParent, TnxTokenIndexHubTableEngine* aParentHub,
                                    TnxBaseTokenIndexDescriptor* aDescriptor);
  TnxMainIndexTokenIndexDescriptor* MainIndexTokenIndexDescriptor() const { return mititeMainIndexTokenIndexDescriptor; }
  TnxBaseIndexEngine* MainIndexEngine() const { return mititeMainIndexEngine; }

private:
  TnxMainIndexTokenIndexDescriptor* mititeMainIndexTokenIndexDescriptor;
  TnxBaseIndexEngine* mititeMainIndexEngine = nullptr;
};

// Registers the table engines of every kind (done on first use; safe to call again).
void nxRegisterFulltextTableEngines();

}  // namespace korvi
