#pragma once
// The lighting table "Lighting": one record per lighting device of the town (lamp posts and the
// like) with its inventory number, device, pole and acquisition type, position, street and
// cadastral area. The inventory number is the device's key for the users: every index but the
// primary one ends with it and is unique.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

struct TLightingRec {
  std::int32_t ID = 0;
  std::int32_t CadNumber = 0;
  std::string CadName;
  std::int32_t StreetNumber = 0;
  std::string StreetName;
  std::string InventoryNumber;
  std::int32_t DeviceType = 0;
  std::int32_t PoleType = 0;
  std::int32_t AcquisitionType = 0;
  TMapCoordI Coord{0, 0};  // thousandths of a metre
  float Rotation = 0;
  friend bool operator==(const TLightingRec&, const TLightingRec&) = default;
};

extern const TjivFields LgtFileFields;
extern const TjivIndices LgtFileIndices;

using TLgtRecProc = std::function<void(const TLightingRec&)>;
// The display value of a code of one of the three code lists ("DeviceType", "PoleType",
// "AcquisitionType"): the lighting layer names them while it is there.
using TLgtCodeNameHook = std::function<std::string(const std::string& CodeName, std::int32_t Number)>;

class TLgtFile : public TJivFile {
public:
  TLgtFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName);
  static TjivTableInfo Info();

  static Ref<TLgtFile> Attach(const std::string& DatabaseName, const std::string& TableName);
  static Ref<TLgtFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                            const std::string& TableName, bool CanCreate, TJivError& Error);

  bool RecordRead(std::int32_t ID, TLightingRec& Rec);
  bool RecordRead(const std::string& InventoryNumber, TLightingRec& Rec);
  // Replaces the record of the same inventory number, or adds it.
  bool RecordWrite(const TLightingRec& Rec);
  bool RecordDelete(const std::string& InventoryNumber);
  bool ClearAll();
  // Every record (matching Filter when given) in the order of inventory numbers.
  TReadResult ReadRecords(TProgressMode Progress, const std::string& Caption, const TLgtRecProc& Proc,
                          const std::string& Filter);
  bool UpdateCadasterName(std::int32_t CadNumber, const std::string& CadName);
  bool UpdateStreetName(std::int32_t StreetNumber, const std::string& StreetName);

  TjivValue DisplayValue(const void* Rec, const std::string& FieldName);
  static TLightingRec RecOf(const void* Data);
  void SetCodeNameHook(TLgtCodeNameHook Hook) { FCodeName = std::move(Hook); }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool Rename(const char* Index, const char* Field, std::int32_t Number, const std::string& Name);
  TLgtCodeNameHook FCodeName;
};

}  // namespace korvi
