// The street of a hit parcel's covered part, asked of the street network layer: the location area
// that holds the part first, else the lap nearest to the part's origin within 15 m; none without
// a network.

#include <gtest/gtest.h>

#include "base/R_AreaQuery.h"
#include "layers/cadastre/parcels/R_ParHitAreas.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/S_LayerComm.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjArea.h"

namespace korvi {
namespace hitstreets {

constexpr double Y0 = 1045000, X0 = 740000;

// A network whose location areas end at X0 + 50: a part west of it lies in street 7; east of it
// the nearest lap is that of street 9 when the part's origin is within its distance.
class TStreets : public TLayerComm, public virtual ILayerStn {
public:
  TStreets() : TLayerComm(ltStn) {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>& Obj, bool Crossings, TStnLocation& L) override {
    Asked = Obj;
    AllowedCrossings = Crossings;
    if (Obj->Origin().X >= X0 + 50) return false;
    L = TStnLocation{7, {1, 2}, 11};
    return true;
  }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    NearAt = At;
    NearDistance = Distance;
    if (At.X > X0 + 80) return false;
    L = TStnLocation{9, {3, 4}, 12};
    return true;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap&) override { return nullptr; }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 1; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 0; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t) override { return {}; }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }

  Ref<IGrfObject> Asked;
  bool AllowedCrossings = true;
  TMapCoordF NearAt{};
  double NearDistance = 0;
};

class TStreetLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltStn && Net ? Ref<ILayerComm>(Net) : nullptr; }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TStreets> Net = MakeRef<TStreets>();
};

Ref<IGrfObject> Square(double Y, double X, double Side, std::int32_t Level) {
  auto o = MakeRef<tObjArea>();
  o->SetElements(TLines{{{Y, X}, {Y + Side, X}, {Y + Side, X + Side}, {Y, X + Side}}});
  o->SetIdt(TGrfIdt::Make(3, Level, 0, 1));
  return o;
}

class ParHitStreets : public ::testing::Test {
protected:
  void SetUp() override {
    Registry->SetLayers(Layers);
    SetMapInterface(Registry);
  }
  void TearDown() override { SetMapInterface(nullptr); }
  Ref<TObjServicesSlots> Registry = MakeRef<TObjServicesSlots>();
  Ref<TStreetLayers> Layers = MakeRef<TStreetLayers>();
};

TEST_F(ParHitStreets, CoveredPartsTakeTheirStreets) {
  struct TCase {
    double X;        // the object's west edge; the parcel spans X0 .. X0 + 100
    std::int32_t Street;
    bool Near;       // whether the lap nearest to the part was asked
  };
  const TCase cases[] = {{X0 + 10, 7, false}, {X0 + 60, 9, true}, {X0 + 90, 0, true}};
  const Ref<IGrfObject> parcel = Square(Y0, X0, 100, 3);
  for (const TCase& c : cases) {
    Layers->Net->Asked = nullptr;
    Layers->Net->NearDistance = 0;
    std::int32_t street = -1;
    const double area = LotHitArea(Square(Y0 + 20, c.X, 20, 80), parcel, street);
    EXPECT_NEAR(area, c.X + 20 <= X0 + 100 ? 400.0 : (X0 + 100 - c.X) * 20, 1e-6) << c.X - X0;
    EXPECT_EQ(street, c.Street) << c.X - X0;
    // The network is asked about the covered part itself, an area of level 1, without crossings.
    ASSERT_TRUE(Layers->Net->Asked);
    EXPECT_EQ(Layers->Net->Asked->Idt().Level, 1);
    EXPECT_FALSE(Layers->Net->AllowedCrossings);
    EXPECT_NEAR(LinesAreaSize(Layers->Net->Asked->BasicContour()), area, 1e-6);
    EXPECT_EQ(Layers->Net->NearDistance, c.Near ? 15.0 : 0.0) << c.X - X0;
  }
  // No overlap asks nothing; without a network the street is 0.
  std::int32_t street = -1;
  Layers->Net->Asked = nullptr;
  EXPECT_EQ(LotHitArea(Square(Y0 + 200, X0, 10, 80), parcel, street), 0);
  EXPECT_EQ(street, 0);
  EXPECT_FALSE(Layers->Net->Asked);
  Layers->Net = nullptr;
  EXPECT_GT(LotHitArea(Square(Y0 + 20, X0 + 10, 20, 80), parcel, street), 0);
  EXPECT_EQ(street, 0);
}

}  // namespace hitstreets
}  // namespace korvi
