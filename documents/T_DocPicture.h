#pragma once
// The picture of documents and photos: a raster picture decoded by Qt (QImageReader, without the
// automatic EXIF rotation and with an allocation limit against forged headers), held with the
// bytes it was loaded from, saved in its own format, converted, resized with a JPEG quality
// (a photo keeps its EXIF, IPTC and comment blocks through a resize), turned and mirrored
// without loss and drawn on a painter. Icons (and the metafile and EXIF types, which have no
// decoder here) keep their source bytes: every save copies them, and no encoder writes them.
// GIF has no encoder either: converting to it, or turning a GIF, raises the encoder error and
// leaves the picture as it was.
//
// The names differ from the map canvases' small picture (mapview/I_Picture.h), which the map
// objects use: this is the documents' full picture.

#include <QImage>

#include <string>

#include "documents/T_ImgMetaData.h"
#include "rtl/Interfaces.h"

class QPainter;
class QRect;

namespace korvi {

class TStream;

using TJpegQuality = int;  // 1..100

// The MIME type and default extension of a picture type.
std::string PictureTypeMime(TImgPictureType Type);
std::string PictureTypeExt(TImgPictureType Type);
// The types whose source bytes are kept and copied by every save.
bool IsKeptSourceType(TImgPictureType Type);

class IDocPicture : public virtual IInterface {
public:
  virtual TImgPictureType GetImageType() = 0;
  virtual int GetImageSize() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual void LoadFromStream(const std::string& Data) = 0;
  virtual void LoadFromFile(const std::string& FileName) = 0;
  virtual void LoadFromBase64(const std::string& Text) = 0;
  // The picture in its own format; empty for an empty picture.
  virtual std::string SaveToStream() = 0;
  virtual void WriteToStream(TStream& Stream) = 0;
  virtual void SaveToFile(const std::string& FileName) = 0;
  virtual std::string SaveToBase64() = 0;
  virtual void Clear() = 0;
  virtual Ref<IDocPicture> Duplicate() = 0;
  virtual void Convert(TImgPictureType NewType, TJpegQuality JpegQuality) = 0;
  virtual bool IsEmpty() = 0;
  virtual void Resize(double Zoom, TImgPictureType NewType, TJpegQuality JpegQuality) = 0;
  virtual void Resize(int Width, int Height, TImgPictureType NewType, TJpegQuality JpegQuality) = 0;
  virtual void Transform_Rotate90() = 0;
  virtual void Transform_Rotate180() = 0;
  virtual void Transform_Rotate270() = 0;
  virtual void Transform_FlipHorizontal() = 0;
  virtual void Transform_FlipVertical() = 0;
};

class IDocGdiPicture : public virtual IDocPicture {
public:
  virtual const QImage& GetImage() = 0;
  virtual void LoadFromBitmap(const QImage& Bitmap) = 0;
  virtual void LoadFromImage(const QImage& Image) = 0;
  virtual void SaveToBitmap(QImage& Bitmap) = 0;
  virtual void Draw(QPainter& Canvas, int X, int Y) = 0;
  virtual void Draw(QPainter& Canvas, int X, int Y, int Width, int Height) = 0;
  virtual void Draw(QPainter& Canvas, const QRect& Rect) = 0;
};

class TDocGdiPicture : public virtual IDocGdiPicture, public virtual TInterfacedObject {
public:
  // Pictures larger than this many megabytes of decoded pixels are refused.
  static constexpr int AllocationLimitMB = 256;

  TDocGdiPicture() = default;
  // A new 32-bit ARGB bitmap of that size.
  static Ref<TDocGdiPicture> CreateBitmap(int Width, int Height);

  TImgPictureType GetImageType() override { return FImageType; }
  int GetImageSize() override { return FImage.isNull() ? 0 : FImageSize; }
  int GetWidth() override { return FImage.isNull() ? 0 : FImage.width(); }
  int GetHeight() override { return FImage.isNull() ? 0 : FImage.height(); }
  void LoadFromStream(const std::string& Data) override;
  void LoadFromFile(const std::string& FileName) override;
  void LoadFromBase64(const std::string& Text) override;
  std::string SaveToStream() override;
  void WriteToStream(TStream& Stream) override;
  void SaveToFile(const std::string& FileName) override;
  std::string SaveToBase64() override;
  void Clear() override;
  Ref<IDocPicture> Duplicate() override;
  void Convert(TImgPictureType NewType, TJpegQuality JpegQuality) override;
  bool IsEmpty() override { return FImageType == TImgPictureType::itUnknown || FImage.isNull(); }
  void Resize(double Zoom, TImgPictureType NewType, TJpegQuality JpegQuality) override;
  void Resize(int Width, int Height, TImgPictureType NewType, TJpegQuality JpegQuality) override;
  void Transform_Rotate90() override;
  void Transform_Rotate180() override;
  void Transform_Rotate270() override;
  void Transform_FlipHorizontal() override;
  void Transform_FlipVertical() override;

  const QImage& GetImage() override { return FImage; }
  void LoadFromBitmap(const QImage& Bitmap) override;
  void LoadFromImage(const QImage& Image) override;
  void SaveToBitmap(QImage& Bitmap) override;
  void Draw(QPainter& Canvas, int X, int Y) override;
  void Draw(QPainter& Canvas, int X, int Y, int Width, int Height) override;
  void Draw(QPainter& Canvas, const QRect& Rect) override;

private:
  QImage FImage;
  std::string FData;  // the bytes the picture was loaded from (empty after LoadFromImage)
  TImgPictureType FImageType = TImgPictureType::itUnknown;
  int FImageSize = 0;

  // The image encoded as Type; raises the encoder error when Type has none.
  std::string Encode(const QImage& Image, TImgPictureType Type, int Quality) const;
  enum class TTurn { R90, R180, R270, FlipH, FlipV };
  void ApplyTransform(TTurn Turn);
  static void SwapExifSize(std::string& Jpeg);
};

// The photo's embedded thumbnail as a picture when it is a JPEG (compression 6); none otherwise.
Ref<TDocGdiPicture> ExtractThumbnailJpeg(TimgData& Img);

}  // namespace korvi
