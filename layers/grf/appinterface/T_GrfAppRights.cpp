// Object actions: their existence in the application, the user's rights (cached per action
// against the rights manager's update time) and the file-access rules of application files
// (cached per key until the server says the rules changed).
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// What an action needs of the application's configuration besides its definition.
struct TActionNeeds {
  TAppModule Module1 = amNone;
  TAppModule Module2 = amNone;
  TLayerType Layer = ltNone;
};

TActionNeeds NeedsOf(TDBAction A) {
  switch (A) {
    case dbaAutoCreate: return {amAutoCreate};
    case dbaCreateByStn:
    case dbaStnConnect: return {amNone, amNone, ltStn};
    case dbaAdrConnect: return {amNone, amNone, ltAdr};
    case dbaRdnConnect: return {amNone, amNone, ltRdn};
    case dbaLots:
    case dbaListLots: return {amNone, amNone, ltPar};
    case dbaArchive: return {amArchive};
    case dbaDbHistory: return {amDbHistory};
    case dbaDocumentsShow:
    case dbaDocumentsEdit: return {amDocuments};
    case dbaSituation: return {amDocuments, amFastReport};
    case dbaReport: return {amFastReport};
    case dbaAppImport:
    case dbaGrfImport: return {amImportGrf};
    case dbaShpImport: return {amImportShp};
    case dbaDgnImport: return {amImportDgn};
    case dbaLock:
    case dbaUnlock: return {amLocks};
    case dbaShowWCEWorking:
    case dbaEditWCEWorking:
    case dbaShowWCECapital:
    case dbaEditWCECapital: return {amWCE};
    case dbaShowPE:
    case dbaEditPE: return {amPE};
    case dbaShowREM:
    case dbaEditREM: return {amREM};
    default: return {};
  }
}

std::string FileAccessKey(const std::string& Kind, const std::string& TableName, std::int64_t Value) {
  return Kind + "\\" + TableName + "\\" + std::to_string(Value);
}

}  // namespace

void TGrfAppInterface::RegisterAction(TDBAction Action, const TDbActionRec& Def) { DbActionDef(Action) = Def; }

void TGrfAppInterface::RegisterActions(const std::vector<TDbActionRec>& Defs) {
  if (Defs.size() > static_cast<std::size_t>(DbAppActionCount)) {
    ErrorBox("TGrfAppInterface.RegisterActions: Registrováno příliš mnoho akcí!");
    return;
  }
  for (std::size_t I = 0; I < Defs.size(); ++I) DbActionDef(static_cast<TDBAction>(dbaApp1 + I)) = Defs[I];
}

bool TGrfAppInterface::ActionExists(TDBAction Action) {
  if (DbActionDef(Action).Name.empty()) return false;
  if (FEnv && FEnv->GUIKind() != 0) {
    // A definition's drawing knows only the actions that draw.
    switch (Action) {
      case dbaCreate:
      case dbaDropper:
      case dbaGrfEdit:
      case dbaDuplicate:
      case dbaTran:
      case dbaAlign: break;
      default: return false;
    }
  }
  const TActionNeeds N = NeedsOf(Action);
  if (N.Module1 != amNone && !ModuleEnabled(N.Module1)) return false;
  if (N.Module2 != amNone && !ModuleEnabled(N.Module2)) return false;
  if (N.Layer != ltNone && !(FEnv && FEnv->LayerEnabled(N.Layer))) return false;
  if (DefaultPermitActions().test(Action)) return true;
  for (const auto& L : FLevels)
    if (L.PermitActions.test(Action)) return true;
  return false;
}

bool TGrfAppInterface::HasActionRight(TDBAction Action) {
  if (!FEnv) return false;
  const std::string Key = "Actions\\" + DbActionDef(Action).Name;
  TRightCache& C = FDbActionRightCache[Action];
  const TDateTime Updated = FEnv->RightsUpdateTime();
  if (C.ActionName == Key && C.UpdateTime >= Updated) return C.Value;
  C.Value = FEnv->HasRight(Key);
  C.ActionName = Key;
  C.UpdateTime = Updated;
  return C.Value;
}

bool TGrfAppInterface::GetActionPermited(TDBAction Action) { return ActionExists(Action) && HasActionRight(Action); }

bool TGrfAppInterface::GetActionLevelPermited(TDBAction Action, std::uint16_t Level) {
  return ActionExists(Action) && GetLevel(Level).PermitActions.test(Action) && HasActionRight(Action);
}

bool TGrfAppInterface::GetWCEPermited(TDBAction Action) {
  if (!ModuleEnabled(amWCE) || !FEnv) return false;
  if (Action == dbaDocumentsEdit) return FEnv->HasRight("Brw\\WCE\\Edit");
  if (Action == dbaDocumentsShow) return FEnv->HasRight("Brw\\WCE\\View");
  return false;
}

bool TGrfAppInterface::GetREMPermited(TDBAction Action) {
  if (!ModuleEnabled(amREM) || !FEnv) return false;
  if (Action == dbaDocumentsEdit) return FEnv->HasRight("Brw\\REM\\Edit");
  if (Action == dbaDocumentsShow) return FEnv->HasRight("Brw\\REM\\View");
  return false;
}

void TGrfAppInterface::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  for (int A = 0; A < DbActionCount; ++A) {
    const auto Action = static_cast<TDBAction>(A);
    if (!ActionExists(Action)) continue;
    const TDbActionRec& D = DbActionDef(Action);
    Rights->RegisterRight("Actions\\" + D.Name, "Akce objektu\\" + D.Caption, sgUsers);
  }
}

// --- numbered file-access rights -----------------------------------------------------------

void TGrfAppInterface::RegisterFileAccess(std::int32_t Number, const std::string& Name) {
  if (Number <= 0) {
    ErrorBox("Registrované právo '" + Name + "' pro přístup k souboru musí mít číslo > 0!");
    return;
  }
  for (const auto& F : FFileAccess)
    if (F.Number == Number) {
      ErrorBox("Registrované právo '" + Name + "' pro přístup k souboru je duplicitní!");
      return;
    }
  FFileAccess.push_back(TFileAccessRight{Number, Name});
}

void TGrfAppInterface::RegisteredFileAccesesList(TStringList& List) {
  for (const auto& F : FFileAccess) List.Add(std::to_string(F.Number) + "=" + F.Name);
}

std::string TGrfAppInterface::FileAccessName(std::int32_t Number) {
  for (const auto& F : FFileAccess)
    if (F.Number == Number) return F.Name;
  return "";
}

// --- file-access tests --------------------------------------------------------------------------

bool TGrfAppInterface::FileAccessCached(const std::string& Key, bool& Value) const {
  const auto It = FFileRightCache.find(Key);
  if (It == FFileRightCache.end()) return false;
  Value = It->second;
  return true;
}

bool TGrfAppInterface::FileAccessTest(const std::string& TableName, TFileAccessType Kind, std::int32_t Value,
                                      std::string& LogText) {
  LogText.clear();
  static const char* const KindWords[] = {"action", "tool", "app"};
  TLastFileRight& Last = FLastFileRight;
  const bool Again = Last.Valid && Last.Kind == Kind && Last.Value == Value && Last.TableName == TableName;
  const std::string Key = Again ? std::string() : FileAccessKey(KindWords[Kind], TableName, Value);
  bool Answer = Again && Last.Answer;
  if (!Again && !FileAccessCached(Key, Answer)) {
    Answer = true;
    Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
    if (Layer) {
      const std::string Password = Layer->AppCfg() ? Layer->AppCfg()->FilePassword(TableName) : std::string();
      Ref<IMapObject> Obj = FEnv->Definition(
          ltGrf, TJivFullName::Make(Layer->ActiveDatabaseName(), TableName, Password), 138, 0, 0);
      auto* Access = dynamic_cast<IObjFileAccess*>(Obj.get());
      if (Access && Access->GetUse()) {
        const std::uint32_t User = FEnv->ActiveUser();
        Answer = Access->ExistsUser(Kind, Value, User);
        if (!Answer)
          for (std::uint32_t G : FEnv->UserGroups(User))
            if (Access->ExistsGroup(Kind, Value, G)) {
              Answer = true;
              break;
            }
      }
    }
    FFileRightCache[Key] = Answer;
  }
  if (!Again) Last = TLastFileRight{true, Kind, Value, TableName, Answer};
  if (!Answer) {
    const std::string Head = "V souboru <b>" + TableName + "</b> ";
    switch (Kind) {
      case fatAction:
        LogText = Head + "nemáte ve vrstvě č. <b>" + std::to_string(Value / 1000) + "</b> povolenu akci <b>" +
                  (Value % 1000 >= 0 && Value % 1000 < DbActionCount
                       ? DbActionDef(static_cast<TDBAction>(Value % 1000)).Caption
                       : std::string()) +
                  "</b>";
        break;
      case fatTool:
        LogText = Head + "nemáte povolen nástroj <b>" +
                  FileAccessToolName(static_cast<TFileAccessTools>(Value >= 0 && Value <= 10 ? Value : 0)) + "</b>";
        break;
      case fatApp:
        LogText = Head + "nemáte povolenu aplikační akci <b>" + FileAccessName(Value) + "</b> ";
        break;
    }
  }
  return Answer;
}

bool TGrfAppInterface::FileAccessApp(const std::string& TableName, std::int32_t Number, std::string& LogText) {
  return FileAccessTest(TableName, fatApp, Number, LogText);
}

bool TGrfAppInterface::FileAccessTool(const std::string& TableName, TFileAccessTools Tool, std::string& LogText) {
  return FileAccessTest(TableName, fatTool, Tool, LogText);
}

bool TGrfAppInterface::FileAccessAction(const std::string& TableName, std::uint16_t Level, TDBAction Action,
                                        std::string& LogText) {
  return FileAccessTest(TableName, fatAction, static_cast<std::int32_t>(Level) * 1000 + Action, LogText);
}

bool TGrfAppInterface::FileAccessAnyAction(const std::string& TableName, TDBAction Action, std::string& LogText) {
  LogText.clear();
  const std::string Key = FileAccessKey("anyaction", TableName, Action);
  bool Answer = false;
  if (!FileAccessCached(Key, Answer)) {
    Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
    Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
    if (Asc && Layer) {
      const std::string Password = Layer->AppCfg() ? Layer->AppCfg()->FilePassword(TableName) : std::string();
      Ref<IMapObject> Obj =
          FEnv->Definition(ltGrf, TJivFullName::Make(Asc->GetDbProxy(altGrf), TableName, Password), 128, 0, 0);
      if (auto* Levels = dynamic_cast<INVLevels*>(Obj.get()))
        for (std::uint16_t L : Levels->AllLevels()) {
          std::string Dummy;
          if (GetActionLevelPermited(Action, L) &&
              FileAccessTest(TableName, fatAction, static_cast<std::int32_t>(L) * 1000 + Action, Dummy)) {
            Answer = true;
            break;
          }
        }
    }
    FFileRightCache[Key] = Answer;
  }
  if (!Answer)
    LogText = "V souboru <b>" + TableName + "</b> nemáte v žádné vrstvě povolenu akci <b>" +
              DbActionDef(Action).Caption + "</b>";
  return Answer;
}

}  // namespace korvi
