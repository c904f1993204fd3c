// Names of statements, the guards of changing statements and the DDL bases.

#include "engine/sqlparse/statements/nxsqlDDLBase.h"

#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

std::string nxSqlTokenText(PTokenRecord aToken) {
  if (!aToken) return std::string();
  return Utf16ToUtf8(TokenRecordUnquotedText(aToken));
}

std::string TnxSqlNamedItem::Get() const { return FToken ? nxSqlTokenText(FToken) : FStr; }

void nxSqlCheckNoProcessing(const char* aStatement) {
  if (nxSqlNoProcessingCount() > 0)
    throw EnxInternalSQLException(std::string(aStatement) + " not supported in no processing mode");
}

std::int32_t nxSqlReadEnum(TnxSqlPSMReader& Stream, std::int32_t aMax, const char* aWhat) {
  std::int32_t v = Stream.ReadInt();
  if (v < 0 || v > aMax) throw EnxInternalSQLException(Format("Stored-routine stream: invalid %s %d", aWhat, v));
  return v;
}

void TnxSqlDDLRootNode::CheckNotInAtomicBlock() {
  if (!IsDDLStatement()) return;
  for (TnxSqlNode* p = Parent(); p; p = p->Parent())
    if (auto* b = dynamic_cast<TnxSqlStatementBlock*>(p); b && b->Atomic())
      throw EnxInternalSQLException("DDL statements not allowed in ATOMIC blocks");
}

std::string nxSqlDatabaseNameOf(const TnxSqlNamedItem& aItem, TnxSqlRootNode* aNode) {
  if (aItem.Empty() && aNode && aNode->Database()) return aNode->Database()->DefaultDatabaseStr();
  return aItem.Get();
}

}  // namespace korvi
