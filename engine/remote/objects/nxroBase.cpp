#include "engine/remote/objects/nxroBase.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "engine/base/nxsdDefaultValueEngine.h"

namespace korvi {

std::string nxGuidText(const TGUID& g) {
  // Made by hand: the registries and tables make this text on every lookup.
  static const char kHex[] = "0123456789ABCDEF";
  std::string t(38, '-');
  auto put = [&](std::size_t aAt, std::uint64_t aValue, int aDigits) {
    for (int i = aDigits - 1; i >= 0; --i, aValue >>= 4) t[aAt + static_cast<std::size_t>(i)] = kHex[aValue & 15];
  };
  t[0] = '{';
  put(1, g.D1, 8);
  put(10, g.D2, 4);
  put(15, g.D3, 4);
  put(20, g.D4[0], 2);
  put(22, g.D4[1], 2);
  for (std::size_t i = 0; i < 6; ++i) put(25 + 2 * i, g.D4[2 + i], 2);
  t[37] = '}';
  return t;
}

void nxGuidToBytes(const TGUID& g, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(g.D1 >> (8 * i));
  p[4] = static_cast<std::uint8_t>(g.D2);
  p[5] = static_cast<std::uint8_t>(g.D2 >> 8);
  p[6] = static_cast<std::uint8_t>(g.D3);
  p[7] = static_cast<std::uint8_t>(g.D3 >> 8);
  for (int i = 0; i < 8; ++i) p[8 + i] = g.D4[static_cast<std::size_t>(i)];
}

TGUID nxGuidFromBytes(const std::uint8_t* p) {
  TGUID g;
  g.D1 = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  g.D2 = static_cast<std::uint16_t>(p[4] | p[5] << 8);
  g.D3 = static_cast<std::uint16_t>(p[6] | p[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[static_cast<std::size_t>(i)] = p[8 + i];
  return g;
}

TGUID nxGuidFromWords(std::uint32_t aW0, std::uint32_t aW1, std::uint32_t aW2, std::uint32_t aW3) {
  std::uint8_t b[16];
  std::uint32_t w[4] = {aW0, aW1, aW2, aW3};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[4 * i + j] = static_cast<std::uint8_t>(w[i] >> (8 * j));
  return nxGuidFromBytes(b);
}

void nxGuidWords(const TGUID& aGuid, std::uint32_t aWords[4]) {
  std::uint8_t b[16];
  nxGuidToBytes(aGuid, b);
  for (int i = 0; i < 4; ++i)
    aWords[i] = std::uint32_t(b[4 * i]) | std::uint32_t(b[4 * i + 1]) << 8 | std::uint32_t(b[4 * i + 2]) << 16 |
                std::uint32_t(b[4 * i + 3]) << 24;
}

// ---- Query by identifier -------------------------------------------------------------------------------

namespace {
struct TCasterTable {
  std::shared_mutex Lock;
  std::map<std::string, TnxInterfaceCaster> ByIID;
};
TCasterTable& CasterTable() {
  static TCasterTable t;
  return t;
}
}  // namespace

void nxRegisterInterfaceCaster(const TGUID& aIID, TnxInterfaceCaster aCaster) {
  TCasterTable& t = CasterTable();
  std::unique_lock<std::shared_mutex> g(t.Lock);
  t.ByIID[nxGuidText(aIID)] = aCaster;
}

TnxHResult nxQueryInterface(IInterface* aObject, const TGUID& aIID, Ref<IInterface>& aObj) {
  aObj = nullptr;
  if (!aObject) return nxE_INVALIDARG;
  if (auto* u = dynamic_cast<InxUnknown*>(aObject)) return u->QueryInterface(aIID, aObj);
  if (aIID == IID_IInterface) {
    aObj = Ref<IInterface>(aObject);
    return nxS_OK;
  }
  TnxInterfaceCaster caster = nullptr;
  {
    TCasterTable& t = CasterTable();
    std::shared_lock<std::shared_mutex> g(t.Lock);
    auto it = t.ByIID.find(nxGuidText(aIID));
    if (it != t.ByIID.end()) caster = it->second;
  }
  if (!caster) return nxE_NOINTERFACE;
  IInterface* i = caster(aObject);
  if (!i) return nxE_NOINTERFACE;
  aObj = Ref<IInterface>(i);
  return nxS_OK;
}

// ---- Identities ----------------------------------------------------------------------------------------

const TGUID& LocalServerID() {
  static const TGUID id = [] {
    TGUID g;
    if (!nxCreateGuid(g)) throw Exception("Systém nedal náhodná čísla pro identitu serveru.");
    return g;
  }();
  return id;
}

TGUID nxReadGuidValue(TnxReader& aReader) { return aReader.ReadGuid(); }

void WriteObjectIdentity(TnxWriter& aWriter, const TnxObjectIdentity& aIdentity) {
  aWriter.WriteGuid(aIdentity.oiServerID);
  aWriter.WriteGuid(aIdentity.oiInstanceID);
}

void ReadObjectIdentity(TnxReader& aReader, TnxObjectIdentity& aIdentity) {
  aIdentity.oiServerID = aReader.ReadGuid();
  aIdentity.oiInstanceID = aReader.ReadGuid();
}

void WriteRoutingPath(TnxWriter& aWriter, const TnxRoutingPath& aPath) {
  if (aPath.empty()) {
    aWriter.WriteValue(vaNil);
    return;
  }
  aWriter.WriteListBegin();
  aWriter.WriteInteger(static_cast<std::int32_t>(aPath.size()));
  for (const TnxObjectIdentity& i : aPath) WriteObjectIdentity(aWriter, i);
  aWriter.WriteListEnd();
}

void ReadRoutingPath(TnxReader& aReader, TnxRoutingPath& aPath) {
  aPath.clear();
  if (aReader.NextValue() == vaNil) {
    aReader.ReadValue();
    return;
  }
  aReader.ReadListBegin();
  std::int32_t n = aReader.ReadInteger();
  // A count is checked before anything is allocated for it.
  if (n < 1 || static_cast<std::size_t>(n) > nxMaxRoutingPath) throw EReadError("Neplatná cesta objektu.");
  aPath.resize(static_cast<std::size_t>(n));
  for (TnxObjectIdentity& i : aPath) ReadObjectIdentity(aReader, i);
  aReader.ReadListEnd();
}

// ---- Error information -----------------------------------------------------------------------------------

namespace {
thread_local std::optional<TnxErrorInfo> tErrorInfo;
}

void nxSetErrorInfo(const TnxErrorInfo* aInfo) {
  if (aInfo) tErrorInfo = *aInfo;
  else tErrorInfo.reset();
}

bool nxGetErrorInfo(TnxErrorInfo& aInfo) {
  if (!tErrorInfo) return false;
  aInfo = *tErrorInfo;
  return true;
}

void nxClearErrorInfo() { tErrorInfo.reset(); }

void WriteErrorInfo(TnxWriter& aWriter, const TnxErrorInfo* aInfo) {
  if (!aInfo) {
    aWriter.WriteValue(vaNil);
    return;
  }
  aWriter.WriteGuid(aInfo->GUID);
  aWriter.WriteWideString(aInfo->Source);
  aWriter.WriteWideString(aInfo->Description);
  aWriter.WriteWideString(aInfo->HelpFile);
  aWriter.WriteInteger(aInfo->HelpContext);
}

bool ReadErrorInfo(TnxReader& aReader, TnxErrorInfo& aInfo) {
  aInfo = TnxErrorInfo{};
  if (aReader.NextValue() == vaNil) {
    aReader.ReadValue();
    return false;
  }
  aInfo.GUID = aReader.ReadGuid();
  aInfo.Source = aReader.ReadWideString();
  aInfo.Description = aReader.ReadWideString();
  aInfo.HelpFile = aReader.ReadWideString();
  aInfo.HelpContext = aReader.ReadInteger();
  return true;
}

std::string nxHResultText(TnxHResult aResult) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<std::uint32_t>(aResult));
  return std::string("Volání vzdáleného objektu selhalo (chyba ") + buf + ").";
}

EnxRemotingError::EnxRemotingError(TnxHResult aResult, const std::string& aMessage)
    : Exception(aMessage), reResult(aResult) {}

void nxCheckHResult(TnxHResult aResult) {
  if (aResult >= 0) return;
  TnxErrorInfo info;
  if (nxGetErrorInfo(info) && !info.Description.empty()) throw EnxRemotingError(aResult, info.Description);
  throw EnxRemotingError(aResult, nxHResultText(aResult));
}

}  // namespace korvi
