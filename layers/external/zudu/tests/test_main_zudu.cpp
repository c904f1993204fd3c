// The tests of the action layer run without a server program.
#include "dbaccess/tests/VizerTestUtils.h"

const char* const korvi::vizertest::kVizerServerProgram = "";
