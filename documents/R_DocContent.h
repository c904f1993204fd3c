#pragma once
// The stored form of a document's content: the document types with their names, masks and
// extensions, the split into parts of 512 KiB, the running checksum over the parts and the zlib
// wrappers that pack and unpack one part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/T_SharedRecords.h"

namespace korvi {

// TDocumentType (the twelve kinds), their count and sets of them are the shared records of
// base/T_SharedRecords.h.

struct TDocumentTypeInfo {
  const char* Name;        // shown in lists
  const char* PluralName;  // file-dialog filters and captions
  const char* FileMasks;   // "*.jpg;*.jpeg;..."
  const char* DefaultExt;  // temporary files and icon probes
};
const TDocumentTypeInfo& DocumentTypeInfo(TDocumentType Type);

// The type whose masks hold the file's whole extension (compared without regard to case);
// dtUnknown for any other file.
TDocumentType DocumentTypeOfFile(std::string_view FileName);

// Pictures, video, audio and URL shortcuts are stored as they are, the rest compressed.
bool DocumentTypeCompressed(TDocumentType Type);

// Every part holds this many bytes of the content, the last one the rest.
constexpr std::int64_t DocumentPartSize = 524288;
// Parts a store writes together in one journalled transaction (4 MiB of content at most).
constexpr std::int32_t DocumentPartsPerCommit = 8;
constexpr std::int32_t DocumentPartCount(std::int64_t Size) {
  return Size > 0 ? static_cast<std::int32_t>((Size - 1) / DocumentPartSize + 1) : 0;
}

// The running checksum of a document: Adler-32 whose running value starts at 0 (not 1), each
// part continuing from the value of the part before; "abc" gives 0x024A0126.
std::uint32_t DocumentChecksum(std::uint32_t Running, const void* Data, std::size_t Size);
inline std::uint32_t DocumentChecksum(std::uint32_t Running, std::string_view Data) {
  return DocumentChecksum(Running, Data.data(), Data.size());
}

// A zlib stream (RFC 1950) of the bytes at zlib's default level; false when zlib fails.
bool CompressDocumentPart(std::string_view Data, std::string& Packed);
// Unpacks a zlib stream into at most MaxSize bytes. False for a damaged stream, for one that
// does not end, for bytes after its end and for one that would give more than MaxSize bytes: a
// forged part cannot make the reader allocate more than a part.
bool InflateDocumentPart(std::string_view Packed, std::size_t MaxSize, std::string& Data);

}  // namespace korvi
