#pragma once
// The client of the cadastre office's person-data service: for an authorised account the office
// gives the person data behind the anonymised subject ids of a register delivered without them.
//
// One SOAP operation ("ctios", document style, literal use) over HTTPS only, with the peer's
// certificate and host name verified; the WS-Security UsernameToken header carries the account's
// password as clear text, which is why nothing but HTTPS is ever spoken. The request is written by
// us with every text escaped; the answer is read into a small element tree.
//
// The account is kept in the application server's key values under
// "<server installation>\AccessWS", enciphered with the base library's cipher under a key bound to
// the server installation. Request and answer texts kept for diagnostics carry "***" in place of
// the password and are never written to the log.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/cadastre/register/R_CtiOsSoap.h"
#include "layers/cadastre/register/R_IsknRead.h"

namespace korvi {

// Where and how the service is asked: deployment settings of the application server's key values.
struct tCtiOsSettings {
  // "https://host[:port]" of the office; the endpoint path is appended.
  std::string Address;
  int TimeoutSec = CtiOsDefaultTimeoutSec;
  // A certificate file of authorities trusted instead of the system's (a deployment behind its
  // own authority); empty uses the system's.
  std::string CaFile;
};

// The settings stored under "<server installation>\CtiOsAddress", "\CtiOsTimeout" and
// "\CtiOsCaFile"; defaults without a client or for a value of no use (a time-out outside 1 to
// 600 s).
tCtiOsSettings CtiOsReadSettings();
// False when no client is registered, the address is not HTTPS or the time-out is out of range.
bool CtiOsWriteSettings(const tCtiOsSettings& Settings);
// Whether the address is "https://" followed by a host; nothing else is ever asked.
bool IsCtiOsAddress(const std::string& Address);

// --- the stored account ---
// The account of the registered client's server installation; an old Base64 value is rewritten
// enciphered once read.
bool GetWSAccess(tCtiOsAccount& Account);
// Stores the account; a user name or password holding "|" cannot be stored. False, and logged
// without the password, when it is not stored.
bool SetWSAccess(const tCtiOsAccount& Account);

class tWSCtiOS {
public:
  tWSCtiOS(std::string aUserName, std::string aPassword, tCtiOsSettings Settings);

  // The person data of the ids, asked in requests of at most 100; false with the reason in
  // LogText when any request fails.
  bool GetOSDetail(const tLongIDs& aIDs, std::vector<tOpSub>& aOSDetail, std::string& LogText);
  bool GetOSDetail(const std::string& aID, tOpSub& aOSDetail, std::string& LogText);
  // One call for diagnostics (the account test): the request and answer texts, the password
  // shown as "***".
  bool GetWSComm(const tLongIDs& aIDs, std::string& aWSRequest, std::string& aWSResponse, std::string& LogText);

  // The last request and answer, the password as "***".
  const std::string& Request() const { return FRequest; }
  const std::string& Response() const { return FResponse; }

  // Size of an answer past which the transfer is given up.
  std::int64_t MaxBytes = 32 * 1024 * 1024;

private:
  // One request of at most 100 ids.
  bool Call(const tLongIDs& aIDs, std::vector<tOpSub>* aOSDetail, std::string& LogText);

  std::string FUserName;
  std::string FPassword;
  tCtiOsSettings FSettings;
  std::string FRequest;
  std::string FResponse;
};

// The person data of the ids with the stored account and settings. Without a stored account
// nothing is asked: true with no answers. False with the reason in Message.
bool CtiOsAskStored(const tLongIDs& Ids, std::vector<tOpSub>& Answers, std::string& Message);
// Writes answers into the register in one transaction: each answer with a real id replaces its
// subject (found by Id_Zdroj), ownership and relations are re-pointed from the anonymised id to the
// real one and its company number made unique; an answer without an id, or with one still
// anonymised, changes nothing. Partners: subjects only. False with the reason in Message on any
// failure, and then nothing is written.
bool CtiOsStoreAnswers(const std::vector<tOpSub>& Answers, const std::vector<tOpSub>& Partners, std::string& Message);
// The partners to ask after Answers: an answer for a joint property of spouses names its
// partners by their real ids; for each the register lacks, the anonymised partner id of the
// answer's own (source) record, once, and none of Asked.
tLongIDs CtiOsPartnersToAsk(const std::vector<tOpSub>& Answers, const tLongIDs& Asked);
// Completes the anonymised owners among OwnerIds: asks the service (and again for the anonymised
// partners of joint properties of spouses the register lacks) and stores the answers. Without a
// stored account nothing is asked (true, Message empty).
bool CompleteAnonymisedOwners(const tLongIDs& OwnerIds, std::string& Message);

}  // namespace korvi
