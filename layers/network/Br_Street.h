#pragma once
// TStreetDlg: the list of the streets ("Seznam ulic") with the user's street selection, which
// besides the shared commands adds the streets of the chosen laps and the main streets of the
// chosen crossings, and lists the laps and the crossings of the focused street.

#include "layers/network/Br_StnBase.h"

namespace korvi {

extern const TWizardFields StreetColumns;

class TStreetDlg : public TStnBrowser {
public:
  explicit TStreetDlg(QWidget* Owner = nullptr);
  static void Execute();
  static bool Select(TStreetRec& Rec);

  void SelectLapClick();
  void SelectCrossingClick();
  // "Seznam úseků ulice" and "Seznam křižovatek ulice" of the focused street.
  void ListLapsClick();
  void ListCrossingsClick();

  QAction* SelectLapMnu() const { return FSelectLapMnu; }
  QAction* SelectCrossingMnu() const { return FSelectCrossingMnu; }
  QAction* ListLapsBtn() const { return FListLaps; }
  QAction* ListCrossingsBtn() const { return FListCrossings; }
  bool Prepare();

protected:
  std::string CheckOnSql(const void* Rec) override;
  std::string CheckOffSql(const void* Rec) override;
  void UpdateActions() override;

private:
  std::int32_t FocusedStreet();
  Ref<IStreetFile> FStreets, FSelect;
  QAction* FSelectLapMnu;
  QAction* FSelectCrossingMnu;
  QAction* FListLaps;
  QAction* FListCrossings;
};

}  // namespace korvi
