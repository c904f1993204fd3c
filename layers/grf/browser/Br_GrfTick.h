#pragma once
// TGrfTickBrw: the list browser over the rows of a graphic-object table (or of a table whose rows
// begin with an object's key) whose check column shows and changes a selection of objects. It
// holds what every such list does with its ticks: a row's tick follows the selection, the user's
// tick changes it, the popup menu selects, inverts and empties the listed objects at once, and
// the list can be narrowed to the selected rows (an in-memory temporary table filled by one
// statement) and widened back to its own table. The browsers over it say where the selection is
// kept and what they add to the columns and the status.

#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/grf/I_SelectFile.h"

class QAction;
class QMenu;

namespace korvi {

class TGrfTickBrw : public TBrowserDlg {
public:
  explicit TGrfTickBrw(QWidget* Owner = nullptr);
  ~TGrfTickBrw() override;

  // The popup menu's commands over the list's own table; with a filter that failed they change
  // nothing (the filter lists no rows, and its text must not reach the selection).
  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  // The user's click on a row's check box (the grid's check was already toggled): the tick says
  // whether the object is to be selected.
  void RowChecked(PVirtualNode Node);
  bool OnlySelected() const { return FSelect != nullptr; }

  // The row's object, read from the start of its record.
  bool NodeIdt(PVirtualNode Node, TGrfIdt& Idt);
  bool FocusedIdt(TGrfIdt& Idt) { return NodeIdt(Grid()->FocusedNode(), Idt); }
  // The condition of the bulk commands: the drawable and definition kinds below 128 only, within
  // the browser's filter.
  std::string BulkCondition() const;

  int SelectFieldColumn() const { return FSelectFieldColumn; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertAllMnu() const { return FInvertAllMnu; }
  QAction* DeselectAllMnu() const { return FDeselectAllMnu; }
  QMenu* SelectMnu() const { return FSelectMnu; }

protected:
  // ---- what each browser says ----
  // The selection the ticks show; none switches the ticks' work off.
  virtual Ref<ISelectFile> Selection() const = 0;
  // Whether the list that picks one record still shows the ticks and their menu.
  virtual bool TicksWhenChoosing() const = 0;
  // "Vyprázdnit výběr" while only the selected are listed: true when it only widens the list
  // back, false when it empties the listed members and then widens it.
  virtual bool DeselectOnlyWidens() const = 0;
  // The picture of a cell, -1 for none.
  virtual int CellImage(PVirtualNode Node, int Column) = 0;
  // After the columns were set up (the check column found, the ticks applied).
  virtual void ColumnsSetUp() {}
  // The count of the selected rows the list shows, after every status update (0: none).
  virtual void SelectionShown(int /*Count*/) {}

  // The toolbar's "Jen vybrané" switch; the browser places it, its click toggles the listing.
  QAction* AddOnlySelectedBtn(const char* Name, const char* Hint);
  QAction* OnlySelectedBtn() const { return FOnlySelectedBtn; }
  void OnlySelectedClick();
  // The states of the switch and the menu; returns the selection's count.
  int UpdateSelectActions();

  // Hides the never shown columns, finds the check column and applies the ticks.
  void SetupColumns();
  void ApplyChecks();
  void ApplyCheck(PVirtualNode Node);
  bool SelectOn();
  void SelectOff();

  void UpdateSelectionStatus() override;
  void RestartRecordCounter() override;
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

  // One of the selection's changes of the listed objects within the filter; false when it could
  // not run (no selection, no own table, or a filter that failed).
  bool BulkChange(void (ISelectFile::*Change)(const TJivFullName&, const std::string&));
  // Rows of the temporary table taken out by the user (true when it went).
  bool DeleteSelectRow(const TGrfIdt& Idt);

  Ref<IjivDataSource> FOwnSource;  // the list's own table
  Ref<IjivTable> FSelect;          // the selected rows while only they are listed
  int FSelectTotal = 0;            // rows of FSelect without the browser's filter
  int FSelectFieldColumn = -1;
  bool FApplying = false;

private:
  // Binds the grid to another table with the same columns and setup.
  void Rebind(const Ref<IjivDataSource>& Source);

  QAction* FOnlySelectedBtn = nullptr;
  QMenu* FSelectMnu = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertAllMnu = nullptr;
  QAction* FDeselectAllMnu = nullptr;
};

}  // namespace korvi
