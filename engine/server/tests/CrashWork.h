#pragma once
// The work of the server's crash test, shared by the test and its child process: transaction k
// adds item k (its name and a BLOB that are functions of k) to a table and moves the counter row
// forward, fail-safe, through the session, the database, its transaction context and the table's
// storage engines; now and then a transaction or a nested level is thrown away, and what they
// wrote must never show. Each table has a session of its own on a thread of its own, so that
// commits of the folder run side by side.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/server/tests/ServerKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"

namespace korvi::test::servercrash {

constexpr const char* TableNames[] = {"Items", "Others"};
constexpr int TableCount = 2;

// What the child reports: the table's number in the top bits, the transaction's below.
inline std::int64_t Report(int aTable, std::int64_t k) { return (std::int64_t(aTable) << 48) | k; }
inline int ReportTable(std::int64_t aReport) { return static_cast<int>(aReport >> 48); }
inline std::int64_t ReportNumber(std::int64_t aReport) { return aReport & ((std::int64_t(1) << 48) - 1); }

// Id (Int32; 0 is the counter row), Name (text), Data (BLOB of the simple engine).
inline std::unique_ptr<TnxDataDictionary> Dictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Name", "", nxtNullString, 40, 0, false);
  f.AddField("Data", "", nxtBlob, 0, 0, false);
  d->AddBlobDescriptor()->SetBlobEngine("nx1xSimple");
  return d;
}

inline std::string Name(std::int64_t k) { return "item " + std::to_string(k); }

inline std::string Content(std::int64_t k) {
  std::size_t len = static_cast<std::size_t>((k * 977) % 9001);
  std::string s(len, '\0');
  std::uint64_t x = static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < len; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s[i] = static_cast<char>(x);
  }
  return s;
}

// What one record holds.
struct TItem {
  std::int32_t Id = 0;
  std::string Name;
  std::string Data;
  std::int64_t BlobNr = 0;
  std::int64_t RefNr = 0;
};

inline std::vector<std::uint8_t> Record(TnxFieldsDescriptor* aFields, std::int32_t aId, const std::string& aName,
                                        std::int64_t aBlob) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(aFields->RecordLength()));
  aFields->InitRecord(r.data());
  aFields->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
  aFields->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(aName));
  if (aBlob != 0) aFields->SetRecordField(2, r.data(), &aBlob);
  return r;
}

// Every record of the table in stored order (read in aTrans, or committed).
inline std::vector<TItem> ReadAll(TnxServerBaseTable* aTable, TnxBaseTransaction* aTrans) {
  std::vector<TItem> out;
  TnxFieldsDescriptor* f = aTable->FieldsDescriptor();
  std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()));
  std::int64_t ref = 0;
  while (true) {
    std::int64_t next = 0;
    aTable->RecordEngine()->ReadNextRecord(aTrans, ref, next, r.data());
    if (next == 0) break;
    ref = next;
    TItem it;
    it.RefNr = ref;
    it.Id = f->fsdGetFieldByIndexAsVariant(r.data(), 0).AsInteger();
    TVariant n = f->fsdGetFieldByIndexAsVariant(r.data(), 1);
    it.Name = n.IsNull() ? std::string() : n.AsString();
    bool isNull = true;
    f->GetRecordField(2, r.data(), isNull, &it.BlobNr);
    if (isNull) it.BlobNr = 0;
    if (it.BlobNr != 0) {
      std::uint32_t len = 0;
      aTable->BlobEngine()->GetBlobLength(aTrans, it.BlobNr, nullptr, len);
      TnxMemoryStream ms;
      aTable->BlobEngine()->Read(aTrans, it.BlobNr, 0, len, nullptr, ms);
      it.Data.assign(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
    }
    out.push_back(it);
  }
  return out;
}

// The table of a database (the caller's session lock is taken by the database's operations; the
// table is looked up the way cursors find it).
inline TnxServerBaseTable* Table(TnxServerDatabase* aDb, const std::string& aName) {
  TnxServerBaseTable* t = nullptr;
  bool ro = false;
  TnxErrorCode r = aDb->sdGetTable(t, aName, "", false, ro, false);
  if (r != 0) throw EnxServerEngineException(r);
  return t;
}

// Transaction k, committed through the database's transaction context: asked fail-safe, except
// every fourth one (k % 4 == 3), which its caller starts as the access layer started a record with
// its BLOBs; the engine journals it all the same.
inline void RunTransaction(TnxServerDatabase* aDb, const std::string& aTable, std::int64_t k) {
  TnxServerBaseTable* table = Table(aDb, aTable);
  TnxFieldsDescriptor* f = table->FieldsDescriptor();
  TnxServerTransContext* tc = aDb->ServerTransContext();
  auto check = [](TnxErrorCode aCode, const char* aWhat) {
    if (aCode != 0) throw EnxServerEngineException(aCode, std::string("%s failed"), TVarRecs{aWhat});
  };
  if (k % 7 == 0) {
    // Thrown away whole: none of it may ever be seen.
    check(aDb->TransactionStart(true, false), "start");
    TnxServerTransaction* g = tc->Transaction();
    check(g->stLockTable(table->Root(), true, false, nullptr, DBIERR_FILELOCKED), "lock");
    std::int64_t blob = 0, ref = 0;
    table->BlobEngine()->AddBlob(g, blob);
    std::string junk = Content(k + 100000);
    if (!junk.empty()) table->BlobEngine()->Write(g, blob, 0, static_cast<std::uint32_t>(junk.size()), junk.data());
    std::vector<std::uint8_t> r = Record(f, static_cast<std::int32_t>(-k), "garbage", blob);
    table->RecordEngine()->AddRecord(g, ref, r.data());
    check(aDb->TransactionRollback(), "rollback");
  }
  check(aDb->TransactionStart(k % 4 != 3, false), "start");
  TnxServerTransaction* t = tc->Transaction();
  check(t->stLockTable(table->Root(), true, false, nullptr, DBIERR_FILELOCKED), "lock");
  std::vector<TItem> items = ReadAll(table, t);
  // The counter row: created by the first transaction, moved forward by each.
  TItem* counter = nullptr;
  for (TItem& it : items)
    if (it.Id == 0) counter = &it;
  std::int64_t blob = 0, ref = 0;
  table->BlobEngine()->AddBlob(t, blob);
  std::string content = Content(k);
  if (!content.empty()) table->BlobEngine()->Write(t, blob, 0, static_cast<std::uint32_t>(content.size()), content.data());
  std::vector<std::uint8_t> r = Record(f, static_cast<std::int32_t>(k), Name(k), blob);
  table->RecordEngine()->AddRecord(t, ref, r.data());
  // A nested level that is rolled back on odd numbers.
  check(aDb->TransactionStart(true, false), "nested start");
  std::vector<std::uint8_t> c = Record(f, 0, "last " + std::to_string(k), 0);
  if (counter) table->RecordEngine()->UpdateRecord(t, counter->RefNr, c.data(), nullptr);
  else table->RecordEngine()->AddRecord(t, ref, c.data());
  if (k % 2 == 1) {
    std::vector<std::uint8_t> junk = Record(f, static_cast<std::int32_t>(-k - 1000000), "nested garbage", 0);
    table->RecordEngine()->AddRecord(t, ref, junk.data());
    check(aDb->TransactionRollback(), "nested rollback");
    if (counter) table->RecordEngine()->UpdateRecord(t, counter->RefNr, c.data(), nullptr);
    else table->RecordEngine()->AddRecord(t, ref, c.data());
  } else {
    check(aDb->TransactionCommit(), "nested commit");
  }
  check(aDb->TransactionCommit(), "commit");
}

// What the table must hold after transaction k: items 1..k and the counter row.
inline std::string Describe(const std::vector<TItem>& aItems, std::int64_t& aLast, std::vector<std::string>& aProblems) {
  std::map<std::int32_t, const TItem*> byId;
  std::string counterName;
  for (const TItem& it : aItems) {
    if (it.Id < 0) aProblems.push_back("thrown-away item " + std::to_string(it.Id) + " shows");
    if (byId.count(it.Id)) aProblems.push_back("item " + std::to_string(it.Id) + " twice");
    byId[it.Id] = &it;
    if (it.Id == 0) counterName = it.Name;
  }
  aLast = 0;
  for (auto& [id, it] : byId)
    if (id > 0) aLast = std::max<std::int64_t>(aLast, id);
  for (std::int64_t k = 1; k <= aLast; ++k) {
    auto f = byId.find(static_cast<std::int32_t>(k));
    if (f == byId.end()) {
      aProblems.push_back("item " + std::to_string(k) + " is missing");
      continue;
    }
    if (f->second->Name != Name(k)) aProblems.push_back("item " + std::to_string(k) + " has the wrong name");
    if (f->second->Data != Content(k)) aProblems.push_back("item " + std::to_string(k) + " has the wrong BLOB");
  }
  if (aLast > 0 && counterName != "last " + std::to_string(aLast))
    aProblems.push_back("the counter says \"" + counterName + "\" after item " + std::to_string(aLast));
  return counterName;
}

}  // namespace korvi::test::servercrash

namespace korvi::test::cursorcrash {

// The cursor half of the crash test: item k goes into table "Curs" through a table cursor, as an
// explicit fail-safe transaction (k % 3 == 0), a single write outside any transaction (k % 3 ==
// 1) or a batch insert of three records outside any transaction (k % 3 == 2: item k and two
// companions that must stand or fall with it), under the engine's defaults: the writes outside
// transactions go through the folder's journal as every commit does. Another child packs the table in a loop, so that kills land in its swaps.
constexpr const char* TableName = "Curs";
constexpr std::int32_t CompanionBase = 100000000;

inline std::unique_ptr<TnxDataDictionary> Dictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Name", "", nxtNullString, 40, 0, false);
  auto* ix = d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor())->Add("Id");
  return d;
}

// The restructuring child changes the dictionary each time: the field "Extra" comes and goes
// (and the record length with it), so a kill shows the old table or the new one by its fields.
constexpr const char* ToggledField = "Extra";

inline std::unique_ptr<TnxDataDictionary> ToggledDictionary(TnxDataDictionary& aNow) {
  auto d = Dictionary();
  if (aNow.FieldsDescriptor()->GetFieldFromName(ToggledField) < 0)
    d->FieldsDescriptor()->AddField(ToggledField, "", nxtInt32, 0, 0, false);
  return d;
}

inline std::vector<std::uint8_t> Record(TnxFieldsDescriptor* aFields, std::int32_t aId) {
  std::vector<std::uint8_t> r(static_cast<std::size_t>(aFields->RecordLength()) + 4);
  aFields->InitRecord(r.data());
  aFields->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
  aFields->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant("item " + std::to_string(aId)));
  return r;
}

// Every Id of the table in the order of ById, checked against the record order.
inline std::vector<std::int32_t> Ids(TnxAbstractCursor* aCursor, std::string& aProblem) {
  std::vector<std::int32_t> byIndex, physical;
  TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(f->RecordLength()) + 4);
  for (const char* ix : {"ById", ""}) {
    aCursor->SwitchToIndex(ix, ix[0] ? 0 : -1, false);
    aCursor->SetToBegin();
    auto& v = ix[0] ? byIndex : physical;
    while (aCursor->RecordGetNext(nxltNoLock, buf.data()) == 0) v.push_back(f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
  }
  std::sort(physical.begin(), physical.end());
  if (physical != byIndex) aProblem = "the index does not agree with the records";
  return byIndex;
}

inline void Insert(TnxServerDatabase* aDb, TnxAbstractCursor* aCursor, std::int64_t k) {
  TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
  auto check = [](TnxErrorCode aCode, const char* aWhat) {
    if (aCode != 0) throw EnxServerEngineException(aCode, std::string("%s failed"), TVarRecs{aWhat});
  };
  const std::int32_t id = static_cast<std::int32_t>(k);
  if (k % 3 == 0) {
    check(aDb->TransContext()->TransactionStart(true, false), "start");
    auto r = Record(f, id);
    check(aCursor->RecordInsert(nxltNoLock, r.data()), "insert");
    check(aDb->TransContext()->TransactionCommit(), "commit");
  } else if (k % 3 == 1) {
    auto r = Record(f, id);
    check(aCursor->RecordInsert(nxltNoLock, r.data()), "single insert");
  } else {
    TnxMemoryStream s;
    std::int32_t head[2] = {0, 3};
    s.Write(head, 8);
    for (std::int32_t x : {id, CompanionBase + 2 * id, CompanionBase + 2 * id + 1}) {
      auto r = Record(f, x);
      std::int32_t len = f->RecordLength();
      s.Write(&len, 4);
      s.Write(r.data(), len);
    }
    check(aCursor->RecordInsertBatch(s), "batch");
  }
}

// Checks the Ids: items 1..last without gaps, each batch item with both companions and no
// companion without its item. Answers last.
inline std::int64_t Describe(const std::vector<std::int32_t>& aIds, std::vector<std::string>& aProblems) {
  std::int64_t last = 0;
  std::set<std::int32_t> all(aIds.begin(), aIds.end());
  for (std::int32_t id : aIds) {
    if (id >= CompanionBase) {
      std::int32_t owner = (id - CompanionBase) / 2;
      if (!all.count(owner)) aProblems.push_back("companion " + std::to_string(id) + " without item " + std::to_string(owner));
      continue;
    }
    if (id != last + 1) aProblems.push_back("item " + std::to_string(last + 1) + " is missing before " + std::to_string(id));
    last = id;
    if (id % 3 == 2 && (!all.count(CompanionBase + 2 * id) || !all.count(CompanionBase + 2 * id + 1)))
      aProblems.push_back("batch " + std::to_string(id) + " is not whole");
  }
  return last;
}

}  // namespace korvi::test::cursorcrash
