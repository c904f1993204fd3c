#include "layers/network/road/S_LayerRdn.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/R_StnFilterChoice.h"
#include "layers/network/road/A_LayerRdn.h"
#include "layers/network/road/Br_Rdn.h"
#include "layers/network/road/Ed_RdnRecords.h"
#include "layers/network/road/Fr_RdnIdent.h"
#include "layers/network/road/R_RdnDraw.h"
#include "layers/network/road/R_RdnNames.h"
#include "layers/network/road/R_RdnNear.h"
#include "layers/network/road/R_RdnSelectSql.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_ProcessControl.h"
#include "ui/R_Msg.h"

namespace korvi {

bool RdnCanEdit(const char* Right) {
  const Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(RdnModuleRdnEdit)) return false;
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Right);
}

namespace {

bool TableThere(const std::string& Session, const std::string& Database, const std::string& Table) {
  try {
    Ref<IjivManager> jiv = TablesJIV();
    Ref<IjivSession> s = jiv ? jiv->SessionOpen(Session.empty() ? jiv->DefaultSession() : Session) : nullptr;
    Ref<IjivDatabase> db = s ? s->DatabaseOpen(Database) : nullptr;
    return db && db->TableExists(Table);
  } catch (...) {
    return false;
  }
}

void AssignFont(IMapCanvas* C, const TPalette& Palette, const Ref<IObjTextCfg>& T) {
  if (!T) return;
  C->GetFont()->Assign(T->FontName(), T->Height(), T->FontStyle(), T->Justification(), TMapSize{0, muMeter},
                       0xFFFFFFFFu, PaletteColorAlpha(C, Palette, T->Color(), T->Opacity()));
}

void StepProcess(int Counter, bool& Abort) {
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
    pc->Increment(Counter);
    Abort = pc->Abort();
  }
}

std::int32_t DecimalItem(const Ref<IGrfObject>& Obj, const char* Name) {
  const std::string v = Obj ? Obj->GetAppData(Name) : std::string();
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  return v.empty() || (end && *end) ? 0 : static_cast<std::int32_t>(n);
}

// The settings are those of the main map window: the objects handed out are drawn there.
constexpr int ObjWin = 0;

}  // namespace

TLayerRdn::TLayerRdn() : TLayerComm(ltRdn) { SetLayerCfg(MakeRef<TLayerRdnCfg>()); }

std::string TLayerRdn::DatabaseName() {
  if (!FDatabase.empty()) return FDatabase;
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

void TLayerRdn::Activate() {
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen(FPileSession);
  } catch (...) {
    session = nullptr;
  }
  if (session && !FPileFile) FPileFile = TPileFile::Attach(session, db, RoadPileTableName, "", false);
  FPileChecked = false;
  FObjExists = TGrfFile::Exists(db, RoadObjTableName);
  if (FObjExists && !FObjFile) FObjFile = TGrfFile::PublicAttach(ltRdn, db, RoadObjTableName, "");
  FRoadExists = TableThere("", db, RoadTableName);
  FRoadLapExists = TableThere("", db, RoadLapTableName);
  FJunctionExists = TableThere("", db, JunctionTableName);
  if (!FRoadFile) FRoadFile = TRoadFile::Attach(db, RoadTableName);
  if (!FRoadLapFile) FRoadLapFile = TRoadLapFile::Attach(db, RoadLapTableName);
  if (!FJunctionFile) FJunctionFile = TJunctionFile::Attach(db, JunctionTableName);
  if (TTWIdent* w = RdnIdentWindow()) RegisterRdnIdentFrame(*w, true);
  // The filter wizard asks the road layer of the moment, never this one, which may be gone by then.
  InstallRdnFilterChoice([](std::vector<std::string>& Roads) {
    const Ref<ILayerMgr> layers = ObjLayerMgr();
    auto* layer = layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
    return layer && layer->MultiSelectRoad(Roads);
  });
}

void TLayerRdn::Deactivate() {
  RemoveRdnFilterChoice();
  if (TTWIdent* w = RdnIdentWindow()) RegisterRdnIdentFrame(*w, false);
  if (FPileFile) FPileFile->Close();
  if (FObjFile) FObjFile->Close();
  if (FRoadFile) FRoadFile->Close();
  if (FRoadLapFile) FRoadLapFile->Close();
  if (FJunctionFile) FJunctionFile->Close();
  FPileFile = nullptr;
  FObjFile = nullptr;
  FRoadFile = nullptr;
  FRoadLapFile = nullptr;
  FJunctionFile = nullptr;
  FObjExists = FRoadExists = FRoadLapExists = FJunctionExists = false;
  FPileChecked = false;
}

bool TLayerRdn::ExistsObjFile() { return FObjExists && FObjFile; }

bool TLayerRdn::ExistsPileFile() {
  if (!FPileFile) return false;
  if (!FPileChecked) {
    FPileChecked = true;
    FPileExists = TableThere(FPileFile->FetchSessionName(), FPileFile->FetchDatabaseName(), FPileFile->FetchTableName());
  }
  return FPileExists;
}

TReadResult TLayerRdn::Paint(int WinID, const Ref<IMapCanvas>& Canvas, const std::vector<std::uint16_t>& Levels,
                             const TPileElementProc& Proc) {
  Ref<ILayerRdnCfg> cfg = GetCfg();
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr || Levels.empty()) return lrOK;
  const double scale = pr->Scale();
  IMapCanvas* c = Canvas.get();
  const TPalette palette = FPileFile->GetPalette();
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
  int counter = 0;
  const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t Kind, bool& Accept) {
    counter = 0;
    Accept = RdnAcceptGroup(*cfg, WinID, scale, Level, static_cast<TPileKind>(Kind));
    if (Kind != pkText || !Accept) return;
    if (Level == 1) AssignFont(c, palette, cfg->RoadlapLabelDisplay());
    if (Level == 3) AssignFont(c, palette, cfg->JunctionLabelDisplay());
    if (Level == 4) AssignFont(c, palette, cfg->RoadlapStatDisplay());
  };
  const auto shift = [&](const Ref<IPileText>& T, const Ref<IObjTextCfg>& D) {
    if (!T || !D) return;
    const TMapSize h = D->Height();
    T->ShiftOrigin(c, h.Units, D->MoveY() * h.Size, D->MoveX() * h.Size);
  };
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    ++counter;
    const std::uint16_t level = E->Level();
    const std::uint8_t kind = E->Kind();
    if (level == 1 && (kind == pkLine || kind == pkPoint)) {
      Ref<IObjLineCfg> l = cfg->GetRoadlapDisplay(static_cast<TRoadClass>(std::clamp(E->Temp1(), 0, RoadClassCount - 1)));
      if (!l) return;
      const TARGB color = PaletteColorAlpha(c, palette, l->Color(), l->Opacity());
      if (kind == pkLine) {
        IMCPen* pen = c->GetPen();
        pen->SetDashStyle(l->DashStyle());
        pen->SetWidth(l->Width());
        pen->SetColor(color);
      } else {
        // The arrow's outline too: the arrows of a tile are read before its lines.
        IMCPen* pen = c->GetPen();
        pen->SetDashStyle(dsSolid);
        pen->SetWidth(TMapSize{0, muPixel});
        pen->SetColor(color);
        c->GetBrush()->AssignSolid(color);
        if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) p->SetSize(cfg->RoadlapRoadLapArrowSize());
      }
    } else if (level == 1 && kind == pkText) {
      Ref<IPileText> t = QueryInterface<IPileText>(E);
      Ref<IObjTextCfg> d = cfg->RoadlapLabelDisplay();
      if (!t || !d) return;
      const TMapSize h = d->Height();
      // The width in metres: the character count by 0.7 of the height, in the height's unit.
      const double metres = pr->MapSize(h.Size, h.Units);
      std::size_t chars = 0;
      for (unsigned char ch : t->Text())
        if ((ch & 0xC0) != 0x80) ++chars;
      if (!RdnLabelFits(chars, metres, E->Temp1())) return;
      if (RdnLabelTurns(t->Rotation(), pr->Rotation()))
        t->SetRotation(static_cast<float>(t->Rotation() + std::numbers::pi));
      shift(t, d);
    } else if (level == 3 && kind == pkPoint) {
      Ref<IPilePoint> p = QueryInterface<IPilePoint>(E);
      const int character = p ? p->DefNumber() : -1;
      Ref<IObjPointCfg> d = character >= 0 && character < JunctionCharacterCount
                                ? cfg->GetJunctionDisplay(static_cast<TJunctionCharacter>(character))
                                : nullptr;
      if (!d) return;
      const TMapSize h = d->Height();
      const TARGB color = PaletteColorAlpha(c, palette, d->Color(), d->Opacity());
      IMCPen* pen = c->GetPen();
      pen->SetDashStyle(dsSolid);
      pen->SetWidth(TMapSize{0.1 * h.Size, h.Units});
      pen->SetColor(color);
      c->GetBrush()->AssignSolid(color);
      if (Ref<IObjTextCfg> label = cfg->JunctionLabelDisplay()) p->SymbolRotation(c, label->Rotation());
      p->SetSize(h);
    } else if (level == 3 && kind == pkText) {
      Ref<IPileText> t = QueryInterface<IPileText>(E);
      Ref<IObjTextCfg> d = cfg->JunctionLabelDisplay();
      if (t && d) t->SymbolRotation(c, d->Rotation());
      shift(t, d);
    } else if (level == 4 && kind == pkText) {
      shift(QueryInterface<IPileText>(E), cfg->RoadlapStatDisplay());
    }
    // Only what is drawn is announced to the window: a skipped label is not there to be found.
    if (window) window->ObjectBegin(ltRdn, "", E->Idt(), E->Origin());
    struct TEnd {
      IMapCanvasWindow* W;
      ~TEnd() {
        if (W) W->ObjectEnd();
      }
    } end{window.get()};
    Proc(E);
  };
  const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Abort) { StepProcess(counter, Abort); };
  return FPileFile->ReadRect(pmNone, "", Levels, MakePileKinds({pkPoint, pkLine, pkText}), pr->MapSize(1, muPixel),
                             pr->BoundingRect(), before, element, after, true);
}

TReadResult TLayerRdn::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  Ref<ILayerRdnCfg> cfg = GetCfg();
  // A town without the network's drawing gets nothing drawn and no report.
  if (!Canvas || !cfg || !ExistsPileFile()) return lrOK;
  if (!ExistsObjFile()) return lrError;
  if (!cfg->GetDraw(WinID)) return lrOK;
  IMapCanvas* c = Canvas.get();
  const TReadResult r = Paint(WinID, Canvas, RdnDrawLevels(*cfg, WinID), [c](const Ref<IPileElement>& E) {
    E->DrawDescription(c);
  });
  if (r == lrError && Target == twPaint)
    LayerDrawingReportAdd(std::string(RoadPileTableName) + ": " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerRdn::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  // The layers activate before the identification window exists: its page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = RdnIdentWindow(); w && !w->GetLayerFrame(ltRdn)) RegisterRdnIdentFrame(*w, true);
  Ref<ILayerRdnCfg> cfg = GetCfg();
  if (!Canvas || !Objects || !cfg || !ExistsPileFile() || !ExistsObjFile() || !cfg->GetIdent(WinID)) return lrOK;
  IMapCanvas* c = Canvas.get();
  std::vector<std::string> roads;
  const TReadResult r = Paint(WinID, Canvas, RdnIdentLevels(*cfg, WinID), [&](const Ref<IPileElement>& E) {
    if (!E->TestDescription(c, Rect)) return;
    const TGrfIdt idt = E->Idt();
    if (Objects->IndexOf(idt) >= 0) return;
    if (Ref<IGrfObject> obj = ObjectOf(idt)) Objects->Add(obj);
    if (E->Level() != 1 || !FRoadLapFile) return;
    TRoadLapRec rec;
    if (FRoadLapFile->ReadRoadLap(idt, rec) && !rec.RoadNumber.empty() &&
        std::find(roads.begin(), roads.end(), rec.RoadNumber) == roads.end())
      roads.push_back(rec.RoadNumber);
  });
  for (const std::string& road : roads)
    if (Ref<IGrfObject> obj = RoadObj(road)) Objects->Add(obj);
  if (r == lrError) LayerDrawingReportAdd(std::string(RoadPileTableName) + ": " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerRdn::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (!Objects || Text.empty()) return lrOK;
  const int max = LayerFindTextMax();
  const std::string trimmed = Trim(Text);
  char* end = nullptr;
  const long number = std::strtol(trimmed.c_str(), &end, 10);
  const bool numeric = !trimmed.empty() && end && *end == 0 && number != 0;
  try {
    if (numeric) {
      // The junction of that number, then the laps that begin or end there.
      if (JunctionExists(number))
        if (Ref<IGrfObject> obj = ReadObject(JunctionRec(number).Idt)) Objects->Add(obj);
      int laps = 0;
      for (const TRoadLapInfo& l : JunctionShoulder(number)) {
        if (laps++ >= max) break;
        if (Ref<IGrfObject> obj = ReadObject(l.Idt)) Objects->Add(obj);
      }
    }
    TRoadRec road;
    if (FRoadFile && FRoadFile->ReadRoad(trimmed, road))
      if (Ref<IGrfObject> obj = RoadObj(road.RoadNumber)) Objects->Add(obj);
  } catch (const std::exception& e) {
    WriteLog(mtErr, "TLayerRdn: vyhledání textu \"" + Text + "\" selhalo: " + e.what());
    return lrError;
  }
  return lrOK;
}

std::string TLayerRdn::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj) return {};
  switch (Obj->Idt().Level) {
    case 1: {
      TRoadLap lap;
      RoadLapSet(DecimalItem(Obj, "Junction1"), DecimalItem(Obj, "Junction2"), lap);
      return "úsek " + RoadlapName(lap, true);
    }
    case 2: return "silnice " + Obj->GetAppData("RoadNumber");
    case 3: return "uzel " + JunctionName(DecimalItem(Obj, "JunctionNumber"), true);
    default: return {};
  }
}

std::string TLayerRdn::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  if (Idt.Level == 2) return "Silnice " + IdtToRoadNumber(Idt);
  if (Ref<IGrfObject> obj = ObjectOf(Idt)) return ObjectName(obj);
  return TLayerComm::ObjectName(TableName, Idt);
}

Ref<IGrfObject> TLayerRdn::ReadObject(const TGrfIdt& Idt) {
  if (!ExistsObjFile()) return nullptr;
  Ref<IGrfObject> obj = FObjFile->ObjectReadGrf(Idt);
  Ref<ILayerRdnCfg> cfg = GetCfg();
  if (!obj || !cfg) return obj;
  obj->SetLayerType(ltRdn);
  if (Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(obj)) {
    const std::int32_t character = DecimalItem(obj, "JunctionCharacter");
    if (character >= 0 && character < JunctionCharacterCount)
      if (Ref<IObjPointCfg> d = cfg->GetJunctionDisplay(static_cast<TJunctionCharacter>(character))) {
        p->SetZoomWidth(static_cast<float>(d->Height().Size));
        p->SetZoomHeight(static_cast<float>(d->Height().Size));
        p->SetUnits(d->Height().Units);
      }
    obj->SetBodyDraw(cfg->GetJunctionSymbolDraw(ObjWin));
    obj->SetLabelDraw(cfg->GetJunctionLabelDraw(ObjWin));
  } else if (QueryInterface<IGrfLine>(obj)) {
    obj->SetBodyDraw(cfg->GetRoadlapLineDraw(ObjWin));
    obj->SetLabelDraw(cfg->GetRoadlapLabelDraw(ObjWin));
  }
  return obj;
}

Ref<IGrfObject> TLayerRdn::ObjectOf(const TGrfIdt& Idt) {
  // A whole road has no stored object: it is assembled from its laps.
  if (Idt.Kind == 2 && Idt.Level == 2) return RoadObj(IdtToRoadNumber(Idt));
  return ReadObject(Idt);
}

Ref<IViewObject> TLayerRdn::GetObject(const TGrfIdt& Idt) { return QueryInterface<IViewObject>(ObjectOf(Idt)); }

bool TLayerRdn::IsIdent(int WinID, const TSnapInfo& Info) {
  Ref<ILayerRdnCfg> cfg = GetCfg();
  if (!cfg || !cfg->GetIdent(WinID)) return false;
  switch (Info.Idt.Level) {
    case 1:
    case 2: return cfg->GetRoadlapIdent(WinID);
    case 3: return cfg->GetJunctionIdent(WinID);
    default: return false;
  }
}

TRoadRec TLayerRdn::RoadRec(const std::string& RoadNumber) {
  TRoadRec rec;
  if (!FRoadFile) return rec;
  if (!FRoadFile->ReadRoad(RoadNumber, rec)) {
    rec = {};
    rec.RoadNumber = RoadNumber;
  }
  return rec;
}

Ref<IXmlDocument> TLayerRdn::FindRoadNames(const std::string& Pattern, TMatchMode FindMode) {
  return RoadNamesDocument(FRoadExists ? FRoadFile.get() : nullptr, Pattern, FindMode);
}

bool TLayerRdn::RoadLapExists(const TRoadLap& RoadLap) {
  TRoadLapRec rec;
  return FRoadLapFile && FRoadLapFile->ReadRoadLap(RoadLap, rec);
}

TRoadLapRec TLayerRdn::RoadlapRec(const TRoadLap& RoadLap) {
  TRoadLapRec rec;
  if (!FRoadLapFile) return rec;
  if (!FRoadLapFile->ReadRoadLap(RoadLap, rec)) {
    rec = {};
    rec.RoadLap = RoadLap;
  }
  return rec;
}

bool TLayerRdn::JunctionExists(std::int32_t JunctionNumber) {
  TJunctionRec rec;
  return FJunctionFile && FJunctionFile->ReadJunction(JunctionNumber, rec);
}

TJunctionRec TLayerRdn::JunctionRec(std::int32_t JunctionNumber) {
  TJunctionRec rec;
  if (!FJunctionFile) return rec;
  if (!FJunctionFile->ReadJunction(JunctionNumber, rec)) {
    rec = {};
    rec.JunctionNumber = JunctionNumber;
  }
  return rec;
}

TRoadLapsInfo TLayerRdn::RoadLaps(const std::string& RoadNumber) {
  return FRoadLapFile ? FRoadLapFile->RoadLaps(RoadNumber) : TRoadLapsInfo{};
}

TRoadLapsInfo TLayerRdn::JunctionShoulder(std::int32_t JunctionNumber) {
  return FRoadLapFile ? FRoadLapFile->JunctionShoulder(JunctionNumber) : TRoadLapsInfo{};
}

std::string TLayerRdn::TailName(const std::string& RoadNumber, std::int32_t JunctionNumber) {
  return RdnTailName(FJunctionFile.get(), RoadNumber, JunctionNumber);
}

std::string TLayerRdn::RoadlapName(const TRoadLap& RoadLap, bool WithRoads) {
  return RdnRoadlapName(FRoadLapFile.get(), FJunctionFile.get(), RoadLap, WithRoads);
}

std::string TLayerRdn::JunctionName(std::int32_t JunctionNumber, bool WithRoads) {
  return RdnJunctionName(FJunctionFile.get(), JunctionNumber, WithRoads);
}

double TLayerRdn::RoadLength(const std::string& RoadNumber, TRoadLengthType LengthType) {
  return RdnRoadLength(FRoadLapFile.get(), RoadNumber, LengthType);
}

Ref<IGrfObject> TLayerRdn::RoadObj(const std::string& RoadNumber) {
  if (RoadNumber.empty() || !ExistsObjFile()) return nullptr;
  try {
    const TRoadLapsInfo laps = RoadLaps(RoadNumber);
    if (laps.empty()) return nullptr;
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetLayerType(ltRdn);
    line->SetTable(TJivFullName::Make(DatabaseName(), RoadObjTableName, ""));
    line->SetIdt(RoadNumberToIdt(RoadNumber));
    line->SetAppData("RoadNumber", RoadNumber);
    line->SetLabelText(0, RoadNumber);
    if (Ref<ILayerRdnCfg> cfg = GetCfg()) {
      line->SetBodyDraw(cfg->GetRoadlapLineDraw(ObjWin));
      line->SetLabelDraw(cfg->GetRoadlapLabelDraw(ObjWin));
    }
    for (const TRoadLapInfo& l : laps)
      if (Ref<IGrfLine> lap = QueryInterface<IGrfLine>(FObjFile->ObjectReadGrf(l.Idt)); lap && lap->ElementCount() > 0)
        line->ElementAdd(lap->GetElementCoords(0));
    if (line->ElementCount() == 0) return nullptr;
    return line;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerRdn - unknown error in GetRoadObj (%s)", e.what());
    return nullptr;
  }
}

Ref<IGrfObject> TLayerRdn::RoadlapObj(const TRoadLap& RoadLap) {
  if (RoadLapIsEmpty(RoadLap)) return nullptr;
  try {
    TRoadLapRec rec;
    if (!FRoadLapFile || !FRoadLapFile->ReadRoadLap(RoadLap, rec)) return nullptr;
    Ref<IGrfLine> line = QueryInterface<IGrfLine>(ReadObject(rec.Idt));
    if (!line) return nullptr;
    line->SetTable(TJivFullName::Make(DatabaseName(), RoadObjTableName, ""));
    line->SetBodyDraw(true);
    line->SetLabelDraw(true);
    line->SetStatDraw(true);
    if (line->ElementCount() > 1) line->SetElementCount(1);
    line->SetLabelText(0, rec.RoadNumber);
    return line;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerRdn - unknown error in GetRoadObj (%s)", e.what());
    return nullptr;
  }
}

Ref<IGrfObject> TLayerRdn::JunctionObj(std::int32_t JunctionNumber) {
  if (JunctionNumber == 0) return nullptr;
  try {
    TJunctionRec rec;
    if (!FJunctionFile || !FJunctionFile->ReadJunction(JunctionNumber, rec)) return nullptr;
    Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(ReadObject(rec.Idt));
    if (!p) return nullptr;
    p->SetTable(TJivFullName::Make(DatabaseName(), RoadObjTableName, ""));
    p->SetBodyDraw(true);
    p->SetLabelDraw(true);
    p->SetLabelText(0, std::to_string(JunctionNumber));
    return p;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerRdn - unknown error in GetCrossObj (%s)", e.what());
    return nullptr;
  }
}

bool TLayerRdn::NearRoadLap(const TMapCoordF& Coord, double Dist, TRoadLapInfo& Info) {
  return NearRoadLap(TDynCoordFArray{Coord}, Dist, Info);
}

bool TLayerRdn::NearRoadLap(const TDynCoordFArray& Line, double Dist, TRoadLapInfo& Info) {
  Info = {};
  if (Line.empty() || !ExistsObjFile()) return false;
  TRdnNearLap search(Line, Dist);
  FObjFile->ReadObjectsRect(pmNone, "", TGrfKinds{2}, {1}, roLevel, search.SearchRect(), "", TMapSpread{},
                            [&](const Ref<IGrfObject>& Obj) {
                              Ref<IGrfLine> l = QueryInterface<IGrfLine>(Obj);
                              if (!l) return;
                              TRdnLapCandidate c;
                              c.Idt = Obj->Idt();
                              for (int i = 0; i < l->ElementCount(); ++i) c.Lines.push_back(l->GetElementCoords(i));
                              c.Junction1 = Obj->GetAppData("Junction1");
                              c.Junction2 = Obj->GetAppData("Junction2");
                              c.RoadClass = Obj->GetAppData("RoadClass");
                              c.RoadNumber = Obj->GetAppData("RoadNumber");
                              search.Visit(c);
                            });
  Info = search.Info();
  return search.Found() && RoadLapExists(Info.RoadLap);
}

bool TLayerRdn::NearJunction(const TMapCoordF& Coord, double Dist, TRoadLapInfo& Info) {
  Info = {};
  if (!ExistsObjFile()) return false;
  TRdnNearJunction search(Coord, Dist);
  FObjFile->ReadObjectsRect(pmNone, "", TGrfKinds{1}, {3}, roLevel, search.SearchRect(), "", TMapSpread{},
                            [&](const Ref<IGrfObject>& Obj) {
                              search.Visit(Obj->Idt(), Obj->Origin(), Obj->GetAppData("JunctionNumber"));
                            });
  Info = search.Info();
  return search.Found();
}

bool TLayerRdn::EditThrough(const char* Right, const char* WriteError,
                            const std::function<bool(const std::string&)>& Record, const std::function<bool()>& Object) {
  if (!RdnCanEdit(Right)) {
    MessageError("Úpravy silniční sítě nejsou povoleny.");
    return false;
  }
  // The records and the objects share the default session's database: one transaction holds both.
  Ref<IjivManager> jiv = TablesJIV();
  const std::string sessionName = jiv ? jiv->DefaultSession() : std::string();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(sessionName) : nullptr;
  Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName()) : nullptr;
  if (!db || db->TransactionInProgress() || !db->TransactionStart(false)) {
    MessageError(WriteError);
    return false;
  }
  const auto fail = [&](const std::string& Text) {
    db->TransactionRollback();
    MessageError(Text);
    return false;
  };
  try {
    if (!Record(sessionName)) return fail(WriteError);
    if (Object && !Object()) return false;  // Object rolled back and said why
  } catch (...) {
    db->TransactionRollback();
    throw;
  }
  if (!db->TransactionCommit()) return fail(WriteError);
  return true;
}

bool TLayerRdn::WriteJunctionEdit(const TJunctionRec& Rec) {
  Ref<IjivManager> jiv = TablesJIV();
  return EditThrough(
      "Tools\\Rdn\\EditJunction", "Chyba při zápisu záznamu uzlu",
      [&](const std::string&) { return FJunctionFile && FJunctionFile->WriteJunction(Rec, true); },
      [&]() {
        Ref<IjivSession> s = jiv->SessionOpen(jiv->DefaultSession());
        Ref<IjivDatabase> db = s->DatabaseOpen(DatabaseName());
        Ref<IGrfPoint> p = ExistsObjFile() ? QueryInterface<IGrfPoint>(FObjFile->ObjectReadGrf(Rec.Idt)) : nullptr;
        if (!p) {
          db->TransactionRollback();
          MessageError("Objekt křižovatky nenalezen");
          return false;
        }
        p->SetAppData("JunctionNumber", std::to_string(Rec.JunctionNumber));
        p->SetAppData("JunctionCharacter", std::to_string(int(Rec.JunctionCharacter)));
        p->SetDefNumber(Rec.JunctionCharacter);
        if (!FObjFile->ObjectReplace(p, true)) {
          db->TransactionRollback();
          MessageError("Chyba při přepisování grafického objektu");
          return false;
        }
        return true;
      });
}

bool TLayerRdn::WriteRoadLapEdit(const TRoadLapRec& Rec) {
  Ref<IjivManager> jiv = TablesJIV();
  return EditThrough(
      "Tools\\Rdn\\EditRoadLap", "Chyba při zápisu záznamu silničního úseku",
      [&](const std::string&) { return FRoadLapFile && FRoadLapFile->WriteRoadLap(Rec, true); },
      [&]() {
        Ref<IjivSession> s = jiv->SessionOpen(jiv->DefaultSession());
        Ref<IjivDatabase> db = s->DatabaseOpen(DatabaseName());
        Ref<IGrfObject> o = ExistsObjFile() ? FObjFile->ObjectReadGrf(Rec.Idt) : nullptr;
        if (!QueryInterface<IGrfLine>(o)) {
          db->TransactionRollback();
          MessageError("Objekt silničního úseku nenalezen");
          return false;
        }
        o->SetStore1(Rec.RoadClass);
        o->SetAppData("Junction1", std::to_string(Rec.RoadLap.Junction1));
        o->SetAppData("Junction2", std::to_string(Rec.RoadLap.Junction2));
        o->SetAppData("RoadNumber", Rec.RoadNumber);
        o->SetAppData("RoadClass", std::to_string(int(Rec.RoadClass)));
        o->SetAppData("International", RoadLapExitsToStr(Rec));
        if (!FObjFile->ObjectReplace(o, true)) {
          db->TransactionRollback();
          MessageError("Chyba při přepisování grafického objektu silničního úseku");
          return false;
        }
        return true;
      });
}

bool TLayerRdn::WriteRoadEdit(const TRoadRec& Rec) {
  // Only the comment changes: the laps and their objects stay.
  return EditThrough("Tools\\Rdn\\EditRoad", "Chyba při zápisu záznamu silnice",
                     [&](const std::string&) { return FRoadFile && FRoadFile->WriteRoad(Rec, true); }, nullptr);
}

void TLayerRdn::EditJunction(std::int32_t JunctionNumber, bool Edit) {
  TJunctionRec rec;
  if (!FJunctionFile || !FJunctionFile->ReadJunction(JunctionNumber, rec)) return;
  const bool edit = Edit && RdnCanEdit("Tools\\Rdn\\EditJunction");
  if (TJunctionDlg::Execute(rec, edit, this) && edit) WriteJunctionEdit(rec);
}

void TLayerRdn::EditRoadLap(const TRoadLap& RoadLap, bool Edit) {
  TRoadLapRec rec;
  if (!FRoadLapFile || !FRoadLapFile->ReadRoadLap(RoadLap, rec)) return;
  const bool edit = Edit && RdnCanEdit("Tools\\Rdn\\EditRoadLap");
  if (TRoadLapDlg::Execute(rec, edit, this) && edit) WriteRoadLapEdit(rec);
}

void TLayerRdn::EditRoad(const std::string& RoadNumber, bool Edit) {
  TRoadRec rec;
  if (!FRoadFile || !FRoadFile->ReadRoad(RoadNumber, rec)) return;
  const bool edit = Edit && RdnCanEdit("Tools\\Rdn\\EditRoad");
  if (TRoadDlg::Execute(rec, edit, this) && edit) WriteRoadEdit(rec);
}

void TLayerRdn::DocumentsEdit(const TGrfIdt& Idt, bool Edit) {
  const bool edit = Edit && StnModule(StnModuleDocuments) && RdnCanEdit("Tools\\Rdn\\DocumentsEdit");
  TBrwDocumentLink::Execute(Idt, DatabaseName(), RoadNetDocTableName, "", edit, ltRdn, 4095, AllDocumentSiteTypes);
}

namespace {
std::vector<std::pair<std::string, TRdnLayerRegistration>>& Registrations() {
  static std::vector<std::pair<std::string, TRdnLayerRegistration>> r;
  return r;
}
}  // namespace

void AddRdnLayerRegistration(const std::string& Name, TRdnLayerRegistration Registration) {
  for (auto& r : Registrations())
    if (r.first == Name) {
      r.second = std::move(Registration);
      return;
    }
  Registrations().emplace_back(Name, std::move(Registration));
}

std::vector<std::string> RdnLayerRegistrations() {
  std::vector<std::string> out;
  for (const auto& r : Registrations()) out.push_back(r.first);
  return out;
}

void TLayerRdn::DocumentsBrw() {
  if (!StnModule(StnModuleDocuments)) return;
  TBrwDocumentSite::Execute(DocLinkBrowserEnv().Session, DatabaseName(), RoadNetDocTableName, "",
                            StnModule(RdnModuleRdnEdit), [this](const TGrfIdt& Idt) { return ObjectOf(Idt); }, nullptr);
}

void TLayerRdn::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterRdnActions();
  for (const auto& [name, registration] : Registrations()) {
    try {
      registration(*this);
    } catch (const std::exception& e) {
      WriteLog(mtErr, "TLayerRdn.LoadLayerConfiguration: " + name + ": " + e.what());
    }
  }
}

void TLayerRdn::BrwRoad() { TRoadBrw::Execute(this); }
void TLayerRdn::BrwRoadLap() { TRoadLapBrw::Execute(this); }
void TLayerRdn::BrwJunction() { TJunctionBrw::Execute(this); }
bool TLayerRdn::SelectRoad(std::string& RoadNumber) { return TRoadBrw::Select(this, RoadNumber); }
bool TLayerRdn::SelectRoadLap(TRoadLap& RoadLap) { return TRoadLapBrw::Select(this, RoadLap); }
bool TLayerRdn::SelectJunction(std::int32_t& JunctionNumber) { return TJunctionBrw::Select(this, JunctionNumber); }

bool TLayerRdn::MultiSelectRoad(std::vector<std::string>& RoadNumbers) {
  const std::string db = DatabaseName();
  TJivError error;
  const Ref<IRoadFile> roads = TRoadFile::Open(db, RoadTableName, error);
  if (!roads) {
    MessageJivTableError(db, RoadTableName, JivErrorText(error));
    return false;
  }
  const Ref<IRoadFile> temp = TRoadFile::OpenTemp(db, RoadTableName, error);
  if (!temp) {
    MessageError("Selektivní soubor silnic nevytvořen!");
    roads->Close();
    return false;
  }
  const Ref<IjivManager> jiv = TablesJIV();
  bool ok = true;
  const std::string fill = RdnSelectRoadsSql(temp->FetchTableName(), RoadTableName, RoadNumbers);
  if (!fill.empty() && !(jiv && jiv->ExecQuery(jiv->DefaultSession(), db, "", fill, 60000))) {
    MessageError("Chyba při vykonávání SQL dotazu!");
    ok = false;
  }
  const Ref<IjivDataSource> sel = temp->FetchDataSource();
  if (ok) ok = TbrwMulti::MultiSelect(roads->FetchDataSource(), sel, RoadColumns, "RDN", "", "Silniční síť");
  if (ok) {
    std::vector<std::string> chosen;
    const TReadResult read = TJivFile::ReadRecords(pmNone, "", sel, "", false, rdForward, [&](void* Rec) {
      chosen.push_back(sel->GetValueAsString(Rec, "RoadNumber"));
    });
    ok = read == lrOK;
    if (ok) RoadNumbers = chosen;
  }
  temp->Close();
  roads->Close();
  return ok;
}

namespace {
void RdnLocalize(const Ref<IGrfObject>& Obj, const char* Missing) {
  if (!Obj || !StnLocalizeHook()) return MessageWarning(Missing);
  StnLocalizeHook()(Obj);
}
}  // namespace

void TLayerRdn::FindRoad() {
  std::string road;
  if (SelectRoad(road)) RdnLocalize(RoadObj(road), "Grafický objekt silnice nebyl nalezen!");
}

void TLayerRdn::FindRoadLap() {
  TRoadLap lap{};
  if (SelectRoadLap(lap)) RdnLocalize(RoadlapObj(lap), "Grafický objekt úseku nebyl nalezen!");
}

void TLayerRdn::FindJunction() {
  std::int32_t junction = 0;
  if (SelectJunction(junction)) RdnLocalize(JunctionObj(junction), "Grafický objekt uzlu nebyl nalezen!");
}

void RegisterRdnLayer() {
  RegisterLayerClass(ltRdn, [] { return Ref<IViewLayer>(MakeRef<TLayerRdn>()); });
}

}  // namespace korvi
