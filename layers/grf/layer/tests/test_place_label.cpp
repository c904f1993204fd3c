// The placement of the work objects' label by the vector layer on the embedded engine, with the
// real dispatcher and label mode: the refusals before the mode starts, the locks and the set-up of
// the mode, and the mode's end, which writes the placed label of the active theme into every
// locked object in one archive step, or only releases the locks; no lock of the command is left
// behind on any way out.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfLabel.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi::placelabeltest {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

class TWindowDouble : public virtual IMapWindow, public virtual TInterfacedObject {
public:
  int FetchWinID() override { return 0; }
  std::string GetCaption() override { return {}; }
  Ref<IXORCanvas> GetXorCanvas() override { return nullptr; }
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  Ref<IMapProjection> GetProjection() override { return Projection; }
  TWindowHint FetchWindowHint() override { return {}; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>&) override {}
  void RefreshCfg() override {}
  void SetFocus() override {}
  void SetCursor(const QCursor&, bool) override {}
  void Refresh() override {}
  void StretchRefresh(double, double, const TMapCoordF&) override {}
  void RedrawMap() override { ++MapRedraws; }
  void RedrawSelect() override {}
  void RedrawModes() override {}
  void Close() override {}
  void FocusWindow() override {}
  void DrawObject(const Ref<IViewObject>&, TViewDrawMode, bool) override {}
  void StartFlashing(const Ref<IViewObject>&, int, int) override {}
  void StopFlashing() override {}
  void CopyCacheToBmp(QImage&) override {}
  QImage CreateCachedBitmap() override { return {}; }
  QPoint ClientToScreen(const QPoint& P) override { return P; }
  void Memory(const std::string&, int, TWindowZoom) override {}
  int PrevCount() override { return 0; }
  int NextCount() override { return 0; }
  std::string ViewCaption(int) override { return {}; }
  Ref<IGdiPicture> ViewPicture(int) override { return nullptr; }
  int ViewIconIndex(int) override { return 0; }
  int LastZoomIndex() override { return 0; }
  void ViewTo(int) override {}
  TSnapInfo QuickInfo(const TMapCoordF&, const std::vector<TLayerType>&) override { return {}; }
  QWidget* Widget() override { return nullptr; }
  Ref<TMapProjection> Projection = MakeRef<TMapProjection>(800, 600);
  int MapRedraws = 0;
};

class TWindowsDouble : public IMapWindows {
public:
  int Count() override { return Open ? 1 : 0; }
  IMapWindow* Window(int WinID) override { return Open && WinID == 0 ? Win.get() : nullptr; }
  void SetWindow(int, IMapWindow*) override {}
  IMapWindow* Active() override { return Open ? Win.get() : nullptr; }
  void SetActive(int) override {}
  IMapWindow* NewWindow(bool) override { return nullptr; }
  void RedrawModes() override {}
  Ref<TWindowDouble> Win = MakeRef<TWindowDouble>();
  bool Open = true;
};

class TGuiDouble : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  IMapWindows* MapWindows() override { return &Windows; }
  QMainWindow* MainWindow() override { return nullptr; }
  TMapGUIToolBar* FindToolBar(const char*) override { return nullptr; }
  TMapToolWindow* FindToolWindow(const char*) override { return nullptr; }
  void RefreshControls() override {}
  void UpdateControls() override {}
  void CreateMenuVisibilityItems(QMenu*) override {}
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>&) override {}
  int EditedDefinition() override { return 0; }
  void StatusMessage(const std::string&) override {}
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string&) override { return nullptr; }
  TWindowsDouble Windows;
};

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
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TLayers> LayerMgr = MakeRef<TLayers>();
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

// The application: refuses the action, single objects or the records of the numbers it is given.
class TApp : public TGrfAppInterface {
public:
  using TGrfAppInterface::TGrfAppInterface;
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r;
    r.Number = Level;
    r.AllowEditLabelText = AllowText;
    return r;
  }
  bool GetLabelThemeExists(std::int32_t) override { return OwnTheme; }
  bool PrepareAction(TDBAction A, std::string& Why) override {
    Why = "akce " + std::to_string(A) + " nyní nelze";
    return !RefuseAction;
  }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>& Obj, std::string& Why) override {
    Why = "objekt " + std::to_string(Obj->Number()) + " nelze vybrat";
    return NotAccepted.count(Obj->Number()) == 0;
  }
  void BeginAction(TDBAction A) override { Log.push_back("begin " + std::to_string(A)); }
  void EndAction(TDBAction A) override { Log.push_back("end " + std::to_string(A)); }
  bool DbAdmin(TDBAction A, Ref<IGrfObject>& Obj, std::string& Why) override {
    Log.push_back("admin " + std::to_string(A) + " " + std::to_string(Obj->Number()));
    Why = "záznam " + std::to_string(Obj->Number()) + " nelze změnit";
    return Refused.count(Obj->Number()) == 0;
  }
  bool AllowText = true;
  bool OwnTheme = false;
  bool RefuseAction = false;
  std::set<int> NotAccepted, Refused;
  std::vector<std::string> Log;
};

TGrfIdt Idt(int N) { return TGrfIdt::Make(1, 1, 0, N); }

class PlaceLabel : public tablestest::TablesFixture {
public:
  // Public: the tables of cases arrange the fixture through it.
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
      for (int n = 1; n <= 3; ++n) {
        Ref<TObjPoint> p(new TObjPoint());
        p->SetLevel(1);
        p->SetNumber(n);
        p->SetOrigin(TMapCoordF{Y0 + 10 * n, X0});
        p->SetLabelText(0, "strom " + std::to_string(n));
        p->SetLabelMove(0, TMapCoordF{1, 1});
        // A label of another theme, which the placement must leave alone.
        p->SetLabelText(1, "jiný " + std::to_string(n));
        p->SetLabelMove(1, TMapCoordF{-3, -4});
        ASSERT_TRUE(f->ObjectInsert(p, true));
      }
      f->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TApp>(Layer->NewAppEnv());
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->ProgressLine = [this](bool Error, const std::string& Text) { Lines.push_back((Error ? "E: " : "W: ") + Text); };
    Layer->Message = [this](TAniDialogType, const std::string& Text) { Lines.push_back("box: " + Text); };
    Layer->RegisterEditingModes();
    Select({1, 2, 3});
    Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0);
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
  void Select(std::initializer_list<int> Numbers) {
    Ref<ISelectFile> s = Layer->SelectFile();
    ASSERT_TRUE(s);
    s->Clear();
    for (int n : Numbers) s->Insert(Idt(n), 1);
    Layer->WorkUpdate();
  }
  Ref<IGrfObject> Stored(int N) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<IGrfObject> o = f ? f->ObjectReadGrf(Idt(N)) : nullptr;
    EXPECT_TRUE(o) << N;
    return o;
  }
  TLockType Lock(int N) {
    TLockRec r{};
    const TLockType t = Tools->Locks->Info("DATA", "Park", Idt(N), r);
    r.TableName.Clear();
    r.Description.Clear();
    return t;
  }
  Ref<TOMGrfLabel> Running() {
    return Ref<TOMGrfLabel>(dynamic_cast<TOMGrfLabel*>(Reg->Dispatcher->GetRunningMode(omGrfLabel).get()));
  }
  // The object's label of a theme as text: text, offset, rotation and visibility.
  static std::string LabelOf(const Ref<IGrfObject>& O, std::int32_t Theme) {
    if (!O) return "?";
    const TMapCoordF m = O->GetLabelMove(Theme);
    return O->GetLabelText(Theme) + " " + std::to_string(m.Y) + "," + std::to_string(m.X) + " " +
           std::to_string(O->GetLabelRotation(Theme)) + (O->GetLabelShow(Theme) ? " shown" : " hidden");
  }

  Ref<TRegistry> Reg;
  Ref<TLocks> Tools = MakeRef<TLocks>();
  Ref<TLayerGRF> Layer;
  Ref<TApp> App;
  std::vector<std::string> Lines;
};

TEST_F(PlaceLabel, ConfirmingWritesThePlacedLabelOfTheActiveThemeIntoEveryLockedObject) {
  Layer->PlaceLabel();
  Ref<TOMGrfLabel> mode = Running();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->GetAction(), dbaPlaceLabel);
  EXPECT_FALSE(mode->GetAllowEditText()) << "one text is not typed for three objects";
  for (int n : {1, 2, 3}) EXPECT_EQ(Lock(n), ltTemporary) << n;
  ASSERT_TRUE(Layer->ModeObjects());
  EXPECT_EQ(Layer->ModeObjects()->Count(), 3);
  // The mode edits the last object locked; only that one is left out of the normal drawing.
  const TGrfIdt edited = mode->FetchGrfObject()->Idt();
  int justEdited = 0;
  for (int n : {1, 2, 3}) justEdited += Layer->IsJustEditedObject(Idt(n)) ? 1 : 0;
  EXPECT_EQ(justEdited, 1);
  EXPECT_TRUE(Layer->IsJustEditedObject(edited));

  mode->SetMoveX(4.5);
  mode->SetMoveY(-2);
  mode->SetRotation(0.75f);
  mode->SetShow(false);
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Running());
  EXPECT_FALSE(Layer->ModeObjects());
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    Ref<IGrfObject> o = Stored(n);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetLabelText(0), "strom " + std::to_string(n)) << "each keeps its own text";
    EXPECT_EQ(o->GetLabelMove(0).X, 4.5);
    EXPECT_EQ(o->GetLabelMove(0).Y, -2.0);
    EXPECT_FLOAT_EQ(o->GetLabelRotation(0), 0.75f);
    EXPECT_FALSE(o->GetLabelShow(0));
    EXPECT_EQ(LabelOf(o, 1), "jiný " + std::to_string(n) + " -3.000000,-4.000000 0.000000 shown");
    EXPECT_EQ(Lock(n), ltUnlocked);
    EXPECT_FALSE(Layer->IsJustEditedObject(Idt(n)));
  }
  ASSERT_EQ(App->Log.size(), 5u);
  EXPECT_EQ(App->Log.front(), "begin 11");
  EXPECT_EQ(App->Log.back(), "end 11");
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"editace textové popisky"});
  EXPECT_TRUE(Lines.empty()) << Lines[0];
}

TEST_F(PlaceLabel, TheTextIsTypedOnlyForOneObjectOfALevelThatAllowsItUnderATheUsersTheme) {
  struct TCase {
    const char* Name;
    std::initializer_list<int> Objects;
    bool LevelAllows, OwnTheme, Allowed;
  } cases[] = {
      {"one object, level forbids", {2}, false, false, false},
      {"one object, the application's theme", {2}, true, true, false},
      {"two objects", {1, 2}, true, false, false},
      {"one object, level allows", {1}, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->AllowText = c.LevelAllows;
    App->OwnTheme = c.OwnTheme;
    Select(c.Objects);
    std::vector<std::string> before;
    for (int n : c.Objects) before.push_back(Stored(n)->GetLabelText(0));
    Layer->PlaceLabel();
    Ref<TOMGrfLabel> mode = Running();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetAllowEditText(), c.Allowed);
    // The mode lets the text be typed only where allowed; the layer takes it only then too.
    mode->SetText("nový text");
    mode->SetMoveX(7);
    Reg->Dispatcher->Accept();
    std::size_t i = 0;
    for (int n : c.Objects) {
      Ref<IGrfObject> o = Stored(n);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->GetLabelText(0), c.Allowed ? std::string("nový text") : before[i]) << n;
      ++i;
      EXPECT_EQ(o->GetLabelMove(0).X, 7.0) << n;
      EXPECT_EQ(Lock(n), ltUnlocked) << n;
    }
    EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 1.0) << "an object not at work is not touched";
  }
}

TEST_F(PlaceLabel, RefusalsBeforeTheModeStopWithTheirWarningAndLeaveNoLock) {
  struct TCase {
    const char* Name;
    std::function<void(PlaceLabel&)> Arrange;
    std::string Box;
  } cases[] = {
      {"action refused", [](PlaceLabel& T) { T.App->RefuseAction = true; }, "box: akce 11 nyní nelze"},
      {"no map window", [](PlaceLabel& T) { T.Reg->Gui->Windows.Open = false; }, "box: Není aktivní mapové okno!"},
      {"turned view, labels not turned with objects",
       [](PlaceLabel& T) {
         T.Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0.5f);
         Ref<IGrfFileCfg> cfg = T.Layer->GrfCfg()->GetFileCfg(0);
         TGrfObjectCfg o = cfg->ObjectCfg();
         o.SymbolRotation = srNone;
         cfg->SetObjectCfg(o);
       },
       "box: Nelze editovat popisku v natočeném výřezu, když je změněn způsob natáčení popisek!"},
      {"the single object locked by another",
       [](PlaceLabel& T) {
         T.Select({2});
         ASSERT_TRUE(T.Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires));
       },
       ""},
      {"every object refused by the application", [](PlaceLabel& T) { T.App->NotAccepted = {1, 2, 3}; }, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case on a fresh database, layer and lock table.
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    c.Arrange(*this);
    Lines.clear();
    Layer->PlaceLabel();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Layer->ModeObjects());
    ASSERT_FALSE(Lines.empty());
    if (!c.Box.empty()) {
      EXPECT_EQ(Lines, std::vector<std::string>{c.Box});
    }
    for (int n : {1, 3}) EXPECT_EQ(Lock(n), ltUnlocked) << n;
    EXPECT_TRUE(App->Log.empty()) << App->Log[0];
    EXPECT_TRUE(Archive->Steps.empty());
  }
}

TEST_F(PlaceLabel, ATurnedViewWhereLabelsTurnWithTheirObjectsStartsTheMode) {
  Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0.5f);
  Layer->PlaceLabel();
  EXPECT_TRUE(Running());
  EXPECT_TRUE(Lines.empty()) << Lines[0];
}

TEST_F(PlaceLabel, CancelRefusalsAndOthersLocksLeaveTheirObjectsAsStoredAndNoLockOfTheCommand) {
  // Object 1 is locked by another user: left out with a line, its lock kept.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(1), "cizí", LockNeverExpires));
  App->Refused = {2};
  Layer->PlaceLabel();
  Ref<TOMGrfLabel> mode = Running();
  ASSERT_TRUE(mode);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: ", 0), 0u) << Lines[0];
  EXPECT_EQ(Layer->ModeObjects()->Count(), 2);
  mode->SetMoveX(9);
  Reg->Dispatcher->Accept();
  EXPECT_EQ(Lines.back(), "E: záznam 2 nelze změnit");
  EXPECT_EQ(Stored(1)->GetLabelMove(0).X, 1.0);
  EXPECT_EQ(Stored(2)->GetLabelMove(0).X, 1.0) << "the refused record keeps its old label";
  EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 9.0);
  EXPECT_EQ(Lock(1), ltPermanent);
  EXPECT_EQ(Lock(2), ltUnlocked);
  EXPECT_EQ(Lock(3), ltUnlocked);

  // Cancelled after a change (the question answered yes): nothing written, every lock goes.
  App->Log.clear();
  Archive->Steps.clear();
  App->Refused.clear();
  Select({2, 3});
  Layer->PlaceLabel();
  mode = Running();
  ASSERT_TRUE(mode);
  EXPECT_EQ(Lock(2), ltTemporary);
  mode->SetMoveX(-5);
  mode->Undo();
  mode = nullptr;
  ASSERT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfLabel));
  EXPECT_TRUE(App->Log.empty()) << App->Log[0];
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 9.0);
  EXPECT_EQ(Lock(2), ltUnlocked);
  EXPECT_EQ(Lock(3), ltUnlocked);
  EXPECT_FALSE(Layer->IsJustEditedObject(Idt(3)));
  EXPECT_FALSE(Layer->ModeObjects());
}

}  // namespace
}  // namespace korvi::placelabeltest
