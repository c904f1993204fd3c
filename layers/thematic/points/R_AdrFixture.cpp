#include "layers/thematic/points/R_AdrFixture.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_PileFile.h"
#include "objects/T_PileElement.h"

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
  }
  if (!pile->Flush()) {
    Error = "Address_Pile: " + pile->FetchLastErrorStr();
    return false;
  }
  pile->Close();
  data->Close();
  return true;
}

}  // namespace korvi
