#include "economics/R_CompanyClip.h"

#include "base/R_Common.h"
#include "base/T_Common.h"
#include "rtl/Stream.h"

namespace korvi {

std::vector<std::uint8_t> CompanyClipBytes(const Ref<IjivDataSource>& Source, const TCompanyRec& Rec) {
  const TVersion version(CompanyTableVersion);
  std::vector<std::uint8_t> bytes{version.Minor, version.Major, 1, 0, 0, 0};
  TCompanyListBuf buf(Rec);
  const Ref<IStream> stream = Source->RecordToStream(buf.Data.data(), true);
  if (!stream) return bytes;
  std::uint64_t end = 0;
  stream->Seek(0, 0, nullptr);
  std::uint8_t chunk[4096];
  for (;;) {
    std::uint32_t read = 0;
    stream->Read(chunk, sizeof chunk, &read);
    if (read == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + read);
    end += read;
  }
  return bytes;
}

int CompanyFromClipBytes(const Ref<IjivDataSource>& Source, const std::vector<std::uint8_t>& Bytes, TCompanyRec& Rec,
                         std::uint32_t& Count) {
  if (Bytes.size() < 6) return -1;
  const TVersion found(static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8)));
  Count = static_cast<std::uint32_t>(Bytes[2]) | static_cast<std::uint32_t>(Bytes[3]) << 8 |
          static_cast<std::uint32_t>(Bytes[4]) << 16 | static_cast<std::uint32_t>(Bytes[5]) << 24;
  const TVersion own(CompanyTableVersion);
  if (found.AsWord() < own.AsWord()) return 1;
  if (found.AsWord() > own.AsWord()) return 2;
  if (Count == 0 || Bytes.size() == 6) return -1;
  // The record is read from the bytes after the header and from nothing beyond them.
  auto* data = new TBytesStream(std::vector<std::uint8_t>(Bytes.begin() + 6, Bytes.end()));
  const Ref<IStream> stream = MakeRef<TStreamAdapter>(data, TStreamOwnership::soOwned);
  TCompanyListBuf buf;
  try {
    if (!Source->RecordFromStream(buf.Data.data(), stream)) return -1;
  } catch (...) {
    return -1;
  }
  Rec = CompanyFromBuffer(buf.Data.data());
  return 0;
}

}  // namespace korvi
