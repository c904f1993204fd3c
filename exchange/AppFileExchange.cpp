#include "exchange/AppFileExchange.h"

#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"

namespace korvi {

TCollisionSolution ExchangeStartingAnswer(TTriStateCollision Global) {
  switch (Global) {
    case gcsOverwriteAll: return csOverwriteAll;
    case gcsSkipAll: return csSkipAll;
    case gcsInsertAll: return csInsertAll;
    default: return csNone;
  }
}

TGrfAppInterface::TDbFileOpener LevelDbFileOpener(const Ref<IGrfAppInterfaceEx>& App) {
  if (auto* base = dynamic_cast<TGrfAppInterface*>(App.get()))
    if (base->CDbFile) return base->CDbFile;
  return [](const std::string& Session, const std::string& Database, const std::string& GrfTable,
            const std::string& DbTable, const std::string& Password, const TjivFields& Fields,
            const TjivIndices& Indices, const TWizardFields& Wizards, TVersion Version, int RecordSize,
            TjivTableOpenOptions Options, TJivError& Error) {
    return TDbFile::Open(Session, Database, GrfTable, DbTable, Password, Fields, Indices, Wizards, Version, RecordSize,
                         Options, Error);
  };
}

TClientApp ClientApp() {
  TClientApp a;
  if (const Ref<IAsc> asc = TablesASC()) {
    a.Owner = asc->AppOwner();
    a.Name = asc->AppName();
  }
  return a;
}

void ReleaseRunFiles(std::vector<TCacheLevelDbFileRec>& Source, std::vector<TCacheLevelDbFileRec>& Dest,
                     Ref<TDocumentLinkFile>& SourceDocuments, Ref<TDocumentLinkFile>& DestDocuments) {
  for (std::vector<TCacheLevelDbFileRec>* files : {&Source, &Dest}) {
    for (TCacheLevelDbFileRec& r : *files)
      if (r.DbFile) r.DbFile->Close();
    files->clear();
  }
  for (Ref<TDocumentLinkFile>* docs : {&SourceDocuments, &DestDocuments}) {
    if (*docs) (*docs)->Close();
    *docs = nullptr;
  }
}

std::string UsersInfoFileName(const std::string& FileName) {
  return std::filesystem::path(FileName).replace_extension(".uif").string();
}

}  // namespace korvi
