#pragma once
// The shared graphic files layer's tests on the embedded engine: the common kit of the layers of
// other applications' files, with sharings written to the sharing table.

#include <string>
#include <vector>

#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/external/sharing/S_LayerSgf.h"
#include "layers/external/sharing/S_SfgInfo.h"
#include "layers/grf/tests/SharedFilesTestKit.h"

namespace korvi::sgftest {

using sharedtest::GX0;
using sharedtest::GY0;
using sharedtest::Key;
using sharedtest::TKey;
using sharedtest::TProcessDouble;
using sharedtest::TRecordingCanvas;
using TSgfPaint = sharedtest::TSharedFilesPaint;

class SgfFixture : public sharedtest::SharedFilesFixture {
protected:
  void SetUp() override {
    SharedFilesFixture::SetUp();
    SgfLayerDisplayChangedHook() = [this] { ++DisplayRedefined; };
  }
  void TearDown() override {
    SgfLayerDisplayChangedHook() = nullptr;
    SharedFilesFixture::TearDown();
  }

  // The saved definition of a sharing of the files (all in the test database).
  static std::string Definition(const std::vector<std::string>& Tables) {
    TSgfDefinition d;
    for (const std::string& t : Tables) d.Files.push_back({"DATA", t, ""});
    TCfgStorage cfg;
    WriteSgfDefinition(cfg, d, DefaultSgfPasswordPrefix);
    return SgfInfoCfgOf(cfg);
  }

  void WriteSharings(const TSgfInfoArray& Rows) {
    TJivError e;
    Ref<TSfgInfoFile> t = TSfgInfoFile::Open("DATA", true, e);
    ASSERT_TRUE(t) << e.ToString();
    ASSERT_TRUE(t->RewriteAll(Rows));
    t->Close();
  }

  int DisplayRedefined = 0;
};

}  // namespace korvi::sgftest
