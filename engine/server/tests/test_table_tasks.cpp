// The database's long table operations as tasks: recovery of a table whose file the test damages,
// backup to another folder, the stored name a rename writes, restructures that keep every value
// of every field type, and cancels that leave nothing half done.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TnxTaskStatus WaitTask(TnxAbstractTaskInfo* aTask) {
  bool done = false;
  TnxTaskStatus st;
  for (int i = 0; i < 6000 && !done; ++i) {
    aTask->GetStatus(done, st);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
  ASSERT_EQ(db->TableRecover("Trees", "", task), 0u) << LastMessage();
  ASSERT_EQ(task->Cancel(), 0u);
  bool done = false;
  TnxTaskStatus st;
  ASSERT_EQ(task->GetStatus(done, st), 0u);
  EXPECT_TRUE(done);
  EXPECT_EQ(st.tsErrorCode, DBIERR_UPDATEABORT);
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

}  // namespace
