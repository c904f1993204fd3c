#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRawFont>

#include <cstring>

#include "base/R_Graphics.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"

using namespace korvi;

namespace {

void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "base_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives to the end of the process
}

QImage TestPicture() {
  QImage image(32, 24, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 8, y * 10, 128));
  return image;
}

bool QtCanWrite(const char* mime) { return QImageWriter::supportedMimeTypes().contains(QByteArray(mime)); }

}  // namespace

TEST(ImageFormats, MimeTypesByNumber) {
  const char* expected[] = {"image/unknown", "image/bmp", "image/png", "image/gif", "image/jpeg",
                            "image/tiff",    "image/wmf", "image/emf", "image/exif", "image/icon"};
  for (int i = 0; i < ImageFormatCount; ++i) EXPECT_EQ(ImageFormatMimeType(i), expected[i]);
  EXPECT_EQ(ImageFormatMimeType(10), "image/unknown");
  EXPECT_EQ(ImageFormatMimeType(-1), "image/unknown");
}

TEST(ImageFormats, GuidsOfStoredPictures) {
  // the published GUID texts
  const struct {
    const char* guid;
    int format;
  } cases[] = {
      {"{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}", 1}, {"{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}", 1},
      {"{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}", 2}, {"{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}", 3},
      {"{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}", 4}, {"{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}", 5},
      {"{B96B3CAD-0728-11D3-9D7B-0000F81EF32E}", 6}, {"{B96B3CAC-0728-11D3-9D7B-0000F81EF32E}", 7},
      {"{B96B3CB2-0728-11D3-9D7B-0000F81EF32E}", 8}, {"{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}", 9},
      {"{B96B3CA9-0728-11D3-9D7B-0000F81EF32E}", 0}, {"{00000000-0000-0000-0000-000000000000}", 0},
      {"{B96B3CAF-0728-11D3-9D7B-0000F81EF32F}", 0},
  };
  for (const auto& c : cases) {
    TGUID guid;
    const char* p = c.guid + 1;
    guid.D1 = static_cast<std::uint32_t>(std::stoul(std::string(p, 8), nullptr, 16));
    guid.D2 = static_cast<std::uint16_t>(std::stoul(std::string(p + 9, 4), nullptr, 16));
    guid.D3 = static_cast<std::uint16_t>(std::stoul(std::string(p + 14, 4), nullptr, 16));
    const std::string rest = std::string(p + 19, 4) + std::string(p + 24, 12);
    for (int i = 0; i < 8; ++i) guid.D4[i] = static_cast<std::uint8_t>(std::stoul(rest.substr(i * 2, 2), nullptr, 16));
    EXPECT_EQ(ImageFormatOfGuid(guid), c.format) << c.guid;
  }
}

TEST(ImageFormats, FormatsWithoutAWriterRaiseTheMessage) {
  EnsureQtApplication();
  for (int format : {ifUnknown, ifWmf, ifEmf, ifExif, ifIcon}) {
    try {
      GetImageCodec(format);
      ADD_FAILURE() << format;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "GetImageCodec: image format not supported (" + ImageFormatMimeType(format) + ")");
    }
  }
  // GIF and TIFF depend on the writers installed with Qt
  for (int format : {ifGif, ifTiff}) {
    if (QtCanWrite(ImageFormatMimeType(format).c_str()))
      EXPECT_FALSE(GetImageCodec(format).empty());
    else
      EXPECT_THROW(GetImageCodec(format), Exception);
  }
}

TEST(ImageFormats, SaveBitmapWritesAReadablePictureAndRewinds) {
  EnsureQtApplication();
  const QImage picture = TestPicture();
  for (int format : {ifBmp, ifPng, ifJpeg, ifGif, ifTiff}) {
    if (!QtCanWrite(ImageFormatMimeType(format).c_str())) continue;
    TMemoryStream stream;
    ASSERT_TRUE(SaveBitmapToStream(picture, stream, format, 90)) << format;
    EXPECT_EQ(stream.Position(), 0);
    ASSERT_GT(stream.Size(), 0);
    const QByteArray bytes(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes)) << format;
    EXPECT_EQ(back.size(), picture.size());
    if (format == ifBmp || format == ifPng) {
      EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
    }
  }
  // the stored form is what its format says
  TMemoryStream png;
  SaveBitmapToStream(picture, png, ifPng, 0);
  EXPECT_EQ(std::memcmp(png.Memory(), "\x89PNG", 4), 0);
  TMemoryStream bmp;
  SaveBitmapToStream(picture, bmp, ifBmp, 0);
  EXPECT_EQ(std::memcmp(bmp.Memory(), "BM", 2), 0);
}

TEST(ImageFormats, JpegQualityIsPassed) {
  EnsureQtApplication();
  QImage noise(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 91) & 0xFF, (x * y) & 0xFF, (x ^ y) * 4));
  TMemoryStream low, high;
  ASSERT_TRUE(SaveBitmapToStream(noise, low, ifJpeg, 5));
  ASSERT_TRUE(SaveBitmapToStream(noise, high, ifJpeg, 100));
  EXPECT_LT(low.Size(), high.Size());
}

TEST(ImageFormats, NoWriterMeansNothingWritten) {
  EnsureQtApplication();
  TMemoryStream stream;
  EXPECT_THROW(SaveBitmapToStream(TestPicture(), stream, ifEmf, 90), Exception);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(Fonts, TrueTypeOnlyForAnInstalledTrueTypeFamily) {
  EnsureQtApplication();
  EXPECT_FALSE(IsTrueTypeFont("Písmo, které neexistuje 12345"));
  EXPECT_FALSE(IsTrueTypeFont(""));
  // every installed family with TrueType outlines answers true
  int checked = 0;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isScalable(family)) continue;
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    if (raw.fontTable("glyf").isEmpty()) continue;
    EXPECT_TRUE(IsTrueTypeFont(family.toStdString())) << family.toStdString();
    if (++checked == 3) break;
  }
  if (QFontDatabase::families().contains("DejaVu Sans")) {
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(IsTrueTypeFont("DejaVu Sans"));
    EXPECT_TRUE(IsTrueTypeFont("dejavu sans"));  // family names ignore letter case
  }
}

TEST(Rectangles, Helpers) {
  TRect r{10, 20, 0, 5};
  NormalizeRect(r);
  EXPECT_TRUE(RectEqual(r, TRect{0, 5, 10, 20}));
  TRect ordered{1, 2, 3, 4};
  NormalizeRect(ordered);
  EXPECT_TRUE(RectEqual(ordered, TRect{1, 2, 3, 4}));
  InflateRectAll(r, 3);
  EXPECT_TRUE(RectEqual(r, TRect{-3, 2, 13, 23}));
  InflateRectAll(r, -3);
  EXPECT_TRUE(RectEqual(r, TRect{0, 5, 10, 20}));
  EXPECT_FALSE(RectEqual(r, TRect{0, 5, 10, 21}));
  ClearRect(r);
  EXPECT_TRUE(RectEqual(r, TRect{}));
}

TEST(Colours, AlphaAndHtml) {
  EXPECT_EQ(ColorWithAlpha(0x12345678u, 0xAB), 0xAB345678u);
  EXPECT_EQ(ColorWithAlpha(0x00FFFFFFu, 0), 0x00FFFFFFu);
  EXPECT_EQ(ColorToHtml(255), "#FF0000");          // red is the lowest byte
  EXPECT_EQ(ColorToHtml(0x00FF00), "#00FF00");
  EXPECT_EQ(ColorToHtml(0xFF0000), "#0000FF");
  EXPECT_EQ(ColorToHtml(0x0A0B0C), "#0C0B0A");
  EXPECT_EQ(ColorToHtml(0x7F0A0B0C), "#0C0B0A");   // a top byte other than the marker is ignored
  // system colours are resolved first: the text is one of a real colour, never the marker
  const std::string window = ColorToHtml(clSystemColor | 5);
  EXPECT_EQ(window.size(), 7u);
  EXPECT_EQ(ColorToRGB(clSystemColor | 5) & 0xFF000000u, 0u);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
}
