#pragma once
// The statements that edit the users' selections of streets, street laps and crossings. A
// selection is a table of the same structure as the register's table it selects from; a record is
// selected when a record of its key is there. Every statement that adds keeps the already selected
// records out (NOT EXISTS a record of the key in the selection). One that adds
// by another selection asks for its keys as a set (IN, EXISTS) instead of joining it, so that a
// record two of them match (a lap whose both crossings are selected) comes once without grouping
// over every stored field.
// Table names go in double quotes; numbers are the only other values that enter the texts. A
// filter is the browser's condition as the filter precompilation rebuilt it, never typed text.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_JIV.h"
#include "base/T_Wizard.h"

namespace korvi {

// The stored fields of a table each after Alias and ".", separated by ", " (the grouping list).
std::string StnStoredFieldList(const TjivFields& Fields, const std::string& Alias);

// Every selection: emptied (of the records that pass Filter, when given) and filled with every
// record of Table (that passes Filter).
std::string StnDeleteSelectedSql(const std::string& Select, const std::string& Filter);
std::string StnInsertAllSql(const std::string& Select, const std::string& Table, const std::string& Filter);

// One street lap by its check box.
std::string LapCheckOnSql(const std::string& Select, const std::string& Laps, std::int32_t Crossing1,
                          std::int32_t Crossing2);
std::string LapCheckOffSql(const std::string& Select, std::int32_t Crossing1, std::int32_t Crossing2);
// The laps of a city district (Dst) or cadastral area.
std::string LapsByAreaSql(const std::string& Select, const std::string& Laps, bool Dst, std::int32_t Number);
// The laps of every street in the street selection, resp. of one street.
std::string LapsByStreetsSql(const std::string& Select, const std::string& Laps, const std::string& Streets);
std::string LapsOfStreetSql(const std::string& Select, const std::string& Laps, std::int32_t StreetNumber);
// The laps that start or end at a crossing of the crossing selection, resp. at one crossing.
std::string LapsByCrossingsSql(const std::string& Select, const std::string& Laps, const std::string& Crossings);
std::string LapsOfCrossingSql(const std::string& Select, const std::string& Laps, std::int32_t CrossingNumber);

std::string StreetCheckOnSql(const std::string& Select, const std::string& Streets, std::int32_t StreetNumber);
std::string StreetCheckOffSql(const std::string& Select, std::int32_t StreetNumber);
// The streets of the laps of the lap selection.
std::string StreetsByLapsSql(const std::string& Select, const std::string& Streets, const std::string& Laps);
// The main streets of the crossings of the crossing selection (the second street does not count).
std::string StreetsByCrossingsSql(const std::string& Select, const std::string& Streets, const std::string& Crossings);
// One street by its number.
std::string StreetOfNumberSql(const std::string& Select, const std::string& Streets, std::int32_t StreetNumber);

std::string CrossingCheckOnSql(const std::string& Select, const std::string& Crossings, std::int32_t CrossingNumber);
std::string CrossingCheckOffSql(const std::string& Select, std::int32_t CrossingNumber);
std::string CrossingsByAreaSql(const std::string& Select, const std::string& Crossings, bool Dst,
                               std::int32_t Number);
// The crossings whose main or second street is in the street selection, resp. is the street.
std::string CrossingsByStreetsSql(const std::string& Select, const std::string& Crossings,
                                  const std::string& Streets);
std::string CrossingsOfStreetSql(const std::string& Select, const std::string& Crossings, std::int32_t StreetNumber);
// The end crossings of the laps of the lap selection whose main street is the lap's street.
std::string CrossingsByLapsSql(const std::string& Select, const std::string& Crossings, const std::string& Laps);
// Both end crossings of one lap, whatever their main street.
std::string CrossingsOfLapSql(const std::string& Select, const std::string& Crossings, std::int32_t Crossing1,
                              std::int32_t Crossing2);

// The streets of those numbers copied into a working street table (the multiple choice's start);
// nothing for an empty list.
std::string StnSelectStreetsSql(const std::string& TempTable, const std::string& Streets,
                                const std::vector<std::int32_t>& StreetNumbers);

// Map objects chosen by the network: the application database's rows that refer to a ticked
// street (by its number), a ticked lap (by its two crossings, in the stored orientation only) or a
// ticked crossing (first crossing column 0, the second the crossing's number).
enum class TStnObjectSelect { Street, Lap, Crossing };
// The column(s) of a database's column setup that refer to the network: the last street column
// (Column2 left empty), resp. the last first-crossing and the last second-crossing column; false
// when one is missing.
bool StnObjectColumns(const TWizardFields& Wizards, TStnObjectSelect Kind, std::string& Column1,
                      std::string& Column2);
// The statement that puts the object keys of the database table's matching rows into the
// selection's table; the ticked table is named with its database.
std::string StnObjectSelectSql(TStnObjectSelect Kind, const std::string& Select, const std::string& Table,
                               const std::string& TickedDatabase, const std::string& Ticked,
                               const std::string& Column1, const std::string& Column2);

}  // namespace korvi
