#pragma once
// What the maintenance asks of the program it runs in: the greenery configuration (whether the
// maintenance is used and the table name of its graphic file), the vector layer's work file and
// the passwords of its files, and the asset economics' code-book linkage of the levels. The
// greenery application's log-in fills it and its log-out empties it; tests fill it with their own.
// An unset member reads as "nothing": no maintenance, no work file, an empty password.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "greenery/Korvi_WCEData.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IStream;
struct TSEUCompileParams;

struct TUdrzbaEnv {
  std::function<bool()> UseUdrzba;
  std::function<std::string()> UdrzbaName;
  std::function<std::string()> WorkDatabaseName;
  std::function<std::string()> WorkTableName;
  std::function<std::string()> WorkPassword;
  // The password the vector layer's configuration holds for a file of the work database.
  std::function<std::string(const std::string& TableName)> FilePassword;
  // Whether the object's value of a code book linked to the level equals Value (a code book the
  // level does not link never matches).
  std::function<bool(std::uint16_t Level, const std::string& CodeBook, std::int32_t Value,
                     const tWCE_ValuesCodebook& Values)>
      CodeValueMatches;
  // The levels an operation may be for, with their names (empty without the asset economics).
  std::function<std::vector<tWCE_LevelRec>()> LevelTable;
  // Whether some level is priced by slope classes.
  std::function<bool()> SlopePriced;
  // What the maintenance records read of the application: its level sets, the levels' attribute
  // databases, the objects' asset data and the selection.
  std::function<void(TSEUCompileParams& Params)> RecordsParams;
  // The number of objects in the vector layer's selection.
  std::function<int()> SelectedCount;
  // The objects made the vector layer's selection (joined to the one there with Join), with the
  // selection's rectangle; false when there is no active file to select in.
  std::function<bool(const std::vector<TGrfIdt>& Objects, bool Join, TMapRectF& Rect)> SelectObjects;
};

TUdrzbaEnv& UdrzbaEnv();

// The members read with their defaults.
bool UdrzbaUsed();
std::string UdrzbaGrfName();
std::string UdrzbaWorkDatabase();
std::string UdrzbaWorkTable();
std::string UdrzbaWorkPassword();
std::string UdrzbaFilePassword(const std::string& TableName);
std::vector<tWCE_LevelRec> UdrzbaOpLevels();
bool UdrzbaSlopePriced();

// The bytes of a stream from its start (none for no stream), and a stream over bytes.
std::string UdrzbaStreamBytes(const Ref<IStream>& Stream);
Ref<IStream> UdrzbaBytesStream(const std::string& Bytes);

}  // namespace korvi
