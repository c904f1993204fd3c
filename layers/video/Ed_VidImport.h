#pragma once
// "Naplnění správce videopasportu": the batch fill of one manager from a folder of films, with its
// test of the names, the deletion of films whose laps do not exist, and the parameter file that
// keeps the settings. The run itself is TVidBatchFill's.

#include <string>
#include <vector>

#include "layers/video/R_VidImport.h"
#include "layers/video/R_VidMgrList.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace korvi {

class TfrmImportVid : public TxForm {
public:
  // Database: the video database of the manager in Rec.
  TfrmImportVid(const tVidMgrRec& Rec, const std::string& Database, QWidget* Owner = nullptr);
  ~TfrmImportVid() override;
  // The dialog for the manager named in aRec: true when the fill left rows, aRec with the count.
  static bool Execute(tVidMgrRec& aRec);

  void StartClick();
  void TestClick();
  void DelVidClick();
  void LoadClick();
  void SaveClick();
  void PrerusClick();
  // The settings of the controls and back.
  TVidImportParams Params() const;
  void SetParams(const TVidImportParams& P);
  // Loads and saves the parameter file (false with the error box when it cannot be read or written).
  bool LoadParams(const std::string& FileName);
  bool SaveParams(const std::string& FileName);

  QLineEdit *dreVideo, *edtExt;
  QPushButton* btnVideo;
  QCheckBox *chbSub, *chbKal, *chbClear;
  QGroupBox* grbSet;
  QRadioButton *rbtBlob, *rbtBlobRef, *rbtRef, *rbtUnc, *rbtMap;
  QComboBox* cmbLevel;
  QLabel *lblCal, *lblNumCal, *lblOK, *lblErr;
  QPushButton *sbtTest, *sbtDelVid, *sbtLoad, *sbtSave, *sbtStart, *sbtPrerus, *sbtKonec;
  QStatusBar* stbStatus;

  const tVidMgrRec& Rec() const { return FRec; }
  bool Result() const { return FResult; }
  bool Running() const { return FRun; }
  TVidBatchFill& Fill() { return FFill; }

protected:
  void done(int Result) override;
  void AfterShow() override;
  // The boxes, the report and the file choices (the tests answer them).
  virtual void ShowInfo(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual bool Ask(const std::string& Text);
  virtual void ShowReport(const std::string& Title, const std::vector<TVidRejected>& Rejected);
  virtual std::string ChooseParamFile(bool Save);

private:
  bool CheckEntries();
  void Run(TVidFillMode Mode);
  void SetRunning(bool Running);
  void UpdateRef();
  void ShowCounts();
  void LoadSettings();
  void SaveSettings();
  std::string SettingsSection();

  tVidMgrRec FRec;
  std::string FDatabase;
  TVidBatchFill FFill;
  bool FResult = false;
  bool FRun = false;
  bool FSettingsLoaded = false;
};

}  // namespace korvi
