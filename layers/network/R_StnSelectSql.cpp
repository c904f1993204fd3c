#include "layers/network/R_StnSelectSql.h"

#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"

namespace korvi {
namespace {

std::string SqlName(const std::string& Name) { return "\"" + Name + "\""; }
std::string SqlNum(std::int32_t Value) { return std::to_string(Value); }

std::string WithFilter(std::string Sql, const std::string& Filter) {
  if (!Filter.empty()) Sql += " WHERE " + Filter;
  return Sql;
}

// "INSERT INTO sel SELECT a.* FROM table as a": the head of every addition, whose condition ends
// with the test that keeps the selected records out. The test asks the selection for the record's
// key (a look-up per record) instead of joining the selection: a join is made whole, every
// record of the table with the selection's columns beside it, before the condition reads it.
std::string LapHead(const std::string& Select, const std::string& Laps) {
  return "INSERT INTO " + SqlName(Select) + " SELECT Streetlap.* FROM " + SqlName(Laps) + " as Streetlap";
}
std::string LapNotSelected(const std::string& Select) {
  return "(NOT EXISTS (SELECT * FROM " + SqlName(Select) +
         " as sel WHERE (sel.Crossing1=Streetlap.Crossing1)and(sel.Crossing2=Streetlap.Crossing2)))";
}

std::string StreetHead(const std::string& Select, const std::string& Streets) {
  return "INSERT INTO " + SqlName(Select) + " SELECT street.* FROM " + SqlName(Streets) + " as street";
}
std::string StreetNotSelected(const std::string& Select) {
  return "(NOT EXISTS (SELECT * FROM " + SqlName(Select) + " as sel WHERE (sel.StreetNumber=street.StreetNumber)))";
}

std::string CrossingHead(const std::string& Select, const std::string& Crossings) {
  return "INSERT INTO " + SqlName(Select) + " SELECT crossing.* FROM " + SqlName(Crossings) + " as crossing";
}
std::string CrossingNotSelected(const std::string& Select) {
  return "(NOT EXISTS (SELECT * FROM " + SqlName(Select) + " as sel WHERE (sel.CrossingNumber=crossing.CrossingNumber)))";
}

}  // namespace

std::string StnStoredFieldList(const TjivFields& Fields, const std::string& Alias) {
  std::string list;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    if (!list.empty()) list += ", ";
    list += Alias + "." + f.Name;
  }
  return list;
}

std::string StnDeleteSelectedSql(const std::string& Select, const std::string& Filter) {
  return WithFilter("DELETE FROM " + SqlName(Select), Filter);
}

std::string StnInsertAllSql(const std::string& Select, const std::string& Table, const std::string& Filter) {
  return WithFilter("INSERT INTO " + SqlName(Select) + " SELECT * FROM " + SqlName(Table), Filter);
}

std::string LapCheckOnSql(const std::string& Select, const std::string& Laps, std::int32_t Crossing1,
                          std::int32_t Crossing2) {
  return "INSERT INTO " + SqlName(Select) + " SELECT * FROM " + SqlName(Laps) + " WHERE (Crossing1=" + SqlNum(Crossing1) +
         ")and(Crossing2=" + SqlNum(Crossing2) + ");";
}

std::string LapCheckOffSql(const std::string& Select, std::int32_t Crossing1, std::int32_t Crossing2) {
  return "DELETE FROM " + SqlName(Select) + " WHERE (Crossing1=" + SqlNum(Crossing1) + ")and(Crossing2=" + SqlNum(Crossing2) + ");";
}

std::string LapsByAreaSql(const std::string& Select, const std::string& Laps, bool Dst, std::int32_t Number) {
  return LapHead(Select, Laps) + " WHERE (Streetlap." + (Dst ? "District" : "Cadaster") + "=" + SqlNum(Number) + ")AND" +
         LapNotSelected(Select);
}

std::string LapsByStreetsSql(const std::string& Select, const std::string& Laps, const std::string& Streets) {
  return LapHead(Select, Laps) + " WHERE (Streetlap.StreetNumber IN (SELECT StreetNumber FROM " + SqlName(Streets) + "))AND" +
         LapNotSelected(Select);
}

std::string LapsOfStreetSql(const std::string& Select, const std::string& Laps, std::int32_t StreetNumber) {
  return LapHead(Select, Laps) + " WHERE (Streetlap.StreetNumber=" + SqlNum(StreetNumber) + ")AND" + LapNotSelected(Select);
}

std::string LapsByCrossingsSql(const std::string& Select, const std::string& Laps, const std::string& Crossings) {
  const std::string selected = " IN (SELECT CrossingNumber FROM " + SqlName(Crossings) + "))";
  return LapHead(Select, Laps) + " WHERE ((Streetlap.Crossing1" + selected + "OR(Streetlap.Crossing2" + selected + ")AND" +
         LapNotSelected(Select);
}

std::string LapsOfCrossingSql(const std::string& Select, const std::string& Laps, std::int32_t CrossingNumber) {
  return LapHead(Select, Laps) + " WHERE ((Streetlap.Crossing1=" + SqlNum(CrossingNumber) +
         ")OR(Streetlap.Crossing2=" + SqlNum(CrossingNumber) + "))AND" + LapNotSelected(Select);
}

std::string StreetCheckOnSql(const std::string& Select, const std::string& Streets, std::int32_t StreetNumber) {
  return "INSERT INTO " + SqlName(Select) + " SELECT * FROM " + SqlName(Streets) + " WHERE (StreetNumber=" + SqlNum(StreetNumber) +
         ");";
}

std::string StreetCheckOffSql(const std::string& Select, std::int32_t StreetNumber) {
  return "DELETE FROM " + SqlName(Select) + " WHERE (StreetNumber=" + SqlNum(StreetNumber) + ");";
}

std::string StreetsByLapsSql(const std::string& Select, const std::string& Streets, const std::string& Laps) {
  return StreetHead(Select, Streets) + " WHERE (street.StreetNumber IN (SELECT StreetNumber FROM " + SqlName(Laps) + "))AND" +
         StreetNotSelected(Select);
}

std::string StreetsByCrossingsSql(const std::string& Select, const std::string& Streets,
                                  const std::string& Crossings) {
  return StreetHead(Select, Streets) + " WHERE (street.StreetNumber IN (SELECT MainStreetNumber FROM " + SqlName(Crossings) +
         "))AND" + StreetNotSelected(Select);
}

std::string StreetOfNumberSql(const std::string& Select, const std::string& Streets, std::int32_t StreetNumber) {
  return StreetHead(Select, Streets) + " WHERE (street.StreetNumber=" + SqlNum(StreetNumber) + ")AND" + StreetNotSelected(Select);
}

std::string CrossingCheckOnSql(const std::string& Select, const std::string& Crossings, std::int32_t CrossingNumber) {
  return "INSERT INTO " + SqlName(Select) + " SELECT * FROM " + SqlName(Crossings) + " WHERE (CrossingNumber=" +
         SqlNum(CrossingNumber) + ");";
}

std::string CrossingCheckOffSql(const std::string& Select, std::int32_t CrossingNumber) {
  return "DELETE FROM " + SqlName(Select) + " WHERE (CrossingNumber=" + SqlNum(CrossingNumber) + ");";
}

std::string CrossingsByAreaSql(const std::string& Select, const std::string& Crossings, bool Dst,
                               std::int32_t Number) {
  return CrossingHead(Select, Crossings) + " WHERE (crossing." + (Dst ? "District" : "Cadaster") + "=" + SqlNum(Number) +
         ")AND" + CrossingNotSelected(Select);
}

// A crossing whose main and second street are both selected is added once: the selected ones are
// asked for as a set, not joined (the selection's indices are unique, so a second copy would fail
// the whole statement).
std::string CrossingsByStreetsSql(const std::string& Select, const std::string& Crossings,
                                  const std::string& Streets) {
  const std::string selected = " IN (SELECT StreetNumber FROM " + SqlName(Streets) + "))";
  return CrossingHead(Select, Crossings) + " WHERE ((crossing.MainStreetNumber" + selected + "OR(crossing.SecondStreetNumber" +
         selected + ")AND" + CrossingNotSelected(Select);
}

std::string CrossingsOfStreetSql(const std::string& Select, const std::string& Crossings, std::int32_t StreetNumber) {
  return CrossingHead(Select, Crossings) + " WHERE ((crossing.MainStreetNumber=" + SqlNum(StreetNumber) +
         ")OR(crossing.SecondStreetNumber=" + SqlNum(StreetNumber) + "))AND" + CrossingNotSelected(Select);
}

std::string CrossingsByLapsSql(const std::string& Select, const std::string& Crossings, const std::string& Laps) {
  const auto endOf = [&](const char* End) {
    return std::string("(EXISTS (SELECT * FROM ") + SqlName(Laps) + " as Streetlap WHERE (Streetlap." + End +
           "=crossing.CrossingNumber)and(Streetlap.StreetNumber=crossing.MainStreetNumber)))";
  };
  return CrossingHead(Select, Crossings) + " WHERE (" + endOf("Crossing1") + "or" + endOf("Crossing2") + ")AND" +
         CrossingNotSelected(Select);
}

std::string CrossingsOfLapSql(const std::string& Select, const std::string& Crossings, std::int32_t Crossing1,
                              std::int32_t Crossing2) {
  return CrossingHead(Select, Crossings) + " WHERE ((crossing.CrossingNumber=" + SqlNum(Crossing1) +
         ")or(crossing.CrossingNumber=" + SqlNum(Crossing2) + "))AND" + CrossingNotSelected(Select);
}

std::string StnSelectStreetsSql(const std::string& TempTable, const std::string& Streets,
                                const std::vector<std::int32_t>& StreetNumbers) {
  if (StreetNumbers.empty()) return {};
  std::string list;
  for (std::int32_t n : StreetNumbers) list += (list.empty() ? "" : ",") + SqlNum(n);
  return "INSERT INTO " + SqlName(TempTable) + " SELECT * FROM " + SqlName(Streets) + " WHERE (StreetNumber in (" + list +
         "))";
}

bool StnObjectColumns(const TWizardFields& Wizards, TStnObjectSelect Kind, std::string& Column1,
                      std::string& Column2) {
  Column1.clear();
  Column2.clear();
  for (const TWizardField& w : Wizards) {
    if (Kind == TStnObjectSelect::Street) {
      if (w.DataType == wtStreet || w.DataType == wtStreetNumber) Column1 = w.Name;
    } else if (w.DataType == wtCrossing1) {
      Column1 = w.Name;
    } else if (w.DataType == wtCrossing2) {
      Column2 = w.Name;
    }
  }
  return !Column1.empty() && (Kind == TStnObjectSelect::Street || !Column2.empty());
}

std::string StnObjectSelectSql(TStnObjectSelect Kind, const std::string& Select, const std::string& Table,
                               const std::string& TickedDatabase, const std::string& Ticked,
                               const std::string& Column1, const std::string& Column2) {
  std::string on;
  switch (Kind) {
    case TStnObjectSelect::Street: on = "(Prim." + Column1 + " = Sel.StreetNumber)"; break;
    case TStnObjectSelect::Lap:
      on = "(Prim." + Column1 + " = Sel.Crossing1)AND(Prim." + Column2 + " = Sel.Crossing2)";
      break;
    case TStnObjectSelect::Crossing:
      on = "(Prim." + Column1 + " = 0)AND(Prim." + Column2 + " = Sel.CrossingNumber)";
      break;
  }
  return "INSERT INTO " + SqlName(Select) +
         " (Kind, Level, Specif, Number) SELECT Prim.Kind, Prim.Level, Prim.Specif, Prim.Number FROM " +
         SqlName(Table) + " as Prim JOIN " + SqlName(TickedDatabase) + "." + SqlName(Ticked) + " AS Sel ON " + on;
}

}  // namespace korvi
