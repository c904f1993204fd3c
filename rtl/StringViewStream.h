#pragma once

// A read-only stream over bytes that stay where they are: a large content handed to a reader of
// streams without a copy of it made first. The bytes must outlive the stream; writes write nothing.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rtl/Stream.h"

namespace korvi {

class TStringViewStream : public TStream {
public:
  explicit TStringViewStream(std::string_view Bytes) : FBytes(Bytes) {}
  // Copies up to Count bytes from the position (fewer at the end).
  std::int64_t Read(void* Buffer, std::int64_t Count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(Count, Size() - FPos));
    if (n > 0) std::memcpy(Buffer, FBytes.data() + FPos, static_cast<std::size_t>(n));
    FPos += n;
    return n;
  }
  // Refused: the bytes are not the stream's own.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  // Moves within the bytes, clamped to their ends.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    const std::int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : Size();
    FPos = std::clamp<std::int64_t>(base + Offset, 0, Size());
    return FPos;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }

private:
  std::string_view FBytes;
  std::int64_t FPos = 0;
};

}  // namespace korvi
