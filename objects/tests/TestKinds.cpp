#include "objects/tests/TestKinds.h"

#include <mutex>


namespace korvi::testkinds {

void RegisterTestKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
  });
}

}  // namespace korvi::testkinds
