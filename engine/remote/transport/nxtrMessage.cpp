#include "engine/remote/transport/nxtrMessage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "rtl/CodePage.h"

namespace korvi {

void nxWriteHeader(const TnxBaseHeader& h, std::uint8_t* o) {
  nxPutLe32(o + 0, h.bhTransportID);
  nxPutLe32(o + 4, h.bhSessionID);
  o[8] = h.bhVersion;
  o[9] = static_cast<std::uint8_t>(h.bhThreadPriority);
  o[10] = h.bhFlags;
  o[11] = h.bhOptions;
  nxPutLe32(o + 12, h.bhMsgID);
  nxPutLe32(o + 16, h.bhLength);
  nxPutLe32(o + 20, h.bhParts);
  nxPutLe16(o + 24, h.bhErrorCode);
  o[26] = h.bhMsgType;
  o[27] = h.bhCompressType;
  nxPutLe32(o + 28, h.bhUncompressedSize);
}

TnxBaseHeader nxReadHeader(const std::uint8_t* i) {
  TnxBaseHeader h;
  h.bhTransportID = nxGetLe32(i + 0);
  h.bhSessionID = nxGetLe32(i + 4);
  h.bhVersion = i[8];
  h.bhThreadPriority = static_cast<std::int8_t>(i[9]);
  h.bhFlags = i[10];
  h.bhOptions = i[11];
  h.bhMsgID = nxGetLe32(i + 12);
  h.bhLength = nxGetLe32(i + 16);
  h.bhParts = nxGetLe32(i + 20);
  h.bhErrorCode = nxGetLe16(i + 24);
  h.bhMsgType = i[26];
  h.bhCompressType = i[27];
  h.bhUncompressedSize = nxGetLe32(i + 28);
  return h;
}

TnxErrorCode nxCheckHeader(const TnxBaseHeader& h, const TnxFrameLimits& aLimits, bool aLoggedIn) {
  if (h.bhVersion >= 3) return DBIERR_NX_VERSION;
  if (h.bhLength < nxHeaderSize) return DBIERR_NX_LOSTCONNECTION;
  std::uint64_t rest = h.bhLength - nxHeaderSize;
  std::uint32_t limit = aLimits.Limit(aLoggedIn);
  if (rest > limit) return DBIERR_NX_LOSTCONNECTION;
  if (h.bhUncompressedSize != 0 && h.bhCompressType != 0 && h.bhUncompressedSize > limit)
    return DBIERR_NX_LOSTCONNECTION;
  return 0;
}

bool TnxMessageMemory::Take(std::uint64_t aBytes) {
  std::uint64_t used = mmUsed.load();
  do {
    if (aBytes > mmLimit.load() || used > mmLimit.load() - aBytes) return false;
  } while (!mmUsed.compare_exchange_weak(used, used + aBytes));
  return true;
}

bool TnxMessageMemoryLease::Hold(std::size_t aBytes) {
  if (!mlMemory) return true;
  std::uint64_t charge = aBytes > nxMessageMemoryAllowance ? aBytes - nxMessageMemoryAllowance : 0;
  if (charge > mlCharged) {
    if (!mlMemory->Take(charge - mlCharged)) return false;
  } else if (charge < mlCharged) {
    mlMemory->Give(mlCharged - charge);
  }
  mlCharged = charge;
  return true;
}

TnxErrorCode nxParseMessage(const TnxBaseHeader& h, const std::uint8_t* aRest, std::size_t aRestLen,
                            const TnxFrameLimits& aLimits, bool aLoggedIn, TnxReceivedMessage& m,
                            TnxMessageMemoryLease* aLease, std::size_t aAlsoHeld) {
  m = TnxReceivedMessage();
  m.Header = h;
  std::size_t pos = 0;
  if ((h.bhFlags & mhfErrorMessage) && h.bhVersion >= 1) {
    if (aRestLen < 4) return DBIERR_NX_LOSTCONNECTION;
    std::uint32_t n = nxGetLe32(aRest);
    pos = 4;
    bool unicode = (h.bhFlags & mhfErrorMessageIsUnicode) != 0;
    std::uint64_t bytes = unicode ? std::uint64_t(n) * 2 : n;
    if (bytes > aRestLen - pos) return DBIERR_NX_LOSTCONNECTION;
    const char* text = reinterpret_cast<const char*>(aRest + pos);
    m.ErrorText = unicode ? Utf16LEToUtf8(std::string_view(text, bytes)) : Cp1250ToUtf8(std::string_view(text, bytes));
    m.HasErrorText = true;
    pos += bytes;
  }
  const std::uint8_t* body = aRest + pos;
  std::size_t bodyLen = aRestLen - pos;
  if (h.bhUncompressedSize != 0 && h.bhCompressType != 0) {
    if (h.bhUncompressedSize > aLimits.Limit(aLoggedIn)) return DBIERR_NX_LOSTCONNECTION;
    std::function<bool(std::size_t)> mayHold;
    if (aLease) mayHold = [&](std::size_t aCapacity) { return aLease->Hold(aAlsoHeld + aCapacity); };
    TnxErrorCode r = nxDecompressGrowing(h.bhCompressType, body, bodyLen, h.bhUncompressedSize, m.Body, mayHold);
    if (r != 0) return r;
  } else {
    if (aLease && !aLease->Hold(aAlsoHeld + bodyLen)) return DBIERR_NOMEMORY;
    m.Body.assign(body, body + bodyLen);
  }
  return 0;
}

bool nxCompress(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen, std::vector<std::uint8_t>& aOut) {
  if (aEngine != nxCompressZlib) return false;
  uLongf outLen = compressBound(static_cast<uLong>(aLen));
  aOut.resize(outLen);
  if (compress2(aOut.data(), &outLen, aData, static_cast<uLong>(aLen), Z_BEST_SPEED) != Z_OK) return false;
  aOut.resize(outLen);
  return true;
}

bool nxDecompress(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen, std::size_t aExpected,
                  std::vector<std::uint8_t>& aOut) {
  return nxDecompressGrowing(aEngine, aData, aLen, aExpected, aOut, nullptr) == 0;
}

TnxErrorCode nxDecompressGrowing(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen,
                                 std::size_t aExpected, std::vector<std::uint8_t>& aOut,
                                 const std::function<bool(std::size_t)>& aMayHold) {
  aOut.clear();
  if (aEngine != nxCompressZlib || aLen > 0xFFFFFFFFu) return DBIERR_NX_LOSTCONNECTION;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return DBIERR_NOMEMORY;
  zs.next_in = const_cast<Bytef*>(aData);
  zs.avail_in = static_cast<uInt>(aLen);
  // The output grows with what the data gives, not with what its header announced: a few bytes
  // that claim a large size cost no more than they inflate to.
  constexpr std::size_t kFirst = 64 * 1024;
  std::size_t produced = 0;
  TnxErrorCode result = DBIERR_NX_LOSTCONNECTION;
  while (true) {
    if (produced == aOut.size()) {
      if (aOut.size() == aExpected) {
        // Full: the data must end here, without a byte more.
        Bytef extra;
        zs.next_out = &extra;
        zs.avail_out = 1;
        if (inflate(&zs, Z_NO_FLUSH) == Z_STREAM_END && zs.avail_out == 1) result = 0;
        break;
      }
      std::size_t next = std::min(aExpected, std::max(kFirst, aOut.size() * 2));
      if (aMayHold && !aMayHold(next)) {
        result = DBIERR_NOMEMORY;
        break;
      }
      aOut.reserve(next);
      aOut.resize(next);
    }
    std::size_t room = std::min<std::size_t>(aOut.size() - produced, 0x40000000u);
    zs.next_out = aOut.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    int r = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (r == Z_STREAM_END) {
      if (produced == aExpected) result = 0;
      break;
    }
    if (r != Z_OK) break;  // damaged, or the data ended before its stream did
  }
  inflateEnd(&zs);
  if (result != 0) aOut = std::vector<std::uint8_t>();
  return result;
}

std::vector<std::uint8_t> nxBuildMessage(TnxBaseHeader h, const void* aBody, std::size_t aBodyLen,
                                         std::uint8_t aCompressType, std::uint32_t aCompressLimit,
                                         const std::string* aErrorText, std::uint8_t aPeerVersion) {
  std::vector<std::uint8_t> out;
  nxBuildMessageInto(out, h, aBody, aBodyLen, aCompressType, aCompressLimit, aErrorText, aPeerVersion);
  return out;
}

namespace {
bool BuildMessage(std::vector<std::uint8_t>& out, TnxBaseHeader h, const void* aBody, std::size_t aBodyLen,
                  std::uint8_t aCompressType, std::uint32_t aCompressLimit, const std::string* aErrorText,
                  std::uint8_t aPeerVersion, bool aHeadOnly) {
  std::string block;
  h.bhFlags = 0;
  if (aErrorText && !aErrorText->empty() && h.bhErrorCode != 0 && aPeerVersion >= 1) {
    std::string text;
    std::uint32_t n;
    if (aPeerVersion >= 2) {
      text = Utf8ToUtf16LE(*aErrorText);
      n = static_cast<std::uint32_t>(text.size() / 2);
      h.bhFlags = mhfErrorMessage | mhfErrorMessageIsUnicode;
    } else {
      text = Utf8ToCp1250(*aErrorText);
      n = static_cast<std::uint32_t>(text.size());
      h.bhFlags = mhfErrorMessage;
    }
    block.resize(4);
    nxPutLe32(reinterpret_cast<std::uint8_t*>(block.data()), n);
    block += text;
  }
  const std::uint8_t* body = static_cast<const std::uint8_t*>(aBody);
  std::vector<std::uint8_t> packed;
  h.bhCompressType = aCompressType;
  h.bhUncompressedSize = 0;
  if (aCompressType != 0 && aBodyLen > aCompressLimit && nxCompress(aCompressType, body, aBodyLen, packed) &&
      packed.size() < aBodyLen) {
    h.bhUncompressedSize = static_cast<std::uint32_t>(aBodyLen);
    body = packed.data();
    aBodyLen = packed.size();
  }
  // A body sent as it is stays where it lies when the caller writes it itself.
  aHeadOnly = aHeadOnly && packed.empty();
  // Built by appending: no zero-filling of a buffer that is written over at once.
  out.clear();
  out.reserve(nxHeaderSize + block.size() + (aHeadOnly ? 0 : aBodyLen));
  h.bhLength = static_cast<std::uint32_t>(nxHeaderSize + block.size() + aBodyLen);
  out.resize(nxHeaderSize);
  nxWriteHeader(h, out.data());
  out.insert(out.end(), block.begin(), block.end());
  if (aBodyLen && !aHeadOnly) out.insert(out.end(), body, body + aBodyLen);
  return aHeadOnly;
}
}  // namespace

void nxBuildMessageInto(std::vector<std::uint8_t>& out, TnxBaseHeader h, const void* aBody, std::size_t aBodyLen,
                        std::uint8_t aCompressType, std::uint32_t aCompressLimit, const std::string* aErrorText,
                        std::uint8_t aPeerVersion) {
  BuildMessage(out, h, aBody, aBodyLen, aCompressType, aCompressLimit, aErrorText, aPeerVersion, false);
}

bool nxBuildMessageHeadInto(std::vector<std::uint8_t>& out, TnxBaseHeader h, const void* aBody, std::size_t aBodyLen,
                            std::uint8_t aCompressType, std::uint32_t aCompressLimit, const std::string* aErrorText,
                            std::uint8_t aPeerVersion) {
  return BuildMessage(out, h, aBody, aBodyLen, aCompressType, aCompressLimit, aErrorText, aPeerVersion, true);
}

// ---- Queue ----------------------------------------------------------------------------------------

void TnxDataMessageQueue::Push(const void* aSource, std::uint32_t aMsg, std::uint32_t aSessionID,
                               std::uint32_t aError, const void* aData, std::size_t aDataLen) {
  auto m = std::make_unique<TnxDataMessage>();
  m->dmSource = aSource;
  m->dmMsg = aMsg;
  m->dmSessionID = aSessionID;
  m->dmErrorCode = aError;
  if (aDataLen > 0 && aData)
    m->dmData.assign(static_cast<const std::uint8_t*>(aData), static_cast<const std::uint8_t*>(aData) + aDataLen);
  dmqItems.push_back(std::move(m));
}

void TnxDataMessageQueue::ExpandFront() {
  std::unique_ptr<TnxDataMessage> batch = std::move(dmqItems.front());
  dmqItems.pop_front();
  std::vector<std::unique_ptr<TnxDataMessage>> parts;
  const std::vector<std::uint8_t>& d = batch->dmData;
  std::size_t pos = 0;
  bool bad = false;
  while (pos < d.size()) {
    if (d.size() - pos < 12) {
      bad = true;
      break;
    }
    std::uint32_t msg = nxGetLe32(&d[pos]);
    std::uint32_t len = nxGetLe32(&d[pos + 4]);
    std::uint32_t err = nxGetLe32(&d[pos + 8]);
    if (len < 12 || len > d.size() - pos) {
      bad = true;
      break;
    }
    auto m = std::make_unique<TnxDataMessage>();
    m->dmMsg = msg;
    m->dmErrorCode = err;
    m->dmSource = batch->dmSource;
    m->dmSessionID = batch->dmSessionID;
    m->dmData.assign(d.begin() + static_cast<std::ptrdiff_t>(pos + 12), d.begin() + static_cast<std::ptrdiff_t>(pos + len));
    bool first = parts.empty();
    parts.push_back(std::move(m));
    if (first && err != 0) break;
    pos += len;
  }
  if (bad) {
    parts.clear();
    auto m = std::make_unique<TnxDataMessage>();
    m->dmMsg = nxBatchMsgID;
    m->dmErrorCode = DBIERR_NX_LOSTCONNECTION;
    m->dmSource = batch->dmSource;
    m->dmSessionID = batch->dmSessionID;
    parts.push_back(std::move(m));
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) dmqItems.push_front(std::move(*it));
}

std::unique_ptr<TnxDataMessage> TnxDataMessageQueue::Pop() {
  if (dmqItems.empty()) return nullptr;
  // An empty batch expands to nothing: the queue may be empty afterwards.
  while (!dmqItems.empty() && dmqItems.front()->dmMsg == nxBatchMsgID && dmqItems.front()->dmErrorCode == 0)
    ExpandFront();
  if (dmqItems.empty()) return nullptr;
  std::unique_ptr<TnxDataMessage> m = std::move(dmqItems.front());
  dmqItems.pop_front();
  return m;
}

// ---- Blocks ---------------------------------------------------------------------------------------

TnxBlockWriter& TnxBlockWriter::Raw(const void* p, std::size_t n) {
  const auto* s = static_cast<const std::uint8_t*>(p);
  b.insert(b.end(), s, s + n);
  return *this;
}

const std::uint8_t* TnxBlockReader::Take(std::size_t aCount) {
  if (aCount > n - pos) throw EnxTransportException(DBIERR_NX_PARAM);
  const std::uint8_t* r = p + pos;
  pos += aCount;
  return r;
}
std::uint8_t TnxBlockReader::U8() { return *Take(1); }
std::uint16_t TnxBlockReader::U16() { return nxGetLe16(Take(2)); }
std::uint32_t TnxBlockReader::U32() { return nxGetLe32(Take(4)); }
std::int64_t TnxBlockReader::I64() {
  const std::uint8_t* q = Take(8);
  return static_cast<std::int64_t>(std::uint64_t(nxGetLe32(q)) | (std::uint64_t(nxGetLe32(q + 4)) << 32));
}

}  // namespace korvi
