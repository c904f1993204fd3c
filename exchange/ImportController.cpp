#include "exchange/ImportController.h"

#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

#include <charconv>

namespace korvi {

std::string ImportResultText(TReadResult Result, int Count) {
  const std::string count = FormatNumber(Count, 0, false);
  switch (Result) {
    case lrOK: return "Import úspěšně dokončen.<br>Naimportováno " + count + " objektů";
    case lrAbort: return "Import přerušen uživatelem..<br>Naimportováno " + count + " objektů";
    default: return "Chyba při čtení zdrojového souboru!";
  }
}

std::string ImportByteSetText(const TByteSet& S) {
  std::string t;
  for (int i = 0; i < 256; ++i)
    if (S.test(static_cast<std::size_t>(i))) t += std::to_string(i) + ";";
  return t;
}

TByteSet ImportReadByteSet(const Ref<IMapCfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                           const TByteSet& Default) {
  if (!Cfg->KeyExists(Section, Key)) return Default;
  const std::string t = Cfg->ReadString(Section, Key, "");
  TByteSet r;
  std::size_t at = 0;
  while (at < t.size()) {
    std::size_t end = t.find(';', at);
    if (end == std::string::npos) end = t.size();
    int v = 0;
    const auto res = std::from_chars(t.data() + at, t.data() + end, v);
    if (res.ec != std::errc() || res.ptr != t.data() + end) return Default;
    r.set(static_cast<std::size_t>(((v % 256) + 256) % 256));
    at = end + 1;
  }
  return r;
}

bool AskDestPassword(bool Again, std::string& Password) {
  if (Again) MessageWarning("Chybné přístupové heslo!<BR>Zadejte prosím heslo znovu.");
  std::string typed;
  if (!TInputEditDlg::Execute("Zadejte přístupové heslo", "Heslo", 120, typed, 0, 0, '*')) return false;
  Password = typed;
  return true;
}

TImportController::TImportController(TLayerType aLayerType) : FLayerType(aLayerType) {
  // The application server names one database for the application's graphic layers.
  if (Ref<IAsc> asc = TablesASC()) FDestDatabaseName = asc->GetDbProxy(altGrf);
}

TImportController::~TImportController() = default;

Ref<IGrfFile> TImportController::DestFile() {
  if (FDestDatabaseName.empty() || FDestTableName.empty()) return FDestFile;
  if (FDestFile && FDestFile->FetchDatabaseName() == FDestDatabaseName && FDestFile->FetchTableName() == FDestTableName)
    return FDestFile;
  FDestFile = nullptr;
  std::uint32_t owner = 0;
  std::string appName;
  if (Ref<IAsc> asc = TablesASC()) {
    owner = asc->AppOwner();
    appName = asc->AppName();
  }
  Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv ? jiv->DefaultSession() : std::string();
  const TjivTableOpenOptions options{ooCanCreate,      ooCanRestructure, ooTestType,   ooTestVersion,
                                     ooTestApp,        ooTestRecordSize, ooTestFields, ooTestIndices};
  TJivError error;
  for (int attempt = 0;; ++attempt) {
    FDestFile = TGrfFile::FreeOpen(FLayerType, session, FDestDatabaseName, FDestTableName, FDestPassword, owner,
                                   appName, options, error);
    if (FDestFile) return FDestFile;
    if (!(error == jivTblInvalidPassword)) break;
    std::string password = FDestPassword;
    if (!FAskPassword || !FAskPassword(attempt > 0, password)) break;
    FDestPassword = password;
  }
  throw EMsg(ExchangeOpenErrorFormat,
             {std::string("cílový grafický soubor"), FDestDatabaseName, FDestTableName, JivErrorText(error)});
}

void TImportController::PerformProcessing(TProgressMode Progress) {
  FProgressType = Progress;
  struct TRelease {
    Ref<IGrfFile>& File;
    ~TRelease() { File = nullptr; }
  } release{FDestFile};
  DoImport();
}

void TImportController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  PutSourceFileName(Cfg->ReadString(s, "SourceFileName", FSourceFileName));
  PutDestTableName(Cfg->ReadString(s, "DestTableName", FDestTableName));
  FClearDestFile = Cfg->ReadBool(s, "ClearDestFile", FClearDestFile);
}

void TImportController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  Cfg->WriteString(s, "DestTableName", FDestTableName);
  Cfg->WriteBool(s, "ClearDestFile", FClearDestFile);
}

TActiveFileImportController::TActiveFileImportController(const std::string& aDatabaseName, const std::string& aTableName,
                                                         const std::string& aPassword)
    : TImportController(ltGrf) {
  FDestDatabaseName = aDatabaseName;
  FDestTableName = aTableName;
  FDestPassword = aPassword;
  // The active file is never emptied by an import.
  FClearDestFile = false;
}

TActiveFileImportController::~TActiveFileImportController() = default;

void TActiveFileImportController::RunImportStep(const char* Caption, TDBAction Action, const std::function<void()>& Body) {
  FResultText.clear();
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin(Caption, FDestDatabaseName);
  if (FLayer.BeginAction) FLayer.BeginAction(Action);
  // The action and the undo step are closed whatever ends the run.
  struct TEnd {
    TActiveFileImportController& C;
    TDBAction Action;
    Ref<IArchiveMgr> A;
    ~TEnd() {
      try {
        if (C.FLayer.EndAction) C.FLayer.EndAction(Action);
      } catch (...) {
      }
      if (A) A->MemoryEnd();
    }
  } end{*this, Action, archive};
  if (!DestFile()) return;
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  FUser = admin ? admin->ActiveUser() : 0;
  const Ref<IAsc> asc = TablesASC();
  FTime = asc ? asc->ServerTime() : Now();
  Body();
}

void TActiveFileImportController::StampNewObject(const Ref<IGrfObject>& Obj, std::uint16_t Level) {
  Obj->SetLayerType(ltGrf);
  Obj->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
  Obj->SetLevel(Level);
  Obj->SetSpecif(0);
  Obj->SetNumber(0);
  Obj->SetTableExtDbCount(0);
  Obj->SetCreationTime(FTime);
  Obj->SetUpdateTime(FTime);
  Obj->SetCreationUser(FUser);
  Obj->SetUpdateUser(FUser);
}

bool TActiveFileImportController::AcceptNewObject(TDBAction Action, Ref<IGrfObject>& Obj, std::string& Why) {
  // The application numbers by the method too when it makes objects of its own for the import.
  Obj->SetAppData("NewIdtMethod", std::to_string(FNewIdtMethod));
  const bool accepted = !FLayer.AcceptImport || FLayer.AcceptImport(Action, Obj, Why);
  if (Obj) Obj->SetAppData("NewIdtMethod", "");
  return accepted && Obj;
}

bool TActiveFileImportController::NumberNewObject(const Ref<IGrfObject>& Obj) {
  if (Obj->Number() != 0 && !FDestFile->ObjectExists(Obj->Idt())) return true;
  std::string text;
  std::int32_t n = 0;
  switch (FNewIdtMethod) {
    case nimRandom: n = FDestFile->RandomIdtNumber(Obj->Idt(), true); break;
    case nimFree: n = FDestFile->FreeIdtNumber(Obj->Idt()); break;
    default: n = FDestFile->UniqueIdtNumber(Obj->Idt(), text);
  }
  if (n == 0) {
    ProgressError(text.empty() ? GrfIdtText(Obj->Idt()) + " - nelze přidělit nový identifikátor" : text);
    return false;
  }
  Obj->SetNumber(n);
  return true;
}

std::string TActiveFileImportController::WriteErrorText(const std::string& ObjectText) const {
  return Format("<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                ObjectText, FDestFile ? FDestFile->FetchDatabaseName() : FDestDatabaseName,
                FDestFile ? FDestFile->FetchTableName() : FDestTableName);
}

TNewIdtMethod TActiveFileImportController::NewIdtMethodOf(int Value) {
  return Value >= nimUnique && Value <= nimFree ? static_cast<TNewIdtMethod>(Value) : nimUnique;
}

}  // namespace korvi
