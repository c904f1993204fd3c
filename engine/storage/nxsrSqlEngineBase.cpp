#include "engine/storage/nxsrSqlEngineBase.h"

// The SQL engine base has no behaviour of its own: the unit holds the abstract class that the
// server engine and the SQL engine meet on.
