#include "layers/cadastre/parcels/R_ParSummary.h"

#include <utility>
#include <vector>

#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

class TParSummaryParcels : public virtual IKorviParcels, public virtual TInterfacedObject {
public:
  TParSummaryParcels(Ref<TLayerPar> Layer, TParSummaryNames Names)
      : FLayer(std::move(Layer)), FNames(std::move(Names)) {}

  bool GetObjectLots(const Ref<IGrfObject>& Area, std::vector<Ref<IGrfObject>>& Lots) override {
    return FLayer->GetObjectLots(Area, Lots, "Vyhledávání parcel", pmNone);
  }

  // The register's list of hit parcels in which the user would mark some is not carried: the
  // territory's summary goes over every parcel it hits.
  bool SelectObjectLots(const Ref<IGrfObject>& Territory, std::vector<Ref<IGrfObject>>& Lots) override {
    return FLayer->GetObjectLots(Territory, Lots, "Vyhledávání parcel", pmNone) && !Lots.empty();
  }

  bool ParcelRecord(const Ref<IGrfObject>& Parcel, std::int32_t& DruPozKod, std::int64_t& TelId) override {
    DruPozKod = 0;
    TelId = 0;
    if (!Parcel || !FLayer->ExistsIsknPar()) return false;
    tPar rec;
    const std::string id = Parcel->GetAppData("ISKN_ID");
    const bool found = id.empty() ? IsknParRead(FLayer->GetPlotId(Parcel), dcPozemkova, false, rec)
                                  : IsknParReadById(id, rec);
    if (!found) return false;
    DruPozKod = rec.DruPozKod;
    if (!rec.Tel_Id.empty()) {
      // The register's ids are texts: the card gets a handle of its own for each title deed.
      FTitleDeeds.push_back(rec.Tel_Id);
      TelId = static_cast<std::int64_t>(FTitleDeeds.size());
    }
    return true;
  }

  std::vector<std::string> Owners(std::int64_t TelId) override {
    std::vector<std::string> names;
    if (TelId < 1 || TelId > static_cast<std::int64_t>(FTitleDeeds.size())) return names;
    if (!FVla) FVla = OpenIsknTable(btVLA, false, true);
    if (!FOpSub) FOpSub = OpenIsknTable(btOPSUB, false, true);
    if (!FVla || !FOpSub) return names;
    const bool anonymised = IsAnonymisedTable(FOpSub);
    for (const tOpSub& s : tVlaParData::GetVlaRecs(FVla, FOpSub, FTitleDeeds[static_cast<std::size_t>(TelId - 1)])) {
      // Names only: birth numbers stay out of the printed card.
      const std::string name = Trim(tVlaParData::SestavitJmenoOpSub(s, false, false, true, true, false, false, anonymised));
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }

  bool LandTypes(std::vector<TKorviLandType>& Types) override {
    Types.clear();
    const Ref<IjivTable> t = OpenIsknTable(btDRUPOZ, false, true);
    if (!t) return false;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->ActivatePrimaryIndex();
    t->First();
    while (t->RecordRead(rec.data(), true)) {
      TKorviLandType l;
      const TjivValue kod = t->GetValue(rec.data(), "KOD");
      const TjivValue nazev = t->GetValue(rec.data(), "NAZEV");
      const TjivValue until = t->FieldIndex("PLATNOST_DO") >= 0 ? t->GetValue(rec.data(), "PLATNOST_DO") : TjivValue::Null();
      l.Kod = kod.IsNull() || kod.IsEmpty() ? 0 : static_cast<std::int32_t>(kod.AsInt64());
      l.Nazev = nazev.IsNull() || nazev.IsEmpty() ? std::string() : nazev.AsString();
      l.PlatnostDo = until.IsNull() || until.IsEmpty() ? 0 : until.AsDateTime();
      Types.push_back(std::move(l));
      if (!t->Next()) break;
    }
    t->RecordNull(rec.data());
    t->Close();
    return true;
  }

  std::string CadasterName(std::int32_t Code) override {
    if (Code == 0) return {};
    if (FNames.Cadaster) return FNames.Cadaster(Code);
    if (!FLayer->ExistsIsknPar()) return {};
    if (!FKatuze) FKatuze = OpenIsknTable(btKATUZE, false, true);
    return FKatuze ? tIsknCodebook::GetText(btKATUZE, FKatuze, "", std::to_string(Code)) : std::string();
  }

  std::string DistrictName(std::int32_t Code) override {
    return Code != 0 && FNames.District ? FNames.District(Code) : std::string();
  }

  ~TParSummaryParcels() override {
    for (Ref<IjivTable>* t : {&FVla, &FOpSub, &FKatuze})
      if (*t) (*t)->Close();
  }

private:
  Ref<TLayerPar> FLayer;
  TParSummaryNames FNames;
  std::vector<std::string> FTitleDeeds;
  Ref<IjivTable> FVla, FOpSub, FKatuze;
};

// The name of a code in the area layer of the kind when it has its data; empty otherwise (or
// none when the layer is not there, so that the register's names are taken).
std::function<std::string(std::int32_t)> AreaLayerNames(TLayerType Kind) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const Ref<TLayerArea> area = layers ? QueryInterface<TLayerArea>(layers->GetLayer(Kind)) : nullptr;
  if (!area || !area->ExistsDataFile()) return nullptr;
  return [area](std::int32_t Code) { return area->GetName(Code, ""); };
}

}  // namespace

Ref<IKorviParcels> NewParSummaryParcels(const Ref<TLayerPar>& Layer, TParSummaryNames Names) {
  if (!Layer) return nullptr;
  return MakeRef<TParSummaryParcels>(Layer, std::move(Names));
}

Ref<IKorviParcels> ProgramParSummaryParcels() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const Ref<TLayerPar> par = layers ? Ref<TLayerPar>(dynamic_cast<TLayerPar*>(layers->GetLayer(ltPar).get())) : nullptr;
  // Without the parcel objects no parcel can be found: the summary says its search failed.
  if (!par || !par->GetParObjFile() || !par->GetParObjFile()->GetTableExists()) return nullptr;
  TParSummaryNames names;
  names.Cadaster = AreaLayerNames(ltCad);
  names.District = AreaLayerNames(ltDst);
  return NewParSummaryParcels(par, std::move(names));
}

}  // namespace korvi
