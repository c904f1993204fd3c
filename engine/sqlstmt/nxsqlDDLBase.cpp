// Names of statements, the guards of changing statements and the DDL bases.

#include "engine/sqlstmt/nxsqlDDLBase.h"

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

bool nxSqlQueryRefersTo(TnxSqlNode* aQuery, const std::string& aTableName) {
  bool found = false;
  if (aQuery)
    aQuery->Traverse(
        [&](TnxSqlNode* n, void*) {
          if (auto* r = dynamic_cast<TnxSqlTableRef*>(n); r && nxSqlSameText(r->FTableNameStr, aTableName)) found = true;
        },
        nullptr, true);
  return found;
}

bool nxSqlQueryRefersTo2(TnxSqlNode* aQuery, const std::string& aTableName, const std::string& aColumnName) {
  if (!aQuery) return false;
  std::vector<std::string> names;
  aQuery->Traverse(
      [&](TnxSqlNode* n, void*) {
        if (auto* r = dynamic_cast<TnxSqlTableRef*>(n); r && nxSqlSameText(r->FTableNameStr, aTableName))
          names.push_back(r->Qualifier());
      },
      nullptr, true);
  if (names.empty()) return false;
  names.push_back(aTableName);
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* n, void*) {
        auto* f = dynamic_cast<TnxSqlFieldRef*>(n);
        if (!f || !nxSqlSameText(f->FieldNameStr(), aColumnName)) return;
        if (f->TableNameStr().empty()) {
          found = true;
          return;
        }
        for (const std::string& q : names)
          if (nxSqlSameText(f->TableNameStr(), q)) found = true;
      },
      nullptr, true);
  return found;
}

std::string nxSqlDatabaseNameOf(const TnxSqlNamedItem& aItem, TnxSqlRootNode* aNode) {
  if (aItem.Empty() && aNode && aNode->Database()) return aNode->Database()->DefaultDatabaseStr();
  return aItem.Get();
}

}  // namespace korvi
