#pragma once
// The remote message: the 32-byte header, the optional error-text block, the body and its
// compression, and the queue in which a client collects the messages of one session. Everything a
// peer sends is checked here before a byte of it is trusted: sizes before allocation, the error
// block against what is left, decompressed sizes against the announced ones, batch sub-records
// against the rest of their batch.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllTypes.h"

namespace korvi {

// Little-endian integers of the wire forms.
inline void nxPutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void nxPutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t nxGetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t nxGetLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Codes of the transports.
constexpr TnxErrorCode DBIERR_NX_LOSTCONNECTION = 11276;    // "Lost communication with network server."
constexpr TnxErrorCode DBIERR_NX_CANNOTCONNECT = 11278;     // "Cannot locate or connect to network server."
constexpr TnxErrorCode DBIERR_NX_NOTAPPLICABLE = 10756;     // "Operation not applicable."
constexpr TnxErrorCode DBIERR_NX_TRANSPORTHANDLE = 9990;    // "Invalid handle to the function."
constexpr TnxErrorCode DBIERR_NX_BADLOGIN = 10036;          // "Unknown user name or password."
constexpr TnxErrorCode DBIERR_NX_PARAM = 9986;              // "Invalid parameter."
constexpr TnxErrorCode DBIERR_NX_VERSION = 12039;           // "Server is incompatible version."
constexpr TnxErrorCode DBIERR_NX_CAPABILITY = 12289;        // "Capability not supported."
constexpr TnxErrorCode DBIERR_NX_MSGUNKNOWN = 15522;        // "Message is unrecognized."
constexpr TnxErrorCode DBIERR_NX_SAMESESSION = 10760;       // "Objects are not owned by the same session."

KORVI_NX_EXCEPTION(EnxTransportException, EnxBaseException)

// Message types.
enum TnxMsgType : std::uint8_t {
  nxmtRequest = 1,
  nxmtReply = 2,
  nxmtPost = 3,
  nxmtOpenTransport = 10,
  nxmtTransportReply = 11,
  nxmtAttachConnection = 12,
  nxmtOpenSession = 20,
  nxmtSessionReply = 21,
  nxmtCloseSession = 22,
  nxmtRegisterCallback = 30,
  nxmtCallbackReply = 31,
  nxmtHeartbeat = 254,
  nxmtFailure = 255,
};

// Options of an open-transport message (bhOptions): the client takes a 128-bit attach key behind
// the 32-bit marker (the answer's body is 20 bytes, not 4) and attaches with both.
constexpr std::uint8_t nxmoAskAttachKey = 0x01;
constexpr std::size_t nxAttachKeySize = 16;

constexpr std::uint8_t mhfErrorMessage = 0x01;
constexpr std::uint8_t mhfErrorMessageIsUnicode = 0x02;
constexpr std::size_t nxHeaderSize = 32;
// The message format version a client writes; a receiver refuses 3 and higher.
constexpr std::uint8_t nxMessageVersion = 2;
// The message number that carries a batch of replies.
constexpr std::uint32_t nxBatchMsgID = 255;
// The one compression engine of this system: zlib's deflate.
constexpr std::uint8_t nxCompressZlib = 1;

struct TnxBaseHeader {
  std::uint32_t bhTransportID = 0;
  std::uint32_t bhSessionID = 0;
  std::uint8_t bhVersion = nxMessageVersion;
  std::int8_t bhThreadPriority = 0;
  std::uint8_t bhFlags = 0;
  // What a message asks beyond its type; 0 from older peers, which ignore it (nxmoAskAttachKey).
  std::uint8_t bhOptions = 0;
  std::uint32_t bhMsgID = 0;
  std::uint32_t bhLength = nxHeaderSize;
  std::uint32_t bhParts = 0;
  std::uint16_t bhErrorCode = 0;
  std::uint8_t bhMsgType = 0;
  std::uint8_t bhCompressType = 0;
  std::uint32_t bhUncompressedSize = 0;
};

void nxWriteHeader(const TnxBaseHeader& aHeader, std::uint8_t* aOut);
TnxBaseHeader nxReadHeader(const std::uint8_t* aIn);

// What a receiver accepts. Before a login on the transport a message carries at most
// PreLoginLimit bytes after its header; never more than MaxMessageSize, decompressed included.
struct TnxFrameLimits {
  std::uint32_t MaxMessageSize = 64u << 20;
  std::uint32_t PreLoginLimit = 65536;
  std::uint32_t Limit(bool aLoggedIn) const { return aLoggedIn ? MaxMessageSize : std::min(PreLoginLimit, MaxMessageSize); }
};

// What the messages a server receives may hold together: every connection's receive buffers
// (the body as it arrives, and its decompressed form) beyond a small allowance of its own, so that
// logins and small requests still go through while large ones have filled it. A server's
// listening transports share one.
constexpr std::size_t nxMessageMemoryAllowance = 65536;
constexpr std::uint64_t nxDefaultMessageMemory = 256ull << 20;
class TnxMessageMemory {
public:
  explicit TnxMessageMemory(std::uint64_t aLimit = nxDefaultMessageMemory) : mmLimit(aLimit) {}
  std::uint64_t Limit() const { return mmLimit.load(); }
  void SetLimit(std::uint64_t aLimit) { mmLimit = aLimit; }
  std::uint64_t Used() const { return mmUsed.load(); }
  // False, and nothing taken, when aBytes more would pass the limit.
  bool Take(std::uint64_t aBytes);
  void Give(std::uint64_t aBytes) { mmUsed.fetch_sub(aBytes); }

private:
  std::atomic<std::uint64_t> mmLimit;
  std::atomic<std::uint64_t> mmUsed{0};
};

// One connection's part of a TnxMessageMemory: what its receive buffers hold now.
class TnxMessageMemoryLease {
public:
  explicit TnxMessageMemoryLease(std::shared_ptr<TnxMessageMemory> aMemory = nullptr) : mlMemory(std::move(aMemory)) {}
  ~TnxMessageMemoryLease() { Hold(0); }
  TnxMessageMemoryLease(const TnxMessageMemoryLease&) = delete;
  TnxMessageMemoryLease& operator=(const TnxMessageMemoryLease&) = delete;
  // The connection's buffers hold aBytes from now on: false (and the part unchanged) when that
  // would pass the limit; always true without a shared memory.
  bool Hold(std::size_t aBytes);
  const std::shared_ptr<TnxMessageMemory>& Memory() const { return mlMemory; }

private:
  std::shared_ptr<TnxMessageMemory> mlMemory;
  std::uint64_t mlCharged = 0;
};

// 0 when the header may be followed by its announced bytes; otherwise the code to answer with
// (12039 for a version of 3 or more, 11276 for a length the limits refuse).
TnxErrorCode nxCheckHeader(const TnxBaseHeader& aHeader, const TnxFrameLimits& aLimits, bool aLoggedIn);

// One received message after its error block was taken off and its body decompressed.
struct TnxReceivedMessage {
  TnxBaseHeader Header;
  std::vector<std::uint8_t> Body;
  bool HasErrorText = false;
  std::string ErrorText;  // UTF-8
};

// Parses what follows the header (bhLength - 32 bytes): 0, or 11276 for a malformed error block,
// a body that does not decompress to exactly its announced size, or an unknown compression; 9473
// when aLease (may be null) cannot hold the body beside the aAlsoHeld bytes its caller holds.
TnxErrorCode nxParseMessage(const TnxBaseHeader& aHeader, const std::uint8_t* aRest, std::size_t aRestLen,
                            const TnxFrameLimits& aLimits, bool aLoggedIn, TnxReceivedMessage& aMessage,
                            TnxMessageMemoryLease* aLease = nullptr, std::size_t aAlsoHeld = 0);

// A whole message ready to be written: the header's length, flags and compression fields are
// filled in here. aErrorText (UTF-8) is sent for a non-zero error code when given; aPeerVersion
// decides its form (UTF-16 from 2, Windows-1250 at 1, none at 0). The body is compressed with
// aCompressType when it is longer than aCompressLimit and the result is shorter.
std::vector<std::uint8_t> nxBuildMessage(TnxBaseHeader aHeader, const void* aBody, std::size_t aBodyLen,
                                         std::uint8_t aCompressType = 0, std::uint32_t aCompressLimit = 512,
                                         const std::string* aErrorText = nullptr,
                                         std::uint8_t aPeerVersion = nxMessageVersion);
// The same into aOut, whose memory is used again (large messages then cost no fresh pages).
void nxBuildMessageInto(std::vector<std::uint8_t>& aOut, TnxBaseHeader aHeader, const void* aBody,
                        std::size_t aBodyLen, std::uint8_t aCompressType = 0, std::uint32_t aCompressLimit = 512,
                        const std::string* aErrorText = nullptr, std::uint8_t aPeerVersion = nxMessageVersion);

// nxBuildMessageInto without the body when the body goes as it is (not compressed): aOut then
// holds the head (header and error block) and the result is true; the caller writes the body
// after it. False when aOut holds the whole message.
bool nxBuildMessageHeadInto(std::vector<std::uint8_t>& aOut, TnxBaseHeader aHeader, const void* aBody,
                            std::size_t aBodyLen, std::uint8_t aCompressType = 0, std::uint32_t aCompressLimit = 512,
                            const std::string* aErrorText = nullptr, std::uint8_t aPeerVersion = nxMessageVersion);

// Compression engines by number: false for an unknown number or data that does not inflate to
// exactly aExpected bytes.
bool nxCompress(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen, std::vector<std::uint8_t>& aOut);
bool nxDecompress(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen, std::size_t aExpected,
                  std::vector<std::uint8_t>& aOut);
// The same with the output grown as it comes (never past aExpected): aMayHold (may be empty) is
// asked before each growth with the output's new capacity. 0; 11276 for an unknown engine or data
// that does not inflate to exactly aExpected bytes; 9473 when aMayHold refused (aOut is then empty).
TnxErrorCode nxDecompressGrowing(std::uint8_t aEngine, const std::uint8_t* aData, std::size_t aLen,
                                 std::size_t aExpected, std::vector<std::uint8_t>& aOut,
                                 const std::function<bool(std::size_t aCapacity)>& aMayHold);

// ---- Messages handed to command handlers and queued on the client -------------------------------

struct TnxDataMessage {
  std::uint32_t dmMsg = 0;
  const void* dmSource = nullptr;
  std::uint32_t dmSessionID = 0;
  std::uint32_t dmErrorCode = 0;
  std::vector<std::uint8_t> dmData;
};

// The replies and posts of one session, in arrival order. A batch (message 255) is expanded into
// its sub-records when it reaches the front: each sub-record is 4 bytes message number, 4 bytes
// length (including these 12 bytes, at least 12 and never past the batch's end), 4 bytes error
// code and its body; a first sub-record with an error is the only one taken. A malformed batch
// becomes one message 255 with 11276. The owner serialises Push and Pop.
class TnxDataMessageQueue {
public:
  void Push(const void* aSource, std::uint32_t aMsg, std::uint32_t aSessionID, std::uint32_t aError,
            const void* aData, std::size_t aDataLen);
  std::unique_ptr<TnxDataMessage> Pop();
  bool Empty() const { return dmqItems.empty(); }
  std::size_t Count() const { return dmqItems.size(); }

private:
  void ExpandFront();
  std::deque<std::unique_ptr<TnxDataMessage>> dmqItems;
};

// Little-endian helpers of the packed request and reply blocks.
class TnxBlockWriter {
public:
  TnxBlockWriter& U8(std::uint8_t v) { b.push_back(v); return *this; }
  TnxBlockWriter& Flag(bool v) { return U8(v ? 0xFF : 0x00); }
  TnxBlockWriter& Bool(bool v) { return U8(v ? 1 : 0); }
  TnxBlockWriter& U16(std::uint16_t v) { return LE(v, 2); }
  TnxBlockWriter& U32(std::uint32_t v) { return LE(v, 4); }
  TnxBlockWriter& I32(std::int32_t v) { return LE(static_cast<std::uint32_t>(v), 4); }
  TnxBlockWriter& I64(std::int64_t v) { return LE(static_cast<std::uint64_t>(v), 8); }
  TnxBlockWriter& LE(std::uint64_t v, int aBytes) {
    for (int i = 0; i < aBytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  TnxBlockWriter& Raw(const void* p, std::size_t n);
  std::vector<std::uint8_t> b;
};

// Reads a packed block; every read past the end raises EnxTransportException with 9986.
class TnxBlockReader {
public:
  TnxBlockReader(const std::uint8_t* aData, std::size_t aLen) : p(aData), n(aLen) {}
  explicit TnxBlockReader(const std::vector<std::uint8_t>& v) : p(v.data()), n(v.size()) {}
  std::uint8_t U8();
  bool Bool() { return U8() != 0; }
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64();
  const std::uint8_t* Take(std::size_t aCount);
  std::size_t Left() const { return n - pos; }
  std::size_t Position() const { return pos; }

private:
  const std::uint8_t* p;
  std::size_t n;
  std::size_t pos = 0;
};

}  // namespace korvi
