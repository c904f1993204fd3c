#include "layers/external/reference/T_ImportShpToRefController.h"

#include <filesystem>
#include <limits>

#include "base/R_Conv.h"
#include "base/T_Xml.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/R_DbfSession.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const RefShpOpenFormat =
    "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>";
const char* const RefShpWriteFormat = "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const RefShpReadFormat = "<B>Objekt se nepodařilo přečíst!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
const char* const RefShpImportCaption = "Import ze Shapefile do referenčního souboru";
const char* const RefShpBadShapeFormat = "<B>Nekorektní entita!</B><BR>Číslo entity: <I>%d</I><BR>Soubor: <I>%s</I>";

std::string OpenText(const std::string& What, const std::string& Db, const std::string& Table, const std::string& Error) {
  return Format(RefShpOpenFormat, What, Db, Table, Error);
}

std::string WriteText(const std::string& What, const std::string& Db, const std::string& Table) {
  return Format(RefShpWriteFormat, What, Db, Table);
}

Ref<IGrfObject> NewTemplate(TGrfKind Kind) { return QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind)); }

}  // namespace

TImportShpToRefController::TImportShpToRefController() : TImportController(ltRef) {
  FObjLinkTable = MakeRef<tObjLinkTable>();
  for (std::uint8_t i = 0; i < 3; ++i) FGrfAttrObjects[i] = NewTemplate(static_cast<TGrfKind>(i + 1));
  FClearDestFile = false;
}

TImportShpToRefController::~TImportShpToRefController() = default;

Ref<IGrfObject> TImportShpToRefController::GetGrfAttrObjects(std::uint8_t Index) const {
  return Index < FGrfAttrObjects.size() ? FGrfAttrObjects[Index] : nullptr;
}

void TImportShpToRefController::SetGrfAttrObjects(std::uint8_t Index, const Ref<IGrfObject>& Value) {
  if (Index < FGrfAttrObjects.size()) FGrfAttrObjects[Index] = Value;
}

std::string TImportShpToRefController::DestSessionName() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

Ref<IShpFile> TImportShpToRefController::OpenSource(std::string& Error) const {
  Error.clear();
  const std::filesystem::path p(FSourceFileName);
  TJivError e;
  TjivTableOpenOptions o;
  o.Include(ooReadOnly);
  Ref<IShpFile> f;
  try {
    f = TShpFile::Open(FSourceFileName, o, FCoordType, FUoM, e);
  } catch (const std::exception& x) {
    Error = OpenText("soubor formátu shapefile", p.parent_path().string(), p.filename().string(), x.what());
    return nullptr;
  }
  if (!f) Error = OpenText("soubor formátu shapefile", p.parent_path().string(), p.filename().string(), JivErrorText(e));
  return f;
}

// ---- settings -----------------------------------------------------------------------------------

void TImportShpToRefController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FSourceFileName = Cfg->ReadString(s, "SourceFileName", "");
  const std::string xml = Cfg->ReadString(s, "ObjLinkTable", "");
  if (!xml.empty()) {
    try {
      if (Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(xml))
        if (Ref<IXmlNode> root = doc->DocumentElement()) {
          Ref<INVLinkTable> links = MakeRef<tObjLinkTable>();
          if (QueryInterface<IMapObject>(links)->LoadFromXML(root)) FObjLinkTable = links;
        }
    } catch (const std::exception& e) {
      // A damaged value keeps the links the controller has.
      WriteLog(mtErr, std::string("TImportShpToRefController: ") + e.what());
    }
  }
  const int level = Cfg->ReadInteger(s, "GrfLevelNumber", 1);
  FGrfLevel.Number = level >= 0 && level <= 0xFFFF ? static_cast<std::uint16_t>(level) : 1;
  FGrfLevel.Name = Cfg->ReadString(s, "GrfLevelName", "Shp1");
  FImportDb = Cfg->ReadBool(s, "ImportDb", true);
  FCopyObjDef = Cfg->ReadBool(s, "CopyObjDef", true);
  FCoordType = Cfg->ReadInteger(s, "CoordType", 0) == ctWGS ? ctWGS : ctJTSK;
  const int uom = Cfg->ReadInteger(s, "UnitOfMeasureType", 0);
  FUoM = uom >= uomtMetre && uom <= uomtMillimetre ? static_cast<TUnitOfMeasureType>(uom) : uomtMetre;
  for (std::size_t i = 0; i < FGrfAttrObjects.size(); ++i) {
    const Ref<IGrfObject>& t = FGrfAttrObjects[i];
    if (!t) continue;
    for (const TGrfAttr& a : t->GetAttributes()) {
      const std::string key = std::to_string(i) + "\\" + std::string(GrfAttrDefs[a.Kind].Name);
      if (Cfg->KeyExists(s, key)) t->SetAttributeByKind(a.Kind, TVariant(Cfg->ReadString(s, key, "")));
    }
  }
  FDestTableName = Cfg->ReadString(s, "DestTableName", FDestTableName);
  FClearDestFile = Cfg->ReadBool(s, "ClearDestFile", FClearDestFile);
}

void TImportShpToRefController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  std::string xml;
  if (const Ref<IMapObject> m = QueryInterface<IMapObject>(FObjLinkTable))
    if (Ref<IXmlDocument> doc = m->SaveToXMLDoc()) xml = doc->Text();
  Cfg->WriteString(s, "ObjLinkTable", xml);
  Cfg->WriteInteger(s, "GrfLevelNumber", FGrfLevel.Number);
  Cfg->WriteString(s, "GrfLevelName", FGrfLevel.Name);
  Cfg->WriteBool(s, "ImportDb", FImportDb);
  Cfg->WriteBool(s, "CopyObjDef", FCopyObjDef);
  Cfg->WriteInteger(s, "CoordType", FCoordType);
  Cfg->WriteInteger(s, "UnitOfMeasureType", FUoM);
  for (std::size_t i = 0; i < FGrfAttrObjects.size(); ++i)
    if (const Ref<IGrfObject>& t = FGrfAttrObjects[i])
      for (const TGrfAttr& a : t->GetAttributes())
        Cfg->WriteString(s, std::to_string(i) + "\\" + std::string(GrfAttrDefs[a.Kind].Name), AttrValueText(a.Value));
  Cfg->WriteString(s, "DestTableName", FDestTableName);
  Cfg->WriteBool(s, "ClearDestFile", FClearDestFile);
}

// ---- the run ------------------------------------------------------------------------------------

bool TImportShpToRefController::OpenSourceDb() {
  const Ref<IjivManager> jiv = TablesJIV();
  FBDESessionName = DbfSessionName();
  if (!jiv || FBDESessionName.empty()) {
    MessageError("BDE session create error!<BR>Message: %s", {jiv ? jiv->LastErrorStr() : std::string()});
    return false;
  }
  const std::filesystem::path p(FSourceFileName);
  const std::string folder = p.parent_path().string();
  const std::string dbfName = p.stem().string() + ".dbf";
  // The source table is only read: opened as it is, never restructured.
  Ref<IjivTable> t = jiv->TableOpen(FBDESessionName, folder, p.stem().string(), "");
  if (!t) {
    MessageError(OpenText("databázový soubor", folder, dbfName, jiv->LastErrorStr()));
    return false;
  }
  FSourceFields.clear();
  FSourceRows.clear();
  const TjivFields fields = t->GetFields();
  for (const TjivField& f : fields) FSourceFields.push_back(f.Name);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(t->GetRecordSize(), 0)), 0);
  t->First();
  if (t->GetRecordCount() > 0) {
    do {
      if (!t->RecordRead(rec.data(), true)) break;
      std::vector<TjivValue> row;
      row.reserve(fields.size());
      for (int i = 0; i < static_cast<int>(fields.size()); ++i) row.push_back(t->GetValue(rec.data(), i));
      FSourceRows.push_back(std::move(row));
      t->RecordNull(rec.data());
    } while (t->Next());
  }
  FSourceDbTable = fields;
  t->Close();
  return true;
}

bool TImportShpToRefController::OpenDestDb() {
  TJivError e;
  TjivFields fields;
  for (const TjivField& f : FSourceDbTable)
    // The standard fields are the destination's own.
    if (!SameText(f.Name, "Kind") && !SameText(f.Name, "Level") && !SameText(f.Name, "Specif") &&
        !SameText(f.Name, "Number") && !SameText(f.Name, "Gid"))
      fields.push_back(f);
  FDestDbFile = TShpDbFile::Open(DestSessionName(), FDestDatabaseName, DestDbTableName(), fields, true, true, e, cpLatin2);
  if (!FDestDbFile) {
    MessageError(OpenText("databázový soubor", FDestDatabaseName, DestDbTableName(), JivErrorText(e)));
    return false;
  }
  return true;
}

void TImportShpToRefController::WriteLevels() {
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(FDestFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  if (!levels) {
    auto l = MakeRef<TObjLevels>();
    l->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels = l;
  }
  if (levels->GetLevelExists(FGrfLevel.Number))
    levels->SetLevelName(FGrfLevel.Number, FGrfLevel.Name);
  else
    levels->AddLevel(FGrfLevel.Number, FGrfLevel.Name);
  const Ref<IMapObject> m = QueryInterface<IMapObject>(levels);
  m->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(m, true)) MessageError(WriteText("Grafické vrstvy", FDestDatabaseName, FDestTableName));
}

void TImportShpToRefController::WritePalette() {
  auto p = MakeRef<TObjPalette>();
  p->LoadDefault();
  p->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(p, true)) MessageError(WriteText("Paleta barev", FDestDatabaseName, FDestTableName));
}

void TImportShpToRefController::WriteDefLinks() {
  std::string log;
  Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(TGrfIdt::Make(133, 0, 0, 0), log));
  if (!links) links = MakeRef<tObjLinkTable>();
  const int n = FObjLinkTable ? FObjLinkTable->LinkCount() : 0;
  for (int i = 0; i < n; ++i) {
    TLinkRow row = FObjLinkTable->GetLinks(i);
    // A link without its database names the database of the file that holds the table.
    const std::string db = row.Table.DatabaseName.empty() ? FDestDatabaseName : row.Table.DatabaseName;
    if (links->LinkExists(row.Name))
      links->LinkUpdate(row.Name, db, row.Table.Password, row.Table.TableName);
    else
      links->LinkAdd(row.Name, db, row.Table.Password, row.Table.TableName);
  }
  const Ref<IMapObject> m = QueryInterface<IMapObject>(links);
  m->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(m, true))
    MessageError(WriteText("Tabulka připojených souborů", FDestDatabaseName, FDestTableName));
}

void TImportShpToRefController::WriteExtDbLink() {
  std::string log;
  Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(FDestFile->ObjectRead(TGrfIdt::Make(137, 0, 0, 0), log));
  if (!links) links = MakeRef<TObjLinkDbTable>();
  const std::string name = DestDbTableName();
  // No database and no password: the table lies in the reference file's own database.
  if (links->LinkExists(name))
    links->LinkUpdate(name, "", "", name);
  else
    links->LinkAdd(name, "", "", name);
  const Ref<IMapObject> m = QueryInterface<IMapObject>(links);
  m->SetLayerType(ltRef);
  if (!FDestFile->ObjectWrite(m, true))
    throw EMsg(RefShpWriteFormat, {std::string("Tabulka externích databází"), FDestDatabaseName, FDestTableName});
}

void TImportShpToRefController::Import() {
  FDestCount = 0;
  FRecord = 0;
  FSourceRow = 0;
  FResultText.clear();
  // The files of a run are released whatever ends it.
  struct TRelease {
    TImportShpToRefController& C;
    ~TRelease() {
      if (C.FSourceFile) C.FSourceFile->Close();
      C.FSourceFile = nullptr;
      C.FSourceDbFile = nullptr;
      if (C.FDestDbFile) C.FDestDbFile->Close();
      C.FDestDbFile = nullptr;
      C.FSourceRows.clear();
      // The next run's destination may be another table at the same address.
      C.FDbPlan = TDbPlan{};
      C.FDbRec.clear();
    }
  } release{*this};

  std::string error;
  FSourceFile = OpenSource(error);
  if (!FSourceFile) {
    MessageError(error);
    return;
  }
  if (FImportDb && !OpenSourceDb()) return;
  // The run's writes are one step of the change archive, closed whatever ends the run.
  struct TArchiveStep {
    Ref<IArchiveMgr> A;
    ~TArchiveStep() { End(); }
    void End() {
      if (A) A->MemoryEnd();
      A = nullptr;
    }
  } step{TablesArchive()};
  if (step.A) step.A->MemoryBegin(RefShpImportCaption, FDestDatabaseName);
  try {
    if (!DestFile()) return;
  } catch (const EMsg& x) {
    MessageError(x.what());
    return;
  }
  if (FImportDb && !OpenDestDb()) return;
  // The file and its rows are written in transactions of some objects each, which the run owns
  // unless the caller holds one open; what was written stays whatever ends the run.
  {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> session = jiv ? jiv->SessionOpen(DestSessionName()) : nullptr;
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(FDestDatabaseName) : nullptr;
    FChunkDb = db && !db->TransactionInProgress() ? db : nullptr;
    FInChunk = 0;
  }
  struct TChunks {
    TImportShpToRefController& C;
    ~TChunks() {
      try {
        C.ChunkEnd();
      } catch (...) {
      }
      C.FChunkDb = nullptr;
    }
  } chunks{*this};
  if (FClearDestFile && !FDestFile->DeleteObjects())
    MessageError(Format("<B>Záznamy se nepodařilo odstranit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                        FDestDatabaseName, FDestTableName));
  WriteLevels();
  WritePalette();
  if (!FCopyObjDef) WriteDefLinks();
  if (FImportDb) WriteExtDbLink();

  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  FDestUser = admin ? admin->ActiveUser() : 0;
  const Ref<IAsc> asc = TablesASC();
  FDestTime = asc ? asc->ServerTime() : Now();

  for (std::size_t i = 0; i < FGrfAttrObjects.size(); ++i)
    FRunAttrs[i] = FGrfAttrObjects[i] ? FGrfAttrObjects[i]->GetAttributes() : TGrfAttrs{};
  FNextNumber.fill(0);

  const TReadResult r = FSourceFile->ReadElements(
      [this](const Ref<IShpElement>& E, void*, bool& Abort, std::string&) { ImportElement(E, Abort); }, nullptr,
      pmProgress, "Průběh operace");
  if (!ChunkEnd())
    MessageError(Format("<B>Záznamy se nepodařilo uložit!</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                        FDestDatabaseName, FDestTableName));
  // The destination writes its summary as it closes. The layer's reading handle takes the stored
  // summary when it first reads and keeps it for minutes: told of the file while the run still
  // held it, the layer would draw none of the new objects (the map is repainted under the
  // run's boxes).
  CloseAndNil(FDestFile);
  step.End();
  FResultText = FinishRefImport(r, FDestCount, FLayerSite, FDestTableName, FDestPassword);
}

std::string FinishRefImport(TReadResult Result, int Count, const TShpRefLayerSite& Site, const std::string& Table,
                            const std::string& Password) {
  const std::string text = ImportResultText(Result, Count);
  if (Result == lrOK || Result == lrAbort)
    MessageInfo(text);
  else
    MessageError(text);
  if (!Site.FileExists) return text;
  if (Site.FileExists(Table)) {
    if (Site.FileUpdate) Site.FileUpdate(Table);
  } else if (MapMsgConfirm(ShpRefAttachKey, ShpRefAttachQuestion, false)) {
    if (Site.FileAdd) Site.FileAdd(Table, Password);
  }
  return text;
}

void TImportShpToRefController::ImportElement(const Ref<IShpElement>& Element, bool& Abort) {
  ++FRecord;
  // A null shape takes its row and gives no object.
  if (!Element || Element->ShpKind() == 0) {
    NextSourceRow();
    return;
  }
  Ref<IGrfObject> obj;
  try {
    obj = Element->SaveToGrf();
  } catch (const std::exception&) {
    obj = nullptr;
  }
  if (!obj) {
    ProgressWarning(Format(RefShpBadShapeFormat, Element->Number(), FSourceFileName));
    NextSourceRow();
    return;
  }
  obj->SetLayerType(ltRef);
  obj->SetTable(TJivFullName::Make(FDestDatabaseName, FDestTableName, FDestPassword));
  obj->SetLevel(FGrfLevel.Number);
  obj->SetSpecif(0);
  obj->SetNumber(NextNumber(obj->Kind()));
  obj->SetTableExtDbCount(0);
  obj->SetCreationTime(FDestTime);
  obj->SetUpdateTime(FDestTime);
  obj->SetCreationUser(FDestUser);
  obj->SetUpdateUser(FDestUser);
  const TGrfKind kind = obj->Kind();
  const int index = kind == 1 ? 0 : kind == 2 ? 1 : 2;
  if (FGrfAttrObjects[static_cast<std::size_t>(index)]) obj->SetAttributes(FRunAttrs[static_cast<std::size_t>(index)]);
  if (FCopyObjDef)
    if (const Ref<IObjDefsUser> defs = QueryInterface<IObjDefsUser>(obj))
      defs->ChangeDefs(nullptr, Abort, [this](TGrfKind DefKind, std::string& Link, std::int32_t& DefNumber, void*,
                                              bool& A) { CopyObjectDef(DefKind, Link, DefNumber, A); });
  obj->SetTableExtDbCount(0);
  ChunkBegin();
  // A number counted on that another client took meanwhile is found anew, as the run's first;
  // a free one is inserted without asking the file a second time.
  const bool numberFree = !FDestFile->ObjectExists(obj->Idt());
  if (!numberFree) {
    FNextNumber[kind] = 0;
    obj->SetNumber(NextNumber(kind));
  }
  if (FImportDb) CopyDbRecord(obj);
  if (numberFree ? FDestFile->ObjectInsert(obj, true) : FDestFile->ObjectWrite(obj, true))
    ++FDestCount;
  else
    ProgressError(WriteText(GrfIdtText(obj->Idt()), FDestFile->FetchDatabaseName(), FDestFile->FetchTableName()));
  if (++FInChunk >= FChunkSize) ChunkEnd();
}

std::int32_t TImportShpToRefController::NextNumber(TGrfKind Kind) {
  std::int32_t& next = FNextNumber[Kind];
  if (next <= 0) next = FDestFile->FreeIdtNumber(TGrfIdt::Make(Kind, FGrfLevel.Number, 0, 0));
  if (next <= 0) return next;
  const std::int32_t n = next;
  // Past the last number the file is asked again.
  next = n < std::numeric_limits<std::int32_t>::max() ? n + 1 : 0;
  return n;
}

bool TImportShpToRefController::ChunkBegin() {
  if (!FChunkDb || FChunkDb->TransactionInProgress()) return true;
  FInChunk = 0;
  // Without a transaction each object is written and committed on its own, as before.
  return FChunkDb->TransactionStart(false);
}

bool TImportShpToRefController::ChunkEnd() {
  FInChunk = 0;
  if (!FChunkDb || !FChunkDb->TransactionInProgress()) return true;
  if (FChunkDb->TransactionCommit()) return true;
  WriteLogFmt(mtErr, "TImportShpToRefController: %s [%s]", FChunkDb->LastErrorStr(), FDestTableName);
  try {
    FChunkDb->TransactionRollback();
  } catch (...) {
  }
  return false;
}

void TImportShpToRefController::CopyObjectDef(TGrfKind DefKind, std::string& Link, std::int32_t& DefNumber,
                                              bool& Abort) {
  (void)Abort;
  if (Link.empty() || !FObjLinkTable) return;
  const int i = FObjLinkTable->LinkIndex(Link);
  if (i < 0) return;
  const TJivFullName t = FObjLinkTable->GetLinks(i).Table;
  const std::string db = t.DatabaseName.empty() ? FDestDatabaseName : t.DatabaseName;
  TJivError e;
  Ref<IGrfFile> defs = TGrfFile::PublicOpen(ltRef, db, t.TableName, t.Password, e);
  if (!defs) {
    ProgressError(OpenText("definiční soubor", db, t.TableName, JivErrorText(e)));
    return;
  }
  const TGrfIdt idt = TGrfIdt::Make(DefKind, 0, 0, DefNumber);
  std::string log;
  Ref<IMapObject> def = defs->ObjectRead(idt, log);
  if (!def) {
    ProgressWarning(Format(RefShpReadFormat, GrfIdtText(idt), db, t.TableName));
    return;
  }
  def->SetLayerType(ltRef);
  if (FDestFile->ObjectWrite(def, true))
    Link.clear();
  else
    ProgressError(WriteText(GrfIdtText(idt), FDestDatabaseName, FDestTableName));
}

void TImportShpToRefController::MakeDbPlan(IjivDataSource& Ds) {
  FDbPlan = TDbPlan{};
  FDbPlan.Source = &Ds;
  for (std::size_t i = 0; i < FSourceFields.size(); ++i) {
    const std::string name = StrToAsciiName(FSourceFields[i]);
    // The identity fields are the object's, set for each row.
    if (SameText(name, "Kind") || SameText(name, "Level") || SameText(name, "Specif") || SameText(name, "Number") ||
        SameText(name, "Gid"))
      continue;
    const int to = Ds.FieldIndex(name);
    if (to >= 0) FDbPlan.Fields.emplace_back(i, to);
  }
  FDbPlan.Kind = Ds.FieldIndex("Kind");
  FDbPlan.Level = Ds.FieldIndex("Level");
  FDbPlan.Specif = Ds.FieldIndex("Specif");
  FDbPlan.Number = Ds.FieldIndex("Number");
  FDbPlan.Gid = Ds.FieldIndex("Gid");
  FDbRec.assign(static_cast<std::size_t>(std::max(Ds.GetRecordSize(), 0)), 0);
}

void TImportShpToRefController::CopyDbRecord(const Ref<IGrfObject>& Obj) {
  if (FSourceRow >= FSourceRows.size() || !FDestDbFile) return;
  const std::vector<TjivValue>& src = FSourceRows[FSourceRow];
  const Ref<IjivDataSource> ds = FDestDbFile->FetchDataSource();
  if (!ds) {
    NextSourceRow();
    return;
  }
  if (FDbPlan.Source != ds.get()) MakeDbPlan(*ds);
  void* rec = FDbRec.data();
  ds->RecordNull(rec);
  for (const auto& [from, to] : FDbPlan.Fields)
    if (from < src.size()) ds->SetValue(rec, to, src[from]);
  const TGrfIdt idt = Obj->Idt();
  const auto set = [&](int Field, const TjivValue& V) {
    if (Field >= 0) ds->SetValue(rec, Field, V);
  };
  set(FDbPlan.Kind, TjivValue(TVariant(int(idt.Kind))));
  set(FDbPlan.Level, TjivValue(TVariant(int(idt.Level))));
  set(FDbPlan.Specif, TjivValue(TVariant(idt.Specif)));
  set(FDbPlan.Number, TjivValue(TVariant(idt.Number)));
  set(FDbPlan.Gid, TjivValue(TVariant(std::to_string(Obj->Gid()))));
  if (FDestDbFile->RecordWrite(rec))
    Obj->TableExtDbAdd(DestDbTableName());
  else
    ProgressError(WriteText(GrfIdtText(idt), FDestDatabaseName, DestDbTableName()));
  ds->RecordNull(rec);
  NextSourceRow();
}

}  // namespace korvi
