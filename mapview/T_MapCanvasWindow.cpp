#include "mapview/T_MapCanvasWindow.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/R_Log.h"
#include "base/R_Polyline.h"

namespace korvi {

namespace {

// Thousandths of a metre as whole numbers: halves to the even number as nearbyint does in the
// default rounding, without its library call (adding and taking away 1.5 * 2^52 leaves the
// nearest integer of any value under 2^51; larger ones and NaNs go through nearbyint).
inline std::int64_t OutlineRound(double V) {
  constexpr double Shift = 6755399441055744.0;
  if (!(std::fabs(V) < 2251799813685248.0)) return static_cast<std::int64_t>(std::nearbyint(V));
  return static_cast<std::int64_t>((V + Shift) - Shift);
}

// The line in thousandths into a line of the snap cache's own (OutlineLine), which keeps it for as
// long as its entry lives (a buffer reused from object to object would change under the entries
// that point at it).
void ToOutline(const TDynCoordFArray& Line, TDynCoordIArray& Out) {
  for (std::size_t i = 0; i < Line.size(); ++i)
    Out[i] = TMapCoordI{static_cast<std::uint32_t>(OutlineRound(Line[i].Y * 1000)),
                        static_cast<std::uint32_t>(OutlineRound(Line[i].X * 1000))};
}

// The limit of a pixel coordinate for the clipping of lines (far beyond any bitmap, well inside
// the doubles' exact integers).
constexpr double FarPixel = 1e9;

// Clips the segment to the rectangle [0, W - 1] x [0, H - 1] (Liang-Barsky); false when nothing
// is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, int W, int H) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, x0) || !edge(dx, W - 1 - x0) || !edge(-dy, y0) || !edge(dy, H - 1 - y0)) return false;
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

}  // namespace

// One-pixel lines and even-odd fillings written straight into the identification bitmap: no
// painter state, pen or brush per object for the shapes most objects of a map consist of.
class TIdentRaster {
public:
  explicit TIdentRaster(QImage& Image)
      : FBits(reinterpret_cast<std::uint32_t*>(Image.bits())),
        FStride(Image.bytesPerLine() / 4),
        FWidth(Image.width()),
        FHeight(Image.height()) {}

  void Polyline(const QPoint* Points, int N, bool Closed, std::uint32_t Color) {
    const int n = N;
    for (int i = 0; i + 1 < n; ++i) Segment(Points[i], Points[i + 1], Color);
    if (Closed && n > 2) Segment(Points[n - 1], Points[0], Color);
  }

  // The rings' N points one after another, Starts[k] (of Rings) the first point of ring k; a
  // pixel is filled when its centre lies inside by the even-odd rule.
  void Fill(const QPoint* Points, int N, const int* Starts, int Rings, std::uint32_t Color) {
    FEdges.clear();
    int top = FHeight, bottom = 0;
    for (int k = 0; k < Rings; ++k) {
      const int from = Starts[k], to = k + 1 < Rings ? Starts[k + 1] : N;
      for (int i = from; i < to; ++i) {
        const QPoint a = Points[i], b = Points[i + 1 < to ? i + 1 : from];
        if (a.y() == b.y()) continue;  // a pixel row's centre never lies on it
        TEdge e;
        const QPoint& lo = a.y() < b.y() ? a : b;
        const QPoint& hi = a.y() < b.y() ? b : a;
        e.Top = lo.y();
        e.Bottom = hi.y();
        e.Slope = static_cast<double>(hi.x() - lo.x()) / (hi.y() - lo.y());
        e.X0 = lo.x() + e.Slope * 0.5;  // at the centre of the row Top
        FEdges.push_back(e);
        top = std::min(top, e.Top);
        bottom = std::max(bottom, e.Bottom);
      }
    }
    if (FEdges.empty()) return;
    std::sort(FEdges.begin(), FEdges.end(), [](const TEdge& a, const TEdge& b) { return a.Top < b.Top; });
    std::size_t next = 0;
    FActive.clear();
    for (int y = std::max(top, 0), end = std::min(bottom, FHeight); y < end; ++y) {
      while (next < FEdges.size() && FEdges[next].Top <= y) FActive.push_back(FEdges[next++]);
      FXs.clear();
      for (std::size_t i = 0; i < FActive.size();) {
        if (FActive[i].Bottom <= y) {
          FActive[i] = FActive.back();
          FActive.pop_back();
          continue;
        }
        FXs.push_back(FActive[i].X0 + FActive[i].Slope * (y - FActive[i].Top));
        ++i;
      }
      // A row crosses a handful of edges: sorted in place, without the general sort's set-up.
      // Each value is held aside and the larger ones moved up one by one: swapping neighbours
      // made the compiler read two just-written values as one wide load, which waits for both
      // stores on every row.
      for (std::size_t i = 1; i < FXs.size(); ++i) {
        const double v = FXs[i];
        std::size_t k = i;
        for (; k > 0 && v < FXs[k - 1]; --k) FXs[k] = FXs[k - 1];
        FXs[k] = v;
      }
      std::uint32_t* row = FBits + static_cast<std::ptrdiff_t>(y) * FStride;
      for (std::size_t i = 0; i + 1 < FXs.size(); i += 2) {
        // The pixels whose centres x + 0.5 lie in [a, b).
        const int x0 = std::max(0, Ceil(std::clamp(FXs[i], -1.0, FWidth + 1.0) - 0.5));
        const int x1 = std::min(FWidth, Ceil(std::clamp(FXs[i + 1], -1.0, FWidth + 1.0) - 0.5));
        if (x1 > x0) std::fill(row + x0, row + x1, Color);
      }
    }
  }

  // A stroke Width pixels wide along the points: the pixels whose centres lie within a
  // segment's band, a join or an end. Round joins and ends are
  // discs; a miter join reaches its point while that lies within Limit widths of the corner
  // (the painter's measure) and is cut square there beyond; a bevel join is the triangle
  // between the bands; flat ends stop at the end points, square ones half
  // the width past them. Each piece is convex and filled by itself, so pieces that overlap
  // mark their pixels once, in the one colour.
  void Stroke(const QPoint* Points, int N, bool Closed, double Width, Qt::PenJoinStyle Join, Qt::PenCapStyle Cap,
              double Limit, std::uint32_t Color) {
    const int n = N;
    if (n < 2 || !(Width > 0)) return;
    const double r = Width / 2;
    // As the painter has them: a pixel's centre half a pixel past its whole coordinates, so the
    // pieces move back by that half and their whole points are the pixels' centres.
    auto point = [&](int i) { return QPointF(Points[((i % n) + n) % n]) - QPointF(0.5, 0.5); };
    const int segments = Closed ? n : n - 1;
    // Each segment's unit direction, none (0, 0) where its ends coincide.
    FDirections.resize(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
      const QPoint d = Points[i + 1 < n ? i + 1 : 0] - Points[i];
      const double l = std::sqrt(static_cast<double>(d.x()) * d.x() + static_cast<double>(d.y()) * d.y());
      FDirections[static_cast<std::size_t>(i)] = l > 0 ? QPointF(d.x() / l, d.y() / l) : QPointF(0, 0);
    }
    auto direction = [&](int i) -> const QPointF& { return FDirections[static_cast<std::size_t>(i)]; };
    auto none = [](const QPointF& U) { return U.x() == 0 && U.y() == 0; };
    for (int i = 0; i < segments; ++i) {
      const QPointF& u = direction(i);
      if (none(u)) continue;
      QPointF a = point(i), b = point(i + 1);
      if (!Closed && Cap == Qt::SquareCap) {
        if (i == 0) a -= u * r;
        if (i == segments - 1) b += u * r;
      }
      const QPointF m(-u.y() * r, u.x() * r);
      const QPointF band[4] = {a + m, b + m, b - m, a - m};
      Convex(band, 4, Color);
    }
    if (Join == Qt::RoundJoin || (!Closed && Cap == Qt::RoundCap)) {
      for (int i = 0; i < n; ++i) {
        const bool end = !Closed && (i == 0 || i == n - 1);
        if (end ? Cap == Qt::RoundCap : Join == Qt::RoundJoin) Disc(point(i), r, Color);
      }
    }
    if (Join == Qt::RoundJoin) return;
    for (int i = Closed ? 0 : 1; i < (Closed ? n : n - 1); ++i) {
      const QPointF v = point(i);
      // The segments into and out of the corner, past repeated points.
      int in = -1, out = -1;
      for (int k = 1; k <= segments && in < 0; ++k) {
        const int j = i - k;
        if (!Closed && j < 0) break;
        if (!none(direction((j + segments) % segments))) in = (j + segments) % segments;
      }
      for (int k = 0; k < segments && out < 0; ++k) {
        const int j = i + k;
        if (!Closed && j >= segments) break;
        if (!none(direction(j % segments))) out = j % segments;
      }
      if (in < 0 || out < 0) continue;
      const QPointF u1 = direction(in), u2 = direction(out);
      const double cross = u1.x() * u2.y() - u1.y() * u2.x();
      if (std::fabs(cross) < 1e-9) continue;
      // The outer side of the turn, where the two bands leave a wedge open.
      const double side = cross > 0 ? -1.0 : 1.0;
      const QPointF n1(-u1.y() * r * side, u1.x() * r * side), n2(-u2.y() * r * side, u2.x() * r * side);
      const QPointF sum = n1 + n2;
      const double sum2 = sum.x() * sum.x() + sum.y() * sum.y();
      if (Join == Qt::MiterJoin && sum2 > 0) {
        const double tip = 2 * r * r / std::sqrt(sum2);  // the point's distance from the corner
        const double most = Limit * Width;
        if (tip <= most) {
          const QPointF corner[4] = {v, v + n1, v + sum * (2 * r * r / sum2), v + n2};
          Convex(corner, 4, Color);
        } else {
          // Cut square to the corner's bisector where the limit ends.
          const QPointF b = sum / std::sqrt(sum2);
          auto dot = [](const QPointF& A, const QPointF& B) { return A.x() * B.x() + A.y() * B.y(); };
          const QPointF c1 = v + n1 + u1 * ((most - dot(n1, b)) / dot(u1, b));
          const QPointF c2 = v + n2 - u2 * ((most - dot(n2, b)) / -dot(u2, b));
          const QPointF corner[5] = {v, v + n1, c1, c2, v + n2};
          Convex(corner, 5, Color);
        }
      } else {
        const QPointF corner[3] = {v, v + n1, v + n2};
        Convex(corner, 3, Color);
      }
    }
  }

private:
  struct TEdge {
    int Top, Bottom;
    double X0, Slope;
  };

  void Disc(const QPointF& C, double R, std::uint32_t Color) {
    // Sixteen corners on the circle: within a fiftieth of the radius of it.
    QPointF p[16];
    for (int k = 0; k < 16; ++k) p[k] = C + QPointF(R * DiscCos[k], R * DiscSin[k]);
    Convex(p, 16, Color);
  }

  // The pixels whose centres lie in the convex polygon (its edges included).
  void Convex(const QPointF* P, int N, std::uint32_t Color) {
    double top = P[0].y(), bottom = P[0].y();
    for (int i = 1; i < N; ++i) {
      top = std::min(top, P[i].y());
      bottom = std::max(bottom, P[i].y());
    }
    if (!(bottom >= 0) || !(top <= FHeight - 1)) return;
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::max(top, -1.0))));
    const int y1 = std::min(FHeight - 1, static_cast<int>(std::floor(std::min(bottom, FHeight + 1.0))));
    for (int y = y0; y <= y1; ++y) {
      double a = 1e300, b = -1e300;
      for (int i = 0; i < N; ++i) {
        const QPointF& p = P[i];
        const QPointF& q = P[i + 1 < N ? i + 1 : 0];
        if ((p.y() < y && q.y() < y) || (p.y() > y && q.y() > y)) continue;
        if (p.y() == q.y()) {
          a = std::min({a, p.x(), q.x()});
          b = std::max({b, p.x(), q.x()});
        } else {
          const double x = p.x() + (y - p.y()) * (q.x() - p.x()) / (q.y() - p.y());
          a = std::min(a, x);
          b = std::max(b, x);
        }
      }
      if (!(b >= 0) || !(a <= FWidth - 1)) continue;
      const int x0 = std::max(0, static_cast<int>(std::ceil(std::max(a, -1.0))));
      const int x1 = std::min(FWidth - 1, static_cast<int>(std::floor(std::min(b, FWidth + 1.0))));
      std::uint32_t* row = FBits + static_cast<std::ptrdiff_t>(y) * FStride;
      if (x1 >= x0) std::fill(row + x0, row + x1 + 1, Color);
    }
  }

  static constexpr double DiscCos[16] = {1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898,
                                         0.0, -0.3826834323650898, -0.7071067811865476, -0.9238795325112867,
                                         -1.0, -0.9238795325112867, -0.7071067811865476, -0.3826834323650898,
                                         0.0, 0.3826834323650898, 0.7071067811865476, 0.9238795325112867};
  static constexpr double DiscSin[16] = {0.0, 0.3826834323650898, 0.7071067811865476, 0.9238795325112867,
                                         1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898,
                                         0.0, -0.3826834323650898, -0.7071067811865476, -0.9238795325112867,
                                         -1.0, -0.9238795325112867, -0.7071067811865476, -0.3826834323650898};

  void Segment(const QPoint& A, const QPoint& B, std::uint32_t Color) {
    // Both ends on the bitmap: nothing to clip, the ends are the whole pixels already.
    if (Inside(A) && Inside(B)) {
      Walk(A.x(), A.y(), B.x(), B.y(), Color);
      return;
    }
    double x0 = std::clamp<double>(A.x(), -FarPixel, FarPixel), y0 = std::clamp<double>(A.y(), -FarPixel, FarPixel);
    double x1 = std::clamp<double>(B.x(), -FarPixel, FarPixel), y1 = std::clamp<double>(B.y(), -FarPixel, FarPixel);
    if (!ClipSegment(x0, y0, x1, y1, FWidth, FHeight)) return;
    int ax = static_cast<int>(std::lround(x0)), ay = static_cast<int>(std::lround(y0));
    const int bx = static_cast<int>(std::lround(x1)), by = static_cast<int>(std::lround(y1));
    Walk(ax, ay, bx, by, Color);
  }

  // The ceiling of a value within a few pixels of the bitmap, without the library call: the
  // truncation, one up where it fell below.
  static int Ceil(double V) {
    const int t = static_cast<int>(V);
    return t < V ? t + 1 : t;
  }

  bool Inside(const QPoint& P) const { return P.x() >= 0 && P.x() < FWidth && P.y() >= 0 && P.y() < FHeight; }

  // Bresenham's walk from (ax, ay) to (bx, by), every step on the bitmap.
  void Walk(int ax, int ay, int bx, int by, std::uint32_t Color) {
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      if (ax >= 0 && ax < FWidth && ay >= 0 && ay < FHeight) FBits[static_cast<std::ptrdiff_t>(ay) * FStride + ax] = Color;
      if (ax == bx && ay == by) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        ax += sx;
      }
      if (e2 <= dx) {
        err += dx;
        ay += sy;
      }
    }
  }

  std::uint32_t* FBits;
  int FStride, FWidth, FHeight;
  std::vector<QPointF> FDirections;
  std::vector<TEdge> FEdges, FActive;
  std::vector<double> FXs;
};

// The faces of the fonts whose glyph runs a thread paints, one font's at a time (a face belongs
// to the thread that made it).
struct TIdentFaces {
  const QRawFont& For(const QFont& F) {
    if (!Of || !(*Of == F)) {
      Face = QRawFont::fromFont(F);
      Of = F;
    }
    return Face;
  }
  QRawFont Face;
  std::optional<QFont> Of;
};

// What a shape of the painter's is painted with: the painter, the font last set on it, and the
// faces of the thread that paints.
struct TIdentPaint {
  QPainter& G;
  std::optional<QFont>& PainterFont;
  TIdentFaces& Faces;
  void SetFont(const QFont& F) {
    // The painter resolves a font anew at every setFont.
    if (PainterFont && *PainterFont == F) return;
    G.setFont(F);
    PainterFont = F;
  }
};

using TIdentTask = std::function<void(TIdentPaint&)>;

// Shapes posted for the identification bitmap and not painted yet, in their order: the points of
// all of them one after another, each shape its slice.
struct TIdentBatch {
  enum TKind : std::uint8_t { kPolyline, kStroke, kFill, kTask };
  struct TShape {
    TKind Kind;
    bool Closed;
    Qt::PenJoinStyle Join;
    Qt::PenCapStyle Cap;
    std::uint32_t Color;
    int From, Count;  // in Points, or the task's number in Tasks
    int StartsFrom, Rings;
    double Width, Limit;
  };
  TIdentQueue* Owner = nullptr;
  std::vector<TShape> Shapes;
  std::vector<QPoint> Points;
  std::vector<int> Starts;
  std::vector<TIdentTask> Tasks;
  void Clear() {
    Shapes.clear();
    Points.clear();
    Starts.clear();
    Tasks.clear();
  }
};

// The thread that paints the identification bitmaps of large drawings beside the map's own
// painting, one for the program: its font engines and glyph pictures stay from drawing to drawing.
// It ends with the application.
class TIdentWorker {
public:
  // The worker, started at the first call; null without an application or after its end. Called,
  // as its end is, on the application's thread.
  static TIdentWorker* Get() {
    if (GStopped || !QCoreApplication::instance()) return nullptr;
    if (!GWorker) {
      GWorker = new TIdentWorker();
      qAddPostRoutine(&TIdentWorker::End);
    }
    return GWorker;
  }

  // A batch to fill, from the ones painted before where there is one. It is emptied here, on
  // the thread that filled it: what its shapes hold goes back to that thread's memory, not
  // across to the worker's.
  std::unique_ptr<TIdentBatch> NewBatch() {
    std::unique_ptr<TIdentBatch> b;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (!FFree.empty()) {
        b = std::move(FFree.back());
        FFree.pop_back();
      }
    }
    if (!b) return std::make_unique<TIdentBatch>();
    b->Clear();
    return b;
  }

  // Queues the batch for painting; waits while the worker is far behind (the memory of the
  // queued shapes stays bounded).
  void Submit(std::unique_ptr<TIdentBatch> Batch) {
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FDone.wait(lock, [&] { return FQueue.size() < MaxQueued; });
      FQueue.push_back(std::move(Batch));
    }
    FWake.notify_one();
  }

  // Waits until Done reaches Want (the owner's count of batches painted).
  void WaitFor(const std::atomic<std::uint64_t>& Done, std::uint64_t Want) {
    if (Done.load(std::memory_order_acquire) >= Want) return;
    std::unique_lock<std::mutex> lock(FMutex);
    FDone.wait(lock, [&] { return Done.load(std::memory_order_acquire) >= Want; });
  }

private:
  static constexpr std::size_t MaxQueued = 8;

  TIdentWorker() {
    FThread.reset(QThread::create([this] { Run(); }));
    FThread->setObjectName(QStringLiteral("korvi-ident"));
    FThread->start();
  }

  static void End() {
    GStopped = true;
    TIdentWorker* w = GWorker;
    GWorker = nullptr;
    if (!w) return;
    {
      std::lock_guard<std::mutex> lock(w->FMutex);
      w->FStop = true;
    }
    w->FWake.notify_all();
    w->FThread->wait();
    delete w;
  }

  void Run();

  inline static TIdentWorker* GWorker = nullptr;
  inline static bool GStopped = false;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::deque<std::unique_ptr<TIdentBatch>> FQueue;
  std::vector<std::unique_ptr<TIdentBatch>> FFree;
  bool FStop = false;
  std::unique_ptr<QThread> FThread;
  // The glyph runs' faces of this thread.
  TIdentFaces FFaces;
  friend class TIdentQueue;
};

// The identification bitmap's painting of one canvas: done at once while a drawing is small, and
// handed to the worker in batches once it has posted IdentThreadFrom shapes. Everything posted is
// in the bitmap when Finish returns.
class TIdentQueue {
public:
  TIdentQueue(QImage& Ident, QPainter& Painter) : FPainter(Painter) {
    const QImage::Format f = Ident.format();
    if (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 || f == QImage::Format_RGB32)
      FRaster = std::make_unique<TIdentRaster>(Ident);
  }
  ~TIdentQueue() { Finish(); }
  TIdentQueue(const TIdentQueue&) = delete;
  TIdentQueue& operator=(const TIdentQueue&) = delete;

  // Whether the common shapes are written straight into the bitmap (a 32-bit one).
  bool HasRaster() const { return FRaster != nullptr; }
  // The face of F on the canvas's own thread.
  const QRawFont& Face(const QFont& F) { return FFaces.For(F); }

  void Polyline(const QPolygon& P, bool Closed, std::uint32_t Color) {
    if (!Queued()) return FRaster->Polyline(P.constData(), P.size(), Closed, Color);
    Add(TIdentBatch::kPolyline, P, Closed, Color);
  }
  void Stroke(const QPolygon& P, bool Closed, double Width, Qt::PenJoinStyle Join, Qt::PenCapStyle Cap,
              double Limit, std::uint32_t Color) {
    if (!Queued()) return FRaster->Stroke(P.constData(), P.size(), Closed, Width, Join, Cap, Limit, Color);
    TIdentBatch::TShape& s = Add(TIdentBatch::kStroke, P, Closed, Color);
    s.Width = Width;
    s.Join = Join;
    s.Cap = Cap;
    s.Limit = Limit;
  }
  void Fill(const QPolygon& P, const std::vector<int>& Starts, std::uint32_t Color) {
    if (!Queued())
      return FRaster->Fill(P.constData(), P.size(), Starts.data(), static_cast<int>(Starts.size()), Color);
    TIdentBatch::TShape& s = Add(TIdentBatch::kFill, P, false, Color);
    s.StartsFrom = static_cast<int>(FOpen->Starts.size());
    s.Rings = static_cast<int>(Starts.size());
    FOpen->Starts.insert(FOpen->Starts.end(), Starts.begin(), Starts.end());
  }
  // A shape of the painter's; the task keeps copies of what it paints.
  void Paint(TIdentTask Task) {
    if (!Queued()) {
      TIdentPaint p{FPainter, FPainterFont, FFaces};
      return Task(p);
    }
    TIdentBatch::TShape& s = Add(TIdentBatch::kTask, QPolygon(), false, 0);
    s.From = static_cast<int>(FOpen->Tasks.size());
    FOpen->Tasks.push_back(std::move(Task));
  }

  void Finish() {
    if (!FWorker) return;
    Submit();
    FWorker->WaitFor(FDone, FSubmitted);
  }
  // The painter for a shape painted here and now, after everything posted before it.
  QPainter& PainterNow() {
    Finish();
    return FPainter;
  }

  // Paints a batch (on the worker).
  void Execute(TIdentBatch& B, TIdentWorker& W) {
    TIdentPaint p{FPainter, FPainterFont, W.FFaces};
    for (const TIdentBatch::TShape& s : B.Shapes) {
      const QPoint* points = B.Points.data() + s.From;
      switch (s.Kind) {
        case TIdentBatch::kPolyline: FRaster->Polyline(points, s.Count, s.Closed, s.Color); break;
        case TIdentBatch::kStroke:
          FRaster->Stroke(points, s.Count, s.Closed, s.Width, s.Join, s.Cap, s.Limit, s.Color);
          break;
        case TIdentBatch::kFill: FRaster->Fill(points, s.Count, B.Starts.data() + s.StartsFrom, s.Rings, s.Color); break;
        case TIdentBatch::kTask: B.Tasks[static_cast<std::size_t>(s.From)](p); break;
      }
    }
  }

  // Counted by the worker as it paints this queue's batches.
  std::atomic<std::uint64_t> FDone{0};

private:
  // Each batch handed over wakes the worker (some microseconds of the kernel's): a few dozen a
  // drawing of 10 000 objects; the last one is painted while the drawing waits.
  static constexpr std::size_t BatchShapes = 512, BatchPoints = 32768;

  // Whether the shape goes to the worker; the worker is taken on at the threshold.
  bool Queued() {
    if (FWorker) return true;
    if (!FRaster) return false;
    const int from = TMapCanvasWindow::IdentThreadFrom();
    if (from < 0 || ++FShapes < from) return false;
    FWorker = TIdentWorker::Get();
    return FWorker != nullptr;
  }

  TIdentBatch::TShape& Add(TIdentBatch::TKind Kind, const QPolygon& P, bool Closed, std::uint32_t Color) {
    if (FOpen && (FOpen->Shapes.size() >= BatchShapes || FOpen->Points.size() >= BatchPoints)) Submit();
    if (!FOpen) {
      FOpen = FWorker->NewBatch();
      FOpen->Owner = this;
    }
    TIdentBatch::TShape& s = FOpen->Shapes.emplace_back();
    s.Kind = Kind;
    s.Closed = Closed;
    s.Color = Color;
    s.From = static_cast<int>(FOpen->Points.size());
    s.Count = static_cast<int>(P.size());
    FOpen->Points.insert(FOpen->Points.end(), P.constBegin(), P.constEnd());
    return s;
  }

  void Submit() {
    if (!FOpen || FOpen->Shapes.empty()) return;
    ++FSubmitted;
    FWorker->Submit(std::move(FOpen));
  }

  std::unique_ptr<TIdentRaster> FRaster;
  QPainter& FPainter;
  TIdentWorker* FWorker = nullptr;
  std::unique_ptr<TIdentBatch> FOpen;
  int FShapes = 0;
  std::uint64_t FSubmitted = 0;
  // The painter's font, and the faces of the canvas's own thread: the shapes painted here use
  // them, and the canvas asks them whether a line's glyphs fit the face without smoothing.
  std::optional<QFont> FPainterFont;
  TIdentFaces FFaces;
};

void TIdentWorker::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FWake.wait(lock, [&] { return FStop || !FQueue.empty(); });
    if (FQueue.empty()) break;
    std::unique_ptr<TIdentBatch> b = std::move(FQueue.front());
    FQueue.pop_front();
    lock.unlock();
    TIdentQueue* owner = b->Owner;
    try {
      owner->Execute(*b, *this);
    } catch (...) {
      // A shape that failed leaves its pixels unmarked; the batch is still counted as painted.
    }
    lock.lock();
    owner->FDone.fetch_add(1, std::memory_order_release);
    if (FFree.size() < MaxQueued) FFree.push_back(std::move(b));
    FDone.notify_all();
  }
  // The faces belong to this thread.
  lock.unlock();
  FFaces = TIdentFaces();
}

namespace {

std::size_t JoinedPoints(const TLines& Lines) {
  if (Lines.size() == 1) return Lines[0].size();
  std::size_t n = 0;
  for (const auto& l : Lines)
    if (l.size() > 2) n += l.size() + 2;
  return n;
}

}  // namespace

TMapCanvasWindow::TMapCanvasWindow(TTargetID TargetId, QImage& Bmp, QImage& Ident,
                                   TAddQuickProc AddQuick, Ref<ISnapMgr> SnapMgr,
                                   Ref<IIdentMgr> IdentMgr)
    : TMapCanvasGdi(Bmp),
      FTargetId(TargetId),
      FIdentGraphics(std::make_unique<QPainter>(&Ident)),
      FAddQuick(std::move(AddQuick)),
      FSnapMgr(std::move(SnapMgr)),
      FIdentMgr(std::move(IdentMgr)) {
  // Every identification pixel must carry an exact colour.
  FIdentGraphics->setRenderHint(QPainter::Antialiasing, false);
  FIdentGraphics->setRenderHint(QPainter::TextAntialiasing, false);
  FIdentQ = std::make_unique<TIdentQueue>(Ident, *FIdentGraphics);
}

TMapCanvasWindow::~TMapCanvasWindow() {
  // The shapes still queued are painted before the painter ends.
  FIdentQ.reset();
  if (FIdentGraphics && FIdentGraphics->isActive()) FIdentGraphics->end();
}

void TMapCanvasWindow::Flush() { FIdentQ->Finish(); }

void TMapCanvasWindow::SetInfoColor(TARGB Color) {
  // The painter's colour is made when a shape needs it: most objects are written into the
  // identification bitmap by the raster with the value itself.
  FInfoColor = Color;
}

void TMapCanvasWindow::ObjectBegin(TLayerType Layer, const std::string& TableName,
                                   const TGrfIdt& Idt, const TMapCoordF& Origin) {
  FBegin = true;
  TSnapInfo& info = FBeginInfo;
  info.Layer = Layer;
  info.TableName = TableName;
  info.Idt = Idt;
  info.Origin = Origin;
  const double scale = FPr->Scale();
  TMapScaleRange range = FIdentMgr ? FIdentMgr->QuickInfoRange() : TMapScaleRange{};
  const bool offered = (range.Min <= scale && (range.Max == 0 || range.Max >= scale)) ||
                       Layer == ltGrf || FTargetId.Target == twPreview;
  int i = offered && FAddQuick ? FAddQuick(info) : -1;
  if (i >= 0)
    SetInfoColor(IdentColor(i));
  else
    // Not in the table: a map window erases what lies below, so the pixel names no object.
    SetInfoColor(FTargetId.Target == twPaint ? 0xFF000000u : 0x00FFFFFFu);
  if (FTargetId.Target == twPaint && FSnapMgr) FSnapMgr->ObjectAdd(FTargetId.WinID, info);
}

void TMapCanvasWindow::ObjectEnd() {
  FBegin = false;
  SetInfoColor(0x00FFFFFF);
}

void TMapCanvasWindow::ObjectErase(TLayerType Layer, const std::string& TableName,
                                   const TGrfIdt& Idt) {
  FBegin = true;
  SetInfoColor(0xFF000000u);
  if (FTargetId.Target == twPaint && FSnapMgr)
    FSnapMgr->ObjectDelete(FTargetId.WinID, TSnapInfo{Layer, TableName, Idt, TMapCoordF{}});
}

void TMapCanvasWindow::CustomBegin(std::uint8_t Kind) {
  if (FDefCount >= MaxDefDepth) {
    ++FRefusedDefs;
    WriteLogFmt(mtErr, "%s: příliš mnoho vnořených definic (%d)", std::string("TMapCanvasWindow"),
                FDefCount + FRefusedDefs);
    return;
  }
  ++FDefCount;
  FDef[FDefCount] = Kind;
}

void TMapCanvasWindow::CustomEnd() {
  if (FRefusedDefs > 0) {
    --FRefusedDefs;
    return;
  }
  if (FDefCount > 0) --FDefCount;
}

bool TMapCanvasWindow::SnapPermitted() {
  if (FTargetId.Target != twPaint || !FSnapMgr) return false;
  for (int i = 1; i <= FDefCount; ++i)
    if (!FSnapMgr->GetDismountDef(FDef[i])) return false;
  return true;
}

void TMapCanvasWindow::Outline(const TDynCoordFArray& Line, bool AutoClose) {
  if (!FBegin || !SnapPermitted()) return;
  std::shared_ptr<TDynCoordIArray> outline = FSnapMgr->OutlineLine(Line.size());
  ToOutline(Line, *outline);
  FSnapMgr->OutlineAddPooled(FTargetId.WinID, std::move(outline), AutoClose);
  if (FVertices.Draw) DrawPoints(Line, FVertices.Color, FVertices.Symbol, FVertices.Size, 0, 0);
}

void TMapCanvasWindow::SnapPoint(const TMapCoordI& Point) {
  if (!FBegin || !SnapPermitted()) return;
  std::shared_ptr<TDynCoordIArray> outline = FSnapMgr->OutlineLine(1);
  (*outline)[0] = Point;
  FSnapMgr->OutlineAddPooled(FTargetId.WinID, std::move(outline), false);
  if (FVertices.Draw)
    DrawPoint(TMapCoordF{Point.Y / 1000.0, Point.X / 1000.0}, FVertices.Color, FVertices.Symbol,
              FVertices.Size, 0, 0);
}

void TMapCanvasWindow::VerticesBegin(TPointType Symbol, TPointSize Size, TARGB Color) {
  FVertices = TVertices{true, Symbol, Size, Color};
}

void TMapCanvasWindow::IdentStroke(bool Closed) {
  const QPen& pen = CurrentPen();
  const bool hasCaps = !Closed && (!FStartCapPath.isEmpty() || !FEndCapPath.isEmpty());
  if (hasCaps || FPenData.DashCap == dcTriangle) {
    // Line caps and triangle ends are shapes of their own: stroked as the map has them, with
    // the canvas's own pen, so here and now.
    StrokePoints(FIdentQ->PainterNow(), FLC, Closed, IdentBrush());
    return;
  }
  // The hit test looks at least a pixel around the cursor: a stroke a pixel narrower on each
  // side, solid across the dashes, still has a pixel next to every pixel of the line, and up to
  // three pixels of width it is the painter's quick one-pixel line. Only the pixels count, not
  // their smoothing or the exact shape of a join: a wider stroke is written straight into the
  // bitmap too, without the painter's stroker.
  const double w = pen.widthF() > 3 ? pen.widthF() - 2 : 0;
  if (FIdentQ->HasRaster()) {
    if (w == 0)
      FIdentQ->Polyline(FLC, Closed, FInfoColor);
    else
      FIdentQ->Stroke(FLC, Closed, w, pen.joinStyle(), pen.capStyle(), pen.miterLimit(), FInfoColor);
    return;
  }
  if (w != FIdentPen.widthF() || FIdentPen.color() != IdentBrush() || FIdentPen.capStyle() != pen.capStyle() ||
      FIdentPen.joinStyle() != pen.joinStyle()) {
    FIdentPen = QPen(IdentBrush(), w, Qt::SolidLine, pen.capStyle(), pen.joinStyle());
    FIdentPen.setMiterLimit(pen.miterLimit());
  }
  FIdentGraphics->setPen(FIdentPen);
  FIdentGraphics->setBrush(Qt::NoBrush);
  if (Closed)
    FIdentGraphics->drawPolygon(FLC);
  else
    FIdentGraphics->drawPolyline(FLC);
}

void TMapCanvasWindow::DrawLine(const TDynCoordFArray& Line) {
  TMapCanvasGdi::DrawLine(Line);
  if (Line.size() < 2) return;
  // The points the map bitmap was just painted with.
  if (IdentActive()) IdentStroke(false);
  Outline(Line, false);
}

void TMapCanvasWindow::DrawLine(const TDynCoordIArray& Line) {
  TMapCanvasGdi::DrawLine(Line);
  if (Line.size() < 2) return;
  if (IdentActive()) IdentStroke(false);
  if (!FBegin || !SnapPermitted()) return;
  std::shared_ptr<TDynCoordIArray> outline = FSnapMgr->OutlineLine(Line.size());
  std::copy(Line.begin(), Line.end(), outline->begin());
  FSnapMgr->OutlineAddPooled(FTargetId.WinID, std::move(outline), false);
  if (FVertices.Draw) {
    TDynCoordFArray f;
    for (const auto& p : Line) f.push_back(TMapCoordF{p.Y / 1000.0, p.X / 1000.0});
    DrawPoints(f, FVertices.Color, FVertices.Symbol, FVertices.Size, 0, 0);
  }
}

void TMapCanvasWindow::DrawPolygon(const TDynCoordFArray& Line) {
  TMapCanvasGdi::DrawPolygon(Line);
  if (Line.size() < 2) return;
  if (IdentActive()) IdentStroke(true);
  Outline(Line, false);
}

void TMapCanvasWindow::FillPolygons(const TLines& Lines) {
  // Only a projection made for these rings may be taken over below.
  FLCFrom = nullptr;
  TMapCanvasGdi::FillPolygons(Lines);
  if (JoinedPoints(Lines) < 3) return;
  if (IdentActive()) {
    if (FIdentQ->HasRaster()) {
      // The rings as the painting canvas joins them for its path.
      FRingPoints.clear();
      FRingStarts.clear();
      for (const auto& ring : Lines) {
        if (Lines.size() > 1 && ring.size() <= 2) continue;
        FRingStarts.push_back(FRingPoints.size());
        // The map's filling of one ring left its window points behind: not projected twice.
        FRingPoints += FLCFrom == ring.data() && FLCCount == ring.size() ? FLC : Project(ring);
      }
      FIdentQ->Fill(FRingPoints, FRingStarts, FInfoColor);
    } else {
      FIdentGraphics->setPen(Qt::NoPen);
      FIdentGraphics->setBrush(IdentBrush());
      if (Lines.size() == 1)
        FIdentGraphics->drawPolygon(Project(Lines[0]), Qt::OddEvenFill);
      else
        FIdentGraphics->drawPath(AreaPath(Lines));
    }
  }
  for (const auto& ring : Lines) Outline(ring, true);
}

void TMapCanvasWindow::DrawCircle(const TMapCoordF& Origin, double Radius) {
  TMapCanvasGdi::DrawCircle(Origin, Radius);
  if (!IdentActive()) return;
  const double r = Radius / FPr->OnePixelSize();
  const QPen pen(IdentBrush(), std::max(CurrentPen().widthF(), 1.0));
  const QPointF c(FPr->TransformR2W(Origin));
  FIdentQ->Paint([pen, c, r](TIdentPaint& P) {
    P.G.setPen(pen);
    P.G.setBrush(Qt::NoBrush);
    P.G.drawEllipse(c, r, r);
  });
}

void TMapCanvasWindow::FillCircle(const TMapCoordF& Origin, double Radius) {
  TMapCanvasGdi::FillCircle(Origin, Radius);
  if (!IdentActive()) return;
  const double r = Radius / FPr->OnePixelSize();
  const QColor colour = IdentBrush();
  const QPointF c(FPr->TransformR2W(Origin));
  FIdentQ->Paint([colour, c, r](TIdentPaint& P) {
    P.G.setPen(Qt::NoPen);
    P.G.setBrush(colour);
    P.G.drawEllipse(c, r, r);
  });
}

void TMapCanvasWindow::DrawImageInternal(const QImage& Image, const TMapCoordF& P1,
                                         const TMapCoordF& P2, const TMapCoordF& P3,
                                         double Opacity) {
  TMapCanvasGdi::DrawImageInternal(Image, P1, P2, P3, Opacity);
  const TMapCoordF p4 = P2 + P3 - P1;
  if (IdentActive()) {
    QPolygon q;
    q << FPr->TransformR2W(P1) << FPr->TransformR2W(P2) << FPr->TransformR2W(p4)
      << FPr->TransformR2W(P3);
    const QColor colour = IdentBrush();
    FIdentQ->Paint([colour, q](TIdentPaint& P) {
      P.G.setPen(Qt::NoPen);
      P.G.setBrush(colour);
      P.G.drawPolygon(q);
    });
  }
  Outline(TDynCoordFArray{P1, P2, p4, P3}, true);
}

bool TMapCanvasWindow::IdentFromShaped(TShapedLine& Line) {
  if (Line.IdentState == 0) {
    // The glyphs of the map at the map's places mark the same pixels as the painter's own
    // letters in the font without smoothing only where that font advances its glyphs alike
    // (hinting for single-bit letters may round an advance otherwise).
    const QRawFont& face = FIdentQ->Face(FIdentFont);
    bool same = Line.OwnFace && face.isValid();
    for (qsizetype i = 0; same && i < Line.Runs.size(); ++i) {
      const QList<quint32> glyphs = Line.Runs[i].glyphIndexes();
      same = face.advancesForGlyphIndexes(glyphs) == Line.Runs[i].rawFont().advancesForGlyphIndexes(glyphs);
    }
    Line.IdentState = same ? 1 : -1;
  }
  return Line.IdentState > 0;
}

namespace {

// A glyph run of the map as plain data: the thread that paints the identification bitmap puts
// the glyphs into a face of its own (a face and the runs holding it belong to one thread).
struct TIdentGlyphs {
  QList<quint32> Glyphs;
  QList<QPointF> Positions;
  QGlyphRun::GlyphRunFlags Flags;
  QRectF Bounds;
};

}  // namespace

void TMapCanvasWindow::DrawStringInternal(const TMapCoordF& P, const std::string& Text,
                                          float Rotation, float Proportion, float Skew) {
  TMapCanvasGdi::DrawStringInternal(P, Text, Rotation, Proportion, Skew);
  if (!IdentActive()) return;
  TShapedLine* shaped = FLastShaped;
  UpdateFont();
  const double h = FPr->PixelSize(FFont.Height());
  const QTransform frame = TextTransform(P, Rotation, Proportion, Skew);
  const QColor colour = IdentBrush();
  // Every other shape sets its pen and brush before it draws, so only the text frame is taken
  // back afterwards: no copy of the whole painter state per text.
  if (h < 4.0) {
    QPen bar(colour, h);
    bar.setCapStyle(Qt::FlatCap);
    const double width = StringWidth(Text);
    FIdentQ->Paint([frame, bar, width](TIdentPaint& I) {
      I.G.setTransform(frame);
      I.G.setPen(bar);
      I.G.drawLine(QPointF(0, 0), QPointF(width, 0));
      I.G.resetTransform();
    });
  } else if (FFont.OutlineWidth().Size > 0) {
    QPen pen = FGpFontPen;
    pen.setColor(colour);
    FIdentQ->Paint([frame, pen, colour, path = TextPath(Text, h)](TIdentPaint& I) {
      I.G.setTransform(frame);
      I.G.setPen(pen);
      I.G.setBrush(colour);
      DrawTextPath(I.G, path);
      I.G.resetTransform();
    });
  } else {
    // Letters without smoothing: a blended edge pixel would name another object.
    if (!(FIdentFontSource == FGpFont)) {
      FIdentFontSource = FGpFont;
      FIdentFont = FGpFont;
      FIdentFont.setStyleStrategy(QFont::NoAntialias);
    }
    if (shaped && IdentFromShaped(*shaped)) {
      // The map's glyphs, shaped once for both bitmaps.
      std::vector<TIdentGlyphs> runs;
      runs.reserve(static_cast<std::size_t>(shaped->Runs.size()));
      for (const QGlyphRun& r : shaped->Runs) runs.push_back({r.glyphIndexes(), r.positions(), r.flags(), r.boundingRect()});
      FIdentQ->Paint([frame, colour, font = FIdentFont, offset = shaped->Offset, runs = std::move(runs)](TIdentPaint& I) {
        I.G.setTransform(frame);
        I.G.setPen(colour);
        const QRawFont& face = I.Faces.For(font);
        QGlyphRun g;
        g.setRawFont(face);
        for (const TIdentGlyphs& r : runs) {
          g.setGlyphIndexes(r.Glyphs);
          g.setPositions(r.Positions);
          g.setFlags(r.Flags);
          g.setBoundingRect(r.Bounds);
          I.G.drawGlyphRun(offset, g);
        }
        I.G.resetTransform();
      });
      return;
    }
    FIdentQ->Paint([frame, colour, font = FIdentFont, at = QPointF(0, FMetrics->ascent()),
                    text = QString::fromStdString(Text)](TIdentPaint& I) {
      I.G.setTransform(frame);
      I.G.setPen(colour);
      I.SetFont(font);
      I.G.drawText(at, text);
      I.G.resetTransform();
    });
  }
}

bool TMapCanvasWindow::LabelRoom(const QRectF& Box) {
  // Only the lower limit: no stored setting bounds a label from above, and a label the user
  // zoomed in to read is never hidden or shrunk for its size.
  if (!(Box.height() >= MinLabelPixels)) return false;
  for (const QRectF& r : FLabels)
    if (r.intersects(Box)) return false;
  FLabels.push_back(Box);
  return true;
}

}  // namespace korvi
