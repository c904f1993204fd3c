#pragma once
// Doubles of the vector layer, the framework and the application-server client for the tests of
// the application interface, and an application class that collects its error boxes.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/SysUtils.h"

namespace korvi::apptest {

class TAscDouble : public virtual IAsc, public virtual TInterfacedObject {
public:
  std::set<int> Modules;
  std::map<int, std::function<void()>> Handlers;
  int SetReceiveCalls = 0;
  std::uint32_t AppOwner() override { return 1; }
  std::string AppName() override { return "Zelen"; }
  std::string CfgDbName() override { return "cfgdb"; }
  TDateTime ServerTime() override { return 46000; }
  std::string GetDbProxy(TAscLayerType) override { return "grfdb"; }
  std::string GetAppModuleProxy(int) override { return "grfdb"; }
  bool GetEnabledModule(int Module) override { return Modules.count(Module) > 0; }
  TMapRectF WorkingRect() override { return {}; }
  void SetReceiveMessage(int MsgKind, std::function<void()> Handler) override {
    ++SetReceiveCalls;
    if (Handler)
      Handlers[MsgKind] = std::move(Handler);
    else
      Handlers.erase(MsgKind);
  }
  // A server message of a kind arrives.
  void Deliver(int MsgKind) {
    if (auto It = Handlers.find(MsgKind); It != Handlers.end()) It->second();
  }
};

// A file's configuration whose active level a test sets directly.
class TFileCfgDouble : public TGrfFileCfg {
public:
  TFileCfgDouble() : TGrfFileCfg(ltGrf, "", "PARK", "", "", "", "") {}
  std::uint16_t Level = 0;
  std::uint16_t ActiveLevel() override { return Level; }
};

class TLayerCfgDouble : public virtual ILayerGrfCfgApp, public virtual TInterfacedObject {
public:
  std::vector<std::string> Calls;
  std::map<std::string, std::string> Passwords;
  std::int32_t ActiveStyleTheme() override { return 1; }
  std::int32_t ActiveLabelTheme() override { return 0; }
  void GetDrawCfg(const std::string&, const TJivFullName&, int, TGrfDrawCfg&) override {}
  std::string FilePassword(const std::string& TableName) override {
    auto It = Passwords.find(TableName);
    return It == Passwords.end() ? "" : It->second;
  }
  void UpdateActiveLevel() override { Calls.push_back("UpdateActiveLevel"); }
  void UpdateActiveStyleTheme() override { Calls.push_back("UpdateActiveStyleTheme"); }
  void UpdateActiveLabelTheme() override { Calls.push_back("UpdateActiveLabelTheme"); }
};

// The vector layer with a work selection the test sets; the object actions record their names.
class TLayerDouble : public virtual ILayerGrfApp, public virtual TInterfacedObject {
public:
  Ref<TLayerCfgDouble> CfgD = MakeRef<TLayerCfgDouble>();
  Ref<TFileCfgDouble> FileCfg = MakeRef<TFileCfgDouble>();
  Ref<TObjLevels> Levels = MakeRef<TObjLevels>();
  bool HasWorkFile = true;
  bool WorkActive = true;
  int Count = 1;
  TGrfIdt FirstIdt = TGrfIdt::Make(1, 5, 0, 1);
  TDroKinds Kinds = 0;
  std::vector<std::uint16_t> Levs{5};
  bool AnyDocument = true;
  int ExternalDbs = 1;
  std::vector<std::string> Actions;
  Ref<IGrfFile> File;

  std::string ObjectName(const Ref<IGrfObject>&) override { return ""; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  Ref<ILayerGrfCfg> Cfg() override { return CfgD; }
  Ref<IGrfAppInterface> App() override { return nullptr; }
  Ref<ILayerGrfCfgApp> AppCfg() override { return CfgD; }
  bool IsActiveFile() override { return HasWorkFile; }
  std::string ActiveDatabaseName() override { return "grfdb"; }
  std::string ActiveTableName() override { return "PARK"; }
  std::string ActivePassword() override { return ""; }
  bool ActiveFile(bool, Ref<IGrfFile>& F) override { F = File; return F != nullptr; }
  bool WorkFile(bool, Ref<IGrfFile>& F) override { F = File; return F != nullptr; }
  bool StylesFile(bool, Ref<IGrfFile>& F) override { F = File; return F != nullptr; }
  bool IsWorkFile() override { return HasWorkFile; }
  std::string WorkDb = "grfdb";
  std::string WorkDatabaseName() override { return WorkDb; }
  std::string WorkTableName() override { return "PARK"; }
  std::string WorkPassword() override { return ""; }
  TJivFullName WorkTable() override { return TJivFullName::Make("grfdb", "PARK", ""); }
  int WorkCount() override { return Count; }
  TGrfIdt WorkFirstIdt() override { return FirstIdt; }
  TDroKinds WorkKinds() override { return Kinds; }
  std::vector<std::uint16_t> WorkLevels() override { return Levs; }
  bool WorkFileIsActive() override { return WorkActive; }
  Ref<IGrfFileCfg> WorkFileCfg() override { return FileCfg; }
  Ref<INVLevels> WorkLevelObj() override { return HasWorkFile ? Ref<INVLevels>(Levels) : nullptr; }
  bool WorkAnyDocumelnt() override { return AnyDocument; }
  int ExternalDbCount(const std::string&, const TGrfIdt&) override { return ExternalDbs; }
  std::string ClipFormat() override { return "Qeld application Zelen"; }
  void DatabaseCreation(TDBAction, bool, const Ref<IGrfObject>&) override { Actions.push_back("DatabaseCreation"); }
  void DatabaseUpdate(TDBAction, bool, const Ref<IGrfObject>&) override { Actions.push_back("DatabaseUpdate"); }
#define KORVI_LAYER_ACTION(N) \
  void N() override { Actions.push_back(#N); }
  void GrfCreation(TDBAction) override { Actions.push_back("GrfCreation"); }
  KORVI_LAYER_ACTION(AutoCreation)
  KORVI_LAYER_ACTION(CreationByStn)
  KORVI_LAYER_ACTION(Dropper)
  KORVI_LAYER_ACTION(GrfEditation)
  KORVI_LAYER_ACTION(Equidistant)
  KORVI_LAYER_ACTION(Duplicate)
  KORVI_LAYER_ACTION(Transformation)
  KORVI_LAYER_ACTION(Align)
  KORVI_LAYER_ACTION(PlaceLabel)
  KORVI_LAYER_ACTION(StnConnect)
  KORVI_LAYER_ACTION(AdrConnect)
  KORVI_LAYER_ACTION(RdnConnect)
  KORVI_LAYER_ACTION(LgtConnect)
  KORVI_LAYER_ACTION(Cut)
  KORVI_LAYER_ACTION(Copy)
  KORVI_LAYER_ACTION(AppPaste)
  KORVI_LAYER_ACTION(GrfPaste)
  KORVI_LAYER_ACTION(Delete)
  KORVI_LAYER_ACTION(Group)
  KORVI_LAYER_ACTION(Ungroup)
  KORVI_LAYER_ACTION(Convert)
  KORVI_LAYER_ACTION(Reduce)
  KORVI_LAYER_ACTION(Archive)
  KORVI_LAYER_ACTION(Info)
  KORVI_LAYER_ACTION(DbShow)
  KORVI_LAYER_ACTION(DbHistory)
  KORVI_LAYER_ACTION(DbEditation)
  KORVI_LAYER_ACTION(DbUpdate)
  KORVI_LAYER_ACTION(DocumentsShow)
  KORVI_LAYER_ACTION(DocumentsEdit)
  KORVI_LAYER_ACTION(Situation)
  KORVI_LAYER_ACTION(Lock)
  KORVI_LAYER_ACTION(Unlock)
#undef KORVI_LAYER_ACTION
};

// Code books held as (book, parent, code, text) items in their stored order.
class TCodeBooksDouble : public virtual ICodeBookMgr, public virtual TInterfacedObject {
public:
  struct TItem {
    std::string Book;
    std::int64_t Parent = 0;
    std::int64_t Code = 0;
    std::string Text;
  };
  std::vector<TItem> Items;
  std::map<std::string, std::string> Captions;

  std::vector<const TItem*> Of(const std::string& Book, std::int64_t Parent, bool AnyParent) const {
    std::vector<const TItem*> R;
    for (const auto& I : Items)
      if (SameText(I.Book, Book) && (AnyParent || I.Parent == Parent)) R.push_back(&I);
    return R;
  }
  const TItem* Find(const std::string& Book, std::int64_t Code) const {
    for (const auto& I : Items)
      if (SameText(I.Book, Book) && I.Code == Code) return &I;
    return nullptr;
  }
  std::int32_t GetCount(const std::string& B, std::int64_t P) override { return static_cast<std::int32_t>(Of(B, P, false).size()); }
  std::int32_t GetTotalCount(const std::string& B) override { return static_cast<std::int32_t>(Of(B, 0, true).size()); }
  std::string GetTextAtPos(const std::string& B, std::int32_t Pos, std::int64_t P) override {
    auto V = Of(B, P, false);
    return Pos >= 0 && Pos < static_cast<int>(V.size()) ? V[static_cast<std::size_t>(Pos)]->Text : "";
  }
  std::int64_t GetCodeAtPos(const std::string& B, std::int32_t Pos, std::int64_t P) override {
    auto V = Of(B, P, false);
    return Pos >= 0 && Pos < static_cast<int>(V.size()) ? V[static_cast<std::size_t>(Pos)]->Code : 0;
  }
  std::string GetTextAtTotalPos(const std::string& B, std::int32_t Pos) override {
    return Of(B, 0, true).at(static_cast<std::size_t>(Pos))->Text;
  }
  std::int64_t GetCodeAtTotalPos(const std::string& B, std::int32_t Pos) override {
    return Of(B, 0, true).at(static_cast<std::size_t>(Pos))->Code;
  }
  std::int32_t ChildrenCount(const std::string& B, std::int64_t C) override { return C == 0 ? 0 : GetCount(B, C); }
  TCodeArray GetCodesOfSet(const std::string&, std::int64_t) override { return {}; }
  TCodeArray GetCodesOfTextSet(const std::string&, const std::string&) override { return {}; }
  std::string GetText(const std::string& B, std::int64_t C) override {
    const TItem* I = Find(B, C);
    return I ? I->Text : "";
  }
  std::int32_t GetOrder(const std::string&, std::int64_t) override { return 0; }
  std::string GetCodePathText(const std::string& B, const std::string& Sep, std::int64_t C) override {
    std::string R;
    for (const TItem* I = Find(B, C); I; I = I->Parent ? Find(B, I->Parent) : nullptr)
      R = R.empty() ? I->Text : I->Text + Sep + R;
    return R;
  }
  std::int64_t GetCode(const std::string&, const std::string&, std::int64_t D, std::int64_t) override { return D; }
  bool GetCodeExists(const std::string& B, std::int64_t C) override { return Find(B, C) != nullptr; }
  bool GetActive(const std::string&, std::int64_t) override { return true; }
  bool GetIsPicture(const std::string&, std::int64_t) override { return false; }
  std::string GetCodeBookCaption(const std::string& B) override { return Captions.count(B) ? Captions[B] : B; }
  std::string GetCodeBookShortCaption(const std::string& B) override {
    const std::string C = GetCodeBookCaption(B);
    const auto P = C.rfind('\\');
    return P == std::string::npos ? C : C.substr(P + 1);
  }
  std::string GetCodeBookRegisterCaption(const std::string&) override { return ""; }
};

class TEnvDouble : public virtual IGrfAppEnv, public virtual TInterfacedObject {
public:
  Ref<TLayerDouble> Layer = MakeRef<TLayerDouble>();
  Ref<TAscDouble> AscD = MakeRef<TAscDouble>();
  bool HasAsc = true;
  std::set<TLayerType> Layers;
  int MapWindows = 1;
  int GuiKind = 0;
  TOperatingModeTypes Running = 0;
  TOperatingModeType Active = omNone;
  std::uint32_t User = 7;
  std::vector<std::uint32_t> Groups;
  std::map<std::string, bool> Rights;  // a key not listed is granted
  int HasRightCalls = 0;
  TDateTime RightsTime = 1;
  std::map<std::tuple<std::string, std::string, int, int, int>, Ref<IMapObject>> Definitions;
  int DefinitionCalls = 0;
  std::vector<std::string> Updated;
  std::set<std::string> SyncRefused;  // table names
  std::vector<std::string> SyncAsked;
  std::set<std::string> Clipboard;
  bool ClipboardGrf = false;
  int Lock = 0;
  bool SectorLayer = false;
  bool InSector = false;
  std::string SectorName;
  bool SectorRight = true;
  Ref<TCodeBooksDouble> CodeBooksD = MakeRef<TCodeBooksDouble>();
  std::map<std::string, TAppCompanyItems> Companies;
  std::vector<TDBAction> ModuleActions;

  Ref<ILayerGrfApp> LayerGrf() override { return Layer; }
  Ref<IAsc> Asc() override { return HasAsc ? Ref<IAsc>(AscD) : nullptr; }
  bool LayerEnabled(TLayerType L) override { return Layers.count(L) > 0; }
  bool SyncTableAccess(const std::string&, const std::string& TableName, bool, std::string& LogText) override {
    SyncAsked.push_back(TableName);
    if (!SyncRefused.count(TableName)) return true;
    LogText = "Tabulka " + TableName + " se synchronizuje";
    return false;
  }
  int MapWindowCount() override { return MapWindows; }
  int GUIKind() override { return GuiKind; }
  TOperatingModeTypes RunningModes() override { return Running; }
  TOperatingModeType ActiveMode() override { return Active; }
  std::uint32_t ActiveUser() override { return User; }
  std::vector<std::uint32_t> UserGroups(std::uint32_t) override { return Groups; }
  bool HasRight(const std::string& KeyPath) override {
    ++HasRightCalls;
    auto It = Rights.find(KeyPath);
    return It == Rights.end() || It->second;
  }
  TDateTime RightsUpdateTime() override { return RightsTime; }
  Ref<IMapObject> Definition(TLayerType, const TJivFullName& T, std::uint8_t Kind, std::int32_t Specif,
                             std::int32_t Number) override {
    ++DefinitionCalls;
    auto It = Definitions.find({T.DatabaseName, T.TableName, Kind, Specif, Number});
    return It == Definitions.end() ? nullptr : It->second;
  }
  void Put(const std::string& Db, const std::string& Table, std::uint8_t Kind, std::int32_t Specif, std::int32_t Number,
           Ref<IMapObject> Obj) {
    Definitions[{Db, Table, Kind, Specif, Number}] = std::move(Obj);
  }
  void UpdateDefinition(const std::string& Db, const std::string& Table, std::uint8_t Kind, std::int32_t,
                        std::int32_t) override {
    Updated.push_back(Db + "/" + Table + "/" + std::to_string(Kind));
  }
  bool ClipboardHasFormat(const std::string& F) override { return Clipboard.count(F) > 0; }
  bool ClipboardHasGrfObjects() override { return ClipboardGrf; }
  int LockState(const std::string&, const std::string&, const TGrfIdt&) override { return Lock; }
  bool SectorLayerExists() override { return SectorLayer; }
  bool SectorLocate(const TMapCoordF&, std::string& AreaName, bool& HasRight) override {
    AreaName = SectorName;
    HasRight = SectorRight;
    return InSector;
  }
  Ref<ICodeBookMgr> CodeBookMgr;  // the generators' manager when set, else the double
  Ref<ICodeBookMgr> CodeBooks() override { return CodeBookMgr ? CodeBookMgr : Ref<ICodeBookMgr>(CodeBooksD); }
  Ref<ICodeBookTableMgr> CodeBookTableD;
  Ref<ICodeBookTableMgr> CodeBookTable() override { return CodeBookTableD; }
  TAppCompanyItems ReadCompanies(const std::string& Name) override {
    auto It = Companies.find(Name);
    return It == Companies.end() ? TAppCompanyItems{} : It->second;
  }
  Ref<IArchiveMgr> ArchiveD;
  Ref<IArchiveMgr> Archive() override { return ArchiveD; }
  void ModuleActionExecute(TDBAction Action) override { ModuleActions.push_back(Action); }
  std::map<std::string, TGrfAttrs> Attributes;
  std::map<std::string, std::string> Session;  // "section|name" → value
  bool CreationAttributes(const std::string& Section, TGrfAttrs& Attrs) override {
    auto It = Attributes.find(Section);
    if (It == Attributes.end()) return false;
    Attrs = It->second;
    return true;
  }
  std::string SessionValue(const std::string& Section, const std::string& Name) override {
    auto It = Session.find(Section + "|" + Name);
    return It == Session.end() ? "" : It->second;
  }
  int LevelsChanged = 0;
  void ActiveLevelsChanged() override { ++LevelsChanged; }
  std::vector<bool> ThemeChanges;  // false: style themes, true: label themes
  void ThemesChanged(bool Labels) override { ThemeChanges.push_back(Labels); }
};

// The application's class as a test sees it: error boxes are collected, not shown.
class TTestApp : public TGrfAppInterface {
public:
  explicit TTestApp(Ref<IGrfAppEnv> Env) : TGrfAppInterface(std::move(Env)) {}
  std::vector<std::string> Boxes;
  std::vector<std::string> Warnings;
  std::vector<std::string> OpenErrors;
  std::vector<std::string> Questions;
  bool Answer = true;
  int SectionDialogs = 0;
  std::vector<bool> Ticks;  // the user's ticks; empty: the dialog is cancelled
  using TGrfAppInterface::UpdateActiveFileLevels;

protected:
  void ErrorBox(const std::string& Text) override { Boxes.push_back(Text); }
  void WarningBox(const std::string& Text) override { Warnings.push_back(Text); }
  void OpenErrorBox(const std::string& Database, const std::string& Table, const TJivError&) override {
    OpenErrors.push_back(Database + "/" + Table);
  }
  bool Question(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  bool SelectLevelSections(std::vector<bool>& Ticked) override {
    ++SectionDialogs;
    if (Ticks.empty()) return false;
    Ticked = Ticks;
    return true;
  }
};

// A section "ZEL" and a level record of it.
inline TGrfAppLevelRec Level(std::uint16_t Number, const std::string& Name, TDBActions Permit = DefaultPermitActions(),
                             TDroKinds Kinds = AllDroKinds) {
  TGrfAppLevelRec R;
  R.Section = "ZEL";
  R.Number = Number;
  R.Name = Name;
  R.Kinds = Kinds;
  R.PermitActions = Permit;
  return R;
}

// A fresh application with one section "ZEL" and the built-in action table.
struct TAppFixture {
  Ref<TEnvDouble> Env = MakeRef<TEnvDouble>();
  Ref<TTestApp> App;
  TAppFixture() {
    ResetDbActionDefs();
    App = MakeRef<TTestApp>(Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
  }
  ~TAppFixture() { ResetDbActionDefs(); }
};

}  // namespace korvi::apptest
