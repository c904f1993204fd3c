// A ".rgt" rights file of any bytes (any byte-order mark, sections, comments, lines without "="):
// it loads without failing, and what it loads is written and read again to the same set.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appserver/rights/T_Rights.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  Ref<TRightsObject> a = MakeRef<TRightsObject>();
  a->LoadFromBytes(std::string(reinterpret_cast<const char*>(aData), aSize));
  Ref<TRightsObject> b = MakeRef<TRightsObject>();
  b->LoadFromStrings(a->SaveToStrings());
  Ref<TRightsObject> c = MakeRef<TRightsObject>();
  c->LoadFromStrings(b->SaveToStrings());
  // One round may normalise (blanks around "=", sections); after it the set is stable.
  if (b->Text() != c->Text()) {
    std::fprintf(stderr, "fuzz_rights_file: the set changed on a second round\n");
    std::abort();
  }
  return 0;
}
