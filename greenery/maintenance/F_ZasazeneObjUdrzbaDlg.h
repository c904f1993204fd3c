#pragma once
// The dialog "Vyhledání zasažených objektů údržbou": the areas, only performed terms and a decade
// range of the terms; the passport objects the maintenance touches become the vector layer's
// selection (added to the one there when the user says so), and the map is shown at them.

#include <cstdint>
#include <set>
#include <string>

#include "base/T_Common.h"
#include "greenery/maintenance/R_UdrzbaDoWCE.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace korvi {

class TZasazeneObjUdrzbouDlg : public TxForm {
public:
  explicit TZasazeneObjUdrzbouDlg(QWidget* Owner);
  ~TZasazeneObjUdrzbouDlg() override;

  QGroupBox* ZaznamyBox;
  QCheckBox* chbVsechno;
  QPushButton* SeznamUdrzbaBtn;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QCheckBox* chbJenProvedene;
  QGroupBox* TerminyBox;
  QCheckBox* chbTerminy;
  QPushButton* TerminyBtn;
  QPushButton* StartBtn;
  QPushButton* CancelBtn;

  // True with the rectangle of the objects found when they became the selection.
  static bool Execute(TMapRectF& Rect);

  void chbVsechnoClick();
  void chbTerminyClick();
  void SeznamUdrzbaBtnClick();
  void TerminyBtnClick();
  void StartBtnClick();
  TTerminRec& FiltrTermin() { return filtrTermin; }
  const std::vector<TGrfIdt>& Found() const { return FFound; }
  const TMapRectF& FoundRect() const { return FRect; }

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Build();
  void Locked(bool Locked);
  std::string Section();

  std::set<std::int32_t> FSele;
  TTerminRec filtrTermin;
  std::vector<TGrfIdt> FFound;
  TMapRectF FRect;
  bool FShown = false;
};

}  // namespace korvi
