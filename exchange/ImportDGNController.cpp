#include "exchange/ImportDGNController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "base/R_Geom.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/R_DbfSession.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnRead.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const DgnLayerStopQuestion = "Chcete skutečně přerušit průběh?";
const char* const DgnLayerClearError = "<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const DgnLayerWriteError =
    "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";

std::string FileNameOnly(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

std::string ProgramStem() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvi") : exe.stem().string();
}

std::int64_t IntOf(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return 0;
  try {
    if (V.IsString()) {
      const std::string t = Trim(V.AsString());
      std::int64_t n = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
      return r.ec == std::errc() ? n : 0;
    }
    return static_cast<std::int64_t>(std::llround(V.AsDouble()));
  } catch (const std::exception&) {
    return 0;
  }
}

// Every row of a table, read through Proc (the buffer nulled after each).
void ForEachRow(const Ref<IjivTable>& T, const std::function<void(void* Rec)>& Proc) {
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(T->GetRecordSize()) + 8, 0);
  T->First();
  while (T->RecordRead(buf.data(), true)) {
    Proc(buf.data());
    T->RecordNull(buf.data());
    if (!T->Next()) break;
  }
}

}  // namespace

// A linked source table of the run: its fields and its rows by MSLINK.
struct TImportDGNController::TExtTable {
  std::string Name;  // as the catalogue names it (upper case)
  bool Usable = false;
  TjivFields Fields;
  std::map<std::uint32_t, TjivValues> Rows;
};

std::string DgnDefaultLevelName(std::uint16_t Number) { return "Vrstva" + std::to_string(Number); }

TLevelLinks DgnDefaultLevelLinks() {
  TLevelLinks r;
  for (std::uint16_t i = 1; i <= 63; ++i) {
    TLevelLinkRec l;
    l.GrfLevel = {i, DgnDefaultLevelName(i)};
    l.DGNLevelNumber = i;
    r.push_back(l);
  }
  return r;
}

TByteSet DgnDefaultSelectedLevels() {
  TByteSet s;
  for (std::size_t i = 1; i <= 63; ++i) s.set(i);
  return s;
}

TImportDGNController::TImportDGNController(TLayerType aLayerType) : TImportController(aLayerType) {
  FLevelLinks = DgnDefaultLevelLinks();
  FSelectedLevels = DgnDefaultSelectedLevels();
  FElementKinds = DgnImportableKinds();
}

TImportDGNController::~TImportDGNController() { ReleaseExternalDb(); }

// ---- configuration ------------------------------------------------------------------------------

void TImportDGNController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TImportController::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FImportExternalDb = Cfg->ReadBool(s, "ImportExternalDb", FImportExternalDb);
  FMimoUzemi = Cfg->ReadBool(s, "MimoUzemi", FMimoUzemi);
  FTextEncoding = Cfg->ReadInteger(s, "TextEncoding", FTextEncoding);
  FExternalDefFile = Cfg->ReadBool(s, "ExternalDefFile", FExternalDefFile);
  FStandardPalette = Cfg->ReadBool(s, "StandardPalette", FStandardPalette);
  // Only the links held now are read, by their DGN level numbers.
  for (TLevelLinkRec& l : FLevelLinks) {
    const std::string key = "LevelLinks\\" + std::to_string(l.DGNLevelNumber) + "\\";
    const int n = Cfg->ReadInteger(s, key + "Number", l.GrfLevel.Number);
    if (n >= 0 && n <= 0xFFFF) l.GrfLevel.Number = static_cast<std::uint16_t>(n);
    l.GrfLevel.Name = Cfg->ReadString(s, key + "Name", l.GrfLevel.Name);
  }
  FSelectedLevels = ImportReadByteSet(Cfg, s, "SelectedLevels", FSelectedLevels);
  FElementKinds = ImportReadByteSet(Cfg, s, "ElementKinds", FElementKinds);
}

void TImportDGNController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TImportController::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteBool(s, "ImportExternalDb", FImportExternalDb);
  Cfg->WriteBool(s, "MimoUzemi", FMimoUzemi);
  Cfg->WriteInteger(s, "TextEncoding", FTextEncoding);
  Cfg->WriteBool(s, "ExternalDefFile", FExternalDefFile);
  Cfg->WriteBool(s, "StandardPalette", FStandardPalette);
  for (const TLevelLinkRec& l : FLevelLinks) {
    const std::string key = "LevelLinks\\" + std::to_string(l.DGNLevelNumber) + "\\";
    Cfg->WriteInteger(s, key + "Number", l.GrfLevel.Number);
    Cfg->WriteString(s, key + "Name", l.GrfLevel.Name);
  }
  Cfg->WriteString(s, "SelectedLevels", ImportByteSetText(FSelectedLevels));
  Cfg->WriteString(s, "ElementKinds", ImportByteSetText(FElementKinds));
}

// ---- pre-read -----------------------------------------------------------------------------------

bool TImportDGNController::ReadLevelsFromFile(const std::string& FileName) {
  FSrcLevelLinks.clear();
  FKinds.reset();
  FRect = TMapRectF{};
  FRectEmpty = true;
  bool answer = false;
  TReadResult r = lrError;
  {
    ProgressStart(pmProgress, 100, "Čtení vrstev:  " + FileNameOnly(FileName), DgnLayerStopQuestion);
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    std::string error;
    try {
      r = tDgnReader::Execute(FileName, rmReadOnly, false, error,
                              [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) { ScanElement(E, P, A); });
    } catch (const std::exception& e) {
      // A file that does not open.
      r = lrError;
      error = e.what();
    }
    // The reader's own text; an interruption without one needs no line.
    if (r != lrOK && !error.empty()) ProgressError(error);
    if (r == lrOK) answer = !ProgressInterrupted();
  }
  FCoordKind = FRect.P1.Y <= 0 && FRect.P1.X <= 0 && FRect.P2.Y <= 0 && FRect.P2.X <= 0 ? ckNegative : ckPositive;
  if (r != lrError && !FSrcLevelLinks.empty()) {
    FLevelLinks.clear();
    for (const TLevelLinkRec& s : FSrcLevelLinks) {
      TLevelLinkRec l = s;
      l.GrfLevel = {s.DGNLevelNumber, s.DGNSrcLevelName};
      l.Count = 0;
      FLevelLinks.push_back(l);
      if (s.DGNLevelNumber <= 255) FSelectedLevels.set(s.DGNLevelNumber);
    }
    answer = true;
  }
  FSrcLevelLinks.clear();
  return answer;
}

void TImportDGNController::ScanElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  const std::uint8_t type = Element->GetElementType();
  if (DgnImportableKinds().test(type)) {
    FKinds.set(type);
    DgnExtendByRange(FRect, FRectEmpty, *Element);
  }
  if (auto* names = dynamic_cast<tDgnLevelName*>(Element))
    for (const tGrfLevelRec& l : names->ConvertNonVisual()) {
      TLevelLinkRec r;
      r.DGNLevelNumber = l.Number;
      r.DGNSrcLevelName = l.Name;
      FSrcLevelLinks.push_back(r);
    }
}

// ---- the run ------------------------------------------------------------------------------------

void TImportDGNController::PrepareText(const Ref<IGrfObject>& Text) { (void)Text; }

bool TImportDGNController::StoreObject(const Ref<IGrfObject>& Obj) {
  return FDestFile->ObjectWrite(QueryInterface<IMapObject>(Obj), true);
}

void TImportDGNController::ShowCount(int Count) { MessageInfo(Format(DgnLayerImportCountFormat, Count)); }

std::uint16_t TImportDGNController::TargetLevel(std::uint8_t DgnLevel, const tGrfLevelRec** Link) const {
  for (const TLevelLinkRec& l : FLevelLinks)
    if (l.DGNLevelNumber == DgnLevel) {
      *Link = &l.GrfLevel;
      return l.GrfLevel.Number;
    }
  *Link = nullptr;
  return 1;
}

void TImportDGNController::DoImport() {
  if (!DestFile()) return;
  const std::string dbName = FDestFile->FetchDatabaseName();
  const std::string tableName = FDestFile->FetchTableName();
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  const Ref<IjivDatabase> db = session ? session->DatabaseOpen(dbName) : nullptr;
  // One transaction from the emptying on: an error takes everything back.
  const bool transaction = db && !db->TransactionInProgress() && db->TransactionStart(false);
  struct TTransaction {
    Ref<IjivDatabase> Db;
    bool Open;
    ~TTransaction() {
      if (!Open) return;
      try {
        Db->TransactionRollback();
      } catch (...) {
      }
    }
  } tr{db, transaction};
  FLinkTables.clear();
  if (FClearDestFile && !FDestFile->DeleteObjects()) throw EMsg(DgnLayerClearError, {dbName, tableName});
  if (FImportExternalDb) PrepareExternalDb(FSourceFileName);
  bool stopped = false;
  {
    ProgressStart(FProgressType, 100, FileNameOnly(FSourceFileName), DgnLayerStopQuestion);
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    std::string error;
    TReadResult r = tDgnReader::Execute(FSourceFileName, rmReadOnly, true, error,
                                        [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) {
                                          ImportElement(E, P, A);
                                        });
    FListClearDBTables.clear();
    if (r == lrError) throw EMsg("%s", {error});
    stopped = r == lrAbort || ProgressInterrupted();
  }
  // Also after an interruption the objects imported keep the levels, links and palette they use.
  WriteLevels();
  if (FImportExternalDb) WriteLinkTable();
  if (!FSavedPalette) WriteStandardPalette();
  FLinkTables.clear();
  ReleaseExternalDb();
  if (transaction && !db->TransactionCommit()) throw EMsg("%s", {db->LastErrorStr()});
  tr.Open = false;
  if (!stopped) ShowCount(FCountEnt);
}

void TImportDGNController::WriteLevels() {
  if (FUsedGrfLevels.empty()) return;
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(FDestFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  if (!levels) {
    auto l = MakeRef<TObjLevels>();
    l->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels = l;
  }
  for (const tGrfLevelRec& l : FUsedGrfLevels)
    if (levels->GetLevelExists(l.Number))
      levels->SetLevelName(l.Number, l.Name);
    else
      levels->AddLevel(l.Number, l.Name);
  const Ref<IMapObject> m = QueryInterface<IMapObject>(levels);
  m->SetLayerType(FLayerType);
  if (!FDestFile->ObjectWrite(m, true))
    throw EMsg(DgnLayerWriteError, {std::string("Grafické vrstvy"), FDestFile->FetchDatabaseName(), FDestFile->FetchTableName()});
}

void TImportDGNController::WriteLinkTable() {
  if (FUsedLinks.empty()) return;
  std::string log;
  Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(TGrfIdt::Make(137, 0, 0, 0), log));
  if (!links) links = MakeRef<TObjLinkDbTable>();
  for (const TLinkRow& row : FUsedLinks) {
    const std::string table = row.Table.TableName;
    if (links->LinkExists(row.Name))
      links->LinkUpdate(row.Name, "", FDestPassword, table);
    else
      links->LinkAdd(row.Name, "", FDestPassword, table);
  }
  const Ref<IMapObject> m = QueryInterface<IMapObject>(links);
  m->SetLayerType(FLayerType);
  if (!FDestFile->ObjectWrite(m, true))
    throw EMsg(DgnLayerWriteError,
               {std::string("Tabulka externích databází"), FDestFile->FetchDatabaseName(), FDestFile->FetchTableName()});
}

void TImportDGNController::WriteStandardPalette() {
  auto p = MakeRef<TObjPalette>();
  if (FDestFile->ObjectExists(p->Idt())) return;
  TPalette colours;
  SetStandardDgnPalette(colours);
  p->SetPalette(colours);
  p->SetLayerType(FLayerType);
  if (!FDestFile->ObjectInsert(p, true))
    throw EMsg(DgnLayerWriteError, {std::string("Paleta barev"), FDestFile->FetchDatabaseName(), FDestFile->FetchTableName()});
}

void TImportDGNController::ImportElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  if (tDgnSettings* s = Element->Settings()) {
    s->SetCoordKind(FCoordKind);
    // The file's texts arrive as UTF-8 decoded by this table.
    s->SetTextEncoding(FTextEncoding == 4 ? 4 : 2);
  }
  const std::uint8_t type = Element->GetElementType();
  if (!FStandardPalette && !FSavedPalette)
    if (auto* palette = dynamic_cast<tDgnColorPalette*>(Element)) {
      auto p = MakeRef<TObjPalette>();
      p->SetPalette(palette->ConvertNonVisual());
      p->SetLayerType(FLayerType);
      FSavedPalette = FDestFile->ObjectWrite(p, true);
      return;
    }
  auto* display = dynamic_cast<tDgnDisplayElement*>(Element);
  if (!display) return;
  try {
    if (type == 34) {
      if (!FElementKinds.test(35)) return;
      auto* cell = dynamic_cast<tDgnCellHdr2d*>(Element);
      const Ref<IObjPointDef> def = cell ? ConvertToObjPointDef(*cell) : nullptr;
      const Ref<IMapObject> m = QueryInterface<IMapObject>(def);
      if (!m) return;
      m->SetIdt(TGrfIdt::Make(m->Idt().Kind, 0, 0, m->Number()));
      m->SetLayerType(FLayerType);
      if (!FDestFile->ObjectExists(m->Idt())) FDestFile->ObjectInsert(m, true);
      return;
    }
    if (!FElementKinds.test(type)) return;
    std::uint8_t level = 0;
    if (type == 2) {
      auto* cell = dynamic_cast<tDgnComplexElement*>(Element);
      bool found = false;
      for (int i = 0; cell && i < cell->ComponentCount() && !found; ++i)
        if (const tDgnDisplayElement* c = cell->GetComponent(i); c && FSelectedLevels.test(c->Level())) {
          level = c->Level();
          found = true;
        }
      if (!found) return;
    } else {
      level = display->Level();
      if (!FSelectedLevels.test(level)) return;
    }
    // Text nodes and point strings give no object.
    if (type == 7 || type == 22) return;
    Ref<IGrfObject> obj = ConvertVesk(*display);
    if (!obj) return;
    if (type == 2 && (!dynamic_cast<tDgnComplexElement*>(Element)->ComponentCount())) return;
    const tGrfLevelRec* link = nullptr;
    obj->SetLayerType(FLayerType);
    obj->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
    obj->SetLevel(TargetLevel(level, &link));
    obj->SetSpecif(0);
    if (FMimoUzemi) {
      const Ref<IAsc> asc = TablesASC();
      const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
      // An application without a working extent limits nothing.
      if (MapRectNotNull(work) && !RectIntersect(MapRectBounds(obj->Rect(0)), MapRectBounds(work))) return;
    }
    if (type == 17) PrepareText(obj);
    // Elements carry no numbers of the destination: each object gets the next free one, so that
    // no object overwrites another.
    if (obj->Number() == 0 || FDestFile->ObjectExists(obj->Idt())) obj->SetNumber(FDestFile->FreeIdtNumber(obj->Idt()));
    obj->SetTableExtDbCount(0);
    if (!StoreObject(obj)) return;
    ImportExternalDbLinks(*display, obj);
    ++FCountEnt;
    if (link && std::none_of(FUsedGrfLevels.begin(), FUsedGrfLevels.end(),
                             [&](const tGrfLevelRec& l) { return l.Number == link->Number; }))
      FUsedGrfLevels.push_back(*link);
  } catch (const EAbort&) {
    throw;
  } catch (const EMsg&) {
    throw;
  } catch (const std::exception& e) {
    // A refused conversion is skipped: one element spoils nothing else.
    ProgressWarning(std::string(DgnElementTypeName(type)) + ": " + e.what());
  }
}

// ---- external databases -------------------------------------------------------------------------

void TImportDGNController::ReleaseExternalDb() {
  if (TblMsc) {
    try {
      TblMsc->Close();
    } catch (...) {
    }
  }
  TblMsc = nullptr;
  FCatalog.clear();
  FExtTables.clear();
}

void TImportDGNController::PrepareExternalDb(const std::string& FileName) {
  ReleaseExternalDb();
  FListClearDBTables.clear();
  try {
    BDESess = DbfSessionName();
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> session = jiv && !BDESess.empty() ? jiv->SessionOpen(BDESess) : nullptr;
    if (!session) return;
    FDbName = "TMP1_" + ProgramStem();
    // The database is an alias of the design file's folder: dropping it only forgets the alias.
    if (session->DatabaseExists(FDbName) && !session->DatabaseDelete(FDbName)) return;
    std::string folder = std::filesystem::path(FileName).parent_path().string();
    if (folder.empty()) folder = ".";
    if (!session->DatabaseCreate(FDbName, {TVariant(folder)})) return;
    if (!session->DatabaseOpen(FDbName)) return;
    if (!jiv->TableExists(BDESess, FDbName, "MSCATLOG.DBF")) return;
    TblMsc = jiv->TableOpen(BDESess, FDbName, "MSCATLOG.DBF", "");
    if (!TblMsc) return;
    const int entity = TblMsc->FieldIndex("ENTITYNUM"), name = TblMsc->FieldIndex("TABLENAME");
    if (entity < 0 || name < 0) {
      TblMsc = nullptr;
      return;
    }
    ForEachRow(TblMsc, [&](void* Rec) {
      const std::int64_t n = IntOf(TblMsc->GetTrueValue(Rec, entity));
      const TjivValue v = TblMsc->GetTrueValue(Rec, name);
      const std::string table = v.IsNull() || v.IsEmpty() ? std::string() : Trim(v.AsString());
      if (n <= 0 || n > 0xFFFF || table.empty()) return;
      if (!session->ValidTableName(table)) {
        ProgressWarning("Tabulka " + table + " katalogu MSCATLOG není platné jméno tabulky, její záznamy nebudou importovány");
        return;
      }
      FCatalog.emplace_back(static_cast<std::uint16_t>(n), table);
    });
  } catch (const std::exception& e) {
    ReleaseExternalDb();
    ProgressError("chyba při přípravě externích databází DBF pro import DGN");
    WriteLog(mtErr, e.what());
  }
}

void TImportDGNController::StartExternalDb() {
  FUsedLinks.clear();
  FLinkTables.clear();
  if (FImportExternalDb) PrepareExternalDb(FSourceFileName);
}

void TImportDGNController::FinishExternalDb() {
  FListClearDBTables.clear();
  FLinkTables.clear();
  ReleaseExternalDb();
}

bool TImportDGNController::MarkTableCleared(const std::string& Name) {
  for (const std::string& n : FListClearDBTables)
    if (UpperCase(n) == UpperCase(Name)) return false;
  FListClearDBTables.push_back(Name);
  return true;
}

void TImportDGNController::ImportExternalDbLinks(tDgnDisplayElement& Element, const Ref<IGrfObject>& Obj) {
  if (!FImportExternalDb || !TblMsc || !Obj) return;
  const TDataBase& links = *Element.LinkDataBase();
  const int count = std::min<int>(links.IDDataBaseCount, static_cast<int>(links.IDDataBase.size()));
  for (int i = 0; i < count; ++i) {
    const TDataBaseEntry& e = links.IDDataBase[static_cast<std::size_t>(i)];
    for (const auto& [entity, table] : FCatalog)
      if (entity == e.EntityNumber) {
        ImportExternalDbRow(Obj, table, e.LinkNumber);
        break;
      }
  }
  // Without an open destination the caller writes the object (with its links) itself.
  if (Obj->TableExtDbCount() > 0 && FDestFile && FDestFile->ObjectExists(Obj->Idt()))
    FDestFile->ObjectReplace(QueryInterface<IMapObject>(Obj), true);
}

bool TImportDGNController::ImportExternalDbRow(const Ref<IGrfObject>& Obj, const std::string& TableName,
                                               std::uint32_t MsLink) {
  std::string stem = TableName;
  if (stem.size() > 4 && UpperCase(stem.substr(stem.size() - 4)) == ".DBF") stem.resize(stem.size() - 4);
  TExtTable* source = nullptr;
  for (const auto& t : FExtTables)
    if (t->Name == UpperCase(stem)) source = t.get();
  if (!source) {
    auto t = std::make_unique<TExtTable>();
    t->Name = UpperCase(stem);
    try {
      const Ref<IjivManager> jiv = TablesJIV();
      const Ref<IjivTable> src =
          jiv && jiv->TableExists(BDESess, FDbName, stem + ".dbf") ? jiv->TableOpen(BDESess, FDbName, stem + ".dbf", "") : nullptr;
      const int mslink = src ? src->FieldIndex("MSLINK") : -1;
      if (mslink >= 0) {
        for (int i = 0; i < src->GetFieldCount(); ++i) t->Fields.push_back(src->GetField(i));
        ForEachRow(src, [&](void* Rec) {
          TjivValues values;
          for (int i = 0; i < src->GetFieldCount(); ++i) values.push_back(src->GetTrueValue(Rec, i));
          const std::int64_t n = IntOf(values[static_cast<std::size_t>(mslink)]);
          if (n > 0 && n <= 0xFFFFFFFF) t->Rows.emplace(static_cast<std::uint32_t>(n), std::move(values));
        });
        t->Usable = true;
      }
      if (src) src->Close();
    } catch (const std::exception& e) {
      WriteLog(mtErr, "TImportDGNController: " + stem + ": " + e.what());
    }
    source = t.get();
    FExtTables.push_back(std::move(t));
  }
  if (!source->Usable) return false;
  const std::string linkName = FDestTableName + "_" + stem;
  Ref<IDgnLinkDbFile>& link = FLinkTables[UpperCase(linkName)];
  if (!link) {
    const Ref<IjivManager> jiv = TablesJIV();
    TJivError error;
    link = TDgnLinkDbFile::Open(jiv ? jiv->DefaultSession() : std::string(), FDestDatabaseName, error, true,
                                source->Fields, linkName);
    if (!link) {
      ProgressError("Tabulku " + linkName + " nelze otevřít: " + error.ToString());
      FLinkTables.erase(UpperCase(linkName));
      return false;
    }
  }
  if (FClearDestFile && MarkTableCleared(linkName)) link->Clear();
  const auto row = source->Rows.find(MsLink);
  if (row == source->Rows.end()) return false;
  const Ref<IjivDataSource> d = link->FetchDataSource();
  std::vector<std::uint8_t> buf(link->RecordSize() + 8, 0);
  struct TNull {
    const Ref<IjivDataSource>& D;
    std::vector<std::uint8_t>& B;
    ~TNull() { D->RecordNull(B.data()); }
  } null{d, buf};
  d->RecordNull(buf.data());
  for (std::size_t i = 0; i < source->Fields.size(); ++i)
    if (d->FieldIndex(source->Fields[i].Name) >= 4) d->SetValue(buf.data(), source->Fields[i].Name, row->second[i]);
  const TGrfIdt idt = Obj->Idt();
  d->SetValue(buf.data(), "Kind", TjivValue(static_cast<std::int64_t>(idt.Kind)));
  d->SetValue(buf.data(), "Level", TjivValue(static_cast<std::int64_t>(idt.Level)));
  d->SetValue(buf.data(), "Specif", TjivValue(static_cast<std::int64_t>(idt.Specif)));
  d->SetValue(buf.data(), "Number", TjivValue(static_cast<std::int64_t>(idt.Number)));
  if (!link->RecordWrite(buf.data())) return false;
  Obj->TableExtDbAdd(linkName);
  if (std::none_of(FUsedLinks.begin(), FUsedLinks.end(), [&](const TLinkRow& r) { return r.Name == linkName; })) {
    TLinkRow r;
    r.Name = linkName;
    r.Table = TJivFullName::Make("", linkName, FDestPassword);
    FUsedLinks.push_back(r);
  }
  return true;
}

}  // namespace korvi
