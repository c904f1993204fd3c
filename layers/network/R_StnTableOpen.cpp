#include "layers/network/R_StnTableOpen.h"

namespace korvi {

TjivTableInfo StnTableInfo(TjivFileType FileType, std::uint8_t Major, std::uint8_t Minor, std::int32_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = FileType;
  info.Version.Make(Major, Minor);
  info.RecordSize = RecordSize;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

}  // namespace korvi
