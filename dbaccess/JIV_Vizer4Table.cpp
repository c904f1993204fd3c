// The engine back end's table: opening with creation, version tests and restructuring, the
// reconciliation of the caller's definitions with the stored schema, the identity, storage
// parameters, side streams, locks and the other table-level operations.

#include <algorithm>

#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4Engine.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "rtl/CastByClass.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The engine's field type of a layer type, for comparing a definition with a stored field.
bool SameEngineType(TjivFieldType A, TjivFieldType B) {
  TnxFieldType ta, tb;
  std::int32_t u = 0;
  const bool ka = VizerEngineTypeOf(TjivField::Make("", "", A, 0, fmData, ""), ta, u);
  const bool kb = VizerEngineTypeOf(TjivField::Make("", "", B, 0, fmData, ""), tb, u);
  return ka && kb && ta == tb;
}

std::string ReadStreamText(TnxMemoryStream& S) {
  std::string text(static_cast<std::size_t>(S.Size()), '\0');
  S.SetPosition(0);
  if (!text.empty()) S.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  return text;
}

bool IsReservedStream(const std::string& Name) { return SameText(Name, "DICT") || SameText(Name, "INFO"); }

}  // namespace

TjivVizerTable::TjivVizerTable(const Ref<IjivDatabase>& Database, const std::string& Name,
                               const std::string& Password, const TjivFields& Fields,
                               const TjivIndices& Indices, const TjivTableInfo& TableInfo,
                               TjivTableOpenOptions OpenOptions, const TjivStoredProcedure& StoredProc,
                               const TjivBeforeRestructureProcedure& BeforeRestructure)
    : TjivTable(Database, Name, Password, StoredProc) {
  try {
    OpenTable(Fields, Indices, TableInfo, OpenOptions, BeforeRestructure);
  } catch (...) {
    // A failed open leaves nothing behind: the cursor goes, and a temporary table is deleted and
    // taken off the list when it can be.
    if (FCursor) TnxAbstractServerObject::Free(FCursor);
    FCursor = nullptr;
    if (FStateOptions.Contains(soTemporary) && VizerDb() && VizerDb()->TableDelete(FName))
      RemoveTempTable(VizerDb()->VizerSession()->GetName(), VizerDb()->GetName(), FName, TempListDurable());
    throw;
  }
}

TjivVizerTable::~TjivVizerTable() {
  TjivVizerTable::Close();
  if (FStateOptions.Contains(soTemporary) && VizerDb()) {
    if (VizerDb()->TableDelete(FName))
      RemoveTempTable(VizerDb()->VizerSession()->GetName(), VizerDb()->GetName(), FName, TempListDurable());
  }
}

bool TjivVizerTable::TempListDurable() const {
  // An in-memory table of the engine in this process goes with the machine's crash as its list
  // item would: that item needs no sync. A server's in-memory table outlives this machine.
  return !FStateOptions.Contains(soInMemory) || Remote();
}

// By its class: a cast through the database's interfaces cost some 330 instructions, once or
// twice in every record's add.
TjivVizerDatabase* TjivVizerTable::VizerDb() const { return CastByClass<TjivVizerDatabase>(FDatabase.get()); }

bool TjivVizerTable::Remote() const {
  return !dynamic_cast<TnxServerEngine*>(VizerDb()->VizerSession()->GetServerEngine());
}

void TjivVizerTable::Close() {
  TjivTable::Close();
  if (FCursor) TnxAbstractServerObject::Free(FCursor);
  FCursor = nullptr;
  FDict = nullptr;
  FPlan = nullptr;
  DropKeptBounds(false);
}

void TjivVizerTable::NeedCursor() const {
  if (!FCursor) throw EjivException(jivTblUnknown, 0, "tabulka je zavřená");
}

bool TjivVizerTable::NoRecord(TnxErrorCode Code) {
  FLastError = TJivError::Make(jivTblNoRecord, static_cast<std::int32_t>(Code), nxErrorCodeToText(Code));
  return OperationResult();
}

bool TjivVizerTable::Caught(const std::exception_ptr& E) {
  NoteCaught(E);
  return OperationResult();
}

void TjivVizerTable::NoteCaught(const std::exception_ptr& E) {
  try {
    std::rethrow_exception(E);
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (const EnxBaseException& e) {
    FLastError = TJivError::Make(jivError, static_cast<std::int32_t>(e.ErrorCode()), e.what());
  } catch (const std::exception& e) {
    FLastError = TJivError::Make(jivError, 0, e.what());
  } catch (...) {
    FLastError = jivError;
  }
}

TnxErrorCode TjivVizerTable::OpenEngineCursor() {
  return VizerDb()->OpenCursor(FCursor, FName, FOpenPassword, FReadOnly, FExclusive, 10000);
}

void TjivVizerTable::OpenTable(const TjivFields& Fields, const TjivIndices& Indices,
                               const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                               const TjivBeforeRestructureProcedure& BeforeRestructure) {
  if (!VizerDb()) throw EjivException(jivDbUnknown, 0, FName);
  FOpenPassword = FPassword;
  FReadOnly = OpenOptions.Contains(ooReadOnly);
  FExclusive = OpenOptions.Contains(ooExclusive);
  if (FReadOnly) FStateOptions.Include(soReadOnly);
  if (FExclusive) FStateOptions.Include(soExclusive);
  if (FName.empty()) throw EjivException(jivTblInvalidName, 0, "");
  if (OpenOptions.Contains(ooInMemory)) FStateOptions.Include(soInMemory);
  if (OpenOptions.Contains(ooTemporary)) {
    FStateOptions.Include(soTemporary);
    AddTempTable(VizerDb()->VizerSession()->GetName(), VizerDb()->GetName(), FName, TempListDurable());
  }
  if (OpenOptions.Contains(ooInMemory)) {
    const std::size_t close = FName.find('>');
    if (FName.size() < 3 || FName.front() != '<' || close != FName.size() - 1)
      throw EjivException(jivTblInvalidName, 0, FName);
  }
  TnxErrorCode r = OpenEngineCursor();
  if (r == 10253) throw EjivException(jivTblOpened, static_cast<std::int32_t>(r), nxErrorCodeToText(r));
  if (r == 10024) {
    if (!OpenOptions.Contains(ooCanCreate) || Fields.empty())
      throw EjivException(jivTblUnknown, static_cast<std::int32_t>(r), nxErrorCodeToText(r));
    if (!VizerDb()->TableCreate(FName, FOpenPassword, Fields, Indices, TableInfo, false, ""))
      throw EjivException(jivTblCreate, VizerDb()->LastError().DbResult, VizerDb()->LastError().Info);
    FStateOptions.Include(soCreated);
    r = OpenEngineCursor();
  }
  VizerCheckResult(r);
  FDict = FCursor->Dictionary();
  FPlan = nullptr;
  ReadTableInfo();

  const TVersion stored = FTblInfo.Version;
  if (OpenOptions.Contains(ooTestType) && FTblInfo.FileType != TableInfo.FileType)
    throw EjivException(jivTblTestTypeFailed, 0, FName);
  if (OpenOptions.Contains(ooTestVersion) &&
      (stored > TableInfo.Version || stored.Major < TableInfo.Version.Major))
    throw EjivException(jivTblTestVersionProgramFailed, 0,
                        Format("%s: %d.%d", FName, int(stored.Major), int(stored.Minor)));
  if (OpenOptions.Contains(ooTestApp) && !AnsiSameText(FTblInfo.AppName, TableInfo.AppName))
    throw EjivException(jivTblTestAppFailed, 0, FName);
  FAuthenticVersion = stored;

  if (stored < TableInfo.Version && OpenOptions.Contains(ooCanRestructure)) {
    TnxAbstractServerObject::Free(FCursor);
    FCursor = nullptr;
    FDict = nullptr;
    FPlan = nullptr;
    DropKeptBounds(false);
    if (BeforeRestructure &&
        !BeforeRestructure(VizerDb()->VizerSession()->GetName(), VizerDb()->GetName(), FName, FPassword, stored))
      throw EjivException(jivTblTestVersionDataFailed, 0, FName);
    if (!RestructureOnOpen(Fields, Indices, TableInfo)) {
      const TJivError e = VizerDb()->LastError();
      throw EjivException(jivTblRestructureFailed, e.DbResult, e.Info.empty() ? FName : e.Info);
    }
    VizerCheckResult(OpenEngineCursor());
    FStateOptions.Include(soRestructured);
    FDict = FCursor->Dictionary();
    FPlan = nullptr;
    ReadTableInfo();
  }
  if (OpenOptions.Contains(ooTestVersion) && !(FTblInfo.Version == TableInfo.Version))
    throw EjivException(jivTblTestVersionDataFailed, 0, FName);
  if (!BuildAndCheckFieldInfo(Fields, OpenOptions.Contains(ooTestFields)))
    throw EjivException(jivTblTestStructureField, 0, FName);
  if (!BuildAndCheckIndexInfo(Indices, OpenOptions.Contains(ooTestIndices)))
    throw EjivException(jivTblTestStructureIndex, 0, FName);
  FTblInfo.RecordSize = GetRecordSize();
  if (OpenOptions.Contains(ooTestRecordSize) && GetRecordSize() != TableInfo.RecordSize)
    throw EjivException(jivTblTestRecSizeFailed, 0, Format("%d <> %d", GetRecordSize(), TableInfo.RecordSize));
  FRecBuf.assign(static_cast<std::size_t>(FDict->FieldsDescriptor()->RecordLength()) + 4, 0);
  FHasBlobs = HasBlobFields();
  FHasCalcFld = HasCalculatedFields();
  const std::int32_t def = FDict->IndicesDescriptor() ? FDict->IndicesDescriptor()->DefaultIndex() : 0;
  // The default index is one of the table's own unless it is the engine's order of insertion,
  // the first index of a table that has it; a table kept in memory may go without it, and then
  // its first index is a key of fields.
  const TnxIndexDescriptor* defIndex =
      FDict->IndicesDescriptor() && def >= 0 && def < FDict->IndicesDescriptor()->IndexCount()
          ? FDict->IndicesDescriptor()->IndexDescriptor(def)
          : nullptr;
  if (FCursor->SwitchToIndex("", def, false) == 0 && defIndex &&
      (def > 0 || dynamic_cast<const TnxCompKeyDescriptor*>(defIndex->KeyDescriptor())))
    FActiveIndex = defIndex->Name();
  else
    FActiveIndex.clear();
  FCursor->FilterSetTimeout(60000);
  FCursor->PutTimeout(60000);
}

void TjivVizerTable::ReadTableInfo() {
  FTblInfo = EmptyJivTableInfo;
  TnxMemoryStream ms;
  if (FCursor->TableStreamRead("INFO", ms) == 0) JivTextToTableInfo(ReadStreamText(ms), FTblInfo);
  FTblInfo.RecordSize = GetRecordSize();
}

void TjivVizerTable::WriteTableInfo() {
  NeedCursor();
  const std::string text = JivTableInfoToText(FTblInfo);
  TnxMemoryStream ms;
  ms.Write(text.data(), static_cast<std::int64_t>(text.size()));
  ms.SetPosition(0);
  VizerCheckResult(FCursor->TableStreamWrite("INFO", ms));
}

bool TjivVizerTable::BuildAndCheckFieldInfo(const TjivFields& Fields, bool Strict) {
  try {
    TjivFieldsInfo list = VizerFieldInfos(FDict);
    for (auto& f : list) f.Def.Caption = f.Def.Caption;  // the engine's description
    std::size_t k = 0;
    for (const TjivField& def : Fields) {
      auto same = [&](const TjivFieldInfo& f) { return AnsiSameText(f.Def.Name, def.Name); };
      auto it = std::find_if(list.begin(), list.end(), same);
      if (def.Mode == fmCalculated) {
        if (it != list.end()) return false;
        TjivFieldInfo c;
        c.Def = def;
        c.PhyIndex = c.LogIndex = c.PhyOffset = -1;
        c.PhySize = c.LogSize = 0;
        c.Ignore = true;
        c.XmlName = JivXmlName(def.Name);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(k, list.size())), c);
        ++k;
        continue;
      }
      // Positions before k hold the definitions already placed.
      it = std::find_if(list.begin() + static_cast<std::ptrdiff_t>(k), list.end(), same);
      bool match = it != list.end() && !it->Ignore && SameEngineType(it->Def.DataType, def.DataType);
      if (match && (def.DataType == jivByteArray || def.DataType == jivUniString || def.DataType == jivAnsiString))
        match = it->Def.DataSize == def.DataSize;
      if (!match) {
        if (Strict) {
          WriteLogFmt(mtWrn, "TjivVizerTable.BuildAndCheckFieldInfo: error on user-def field [%s]", def.Name);
          return false;
        }
        continue;
      }
      TjivFieldInfo f = *it;
      const std::string xml = f.XmlName;
      f.Def = def;
      f.XmlName = xml;
      f.LogSize = def.DataType == jivByteArray ? f.PhySize : JivTypeDataSize(def.DataType);
      list.erase(it);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), f);
      ++k;
    }
    int logIndex = 0, logOffset = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      TjivFieldInfo& f = list[i];
      f.Index = static_cast<int>(i);
      if (f.Def.Mode == fmData) {
        f.LogIndex = logIndex++;
        f.LogOffset = logOffset;
        logOffset += f.LogSize;
      } else {
        f.LogIndex = -1;
        f.LogOffset = -1;
      }
      if (f.Def.Name.empty()) {
        WriteLog(mtErr, "TjivVizerTable.BuildAndCheckFieldInfo: FFields[I].Def.Name = \"\"");
        return false;
      }
    }
    FFields = std::move(list);
    FPlan = nullptr;
    return true;
  } catch (...) {
    return false;
  }
}

bool TjivVizerTable::BuildAndCheckIndexInfo(const TjivIndices& Indices, bool Strict) {
  try {
    TjivIndicesInfo infos;
    TnxMainIndicesDescriptor* desc = FDict->IndicesDescriptor();
    TnxFieldsDescriptor* fields = FDict->FieldsDescriptor();
    for (std::int32_t i = 0; desc && i < desc->IndexCount(); ++i) {
      TnxIndexDescriptor* id = desc->IndexDescriptor(i);
      if (dynamic_cast<TnxRefKeyDescriptor*>(id->KeyDescriptor())) continue;
      auto* key = dynamic_cast<TnxCompKeyDescriptor*>(id->KeyDescriptor());
      if (!key) return false;
      TjivIndexInfo info;
      info.Def.Name = id->Name();
      info.Def.Caption = id->Desc();
      info.Def.Primary = desc->DefaultIndex() == i;
      info.Def.Unique = id->Dups() == idNone;
      bool seenText = false;
      for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
        TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(k);
        const std::string name = fields->FieldDescriptor(kf->FieldNumber())->Name();
        info.Def.Definition += (k ? ";" : "") + name;
        if (k == 0) info.Def.Descending = !kf->Ascend();
        if (auto* text = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf); text && !seenText) {
          seenText = true;
          info.Def.CaseSensitive = !text->IgnoreCase();
        }
        if (const TjivFieldInfo* f = FindFieldInfo(name)) info.Fields.push_back(*f);
      }
      infos.push_back(std::move(info));
    }
    if (Strict && infos.size() < Indices.size()) return false;
    for (const TjivIndex& def : Indices) {
      auto it = std::find_if(infos.begin(), infos.end(), [&](const TjivIndexInfo& x) {
        return AnsiSameText(x.Def.Name, def.Name) && AnsiSameText(x.Def.Definition, def.Definition) &&
               x.Def.Primary == def.Primary && x.Def.Unique == def.Unique &&
               x.Def.CaseSensitive == def.CaseSensitive && x.Def.Descending == def.Descending;
      });
      if (it != infos.end()) {
        it->Def.Caption = def.Caption;
      } else if (Strict) {
        WriteLogFmt(mtDbg, "TjivVizerTable.BuildAndCheckIndexInfo: error on index [%s]", def.Name);
        return false;
      }
    }
    FIndices = std::move(infos);
    return true;
  } catch (...) {
    return false;
  }
}

bool TjivVizerTable::RestructureOnOpen(const TjivFields& Fields, const TjivIndices& Indices,
                                       const TjivTableInfo& TableInfo) {
  TnxDataDictionary old;
  if (VizerDb()->GetEngineDatabase()->TableGetDictionary(FName, FOpenPassword, &old) != 0) return false;
  TStringList mapping;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    if (old.GetFieldFromName(f.Name) >= 0) {
      mapping.Add(f.Name + "=" + f.Name);
      continue;
    }
    for (const std::string& part : SplitString(f.OldName, ";")) {
      const std::string former = Trim(part);
      if (!former.empty() && old.GetFieldFromName(former) >= 0) {
        mapping.Add(f.Name + "=" + former);
        break;
      }
    }
  }
  return VizerDb()->TableRestructure(FName, FOpenPassword, Fields, Indices, TableInfo.Version,
                                     mapping.CommaText());
}

int TjivVizerTable::GetTimeout() { return FCursor ? static_cast<int>(FCursor->Timeout()) : 0; }

void TjivVizerTable::SetTimeout(int Value) {
  if (FCursor) FCursor->PutTimeout(static_cast<std::uint32_t>(std::max(0, Value)));
}

int TjivVizerTable::GetRecordCount() {
  if (!FCursor) return -1;
  std::uint32_t count = 0;
  if (FCursor->GetRecordCount(count, false) != 0) return -1;
  return static_cast<int>(count);
}

bool TjivVizerTable::TableChangeCount(std::uint64_t& Count) {
  Count = 0;
  if (!FCursor) return false;
  try {
    return FCursor->TableChangeCount(Count) == 0;
  } catch (...) {
    Count = 0;
    return false;
  }
}

void TjivVizerTable::SetActiveIndex(const std::string& Name) {
  // The same name as given before is the usual case of a file's look-up by its key: it needs no
  // comparison by the locale's rules.
  if (Name == FActiveIndex || AnsiSameText(Name, FActiveIndex)) return;
  NeedCursor();
  if (FCursor->SwitchToIndex(Name, 0, false) != 0)
    throw Exception(Format("TjivVizerTable.SetActiveIndex: No such index (%s)", Name));
  FActiveIndex = Name;
  FStatusPos.Adjusted = false;
  FActiveRange = false;  // a range belongs to the index it was set on
}

int TjivVizerTable::GetBookmarkSize() {
  if (!FCursor) return 0;
  std::int32_t id = 0;
  if (FCursor->GetIndexID(id) != 0) return 0;
  return static_cast<int>(FDict->tdGetBookmarkSize(id));
}

TjivTableInfo TjivVizerTable::GetTableInfo() {
  TjivTableInfo info = FTblInfo;
  info.RecordSize = GetRecordSize();
  return info;
}

bool TjivVizerTable::SetTableInfo(const TjivTableInfo& Info) {
  FLastError = EmptyJivError;
  try {
    FTblInfo.FileType = Info.FileType;
    FTblInfo.Version = Info.Version;
    FTblInfo.Owner = Info.Owner;
    FTblInfo.AppName = Info.AppName;
    FTblInfo.Comment = Info.Comment;
    if (FTblInfo.Created == 0) FTblInfo.Created = Now();
    WriteTableInfo();
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

std::string TjivVizerTable::GetTableParams() {
  if (!FDict) return {};
  std::vector<std::string> items;
  const std::string engine = FDict->RecordDescriptor() ? FDict->RecordDescriptor()->RecordEngine() : std::string();
  if (AnsiUpperCase(engine).find("DEFAULT") == std::string::npos) items.push_back("record-engine=" + engine);
  const TnxFileDescriptor* file = FDict->FilesDescriptor()->FileDescriptor(0);
  int kb = 8;
  switch (file->BlockSize()) {
    case nxbs4k: kb = 4; break;
    case nxbs8k: kb = 8; break;
    case nxbs16k: kb = 16; break;
    case nxbs32k: kb = 32; break;
    case nxbs64k: kb = 64; break;
    default: kb = 8; break;
  }
  items.push_back(Format("block-size=%d", kb));
  items.push_back(Format("init-size=%d", file->InitialSize()));
  items.push_back(Format("grow-size=%d", file->GrowSize()));
  std::string text;
  for (const auto& i : items) text += (text.empty() ? "" : ",") + i;
  return text;
}

bool TjivVizerTable::GetXmlNames(int Index, std::string& Name) {
  Name.clear();
  if (Index < 0 || Index >= GetFieldCount()) {
    WriteLogFmt(mtErr, "TjivVizerTable.GetXmlNames: Index out of bounds (%d)", Index);
    return false;
  }
  Name = FFields[static_cast<std::size_t>(Index)].XmlName;
  return true;
}

void TjivVizerTable::SetXmlNames(int Index, const std::string& Name) {
  if (Index < 0 || Index >= GetFieldCount()) {
    WriteLogFmt(mtErr, "TjivVizerTable.SetXmlNames: Index out of bounds (%d)", Index);
    return;
  }
  FFields[static_cast<std::size_t>(Index)].XmlName = Name;
}

void TjivVizerTable::TableStreamList(TStringList& List) {
  List.BeginUpdate();
  List.Clear();
  TStringList names;
  if (FCursor && FCursor->TableStreamGetList(names) == 0)
    for (int i = 0; i < names.Count(); ++i)
      if (!IsReservedStream(names[i]) && !names[i].empty() && names[i][0] != '$') List.Add(names[i]);
  List.EndUpdate();
}

bool TjivVizerTable::TableStreamRead(const std::string& Name, const Ref<IStream>& Stream) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    if (!Stream) throw EjivException(jivError, 0, "chybí proud");
    TIStreamAdapter out(Stream);
    out.SetSize(0);
    out.SetPosition(0);
    TnxMemoryStream ms;
    VizerCheckResult(FCursor->TableStreamRead(Name, ms));
    if (ms.Size() > 0) out.WriteBuffer(ms.Memory(), ms.Size());
    out.SetPosition(0);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::TableStreamWrite(const std::string& Name, const Ref<IStream>& Stream) {
  if (IsReservedStream(Name)) {
    WriteLog(mtErr, "TjivVizerTable.TableStreamWrite: use of reserved stream name");
    return false;
  }
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    TnxMemoryStream ms;
    if (Stream) {
      TIStreamAdapter in(Stream);
      in.SetPosition(0);
      ms.CopyFrom(in, 0);
    }
    ms.SetPosition(0);
    VizerCheckResult(FCursor->TableStreamWrite(Name, ms));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::TableStreamDelete(const std::string& Name) {
  if (IsReservedStream(Name)) {
    WriteLog(mtErr, "TjivVizerTable.TableStreamDelete: use of reserved stream name");
    return false;
  }
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->TableStreamDelete(Name));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::TableLockAcquire() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->TableLockAcquire(nxltWriteLock));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::TableLockRelease() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->TableLockRelease(nxltWriteLock, true));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

TjivLockType TjivVizerTable::TableIsLocked() {
  if (!FCursor) return ltNotAtAll;
  TnxLockPresent read = lpNotAtAll, write = lpNotAtAll;
  if (FCursor->TableIsLocked(nxltReadLock, read) != 0) read = lpNotAtAll;
  if (FCursor->TableIsLocked(nxltWriteLock, write) != 0) write = lpNotAtAll;
  if (read == lpYesByAnother || write == lpYesByAnother) return ltYesByAnother;
  if (read == lpYesByUs || write == lpYesByUs) return ltYesByUs;
  return ltNotAtAll;
}

bool TjivVizerTable::TableChangePassword(const std::string& NewPassword) {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->ChangePassword(NewPassword));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordLockAcquire() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    Adjust();
    // Set before asking: a lock granted on a reply that went astray still counts as held.
    FMayHoldRecordLock = true;
    VizerCheckResult(FCursor->RecordGet(nxltWriteLock, FRecBuf.data()));
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerTable::RecordLockRelease() {
  FLastError = EmptyJivError;
  try {
    NeedCursor();
    VizerCheckResult(FCursor->RecordLockRelease(true));
    FMayHoldRecordLock = false;
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

TjivLockType TjivVizerTable::RecordIsLocked() {
  if (!FCursor) return ltNotAtAll;
  Adjust();
  TnxLockPresent p = lpNotAtAll;
  if (FCursor->RecordIsLocked(nxltWriteLock, p) != 0) return ltNotAtAll;
  return p == lpYesByUs ? ltYesByUs : p == lpYesByAnother ? ltYesByAnother : ltNotAtAll;
}

}  // namespace korvi
