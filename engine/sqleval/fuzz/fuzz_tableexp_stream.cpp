// Feeds bytes to the stored-routine stream reader as a stored query tree (table expressions,
// SELECTs, FROM items, joins, selection, GROUP BY and ORDER BY lists, set operations, with the
// expressions inside them): every stream either reads back into nodes or is refused with an SQL
// error, without unbounded allocation or recursion; a tree that was read prints, writes again and
// reads back equal, and its copy is equal.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlTableExp.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  nxSqlRegisterCondExpNodes();
  nxSqlRegisterTableExpNodes();
  TnxStaticMemoryStream in(const_cast<std::uint8_t*>(aData), static_cast<std::int64_t>(aSize));
  TnxSqlPSMReader reader(in);
  std::unique_ptr<TnxSqlNode> node;
  try {
    node.reset(reader.ReadNode(nullptr));
  } catch (const Exception&) {
    return 0;
  }
  if (!node) return 0;
  try {
    node->ToString();
  } catch (const Exception&) {
    // Printing converts literals (a BLOB's digits); a malformed one is refused, not a fault.
  }
  TnxMemoryStream out;
  TnxSqlPSMWriter writer(out);
  writer.WriteNode(node.get());
  out.SetPosition(0);
  TnxSqlPSMReader again(out);
  std::unique_ptr<TnxSqlNode> back(again.ReadNode(nullptr));
  if (!back || !back->Equals(node.get())) __builtin_trap();
  std::unique_ptr<TnxSqlNode> copy(node->Clone(nullptr));
  if (!copy->Equals(node.get())) __builtin_trap();
  return 0;
}
