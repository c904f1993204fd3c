// Power loss, simulated. A SIGKILL leaves the page cache alone, so it cannot tell a missing or
// misordered sync from a right one; a power cut can. Here the engine's file classes are replaced
// by ones that report every write, every sync of a file and of a folder, and (by watching the
// folder between two of them) every file made, deleted or resized, in the order they happen. One
// run of a workload gives the log; a cut after any entry of it is then played back:
// - what a file sync or a folder sync made durable is there;
// - of the writes and size changes not yet synced a random subset survives, and one write is torn
//   (part of its bytes reaches the disk);
// - of the folder changes not yet synced a random prefix survives (the file system keeps them in
//   order).
// The folder is then opened with recovery, and it must hold exactly the state after the last
// commit reported durable before the cut, or after the commit under way, whole, and pass the
// structural check.
//
// Beside the cuts, each run's log is checked for the order the cuts rely on: no table write
// outside a complete journal that holds the block's durable image. KORVI_POWER_JITTER=<us> pauses
// at random around every file operation, to shake the order in which threads meet.
//
// The test cases are named PowerLoss.* so that they can be scheduled apart from the quick tests.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <mutex>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/CrashModel.h"
#include "engine/storage/tests/IndexKit.h"
#include "engine/storage/tests/PowerLossKit.h"

using namespace korvi;
using namespace korvi::test;
using namespace korvi::test::powerloss;

namespace {

// Commits of named streams and the auto-increment value, with nested levels and whole
// transactions rolled back between them (the crash test's model).
class TStreamWorkload : public TWorkload {
 public:
  explicit TStreamWorkload(std::uint64_t aCommits) : FCommits(aCommits) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    t.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      crash::RunTransaction(db, t, k);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "s.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    std::map<std::string, std::string> actual;
    for (int i = 0; i < names.Count(); ++i) actual[names[i]] = t.ReadText(nullptr, names[i]);
    std::uint32_t ai = t.AutoInc->ReadAutoIncValue(nullptr);
    t.Close();
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FCommits && actual == crash::ExpectedStreams(k) && ai == k) aWhich = int(k - aCommitted);
    if (aWhich < 0) {
      auto last = actual.find("LAST");
      return "the streams are neither those after commit " + std::to_string(aCommitted) +
             " nor after the next (the last commit found is " + (last == actual.end() ? "none" : last->second) + ")";
    }
    TStructureReport rep = CheckTableStructure(aFolder + "/s.nx1");
    return rep.Ok() ? std::string() : "structural check: " + rep.Text();
  }

 private:
  std::uint64_t FCommits;
};

// BLOBs added, rewritten in part, grown, truncated and deleted; every commit spans several BLOB
// blocks and the engine's management blocks.
class TBlobWorkload : public TWorkload {
 public:
  TBlobWorkload(std::string aEngine, std::uint64_t aCommits, std::uint32_t aSeed)
      : FEngine(std::move(aEngine)), FCommits(aCommits), FSeed(aSeed) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    t.Create();
    auto tr = db.Begin(false);
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, tr.get());
    tr->Commit();
    FStates.assign(1, TState());
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    std::mt19937 rng(FSeed);
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, nullptr);
    TState s = FStates.back();
    std::uint32_t seed = 1;
    auto bytes = [&](std::size_t n) { return Bytes(n, seed++); };
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      auto tr = db.Begin(true);
      int ops = 1 + int(rng() % 4);
      for (int op = 0; op < ops; ++op) {
        unsigned kind = s.empty() ? 0 : rng() % 6;
        if (kind <= 1) {
          std::int64_t nr = 0;
          e->AddBlob(tr.get(), nr);
          std::vector<std::uint8_t> v = bytes(rng() % 24000);
          if (!v.empty()) e->Write(tr.get(), nr, 0, static_cast<std::uint32_t>(v.size()), v.data());
          s[nr] = v;
        } else {
          auto it = s.begin();
          std::advance(it, rng() % s.size());
          std::vector<std::uint8_t>& v = it->second;
          if (kind == 2 || kind == 3) {
            // Rewrites part of it and may grow it.
            std::uint32_t at = static_cast<std::uint32_t>(rng() % (v.size() + 1));
            std::vector<std::uint8_t> w = bytes(1 + rng() % 9000);
            e->Write(tr.get(), it->first, at, static_cast<std::uint32_t>(w.size()), w.data());
            if (v.size() < at + w.size()) v.resize(at + w.size());
            std::copy(w.begin(), w.end(), v.begin() + at);
          } else if (kind == 4) {
            std::uint32_t len = static_cast<std::uint32_t>(rng() % (v.size() + 1));
            e->Truncate(tr.get(), it->first, len);
            v.resize(len);
          } else {
            e->DeleteBlob(tr.get(), it->first);
            s.erase(it);
          }
        }
      }
      tr->Commit();
      FStates.push_back(s);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "b.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    auto e = TnxBaseBlobEngine::CreateEngine(Dict().BlobDescriptor(), {t.Main.get()}, nullptr);
    auto holds = [&](const TState& aState) {
      for (const auto& [nr, v] : aState) {
        try {
          std::uint32_t len = 0;
          if (e->GetBlobLength(nullptr, nr, nullptr, len) != 0 || len != v.size()) return false;
          TnxMemoryStream ms;
          if (e->Read(nullptr, nr, 0, len, nullptr, ms) != 0) return false;
          if (!std::equal(v.begin(), v.end(), ms.Memory(), ms.Memory() + ms.Size())) return false;
        } catch (const std::exception&) {
          return false;
        }
      }
      return true;
    };
    // A BLOB added by the next commit does not show in the BLOBs of this one: the state is the
    // one whose BLOBs are there and which accounts for every block of the file.
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FCommits && holds(FStates[k])) candidates.push_back(k);
    e.reset();
    t.Close();
    aWhich = -1;
    if (candidates.empty())
      return "the BLOBs are neither those after commit " + std::to_string(aCommitted) + " nor after the next";
    std::string problems;
    for (std::uint64_t k : candidates) {
      std::vector<std::int64_t> blobs;
      for (const auto& [nr, v] : FStates[k]) blobs.push_back(nr);
      TStructureReport rep = CheckTableStructure(
          aFolder + "/b.nx1", {}, FEngine == "nx1xSimple" ? SimpleBlobOwners(blobs) : SegmentedBlobOwners(blobs));
      if (rep.Ok()) {
        aWhich = int(k - aCommitted);
        return std::string();
      }
      problems += "structural check with the BLOBs of commit " + std::to_string(k) + ": " + rep.Text();
    }
    return problems;
  }

 private:
  using TState = std::map<std::int64_t, std::vector<std::uint8_t>>;
  TnxDataDictionary& Dict() {
    if (!FDict) {
      FDict = std::make_unique<TnxDataDictionary>();
      TnxBaseBlobDescriptor* bd = FDict->AddBlobDescriptor();
      bd->SetBlobEngine(FEngine);
      if (auto* hb = dynamic_cast<TnxHeapBlobDescriptor*>(bd)) hb->AddHeapDescriptor()->AddBlockHeapDescriptor();
    }
    return *FDict;
  }
  std::string FEngine;
  std::uint64_t FCommits;
  std::uint32_t FSeed;
  std::unique_ptr<TnxDataDictionary> FDict;
  std::vector<TState> FStates;
};

// Records with six indices on long keys: nodes hold few keys, so most commits split nodes, and
// some merge them again through deletions.
class TIndexWorkload : public TWorkload {
 public:
  TIndexWorkload(std::uint64_t aCommits, std::uint32_t aSeed) : FCommits(aCommits), FSeed(aSeed) {}
  std::uint64_t Commits() const override { return FCommits; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    t.Create();
    FStates.assign(1, TState());
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    std::mt19937 rng(FSeed);
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    t.Open();
    TState s = FStates.back();
    std::int32_t nextId = 1;
    auto row = [&](std::int32_t aId) {
      TRow r;
      r.Id = aId;
      if (rng() % 4) r.Grp = std::int32_t(rng() % 20);
      if (rng() % 3 == 0) r.Code = aId * 7;  // unique where present
      static const char* names[] = {"lipa", "javor", "dub", "buk", "jasan", "bříza", "habr", "olše"};
      r.Name = std::string(names[rng() % 8]) + std::string(20 + rng() % 100, 'a' + char(rng() % 26)) +
               std::to_string(rng() % 1000);
      return r;
    };
    for (std::uint64_t k = 1; k <= FCommits; ++k) {
      auto tr = db.Begin(true);
      int ops = 10 + int(rng() % 30);
      for (int op = 0; op < ops; ++op) {
        unsigned kind = s.size() < 20 ? 0 : rng() % 10;
        if (kind < 7) {
          std::int64_t ref = 0;
          TRow r = row(nextId++);
          if (TnxErrorCode c = t.Insert(tr.get(), r, ref)) throw std::runtime_error("insert: " + std::to_string(c));
          s[ref] = r;
        } else {
          auto it = s.begin();
          std::advance(it, rng() % s.size());
          if (kind < 9) {
            TRow r = row(it->second.Id);
            if (TnxErrorCode c = t.Update(tr.get(), it->first, r)) throw std::runtime_error("update: " + std::to_string(c));
            it->second = r;
          } else {
            if (TnxErrorCode c = t.Delete(tr.get(), it->first)) throw std::runtime_error("delete: " + std::to_string(c));
            s.erase(it);
          }
        }
      }
      tr->Commit();
      FStates.push_back(s);
      aDisk.Committed(k);
    }
    // The cuts are to meet splits: the trees must have grown beyond their root.
    std::uint32_t levels = CheckBTreeStructure(t.Tree(kiByName), nullptr).Levels;
    if (levels < 3) throw std::runtime_error("the name index has " + std::to_string(levels) + " levels only");
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TIndexTable t(db, "i.nx1", kNameLength);
    try {
      t.Open();
    } catch (const std::exception& e) {
      return std::string("the table does not open: ") + e.what();
    }
    auto holds = [&](const TState& aState) {
      try {
        std::vector<std::pair<std::int64_t, TRow>> rows(aState.begin(), aState.end());
        std::uint32_t count = 0;
        t.Records->GetRecordCount(nullptr, count);
        if (count != aState.size()) return false;
        std::vector<std::uint8_t> rec(t.RecLen);
        for (const auto& [ref, r] : aState) {
          t.Records->ReadRecord(nullptr, ref, rec.data());
          if (rec != t.Record(r)) return false;
        }
        for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i)
          if (t.Walk(nullptr, i) != t.Expected(i, rows)) return false;
        return true;
      } catch (const std::exception&) {
        return false;
      }
    };
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (aWhich < 0 && k <= FCommits && holds(FStates[k])) aWhich = int(k - aCommitted);
    if (aWhich < 0)
      return "the records and keys are neither those after commit " + std::to_string(aCommitted) +
             " nor after the next";
    std::string problems;
    const TState& s = FStates[aCommitted + aWhich];
    for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
      TBTreeCheckOptions o;
      o.RefExists = [&](std::int64_t r) { return s.count(r) != 0; };
      TBTreeCheckResult res = CheckBTreeStructure(t.Tree(i), nullptr, o);
      if (!res.Ok()) problems += "index " + std::to_string(i) + ": " + res.Text();
    }
    std::vector<std::uint16_t> keys = NodeKeyLengths(t);
    t.Close();
    TStructureReport rep = CheckTableStructure(aFolder + "/i.nx1", {}, IndexOwners(keys));
    if (!rep.Ok()) problems += "structural check: " + rep.Text();
    return problems;
  }

 private:
  static constexpr std::int32_t kNameLength = 180;
  using TState = std::map<std::int64_t, TRow>;
  std::uint64_t FCommits;
  std::uint32_t FSeed;
  std::vector<TState> FStates;
};

// Sessions committing side by side into one table, their commits sharing the syncs of group
// commits: each thread takes the table in turn (as the server's table lock gives it), writes its
// own stream and the sequence number of the commit, joins the group and waits for it on its own.
// A commit reported durable means that its group and every group before it are on disk, so a cut
// must leave the state after some commit at or beyond the last one reported, whole.
// Contents that alternate between some dozens of blocks and a few: a commit either grows the
// table past its end or gives blocks back to the free list, which a later commit takes again.
std::string GrowingContent(std::uint64_t k) {
  const std::size_t len = k % 2 ? 90000 + static_cast<std::size_t>((k * 7919) % 120000)
                                : static_cast<std::size_t>((k * 977) % 6000);
  std::string s(len, '\0');
  std::uint64_t x = k * 0xD1B54A32D192ED03ull + 7;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return s;
}

class TGroupWorkload : public TWorkload {
 public:
  TGroupWorkload(int aThreads, int aPerThread, std::string (*aContent)(std::uint64_t) = &crash::Content)
      : FThreads(aThreads), FPerThread(aPerThread), FContent(aContent) {}
  std::uint64_t Commits() const override { return std::uint64_t(FThreads) * FPerThread; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    t.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    if (t.Open() != 0) throw std::runtime_error("the table does not open");
    FThreadOf.assign(Commits() + 1, -1);
    std::mutex table, acks;
    std::uint64_t seq = 0, acked = 0;
    std::atomic<int> inFlight{0}, finished{0};
    // A journal's sync waits (briefly) until every thread has joined a group: the others gather
    // the next group while this one is written.
    gBeforeJournalSync = [&] {
      // Under the jitter every other leader does not wait: members then join during its writes.
      if (JitterMicroseconds() > 0 && JitterCoin()) return;
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (inFlight.load() + finished.load() < FThreads && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    std::vector<std::thread> threads;
    std::vector<std::string> errors(static_cast<std::size_t>(FThreads));
    for (int th = 0; th < FThreads; ++th)
      threads.emplace_back([&, th] {
        nxSetThreadTimeout(0, true);
        try {
          for (int n = 0; n < FPerThread; ++n) {
            std::unique_ptr<TTestTransaction> tr;
            TnxGroupCommitTicket ticket;
            std::uint64_t mine;
            {
              std::lock_guard<std::mutex> l(table);
              tr = db.Begin(true);
              mine = ++seq;
              FThreadOf[mine] = th;
              t.WriteText(tr.get(), "T" + std::to_string(th), FContent(mine));
              t.WriteText(tr.get(), "SEQ", std::to_string(mine));
              if (!db.BufMgr.ReadyForGroupCommit(tr.get())) throw std::runtime_error("the commit cannot join a group");
              db.BufMgr.JoinGroupCommit(tr.get(), ticket);
              ++inFlight;
            }
            db.BufMgr.AwaitGroupCommit(ticket);
            --inFlight;
            tr->FreeLevel();
            std::lock_guard<std::mutex> l(acks);
            acked = std::max(acked, mine);
            TDiskGuard d(gDiskLock);
            aDisk.Committed(acked);
          }
        } catch (const std::exception& e) {
          errors[static_cast<std::size_t>(th)] = e.what();
        }
        ++finished;
      });
    for (std::thread& x : threads) x.join();
    gBeforeJournalSync = nullptr;
    for (const std::string& e : errors)
      if (!e.empty()) throw std::runtime_error(e);
    FFlushes = db.BufMgr.GroupCommitFlushes();
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    TTestTable t(db, "g.nx1");
    if (TnxErrorCode c = t.Open()) return "the table does not open (" + std::to_string(c) + ")";
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    std::map<std::string, std::string> actual;
    for (int i = 0; i < names.Count(); ++i) actual[names[i]] = t.ReadText(nullptr, names[i]);
    t.Close();
    aWhich = -1;
    std::uint64_t found = actual.count("SEQ") ? std::stoull(actual["SEQ"]) : 0;
    if (found < aCommitted)
      return "commit " + std::to_string(aCommitted) + " was reported durable, the table holds " + std::to_string(found);
    if (found > Commits()) return "the sequence number " + std::to_string(found) + " was never written";
    if (actual != Expected(found)) return "the streams are not those after commit " + std::to_string(found);
    aWhich = found == aCommitted ? 0 : 1;
    TStructureReport rep = CheckTableStructure(aFolder + "/g.nx1");
    return rep.Ok() ? std::string() : "structural check: " + rep.Text();
  }
  std::uint64_t Flushes() const { return FFlushes; }

 private:
  std::map<std::string, std::string> Expected(std::uint64_t aSeq) const {
    std::map<std::string, std::string> m;
    for (std::uint64_t i = 1; i <= aSeq; ++i) {
      m["T" + std::to_string(FThreadOf[i])] = FContent(i);
      m["SEQ"] = std::to_string(i);
    }
    return m;
  }
  int FThreads, FPerThread;
  std::string (*FContent)(std::uint64_t);
  std::vector<int> FThreadOf;  // by sequence number
  std::uint64_t FFlushes = 0;
};


// One session's commits into two tables that take every way to the disk in turn: group commits,
// whose journal of gathered images stays complete on disk after they return (a group of the
// other table behind one of them), followed by a
// commit with a journal of its own (in the file the group's journal left, or in another one while
// the group's waits idle behind it), and by the table closed and opened again with the idle
// journals released. Whatever follows a group commit must end (or replace) the journal it left.
class TMixedWorkload : public TWorkload {
 public:
  explicit TMixedWorkload(std::uint64_t aRounds) : FRounds(aRounds) {}
  std::uint64_t Commits() const override { return FRounds * 6; }
  void Setup(const std::string& aFolder) override {
    TTestDatabase db(aFolder);
    TTestTable m(db, "m.nx1"), n(db, "n.nx1");
    m.Create();
    n.Create();
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TTestDatabase db(aFolder);
    std::map<std::string, std::unique_ptr<TTestTable>> tables;
    for (const char* name : {"m.nx1", "n.nx1"}) {
      tables[name] = std::make_unique<TTestTable>(db, name);
      if (tables[name]->Open() != 0) throw std::runtime_error("the tables do not open");
    }
    FChanges.clear();
    // Each commit's change: a stream of one table set to a text.
    auto change = [&](TTestTransaction& aTrans, const std::string& aTable, const std::string& aStream) {
      const std::string text = crash::Content(FChanges.size() + 1) + aStream;
      tables[aTable]->WriteText(&aTrans, aStream, text);
      return TChange{aTable, aStream, text};
    };
    auto committed = [&](const TChange& aChange) {
      FChanges.push_back(aChange);
      aDisk.Committed(FChanges.size());
    };
    auto group = [&](const std::string& aTable, const std::string& aStream) {
      auto tr = db.Begin(true);
      TChange c = change(*tr, aTable, aStream);
      TnxGroupCommitTicket ticket;
      if (!db.BufMgr.ReadyForGroupCommit(tr.get())) throw std::runtime_error("the commit cannot join a group");
      db.BufMgr.JoinGroupCommit(tr.get(), ticket);
      db.BufMgr.AwaitGroupCommit(ticket);
      tr->FreeLevel();
      committed(c);
    };
    for (std::uint64_t r = 0; r < FRounds; ++r) {
      const std::string t = r % 2 ? "m.nx1" : "n.nx1", other = r % 2 ? "n.nx1" : "m.nx1";
      // A group commit, then a commit with its own journal: it takes the file the group's
      // journal left idle.
      group(t, "G" + std::to_string(r % 3));
      // A group of the other table: a journal the group before left names a table this group
      // does not hold, so it ends (its table synced) before this group's images follow.
      group(other, "K" + std::to_string(r % 2));
      {
        auto tr = db.Begin(true);
        TChange c = change(*tr, t, "J");
        tr->Commit();
        committed(c);
      }
      // The other table's commit holds a journal file, written ahead, while a group commit of
      // this table takes another; the file comes back idle in front of the group's, and this
      // table's next commit journals into it while the group's journal is still complete.
      {
        auto x = db.Begin(true);
        TChange cx = change(*x, other, "X");
        db.BufMgr.JournalTransaction(x.get());
        group(t, "H");
        x->Commit();
        committed(cx);
        auto y = db.Begin(true);
        TChange cy = change(*y, t, "Y");
        y->Commit();
        committed(cy);
      }
      // The table closes after a group commit; the idle journals go.
      if (r % 2 == 0) {
        tables[t]->Close();
        nxReleaseIdleJournals(&db.BufMgr);
        tables[t] = std::make_unique<TTestTable>(db, t);
        if (tables[t]->Open() != 0) throw std::runtime_error("the table does not open again");
      }
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    TTestDatabase db(aFolder);
    std::map<std::string, std::string> actual;
    for (const char* name : {"m.nx1", "n.nx1"}) {
      TTestTable t(db, name);
      if (TnxErrorCode c = t.Open()) return std::string(name) + " does not open (" + std::to_string(c) + ")";
      TStringList names;
      t.Streams->GetNamedStreamList(nullptr, names);
      for (int i = 0; i < names.Count(); ++i) actual[std::string(name) + ":" + names[i]] = t.ReadText(nullptr, names[i]);
    }
    aWhich = -1;
    for (std::uint64_t k : {aCommitted, aCommitted + 1})
      if (k <= FChanges.size() && actual == Expected(k)) aWhich = int(k - aCommitted);
    if (aWhich < 0)
      return "the tables are neither those after commit " + std::to_string(aCommitted) + " nor after the next";
    for (const char* name : {"m.nx1", "n.nx1"}) {
      TStructureReport rep = CheckTableStructure(aFolder + "/" + name);
      if (!rep.Ok()) return std::string("structural check of ") + name + ": " + rep.Text();
    }
    return "";
  }

 private:
  struct TChange {
    std::string Table, Stream, Text;
  };
  std::map<std::string, std::string> Expected(std::uint64_t aLast) const {
    std::map<std::string, std::string> e;
    for (std::uint64_t k = 0; k < aLast; ++k) e[FChanges[k].Table + ":" + FChanges[k].Stream] = FChanges[k].Text;
    return e;
  }
  std::uint64_t FRounds;
  std::vector<TChange> FChanges;  // by commit, in the order they returned
};


}  // namespace

TEST(PowerLoss, ReturnedCommitsSurviveACutRightAfterThem) {
  TStreamWorkload streams(30);
  RunReturnedCommitCuts("streams", streams);
  TBlobWorkload blobs("nx1xDefault", 20, 606);
  RunReturnedCommitCuts("segmented BLOBs", blobs);
}

// The ways a group's journal can take, for a scope (and the settings as they were after it):
// before images ended before the members return; gathered images whose end comes later, the
// table files synced by the group; gathered images appended group after group to one journal
// whose end syncs the table files, with the default size at which it ends and with one so small
// that it ends every group or two.
struct TGroupJournalMode {
  const char* Name;
  bool EndLater, Append;
  std::int64_t MaxBytes;
};
const TGroupJournalMode kBeforeImages{"journals of before images", false, false, 4ll << 20};
const TGroupJournalMode kEndLater{"journals of gathered images that end later", true, false, 4ll << 20};
const TGroupJournalMode kAppended{"groups appended to one journal", true, true, 4ll << 20};
const TGroupJournalMode kAppendedSmall{"groups appended to a journal that ends at 16 KiB", true, true, 16 << 10};

struct TGroupJournalScope {
  explicit TGroupJournalScope(const TGroupJournalMode& aMode)
      : FEndLater(nxGroupJournalsEndLater()), FAppend(nxGroupJournalsAppend()), FMax(nxAppendedJournalMaxBytes()) {
    nxSetGroupJournalsEndLater(aMode.EndLater);
    nxSetGroupJournalsAppend(aMode.Append);
    nxSetAppendedJournalMaxBytes(aMode.MaxBytes);
  }
  ~TGroupJournalScope() {
    nxSetGroupJournalsEndLater(FEndLater);
    nxSetGroupJournalsAppend(FAppend);
    nxSetAppendedJournalMaxBytes(FMax);
  }
  bool FEndLater, FAppend;
  std::int64_t FMax;
};

TEST(PowerLoss, ReturnedGroupCommitsSurviveACutRightAfterThem) {
  for (const TGroupJournalMode& mode : {kBeforeImages, kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TGroupWorkload w(3, 8);
    RunReturnedCommitCuts("group commits", w);
    TMixedWorkload mixed(8);
    RunReturnedCommitCuts("group commits and others", mixed);
  }
}

TEST(PowerLoss, ChangesAfterAGroupCommitSurviveEveryCut) {
  for (const TGroupJournalMode& mode : {kBeforeImages, kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TMixedWorkload w(10);
    RunPowerLossSeries((std::string(mode.Name) + ", group commits and others").c_str(), w, 300, 707);
  }
}

TEST(PowerLoss, GroupCommitsWhoseJournalsEndLaterSurviveEveryCut) {
  for (const TGroupJournalMode& mode : {kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TGroupWorkload w(4, 12);
    RunPowerLossSeries(mode.Name, w, 300, 808);
    EXPECT_LT(w.Flushes(), w.Commits());
  }
}

TEST(PowerLoss, CommitsOfStreamsSurviveEveryCut) {
  TStreamWorkload w(45);
  RunPowerLossSeries("streams", w, 350, 101);
}

TEST(PowerLoss, BlobWritesSurviveEveryCut) {
  TBlobWorkload w("nx1xDefault", 40, 202);
  RunPowerLossSeries("segmented BLOBs", w, 300, 202);
}

TEST(PowerLoss, SimpleBlobWritesSurviveEveryCut) {
  TBlobWorkload w("nx1xSimple", 30, 404);
  RunPowerLossSeries("simple BLOBs", w, 200, 404);
}

TEST(PowerLoss, GroupCommitsOfSessionsSideBySideSurviveEveryCut) {
  TGroupWorkload w(4, 12);
  RunPowerLossSeries("group commits", w, 300, 505);
  // The cuts met shared syncs: the commits went to disk in fewer flushes than there were commits.
  EXPECT_LT(w.Flushes(), w.Commits());
}

TEST(PowerLoss, IndexSplitsSurviveEveryCut) {
  TIndexWorkload w(35, 303);
  RunPowerLossSeries("index splits", w, 300, 303);
}

// Groups whose commits grow the table by dozens of blocks and give blocks back in turn: the
// blocks made past the end go into the table file, synced, ahead of the journal, and blocks
// taken again from the free list go through the journal. Every way a group's journal can take
// that holds gathered images, cut right after every sync and at random.
TEST(PowerLoss, BlocksWrittenAheadOfTheJournalSurviveCutsAroundTheirSync) {
  TNewBlocksAheadScope ahead(0);
  for (const TGroupJournalMode& mode : {kEndLater, kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    std::uint64_t pastEnd = 0;
    int windows = 0;
    {
      TGroupWorkload w(3, 10, &GrowingContent);
      RunCutsAroundSyncs(mode.Name, w, 909, pastEnd, windows);
    }
    EXPECT_GT(pastEnd, 0u) << "no block was written past the end ahead of a journal";
    EXPECT_GT(windows, 0) << "no table sync was followed by a journal's";
    TGroupWorkload w(3, 10, &GrowingContent);
    RunPowerLossSeries(mode.Name, w, 200, 910);
    TGroupWorkload returned(2, 8, &GrowingContent);
    RunReturnedCommitCuts(mode.Name, returned);
  }
}

// The series of the other group workloads with every block made past the end written ahead of
// the journal, however few (the mixed workload's groups have commits of every other way and a
// close behind them; the plain group workload's streams grow a block or two at a time).
TEST(PowerLoss, GroupCommitsWithEveryNewBlockWrittenAheadSurviveEveryCut) {
  TNewBlocksAheadScope ahead(0);
  for (const TGroupJournalMode& mode : {kAppended, kAppendedSmall}) {
    TGroupJournalScope scope(mode);
    SCOPED_TRACE(mode.Name);
    TMixedWorkload mixed(10);
    RunPowerLossSeries((std::string(mode.Name) + ", new blocks ahead, group commits and others").c_str(), mixed, 300,
                       711);
    TGroupWorkload w(4, 12);
    RunPowerLossSeries((std::string(mode.Name) + ", new blocks ahead").c_str(), w, 300, 812);
  }
}
