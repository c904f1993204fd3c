#pragma once
// A record buffer of one table of a document store and the reading of its values, shared by the
// store, its conversion and its checks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/JIV.h"
#include "documents/R_DocContent.h"
#include "rtl/Stream.h"

namespace korvi {
namespace docrow {

// A record buffer of a table that gives back its texts and streams when it goes.
class TRow {
public:
  explicit TRow(const Ref<IjivTable>& Table) : FTable(Table), FBuf(static_cast<std::size_t>(Table->GetRecordSize()), 0) {}
  ~TRow() { FTable->RecordNull(FBuf.data()); }
  TRow(const TRow&) = delete;
  TRow& operator=(const TRow&) = delete;
  void* Rec() { return FBuf.data(); }
  void Reset() {
    FTable->RecordNull(FBuf.data());
    std::fill(FBuf.begin(), FBuf.end(), 0);
  }
  TjivValue Get(const char* Field) { return FTable->GetTrueValue(FBuf.data(), Field); }
  void Set(const char* Field, const TjivValue& Value) { FTable->SetValue(FBuf.data(), Field, Value); }

private:
  const Ref<IjivTable>& FTable;
  std::vector<std::uint8_t> FBuf;
};

// Every write of a store or of its links commits through the engine's journal. A record written
// outside a transaction commits without it, and a program killed while that commit writes its
// blocks leaves the table torn: the parts' content storage then refuses every later part
// ("Corrupt file"). A write inside a transaction of the caller (the swap of ModifyDoc, a command's
// transaction around link changes) commits with it. Db must outlive the write.
class TDocStoreJournalledWrite {
public:
  explicit TDocStoreJournalledWrite(const Ref<IjivDatabase>& Db)
      : FDb(Db), FOwn(Db && !Db->TransactionInProgress() && Db->TransactionStart(false)) {}
  TDocStoreJournalledWrite(const TDocStoreJournalledWrite&) = delete;
  TDocStoreJournalledWrite& operator=(const TDocStoreJournalledWrite&) = delete;
  ~TDocStoreJournalledWrite() {
    if (FOwn) FDb->TransactionRollback();
  }
  // Commits when Ok, else rolls back; whether the write stands.
  bool End(bool Ok) {
    if (!FOwn) return Ok;
    FOwn = false;
    if (Ok) return FDb->TransactionCommit();
    FDb->TransactionRollback();
    return false;
  }

private:
  const Ref<IjivDatabase>& FDb;
  bool FOwn;
};

// The identity of a table of a document store or of its link table: the store's version and the
// running application's owner and name.
TjivTableInfo DocumentTableInfo(TjivFileType Type, std::int32_t RecordSize);

inline std::int64_t AsInt(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsInt64(); }
inline std::string AsText(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? std::string() : V.AsString(); }
inline TDateTime AsDate(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsDateTime(); }
inline TjivValue IntValue(std::int64_t V) { return TjivValue(V); }

inline Ref<IStream> BytesStream(const std::string& Bytes) {
  auto* mem = new TMemoryStream;
  if (!Bytes.empty()) mem->Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  mem->Seek(0, TSeekOrigin::soBeginning);
  return MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
}

// The memory stream that holds a stream value's bytes, or null (no stream, or one of another kind).
inline TMemoryStream* MemoryStreamOf(const TjivValue& V) {
  if (!V.IsStream()) return nullptr;
  auto* adapter = dynamic_cast<IStreamAdapter*>(V.Stream().get());
  return adapter ? dynamic_cast<TMemoryStream*>(adapter->GetStream()) : nullptr;
}

std::string StreamBytes(const TjivValue& V);

// The bytes of a stream value: where they lie when a memory stream holds them (valid while the
// value's stream lives and keeps its size), else read into Own.
inline std::string_view StreamView(const TjivValue& V, std::string& Own) {
  if (TMemoryStream* mem = MemoryStreamOf(V))
    return {reinterpret_cast<const char*>(mem->Memory()), static_cast<std::size_t>(mem->Size())};
  Own = StreamBytes(V);
  return Own;
}

inline std::string StreamBytes(const TjivValue& V) {
  std::string out;
  if (!V.IsStream()) return out;
  const Ref<IStream>& s = V.Stream();
  // A BLOB read from a table comes in a memory stream: its bytes are taken in one copy, where
  // pieces appended would grow the text step by step and copy it again at each step.
  if (TMemoryStream* mem = MemoryStreamOf(V)) {
    out.assign(reinterpret_cast<const char*>(mem->Memory()), static_cast<std::size_t>(mem->Size()));
    return out;
  }
  std::uint64_t pos = 0;
  s->Seek(0, 0, &pos);
  char buf[65536];
  while (true) {
    std::uint32_t got = 0;
    s->Read(buf, sizeof buf, &got);
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

// The content of a document read part after part (parts of DocumentPartSize, each packed or
// not), so that comparing it never holds more than a part of it. Where the parts are kept is
// the subclass's: it gives one part as stored.
class TPartedContentStream : public TStream {
public:
  explicit TPartedContentStream(std::int64_t ContentSize) : FSize(ContentSize) {}
  std::int64_t Read(void* Buffer, std::int64_t Count) override {
    std::int64_t done = 0;
    auto* out = static_cast<char*>(Buffer);
    while (done < Count && FPos < FSize) {
      const std::int32_t part = static_cast<std::int32_t>(FPos / DocumentPartSize);
      if (part != FLoaded && !Load(part)) break;
      const std::int64_t off = FPos - static_cast<std::int64_t>(part) * DocumentPartSize;
      const std::int64_t n = std::min<std::int64_t>(Count - done, static_cast<std::int64_t>(FPlain.size()) - off);
      if (n <= 0) break;
      std::copy_n(FPlain.data() + off, n, out + done);
      done += n;
      FPos += n;
    }
    return done;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == TSeekOrigin::soBeginning) FPos = Offset;
    else if (Origin == TSeekOrigin::soCurrent) FPos += Offset;
    else FPos = FSize + Offset;
    FPos = std::clamp<std::int64_t>(FPos, 0, FSize);
    return FPos;
  }
  std::int64_t Size() override { return FSize; }

protected:
  // The part as stored and whether it is packed; false when it cannot be read.
  virtual bool ReadStoredPart(std::int32_t Part, std::string& Data, bool& Packed) = 0;

private:
  bool Load(std::int32_t Part) {
    std::string data;
    bool packed = false;
    if (!ReadStoredPart(Part, data, packed)) return false;
    const std::size_t expect = static_cast<std::size_t>(
        std::min<std::int64_t>(DocumentPartSize, FSize - static_cast<std::int64_t>(Part) * DocumentPartSize));
    if (packed) {
      if (!InflateDocumentPart(data, expect, FPlain)) return false;
    } else {
      FPlain = std::move(data);
    }
    FLoaded = Part;
    return true;
  }

  std::int64_t FSize;
  std::int64_t FPos = 0;
  std::int32_t FLoaded = -1;
  std::string FPlain;
};

}  // namespace docrow
}  // namespace korvi
