// Feeds bytes to the stored-routine stream reader as a stored expression or condition tree: every
// stream either reads back into nodes of the expression classes or is refused with an SQL error.
// Counts, lengths, enumerations and nesting are bounded, so no stream makes the reader allocate
// without end or exhaust the stack; a tree that was read prints, writes again and reads back equal.

#include "engine/sqleval/fuzz/NodeStreamFuzz.h"
#include "engine/sqleval/nxsqlCondExp.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  nxSqlRegisterCondExpNodes();
  return nxFuzzStoredNode(aData, aSize);
}
