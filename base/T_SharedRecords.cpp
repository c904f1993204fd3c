#include "base/T_SharedRecords.h"

namespace korvi {

void ArchiveActRecToV4(const TArchiveActRec& Source, TArchiveActRec4& Dest) {
  Dest.GroupId = Source.GroupId;
  Dest.OriginalServerId = Source.OriginalServerId;
  Dest.OriginalId = static_cast<std::int32_t>(Source.OriginalId);
  Dest.User = Source.User;
  Dest.GrfTableName = Source.GrfTableName;
  Dest.GroupName = Source.GroupName;
  Dest.ObjectName = Source.ObjectName;
  Dest.Street = Source.Street;
  Dest.UpdateTime = Source.UpdateTime;
  Dest.Rect = Source.Rect;
  Dest.GrfCount = Source.GrfCount;
  Dest.DbCount = Source.DbCount;
}

void ArchiveActRecFromV4(TArchiveActRec& Dest, const TArchiveActRec4& Source) {
  Dest.GroupId = Source.GroupId;
  Dest.OriginalServerId = Source.OriginalServerId;
  Dest.OriginalId = static_cast<std::uint32_t>(Source.OriginalId);
  Dest.DeviceId.clear();
  Dest.User = Source.User;
  Dest.Lock = 0;
  Dest.GrfTableName = Source.GrfTableName;
  Dest.GroupName = Source.GroupName;
  Dest.ObjectName = Source.ObjectName;
  Dest.Street = Source.Street;
  Dest.UpdateTime = Source.UpdateTime;
  Dest.Rect = Source.Rect;
  Dest.GrfCount = Source.GrfCount;
  Dest.DbCount = Source.DbCount;
}

std::string TStreetLap::ToString() const {
  return std::to_string(Crossing1) + " - " + std::to_string(Crossing2);
}

const char* const ThreeStateCaptions[3] = {"plná kresba", "průhledná kresba", "kreslit pouze tvar"};

std::uint8_t CycleThreeState(std::uint8_t Value) {
  switch (Value) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
  }
}

TTargetID MakeTargetID(TTarget Target, std::uint8_t WinID) { return TTargetID{Target, WinID}; }

}  // namespace korvi
