// The program korvi: everything happens in the start-up library and the modules it carries (the
// vector layer and the greenery application on it), so that the tests drive the same code in their own process.
#include <QCoreApplication>

#include "greenery/Korvi_MapLogin.h"
#include "shell/startup/MapInit.h"
#include "ui/R_Czech.h"

namespace {
// Qt's own dialogs (file, print, input boxes) speak Czech from the moment the application exists.
void LoadQtCzech() { korvi::InstallQtTranslation(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(LoadQtCzech)

int main(int argc, char** argv) {
  korvi::InstallKorviModule();
  return korvi::KorviMain(argc, argv);
}
