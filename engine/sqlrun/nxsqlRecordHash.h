#pragma once
// The record hash of joins: remembers combinations of current rows of several table proxies by
// the tuple of their record IDs, so that one combination of base rows yields one result row.

#include <cstdint>
#include <memory>
#include <vector>

namespace korvi {

class TnxSqlTableProxy;

struct TnxNRecordHashNode {
  std::unique_ptr<std::int64_t[]> hnKey;  // EntrySlots record IDs
  TnxNRecordHashNode* hnNext = nullptr;
  std::int32_t hnValue = 0;  // the key's length in bytes
};

class TnxNRecordHash {
public:
  TnxNRecordHash();
  ~TnxNRecordHash();
  TnxNRecordHash(const TnxNRecordHash&) = delete;
  TnxNRecordHash& operator=(const TnxNRecordHash&) = delete;

  void AddTable(TnxSqlTableProxy* SourceTable);
  // Stores the current combination (nothing changes when it is stored already).
  void Add();
  bool Exists();

  std::int32_t Count() const { return bhtCount; }
  std::int32_t BucketCount() const { return static_cast<std::int32_t>(bhtTable.size()); }
  // The key and hash routines, open to the tests.
  static std::uint32_t HashOf(const std::int64_t* aKey, std::int32_t aSlots);
  void AddKey(const std::int64_t* aKey);
  bool ExistsKey(const std::int64_t* aKey) const;

private:
  void CurrentKey();
  void Grow();
  std::vector<TnxSqlTableProxy*> FSourceTables;
  std::int32_t EntrySlots = 0;
  std::int32_t bhtCount = 0;
  std::int32_t bhtHashSizeIndex = 8;
  std::vector<TnxNRecordHashNode*> bhtTable;
  std::vector<std::int64_t> FKey;
};

}  // namespace korvi
