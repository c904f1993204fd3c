#pragma once
// TStreetLapDlg: the list of the street laps ("Seznam úseků uliční sítě") with the user's lap
// selection, which besides the shared commands adds the laps of a city district, a cadastral area,
// the chosen streets and the chosen crossings. TStreetLapStreetDlg lists the laps of one street,
// copied into a temporary table, with the same selection.

#include <typeinfo>

#include "layers/network/Br_StnBase.h"

namespace korvi {

extern const TWizardFields StreetLapColumns;

class TStreetLapDlg : public TStnBrowser {
public:
  explicit TStreetLapDlg(QWidget* Owner = nullptr);
  static void Execute();
  // True with the confirmed lap's record.
  static bool Select(TStreetLapRec& Rec);

  void SelectAreaClick(bool Dst);
  void SelectStreetClick();
  void SelectCrossingClick();
  // The focused lap's record dialog, shown or edited through the layer.
  void ShowBtnClick();
  void EditBtnClick();
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* EditBtn() const { return FEditBtn; }

  QAction* SelectDistrictMnu() const { return FSelectDistrictMnu; }
  QAction* SelectCadasterMnu() const { return FSelectCadasterMnu; }
  QAction* SelectStreetMnu() const { return FSelectStreetMnu; }
  QAction* SelectCrossingMnu() const { return FSelectCrossingMnu; }

  // Opens the tables through the layer; false when a table is missing.
  bool Prepare(const Ref<IStreetLapFile>& Laps = nullptr);
  // The list over its tables: modal view, or the choice of one lap into Rec.
  void Run(const std::string& Caption, const std::string& Config);
  bool RunSelect(const std::string& Caption, const std::string& Config, TStreetLapRec& Rec);

protected:
  std::string CheckOnSql(const void* Rec) override;
  std::string CheckOffSql(const void* Rec) override;
  void UpdateActions() override;
  // The list gives no value of its own: the lap file's handler answers the fields it names, the
  // rest come as read (for this type only, as the browsers' rule is).
  bool StoredProcedurePassesOn() const override { return typeid(*this) == typeid(TStreetLapDlg); }

  Ref<IStreetLapFile> FLaps, FSelect;

private:
  QAction* FSelectDistrictMnu;
  QAction* FSelectCadasterMnu;
  QAction* FSelectStreetMnu;
  QAction* FSelectCrossingMnu;
  QAction* FShowBtn;
  QAction* FEditBtn;
  bool FocusedLap(TStreetLap& Lap);
};

class TStreetLapStreetDlg : public TStreetLapDlg {
public:
  explicit TStreetLapStreetDlg(QWidget* Owner = nullptr) : TStreetLapDlg(Owner) {}
  ~TStreetLapStreetDlg() override;
  static void Execute(std::int32_t StreetNumber);
  static bool Select(std::int32_t StreetNumber, TStreetLapRec& Rec);
  // The street's laps in a temporary table; false (told to the user) when it cannot be made.
  bool MakeTempTable(std::int32_t StreetNumber);

protected:
  bool StoredProcedurePassesOn() const override { return typeid(*this) == typeid(TStreetLapStreetDlg); }

private:
  Ref<IStreetLapFile> FTemp;
};

}  // namespace korvi
