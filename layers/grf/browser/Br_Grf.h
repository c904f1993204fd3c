#pragma once
// TGrfBrw: the list of the objects of an application file, one row per object of its
// graphic-object table, on the system's list browser. Beyond the base's list functions it ties
// the list to the vector layer: the check column shows and changes the layer's selection, the
// list can be narrowed to the selected objects (an in-memory temporary table filled by one
// statement), the layer's object actions act on the focused object from the toolbar, and
// "Vyhledání objektu v mapě" centres the map on the focused object.
//
// The browser reaches the layer, its selection and work stack, and the localisation through
// GrfBrwHooks(); the program's start-up fills them. A hook that is missing switches its part
// off (no selection: no check column work; no localisation: no find button).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

class QMenu;
class QAction;

namespace korvi {

class IGrfFile;

struct TGrfBrwHooks {
  // The vector layer (work file, application interface).
  std::function<Ref<ILayerGrfApp>()> Layer;
  // The layer's selection bound to the active file.
  std::function<Ref<ISelectFile>()> SelectFile;
  // The browser's work on the layer's work stack (the object actions act on its object).
  std::function<void(const std::string& WorkName, const std::string& TableName, const std::string& Password,
                     const TGrfIdt& Idt)>
      WorkActivate;
  std::function<void(const std::string& WorkName)> WorkDeactivate;
  // Centres the map on the object.
  std::function<void(const Ref<IGrfObject>& Obj)> Localize;
  // Whether the layer carries the command behind an object action (the application interface
  // knows every action; the layer not yet every command).
  std::function<bool(TDBAction Action)> LayerAction;
};
TGrfBrwHooks& GrfBrwHooks();

class TGrfBrw : public TBrowserDlg {
public:
  explicit TGrfBrw(QWidget* Owner = nullptr);
  ~TGrfBrw() override;

  // The modal list of the objects; nothing without a work file.
  static void Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption, bool CanEdit,
                      bool MakeSelect);
  // Picks one object: true with its record in Rec when confirmed.
  static bool Select(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const std::string& BrowserName, const std::string& BrowserCaption, void* Rec);
  // The columns of the choice of one object: the check and lock columns never shown.
  static TWizardFields SelectWizards(const TWizardFields& Wizards);

  // The same list without a modal loop (it stays until Close); false without a work file.
  bool Open(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
            const std::string& BrowserCaption, bool CanEdit, bool MakeSelect);
  void Close();

  // The popup menu's commands over the list's table; with a filter that failed they change
  // nothing (the filter selects no rows, and its text must not reach the selection).
  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  // "Zobrazovat jen vybrané": on and off.
  void SelectBtnClick();
  bool OnlySelected() const { return FSelect != nullptr; }
  // "Vyhledání objektu v mapě".
  void ViewBtnClick();
  // The user's click on a row's check box (the grid's check was already toggled).
  void RowChecked(PVirtualNode Node);
  // An outside setter of one row's check by its record.
  void SetCheckRow(const void* Rec, bool Value);
  // The focused row's object; false without one.
  bool FocusedIdt(TGrfIdt& Idt);
  // The row's object, read from its record.
  bool NodeIdt(PVirtualNode Node, TGrfIdt& Idt);
  void DblClick();
  // The picture of a cell: the object's kind, the lock's state, whether documents are linked;
  // -1 for none.
  int CellImage(PVirtualNode Node, int Column);
  // The toolbar's and the popup menu's states, the caption and the focused object as the work.
  void UpdateActions() override;

  QAction* SelectBtn() const { return FSelectBtn; }
  QAction* ViewBtn() const { return FViewBtn; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertAllMnu() const { return FInvertAllMnu; }
  QAction* DeselectAllMnu() const { return FDeselectAllMnu; }
  QMenu* SelectMnu() const { return FSelectMnu; }
  // The toolbar action of an object action, or none.
  QAction* DbAction(int Number) const;
  int SelectFieldColumn() const { return FSelectFieldColumn; }
  // The click on the check column's header box (its state already toggled): checked selects
  // every listed object, unchecked empties the selection of them.
  void HeaderCheckClick();
  const Ref<IGrfFile>& GrfFile() const { return FGrfFile; }
  // The caption the window shows.
  std::string Caption() const;

protected:
  void UpdateSelectionStatus() override;
  void UpdateSetupStatus() override;
  void RestartRecordCounter() override;
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // An object action's command (its tag is the action's number).
  virtual void DbActionExecute(QAction* Sender);

private:
  bool Prepare(bool CanEdit, bool MakeSelect);
  void GrfFormShow();
  void FitColumns();
  void CreateDbActions();
  void SetupSelectColumn();
  // The check column's header box: unchecked with no object selected, checked when every listed
  // object is (the list narrowed to the selected ones, or the record counter's count equal to
  // the selection's); left as it is while the count is not known.
  void UpdateHeaderCheck(int SelectedCount);
  void ApplyChecks();
  void ApplyCheck(PVirtualNode Node);
  void SelectOn();
  void SelectOff();
  // Binds the grid to another table with the same columns and setup.
  void Rebind(const Ref<IjivDataSource>& Source);
  bool DeleteSelectRow(const TGrfIdt& Idt);
  std::string SelectFilter() const;
  Ref<ISelectFile> Selection() const;
  Ref<ILayerGrfApp> Layer() const;
  Ref<IGrfAppInterfaceEx> App() const;

  bool FCanEdit = false;
  Ref<IjivDataSource> FOwnSource;  // the list's own table
  std::string FPassword;
  Ref<IGrfFile> FGrfFile;
  Ref<IjivTable> FSelect;
  int FSelectTotal = 0;  // rows of FSelect without the browser's filter
  bool FMakeSelect = false;
  int FSelectFieldColumn = -1;
  bool FWorkActivated = false;
  std::array<QAction*, DbActionCount> FDbActions{};
  std::vector<QAction*> FGroupSeps;
  QAction* FSelectBtn = nullptr;
  QAction* FViewBtn = nullptr;
  QAction* FGrf2Sep = nullptr;
  QAction* FGrfNextSep = nullptr;
  QMenu* FSelectMnu = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertAllMnu = nullptr;
  QAction* FDeselectAllMnu = nullptr;
  bool FApplying = false;
};

}  // namespace korvi
