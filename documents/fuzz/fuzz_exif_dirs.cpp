// libFuzzer target: EXIF and TIFF directories, read from a TIFF file and from an EXIF segment.
// Reading must never crash; the writes in place must never change the segment's size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/T_ImgData.h"
#include "documents/T_ImgMetaData.h"

using namespace korvi;

namespace {

void Exercise(TimgData& Img) {
  if (!Img.ExifObj) return;
  TImageInfo& info = *Img.ExifObj;
  const std::size_t size = info.DataBuff.size();
  info.GetImgDateTime();
  info.toLongString();
  info.EXIFArrayToXML();
  info.ProcessThumbnail();
  Img.ExtractThumbnailBuffer();
  info.AdjExifSize(1234, 4321);
  info.AdjDateTime(1, 2, 3, 4);
  info.WriteThruInt("Orientation", 3);
  info.WriteThruString("Make", "Korvi");
  info.SetExifComment("comment");
  if (info.DataBuff.size() != size) __builtin_trap();
  info.removeThumbnail();
  if (info.DataBuff.size() > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    TimgData tiff(255);
    if (tiff.ReadTiffSections(bytes)) Exercise(tiff);
  }
  if (bytes.size() + 8 <= 65535) {
    const std::size_t len = bytes.size() + 8;
    std::string jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg += static_cast<char>(len >> 8);
    jpeg += static_cast<char>(len & 0xFF);
    jpeg += std::string("Exif\0\0", 6) + bytes + std::string("\xFF\xD9", 2);
    TimgData img(255);
    img.ReadJpegSections(jpeg);
    Exercise(img);
    tImgMetaData md;
    if (md.ReadFromStream(TImgPictureType::itJpeg, jpeg)) {
      md.GetJTSK();
      for (int i = 0; i < md.ItemCount(); ++i) md.GetItemName(i);
    }
  }
  return 0;
}
