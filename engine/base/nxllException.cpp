#include "engine/base/nxllException.h"

#include <cstring>

#include "engine/base/nxllExceptionData.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---- Client version -----------------------------------------------------------------------------

namespace {
thread_local std::uint32_t tlClientVersion = 0;

struct TLastError {
  TnxErrorCode Code = 0;
  std::string Message;
};
thread_local TLastError tlLastError;

bool SameTextAscii(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

const char* const SnxTalvokaPrefix = "Talvoka: ";
const char* const SnxCodeFormat = "%s [$%x/%d]";
const char* const SnxNoCodeFormat = "%s [no error code]";
}  // namespace

std::uint32_t nxCurrentClientVersion() {
  std::uint32_t v = tlClientVersion;
  if (v == 0 || v > nxEngineVersion) return nxEngineVersion;
  return v;
}

void nxSetCurrentClientVersion(std::uint32_t aVersion) { tlClientVersion = aVersion; }

TnxClientVersionScope::TnxClientVersionScope(std::uint32_t aVersion) : FPrevious(tlClientVersion) {
  tlClientVersion = aVersion;
}
TnxClientVersionScope::~TnxClientVersionScope() { tlClientVersion = FPrevious; }

// ---- Markers and tags ---------------------------------------------------------------------------

std::string nxOriginalMessageMarkerFor(std::uint32_t aVersion) {
  return aVersion < nxCurrentMarkerVersion ? nxOrgMarkerOld : nxOrgMarker;
}

std::string nxExceptionDataTagFor(std::uint32_t aVersion, const std::string& aName,
                                  const std::string& aValue) {
  if (aVersion < nxCurrentMarkerVersion) return nxTagStartOld + aName + "=" + aValue + nxTagEndOld;
  return nxTagStart + aName + "=" + aValue + nxTagEnd;
}

std::string nxOriginalMessageMarker() { return nxOriginalMessageMarkerFor(nxCurrentClientVersion()); }

std::string nxExceptionDataTag(const std::string& aName, const std::string& aValue) {
  return nxExceptionDataTagFor(nxCurrentClientVersion(), aName, aValue);
}

std::string nxLoadResString(TnxResString aRes) { return aRes.Text ? aRes.Text : ""; }

// ---- Custom infos -------------------------------------------------------------------------------

int TnxCustomInfos::IndexOfName(const std::string& aName) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (SameTextAscii(FItems[i].first, aName)) return static_cast<int>(i);
  return -1;
}

std::string TnxCustomInfos::Values(const std::string& aName) const {
  int i = IndexOfName(aName);
  return i < 0 ? std::string() : FItems[i].second;
}

void TnxCustomInfos::SetValue(const std::string& aName, const std::string& aValue) {
  int i = IndexOfName(aName);
  if (aValue.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i >= 0)
    FItems[i].second = aValue;
  else
    FItems.emplace_back(aName, aValue);
}

std::vector<std::string> TnxCustomInfos::Lines() const {
  std::vector<std::string> r;
  r.reserve(FItems.size());
  for (auto& [n, v] : FItems) r.push_back(n + "=" + v);
  return r;
}

// ---- Tidying and tags ---------------------------------------------------------------------------

std::string nxTidyMessageText(const std::string& aText) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    char c = aText[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  lines.push_back(cur);
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) return {};
  if (lines.size() == 1) return TrimRight(lines[0]);
  std::string r;
  for (auto& l : lines) r += l + "\r\n";
  r += "\r\n";
  return r;
}

namespace {
void ExtractTagsOfForm(std::string& aText, TnxCustomInfos& aInfos, const std::string& aStart,
                       const std::string& aEnd) {
  for (;;) {
    std::size_t s = aText.find(aStart);
    if (s == std::string::npos) return;
    std::size_t bodyStart = s + aStart.size();
    // The end marker is searched from the start marker on, so that an end marker standing
    // before the start can never make the body negative.
    std::size_t e = aText.find(aEnd, bodyStart);
    std::string body;
    if (e == std::string::npos) {
      body = aText.substr(bodyStart);
      aText.erase(s);
    } else {
      body = aText.substr(bodyStart, e - bodyStart);
      aText.erase(s, e + aEnd.size() - s);
    }
    std::string name, value;
    std::size_t eq = body.find('=');
    if (eq == std::string::npos) {
      name = body;
    } else {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
    }
    if (!name.empty() && !value.empty()) aInfos.SetValue(name, value);
  }
}
}  // namespace

void nxExtractTags(std::string& aText, TnxCustomInfos& aInfos) {
  ExtractTagsOfForm(aText, aInfos, nxTagStartOld, nxTagEndOld);
  ExtractTagsOfForm(aText, aInfos, nxTagStart, nxTagEnd);
}

// ---- EnxBaseException ---------------------------------------------------------------------------

void EnxBaseException::TakeOutTags(std::string aText) {
  nxExtractTags(aText, beCustomInfos);
  beErrorString = std::move(aText);
  if (beCustomInfos.Count() == 0) return;
  std::string os = beCustomInfos.Values(nxciOSError);
  if (!os.empty()) {
    std::int64_t v = 0;
    beOSError = TryStrToInt64(Trim(os), v) ? static_cast<std::uint32_t>(v) : 0;
  }
  int i = beCustomInfos.IndexOfName(nxciExceptionData);
  if (i >= 0) {
    std::string encoded = beCustomInfos.ValueFromIndex(i);
    beCustomInfos.Delete(i);
    // A text that is no exception data fails the construction (15498 and friends).
    beExceptionData = nxDecodeExceptionDataContainer(encoded);
  }
}

void EnxBaseException::nxSetup(TnxErrorCode aErrorCode, const std::string* aAltMsg) {
  beErrorCode = aErrorCode;
  if (aAltMsg) {
    TakeOutTags(*aAltMsg);
    beExtendedMsg = true;
  }
}

void EnxBaseException::nxBuildMessage() {
  std::string tidy = nxTidyMessageText(ProcessedErrorString());
  if (beErrorCode != 0)
    SetMessage(SnxTalvokaPrefix + Format(SnxCodeFormat, tidy, beErrorCode, beErrorCode));
  else
    SetMessage(SnxTalvokaPrefix + Format(SnxNoCodeFormat, tidy));
}

void EnxBaseException::nxClearLastMessage() { tlLastError.Message.clear(); }

void EnxBaseException::nxSetupCode(TnxErrorCode aErrorCode) {
  if (aErrorCode == tlLastError.Code && !tlLastError.Message.empty()) {
    std::string msg = tlLastError.Message;
    nxSetup(aErrorCode, &msg);
  } else {
    nxSetup(aErrorCode, nullptr);
  }
}

EnxBaseException::EnxBaseException(TnxErrorCode aErrorCode) : Exception(std::string()) {
  nxSetupCode(aErrorCode);
  nxBuildMessage();
  nxClearLastMessage();
}

EnxBaseException::EnxBaseException(TnxErrorCode aErrorCode, const std::string& aAltMsg)
    : Exception(std::string()) {
  nxSetup(aErrorCode, &aAltMsg);
  nxBuildMessage();
  nxClearLastMessage();
}

EnxBaseException::EnxBaseException(TnxErrorCode aErrorCode, const std::string& aAltMsg,
                                   const TVarRecs& aArgs)
    : EnxBaseException(aErrorCode, FormatV(aAltMsg, aArgs)) {}

EnxBaseException::EnxBaseException(TnxErrorCode aErrorCode, TnxResString aAltMsgRes)
    : EnxBaseException(aErrorCode, nxLoadResString(aAltMsgRes)) {}

EnxBaseException::EnxBaseException(TnxErrorCode aErrorCode, TnxResString aAltMsgRes,
                                   const TVarRecs& aArgs)
    : EnxBaseException(aErrorCode, FormatV(nxLoadResString(aAltMsgRes), aArgs)) {}

EnxBaseException::EnxBaseException(const std::string& aMsg) : Exception(std::string()) {
  nxSetup(0, &aMsg);
  nxBuildMessage();
  nxClearLastMessage();
}

EnxBaseException::EnxBaseException(const std::string& aMsg, const TVarRecs& aArgs)
    : EnxBaseException(FormatV(aMsg, aArgs)) {}

EnxBaseException::EnxBaseException(TnxResString aMsgRes) : EnxBaseException(nxLoadResString(aMsgRes)) {}

EnxBaseException::EnxBaseException(TnxResString aMsgRes, const TVarRecs& aArgs)
    : EnxBaseException(FormatV(nxLoadResString(aMsgRes), aArgs)) {}

EnxBaseException::EnxBaseException(TnxOSErrorTag, int aOSError, TnxErrorCode aErrorCode,
                                   const std::string& aAction)
    : Exception(std::string()) {
  std::uint32_t e = static_cast<std::uint32_t>(aOSError);
  beOSError = e;
  beCustomInfos.SetValue(nxciOSError, std::to_string(e));
  beCustomInfos.SetValue(nxciAction, aAction);
  std::string action = aAction;
  TnxCustomInfos ignored;
  nxExtractTags(action, ignored);
  std::string alt;
  if (e != 0 && !action.empty())
    alt = Format("Operating system error in %s: %s ($%x/%d)", action, nxSysErrorMessage(aOSError), e, e);
  else if (e != 0)
    alt = Format("Operating system error: %s ($%x/%d)", nxSysErrorMessage(aOSError), e, e);
  else if (!action.empty())
    alt = Format("A call to an OS function failed in %s", action);
  else
    alt = "A call to an OS function failed.";
  nxSetup(aErrorCode == 0 ? DBIERR_OSUNKNOWN : aErrorCode, &alt);
  // The tags of the alternative message may not override what the OS told.
  beOSError = e;
  nxBuildMessage();
  nxClearLastMessage();
}

EnxBaseException::EnxBaseException(NoInit) : Exception(std::string()) {}
EnxBaseException::EnxBaseException(const EnxBaseException&) = default;
EnxBaseException& EnxBaseException::operator=(const EnxBaseException&) = default;
EnxBaseException::~EnxBaseException() = default;

std::string EnxBaseException::ProcessedErrorString() const {
  std::string s = Trim(beErrorString);
  std::string m = nxOriginalMessageMarker();
  std::size_t p = s.find(m);
  if (p == std::string::npos && !s.empty()) return s;
  std::string result = (p == std::string::npos ? std::string() : s.substr(0, p)) + ErrorCodeText(beErrorCode);
  if (p != std::string::npos) {
    if (Utf8Length(result) > 1 && result.back() != '.') result += '.';
    result += s.substr(p + m.size());
  }
  return result;
}

Ref<InxExceptionDataContainer> EnxBaseException::ExceptionData() {
  if (!beExceptionData) beExceptionData = nxCreateExceptionDataContainer("ExceptionData", nullptr, {});
  return beExceptionData;
}

TnxErrorCode EnxBaseException::nxSetMessage(TnxErrorCode aErrorCode, const std::string& aAltMsg) {
  tlLastError.Code = aErrorCode;
  tlLastError.Message = aAltMsg;
  return aErrorCode;
}

TnxErrorCode EnxBaseException::nxSetMessage(TnxErrorCode aErrorCode, const std::string& aAltMsg,
                                            const TVarRecs& aArgs) {
  return nxSetMessage(aErrorCode, FormatV(aAltMsg, aArgs));
}

TnxErrorCode EnxBaseException::nxSetMessage(TnxErrorCode aErrorCode, TnxResString aAltMsgRes) {
  return nxSetMessage(aErrorCode, nxLoadResString(aAltMsgRes));
}

TnxErrorCode EnxBaseException::nxSetMessage(TnxErrorCode aErrorCode, TnxResString aAltMsgRes,
                                            const TVarRecs& aArgs) {
  return nxSetMessage(aErrorCode, FormatV(nxLoadResString(aAltMsgRes), aArgs));
}

void EnxBaseException::SetLastConvertedException(TnxErrorCode aErrorCode, const std::string& aCustomMessage) {
  tlLastError.Code = aErrorCode;
  tlLastError.Message = aCustomMessage;
}

void EnxBaseException::GetLastConvertedException(TnxErrorCode& aErrorCode, std::string& aCustomMessage) {
  aErrorCode = tlLastError.Code;
  aCustomMessage = tlLastError.Message;
}

// ---- Raising helpers ----------------------------------------------------------------------------

void nxRaiseIfError(TnxErrorCode aErrorCode) {
  if (aErrorCode != 0) throw EnxBaseException(aErrorCode);
}

std::string nxSysErrorMessage(int aOSError) {
  char buf[256];
  const char* text = strerror_r(aOSError, buf, sizeof buf);
  return text ? text : "";
}

TnxErrorCode nxCheckOSResult(bool aOK, const std::string& aAction, TnxErrorCode aErrorCode) {
  if (!aOK) throw nxCreateOSError<EnxBaseException>(aErrorCode, aAction, errno);
  return 0;
}

TnxErrorCode nxCheckOSResultUnknown(bool aOK, TnxErrorCode aErrorCode) {
  return nxCheckOSResult(aOK, "[unknown]", aErrorCode);
}

bool nxCheckOSResultRes(bool aOK, TnxResString aRes) {
  if (!aOK) throw nxCreateOSError<EnxBaseException>(0, nxLoadResString(aRes), errno);
  return aOK;
}

void nxRaiseLastOSError(const std::string& aAction, TnxErrorCode aErrorCode) {
  throw nxCreateOSError<EnxBaseException>(aErrorCode, aAction, errno);
}

void nxRaiseLastOSErrorRes(TnxResString aRes, TnxErrorCode aErrorCode) {
  throw nxCreateOSError<EnxBaseException>(aErrorCode, nxLoadResString(aRes), errno);
}

void nxRaiseLastOSErrorUnknown() { throw nxCreateOSError<EnxBaseException>(0, "[unknown]", errno); }

}  // namespace korvi
