// The primary databases of levels: one table per graphic table and level (the graphic table's
// name with the registered suffix) in the vector layer's work database, opened (restructured
// when its definition differs, created when asked) or attached without any change.
#include "dbaccess/R_JIV.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

void TGrfAppInterface::WarningBox(const std::string& Text) { MessageWarning(Text); }

void TGrfAppInterface::OpenErrorBox(const std::string& Database, const std::string& Table, const TJivError& Error) {
  MessageJivOpenError("interní databázi ", Database, Table, JivErrorText(Error));
}

namespace {

Ref<IDbFile> OpenWithTDbFile(const std::string& Session, const std::string& Database, const std::string& GrfTableName,
                             const std::string& DbTableName, const std::string& Password, const TjivFields& Fields,
                             const TjivIndices& Indices, const TWizardFields& Wizards, TVersion Version,
                             int RecordSize, TjivTableOpenOptions Options, TJivError& Error) {
  return TDbFile::Open(Session, Database, GrfTableName, DbTableName, Password, Fields, Indices, Wizards, Version,
                       RecordSize, Options, Error);
}

}  // namespace

Ref<IDbFile> TGrfAppInterface::PrimaryDatabase(const std::string& GrfTableName, const std::string& Password,
                                               std::uint16_t Level, bool CanCreate, bool ShowMsg) {
  const int I = GetPrimaryDatabaseIndex(Level);
  if (I < 0) {
    if (ShowMsg) ErrorBox("Databáze k vrstvě " + std::to_string(Level) + " není registrována!");
    return nullptr;
  }
  const TGrfAppDatabaseRec& D = FDatabases[static_cast<std::size_t>(I)];
  Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
  const std::string Database = Layer ? Layer->WorkDatabaseName() : std::string();
  const std::string Table = GrfTableName + D.SuffixName;
  const Ref<IjivManager> Jiv = TablesJIV();
  TjivTableOpenOptions Options{ooCanRestructure, ooTestType, ooTestVersion, ooTestApp,
                               ooTestRecordSize,  ooTestFields, ooTestIndices};
  if (CanCreate) Options.Include(ooCanCreate);
  TJivError Error(jivNotImplemented);
  Ref<IDbFile> F;
  if (Jiv)
    F = (CDbFile ? CDbFile : TDbFileOpener(&OpenWithTDbFile))(Jiv->DefaultSession(), Database, GrfTableName, Table,
                                                              Password, D.FieldDef, D.IndexDef, D.WizardDef,
                                                              D.Version, D.RecordSize, Options, Error);
  if (F && ShowMsg && F->FetchStateOptions().Contains(soRestructured))
    WarningBox("Databáze " + Table + " byla zrestruktualizována na verzi " +
               Format("%d.%d", static_cast<int>(D.Version.Major), static_cast<int>(D.Version.Minor)));
  if (!F && ShowMsg) OpenErrorBox(Database, Table, Error);
  return F;
}

Ref<IDbFile> TGrfAppInterface::PrimaryDatabaseAttach(const std::string& GrfTableName, const std::string& Password,
                                                     std::uint16_t Level) {
  const int I = GetPrimaryDatabaseIndex(Level);
  const Ref<IjivManager> Jiv = TablesJIV();
  if (I < 0 || !Jiv) return nullptr;
  const TGrfAppDatabaseRec& D = FDatabases[static_cast<std::size_t>(I)];
  Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
  const TjivTableOpenOptions Options{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  TJivError Error;
  return (CDbFile ? CDbFile : TDbFileOpener(&OpenWithTDbFile))(
      "applic", Layer ? Layer->WorkDatabaseName() : std::string(), GrfTableName, GrfTableName + D.SuffixName,
      Password, D.FieldDef, D.IndexDef, D.WizardDef, D.Version, D.RecordSize, Options, Error);
}

Ref<IDbFile> TGrfAppInterface::PrimaryActiveDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) {
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  return L ? PrimaryDatabase(L->ActiveTableName(), L->ActivePassword(), Level, CanCreate, ShowMsg) : nullptr;
}

Ref<IDbFile> TGrfAppInterface::PrimaryActiveDatabaseAttach(std::uint16_t Level) {
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  return L ? PrimaryDatabaseAttach(L->ActiveTableName(), L->ActivePassword(), Level) : nullptr;
}

Ref<IDbFile> TGrfAppInterface::PrimaryWorkDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) {
  Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
  return L ? PrimaryDatabase(L->WorkTableName(), L->WorkPassword(), Level, CanCreate, ShowMsg) : nullptr;
}

}  // namespace korvi
