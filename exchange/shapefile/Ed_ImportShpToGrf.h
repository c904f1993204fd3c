#pragma once
// TfrmImportShpToGrf: "Import ze Shapefile do aktivního souboru", the wizard of the shapefile
// import into the vector layer's active file. Three pages: the source file; the target level (only
// levels on which the user may import shapes and whose application definition allows the file's
// kind), the coordinate system and unit of the file and the display attributes of the objects;
// and the numbering of new objects.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/Ed_Import.h"
#include "exchange/shapefile/T_ImportShpToGrfController.h"
#include "objects/attributes/I_GrfAttrServices.h"
#include "objects/nonvisual/T_ObjLevels.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace korvi {

class TGrfAttributesFrame;

inline constexpr const char* ShpImportNoSourceText = ImportSourceWarning;

// What the wizard asks besides the controller's layer: the levels of the active file and the
// object kinds the application allows on a level; unset, the active file's levels object and the
// vector layer's application answer.
struct TShpImportSite {
  std::function<tGrfLevelRecs()> FileLevels;
  std::function<TDroKinds(std::uint16_t Level)> LevelKinds;
  // The attribute editor's services; without them the page shows no attribute editor.
  Ref<IGrfAttrServices> AttrServices;
};

class TfrmImportShpToGrf : public TfrmActiveFileImport {
  Q_OBJECT
public:
  // The wizard over a new controller of the active file (the program's site).
  TfrmImportShpToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aPassword, const Ref<IGrfAttrServices>& AttrServices);
  TfrmImportShpToGrf(QWidget* Owner, Ref<TImportShpToGrfController> Controller, TExchangeLayer Layer,
                     TShpImportSite Site);
  ~TfrmImportShpToGrf() override;

  TImportShpToGrfController& Controller() { return *FController; }
  // The levels of the active file on which the user may import shapes, in the file's order.
  const std::vector<std::uint16_t>& PermitedLevels() const { return FPermitedLevels; }

  // Controls, by their design names (the source page's are the base's).
  QWidget* crPage2;
  QComboBox* cmbLevel;
  QComboBox* cmbCoord;
  QComboBox* cmbUoM;
  QLabel* lblUoM;
  TGrfAttributesFrame* GrfAttributesFrame = nullptr;
  QWidget* crPage3;
  QRadioButton* NewIdtMethod0Edi;
  QRadioButton* NewIdtMethod1Edi;
  QRadioButton* NewIdtMethod2Edi;

  void cmbCoordChange();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string SourceFileFilter() const override;

private:
  // The program's site over a new controller.
  TfrmImportShpToGrf(QWidget* Owner, const Ref<TImportShpToGrfController>& Controller,
                     const Ref<IGrfAttrServices>& AttrServices);
  void Build();
  void CollectPermitedLevels();

  Ref<TImportShpToGrfController> FController;
  TShpImportSite FSite;
  tGrfLevelRecs FFileLevels;
  std::vector<std::uint16_t> FPermitedLevels;
};

}  // namespace korvi
