#pragma once
// TSelectGraphicDlg: selects the objects of the active graphic file by the share of each that lies
// inside one reference area: a city district, a cadastral area, an area of influence, a band
// around a street or a street lap, an area object of the active file, the areas of the current
// selection, or an area drawn by hand. Each accepted object enters the found set with its share as
// the clip value. Drawing by hand closes the dialog: the layer's action module runs the area mode
// and opens the dialog again with the drawn area.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/R_Polyline.h"
#include "base/T_SharedRecords.h"
#include "selection/R_DrawnArea.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QComboBox;
class QHideEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace korvi {

class IGrfFile;
class IMapCfgStorage;
class IGrfObject;
class TcrNumericEdit;

// A layer of numbered areas (districts, cadastral areas, areas of influence); absent parts mean
// the layer is not in the program, and its source stays disabled.
struct TAreaSourceLayer {
  std::function<bool(std::int32_t& Number)> Select;  // the layer's picker
  std::function<std::string(std::int32_t Number)> Name;
  std::function<TLines(std::int32_t Number)> Contour;  // the object's basic contour; none when missing
  bool Exists() const { return Select && Name && Contour; }
};

// The street network: streets and street laps with the elements of their line objects.
struct TStreetSourceLayer {
  std::function<bool(std::int32_t& Street)> SelectStreet;
  std::function<std::string(std::int32_t Street)> StreetName;
  std::function<TLines(std::int32_t Street)> StreetElements;
  std::function<bool(TStreetLap& Lap)> SelectStreetLap;
  std::function<std::string(const TStreetLap& Lap)> StreetLapName;
  std::function<TLines(const TStreetLap& Lap)> StreetLapElements;
  bool Exists() const { return SelectStreet && StreetName && StreetElements; }
};

struct TGraphicSelectSite {
  TSelectSite Select;
  // The active file as the layer holds it open (none: the dialog opens it).
  std::function<Ref<IGrfFile>()> ActiveFile;
  // An object of the active file chosen in its list (false when cancelled), and its name.
  std::function<bool(TGrfIdt& Idt)> PickActiveObject;
  std::function<std::string(const TGrfIdt& Idt)> ObjectName;
  // The kinds of the vector layer's working set (normally those held by the selection).
  std::function<TDroKinds()> WorkKinds;
  TAreaSourceLayer District, Cadaster, Region;
  TStreetSourceLayer Streets;
};

// A section of a configuration store as the drawn area's reading and writing use it (the dialog's
// own section of the session store); nothing is read from or written to no store.
TDrawnAreaStore DrawnAreaSection(const Ref<IMapCfgStorage>& St, const std::string& Section);

// The test of a share against the item of "Zařadit objekt".
bool GraphicShareAccepted(int PercentIndex, double Share);
// The share of the object inside the area (0 to 1): of its area for areas, of its length for lines,
// 1 or 0 for points and texts, as the object model measures it.
double GraphicShare(const Ref<IGrfObject>& Obj, const TLines& Area);
// The same share over an area prepared once for many objects (a selection's pass).
double GraphicShare(const Ref<IGrfObject>& Obj, const TAreaCutter& Area);
// The closed bands of half-width Distance on both sides of each element (only the first when
// FirstOnly), one contour each.
TLines StreetBands(const TLines& Elements, double Distance, bool FirstOnly);
// The candidates in the reading order of the test: groups, pictures, areas, ellipses, lines, arcs,
// dimensions, texts, points.
const TGrfKinds& GraphicCandidateKinds();
// Fills Found (bound to the active file) with every candidate of the active levels in the area's
// rectangle whose share inside the area passes the threshold, with the share as its clip value;
// in the intersection mode the candidates are the current selection's objects. File is the active
// file as the layer holds it open (its summary of where the objects lie is the one kept up to
// date); without one the file is opened.
TReadResult CollectByArea(const TSelectSite& Site, const TLines& Area, int PercentIndex, bool FromCurrent,
                          const Ref<ISelectFile>& Found, const Ref<IGrfFile>& File = nullptr);

class TSelectGraphicDlg : public TxForm {
  Q_OBJECT
public:
  TSelectGraphicDlg(QWidget* Owner, TGraphicSelectSite Site, const Ref<IGrfObject>& Area);

  // Shows the dialog with the area handed in (none: the remembered one). EditArea says whether
  // the user asked to draw the area; Area then holds the dialog's area.
  static void Execute(const TGraphicSelectSite& Site, Ref<IGrfObject>& Area, bool& EditArea);

  const TSetOperationRadios& Radios() const { return FRadios; }
  QRadioButton* DistrictChk() const { return FDistrictChk; }
  QRadioButton* GrfChk() const { return FGrfChk; }
  QRadioButton* SelectedChk() const { return FSelectedChk; }
  QRadioButton* AreaChk() const { return FAreaChk; }
  QPushButton* AreaBtn() const { return FAreaBtn; }
  QComboBox* PercentEdi() const { return FPercentEdi; }
  TcrNumericEdit* DistanceEdi() const { return FDistanceEdi; }
  QPushButton* OkBtn() const { return FOkBtn; }
  const Ref<IGrfObject>& Area() const { return FArea; }
  bool EditArea() const { return FEditArea; }
  void SetGrfIdt(const TGrfIdt& Idt);

  void UpdateOk();
  void OkBtnClick();
  void AreaBtnClick();
  // The reference area of the checked source; empty (after its message) when there is none.
  TLines ReferenceArea(bool& Stop);
  // The remembered values are written back when the dialog hides.
  void SaveSettings();

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  struct TSourceRow {
    QRadioButton* Chk = nullptr;
    QLineEdit* Edi = nullptr;
    QToolButton* Btn = nullptr;
  };
  TSourceRow SourceRow(QWidget* Parent, const char* Name, const char* Caption, const char* EdiName);
  void LoadSettings(const Ref<IGrfObject>& Area);
  void ShowNames();

  TGraphicSelectSite FSite;
  TSetOperationRadios FRadios;
  std::int32_t FDistrict = 0, FCadaster = 0, FRegion = 0, FStreet = 0;
  TStreetLap FStreetLap;
  TGrfIdt FGrfIdt;
  Ref<IGrfObject> FArea;
  bool FEditArea = false;
  QRadioButton* FDistrictChk = nullptr;
  QRadioButton* FCadasterChk = nullptr;
  QRadioButton* FRegionChk = nullptr;
  QRadioButton* FStreetChk = nullptr;
  QRadioButton* FStreetLapChk = nullptr;
  QRadioButton* FGrfChk = nullptr;
  QRadioButton* FSelectedChk = nullptr;
  QRadioButton* FAreaChk = nullptr;
  QLineEdit* FDistrictEdi = nullptr;
  QLineEdit* FCadasterEdi = nullptr;
  QLineEdit* FRegionEdi = nullptr;
  QLineEdit* FStreetEdi = nullptr;
  QLineEdit* FStreetLapEdi = nullptr;
  QLineEdit* FGrfEdi = nullptr;
  QPushButton* FAreaBtn = nullptr;
  QComboBox* FPercentEdi = nullptr;
  TcrNumericEdit* FDistanceEdi = nullptr;
  QPushButton* FOkBtn = nullptr;
};

}  // namespace korvi
