#include "exchange/ImportAppController.h"

#include <algorithm>
#include <filesystem>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "exchange/ExportController.h"
#include "exchange/ExportGrfController.h"
#include "layers/grf/R_GrfDefinitions.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

const char* const AppStopQuestion = "<BR><B>Přerušit import?</B>";

const TGrfIdt AppPaletteIdt = TGrfIdt::Make(130, 0, 0, 0);
const TGrfIdt AppLinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);

std::string AppJoinNumbers(const std::vector<int>& V) {
  std::string s;
  for (int n : V) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

TByteSet AppAllKinds() {
  TByteSet s;
  for (int k = 1; k <= 9; ++k) s.set(static_cast<std::size_t>(k));
  return s;
}

std::string AppDefaultSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

}  // namespace

TImportAppController::TImportAppController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword)
    : TActiveFileImportController(aDatabaseName, aTableName, aPassword), FSelectedKinds(AppAllKinds()) {}

TImportAppController::~TImportAppController() = default;

Ref<IGrfAppInterfaceEx> TImportAppController::App() {
  if (FApp) return FApp;
  const Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

void TImportAppController::Warn(const std::string& Text) {
  FMessages.push_back(Text);
  ProgressWarning(Text);
}

void TImportAppController::Error(const std::string& Text) {
  FMessages.push_back(Text);
  ProgressError(Text);
}

TCollisionSolution TImportAppController::AskCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute(ImportAppCollisionCaption, TableName,
                                static_cast<TCollisionSolutions>(AllCollisionSolutions & ~CollisionBit(csNone)), Text);
}

bool TImportAppController::AskYes(const std::string& Text) { return MessageQuestion("%s", {Text}); }

void TImportAppController::ShowError(const std::string& Text) {
  FMessages.push_back(Text);
  MessageError(Text);
}

std::string TImportAppController::SourceSessionName() {
  switch (FSourceConnectionType) {
    case ctTCP: return AppDefaultSession();
    case ctLocalServer: return GrfLocalSessionName();
    default: return {};
  }
}

std::string TImportAppController::SourceDatabaseName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).DatabaseName;
    case ctLocalServer: return fs::path(FSourceFileName).parent_path().string();
    default: return {};
  }
}

std::string TImportAppController::SourceTableName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).TableName;
    case ctLocalServer: return fs::path(FSourceFileName).stem().string();
    default: return {};
  }
}

TjivTableOpenOptions TImportAppController::SourceOptions() const {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestApp, ooTestRecordSize, ooTestFields, ooTestIndices};
}

Ref<IGrfFile> TImportAppController::SourceFile(TJivError& Err) {
  Err = EmptyJivError;
  const TClientApp client = ClientApp();
  const std::string session = SourceSessionName();
  if (session.empty()) {
    Err = TJivError(jivSessNotFound);
    return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, session, SourceDatabaseName(), SourceTableName(), FSourcePassword,
                                         client.Owner, client.Name, SourceOptions(), Err);
    if (f || !(Err == jivTblInvalidPassword)) return f;
    std::string password = FSourcePassword;
    if (!AskDestPassword(attempt > 0, password)) return nullptr;
    FSourcePassword = password;
  }
}

void TImportAppController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FSourceConnectionType = static_cast<TjivConnectionType>(Cfg->ReadInteger(s, "SourceConnectionType", ctTCP));
  if (FSourceConnectionType != ctTCP && FSourceConnectionType != ctLocalServer) FSourceConnectionType = ctTCP;
  FSourceFileName = Cfg->ReadString(s, "SourceFileName", "");
  FImportDocuments = Cfg->ReadBool(s, "ImportDocuments", true);
  FImportDefs = Cfg->ReadBool(s, "ImportDefs", true);
  FSelectedKinds = ImportReadByteSet(Cfg, s, "SelectedKinds", AppAllKinds());
  FSelectedLevels.clear();
  TByteSet none;
  const std::string levels = Cfg->ReadString(s, "SelectedLevels", "");
  std::size_t from = 0;
  while (from < levels.size()) {
    std::size_t to = levels.find(';', from);
    if (to == std::string::npos) to = levels.size();
    const std::string part = levels.substr(from, to - from);
    try {
      const long v = part.empty() ? -1 : std::stol(part);
      if (v > 0 && v <= 0xFFFF) FSelectedLevels.push_back(static_cast<std::uint16_t>(v));
    } catch (...) {
    }
    from = to + 1;
  }
  const auto tri = [&](const char* Key) {
    const int v = Cfg->ReadInteger(s, Key, gcsRequest);
    return v >= gcsRequest && v <= gcsInsertAll ? static_cast<TTriStateCollision>(v) : gcsRequest;
  };
  FGlobalCollision = tri("GlobalCollision");
  FGlobalCollisionDef = tri("GlobalCollisionDef");
  FNewIdtMethod = NewIdtMethodOf(Cfg->ReadInteger(s, "NewIdtMethod", nimUnique));
}

void TImportAppController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteInteger(s, "SourceConnectionType", FSourceConnectionType);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  Cfg->WriteBool(s, "ImportDocuments", FImportDocuments);
  Cfg->WriteBool(s, "ImportDefs", FImportDefs);
  Cfg->WriteString(s, "SelectedKinds", ImportByteSetText(FSelectedKinds));
  std::string levels;
  for (std::uint16_t l : FSelectedLevels) levels += std::to_string(l) + ";";
  Cfg->WriteString(s, "SelectedLevels", levels);
  Cfg->WriteInteger(s, "GlobalCollision", FGlobalCollision);
  Cfg->WriteInteger(s, "GlobalCollisionDef", FGlobalCollisionDef);
  Cfg->WriteInteger(s, "NewIdtMethod", FNewIdtMethod);
}

void TImportAppController::ReleaseRun() {
  ReleaseRunFiles(FSourceDbFiles, FDestDbFiles, FSourceDocumentFile, FDestDocumentFile);
  FSourceDefFiles.clear();
  FDestDefFiles.clear();
  FSourceFile = nullptr;
}

bool TImportAppController::PrepareDocuments() {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    FImportDocuments = false;
    return true;
  }
  if (FImportDocuments) {
    const std::string docs = SourceTableName() + "_Doc";
    if (jiv->TableExists(SourceSessionName(), SourceDatabaseName(), docs + "X")) {
      TJivError e;
      FSourceDocumentFile =
          TDocumentLinkFile::Open(SourceSessionName(), SourceDatabaseName(), docs, FSourcePassword, false, e);
      if (!FSourceDocumentFile) {
        if (AskYes(Format(ExchangeOpenErrorFormat, "soubor dokumentace", SourceDatabaseName(), docs, JivErrorText(e)) +
                   AppStopQuestion))
          return false;
        FImportDocuments = false;
      }
    } else {
      FImportDocuments = false;
    }
  }
  const std::string destDocs = FDestTableName + "_Doc";
  // An existing destination table is opened too: an overwritten object keeps its own links only
  // when the import brings none.
  if (!FImportDocuments && !jiv->TableExists(AppDefaultSession(), FDestDatabaseName, destDocs + "X")) return true;
  TJivError e;
  FDestDocumentFile = TDocumentLinkFile::Open(AppDefaultSession(), FDestDatabaseName, destDocs, FDestPassword, true, e);
  if (!FDestDocumentFile) {
    if (AskYes(Format(ExchangeOpenErrorFormat, "soubor dokumentace", FDestDatabaseName, destDocs, JivErrorText(e)) +
               AppStopQuestion))
      return false;
    FImportDocuments = false;
  }
  return true;
}

void TImportAppController::ImportUsersInfo() {
  if (FSourceConnectionType != ctLocalServer || FSourceFileName.empty()) return;
  const std::string uif = UsersInfoFileName(FSourceFileName);
  std::error_code ec;
  if (!fs::is_regular_file(uif, ec)) return;
  // Brought only knowingly: after a question that names the file.
  if (!UsersInfoPermitted(FUsersInfo.Allowed)) {
    Warn(ImportAppUsersInfoRefused);
    return;
  }
  if (!AskYes(Format(ImportAppUsersInfoQuestion, uif))) return;
  if (!FUsersInfo.Read || !FUsersInfo.Read(uif)) Warn(ImportAppUsersInfoError);
}

void TImportAppController::ImportLevels() {
  // The levels merged as every run between graphic files merges them, sections included.
  if (!GrfMergeLevels(*FSourceFile, *FDestFile, true))
    ShowError(Format(ExchangeObjectWriteFormat, "Grafické vrstvy", FDestDatabaseName, FDestTableName));
}

void TImportAppController::ImportPalette() {
  const Ref<IMapObject> palette = FSourceFile->ObjectRead(AppPaletteIdt);
  FSourcePalette = FSourceFile->GetPalette();
  if (palette && !FDestFile->ObjectExists(AppPaletteIdt) && !FDestFile->ObjectWrite(palette, true))
    ShowError(Format(ExchangeObjectWriteFormat, "Paleta barev", FDestDatabaseName, FDestTableName));
  FDestPalette = FDestFile->GetPalette();
}

void TImportAppController::Import() {
  FMessages.clear();
  FDestCount = 0;
  struct TRelease {
    TImportAppController& C;
    ~TRelease() { C.ReleaseRun(); }
  } release{*this};
  RunImportStep(ImportAppCaption, dbaAppImport, [this] {
    TJivError e;
    FSourceFile = SourceFile(e);
    if (!FSourceFile) {
      FMessages.push_back(JivErrorText(e));
      MessageJivTableError(SourceDatabaseName(), SourceTableName(), JivErrorText(e));
      return;
    }
    const Ref<IjivManager> jiv = TablesJIV();
    // The style file of the source is only checked: its styles are not the objects' own.
    if (jiv && jiv->TableExists(SourceSessionName(), SourceDatabaseName(), "StylesX")) {
      const TClientApp client = ClientApp();
      TJivError se;
      if (!TGrfFile::FreeOpen(ltGrf, SourceSessionName(), SourceDatabaseName(), "Styles", "", client.Owner, client.Name,
                              SourceOptions(), se) &&
          AskYes(Format(ExchangeOpenErrorFormat, "soubor stylů", SourceDatabaseName(), "Styles", JivErrorText(se)) +
                 AppStopQuestion))
        return;
    }
    if (!PrepareDocuments()) return;
    ImportUsersInfo();
    ImportLevels();
    ImportPalette();
    FSourceObjLinkTable = QueryInterface<INVLinkTable>(FSourceFile->ObjectRead(AppLinkTableIdt));
    FDestObjLinkTable = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(AppLinkTableIdt));
    if (!FDestObjLinkTable) {
      auto fresh = MakeRef<tObjLinkTable>();
      fresh->SetIdt(AppLinkTableIdt);
      FDestObjLinkTable = fresh;
    }
    // The levels the user may import on; the others are refused before anything is read.
    std::vector<int> levels;
    for (std::uint16_t l : FSelectedLevels) {
      if (std::find(levels.begin(), levels.end(), l) != levels.end()) continue;
      if (FLayer.LevelActionPermitted && !FLayer.LevelActionPermitted(dbaAppImport, l, FDestTableName)) {
        Warn(Format(ImportAppLevelRefused, static_cast<int>(l)));
        continue;
      }
      levels.push_back(l);
    }
    std::vector<int> kinds;
    for (int k = 1; k <= 9; ++k)
      if (FSelectedKinds.test(static_cast<std::size_t>(k))) kinds.push_back(k);
    FCollision = ExchangeStartingAnswer(FGlobalCollision);
    TReadResult r = lrOK;
    if (!levels.empty() && !kinds.empty()) {
      const std::string filter = "(Kind<128)and(Kind in (" + AppJoinNumbers(kinds) + "))and(Level in (" +
                                 AppJoinNumbers(levels) + "))";
      const TGrfReadProc proc = [this](const Ref<IGrfObject>& O) { ImportObject(O); };
      r = FSourceFile->ReadObjects(pmProgress, "Importuji", TGrfIdt{}, TGrfIdt{}, filter, proc);
    }
    if (r != lrError && !FDestFile->ObjectWrite(Ref<IMapObject>(FDestObjLinkTable), true))
      ShowError("Chyba při zápisu tabulky definičnch souborů");
    if (r == lrError) {
      ShowError("Chyba při čtení zdrojového souboru!");
      return;
    }
    const bool stopped = r == lrAbort || ProgressInterrupted();
    FResultText = std::string("Import ") + (stopped ? "přerušen uživatelem." : "úspěšně dokončen") +
                  ".<br>Naimportováno " + FormatNumber(FDestCount, 0, false) + " objektů";
    ProgressInfo(FResultText);
  });
}

std::int32_t TImportAppController::NewNumber(const Ref<IGrfFile>& File, const TGrfIdt& Idt) {
  std::string text;
  std::int32_t n = 0;
  switch (FNewIdtMethod) {
    case nimRandom: n = File->RandomIdtNumber(Idt, true); break;
    case nimFree: n = File->FreeIdtNumber(Idt); break;
    default: n = File->UniqueIdtNumber(Idt, text);
  }
  if (n == 0) Error(text.empty() ? GrfIdtText(Idt) + " - nelze přidělit nový identifikátor" : text);
  return n;
}

void TImportAppController::ImportObject(const Ref<IGrfObject>& Obj) {
  const TGrfIdt oldIdt = Obj->Idt();
  Ref<IGrfObject> copy = Obj->DuplicateGrf();
  if (!FSourcePalette.empty() && !FDestPalette.empty()) copy->ChangePalette(FSourcePalette, FDestPalette);
  copy->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
  std::string msg;
  if (FLayer.AcceptImport && (!FLayer.AcceptImport(dbaAppImport, copy, msg) || !copy)) {
    Warn(msg.empty() ? GrfIdtText(oldIdt) : msg);
    return;
  }
  if (FDestFile->ObjectExists(copy->Idt())) {
    if (ExchangeAskAgain(FCollision))
      FCollision = AskCollision(FDestTableName, Format("%s již v cílovém souboru existuje.", GrfIdtText(copy->Idt())));
    switch (FCollision) {
      case csAbort: ProgressInterrupt(); return;
      case csInsert:
      case csInsertAll: {
        const std::int32_t n = NewNumber(FDestFile, copy->Idt());
        if (n == 0) return;
        const TGrfIdt before = copy->Idt();
        copy->SetNumber(n);
        if (const Ref<IGrfAppInterfaceEx> app = App()) app->ImportChangedIdt(before, copy->Idt());
        break;
      }
      case csOverwrite:
      case csOverwriteAll: break;
      default: return;  // skipped: the destination keeps its object, record and documents
    }
  }
  if (FImportDefs) {
    if (const Ref<IObjDefsUser> user = QueryInterface<IObjDefsUser>(copy)) {
      bool abort = false;
      user->ChangeDefs(nullptr, abort, [this](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*, bool& A) {
        ImportDef(Kind, Link, Number, A);
      });
      if (abort) {
        ProgressInterrupt();
        return;
      }
    }
  }
  // Written as it was stamped in the source: a complete import keeps who made the object and when.
  if (!FDestFile->ObjectWrite(Ref<IMapObject>(copy), false)) {
    Error(Format(ExchangeObjectWriteFormat, GrfIdtText(copy->Idt()), FDestDatabaseName, FDestTableName));
    return;
  }
  ++FDestCount;
  msg.clear();
  ImportRecord(copy, oldIdt, msg);
  if (FImportDocuments && FSourceDocumentFile && FDestDocumentFile) {
    std::vector<std::string> said;
    if (FSourceDocumentFile->ExportTo(*FDestDocumentFile, oldIdt, copy->Idt(), &said) == lrError) {
      msg += (msg.empty() ? "" : "<BR>") + Format(ExchangeRecordCopyFormat, ExchangeDocumentsWhat, GrfIdtText(copy->Idt()),
                                                   FDestDatabaseName, FDestTableName + "_Doc");
    }
    for (const std::string& s : said) msg += (msg.empty() ? "" : "<BR>") + s;
  }
  if (!msg.empty()) {
    FMessages.push_back(msg);
    ProgressMessage(msg);
  }
}

void TImportAppController::ImportRecord(const Ref<IGrfObject>& Copy, const TGrfIdt& OldIdt, std::string& Msg) {
  const Ref<IGrfAppInterfaceEx> app = App();
  if (!app || !app->GetLevelExists(OldIdt.Level) || !app->GetPrimaryDatabaseExists(OldIdt.Level)) return;
  const Ref<IDbFile> source = SourceDbFile(OldIdt.Level, Msg);
  if (!source) return;
  const Ref<IDbFile> dest = DestDbFile(Copy->Level(), Msg);
  if (!dest) return;
  std::vector<std::uint8_t> rec(std::max<std::size_t>(source->RecordSize(), 11), 0);
  if (!source->Read(OldIdt, rec.data(), true)) {
    // An object without a record has nothing to carry; a record that is there and cannot be read
    // is said.
    if (source->Exists(OldIdt))
      Warn(Format(ExchangeRecordReadFormat, ExchangeRecordWhat, GrfIdtText(OldIdt), FDestDatabaseName, FDestTableName));
    return;
  }
  SetDbRecIdt(rec.data(), Copy->Idt());
  if (app->ImportDbRec(OldIdt, rec.data()) && !dest->Write(rec.data()))
    Error(Format(ExchangeRecordWriteFormat, ExchangeRecordWhat, GrfIdtText(Copy->Idt()), FDestDatabaseName, FDestTableName));
  source->RecordNull(rec.data());
}

Ref<IDbFile> TImportAppController::SourceDbFile(std::uint16_t Level, std::string& Msg) {
  for (const TCacheLevelDbFileRec& r : FSourceDbFiles)
    if (r.Level == Level) return r.DbFile;
  const Ref<IGrfAppInterfaceEx> app = App();
  Ref<IDbFile> file;
  if (app && app->GetPrimaryDatabaseIndex(Level) >= 0) {
    const TGrfAppDatabaseRec rec = app->GetDatabaseRec(app->GetPrimaryDatabaseIndex(Level));
    const Ref<IjivManager> jiv = TablesJIV();
    const std::string table = SourceTableName() + rec.SuffixName;
    // A level whose part was never made has no records to bring: nothing to say about it.
    if (jiv && jiv->TableExists(SourceSessionName(), SourceDatabaseName(), table)) {
      TJivError e;
      file = LevelDbFileOpener(app)(SourceSessionName(), SourceDatabaseName(), SourceTableName(), table, FSourcePassword,
                           rec.FieldDef, rec.IndexDef, rec.WizardDef, rec.Version, rec.RecordSize,
                           TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices},
                           e);
      if (!file) Msg = Format(ExchangeOpenErrorFormat, "grafický soubor", SourceDatabaseName(), table, JivErrorText(e));
    }
  }
  FSourceDbFiles.push_back({Level, file});
  return file;
}

Ref<IDbFile> TImportAppController::DestDbFile(std::uint16_t Level, std::string& Msg) {
  for (const TCacheLevelDbFileRec& r : FDestDbFiles)
    if (r.Level == Level) return r.DbFile;
  const Ref<IGrfAppInterfaceEx> app = App();
  Ref<IDbFile> file;
  if (app && app->GetPrimaryDatabaseIndex(Level) >= 0) {
    const TGrfAppDatabaseRec rec = app->GetDatabaseRec(app->GetPrimaryDatabaseIndex(Level));
    const std::string table = FDestTableName + rec.SuffixName;
    TJivError e;
    file = LevelDbFileOpener(app)(AppDefaultSession(), FDestDatabaseName, FDestTableName, table, FDestPassword, rec.FieldDef,
                         rec.IndexDef, rec.WizardDef, rec.Version, rec.RecordSize,
                         TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                              ooTestRecordSize, ooTestFields, ooTestIndices},
                         e);
    if (!file) Msg = Format(ExchangeOpenErrorFormat, "grafický soubor", FDestDatabaseName, table, JivErrorText(e));
  }
  FDestDbFiles.push_back({Level, file});
  return file;
}

Ref<IGrfFile> TImportAppController::SourceDefFile(const std::string& Database, const std::string& Table) {
  // The source's own definitions are read from the source itself, also while it is walked.
  if (AnsiSameText(Database, SourceDatabaseName()) && AnsiSameText(Table, SourceTableName())) return FSourceFile;
  for (const auto& f : FSourceDefFiles)
    if (f.first == Table) return f.second;
  TJivError e;
  Ref<IGrfFile> file =
      TGrfFile::FreeOpen(ltGrf, SourceSessionName(), Database, Table, FSourcePassword, 0, "", SourceOptions(), e);
  if (!file) {
    // A file without the application's stamp still holds definitions.
    TjivTableOpenOptions o = SourceOptions();
    o.Exclude(ooTestApp);
    file = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), Database, Table, FSourcePassword, 0, "", o, e);
  }
  if (!file) Error(Format(ExchangeOpenErrorFormat, "definiční soubor", Database, Table, JivErrorText(e)));
  FSourceDefFiles.emplace_back(Table, file);
  return file;
}

TImportAppController::TDefFileRec* TImportAppController::DestDefFile(const std::string& Table) {
  for (TDefFileRec& r : FDestDefFiles)
    if (AnsiSameText(r.TableName, Table)) return &r;
  TDefFileRec rec;
  rec.TableName = Table;
  rec.Collision = ExchangeStartingAnswer(FGlobalCollisionDef);
  if (AnsiSameText(Table, FDestTableName)) {
    rec.GrfFile = FDestFile;
  } else {
    TJivError e;
    rec.GrfFile = TGrfFile::Open(FDestDatabaseName, Table, FDestPassword, true, e);
    if (!rec.GrfFile) Error(Format(ExchangeOpenErrorFormat, "definiční soubor", FDestDatabaseName, Table, JivErrorText(e)));
  }
  FDestDefFiles.push_back(std::move(rec));
  return &FDestDefFiles.back();
}

void TImportAppController::ImportDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort) {
  if (Number == 0) return;
  const std::string sourceDb = SourceDatabaseName();
  std::string database = sourceDb, table = SourceTableName();
  if (!Link.empty()) {
    if (!FSourceObjLinkTable || !FSourceObjLinkTable->LinkExists(Link)) return;
    const int i = FSourceObjLinkTable->LinkIndex(Link);
    database = FSourceObjLinkTable->GetLinkDatabaseName(i);
    if (database.empty()) database = sourceDb;
    table = FSourceObjLinkTable->GetLinkTableName(i);
  }
  // A definition of another database stays where it is: only the link comes along.
  if (!AnsiSameText(database, sourceDb)) {
    if (!FDestObjLinkTable->LinkExists(Link)) FDestObjLinkTable->LinkAdd(Link, database, "", table);
    return;
  }
  const Ref<IGrfFile> from = SourceDefFile(database, table);
  if (!from) return;
  TDefFileRec* dest = DestDefFile(Link.empty() ? FDestTableName : table);
  if (!dest->GrfFile) return;
  const TGrfIdt idt = TGrfIdt::Make(Kind, 0, 0, Number);
  const Ref<IMapObject> def = from->ObjectRead(idt);
  if (!def) {
    Warn(Format(ExchangeObjectReadFormat, GrfIdtText(idt), database, table));
    return;
  }
  bool save = false;
  const std::int32_t known = GrfIdtCacheFind(dest->Idts, idt, save);
  if (known != 0) {
    Number = known;
    return;
  }
  const int at = GrfIdtCacheAdd(dest->Idts, idt);
  auto& cached = dest->Idts[static_cast<std::size_t>(at)];
  cached.NewNumber = Number;
  if (dest->GrfFile->ObjectExists(idt)) {
    if (ExchangeAskAgain(dest->Collision))
      dest->Collision = AskCollision(dest->TableName, Format("%s již v souboru %s existuje.", GrfIdtText(idt), dest->TableName));
    switch (dest->Collision) {
      case csAbort: Abort = true; return;
      case csInsert:
      case csInsertAll: {
        // Numbered in the file it is written to: another file's numbers say nothing of this one.
        const std::int32_t n = NewNumber(dest->GrfFile, idt);
        if (n == 0) return;
        dest->Idts[static_cast<std::size_t>(at)].NewNumber = n;
        def->SetIdt(TGrfIdt::Make(Kind, 0, 0, n));
        break;
      }
      case csOverwrite:
      case csOverwriteAll: break;
      default: return;  // the object refers to the destination's definition of that number
    }
  }
  TPalette destPalette = dest->GrfFile->GetPalette();
  if (destPalette.empty()) {
    if (const Ref<IMapObject> palette = from->ObjectRead(AppPaletteIdt)) {
      if (!dest->GrfFile->ObjectWrite(palette, true))
        Error(Format(ExchangeObjectWriteFormat, "Paleta barev", FDestDatabaseName, dest->TableName));
    }
    destPalette = from->GetPalette();
  }
  if (const Ref<IObjDef> d = QueryInterface<IObjDef>(def)) {
    const TPalette sourcePalette = from->GetPalette();
    if (!sourcePalette.empty() && !destPalette.empty()) d->ChangePalette(sourcePalette, destPalette);
  }
  if (!dest->GrfFile->ObjectWrite(def, true)) {
    Error(Format(ExchangeObjectWriteFormat, GrfIdtText(def->Idt()), FDestDatabaseName, dest->TableName));
    return;
  }
  if (!Link.empty() && !FDestObjLinkTable->LinkExists(Link)) FDestObjLinkTable->LinkAdd(Link, FDestDatabaseName, FDestPassword, table);
  Number = def->Idt().Number;
}

}  // namespace korvi
