// The batch fill's readers from any bytes: a film's name gives a code and parts that agree with
// it, and the parameter file's section read, written back into the same text and read again gives
// the same settings (a value keeps to one line, without its outer blanks).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layers/video/R_VidImportName.h"

namespace {

std::string OneLine(std::string S) {
  for (char& c : S)
    if (c == '\r' || c == '\n') c = ' ';
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size > 1 << 14) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);

  const std::string_view name = bytes.substr(0, std::min<std::size_t>(Size, 30));
  TVidNameParts parts;
  const int code = ParseVidFileName(name, parts);
  if (code != vrcNone && code != vrcNameLength && code != vrcLapNumber) std::abort();
  if ((code == vrcNameLength) != (name.size() < 24 || name.size() > 27)) std::abort();
  if (code == vrcNone) {
    if (parts.Lap1 <= 0 || parts.Lap2 <= 0 || parts.Lane > 9 || parts.Source.size() != 2) std::abort();
    double date = 0;
    if (VidNameDate(parts, date) && (parts.Month < 1 || parts.Month > 12 || parts.Day < 1 || parts.Day > 31))
      std::abort();
  }

  const TVidImportParams read = ReadVidImportParams(bytes);
  TVidImportParams expected = read;
  expected.Path = OneLine(read.Path);
  expected.Ext = OneLine(read.Ext);
  const std::string written = WriteVidImportParams(bytes, read);
  if (!(ReadVidImportParams(written) == expected)) std::abort();
  if (!(ReadVidImportParams(WriteVidImportParams("", read)) == expected)) std::abort();
  return 0;
}
