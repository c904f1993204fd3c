// The texts of the application data in which the network connections travel: numbers written
// with "." and read with "." or ",", whole numbers strictly decimal.
#include <charconv>
#include <cmath>

#include "layers/grf/layer/S_LayerGRFNetworkText.h"
#include "objects/T_GrfObject.h"
#include "objects/R_DisplayParts.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::vector<std::string> StnConnectKeys = {"StreetNumber", "Crossing1", "Crossing2", "GID"};
const std::vector<std::string> AdrConnectKeys = {"AddressId"};
const std::vector<std::string> RdnConnectKeys = {"RoadNumber", "RoadClass", "Junction1", "Junction2"};
const std::vector<std::string> LgtConnectKeys = {"InventoryNumber"};

namespace {

// Digits with an optional leading "-", nothing else.
template <class T>
bool NetworkWholeNumber(const std::string& Text, T& Value) {
  if (Text.empty()) return false;
  const char* first = Text.data();
  const char* last = first + Text.size();
  // from_chars takes a leading "-" only; a "+" or a blank is refused by it too.
  T v{};
  const auto [end, error] = std::from_chars(first, last, v, 10);
  if (error != std::errc() || end != last) return false;
  Value = v;
  return true;
}

}  // namespace

bool AppDataFloat(const std::string& Text, double& Value) {
  if (Text.empty()) return false;
  // Only the digits, a sign, one separator and an exponent belong to such a number: the rest
  // (blanks, thousands separators, names of infinities) is refused, whatever the reader accepts.
  int separators = 0;
  for (char c : Text) {
    if (c == '.' || c == ',') ++separators;
    else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  }
  if (separators > 1) return false;
  TFormatSettings fs = InvariantFormatSettings();
  fs.DecimalSeparator = Text.find(',') != std::string::npos ? ',' : '.';
  double v = 0;
  if (!TryStrToFloat(Text, v, fs) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

std::string AppDataFloatText(double Value) { return FloatText(Value); }

bool AppDataInt(const std::string& Text, std::int32_t& Value) { return NetworkWholeNumber(Text, Value); }

bool AppDataInt64(const std::string& Text, std::int64_t& Value) { return NetworkWholeNumber(Text, Value); }

TStnLocation StnLocationFromTexts(const std::string& StreetNumber, const std::string& Crossing1,
                                  const std::string& Crossing2, const std::string& GID, bool* Valid) {
  TStnLocation loc;
  bool valid = true;
  auto whole = [&](const std::string& Text, std::int32_t& Into) {
    if (!Text.empty() && !AppDataInt(Text, Into)) {
      Into = 0;
      valid = false;
    }
  };
  whole(StreetNumber, loc.StreetNumber);
  whole(Crossing1, loc.Lap.Crossing1);
  whole(Crossing2, loc.Lap.Crossing2);
  if (!GID.empty() && !AppDataInt64(GID, loc.GID)) {
    loc.GID = 0;
    valid = false;
  }
  if (Valid) *Valid = valid;
  return loc;
}

TStnLocation GetStnLocation(IGrfObject& Obj, bool* Valid) {
  return StnLocationFromTexts(Obj.GetAppData("StreetNumber"), Obj.GetAppData("Crossing1"),
                              Obj.GetAppData("Crossing2"), Obj.GetAppData("GID"), Valid);
}

void SetStnLocation(IGrfObject& Obj, const TStnLocation& Location) {
  Obj.SetAppData("StreetNumber", std::to_string(Location.StreetNumber));
  Obj.SetAppData("Crossing1", std::to_string(Location.Lap.Crossing1));
  Obj.SetAppData("Crossing2", std::to_string(Location.Lap.Crossing2));
  Obj.SetAppData("GID", std::to_string(Location.GID));
}

double StnDistance(const std::string& Text) {
  double d = 10.0;
  // A negative distance finds nothing: the default stands for it too.
  return AppDataFloat(Text, d) && d >= 0 ? d : 10.0;
}

}  // namespace korvi
