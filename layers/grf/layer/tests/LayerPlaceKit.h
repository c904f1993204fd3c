#pragma once
// A vector layer on the embedded engine with the real dispatcher (and the editing, transformation
// and selection modes the layer registers), the real lock manager and change archive, one active
// map window and an application that records its database work: the fixture of the tests of the
// graphic editing of stored objects, the duplication and the clipboard of objects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "archive/M_Archive.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi::placetest {

constexpr double Y0 = 700000, X0 = 1000000;

class TWindowDouble : public virtual IMapWindow, public virtual TInterfacedObject {
public:
  int FetchWinID() override { return 0; }
  std::string GetCaption() override { return {}; }
  Ref<IXORCanvas> GetXorCanvas() override { return nullptr; }
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  Ref<IMapProjection> GetProjection() override { return nullptr; }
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

class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerGRF> Layer;
};

class TPlaceRegistry : public layertest::TLayerTestRegistry {
public:
  TPlaceRegistry() { Cache = GrfCache; }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TLayerMgrDouble> LayerMgr = MakeRef<TLayerMgrDouble>();
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

// The application: every action permitted on level 1 (lines, points, areas, dimensions), the
// refusals a test sets by object number, and a log of its database work with the carriers the
// object brought.
class TPlaceApp : public TGrfAppInterface {
public:
  explicit TPlaceApp(Ref<IGrfAppEnv> Env) : TGrfAppInterface(std::move(Env)) {
    TGrfAppLevelRec r;
    r.Number = 1;
    r.Name = "Stromy";
    r.Kinds = 0xFFFE;
    r.PermitActions.set();
    r.AllowEditAttributes = true;
    Levels[1] = r;
  }
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    const auto it = Levels.find(Level);
    return it == Levels.end() ? TGrfAppLevelRec{} : it->second;
  }
  bool GetLevelExists(std::uint16_t Level) override { return Levels.count(Level) > 0; }
  bool PrepareAction(TDBAction, std::string& LogText) override {
    LogText = PrepareRefusal;
    return PrepareRefusal.empty();
  }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    LogText = "objekt " + std::to_string(Obj->Number()) + " nelze použít";
    return NotAccepted.count(Obj->Number()) == 0;
  }
  bool AcceptChanges(TDBAction, const Ref<IGrfObject>&, std::string&) override { return true; }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    std::string carried;
    for (const char* key : {"OldSpecif", "OldNumber", "OldLevel"})
      if (!Obj->GetAppData(key).empty()) carried += std::string(" ") + key + "=" + Obj->GetAppData(key);
    Log.push_back("admin " + std::to_string(Action) + " " + std::to_string(Obj->Number()) + carried);
    if (Refused.count(Obj->Number()) == 0) return true;
    LogText = "objekt " + std::to_string(Obj->Number()) + " nelze změnit";
    return false;
  }
  void BeginAction(TDBAction Action) override { Log.push_back("begin " + std::to_string(Action)); }
  void EndAction(TDBAction Action) override { Log.push_back("end " + std::to_string(Action)); }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "objekt " + std::to_string(Obj->Number()); }
  std::map<std::uint16_t, TGrfAppLevelRec> Levels;
  std::string PrepareRefusal;
  std::set<int> Refused, NotAccepted;
  std::vector<std::string> Log;
};

inline TGrfIdt LineIdt(int N) { return TGrfIdt::Make(2, 1, 0, N); }

inline TLockType LockKind(ILockMgr& Locks, const TGrfIdt& I) {
  TLockRec rec{};
  const TLockType t = Locks.Info("DATA", "Park", I, rec);
  rec.TableName.Clear();
  rec.Description.Clear();
  return t;
}

// Answers the message boxes in order ("Ano", "Ne", anything else cancels) and keeps their texts.
class TBoxAnswers {
public:
  TBoxAnswers() {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
  }
  void Push(const std::string& Button) { FQueue.push_back(Button); }
  std::vector<std::string> Texts;

private:
  void Poll() {
    auto* d = qobject_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || d == FLast) return;
    FLast = d;
    Texts.push_back(d->Text());
    const std::string button = FQueue.empty() ? "Zrušit" : FQueue.front();
    if (!FQueue.empty()) FQueue.pop_front();
    (button == "Ano" ? d->OKBtn : button == "Ne" ? d->NoBtn : d->CancelBtn)->click();
  }
  QTimer FTimer;
  std::deque<std::string> FQueue;
  TAniDialog* FLast = nullptr;
};

class LayerPlace : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    static int argc = 1;
    static char arg0[] = "layers_grf_layer_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TPlaceRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Archive_ = MakeRef<TArchiveMgr>();
    Reg->SetArchive(Archive_);
    Reg->SetDbTools(Tools);
    Dyn = NewMapCfgStorage();
    Reg->SetCfg(MakeRef<TCfgMgr>(Dyn));
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Archive_->Activate();
    Tools->Locks->Activate();
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      for (int n = 1; n <= 3; ++n) {
        auto l = MakeRef<TObjLine>();
        l->SetLevel(1);
        l->SetNumber(n);
        l->SetElementCount(1);
        l->SetElementCoords(0, {TMapCoordF{Y0 + 10 * n, X0}, TMapCoordF{Y0 + 10 * n + 5, X0 + 5}});
        ASSERT_TRUE(f->ObjectInsert(l, true));
      }
      f->Close();
    }
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TPlaceApp>(Layer->NewAppEnv());
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    Layer->GrfCfg()->GetFileCfg(0)->SetActiveLevel(1);
    Layer->ProgressLine = [this](bool Error, const std::string& Text) { Lines.push_back((Error ? "E: " : "W: ") + Text); };
    Layer->Message = [this](TAniDialogType, const std::string& Text) { Lines.push_back("box: " + Text); };
    Layer->Confirm = [this](const std::string& Key, const std::string& Text) {
      Lines.push_back("ask: " + Key + " | " + Text);
      return true;
    };
    ASSERT_TRUE(Layer->SelectFile());
    Select({1});
  }
  void TearDown() override {
    SetSilentMode(true);
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    Layer->Deactivate();
    Reg->LayerMgr->Layer = nullptr;
    Layer = nullptr;
    App = nullptr;
    Tools->Locks->Deactivate();
    Archive_->Deactivate();
    Reg->SetArchive(nullptr);
    Archive_ = nullptr;
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Select(std::initializer_list<int> Numbers) {
    Layer->SelectFile()->Clear();
    for (int n : Numbers) Layer->SelectFile()->Insert(LineIdt(n), 1);
    Layer->WorkUpdate();
  }
  // The file's drawable objects of level 1 now, read as another reader would.
  std::vector<Ref<IGrfObject>> Stored() {
    std::vector<Ref<IGrfObject>> out;
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    EXPECT_TRUE(f) << JivErrorText(e);
    if (!f) return out;
    for (std::uint8_t kind = 1; kind <= 9; ++kind)
      for (std::int32_t n = 1; n <= 30; ++n)
        if (Ref<IGrfObject> o = f->ObjectReadGrf(TGrfIdt::Make(kind, 1, 0, n))) out.push_back(o);
    return out;
  }
  Ref<IGrfLine> StoredLine(int N) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return f ? QueryInterface<IGrfLine>(f->ObjectReadGrf(LineIdt(N))) : nullptr;
  }
  TMapCoordF StoredStart(int N) {
    Ref<IGrfLine> l = StoredLine(N);
    EXPECT_TRUE(l) << N;
    return l ? l->GetElementCoords(0)[0] : TMapCoordF{};
  }
  bool Unlocked(int N) { return LockKind(*Tools->Locks, LineIdt(N)) == ltUnlocked; }
  Ref<TOmGrfTran> TranMode() { return QueryInterface<TOmGrfTran>(Reg->Dispatcher->GetRunningMode(omGrfTran)); }

  Ref<IMapCfgStore> Dyn;
  Ref<TPlaceRegistry> Reg;
  Ref<TArchiveMgr> Archive_;
  Ref<TLockTools> Tools = MakeRef<TLockTools>();
  Ref<TLayerGRF> Layer;
  Ref<TPlaceApp> App;
  std::vector<std::string> Lines;
};

}  // namespace korvi::placetest
