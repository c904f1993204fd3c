#pragma once
// TfrmImportShpToRef: "Import ze souboru formátu Shapefile", the wizard of the shapefile import
// into a reference file. Page 1 the source file and the definition files the templates use;
// page 2 the destination level, the copying of definitions and of the attribute table, the
// coordinate system and unit of the file and the display attributes of the objects (over a
// temporary preview file of the user's own); page 3 the destination table in the reference
// database, emptied first on request.

#include <memory>
#include <string>

#include "exchange/Ed_Import.h"
#include "layers/external/reference/T_ImportShpToRefController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace korvi {

class IDefAttrFrame;

class TfrmImportShpToRef : public TfrmImport {
  Q_OBJECT
public:
  explicit TfrmImportShpToRef(QWidget* Owner, TShpRefLayerSite Site = {});
  TfrmImportShpToRef(QWidget* Owner, Ref<TImportShpToRefController> Controller, TShpRefLayerSite Site);
  ~TfrmImportShpToRef() override;

  TImportShpToRefController& ShpController() { return *FController; }

  // Controls, by their design names (the source and destination pages' are the base's).
  QToolButton* sbtObjLinkTable;
  QWidget* crPage2Params;
  QSpinBox* edtGrfNumber;
  QLineEdit* edtGrfName;
  QCheckBox* chbCopyObjDef;
  QCheckBox* chbImportDb;
  QComboBox* cmbCoord;
  QLabel* lbUoM;
  QComboBox* cmbUoM;

  void cmbCoordChange();
  void sbtObjLinkTableClick();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string AskSourceFileName(const std::string& Typed) override;

private:
  void Build();
  bool OpenPreviewFile();

  Ref<TImportShpToRefController> FController;
  std::unique_ptr<IDefAttrFrame> FAttrFrame;
  Ref<IGrfFile> FPreviewFile;
};

}  // namespace korvi
