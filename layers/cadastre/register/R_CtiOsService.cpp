#include "layers/cadastre/register/R_CtiOsService.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "base/I_AscKeyValues.h"
#include "base/R_Log.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* AddressKeyName = "CtiOsAddress";
constexpr const char* TimeoutKeyName = "CtiOsTimeout";
constexpr const char* CaFileKeyName = "CtiOsCaFile";
constexpr const char* MaskedPassword = "***";

// --- settings ---

std::string SettingKey(IAscKeyValues& Asc, const char* Name) { return Asc.ServerInstallationId() + "\\" + Name; }

// The host part of "https://host[:port]/..." (for the namespaces, which name the office's host).
std::string HostOf(const std::string& Address) {
  std::string rest = Address.substr(std::min(Address.size(), std::string("https://").size()));
  const std::size_t end = rest.find_first_of("/:?#");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

// --- the transport ---

struct TSink {
  std::string Body;
  std::int64_t Max = 0;
  bool TooLarge = false;
};

std::size_t SinkWrite(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* sink = static_cast<TSink*>(User);
  const std::size_t n = Size * Count;
  if (sink->Max > 0 && static_cast<std::int64_t>(sink->Body.size() + n) > sink->Max) {
    sink->TooLarge = true;
    return 0;
  }
  sink->Body.append(Data, n);
  return n;
}

// The transport failure as the user reads it; curl's own text in parentheses for the helpdesk.
std::string TransportError(CURLcode Code, const char* Detail, int TimeoutSec) {
  const std::string detail = Detail && *Detail ? Detail : curl_easy_strerror(Code);
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT:
      return Format("Služba ČÚZK neodpověděla do %d s.", TimeoutSec);
    case CURLE_PEER_FAILED_VERIFICATION:
      return Format("Certifikát služby ČÚZK není důvěryhodný, spojení bylo odmítnuto (%s).", detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return Format("Zabezpečené spojení se službou ČÚZK nelze navázat (%s).", detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return Format("Ke službě ČÚZK se nelze připojit (%s).", detail);
    default:
      return Format("Chyba při komunikaci se službou ČÚZK (%s).", detail);
  }
}

struct TCallResult {
  bool Sent = false;
  std::string Body;
  long Status = 0;
  std::string Error;
};

TCallResult Post(const tCtiOsSettings& Settings, const std::string& Request, std::int64_t MaxBytes) {
  TCallResult out;
  if (!IsCtiOsAddress(Settings.Address)) {
    out.Error = "Adresa služby ČÚZK musí začínat https://.";
    return out;
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.Error = "HTTP klienta nelze vytvořit";
    return out;
  }
  struct TCleanup {
    CURL* C;
    curl_slist* H = nullptr;
    ~TCleanup() {
      curl_slist_free_all(H);
      curl_easy_cleanup(C);
    }
  } cleanup{curl};
  std::string address = Settings.Address;
  while (!address.empty() && address.back() == '/') address.pop_back();
  const std::string url = address + CtiOsEndpointPath;
  const std::string action = "SOAPAction: \"http://" + HostOf(Settings.Address) + CtiOsActionPath + "\"";
  cleanup.H = curl_slist_append(cleanup.H, "Content-Type: text/xml; charset=utf-8");
  cleanup.H = curl_slist_append(cleanup.H, action.c_str());
  cleanup.H = curl_slist_append(cleanup.H, "Expect:");
  char error[CURL_ERROR_SIZE] = {0};
  TSink sink;
  sink.Max = MaxBytes;
  const long timeoutMs = static_cast<long>(std::max(1, Settings.TimeoutSec)) * 1000L;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The password travels in the message: never anything but verified HTTPS, never redirected.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Settings.CaFile.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, Settings.CaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.H);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Request.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SinkWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvi-CtiOS");
  const CURLcode rc = curl_easy_perform(curl);
  if (sink.TooLarge) {
    out.Error = "Odpověď služby ČÚZK je příliš velká.";
    return out;
  }
  if (rc != CURLE_OK) {
    out.Error = TransportError(rc, error, Settings.TimeoutSec);
    return out;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.Status);
  out.Sent = true;
  out.Body = std::move(sink.Body);
  return out;
}

}  // namespace

// --- settings ---

bool IsCtiOsAddress(const std::string& Address) {
  const std::string a = Trim(Address);
  if (a.size() <= 8 || !SameText(a.substr(0, 8), "https://")) return false;
  const std::string host = HostOf(a);
  if (host.empty()) return false;
  for (unsigned char c : a)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

tCtiOsSettings CtiOsReadSettings() {
  tCtiOsSettings s;
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return s;
    const std::string address = Trim(keys->GetKeyValue(SettingKey(*keys, AddressKeyName)));
    if (IsCtiOsAddress(address)) s.Address = address;
    const std::int64_t t = StrToInt64Def(Trim(keys->GetKeyValue(SettingKey(*keys, TimeoutKeyName))), 0);
    if (t >= 1 && t <= 600) s.TimeoutSec = static_cast<int>(t);
    s.CaFile = Trim(keys->GetKeyValue(SettingKey(*keys, CaFileKeyName)));
  } catch (...) {
  }
  return s;
}

bool CtiOsWriteSettings(const tCtiOsSettings& Settings) {
  if (!IsCtiOsAddress(Settings.Address) || Settings.TimeoutSec < 1 || Settings.TimeoutSec > 600) return false;
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    keys->SetKeyValue(SettingKey(*keys, AddressKeyName), Trim(Settings.Address));
    keys->SetKeyValue(SettingKey(*keys, TimeoutKeyName), std::to_string(Settings.TimeoutSec));
    keys->SetKeyValue(SettingKey(*keys, CaFileKeyName), Trim(Settings.CaFile));
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("CtiOsWriteSettings: ") + e.what());
    return false;
  }
}

// --- the stored account ---

bool GetWSAccess(tCtiOsAccount& Account) {
  Account = {};
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys) return false;
    const std::string serverId = keys->ServerInstallationId();
    if (serverId.empty()) return false;
    const std::string key = CtiOsAccountKey(serverId);
    bool legacy = false;
    if (!CtiOsDecodeAccount(serverId, keys->GetKeyValue(key), Account, legacy)) return false;
    // The old form was Base64 alone, readable by anyone with the key values: rewrite it once.
    if (legacy) keys->SetKeyValue(key, CtiOsEncodeAccount(serverId, Account));
    return true;
  } catch (...) {
    Account = {};
    return false;
  }
}

bool SetWSAccess(const tCtiOsAccount& Account) {
  if (Account.UserName.empty() || Account.UserName.find('|') != std::string::npos ||
      Account.Password.find('|') != std::string::npos) {
    WriteLog(mtErr, "SetWSAccess: účet nelze uložit (prázdné jméno nebo znak \"|\")");
    return false;
  }
  try {
    const Ref<IAscKeyValues> keys = CurrentAscKeyValues();
    if (!keys || keys->ServerInstallationId().empty()) {
      WriteLog(mtErr, "SetWSAccess: aplikační server není připojen");
      return false;
    }
    const std::string serverId = keys->ServerInstallationId();
    keys->SetKeyValue(CtiOsAccountKey(serverId), CtiOsEncodeAccount(serverId, Account));
    return true;
  } catch (const std::exception& e) {
    std::string message = e.what();
    // The client's message may quote what it was given.
    if (!Account.Password.empty())
      for (std::size_t at; (at = message.find(Account.Password)) != std::string::npos;)
        message.replace(at, Account.Password.size(), MaskedPassword);
    WriteLog(mtErr, "SetWSAccess: " + message);
    return false;
  }
}

// --- the client ---

tWSCtiOS::tWSCtiOS(std::string aUserName, std::string aPassword, tCtiOsSettings Settings)
    : FUserName(std::move(aUserName)), FPassword(std::move(aPassword)), FSettings(std::move(Settings)) {}

bool tWSCtiOS::Call(const tLongIDs& aIDs, std::vector<tOpSub>* aOSDetail, std::string& LogText) {
  FRequest.clear();
  FResponse.clear();
  std::string request;
  try {
    const std::string host = HostOf(FSettings.Address);
    FRequest = CtiOsBuildRequest(host, {FUserName, FPassword}, aIDs, true);
    request = CtiOsBuildRequest(host, {FUserName, FPassword}, aIDs);
  } catch (const std::exception& e) {
    LogText = e.what();
    return false;
  }
  const TCallResult sent = Post(FSettings, request, MaxBytes);
  if (!sent.Sent) {
    LogText = sent.Error;
    return false;
  }
  FResponse = sent.Body;
  // A password the server echoes back stays out of the diagnostic copy too.
  if (!FPassword.empty())
    for (std::size_t at; (at = FResponse.find(FPassword)) != std::string::npos;)
      FResponse.replace(at, FPassword.size(), MaskedPassword);
  if (sent.Body.empty()) {
    LogText = sent.Status >= 300 ? Format("%s (HTTP %d)", CtiOsNoAnswer, static_cast<int>(sent.Status))
                                 : std::string(CtiOsNoAnswer);
    return false;
  }
  std::vector<tOpSub> records;
  std::string error;
  const bool ok = aOSDetail ? CtiOsReadAnswer(sent.Body, aIDs, records, error) : CtiOsCheckAnswer(sent.Body, error);
  if (!ok) {
    LogText = error;
    return false;
  }
  if (aOSDetail) aOSDetail->insert(aOSDetail->end(), records.begin(), records.end());
  return true;
}

bool tWSCtiOS::GetOSDetail(const tLongIDs& aIDs, std::vector<tOpSub>& aOSDetail, std::string& LogText) {
  aOSDetail.clear();
  LogText.clear();
  if (aIDs.empty()) {
    LogText = CtiOsNoIds;
    return false;
  }
  for (std::size_t from = 0; from < aIDs.size(); from += CtiOsBatchSize) {
    const tLongIDs batch(aIDs.begin() + static_cast<std::ptrdiff_t>(from),
                         aIDs.begin() + static_cast<std::ptrdiff_t>(std::min(aIDs.size(), from + CtiOsBatchSize)));
    if (!Call(batch, &aOSDetail, LogText)) return false;
  }
  return true;
}

bool tWSCtiOS::GetOSDetail(const std::string& aID, tOpSub& aOSDetail, std::string& LogText) {
  std::vector<tOpSub> recs;
  aOSDetail = {};
  if (!GetOSDetail(tLongIDs{aID}, recs, LogText)) return false;
  if (recs.empty()) {
    LogText = CtiOsBadFormat;
    return false;
  }
  aOSDetail = recs.front();
  return true;
}

bool tWSCtiOS::GetWSComm(const tLongIDs& aIDs, std::string& aWSRequest, std::string& aWSResponse,
                         std::string& LogText) {
  aWSRequest.clear();
  aWSResponse.clear();
  LogText.clear();
  const bool ok = Call(aIDs, nullptr, LogText);
  aWSRequest = FRequest;
  aWSResponse = FResponse;
  return ok;
}

// --- completing the register ---

bool CtiOsAskStored(const tLongIDs& Ids, std::vector<tOpSub>& Answers, std::string& Message) {
  Answers.clear();
  Message.clear();
  tCtiOsAccount account;
  if (!GetWSAccess(account) || Ids.empty()) return true;
  const tCtiOsSettings settings = CtiOsReadSettings();
  if (settings.Address.empty()) {
    Message = "Adresa služby ČÚZK není nastavena.";
    return false;
  }
  tWSCtiOS ws(account.UserName, account.Password, settings);
  return ws.GetOSDetail(Ids, Answers, Message);
}

bool CtiOsStoreAnswers(const std::vector<tOpSub>& Answers, const std::vector<tOpSub>& Partners, std::string& Message) {
  Message.clear();
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, false);
  const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, false);
  const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, false);
  if (!opsub || !vla) {
    Message = "Tabulky oprávněných subjektů nelze otevřít.";
    return false;
  }
  const Ref<IjivDatabase> db = opsub->GetDatabase();
  const bool own = db && !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) {
    Message = "Transakci nelze zahájit.";
    return false;
  }
  auto fail = [&](const std::string& text) {
    if (own && db->TransactionInProgress()) db->TransactionRollback();
    Message = text;
    return false;
  };
  try {
    for (const tOpSub& p : Partners)
      if (!p.Id.empty() && !p.Id_Zdroj.empty() && !tVlaParData::ModifyOpSub(opsub, p))
        return fail("Subjekt " + p.Id_Zdroj + " nelze zapsat.");
    for (const tOpSub& a : Answers) {
      if (a.Id.empty() || a.Id_Zdroj.empty() || IsAnonymisedId(a.Id)) continue;
      if (!tVlaParData::ModifyOpSub(opsub, a)) return fail("Subjekt " + a.Id_Zdroj + " nelze zapsat.");
      if (!tVlaParData::ModifyVla(vla, a.Id_Zdroj, a.Id))
        return fail("Vlastnictví subjektu " + a.Id_Zdroj + " nelze přepsat.");
      if (jpv && !tVlaParData::ModifyJpv(jpv, a.Id_Zdroj, a.Id))
        return fail("Právní vztahy subjektu " + a.Id_Zdroj + " nelze přepsat.");
      if (!tVlaParData::SetUniqICO(opsub, a)) return fail("Subjekt " + a.Id + " nelze sjednotit dle IČ.");
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (own && !db->TransactionCommit()) return fail("Změny subjektů nelze uložit.");
  return true;
}

tLongIDs CtiOsPartnersToAsk(const std::vector<tOpSub>& Answers, const tLongIDs& Asked) {
  tLongIDs partners;
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, false);
  if (!opsub) return partners;
  std::set<std::string> seen(Asked.begin(), Asked.end());
  // The partners of a joint property of spouses are anonymised in their own records: ask them too.
  for (const tOpSub& a : Answers) {
    if (a.Id_Zdroj.empty()) continue;
    tOpSub own;
    bool ownRead = false;
    for (const std::string* partner : {&a.Id_je_1_partner_BSM, &a.Id_je_2_partner_BSM}) {
      if (partner->empty() || tVlaParData::ExistOpSub(opsub, *partner)) continue;
      if (!ownRead) ownRead = tVlaParData::GetOpSub(opsub, a.Id_Zdroj, own);
      if (!ownRead) break;
      const std::string& anonymised = partner == &a.Id_je_1_partner_BSM ? own.Id_je_1_partner_BSM : own.Id_je_2_partner_BSM;
      if (!anonymised.empty() && seen.insert(anonymised).second) partners.push_back(anonymised);
    }
  }
  return partners;
}

bool CompleteAnonymisedOwners(const tLongIDs& OwnerIds, std::string& Message) {
  Message.clear();
  tLongIDs ids;
  std::set<std::string> seen;
  for (const std::string& id : OwnerIds)
    if (IsAnonymisedId(id) && seen.insert(id).second) ids.push_back(id);
  std::vector<tOpSub> answers;
  if (!CtiOsAskStored(ids, answers, Message)) return false;
  if (answers.empty()) return true;
  const tLongIDs partners = CtiOsPartnersToAsk(answers, ids);
  std::vector<tOpSub> partnerAnswers;
  if (!partners.empty() && !CtiOsAskStored(partners, partnerAnswers, Message)) return false;
  return CtiOsStoreAnswers(answers, partnerAnswers, Message);
}

}  // namespace korvi
