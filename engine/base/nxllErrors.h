#pragma once
// The engine's error codes and their message texts. Codes cross the remote protocol and are
// stored in logs, so their numbers never change; the texts may be replaced by a translation.

#include <cstdint>
#include <string>

#include "engine/base/nxllTypes.h"

namespace korvi {

// Codes the base layer raises itself, and a few that callers test for by name.
constexpr TnxErrorCode DBIERR_NONE = 0;
constexpr TnxErrorCode DBIERR_NOMEMORY = 9473;
constexpr TnxErrorCode DBIERR_OUTOFRANGE = 9985;
constexpr TnxErrorCode DBIERR_INVALIDPARAM = 9986;
constexpr TnxErrorCode DBIERR_OSUNKNOWN = 11047;
constexpr TnxErrorCode DBIERR_SERVERVERSION = 12039;
constexpr TnxErrorCode DBIERR_NOTSUPPORTED = 12289;
constexpr TnxErrorCode DBIERR_NX_TIMEOUT = 15461;
constexpr TnxErrorCode DBIERR_NX_INCOMPATIBLESTREAM = 15498;
constexpr TnxErrorCode DBIERR_NX_UNSUPPORTEDDESCRIPTOR = 15499;
constexpr TnxErrorCode DBIERR_NX_DICTIONARYREADONLY = 15500;
constexpr TnxErrorCode DBIERR_NX_SUBENGINENOTSUPPORTED = 15503;
constexpr TnxErrorCode DBIERR_NX_SIGNAL = 15507;
constexpr TnxErrorCode DBIERR_NX_UNKNOWNEXCEPTIONCODE = 15520;
constexpr TnxErrorCode DBIERR_NX_UNKNOWNEXCEPTION = 15521;
constexpr TnxErrorCode DBIERR_NX_UNKNOWNMESSAGE = 15522;

// The text shown for a code that has no text of its own (0 included).
extern const char* const nxUnknownErrorCodeText;

// The message of an error code; never fails.
std::string nxErrorCodeToText(TnxErrorCode aCode);
// The category of a code: bits 8 to 15.
inline std::uint8_t nxHiByte(TnxErrorCode aCode) { return static_cast<std::uint8_t>((aCode >> 8) & 0xFF); }
// Replaces the text of a code (a translation); an empty text restores the built-in one.
void nxSetErrorCodeText(TnxErrorCode aCode, const std::string& aText);
// Number of codes with a built-in text.
int nxErrorCodeCount();

}  // namespace korvi
