// The editing modes' tests that need the engine run it in process: no server program. Defined
// once for the whole test program, whichever tests use the engine.

#include "dbaccess/tests/VizerServerKit.h"

const char* const korvi::vizertest::kVizerServerProgram = "";
