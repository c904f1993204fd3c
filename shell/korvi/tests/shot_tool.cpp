// The program sessions' screenshots and pixel reads (window_kit.sh): a few hundred per session, which
// ImageMagick's import and convert made the largest share of the sessions' processor time on two
// cores (a process start with its configuration, then a full PNG compression for every step).
//
//   korvi_shot FILE.png             the root window of $DISPLAY as PNG (fast compression)
//   korvi_shot --crop-sum WxH+X+Y   a checksum of the root window's pixels in the crop (to see
//                                   whether a part of the screen changed)
//   korvi_shot --pixels FILE WxH+X+Y  the crop's pixels as ImageMagick's "txt:" lines,
//                                   "x,y: (r,g,b)", relative to the crop, 0-255
//
// A crop reaching beyond the image is cut to it, as ImageMagick's -crop with +repage does.
#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& Text) {
  std::fprintf(stderr, "korvi_shot: %s\n", Text.c_str());
  return 1;
}

// One number of a crop after its sign ("+12", "-3", "+-3"); false when none stands there.
bool CropNumber(const char*& P, int& Value, bool Signed) {
  int sign = 1;
  if (Signed) {
    if (*P != '+' && *P != '-') return false;
    for (; *P == '+' || *P == '-'; ++P)
      if (*P == '-') sign = -sign;
  }
  if (*P < '0' || *P > '9') return false;
  long v = 0;
  for (; *P >= '0' && *P <= '9' && v < 1000000; ++P) v = v * 10 + (*P - '0');
  Value = static_cast<int>(sign * v);
  return true;
}

// "WxH+X+Y" as ImageMagick writes a crop (an offset may be "+-3"); false when it is no such text.
bool ParseCrop(const char* Text, QRect& Rect) {
  int w = 0, h = 0, x = 0, y = 0;
  const char* p = Text;
  if (!CropNumber(p, w, false) || *p++ != 'x' || !CropNumber(p, h, false) || !CropNumber(p, x, true) ||
      !CropNumber(p, y, true) || *p != 0 || w <= 0 || h <= 0)
    return false;
  Rect = QRect(x, y, w, h);
  return true;
}

// The root window of the display's default screen; a null image (and the reason) on failure.
QImage GrabRoot(std::string& Error) {
  int screenNo = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    Error = "no display";
    return {};
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
  const xcb_screen_t* s = it.data;
  const int w = s->width_in_pixels, h = s->height_in_pixels;
  xcb_generic_error_t* err = nullptr;
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, static_cast<std::uint16_t>(w),
                       static_cast<std::uint16_t>(h), ~0u),
      &err);
  QImage out;
  if (!r) {
    Error = "the screen could not be read (X error " + std::to_string(err ? err->error_code : 0) + ")";
    std::free(err);
  } else if (r->depth != 24 || xcb_get_image_data_length(r) != w * h * 4) {
    Error = "the screen is not of 24 bits in 32 (depth " + std::to_string(r->depth) + ")";
  } else {
    // A depth of 24 in 32 bits is the byte order B, G, R, unused: QImage's RGB32 on this machine.
    out = QImage(xcb_get_image_data(r), w, h, w * 4, QImage::Format_RGB32).copy();
  }
  std::free(r);
  xcb_disconnect(c);
  return out;
}

int Shot(const char* File) {
  std::string error;
  QImage img = GrabRoot(error);
  if (img.isNull()) return Fail(error);
  // Qt's quality 0-100 goes from the strongest compression to none; this is zlib's level 1 or 2:
  // a fifth larger than the strongest and several times faster.
  if (!img.save(QString::fromLocal8Bit(File), "PNG", 80)) return Fail(std::string("cannot write ") + File);
  return 0;
}

int CropSum(const char* Crop) {
  QRect rect;
  if (!ParseCrop(Crop, rect)) return Fail(std::string("not a crop WxH+X+Y: ") + Crop);
  std::string error;
  QImage img = GrabRoot(error);
  if (img.isNull()) return Fail(error);
  rect = rect.intersected(img.rect());
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the crop's pixels
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); ++x) {
      std::uint32_t p = line[x] & 0xffffffu;
      for (int b = 0; b < 3; ++b, p >>= 8) h = (h ^ (p & 0xffu)) * 1099511628211ull;
    }
  }
  std::printf("%016llx %dx%d\n", static_cast<unsigned long long>(h), rect.width(), rect.height());
  return 0;
}

int Pixels(const char* File, const char* Crop) {
  QRect rect;
  if (!ParseCrop(Crop, rect)) return Fail(std::string("not a crop WxH+X+Y: ") + Crop);
  QImage img(QString::fromLocal8Bit(File));
  if (img.isNull()) return Fail(std::string("cannot read ") + File);
  img = img.convertToFormat(QImage::Format_RGB32);
  rect = rect.intersected(img.rect());
  std::string out;
  out.reserve(static_cast<std::size_t>(rect.width()) * rect.height() * 24);
  char buf[64];
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QRgb p = line[x];
      const int n = std::snprintf(buf, sizeof buf, "%d,%d: (%d,%d,%d)\n", x - rect.left(), y - rect.top(),
                                  qRed(p), qGreen(p), qBlue(p));
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') return Shot(argv[1]);
  if (argc == 3 && std::strcmp(argv[1], "--crop-sum") == 0) return CropSum(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--pixels") == 0) return Pixels(argv[2], argv[3]);
  std::fprintf(stderr, "usage: korvi_shot FILE.png | --crop-sum WxH+X+Y | --pixels FILE WxH+X+Y\n");
  return 2;
}
