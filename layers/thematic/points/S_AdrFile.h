#pragma once
// The address table "Address": one record per address point of the town (its number, position,
// label rotation, cadastral area, street, descriptive and orientation number), the searches by
// cadastral area, by street, by several parts and by free text, and the renaming of the cadastral
// and street names the table keeps beside their numbers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/thematic/points/R_AdrText.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

struct TAddressRec {
  std::int32_t ID = 0;
  TMapCoordI Coord{0, 0};       // thousandths of a metre
  float Rotation = 0;
  std::int32_t CadNumber = 0;
  std::string CadName;
  std::int32_t StreetNumber = 0;
  std::string StreetName;
  TAdrNumberRec Number;
  friend bool operator==(const TAddressRec&, const TAddressRec&) = default;
};
using TAddressRecArray = std::vector<TAddressRec>;

extern const TjivFields AdrFileFields;
extern const TjivIndices AdrFileIndices;

using TAdrRecProc = std::function<void(const TAddressRec&)>;

class TAdrFile : public TJivFile {
public:
  TAdrFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName);
  static TjivTableInfo Info();

  // Attached in the default session (opened on first use, closed when idle); nil without the
  // table managers.
  static Ref<TAdrFile> Attach(const std::string& DatabaseName, const std::string& TableName);
  // Opened at once in the named session; nil and Error when that fails.
  static Ref<TAdrFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                            const std::string& TableName, bool CanCreate, TJivError& Error);

  bool RecordRead(std::int32_t ID, TAddressRec& Rec);
  bool RecordWrite(const TAddressRec& Rec);
  bool RecordDelete(std::int32_t ID);
  bool ClearAll();
  bool FindByCad(std::int32_t CadNumber, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                 TAddressRecArray& Recs);
  bool FindByStreet(std::int32_t StreetNumber, std::uint16_t OrientationNumber, char16_t ONSequence,
                    TAddressRecArray& Recs);
  bool Find(const std::string& CadName, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
            const std::string& StreetName, std::uint16_t OrientationNumber, char16_t ONSequence,
            TAddressRecArray& Recs);
  TReadResult FindText(const std::string& Text, int MaxCount, const TAdrRecProc& Proc);
  bool UpdateCadasterName(std::int32_t CadNumber, const std::string& CadName);
  bool UpdateStreetName(std::int32_t StreetNumber, const std::string& StreetName);

  // The display value of a field of a stored record (what the list browser shows).
  TjivValue DisplayValue(const void* Rec, const std::string& FieldName);
  // A point (map metres) in WGS 84 degrees, minutes and seconds; empty off the projection.
  static std::string DegreesText(const TMapCoordF& Point, bool Latitude);

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool ReadRange(const char* Index, const void* Low, const void* High, int Fields, TAddressRecArray& Recs);
  bool Rename(const char* Index, const char* Field, const char* NumberField, std::int32_t Number,
              const std::string& Name);
};

}  // namespace korvi
