#pragma once
// The register's tests: the engine fixture of the tables with the object model's services, whose
// layer manager holds a double of the street-network layer (the register's texts from small maps)
// and, when asked, of the city-district and cadastral-area layers.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/T_StreetNet.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"

namespace korvi::stntest {

// The street-network layer as the tables see it: names by number, tails by (street, crossing).
class TStnLayerDouble : public virtual ILayerComm, public virtual ILayerStnTexts, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}

  std::string StreetName(std::int32_t StreetNumber, const std::string& Default) override {
    const auto it = Streets.find(StreetNumber);
    return it == Streets.end() ? Default : it->second;
  }
  std::string TailName(std::int32_t StreetNumber, std::int32_t CrossingNumber) override {
    const auto it = Tails.find({StreetNumber, CrossingNumber});
    return it == Tails.end() ? std::string() : it->second;
  }
  std::string StreetLapName(const TStreetLap& Lap, bool WithStreet) override {
    const auto it = LapStreets.find({Lap.Crossing1, Lap.Crossing2});
    if (it == LapStreets.end()) return {};
    const std::string tails = TailName(it->second, Lap.Crossing1) + " - " + TailName(it->second, Lap.Crossing2);
    return WithStreet ? StreetName(it->second, "") + " (" + tails + ")" : tails;
  }
  std::string CrossingName(std::int32_t CrossNumber, TCrossingNameCompound Compound) override {
    const auto it = CrossingStreets.find(CrossNumber);
    return Compound == cncStreets && it != CrossingStreets.end() ? it->second : std::string();
  }
  std::string Provider(std::int32_t Code, const std::string& Default) override { return Find(Providers, Code, Default); }
  std::string CommunicationType(std::int32_t Code, const std::string& Default) override {
    return Find(CommunicationTypes, Code, Default);
  }
  std::string BuildingType(std::int32_t Code, const std::string& Default) override {
    return Find(BuildingTypes, Code, Default);
  }
  std::vector<std::string> StreetNetTypeList() override { return NetTypes; }
  std::vector<std::string> CommunicationTypeList() override { return CommTypeLines; }
  TPalette DrawPalette(const std::string&) override { return Palette; }
  std::vector<std::string> AuthorityList() override { return AuthorityLines; }
  std::vector<std::string> DivisionList() override { return DivisionLines; }
  std::string GetNameAuthority(std::int32_t aNumber) override { return Find(Authorities, aNumber, ""); }
  std::string GetNameDivision(std::int32_t aNumber) override { return Find(Divisions, aNumber, ""); }
  bool ExistsObjFile() override { return ObjFile; }
  bool ExistsOwnLabels() override { return OwnLabels; }
  double StreetLength(std::int32_t StreetNumber, TStreetLengthType LengthType) override {
    const auto it = Lengths.find({StreetNumber, LengthType});
    return it == Lengths.end() ? 0 : it->second;
  }

  std::map<std::int32_t, std::string> Streets;
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> Tails;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> LapStreets;
  std::map<std::int32_t, std::string> CrossingStreets;
  std::map<std::int32_t, std::string> Providers, CommunicationTypes, BuildingTypes, Authorities, Divisions;
  std::vector<std::string> NetTypes, AuthorityLines, DivisionLines, CommTypeLines;
  TPalette Palette;
  std::map<std::pair<std::int32_t, int>, double> Lengths;
  bool ObjFile = false, OwnLabels = false;

private:
  static std::string Find(const std::map<std::int32_t, std::string>& M, std::int32_t Code, const std::string& D) {
    const auto it = M.find(Code);
    return it == M.end() ? D : it->second;
  }
};

class TAreaLayerDouble : public virtual ILayerComm, public virtual ILayerArea, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  std::int32_t Locate(const Ref<IGrfObject>&, double) override { return 0; }
  TIntersections LineIntersection(const TLines&) override { return {}; }
  std::string GetName(std::int32_t Number, const std::string& Default) override {
    const auto it = Names.find(Number);
    return it == Names.end() ? Default : it->second;
  }
  std::map<std::int32_t, std::string> Names;
};

class TStnLayerMgr : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Layer) override {
    const auto it = Layers.find(Layer);
    return it == Layers.end() ? nullptr : it->second;
  }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  std::map<TLayerType, Ref<ILayerComm>> Layers;
};

class TStnRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TStnLayerMgr> LayerMgr = MakeRef<TStnLayerMgr>();
};

class StnFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Reg = MakeRef<TStnRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->LayerMgr->Layers[ltStn] = Stn;
    SetMapInterface(Reg);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    Reg = nullptr;
    TablesFixture::TearDown();
  }
  Ref<TStnRegistry> Reg;
  Ref<TStnLayerDouble> Stn = MakeRef<TStnLayerDouble>();
};

}  // namespace korvi::stntest
