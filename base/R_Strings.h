#pragma once
// Shared string routines: separator-delimited lists, searching from the end or from a position,
// padding, the Czech amount of money in words, and the recoding of 8-bit Czech text between the
// code pages of older files (dBase tables, DGN files, exchange files).
//
// Texts are UTF-8 except for RecodeCzech and AnsiToWide, which work on raw 8-bit bytes as they
// come from those files. Positions are 1-based byte positions, as Pos gives them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvi {

// Lists whose items are separated by a separator text. A separator at the very end adds no
// empty item; two separators in a row do. An empty separator never matches.
int ItemCount(std::string_view Text, std::string_view Separator);
std::string GetItem(std::string_view Text, int Index, std::string_view Separator);
std::string DeleteItem(std::string_view Text, int Index, std::string_view Separator);
// Case-insensitive by the Czech collation.
bool ItemExists(std::string_view Item, std::string_view Text, std::string_view Separator);
std::string JoinWithSeparator(std::string_view A, std::string_view B, std::string_view Separator);

int LastPos(std::string_view SubText, std::string_view Text);
int PosFrom(std::string_view SubText, std::string_view Text, int Start);
// Pads to Length characters (code points, not bytes).
std::string PadLeft(std::string_view Text, int Length, char Character);
std::string IntToZeroPadded(std::int64_t Value, int Digits);
// 8-bit text in the system ANSI code page (Windows-1250) to our UTF-8 text.
std::string AnsiToWide(std::string_view Text);

// The Czech amount of money in words: whole crowns and hundredths ("korun", "haléř").
std::string AmountToWords(double Amount, bool WithSpaces);

// Code pages of RecodeCzech, by table number.
enum TCzechCodeTable : int {
  cctKamenicky = 0,   // Kamenický (the reference: each place holds its own code)
  cctWin1250 = 1,     // Windows-1250, box drawing and symbols approximated
  cctWin1250Dash = 2, // Windows-1250, box drawing as "-", "|", "+" (the table for Windows text)
  cctIso88592 = 3,    // ISO 8859-2
  cctCp852 = 4,       // code page 852
  cctCp437 = 5,       // code page 437, missing letters without diacritics
  cctAscii = 6,       // letters without diacritics
  cctAsciiBox = 7,    // letters without diacritics, box drawing and symbols as ASCII
  cctMacCE = 8,       // Mac Central European
};
constexpr int CzechCodeTableCount = 9;
// For each Kamenický code 0x80..0xFE (127 places), the byte of the same character in each table.
using TCzechCodeTableData = std::array<std::uint8_t, 127>;
extern const std::array<TCzechCodeTableData, CzechCodeTableCount> CzechCodeTables;

// Recodes the bytes >= 0x80 of an 8-bit text from one table to another; bytes below 0x80 and
// bytes the source table does not hold stay. A table number outside 0..8 raises EConvertError.
std::string RecodeCzech(std::string_view Text, int SourceTable, int TargetTable);

}  // namespace korvi
