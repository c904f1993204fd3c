#include "engine/storage/tests/IndexKit.h"

#include <algorithm>

namespace korvi::test {

void DefaultIndexLayout(TnxDataDictionary& aDict, std::int32_t aNameLen) {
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

TIndexTable::TIndexTable(TTestDatabase& aDb, const std::string& aName, std::int32_t aNameLen, TLayout aLayout,
                         TTableOptions aOptions)
    : Db(aDb), Name(aName), Options(aOptions) {
  if (aLayout)
    aLayout(Dict);
  else
    DefaultIndexLayout(Dict, aNameLen);
  RecLen = static_cast<std::uint16_t>(Dict.FieldsDescriptor()->RecordLength());
}

void TIndexTable::Create() {
  TnxBaseSubEngine::CheckValidAll(&Dict);
  Table = std::make_unique<TTestTable>(Db, Name);
  Table->Create(Options);
  auto t = Db.Begin(false);
  Records = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), RecLen, nxNewTableFileVersion, t.get());
  Indices = TnxBaseIndicesEngine::CreateEngine(&Dict, Files(), false, t.get(), Records.get());
  t->Commit();
}

void TIndexTable::Open() {
  Table = std::make_unique<TTestTable>(Db, Name);
  if (TnxErrorCode c = Table->Open(Options)) throw EnxServerException(c);
  Records = std::make_unique<TnxStaticRecordEngine>(Table->Main.get(), RecLen, nxNewTableFileVersion, nullptr);
  Indices = TnxBaseIndicesEngine::CreateEngine(&Dict, Files(), false, nullptr, Records.get());
}

void TIndexTable::Close() {
  Indices.reset();
  Records.reset();
  Table.reset();
}

std::vector<std::uint8_t> TIndexTable::Record(const TRow& aRow) const {
  TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
  std::vector<std::uint8_t> r(RecLen);
  f.InitRecord(r.data());
  f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aRow.Id));
  f.fsdSetFieldByIndexAsVariant(r.data(), 1, aRow.Grp ? TVariant(*aRow.Grp) : TVariant());
  f.fsdSetFieldByIndexAsVariant(r.data(), 2, aRow.Code ? TVariant(*aRow.Code) : TVariant());
  f.fsdSetFieldByIndexAsVariant(r.data(), 3, aRow.Name.empty() ? TVariant() : TVariant(aRow.Name));
  return r;
}

TnxErrorCode TIndexTable::Insert(TnxBaseTransaction* aTrans, const TRow& aRow, std::int64_t& aRefNr,
                                 TnxBaseIndexPath* aPath) {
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

TnxErrorCode TIndexTable::Update(TnxBaseTransaction* aTrans, std::int64_t aRefNr, const TRow& aRow) {
  std::vector<std::uint8_t> old(RecLen), r = Record(aRow);
  Records->ReadRecord(aTrans, aRefNr, old.data());
  TnxErrorCode c = Indices->UpdateKeys(aTrans, old.data(), r.data(), aRefNr, aRefNr, nullptr);
  if (c == 0) Records->UpdateRecord(aTrans, aRefNr, r.data(), nullptr);
  return c;
}

TnxErrorCode TIndexTable::Delete(TnxBaseTransaction* aTrans, std::int64_t aRefNr) {
  std::vector<std::uint8_t> old(RecLen);
  Records->ReadRecord(aTrans, aRefNr, old.data());
  TnxErrorCode c = Indices->DeleteKeys(aTrans, old.data(), aRefNr, nullptr);
  if (c == 0) Records->DeleteRecord(aTrans, aRefNr);
  return c;
}

std::vector<TBTreeEntry> TIndexTable::Walk(TnxBaseTransaction* aTrans, std::int32_t aIndex, bool aBackward) {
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

std::vector<TBTreeEntry> TIndexTable::Expected(std::int32_t aIndex,
                                               const std::vector<std::pair<std::int64_t, TRow>>& aRows) {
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

TStructureOwners IndexOwners(const std::vector<std::uint16_t>& aNodeKeyLength, const std::string& aIndicesSection,
                             const std::string& aRecordsSection) {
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

std::vector<std::uint16_t> NodeKeyLengths(TIndexTable& aTable) {
  std::vector<std::uint16_t> out;
  for (std::int32_t i = 0; i < aTable.Indices->IndexCount(); ++i) out.push_back(aTable.Tree(i).NodeKeyLength());
  return out;
}

TStructureReport CloseAndCheckStructure(TIndexTable& aTable) {
  const std::vector<std::uint16_t> nk = NodeKeyLengths(aTable);
  aTable.Close();
  return CheckTableStructure(aTable.Path(), {}, IndexOwners(nk));
}

}  // namespace korvi::test
