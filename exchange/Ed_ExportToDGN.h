#pragma once
// TfrmExportToDGN: "Export do souboru formátu DGN", the export wizard over the DGN export
// controller. Between the source page and the destination page it shows the level tree (each
// graphic level's DGN level, remembered per level in the session's store), the parameters of
// the export and the linked databases; an existing design file typed by hand is questioned
// before it is overwritten.

#include <string>

#include "exchange/Ed_Export.h"
#include "exchange/ExportDGNController.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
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

  void chbObjToCellClick();
  // The level menu's commands on the tree.
  void SetDefaultLevels();
  // The leaves in tree order.
  std::vector<QTreeWidgetItem*> Leaves() const;

protected:
  void InitControls() override;
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string AskDestFileName(const std::string& Typed) override;
  // The overwrite question (tests answer it).
  virtual bool AskOverwrite(const std::string& FileName);
  // The warning box (tests catch it).
  virtual void ShowWarning(const std::string& Text);

private:
  void Build();
  void FillLevelTree();
  void ShowLeafNumber(QTreeWidgetItem* Item);
  void SetBackground(std::uint32_t Color);

  Ref<TExportDGNController> FDgn;
  std::uint32_t FBackground = 0xFFFFFFFF;
  bool FOverwritePrompt = false;
  bool FFilling = false;
};

}  // namespace korvi
