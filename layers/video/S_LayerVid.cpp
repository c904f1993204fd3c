#include "layers/video/S_LayerVid.h"

#include "layers/video/Tw_VideoViewer.h"

#include <cstdlib>
#include <numbers>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"
#include "shell/managers/M_ProcessControl.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/A_LayerVid.h"
#include "layers/video/Br_LapVid.h"
#include "layers/video/Br_VidMgr.h"
#include "layers/video/Ed_VidImport.h"
#include "layers/video/Ed_VidImportMgr.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "layers/video/Fr_VidIdent.h"
#include "config/Tw_LayerDisplay.h"
#include "mapview/MapCanvasVcl.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "base/R_Polyline.h"

#include <algorithm>
#include <cmath>
#include "shell/layers/MapLayerMgr.h"

namespace korvi {

TLayerType VidLapKind(std::int32_t Store1, std::int32_t Store2) {
  return Store1 >= 0 && Store2 >= 0 ? ltStn : ltRdn;
}

TStreetLap VidLapKey(std::int32_t Store1, std::int32_t Store2) {
  if (VidLapKind(Store1, Store2) == ltStn) return TStreetLap{Store1, Store2};
  return TStreetLap{std::abs(Store1), std::abs(Store2)};
}

tVideoDirects VidDirectsOfText(const std::string& Text) {
  char* end = nullptr;
  const long n = std::strtol(Text.c_str(), &end, 10);
  if (Text.empty() || (end && *end)) return tVideoDirects{};
  return tVideoDirects{static_cast<std::uint8_t>(n & 3)};
}

std::string VidLapObjectName(std::int32_t Store1, std::int32_t Store2) {
  if (Store1 < 0 && Store2 < 0)
    return "silniční úsek: " + std::to_string(std::abs(Store1)) + "." + std::to_string(std::abs(Store2));
  return "uliční úsek: " + std::to_string(Store1) + "." + std::to_string(Store2);
}

TVidMarks VidLineCaps(tVideoDirects Dirs, const std::function<bool(tVideoDirect)>& Exist) {
  TVidMarks m;
  m.Forward = Dirs.Has(vdForward) && (!Exist || Exist(vdForward));
  m.Back = Dirs.Has(vdBack) && (!Exist || Exist(vdBack));
  return m;
}

TVidMarks VidPointMarks(tVideoDirects Dirs, const std::function<bool(tVideoDirect)>& Exist) {
  TVidMarks m;
  m.Forward = Dirs.Has(vdForward) && (!Exist || Exist(vdForward));
  m.Back = Dirs.Has(vdBack) ? (!Exist || Exist(vdBack)) : Dirs.Empty();
  return m;
}

bool VidHalfway(const TDynCoordFArray& Line, TMapCoordF& At, double& Angle) {
  double length = 0;
  for (std::size_t i = 1; i < Line.size(); ++i)
    length += std::hypot(Line[i].Y - Line[i - 1].Y, Line[i].X - Line[i - 1].X);
  if (length <= 0) return false;
  double rest = length / 2;
  for (std::size_t i = 1; i < Line.size(); ++i) {
    const double dy = Line[i].Y - Line[i - 1].Y, dx = Line[i].X - Line[i - 1].X;
    const double seg = std::hypot(dy, dx);
    if (seg <= 0) continue;
    if (rest <= seg || i + 1 == Line.size()) {
      const double t = std::min(rest / seg, 1.0);
      At = TMapCoordF{Line[i - 1].Y + dy * t, Line[i - 1].X + dx * t};
      Angle = std::atan2(dy, dx);
      return true;
    }
    rest -= seg;
  }
  return false;
}

namespace {

// The executor of one pass: the one line every record is loaded into, and the manager's video
// table when a lap filter is in force.
class TVidExecutive : public TCommExecutive {
public:
  TVidExecutive(const Ref<TLayerVidCfg>& Cfg, const std::string& FltLap, const std::string& Database)
      : TCommExecutive(ltVid), FCfg(Cfg), FFltLap(FltLap) {
    if (FFltLap.empty() || !Cfg) return;
    TJivError error;
    Ref<IjivManager> jiv = TablesJIV();
    Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    if (!session) return;
    Ref<IVidFile> vid = TVidFile::Open(session, Database, Cfg->ActVidMgrName(), "", error, false);
    auto* file = dynamic_cast<TVidFile*>(vid.get());
    if (file && file->LapFilterApply(FFltLap))
      FVidLap = vid;
    else if (vid)
      vid->Close();
  }
  ~TVidExecutive() override {
    if (FVidLap) FVidLap->Close();
  }
  Ref<IVidFile> VidLap() const { return FVidLap; }
  Ref<TObjLine> Line() {
    if (!FLine) FLine = MakeRef<TObjLine>();
    return FLine;
  }
  Ref<TObjPoint> Point() {
    if (!FPoint) FPoint = MakeRef<TObjPoint>();
    return FPoint;
  }
  // What the loader found for the point of the record.
  TVidMarks Marks;
  float RotFor = 0, RotBack = 0;

  // A point is drawn once per direction with video, the backward mark first; identification
  // tests the backward mark, then the forward one, and the first hit is the lap's.
  void RecExecute(void* Data) override {
    Marks = {};
    if (!IsPointPass()) {
      TCommExecutive::RecExecute(Data);
      return;
    }
    try {
      Ref<IGrfObject> obj = FGrfObj;
      FLoad(*this, TargetId(), obj, Data);
      Ref<TObjPoint> p = obj ? FPoint : nullptr;
      if (p) {
        const auto mark = [&](tVideoDirect D) {
          p->SetAppData(VideoDirectData, D == vdBack ? "2" : "1");
          p->SetRotation(D == vdBack ? RotBack : RotFor);
          if (TargetId().Target == twIdent) {
            p->Draw(MapCanvas().get(), DrawCfg(), dmMask);
            if (MapCanvas()->TestIdent(Rect())) {
              AddObject(p->Duplicate());
              MapCanvas()->Clear(0);
              return true;
            }
            return false;
          }
          p->Draw(MapCanvas().get(), DrawCfg(), TargetId().Target == twPrint ? dmPrint : dmNormal);
          return false;
        };
        if (TargetId().Target != twPreview) {
          const bool hit = Marks.Back && mark(vdBack);
          if (!hit && Marks.Forward) mark(vdForward);
        }
      }
    } catch (const std::exception& e) {
      WriteLogFmtV(mtErr, "TDrawExcecutive.InternalTreatProc: Object drawing failed (%s, %s)",
                   {std::string("point"), std::string(e.what())});
    }
    Ref<IMapObjServices> services = ObjServices();
    if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
      pc->Increment(1);
      if (pc->Abort()) ProgressInterrupt();
    }
  }
  void SetPointPass(TOnLoadEvent Load) { FLoad = std::move(Load); }
  bool IsPointPass() const { return static_cast<bool>(FLoad); }

private:
  Ref<TLayerVidCfg> FCfg;
  std::string FFltLap;
  Ref<IVidFile> FVidLap;
  Ref<TObjLine> FLine;
  Ref<TObjPoint> FPoint;
  TOnLoadEvent FLoad;
};

// The layer's look on the lap's line; with the caps shown, the end of the line carries the arrow
// of the forward films, its start that of the backward ones.
void ApplyLook(IObjLineDisplay& Line, const TVidLineAtr& A, bool Forward, bool Back) {
  TLineDisplayRec d = Line.DisplayRec();
  d.LineDashStyle = A.LineDashStyle;
  d.LineWidth = A.LineWidth;
  d.LineColor = A.LineColor;
  d.LineOpacity = A.LineOpacity;
  d.LineStartCap = A.LineDrawCap && Back ? A.LineStartCap : lcNone;
  d.LineStartCapZoom = A.LineStartCapZoom;
  d.LineStartCapShift = A.LineStartCapShift;
  d.LineEndCap = A.LineDrawCap && Forward ? A.LineEndCap : lcNone;
  d.LineEndCapZoom = A.LineEndCapZoom;
  d.LineEndCapShift = A.LineEndCapShift;
  d.LineDashCap = A.LineDashCap;
  Line.SetDisplayRec(d);
}

}  // namespace

TLayerVid::TLayerVid() : TLayerComm(ltVid), FVidCfg(MakeRef<TLayerVidCfg>()) {
  SetLayerCfg(FVidCfg);
  FVidCfg->SetActiveManagerProbe([this] { return ActiveVideoMgr(); });
}

void TLayerVid::SetDatabaseName(const std::string& Value) { FVidCfg->SetDatabaseName(Value); }

void TLayerVid::Activate() {
  FVidDef = TGrfFile::PublicAttach(ltVid, DatabaseName(), VidDefTable, "");
  if (!StreetLayerThere() && !RoadLayerThere())
    WriteLog(mtWrn, "Videopasport: vrstvy uliční a silniční sítě nejsou zapnuty, úseky s videem nelze spojit se sítí.");
  if (TTWIdent* w = VidIdentWindow()) RegisterVidIdentFrame(*w, true);
  // The managers' list looks into a manager's laps through the lap list.
  VidMgrHooks().ShowLaps = [this](const std::string& Manager) { ShowVideoLap(Manager, false); };
  VidMgrHooks().Fill = [](tVidMgrRec& Rec) { return TfrmImportVid::Execute(Rec); };
  VidMgrHooks().Import = [](const std::string& Manager) { return TfrmImportVidMgr::Execute(Manager); };
}

void TLayerVid::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterVidActions(*this);
  RegisterVideoViewer();
}

void TLayerVid::ShowVideoMgr() { TfrmBrVidMgr::Execute(this); }

namespace {
void LocalizeVidObj(const Ref<IGrfObject>& Obj) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLocalizationMgr> loc = reg ? reg->As<TLocalizationMgr>(msLocalization) : nullptr;
  if (loc && Obj) loc->Localize(Obj);
}
}  // namespace

void TLayerVid::ShowVideoLap(const std::string& MgrName, bool AllowView) {
  const std::string name = MgrName.empty() ? FVidCfg->ActVidMgrName() : MgrName;
  Ref<IjivManager> jiv = TablesJIV();
  TJivError error;
  Ref<IVidFile> vid =
      jiv ? TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), DatabaseName(), name, "", error, false) : nullptr;
  if (!vid) {
    MessageJivOpenError("Úseky s videopasportem", DatabaseName(), name, JivErrorText(error));
    return;
  }
  TGrfIdt idt;
  TfrmBrLapVid::Execute(this, vid->FetchDataSource(), AllowView, idt);
  vid->Close();
  if (!idt.IsNull()) LocalizeVidObj(GetVidObj(idt));
}

bool TLayerVid::Browser(Ref<IGrfObject>& GrfObj) {
  GrfObj = nullptr;
  TJivError error;
  Ref<IVidFile> vid = OpenVidFile(error);
  if (!vid) {
    MessageJivOpenError("Úseky s videopasportem", DatabaseName(), FVidCfg->ActVidMgrName(), JivErrorText(error));
    return false;
  }
  TGrfIdts idts;
  const bool chosen = TfrmBrLapVid::Select(this, vid->FetchDataSource(), idts);
  vid->Close();
  if (!chosen) return false;
  ProgressStart(pmProgress, static_cast<int>(idts.size()), "Hledání objektů videopasportu",
                "Chcete skutečně přerušit průběh?");
  try {
    for (const TGrfIdt& idt : idts) {
      if (Ref<IGrfObject> obj = GetVidObj(idt)) {
        const Ref<IGrfLine> line = QueryInterface<IGrfLine>(obj);
        const Ref<IGrfLine> into = QueryInterface<IGrfLine>(GrfObj);
        if (!GrfObj)
          GrfObj = obj;
        else if (line && into && line->ElementCount() > 0)
          into->ElementAdd(line->GetElement(0));
      }
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  } catch (...) {
  }
  ProgressDone();
  if (!GrfObj) {
    MessageWarning("Grafický objekt videopasportu nebyl nalezen !");
    return false;
  }
  return true;
}

bool TLayerVid::SelectVideoMgr(tVidMgrRec& Rec) { return TfrmBrVidMgr::Select(this, Rec); }

void TLayerVid::VideoMgrChanged() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (!gui) return;
  if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  if (IMapWindows* windows = gui->MapWindows())
    for (int i = 0; i < windows->Count(); ++i)
      if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

void TLayerVid::Deactivate() {
  if (TTWIdent* w = VidIdentWindow()) RegisterVidIdentFrame(*w, false);
  VidMgrHooks().ShowLaps = nullptr;
  VidMgrHooks().Fill = nullptr;
  VidMgrHooks().Import = nullptr;
  DeactiveVideoMgr();
  if (FVidDef) FVidDef->Close();
  FVidDef = nullptr;
}

void TLayerVid::DeactiveVideoMgr() {
  if (FVidObj) FVidObj->Close();
  FVidObj = nullptr;
}

Ref<IVidObjFile> TLayerVid::VidObjFile() {
  const std::string name = FVidCfg->ActVidMgrName();
  const std::string table = name.empty() ? std::string() : name + VidObjSuffix;
  if (FVidObj && SameText(FVidObj->FetchTableName(), table)) return FVidObj;
  if (name.empty()) return nullptr;
  // The file of the manager chosen before is let go, not closed: a caller may still read it.
  FVidObj = nullptr;
  TJivError error;
  Ref<IVidObjFile> file = TVidObjFile::Open(DatabaseName(), table, false, error, false);
  if (!file) return nullptr;
  FVidObj = file;
  return FVidObj;
}

Ref<IVidFile> TLayerVid::OpenVidFile(TJivError& Error) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  if (!session || FVidCfg->ActVidMgrName().empty()) return nullptr;
  return TVidFile::Open(session, DatabaseName(), FVidCfg->ActVidMgrName(), "", Error, false);
}

Ref<IGrfObject> TLayerVid::GetVidObj(const TGrfIdt& Idt) {
  if (!ActiveVideoMgr()) return nullptr;
  Ref<IVidObjFile> file = VidObjFile();
  if (!file) return nullptr;
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(file->ObjectRead(Idt));
  if (obj) obj->SetLayerType(ltVid);
  return obj;
}

tVidFileRecs TLayerVid::VidLapRead(const TStreetLap& Lap, TLayerType Kind, tVideoDirects Dirs,
                                   const std::string& Filter, bool WithBlobs) {
  TJivError error;
  Ref<IVidFile> vid = OpenVidFile(error);
  if (!vid) return {};
  tVidFileRecs recs = vid->RecordsRead(Lap, static_cast<std::uint8_t>(Kind), Dirs, Filter, WithBlobs);
  vid->Close();
  return recs;
}

bool TLayerVid::StreetLayerThere() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers && layers->GetLayer(ltStn);
}

bool TLayerVid::RoadLayerThere() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers && layers->GetLayer(ltRdn);
}

TReadResult TLayerVid::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerVid::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!Objects) return lrOK;
  // The identification window may be made after the layers: the page is registered at the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = VidIdentWindow(); w && !w->GetLayerFrame(ltVid)) RegisterVidIdentFrame(*w, true);
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

TReadResult TLayerVid::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  if (!Canvas || !(ident ? FVidCfg->GetIdent(WinID) : FVidCfg->GetDraw(WinID))) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  const TMapScaleRange range = FVidCfg->GetScaleRange();
  if (range.Min > scale || (range.Max != 0 && scale > range.Max)) return lrOK;
  Ref<IVidObjFile> file = VidObjFile();
  if (!file) return lrError;
  const tVideoAttribute attr = FVidCfg->VideoAttribute();
  TVidExecutive ex(FVidCfg, FFilterLap, DatabaseName());
  ex.SetMapCanvas(Canvas);
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  const TJivFullName table = TJivFullName::Make(DatabaseName(), file->FetchTableName(), "");
  ex.SetDrawCfg(FVidCfg->GetDrawCfg("", table));
  const TOnLoadEvent load = [&](TCommExecutive& E, TTargetID, Ref<IGrfObject>& Obj, void* Data) {
    auto& vex = static_cast<TVidExecutive&>(E);
    Obj = nullptr;
    const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
    const TLayerType kind = VidLapKind(rec.Store1, rec.Store2);
    const TStreetLap key = VidLapKey(rec.Store1, rec.Store2);
    Ref<IVidFile> vid = vex.VidLap();
    // A lap with a film in any direction passes the filter.
    if (vid && attr.AcceptFilter && !vid->ExistLap(key, static_cast<std::uint8_t>(kind))) return;
    Ref<TObjLine> line = vex.Line();
    std::string why;
    if (!line->LoadFromData(GrfBufToRec(rec), why)) {
      LayerDrawingReportAdd(table.TableName + ": " + GrfIdtText(rec.Idt()) + " " + why);
      return;
    }
    line->SetLayerType(ltVid);
    line->SetTable(table);
    line->SetStatDraw(false);
    const tVideoDirects dirs = VidDirectsOfText(line->GetAppData(VideoDirectData));
    std::function<bool(tVideoDirect)> exist;
    if (vid) exist = [&](tVideoDirect D) { return vid->ExistLap(key, static_cast<std::uint8_t>(kind), D); };
    if (attr.Style != vsPoint) {
      const TVidMarks caps = VidLineCaps(dirs, exist);
      ApplyLook(*line, attr.LineAtr, caps.Forward, caps.Back);
      Obj = line;
      return;
    }
    // The mark stands at the middle of the lap's part in view.
    TDynCoordFArray coords = line->ElementCount() > 0 ? line->GetElementCoords(0) : TDynCoordFArray{};
    if (Ref<IMapProjection> p = vex.MapCanvas() ? vex.MapCanvas()->Projection() : nullptr;
        p && line->ElementCount() == 1) {
      const TLines clipped = ClipLinesToRect(TLines{coords}, p->BoundingRect());
      if (!clipped.empty() && !clipped.front().empty()) coords = clipped.front();
    }
    TMapCoordF at{};
    double angle = 0;
    VidHalfway(coords, at, angle);
    Ref<TObjPoint> point = vex.Point();
    point->SetLayerType(ltVid);
    point->SetTable(table);
    point->SetIdt(line->Idt());
    point->SetOrigin(at);
    point->SetDefLink(VidDefLink);
    point->SetDefNumber(attr.PointAtr.DefNumber + 1);
    point->SetZoomWidth(attr.PointAtr.XZoom);
    point->SetZoomHeight(attr.PointAtr.YZoom);
    point->SetStore1(line->Store1());
    point->SetStore2(line->Store2());
    vex.Marks = VidPointMarks(dirs, exist);
    vex.RotBack = static_cast<float>(angle - std::numbers::pi / 2);
    vex.RotFor = static_cast<float>(angle + std::numbers::pi / 2);
    Obj = point;
  };
  if (attr.Style == vsPoint)
    ex.SetPointPass(load);
  else
    ex.SetOnLoadData(load);
  const TMapRectF query = pr->BoundingRect();
  const TReadResult r = file->ReadRecordsRect(pmNone, "", TGrfKinds{2}, {1}, roLevel, query, "",
                                              TMapSpread{10, 100, 5}, ident ? rdBackward : rdForward, ex.Proc());
  if (r == lrError) LayerDrawingReportAdd(file->FetchTableName() + ": " + file->FetchLastErrorStr());
  return r;
}

std::string TLayerVid::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj) return {};
  return VidLapObjectName(Obj->Store1(), Obj->Store2());
}

std::string TLayerVid::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  if (Ref<IVidObjFile> file = VidObjFile()) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(file->ObjectRead(Idt));
    return obj ? ObjectName(obj) : std::string();
  }
  return TLayerComm::ObjectName(TableName, Idt);
}

TPalette TLayerVid::DrawPalette(const std::string&) { return FVidDef ? FVidDef->GetPalette() : TPalette{}; }

TLayerVid* VidLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerVid*>(layers->GetLayer(ltVid).get()) : nullptr;
}

void RegisterVidLayer() {
  RegisterLayerClass(ltVid, [] { return Ref<IViewLayer>(MakeRef<TLayerVid>()); });
}

}  // namespace korvi
