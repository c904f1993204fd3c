#pragma once
// What every statement node of the front end shares: names held as a token of the statement text
// or as a text, the guards of statements that change data or definitions (no-processing mode,
// ATOMIC blocks), the bases of CREATE, DROP and ALTER, and the small helpers of copies and stored
// forms.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlTableExpLists.h"
#include "engine/sqlparse/nxsqlParserBase.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"

namespace korvi {

using PTokenRecord = const TTokenRecord*;

// A name, path or description of a statement: the token the parser recorded, or a text set later.
// The token wins while it is there; setting a different text drops it (and with it the position
// that messages quote), setting the same text keeps it.
class TnxSqlNamedItem {
public:
  std::string Get() const;
  void Set(const std::string& aValue) {
    if (aValue != Get()) {
      FStr = aValue;
      FToken = nullptr;
    }
  }
  // What a stored form or a copy gives: the text alone.
  void Load(const std::string& aValue) {
    FStr = aValue;
    FToken = nullptr;
  }
  PTokenRecord Token() const { return FToken; }
  void SetToken(PTokenRecord aToken) { FToken = aToken; }
  // The parser records a name by assigning its token.
  TnxSqlNamedItem& operator=(PTokenRecord aToken) {
    FToken = aToken;
    return *this;
  }
  // " at line %d, pos %d" of the token; empty without one.
  std::string Location() const { return TokenRecordPosText(FToken); }
  bool Empty() const { return !FToken && FStr.empty(); }
  void Clear() {
    FToken = nullptr;
    FStr.clear();
  }

private:
  PTokenRecord FToken = nullptr;
  std::string FStr;
};

// The unquoted text of a token (empty for none), in UTF-8.
std::string nxSqlTokenText(PTokenRecord aToken);

// Raises "<statement> not supported in no processing mode" while the thread is in that mode.
void nxSqlCheckNoProcessing(const char* aStatement);

// Frees the child a field holds and makes it hold another.
template <class T>
void nxSqlReplace(T*& aField, T* aValue) {
  if (aField == aValue) return;
  delete aField;
  aField = aValue;
}

// The same, and the new child hangs under aOwner (names inside it bind through the owner).
template <class T>
void nxSqlAdopt(TnxSqlNode* aOwner, T*& aField, T* aValue) {
  nxSqlReplace(aField, aValue);
  if (aValue) aValue->SetParent(aOwner);
}

// Stored forms of node lists held in vectors (of any allocator): a count, then the nodes (of class T).
template <class T, class A>
void nxSqlWriteNodes(TnxSqlPSMWriter& Stream, const std::vector<T*, A>& aList) {
  Stream.WriteInt(static_cast<std::int32_t>(aList.size()));
  for (T* n : aList) Stream.WriteNode(n);
}
template <class T, class A>
void nxSqlReadNodes(TnxSqlPSMReader& Stream, TnxSqlNode* AOwner, std::vector<T*, A>& aList) {
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) aList.push_back(nxSqlReadNodeOf<T>(Stream, AOwner));
}
template <class T, class A>
void nxSqlFreeNodes(std::vector<T*, A>& aList) {
  for (T* n : aList) delete n;
  aList.clear();
}
template <class T, class A>
void nxSqlCloneNodes(const std::vector<T*, A>& aSource, TnxSqlNode* AParent, std::vector<T*, A>& aTarget) {
  nxSqlFreeNodes(aTarget);
  for (T* n : aSource) aTarget.push_back(static_cast<T*>(n->Clone(AParent)));
}
template <class T, class Al>
bool nxSqlNodesEqual(const std::vector<T*, Al>& A, const std::vector<T*, Al>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (!TnxSqlNode::NodesIdentical(A[i], B[i])) return false;
  return true;
}
// The texts of nodes joined by a separator.
template <class T, class A>
std::string nxSqlJoinTexts(const std::vector<T*, A>& aList, const std::string& aSeparator) {
  std::string s;
  for (std::size_t i = 0; i < aList.size(); ++i) {
    if (i) s += aSeparator;
    s += aList[i]->ToString();
  }
  return s;
}
// A value of an enumeration read from a stored form, refused outside its range.
std::int32_t nxSqlReadEnum(TnxSqlPSMReader& Stream, std::int32_t aMax, const char* aWhat);

// Whether two nodes are of the same class.
inline bool nxSqlSameClass(TnxSqlNode* A, TnxSqlNode* B) {
  return A && B && A->ClassName() == B->ClassName();
}

// ---- Data-definition statements --------------------------------------------------------------------

class TnxSqlDDLRootNode : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlDDLRootNode, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  bool IsDDLStatement() override { return true; }
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  // Definitions cannot be undone by the transaction of an ATOMIC block: refused inside one.
  virtual void CheckNotInAtomicBlock();
};

// CREATE statements start a naming context of their own: names inside never bind to the
// variables of an enclosing routine.
class TnxSqlCREATE : public TnxSqlDDLRootNode {
  KORVI_NX_CLASS(TnxSqlCREATE, TnxSqlDDLRootNode)
public:
  using TnxSqlDDLRootNode::TnxSqlDDLRootNode;
  bool IsBindingBoundary() override { return true; }
};

class TnxSqlDROP : public TnxSqlDDLRootNode {
  KORVI_NX_CLASS(TnxSqlDROP, TnxSqlDDLRootNode)
public:
  using TnxSqlDDLRootNode::TnxSqlDDLRootNode;
};

class TnxSqlALTER : public TnxSqlDDLRootNode {
  KORVI_NX_CLASS(TnxSqlALTER, TnxSqlDDLRootNode)
public:
  using TnxSqlDDLRootNode::TnxSqlDDLRootNode;
};

// What a query (a SELECT or a query expression) reads: a table named anywhere in it, nested
// queries included; a column of that table named in it, bare or qualified by the table or an alias
// of it. Queries simplify themselves when they bind, so statements leave them as they are.
bool nxSqlQueryRefersTo(TnxSqlNode* aQuery, const std::string& aTableName);
bool nxSqlQueryRefersTo2(TnxSqlNode* aQuery, const std::string& aTableName, const std::string& aColumnName);
inline bool nxSqlQuerySimplify(TnxSqlNode* aQuery, TnxSqlContext* Context) { return false; }

// The database name of a statement that names a table, index or view: the name given, else the
// database chosen by USE.
std::string nxSqlDatabaseNameOf(const TnxSqlNamedItem& aItem, TnxSqlRootNode* aNode);

}  // namespace korvi
