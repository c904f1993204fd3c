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
inline void DefaultIndexLayout(TnxDataDictionary& aDict, std::int32_t aNameLen) {
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, true);
  f.AddField("Grp", "", nxtInt32, 0, 0, false);
  f.AddField("Code", "", nxtInt32, 0, 0, false);
  f.AddField("Name", "", nxtNullString, aNameLen, 0, false);
  TnxMainIndicesDescriptor& ix = *aDict.IndicesDescriptor();
  auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
  key(ix.AddIndex("ById", 0, idNone, ""))->Add("Id");
  key(ix.AddIndex("ByGrp", 0, idAll, ""))->Add("Grp");
  key(ix.AddIndex("ByCode", 0, idNull, ""))->Add("Code");
  key(ix.AddIndex("ByName", 0, idAll, ""))->Add("Name");
  key(ix.AddIndex("ByCodeSet", 0, idNone, ""))->Add("Code")->SetNullBehaviour(nbFilterNull);
}

class TIndexTable {
 public:
  using TLayout = std::function<void(TnxDataDictionary&)>;

  TIndexTable(TTestDatabase& aDb, const std::string& aName, std::int32_t aNameLen = 40, TLayout aLayout = {},
              TTableOptions aOptions = {})
      : Db(aDb), Name(aName), Options(aOptions) {
    if (aLayout)
      aLayout(Dict);
    else
      DefaultIndexLayout(Dict, aNameLen);
    RecLen = static_cast<std::uint16_t>(Dict.FieldsDescriptor()->RecordLength());
  }
  ~TIndexTable() { Close(); }

  void Create() {
    TnxBaseSubEngine::CheckValidAll(&Dict);
    Table = std::make_unique<TTestTable>(Db, Name);
    Table->Create(Options);
    auto t = Db.Begin(false);
    Records = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), RecLen, nxNewTableFileVersion, t.get());
    Indices = TnxBaseIndicesEngine::CreateEngine(&Dict, Files(), false, t.get(), Records.get());
    t->Commit();
  }
  // 0, or the header's error.
  void Open() {
    Table = std::make_unique<TTestTable>(Db, Name);
    if (TnxErrorCode c = Table->Open(Options)) throw EnxServerException(c);
    Records = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), RecLen, nxNewTableFileVersion, nullptr);
    Indices = TnxBaseIndicesEngine::CreateEngine(&Dict, Files(), false, nullptr, Records.get());
  }
  void Close() {
    Indices.reset();
    Records.reset();
    Table.reset();
  }
  TnxBlockAccessList Files() const { return {Table->Main.get()}; }
  std::string Path() const { return Db.Path(Name); }

  TnxStaticKeyBstarTreeIndexEngine& Tree(std::int32_t aIndex) {
    return dynamic_cast<TnxStaticKeyBstarTreeIndexEngine&>(*Indices->Index(aIndex));
  }

  std::vector<std::uint8_t> Record(const TRow& aRow) const {
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(RecLen);
    f.InitRecord(r.data());
    f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aRow.Id));
    f.fsdSetFieldByIndexAsVariant(r.data(), 1, aRow.Grp ? TVariant(*aRow.Grp) : TVariant());
    f.fsdSetFieldByIndexAsVariant(r.data(), 2, aRow.Code ? TVariant(*aRow.Code) : TVariant());
    f.fsdSetFieldByIndexAsVariant(r.data(), 3, aRow.Name.empty() ? TVariant() : TVariant(aRow.Name));
    return r;
  }

  // The record first, then its keys; a refused key takes the record back out.
  TnxErrorCode Insert(TnxBaseTransaction* aTrans, const TRow& aRow, std::int64_t& aRefNr,
                      TnxBaseIndexPath* aPath = nullptr) {
    std::vector<std::uint8_t> r = Record(aRow);
    aRefNr = 0;
    Records->AddRecord(aTrans, aRefNr, r.data());
    TnxErrorCode c = Indices->InsertKeys(aTrans, r.data(), aRefNr, aPath);
    if (c != 0) {
      Records->DeleteRecord(aTrans, aRefNr);
      aRefNr = 0;
    }
    return c;
  }
  TnxErrorCode Update(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const TRow& aRow) {
    std::vector<std::uint8_t> old(RecLen), r = Record(aRow);
    Records->ReadRecord(aTrans, aRefNr, old.data());
    TnxErrorCode c = Indices->UpdateKeys(aTrans, old.data(), r.data(), aRefNr, aRefNr, nullptr);
    if (c == 0) Records->UpdateRecord(aTrans, aRefNr, r.data(), nullptr);
    return c;
  }
  TnxErrorCode Delete(TnxBaseTransaction* aTrans, std::int64_t aRefNr) {
    std::vector<std::uint8_t> old(RecLen);
    Records->ReadRecord(aTrans, aRefNr, old.data());
    TnxErrorCode c = Indices->DeleteKeys(aTrans, old.data(), aRefNr, nullptr);
    if (c == 0) Records->DeleteRecord(aTrans, aRefNr);
    return c;
  }

  // The entries of an index in key order, walked with NextKey from the beginning.
  std::vector<TBTreeEntry> Walk(TnxBaseTransaction* aTrans, std::int32_t aIndex, bool aBackward = false) {
    TnxBaseIndexEngine* e = Indices->Index(aIndex);
    std::unique_ptr<TnxBaseIndexPath> p = e->CreateIndexPath();
    std::vector<TBTreeEntry> out;
    std::uint32_t kl = e->KeyEngine()->KeyLength();
    if (aBackward) {
      p->SetToEof();
      while (e->PrevKey(aTrans, p.get(), nullptr))
        out.push_back({std::vector<std::uint8_t>(p->Key, p->Key + kl), p->RefNr});
      std::reverse(out.begin(), out.end());
    } else {
      p->SetToBof();
      while (e->NextKey(aTrans, p.get(), nullptr))
        out.push_back({std::vector<std::uint8_t>(p->Key, p->Key + kl), p->RefNr});
    }
    return out;
  }

  // What an index must hold for a set of records: their keys (filters honoured), in the index's
  // order (key, then reference number), built with the index's key engine.
  std::vector<TBTreeEntry> Expected(std::int32_t aIndex, const std::vector<std::pair<std::int64_t, TRow>>& aRows) {
    TnxBaseKeyEngine* k = Indices->Index(aIndex)->KeyEngine();
    std::vector<TBTreeEntry> out;
    for (const auto& [ref, row] : aRows) {
      std::vector<std::uint8_t> r = Record(row);
      TBTreeEntry e{std::vector<std::uint8_t>(k->KeyLength()), ref};
      TnxErrorCode c = k->BuildKey(r.data(), e.Key.data(), false, ref);
      if (c == 1) continue;
      if (c != 0) throw EnxServerException(c);
      out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [&](const TBTreeEntry& a, const TBTreeEntry& b) {
      int c = k->CompareKey(a.Key.data(), b.Key.data());
      return c != 0 ? c < 0 : a.RefNr < b.RefNr;
    });
    return out;
  }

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
inline TStructureOwners IndexOwners(const std::vector<std::uint16_t>& aNodeKeyLength,
                                    const std::string& aIndicesSection = "Indices",
                                    const std::string& aRecordsSection = "Records") {
  return [=](const TStructureWalk& w) {
    std::vector<std::uint8_t> b;
    if (auto it = w.Sections.find(aRecordsSection); it != w.Sections.end()) {
      TnxBlockNumber n = nxGetCardinal(w.Header + it->second + nxsrhFirstBlock);
      std::uint32_t steps = 0;
      while (n != 0 && ++steps <= w.UsedBlocks) {
        if (!w.Claim(n, "record data") || !w.Read(n, b)) break;
        if (!nxHasSignature(b.data(), "NXDH")) w.Problem(Format("record block %d is not one", n));
        n = nxGetCardinal(b.data() + nxdbNext);
      }
    }
    auto it = w.Sections.find(aIndicesSection);
    if (it == w.Sections.end()) return;
    TnxBlockNumber hb = nxGetCardinal(w.Header + it->second);
    if (hb == nxNoBlock) return;
    if (!w.Claim(hb, "indices header") || !w.Read(hb, b)) return;
    if (!nxHasSignature(b.data(), "NXIH") || b[nxinNodeKind] != nxnkHeader) {
      w.Problem(Format("indices header %d is not one", hb));
      return;
    }
    std::vector<std::uint8_t> header = b;
    for (std::uint32_t i = 0; i < aNodeKeyLength.size() && i < nxMaxIndexNumbers; ++i) {
      TnxBlockNumber root = nxGetCardinal(header.data() + nxihRoot + 4 * i);
      std::uint32_t pages = nxGetCardinal(header.data() + nxihPageCount + 4 * i), found = 0;
      std::uint32_t pair = aNodeKeyLength[i] + 4u;
      std::vector<std::pair<TnxBlockNumber, std::uint32_t>> stack;
      if (root != nxNoBlock) stack.push_back({root, 0});
      while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (depth >= nxMaxTreeLevels || !w.Claim(n, Format("node of index %d", i)) || !w.Read(n, b)) continue;
        ++found;
        if (!nxHasSignature(b.data(), "NXIH") || (b[nxinNodeKind] != nxnkLeaf && b[nxinNodeKind] != nxnkInternal)) {
          w.Problem(Format("block %d is not a node of index %d", n, i));
          continue;
        }
        if (b[nxinNodeKind] == nxnkInternal) {
          std::uint32_t count = nxGetWord(b.data() + nxinSlotCount);
          if (44 + count * pair > w.UsableSize) {
            w.Problem(Format("node %d of index %d holds too many separators", n, i));
            continue;
          }
          for (std::uint32_t c = 0; c <= count; ++c)
            stack.push_back({nxGetCardinal(b.data() + 40 + c * pair), depth + 1});
        }
      }
      if (found != pages) w.Problem(Format("index %d counts %d pages but has %d nodes", i, pages, found));
    }
  };
}

// The separator lengths of a table's indices, for IndexOwners.
inline std::vector<std::uint16_t> NodeKeyLengths(TIndexTable& aTable) {
  std::vector<std::uint16_t> out;
  for (std::int32_t i = 0; i < aTable.Indices->IndexCount(); ++i) out.push_back(aTable.Tree(i).NodeKeyLength());
  return out;
}

}  // namespace korvi::test
