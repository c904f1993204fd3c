#include "layers/external/zudu/S_ImportZudu.h"

#include <algorithm>
#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnRead.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const StopQuestion = "Chcete skutečně přerušit průběh?";

bool Inside(const TMapRectF& R, const TMapRectF& Outer) {
  const TMapRectF b = MapRectBounds(R), o = MapRectBounds(Outer);
  return b.P1.Y >= o.P1.Y && b.P2.Y <= o.P2.Y && b.P1.X >= o.P1.X && b.P2.X <= o.P2.X;
}

std::string ImportGrouped(int N) {
  std::string d = std::to_string(N), out;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (k && (d.size() - k) % 3 == 0) out += ' ';
    out += d[k];
  }
  return out;
}

}  // namespace

TMapRectF ZuduExtremeRect() { return TMapRectF{{0, 0}, {4294967.295, 4294967.295}, 0}; }

TImportZUDUController::TImportZUDUController(TLayerDsp* Layer) : TImportDGNController(ltDsp), FLayer(Layer) {}

bool TImportZUDUController::ReadLevels() {
  if (FImportFiles.empty()) return false;
  return ReadLevelsFromFile(FSourceFileName + "/" + FImportFiles.front());
}

void TImportZUDUController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  FRec = TZuduDatRec{};
  const std::string folder = FSourceFileName;
  TImportDGNController::LoadConfiguration(Cfg, Section);
  if (Cfg) FShiftLev = static_cast<std::uint16_t>(std::clamp(Cfg->ReadInteger(ControllerSection(Section), "ShiftLev", FShiftLev), 0, 192));
  (void)folder;
  int year = 0, month = 0, day = 0;
  DecodeDate(Now(), year, month, day);
  FRec.Rok = static_cast<std::uint16_t>(year);
  SetExternalDefFile(false);
  SetStandardPalette(true);
}

void TImportZUDUController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TImportDGNController::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteInteger(ControllerSection(Section), "ShiftLev", FShiftLev);
}

std::int32_t TImportZUDUController::PointDefNumber(const std::string& FileName, std::int32_t Previous) const {
  return static_cast<std::int32_t>(StrElfHash(std::to_string(FRec.Id) + "\\" + FileName + "\\" + std::to_string(Previous)));
}

void TImportZUDUController::ImportSharedCell(tDgnElement* Element, const std::string& FileName) {
  auto* cell = dynamic_cast<tDgnCellHdr2d*>(Element);
  if (!cell) return;
  const Ref<IObjPointDef> def = ConvertToObjPointDef(*cell);
  auto* nv = dynamic_cast<tObjPointDef*>(def.get());
  const Ref<IPilePointDef> pile = nv ? nv->AsPile() : nullptr;
  if (!pile) return;
  pile->SetDefNumber(PointDefNumber(FileName, nv->Number()));
  const auto same = std::find_if(FPilePointDefs.begin(), FPilePointDefs.end(),
                                 [&](const Ref<IPilePointDef>& D) { return D && D->DefNumber() == pile->DefNumber(); });
  if (same != FPilePointDefs.end())
    *same = pile;
  else
    FPilePointDefs.push_back(pile);
}

void TImportZUDUController::ImportElement(tDgnElement* Element, float Progress, bool& Abort, const std::string& FileName) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  if (tDgnSettings* s = Element->Settings()) {
    s->SetCoordKind(CoordKind());
    // Texts of files declared in Latin 2 are decoded from it (the program's texts are UTF-8).
    s->SetTextEncoding(TextEncoding() == 4 ? 4 : 2);
  }
  const std::uint8_t type = Element->GetElementType();
  // Shared cell definitions (complex headers, not drawn themselves) come with their instances.
  if (type == 34) {
    if (ElementKinds().test(35)) ImportSharedCell(Element, FileName);
    return;
  }
  auto* display = dynamic_cast<tDgnDisplayElement*>(Element);
  if (!display) return;
  if (!ElementKinds().test(type)) return;
  const TByteSet selected = SelectedLevels();
  const Ref<IAsc> asc = TablesASC();
  const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
  try {
    for (const Ref<IPileElement>& e : ConvertPile(*display)) {
      const std::uint16_t dgnLevel = e->Level();
      if (dgnLevel > 255 || !selected.test(dgnLevel)) continue;
      const auto link = std::find_if(LevelLinks().begin(), LevelLinks().end(),
                                     [&](const TLevelLinkRec& l) { return l.DGNLevelNumber == dgnLevel; });
      if (link == LevelLinks().end()) continue;
      const TMapRectF r = e->Rect();
      if (!Inside(r, ZuduExtremeRect())) {
        ++FOutOfExtremeCount;
        continue;
      }
      if (MimoUzemi() && MapRectNotNull(work) && !Inside(r, work)) {
        ++FOutOfWorkCount;
        continue;
      }
      e->SetLevel(static_cast<std::uint16_t>(link->GrfLevel.Number + FShiftLev));
      // A point places the definition its file's shared cell became.
      if (Ref<IPilePoint> point = QueryInterface<IPilePoint>(e)) point->SetDefNumber(PointDefNumber(FileName, point->DefNumber()));
      // Areas, lines, arcs and circles draw in their level's style.
      if (e->Kind() >= pkArea && e->Kind() <= pkCircle) e->ClearDisplay();
      e->SetNumber(FRec.Id);
      if (r.Angle == 0) {
        const TMapRectF b = MapRectBounds(r);
        const TMapRectI ri{{static_cast<std::uint32_t>(std::llround(b.P1.Y * 1000)),
                            static_cast<std::uint32_t>(std::llround(b.P1.X * 1000))},
                           {static_cast<std::uint32_t>(std::llround(b.P2.Y * 1000)),
                            static_cast<std::uint32_t>(std::llround(b.P2.X * 1000))}};
        if (ZuduRectEmpty(FRec.Rect)) {
          FRec.Rect = ri;
        } else {
          FRec.Rect.P1.Y = std::min(FRec.Rect.P1.Y, ri.P1.Y);
          FRec.Rect.P1.X = std::min(FRec.Rect.P1.X, ri.P1.X);
          FRec.Rect.P2.Y = std::max(FRec.Rect.P2.Y, ri.P2.Y);
          FRec.Rect.P2.X = std::max(FRec.Rect.P2.X, ri.P2.X);
        }
      }
      ++FRec.Count;
      if (!FFile->Write(e)) {
        FWriteFailed = true;
        Abort = true;
        return;
      }
    }
  } catch (const std::exception& ex) {
    // A refused conversion is skipped: one element spoils nothing else.
    ProgressWarning(std::string(DgnImportKindName(type)) + ": " + ex.what());
  }
}

void TImportZUDUController::DoImport() {
  FRec.Id = 0;
  const Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(ZuduImportModule)) throw EMsg("%s", {std::string("Import akcí ZUDU není povolen")});
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  if (!rights || !rights->HasRight(ZuduNewRight)) throw EMsg("%s", {std::string("Nemáte právo založit novou akci ZUDU")});
  if (!FLayer || !FLayer->DatFile()) throw EMsg("%s", {std::string("Vrstva akcí ZUDU není k dispozici")});
  const std::string db = FLayer->DatabaseName();
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  TJivError err;
  FFile = session ? TPileFile::Open(session, db, ZuduPileTable, "", true, err) : nullptr;
  if (!FFile) {
    MessageJivOpenError("Akce ZUDU - kresba", db, ZuduPileTable, err.ToString());
    return;
  }
  struct TRelease {
    Ref<IPileFile>& File;
    ~TRelease() {
      if (File) File->Close();
      File = nullptr;
    }
  } release{FFile};
  const Ref<IjivDatabase> database = session->DatabaseOpen(db);
  const bool transaction = database && !database->TransactionInProgress() && database->TransactionStart(false);
  struct TTransaction {
    Ref<IjivDatabase> Db;
    bool Open;
    ~TTransaction() {
      if (!Open) return;
      try {
        Db->TransactionRollback();
      } catch (...) {
      }
    }
  } tr{database, transaction};
  auto rollback = [&] {
    // The tables' caches may hold what the rollback takes back.
    FFile->Close();
    if (tr.Open) {
      tr.Open = false;
      database->TransactionRollback();
    }
    FLayer->DatFile()->Close();
  };
  const Ref<IZuduDatFile> dat = FLayer->DatFile();
  FRec.Count = 0;
  FRec.Rect = TMapRectI{};
  FRec.Historie = THistoryRec{};
  FRec.Historie.CreationTime = Now();
  FRec.Historie.CreationUser = admin->ActiveUser();
  FOutOfWorkCount = 0;
  FOutOfExtremeCount = 0;
  FWriteFailed = false;
  // The number is taken by inserting the record: a number another client took meanwhile is
  // refused by the insert, and the next free one is tried.
  const std::string ec = FRec.Ec;
  bool inserted = false;
  for (int attempt = 0; attempt < 100 && !inserted; ++attempt) {
    FRec.Id = dat->LastFreeNumber();
    if (FRec.Id <= 0) break;
    if (FLayer->Cfg() && FLayer->Cfg()->AutoEC())
      FRec.Ec = std::to_string(FRec.Id);
    if (FOnNumberTaken) FOnNumberTaken(FRec.Id);
    inserted = dat->RecordInsert(FRec);
    if (!inserted && !dat->RecordExists(FRec.Id)) break;
  }
  if (!inserted) {
    rollback();
    FRec.Ec = ec;
    MessageError("Chyba při zápisu akce ZUDU");
    return;
  }
  FPilePointDefs = FFile->GetPointDefs();
  bool stopped = false;
  ProgressStart(FProgressType, static_cast<int>(FImportFiles.size()), "Import akce ZUDU", StopQuestion);
  {
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    for (const std::string& name : FImportFiles) {
      ProgressStart(FProgressType, 100, "Čtení entit:  " + name, StopQuestion);
      std::string error;
      const TReadResult r = tDgnReader::Execute(
          FSourceFileName + "/" + name, rmReadOnly, true, error,
          [&](tDgnElement* E, float P, bool& A, const tDgnSettings&) { ImportElement(E, P, A, name); });
      ProgressDone();
      if (r == lrError) ProgressError(name + ": " + error);
      ProgressIncrement(1);
      if (FWriteFailed || r == lrAbort || ProgressInterrupted()) {
        stopped = true;
        break;
      }
    }
    if (FOutOfExtremeCount) ProgressWarning(ImportGrouped(FOutOfExtremeCount) + " objektů mimo extrémní výřez");
    if (FOutOfWorkCount) ProgressWarning(ImportGrouped(FOutOfWorkCount) + " objektů mimo pracovní výřez");
  }
  if (FWriteFailed) {
    const std::string why = FFile->FetchLastErrorStr();
    rollback();
    MessageError("Chyba při zápisu akce ZUDU: " + why);
    return;
  }
  if (stopped) {
    rollback();
    return;
  }
  if (ZuduRectEmpty(FRec.Rect)) {
    rollback();
    MessageWarning("Soubory neobsahují žádný grafický objekt - akce nebyla importována");
    return;
  }
  if (FLayer->Cfg() && FLayer->Cfg()->AutoEC() && dat->EcExists(std::to_string(FRec.Id))) {
    TZuduDatRec same;
    if (dat->RecordRead(std::to_string(FRec.Id), same) && same.Id != FRec.Id) FRec.Ec = "~~" + std::to_string(FRec.Id);
  }
  if (!FFile->SetPointDefs(FPilePointDefs) || !FFile->Flush() || !dat->RecordWrite(FRec)) {
    rollback();
    MessageError("Chyba při zápisu akce ZUDU");
    return;
  }
  if (tr.Open) {
    tr.Open = false;
    if (!database->TransactionCommit()) {
      FFile->Close();
      dat->Close();
      MessageError("Chyba při zápisu akce ZUDU: " + database->LastErrorStr());
    }
  }
}

}  // namespace korvi
