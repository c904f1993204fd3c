#pragma once
// Pictures and small graphics routines: saving a bitmap through the image writers installed with
// Qt under the system's numbering of image formats, the picture-format GUIDs that stored pictures
// carry, whether a font is a TrueType font, and helpers on rectangles and colours.

#include <array>
#include <cstdint>
#include <string>

#include "base/R_Conv.h"

class QImage;

namespace korvi {

class TStream;

// Image format numbers of the system.
enum TImageFormat : int {
  ifUnknown = 0,
  ifBmp = 1,
  ifPng = 2,
  ifGif = 3,
  ifJpeg = 4,
  ifTiff = 5,
  ifWmf = 6,
  ifEmf = 7,
  ifExif = 8,
  ifIcon = 9,
};
constexpr int ImageFormatCount = 10;

// The MIME type of each format number.
extern const std::array<const char*, ImageFormatCount> ImageFormatMimeTypes;
// The MIME type of a format number; "image/unknown" for a number outside 0..9.
std::string ImageFormatMimeType(int Format);

// The image-format GUIDs of stored pictures (the published GDI+ constants).
extern const TGUID ImageFormatUndefinedGuid;
extern const TGUID ImageFormatMemoryBMPGuid;
extern const TGUID ImageFormatBMPGuid;
extern const TGUID ImageFormatEMFGuid;
extern const TGUID ImageFormatWMFGuid;
extern const TGUID ImageFormatJPEGGuid;
extern const TGUID ImageFormatPNGGuid;
extern const TGUID ImageFormatGIFGuid;
extern const TGUID ImageFormatTIFFGuid;
extern const TGUID ImageFormatEXIFGuid;
extern const TGUID ImageFormatIconGuid;
// The format number of an image-format GUID: MemoryBMP and BMP 1, PNG 2, GIF 3, JPEG 4, TIFF 5,
// WMF 6, EMF 7, EXIF 8, Icon 9; any other 0.
int ImageFormatOfGuid(const TGUID& Guid);

// The name of the first installed Qt image writer whose MIME type equals the format's MIME type
// exactly; raises "GetImageCodec: image format not supported (%s)" with the MIME type when there
// is none (there is never one for WMF, EMF, EXIF or icons).
std::string GetImageCodec(int Format);
// Writes the bitmap into the stream at its position with the writer of GetImageCodec (which
// raises for a format without one); JPEG takes Quality (0 to 100), the other formats no
// parameters. The stream is then positioned at its start. True when the writer reports success.
bool SaveBitmapToStream(const QImage& Bitmap, TStream& Stream, int Format, int Quality);

// True when a font of that family is installed and has TrueType outlines. Needs a running
// QGuiApplication; a family that is not installed is not a TrueType font (the desktop would
// substitute another one).
bool IsTrueTypeFont(const std::string& FontName);

// A rectangle of the platform's layout: right and bottom lie outside it.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

void ClearRect(TRect& Rect);
void InflateRectAll(TRect& Rect, std::int32_t Amount);
bool RectEqual(const TRect& A, const TRect& B);
void NormalizeRect(TRect& Rect);

// Colours of the platform's layout: red in the lowest byte, then green, then blue. A top byte
// 0xFF marks a system colour whose low byte is the system colour's number.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000u;

// The colour's low 24 bits with Alpha as the top byte.
TColor ColorWithAlpha(TColor Color, std::uint8_t Alpha);
// A system colour resolved to its current RGB value (from the application's palette when there is
// a QGuiApplication, the platform's classic defaults otherwise); other colours unchanged.
TColor ColorToRGB(TColor Color);
// "#" and red, green, blue as two upper-case hexadecimal digits each.
std::string ColorToHtml(TColor Color);

}  // namespace korvi
