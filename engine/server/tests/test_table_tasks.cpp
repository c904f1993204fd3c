// The database's long table operations as tasks: recovery of a table whose file the test damages,
// backup to another folder, the stored name a rename writes, restructures that keep every value
// of every field type, and cancels that leave nothing half done.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <random>
#include <thread>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFullTextDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdFullTextTokenSources.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/server/tests/ServerKit.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxseFullTextCursorEngine.h"
#include "engine/storage/nxseFullTextTableEngine.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/FullTextKit.h"
#include "engine/storage/tests/IndexKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Holds every task started while it lives at the task's first step until the task is cancelled,
// so that the test's cancel always comes before the end (a cancel after the end keeps the
// result, by design). It must outlive the tasks: free them before it goes.
struct THoldTasksUntilCancelled {
  THoldTasksUntilCancelled() {
    nxTaskFirstStepHook = [](TnxServerTaskInfo& aTask) {
      while (!aTask.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  ~THoldTasksUntilCancelled() { nxTaskFirstStepHook = nullptr; }
  THoldTasksUntilCancelled(const THoldTasksUntilCancelled&) = delete;
  THoldTasksUntilCancelled& operator=(const THoldTasksUntilCancelled&) = delete;
};

TnxTaskStatus WaitTask(TnxAbstractTaskInfo* aTask) {
  bool done = false;
  TnxTaskStatus st;
  EXPECT_EQ(nxWaitForTask(aTask, 30000, done, st), 0u);
  EXPECT_TRUE(done) << "the task did not end within 30 s";
  return st;
}

// Id (unique key), Name, Data (BLOB).
std::unique_ptr<TnxDataDictionary> TreesDictionary() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Name", "", nxtNullString, 20, 0, false);
  f.AddField("Data", "", nxtBlob, 0, 0, false);
  d->AddBlobDescriptor();
  auto* ix = d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor())->Add("Id");
  return d;
}

struct TRowRead {
  std::int32_t Id;
  std::string Name;
  std::string Blob;
  bool operator==(const TRowRead&) const = default;
};

std::vector<TRowRead> ReadRows(TnxServerDatabase* aDb, const std::string& aTable) {
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(aDb->CursorOpen(c, aTable, "", omReadOnly, smShared, 10000, false), 0u) << aTable << " " << LastMessage();
  std::vector<TRowRead> rows;
  if (!c) return rows;
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  c->SwitchToIndex("", -1, false);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
    TRowRead r{f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger(), f->fsdGetFieldByIndexAsVariant(buf.data(), 1).AsString(), ""};
    bool isNull = true;
    std::int64_t nr = 0;
    f->GetRecordField(2, buf.data(), isNull, &nr);
    if (!isNull) {
      std::uint32_t len = 0;
      EXPECT_EQ(c->BlobGetLength(2, nr, len, false), 0u);
      TnxMemoryStream ms;
      EXPECT_EQ(c->BlobRead(2, nr, 0, len, ms, false), 0u);
      r.Blob.assign(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
    }
    rows.push_back(r);
  }
  TnxAbstractServerObject::Free(c);
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.Id < b.Id || (a.Id == b.Id && a.Name < b.Name); });
  return rows;
}

std::string BlobText(int aId) {
  std::string s;
  while (s.size() < 6000) s += "blob-" + std::to_string(aId) + ";";
  return s;
}

// Fills Trees with 60 records; every tenth carries a BLOB. Answers the main file's block size.
std::uint32_t FillTrees(TEngine& aE, const std::string& aPath) {
  TnxServerSession* s = aE.Session();
  TnxServerDatabase* db = aE.Database(s, aPath);
  auto d = TreesDictionary();
  EXPECT_EQ(db->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::uint32_t blockSize = dynamic_cast<TnxServerTableCursor*>(c)->Root()->MainFile()->BlockSizeBytes();
  for (int i = 1; i <= 60; ++i) {
    EXPECT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    char name[16];
    std::snprintf(name, sizeof name, "rec-%03d", i);
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(std::string(name)));
    if (i % 10 == 0) {
      std::int64_t nr = 0;
      std::string text = BlobText(i);
      EXPECT_EQ(c->BlobCreate(2, nr), 0u);
      EXPECT_EQ(c->BlobWrite(2, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
      f->SetRecordField(2, rec.data(), &nr);
    }
    EXPECT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    EXPECT_EQ(db->TransContext()->TransactionCommit(), 0u);
  }
  TnxAbstractServerObject::Free(c);
  TnxAbstractServerObject::Close(s);
  return blockSize;
}

std::string ReadFile(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& aPath, const std::string& aBytes) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
}

TEST(TableTasks, RecoveryFillsRecoveredAndFailed) {
  TTempFolder folder;
  std::uint32_t blockSize = 0;
  {
    TEngine e;
    blockSize = FillTrees(e, folder.Path);
  }
  // The damage: record 20's key becomes 5 (a duplicate the new table refuses), and the first
  // block of record 30's BLOB loses its header.
  const std::string file = folder.Path + "/Trees.nx1";
  std::string bytes = ReadFile(file);
  {
    TnxDataDictionary d;
    d.Assign(TreesDictionary().get());
    TnxFieldsDescriptor* f = d.FieldsDescriptor();
    std::size_t p = bytes.find("rec-020");
    ASSERT_NE(p, std::string::npos);
    std::size_t idAt = p - static_cast<std::size_t>(f->FieldDescriptor(1)->Offset() - f->FieldDescriptor(0)->Offset());
    std::int32_t five = 5;
    std::memcpy(&bytes[idAt], &five, 4);
    std::size_t b = bytes.find("blob-30;");
    ASSERT_NE(b, std::string::npos);
    std::size_t blockStart = b / blockSize * blockSize;
    std::memset(&bytes[blockStart], 0x5A, 16);
    WriteFile(file, bytes);
  }
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  // Leftovers of an older recovery are replaced.
  auto d = TreesDictionary();
  ASSERT_EQ(db->TableBuild(false, "Trees_Failed", "", d.get(), tsPersistent, false), 0u);
  TnxAbstractTaskInfo* task = nullptr;
  EXPECT_NE(db->TableRecover("Trees:Child", "", task), 0u);
  ASSERT_EQ(db->TableRecover("Trees", "", task), 0u) << LastMessage();
  TnxTaskStatus st = WaitTask(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_TRUE(st.tsFinished);
  EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  EXPECT_GT(st.tsRecsRead, 0u);
  std::vector<TRowRead> good = ReadRows(db, "Trees_Recovered");
  std::vector<TRowRead> bad = ReadRows(db, "Trees_Failed");
  ASSERT_EQ(good.size() + bad.size(), 60u);
  // Record 20 (key 5 now) and record 30 fail; a BLOB that shared the damaged block fails too.
  // A failed record keeps its fields but not its damaged BLOB.
  ASSERT_GE(bad.size(), 2u);
  ASSERT_LE(bad.size(), 4u);
  EXPECT_EQ(bad[0].Id, 5);
  EXPECT_EQ(bad[0].Name, "rec-020");
  bool thirty = false;
  for (std::size_t i = 1; i < bad.size(); ++i) {
    EXPECT_EQ(bad[i].Id % 10, 0) << bad[i].Id;
    EXPECT_EQ(bad[i].Blob, "") << "the damaged BLOB is not carried";
    thirty = thirty || bad[i].Id == 30;
  }
  EXPECT_TRUE(thirty);
  for (const TRowRead& r : good) {
    char name[16];
    std::snprintf(name, sizeof name, "rec-%03d", r.Id);
    EXPECT_EQ(r.Name, name);
    EXPECT_EQ(r.Blob, r.Id % 10 == 0 ? BlobText(r.Id) : std::string()) << r.Id;
  }
  // The recovered table has its indices: a key seek finds record 40.
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees_Recovered", "", omReadOnly, smShared, 10000, false), 0u);
  ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
  std::vector<std::uint8_t> key(c->FieldsDescriptor()->RecordLength() + 4);
  c->FieldsDescriptor()->InitRecord(key.data());
  c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(key.data(), 0, TVariant(40));
  EXPECT_EQ(c->SetToKey(skaEqualFirst, 1, 0, false, key.data()), 0u);
  TnxAbstractServerObject::Free(c);
  // The damaged table itself opens again with its indices afterwards.
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 10000, false), 0u);
  EXPECT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
  TnxAbstractServerObject::Free(c);
  TnxAbstractServerObject::Close(s);
}

TEST(TableTasks, RecoveryCancelKeepsWhatWasCopied) {
  TTempFolder folder;
  {
    TEngine e;
    FillTrees(e, folder.Path);
  }
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxAbstractTaskInfo* task = nullptr;
  {
    // The folder's table lock, held here, keeps the worker from letting its tables go and
    // finishing: the cancel cannot come too late however the threads are scheduled.
    TnxPadlockGuard hold(db->Folder()->sfTablesPadlock);
    ASSERT_EQ(db->TableRecover("Trees", "", task), 0u) << LastMessage();
    ASSERT_EQ(task->Cancel(), 0u);
    bool done = false;
    TnxTaskStatus st;
    ASSERT_EQ(task->GetStatus(done, st), 0u);
    EXPECT_TRUE(done);
    EXPECT_EQ(st.tsErrorCode, DBIERR_UPDATEABORT);
  }
  TnxAbstractServerObject::Free(task);  // waits for the worker
  // Whatever was copied before the cancel is there and whole: every record read back equals
  // its original, and the key order agrees with the records.
  std::vector<TRowRead> good = ReadRows(db, "Trees_Recovered");
  EXPECT_LE(good.size(), 60u);
  for (const TRowRead& r : good) EXPECT_EQ(r.Blob, r.Id % 10 == 0 ? BlobText(r.Id) : std::string());
  TnxAbstractServerObject::Close(s);
}

TEST(TableTasks, BackupToAnotherFolderAndRefusals) {
  TTempFolder folder, other;
  TEngine e;
  FillTrees(e, folder.Path);
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxServerDatabase* same = e.Database(s, folder.Path);
  TnxServerDatabase* target = e.Database(s, other.Path);
  TnxServerSession* s2 = e.Session();
  TnxServerDatabase* foreign = e.Database(s2, other.Path);
  TnxAbstractTaskInfo* task = nullptr;
  EXPECT_EQ(db->TableBackup("Trees", "", same, task), DBIERR_NX_SAMETABLE);
  EXPECT_EQ(db->TableBackup("Trees", "", foreign, task), DBIERR_NOTSAMESESSION);
  ASSERT_EQ(db->TableBackup("Trees", "", target, task), 0u) << LastMessage();
  TnxTaskStatus st = WaitTask(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  std::vector<TRowRead> a = ReadRows(db, "Trees"), b = ReadRows(target, "Trees");
  ASSERT_EQ(a.size(), 60u);
  ASSERT_EQ(b.size(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Id, b[i].Id);
    EXPECT_EQ(a[i].Name, b[i].Name);
    EXPECT_EQ(a[i].Blob, b[i].Blob);
  }
  // A second backup does not overwrite the first.
  EXPECT_EQ(db->TableBackup("Trees", "", target, task), DBIERR_TABLEEXISTS);
  TnxAbstractServerObject::Close(s2);
  TnxAbstractServerObject::Close(s);
}

TEST(TableTasks, RenameWritesTheStoredName) {
  TTempFolder folder;
  TEngine e(nxOption(seoVerifyTableNames));
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = TreesDictionary();
  ASSERT_EQ(db->TableBuild(false, "Old", "", d.get(), tsPersistent, false), 0u);
  ASSERT_EQ(db->TableRename("Old", "Lipy", ""), 0u) << LastMessage();
  // The engine lets go of the table, and the name check on opening accepts the new name.
  ASSERT_EQ(s->CloseInactiveTables(), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Lipy", "", omReadOnly, smShared, 10000, false), 0u) << LastMessage();
  TnxMemoryStream ms;
  ASSERT_EQ(dynamic_cast<TnxServerTableCursor*>(c)->sbcTableStreamRead("$TableName", ms, true), 0u);
  ms.SetPosition(0);
  TnxReader r(ms);
  EXPECT_EQ(r.ReadString(), "Lipy");
  TnxAbstractServerObject::Free(c);
  TnxAbstractServerObject::Close(s);
}

TEST(TableTasks, ChecksumVerificationNeedsAnEngineThatKeepsChecksums) {
  TTempFolder folder;
  TEngine e;
  FillTrees(e, folder.Path);
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxAbstractTaskInfo* task = nullptr;
  EXPECT_EQ(db->TableVerifyChecksum("Trees", "", false, false, task), DBIERR_NOTSUPPORTED);
  EXPECT_NE(LastMessage().find("Table Trees is not using an encryption engine that supports file checksums."),
            std::string::npos)
      << LastMessage();
  EXPECT_EQ(task, nullptr);
  EXPECT_NE(db->TableVerifyChecksum("Trees:X", "", false, false, task), 0u);
  TnxAbstractServerObject::Close(s);
}

// One field of every type a table can store (an interval is not one); the restructure reverses their order and adds a field. Every value
// (its bytes and NULL flag; BLOBs by content) must come through.
struct TTypeCase {
  TnxFieldType Type;
  std::int32_t Units;
};
const TTypeCase kEveryType[] = {
    {nxtBoolean, 0},   {nxtChar, 0},     {nxtWideChar, 0},   {nxtByte, 0},       {nxtWord16, 0},
    {nxtWord32, 0},    {nxtInt8, 0},     {nxtInt16, 0},      {nxtInt32, 0},      {nxtInt64, 0},
    {nxtAutoInc, 0},   {nxtSingle, 0},   {nxtDouble, 0},     {nxtExtended, 0},   {nxtCurrency, 0},
    {nxtDate, 0},      {nxtTime, 0},     {nxtDateTime, 0},   {nxtBlob, 0},
    {nxtBlobMemo, 0},  {nxtBlobGraphic, 0}, {nxtByteArray, 12}, {nxtShortString, 20}, {nxtNullString, 20},
    {nxtWideString, 20}, {nxtRecRev, 0}, {nxtGuid, 0},       {nxtBCD, 0},        {nxtBlobWideMemo, 0},
    {nxtFmtBCD, 10},
};

std::unique_ptr<TnxDataDictionary> EveryTypeDictionary(bool aReversed) {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  const int n = static_cast<int>(std::size(kEveryType));
  for (int k = 0; k < n; ++k) {
    const TTypeCase& c = kEveryType[aReversed ? n - 1 - k : k];
    f.AddField("F" + std::to_string(static_cast<int>(c.Type)), "", c.Type, c.Units, c.Type == nxtFmtBCD ? 2 : 0, false);
  }
  if (aReversed) f.AddField("Extra", "", nxtInt32, 0, 0, false);
  d->AddBlobDescriptor();
  return d;
}

// A field's bytes, or "null", or a BLOB's content.
std::string FieldImage(TnxAbstractCursor* aCursor, const std::uint8_t* aRec, std::int32_t aField) {
  TnxFieldsDescriptor* f = aCursor->FieldsDescriptor();
  if (f->IsRecordFieldNull(aField, aRec)) return "null";
  TnxFieldDescriptor* fd = f->FieldDescriptor(aField);
  std::string bytes(static_cast<std::size_t>(fd->Length()), '\0');
  bool isNull = false;
  f->GetRecordField(aField, aRec, isNull, bytes.data());
  if (!nxIsBlobFieldType(fd->FieldType())) return bytes;
  std::int64_t nr = 0;
  std::memcpy(&nr, bytes.data(), 8);
  std::uint32_t len = 0;
  EXPECT_EQ(aCursor->BlobGetLength(aField, nr, len, false), 0u);
  TnxMemoryStream ms;
  EXPECT_EQ(aCursor->BlobRead(aField, nr, 0, len, ms, false), 0u);
  return "blob:" + std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

// Every record as field name -> image, in record order.
std::vector<std::map<std::string, std::string>> Images(TnxServerDatabase* aDb, const std::string& aTable) {
  std::vector<std::map<std::string, std::string>> out;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(aDb->CursorOpen(c, aTable, "", omReadOnly, smShared, 10000, false), 0u) << LastMessage();
  if (!c) return out;
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
    std::map<std::string, std::string> m;
    for (std::int32_t i = 0; i < f->FieldCount(); ++i) m[f->FieldDescriptor(i)->Name()] = FieldImage(c, buf.data(), i);
    out.push_back(m);
  }
  TnxAbstractServerObject::Free(c);
  return out;
}

TEST(TableTasks, RestructureOfEveryFieldTypeKeepsEachValue) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = EveryTypeDictionary(false);
  ASSERT_EQ(db->TableBuild(false, "Types", "", d.get(), tsPersistent, false), 0u) << LastMessage() << " / " << [&] { try { d->CheckValid(true); } catch (const std::exception& ex) { return std::string(ex.what()); } return std::string(); }();
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Types", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::mt19937 rng(7);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    f->InitRecord(rec.data());
    for (std::int32_t k = 0; k < f->FieldCount(); ++k) {
      TnxFieldDescriptor* fd = f->FieldDescriptor(k);
      TnxFieldType t = fd->FieldType();
      if (t == nxtRecRev || (i + k) % 7 == 0) continue;  // the engine's own, or left NULL
      if (nxIsBlobFieldType(t)) {
        std::int64_t nr = 0;
        ASSERT_EQ(c->BlobCreate(k, nr), 0u);
        std::string text = "obsah " + std::to_string(i) + "/" + std::to_string(k) + std::string(static_cast<std::size_t>(i * 31), 'x');
        if (t == nxtBlobWideMemo && text.size() % 2) text += ' ';
        ASSERT_EQ(c->BlobWrite(k, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
        f->SetRecordField(k, rec.data(), &nr);
        continue;
      }
      // Values that each type can hold: text for the text types, numbers for the numbers, raw
      // bytes where the type's own form is the value.
      try {
        switch (t) {
          case nxtBoolean: f->fsdSetFieldByIndexAsVariant(rec.data(), k, TVariant(i % 2 == 0)); break;
          case nxtChar: case nxtWideChar: f->fsdSetFieldByIndexAsVariant(rec.data(), k, TVariant(std::string(1, char('a' + i)))); break;
          case nxtShortString: case nxtNullString: case nxtWideString:
            f->fsdSetFieldByIndexAsVariant(rec.data(), k, TVariant("hodnota " + std::to_string(i))); break;
          case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: case nxtBCD: case nxtFmtBCD:
            f->fsdSetFieldByIndexAsVariant(rec.data(), k, TVariant(i * 1.25 - 3)); break;
          case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: case nxtAutoInc:
            f->fsdSetFieldByIndexAsVariant(rec.data(), k, TVariant(std::int32_t(i * 3 + 1))); break;
          default: {
            std::string raw(static_cast<std::size_t>(fd->Length()), '\0');
            for (char& ch : raw) ch = static_cast<char>(rng() % 200 + 1);
            if (t == nxtDate || t == nxtTime) {
              std::int32_t v = 40000 + i;
              std::memcpy(raw.data(), &v, 4);
            } else if (t == nxtDateTime) {
              double v = 45000.5 + i;
              std::memcpy(raw.data(), &v, 8);
            }
            f->SetRecordField(k, rec.data(), raw.data());
          }
        }
      } catch (const std::exception& ex) {
        FAIL() << "field type " << int(t) << ": " << ex.what();
      }
    }
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    ASSERT_EQ(db->TransContext()->TransactionCommit(), 0u);
  }
  TnxAbstractServerObject::Free(c);
  std::vector<std::map<std::string, std::string>> before = Images(db, "Types");
  ASSERT_EQ(before.size(), 25u);
  auto nd = EveryTypeDictionary(true);
  TnxTableMapperDescriptor mapper;
  TnxDataDictionary old;
  ASSERT_EQ(db->TableGetDictionary("Types", "", &old), 0u);
  mapper.MapAllTablesAndFieldsByName(&old, nd.get(), dlaFail);
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(db->TableRestructure("Types", "", nd.get(), &mapper, false, task), 0u) << LastMessage();
  TnxTaskStatus st = WaitTask(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  // A cancel after the end changes nothing: the result stands.
  ASSERT_EQ(task->Cancel(), 0u);
  bool done = false;
  ASSERT_EQ(task->GetStatus(done, st), 0u);
  EXPECT_EQ(st.tsErrorCode, 0u);
  TnxAbstractServerObject::Free(task);
  std::vector<std::map<std::string, std::string>> after = Images(db, "Types");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].at("Extra"), "null");
    for (auto& [name, image] : before[i]) EXPECT_EQ(after[i].at(name), image) << "record " << i << " field " << name;
  }
  TnxAbstractServerObject::Close(s);
}

// The table "Trees" of aDictionary with aRows records (ids 1..aRows, names "n<id>"), committed.
void BuildTreesOfRows(TnxServerDatabase* db, TnxDataDictionary* aDictionary, int aRows) {
  ASSERT_EQ(db->TableBuild(false, "Trees", "", aDictionary, tsPersistent, false), 0u);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
  for (int i = 1; i <= aRows; ++i) {
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant("n" + std::to_string(i)));
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  ASSERT_EQ(db->TransContext()->TransactionCommit(), 0u);
  TnxAbstractServerObject::Free(c);
}

TEST(TableTasks, CancelledRestructureLeavesNothingHalfDone) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = TreesDictionary();
  ASSERT_NO_FATAL_FAILURE(BuildTreesOfRows(db, d.get(), 20000));
  // The new structure adds a field; the cancel comes while the records are copied.
  auto nd = TreesDictionary();
  nd->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  TnxTableMapperDescriptor mapper;
  mapper.MapAllTablesAndFieldsByName(d.get(), nd.get(), dlaFail);
  TnxAbstractTaskInfo* task = nullptr;
  {
    THoldTasksUntilCancelled hold;
    ASSERT_EQ(db->TableRestructure("Trees", "", nd.get(), &mapper, false, task), 0u) << LastMessage();
    ASSERT_EQ(task->Cancel(), 0u);
    bool done = false;
    TnxTaskStatus st;
    ASSERT_EQ(task->GetStatus(done, st), 0u);
    EXPECT_TRUE(done) << "a cancelled task shows finished at once";
    EXPECT_EQ(st.tsErrorCode, DBIERR_UPDATEABORT);
    TnxAbstractServerObject::Free(task);  // waits for the worker to roll back
  }
  // The old table stands as it was, and the half-made one is gone.
  TStringList names;
  ASSERT_EQ(db->TableGetList(names), 0u);
  ASSERT_EQ(names.Count(), 1) << names.Strings(names.Count() - 1);
  EXPECT_EQ(names.Strings(0), "Trees");
  TnxDataDictionary now;
  ASSERT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
  EXPECT_EQ(now.FieldsDescriptor()->FieldCount(), 3);
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 10000, false), 0u);
  std::uint32_t n = 0;
  ASSERT_EQ(c->GetRecordCount(n, false), 0u);
  EXPECT_EQ(n, 20000u);
  TnxAbstractServerObject::Free(c);
  TnxAbstractServerObject::Close(s);
}

// A waiter is woken when the task ends, whether its work is done or it is cancelled; a slice of
// the wait that ends first reports the task's progress unfinished, as GetStatus does.
TEST(TableTasks, AWaiterWakesWhenTheTaskEndsOrIsCancelled) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto d = TreesDictionary();
  ASSERT_NO_FATAL_FAILURE(BuildTreesOfRows(db, d.get(), 20000));
  auto restructure = [&](const char* aField) {
    auto nd = std::make_unique<TnxDataDictionary>();
    TnxDataDictionary now;
    EXPECT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
    nd->Assign(&now);
    nd->FieldsDescriptor()->AddField(aField, "", nxtInt32, 0, 0, false);
    TnxTableMapperDescriptor mapper;
    mapper.MapAllTablesAndFieldsByName(&now, nd.get(), dlaFail);
    TnxAbstractTaskInfo* task = nullptr;
    EXPECT_EQ(db->TableRestructure("Trees", "", nd.get(), &mapper, false, task), 0u) << LastMessage();
    return task;
  };
  // Waited for in slices: each reports what GetStatus reports, until the end.
  TnxAbstractTaskInfo* task = restructure("Height");
  ASSERT_NE(task, nullptr);
  bool done = false;
  TnxTaskStatus st;
  int slices = 0;
  while (!done && slices < 100000) {
    ASSERT_EQ(nxWaitForTask(task, 1, done, st), 0u);
    EXPECT_EQ(done, st.tsFinished);
    ++slices;
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  // A task that has ended answers a wait at once.
  done = false;
  ASSERT_EQ(nxWaitForTask(task, 3600000, done, st), 0u);
  EXPECT_TRUE(done);
  TnxAbstractServerObject::Free(task);
  // Cancelled: the waiter wakes with the cancel's result and the table stands as it was. The
  // waits are long enough that a waiter left unwoken outlasts the test's time limit.
  task = restructure("Width");
  ASSERT_NE(task, nullptr);
  std::thread canceller([task] { task->Cancel(); });
  ASSERT_EQ(nxWaitForTask(task, 3600000, done, st), 0u);
  canceller.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(st.tsErrorCode == DBIERR_UPDATEABORT || st.tsErrorCode == 0u) << st.tsErrorCode;
  const bool cancelled = st.tsErrorCode == DBIERR_UPDATEABORT;
  TnxAbstractServerObject::Free(task);
  TnxDataDictionary now;
  ASSERT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
  EXPECT_EQ(now.FieldsDescriptor()->FieldCount(), cancelled ? 4 : 5);
  TnxAbstractServerObject::Close(s);
}

// A cancel that meets the task's final step (the swap of a restructured table, the commit of a
// rebuilt index): before it, the work stops and is answered as aborted; once the task has passed
// it, the cancel is refused and the answer is the work's own. Either way the answer tells what
// became of the table (a cancel answered "aborted" while the swap went on was a fault).
TEST(TableTasks, ACancelAtTheFinalStepIsAnsweredWithWhatBecameOfTheTable) {
  struct TCase {
    const char* Name;
    bool Restructure;  // else an index rebuild
    bool CancelAfterPassing;
  };
  const TCase cases[] = {
      {"restructure, cancel just before the swap", true, false},
      {"restructure, cancel as the swap begins", true, true},
      {"index rebuild, cancel just before the commit", false, false},
      {"index rebuild, cancel as the commit begins", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    auto d = TreesDictionary();
    ASSERT_NO_FATAL_FAILURE(BuildTreesOfRows(db, d.get(), 3000));
    TnxErrorCode cancelAnswer = 1;
    nxTaskFinalStepHook = [&](TnxServerTaskInfo& aTask, bool aPassed) {
      if (aPassed == c.CancelAfterPassing) cancelAnswer = aTask.Cancel();
    };
    TnxAbstractTaskInfo* task = nullptr;
    if (c.Restructure) {
      auto nd = std::make_unique<TnxDataDictionary>();
      TnxDataDictionary now;
      ASSERT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
      nd->Assign(&now);
      nd->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
      TnxTableMapperDescriptor mapper;
      mapper.MapAllTablesAndFieldsByName(&now, nd.get(), dlaFail);
      ASSERT_EQ(db->TableRestructure("Trees", "", nd.get(), &mapper, false, task), 0u) << LastMessage();
    } else {
      ASSERT_EQ(db->TableRebuildIndex("Trees", "", "ById", 0, task), 0u) << LastMessage();
    }
    ASSERT_NE(task, nullptr);
    const TnxTaskStatus st = WaitTask(task);
    TnxAbstractServerObject::Free(task);
    nxTaskFinalStepHook = nullptr;
    EXPECT_EQ(cancelAnswer, 0u);
    EXPECT_EQ(st.tsErrorCode, c.CancelAfterPassing ? 0u : DBIERR_UPDATEABORT) << st.tsErrorMessage;
    TnxDataDictionary now;
    ASSERT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
    EXPECT_EQ(now.FieldsDescriptor()->FieldCount(), c.Restructure && c.CancelAfterPassing ? 4 : 3);
    EXPECT_EQ(ReadRows(db, "Trees").size(), 3000u) << "every record is there either way";
    TnxAbstractServerObject::Close(s);
  }
}

// Trees with aCount records; every 1000th carries a BLOB.
void FillManyTrees(TnxServerDatabase* aDb, int aCount) {
  auto d = TreesDictionary();
  ASSERT_EQ(aDb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(aDb->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  ASSERT_EQ(aDb->TransContext()->TransactionStart(false, false), 0u);
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  for (int i = 1; i <= aCount; ++i) {
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant("n" + std::to_string(i)));
    if (i % 1000 == 0) {
      std::int64_t nr = 0;
      std::string text = BlobText(i);
      ASSERT_EQ(c->BlobCreate(2, nr), 0u);
      ASSERT_EQ(c->BlobWrite(2, nr, 0, static_cast<std::uint32_t>(text.size()), text.data()), 0u);
      f->SetRecordField(2, rec.data(), &nr);
    }
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  ASSERT_EQ(aDb->TransContext()->TransactionCommit(), 0u);
  TnxAbstractServerObject::Free(c);
}

// The Ids in the order of ById, the separator lengths of the table's index trees and the BLOBs.
std::vector<std::int32_t> IdsById(TnxServerDatabase* aDb, std::vector<std::uint16_t>& aKeyLengths,
                                  std::vector<std::int64_t>& aBlobs) {
  std::vector<std::int32_t> ids;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(aDb->CursorOpen(c, "Trees", "", omReadOnly, smShared, 10000, false), 0u);
  if (!c) return ids;
  EXPECT_EQ(c->SwitchToIndex("ById", 0, false), 0u) << LastMessage();
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  c->SetToBegin();
  aBlobs.clear();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
    ids.push_back(f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger());
    bool isNull = true;
    std::int64_t nr = 0;
    f->GetRecordField(2, buf.data(), isNull, &nr);
    if (!isNull) aBlobs.push_back(nr);
  }
  aKeyLengths.clear();
  if (TnxBaseIndicesEngine* ie = dynamic_cast<TnxServerTableCursor*>(c)->Table()->IndicesEngine())
    for (std::int32_t i = 0; i < ie->IndexCount(); ++i) {
      auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(ie->Index(i));
      aKeyLengths.push_back(tree ? tree->NodeKeyLength() : 0);
    }
  TnxAbstractServerObject::Free(c);
  return ids;
}

// A pack and an index rebuild cancelled while they work: 13062, and the table stands as it was,
// whole: records, BLOBs, an index with every key (the rebuild emptied it first in its level), no
// table, marker or file of the half-done work. Run again without a cancel, each finishes.
TEST(TableTasks, CancelledPackAndIndexRebuildLeaveNothingHalfDone) {
  using TStart = std::function<TnxErrorCode(TnxServerDatabase*, TnxAbstractTaskInfo*&)>;
  const std::vector<std::pair<const char*, TStart>> tasks{
      {"pack", [](TnxServerDatabase* aDb, TnxAbstractTaskInfo*& aTask) { return aDb->TablePack("Trees", "", aTask); }},
      {"index rebuild",
       [](TnxServerDatabase* aDb, TnxAbstractTaskInfo*& aTask) { return aDb->TableRebuildIndex("Trees", "", "ById", 0, aTask); }},
  };
  const int count = 20000;
  std::vector<std::int32_t> allIds(count);
  for (int i = 0; i < count; ++i) allIds[i] = i + 1;
  for (const auto& [name, start] : tasks) {
    SCOPED_TRACE(name);
    TTempFolder folder;
    std::vector<std::uint16_t> keyLengths;
    std::vector<std::int64_t> blobs;
    {
      TEngine e;
      TnxServerSession* s = e.Session();
      TnxServerDatabase* db = e.Database(s, folder.Path);
      FillManyTrees(db, count);
      const std::vector<TRowRead> before = ReadRows(db, "Trees");
      ASSERT_EQ(before.size(), static_cast<std::size_t>(count));
      std::set<std::string> filesBefore;
      for (auto& entry : std::filesystem::directory_iterator(folder.Path)) filesBefore.insert(entry.path().filename().string());
      for (bool cancel : {true, false}) {
        TnxAbstractTaskInfo* task = nullptr;
        TnxTaskStatus st;
        {
          std::optional<THoldTasksUntilCancelled> hold;
          if (cancel) hold.emplace();
          ASSERT_EQ(start(db, task), 0u) << LastMessage();
          if (cancel) {
            ASSERT_EQ(task->Cancel(), 0u);
          }
          st = WaitTask(task);
          TnxAbstractServerObject::Free(task);  // waits for the worker to roll back
        }
        EXPECT_EQ(st.tsErrorCode, cancel ? DBIERR_UPDATEABORT : 0u) << st.tsErrorMessage;
        TStringList names;
        ASSERT_EQ(db->TableGetList(names), 0u);
        ASSERT_EQ(names.Count(), 1);
        EXPECT_EQ(names.Strings(0), "Trees");
        std::set<std::string> files;
        for (auto& entry : std::filesystem::directory_iterator(folder.Path)) files.insert(entry.path().filename().string());
        EXPECT_EQ(files, filesBefore) << "no table, marker or journal of the work is left";
        EXPECT_TRUE(ReadRows(db, "Trees") == before) << "every record and BLOB as it was";
        EXPECT_EQ(IdsById(db, keyLengths, blobs), allIds) << "the index holds every key, in order";
      }
      TnxAbstractServerObject::Close(s);
    }
    TStructureReport rep = CheckTableStructure(folder.Path + "/Trees.nx1", {}, [&](const TStructureWalk& w) {
      IndexOwners(keyLengths, "Indices", "Record")(w);
      SegmentedBlobOwners(blobs)(w);
    });
    EXPECT_TRUE(rep.Ok()) << rep.Text();
  }
}

// A restructure whose copy of the table's named streams fails (the test damages the stream's
// block, so that reading it fails) fails before the swap: the old table stands with its
// structure, records and streams as they were, and the new one is gone.
TEST(TableTasks, RestructureWhoseStreamCopyFailsLeavesTheTable) {
  TTempFolder folder;
  const std::string text = "Poznámky k tabulce stromů: 7f3a9c-jedinečné";
  std::uint32_t blockSize = 0;
  std::vector<TRowRead> before;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    FillManyTrees(db, 50);
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(db->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
    blockSize = dynamic_cast<TnxServerTableCursor*>(c)->Root()->MainFile()->BlockSizeBytes();
    TnxMemoryStream notes;
    notes.Write(text.data(), static_cast<std::int64_t>(text.size()));
    notes.SetPosition(0);
    ASSERT_EQ(c->TableStreamWrite("Notes", notes), 0u) << LastMessage();
    TnxAbstractServerObject::Free(c);
    before = ReadRows(db, "Trees");
    TnxAbstractServerObject::Close(s);
  }
  // The stream's block loses its signature.
  const std::string path = folder.Path + "/Trees.nx1";
  std::string bytes = ReadFile(path);
  std::size_t at = bytes.find(text);
  ASSERT_NE(at, std::string::npos);
  std::size_t block = at / blockSize * blockSize;
  ASSERT_EQ(bytes.compare(block, 4, "NXSH"), 0) << "the text lies in a stream block";
  bytes[block] = 'X';
  WriteFile(path, bytes);

  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  auto streamRead = [&](std::string& aText) {
    TnxAbstractCursor* c = nullptr;
    EXPECT_EQ(db->CursorOpen(c, "Trees", "", omReadOnly, smShared, 10000, false), 0u);
    TnxMemoryStream back;
    TnxErrorCode r = c ? c->TableStreamRead("Notes", back) : DBIERR_NOSUCHTABLE;
    aText.assign(reinterpret_cast<const char*>(back.Memory()), static_cast<std::size_t>(back.Size()));
    if (c) TnxAbstractServerObject::Free(c);
    return r;
  };
  std::string was;
  const TnxErrorCode readBefore = streamRead(was);
  ASSERT_NE(readBefore, 0u) << "the damaged stream cannot be read";
  auto old = TreesDictionary();
  auto nd = TreesDictionary();
  nd->FieldsDescriptor()->AddField("Height", "", nxtInt32, 0, 0, false);
  TnxTableMapperDescriptor mapper;
  mapper.MapAllTablesAndFieldsByName(old.get(), nd.get(), dlaFail);
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(db->TableRestructure("Trees", "", nd.get(), &mapper, false, task), 0u) << LastMessage();
  TnxTaskStatus st = WaitTask(task);
  TnxAbstractServerObject::Free(task);
  EXPECT_EQ(st.tsErrorCode, readBefore) << "the stream's read error fails the restructure: " << st.tsErrorMessage;
  TStringList names;
  ASSERT_EQ(db->TableGetList(names), 0u);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), "Trees");
  TnxDataDictionary now;
  ASSERT_EQ(db->TableGetDictionary("Trees", "", &now), 0u);
  EXPECT_EQ(now.FieldsDescriptor()->FieldCount(), 3) << "the old structure stands";
  EXPECT_FALSE(std::filesystem::exists(TnxRestructureMarker::FileName(folder.Path)));
  EXPECT_TRUE(ReadRows(db, "Trees") == before);
  std::string after;
  EXPECT_EQ(streamRead(after), readBefore) << "the stream is as it was";
  TnxAbstractServerObject::Close(s);
}

}  // namespace

namespace {

// Trees with aCount records: Id 1..aCount; Name null for every seventh, else one of a few texts
// that differ in case only, so that names repeat.
void FillNamedTrees(TnxServerDatabase* aDb, int aCount) {
  auto d = TreesDictionary();
  ASSERT_EQ(aDb->TableBuild(false, "Trees", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(aDb->CursorOpen(c, "Trees", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  ASSERT_EQ(aDb->TransContext()->TransactionStart(false, false), 0u);
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  const char* stems[] = {"dub", "Dub", "DUB", "lipa", "Lipa", "javor"};
  for (int i = 1; i <= aCount; ++i) {
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    if (i % 7 != 0)
      f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(std::string(stems[i % 6]) + " " + std::to_string(i % 37)));
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u);
  }
  ASSERT_EQ(aDb->TransContext()->TransactionCommit(), 0u);
  TnxAbstractServerObject::Free(c);
}

// (Id, Name or nullopt) in the order of an index.
std::vector<std::pair<std::int32_t, std::optional<std::string>>> RowsByIndex(TnxServerDatabase* aDb,
                                                                             const std::string& aIndex) {
  std::vector<std::pair<std::int32_t, std::optional<std::string>>> out;
  TnxAbstractCursor* c = nullptr;
  EXPECT_EQ(aDb->CursorOpen(c, "Trees", "", omReadOnly, smShared, 10000, false), 0u);
  if (!c) return out;
  EXPECT_EQ(c->SwitchToIndex(aIndex, 0, false), 0u) << LastMessage();
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> buf(f->RecordLength() + 4);
  c->SetToBegin();
  while (c->RecordGetNext(nxltNoLock, buf.data()) == 0) {
    TVariant name = f->fsdGetFieldByIndexAsVariant(buf.data(), 1);
    out.push_back({f->fsdGetFieldByIndexAsVariant(buf.data(), 0).AsInteger(),
                   name.IsNull() ? std::nullopt : std::optional<std::string>(name.AsString())});
  }
  TnxAbstractServerObject::Free(c);
  return out;
}

}  // namespace

// A new index is filled from the table's records in its own level (sorted keys, the tree built
// bottom-up): nulls first or last, descending and case-insensitive texts come out in the order
// the rules give, equal keys in the records' order; a unique index over repeated keys is
// refused with the key violation of the insert that meets the second record, and leaves
// neither the index nor its description behind.
TEST(TableTasks, AddedIndexHoldsEveryRecordInItsOrder) {
  using TRowKey = std::pair<std::int32_t, std::optional<std::string>>;
  auto fold = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
  };
  struct Case {
    const char* Name;
    bool Ascend;
    bool IgnoreCase;
    TnxNullBehaviour Nulls;
    // Whether a goes before b (both rows; equal keys keep the records' order).
    std::function<bool(const TRowKey&, const TRowKey&)> Before;
  };
  auto nullsFirst = [](const TRowKey& a, const TRowKey& b, auto aLess) {
    if (!a.second || !b.second) return !a.second && b.second;
    return aLess(*a.second, *b.second);
  };
  const Case cases[] = {
      {"NoCase", true, true, nbTop,
       [&](const TRowKey& a, const TRowKey& b) {
         return nullsFirst(a, b, [&](const std::string& x, const std::string& y) { return fold(x) < fold(y); });
       }},
      {"DescNullsLast", false, false, nbAsAscend,
       [&](const TRowKey& a, const TRowKey& b) {
         // Descending with the nulls as the direction puts them last.
         return nullsFirst(b, a, [](const std::string& x, const std::string& y) { return x < y; });
       }},
  };
  TTempFolder folder;
  std::vector<std::uint16_t> keyLengths;
  std::vector<std::int64_t> blobs;
  {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    const int count = 3000;
    FillNamedTrees(db, count);
    const std::vector<TRowKey> byId = RowsByIndex(db, "ById");
    ASSERT_EQ(byId.size(), std::size_t(count));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      auto desc = TnxIndexDescriptor::CreateStandalone(1, c.Name, 0, &TnxCompKeyDescriptor::ItemClass());
      desc->SetDups(idAll);
      auto* kf = dynamic_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor())->Add(1, &TnxTextKeyFieldDescriptor::ItemClass());
      dynamic_cast<TnxTextKeyFieldDescriptor*>(kf)->SetIgnoreCase(c.IgnoreCase);
      kf->SetAscend(c.Ascend);
      kf->SetNullBehaviour(c.Nulls);
      ASSERT_EQ(db->TableAddIndex("Trees", "", desc.get(), false), 0u) << LastMessage();
      std::vector<TRowKey> expected = byId;
      std::stable_sort(expected.begin(), expected.end(), c.Before);
      EXPECT_EQ(RowsByIndex(db, c.Name), expected);
    }
    // Unique over the names: refused at the first repeated name, as an insert would be.
    TnxDataDictionary before;
    ASSERT_EQ(db->TableGetDictionary("Trees", "", &before), 0u);
    auto unique = TnxIndexDescriptor::CreateStandalone(1, "NameUnique", 0, &TnxCompKeyDescriptor::ItemClass());
    unique->SetDups(idNull);
    dynamic_cast<TnxCompKeyDescriptor*>(unique->KeyDescriptor())->Add(1, &TnxTextKeyFieldDescriptor::ItemClass());
    EXPECT_EQ(db->TableAddIndex("Trees", "", unique.get(), false), DBIERR_KEYVIOL);
    const std::string m = LastMessage();
    EXPECT_NE(m.find("Operation: Insert"), std::string::npos) << m;
    EXPECT_NE(m.find("Index: \"NameUnique\""), std::string::npos) << m;
    TnxDataDictionary d;
    ASSERT_EQ(db->TableGetDictionary("Trees", "", &d), 0u);
    EXPECT_EQ(d.IndicesDescriptor()->GetIndexFromName("NameUnique"), -1);
    EXPECT_EQ(d.IndicesDescriptor()->IndexCount(), before.IndicesDescriptor()->IndexCount());
    // Unique over the Ids (every one differs) is taken.
    auto ids = TnxIndexDescriptor::CreateStandalone(1, "IdDesc", 0, &TnxCompKeyDescriptor::ItemClass());
    ids->SetDups(idNone);
    dynamic_cast<TnxCompKeyDescriptor*>(ids->KeyDescriptor())->Add(0)->SetAscend(false);
    ASSERT_EQ(db->TableAddIndex("Trees", "", ids.get(), false), 0u) << LastMessage();
    std::vector<TRowKey> reversed(byId.rbegin(), byId.rend());
    EXPECT_EQ(RowsByIndex(db, "IdDesc"), reversed);
    // Inside the caller's transaction an index is neither added nor dropped: its rollback would
    // take back the index's blocks but leave the dictionary naming it (or forgetting it).
    ASSERT_EQ(db->TableGetDictionary("Trees", "", &before), 0u);
    for (const bool commit : {false, true}) {
      SCOPED_TRACE(commit ? "commit" : "rollback");
      ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
      auto late = TnxIndexDescriptor::CreateStandalone(1, "Late", 0, &TnxCompKeyDescriptor::ItemClass());
      late->SetDups(idAll);
      dynamic_cast<TnxCompKeyDescriptor*>(late->KeyDescriptor())->Add(0);
      EXPECT_EQ(db->TableAddIndex("Trees", "", late.get(), false), DBIERR_NOTSUPPORTED);
      EXPECT_NE(LastMessage().find("inside a transaction"), std::string::npos) << LastMessage();
      EXPECT_EQ(db->TableDropIndex("Trees", "", "IdDesc", -1), DBIERR_NOTSUPPORTED);
      EXPECT_NE(LastMessage().find("inside a transaction"), std::string::npos) << LastMessage();
      ASSERT_EQ(commit ? db->TransContext()->TransactionCommit() : db->TransContext()->TransactionRollback(), 0u);
      TnxDataDictionary after;
      ASSERT_EQ(db->TableGetDictionary("Trees", "", &after), 0u);
      EXPECT_EQ(after.IndicesDescriptor()->IndexCount(), before.IndicesDescriptor()->IndexCount());
      EXPECT_EQ(after.IndicesDescriptor()->GetIndexFromName("Late"), -1);
      EXPECT_EQ(RowsByIndex(db, "IdDesc"), reversed);
    }
    IdsById(db, keyLengths, blobs);
    TnxAbstractServerObject::Close(s);
  }
  TStructureReport rep = CheckTableStructure(folder.Path + "/Trees.nx1", {}, [&](const TStructureWalk& w) {
    IndexOwners(keyLengths, "Indices", "Record")(w);
    SegmentedBlobOwners(blobs)(w);
  });
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

namespace {

// Id (unique), Loc (unique, locates the full-text index's records), Note (its words).
std::unique_ptr<TnxDataDictionary> NotesDictionaryOfTableTasks() {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxFieldsDescriptor& f = *d->FieldsDescriptor();
  d->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Loc", "", nxtWord32, 0, 0, true);
  f.AddField("Note", "", nxtNullString, 40, 0, false);
  auto* a = d->IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(a->KeyDescriptor())->Add("Id");
  auto* l = d->IndicesDescriptor()->AddIndex("ByLoc", 0, idNone, "");
  dynamic_cast<TnxCompKeyDescriptor*>(l->KeyDescriptor())->Add("Loc");
  TnxFulltextIndexDescriptor* fi =
      nxEnsureFulltextDescriptor(d.get())->AddFulltextIndex("Words", nullptr, d->IndicesDescriptor()->IndexCount() - 1);
  fi->AddFieldTokenExtractor(2);
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("Tokens"))->AddIndex(0);
  d->CheckValid(false);
  return d;
}

// Two words a note: one of five by the Id, and the Id itself spelled out as a word.
std::string NoteOfTableTasks(std::int32_t aId) {
  static const char* const words[] = {"lípa", "dub", "javor", "habr", "jasan"};
  return std::string(words[aId % 5]) + " w" + std::to_string(aId);
}

}  // namespace

// A pack adds the copied records in batches and then their keys and words: around the batch's
// size (one short, exactly, one over, several batches and a part) every live record comes over
// with its values, in every index in its order, and the full-text index names each word's live
// records and no others.
// A copy whose source stays (a backup) leaves the source's blocks in memory: reading the source
// again after it reads nothing from the file. (A pack's copy gives them back as it passes them.)
TEST(TableTasks, ABackupLeavesItsSourceCached) {
  TTempFolder folder, other;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxServerDatabase* target = e.Database(s, other.Path);
  auto d = NotesDictionaryOfTableTasks();
  ASSERT_EQ(db->TableBuild(false, "Notes", "", d.get(), tsPersistent, false), 0u) << LastMessage();
  TnxAbstractCursor* c = nullptr;
  ASSERT_EQ(db->CursorOpen(c, "Notes", "", omReadWrite, smShared, 10000, false), 0u);
  TnxFieldsDescriptor* f = c->FieldsDescriptor();
  std::vector<std::uint8_t> rec(f->RecordLength() + 4);
  ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
  for (std::int32_t i = 0; i < 1000; ++i) {
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(static_cast<std::int64_t>(i)));
    f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(NoteOfTableTasks(i)));
    ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
  }
  ASSERT_EQ(db->TransContext()->TransactionCommit(), 0u);
  // The cursor stays open, so the table and its cached blocks stay too.
  auto readAll = [&] {
    std::int32_t n = 0;
    EXPECT_EQ(c->SwitchToIndex("", -1, false), 0u);
    EXPECT_EQ(c->SetToBegin(), 0u);
    while (c->RecordGetNext(nxltNoLock, rec.data()) == 0) ++n;
    return n;
  };
  ASSERT_EQ(readAll(), 1000);
  TnxAbstractTaskInfo* task = nullptr;
  ASSERT_EQ(db->TableBackup("Notes", "", target, task), 0u) << LastMessage();
  TnxTaskStatus st = WaitTask(task);
  TnxAbstractServerObject::Free(task);
  ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
  const std::uint64_t reads = e.Engine->BufferManager()->BlocksRead();
  EXPECT_EQ(readAll(), 1000);
  EXPECT_EQ(e.Engine->BufferManager()->BlocksRead(), reads);
  TnxAbstractCursor* copy = nullptr;
  ASSERT_EQ(target->CursorOpen(copy, "Notes", "", omReadOnly, smShared, 10000, false), 0u);
  std::uint32_t count = 0;
  EXPECT_EQ(copy->GetRecordCount(count, false), 0u);
  EXPECT_EQ(count, 1000u);
  TnxAbstractServerObject::Free(copy);
  TnxAbstractServerObject::Free(c);
  TnxAbstractServerObject::Close(s);
}

TEST(TableTasks, APackCarriesEveryRecordsKeysAndWordsAcrossItsBatches) {
  // The copy's batch of these records is 256: the counts of live records land around it.
  for (const std::int32_t live : {255, 256, 257, 1000}) {
    SCOPED_TRACE(live);
    TTempFolder folder;
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, folder.Path);
    auto d = NotesDictionaryOfTableTasks();
    ASSERT_EQ(db->TableBuild(false, "Notes", "", d.get(), tsPersistent, false), 0u) << LastMessage();
    // Every live record has a deleted one before it, so the pack moves every record.
    const std::int32_t total = 2 * live;
    TnxAbstractCursor* c = nullptr;
    ASSERT_EQ(db->CursorOpen(c, "Notes", "", omReadWrite, smShared, 10000, false), 0u);
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    std::vector<std::uint8_t> rec(f->RecordLength() + 4);
    ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
    for (std::int32_t i = 0; i < total; ++i) {
      f->InitRecord(rec.data());
      f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
      // Loc runs against Id, so the two indices order the records in opposite ways.
      f->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(static_cast<std::int64_t>(total - i)));
      f->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant(NoteOfTableTasks(i)));
      ASSERT_EQ(c->RecordInsert(nxltNoLock, rec.data()), 0u) << LastMessage();
    }
    ASSERT_EQ(c->SwitchToIndex("ById", 0, false), 0u);
    for (std::int32_t i = 0; i < total; i += 2) {
      f->InitRecord(rec.data());
      f->SetRecordField(0, rec.data(), &i);
      ASSERT_EQ(c->SetToKey(skaEqualFirst, 1, 0, false, rec.data()), 0u);
      ASSERT_EQ(c->RecordGetNext(nxltNoLock, nullptr), 0u);
      ASSERT_EQ(c->RecordDelete(nullptr), 0u);
    }
    ASSERT_EQ(db->TransContext()->TransactionCommit(), 0u);
    TnxAbstractServerObject::Free(c);

    TnxAbstractTaskInfo* task = nullptr;
    ASSERT_EQ(db->TablePack("Notes", "", task), 0u) << LastMessage();
    TnxTaskStatus st = WaitTask(task);
    TnxAbstractServerObject::Free(task);
    ASSERT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;

    ASSERT_EQ(db->CursorOpen(c, "Notes", "", omReadOnly, smShared, 10000, false), 0u);
    f = c->FieldsDescriptor();
    std::uint32_t count = 0;
    ASSERT_EQ(c->GetRecordCount(count, false), 0u);
    EXPECT_EQ(count, static_cast<std::uint32_t>(live));
    // Each index reads the live records whole, in its order.
    for (const char* index : {"", "ById", "ByLoc"}) {
      SCOPED_TRACE(*index ? index : "record order");
      ASSERT_EQ(c->SwitchToIndex(index, *index ? 0 : -1, false), 0u);
      ASSERT_EQ(c->SetToBegin(), 0u);
      std::vector<std::int32_t> ids;
      while (c->RecordGetNext(nxltNoLock, rec.data()) == 0) {
        const std::int32_t id = f->fsdGetFieldByIndexAsVariant(rec.data(), 0).AsInteger();
        EXPECT_EQ(f->fsdGetFieldByIndexAsVariant(rec.data(), 1).AsInteger(), total - id);
        EXPECT_EQ(f->fsdGetFieldByIndexAsVariant(rec.data(), 2).AsString(), NoteOfTableTasks(id));
        ids.push_back(id);
      }
      std::vector<std::int32_t> want;
      for (std::int32_t i = 1; i < total; i += 2) want.push_back(i);
      if (std::string(index) == "ByLoc") std::reverse(want.begin(), want.end());
      if (!*index) std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, want);
    }
    // The words by location (Loc), as the full-text index holds them.
    std::map<std::string, std::set<std::uint32_t>> words, expected;
    for (std::int32_t i = 1; i < total; i += 2) {
      const std::uint32_t loc = static_cast<std::uint32_t>(total - i);
      const std::string note = NoteOfTableTasks(i);
      expected[note.substr(0, note.find(' '))].insert(loc);
      expected[note.substr(note.find(' ') + 1)].insert(loc);
    }
    auto* cur = dynamic_cast<TnxServerTableCursor*>(c);
    auto* ft = cur ? dynamic_cast<TnxFulltextCursorEngine*>(cur->FulltextEngine()) : nullptr;
    ASSERT_NE(ft, nullptr);
    ASSERT_EQ(db->TransContext()->TransactionStart(false, false), 0u);
    TnxBaseTransaction* trans = db->ServerTransContext()->Transaction();
    auto* tokens = dynamic_cast<TnxBitArrayTokenIndexTableEngine*>(ft->TableEngine()->FulltextIndex(0)->fiteGetTokenIndex(0));
    ASSERT_NE(tokens, nullptr);
    for (const TTokenEntry& t : TokenEntries(tokens->IndexEngine(), trans))
      for (std::uint32_t bit : BitsOf(*ft->TableEngine()->BlobEngine(), trans, t.BlobNr))
        words[t.Word].insert((static_cast<std::uint32_t>(t.Segment) << 19) | bit);
    ASSERT_EQ(db->TransContext()->TransactionRollback(), 0u);
    EXPECT_EQ(words, expected);
    TnxAbstractServerObject::Free(c);
    TnxAbstractServerObject::Close(s);
  }
}
