#include "layers/grf/S_GrfWork.h"

#include "base/R_Geom.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/grf/R_GrfCfgText.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

void TGrfWork::FetchDefinitions(TWorkRec& Rec) {
  const TJivFullName table{FHost.LayerDatabaseName(), Rec.TableName, Rec.Password};
  Rec.LevelObj = QueryInterface<IObjLevels>(FHost.Definition(table, 128));
  Rec.PaletteObj = QueryInterface<IObjPalette>(FHost.Definition(table, 130));
}

void TGrfWork::WorkActivate(const std::string& WorkName, const std::string& TableName, const std::string& Password,
                            const TGrfIdt& Idt) {
  if (FWork.empty() || FWork.back().Name != WorkName) FWork.emplace_back();
  TWorkRec& w = FWork.back();
  w.Name = WorkName;
  w.TableName = TableName;
  w.Password = Password;
  w.FirstIdt = Idt;
  w.LastUpdated = 0;
  if (Idt.IsNull()) {
    w.Count = 0;
    w.Levels.clear();
    w.Kinds = 0;
  } else {
    w.Count = 1;
    w.Levels = {Idt.Level};
    w.Kinds = Idt.Kind < 16 ? static_cast<TDroKinds>(1u << Idt.Kind) : 0;
  }
  FetchDefinitions(w);
  WorkRefresh();
  FHost.RefreshControls();
}

void TGrfWork::WorkDeactivate(const std::string& WorkName) {
  if (FWork.empty() || FWork.back().Name != WorkName) {
    MessageError("WorkDeactivate: Pokus o deaktivaci neexistující práce " + WorkName);
    return;
  }
  FWork.pop_back();
  WorkRefresh();
  FHost.RefreshControls();
}

void TGrfWork::WorkUpdate() {
  if (!FWork.empty()) FWork.back().ForceUpdate = true;
}

void TGrfWork::WorkRefresh() {
  if (FWork.empty() || FWork.back().Name != WorkSelectName) return;
  TWorkRec& w = FWork.back();
  if (!FHost.IsActiveFile()) {
    w.TableName.clear();
    w.Password.clear();
    w.Count = 0;
    w.FirstIdt = TGrfIdt{};
    w.Levels.clear();
    w.Kinds = 0;
    w.LastUpdated = 0;
    w.LevelObj = nullptr;
    w.PaletteObj = nullptr;
    return;
  }
  const Ref<ISelectFile> peek = FHost.Selection();
  const bool stale = w.ForceUpdate || !SameGrfTableName(w.TableName, FHost.ActiveTableName()) ||
                     (peek && !SameGrfTableName(w.TableName, peek->GrfTableName())) ||
                     (peek && peek->LastUpdated() > w.LastUpdated);
  if (!stale) return;
  const Ref<ISelectFile> sel = FHost.SelectFile();
  w.ForceUpdate = false;
  if (!sel) return;
  w.TableName = sel->GrfTableName();
  w.Password = FHost.FilePassword(w.TableName);
  w.Count = sel->Count();
  w.FirstIdt = sel->ReadFirstIdt();
  w.Levels = sel->GetIncludedLevels();
  w.Kinds = sel->GetIncludedKinds();
  w.LastUpdated = sel->LastUpdated();
  FetchDefinitions(w);
}

void TGrfWork::WorkClear() {
  if (!FWork.empty()) {
    TWorkRec& w = FWork.back();
    w.Count = 0;
    w.FirstIdt = TGrfIdt{};
    w.Levels.clear();
    w.Kinds = 0;
  }
  if (const Ref<ISelectFile> sel = FHost.Selection()) sel->Clear();
}

std::int32_t TGrfWork::WorkCount() {
  WorkRefresh();
  return FWork.empty() ? 0 : FWork.back().Count;
}
TGrfIdt TGrfWork::WorkFirstIdt() {
  WorkRefresh();
  return FWork.empty() ? TGrfIdt{} : FWork.back().FirstIdt;
}
TDroKinds TGrfWork::WorkKinds() {
  WorkRefresh();
  return FWork.empty() ? 0 : FWork.back().Kinds;
}
std::vector<std::uint16_t> TGrfWork::WorkLevels() {
  WorkRefresh();
  return FWork.empty() ? std::vector<std::uint16_t>{} : FWork.back().Levels;
}
std::string TGrfWork::WorkPassword() {
  WorkRefresh();
  return FWork.empty() ? std::string() : FWork.back().Password;
}
Ref<IObjLevels> TGrfWork::WorkLevelObj() {
  WorkRefresh();
  return FWork.empty() ? nullptr : FWork.back().LevelObj;
}
Ref<IObjPalette> TGrfWork::WorkPaletteObj() {
  WorkRefresh();
  return FWork.empty() ? nullptr : FWork.back().PaletteObj;
}

TJivFullName TGrfWork::WorkTable() {
  WorkRefresh();
  if (FWork.empty()) return {};
  return TJivFullName{WorkDatabaseName(), FWork.back().TableName, FWork.back().Password};
}

// The table name answers about the work as it stands after the last selection change, as the
// count and the password do; the name alone used to lag behind them until one of those ran.
std::string TGrfWork::WorkTableName() {
  WorkRefresh();
  return FWork.empty() ? std::string() : FWork.back().TableName;
}

bool TGrfWork::IsWorkFile() { return !WorkTableName().empty(); }

bool TGrfWork::WorkFileIsActive() {
  return FHost.IsActiveFile() && !FWork.empty() && WorkTableName() == FHost.ActiveTableName();
}

Ref<IGrfFileCfg> TGrfWork::WorkFileCfg() { return FHost.FileCfg(WorkTableName()); }

bool TGrfWork::WorkAnyDocumelnt() {
  if (!FHost.ModuleEnabled(GrfWorkDocumentsModule)) return false;
  WorkRefresh();
  if (FWork.empty()) return false;
  const TWorkRec& w = FWork.back();
  if (w.Count >= 2) return true;
  if (w.Count == 0 || w.FirstIdt.IsNull()) return false;
  const Ref<IDocumentLinkFile> docs =
      AttachDocumentLinkFile("applic", WorkDatabaseName(), w.Password, w.TableName + "_Doc");
  if (!docs) return false;
  const bool any = docs->AnyDoc(w.FirstIdt);
  if (const Ref<IjivFile> f = QueryInterface<IjivFile>(docs)) f->Close();
  return any;
}

Ref<IjivDatabase> TGrfWork::WorkDatabase() {
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->Session(jiv->DefaultSession()) : nullptr;
  return session ? session->DatabaseOpen(WorkDatabaseName()) : nullptr;
}

Ref<IGrfFile> TGrfWork::WorkFile(bool ShowMsg) {
  const std::string table = WorkTableName();
  if (table.empty()) {
    if (ShowMsg) MessageError("Není vybrán žádný soubor pro práci!");
    return nullptr;
  }
  TJivError error;
  Ref<IGrfFile> f = TGrfFile::Open(WorkDatabaseName(), table, WorkPassword(), false, error);
  if (!f) {
    if (ShowMsg) MessageJivOpenError("pracovní aplikační soubor", WorkDatabaseName(), table, error.ToString());
    return nullptr;
  }
  if (ShowMsg && f->FetchStateOptions().Contains(soRestructured)) {
    const TVersion v = f->FetchTableInfo().Version;
    MessageInfo("Grafický soubor " + table + " byl zrestruktualizován na verzi " +
                Format("%d.%d", int(v.Major), int(v.Minor)));
  }
  return f;
}

Ref<IGrfObject> TGrfWork::ReadFirstObject(bool& FileFailed) {
  FileFailed = false;
  const TGrfIdt idt = WorkFirstIdt();
  if (idt.IsNull()) return nullptr;
  const Ref<IGrfFile> f = WorkFile(true);
  if (!f) {
    FileFailed = true;
    return nullptr;
  }
  std::string reason;
  Ref<IGrfObject> obj = f->ObjectReadGrf(idt, reason);
  f->Close();
  if (!obj) MessageError(reason.empty() ? "Objekt " + idt.ToString() + " nelze přečíst" : reason);
  return obj;
}

TReadResult TGrfWork::WorkObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const TGrfReadProc& Proc, bool AllIfNothing) {
  if (FWork.empty()) return lrOK;
  if (FWork.back().Name != WorkSelectName) {
    bool failed = false;
    const Ref<IGrfObject> obj = ReadFirstObject(failed);
    if (failed) return lrError;
    if (obj) Proc(obj);
    return lrOK;
  }
  const Ref<ISelectFile> sel = FHost.Selection();
  if (sel && sel->Count() > 0) {
    // A second cursor on the selection's table: the caller's procedure may move the layer's own.
    const Ref<ISelectFile> copy = sel->Duplicate();
    return copy ? copy->ReadObjects(Progress, ProgressCaption, "", Proc) : lrError;
  }
  if (!AllIfNothing) return lrOK;
  const Ref<IGrfFile> f = WorkFile(true);
  if (!f) return lrError;
  const TReadResult r = f->ReadObjects(Progress, ProgressCaption, Proc);
  f->Close();
  return r;
}

int TGrfWork::WorkOutOfBounds(const TMapRectF& BoundRect) {
  if (FWork.empty()) return 0;
  if (FWork.back().Name == WorkSelectName) {
    const Ref<ISelectFile> sel = FHost.Selection();
    return sel ? sel->OutOfBounds(BoundRect) : 0;
  }
  bool failed = false;
  const Ref<IGrfObject> obj = ReadFirstObject(failed);
  if (!obj) return 0;
  return RectIntersect(obj->Rect(BoundRect.Angle), BoundRect) ? 0 : 1;
}

}  // namespace korvi
