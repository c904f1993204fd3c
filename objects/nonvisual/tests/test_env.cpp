// The log file and the QApplication of the whole objects_nonvisual_tests program: created once
// before the first test (offscreen unless a platform is chosen) and destroyed after the last.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/R_Log.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace {

class TNVEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    korvi::SetLogFileName("/tmp/objects_nonvisual_tests_" + std::to_string(::getpid()) + ".log");
    korvi::RegisterNVObjectClasses();
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApp = new QApplication(FArgc, FArgv);
  }
  void TearDown() override {
    ::unlink(korvi::LogFileName().c_str());
    delete FApp;
    FApp = nullptr;
  }

private:
  int FArgc = 1;
  char FName[32] = "objects_nonvisual_tests";
  char* FArgv[2] = {FName, nullptr};
  QApplication* FApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const NVEnvironment =
    ::testing::AddGlobalTestEnvironment(new TNVEnvironment);

}  // namespace
