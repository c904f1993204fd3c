#include "layers/network/road/R_RdnFixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/R_Polyline.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "layers/network/R_NetFixture.h"
#include "layers/network/road/S_RoadNetFiles.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi {

TGrfIdt TRdnFixture::LapIdt(std::size_t Index) { return TGrfIdt::Make(2, 1, 0, static_cast<std::int32_t>(Index + 1)); }

TGrfIdt TRdnFixture::JunctionIdt(std::int32_t Number) { return TGrfIdt::Make(1, 3, 0, Number); }

namespace {

template <class E>
Ref<E> Element(TPileKind Kind, const TGrfIdt& Idt) {
  Ref<E> e = QueryInterface<E>(CreatePileElement(Kind));
  e->SetIdt(Idt);
  e->SetLevel(Idt.Level);
  e->SetNumber(Idt.Number);
  return e;
}

}  // namespace

TPilePointDefs TRdnFixture::PointDefs() {
  // Unit shapes round the symbol's origin; the layer sizes them by its settings: a circle-like
  // octagon for every junction character, and the arrow pointing along its lap.
  TDynCoordFArray octagon;
  for (int i = 0; i <= 8; ++i)
    octagon.push_back({0.5 * std::cos(i * M_PI / 4), 0.5 * std::sin(i * M_PI / 4)});
  const TDynCoordFArray arrow{{0.5, 0}, {-0.5, -0.35}, {-0.25, 0}, {-0.5, 0.35}, {0.5, 0}};
  TPilePointDefs defs;
  for (int c = 0; c < JunctionCharacterCount; ++c) defs.push_back(NetSymbolDef(c, octagon));
  defs.push_back(NetSymbolDef(RdnArrowDef, arrow));
  return defs;
}

TPileElements TRdnFixture::PileElements(std::string& Error) const {
  TPileElements out;
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    const TRdnFixtureLap& lap = Laps[i];
    TDynCoordFArray pts;
    if (!NetWktPoints(lap.Wkt, pts) || pts.size() < 2) {
      Error = "úsek " + RoadLapToStr(lap.Lap) + ": čára WKT nečitelná";
      return {};
    }
    const TGrfIdt idt = LapIdt(i);
    Ref<IPileLine> line = Element<IPileLine>(pkLine, idt);
    line->SetDescription(pts);
    line->SetTemp1(lap.RoadClass);
    out.push_back(line);
    TMapCoordF mid;
    double angle = 0;
    NetLineMiddle(pts, mid, angle);
    Ref<IPilePoint> arrow = Element<IPilePoint>(pkPoint, idt);
    arrow->SetOrigin(mid);
    arrow->SetRotation(static_cast<float>(angle));
    arrow->SetDefNumber(RdnArrowDef);
    arrow->SetTemp1(lap.RoadClass);
    out.push_back(arrow);
    Ref<IPileText> label = Element<IPileText>(pkText, idt);
    label->SetOrigin(mid);
    label->SetRotation(static_cast<float>(angle));
    label->SetText(lap.Road);
    label->SetTemp1(static_cast<std::int32_t>(std::round(PolylineLength(pts) / 1000)));
    out.push_back(label);
    Ref<IPileText> stat = Element<IPileText>(pkText, TGrfIdt::Make(2, 4, 0, idt.Number));
    stat->SetOrigin(pts.front());
    stat->SetRotation(static_cast<float>(angle));
    stat->SetText("0,000");
    out.push_back(stat);
  }
  for (const TRdnFixtureJunction& j : Junctions) {
    TDynCoordFArray pts;
    if (!NetWktPoints(j.Wkt, pts) || pts.size() != 1) {
      Error = "uzel " + std::to_string(j.Number) + ": bod WKT nečitelný";
      return {};
    }
    const TGrfIdt idt = JunctionIdt(j.Number);
    Ref<IPilePoint> symbol = Element<IPilePoint>(pkPoint, idt);
    symbol->SetOrigin(pts[0]);
    symbol->SetDefNumber(j.Character);
    out.push_back(symbol);
    Ref<IPileText> label = Element<IPileText>(pkText, idt);
    label->SetOrigin(pts[0]);
    label->SetText(std::to_string(j.Number));
    out.push_back(label);
  }
  return out;
}

bool TRdnFixture::Write(const std::string& PileSession, const std::string& Database, std::string& Error) const {
  const TPileElements elements = PileElements(Error);
  if (elements.empty() && !(Laps.empty() && Junctions.empty())) return false;
  if (!NetWritePile(PileSession, Database, RoadPileTableName, elements, PointDefs(), Error)) return false;
  Ref<IjivManager> jiv = TablesJIV();
  TJivError e;
  const std::string def = jiv->DefaultSession();
  Ref<IGrfFile> objs = TGrfFile::FreeOpen(ltRdn, def, Database, RoadObjTableName, "", 0, "",
                                          TjivTableOpenOptions{ooCanCreate, ooCanRestructure}, e);
  const TjivTableOpenOptions create{ooCanCreate};
  Ref<IRoadFile> roads = TRoadFile::Open(def, Database, RoadTableName, 0, "", create, e);
  Ref<IRoadLapFile> laps = TRoadLapFile::Open(def, Database, RoadLapTableName, 0, "", create, e);
  Ref<IJunctionFile> junctions = TJunctionFile::Open(def, Database, JunctionTableName, 0, "", create, e);
  if (!objs || !roads || !laps || !junctions) {
    Error = std::string(!objs ? RoadObjTableName : !roads ? RoadTableName : !laps ? RoadLapTableName : JunctionTableName) +
            ": " + e.ToString();
    return false;
  }
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    const TRdnFixtureLap& l = Laps[i];
    TDynCoordFArray pts;
    NetWktPoints(l.Wkt, pts);
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetIdt(LapIdt(i));
    line->ElementAdd(pts);
    line->SetStore1(l.RoadClass);
    line->SetAppData("Junction1", std::to_string(l.Lap.Junction1));
    line->SetAppData("Junction2", std::to_string(l.Lap.Junction2));
    line->SetAppData("RoadNumber", l.Road);
    line->SetAppData("RoadClass", std::to_string(int(l.RoadClass)));
    if (!objs->ObjectAdd(line, false)) {
      Error = "objekt úseku " + RoadLapToStr(l.Lap) + " nezapsán";
      return false;
    }
    TRoadLapRec rec;
    rec.Idt = LapIdt(i);
    rec.RoadLap = l.Lap;
    rec.RoadNumber = l.Road;
    rec.RoadClass = l.RoadClass;
    rec.RoadOrder = l.RoadOrder;
    rec.StatInclude = true;
    rec.MapLength = PolylineLength(pts);
    rec.Length = rec.MapLength;
    if (!laps->AddRoadLap(rec, false)) {
      Error = "úsek " + RoadLapToStr(l.Lap) + " nezapsán";
      return false;
    }
    TRoadRec road;
    if (!roads->ReadRoad(l.Road, road)) {
      road = {};
      road.RoadNumber = l.Road;
      road.RoadClass = l.RoadClass;
      if (!roads->AddRoad(road, false)) {
        Error = "silnice " + l.Road + " nezapsána";
        return false;
      }
    }
  }
  for (const TRdnFixtureJunction& j : Junctions) {
    TDynCoordFArray pts;
    NetWktPoints(j.Wkt, pts);
    Ref<TObjPoint> point = MakeRef<TObjPoint>();
    point->SetIdt(JunctionIdt(j.Number));
    point->SetOrigin(pts[0]);
    point->SetDefNumber(j.Character);
    point->SetAppData("JunctionNumber", std::to_string(j.Number));
    point->SetAppData("JunctionCharacter", std::to_string(int(j.Character)));
    if (!objs->ObjectAdd(point, false)) {
      Error = "objekt uzlu " + std::to_string(j.Number) + " nezapsán";
      return false;
    }
    TJunctionRec rec;
    rec.Idt = JunctionIdt(j.Number);
    rec.JunctionNumber = j.Number;
    rec.JunctionCharacter = j.Character;
    rec.MainRoadNumber = j.MainRoad;
    rec.SecondRoadNumber = j.SecondRoad;
    if (!junctions->AddJunction(rec, false)) {
      Error = "uzel " + std::to_string(j.Number) + " nezapsán";
      return false;
    }
  }
  for (Ref<IjivFile> f : {Ref<IjivFile>(objs), Ref<IjivFile>(roads), Ref<IjivFile>(laps), Ref<IjivFile>(junctions)})
    f->Close();
  return true;
}

}  // namespace korvi
