#include "layers/external/reference/T_ImportGrfToRefController.h"

#include <algorithm>
#include <filesystem>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/AppFileExchange.h"
#include "exchange/ExportController.h"
#include "exchange/ExportGrfController.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

const TGrfIdt RefLevelsIdt = TGrfIdt::Make(128, 0, 0, 0);
const TGrfIdt RefPaletteIdt = TGrfIdt::Make(130, 0, 0, 0);
const TGrfIdt RefLinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);
const char* const GrfRefImportCaption = "Import grafiky ze souboru interního formátu do referenčního souboru";

TjivTableOpenOptions RefSourceOptions() {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
}

TByteSet RefDrawableKinds() {
  TByteSet s;
  for (int k = 1; k <= 9; ++k) s.set(static_cast<std::size_t>(k));
  return s;
}

Ref<INVLinkTable> NewLinkTable() {
  auto t = MakeRef<tObjLinkTable>();
  t->SetIdt(RefLinkTableIdt);
  return t;
}

}  // namespace

TImportGrfToRefController::TImportGrfToRefController() : TImportController(ltRef), FSelectedKinds(RefDrawableKinds()) {
  FClearDestFile = false;
}

TImportGrfToRefController::~TImportGrfToRefController() = default;

std::string TImportGrfToRefController::SourceSessionName() {
  switch (FSourceConnectionType) {
    case ctTCP: return DestSessionName();
    case ctLocalServer: return GrfLocalSessionName();
    default: return {};
  }
}

std::string TImportGrfToRefController::SourceDatabaseName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).DatabaseName;
    case ctLocalServer: return fs::path(FSourceFileName).parent_path().string();
    default: return {};
  }
}

std::string TImportGrfToRefController::SourceTableName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).TableName;
    case ctLocalServer: return fs::path(FSourceFileName).stem().string();
    default: return {};
  }
}

std::string TImportGrfToRefController::DestSessionName() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

Ref<IGrfFile> TImportGrfToRefController::SourceFile(TJivError& Error) {
  Error = EmptyJivError;
  const std::string session = SourceSessionName();
  if (session.empty()) {
    Error = TJivError(jivSessNotFound);
    return nullptr;
  }
  const TClientApp client = ClientApp();
  for (int attempt = 0;; ++attempt) {
    Ref<IGrfFile> f = TGrfFile::FreeOpen(ltRef, session, SourceDatabaseName(), SourceTableName(), FSourcePassword,
                                         client.Owner, client.Name, RefSourceOptions(), Error);
    if (f || !(Error == jivTblInvalidPassword)) return f;
    std::string password = FSourcePassword;
    if (!AskDestPassword(attempt > 0, password)) return nullptr;
    FSourcePassword = password;
  }
}

TCollisionSolution TImportGrfToRefController::AskCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute(GrfRefImportCollisionCaption, TableName,
                                static_cast<TCollisionSolutions>(AllCollisionSolutions & ~CollisionBit(csNone)), Text);
}

std::string TImportGrfToRefController::ObjectFilter() const {
  std::string kinds, levels;
  for (int k = 1; k <= 9; ++k)
    if (FSelectedKinds.test(static_cast<std::size_t>(k))) kinds += (kinds.empty() ? "" : ",") + std::to_string(k);
  for (std::uint16_t l : FSelectedLevels) levels += (levels.empty() ? "" : ",") + std::to_string(l);
  return "(Kind<128)and(Kind in (" + kinds + "))and(Level in (" + levels + "))";
}

// ---- settings -----------------------------------------------------------------------------------

void TImportGrfToRefController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  const int type = Cfg->ReadInteger(s, "SourceConnectionType", ctTCP);
  FSourceConnectionType = type == ctLocalServer ? ctLocalServer : ctTCP;
  FSourceFileName = Cfg->ReadString(s, "SourceFileName", "");
  FApplyStyle = Cfg->ReadBool(s, "ApplyStyle", true);
  FTheme = Cfg->ReadInteger(s, "Theme", 0);
  FSelectedKinds = ImportReadByteSet(Cfg, s, "SelectedKinds", FSelectedKinds);
  if (Cfg->KeyExists(s, "SelectedLevels")) {
    FSelectedLevels.clear();
    for (const std::string& part : SplitString(Cfg->ReadString(s, "SelectedLevels", ""), ";")) {
      try {
        const long v = part.empty() ? -1 : std::stol(part);
        if (v >= 0 && v <= 0xFFFF) FSelectedLevels.push_back(static_cast<std::uint16_t>(v));
      } catch (...) {
        // A damaged item is left out.
      }
    }
  }
  FDestTableName = Cfg->ReadString(s, "DestTableName", FDestTableName);
  FClearDestFile = Cfg->ReadBool(s, "ClearDestFile", FClearDestFile);
  const int c = Cfg->ReadInteger(s, "GlobalCollision", gcsRequest);
  FGlobalCollision = c >= gcsRequest && c <= gcsInsertAll ? static_cast<TTriStateCollision>(c) : gcsRequest;
}

void TImportGrfToRefController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteInteger(s, "SourceConnectionType", FSourceConnectionType);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  Cfg->WriteBool(s, "ApplyStyle", FApplyStyle);
  Cfg->WriteInteger(s, "Theme", FTheme);
  Cfg->WriteString(s, "SelectedKinds", ImportByteSetText(FSelectedKinds));
  std::string levels;
  for (std::uint16_t l : FSelectedLevels) levels += std::to_string(l) + ";";
  Cfg->WriteString(s, "SelectedLevels", levels);
  Cfg->WriteString(s, "DestTableName", FDestTableName);
  Cfg->WriteBool(s, "ClearDestFile", FClearDestFile);
  Cfg->WriteInteger(s, "GlobalCollision", FGlobalCollision);
}

// ---- the run ------------------------------------------------------------------------------------

void TImportGrfToRefController::ReleaseRun() {
  FSourceObjStyles = nullptr;
  FStyleObjLinkTable = nullptr;
  FStyleFile = nullptr;
  for (TDefFileRec& r : FDestDefFiles) CloseAndNil(r.GrfFile);
  FDestDefFiles.clear();
  FSourceDefFiles.clear();
  FSourceFile = nullptr;
}

void TImportGrfToRefController::WriteLevels() {
  Ref<INVLevels> source = QueryInterface<INVLevels>(FSourceFile->ObjectRead(RefLevelsIdt));
  // A source without levels leaves the destination's as they are.
  if (!source) return;
  Ref<INVLevels> dest = QueryInterface<INVLevels>(FDestFile->ObjectRead(RefLevelsIdt));
  if (dest) {
    for (int i = 0; i < source->SectionCount(); ++i)
      if (!dest->SectionExists(source->GetSection(i))) dest->SectionAdd(source->GetSection(i));
    for (int i = 0; i < source->LevelCount(); ++i) {
      const tGrfLevelRec l = source->GetLevelRec(i);
      // An existing level takes the source's name.
      if (dest->GetLevelExists(l.Number))
        dest->SetLevelName(l.Number, l.Name);
      else
        dest->AddLevel(l.Number, l.Name);
    }
  } else {
    dest = source;
  }
  const Ref<IMapObject> m = QueryInterface<IMapObject>(dest);
  m->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(m, true))
    MessageError(Format(ExchangeObjectWriteFormat, "Grafické vrstvy", FDestDatabaseName, FDestTableName));
}

void TImportGrfToRefController::WritePalette() {
  const Ref<IMapObject> p = FSourceFile->ObjectRead(RefPaletteIdt);
  if (!p) return;
  p->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(p, true))
    MessageError(Format(ExchangeObjectWriteFormat, "Paleta barev", FDestDatabaseName, FDestTableName));
}

void TImportGrfToRefController::Import() {
  FDestCount = 0;
  FResultText.clear();
  // A choice that could read nothing is no run: nothing is opened, made or written.
  bool anyKind = false;
  for (int k = 1; k <= 9; ++k) anyKind = anyKind || FSelectedKinds.test(static_cast<std::size_t>(k));
  if (!anyKind) {
    MessageWarning("Vyberte prosím druh(y) objektu(ů) pro import.");
    return;
  }
  if (FSelectedLevels.empty()) {
    MessageWarning("Vyberte prosím vrstvu(y) pro import objektů.");
    return;
  }
  struct TRelease {
    TImportGrfToRefController& C;
    ~TRelease() { C.ReleaseRun(); }
  } release{*this};

  TJivError e;
  FSourceFile = SourceFile(e);
  if (!FSourceFile) {
    MessageJivTableError(SourceDatabaseName(), SourceTableName(), JivErrorText(e));
    return;
  }
  if (FApplyStyle) {
    FStyleFile = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), SourceDatabaseName(), "Styles", "", 0, "",
                                    RefSourceOptions(), e);
    if (!FStyleFile) {
      MessageJivTableError(SourceDatabaseName(), "Styles", JivErrorText(e));
      return;
    }
  }
  // The run's writes are one step of the change archive, closed whatever ends the run.
  struct TArchiveStep {
    Ref<IArchiveMgr> A;
    ~TArchiveStep() { End(); }
    void End() {
      if (A) A->MemoryEnd();
      A = nullptr;
    }
  } step{TablesArchive()};
  if (step.A) step.A->MemoryBegin(GrfRefImportCaption, FDestDatabaseName);
  try {
    // No file without a database and a table name.
    if (!DestFile()) {
      MessageWarning("Zadejte prosím název cílové tabulky.");
      return;
    }
  } catch (const std::exception& x) {
    MessageError(x.what());
    return;
  }
  if (FClearDestFile && !FDestFile->DeleteObjects())
    MessageError(Format("<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                        FDestDatabaseName, FDestTableName));
  WriteLevels();
  WritePalette();
  FSourceObjLinkTable = QueryInterface<INVLinkTable>(FSourceFile->ObjectRead(RefLinkTableIdt));
  if (!FSourceObjLinkTable) FSourceObjLinkTable = NewLinkTable();
  if (FApplyStyle) {
    FStyleObjLinkTable = QueryInterface<INVLinkTable>(FStyleFile->ObjectRead(RefLinkTableIdt));
    if (!FStyleObjLinkTable) FStyleObjLinkTable = NewLinkTable();
    FSourceObjStyles = QueryInterface<INVStyles>(FStyleFile->ObjectRead(TGrfIdt::Make(132, 0, FTheme, 0)));
    if (FSourceObjStyles) FSourceObjStyles->SetTheme(FTheme);
  }
  FDestObjLinkTable = FClearDestFile ? nullptr : QueryInterface<INVLinkTable>(FDestFile->ObjectRead(RefLinkTableIdt));
  if (!FDestObjLinkTable) FDestObjLinkTable = NewLinkTable();

  FCollision = ExchangeStartingAnswer(FGlobalCollision);
  const TReadResult r = FSourceFile->ReadObjects(pmProgress, "Importuji", TGrfIdt{}, TGrfIdt{}, ObjectFilter(),
                                                 TGrfReadProc([this](const Ref<IGrfObject>& O) { ImportObject(O); }));
  if (r != lrError) {
    const Ref<IMapObject> links = QueryInterface<IMapObject>(FDestObjLinkTable);
    links->SetLayerType(ltRef);
    if (!FDestFile->ObjectWrite(links, true)) MessageError("Chyba při zápisu tabulky definičnch souborů");
  }
  // The destination and its definition files write their summaries as they close; the layer
  // told of the file before would keep what it read while the run held it.
  CloseAndNil(FDestFile);
  for (TDefFileRec& d : FDestDefFiles) CloseAndNil(d.GrfFile);
  step.End();
  FResultText = FinishRefImport(r, FDestCount, FLayerSite, FDestTableName, FDestPassword);
}

void TImportGrfToRefController::ImportObject(const Ref<IGrfObject>& Source) {
  if (!Source) return;
  Ref<IGrfObject> obj = Source->DuplicateGrf();
  FOldStyle.clear();
  if (FApplyStyle && FSourceObjStyles) {
    FOldStyle = obj->GetStyle(FTheme);
    if (!FOldStyle.empty()) FSourceObjStyles->StyleApply(FOldStyle, obj);
  }
  obj->StylesClear();
  obj->SetLayerType(ltRef);
  obj->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
  if (const Ref<IObjDefsUser> defs = QueryInterface<IObjDefsUser>(obj)) {
    bool abort = false;
    defs->ChangeDefs(nullptr, abort, [this](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*, bool& A) {
      CopyObjectDef(Kind, Link, Number, A);
    });
    if (abort) ProgressInterrupt();
  }
  bool written;
  if (FDestFile->ObjectExists(obj->Idt())) {
    if (ExchangeAskAgain(FCollision))
      FCollision = AskCollision(FDestTableName, Format("%s již v cílovém souboru existuje.", GrfIdtText(obj->Idt())));
    switch (FCollision) {
      case csAbort: ProgressInterrupt(); return;
      case csOverwrite:
      case csOverwriteAll: written = FDestFile->ObjectReplace(obj, true); break;
      case csInsert:
      case csInsertAll: {
        const TGrfIdt idt = obj->Idt();
        obj->SetNumber(FDestFile->FreeIdtNumber(TGrfIdt::Make(idt.Kind, idt.Level, idt.Specif, 0)));
        written = FDestFile->ObjectAdd(obj, true);
        break;
      }
      // A skip, and a dialog closed without an answer, leave the destination's object.
      default: return;
    }
  } else {
    written = FDestFile->ObjectInsert(obj, true);
  }
  if (!written) {
    ProgressError(Format(ExchangeObjectWriteFormat, GrfIdtText(obj->Idt()), FDestFile->FetchDatabaseName(),
                         FDestFile->FetchTableName()));
    return;
  }
  ++FDestCount;
}

Ref<IGrfFile> TImportGrfToRefController::OpenSourceDefFile(const std::string& Database, const std::string& Table,
                                                          std::string& Text) {
  Text.clear();
  for (const TDefFileRec& r : FSourceDefFiles)
    if (r.TableName == Table) return r.GrfFile;
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), Database, Table, FSourcePassword, 0, "",
                                       RefSourceOptions(), e);
  // A table that failed is tried once a run.
  FSourceDefFiles.push_back({Table, f});
  if (!f) Text = Format(ExchangeOpenErrorFormat, "definiční soubor", Database, Table, JivErrorText(e));
  return f;
}

Ref<IGrfFile> TImportGrfToRefController::OpenDestDefFile(const std::string& Table, const Ref<IGrfFile>& SourceDef,
                                                        std::string& Text) {
  Text.clear();
  for (const TDefFileRec& r : FDestDefFiles)
    if (r.TableName == Table) return r.GrfFile;
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open(FDestDatabaseName, Table, FDestPassword, true, e);
  FDestDefFiles.push_back({Table, f});
  if (!f) {
    Text = Format(ExchangeOpenErrorFormat, "definiční soubor", FDestDatabaseName, Table, JivErrorText(e));
    return nullptr;
  }
  if (FClearDestFile && !f->DeleteObjects())
    ProgressWarning(Format("<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                           FDestDatabaseName, Table));
  auto palette = MakeRef<TObjPalette>();
  palette->LoadDefault();
  palette->SetIdt(RefPaletteIdt);
  if (SourceDef) SourceDef->ObjectRead(RefPaletteIdt, Ref<IMapObject>(palette));
  palette->SetLayerType(ltGrf);
  if (!f->ObjectWrite(palette, true))
    ProgressError(Format(ExchangeObjectWriteFormat, "Paleta barev", FDestDatabaseName, Table));
  return f;
}

void TImportGrfToRefController::CopyObjectDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort) {
  (void)Abort;
  if (Number == 0) return;
  const bool fromStyles = !FOldStyle.empty();
  const std::string sourceDb = SourceDatabaseName();
  std::string db = sourceDb, table = fromStyles ? std::string("Styles") : SourceTableName();
  if (!Link.empty()) {
    const Ref<INVLinkTable>& links = fromStyles ? FStyleObjLinkTable : FSourceObjLinkTable;
    const int i = links ? links->LinkIndex(Link) : -1;
    if (i < 0) return;
    const TLinkRow row = links->GetLinks(i);
    db = row.Table.DatabaseName.empty() ? sourceDb : row.Table.DatabaseName;
    table = row.Table.TableName;
  }
  if (!AnsiSameText(db, sourceDb)) {
    // A definition of another database stays there: only a link to it comes along.
    Link = db + "_" + table;
    if (!FDestObjLinkTable->LinkExists(Link)) FDestObjLinkTable->LinkAdd(Link, db, "", table);
    return;
  }
  Link = AnsiSameText(table, SourceTableName()) ? std::string() : table;
  std::string text;
  Ref<IGrfFile> source = AnsiSameText(table, SourceTableName()) ? FSourceFile : OpenSourceDefFile(db, table, text);
  if (!source) {
    ProgressWarning(text);
    return;
  }
  Ref<IGrfFile> dest = FDestFile;
  if (!Link.empty()) {
    dest = OpenDestDefFile(FDestTableName + "_" + Link, source, text);
    if (!dest) {
      ProgressWarning(text);
      return;
    }
  }
  const TGrfIdt idt = TGrfIdt::Make(Kind, 0, 0, Number);
  Ref<IMapObject> def = QueryInterface<IMapObject>(CreateMapObjectByKind(Kind));
  if (!def || !source->ObjectRead(idt, def)) {
    ProgressWarning(Format(ExchangeObjectReadFormat, GrfIdtText(idt), source->FetchDatabaseName(), source->FetchTableName()));
    return;
  }
  def->SetLayerType(dest == FDestFile ? ltRef : ltGrf);
  if (!dest->ObjectWrite(def, true)) {
    ProgressError(Format(ExchangeObjectWriteFormat, GrfIdtText(idt), dest->FetchDatabaseName(), dest->FetchTableName()));
    return;
  }
  if (!Link.empty() && !FDestObjLinkTable->LinkExists(Link))
    FDestObjLinkTable->LinkAdd(Link, dest->FetchDatabaseName(), FDestPassword, dest->FetchTableName());
}

}  // namespace korvi
