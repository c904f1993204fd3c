#pragma once
// TObjIdtLock (kind 129): the last object number handed out for each combination of kind, level
// and specif (the third part of an identity) of a graphic file, so that the numbers of deleted
// objects are not handed out again. A file keeps one under the identity (129, 0, 0, 0); the graphic-file table reads it,
// raises the number of the combination with SetLastUsedNumber and writes it back.
//
// Payload: data version 0 (always present, whatever the object's stored version), a 32-bit
// count and 11 bytes per entry (kind, level, specif, number). The XML form has no payload.

#include "objects/nonvisual/T_NVObject.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

class IObjIdtLock : public virtual INVObject {
public:
  // A copy of the entries, in the order of their first use.
  virtual TGrfIdts FetchUsedGrfIdts() = 0;
  TGrfIdts UsedGrfIdts() { return FetchUsedGrfIdts(); }
  // The last number of the combination; 0 when there is none.
  virtual std::int32_t GetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif) = 0;
  // Sets the number of the combination, appending an entry when there is none.
  virtual void SetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) = 0;
};

class TObjIdtLock : public TNVObject, public virtual IObjIdtLock {
public:
  TObjIdtLock() { Clear(); }

  std::string ClassName() override { return "TObjIdtLock"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  TGrfIdts FetchUsedGrfIdts() override { return FIdts; }
  std::int32_t GetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif) override;
  void SetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) override;

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return !FIdts.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>&) override {}
  void SaveToXMLDyn(const Ref<IXmlNode>&) override {}

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjIdtLock()); }

private:
  TGrfIdts FIdts;
};

}  // namespace korvi
