#include "layers/thematic/mapsheets/T_ObjMapSheet.h"

#include "base/R_AreaQuery.h"
#include "mapview/I_MapServices.h"

namespace korvi {

namespace {

constexpr TARGB SheetFill = 0x00FFFFFFu;
constexpr TARGB SheetOutline = 0x08000000u;
constexpr TARGB SheetErase = 0x00FFFFFFu;

void SheetPen(IMCPen* Pen, TARGB Color) {
  Pen->Assign(dsSolid, TMapSize{0.6, muPoint}, Color, lcNone, lcwStandard, lchStandard, lcsCenter, lcNone,
              lcwStandard, lchStandard, lcsCenter, dcFlat);
}

}  // namespace

TObjMapSheet::TObjMapSheet() { ClearSheet(); }

TDynCoordFArray TObjMapSheet::RectContour(const TMapRectF& R) {
  return TDynCoordFArray{R.P1, TMapCoordF{R.P1.Y, R.P2.X}, R.P2, TMapCoordF{R.P2.Y, R.P1.X}};
}

void TObjMapSheet::SetMapSheetRect(const TMapRectF& Value) {
  FRect = Value;
  FRect.Angle = 0;
  SetElements(TLines{RectContour(FRect)});
}

void TObjMapSheet::ClearSheet() {
  SetLayerType(ltMsh);
  SetBodyDraw(true);
  SetLabelDraw(true);
  FRec = TMapSheetRec{};
  FRect = TMapRectF{};
}

void TObjMapSheet::Clear() {
  tObjArea::Clear();
  ClearSheet();
}

void TObjMapSheet::Assign(const Ref<IMapObject>& Source) {
  tObjArea::Assign(Source);
  if (Ref<IObjMapSheet> s = QueryInterface<IObjMapSheet>(Source)) {
    FRec = s->MapSheetRec();
    SetMapSheetRect(s->MapSheetRect());
  }
}

TMapRectF TObjMapSheet::Rect(float) { return FRect; }

void TObjMapSheet::Draw(const Ref<IMapCanvas>& Canvas, TViewDrawMode Mode) {
  if (!Canvas) return;
  Draw(Canvas.get(), Mode == vdmErase ? dmErase : Mode == vdmIdent ? dmIdent : dmNormal);
}

double TObjMapSheet::InArea(const TLines& Area) {
  const TLines own{RectContour(FRect)};
  const double a = LinesAreaSize(own);
  if (a <= 0.0001) return 0;
  return AreasCrossingSize(own, Area, iaoIntersection) / a;
}

void TObjMapSheet::DrawBody(IMapCanvas* MC, const TGrfDrawCfg&, TDrawMode Mode) {
  if (!MC) return;
  IMCBrush* brush = MC->GetBrush();
  IMCPen* pen = MC->GetPen();
  switch (Mode) {
    case dmErase:
      brush->AssignSolid(MC->BkColor());
      SheetPen(pen, SheetErase);
      break;
    case dmIdent:
    case dmLocated:
    case dmSelect:
      ModeBrush(brush, Mode);
      ModePen(pen, Mode);
      break;
    default:
      brush->AssignSolid(SheetFill);
      SheetPen(pen, SheetOutline);
      break;
  }
  const TLines contour{RectContour(FRect)};
  MC->FillPolygons(contour);
  MC->DrawPolygons(contour);
}

}  // namespace korvi
