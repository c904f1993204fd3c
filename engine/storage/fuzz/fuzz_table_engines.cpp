// Fuzz target: damaged blocks of the record, heap, BLOB and index engines. Valid tables (static
// records with six B*-tree indices, variable records in a heap, BLOBs in segment trees and in
// block chains) are damaged by the input (bytes patched in any block but the header), then walked,
// searched, read and changed in a transaction. Every damage must end in the engine's error or in
// work done: no crash, no undefined behaviour, no foreign exception, no walk that does not end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/storage/nxseVariableRecordEngine.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "engine/storage/fuzz/FuzzKit.h"
#include "engine/storage/tests/BlobKit.h"
#include "engine/storage/tests/IndexKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr std::uint32_t kBlock = 4096;

// A walk that ran into the deadline did not end by itself: a finding.
void RefuseTimeout(const EnxBaseException& e) {
  if (e.ErrorCode() == DBIERR_NX_TIMEOUT) {
    std::fprintf(stderr, "a walk ran into the deadline: %s\n", e.what());
    std::abort();
  }
}

// Runs a step; the engine's error ends only that step.
template <class F>
void Step(F&& aStep) {
  try {
    aStep();
  } catch (const EnxBaseException& e) {
    RefuseTimeout(e);
  } catch (const Exception&) {
  }
}

// ---- Variable records ------------------------------------------------------------------------------

// Id and a text of up to 900 characters, compressed records in a heap.
void VariableLayout(TnxServerDataDict& aDict) {
  nxRegisterDictionaryClasses();
  aDict.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
  aDict.FieldsDescriptor()->AddField("Text", "", nxtNullString, 900, 0, false);
  auto* rd = dynamic_cast<TnxHeapRecordDescriptor*>(aDict.AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
  rd->SetRecordEngine("Variable");
  rd->AddHeapDescriptor()->AddBlockHeapDescriptor();
  rd->AddRecordCompressionDescriptor()->SetRecordCompressionEngine("Smart");
  TnxBaseSubEngine::CheckValidAll(&aDict);
}

std::vector<std::uint8_t> VariableRecord(TnxDataDictionary& aDict, std::int32_t aId, std::size_t aLen) {
  TnxFieldsDescriptor& f = *aDict.FieldsDescriptor();
  std::vector<std::uint8_t> r(f.RecordLength());
  f.InitRecord(r.data());
  f.fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(aId));
  if (aLen) f.fsdSetFieldByIndexAsVariant(r.data(), 1, TVariant(std::string(aLen, char('a' + aId % 26))));
  return r;
}

// ---- BLOB tables ----------------------------------------------------------------------------------

struct TBlobFile {
  std::unique_ptr<TnxDataDictionary> Dict;
  std::unique_ptr<TTestTable> Table;
  std::unique_ptr<TnxBaseBlobEngine> Engine;
  TBlobFile(TTestDatabase& aDb, const std::string& aName, const std::string& aEngine) {
    Dict = std::make_unique<TnxDataDictionary>();
    TnxBaseBlobDescriptor* bd = Dict->AddBlobDescriptor();
    bd->SetBlobEngine(aEngine);
    if (auto* hb = dynamic_cast<TnxHeapBlobDescriptor*>(bd)) hb->AddHeapDescriptor()->AddBlockHeapDescriptor();
    Table = std::make_unique<TTestTable>(aDb, aName);
  }
  ~TBlobFile() {
    Engine.reset();
    Table.reset();
  }
};

const std::uint32_t kBlobSizes[] = {0, 1, 40, 3000, 9000, 70000, 300000};

// ---- Templates ------------------------------------------------------------------------------------

struct TTemplates {
  std::string Dir;
  std::string Index, Variable, Segmented, Simple;
  std::vector<std::int64_t> SegmentedBlobs, SimpleBlobs;
};

std::string MakeIndexTemplate(const std::string& aDir) {
  TTestDatabase db(aDir, false);
  TIndexTable t(db, "idx.nx1", 170);
  t.Create();
  auto tr = db.Begin(false);
  for (std::int32_t i = 0; i < 400; ++i) {
    std::int64_t ref = 0;
    TRow r{i * 7 % 1000, i % 23, i % 3 ? std::optional<std::int32_t>(i) : std::nullopt, "strom" + std::to_string(i % 50)};
    t.Insert(tr.get(), r, ref);
  }
  tr->Commit();
  t.Close();
  return fuzz::ReadAll(db.Path("idx.nx1"));
}

std::string MakeVariableTemplate(const std::string& aDir) {
  TTestDatabase db(aDir, false);
  TnxServerDataDict dict;
  VariableLayout(dict);
  TTestTable t(db, "var.nx1");
  TTableOptions o;
  o.BlockSize = dict.FilesDescriptor()->FileDescriptor(0)->BlockSize();
  t.Create(o);
  auto tr = db.Begin(false);
  auto e = TnxBaseRecordEngine::CreateEngine(&dict, {t.Main.get()}, tr.get());
  for (std::int32_t i = 0; i < 150; ++i) {
    std::int64_t ref = 0;
    e->AddRecord(tr.get(), ref, VariableRecord(dict, i, (i * 37) % 900).data());
  }
  tr->Commit();
  e.reset();
  t.Close();
  return fuzz::ReadAll(db.Path("var.nx1"));
}

std::string MakeBlobTemplate(const std::string& aDir, const std::string& aName, const std::string& aEngine,
                             std::vector<std::int64_t>& aBlobs) {
  TTestDatabase db(aDir, false);
  TBlobFile f(db, aName, aEngine);
  f.Table->Create();
  auto tr = db.Begin(false);
  f.Engine = TnxBaseBlobEngine::CreateEngine(f.Dict->BlobDescriptor(), {f.Table->Main.get()}, tr.get());
  std::uint32_t seed = 1;
  for (std::uint32_t size : kBlobSizes) {
    std::int64_t nr = 0;
    f.Engine->AddBlob(tr.get(), nr);
    std::vector<std::uint8_t> data = Bytes(size, seed++);
    if (size) f.Engine->Write(tr.get(), nr, 0, size, data.data());
    aBlobs.push_back(nr);
  }
  tr->Commit();
  f.Engine.reset();
  f.Table->Close();
  return fuzz::ReadAll(db.Path(aName));
}

const TTemplates& Templates() {
  static TTemplates t = [] {
    nxSetThreadTimeout(0, true);
    TTemplates r;
    r.Dir = fuzz::WorkFolder("korvi-fuzz-engines");
    r.Index = MakeIndexTemplate(r.Dir);
    r.Variable = MakeVariableTemplate(r.Dir);
    r.Segmented = MakeBlobTemplate(r.Dir, "seg.nx1", "nx1xDefault", r.SegmentedBlobs);
    r.Simple = MakeBlobTemplate(r.Dir, "sim.nx1", "nx1xSimple", r.SimpleBlobs);
    return r;
  }();
  return t;
}

// ---- Exercises --------------------------------------------------------------------------------------

void ExerciseIndex(const std::string& aDir) {
  TTestDatabase db(aDir, false);
  TIndexTable t(db, "f.nx1", 170);
  t.Open();
  auto tr = db.Begin(false);
  std::vector<std::uint8_t> rec(t.RecLen);
  Step([&] {
    std::int64_t ref = 0;
    for (int i = 0; i < 2000; ++i) {
      t.Records->ReadNextRecord(tr.get(), ref, ref, rec.data());
      if (ref == 0) break;
    }
  });
  Step([&] {
    std::uint32_t n = 0;
    t.Records->GetRecordCount(tr.get(), n);
  });
  for (std::int32_t i = 0; i < t.Indices->IndexCount(); ++i) {
    TnxBaseIndexEngine* ix = t.Indices->Index(i);
    Step([&] { t.Walk(tr.get(), i); });
    Step([&] { t.Walk(tr.get(), i, true); });
    Step([&] {
      std::uint32_t n = 0;
      ix->GetKeyCount(tr.get(), n);
    });
    Step([&] {
      std::vector<std::uint8_t> r = t.Record(TRow{350, 11, 60, "strom25"}), k(ix->KeyEngine()->KeyLength());
      ix->KeyEngine()->BuildKey(r.data(), k.data(), true, 0);
      auto p = ix->CreateIndexPath();
      if (ix->FindKey(tr.get(), k.data(), 0, 0, 0, p.get(), skaGreaterEqual, nullptr))
        for (int s = 0; s < 50 && ix->NextKey(tr.get(), p.get(), nullptr); ++s) {
        }
      TnxRangeInfo lo{k.data(), 0, 0, false, true};
      auto q = ix->CreateIndexPath();
      ix->Iterate(tr.get(), q.get(), nullptr, nullptr, lo, TnxRangeInfo{}, nullptr,
                  [](void*, std::int64_t, std::uint8_t*) { return rirContinue; }, nullptr, rec.data());
    });
  }
  // Changes: inserts, updates and deletes through every index, then commit.
  for (std::int32_t i = 0; i < 30; ++i) {
    Step([&] {
      std::int64_t ref = 0;
      if (t.Insert(tr.get(), TRow{2000 + i, i % 5, 3000 + i, "nový" + std::to_string(i)}, ref) == 0 && i % 3 == 0)
        t.Update(tr.get(), ref, TRow{2000 + i, 9, std::nullopt, "změněný"});
      if (ref && i % 4 == 0) t.Delete(tr.get(), ref);
    });
  }
  Step([&] {
    std::int64_t ref = 0;
    for (int i = 0; i < 20; ++i) {
      t.Records->ReadNextRecord(tr.get(), ref, ref, rec.data());
      if (ref == 0) break;
      t.Delete(tr.get(), ref);
    }
  });
  Step([&] { tr->Commit(); });
  if (!tr->Done()) Step([&] { tr->Rollback(); });
}

void ExerciseVariable(const std::string& aDir) {
  TTestDatabase db(aDir, false);
  TnxServerDataDict dict;
  VariableLayout(dict);
  TTestTable t(db, "f.nx1");
  TTableOptions o;
  o.BlockSize = dict.FilesDescriptor()->FileDescriptor(0)->BlockSize();
  if (t.Open(o) != 0) return;
  std::unique_ptr<TnxBaseRecordEngine> e;
  Step([&] { e = TnxBaseRecordEngine::CreateEngine(&dict, {t.Main.get()}, nullptr); });
  if (!e) return;
  auto tr = db.Begin(false);
  std::vector<std::uint8_t> rec(dict.FieldsDescriptor()->RecordLength());
  std::vector<std::int64_t> refs;
  Step([&] {
    std::int64_t ref = 0;
    for (int i = 0; i < 1000; ++i) {
      e->ReadNextRecord(tr.get(), ref, ref, rec.data());
      if (ref == 0) break;
      refs.push_back(ref);
    }
  });
  Step([&] {
    std::int64_t ref = 0;
    for (int i = 0; i < 1000; ++i) {
      e->ReadPrevRecord(tr.get(), ref, ref, rec.data());
      if (ref == 0) break;
    }
  });
  Step([&] {
    std::uint32_t n = 0;
    e->GetRecordCount(tr.get(), n);
  });
  for (std::size_t i = 0; i < refs.size() && i < 40; ++i) {
    Step([&] {
      std::vector<std::uint8_t> r = VariableRecord(dict, static_cast<std::int32_t>(i), (i * 97) % 900);
      if (i % 3 == 0)
        e->UpdateRecord(tr.get(), refs[i], r.data(), nullptr);
      else if (i % 3 == 1)
        e->DeleteRecord(tr.get(), refs[i]);
      else
        e->ReadRecord(tr.get(), refs[i], rec.data());
    });
  }
  for (std::int32_t i = 0; i < 20; ++i) {
    Step([&] {
      std::int64_t ref = 0;
      e->AddRecord(tr.get(), ref, VariableRecord(dict, 500 + i, (i * 211) % 900).data());
    });
  }
  Step([&] {
    std::uint32_t no = 0;
    std::int64_t ref = 0;
    e->RecNoSet(tr.get(), 5, ref, nullptr, false);
    if (ref) e->RecNoGet(tr.get(), ref, nullptr, no, false);
  });
  Step([&] { tr->Commit(); });
  if (!tr->Done()) Step([&] {
      e->Rollback(tr.get());
      tr->Rollback();
    });
}

void ExerciseBlobs(const std::string& aDir, const std::string& aEngine, const std::vector<std::int64_t>& aBlobs) {
  TTestDatabase db(aDir, false);
  TBlobFile f(db, "f.nx1", aEngine);
  if (f.Table->Open() != 0) return;
  Step([&] { f.Engine = TnxBaseBlobEngine::CreateEngine(f.Dict->BlobDescriptor(), {f.Table->Main.get()}, nullptr); });
  if (!f.Engine) return;
  auto tr = db.Begin(false);
  std::vector<std::uint8_t> data = Bytes(20000, 99);
  for (std::size_t i = 0; i < aBlobs.size(); ++i) {
    std::int64_t nr = aBlobs[i];
    Step([&] {
      std::uint32_t len = 0;
      f.Engine->GetBlobLength(tr.get(), nr, nullptr, len);
      TnxMemoryStream out;
      f.Engine->Read(tr.get(), nr, 0, std::min<std::uint32_t>(len, 400000), nullptr, out);
    });
    Step([&] {
      TnxMemoryStream out;
      f.Engine->Read(tr.get(), nr, 2500, 9000, nullptr, out);
    });
    Step([&] {
      switch (i % 4) {
        case 0: f.Engine->Write(tr.get(), nr, 100, 20000, data.data()); break;
        case 1: f.Engine->Truncate(tr.get(), nr, 1000); break;
        case 2: f.Engine->DeleteBlob(tr.get(), nr); break;
        default: f.Engine->Write(tr.get(), nr, 0, 5, data.data()); break;
      }
    });
  }
  Step([&] {
    std::int64_t nr = 0;
    f.Engine->AddBlob(tr.get(), nr);
    f.Engine->Write(tr.get(), nr, 0, 20000, data.data());
  });
  Step([&] { tr->Commit(); });
  if (!tr->Done()) Step([&] {
      f.Engine->Rollback(tr.get());
      tr->Rollback();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  const TTemplates& T = Templates();
  // A deadline for every walk: a damaged chain must end in an error, not in a hang.
  nxSetThreadTimeout(20000, true);
  const int kind = aData[0] & 3;
  std::string file = kind == 0 ? T.Index : kind == 1 ? T.Variable : kind == 2 ? T.Segmented : T.Simple;
  // The block size of the file (the variable table's is chosen by its dictionary).
  std::uint32_t bs = kBlock;
  if (kind == 1) {
    TnxServerDataDict dict;
    VariableLayout(dict);
    bs = nxBlockSizeBytes(dict.FilesDescriptor()->FileDescriptor(0)->BlockSize());
  }
  const std::size_t blocks = file.size() / bs;
  if (blocks < 2) return 0;
  // Patches of five bytes: the block (never the header), the place in it, the new byte value; one
  // in four patches writes four bytes.
  const std::uint8_t* p = aData + 1;
  std::size_t n = aSize - 1;
  for (std::size_t i = 0; i + 5 <= n; i += 5) {
    std::size_t block = 1 + (std::size_t(p[i]) | (std::size_t(p[i + 1]) << 8)) % (blocks - 1);
    std::size_t at = block * bs + ((std::size_t(p[i + 2]) | (std::size_t(p[i + 3]) << 8)) % bs);
    file[at] = static_cast<char>(p[i + 4]);
    if ((p[i + 4] & 3) == 0)
      for (std::size_t k = 1; k < 4 && at + k < file.size(); ++k) file[at + k] = static_cast<char>(p[i + 4] ^ (k * 0x5B));
  }
  {
    std::ofstream out(nxJoinPath(T.Dir, "f.nx1"), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  try {
    switch (kind) {
      case 0: ExerciseIndex(T.Dir); break;
      case 1: ExerciseVariable(T.Dir); break;
      case 2: ExerciseBlobs(T.Dir, "nx1xDefault", T.SegmentedBlobs); break;
      default: ExerciseBlobs(T.Dir, "nx1xSimple", T.SimpleBlobs); break;
    }
  } catch (const EnxBaseException& e) {
    RefuseTimeout(e);
  } catch (const Exception&) {
    // The engine's error while opening: the damage was refused.
  }
  nxSetThreadTimeout(0, true);
  return 0;
}
