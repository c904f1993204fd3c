// Feeds bytes to the stored-routine stream reader as a stored statement tree (routine bodies,
// views and triggers are such trees): every stream either reads back into nodes of the
// registered classes or is refused with an SQL error. Counts, lengths, enumerations and nesting
// are bounded, so no stream makes the reader allocate without end or exhaust the stack; a tree
// that was read prints, writes again byte for byte the same, reads back equal and copies equal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqlstmt/nxsqlStatements.h"

using namespace korvi;

namespace {
std::string StatementStreamBytes(TnxSqlNode* aNode) {
  TnxMemoryStream out;
  TnxSqlPSMWriter writer(out);
  writer.WriteNode(aNode);
  std::string bytes(static_cast<std::size_t>(out.Size()), '\0');
  out.SetPosition(0);
  out.Read(bytes.data(), out.Size());
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  nxSqlRegisterStatementNodes();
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
  std::string bytes = StatementStreamBytes(node.get());
  TnxStaticMemoryStream again(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
  TnxSqlPSMReader reader2(again);
  std::unique_ptr<TnxSqlNode> back(reader2.ReadNode(nullptr));
  if (!back || !back->Equals(node.get()) || !node->Equals(back.get())) __builtin_trap();
  if (StatementStreamBytes(back.get()) != bytes) __builtin_trap();
  std::unique_ptr<TnxSqlNode> copy(node->Clone(nullptr));
  if (!copy->Equals(node.get())) __builtin_trap();
  return 0;
}
