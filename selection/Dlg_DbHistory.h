#pragma once
// TDbHistoryDlg ("Historie databáze"): how the primary-database record of one map object changed
// over time. One column per archived state of the record, from the change archive of the work
// database (and, where the program asks it, the main synchronisation server's archive), and a
// last column with the record as it is now; the newest stands first. Rows are the record's data
// fields; a value that differs from the state before it is shown in bold red.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/S_ArchiveFile.h"
#include "rtl/DateTime.h"
#include "ui/T_xForm.h"

class QTreeWidget;

namespace korvi {

class IDbFile;
class IGrfFile;
class IGrfObject;
class IjivDataSource;

struct TDbHistoryHeader {
  std::string Caption, User, Time;
  TArchiveState State = asNone;
  bool After = true;  // the state after its step (false: before it, a hidden column)
};

struct TDbHistoryRow {
  std::string Caption;
  int Field = 0;
  std::vector<std::string> Values;  // one per header entry
};

// What the dialog shows, in the dialog's own coordinates: row 0 the users, row 1 the times, then
// one row per data field; column 0 the captions, column c >= 1 the header FCol - c (the newest
// first).
struct TDbHistoryTable {
  std::vector<TDbHistoryHeader> Header;
  std::vector<TDbHistoryRow> Grid;
  int ColCount() const { return static_cast<int>(Header.size()); }
  std::string Text(int Row, int Column) const;
  // A value cell that differs from its older neighbour (the hidden "before" column counts).
  bool Differs(int Row, int Column) const;
};

// The history lines of several sources in one: lines of Server whose originating server and
// number are among Local's are left out.
std::vector<TArchiveDbHistoryRec> MergeDbHistory(std::vector<TArchiveDbHistoryRec> Local,
                                                 const std::vector<TArchiveDbHistoryRec>& Server);

// Builds the columns from the lines (sorted here by time, oldest first) and, when Current is
// given, the record as it is now ("Aktuální stav" by CurrentUser at Now).
TDbHistoryTable BuildDbHistory(const Ref<IjivDataSource>& Db, std::vector<TArchiveDbHistoryRec> Lines,
                               const void* Current, const std::function<std::string(std::uint32_t)>& UserName,
                               const std::string& CurrentUser, TDateTime Now);

// What the dialog needs of the vector layer and the application.
struct TDbHistorySite {
  // The level's primary database in the work file (none: nothing is shown).
  std::function<Ref<IDbFile>(std::uint16_t Level)> PrimaryDb;
  std::function<Ref<IGrfFile>()> WorkFile;
  std::function<std::string(const Ref<IGrfObject>&)> ObjectName;
  std::function<bool(int Module)> ModuleEnabled;
  // The main synchronisation server's lines of the objects in a table; false with the error.
  std::function<bool(const std::vector<TGrfIdt>& Idts, const std::string& Table,
                     std::vector<TArchiveDbHistoryRec>& Lines, std::string& Error)>
      ServerHistory;
};

class TDbHistoryDlg : public TxForm {
  Q_OBJECT
public:
  TDbHistoryDlg(QWidget* Owner, TGrfIdt Idt, TDbHistorySite Site);

  static void Execute(const TGrfIdt& Idt, const TDbHistorySite& Site);

  // Builds everything; false when the dialog may not be shown.
  bool LoadHistory();
  const TDbHistoryTable& Table() const { return FTable; }
  QTreeWidget* Tree() const { return FTree; }
  std::string Caption() const;
  void ReportBtnClick();

private:
  void FillTree();
  TGrfIdt FIdt;
  TDbHistorySite FSite;
  TDbHistoryTable FTable;
  std::string FCaption;
  QTreeWidget* FTree = nullptr;
};

}  // namespace korvi
