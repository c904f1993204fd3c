#pragma once
// The state and small routines the generated builders share: the root block they build into,
// the text, place and number of the token just passed, names as written, the type of a column
// or CAST target, and the refusal of a part of the language whose statement nodes do not exist
// yet. The builders themselves are generated from engine/sqlparse/nxsqlGrammar.grm into a class
// derived from this one, so that they replay exactly the decisions the recogniser recorded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlparse/nxsqlParser.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlTableExpSubquery.h"
#include "engine/sqlstmt/nxsqlStatements.h"

namespace korvi {

// The owners the builders hand their nodes up with: a node belongs to the builder that made it
// until its parent takes it, so that a refusal halfway frees everything made so far.
using TExprPtr = std::unique_ptr<TnxSqlSimpleExpression>;
using TCondPtr = std::unique_ptr<TnxSqlCondExp>;
using TLitPtr = std::unique_ptr<TnxSqlLiteral>;
using TFuncPtr = std::unique_ptr<TnxSqlSimpleFunc>;
using TNodePtr = std::unique_ptr<TnxSqlNode>;
using TRootPtr = std::unique_ptr<TnxSqlRootNode>;
using TQueryPtr = std::unique_ptr<TnxSqlTableExp>;
using TRefPtr = std::unique_ptr<TnxSqlTableRef>;
using TJoinPtr = std::unique_ptr<TnxSqlJoinTableExp>;

// A data type as written (CAST targets; column definitions once their statements exist).
struct TnxSqlTypeSpec {
  TnxFieldType Type = nxtInt32;
  std::int32_t Size = 0;
  std::int32_t Decimals = 0;
  std::string CharacterSet;
  std::int32_t Codepage = 0;
  std::string Collation;
  std::int32_t Locale = 0;
  bool HasCompareFlags = false;
  bool IgnoreKanaType = false, IgnoreNonSpace = false, IgnoreSymbols = false, IgnoreWidth = false;
  bool UseStringSort = false;
  // AUTOINC's first value and step.
  std::int32_t IncStart = 1, IncStep = 1;
  // CHAR(n) or CHARACTER(n) without VARYING: a fixed-length text, which CAST pads with blanks.
  bool FixedLength = false;
};

class TnxSqlBuilderBase : public TnxSQLParser {
public:
  TnxSqlBuilderBase(TTokenList* aTokens, TnxSqlStartRule aStart) : TnxSQLParser(aTokens, aStart) {}

protected:
  // The number of the token just passed, and of any token.
  int PrevType() const { return FTypes[static_cast<std::size_t>(TokenPtr - 1)]; }
  int TypeAt(int aIndex) const { return FTypes[static_cast<std::size_t>(aIndex)]; }
  // The token just passed as UTF-8, as written (quotes included).
  std::string PrevText() const;
  // " at line %d, pos %d" of the token just passed.
  std::string PrevPos() const { return TokenRecordPosText(FTokens->TokenPtr(TokenPtr > 0 ? TokenPtr - 1 : 0)); }
  // The place of the token just passed as numbers; its text is PrevPos().
  TnxSqlPlace PrevPlace();
  // The name just passed: a quoted name loses its double quotes (FNameQuoted tells).
  std::string PrevName();
  // The quoted text just passed as UTF-8 between its first and last character (a string literal's
  // raw text: doubled quotes stay doubled).
  std::string PrevQuotedInner() const;
  // The quoted text just passed without its quotes, inner doubled quotes made single.
  std::string PrevStringValue() const;
  // The unsigned integer just passed, refused beyond aMax.
  std::int64_t PrevUnsigned(std::int64_t aMax);

  // Refuses a part of the language whose nodes do not exist yet, naming it and its place: the
  // token at aTokenIndex, by default the one about to be passed (where the part starts).
  [[noreturn]] void NotSupported(const std::string& aWhat, int aTokenIndex = -1) const;
  // A text the grammar lets through but the language forbids: a syntax error at the token.
  [[noreturn]] void SyntaxError(const std::string& aWhat, int aTokenIndex) const;
  // Refuses a statement kind at its first token.
  [[noreturn]] void StatementNotSupported(const std::string& aWhat) const;

  // A condition used where a value is expected: the bare value itself, else the condition as a
  // parenthesised factor.
  static TnxSqlSimpleExpression* ConditionAsValue(TnxSqlNode* aParent, std::unique_ptr<TnxSqlCondExp>& aCond);
  // The value of a TOP count or start written as a plain number.
  static bool LimitNumber(const TExprPtr& aExpr, std::int64_t& aValue);
  // The ORDER BY written after the last query of a set operation orders the combined rows.
  static void MoveTrailingOrder(TnxSqlTableExp* aQuery);
  // A parenthesised FROM item: a join alone stays a join (without an alias its tables keep their
  // names, with one it answers to the alias only); anything else is a derived table under the alias.
  static void AdoptParenthesized(TnxSqlTableRef* aRef, std::unique_ptr<TnxSqlTableExp>& aQuery, bool aHasAlias,
                                 const std::string& aAlias);
  // The column list of a FROM item or of a view, given to aOwner (which takes it).
  static void SetColumnListOf(TnxSqlNode* aOwner, TnxSqlNodeList* aList);
  // The field type of a type name token (the keyword just passed) with its length or precision.
  static void ApplyTypeKeyword(TnxSqlTypeSpec& aSpec, int aToken, bool aHasLength, std::int32_t aLength,
                               std::int32_t aScale);

  // Moves the rows of a just-built INSERT ... VALUES into the script's previous statement when that
  // inserts fixed rows into the same table with the same columns; aInsert is then emptied.
  void MergeInsert(TnxSqlNode* aParent, TRootPtr& aInsert);
  // The statement the VALUES rows of aInsert are made under: the insert before it when aInsert
  // will join it as far as can be told before the rows (MergeInsert checks again and moves the
  // rows to aInsert when it does not join), so that merged rows need no change of owner.
  TnxSqlRootNode* RowsOwnerFor(TnxSqlINSERT* aInsert);
  // The insert that "INSERT INTO [aDatabase.]aTable VALUES ..." joins as far as can be told before
  // its rows: the script's last statement when it inserts fixed rows into the same table without a
  // column list, for a statement of the script's outer block whose VALUES come right after the name
  // (TokenPtr). Nil otherwise: the statement is then made as any other.
  TnxSqlINSERT* InsertJoinTarget(TnxSqlNode* aParent, const std::string& aDatabase, const std::string& aTable);
  // The rows of aInto, which the joining statement's rows follow as a statement of their own.
  TnxSqlValueListList* StartJoinedRows(TnxSqlINSERT* aInto);
  // Ends a joining statement: its rows stay with aInto when they are all fixed and no parameter
  // came with them, as MergeInsert would merge them; else the statement is made after all and
  // takes its rows from aInto, into aResult.
  void EndJoinedRows(TnxSqlNode* aParent, TRootPtr& aResult, TnxSqlINSERT* aInto, const std::string& aDatabase,
                     const std::string& aTable);

  // RETURN of a query returns its rows: SELECT * FROM (the query), which the RETURN takes.
  static void ReturnRowsOf(TnxSqlRETURN* aReturn, TQueryPtr& aQuery);
  // TABLE(f(...)) written as a query: SELECT * FROM TABLE(f(...)) under the function's name.
  static void FunctionRows(TnxSqlNode* aParent, TRefPtr& aCall, TNodePtr& aResult);
  // A function that returns a table returns a parenthesised query as its rows, not as a value:
  // RETURN (SELECT ...) of its body, or of a statement of its block, becomes a RETURN of a query.
  static void TableFunctionReturns(TnxSqlCREATEFUNC* aFunction);

  // Table and index definitions (nxsqlBuildDdlTable.cpp). aAt is the token where the part starts.
  void SetElementColumn(TnxSqlTableElement* aElement, const std::string& aName);
  // The column's type; a collation, character set or compare flags of a column are refused at aAt.
  void ApplyElementType(TnxSqlTableElement* aElement, const TnxSqlTypeSpec& aSpec, int aAt) const;
  void ElementKey(TnxSqlTableElement* aElement, bool aPrimary, const std::string& aConstraintName, int aAt) const;
  void ElementCheck(TnxSqlTableElement* aElement, TCondPtr& aCheck, const std::string& aConstraintName, int aAt) const;
  static void AddConstraintColumn(TnxSqlTableConstraint* aKey, const std::string& aName);
  static void AddIndexElement(TnxSqlCREATEINDEX* aIndex, const std::string& aName, TnxSqlOrderItem* aOrder);
  static void SetAlteredColumn(TnxSqlALTERTABLE* aAlter, const std::string& aName);
  void ApplyAlterType(TnxSqlALTERTABLE* aAlter, const TnxSqlTypeSpec& aSpec, int aAt) const;
  // Foreign keys (nxsqlBuildForeignKey.cpp): a column's REFERENCES clause, a referenced column of
  // a table's FOREIGN KEY.
  static void ElementReference(TnxSqlTableElement* aElement, const std::string& aConstraintName,
                               const std::string& aTable, const std::string& aColumn, TnxSqlReferenceAction aUpdate,
                               TnxSqlReferenceAction aDelete);
  static void AddReferencedColumn(TnxSqlTableConstraint* aKey, const std::string& aName);
  // The new name of a RENAME clause just passed (its name, then IGNORE or RESTRICT).
  void TakeRename(TnxSqlALTERTABLE* aAlter);
  // Copies, temporary tables and aliases (nxsqlBuildDdlMore.cpp). aScope is the token of GLOBAL or
  // LOCAL before TEMPORARY (0 without): the name must carry the prefix of that kind of table.
  void CheckTemporaryTableName(int aScope, const std::string& aName, int aAt) const;
  // A LIKE clause of a table definition: its columns come before the element that follows it.
  // The compare flags a collation clause read, as a node under aParent.
  static TnxSqlCompareFlags* NewCompareFlags(TnxSqlNode* aParent, const TnxSqlTypeSpec& aSpec);
  // The collation of a grouping or ordering item as a collation clause read it.
  static TnxSqlItemCollation ItemCollation(const TnxSqlTypeSpec& aSpec, bool aPresent);
  static void AddLikeClause(TnxSqlCREATETABLE* aTable, const std::string& aFirst, const std::string& aSecond);

  TnxSqlBlock* FBlock = nullptr;
  // The VALUES item whose value is a lone literal of one token: set by the item just before its
  // value is built, taken by the literal, which goes straight to the item; the expression, term
  // and factor that would hold it are not made (the item would free them at once).
  TnxSqlValueItem* FLoneValue = nullptr;
  // Where the rows of the statement joining the insert before it begin in that insert's rows.
  std::int32_t FJoinStart = 0;
  // The insert InsertJoinTarget last found by its names, and those names (an insert's names do not
  // change once it is built; a statement that replaces it as the block's last is another node).
  const TnxSqlRootNode* FJoinedLast = nullptr;
  // The place PrevPlace counted to last: an offset in the text, its line, and where that line starts.
  std::size_t FPlaceAt = 0, FPlaceLineStart = 0;
  int FPlaceLine = 1;
  std::string FJoinedTable, FJoinedDatabase;
  // Whether the value at TokenPtr is one number or string token that the next token ends.
  bool LoneLiteralAhead() const {
    if (TokenPtr + 1 >= FTokenCount) return false;
    const int t = TypeAt(TokenPtr);
    if (t != tkUnsignedIntegerLiteral && t != tkFloatLiteral && t != tkCharacterStringLiteral) return false;
    const int next = TypeAt(TokenPtr + 1);
    return next == tkComma || next == tkRParen;
  }
  // Builds the lone literal ahead (LoneLiteralAhead) straight into aItem when the decisions
  // recorded for it are the ones the grammar takes for such a literal as a value expression (a
  // term of one factor of that literal), passing its token and codes; false, with nothing passed,
  // for any other decisions, and the value is built the general way. A script's VALUES rows are
  // mostly such literals, and the general way enters an expression, a term and a factor for each.
  bool TakeLoneLiteral(TnxSqlValueItem* aItem);
  // Whether the script's statement being built, and the last one added, carry switches (#B, #I, #S).
  bool FStatementSwitched = false;
  bool FLastSwitched = false;
  bool FNameQuoted = false;
  // The feature switches of the script's #F directives.
  std::map<std::string, bool, TnxSqlNameLess> FFeatures;
};

}  // namespace korvi

