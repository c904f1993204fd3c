// The creation along the street network's mode and toolbar where no work file is needed: its
// options in the configuration, what a pointer over a real map window shows and what a miss, a
// template of another kind and a lap whose state cannot be asked do; the toolbar's split choice
// by the area layers present and the application's allowance. Storing and deleting on the engine
// are the vector layer's tests (layers/grf/layer/tests/test_create_by_stn.cpp).
#include <QComboBox>
#include <QCursor>
#include <QToolBar>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/O_CreateByStn.h"
#include "modes/edit/Tb_CreateByStn.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"

namespace korvi {
namespace {

using namespace edittest;

TEST(CreateByStnMode, TheOptionsAreReadWithTheirDefaultsAndWrittenBack) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, int>> Stored;
    bool AtOnce, Inversion;
    TSeparationType Type;
  } cases[] = {
      {"a new mode", {}, false, false, TSeparationType::stNone},
      {"all set", {{"StreetAtOnce", 1}, {"InversionStreetLaps", 1}, {"SeparationType", 2}}, true, true, TSeparationType::stCadaster},
      {"areas of influence", {{"SeparationType", 3}}, false, false, TSeparationType::stSector},
      {"a split no version knows", {{"SeparationType", 9}}, false, false, TSeparationType::stNone},
      {"a negative split", {{"SeparationType", -1}}, false, false, TSeparationType::stNone},
  };
  const std::string section = "OperatingModes\\TOMCreateByStn";
  for (const TCase& c : cases) {
    auto cfg = MakeRef<TMemCfgStorage>();
    for (const auto& [key, value] : c.Stored) {
      if (std::string(key) == "SeparationType")
        cfg->WriteInteger(section, key, value);
      else
        cfg->WriteBool(section, key, value != 0);
    }
    auto mode = MakeRef<TOMCreateByStn>(omCreateByStn, dbaCreateByStn);
    mode->Created();
    mode->LoadConfiguration(cfg, section);
    EXPECT_EQ(mode->GetStreetAtOnce(), c.AtOnce) << c.Name;
    EXPECT_EQ(mode->GetInversionStreetLaps(), c.Inversion) << c.Name;
    EXPECT_EQ(mode->GetSeparationType(), c.Type) << c.Name;
    // Written back, the values read again are the same.
    auto again = MakeRef<TMemCfgStorage>();
    mode->SaveConfiguration(again, section);
    EXPECT_EQ(again->ReadInteger(section, "SeparationType", -5), static_cast<int>(c.Type)) << c.Name;
    auto copy = MakeRef<TOMCreateByStn>(omCreateByStn, dbaCreateByStn);
    copy->Created();
    copy->SetStreetAtOnce(!c.AtOnce);
    copy->LoadConfiguration(again, section);
    EXPECT_EQ(copy->GetStreetAtOnce(), c.AtOnce) << c.Name;
    EXPECT_EQ(copy->GetInversionStreetLaps(), c.Inversion) << c.Name;
  }
}

// One lap 1-2 and crossing 1 where the test says, nothing else.
class TStreetsHere : public TLayerComm, public virtual ILayerStn {
public:
  TStreetsHere() : TLayerComm(ltStn) {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    Asked.push_back(Distance);
    if (std::hypot(At.Y - Crossing.Y, At.X - Crossing.X) > Distance) return false;
    L = TStnLocation{12, {0, 1}, 0};
    return true;
  }
  bool NearStreetLap(const TMapCoordF&, double Distance, TStnLocation&) override {
    Asked.push_back(Distance);
    return false;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap&) override { return nullptr; }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 1; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap&) override { return 12; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t) override { return {}; }
  bool StreetLapRec(const TStreetLap&, TStreetLapRec&) override { return false; }
  TMapCoordF Crossing;
  std::vector<double> Asked;
};

class TAreasHere : public TLayerComm, public virtual ILayerArea {
public:
  explicit TAreasHere(TLayerType Type) : TLayerComm(Type) {}
  std::int32_t Locate(const Ref<IGrfObject>&, double) override { return 0; }
  TIntersections LineIntersection(const TLines&) override { return {}; }
  std::string GetName(std::int32_t, const std::string& Default) override { return Default; }
};

class TCountApp : public TEditAppDouble {
public:
  std::uint8_t ObjectCountForCBS() override { return Count; }
  bool UseAppSeparationForCBS() override { return AppSplit; }
  std::uint8_t Count = 1;
  bool AppSplit = false;
};

class CreateByStnWindow : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    Streets = MakeRef<TStreetsHere>();
    EditReg->LayerMgr->Others[ltStn] = Streets;
    RegisterCreateByStnMode(*Dispatcher);
  }
  Ref<TOMCreateByStn> Start(const Ref<IGrfObject>& Template) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omCreateByStn, dbaCreateByStn));
    auto mode = Running<TOMCreateByStn>(omCreateByStn);
    if (!mode) return nullptr;
    mode->PutGrfObject(Template);
    mode->PutOnDatabaseCreation([this](const Ref<IGrfObject>&, std::string&) {
      ++Stores;
      return true;
    });
    mode->PutOnDeleteObjects([this](const std::vector<TGrfIdt>&) { ++Deletes; });
    return mode;
  }
  Ref<TStreetsHere> Streets;
  int Stores = 0, Deletes = 0;
};

TEST_F(CreateByStnWindow, APointerOverTheMapAsksWithinTheSnapRadiusAndAMissOnlyBeeps) {
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 1, 0, 0));
  auto mode = Start(line);
  ASSERT_TRUE(mode);
  const TMapCoordF at{737500, 1042500};
  MoveTo(at, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "vybrat úsek uliční sítě");
  EXPECT_EQ(Window->cursor().shape(), MapCursor("CUR_CROSS").shape());
  Press(at);
  Release(at);
  ASSERT_EQ(Streets->Asked.size(), 1u);
  // The dispatcher's sensitivity in pixels (5 at its start) of the window's pixel size.
  EXPECT_NEAR(Streets->Asked[0], 5 * PixelSize(), 1e-9);
  EXPECT_EQ(Sound->Beeps, std::vector<TBeepType>{btError});
  EXPECT_EQ(Stores + Deletes, 0);
}

TEST_F(CreateByStnWindow, ACrossingWhoseStateCannotBeAskedChangesNothingAndAnotherKindIsRefused) {
  auto point = MakeRef<TObjPoint>();
  point->SetIdt(TGrfIdt::Make(1, 1, 0, 0));
  auto mode = Start(point);
  ASSERT_TRUE(mode);
  Streets->Crossing = TMapCoordF{737500, 1042500};
  MoveTo(Streets->Crossing, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "vybrat křižovatku uliční sítě");
  // The vector layer offers no work file here: the state query fails, nothing is stored or
  // deleted and there is no signal of either.
  Press(Streets->Crossing);
  Release(Streets->Crossing);
  EXPECT_EQ(Streets->Asked.size(), 1u);
  EXPECT_TRUE(Sound->Beeps.empty());
  EXPECT_EQ(Stores + Deletes, 0);
  EXPECT_EQ(mode->DrawObj(), cbsaNone);

  SetSilentMode(false);
  TMessageAnswers answers;
  answers.Push("OK");
  mode->PutGrfObject(MakeRef<tObjArea>());
  Press(Streets->Crossing);
  Release(Streets->Crossing);
  SetSilentMode(true);
  ASSERT_EQ(answers.Texts.size(), 1u);
  EXPECT_NE(answers.Texts[0].find("Unsupported object kind!"), std::string::npos) << answers.Texts[0];
  EXPECT_EQ(Stores + Deletes, 0);
}

TEST_F(CreateByStnWindow, TheToolbarOffersTheSplitsOfTheAreaLayersPresentWhereTheApplicationAllowsThem) {
  auto app = MakeRef<TCountApp>();
  Layer->AppDouble = app;
  struct TCase {
    const char* Name;
    std::vector<TLayerType> Areas;
    int Count;
    bool AppSplit;
    std::vector<std::string> Lines;
    bool Shown;
  } cases[] = {
      {"the default application", {ltDst, ltCad, ltSec}, 1, false, {"Nerozdělovat", "Městské části", "Katastru", "Oblasti vlivu"}, false},
      {"two objects per lap", {ltDst, ltSec}, 2, false, {"Nerozdělovat", "Městské části", "Oblasti vlivu"}, true},
      {"no area layer", {}, 2, false, {"Nerozdělovat"}, false},
      {"the application splits itself", {ltCad}, 3, true, {"Nerozdělovat", "Katastru"}, false},
  };
  for (const TCase& c : cases) {
    for (TLayerType t : {ltDst, ltCad, ltSec}) EditReg->LayerMgr->Others.erase(t);
    for (TLayerType t : c.Areas) EditReg->LayerMgr->Others[t] = MakeRef<TAreasHere>(t);
    app->Count = static_cast<std::uint8_t>(c.Count);
    app->AppSplit = c.AppSplit;
    auto* bar = new TTbCreateByStn(Main.get());
    bar->Init();
    bar->SetProperties();
    bar->Activate();
    Main->show();
    bar->ToolBar()->show();
    std::vector<std::string> lines;
    for (int i = 0; i < bar->cbiSeparationType->count(); ++i) lines.push_back(bar->cbiSeparationType->itemText(i).toStdString());
    EXPECT_EQ(lines, c.Lines) << c.Name;
    bar->UpdateControls();
    EXPECT_EQ(bar->cbiSeparationTypeItem->isVisible(), c.Shown) << c.Name;
    EXPECT_EQ(bar->lbiSeparationTypeItem->isVisible(), c.Shown) << c.Name;
    EXPECT_EQ(bar->ToolBar()->windowTitle().toStdString(), "Grafická tvorba podle uliční sítě");

    // The mode's options come into the toolbar when it starts; a split whose layer is gone
    // becomes the line shown.
    auto mode = Start(MakeRef<TObjLine>());
    ASSERT_TRUE(mode);
    mode->SetStreetAtOnce(true);
    mode->SetSeparationType(TSeparationType::stCadaster);
    bar->ActivateDependentMode();
    EXPECT_TRUE(bar->actStreetAtOnce->isChecked()) << c.Name;
    EXPECT_FALSE(bar->actInversionStreetLaps->isChecked()) << c.Name;
    const bool cadaster = std::find(c.Areas.begin(), c.Areas.end(), ltCad) != c.Areas.end();
    EXPECT_EQ(mode->GetSeparationType(), cadaster ? TSeparationType::stCadaster : TSeparationType::stNone) << c.Name;
    EXPECT_EQ(bar->cbiSeparationType->currentText().toStdString(), cadaster ? "Katastru" : "Nerozdělovat") << c.Name;
    Dispatcher->ModeDeactivate(omCreateByStn);
    delete bar;
  }
}

}  // namespace
}  // namespace korvi
