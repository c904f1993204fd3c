// A new object whose level lets the user place its label, written by the vector layer on the
// embedded engine with the real dispatcher and label mode: the object is in the file while the
// mode runs, locked for the placement and left out of the normal drawing; ending the mode,
// confirmed or not, rewrites it with the label as the mode hands it back, unlocks it and closes
// the action and the archive step. A level without placement, or a new object without label
// text, is finished at once.
#include <gtest/gtest.h>

#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfLabel.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi::labelplacetest {
namespace {

class TLocks : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

class TLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerGRF> Layer;
};

class TRegistry : public layertest::TLayerTestRegistry {
public:
  TRegistry() { Cache = GrfCache; }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<TLayers> LayerMgr = MakeRef<TLayers>();
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
};

class TApp : public TGrfAppInterface {
public:
  using TGrfAppInterface::TGrfAppInterface;
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r;
    r.Number = Level;
    r.TextLabel = Placement;
    r.AllowEditLabelText = AllowText;
    return r;
  }
  void BeginAction(TDBAction A) override { Log.push_back("begin " + std::to_string(A)); }
  void EndAction(TDBAction A) override { Log.push_back("end " + std::to_string(A)); }
  bool DbAdmin(TDBAction A, Ref<IGrfObject>&, std::string&) override {
    Log.push_back("admin " + std::to_string(A));
    return true;
  }
  void AfterDatabaseCreation(TDBAction A, const Ref<IGrfObject>&) override {
    Log.push_back("after creation " + std::to_string(A));
  }
  TGrfAppTextLabelMode Placement = tlUser;
  bool AllowText = true;
  std::vector<std::string> Log;
};

class LabelPlace : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->SetCfg(MakeRef<TCfgMgr>(NewMapCfgStorage()));
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Tools->Locks->Activate();
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      f->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TApp>(Layer->NewAppEnv());
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    ASSERT_TRUE(Layer->SelectFile());
    Layer->Message = [this](TAniDialogType, const std::string& Text) { Boxes.push_back(Text); };
    Layer->RegisterEditingModes();
    Archive->Steps.clear();
  }
  void TearDown() override {
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Layer->Deactivate();
    Reg->LayerMgr->Layer = nullptr;
    Layer = nullptr;
    App = nullptr;
    Tools->Locks->Deactivate();
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IGrfObject> NewTree(int Number, const std::string& Label) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetOrigin(TMapCoordF{700000.0 + Number, 1000000});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, Number));
    p->SetTable(TJivFullName::Make("DATA", "Park", ""));
    p->SetLabelText(0, Label);
    return p;
  }
  Ref<IGrfObject> StoredOf(const TGrfIdt& Idt) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return f ? f->ObjectReadGrf(Idt) : nullptr;
  }
  bool Locked(const TGrfIdt& Idt) {
    TLockRec r{};
    const bool locked = Tools->Locks->Info("DATA", "Park", Idt, r) != 0;
    // The record's texts are the engine's: given back here.
    r.TableName.Clear();
    r.Description.Clear();
    return locked;
  }
  Ref<TOMGrfLabel> Running() {
    return Ref<TOMGrfLabel>(dynamic_cast<TOMGrfLabel*>(Reg->Dispatcher->RunningActiveMode().get()));
  }

  Ref<TRegistry> Reg;
  Ref<TLocks> Tools = MakeRef<TLocks>();
  Ref<TLayerGRF> Layer;
  Ref<TApp> App;
  std::vector<std::string> Boxes;
};

TEST_F(LabelPlace, TheLabelModeFinishesTheCreationWithThePlacedLabelConfirmedOrNot) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    App->Log.clear();
    Archive->Steps.clear();
    const int ended = Archive->Ended;
    Ref<IGrfObject> tree = NewTree(confirm ? 7 : 8, "Lípa");
    Layer->DatabaseCreation(dbaCreate, true, tree);
    Ref<TOMGrfLabel> mode = Running();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetAction(), dbaCreate);
    EXPECT_TRUE(mode->GetAllowEditText());
    EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 1", "admin 1"})) << "the action stays open";
    EXPECT_EQ(Archive->Ended, ended) << "and so does the archive step";
    EXPECT_TRUE(StoredOf(tree->Idt())) << "the file holds the object already";
    EXPECT_TRUE(Locked(tree->Idt()));
    EXPECT_TRUE(Layer->IsJustEditedObject(tree->Idt()));

    mode->SetMoveX(2.5);
    mode->SetText("Lípa malolistá");
    if (confirm) {
      mode->Accept();
    } else {
      // Everything undone: the cancel asks nothing and still hands the object back.
      mode->Undo();
      mode->Undo();
    }
    ASSERT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfLabel));
    mode = nullptr;
    Ref<IGrfObject> stored = StoredOf(tree->Idt());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetLabelMove(0).X, confirm ? 2.5 : 0.0);
    EXPECT_EQ(stored->GetLabelText(0), confirm ? "Lípa malolistá" : "Lípa");
    EXPECT_FALSE(Locked(tree->Idt()));
    EXPECT_FALSE(Layer->IsJustEditedObject(tree->Idt()));
    EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 1", "admin 1", "end 1"})) << "no after-creation call";
    EXPECT_EQ(Archive->Ended, ended + 1);
    EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba objektu"});
    EXPECT_TRUE(Boxes.empty());
  }
}

TEST_F(LabelPlace, WithoutPlacementOrLabelTextTheObjectIsFinishedAtOnce) {
  struct TCase {
    const char* Name;
    TGrfAppTextLabelMode Placement;
    const char* Label;
  };
  const TCase cases[] = {{"automatic label", tlAuto, "Lípa"}, {"no label", tlNone, "Lípa"}, {"empty text", tlUser, ""}};
  int n = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    App->Log.clear();
    App->Placement = c.Placement;
    Ref<IGrfObject> tree = NewTree(++n, c.Label);
    Layer->DatabaseCreation(dbaCreate, true, tree);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Locked(tree->Idt()));
    EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 1", "admin 1", "end 1", "after creation 1"}));
  }
}

TEST_F(LabelPlace, ALockOfAnotherKeepsTheObjectWrittenWithoutThePlacement) {
  Ref<IGrfObject> tree = NewTree(9, "Dub");
  // A lasting lock of another user.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", tree->Idt(), "cizí", Now() + 1, 2));
  Layer->DatabaseCreation(dbaCreate, true, tree);
  EXPECT_FALSE(Running());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(StoredOf(tree->Idt()));
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 1", "admin 1", "end 1", "after creation 1"}));
}

}  // namespace
}  // namespace korvi::labelplacetest
