#pragma once
// Engine exceptions: an error code, an alternative message that may place the code's standard
// text with a marker, named custom infos carried inside the message as tags, and structured
// exception data. Also the calling thread's last error and the client version it serves.

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxllTypes.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Interfaces.h"

namespace korvi {

class InxExceptionDataContainer;

// ---- The client version the calling thread serves ----------------------------------------------

// The protocol version of the client the calling thread serves; the engine's own version
// (45015) when it serves none, and never more than that.
std::uint32_t nxCurrentClientVersion();
// Set by the remote session layer around the work it does for a client; 0 clears it.
void nxSetCurrentClientVersion(std::uint32_t aVersion);

// Sets the calling thread's client version for a scope and restores the previous one.
class TnxClientVersionScope {
public:
  explicit TnxClientVersionScope(std::uint32_t aVersion);
  ~TnxClientVersionScope();
  TnxClientVersionScope(const TnxClientVersionScope&) = delete;
  TnxClientVersionScope& operator=(const TnxClientVersionScope&) = delete;

private:
  std::uint32_t FPrevious;
};

// First client version that reads the current forms of markers and tags.
constexpr std::uint32_t nxCurrentMarkerVersion = 41200;

// ---- Markers and tags ---------------------------------------------------------------------------

// "ţ" is U+0163, written here in UTF-8.
inline constexpr const char* nxOrgMarker = "<[!Org!]>";
inline constexpr const char* nxOrgMarkerOld = "<[!\xC5\xA3Org\xC5\xA3!>";
inline constexpr const char* nxTagStart = "<[--!";
inline constexpr const char* nxTagEnd = "!--]>";
inline constexpr const char* nxTagStartOld = "<[--!\xC5\xA3";
inline constexpr const char* nxTagEndOld = "\xC5\xA3!--]>";

inline constexpr const char* nxciOSError = "OSError";
inline constexpr const char* nxciAction = "Action";
inline constexpr const char* nxciExceptionData = "$ExceptionData$";

// The marker and tag forms for a client version.
std::string nxOriginalMessageMarkerFor(std::uint32_t aVersion);
std::string nxExceptionDataTagFor(std::uint32_t aVersion, const std::string& aName,
                                  const std::string& aValue);
// The same for the calling thread's client version.
std::string nxOriginalMessageMarker();
std::string nxExceptionDataTag(const std::string& aName, const std::string& aValue);

// A replaceable message text (a string resource). A distinct type so that a resource and a plain
// message choose different constructors.
struct TnxResString {
  const char* Text;
};
std::string nxLoadResString(TnxResString aRes);

// ---- Custom infos -------------------------------------------------------------------------------

// An ordered list of name=value lines; names compare without regard to ASCII case.
class TnxCustomInfos {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Names(int i) const { return FItems.at(i).first; }
  const std::string& ValueFromIndex(int i) const { return FItems.at(i).second; }
  int IndexOfName(const std::string& aName) const;
  std::string Values(const std::string& aName) const;
  // Sets (or replaces) a value; an empty value removes the name, as a string list does.
  void SetValue(const std::string& aName, const std::string& aValue);
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  // The "name=value" lines.
  std::vector<std::string> Lines() const;

private:
  std::vector<std::pair<std::string, std::string>> FItems;
};

// ---- Interfaces ---------------------------------------------------------------------------------

class InxBaseException {
public:
  virtual ~InxBaseException() = default;
  virtual TnxErrorCode ErrorCode() const = 0;
};

class InxException : public InxBaseException {
public:
  virtual std::string ErrorString() const = 0;
  virtual std::string ProcessedErrorString() const = 0;
  virtual bool ExtendedMsg() const = 0;
  virtual std::uint32_t OSError() const = 0;
  virtual TnxCustomInfos& CustomInfos() = 0;
  virtual Ref<InxExceptionDataContainer> ExceptionData() = 0;
};

// ---- Tidying and tags ---------------------------------------------------------------------------

// Lines of the text, trailing empty lines dropped; one line trimmed on the right; two or more
// each followed by CR LF, then one more CR LF.
std::string nxTidyMessageText(const std::string& aText);
// Takes the tags (older form first, then the current) out of aText into aInfos.
void nxExtractTags(std::string& aText, TnxCustomInfos& aInfos);

// ---- EnxBaseException ---------------------------------------------------------------------------

struct TnxOSErrorTag {};

class EnxBaseException : public Exception, public InxException {
public:
  explicit EnxBaseException(TnxErrorCode aErrorCode);
  EnxBaseException(TnxErrorCode aErrorCode, const std::string& aAltMsg);
  EnxBaseException(TnxErrorCode aErrorCode, const std::string& aAltMsg, const TVarRecs& aArgs);
  EnxBaseException(TnxErrorCode aErrorCode, TnxResString aAltMsgRes);
  EnxBaseException(TnxErrorCode aErrorCode, TnxResString aAltMsgRes, const TVarRecs& aArgs);
  explicit EnxBaseException(const std::string& aMsg);
  explicit EnxBaseException(const char* aMsg) : EnxBaseException(std::string(aMsg)) {}
  EnxBaseException(const std::string& aMsg, const TVarRecs& aArgs);
  explicit EnxBaseException(TnxResString aMsgRes);
  EnxBaseException(TnxResString aMsgRes, const TVarRecs& aArgs);
  // For the last operating-system error (see nxCreateOSError).
  EnxBaseException(TnxOSErrorTag, int aOSError, TnxErrorCode aErrorCode, const std::string& aAction);

  EnxBaseException(const EnxBaseException& aOther);
  EnxBaseException& operator=(const EnxBaseException& aOther);
  ~EnxBaseException() override;

  TnxErrorCode ErrorCode() const override { return beErrorCode; }
  std::string ErrorString() const override { return beErrorString; }
  std::string ProcessedErrorString() const override;
  bool ExtendedMsg() const override { return beExtendedMsg; }
  std::uint32_t OSError() const override { return beOSError; }
  TnxCustomInfos& CustomInfos() override { return beCustomInfos; }
  const TnxCustomInfos& CustomInfos() const { return beCustomInfos; }
  Ref<InxExceptionDataContainer> ExceptionData() override;

  // The message of an error code.
  virtual std::string ErrorCodeText(TnxErrorCode aErrorCode) const { return nxErrorCodeToText(aErrorCode); }

  // The calling thread's last error: a routine returns the code and leaves the detail here.
  static TnxErrorCode nxSetMessage(TnxErrorCode aErrorCode, const std::string& aAltMsg);
  static TnxErrorCode nxSetMessage(TnxErrorCode aErrorCode, const std::string& aAltMsg, const TVarRecs& aArgs);
  static TnxErrorCode nxSetMessage(TnxErrorCode aErrorCode, TnxResString aAltMsgRes);
  static TnxErrorCode nxSetMessage(TnxErrorCode aErrorCode, TnxResString aAltMsgRes, const TVarRecs& aArgs);
  static void SetLastConvertedException(TnxErrorCode aErrorCode, const std::string& aCustomMessage);
  static void GetLastConvertedException(TnxErrorCode& aErrorCode, std::string& aCustomMessage);

protected:
  struct NoInit {};
  explicit EnxBaseException(NoInit);
  // Sets code and alternative message (tags taken out) without building the message.
  void nxSetup(TnxErrorCode aErrorCode, const std::string* aAltMsg);
  // Builds the platform message: "Talvoka: " + "%s [$%x/%d]" or "%s [no error code]".
  void nxBuildMessage();
  // The construction by code only: picks up the thread's last message for the same code.
  void nxSetupCode(TnxErrorCode aErrorCode);
  static void nxClearLastMessage();

  TnxErrorCode beErrorCode = 0;
  std::string beErrorString;
  bool beExtendedMsg = false;
  TnxCustomInfos beCustomInfos;
  std::uint32_t beOSError = 0;
  Ref<InxExceptionDataContainer> beExceptionData;

private:
  void TakeOutTags(std::string aText);
};

// Declares an engine exception class that adds nothing to its parent.
#define KORVI_NX_EXCEPTION(Name, Parent) \
  class Name : public Parent {           \
  public:                                \
    using Parent::Parent;                \
  };

// ---- Raising helpers ----------------------------------------------------------------------------

// Raises EnxBaseException(aErrorCode) unless the code is 0.
void nxRaiseIfError(TnxErrorCode aErrorCode);

// A new exception of class E for an operating-system error (errno by default). A code of 0
// stands for 11047. The action text names what the engine was doing.
template <class E = EnxBaseException>
E nxCreateOSError(TnxErrorCode aErrorCode, const std::string& aAction, int aOSError = errno) {
  return E(TnxOSErrorTag{}, aOSError, aErrorCode, aAction);
}
template <class E = EnxBaseException>
E nxCreateOSErrorFmt(TnxErrorCode aErrorCode, const std::string& aFormat, const TVarRecs& aArgs,
                     int aOSError = errno) {
  return E(TnxOSErrorTag{}, aOSError, aErrorCode, FormatV(aFormat, aArgs));
}
template <class E = EnxBaseException>
E nxCreateOSErrorRes(TnxErrorCode aErrorCode, TnxResString aRes, const TVarRecs& aArgs,
                     int aOSError = errno) {
  return E(TnxOSErrorTag{}, aOSError, aErrorCode, FormatV(nxLoadResString(aRes), aArgs));
}
template <class E = EnxBaseException>
E nxCreateOSErrorResAction(TnxErrorCode aErrorCode, TnxResString aRes, int aOSError = errno) {
  return E(TnxOSErrorTag{}, aOSError, aErrorCode, nxLoadResString(aRes));
}

// Raises the operating-system error of a failed call. On success it returns 0 and never raises:
// POSIX leaves errno alone on success, so a stale errno says nothing about this call.
TnxErrorCode nxCheckOSResult(bool aOK, const std::string& aAction, TnxErrorCode aErrorCode);
TnxErrorCode nxCheckOSResultUnknown(bool aOK, TnxErrorCode aErrorCode);
bool nxCheckOSResultRes(bool aOK, TnxResString aRes);
[[noreturn]] void nxRaiseLastOSError(const std::string& aAction, TnxErrorCode aErrorCode = 0);
[[noreturn]] void nxRaiseLastOSErrorRes(TnxResString aRes, TnxErrorCode aErrorCode = 0);
[[noreturn]] void nxRaiseLastOSErrorUnknown();
// The system's message for an errno value.
std::string nxSysErrorMessage(int aOSError);

}  // namespace korvi
