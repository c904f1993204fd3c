// The engine back end's result codes: the engine's numeric results as the access layer's errors.
// A unit of its own so that what reads the engine's streams needs nothing of the server.

#include "dbaccess/JIV_Vizer4Engine.h"
#include "engine/base/nxllErrors.h"

namespace korvi {

// --- result codes ---

TjivErrorNumber VizerErrorNumber(TnxErrorCode Code) {
  switch (Code) {
    case 0: return jivNone;
    case 8710: return jivTblNoRecord;
    case 10014: case 10018: return jivDbUnknown;
    case 10015: return jivTblInvalidPassword;
    case 10024: case 10039: return jivTblUnknown;
    case 10031: return jivTblOpened;
    case 10036: return jivConnInvalidUserPass;
    case 10253: return jivTblNotExclusive;
    case 12039: return jivConnInvalidServerVersion;
    case 12289: return jivNotSupported;
    case 13060: return jivTblExists;
    case 15461: return jivTimeout;
    default: return jivError;
  }
}

void VizerRaiseError(TjivErrorNumber Number, TnxErrorCode Code, const std::string* Detail) {
  if (Number == jivNone) return;
  std::string info;
  if (Detail) info = *Detail;
  else if (Code != 0) info = nxErrorCodeToText(Code);
  throw EjivException(Number, static_cast<std::int32_t>(Code), info);
}

TJivError VizerEndOfRecords(TnxErrorCode Code) {
  return TJivError::Make(Code == 8705 ? jivTblBof : jivTblEof, static_cast<std::int32_t>(Code), nxErrorCodeToText(Code));
}

void VizerCheckResult(TnxErrorCode Code) {
  if (Code == 0) return;
  VizerRaiseError(VizerErrorNumber(Code), Code);
}

}  // namespace korvi
