#include "engine/storage/tests/FullTextKit.h"

#include <ostream>
#include <stdexcept>

namespace korvi::test {

std::ostream& operator<<(std::ostream& aOut, const TTok& aTok) {
  return aOut << "{" << aTok.Word << ", " << aTok.Distance << ", " << aTok.Field << "}";
}

TnxErrorCode ErrorCodeOf(const std::function<void()>& aAction) {
  try {
    aAction();
  } catch (const EnxBaseException& e) {
    return e.ErrorCode();
  }
  return 0;
}

std::vector<TTok> ReadTokens(TnxBaseTokenSourceCursorEngine* aSource) {
  std::vector<TTok> out;
  aSource->Reset();
  for (int guard = 0; guard < 10000; ++guard) {
    Ref<InxToken> t = aSource->NextToken();
    if (!t) break;
    out.push_back({nxUtf8(t->GetToken()), t->GetDistance(), t->GetField()});
  }
  return out;
}

std::set<std::uint32_t> BitsOf(TnxBaseBlobEngine& aBlobs, TnxBaseTransaction* aTrans, std::int64_t aBlobNr) {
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

std::vector<TTokenEntry> TokenEntries(TnxBaseIndexEngine* aIndex, TnxBaseTransaction* aTrans) {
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
