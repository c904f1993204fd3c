#include "engine/storage/nxseVariableRecordEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

// ---- Header handler --------------------------------------------------------------------------------------

void TnxVariableRecordHeapHeaderHandler::BlockAdded(TnxBaseTransaction* aTrans, TnxBaseFileHeaderAccess* aHeaderAccess,
                                                    PnxBlock aBlock) {
  std::uint8_t* sec = aHeaderAccess->Header() + rhhhHeaderSection;
  const TnxBlockNumber n = nxGetCardinal(aBlock + nxbhThisBlock);
  const TnxBlockNumber last = nxGetCardinal(sec + nxvrhLastBlock);
  nxPutCardinal(aBlock + nxvrbNext, 0);
  nxPutCardinal(aBlock + nxvrbPrev, last);
  if (last != 0) {
    TnxBlockHold h;
    h.Block = hhhEngine->ReadBlockHeap(aTrans, last, true, h.Method);
    nxPutCardinal(h.Block + nxvrbNext, n);
  } else {
    nxPutCardinal(sec + nxvrhFirstBlock, n);
  }
  nxPutCardinal(sec + nxvrhLastBlock, n);
}

void TnxVariableRecordHeapHeaderHandler::BlockRemoved(TnxBaseTransaction* aTrans,
                                                      TnxBaseFileHeaderAccess* aHeaderAccess, PnxBlock aBlock) {
  std::uint8_t* sec = aHeaderAccess->Header() + rhhhHeaderSection;
  const TnxBlockNumber n = nxGetCardinal(aBlock + nxbhThisBlock);
  const TnxBlockNumber prev = nxGetCardinal(aBlock + nxvrbPrev);
  const TnxBlockNumber next = nxGetCardinal(aBlock + nxvrbNext);
  // Neighbours must link back to this block: anything else is a damaged list.
  auto damaged = [&] {
    throw EnxVariableRecordEngineException(DBIERR_NX_NOTHEAPBLOCK,
                                           std::string("The record block list is damaged at block %d"), TVarRecs{n});
  };
  if (prev != 0) {
    TnxBlockHold h;
    h.Block = hhhEngine->ReadBlockHeap(aTrans, prev, true, h.Method);
    if (nxGetCardinal(h.Block + nxvrbNext) != n) damaged();
    nxPutCardinal(h.Block + nxvrbNext, next);
  } else {
    if (nxGetCardinal(sec + nxvrhFirstBlock) != n) damaged();
    nxPutCardinal(sec + nxvrhFirstBlock, next);
  }
  if (next != 0) {
    TnxBlockHold h;
    h.Block = hhhEngine->ReadBlockHeap(aTrans, next, true, h.Method);
    if (nxGetCardinal(h.Block + nxvrbPrev) != n) damaged();
    nxPutCardinal(h.Block + nxvrbPrev, prev);
  } else {
    if (nxGetCardinal(sec + nxvrhLastBlock) != n) damaged();
    nxPutCardinal(sec + nxvrhLastBlock, prev);
  }
}

TnxBlockNumber TnxVariableRecordHeapHeaderHandler::GetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess) {
  return nxGetCardinal(aHeaderAccess->Header() + rhhhHeaderSection + nxvrhHeapRoot);
}

void TnxVariableRecordHeapHeaderHandler::SetManagementRoot(TnxBaseFileHeaderAccess* aHeaderAccess,
                                                           TnxBlockNumber aBlockNumber) {
  nxPutCardinal(aHeaderAccess->Header() + rhhhHeaderSection + nxvrhHeapRoot, aBlockNumber);
}

// ---- Construction and checks -----------------------------------------------------------------------------

std::uint32_t TnxVariableRecordEngine::RequiredUsableBytes(std::uint16_t aRecordLength) {
  // An uncompressed record is one segment of flags, record and padding (at least 10 bytes); a
  // block holds a segment of B - H - 12 bytes, H being 28 for the 24-byte block header.
  return std::max<std::uint32_t>(1u + aRecordLength, 10u) + 28u + 12u;
}

TnxVariableRecordEngine::TnxVariableRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                 std::uint16_t aRecordLength, std::uint32_t aTableVersion,
                                                 TnxBaseTransaction* aTrans)
    : TnxBaseRecordEngine(aDescriptor, aDataFile, aRecordLength, aTableVersion),
      reBufferSize(std::max<std::uint32_t>(std::uint32_t(aRecordLength) + 4, 9)) {
  reRecordBuffer = TakeBuffer();
  if (breRecordLength < 9) {
    reRawPadding = TakeBuffer();
    std::memset(reRawPadding, 0, reBufferSize);
    reRawPaddingSize = static_cast<std::uint16_t>(9 - breRecordLength);
  }
  auto* hrd = dynamic_cast<TnxHeapRecordDescriptor*>(aDescriptor);
  if (!hrd)
    throw EnxVariableRecordEngineException(DBIERR_NX_DESCRIPTORREQUIRED,
                                           std::string("TnxHeapRecordDescriptor is required"));
  {
    std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, aTrans != nullptr);
    if (aTrans) {
      reHeaderSection = ha->RegisterHeaderSection(hrd->HeaderSection(), nxvrhSectionSize, true, true);
      // A table being built starts empty, also where a section of the name was left behind.
      std::memset(ha->Header() + reHeaderSection, 0, nxvrhSectionSize);
    } else {
      reHeaderSection = ha->RegisterHeaderSection(hrd->HeaderSection(), nxvrhSectionSize, false, false);
    }
  }
  if (!hrd->HeapDescriptor())
    throw EnxVariableRecordEngineException(DBIERR_NX_DESCRIPTORREQUIRED, std::string("A HeapDescriptor is required"));
  reHeapEngine = TnxBaseHeapEngine::CreateEngine(hrd->HeapDescriptor(), breDataFile, CreateHeaderHandler());
  if (std::uint32_t(std::max<std::uint32_t>(1u + breRecordLength, 10u)) > reHeapEngine->BlockHeapEngine()->MaxSegmentSize())
    throw EnxVariableRecordEngineException(DBIERR_NX_RECTOOBIG);
  reCompressionEngine = TnxBaseRecordCompressionEngine::CreateEngine(hrd->RecordCompressionDescriptor(), aTableVersion);
}

TnxVariableRecordEngine::~TnxVariableRecordEngine() {
  reCompressionEngine.reset();
  reHeapEngine.reset();
}

std::unique_ptr<TnxHeapHeaderHandler> TnxVariableRecordEngine::CreateHeaderHandler() {
  return std::make_unique<TnxVariableRecordHeapHeaderHandler>(reHeaderSection);
}

TnxRecordEngineFactory TnxVariableRecordEngine::Factory() {
  TnxRecordEngineFactory f{};
  f.Create = [](TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                std::uint32_t aTableVersion, TnxBaseTransaction* aTrans) -> std::unique_ptr<TnxBaseRecordEngine> {
    return std::make_unique<TnxVariableRecordEngine>(aDescriptor, aDataFile, aRecordLength, aTableVersion, aTrans);
  };
  f.CheckValidDescriptor = &TnxVariableRecordEngine::CheckValidDescriptor;
  return f;
}

void TnxVariableRecordEngine::CheckValidDescriptor(TnxBaseTableDescriptor* aTable) {
  if (!aTable) return;
  auto* hrd = dynamic_cast<TnxHeapRecordDescriptor*>(aTable->RecordDescriptor());
  if (!hrd)
    throw EnxVariableRecordEngineException(DBIERR_NX_DESCRIPTORREQUIRED,
                                           std::string("Record descriptor must be a TnxHeapRecordDescriptor is required"));
  if (!hrd->HeapDescriptor())
    throw EnxVariableRecordEngineException(DBIERR_NX_DESCRIPTORREQUIRED, std::string("A HeapDescriptor is required"));
  TnxBaseHeapEngine::CheckValidBaseFromDescriptor(hrd->HeapDescriptor());
  TnxBaseRecordCompressionEngine::CheckValidBaseFromDescriptor(hrd->RecordCompressionDescriptor());
  EnsureBlockSize(aTable, RequiredUsableBytes(RecordLengthOf(hrd)),
                  [] { throw EnxVariableRecordEngineException(DBIERR_NX_RECTOOBIG); });
}

// ---- Buffers ---------------------------------------------------------------------------------------------

std::uint8_t* TnxVariableRecordEngine::TakeBuffer() {
  if (reFree.empty()) {
    reOwned.push_back(std::make_unique<std::uint8_t[]>(reBufferSize));
    return reOwned.back().get();
  }
  std::uint8_t* b = reFree.back();
  reFree.pop_back();
  return b;
}

void TnxVariableRecordEngine::GiveBuffer(std::uint8_t* aBuffer) {
  if (aBuffer) reFree.push_back(aBuffer);
}

// ---- Encoding --------------------------------------------------------------------------------------------

void TnxVariableRecordEngine::RaiseBadRef(std::int64_t aRefNr) const {
  (void)aRefNr;
  throw EnxVariableRecordEngineException(DBIERR_NX_BADREFNR, std::string("Record reference number is invalid"));
}

void TnxVariableRecordEngine::RaiseDamaged(std::int64_t aRefNr, const char* aWhat) const {
  throw EnxVariableRecordEngineException(DBIERR_FILECORRUPT, std::string("The record at %d holds %s [%s]"),
                                         TVarRecs{static_cast<long long>(aRefNr), std::string(aWhat),
                                                  breDataFile->fiName()});
}

TnxVariableRecordEngine::TEncoded TnxVariableRecordEngine::Encode(const std::uint8_t* aRecord) {
  TEncoded e;
  std::uint16_t n = reCompressionEngine->CompressRecord(aRecord, reRecordBuffer);
  if (n > reBufferSize) n = 0;  // never trusted beyond the buffer: stored as it is
  if (n > 0) {
    e.Flags = 0;
    if (n < 9) {
      std::memset(reRecordBuffer + n, 0, 9 - n);
      reRecordBuffer[8] = static_cast<std::uint8_t>(9 - n);
      e.Flags = nxvrfPadded;
      n = 9;
    }
    e.Payload = reRecordBuffer;
    e.PayloadSize = n;
  } else {
    e.Flags = reRawPadding ? nxvrfUncompressed | nxvrfPadded : nxvrfUncompressed;
    e.Payload = aRecord;
    e.PayloadSize = breRecordLength;
    e.PaddingSize = reRawPadding ? reRawPaddingSize : 0;
  }
  return e;
}

void TnxVariableRecordEngine::WriteEncoded(std::uint8_t* aSegment, const TEncoded& aEncoded,
                                           std::uint8_t aExtraFlags) const {
  aSegment[0] = static_cast<std::uint8_t>(aEncoded.Flags | aExtraFlags);
  if (aEncoded.PayloadSize) std::memmove(aSegment + 1, aEncoded.Payload, aEncoded.PayloadSize);
  if (aEncoded.PaddingSize) std::memcpy(aSegment + 1 + aEncoded.PayloadSize, reRawPadding, aEncoded.PaddingSize);
}

void TnxVariableRecordEngine::DecodeBody(const std::uint8_t* aSegment, std::uint16_t aSize, std::uint8_t* aRecord,
                                         std::int64_t aRefNr) {
  CheckSegment(aSize, aRefNr);
  const std::uint8_t flags = aSegment[0];
  if (flags & ~(nxvrfMoved | nxvrfUncompressed | nxvrfPadded)) RaiseDamaged(aRefNr, "a segment of an unknown kind");
  if (flags & nxvrfUncompressed) {
    if (aSize < 1u + breRecordLength) RaiseDamaged(aRefNr, "a record shorter than the table's");
    if (aRecord) std::memcpy(aRecord, aSegment + 1, breRecordLength);
    return;
  }
  std::uint32_t len = aSize - 1u;
  if (flags & nxvrfPadded) {
    std::uint8_t pad = aSegment[aSize - 1];
    if (pad == 0 || pad > len) RaiseDamaged(aRefNr, "a padding longer than the record");
    len -= pad;
  }
  if (aRecord) reCompressionEngine->DecompressRecord(aSegment + 1, static_cast<std::uint16_t>(len), aRecord);
}

void TnxVariableRecordEngine::DecodeWalked(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                           const std::uint8_t* aSegment, std::uint16_t aSize, std::uint8_t* aRecord) {
  CheckSegment(aSize, aRefNr);
  if (!(aSegment[0] & nxvrfStub)) {
    DecodeBody(aSegment, aSize, aRecord, aRefNr);
    return;
  }
  if (aSegment[0] != nxvrfStub || aSize != 9) RaiseDamaged(aRefNr, "a damaged forwarding stub");
  std::int64_t target = StubTarget(aSegment);
  for (std::uint32_t step = 1;; ++step) {
    if (step > nxvrMaxStubSteps || target == aRefNr) RaiseDamaged(aRefNr, "a stub chain that does not end");
    TnxBlockHold h;
    std::uint16_t size = 0;
    const std::uint8_t* seg = reHeapEngine->GetSegment(aTrans, target, false, size, h.Block, h.Method);
    CheckSegment(size, target);
    if (seg[0] == nxvrfStub && size == 9) {
      target = StubTarget(seg);
      continue;
    }
    // A stub leads to the record's moved body, never to another record.
    if (!(seg[0] & nxvrfMoved) || (seg[0] & nxvrfStub)) RaiseDamaged(aRefNr, "a stub that leads to no moved record");
    DecodeBody(seg, size, aRecord, target);
    return;
  }
}

void TnxVariableRecordEngine::ReadHome(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecord) {
  TnxBlockHold h;
  std::uint16_t size = 0;
  const std::uint8_t* seg = reHeapEngine->GetSegment(aTrans, aRefNr, false, size, h.Block, h.Method);
  CheckSegment(size, aRefNr);
  // A moved body is reached only through its record's reference.
  if (seg[0] & nxvrfMoved) RaiseBadRef(aRefNr);
  DecodeWalked(aTrans, aRefNr, seg, size, aRecord);
}

void TnxVariableRecordEngine::FreeBehindStub(TnxBaseTransaction* aTrans, std::int64_t aTarget, std::int64_t aHome) {
  for (std::uint32_t step = 1;; ++step) {
    if (step > nxvrMaxStubSteps || aTarget == aHome) RaiseDamaged(aHome, "a stub chain that does not end");
    TnxBlockHold h;
    std::uint16_t size = 0;
    const std::uint8_t* seg = reHeapEngine->GetSegment(aTrans, aTarget, true, size, h.Block, h.Method);
    CheckSegment(size, aTarget);
    if (seg[0] == nxvrfStub && size == 9) {
      std::int64_t next = StubTarget(seg);
      reHeapEngine->BlockHeapEngine()->FreeSegment(h.Block, nxHeapRefSegment(aTarget));
      aTarget = next;
      continue;
    }
    if (!(seg[0] & nxvrfMoved) || (seg[0] & nxvrfStub)) RaiseDamaged(aHome, "a stub that leads to no moved record");
    reHeapEngine->BlockHeapEngine()->FreeSegment(h.Block, nxHeapRefSegment(aTarget));
    return;
  }
}

std::uint32_t TnxVariableRecordEngine::SectionField(TnxBaseTransaction* aTrans, std::uint32_t aOffset) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, false);
  return nxGetCardinal(ha->Header() + reHeaderSection + aOffset);
}

void TnxVariableRecordEngine::AddToCount(TnxBaseTransaction* aTrans, std::int32_t aDelta) {
  std::unique_ptr<TnxBaseFileHeaderAccess> ha = breDataFile->HeaderAccess(aTrans, true);
  std::uint8_t* p = ha->Header() + reHeaderSection + nxvrhRecordCount;
  std::uint32_t c = nxGetCardinal(p);
  if (aDelta < 0 && c == 0) throw EnxVariableRecordEngineException(DBIERR_HEADERCORRUPT);
  nxPutCardinal(p, static_cast<std::uint32_t>(std::int64_t(c) + aDelta));
}

// ---- Changes ---------------------------------------------------------------------------------------------

void TnxVariableRecordEngine::AddRecord(TnxBaseTransaction* aTrans, std::int64_t& aRefNr,
                                        const std::uint8_t* aRecData) {
  TEncoded e = Encode(aRecData);
  std::int64_t ref = reHeapEngine->AllocSegment(aTrans, {&e.Flags, e.Payload, reRawPadding},
                                                {1, e.PayloadSize, e.PaddingSize});
  if (ref == 0) throw EnxVariableRecordEngineException(DBIERR_NX_RECTOOBIG);
  AddToCount(aTrans, 1);
  aRefNr = ref;
}

void TnxVariableRecordEngine::ReadRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr, std::uint8_t* aRecData) {
  ReadHome(aTrans, aRefNr, aRecData);
}

void TnxVariableRecordEngine::UpdateRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                           const std::uint8_t* aNewRecord, std::uint8_t* aOldRecord) {
  TnxBlockHold home;
  std::uint16_t size = 0;
  std::uint8_t* seg = reHeapEngine->GetSegment(aTrans, aRefNr, true, size, home.Block, home.Method);
  CheckSegment(size, aRefNr);
  if (seg[0] & nxvrfMoved) RaiseBadRef(aRefNr);
  if (seg[0] & nxvrfStub) {
    if (seg[0] != nxvrfStub || size != 9) RaiseDamaged(aRefNr, "a damaged forwarding stub");
    if (aOldRecord) DecodeWalked(aTrans, aRefNr, seg, size, aOldRecord);
    FreeBehindStub(aTrans, StubTarget(seg), aRefNr);
  } else if (aOldRecord) {
    DecodeBody(seg, size, aOldRecord, aRefNr);
  }
  TnxBaseBlockHeapEngine* bh = reHeapEngine->BlockHeapEngine();
  const std::uint32_t segNo = nxHeapRefSegment(aRefNr);
  TEncoded e = Encode(aNewRecord);
  if (std::uint8_t* p = bh->ReAllocSegment(home.Block, static_cast<std::uint16_t>(e.Size()), segNo)) {
    WriteEncoded(p, e, 0);
    return;
  }
  // The record leaves its block: the contents go elsewhere and the home segment forwards to them.
  std::uint8_t movedFlags = static_cast<std::uint8_t>(e.Flags | nxvrfMoved);
  std::int64_t body = reHeapEngine->AllocSegment(aTrans, {&movedFlags, e.Payload, reRawPadding},
                                                 {1, e.PayloadSize, e.PaddingSize});
  if (body == 0) throw EnxVariableRecordEngineException(DBIERR_NX_RECTOOBIG);
  std::uint8_t* stub = bh->ReAllocSegment(home.Block, 9, segNo);
  if (!stub) RaiseDamaged(aRefNr, "a segment too short for a stub");
  stub[0] = nxvrfStub;
  nxPutCardinal(stub + 1, nxHeapRefSegment(body));
  nxPutCardinal(stub + 5, nxHeapRefBlock(body));
}

void TnxVariableRecordEngine::DeleteRecord(TnxBaseTransaction* aTrans, std::int64_t aRefNr) {
  {
    TnxBlockHold home;
    std::uint16_t size = 0;
    std::uint8_t* seg = reHeapEngine->GetSegment(aTrans, aRefNr, true, size, home.Block, home.Method);
    CheckSegment(size, aRefNr);
    if (seg[0] & nxvrfMoved) RaiseBadRef(aRefNr);
    if (seg[0] & nxvrfStub) {
      if (seg[0] != nxvrfStub || size != 9) RaiseDamaged(aRefNr, "a damaged forwarding stub");
      FreeBehindStub(aTrans, StubTarget(seg), aRefNr);
    }
    reHeapEngine->BlockHeapEngine()->FreeSegment(home.Block, nxHeapRefSegment(aRefNr));
  }
  AddToCount(aTrans, -1);
}

void TnxVariableRecordEngine::GetRecordCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) {
  aCount = SectionField(aTrans, nxvrhRecordCount);
}

void TnxVariableRecordEngine::ReplaceAllRecords(TnxBaseTransaction*, const TnxGetRecordCallback&) {
  throw EnxVariableRecordEngineException(DBIERR_NOTSUPPORTED,
                                         std::string("ReplaceAllRecords is not supported by TnxVariableRecordEngine"));
}

// ---- Walks -----------------------------------------------------------------------------------------------

void TnxVariableRecordEngine::WalkRecords(
    TnxBaseTransaction* aTrans, bool aBackward, TnxBlockNumber aStart, std::uint32_t aAfterSegment,
    const std::function<bool(std::int64_t, const std::uint8_t*, std::uint16_t)>& aVisit) {
  TnxBlockNumber n = aStart;
  std::uint32_t from = aAfterSegment;
  if (n == 0) {
    n = SectionField(aTrans, aBackward ? nxvrhLastBlock : nxvrhFirstBlock);
    from = aBackward ? 0xFFFFFFFFu : 0;
  }
  TnxBaseBlockHeapEngine* bh = reHeapEngine->BlockHeapEngine();
  const std::uint32_t limit = breDataFile->UsedBlocksFor(aTrans);
  std::uint32_t steps = 0, running = 0;
  TnxBlockNumber cameFrom = 0;
  while (n != 0) {
    nxCheckThreadTimeout();
    TnxBlockHold h;
    h.Block = reHeapEngine->ReadBlockHeap(aTrans, n, false, h.Method);
    // Each block must link back to the one the walk came from, so that a list bent into a
    // circle is refused; the walk is bounded by the file's blocks as well.
    if ((++steps > limit) || (steps > 1 && nxGetCardinal(h.Block + (aBackward ? nxvrbNext : nxvrbPrev)) != cameFrom))
      throw EnxVariableRecordEngineException(DBIERR_NX_NOTHEAPBLOCK,
                                             std::string("The record block list is damaged at block %d [%s]"),
                                             TVarRecs{n, breDataFile->fiName()});
    cameFrom = n;
    const TnxBlockNumber next = nxGetCardinal(h.Block + (aBackward ? nxvrbPrev : nxvrbNext));
    std::uint32_t s = from;
    std::uint16_t size = 0;
    while (const std::uint8_t* seg =
               aBackward ? bh->GetPrevSegment(h.Block, s, size) : bh->GetNextSegment(h.Block, s, size)) {
      if (++running % 1000 == 2) nxCheckThreadTimeout();
      if (size >= 1 && (seg[0] & nxvrfMoved)) continue;
      if (!aVisit(nxMakeHeapRef(n, s), seg, size)) return;
    }
    from = aBackward ? 0xFFFFFFFFu : 0;
    n = next;
  }
}

void TnxVariableRecordEngine::ReadAdjacentRecord(TnxBaseTransaction* aTrans, bool aBackward, std::int64_t aFromRefNr,
                                                 std::int64_t& aRefNr, std::uint8_t* aRecData) {
  aRefNr = 0;
  std::int64_t found = 0;
  WalkRecords(aTrans, aBackward, aFromRefNr ? nxHeapRefBlock(aFromRefNr) : 0, nxHeapRefSegment(aFromRefNr),
              [&](std::int64_t r, const std::uint8_t* seg, std::uint16_t size) {
                DecodeWalked(aTrans, r, seg, size, aRecData);
                found = r;
                return false;
              });
  aRefNr = found;
}

void TnxVariableRecordEngine::ReadNextRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr,
                                             std::int64_t& aRefNr, std::uint8_t* aRecData) {
  ReadAdjacentRecord(aTrans, false, aFromRefNr, aRefNr, aRecData);
}

void TnxVariableRecordEngine::ReadPrevRecord(TnxBaseTransaction* aTrans, std::int64_t aFromRefNr,
                                             std::int64_t& aRefNr, std::uint8_t* aRecData) {
  ReadAdjacentRecord(aTrans, true, aFromRefNr, aRefNr, aRecData);
}

void TnxVariableRecordEngine::IterateImpl(TnxBaseTransaction* aTrans, bool aBackward, std::int64_t& aRefNr,
                                          std::uint8_t** aData, const TnxRecordIterator& aIterator, void* aCookie,
                                          TnxBaseFilterEngine* aFilter) {
  aRefNr = 0;
  if (!FilterActive(aFilter)) aFilter = nullptr;
  TIterateBuffer b(*this, aData, aFilter != nullptr);
  std::uint8_t* buf = b.Buf;
  WalkRecords(aTrans, aBackward, 0, 0, [&](std::int64_t r, const std::uint8_t* seg, std::uint16_t size) {
    if (buf) DecodeWalked(aTrans, r, seg, size, buf);
    if (aFilter && !aFilter->MatchesBuffer(buf)) return true;
    if (aIterator(aCookie, r, buf) == rirStop) {
      aRefNr = r;
      return false;
    }
    return true;
  });
}

void TnxVariableRecordEngine::Iterate(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                                      const TnxRecordIterator& aIterator, void* aCookie, TnxBaseFilterEngine* aFilter) {
  IterateImpl(aTrans, false, aRefNr, aData, aIterator, aCookie, aFilter);
}

void TnxVariableRecordEngine::IterateBackward(TnxBaseTransaction* aTrans, std::int64_t& aRefNr, std::uint8_t** aData,
                                              const TnxRecordIterator& aIterator, void* aCookie,
                                              TnxBaseFilterEngine* aFilter) {
  IterateImpl(aTrans, true, aRefNr, aData, aIterator, aCookie, aFilter);
}

TnxErrorCode TnxVariableRecordEngine::RecNoGet(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                               TnxBaseFilterEngine* aFilter, std::uint32_t& aRecNo, bool aFlipOrder) {
  aRecNo = 0;
  TnxErrorCode result = DBIERR_EOF;
  const bool filtered = FilterActive(aFilter);
  TPoolBuffer buf(*this);
  WalkRecords(aTrans, aFlipOrder, 0, 0, [&](std::int64_t r, const std::uint8_t* seg, std::uint16_t size) {
    bool passes = true;
    if (filtered) {
      DecodeWalked(aTrans, r, seg, size, buf.Data);
      passes = aFilter->MatchesBuffer(buf.Data);
    }
    if (passes) ++aRecNo;
    if (r == aRefNr) {
      result = passes ? 0 : DBIERR_NOCURRREC;
      return false;
    }
    return true;
  });
  return result;
}

TnxErrorCode TnxVariableRecordEngine::RecNoSet(TnxBaseTransaction* aTrans, std::uint32_t aRecNo, std::int64_t& aRefNr,
                                               TnxBaseFilterEngine* aFilter, bool aFlipOrder) {
  aRefNr = 0;
  TnxErrorCode result = DBIERR_EOF;
  if (aRecNo == 0) return result;
  const bool filtered = FilterActive(aFilter);
  TPoolBuffer buf(*this);
  std::uint32_t remaining = aRecNo;
  WalkRecords(aTrans, aFlipOrder, 0, 0, [&](std::int64_t r, const std::uint8_t* seg, std::uint16_t size) {
    if (filtered) {
      DecodeWalked(aTrans, r, seg, size, buf.Data);
      if (!aFilter->MatchesBuffer(buf.Data)) return true;
    }
    if (--remaining == 0) {
      aRefNr = r;
      result = 0;
      return false;
    }
    return true;
  });
  return result;
}

TnxRecordIteratorResult TnxVariableRecordEngine::ReadRecordForIterate(TnxBaseTransaction* aTrans, std::int64_t aRefNr,
                                                                      std::uint8_t** aData,
                                                                      const TnxRecordIterator& aIterator,
                                                                      void* aCookie, TnxBaseFilterEngine* aFilter) {
  if (!FilterActive(aFilter)) aFilter = nullptr;
  TIterateBuffer b(*this, aData, aFilter != nullptr);
  std::uint8_t* buf = b.Buf;
  ReadHome(aTrans, aRefNr, buf);
  if (aFilter && !aFilter->MatchesBuffer(buf)) return rirContinue;
  return aIterator(aCookie, aRefNr, buf);
}

TnxRecordIteratorResult TnxVariableRecordEngine::RecoverIterate(PnxBlock aBlock, TnxBlockNumber aBlockNumber,
                                                                std::uint8_t** aData,
                                                                const TnxRecordIterator& aIterator, void* aCookie) {
  TnxRecordIteratorResult result = rirContinue;
  TnxBaseBlockHeapEngine* bh = reHeapEngine->BlockHeapEngine();
  if (!aBlock || !nxHasSignature(aBlock, reHeapEngine->SigDataBlock()) || nxGetCardinal(aBlock + nxbhThisBlock) != aBlockNumber ||
      !bh->CheckBlockLayout(aBlock))
    return result;
  std::unique_ptr<TPoolBuffer> pool;
  std::uint8_t* buf = nullptr;
  if (aData) {
    if (*aData) {
      buf = *aData;
    } else {
      pool = std::make_unique<TPoolBuffer>(*this);
      buf = pool->Data;
    }
  }
  std::uint32_t s = 0;
  std::uint16_t size = 0;
  for (;;) {
    const std::uint8_t* seg = nullptr;
    try {
      seg = bh->GetNextSegment(aBlock, s, size);
    } catch (const EnxBaseException&) {
      break;  // what follows a damaged slot cannot be trusted
    }
    if (!seg || size < 2) break;
    if (seg[0] & nxvrfStub) continue;
    if (buf) {
      try {
        DecodeBody(seg, size, buf, 0);
      } catch (const EnxBaseException&) {
        continue;  // a record that cannot be decoded is not salvaged
      }
    }
    result = aIterator(aCookie, 0, buf);
    if (result == rirStop) break;
  }
  return result;
}

}  // namespace korvi
