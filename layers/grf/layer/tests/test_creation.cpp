// Creation of graphic objects by the vector layer on the embedded engine, with the real
// operating-mode dispatcher and a recording editing mode in place of the kinds' editing modes:
// the refusals before a mode starts, the display questions, the set-up of the started mode, the
// chain the mode calls back, the write of the new object with its record and its archive step,
// the remembered attributes, and the write of an edited object.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi::creationtest {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;

// --- the map window and the GUI the layer reaches ------------------------------------------------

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
  void RedrawSelect() override { ++SelectRedraws; }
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
  int MapRedraws = 0, SelectRedraws = 0;
};

// One map window, active unless a test closes it.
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

// The database tools as the layer reaches the lock manager through them.
class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// The layer manager holds the vector layer only (no street network, no address points).
class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltGrf ? Ref<ILayerComm>(Layer) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TLayerGRF> Layer;
};

// The dispatcher of the program, counting the registrations of each mode kind.
class TCountingOMD : public TMapOMD {
public:
  void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) override {
    ++Registered[Mode];
    TMapOMD::RegisterMode(Mode, Class);
  }
  std::map<TOperatingModeType, int> Registered;
};

class TCreationRegistry : public layertest::TLayerTestRegistry {
public:
  TCreationRegistry() { Cache = GrfCache; }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<TLayerMgrDouble> LayerMgr = MakeRef<TLayerMgrDouble>();
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

// --- a recording editing mode -------------------------------------------------------------------

// What the editing modes were told, in order, across every instance of a test.
std::vector<std::string>& ModeLog() {
  static std::vector<std::string> log;
  return log;
}

// An editing mode that does what its creator asks and records it; the test edits its object and
// calls its callback as the user's finish would.
class TRecEditMode : public TOperatingMode, public virtual IOMEdit {
public:
  using TOperatingMode::TOperatingMode;
  Ref<IGrfObject> FetchGrfObject() override { return FObj; }
  void SetGrfObject(const Ref<IGrfObject>& Value) override {
    FObj = Value ? QueryInterface<IGrfObject>(Value->Duplicate()) : nullptr;
    ModeLog().push_back("object " + (Value ? GrfIdtText(Value->Idt()) : std::string("none")));
  }
  TModeCallBack FetchCallBack() override { return FCallBack; }
  void PutCallBack(TModeCallBack CallBack) override {
    FCallBack = std::move(CallBack);
    ModeLog().push_back(FCallBack ? "callback" : "no callback");
  }
  bool GetAllowEditAttributes() override { return FEditAttributes; }
  bool GetAllowMoreElements() override { return FMoreElements; }
  void SetAllowEditAttributes(bool Value) override { Note("attributes", FEditAttributes = Value); }
  void SetAllowMoreElements(bool Value) override { Note("elements", FMoreElements = Value); }
  bool GetAllowEditParams() override { return FEditParams; }
  void SetAllowEditParams(bool Value) override { Note("params", FEditParams = Value); }
  bool GetAllowEmpty() override { return false; }
  void SetAllowEmpty(bool Value) override { Note("empty", Value); }
  bool GetAllowAcceptObject() override { return FAccept; }
  void SetAllowAcceptObject(bool Value) override { Note("accept", FAccept = Value); }
  bool GetAllowSplit() override { return false; }
  void SetAllowSplit(bool Value) override { Note("split", Value); }
  TShowSize GetShowSize() override { return {}; }
  void SetShowSize(TShowSize) override {}
  TGrfDrawCfg FetchDrawCfg() override { return {}; }
  void StartMemory() override { ModeLog().push_back("memory"); }
  void Memory(const std::string&) override {}

private:
  void Note(const char* What, bool Value) { ModeLog().push_back(std::string(What) + (Value ? " on" : " off")); }
  Ref<IGrfObject> FObj;
  TModeCallBack FCallBack;
  bool FEditAttributes = false, FMoreElements = false, FEditParams = false, FAccept = false;
};

// A view mode that may refuse to end.
class TStubbornView : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  bool CanFinish() override { return MayFinish; }
  static inline bool MayFinish = true;
};

// A line whose kind the application may misstate (kinds the editing modes do not know).
class TOddKindLine : public TObjLine {
public:
  TGrfKind Kind() override { return OddKind; }
  TGrfKind OddKind = 0;
};

// --- the application ------------------------------------------------------------------------------

// The application: levels of its own, refusals a test sets, and a record per created or edited
// object in its table "Park_Zaznamy" on the engine, written by DbAdmin.
class TCreationApp : public TGrfAppInterface {
public:
  explicit TCreationApp(Ref<IGrfAppEnv> Env) : TGrfAppInterface(std::move(Env)) {}
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    const auto it = Levels.find(Level);
    return it == Levels.end() ? TGrfAppLevelRec{} : it->second;
  }
  bool PrepareAction(TDBAction Action, std::string& LogText) override {
    if (BasePrepare) return TGrfAppInterface::PrepareAction(Action, LogText);
    LogText = PrepareRefusal;
    return PrepareRefusal.empty();
  }
  Ref<IGrfObject> ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) override {
    Log.push_back("object for creation " + std::to_string(Kind) + " " + std::to_string(Level));
    if (Odd) {
      Odd->SetLevel(Level);
      return Odd;
    }
    return TGrfAppInterface::ObjectForCreation(Action, Kind, Level);
  }
  bool MakeNewIdt(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override {
    if (!IdtRefusal.empty()) {
      LogText = IdtRefusal;
      return false;
    }
    if (Odd) return true;
    return TGrfAppInterface::MakeNewIdt(Action, Obj, LogText);
  }
  bool GetStyleThemeExists(std::int32_t) override { return StyleThemes; }
  void ModifyOMGrfCreation(const Ref<IGrfObject>& Obj, const Ref<IOperatingMode>& OM) override {
    ModeLog().push_back(std::string("modified ") + (Obj && QueryInterface<IOMEdit>(OM) ? "edit mode" : "?"));
  }
  void BeginAction(TDBAction Action) override { Log.push_back("begin " + std::to_string(Action)); }
  void EndAction(TDBAction Action) override { Log.push_back("end " + std::to_string(Action)); }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
    // What the application sees of the work while it writes the record.
    Log.push_back("admin " + std::to_string(Action) + " work " + std::to_string(layer ? layer->WorkCount() : -1) + " " +
                  (layer ? GrfIdtText(layer->WorkFirstIdt()) : std::string()) + " street " +
                  Obj->GetAppData("StreetNumber"));
    if (Throw) throw Exception("porucha aplikace");
    LogText = AdminText;
    if (!AdminAnswer) return false;
    if (Write) Write(Obj);
    return true;
  }
  void AfterDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) override {
    Log.push_back("after creation " + std::to_string(Action) + " " + GrfIdtText(Obj->Idt()));
  }
  void AfterDatabaseUpdate(TDBAction Action, const Ref<IGrfObject>& Obj) override {
    Log.push_back("after update " + std::to_string(Action) + " " + GrfIdtText(Obj->Idt()));
  }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "objekt " + std::to_string(Obj->Number()); }

  std::map<std::uint16_t, TGrfAppLevelRec> Levels;
  std::string PrepareRefusal, IdtRefusal, AdminText;
  bool AdminAnswer = true, Throw = false, StyleThemes = true, BasePrepare = false;
  Ref<TOddKindLine> Odd;
  std::function<void(const Ref<IGrfObject>&)> Write;
  std::vector<std::string> Log;
};

TGrfAppLevelRec Level(std::uint16_t Number, TDroKinds Kinds) {
  TGrfAppLevelRec r;
  r.Number = Number;
  r.Name = "Stromy\\Vrstva " + std::to_string(Number);
  r.Kinds = Kinds;
  r.PermitActions.set(dbaCreate);
  r.PermitActions.set(dbaPresetCreate);
  return r;
}

// The case tables arrange the fixture through its members, so they are public.
class LayerCreation : public tablestest::TablesFixture {
public:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    ModeLog().clear();
    TStubbornView::MayFinish = true;
    Dyn = NewMapCfgStorage();
    Reg = MakeRef<TCreationRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->SetCfg(MakeRef<TCfgMgr>(Dyn));
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Tools->Locks->Activate();
    {
      TJivError e;
      Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", true, e);
      ASSERT_TRUE(f) << JivErrorText(e);
      auto levels = MakeRef<TObjLevels>();
      levels->AddLevel(1, "Stromy");
      levels->AddLevel(2, "Keře");
      ASSERT_TRUE(f->ObjectInsert(levels, true));
      f->Close();
    }
    Exec("CREATE TABLE Park_Zaznamy (Kind TINYINT, Level WORD, Specif INTEGER, Number INTEGER, Akce INTEGER)");
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    App = MakeRef<TCreationApp>(Layer->NewAppEnv());
    App->Levels[1] = Level(1, (1u << 1) | (1u << 2));
    App->Levels[2] = Level(2, 1u << 3);
    App->Write = [this](const Ref<IGrfObject>& Obj) {
      const TGrfIdt i = Obj->Idt();
      Exec("INSERT INTO Park_Zaznamy VALUES (" + std::to_string(i.Kind) + ", " + std::to_string(i.Level) + ", " +
           std::to_string(i.Specif) + ", " + std::to_string(i.Number) + ", " + std::to_string(AdminAction) + ")");
    };
    Layer->SetApp(App);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    // The work is the (empty) selection of the active file, as after the log-in's first redraw.
    ASSERT_TRUE(Layer->SelectFile());
    ASSERT_EQ(Layer->WorkCount(), 0);
    ASSERT_EQ(Layer->WorkTableName(), "Park");
    Layer->Message = [this](TAniDialogType Kind, const std::string& Text) {
      Boxes.push_back((Kind == dtERR ? "E: " : Kind == dtINF ? "I: " : "W: ") + Text);
    };
    Layer->Confirm = [this](const std::string& Key, const std::string& Text) {
      Questions.push_back(Key + " | " + Text);
      return Answers.empty() ? true : Answers[(Questions.size() - 1) % Answers.size()];
    };
    // Everything shown in the window, level 1 and lines active.
    FileCfg()->SetDraw(0, true);
    for (std::uint16_t l : {1, 2}) FileCfg()->SetLevelCfg(l, 0, lcDraw, true);
    for (std::uint8_t k = 1; k <= 9; ++k) FileCfg()->SetKindDraw(k, 0, true);
    Layer->GrfCfg()->SetDraw(0, true);
    FileCfg()->SetActiveLevel(1);
    FileCfg()->SetActiveKind(2);
    for (TOperatingModeType m : {omEditPoint, omEditLine, omEditArea, omEditText})
      Reg->Dispatcher->RegisterMode(m, ModeClass<TRecEditMode>("TRecEditMode"));
    // The writes of the set-up are not the tests'.
    Archive->Steps.clear();
    Archive->Entries.clear();
  }
  void TearDown() override {
    if (Reg->Dispatcher) Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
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

  Ref<IGrfFileCfg> FileCfg() { return Layer->GrfCfg()->GetFileCfg(0); }
  void Exec(const std::string& Sql) {
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", Sql, 60000)) << Sql << ": " << Mgr->LastErrorStr();
  }
  // How many records of the application's table meet the condition (all without one).
  int Records(const std::string& Where = "") {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "",
                                      "SELECT * FROM Park_Zaznamy" + (Where.empty() ? "" : " WHERE " + Where), 60000);
    EXPECT_TRUE(q) << Mgr->LastErrorStr();
    return q ? q->GetRecordCount() : -1;
  }
  static std::string RecordOf(const TGrfIdt& I, int Action) {
    return "Kind=" + std::to_string(I.Kind) + " AND Level=" + std::to_string(I.Level) +
           " AND Specif=" + std::to_string(I.Specif) + " AND Number=" + std::to_string(I.Number) +
           " AND Akce=" + std::to_string(Action);
  }
  // The drawable objects the file holds now, read as another reader would.
  std::vector<Ref<IGrfObject>> Stored() {
    std::vector<Ref<IGrfObject>> out;
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    EXPECT_TRUE(f) << JivErrorText(e);
    if (!f) return out;
    for (std::uint8_t kind = 1; kind <= 9; ++kind)
      for (std::uint16_t level : {1, 2})
        for (std::int32_t n = 1; n <= 20; ++n)
          if (Ref<IGrfObject> o = f->ObjectReadGrf(TGrfIdt::Make(kind, level, 0, n))) out.push_back(o);
    return out;
  }
  // The running editing mode of the creation, or none.
  Ref<TRecEditMode> RunningEdit() {
    return Ref<TRecEditMode>(dynamic_cast<TRecEditMode*>(Reg->Dispatcher->RunningActiveMode().get()));
  }
  // Starts a creation of a line and draws it: three vertices from P in the mode's object.
  Ref<TRecEditMode> StartLine(const TMapCoordF& P) {
    Layer->GrfCreation(dbaCreate);
    Ref<TRecEditMode> mode = RunningEdit();
    EXPECT_TRUE(mode);
    if (!mode) return nullptr;
    Ref<IGrfLine> line = QueryInterface<IGrfLine>(mode->FetchGrfObject());
    EXPECT_TRUE(line);
    if (!line) return nullptr;
    line->SetElementCount(1);
    line->SetElementCoords(0, {P, TMapCoordF{P.Y + 5, P.X + 3}, TMapCoordF{P.Y + 2, P.X + 6}});
    return mode;
  }
  // The user finishes (Ok) or cancels the mode: it hands its object back and ends.
  void Finish(const Ref<TRecEditMode>& Mode, bool Ok) {
    Ref<IGrfObject> obj = Mode->FetchGrfObject();
    TModeCallBack back = Mode->FetchCallBack();
    Reg->Dispatcher->ModeDeactivate(Mode->GetModeType());
    ASSERT_TRUE(back);
    back(Mode->GetAction(), Ok, obj);
  }
  // What a case of a table changes goes back to the fixture's state.
  void ResetCase() {
    Boxes.clear();
    Questions.clear();
    ModeLog().clear();
    Archive->Steps.clear();
    Reg->Gui->Windows.Open = true;
    App->PrepareRefusal.clear();
    App->IdtRefusal.clear();
    App->Odd = nullptr;
    App->Levels[1] = Level(1, (1u << 1) | (1u << 2));
    FileCfg()->SetActiveLevel(1);
    FileCfg()->SetActiveKind(2);
  }
  TLockType LockOf(const TGrfIdt& Idt) {
    TLockRec r{};
    const TLockType t = Tools->Locks->Info("DATA", "Park", Idt, r);
    // The record's texts are the engine's: given back here.
    r.TableName.Clear();
    r.Description.Clear();
    return t;
  }

  Ref<IMapCfgStore> Dyn;
  Ref<TCreationRegistry> Reg;
  Ref<TLockTools> Tools = MakeRef<TLockTools>();
  Ref<TLayerGRF> Layer;
  Ref<TCreationApp> App;
  std::vector<std::string> Boxes, Questions;
  std::vector<bool> Answers;
  int AdminAction = 0;
};

// --- refusals before a mode starts ------------------------------------------------------------------

TEST_F(LayerCreation, RefusalsEndTheCommandBeforeAnyModeStartsOrAnythingIsWritten) {
  struct TCase {
    const char* Name;
    std::function<void(LayerCreation&)> Arrange;
    TDBAction Action;
    std::string Box;
  };
  const TCase cases[] = {
      {"another action", nullptr, dbaAutoCreate, "E: GrfCreation: Použito pro akci A_AutoCreate"},
      {"no active map window", [](LayerCreation& T) { T.Reg->Gui->Windows.Open = false; }, dbaCreate,
       "E: Není aktivní mapové okno!"},
      {"the application refuses the action", [](LayerCreation& T) { T.App->PrepareRefusal = "Tvorba zakázána"; },
       dbaCreate, "W: Tvorba zakázána"},
      {"no active level", [](LayerCreation& T) { T.FileCfg()->SetActiveLevel(0); }, dbaPresetCreate,
       "W: Nenalezena aktivní vrstva pro tvorbu objektu!"},
      {"a kind the level does not allow", [](LayerCreation& T) { T.FileCfg()->SetActiveKind(3); }, dbaCreate,
       "W: Vrstva č. 1 nedovoluje tvorbu objektu druhu Plocha!"},
      {"a kind above 15, all kinds allowed",
       [](LayerCreation& T) {
         T.App->Levels[1].Kinds = 0xFFFF;
         T.App->Odd = MakeRef<TOddKindLine>();
         T.App->Odd->OddKind = 16;
       },
       dbaCreate,
       "W: Vrstva č. 1 nedovoluje tvorbu objektu druhu ???"
       "!"},
      {"no identity", [](LayerCreation& T) { T.App->IdtRefusal = "Číselná řada je vyčerpána"; }, dbaCreate,
       "E: Číselná řada je vyčerpána"},
      {"a kind without an editing mode",
       [](LayerCreation& T) {
         T.App->Levels[1].Kinds = 1;
         T.App->Odd = MakeRef<TOddKindLine>();
       },
       dbaCreate, "E: Tvorba druhu Linie není implementována!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetCase();
    if (c.Arrange) c.Arrange(*this);
    Layer->GrfCreation(c.Action);
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Box});
    EXPECT_EQ(Reg->Dispatcher->ActiveMode(), omNone);
    EXPECT_TRUE(ModeLog().empty());
    EXPECT_TRUE(Archive->Steps.empty());
    EXPECT_TRUE(Stored().empty());
  }
}

// --- the display of what will be created ---------------------------------------------------------

TEST_F(LayerCreation, TheDisplaySetUpAsksItsFourQuestionsInOrderAndSwitchesOnWhatIsAnsweredYes) {
  struct TCase {
    const char* Name;
    std::vector<bool> Answers;
    bool Layer, File, Level, Kind;  // switched on afterwards
  };
  const TCase cases[] = {
      {"all yes", {true}, true, true, true, true},
      {"all no", {false}, false, false, false, false},
      {"no to the file only", {true, false, true, true}, true, false, true, true},
      {"no to the layer and the kind", {false, true, true, false}, false, true, true, false},
  };
  const std::vector<std::string> asked = {
      "Tvorba/editace\\Zapnout zobrazování aplikační vrstvy | Zapnout zobrazování mapové vrstvy aplikačních souborů?",
      "Tvorba/editace\\Zapnout zobrazování aktivního aplikačního souboru | Zapnout zobrazování aplikačního souboru "
      "Park?",
      "Tvorba/editace\\Zapnout zobrazení vrstvy | Zapnout zobrazování vrstvy č. 2 Keře?",
      "Tvorba/editace\\Zapnout zobrazení druhu | Zapnout zobrazování druhu Text?"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Questions.clear();
    Answers = c.Answers;
    Layer->GrfCfg()->SetDraw(0, false);
    FileCfg()->SetDraw(0, false);
    FileCfg()->SetLevelCfg(2, 0, lcDraw, false);
    FileCfg()->SetKindDraw(4, 0, false);
    Layer->SetupDrawingForCreation(2, 4);
    EXPECT_EQ(Questions, asked);
    EXPECT_EQ(Layer->GrfCfg()->GetDraw(0), c.Layer);
    EXPECT_EQ(FileCfg()->GetDraw(0), c.File);
    EXPECT_EQ(FileCfg()->GetLevelCfg(2, 0, lcDraw), c.Level);
    EXPECT_EQ(FileCfg()->GetKindDraw(4, 0), c.Kind);
    // What is on is not asked again.
    Questions.clear();
    Answers = {true};
    Layer->SetupDrawingForCreation(2, 4);
    const std::size_t off = !c.Layer + !c.File + !c.Level + !c.Kind;
    EXPECT_EQ(Questions.size(), off);
  }
  // The remembered confirmation of the program: in silent mode nothing is asked or switched on.
  Layer->Confirm = [](const std::string& Key, const std::string& Text) { return ProgressConfirm(Key, Text); };
  Layer->GrfCfg()->SetDraw(0, false);
  FileCfg()->SetDraw(0, false);
  FileCfg()->SetLevelCfg(2, 0, lcDraw, false);
  FileCfg()->SetKindDraw(4, 0, false);
  ASSERT_TRUE(SilentMode());
  Layer->SetupDrawingForCreation(2, 4);
  EXPECT_FALSE(Layer->GrfCfg()->GetDraw(0));
  EXPECT_FALSE(FileCfg()->GetDraw(0));
  EXPECT_FALSE(FileCfg()->GetLevelCfg(2, 0, lcDraw));
  EXPECT_FALSE(FileCfg()->GetKindDraw(4, 0));
}

// --- the started mode ----------------------------------------------------------------------------

TEST_F(LayerCreation, TheEditingModeOfTheKindStartsWithTheLevelsSwitchesAndTheLayersCallback) {
  struct TCase {
    const char* Name;
    TDBAction Action;
    std::uint8_t Kind;
    TOperatingModeType Mode;
    bool LevelAttributes, StyleThemes, Params, MoreElements;
    bool Attributes;  // what the mode is told
  };
  const TCase cases[] = {
      {"a line, the level's switches", dbaCreate, 2, omEditLine, false, true, true, false, false},
      {"a point, attributes by the level", dbaCreate, 1, omEditPoint, true, true, false, true, true},
      {"without the active style theme the attributes are free", dbaCreate, 2, omEditLine, false, false, false, false,
       true},
      {"a creation from a preset runs under its own action", dbaPresetCreate, 1, omEditPoint, false, true, true, true,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ModeLog().clear();
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    FileCfg()->SetActiveKind(c.Kind);
    TGrfAppLevelRec& rec = App->Levels[1];
    rec.AllowEditAttributes = c.LevelAttributes;
    rec.AllowEditParams = c.Params;
    rec.AllowMoreElements = c.MoreElements;
    App->StyleThemes = c.StyleThemes;
    Layer->GrfCreation(c.Action);
    ASSERT_EQ(Reg->Dispatcher->ActiveMode(), c.Mode);
    Ref<TRecEditMode> mode = RunningEdit();
    ASSERT_TRUE(mode);
    Ref<IGrfObject> obj = mode->FetchGrfObject();
    ASSERT_TRUE(obj);
    // The engine numbered the object in the work file.
    EXPECT_EQ(obj->Kind(), c.Kind);
    EXPECT_EQ(obj->Level(), 1);
    EXPECT_GT(obj->Number(), 0);
    EXPECT_EQ(mode->GetAction(), c.Action);
    auto on = [](bool V) { return V ? std::string(" on") : std::string(" off"); };
    EXPECT_EQ(ModeLog(), (std::vector<std::string>{"object " + GrfIdtText(obj->Idt()), "attributes" + on(c.Attributes),
                                                   "params" + on(c.Params), "elements" + on(c.MoreElements),
                                                   "accept on", "callback", "modified edit mode", "memory"}));
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  }
}

TEST_F(LayerCreation, AViewModeThatWillNotEndKeepsTheEditingModeFromStarting) {
  Reg->Dispatcher->RegisterMode(omZoom, ModeClass<TStubbornView>("TStubbornView"));
  ASSERT_TRUE(Reg->Dispatcher->ModeActivate(omZoom));
  TStubbornView::MayFinish = false;
  Layer->GrfCreation(dbaCreate);
  EXPECT_EQ(Reg->Dispatcher->ActiveMode(), omZoom);
  EXPECT_TRUE(ModeLog().empty());
  EXPECT_TRUE(Boxes.empty());
  // Once it ends, the creation starts above nothing.
  TStubbornView::MayFinish = true;
  Layer->GrfCreation(dbaCreate);
  EXPECT_EQ(Reg->Dispatcher->ActiveMode(), omEditLine);
  EXPECT_FALSE(Reg->Dispatcher->GetIsRunning(omZoom));
}

// --- the program's editing modes -------------------------------------------------------------------

TEST_F(LayerCreation, TheLayerRegistersTheEditingModesOncePerLogInAndAPointIsCreatedInThePointMode) {
  // A log-in's dispatcher, and the layer activated on it (twice: nothing is registered again).
  Ref<TCountingOMD> omd = MakeRef<TCountingOMD>();
  Reg->Dispatcher = omd;
  Layer->Activate();
  Layer->Activate();
  ASSERT_EQ(omd->Registered[omEditPoint], 1);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // The point mode of the program creates the point: the user clicks it in and accepts.
  AdminAction = dbaCreate;
  FileCfg()->SetActiveKind(1);
  Layer->GrfCreation(dbaCreate);
  ASSERT_EQ(omd->ActiveMode(), omEditPoint);
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->RunningActiveMode());
  ASSERT_TRUE(edit);
  ASSERT_FALSE(dynamic_cast<TRecEditMode*>(edit.get())) << "the program's own mode";
  EXPECT_TRUE(edit->GetAllowAcceptObject());
  Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(edit->FetchGrfObject());
  ASSERT_TRUE(point);
  point->SetOrigin(TMapCoordF{GY0 + 12.5, GX0 + 7.25});
  const TGrfIdt idt = point->Idt();
  omd->Accept();
  EXPECT_EQ(omd->ActiveMode(), omNone);
  std::vector<Ref<IGrfObject>> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(SameGrfIdt(stored[0]->Idt(), idt));
  EXPECT_EQ(stored[0]->Origin().Y, GY0 + 12.5);
  EXPECT_EQ(stored[0]->Origin().X, GX0 + 7.25);
  EXPECT_EQ(Records(RecordOf(idt, dbaCreate)), 1);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba objektu"});

  // Another dispatcher gets them again.
  Ref<TCountingOMD> next = MakeRef<TCountingOMD>();
  Reg->Dispatcher = next;
  Layer->Activate();
  EXPECT_EQ(next->Registered[omEditPoint], 1);
  EXPECT_EQ(omd->Registered[omEditPoint], 1);
}

// The application's own check of the action sees the running modes: a second creation does not
// start over a running edit.
TEST_F(LayerCreation, NoCreationStartsWhileAnEditingModeRuns) {
  App->BasePrepare = true;
  Layer->GrfCreation(dbaCreate);
  ASSERT_TRUE(Boxes.empty()) << Boxes[0];
  ASSERT_EQ(Reg->Dispatcher->ActiveMode(), omEditLine);
  Ref<IOperatingMode> first = Reg->Dispatcher->RunningActiveMode();
  FileCfg()->SetActiveKind(1);
  Layer->GrfCreation(dbaCreate);
  EXPECT_EQ(Boxes, std::vector<std::string>{"W: Akci  <b>" + DbActionDef(dbaCreate).Caption +
                                            "</b> nelze zahájit v tomto operačním módu!"});
  EXPECT_EQ(Reg->Dispatcher->RunningActiveMode(), first);
  EXPECT_EQ(Reg->Dispatcher->Chain().size(), 1u);
}

// --- the chain and the write ---------------------------------------------------------------------

TEST_F(LayerCreation, ACancelledModeCreatesNothingAndAFinishedOneIsWrittenWithItsRecordAsOneArchiveStep) {
  // Cancelled: nothing asked of the application, nothing archived or written.
  Ref<TRecEditMode> mode = StartLine({GY0, GX0});
  ASSERT_TRUE(mode);
  const int selectRedraws = Reg->Gui->Windows.Win->SelectRedraws;
  Finish(mode, false);
  EXPECT_GT(Reg->Gui->Windows.Win->SelectRedraws, selectRedraws);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Records(), 0);
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_FALSE(Dyn->KeyExists("GrfCreationAttribs\\Map", "LastKind"));

  // Finished: the street location the chain carried reaches the application, not the file.
  App->Log.clear();
  AdminAction = dbaCreate;
  mode = StartLine({GY0 + 100, GX0 + 50});
  ASSERT_TRUE(mode);
  Ref<IGrfObject> drawn = mode->FetchGrfObject();
  drawn->SetAppData("StreetNumber", "17");
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(drawn);
  TLineDisplayRec d = line->DisplayRec();
  d.LineColor = 5;
  line->SetDisplayRec(d);
  const TGrfIdt idt = drawn->Idt();
  const int mapRedraws = Reg->Gui->Windows.Win->MapRedraws;
  Finish(mode, true);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  const std::string text = GrfIdtText(idt);
  EXPECT_EQ(App->Log,
            (std::vector<std::string>{"object for creation 2 1", "begin 1", "admin 1 work 1 " + text + " street 17",
                                      "end 1", "after creation 1 " + text}));
  // The work is the selection again once the record is written.
  EXPECT_EQ(Layer->WorkCount(), 0);
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(Records(RecordOf(idt, dbaCreate)), 1);
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba objektu"});
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_EQ(Archive->Entries[0].Table, "Park");
  EXPECT_TRUE(SameGrfIdt(Archive->Entries[0].Idt, idt));
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  std::vector<Ref<IGrfObject>> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(SameGrfIdt(stored[0]->Idt(), idt));
  EXPECT_EQ(QueryInterface<IGrfLine>(stored[0])->GetElementCoords(0), line->GetElementCoords(0));
  EXPECT_EQ(QueryInterface<IGrfLine>(stored[0])->DisplayRec().LineColor, 5);
  EXPECT_EQ(stored[0]->GetAppData("StreetNumber"), "");
  EXPECT_GT(Reg->Gui->Windows.Win->MapRedraws, mapRedraws);

  // The attributes are remembered for the kind, and the next line starts with them.
  EXPECT_EQ(Dyn->ReadInteger("GrfCreationAttribs\\Map", "LastKind", 0), 2);
  Layer->GrfCreation(dbaCreate);
  Ref<TRecEditMode> next = RunningEdit();
  ASSERT_TRUE(next);
  EXPECT_EQ(QueryInterface<IGrfLine>(next->FetchGrfObject())->DisplayRec().LineColor, 5);
  EXPECT_FALSE(SameGrfIdt(next->FetchGrfObject()->Idt(), idt)) << "a new number";
}

TEST_F(LayerCreation, ARefusedOrFailingRecordLeavesNoObjectAndClosesTheActionAndTheWork) {
  struct TCase {
    const char* Name;
    std::function<void(TCreationApp&)> Arrange;
    bool Throws;
    std::vector<std::string> Boxes;
  };
  const TCase cases[] = {
      {"refused",
       [](TCreationApp& A) {
         A.AdminAnswer = false;
         A.AdminText = "Záznam nelze založit";
       },
       false,
       {"W: Záznam nelze založit"}},
      {"an exception of the application", [](TCreationApp& A) { A.Throw = true; }, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->AdminAnswer = true;
    App->Throw = false;
    Boxes.clear();
    Archive->Steps.clear();
    c.Arrange(*App);
    Ref<TRecEditMode> mode = StartLine({GY0, GX0});
    ASSERT_TRUE(mode);
    App->Log.clear();
    if (c.Throws)
      EXPECT_THROW(Finish(mode, true), Exception);
    else
      Finish(mode, true);
    EXPECT_EQ(Boxes, c.Boxes);
    ASSERT_EQ(App->Log.size(), 3u);
    EXPECT_EQ(App->Log.front(), "begin 1");
    EXPECT_EQ(App->Log.back(), "end 1");
    EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba objektu"});
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Layer->WorkCount(), 0) << "the work entry of the record is gone";
  }
}

TEST_F(LayerCreation, ANewObjectThatCannotBeWrittenIsAnErrorAndTheRecordOfTheApplicationStays) {
  AdminAction = dbaCreate;
  Ref<TRecEditMode> mode = StartLine({GY0, GX0});
  ASSERT_TRUE(mode);
  const TGrfIdt idt = mode->FetchGrfObject()->Idt();
  // Meanwhile another client stored an object under the same identity.
  Ref<TObjLine> other = MakeRef<TObjLine>();
  other->SetElementCount(1);
  other->SetElementCoords(0, {TMapCoordF{GY0 + 50, GX0}, TMapCoordF{GY0 + 55, GX0 + 3}});
  other->SetIdt(idt);
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f && f->ObjectInsert(other, true));
  }
  App->Log.clear();
  Archive->Steps.clear();
  Finish(mode, true);
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string head = "E: objekt " + std::to_string(idt.Number) + " nelze zapsat. (";
  EXPECT_EQ(Boxes[0].rfind(head, 0), 0u) << Boxes[0];
  EXPECT_GT(Boxes[0].size(), head.size() + 1) << "the table's reason";
  EXPECT_EQ(Boxes[0].back(), ')');
  // The application's action is closed and nothing follows the failed write.
  ASSERT_EQ(App->Log.size(), 3u);
  EXPECT_EQ(App->Log.back(), "end 1");
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"tvorba objektu"});
  EXPECT_EQ(Records(RecordOf(idt, dbaCreate)), 1);
  std::vector<Ref<IGrfObject>> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0]->SameObject(other)) << "the other client's object is left as it was";
  EXPECT_EQ(Layer->WorkCount(), 0);
}

// --- the write of an edited object ----------------------------------------------------------------

TEST_F(LayerCreation, AnEditedObjectIsWrittenOrReadBackAndItsLockGoesOnEveryWay) {
  // One stored line, locked by the edit as the editing command locks it.
  const TGrfIdt idt = TGrfIdt::Make(2, 1, 0, 7);
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{GY0, GX0}, TMapCoordF{GY0 + 5, GX0 + 3}});
    l->SetIdt(idt);
    ASSERT_TRUE(f->ObjectInsert(l, true));
  }
  struct TCase {
    const char* Name;
    bool Ok;
    std::function<void(TCreationApp&)> Arrange;
    bool Moved;  // the file holds the moved object afterwards
    std::vector<std::string> Boxes;
    bool After;  // AfterDatabaseUpdate called
    bool Throws = false;
  };
  const TCase cases[] = {
      {"moved and accepted", true, nullptr, true, {}, true},
      {"accepted with a word of the application",
       true,
       [](TCreationApp& A) { A.AdminText = "Výměra přepočtena"; },
       true,
       {"I: Výměra přepočtena"},
       true},
      {"refused by the application",
       true,
       [](TCreationApp& A) {
         A.AdminAnswer = false;
         A.AdminText = "Změna není povolena";
       },
       false,
       {"W: Změna není povolena"},
       false},
      {"cancelled in the mode", false, nullptr, false, {}, false},
      {"an exception of the application", true, [](TCreationApp& A) { A.Throw = true; }, false, {}, false, true},
  };
  double shift = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->AdminAnswer = true;
    App->Throw = false;
    App->AdminText.clear();
    App->Log.clear();
    Boxes.clear();
    Archive->Steps.clear();
    Archive->Entries.clear();
    Dyn->WriteInteger("GrfCreationAttribs\\Map", "LastKind", 0);
    if (c.Arrange) c.Arrange(*App);
    std::vector<Ref<IGrfObject>> before = Stored();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(Tools->Locks->Acquire("DATA", "Park", idt, "editace grafiky", false)) << Tools->Locks->LastMsg();
    Ref<IGrfObject> edited = QueryInterface<IGrfObject>(before[0]->Duplicate());
    edited->SetLayerType(ltGrf);
    edited->SetTable(TJivFullName::Make("DATA", "Park", ""));
    shift += 10;
    Ref<IGrfLine> line = QueryInterface<IGrfLine>(edited);
    line->SetElementCoords(0, {TMapCoordF{GY0 + shift, GX0}, TMapCoordF{GY0 + shift + 5, GX0 + 3}});
    if (c.Throws)
      EXPECT_THROW(Layer->DatabaseUpdate(dbaGrfEdit, c.Ok, edited), Exception);
    else
      Layer->DatabaseUpdate(dbaGrfEdit, c.Ok, edited);
    EXPECT_EQ(Boxes, c.Boxes);
    EXPECT_EQ(Archive->Steps, std::vector<std::string>{"editace grafiky objektu"});
    EXPECT_EQ(LockOf(idt), ltUnlocked);
    std::vector<Ref<IGrfObject>> after = Stored();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->SameObject(edited), c.Moved);
    EXPECT_EQ(after[0]->SameObject(before[0]), !c.Moved);
    EXPECT_EQ(Archive->Entries.size(), c.Moved ? 1u : 0u);
    const std::string text = GrfIdtText(idt);
    std::vector<std::string> log = {"begin 6"};
    if (c.Ok) log.push_back("admin 6 work 0 " + GrfIdtText(TGrfIdt{}) + " street ");
    log.push_back("end 6");
    if (c.After) log.push_back("after update 6 " + text);
    EXPECT_EQ(App->Log, log);
    // An accepted edit remembers the attributes as a creation does.
    EXPECT_EQ(Dyn->ReadInteger("GrfCreationAttribs\\Map", "LastKind", 0), c.Ok ? 2 : 0);
  }
}

// The object went from the file while it was edited: neither the write nor the reading back can
// succeed, and the edit's lock must not outlive the edit.
TEST_F(LayerCreation, WhenTheEditedObjectCannotBeWrittenOrReadBackItsLockStillGoes) {
  struct TCase {
    const char* Name;
    bool Ok;
    std::string Head;  // of the one error box
  };
  const TCase cases[] = {
      {"accepted", true, "E: objekt 8 nelze přepsat. ("},
      {"cancelled", false, "E: "},
  };
  const TGrfIdt idt = TGrfIdt::Make(2, 1, 0, 8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    App->Log.clear();
    Archive->Steps.clear();
    ASSERT_TRUE(Tools->Locks->Acquire("DATA", "Park", idt, "editace grafiky", false)) << Tools->Locks->LastMsg();
    Ref<TObjLine> gone = MakeRef<TObjLine>();
    gone->SetElementCount(1);
    gone->SetElementCoords(0, {TMapCoordF{GY0, GX0}, TMapCoordF{GY0 + 5, GX0 + 3}});
    gone->SetIdt(idt);
    gone->SetLayerType(ltGrf);
    gone->SetTable(TJivFullName::Make("DATA", "Park", ""));
    Layer->DatabaseUpdate(dbaGrfEdit, c.Ok, gone);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind(c.Head, 0), 0u) << Boxes[0];
    EXPECT_GT(Boxes[0].size(), c.Head.size()) << "the reason";
    EXPECT_EQ(LockOf(idt), ltUnlocked);
    EXPECT_EQ(App->Log.back(), "end 6");
    EXPECT_TRUE(Stored().empty());
  }
}

TEST_F(LayerCreation, AnObjectOfAFileThatIsNotAttachedIsNeitherWrittenNorUnlocked) {
  Ref<IGrfObject> stray = MakeRef<TObjLine>();
  stray->SetIdt(TGrfIdt::Make(2, 1, 0, 3));
  stray->SetTable(TJivFullName::Make("DATA", "Cizi", ""));
  ASSERT_TRUE(Tools->Locks->Acquire("DATA", "Park", stray->Idt(), "editace grafiky", false));
  Layer->DatabaseUpdate(dbaGrfEdit, true, stray);
  EXPECT_EQ(Boxes,
            std::vector<std::string>{"E: objekt 3 nelze uložit. Soubor Cizi není v tabulce připojených souborů!"});
  EXPECT_TRUE(App->Log.empty());
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_EQ(LockOf(stray->Idt()), ltTemporary);
  EXPECT_TRUE(Tools->Locks->Release("DATA", "Park", stray->Idt()));
}

}  // namespace
}  // namespace korvi::creationtest
