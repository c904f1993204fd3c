#pragma once
// "Import do správce videopasportu": the rows, films and lap objects of another manager (a local
// file beside its graphic file, or a manager of the video database) copied into the active one.

#include <string>

#include "layers/video/R_VidMerge.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvi {

class TfrmImportVidMgr : public TxForm {
public:
  // Database: the video database; ActMgr the target, whose tables the caller opened.
  TfrmImportVidMgr(const std::string& Database, const std::string& ActMgr, const Ref<IVidFile>& Vid,
                   const Ref<IVidObjFile>& Obj, QWidget* Owner = nullptr);
  ~TfrmImportVidMgr() override;
  // The dialog for the target ActMgr: true when a row and its object were written.
  static bool Execute(const std::string& ActMgr);

  void ImportClick();
  void ChooseClick();
  void UpdateSource();
  bool Imported() const { return FImported; }
  const TVidMergeResult& LastResult() const { return FResult; }

  QRadioButton *rbtDir, *rbtLst;
  QLineEdit *fneImport, *cmbLst;
  QPushButton *btnImport, *btnLst, *sbtImport, *sbtKonec;
  QCheckBox* chbPrepsat;

protected:
  // The boxes and the choices (the tests answer them).
  virtual void Beep();
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowOpenError(const std::string& What, const std::string& Database, const std::string& Table,
                             const std::string& Error);
  virtual void ShowLog(const std::vector<std::string>& Lines);
  virtual bool ChooseManager(std::string& Name);

private:
  std::string FDatabase, FActMgr;
  Ref<IVidFile> FVidAct;
  Ref<IVidObjFile> FGrVidAct;
  bool FImported = false;
  TVidMergeResult FResult;
};

}  // namespace korvi
