#pragma once
// The road network's tests: the street network's fixture of the tables, with a double of the road
// network layer as the tables and the settings see it.

#include <map>
#include <string>
#include <utility>

#include "layers/network/road/T_LayerRdn.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {

// The road network layer as the tables see it: tails by (road, junction), lengths by (road, kind).
class TRdnLayerDouble : public virtual ILayerComm, public virtual ILayerRdnTexts, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  std::string TailName(const std::string& RoadNumber, std::int32_t JunctionNumber) override {
    const auto it = Tails.find({RoadNumber, JunctionNumber});
    return it == Tails.end() ? "uzel " + std::to_string(JunctionNumber) : it->second;
  }
  bool ExistsObjFile() override { return ObjFile; }
  double RoadLength(const std::string& RoadNumber, TRoadLengthType LengthType) override {
    const auto it = Lengths.find({RoadNumber, LengthType});
    return it == Lengths.end() ? 0 : it->second;
  }
  std::map<std::pair<std::string, std::int32_t>, std::string> Tails;
  std::map<std::pair<std::string, int>, double> Lengths;
  bool ObjFile = false;
};

class RdnFixture : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Reg->LayerMgr->Layers[ltRdn] = Rdn;
  }
  Ref<TRdnLayerDouble> Rdn = MakeRef<TRdnLayerDouble>();
};

}  // namespace korvi::stntest
