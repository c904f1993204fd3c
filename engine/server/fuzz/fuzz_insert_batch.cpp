// Batch insert streams as a client sends them: a count, then records of a length each, whose
// BLOB fields hold stream offsets of their contents. Every count, length and offset is checked
// against the stream before use; a bad stream fails the batch (9986) and leaves the table as it
// was. A batch that succeeds has put in exactly the records it counted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/fuzz/FuzzKit.h"

using namespace korvi;

namespace {

[[noreturn]] void FailBatch(const std::string& aWhat) {
  std::fprintf(stderr, "fuzz_insert_batch: %s\n", aWhat.c_str());
  std::abort();
}

struct TBatchWorld {
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxAbstractCursor* Cursor = nullptr;
  std::int32_t RecLen = 0;

  TBatchWorld() {
    std::string dir = fuzz::WorkFolder("korvi-batch-fuzz");
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(16);
    Engine->SetActive(true);
    if (Engine->SessionOpen(Session, "", "", "", 10000) != 0) FailBatch("no session");
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", dir, nullptr, omReadWrite, smShared, 10000) != 0) FailBatch("no database");
    Db = static_cast<TnxServerDatabase*>(d);
    TnxDataDictionary dict;
    TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Name", "", nxtNullString, 16, 0, false);
    f.AddField("Data", "", nxtBlob, 0, 0, false);
    dict.AddBlobDescriptor();
    auto* ix = dict.IndicesDescriptor()->AddIndex("ById", 0, idNone, "");
    dynamic_cast<TnxCompKeyDescriptor*>(ix->KeyDescriptor())->Add("Id");
    if (Db->TableBuild(false, "B", "", &dict, tsPersistent, false) != 0) FailBatch("no table");
    if (Db->CursorOpen(Cursor, "B", "", omReadWrite, smShared, 10000, false) != 0) FailBatch("no cursor");
    RecLen = Cursor->FieldsDescriptor()->RecordLength();
  }
  std::uint32_t Count() {
    std::uint32_t n = 0;
    TnxErrorCode r = Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false);
    if (r != 0) FailBatch("no count: " + std::to_string(r));
    return n;
  }
  // Runs a batch in a transaction that is rolled back; answers the batch's code.
  TnxErrorCode Run(TnxMemoryStream& aStream, std::int32_t aExpected) {
    if (Db->TransactionStart(false, false) != 0) FailBatch("no transaction");
    TnxErrorCode r = Cursor->RecordInsertBatch(aStream);
    if (std::getenv("BATCH_DEBUG")) {
      TnxErrorCode code = 0;
      std::string msg;
      EnxBaseException::GetLastConvertedException(code, msg);
      std::fprintf(stderr, "DEBUG %u %s\n", r, msg.c_str());
    }
    // A stream refused whole, or a batch whose first record is refused, leaves the caller's
    // transaction usable; a batch that stops later has written into it, which then cannot commit.
    std::uint32_t n = 0;
    if (Cursor->GetRecordCountEx(rcoTotalRecordCount, n, false) != 0) {
      if (r == 0 || r == DBIERR_INVALIDPARAM) FailBatch("the transaction was spoilt by " + std::to_string(r));
    }
    if (r == 0 && aExpected >= 0 && n != static_cast<std::uint32_t>(aExpected))
      FailBatch("a batch of " + std::to_string(aExpected) + " put in " + std::to_string(n));
    if (r == DBIERR_INVALIDPARAM && n != 0) FailBatch("a refused stream left records");
    if (Db->TransactionRollback() != 0) FailBatch("no rollback");
    if (Count() != 0) FailBatch("the rollback left records");
    return r;
  }
};

TBatchWorld& BatchWorld() {
  static TBatchWorld w;
  return w;
}

void Put32(TnxMemoryStream& s, std::int32_t v) { s.WriteBuffer(&v, 4); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TBatchWorld& w = BatchWorld();
  // The reader is reached: a good batch of two records, one with a BLOB, goes in.
  TnxFieldsDescriptor* f = w.Cursor->FieldsDescriptor();
  TnxMemoryStream s;
  Put32(s, 0);
  Put32(s, 2);
  for (int i = 1; i <= 2; ++i) {
    std::vector<std::uint8_t> rec(w.RecLen + 4);
    f->InitRecord(rec.data());
    f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i));
    std::int64_t start = s.Size() + 4;
    std::int32_t len = w.RecLen + (i == 2 ? 4 + 5 : 0);
    if (i == 2) {
      std::int64_t at = start + w.RecLen;
      f->SetRecordField(2, rec.data(), &at);
    }
    Put32(s, len);
    s.WriteBuffer(rec.data(), w.RecLen);
    if (i == 2) {
      Put32(s, 5);
      s.WriteBuffer("hello", 5);
    }
  }
  TnxErrorCode r = w.Run(s, 2);
  if (r != 0) FailBatch("a good batch was refused: " + std::to_string(r));
  // A BLOB offset at the top of the number range is refused, not added to.
  TnxMemoryStream bad;
  Put32(bad, 0);
  Put32(bad, 1);
  std::vector<std::uint8_t> rec(w.RecLen + 4);
  f->InitRecord(rec.data());
  f->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(1));
  std::int64_t far = INT64_MAX;
  f->SetRecordField(2, rec.data(), &far);
  Put32(bad, w.RecLen + 4);
  bad.WriteBuffer(rec.data(), w.RecLen);
  Put32(bad, 0);
  r = w.Run(bad, 1);
  if (r != DBIERR_INVALIDPARAM) FailBatch("a BLOB offset past the stream was taken: " + std::to_string(r));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  TBatchWorld& w = BatchWorld();
  nxSetThreadTimeout(0, true);
  TnxMemoryStream s;
  if (aSize) s.WriteBuffer(aData, static_cast<std::int64_t>(aSize));
  s.SetPosition(0);
  std::int32_t count = -1;
  if (aSize >= 8) std::memcpy(&count, aData + 4, 4);
  w.Run(s, count);
  return 0;
}
