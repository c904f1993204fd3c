#include "layers/cadastre/parcels/R_ParFixture.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/S_ParFile.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/area/R_AreaFixture.h"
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

std::string Upper(std::string S) {
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

bool ReadOgrParcelCsv(const std::string& FileName, std::vector<TParFixtureParcel>& Parcels, std::string& Error) {
  Parcels.clear();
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
  int wkt = -1, id = -1, cad = -1, kind = -1, tribe = -1, sap = -1, part = -1, land = -1, tel = -1;
  for (int i = 0; i < static_cast<int>(head.size()); ++i) {
    const std::string h = Upper(head[static_cast<std::size_t>(i)]);
    if (h == "WKT") wkt = i;
    if (h == "ID") id = i;
    if (h == "KATUZE_KOD") cad = i;
    if (h == "DRUH_CISLOVANI_PAR") kind = i;
    if (h == "KMENOVE_CISLO_PAR") tribe = i;
    if (h == "PODDELENI_CISLA_PAR") sap = i;
    if (h == "DIL_PARCELY") part = i;
    if (h == "DRUPOZ_KOD") land = i;
    if (h == "TEL_ID") tel = i;
  }
  if (wkt < 0 || id < 0 || cad < 0 || tribe < 0) {
    Error = "the columns WKT, ID, KATUZE_KOD and KMENOVE_CISLO_PAR are needed in " + FileName;
    return false;
  }
  int row = 1;
  while (std::getline(in, line)) {
    ++row;
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> f = CsvFields(line);
    auto field = [&](int I) { return I >= 0 && I < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(I)] : std::string(); };
    TParFixtureParcel p;
    TLines rings;
    // A parcel whose boundary the exchange file does not close has no polygon: it is left out,
    // as the drawing would leave it out.
    if (field(wkt).empty()) continue;
    if (!AreaRingsOfWkt(field(wkt), rings)) {
      Error = "row " + std::to_string(row) + ": no polygon";
      return false;
    }
    for (TDynCoordFArray& r : rings)
      for (TMapCoordF& c : r) c = TMapCoordF{-c.X, -c.Y};
    p.Rings = std::move(rings);
    p.Id = field(id);
    p.TelId = field(tel);
    p.EntNumber = std::atoi(p.Id.c_str());
    if (p.EntNumber <= 0) {
      Error = "row " + std::to_string(row) + ": the id \"" + p.Id + "\" is not a number";
      return false;
    }
    p.PlotID.CadNumber = std::atoi(field(cad).c_str());
    p.PlotID.PlotNumber.Make(static_cast<std::uint32_t>(std::strtoul(field(tribe).c_str(), nullptr, 10)),
                             static_cast<std::uint16_t>(std::atoi(field(sap).c_str())),
                             static_cast<std::uint8_t>(std::atoi(field(part).c_str())));
    if (kind >= 0 && !field(kind).empty()) p.Numbering = static_cast<std::uint8_t>(std::atoi(field(kind).c_str()));
    p.LandType = std::atoi(field(land).c_str());
    Parcels.push_back(std::move(p));
  }
  return true;
}

bool WriteParcelTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                       const std::vector<TParFixtureParcel>& Parcels, std::string& Error) {
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, DatabaseName, ParPileTable, "", true, e);
  if (!pile) {
    Error = std::string(ParPileTable) + ": " + e.ToString();
    return false;
  }
  if (!pile->Clear(DefaultPileReducedLevels())) {
    Error = std::string(ParPileTable) + ": " + pile->FetchLastErrorStr();
    return false;
  }
  // Owned by the application of the table managers when there is one; a seed tool before the
  // program's first start has none.
  Ref<IAsc> asc = TablesASC();
  Ref<IjivManager> jiv = TablesJIV();
  TjivTableOpenOptions o = TGrfFile::PublicOptions(ltPar);
  o.Include(ooCanCreate);
  if (asc) o.Include(ooTestApp);
  Ref<IGrfFile> obj;
  if (jiv)
    obj = TGrfFile::FreeOpen(ltPar, jiv->DefaultSession(), DatabaseName, ParObjTable, "", asc ? asc->AppOwner() : 0,
                             asc ? asc->AppName() : std::string(), o, e);
  if (!obj) {
    Error = std::string(ParObjTable) + ": " + e.ToString();
    return false;
  }
  obj->DeleteObjects();
  obj->CalcSystemInfo();
  Ref<IPARFile> lst = TParFile::Open(
      DatabaseName, ParLstTable,
      TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices}, e);
  if (!lst) {
    Error = std::string(ParLstTable) + ": " + e.ToString();
    return false;
  }
  lst->Clear();
  for (const TParFixtureParcel& p : Parcels) {
    const TGrfIdt idt = TGrfIdt::Make(3, 3, 0, p.EntNumber);
    auto write = [&](const Ref<IPileElement>& El, std::uint16_t Level) {
      El->SetIdt(idt);
      El->SetLevel(Level);
      if (!pile->Write(El)) {
        Error = std::string(ParPileTable) + ": " + pile->FetchLastErrorStr();
        return false;
      }
      return true;
    };
    Ref<IPileArea> area = QueryInterface<IPileArea>(CreatePileElement(pkArea));
    area->SetDescription(p.Rings);
    area->SetTemp1(p.LandType);
    if (!write(area, 3)) return false;
    for (TDynCoordFArray ring : p.Rings) {
      ring.push_back(ring.front());
      Ref<IPileLine> border = QueryInterface<IPileLine>(CreatePileElement(pkLine));
      border->SetDescription(ring);
      if (!write(border, 2)) return false;
    }
    const TMapCoordF at = AreaLabelPoint(p.Rings);
    const std::string number = p.PlotID.PlotNumber.ToString();
    Ref<IPileText> text = QueryInterface<IPileText>(CreatePileElement(pkText));
    text->SetText(number);
    text->SetOrigin(at);
    text->SetJustification(TJustification{jhCenter, jvCenter});
    text->SetHeight(TMapSize{2, muMeter});
    if (!write(text, 1)) return false;

    auto o = MakeRef<tObjArea>();
    o->SetElementCount(static_cast<int>(p.Rings.size()));
    for (std::size_t i = 0; i < p.Rings.size(); ++i) o->SetElementCoords(static_cast<int>(i), p.Rings[i]);
    o->SetIdt(idt);
    o->SetAppData("CadNumber", std::to_string(p.PlotID.CadNumber));
    o->SetAppData("Tribe", std::to_string(p.PlotID.PlotNumber.Tribe));
    o->SetAppData("Sap", std::to_string(p.PlotID.PlotNumber.Sap));
    o->SetAppData("Part", std::to_string(p.PlotID.PlotNumber.Part));
    o->SetAppData("ISKN_ID", p.Id);
    if (!obj->ObjectInsert(o, true)) {
      Error = std::string(ParObjTable) + ": " + obj->FetchLastErrorStr();
      return false;
    }
    // The list holds the land parcels' numbers (the numbering the layer asks by number).
    tPlotRec r;
    r.PlotID = p.PlotID;
    r.ISKN_ID = p.Id;
    r.Point = TMapCoordI{static_cast<std::uint32_t>(std::lround(at.Y * 1000)),
                         static_cast<std::uint32_t>(std::lround(at.X * 1000))};
    r.CharAscent = 2000;
    r.Justify = TJustification{jhCenter, jvCenter}.Both();
    if (!lst->RecordWrite(r)) {
      Error = std::string(ParLstTable) + ": the record of " + number + " was not written";
      return false;
    }
  }
  if (!pile->Flush()) {
    Error = std::string(ParPileTable) + ": " + pile->FetchLastErrorStr();
    return false;
  }
  pile->Close();
  obj->Close();
  lst->Close();
  return true;
}

bool ReadOgrAreaCsv(const std::string& FileName, std::vector<TParFixtureArea>& Areas, std::string& Error) {
  Areas.clear();
  std::ifstream in(FileName, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    Error = "cannot read " + FileName;
    return false;
  }
  const std::vector<std::string> head = CsvFields(line);
  int kod = -1, nazev = -1;
  for (int i = 0; i < static_cast<int>(head.size()); ++i) {
    const std::string h = Upper(head[static_cast<std::size_t>(i)]);
    if (h == "KOD") kod = i;
    if (h == "NAZEV") nazev = i;
  }
  if (kod < 0 || nazev < 0) {
    Error = "no KOD and NAZEV columns in " + FileName;
    return false;
  }
  while (std::getline(in, line)) {
    const std::vector<std::string> f = CsvFields(line);
    if (static_cast<int>(f.size()) <= std::max(kod, nazev)) continue;
    Areas.push_back(TParFixtureArea{static_cast<std::int32_t>(std::strtol(f[static_cast<std::size_t>(kod)].c_str(), nullptr, 10)),
                                    f[static_cast<std::size_t>(nazev)]});
  }
  return true;
}

bool WriteRegisterParcels(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                          const std::vector<TParFixtureParcel>& Parcels, const std::vector<TParFixtureArea>& Areas,
                          std::string& Error) {
  Ref<IjivDatabase> db = Session ? Session->GetDatabase(DatabaseName) : nullptr;
  if (!db && Session) db = Session->DatabaseOpen(DatabaseName);
  if (!db) {
    Error = "no database " + DatabaseName;
    return false;
  }
  const auto write = [&](tBlockType Kind, const auto& Rows, const auto& Fill) {
    const std::string name = BlockTypeName(Kind);
    if (!db->TableCreate(name, "", GetIsknFields(Kind), GetIsknIndices(Kind), IsknTableInfo(Kind == btPAR), true, "")) {
      Error = "cannot create " + name + ": " + db->LastErrorStr();
      return false;
    }
    const Ref<IjivTable> t = db->TableOpen(name, "", GetIsknFields(Kind), GetIsknIndices(Kind), IsknTableInfo(Kind == btPAR), {},
                                           nullptr, nullptr);
    if (!t) {
      Error = "cannot open " + name + ": " + db->LastErrorStr();
      return false;
    }
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (const auto& row : Rows) {
      t->RecordNull(rec.data());
      Fill(t, rec.data(), row);
      if (!t->RecordAdd(rec.data())) {
        Error = "cannot add to " + name + ": " + t->LastErrorStr();
        t->RecordNull(rec.data());
        return false;
      }
    }
    t->RecordNull(rec.data());
    t->Close();
    return true;
  };
  const auto n = [](std::int64_t V) { return TjivValue(V); };
  return write(btKATUZE, Areas, [&](const Ref<IjivTable>& T, void* R, const TParFixtureArea& A) {
           T->SetValue(R, "KOD", n(A.Code));
           T->SetValue(R, "NAZEV", TjivValue(A.Name));
         }) &&
         write(btPAR, Parcels, [&](const Ref<IjivTable>& T, void* R, const TParFixtureParcel& P) {
           T->SetValue(R, "ID", TjivValue(P.Id));
           T->SetValue(R, "PAR_TYPE", TjivValue(std::string("PKN")));
           T->SetValue(R, "KATUZE_KOD", n(P.PlotID.CadNumber));
           T->SetValue(R, "DRUH_CISLOVANI_PAR", n(P.Numbering));
           T->SetValue(R, "KMENOVE_CISLO_PAR", n(P.PlotID.PlotNumber.Tribe));
           T->SetValue(R, "PODDELENI_CISLA_PAR", n(P.PlotID.PlotNumber.Sap));
           T->SetValue(R, "DIL_PARCELY", n(P.PlotID.PlotNumber.Part));
           T->SetValue(R, "DRUPOZ_KOD", n(P.LandType));
           T->SetValue(R, "ID_ENT", n(P.EntNumber));
           if (!P.TelId.empty()) T->SetValue(R, "TEL_ID", TjivValue(P.TelId));
         });
}

}  // namespace korvi
