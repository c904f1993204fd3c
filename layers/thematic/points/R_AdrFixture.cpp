#include "layers/thematic/points/R_AdrFixture.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_PileFile.h"
#include "objects/T_PileElement.h"
#include "dbaccess/tables/S_CodeFile.h"

#include <algorithm>
#include <set>
#include <vector>

namespace korvi {

namespace {

// The address symbol: a small filled square with a cross, 2 units across about the origin.
Ref<IPilePointDef> AddressSymbol() {
  Ref<IPilePointDef> def = NewPilePointDef();
  def->SetDefNumber(1);
  const TMapCoordF o{1000000, 1000000};
  Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea));
  a->SetDescription(TLines{TDynCoordFArray{{o.Y - 1, o.X - 1}, {o.Y + 1, o.X - 1}, {o.Y + 1, o.X + 1}, {o.Y - 1, o.X + 1}}});
  a->SetFgColor(1);
  a->SetFgOpacity(255);
  Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
  l->SetDescription(TDynCoordFArray{{o.Y - 1.5, o.X}, {o.Y + 1.5, o.X}});
  def->SetElements(TPileElements{Ref<IPileElement>(a), Ref<IPileElement>(l)});
  return def;
}

// A lamp symbol: a filled disc-like diamond 2 units across, filled and outlined in the palette
// colour of its device type (its own colour when the layer draws the devices' own colours).
Ref<IPilePointDef> LampSymbol(std::int32_t DefNumber) {
  Ref<IPilePointDef> def = NewPilePointDef();
  def->SetDefNumber(DefNumber);
  const TMapCoordF o{1000000, 1000000};
  Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea));
  a->SetDescription(TLines{TDynCoordFArray{{o.Y - 1, o.X}, {o.Y, o.X - 1}, {o.Y + 1, o.X}, {o.Y, o.X + 1}}});
  a->SetFgColor(static_cast<std::uint16_t>(DefNumber));
  a->SetFgOpacity(255);
  def->SetElements(TPileElements{Ref<IPileElement>(a)});
  return def;
}

constexpr std::size_t AdrBatchRows = 5000;

// One transaction on each distinct database; a failed commit rolls back what is still open.
class TAdrBatch {
public:
  explicit TAdrBatch(std::vector<Ref<IjivDatabase>> Databases) {
    for (Ref<IjivDatabase>& d : Databases)
      if (d && std::find(FDatabases.begin(), FDatabases.end(), d) == FDatabases.end()) FDatabases.push_back(d);
  }
  ~TAdrBatch() {
    for (const Ref<IjivDatabase>& d : FDatabases)
      if (d->TransactionInProgress()) d->TransactionRollback();
  }
  bool Start() {
    if (FDatabases.empty()) return false;
    for (const Ref<IjivDatabase>& d : FDatabases)
      if (!d->TransactionStart(false)) return false;
    return true;
  }
  bool Commit() {
    for (const Ref<IjivDatabase>& d : FDatabases)
      if (!d->TransactionCommit()) return false;
    return true;
  }

private:
  std::vector<Ref<IjivDatabase>> FDatabases;
};

}  // namespace

bool WriteAdrTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                    const std::vector<TAddressRec>& Addresses, std::string& Error) {
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, DatabaseName, "Address_Pile", "", true, e);
  if (!pile) {
    Error = "Address_Pile: " + e.ToString();
    return false;
  }
  if (!pile->Clear(DefaultPileReducedLevels()) || !pile->SetPointDefs(TPilePointDefs{AddressSymbol()})) {
    Error = "Address_Pile: " + pile->FetchLastErrorStr();
    return false;
  }
  Ref<IjivManager> jiv = TablesJIV();
  Ref<TAdrFile> data = jiv ? TAdrFile::Open(jiv->DefaultSession(), DatabaseName, "Address", true, e) : nullptr;
  if (!data || !data->ClearAll()) {
    Error = "Address: " + e.ToString();
    return false;
  }
  // The rows go in transactions of a few thousand: written one by one, every record was a commit
  // of its own (its flush and the cipher of the changed blocks), and half a million addresses took
  // longer than anyone waits. The databases are those the two tables were opened in (they may
  // belong to two sessions).
  Ref<IjivSession> dataSession = jiv->Session(jiv->DefaultSession());
  TAdrBatch batch({Session->DatabaseOpen(DatabaseName), dataSession ? dataSession->DatabaseOpen(DatabaseName) : nullptr});
  if (!batch.Start()) {
    Error = "Address: no transaction";
    return false;
  }
  std::size_t written = 0;
  for (const TAddressRec& r : Addresses) {
    const TMapCoordF at{r.Coord.Y / 1000.0, r.Coord.X / 1000.0};
    Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
    p->SetIdt(TGrfIdt::Make(1, 70, 0, r.ID));
    p->SetLevel(70);
    p->SetDefNumber(1);
    p->SetOrigin(at);
    p->SetYZoom(1);
    p->SetXZoom(1);
    p->SetUnits(muMeter);
    Ref<IPileText> t = QueryInterface<IPileText>(CreatePileElement(pkText));
    t->SetIdt(TGrfIdt::Make(1, 70, 0, r.ID));
    t->SetLevel(70);
    t->SetText(AdrNumberToText(r.Number, adfBoth));
    t->SetOrigin(at);
    t->SetRotation(r.Rotation);
    t->SetJustification(TJustification{jhCenter, jvTop});
    t->SetHeight(TMapSize{3, muMeter});
    if (!pile->Write(p) || !pile->Write(t)) {
      Error = "Address_Pile: " + pile->FetchLastErrorStr();
      return false;
    }
    if (!data->RecordWrite(r)) {
      Error = "Address: the record of " + std::to_string(r.ID) + " was not written";
      return false;
    }
    if (++written % AdrBatchRows == 0 && !(pile->Flush() && batch.Commit() && batch.Start())) {
      Error = "Address: the rows up to " + std::to_string(r.ID) + " were not committed";
      return false;
    }
  }
  if (!pile->Flush()) {
    Error = "Address_Pile: " + pile->FetchLastErrorStr();
    return false;
  }
  if (!batch.Commit()) {
    Error = "Address: the last rows were not committed";
    return false;
  }
  pile->Close();
  data->Close();
  return true;
}

bool WriteLgtTables(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                    const std::vector<TLightingRec>& Devices, const std::vector<TLgtFixtureCode>& Codes,
                    std::string& Error) {
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, DatabaseName, "Lighting_Pile", "", true, e);
  if (!pile) {
    Error = "Lighting_Pile: " + e.ToString();
    return false;
  }
  std::set<std::int32_t> types;
  for (const TLightingRec& r : Devices) types.insert(r.DeviceType);
  TPilePointDefs defs;
  for (std::int32_t t : types) defs.push_back(LampSymbol(t));
  if (!pile->Clear(DefaultPileReducedLevels()) || !pile->SetPointDefs(defs)) {
    Error = "Lighting_Pile: " + pile->FetchLastErrorStr();
    return false;
  }
  Ref<IjivManager> jiv = TablesJIV();
  Ref<TLgtFile> data = jiv ? TLgtFile::Open(jiv->DefaultSession(), DatabaseName, "Lighting", true, e) : nullptr;
  if (!data || !data->ClearAll()) {
    Error = "Lighting: " + e.ToString();
    return false;
  }
  for (const TLightingRec& r : Devices) {
    const TMapCoordF at{r.Coord.Y / 1000.0, r.Coord.X / 1000.0};
    Ref<IPilePoint> p = QueryInterface<IPilePoint>(CreatePileElement(pkPoint));
    p->SetIdt(TGrfIdt::Make(1, 60, 0, r.ID));
    p->SetLevel(60);
    p->SetDefNumber(r.DeviceType);
    p->SetOrigin(at);
    p->SetYZoom(1);
    p->SetXZoom(1);
    p->SetUnits(muMeter);
    Ref<IPileText> t = QueryInterface<IPileText>(CreatePileElement(pkText));
    t->SetIdt(TGrfIdt::Make(1, 60, 0, r.ID));
    t->SetLevel(60);
    t->SetText(r.InventoryNumber);
    t->SetOrigin(at);
    t->SetJustification(TJustification{jhCenter, jvTop});
    t->SetHeight(TMapSize{3, muMeter});
    if (!pile->Write(p) || !pile->Write(t)) {
      Error = "Lighting_Pile: " + pile->FetchLastErrorStr();
      return false;
    }
    if (!data->RecordWrite(r)) {
      Error = "Lighting: the record of " + r.InventoryNumber + " was not written";
      return false;
    }
  }
  if (!pile->Flush()) {
    Error = "Lighting_Pile: " + pile->FetchLastErrorStr();
    return false;
  }
  pile->Close();
  data->Close();
  Ref<ICodeFile> codes = TCodeFile::Open(ftLgtCode, DatabaseName, "Lighting_Code", true, e);
  if (!codes || !codes->Clear()) {
    Error = "Lighting_Code: " + e.ToString();
    return false;
  }
  for (const TLgtFixtureCode& c : Codes)
    if (!codes->Add(c.List, c.List, c.Number, c.Name)) {
      Error = "Lighting_Code: " + c.List + " " + std::to_string(c.Number) + " was not written";
      return false;
    }
  codes->Close();
  return true;
}

}  // namespace korvi
