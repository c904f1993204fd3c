// libFuzzer target: the segments of a JPEG file. Reading must never crash or read past its input;
// the metadata it kept, written in front of a picture and read again, must come back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/T_ImgData.h"
#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tImgMetaData md;
  md.ReadFromStream(TImgPictureType::itJpeg, bytes);
  for (int i = 0; i <= md.ItemCount(); ++i) md.GetValueByIndex(i);
  md.GetJTSK();
  md.OrigDateTime();
  if (md.HasIPTC()) md.FillInIptc();

  TimgData img(255);
  if (!img.ReadJpegSections(bytes)) return 0;
  static const std::string body("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\xFF\xD9", 28);
  std::string written;
  try {
    written = img.BuildEXIFJpeg(body, false);
  } catch (const std::exception&) {
    __builtin_trap();  // a picture we made ourselves is always a JPEG
  }
  TimgData again(255);
  again.ReadJpegSections(written);
  if (again.HasEXIF() != img.HasEXIF() || again.HasIPTC() != img.HasIPTC() || again.HasComment() != img.HasComment())
    __builtin_trap();
  if (img.HasComment() && again.GetCommentSegment() != img.GetCommentSegment()) __builtin_trap();
  if (img.HasEXIF() && again.ExifObj->FITagCount() != img.ExifObj->FITagCount()) __builtin_trap();
  return 0;
}
