#pragma once
// "Kalibrace video souboru": the calibration points of one film as a list of distance and time,
// exported into a stand-alone calibration table beside the film or where the user saves it. The
// dialog never changes the row it was opened for.

#include <string>
#include <vector>

#include "layers/video/T_LayerVid.h"
#include "ui/T_xForm.h"

class QPushButton;
class QTreeWidget;

namespace korvi {

// The first of equal points is kept, the order preserved.
void RemoveDuplicateCalibrations(TCalibrationRecs& Recs);
// The points as listed: a first point away from the start in both distance and time gets the
// start (0 m, 0 s) before it.
TCalibrationRecs CalibrationWithStart(const TCalibrationRecs& Recs);
// "0.0" of the distance; the time as a time of day "hh:mm:ss:zzz" of whole milliseconds (a day
// and more wraps around).
std::string CalibrationDistanceText(double Distance);
std::string CalibrationTimeText(double Seconds);

// Where the save dialog starts: a referenced film's folder (with its trailing delimiter) and name
// without extension; a stored film's name as it is, with no folder.
struct TCalibrationTarget {
  std::string Folder;
  std::string Name;
};
TCalibrationTarget CalibrationProposedTarget(const tVidFileRec& Rec);

// Writes the points into the calibration table Table of the folder through the local session
// (created when missing, emptied first), duplicates removed from Recs itself, so that a later
// export writes the same points.
enum class TCalExportResult { Written, OpenFailed, WriteFailed };
TCalExportResult ExportCalibrationNX(const std::string& Folder, const std::string& Table, TCalibrationRecs& Recs,
                                     std::string& OpenError, const std::string& Session = "local");

class TfrmCalibration : public TxForm {
public:
  explicit TfrmCalibration(QWidget* Owner = nullptr);
  // Shows the points of the row; the dialog closes only with "Návrat", so the points come back
  // unchanged and the result is false.
  static bool Execute(const tVidFileRec& aRec, TCalibrationRecs& aCalibration);

  void Fill(const tVidFileRec& aRec, const TCalibrationRecs& aCalibration);
  // Saves the points into the table the user names (".nx3" only, in that case).
  void ExportToFileClick();
  // The export into a chosen file: the extension decides the form.
  void ExportTo(const std::string& FileName);
  const TCalibrationRecs& Calibration() const { return FCalibration; }

  QTreeWidget* trvCalibration;
  QPushButton* sbtExportToFile;
  QPushButton* sbtCancel;
  // The session whose databases are folders (the tests take the engine's).
  std::string SessionName = "local";

protected:
  // The save dialog and the boxes (the tests answer them).
  virtual bool AskFileName(const TCalibrationTarget& Target, std::string& FileName);
  virtual void ShowError(const std::string& Text);
  virtual void ShowOpenError(const std::string& Folder, const std::string& Table, const std::string& Error);

private:
  tVidFileRec FRec;
  TCalibrationRecs FCalibration;
};

}  // namespace korvi
