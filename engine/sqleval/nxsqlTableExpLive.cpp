// The columns of a live result with a select list: plain columns of the table travel by name, other
// expressions are computed over the table's record by a column calculator of their text.

#include <algorithm>
#include <cctype>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqleval/nxsqlTableExpLists.h"

namespace korvi {

std::string nxSqlLiveColumns(TnxSqlContext* Context, TnxSqlSelectionList* aWritten, TnxSqlSelectionList* aBound,
                             TnxSqlTableProxy* aTable, std::vector<TnxSqlLiveColumn>& aColumns) {
  aColumns.clear();
  std::string star;
  for (std::int32_t i = 0; i < aWritten->Count(); ++i)
    if (aWritten->Selection(i)->IsWildcard(star))
      return "A Column requested (*) is not all simple source columns";
  if (!aBound || aBound->Count() != aWritten->Count()) return "A Column requested is not all simple source columns";
  TnxFieldsDescriptor* fields = aTable->FieldsDescriptor();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < aBound->Count(); ++i) {
    TnxSqlSelection* sel = aBound->Selection(i);
    TnxSqlSimpleExpression* e = sel->SimpleExpression();
    if (!e) return "A Column requested is not all simple source columns";
    const std::string text = e->ToString();
    const std::string as = sel->ColumnNameStr();
    TnxSqlLiveColumn c;
    std::string table, column;
    const std::int32_t field = e->IsColumn(table, column) ? fields->GetFieldFromName(column) : -1;
    if (field >= 0 && (as.empty() || nxSqlSameText(as, column))) {
      // A column of the table under its own name: edits of it go to the table.
      c.Name = fields->FieldDescriptor(field)->Name();
    } else {
      std::string upper = text;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
      if (upper.find("SELECT") != std::string::npos) return "Query has sub query";
      c.Type = e->GetType(Context);
      if (nxIsBlobFieldType(c.Type)) return "Column expression \"" + text + "\" is a BLOB expression";
      c.Size = e->GetSize(Context);
      c.Decimals = e->GetDecimals(Context);
      try {
        // No database: the calculator lives with the cursor, which may outlive the statement.
        c.Calculator = std::make_unique<TnxSqlColumnCalculator>(fields, nullptr, text);
      } catch (const Exception&) {
        return "A Column requested (" + text + ") is not all simple source columns";
      }
      c.Name = as.empty() ? e->GetTitle(false) : as;
    }
    // The layout is found by name: two columns of one name would be one field.
    const std::string key = c.Calculator ? nxSqlMakeIdentifier(c.Name) : c.Name;
    for (const std::string& n : names)
      if (nxSqlSameText(n, key)) return "Column name \"" + key + "\" is requested twice";
    names.push_back(key);
    aColumns.push_back(std::move(c));
  }
  return std::string();
}

std::string nxSqlLiveOrderIndex(TnxSqlOrderList* aOrder, TnxSqlSelectionList* aBound, TnxSqlTableProxy* aTable) {
  const std::int32_t items = aOrder->Count();
  // An item names a result column first: one that a select item's AS name gives to anything but
  // the table's column of that name is not the table's order.
  for (std::int32_t i = 0; aBound && i < items; ++i) {
    TnxSqlOrderItem* item = aOrder->Item(i);
    if (!item->Column()) continue;
    for (std::int32_t k = 0; k < aBound->Count(); ++k) {
      TnxSqlSelection* sel = aBound->Selection(k);
      if (!nxSqlSameText(sel->ColumnNameStr(), item->Column()->FFieldName)) continue;
      std::string table, column;
      if (!sel->SimpleExpression() || !sel->SimpleExpression()->IsColumn(table, column) ||
          !nxSqlSameText(column, item->Column()->FFieldName))
        return std::string();
    }
  }
  for (std::int32_t x = 0; x < aTable->GetIndexCount(); ++x) {
    const std::string name = aTable->IndexName(x);
    TnxIndexDups dups;
    std::string constraint;
    std::vector<TnxSqlIndexSegmentInfo> segments;
    std::int32_t count = 0;
    bool filtered = false;
    aTable->GetIndexProperties(name, dups, constraint, segments, count, filtered);
    if (filtered || static_cast<std::int32_t>(segments.size()) < items) continue;
    bool matches = true;
    for (std::int32_t i = 0; matches && i < items; ++i) {
      TnxSqlOrderItem* item = aOrder->Item(i);
      const TnxSqlIndexSegmentInfo& seg = segments[static_cast<std::size_t>(i)];
      // A positional item never matches; a column matches the segment over the field of its name
      // read the same way: direction, case, locale (an item names none) and place of Nulls.
      matches = item->FIndex == 0 && item->Column() && seg.FieldNo >= 0 &&
                seg.FieldNo < aTable->FieldsDescriptor()->FieldCount() &&
                nxSqlSameText(item->Column()->FFieldName, aTable->FieldsDescriptor()->FieldDescriptor(seg.FieldNo)->Name()) &&
                item->FDescending == !seg.Ascending && item->FIgnoreCase == seg.IgnoreCase && !seg.siLocale &&
                !item->FCollation.Given &&
                item->FNullBehaviour == seg.NullBehaviour;
    }
    if (matches) return name;
  }
  return std::string();
}

}  // namespace korvi
