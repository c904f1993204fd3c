#pragma once
// The two dialogs of the maintenance schedule: "Export termínů (harmonogramu) operací oblastí
// údržby" writes the chosen areas of the work file with their operations into a pair of tables
// beside the file the user names; "Import termínů (harmonogramu) operací oblastí údržby" reads
// such a pair (the user picks the file of its areas' table) back into the work file's operations.
// Their file name and the all-records choice are kept in the session's configuration store.

#include <string>

#include "greenery/maintenance/F_UdrzbaFileDlg.h"
#include "greenery/maintenance/R_UdrzbaHmg.h"

class QGroupBox;
class QWidget;

namespace korvi {

class TUdrzbaHmgDlg : public TUdrzbaFileDlg {
public:
  TUdrzbaHmgDlg(QWidget* Owner, bool Import);
  ~TUdrzbaHmgDlg() override;

  QGroupBox* FileBox;  // DestFileBox or SourceFileBox

  void FileNameChange();
  void SeznamUdrzbaBtnClick();
  void StartBtnClick();
  // Where the pair lies by the file name as it stands.
  THmgPlace Place() const;

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  // The run with its meter and log shown.
  virtual int Run(const THmgPlace& P);

private:
  void Build();
  std::string Section();
};

class TExportHMGDlg : public TUdrzbaHmgDlg {
public:
  explicit TExportHMGDlg(QWidget* Owner) : TUdrzbaHmgDlg(Owner, false) {}
  static void Execute();
};

class TImportHMGDlg : public TUdrzbaHmgDlg {
public:
  explicit TImportHMGDlg(QWidget* Owner) : TUdrzbaHmgDlg(Owner, true) {}
  static void Execute();
};

}  // namespace korvi
