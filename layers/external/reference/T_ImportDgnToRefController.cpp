#include "layers/external/reference/T_ImportDgnToRefController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "base/R_Geom.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnSetters.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const DgnRefImportCaption = "Import grafiky ze souboru DGN do referenčního souboru";
const char* const DgnRefStopQuestion = "Chcete skutečně přerušit průběh?";
const char* const DgnRefClearError = "<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const DgnRefWriteError =
    "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";

// Fractions are text in the C locale, whatever the user's locale.
double DgnRefReadFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Default) {
  const std::string t = Cfg->ReadString(S, Key, "");
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v) ? Default : v;
}

void DgnRefWriteFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Cfg->WriteString(S, Key, std::string(buf, r.ptr));
}


}  // namespace

TImportDgnToRefController::TImportDgnToRefController()
    : TImportController(ltRef), FExtDb(MakeRef<TImportDGNController>(ltRef)) {
  FClearDestFile = false;
  FSelectedKinds = DgnImportableKinds();
}

TImportDgnToRefController::~TImportDgnToRefController() = default;

std::string TImportDgnToRefController::DestSessionName() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

const tLinkTable& TImportDgnToRefController::Links() const { return FExtDb->UsedLinks(); }

// ---- stored settings ---------------------------------------------------------------------------

void TImportDgnToRefController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TImportController::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FImportExternalDb = Cfg->ReadBool(s, "ImportExternalDb", true);
  FImportPalette = Cfg->ReadBool(s, "ImportPalette", true);
  FImportDefs = Cfg->ReadBool(s, "ImportDefs", true);
  FTextEncoding = Cfg->ReadInteger(s, "TextEncoding", 2);
  // The links as a list: "LevelLinks" the count, "LevelLinks\<i>" each item.
  FLevelLinks.clear();
  const int count = std::clamp(Cfg->ReadInteger(s, "LevelLinks", 0), 0, 256);
  for (int i = 0; i < count; ++i) {
    const std::string item = Cfg->ReadString(s, "LevelLinks\\" + std::to_string(i), "");
    if (!item.empty()) FLevelLinks.push_back(ParseDgnRefLevelLink(item));
  }
  FSelectedLevels = ImportReadByteSet(Cfg, s, "SelectedLevels", FSelectedLevels);
  FSelectedKinds = ImportReadByteSet(Cfg, s, "SelectedKinds", DgnImportableKinds());
  FTestWorkingRect = Cfg->ReadBool(s, "TestWorkingRect", true);
  FMove = {DgnRefReadFloat(Cfg, s, "Move\\Y", 0), DgnRefReadFloat(Cfg, s, "Move\\X", 0)};
  FZoom = DgnRefReadFloat(Cfg, s, "Zoom", 1.0);
  FHeightKoefTxt = DgnRefReadFloat(Cfg, s, "HeightKoefTxt", 0.75);
  FWidthKoefTxt = DgnRefReadFloat(Cfg, s, "WidthKoefTxt", 0.5);
  FMoveYKoefTxt = DgnRefReadFloat(Cfg, s, "MoveYKoefTxt", 0.1);
  FMoveXKoefTxt = DgnRefReadFloat(Cfg, s, "MoveXKoefTxt", 0.1);
}

void TImportDgnToRefController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TImportController::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteBool(s, "ImportExternalDb", FImportExternalDb);
  Cfg->WriteBool(s, "ImportPalette", FImportPalette);
  Cfg->WriteBool(s, "ImportDefs", FImportDefs);
  Cfg->WriteInteger(s, "TextEncoding", FTextEncoding);
  Cfg->WriteInteger(s, "LevelLinks", static_cast<int>(FLevelLinks.size()));
  for (std::size_t i = 0; i < FLevelLinks.size(); ++i)
    Cfg->WriteString(s, "LevelLinks\\" + std::to_string(i), DgnRefLevelLinkText(FLevelLinks[i]));
  Cfg->WriteString(s, "SelectedLevels", ImportByteSetText(FSelectedLevels));
  Cfg->WriteString(s, "SelectedKinds", ImportByteSetText(FSelectedKinds));
  Cfg->WriteBool(s, "TestWorkingRect", FTestWorkingRect);
  DgnRefWriteFloat(Cfg, s, "Move\\Y", FMove.Y);
  DgnRefWriteFloat(Cfg, s, "Move\\X", FMove.X);
  DgnRefWriteFloat(Cfg, s, "Zoom", FZoom);
  DgnRefWriteFloat(Cfg, s, "HeightKoefTxt", FHeightKoefTxt);
  DgnRefWriteFloat(Cfg, s, "WidthKoefTxt", FWidthKoefTxt);
  DgnRefWriteFloat(Cfg, s, "MoveYKoefTxt", FMoveYKoefTxt);
  DgnRefWriteFloat(Cfg, s, "MoveXKoefTxt", FMoveXKoefTxt);
}

// ---- pre-read ----------------------------------------------------------------------------------

bool TImportDgnToRefController::Preread() {
  std::fill(std::begin(FLevelCounts), std::end(FLevelCounts), 0);
  FKinds.reset();
  FDestCount = 0;
  FDefCount = 0;
  FLevels.clear();
  FLevelNames.clear();
  FSrcPalette.clear();
  SetStandardDgnPalette(FSrcPalette);
  FRect = TMapRectF{};
  FRectEmpty = true;
  ProgressStart(pmProgress, 100, "Čtení vrstev, druhů, palety:  " + FSourceFileName, DgnRefStopQuestion);
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  std::string error;
  TReadResult r = lrError;
  try {
    r = tDgnReader::Execute(FSourceFileName, rmReadOnly, true, error,
                            [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) { PrereadElement(E, P, A); });
  } catch (const std::exception& e) {
    // A file that does not open.
    error = e.what();
    r = lrError;
  }
  if (r == lrError) {
    ProgressError(error);
    return false;
  }
  if (r == lrAbort || ProgressInterrupted()) {
    FKinds.reset();
    FLevels.clear();
    FSrcPalette.clear();
    return false;
  }
  FCoordKind = FRect.P1.Y <= 0 && FRect.P1.X <= 0 && FRect.P2.Y <= 0 && FRect.P2.X <= 0 ? ckNegative : ckPositive;
  for (int i = 1; i <= 63; ++i) {
    if (FLevelCounts[i] <= 0) continue;
    const auto it = FLevelNames.find(static_cast<std::uint8_t>(i));
    FLevels.push_back({static_cast<std::uint8_t>(i), it == FLevelNames.end() || it->second.empty() ? "???" : it->second,
                       FLevelCounts[i]});
  }
  FLevelNames.clear();
  return true;
}

void TImportDgnToRefController::PrereadElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  const std::uint8_t type = Element->GetElementType();
  if (DgnImportableKinds().test(type)) {
    FKinds.set(type);
    auto* d = dynamic_cast<tDgnDisplayElement*>(Element);
    const std::uint8_t level = d ? d->Level() : 0;
    if (level >= 1 && level <= 63) ++FLevelCounts[level];
    DgnExtendByRange(FRect, FRectEmpty, *Element);
  }
  if (type == 34) ++FDefCount;
  if (auto* names = dynamic_cast<tDgnLevelName*>(Element))
    for (const tGrfLevelRec& l : names->ConvertNonVisual())
      if (l.Number >= 1 && l.Number <= 63) FLevelNames[static_cast<std::uint8_t>(l.Number)] = l.Name;
  if (auto* palette = dynamic_cast<tDgnColorPalette*>(Element)) FSrcPalette = palette->ConvertNonVisual();
}

// ---- import ------------------------------------------------------------------------------------

std::uint16_t TImportDgnToRefController::DestLevelOf(std::uint8_t DgnLevel) const {
  for (const TDgnLevelLinkRec& l : FLevelLinks)
    if (l.DGNLevel == DgnLevel) return l.GrfLevel;
  return 0;
}

void TImportDgnToRefController::Import() {
  FDestCount = 0;
  FResultText.clear();
  // The run's writes are one step of the change archive, closed whatever ends the run.
  struct TArchiveStep {
    Ref<IArchiveMgr> A;
    ~TArchiveStep() { End(); }
    void End() {
      if (A) A->MemoryEnd();
      A = nullptr;
    }
  } step{TablesArchive()};
  if (step.A) step.A->MemoryBegin(DgnRefImportCaption, FDestDatabaseName);
  if (!DestFile()) return;
  const std::string db = FDestFile->FetchDatabaseName();
  const std::string table = FDestFile->FetchTableName();
  if (FClearDestFile && !FDestFile->DeleteObjects()) MessageWarning(Format(DgnRefClearError, db, table));
  FExtDb->SetSourceFileName(FSourceFileName);
  FExtDb->SetDestDatabaseName(FDestDatabaseName);
  FExtDb->SetDestTableName(FDestTableName);
  FExtDb->SetDestPassword(FDestPassword);
  FExtDb->SetClearDestFile(FClearDestFile);
  FExtDb->SetImportExternalDb(FImportExternalDb);
  FExtDb->StartExternalDb();
  struct TFinish {
    Ref<TImportDGNController> E;
    ~TFinish() { E->FinishExternalDb(); }
  } finish{FExtDb};
  if (FSrcPalette.empty()) SetStandardDgnPalette(FSrcPalette);
  if (FImportPalette) {
    FDestPalette = FSrcPalette;
  } else {
    TObjPalette p;
    p.LoadDefault();
    FDestPalette = p.Palette();
  }
  bool stopped = false;
  {
    ProgressStart(FProgressType == pmNone ? pmProgress : FProgressType, 100, FSourceFileName, DgnRefStopQuestion);
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    const Ref<ISysAdminMgr> admin = TablesSysAdmin();
    FDestUser = admin ? admin->ActiveUser() : 0;
    const Ref<IAsc> asc = TablesASC();
    FDestTime = asc ? asc->ServerTime() : Now();
    try {
      std::string error;
      const TReadResult r = tDgnReader::Execute(
          FSourceFileName, rmReadOnly, true, error,
          [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) { ImportElement(E, P, A); });
      if (r == lrError) {
        ProgressError(error);
        FResultText = error;
      } else {
        stopped = r == lrAbort || ProgressInterrupted();
        WriteDefinitions();
        FResultText = std::string("Import ") + (stopped ? "přerušen uživatelem" : "úspěšně dokončen") +
                      ".<br>Naimportováno " + FormatNumber(FDestCount, 0, false) + " objektů";
        ProgressInfo(FResultText);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      ProgressError(e.what());
      FResultText = e.what();
    }
  }
  // The destination writes its summary as it closes. The layer's reading handle takes the stored
  // summary when it first reads and keeps it: told of the file while the run still held it (the
  // map is repainted under the run's boxes), the layer would draw none of the new objects.
  CloseAndNil(FDestFile);
  // The layer reads the file after the step is closed.
  step.End();
  if (!FLayerSite.FileExists) return;
  if (FLayerSite.FileExists(FDestTableName)) {
    if (FLayerSite.FileUpdate) FLayerSite.FileUpdate(FDestTableName);
  } else if (MapMsgConfirm(ShpRefAttachKey, ShpRefAttachQuestion, false)) {
    if (FLayerSite.FileAdd) FLayerSite.FileAdd(FDestTableName, FDestPassword);
  }
}

void TImportDgnToRefController::WriteDefinitions() {
  const std::string db = FDestFile->FetchDatabaseName();
  const std::string table = FDestFile->FetchTableName();
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(FDestFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  if (!levels) {
    auto l = MakeRef<TObjLevels>();
    l->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels = l;
  }
  for (const TDgnLevelLinkRec& l : FLevelLinks) {
    if (!FSelectedLevels.test(l.DGNLevel) || l.GrfLevel == 0) continue;
    if (levels->GetLevelExists(l.GrfLevel))
      levels->SetLevelName(l.GrfLevel, l.GrfName);
    else
      levels->AddLevel(l.GrfLevel, l.GrfName);
  }
  const Ref<IMapObject> lm = QueryInterface<IMapObject>(levels);
  lm->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(lm, true)) ProgressError(Format(DgnRefWriteError, std::string("Grafické vrstvy"), db, table));

  const tLinkTable& used = FExtDb->UsedLinks();
  if (FImportExternalDb && !used.empty()) {
    Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(TGrfIdt::Make(137, 0, 0, 0), log));
    if (!links) links = MakeRef<TObjLinkDbTable>();
    for (const TLinkRow& row : used)
      if (!links->LinkAdd(row.Name, "", FDestPassword, row.Table.TableName))
        links->LinkUpdate(row.Name, "", FDestPassword, row.Table.TableName);
    const Ref<IMapObject> m = QueryInterface<IMapObject>(links);
    m->SetLayerType(ltRef);
    if (!FDestFile->ObjectWrite(m, true))
      ProgressError(Format(DgnRefWriteError, std::string("Tabulka externích databází"), db, table));
  }

  auto p = MakeRef<TObjPalette>();
  p->SetPalette(FDestPalette);
  p->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(p, true)) ProgressError(Format(DgnRefWriteError, std::string("Paleta barev"), db, table));
}

void TImportDgnToRefController::ImportElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  if (tDgnSettings* s = Element->Settings()) {
    s->SetImportMove(FMove);
    s->SetImportZoom(FZoom);
    s->SetCoordKind(FCoordKind);
    s->SetHeightKoefTxt(FHeightKoefTxt);
    s->SetWidthKoefTxt(FWidthKoefTxt);
    s->SetMoveYKoefTxt(FMoveYKoefTxt);
    s->SetMoveXKoefTxt(FMoveXKoefTxt);
    // The reader decodes the file's texts by this table (Windows-1250 or ISO 8859-2) into the
    // program's text, so no recoding is left to do here.
    s->SetTextEncoding(FTextEncoding == 4 ? 4 : 2);
  }
  auto* display = dynamic_cast<tDgnDisplayElement*>(Element);
  if (!display) return;
  const std::uint8_t type = Element->GetElementType();
  const std::string db = FDestFile->FetchDatabaseName();
  const std::string table = FDestFile->FetchTableName();
  try {
    if (type == 34) {
      if (!FImportDefs) return;
      auto* cell = dynamic_cast<tDgnCellHdr2d*>(Element);
      const Ref<IObjPointDef> def = cell ? ConvertToObjPointDef(*cell) : nullptr;
      const Ref<IMapObject> m = QueryInterface<IMapObject>(def);
      if (!m) return;
      if (!FImportPalette)
        for (int i = 0; i < def->ObjectCount(); ++i)
          if (const Ref<IGrfObject> o = def->GetObjects(i)) o->ChangePalette(FSrcPalette, FDestPalette);
      m->SetLayerType(ltRef);
      m->SetCreationTime(FDestTime);
      m->SetUpdateTime(FDestTime);
      m->SetCreationUser(FDestUser);
      m->SetUpdateUser(FDestUser);
      // A definition of the same identity is overwritten.
      if (!FDestFile->ObjectWrite(m, true)) ProgressError(GrfIdtText(m->Idt()) + " chyba při zápisu");
      return;
    }
    if (!DgnImportableKinds().test(type) || !FSelectedKinds.test(type) || !FSelectedLevels.test(display->Level()))
      return;
    const Ref<IGrfObject> obj = ConvertVesk(*display);
    if (!obj) return;
    if (FTestWorkingRect) {
      const Ref<IAsc> asc = TablesASC();
      const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
      // An application without a working extent limits nothing.
      if (MapRectNotNull(work) && !RectInRect(obj->Rect(0), MapRectBounds(work))) return;
    }
    obj->SetLayerType(ltRef);
    obj->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
    obj->SetLevel(DestLevelOf(display->Level()));
    obj->SetSpecif(0);
    obj->SetNumber(0);
    obj->SetNumber(FDestFile->FreeIdtNumber(obj->Idt()));
    obj->SetTableExtDbCount(0);
    obj->SetCreationTime(FDestTime);
    obj->SetUpdateTime(FDestTime);
    obj->SetCreationUser(FDestUser);
    obj->SetUpdateUser(FDestUser);
    if (!FImportPalette) obj->ChangePalette(FSrcPalette, FDestPalette);
    if (FImportExternalDb) FExtDb->CopyExternalDbLinks(*display, obj);
    if (FDestFile->ObjectWrite(QueryInterface<IMapObject>(obj), true))
      ++FDestCount;
    else
      ProgressError(Format(DgnRefWriteError, GrfIdtText(obj->Idt()), db, table));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // One element that does not convert or write spoils nothing else.
    ProgressError(std::string(DgnElementTypeName(type)) + ": " + e.what());
  }
}

}  // namespace korvi
