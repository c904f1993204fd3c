#include "base/I_AscKeyValues.h"

namespace korvi {

namespace {
std::mutex& ClientLock() {
  static std::mutex lock;
  return lock;
}
Ref<IAscKeyValues>& ClientSlot() {
  static Ref<IAscKeyValues> client;
  return client;
}
}  // namespace

Ref<IAscKeyValues> CurrentAscKeyValues() {
  std::lock_guard<std::mutex> guard(ClientLock());
  return ClientSlot();
}

void SetCurrentAscKeyValues(const Ref<IAscKeyValues>& Client) {
  Ref<IAscKeyValues> old;
  {
    std::lock_guard<std::mutex> guard(ClientLock());
    old = ClientSlot();
    ClientSlot() = Client;
  }
  // the old client is released outside the lock: its destructor may do anything
}

}  // namespace korvi
