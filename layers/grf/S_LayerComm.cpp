#include "layers/grf/S_LayerComm.h"

#include <exception>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_PileElement.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Progress.h"

namespace korvi {

// --- TLayerComm -----------------------------------------------------------------------------------

std::string TLayerComm::LayerCaption() { return LayerTypeName(FLayerType, true); }

std::string TLayerComm::LayerSign() { return LayerTypeCode(FLayerType); }

std::string TLayerComm::ObjectName(const Ref<IGrfObject>& Obj) { return Obj ? GrfIdtText(Obj->Idt()) : std::string(); }

std::string TLayerComm::ObjectName(const std::string&, const TGrfIdt& Idt) { return GrfIdtText(Idt); }

std::string TLayerComm::ObjectName(const Ref<IViewObject>& Obj) { return Obj ? GrfIdtText(Obj->Idt()) : std::string(); }

void TLayerComm::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Ref<IMapCfgStore> store = QueryInterface<IMapCfgStore>(Cfg); store && FCfg) FCfg->LoadConfiguration(*store, Section);
}

void TLayerComm::SaveLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Ref<IMapCfgStore> store = QueryInterface<IMapCfgStore>(Cfg); store && FCfg) FCfg->SaveConfiguration(*store, Section);
}

bool TLayerComm::IsIdent(int WinID, const TSnapInfo&) { return FCfg && FCfg->GetIdent(WinID); }

void TLayerComm::GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, TGrfDrawCfg& DrawCfg) {
  DrawCfg = FCfg ? FCfg->GetDrawCfg(SharingName, Table) : EmptyGrfDrawCfg();
}

namespace {

// The bounding rectangle of a set of lines at angle 0, as the rectangle readers take it.
TMapRectF LinesBounds(const TLines& Lines) { return LinesRect(Lines, 0); }

// Reads the areas (kind 3) of one level whose extents meet Rect.
TReadResult ReadAreas(const Ref<IGrfFile>& File, std::uint16_t Level, const TMapRectF& Rect,
                      const TGrfReadProc& Proc) {
  return File->ReadObjectsRect(pmNone, "", TGrfKinds{3}, {Level}, roLevel, Rect, "", TMapSpread{}, Proc);
}

}  // namespace

std::uint32_t TLayerComm::LocateArea1(const Ref<IGrfFile>& File, std::uint16_t Level, double Sum,
                                      const Ref<IGrfObject>& Obj) {
  if (!File || !Obj) return 0;
  std::uint32_t number = 0;
  double largest = 0;
  double total = 0;
  const TMapRectF rect = MapRectBounds(Obj->Rect(0));
  ReadAreas(File, Level, rect, [&](const Ref<IGrfObject>& Area) {
    const double share = Obj->InArea(Area->BasicContour());
    total += share;
    if (share > largest) {
      largest = share;
      number = static_cast<std::uint32_t>(Area->Number());
    }
  });
  return total > Sum ? number : 0;
}

std::uint32_t TLayerComm::LocateArea2(const Ref<IPileFile>& File, std::uint16_t Level, const TMapCoordF& Coord) {
  if (!File) return 0;
  std::uint32_t number = 0;
  const TMapRectF rect{Coord, Coord, 0};
  File->ReadRect(pmNone, "", {Level}, TPileKindArray{1}, 0, rect, nullptr,
                 [&](const Ref<IPileElement>& Element) {
                   if (Ref<IPileArea> area = QueryInterface<IPileArea>(Element))
                     if (PointInLines(Coord, area->Description())) number = static_cast<std::uint32_t>(area->Number());
                 },
                 nullptr, true);
  return number;
}

void TLayerComm::LineIntersectionInternall(const Ref<IGrfFile>& File, std::uint16_t Level, TIntersections& List,
                                           const TLines& Line) {
  List.clear();
  if (!File) return;
  ReadAreas(File, Level, LinesBounds(Line), [&](const Ref<IGrfObject>& Area) {
    TLines pieces = LinesAreaCrossing(Line, Area->BasicContour(), iloIntersection);
    const double length = LinesLength(pieces);
    if (length > 0) List.push_back(TIntersection{Area->Number(), length, std::move(pieces)});
  });
}

// --- TCommExecutive -------------------------------------------------------------------------------

void LayerDrawingReportAdd(const std::string& Text) {
  if (Ref<IViewDrawingReport> report = QueryInterface<IViewDrawingReport>(ViewPaintMgr()))
    report->DrawingReportAdd(Text);
}

TCommExecutive::TCommExecutive(TLayerType Layer, const std::function<Ref<IGrfObject>()>& ObjClass)
    : FLayer(Layer), FDrawCfg(EmptyGrfDrawCfg()) {
  if (ObjClass) {
    FGrfObj = ObjClass();
    if (FGrfObj) FGrfObj->SetLayerType(Layer);
  }
  FFindTextMax = LayerFindTextMax();
}

int LayerFindTextMax() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr;
  return loc ? loc->FindTextMax() : 20;
}

TFileCommExecutive::TFileCommExecutive(TLayerType Layer) : TCommExecutive(Layer) {}

TFileCommExecutive::~TFileCommExecutive() = default;

Ref<IGrfFileCfg> TFileCommExecutive::Cfg() const { return FCfg; }

Ref<IGrfObject> TFileCommExecutive::GetObj(std::uint8_t Kind) {
  if (Kind < 1 || Kind > 9) return nullptr;
  if (!FObj[Kind]) FObj[Kind] = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
  return FObj[Kind];
}

void TFileCommExecutive::SetCfg(const Ref<IGrfFileCfg>& Value, int WinID, double Scale) {
  FCfg = Value;
  FTable = FCfg ? FCfg->Table() : TJivFullName{};
  const TMapScaleRange r = FCfg ? FCfg->LabelScaleRange() : TMapScaleRange{};
  FFileLabels = FCfg && FCfg->GetLabelDraw(WinID) && r.Min <= Scale && (r.Max == 0 || Scale <= r.Max);
  FLabelLevel = -1;
}

bool TFileCommExecutive::LabelDraw(std::int32_t Level, int WinID) {
  if (!FFileLabels) return false;
  if (Level != FLabelLevel) {
    FLevelLabels = FCfg->GetLevelCfg(Level, WinID, lcLabelDraw);
    FLabelLevel = Level;
  }
  return FLevelLabels;
}

void TCommExecutive::AddObject(const Ref<IMapObject>& Obj) {
  if (FObjects && Obj) FObjects->Add(Obj);
}

void TCommExecutive::RecExecute(void* Data) {
  const auto* rec = static_cast<const TGrfFileRecBuf*>(Data);
  try {
    bool loaded = true;
    if (FOnLoadData) {
      FOnLoadData(*this, FTargetId, FGrfObj, Data);
    } else if (FGrfObj) {
      std::string why;
      if (!FGrfObj->LoadFromData(GrfBufToRec(*rec), why)) {
        // The object still holds the previous record: drawing it would show another object.
        LayerDrawingReportAdd(FDrawCfg.Table.TableName + ": " + GrfIdtText(rec->Idt()) + " " + why);
        loaded = false;
      }
    }
    if (loaded && FGrfObj) {
      switch (FTargetId.Target) {
        case twPaint:
        case twPreview:
          FGrfObj->Draw(FMapCanvas.get(), FDrawCfg, dmNormal);
          break;
        case twPrint:
          FGrfObj->Draw(FMapCanvas.get(), FDrawCfg, dmPrint);
          break;
        case twIdent: {
          const TLines area{MapRectToPolygon(FRect)};
          if (FGrfObj->InArea(area) > 0.0001) {
            AddObject(FGrfObj->Duplicate());
          } else if (FMapCanvas) {
            FGrfObj->Draw(FMapCanvas.get(), FDrawCfg, dmMask);
            if (FMapCanvas->TestIdent(FRect)) {
              AddObject(FGrfObj->Duplicate());
              // The canvas answers whether anything was drawn: what this object drew must not
              // answer for the objects drawn after it. A miss left nothing in the rectangle.
              FMapCanvas->Clear(0);
            }
          }
          break;
        }
        case twFind:
          if (FFindCount < FFindTextMax) {
            AddObject(FGrfObj->Duplicate());
            ++FFindCount;
          }
          break;
      }
    }
  } catch (const std::exception& e) {
    const std::string kind = FGrfObj ? GrfKindName(FGrfObj->Kind()) : GrfKindName(rec ? rec->Kind : 0);
    WriteLogFmtV(mtErr, "TDrawExcecutive.InternalTreatProc: Object drawing failed (%s, %s)", {kind, std::string(e.what())});
  }
  if (ProcessControlStep()) ProgressInterrupt();
}

}  // namespace korvi
