// The check both stored-node fuzz targets make once their node classes are registered: a stream
// either reads into a node or is refused with an SQL error; a node that was read prints, writes,
// reads back equal, and its copy is equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExp.h"

namespace korvi {

inline int nxFuzzStoredNode(const std::uint8_t* aData, std::size_t aSize) {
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

}  // namespace korvi
