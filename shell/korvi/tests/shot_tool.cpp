// The program sessions' screenshots and pixel reads (window_kit.sh): a few hundred per session, which
// ImageMagick's import and convert made the largest share of the sessions' processor time on two
// cores (a process start with its configuration, then a full PNG compression for every step).
//
//   korvi_shot FILE.png             the root window of $DISPLAY as PNG (fast compression)
//   korvi_shot --crop-sum WxH+X+Y   a checksum of the root window's pixels in the crop (to see
//                                   whether a part of the screen changed)
//   korvi_shot --pixels FILE WxH+X+Y  the crop's pixels as ImageMagick's "txt:" lines,
//                                   "x,y: (r,g,b)", relative to the crop, 0-255
//   korvi_shot --windows            the number of top-level windows shown (mapped children of the
//                                   root: frames, menus, tool tips)
//   korvi_shot --wm SECONDS         waits until a window manager runs on the screen (the root
//                                   names its check window), at most SECONDS; exit 2 past them
//   korvi_shot --ping WINDOW SECONDS  sends the window's program three pings of the window
//                                   manager's kind (_NET_WM_PING), one after another's answer,
//                                   at most SECONDS; exit 0 when all three came back, 2 past them
//   korvi_shot --settle SECONDS SUM WxH+X+Y [WINDOWS]
//                                   waits until the crop's checksum differs from SUM (as
//                                   --crop-sum printed it before an input; "-" for any) and, with
//                                   WINDOWS, at least that many top-level windows are shown, and
//                                   then until the crop has stayed unchanged for a quarter of a
//                                   second; at most SECONDS. Exit 0 when it settled so, 2 when the
//                                   time ran out (the caller goes on as after a fixed sleep).
//
// A crop reaching beyond the image is cut to it, as ImageMagick's -crop with +repage does.
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// A connection to $DISPLAY with its default screen's root; null on failure.
struct Display {
  xcb_connection_t* Conn = nullptr;
  const xcb_screen_t* Screen = nullptr;
  Display() {
    int screenNo = 0;
    Conn = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(Conn)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(Conn));
    for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
    Screen = it.data;
  }
  ~Display() { xcb_disconnect(Conn); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  QRect Rect() const { return QRect(0, 0, Screen->width_in_pixels, Screen->height_in_pixels); }
};

// A part of the root window (the whole of it for a null rectangle); a null image (and the
// reason) on failure. Only the part travels: a settle polls a small crop many times a second.
QImage Grab(const Display& D, QRect Part, std::string& Error) {
  if (!D.Screen) {
    Error = "no display";
    return {};
  }
  Part = Part.isNull() ? D.Rect() : Part.intersected(D.Rect());
  if (Part.isEmpty()) {
    Error = "the crop lies outside the screen";
    return {};
  }
  const int w = Part.width(), h = Part.height();
  xcb_generic_error_t* err = nullptr;
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      D.Conn,
      xcb_get_image(D.Conn, XCB_IMAGE_FORMAT_Z_PIXMAP, D.Screen->root, static_cast<std::int16_t>(Part.x()),
                    static_cast<std::int16_t>(Part.y()), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                    ~0u),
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
  return out;
}

QImage GrabRoot(std::string& Error) {
  Display d;
  return Grab(d, QRect(), Error);
}

// FNV-1a over the image's pixels, a pixel (its 24 bits) at a time, as --crop-sum prints it: the
// sums are only ever compared with each other.
std::string SumText(const QImage& Img) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < Img.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(Img.constScanLine(y));
    for (int x = 0; x < Img.width(); ++x) h = (h ^ (line[x] & 0xffffffu)) * 1099511628211ull;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx %dx%d", static_cast<unsigned long long>(h), Img.width(), Img.height());
  return buf;
}

// The mapped children of the root; -1 when the tree cannot be read.
int ShownWindows(const Display& D) {
  if (!D.Screen) return -1;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(D.Conn, xcb_query_tree(D.Conn, D.Screen->root), nullptr);
  if (!tree) return -1;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  const int n = xcb_query_tree_children_length(tree);
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  asked.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) asked.push_back(xcb_get_window_attributes(D.Conn, kids[i]));
  int shown = 0;
  for (auto cookie : asked) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(D.Conn, cookie, nullptr);
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) ++shown;
    std::free(a);
  }
  std::free(tree);
  return shown;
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
  Display d;
  if (!d.Screen) return Fail("no display");
  // A crop wholly beside the screen sums no pixels, as ImageMagick's crop of nothing.
  if (!rect.intersects(d.Rect())) {
    std::printf("%s\n", SumText(QImage()).c_str());
    return 0;
  }
  std::string error;
  QImage img = Grab(d, rect, error);
  if (img.isNull()) return Fail(error);
  std::printf("%s\n", SumText(img).c_str());
  return 0;
}

int Windows() {
  Display d;
  const int n = ShownWindows(d);
  if (n < 0) return Fail("the windows of the screen could not be read");
  std::printf("%d\n", n);
  return 0;
}

// Whether a window manager of the freedesktop conventions (openbox) has taken the screen: it sets
// the root's _NET_SUPPORTING_WM_CHECK once it manages windows.
bool ManagerRuns(const Display& D) {
  static const char Name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(D.Conn, xcb_intern_atom(D.Conn, 1, sizeof Name - 1, Name), nullptr);
  if (!atom) return false;
  const xcb_atom_t a = atom->atom;
  std::free(atom);
  if (a == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      D.Conn, xcb_get_property(D.Conn, 0, D.Screen->root, a, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool set = p && xcb_get_property_value_length(p) >= 4;
  std::free(p);
  return set;
}

int WaitManager(const char* Seconds) {
  char* end = nullptr;
  const double limit = std::strtod(Seconds, &end);
  if (end == Seconds || *end || !(limit >= 0) || limit > 600) return Fail(std::string("not seconds: ") + Seconds);
  Display d;
  if (!d.Screen) return Fail("no display");
  QElapsedTimer clock;
  clock.start();
  do {
    if (ManagerRuns(d)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (clock.elapsed() < static_cast<qint64>(limit * 1000));
  return 2;
}

xcb_atom_t Atom(const Display& D, const char* Name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      D.Conn, xcb_intern_atom(D.Conn, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr);
  const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// Whether the program has taken the input sent before: a client answers a window manager's ping
// from its event loop, after the events that came before the ping. Qt answers while it reads the
// X events and hands the input to its widgets in the pass after, and their drawing is a pass later
// still, so three pings, each sent once the one before came back, stand for "the input handled
// and its answer drawn". A program that does not answer (busy, not a Qt window) costs the seconds
// given, which is what the fixed pause it stands for cost.
int Ping(const char* WindowText, const char* Seconds) {
  char* end = nullptr;
  const unsigned long window = std::strtoul(WindowText, &end, 0);
  if (end == WindowText || *end || window == 0 || window > 0xffffffffu)
    return Fail(std::string("not a window: ") + WindowText);
  const double limit = std::strtod(Seconds, &end);
  if (end == Seconds || *end || !(limit >= 0) || limit > 600) return Fail(std::string("not seconds: ") + Seconds);
  Display d;
  if (!d.Screen) return Fail("no display");
  const xcb_atom_t protocols = Atom(d, "WM_PROTOCOLS"), ping = Atom(d, "_NET_WM_PING");
  if (protocols == XCB_ATOM_NONE || ping == XCB_ATOM_NONE) return Fail("the window manager's atoms are missing");
  // The answers go to the root for its structure's listeners (Qt names the root's own structure,
  // others its children's); this one listens for both.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(d.Conn, d.Screen->root, XCB_CW_EVENT_MASK, &mask);
  QElapsedTimer clock;
  clock.start();
  const qint64 limitMs = static_cast<qint64>(limit * 1000);
  // Stamps of our own, apart from the window manager's server times.
  const std::uint32_t base = 0x4b000000u | (static_cast<std::uint32_t>(getpid()) & 0xffffu) << 4;
  for (std::uint32_t round = 0; round < 3; ++round) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(window);
    ev.type = protocols;
    ev.data.data32[0] = ping;
    ev.data.data32[1] = base + round;
    ev.data.data32[2] = static_cast<xcb_window_t>(window);
    xcb_send_event(d.Conn, 0, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(d.Conn);
    for (bool answered = false;;) {
      // Events xcb has read already first: poll() sees only what is still on the socket.
      while (xcb_generic_event_t* e = xcb_poll_for_event(d.Conn)) {
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
          if (m->format == 32 && m->data.data32[0] == ping && m->data.data32[1] == base + round) answered = true;
        }
        std::free(e);
      }
      if (xcb_connection_has_error(d.Conn)) return Fail("the display closed");
      if (answered) break;
      const qint64 left = limitMs - clock.elapsed();
      if (left <= 0) return 2;
      pollfd fd{xcb_get_file_descriptor(d.Conn), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }
  return 0;
}

// The end of a fixed sleep's worth of waiting once the screen shows the input's answer: a change
// from the sum taken before the input (and the window it opens), then a quarter of a second
// without a further change, so that a dialog whose frame comes before its contents is taken whole.
int Settle(const char* Seconds, const char* Before, const char* Crop, const char* MinWindows) {
  QRect rect;
  if (!ParseCrop(Crop, rect)) return Fail(std::string("not a crop WxH+X+Y: ") + Crop);
  char* end = nullptr;
  const double limit = std::strtod(Seconds, &end);
  if (end == Seconds || *end || !(limit >= 0) || limit > 600) return Fail(std::string("not seconds: ") + Seconds);
  const int windows = MinWindows ? std::atoi(MinWindows) : -1;
  // The sum's text without the size --crop-sum appends, so that both forms compare.
  std::string before(Before);
  before = before.substr(0, before.find(' '));
  Display d;
  QElapsedTimer clock;
  clock.start();
  std::string last;
  qint64 stillSince = -1;
  constexpr qint64 PollMs = 40, RestMs = 250;
  while (clock.elapsed() < static_cast<qint64>(limit * 1000)) {
    std::string error;
    QImage img = Grab(d, rect, error);
    if (img.isNull()) return Fail(error);
    std::string now = SumText(img);
    now = now.substr(0, now.find(' '));
    const bool answered = (before == "-" || now != before) && (windows < 0 || ShownWindows(d) >= windows);
    if (!answered) {
      stillSince = -1;
    } else if (stillSince < 0 || now != last) {
      stillSince = clock.elapsed();
    } else if (clock.elapsed() - stillSince >= RestMs) {
      return 0;
    }
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
  return 2;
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
  if (argc == 2 && std::strcmp(argv[1], "--windows") == 0) return Windows();
  if (argc == 3 && std::strcmp(argv[1], "--wm") == 0) return WaitManager(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--ping") == 0) return Ping(argv[2], argv[3]);
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--settle") == 0)
    return Settle(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
  std::fprintf(stderr,
               "usage: korvi_shot FILE.png | --crop-sum WxH+X+Y | --pixels FILE WxH+X+Y | --windows |\n"
               "       --wm SECONDS | --ping WINDOW SECONDS | --settle SECONDS SUM WxH+X+Y [WINDOWS]\n");
  return 2;
}
