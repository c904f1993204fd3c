#pragma once
// TLockBrw: the permanent locks held on the objects of the vector layer's active file, one row per
// record of the lock table "Locks" of the active database. The check column shows and changes
// the layer's selection, the toolbar unlocks the focused object (by the application's permission
// and the user's access to the unlock action on the object's level) and finds it in the map, and
// the popup menu selects, inverts or empties the selection of the listed objects. Expired locks
// are deleted each time the list opens.
//
// The browser reaches the layer, its selection and the localisation through GrfBrwHooks(), as the
// list of graphic objects does; the lock manager through GrfLockMgr() and the change archive
// through the tables' registry.

#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"

class QMenu;
class QAction;

namespace korvi {

class TLockBrw : public TBrowserDlg {
public:
  explicit TLockBrw(QWidget* Owner = nullptr);
  ~TLockBrw() override;

  // The modal list of the active file's locks; an error box when the lock table does not open.
  static void Execute();

  // The same list without a modal loop (it stays until Close); false when it could not open.
  bool Open();
  void Close();

  // "Odemknout grafický objekt": asks, then releases the focused row's lock in one archive step.
  void UnlockBtnClick();
  // "Vyhledá objekt v mapě": the focused row's object shown in the map, the browser closed.
  void ViewBtnClick();
  // The popup menu's commands over the listed locks (the list's filter and the active table).
  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  // The user's click on a row's check box: the object's membership in the selection inverted.
  void RowChecked(PVirtualNode Node);
  // The row's locked object; false without a row.
  bool NodeIdt(PVirtualNode Node, TGrfIdt& Idt);
  bool FocusedIdt(TGrfIdt& Idt);
  // The buttons' states after the base's rules.
  void UpdateActions() override;

  // The condition that keeps the list to the active table.
  const std::string& GlobalFilter() const { return FGlobalFilter; }
  const std::string& TableName() const { return FTableName; }
  QAction* UnlockBtn() const { return FUnlockBtn; }
  QAction* ViewBtn() const { return FViewBtn; }
  QMenu* SelectMnu() const { return FSelectMnu; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertAllMnu() const { return FInvertAllMnu; }
  QAction* DeselectAllMnu() const { return FDeselectAllMnu; }
  int SelectColumn() const { return FSelectColumn; }

protected:
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void showEvent(QShowEvent* Event) override;

private:
  // Opens the lock table, deletes the expired locks and makes the list's restricted source.
  bool Prepare();
  void Release();
  void LockFormShow();
  void ApplyCheck(PVirtualNode Node);
  void ApplyChecks();
  // The list's filter and the active table's condition, for the selection's statements.
  std::string SelectionCondition() const;
  Ref<ILayerGrfApp> Layer() const;
  Ref<ISelectFile> Selection() const;

  Ref<ILockFile> FFile;
  Ref<IjivDataSource> FSource;
  std::string FDatabaseName;
  std::string FTableName;
  std::string FGlobalFilter;
  int FSelectColumn = -1;
  bool FApplying = false;
  QAction* FUnlockBtn = nullptr;
  QAction* FViewBtn = nullptr;
  QMenu* FSelectMnu = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertAllMnu = nullptr;
  QAction* FDeselectAllMnu = nullptr;
};

}  // namespace korvi
