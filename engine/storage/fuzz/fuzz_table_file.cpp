// Fuzz target: a damaged table file. A valid file (plain or encrypted, with streams, sub-headers,
// a free-block map and free cache) is damaged by the input (its header block replaced, or bytes
// anywhere patched), then opened, read, changed in a transaction and checked. Every damage must
// end in the engine's error or in a sound file: no crash, no undefined behaviour, no walk that
// does not end.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/fuzz/FuzzKit.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TFileTemplates {
  std::string Dir;
  std::string Plain;
  std::string Encrypted;
};

std::string MakeTemplate(const std::string& aDir, const std::string& aName, const std::string& aEngine) {
  TTestDatabase db(aDir, false);
  TTestTable t(db, aName);
  TTableOptions o;
  o.EncryptionEngine = aEngine;
  t.Create(o);
  auto tr = db.Begin(false);
  t.WriteText(tr.get(), "Alpha", std::string(9000, 'a'));
  t.WriteText(tr.get(), "Beta", "b");
  t.WriteText(tr.get(), "DICT", std::string(300, 'd'));
  t.AutoInc->NextAutoIncValue(tr.get());
  for (int id = 1; id <= 3; ++id) {
    TnxBlockAccess ba(t.File.get(), t.Main.get(), aName, id);
    auto ha = ba.HeaderAccess(tr.get(), true);
    ha->RegisterHeaderSection("Engine", 4, true, false);
  }
  {
    // Free blocks: a map and the header's cache.
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    std::vector<TnxBlockNumber> got;
    for (int i = 0; i < 30; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
      got.push_back(nxGetCardinal(h.Block + 4));
    }
    for (int i = 0; i < 26; ++i) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(tr.get(), got[i], 0, true, h.Method);
      ha->DeleteBlock(tr.get(), h.Block);
    }
  }
  tr->Commit();
  t.Close();
  return fuzz::ReadAll(nxJoinPath(aDir, aName));
}

const TFileTemplates& FileTemplates() {
  static TFileTemplates t = [] {
    TFileTemplates r;
    r.Dir = fuzz::WorkFolder("korvi-fuzz-storage");
    r.Plain = MakeTemplate(r.Dir, "plain.nx1", "");
    r.Encrypted = MakeTemplate(r.Dir, "coded.nx1", "Qeld");
    return r;
  }();
  return t;
}

void Exercise(const std::string& aDir, const std::string& aName, const std::string& aEngine) {
  TTestDatabase db(aDir, false);
  TTestTable t(db, aName);
  TTableOptions o;
  o.EncryptionEngine = aEngine;
  if (t.Open(o) != 0) return;
  TStringList names;
  t.Streams->GetNamedStreamList(nullptr, names);
  for (int i = 0; i < names.Count(); ++i) t.ReadText(nullptr, names[i]);
  for (int id = 1; id <= 4; ++id) {
    TnxBlockAccess ba(t.File.get(), t.Main.get(), aName, id);
    try {
      auto ha = ba.HeaderAccess(nullptr, false);
      ha->RegisterHeaderSection("Engine", 4, false, false);
    } catch (const Exception&) {
    }
  }
  auto tr = db.Begin(false);
  t.WriteText(tr.get(), "Alpha", "rewritten");
  t.Streams->DeleteNamedStream(tr.get(), "Beta");
  t.WriteText(tr.get(), "Gamma", std::string(5000, 'g'));
  t.AutoInc->NextAutoIncValue(tr.get());
  {
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    std::vector<TnxBlockNumber> got;
    for (int i = 0; i < 6; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
      got.push_back(nxGetCardinal(h.Block + 4));
    }
    for (TnxBlockNumber n : got) {
      TnxBlockHold h;
      h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
      ha->DeleteBlock(tr.get(), h.Block);
    }
  }
  TnxBlockAccess sub(t.File.get(), t.Main.get(), aName, 9);
  sub.HeaderAccess(tr.get(), true)->RegisterHeaderSection("New", 8, true, true);
  tr->Commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 2) return 0;
  const TFileTemplates& T = FileTemplates();
  // One input in eight damages the encrypted file (decoding every block is slow).
  bool coded = (aData[0] & 0x39) == 0x01;
  std::string file = coded ? T.Encrypted : T.Plain;
  std::string engine = coded ? "Qeld" : "";
  const std::uint8_t* p = aData + 1;
  std::size_t n = aSize - 1;
  if ((aData[0] & 6) == 0) {
    // A header block of the input's own.
    std::size_t k = std::min<std::size_t>(n, 4096);
    std::memcpy(&file[0], p, k);
  } else {
    // Patches anywhere: two bytes of place, two of value.
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
      std::size_t at = (std::size_t(p[i] | (p[i + 1] << 8)) * file.size()) >> 16;
      file[at] = static_cast<char>(p[i + 2]);
      if (at + 1 < file.size()) file[at + 1] = static_cast<char>(p[i + 3]);
    }
    if ((aData[0] & 6) == 6 && n >= 4) file.resize(std::max<std::size_t>(4096, file.size() - p[0] * 64));
  }
  std::string name = "f.nx1";
  std::string path = nxJoinPath(T.Dir, name);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  try {
    Exercise(T.Dir, name, engine);
  } catch (const Exception&) {
    // The engine's error: the damage was refused.
  }
  try {
    CheckTableStructure(path, {});
  } catch (const Exception&) {
  }
  return 0;
}
