#pragma once
// Query expressions: the SELECT (its FROM items, binding of column names, WHERE, grouping with
// aggregates and HAVING, DISTINCT, ORDER BY and TOP), the join table expression (inner, cross,
// left, right and full outer joins with ON, USING or NATURAL) and the table expression that runs
// a query as a statement and combines queries with UNION, EXCEPT and INTERSECT. Every query
// produces its result as a temporary table through the runtime's database proxy; the statement
// gets that table's cursor. The rows come from the row builder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlTableExpLists.h"
#include "engine/sqleval/nxsqlTableExpRowBuilder.h"
#include "engine/sqleval/nxsqlTableExpRows.h"

namespace korvi {

class TnxSqlSELECT;
class TnxSqlTableExp;
class TnxSqlJoinTableExp;
class TnxSqlAbstractFunc;
class TnxSqlJoinFilterScope;

// A column a FROM item offers: its qualifier (the alias, else the table name), its name and the
// field that holds it. A merged column is the single column USING or NATURAL makes of a pair;
// it answers unqualified names, while the pair stays reachable qualified.
struct TnxSqlSourceColumn {
  std::string Qualifier;
  std::string Name;
  TnxSqlFieldProxy* Field = nullptr;
  bool Merged = false;
  std::int32_t Item = -1;  // the FROM item's position (wildcard expansion)
  // Its place among the columns of a FROM item that is one table under one name, where two columns
  // may share a name (a join under an alias): "*" binds it by this place (-1 elsewhere).
  std::int32_t Position = -1;
};

// Something that yields rows: a query (SELECT, table expression) or a join.
class TnxSqlRowSource {
public:
  virtual ~TnxSqlRowSource() = default;
  // The result table; with aNeedData false only its shape is sure. The table keeps its identity
  // for the life of the binding: a later execution refills it.
  virtual TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, bool aNeedData) = 0;
};

// ---- FROM items ------------------------------------------------------------------------------------

enum TnxSqlJoinType : std::uint8_t { jtInner, jtCross, jtLeftOuter, jtRightOuter, jtFullOuter };

// One more level of views being opened on this thread, for as long as it lives; past the bound
// the opening is refused.
class TnxSqlViewNesting {
public:
  explicit TnxSqlViewNesting(const std::string& aName);
  ~TnxSqlViewNesting();
  TnxSqlViewNesting(const TnxSqlViewNesting&) = delete;
  TnxSqlViewNesting& operator=(const TnxSqlViewNesting&) = delete;
};

// One FROM item: a named table (with an optional alias), a derived table (a query with its alias),
// a join, or the rows of a table function (TABLE(f(...)) with its alias).
class TnxSqlTableRef final : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlTableRef, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlTableRef() override;

  // 2: the call of a table function follows the other fields; 3: then the column list.
  std::int32_t StreamVersion() override { return 3; }

  std::string FTableNameStr;
  std::string FAliasStr;
  std::string FDatabaseNameStr;
  // A table function's name ("" for the other items) and its argument expressions (owned).
  std::string FFuncNameStr;
  bool IsFunctionItem() const { return !FFuncNameStr.empty(); }
  void AddParm(TnxSqlSimpleExpression* aExpr);
  std::int32_t ParmCount() const { return static_cast<std::int32_t>(FParms.size()); }
  TnxSqlSimpleExpression* Parm(std::int32_t i) const { return FParms[static_cast<std::size_t>(i)]; }
  TnxSqlTableExp* TableExp() const { return FTableExp; }
  void SetTableExp(TnxSqlTableExp* v);
  TnxSqlJoinTableExp* JoinTableExp() const { return FJoinTableExp; }
  void SetJoinTableExp(TnxSqlJoinTableExp* v);
  // The names the item's columns are known by instead of their own (a list of TnxSqlInsertItem,
  // owned; nil without one): "(SELECT ...) AS d (x, y)".
  TnxSqlNodeList* ColumnList() const { return FColumnList; }
  void SetColumnList(TnxSqlNodeList* v);
  // The column list is a view's, being defined: a count that differs from the query's is refused
  // with the view's text (not stored with the node).
  bool ViewColumnList = false;

  // The name it is reached by: the alias, else the table name.
  std::string Qualifier() const { return FAliasStr.empty() ? FTableNameStr : FAliasStr; }
  // Opens the table or binds the query or join (the shape); its columns become known.
  void Open(TnxSqlContext* Context);
  // Fills derived tables and joins for the context (before the rows are read).
  void Prepare(TnxSqlContext* Context);
  void Close();
  bool IsOpen() const { return FOpenTable != nullptr; }
  // Open on a named table of a database (not a view, query, join or table function).
  bool IsNamedTable() const { return FTable && FOpenTable == FTable.get(); }
  TnxSqlTableProxy* ResultTable() const { return FOpenTable; }
  const std::vector<TnxSqlSourceColumn>& Columns() const { return FColumns; }
  // The field of the column at a place of Columns() (nil outside them).
  TnxSqlFieldProxy* ColumnAt(std::int32_t aPosition) const {
    return aPosition >= 0 && aPosition < static_cast<std::int32_t>(FColumns.size())
               ? FColumns[static_cast<std::size_t>(aPosition)].Field
               : nullptr;
  }
  // The columns "*" stands for (qualified as "T.*" when aQualifier is given; empty when the item
  // does not answer to it).
  std::vector<TnxSqlSourceColumn> StarColumns(const std::string& aQualifier) const;
  // The field of a column of this item, nil when it has none; an unqualified name found twice
  // raises the ambiguity error.
  TnxSqlFieldProxy* FindColumn(const std::string& aTableName, const std::string& aColumnName,
                               const std::string& aLocation) const;
  bool AnswersTo(const std::string& aTableName) const;
  // The arguments of a table function see the queries around its query, not the other FROM items.
  TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& ColumnName,
                               const std::string& SourceLoc, TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                               bool& aIsOuterReference, bool MustSucceed) override;

  KORVI_NX_SQL_NODE_FORMS()

private:
  void FreeParms();
  void OpenFunction(TnxSqlContext* Context);
  // The function's rows for the arguments' values now: kept while the arguments and the
  // statement step stay the same, read again otherwise.
  void RefreshFunction(TnxSqlContext* Context);
  std::unique_ptr<TnxSqlTableProxy> CallFunction(TnxSqlContext* Context, std::vector<TVariant>& aArgs, bool& aStable);
  std::vector<TnxSqlSimpleExpression*> FParms;
  std::unique_ptr<TnxSqlAbstractFunc> FFunc;     // the function as loaded for this binding
  std::unique_ptr<TnxSqlTableProxy> FFuncTable;  // its rows: the table the columns are bound to
  std::vector<TVariant> FFuncArgs;               // the argument values of those rows
  bool FFuncStable = false;                      // every argument keeps its value within a step
  bool FFuncFresh = false;                       // read while the query was bound, not yet used
  std::int32_t FFuncContextID = -1;
  std::int32_t FFuncGeneration = -1;
  TnxSqlTableExp* FTableExp = nullptr;
  TnxSqlJoinTableExp* FJoinTableExp = nullptr;
  std::unique_ptr<TnxSqlTableProxy> FTable;  // a named table opened here
  std::unique_ptr<TnxSqlTableExp> FViewExp;  // the query of a stored view of that name, read here
  TnxSqlTableProxy* FOpenTable = nullptr;    // the table its rows are read from
  std::vector<TnxSqlSourceColumn> FColumns;
  TnxSqlNodeList* FColumnList = nullptr;
  // The item is one table under one name: a join with an alias or a column list answers only
  // through them, its sides' names stay inside it.
  bool FFlat = false;
  void ApplyColumnList();
};

class TnxSqlTableRefList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlTableRefList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  // Items added belong to the list (their names bind through it).
  TnxSqlNode* Add(TnxSqlNode* Item) override {
    if (Item) Item->SetParent(this);
    return TnxSqlNodeList::Add(Item);
  }
  TnxSqlTableRef* Item(std::int32_t i) const { return static_cast<TnxSqlTableRef*>(GetItem(i)); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { nxSqlReadTypedList<TnxSqlTableRef>(Stream, this); }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
};

// ---- Join ------------------------------------------------------------------------------------------

class TnxSqlJoinTableExp : public TnxSqlNode, public TnxSqlRowSource {
  KORVI_NX_CLASS(TnxSqlJoinTableExp, TnxSqlNode)
public:
  explicit TnxSqlJoinTableExp(TnxSqlNode* AParent);
  ~TnxSqlJoinTableExp() override;

  TnxSqlTableRef* Left() const { return FLeft; }
  TnxSqlTableRef* Right() const { return FRight; }
  void SetLeft(TnxSqlTableRef* v);
  void SetRight(TnxSqlTableRef* v);
  TnxSqlCondExp* CondExp() const { return FCondExp; }
  void SetCondExp(TnxSqlCondExp* v);
  TnxSqlUsingList* UsingList() const { return FUsingList; }
  void SetUsingList(TnxSqlUsingList* v);

  TnxSqlJoinType FJoinType = jtInner;
  bool FNatural = false;

  // Opens both sides and makes the result's shape; the columns it offers.
  void Bind(TnxSqlContext* Context);
  void Unbind();
  const std::vector<TnxSqlSourceColumn>& Columns() const { return FColumns; }
  const std::vector<TnxSqlSourceColumn>& StarColumnList() const { return FStar; }
  TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, bool aNeedData) override;
  TnxSqlRowBuilder* RowBuilder() const { return FRowBuilder.get(); }
  bool UseIndexes = true;

  TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& ColumnName,
                               const std::string& SourceLoc, TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                               bool& aIsOuterReference, bool MustSucceed) override;
  KORVI_NX_SQL_NODE_FORMS()

  // The conditions of the WHERE of the query that reads this join (through the joins around it,
  // as far as each keeps the rows of the side this join is on) that read one side of this join
  // alone, and whose rows are the join's rows of the side: copies of them bound to the side's
  // columns, for the row builder to test before the side's rows join (a row they refuse would be
  // refused by the WHERE in every row it joins into). Sub-queries and conditions that read other
  // tables stay with the WHERE.
  void CollectGlobalFilters(TnxSqlContext* Context, std::vector<TnxSqlCondFactor*>& aLeft,
                            std::vector<TnxSqlCondFactor*>& aRight);
  // The side's field a field of the result copies (nil for a merged column no side gives alone).
  TnxSqlFieldProxy* SideFieldOf(TnxSqlFieldProxy* aResultField) const;
  // Whether the join's rows can be handed to the query that reads it as they are made (StreamRows)
  // instead of being written into its table: not where a BLOB column is copied, whose value is
  // written into the table's BLOB file as it is set.
  bool CanStream() const { return FBound && !FBlobs; }
  // Makes the join's rows one at a time in its table's record buffer (nothing written into the
  // table), calling aRow with each; aRow returns false to stop.
  void StreamRows(TnxSqlContext* Context, const std::function<bool()>& aRow);
  // The number of the join's rows, none of them made (what StreamRows would hand over): the
  // count of a query that reads nothing else of them.
  std::int64_t CountRows(TnxSqlContext* Context);
  bool KeepsLeftRows() const { return FJoinType == jtInner || FJoinType == jtCross || FJoinType == jtLeftOuter; }
  bool KeepsRightRows() const { return FJoinType == jtInner || FJoinType == jtCross || FJoinType == jtRightOuter; }

private:
  void Fill(TnxSqlContext* Context);
  // Plans the join over its prepared sides and runs it, each row made in the table's record buffer
  // before aRow is called with it.
  // With aCount the rows are only counted into it: none is made and aRow is not called.
  void RunJoin(TnxSqlContext* Context, const std::function<bool()>& aRow, std::int64_t* aCount = nullptr);
  TnxSqlTableRef* FLeft = nullptr;
  TnxSqlTableRef* FRight = nullptr;
  TnxSqlCondExp* FCondExp = nullptr;
  TnxSqlUsingList* FUsingList = nullptr;
  // USING and NATURAL: the pairs of fields (left, right) that must be equal.
  std::vector<std::pair<TnxSqlFieldProxy*, TnxSqlFieldProxy*>> FJoinColumns;
  // The condition the row builder tests: ON, or the equalities of the join columns.
  std::unique_ptr<TnxSqlCondExp> FJoinColumnCond;
  std::vector<TnxSqlSourceColumn> FColumns;
  std::vector<TnxSqlSourceColumn> FStar;
  std::unique_ptr<TnxSqlTableProxy> FResultTable;
  // Per field of the result, the side's field it copies.
  std::vector<TnxSqlFieldProxy*> FSideFields;
  std::unique_ptr<TnxSqlJoinFilterScope> FFilterScope;
  std::unique_ptr<TnxSqlRowBuilder> FRowBuilder;
  bool FBound = false;
  // A column of the result (or a side's column it copies) is a BLOB.
  bool FBlobs = false;
  std::int32_t FLastContextID = -1;
  std::int32_t FLastGeneration = -1;
};

// The plans the row builders of a query (its SELECTs and joins, sub-queries included) chose in
// their last run, one line per builder: each level's table and how it was read (PlanText).
std::vector<std::string> nxSqlQueryPlan(TnxSqlNode* aQuery);

// ---- SELECT ----------------------------------------------------------------------------------------

// A grouping of integer columns alone that runs as DISTINCT (TnxSqlSELECT::GroupsAreDistinctRows)
// is grouped while it has at most this many groups.
constexpr std::size_t nxSqlGroupsBeforeDistinct = 1024;

class TnxSqlSELECT : public TnxSqlColumnListOwner, public TnxSqlRowSource {
  KORVI_NX_CLASS(TnxSqlSELECT, TnxSqlColumnListOwner)
public:
  explicit TnxSqlSELECT(TnxSqlNode* AParent);
  ~TnxSqlSELECT() override;

  // 3: the target of SELECT INTO follows the clauses.
  std::int32_t StreamVersion() override { return 3; }
  bool IsSelectNode() override { return true; }

  TnxSqlSelectionList* SelectionList() const { return FSelectionList; }
  TnxSqlTableRefList* TableRefList() const { return FTableRefList; }
  TnxSqlCondExp* CondExpWhere() const { return FCondExpWhere; }
  TnxSqlCondExp* CondExpHaving() const { return FCondExpHaving; }
  TnxSqlGroupColumnList* GroupColumnList() const { return FGroupColumnList; }
  TnxSqlOrderList* OrderList() const { return FOrderList; }
  // The setters take ownership and free what was there.
  void SetSelectionList(TnxSqlSelectionList* v);
  void SetTableRefList(TnxSqlTableRefList* v);
  void SetCondExpWhere(TnxSqlCondExp* v);
  void SetCondExpHaving(TnxSqlCondExp* v);
  void SetGroupColumnList(TnxSqlGroupColumnList* v);
  void SetOrderList(TnxSqlOrderList* v);
  // Unlinks the ORDER BY without freeing it (the front end moves it to the set operation).
  TnxSqlOrderList* ReleaseOrderList();

  bool FDistinct = false;
  // SELECT INTO: the table the rows are copied into, and its database ("" for the statement's).
  std::string FTargetTableStr;
  std::string FTargetDatabaseStr;
  // TOP count and 1-based start as literals (-1: none), count as a percentage.
  std::int32_t FFixedLimitInt = -1;
  std::int32_t FFixedLimitStart = -1;
  bool FLimitPercent = false;
  // TOP count and start as expressions (a parameter), read at every execution; owned.
  TnxSqlSimpleExpression* LimitIntExp() const { return fLimitIntExp; }
  TnxSqlSimpleExpression* LimitStartExp() const { return fLimitStartExp; }
  void SetLimitIntExp(TnxSqlSimpleExpression* v);
  void SetLimitStartExp(TnxSqlSimpleExpression* v);

  bool HaveAggregates() const { return FHaveAggregates; }
  bool IsDependent() const { return FIsDependent; }
  bool IsBound() const { return Bound >= 0; }
  // Changes with every binding: what a caller found out about the bound query (its tables, fields
  // and index) holds while this stays the same.
  std::uint32_t BindStamp() const { return FBindStamp; }
  // The row builder of the last plain or grouped execution (nil before).
  TnxSqlRowBuilder* RowBuilder() const { return FRowBuilder.get(); }
  // Whether the last run made its ORDER BY's rows straight into its records (RunStraightSorted)
  // rather than as values.
  bool MadeSortedStraight() const { return FSortedStraight; }

  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, bool aNeedData) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  // The result rows (the visible columns), without a result table when none is made for the
  // context yet (a set operation reads its operands so).
  TnxSqlRows GetRows(TnxSqlContext* Context);
  // The rows of a plain query (no grouping, DISTINCT, ORDER BY or TOP) handed to aRow one at a
  // time as they are read (the visible columns first), without keeping them; aRow answers whether
  // to go on. False, with nothing read, when the query is not plain or its result is at hand.
  bool StreamRows(TnxSqlContext* Context, const std::function<bool(const TnxSqlRow&)>& aRow);
  // The same rows made straight into aTarget's records (its columns take the visible columns in
  // order, as a result table's do), each handed to aRecord in aTarget's record buffer as it is
  // read, without values in between; aRecord answers whether to go on. False, with nothing read,
  // where StreamRows would refuse or the rows cannot be made straight (a BLOB column).
  bool StreamRecords(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                     const std::function<bool(const std::uint8_t*)>& aRecord);
  // The same where aTarget has BLOB columns, each of which takes a stored BLOB column of a FROM
  // table of the same type (CarriesBlob): such a column is left null in the record, and its source
  // field is given in aBlobs (one entry per column of aTarget, nil for the others) for aRecord to
  // copy the BLOB from while the record is handed over (the source stands on the row then). The
  // BLOB numbers of the source are never written into aTarget's records. False, with nothing read,
  // where StreamRecords would refuse or a BLOB column takes any other value.
  bool StreamRecordsCarryingBlobs(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                                  const std::function<bool(const std::uint8_t*)>& aRecord,
                                  std::vector<TnxSqlFieldProxy*>& aBlobs);
  // The stored table whose records are this query's rows one for one, in the order they are
  // stored: one named table in FROM read whole (no WHERE, DISTINCT, grouping, order or limit), and
  // every result column one of its columns whose stored bytes the result column takes as they
  // stand (aFields, in the columns' order, each with its place in the table's record). The table
  // is left ready to be read in stored order (TnxSqlTableProxy::ReadStoredRun); null, with nothing
  // read, for any other query or a result at hand.
  TnxSqlTableProxy* StoredCopySource(TnxSqlContext* Context, std::vector<TnxSqlFieldProxy*>& aFields);
  // A set operation on records: whether this operand's rows can be made straight into aTarget's
  // records (the operation's result, of the coerced column types) with keys of bytes under
  // aCompare, of the kinds the operands before gave in aKinds (empty for the first; filled here).
  bool CanProduceKeyed(TnxSqlContext* Context, TnxSqlTableProxy* aTarget, const std::vector<TnxSqlColumnCompare>& aCompare,
                       std::vector<TnxSqlByteKeyKind>& aKinds);
  // Makes them (after CanProduceKeyed agreed): each row's key goes to aKeep, and only a row it
  // keeps has its record made in aTarget's buffer and handed to aRecord. The query's own result
  // stays as it was.
  void ProduceKeyed(TnxSqlContext* Context, TnxSqlTableProxy* aTarget, const std::vector<TnxSqlColumnCompare>& aCompare,
                    const std::vector<TnxSqlByteKeyKind>& aKinds, const std::function<bool(const std::string&)>& aKeep,
                    const std::function<void(const std::uint8_t*)>& aRecord);
  // A sub-query as a value: the first column of its only row (Null without rows); more than one
  // row is refused.
  TVariant GetScalarValue(TnxSqlContext* Context);
  // Whether the query gives a row (a run for it stops at the first row that answers it).
  bool Exists(TnxSqlContext* Context);
  // x IN (query) on the first column: true when a row equals the value, else unknown when the value
  // or a row is Null, else false.
  TnxSqlTriStateBool InResult(TnxSqlContext* Context, const TVariant& aValue);
  // x op ANY (query) and x op ALL (query) on the first column, in three-valued logic: ANY is true
  // when some row satisfies the comparison, ALL false when some row fails it; a Null (of the value
  // or of a row) that could decide otherwise makes the answer unknown, whatever the row order.
  TnxSqlTriStateBool Quantified(TnxSqlContext* Context, TnxSqlRelOp aOp, const TVariant& aValue, bool aAll);

  TnxSqlFieldProxy* BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& ColumnName,
                               const std::string& SourceLoc, TnxSqlNode* BindingNode, TnxSqlBindingStyle BindingStyle,
                               bool& aIsOuterReference, bool MustSucceed) override;
  // A name of the queries around this one only: found, this query becomes correlated.
  TnxSqlFieldProxy* BindOuterColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                                    const std::string& TableName, const std::string& ColumnName,
                                    const std::string& SourceLoc, TnxSqlNode* BindingNode, bool& aIsOuterReference,
                                    bool MustSucceed);
  TnxFieldType GetType(TnxSqlContext* Context) override;
  std::int32_t GetSize(TnxSqlContext* Context) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override;
  bool WhereIsValidFilterStatement() override;
  void BindWhere(TnxSqlContext* aContext) override;
  TnxSqlTriStateBool EvaluateWhere(TnxSqlContext* Context) override;
  TVariant EvaluateFirst(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;

  KORVI_NX_SQL_NODE_FORMS()

private:
  struct TOrderKey;
  void FreeClauses();
  void ExpandWildcards();
  void ExpandWildcardsFromWritten();
  void BuildResultShape(TnxSqlContext* Context);
  bool NeedsRun(TnxSqlContext* Context);
  // DISTINCT TOP n of integer columns of one table ordered by them, where an index begins with
  // those columns in that order (no WHERE): each distinct key is the first entry after the one
  // before, so the index is read one entry per key (a Null key reads on entry by entry). False,
  // with nothing read, for another query.
  bool ProduceDistinctKeys(TnxSqlContext* Context, std::int64_t aStopAfter, TnxSqlRows& aRows);
  // A correlated query's rows depend on its outer columns alone while the statement only reads
  // and the query calls nothing that answers differently at each call: the outer columns its run
  // may have read (every outer reference bound in it and in the queries inside it) are noted with
  // their values after each run (NoteOuterKey), and the rows are kept while those values stay the
  // same, so that a query correlated with the query two levels up runs once per row of that query,
  // not once per row of the query between. A column the run never bound did not take part in it:
  // with the same values read, the same run would not read it either.
  void NoteOuterKey(TnxSqlContext* Context);
  bool OuterKeyHolds(TnxSqlContext* Context);
  void Run(TnxSqlContext* Context);
  // A plain query (no grouping, ORDER BY or TOP; DISTINCT where every column has a key of bytes),
  // or TOP n of one table in the order of one of its indices, made straight into its result
  // table's records while the sources are read; false (nothing done) for any other query.
  // aFresh: the result table holds no rows yet.
  bool RunStraight(TnxSqlContext* Context, bool aFresh);
  // Whether the rows can be made straight into aTarget's records (its columns take the visible
  // columns in order): no grouping, ORDER BY, TOP, INTO or BLOB column.
  // aCarried: the BLOB columns of aTarget the caller copies itself (StreamRecordsCarryingBlobs).
  bool IsStraight(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                  const std::vector<TnxSqlFieldProxy*>* aCarried = nullptr);
  // The same for TOP n (no START, no PERCENT, no DISTINCT) with an ORDER BY of visible columns:
  // such rows are made straight when an index gives them in that order (ProduceStraight's aTop).
  bool IsStraightTop(TnxSqlContext* Context, TnxSqlTableProxy* aTarget);
  // Whether every FROM item is a stored table (or view) read by name.
  bool PlainSources() const;
  // The fields the visible columns read and the kinds of their keys of bytes under aCompare; false
  // when a column has none (or, with aKinds given, another kind).
  bool ByteKeyKinds(TnxSqlContext* Context, const std::vector<TnxSqlColumnCompare>& aCompare,
                    std::vector<TnxSqlFieldProxy*>& aFields, std::vector<TnxSqlByteKeyKind>& aKinds);
  // Reads the sources; for every row that aAccept (when given) takes, fills aTarget's record buffer
  // and hands it to aRecord. With aTop (above 0) only the first aTop rows of the ORDER BY are made,
  // read in that order through an index; false, before any row is made, when no index gives it.
  // aOrdered (without aTop): the rows are wanted in the ORDER BY's order, so a single table is read
  // through an index of that order where it has one (FRowBuilder's SortedState then says so).
  // aCarried: columns of aTarget left null (their BLOBs copied by the caller).
  bool ProduceStraight(TnxSqlContext* Context, TnxSqlTableProxy* aTarget, const std::function<bool()>& aAccept,
                       const std::function<void(const std::uint8_t*)>& aRecord, std::int64_t aTop = -1,
                       bool aOrdered = false, const std::vector<TnxSqlFieldProxy*>* aCarried = nullptr);
  // A query that RunStraight refuses only for its ORDER BY (no TOP, DISTINCT, grouping, NO NULLS or
  // NULLS ONLY): its records are made straight, each with the values of its sort keys alone, and
  // written in the keys' order (stably sorted, unless they came in that order); false (nothing done)
  // for any other query.
  bool RunStraightSorted(TnxSqlContext* Context, bool aFresh);
  TnxSqlRows ComputeRows(TnxSqlContext* Context);
  void NumberSystemRows(TnxSqlRows& aRows);
  // The first result column is SYSTEM_ROW#.
  bool NumbersSystemRows();
  // The refusals of a grouped query: a grouping column named twice, SUM, AVG, MED or STD of a
  // value that is no number, a result column neither grouped nor aggregated.
  void CheckGrouping(TnxSqlContext* Context);
  // Whether the groups are exactly the distinct rows of the result (GROUP BY of bare columns with
  // no collation or IGNORE CASE of their own, no aggregate, HAVING or ORDER BY of other
  // expressions, every result column a grouping column or a literal and every grouping column a
  // result column): such a query runs as DISTINCT (FGroupsAsDistinct).
  bool GroupsAreDistinctRows(TnxSqlContext* Context);
  void EffectiveLimits(TnxSqlContext* Context);
  void ResolveOrder(TnxSqlContext* Context, std::vector<TnxSqlSortKey>& aKeys);
  // Prepares the FROM items and makes FRowBuilder over their tables. A join that is the only FROM
  // item of a query that is not correlated hands its rows to the builder as it makes them (they
  // are read once, forwards) instead of writing them into its table first.
  void MakeRowBuilder(TnxSqlContext* Context);
  // A grouped query's HAVING conjuncts that read integer grouping columns alone hold for every row
  // of a group or for none: copies of them filter the rows FRowBuilder reads (FRowsOfHaving).
  void FilterRowsByHaving(TnxSqlContext* Context);
  // The join MakeRowBuilder would stream, where the query asks nothing of its rows but their
  // number: COUNT(*) alone, without WHERE, GROUP BY or a column anywhere else. Nil otherwise.
  TnxSqlJoinTableExp* CountedJoin(TnxSqlContext* Context);
  TnxSqlRows ProducePlain(TnxSqlContext* Context, std::int64_t aStopAfter);
  TnxSqlRows ProduceGrouped(TnxSqlContext* Context);
  void EvaluateOutputs(TnxSqlContext* Context, TnxSqlRow& aRow);
  // The result column's expression (visible columns, then the hidden ORDER BY ones).
  TnxSqlSimpleExpression* OutputExpr(std::size_t aColumn);
  // Per result column, the field a plain column reference reads (nil for other expressions): the
  // row loop reads those fields straight.
  std::vector<TnxSqlFieldProxy*> OutputFields(TnxSqlContext* Context);
  void EvaluateOutput(TnxSqlContext* Context, const std::vector<TnxSqlFieldProxy*>& aFields, std::size_t aColumn,
                      TVariant& aValue);
  void EvaluateOutputs(TnxSqlContext* Context, const std::vector<TnxSqlFieldProxy*>& aFields, TnxSqlRow& aRow);
  void ApplyTop(TnxSqlRows& aRows);
  // The base table's own cursor for a query that may hand it out for edits (nil, with the reason
  // in the statement log, when it may not).
  std::unique_ptr<TnxSqlTableProxy> TryLiveResult(TnxSqlContext* Context);
  // SELECT INTO: the result is copied into a new table (nxsqlTableExpInto.cpp).
  TnxErrorCode ExecuteInto(TnxSqlContext* Context, TnxAbstractCursor*& aCursor, std::int32_t& RecordsRead);
  // How the visible columns compare for DISTINCT.
  std::vector<TnxSqlColumnCompare> DistinctCompare();
  // The index that gives the rows in ORDER BY order (read backwards when aReversed), or "".
  // aFirstRows: only the first rows of the order are taken (TOP n), which is when reading a
  // descending key's nulls first and then the rest backwards beats sorting the whole table.
  std::string OrderIndex(TnxSqlContext* Context, bool aFirstRows, bool& aReversed, TnxSqlFieldProxy*& aNullsFirst);

  TnxSqlSelectionList* FSelectionList = nullptr;
  TnxSqlSelectionList* fOrigSelectionList = nullptr;
  TnxSqlTableRefList* FTableRefList = nullptr;
  TnxSqlCondExp* FCondExpWhere = nullptr;
  TnxSqlCondExp* FCondExpHaving = nullptr;
  TnxSqlGroupColumnList* FGroupColumnList = nullptr;
  TnxSqlOrderList* FOrderList = nullptr;
  TnxSqlSimpleExpression* fLimitIntExp = nullptr;
  TnxSqlSimpleExpression* fLimitStartExp = nullptr;
  // The TOP in effect for the running execution (-1: none).
  std::int32_t FLimitInt = -1;
  std::int32_t FLimitStart = -1;
  // ORDER BY columns that are not result columns: evaluated with the row, never written.
  std::vector<std::unique_ptr<TnxSqlSimpleExpression>> FHiddenOrder;
  std::vector<TnxSqlSortKey> FSortKeys;
  std::vector<TnxSqlAggregate*> FAggregates;
  std::unique_ptr<TnxSqlTableProxy> FResultTable;
  std::unique_ptr<TnxSqlRowBuilder> FRowBuilder;
  std::vector<std::unique_ptr<TnxSqlCondFactor>> FRowsOfHaving;
  bool FHaveAggregates = false;
  bool FGroupsAsDistinct = false;
  // Every grouping column of such a query is an integer column.
  bool FGroupsIntKeys = false;
  // The groups a grouped run may make (0: any); past them it stops with FGroupLimitPassed.
  std::size_t FGroupLimit = 0;
  bool FGroupLimitPassed = false;
  bool FIsDependent = false;
  bool HaveData = false;
  // The result table was just made and nothing wrote into it yet.
  bool FResultFresh = false;
  bool FSortedStraight = false;
  std::int32_t Bound = -1;
  std::uint32_t FBindStamp = 0;
  std::int32_t FLastContextID = -1;
  std::int32_t FLastGeneration = -1;
  std::int64_t FLastRecordsRead = -1;
  bool Binding = false;
  // Set while SELECT INTO runs its own query: elsewhere a query with INTO is refused.
  bool FIntoRunning = false;
  // x IN (query) of a query that is not correlated: its integer or text values hashed once per
  // result (Null kept apart), so that each outer row costs a look-up instead of a scan.
  // A run for EXISTS, and whether the rows held are only the first ones (another use runs again).
  // <, <=, > and >= with ANY or ALL over a query that is not correlated compare with the least or
  // the greatest value of its column, found once per result.
  struct TExtremes {
    bool Built = false, HasRows = false, HasNull = false, HasValue = false;
    TVariant Least, Greatest;
  };
  TExtremes FExtremes;
  bool FExistenceOnly = false;
  bool FPartialRows = false;
  std::unique_ptr<TnxSqlUniqueVariantList> FInHash;
  // The outer columns of the last run and their values (see NoteOuterKey); FOuterKeyValid is false
  // where the rows may not be kept.
  struct TOuterColumn {
    TnxSqlFieldProxy* Field = nullptr;
    TVariant Value;
  };
  std::vector<TOuterColumn> FOuterKey;
  // Every column of an enclosing query that a name in this query or a query inside it was bound to
  // (BindOuterColumn), with its table's monitor: a name keeps its binding across the query's own
  // bindings, so the list is never cleared, and a column whose table is gone is passed over.
  struct TOuterBinding {
    TnxSqlFieldProxy* Field = nullptr;
    Ref<InxLifetimeMonitorRef> Monitor;
  };
  std::vector<TOuterBinding> FOuterBindings;
  bool FOuterKeyValid = false;
  // How often the rows of the last run were taken again for other outer rows.
  std::int64_t FOuterKeyReuses = 0;
};

// ---- Table expression and set operations ---------------------------------------------------------

// A query as a statement or an operand: a first operand (a SELECT, a nested table expression or a
// join) followed by UNION, EXCEPT and INTERSECT terms, evaluated left to right (the tree gives
// INTERSECT its precedence by nesting), with an optional ORDER BY of the combined rows.
class TnxSqlTableExp : public TnxSqlColumnListOwner, public TnxSqlRowSource {
  KORVI_NX_CLASS(TnxSqlTableExp, TnxSqlColumnListOwner)
public:
  explicit TnxSqlTableExp(TnxSqlNode* AParent);
  ~TnxSqlTableExp() override;

  bool IsTableExpNode() override { return true; }

  struct TTerm {
    TnxSqlSetOperator Op = soUnion;
    bool All = false;
    TnxSqlNode* Operand = nullptr;  // owned
  };
  TnxSqlNode* Operand() const { return FOperand; }
  // A SELECT, a TnxSqlTableExp or a TnxSqlJoinTableExp; owned.
  void SetOperand(TnxSqlNode* v);
  void AddTerm(TnxSqlSetOperator aOp, bool aAll, TnxSqlNode* aOperand);
  std::int32_t TermCount() const { return static_cast<std::int32_t>(FTerms.size()); }
  const TTerm& Term(std::int32_t i) const { return FTerms[static_cast<std::size_t>(i)]; }
  TnxSqlOrderList* OrderList() const { return FOrderList; }
  void SetOrderList(TnxSqlOrderList* v);
  // Unlinks the ORDER BY without freeing it (the front end moves it to the enclosing set operation).
  TnxSqlOrderList* ReleaseOrderList();
  // Whether every term is an INTERSECT (a query of INTERSECT operands only).
  bool IsIntersection() const;
  // Whether the query is its first operand alone (no set operation, no ORDER BY of its own).
  bool IsSingleOperand() const { return FTerms.empty() && !FOrderList && FOperand; }
  // Unlinks the first operand without freeing it (a parenthesised join taken out as a join, a
  // sub-query's SELECT taken out of its query).
  TnxSqlNode* ReleaseOperand();

  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  void Unbind() override;
  TnxSqlTableProxy* GetResultTable(TnxSqlContext* Context, bool aNeedData) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  KORVI_NX_SQL_NODE_FORMS()

private:
  void Clear();
  TnxSqlRowSource* SourceOf(TnxSqlNode* aOperand) const;
  // The set operations on the operands' records, compared by keys of bytes: false (nothing done)
  // unless every operand is a plain SELECT whose columns all have such keys of one kind.
  bool CombineRecords(TnxSqlContext* Context, const std::vector<TnxSqlColumnCompare>& aCompare);
  TnxSqlNode* FOperand = nullptr;
  std::vector<TTerm> FTerms;
  TnxSqlOrderList* FOrderList = nullptr;
  std::unique_ptr<TnxSqlTableProxy> FResultTable;
  bool FBound = false;
  std::int32_t FLastContextID = -1;
  std::int32_t FLastGeneration = -1;
  std::int64_t FLastRecordsRead = -1;
};

// Whether a FROM item of the node or of a query inside it reads the rows of a table function.
bool nxSqlReadsTableFunction(TnxSqlNode* aNode);
// Whether a FROM item of the node or of a query inside it names a temporary table ("#name" or
// "##name") that the database does not hold (yet).
bool nxSqlReadsTemporaryTableNotMade(TnxSqlNode* aNode);

// Whether a BLOB column's stored bytes are a BLOB of the target column as they stand: the same
// BLOB type, binary, or a narrow memo in Windows-1250 on both sides (whose value read and written
// again gives the same bytes); a calculated target takes none.
bool nxSqlSameBlobForm(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget);

// Registers every node class of the query expressions with the stored-routine stream (with the
// value and condition expressions).
void nxSqlRegisterTableExpNodes();

}  // namespace korvi
