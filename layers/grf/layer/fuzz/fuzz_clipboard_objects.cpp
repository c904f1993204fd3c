// libFuzzer target: the bytes of the clipboard format of graphic objects, as another program may
// have put them there, read as the vector layer's paste reads them. They read without fault as a
// list or as an error text; an accepted list written again reads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects/R_GrfStream.h"
#include "objects/T_MapObject.h"
#include "objects/nonvisual/R_NVClasses.h"

using namespace korvi;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterNVObjectClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = MakeRef<TMapObjects>();
  std::string error;
  TGrfReader in(data, size);
  if (!list->LoadFromStreamData(in, error)) {
    // A refusal always says why and leaves nothing behind.
    if (error.empty() || list->Count() != 0) std::abort();
    return 0;
  }
  std::vector<std::uint8_t> first;
  TGrfWriter w1(first);
  // An object read may hold what its writer refuses (a count above the form's limit): a failed
  // write is allowed, a different one is not.
  if (!list->SaveToStreamData(w1)) return 0;
  auto back = MakeRef<TMapObjects>();
  TGrfReader again(first.data(), first.size());
  if (!back->LoadFromStreamData(again, error) || back->Count() != list->Count()) std::abort();
  std::vector<std::uint8_t> second;
  TGrfWriter w2(second);
  if (!back->SaveToStreamData(w2) || second != first) std::abort();
  return 0;
}
