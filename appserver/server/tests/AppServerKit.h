#pragma once
// Test kit of the application server: the Qt core application the client's poll timer needs,
// and a client with its messages recorded.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "appserver/client/M_Asc.h"
#include "appserver/server/S_AppServer.h"

namespace korvi::apptest {

inline void EnsureQtCore() {
  static int argc = 1;
  static char name[] = "appserver_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The body of a client's handshake: a map client of the application given, at the version given.
inline std::vector<std::uint8_t> HandshakeBody(const std::string& aApp = "KORVI",
                                               std::uint16_t aVersion = AppClientVersion) {
  TAscWriter w;
  w.Version(TVersion(aVersion));
  w.U8(apMap);
  w.Version(TVersion(0x0100));
  w.Utf16("");
  w.Utf16(aApp);
  w.Utf16("MW-0000000001");
  w.Utf16("10.0.0.1");
  w.Utf16("PC1");
  w.Utf16("verze");
  w.DateTime(46000);
  w.Utf16("Linux");
  w.Utf16("PC");
  return w.Data;
}

// The body of a log-in by name and password; aProcessUser is what the client claims for its
// process (never believed by the server).
inline std::vector<std::uint8_t> LoginBody(const std::string& aUser, const std::string& aPassword,
                                           const std::string& aProcessUser = "") {
  TAscWriter w;
  w.Utf16(aProcessUser);
  w.Utf16(aUser);
  w.Utf16(aPassword);
  w.Utf16("");
  w.Bool(false);
  return w.Data;
}

struct TReceived {
  std::uint8_t Kind;
  std::uint32_t Sender;
  std::string Text;
};

// A client that records every message it receives of the kinds 1 to 14 and every error box.
struct TRecordingClient {
  TRecordingClient() {
    EnsureQtCore();
    Asc = std::make_unique<TAsc>();
    Asc->OnMessageError = [this](const std::string& t) { Errors.push_back(t); };
    for (std::uint8_t k = 1; k < AscMsgTypeCount; ++k) {
      if (k == mtUpdateClients) continue;
      Asc->SetReceiveMessage(k, [this, k](std::uint32_t s, const std::string& t) { Received.push_back({k, s, t}); });
    }
    // Keep the client's own table current and record the notice.
    TReceiveMessageEvent own = Asc->GetReceiveMessage(mtUpdateClients);
    Asc->SetReceiveMessage(mtUpdateClients, [this, own](std::uint32_t s, const std::string& t) {
      Received.push_back({mtUpdateClients, s, t});
      own(s, t);
    });
  }
  std::vector<TReceived> Of(std::uint8_t aKind) const {
    std::vector<TReceived> r;
    for (const TReceived& m : Received)
      if (m.Kind == aKind) r.push_back(m);
    return r;
  }
  std::unique_ptr<TAsc> Asc;
  std::vector<TReceived> Received;
  std::vector<std::string> Errors;
};

}  // namespace korvi::apptest
