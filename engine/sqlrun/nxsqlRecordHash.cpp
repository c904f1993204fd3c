// The record hash: chains of nodes per bucket, growing through prime-like bucket counts so that
// the average chain stays at or below four nodes.

#include "engine/sqlrun/nxsqlRecordHash.h"

#include <cstring>

#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi {

namespace {
constexpr std::int32_t HashSizes[16] = {59,    127,   257,    521,    1049,   2099,   4201,    8419,
                                        16843, 33703, 67409, 134837, 269683, 539389, 1078787, 2157587};
}

TnxNRecordHash::TnxNRecordHash() { bhtTable.assign(static_cast<std::size_t>(HashSizes[bhtHashSizeIndex]), nullptr); }

TnxNRecordHash::~TnxNRecordHash() {
  for (TnxNRecordHashNode* n : bhtTable)
    while (n) {
      TnxNRecordHashNode* next = n->hnNext;
      delete n;
      n = next;
    }
}

void TnxNRecordHash::AddTable(TnxSqlTableProxy* SourceTable) {
  FSourceTables.push_back(SourceTable);
  EntrySlots = static_cast<std::int32_t>(FSourceTables.size());
  FKey.resize(FSourceTables.size());
}

std::uint32_t TnxNRecordHash::HashOf(const std::int64_t* aKey, std::int32_t aSlots) {
  if (aSlots <= 0) return 0;
  auto halves = [](std::int64_t v) {
    std::uint64_t u = static_cast<std::uint64_t>(v);
    return static_cast<std::uint32_t>(u) ^ static_cast<std::uint32_t>(u >> 32);
  };
  std::uint32_t h = halves(aKey[0]);
  for (std::int32_t i = 1; i < aSlots; ++i) h = halves(aKey[i]) ^ ((h << 1) | (h >> 31));
  return h;
}

void TnxNRecordHash::CurrentKey() {
  for (std::size_t i = 0; i < FSourceTables.size(); ++i) FKey[i] = FSourceTables[i]->GetCurrentRecordID();
}

bool TnxNRecordHash::ExistsKey(const std::int64_t* aKey) const {
  std::size_t b = HashOf(aKey, EntrySlots) % bhtTable.size();
  std::size_t bytes = static_cast<std::size_t>(EntrySlots) * sizeof(std::int64_t);
  for (TnxNRecordHashNode* n = bhtTable[b]; n; n = n->hnNext)
    if (std::memcmp(n->hnKey.get(), aKey, bytes) == 0) return true;
  return false;
}

void TnxNRecordHash::AddKey(const std::int64_t* aKey) {
  if (ExistsKey(aKey)) return;
  auto* n = new TnxNRecordHashNode;
  n->hnKey = std::make_unique<std::int64_t[]>(static_cast<std::size_t>(EntrySlots));
  std::memcpy(n->hnKey.get(), aKey, static_cast<std::size_t>(EntrySlots) * sizeof(std::int64_t));
  n->hnValue = EntrySlots * static_cast<std::int32_t>(sizeof(std::int64_t));
  std::size_t b = HashOf(aKey, EntrySlots) % bhtTable.size();
  n->hnNext = bhtTable[b];
  bhtTable[b] = n;
  ++bhtCount;
  if (static_cast<std::int64_t>(bhtCount) > 4 * static_cast<std::int64_t>(bhtTable.size())) Grow();
}

void TnxNRecordHash::Grow() {
  std::size_t count = bhtTable.size();
  std::size_t newCount;
  if (bhtHashSizeIndex < 15) {
    newCount = static_cast<std::size_t>(HashSizes[++bhtHashSizeIndex]);
  } else {
    newCount = 2 * count + 1;
    if (newCount % 3 == 0) newCount = 2 * count + 3;
  }
  std::vector<TnxNRecordHashNode*> table(newCount, nullptr);
  for (TnxNRecordHashNode* n : bhtTable)
    while (n) {
      TnxNRecordHashNode* next = n->hnNext;
      std::size_t b = HashOf(n->hnKey.get(), EntrySlots) % newCount;
      n->hnNext = table[b];
      table[b] = n;
      n = next;
    }
  bhtTable.swap(table);
}

void TnxNRecordHash::Add() {
  CurrentKey();
  AddKey(FKey.data());
}

bool TnxNRecordHash::Exists() {
  CurrentKey();
  return ExistsKey(FKey.data());
}

}  // namespace korvi
