#include "mapview/I_Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cmath>

#include "base/R_Conv.h"
#include "rtl/Exceptions.h"

namespace korvi {

std::string TGdiPicture::SaveToData() {
  if (!FData.empty() || FImage.isNull()) return FData;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  FImage.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TGdiPicture::LoadFromData(const std::string& Data) {
  FImage = QImage();
  FData.clear();
  QByteArray bytes(Data.data(), static_cast<qsizetype>(Data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(AllocationLimitMB);
  QImage image;
  if (!reader.read(&image)) return false;
  FImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  FData = Data;
  return true;
}

void TGdiPicture::LoadFromBitmap(const QImage& Bitmap) {
  FData.clear();
  FImage = Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string PictureToBase64(const Ref<IPicture>& Picture) {
  if (!Picture) return {};
  const std::string data = Picture->SaveToData();
  return EncodeBinToText(data.data(), static_cast<int>(data.size()));
}

bool PictureFromBase64(const Ref<IPicture>& Picture, const std::string& Text) {
  TBytes bytes;
  try {
    bytes = DecodeTextToBytes(Text);
  } catch (const Exception&) {
    Picture->LoadFromData({});
    return false;
  }
  return Picture->LoadFromData(std::string(bytes.begin(), bytes.end()));
}

void PictureResizeJpeg(const Ref<IGdiPicture>& Picture, int Quality, double Zoom) {
  const QImage& image = Picture->Image();
  if (image.isNull()) return;
  const int w = std::max(1, static_cast<int>(std::lround(image.width() * Zoom)));
  const int h = std::max(1, static_cast<int>(std::lround(image.height() * Zoom)));
  QImage scaled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  scaled.save(&buffer, "JPEG", Quality);
  Picture->LoadFromData(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace korvi
