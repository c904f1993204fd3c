#pragma once
// The column calculator: one SQL expression evaluated over raw records of a cursor, for the
// computed columns of a live result set. The expression's text is read as the condition of
// "SELECT * FROM x WHERE <text>;" and taken only when that statement is exactly one plain SELECT
// with that WHERE: a text that closes the statement, adds a clause or a set operation, or starts
// another statement is refused, so that text from outside can never steer anything but one value.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlLiveMapping.h"

namespace korvi {

// The WHERE of the one plain "SELECT * FROM x WHERE ..." the block holds; anything else raises
// EnxInternalSQLException naming what was found instead.
TnxSqlCondExp* nxSqlSingleWhereOf(TnxSqlBlock* aBlock);

class TnxSqlColumnCalculator : public InxSqlColumnCalculator {
public:
  // aFields: the layout of the records GetValue receives (not owned, outlives the calculator);
  // aDatabase: the database sub-queries of the expression read (may be nil). Compiles the text
  // through the installed compiler and resolves its column names against aFields; a syntax
  // error, a refused shape or an unknown column raises EnxInternalSQLException.
  TnxSqlColumnCalculator(TnxFieldsDescriptor* aFields, TnxSqlDatabaseProxy* aDatabase, const std::string& aSqlText);
  ~TnxSqlColumnCalculator() override;
  TnxSqlColumnCalculator(const TnxSqlColumnCalculator&) = delete;
  TnxSqlColumnCalculator& operator=(const TnxSqlColumnCalculator&) = delete;

  TVariant GetValue(const std::uint8_t* aRecord) override;
  // The expression as a condition over the record: true only when it is true (not unknown).
  bool IsTrue(const std::uint8_t* aRecord);
  // The type of the value, known once the names are resolved.
  TnxFieldType ValueType() const { return FType; }
  TnxSqlCondExp* Expression() const { return FWhere; }

private:
  TnxFieldsDescriptor* FFields;
  std::unique_ptr<TnxSqlBlock> FRoot;
  TnxSqlCondExp* FWhere = nullptr;
  std::unique_ptr<TnxSqlContext> FContext;
  const std::uint8_t* FRecord = nullptr;
  TnxFieldType FType = nxtBoolean;
};

// The columns of a live result over aTable for a select list as written (aWritten) and bound
// (aBound): a column of the table under its own name is mapped by name, another expression is
// computed from its text. "" when every column can be served, else why not.
std::string nxSqlLiveColumns(TnxSqlContext* Context, TnxSqlSelectionList* aWritten, TnxSqlSelectionList* aBound,
                             TnxSqlTableProxy* aTable, std::vector<TnxSqlLiveColumn>& aColumns);
// The first index of aTable that reads its rows in the order aOrder asks for (its leading key
// fields are the items' columns in order, read the same way); "" when none does, or when an item
// names a result column of the bound list aBound that is not the table's column of that name.
std::string nxSqlLiveOrderIndex(TnxSqlOrderList* aOrder, TnxSqlSelectionList* aBound, TnxSqlTableProxy* aTable);

}  // namespace korvi
