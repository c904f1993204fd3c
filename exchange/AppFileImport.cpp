#include "exchange/AppFileImport.h"

#include <algorithm>
#include <filesystem>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/ExportGrfController.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "layers/grf/R_GrfDefinitions.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

const TGrfIdt AppPaletteIdt = TGrfIdt::Make(130, 0, 0, 0);
const TGrfIdt AppLinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);

std::string JoinNumbers(const std::vector<int>& V) {
  std::string s;
  for (int n : V) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

TByteSet AllKinds() {
  TByteSet s;
  for (int k = 1; k <= 9; ++k) s.set(static_cast<std::size_t>(k));
  return s;
}

std::string DefaultSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

}  // namespace

TAppFileImportController::TAppFileImportController(const std::string& aDatabaseName, const std::string& aTableName,
                                                   const std::string& aPassword)
    : TActiveFileImportController(aDatabaseName, aTableName, aPassword), FSelectedKinds(AllKinds()) {}

TAppFileImportController::~TAppFileImportController() = default;

Ref<IGrfAppInterfaceEx> TAppFileImportController::App() {
  if (FApp) return FApp;
  const Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

void TAppFileImportController::Warn(const std::string& Text) {
  FMessages.push_back(Text);
  ProgressWarning(Text);
}

void TAppFileImportController::Error(const std::string& Text) {
  FMessages.push_back(Text);
  ProgressError(Text);
}

TCollisionSolution TAppFileImportController::AskCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute(AppFileImportCollisionCaption, TableName,
                                static_cast<TCollisionSolutions>(AllCollisionSolutions & ~CollisionBit(csNone)), Text);
}

bool TAppFileImportController::AskYes(const std::string& Text) { return MessageQuestion("%s", {Text}); }

void TAppFileImportController::ShowError(const std::string& Text) {
  FMessages.push_back(Text);
  MessageError(Text);
}

std::string TAppFileImportController::SourceSessionName() {
  switch (FSourceConnectionType) {
    case ctTCP: return DefaultSession();
    case ctLocalServer: return GrfLocalSessionName();
    default: return {};
  }
}

std::string TAppFileImportController::SourceDatabaseName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).DatabaseName;
    case ctLocalServer: return fs::path(FSourceFileName).parent_path().string();
    default: return {};
  }
}

std::string TAppFileImportController::SourceTableName() {
  switch (FSourceConnectionType) {
    case ctTCP: return ParseJivFullName(FSourceFileName).TableName;
    case ctLocalServer: return fs::path(FSourceFileName).stem().string();
    default: return {};
  }
}

Ref<IGrfFile> TAppFileImportController::SourceFile(TJivError& Err) {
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

bool TAppFileImportController::SettleObjectCollision(const Ref<IGrfObject>& Copy, TCollisionSolution& Answer) {
  if (ExchangeAskAgain(Answer))
    Answer = AskCollision(FDestTableName, Format("%s již v cílovém souboru existuje.", GrfIdtText(Copy->Idt())));
  switch (Answer) {
    case csAbort: ProgressInterrupt(); return false;
    case csInsert:
    case csInsertAll: {
      const std::int32_t n = NewNumber(FDestFile, Copy->Idt());
      if (n == 0) return false;
      const TGrfIdt before = Copy->Idt();
      Copy->SetNumber(n);
      if (const Ref<IGrfAppInterfaceEx> app = App()) app->ImportChangedIdt(before, Copy->Idt());
      return true;
    }
    case csOverwrite:
    case csOverwriteAll: return true;
    default: return false;  // skipped: the destination keeps its object
  }
}

std::int32_t TAppFileImportController::NewNumber(const Ref<IGrfFile>& File, const TGrfIdt& Idt) {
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

std::vector<int> TAppFileImportController::PermittedLevels(TDBAction Action,
                                                           const std::function<std::uint16_t(std::uint16_t)>& DestLevel) {
  std::vector<int> levels;
  std::vector<std::uint16_t> refused;
  for (std::uint16_t l : FSelectedLevels) {
    if (std::find(levels.begin(), levels.end(), l) != levels.end()) continue;
    const std::uint16_t dest = DestLevel ? DestLevel(l) : l;
    if (FLayer.LevelActionPermitted && !FLayer.LevelActionPermitted(Action, dest, FDestTableName)) {
      // Said once for a level of the active file that several source levels would go to.
      if (std::find(refused.begin(), refused.end(), dest) == refused.end()) {
        refused.push_back(dest);
        Warn(Format(AppFileImportLevelRefused, static_cast<int>(dest)));
      }
      continue;
    }
    levels.push_back(l);
  }
  return levels;
}

std::vector<int> TAppFileImportController::SelectedKindNumbers() const {
  std::vector<int> kinds;
  for (int k = 1; k <= 9; ++k)
    if (FSelectedKinds.test(static_cast<std::size_t>(k))) kinds.push_back(k);
  return kinds;
}

std::string TAppFileImportController::ObjectFilter(const std::vector<int>& Levels) const {
  return "(Kind<128)and(Kind in (" + JoinNumbers(SelectedKindNumbers()) + "))and(Level in (" + JoinNumbers(Levels) +
         "))";
}

void TAppFileImportController::FinishRun(TReadResult Result) {
  if (Result != lrError && !FDestFile->ObjectWrite(Ref<IMapObject>(FDestObjLinkTable), true))
    ShowError("Chyba při zápisu tabulky definičnch souborů");
  if (Result == lrError) {
    ShowError("Chyba při čtení zdrojového souboru!");
    return;
  }
  const bool stopped = Result == lrAbort || ProgressInterrupted();
  FResultText = std::string("Import ") + (stopped ? "přerušen uživatelem." : "úspěšně dokončen") +
                ".<br>Naimportováno " + FormatNumber(FDestCount, 0, false) + " objektů";
  ProgressInfo(FResultText);
}

void TAppFileImportController::LoadSourceConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& S) {
  FSourceConnectionType = static_cast<TjivConnectionType>(Cfg->ReadInteger(S, "SourceConnectionType", ctTCP));
  if (FSourceConnectionType != ctTCP && FSourceConnectionType != ctLocalServer) FSourceConnectionType = ctTCP;
  FSourceFileName = Cfg->ReadString(S, "SourceFileName", "");
  FImportDefs = Cfg->ReadBool(S, "ImportDefs", true);
  FSelectedKinds = ImportReadByteSet(Cfg, S, "SelectedKinds", AllKinds());
  FSelectedLevels.clear();
  const std::string levels = Cfg->ReadString(S, "SelectedLevels", "");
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
  const int def = Cfg->ReadInteger(S, "GlobalCollisionDef", gcsRequest);
  FGlobalCollisionDef = def >= gcsRequest && def <= gcsInsertAll ? static_cast<TTriStateCollision>(def) : gcsRequest;
  FNewIdtMethod = NewIdtMethodOf(Cfg->ReadInteger(S, "NewIdtMethod", nimUnique));
}

void TAppFileImportController::SaveSourceConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& S) {
  Cfg->WriteInteger(S, "SourceConnectionType", FSourceConnectionType);
  Cfg->WriteString(S, "SourceFileName", FSourceFileName);
  Cfg->WriteBool(S, "ImportDefs", FImportDefs);
  Cfg->WriteString(S, "SelectedKinds", ImportByteSetText(FSelectedKinds));
  std::string levels;
  for (std::uint16_t l : FSelectedLevels) levels += std::to_string(l) + ";";
  Cfg->WriteString(S, "SelectedLevels", levels);
  Cfg->WriteInteger(S, "GlobalCollisionDef", FGlobalCollisionDef);
  Cfg->WriteInteger(S, "NewIdtMethod", FNewIdtMethod);
}

// ---- definitions -------------------------------------------------------------------------------

void TAppFileImportController::StartDefinitions() {
  FSourceDefFiles.clear();
  FDestDefFiles.clear();
  FSourceObjLinkTable = QueryInterface<INVLinkTable>(FSourceFile->ObjectRead(AppLinkTableIdt));
  FDestObjLinkTable = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(AppLinkTableIdt));
  if (!FDestObjLinkTable) {
    auto fresh = MakeRef<tObjLinkTable>();
    fresh->SetIdt(AppLinkTableIdt);
    FDestObjLinkTable = fresh;
  }
}

void TAppFileImportController::ReleaseDefinitions() {
  FSourceDefFiles.clear();
  FDestDefFiles.clear();
  FStyleObjLinkTable = nullptr;
}

Ref<IGrfFile> TAppFileImportController::SourceDefFile(const std::string& Database, const std::string& Table) {
  // The source's own definitions are read from the source itself, also while it is walked.
  if (AnsiSameText(Database, SourceDatabaseName()) && AnsiSameText(Table, SourceTableName())) return FSourceFile;
  for (const auto& f : FSourceDefFiles)
    if (f.first == Table) return f.second;
  TJivError e;
  TjivTableOpenOptions o = SourceOptions();
  Ref<IGrfFile> file = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), Database, Table, FSourcePassword, 0, "", o, e);
  if (!file && o.Contains(ooTestApp)) {
    // A file without the application's stamp still holds definitions.
    o.Exclude(ooTestApp);
    file = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), Database, Table, FSourcePassword, 0, "", o, e);
  }
  if (!file) Error(Format(ExchangeOpenErrorFormat, "definiční soubor", Database, Table, JivErrorText(e)));
  FSourceDefFiles.emplace_back(Table, file);
  return file;
}

TAppFileImportController::TDefFileRec* TAppFileImportController::DestDefFile(const std::string& Table) {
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

bool TAppFileImportController::ImportObjectDefs(const Ref<IGrfObject>& Copy, bool FromStyles) {
  const Ref<IObjDefsUser> user = QueryInterface<IObjDefsUser>(Copy);
  if (!user) return true;
  bool abort = false;
  user->ChangeDefs(nullptr, abort, [this, FromStyles](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*,
                                                      bool& A) { ImportDef(Kind, Link, Number, A, FromStyles); });
  return !abort;
}

void TAppFileImportController::ImportDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort,
                                         bool FromStyles) {
  if (Number == 0) return;
  const std::string sourceDb = SourceDatabaseName();
  std::string database = sourceDb;
  // A look taken from the style file refers to the style file's own definitions and links.
  std::string table = FromStyles ? std::string("Styles") : SourceTableName();
  if (!Link.empty()) {
    const Ref<INVLinkTable>& links = FromStyles ? FStyleObjLinkTable : FSourceObjLinkTable;
    if (!links || !links->LinkExists(Link)) return;
    const int i = links->LinkIndex(Link);
    database = links->GetLinkDatabaseName(i);
    if (database.empty()) database = sourceDb;
    table = links->GetLinkTableName(i);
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
  dest->Idts[static_cast<std::size_t>(at)].NewNumber = Number;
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
