// Feeds arbitrary bytes to the encryption engine as a file header area and as a stored block:
// opening either succeeds or answers an error code, a damaged block is refused with 8962, and a
// block coded by the engine always decodes to its contents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/mappers/nxsrEncryptionEngine.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 48 + 1) return 0;
  std::vector<std::uint8_t> header(data, data + 48);
  std::string password(reinterpret_cast<const char*>(data + 48), std::min<std::size_t>(size - 48, data[48] % 12));
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  TnxUnicodeStrings pw;
  if (!password.empty()) pw.push_back(password);
  if (TnxBaseEncryptionEngine::CreateEngine("Qeld", pw, header.data(), false, false, engine) != 0) {
    // Not a header of ours: make one and use the rest as blocks.
    if (TnxBaseEncryptionEngine::CreateEngine("Qeld", {}, header.data(), true, false, engine) != 0) __builtin_trap();
  }
  std::size_t rest = size - 48;
  std::size_t blockLen = 16 + (rest >= 16 ? ((rest - 16) / 8) * 8 : 0);
  if (rest < 16) return 0;
  std::vector<std::uint8_t> block(data + 48, data + 48 + blockLen);
  std::vector<std::uint8_t> stored = block;
  try {
    engine->DecodeBlock(stored.data(), static_cast<std::uint32_t>(stored.size()), 0);
  } catch (const EnxBlowfishRC4EncryptionEngineException& e) {
    if (e.ErrorCode() != 8962) __builtin_trap();
  }
  std::vector<std::uint8_t> coded(block.size());
  engine->CodeBlock(block.data(), coded.data(), static_cast<std::uint32_t>(block.size()), 0);
  engine->DecodeBlock(coded.data(), static_cast<std::uint32_t>(coded.size()), 0);
  if (std::memcmp(coded.data(), block.data(), block.size() - 16) != 0) __builtin_trap();
  return 0;
}
