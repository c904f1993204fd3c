// The record engine kind and the variable record engine: engines made from a table's record
// descriptor by name, the dictionary checks, the encoded forms of records in heap segments,
// records of every length inserted, read, updated (growing out of their block and back), deleted,
// walked, counted and positioned inside transactions, recovery from raw blocks, a random run
// against a model with a structural check of the file, and damaged files refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxseStaticRecordEngine.h"
#include "engine/storage/nxseVariableRecordEngine.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "engine/storage/tests/HeapKit.h"

namespace korvi {
namespace {

using test::TTempFolder;
using test::TTestDatabase;
using test::TTestTable;

template <class E>
TnxErrorCode CodeOfRecVariable(const std::function<void()>& aAction, std::string* aMessage = nullptr) {
  try {
    aAction();
  } catch (const E& e) {
    if (aMessage) *aMessage = e.ErrorString();
    return e.ErrorCode();
  }
  return 0;
}

// A table of an Int32 key and one text field, stored by the variable engine with the given
// compression ("Smart", "Null" or none at all).
struct TTableDef {
  TnxServerDataDict Dict;
  TnxHeapRecordDescriptor* Record = nullptr;
  explicit TTableDef(std::int32_t aTextUnits, const char* aCompression = "Smart") {
    nxRegisterDictionaryClasses();
    Dict.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, false);
    if (aTextUnits > 0) Dict.FieldsDescriptor()->AddField("Name", "", nxtNullString, aTextUnits, 0, false);
    Record = dynamic_cast<TnxHeapRecordDescriptor*>(Dict.AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
    Record->SetRecordEngine("Variable");
    Record->AddHeapDescriptor()->AddBlockHeapDescriptor();
    if (aCompression) Record->AddRecordCompressionDescriptor()->SetRecordCompressionEngine(aCompression);
  }
  std::uint16_t Length() { return static_cast<std::uint16_t>(Dict.FieldsDescriptor()->RecordLength()); }
  // A record with key aId and a text of aTextLen characters drawn from aId.
  std::vector<std::uint8_t> Rec(std::uint32_t aId, std::uint32_t aTextLen) {
    TnxFieldsDescriptor* f = Dict.FieldsDescriptor();
    std::vector<std::uint8_t> r(Length(), 0);
    f->InitRecord(r.data());
    nxPutCardinal(r.data() + f->FieldDescriptor(0)->Offset(), aId);
    f->SetRecordFieldNull(0, r.data(), false);
    if (f->FieldCount() > 1) {
      std::uint8_t* t = r.data() + f->FieldDescriptor(1)->Offset();
      for (std::uint32_t i = 0; i < aTextLen; ++i) t[i] = static_cast<std::uint8_t>('a' + (aId + i * 7) % 26);
      t[aTextLen] = 0;
      f->SetRecordFieldNull(1, r.data(), false);
    }
    return r;
  }
  std::uint32_t Id(const std::uint8_t* aRec) { return nxGetCardinal(aRec + Dict.FieldsDescriptor()->FieldDescriptor(0)->Offset()); }
};

// Passes records whose key is even.
class TEvenFilterRecVariable : public TnxBaseFilterEngine {
public:
  explicit TEvenFilterRecVariable(TTableDef& aDef) : TnxBaseFilterEngine(nullptr, nullptr), FDef(aDef) {}
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override { return {}; }
  bool MatchesBuffer(const std::uint8_t* aBuffer) override { return FDef.Id(aBuffer) % 2 == 0; }

private:
  TTableDef& FDef;
};

TEST(RecordEngineKind, EnginesAreFoundByNameAndChecked) {
  std::vector<std::string> kinds;
  for (const TnxSubEngineKind* k : nxSubEngineKinds()) kinds.push_back(k->Word);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Record"), kinds.end());
  struct Case {
    const char* Name;
    const TnxClass* Class;
  };
  for (const Case& c : {Case{"nx1xDefault", &TnxStaticRecordEngine::StaticClass()},
                        Case{"Static", &TnxStaticRecordEngine::StaticClass()},
                        Case{"STATIC", &TnxStaticRecordEngine::StaticClass()},
                        Case{"Variable", &TnxVariableRecordEngine::StaticClass()},
                        Case{"variable", &TnxVariableRecordEngine::StaticClass()}}) {
    const TnxClass* cls = nullptr;
    TnxRecordEngineFactory f{};
    ASSERT_TRUE(TnxBaseRecordEngine::FindSubEngineClass(c.Name, cls, f)) << c.Name;
    EXPECT_EQ(cls, c.Class) << c.Name;
  }

  std::string msg;
  TTableDef def(20);
  def.Record->SetRecordEngine("Elastic");
  EXPECT_EQ(CodeOfRecVariable<EnxBaseRecordEngineException>([&] { TnxBaseSubEngine::CheckValidAll(&def.Dict); }, &msg),
            DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown Record engine: \"Elastic\""), std::string::npos) << msg;

  // The variable engine needs a heap record descriptor with a heap descriptor.
  TnxServerDataDict plain;
  plain.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, false);
  plain.RecordDescriptor()->SetRecordEngine("Variable");
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { TnxBaseSubEngine::CheckValidAll(&plain); }, &msg),
            DBIERR_NX_DESCRIPTORREQUIRED);
  EXPECT_NE(msg.find("Record descriptor must be a TnxHeapRecordDescriptor is required"), std::string::npos) << msg;
  TTableDef noHeap(20);
  noHeap.Record->RemoveHeapDescriptor();
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { TnxBaseSubEngine::CheckValidAll(&noHeap.Dict); }, &msg),
            DBIERR_NX_DESCRIPTORREQUIRED);
  EXPECT_NE(msg.find("A HeapDescriptor is required"), std::string::npos) << msg;

  // Block sizes: raised to the smallest that holds the record, refused when none does.
  struct Size {
    std::int32_t Units;
    const char* Engine;
    TnxBlockSize Expected;
  };
  // A 4 KiB block of a format 2 file has 4092 usable bytes: the variable engine needs L + 41 of
  // them (an uncompressed record as one heap segment), the static one L + 33.
  for (const Size& s : {Size{100, "Variable", nxbs4k}, Size{4040, "Variable", nxbs8k}, Size{4040, "Static", nxbs4k},
                        Size{4060, "Static", nxbs8k}, Size{30000, "Variable", nxbs32k}}) {
    TTableDef d(s.Units);
    d.Record->SetRecordEngine(s.Engine);
    std::uint32_t need = d.Length() + (std::string(s.Engine) == "Static" ? 33u : 41u);
    TnxBaseSubEngine::CheckValidAll(&d.Dict);
    TnxBlockSize got = d.Dict.FilesDescriptor()->FileDescriptor(0)->BlockSize();
    EXPECT_EQ(got, s.Expected) << s.Units << s.Engine << " L " << d.Length();
    EXPECT_GE(d.Dict.UsableBlockSize(got), need);
  }
  TTableDef huge(65500);
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { TnxBaseSubEngine::CheckValidAll(&huge.Dict); }),
            DBIERR_NX_RECTOOBIG);
  huge.Record->SetRecordEngine("Static");
  EXPECT_EQ(CodeOfRecVariable<EnxStaticRecordEngineException>([&] { TnxBaseSubEngine::CheckValidAll(&huge.Dict); }),
            DBIERR_NX_RECTOOBIG);
}

class VariableRecordEngine : public ::testing::Test {
protected:
  void SetUp() override { nxSetThreadTimeout(0, true); }
  void TearDown() override {
    Engine.reset();
    Table.reset();
    Db.reset();
  }
  // Builds the table file and its record engine from the dictionary.
  void Build(std::int32_t aTextUnits, const char* aCompression = "Smart") {
    Def = std::make_unique<TTableDef>(aTextUnits, aCompression);
    TnxBaseSubEngine::CheckValidAll(&Def->Dict);
    Db = std::make_unique<TTestDatabase>(Folder.Path);
    Table = std::make_unique<TTestTable>(*Db, "v.nx1");
    test::TTableOptions o;
    o.BlockSize = Def->Dict.FilesDescriptor()->FileDescriptor(0)->BlockSize();
    Table->Create(o);
    BlockBytes = nxBlockSizeBytes(o.BlockSize);
    auto t = Db->Begin(false);
    Make(t.get());
    t->Commit();
  }
  void Make(TnxBaseTransaction* aTrans) {
    Engine = TnxBaseRecordEngine::CreateEngine(&Def->Dict, {Table->Main.get()}, aTrans);
    Var = dynamic_cast<TnxVariableRecordEngine*>(Engine.get());
    ASSERT_NE(Var, nullptr);
  }
  void Close() {
    Engine.reset();
    Table->Close();
  }
  void Reopen() {
    Close();
    ASSERT_EQ(Table->Open(), 0);
    Make(nullptr);
  }
  void Rollback(std::unique_ptr<test::TTestTransaction>& t) {
    Engine->Rollback(t.get());
    t->Rollback();
  }
  std::int64_t Add(TnxBaseTransaction* aTrans, std::uint32_t aId, std::uint32_t aTextLen) {
    std::int64_t ref = 0;
    Engine->AddRecord(aTrans, ref, Def->Rec(aId, aTextLen).data());
    return ref;
  }
  std::vector<std::uint8_t> Read(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    std::vector<std::uint8_t> r(Def->Length());
    Engine->ReadRecord(aTrans, aRef, r.data());
    return r;
  }
  std::uint32_t Count(TnxBaseTransaction* aTrans) {
    std::uint32_t c = 0;
    Engine->GetRecordCount(aTrans, c);
    return c;
  }
  // The raw segment at a reference.
  std::vector<std::uint8_t> Segment(TnxBaseTransaction* aTrans, std::int64_t aRef) {
    TnxBlockHold h;
    std::uint16_t size = 0;
    std::uint8_t* p = Var->HeapEngine()->GetSegment(aTrans, aRef, false, size, h.Block, h.Method);
    return std::vector<std::uint8_t>(p, p + size);
  }
  std::vector<std::int64_t> Walk(TnxBaseTransaction* aTrans, bool aBackward) {
    std::vector<std::int64_t> out;
    std::int64_t ref = 0;
    for (std::size_t guard = 0; guard < 100000; ++guard) {
      if (aBackward)
        Engine->ReadPrevRecord(aTrans, ref, ref, nullptr);
      else
        Engine->ReadNextRecord(aTrans, ref, ref, nullptr);
      if (ref == 0) break;
      out.push_back(ref);
    }
    return out;
  }
  // The file's structure, with the record list and the heap claimed (the table is closed for it).
  test::TStructureReport Check() {
    Close();
    test::TStructureReport rep = test::CheckTableStructure(Db->Path("v.nx1"), {}, [&](const test::TStructureWalk& w) {
      std::set<TnxBlockNumber> blocks;
      auto sec = w.Sections.find(Def->Record->HeaderSection());
      if (sec == w.Sections.end()) {
        w.Problem("the record section is missing");
        return;
      }
      TnxBlockNumber n = nxGetCardinal(w.Header + sec->second + nxvrhFirstBlock), prev = 0;
      std::vector<std::uint8_t> b;
      while (n != 0 && blocks.size() <= w.UsedBlocks && w.Read(n, b)) {
        if (!blocks.insert(n).second) {
          w.Problem("the record block list runs in a circle");
          break;
        }
        if (nxGetCardinal(b.data() + nxvrbPrev) != prev) w.Problem(Format("block %d does not link back", n));
        prev = n;
        n = nxGetCardinal(b.data() + nxvrbNext);
      }
      if (nxGetCardinal(w.Header + sec->second + nxvrhLastBlock) != prev) w.Problem("the last block is not the last");
      // Every segment is a record, a stub or a moved body; stubs and bodies pair up and the
      // records and stubs add up to the count in the section (no segment is lost or left over).
      std::uint32_t records = 0, stubs = 0, bodies = 0;
      test::WalkHeap(w, Def->Record->HeaderSection(), nxvrhHeapRoot, nxvrbHeaderSize, blocks,
                     [&](TnxBlockNumber, std::vector<std::uint8_t>& b, TnxNonfragmentingBlockHeapEngine& bh) {
                       std::uint32_t s = 0;
                       std::uint16_t size = 0;
                       while (std::uint8_t* p = bh.GetNextSegment(b.data(), s, size)) {
                         if (size == 9 && p[0] == nxvrfStub)
                           ++stubs;
                         else if (size >= 10 && (p[0] & nxvrfMoved))
                           ++bodies;
                         else if (size >= 10)
                           ++records;
                         else
                           w.Problem(Format("segment %d is too short for a record", s));
                       }
                     });
      if (stubs != bodies) w.Problem(Format("%d stubs but %d moved bodies", stubs, bodies));
      if (records + stubs != nxGetCardinal(w.Header + sec->second + nxvrhRecordCount))
        w.Problem("the record count is not the number of records");
    });
    EXPECT_EQ(Table->Open(), 0);
    Make(nullptr);
    return rep;
  }

  TTempFolder Folder;
  std::unique_ptr<TTableDef> Def;
  std::unique_ptr<TTestDatabase> Db;
  std::unique_ptr<TTestTable> Table;
  std::unique_ptr<TnxBaseRecordEngine> Engine;
  TnxVariableRecordEngine* Var = nullptr;
  std::uint32_t BlockBytes = 4096;
};

TEST_F(VariableRecordEngine, EncodedFormsOfRecords) {
  // The smart engine: an Int32 and a null text compress to the null flags and the key (5 bytes),
  // which are padded to 9: flags 8, the 5 bytes, padding, and 4 as the last byte.
  Build(30);
  auto t = Db->Begin();
  std::vector<std::uint8_t> rec = Def->Rec(7, 0);
  Def->Dict.FieldsDescriptor()->SetRecordFieldNull(1, rec.data(), true);
  std::int64_t ref = 0;
  Engine->AddRecord(t.get(), ref, rec.data());
  std::vector<std::uint8_t> seg = Segment(t.get(), ref);
  ASSERT_EQ(seg.size(), 10u);
  EXPECT_EQ(seg[0], nxvrfPadded);
  EXPECT_EQ(seg[9], 4u);
  EXPECT_EQ(Read(t.get(), ref), rec);
  // A long text compresses to its characters: no padding, flags 0.
  std::int64_t longRef = Add(t.get(), 8, 25);
  seg = Segment(t.get(), longRef);
  EXPECT_EQ(seg[0], 0u);
  EXPECT_EQ(seg.size(), 1u + 1 + 4 + 26);
  t->Commit();
  t.reset();  // the transaction goes before its database
  TearDown();

  // The null engine stores every record as it is; a record shorter than 9 bytes is padded to 9.
  Build(0, "Null");
  const std::uint16_t l = Def->Length();
  ASSERT_LT(l, 9u);
  t = Db->Begin();
  ref = Add(t.get(), 9, 0);
  seg = Segment(t.get(), ref);
  ASSERT_EQ(seg.size(), 10u);
  EXPECT_EQ(seg[0], nxvrfUncompressed | nxvrfPadded);
  EXPECT_EQ(std::vector<std::uint8_t>(seg.begin() + 1, seg.begin() + 1 + l), Def->Rec(9, 0));
  EXPECT_EQ(Read(t.get(), ref), Def->Rec(9, 0));
  t->Commit();
  t.reset();  // the transaction goes before its database
  TearDown();

  // Without a compression descriptor the null engine is used.
  Build(40, nullptr);
  EXPECT_NE(dynamic_cast<TnxNullRecordCompressionEngine*>(Var->CompressionEngine()), nullptr);
  t = Db->Begin();
  ref = Add(t.get(), 10, 3);
  EXPECT_EQ(Segment(t.get(), ref)[0], nxvrfUncompressed);
  EXPECT_EQ(Segment(t.get(), ref).size(), 1u + Def->Length());
  std::string msg;
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { Engine->ReplaceAllRecords(t.get(), {}); }, &msg),
            DBIERR_NOTSUPPORTED);
  EXPECT_NE(msg.find("ReplaceAllRecords is not supported by TnxVariableRecordEngine"), std::string::npos);
  t->Commit();
}

// Records from empty to larger than a 4 KiB block (the table's blocks are 8 KiB), changed in
// transactions: a record that outgrows its block leaves a stub at its reference and comes home
// again when it shrinks; commit keeps, rollback undoes, reopening finds.
TEST_F(VariableRecordEngine, RecordsGrowOutOfTheirBlockAndComeBack) {
  Build(6000);
  ASSERT_EQ(BlockBytes, 8192u);
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  const std::vector<std::uint32_t> lens{0, 1, 10, 100, 1000, 3000, 5000, 6000, 2500, 2500};
  for (std::uint32_t i = 0; i < lens.size(); ++i) refs.push_back(Add(t.get(), i, lens[i]));
  EXPECT_EQ(Count(t.get()), lens.size());
  for (std::uint32_t i = 0; i < lens.size(); ++i) EXPECT_EQ(Read(t.get(), refs[i]), Def->Rec(i, lens[i]));
  t->Commit();

  // Record 2 (10 characters) shares a block with its neighbours; growing it to 6000 moves it.
  std::int64_t r = refs[2];
  t = Db->Begin();
  std::vector<std::uint8_t> old(Def->Length());
  Engine->UpdateRecord(t.get(), r, Def->Rec(102, 6000).data(), old.data());
  EXPECT_EQ(old, Def->Rec(2, 10));
  std::vector<std::uint8_t> stub = Segment(t.get(), r);
  ASSERT_EQ(stub.size(), 9u);
  EXPECT_EQ(stub[0], nxvrfStub);
  std::int64_t body = nxMakeHeapRef(nxGetCardinal(stub.data() + 5), nxGetCardinal(stub.data() + 1));
  EXPECT_NE(nxHeapRefBlock(body), nxHeapRefBlock(r));
  EXPECT_EQ(Segment(t.get(), body)[0] & nxvrfMoved, nxvrfMoved);
  EXPECT_EQ(Read(t.get(), r), Def->Rec(102, 6000));
  // The walk reports it once, under its home reference; its body is no reference.
  std::vector<std::int64_t> all = Walk(t.get(), false);
  EXPECT_EQ(std::count(all.begin(), all.end(), r), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), body), 0);
  EXPECT_EQ(all.size(), lens.size());
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { Engine->UpdateRecord(t.get(), body, Def->Rec(1, 1).data(), nullptr); }),
            DBIERR_NX_BADREFNR);
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { Read(t.get(), body); }), DBIERR_NX_BADREFNR);
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { Engine->DeleteRecord(t.get(), body); }), DBIERR_NX_BADREFNR);
  // Growing the moved record again replaces its body; old contents come through the stub.
  Engine->UpdateRecord(t.get(), r, Def->Rec(202, 5999).data(), old.data());
  EXPECT_EQ(old, Def->Rec(102, 6000));
  t->Commit();
  test::TStructureReport moved = Check();
  EXPECT_TRUE(moved.Ok()) << moved.Text();
  Reopen();
  t = Db->Begin();
  EXPECT_EQ(Read(t.get(), r), Def->Rec(202, 5999));
  // Shrinking brings it home: the stub becomes the record again.
  Engine->UpdateRecord(t.get(), r, Def->Rec(302, 5).data(), nullptr);
  EXPECT_EQ(Segment(t.get(), r)[0] & (nxvrfStub | nxvrfMoved), 0);
  EXPECT_EQ(Read(t.get(), r), Def->Rec(302, 5));
  // Rolled back, the moved form is there again.
  Rollback(t);
  t = Db->Begin();
  EXPECT_EQ(Segment(t.get(), r)[0], nxvrfStub);
  EXPECT_EQ(Read(t.get(), r), Def->Rec(202, 5999));
  // Deleting a moved record frees its stub and its body.
  std::vector<std::uint8_t> s2 = Segment(t.get(), r);
  std::int64_t body2 = nxMakeHeapRef(nxGetCardinal(s2.data() + 5), nxGetCardinal(s2.data() + 1));
  Engine->DeleteRecord(t.get(), r);
  EXPECT_NE(CodeOfRecVariable<EnxBaseException>([&] { Segment(t.get(), body2); }), 0u);
  EXPECT_NE(CodeOfRecVariable<EnxBaseException>([&] { Read(t.get(), r); }), 0u);
  EXPECT_EQ(Count(t.get()), lens.size() - 1);
  t->Commit();
  test::TStructureReport rep = Check();
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  t = Db->Begin();
  for (std::uint32_t i = 0; i < lens.size(); ++i)
    if (i != 2) {
      EXPECT_EQ(Read(t.get(), refs[i]), Def->Rec(i, lens[i]));
    }
  t->Rollback();
}

TEST_F(VariableRecordEngine, WalksCountsAndPositions) {
  Build(200);
  auto t = Db->Begin();
  std::vector<std::int64_t> refs;
  for (std::uint32_t i = 0; i < 200; ++i) refs.push_back(Add(t.get(), i, (i * 37) % 200));
  for (std::uint32_t i : {0u, 3u, 50u, 51u, 199u}) Engine->DeleteRecord(t.get(), refs[i]);
  // Grow one record out of its block: it is walked under its home reference, in its home place.
  Engine->UpdateRecord(t.get(), refs[10], Def->Rec(10, 199).data(), nullptr);
  std::vector<std::int64_t> fwd = Walk(t.get(), false), back = Walk(t.get(), true);
  ASSERT_EQ(fwd.size(), 195u);
  EXPECT_EQ(Count(t.get()), 195u);
  std::vector<std::int64_t> rev(back.rbegin(), back.rend());
  EXPECT_EQ(rev, fwd);
  std::vector<std::uint32_t> ids;
  for (std::int64_t r : fwd) ids.push_back(Def->Id(Read(t.get(), r).data()));
  std::vector<std::uint32_t> want;
  for (std::uint32_t i = 0; i < 200; ++i)
    if (i != 0 && i != 3 && i != 50 && i != 51 && i != 199) want.push_back(i);
  // Storage order is block list order, then segment number order (records go to the block with
  // the most room, so it is not insertion order); every live record appears once.
  std::vector<std::uint32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, want);
  for (std::size_t i = 1; i < fwd.size(); ++i)
    if (nxHeapRefBlock(fwd[i]) == nxHeapRefBlock(fwd[i - 1])) {
      EXPECT_LT(nxHeapRefSegment(fwd[i - 1]), nxHeapRefSegment(fwd[i]));
    }
  // Next from a deleted record continues with the following one; previous mirrors it.
  ASSERT_EQ(nxHeapRefBlock(refs[3]), nxHeapRefBlock(refs[4]));
  std::int64_t ref = 0;
  Engine->ReadNextRecord(t.get(), refs[3], ref, nullptr);
  EXPECT_EQ(ref, refs[4]);
  Engine->ReadPrevRecord(t.get(), refs[4], ref, nullptr);
  EXPECT_EQ(ref, refs[2]);
  Engine->ReadPrevRecord(t.get(), fwd[0], ref, nullptr);
  EXPECT_EQ(ref, 0);
  Engine->ReadNextRecord(t.get(), fwd.back(), ref, nullptr);
  EXPECT_EQ(ref, 0);

  TEvenFilterRecVariable even(*Def);
  even.SetActive(true);
  for (bool filtered : {false, true})
    for (bool backward : {false, true}) {
      std::vector<std::int64_t> seen;
      std::uint8_t* lent = nullptr;
      auto it = [&](void*, std::int64_t r, std::uint8_t* rec) {
        EXPECT_EQ(rec, lent) << "the record comes in the lent buffer";
        EXPECT_EQ(std::vector<std::uint8_t>(rec, rec + Def->Length()), Read(t.get(), r));
        seen.push_back(r);
        return rirContinue;
      };
      if (backward)
        Engine->IterateBackward(t.get(), ref, &lent, it, nullptr, filtered ? &even : nullptr);
      else
        Engine->Iterate(t.get(), ref, &lent, it, nullptr, filtered ? &even : nullptr);
      EXPECT_EQ(ref, 0);
      EXPECT_EQ(lent, nullptr) << "the pool buffer is given back";
      std::vector<std::int64_t> w;
      for (std::size_t i = 0; i < fwd.size(); ++i)
        if (!filtered || ids[i] % 2 == 0) w.push_back(fwd[i]);
      if (backward) std::reverse(w.begin(), w.end());
      EXPECT_EQ(seen, w) << filtered << backward;
    }
  // Without a buffer or a filter records are not decoded; a stop leaves the reference.
  int calls = 0;
  Engine->Iterate(t.get(), ref, nullptr, [&](void*, std::int64_t, std::uint8_t* rec) {
    EXPECT_EQ(rec, nullptr);
    return ++calls == 7 ? rirStop : rirContinue;
  }, nullptr, nullptr);
  EXPECT_EQ(ref, fwd[6]);
  std::vector<std::uint8_t> own(Def->Length());
  std::uint8_t* ownPtr = own.data();
  EXPECT_EQ(Engine->ReadRecordForIterate(t.get(), refs[10], &ownPtr, [&](void*, std::int64_t r, std::uint8_t* rec) {
    EXPECT_EQ(r, refs[10]);
    EXPECT_EQ(rec, own.data());
    return rirStop;
  }, nullptr, nullptr), rirStop);
  EXPECT_EQ(own, Def->Rec(10, 199));
  EXPECT_EQ(Engine->ReadRecordForIterate(t.get(), refs[11], nullptr, [](void*, std::int64_t, std::uint8_t*) { return rirStop; },
                                         nullptr, &even),
            rirContinue);

  // Positions: 1-based in storage order, reversed with aFlipOrder, through the filter.
  for (bool flip : {false, true})
    for (std::size_t i = 0; i < fwd.size(); i += 7) {
      std::int64_t r = flip ? fwd[fwd.size() - 1 - i] : fwd[i];
      std::uint32_t no = 0;
      ASSERT_EQ(Engine->RecNoGet(t.get(), r, nullptr, no, flip), 0);
      EXPECT_EQ(no, i + 1);
      std::int64_t back2 = 0;
      ASSERT_EQ(Engine->RecNoSet(t.get(), no, back2, nullptr, flip), 0);
      EXPECT_EQ(back2, r);
    }
  std::uint32_t no = 0;
  EXPECT_EQ(Engine->RecNoGet(t.get(), refs[5], &even, no, false), DBIERR_NOCURRREC);
  ASSERT_EQ(Engine->RecNoGet(t.get(), refs[10], &even, no, false), 0);
  EXPECT_EQ(no, 5u);  // 2, 4, 6, 8, 10
  std::int64_t at = 0;
  ASSERT_EQ(Engine->RecNoSet(t.get(), 5, at, &even, false), 0);
  EXPECT_EQ(at, refs[10]);
  EXPECT_EQ(Engine->RecNoSet(t.get(), 196, at, nullptr, false), DBIERR_EOF);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(Engine->RecNoGet(t.get(), refs[0], nullptr, no, false), DBIERR_EOF);
  t->Commit();
}

TEST_F(VariableRecordEngine, RecoveryReadsEachRecordOnceFromItsBody) {
  Build(6000);
  auto t = Db->Begin();
  std::int64_t a = Add(t.get(), 1, 10);
  std::int64_t b = Add(t.get(), 2, 10);
  Add(t.get(), 3, 5000);  // fills the block
  Engine->UpdateRecord(t.get(), a, Def->Rec(11, 4000).data(), nullptr);  // a moves out
  std::vector<std::uint8_t> stub = Segment(t.get(), a);
  ASSERT_EQ(stub[0], nxvrfStub);
  TnxBlockNumber bodyBlock = nxGetCardinal(stub.data() + 5);
  t->Commit();
  Close();
  std::vector<std::uint32_t> seen;
  std::uint8_t* data = nullptr;
  auto it = [&](void*, std::int64_t r, std::uint8_t* rec) {
    EXPECT_EQ(r, 0);
    seen.push_back(Def->Id(rec));
    return rirContinue;
  };
  ASSERT_EQ(Table->Open(), 0);
  Make(nullptr);
  std::vector<std::uint8_t> home = test::ReadFileBlock(Db->Path("v.nx1"), nxHeapRefBlock(b), BlockBytes);
  std::vector<std::uint8_t> moved = test::ReadFileBlock(Db->Path("v.nx1"), bodyBlock, BlockBytes);
  Engine->RecoverIterate(home.data(), nxHeapRefBlock(b), &data, it, nullptr);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 3})) << "the stub of record 1 is skipped";
  seen.clear();
  Engine->RecoverIterate(moved.data(), bodyBlock, &data, it, nullptr);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{11}));
  seen.clear();
  EXPECT_EQ(Engine->RecoverIterate(moved.data(), bodyBlock + 1, &data, it, nullptr), rirContinue);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Engine->GetRecoverID(), Def->Record->HeapDescriptor()->ID());
}

// Random inserts, updates (growing and shrinking across blocks) and deletes in transactions that
// are committed or rolled back, against a model; after each transaction the records are read back
// and walked; at the end the file's structure is checked with every block accounted for.
TEST_F(VariableRecordEngine, RandomChangesMatchAModel) {
  Build(3000);
  std::mt19937 rng(4321);
  std::map<std::int64_t, std::pair<std::uint32_t, std::uint32_t>> model;  // ref -> (id, text length)
  std::uint32_t next = 1;
  auto len = [&] { return rng() % 3 == 0 ? std::uint32_t(rng() % 3001) : std::uint32_t(rng() % 60); };
  for (int round = 0; round < 60; ++round) {
    auto t = Db->Begin();
    auto work = model;
    int ops = 1 + int(rng() % 40);
    for (int i = 0; i < ops; ++i) {
      unsigned what = rng() % 10;
      if (what < 4 || work.empty()) {
        std::uint32_t l = len();
        std::int64_t r = Add(t.get(), next, l);
        ASSERT_EQ(work.count(r), 0u);
        work[r] = {next++, l};
      } else {
        auto it = work.begin();
        std::advance(it, rng() % work.size());
        if (what < 8) {
          std::uint32_t l = len();
          std::vector<std::uint8_t> old(Def->Length());
          Engine->UpdateRecord(t.get(), it->first, Def->Rec(next, l).data(), old.data());
          ASSERT_EQ(old, Def->Rec(it->second.first, it->second.second));
          it->second = {next++, l};
        } else {
          Engine->DeleteRecord(t.get(), it->first);
          work.erase(it);
        }
      }
    }
    if (rng() % 4 == 0) {
      Rollback(t);
    } else {
      t->Commit();
      model = work;
    }
    t = Db->Begin(false, true);
    ASSERT_EQ(Count(t.get()), model.size());
    for (const auto& [ref, v] : model) ASSERT_EQ(Read(t.get(), ref), Def->Rec(v.first, v.second)) << "round " << round;
    std::vector<std::int64_t> w = Walk(t.get(), false);
    std::sort(w.begin(), w.end());
    std::vector<std::int64_t> keys;
    for (const auto& [ref, v] : model) keys.push_back(ref);
    ASSERT_EQ(w, keys) << "round " << round;
    t->Rollback();
    if (round % 20 == 19) Reopen();
  }
  test::TStructureReport rep = Check();
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST_F(VariableRecordEngine, DamagedFilesAreRefused) {
  Build(6000);
  auto t = Db->Begin();
  std::int64_t a = Add(t.get(), 1, 10);
  Add(t.get(), 2, 5000);
  std::int64_t c = Add(t.get(), 3, 10);
  Engine->UpdateRecord(t.get(), a, Def->Rec(11, 4000).data(), nullptr);
  std::vector<std::uint8_t> stub = Segment(t.get(), a);
  ASSERT_EQ(stub[0], nxvrfStub);
  std::int64_t body = nxMakeHeapRef(nxGetCardinal(stub.data() + 5), nxGetCardinal(stub.data() + 1));
  t->Commit();

  // Rewrites the stub of record a in place (found by its bytes in the block) and runs aAction.
  std::string path = Db->Path("v.nx1");
  auto withStub = [&](std::int64_t aTarget, const std::function<void(TnxBaseTransaction*)>& aAction) {
    Close();
    TnxBlockNumber blk = nxHeapRefBlock(a);
    std::vector<std::uint8_t> saved = test::ReadFileBlock(path, blk, BlockBytes);
    auto pos = std::search(saved.begin(), saved.end(), stub.begin(), stub.end());
    EXPECT_NE(pos, saved.end());
    std::vector<std::uint8_t> patched(stub);
    nxPutCardinal(patched.data() + 1, nxHeapRefSegment(aTarget));
    nxPutCardinal(patched.data() + 5, nxHeapRefBlock(aTarget));
    test::PatchFile(path, std::uint64_t(blk) * BlockBytes + std::uint64_t(pos - saved.begin()), patched);
    EXPECT_EQ(Table->Open(), 0);
    Make(nullptr);
    auto tt = Db->Begin();
    std::string msg;
    TnxErrorCode code = CodeOfRecVariable<EnxVariableRecordEngineException>([&] { aAction(tt.get()); }, &msg);
    Rollback(tt);
    Close();
    test::PatchFile(path, std::uint64_t(blk) * BlockBytes, saved);
    EXPECT_EQ(Table->Open(), 0);
    Make(nullptr);
    return code;
  };
  auto read = [&](TnxBaseTransaction* tr) { Read(tr, a); };
  auto update = [&](TnxBaseTransaction* tr) {
    std::vector<std::uint8_t> old(Def->Length());
    Engine->UpdateRecord(tr, a, Def->Rec(1, 1).data(), old.data());
  };
  auto del = [&](TnxBaseTransaction* tr) { Engine->DeleteRecord(tr, a); };
  auto walk = [&](TnxBaseTransaction* tr) {
    std::int64_t ref = 0;
    std::vector<std::uint8_t> buf(Def->Length());
    std::uint8_t* p = buf.data();
    Engine->Iterate(tr, ref, &p, [](void*, std::int64_t, std::uint8_t*) { return rirContinue; }, nullptr, nullptr);
  };
  // A stub that forwards to itself: a cycle, refused by every operation that follows it.
  for (const std::function<void(TnxBaseTransaction*)>& action :
       std::vector<std::function<void(TnxBaseTransaction*)>>{read, update, del, walk})
    EXPECT_EQ(withStub(a, action), DBIERR_FILECORRUPT);
  // A stub that forwards to another record's home segment.
  EXPECT_EQ(withStub(c, read), DBIERR_FILECORRUPT);
  // The sound file reads as before.
  t = Db->Begin();
  EXPECT_EQ(Read(t.get(), a), Def->Rec(11, 4000));
  EXPECT_EQ(Segment(t.get(), body)[0] & nxvrfMoved, nxvrfMoved);
  t->Rollback();

  // The record block list bent into a circle.
  Close();
  TnxBlockNumber first = nxHeapRefBlock(a);
  std::vector<std::uint8_t> self(4);
  nxPutCardinal(self.data(), first);
  std::vector<std::uint8_t> saved = test::ReadFileBlock(path, first, BlockBytes);
  test::PatchFile(path, std::uint64_t(first) * BlockBytes + nxvrbNext, self);
  ASSERT_EQ(Table->Open(), 0);
  Make(nullptr);
  t = Db->Begin();
  EXPECT_EQ(CodeOfRecVariable<EnxVariableRecordEngineException>([&] { Walk(t.get(), false); }), DBIERR_NX_NOTHEAPBLOCK);
  t->Rollback();
}

}  // namespace
}  // namespace korvi
