#include "engine/base/nxllDatabaseError.h"

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

void EnxDatabaseError::Setup(TnxErrorCode aErrorCode, const std::string* aMsg) {
  deErrorCode = static_cast<std::int32_t>(aErrorCode);
  if (!aMsg) return;
  std::string text = *aMsg;
  nxExtractTags(text, deCustomInfos);
  deErrorString = text;
  deExtendedMsg = true;
  if (deCustomInfos.Count() == 0) return;
  std::string os = deCustomInfos.Values(nxciOSError);
  if (!os.empty()) {
    std::int64_t v = 0;
    deOSError = TryStrToInt64(Trim(os), v) ? static_cast<std::uint32_t>(v) : 0;
  }
  int i = deCustomInfos.IndexOfName(nxciExceptionData);
  if (i >= 0) {
    std::string encoded = deCustomInfos.ValueFromIndex(i);
    deExceptionData = nxDecodeExceptionDataContainer(encoded);
    deCustomInfos.Delete(i);
  }
}

void EnxDatabaseError::SetupCode(TnxErrorCode aErrorCode) {
  TnxErrorCode last;
  std::string msg;
  EnxBaseException::GetLastConvertedException(last, msg);
  if (last == aErrorCode && !msg.empty())
    Setup(aErrorCode, &msg);
  else
    Setup(aErrorCode, nullptr);
}

void EnxDatabaseError::Build(const TnxComponentRef* aComponent) {
  std::string t = nxTidyMessageText(ProcessedErrorString());
  std::uint32_t code = static_cast<std::uint32_t>(deErrorCode);
  if (code != 0) {
    if (aComponent)
      SetMessage(Format("Talvoka: %s: %s [$%x/%d]", aComponent->Text, t, code, code));
    else
      SetMessage(Format("%s [$%x/%d]", t, code, code));
  } else {
    if (aComponent)
      SetMessage(Format("Talvoka: %s: %s [no error code]", aComponent->Text, t));
    else
      SetMessage(Format("%s [no error code]", t));
  }
  EnxBaseException::SetLastConvertedException(0, "");
}

std::string EnxDatabaseError::ProcessedErrorString() const {
  std::string s = Trim(deErrorString);
  for (const char* marker : {nxOrgMarkerOld, nxOrgMarker}) {
    std::string m = marker;
    std::size_t p = s.find(m);
    if (p == std::string::npos && !s.empty()) continue;
    std::string r = (p == std::string::npos ? std::string() : s.substr(0, p)) + ErrorCodeText(ErrorCode());
    if (p != std::string::npos) {
      if (Utf8Length(r) > 1 && r.back() != '.') r += '.';
      r += s.substr(p + m.size());
    }
    s = r;
  }
  return s;
}

Ref<InxExceptionDataContainer> EnxDatabaseError::ExceptionData() {
  if (!deExceptionData) deExceptionData = nxCreateExceptionDataContainer("ExceptionData", nullptr, {});
  return deExceptionData;
}

EnxDatabaseError::EnxDatabaseError(TnxErrorCode aErrorCode) : EDatabaseError(std::string()) {
  SetupCode(aErrorCode);
  Build(nullptr);
}
EnxDatabaseError::EnxDatabaseError(TnxErrorCode aErrorCode, const std::string& aAltMsg) : EDatabaseError(std::string()) {
  Setup(aErrorCode, &aAltMsg);
  Build(nullptr);
}
EnxDatabaseError::EnxDatabaseError(TnxErrorCode aErrorCode, const std::string& aAltMsg, const TVarRecs& aArgs)
    : EnxDatabaseError(aErrorCode, FormatV(aAltMsg, aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const std::string& aMsg) : EDatabaseError(std::string()) {
  Setup(0, &aMsg);
  Build(nullptr);
}
EnxDatabaseError::EnxDatabaseError(const std::string& aMsg, const TVarRecs& aArgs)
    : EnxDatabaseError(FormatV(aMsg, aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode)
    : EDatabaseError(std::string()) {
  SetupCode(aErrorCode);
  Build(&aComponent);
}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode,
                                   const std::string& aAltMsg)
    : EDatabaseError(std::string()) {
  Setup(aErrorCode, &aAltMsg);
  Build(&aComponent);
}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode,
                                   const std::string& aAltMsg, const TVarRecs& aArgs)
    : EnxDatabaseError(aComponent, aErrorCode, FormatV(aAltMsg, aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes)
    : EnxDatabaseError(aComponent, aErrorCode, nxLoadResString(aAltMsgRes)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxErrorCode aErrorCode, TnxResString aAltMsgRes,
                                   const TVarRecs& aArgs)
    : EnxDatabaseError(aComponent, aErrorCode, FormatV(nxLoadResString(aAltMsgRes), aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, const std::string& aMsg)
    : EDatabaseError(std::string()) {
  Setup(0, &aMsg);
  Build(&aComponent);
}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, const std::string& aMsg, const TVarRecs& aArgs)
    : EnxDatabaseError(aComponent, FormatV(aMsg, aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxResString aMsgRes)
    : EnxDatabaseError(aComponent, nxLoadResString(aMsgRes)) {}
EnxDatabaseError::EnxDatabaseError(const TnxComponentRef& aComponent, TnxResString aMsgRes, const TVarRecs& aArgs)
    : EnxDatabaseError(aComponent, FormatV(nxLoadResString(aMsgRes), aArgs)) {}
EnxDatabaseError::EnxDatabaseError(const EnxDatabaseError&) = default;
EnxDatabaseError& EnxDatabaseError::operator=(const EnxDatabaseError&) = default;
EnxDatabaseError::~EnxDatabaseError() = default;

}  // namespace korvi
