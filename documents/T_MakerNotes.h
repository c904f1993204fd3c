#pragma once
// Camera maker notes: the private directory that cameras keep in the EXIF entry MakerNote, read
// with the table and layout of the camera's maker (chosen by the first five letters of the make).
// The entries join the EXIF object's found entries (TID 1) and its maker-note text.

#include <vector>

#include "documents/T_ImgData.h"

namespace korvi {

enum class TMakerTable { None, NikonOld, Nikon, Olympus, Casio, Casio2, Fujifilm, Canon, Seiko, Sanyo, Minolta };

const std::vector<TTagEntry>& MakerTable(TMakerTable Table);

class TmsInfo {
public:
  TmsInfo(bool TiffFlag, TImageInfo* P);

  bool isTiff;
  TImageInfo* IMGparent;
  std::int64_t makerOffset;
  std::string gblUCMaker;

  // Decodes DR's MakerNote; true when a maker table was used.
  bool ReadMSData(TImageInfo& DR);
};

}  // namespace korvi
