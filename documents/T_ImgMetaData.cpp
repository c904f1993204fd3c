#include "documents/T_ImgMetaData.h"

#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Jtsk.h"
#include "documents/R_MetaText.h"

namespace korvi {

using metatext::Upper;
using metatext::Lower;
using metatext::SameText;
using metatext::Trim;

namespace {


}  // namespace

void tImgMetaData::ClearItems() {
  if (ExifObj) ExifObj->TraceStr.clear();
  FValue.clear();
}

void tImgMetaData::BuildItems() {
  FValue.clear();
  if (!ExifObj) return;
  const std::string& text = ExifObj->TraceStr;
  std::size_t start = 0;
  while (true) {
    const auto br = text.find("\r\n", start);
    std::string line = text.substr(start, br == std::string::npos ? std::string::npos : br - start);
    const auto eq = line.find('=');
    if (eq != std::string::npos) line = Trim(line.substr(0, eq)) + "=" + Trim(line.substr(eq + 1));
    FValue.push_back(line);
    if (br == std::string::npos) break;
    start = br + 2;
  }
}

bool tImgMetaData::ProcessFile(const std::string& FileName) {
  ClearItems();
  const bool ok = TimgData::ProcessFile(FileName);
  if (ok && HasEXIF()) BuildItems();
  return ok;
}

bool tImgMetaData::ReadFromStream(TImgPictureType ImageType, const std::string& Data) {
  ClearItems();
  reset();
  ErrStr = "Not an EXIF file";
  bool ok = false;
  try {
    if (ImageType == TImgPictureType::itJpeg) ok = ReadJpegSections(Data);
    else if (ImageType == TImgPictureType::itTiff) ok = ReadTiffSections(Data);
    if (ok) ErrStr = "<none>";
  } catch (const std::exception&) {
    ErrStr = "Illegal Exif construction";
    ok = false;
  }
  if (!ok || !HasEXIF()) return false;
  BuildItems();
  return true;
}

std::string tImgMetaData::GetItemName(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return {};
  const std::string& s = FValue[Index];
  return s.substr(0, s.find('='));
}

std::string tImgMetaData::GetValueByIndex(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return {};
  const std::string& s = FValue[Index];
  const auto eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

std::string tImgMetaData::GetValueByName(const std::string& Name) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (GetItemName(i) == Name) return GetValueByIndex(i);
  return {};
}

TDateTime tImgMetaData::OrigDateTime() const {
  return ExifObj && ExifObj->dt_orig_oset > 0 ? ExifObj->ExtrDateTime(ExifObj->dt_orig_oset) : 0;
}

TDateTime tImgMetaData::ImgDateTime() const {
  return ExifObj && ExifObj->dt_oset > 0 ? ExifObj->ExtrDateTime(ExifObj->dt_oset) : 0;
}

bool tImgMetaData::ExistsWGSCoord() const {
  return !GetValueByName("GPSLongitude").empty() && !GetValueByName("GPSLatitude").empty();
}

double tImgMetaData::GetWGSDegrees(tWGSCoor Coor) const {
  const double deg = StrToDegrees(GetValueByName(Coor == wcLatitude ? "GPSLatitude" : "GPSLongitude"));
  if (!ExifObj) return deg;
  std::string ref = ExifObj->LookupTagVal(Coor == wcLatitude ? "GPSLatitudeRef" : "GPSLongitudeRef");
  ref = Trim(ref);
  if (!ref.empty() && (ref[0] == 'S' || ref[0] == 's' || ref[0] == 'W' || ref[0] == 'w')) return -std::fabs(deg);
  return deg;
}

void tImgMetaData::GetWGS(tWGSCoor Coor, double& Deg, double& Min, double& Sec) const {
  const double value = GetWGSDegrees(Coor);
  const double a = std::fabs(value);
  Deg = std::trunc(a);
  Min = std::trunc((a - Deg) * 60);
  Sec = ((a - Deg) * 60 - Min) * 60;
  if (value < 0) {
    if (Deg != 0) Deg = -Deg;
    else if (Min != 0) Min = -Min;
    else Sec = -Sec;
  }
}

TMapCoordF tImgMetaData::GetJTSK() const {
  TMapCoordF point{};
  const double lat = GetWGSDegrees(wcLatitude), lon = GetWGSDegrees(wcLongitude);
  if (!WGS84ToJTSK(lat, lon, point)) return TMapCoordF{};
  return point;
}

}  // namespace korvi
