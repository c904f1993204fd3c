#pragma once
// "Záznam uličního úseku s videem": one row of a video table. Viewing shows everything read only
// and plays the film or shows its calibration points; editing sets the lap (a new row only), the
// direction, lane, shooting date, lap length and how the film is kept, with its file. The dialog
// edits the caller's record in place and writes nothing itself: the lap list stores the row.

#include <string>

#include "layers/video/T_LayerVid.h"
#include "ui/T_xForm.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace korvi {

// The files the film field offers, and the only ones played outside the program.
extern const char* const VidFilmMasks;
bool VidPlayableFile(const std::string& Path);

class TfrmVidLap : public TxForm {
public:
  TfrmVidLap(tVidFileRec* aRec, bool aEdit, TModifyMode aMode, QWidget* Owner = nullptr);
  // Editing: true when closed with OK, the record then holding the edited values.
  static bool Execute(tVidFileRec* aRec, TModifyMode Mode, class TLayerVid* aLayer = nullptr);
  // Viewing.
  static void Execute(tVidFileRec* aRec, class TLayerVid* aLayer = nullptr);

  // The controls filled from the record (the form's showing).
  void FormShow();
  void NetworkChange();
  void UsekClick();
  void LapLenClick();
  // The file chosen in the film field's dialog (empty: cleared).
  void SetFile(const std::string& Path);
  // The file check, with the lap part for OK; false with the first problem shown.
  bool FileLapCheck(bool WithLap);
  bool UniqueCheck();
  void OKBtnClick();
  // The dialog's values into the record.
  void StoreInto();
  void VideoClick();
  void CalClick();
  tSavedVideo ChosenStorage() const;

  QTabWidget* pgc;
  QComboBox* cmbSit;
  QLineEdit *Lap1Edi, *Lap2Edi, *edtNazUs, *edtCisUl, *edtNazUl, *edtCisSil, *edtSoubor, *fneRef;
  QStackedWidget* nbkSit;
  QPushButton *sbtUsek, *btnLapLen, *sbtCal, *sbtVideo, *btnRef, *OKBtn, *CancelBtn;
  QDoubleSpinBox* edtLapLen;
  QRadioButton *rbtSmer, *rbtProti, *rbtBlob, *rbtBlobRef, *rbtRef;
  QSpinBox* edtLane;
  QDateEdit* dedPorizeni;
  // The video layer whose active manager the checks and playing read (the program's by default).
  class TLayerVid* Layer = nullptr;
  QLineEdit *CreationUserEdi, *CreationDateEdi, *CreationTimeEdi, *UpdateUserEdi, *UpdateDateEdi, *UpdateTimeEdi;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The boxes, the file dialog, the shell and the calibration dialog (the tests answer them).
  virtual void ShowInfo(const std::string& Text);
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual bool AskFile(std::string& Path);
  virtual bool OpenInShell(const std::string& Path);
  virtual void ShowCalibration(const TCalibrationRecs& Recs);
  // The active manager's video table, as the checks and playing open it.
  virtual Ref<class IVidFile> OpenVidTable(std::string& Error);

private:
  void ShowLap();
  TDateTime ChosenDate() const;
  tVidFileRec* FRec;
  bool FEdit;
  TModifyMode FMode;
  // The full path of the chosen film; empty when none is chosen.
  std::string FFile;
};

}  // namespace korvi
