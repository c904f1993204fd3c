#pragma once
// The least of the document pictures that the map canvases use: a picture with its pixel size
// and its decoded image, made from stored bytes (a JPEG, PNG, GIF or BMP file) or from a bitmap.
// Stored bytes come from documents and templates, that is from outside: they are decoded with an
// allocation limit, so that a forged header cannot make the program reserve gigabytes.

#include <QImage>

#include <cstdint>
#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IPicture : public virtual IInterface {
public:
  // Pixels; 0 when empty.
  virtual int Width() = 0;
  virtual int Height() = 0;
  // The stored bytes the picture was loaded from, or the image encoded as PNG.
  virtual std::string SaveToData() = 0;
  // False (and an empty picture) when the bytes are not a picture or exceed the limit.
  virtual bool LoadFromData(const std::string& Data) = 0;
};

class IGdiPicture : public virtual IPicture {
public:
  virtual void LoadFromBitmap(const QImage& Bitmap) = 0;
  // The decoded image (a null image when empty), 32-bit premultiplied ARGB.
  virtual const QImage& Image() = 0;
};

// The picture's stored bytes as Base64 text, and back (false and an empty picture for a text that
// is not Base64 or not a picture).
std::string PictureToBase64(const Ref<IPicture>& Picture);
bool PictureFromBase64(const Ref<IPicture>& Picture, const std::string& Text);
// Re-encodes the picture as a JPEG of the quality at round(width × Zoom) × round(height × Zoom).
void PictureResizeJpeg(const Ref<IGdiPicture>& Picture, int Quality, double Zoom);

class TGdiPicture : public virtual IGdiPicture, public virtual TInterfacedObject {
public:
  // Pictures larger than this many megabytes of decoded pixels are refused.
  static constexpr int AllocationLimitMB = 256;

  int Width() override { return FImage.width(); }
  int Height() override { return FImage.height(); }
  std::string SaveToData() override;
  bool LoadFromData(const std::string& Data) override;
  void LoadFromBitmap(const QImage& Bitmap) override;
  const QImage& Image() override { return FImage; }

private:
  QImage FImage;
  std::string FData;
};

}  // namespace korvi
