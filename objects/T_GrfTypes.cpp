#include "objects/T_GrfTypes.h"

#include "rtl/SysUtils.h"

namespace korvi {

bool SameTextCfg(const TTextCfg& A, const TTextCfg& B) {
  return A.FontName == B.FontName && A.Height.Size == B.Height.Size &&
         A.Height.Units == B.Height.Units && A.FontStyles == B.FontStyles &&
         A.Justification == B.Justification && A.Rotation == B.Rotation && A.MoveY == B.MoveY &&
         A.MoveX == B.MoveX && A.Color == B.Color && A.Opacity == B.Opacity;
}

TGrfDrawCfg EmptyGrfDrawCfg() { return TGrfDrawCfg{}; }

const std::array<std::string_view, LayerTypeCount> LayerTypeSigns = {
    "XXX", "DIG", "PAR", "ADR", "STN", "RDN", "GRF", "SGF", "REF", "RAS", "DST", "CAD", "MSH",
    "WTR", "GRN", "CNT", "LGT", "SEC", "VID", "REG", "TWS", "VLG", "WMS", "DSP", "SAP"};

TLayerType LayerTypeOfSign(std::string_view Text) {
  TLayerType result = ltNone;
  for (int i = 0; i < LayerTypeCount; ++i)
    if (SameText(LayerTypeSigns[static_cast<std::size_t>(i)], Text)) result = static_cast<TLayerType>(i);
  return result;
}

}  // namespace korvi
