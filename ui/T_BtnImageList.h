#pragma once
// The button image list: one PNG strip of square cells read from the resources (ui/R_Res.h),
// kept in three colourings (normal, disabled, highlighted) and drawn cell by cell.

#include <functional>
#include <string>

#include <QIcon>
#include <QImage>

#include "rtl/Interfaces.h"

class QPainter;

namespace korvi {

class IStream;

// Drawing style 4: the item is selected (the highlighted strip).
constexpr int dsSelected = 4;
constexpr int dsNormal = 0;

class TBtnImageList {
public:
  TBtnImageList(int Width = 16, int Height = 16);

  const std::string& DllName() const { return FDllName; }
  // The file name part of Value with its extension replaced by ".dll"; loads the images again.
  void SetDllName(const std::string& Value);
  const std::string& Id() const { return FId; }
  void SetId(const std::string& Value);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Cells of the loaded strip; 0 before loading.
  int ImageCount() const;

  // Reads the strip "<Id>" (or "<Id>32" for cells above 16 pixels) and makes the three colourings.
  // A missing library or strip is reported in a plain "Chyba" box (logged in silent mode).
  void LoadImages();
  // Sets width and height to Value and loads the images again when either differs.
  void Resize(int Value);

  // Cell Index on white.
  QImage GetBitmap(int Index) const;
  // Cell Index as a PNG in a new stream; none before loading.
  Ref<IStream> GetImage(int Index) const;
  // Cell Index on transparent ground in the given colouring.
  QImage Cell(int Index, bool Enabled = true, bool Selected = false) const;
  // An icon with the normal, disabled and highlighted (active) cells of Index.
  QIcon Icon(int Index) const;
  // Draws cell Index at (X, Y): style dsSelected uses the highlighted strip when Enabled.
  void Draw(QPainter& Canvas, int Index, int X, int Y, int Style = dsNormal, bool Enabled = true) const;

  // Called when the images change (after loading).
  std::function<void()> OnChange;

  const QImage& EnImages() const { return FEnImages; }
  const QImage& DsImages() const { return FDsImages; }
  const QImage& HvImages() const { return FHvImages; }
  // The resource name read by the last load ("" before).
  const std::string& LoadedResName() const { return FLoadedResName; }

private:
  void Changed();

  std::string FDllName;
  std::string FId;
  int FWidth;
  int FHeight;
  QImage FEnImages;
  QImage FDsImages;
  QImage FHvImages;
  std::string FLoadedResName;
};

// The colourings of the strips, as 5 x 5 colour matrices applied to non-premultiplied pixels.
QImage ApplyColorMatrix(const QImage& Source, const float Matrix[5][5]);
extern const float CmNormal[5][5];
extern const float CmDisabled[5][5];
extern const float CmHighlighted[5][5];

}  // namespace korvi
