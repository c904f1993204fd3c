#pragma once
// Test kit of the full-text engines: reading the tokens a full-text index makes of a record,
// and a table with a bit-array full-text index kept up to date as the server's cursor does it
// (record and ordinary keys first, then the full-text cursor engine), with readers of what the
// token trees and bit arrays hold.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/storage/nxseFullTextMaintenance.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi::test {

struct TTok {
  std::string Word;
  std::int32_t Distance = 0;
  std::int16_t Field = 0;
  bool operator==(const TTok&) const = default;
};

inline std::ostream& operator<<(std::ostream& aOut, const TTok& aTok) {
  return aOut << "{" << aTok.Word << ", " << aTok.Distance << ", " << aTok.Field << "}";
}

// The engine error code an action raised, 0 when it raised none.
inline TnxErrorCode ErrorCodeOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const EnxBaseException& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Every token a source gives after a reset.
inline std::vector<TTok> ReadTokens(TnxBaseTokenSourceCursorEngine* aSource) {
  std::vector<TTok> out;
  aSource->Reset();
  for (int guard = 0; guard < 10000; ++guard) {
    Ref<InxToken> t = aSource->NextToken();
    if (!t) break;
    out.push_back({nxUtf8(t->GetToken()), t->GetDistance(), t->GetField()});
  }
  return out;
}

// The bit numbers set in a bit array (the count checked against them).
inline std::set<std::uint32_t> BitsOf(TnxBaseBlobEngine& aBlobs, TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
  std::uint32_t len = 0;
  if (aBlobs.GetBlobLength(aTrans, aBlobNr, nullptr, len) != 0 || len < 4) throw std::runtime_error("no bit array");
  TnxMemoryStream s;
  if (aBlobs.Read(aTrans, aBlobNr, 0, len, nullptr, s) != 0) throw std::runtime_error("bit array unreadable");
  const std::uint8_t* m = s.Memory();
  std::uint32_t count = m[0] | (m[1] << 8) | (m[2] << 16) | (static_cast<std::uint32_t>(m[3]) << 24);
  std::set<std::uint32_t> bits;
  for (std::uint32_t i = 4; i < len; ++i)
    for (int b = 0; b < 8; ++b)
      if (m[i] & (1 << b)) bits.insert((i - 4) * 8 + static_cast<std::uint32_t>(b));
  if (bits.size() != count) throw std::runtime_error("bit array count does not match its bitmap");
  return bits;
}

struct TTokenEntry {
  std::uint16_t Segment = 0;
  std::string Word;
  std::int64_t BlobNr = 0;
  std::int16_t Field = 0;  // per-field keys only
};

// The entries of a token tree in key order.
inline std::vector<TTokenEntry> TokenEntries(TnxBaseIndexEngine* aIndex, TnxBaseTransaction* aTrans) {
  std::vector<TTokenEntry> out;
  std::unique_ptr<TnxBaseIndexPath> p = aIndex->CreateIndexPath();
  p->SetToBof();
  while (aIndex->NextKey(aTrans, p.get(), nullptr)) {
    TVariant seg = aIndex->KeyEngine()->KeyAsVariant(p->Key, 0);
    TVariant word = aIndex->KeyEngine()->KeyAsVariant(p->Key, 1);
    auto* keys = dynamic_cast<TnxBitArrayTokenKeyEngine*>(aIndex->KeyEngine());
    std::int16_t field = keys && keys->PerField() ? static_cast<std::int16_t>(keys->KeyAsVariant(p->Key, 2).AsInteger()) : 0;
    out.push_back({static_cast<std::uint16_t>(seg.AsInteger()), word.IsNull() ? std::string() : word.AsString(), p->RefNr,
                   field});
  }
  return out;
}

}  // namespace korvi::test
