#pragma once
// "Export kalibračních dat do souboru": the calibration points of every row of the active
// manager's table (of the rows a filter admits) into stand-alone calibration tables, one per film,
// named after the film and placed beside a referenced film or into one chosen folder.

#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/video/S_VidFile.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvi {

struct TCalExportOptions {
  // Into Folder instead of beside each referenced film.
  bool ToFolder = false;
  std::string Folder;
  // A table that exists is emptied and written again instead of skipped.
  bool Overwrite = false;
  // The session whose databases are folders (the tests take the engine's).
  std::string Session = "local";
};

// Exports the rows of the table with calibration points; the problems of single rows go to Log.
// The number of calibrations written.
int ExportVidCalibrations(IVidFile& Vid, const TCalExportOptions& Options, std::vector<std::string>& Log);

class TfrmExportCal : public TxForm {
public:
  explicit TfrmExportCal(QWidget* Owner = nullptr);
  static void Execute(const TjivFilter& aFlt);

  void PlaceClick();
  void ExportClick();

  QCheckBox* chbNX;
  QRadioButton *rbtVideo, *rbtCesta, *rbtSkip, *rbtOver;
  QLineEdit* dreKal;
  QPushButton *btnKal, *sbtExport, *sbtClose;
  TjivFilter Flt;
  std::string SessionName = "local";

protected:
  void done(int Result) override;
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowInfo(const std::string& Text);
  virtual void ShowOpenError(const std::string& Table, const std::string& Error);
  virtual Ref<IVidFile> OpenVidTable(std::string& Table, std::string& Error);
};

}  // namespace korvi
