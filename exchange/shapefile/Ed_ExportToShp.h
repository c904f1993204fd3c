#pragma once
// TfrmExportToShp: the shapefile export wizard. Its destination page takes a prefix of the
// destination files (shown as "<prefix>*.shp", the files being "<prefix>_point.shp" and so on),
// the coordinate system of the files, export by levels and whether areas with crossing rings go
// out all the same; a list beside shows what the files will be called. The code page of the
// attribute tables comes from the settings only. Settings in "Forms\TfrmExportToShp".

#include <string>
#include <vector>

#include "exchange/Ed_Export.h"
#include "exchange/shapefile/T_ExportShpController.h"

class QComboBox;
class QPlainTextEdit;

namespace korvi {

// The sample names of the destination files of a prefix (without folder), each with ".shp".
std::vector<std::string> ShpSampleFiles(const std::string& Base, bool ByLevels);
// The pattern the destination edit shows for a typed name: folder + base + "*.shp" (empty for an
// empty name); Base is set to the name without folder and extension.
std::string ShpDestPattern(const std::string& FileName, std::string& Base);

class TfrmExportToShp : public TfrmExport {
  Q_OBJECT
public:
  // The export of the application file (aDatabaseName, aTableName) opened with aPassword.
  TfrmExportToShp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                  const std::string& aPassword, TExchangeLayer Layer = VectorLayerExchange());
  // Over a controller made by the caller (tests hand one with their own application).
  TfrmExportToShp(QWidget* Owner, Ref<TExportShpController> Controller, TExchangeLayer Layer = VectorLayerExchange());
  ~TfrmExportToShp() override;

  TExportShpController& ShpController() { return *FShp; }

  // Controls, by their design names.
  QLabel* Label1;
  QComboBox* cmbCoord;
  QLabel* lblCodePage;
  QComboBox* cmbCodePage;
  QCheckBox* chbExportByLevels;
  QCheckBox* chbIgnoreCrossingArea;
  QPlainTextEdit* memSampleFileName;

  void chbExportByLevelsClick();

protected:
  void InitControls() override;
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;

private:
  void Build();
  // Rebuilds the sample list for the name and answers the pattern the edit shows.
  std::string UpdateSampleFiles(const std::string& FileName, bool ByLevels);
  void ShowSampleFiles(const std::string& Base, bool ByLevels);
  // The edit shows the pattern of its text (after typing ends, a choice in the save dialog, a
  // switch of the options).
  void ApplyPattern();
  TDroKinds SourceKinds();

  Ref<TExportShpController> FShp;
  TExchangeLayer FLayer;
  bool FUpdating = false;
};

}  // namespace korvi
