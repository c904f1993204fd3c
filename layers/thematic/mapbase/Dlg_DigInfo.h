#pragma once
// TDigInfoDlg: "Tabulka připojených souborů s mapovým podkladem", which pile tables of the
// map-base database form the map base. It rebuilds the list from the tables present (rows of
// known tables keep their identifier and use switch, so the per-file settings survive; new ones
// get an identifier no row has), shows each file's kinds, levels, count and extent, switches
// files on and off, and on OK rewrites "DigInfo" as shown, in one transaction, under the table
// lock held for the dialog's lifetime; then every client reloads (message kind 6).

#include <functional>
#include <string>
#include <vector>

#include "layers/thematic/mapbase/S_DigInfo.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "ui/T_xForm.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace korvi {

struct TDigTreeRec {
  TDigInfoRec DI;
  bool New = false;
};
using TDigTreeRecs = std::vector<TDigTreeRec>;

// The row of a pile table from its stored information: the extent in rounded thousandths (none
// for a turned extent), the kinds as letters, the levels joined with ";".
TDigInfoRec DigInfoRecOfPile(const std::string& TableName, const TPileFileGlobalInfo& Info);
// The rows after a rebuild over the pile tables found, in their listing order: a table the list
// knows (letter case ignored) keeps its identifier, use switch and mark; a new one is off, marked
// new and gets an identifier drawn until no row of the list has it.
TDigTreeRecs RebuildDigRows(const TDigTreeRecs& Current,
                            const std::vector<std::pair<std::string, TPileFileGlobalInfo>>& Found,
                            const std::function<std::uint32_t()>& Rand);
// " 12 souborů" and " (z toho 3 nových)" when some are new.
std::string DigInfoStatusText(const TDigTreeRecs& Rows);
// The columns' texts: kinds, levels as ranges, count grouped, extent "[Y, X] - [Y, X]".
std::string DigLevelsColumnText(const std::string& Levels);
std::string DigExtentText(const TDigInfoRec& Rec);

class TDigInfoDlg : public TxForm {
public:
  // Runs the dialog over the layer's list; false when it was not shown or was cancelled.
  static bool Execute(TLayerDIG* Layer);

  TDigInfoDlg(QWidget* Owner, TLayerDIG* Layer);

  void SetRows(const TDigTreeRecs& Rows);
  const TDigTreeRecs& Rows() const { return FRows; }
  // The pile tables of the map-base database (each opened as one; others left out).
  void RebuildTable();
  // Mode 0 toggle, 1 set, 2 clear the use of the selected rows.
  void SetVisibility(int Mode);
  // Selects exactly the rows whose kinds hold lines (1), areas (2) or texts (3).
  void SelectKinds(int Tag);
  void ReportExecute();
  QTreeWidget* Tree() const { return FTree; }
  QLabel* Status() const { return FStatus; }
  QAction* Command(const std::string& Name) const;

private:
  void Fill();
  void UpdateMenu();
  TLayerDIG* FLayer;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  std::vector<QAction*> FActions;
  TDigTreeRecs FRows;
  bool FLoading = false;
};

}  // namespace korvi
