#pragma once
// The shared application files layer's tests on the embedded engine: the common kit of the layers
// of other applications' files, with the owners of the test databases and the user whose name
// keys the stored passwords.

#include <map>
#include <string>

#include "layers/external/sapfiles/S_LayerSap.h"
#include "layers/grf/tests/SharedFilesTestKit.h"

namespace korvi::saptest {

using sharedtest::GX0;
using sharedtest::GY0;
using sharedtest::Key;
using sharedtest::TKey;
using sharedtest::TProcessDouble;
using sharedtest::TRecordingCanvas;
using TSapPaint = sharedtest::TSharedFilesPaint;

class SapFixture : public sharedtest::SharedFilesFixture {
protected:
  void SetUp() override {
    SharedFilesFixture::SetUp();
    // Every database of the tests belongs to the application "zelen" unless a test says not.
    SapAppIdentHook() = [this](const std::string& Db) {
      auto it = Owners.find(Db);
      return it == Owners.end() ? std::string() : it->second;
    };
    Owners["DATA"] = "zelen";
    TLayerSapCfg::UserNameHook() = [this] { return UserName; };
  }
  void TearDown() override {
    SapAppIdentHook() = nullptr;
    TLayerSapCfg::UserNameHook() = nullptr;
    TLayerSapCfg::AttachHook() = nullptr;
    SharedFilesFixture::TearDown();
  }

  std::map<std::string, std::string> Owners;
  std::string UserName = "novak";
};

}  // namespace korvi::saptest
