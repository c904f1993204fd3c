#pragma once
// The vector layer on the embedded engine over a file of three labelled trees, with the real
// dispatcher and editing modes, one map window, a lock manager and an application that refuses
// what it is told to: the fixture of the commands on the work objects' labels and links.
#include <gtest/gtest.h>

#include <functional>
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

namespace korvi::workobjectstest {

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
  // The application's reading of a point's mark parameter (none without it).
  bool PointParameterInfo(const TGrfIdt&, const std::string& Name, const std::string& Value, std::string& Text) override {
    return ParameterInfo && ParameterInfo(Name, Value, Text);
  }
  std::function<bool(const std::string& Name, const std::string& Value, std::string& Text)> ParameterInfo;
  bool AllowText = true;
  bool OwnTheme = false;
  bool RefuseAction = false;
  std::set<int> NotAccepted, Refused;
  std::vector<std::string> Log;
};

inline TGrfIdt Idt(int N) { return TGrfIdt::Make(1, 1, 0, N); }

class TWorkObjectsFixture : public tablestest::TablesFixture {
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

}  // namespace korvi::workobjectstest
