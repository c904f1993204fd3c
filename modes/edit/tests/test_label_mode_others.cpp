// The label mode placing one label for several objects: every paint reads the objects that will
// take the label and highlights each of them but the edited one, which its copy shows.

#include <cmath>
#include <vector>

#include "layers/grf/tests/SelectFileDouble.h"
#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"

namespace korvi {
namespace {

using namespace edittest;

// The objects of a placement as the layer's selection hands them over, counting the readings.
class TModeObjects : public TSelectFileDouble {
public:
  int Count() override { return static_cast<int>(Objects.size()); }
  TReadResult ReadObjects(TProgressMode, const std::string&, const std::string&, const TGrfReadProc& Proc) override {
    ++Readings;
    for (const Ref<IGrfObject>& o : Objects) Proc(o);
    return lrOK;
  }
  std::vector<Ref<IGrfObject>> Objects;
  int Readings = 0;
};

// The drawings that touch the neighbourhood of P: a point at it or a line with a vertex near it.
int DrawnNear(const TEditCanvas& MC, const TMapCoordF& P, double Radius) {
  auto near = [&](const TMapCoordF& C) { return std::hypot(C.Y - P.Y, C.X - P.X) <= Radius; };
  int n = 0;
  for (const TDrawn& d : MC.Drawn) {
    bool hit = d.What == "point" && near(d.At);
    for (const auto& line : d.Lines)
      for (const TMapCoordF& c : line) hit = hit || near(c);
    n += hit ? 1 : 0;
  }
  return n;
}

class LabelModeOthersTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    O = OnScreen(TMapCoordF{737500, 1042500});
    O2 = OnScreen(TMapCoordF{737530, 1042470});
    O3 = OnScreen(TMapCoordF{737470, 1042530});
    Tree = TreePoint(O, 7);
    Tree->SetLabelText(0, "Lípa");
    Others->Objects = {TreePoint(O2, 8), TreePoint(O3, 9), TreePoint(O, 7)};
  }
  Ref<TOMGrfLabel> Start(const Ref<ISelectFile>& ModeObjects) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfLabel, static_cast<TDBAction>(11)));
    auto mode = Running<TOMGrfLabel>(omGrfLabel);
    mode->SetGrfObject(Tree);
    mode->PutCallBack(CallBack());
    mode->SetModeObjects(ModeObjects);
    return mode;
  }
  TMapCoordF O, O2, O3;
  Ref<IGrfObject> Tree;
  Ref<TModeObjects> Others = MakeRef<TModeObjects>();
};

TEST_F(LabelModeOthersTest, EachPaintHighlightsTheOtherObjectsToLabelAndTheEditedOneOnce) {
  auto alone = Start(nullptr);
  auto single = PaintModes();
  const int edited = DrawnNear(*single, O, 6);
  ASSERT_GT(edited, 0) << "the edited object is drawn";
  EXPECT_EQ(DrawnNear(*single, O2, 6), 0);
  alone = nullptr;
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel));

  auto mode = Start(Others);
  auto mc = PaintModes();
  EXPECT_GT(DrawnNear(*mc, O2, 6), 0);
  EXPECT_GT(DrawnNear(*mc, O3, 6), 0);
  EXPECT_EQ(DrawnNear(*mc, O, 6), edited) << "the edited object's stored twin is not drawn over its copy";
  // Read anew at every paint: an object the layer adds shows at the next one.
  const int readings = Others->Readings;
  const TMapCoordF o4 = OnScreen(TMapCoordF{737440, 1042440});
  Others->Objects.push_back(TreePoint(o4, 10));
  auto again = PaintModes();
  EXPECT_GT(Others->Readings, readings);
  EXPECT_GT(DrawnNear(*again, o4, 6), 0);
}

}  // namespace
}  // namespace korvi
