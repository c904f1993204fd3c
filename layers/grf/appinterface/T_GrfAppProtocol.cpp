// The action protocol: whether an action may start now (AcceptAction, its ordered tests each with
// its own Czech reason), whether an object may take part (AcceptObject) and be stored
// (AcceptChanges), the area-of-influence test, how built-in actions start and how new objects
// get their numbers.
#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/R_PresetCaption.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"

namespace korvi {

namespace {

int KindCount(TDroKinds Kinds) {
  int N = 0;
  for (int K = 0; K < 16; ++K) N += KindIn(Kinds, K) ? 1 : 0;
  return N;
}

std::string ActionKindNames(TDroKinds Kinds) {
  std::string R;
  for (int K = 1; K <= 9; ++K)
    if (KindIn(Kinds, K)) R += (R.empty() ? "" : ", ") + DroKindName(K);
  return R;
}

}  // namespace

std::string TGrfAppInterface::WorkLevelName(std::uint16_t Level) {
  Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
  Ref<INVLevels> Levels = Layer ? Layer->WorkLevelObj() : nullptr;
  if (Levels) return Levels->GetLevelShortName(Level, "???", true);
  return std::to_string(Level) + " ???";
}

bool TGrfAppInterface::PrepareAction(TDBAction Action, std::string& LogText) {
  LogText.clear();
  return AcceptAction(Action, LogText);
}

bool TGrfAppInterface::AcceptAction(TDBAction Action, std::string& LogText) {
  LogText.clear();
  auto Refuse = [&LogText](std::string Text) {
    LogText = std::move(Text);
    return false;
  };
  const TDbActionRec& Def = DbActionDef(Action);
  const std::string Caption = Def.Caption;
  const bool ReadWrite = Def.FileAcces == dafReadWrite;

  if (!FEnv || FEnv->MapWindowCount() <= 0) return Refuse("Není k dispozici mapové okno!");
  if (TestGlobalFlag(gfProcessRunning)) return Refuse("Právě probíhá kreslení nebo identifikace!");
  if ((FEnv->RunningModes() & BusyOperatingModes()) != 0 && !(FEnv->ActiveMode() == omIdent && !ReadWrite))
    return Refuse("Akci  <b>" + Caption + "</b> nelze zahájit v tomto operačním módu!");
  if (!ActionExists(Action)) return Refuse("Akce <b>" + Caption + "</b> není v této aplikaci podporována!");
  if (!HasActionRight(Action)) return Refuse("Akce <b>" + Caption + "</b> není povolena v právech uživatele!");

  Ref<ILayerGrfApp> Layer = FEnv->LayerGrf();
  if (!Layer || !Layer->IsWorkFile()) return Refuse("Není zvolen pracovní soubor!");
  const int Count = Layer->WorkCount();
  switch (Def.CountTest) {
    case dacMaxOne:
      if (Count > 1) return Refuse("Může být vybrán maximálně jeden objekt!");
      break;
    case dacOne:
      if (Count != 1) return Refuse("Musí být vybrán právě jeden objekt!");
      break;
    case dacMore:
      if (Count < 1) return Refuse("Musí být vybrán jeden nebo více objektů!");
      break;
    case dacMoreThanOne:
      if (Count < 2) return Refuse("Musí být vybrán více objektů než jeden!");
      break;
    case dacNone: break;
  }

  Ref<IGrfFileCfg> FileCfg = Layer->WorkFileCfg();
  const std::vector<std::uint16_t> WorkLevels = Layer->WorkLevels();
  std::vector<std::uint16_t> Levels;
  switch (Def.LevelTest) {
    case dalActive:
      if (FileCfg) Levels.push_back(FileCfg->ActiveLevel());
      break;
    case dalWork: Levels = WorkLevels; break;
    case dalAll:
      if (Ref<INVLevels> L = Layer->WorkLevelObj()) Levels = L->AllLevels();
      break;
    case dalNone: break;
  }
  if (Def.LevelTest != dalNone) {
    bool Any = false;
    for (std::uint16_t L : Levels)
      if (GetLevel(L).PermitActions.test(Action)) {
        Any = true;
        break;
      }
    if (!Any) {
      const std::string Where = Levels.size() == 1
                                    ? "ve vrtvě <b>" + WorkLevelName(Levels[0]) + "</b>"
                                    : std::string("v žádné z ") + (Def.LevelTest == dalWork ? "vybraných " : "") + "vrstev";
      return Refuse("Akce <b>" + Caption + "</b> není  v aplikaci povolena " + Where + "!");
    }
  }
  if (Def.LevelCountTest == dalcOneLevel && WorkLevels.size() != 1)
    return Refuse("Vybrané objekty musí být v jedné vrstvě!");
  const TDroKinds WorkKinds = Layer->WorkKinds();
  if (WorkKinds != 0 && Def.Kinds != 0 && (WorkKinds & Def.Kinds) == 0)
    return Refuse("Musí být vybrán objekt druhu <b>" + ActionKindNames(Def.Kinds) + "</b>");
  if (Def.KindCountTest == dakcOneKind && KindCount(WorkKinds) != 1)
    return Refuse("Vybrané objekty musí být jediného druhu!");

  const std::string Table = Layer->WorkTableName();
  if (ReadWrite) {
    if (!Layer->WorkFileIsActive()) return Refuse("Soubor <b>" + Table + "</b> musí být aktivní!");
    auto LevelRefusal = [&](std::uint16_t L) {
      return "V souboru <b>" + Table + "</b> " + "nemáte ve vrstvě <b>" + WorkLevelName(L) + "</b> " +
             "povolenu akci <b>" + Caption + "</b>";
    };
    std::string Text;
    switch (Def.LevelTest) {
      case dalActive: {
        const std::uint16_t L = FileCfg ? FileCfg->ActiveLevel() : 0;
        if (L == 0) return Refuse("Aktivní vrstva není vybrána!");
        if (!GetLevel(L).PermitActions.test(Action) || !FileAccessAction(Table, L, Action, Text))
          return Refuse(LevelRefusal(L));
        break;
      }
      case dalWork: {
        bool Any = false;
        for (std::uint16_t L : Levels)
          if (GetLevel(L).PermitActions.test(Action) && FileAccessAction(Table, L, Action, Text)) {
            Any = true;
            break;
          }
        if (!Any) {
          if (Levels.size() == 1) return Refuse(LevelRefusal(Levels[0]));
          return Refuse("V souboru <b>" + Table + "</b> " + "nemáte v žádné z vybraných vrstev povolenu akci <b>" +
                        Caption + "</b>");
        }
        break;
      }
      case dalAll:
        if (!FileAccessAnyAction(Table, Action, Text))
          return Refuse("V souboru <b>" + Table + "</b> nemáte v žádné z vrstev povolenu akci <b>" + Caption +
                        "</b>");
        break;
      case dalNone: break;
    }
    const std::string Db = Layer->WorkDatabaseName();
    auto Sync = [&](const std::string& T) { return FEnv->SyncTableAccess(Db, T, false, LogText); };
    auto LevelDbTable = [&](std::uint16_t L, std::string& Out) {
      const int D = L != 0 ? GetPrimaryDatabaseIndex(L) : -1;
      if (D < 0) return false;
      Out = Table + FDatabases[static_cast<std::size_t>(D)].SuffixName;
      return true;
    };
    std::string DbTable;
    switch (Action) {
      case dbaCreate:
      case dbaGrfPaste:
        if (!Sync(Table)) return false;
        if (LevelDbTable(FileCfg ? FileCfg->ActiveLevel() : 0, DbTable) && !Sync(DbTable)) return false;
        break;
      case dbaDbEdit:
        if (LevelDbTable(Layer->WorkFirstIdt().Level, DbTable) && !Sync(DbTable)) return false;
        break;
      case dbaDocumentsEdit:
        if (!Sync(Table + "_Doc")) return false;
        break;
      default:
        if (!Sync(Table)) return false;
        break;
    }
  }

  switch (Action) {
    case dbaAppPaste:
      if (!FEnv->ClipboardHasFormat(Layer->ClipFormat())) return Refuse("Schránka je prázdná!");
      break;
    case dbaGrfPaste:
      if (!FEnv->ClipboardHasGrfObjects()) return Refuse("Schránka je prázdná!");
      break;
    case dbaExternalDbShow:
      if (Layer->ExternalDbCount(Table, Layer->WorkFirstIdt()) <= 0)
        return Refuse("Objekt nemá připojené žádné externí databáze!");
      break;
    case dbaDocumentsShow:
      if (!Layer->WorkAnyDocumelnt()) return Refuse("Objekt nemá připojené žádné dokumenty!");
      break;
    case dbaLock:
      if (Count == 1 &&
          FEnv->LockState(Layer->WorkDatabaseName(), Table, Layer->WorkFirstIdt()) == LockStatePermanent)
        return Refuse("Objekt je již zamčen!");
      break;
    case dbaUnlock:
      if (Count == 1 &&
          FEnv->LockState(Layer->WorkDatabaseName(), Table, Layer->WorkFirstIdt()) != LockStatePermanent)
        return Refuse("Objekt není zamčen!");
      break;
    default: break;
  }
  LogText.clear();
  return true;
}

bool TGrfAppInterface::AcceptObject(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) {
  LogText.clear();
  if (!Obj) return false;
  const TDbActionRec& Def = DbActionDef(Action);
  // The object's name and the action's caption go only into a refusal: a move asks this for every
  // selected object, and building the name of each one it accepts cost a quarter of the call.
  const auto Name = [&] { return ObjectName(Obj); };
  const std::string& Caption = Def.Caption;
  if (!ActionExists(Action)) {
    LogText = Name() + " akce <b>" + Caption + "</b> není v aplikaci podporována";
    return false;
  }
  if (!GetLevel(Obj->Level()).PermitActions.test(Action)) {
    LogText = Name() + " nemáte povolenu akci <b>" + Caption + "</b> " + "ve vrstvě <b>" + WorkLevelName(Obj->Level()) +
              "</b>";
    return false;
  }
  if (!HasActionRight(Action)) {
    LogText = Name() + " akce <b>" + Caption + "</b> není povolena v právech uživatele";
    return false;
  }
  if (Def.Kinds != 0 && !KindIn(Def.Kinds, Obj->Kind())) {
    LogText = Name() + " akce <b>" + Caption + "</b> " + " nelze vykonat pro druh <b>" + DroKindName(Obj->Kind()) + "</b>";
    return false;
  }
  if (Def.FileAcces == dafReadWrite) {
    Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
    const std::string Table = Layer ? Layer->WorkTableName() : std::string();
    std::string Text;
    if (!FileAccessAction(Table, Obj->Level(), Action, Text)) {
      LogText = Name() + " " + Text;
      return false;
    }
    if (!SectorCheck(Obj, LogText)) return false;
  }
  return true;
}

bool TGrfAppInterface::AcceptChanges(TDBAction, const Ref<IGrfObject>& Obj, std::string& LogText) {
  LogText.clear();
  if (!Obj) return false;
  if (KindIn(GetLevel(Obj->Level()).Kinds, Obj->Kind())) return SectorCheck(Obj, LogText);
  LogText = ObjectName(Obj) + " je nepovoleného druhu <b>" + DroKindName(Obj->Kind()) + "</b> " + "ve vrstvě <b>" +
            WorkLevelName(Obj->Level()) + "</b>";
  return false;
}

bool TGrfAppInterface::SectorCheck(const Ref<IGrfObject>& Obj, std::string& LogText) {
  if (!ModuleEnabled(amSectorRights) || !FEnv || !FEnv->SectorLayerExists() || !Obj) return true;
  const TMapCoordF P = Obj->Origin();
  if (std::abs(P.X) < 0.0001 && std::abs(P.Y) < 0.0001) return true;
  std::string Area;
  bool Right = true;
  if (!FEnv->SectorLocate(P, Area, Right) || Right) return true;
  LogText = ObjectName(Obj) + " se nalézá v zakázané oblasti vlivu " + Area + "!";
  return false;
}

void TGrfAppInterface::ActionObjectsSort(const Ref<IMapObjects>& Objects) {
  if (Objects) Objects->Sort();
}

void TGrfAppInterface::ActionExecute(TDBAction Action) {
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  if (!L) return;
  switch (Action) {
    case dbaCreate: L->GrfCreation(dbaCreate); break;
    case dbaAutoCreate: L->AutoCreation(); break;
    case dbaCreateByStn: L->CreationByStn(); break;
    case dbaDropper: L->Dropper(); break;
    case dbaGrfEdit: L->GrfEditation(); break;
    case dbaEquidistant: L->Equidistant(); break;
    case dbaDuplicate: L->Duplicate(); break;
    case dbaTran: L->Transformation(); break;
    case dbaAlign: L->Align(); break;
    case dbaPlaceLabel: L->PlaceLabel(); break;
    case dbaStnConnect: L->StnConnect(); break;
    case dbaAdrConnect: L->AdrConnect(); break;
    case dbaRdnConnect: L->RdnConnect(); break;
    case dbaLgtConnect: L->LgtConnect(); break;
    case dbaCut: L->Cut(); break;
    case dbaCopy: L->Copy(); break;
    case dbaAppPaste: L->AppPaste(); break;
    case dbaGrfPaste: L->GrfPaste(); break;
    case dbaDelete: L->Delete(); break;
    case dbaGroup: L->Group(); break;
    case dbaUngroup: L->Ungroup(); break;
    case dbaConvert: L->Convert(); break;
    case dbaReduce: L->Reduce(); break;
    case dbaArchive: L->Archive(); break;
    case dbaInfo: L->Info(); break;
    case dbaDbShow: L->DbShow(); break;
    case dbaDbHistory: L->DbHistory(); break;
    case dbaDbEdit: L->DbEditation(); break;
    case dbaDbUpdate: L->DbUpdate(); break;
    case dbaDocumentsShow: L->DocumentsShow(); break;
    case dbaDocumentsEdit: L->DocumentsEdit(); break;
    case dbaSituation: L->Situation(); break;
    case dbaLock: L->Lock(); break;
    case dbaUnlock: L->Unlock(); break;
    case dbaLots:
    case dbaListLots:
    case dbaShowWCEWorking:
    case dbaEditWCEWorking:
    case dbaShowWCECapital:
    case dbaEditWCECapital:
    case dbaShowPE:
    case dbaEditPE:
    case dbaShowREM:
    case dbaEditREM: FEnv->ModuleActionExecute(Action); break;
    default: break;  // the application's own actions are its override's
  }
}

Ref<IGrfObject> TGrfAppInterface::ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) {
  Ref<IMapObject> M = CreateMapObjectByKind(Kind);
  Ref<IGrfObject> Obj(dynamic_cast<IGrfObject*>(M.get()));
  if (!Obj) return nullptr;
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  Obj->SetLayerType(ltGrf);
  if (L) Obj->SetTable(L->WorkTable());
  Obj->SetLevel(Level);
  TGrfAttrs Attrs;
  if (FEnv && FEnv->CreationAttributes("GrfCreationAttribs\\Map\\" + DroKindName(Kind), Attrs)) Obj->SetAttributes(Attrs);
  Obj->SetLabels({});
  if (Action == dbaPresetCreate && FEnv)
    Obj->SetAppData("PresetCreation",
                    PresetCaptionFromText(FEnv->SessionValue("GrfCreationAttribs\\Map", "LastPresetCaption")));
  if (GetLevelExists(Level) && L && L->AppCfg()) Obj->SetStyle(L->AppCfg()->ActiveStyleTheme(), GetLevel(Level).Style);
  return Obj;
}

bool TGrfAppInterface::MakeNewIdt(TDBAction, const Ref<IGrfObject>& Obj, std::string& LogText) {
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  Ref<IGrfFile> File;
  // Without a work file there is nothing to number the object in: a refusal, not a crash.
  if (!Obj || !L || !L->WorkFile(true, File) || !File) {
    LogText = "Není zvolen pracovní soubor!";
    return false;
  }
  const std::int32_t N = File->UniqueIdtNumber(Obj->Idt(), LogText);
  Obj->SetNumber(N);
  return N != 0;
}

}  // namespace korvi
