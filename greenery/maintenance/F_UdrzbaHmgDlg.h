#pragma once
// The two dialogs of the maintenance schedule: "Export termínů (harmonogramu) operací oblastí
// údržby" writes the chosen areas of the work file with their operations into a pair of tables
// beside the file the user names; "Import termínů (harmonogramu) operací oblastí údržby" reads
// such a pair (the user picks the file of its areas' table) back into the work file's operations.
// Their file name and the all-records choice are kept in the session's configuration store.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "greenery/maintenance/R_UdrzbaHmg.h"
#include "ui/T_xForm.h"
#include "rtl/Interfaces.h"

class QCheckBox;
class QWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvi {

class IUdrzbaFile;

// The user's choice of areas of the table in a checked list, starting from Sele; false when
// cancelled (Sele as it was).
bool UdrzbaChooseAreas(QWidget* Owner, const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele);

class TUdrzbaHmgDlg : public TxForm {
public:
  TUdrzbaHmgDlg(QWidget* Owner, bool Import);
  ~TUdrzbaHmgDlg() override;

  // The session of the embedded engine the pair's folder is opened in; unset: the database
  // manager's default session.
  static std::function<std::string()> LocalSession;

  QGroupBox* ZaznamyBox;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QPushButton* SeznamUdrzbaBtn;
  QCheckBox* chbVsechno;
  QGroupBox* FileBox;  // DestFileBox or SourceFileBox
  QLineEdit* FileName;  // fneDestFileName or fneSourceFileName
  QToolButton* FileNameBtn;
  QPushButton* CancelBtn;
  QPushButton* StartBtn;

  bool IsImport() const { return FImport; }
  std::set<std::int32_t>& Sele() { return FSele; }
  void UpdateStartButton();
  void chbVsechnoClick();
  void FileNameChange();
  void SeznamUdrzbaBtnClick();
  void StartBtnClick();
  // Where the pair lies by the file name as it stands.
  THmgPlace Place() const;

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  // The boxes and the area choice, replaceable by tests.
  virtual bool Question(const std::string& Text);
  virtual void Error(const std::string& Text);
  // The user's choice of areas of the table Areas into Sele; false when not chosen.
  virtual bool ChooseAreas(const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele);
  // The run with its meter and log shown.
  virtual int Run(const THmgPlace& P);

private:
  void Build();
  std::string Section();
  bool FImport;
  bool FShown = false;
  std::set<std::int32_t> FSele;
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
