#include "mapview/T_MapProjection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/R_Geom.h"
#include "base/R_Log.h"

namespace korvi {

namespace {

// Plain double division would give infinities silently; a projection built from them would
// draw nothing and never say why, so a zero divisor is an error that SetProjection logs.
double Divide(double A, double B) {
  if (B == 0 || !std::isfinite(B)) throw std::domain_error("division by zero");
  return A / B;
}

}  // namespace

double ScaleRangeLimit(const TMapScaleRange& Range, double Scale) {
  double result = Scale;
  if (Range.Min > 0 && Range.Min >= result) result = Range.Min;
  if (Range.Max > 0 && Range.Max <= result) result = Range.Max;
  return result;
}

void TMapProjection::SetProjection(double ClientDpi, const TMapCoordF& Center, double Scale,
                                   float Rotation) {
  try {
    FDpi = ClientDpi;
    FCenter = Center;
    FScale = Scale;
    FRot = Rotation;
    double prW = Scale * (Divide(FclW, FDpi) * 0.0254);
    double prH = Scale * (Divide(FclH, FDpi) * 0.0254);
    FprW = prW;
    FprH = prH;
    double kx = Divide(FclW, FprW);
    double ky = Divide(FclH, FprH);
    Fkx = kx;
    Fky = ky;
    FkS = std::sin(static_cast<double>(Rotation));
    FkC = std::cos(static_cast<double>(Rotation));
    Fps = Divide(FprW, FclW);
    FdW = FclW;
    FdH = FclH;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Unknown exception (%s)", std::string("TMapProjection"),
                std::string(e.what()));
  }
  // Also after a failure: the terms assigned before it have their new values.
  FBounding = CornersRect();
}

void TMapProjection::SetProjection(double ClientDpi, const TMapRectF& Rect,
                                   const TMapScaleRange& ScaleRange) {
  if (ClientDpi == 0) return;
  TMapCoordF centre{(Rect.P1.Y + Rect.P2.Y) / 2, (Rect.P1.X + Rect.P2.X) / 2};
  // Turning both corners about the centre by the rectangle's angle brings its sides onto the
  // client's axes.
  auto turn = [&](const TMapCoordF& P) {
    double dY = P.Y - centre.Y, dX = P.X - centre.X;
    double s = std::sin(static_cast<double>(Rect.Angle)), c = std::cos(static_cast<double>(Rect.Angle));
    return TMapCoordF{centre.Y + dY * c + dX * s, centre.X + dX * c - dY * s};
  };
  TMapCoordF p1 = turn(Rect.P1), p2 = turn(Rect.P2);
  double w = std::fabs(p2.Y - p1.Y), h = std::fabs(p2.X - p1.X);
  double scale;
  if (w == 0 && h == 0)
    scale = 1;
  else if (h == 0 || (FclH != 0 && w / h > static_cast<double>(FclW) / FclH))
    scale = FclW != 0 ? w / FclW * ClientDpi / 0.0254 : 1;
  else
    scale = FclH != 0 ? h / FclH * ClientDpi / 0.0254 : 1;
  scale = ScaleRangeLimit(ScaleRange, scale);
  SetProjection(ClientDpi, centre, scale, Rect.Angle);
}

void TMapProjection::SetProjection(const Ref<IMapProjection>& Projection) {
  if (!Projection) return;
  SetProjection(Projection->ClientDpi(), Projection->Center(), Projection->Scale(),
                Projection->Rotation());
}

QPointF TMapProjection::TransformR2WF(const TMapCoordF& P) {
  double dY = P.Y - FCenter.Y, dX = P.X - FCenter.X;
  return QPointF(FdW / 2.0 - 0.5 - (FkC * dY + FkS * dX) * Fkx,
                 FdH / 2.0 - 0.5 - (FkS * dY - FkC * dX) * Fky);
}

namespace {

// A pixel coordinate as a whole pixel: halves to the even integer, as nearbyint in the default
// rounding, without its library call; values beyond int are held at its ends, a NaN or an
// infinity gives 0. Written with selections instead of branches so that a loop over many points
// runs straight through.
inline int ProjWholePixel(double V) {
  constexpr double Shift = 6755399441055744.0;  // 1.5 * 2^52
  const double a = std::fabs(V);
  double r = a < 2251799813685248.0 ? (V + Shift) - Shift : V;
  r = a <= 1.7976931348623157e308 ? r : 0.0;  // false for NaN and the infinities
  r = r < -2147483648.0 ? -2147483648.0 : r;
  r = r > 2147483647.0 ? 2147483647.0 : r;
  return static_cast<int>(r);
}

}  // namespace

QPoint TMapProjection::TransformR2W(const TMapCoordF& P) {
  QPointF f = TransformR2WF(P);
  return QPoint(ProjWholePixel(f.x()), ProjWholePixel(f.y()));
}

void TMapProjection::TransformR2W(const TMapCoordF* P, std::size_t Count, QPoint* Out) {
  // The same sums in the same order as TransformR2WF, with the terms of the view taken out of
  // the loop once.
  const double cY = FCenter.Y, cX = FCenter.X, kC = FkC, kS = FkS, kx = Fkx, ky = Fky;
  const double ox = FdW / 2.0 - 0.5, oy = FdH / 2.0 - 0.5;
#if defined(__SSE2__)
  // Both pixel coordinates of a point in the two lanes of one register: x in the low lane, y in
  // the high one. Each lane reckons what ProjWholePixel reckons for it, operation for operation
  // (kS dY - kC dX is kS dY + (-kC) dX exactly), the selections as masks.
  static_assert(sizeof(QPoint) == 2 * sizeof(int), "a point is its two coordinates");
  const __m128d a = _mm_set_pd(kS, kC), b = _mm_set_pd(-kC, kS), k = _mm_set_pd(ky, kx), o = _mm_set_pd(oy, ox);
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d shift = _mm_set1_pd(6755399441055744.0);
  const __m128d finite = _mm_set1_pd(1.7976931348623157e308);
  const __m128d lo = _mm_set1_pd(-2147483648.0), hi = _mm_set1_pd(2147483647.0);
  const __m128d c = _mm_set_pd(cX, cY);
  for (std::size_t i = 0; i < Count; ++i) {
    const __m128d d = _mm_sub_pd(_mm_loadu_pd(&P[i].Y), c);  // dY low, dX high
    const __m128d dY = _mm_unpacklo_pd(d, d), dX = _mm_unpackhi_pd(d, d);
    const __m128d v = _mm_sub_pd(o, _mm_mul_pd(_mm_add_pd(_mm_mul_pd(a, dY), _mm_mul_pd(b, dX)), k));
    // Beyond 2^51 the rounding by the shift may miss by a unit where ProjWholePixel keeps the
    // value, but keeps its sign and its size beyond int, so the ends of int are reached alike.
    __m128d r = _mm_sub_pd(_mm_add_pd(v, shift), shift);
    r = _mm_and_pd(_mm_cmple_pd(_mm_and_pd(v, absMask), finite), r);  // false for NaN and the infinities: 0
    r = _mm_max_pd(r, lo);
    r = _mm_min_pd(r, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_cvttpd_epi32(r));
  }
#else
  for (std::size_t i = 0; i < Count; ++i) {
    const double dY = P[i].Y - cY, dX = P[i].X - cX;
    Out[i] = QPoint(ProjWholePixel(ox - (kC * dY + kS * dX) * kx), ProjWholePixel(oy - (kS * dY - kC * dX) * ky));
  }
#endif
}

TMapCoordF TMapProjection::TransformWF2R(const QPointF& P) {
  if (Fkx <= 0.00001) return TMapCoordF{};
  double u = P.x() - FdW / 2.0 + 0.5, v = P.y() - FdH / 2.0 + 0.5;
  return TMapCoordF{FCenter.Y - v * FkS / Fkx - u * FkC / Fkx,
                    FCenter.X + v * FkC / Fky - u * FkS / Fky};
}

TMapCoordF TMapProjection::TransformW2R(const QPoint& P) {
  return TransformWF2R(QPointF(P.x(), P.y()));
}

TMapRectF TMapProjection::Rect() {
  TMapRectF r;
  r.P1 = TMapCoordF{FCenter.Y - FprW / 2, FCenter.X - FprH / 2};
  r.P2 = TMapCoordF{FCenter.Y + FprW / 2, FCenter.X + FprH / 2};
  double a = -static_cast<double>(FRot), s = std::sin(a), c = std::cos(a);
  auto turn = [&](const TMapCoordF& P) {
    double dY = P.Y - FCenter.Y, dX = P.X - FCenter.X;
    return TMapCoordF{FCenter.Y + dY * c + dX * s, FCenter.X + dX * c - dY * s};
  };
  r.P1 = turn(r.P1);
  r.P2 = turn(r.P2);
  r.Angle = -FRot;
  return r;
}

TMapRectF TMapProjection::CornersRect() {
  const QPointF corners[4] = {QPointF(0, 0), QPointF(FdW, 0), QPointF(FdW, FdH),
                              QPointF(0, FdH)};
  TMapRectF r;
  for (int i = 0; i < 4; ++i) {
    TMapCoordF p = TransformWF2R(corners[i]);
    if (i == 0) {
      r.P1 = r.P2 = p;
    } else {
      r.P1.Y = std::min(r.P1.Y, p.Y);
      r.P1.X = std::min(r.P1.X, p.X);
      r.P2.Y = std::max(r.P2.Y, p.Y);
      r.P2.X = std::max(r.P2.X, p.X);
    }
  }
  r.Angle = 0;
  return r;
}

double TMapProjection::MapSize(double Size, TMapUnit Units) {
  switch (Units) {
    case muMeter: return Size;
    case muPoint: return Size / 72 * FDpi * Fps;
    case muPixel: return Size * Fps;
    case muDynamic: return Size * std::pow(FScale / 1000, 0.5);
  }
  return Size;
}

double TMapProjection::PixelSize(const TMapSize& Size) {
  switch (Size.Units) {
    case muMeter: return Size.Size / Fps;
    case muPoint: return Size.Size * FDpi / 72;
    case muPixel: return Size.Size;
    case muDynamic: return Size.Size * std::pow(FScale / 1000, 0.5) / Fps;
  }
  return 0;
}

Ref<IXmlDocument> TMapProjection::SaveAsXML() {
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("projection");
  Ref<IXmlNode> root = doc->DocumentElement();
  TMapRectF b = BoundingRect();
  root->WriteFloat("prj-width", FprW);
  root->WriteFloat("prj-height", FprH);
  root->WriteInteger("img-width", FclW);
  root->WriteInteger("img-height", FclH);
  root->WriteFloat("rotation", FRot);
  root->WriteFloat("center-y", FCenter.Y);
  root->WriteFloat("center-x", FCenter.X);
  root->WriteFloat("scale", FScale);
  root->WriteFloat("pixsize-y", Fps);
  root->WriteFloat("pixsize-x", Fps);
  root->WriteFloat("ks", FkS);
  root->WriteFloat("kc", FkC);
  root->WriteFloat("k-y", Fky);
  root->WriteFloat("k-x", Fkx);
  Ref<IXmlNode> br = MakeRef<TXmlNode>("bounding-rect");
  br->WriteFloat("y1", b.P1.Y);
  br->WriteFloat("x1", b.P1.X);
  br->WriteFloat("y2", b.P2.Y);
  br->WriteFloat("x2", b.P2.X);
  root->Add(br);
  return doc;
}

}  // namespace korvi
