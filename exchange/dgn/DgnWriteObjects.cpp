// The writer's conversion of graphic objects into elements.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "objects/I_ObjKinds.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnWrite.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasGroup.h"
#include "ui/R_Progress.h"

#include <QImage>

namespace korvi {

namespace {

constexpr int MaxStringVertices = 100;

TPalette DrawPalette(const TGrfDrawCfg& Cfg) { return Cfg.Palette ? Cfg.Palette->Colors() : TPalette(); }

// The written colour table as a drawing palette: recorded objects hold its indices.
class tDgnWrittenPalette : public virtual IObjPalette, public virtual TInterfacedObject {
public:
  explicit tDgnWrittenPalette(TPalette Colors) : FColors(std::move(Colors)) {}
  int ColorCount() override { return static_cast<int>(FColors.size()); }
  TARGB GetColor(int Index) override {
    return Index >= 0 && Index < ColorCount() ? FColors[Index].Color : 0xFF000000u;
  }
  TPalette Colors() override { return FColors; }
  TJivFullName Table() override { return {}; }

private:
  TPalette FColors;
};

}  // namespace

void tDgnWriter::SetScale(double Value) { FProjection->SetProjection(96, TMapCoordF{0, 0}, Value, 0); }

template <class T>
std::unique_ptr<T> tDgnWriter::NewElement(std::uint16_t GrfLevel) {
  auto e = std::make_unique<T>();
  e->SetSettings(FDgnSettings.get());
  e->SetGetDgnPosition([this] { return GetDgnPos(); });
  e->SetSetDgnPosition([this](std::int32_t P) { SetDgnPos(P); });
  e->PutLevel(DgnLevel(GrfLevel));
  return e;
}

template <class TSimple, class TComplex, class TSource>
std::unique_ptr<tDgnDisplayElement> tDgnWriter::ContourElement(TSource& Source, int I, std::uint16_t GrfLevel) {
  auto convert = [&](auto e) -> std::unique_ptr<tDgnDisplayElement> {
    if (!LoadGrfObject(*e, Source, I)) return nullptr;
    e->PutLevel(DgnLevel(GrfLevel));
    return e;
  };
  if (Source.GetCoordCount(I) <= MaxStringVertices) return convert(NewElement<TSimple>(GrfLevel));
  return convert(NewElement<TComplex>(GrfLevel));
}

std::unique_ptr<tDgnCellHdr2d> tDgnWriter::GetCellHdr(const Ref<IGrfObject>& Object) {
  auto c = NewElement<tDgnCellHdr2d>(Object->Level());
  c->SetElementType(2);
  // Objects of a definition stay unnamed.
  if (GetNameCell && Object->Definition() == gdObject) c->PutCellName(GetNameCell(Object));
  else c->SetNameCode(0);
  return c;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetLine(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* src = dynamic_cast<TObjLine*>(Object.get());
  if (!src) return nullptr;
  // The writer changes a copy: the colours of the written table, widths in pixels.
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* line = dynamic_cast<TObjLine*>(dup.get());
  if (!line || !line->Correct()) return nullptr;
  TLineDisplayRec d = line->DisplayRec();
  d.LineColor = DgnColor(d.LineColor, DrawPalette(Cfg));
  d.LineWidth = {FProjection->PixelSize(d.LineWidth), muPixel};
  if (WireFrame) {
    d.LineWidth = {1.0, muPixel};
    d.LineDashStyle = dsSolid;
  }
  line->SetDisplayRec(d);
  auto one = [&](int i) { return ContourElement<tDgnLineString2d, tDgnComplexChains2d>(*line, i, Object->Level()); };
  if (line->ElementCount() == 1) return one(0);
  auto cell = GetCellHdr(Object);
  for (int i = 0; i < line->ElementCount(); ++i) cell->AddComponent(one(i));
  if (cell->ComponentCount() == 0) return nullptr;
  cell->LoadGrfObject();
  cell->PutLevel(DgnLevel(Object->Level()));
  return cell;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetArea(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* src = dynamic_cast<tObjArea*>(Object.get());
  if (!src) return nullptr;
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* area = dynamic_cast<tObjArea*>(dup.get());
  if (!area) return nullptr;
  for (int i = area->ElementCount() - 1; i >= 0; --i) {
    const TDynCoordFArray c = NormalizeContour(area->GetElement(i));
    if (c.size() < 3) area->ElementDelete(i);
    else area->SetElement(i, c);
  }
  if (area->ElementCount() == 0) return nullptr;
  const TPalette palette = DrawPalette(Cfg);
  TAreaDisplayRec d = area->AreaDisplay();
  d.OutlineColor = DgnColor(d.OutlineColor, palette);
  d.FillingFgColor = DgnColor(d.FillingFgColor, palette);
  d.OutlineWidth = {FProjection->PixelSize(d.OutlineWidth), muPixel};
  if (d.FillingFgOpacity == 0) d.FillingMode = dmNone;
  if (WireFrame) {
    d.OutlineWidth = {1.0, muPixel};
    d.OutlineDashStyle = dsSolid;
    d.FillingMode = dmNone;
  }
  area->SetAreaDisplay(d);
  auto one = [&](int i) { return ContourElement<tDgnShape2d, tDgnComplexShapes2d>(*area, i, Object->Level()); };
  if (area->ElementCount() == 1) return one(0);
  // A grouped hole: the largest contour first, the others marked as holes.
  std::vector<int> order(area->ElementCount());
  for (int i = 0; i < area->ElementCount(); ++i) order[i] = i;
  std::vector<double> sizes(order.size());
  for (int i : order) sizes[i] = std::fabs(area->ElementSize(i));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sizes[a] > sizes[b]; });
  auto cell = GetCellHdr(Object);
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto e = one(order[k]);
    if (!e) continue;
    if (k > 0) e->PutHole(true);
    cell->AddComponent(std::move(e));
  }
  if (cell->ComponentCount() == 0) return nullptr;
  cell->LoadGrfObject();
  cell->PutLevel(DgnLevel(Object->Level()));
  cell->PutHole(true);
  return cell;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetEllipse(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* src = dynamic_cast<tObjEllipse*>(Object.get());
  if (!src || src->AxisB() == 0) return nullptr;
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* el = dynamic_cast<tObjEllipse*>(dup.get());
  if (!el) return nullptr;
  // A partial ellipse is written as the area it encloses.
  if (std::fabs(NormalizeAngle(el->StartAngle()) - NormalizeAngle(el->EndAngle())) > 0.0001) {
    Ref<tObjArea> a(new tObjArea());
    a->SetLevel(el->Level());
    a->SetAreaDisplay(el->AreaDisplay());
    a->ElementAdd(el->Coords());
    return GetArea(Ref<IGrfObject>(a.get()), Cfg);
  }
  const TPalette palette = DrawPalette(Cfg);
  TAreaDisplayRec d = el->AreaDisplay();
  d.OutlineColor = DgnColor(d.OutlineColor, palette);
  d.FillingFgColor = DgnColor(d.FillingFgColor, palette);
  d.OutlineWidth = {FProjection->PixelSize(d.OutlineWidth), muPixel};
  if (d.FillingFgOpacity == 0) d.FillingMode = dmNone;
  if (WireFrame) {
    d.OutlineWidth = {1.0, muPixel};
    d.OutlineDashStyle = dsSolid;
    d.FillingMode = dmNone;
  }
  el->SetAreaDisplay(d);
  auto e = NewElement<tDgnEllipse2d>(Object->Level());
  LoadGrfObject(*e, *el);
  e->PutLevel(DgnLevel(Object->Level()));
  return e;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetArc(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* src = dynamic_cast<tObjArc*>(Object.get());
  if (!src || src->AxisB() == 0) return nullptr;
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* arc = dynamic_cast<tObjArc*>(dup.get());
  if (!arc) return nullptr;
  TLineDisplayRec d = arc->DisplayRec();
  d.LineColor = DgnColor(d.LineColor, DrawPalette(Cfg));
  d.LineWidth = {FProjection->PixelSize(d.LineWidth), muPixel};
  if (WireFrame) {
    d.LineWidth = {1.0, muPixel};
    d.LineDashStyle = dsSolid;
  }
  arc->SetDisplayRec(d);
  auto e = NewElement<tDgnArc2d>(Object->Level());
  LoadGrfObject(*e, *arc);
  e->PutLevel(DgnLevel(Object->Level()));
  return e;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetGroup(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* g = dynamic_cast<tObjGroup*>(Object.get());
  if (!g || g->ObjectCount() == 0) return nullptr;
  auto cell = GetCellHdr(Object);
  for (int i = 0; i < g->ObjectCount(); ++i) {
    Ref<IGrfObject> m(dynamic_cast<IGrfObject*>(g->Objects(i).get()));
    if (!m) continue;
    Ref<IGrfObject> styled = m->DuplicateGrf();
    AtribFromGrf(styled, Cfg);
    cell->AddComponent(GetElement(styled, Cfg));
  }
  if (cell->ComponentCount() == 0) return nullptr;
  cell->LoadGrfObject();
  cell->PutLevel(DgnLevel(Object->Level()));
  return cell;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetPoint(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* p = dynamic_cast<TObjPoint*>(Object.get());
  if (!p) return nullptr;
  const TMapCoordF o = p->PointDescription().Origin;
  if (std::fabs(o.Y) < 0.0001 && std::fabs(o.X) < 0.0001) return nullptr;
  tDgnPointDefSource def;
  if (GetPointDef && GetPointDef(Object, Cfg, def) && def.Def) {
    const std::string name = WriteCellDef(Object, def, Cfg);
    if (name.empty()) return nullptr;
    return GetCell(Object, def, name);
  }
  // Without its definition a point is a 10 x 10 square with crossed diagonals about its origin.
  Ref<TObjLine> mark(new TObjLine());
  mark->SetLevel(p->Level());
  auto at = [&](double y, double x) { return TMapCoordF{o.Y + 5 * y, o.X + 5 * x}; };
  mark->ElementAdd({at(-1, -1), at(1, -1), at(1, 1), at(-1, 1), at(-1, -1)});
  mark->ElementAdd({at(-1, -1), at(1, 1)});
  mark->ElementAdd({at(1, -1), at(-1, 1)});
  return GetLine(Ref<IGrfObject>(mark.get()), Cfg);
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetText(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  auto* src = dynamic_cast<TObjText*>(Object.get());
  if (!src || src->Text().empty()) return nullptr;
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* t = dynamic_cast<TObjText*>(dup.get());
  if (!t) return nullptr;
  const Ref<IMapProjection> projection(FProjection.get());
  TTextDisplay d = t->TextDisplay();
  d.FillingColor = DgnColor(d.FillingColor, DrawPalette(Cfg));
  t->SetTextDisplay(d);
  // One element of one line of the text, its origin where the text's own justification puts it.
  auto element = [&](TObjText& Line) {
    TTextDisplay ld = Line.TextDisplay();
    ld.Height = {FProjection->MapSize(ld.Height), muMeter};
    Line.SetTextDisplay(ld);
    auto e = NewElement<tDgnText2d>(Object->Level());
    e->SetFontTxt(FontTxt);
    LoadGrfObject(*e, Line, Line.BoundPolygon(projection, Cfg));
    e->PutLevel(DgnLevel(Object->Level()));
    return e;
  };
  if (t->Text().find_first_of("\r\n") == std::string::npos) return element(*t);
  // Several lines: the canvas lays them out as the map draws them, each a text element of a cell.
  QImage bitmap(10, 10, QImage::Format_ARGB32);
  Ref<TMapCanvasGdi> canvas(new TMapCanvasGdi(bitmap));
  canvas->Projection()->SetProjection(projection);
  canvas->GetFont()->Assign(d.FontName, d.Height, d.FontStyles, d.Justification, 0xFF000000);
  auto cell = GetCellHdr(Object);
  LayoutTextLines(canvas.get(), t->Origin(), t->Text(), t->Rotation(), d.Proportion, d.Skew,
                  [&](const TMapCoordF& Anchor, const std::string& LineText) {
                    Ref<IGrfObject> lineRef = t->DuplicateGrf();
                    auto* line = dynamic_cast<TObjText*>(lineRef.get());
                    if (!line) return;
                    line->SetOrigin(Anchor);
                    line->SetText(LineText);
                    TTextDisplay ld = line->TextDisplay();
                    ld.Justification = TJustification{jhLeft, jvTop};
                    line->SetTextDisplay(ld);
                    line->SetOrigin(line->OriginForJustification(d.Justification, projection, Cfg));
                    ld.Justification = d.Justification;
                    line->SetTextDisplay(ld);
                    cell->AddComponent(element(*line));
                  });
  if (cell->ComponentCount() == 0) return nullptr;
  if (cell->ComponentCount() == 1) return cell->ExtractComponent(0);
  cell->LoadGrfObject();
  cell->PutLevel(DgnLevel(Object->Level()));
  return cell;
}

void tDgnWriter::ReportProgressError(const std::string& Line) { OnProgressError ? OnProgressError(Line) : ProgressError(Line); }

std::string tDgnWriter::WriteCellDef(const Ref<IGrfObject>& Point, const tDgnPointDefSource& Source, const TGrfDrawCfg& Cfg) {
  auto* p = dynamic_cast<TObjPoint*>(Point.get());
  const std::int32_t number = p ? p->DefNumber() : 0;
  std::string name;
  if (CellNameLookup(FFailedCells, Source.DatabaseName, Source.TableName, number, name)) return {};
  if (CellNameLookup(FCellNames, Source.DatabaseName, Source.TableName, number, name)) return name;
  CellNamesAdd(FCellNames, Source.DatabaseName, Source.TableName, name, Source.Name, number);
  // The definition's objects lie about the definition centre.
  struct tDefineCell {
    tDgnSettings& S;
    explicit tDefineCell(tDgnSettings& Settings) : S(Settings) { S.SetIsDefineCell(true); }
    ~tDefineCell() { S.SetIsDefineCell(false); }
  } define(*FDgnSettings);
  auto cell = NewElement<tDgnCellHdr2d>(Point->Level());
  cell->PutCellName(name);
  Ref<IObjPointDef> copy = Source.Def->DuplicateDef();
  std::string error;
  try {
    for (int i = 0; copy && i < copy->ObjectCount(); ++i) cell->AddComponent(GetElement(copy->GetObjects(i), Cfg));
    if (cell->ComponentCount() == 0) {
      error = "Skupina neobsahuje elementy";
    } else {
      cell->LoadGrfObject();
      cell->PutLevel(DgnLevel(Point->Level()));
      // Written at once, so that it precedes its first instance.
      if (!cell->SaveToFile(error, [this](const tDgnData& D, std::int32_t P) { return SaveData(D, P); })) {
        if (error.empty()) error = "Chyba při zápisu";
      } else {
        error.clear();
      }
    }
  } catch (const EDgnError& x) {
    error = x.Message();
  }
  if (!error.empty()) {
    // An instance of a cell that is not in the file would name nothing: the points are dropped.
    ReportProgressError("Definice " + Source.Name + " - " + error);
    FFailedCells.push_back({Source.DatabaseName, Source.TableName, number, name});
    return {};
  }
  return name;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetCell(const Ref<IGrfObject>& Point, const tDgnPointDefSource& Source,
                                                       const std::string& CellName) {
  auto* src = dynamic_cast<TObjPoint*>(Point.get());
  if (!src) return nullptr;
  Ref<IGrfObject> dup = src->DuplicateGrf();
  auto* p = dynamic_cast<TObjPoint*>(dup.get());
  if (!p) return nullptr;
  // The zooms in map units, as the symbol is drawn on the map.
  p->SetZoomWidth(static_cast<float>(FProjection->MapSize(p->ZoomWidth(), p->Units())));
  p->SetZoomHeight(static_cast<float>(FProjection->MapSize(p->ZoomHeight(), p->Units())));
  p->SetUnits(muMeter);
  const TMapRectF rect = CoordsRect(p->Border(Ref<IMapProjection>(FProjection.get())), 0);
  const double width = 2.0 * std::max(Source.Def->Left(), Source.Def->Right());
  const double height = 2.0 * std::max(Source.Def->Top(), Source.Def->Bottom());
  auto e = NewElement<tDgnCell2d>(Point->Level());
  e->PutNameCell(CellName);
  LoadGrfObject(*e, *p, rect, height, width);
  e->PutLevel(DgnLevel(Point->Level()));
  return e;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetElement(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  if (!Object) return nullptr;
  switch (Object->Kind()) {
    case 1: return GetPoint(Object, Cfg);
    case 2: return GetLine(Object, Cfg);
    case 3: return GetArea(Object, Cfg);
    case 4: return GetText(Object, Cfg);
    case 5: return GetEllipse(Object, Cfg);
    case 6: return GetDimension(Object, Cfg);
    case 8: return GetGroup(Object, Cfg);
    case 9: return GetArc(Object, Cfg);
    default: return nullptr;
  }
}

TGrfObjects tDgnWriter::Record(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg, bool LabelsOnly) {
  Ref<TMapCanvasGroup> canvas(new TMapCanvasGroup(Cfg.Table.TableName, FDgnPalette, Object->Level(), DashToCell, HatchToCell));
  // The writer's scale, about the object and wide enough to hold it: the canvas draws only what
  // its view shows.
  const TMapRectF r = Object->Rect(0);
  const double pixel = FProjection->OnePixelSize();
  const double sy = std::fabs(r.P2.Y - r.P1.Y);
  const double sx = std::fabs(r.P2.X - r.P1.X);
  canvas->Projection()->SetClientWidth(static_cast<int>(std::min(sy / pixel + 200, 1e8)));
  canvas->Projection()->SetClientHeight(static_cast<int>(std::min(sx / pixel + 200, 1e8)));
  canvas->Projection()->SetProjection(FProjection->ClientDpi(), MapRectCentre(r), FProjection->Scale(), 0);
  if (LabelsOnly) Object->DrawLabel(canvas.get(), Cfg, dmNormal);
  else Object->Draw(canvas.get(), Cfg, dmNormal);
  return canvas->Objects();
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::FromRecorded(const TGrfObjects& Recorded, const Ref<IGrfObject>& Object) {
  TGrfDrawCfg written;
  written.Palette = Ref<IObjPalette>(new tDgnWrittenPalette(FDgnPalette));
  auto convert = [&](const Ref<IGrfObjectCore>& R) -> std::unique_ptr<tDgnDisplayElement> {
    Ref<IGrfObject> o(dynamic_cast<IGrfObject*>(R.get()));
    return o ? GetElement(o, written) : nullptr;
  };
  if (Recorded.size() == 1) return convert(Recorded[0]);
  if (Recorded.empty()) return nullptr;
  auto cell = GetCellHdr(Object);
  for (const auto& r : Recorded) cell->AddComponent(convert(r));
  if (cell->ComponentCount() == 0) return nullptr;
  cell->LoadGrfObject();
  cell->PutLevel(DgnLevel(Object->Level()));
  return cell;
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetDimension(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  // Its extension and dimension lines, arrows and text as the map draws them, in a cell.
  Ref<IGrfObject> dup = Object->DuplicateGrf();
  dup->SetLabelDraw(false);
  TGrfObjects recorded = Record(dup, Cfg, false);
  if (recorded.empty()) return nullptr;
  if (recorded.size() == 1) {
    // Still a cell: the dimension is one object of several parts.
    auto cell = GetCellHdr(Object);
    cell->AddComponent(FromRecorded(recorded, dup));
    if (cell->ComponentCount() == 0) return nullptr;
    cell->LoadGrfObject();
    cell->PutLevel(DgnLevel(Object->Level()));
    return cell;
  }
  return FromRecorded(recorded, dup);
}

std::unique_ptr<tDgnDisplayElement> tDgnWriter::GetLabel(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg) {
  // The labels exactly where the map draws them.
  return FromRecorded(Record(Object, Cfg, true), Object);
}

bool tDgnWriter::WriteObject(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg, std::string& Error) {
  Error.clear();
  if (!Object) return true;
  std::unique_ptr<tDgnDisplayElement> e;
  try {
    // The effective display of a styled object, on a copy: the caller's object stays as it is.
    Ref<IGrfObject> styled = Object->DuplicateGrf();
    AtribFromGrf(styled, Cfg);
    // A plain point places its definition even on the canvas's route; one drawn otherwise than
    // its definition alone (crossed out, or with attributes of its own) goes as it is drawn.
    auto* point = dynamic_cast<TObjPoint*>(styled.get());
    bool plainPoint = point && !PointToCell && point->ParameterCount() <= 0 && point->CrossOut().Kind == ckNone;
    if (plainPoint) {
      const TOwnAttribs own = point->OwnAttribs();
      plainPoint = !own.UseOutlineWidth && !own.UseOutlineColor && !own.UseOutlineOpacity && !own.UseFillingColor &&
                   !own.UseFillingOpacity;
    }
    if (!ObjToCell || plainPoint) {
      e = GetElement(styled, Cfg);
      if (e && ExportLabel && styled->LabelDraw()) {
        if (std::unique_ptr<tDgnDisplayElement> label = GetLabel(styled, Cfg)) {
          auto* cell = dynamic_cast<tDgnCellHdr2d*>(e.get());
          if (!cell || cell->Hole()) {
            auto c = GetCellHdr(styled);
            c->AddComponent(std::move(e));
            c->AddComponent(std::move(label));
            e = std::move(c);
          } else {
            cell->AddComponent(std::move(label));
          }
          auto* c = dynamic_cast<tDgnCellHdr2d*>(e.get());
          c->LoadGrfObject();
          c->PutLevel(DgnLevel(styled->Level()));
        }
      }
    } else {
      if (!ExportLabel) styled->SetLabelDraw(false);
      e = FromRecorded(Record(styled, Cfg, false), styled);
    }
  } catch (const EDgnError& x) {
    // A coordinate the design file cannot hold: the object is not written.
    ReportProgressError(Object->ObjectName() + " nelze exportovat: " + x.Message());
    return true;
  }
  if (!e) {
    ReportProgressError(Object->ObjectName() + " nelze exportovat");
    return true;
  }
  if (GetDbLink) {
    tDbLinkParam link;
    if (GetDbLink(Object, link)) {
      // A cell's components carry it too: readers that show a cell as its components (GDAL's
      // among them) find the object's row from any of them.
      std::function<void(tDgnDisplayElement&)> put = [&](tDgnDisplayElement& X) {
        X.PutDbLinkParam(link);
        if (auto* cell = dynamic_cast<tDgnCellHdr2d*>(&X))
          for (int i = 0; i < cell->ComponentCount(); ++i)
            if (tDgnDisplayElement* c = cell->GetComponent(i)) put(*c);
      };
      put(*e);
    }
  }
  return WriteElement(*e, Error);
}

}  // namespace korvi
