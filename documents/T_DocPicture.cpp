#include "documents/T_DocPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <cmath>
#include <cstdio>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "documents/R_JpegTransform.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"

namespace korvi {

namespace {

const char* const kMime[] = {"image/unknown", "image/bmp", "image/png",  "image/gif", "image/jpeg",
                             "image/tiff",    "image/wmf", "image/emf",  "image/exif", "image/icon"};
const char* const kExt[] = {".*", ".bmp", ".png", ".gif", ".jpg", ".tif", ".wmf", ".emf", ".exif", ".ico"};

TImgPictureType TypeOfFormat(const QByteArray& Format) {
  const QByteArray f = Format.toLower();
  if (f == "jpeg" || f == "jpg") return TImgPictureType::itJpeg;
  if (f == "png") return TImgPictureType::itPng;
  if (f == "gif") return TImgPictureType::itGif;
  if (f == "bmp" || f == "dib") return TImgPictureType::itBmp;
  if (f == "tiff" || f == "tif") return TImgPictureType::itTiff;
  if (f == "ico" || f == "cur") return TImgPictureType::itIcon;
  return TImgPictureType::itUnknown;
}

// Qt's writer of a type; none for the types without an encoder.
const char* WriterOf(TImgPictureType Type) {
  switch (Type) {
    case TImgPictureType::itBmp: return "BMP";
    case TImgPictureType::itPng: return "PNG";
    case TImgPictureType::itJpeg: return "JPEG";
    case TImgPictureType::itTiff: return QImageWriter::supportedImageFormats().contains("tiff") ? "TIFF" : nullptr;
    default: return nullptr;
  }
}

[[noreturn]] void RaiseNoCodec(TImgPictureType Type) {
  throw Exception(Format("GetImageCodec: image format not supported (%s)", PictureTypeMime(Type)));
}

bool ReadFileBytes(const std::string& FileName, std::string& Data) {
  std::FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) Data.append(buf, n);
  std::fclose(f);
  return true;
}

}  // namespace

std::string PictureTypeMime(TImgPictureType Type) {
  const auto i = static_cast<std::size_t>(Type);
  return i < 10 ? kMime[i] : kMime[0];
}

std::string PictureTypeExt(TImgPictureType Type) {
  const auto i = static_cast<std::size_t>(Type);
  return i < 10 ? kExt[i] : kExt[0];
}

bool IsKeptSourceType(TImgPictureType Type) {
  return Type == TImgPictureType::itWmf || Type == TImgPictureType::itEmf || Type == TImgPictureType::itExif ||
         Type == TImgPictureType::itIcon;
}

Ref<TDocGdiPicture> TDocGdiPicture::CreateBitmap(int Width, int Height) {
  Ref<TDocGdiPicture> p(new TDocGdiPicture());
  p->FImage = QImage(Width, Height, QImage::Format_ARGB32);
  p->FImage.fill(Qt::transparent);
  p->FImageType = TImgPictureType::itBmp;
  return p;
}

void TDocGdiPicture::Clear() {
  FImage = QImage();
  FData.clear();
  FImageType = TImgPictureType::itUnknown;
  FImageSize = 0;
}

void TDocGdiPicture::LoadFromStream(const std::string& Data) {
  Clear();
  if (Data.empty()) return;
  QByteArray bytes = QByteArray::fromRawData(Data.data(), static_cast<qsizetype>(Data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A photo is shown as it was stored; its orientation tag is the user's business.
  reader.setAutoTransform(false);
  QImageReader::setAllocationLimit(AllocationLimitMB);
  const TImgPictureType type = TypeOfFormat(reader.format());
  QImage image;
  if (type == TImgPictureType::itUnknown || !reader.read(&image) || image.isNull()) return;
  FImage = std::move(image);
  FImageType = type;
  FImageSize = static_cast<int>(Data.size() & 0x7FFFFFFF);
  FData = Data;
}

void TDocGdiPicture::LoadFromFile(const std::string& FileName) {
  std::string data;
  if (!ReadFileBytes(FileName, data)) throw EFOpenError(Format("Soubor %s nelze otevřít", FileName));
  LoadFromStream(data);
}

void TDocGdiPicture::LoadFromBase64(const std::string& Text) {
  if (Text.empty()) {
    Clear();
    return;
  }
  const TBytes bytes = DecodeTextToBytes(Text);
  LoadFromStream(std::string(bytes.begin(), bytes.end()));
}

std::string TDocGdiPicture::Encode(const QImage& Image, TImgPictureType Type, int Quality) const {
  const char* writer = WriterOf(Type);
  if (!writer) RaiseNoCodec(Type);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter w(&buffer, writer);
  w.setQuality(Quality);
  const QImage source = Type == TImgPictureType::itJpeg && Image.hasAlphaChannel()
                            ? Image.convertToFormat(QImage::Format_RGB32) : Image;
  if (!w.write(source)) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string TDocGdiPicture::SaveToStream() {
  if (IsEmpty()) return {};
  // Unchanged since it was loaded: the loaded bytes, which keep their metadata and lose nothing.
  if (!FData.empty()) return FData;
  if (IsKeptSourceType(FImageType)) RaiseNoCodec(FImageType);
  return Encode(FImage, FImageType, -1);
}

void TDocGdiPicture::WriteToStream(TStream& Stream) {
  const std::string data = SaveToStream();
  if (!data.empty()) Stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

void TDocGdiPicture::SaveToFile(const std::string& FileName) {
  if (IsEmpty()) return;
  WriteFileAtomically(FileName, SaveToStream());
}

std::string TDocGdiPicture::SaveToBase64() {
  const std::string data = SaveToStream();
  return data.empty() ? std::string() : EncodeBinToText(data.data(), static_cast<int>(data.size()));
}

Ref<IDocPicture> TDocGdiPicture::Duplicate() {
  Ref<TDocGdiPicture> copy(new TDocGdiPicture());
  copy->FImage = FImage.copy();
  copy->FData = FData;
  copy->FImageType = FImageType;
  copy->FImageSize = FImageSize;
  return Ref<IDocPicture>(copy);
}

void TDocGdiPicture::Convert(TImgPictureType NewType, TJpegQuality JpegQuality) {
  if (NewType == FImageType || IsEmpty()) return;
  const std::string data = Encode(FImage, NewType, JpegQuality);
  LoadFromStream(data);
}

void TDocGdiPicture::Resize(double Zoom, TImgPictureType NewType, TJpegQuality JpegQuality) {
  // Halves go to the even neighbour (the default rounding mode).
  const int h = static_cast<int>(std::nearbyint(GetHeight() * Zoom));
  const int w = static_cast<int>(std::nearbyint(GetWidth() * Zoom));
  Resize(w, h, NewType, JpegQuality);
}

void TDocGdiPicture::Resize(int Width, int Height, TImgPictureType NewType, TJpegQuality JpegQuality) {
  if (IsEmpty()) return;
  if (!WriterOf(NewType)) RaiseNoCodec(NewType);
  QImage bitmap(Width, Height, QImage::Format_ARGB32);
  bitmap.fill(Qt::transparent);
  {
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, Width, Height), FImage);
  }
  if (NewType == TImgPictureType::itJpeg) {
    tImgMetaData meta;
    if (meta.ReadFromStream(FImageType, SaveToStream()) && meta.HasEXIF()) {
      // The photo's metadata go in front of the new picture, with its new size.
      const std::string encoded = Encode(bitmap, TImgPictureType::itJpeg, JpegQuality);
      LoadFromStream(encoded.empty() ? encoded : meta.BuildEXIFJpeg(encoded, true));
      return;
    }
  }
  LoadFromStream(Encode(bitmap, NewType, JpegQuality));
}

// A turned photo's EXIF block states the turned size: written in place into the block's bytes
// inside the file (the segment keeps its length).
void TDocGdiPicture::SwapExifSize(std::string& Jpeg) {
  TimgData meta(0);
  if (!meta.ReadJpegSections(Jpeg) || !meta.HasEXIF() || meta.ExifObj->Width <= 0 || meta.ExifObj->Height <= 0) return;
  const std::string before = meta.ExifObj->DataBuff;
  const auto at = Jpeg.find(before);
  if (at == std::string::npos) return;
  meta.ExifObj->AdjExifSize(meta.ExifObj->Width, meta.ExifObj->Height);
  if (meta.ExifObj->DataBuff.size() == before.size()) Jpeg.replace(at, before.size(), meta.ExifObj->DataBuff);
}

void TDocGdiPicture::ApplyTransform(TTurn Turn) {
  if (IsEmpty()) return;
  if (FImageType == TImgPictureType::itJpeg && !FData.empty()) {
    static const TJpegTransform map[] = {TJpegTransform::Rotate90, TJpegTransform::Rotate180, TJpegTransform::Rotate270,
                                         TJpegTransform::FlipHorizontal, TJpegTransform::FlipVertical};
    std::string data = TransformJpegLossless(FData, map[static_cast<int>(Turn)]);
    // A transformation the encoder refuses leaves the picture as it was.
    if (data.empty()) return;
    if (Turn == TTurn::R90 || Turn == TTurn::R270) SwapExifSize(data);
    LoadFromStream(data);
    return;
  }
  if (!WriterOf(FImageType)) RaiseNoCodec(FImageType);
  QImage turned;
  switch (Turn) {
    case TTurn::R90: turned = FImage.transformed(QTransform().rotate(90)); break;
    case TTurn::R180: turned = FImage.transformed(QTransform().rotate(180)); break;
    case TTurn::R270: turned = FImage.transformed(QTransform().rotate(270)); break;
    case TTurn::FlipH: turned = FImage.mirrored(true, false); break;
    case TTurn::FlipV: turned = FImage.mirrored(false, true); break;
  }
  const std::string data = Encode(turned, FImageType, -1);
  if (!data.empty()) LoadFromStream(data);
}

void TDocGdiPicture::Transform_Rotate90() { ApplyTransform(TTurn::R90); }
void TDocGdiPicture::Transform_Rotate180() { ApplyTransform(TTurn::R180); }
void TDocGdiPicture::Transform_Rotate270() { ApplyTransform(TTurn::R270); }
void TDocGdiPicture::Transform_FlipHorizontal() { ApplyTransform(TTurn::FlipH); }
void TDocGdiPicture::Transform_FlipVertical() { ApplyTransform(TTurn::FlipV); }

void TDocGdiPicture::LoadFromBitmap(const QImage& Bitmap) {
  Clear();
  if (Bitmap.isNull()) return;
  LoadFromStream(Encode(Bitmap, TImgPictureType::itBmp, -1));
}

void TDocGdiPicture::LoadFromImage(const QImage& Image) {
  Clear();
  if (Image.isNull()) return;
  FImage = Image.copy();
  FImageType = TImgPictureType::itBmp;  // a memory bitmap
}

void TDocGdiPicture::SaveToBitmap(QImage& Bitmap) {
  if (IsEmpty()) return;
  Bitmap = QImage(FImage.width(), FImage.height(), QImage::Format_ARGB32_Premultiplied);
  Bitmap.fill(Qt::transparent);
  {
    QPainter painter(&Bitmap);
    painter.drawImage(0, 0, FImage);
  }
  if (FImageType == TImgPictureType::itBmp) Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
}

void TDocGdiPicture::Draw(QPainter& Canvas, int X, int Y) { Draw(Canvas, X, Y, GetWidth(), GetHeight()); }

void TDocGdiPicture::Draw(QPainter& Canvas, int X, int Y, int Width, int Height) {
  if (IsEmpty()) return;
  Canvas.drawImage(QRect(X, Y, Width, Height), FImage);
}

Ref<TDocGdiPicture> ExtractThumbnailJpeg(TimgData& Img) {
  if (!Img.HasThumbnail()) return {};
  if (Img.ExifObj->ThumbType == 0) Img.ExifObj->ProcessThumbnail();
  if (Img.ExifObj->ThumbType != 6) return {};
  const std::string bytes = Img.ExtractThumbnailBuffer();
  if (bytes.empty()) return {};
  Ref<TDocGdiPicture> p(new TDocGdiPicture());
  p->LoadFromStream(bytes);
  if (p->IsEmpty()) return {};
  return p;
}

void TDocGdiPicture::Draw(QPainter& Canvas, const QRect& Rect) {
  Draw(Canvas, Rect.left(), Rect.top(), Rect.width(), Rect.height());
}

}  // namespace korvi
