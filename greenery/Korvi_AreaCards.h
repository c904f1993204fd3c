#pragma once
// The area cards ("Charakteristika oblasti": the register data of each greenery area, the cadastral
// parcels its outline touches with their owners and land types, and its own summary) and the
// parcel summaries ("Parcely": for each parcel of a territory the greenery objects lying on it,
// cut to its outline and measured anew). Both write into the summary run's report and table.
//
// The parcels, their register records and owners come from the parcel layer and the cadastre
// register through IKorviParcels; the program hands in its layers, tests a double.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "greenery/Korvi_Summary.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class IGrfFile;
class IKorviGrfDbFile;

// A row of the cadastre register's code list of land types.
struct TKorviLandType {
  std::int32_t Kod = 0;
  std::string Nazev;
  double PlatnostDo = 0;  // end of validity (TDateTime); 0: open
};

class IKorviParcels : public virtual IInterface {
public:
  // The parcel objects an area object touches; false when the search failed or was interrupted
  // (the parcels found until then are still given).
  virtual bool GetObjectLots(const Ref<IGrfObject>& Area, std::vector<Ref<IGrfObject>>& Lots) = 0;
  // The parcel objects of a territory; false when no list could be had.
  virtual bool SelectObjectLots(const Ref<IGrfObject>& Territory, std::vector<Ref<IGrfObject>>& Lots) = 0;
  // The register record of a parcel object: its land-type code and title deed; false for none.
  virtual bool ParcelRecord(const Ref<IGrfObject>& Parcel, std::int32_t& DruPozKod, std::int64_t& TelId) = 0;
  // The names of the entitled subjects of a title deed.
  virtual std::vector<std::string> Owners(std::int64_t TelId) = 0;
  // The code list of land types; false when it cannot be opened.
  virtual bool LandTypes(std::vector<TKorviLandType>& Types) = 0;
  // The names of a cadastral area and a city district by code; empty when none.
  virtual std::string CadasterName(std::int32_t Code) = 0;
  virtual std::string DistrictName(std::int32_t Code) = 0;
};

// The parcel number of a parcel object's application data "Tribe", "Sap", "Part" (a missing or
// bad text reads 0).
std::string ParcelNumberOf(const Ref<IGrfObject>& Parcel);
// A decimal text of application data as an integer; 0 for a missing or bad text.
std::int32_t AppDataInt(const Ref<IGrfObject>& Obj, const std::string& Name);
// The land type's name for a code: empty without the code list or for an unknown code, "#" after
// a name whose validity ended before Today.
std::string LandTypeNameOf(const std::vector<TKorviLandType>* Types, std::int32_t Code, double Today);
// An object cut to a parcel's outline, as the parcel summary measures it: a point or an arc kept
// when its reference point lies inside, a line replaced by its parts inside, an area by its
// intersection; none when nothing is left.
Ref<IGrfObject> CutToOutline(const Ref<IGrfObject>& Obj, const TLines& Outline);
// The outline of an area object (none for other kinds).
TLines OutlineOf(const Ref<IGrfObject>& Obj);

class TAreaCardsRun {
public:
  TAreaCardsRun(TSummaryRun& Summary, IHtmlReport& Report);

  // Cards of the area Number, or of every area when Number is below 0.
  void ReportOblasti(std::int32_t Number);
  // One card from an area record; false when the run is to end (failed parcel search, interrupt).
  bool AreaCard(const void* Rec);
  // False when there is no territory or no parcel list (the report is then dropped).
  bool ParcelsReport(const Ref<IGrfObject>& Territory);
  // One object read for the current parcel.
  void ParcelObject(const Ref<IGrfObject>& Obj);

  // What the cards read.
  Ref<IKorviGrfDbFile> FObl;       // the areas' table (level 10)
  Ref<IGrfFile> FG;                // the active graphic file
  Ref<IKorviParcels> Parcels;      // none: the parcel search fails
  bool SearchParcels = false;      // "Vyhledat a vypsat zasažené parcely"
  bool PrintSummary = false;       // "Tisknout sumáře biologických i technických prvků"
  // The application's measure of an object's areas by slope class (VypocetVymer).
  std::function<void(const Ref<IGrfObject>& Obj, TCarryRec& Carry)> VypocetVymer;
  // Today as a TDateTime (land types whose validity ended are marked).
  double Today = 0;

private:
  void AreaParcels(const Ref<IGrfObject>& Area);
  void Cell(const std::string& Text);
  std::string Code(const char* Book, std::int32_t Value);

  TSummaryRun& FS;
  IHtmlReport& FR;
  bool FParcelsFailed = false;
  bool FLandTypesOpen = false;
  std::vector<TKorviLandType> FLandTypes;
  Ref<IDbFile> FDb;
  std::uint16_t FDbLevel = 0;
  std::string LParc;
  Ref<IGrfObject> FPar;
  TLines FParOutline;
};

}  // namespace korvi
