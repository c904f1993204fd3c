#pragma once
// The work of the access layer's power-loss and kill tests: commit k changes the table "Items"
// through the engine back end's table as the program's modules write (a record alone, a record
// with its BLOB, a batch with BLOBs, a change of a record and its BLOB, the caller's own
// transaction, a delete, a batch without BLOB contents), each reported durable once its call
// returns. A model plays the same commits, so that a folder read back can be told to hold the
// state after exactly commit k, whole, or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tests/VizerTestUtils.h"
#include "base/R_Common.h"

namespace korvi::accesscrash {

constexpr const char* TableName = "Items";
constexpr std::int32_t CompanionBase = 1000000;
inline std::int32_t Companion(std::int64_t k, int j) { return CompanionBase + static_cast<std::int32_t>(2 * k) + j; }

inline TjivFields Fields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                        TjivField::Make("Name", "", jivUniString, 40, fmData, ""),
                        TjivField::Make("Data", "", jivBlob, 0, fmData, "")});
}
inline TjivIndices Indices() { return MakeJivIndices({TjivIndex::Make("PK", "Id", "", true, true, false, false)}); }

// A BLOB's contents as a function of k (some empty, some past a heap block).
inline std::string Content(std::int64_t k) {
  std::string s(static_cast<std::size_t>((k * 331) % 5000), '\0');
  std::uint64_t x = static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull + 7;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return s;
}

struct TItem {
  std::string Name;
  std::string Data;
  friend bool operator==(const TItem&, const TItem&) = default;
};
using TState = std::map<std::int32_t, TItem>;

inline Ref<IStream> StreamOf(const std::string& Bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Bytes.empty()) s->GetStream()->WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

inline std::string BytesOf(const TjivValue& V) {
  if (!V.IsStream()) return std::string();
  TIStreamAdapter in(V.Stream());
  std::string b(static_cast<std::size_t>(in.Size()), '\0');
  in.SetPosition(0);
  if (!b.empty()) in.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}

// The counter row (Id 0) loses its BLOB every third round of the kinds and gets a new one after.
inline bool CounterBlobFreed(std::int64_t k) { return (k / 7) % 3 == 2; }

// The state after commit k (0: the table as Setup leaves it).
inline TState Expected(std::int64_t k) {
  TState s;
  s[0] = TItem{"last 0", ""};
  for (std::int64_t i = 1; i <= k; ++i) {
    const std::int32_t id = static_cast<std::int32_t>(i);
    switch (i % 7) {
      case 0: s[id] = TItem{"item " + std::to_string(i), ""}; break;
      case 1: s[id] = TItem{"item " + std::to_string(i), Content(i)}; break;
      case 2:
        s[id] = TItem{"item " + std::to_string(i), Content(i)};
        s[Companion(i, 0)] = TItem{"companion", Content(i + 1)};
        s[Companion(i, 1)] = TItem{"companion", ""};
        break;
      case 3: s[0] = TItem{"last " + std::to_string(i), CounterBlobFreed(i) ? "" : Content(i)}; break;
      case 4:
        s[id] = TItem{"item " + std::to_string(i), Content(i)};
        s[0].Name = "tx " + std::to_string(i);
        break;
      case 5: s.erase(Companion(i - 3, 0)); break;
      default:
        s[id] = TItem{"item " + std::to_string(i), ""};
        s[Companion(i, 0)] = TItem{"plain companion", ""};
        break;
    }
  }
  return s;
}

// The table of a manager's session "eng", database "DATA".
inline Ref<IjivTable> OpenItems(const Ref<TjivManager>& Mgr, bool Create) {
  return Mgr->TableOpen("eng", "DATA", TableName, "", Fields(), Indices(), EmptyJivTableInfo,
                        Create ? TjivTableOpenOptions{ooCanCreate} : TjivTableOpenOptions{}, nullptr, nullptr);
}

// The embedded engine over a folder, as a new start of the program makes it.
struct TAccess {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> Table;
  std::string Error;
  // The embedded engine over Folder.
  bool Open(const std::string& Folder, bool Create) {
    TjivSessionConfig cfg;
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    return Open(cfg, Folder, Create);
  }
  // A session of Cfg: over the embedded engine the database "DATA" is made over Folder, on a
  // server it is the one the server's settings name (Folder empty).
  bool Open(TjivSessionConfig Cfg, const std::string& Folder, bool Create) {
    RegisterJivVizer4();
    Mgr = MakeRef<TjivManager>();
    Cfg.Name = "eng";
    if (!Mgr->SessionAdd(Cfg)) return Fail("no session: " + Mgr->LastErrorStr());
    Session = Mgr->SessionOpen("eng");
    if (!Session) return Fail("the session does not open: " + Mgr->LastErrorStr());
    if (Folder.empty() ? !Session->DatabaseExists("DATA") : !Session->DatabaseCreate("DATA", {TVariant(Folder)}))
      return Fail("no database: " + Session->LastErrorStr());
    Db = Session->DatabaseOpen("DATA");
    if (!Db) return Fail("the database does not open: " + Session->LastErrorStr());
    Table = OpenItems(Mgr, Create);
    if (!Table) return Fail("the table does not open: " + Mgr->LastErrorStr());
    return true;
  }
  void Close() {
    if (Table) Table->Close();
    Table = nullptr;
    Db = nullptr;
    Session = nullptr;
    Mgr = nullptr;
  }
  ~TAccess() { Close(); }

 private:
  bool Fail(const std::string& Why) {
    Error = Why;
    Close();
    return false;
  }
};

// Setup's state: the counter row alone (over a server when aServer is given: Folder empty).
inline std::string Setup(const std::string& Folder, const TjivSessionConfig* aServer = nullptr) {
  TAccess a;
  if (!(aServer ? a.Open(*aServer, Folder, true) : a.Open(Folder, true))) return a.Error;
  vizertest::TRec r(a.Table);
  r.Set("Id", TjivValue(0));
  r.Set("Name", TjivValue("last 0"));
  if (!a.Table->RecordAdd(r.data())) return "the counter row: " + a.Table->LastErrorStr();
  return std::string();
}

// Commit k; "" when the call returned success, else what failed.
inline std::string Commit(TAccess& A, std::int64_t k) {
  const Ref<IjivTable>& t = A.Table;
  auto fail = [&](const char* What) { return std::string(What) + " " + std::to_string(k) + ": " + t->LastErrorStr(); };
  auto item = [&](vizertest::TRec& R, int I, std::int32_t Id, const std::string& Name, const std::string* Data) {
    R.Set("Id", TjivValue(Id), I);
    R.Set("Name", TjivValue(Name), I);
    if (Data) R.Set("Data", TjivValue(StreamOf(*Data)), I);
  };
  const std::int32_t id = static_cast<std::int32_t>(k);
  const std::string name = "item " + std::to_string(k), content = Content(k);
  switch (k % 7) {
    case 0: {
      vizertest::TRec r(t);
      item(r, 0, id, name, nullptr);
      return t->RecordAdd(r.data()) ? std::string() : fail("insert");
    }
    case 1: {
      vizertest::TRec r(t);
      item(r, 0, id, name, &content);
      return t->RecordAdd(r.data()) ? std::string() : fail("insert with a BLOB");
    }
    case 2: {
      vizertest::TRec r(t, 3);
      const std::string next = Content(k + 1), none;
      item(r, 0, id, name, &content);
      item(r, 1, Companion(k, 0), "companion", &next);
      item(r, 2, Companion(k, 1), "companion", &none);
      return t->RecordsAdd(r.data(), 3) ? std::string() : fail("batch with BLOBs");
    }
    case 3: {
      if (!t->SeekF({TjivValue(0)}, true)) return fail("the counter row");
      vizertest::TRec r(t);
      if (!t->RecordRead(r.data(), true)) return fail("reading the counter row");
      r.Set("Name", TjivValue("last " + std::to_string(k)));
      if (CounterBlobFreed(k)) r.Set("Data", TjivValue::Null());
      else r.Set("Data", TjivValue(StreamOf(content)));
      return t->RecordModify(r.data(), true) ? std::string() : fail("change with a BLOB");
    }
    case 4: {
      if (!A.Db->TransactionStart(false)) return "transaction start " + std::to_string(k) + ": " + A.Db->LastErrorStr();
      vizertest::TRec r(t);
      item(r, 0, id, name, &content);
      vizertest::TRec c(t);
      const bool ok = t->RecordAdd(r.data()) && t->SeekF({TjivValue(0)}, true) && t->RecordRead(c.data(), false);
      if (ok) c.Set("Name", TjivValue("tx " + std::to_string(k)));
      if (!ok || !t->RecordModify(c.data(), false)) {
        const std::string why = fail("in a transaction");
        A.Db->TransactionRollback();
        return why;
      }
      return A.Db->TransactionCommit() ? std::string() : "commit " + std::to_string(k) + ": " + A.Db->LastErrorStr();
    }
    case 5:
      if (!t->SeekF({TjivValue(Companion(k - 3, 0))}, true)) return fail("the companion to delete");
      return t->RecordDelete() ? std::string() : fail("delete");
    default: {
      vizertest::TRec r(t, 2);
      item(r, 0, id, name, nullptr);
      item(r, 1, Companion(k, 0), "plain companion", nullptr);
      return t->RecordsAdd(r.data(), 2) ? std::string() : fail("batch");
    }
  }
}

// What the table holds, read back through the access layer with every BLOB.
inline TState Read(const Ref<IjivTable>& T, std::string& Problem) {
  TState s;
  vizertest::TRec r(T);
  T->First();
  for (int guard = 0; T->RecordRead(r.data(), true); ++guard) {
    const std::int32_t id = r.Get("Id").AsInteger();
    if (s.count(id)) Problem = "record " + std::to_string(id) + " twice";
    s[id] = TItem{r.Get("Name").AsString(), BytesOf(r.Get("Data"))};
    T->RecordNullDynFields(r.data());
    if (!T->Next() || guard > 10000000) break;
  }
  if (static_cast<int>(s.size()) != T->GetRecordCount())
    Problem = "the table counts " + std::to_string(T->GetRecordCount()) + " records, " + std::to_string(s.size()) +
              " read";
  return s;
}

// A short text of where two states differ, for a failure's message.
inline std::string Difference(const TState& Have, const TState& Want) {
  for (const auto& [id, it] : Want) {
    auto h = Have.find(id);
    if (h == Have.end()) return "record " + std::to_string(id) + " is missing";
    if (!(h->second == it))
      return "record " + std::to_string(id) + " holds \"" + h->second.Name + "\" with " +
             std::to_string(h->second.Data.size()) + " BLOB bytes, not \"" + it.Name + "\" with " +
             std::to_string(it.Data.size());
  }
  for (const auto& [id, it] : Have)
    if (!Want.count(id)) return "record " + std::to_string(id) + " should not be there";
  return "the same";
}

// Opens the folder as a new start does and tells which of the states after commits aFrom and
// aFrom + 1 it holds (aWhich 0 or 1), after a write that shows the table still takes changes;
// empty when one, else what is wrong. aInspect sees the open table last.
inline std::string Judge(const std::string& Folder, std::int64_t aFrom, int& aWhich,
                         const std::function<void(TAccess&)>& aInspect = {},
                         const TjivSessionConfig* aServer = nullptr) {
  aWhich = -1;
  TAccess a;
  if (!(aServer ? a.Open(*aServer, Folder, false) : a.Open(Folder, false))) return a.Error;
  std::string problem;
  const TState have = Read(a.Table, problem);
  if (!problem.empty()) return problem;
  const TState now = Expected(aFrom);
  if (have == now) aWhich = 0;
  else if (have == Expected(aFrom + 1)) aWhich = 1;
  else
    return "the table holds neither the state after commit " + std::to_string(aFrom) + " nor after the next (" +
           Difference(have, now) + ")";
  // A torn table refuses later writes: one more record with a BLOB goes in and out again.
  vizertest::TRec r(a.Table);
  r.Set("Id", TjivValue(-1));
  r.Set("Name", TjivValue("probe"));
  r.Set("Data", TjivValue(StreamOf(Content(3))));
  if (!a.Table->RecordAdd(r.data())) return "the table takes no new record: " + a.Table->LastErrorStr();
  if (!a.Table->SeekF({TjivValue(-1)}, true) || !a.Table->RecordDelete())
    return "the probe record does not go: " + a.Table->LastErrorStr();
  if (aInspect) aInspect(a);
  return std::string();
}

}  // namespace korvi::accesscrash
