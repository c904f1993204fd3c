// Photo metadata: the EXIF, GPS and IPTC data of 1 000 JPEG photos read from their files, ours
// against libexiv2 (when it is installed: KORVI_BENCH_EXIV2).
//
// Both sides open each file, read its metadata segments (EXIF with its EXIF and GPS directories,
// IPTC), turn every EXIF and IPTC value into its text and take the date taken and the position:
// ours through the image-metadata object, libexiv2 through readMetadata and toString of each datum.
// The photos are made once per process (320 x 240 pixels, some 20 entries each, a thumbnail-free
// EXIF block, an IPTC block with keywords) in a private temporary folder, removed at the end.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/T_ImgData.h"
#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"

#ifdef KORVI_BENCH_EXIV2
#include <exiv2/exiv2.hpp>
#endif

using namespace korvi;

namespace {

constexpr int kPhotos = 1000;

std::string U16(std::uint32_t v) { return std::string{char(v >> 8), char(v)}; }
std::string U32(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A big-endian TIFF block of one directory chain: IFD0 (camera, date, pointers), the EXIF
// directory and the GPS directory; values are laid out after the directories.
std::string ExifTiff(int I) {
  struct E { std::uint16_t Tag, Fmt; std::uint32_t Count; std::string Value; };
  auto ascii = [](std::uint16_t t, const std::string& s) { return E{t, 2, static_cast<std::uint32_t>(s.size() + 1), s + '\0'}; };
  auto rat = [](std::uint16_t t, std::vector<std::pair<std::uint32_t, std::uint32_t>> v) {
    std::string b;
    for (auto [n, d] : v) b += U32(n) + U32(d);
    return E{t, 5, static_cast<std::uint32_t>(v.size()), b};
  };
  auto shrt = [](std::uint16_t t, std::uint32_t v) { return E{t, 3, 1, U16(v) + U16(0)}; };
  const std::string date = "2024:05:" + std::to_string(10 + I % 18) + " 10:20:" + std::to_string(10 + I % 50);
  std::vector<E> ifd0 = {ascii(0x010F, "Canon"), ascii(0x0110, "PowerShot A" + std::to_string(I % 90)),
                         shrt(0x0112, 1), rat(0x011A, {{72, 1}}), rat(0x011B, {{72, 1}}), shrt(0x0128, 2),
                         ascii(0x0131, "Korvi"), ascii(0x0132, date), {0x8769, 4, 1, ""}, {0x8825, 4, 1, ""}};
  std::vector<E> exif = {rat(0x829A, {{1, 250}}), rat(0x829D, {{28, 10}}), shrt(0x8827, 200),
                         {0x9000, 7, 4, "0230"}, ascii(0x9003, date), ascii(0x9004, date),
                         rat(0x920A, {{35, 1}}), shrt(0x9209, 16),
                         {0x9286, 7, 20, std::string("ASCII\0\0\0Lipa u cesty", 20)},
                         shrt(0xA002, 320), shrt(0xA003, 240)};
  std::vector<E> gps = {{0, 1, 4, std::string("\2\2\0\0", 4)}, ascii(1, "N"),
                        rat(2, {{49, 1}, {static_cast<std::uint32_t>(I % 60), 1}, {3456, 100}}), ascii(3, "E"),
                        rat(4, {{16, 1}, {36, 1}, {static_cast<std::uint32_t>(I % 59), 1}})};
  auto dirSize = [](const std::vector<E>& d) { return static_cast<std::uint32_t>(2 + 12 * d.size() + 4); };
  const std::uint32_t at0 = 8, atExif = at0 + dirSize(ifd0), atGps = atExif + dirSize(exif);
  std::uint32_t data = atGps + dirSize(gps);
  std::string values;
  auto dir = [&](std::vector<E>& d) {
    std::string out = U16(static_cast<std::uint32_t>(d.size()));
    for (auto& e : d) {
      if (e.Tag == 0x8769 && e.Fmt == 4 && e.Value.empty()) e.Value = U32(atExif);
      if (e.Tag == 0x8825 && e.Fmt == 4 && e.Value.empty()) e.Value = U32(atGps);
      out += U16(e.Tag) + U16(e.Fmt) + U32(e.Count);
      if (e.Value.size() <= 4) {
        out += e.Value + std::string(4 - e.Value.size(), '\0');
      } else {
        out += U32(data + static_cast<std::uint32_t>(values.size()));
        values += e.Value;
        if (values.size() % 2) values += '\0';
      }
    }
    return out + U32(0);
  };
  std::string tiff = "MM" + U16(42) + U32(8);
  tiff += dir(ifd0);
  tiff += dir(exif);
  tiff += dir(gps);
  return tiff + values;
}

struct Photos {
  std::filesystem::path Dir;
  std::vector<std::string> Files;

  Photos() {
    std::string t = (std::filesystem::temp_directory_path() / "korvi_bench_photos_XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    Dir = t;
    QImage img(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) img.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 85);
    const std::string picture(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (int i = 0; i < kPhotos; ++i) {
      const std::string tiff = ExifTiff(i);
      const std::size_t len = tiff.size() + 8;
      std::string head("\xFF\xD8\xFF\xE1", 4);
      head += static_cast<char>(len >> 8);
      head += static_cast<char>(len & 0xFF);
      head += std::string("Exif\0\0", 6) + tiff + "\xFF\xD9";
      TimgData meta(0);
      meta.ReadJpegSections(head);
      TIPTCdata iptc(&meta);
      iptc.AddOrAppend("Keywords", "lipa,strom,park " + std::to_string(i % 7));
      iptc.AddTag("City", "Brno");
      iptc.AddTag("ImageCaption", "Lipa srdcita u cesty");
      meta.MakeIPTCSegment(iptc.IPTCArrayToBuffer());
      const std::string file = (Dir / ("photo" + std::to_string(i) + ".jpg")).string();
      std::ofstream(file, std::ios::binary) << meta.BuildEXIFJpeg(picture, false);
      Files.push_back(file);
    }
  }
  ~Photos() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

Photos& ThePhotos() {
  static Photos photos;
  return photos;
}

void BM_JpegMetadata1000(benchmark::State& state) {
  const auto& files = ThePhotos().Files;
  for (auto _ : state) {
    std::size_t chars = 0;
    double sum = 0;
    for (const std::string& f : files) {
      tImgMetaData md;
      if (!md.ProcessFile(f)) state.SkipWithError("a photo was not read");
      for (int i = 0; i < md.ItemCount(); ++i) chars += md.GetValueByIndex(i).size();
      if (md.FillInIptc())
        for (const auto& e : md.IptcObj->fITagArray) chars += e.Data.size();
      sum += md.OrigDateTime() + md.GetWGSDegrees(wcLatitude) + md.GetWGSDegrees(wcLongitude);
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
// aim: 1.0
BENCHMARK(BM_JpegMetadata1000)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_EXIV2
double Exiv2Degrees(const Exiv2::ExifData& Exif, const char* Key, const char* RefKey) {
  const auto it = Exif.findKey(Exiv2::ExifKey(Key));
  if (it == Exif.end() || it->count() < 3) return 0;
  double v = it->toFloat(0) + it->toFloat(1) / 60 + it->toFloat(2) / 3600;
  const auto ref = Exif.findKey(Exiv2::ExifKey(RefKey));
  if (ref != Exif.end() && (ref->toString() == "S" || ref->toString() == "W")) v = -v;
  return v;
}

void BM_JpegMetadata1000_Exiv2(benchmark::State& state) {
  const auto& files = ThePhotos().Files;
  for (auto _ : state) {
    std::size_t chars = 0;
    double sum = 0;
    for (const std::string& f : files) {
      auto image = Exiv2::ImageFactory::open(f);
      image->readMetadata();
      const Exiv2::ExifData& exif = image->exifData();
      if (exif.empty()) state.SkipWithError("a photo was not read");
      for (const auto& d : exif) chars += d.toString().size();
      for (const auto& d : image->iptcData()) chars += d.toString().size();
      const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
      if (date != exif.end()) sum += date->toString().size();
      sum += Exiv2Degrees(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef") +
             Exiv2Degrees(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef");
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_JpegMetadata1000_Exiv2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
