// The merge sort engine: records put in any order come back in the order of the sort index, in
// memory for one buffer load and through sorted runs in result sets merged five at a time beyond
// it; equal keys come out together; failures of the run tables reach the caller.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxseSortEngineMerge.h"
#include "engine/storage/tests/CursorDouble.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Fields: Key (Int32), Name (NullString 20), Seq (Int32: the record's number in input order) and,
// optionally, Pad (a byte array) to make records long.
struct SortFixture : ::testing::Test {
  void SetUp() override {
    nxSetThreadTimeout(0, true);
    nxRegisterMergeSortEngine();
  }

  std::unique_ptr<TnxDataDictionary> Dict;
  TnxIndexDescriptor* Index = nullptr;
  TDoubleDatabase Db;

  void MakeTable(std::int32_t aPad = 0) {
    Dict = std::make_unique<TnxDataDictionary>();
    Dict->FieldsDescriptor()->AddField("Key", "", nxtInt32, 0, 0, false);
    Dict->FieldsDescriptor()->AddField("Name", "", nxtNullString, 20, 0, false);
    Dict->FieldsDescriptor()->AddField("Seq", "", nxtInt32, 0, 0, false);
    if (aPad > 0) Dict->FieldsDescriptor()->AddField("Pad", "", nxtByteArray, aPad, 0, false);
    // An index of the table itself that the sort must not use.
    TnxIndexDescriptor* bySeq = Dict->IndicesDescriptor()->AddIndex("BySeq", 0, idNone, "");
    dynamic_cast<TnxCompKeyDescriptor*>(bySeq->KeyDescriptor())->Add(2);
  }
  // The sort index: key fields (field number, ascending, ignore case), built in the table's
  // dictionary so that its fields resolve.
  void MakeIndex(const std::vector<std::tuple<int, bool, bool>>& aKeyFields) {
    Index = Dict->IndicesDescriptor()->AddIndex("Sort", 0, idAll, "");
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(Index->KeyDescriptor());
    for (auto [field, ascend, ignoreCase] : aKeyFields) {
      TnxKeyFieldDescriptor* kf =
          ignoreCase ? key->Add(field, &TnxTextKeyFieldDescriptor::ItemClass()) : key->Add(field);
      kf->SetAscend(ascend);
      if (ignoreCase) dynamic_cast<TnxTextKeyFieldDescriptor*>(kf)->SetIgnoreCase(true);
    }
  }
  std::unique_ptr<TnxBaseSortEngine> NewEngine() { return nxCreateSortEngine(&Db, Dict.get(), Index); }

  TnxFieldsDescriptor* Fields() { return Dict->FieldsDescriptor(); }
  TRecord Record(std::int32_t aKey, const std::string& aName, std::int32_t aSeq) {
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    Fields()->InitRecord(r.data());
    Fields()->SetRecordField(0, r.data(), &aKey);
    std::vector<char> text(static_cast<std::size_t>(Fields()->FieldDescriptor(1)->Length()), 0);
    std::memcpy(text.data(), aName.data(), std::min(aName.size(), text.size() - 1));
    Fields()->SetRecordField(1, r.data(), text.data());
    Fields()->SetRecordField(2, r.data(), &aSeq);
    if (Fields()->FieldCount() > 3) {
      std::vector<std::uint8_t> pad(static_cast<std::size_t>(Fields()->FieldDescriptor(3)->Length()),
                                    static_cast<std::uint8_t>(aSeq));
      Fields()->SetRecordField(3, r.data(), pad.data());
    }
    return r;
  }
  std::int32_t IntOf(const TRecord& r, std::int32_t aField) {
    bool isNull = false;
    std::int32_t v = 0;
    Fields()->GetRecordField(aField, r.data(), isNull, &v);
    return v;
  }
  std::string NameOf(const TRecord& r) {
    const char* p = reinterpret_cast<const char*>(r.data() + Fields()->FieldDescriptor(1)->Offset());
    return std::string(p, strnlen(p, 20));
  }
  // Every record the engine still gives, then checks that Get stays at the end.
  std::vector<TRecord> Drain(TnxBaseSortEngine& aEngine) {
    std::vector<TRecord> out;
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    TnxErrorCode code;
    while ((code = aEngine.Get(r.data())) == 0) out.push_back(r);
    EXPECT_EQ(code, DBIERR_EOF);
    EXPECT_EQ(aEngine.Get(r.data()), DBIERR_EOF) << "Get after the end";
    return out;
  }
  // Puts records with keys from aKeys (names from aNames, cycled), numbered in input order.
  std::vector<TRecord> PutAll(TnxBaseSortEngine& aEngine, const std::vector<std::int32_t>& aKeys,
                              const std::vector<std::string>& aNames = {"x"}) {
    std::vector<TRecord> in;
    for (std::size_t i = 0; i < aKeys.size(); ++i) {
      in.push_back(Record(aKeys[i], aNames[i % aNames.size()], static_cast<std::int32_t>(i)));
      EXPECT_EQ(aEngine.Put(in.back().data()), 0u);
    }
    return in;
  }
  // The output is a permutation of the input (by Seq) and every record kept its bytes.
  void ExpectSameRecords(const std::vector<TRecord>& aIn, const std::vector<TRecord>& aOut) {
    ASSERT_EQ(aOut.size(), aIn.size());
    std::vector<bool> seen(aIn.size(), false);
    for (const TRecord& r : aOut) {
      std::int32_t seq = IntOf(r, 2);
      ASSERT_TRUE(seq >= 0 && static_cast<std::size_t>(seq) < aIn.size());
      EXPECT_FALSE(seen[static_cast<std::size_t>(seq)]) << "record " << seq << " given twice";
      seen[static_cast<std::size_t>(seq)] = true;
      EXPECT_EQ(r, aIn[static_cast<std::size_t>(seq)]) << "record " << seq << " changed";
    }
  }
  std::vector<std::int32_t> RandomKeys(std::size_t aCount, std::int32_t aRange, unsigned aSeed) {
    std::mt19937 rng(aSeed);
    std::uniform_int_distribution<std::int32_t> d(-aRange, aRange);
    std::vector<std::int32_t> keys(aCount);
    for (auto& k : keys) k = d(rng);
    return keys;
  }
  // The key sequence of the output is the input's keys sorted ascending.
  void ExpectKeysAscending(const std::vector<std::int32_t>& aKeys, const std::vector<TRecord>& aOut) {
    std::vector<std::int32_t> expected = aKeys, got;
    std::sort(expected.begin(), expected.end());
    for (const TRecord& r : aOut) got.push_back(IntOf(r, 0));
    EXPECT_EQ(got, expected);
  }
  // A pad that gives records of about aStride bytes (so a buffer load holds 1 MiB / aStride).
  std::int32_t PadFor(std::int32_t aStride) {
    MakeTable(0);
    return aStride - Fields()->RecordLength() - 16;
  }
};

std::string LowerSort(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST_F(SortFixture, NothingPutAnswersEndOfTable) {
  MakeTable();
  MakeIndex({{0, true, false}});
  for (int call : {0, 1, 2}) {
    auto e = NewEngine();
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    int n = 0;
    auto count = [&n](void*, std::int64_t, std::uint8_t*) {
      ++n;
      return rirContinue;
    };
    if (call == 0) {
      EXPECT_EQ(e->Get(r.data()), DBIERR_EOF);
      EXPECT_EQ(e->Get(r.data()), DBIERR_EOF);
    } else if (call == 1) {
      EXPECT_FALSE(e->Iterate(nullptr, nullptr, count, nullptr));
    } else {
      EXPECT_FALSE(e->IterateSameKey(nullptr, count, nullptr));
    }
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(Db.ResultSetsCreated, 0);
}

TEST_F(SortFixture, OneRecordComesBackOnce) {
  MakeTable();
  MakeIndex({{0, true, false}});
  auto e = NewEngine();
  auto in = PutAll(*e, {42});
  auto out = Drain(*e);
  ExpectSameRecords(in, out);
  EXPECT_EQ(Db.ResultSetsCreated, 0);
}

// Orders of the key engine: direction and case per key field, several fields.
TEST_F(SortFixture, OrderOfTheSortIndex) {
  const std::vector<std::string> names = {"beta", "Alpha", "ALPHA", "gamma", "Beta", "delta", "alpha", "Gamma"};
  struct Case {
    const char* Name;
    std::vector<std::tuple<int, bool, bool>> KeyFields;
    // Strict weak order on (key, name) that the output must follow.
    std::function<bool(std::pair<std::int32_t, std::string>, std::pair<std::int32_t, std::string>)> Less;
  };
  const std::vector<Case> cases = {
      {"key ascending", {{0, true, false}}, [](auto a, auto b) { return a.first < b.first; }},
      {"key descending", {{0, false, false}}, [](auto a, auto b) { return a.first > b.first; }},
      {"name ignoring case", {{1, true, true}}, [](auto a, auto b) { return LowerSort(a.second) < LowerSort(b.second); }},
      {"name ignoring case descending, then key ascending",
       {{1, false, true}, {0, true, false}},
       [](auto a, auto b) {
         if (LowerSort(a.second) != LowerSort(b.second)) return LowerSort(a.second) > LowerSort(b.second);
         return a.first < b.first;
       }},
      {"name with case (byte order), then key descending",
       {{1, true, false}, {0, false, false}},
       [](auto a, auto b) {
         if (a.second != b.second) return a.second < b.second;
         return a.first > b.first;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeTable();
    MakeIndex(c.KeyFields);
    auto e = NewEngine();
    auto in = PutAll(*e, RandomKeys(3000, 50, 7), names);
    auto out = Drain(*e);
    ExpectSameRecords(in, out);
    for (std::size_t i = 1; i < out.size(); ++i) {
      auto prev = std::make_pair(IntOf(out[i - 1], 0), NameOf(out[i - 1]));
      auto cur = std::make_pair(IntOf(out[i], 0), NameOf(out[i]));
      ASSERT_FALSE(c.Less(cur, prev)) << "position " << i << ": " << cur.first << " " << cur.second << " after "
                                      << prev.first << " " << prev.second;
    }
  }
  EXPECT_EQ(Db.ResultSetsCreated, 0) << "every case fits one buffer load";
}

// Small records: many per 1 MiB load, several loads, the last load short.
TEST_F(SortFixture, SmallRecordsOverSeveralBufferLoads) {
  MakeTable();
  MakeIndex({{0, true, false}});
  auto e = NewEngine();
  auto* merge = dynamic_cast<TnxMergeSortEngine*>(e.get());
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->MaxRecCount(), nxSortBufferSize / e->RecLenBuf());
  EXPECT_EQ(e->RecLenBuf() % 16, 0u);
  std::size_t count = std::size_t(merge->MaxRecCount()) * 2 + 1000;
  auto keys = RandomKeys(count, 1000000, 11);
  auto in = PutAll(*e, keys);
  EXPECT_EQ(merge->RunCount(), 2u) << "two full loads written while putting";
  auto out = Drain(*e);
  ExpectSameRecords(in, out);
  ExpectKeysAscending(keys, out);
  EXPECT_EQ(Db.ResultSetsCreated, 3);
  EXPECT_EQ(Db.ResultSetsLive, 0) << "runs are freed as the merge consumes them";
}

// Long records make short loads: run counts that take no, one and many merge passes.
TEST_F(SortFixture, RunsMergedFiveAtATime) {
  const std::int32_t pad = PadFor(8192);
  struct Case {
    const char* Name;
    std::uint32_t FullLoads;
    std::uint32_t Extra;
    int ResultSets;  // runs plus merge passes
  };
  const std::vector<Case> cases = {
      {"exactly one load: memory only", 1, 0, 0},
      {"one more than a load: two runs merged directly", 1, 1, 2},
      {"five runs: final merge only", 4, 7, 5},
      {"six runs: one merge pass into a seventh", 5, 1, 7},
      {"thirty-one runs: seven merge passes", 30, 50, 31 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeTable(pad);
    MakeIndex({{0, false, false}});
    Db.ResultSetsCreated = 0;
    auto e = NewEngine();
    auto* merge = dynamic_cast<TnxMergeSortEngine*>(e.get());
    ASSERT_EQ(merge->MaxRecCount(), 128u);
    std::size_t count = std::size_t(merge->MaxRecCount()) * c.FullLoads + c.Extra;
    auto keys = RandomKeys(count, 40, 100 + c.FullLoads);  // many equal keys across runs
    auto in = PutAll(*e, keys);
    auto out = Drain(*e);
    ExpectSameRecords(in, out);
    std::vector<std::int32_t> got;
    for (const TRecord& r : out) got.push_back(IntOf(r, 0));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), std::greater<>())) << "descending key";
    EXPECT_EQ(Db.ResultSetsCreated, c.ResultSets);
    EXPECT_EQ(Db.ResultSetsLive, 0);
  }
}

// Equal keys: together in the output; Iterate marks the first of each group, IterateSameKey gives
// one group per call. In memory and after merging.
TEST_F(SortFixture, EqualKeysAndTheIterations) {
  const std::int32_t pad = PadFor(8192);
  for (std::uint32_t loads : {0u, 3u}) {
    SCOPED_TRACE(loads ? "merged" : "in memory");
    MakeTable(pad);
    MakeIndex({{1, true, true}});  // by name ignoring case: "Ab", "aB", "AB" are one key
    const std::vector<std::string> names = {"Ab", "cd", "aB", "EF", "ef", "AB", "Cd", "zz"};
    std::size_t count = loads ? 128 * loads + 9 : 100;

    // Get: groups of one key are contiguous.
    {
      auto e = NewEngine();
      std::vector<std::int32_t> keys(count, 0);
      auto in = PutAll(*e, keys, names);
      auto out = Drain(*e);
      ExpectSameRecords(in, out);
      std::vector<std::string> groups;
      for (const TRecord& r : out)
        if (groups.empty() || groups.back() != LowerSort(NameOf(r))) groups.push_back(LowerSort(NameOf(r)));
      EXPECT_EQ(groups, (std::vector<std::string>{"ab", "cd", "ef", "zz"}));
    }
    // Iterate in copy mode: aKeyChanged true exactly at a new key.
    {
      auto e = NewEngine();
      auto in = PutAll(*e, std::vector<std::int32_t>(count, 0), names);
      TRecord buf(static_cast<std::size_t>(Fields()->RecordLength()));
      std::uint8_t* data = buf.data();
      bool changed = false;
      std::vector<TRecord> out;
      std::string last;
      int groupStarts = 0;
      EXPECT_TRUE(e->Iterate(&data, &changed, [&](void* aCookie, std::int64_t aRefNr, std::uint8_t* aRecord) {
        EXPECT_EQ(aCookie, this);
        EXPECT_EQ(aRefNr, 0);
        EXPECT_EQ(aRecord, buf.data()) << "copy mode hands out the caller's buffer";
        out.push_back(buf);
        std::string k = LowerSort(NameOf(buf));
        EXPECT_EQ(changed, k != last) << "record " << out.size();
        groupStarts += changed;
        last = k;
        return rirContinue;
      }, this));
      EXPECT_EQ(groupStarts, 4);
      ExpectSameRecords(in, out);
      EXPECT_FALSE(e->Iterate(&data, &changed, [](void*, std::int64_t, std::uint8_t*) { return rirContinue; }, nullptr))
          << "nothing left";
    }
    // IterateSameKey in pointer mode: one group per call, the next call starting with the next key.
    {
      auto e = NewEngine();
      auto in = PutAll(*e, std::vector<std::int32_t>(count, 0), names);
      std::vector<TRecord> out;
      std::vector<std::set<std::string>> calls;
      std::uint8_t* data = nullptr;
      while (true) {
        std::set<std::string> keysOfCall;
        bool any = e->IterateSameKey(&data, [&](void*, std::int64_t, std::uint8_t* aRecord) {
          TRecord r(aRecord, aRecord + Fields()->RecordLength());
          EXPECT_EQ(aRecord, data) << "pointer mode points at the engine's copy";
          out.push_back(r);
          keysOfCall.insert(LowerSort(NameOf(r)));
          return rirContinue;
        }, nullptr);
        if (!any) break;
        calls.push_back(keysOfCall);
        ASSERT_LT(calls.size(), 10u);
      }
      ASSERT_EQ(calls.size(), 4u);
      for (auto& s : calls) EXPECT_EQ(s.size(), 1u);
      ExpectSameRecords(in, out);
      TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
      EXPECT_EQ(e->Get(r.data()), DBIERR_EOF);
    }
  }
}

// An iterator that stops: the walk ends, answers false, and the next read goes on after the last
// record handed out.
TEST_F(SortFixture, IteratorStopsAndReadingGoesOn) {
  const std::int32_t pad = PadFor(8192);
  for (std::uint32_t loads : {0u, 2u}) {
    SCOPED_TRACE(loads ? "merged" : "in memory");
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    auto e = NewEngine();
    std::size_t count = loads ? 128 * loads + 3 : 50;
    std::vector<std::int32_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = static_cast<std::int32_t>((i * 7919) % count);
    auto in = PutAll(*e, keys);
    std::vector<TRecord> out;
    int n = 0;
    EXPECT_FALSE(e->Iterate(nullptr, nullptr, [&](void*, std::int64_t, std::uint8_t* aRecord) {
      out.emplace_back(aRecord, aRecord + Fields()->RecordLength());
      return ++n == 10 ? rirStop : rirContinue;
    }, nullptr));
    auto rest = Drain(*e);
    out.insert(out.end(), rest.begin(), rest.end());
    ExpectSameRecords(in, out);
    ExpectKeysAscending(keys, out);
  }
}

TEST_F(SortFixture, GetWithoutBufferSkipsARecord) {
  const std::int32_t pad = PadFor(8192);
  for (std::uint32_t loads : {0u, 2u}) {
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    auto e = NewEngine();
    std::size_t count = loads ? 128 * loads + 3 : 20;
    std::vector<std::int32_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = static_cast<std::int32_t>(count - i);
    PutAll(*e, keys);
    EXPECT_EQ(e->Get(nullptr), 0u);
    auto out = Drain(*e);
    ASSERT_EQ(out.size(), count - 1);
    EXPECT_EQ(IntOf(out.front(), 0), 2);
  }
}

// Failing insertions into the run tables.
TEST_F(SortFixture, RunTableFailures) {
  const std::int32_t pad = PadFor(8192);
  // While putting: the load that becomes a run fails; the run is freed and Put answers the code.
  {
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    Db.ResultSetInserts = 0;
    Db.FailResultSetInsertAt = 50;
    auto e = NewEngine();
    for (std::int32_t i = 0; i < 128; ++i) ASSERT_EQ(e->Put(Record(i, "x", i).data()), 0u);
    TRecord r = Record(500, "x", 128);
    EXPECT_EQ(e->Put(r.data()), Db.FailCode);
    EXPECT_EQ(Db.ResultSetsLive, 0);
  }
  // The last load written when reading starts: Get answers the code, and keeps answering it.
  {
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    Db.ResultSetInserts = 0;
    Db.FailResultSetInsertAt = 128 + 2;
    auto e = NewEngine();
    PutAll(*e, RandomKeys(128 + 5, 100, 3));
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    EXPECT_EQ(e->Get(r.data()), Db.FailCode);
    EXPECT_EQ(e->Get(r.data()), Db.FailCode) << "no partial result passed off as the end";
    EXPECT_FALSE(e->Iterate(nullptr, nullptr, [](void*, std::int64_t, std::uint8_t*) { return rirContinue; }, nullptr));
    EXPECT_EQ(Db.ResultSetsLive, 1) << "the first run stays with the engine";
    e.reset();
    EXPECT_EQ(Db.ResultSetsLive, 0);
  }
  // A merge pass: the merge sort exception with the code, then the code.
  {
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    Db.ResultSetInserts = 0;
    Db.FailResultSetInsertAt = 6 * 128 + 10;
    auto e = NewEngine();
    PutAll(*e, RandomKeys(6 * 128, 100, 5));
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    try {
      e->Get(r.data());
      ADD_FAILURE() << "no exception";
    } catch (const EnxMergeSortEngineException& ex) {
      EXPECT_EQ(ex.ErrorCode(), Db.FailCode);
    }
    EXPECT_EQ(e->Get(r.data()), Db.FailCode);
  }
  Db.FailResultSetInsertAt = 0;
}

TEST_F(SortFixture, PutAfterReadingBeganIsRefused) {
  MakeTable();
  MakeIndex({{0, true, false}});
  auto e = NewEngine();
  auto in = PutAll(*e, {3, 1, 2});
  TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
  ASSERT_EQ(e->Get(r.data()), 0u);
  EXPECT_EQ(IntOf(r, 0), 1);
  EXPECT_EQ(e->Put(Record(0, "x", 3).data()), DBIERR_NOTSUPPORTED);
  auto rest = Drain(*e);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(IntOf(rest[0], 0), 2);
  EXPECT_EQ(IntOf(rest[1], 0), 3);
}

TEST_F(SortFixture, CancelledRequestStopsTheSort) {
  MakeTable();
  MakeIndex({{0, true, false}});
  auto e = NewEngine();
  PutAll(*e, RandomKeys(20000, 100000, 9));
  nxThreadCancelFlag()->store(true);
  std::string message;
  TnxErrorCode code = 0;
  try {
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    e->Get(r.data());
  } catch (const EnxBaseException& ex) {
    code = ex.ErrorCode();
    message = ex.ErrorString();
  }
  nxThreadCancelFlag()->store(false);
  EXPECT_EQ(code, DBIERR_NX_TIMEOUT);
  EXPECT_NE(message.find("Processing cancelled"), std::string::npos) << message;
}

TEST_F(SortFixture, RegisteredSortEngineClass) {
  EXPECT_EQ(nxSortEngineClass(), &TnxMergeSortEngine::Create);
  MakeTable();
  MakeIndex({{0, true, false}});
  EXPECT_NE(dynamic_cast<TnxMergeSortEngine*>(NewEngine().get()), nullptr);

  // Another class registered first stays; the merge unit clears only its own.
  static int made = 0;
  TnxSortEngineClass other = [](TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                TnxIndexDescriptor* aIndexDesc) -> std::unique_ptr<TnxBaseSortEngine> {
    ++made;
    return std::make_unique<TnxMergeSortEngine>(aDB, aDict, aIndexDesc);
  };
  nxUnregisterMergeSortEngine();
  EXPECT_EQ(nxSortEngineClass(), nullptr);
  EXPECT_THROW(NewEngine(), EnxBaseSortEngineException);
  nxSetSortEngineClass(other);
  nxRegisterMergeSortEngine();
  EXPECT_EQ(nxSortEngineClass(), other);
  NewEngine();
  EXPECT_EQ(made, 1);
  nxUnregisterMergeSortEngine();
  EXPECT_EQ(nxSortEngineClass(), other);
  nxSetSortEngineClass(nullptr);
  nxRegisterMergeSortEngine();
  EXPECT_EQ(nxSortEngineClass(), &TnxMergeSortEngine::Create);
}

// The sort works on its own copies: the dictionary's own indices play no part.
TEST_F(SortFixture, CopiesOfTheDictionary) {
  MakeTable();
  MakeIndex({{0, true, false}});
  auto e = NewEngine();
  ASSERT_NE(e->Dict()->IndicesDescriptor(), nullptr);
  ASSERT_EQ(e->Dict()->IndicesDescriptor()->IndexCount(), 1);
  EXPECT_EQ(e->Dict()->IndicesDescriptor()->IndexDescriptor(0)->Name(), "Sort");
  EXPECT_TRUE(!e->DictNoIdx()->IndicesDescriptor() || e->DictNoIdx()->IndicesDescriptor()->IndexCount() == 0);
  EXPECT_EQ(e->RecLen(), static_cast<std::uint32_t>(Fields()->RecordLength()));
  EXPECT_EQ(e->RecLenBuf(), (e->RecLen() + 15) / 16 * 16);
}

// The first record of an iteration: in memory its key is compared with the record handed out
// before it (by Get); after merging it always counts as a new key.
TEST_F(SortFixture, KeyChangedAtTheStartOfAnIteration) {
  const std::int32_t pad = PadFor(8192);
  for (std::uint32_t loads : {0u, 2u}) {
    SCOPED_TRACE(loads ? "merged" : "in memory");
    MakeTable(pad);
    MakeIndex({{0, true, false}});
    auto e = NewEngine();
    std::size_t count = loads ? 128 * loads + 3 : 10;
    std::vector<std::int32_t> keys(count, 1);
    keys.back() = 2;
    PutAll(*e, keys);
    TRecord r(static_cast<std::size_t>(Fields()->RecordLength()));
    ASSERT_EQ(e->Get(r.data()), 0u);
    std::vector<bool> changed;
    bool flag = false;
    EXPECT_TRUE(e->Iterate(nullptr, &flag, [&](void*, std::int64_t, std::uint8_t*) {
      changed.push_back(flag);
      return rirContinue;
    }, nullptr));
    ASSERT_EQ(changed.size(), count - 1);
    EXPECT_EQ(changed.front(), loads != 0) << "first record of the call, key 1 like the one Get gave";
    EXPECT_TRUE(changed.back()) << "key 2";
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), loads ? 2 : 1);
  }
}
