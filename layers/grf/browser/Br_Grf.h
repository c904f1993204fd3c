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

#include "layers/grf/browser/Br_GrfTick.h"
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

class TGrfBrw : public TGrfTickBrw {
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

  // "Zobrazovat jen vybrané": on and off.
  void SelectBtnClick();
  // "Vyhledání objektu v mapě".
  void ViewBtnClick();
  // An outside setter of one row's check by its record.
  void SetCheckRow(const void* Rec, bool Value);
  void DblClick();
  // The picture of a cell: the object's kind, the lock's state, whether documents are linked;
  // -1 for none.
  int CellImage(PVirtualNode Node, int Column) override;
  // The toolbar's and the popup menu's states, the caption and the focused object as the work.
  void UpdateActions() override;

  QAction* SelectBtn() const { return FSelectBtn; }
  QAction* ViewBtn() const { return FViewBtn; }
  // The toolbar action of an object action, or none.
  QAction* DbAction(int Number) const;
  // The click on the check column's header box (its state already toggled): checked selects
  // every listed object, unchecked empties the selection of them.
  void HeaderCheckClick();
  const Ref<IGrfFile>& GrfFile() const { return FGrfFile; }
  // The caption the window shows.
  std::string Caption() const;

protected:
  Ref<ISelectFile> Selection() const override;
  // The choice of one object shows no ticks; "Vyprázdnit výběr" over the selected only widens
  // the list back to the whole file.
  bool TicksWhenChoosing() const override { return false; }
  bool DeselectOnlyWidens() const override { return true; }
  // The check column's header box.
  void ColumnsSetUp() override;
  void SelectionShown(int Count) override;
  void UpdateSetupStatus() override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // An object action's command (its tag is the action's number).
  virtual void DbActionExecute(QAction* Sender);

private:
  bool Prepare(bool CanEdit, bool MakeSelect);
  void GrfFormShow();
  void FitColumns();
  void CreateDbActions();
  // The check column's header box: unchecked with no object selected, checked when every listed
  // object is (the list narrowed to the selected ones, or the record counter's count equal to
  // the selection's); left as it is while the count is not known.
  void UpdateHeaderCheck(int SelectedCount);
  Ref<ILayerGrfApp> Layer() const;
  Ref<IGrfAppInterfaceEx> App() const;

  bool FCanEdit = false;
  std::string FPassword;
  Ref<IGrfFile> FGrfFile;
  bool FMakeSelect = false;
  bool FWorkActivated = false;
  std::array<QAction*, DbActionCount> FDbActions{};
  std::vector<QAction*> FGroupSeps;
  QAction* FSelectBtn = nullptr;
  QAction* FViewBtn = nullptr;
  QAction* FGrf2Sep = nullptr;
  QAction* FGrfNextSep = nullptr;
};

}  // namespace korvi
