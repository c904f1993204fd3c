#include "modes/edit/O_CreateByStn.h"

#include <QCursor>

#include <algorithm>
#include <exception>

#include "base/R_Log.h"
#include "config/M_Sound.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/Dlg_SelectDeletingCBS.h"
#include "modes/edit/Dlg_SeparationCBR.h"
#include "objects/I_ObjKinds.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int CbsPickPixels[] = {1, 3, 5, 10, 15};
constexpr const char* CbsClass = "TOMCreateByStn";
constexpr TGrfKind CbsPointKind = 1;
constexpr TGrfKind CbsLineKind = 2;

double CbsTolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  Ref<IMapOMD> omd = ViewOMD();
  const int s = std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
  return pr ? CbsPickPixels[s] * pr->OnePixelSize() : 0;
}

void CbsBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

Ref<ILayerStn> CbsStreets() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
}

Ref<ILayerGrfApp> CbsLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

bool CbsBool(const std::string& Text) { return Text == "True" || Text == "true" || Text == "1"; }
const char* CbsBoolText(bool Value) { return Value ? "True" : "False"; }

TLines CbsLines(const Ref<IGrfObject>& Obj) {
  Ref<IObjLine> l = QueryInterface<IObjLine>(Obj);
  return l ? l->Elements() : TLines{};
}

void CbsSetLines(const Ref<IGrfObject>& Obj, const TLines& Lines) {
  if (Ref<IObjLine> l = QueryInterface<IObjLine>(Obj)) l->SetElements(Lines);
}

void CbsSetOrigin(const Ref<IGrfObject>& Obj, const TMapCoordF& At) {
  if (Ref<IObjPoint> p = QueryInterface<IObjPoint>(Obj)) p->SetOrigin(At);
}

// A warning of a store that failed: a line of the progress, a box without one.
void CbsWarning(const std::string& Text) {
  if (Text.empty()) return;
  if (ProgressDepth() > 0)
    ProgressWarning(Text);
  else
    MessageWarning(Text);
}

// The query of the mode's statement on the work database; none (logged without the statement)
// when it fails.
Ref<IjivQuery> CbsQuery(const std::string& Sql, const char* Where) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<ILayerGrfApp> layer = CbsLayer();
  Ref<IjivQuery> q;
  if (jiv && layer) {
    try {
      q = jiv->ExecQuery(jiv->DefaultSession(), layer->WorkDatabaseName(), layer->WorkPassword(), Sql, 60000);
    } catch (const std::exception&) {
      q = nullptr;
    }
  }
  if (!q) WriteLog(mtErr, std::string("Metod: ") + CbsClass + ".PointingDeviceDown." + Where + ", Msg: Evaluation query error!");
  return q;
}

TGrfIdt CbsTemplateIdt(const Ref<IGrfObject>& T) {
  TGrfIdt i = T->Idt();
  i.Number = 0;
  return i;
}

}  // namespace

// --- statements and helpers -------------------------------------------------------------------------

std::string CreateByStnStateQuery(const std::string& TableName, const TStreetLap& Lap, const TGrfIdt& Idt) {
  return "SELECT * FROM " + QuotedIdent(TableName) + " WHERE (Store1 = " + std::to_string(Lap.Crossing1) +
         ") AND (Store2 = " + std::to_string(Lap.Crossing2) + ") AND (Kind = " + std::to_string(Idt.Kind) +
         ") AND (Level = " + std::to_string(Idt.Level) + ") AND (Specif = " + std::to_string(Idt.Specif) + ")";
}

std::string CreateByStnDeleteQuery(const std::string& TableName, const std::vector<TStreetLap>& Laps,
                                   const TGrfIdt& Idt) {
  if (Laps.empty()) return {};
  std::string sql = "SELECT Kind, Level, Specif, Number FROM " + QuotedIdent(TableName) + " WHERE ";
  for (std::size_t i = 0; i < Laps.size(); ++i) {
    if (i > 0) sql += " OR ";
    sql += "((Store1 = " + std::to_string(Laps[i].Crossing1) + ") AND (Store2 = " + std::to_string(Laps[i].Crossing2) +
           ") AND (Kind = " + std::to_string(Idt.Kind) + ") AND (Level = " + std::to_string(Idt.Level) +
           ") AND (Specif = " + std::to_string(Idt.Specif) + "))";
  }
  return sql;
}

TLayerType SeparationLayer(TSeparationType Type) {
  switch (Type) {
    case TSeparationType::stDistrict: return ltDst;
    case TSeparationType::stCadaster: return ltCad;
    case TSeparationType::stSector: return ltSec;
    default: return ltNone;
  }
}

const char* SeparationKey(TSeparationType Type) {
  switch (Type) {
    case TSeparationType::stDistrict: return "Locate.District";
    case TSeparationType::stCadaster: return "Locate.Cadaster";
    case TSeparationType::stSector: return "Locate.Sector";
    default: return "";
  }
}

Ref<ILayerArea> AreaLayer(TLayerType Layer) {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers && Layer != ltNone ? QueryInterface<ILayerArea>(layers->GetLayer(Layer)) : nullptr;
}

Ref<IGrfAppInterfaceEx> CreateByStnApp() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

void CreateByStnPreview(const TLines& Lines) {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOmCreateByStn> mode = omd ? QueryInterface<IOmCreateByStn>(omd->GetRunningMode(omCreateByStn)) : nullptr;
  Ref<IObjLine> line = mode ? QueryInterface<IObjLine>(mode->FetchGrfObject()) : nullptr;
  if (!line) return;
  line->SetElements(Lines);
  IMapWindows* windows = ViewMapWindows();
  if (IMapWindow* w = windows ? windows->Active() : nullptr) w->RedrawModes();
}

// --- configuration ----------------------------------------------------------------------------------

void TOMCreateByStn::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FStreetAtOnce = Cfg->ReadBool(Section, "StreetAtOnce", FStreetAtOnce);
  FInversionStreetLaps = Cfg->ReadBool(Section, "InversionStreetLaps", FInversionStreetLaps);
  const int type = Cfg->ReadInteger(Section, "SeparationType", static_cast<int>(FSeparationType));
  // A stored value that names no split (another version, a hand edit) leaves the split off.
  FSeparationType = type >= 0 && type < SeparationTypeCount ? static_cast<TSeparationType>(type) : TSeparationType::stNone;
}

void TOMCreateByStn::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "StreetAtOnce", FStreetAtOnce);
  Cfg->WriteBool(Section, "InversionStreetLaps", FInversionStreetLaps);
  Cfg->WriteInteger(Section, "SeparationType", static_cast<int>(FSeparationType));
}

// --- pointer ----------------------------------------------------------------------------------------

void TOMCreateByStn::PointingDeviceMove(IMapWindow*, const TMapCoordF&, bool) {
  SetMapCursor(MapCursor("CUR_CROSS"), true);
  if (!FGrfObj)
    FHint.clear();
  else if (FGrfObj->Kind() == CbsPointKind)
    FHint = "vybrat křižovatku uliční sítě";
  else if (FGrfObj->Kind() == CbsLineKind)
    FHint = "vybrat úsek uliční sítě";
}

void TOMCreateByStn::PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  TOperatingMode::PointingDeviceClick(MapWin, RP, Shift);
}

void TOMCreateByStn::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!FGrfObj) return;
  Ref<ILayerStn> streets = CbsStreets();
  const double tolerance = CbsTolerance(MapWin);
  const TGrfKind kind = FGrfObj->Kind();
  if (kind == CbsPointKind) {
    TStnLocation c;
    if (!streets || !streets->NearCrossing(RP, tolerance, c)) {
      CbsBeep(btError);
      return;
    }
    const int a = GetAction(c);
    if (a == 1) {
      CbsBeep(btInsertPoint);
      FGrfObj->SetAppData("LastObject", "True");
      InsertLap(c);
    } else if (a == 2) {
      CbsBeep(btDeletePoint);
      DeleteObjects({c});
    }
    return;
  }
  if (kind == CbsLineKind) {
    TStnLocation lap;
    if (!streets || !streets->NearStreetLap(RP, tolerance, lap)) {
      CbsBeep(btError);
      return;
    }
    if (FStreetAtOnce) return StreetPress(lap);
    const int a = GetAction(lap);
    if (a == 1) {
      CbsBeep(btInsertPoint);
      FGrfObj->SetAppData("LastObject", "True");
      InsertLap(lap);
    } else if (a == 2) {
      CbsBeep(btDeletePoint);
      DeleteObjects({lap});
    }
    return;
  }
  MessageError("Unsupported object kind!");
}

void TOMCreateByStn::StreetPress(const TStnLocation& Clicked) {
  Ref<ILayerStn> streets = CbsStreets();
  const int a = GetAction(Clicked);
  std::vector<TStnLocation> laps;
  for (const TStreetLapInfo& i : streets->StreetLaps(streets->StreetNumber(Clicked.Lap)))
    laps.push_back(TStnLocation{i.StreetNumber, i.StreetLap, i.GID});
  // The clicked lap comes first.
  auto it = std::find_if(laps.begin(), laps.end(), [&](const TStnLocation& L) { return L.Lap == Clicked.Lap; });
  if (it == laps.end())
    laps.insert(laps.begin(), Clicked);
  else
    std::iter_swap(laps.begin(), it);
  if (a == 1) CbsBeep(btInsertPoint);
  if (a == 2) CbsBeep(btDeletePoint);
  if (a == 0) return;
  SetScreenCursor(crHourGlass);
  try {
    std::vector<TStnLocation> inserts, deletes;
    for (const TStnLocation& l : laps) {
      const int s = GetAction(l);
      if (s == 1 && (FInversionStreetLaps || a == 1)) inserts.push_back(l);
      if (s == 2 && (FInversionStreetLaps || a == 2)) deletes.push_back(l);
    }
    if (a == 1) {
      InsertLaps(inserts);
      DeleteObjects(deletes);
    } else {
      DeleteObjects(deletes);
      InsertLaps(inserts);
    }
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

// --- the state of a lap -----------------------------------------------------------------------------

int TOMCreateByStn::GetAction(const TStnLocation& Lap) {
  Ref<ILayerGrfApp> layer = CbsLayer();
  Ref<ILayerStn> streets = CbsStreets();
  if (!layer || !FGrfObj) return 0;
  const TGrfIdt idt = CbsTemplateIdt(FGrfObj);
  const TStreetLapsInfo laps{MakeStreetLapInfo(streets ? streets->StreetNumber(Lap.Lap) : Lap.StreetNumber, Lap.Lap, 0)};
  Ref<IGrfAppInterfaceEx> app = CreateByStnApp();
  std::string sql = app ? app->GetSQLQueryForCBS(idt, laps) : std::string();
  if (sql.empty()) sql = CreateByStnStateQuery(layer->WorkTableName(), Lap.Lap, idt);
  Ref<IjivQuery> q = CbsQuery(sql, "GetAction");
  if (!q) return 0;
  q->First();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(q->GetRecordSize(), 1)));
  return q->RecordRead(rec.data(), false) ? 2 : 1;
}

// --- inserting --------------------------------------------------------------------------------------

void TOMCreateByStn::SetDrawObj(TCreateByStnAction Value) {
  FDrawObj = Value;
  RedrawActiveWindowModes();
}

void TOMCreateByStn::WriteLocation(const TStnLocation& Lap) {
  FGrfObj->SetAppData("StreetNumber", std::to_string(Lap.StreetNumber));
  FGrfObj->SetAppData("Crossing1", std::to_string(Lap.Lap.Crossing1));
  FGrfObj->SetAppData("Crossing2", std::to_string(Lap.Lap.Crossing2));
  FGrfObj->SetAppData("GID", std::to_string(Lap.GID));
  for (TSeparationType t : {TSeparationType::stDistrict, TSeparationType::stCadaster, TSeparationType::stSector})
    if (Ref<ILayerArea> area = AreaLayer(SeparationLayer(t)))
      FGrfObj->SetAppData(SeparationKey(t), std::to_string(area->Locate(FGrfObj, 0.5)));
}

void TOMCreateByStn::CallInsert() {
  SetDrawObj(cbsaInsert);
  try {
    if (FOnDatabaseCreation) {
      std::string text;
      if (!FOnDatabaseCreation(FGrfObj, text)) CbsWarning(text);
    }
  } catch (...) {
    SetDrawObj(cbsaNone);
    throw;
  }
  SetDrawObj(cbsaNone);
}

void TOMCreateByStn::InsertLaps(const std::vector<TStnLocation>& Laps) {
  if (Laps.empty()) return;
  ProgressStart(pmProgress, static_cast<int>(Laps.size()), "Vkládám objekty", "Chcete skutečně přerušit průběh?");
  try {
    for (std::size_t i = 0; i < Laps.size(); ++i) {
      FGrfObj->SetAppData("LastObject", CbsBoolText(i + 1 == Laps.size()));
      if (InsertLap(Laps[i])) break;
    }
  } catch (...) {
    ProgressDone();
    throw;
  }
  ProgressDone();
}

bool TOMCreateByStn::InsertLap(const TStnLocation& Lap) {
  Ref<ILayerStn> streets = CbsStreets();
  Ref<IGrfAppInterfaceEx> app = CreateByStnApp();
  FGrfObj->SetNumber(0);
  FPermitSaveToAll = false;
  if (FGrfObj->Kind() == CbsPointKind) {
    FGrfObj->SetStore1(Lap.Lap.Crossing1);
    FGrfObj->SetStore2(Lap.Lap.Crossing2);
    Ref<IGrfObject> crossing = streets ? streets->CrossingObj(Lap.Lap.Crossing2) : nullptr;
    if (crossing) CbsSetOrigin(FGrfObj, crossing->Origin());
    WriteLocation(Lap);
    CallInsert();
    FGrfObj->AppDataClear();
    return false;
  }
  // The stretches of the lap's line.
  TIntersections stretches;
  const TStreetLapInfo info = MakeStreetLapInfo(Lap.StreetNumber, Lap.Lap, Lap.GID);
  const bool appSplit = app && app->UseAppSeparationForCBS();
  if (appSplit) {
    SetDrawObj(cbsaInsert);
    const bool go = app->AppSeparationForCBS(info, stretches);
    SetDrawObj(cbsaNone);
    if (!go) return false;
  } else if (FSeparationType == TSeparationType::stNone) {
    // A lap whose line the network does not find gives no stretch: an object without elements
    // would be stored otherwise.
    Ref<IGrfObject> line = streets ? streets->StreetLapObj(Lap.Lap) : nullptr;
    if (TLines elements = CbsLines(line); !elements.empty()) stretches.push_back(TIntersection{0, 0, std::move(elements)});
  } else if (Ref<ILayerArea> area = AreaLayer(SeparationLayer(FSeparationType))) {
    Ref<IGrfObject> line = streets ? streets->StreetLapObj(Lap.Lap) : nullptr;
    stretches = area->LineIntersection(CbsLines(line));
  }
  ProgressIncrement(1);
  if (ProgressInterrupted()) return true;
  bool modified = false;
  if (app && app->ObjectCountForCBS() >= 2 && stretches.size() >= 2) {
    CbsSetLines(FGrfObj, {});
    SetDrawObj(cbsaInsert);
    const bool ok = TfrmSeparationCBR::Execute(FSeparationType, info, stretches);
    SetDrawObj(cbsaNone);
    if (!ok) return false;
    modified = true;
  }
  if (stretches.empty()) return false;
  const bool last = CbsBool(FGrfObj->GetAppData("LastObject"));
  const std::size_t n = stretches.size();
  bool aborted = false;
  for (std::size_t i = 0; i < n && !aborted; ++i) {
    FPermitSaveToAll = (n >= 2 && i < n - 1) || (FStreetAtOnce && !last);
    FGrfObj->SetStore1(Lap.Lap.Crossing1);
    FGrfObj->SetStore2(Lap.Lap.Crossing2);
    CbsSetLines(FGrfObj, stretches[i].Lines);
    WriteLocation(Lap);
    if (stretches[i].Number != 0) {
      const std::string number = std::to_string(stretches[i].Number);
      if (appSplit)
        FGrfObj->SetAppData("AppNumber", number);
      else if (FSeparationType != TSeparationType::stNone)
        FGrfObj->SetAppData(SeparationKey(FSeparationType), number);
    }
    FGrfObj->SetAppData("LastObject", CbsBoolText(last && i == n - 1));
    if (modified) FGrfObj->SetAppData("ObjectModified", "True");
    CallInsert();
    aborted = CbsBool(FGrfObj->GetAppData("Aborted"));
    FGrfObj->AppDataClear();
  }
  FPermitSaveToAll = false;
  return aborted;
}

// --- deleting ---------------------------------------------------------------------------------------

void TOMCreateByStn::DeleteObjects(const std::vector<TStnLocation>& Laps) {
  if (Laps.empty() || !FOnDeleteObjects || !FGrfObj) return;
  Ref<ILayerGrfApp> layer = CbsLayer();
  Ref<ILayerStn> streets = CbsStreets();
  if (!layer) return;
  const bool line = FGrfObj->Kind() == CbsLineKind;
  if (line)
    CbsSetLines(FGrfObj, {});
  else
    CbsSetOrigin(FGrfObj, TMapCoordF{});
  const TGrfIdt idt = CbsTemplateIdt(FGrfObj);
  TStreetLapsInfo infos;
  std::vector<TStreetLap> laps;
  for (const TStnLocation& l : Laps) {
    infos.push_back(MakeStreetLapInfo(l.StreetNumber, l.Lap, l.GID));
    laps.push_back(l.Lap);
  }
  Ref<IGrfAppInterfaceEx> app = CreateByStnApp();
  std::string sql = app ? app->GetSQLQueryForCBS(idt, infos) : std::string();
  if (sql.empty()) sql = CreateByStnDeleteQuery(layer->WorkTableName(), laps, idt);
  Ref<IjivQuery> q = CbsQuery(sql, "DeleteObjects");
  if (!q) return;
  std::vector<TGrfIdt> idts;
  {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(q->GetRecordSize(), 1)));
    q->First();
    try {
      while (q->RecordRead(rec.data(), false)) {
        TGrfIdt i;
        i.Kind = static_cast<TGrfKind>(q->GetValue(rec.data(), "Kind").AsInteger());
        i.Level = static_cast<std::uint16_t>(q->GetValue(rec.data(), "Level").AsInteger());
        i.Specif = q->GetValue(rec.data(), "Specif").AsInteger();
        i.Number = q->GetValue(rec.data(), "Number").AsInteger();
        idts.push_back(i);
        q->RecordNull(rec.data());
        if (!q->Next()) break;
      }
    } catch (const std::exception&) {
      WriteLog(mtErr, std::string("Metod: ") + CbsClass + ".PointingDeviceDown.DeleteObjects, Msg: RecordsRead error!");
      return;
    }
  }
  if (idts.empty()) return;
  const bool choice = line && app && app->GetUseSelectDeletingCBS(idts);
  std::vector<TLines> lists;
  Ref<IGrfFile> file;
  layer->WorkFile(false, file);
  for (std::size_t i = 0; i < idts.size(); ++i) {
    Ref<IGrfObject> obj = file ? file->ObjectReadGrf(idts[i]) : nullptr;
    TLines elements;
    if (obj) {
      if (line)
        elements = CbsLines(obj);
      else
        CbsSetOrigin(FGrfObj, obj->Origin());
    } else if (i < Laps.size()) {
      if (line) {
        Ref<IGrfObject> lapLine = streets ? streets->StreetLapObj(Laps[i].Lap) : nullptr;
        elements = CbsLines(lapLine);
      } else if (Ref<IGrfObject> crossing = streets ? streets->CrossingObj(Laps[i].Lap.Crossing2) : nullptr) {
        CbsSetOrigin(FGrfObj, crossing->Origin());
      }
    }
    if (line) {
      TLines all = CbsLines(FGrfObj);
      all.insert(all.end(), elements.begin(), elements.end());
      CbsSetLines(FGrfObj, all);
      lists.push_back(elements);
    }
  }
  file = nullptr;
  SetDrawObj(cbsaDelete);
  try {
    if (choice && idts.size() >= 2 && !TfrmSelectDeletingCBS::Execute(idts, lists)) {
      SetDrawObj(cbsaNone);
      return;
    }
    FOnDeleteObjects(idts);
  } catch (...) {
    SetDrawObj(cbsaNone);
    throw;
  }
  SetDrawObj(cbsaNone);
}

// --- painting ---------------------------------------------------------------------------------------

void TOMCreateByStn::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  if (Ref<IGrfAppInterfaceEx> app = CreateByStnApp()) app->OMEditDraw(this, MapWin, MC);
  if (!FGrfObj || FDrawObj == cbsaNone) return;
  TGrfDrawCfg cfg;
  Ref<ILayerGRF> layer = ObjLayerGrf();
  if (layer) layer->GetDrawCfg(FGrfObj->SharingName(), FGrfObj->Table(), cfg);
  if (FDrawObj == cbsaDelete) {
    FGrfObj->Draw(MC.get(), cfg, dmSelect);
    return;
  }
  FGrfObj->Draw(MC.get(), cfg, dmNormal);
  if (FGrfObj->Kind() != CbsLineKind) return;
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(0xFF0000FFu);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  const TLines lines = CbsLines(FGrfObj);
  MC->DrawLines(lines);
  for (const TDynCoordFArray& e : lines)
    if (!e.empty()) MC->DrawPoints(e, 0xFFFF0000u, ptFullRect, ps3, 0, 0);
}

void RegisterCreateByStnMode(IMapOMD& Omd) {
  Omd.RegisterMode(omCreateByStn, ModeClass<TOMCreateByStn>(CbsClass));
}

}  // namespace korvi
