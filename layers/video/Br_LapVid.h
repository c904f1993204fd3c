#pragma once
// TfrmBrLapVid ("Úseky s videopasportem"): the rows of a manager's video table. Browsing shows,
// adds, edits and deletes rows, keeping the laps' lines in the manager's graphic file in step
// with the directions that still have films, finds a row's lap on the map and tests whether the
// rows' laps still exist in their networks. Choosing gives the lap identities of one row or of
// all rows of the list.

#include <QAction>

#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"

class QPushButton;

namespace korvi {

class TLayerVid;

// The direction set as the lap object's "VIDEODIRECT" text.
std::string VidDirsToText(tVideoDirects Dirs);

// Brings the lap object of a row's lap in step with the directions its lap still has rows in:
// the text updated, or the object deleted when none is left. Empty, or the error box's text.
std::string VidUpdateLapDirs(IVidFile& Vid, IVidObjFile& Obj, const tVidFileRec& Rec);

class TfrmBrLapVid : public TBrowserDlg {
public:
  TfrmBrLapVid(TLayerVid* Layer, QWidget* Owner = nullptr);
  ~TfrmBrLapVid() override;

  // Browsing; Idt the lap chosen with "Vyhledání v mapě" (left as it was otherwise).
  static void Execute(TLayerVid* Layer, const Ref<IjivDataSource>& DataSource, bool AllowView, TGrfIdt& Idt);
  // Choosing: true with the identities of the chosen row, or of all rows after "Vše".
  static bool Select(TLayerVid* Layer, const Ref<IjivDataSource>& DataSource, TGrfIdts& Idts);

  void RunExecute(const Ref<IjivDataSource>& DataSource, bool AllowView);
  bool RunSelect(const Ref<IjivDataSource>& DataSource, TGrfIdts& Idts);

  void ShowClick();
  void AddClick();
  void EditClick();
  void DelClick();
  void ViewClick();
  void CheckClick();
  // The batch export of the calibrations of the rows the list's filter admits.
  void ExportCalClick();
  void AllClick();

  // The focused row without BLOBs; false without one.
  bool FocusedRec(tVidFileRec& Rec);
  const TGrfIdt& Idt() const { return FIdt; }
  void UpdateActions() override;

  QAction *sbtShow, *sbtAdd, *sbtEdit, *sbtDel, *sbtExportCal, *tbxCheck, *TBXView;
  QPushButton* sbtAll;

protected:
  // The record dialog, the list of missing laps, the boxes (the tests answer them).
  virtual bool EditRecord(tVidFileRec& Rec, TModifyMode Mode);
  virtual void ViewRecord(tVidFileRec& Rec);
  virtual void ExportCalibrations(const TjivFilter& Filter);
  virtual bool ConfirmMissing(const Ref<IjivDataSource>& Missing);
  virtual bool Ask(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual void ShowInfo(const std::string& Text);
  virtual void ShowOpenError(const std::string& What, const std::string& Table, const std::string& Error);
  virtual bool HasBrwRight(const char* Key);

private:
  Ref<IVidFile> OpenVid(std::string& Error);
  Ref<IVidObjFile> OpenObj(std::string& Error);
  std::string TableName();
  void Reread(const tVidFileRec* Focus);
  // The film of a row being stored: a file-link stream or the file's bytes; false when the file
  // cannot be read.
  bool AttachFilm(tVidFileRec& Rec, const std::string& Path);

  TLayerVid* FLayer;
  TGrfIdt FIdt;
  bool FAllLaps = false;
  bool FAllowView = false;
};

}  // namespace korvi
