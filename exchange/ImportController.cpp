#include "exchange/ImportController.h"

#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "ui/R_Msg.h"

namespace korvi {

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

}  // namespace korvi
