// The application record read from any text: it never fails in another way than refusing the
// text, and a record read once is written and read again to the same document (the form is
// stable after one round).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appserver/client/asmAppData.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  std::string text(reinterpret_cast<const char*>(aData), aSize);
  TApplicationData a;
  if (!a.LoadDocumentText(text)) return 0;
  std::string once = a.DocumentText();
  TApplicationData b;
  if (!b.LoadDocumentText(once)) {
    std::fprintf(stderr, "fuzz_app_record: a written record does not read back\n");
    std::abort();
  }
  if (b.DocumentText() != once) {
    std::fprintf(stderr, "fuzz_app_record: the record changed on a second round\n");
    std::abort();
  }
  return 0;
}
