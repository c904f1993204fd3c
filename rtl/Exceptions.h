#pragma once
// The exception hierarchy of the run-time layer. Every error of the system derives from Exception,
// whose message is UTF-8 text meant for the user or the log.

#include <stdexcept>
#include <string>

namespace korvi {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string value) { FMessage = std::move(value); }
  // Integer context a raiser may attach (for example an error number); 0 when none.
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int value) noexcept { FHelpContext = value; }

private:
  std::string FMessage;
  int FHelpContext = 0;
};

// The silent abort: unwinds an operation the user cancelled; never shown.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operace přerušena") {}
  explicit EAbort(std::string message) : Exception(std::move(message)) {}
};

class EConvertError : public Exception { using Exception::Exception; };
class EVariantError : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EListError : public Exception { using Exception::Exception; };
class EStringListError : public EListError { using EListError::EListError; };
class EOutOfMemory : public Exception { using Exception::Exception; };
// A system resource (timers, cursor slots) is used up.
class EOutOfResources : public Exception { using Exception::Exception; };

// An operating-system call failed; ErrorCode is the errno value.
class EOSError : public Exception {
public:
  EOSError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// Raises EOSError for errno value `code`, the message naming the call and the system's text.
[[noreturn]] void RaiseLastOSError(int code, const std::string& context = {});
// Raises EAbort: the silent way to stop an operation.
[[noreturn]] void Abort();

}  // namespace korvi
