// The QApplication of a whole test program: created once before the first test (offscreen
// unless a platform is chosen) and destroyed after the last. Tests that need the application
// simply run; none of them may create another one.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace {

class TQtApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApp = new QApplication(FArgc, FArgv);
    QApplication::setApplicationName("Korvi");
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

private:
  int FArgc = 1;
  char FName[16] = "korvi_tests";
  char* FArgv[2] = {FName, nullptr};
  QApplication* FApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const QtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

}  // namespace
