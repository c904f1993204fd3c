#pragma once
// TRefBrw: "Grafické objekty", the list of the objects of one reference file (or of an external
// table linked to one) on the system's list browser. The check column shows and changes the
// reference file's selection kept by the layer; the list can be narrowed to the selected objects
// (a temporary table filled by one statement), and the focused object's description is shown as
// a report. Objects are read from the file the layer is browsing at the time.

#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/grf/I_SelectFile.h"

class QAction;
class QMenu;

namespace korvi {

class IGrfFile;
class TLayerRef;

class TRefBrw : public TBrowserDlg {
public:
  explicit TRefBrw(QWidget* Owner = nullptr);
  ~TRefBrw() override;

  // The modal choice of one row: true with its record in Rec when confirmed. The list's settings
  // are stored under the browser's name and the graphic table's name.
  static bool Select(TLayerRef* Layer, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, void* Rec,
                     const std::string& GrfTableName, const std::string& GrfPassword,
                     const std::string& BrowserCaption, const std::string& BrowserName);

  // Binds the browser to the layer and the reference file whose selection it shows (the modal
  // Select does it itself).
  void Prepare(TLayerRef* Layer, const std::string& GrfTableName, const std::string& GrfPassword);

  // The grid's menu and the toolbar's commands.
  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  void SeleRecClick();
  // The focused object's description as report lines (empty without a readable object); the
  // button shows them.
  std::vector<std::string> InfoLines(std::string& Title);
  void InfoBtnClick();
  // The user's click on a row's check box (the grid's check was already toggled).
  void RowChecked(PVirtualNode Node);
  // The picture of a cell: the object's kind and whether documents are linked; -1 for none.
  int CellImage(PVirtualNode Node, int Column);

  bool OnlySelected() const { return FSelect != nullptr; }
  const Ref<ISelectFile>& SelectFile() const { return FSelectFile; }
  QAction* SeleRecBtn() const { return FSeleRec; }
  QAction* InfoBtn() const { return FInfoBtn; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertAllMnu() const { return FInvertAllMnu; }
  QAction* DeselectAllMnu() const { return FDeselectAllMnu; }
  int SelectFieldColumn() const { return FSelectColumn; }
  // The condition of the bulk commands: the drawable and definition kinds below 128 only.
  std::string BulkCondition() const;

  void UpdateActions() override;

protected:
  void RestartRecordCounter() override;
  void UpdateSelectionStatus() override;
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  bool NodeIdt(PVirtualNode Node, TGrfIdt& Idt);
  bool FocusedIdt(TGrfIdt& Idt) { return NodeIdt(Grid()->FocusedNode(), Idt); }
  Ref<IGrfFile> BrowsedFile() const;
  void RefFormShow();
  void FindSpecialColumns();
  void ApplyCheck(PVirtualNode Node);
  void ApplyChecks();
  bool SelectOn();
  void SelectOff();
  void Rebind(const Ref<IjivDataSource>& Source);
  bool DeleteSelectRow(const TGrfIdt& Idt);

  TLayerRef* FLayer = nullptr;
  std::string FGrfTableName;
  std::string FGrfPassword;
  Ref<ISelectFile> FSelectFile;
  Ref<IjivTable> FSelect;
  Ref<IjivDataSource> FOrigFile;
  int FKindColumn = -1;
  int FDocumentsColumn = -1;
  int FSelectColumn = -1;
  bool FApplying = false;
  QAction* FSeleRec = nullptr;
  QAction* FInfoBtn = nullptr;
  QMenu* FSelectMnu = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertAllMnu = nullptr;
  QAction* FDeselectAllMnu = nullptr;
};

}  // namespace korvi
