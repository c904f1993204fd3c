#include "layers/external/wms/R_WmsHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace korvi {

namespace {

struct TWmsCurlSink {
  std::string* Body = nullptr;
  std::string StatusLine;
  std::int64_t MaxBytes = 0;
  bool TooLarge = false;
};

std::size_t WmsCurlWrite(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* sink = static_cast<TWmsCurlSink*>(User);
  const std::size_t n = Size * Count;
  if (sink->MaxBytes > 0 && static_cast<std::int64_t>(sink->Body->size() + n) > sink->MaxBytes) {
    sink->TooLarge = true;
    return 0;  // ends the transfer
  }
  sink->Body->append(Data, n);
  return n;
}

std::size_t WmsCurlHeader(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* sink = static_cast<TWmsCurlSink*>(User);
  const std::size_t n = Size * Count;
  const std::string line(Data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    sink->StatusLine = s;
  }
  return n;
}

void WmsCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void WmsHttpSetup(TWmsHttpRequest& Request, ILayerWmsCfg& Cfg) {
  Request.ConnectTimeoutMs = Cfg.ConnectionTimeout();
  Request.TotalTimeoutMs = Cfg.TotalTimeout();
  Request.MaxBytes = Cfg.MaxResponseBytes();
  Request.ProxyType = Cfg.ProxyConnectionType();
  Request.Proxy = Cfg.ProxyConnectionInfo();
}

TWmsHttpResult WmsHttpGet(const TWmsHttpRequest& Request) {
  TWmsHttpResult r;
  if (Request.ProxyType == pctManual && !Request.Proxy.Host.empty() && Request.Proxy.Port <= 0) {
    r.Failure = hfProxyPort;
    r.Message = "Port proxy serveru není nastaven";
    return r;
  }
  WmsCurlGlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.Failure = hfOther;
    r.Message = "HTTP klienta nelze vytvořit";
    return r;
  }
  TWmsCurlSink sink;
  sink.Body = &r.Body;
  sink.MaxBytes = Request.MaxBytes;
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, Request.Url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Credentials go only to the host that was asked, never after a redirect elsewhere.
  curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Request.ConnectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(Request.TotalTimeoutMs));
  if (Request.MaxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Request.MaxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WmsCurlWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WmsCurlHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvi-WMS");
  if (!Request.UserName.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, Request.UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Request.Password.c_str());
  }
  std::string proxy;
  switch (Request.ProxyType) {
    case pctNone:
      // An empty proxy turns the environment's off.
      curl_easy_setopt(curl, CURLOPT_PROXY, "");
      break;
    case pctManual:
      proxy = Request.Proxy.Host.empty() ? std::string() : Request.Proxy.Host + ":" + std::to_string(Request.Proxy.Port);
      curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
      curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
      if (!Request.Proxy.UserName.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, Request.Proxy.UserName.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, Request.Proxy.Password.c_str());
      }
      break;
    case pctSystem:
      // libcurl reads http_proxy, https_proxy and no_proxy itself.
      break;
  }
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.Status);
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.ContentType = type;
  curl_easy_cleanup(curl);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    r.Failure = hfTimeout;
    r.Message = "Vypršel časový limit pro zpracování požadavku";
  } else if (sink.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    r.Failure = hfHttp;
    r.Message = "Odpověď serveru překročila povolenou velikost " + std::to_string(Request.MaxBytes / (1024 * 1024)) + " MB";
  } else if (code != CURLE_OK) {
    r.Failure = hfHttp;
    r.Message = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
  } else if (r.Status >= 300) {
    r.Failure = hfHttp;
    r.Message = sink.StatusLine.empty() ? "HTTP " + std::to_string(r.Status) : sink.StatusLine;
  }
  if (!r.Ok()) r.Body.clear();
  return r;
}

void WmsHttpFailureTexts(const TWmsHttpResult& Result, std::string& Code, std::string& Description) {
  switch (Result.Failure) {
    case hfTimeout:
      Code = "Chyba komunikace s http serverem";
      Description = "Vypršel časový limit pro zpracování požadavku";
      break;
    case hfProxyPort:
      Code = "Chyba komunikace s http serverem";
      Description = "Port proxy serveru není nastaven";
      break;
    case hfHttp:
      Code = "Chyba komunikace s http serverem";
      Description = Result.Message;
      break;
    default:
      Code = "Neočekávaná chyba";
      Description = Result.Message;
      break;
  }
}

}  // namespace korvi
