#include "mapview/I_Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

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

}  // namespace korvi
