// libFuzzer target: the IPTC block. Parsing must never crash; what it read, written as a block
// and read again, must give the same block.

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/T_IptcData.h"
#include "rtl/Exceptions.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TIPTCdata::ParseIPTCStrings(bytes);
  TIPTCdata first(nullptr);
  first.ParseIPTCArray(bytes);
  first.IPTCArrayToXML();
  first.GetDateTime();
  std::string b1;
  try {
    b1 = first.IPTCArrayToBuffer();
  } catch (const Exception&) {
    return 0;  // more than a block can hold: refused
  }
  TIPTCdata second(nullptr);
  second.ParseIPTCArray(b1);
  std::string b2;
  try {
    b2 = second.IPTCArrayToBuffer();
  } catch (const Exception&) {
    __builtin_trap();
  }
  TIPTCdata third(nullptr);
  third.ParseIPTCArray(b2);
  if (third.IPTCArrayToBuffer() != b2) __builtin_trap();
  return 0;
}
