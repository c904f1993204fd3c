// Prints the application record a new installation serves, with other applications of the same
// server named as its settings name them, for a session to hand the server before it first starts
// (the embedded default's korvi-app.ini, or korvi-server's settings).
//
//   korvi_seed_app_record [<ident> <database> <title>]...

#include <cstdio>
#include <string>

#include "appserver/server/S_AppRecord.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if ((argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: %s [<ident> <database> <title>]...\n", argv[0]);
    return 2;
  }
  TAppRecordSettings record = DefaultAppRecordSettings();
  for (int i = 1; i + 2 < argc; i += 3) {
    std::string why;
    if (!ReadAppRecordLine(std::string("shared-application.") + argv[i], std::string(argv[i + 1]) + ";" + argv[i + 2],
                           record, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
  }
  std::fputs(AppRecordSectionText(record).c_str(), stdout);
  return 0;
}
