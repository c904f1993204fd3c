#include "exchange/ExportGrfController.h"

#include <filesystem>
#include <limits>

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_LocalEngineSession.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/R_GrfDefinitions.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/Format.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

const char* const RecordsDeletionFormat = "<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const RecordDeletionFormat =
    "<B>Záznam se nepodařilo smazat!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const StopQuestion = "<BR><B>Přerušit export?</B>";

const TGrfIdt PaletteIdt = TGrfIdt::Make(130, 0, 0, 0);
const TGrfIdt LinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);
const TGrfIdt StyleThemesIdt = TGrfIdt::Make(140, 0, 0, 0);

bool SameTable(const TJivFullName& A, const TJivFullName& B) {
  return AnsiSameText(A.DatabaseName, B.DatabaseName) && AnsiSameText(A.TableName, B.TableName);
}

}  // namespace

std::string GrfLocalSessionName() { return LocalEngineSessionName(); }

TExportGrfController::TExportGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                                           const std::string& aPassword)
    : TExportController(aDatabaseName, aTableName, aPassword) {
  FAction = dbaGrfExport;
  FStyleTable = TJivFullName::Make(aDatabaseName, "Styles", "");
}

TExportGrfController::~TExportGrfController() = default;

std::string TExportGrfController::DestDatabaseName() { return fs::path(FDestFileName).parent_path().string(); }

std::string TExportGrfController::DestTableName() { return fs::path(FDestFileName).stem().string(); }

Ref<IGrfAppInterfaceEx> TExportGrfController::App() {
  if (FApp) return FApp;
  const Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

void TExportGrfController::Warn(const std::string& Text) {
  FWarnings.push_back(Text);
  ProgressWarning(Text);
}

void TExportGrfController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FExportDefFiles = Cfg->ReadBool(s, "ExportDefFiles", FExportDefFiles);
  FExportInternalDB = Cfg->ReadBool(s, "ExportInternalDB", FExportInternalDB);
  FExportDocuments = Cfg->ReadBool(s, "ExportDocuments", FExportDocuments);
  FExportUserInfoFile = Cfg->ReadBool(s, "ExportUserInfoFile", FExportUserInfoFile);
}

void TExportGrfController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TExportController::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteBool(s, "ExportDefFiles", FExportDefFiles);
  Cfg->WriteBool(s, "ExportInternalDB", FExportInternalDB);
  Cfg->WriteBool(s, "ExportDocuments", FExportDocuments);
  Cfg->WriteBool(s, "ExportUserInfoFile", FExportUserInfoFile);
}

TjivTableOpenOptions TExportGrfController::DestOptions() const {
  return TjivTableOpenOptions{ooCanCreate,   ooCanRestructure, ooTestType,   ooTestVersion,
                              ooTestRecordSize, ooTestFields,  ooTestIndices};
}

Ref<IGrfFile> TExportGrfController::GetDestFile(TJivError& Error) {
  Error = EmptyJivError;
  const std::string db = DestDatabaseName();
  const std::string table = DestTableName();
  if (db.empty() || table.empty()) return FDestFile;
  if (FDestFile && FDestFile->FetchDatabaseName() == db && FDestFile->FetchTableName() == table) return FDestFile;
  FDestFile = nullptr;
  const TClientApp client = ClientApp();
  const std::string session = GrfLocalSessionName();
  if (session.empty()) {
    Error = TJivError(jivSessNotFound);
    return nullptr;
  }
  FDestFile = TGrfFile::FreeOpen(ltGrf, session, db, table, FDestPassword, client.Owner, client.Name, DestOptions(), Error);
  return FDestFile;
}

TCollisionSolution TExportGrfController::AskCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute(ExportGrfCollisionCaption, TableName,
                                static_cast<TCollisionSolutions>(AllCollisionSolutions & ~CollisionBit(csNone)), Text);
}

bool TExportGrfController::AskStop(const std::string& Text) { return MessageQuestion("%s", {Text}); }

void TExportGrfController::ReleaseRun() {
  ReleaseRunFiles(FSourceDbFiles, FDestDbFiles, FSourceDocumentFile, FDestDocumentFile);
  FDestDefFiles.clear();
  FReadFiles.clear();
  FWrittenDefs.clear();
  FDestLinkTable = nullptr;
  FDestLinksChanged = false;
  FSourceObjThemes = nullptr;
  FSourceObjStyles.clear();
  FDestObjStyles.clear();
}

bool TExportGrfController::Prepare() {
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string sourceSession = jiv ? jiv->DefaultSession() : std::string();
  const std::string local = GrfLocalSessionName();
  // 1. The source's documents: a source without a link table has none, which is no fault.
  if (FExportDocuments) {
    const std::string docs = FSourceTableName + "_Doc";
    if (jiv && jiv->TableExists(sourceSession, FSourceDatabaseName, docs + "X")) {
      TJivError e;
      FSourceDocumentFile = TDocumentLinkFile::Open(sourceSession, FSourceDatabaseName, docs, FSourcePassword, false, e);
      if (!FSourceDocumentFile) {
        if (AskStop(Format(ExchangeOpenErrorFormat, "soubor dokumentace", FSourceDatabaseName, docs, JivErrorText(e)) +
                    StopQuestion))
          return false;
        FExportDocuments = false;
      }
    } else {
      FExportDocuments = false;
    }
  }
  // 2. The destination.
  TJivError e;
  if (!GetDestFile(e))
    throw EMsg(ExchangeOpenErrorFormat, {std::string("grafický soubor"), DestDatabaseName(), DestTableName(), JivErrorText(e)});
  // 3. The destination's documents: made when documents travel; an existing table is kept open
  // so that replaced objects lose the links of their former selves.
  const std::string destDocs = DestTableName() + "_Doc";
  if (FExportDocuments || (jiv && jiv->TableExists(local, DestDatabaseName(), destDocs + "X"))) {
    TJivError de;
    FDestDocumentFile = TDocumentLinkFile::Open(local, DestDatabaseName(), destDocs, FDestPassword, true, de);
    if (!FDestDocumentFile) {
      if (AskStop(Format(ExchangeOpenErrorFormat, "soubor dokumentace", DestDatabaseName(), destDocs, JivErrorText(de)) +
                  StopQuestion))
        return false;
      FExportDocuments = false;
    }
  }
  // 4. Emptied first on request.
  if (FClearDestFile) {
    if (!FDestFile->DeleteDroObjects())
      throw EMsg(RecordsDeletionFormat, {DestDatabaseName(), DestTableName()});
    if (FExportDocuments && FDestDocumentFile) {
      std::vector<TGrfIdt> linked;
      FDestDocumentFile->ForLinks(pmNone, "", [&](const TDocumentLinkRec& r) {
        if (linked.empty() || !(linked.back() == r.Idt)) linked.push_back(r.Idt);
      });
      for (const TGrfIdt& idt : linked)
        if (!FDestDocumentFile->DeleteDocLinks(idt)) throw EMsg(RecordsDeletionFormat, {DestDatabaseName(), destDocs});
    }
  }
  // 5. The users' information file, only for a user who may open the system administration.
  if (FExportUserInfoFile) {
    if (!UsersInfoAllowed()) {
      FWarnings.push_back(ExportGrfUsersInfoRefused);
      MessageWarning(ExportGrfUsersInfoRefused);
    } else if (!FUsersInfo.Write || !FUsersInfo.Write(UsersInfoFileName(FDestFileName))) {
      throw EMsg(ExportGrfUsersInfoError);
    }
  }
  // 6.-9. Levels, palette, link table, styles.
  CopyLevels();
  CopyPalette();
  CopyLinkTable();
  LoadStyles();
  // 10. The standing answer.
  FCollision = ExchangeStartingAnswer(FGlobalCollision);
  return true;
}

void TExportGrfController::CopyLevels() {
  if (!GrfMergeLevels(*FSourceFile, *FDestFile, true))
    throw EMsg(ExchangeObjectWriteFormat, {std::string("Grafické vrstvy"), DestDatabaseName(), DestTableName()});
}

void TExportGrfController::CopyPalette() {
  if (!GrfCopyPalette(*FSourceFile, *FDestFile))
    throw EMsg(ExchangeObjectWriteFormat, {std::string("Paleta barev"), DestDatabaseName(), DestTableName()});
}

void TExportGrfController::CopyLinkTable() {
  if (!QueryInterface<INVLinkTable>(FSourceFile->ObjectRead(LinkTableIdt))) return;
  if (!GrfMergeLinkTable(*FSourceFile, *FDestFile, TGrfLinkPasswords::Carried))
    throw EMsg(ExchangeObjectWriteFormat, {std::string("Tabulka definičních souborů"), DestDatabaseName(), DestTableName()});
  // The links still name the source's files: each one whose definitions the run copies is turned
  // to the copy beside the destination (ExportDefinition), and the table written again at the end.
  FDestLinkTable = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(LinkTableIdt));
  FDestLinksChanged = false;
}

void TExportGrfController::PointLinkAtCopy(const std::string& Link, const std::string& DestTable) {
  if (!FDestLinkTable || Link.empty()) return;
  // An empty database stands for the folder of the file that holds the link: the exported file
  // keeps finding its definitions wherever it is taken with them.
  const TJivFullName copy = TJivFullName::Make("", DestTable, FDestPassword);
  if (FDestLinkTable->LinkExists(Link)) {
    const int i = FDestLinkTable->LinkIndex(Link);
    if (FDestLinkTable->GetLinkDatabaseName(i).empty() && FDestLinkTable->GetLinkTableName(i) == DestTable &&
        FDestLinkTable->GetLinkPassword(i) == FDestPassword)
      return;
    FDestLinkTable->LinkUpdate(Link, copy);
  } else {
    FDestLinkTable->LinkAdd(Link, copy);
  }
  FDestLinksChanged = true;
}

std::string TExportGrfController::WriteLinkTable() {
  if (!FDestLinkTable || !FDestLinksChanged || !FDestFile) return {};
  FDestLinksChanged = false;
  if (FDestFile->ObjectWrite(Ref<IMapObject>(FDestLinkTable), true)) return {};
  return Format(ExchangeObjectWriteFormat, "Tabulka definičních souborů", DestDatabaseName(), DestTableName());
}

Ref<IGrfFile> TExportGrfController::ReadFile(const TJivFullName& Table) {
  if (SameTable(Table, TJivFullName::Make(FSourceDatabaseName, FSourceTableName, ""))) return FSourceFile;
  for (const auto& f : FReadFiles)
    if (SameTable(f.first, Table)) return f.second;
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Exists(Table.DatabaseName, Table.TableName)
                           ? TGrfFile::Open(Table.DatabaseName, Table.TableName, Table.Password, false, e)
                           : nullptr;
  FReadFiles.emplace_back(Table, file);
  return file;
}

void TExportGrfController::LoadStyles() {
  FSourceObjThemes = nullptr;
  FSourceObjStyles.clear();
  FDestObjStyles.clear();
  const Ref<IGrfFile> styles = FStyleTable.TableName.empty() ? nullptr : ReadFile(FStyleTable);
  if (!styles) return;
  FSourceObjThemes = QueryInterface<IObjStyleThemes>(styles->ObjectRead(StyleThemesIdt));
  if (!FSourceObjThemes) return;
  for (int i = 0; i < FSourceObjThemes->ThemeCount(); ++i) {
    const std::int32_t theme = FSourceObjThemes->GetTheme(i).Number;
    Ref<INVStyles> s = QueryInterface<INVStyles>(styles->ObjectRead(TGrfIdt::Make(132, 0, theme, 0)));
    if (!s) {
      auto fresh = MakeRef<tObjStyles>();
      fresh->SetIdt(TGrfIdt::Make(132, 0, theme, 0));
      s = fresh;
    }
    auto dest = MakeRef<tObjStyles>();
    dest->SetIdt(TGrfIdt::Make(132, 0, s->Theme(), 0));
    FSourceObjStyles.push_back(s);
    FDestObjStyles.push_back(dest);
  }
}

void TExportGrfController::PerformProcessing() {
  FWarnings.clear();
  SetScreenCursor(crHourGlass);
  struct TRestore {
    TExportGrfController& C;
    ~TRestore() {
      SetScreenCursor(crDefault);
      C.ReleaseRun();
    }
  } restore{*this};
  if (!Prepare()) return;
  TExportController::PerformProcessing();
}

void TExportGrfController::SaveObjectCallBack(const Ref<IGrfObject>& Obj) {
  const Ref<IGrfAppInterfaceEx> app = App();
  const TGrfIdt sourceIdt = Obj->Idt();
  // A copy: the source object stays as it was read (a selection hands out shared objects).
  const Ref<IGrfObject> obj = Obj->DuplicateGrf();
  if (app) obj->SetIdt(app->ExportGrfModifyIdt(sourceIdt));
  std::vector<std::string> msgs;
  const std::string destDb = DestDatabaseName();
  const std::string destTable = DestTableName();
  bool written = false;
  if (FDestFile->ObjectExists(obj->Idt())) {
    if (ExchangeAskAgain(FCollision))
      FCollision = AskCollision(destTable, Format("Objekt %s již v cílovém souboru existuje.", GrfIdtText(obj->Idt())));
    switch (FCollision) {
      case csAbort:
        ProgressStop();
        return;
      case csOverwrite:
      case csOverwriteAll: written = FDestFile->ObjectReplace(Ref<IMapObject>(obj), false); break;
      case csInsert:
      case csInsertAll: {
        // ObjectAdd numbers it one above the highest of its kind, level and Specif.
        written = FDestFile->ObjectAdd(Ref<IMapObject>(obj), false);
        if (written && app) app->ExportGrfChangedIdt(sourceIdt, obj->Idt());
        break;
      }
      default: return;  // skipped: the destination keeps its object, record and documents
    }
  } else {
    written = FDestFile->ObjectInsert(Ref<IMapObject>(obj), false);
  }
  if (!written) {
    msgs.push_back(Format(ExchangeObjectWriteFormat, GrfIdtText(obj->Idt()), destDb, destTable));
  } else {
    ExportStyles(obj, msgs);
    ExportDefinitions(obj, "", msgs);
    for (const TGrfStyle& s : obj->Styles()) {
      if (s.Style.empty() || !FSourceObjThemes) continue;
      const int i = FSourceObjThemes->ThemeIndex(s.Theme);
      if (i < 0) continue;
      const Ref<IGrfObject> styled = obj->DuplicateGrf();
      if (FSourceObjStyles[static_cast<std::size_t>(i)]->StyleApply(s.Style, styled))
        ExportDefinitions(styled, s.Style, msgs);
    }
    ExportRecord(obj, sourceIdt, msgs);
    ExportDocs(sourceIdt, obj->Idt(), msgs);
  }
  if (!msgs.empty()) {
    std::string text;
    for (const std::string& m : msgs) text += (text.empty() ? "" : "<BR>") + m;
    Warn(text + "<BR>");
  }
}

void TExportGrfController::ExportStyles(const Ref<IGrfObject>& Obj, std::vector<std::string>&) {
  if (!FSourceObjThemes) return;
  for (const TGrfStyle& s : Obj->Styles()) {
    const int i = FSourceObjThemes->ThemeIndex(s.Theme);
    if (i < 0 || s.Style.empty()) continue;
    const Ref<INVStyles>& source = FSourceObjStyles[static_cast<std::size_t>(i)];
    if (!source->StyleExists(s.Style, Obj->Kind())) continue;
    const TStyleRec rec = source->StyleFind(s.Style, Obj->Kind());
    FDestObjStyles[static_cast<std::size_t>(i)]->StyleWrite(rec.Name, rec.Description, rec.StyleObj);
  }
}

void TExportGrfController::ExportDefinitions(const Ref<IGrfObject>& Obj, const std::string& StyleName,
                                             std::vector<std::string>& Msgs) {
  switch (Obj->Kind()) {
    case 1: case 2: case 3: case 5: case 9: break;
    default: return;
  }
  const Ref<IObjDefsUser> user = QueryInterface<IObjDefsUser>(Obj);
  if (!user) return;
  struct TDef {
    std::uint8_t Kind;
    std::string Link;
    std::int32_t Number;
  };
  std::vector<TDef> defs;
  bool abort = false;
  // The walk hands out the object's own fields: the copies are taken, nothing is changed.
  user->ChangeDefs(nullptr, abort, [&](TGrfKind Kind, std::string& Link, std::int32_t& Number, void*, bool&) {
    defs.push_back({static_cast<std::uint8_t>(Kind), Link, Number});
  });
  for (const TDef& d : defs) ExportDefinition(d.Kind, StyleName, d.Link, d.Number, Msgs);
}

void TExportGrfController::ExportDefinition(std::uint8_t Kind, const std::string& StyleName, const std::string& DefLink,
                                            std::int32_t DefNumber, std::vector<std::string>& Msgs) {
  // Number 0 is no definition: such an object draws with the standard symbol or line.
  if (DefNumber == 0) return;
  const bool fromStyle = !StyleName.empty();
  const TJivFullName home =
      fromStyle ? FStyleTable : TJivFullName::Make(FSourceDatabaseName, FSourceTableName, FSourcePassword);
  std::string database, table, password, destTable;
  if (!DefLink.empty()) {
    const Ref<IGrfFile> linking = ReadFile(home);
    const Ref<INVLinkTable> links = linking ? QueryInterface<INVLinkTable>(linking->ObjectRead(LinkTableIdt)) : nullptr;
    if (links && links->LinkExists(DefLink)) {
      const int i = links->LinkIndex(DefLink);
      database = links->GetLinkDatabaseName(i);
      if (database.empty()) database = home.DatabaseName;
      table = links->GetLinkTableName(i);
      password = links->GetLinkPassword(i);
      destTable = table;
    }
  } else if (fromStyle) {
    database = FStyleTable.DatabaseName;
    table = FStyleTable.TableName;
    password = FStyleTable.Password;
    destTable = "Styles";
  } else {
    // The object's own definition goes where the object goes: into the destination itself, which
    // is where a reader of the destination looks for the definitions of its own objects.
    database = FSourceDatabaseName;
    table = FSourceTableName;
    password = FSourcePassword;
    destTable = DestTableName();
  }
  if (database.empty() || table.empty() || destTable.empty()) return;
  const auto key = std::make_tuple(AnsiLowerCase(destTable), Kind, DefNumber);
  if (FWrittenDefs.count(key)) {
    if (!fromStyle) PointLinkAtCopy(DefLink, destTable);
    return;
  }
  const TGrfIdt idt = TGrfIdt::Make(Kind, 0, 0, DefNumber);
  const Ref<IGrfFile> from = ReadFile(TJivFullName::Make(database, table, password));
  const Ref<IMapObject> def = from ? from->ObjectRead(idt) : nullptr;
  if (!def) {
    Msgs.push_back(Format(ExchangeObjectReadFormat, GrfIdtText(idt), database, table));
    return;
  }
  const bool existed = AnsiSameText(destTable, DestTableName()) ||
                       TablesJIV()->TableExists(GrfLocalSessionName(), DestDatabaseName(), destTable);
  const Ref<IGrfFile> dest = DestDefFile(DestDatabaseName(), destTable, FDestPassword, Msgs);
  if (!dest) return;
  if (!existed) {
    // A new definition file shows its definitions in the colours of the file they come from.
    if (const Ref<IMapObject> palette = from->ObjectRead(PaletteIdt))
      if (!dest->ObjectWrite(palette, true))
        Msgs.push_back(Format(ExchangeObjectWriteFormat, "Paleta barev", DestDatabaseName(), destTable));
  }
  if (!dest->ObjectWrite(def, true)) {
    Msgs.push_back(Format(ExchangeObjectWriteFormat, GrfIdtText(idt), DestDatabaseName(), destTable));
    return;
  }
  FWrittenDefs.insert(key);
  // A style's links belong to the style file; the source's own now lead to the copy.
  if (!fromStyle) PointLinkAtCopy(DefLink, destTable);
}

Ref<IGrfFile> TExportGrfController::DestDefFile(const std::string& Database, const std::string& TableName,
                                                const std::string& Password, std::vector<std::string>& Msgs) {
  if (AnsiSameText(TableName, DestTableName())) return FDestFile;
  for (const TCacheGrfFileRec& r : FDestDefFiles)
    if (AnsiSameText(r.TableName, TableName)) {
      if (!r.GrfFile) Msgs.push_back(Format(ExchangeOpenErrorFormat, "definiční soubor", Database, TableName, "soubor se nepodařilo otevřít"));
      return r.GrfFile;
    }
  const TClientApp client = ClientApp();
  TJivError e;
  Ref<IGrfFile> file =
      TGrfFile::FreeOpen(ltGrf, GrfLocalSessionName(), Database, TableName, Password, client.Owner, client.Name, DestOptions(), e);
  if (!file) {
    Msgs.push_back(Format(ExchangeOpenErrorFormat, "definiční soubor", Database, TableName, JivErrorText(e)));
  } else if (FClearDestFile &&
             !file->DeleteObjects(TGrfIdt::Make(134, 0, 0, 0), TGrfIdt::Make(136, 0, 0, std::numeric_limits<std::int32_t>::max()), "")) {
    Msgs.push_back(Format(RecordsDeletionFormat, Database, TableName));
  }
  FDestDefFiles.push_back({TableName, file});
  return file;
}

Ref<IDbFile> TExportGrfController::SourceDbFile(std::uint16_t Level, std::vector<std::string>& Msgs) {
  for (const TCacheLevelDbFileRec& r : FSourceDbFiles)
    if (r.Level == Level) return r.DbFile;
  const Ref<IGrfAppInterfaceEx> app = App();
  Ref<IDbFile> file;
  if (app && app->GetPrimaryDatabaseIndex(Level) >= 0) {
    const TGrfAppDatabaseRec rec = app->GetDatabaseRec(app->GetPrimaryDatabaseIndex(Level));
    const Ref<IjivManager> jiv = TablesJIV();
    const std::string session = jiv ? jiv->DefaultSession() : std::string();
    // A level whose part was never made has no records to carry: nothing to say about it.
    if (!jiv || !jiv->TableExists(session, FSourceDatabaseName, FSourceTableName + rec.SuffixName)) {
      FSourceDbFiles.push_back({Level, nullptr});
      return nullptr;
    }
    TJivError e;
    const TjivTableOpenOptions options{ooCanRestructure, ooTestType,   ooTestVersion, ooTestRecordSize,
                                       ooTestFields,     ooTestIndices};
    file = LevelDbFileOpener(app)(session, FSourceDatabaseName, FSourceTableName,
                         FSourceTableName + rec.SuffixName, FSourcePassword, rec.FieldDef, rec.IndexDef, rec.WizardDef,
                         rec.Version, rec.RecordSize, options, e);
    if (!file)
      Msgs.push_back(Format(ExchangeOpenErrorFormat, "databázový soubor", FSourceDatabaseName,
                            FSourceTableName + rec.SuffixName, JivErrorText(e)));
  }
  FSourceDbFiles.push_back({Level, file});
  return file;
}

Ref<IDbFile> TExportGrfController::DestDbFile(std::uint16_t Level, std::vector<std::string>& Msgs) {
  for (const TCacheLevelDbFileRec& r : FDestDbFiles)
    if (r.Level == Level) return r.DbFile;
  const Ref<IGrfAppInterfaceEx> app = App();
  Ref<IDbFile> file;
  if (app && app->GetPrimaryDatabaseIndex(Level) >= 0) {
    const TGrfAppDatabaseRec rec = app->GetDatabaseRec(app->GetPrimaryDatabaseIndex(Level));
    const std::string table = DestTableName() + rec.SuffixName;
    TJivError e;
    file = LevelDbFileOpener(app)(GrfLocalSessionName(), DestDatabaseName(), DestTableName(), table, FDestPassword, rec.FieldDef,
                         rec.IndexDef, rec.WizardDef, rec.Version, rec.RecordSize, DestOptions(), e);
    if (!file) {
      Msgs.push_back(Format(ExchangeOpenErrorFormat, "databázový soubor", DestDatabaseName(), table, JivErrorText(e)));
    } else if (FClearDestFile && file->RecordCount() > 0 && !file->Clear()) {
      // Records of the former objects would be taken for the new ones': the run ends here.
      FatalObjectError(Format(RecordsDeletionFormat, DestDatabaseName(), table));
      file = nullptr;
    }
  }
  FDestDbFiles.push_back({Level, file});
  return file;
}

void TExportGrfController::ExportRecord(const Ref<IGrfObject>& Obj, const TGrfIdt& SourceIdt,
                                        std::vector<std::string>& Msgs) {
  const Ref<IGrfAppInterfaceEx> app = App();
  const std::uint16_t level = Obj->Level();
  if (!app || !app->GetLevelExists(level) || !app->GetPrimaryDatabaseExists(level)) return;
  const Ref<IDbFile> source = SourceDbFile(level, Msgs);
  const Ref<IDbFile> dest = source ? DestDbFile(level, Msgs) : nullptr;
  if (!source || !dest) return;
  const std::string idt = GrfIdtText(Obj->Idt());
  if (FExportInternalDB) {
    std::vector<std::uint8_t> rec(std::max<std::size_t>(source->RecordSize(), 11), 0);
    if (!source->Read(SourceIdt, rec.data(), true)) {
      // An object without a record has nothing to carry.
      if (source->Exists(SourceIdt))
        Msgs.push_back(Format(ExchangeRecordReadFormat, ExchangeRecordWhat, idt, dest->FetchDatabaseName(), dest->FetchTableName()));
      return;
    }
    SetDbRecIdt(rec.data(), Obj->Idt());
    if (app->ExportGrfModifyDbRec(SourceIdt, rec.data()) && !dest->Write(rec.data()))
      Msgs.push_back(Format(ExchangeRecordWriteFormat, ExchangeRecordWhat, idt, dest->FetchDatabaseName(), dest->FetchTableName()));
    source->RecordNull(rec.data());
  } else if ((FCollision == csOverwrite || FCollision == csOverwriteAll) && dest->Exists(Obj->Idt())) {
    if (!dest->Delete(Obj->Idt()))
      Msgs.push_back(Format(RecordDeletionFormat, ExchangeRecordWhat, idt, dest->FetchDatabaseName(), dest->FetchTableName()));
  }
}

void TExportGrfController::ExportDocs(const TGrfIdt& SourceIdt, const TGrfIdt& DestIdt, std::vector<std::string>& Msgs) {
  if (!FDestDocumentFile) return;
  const std::string idt = GrfIdtText(DestIdt);
  const std::string db = DestDatabaseName();
  const std::string table = DestTableName() + "_Doc";
  if (FExportDocuments && FSourceDocumentFile) {
    std::vector<std::string> said;
    if (FSourceDocumentFile->ExportTo(*FDestDocumentFile, SourceIdt, DestIdt, &said) != lrOK)
      Msgs.push_back(Format(ExchangeRecordCopyFormat, ExchangeDocumentsWhat, idt, db, table));
    for (const std::string& s : said) Msgs.push_back(s);
  } else if (!FExportDocuments && (FCollision == csOverwrite || FCollision == csOverwriteAll)) {
    if (!FDestDocumentFile->DeleteDocLinks(DestIdt))
      Msgs.push_back(Format(RecordDeletionFormat, ExchangeDocumentsWhat, idt, db, table));
  }
}

std::string TExportGrfController::FinishProcessing() {
  std::string result = WriteLinkTable();
  if (!FSourceObjThemes) return result;
  const TClientApp client = ClientApp();
  TjivTableOpenOptions options = DestOptions();
  options.Exclude(ooCanRestructure);
  TJivError e;
  const Ref<IGrfFile> styles = TGrfFile::FreeOpen(ltGrf, GrfLocalSessionName(), DestDatabaseName(), "Styles",
                                                  FStyleTable.Password, client.Owner, client.Name, options, e);
  if (!styles) {
    const std::string text = Format(ExchangeOpenErrorFormat, "Soubor stylů", DestDatabaseName(), "Styles", JivErrorText(e));
    if (result.empty()) return text;
    MessageError(text);
    return result;
  }
  // The destination's own themes and styles stay: ours are added to them.
  Ref<IObjStyleThemes> themes = QueryInterface<IObjStyleThemes>(styles->ObjectRead(StyleThemesIdt));
  if (themes) {
    for (int i = 0; i < FSourceObjThemes->ThemeCount(); ++i) {
      const TGrfThemeRec t = FSourceObjThemes->GetTheme(i);
      if (!themes->ThemeExists(t.Number)) themes->ThemeAdd(t.Number, t.Name);
    }
  } else {
    themes = FSourceObjThemes;
  }
  if (!styles->ObjectWrite(Ref<IMapObject>(themes), true)) {
    const std::string text = Format(ExchangeObjectWriteFormat, "Témata", DestDatabaseName(), "Styles");
    if (result.empty())
      result = text;
    else
      MessageError(text);
  }
  for (const Ref<INVStyles>& used : FDestObjStyles) {
    if (used->StyleCount() == 0) continue;
    Ref<INVStyles> target = QueryInterface<INVStyles>(styles->ObjectRead(TGrfIdt::Make(132, 0, used->Theme(), 0)));
    if (target) {
      for (int i = 0; i < used->StyleCount(); ++i) {
        const TStyleRec r = used->GetStyleRec(i);
        target->StyleWrite(r.Name, r.Description, r.StyleObj);
      }
    } else {
      target = used;
    }
    if (styles->ObjectWrite(Ref<IMapObject>(target), true)) continue;
    const std::string text = Format(ExchangeObjectWriteFormat, "Styly", DestDatabaseName(), "Styles");
    if (result.empty())
      result = text;
    else
      MessageError(text);
  }
  return result;
}

}  // namespace korvi
