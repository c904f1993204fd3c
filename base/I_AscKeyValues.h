#pragma once
// The part of the application-server client (IAsc) that the base library uses: key values kept
// by the application server and the two installation texts. The client of the application server
// implements it; until it is registered, the current client is empty and every reader of key
// values gets nothing.

#include <map>
#include <mutex>
#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IAscKeyValues : public virtual IInterface {
public:
  // The text that the application server keeps under Key (sent and read as ANSI bytes, at most
  // 10 000 ms); empty text without a connection or when the request fails (the client shows
  // "GetKeyValue: " and the error text to the user).
  virtual std::string GetKeyValue(const std::string& Key) = 0;
  // Stores Value under Key on the application server (at most 10 000 ms); a failed request is
  // shown as "SetKeyValue: " and the error text.
  virtual void SetKeyValue(const std::string& Key, const std::string& Value) = 0;
  // The name under which this installation is known to the application server.
  virtual std::string InstallationName() = 0;
  // The identifier of the application server's installation, once connected.
  virtual std::string ServerInstallationId() = 0;
};

// The registered application-server client, as the central registry's ASC gives it; empty
// before it is registered and after it is cleared. Thread-safe.
Ref<IAscKeyValues> CurrentAscKeyValues();
void SetCurrentAscKeyValues(const Ref<IAscKeyValues>& Client);

// Key values held in memory: stands in for the application server where none is connected
// (tests, and tools that run without a server). Thread-safe.
class TMemoryAscKeyValues : public virtual IAscKeyValues, public virtual TInterfacedObject {
public:
  TMemoryAscKeyValues(std::string installationName, std::string serverInstallationId)
      : FInstallationName(std::move(installationName)),
        FServerInstallationId(std::move(serverInstallationId)) {}

  std::string GetKeyValue(const std::string& Key) override {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FValues.find(Key);
    return it == FValues.end() ? std::string() : it->second;
  }
  void SetKeyValue(const std::string& Key, const std::string& Value) override {
    std::lock_guard<std::mutex> guard(FLock);
    FValues[Key] = Value;
  }
  std::string InstallationName() override { return FInstallationName; }
  std::string ServerInstallationId() override { return FServerInstallationId; }

  // Every key with its value, for checks of what has been stored.
  std::map<std::string, std::string> Values() {
    std::lock_guard<std::mutex> guard(FLock);
    return FValues;
  }

private:
  std::mutex FLock;
  std::map<std::string, std::string> FValues;
  std::string FInstallationName;
  std::string FServerInstallationId;
};

}  // namespace korvi
