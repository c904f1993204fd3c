#include "objects/R_StreetLap.h"

#include "base/R_Conv.h"
#include "base/R_Strings.h"
#include "rtl/SysUtils.h"

namespace korvi {

TStreetLap MakeStreetLap(std::int32_t Crossing1, std::int32_t Crossing2) {
  return TStreetLap{Crossing1, Crossing2};
}

TStreetLapInfo MakeStreetLapInfo(std::int32_t StreetNumber, const TStreetLap& StreetLap,
                                 std::int64_t GID) {
  return TStreetLapInfo{StreetNumber, StreetLap, TGrfIdt{}, GID};
}

TStreetLapsInfo StreetLapInfoArray(const TStreetLapInfo& Info) { return TStreetLapsInfo{Info}; }

TStreetLap StrToStreetLap(std::string_view Text) {
  const std::size_t dash = Text.find('-');
  if (dash == std::string_view::npos) return TStreetLap{};
  return TStreetLap{DecStrToIntDef(Trim(Text.substr(0, dash)), 0),
                    DecStrToIntDef(Trim(Text.substr(dash + 1)), 0)};
}

bool StreetLapAssigned(const TStreetLap& Lap) { return Lap.Crossing1 != 0 || Lap.Crossing2 != 0; }

namespace {
std::string LabelText(int Flags, const std::string& Text, double Number, const std::string& Extra) {
  const std::string cr(1, '\r');
  std::string s;
  if (Flags & 1) s = Text;
  if (Flags & 2) s = JoinWithSeparator(s, FormatNumber(Number, 3, false), cr);
  if (Flags & 4) s = JoinWithSeparator(s, Extra, cr);
  return s;
}
}  // namespace

std::string CrossingLabelText(int Flags, const std::string& LabelText_, double Number,
                              const std::string& ExtraText) {
  return LabelText(Flags, LabelText_, Number, ExtraText);
}

std::string StreetLapLabelText(int Flags, const std::string& LabelText_, double Number,
                               const std::string& ExtraText) {
  return LabelText(Flags, LabelText_, Number, ExtraText);
}

std::uint8_t KindGroup(std::uint8_t Class) {
  const int c = Class & 0x7F;
  if (c == 0) return 0;
  if (c <= 2) return 2;
  if (c <= 5) return 4;
  if (c <= 9) return 3;
  if (c <= 12) return 1;
  if (c == 13) return 3;
  return 0;
}

}  // namespace korvi
