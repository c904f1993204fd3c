#include "layers/network/street/R_StnFixture.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "layers/network/R_NetFixture.h"
#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "layers/network/T_StreetNet.h"
#include "layers/network/street/R_StnPileData.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"

namespace korvi {

TGrfIdt TStnFixture::LapIdt(const TStnFixtureLap& Lap, std::size_t Index) {
  return TGrfIdt::Make(2, 1, Lap.Street, static_cast<std::int32_t>(Index + 1));
}

TGrfIdt TStnFixture::CrossingIdt(std::int32_t Number) { return TGrfIdt::Make(1, 3, 0, Number); }

namespace {
Ref<IStreamAdapter> Stream(std::vector<std::uint8_t> Bytes) {
  Ref<IStreamAdapter> s = BytesToIStream(std::move(Bytes));
  s->SetPosition(0);
  return s;
}

std::string StreetNameOf(const std::vector<TStnFixtureStreet>& Streets, std::int32_t Number) {
  for (const TStnFixtureStreet& s : Streets)
    if (s.Number == Number) return s.Name;
  return {};
}
}  // namespace


TPilePointDefs TStnFixture::PointDefs() {
  // Unit shapes round the symbol's origin; the layer sizes them by its settings.
  const TDynCoordFArray square{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}};
  const TDynCoordFArray diamond{{-0.5, 0}, {0, -0.5}, {0.5, 0}, {0, 0.5}, {-0.5, 0}};
  const TDynCoordFArray arrow{{0.5, 0}, {-0.5, -0.35}, {-0.25, 0}, {-0.5, 0.35}, {0.5, 0}};
  return {NetSymbolDef(1, square), NetSymbolDef(2, diamond), NetSymbolDef(StnArrowDef, arrow)};
}

TPileElements TStnFixture::PileElements(std::string& Error) const {
  TPileElements out;
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    const TStnFixtureLap& lap = Laps[i];
    TDynCoordFArray pts;
    if (!NetWktPoints(lap.Wkt, pts) || pts.size() < 2) {
      Error = "úsek " + lap.Lap.ToString() + ": čára WKT nečitelná";
      return {};
    }
    const TGrfIdt idt = LapIdt(lap, i);
    const std::vector<std::uint8_t> lineData = LapLineDataBytes({lap.CommunicationClass, lap.CommunicationType});
    Ref<IPileLine> line = QueryInterface<IPileLine>(CreatePileElement(pkLine));
    line->SetDescription(pts);
    line->SetIdt(idt);
    line->SetLevel(1);
    line->SetSpecif(lap.Street);
    line->SetNumber(idt.Number);
    line->SetAppData(Stream(lineData));
    out.push_back(line);
    TMapCoordF mid;
    double angle = 0;
    NetLineMiddle(pts, mid, angle);
    Ref<IPilePoint> arrow = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
    arrow->SetOrigin(mid);
    arrow->SetRotation(static_cast<float>(angle));
    arrow->SetDefNumber(StnArrowDef);
    arrow->SetIdt(idt);
    arrow->SetLevel(1);
    arrow->SetSpecif(lap.Street);
    arrow->SetNumber(idt.Number);
    arrow->SetAppData(Stream(lineData));
    out.push_back(arrow);
    Ref<IPileText> label = QueryInterface<IPileText>(CreatePileElement(pkText));
    label->SetOrigin(mid);
    label->SetRotation(static_cast<float>(angle));
    label->SetText(StreetNameOf(Streets, lap.Street));
    label->SetIdt(idt);
    label->SetLevel(1);
    label->SetSpecif(lap.Street);
    label->SetNumber(idt.Number);
    const double length = std::round(PolylineLength(pts) * 1000);
    label->SetAppData(Stream(LapLabelDataBytes(
        {static_cast<std::uint32_t>(std::min(length, 4294967295.0)), lap.CommunicationNumber})));
    out.push_back(label);
  }
  for (const TStnFixtureCrossing& c : Crossings) {
    TDynCoordFArray pts;
    if (!NetWktPoints(c.Wkt, pts) || pts.size() != 1) {
      Error = "křižovatka " + std::to_string(c.Number) + ": bod WKT nečitelný";
      return {};
    }
    const TGrfIdt idt = CrossingIdt(c.Number);
    Ref<IPilePoint> symbol = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
    symbol->SetOrigin(pts[0]);
    symbol->SetIdt(idt);
    symbol->SetLevel(3);
    symbol->SetNumber(c.Number);
    symbol->SetDefNumber(c.Type + 1);
    out.push_back(symbol);
    Ref<IPileText> label = QueryInterface<IPileText>(CreatePileElement(pkText));
    label->SetOrigin(pts[0]);
    label->SetText(c.Name);
    label->SetIdt(idt);
    label->SetLevel(3);
    label->SetNumber(c.Number);
    label->SetAppData(Stream(CrossingLabelDataBytes(c.Shoulders)));
    out.push_back(label);
  }
  return out;
}

bool StnWktRing(const std::string& Wkt, TDynCoordFArray& Points) {
  Points.clear();
  std::string t;
  for (char c : Wkt) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t open = t.find("((");
  const std::size_t close = t.rfind("))");
  if (t.compare(0, 7, "POLYGON") != 0 || open == std::string::npos || close == std::string::npos || close < open) return false;
  const std::string ring = Wkt.substr(open + 2, close - open - 2);
  if (ring.find('(') != std::string::npos || ring.find(')') != std::string::npos) return false;
  return StnWktPoints("LINESTRING(" + ring + ")", Points) && Points.size() >= 4;
}

TGrfIdt TStnFixture::LocationIdt(const TStnFixtureLocation& Location, std::size_t Index) {
  TGrfIdt i;
  i.Kind = 3;
  i.Level = Location.Lap.Crossing1 != 0 ? 10 : 13;
  i.Number = static_cast<std::int32_t>(Index + 1);
  return i;
}

namespace {

bool WriteLocations(const std::vector<TStnFixtureLocation>& Locations, const std::string& SessionName,
                    const std::string& Database, std::string& Error) {
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::FreeOpen(ltStn, SessionName, Database, StnLocationTableName, "", 0, "",
                                          TjivTableOpenOptions{ooCanCreate, ooCanRestructure}, e);
  if (!file) {
    Error = std::string(StnLocationTableName) + ": " + e.ToString();
    return false;
  }
  for (std::size_t i = 0; i < Locations.size(); ++i) {
    const TStnFixtureLocation& l = Locations[i];
    TDynCoordFArray ring;
    if (!StnWktRing(l.Wkt, ring)) {
      Error = "oblast " + l.Lap.ToString() + ": " + l.Wkt;
      return false;
    }
    Ref<tObjArea> area = MakeRef<tObjArea>();
    area->SetIdt(TStnFixture::LocationIdt(l, i));
    area->ElementAdd(ring);
    area->SetGid(l.Gid);
    if (l.Lap.Crossing1 != 0) {
      area->SetAppData("Crossing1", std::to_string(l.Lap.Crossing1));
      area->SetAppData("Crossing2", std::to_string(l.Lap.Crossing2));
      area->SetAppData("StreetNumber", std::to_string(l.Street));
    } else {
      area->SetAppData("CrossingNumber", std::to_string(l.Lap.Crossing2));
      area->SetAppData("MainStreetNumber", std::to_string(l.Street));
    }
    if (!file->ObjectAdd(area, false)) {
      Error = "oblast " + l.Lap.ToString() + " nezapsána";
      return false;
    }
  }
  file->Close();
  return true;
}

}  // namespace

bool TStnFixture::Write(const std::string& SessionName, const std::string& Database, std::string& Error) const {
  const TPileElements elements = PileElements(Error);
  if (elements.empty() && !(Laps.empty() && Crossings.empty())) return false;
  if (!NetWritePile(SessionName, Database, StnPileTableName, elements, PointDefs(), Error)) return false;
  TJivError e;
  const TjivTableOpenOptions create{ooCanCreate};
  Ref<IStreetFile> streets = TStreetFile::Open(SessionName, Database, StreetTableName, 0, "", create, e);
  Ref<ICrossingFile> crossings = TCrossingFile::Open(SessionName, Database, CrossingTableName, 0, "", create, e);
  Ref<IStreetLapFile> laps = TStreetLapFile::Open(SessionName, Database, StreetLapTableName, 0, "", create, e);
  if (!streets || !crossings || !laps) {
    Error = e.ToString();
    return false;
  }
  for (const TStnFixtureStreet& s : Streets) {
    TStreetRec rec;
    rec.StreetNumber = s.Number;
    rec.Name = s.Name;
    if (!streets->AddStreet(rec, false)) {
      Error = "ulice " + std::to_string(s.Number) + " nezapsána";
      return false;
    }
  }
  for (const TStnFixtureCrossing& c : Crossings) {
    TCrossingRec rec;
    rec.Idt = CrossingIdt(c.Number);
    rec.CrossingNumber = c.Number;
    rec.Name = c.Name;
    rec.MainStreetNumber = c.MainStreet;
    rec.SecondStreetNumber = c.SecondStreet;
    rec.CrossingType = c.Type;
    if (!crossings->AddCrossing(rec, false)) {
      Error = "křižovatka " + std::to_string(c.Number) + " nezapsána";
      return false;
    }
  }
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    const TStnFixtureLap& l = Laps[i];
    TDynCoordFArray pts;
    NetWktPoints(l.Wkt, pts);
    TStreetLapRec rec;
    rec.Idt = LapIdt(l, i);
    rec.StreetNumber = l.Street;
    rec.StreetLap = l.Lap;
    rec.CommunicationClass = l.CommunicationClass;
    rec.CommunicationType = l.CommunicationType;
    rec.CommunicationNumber = l.CommunicationNumber;
    rec.MapLength = static_cast<float>(PolylineLength(pts));
    rec.Length = rec.MapLength;
    rec.StreetInventory = true;
    if (!laps->AddStreetlap(rec, false)) {
      Error = "úsek " + l.Lap.ToString() + " nezapsán";
      return false;
    }
  }
  for (Ref<IjivFile> f : {Ref<IjivFile>(streets), Ref<IjivFile>(crossings), Ref<IjivFile>(laps)}) f->Close();
  return Locations.empty() || WriteLocations(Locations, SessionName, Database, Error);
}

}  // namespace korvi
