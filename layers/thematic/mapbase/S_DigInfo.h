#pragma once
// The table "DigInfo" of the configuration database: which pile tables of the map-base database
// form the map base, each with its identifier (the key of its switches in the settings), its
// use switch and what the map base decides from without opening the file: extent, kinds, levels
// and element count.
//
// Older tables are brought up to date when opened: below 2.3 the rows cannot be trusted and are
// removed (the user is told to rebuild the list), below 2.4 they had no identifiers and get
// random ones, drawn until no two rows share one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

struct TDigInfoRec {
  std::string TableName;
  std::uint16_t Id = 0;
  bool Use = false;
  // Thousandths of a metre, Y before X in each corner.
  std::uint32_t RectY1 = 0, RectX1 = 0, RectY2 = 0, RectX2 = 0;
  std::string Kinds;   // kind letters
  std::string Levels;  // level numbers separated by ";"
  std::int64_t Count = 0;
  friend bool operator==(const TDigInfoRec&, const TDigInfoRec&) = default;
};
using TDigInfoRecs = std::vector<TDigInfoRec>;

extern const TjivFields DigInfoFields;
extern const TjivIndices DigInfoIndices;
extern const TVersion DigInfoVersion;
TjivTableInfo DigInfoTableInfo();
TjivTableInfo DigInfoTableInfoOf(TVersion Version);

// What an older table needs when it was restructured from version Found.
struct TDigInfoUpgrade {
  bool Empty = false;     // the rows are dropped
  bool Renumber = false;  // the rows get new identifiers
};
TDigInfoUpgrade DigInfoUpgradeOf(TVersion Found);
// New identifiers for all rows, random and pairwise distinct.
void RenumberDigInfo(TDigInfoRecs& Rows, const std::function<std::uint32_t()>& Rand);

class TDigInfoFile : public TJivFile {
public:
  TDigInfoFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TJivFullName& FullName,
               TVersion Version = DigInfoVersion);

  // Restructure: whether the table may be brought to the current version here (the layer's open
  // may, the file dialog's may not). Version: the version a new table is made with (the tests
  // make older tables).
  static Ref<TDigInfoFile> Open(const std::string& DatabaseName, bool Restructure, TJivError& Error,
                                TVersion Version = DigInfoVersion);

  // All rows in the order of the table names.
  bool ReadAll(TDigInfoRecs& Rows);
  // Empties the table and writes Rows, all in one transaction: a failure leaves the old rows.
  bool RewriteAll(const TDigInfoRecs& Rows);
  // Removes the row of the table name (letter case ignored); false when there is none.
  bool DeleteRow(const std::string& TableName);
  // The table lock that keeps edits of the list by several users apart; false when another user
  // holds it (or the table is not open).
  bool LockTable();
  void UnlockTable();
};

}  // namespace korvi
