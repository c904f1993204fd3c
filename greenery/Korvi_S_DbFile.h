#pragma once
// The attribute table of a greenery level while the greenery application is active: the vector
// layer's database part of a graphic file, with the area names the register's dialogs look up and
// the values of the calculated columns "StreetNumber", "WGS", "Position" and "ZastoupeniTaxonu"
// that browsers, reports and exports ask for.

#include <functional>
#include <map>
#include <string>

#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class IKorviGrfDbFile : public virtual IDbFile {
public:
  // Deletes every record of the table; the table's success.
  virtual bool ClearDb() = 0;
  // Whether an area record (level 10) bears the name.
  virtual bool ExistujeNazevOblasti(const std::string& Nazev) = 0;
  // The name of the area with the number; "???" when there is none.
  virtual void DodejNazevOblasti(std::int32_t Oblast, std::string& Nazev) = 0;
};

// One taxon of the catalogue as a share text names it.
struct TTaxonNames {
  std::string NzvCesky;
  std::string NzvLatinsky;
};

// Closes a table when the job that opened it ends: a table a dialog or an action opens for one job
// is not left open for its last holder to release.
struct TKorviTableClose {
  Ref<IjivFile> File;
  ~TKorviTableClose() {
    if (File) File->Close();
  }
};

class TKorviGrfDbFile : public TDbFile, public virtual IKorviGrfDbFile {
public:
  using TDbFile::TDbFile;

  // The application interface's opener of level databases (the same arguments as TDbFile's).
  static Ref<IDbFile> Open(const std::string& SessionName, const std::string& Database,
                           const std::string& GrfTableName, const std::string& DbTableName,
                           const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                           const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           TjivTableOpenOptions OpenOptions, TJivError& Error);

  bool ClearDb() override;
  // The value of a calculated column by its name, also of one the table does not define ("WGS",
  // which exports add): what the browsers' columns get.
  TjivValue Calculated(const void* Rec, const std::string& FieldName) {
    TjivValue v;
    StoredProcedure(Rec, -1, FieldName, v);
    return v;
  }
  bool ExistujeNazevOblasti(const std::string& Nazev) override;
  void DodejNazevOblasti(std::int32_t Oblast, std::string& Nazev) override;

  // The taxa catalogue's names of a taxon number (false when the catalogue does not hold it or
  // cannot be opened): the catalogue's table "TAXON"; tests set their own.
  static std::function<bool(std::int32_t Taxon, TTaxonNames& Names)> TaxonLookup;
  // The shares array of a record (fifteen entries of five bytes) as the browsers show it: the
  // first Count entries (at most fifteen) as "share % Czech - Latin", joined by "; ".
  static std::string TaxaRepresentationText(std::uint16_t Count, const std::uint8_t* Taxony);
  // The vector layer's work file, which the coordinates of records are read from; the program
  // sets it to the layer's.
  static std::function<Ref<IGrfFile>()> WorkFileOfLayer;
  // The user's coordinate format of "Position"; the program sets it to the settings'.
  static std::function<TCoordFormat()> UserCoordFormat;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool ObjectOfRecord(const TGrfIdt& Idt, Ref<IGrfObject>& Obj);
  // "Czech - Latin" of a taxon number, "nezadáno" for none, the number for one the catalogue
  // does not hold.
  std::string TaxonText(std::int32_t Taxon);
  std::map<std::int32_t, std::string> FTaxonTexts;


  Ref<IGrfObject> FStoredObject;
  Ref<IGrfFile> FStoredFile;
};

}  // namespace korvi
