#pragma once
// The area summaries: the quantities of the greenery objects (pieces, metres, square metres split
// by slope class) summed per area, administrator, maintainer and intensity class from the level
// tables of the active graphic file, and written as the HTML tables of the report "Pasport zeleně".
// The summary dialog, the area cards and the parcel summaries fill one TSummaryTable each run.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rtl/Interfaces.h"

namespace korvi {

class IGrfAppInterfaceEx;
class IHtmlReport;
class IProgress;
class ISelectFile;
class IDbFile;

// One line of a summary: its key (area, administrator, maintainer, group of elements, level, the
// three breakdown codes, class; -1 where a grouping is summed or a row names no breakdown field),
// the texts of the breakdown codes and the three amounts.
struct TSumarryRec {
  std::int32_t Oblast = -1;
  std::int32_t Spravce = -1;
  std::int32_t Udrzovatel = -1;
  std::uint8_t LevelGroupe = 0;  // 0 biological elements, 1 technical elements
  std::uint16_t Level = 0;
  std::int32_t Field1 = -1;
  std::int32_t Field2 = -1;
  std::int32_t Field3 = -1;
  std::string Text1;
  std::string Text2;
  std::string Text3;
  std::int32_t Trida = -1;
  double Sum1 = 0;
  double Sum2 = 0;
  double Sum3 = 0;
};

// The level sets of the summaries.
const std::vector<std::uint16_t>& SummaryLevels();     // the 28 levels summed
bool IsSummaryLevel(std::uint16_t Level);
bool IsBiologicalLevel(std::uint16_t Level);           // LevelGroupe 0
bool IsCountLevel(std::uint16_t Level);                // "ks"
bool IsLengthLevel(std::uint16_t Level);               // "m"
bool IsSummaryAreaLevel(std::uint16_t Level);          // amount from "Vymera" (142: "VymeraGr")
// The unit the report writes: "ks", "m" or "m<sup>2</sup>".
std::string SummaryUnit(std::uint16_t Level);

// An amount as the reports write it: rounded to two decimals (halves to even) and written with at
// most three decimals, without padding zeros, the integer digits grouped by blanks.
std::string SummaryNumber(double Value);
// Pieces: rounded to a whole number (halves to even), written plainly.
std::string SummaryPieces(double Value);
// Two decimals, halves to the even neighbour (a value within a billionth of a half counts as one).
double RoundHalfEven2(double Value);

// The summary table: one row per key, read in the order of its index "Oblast" (area,
// administrator, maintainer, group of elements, level, breakdown codes, class).
class TSummaryTable {
public:
  using TKey = std::array<std::int32_t, 9>;
  static TKey KeyOf(const TSumarryRec& Line);
  // Adds the line's amounts to the row of its key, or inserts the line as a new row.
  void AddSum(const TSumarryRec& Line);
  void Clear() { FRows.clear(); }
  bool Empty() const { return FRows.empty(); }
  std::size_t Count() const { return FRows.size(); }
  const std::map<TKey, TSumarryRec>& Rows() const { return FRows; }

private:
  std::map<TKey, TSumarryRec> FRows;
};

// What a summary names by code; the defaults ask the code books, the area table and the
// application's levels.
struct TSummaryTexts {
  std::function<std::string(const std::string& CodeBook, std::int32_t Code)> CodeText;
  std::function<std::string(std::int32_t Oblast)> AreaName;
  std::function<std::string(std::uint16_t Level)> LevelShortName;
};

// One run of the summaries over the level tables of the vector layer's active graphic file.
class TSummaryRun {
public:
  explicit TSummaryRun(Ref<IGrfAppInterfaceEx> App);
  ~TSummaryRun();

  // Sums the records of every summary level the application registers a table for into FSum.
  // Selectors: a value of 0 or more keeps only that value, -1 sums over all values, -2 keeps all
  // values apart. False when the user interrupted or a read failed (what was summed stays).
  bool Summary(const std::string& Caption, std::int32_t Oblast, std::int32_t Spravce, std::int32_t Udrzovatel,
               std::int32_t Trida, bool Selected);
  // The lines of one record of the level (the selectors of the last Summary apply).
  void SummaryLine(std::uint16_t Level, const void* Rec);
  // A level's lines from its record and amounts: level 40 gives up to three lines, every other
  // level one (the parcel summaries hand in the amounts of the cut objects).
  void AddLevelLines(TSumarryRec Line, std::uint16_t Level, const void* Rec, const double (&Amounts)[9]);
  void AddSum(const TSumarryRec& Line) { FSum.AddSum(Line); }
  // FSum as HTML tables, one per area, administrator and maintainer.
  void SummaryReport(IHtmlReport& Report);

  // The breakdown fields of a level's row: the codes and texts of the record into the line.
  void Breakdown(TSumarryRec& Line, std::uint16_t Level, const void* Rec);

  const Ref<IGrfAppInterfaceEx>& App() const { return FApp; }

  TSummaryTable FSum;
  TSummaryTexts Texts;
  Ref<IProgress> FP;
  // The vector layer's selection file, read when only the selected objects are summed.
  Ref<ISelectFile> Selection;
  // Set when the user's interruption ended the last Summary.
  bool Interrupted = false;

  bool SOblast = false, SSpravce = false, SUdrzovatel = false, STrida = false;
  std::int32_t FOblast = -2, FSpravce = -2, FUdrzovatel = -2, FTrida = -2;

  struct TLevelFields;

private:
  const TLevelFields& FieldsOf(std::uint16_t Level);
  void Totals(IHtmlReport& Report, double Area, double Length, double Pieces);

  Ref<IGrfAppInterfaceEx> FApp;
  std::map<std::uint16_t, TLevelFields*> FFields;
};

}  // namespace korvi
