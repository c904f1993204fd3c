#pragma once
// The shared resource module: the two button image lists (Images for buttons, ImagesGUI for menus
// and toolbars), the picture file types with their dialog filters, and the colour dialog. One
// module is created at start-up and reachable from every part of the user interface through
// AplikRes(); before that it does not exist and pictures are simply not drawn.

#include <cstdint>
#include <memory>
#include <string>

#include "base/R_Common.h"
#include "ui/R_Graphics.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

enum TImagePictureType { itUnknown, itBmp, itPng, itGif, itJpeg, itTiff, itWmf, itEmf, itExif, itIcon };
using TImagePictureTypes = std::uint16_t;  // bit n for the n-th type
constexpr TImagePictureTypes PictureTypeBit(TImagePictureType t) { return static_cast<TImagePictureTypes>(1u << t); }

struct TImagePictureTypeInfo {
  const char* Ext;
  const char* Patterns;
  const char* FilterName;
  const char* Mime;
};
const TImagePictureTypeInfo& PictureTypeInfo(TImagePictureType Type);

TImagePictureType PictureTypeFromExt(const std::string& Ext);
TImagePictureType PictureTypeFromMime(const std::string& Mime);
bool IsPictureMimeType(const std::string& Mime);
// A dialog filter in the "name|patterns|" pairs of the system.
std::string PictureTypesFilter(TImagePictureTypes Types, bool AllImages, bool AllFiles);
// The 1-based number of the first pair of Filter containing Ext; -1 when none.
int FilterIndexOfExt(const std::string& Filter, const std::string& Ext);
// A filter of "name|patterns|" pairs as a Qt file dialog filter ("name (patterns);;...").
std::string FilterToQt(const std::string& Filter);

// The stream adapter handed to picture encoders: the base adapter's Stat.
using TMyStreamAdapter = TStreamAdapter2;

class TAplikRes {
public:
  TAplikRes();
  ~TAplikRes();

  TBtnImageList Images;
  TBtnImageList ImagesGUI;
  std::string OpenPictureDialogFilter;
  std::string SavePictureDialogFilter;
  std::string PictureDefaultExt = ".bmp";
  std::string SavePictureFileName = "Obrázek";

  // The colour dialog with Color as the start colour; with OnlyStandard no custom colours. True
  // and the chosen colour when the user confirms.
  bool SelectColor(TColor& Color, bool OnlyStandard);
};

// The module of the running program; none until CreateAplikRes.
TAplikRes* AplikRes();
void CreateAplikRes();
void FreeAplikRes();

}  // namespace korvi
