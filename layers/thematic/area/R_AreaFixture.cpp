#include "layers/thematic/area/R_AreaFixture.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/R_AreaQuery.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/area/S_AreaFiles.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"

namespace korvi {

namespace {

// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& Line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < Line.size() && Line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

bool AreaRingsOfWkt(const std::string& Wkt, TLines& Rings) {
  Rings.clear();
  std::size_t p = 0;
  while (p < Wkt.size() && std::isspace(static_cast<unsigned char>(Wkt[p]))) ++p;
  std::string kind;
  while (p < Wkt.size() && std::isalpha(static_cast<unsigned char>(Wkt[p]))) kind += static_cast<char>(std::toupper(Wkt[p++]));
  if (kind != "POLYGON" && kind != "MULTIPOLYGON") return false;
  // Every innermost pair of brackets holds one ring of "x y" pairs.
  int depth = 0;
  TDynCoordFArray ring;
  bool inRing = false;
  for (; p < Wkt.size(); ++p) {
    const char c = Wkt[p];
    if (c == '(') {
      ++depth;
      ring.clear();
      inRing = true;
    } else if (c == ')') {
      if (inRing) {
        if (ring.size() > 1 && ring.front().X == ring.back().X && ring.front().Y == ring.back().Y) ring.pop_back();
        if (ring.size() < 3) return false;
        Rings.push_back(ring);
      }
      inRing = false;
      --depth;
    } else if (inRing && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) {
      char* end = nullptr;
      const double x = std::strtod(Wkt.c_str() + p, &end);
      const char* q = end;
      const double y = std::strtod(q, &end);
      if (end == q) return false;
      ring.push_back(TMapCoordF{y, x});
      p = static_cast<std::size_t>(end - Wkt.c_str()) - 1;
    }
  }
  return depth == 0 && !Rings.empty();
}

bool ReadOgrAreaCsv(const std::string& FileName, std::vector<TAreaFixtureArea>& Areas, std::string& Error) {
  Areas.clear();
  std::ifstream in(FileName, std::ios::binary);
  if (!in) {
    Error = "cannot open " + FileName;
    return false;
  }
  std::string line;
  if (!std::getline(in, line)) {
    Error = "no header in " + FileName;
    return false;
  }
  const std::vector<std::string> head = CsvFields(line);
  int wkt = -1, number = -1, name = -1, old = -1, village = -1, level = -1, upper = -1, town = -1, ec = -1, emo = -1,
      ward = -1, wardName = -1;
  for (int i = 0; i < static_cast<int>(head.size()); ++i) {
    const std::string h = Lower(head[static_cast<std::size_t>(i)]);
    if (h == "wkt") wkt = i;
    if (h == "number") number = i;
    if (h == "name") name = i;
    if (h == "oldnumber") old = i;
    if (h == "village") village = i;
    if (h == "level") level = i;
    if (h == "upper") upper = i;
    if (h == "town") town = i;
    if (h == "ec") ec = i;
    if (h == "emo") emo = i;
    if (h == "ward") ward = i;
    if (h == "wardname") wardName = i;
  }
  if (wkt < 0 || number < 0) {
    Error = "the columns WKT and number are missing in " + FileName;
    return false;
  }
  int row = 1;
  while (std::getline(in, line)) {
    ++row;
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> f = CsvFields(line);
    auto field = [&](int I) { return I >= 0 && I < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(I)] : std::string(); };
    TAreaFixtureArea a;
    if (!AreaRingsOfWkt(field(wkt), a.Rings)) {
      Error = "row " + std::to_string(row) + ": no polygon";
      return false;
    }
    a.Number = std::atoi(field(number).c_str());
    a.Name = field(name);
    a.OldNumber = std::atoi(field(old).c_str());
    a.VillageNumber = std::atoi(field(village).c_str());
    a.Level = static_cast<std::uint16_t>(std::atoi(field(level).c_str()));
    a.More.UpperNumber = std::atoi(field(upper).c_str());
    // GDAL writes Booleans of GeoJSON as "true"/"false", integers as digits.
    auto flag = [&](int I) {
      const std::string v = Lower(field(I));
      return v == "true" || v == "1";
    };
    a.More.Town = flag(town);
    a.More.EC = flag(ec);
    a.More.EMO = flag(emo);
    a.More.Ward = static_cast<std::int16_t>(std::atoi(field(ward).c_str()));
    a.More.WardName = field(wardName);
    Areas.push_back(std::move(a));
  }
  return true;
}

TMapCoordF AreaLabelPoint(const TLines& Rings) {
  if (Rings.empty() || Rings[0].empty()) return {};
  // The centroid when it lies inside, else the middle of the widest inner stretch of the
  // horizontal line through the ring's middle.
  const TDynCoordFArray& r = Rings[0];
  double a = 0, cy = 0, cx = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const TMapCoordF& p = r[i];
    const TMapCoordF& q = r[(i + 1) % r.size()];
    const double k = p.X * q.Y - q.X * p.Y;
    a += k;
    cx += (p.X + q.X) * k;
    cy += (p.Y + q.Y) * k;
  }
  if (a != 0) {
    const TMapCoordF c{cy / (3 * a), cx / (3 * a)};
    if (PointInLines(c, Rings)) return c;
  }
  double y1 = r[0].Y, y2 = r[0].Y;
  for (const TMapCoordF& p : r) {
    y1 = std::min(y1, p.Y);
    y2 = std::max(y2, p.Y);
  }
  const double y = (y1 + y2) / 2;
  std::vector<double> xs;
  for (const TDynCoordFArray& ring : Rings)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const TMapCoordF& p = ring[i];
      const TMapCoordF& q = ring[(i + 1) % ring.size()];
      if ((p.Y <= y) != (q.Y <= y)) xs.push_back(p.X + (y - p.Y) / (q.Y - p.Y) * (q.X - p.X));
    }
  std::sort(xs.begin(), xs.end());
  double best = -1, bx = r[0].X;
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
    if (xs[i + 1] - xs[i] > best) {
      best = xs[i + 1] - xs[i];
      bx = (xs[i] + xs[i + 1]) / 2;
    }
  return TMapCoordF{y, bx};
}

bool WriteAreaTables(const Ref<IjivSession>& Session, const std::string& DatabaseName, const TAreaMember& Member,
                     const std::vector<TAreaFixtureArea>& Areas, std::string& Error) {
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, DatabaseName, Member.PileTable(), "", true, e);
  if (!pile) {
    Error = Member.PileTable() + ": " + e.ToString();
    return false;
  }
  if (!pile->Clear(DefaultPileReducedLevels())) {
    Error = Member.PileTable() + ": " + pile->FetchLastErrorStr();
    return false;
  }
  const bool outline = Member.Style == asOutline;
  Ref<IGrfFile> obj;
  Ref<TAreaDataFile> data;
  if (!outline) {
    // Owned by the application of the table managers when there is one; a seed tool before the
    // program's first start has none, and the layers open the table without asking its owner.
    Ref<IAsc> asc = TablesASC();
    Ref<IjivManager> jiv = TablesJIV();
    TjivTableOpenOptions o = TGrfFile::PublicOptions(ltGrf);
    o.Include(ooCanCreate);
    if (asc) o.Include(ooTestApp);
    if (jiv)
      obj = TGrfFile::FreeOpen(ltGrf, jiv->DefaultSession(), DatabaseName, Member.ObjTable(), "",
                               asc ? asc->AppOwner() : 0, asc ? asc->AppName() : std::string(), o, e);
    if (!obj) {
      Error = Member.ObjTable() + ": " + e.ToString();
      return false;
    }
    obj->DeleteObjects();
    obj->CalcSystemInfo();
    data = TAreaDataFile::Open(Member, DatabaseName, true, e);
    if (!data) {
      Error = std::string(Member.DataTable) + ": " + e.ToString();
      return false;
    }
    data->Clear();
  }
  // The city districts' wards: a code list beside the districts.
  if (Member.Kind == ltDst) {
    Ref<ICodeFile> wards = TCodeFile::Open(ftWard, DatabaseName, "District_Wrd", true, e);
    if (!wards) {
      Error = "District_Wrd: " + e.ToString();
      return false;
    }
    wards->ClearCode("Ward");
    for (const TAreaFixtureArea& a : Areas)
      if (a.More.Ward != 0 && !a.More.WardName.empty() && !wards->Exists("Ward", a.More.Ward) &&
          !wards->Add("Ward", "Obvody městských částí", a.More.Ward, a.More.WardName)) {
        Error = "District_Wrd: the ward " + std::to_string(a.More.Ward) + " was not written";
        return false;
      }
    wards->Close();
  }
  std::int32_t serial = 0;
  for (const TAreaFixtureArea& a : Areas) {
    ++serial;
    const std::uint16_t level = a.Level ? a.Level : Member.Types.front().Level;
    // The identity of the area's elements and its object: its number in Specif or in Number.
    const TGrfIdt idt = Member.NumberInSpecif ? TGrfIdt::Make(3, level, a.Number, serial)
                                              : TGrfIdt::Make(3, level, 0, a.Number);
    auto write = [&](const Ref<IPileElement>& El) {
      El->SetIdt(idt);
      El->SetLevel(level);
      if (!pile->Write(El)) {
        Error = Member.PileTable() + ": " + pile->FetchLastErrorStr();
        return false;
      }
      return true;
    };
    if (!outline) {
      Ref<IPileArea> area = QueryInterface<IPileArea>(CreatePileElement(pkArea));
      area->SetDescription(a.Rings);
      if (!write(area)) return false;
    }
    if (Member.Style != asFilled)
      for (TDynCoordFArray ring : a.Rings) {
        ring.push_back(ring.front());
        Ref<IPileLine> border = QueryInterface<IPileLine>(CreatePileElement(pkLine));
        border->SetDescription(ring);
        if (!write(border)) return false;
      }
    if (outline) continue;
    if (!a.Name.empty()) {
      Ref<IPileText> text = QueryInterface<IPileText>(CreatePileElement(pkText));
      text->SetText(a.Name);
      text->SetOrigin(AreaLabelPoint(a.Rings));
      text->SetJustification(TJustification{jhCenter, jvCenter});
      text->SetHeight(TMapSize{20, muMeter});
      if (!write(text)) return false;
    }
    auto o = MakeRef<tObjArea>();
    o->SetElementCount(static_cast<int>(a.Rings.size()));
    for (std::size_t i = 0; i < a.Rings.size(); ++i) o->SetElementCoords(static_cast<int>(i), a.Rings[i]);
    o->SetIdt(idt);
    o->SetLabelText(0, a.Name);
    if (!obj->ObjectInsert(o, true)) {
      Error = Member.ObjTable() + ": " + obj->FetchLastErrorStr();
      return false;
    }
    TAreaRec r;
    r.Number = a.Number;
    r.Name = a.Name;
    r.OldNumber = a.OldNumber;
    r.VillageNumber = a.VillageNumber;
    r.UpperNumber = a.More.UpperNumber;
    r.Town = a.More.Town;
    r.EC = a.More.EC;
    r.EMO = a.More.EMO;
    r.Ward = a.More.Ward;
    r.LevelType = static_cast<std::uint8_t>(std::max(0, Member.TypeOfLevel(level)));
    if (!data->Write(r)) {
      Error = std::string(Member.DataTable) + ": the record of " + std::to_string(a.Number) + " was not written";
      return false;
    }
  }
  if (!pile->Flush()) {
    Error = Member.PileTable() + ": " + pile->FetchLastErrorStr();
    return false;
  }
  pile->Close();
  if (obj) obj->Close();
  if (data) data->Close();
  return true;
}

}  // namespace korvi
