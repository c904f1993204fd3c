#pragma once
// The parcels hit by map objects: which parcels of the drawing an object hits past the layer's
// threshold, how many square metres of each an area object covers, and the two searches over the
// vector layer's selected objects (one row per hit parcel with its hit area, or one row per pair
// of object and parcel in the result table of hit parcels).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/F_Browser.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class TLayerPar;

// The text of a hit threshold (the configuration's "PercentPlot", 0 to 6); empty outside.
std::string ParHitThresholdText(int PercentPlot);

// The number of the street in which a covered part lies: the street network's location that
// holds it, else the lap nearest to its origin within 15 m; 0 without a street network layer.
std::int32_t CoveredPartStreet(const TLines& Part);
// The area in square metres of the part of the parcel that the area object covers; 0 when they
// do not overlap, or when the outlines only touch and no area can be measured. Street gets the
// number of the street of that part (CoveredPartStreet), 0 without a street network.
double LotHitArea(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Parcel, std::int32_t& Street);

struct TObjectLot {
  tSelPlotID Lot;            // Number: the parcel object's number; PlotID from its application data
  Ref<IGrfObject> Parcel;    // the parcel area object
};
// The parcel areas of the drawing ("Plot_Obj", level 3) that the object hits past the threshold,
// each parcel number once, in reading order; false when the drawing cannot be read.
bool CollectObjectLots(const Ref<IGrfFile>& ParObjFile, const Ref<IGrfObject>& Obj, int PercentPlot,
                       std::vector<TObjectLot>& Lots);

// Hit area and street of a parcel.
struct tAreaStr {
  double Vymera = 0;
  std::int32_t Street = 0;
};

// A row of the result table of hit parcels: one pair of selected object and hit parcel.
struct tAreaParRec {
  std::string ID;  // the parcel's register id, or "<area code>/<number>" for one the register lacks
  TGrfIdt Idt;
  tAreaStr AreaStr;
  std::uint32_t Katuze_Kod = 0;
  std::uint8_t Druh_Cislovani_Par = 0;
  std::int32_t Kmenove_Cislo_Par = 0;
  std::uint16_t Poddeleni_Cisla_Par = 0;
  std::uint8_t Dil_Parcely = 0;
  std::string Tel_Id;
  std::int32_t LV = 0;
};

// The result table of hit parcels: a temporary in-memory table of the parcel database, unique
// by object and parcel, with the sum of the hit areas and the most frequent street of a parcel.
class tAreaParFile {
public:
  static const TjivFields& Fields();
  static const TjivIndices& Indices();
  // Nil (Error says why) when the table cannot be made. A handler given replaces the one the
  // table's calculated columns (street and area names, the parcel number, owners) are asked of;
  // an open without one, or a failed one, keeps the last.
  static std::unique_ptr<tAreaParFile> Open(const std::string& Database, const std::string& Table,
                                            const TjivStoredProcedure& StoredProc, std::string& Error);
  // False when the pair of object and parcel is in the table already.
  bool RecordAdd(const tAreaParRec& Rec);
  // The sum of the hit areas of the parcel's rows (0 without any).
  double GetSurface(const std::string& ID);
  // The street of most of the parcel's rows with a street (0 without any).
  std::int32_t GetStreet(const std::string& ID);
  int Count();
  Ref<IjivTable> Table() const { return FTable; }

private:
  Ref<IjivTable> FTable;
};

// The register as the searches read it.
struct TParLotsRegister {
  // The register parcel of a hit parcel: by its id, else by its number as a land, then as a
  // building parcel; false when the register has none.
  std::function<bool(const tSelPlotID& Lot, tPar& Par)> ReadParcel;
  // The number of a title deed (0 when unknown); unset without the title-deed code book.
  std::function<std::int32_t(const std::string& TelId)> TelNumber;
};

// What the walk over the selected objects gathers.
struct TParLotsResult {
  // The plain form: the parcels in the order first hit, each with the hit area of the first area
  // object that covers some of it (parcels hit only by lines or points are listed without one).
  std::vector<tPar> Parcels;
  std::map<std::string, tAreaStr> AreaDict;
  // The list form: one row per object and parcel with a positive hit area.
  tAreaParFile* AreaParFile = nullptr;
  bool ListForm = false;
};

// One selected object: its hit parcels read from the register (a parcel the register lacks is
// identified by its area code and number) into the result. False when the drawing cannot be read.
bool WriteObjectLots(const Ref<IGrfFile>& ParObjFile, int PercentPlot, const TParLotsRegister& Register,
                     const Ref<IGrfObject>& Obj, TParLotsResult& Result);

// The two searches of the object commands, over the vector layer's selected objects.
void FindLotsForSelectedObjects(TLayerPar& Layer);
void FindListLotsForSelectedObjects(TLayerPar& Layer);

// The browser of the result table "Vybrané objekty včetně zasažených parcel (<threshold>)": the
// focused row's object record ("Prohlížení informačního záznamu objektu", also a double click)
// and its parcel's information ("Informace o parcele").
void ShowAreaParBrowser(tAreaParFile& File, const std::string& Threshold);

class TAreaParBrw : public TBrowserDlg {
public:
  explicit TAreaParBrw(QWidget* Owner = nullptr);
  void Run(const Ref<IjivDataSource>& DataSource, const TWizardFields& Columns, const std::string& Caption);
  void ShowBtnClick();
  void ShowParBtnClick();
  QAction* ShowBtn;
  QAction* ShowParBtn;

protected:
  void UpdateActions() override;

private:
  bool Focused(std::string& Id, TGrfIdt& Idt);
};

}  // namespace korvi
