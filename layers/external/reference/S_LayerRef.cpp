#include "layers/external/reference/S_LayerRef.h"

#include <algorithm>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/reference/Br_Ref.h"
#include "layers/external/reference/Dlg_RefFiles.h"
#include "modes/O_Ident.h"
#include "objects/T_ObjGroup.h"
#include "documents/S_DocumentLink.h"
#include "layers/external/reference/Ed_ImportDgnToRef.h"
#include "selection/Dlg_MaskViewer.h"
#if defined(KORVI_REF_DOCUMENTS)
#include "documents/browsers/Br_DocumentLink.h"
#endif
#include "layers/external/reference/Ed_ImportGrfToRef.h"
#include "layers/external/reference/Ed_ImportShpToRef.h"
#include "layers/external/reference/Fr_RefIdent.h"
#include "config/Tw_LayerDisplay.h"
#include "layers/grf/R_GrfCfgText.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"
#include "selection/S_SelectFile.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "layers/grf/GrfSystemInfo.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Progress.h"
#include "layers/grf/S_GRFFile.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/T_MapObject.h"
#include "base/R_Geom.h"
#include "objects/R_ObjFactory.h"
#include "rtl/DateTime.h"
#include "shell/layers/MapLayerMgr.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

bool RefInScaleRange(const TMapScaleRange& R, double Scale) {
  return R.Min <= Scale && (R.Max == 0 || Scale <= R.Max);
}

TTWIdent* RefIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

// A file's spread of each kind in metres at the projection's scale, the larger of its metres and
// its points: how far beyond the view an object may still show.
TMapSpread RefFileSpread(IGrfFileCfg& File, IMapProjection* Projection) {
  const TSpreadCfg s = File.Spread();
  std::array<double, 3> m{};
  MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
              Projection, m);
  return TMapSpread{m[0], m[1], m[2]};
}

}  // namespace

TLayerRef::TLayerRef() : TLayerComm(ltRef) {}

Ref<TLayerRef> TLayerRef::CreateWithCfg() {
  Ref<TLayerRef> layer = MakeRef<TLayerRef>();
  layer->FRefCfg = MakeRef<TLayerRefCfg>();
  layer->SetLayerCfg(layer->FRefCfg);
  return layer;
}

void TLayerRef::Activate() {
  if (TTWIdent* w = RefIdentWindow()) RegisterRefIdentFrame(*w, true);
}

Ref<ISelectFile> TLayerRef::GetSeleRefFile(const std::string& TableName, const std::string& Password, bool Create) {
  std::string name = TableName;
  if (const std::size_t at = AnsiUpperCase(name).find("_DAT"); at != std::string::npos) name = name.substr(0, at);
  for (const Ref<ISelectFile>& s : FSeleRefFiles)
    if (s && AnsiSameText(s->FetchGrfTableName(), name)) return s;
  if (!Create || !FRefCfg) return nullptr;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<ISelectFile> s = TSelectFile::Create();
  s->Assign(jiv ? jiv->DefaultSession() : std::string(), FRefCfg->DatabaseName(), name, Password, true);
  FSeleRefFiles.push_back(s);
  return s;
}

void TLayerRef::Deactivate() {
  if (TTWIdent* w = RefIdentWindow()) RegisterRefIdentFrame(*w, false);
  FSeleRefFiles.clear();
  if (FRefCfg) FRefCfg->Deactivate();
}

void TLayerRef::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  RegisterRefActions(*this);
}

TReadResult TLayerRef::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  return Pass(Target, WinID, Canvas, nullptr, nullptr);
}

TReadResult TLayerRef::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = RefIdentWindow(); w && !w->GetLayerFrame(ltRef)) RegisterRefIdentFrame(*w, true);
  return Pass(twIdent, WinID, Canvas, &Rect, Objects);
}

// Drawing and identification walk the same files with the same loader. Identification takes the
// identify switches, the files from the topmost drawn down, the bounding rectangle of Rect, the
// backward reading and no vertex marks. A pass reports the worst result of its files.
TReadResult TLayerRef::Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                            const Ref<IMapObjects>& Objects) {
  const bool ident = Target == twIdent;
  if (!FRefCfg || !Canvas || !(ident ? FRefCfg->GetIdent(WinID) : FRefCfg->GetDraw(WinID))) return lrOK;
  if (ident && !Objects) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  if (!RefInScaleRange(FRefCfg->ScaleRange(), scale)) return lrOK;
  TIntegerDynArray order = FRefCfg->GetWindowFileOrder(WinID);
  if (ident) std::reverse(order.begin(), order.end());
  const TGrfSequenceType seq = ident ? stIdent : stDraw;
  // The objects ask the registry's managers once for the pass, also where no paint manager's
  // drawing opened a scope around the layer (printing, previews, identification).
  const TObjDrawingScope services;
  TRefExecutive ex;
  ex.SetTargetId(MakeTargetID(Target, static_cast<std::uint8_t>(WinID)));
  ex.SetMapCanvas(Canvas);
  if (ident) {
    ex.SetRect(*Rect);
    ex.SetObjects(Objects);
  }
  ex.SetOnLoadData([this](TCommExecutive& E, TTargetID Id, Ref<IGrfObject>& Obj, void* Data) {
    LoadData(static_cast<TRefExecutive&>(E), Id, Obj, Data);
  });
  Ref<IMapCanvasWindow> window = ident ? nullptr : QueryInterface<IMapCanvasWindow>(Canvas);
  const TMapRectF query = ident ? MapRectBounds(*Rect) : pr->BoundingRect();
  bool failed = false;
  std::string expiryOfPass;
  for (int index : order) {
    Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(index);
    ex.SetCfg(fc, static_cast<std::uint8_t>(WinID), scale);
    if (!fc || !FRefCfg->GetFileUse(index) || !(ident ? fc->GetIdent(WinID) : fc->GetDraw(WinID))) continue;
    if (!RefInScaleRange(fc->ScaleRange(), scale)) continue;
    ex.SetDrawCfg(FRefCfg->GetDrawCfg("", fc->Table()));
    const TWordDynArray levels = fc->GetLevelSequence(seq, WinID);
    const TGrfKinds kinds = fc->GetKindSequence(seq, WinID);
    if (!fc->AcceptExpiried() && expiryOfPass.empty()) {
      // The server's time, not the client's clock, decides what has expired; asked once a pass,
      // as it is a request to the server.
      Ref<IAsc> asc = TablesASC();
      const TDateTime now = asc ? asc->ServerTime() : Now();
      expiryOfPass = "ExpireTime > " + SqlTimestampLiteral(now > 0 ? now : Now());
    }
    const std::string filter = fc->AcceptExpiried() ? std::string() : expiryOfPass;
    Ref<IGrfFile> file = FRefCfg->GetFileReadCache(index);
    if (!file) {
      LayerDrawingReportAdd(fc->TableName() + ": referenční soubor nejde otevřít");
      failed = true;
      continue;
    }
    const TGrfVerticesCfgRec vertices = fc->Vertices();
    if (window && fc->GetVerticesDraw(WinID) && RefInScaleRange(vertices.ScaleRange, scale)) {
      TPalette palette;
      if (ex.DrawCfg().Palette) palette = ex.DrawCfg().Palette->Colors();
      window->VerticesBegin(vertices.Symbol, vertices.Size,
                            PaletteColorAlpha(Canvas.get(), palette, vertices.Color, vertices.Opacity));
    }
    const TReadResult r =
        file->ReadRecordsRect(pmNone, "", kinds, std::vector<std::uint16_t>(levels.begin(), levels.end()),
                              fc->ReadingOrder(), query, filter, RefFileSpread(*fc, pr.get()),
                              ident ? rdBackward : rdForward, ex.Proc());
    if (window) window->VerticesEnd();
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      LayerDrawingReportAdd(fc->TableName() + ": " + file->FetchLastErrorStr());
      failed = true;
    }
  }
  return failed ? lrError : lrOK;
}

void TLayerRef::LoadData(TRefExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
  Obj = nullptr;
  const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
  Obj = Executive.GetObj(rec.Kind);
  if (!Obj) return;
  std::string why;
  if (!Obj->LoadFromData(GrfBufToRecShared(rec), why)) {
    // The reused object still holds the previous record: it must not be drawn in its place.
    const Ref<IGrfFileCfg> fc = Executive.Cfg();
    LayerDrawingReportAdd((fc ? fc->TableName() : std::string()) + ": " + GrfIdtText(rec.Idt()) + " " + why);
    Obj = nullptr;
    return;
  }
  Obj->SetLayerType(ltRef);
  if (Executive.Cfg()) Obj->SetTable(Executive.Table());
  Obj->SetLabelDraw(Executive.LabelDraw(Obj->Level(), TargetId.WinID));
}

bool TLayerRef::IsIdent(int WinID, const TSnapInfo& Info) {
  if (!FRefCfg || !FRefCfg->GetIdent(WinID)) return false;
  const int index = FRefCfg->GetFileIndex(Info.TableName);
  if (index < 0 || !FRefCfg->GetFileUse(index)) return false;
  Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(index);
  return fc && fc->GetIdent(WinID) && fc->GetKindIdent(Info.Idt.Kind, WinID) &&
         fc->GetLevelCfg(Info.Idt.Level, WinID, lcIdent);
}

std::function<bool(const std::string& Text)>& RefDeleteQuestionHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

namespace {

void RefLayerDisplayChanged() {
  if (RefFilesHooks().LayerDisplayChanged) {
    RefFilesHooks().LayerDisplayChanged();
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  }
}

Ref<IGrfObjectCache> RefLayerCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

}  // namespace

bool TLayerRef::FileExists(const std::string& TableName) { return FRefCfg && FRefCfg->GetFileIndex(TableName) >= 0; }

bool TLayerRef::ImportFromShp() {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleOfName("ImportShp"))) {
    MessageWarning("Nemáte oprávnění použít modul importu z formátu Shapefile");
    return false;
  }
  if (!RefHasRight(RefImportShpRight)) {
    MessageWarning("Nemáte oprávnění importovat z formátu Shapefile");
    return false;
  }
  TShpRefLayerSite site;
  site.FileExists = [this](const std::string& T) { return FileExists(T); };
  site.FileUpdate = [this](const std::string& T) { FileUpdate(T); };
  site.FileAdd = [this](const std::string& T, const std::string& P) { FileAdd(true, T, P); };
  return TfrmProcessing::Execute<TfrmImportShpToRef>(site);
}

bool TLayerRef::ExtDbTable(const Ref<IGrfObject>& Obj, std::string& LinkName, TJivFullName& Table) {
  if (!Obj) return false;
  int index = 0;
  const std::string tag = Trim(Obj->GetAppData("ExtDbLinkIndex"));
  if (!tag.empty()) {
    try {
      index = std::stoi(tag);
    } catch (const std::exception&) {
      return false;
    }
  }
  if (index < 0 || index >= Obj->TableExtDbCount()) return false;
  LinkName = Obj->GetTableExtDbLink(index);
  if (LinkName.empty()) return false;
  const TJivFullName file = Obj->Table();
  Table = TJivFullName::Make(file.DatabaseName, LinkName, file.Password);
  const Ref<IGrfObjectCache> cache = RefLayerCache();
  const Ref<INVLinkTable> links =
      cache ? QueryInterface<INVLinkTable>(cache->CreateDefinition(ltRef, file, 137, 0, 0, false)) : nullptr;
  const int at = links ? links->LinkIndex(LinkName) : -1;
  if (at >= 0) {
    const std::string db = links->GetLinkDatabaseName(at);
    const std::string table = links->GetLinkTableName(at);
    if (!db.empty()) Table.DatabaseName = db;
    if (!table.empty()) Table.TableName = table;
    Table.Password = links->GetLinkPassword(at);
  }
  return true;
}

void TLayerRef::DbShow(const Ref<IGrfObject>& Obj) {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleOfName("ExternalDb"))) return;
  std::string link;
  TJivFullName table;
  if (!ExtDbTable(Obj, link, table)) return;
  const Ref<IjivManager> jiv = TablesJIV();
  TfrmMaskViewer::Execute("", jiv ? jiv->DefaultSession() : std::string(), table.DatabaseName, table.TableName,
                          table.Password, Obj->Idt(), Obj, vmView, nullptr);
}

bool TLayerRef::AnyDocument(const Ref<IGrfObject>& Obj) {
  if (!Obj) return false;
  const TJivFullName file = Obj->Table();
  TJivError e;
  const Ref<TDocumentLinkFile> docs =
      TDocumentLinkFile::Open("applic", file.DatabaseName, file.TableName, file.Password, false, e);
  return docs && docs->AnyDoc(Obj->Idt());
}

void TLayerRef::DocumentsShow(const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleOfName("Documents"))) return;
#if defined(KORVI_REF_DOCUMENTS)
  const TJivFullName file = Obj->Table();
  TBrwDocumentLink::Execute(Obj->Idt(), file.DatabaseName, file.TableName, file.Password, false, ltRef, 4095,
                            AllDocumentSiteTypes);
#endif
}

bool TLayerRef::ImportFromDGN() {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleOfName("ImportDgn"))) {
    MessageWarning("Nemáte oprávnění použít modul importu z Dgn");
    return false;
  }
  // Right keys compare without regard to case: "Dgn" is the registered "DGN".
  if (!RefHasRight(RefImportDgnRight)) {
    MessageWarning("Nemáte oprávnění importovat z Dgn");
    return false;
  }
  TShpRefLayerSite site;
  site.FileExists = [this](const std::string& T) { return FileExists(T); };
  site.FileUpdate = [this](const std::string& T) { FileUpdate(T); };
  site.FileAdd = [this](const std::string& T, const std::string& P) { FileAdd(true, T, P); };
  return TfrmProcessing::Execute<TfrmImportDgnToRef>(site);
}

bool TLayerRef::ImportFromGrf() {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleOfName("ImportGrf"))) {
    MessageWarning("Nemáte oprávnění použít modul importu z grafického souboru");
    return false;
  }
  if (!RefHasRight(RefImportGrfRight)) {
    MessageWarning("Nemáte oprávnění importovat z grafického souboru");
    return false;
  }
  TShpRefLayerSite site;
  site.FileExists = [this](const std::string& T) { return FileExists(T); };
  site.FileUpdate = [this](const std::string& T) { FileUpdate(T); };
  site.FileAdd = [this](const std::string& T, const std::string& P) { FileAdd(true, T, P); };
  return TfrmProcessing::Execute<TfrmImportGrfToRef>(site);
}

bool TLayerRef::FileAdd(bool Use, const std::string& TableName, const std::string& Password) {
  if (!FRefCfg) return false;
  if (!RefHasRight(RefTableRight)) {
    MessageWarning("Nemáte oprávnění editovat tabulku připojených referenčních souborů!");
    return false;
  }
  if (FileExists(TableName)) {
    MessageWarning("Soubor " + TableName + " už je připojen");
    return false;
  }
  FRefCfg->FileAdd(Use, TableName, Password);
  if (Ref<IGrfObjectCache> cache = RefLayerCache()) cache->DeleteDefinition(FRefCfg->DatabaseName(), TableName, 128, 0, 0);
  RefLayerDisplayChanged();
  return true;
}

void TLayerRef::FileUpdate(const std::string& TableName) {
  if (!FRefCfg) return;
  if (!RefHasRight(RefTableRight)) {
    MessageWarning("Nemáte oprávnění editovat tabulku připojených referenčních souborů!");
    return;
  }
  for (int i = 0; i < FRefCfg->FileCount(); ++i)
    if (Ref<IGrfFileCfg> f = FRefCfg->GetFileCfg(i); f && SameGrfTableName(f->TableName(), TableName)) f->Update();
  if (Ref<IGrfObjectCache> cache = RefLayerCache()) cache->EmptyCache();
  RefLayerDisplayChanged();
}

std::function<TDateTime(const std::string& Database, const std::string& Table)>& RefTableTimeHook() {
  static std::function<TDateTime(const std::string&, const std::string&)> hook;
  return hook;
}

namespace {

std::string RefRectText(const TMapRectI& R) {
  // Stored in thousandths of a metre, read as unsigned.
  auto m = [](std::int32_t V) { return static_cast<double>(static_cast<std::uint32_t>(V)) / 1000; };
  return AbscissaToStr(TAbscissa{TMapCoordF{m(R.P1.Y), m(R.P1.X)}, TMapCoordF{m(R.P2.Y), m(R.P2.X)}}, ObjCoordFormat());
}

}  // namespace

std::vector<std::string> TLayerRef::FileInfoLines(const std::string& TableName) {
  std::vector<std::string> r;
  const int index = FRefCfg ? FRefCfg->GetFileIndex(TableName) : -1;
  if (index < 0) {
    MessageWarning("Referenční soubor " + TableName + " není v tabulce připojených referenčních souborů!");
    return r;
  }
  const std::string db = FRefCfg->DatabaseName();
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltRef, db, TableName, FRefCfg->FilePassword(TableName), e);
  if (!file) {
    MessageError("Grafický soubor " + TableName + " se nepodařilo otevřít!<br>" + JivErrorText(e));
    return r;
  }
  Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  if (!levels) {
    MessageError("Grafický soubor " + TableName + " neobsahuje vrstvy!");
    return r;
  }
  Ref<IGrfSystemInfo> si = file->SystemInfo();
  r.push_back("<h1>Informace o souboru " + TableName + "</h1>");
  r.push_back("<table align=\"center\">");
  r.push_back("<tr><th>druh</th><th>vrstva</th><th>počet obj.</th><th>rozsah</th><th>max šířka</th></tr>");
  if (si)
    for (const TGrfSystemInfoItem& i : si->InfoItems())
      r.push_back("<tr><td>" + GrfKindName(static_cast<TGrfKind>(i.Kind)) + "</td><td>" +
                  levels->GetLevelShortName(i.Level, "???", false) + "</td><td align=\"right\">" +
                  FormatNumber(i.Count, 0, false) + "</td><td>" + RefRectText(i.Rect) + "</td><td align=\"right\">" +
                  FormatNumber(i.MaxWidth / 1000.0, 3, false) + "</td></tr>");
  const TMapRectF g = si ? si->GlobalRect() : TMapRectF{};
  r.push_back("<tr><th colspan=\"2\">Celkem </th><th align=\"right\">" +
              FormatNumber(si ? si->GlobalCount() : 0, 0, false) + "</th><th colspan=\"2\">" +
              AbscissaToStr(TAbscissa{g.P1, g.P2}, ObjCoordFormat()) + "</th></tr>");
  r.push_back("</table>");
  if (si) {
    r.push_back("<p>Vypočteno: " + DateTimeToStr(si->CalculTime()) + "</p>");
    if (si->UpdateCount() > 0)
      r.push_back("<p>Aktualizováno: " + std::to_string(si->UpdateCount()) + "x   " + DateTimeToStr(si->UpdateTime()) +
                  "</p>");
  }
  const TDateTime stamp = RefTableTimeHook() ? RefTableTimeHook()(db, TableName) : 0;
  r.push_back("<p>Datum souboru: " + (stamp > 0 ? DateTimeToStr(stamp) : std::string()) + "</p>");
  return r;
}

void TLayerRef::FileInfo(const std::string& TableName) {
  const std::vector<std::string> lines = FileInfoLines(TableName);
  if (lines.empty()) return;
  THtmlReport report("Informace o souboru " + TableName);
  for (const std::string& l : lines) report.Add(l);
  report.Show();
}

std::vector<std::string> TLayerRef::OwnedTables(const std::string& TableName) {
  std::vector<std::string> out;
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !FRefCfg || TableName.empty()) return out;
  const std::string db = FRefCfg->DatabaseName();
  // The file's name as it is attached, whatever the case it was asked in.
  const int index = FRefCfg->GetFileIndex(TableName);
  const std::string base = index >= 0 ? FRefCfg->GetFileCfg(index)->TableName() : TableName;
  std::vector<std::string> wanted{base + "_Doc"};
  // The external tables of the file's link table of external databases in the same database.
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltRef, db, base, FRefCfg->FilePassword(base), e);
  if (Ref<INVLinkTable> links = file ? QueryInterface<INVLinkTable>(file->ObjectRead(TGrfIdt::Make(137, 0, 0, 0))) : nullptr)
    for (int i = 0; i < links->LinkCount(); ++i) {
      const std::string linkDb = links->GetLinkDatabaseName(i);
      if (linkDb.empty() || AnsiSameText(linkDb, db)) wanted.push_back(links->GetLinkTableName(i));
    }
  file = nullptr;
  const std::string prefix = base + "_";
  TStringList tables;
  jiv->TableList(jiv->DefaultSession(), db, tables);
  for (const std::string& w : wanted) {
    if (w.size() <= prefix.size() || !SameGrfTableName(w.substr(0, prefix.size()), prefix)) continue;
    for (int i = 0; i < tables.Count(); ++i) {
      const std::string& name = tables[i];
      if (!SameGrfTableName(name, w)) continue;
      if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return SameGrfTableName(o, name); }))
        out.push_back(name);
      break;
    }
  }
  return out;
}

bool TLayerRef::FileDelete(const std::string& TableName) {
  if (!FRefCfg) return false;
  if (!RefHasRight(RefDeleteRight)) {
    MessageWarning("Nemáte oprávnění mazat referenční soubor!");
    return false;
  }
  if (!FileExists(TableName)) {
    MessageWarning("Referenční soubor " + TableName + " není v tabulce připojených souborů!");
    return false;
  }
  Ref<IjivManager> jiv = TablesJIV();
  const std::string db = FRefCfg->DatabaseName();
  if (!jiv || !jiv->TableExists(jiv->DefaultSession(), db, TableName)) {
    MessageWarning("Soubor " + TableName + " neexistuje!");
    return false;
  }
  const std::vector<std::string> owned = OwnedTables(TableName);
  std::string question = "Skutečně odstranit referenční soubor " + TableName + "?";
  if (!owned.empty()) {
    question += "<br>S ním se odstraní i jeho tabulky:";
    for (const std::string& t : owned) question += "<br>" + t;
  }
  const bool yes = RefDeleteQuestionHook() ? RefDeleteQuestionHook()(question) : MessageQuestion(question);
  if (!yes) return false;
  // The layer lets go of the table before it goes.
  const int index = FRefCfg->GetFileIndex(TableName);
  if (Ref<IGrfFile> cache = FRefCfg->GetFileReadCache(index)) CloseAndNil(cache);
  FRefCfg->FileDelete(index);
  // The cache keeps tables open for their definitions.
  if (Ref<IGrfObjectCache> cache = RefLayerCache()) cache->Clear();
  RefLayerDisplayChanged();
  if (!jiv->TableDelete(jiv->DefaultSession(), db, TableName)) {
    MessageError("Grafický soubor " + TableName + " se nepodařilo odstranit!<br>" + jiv->LastErrorStr());
    return false;
  }
  if (owned.empty()) return true;
  ProgressStart(pmProgress, static_cast<int>(owned.size()), "Mazaní připojených tabulek k " + TableName,
                "Chcete skutečně přerušit průběh?");
  for (const std::string& t : owned) {
    if (!jiv->TableDelete(jiv->DefaultSession(), db, t)) ProgressError(t + " se nepodařilo odstranit!");
    ProgressIncrement(1);
    if (ProgressInterrupted()) break;
  }
  ProgressDone();
  return true;
}

// ---- the browse of a file and the localisation menu ---------------------------------------------

std::function<void(const Ref<IGrfObject>& Obj)>& RefLocalizeHook() {
  static std::function<void(const Ref<IGrfObject>& Obj)> hook;
  return hook;
}

namespace {
void RefLocalize(const Ref<IGrfObject>& Obj) {
  if (RefLocalizeHook())
    RefLocalizeHook()(Obj);
  else if (IdentHooks().Localize)
    IdentHooks().Localize(Obj);
}
}  // namespace

bool TLayerRef::Browser(Ref<IGrfObject>& GrfObj) {
  GrfObj = nullptr;
  Ref<IGrfFile> file = FBrwGrfFile;
  if (!file) return false;
  TWizardFields wizards = GrfFileWizards;
  for (TWizardField& f : wizards)
    if (f.DataType == wtLock) f.Visible = wvNever;
  const std::string table = file->FetchTableName();
  const std::string password = file->FetchPassword();
  // The list draws its objects' levels by the file's own definitions.
  Ref<IGrfObjectCache> cache = RefLayerCache();
  if (cache)
    cache->SetPreviewDef(cache->CreateDefinition(ltRef, file->FetchFullName(), 128, 0, 0, false));
  // The record as the data source lays it out; its data stream is let go at the end.
  Ref<IjivDataSource> source = file->FetchDataSource();
  if (!source) return false;
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(static_cast<std::size_t>(source->GetRecordSize()),
                                                         sizeof(TGrfFileRecBuf)));
  auto& rec = *reinterpret_cast<TGrfFileRecBuf*>(buffer.data());
  const bool ok = TRefBrw::Select(this, source, wizards, buffer.data(), table, password,
                                  "Referenční soubor " + table, "REF\\" + table);
  if (ok) {
    Ref<ISelectFile> sel = GetSeleRefFile(table, password, false);
    if (sel && sel->Count() > 0) {
      Ref<tObjGroup> group = MakeRef<tObjGroup>();
      group->SetLayerType(ltRef);
      group->SetTable(file->FetchFullName());
      // Read from the open file: a reference table belongs to another application, and an
      // open of its own by the selection would be refused by the application's name.
      sel->ReadIdts(pmCursor, "", "", [&](const TGrfIdt& Idt, double) {
        if (Ref<IGrfObject> obj = file->ObjectReadGrf(Idt)) group->ObjectAdd(obj);
      });
      if (group->ObjectCount() > 0) GrfObj = group;
    } else {
      GrfObj = file->ObjectReadGrf(rec.Idt());
    }
  }
  if (ok) source->RecordNull(buffer.data());
  if (cache) cache->SetPreviewDef(nullptr);
  return ok;
}

void TLayerRef::BrowseFile(int Index) {
  if (Index < 0 || !FRefCfg || Index >= FRefCfg->FileCount()) return;
  Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(Index);
  if (!fc) return;
  const std::string db = FRefCfg->DatabaseName();
  const std::string table = fc->TableName();
  TJivError e;
  FBrwGrfFile = TGrfFile::PublicOpen(ltRef, db, table, FRefCfg->FilePassword(table), e);
  if (!FBrwGrfFile) {
    MessageJivOpenError("referenční grafický soubor", db, table, JivErrorText(e));
    return;
  }
  Ref<IGrfObject> obj;
  const bool ok = Browser(obj);
  FBrwGrfFile = nullptr;
  if (!ok) return;
  if (obj)
    RefLocalize(obj);
  else
    MessageWarning("Grafický objekt nenalezen!");
}

std::vector<std::pair<std::string, int>> TLayerRef::LocalizationItems() {
  std::vector<std::pair<std::string, int>> r;
  if (!FRefCfg) return r;
  for (int i = 0; i < FRefCfg->FileCount(); ++i)
    if (FRefCfg->GetFileUse(i))
      if (Ref<IGrfFileCfg> fc = FRefCfg->GetFileCfg(i)) r.emplace_back(fc->TableName(), i);
  return r;
}

void TLayerRef::DropStaleSelections() {
  if (!FRefCfg) return;
  std::erase_if(FSeleRefFiles, [this](const Ref<ISelectFile>& S) {
    return !S || FRefCfg->GetFileIndex(S->FetchGrfTableName()) < 0;
  });
}

void RegisterRefLayer() {
  RegisterLayerClass(ltRef, [] { return Ref<IViewLayer>(TLayerRef::CreateWithCfg()); });
}

}  // namespace korvi
