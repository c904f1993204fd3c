#pragma once
// A small back end held in memory, for the tests of the database access layer: tables with
// indices (sorted by RecordCompareIndexFields), key search, ranges, simple filters
// ("Field op literal" joined by AND), bookmarks, side streams, identity and a tiny SQL of two
// statements: INSERT INTO "a" SELECT * FROM "b"; and SELECT * FROM "a".
// It stands in for the database engine's back end, which lives elsewhere.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "rtl/SysUtils.h"

namespace korvi::memtest {

struct TMemRow {
  std::uint32_t Id = 0;
  std::vector<std::uint8_t> Data;  // a record buffer owning its texts and streams
};

struct TMemTableData {
  TjivFields Fields;
  TjivIndices Indices;
  TjivTableInfo Info;
  std::string Params;
  std::vector<TMemRow> Rows;
  std::uint32_t NextId = 1;
  std::uint32_t NextAutoInc = 1;
  std::map<std::string, std::string> Streams;
  TjivFieldsInfo Resolved;
  int Opened = 0;
  bool Exclusive = false;
  bool FailWrites = false;  // makes RecordsAdd and RecordAdd fail (for failure tests)
  ~TMemTableData() {
    for (auto& r : Rows)
      for (const auto& f : Resolved)
        if (f.Def.Mode == fmData && JivIsRefType(f.Def.DataType)) JivSlotClear(r.Data.data() + f.LogOffset);
  }
};

struct TMemDb {
  std::map<std::string, std::shared_ptr<TMemTableData>> Tables;  // upper-case names
  std::vector<std::string> Statements;  // SQL run through ExecQuery, for the tests
};

// A deep copy of a record: its own texts (counted) and its own copies of streams.
inline void MemCopyRecord(const TjivFieldsInfo& Fields, const void* Src, void* Dest, int Size) {
  auto* d = static_cast<std::uint8_t*>(Dest);
  const auto* s = static_cast<const std::uint8_t*>(Src);
  for (const auto& f : Fields) {
    if (f.Def.Mode != fmData || f.LogSize == 0) continue;
    if (JivIsTextType(f.Def.DataType)) {
      JivSlotSetText(d + f.LogOffset, JivSlotText(s + f.LogOffset));
    } else if (JivIsStreamType(f.Def.DataType)) {
      Ref<IStream> st = JivSlotStream(s + f.LogOffset);
      if (!st) {
        JivSlotClear(d + f.LogOffset);
        continue;
      }
      Ref<IStreamAdapter> copy = NewMemoryIStream();
      TIStreamAdapter in(st);
      in.SetPosition(0);
      copy->GetStream()->CopyFrom(in, 0);
      copy->SetPosition(0);
      JivSlotSetStream(d + f.LogOffset, Ref<IStream>(copy));
    } else {
      std::memcpy(d + f.LogOffset, s + f.LogOffset, static_cast<std::size_t>(f.LogSize));
    }
  }
  (void)Size;
}

class TMemTable;
class TMemQuery;

class TMemDatabase : public TjivDatabase {
public:
  TMemDatabase(const Ref<IjivSession>& Session, const std::string& Name, TMemDb* Db)
      : TjivDatabase(Session, Name), FDb(Db) {}

  std::shared_ptr<TMemTableData> Find(const std::string& Name) {
    auto it = FDb->Tables.find(AnsiUpperCase(Name));
    return it == FDb->Tables.end() ? nullptr : it->second;
  }

  Ref<TjivTable> NewTable(const std::string& Name, const std::string& Password,
                          const TjivFields& Fields, const TjivIndices& Indices,
                          const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                          const TjivStoredProcedure& StoredProc,
                          const TjivBeforeRestructureProcedure& BeforeRestructure) override;
  Ref<TjivQuery> NewQuery(const std::string& Passwords, const std::string& Query, int Timeout) override;

  bool TableCreate(const std::string& Name, const std::string&, const TjivFields& Fields,
                   const TjivIndices& Indices, const TjivTableInfo& TableInfo, bool CanOverwrite,
                   const std::string& Params) override {
    FLastError = EmptyJivError;
    auto old = Find(Name);
    if (old && !CanOverwrite) {
      FLastError = TJivError::Make(jivTblExists, 0, Name);
      return false;
    }
    if (old && old->Opened > 0) {
      FLastError = TJivError::Make(jivTblOpened, 0, Name);
      return false;
    }
    auto t = std::make_shared<TMemTableData>();
    t->Fields = Fields;
    t->Indices = Indices;
    t->Info = TableInfo;
    t->Info.RecordSize = JivFieldsDataSize(Fields);
    t->Params = Params;
    t->Resolved = JivResolveFields(Fields);
    FDb->Tables[AnsiUpperCase(Name)] = t;
    return true;
  }
  bool TableRestructure(const std::string&, const std::string&, const TjivFields&, const TjivIndices&,
                        TVersion, const std::string&) override {
    FLastError = jivNotSupported;
    return false;
  }
  bool TableDelete(const std::string& Name) override {
    FLastError = EmptyJivError;
    auto t = Find(Name);
    if (!t) return false;
    if (t->Opened > 0) {
      FLastError = jivTblOpened;
      return false;
    }
    FDb->Tables.erase(AnsiUpperCase(Name));
    return true;
  }
  bool TablePack(const std::string&, const std::string&) override { return true; }
  bool TableEmpty(const std::string& Name, const std::string&) override {
    auto t = Find(Name);
    if (!t) return false;
    auto fresh = std::make_shared<TMemTableData>();
    fresh->Fields = t->Fields;
    fresh->Indices = t->Indices;
    fresh->Info = t->Info;
    fresh->Resolved = t->Resolved;
    FDb->Tables[AnsiUpperCase(Name)] = fresh;
    return true;
  }
  void TableList(TStringList& List) override {
    List.Clear();
    for (const auto& [n, t] : FDb->Tables) List.Add(n);
  }
  bool TableExists(const std::string& Name) override { return Find(Name) != nullptr; }
  bool TableRename(const std::string& OldName, const std::string& NewName) override {
    auto t = Find(OldName);
    if (!t) return false;
    FDb->Tables.erase(AnsiUpperCase(OldName));
    FDb->Tables[AnsiUpperCase(NewName)] = t;
    return true;
  }
  bool TableChangePassword(const std::string&, const std::string&, const std::string&) override { return true; }
  bool TransactionStart(bool) override { return true; }
  bool TransactionCommit() override { return true; }
  void TransactionRollback() override {}
  void TransactionMarkCorrupted() override {}
  bool TransactionInProgress() override { return false; }
  bool TableInfo(const std::string& Table, const std::string&, TjivTableInfo& Info) override {
    auto t = Find(Table);
    if (!t) return false;
    Info = t->Info;
    return true;
  }
  bool TableParams(const std::string& Table, const std::string&, std::string& Params) override {
    auto t = Find(Table);
    if (!t) return false;
    Params = t->Params;
    return true;
  }

  TMemDb* Db() { return FDb; }

private:
  TMemDb* FDb;
};

class TMemSession : public TjivSession {
public:
  TMemSession(const std::string& Name, TjivSessionType Kind)
      : TjivSession(nullptr, Name, ctLocalServer, "", 0, "", "", "", "") {
    FType = Kind;
  }
  Ref<TjivDatabase> NewDatabase(const std::string& Name) override {
    if (Name == "missing") throw EjivException(jivDbUnknown, 0, Name);
    return Ref<TjivDatabase>(new TMemDatabase(Ref<IjivSession>(this), Name, &FDbs[AnsiUpperCase(Name)]));
  }
  int GetBackEndNumber() override { return 99; }
  bool DatabaseCreate(const std::string& Name, const std::vector<TVariant>&) override {
    FDbs[AnsiUpperCase(Name)];
    return true;
  }
  bool DatabaseDelete(const std::string& Name) override { return FDbs.erase(AnsiUpperCase(Name)) > 0; }
  void DatabaseList(TStringList& List) override {
    List.Clear();
    for (const auto& [n, d] : FDbs) List.Add(n);
  }
  bool DatabaseExists(const std::string& Name) override { return FDbs.count(AnsiUpperCase(Name)) > 0; }
  void DatabaseInfo(const std::string&, TStringList& Info) override { Info.Clear(); }
  bool ValidTableName(const std::string& TableName) override { return !TableName.empty(); }
  bool ProcessRequest(int, int, const void*, int, Ref<IStream>& Reply, TJivError& Error) override {
    Reply = nullptr;
    Error = jivNotSupported;
    return false;
  }

private:
  std::map<std::string, TMemDb> FDbs;
};

// A simple condition: "Field op literal" joined by AND; op is = <> < > <= >=, literals are
// numbers or texts in single quotes.
struct TMemCond {
  int Field = -1;
  std::string Op;
  TjivValue Value;
};

class TMemTable : public TjivTable {
public:
  TMemTable(const Ref<IjivDatabase>& Database, const std::string& Name, const std::string& Password,
            std::shared_ptr<TMemTableData> Data, TjivTableOpenOptions Options,
            const TjivStoredProcedure& StoredProc)
      : TjivTable(Database, Name, Password, StoredProc), FData(std::move(Data)) {
    if (Options.Contains(ooExclusive) || Options.Contains(ooTemporary)) {
      if (FData->Opened > 0) throw EjivException(jivTblNotExclusive, 0, Name);
      FData->Exclusive = true;
      FStateOptions.Include(soExclusive);
    } else if (FData->Exclusive) {
      throw EjivException(jivTblOpened, 0, Name);
    }
    if (Options.Contains(ooReadOnly)) FStateOptions.Include(soReadOnly);
    if (Options.Contains(ooTemporary)) FStateOptions.Include(soTemporary);
    ++FData->Opened;
    ResolveDefinitions(FData->Fields, FData->Indices);
    FAuthenticVersion = FData->Info.Version;
    Rebuild();
    FPos = -1;
  }
  ~TMemTable() override { TMemTable::Close(); }

  void Close() override {
    if (FData) {
      --FData->Opened;
      if (FStateOptions.Contains(soExclusive)) FData->Exclusive = false;
      FData = nullptr;
    }
    TjivDataSource::Close();
  }

  // --- cursor over the order of the active index, within the range and the filters ---
  void Rebuild() {
    FOrder.clear();
    for (std::size_t i = 0; i < FData->Rows.size(); ++i)
      if (Passes(FData->Rows[i].Data.data())) FOrder.push_back(i);
    if (!FActiveIndex.empty()) {
      const TjivIndexInfo* ix = FindIndexInfo(FActiveIndex);
      const bool desc = ix && ix->Def.Descending;
      std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::size_t a, std::size_t b) {
        const int c = RecordCompareIndexFields(FData->Rows[a].Data.data(), FData->Rows[b].Data.data(), "");
        return desc ? c > 0 : c < 0;
      });
    }
    if (FRange) {
      std::vector<std::size_t> kept;
      for (std::size_t i : FOrder)
        if (KeyCompare(FData->Rows[i].Data.data(), FRangeLo.data(), FRangeN1) >= 0 &&
            KeyCompare(FData->Rows[i].Data.data(), FRangeHi.data(), FRangeN2) <= 0)
          kept.push_back(i);
      FOrder.swap(kept);
    }
  }
  int PosOfId(std::uint32_t id) const {
    for (std::size_t p = 0; p < FOrder.size(); ++p)
      if (FData->Rows[FOrder[p]].Id == id) return static_cast<int>(p);
    return -2;
  }
  bool Passes(const std::uint8_t* rec) {
    for (const auto& c : FConds) {
      const TjivValue v = GetTrueValue(rec, c.Field);
      int cmp;
      if (c.Value.IsString())
        cmp = AnsiCompareText(v.AsString(), c.Value.AsString());
      else {
        const double a = v.IsNull() ? 0 : v.AsDouble(), b = c.Value.AsDouble();
        cmp = a < b ? -1 : a > b ? 1 : 0;
      }
      const bool ok = (c.Op == "=" && cmp == 0) || (c.Op == "<>" && cmp != 0) || (c.Op == "<" && cmp < 0) ||
                      (c.Op == ">" && cmp > 0) || (c.Op == "<=" && cmp <= 0) || (c.Op == ">=" && cmp >= 0);
      if (!ok) return false;
    }
    return true;
  }
  // Compares the first n key fields of the active index (n 0: all).
  int KeyCompare(const void* a, const void* b, int n) {
    const TjivIndexInfo* ix = FindIndexInfo(FActiveIndex);
    if (!ix) return 0;
    const int count = n <= 0 ? static_cast<int>(ix->Fields.size()) : std::min<int>(n, ix->Fields.size());
    for (int i = 0; i < count; ++i) {
      const int c = FieldCompare(a, b, ix->Fields[i].Index, ix->Def.CaseSensitive);
      if (c != 0) return ix->Def.Descending ? -c : c;
    }
    return 0;
  }
  bool OnRecord() const { return FPos >= 0 && FPos < static_cast<int>(FOrder.size()); }
  std::uint8_t* Current() { return FData->Rows[FOrder[FPos]].Data.data(); }

  int GetTimeout() override { return 0; }
  void SetTimeout(int) override {}
  int GetRecordCount() override { return static_cast<int>(FOrder.size()); }
  void SetActiveIndex(const std::string& Name) override {
    FLastError = EmptyJivError;
    if (!Name.empty() && !FindIndexInfo(Name)) {
      Fail(TJivError::Make(jivTblNoIndex, 0, Name));
      return;
    }
    std::uint32_t id = OnRecord() ? FData->Rows[FOrder[FPos]].Id : 0;
    FActiveIndex = Name.empty() ? "" : FindIndexInfo(Name)->Def.Name;
    FRange = false;
    Rebuild();
    FPos = id ? PosOfId(id) : -1;
    if (FPos < -1) FPos = -1;
  }
  int GetBookmarkSize() override { return 4; }
  TRecReadProc GetOnCursorChange() override { return FOnCursor; }
  void SetOnCursorChange(const TRecReadProc& Value) override { FOnCursor = Value; }

  void First() override {
    FLastError = EmptyJivError;
    FPos = FOrder.empty() ? 0 : 0;
    if (FOrder.empty()) FPos = 0;
  }
  void Last() override {
    FLastError = EmptyJivError;
    FPos = static_cast<int>(FOrder.size()) - 1;
  }
  bool Next() override {
    FLastError = EmptyJivError;
    ++Reads;
    if (FPos + 1 >= static_cast<int>(FOrder.size())) {
      FPos = static_cast<int>(FOrder.size());
      return Fail(jivTblEof);
    }
    ++FPos;
    return true;
  }
  bool Prior() override {
    FLastError = EmptyJivError;
    ++Reads;
    if (FPos - 1 < 0) {
      FPos = -1;
      return Fail(jivTblBof);
    }
    FPos = std::min(FPos - 1, static_cast<int>(FOrder.size()) - 1);
    return true;
  }
  bool Move(int Count) override {
    for (int i = 0; i < std::abs(Count); ++i)
      if (!(Count > 0 ? Next() : Prior())) return false;
    return true;
  }
  bool Seek(const void* Rec, bool SearchEqual, int FieldCount, TjivTableReadingDirection Direction) override {
    FLastError = EmptyJivError;
    ++Seeks;
    if (FActiveIndex.empty()) return Fail(jivTblNoIndex);
    int found = -1;
    if (Direction == rdForward) {
      for (std::size_t p = 0; p < FOrder.size(); ++p)
        if (KeyCompare(FData->Rows[FOrder[p]].Data.data(), Rec, FieldCount) >= 0) {
          found = static_cast<int>(p);
          break;
        }
    } else {
      for (int p = static_cast<int>(FOrder.size()) - 1; p >= 0; --p)
        if (KeyCompare(FData->Rows[FOrder[p]].Data.data(), Rec, FieldCount) <= 0) {
          found = p;
          break;
        }
    }
    if (found < 0) return Fail(jivTblNoRecord);
    if (SearchEqual && KeyCompare(FData->Rows[FOrder[found]].Data.data(), Rec, FieldCount) != 0)
      return Fail(jivTblNoRecord);
    FPos = found;
    return true;
  }
  bool SeekF(const TjivValues& Values, bool SearchEqual) override {
    std::vector<std::uint8_t> key(static_cast<std::size_t>(std::max(GetRecordSize(), 1)), 0);
    RecordSetIndexFields(key.data(), Values, "");
    const bool ok = Seek(key.data(), SearchEqual, static_cast<int>(Values.size()), rdForward);
    RecordNullDynFields(key.data());
    return ok;
  }
  bool RecordFind(void* Rec, bool WithBlobs, int FieldCount) override {
    return Seek(Rec, true, FieldCount, rdForward) && RecordRead(Rec, WithBlobs);
  }
  bool RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) override {
    return SeekF(Values, true) && RecordRead(Rec, WithBlobs);
  }
  bool RecordRead(void* Rec, bool WithBlobs) override {
    FLastError = EmptyJivError;
    ++Reads;
    ++RecordReads;
    if (!OnRecord()) return Fail(jivTblNoRecord);
    RecordCopy(Current(), Rec, WithBlobs);
    return true;
  }
  bool RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) override {
    if (!RecordRead(Rec, false)) return false;
    for (const auto& n : BlobFields) {
      const int f = FieldIndex(n);
      if (f >= 0) JivSlotAssign(static_cast<std::uint8_t*>(Rec) + FFields[f].LogOffset, Current() + FFields[f].LogOffset);
    }
    return true;
  }
  bool RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                   TjivTableReadingDirection Direction) override {
    FLastError = EmptyJivError;
    RecRead = 0;
    const int size = GetRecordSize();
    while (RecRead < RecCount && OnRecord()) {
      RecordCopy(Current(), static_cast<std::uint8_t*>(Recs) + static_cast<std::size_t>(RecRead) * size, WithBlobs);
      ++RecRead;
      FPos += Direction == rdForward ? 1 : -1;
    }
    if (RecRead == 0) return Fail(jivTblEof);
    return true;
  }
  bool GetBookmark(TBytes& Bookmark) override {
    FLastError = EmptyJivError;
    if (!OnRecord()) return Fail(jivTblNoRecord);
    const std::uint32_t id = FData->Rows[FOrder[FPos]].Id;
    Bookmark = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
    return true;
  }
  bool SetToBookmark(const TBytes& Bookmark) override {
    FLastError = EmptyJivError;
    if (Bookmark.size() != 4) return Fail(jivTblNoRecord);
    const std::uint32_t id = Bookmark[0] | (Bookmark[1] << 8) | (Bookmark[2] << 16) | (std::uint32_t(Bookmark[3]) << 24);
    const int p = PosOfId(id);
    if (p < 0) return Fail(jivTblNoRecord);
    FPos = p;
    return true;
  }
  bool RangeApply(const void* Rec1, const void* Rec2, int FieldCount1, int FieldCount2) override {
    FLastError = EmptyJivError;
    if (FActiveIndex.empty()) return Fail(jivTblNoIndex);
    FRangeLo.assign(static_cast<const std::uint8_t*>(Rec1), static_cast<const std::uint8_t*>(Rec1) + GetRecordSize());
    FRangeHi.assign(static_cast<const std::uint8_t*>(Rec2), static_cast<const std::uint8_t*>(Rec2) + GetRecordSize());
    FRangeN1 = FieldCount1;
    FRangeN2 = FieldCount2;
    FRange = true;
    FActiveRange = true;
    Rebuild();
    FPos = 0;
    return true;
  }
  bool RangeApplyF(const TjivValues& Values1, const TjivValues& Values2) override {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(std::max(GetRecordSize(), 1)), 0), b = a;
    RecordSetIndexFields(a.data(), Values1, "");
    RecordSetIndexFields(b.data(), Values2, "");
    const bool ok = RangeApply(a.data(), b.data(), static_cast<int>(Values1.size()), static_cast<int>(Values2.size()));
    // The range keeps its own copies of the key bytes; texts of the keys are kept alive by them.
    FRangeKeepA = std::move(a);
    FRangeKeepB = std::move(b);
    return ok;
  }
  void RangeClear() override {
    FRange = false;
    FActiveRange = false;
    Rebuild();
    FPos = -1;
  }
  bool FilterApply(const std::string& Name, const std::string& Definition) override {
    FLastError = EmptyJivError;
    std::vector<TMemCond> conds;
    for (const auto& part : SplitString(Definition, " AND ")) {
      static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
      TMemCond c;
      for (const char* op : ops) {
        const std::size_t p = part.find(op);
        if (p == std::string::npos) continue;
        c.Field = FieldIndex(Trim(part.substr(0, p)));
        c.Op = op;
        std::string lit = Trim(part.substr(p + std::strlen(op)));
        if (lit.size() >= 2 && lit.front() == '\'') c.Value = TjivValue(lit.substr(1, lit.size() - 2));
        else c.Value = TjivValue(StrToFloat(lit, InvariantFormatSettings()));
        break;
      }
      if (c.Field < 0) return Fail(TJivError::Make(jivError, 0, Definition));
      conds.push_back(c);
    }
    FilterInfoAdd(TjivFilterInfo{Name, static_cast<std::uint32_t>(FFilters.size() + 1), Definition});
    FConds.insert(FConds.end(), conds.begin(), conds.end());
    FCondOwners.push_back({Name, conds.size()});
    Rebuild();
    FPos = -1;
    return true;
  }
  bool FilterRemove(const std::string& Name) override {
    FilterInfoRemove(Name);
    FConds.clear();
    // Filters are rebuilt from the definitions that stay.
    std::vector<TjivFilterInfo> keep = FFilters;
    FFilters.clear();
    FCondOwners.clear();
    for (const auto& f : keep) FilterApply(f.Name, f.Definition);
    Rebuild();
    FPos = -1;
    return true;
  }

  TjivTableInfo GetTableInfo() override { return FData->Info; }
  bool SetTableInfo(const TjivTableInfo& Info) override {
    FData->Info.FileType = Info.FileType;
    FData->Info.Version = Info.Version;
    FData->Info.Owner = Info.Owner;
    FData->Info.AppName = Info.AppName;
    FData->Info.Comment = Info.Comment;
    return true;
  }
  std::string GetTableParams() override { return FData->Params; }
  bool RecordAdd(const void* Rec) override {
    FLastError = EmptyJivError;
    if (FStateOptions.Contains(soReadOnly) || FData->FailWrites) return Fail(jivTblCannotWriteRecord);
    TMemRow row;
    row.Id = FData->NextId++;
    row.Data.assign(static_cast<std::size_t>(std::max(GetRecordSize(), 1)), 0);
    MemCopyRecord(FFields, Rec, row.Data.data(), GetRecordSize());
    for (const auto& f : FFields)
      if (f.Def.DataType == jivAutoInc) {
        const std::uint32_t v = FData->NextAutoInc++;
        std::memcpy(row.Data.data() + f.LogOffset, &v, 4);
      }
    const std::uint32_t id = row.Id;
    FData->Rows.push_back(std::move(row));
    Rebuild();
    FPos = PosOfId(id);
    return true;
  }
  bool RecordsAdd(const void* Recs, int RecCount) override {
    ++BatchAdds;
    for (int i = 0; i < RecCount; ++i)
      if (!RecordAdd(static_cast<const std::uint8_t*>(Recs) + static_cast<std::size_t>(i) * GetRecordSize()))
        return false;
    return true;
  }
  bool RecordModify(const void* Rec, bool WithBlobs) override {
    FLastError = EmptyJivError;
    if (!OnRecord()) return Fail(jivTblNoRecord);
    const std::uint32_t id = FData->Rows[FOrder[FPos]].Id;
    std::uint8_t* cur = Current();
    for (const auto& f : FFields) {
      if (!WithBlobs && JivIsBlobType(f.Def.DataType)) continue;
      if (f.Def.DataType == jivAutoInc) continue;
      TjivFieldsInfo one{f};
      MemCopyRecord(one, Rec, cur, GetRecordSize());
    }
    Rebuild();
    FPos = PosOfId(id);
    return true;
  }
  bool RecordDelete() override {
    FLastError = EmptyJivError;
    if (!OnRecord()) return Fail(jivTblNoRecord);
    const std::size_t row = FOrder[FPos];
    RecordNullDynFields(FData->Rows[row].Data.data());
    FData->Rows.erase(FData->Rows.begin() + static_cast<long>(row));
    const int keep = FPos;
    Rebuild();
    FPos = std::min(keep, static_cast<int>(FOrder.size()));
    return true;
  }
  bool AutoIncSet(std::uint32_t Value) override {
    FData->NextAutoInc = Value + 1;
    return true;
  }
  bool Clear() override {
    for (auto& r : FData->Rows) RecordNullDynFields(r.Data.data());
    FData->Rows.clear();
    Rebuild();
    FPos = -1;
    return true;
  }
  void TableStreamList(TStringList& List) override {
    List.Clear();
    for (const auto& [n, d] : FData->Streams) List.Add(n);
  }
  bool TableStreamRead(const std::string& Name, const Ref<IStream>& Stream) override {
    auto it = FData->Streams.find(Name);
    if (it == FData->Streams.end()) return Fail(jivError);
    TIStreamAdapter out(Stream);
    out.SetSize(0);
    out.SetPosition(0);
    if (!it->second.empty()) out.WriteBuffer(it->second.data(), static_cast<std::int64_t>(it->second.size()));
    return true;
  }
  bool TableStreamWrite(const std::string& Name, const Ref<IStream>& Stream) override {
    TIStreamAdapter in(Stream);
    in.SetPosition(0);
    std::string data(static_cast<std::size_t>(in.Size()), '\0');
    if (!data.empty()) in.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    FData->Streams[Name] = data;
    return true;
  }
  bool TableStreamDelete(const std::string& Name) override { return FData->Streams.erase(Name) > 0; }
  bool TableLockAcquire() override { return true; }
  bool TableLockRelease() override { return true; }
  TjivLockType TableIsLocked() override { return ltNotAtAll; }
  bool TableChangePassword(const std::string&) override { return true; }
  bool RecordLockAcquire() override { return true; }
  bool RecordLockRelease() override { return true; }
  TjivLockType RecordIsLocked() override { return ltNotAtAll; }
  bool Locate(const std::vector<std::string>&, const TjivValues&, bool) override { return Fail(jivNotSupported); }

  std::shared_ptr<TMemTableData> Data() const { return FData; }

  // Counters for the tests of the readers.
  int Reads = 0;
  int RecordReads = 0;
  int Seeks = 0;
  int BatchAdds = 0;

private:
  std::shared_ptr<TMemTableData> FData;
  std::vector<std::size_t> FOrder;
  int FPos = -1;
  std::vector<TMemCond> FConds;
  std::vector<std::pair<std::string, std::size_t>> FCondOwners;
  bool FRange = false;
  std::vector<std::uint8_t> FRangeLo, FRangeHi, FRangeKeepA, FRangeKeepB;
  int FRangeN1 = 0, FRangeN2 = 0;
  TRecReadProc FOnCursor;
};

class TMemQuery : public TjivQuery {
public:
  TMemQuery(const Ref<IjivDatabase>& Database, const std::string& Passwords, const std::string& Query)
      : TjivQuery(Database, Passwords, Query) {
    auto* db = dynamic_cast<TMemDatabase*>(Database.get());
    db->Db()->Statements.push_back(Query);
    std::size_t pos = 0;
    auto word = [&](const char* w) {
      while (pos < Query.size() && Query[pos] == ' ') ++pos;
      const std::size_t n = std::strlen(w);
      if (Query.compare(pos, n, w) != 0) throw EjivException(jivSqlCannotPrepare, 0, Query);
      pos += n;
    };
    auto name = [&]() {
      while (pos < Query.size() && Query[pos] == ' ') ++pos;
      if (pos >= Query.size() || Query[pos] != '"') throw EjivException(jivSqlCannotPrepare, 0, Query);
      std::string out;
      for (++pos; pos < Query.size(); ++pos) {
        if (Query[pos] == '"') {
          if (pos + 1 < Query.size() && Query[pos + 1] == '"') {
            out += '"';
            ++pos;
          } else {
            ++pos;
            return out;
          }
        } else {
          out += Query[pos];
        }
      }
      throw EjivException(jivSqlCannotPrepare, 0, Query);
    };
    if (Query.rfind("INSERT", 0) == 0) {
      word("INSERT INTO");
      const std::string to = name();
      word("SELECT * FROM");
      const std::string from = name();
      word(";");
      if (pos != Query.size()) throw EjivException(jivSqlCannotPrepare, 0, Query);
      auto src = db->Find(from);
      auto dst = db->Find(to);
      if (!src || !dst) throw EjivException(jivSqlCannotExec, 0, Query);
      for (const auto& r : src->Rows) {
        TMemRow row;
        row.Id = dst->NextId++;
        row.Data.assign(r.Data.size(), 0);
        MemCopyRecord(src->Resolved, r.Data.data(), row.Data.data(), static_cast<int>(r.Data.size()));
        dst->Rows.push_back(std::move(row));
      }
      FRowsAffected = static_cast<int>(src->Rows.size());
      FRowsReaded = 0;
      return;
    }
    word("SELECT * FROM");
    const std::string from = name();
    FSource = db->Find(from);
    if (!FSource) throw EjivException(jivSqlCannotExec, 0, Query);
    ResolveDefinitions(FSource->Fields, {});
    FRowsReaded = static_cast<int>(FSource->Rows.size());
  }

  int GetTimeout() override { return 0; }
  void SetTimeout(int) override {}
  int GetRecordCount() override { return FSource ? static_cast<int>(FSource->Rows.size()) : 0; }
  void SetActiveIndex(const std::string&) override { Fail(jivNotSupported); }
  int GetBookmarkSize() override { return 4; }
  TRecReadProc GetOnCursorChange() override { return nullptr; }
  void SetOnCursorChange(const TRecReadProc&) override {}
  int Count() const { return FSource ? static_cast<int>(FSource->Rows.size()) : 0; }
  void First() override { FPos = 0; }
  void Last() override { FPos = Count() - 1; }
  bool Next() override {
    if (FPos + 1 >= Count()) {
      FPos = Count();
      return Fail(jivTblEof);
    }
    ++FPos;
    return true;
  }
  bool Prior() override {
    if (FPos <= 0) {
      FPos = -1;
      return Fail(jivTblBof);
    }
    --FPos;
    return true;
  }
  bool Move(int Count) override {
    for (int i = 0; i < std::abs(Count); ++i)
      if (!(Count > 0 ? Next() : Prior())) return false;
    return true;
  }
  bool Seek(const void*, bool, int, TjivTableReadingDirection) override { return Fail(jivNotSupported); }
  bool SeekF(const TjivValues&, bool) override { return Fail(jivNotSupported); }
  bool RecordFind(void*, bool, int) override { return Fail(jivNotSupported); }
  bool RecordFindF(const TjivValues&, void*, bool) override { return Fail(jivNotSupported); }
  bool RecordRead(void* Rec, bool WithBlobs) override {
    FLastError = EmptyJivError;
    if (FPos < 0 || FPos >= Count()) return Fail(jivTblNoRecord);
    RecordCopy(FSource->Rows[static_cast<std::size_t>(FPos)].Data.data(), Rec, WithBlobs);
    return true;
  }
  bool RecordReadBlobs(void*, const std::vector<std::string>&) override { return Fail(jivNotSupported); }
  bool RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs, TjivTableReadingDirection) override {
    RecRead = 0;
    while (RecRead < RecCount && FPos >= 0 && FPos < Count()) {
      RecordRead(static_cast<std::uint8_t*>(Recs) + static_cast<std::size_t>(RecRead) * GetRecordSize(), WithBlobs);
      ++RecRead;
      ++FPos;
    }
    return RecRead > 0 || Fail(jivTblEof);
  }
  bool GetBookmark(TBytes& Bookmark) override {
    if (FPos < 0 || FPos >= Count()) return Fail(jivTblNoRecord);
    Bookmark = {static_cast<std::uint8_t>(FPos), 0, 0, 0};
    return true;
  }
  bool SetToBookmark(const TBytes& Bookmark) override {
    if (Bookmark.size() != 4 || Bookmark[0] >= Count()) return Fail(jivTblNoRecord);
    FPos = Bookmark[0];
    return true;
  }
  bool RangeApply(const void*, const void*, int, int) override { return Fail(jivNotSupported); }
  bool RangeApplyF(const TjivValues&, const TjivValues&) override { return Fail(jivNotSupported); }
  void RangeClear() override {}
  bool FilterApply(const std::string&, const std::string&) override { return Fail(jivNotSupported); }
  bool FilterRemove(const std::string&) override { return true; }
  bool CopyToTable(const Ref<IjivSession>&, const Ref<IjivDatabase>&, const std::string&,
                   const TjivIndices&, const TjivTableInfo&) override {
    return Fail(jivNotSupported);
  }

private:
  std::shared_ptr<TMemTableData> FSource;
  int FPos = -1;
};

inline Ref<TjivTable> TMemDatabase::NewTable(const std::string& Name, const std::string& Password,
                                             const TjivFields& Fields, const TjivIndices& Indices,
                                             const TjivTableInfo& TableInfo,
                                             TjivTableOpenOptions OpenOptions,
                                             const TjivStoredProcedure& StoredProc,
                                             const TjivBeforeRestructureProcedure&) {
  auto data = Find(Name);
  if (!data) {
    if (!OpenOptions.Contains(ooCanCreate) || Fields.empty()) throw EjivException(jivTblUnknown, 0, Name);
    if (!TableCreate(Name, Password, Fields, Indices, TableInfo, false, "")) throw EjivException(FLastError);
    data = Find(Name);
  }
  return Ref<TjivTable>(new TMemTable(Ref<IjivDatabase>(this), Name, Password, data, OpenOptions, StoredProc));
}

inline Ref<TjivQuery> TMemDatabase::NewQuery(const std::string& Passwords, const std::string& Query, int) {
  return Ref<TjivQuery>(new TMemQuery(Ref<IjivDatabase>(this), Passwords, Query));
}

// Registers the memory back end under a session kind for the tests.
inline void RegisterMemBackEnd(TjivSessionType Kind) {
  TjivSession::Register(Kind, [Kind](const Ref<IjivManager>&, const std::string& Name, TjivConnectionType,
                                     const std::string& Host, std::uint16_t, const std::string&,
                                     const std::string&, const std::string&, const std::string&) -> Ref<TjivSession> {
    if (Host == "unreachable") throw EjivException(jivConnNotEstablished, 0, Host);
    return Ref<TjivSession>(new TMemSession(Name, Kind));
  });
}

}  // namespace korvi::memtest
