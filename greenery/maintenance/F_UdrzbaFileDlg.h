#pragma once
// What the maintenance dialogs that carry areas to or from a file share: the records box (all
// areas, or those chosen from a checked list), the file's name with its picker, "Spustit" and
// "Návrat", when "Spustit" may be pressed, and the run shown with its meter and log. The schedule
// dialogs (F_UdrzbaHmgDlg.h) and the exchange dialogs (F_UdrzbaExchangeDlg.h) place the file's
// row and add what is their own.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "greenery/maintenance/R_UdrzbaHmg.h"
#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvi {

class IUdrzbaFile;
class TProgress;

// The user's choice of areas of the table in a checked list, starting from Sele; false when
// cancelled (Sele as it was).
bool UdrzbaChooseAreas(QWidget* Owner, const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele);

class TUdrzbaFileDlg : public TxForm {
public:
  // The session of the embedded engine a file's folder is opened in; unset: the database
  // manager's default session.
  static std::function<std::string()> LocalSession;

  QGroupBox* ZaznamyBox;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QPushButton* SeznamUdrzbaBtn;
  QCheckBox* chbVsechno;
  QLineEdit* FileName;  // fneDestFileName or fneSourceFileName
  QToolButton* FileNameBtn;
  QPushButton* CancelBtn;
  QPushButton* StartBtn;

  bool IsImport() const { return FImport; }
  std::set<std::int32_t>& Sele() { return FSele; }
  // "Spustit" wants all areas or some chosen; the way out a valid table name in an existing
  // folder, the way in an existing file (whose areas may then be chosen).
  void UpdateStartButton();
  void chbVsechnoClick();

protected:
  TUdrzbaFileDlg(QWidget* Owner, bool Import);

  // The records box, made but not placed.
  QGroupBox* BuildRecordsBox();
  // The file name's edit and its picker under Parent, not placed.
  void BuildFileRow(QWidget* Parent);
  // "Spustit" and "Návrat" on the right of a row, not placed; "Návrat" cancels the dialog.
  QHBoxLayout* BuildButtons();
  // The session a file's folder is opened in.
  static std::string FileSession();
  // A run's messages, meter and interruption shown by Progress.
  static void ShowRunIn(TProgress& Progress, THmgRunIo& Io);

  // The boxes and the area choice, replaceable by tests.
  virtual bool Question(const std::string& Text);
  virtual void Error(const std::string& Text);
  // The user's choice of areas of the table Areas into Sele; false when not chosen.
  virtual bool ChooseAreas(const Ref<IUdrzbaFile>& Areas, std::set<std::int32_t>& Sele);

  bool FImport;
  bool FShown = false;
  std::set<std::int32_t> FSele;
};

}  // namespace korvi
