#pragma once
// TCP/IPv4 inside TLS 1.3 (OpenSSL's libssl): the frames of the remote protocol travel unchanged
// inside the TLS stream. The server's certificate comes from its settings or is made self-signed
// on first start (the key file is created with mode 0600); a client accepts a server only through
// its CA file or a pinned SHA-256 fingerprint of the certificate, never unchecked.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/remote/transport/nxtrTransport.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace korvi {

// Makes a P-256 key and a self-signed certificate for aCommonName when aCertFile does not exist
// (the key file with mode 0600). Raises on failure.
void nxTlsEnsureCertificate(const std::string& aCertFile, const std::string& aKeyFile, const std::string& aCommonName);
// Lower-case hexadecimal SHA-256 of the certificate's DER form.
std::string nxTlsCertificateFingerprint(const std::string& aCertFile);
// The reason a connection gives when the server's certificate is not the one the client trusts
// (neither the pinned fingerprint nor signed by the authorities of the CA file).
extern const char* const nxTlsCertificateRefusedText;

struct TnxTlsClientTrust {
  std::string CAFile;             // a CA bundle the server's chain must verify against (and the host name)
  std::string PinnedFingerprint;  // or: the SHA-256 of the server's certificate, hexadecimal of
                                  // either case, its bytes perhaps parted by ':'
};

class TnxTlsTcpClientTransport : public TnxPooledClientTransport {
public:
  TnxTlsTcpClientTransport(std::string aHost, std::uint16_t aPort, TnxTlsClientTrust aTrust);
  ~TnxTlsTcpClientTransport() override;
  // One TLS connection to the server (raises EnxTransportException 11278 on failure).
  std::unique_ptr<TnxChannel> Connect(std::uint32_t aTimeoutMs) override;

  const std::string& Host() const { return tcHost; }
  std::uint16_t Port() const { return tcPort; }
  // The local IPv4 address the connections go out from (empty: the system's choice).
  std::string SourceAddress;

private:
  std::string tcHost;
  std::uint16_t tcPort;
  TnxTlsClientTrust tcTrust;
  SSL_CTX* tcCtx = nullptr;
};

class TnxTlsTcpServerTransport : public TnxPooledServerTransport {
public:
  TnxTlsTcpServerTransport();
  ~TnxTlsTcpServerTransport() override;

  std::string ListenAddress = "127.0.0.1";
  std::uint16_t Port = 16000;  // 0: a free port, see BoundPort
  std::string CertFile;
  std::string KeyFile;
  // How long a new connection may take for its TLS handshake, counted from its coming (the log-in
  // time-out bounds it too).
  std::uint32_t HandshakeTimeout = 5000;

  // Listens and accepts (raises when the address cannot be bound or the certificate not loaded).
  void Open();
  void Close();
  std::uint16_t BoundPort() const { return tsBoundPort; }

private:
  void AcceptLoop();
  SSL_CTX* tsCtx = nullptr;
  int tsListenFd = -1;
  std::uint16_t tsBoundPort = 0;
  std::atomic<bool> tsStop{false};
  std::thread tsAcceptThread;
};

}  // namespace korvi
