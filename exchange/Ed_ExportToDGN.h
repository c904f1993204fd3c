#pragma once
// TfrmExportToDGN: "Export do souboru formátu DGN", the export wizard over the DGN export
// controller. Between the source page and the destination page it shows the level tree (each
// graphic level's DGN level, remembered per level in the session's store), the parameters of
// the export and the linked databases (the catalogue's table names and identifiers per level);
// an existing design file typed by hand is questioned before it is overwritten.

#include <string>

#include "exchange/Ed_Export.h"
#include "exchange/ExportDGNController.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// The text of the refused level numbers.
inline constexpr const char* DgnLevelsOutOfRangeText = "Vrstvy jsou mimo rozsah DGN (1..63)";

class TfrmExportToDGN : public TfrmExport {
  Q_OBJECT
public:
  // The wizard over a new controller of the source (its EMsg when the source does not open).
  TfrmExportToDGN(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                  const std::string& aPassword);
  TfrmExportToDGN(QWidget* Owner, Ref<TExportDGNController> Controller, TExchangeLayer Layer);
  ~TfrmExportToDGN() override;

  TExportDGNController& DgnController() { return *FDgn; }

  // Controls, by their design names.
  QCheckBox* chbDrawByWindow;
  QWidget* crPage5;
  QTreeWidget* trvLevelLinks;
  QWidget* crPage3;
  QRadioButton* rbtPositiveCoordKind;
  QRadioButton* rbtNegativeCoordKind;
  QComboBox* cmbScale;
  QSpinBox* edtScale;
  QToolButton* cpbBackgroundColor;
  QDoubleSpinBox* edtHeightKoefTxt;
  QDoubleSpinBox* edtWidthKoefTxt;
  QDoubleSpinBox* edtMoveYKoefTxt;
  QDoubleSpinBox* edtMoveXKoefTxt;
  QComboBox* cmbFont;
  QCheckBox* chbExportLabel;
  QRadioButton* chbObjToCell0;
  QRadioButton* chbObjToCell1;
  QRadioButton* chbPointToCell0;
  QRadioButton* chbPointToCell1;
  QRadioButton* chbDashToCell0;
  QRadioButton* chbDashToCell1;
  QRadioButton* chbHatchToCell0;
  QRadioButton* chbHatchToCell1;
  QCheckBox* chbWireframe;
  QWidget* crPage4;
  QCheckBox* chbMakeDbLink;
  QLineEdit* crSubDirDb;
  QCheckBox* chbMakeIdxFile;
  QTreeWidget* trvMSCatlog;
  QMenu* pmnLevelLinks;

  void chbObjToCellClick();
  void chbMakeDbLinkClick();
  // The level menu's commands on the tree; the numbering commands work on the selected leaves in
  // tree order.
  void SelectAllLevels();
  void ClearLevelSelection();
  // Every leaf's DGN level := its graphic level.
  void SetDefaultLevels();
  // Consecutive numbers from the one asked (proposed: the smallest selected, at most 63).
  void NumberSelectedAscending();
  // The number asked added to every selected leaf's.
  void ShiftSelected();
  // The number asked given to every selected leaf.
  void ChangeSelected();
  void SaveLevelsToFile();
  void LoadLevelsFromFile();
  // The leaves in tree order, and those of them selected.
  std::vector<QTreeWidgetItem*> Leaves() const;
  std::vector<QTreeWidgetItem*> SelectedLeaves() const;
  // A leaf's graphic level and DGN level number.
  static int LeafLevel(const QTreeWidgetItem* Leaf);
  static int LeafDgnLevel(const QTreeWidgetItem* Leaf);

protected:
  void InitControls() override;
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string AskDestFileName(const std::string& Typed) override;
  // The overwrite question (tests answer it).
  virtual bool AskOverwrite(const std::string& FileName);
  // The warning and error boxes (tests catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  // The one-number question of the level menu: Ranged limits it to the DGN levels 1 to 63.
  virtual bool AskLevelNumber(const std::string& Title, const std::string& Label, int& Value, bool Ranged);
  // The level-settings file to save into or load from; empty when cancelled.
  virtual std::string AskLevelsFile(bool Save);

private:
  void Build();
  void FillLevelTree();
  void FillCatalogTree();
  void ShowLeafNumber(QTreeWidgetItem* Item);
  void SetLeafNumber(QTreeWidgetItem* Item, int Number);
  void SetBackground(std::uint32_t Color);

  Ref<TExportDGNController> FDgn;
  std::uint32_t FBackground = 0xFFFFFFFF;
  bool FOverwritePrompt = false;
  bool FFilling = false;
};

}  // namespace korvi
