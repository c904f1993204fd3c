// libFuzzer target: camera maker notes. The first byte chooses the make and the byte order, the
// rest is the note, placed in an EXIF block of that camera; decoding must never crash and must
// leave the EXIF reading intact.

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/T_ImgData.h"

using namespace korvi;

namespace {

std::string U16(bool MM, std::uint32_t v) {
  return MM ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
}
std::string U32(bool MM, std::uint32_t v) {
  return MM ? std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}
            : std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 60000) return 0;
  static const char* const makes[] = {"NIKON", "OLYMPUS", "CASIO", "FUJIFILM", "Canon", "SEIKO EPSON",
                                      "SANYO", "Minolta", "Leica"};
  const bool mm = data[0] & 0x80;
  const std::string make = makes[(data[0] & 0x7F) % 9];
  const std::string note(reinterpret_cast<const char*>(data) + 1, size - 1);
  // IFD0 at 8: Make, Model, ExifOffset; the EXIF directory: ExifVersion, MakerNote.
  std::string tiff = (mm ? std::string("MM") : std::string("II")) + U16(mm, 42) + U32(mm, 8);
  const std::uint32_t ifd0 = 8, exifDir = ifd0 + 2 + 3 * 12 + 4, values = exifDir + 2 + 2 * 12 + 4;
  const std::string makeZ = make + std::string(1, '\0'), model("X1 D\0", 5);
  tiff += U16(mm, 3);
  tiff += U16(mm, 0x010F) + U16(mm, 2) + U32(mm, static_cast<std::uint32_t>(makeZ.size())) + U32(mm, values);
  tiff += U16(mm, 0x0110) + U16(mm, 2) + U32(mm, 5) + U32(mm, values + static_cast<std::uint32_t>(makeZ.size()));
  tiff += U16(mm, 0x8769) + U16(mm, 4) + U32(mm, 1) + U32(mm, exifDir) + U32(mm, 0);
  tiff += U16(mm, 2);
  tiff += U16(mm, 0x9000) + U16(mm, 7) + U32(mm, 4) + std::string((data[0] & 0x40) ? "0220" : "0210", 4);
  tiff += U16(mm, 0x927C) + U16(mm, 7) + U32(mm, static_cast<std::uint32_t>(note.size())) +
          (note.size() <= 4 ? note + std::string(4 - note.size(), '\0')
                            : U32(mm, values + static_cast<std::uint32_t>(makeZ.size() + model.size())));
  tiff += U32(mm, 0) + makeZ + model + (note.size() > 4 ? note : std::string());
  const std::size_t len = tiff.size() + 8;
  if (len > 65535) return 0;
  std::string jpeg("\xFF\xD8\xFF\xE1", 4);
  jpeg += static_cast<char>(len >> 8);
  jpeg += static_cast<char>(len & 0xFF);
  jpeg += std::string("Exif\0\0", 6) + tiff + std::string("\xFF\xD9", 2);
  TimgData img(255);
  if (!img.ReadJpegSections(jpeg) || !img.ExifObj) __builtin_trap();
  if (img.ExifObj->CameraMake != make) __builtin_trap();  // the EXIF reading went on
  // Values read from the note lie inside the data (the Canon fields' entries hold their text).
  for (const auto& e : img.ExifObj->FITagArray)
    if (e.Raw.size() > jpeg.size() && e.Raw != e.Data) __builtin_trap();
  return 0;
}
