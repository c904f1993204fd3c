#pragma once
// A statement's parameters as they travel between a client and the server: their count, then for
// each its name, direction, field type and value bytes in field format. The reader checks every
// count and length against what is left before it makes anything.

#include "engine/base/nxllStreams.h"
#include "engine/sqlrun/nxsqlEngine.h"

namespace korvi {

// Writes the list (a null list travels as an empty one).
void nxWriteSqlParams(TnxWriter& aWriter, const TnxSqlParamList* aParams);
// Reads a list written by nxWriteSqlParams; raises EnxBaseException for a damaged one (more
// parameters or bytes than are left, an unknown direction).
void nxReadSqlParams(TnxReader& aReader, TnxSqlParamList& aParams);

}  // namespace korvi
