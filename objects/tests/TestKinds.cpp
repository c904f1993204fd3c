#include "objects/tests/TestKinds.h"

#include <mutex>


namespace korvi::testkinds {

void RegisterTestKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMapObjectClass(4, [] { return Ref<IMapObject>(new TTestText()); });
  });
}

}  // namespace korvi::testkinds
