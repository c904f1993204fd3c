#pragma once
// The HTTP GET of the WMS layer and its dialog, through libcurl: HTTP and HTTPS only, the peer's
// certificate and name verified, a connection time-out and a total time-out, a cap on the size of
// an answer, redirects followed without the credentials going to another host, and the proxy of
// the layer's settings (none, the environment's, or the user's own).

#include <cstdint>
#include <string>

#include "layers/external/wms/S_LayerWmsCfg.h"

namespace korvi {

struct TWmsHttpRequest {
  std::string Url;
  // Basic authentication is used when the user name is not empty.
  std::string UserName;
  std::string Password;
  std::int32_t ConnectTimeoutMs = WmsDefaults.ConnectionTimeout;
  std::int32_t TotalTimeoutMs = WmsDefaults.ConnectionTotalTimeout;
  std::int64_t MaxBytes = std::int64_t{WmsDefaults.ConnectionMaxResponse} * 1024 * 1024;
  TProxyConnectionType ProxyType = pctSystem;
  TWmsProxyInfo Proxy;  // used for pctManual
};

// The request's connection settings from the layer's: time-outs, size cap and proxy.
void WmsHttpSetup(TWmsHttpRequest& Request, ILayerWmsCfg& Cfg);

enum TWmsHttpFailure : std::uint8_t {
  hfNone,
  hfTimeout,    // the connection or the whole request took too long
  hfProxyPort,  // an own proxy without a port
  hfHttp,       // the HTTP client failed: no connection, an error status, a refused certificate, too big
  hfOther
};

struct TWmsHttpResult {
  TWmsHttpFailure Failure = hfNone;
  std::string Message;  // the failure's text
  long Status = 0;      // the HTTP status of the last answer
  std::string Body;
  std::string ContentType;
  bool Ok() const { return Failure == hfNone; }
};

TWmsHttpResult WmsHttpGet(const TWmsHttpRequest& Request);

// The code and description texts of a failure, as the drawing report and the dialog show them.
void WmsHttpFailureTexts(const TWmsHttpResult& Result, std::string& Code, std::string& Description);

}  // namespace korvi
