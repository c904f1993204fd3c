#pragma once
// The messages of the cadastre office's person-data service and the stored form of its account,
// apart from the transport: what the service client writes and reads, and what the fuzz targets
// feed with any bytes. Readers never raise.

#include <cstddef>
#include <string>
#include <vector>

#include "layers/cadastre/register/R_IsknRead.h"

namespace korvi {

// The service's fixed paths on the office's host.
inline constexpr const char* CtiOsEndpointPath = "/ws/ctios/2.8/ctios";
inline constexpr const char* CtiOsTypesPath = "/ctios/types/v2.8";
inline constexpr const char* CtiOsActionPath = "/ctios/ctios";
// The office answers at most this many ids per request; longer lists go in several requests.
inline constexpr std::size_t CtiOsBatchSize = 100;
inline constexpr int CtiOsDefaultTimeoutSec = 30;

inline constexpr const char* CtiOsNoIds = "Anonymizované ID subjektů nebyly zadány";
inline constexpr const char* CtiOsNoAnswer = "Služba nevrátila odpověď";
inline constexpr const char* CtiOsBadFormat = "Chybný formát odpovědi WS";

// --- the stored account ---
struct tCtiOsAccount {
  std::string UserName;
  std::string Password;
};
// The key of the account: the server installation, "\" and "AccessWS".
std::string CtiOsAccountKey(const std::string& ServerId);
// The stored value of an account: enciphered "<server id>|<user>|<password>".
std::string CtiOsEncodeAccount(const std::string& ServerId, const tCtiOsAccount& Account);
// Reads a stored value: the enciphered form, or the old Base64 form (Legacy set). Counts only
// with exactly three "|"-parts whose first is ServerId; never raises.
bool CtiOsDecodeAccount(const std::string& ServerId, const std::string& Stored, tCtiOsAccount& Account,
                        bool& Legacy);

// --- the messages ---
// The request for Ids with the account's header; MaskPassword writes "***" in its place (the
// diagnostic copy). Raises EConvertError for a text that XML cannot carry (control characters).
std::string CtiOsBuildRequest(const std::string& Host, const tCtiOsAccount& Account, const tLongIDs& Ids,
                              bool MaskPassword = false);
// Reads an answer to the request for Sent: the first server message must have code "0"; then one
// record per "os" element of the list, filled when its "pOSIdent" is the id sent at its position.
// False with the reason in Error; Records then hold nothing of use.
bool CtiOsReadAnswer(const std::string& Xml, const tLongIDs& Sent, std::vector<tOpSub>& Records,
                     std::string& Error);

// Only the first server message of an answer: false with its text (or the reading error) when
// its code is not "0" or the answer is none.
bool CtiOsCheckAnswer(const std::string& Xml, std::string& Error);

}  // namespace korvi
