#include "engine/base/tests/test_dict_helpers.h"

namespace korvi::dicttest {

TnxErrorCode ErrorOf(const std::function<void()>& f, std::string* aMessage) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.ProcessedErrorString();
    return e.ErrorCode();
  }
  return 0;
}

TnxBytes DictBytes(TnxDataDictionary& aDict, std::uint32_t aClientVersion) {
  TnxMemoryStream s;
  aDict.WriteToStream(s, aClientVersion);
  return TnxBytes(s.Memory(), s.Memory() + s.Size());
}

std::unique_ptr<TnxDataDictionary> DictFromBytes(const TnxBytes& aBytes, const std::string& aBaseName) {
  auto d = std::make_unique<TnxDataDictionary>();
  TnxMemoryStream s;
  s.Write(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
  s.Seek(0, soBeginning);
  d->ReadFromStream(s, aBaseName);
  return d;
}

}  // namespace korvi::dicttest
