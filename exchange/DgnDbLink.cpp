#include "exchange/DgnDbLink.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "exchange/R_DbfSession.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::string DbLinkUpper(std::string S) {
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

std::string DbLinkWithoutDbf(const std::string& Name) {
  return Name.size() > 4 && DbLinkUpper(Name.substr(Name.size() - 4)) == ".DBF" ? Name.substr(0, Name.size() - 4) : Name;
}

// The field types the dBase back end stores; a field of another type is left out of a level
// table (it would refuse the whole table).
bool DbLinkStorable(const TjivField& F) {
  switch (F.DataType) {
    case jivBoolean: case jivByte: case jivWord16: case jivInt8: case jivInt16: case jivInt32: case jivWord32:
    case jivInt64: case jivSingle: case jivDouble: case jivExtended: case jivDate: case jivTime: case jivDateTime:
      return true;
    case jivUniString: case jivAnsiString:
      return F.DataSize >= 1 && F.DataSize <= 254;
    default:
      return false;
  }
}

std::string DbLinkProgramStem() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvi") : exe.stem().string();
}

}  // namespace

std::string DgnDbSessionName() { return DbfSessionName(); }

bool DgnPlainTableName(const std::string& Name) {
  const std::string n = DbLinkWithoutDbf(Name);
  if (n.empty() || n.size() > 32 || n.front() == '-') return false;
  return std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

TjivFields TDgnDbLink::CatalogFields() {
  return MakeJivFields({TjivField::Make("TABLENAME", "", jivAnsiString, 32, fmData, ""),
                        TjivField::Make("ENTITYNUM", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("SCREENFORM", "", jivAnsiString, 64, fmData, ""),
                        TjivField::Make("REPORTTABL", "", jivAnsiString, 64, fmData, ""),
                        TjivField::Make("SQLREVIEW", "", jivAnsiString, 240, fmData, ""),
                        TjivField::Make("FENCEFILTE", "", jivAnsiString, 240, fmData, ""),
                        TjivField::Make("DASTABLE", "", jivAnsiString, 32, fmData, ""),
                        TjivField::Make("FORMTABLE", "", jivAnsiString, 64, fmData, "")});
}

TjivFields TDgnDbLink::LevelTableFields() {
  return MakeJivFields({TjivField::Make("MSLINK", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("MAPID", "", jivWord32, 0, fmData, ""),
                        TjivField::Make("GID", "", jivAnsiString, 20, fmData, ""),
                        TjivField::Make("KINDID", "", jivByte, 0, fmData, ""),
                        TjivField::Make("LEVELID", "", jivWord16, 0, fmData, ""),
                        TjivField::Make("SPECID", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("CISID", "", jivWord32, 0, fmData, "")});
}

TDgnDbLink::~TDgnDbLink() { Close(); }

void TDgnDbLink::Warn(const std::string& Text) {
  if (OnWarning) OnWarning(Text);
}

void TDgnDbLink::Close() {
  for (Ref<IjivTable>* t : {&FTable, &FCatalog})
    if (*t) {
      try {
        (*t)->Close();
      } catch (...) {
      }
      *t = nullptr;
    }
}

bool TDgnDbLink::Start(const std::string& Folder, std::string& ErrMsg) {
  ErrMsg.clear();
  Close();
  FTables.clear();
  FEntities.clear();
  FIdEntity = 0;
  FSession = DgnDbSessionName();
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv && !FSession.empty() ? jiv->SessionOpen(FSession) : nullptr;
  if (!session) {
    ErrMsg = Format("Chyba inicializace JIV-%s (%s)!", "BDE", jiv ? jiv->LastErrorStr() : std::string());
    return false;
  }
  // The database of this export: an alias of the design file's folder, made anew (dropping an
  // alias only forgets it; the files of an earlier export stay until their tables are made again).
  FFolder = "TMP_" + DbLinkProgramStem();
  if (session->DatabaseExists(FFolder) && !session->DatabaseDelete(FFolder)) {
    ErrMsg = "Chyba založení MSCatlog !";
    return false;
  }
  if (!session->DatabaseCreate(FFolder, {TVariant(Folder)})) {
    ErrMsg = "Chyba založení MSCatlog !";
    return false;
  }
  const Ref<IjivDatabase> db = session->DatabaseOpen(FFolder);
  TjivTableInfo info;
  info.FileType = ftExternalDatabase;
  info.Version.Make(1, 0);
  if (!db || !db->TableCreate(DgnCatalogName, "", CatalogFields(), TjivIndices{}, info, true, "")) {
    ErrMsg = "Chyba založení MSCatlog !";
    return false;
  }
  FCatalog = jiv->TableOpen(FSession, FFolder, DgnCatalogName, "");
  if (!FCatalog) ErrMsg = "Chyba založení MSCatlog !";
  return static_cast<bool>(FCatalog);
}

bool TDgnDbLink::CreateTable(const Ref<IGrfObject>& Obj, const std::string& Name) {
  if (FTable) {
    FTable->Close();
    FTable = nullptr;
  }
  FTableName.clear();
  TjivFields fields = LevelTableFields();
  TjivFields app;
  if (AddStructTbl) AddStructTbl(app, Obj->Kind(), Obj->Level(), Name);
  for (const TjivField& f : app) {
    if (!DbLinkStorable(f)) continue;
    const bool twice = std::any_of(fields.begin(), fields.end(), [&](const TjivField& x) { return SameText(x.Name, f.Name); });
    if (!twice && !f.Name.empty() && f.Name.size() <= 10) fields.push_back(f);
  }
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivSession> session = jiv ? jiv->SessionOpen(FSession) : nullptr;
  const Ref<IjivDatabase> db = session ? session->DatabaseOpen(FFolder) : nullptr;
  TjivTableInfo info;
  info.FileType = ftExternalDatabase;
  info.Version.Make(1, 0);
  const std::string table = DbLinkWithoutDbf(Name);
  if (!db || !db->TableCreate(table, "", fields, TjivIndices{}, info, true, "")) {
    Warn(Format("Tabulku %s se nepodařilo založit: %s", Name, db ? db->LastErrorStr() : std::string()));
    return false;
  }
  FTable = jiv->TableOpen(FSession, FFolder, table, "");
  return static_cast<bool>(FTable);
}

bool TDgnDbLink::PrepareTable(const Ref<IGrfObject>& Obj) {
  if (!FCatalog || !GetTblName) return false;
  std::string name = GetTblName(Obj->Kind(), Obj->Level(), MSCatlog);
  if (name.empty()) return false;
  if (!DgnPlainTableName(name)) {
    Warn(Format("Název tabulky %s není platný: objekty vrstvy %d se zapíší bez propojení na data", name,
                static_cast<int>(Obj->Level())));
    return false;
  }
  const std::string key = DbLinkUpper(DbLinkWithoutDbf(name));
  if (FTable && FTableName == key) return true;
  if (FTables.count(key)) {
    // A table of this export met again: opened, not made anew.
    if (FTable) {
      FTable->Close();
      FTable = nullptr;
    }
    const Ref<IjivManager> jiv = TablesJIV();
    FTable = jiv ? jiv->TableOpen(FSession, FFolder, DbLinkWithoutDbf(name), "") : nullptr;
    if (FTable) {
      FTableName = key;
      return true;
    }
  }
  if (!CreateTable(Obj, name)) return false;
  FTableName = key;
  if (!FTables.count(key)) {
    FTables[key] = 0;
    AddCatalogRow(DbLinkWithoutDbf(name), EntityNum ? EntityNum(Obj, MSCatlog) : 0);
  }
  return true;
}

void TDgnDbLink::AddCatalogRow(const std::string& TableName, std::uint16_t EntityNumber) {
  if (MakeIdxFile && !FEntities.insert(EntityNumber).second) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(FCatalog->GetRecordSize(), 0)), 0);
  FCatalog->RecordNull(rec.data());
  FCatalog->SetValue(rec.data(), "TABLENAME", TjivValue(TVariant(TableName)));
  FCatalog->SetValue(rec.data(), "ENTITYNUM", TjivValue(TVariant(static_cast<int>(EntityNumber))));
  if (!FCatalog->RecordAdd(rec.data())) Warn(Format("Řádek katalogu %s se nepodařilo zapsat", TableName));
  FCatalog->RecordNull(rec.data());
}

bool TDgnDbLink::Link(const Ref<IGrfObject>& Obj, tDbLinkParam& Link) {
  // Objects on level 0 belong to no table: they get no linkage at all.
  if (!Obj || Obj->Level() == 0 || !PrepareTable(Obj)) return false;
  Link = {};
  Link.MsTypEntit = 4;
  Link.MsFeature = 0;
  Link.EntNum = EntityNum ? EntityNum(Obj, MSCatlog) : 0;
  const auto it = FTables.find(FTableName);
  Link.MsLink = it != FTables.end() ? ++it->second : ++FIdEntity;
  return true;
}

bool TDgnDbLink::AddRow(const Ref<IGrfObject>& Obj, const tDbLinkParam& Link, std::string& Error) {
  Error.clear();
  if (!FTable || !Obj || Obj->Level() == 0) return true;
  const Ref<IjivDataSource> ds = FTable;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(ds->GetRecordSize(), 0)), 0);
  ds->RecordNull(rec.data());
  bool ok = false;
  try {
    const TGrfIdt idt = Obj->Idt();
    ds->SetValue(rec.data(), "MSLINK", TjivValue(TVariant(static_cast<std::int64_t>(Link.MsLink))));
    ds->SetValue(rec.data(), "MAPID", TjivValue(TVariant(0)));
    ds->SetValue(rec.data(), "GID", TjivValue(TVariant(std::to_string(Obj->Gid()))));
    ds->SetValue(rec.data(), "KINDID", TjivValue(TVariant(static_cast<int>(idt.Kind))));
    ds->SetValue(rec.data(), "LEVELID", TjivValue(TVariant(static_cast<int>(idt.Level))));
    ds->SetValue(rec.data(), "SPECID", TjivValue(TVariant(idt.Specif)));
    ds->SetValue(rec.data(), "CISID", TjivValue(TVariant(static_cast<std::int64_t>(static_cast<std::uint32_t>(idt.Number)))));
    if (AddDbData) AddDbData(ds, Obj, rec.data());
    ok = FTable->RecordAdd(rec.data());
    if (!ok) Error = FTable->LastErrorStr();
  } catch (const std::exception& e) {
    Error = e.what();
  }
  ds->RecordNull(rec.data());
  return ok;
}

}  // namespace korvi
