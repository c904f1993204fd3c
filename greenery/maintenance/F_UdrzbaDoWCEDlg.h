#pragma once
// The dialog "Naplnění historie PKU z provedené údržby": the areas, the term filter, the selected
// objects and the reference date the performed maintenance is dated by, and the transfer into the
// events history, optionally as one step of the change archive.

#include <cstdint>
#include <set>
#include <string>

#include "greenery/maintenance/R_UdrzbaDoWCE.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace korvi {

class TUdrzbaDoWCEDlg : public TxForm {
public:
  explicit TUdrzbaDoWCEDlg(QWidget* Owner);
  ~TUdrzbaDoWCEDlg() override;

  QGroupBox* ZaznamyBox;
  QCheckBox* chbVsechno;
  QPushButton* SeznamUdrzbaBtn;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QCheckBox* chbTerminy;
  QPushButton* TerminyBtn;
  QCheckBox* chbSelectedObjects;
  QCheckBox* chbPozadovanyDatum;
  QLabel* lbPozadovanyDatum;
  QDateEdit* dtPozadovanyDatum;
  QCheckBox* chbArchivovat;
  QPushButton* StartBtn;
  QPushButton* CancelBtn;

  static void Execute();

  void chbVsechnoClick();
  void chbTerminyClick();
  void chbPozadovanyDatumClick();
  void SeznamUdrzbaBtnClick();
  void TerminyBtnClick();
  void StartBtnClick();
  // The events added by the last transfer.
  std::int32_t Naplneno() const { return FNaplneno; }
  // The range of the term filter (tests set it instead of the terms dialog).
  TTerminRec& FiltrTermin() { return filtrTermin; }

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Build();
  void Locked(bool Locked);
  std::string Section();

  std::set<std::int32_t> FSele;
  TTerminRec filtrTermin;
  int FSelectedCount = 0;
  std::int32_t FNaplneno = 0;
  bool FShown = false;
};

}  // namespace korvi
