#pragma once
// The tips dialog ("Rady a tipy"): every tip as a tree of categories and titles, the focused
// tip's text in the tips' font beside it, and the printable report of all of them.

#include <string>
#include <vector>

#include "shell/managers/M_ToolHints.h"
#include "ui/T_xForm.h"

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace korvi {

class TToolHintsDlg : public TxForm {
public:
  TToolHintsDlg(const TToolHintsMgr& Hints, QWidget* Owner = nullptr);
  // Shows the tips of the manager modally.
  static void Execute(const TToolHintsMgr& Hints);

  // The report of every tip (categories as headings, pictures as files of the report).
  void ReportClick();
  QTreeWidget* Tree() const { return FTree; }
  QTextBrowser* Text() const { return FText; }
  QPushButton* ReportButton() const { return FReport; }

  // The tree's state (expanded categories, the focused tip) in the session's store and back.
  void SaveTreeState();
  void RestoreTreeState();

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  void FocusChanged(QTreeWidgetItem* Item);
  bool FStateSaved = false;
  TToolHintNode FRoot;
  QTreeWidget* FTree;
  QTextBrowser* FText;
  QPushButton* FReport;
};

}  // namespace korvi
