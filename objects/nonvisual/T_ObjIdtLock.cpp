#include "objects/nonvisual/T_ObjIdtLock.h"

#include "objects/R_GrfAttr.h"

namespace korvi {

void TObjIdtLock::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 129;
  FIdts.clear();
}

void TObjIdtLock::Assign(const Ref<IMapObject>& Source) {
  Ref<IObjIdtLock> src = QueryInterface<IObjIdtLock>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  FIdts = src->FetchUsedGrfIdts();
}

std::int32_t TObjIdtLock::GetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif) {
  for (const TGrfIdt& i : FIdts)
    if (i.Kind == Kind && i.Level == Level && i.Specif == Specif) return i.Number;
  return 0;
}

void TObjIdtLock::SetLastUsedNumber(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) {
  for (TGrfIdt& i : FIdts)
    if (i.Kind == Kind && i.Level == Level && i.Specif == Specif) {
      i.Number = Number;
      return;
    }
  FIdts.push_back(TGrfIdt{Kind, Level, Specif, Number});
}

void TObjIdtLock::SaveNVData(TGrfWriter& Data) {
  Data.U8(0);
  Data.I32(static_cast<std::int32_t>(FIdts.size()));
  for (const TGrfIdt& i : FIdts) Data.Idt(i);
}

void TObjIdtLock::LoadNVData(TGrfReader& Data) {
  // The version byte is there even in an object of the format version 0.0.
  const std::uint8_t version = Data.U8();
  if (version != 0) UnknownDataVersion(version);
  const std::size_t n = Data.Count(Data.I32(), TGrfIdt::StoredSize, "TObjIdtLock");
  TGrfIdts idts;
  idts.reserve(n);
  for (std::size_t k = 0; k < n; ++k) idts.push_back(Data.Idt());
  FIdts = std::move(idts);
}

void TObjIdtLock::InfoNVData(TStringList& Lines) {
  Lines.Add("Poslední použité identifikátory:");
  for (const TGrfIdt& i : FIdts) Lines.Add("  " + GrfIdtText(i));
}

}  // namespace korvi
