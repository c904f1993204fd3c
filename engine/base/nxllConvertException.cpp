#include "engine/base/nxllConvertException.h"

#include <new>

#include "rtl/Format.h"

namespace korvi {

TnxLogPriority nxConvertedErrorPriority(TnxErrorCode aCode) {
  if (aCode >= 8960 && aCode <= 9215) return lpError;
  if (aCode >= 10240 && aCode <= 10495) return lpInfo;
  if (aCode >= 11008 && aCode <= 11263) return lpFatal;
  if (aCode >= 12032 && aCode <= 12287) return lpError;
  if (aCode == 15461 || aCode == 15507) return lpInfo;
  if (aCode >= 15520 && aCode <= 15522) return lpError;
  return lpWarn;
}

namespace {

TnxErrorCode Convert(const std::string& aClassName, const std::string& aWhat, const std::exception* E,
                     TnxBaseLog* aLog, InxExceptionData* aSource, std::uint32_t aVersion) {
  if (aVersion == 0) aVersion = nxCurrentClientVersion();
  bool current = aVersion >= nxCurrentMarkerVersion;
  TnxErrorCode code;
  std::string message;
  const auto* engine = dynamic_cast<const InxException*>(E);
  const auto* os = dynamic_cast<const EOSError*>(E);
  if (engine) {
    code = engine->ErrorCode();
    if (code == 0) {
      code = DBIERR_NX_UNKNOWNEXCEPTIONCODE;
      message = aWhat;
    } else if (engine->ExtendedMsg()) {
      message = engine->ErrorString();
      if (const auto* base = dynamic_cast<const EnxBaseException*>(E)) {
        const TnxCustomInfos& infos = base->CustomInfos();
        for (int i = 0; i < infos.Count(); ++i)
          message += (current ? nxTagStart : nxTagStartOld) + infos.Names(i) + "=" + infos.ValueFromIndex(i) +
                     (current ? nxTagEnd : nxTagEndOld);
      }
    }
  } else if (os) {
    code = DBIERR_OSUNKNOWN;
    message = aWhat + nxExceptionDataTag(nxciOSError, std::to_string(os->ErrorCode())) +
              nxExceptionDataTag("Exception.Class", aClassName) + nxExceptionDataTag("Exception.Message", aWhat);
  } else if (dynamic_cast<const EOutOfMemory*>(E) || dynamic_cast<const std::bad_alloc*>(E)) {
    code = DBIERR_NOMEMORY;
  } else {
    code = DBIERR_NX_UNKNOWNEXCEPTION;
    message = Format("Unexpected exception object raised: [%s] %s", aClassName, aWhat) +
              nxExceptionDataTag("Exception.Class", aClassName) + nxExceptionDataTag("Exception.Message", aWhat);
  }
  std::string setAside;
  if (aSource) {
    auto data = nxCreateExceptionDataContainer("ExceptionData", nullptr, {});
    aSource->WriteExceptionData(*data, false);
    if (data->Count() > 0) {
      if (message.empty()) message = nxOriginalMessageMarkerFor(aVersion);
      message += nxExceptionDataTag(nxciExceptionData, data->ToEncodedText(aVersion));
      setAside = data->ToString();
    }
  }
  EnxBaseException::SetLastConvertedException(code, message);
  if (aLog) {
    std::string logText = aWhat;
    if (!setAside.empty()) logText += "\r\n" + setAside;
    aLog->WriteString(Format("Exception Cvt: %s", logText), code, nxConvertedErrorPriority(code), "default", 0,
                      nxNoTimeBias);
  }
  return code;
}

}  // namespace

TnxErrorCode nxConvertException(const std::exception& E, TnxBaseLog* aLog, InxExceptionData* aSource,
                                std::uint32_t aVersion) {
  return Convert(nxClassName(E), E.what(), &E, aLog, aSource, aVersion);
}

TnxErrorCode nxConvertCurrentException(TnxBaseLog* aLog, InxExceptionData* aSource, std::uint32_t aVersion) {
  try {
    throw;
  } catch (const std::exception& e) {
    return nxConvertException(e, aLog, aSource, aVersion);
  } catch (...) {
    return Convert("(unknown)", "", nullptr, aLog, aSource, aVersion);
  }
}

}  // namespace korvi
