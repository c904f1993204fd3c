#include "layers/external/sapfiles/S_LayerSap.h"

#include "layers/external/sapfiles/Dlg_SapFiles.h"
#include "layers/external/sapfiles/Fr_SapIdent.h"
#include "modes/Tw_Ident.h"
#include "mapview/I_MapViewMgrs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <QTimer>

#include "appserver/client/M_Asc.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"

namespace korvi {

namespace {

TMapSpread SapFileSpread(IGrfFileCfg& File, IMapProjection* Projection) {
  const TSpreadCfg s = File.Spread();
  std::array<double, 3> m{};
  MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
              Projection, m);
  return TMapSpread{m[0], m[1], m[2]};
}

TTWIdent* SapIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

// On the embedded default this program names the local databases itself (a server elsewhere names
// its own): the databases of the other applications the application server knows get theirs
// beside the application's own, so that their files can be chosen and read.
void NameSharedAppDatabases() {
  TAsc* asc = MapAsc();
  if (!asc || !IsDllAddress(asc->ServerAddress())) return;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  if (!session) return;
  const std::string list = asc->AppIdentList();
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t end = std::min(list.find(',', at), list.size());
    const std::string ident = Trim(list.substr(at, end - at));
    at = end + 1;
    if (ident.empty() || AnsiSameText(ident, asc->AppName())) continue;
    const std::string db = asc->AppDbProxy(ident, 5);
    // A name that would lead out of the data folder is no database of ours.
    if (db.empty() || db.find_first_of("/\\") != std::string::npos || db.find("..") != std::string::npos ||
        session->DatabaseExists(db))
      continue;
    const std::string folder = EmbeddedDataFolder() + "/" + AnsiLowerCase(db);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    if (!session->DatabaseCreate(db, {TVariant(folder)}))
      WriteLog(mtWrn, "Místní databáze " + db + " aplikace " + ident + " není k dispozici (" + folder + ").");
  }
}

}  // namespace

std::function<std::string(const std::string&)>& SapAppIdentHook() {
  static std::function<std::string(const std::string&)> hook;
  return hook;
}

std::string TLayerSap::AppIdentOfDatabase(const std::string& Database) {
  if (SapAppIdentHook()) return SapAppIdentHook()(Database);
  TAsc* asc = MapAsc();
  return asc ? asc->AppIdentOfDatabase(Database) : std::string();
}

TLayerSap::TLayerSap() : TLayerComm(ltSap) {}

TLayerSap::~TLayerSap() = default;

Ref<TLayerSap> TLayerSap::CreateWithCfg() {
  Ref<TLayerSap> layer = MakeRef<TLayerSap>();
  layer->FSapCfg = MakeRef<TLayerSapCfg>();
  layer->SetLayerCfg(layer->FSapCfg);
  return layer;
}

void TLayerSap::Activate() {
  NameSharedAppDatabases();
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(10000);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { FSharingCache.ReleaseIdleShareDlls(); });
  FTimer->start();
  RegisterSapActions(*this);
  if (TTWIdent* w = SapIdentWindow()) RegisterSapIdentFrame(*w, true);
}

void TLayerSap::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterSapActions(*this);
}

void TLayerSap::Deactivate() {
  if (TTWIdent* w = SapIdentWindow()) RegisterSapIdentFrame(*w, false);
  FTimer.reset();
  FSharingCache.ClearCache();
}

TReadResult TLayerSap::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerSap::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = SapIdentWindow(); w && !w->GetLayerFrame(ltSap)) RegisterSapIdentFrame(*w, true);
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

// Drawing and identification walk the same files with the same loader. Identification takes
// the identify switches, the files from the last drawn back, the bounding rectangle of Rect, the
// backward reading, no vertex marks and no question to the server about the owner.
TReadResult TLayerSap::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  TLayerSapCfg* cfg = FSapCfg.get();
  if (!cfg || !Canvas || !(ident ? cfg->GetIdent(WinID) : cfg->GetDraw(WinID))) return lrOK;
  if (ident && !Objects) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!SapInScaleRange(cfg->ScaleRange(), scale)) return lrOK;
  TIntegerDynArray order = cfg->GetWindowFileOrder(WinID);
  if (ident) std::reverse(order.begin(), order.end());
  const TGrfSequenceType seq = ident ? stIdent : stDraw;
  // The objects ask the registry's managers once for the pass, also where no paint manager's
  // drawing opened a scope around the layer (printing, previews, identification).
  const TObjDrawingScope services;
  TSapExecutive ex;
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  ex.SetMapCanvas(Canvas);
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  ex.SetOnLoadData([this](TCommExecutive& E, TTargetID Id, Ref<IGrfObject>& Obj, void* Data) {
    LoadData(static_cast<TSapExecutive&>(E), Id, Obj, Data);
  });
  Ref<IMapCanvasWindow> window = ident ? nullptr : QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapRectF query = ident ? MapRectBounds(*Rect) : pr->BoundingRect();
  TReadResult result = lrOK;
  std::string expiry;
  for (const std::int32_t i : order) {
    Ref<IGrfFileCfg> fc = cfg->GetFileCfg(i);
    if (!fc) continue;
    ex.SetCfg(fc, WinID, scale);
    if (!cfg->GetFileUse(i) || !(ident ? fc->GetIdent(WinID) : fc->GetDraw(WinID)) ||
        !SapInScaleRange(fc->ScaleRange(), scale))
      continue;
    if (!ident && AppIdentOfDatabase(fc->DatabaseName()).empty()) {
      LayerDrawingReportAdd(fc->TableName() + ": na serveru nenalezena aplikace pro databázi " + fc->DatabaseName());
      continue;
    }
    ex.SetDrawCfg(cfg->GetDrawCfg("", fc->Table()));
    const TWordDynArray levels = fc->GetLevelSequence(seq, WinID);
    const TGrfKinds kinds = fc->GetKindSequence(seq, WinID);
    std::string filter;
    if (!fc->AcceptExpiried()) {
      if (expiry.empty()) {
        // The server's time, not the client's clock, decides what has expired; asked once a
        // pass, as it is a request to the server.
        Ref<IAsc> asc = TablesASC();
        const TDateTime now = asc ? asc->ServerTime() : Now();
        expiry = "ExpireTime > " + SqlTimestampLiteral(now > 0 ? now : Now());
      }
      filter = expiry;
    }
    Ref<IGrfFile> file = cfg->GetFileReadCache(i);
    if (!file) {
      LayerDrawingReportAdd(fc->TableName() + ": soubor nelze otevřít");
      result = lrError;
      continue;
    }
    const TGrfVerticesCfgRec vertices = fc->Vertices();
    const bool marks = window && fc->GetVerticesDraw(WinID) && SapInScaleRange(vertices.ScaleRange, scale);
    if (marks) {
      TPalette palette;
      if (ex.DrawCfg().Palette) palette = ex.DrawCfg().Palette->Colors();
      window->VerticesBegin(vertices.Symbol, vertices.Size,
                            PaletteColorAlpha(Canvas.get(), palette, vertices.Color, vertices.Opacity));
    }
    const TReadResult r =
        file->ReadRecordsRect(pmNone, "", kinds, std::vector<std::uint16_t>(levels.begin(), levels.end()),
                              fc->ReadingOrder(), query, filter, SapFileSpread(*fc, pr.get()),
                              ident ? rdBackward : rdForward, ex.Proc());
    if (window) window->VerticesEnd();
    // The worst result of the files: a file read well after one that failed does not answer
    // for the pass.
    if (r == lrError) result = lrError;
    if (r == lrAbort) return lrAbort;
    if (r == lrError) LayerDrawingReportAdd(fc->TableName() + ": " + file->FetchLastErrorStr());
  }
  return result;
}

void TLayerSap::LoadData(TSapExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
  Obj = nullptr;
  const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
  Obj = Executive.GetObj(rec.Kind);
  if (!Obj) return;
  std::string why;
  // Loaded at once from the row's own data stream, which the batch holds meanwhile.
  if (!Obj->LoadFromData(GrfBufToRecShared(rec), why)) {
    // The reused object still holds the previous record: it must not be drawn in its place.
    const Ref<IGrfFileCfg> fc = Executive.Cfg();
    LayerDrawingReportAdd((fc ? fc->TableName() : std::string()) + ": " + GrfIdtText(rec.Idt()) + " " + why);
    Obj = nullptr;
    return;
  }
  Obj->SetLayerType(ltSap);
  if (Executive.Cfg()) Obj->SetTable(Executive.Table());
  Obj->SetLabelDraw(Executive.LabelDraw(Obj->Level(), TargetId.WinID));
}

std::string TLayerSap::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj) return {};
  std::string name = GrfIdtText(Obj->Idt());
  std::string db, table;
  SplitSapTableName(Obj->Table().DatabaseName, db, table);
  const std::string app = AppIdentOfDatabase(db);
  if (!app.empty()) FSharingCache.ObjectName(app, name, Obj);
  return name;
}

std::string TLayerSap::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  if (FHasLastName && Idt == FLastIdtToName && AnsiSameText(TableName, FLastTableToName)) return FLastName;
  FHasLastName = true;
  FLastIdtToName = Idt;
  FLastTableToName = TableName;
  std::string db, table;
  SplitSapTableName(TableName, db, table);
  Ref<IGrfFile> file = FSapCfg ? FSapCfg->GetFileReadCache(FSapCfg->GetFileIndex(db, table)) : nullptr;
  if (file && file->ObjectExists(Idt)) {
    std::string log;
    Ref<IMapObject> obj = file->ObjectRead(Idt, log);
    FLastName = obj ? ObjectName(QueryInterface<IGrfObject>(obj)) : log;
  } else {
    FLastName = GrfIdtText(Idt);
  }
  return FLastName;
}

bool TLayerSap::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FSapCfg || !FSapCfg->GetIdent(WinID)) return false;
  std::string db, table;
  SplitSapTableName(Info.TableName, db, table);
  const int index = FSapCfg->GetFileIndex(db, table);
  if (index < 0) return false;
  Ref<IGrfFileCfg> fc = FSapCfg->GetFileCfg(index);
  return fc && fc->GetIdent(WinID) && fc->GetKindIdent(Info.Idt.Kind, WinID) &&
         fc->GetLevelCfg(Info.Idt.Level, WinID, lcIdent);
}

void RegisterSapLayer() {
  RegisterLayerClass(ltSap, [] { return Ref<IViewLayer>(TLayerSap::CreateWithCfg()); });
}

}  // namespace korvi
