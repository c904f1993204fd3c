#pragma once
// A record buffer of one table of a document store and the reading of its values, shared by the
// store, its conversion and its checks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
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

inline std::string StreamBytes(const TjivValue& V) {
  std::string out;
  if (!V.IsStream()) return out;
  const Ref<IStream>& s = V.Stream();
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

}  // namespace docrow
}  // namespace korvi
