#pragma once
// What the batch fill reads without the database: the parts of a film's name (the source mark,
// the two lap numbers, the date and the lane), and the parameter file that keeps the fill's
// settings (an INI file with the section "IMPORTVIDEO").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

// Why a film is not taken (0: taken). The texts are those of the fill's report.
enum TVidRejectCode : int {
  vrcNone = 0,
  vrcNameLength = 1,
  vrcLapNumber = 2,
  vrcNoLap = 3,
  vrcDate = 4,
  vrcRecordWrite = 5,
  vrcNoLapObject = 6,
  vrcLapObjectWrite = 7,
  vrcFilmStore = 8,
  vrcCalibration = 9,
};
std::string VidRejectText(int Code);

// A film's name without folder and extension: 24 to 27 characters, positions from 1:
// 1-2 the source mark, 3-10 and 11-18 the lap numbers, 19-22 the year, 23-24 the month, 25-26
// the day (only in a name of 27), the lane at 25 (a name of 25) or 27 (a name of 27).
struct TVidNameParts {
  std::string Source;
  std::int32_t Lap1 = 0;
  std::int32_t Lap2 = 0;
  int Year = 0;
  int Month = 0;
  int Day = 1;
  std::uint8_t Lane = 0;
  // The year, month and day were whole numbers (whether they make a date is asked later, after
  // the lap: the rejection of a lap comes first).
  bool DateDigits = false;
};
// vrcNone, vrcNameLength or vrcLapNumber; the parts read so far in Parts. Lap numbers must be
// positive: a negative store names a road lap in the manager's graphic file.
int ParseVidFileName(std::string_view Name, TVidNameParts& Parts);
// The shooting day of the parts (midnight); false when they make no date.
bool VidNameDate(const TVidNameParts& Parts, double& Date);

// The fill's settings as the dialog shows them and the parameter file keeps them.
struct TVidImportParams {
  std::string Path;
  std::string Ext = "MPG";
  bool Sub = true;
  bool Cal = true;
  bool Clear = true;
  bool Blob = false;
  bool BlobRef = false;
  bool Ref = true;
  bool Unc = true;
  bool Map = false;
  // The index of the network in the dialog's list.
  int TypeNet = 0;
  friend bool operator==(const TVidImportParams&, const TVidImportParams&) = default;
};
constexpr const char* VidImportSection = "IMPORTVIDEO";
// The parameter file's section read from the file's text; missing keys take the file's defaults
// (BLOBREF on, REF off, which differ from the dialog's). Other sections are ignored.
TVidImportParams ReadVidImportParams(std::string_view Text);
// The text with its section "IMPORTVIDEO" replaced by the settings (keys PATH, SUB, CAL, CLEAR,
// EXT, BLOB, BLOBREF, REF, UNC, MAP, TYPENET in this order, Booleans as 1 and 0), the other
// sections kept as they were.
std::string WriteVidImportParams(std::string_view Text, const TVidImportParams& Params);
// The extensions of the entry: blanks removed, split at ";"; empty when none is given or one of
// them is empty.
std::vector<std::string> VidImportExtensions(const std::string& Entry);

}  // namespace korvi
