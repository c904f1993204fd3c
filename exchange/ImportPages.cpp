#include "exchange/ImportPages.h"

#include <filesystem>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportPages.h"

namespace korvi {

namespace {

Ref<IjivSession> ImportDefaultSession() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->Session(jiv->DefaultSession()) : nullptr;
}

}  // namespace

tGrfLevelRecs GrfFileLevels(const Ref<IGrfFile>& File) {
  tGrfLevelRecs r;
  std::string log;
  if (const Ref<INVLevels> levels =
          File ? QueryInterface<INVLevels>(File->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log)) : nullptr)
    for (int i = 0; i < levels->LevelCount(); ++i) r.push_back(levels->GetLevelRec(i));
  return r;
}

tGrfLevelRecs PermittedImportLevels(const TExchangeLayer& Layer, TDBAction Action, const std::string& TableName,
                                    const tGrfLevelRecs& FileLevels) {
  tGrfLevelRecs r;
  if (!Layer.LevelActionPermitted) return r;
  for (const tGrfLevelRec& l : FileLevels)
    if (Layer.LevelActionPermitted(Action, l.Number, TableName)) r.push_back(l);
  return r;
}

std::string ImportLevelName(const TExchangeLayer& Layer, const tGrfLevelRec& Level) {
  std::string name = Layer.LevelShortName ? Layer.LevelShortName(Level.Number) : std::string();
  return name.empty() ? Level.Name : name;
}

TNewIdtMethod ShownNewIdtMethod(TNewIdtMethod Method, bool FreeAllowed) {
  return Method == nimFree && !FreeAllowed ? nimUnique : Method;
}

bool UsableFileName(const std::string& Name) {
  if (Name.empty() || Name.find_first_of("<>\"[]|") != std::string::npos) return false;
  const std::size_t slash = Name.rfind('/');
  const std::string last = slash == std::string::npos ? Name : Name.substr(slash + 1);
  return !last.empty() && last.find('\\') == std::string::npos;
}

TImportPages::TImportPages(Ref<IImportController> Controller, TExchangeLayer Layer)
    : FController(std::move(Controller)), FLayer(std::move(Layer)) {}

void TImportPages::SetKnownDest(const std::string& Database, const std::string& Table) {
  FDatabaseName = Database;
  FTableName = Table;
  FKnownDestFileName = true;
}

std::string TImportPages::DefaultDestTableName() {
  return std::filesystem::path(FController->SourceFileName()).stem().string();
}

bool TImportPages::DestTableExists() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv && !FDatabaseName.empty() && !FTableName.empty() &&
         jiv->TableExists(jiv->DefaultSession(), FDatabaseName, FTableName);
}

void TImportPages::ShowDestText() {
  if (FTableName.empty()) return;
  Dest.DestText = JivTableText(FDatabaseName, std::filesystem::path(FTableName).replace_extension(".nx3").string());
}

void TImportPages::InitControls() {
  if (UsableFileName(FController->SourceFileName())) SourceFileName = FController->SourceFileName();
  FPermitLevels.clear();
  if (FKnownDestFileName) {
    FController->SetDestDatabaseName(FDatabaseName);
    FController->SetDestTableName(FTableName);
    // A fixed destination (a layer's own file) is never emptied.
    FController->SetClearDestFile(false);
    Ref<IGrfFile> f = FController->DestFile();
    if (f) FPermitLevels = PermittedImportLevels(FLayer, dbaGrfImport, f->FetchTableName(), GrfFileLevels(f));
    return;
  }
  FDatabaseName = FController->DestDatabaseName();
  FTableName = FController->DestTableName();
  ShowDestText();
  Dest.ClearEnabled = DestTableExists();
  Dest.ClearChecked = FController->ClearDestFile();
}

void TImportPages::LoadDest(bool& SkipPage) {
  if (FKnownDestFileName) {
    SkipPage = true;
    return;
  }
  if (!FChangeDestFileName) {
    FTableName = DefaultDestTableName();
    ShowDestText();
  }
  Dest.ClearEnabled = DestTableExists();
  Dest.ClearChecked = FController->ClearDestFile();
}

bool TImportPages::SaveSource(std::string& Warning) {
  if (!ExchangeFileExists(SourceFileName)) {
    Warning = ImportSourceWarning;
    return false;
  }
  FController->SetSourceFileName(SourceFileName);
  return true;
}

bool TImportPages::SaveDest(std::string& Warning, std::string& Error) {
  Ref<IjivSession> session = ImportDefaultSession();
  if (!session || FDatabaseName.empty() || !session->DatabaseExists(FDatabaseName) || FTableName.empty()) {
    Warning = ImportDestWarning;
    return false;
  }
  if (!session->ValidTableName(FTableName)) {
    Warning = ImportTableNameWarning;
    return false;
  }
  FController->SetDestTableName(FTableName);
  FController->SetDestDatabaseName(FDatabaseName);
  FController->SetDestPassword(FPassword);
  // A table that does not exist yet has nothing to empty: the stored choice stays for the next.
  if (Dest.ClearEnabled) FController->SetClearDestFile(Dest.ClearChecked);
  try {
    FController->DestFile();
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
  return true;
}

void TImportPages::DestChosen(const std::string& Database, const std::string& Table, const std::string& Password) {
  FDatabaseName = Database;
  FTableName = Table;
  FPassword = Password;
  ShowDestText();
  Dest.ClearEnabled = DestTableExists();
  FChangeDestFileName = true;
}

}  // namespace korvi
