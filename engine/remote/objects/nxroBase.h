#pragma once
// The remoting framework's common ground: result codes, interface identifiers and the query of an
// object by identifier, object identities and routing paths with their stream form, error
// information and its stream form.
//
// Interfaces are C++ abstract classes that derive virtually from IInterface and carry their
// identifier as `static constexpr TGUID IID`. An object answers a query by identifier either
// itself (InxUnknown, the proxies do) or through the caster that the interface's description
// registered (a dynamic_cast made at compile time), so any registered interface of any object can
// be asked for by identifier. The object's identity is its IInterface part, which is one and the
// same for all its interfaces.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllStreams.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/server/nxsrSystemStorage.h"
#include "rtl/Guid.h"
#include "rtl/Interfaces.h"

namespace korvi {

// ---- Result codes ----------------------------------------------------------------------------------

constexpr TnxHResult nxE_INVALIDARG = static_cast<TnxHResult>(0x80070057u);
constexpr TnxHResult nxE_FAIL = static_cast<TnxHResult>(0x80004005u);
constexpr TnxHResult nxCO_E_OBJNOTREG = static_cast<TnxHResult>(0x800401FBu);
constexpr TnxHResult nxCO_E_OBJISREG = static_cast<TnxHResult>(0x800401FCu);
constexpr TnxHResult nxCO_E_OBJNOTCONNECTED = static_cast<TnxHResult>(0x800401FDu);
constexpr TnxHResult nxRPC_E_DISCONNECTED = static_cast<TnxHResult>(0x80010108u);
constexpr TnxHResult nxRPC_E_INVALID_HEADER = static_cast<TnxHResult>(0x80010111u);
constexpr TnxHResult nxRPC_E_VERSION_MISMATCH = static_cast<TnxHResult>(0x80010110u);
constexpr TnxHResult nxRPC_E_INVALID_DATAPACKET = static_cast<TnxHResult>(0x80010009u);
constexpr TnxHResult nxRPC_E_INVALID_PARAMETER = static_cast<TnxHResult>(0x80010010u);
constexpr TnxHResult nxRPC_E_INVALIDMETHOD = static_cast<TnxHResult>(0x80010107u);
constexpr TnxHResult nxRPC_E_INVALID_OBJREF = static_cast<TnxHResult>(0x8001011Du);
constexpr TnxHResult nxE_ACCESSDENIED = static_cast<TnxHResult>(0x80070005u);
// An exception raised by a called method; the error information says what it was.
constexpr TnxHResult nxDISP_E_EXCEPTION = static_cast<TnxHResult>(0x80020009u);

inline bool nxSucceeded(TnxHResult aResult) { return aResult >= 0; }
inline bool nxFailed(TnxHResult aResult) { return aResult < 0; }

// ---- Identifiers -------------------------------------------------------------------------------------

namespace nxro_detail {
constexpr std::uint32_t HexDigit(char c) {
  return c >= '0' && c <= '9' ? std::uint32_t(c - '0')
         : c >= 'a' && c <= 'f' ? std::uint32_t(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? std::uint32_t(c - 'A' + 10)
                                : throw "not a hexadecimal digit";
}
constexpr std::uint32_t Hex(const char* s, int aFrom, int aCount) {
  std::uint32_t v = 0;
  for (int i = 0; i < aCount; ++i) v = v * 16 + HexDigit(s[aFrom + i]);
  return v;
}
}  // namespace nxro_detail

// A GUID from its 38-character text "{8-4-4-4-12}", at compile time.
constexpr TGUID nxGuid(const char (&s)[39]) {
  using namespace nxro_detail;
  TGUID g;
  g.D1 = Hex(s, 1, 8);
  g.D2 = static_cast<std::uint16_t>(Hex(s, 10, 4));
  g.D3 = static_cast<std::uint16_t>(Hex(s, 15, 4));
  g.D4[0] = static_cast<std::uint8_t>(Hex(s, 20, 2));
  g.D4[1] = static_cast<std::uint8_t>(Hex(s, 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(Hex(s, 25 + 2 * i, 2));
  return g;
}

// The registries' text of an identifier: 38 characters, upper-case hexadecimal.
std::string nxGuidText(const TGUID& aGuid);
// The 16 bytes of a GUID in its memory order (little-endian parts), and back.
void nxGuidToBytes(const TGUID& aGuid, std::uint8_t* aOut);
TGUID nxGuidFromBytes(const std::uint8_t* aIn);
// The four 32-bit words of an identifier made of words (instance and channel IDs), and back.
TGUID nxGuidFromWords(std::uint32_t aW0, std::uint32_t aW1, std::uint32_t aW2, std::uint32_t aW3);
void nxGuidWords(const TGUID& aGuid, std::uint32_t aWords[4]);

constexpr TGUID IID_IInterface = nxGuid("{00000000-0000-0000-C000-000000000046}");
// The automation interface: a variant may carry it as well as IInterface.
constexpr TGUID IID_IDispatch = nxGuid("{00020400-0000-0000-C000-000000000046}");

// An object that answers queries by identifier itself.
class InxUnknown : public virtual IInterface {
public:
  virtual TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) = 0;
};

// Turns an object into one of its interfaces (null when it has not that interface).
using TnxInterfaceCaster = IInterface* (*)(IInterface* aObject);
void nxRegisterInterfaceCaster(const TGUID& aIID, TnxInterfaceCaster aCaster);
template <class I>
IInterface* nxCastTo(IInterface* aObject) {
  I* i = dynamic_cast<I*>(aObject);
  return i;  // the IInterface part is the object's identity: the same for every interface
}
template <class I>
void nxRegisterInterface() {
  nxRegisterInterfaceCaster(I::IID, &nxCastTo<I>);
}

// Asks an object for an interface by identifier: S_OK and the object, E_NOINTERFACE, or
// E_INVALIDARG for a null object. IInterface always gives the identity.
TnxHResult nxQueryInterface(IInterface* aObject, const TGUID& aIID, Ref<IInterface>& aObj);
// The typed form: the interface as its C++ class.
template <class I>
TnxHResult nxQuery(IInterface* aObject, Ref<I>& aOut) {
  aOut = nullptr;
  Ref<IInterface> o;
  TnxHResult r = nxQueryInterface(aObject, I::IID, o);
  if (r < 0) return r;
  aOut = Ref<I>(dynamic_cast<I*>(o.get()));
  return aOut ? nxS_OK : nxE_NOINTERFACE;
}

// ---- Identities and routing paths -------------------------------------------------------------------

struct TnxObjectIdentity {
  TGUID oiServerID;
  TGUID oiInstanceID;
  friend bool operator==(const TnxObjectIdentity&, const TnxObjectIdentity&) = default;
};
// Element 0 is the stub nearest to the real object; the last is the stub a client talks to.
using TnxRoutingPath = std::vector<TnxObjectIdentity>;

// This process's server ID, made once from the system's random source.
const TGUID& LocalServerID();

// A path that an object of another process says it has: never longer than this.
constexpr std::size_t nxMaxRoutingPath = 64;

void WriteObjectIdentity(TnxWriter& aWriter, const TnxObjectIdentity& aIdentity);
void ReadObjectIdentity(TnxReader& aReader, TnxObjectIdentity& aIdentity);
void WriteRoutingPath(TnxWriter& aWriter, const TnxRoutingPath& aPath);
// Raises a stream error for a malformed path (a GUID of another length, a count below 1 or above
// nxMaxRoutingPath).
void ReadRoutingPath(TnxReader& aReader, TnxRoutingPath& aPath);

// A GUID value read strictly: a binary value of exactly 16 bytes, else a stream error.
TGUID nxReadGuidValue(TnxReader& aReader);

// An object that is itself the proxy of an object elsewhere answers its path.
class InxRoutingPath : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{D0755C92-B265-4AE9-B6FA-A970155563D3}");
  virtual void GetRoutingPath(TnxRoutingPath& aPath) = 0;
};

// ---- Error information -------------------------------------------------------------------------------

struct TnxErrorInfo {
  TGUID GUID;
  std::string Source;
  std::string Description;
  std::string HelpFile;
  std::int32_t HelpContext = 0;
};

// The calling thread's error information (what a failed remote call left, as the platform keeps
// it per thread); Clear empties it.
void nxSetErrorInfo(const TnxErrorInfo* aInfo);
bool nxGetErrorInfo(TnxErrorInfo& aInfo);
void nxClearErrorInfo();

void WriteErrorInfo(TnxWriter& aWriter, const TnxErrorInfo* aInfo);
// False when the stream carried no error information (the nil value).
bool ReadErrorInfo(TnxReader& aReader, TnxErrorInfo& aInfo);

// A failed HRESULT of a call raised on the caller's side, with the server's description.
class EnxRemotingError : public Exception {
public:
  EnxRemotingError(TnxHResult aResult, const std::string& aMessage);
  TnxHResult Result() const { return reResult; }

private:
  TnxHResult reResult;
};
// The text shown for a failed HRESULT without a description of its own.
std::string nxHResultText(TnxHResult aResult);
// Raises EnxRemotingError for a failed result, with the thread's error information when there is.
void nxCheckHResult(TnxHResult aResult);

}  // namespace korvi
