#pragma once
// The dialog "Sestava evidence údržby": the conditions of a compilation of the maintenance records
// (all areas or those chosen, a decade range of the terms, only performed terms, only the
// selected objects), the compilation into a new table, and the table's list, save, load and
// deletion. The save dialog "Uložit vytvořenou tabulku jako" and the list "Seznam evidence údržby"
// are here too.

#include <cstdint>
#include <set>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "greenery/maintenance/R_SestEvUdrRun.h"
#include "greenery/maintenance/S_SestEvUdr.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvi {

class TSaveTabSEUDlg : public TxForm {
public:
  explicit TSaveTabSEUDlg(QWidget* Owner);
  QLineEdit* edtTabulka;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  std::string FDatabase;
  void OkBtnClick();
  // Asks the name and saves File under "SEU_" and it; true when saved (File then empty), false
  // when cancelled or failed (File then holds the table under its former name).
  static bool Realizace(Ref<ISEUFile>& File);
};

class TSEUBrw : public TBrowserDlg {
public:
  explicit TSEUBrw(QWidget* Owner);
  ~TSEUBrw() override;
  static TWizardFields Wizards();
  // The list of the table, modal.
  static void Seznam(const Ref<ISEUFile>& File);
  // The list's caption: the table's conditions in parentheses.
  static std::string Caption(const Ref<ISEUFile>& File);

private:
  Ref<ISEUFile> FDb;
};

class TSEUDlg : public TxForm {
public:
  explicit TSEUDlg(QWidget* Owner);
  ~TSEUDlg() override;

  QGroupBox* ZaznamyBox;
  QCheckBox* chbVsechno;
  QPushButton* SeznamUdrzbaBtn;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QCheckBox* chbTerminy;
  QPushButton* TerminyBtn;
  QCheckBox* chbJenProvedene;
  QCheckBox* chbSelectedObjects;
  QPushButton* StartBtn;
  QPushButton* CancelBtn;
  QLabel* PocetPanel;
  QPushButton* LoadBtn;
  QPushButton* SaveBtn;
  QPushButton* SeznamBtn;
  QPushButton* DeleteBtn;

  // True when the dialog closed with a table saved.
  static bool Execute();

  void chbVsechnoClick();
  void chbTerminyClick();
  void UpdateStartButton();
  void SeznamUdrzbaBtnClick();
  void TerminyBtnClick();
  void StartBtnClick();
  void LoadBtnClick();
  void SaveBtnClick();
  void SeznamBtnClick();
  void DeleteBtnClick();
  // The unsaved compiled table closed with the dialog: saved after the question, else deleted.
  void CloseUnsaved();

  const Ref<ISEUFile>& Table() const { return FSEUFile; }
  bool NoveVytvoreno() const { return FNoveVytvoreno; }
  // The last compilation ended short of the last area.
  bool Incomplete() const { return FIncomplete; }

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  // The questions and the table's list, replaceable by tests.
  virtual bool Question(const std::string& Text);
  virtual void ShowList();

private:
  void Build();
  void DeleteTempTable();
  void Locked(bool Locked);
  bool UdrzbaAvailable();
  std::string Section();

  Ref<ISEUFile> FSEUFile;
  std::set<std::int32_t> FSele;
  TTerminRec filtrTermin;
  int FSelectedCount = 0;
  bool FNoveVytvoreno = false;
  bool FIncomplete = false;
  bool FShown = false;
};

}  // namespace korvi
