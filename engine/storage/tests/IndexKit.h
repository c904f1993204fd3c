#pragma once
// Test kit of the indices: a table file with a dictionary, its static record engine and its
// indices engine, and record operations done as the server's table does them (the record
// engine stores, the indices engine keeps every index in step, a refused key undoes the record).
// The walker for CheckTableStructure claims the record and index blocks of such a table.
//
// Default layout: fields Id (Int32, required), Grp (Int32), Code (Int32), Name (text); indices
// 0 "Sequential Access Index" (the reference number), 1 ById (unique), 2 ByGrp (duplicates),
// 3 ByCode (duplicates only among nulls), 4 ByName (duplicates), 5 ByCodeSet (unique, records
// without a code have no key in it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxseSimpleIndicesEngine.h"
#include "engine/storage/nxseStaticRecordEngine.h"
#include "engine/storage/nxsrIndexPath.h"
#include "engine/storage/tests/BTreeCheck.h"
#include "engine/storage/tests/StorageTestKit.h"

namespace korvi::test {

struct TRow {
  std::int32_t Id = 0;
  std::optional<std::int32_t> Grp;
  std::optional<std::int32_t> Code;
  std::string Name;
  bool operator==(const TRow&) const = default;
};

enum TKitIndex : std::int32_t { kiSeq = 0, kiById = 1, kiByGrp = 2, kiByCode = 3, kiByName = 4, kiByCodeSet = 5 };

// The default table's dictionary.
void DefaultIndexLayout(TnxDataDictionary& aDict, std::int32_t aNameLen);

class TIndexTable {
 public:
  using TLayout = std::function<void(TnxDataDictionary&)>;

  TIndexTable(TTestDatabase& aDb, const std::string& aName, std::int32_t aNameLen = 40, TLayout aLayout = {},
              TTableOptions aOptions = {});
  ~TIndexTable() { Close(); }

  void Create();
  // 0, or the header's error.
  void Open();
  void Close();
  TnxBlockAccessList Files() const { return {Table->Main.get()}; }
  std::string Path() const { return Db.Path(Name); }

  TnxStaticKeyBstarTreeIndexEngine& Tree(std::int32_t aIndex) {
    return dynamic_cast<TnxStaticKeyBstarTreeIndexEngine&>(*Indices->Index(aIndex));
  }

  std::vector<std::uint8_t> Record(const TRow& aRow) const;

  // The record first, then its keys; a refused key takes the record back out.
  TnxErrorCode Insert(TnxBaseTransaction* aTrans, const TRow& aRow, std::int64_t& aRefNr,
                      TnxBaseIndexPath* aPath = nullptr);
  TnxErrorCode Update(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const TRow& aRow);
  TnxErrorCode Delete(TnxBaseTransaction* aTrans, std::int64_t aRefNr);

  // The entries of an index in key order, walked with NextKey from the beginning.
  std::vector<TBTreeEntry> Walk(TnxBaseTransaction* aTrans, std::int32_t aIndex, bool aBackward = false);

  // What an index must hold for a set of records: their keys (filters honoured), in the index's
  // order (key, then reference number), built with the index's key engine.
  std::vector<TBTreeEntry> Expected(std::int32_t aIndex, const std::vector<std::pair<std::int64_t, TRow>>& aRows);

  TTestDatabase& Db;
  std::string Name;
  TTableOptions Options;
  TnxDataDictionary Dict;
  std::uint16_t RecLen = 0;
  std::unique_ptr<TTestTable> Table;
  std::unique_ptr<TnxStaticRecordEngine> Records;
  std::unique_ptr<TnxBaseIndicesEngine> Indices;
};

// Claims the static record engine's data blocks (section "Records") and every block of the
// indices (section "Indices": the header block, then each index's tree from its root), checking
// each block's kind on the way; aNodeKeyLength gives each index's separator length.
TStructureOwners IndexOwners(const std::vector<std::uint16_t>& aNodeKeyLength,
                             const std::string& aIndicesSection = "Indices",
                             const std::string& aRecordsSection = "Records");

// The separator lengths of a table's indices, for IndexOwners.
std::vector<std::uint16_t> NodeKeyLengths(TIndexTable& aTable);

// Closes the table (its transactions ended) and checks its file: every record and index block
// claimed once and of its kind. The caller reopens it if it goes on.
TStructureReport CloseAndCheckStructure(TIndexTable& aTable);

}  // namespace korvi::test
