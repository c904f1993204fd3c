#include "layers/video/S_LayerVid.h"

#include <cstdlib>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "rtl/SysUtils.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/Fr_VidIdent.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjLine.h"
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

private:
  Ref<TLayerVidCfg> FCfg;
  std::string FFltLap;
  Ref<IVidFile> FVidLap;
  Ref<TObjLine> FLine;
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
}

void TLayerVid::Deactivate() {
  if (TTWIdent* w = VidIdentWindow()) RegisterVidIdentFrame(*w, false);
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
  const TJivFullName table{"", DatabaseName(), file->FetchTableName()};
  ex.SetDrawCfg(FVidCfg->GetDrawCfg("", table));
  ex.SetOnLoadData([&](TCommExecutive& E, TTargetID, Ref<IGrfObject>& Obj, void* Data) {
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
    bool forward = dirs.Has(vdForward), back = dirs.Has(vdBack) || dirs.Empty();
    if (vid) {
      forward = dirs.Has(vdForward) && vid->ExistLap(key, static_cast<std::uint8_t>(kind), vdForward);
      back = dirs.Has(vdBack) ? vid->ExistLap(key, static_cast<std::uint8_t>(kind), vdBack) : dirs.Empty();
    }
    ApplyLook(*line, attr.LineAtr, forward, back);
    Obj = line;
  });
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
