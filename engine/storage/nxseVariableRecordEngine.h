#pragma once
// The record engine "Variable": each record, compressed by the table's record compression engine,
// is one segment of a heap, so records take only the room their contents need. A record keeps its
// reference (its home segment's heap reference) for life: when an update no longer fits in the
// record's block, the contents move to another block and the home segment becomes a forwarding
// stub; a later update that fits brings the record home again.
//
// Header section (24 bytes): 0 record count, 4 first heap data block of the record list, 8 last
// one, 12 heap management root, 16 not used.
// Heap data block: the common header, 16 next data block of this table, 20 previous one, then the
// block heap layout (segments from 28).
// Record segment: a flags byte (1 moved body, 2 uncompressed, 4 forwarding stub, 8 padded), then
//   - a compressed record: the compressed bytes; fewer than 9 are padded to 9, the last byte
//     holding the number of padding bytes;
//   - an uncompressed record: its bytes, padded to 9 when shorter;
//   - a stub (flags exactly 4, 9 bytes): the segment number and block number of the moved body.
// Every record segment has at least 10 bytes, so a stub always fits in the room of the segment it
// replaces.
//
// Stubs are followed a bounded number of steps (a chain that does not end in a moved body is a
// damaged file), walks over the block list are bounded by the file's block count and checked for
// their back links, and moved bodies are refused as references.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mappers/nxsrRecordCompressionEngine.h"
#include "engine/storage/nxseHeapEngine.h"
#include "engine/storage/nxsrRecordEngineBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxVariableRecordEngineException, EnxBaseRecordEngineException)

// Offsets of the header section and of a heap data block of this engine.
constexpr std::uint32_t nxvrhRecordCount = 0;
constexpr std::uint32_t nxvrhFirstBlock = 4;
constexpr std::uint32_t nxvrhLastBlock = 8;
constexpr std::uint32_t nxvrhHeapRoot = 12;
constexpr std::uint32_t nxvrhSectionSize = 24;
constexpr std::uint32_t nxvrbNext = 16;
constexpr std::uint32_t nxvrbPrev = 20;
constexpr std::uint16_t nxvrbHeaderSize = 24;

// Flags of a record segment.
constexpr std::uint8_t nxvrfMoved = 1;
constexpr std::uint8_t nxvrfUncompressed = 2;
constexpr std::uint8_t nxvrfStub = 4;
constexpr std::uint8_t nxvrfPadded = 8;
// The longest stub chain a sound file has is one step; a few more are tolerated.
constexpr std::uint32_t nxvrMaxStubSteps = 8;

class TnxVariableRecordEngine;

// The 24-byte data block header and the doubly linked list of the heap's data blocks.
class TnxVariableRecordHeapHeaderHandler : public TnxHeapHeaderHandler {
  KORVI_NX_CLASS(TnxVariableRecordHeapHeaderHandler, TnxHeapHeaderHandler)
public:
  explicit TnxVariableRecordHeapHeaderHandler(std::uint16_t aHeaderSection) : rhhhHeaderSection(aHeaderSection) {}
  void BlockAdded(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock) override;
  void BlockRemoved(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock) override;
  std::uint16_t GetHeaderSize() override { return nxvrbHeaderSize; }
  TnxBlockNumber GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) override;
  void SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess, TnxBlockNumber aBlockNumber) override;

  std::uint16_t rhhhHeaderSection;
};

class TnxVariableRecordEngine : public TnxBaseRecordEngine {
  KORVI_NX_CLASS(TnxVariableRecordEngine, TnxBaseRecordEngine)
public:
  // aDescriptor must be a TnxHeapRecordDescriptor (10004). With aTrans the header section is
  // registered anew and cleared; without, it is found.
  TnxVariableRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                          std::uint16_t aRecordLength, std::uint32_t aTableVersion, TnxBaseTransaction* aTrans);
  ~TnxVariableRecordEngine() override;
  static TnxRecordEngineFactory Factory();
  // The record descriptor must be a heap record descriptor with a heap descriptor (10004); the
  // record file's blocks must hold an uncompressed record as one heap segment (15495).
  static void CheckValidDescriptor(TnxBaseTableDescriptor* aTable);
  // Usable bytes per block an uncompressed record of aRecordLength needs.
  static std::uint32_t RequiredUsableBytes(std::uint16_t aRecordLength);

  void AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, const std::uint8_t* aRecData) override;
  void DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) override;
  void ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                      std::uint8_t* aRecData) override;
  void ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                      std::uint8_t* aRecData) override;
  void ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) override;
  void UpdateRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const std::uint8_t* aNewRecord,
                    std::uint8_t* aOldRecord) override;
  void GetRecordCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) override;
  void Iterate(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
               const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) override;
  void IterateBackward(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                       const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) override;
  TnxErrorCode RecNoGet(TnxBaseTransaction* aTrans, std::int64_t aRefNr, TnxBaseFilterEngine* aFilter,
                        std::uint32_t& aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, std::int64_t& aRefNr,
                        TnxBaseFilterEngine* aFilter, bool aFlipOrder) override;
  std::int32_t GetRecoverID() override { return reHeapEngine->ID(); }
  TnxRecordIteratorResult RecoverIterate(PnxBlock aBlock, TnxBlockNumber aBlockNumber, std::uint8_t** aData,
                                         const TnxRecordIterator& aIterator, void* aCookie) override;
  TnxRecordIteratorResult ReadRecordForIterate(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t** aData,
                                               const TnxRecordIterator& aIterator, void* aCookie,
                                               TnxBaseFilterEngine* aFilter) override;
  // Not offered by this engine: 12289.
  void ReplaceAllRecords(TnxBaseTransaction* aTrans, const TnxGetRecordCallback& aCallback) override;
  void Rollback(TnxBaseTransaction* aTrans) override { reHeapEngine->Rollback(aTrans); }

  virtual const TnxClass& HeaderHandlerClass() const { return TnxVariableRecordHeapHeaderHandler::StaticClass(); }
  virtual std::unique_ptr<TnxHeapHeaderHandler> CreateHeaderHandler();

  TnxBaseHeapEngine* HeapEngine() const { return reHeapEngine.get(); }
  TnxBaseRecordCompressionEngine* CompressionEngine() const { return reCompressionEngine.get(); }
  std::uint16_t HeaderSection() const { return reHeaderSection; }

private:
  // A buffer of the pool: max(L + 4, 9) bytes.
  std::uint8_t* TakeBuffer();
  void GiveBuffer(std::uint8_t* aBuffer);
  struct TPoolBuffer {
    TPoolBuffer(TnxVariableRecordEngine& aEngine) : Engine(aEngine), Data(aEngine.TakeBuffer()) {}
    ~TPoolBuffer() { Engine.GiveBuffer(Data); }
    TPoolBuffer(const TPoolBuffer&) = delete;
    TPoolBuffer& operator=(const TPoolBuffer&) = delete;
    TnxVariableRecordEngine& Engine;
    std::uint8_t* Data;
  };

  // The record buffer of an iteration: the caller's (in aData), else one from the pool, lent
  // through aData when the caller asked for the address (nil again when the iteration ends, also
  // by an error: the caller's pointer must not outlive it) or kept inside for a filter; none when
  // neither the caller nor a filter needs the record.
  struct TIterateBuffer {
    TIterateBuffer(TnxVariableRecordEngine& aEngine, std::uint8_t** aData, bool aForFilter) : Data(aData) {
      if (aData && *aData) {
        Buf = *aData;
      } else if (aData || aForFilter) {
        Pool = std::make_unique<TPoolBuffer>(aEngine);
        Buf = Pool->Data;
        if (aData) {
          *aData = Buf;
          Lent = true;
        }
      }
    }
    ~TIterateBuffer() {
      if (Lent) *Data = nullptr;
    }
    TIterateBuffer(const TIterateBuffer&) = delete;
    TIterateBuffer& operator=(const TIterateBuffer&) = delete;
    std::uint8_t** Data;
    std::unique_ptr<TPoolBuffer> Pool;
    std::uint8_t* Buf = nullptr;
    bool Lent = false;
  };

  // The encoded form of a record: flags, payload and padding.
  struct TEncoded {
    std::uint8_t Flags = 0;
    const std::uint8_t* Payload = nullptr;
    std::uint16_t PayloadSize = 0;
    std::uint16_t PaddingSize = 0;
    std::uint32_t Size() const { return 1u + PayloadSize + PaddingSize; }
  };
  TEncoded Encode(const std::uint8_t* aRecord);
  void WriteEncoded(std::uint8_t* aSegment, const TEncoded& aEncoded, std::uint8_t aExtraFlags) const;
  // Decodes a record segment that is not a stub into aRecord (8962 when it is not well formed).
  void DecodeBody(const std::uint8_t* aSegment, std::uint16_t aSize, std::uint8_t* aRecord, std::int64_t aRefNr);
  // Reads the record at a home reference, following its stub; aRecord nil only checks it.
  void ReadHome(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecord);
  // The reference a stub segment points at.
  static std::int64_t StubTarget(const std::uint8_t* aSegment) {
    return nxMakeHeapRef(nxGetCardinal(aSegment + 5), nxGetCardinal(aSegment + 1));
  }
  // Frees the moved body (and any stubs before it) that a stub at a home segment points at.
  void FreeBehindStub(TnxBaseTransaction* aTrans, std::int64_t aTarget, std::int64_t aHome);
  [[noreturn]] void RaiseBadRef(std::int64_t aRefNr) const;
  [[noreturn]] void RaiseDamaged(std::int64_t aRefNr, const char* aWhat) const;
  void CheckSegment(std::uint16_t aSize, std::int64_t aRefNr) const {
    if (aSize < 1) RaiseDamaged(aRefNr, "an empty record segment");
  }

  // The first record after (or before) aFromRefNr in storage order; aRefNr 0 when there is none.
  void ReadAdjacentRecord(TnxBaseTransaction* aTrans, bool aBackward, std::int64_t aFromRefNr, std::int64_t& aRefNr,
                          std::uint8_t* aRecData);
  // Walks the records in storage order (or backwards) from aStart (0: the first / last block) and
  // after aAfterSegment in that block: aVisit(reference, segment, size, block) returns false to
  // stop. Moved bodies are skipped. The block list is bounded by the file's block count and its
  // back links are checked.
  void WalkRecords(TnxBaseTransaction* aTrans, bool aBackward, TnxBlockNumber aStart, std::uint32_t aAfterSegment,
                   const std::function<bool(std::int64_t, const std::uint8_t*, std::uint16_t)>& aVisit);
  // Decodes the record of a walked segment (following a stub) into aRecord.
  void DecodeWalked(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const std::uint8_t* aSegment,
                    std::uint16_t aSize, std::uint8_t* aRecord);
  void IterateImpl(TnxBaseTransaction* aTrans, bool aBackward, std::int64_t& aRefNr, std::uint8_t** aData,
                   const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter);
  std::uint32_t SectionField(TnxBaseTransaction* aTrans, std::uint32_t aOffset);
  void AddToCount(TnxBaseTransaction* aTrans, std::int32_t aDelta);

  std::uint16_t reHeaderSection = 0;
  std::uint32_t reBufferSize;
  std::vector<std::unique_ptr<std::uint8_t[]>> reOwned;  // every buffer of the pool
  std::vector<std::uint8_t*> reFree;                      // those not handed out
  std::uint8_t* reRecordBuffer = nullptr;
  std::uint8_t* reRawPadding = nullptr;
  std::uint16_t reRawPaddingSize = 0;
  std::unique_ptr<TnxBaseHeapEngine> reHeapEngine;
  std::unique_ptr<TnxBaseRecordCompressionEngine> reCompressionEngine;
};

}  // namespace korvi
