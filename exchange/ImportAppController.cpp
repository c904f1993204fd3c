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

std::string AppDefaultSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

}  // namespace

TImportAppController::TImportAppController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword)
    : TAppFileImportController(aDatabaseName, aTableName, aPassword) {}

TImportAppController::~TImportAppController() = default;

TjivTableOpenOptions TImportAppController::SourceOptions() const {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestApp, ooTestRecordSize, ooTestFields, ooTestIndices};
}

void TImportAppController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  LoadSourceConfiguration(Cfg, s);
  FImportDocuments = Cfg->ReadBool(s, "ImportDocuments", true);
  const int v = Cfg->ReadInteger(s, "GlobalCollision", gcsRequest);
  FGlobalCollision = v >= gcsRequest && v <= gcsInsertAll ? static_cast<TTriStateCollision>(v) : gcsRequest;
}

void TImportAppController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  SaveSourceConfiguration(Cfg, s);
  Cfg->WriteBool(s, "ImportDocuments", FImportDocuments);
  Cfg->WriteInteger(s, "GlobalCollision", FGlobalCollision);
}

void TImportAppController::ReleaseRun() {
  ReleaseRunFiles(FSourceDbFiles, FDestDbFiles, FSourceDocumentFile, FDestDocumentFile);
  ReleaseDefinitions();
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
    StartDefinitions();
    // The levels the user may import on; the others are refused before anything is read.
    const std::vector<int> levels = PermittedLevels(dbaAppImport, nullptr);
    FCollision = ExchangeStartingAnswer(FGlobalCollision);
    TReadResult r = lrOK;
    if (!levels.empty() && !SelectedKindNumbers().empty()) {
      const TGrfReadProc proc = [this](const Ref<IGrfObject>& O) { ImportObject(O); };
      r = FSourceFile->ReadObjects(pmProgress, "Importuji", TGrfIdt{}, TGrfIdt{}, ObjectFilter(levels), proc);
    }
    FinishRun(r);
  });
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
  // Skipped, the destination keeps its object, record and documents.
  if (FDestFile->ObjectExists(copy->Idt()) && !SettleObjectCollision(copy, FCollision)) return;
  if (FImportDefs && !ImportObjectDefs(copy, false)) {
    ProgressInterrupt();
    return;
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

}  // namespace korvi
