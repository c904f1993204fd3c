#include "layers/grf/admin/R_Situation.h"

#include <QBuffer>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocContent.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/I_ProcessControl.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "printing/M_Print.h"
#include "rtl/Stream.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

TSituationHooks& SituationHooks() {
  static TSituationHooks h;
  return h;
}

double SituationDefaultScale(const TMapRectF& Rect) {
  const double y = std::abs(Rect.P2.Y - Rect.P1.Y) / SituationPageWidth;
  const double x = std::abs(Rect.P2.X - Rect.P1.X) / SituationPageHeight;
  return std::max(SituationMinScale, SituationMarginFactor * std::max(y, x));
}

TSituationView SituationDefaultView(const Ref<IGrfObject>& Obj, float WindowRotation) {
  TSituationView v;
  if (!Obj) return v;
  v.Origin = Obj->Origin();
  v.Rotation = -WindowRotation;
  // The picture's rectangle is measured in the frame the map is drawn in: turned by -Rotation.
  v.Scale = SituationDefaultScale(Obj->Rect(-v.Rotation));
  return v;
}

namespace {

std::string SessionName() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
}

void Line(TAniDialogType Kind, const std::string& Text) {
  if (SituationHooks().ProgressLine) return SituationHooks().ProgressLine(Kind, Text);
  if (Kind == dtERR)
    ProgressError(Text);
  else if (Kind == dtWRN)
    ProgressWarning(Text);
  else
    ProgressMessage(Text);
}

// The print manager's settings, as a printed map has them.
TSituationPaintCfg PaintCfg() {
  if (SituationHooks().PaintCfg) return SituationHooks().PaintCfg();
  TSituationPaintCfg c;
  Ref<TMapInterface> reg = MapRegistry();
  if (Ref<IPrintMgr> print = reg ? reg->As<IPrintMgr>(msPrint) : nullptr) {
    const TPrintCfgRec& p = print->Cfg();
    c.BackgroundColor = p.BackgroundColor;
    c.ErrorColor = p.ErrorColor;
    c.ConflictColor = p.ConflictColor;
    c.ResolveConflict = p.ResolveConflict;
    c.Monochrome = p.Monochrome;
    c.Saturated = p.Saturated;
    c.RenderQuality = p.RenderQuality;
    c.PixelZoom = p.PixelZoom;
    c.PointZoom = p.PointZoom;
  }
  return c;
}

IMapWindow* ActiveWindow() {
  IMapWindows* w = ViewMapWindows();
  return w ? w->Active() : nullptr;
}

float WindowRotation(IMapWindow* Window) {
  Ref<IMapProjection> p = Window ? Window->GetProjection() : nullptr;
  return p ? p->Rotation() : 0.0f;
}

TRenderQuality QualityOf(int LayerQuality, const TSituationPaintCfg& Cfg) {
  // The layer's own setting: 0 takes the print settings' quality, 1 standard, 2 best.
  if (LayerQuality == 0) return Cfg.RenderQuality >= 2 ? rqBest : rqStandard;
  return LayerQuality >= 2 ? rqBest : rqStandard;
}

Ref<IGrfAppInterfaceEx> AppOf(ILayerGrfApp& Layer) { return QueryInterface<IGrfAppInterfaceEx>(Layer.App()); }

bool SameCaption(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

// The layer's selection, whose objects a run over several objects draws.
Ref<ISelectFile> Selection(ILayerGrfApp& Layer) {
  Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(Ref<ILayerGrfApp>(&Layer));
  return state ? state->SelectFile() : nullptr;
}

// The archive block and the action bracket of one run, closed on every way out.
class TRunBracket {
public:
  TRunBracket(ILayerGrfApp& Layer, const Ref<IGrfAppInterfaceEx>& App) : FApp(App) {
    FArchive = TablesArchive();
    if (FArchive) FArchive->MemoryBegin(SituationArchiveCaption, Layer.WorkDatabaseName());
    if (FApp) FApp->BeginAction(dbaSituation);
  }
  ~TRunBracket() {
    if (FApp) FApp->EndAction(dbaSituation);
    if (FArchive) FArchive->MemoryEnd();
  }
  TRunBracket(const TRunBracket&) = delete;
  TRunBracket& operator=(const TRunBracket&) = delete;

private:
  Ref<IGrfAppInterfaceEx> FApp;
  Ref<IArchiveMgr> FArchive;
};

// The state of a single-object run, which lives on in the cut-out mode until it ends.
struct TSingleRun {
  Ref<ILayerGrfApp> Layer;
  Ref<IGrfObject> G;
  Ref<ICutOutFile> CutDb;
  TCutOutRec CutRec;
};

std::uint32_t ActiveUser() {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->ActiveUser() : 0;
}

TDateTime ServerTime() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->ServerTime() : Now();
}

void SingleDone(const std::shared_ptr<TSingleRun>& Run, bool Ok, const TMapCoordF& Origin, double Scale,
                float Rotation) {
  if (!Ok || !Run->G) return;
  ILayerGrfApp& layer = *Run->Layer;
  TRunBracket bracket(layer, AppOf(layer));
  const TMapCoordF o = Run->G->Origin();
  const TMapCoordF move{Origin.Y - o.Y, Origin.X - o.X};
  TCutOutRec& r = Run->CutRec;
  if (move.Y != r.Move.Y || move.X != r.Move.X || Scale != r.Scale || static_cast<double>(Rotation) != r.Rotation) {
    r.Move = move;
    r.Scale = Scale;
    r.Rotation = Rotation;
    r.History.UpdateTime = ServerTime();
    r.History.UpdateUser = ActiveUser();
    if (!Run->CutDb || !Run->CutDb->Write(r)) MessageError("Chyba při zápisu výřezu situace");
  }
  const TCursor old = ScreenCursor();
  SetScreenCursorValue(crHourGlass);
  try {
    MakeSituation(layer, Run->G, layer.ObjectName(Run->G), TSituationView{Origin, Scale, Rotation});
  } catch (...) {
    SetScreenCursorValue(old);
    throw;
  }
  SetScreenCursorValue(old);
}

}  // namespace

QImage SituationPicture(const Ref<IGrfObject>& Obj, const TSituationView& View, int WinID) {
  QImage image(SituationImageWidth, SituationImageHeight, QImage::Format_ARGB32);
  const TSituationPaintCfg cfg = PaintCfg();
  image.fill(QColor::fromRgba(cfg.BackgroundColor));
  {
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(image);
    canvas->Projection()->SetProjection(SituationDpi, View.Origin, View.Scale, -View.Rotation);
    canvas->SetErrorColor(cfg.ErrorColor);
    canvas->SetConflictColor(cfg.ConflictColor);
    canvas->SetResolveConflict(cfg.ResolveConflict);
    canvas->SetMonochrome(cfg.Monochrome);
    canvas->SetSaturated(cfg.Saturated);
    canvas->SetQuality(cfg.RenderQuality >= 2 ? rqBest : rqStandard);
    canvas->SetPixelZoom(cfg.PixelZoom);
    canvas->SetPointZoom(cfg.PointZoom);
    canvas->Clear(cfg.BackgroundColor);
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    Ref<IProcessControlMgr> process = mgrs ? mgrs->ProcessControl() : nullptr;
    if (layers) {
      for (TLayerType kind : layers->GetDrawOrder(WinID)) {
        Ref<IViewLayer> layer = layers->GetLayer(kind);
        Ref<IViewLayerDraw> draw = QueryInterface<IViewLayerDraw>(layer);
        if (!draw) continue;
        if (process) process->StartLayer(LayerTypeName(kind, true));
        canvas->SetQuality(QualityOf(layer->RenderQuality(), cfg));
        if (draw->Draw(twPrint, WinID, Ref<IMapCanvas>(canvas)) == lrAbort) break;
      }
    }
    if (Obj) Obj->Draw(canvas.get(), dmSelect);
    if (Ref<IViewPaintMgr> paint = mgrs ? mgrs->ViewPaint() : nullptr) paint->DrawOverlays(WinID, Ref<IMapCanvas>(canvas));
  }
  return image;
}

bool SituationJpeg(const QImage& Picture, std::string& Jpeg) {
  Jpeg.clear();
  // JPEG has no alpha: the encoder gets the RGB pixels. The page is drawn opaque, so its 32-bit
  // pixels are taken as they stand (the writer reads them line by line) instead of being copied
  // into a second image first.
  QImage rgb;
  if (Picture.format() == QImage::Format_RGB32)
    rgb = Picture;
  else if (Picture.format() == QImage::Format_ARGB32)
    rgb = QImage(Picture.constBits(), Picture.width(), Picture.height(), Picture.bytesPerLine(), QImage::Format_RGB32);
  else
    rgb = Picture.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(SituationJpegQuality);
  if (!writer.write(rgb)) return false;
  Jpeg.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return !Jpeg.empty();
}

TSituationStored StoreSituation(const std::string& DatabaseName, const std::string& TableName,
                                const std::string& Password, const Ref<IGrfObject>& Obj, const std::string& Caption,
                                const std::string& Jpeg) {
  TSituationStored out;
  out.Result = lrError;
  if (!Obj) return out;
  const std::string store = TableName + "_Doc";
  const std::string session = SessionName();
  TJivError e;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(session, DatabaseName, store, Password, true, e);
  Ref<TDocumentSiteFile> site = links ? TDocumentSiteFile::Open(session, DatabaseName, store, Password, true, e) : nullptr;
  if (!links || !site) {
    MessageJivTableError(DatabaseName, store, JivErrorText(e));
    return out;
  }
  const TGrfIdt idt = Obj->Idt();
  const std::uint32_t crc = DocumentChecksum(0, Jpeg);
  const std::int32_t topic = site->FindTopic(SituationTopic);
  // The object's pictures of the topic in its own store.
  std::vector<TDocumentSiteRec> pictures;
  if (topic > 0)
    for (const TDocumentLinkRec& l : links->ReadLinks(idt)) {
      TDocumentSiteRec head;
      if (!l.Doc.Site.empty() || !site->ReadHead(l.Doc.Id, head)) continue;
      if (head.DocType == dtPicture && head.Topic == topic) pictures.push_back(head);
    }
  std::int32_t kept = 0;
  for (const TDocumentSiteRec& p : pictures)
    if (!kept && SameCaption(p.Caption, Caption) && p.Crc == crc && p.Size == static_cast<std::int64_t>(Jpeg.size()))
      kept = p.DocId;
  out.Found = kept != 0;
  const std::string name = GrfIdtText(idt);
  if (!kept) {
    TDocumentSiteRec rec;
    rec.Topic = topic > 0 ? topic : site->WriteTopic(SituationTopic);
    if (rec.Topic <= 0) {
      Line(dtERR, name + ": chyba při zápisu situace");
      return out;
    }
    rec.DocId = site->UniqueDocId();
    rec.Caption = Caption;
    rec.DocType = dtPicture;
    rec.AcquisitionDate = Now();
    rec.History.CreationTime = rec.History.UpdateTime = ServerTime();
    rec.History.CreationUser = rec.History.UpdateUser = ActiveUser();
    TMemoryStream data;
    data.Write(Jpeg.data(), static_cast<std::int64_t>(Jpeg.size()));
    const TReadResult r = site->WriteDoc(rec, data);
    if (r == lrAbort) {
      Line(dtINF, "Přerušeno uživatelem");
      out.Result = lrAbort;
      return out;
    }
    if (r != lrOK) {
      Line(dtERR, name + ": chyba při zápisu situace");
      return out;
    }
    if (!links->AddLink(idt, TDocumentLink{"", rec.DocId})) {
      // A picture nobody links is no picture of the object: it goes again.
      site->DeleteDocs({rec.DocId});
      Line(dtERR, name + ": chyba při zápisu situace");
      return out;
    }
    kept = rec.DocId;
  }
  // Only now, with the picture of this drawing in place, do the others of the topic go.
  for (const TDocumentSiteRec& p : pictures) {
    if (p.DocId == kept) continue;
    const TDocumentLink doc{"", p.DocId};
    if (!links->DeleteLink(idt, doc)) continue;
    // A picture another object links too stays for that object.
    if (links->ReadObjects(doc).empty()) site->DeleteDocs({p.DocId});
    ++out.Deleted;
  }
  out.Result = lrOK;
  return out;
}

bool MakeSituation(ILayerGrfApp& Layer, const Ref<IGrfObject>& Obj, const std::string& Caption,
                   const TSituationView& View) {
  IMapWindow* window = ActiveWindow();
  if (!Obj || !window) return false;
  std::string jpeg;
  {
    const QImage picture = SituationPicture(Obj, View, window->FetchWinID());
    if (!SituationJpeg(picture, jpeg)) {
      Line(dtERR, GrfIdtText(Obj->Idt()) + ": chyba při zápisu situace");
      return false;
    }
  }
  const TJivFullName work = Layer.WorkTable();
  return StoreSituation(work.DatabaseName, work.TableName, work.Password, Obj, Caption, jpeg).Result == lrOK;
}

void Situation(ILayerGrfApp& Layer) {
  Ref<IGrfAppInterfaceEx> app = AppOf(Layer);
  std::string why;
  if (app && !app->PrepareAction(dbaSituation, why)) return MessageError(why);
  // The full name brings the work stack up to date with the selection; then the work file, as
  // without one the cut-out table would be named "_Cut" and made for no file.
  const TJivFullName work = Layer.WorkTable();
  Ref<IGrfFile> file;
  if (!Layer.WorkFile(true, file) || !file) return;
  const std::string cutName = work.TableName + "_Cut";
  TJivError e;
  Ref<ICutOutFile> cut = TCutOutFile::Open(work.DatabaseName, cutName, e);
  if (!cut) return MessageJivTableError(work.DatabaseName, cutName, JivErrorText(e));
  // The picture takes the draw order, the rotation and the overlays of the active map window:
  // without one there is nothing to draw, for one object as for many.
  IMapWindow* window = ActiveWindow();
  if (Layer.WorkCount() == 1) {
    auto run = std::make_shared<TSingleRun>();
    run->Layer = Ref<ILayerGrfApp>(&Layer);
    run->CutDb = cut;
    const TGrfIdt idt = Layer.WorkFirstIdt();
    std::string error;
    run->G = file->ObjectReadGrf(idt, error);
    if (!run->G) return MessageError(idt.ToString() + ": objekt nenalezen");
    if (!window) return MessageError("Není aktivní mapové okno!");
    if (app && !app->AcceptObject(dbaSituation, run->G, why)) return MessageWarning(why);
    if (!cut->Read(idt, run->CutRec)) {
      run->CutRec = TCutOutRec{};
      run->CutRec.Idt = idt;
      run->CutRec.History.CreationTime = ServerTime();
      run->CutRec.History.CreationUser = ActiveUser();
    }
    const TSituationView def = SituationDefaultView(run->G, WindowRotation(window));
    const TMapCoordF o = run->G->Origin();
    TSituationView view{TMapCoordF{o.Y + run->CutRec.Move.Y, o.X + run->CutRec.Move.X}, run->CutRec.Scale,
                        static_cast<float>(run->CutRec.Rotation)};
    TSituationDone done = [run](bool Ok, const TMapCoordF& Origin, double Scale, float Rotation) {
      SingleDone(run, Ok, Origin, Scale, Rotation);
    };
    if (SituationHooks().CutOutMode) {
      if (!SituationHooks().CutOutMode(run->G, def, view, std::move(done)))
        MessageError("Režim mapového výřezu nelze spustit");
      return;
    }
    // No cut-out mode in the program: the stored view (the default one for an object never
    // framed) is confirmed as it stands.
    if (view.Scale <= 0) view = def;
    done(true, view.Origin, view.Scale, view.Rotation);
    return;
  }
  if (!window) return MessageError("Není aktivní mapové okno!");
  Ref<ISelectFile> sel = Selection(Layer);
  const int count = Layer.WorkCount();
  // Nothing selected: there is nothing to ask about (the run never takes the whole file).
  if (!sel || count == 0) return;
  const std::string question =
      "Generovat situační detail pro vybrané objekty (" + std::to_string(count) + ")?";
  const bool yes = SituationHooks().Question ? SituationHooks().Question(question) : MessageQuestion(question);
  if (!yes) return;
  TRunBracket bracket(Layer, app);
  const float rotation = WindowRotation(window);
  sel->ReadObjects(pmProgress, "Situační detail", "", [&](const Ref<IGrfObject>& Obj) {
    std::string reason;
    if (app && !app->AcceptObject(dbaSituation, Obj, reason)) {
      Line(dtWRN, reason);
      return;
    }
    TCutOutRec rec;
    TSituationView view = SituationDefaultView(Obj, rotation);
    if (cut->Read(Obj->Idt(), rec) && rec.Scale > 0) {
      const TMapCoordF o = Obj->Origin();
      view = TSituationView{TMapCoordF{o.Y + rec.Move.Y, o.X + rec.Move.X}, rec.Scale,
                            static_cast<float>(rec.Rotation)};
    }
    MakeSituation(Layer, Obj, Layer.ObjectName(Obj), view);
  });
}

}  // namespace korvi
