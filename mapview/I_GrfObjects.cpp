#include "mapview/I_GrfObjects.h"

namespace korvi {

namespace {
Ref<IGrfObjectFactory>& FactorySlot() {
  static Ref<IGrfObjectFactory> slot;
  return slot;
}
}  // namespace

Ref<IGrfObjectFactory> GrfObjectFactory() { return FactorySlot(); }
void SetGrfObjectFactory(const Ref<IGrfObjectFactory>& Factory) { FactorySlot() = Factory; }

}  // namespace korvi
