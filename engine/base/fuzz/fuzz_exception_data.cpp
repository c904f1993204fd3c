// Feeds arbitrary text to the exception data decoder, both as the Base64 text that travels in a
// message and as the decoded layout; a decoded tree must write and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/nxllExceptionData.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& text : {raw, StrToBase64("\x07\x03" "EDV" + raw)}) {
    try {
      Ref<InxExceptionDataValue> v = nxDecodeExceptionData(text);
      std::string shown = v->ToString();
      Ref<InxExceptionDataValue> again = nxDecodeExceptionData(v->ToEncodedText(45015));
      if (again->ToString() != shown) __builtin_trap();
    } catch (const Exception&) {
    }
  }
  return 0;
}
