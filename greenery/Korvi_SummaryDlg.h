#pragma once
// The summary dialog "Sumační sestavy": the three reports of "Pasport zeleně" over the greenery
// records of the active graphic file: the area cards ("Charakteristika oblasti"), the summaries
// grouped by area, administrator, maintainer and class ("Sumáře") and the parcel summaries of a
// territory ("Parcely"). The choices are kept in the form storage, the territory of the "Parcely"
// page (with a hand-drawn area) in the configuration store under the form's section and "Summary".

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"
#include "greenery/Korvi_AreaCards.h"
#include "greenery/Korvi_Summary.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class IGrfFile;
class IHtmlReport;
class IMapCfgStorage;
class TcrCodeBook;
class THtmlReport;

// The hand-drawn territory as the configuration keeps it: "ElementCount", and per element i
// "CoordCount<i>" and per coordinate j "Coord<i>-<j>" ("Y;X" with "."). A stored area that does
// not read whole (bad counts or coordinates) reads as none; counts beyond what an area can hold are
// refused rather than allocated.
TLines ReadSummaryArea(IMapCfgStorage& Cfg, const std::string& Section);
void WriteSummaryArea(IMapCfgStorage& Cfg, const std::string& Section, const TLines& Area);
constexpr int SummaryAreaMaxElements = 1000;
constexpr int SummaryAreaMaxCoords = 100000;

// What the dialog reaches in the rest of the program; each unset while that part is absent (the
// territory layers then stay disabled, no area can be chosen, the report is shown by itself).
struct TSummaryEnv {
  std::function<Ref<IGrfAppInterfaceEx>()> App;
  std::function<Ref<IGrfFile>()> ActiveFile;
  std::function<Ref<ISelectFile>()> Selection;
  std::function<int()> SelectedCount;
  // "Předem vybraná plocha": allowed (one work file whose work kinds include areas) and its object.
  std::function<bool()> PreselectedAllowed;
  std::function<Ref<IGrfObject>()> PreselectedArea;
  // The area browser's choice of an area number.
  std::function<bool(std::int32_t& Number)> ChooseOblast;
  // The territory layers (0 city districts, 1 cadastral areas, 2 areas of influence): whether the
  // application has the layer, the user's choice of an item, an item's name and object.
  std::function<bool(int Layer)> HasTerritoryLayer;
  std::function<bool(int Layer, std::int32_t& Code)> ChooseTerritory;
  std::function<std::string(int Layer, std::int32_t Code)> TerritoryName;
  std::function<Ref<IGrfObject>(int Layer, std::int32_t Code)> TerritoryObject;
  std::function<Ref<IKorviParcels>()> Parcels;
  std::function<void(const Ref<IGrfObject>& Obj, TCarryRec& Carry)> VypocetVymer;
  // Shows the finished report (default: its own window); tests look at it here.
  std::function<void(THtmlReport& Report)> ShowReport;
};

class TSummaryDlg : public TxForm {
public:
  // The areas' register the dialog names and cards the areas from (Execute opens it).
  void SetAreas(const Ref<IKorviGrfDbFile>& Areas) { FObl = Areas; }
  explicit TSummaryDlg(QWidget* Owner = nullptr);
  ~TSummaryDlg() override;

  static TSummaryEnv& Env();
  // Shows the dialog when the areas' table and the active graphic file exist; Area in and out,
  // EditArea set when the user chose to draw the territory (not written when nothing was shown).
  static void Execute(Ref<IGrfObject>& Area, bool& EditArea);

  void FormShow();
  void FormHide();
  void OKBtnClick();
  void PageControlChange();
  void CheckParcelsChoice();
  void AreaBtnClick();

  QTabWidget* PageControl = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // "Charakteristika oblasti"
  QRadioButton* rbOblastAll = nullptr;
  QRadioButton* rbOblastSel = nullptr;
  QLineEdit* OblastEdi = nullptr;
  QCheckBox* cbOblastParcely = nullptr;
  QCheckBox* cbOblastSumar = nullptr;
  // "Sumáře": per grouping the buttons all, sum, selected
  QRadioButton* rbObl[3] = {nullptr, nullptr, nullptr};
  QRadioButton* rbSpr[3] = {nullptr, nullptr, nullptr};
  QRadioButton* rbUdr[3] = {nullptr, nullptr, nullptr};
  QRadioButton* rbTri[3] = {nullptr, nullptr, nullptr};
  QLineEdit* OblEdi = nullptr;
  TcrCodeBook* SpravceEdi = nullptr;
  TcrCodeBook* UdrzEdi = nullptr;
  TcrCodeBook* TridaEdi = nullptr;
  QRadioButton* rbSelected = nullptr;
  QRadioButton* rbAllObjects = nullptr;
  // "Parcely"
  QRadioButton* rbTerritory[3] = {nullptr, nullptr, nullptr};  // district, cadaster, region
  QLineEdit* TerritoryEdi[3] = {nullptr, nullptr, nullptr};
  QToolButton* TerritoryBtn[3] = {nullptr, nullptr, nullptr};
  QRadioButton* rbArea = nullptr;
  QPushButton* AreaBtn = nullptr;
  QRadioButton* rbPreselected = nullptr;

  std::int32_t OblastTag = -1;  // the area of OblastEdi
  std::int32_t OblTag = -1;     // the area of OblEdi
  std::int32_t FTerritory[3] = {0, 0, 0};  // FDistrict, FCadaster, FRegion
  Ref<IGrfObject> FArea;
  bool FEditArea = false;
  // The last report built (kept for the caller's look; the report window has shown it).
  Ref<THtmlReport> LastReport;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  std::string CfgSection();
  void LoadChoices();
  void SaveChoices();
  static std::int32_t Selector(QRadioButton* const (&Buttons)[3], std::int32_t Chosen);
  void ChooseOblast(QLineEdit* Edit, std::int32_t& Tag, QRadioButton* Selected);
  void ChooseTerritory(int Layer);
  std::string AreaName(std::int32_t Number);

  Ref<IKorviGrfDbFile> FObl;
  bool FShown = false;
};

}  // namespace korvi
