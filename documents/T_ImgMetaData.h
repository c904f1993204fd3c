#pragma once
// A photo's metadata as the rest of the system asks for it: the decoded EXIF entries as items of
// caption and value, the dates, the comment and the position from the GPS entries, in WGS84
// degrees and as a point of the S-JTSK grid. Southern and western positions (the GPS reference
// entries) are negative degrees.

#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "documents/T_ImgData.h"

namespace korvi {

// The picture formats of documents: one byte as stored.
enum class TImgPictureType : std::uint8_t {
  itUnknown = 0, itBmp, itPng, itGif, itJpeg, itTiff, itWmf, itEmf, itExif, itIcon
};

enum tWGSCoor { wcLatitude, wcLongitude };

class tImgMetaData : public TimgData {
public:
  tImgMetaData() : TimgData(255) {}

  bool ProcessFile(const std::string& FileName) override;
  // The whole of Data read as a picture of that type (JPEG or TIFF; any other reads nothing).
  bool ReadFromStream(TImgPictureType ImageType, const std::string& Data);

  TGpsFormat GpsFormat() const { return GpsAngleFormat(); }
  void SetGpsFormat(TGpsFormat Value) { SetGpsAngleFormat(Value); }

  const std::vector<std::string>& Items() const { return FValue; }
  int ItemCount() const { return static_cast<int>(FValue.size()); }
  std::string GetItemName(int Index) const;
  std::string GetValueByIndex(int Index) const;
  std::string GetValueByName(const std::string& Name) const;
  std::string Commnets() const { return HasComment() ? GetCommentStr() : std::string(); }
  TDateTime OrigDateTime() const;
  TDateTime ImgDateTime() const;
  bool ExistMetaData() const { return HasEXIF(); }

  bool ExistsWGSCoord() const;
  // Signed degrees of the coordinate (south and west negative); 0 when unreadable.
  double GetWGSDegrees(tWGSCoor Coor) const;
  // Whole degrees, whole minutes and seconds of the coordinate (the sign on the degrees, or on
  // the first non-zero part).
  void GetWGS(tWGSCoor Coor, double& Deg, double& Min, double& Sec) const;
  // The position in S-JTSK; the null point outside latitudes 40..60 and longitudes 5..25.
  TMapCoordF GetJTSK() const;

private:
  std::vector<std::string> FValue;
  void BuildItems();
  void ClearItems();
};

}  // namespace korvi
