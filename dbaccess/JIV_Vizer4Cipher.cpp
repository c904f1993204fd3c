#include "dbaccess/JIV_Vizer4Cipher.h"

#include <atomic>

namespace korvi {

namespace {
std::atomic<bool>& PlainTables() {
  static std::atomic<bool> plain{false};
  return plain;
}
}  // namespace

bool VizerPlainTables() { return PlainTables().load(std::memory_order_relaxed); }

void SetVizerPlainTables(bool Plain) { PlainTables().store(Plain, std::memory_order_relaxed); }

}  // namespace korvi
