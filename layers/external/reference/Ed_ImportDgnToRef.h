#pragma once
// TfrmImportDgnToRef: "Import ze souboru formátu DGN", the wizard of the DGN import into a
// reference file. Page 1 the source file (pre-read when the user goes on); page 2 the DGN levels
// with the destination number and name each goes to, the element kinds and the palette, external
// database and definition switches; page 3 the shift, zoom and quadrant with the extent the file
// will take, the text coefficients and code table; page 4 the destination table in the reference
// database, emptied first on request. The level links are saved to and loaded from level-settings
// files.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Ed_Import.h"
#include "layers/external/reference/T_ImportDgnToRefController.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// A row of the level list: the DGN level, its name and count, the destination and the check.
struct TDgnRefLevelRow {
  std::uint8_t DgnLevel = 0;
  std::string DgnName;
  std::uint16_t DestNumber = 0;
  std::string DestName;
  std::int32_t Count = 0;
  bool Checked = false;
};

// The destination a row shows: the link of its DGN level when that has a number, otherwise the
// DGN level itself named by the DGN name ("vrstva" + number when that is empty or "???").
void DgnRefRowDest(TDgnRefLevelRow& Row, const TDgnLevelLinks& Links);
// The checks of the checked rows, in list order: empty when they pass, else the warning.
std::string DgnRefCheckLevelRows(const std::vector<TDgnRefLevelRow>& Rows);

class TfrmImportDgnToRef : public TfrmImport {
  Q_OBJECT
public:
  explicit TfrmImportDgnToRef(QWidget* Owner, TShpRefLayerSite Site = {});
  TfrmImportDgnToRef(QWidget* Owner, Ref<TImportDgnToRefController> Controller, TShpRefLayerSite Site);
  ~TfrmImportDgnToRef() override;

  TImportDgnToRefController& DgnController() { return *FController; }

  // Controls, by their design names (the source and destination pages' are the base's).
  QWidget* crPage2Params;
  QTreeWidget* trvLevelLinks;
  QTreeWidget* trvElementKinds;
  QCheckBox* chbImportPalette;
  QCheckBox* chbImportExternalDb;
  QCheckBox* chbImportDefs;
  QMenu* pmnLevelLinks;
  QMenu* pmnElementKinds;
  QWidget* crPage3Params;
  QDoubleSpinBox* edtZoom;
  QDoubleSpinBox* edtMoveY;
  QDoubleSpinBox* edtMoveX;
  QRadioButton* rbtPositiveCoordKind;
  QRadioButton* rbtNegativeCoordKind;
  QLabel* lblRange;
  QDoubleSpinBox* edtHeightKoefTxt;
  QDoubleSpinBox* edtWidthKoefTxt;
  QDoubleSpinBox* edtMoveYKoefTxt;
  QDoubleSpinBox* edtMoveXKoefTxt;
  QComboBox* cmbTextEncoding;
  QCheckBox* chbTestWorkingRect;

  std::vector<TDgnRefLevelRow> LevelRows() const;
  void FillLevelRows(const std::vector<TDgnRefLevelRow>& Rows);
  // The commands of the level list's menu.
  void CheckAllLevels(bool Checked);
  void DefaultLevels();
  void SaveLevelsToFile();
  void LoadLevelsFromFile();
  void ReloadLevelsFromDgn();
  // The extent the file takes with the parameters shown (red outside the working area).
  void UpdateRange();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string AskSourceFileName(const std::string& Typed) override;
  // The level-settings file to save into or load from; empty when cancelled (tests answer it).
  virtual std::string AskLevelsFile(bool Save);

private:
  void Build();
  void FillKinds();
  std::vector<TDgnRefLevelRow> RowsOfController() const;

  Ref<TImportDgnToRefController> FController;
  bool FFilling = false;
};

}  // namespace korvi
