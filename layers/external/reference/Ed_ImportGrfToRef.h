#pragma once
// TfrmImportGrfToRef: "Import grafiky ze souboru interního formátu", the wizard of the import of
// an application file into a reference file. Three pages: the source (a local file by its path
// or a graphic table of the server, each connection kind keeping its own last text); the kinds
// the source holds, its levels with objects (grouped by the sections of their names) and the
// style theme whose look the objects take; the destination reference file, whether it is emptied
// first and the standing answer to identifiers it holds already. Leaving the last page makes the
// destination when it is missing.

#include <string>

#include "exchange/Ed_Processing.h"
#include "layers/external/reference/T_ImportGrfToRefController.h"
#include "objects/nonvisual/T_ObjThemes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TfrmImportGrfToRef : public TfrmProcessing {
  Q_OBJECT
public:
  TfrmImportGrfToRef(QWidget* Owner, TShpRefLayerSite Site);
  TfrmImportGrfToRef(QWidget* Owner, Ref<TImportGrfToRefController> Controller, TShpRefLayerSite Site);
  ~TfrmImportGrfToRef() override;

  TImportGrfToRefController& Controller() { return *FController; }

  QComboBox* cmbSourceConnectionType;
  QLineEdit* cbeSourceFileName;
  QToolButton* sbtSourceFileName;
  QWidget* crPage2;
  QTreeWidget* trvSelectedKinds;
  QTreeWidget* trvSelectedLevels;
  QCheckBox* chbApplyStyle;
  QComboBox* ThemeEdi;
  QWidget* crPage3;
  QLineEdit* cbeDestFileName;
  QToolButton* sbtDestFileName;
  QCheckBox* chbClearDestFile;
  QLabel* lblCollision;
  QRadioButton* rbtOverwriteAll;
  QRadioButton* rbtSkipAll;
  QRadioButton* rbtRenumberAll;
  QRadioButton* rbtRequest;

  void cmbSourceConnectionTypeChange();
  void cbeSourceFileNameButtonClick();
  void fneDestFileNameButtonClick();
  void chbClearDestFileClick();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  void PerformProcessing() override { FController->Import(); }
  void RestorePlacement(const std::string& Section) override;
  void SavePlacement(const std::string& Section) override;

private:
  void Build();
  bool LoadKindsPage();
  void FillLevelsTree(const Ref<INVLevels>& Levels, const Ref<IGrfSystemInfo>& Info);
  bool DestTableExists();

  Ref<TImportGrfToRefController> FController;
  std::string FSecondSourceFileName;
  int FShownConnection = 0;
  std::string FSourcePassword;
  Ref<IObjStyleThemes> FSourceTheme;
  std::string FDestPassword;
};

}  // namespace korvi
