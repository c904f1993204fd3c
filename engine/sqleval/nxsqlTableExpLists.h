#pragma once
// The lists a query is written with: the select list (output expressions with their AS names,
// which name the output columns uniquely), the ORDER BY items (a column, possibly qualified, or a
// 1-based position, with direction and null placement), the GROUP BY columns and the USING
// column list of a join.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlCondExp.h"

namespace korvi {

// ---- Collation of an item ------------------------------------------------------------------------

// The collation written after a grouping or ordering item ("COLLATE 'Czech' IGNORE NONSPACE",
// "LOCALE 1029"): the item's texts compare, group and sort by it instead of by their column's own.
struct TnxSqlItemCollation {
  bool Given = false;
  std::int32_t Locale = 0;    // LOCALE n (0: by the name)
  std::string CollationName;  // COLLATE 'name'
  std::uint32_t Flags = 0;    // the locale descriptor's compare flags (IGNORE NONSPACE ...)
  bool operator==(const TnxSqlItemCollation& o) const {
    return Given == o.Given && Locale == o.Locale && CollationName == o.CollationName && Flags == o.Flags;
  }
  // " COLLATE 'name' IGNORE ..." as the grammar reads it ("" without a collation).
  std::string ToString() const;
  void Save(TnxSqlPSMWriter& Stream) const;
  void Load(TnxSqlPSMReader& Stream);
  // The locale descriptor of the collation (nil without one); an unknown name or locale is refused.
  std::unique_ptr<TnxLocaleDescriptor> Descriptor() const;
  // A comparison's locale id and flags become the collation's (unchanged without one).
  void ApplyTo(std::uint32_t& aLocale, std::uint32_t& aFlags) const;
  // The collation an item was given in its COLLATE or LOCALE clause, as the parser read it.
  static TnxSqlItemCollation Of(bool aGiven, std::int32_t aLocale, const std::string& aName, std::uint32_t aFlags);
};

// ---- Select list -----------------------------------------------------------------------------------

class TnxSqlSelection : public TnxSqlColumnDefiner {
  KORVI_NX_CLASS(TnxSqlSelection, TnxSqlColumnDefiner)
public:
  using TnxSqlColumnDefiner::TnxSqlColumnDefiner;
  ~TnxSqlSelection() override;

  TnxSqlSimpleExpression* SimpleExpression() const { return FSimpleExpression; }
  // Takes ownership (the previous expression is freed).
  void SetSimpleExpression(TnxSqlSimpleExpression* v);
  TnxSqlColumn* Column() const { return FColumn; }
  void SetColumn(TnxSqlColumn* v);
  // The AS name ("" when none).
  std::string ColumnNameStr() const { return FColumn ? FColumn->ColumnName() : std::string(); }
  void SetColumnNameStr(const std::string& aName);
  // The item is the bare star of "SELECT *" or "SELECT T.*" (a column without field name).
  bool IsWildcard(std::string& aTableName);

  void AddColumnDef(TnxSqlColumnListOwner* Target) override;
  TnxFieldType GetType(TnxSqlContext* Context) override { return FSimpleExpression->GetType(Context); }
  KORVI_NX_SQL_NODE_FORMS()

  bool NotQualifiable = false;

private:
  TnxSqlColumn* FColumn = nullptr;
  TnxSqlSimpleExpression* FSimpleExpression = nullptr;
};

// Reads the items of a list that holds nodes of one class only: an item of another class is
// refused, since the list's readers take every item for one of T.
template <class T>
void nxSqlReadTypedList(TnxSqlPSMReader& Stream, TnxSqlNodeList* aList) {
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) aList->Add(nxSqlReadNodeOf<T>(Stream, aList));
}

class TnxSqlSelectionList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlSelectionList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  // Items added belong to the list (their names bind through it).
  TnxSqlNode* Add(TnxSqlNode* Item) override {
    if (Item) Item->SetParent(this);
    return TnxSqlNodeList::Add(Item);
  }
  TnxSqlSelection* Selection(std::int32_t i) const { return static_cast<TnxSqlSelection*>(GetItem(i)); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { nxSqlReadTypedList<TnxSqlSelection>(Stream, this); }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  // Appends the star item (a column reference without table or field name).
  void AddSelectAll();
};

// aName, or aName cut and followed by "_2", "_3" ... until the list has no such column.
std::string nxSqlUniqueColumnName(const TnxColumnList& aList, const std::string& aName);

// ---- ORDER BY --------------------------------------------------------------------------------------

class TnxSqlOrderColumn : public TnxSqlBaseColumn {
  KORVI_NX_CLASS(TnxSqlOrderColumn, TnxSqlBaseColumn)
public:
  using TnxSqlBaseColumn::TnxSqlBaseColumn;
  std::string QualifiedName() const;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override {
    return " " + (FTableName.empty() ? "" : nxSqlQuotedName(FTableName) + ".") + nxSqlQuotedName(FFieldName);
  }
};

class TnxSqlOrderItem : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlOrderItem, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  ~TnxSqlOrderItem() override;
  TnxSqlOrderColumn* Column() const { return FColumn; }
  // Takes ownership.
  void SetColumn(TnxSqlOrderColumn* v);

  KORVI_NX_SQL_NODE_FORMS()

  // 2: the item's collation follows.
  std::int32_t StreamVersion() override { return 2; }

  std::int32_t FIndex = 0;  // 1-based result column for a positional item; 0 for a column item
  TnxSqlItemCollation FCollation;
  bool FDescending = false;
  bool FIgnoreCase = false;
  TnxNullBehaviour FNullBehaviour = nbTop;
  std::string FLocation;

private:
  TnxSqlOrderColumn* FColumn = nullptr;
};

class TnxSqlOrderList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlOrderList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  // Items added belong to the list (their names bind through it).
  TnxSqlNode* Add(TnxSqlNode* Item) override {
    if (Item) Item->SetParent(this);
    return TnxSqlNodeList::Add(Item);
  }
  TnxSqlOrderItem* Item(std::int32_t i) const { return static_cast<TnxSqlOrderItem*>(GetItem(i)); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { nxSqlReadTypedList<TnxSqlOrderItem>(Stream, this); }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  // " ORDER BY a, b DESC": the clause as a query prints it.
  std::string OrderByText() const;
};

// ---- GROUP BY --------------------------------------------------------------------------------------

// The grouping columns, each an expression (a column reference as the parser writes it).
class TnxSqlGroupColumnList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlGroupColumnList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  // Items added belong to the list (their names bind through it).
  TnxSqlNode* Add(TnxSqlNode* Item) override {
    if (Item) Item->SetParent(this);
    return TnxSqlNodeList::Add(Item);
  }
  TnxSqlSimpleExpression* Column(std::int32_t i) const { return static_cast<TnxSqlSimpleExpression*>(GetItem(i)); }
  // 2: the columns' collations and IGNORE CASE follow the columns.
  std::int32_t StreamVersion() override { return 2; }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  // Adds a column with the collation written after it and whether it groups ignoring case.
  void AddColumn(TnxSqlSimpleExpression* aColumn, const TnxSqlItemCollation& aCollation, bool aIgnoreCase);
  const TnxSqlItemCollation& Collation(std::int32_t i) const;
  bool IgnoreCase(std::int32_t i) const;
  // " a COLLATE 'x' IGNORE CASE" of column i as the clause prints it.
  std::string ColumnText(std::int32_t i);

  // Whether a column of that name (any qualifier) is a grouping column.
  bool Contains(const std::string& aColumnName);
private:
  // Per column, in the columns' order (shorter when columns were added without: none then).
  std::vector<TnxSqlItemCollation> FCollations;
  std::vector<bool> FIgnoreCase;
};

// ---- USING -----------------------------------------------------------------------------------------

class TnxSqlUsingList : public TnxSqlNodeList {
  KORVI_NX_CLASS(TnxSqlUsingList, TnxSqlNodeList)
public:
  using TnxSqlNodeList::TnxSqlNodeList;
  // Items added belong to the list (their names bind through it).
  TnxSqlNode* Add(TnxSqlNode* Item) override {
    if (Item) Item->SetParent(this);
    return TnxSqlNodeList::Add(Item);
  }
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  void AddName(const std::string& aName);
  std::string Name(std::int32_t i) const { return static_cast<TnxSqlColumn*>(GetItem(i))->ColumnName(); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { nxSqlReadTypedList<TnxSqlColumn>(Stream, this); }
  std::string ToString() override;
};

// Stored-form helpers of the optional child nodes.
template <class T>
T* nxSqlReadOptNodeOf(TnxSqlPSMReader& Stream, TnxSqlNode* AOwner) {
  if (!Stream.ReadBool()) return nullptr;
  return nxSqlReadNodeOf<T>(Stream, AOwner);
}
inline void nxSqlWriteOptNode(TnxSqlPSMWriter& Stream, TnxSqlNode* aNode) {
  Stream.WriteBool(aNode != nullptr);
  if (aNode) Stream.WriteNode(aNode);
}

}  // namespace korvi
