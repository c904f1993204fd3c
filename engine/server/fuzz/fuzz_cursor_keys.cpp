// Bookmarks and keys as clients hand them to a table cursor: SetToBookmark with any bytes and
// size, SetToKey and RangeSet with direct keys (read with the index's key length only) or record
// buffers, field counts and partial lengths as given. Whatever they hold, the cursor refuses or
// obeys without reading beyond what it was given, and afterwards still reads every record; a
// bookmark it handed out itself always brings it back.
//
// Input: the first byte chooses the index, then commands of one byte each followed by their
// operands, until the input ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/fuzz/FuzzKit.h"

using namespace korvi;

namespace {

[[noreturn]] void Fail(const std::string& aWhat) {
  std::fprintf(stderr, "fuzz_cursor_keys: %s\n", aWhat.c_str());
  std::abort();
}

constexpr int kRecords = 40;
const char* const kIndices[] = {"", "ById", "ByGrpName", "ByName"};

struct TWorld {
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxServerDatabase* Db = nullptr;
  TnxServerTableCursor* Cursor = nullptr;
  std::int32_t RecLen = 0;

  TWorld() {
    std::string dir = fuzz::WorkFolder("korvi-keys-fuzz");
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(16);
    Engine->SetActive(true);
    if (Engine->SessionOpen(Session, "", "", "", 10000) != 0) Fail("no session");
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", dir, nullptr, omReadWrite, smShared, 10000) != 0) Fail("no database");
    Db = static_cast<TnxServerDatabase*>(d);
    TnxDataDictionary dict;
    TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Grp", "", nxtInt16, 0, 0, false);
    f.AddField("Name", "", nxtNullString, 12, 0, false);
    auto key = [](TnxIndexDescriptor* aIndex) { return dynamic_cast<TnxCompKeyDescriptor*>(aIndex->KeyDescriptor()); };
    key(dict.IndicesDescriptor()->AddIndex("ById", 0, idNone, ""))->Add("Id");
    TnxCompKeyDescriptor* gn = key(dict.IndicesDescriptor()->AddIndex("ByGrpName", 0, idAll, ""));
    gn->Add("Grp")->SetAscend(false);
    gn->Add("Name");
    key(dict.IndicesDescriptor()->AddIndex("ByName", 0, idAll, ""))->Add("Name");
    if (Db->TableBuild(false, "K", "", &dict, tsPersistent, false) != 0) Fail("no table");
    TnxAbstractCursor* c = nullptr;
    if (Db->CursorOpen(c, "K", "", omReadWrite, smShared, 10000, false) != 0) Fail("no cursor");
    Cursor = dynamic_cast<TnxServerTableCursor*>(c);
    RecLen = Cursor->FieldsDescriptor()->RecordLength();
    for (int i = 1; i <= kRecords; ++i) {
      std::vector<std::uint8_t> rec(RecLen + 4);
      f.InitRecord(rec.data());
      Cursor->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 0, TVariant(i * 3));
      if (i % 5) Cursor->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 1, TVariant(i % 7));
      if (i % 4) Cursor->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(rec.data(), 2, TVariant("n" + std::to_string(i % 9)));
      if (Cursor->RecordInsert(nxltNoLock, rec.data()) != 0) Fail("no insert");
    }
  }
};

TWorld& World() {
  static TWorld w;
  return w;
}

// Takes the next aLen bytes of input into a buffer of exactly aLen bytes (zeros when it runs out).
struct TInput {
  const std::uint8_t* P;
  std::size_t Left;
  std::uint8_t Byte() {
    if (!Left) return 0;
    --Left;
    return *P++;
  }
  std::vector<std::uint8_t> Bytes(std::size_t aLen) {
    std::vector<std::uint8_t> b(aLen, 0);
    std::size_t n = std::min(aLen, Left);
    if (n) std::memcpy(b.data(), P, n);
    P += n;
    Left -= n;
    return b;
  }
};

// A key as the client gives it: a direct key of the index's key length, or a record buffer.
std::vector<std::uint8_t> KeyData(TWorld& w, TInput& in, bool aDirect) {
  std::size_t len = static_cast<std::size_t>(w.RecLen) + 4;
  if (aDirect && w.Cursor->IndexEngine()) len = w.Cursor->IndexEngine()->KeyEngine()->KeyLength();
  return in.Bytes(len);
}

std::int32_t CountAll(TWorld& w) {
  w.Cursor->SetToBegin();
  std::int32_t n = 0;
  while (w.Cursor->RecordGetNext(nxltNoLock, nullptr) == 0) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TWorld& w = World();
  if (CountAll(w) != kRecords) Fail("the table does not read back");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  TWorld& w = World();
  nxSetThreadTimeout(0, true);
  TInput in{aData, aSize};
  int index = in.Byte() % 4;
  if (w.Cursor->SwitchToIndex(kIndices[index], index ? 0 : -1, false) != 0) Fail("no switch");
  std::vector<std::uint8_t> rec(w.RecLen + 4);
  for (int step = 0; step < 16 && in.Left; ++step) {
    std::uint8_t op = in.Byte();
    switch (op % 5) {
      case 0: {  // a client's bookmark of any size and content
        std::size_t size = in.Byte();
        std::vector<std::uint8_t> bm = in.Bytes(size);
        w.Cursor->SetToBookmark(size ? bm.data() : nullptr, static_cast<std::uint32_t>(size));
        break;
      }
      case 1: {  // a key search
        auto act = static_cast<TnxSearchKeyAction>(in.Byte() % 6);
        std::uint8_t f = in.Byte();
        bool direct = f & 0x80;
        std::vector<std::uint8_t> key = KeyData(w, in, direct);
        w.Cursor->SetToKey(act, static_cast<std::int8_t>(f & 0x7F) - 8, static_cast<std::int8_t>(in.Byte()) - 8, direct,
                           key.data());
        break;
      }
      case 2: {  // a range of two keys
        std::uint8_t f1 = in.Byte(), f2 = in.Byte();
        bool d1 = f1 & 0x80, d2 = f2 & 0x80;
        std::vector<std::uint8_t> k1 = KeyData(w, in, d1), k2 = KeyData(w, in, d2);
        std::uint8_t p = in.Byte();
        w.Cursor->RangeSet((f1 & 0x3F) - 8, (p & 0x0F) - 4, d1, k1.data(), f1 & 0x40, (f2 & 0x3F) - 8,
                           ((p >> 4) & 0x0F) - 4, d2, k2.data(), f2 & 0x40);
        break;
      }
      case 3: {  // moves; a bookmark of the cursor's own always brings it back
        int n = in.Byte() % 5;
        for (int i = 0; i < n; ++i)
          if ((op & 0x10 ? w.Cursor->RecordGetPrior(nxltNoLock, rec.data())
                         : w.Cursor->RecordGetNext(nxltNoLock, rec.data())) != 0)
            break;
        std::uint32_t size = 0;
        if (w.Cursor->sbcGetBookmarkSize(size) != 0) Fail("no bookmark size");
        std::vector<std::uint8_t> bm(size);
        if (w.Cursor->GetBookmark(bm.data(), size) == 0 && w.Cursor->SetToBookmark(bm.data(), size) != 0)
          Fail("the cursor's own bookmark was refused");
        break;
      }
      default:
        w.Cursor->RangeReset();
        break;
    }
    // Whatever was asked, moving from here works or ends cleanly.
    TnxErrorCode r = w.Cursor->RecordGetNext(nxltNoLock, rec.data());
    if (r != 0 && r != DBIERR_EOF && r != DBIERR_BOF) Fail("a read after the command answered " + std::to_string(r));
  }
  w.Cursor->RangeReset();
  if (w.Cursor->SwitchToIndex("", -1, false) != 0) Fail("no switch back");
  if (CountAll(w) != kRecords) Fail("the records changed");
  return 0;
}
