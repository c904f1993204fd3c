// Feeds bytes to the stored-routine stream reader as a stored query tree (table expressions,
// SELECTs, FROM items, joins, selection, GROUP BY and ORDER BY lists, set operations, with the
// expressions inside them): every stream either reads back into nodes or is refused with an SQL
// error, without unbounded allocation or recursion; a tree that was read prints, writes again and
// reads back equal, and its copy is equal.

#include "engine/sqleval/fuzz/NodeStreamFuzz.h"
#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlTableExp.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  nxSqlRegisterCondExpNodes();
  nxSqlRegisterTableExpNodes();
  return nxFuzzStoredNode(aData, aSize);
}
