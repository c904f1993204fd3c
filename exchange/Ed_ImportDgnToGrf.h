#pragma once
// TfrmImportDgnToGrf: "Import z DGN do aktivního souboru", the wizard of the DGN import into the
// vector layer's active file. Four pages: the source file (pre-read when the user goes on), the
// element kinds and the DGN levels with the graphic level each goes to, the import's parameters
// (shift, zoom, quadrant, the text coefficients and code table, with the extent the file will
// take), and the identifiers (numbering of new objects, the standing answer to collisions). The
// level links are saved to and loaded from level-settings files.

#include <string>
#include <vector>

#include "exchange/Ed_Import.h"
#include "exchange/ImportDgnToGrfController.h"
#include "objects/nonvisual/T_ObjLevels.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

inline constexpr const char* DgnImportNoLevelText = "Vyberte prosím vrstvu(y) pro import objektů.";
inline constexpr const char* DgnImportNoKindText = "Vyberte prosím druh(y) elementu(ů) pro import objektů.";

class TfrmImportDgnToGrf : public TfrmActiveFileImport {
  Q_OBJECT
public:
  // The wizard over a new controller of the active file.
  TfrmImportDgnToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aPassword);
  TfrmImportDgnToGrf(QWidget* Owner, Ref<TImportDgnToGrfController> Controller, TExchangeLayer Layer);
  ~TfrmImportDgnToGrf() override;

  TImportDgnToGrfController& Controller() { return *FController; }
  const tGrfLevelRecs& DestLevels() const { return FDestLevels; }

  // Controls, by their design names (the source page's are the base's).
  QWidget* crPage2;
  QTreeWidget* trvElementKinds;
  QTreeWidget* trvLevelLinks;
  QCheckBox* chbImportDefs;
  QMenu* pmnLevelLinks;
  QMenu* pmnElementKinds;
  QWidget* crPage3;
  QDoubleSpinBox* edtMoveY;
  QDoubleSpinBox* edtMoveX;
  QDoubleSpinBox* edtZoom;
  QRadioButton* rbtPositiveCoordKind;
  QRadioButton* rbtNegativeCoordKind;
  QLabel* lblRange;
  QCheckBox* chbTestWorkingRect;
  QDoubleSpinBox* edtHeightKoefTxt;
  QDoubleSpinBox* edtWidthKoefTxt;
  QDoubleSpinBox* edtMoveYKoefTxt;
  QDoubleSpinBox* edtMoveXKoefTxt;
  QComboBox* cmbTextEncoding;
  QWidget* crPage4;
  QRadioButton* rbtIdtUnique;
  QRadioButton* rbtIdtRandom;
  QRadioButton* rbtIdtFree;
  QRadioButton* rbtCollisionRequest;
  QRadioButton* rbtCollisionOverwriteAll;
  QRadioButton* rbtCollisionSkipAll;
  QRadioButton* rbtCollisionInsertAll;

  // The level rows as the tree shows them, in order.
  struct TLevelRow {
    std::uint8_t DgnLevel = 0;
    std::string DgnName;
    std::uint16_t DestNumber = 0;
    std::string DestName;
    std::int32_t Count = 0;
    bool Checked = false;
  };
  std::vector<TLevelRow> LevelRows() const;

  // The commands of the level tree's menu.
  void CheckAllLevels(bool Checked);
  void DefaultLevels();
  void AddNewLevel();
  void ChangeDestLevels();
  void SaveLevelsToFile();
  void LoadLevelsFromFile();
  // The edited text of a row's destination: the number before the first blank, the name after.
  void SetRowDest(QTreeWidgetItem* Row, const std::string& Text);
  // The extent the file takes with the parameters shown, and whether it lies in the working
  // extent (the text is red when it does not).
  void UpdateRange();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string SourceFileFilter() const override;

  // What the wizard asks besides the base's (tests answer them).
  // The level-settings file to save into or load from; empty when cancelled.
  virtual std::string AskLevelsFile(bool Save);
  virtual bool AskNewLevel(std::int32_t& Number, std::string& Name);
  // Index into DestLevels() of the destination for the selected rows.
  virtual bool AskDestLevel(int& Index);

private:
  void Build();
  void FillKinds();
  void FillLevelLinks(const TDgnLevels& Levels, const TDgnLevelLinks& Links, const TByteSet& Selected);
  void AddDestLevel(std::uint16_t Number, const std::string& Name);
  std::string DestLevelName(std::uint16_t Number) const;
  bool IsDestLevel(std::uint16_t Number) const;
  void ShowRow(QTreeWidgetItem* Row);
  void FitLevelColumns();
  static std::string LevelColumnKey(int Column);
  void LoadLevelColumns();
  void SaveLevelColumns();
  void UpdateMenus();

  Ref<TImportDgnToGrfController> FController;
  TDgnLevels FSrcLevels;
  tGrfLevelRecs FDestLevels;
  TByteSet FSelectedLevels;
  tSetOfDgnKind FSelectedKinds;
  std::int32_t FLastNewLevel = 1;
  bool FFilling = false;
  // The widths the source and destination columns do not go below.
  int FLevelColumnWidth[2] = {0, 0};
};

}  // namespace korvi
