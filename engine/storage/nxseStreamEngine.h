#pragma once
// The stream engine "nx1xDefault": byte streams in chains of blocks. It keeps the table's stored
// dictionary ("DICT") and any number of named streams, listed in a stream map.
//
// Its 8-byte header section: the stream number of "DICT" and of the stream map (0 for none). A
// stream number is the number of the stream's first block. Stream block ("NXSH"):
//   0 signature, 4 own number, 8 LSN (0 when made), 16 next block (4294967295 in the last),
//   20 kind ("DICT", "USER", "SMAP"), 24 length of the whole stream (first block only),
//   28 the stream's first block, 32 data up to the block's usable bytes.
// Stream map: a 32-bit count, then per name (sorted, letter case ignored): a length byte, the name
// in the 8-bit code page and the 32-bit stream number.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

// The class name is the engine's own, spelling included.
KORVI_NX_EXCEPTION(EnxseStreamEngineExcpetion, EnxStreamEngineException)

constexpr std::uint32_t nxshNext = 16;
constexpr std::uint32_t nxshKind = 20;
constexpr std::uint32_t nxshLength = 24;
constexpr std::uint32_t nxshFirst = 28;
constexpr std::uint32_t nxshData = 32;
constexpr const char* nxDictStreamName = "DICT";

class TnxSimpleStreamEngine : public TnxBaseStreamEngine {
  KORVI_NX_CLASS(TnxSimpleStreamEngine, TnxBaseStreamEngine)
public:
  // With aTrans the section is registered anew and emptied (a table being built); without, the
  // existing section is found.
  TnxSimpleStreamEngine(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile, TnxBaseTransaction* aTrans);
  static const TnxStreamEngineFactory& Factory();

  void DeleteStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr) override;
  void ReadStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr, TStream& aStream) override;
  void WriteStream(TnxBaseTransaction* aTrans, std::uint32_t& aStreamNr, TStream& aStream, bool aCreateNew,
                   const char* aStreamSig) override;
  TnxErrorCode GetNamedStreamList(TnxBaseTransaction* aTrans, TStringList& aStreams) override;
  TnxErrorCode GetNamedStreamCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) override;
  TnxErrorCode DeleteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName) override;
  TnxErrorCode ReadNamedStream(TnxBaseTransaction* aTrans, const std::string& aName, TStream& aStream) override;
  TnxErrorCode WriteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName, TStream& aStream) override;

  std::uint16_t HeaderSection() const { return seHeaderSection; }
  // The stream numbers of the section: the dictionary and the stream map.
  std::uint32_t DictStreamNr(TnxBaseTransaction* aTrans);
  std::uint32_t MapStreamNr(TnxBaseTransaction* aTrans);
  // The blocks of a stream in chain order (checked as a read checks them).
  std::vector<TnxBlockNumber> StreamBlocks(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr);

  using TStreamMap = std::vector<std::pair<std::string, std::uint32_t>>;
  TStreamMap LoadMap(TnxBaseTransaction* aTrans);

private:
  void StoreMap(TnxBaseTransaction* aTrans, const TStreamMap& aMap);
  void ReadStreamBlock(TnxBaseTransaction* aTrans, TnxBlockNumber aBlock, bool aMarkDirty, TnxBlockHold& aHold);
  void CreateStreamBlock(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess& aHeader, PnxBlock aPrevious,
                         TnxBlockHold& aHold);
  std::uint32_t SectionValue(TnxBaseTransaction* aTrans, std::uint32_t aOffset);
  void SetSectionValue(TnxBaseTransaction* aTrans, std::uint32_t aOffset, std::uint32_t aValue);
  [[noreturn]] void RaiseDamaged(std::uint32_t aStreamNr, const std::string& aWhat);
  std::uint32_t DataBytes() const;

  std::uint16_t seHeaderSection = 0;
};

}  // namespace korvi
