// The documents' picture: loading, saving in its own format, conversions and their refusals,
// resizing with the metadata of photos, lossless turns (against jpegtran -perfect where it is
// installed), the allocation limit and no automatic rotation.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "documents/R_JpegTransform.h"
#include "documents/T_DocPicture.h"
#include "base/R_Conv.h"
#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"
#include "documents/tests/MetaTestKit.h"
#include "rtl/Exceptions.h"

using namespace korvi;
using namespace korvi::metatest;

namespace {

// A picture that no turn or mirror maps onto itself.
QImage Asymmetric(int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) img.setPixel(x, y, qRgb((x * 255) / W, (y * 255) / H, ((x + 2 * y) * 7) % 256));
  QPainter p(&img);
  p.fillRect(2, 2, W / 3, H / 4, Qt::green);
  return img;
}

std::string EncodeAs(const QImage& Image, const char* Format, int Quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, Format, Quality);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QImage DecodeRgb(const std::string& Bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()))
      .convertToFormat(QImage::Format_RGB32);
}

// A JPEG photo with EXIF data (date taken, a GPS position, its size) and an IPTC city.
std::string PhotoWithExif(int W, int H, std::uint32_t Orientation = 1) {
  TiffBuilder b(false);
  Ifd gps, exif, root;
  gps.Entries = {TiffBuilder::Ascii(1, "N"), b.Rationals(2, {{49, 1}, {12, 1}, {3456, 100}}),
                 TiffBuilder::Ascii(3, "E"), b.Rationals(4, {{16, 1}, {36, 1}, {0, 1}})};
  exif.Entries = {TiffBuilder::Ascii(0x9003, "2024:05:17 10:20:30"), b.Long(0xA002, static_cast<std::uint32_t>(W)),
                  b.Long(0xA003, static_cast<std::uint32_t>(H))};
  root.Entries = {TiffBuilder::Ascii(0x010F, "Canon"), b.Short(0x0112, Orientation), TiffBuilder::Pointer(0x8769, &exif),
                  TiffBuilder::Pointer(0x8825, &gps)};
  TimgData img(255);
  img.ReadJpegSections(JpegOf({ExifApp1(b.Build(root))}));
  TIPTCdata iptc(&img);
  iptc.AddTag("City", "Brno");
  img.MakeIPTCSegment(iptc.IPTCArrayToBuffer());
  return img.BuildEXIFJpeg(EncodeAs(Asymmetric(W, H), "JPEG", 90), false);
}

Ref<TDocGdiPicture> Loaded(const std::string& Bytes) {
  Ref<TDocGdiPicture> p(new TDocGdiPicture());
  p->LoadFromStream(Bytes);
  return p;
}

}  // namespace

TEST(DocPicture, LoadsAndSavesInItsOwnFormat) {
  const QImage img = Asymmetric(20, 10);
  const struct { const char* Format; TImgPictureType Type; } cases[] = {
      {"PNG", TImgPictureType::itPng}, {"JPEG", TImgPictureType::itJpeg}, {"BMP", TImgPictureType::itBmp},
      {"ICO", TImgPictureType::itIcon}, {"TIFF", TImgPictureType::itTiff}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const std::string bytes = EncodeAs(img, c.Format);
    if (bytes.empty()) GTEST_SKIP() << "no Qt writer for " << c.Format;
    auto p = Loaded(bytes);
    ASSERT_FALSE(p->IsEmpty());
    EXPECT_EQ(p->GetImageType(), c.Type);
    EXPECT_EQ(p->GetWidth(), 20);
    EXPECT_EQ(p->GetHeight(), 10);
    EXPECT_EQ(p->GetImageSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(p->SaveToStream(), bytes);  // unchanged: the bytes it came from
    auto again = Loaded(p->SaveToStream());
    EXPECT_EQ(again->GetImageType(), c.Type);
    auto copy = p->Duplicate();
    p->Clear();
    EXPECT_TRUE(p->IsEmpty());
    EXPECT_EQ(copy->SaveToStream(), bytes);
    EXPECT_EQ(copy->SaveToBase64(), EncodeBinToText(bytes.data(), static_cast<int>(bytes.size())));
  }
}

TEST(DocPicture, ConversionsAndTheirRefusals) {
  const std::string png = EncodeAs(Asymmetric(20, 10), "PNG");
  auto p = Loaded(png);
  p->Convert(TImgPictureType::itPng, 10);  // the current type: nothing, whatever the quality
  EXPECT_EQ(p->SaveToStream(), png);
  for (TImgPictureType target : {TImgPictureType::itGif, TImgPictureType::itIcon, TImgPictureType::itWmf,
                                 TImgPictureType::itExif, TImgPictureType::itUnknown}) {
    try {
      p->Convert(target, 75);
      ADD_FAILURE() << "converted to " << PictureTypeMime(target);
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "GetImageCodec: image format not supported (" + PictureTypeMime(target) + ")");
    }
    EXPECT_EQ(p->SaveToStream(), png);  // the original is kept
    EXPECT_THROW(p->Resize(10, 5, target, 75), Exception);
    EXPECT_EQ(p->GetWidth(), 20);
  }
  p->Convert(TImgPictureType::itJpeg, 75);
  EXPECT_EQ(p->GetImageType(), TImgPictureType::itJpeg);
  EXPECT_EQ(p->SaveToStream().substr(0, 2), "\xFF\xD8");

  // An icon keeps its bytes and converts to a format with an encoder.
  const std::string ico = EncodeAs(Asymmetric(16, 16), "ICO");
  auto icon = Loaded(ico);
  ASSERT_EQ(icon->GetImageType(), TImgPictureType::itIcon);
  EXPECT_THROW(icon->Transform_Rotate90(), Exception);
  EXPECT_EQ(icon->SaveToStream(), ico);
  icon->Convert(TImgPictureType::itPng, 75);
  EXPECT_EQ(icon->GetImageType(), TImgPictureType::itPng);

  // No GIF encoder: a GIF cannot be turned, and stays as it was.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
  auto g = Loaded(gif);
  ASSERT_EQ(g->GetImageType(), TImgPictureType::itGif);
  EXPECT_THROW(g->Transform_FlipHorizontal(), Exception);
  EXPECT_EQ(g->SaveToStream(), gif);
}

TEST(DocPicture, ResizeKeepsPhotoMetadataOnlyInJpeg) {
  auto p = Loaded(PhotoWithExif(1001, 600));
  ASSERT_EQ(p->GetImageType(), TImgPictureType::itJpeg);
  p->Resize(0.5, TImgPictureType::itJpeg, 75);
  EXPECT_EQ(p->GetWidth(), 500);  // 500.5 goes to the even 500
  EXPECT_EQ(p->GetHeight(), 300);
  tImgMetaData md;
  ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, p->SaveToStream()));
  EXPECT_EQ(md.ExifObj->Width, 500);
  EXPECT_EQ(md.ExifObj->Height, 300);
  EXPECT_NE(md.OrigDateTime(), 0);
  EXPECT_NEAR(md.GetWGSDegrees(wcLatitude), 49.2096, 1e-9);
  ASSERT_TRUE(md.FillInIptc());
  EXPECT_EQ(md.IptcObj->GetTag("City"), "Brno");

  p->Resize(100, 60, TImgPictureType::itPng, 75);
  EXPECT_EQ(p->GetImageType(), TImgPictureType::itPng);
  EXPECT_EQ(p->GetWidth(), 100);
  tImgMetaData none;
  EXPECT_FALSE(none.ReadFromStream(TImgPictureType::itJpeg, p->SaveToStream()));

  // A JPEG without EXIF data is resized without any.
  auto plain = Loaded(EncodeAs(Asymmetric(40, 30), "JPEG"));
  plain->Resize(20, 15, TImgPictureType::itJpeg, 80);
  EXPECT_EQ(plain->GetWidth(), 20);
  EXPECT_FALSE(none.ReadFromStream(TImgPictureType::itJpeg, plain->SaveToStream()));
}

TEST(DocPicture, EmptyPicturesAndFiles) {
  Ref<TDocGdiPicture> p(new TDocGdiPicture());
  EXPECT_TRUE(p->IsEmpty());
  EXPECT_EQ(p->SaveToBase64(), "");
  p->LoadFromBase64("");
  EXPECT_TRUE(p->IsEmpty());
  p->LoadFromStream("not a picture");
  EXPECT_TRUE(p->IsEmpty());
  EXPECT_EQ(p->GetImageSize(), 0);
  QImage canvas(10, 10, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    p->Draw(painter, 0, 0);
  }
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));

  TempDir dir;
  const std::string file = dir.File("pic.png");
  WriteFileBytes(file, "old content");
  const std::string png = EncodeAs(Asymmetric(8, 8), "PNG");
  Loaded(png)->SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), png);
  p->LoadFromFile(file);
  EXPECT_EQ(p->GetImageType(), TImgPictureType::itPng);
  EXPECT_THROW(p->LoadFromFile(dir.File("missing.png")), Exception);

  auto bitmap = TDocGdiPicture::CreateBitmap(7, 5);
  EXPECT_EQ(bitmap->GetImageType(), TImgPictureType::itBmp);
  EXPECT_EQ(bitmap->GetWidth(), 7);
  EXPECT_EQ(bitmap->SaveToStream().substr(0, 2), "BM");
}

TEST(DocPicture, ForgedSizeRefusedAndNoAutomaticRotation) {
  // A bitmap header claiming 40000 x 40000 pixels of 32 bits: far beyond the allocation limit.
  std::string bmp("BM", 2);
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  bmp += le32(54 + 16) + le32(0) + le32(54) + le32(40) + le32(40000) + le32(40000) + std::string("\x01\x00\x20\x00", 4) +
         le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0) + std::string(16, '\0');
  EXPECT_TRUE(Loaded(bmp)->IsEmpty());

  auto p = Loaded(PhotoWithExif(64, 48, 6));
  EXPECT_EQ(p->GetWidth(), 64);
  EXPECT_EQ(p->GetHeight(), 48);
}

TEST(DocPicture, LosslessTurnsComeBackAndRefuseOffTheGrid) {
  for (const char* sampling : {"4:2:0", "4:4:4"}) {
    SCOPED_TRACE(sampling);
    // Qt's writer subsamples chroma at quality below 90; above, it keeps full chroma.
    const int quality = std::string(sampling) == "4:2:0" ? 80 : 95;
    const std::string jpeg = EncodeAs(Asymmetric(64, 48), "JPEG", quality);
    auto p = Loaded(jpeg);
    const QImage original = DecodeRgb(jpeg);
    for (int i = 0; i < 4; ++i) p->Transform_Rotate90();
    EXPECT_EQ(DecodeRgb(p->SaveToStream()), original);
    p->Transform_FlipHorizontal();
    p->Transform_FlipHorizontal();
    p->Transform_Rotate180();
    p->Transform_Rotate180();
    p->Transform_Rotate270();
    p->Transform_Rotate90();
    p->Transform_FlipVertical();
    p->Transform_FlipVertical();
    EXPECT_EQ(DecodeRgb(p->SaveToStream()), original);
    p->Transform_Rotate90();
    EXPECT_EQ(p->GetWidth(), 48);
    EXPECT_EQ(p->GetHeight(), 64);
  }
  // 65 pixels across in blocks of 16: a mirror left to right would cut the last column of blocks.
  const std::string odd = EncodeAs(Asymmetric(65, 48), "JPEG", 80);
  auto p = Loaded(odd);
  p->Transform_FlipHorizontal();
  EXPECT_EQ(p->SaveToStream(), odd);
  p->Transform_Rotate270();
  EXPECT_EQ(p->SaveToStream(), odd);
  p->Transform_FlipVertical();  // the height is on the grid
  EXPECT_NE(p->SaveToStream(), odd);
  EXPECT_EQ(TransformJpegLossless("not a jpeg", TJpegTransform::Rotate90), "");
}

TEST(DocPicture, LosslessTurnsDecodeAsJpegtranPerfect) {
  if (!ToolOnPath("jpegtran")) GTEST_SKIP() << "jpegtran is not installed";
  TempDir dir;
  const struct { const char* Name; const char* Args; void (TDocGdiPicture::*Turn)(); } turns[] = {
      {"rot90", "-rotate 90", &TDocGdiPicture::Transform_Rotate90},
      {"rot180", "-rotate 180", &TDocGdiPicture::Transform_Rotate180},
      {"rot270", "-rotate 270", &TDocGdiPicture::Transform_Rotate270},
      {"flipH", "-flip horizontal", &TDocGdiPicture::Transform_FlipHorizontal},
      {"flipV", "-flip vertical", &TDocGdiPicture::Transform_FlipVertical}};
  const struct { int W, H, Quality; } pictures[] = {{64, 48, 80}, {64, 48, 95}, {48, 80, 80}, {65, 48, 80}, {64, 50, 95}};
  int compared = 0, refused = 0;
  for (const auto& pic : pictures) {
    const std::string src = dir.File("src.jpg");
    WriteFileBytes(src, EncodeAs(Asymmetric(pic.W, pic.H), "JPEG", pic.Quality));
    const std::string source = ReadFileBytes(src);
    for (const auto& t : turns) {
      SCOPED_TRACE(std::string(t.Name) + " " + std::to_string(pic.W) + "x" + std::to_string(pic.H) + " q" +
                   std::to_string(pic.Quality));
      const std::string out = dir.File("out.jpg");
      std::filesystem::remove(out);
      int rc = 0;
      RunTool(std::string("jpegtran -perfect ") + t.Args + " -outfile " + Quote(out) + " " + Quote(src) + " 2>&1", &rc);
      auto p = Loaded(source);
      ((*p).*(t.Turn))();
      if (rc != 0) {
        // jpegtran refuses it too: the picture stays as it was.
        EXPECT_EQ(p->SaveToStream(), source);
        ++refused;
        continue;
      }
      const QImage theirs = DecodeRgb(ReadFileBytes(out));
      ASSERT_FALSE(theirs.isNull());
      EXPECT_NE(p->SaveToStream(), source);
      EXPECT_EQ(DecodeRgb(p->SaveToStream()), theirs);
      ++compared;
    }
  }
  // Three pictures on the grid in both directions; two off it in one direction each, where three
  // of the five turns would cut blocks.
  EXPECT_EQ(compared, 3 * 5 + 2 * 2);
  EXPECT_EQ(refused, 2 * 3);
}

TEST(DocPicture, ThumbnailAsExifToolStoredIt) {
  for (const char* t : {"convert", "exiftool"})
    if (!ToolOnPath(t)) GTEST_SKIP() << t << " is not installed";
  TempDir dir;
  const std::string photo = dir.File("photo.jpg"), thumb = dir.File("thumb.jpg");
  RunTool("convert -size 640x480 gradient:red-blue " + Quote(photo));
  RunTool("convert -size 160x120 gradient:yellow-green -quality 60 " + Quote(thumb));
  RunTool("exiftool -q -q -overwrite_original -Make=Canon '-ThumbnailImage<=" + thumb + "' " + Quote(photo));
  const std::string stored = RunTool("exiftool -b -ThumbnailImage " + Quote(photo));
  ASSERT_GT(stored.size(), 256u);
  tImgMetaData md;
  ASSERT_TRUE(md.ProcessFile(photo));
  ASSERT_TRUE(md.HasThumbnail());
  EXPECT_EQ(md.ExtractThumbnailBuffer(), stored);
  auto p = ExtractThumbnailJpeg(md);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetWidth(), 160);
  EXPECT_EQ(p->GetHeight(), 120);
  // Without its thumbnail the photo is still read whole.
  md.ExifObj->removeThumbnail();
  std::string head;
  md.SaveExif(head);
  TimgData back(255);
  ASSERT_TRUE(back.ReadJpegSections(head + "\xFF\xD9"));
  EXPECT_FALSE(back.HasThumbnail());
  EXPECT_EQ(back.ExifObj->CameraMake, "Canon");
  const std::string slim = dir.File("slim.jpg");
  md.WriteEXIFJpeg(ReadFileBytes(photo), slim, true);
  const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(slim) + " 2>&1");
  EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
  EXPECT_EQ(RunTool("exiftool -b -ThumbnailImage " + Quote(slim)), "");
}

TEST(DocPicture, TurnedPhotoStatesItsTurnedSize) {
  auto p = Loaded(PhotoWithExif(64, 48));
  p->Transform_Rotate90();
  ASSERT_EQ(p->GetWidth(), 48);
  tImgMetaData md;
  ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, p->SaveToStream()));
  EXPECT_EQ(md.ExifObj->Width, 48);
  EXPECT_EQ(md.ExifObj->Height, 64);
  EXPECT_NE(md.OrigDateTime(), 0);  // the rest of the block is kept
  ASSERT_TRUE(md.FillInIptc());
  EXPECT_EQ(md.IptcObj->GetTag("City"), "Brno");
  p->Transform_FlipHorizontal();
  ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, p->SaveToStream()));
  EXPECT_EQ(md.ExifObj->Width, 48);
  p->Transform_Rotate270();
  ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, p->SaveToStream()));
  EXPECT_EQ(md.ExifObj->Width, 64);
  EXPECT_EQ(md.ExifObj->Height, 48);
}

TEST(DocPicture, TurnedTaggedPhotoValidates) {
  for (const char* t : {"convert", "exiftool"})
    if (!ToolOnPath(t)) GTEST_SKIP() << t << " is not installed";
  TempDir dir;
  const std::string file = dir.File("photo.jpg");
  RunTool("convert -size 64x48 gradient:red-blue " + Quote(file));
  RunTool("exiftool -q -q -overwrite_original -Make=Canon -ExifImageWidth=64 -ExifImageHeight=48 -GPSLatitude=49.2"
          " -GPSLatitudeRef=N -IPTC:City=Brno " + Quote(file));
  Ref<TDocGdiPicture> p(new TDocGdiPicture());
  p->LoadFromFile(file);
  p->Transform_Rotate90();
  const std::string turned = dir.File("turned.jpg");
  p->SaveToFile(turned);
  const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(turned) + " 2>&1");
  EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
  EXPECT_NE(validation.find(": OK"), std::string::npos) << validation;
  const auto j = ExifToolJson(RunTool("exiftool -j -n -a -G1 " + Quote(turned) + " 2>/dev/null"));
  EXPECT_EQ(j.at("ExifIFD:ExifImageWidth"), "48");
  EXPECT_EQ(j.at("ExifIFD:ExifImageHeight"), "64");
  EXPECT_EQ(j.at("File:ImageWidth"), "48");
  EXPECT_EQ(j.at("IPTC:City"), "Brno");
}
