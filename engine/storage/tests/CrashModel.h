#pragma once
// The work of the crash test: transaction k changes a table file in a way that is a function of
// k alone, so that the state after any committed transaction can be computed and compared.

#include <cstdint>
#include <map>
#include <string>

#include "engine/storage/tests/StorageTestKit.h"

namespace korvi::test::crash {

constexpr int nxStreams = 7;

inline std::string StreamName(int j) { return "S" + std::to_string(j); }

// Contents of the stream written by transaction k: its length spans zero to several blocks.
inline std::string Content(std::uint64_t k) {
  std::size_t len = static_cast<std::size_t>((k * 977) % 20011);
  std::string s(len, '\0');
  std::uint64_t x = k * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < len; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s[i] = static_cast<char>(x);
  }
  return s;
}

// The named streams after transaction k (the dictionary stream is not among them).
inline std::map<std::string, std::string> ExpectedStreams(std::uint64_t k) {
  std::map<std::string, std::string> m;
  for (std::uint64_t i = 1; i <= k; ++i) {
    m[StreamName(static_cast<int>(i % nxStreams))] = Content(i);
    if (i % 5 == 0) m.erase(StreamName(static_cast<int>((i + 3) % nxStreams)));
    if (i % 2 == 0) m["NEST"] = std::to_string(i);
    m["LAST"] = std::to_string(i);
  }
  return m;
}

// One transaction k against the table, committed unless aRollBack. A nested level that is rolled
// back and, every eleventh time, a whole transaction thrown away exercise what must never show.
inline void RunTransaction(TTestDatabase& aDb, TTestTable& aTable, std::uint64_t k) {
  if (k % 11 == 0) {
    auto g = aDb.Begin(true);
    aTable.WriteText(g.get(), "GARBAGE", Content(k + 1000000));
    aTable.WriteText(g.get(), "LAST", "garbage");
    aTable.AutoInc->NextAutoIncValue(g.get());
    g->Rollback();
  }
  auto t = aDb.Begin(true);
  aTable.WriteText(t.get(), StreamName(static_cast<int>(k % nxStreams)), Content(k));
  if (k % 5 == 0) aTable.Streams->DeleteNamedStream(t.get(), StreamName(static_cast<int>((k + 3) % nxStreams)));
  t->StartNested(false);
  if (k % 2 == 0) {
    aTable.WriteText(t.get(), "NEST", std::to_string(k));
    t->Commit();
  } else {
    aTable.WriteText(t.get(), "NESTED-GARBAGE", Content(k + 7));
    aTable.WriteText(t.get(), "LAST", "nested garbage");
    t->Rollback();
  }
  aTable.WriteText(t.get(), "LAST", std::to_string(k));
  std::uint32_t v = aTable.AutoInc->NextAutoIncValue(t.get());
  if (v != k) throw std::runtime_error("auto-increment value " + std::to_string(v) + " in transaction " + std::to_string(k));
  t->Commit();
}

}  // namespace korvi::test::crash
