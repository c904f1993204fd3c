#include "objects/tests/TestKinds.h"



namespace korvi::testkinds {

// Every drawable kind of the model registers itself now; the test kinds are only made directly
// by the tests of the object bases, and nothing is left to register in their place.
void RegisterTestKinds() {}

}  // namespace korvi::testkinds
