// Power loss through the server, simulated with the storage's disk model (PowerLossKit.h): a
// session writes through a table cursor as clients and the access layer do, without asking for a
// fail-safe transaction: inserts, batches and changes outside any transaction, and records with
// their BLOBs in transactions not asked fail-safe. Each is reported durable when its call returns.
// A cut after any entry of the log, with a random part of what was not synced lost and one write
// torn, must leave the state after the last commit reported or the one under way, whole, and a
// table that passes the structural check; every run's log keeps the journal's order (no table
// write outside a complete journal that holds the block).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/server/tests/CrashWork.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"
#include "engine/storage/tests/PowerLossKit.h"

using namespace korvi;
using namespace korvi::test;
using namespace korvi::test::powerloss;

namespace {

// Commit k: k % 4 == 0 inserts item k outside any transaction, 1 inserts it with its BLOB in a
// transaction not asked fail-safe (as the access layer wrote a record with its BLOBs), 2 inserts
// it as a batch of one outside any transaction, 3 changes the counter row (Id 0) to "last k"
// outside any transaction.
class TServerWritesWorkload : public TWorkload {
 public:
  explicit TServerWritesWorkload(std::uint64_t aCommits) : FCommits(aCommits) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, aFolder);
    auto d = servercrash::Dictionary();
    if (db->TableBuild(false, kTable, "", d.get(), tsPersistent, false) != 0) throw std::runtime_error("no table");
    TnxAbstractCursor* c = nullptr;
    if (db->CursorOpen(c, kTable, "", omReadWrite, smShared, 10000, false) != 0) throw std::runtime_error("no cursor");
    auto r = servercrash::Record(c->FieldsDescriptor(), 0, "last 0", 0);
    if (c->RecordInsert(nxltNoLock, r.data()) != 0) throw std::runtime_error("no counter row");
    TnxAbstractServerObject::Close(c);
    TnxAbstractServerObject::Close(s);
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxServerDatabase* db = e.Database(s, aFolder);
    TnxAbstractCursor* c = nullptr;
    if (db->CursorOpen(c, kTable, "", omReadWrite, smShared, 10000, false) != 0) throw std::runtime_error("no cursor");
    TnxFieldsDescriptor* f = c->FieldsDescriptor();
    auto check = [](TnxErrorCode aCode, const char* aWhat) {
      if (aCode != 0) throw std::runtime_error(std::string(aWhat) + " failed: " + std::to_string(aCode) + " " + LastMessage());
    };
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      const auto id = static_cast<std::int32_t>(k);
      switch (k % 4) {
        case 0: {
          auto r = servercrash::Record(f, id, servercrash::Name(id), 0);
          check(c->RecordInsert(nxltNoLock, r.data()), "insert");
          break;
        }
        case 1: {
          check(db->TransactionStart(false, false), "start");
          std::int64_t nr = 0;
          check(c->BlobCreate(2, nr), "BLOB");
          const std::string content = servercrash::Content(id);
          if (!content.empty())
            check(c->BlobWrite(2, nr, 0, static_cast<std::uint32_t>(content.size()), content.data()), "BLOB write");
          auto r = servercrash::Record(f, id, servercrash::Name(id), nr);
          check(c->RecordInsert(nxltNoLock, r.data()), "insert with a BLOB");
          check(db->TransactionCommit(), "commit");
          break;
        }
        case 2: {
          TnxMemoryStream ms;
          std::int32_t head[2] = {0, 1};
          ms.Write(head, 8);
          auto r = servercrash::Record(f, id, servercrash::Name(id), 0);
          std::int32_t len = f->RecordLength();
          ms.Write(&len, 4);
          ms.Write(r.data(), len);
          check(c->RecordInsertBatch(ms), "batch");
          break;
        }
        default: {
          // The counter row is the first one (the table keeps the order of insertion).
          std::vector<std::uint8_t> r(static_cast<std::size_t>(f->RecordLength()) + 4);
          check(c->SetToBegin(), "the table's start");
          check(c->RecordGetNext(nxltNoLock, r.data()), "counter row");
          if (f->fsdGetFieldByIndexAsVariant(r.data(), 0).AsInteger() != 0) throw std::runtime_error("no counter row first");
          f->fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant("last " + std::to_string(k)));
          check(c->RecordModify(r.data(), true), "change");
          break;
        }
      }
      aDisk.Committed(k);
    }
    TnxAbstractServerObject::Close(c);
    TnxAbstractServerObject::Close(s);
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    std::vector<servercrash::TItem> items;
    std::vector<std::uint16_t> keyLengths;
    {
      TEngine e;
      TnxServerSession* s = e.Session();
      TnxAbstractDatabase* d = nullptr;
      TnxErrorCode r = s->DatabaseOpen(d, "Path", aFolder, nullptr, omReadWrite, smShared, 10000);
      if (r != 0) {
        TnxAbstractServerObject::Close(s);
        return "the folder does not open: " + std::to_string(r) + " " + LastMessage();
      }
      TnxServerBaseTable* table = servercrash::Table(static_cast<TnxServerDatabase*>(d), kTable);
      items = servercrash::ReadAll(table, nullptr);
      // The node key lengths of the table's index trees (its sequential index among them).
      if (TnxBaseIndicesEngine* ie = table->IndicesEngine())
        for (std::int32_t i = 0; i < ie->IndexCount(); ++i) {
          auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(ie->Index(i));
          keyLengths.push_back(tree ? tree->NodeKeyLength() : 0);
        }
      TnxAbstractServerObject::Close(s);
    }
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FCommits && Describe(items) == Expected(k)) aWhich = static_cast<int>(k - aCommitted);
    if (aWhich < 0)
      return "the table holds neither the state after commit " + std::to_string(aCommitted) +
             " nor after the next: " + Describe(items);
    std::vector<std::int64_t> blobs;
    for (const auto& it : items)
      if (it.BlobNr != 0) blobs.push_back(it.BlobNr);
    TStructureReport rep = CheckTableStructure(aFolder + "/" + kTable + ".nx1", {}, [&](const TStructureWalk& w) {
      IndexOwners(keyLengths, "Indices", "Record")(w);
      SimpleBlobOwners(blobs)(w);
    });
    return rep.Ok() ? std::string() : "structural check: " + rep.Text();
  }

 private:
  static constexpr const char* kTable = "Items";
  // The items as a text: each Id with its name and its BLOB's length and sum, in Id order.
  static std::string Describe(std::vector<servercrash::TItem> aItems) {
    std::sort(aItems.begin(), aItems.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    std::string out;
    for (const auto& it : aItems) {
      std::uint64_t sum = 0;
      for (unsigned char ch : it.Data) sum = sum * 131 + ch;
      out += std::to_string(it.Id) + ":" + it.Name + ":" + std::to_string(it.Data.size()) + ":" + std::to_string(sum) + ";";
    }
    return out;
  }
  static std::string Expected(std::uint64_t k) {
    std::vector<servercrash::TItem> items;
    std::uint64_t last = 0;
    for (std::uint64_t i = 1; i <= k; ++i) {
      if (i % 4 == 3) {
        last = i;
        continue;
      }
      servercrash::TItem it;
      it.Id = static_cast<std::int32_t>(i);
      it.Name = servercrash::Name(static_cast<std::int64_t>(i));
      if (i % 4 == 1) it.Data = servercrash::Content(static_cast<std::int64_t>(i));
      items.push_back(it);
    }
    servercrash::TItem counter;
    counter.Id = 0;
    counter.Name = "last " + std::to_string(last);
    items.push_back(counter);
    return Describe(items);
  }
  std::uint64_t FCommits;
};

TEST(ServerPowerLoss, WritesOutsideTransactionsAndRecordsWithBlobsSurviveEveryCut) {
  TServerWritesWorkload w(40);
  RunPowerLossSeries("server writes", w, 300, 1031);
}

TEST(ServerPowerLoss, WritesOutsideTransactionsSurviveACutRightAfterTheyReturn) {
  TServerWritesWorkload w(24);
  RunReturnedCommitCuts("server writes", w);
}

}  // namespace
