#pragma once
// Stream adapters between the stream objects of the run-time layer (TStream) and IStream, the
// interface through which components hand streams to each other (XML documents, configuration
// text, clipboard data, stored documents). IStream keeps the COM calling convention of result
// codes, so that callers can tell "moved fewer bytes" from a failure.

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Interfaces.h"
#include "rtl/Stream.h"

namespace korvi {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103u);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

constexpr int STREAM_SEEK_SET = 0;
constexpr int STREAM_SEEK_CUR = 1;
constexpr int STREAM_SEEK_END = 2;
constexpr int STGTY_STREAM = 2;
constexpr int STG_LOCK_WRITE = 1;

struct TStatStg {
  int type = 0;
  std::uint64_t cbSize = 0;
  std::int64_t mtime = 0;  // FILETIME: 100 ns since 1601-01-01
  std::int64_t ctime = 0;
  std::int64_t atime = 0;
  std::uint32_t grfMode = 0;
  std::uint32_t grfLocksSupported = 0;
};

class IStream : public virtual IInterface {
public:
  virtual HRESULT Read(void* pv, std::uint32_t cb, std::uint32_t* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, std::uint32_t cb, std::uint32_t* pcbWritten) = 0;
  virtual HRESULT Seek(std::int64_t move, int origin, std::uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(std::uint64_t newSize) = 0;
  virtual HRESULT Stat(TStatStg* statstg, int grfStatFlag) = 0;
  virtual HRESULT Clone(Ref<IStream>& stm) = 0;
};

class IStreamAdapter : public virtual IStream {
public:
  virtual std::int64_t GetSize() = 0;
  virtual std::int64_t GetPosition() = 0;
  virtual void SetPosition(std::int64_t value) = 0;
  virtual TStream* GetStream() = 0;
};

enum class TStreamOwnership { soReference, soOwned };

// An IStream over a stream object, which it owns or merely references.
class TStreamAdapter : public virtual IStream, public virtual TInterfacedObject {
public:
  TStreamAdapter(TStream* stream, TStreamOwnership ownership = TStreamOwnership::soReference);
  ~TStreamAdapter() override;
  HRESULT Read(void* pv, std::uint32_t cb, std::uint32_t* pcbRead) override;
  HRESULT Write(const void* pv, std::uint32_t cb, std::uint32_t* pcbWritten) override;
  HRESULT Seek(std::int64_t move, int origin, std::uint64_t* newPosition) override;
  HRESULT SetSize(std::uint64_t newSize) override;
  HRESULT Stat(TStatStg* statstg, int grfStatFlag) override;
  HRESULT Clone(Ref<IStream>& stm) override;

protected:
  TStream* FStream;
  TStreamOwnership FOwnership;
};

class TStreamAdapter2 : public TStreamAdapter, public virtual IStreamAdapter {
public:
  using TStreamAdapter::TStreamAdapter;
  HRESULT Read(void* pv, std::uint32_t cb, std::uint32_t* pcbRead) override {
    return TStreamAdapter::Read(pv, cb, pcbRead);
  }
  HRESULT Write(const void* pv, std::uint32_t cb, std::uint32_t* pcbWritten) override {
    return TStreamAdapter::Write(pv, cb, pcbWritten);
  }
  HRESULT Seek(std::int64_t move, int origin, std::uint64_t* newPosition) override {
    return TStreamAdapter::Seek(move, origin, newPosition);
  }
  HRESULT SetSize(std::uint64_t newSize) override { return TStreamAdapter::SetSize(newSize); }
  // Zeros, then type stream, the size, the current local time for all three times and write
  // locks; no name.
  HRESULT Stat(TStatStg* statstg, int grfStatFlag) override;
  // A new adapter over an owned memory stream holding a copy of all bytes of this stream.
  HRESULT Clone(Ref<IStream>& stm) override;
  std::int64_t GetSize() override;
  std::int64_t GetPosition() override;
  void SetPosition(std::int64_t value) override;
  TStream* GetStream() override { return FStream; }
};

// A stream object that views an IStream.
class TIStreamAdapter : public TStream {
public:
  explicit TIStreamAdapter(Ref<IStream> stream) : FStream(std::move(stream)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;

private:
  Ref<IStream> FStream;
};

// A new IStream over an owned memory stream.
Ref<IStreamAdapter> NewMemoryIStream();

std::int64_t GetStreamSize(const Ref<IStream>& stream);  // 0 for no stream
void IStreamWriteInteger(const Ref<IStream>& stream, std::int32_t value);
std::int32_t IStreamReadInteger(const Ref<IStream>& stream);  // 0 when nothing is read
std::uint8_t IStreamReadByte(const Ref<IStream>& stream);     // 0 when nothing is read
// -1, 0 or 1; both positions are restored; a missing stream is smaller.
int CompareStreams(TStream* a, TStream* b);
int CompareBuffers(const void* a, std::size_t lenA, const void* b, std::size_t lenB);

// Clipboard data of a private format. Need a running QGuiApplication; the reader gives no stream
// when the clipboard holds no data of that format, the writer swallows failures.
Ref<IStreamAdapter> ClipboardReadStream(const std::string& format);
void ClipboardWriteStream(const std::string& format, const Ref<IStream>& stream) noexcept;

}  // namespace korvi
