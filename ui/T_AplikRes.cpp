#include "ui/T_AplikRes.h"

#include <QColorDialog>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Res.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

const TImagePictureTypeInfo PictureTypes[] = {
    {".*", "*.*", "Unknown", "image/unknown"},
    {".bmp", "*.bmp", "Bitmaps", "image/bmp"},
    {".png", "*.png", "Portable network graphic", "image/png"},
    {".gif", "*.gif", "Graphic interchange format", "image/gif"},
    {".jpg", "*.jpg;*.jpeg;*.jpe;*.jfif", "JPEG image file", "image/jpeg"},
    {".tif", "*.tif;*.tiff", "Tagged image file format", "image/tiff"},
    {".wmf", "*.wmf", "Metafiles", "image/wmf"},
    {".emf", "*.emf", "Enhanced Metafiles", "image/emf"},
    {".exif", "*.exif", "Exif", "image/exif"},
    {".ico", "*.ico", "Icons", "image/icon"},
};
constexpr int PictureTypeCount = 10;

std::unique_ptr<TAplikRes> TheAplikRes;

}  // namespace

const TImagePictureTypeInfo& PictureTypeInfo(TImagePictureType Type) { return PictureTypes[Type]; }

TImagePictureType PictureTypeFromExt(const std::string& Ext) {
  for (int t = 0; t < PictureTypeCount; ++t)
    if (SameText(Ext, PictureTypes[t].Ext)) return static_cast<TImagePictureType>(t);
  return itUnknown;
}

TImagePictureType PictureTypeFromMime(const std::string& Mime) {
  for (int t = 0; t < PictureTypeCount; ++t)
    if (Mime == PictureTypes[t].Mime) return static_cast<TImagePictureType>(t);
  return itUnknown;
}

bool IsPictureMimeType(const std::string& Mime) {
  for (const auto& t : PictureTypes)
    if (Mime == t.Mime) return true;
  return false;
}

std::string PictureTypesFilter(TImagePictureTypes Types, bool AllImages, bool AllFiles) {
  std::string result;
  if (AllImages) {
    std::string list;
    for (int t = itBmp; t < PictureTypeCount; ++t) {
      if (!(Types & PictureTypeBit(static_cast<TImagePictureType>(t)))) continue;
      if (!list.empty()) list += ";";
      list += PictureTypes[t].Patterns;
    }
    if (!list.empty()) result += "Všechny obrázky (" + list + ")|" + list + "|";
  }
  for (int t = 0; t < PictureTypeCount; ++t) {
    if (!(Types & PictureTypeBit(static_cast<TImagePictureType>(t)))) continue;
    if (t == itUnknown)
      result += "Unknown| *.*|";
    else
      result += std::string(PictureTypes[t].FilterName) + " (" + PictureTypes[t].Patterns + ")|" +
                PictureTypes[t].Patterns + "|";
  }
  if (AllFiles) result += "Všechny soubory (*.*)|*.*|";
  return result;
}

int FilterIndexOfExt(const std::string& Filter, const std::string& Ext) {
  std::size_t pos = 0;
  int index = 0;
  while (pos < Filter.size()) {
    std::size_t first = Filter.find('|', pos);
    if (first == std::string::npos) break;
    std::size_t second = Filter.find('|', first + 1);
    if (second == std::string::npos) break;  // a rest without its second "|" is not a pair
    ++index;
    if (Filter.substr(pos, second - pos).find(Ext) != std::string::npos) return index;
    pos = second + 1;
  }
  return -1;
}

std::string FilterToQt(const std::string& Filter) {
  std::string result;
  std::vector<std::string> parts = SplitString(Filter, "|");
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = parts[i];
    std::string patterns = Trim(parts[i + 1]);
    if (patterns.empty() && name.empty()) continue;
    auto paren = name.find('(');
    if (paren != std::string::npos) name.resize(paren);
    std::string qtPatterns = StringReplaceAll(patterns, ";", " ");
    if (!result.empty()) result += ";;";
    result += Trim(name) + " (" + qtPatterns + ")";
  }
  return result;
}

TAplikRes::TAplikRes() {
  Images.SetDllName(CommLibraryName);
  Images.SetId("BMPIMGLIST");
  ImagesGUI.SetDllName(CommLibraryName);
  ImagesGUI.SetId("BMPIMGLIST");
  OpenPictureDialogFilter = PictureTypesFilter(
      PictureTypeBit(itBmp) | PictureTypeBit(itPng) | PictureTypeBit(itGif) | PictureTypeBit(itJpeg) |
          PictureTypeBit(itTiff) | PictureTypeBit(itWmf) | PictureTypeBit(itEmf) | PictureTypeBit(itIcon),
      true, true);
  SavePictureDialogFilter = PictureTypesFilter(PictureTypeBit(itBmp) | PictureTypeBit(itPng) | PictureTypeBit(itGif) |
                                                   PictureTypeBit(itJpeg) | PictureTypeBit(itTiff),
                                               false, false);
}

TAplikRes::~TAplikRes() = default;

bool TAplikRes::SelectColor(TColor& Color, bool OnlyStandard) {
  QColorDialog dlg(ColorToQColor(Color), MainForm());
  // Custom colours are chosen in the dialog's own area; with OnlyStandard it is kept out of use
  // by offering the basic colours only (no native dialog, no alpha).
  dlg.setOption(QColorDialog::DontUseNativeDialog, OnlyStandard);
  if (dlg.exec() != QDialog::Accepted) return false;
  Color = QColorToColor(dlg.selectedColor());
  return true;
}

TAplikRes* AplikRes() { return TheAplikRes.get(); }
void CreateAplikRes() {
  if (!TheAplikRes) TheAplikRes = std::make_unique<TAplikRes>();
}
void FreeAplikRes() { TheAplikRes.reset(); }

}  // namespace korvi
