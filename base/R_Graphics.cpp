#include "base/R_Graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPalette>
#include <QRawFont>

#include <algorithm>
#include <utility>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"

namespace korvi {

const std::array<const char*, ImageFormatCount> ImageFormatMimeTypes = {
    "image/unknown", "image/bmp", "image/png", "image/gif", "image/jpeg",
    "image/tiff",    "image/wmf", "image/emf", "image/exif", "image/icon"};

std::string ImageFormatMimeType(int Format) {
  if (Format < 0 || Format >= ImageFormatCount) return ImageFormatMimeTypes[ifUnknown];
  return ImageFormatMimeTypes[static_cast<std::size_t>(Format)];
}

namespace {
// The GDI+ image formats share everything but the last byte of their first part.
constexpr TGUID GdiPlusFormat(std::uint32_t d1) {
  return TGUID{d1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
}  // namespace

const TGUID ImageFormatUndefinedGuid = GdiPlusFormat(0xB96B3CA9);
const TGUID ImageFormatMemoryBMPGuid = GdiPlusFormat(0xB96B3CAA);
const TGUID ImageFormatBMPGuid = GdiPlusFormat(0xB96B3CAB);
const TGUID ImageFormatEMFGuid = GdiPlusFormat(0xB96B3CAC);
const TGUID ImageFormatWMFGuid = GdiPlusFormat(0xB96B3CAD);
const TGUID ImageFormatJPEGGuid = GdiPlusFormat(0xB96B3CAE);
const TGUID ImageFormatPNGGuid = GdiPlusFormat(0xB96B3CAF);
const TGUID ImageFormatGIFGuid = GdiPlusFormat(0xB96B3CB0);
const TGUID ImageFormatTIFFGuid = GdiPlusFormat(0xB96B3CB1);
const TGUID ImageFormatEXIFGuid = GdiPlusFormat(0xB96B3CB2);
const TGUID ImageFormatIconGuid = GdiPlusFormat(0xB96B3CB5);

int ImageFormatOfGuid(const TGUID& Guid) {
  const std::pair<const TGUID*, int> table[] = {
      {&ImageFormatMemoryBMPGuid, ifBmp}, {&ImageFormatBMPGuid, ifBmp},
      {&ImageFormatPNGGuid, ifPng},       {&ImageFormatGIFGuid, ifGif},
      {&ImageFormatJPEGGuid, ifJpeg},     {&ImageFormatTIFFGuid, ifTiff},
      {&ImageFormatWMFGuid, ifWmf},       {&ImageFormatEMFGuid, ifEmf},
      {&ImageFormatEXIFGuid, ifExif},     {&ImageFormatIconGuid, ifIcon}};
  for (const auto& [guid, format] : table)
    if (*guid == Guid) return format;
  return ifUnknown;
}

std::string GetImageCodec(int Format) {
  const std::string mime = ImageFormatMimeType(Format);
  const QByteArray mimeBytes(mime.data(), static_cast<qsizetype>(mime.size()));
  if (QImageWriter::supportedMimeTypes().contains(mimeBytes)) {
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mimeBytes);
    if (!formats.isEmpty()) return formats.first().toStdString();
  }
  throw Exception(korvi::Format("GetImageCodec: image format not supported (%s)", mime));
}

bool SaveBitmapToStream(const QImage& Bitmap, TStream& Stream, int Format, int Quality) {
  const std::string codec = GetImageCodec(Format);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray::fromStdString(codec));
  if (Format == ifJpeg) writer.setQuality(std::clamp(Quality, 0, 100));
  const bool ok = writer.write(Bitmap);
  buffer.close();
  if (ok) Stream.WriteBuffer(bytes.constData(), bytes.size());
  Stream.SetPosition(0);
  return ok;
}

bool IsTrueTypeFont(const std::string& FontName) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString family = QString::fromStdString(FontName);
  if (family.trimmed().isEmpty()) return false;
  QFont font(family);
  if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) return false;
  const QRawFont raw = QRawFont::fromFont(font);
  return raw.isValid() && !raw.fontTable("glyf").isEmpty();
}

void ClearRect(TRect& Rect) { Rect = TRect{}; }

void InflateRectAll(TRect& Rect, std::int32_t Amount) {
  Rect.Left -= Amount;
  Rect.Top -= Amount;
  Rect.Right += Amount;
  Rect.Bottom += Amount;
}

bool RectEqual(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

void NormalizeRect(TRect& Rect) {
  if (Rect.Right < Rect.Left) std::swap(Rect.Left, Rect.Right);
  if (Rect.Bottom < Rect.Top) std::swap(Rect.Top, Rect.Bottom);
}

TColor ColorWithAlpha(TColor Color, std::uint8_t Alpha) {
  return (Color & 0x00FFFFFFu) | (static_cast<TColor>(Alpha) << 24);
}

namespace {

constexpr TColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return r | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// The platform's default scheme, by system colour number.
constexpr TColor DefaultSystemColors[] = {
    Rgb(0xC8, 0xC8, 0xC8), Rgb(0x00, 0x00, 0x00), Rgb(0x99, 0xB4, 0xD1), Rgb(0xBF, 0xCD, 0xDB),
    Rgb(0xF0, 0xF0, 0xF0), Rgb(0xFF, 0xFF, 0xFF), Rgb(0x64, 0x64, 0x64), Rgb(0x00, 0x00, 0x00),
    Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0x00), Rgb(0xB4, 0xB4, 0xB4), Rgb(0xF4, 0xF7, 0xFC),
    Rgb(0xAB, 0xAB, 0xAB), Rgb(0x00, 0x78, 0xD7), Rgb(0xFF, 0xFF, 0xFF), Rgb(0xF0, 0xF0, 0xF0),
    Rgb(0xA0, 0xA0, 0xA0), Rgb(0x6D, 0x6D, 0x6D), Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0x00),
    Rgb(0xFF, 0xFF, 0xFF), Rgb(0x69, 0x69, 0x69), Rgb(0xE3, 0xE3, 0xE3), Rgb(0x00, 0x00, 0x00),
    Rgb(0xFF, 0xFF, 0xE1), Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x66, 0xCC), Rgb(0xB9, 0xD1, 0xEA),
    Rgb(0xD7, 0xE4, 0xF2), Rgb(0x33, 0x99, 0xFF), Rgb(0xF0, 0xF0, 0xF0)};

bool PaletteColor(unsigned index, QColor& color) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QPalette palette = QGuiApplication::palette();
  QPalette::ColorGroup group = QPalette::Active;
  QPalette::ColorRole role;
  switch (index) {
    case 4: case 30: role = QPalette::Window; break;        // menu, menu bar
    case 5: role = QPalette::Base; break;                   // window
    case 7: role = QPalette::WindowText; break;             // menu text
    case 8: role = QPalette::Text; break;                    // window text
    case 13: case 29: role = QPalette::Highlight; break;    // highlight, menu highlight
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;                // button face
    case 16: role = QPalette::Mid; break;                   // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; break;  // grey text
    case 18: role = QPalette::ButtonText; break;
    case 20: role = QPalette::Light; break;                 // button highlight
    case 21: role = QPalette::Shadow; break;                // dark 3D shadow
    case 22: role = QPalette::Midlight; break;              // 3D light
    case 23: role = QPalette::ToolTipText; break;           // info text
    case 24: role = QPalette::ToolTipBase; break;           // info background
    case 26: role = QPalette::Link; break;                  // hot light
    default: return false;
  }
  color = palette.color(group, role);
  return true;
}

}  // namespace

TColor ColorToRGB(TColor Color) {
  if ((Color & 0xFF000000u) != clSystemColor) return Color;
  const unsigned index = Color & 0xFFu;
  QColor color;
  if (PaletteColor(index, color))
    return Rgb(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
               static_cast<std::uint8_t>(color.blue()));
  if (index < std::size(DefaultSystemColors)) return DefaultSystemColors[index];
  return 0;
}

std::string ColorToHtml(TColor Color) {
  const TColor rgb = ColorToRGB(Color);
  return Format("#%.2x%.2x%.2x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace korvi
