#pragma once
// The data-changing statements: INSERT (DEFAULT VALUES, VALUES rows or a query), UPDATE with its
// SET list and DELETE; and the VALUES rows of INSERT.

#include <memory>

#include "engine/sqlstmt/nxsqlDDLBase.h"
#include "engine/sqlrun/nxsqlNodeCache.h"
#include "engine/sqleval/nxsqlTableExpRowBuilder.h"
#include "engine/server/nxsrAbstractServer.h"

namespace korvi {

// A handler the target table calls when it must close (a DROP or an exclusive open elsewhere):
// the statement lets the table go unless it is running.
Ref<InxRequestCloseHandlerEvent> nxSqlStatementCloseHandler(TnxSqlRootNode* aStatement);

// ---- VALUES rows ---------------------------------------------------------------------------------------

// One value of a VALUES row: DEFAULT, NULL (neither flag nor expression) or an expression.
//
// A value that is one literal and nothing else (no sign, no operator) is kept as the literal
// alone: a script of many INSERTs holds every row of them until it runs, and the expression,
// term and factor around each literal would be most of its memory. It reads, prints, compares
// and stores exactly as the expression would (the stored form still has the expression).
class TnxSqlValueItem : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlValueItem, TnxSqlNode)
public:
  KORVI_NX_SQL_CACHED_NODE(TnxSqlValueItem)
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlValueItem() override {
    delete FSimplex;
    FreeLiteral(FLiteral);
  }
  KORVI_NX_SQL_NODE_FORMS()
  bool IsNull() const { return !FDefault && !FLiteral && (!FSimplex || FSimplex->IsNullLiteral()); }
  bool IsDeterministic() const { return !FSimplex || FSimplex->IsLiteral() || FSimplex->IsParameter(); }
  // Takes the expression; a lone literal in it is kept alone (FLiteral) and the rest freed.
  void SetSimplex(TnxSqlSimpleExpression* v);
  // Takes a literal that is the whole value, as SetSimplex keeps it out of its expression.
  void SetLiteral(TnxSqlLiteral* aLiteral);
  // The value's node: the literal kept alone, else the expression (none for DEFAULT and NULL).
  TnxSqlNode* ValueNode() const { return FLiteral ? static_cast<TnxSqlNode*>(FLiteral) : FSimplex; }

  bool FDefault = false;
  TnxSqlSimpleExpression* FSimplex = nullptr;
  // Never a NULL literal: that stays an expression, so IsNull answers as before.
  TnxSqlLiteral* FLiteral = nullptr;

  // Frees a literal of a row (the number and text literals give their blocks back to the node cache
  // themselves).
  static void FreeLiteral(TnxSqlLiteral* aLiteral) noexcept { delete aLiteral; }
};

class TnxSqlValueList : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlValueList, TnxSqlNode)
public:
  KORVI_NX_SQL_CACHED_NODE(TnxSqlValueList)
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlValueList() override { nxSqlFreeNodes(FItems); }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "(" + nxSqlJoinTexts(FItems, ", ") + ")"; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { nxSqlWriteNodes(Stream, FItems); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlValueItem* Add(TnxSqlValueItem* aItem) {
    if (aItem) aItem->SetParent(this);
    // Rows are short; room for a few values at once spares growing the list value by value.
    if (FItems.empty()) FItems.reserve(4);
    FItems.push_back(aItem);
    return aItem;
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TnxSqlValueItem* GetItem(std::int32_t i) const { return FItems.at(static_cast<std::size_t>(i)); }
  void Unbind();
  bool RefersTo(const std::string& aTableName);
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName);

  std::vector<TnxSqlValueItem*, TnxSqlRowListAllocator<TnxSqlValueItem*>> FItems;
};

class TnxSqlValueListList : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlValueListList, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlValueListList() override { nxSqlFreeNodes(FRows); }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return "VALUES " + nxSqlJoinTexts(FRows, ", "); }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { nxSqlWriteNodes(Stream, FRows); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlValueList* Add(TnxSqlValueList* aRow);
  std::int32_t Count() const { return static_cast<std::int32_t>(FRows.size()); }
  TnxSqlValueList* GetItem(std::int32_t i) const { return FRows.at(static_cast<std::size_t>(i)); }
  // Whether every value of every row is DEFAULT, NULL, a literal or a parameter.
  bool IsDeterministic() const { return FIsDeterministic; }
  // Moves every row of aList to the end of this list; aList is left empty. The rows of aList stay
  // a statement of their own (see FStatementStarts).
  void Merge(TnxSqlValueListList* aList);
  void Unbind();
  bool RefersTo(const std::string& aTableName);
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName);

  std::vector<TnxSqlValueList*> FRows;
  bool FIsDeterministic = true;
  // Where each statement merged into this list begins (row indices, ascending, the first
  // statement's 0 left out; empty for rows written as one statement). A script's merged inserts
  // still succeed or fail statement by statement. Not part of the stored form nor of Equals: the
  // merge happens only in a script's outer block, which is compiled from its text, not stored.
  std::vector<std::int32_t> FStatementStarts;
};

// ---- INSERT -------------------------------------------------------------------------------------------

class TnxSqlINSERT : public TnxSqlColumnListOwner {
  KORVI_NX_CLASS(TnxSqlINSERT, TnxSqlColumnListOwner)
public:
  using TnxSqlColumnListOwner::TnxSqlColumnListOwner;
  ~TnxSqlINSERT() override;
  std::int32_t StreamVersion() override { return 2; }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  void Clear();

  bool DefaultValues() const { return FDefaultValues; }
  void SetDefaultValues(bool v) { FDefaultValues = v; }
  TnxSqlNodeList* InsertColumnList() const { return FInsertColumnList; }
  void SetInsertColumnList(TnxSqlNodeList* v) { nxSqlAdopt(this, FInsertColumnList, v); }
  TnxSqlTableExp* TableExp() const { return FTableExp; }
  void SetTableExp(TnxSqlTableExp* v) { nxSqlAdopt(this, FTableExp, v); }
  TnxSqlValueListList* ValueListList() const { return FValueListList; }
  void SetValueListList(TnxSqlValueListList* v) { nxSqlAdopt(this, FValueListList, v); }
  std::string TableNameStr() const { return FTableName.Get(); }
  void SetTableNameStr(const std::string& v) { FTableName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  TnxSqlNamedItem FTableName;
  TnxSqlNamedItem FDatabaseName;
  TnxSqlNodeList* FInsertColumnList = nullptr;
  bool FDefaultValues = false;
  bool Bound = false;
  bool Binding = false;
  TnxSqlTableExp* FTableExp = nullptr;
  TnxSqlValueListList* FValueListList = nullptr;

private:
  TnxErrorCode InsertRows(TnxSqlContext* Context, std::int32_t& RowsAffected);
  // Rows aFrom to aTo - 1 of VALUES; FRowAt names the row being inserted.
  TnxErrorCode InsertValueRows(TnxSqlContext* Context, std::int32_t aFrom, std::int32_t aTo,
                               std::int32_t& RowsAffected);
  // The statement's transaction around InsertRows (aTo < 0) or around rows aFrom to aTo - 1.
  TnxErrorCode InsertInTransaction(TnxSqlContext* Context, TnxSqlDatabaseProxy* aDb, std::int32_t aFrom,
                                   std::int32_t aTo, std::int32_t& RowsAffected);
  TnxErrorCode ExecuteMerged(TnxSqlContext* Context, TnxSqlDatabaseProxy* aDb, std::int32_t& RowsAffected);
  std::int32_t FRowAt = 0;
  // The triggers of the table while the statement runs (nil when it has none).
  class TnxSqlTableTriggers* FTriggers = nullptr;
  Ref<InxRequestCloseHandlerEvent> siRequestClose;
  std::unique_ptr<TnxSqlTableProxy> FOwnTable;
  std::vector<TnxSqlFieldProxy*> FTargetFields;
};

// ---- UPDATE list ------------------------------------------------------------------------------------------

class TnxSqlUpdateItem : public TnxSqlColumnDefiner {
  KORVI_NX_CLASS(TnxSqlUpdateItem, TnxSqlColumnDefiner)
public:
  using TnxSqlColumnDefiner::TnxSqlColumnDefiner;
  ~TnxSqlUpdateItem() override { delete FSimplex; }
  void AddColumnDef(TnxSqlColumnListOwner* Target) override;
  KORVI_NX_SQL_NODE_FORMS()

  // Refuses a value the column cannot take under the assignment rules in force.
  void CheckTypes(TnxSqlContext* Context, bool aNonStrict);
  void CalcNewValue(TnxSqlContext* Context);
  void AssignNewValue();
  bool RefersTo(const std::string& aTableName) { return FSimplex && FSimplex->RefersTo(aTableName); }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
    return FSimplex && FSimplex->RefersTo2(aTableName, aColumnName);
  }
  void Unbind() {
    F = nullptr;
    FTyped = -1;
    FStep = -1;
    if (FSimplex) FSimplex->Unbind();
  }

  std::string ColumnNameStr() const { return FColumnName.Get(); }
  void SetColumnNameStr(const std::string& v) { FColumnName.Set(v); }
  bool Default() const { return FDefault; }
  void SetDefault(bool v) { FDefault = v; }
  TnxSqlSimpleExpression* Simplex() const { return FSimplex; }
  void SetSimplex(TnxSqlSimpleExpression* v) { nxSqlAdopt(this, FSimplex, v); }

  TnxSqlNamedItem FColumnName;
  TnxSqlSimpleExpression* FSimplex = nullptr;
  bool FDefault = false;
  TnxSqlFieldProxy* F = nullptr;
  TVariant FNewValue;

private:
  // Whether an integer column takes its new value as a number (decided once per binding, -1
  // before): its bytes are written without a value in between.
  bool TypedInteger(TnxSqlContext* Context);
  std::int8_t FTyped = -1;
  // "column", "column + n" or "column - n" over an integer column of the row being changed and an
  // integer literal: the value is computed from the record's bytes (decided once per binding, -1
  // before). False where it cannot be: the general path then decides, its errors included.
  bool StepValue(TnxSqlContext* Context);
  bool LayOutStep(TnxSqlContext* Context);
  std::int8_t FStep = -1;
  std::uint8_t* const* FStepRecord = nullptr;
  std::int32_t FStepOffset = 0, FStepNullByte = 0;
  std::uint8_t FStepNullMask = 0;
  TnxFieldType FStepType = nxtInt32;
  std::int64_t FStepAdd = 0;
  bool FNewIsNumber = false;
  TnxSqlNumber FNewNumber;
};

class TnxSqlUpdateList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlUpdateList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  TnxSqlUpdateItem* Item(std::int32_t i) const { return static_cast<TnxSqlUpdateItem*>(GetItem(i)); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void CheckTypes(TnxSqlContext* Context, bool aNonStrict);
  bool RefersTo(const std::string& aTableName);
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName);
  bool Simplify(TnxSqlContext* Context);
  void Unbind();
  // Computes every new value first, then assigns them all, so that a SET that reads a column it
  // also changes sees the row as it was.
  void Update(TnxSqlContext* Context);
};

// ---- DELETE and UPDATE -----------------------------------------------------------------------------------

// What DELETE and UPDATE share: the target table reference, the WHERE condition and the row
// builder that collects the records to change.
class TnxSqlSearchedStatement : public TnxSqlColumnListOwner {
  KORVI_NX_CLASS(TnxSqlSearchedStatement, TnxSqlColumnListOwner)
public:
  using TnxSqlColumnListOwner::TnxSqlColumnListOwner;
  ~TnxSqlSearchedStatement() override;
  TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& ColumnName,
                               const std::string& SourceLoc, TnxSqlNode* BindingNode,
                               TnxSqlBindingStyle BindingStyle, bool& aIsOuterReference, bool MustSucceed) override;
  void Unbind() override;

  TnxSqlTableRef* TableRef() const { return FTableRef; }
  void SetTableRef(TnxSqlTableRef* v) { nxSqlAdopt(this, FTableRef, v); }
  TnxSqlCondExp* CondExpWhere() const { return FCondExpWhere; }
  void SetCondExpWhere(TnxSqlCondExp* v) { nxSqlAdopt(this, FCondExpWhere, v); }

  TnxSqlTableRef* FTableRef = nullptr;
  TnxSqlCondExp* FCondExpWhere = nullptr;
  bool Bound = false;
  bool Binding = false;

protected:
  // Opens the target table for writing (the frame of Bind of both statements).
  void BindTarget(TnxSqlContext* Context);
  // The identifiers of the records the WHERE condition selects, all collected before any change,
  // so that changing key fields cannot disturb the scan. In any order the statement may read the
  // table in the order its records are stored, a block at a time; with row triggers it keeps the
  // order of the table's index, the order in which the triggers have always seen the rows.
  TnxSqlRowNumbers CollectRows(TnxSqlContext* Context, std::int32_t& RecordsRead, bool aAnyOrder);
  std::unique_ptr<TnxSqlRowBuilder> RowBuilder;
  Ref<InxRequestCloseHandlerEvent> sdRequestClose;
  std::unique_ptr<TnxSqlTableProxy> FOwnTable;
};

class TnxSqlDELETE : public TnxSqlSearchedStatement {
  KORVI_NX_CLASS(TnxSqlDELETE, TnxSqlSearchedStatement)
public:
  using TnxSqlSearchedStatement::TnxSqlSearchedStatement;
  KORVI_NX_SQL_NODE_FORMS()
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
};

class TnxSqlUPDATE : public TnxSqlSearchedStatement {
  KORVI_NX_CLASS(TnxSqlUPDATE, TnxSqlSearchedStatement)
public:
  using TnxSqlSearchedStatement::TnxSqlSearchedStatement;
  ~TnxSqlUPDATE() override { delete FUpdateList; }
  KORVI_NX_SQL_NODE_FORMS()
  void Unbind() override;
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  TnxSqlUpdateList* UpdateList() const { return FUpdateList; }
  void SetUpdateList(TnxSqlUpdateList* v) { nxSqlAdopt(this, FUpdateList, v); }

  TnxSqlUpdateList* FUpdateList = nullptr;
  std::int32_t FRowsAffected = 0;
};

}  // namespace korvi
