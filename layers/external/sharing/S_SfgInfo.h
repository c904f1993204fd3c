#pragma once
// The table "SfgInfo" of the configuration database: every sharing of the application, its name
// (unique regardless of letter case), whether the shared graphic files layer uses it, and its
// definition saved as a configuration storage.
//
// The table is read and rewritten only within the range of names from the empty text to "ŽŽŽ":
// a row whose name sorts after it is neither read nor removed. A rewrite is one transaction, so
// a failure leaves the rows as they were; editors of the list hold the table lock meanwhile.

#include <string>
#include <vector>

#include "base/T_CfgStorage.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

// The longest sharing name the table stores.
constexpr int SgfNameMaxLength = 32;

struct TSgfInfo {
  std::string SharingName;
  bool Use = false;  // rows that are not used stay in the table but are never drawn
  std::string Cfg;   // the saved definition's bytes; empty when it was never saved
  friend bool operator==(const TSgfInfo&, const TSgfInfo&) = default;
};
using TSgfInfoArray = std::vector<TSgfInfo>;

extern const TjivFields SgfInfoFields;
extern const TjivIndices SgfInfoIndices;
extern const TVersion SgfInfoVersion;
TjivTableInfo SgfInfoTableInfo();

// The definition of a row (an empty storage when none was saved) and the bytes of one.
Ref<TCfgStorage> SgfInfoDefinition(const TSgfInfo& Row);
std::string SgfInfoCfgOf(TCfgStorage& Definition);

class TSfgInfoFile : public TJivFile {
public:
  TSfgInfoFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TJivFullName& FullName);

  // In the default session, in the database given (the configuration database). Restructure:
  // an older table may be brought up to date (the layer's open may, the dialog's may not).
  static Ref<TSfgInfoFile> Open(const std::string& DatabaseName, bool Restructure, TJivError& Error);

  // All rows of the range, in the order of the names (letter case ignored).
  bool ReadAll(TSgfInfoArray& Rows);
  // Removes every row of the range and adds Rows, in one transaction. Refused (false, nothing
  // changed) for a name that is empty or longer than the table stores, and for two names that
  // differ only in letter case.
  bool RewriteAll(const TSgfInfoArray& Rows);
  // False when another user holds the lock (or the table is not open).
  bool LockTable();
  void UnlockTable();
};

}  // namespace korvi
