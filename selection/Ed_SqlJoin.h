#pragma once
// TfrmSqlJoin ("Propojení tabulek"): the condition after ON with which the SQL wizard joins a
// table to the tables already in its query. Each field of the joined table is either linked to a
// field of an earlier table or compared with a constant the user picks or types. Constants enter
// the condition only as literals of the field's type: texts quoted with their apostrophes doubled
// and their LIKE wildcards escaped, numbers, dates and times only when they parse as such.

#include <optional>
#include <string>
#include <vector>

#include "base/T_JIV.h"
#include "ui/T_xForm.h"

class QTreeWidget;
class QComboBox;

namespace korvi {

struct TSqlJoinTable {
  std::string DatabaseName, TableName, Password, Prefix;
};
using TSqlJoinTables = std::vector<TSqlJoinTable>;

struct TSqlJoinField {
  std::string DatabaseName, TableName, Prefix, FieldName, FieldCaption;
};
using TSqlJoinFields = std::vector<TSqlJoinField>;

// One field of the joined table as the editor holds it.
struct TSqlJoinRow {
  std::string FieldName;
  TjivFieldType DataType = jivUnknown;
  int LinkIndex = -1;                 // into the link fields; -1 for none
  std::optional<std::string> Value;   // the constant; none for no value
  std::string Caption;
};

// The fields of the tables already in the query, in table and field order (tables that do not
// open give nothing).
TSqlJoinFields SqlJoinLinkFields(const TSqlJoinTables& Tables);
// The rows of the joined table (none when it does not open).
std::vector<TSqlJoinRow> SqlJoinRows(const TSqlJoinTable& Table);

// A constant of a field's type as an SQL literal; false, with the reason in Error, when the text
// is no value of that type. Types that take no constant give an empty literal and true.
bool SqlJoinLiteral(TjivFieldType DataType, const std::string& Value, std::string& Literal, std::string& Error);

// The condition of the rows, "(T1."A" = T2."B") AND ..."; false with the reason in Error when a
// constant does not fit its field, or when no row gives a condition ("Nastavte prosím propojení
// tabulek.").
bool SqlJoinCondition(const TSqlJoinTable& Join, const TSqlJoinFields& Links, const std::vector<TSqlJoinRow>& Rows,
                      std::string& Condition, std::string& Error);

// The editor's items for a row: the linkable fields ("Tabulka.Popis"), then the values of the
// field when the joined table has at most 20 of them.
struct TSqlJoinItem {
  std::string Text;
  int LinkIndex = -1;
};
std::vector<TSqlJoinItem> SqlJoinItems(const TSqlJoinTable& Join, const TSqlJoinFields& Links,
                                       const std::string& FieldName);

class TfrmSqlJoin : public TxForm {
  Q_OBJECT
public:
  TfrmSqlJoin(QWidget* Owner, TSqlJoinTable JoinTable, TSqlJoinTables LinkTables);

  // The condition when the user confirmed, else empty.
  static std::string Execute(const TSqlJoinTable& JoinTable, const TSqlJoinTables& LinkTables);

  QTreeWidget* Tree() const { return FTree; }
  QComboBox* Editor(int Row) const;
  const std::vector<TSqlJoinRow>& Rows() const { return FRows; }
  const std::string& SqlJoin() const { return FSqlJoin; }
  // Takes the combo box's choice or text into its row.
  void AcceptEditor(int Row);
  void OkClick();

private:
  void FormShow();
  TSqlJoinTable FJoinTable;
  TSqlJoinTables FLinkTables;
  TSqlJoinFields FLinkFields;
  std::vector<TSqlJoinRow> FRows;
  std::string FSqlJoin;
  QTreeWidget* FTree = nullptr;
};

}  // namespace korvi
