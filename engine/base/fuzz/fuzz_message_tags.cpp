// Feeds arbitrary message texts to the tag extraction and message building of the engine
// exceptions: tags in either form, broken tags and markers must never loop or overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/nxllDatabaseError.h"
#include "engine/base/nxllException.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  TnxCustomInfos infos;
  std::string copy = text;
  nxExtractTags(copy, infos);
  if (copy.size() > text.size()) __builtin_trap();
  nxTidyMessageText(text);
  try {
    EnxBaseException e(9729, text);
    e.ProcessedErrorString();
    (void)e.what();
  } catch (const Exception&) {
    // A "$ExceptionData$" tag that is not exception data fails the construction.
  }
  try {
    EnxDatabaseError d(10002, text);
    d.ProcessedErrorString();
  } catch (const Exception&) {
  }
  return 0;
}
