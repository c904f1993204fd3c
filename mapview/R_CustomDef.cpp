#include "mapview/R_CustomDef.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr double NoLimit = 2147483647.0;
constexpr double SharpAngle = Pi / 12;

// A length below the coordinate tolerance counts 0.
double SegLen(const TMapCoordF& A, const TMapCoordF& B) { return CoordDistance(A, B); }

// The line P→Q moved sideways by D (to the side of its normal for a positive D).
TAbscissa Offset(const TMapCoordF& P, const TMapCoordF& Q, double D) {
  return TAbscissa{CoordAlongSegment(P, Q, 0, D), CoordAlongSegment(P, Q, SegLen(P, Q), D)};
}

// Station along A→B of the crossing of the two lines; Default when they do not cross.
double CrossStation(const TAbscissa& S1, const TAbscissa& S2, const TMapCoordF& A,
                    const TMapCoordF& B, double Default) {
  if (S1.P1 == S1.P2 || S2.P1 == S2.P2) return Default;
  TMapCoordF i = LinesIntersection(S1, S2);
  if (i.IsNull()) return Default;
  return StationOnLine(i, A, B);
}

bool NotPositive(double v) { return !(v > 0); }

struct TLineLayer {
  Ref<IMapProjection> Prj;
  Ref<IObjLineDef> Def;
  double ZoomWidth = 0;
  double W = 0, Ls = 0, L = 0, Le = 0, Total = 0;
  const TDefDrawProc* Proc = nullptr;

  void Emit(const Ref<IGrfObjectCore>& Obj) {
    Obj->SetDefinition(gdLineDef);
    bool abort = false;
    (*Proc)(Obj, abort);
    if (abort) throw EAbort();
  }

  void Occurrence(const TMapCoordF& A, const TMapCoordF& B, TLineObjPlacement Part, int Index,
                  double q, double Limit, double f, double g, double h, double c) {
    double P, Pd;
    switch (Part) {
      case lopEnd: P = Le; Pd = Def->EndLength(); break;
      case lopStart: P = Ls; Pd = Def->StartLength(); break;
      default: P = L; Pd = Def->Length(); break;
    }
    TTransformation T;
    T.Match(SymbolOrigin, TMapCoordF{SymbolOrigin.Y + Pd, SymbolOrigin.X},
            TMapCoordF{SymbolOrigin.Y, SymbolOrigin.X + Def->Width() / 2},
            CoordAlongSegment(A, B, q, 0), CoordAlongSegment(A, B, q + P, 0),
            CoordAlongSegment(A, B, q, W / 2));
    const TMapCoordF sp = CoordAlongSegment(A, B, f, W), sm = CoordAlongSegment(A, B, g, -W);
    const TMapCoordF ep = CoordAlongSegment(A, B, h, W), em = CoordAlongSegment(A, B, c, -W);
    const double ab = SegLen(A, B);
    for (int i = 0; i < Def->ObjectCount(); ++i) {
      if (Def->GetObjectPlacement(i) != Part) continue;
      if (Part == lopNormal) {
        int per = Def->GetObjectPeriode(i);
        // The remainder takes the dividend's sign: a negative one does not skip.
        if (per > 1 && (Index + Def->GetObjectShift(i)) % per > 0) continue;
      }
      Ref<IGrfObjectCore> src = Def->Objects(i);
      if (!src) continue;
      Ref<IGrfObjectCore> obj = src->DuplicateCore();
      obj->Transformation(T);
      obj->ZoomDisplayAttribs(ZoomWidth);
      const bool instant = Def->GetObjectInstant(i) || obj->Kind() == okText;
      if (instant) {
        double d = StationOnLine(obj->Origin(), A, B);
        if (d > 0 && d <= std::min(ab, Limit)) Emit(obj);
        continue;
      }
      if (obj->Kind() == okEllipse) {
        Ref<IObjEllipse> e;
        if (Supports(obj, e)) obj = e->AsArea(Prj);
      } else if (obj->Kind() == okArc) {
        Ref<IObjArc> a;
        if (Supports(obj, a)) obj = a->AsLine(Prj);
      }
      if (!obj) continue;
      Ref<IObjLine> line;
      Ref<IObjArea> area;
      if (Supports(obj, line)) {
        TLines el = SplitByLine(line->Elements(), sm, sp);
        el = SplitByLine(el, ep, em);
        if (h > Limit || c > Limit)
          el = SplitByLine(el, CoordAlongSegment(A, B, Limit, W), CoordAlongSegment(A, B, Limit, -W));
        if (el.empty()) continue;
        line->SetElements(el);
        Emit(obj);
      } else if (Supports(obj, area)) {
        TLines el = SplitLinesByLine(area->Elements(), sm, sp);
        el = SplitLinesByLine(el, ep, em);
        if (h > Limit || c > Limit)
          el = SplitLinesByLine(el, CoordAlongSegment(A, B, Limit, W),
                                CoordAlongSegment(A, B, Limit, -W));
        el.erase(std::remove_if(el.begin(), el.end(), [](const auto& r) { return r.size() < 3; }),
                 el.end());
        if (el.empty()) continue;
        area->SetElements(el);
        Emit(obj);
      } else {
        Emit(obj);
      }
    }
  }

  void Segment(const TMapCoordF& A, const TMapCoordF& B, TMapCoordF Pv, TMapCoordF Nx, double o) {
    const double ab = SegLen(A, B);
    double a1 = Angle3Points(B, A, Pv, true);
    if (a1 < SharpAngle || a1 > TwoPi - SharpAngle) Pv = A;
    double a2 = Angle3Points(A, B, Nx, true);
    if (a2 < SharpAngle || a2 > TwoPi - SharpAngle) Nx = B;
    const double f = CrossStation(Offset(Pv, A, W), Offset(A, B, W), A, B, 0);
    const double g = CrossStation(Offset(Pv, A, -W), Offset(A, B, -W), A, B, 0);
    const double h = CrossStation(Offset(Nx, B, -W), Offset(B, A, -W), A, B, ab);
    const double c = CrossStation(Offset(Nx, B, W), Offset(B, A, W), A, B, ab);
    const double v = o + std::min(f, g), w = o + std::max(c, h);
    if (Ls > 0 && v < Ls && w > 0) Occurrence(A, B, lopStart, 0, -o, NoLimit, f, g, h, c);
    if (Total > Ls + Le && L > 0) {
      const double n = std::trunc((Total - Ls - Le) / L);
      for (double k = 0; k <= n; ++k) {
        const double s = Ls + k * L;
        if (v < s + L && s < w)
          Occurrence(A, B, lopNormal, static_cast<int>(k), s - o, (Total - Le) - o, f, g, h, c);
      }
    }
    if (Le > 0 && Total > Ls) {
      const double K = std::min(Total - Le, Total - Ls);
      if (v < K + Le && K < w) Occurrence(A, B, lopEnd, 0, K - o, NoLimit, f, g, h, c);
    }
  }
};

}  // namespace

void CustomLine(const Ref<IMapProjection>& Projection, const TLines& Lines,
                const Ref<IObjLineDef>& Def, double ZoomWidth, double ZoomLength,
                TLineLayout Layout, bool Closed, const TDefDrawProc& DrawProc) {
  if (!Def) {
    WriteLog(mtErr, "CustomLine: Def = nil");
    return;
  }
  const std::string num = std::to_string(Def->Number());
  if (NotPositive(Def->Length())) {
    WriteLog(mtErr, "CustomLine: Def.Length <= 0 (Number = " + num + ")");
    return;
  }
  // A strip of width 0 cannot be placed: its objects would keep their definition coordinates
  // and be drawn a thousand kilometres away.
  if (NotPositive(Def->Width())) {
    WriteLog(mtErr, "CustomLine: Def.Width <= 0 (Number = " + num + ")");
    return;
  }
  if (NotPositive(ZoomLength)) {
    WriteLog(mtErr, "CustomLine: ZoomLength <= 0 (Number = " + num + ")");
    return;
  }
  if (NotPositive(ZoomWidth)) {
    WriteLog(mtErr, "CustomLine: ZoomWidth <= 0 (Number = " + num + ")");
    return;
  }
  try {
    // One repetition of the normal part is never shorter than 4 pixels.
    ZoomLength = std::max(ZoomLength, 4 * Projection->OnePixelSize() / Def->Length());
    TLineLayer lay;
    lay.Prj = Projection;
    lay.Def = Def;
    lay.ZoomWidth = ZoomWidth;
    lay.Proc = &DrawProc;
    for (const auto& p : Lines) {
      const std::size_t n = p.size();
      if (n < 2) continue;
      lay.W = Def->Width() * ZoomWidth;
      lay.L = Def->Length() * ZoomLength;
      if (Closed) {
        lay.Ls = lay.Le = -lay.L;
        lay.Total = PolylineLength(p) + SegLen(p[n - 1], p[0]);
        double o = 0;
        for (std::size_t j = 0; j + 1 < n; ++j) {
          const TMapCoordF& pv = j == 0 ? p[n - 1] : p[j - 1];
          const TMapCoordF& nx = j < n - 2 ? p[j + 2] : p[0];
          lay.Segment(p[j], p[j + 1], pv, nx, o);
          o += SegLen(p[j], p[j + 1]);
        }
        lay.Segment(p[n - 1], p[0], n >= 2 ? p[n - 2] : p[0], n > 1 ? p[1] : p[0], o);
        continue;
      }
      lay.Ls = Def->StartLength() * ZoomLength;
      lay.Le = Def->EndLength() * ZoomLength;
      lay.Total = PolylineLength(p);
      double count = std::nearbyint((lay.Total - lay.Ls - lay.Le) / lay.L);
      if (count <= 0) count = 1;
      const double V = count * lay.L + lay.Ls + lay.Le;
      if (Layout == llFixed) {
        lay.Total = V;
      } else if (Layout == llStretched && V > 0) {
        const double k = lay.Total / V;
        lay.Ls *= k;
        lay.L *= k;
        lay.Le *= k;
      }
      double o = 0;
      for (std::size_t j = 0; j + 1 < n; ++j) {
        const TMapCoordF& a = p[j];
        TMapCoordF b = p[j + 1];
        const TMapCoordF& pv = j == 0 ? a : p[j - 1];
        const TMapCoordF& nx = j + 2 < n ? p[j + 2] : p[j + 1];
        const bool last = j + 2 == n;
        if (last && Layout == llFixed) b = CoordAlongSegment(a, b, 1000, 0);
        lay.Segment(a, b, pv, nx, o);
        o += SegLen(a, b);
      }
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageError("CustomLine: Neznámá chyba - " + std::string(e.what()));
  }
}

namespace {

int CellIndex(double t) {
  double tr = std::trunc(t);
  if (!std::isfinite(tr)) return 0;
  tr = std::clamp(tr, -1.0e9, 1.0e9);
  return t > 0 ? static_cast<int>(tr) : static_cast<int>(tr) - 1;
}

bool HasExtent(const Ref<IGrfObjectCore>& Obj) {
  TMapRectF r = Obj->Rect(0);
  for (double v : {r.P1.Y, r.P1.X, r.P2.Y, r.P2.X})
    if (std::fabs(v) >= 0.0001) return true;
  return false;
}

}  // namespace

void CustomHatch(const Ref<IMapProjection>& Projection, const TLines& Areas,
                 const Ref<IObjHatchDef>& Def, double ZoomWidth, double ZoomHeight, double MoveY,
                 double MoveX, float Angle, const TDefDrawProc& DrawProc) {
  if (!Def) return;
  const std::string num = std::to_string(Def->Number());
  if (NotPositive(Def->Width())) {
    WriteLog(mtErr, "CustomHatch: Def.Width <= 0 (Number = " + num + ")");
    return;
  }
  if (NotPositive(Def->Height())) {
    WriteLog(mtErr, "CustomHatch: Def.Height <= 0 (Number = " + num + ")");
    return;
  }
  if (NotPositive(ZoomWidth)) {
    WriteLog(mtErr, "CustomHatch: ZoomWidth <= 0 (Number = " + num + ")");
    return;
  }
  if (NotPositive(ZoomHeight)) {
    WriteLog(mtErr, "CustomHatch: ZoomHeight <= 0 (Number = " + num + ")");
    return;
  }
  auto emitObject = [&](const Ref<IGrfObjectCore>& Obj) {
    Obj->SetDefinition(gdHatchDef);
    bool abort = false;
    DrawProc(Obj, abort);
    if (abort) throw EAbort();
  };
  try {
    const double ps = Projection->OnePixelSize();
    ZoomWidth = std::max(ZoomWidth, 6 * ps / Def->Width());
    ZoomHeight = std::max(ZoomHeight, 6 * ps / Def->Height());
    const double TW = Def->Width() * ZoomWidth, TH = Def->Height() * ZoomHeight;
    const double theta = static_cast<double>(Def->Angle()) + Angle;
    const double Z = std::sqrt(ZoomWidth * ZoomHeight);
    const TMapCoordF DOrg = SymbolOrigin;
    TTransformation T0;
    T0.Zoom(TMapCoordF{0, 0}, TW, TH);
    T0.Move(MoveY, MoveX);
    T0.Rotation(TMapCoordF{0, 0}, theta);
    TTransformation inv = T0;
    inv.Inversion();
    const TMapRectF R = LinesRect(Areas, static_cast<float>(theta));
    const TMapCoordF c1 = inv.T(R.P1), c2 = inv.T(R.P2);
    int imin = CellIndex(c1.Y), jmin = CellIndex(c1.X);
    int imax = CellIndex(c2.Y), jmax = CellIndex(c2.X);
    // Only the cells over the view: the same lattice, fewer cells for a large area.
    if (Projection->Assigned()) {
      TMapRectF view = Projection->BoundingRect();
      double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
      for (const TMapCoordF& p : {view.P1, view.P2, TMapCoordF{view.P1.Y, view.P2.X},
                                  TMapCoordF{view.P2.Y, view.P1.X}}) {
        TMapCoordF c = inv.T(p);
        lo[0] = std::min(lo[0], c.Y);
        lo[1] = std::min(lo[1], c.X);
        hi[0] = std::max(hi[0], c.Y);
        hi[1] = std::max(hi[1], c.X);
      }
      imin = std::max(imin, CellIndex(lo[0]));
      jmin = std::max(jmin, CellIndex(lo[1]));
      imax = std::min(imax, CellIndex(hi[0]));
      jmax = std::min(jmax, CellIndex(hi[1]));
    }
    if (imin > imax || jmin > jmax) return;
    const int rows = jmax - jmin + 1;
    std::vector<double> coverage(static_cast<std::size_t>(imax - imin + 1) * static_cast<std::size_t>(rows), 0);
    bool coverageDone = false;
    auto place = [&](int i, int j) {
      TTransformation t;
      t.Zoom(DOrg, ZoomWidth, ZoomHeight);
      t.Move(i * TW + MoveY - DOrg.Y, j * TH + MoveX - DOrg.X);
      t.Rotation(TMapCoordF{0, 0}, theta);
      return t;
    };
    auto clipEmit = [&](Ref<IGrfObjectCore> obj, bool clip) {
      if (clip) {
        if (obj->Kind() == okEllipse) {
          Ref<IObjEllipse> e;
          if (Supports(obj, e)) obj = e->AsArea(Projection);
        } else if (obj->Kind() == okArc) {
          Ref<IObjArc> a;
          if (Supports(obj, a)) obj = a->AsLine(Projection);
        }
        if (!obj) return;
        Ref<IObjLine> line;
        Ref<IObjArea> area;
        if (obj->Kind() == okText) {
          if (!PointInLines(obj->Origin(), Areas)) return;
        } else if (Supports(obj, line)) {
          line->SetElements(LinesAreaCrossing(line->Elements(), Areas, iloIntersection));
        } else if (Supports(obj, area)) {
          area->SetElements(AreasCrossing(area->Elements(), Areas, iaoIntersection));
        }
      }
      if (HasExtent(obj)) emitObject(obj);
    };
    Ref<IGrfObjectFactory> factory = GrfObjectFactory();
    for (int k = 0; k < Def->ObjectCount(); ++k) {
      Ref<IGrfObjectCore> pattern = Def->Objects(k);
      if (!pattern) continue;
      const bool yInf = Def->GetObjectYInfinity(k), xInf = Def->GetObjectXInfinity(k);
      Ref<IObjLine> pline;
      Ref<IObjArea> parea;
      Supports(pattern, pline);
      Supports(pattern, parea);
      if (yInf && xInf) {
        Ref<IObjArea> a;
        if (parea) {
          Ref<IGrfObjectCore> d = pattern->DuplicateCore();
          Supports(d, a);
        } else if (factory) {
          a = factory->CreateArea();
        }
        if (!a) continue;
        a->SetElements(Areas);
        a->ZoomDisplayAttribs(Z);
        emitObject(a);
      } else if (yInf || xInf) {
        if (!pline && !parea) continue;
        const TMapRectF r = pattern->Rect(0);
        const int count = yInf ? imax - imin + 1 : jmax - jmin + 1;
        const int from = yInf ? jmin : imin, to = yInf ? jmax : imax;
        for (int m = from; m <= to; ++m) {
          TTransformation t = yInf ? place(imin, m) : place(m, jmin);
          TDynCoordFArray g;
          if (yInf) {
            const double y2 = DOrg.Y + Def->Width() * count;
            if (pline)
              g = {{DOrg.Y, r.P1.X}, {y2, r.P1.X}};
            else
              g = {{DOrg.Y, r.P1.X}, {y2, r.P1.X}, {y2, r.P2.X}, {DOrg.Y, r.P2.X}};
          } else {
            const double x2 = DOrg.X + Def->Height() * count;
            if (pline)
              g = {{r.P1.Y, DOrg.X}, {r.P1.Y, x2}};
            else
              g = {{r.P1.Y, DOrg.X}, {r.P1.Y, x2}, {r.P2.Y, x2}, {r.P2.Y, DOrg.X}};
          }
          g = TransformCoords(g, t);
          Ref<IGrfObjectCore> d = pattern->DuplicateCore();
          Ref<IObjLine> dl;
          Ref<IObjArea> da;
          if (Supports(d, dl))
            dl->SetElements(TLines{g});
          else if (Supports(d, da))
            da->SetElements(TLines{g});
          d->ZoomDisplayAttribs(Z);
          clipEmit(d, true);
        }
      } else {
        for (int i = imin; i <= imax; ++i)
          for (int j = jmin; j <= jmax; ++j) {
            const TTransformation t = place(i, j);
            double& cov = coverage[static_cast<std::size_t>(rows) * static_cast<std::size_t>(i - imin) +
                                   static_cast<std::size_t>(j - jmin)];
            if (!coverageDone) {
              TDynCoordFArray cell = {t.T(DOrg), t.T(DOrg.Y + Def->Width(), DOrg.X),
                                      t.T(DOrg.Y + Def->Width(), DOrg.X + Def->Height()),
                                      t.T(DOrg.Y, DOrg.X + Def->Height())};
              cov = LinesAreaSize(AreasCrossing(TLines{cell}, Areas, iaoIntersection)) / TW / TH;
            }
            if (cov <= 0.0001) continue;
            Ref<IGrfObjectCore> obj = pattern->DuplicateCore();
            obj->Transformation(t);
            obj->ZoomDisplayAttribs(Z);
            clipEmit(obj, cov < 0.9999);
          }
        coverageDone = true;
      }
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageError("CustomHatch: " + std::string(e.what()));
  }
}

}  // namespace korvi
