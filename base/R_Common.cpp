#include "base/R_Common.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/R_Conv.h"
#include "rtl/DateTime.h"

namespace korvi {

TStreamAdapter::TStreamAdapter(TStream* stream, TStreamOwnership ownership)
    : FStream(stream), FOwnership(ownership) {}

TStreamAdapter::~TStreamAdapter() {
  if (FOwnership == TStreamOwnership::soOwned) delete FStream;
}

HRESULT TStreamAdapter::Read(void* pv, std::uint32_t cb, std::uint32_t* pcbRead) {
  if (!pv) return STG_E_INVALIDPOINTER;
  try {
    auto n = FStream->Read(pv, cb);
    if (pcbRead) *pcbRead = static_cast<std::uint32_t>(n);
    return S_OK;
  } catch (...) {
    return STG_E_READFAULT;
  }
}

HRESULT TStreamAdapter::Write(const void* pv, std::uint32_t cb, std::uint32_t* pcbWritten) {
  if (!pv) return STG_E_INVALIDPOINTER;
  try {
    auto n = FStream->Write(pv, cb);
    if (pcbWritten) *pcbWritten = static_cast<std::uint32_t>(n);
    return S_OK;
  } catch (...) {
    return STG_E_CANTSAVE;
  }
}

HRESULT TStreamAdapter::Seek(std::int64_t move, int origin, std::uint64_t* newPosition) {
  if (origin < STREAM_SEEK_SET || origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  try {
    auto pos = FStream->Seek(move, static_cast<TSeekOrigin>(origin));
    if (newPosition) *newPosition = static_cast<std::uint64_t>(pos);
    return S_OK;
  } catch (...) {
    return STG_E_INVALIDPOINTER;
  }
}

HRESULT TStreamAdapter::SetSize(std::uint64_t newSize) {
  try {
    FStream->SetSize(static_cast<std::int64_t>(newSize));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TStreamAdapter::Stat(TStatStg* statstg, int) {
  if (!statstg) return STG_E_INVALIDPOINTER;
  try {
    *statstg = TStatStg{};
    statstg->type = STGTY_STREAM;
    statstg->cbSize = static_cast<std::uint64_t>(FStream->Size());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TStreamAdapter::Clone(Ref<IStream>& stm) {
  stm = nullptr;
  return E_NOTIMPL;
}

HRESULT TStreamAdapter2::Stat(TStatStg* statstg, int) {
  if (!statstg) return S_OK;
  try {
    *statstg = TStatStg{};
    statstg->type = STGTY_STREAM;
    statstg->cbSize = static_cast<std::uint64_t>(FStream->Size());
    // The local time as a FILETIME, taken without conversion to UTC.
    std::int64_t now = DateTimeToFileTime(Now());
    statstg->mtime = statstg->ctime = statstg->atime = now;
    statstg->grfLocksSupported = STG_LOCK_WRITE;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TStreamAdapter2::Clone(Ref<IStream>& stm) {
  stm = nullptr;
  try {
    auto copy = std::make_unique<TMemoryStream>();
    FStream->SetPosition(0);
    copy->CopyFrom(*FStream, 0);  // 0: the whole stream from its start
    stm = Ref<IStream>(new TStreamAdapter2(copy.release(), TStreamOwnership::soOwned));
    return S_OK;
  } catch (...) {
    stm = nullptr;
    return E_UNEXPECTED;
  }
}

std::int64_t TStreamAdapter2::GetSize() { return FStream->Size(); }
std::int64_t TStreamAdapter2::GetPosition() { return FStream->Position(); }
void TStreamAdapter2::SetPosition(std::int64_t value) { FStream->SetPosition(value); }

std::int64_t TIStreamAdapter::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t total = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    auto chunk = static_cast<std::uint32_t>(std::min<std::int64_t>(count, 1 << 30));
    std::uint32_t got = 0;
    if (!Succeeded(FStream->Read(p, chunk, &got)) || got == 0) break;
    total += got;
    p += got;
    count -= got;
  }
  return total;
}

std::int64_t TIStreamAdapter::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t total = 0;
  auto* p = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    auto chunk = static_cast<std::uint32_t>(std::min<std::int64_t>(count, 1 << 30));
    std::uint32_t put = 0;
    if (!Succeeded(FStream->Write(p, chunk, &put)) || put == 0) break;
    total += put;
    p += put;
    count -= put;
  }
  return total;
}

std::int64_t TIStreamAdapter::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::uint64_t pos = 0;
  if (!Succeeded(FStream->Seek(offset, static_cast<int>(origin), &pos)))
    throw EStreamError("Neplatná pozice v proudu");
  return static_cast<std::int64_t>(pos);
}

void TIStreamAdapter::SetSize(std::int64_t newSize) {
  if (newSize < 0 || !Succeeded(FStream->SetSize(static_cast<std::uint64_t>(newSize))))
    throw EStreamError("Velikost proudu nelze změnit");
}

Ref<IStreamAdapter> NewMemoryIStream() {
  return Ref<IStreamAdapter>(new TStreamAdapter2(new TMemoryStream, TStreamOwnership::soOwned));
}

std::int64_t GetStreamSize(const Ref<IStream>& stream) {
  if (!stream) return 0;
  std::uint64_t here = 0, end = 0;
  if (!Succeeded(stream->Seek(0, STREAM_SEEK_CUR, &here))) return 0;
  if (!Succeeded(stream->Seek(0, STREAM_SEEK_END, &end))) return 0;
  stream->Seek(static_cast<std::int64_t>(here), STREAM_SEEK_SET, nullptr);
  return static_cast<std::int64_t>(end);
}

void IStreamWriteInteger(const Ref<IStream>& stream, std::int32_t value) {
  std::uint8_t b[4];
  auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
  stream->Write(b, 4, nullptr);
}

std::int32_t IStreamReadInteger(const Ref<IStream>& stream) {
  std::uint8_t b[4] = {};
  std::uint32_t got = 0;
  if (!stream || !Succeeded(stream->Read(b, 4, &got)) || got != 4) return 0;
  return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24));
}

std::uint8_t IStreamReadByte(const Ref<IStream>& stream) {
  std::uint8_t b = 0;
  std::uint32_t got = 0;
  if (!stream || !Succeeded(stream->Read(&b, 1, &got)) || got != 1) return 0;
  return b;
}

int CompareStreams(TStream* a, TStream* b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  const std::int64_t posA = a->Position(), posB = b->Position();
  a->SetPosition(0);
  b->SetPosition(0);
  constexpr std::int64_t kBlock = 5120;
  std::vector<std::uint8_t> ba(kBlock), bb(kBlock);
  int result = 0;
  for (;;) {
    std::int64_t na = a->Read(ba.data(), kBlock);
    std::int64_t nb = b->Read(bb.data(), kBlock);
    result = CompareBuffers(ba.data(), std::size_t(na), bb.data(), std::size_t(nb));
    if (result != 0 || na < kBlock || nb < kBlock) break;
  }
  a->SetPosition(posA);
  b->SetPosition(posB);
  return result;
}

int CompareBuffers(const void* a, std::size_t lenA, const void* b, std::size_t lenB) {
  std::size_t n = std::min(lenA, lenB);
  int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (lenA == lenB) return 0;
  return lenA < lenB ? -1 : 1;
}

}  // namespace korvi
