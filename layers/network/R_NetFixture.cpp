#include "layers/network/R_NetFixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_PileFile.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/MapCanvasVcl.h"

namespace korvi {

bool NetWktPoints(const std::string& Wkt, TDynCoordFArray& Points) {
  Points.clear();
  const std::size_t open = Wkt.find('('), close = Wkt.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::string head = Wkt.substr(0, open);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (head != "POINT" && head != "LINESTRING") return false;
  std::string body = Wkt.substr(open + 1, close - open - 1);
  std::replace(body.begin(), body.end(), ',', ';');
  std::istringstream pairs(body);
  std::string pair;
  while (std::getline(pairs, pair, ';')) {
    std::istringstream nums(pair);
    double y = 0, x = 0;
    std::string rest;
    if (!(nums >> y >> x) || (nums >> rest)) return false;
    Points.push_back(TMapCoordF{y, x});
  }
  return head == "POINT" ? Points.size() == 1 : Points.size() >= 2;
}

void NetLineMiddle(const TDynCoordFArray& L, TMapCoordF& At, double& Angle) {
  double half = PolylineLength(L) / 2;
  At = L.front();
  Angle = 0;
  for (std::size_t i = 1; i < L.size(); ++i) {
    const double d = CoordDistance(L[i - 1], L[i]);
    Angle = std::atan2(L[i].X - L[i - 1].X, L[i].Y - L[i - 1].Y);
    if (d >= half || i + 1 == L.size()) {
      const double t = d > 0 ? std::min(1.0, half / d) : 0;
      At = TMapCoordF{L[i - 1].Y + t * (L[i].Y - L[i - 1].Y), L[i - 1].X + t * (L[i].X - L[i - 1].X)};
      return;
    }
    half -= d;
  }
}

Ref<IPilePointDef> NetSymbolDef(std::int32_t Number, const TDynCoordFArray& Ring) {
  TDynCoordFArray shape;
  for (const TMapCoordF& p : Ring) shape.push_back(TMapCoordF{SymbolOrigin.Y + p.Y, SymbolOrigin.X + p.X});
  Ref<IPileArea> area = QueryInterface<IPileArea>(CreatePileElement(pkArea));
  area->SetDescription({shape});
  Ref<IPileLine> outline = QueryInterface<IPileLine>(CreatePileElement(pkLine));
  outline->SetDescription(shape);
  Ref<IPilePointDef> def = NewPilePointDef();
  def->SetDefNumber(Number);
  def->SetElements({area, outline});
  def->SetUnits(muPoint);
  return def;
}

bool NetWritePile(const std::string& SessionName, const std::string& Database, const std::string& Table,
                  const TPileElements& Elements, const TPilePointDefs& Defs, std::string& Error) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(SessionName) : nullptr;
  if (!session) {
    Error = "relace " + SessionName + " nedostupná";
    return false;
  }
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(session, Database, Table, "", true, e);
  if (!pile) {
    Error = e.ToString();
    return false;
  }
  TPalette palette;
  DefaultPalette(palette);
  pile->SetPalette(palette);
  pile->SetPointDefs(Defs);
  for (const Ref<IPileElement>& el : Elements)
    if (!pile->Write(el)) {
      Error = "zápis prvku do " + Table + " selhal";
      return false;
    }
  if (!pile->Flush()) {
    Error = "zápis " + Table + " selhal";
    return false;
  }
  pile->Close();
  return true;
}

}  // namespace korvi
