// The EXIF reader and writer on byte fixtures built here: value texts, positions, bounds of
// segments and directories, hemispheres, and the in-place writes.

#include <gtest/gtest.h>

#include <cmath>

#include "base/R_CoordText.h"
#include "documents/T_ImgData.h"
#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"
#include "documents/tests/MetaTestKit.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

using namespace korvi;
using namespace korvi::metatest;

namespace {

struct PhotoSpec {
  bool Motorola = false;
  std::uint32_t Flash = 25;
  std::uint32_t Orientation = 6;
  std::string LatRef = "N", LonRef = "E";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Lat{{49, 1}, {12, 1}, {3456, 100}};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Lon{{16, 1}, {36, 1}, {0, 1}};
  bool WithThumbnail = false;
};

std::string PhotoTiff(const PhotoSpec& s) {
  TiffBuilder b(s.Motorola);
  Ifd gps, exif, root, thumb;
  gps.Entries = {{0, 1, 4, std::string("\x02\x02\x00\x00", 4)},
                 TiffBuilder::Ascii(1, s.LatRef), b.Rationals(2, s.Lat),
                 TiffBuilder::Ascii(3, s.LonRef), b.Rationals(4, s.Lon)};
  exif.Entries = {b.Rationals(0x829A, {{1, 250}}), b.Rationals(0x829D, {{28, 10}}),
                  TiffBuilder::Undefined(0x9000, "0230"),
                  TiffBuilder::Ascii(0x9003, "2024:05:17 10:20:30"), TiffBuilder::Ascii(0x9004, "2024:05:17 10:20:31"),
                  b.Rationals(0x9201, {{8, 1}}, 10), b.Short(0x9209, s.Flash),
                  TiffBuilder::Undefined(0x9286, std::string("ASCII\0\0\0L\xEDpa u cesty", 20)),
                  b.Short(0xA002, 1001), b.Short(0xA003, 600)};
  root.Entries = {TiffBuilder::Ascii(0x010F, "Canon"), TiffBuilder::Ascii(0x0110, "PowerShot A1"),
                  b.Short(0x0112, s.Orientation), b.Rationals(0x011A, {{72, 1}}),
                  TiffBuilder::Ascii(0x0132, "2024:05:18 08:00:00"),
                  TiffBuilder::Pointer(0x8769, &exif), TiffBuilder::Pointer(0x8825, &gps)};
  if (s.WithThumbnail) {
    thumb.Entries = {b.Short(0x0103, 6)};
    thumb.NextData = "\xFF\xD8\xFF\xDB" + std::string(300, 'x') + "\xFF\xD9";
    root.Next = &thumb;
  }
  return b.Build(root);
}

std::string PhotoJpeg(const PhotoSpec& s) { return JpegOf({ExifApp1(PhotoTiff(s))}); }

}  // namespace

TEST(ExifBytes, ValueTextsInBothByteOrders) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola ? "MM" : "II");
    PhotoSpec spec;
    spec.Motorola = motorola;
    tImgMetaData md;
    SetGpsAngleFormat(gf_DMS);
    ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, PhotoJpeg(spec)));
    EXPECT_EQ(md.ErrStr, "<none>");
    EXPECT_EQ(md.GetValueByName("Fotoaparát"), "Canon");
    EXPECT_EQ(md.GetValueByName("Model fotoaparátu"), "PowerShot A1");
    EXPECT_EQ(md.GetValueByName("Orientace"), "Otočeno proti směru o 90°");
    EXPECT_EQ(md.GetValueByName("Horizontální rozlišení"), "72 dpi");  // items are trimmed
    EXPECT_EQ(md.GetValueByName("Závěrka clony"), "f/2,8");
    EXPECT_EQ(md.GetValueByName("Délka expozice"), "1/250 sec");
    EXPECT_EQ(md.GetValueByName("Režim blesku"), "On, auto mode");
    EXPECT_EQ(md.GetValueByName("Shutter Speed Value"), "0,0039 sec (1/256)");
    EXPECT_EQ(md.GetValueByName("Šířka"), "1001 pixelů");
    EXPECT_EQ(md.GetValueByName("GPSLatitude"), "49° 12' 34,5600000000\"");
    EXPECT_EQ(md.GetValueByName("User Comment"), "Lípa u cesty");
    EXPECT_EQ(md.ExifObj->Width, 1001);
    EXPECT_EQ(md.ExifObj->Height, 600);
    EXPECT_EQ(md.ExifObj->CameraMake, "Canon");
    EXPECT_EQ(md.ExifObj->FlashUsed, 25);
    EXPECT_EQ(md.ExifObj->Comments, "Lípa u cesty");
    EXPECT_DOUBLE_EQ(md.ExifObj->GetRawFloat("FNumber"), 2.8);
    EXPECT_EQ(md.ExifObj->LookupTagVal("ExifVersion"), "\"0230\"");
    // The first item is the empty line before the first entry.
    EXPECT_EQ(md.GetItemName(0), "");
    EXPECT_EQ(md.GetValueByIndex(md.ItemCount()), "");
    TDateTime expected;
    ASSERT_TRUE(TryEncodeDate(2024, 5, 17, expected));
    EXPECT_NEAR(md.OrigDateTime(), expected + (10 + 20 / 60.0 + 30 / 3600.0) / 24, 1e-8);
    ASSERT_TRUE(TryEncodeDate(2024, 5, 18, expected));
    EXPECT_NEAR(md.ImgDateTime(), expected + 8 / 24.0, 1e-8);
  }
}

TEST(ExifBytes, CodeListsAndFlashTexts) {
  const struct {
    std::uint32_t Flash, Orientation;
    const char* FlashText;
    const char* OrientationText;
  } cases[] = {
      {25, 1, "On, auto mode", "Normální"},
      {16, 2, "Off, surpressed", ""},  // a value missing from the code list shows nothing
      {0x7F, 3, "On, strobe return, auto mode, no flash function, red-eye reduction", "Otočeno o 180°"},
      {0x0D, 8, "On, no strobe return, forced", "Otočeno po směru o 90°"},
  };
  for (const auto& c : cases) {
    PhotoSpec spec;
    spec.Flash = c.Flash;
    spec.Orientation = c.Orientation;
    tImgMetaData md;
    ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, PhotoJpeg(spec)));
    EXPECT_EQ(md.GetValueByName("Režim blesku"), c.FlashText) << c.Flash;
    EXPECT_EQ(md.GetValueByName("Orientace"), c.OrientationText) << c.Orientation;
  }
}

TEST(ExifBytes, NumbersOfSignedAndBrokenValues) {
  TImageInfo info(nullptr, 255);
  info.MotorolaOrder = true;
  EXPECT_EQ(info.FormatNumber(std::string("\xFF\xFF", 2), 8, "", ""), "65535");  // no sign extension
  EXPECT_EQ(info.GetNumber(std::string("\xFF\xFF", 2), 8), 65535);
  const std::string zeroDen("\x00\x00\x00\x05\x00\x00\x00\x00", 8);
  EXPECT_EQ(info.GetNumber(zeroDen, 5), 0);
  EXPECT_EQ(info.FormatNumber(zeroDen, 5, "", ""), "5/0");
  EXPECT_EQ(info.FormatNumber(std::string(8, '\0'), 11, "", ""), "-9999.99, -9999.99");
  EXPECT_EQ(info.FormatNumber("", 0, "", ""), "0");
  // At most 128 elements are written.
  const std::string many(300, '\x01');
  EXPECT_EQ(info.FormatNumber(many, 1, "", "").size(), 128 * 3 - 2);
  EXPECT_EQ(CaptionFromName("ExposureBiasValue"), "Exposure Bias Value");
  EXPECT_EQ(CaptionFromName("GPSLatitude"), "GPSLatitude");
}

TEST(ExifBytes, GpsFormatsHemispheresAndGrid) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Lat, Lon;
    std::string LatRef, LonRef;
    double Lat0, Lon0;
    bool OnGrid;
  };
  const Case cases[] = {
      {{{49, 1}, {12, 1}, {3456, 100}}, {{16, 1}, {36, 1}, {0, 1}}, "N", "E", 49.2096, 16.6, true},
      // Decimal degrees in the first element read the same.
      {{{492096, 10000}, {0, 1}, {0, 1}}, {{166, 10}, {0, 1}, {0, 1}}, "N", "E", 49.2096, 16.6, true},
      {{{482, 10}, {0, 1}, {0, 1}}, {{164, 10}, {0, 1}, {0, 1}}, "N", "E", 48.2, 16.4, true},
      {{{61, 1}, {0, 1}, {0, 1}}, {{16, 1}, {0, 1}, {0, 1}}, "N", "E", 61, 16, false},
      // Southern and western positions are negative, and off the national grid.
      {{{49, 1}, {30, 1}, {0, 1}}, {{16, 1}, {0, 1}, {0, 1}}, "S", "E", -49.5, 16, false},
      {{{49, 1}, {30, 1}, {0, 1}}, {{16, 1}, {0, 1}, {0, 1}}, "N", "W", 49.5, -16, false},
  };
  for (TGpsFormat format : {gf_DD, gf_DM, gf_DMS}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(c.Lat0) + " " + std::to_string(c.Lon0));
      PhotoSpec spec;
      spec.Lat = c.Lat;
      spec.Lon = c.Lon;
      spec.LatRef = c.LatRef;
      spec.LonRef = c.LonRef;
      tImgMetaData md;
      md.SetGpsFormat(format);
      ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, PhotoJpeg(spec)));
      ASSERT_TRUE(md.ExistsWGSCoord());
      EXPECT_NEAR(md.GetWGSDegrees(wcLatitude), c.Lat0, 1e-9);
      EXPECT_NEAR(md.GetWGSDegrees(wcLongitude), c.Lon0, 1e-9);
      const TMapCoordF p = md.GetJTSK();
      EXPECT_EQ(p.Y != 0 || p.X != 0, c.OnGrid);
    }
  }
  SetGpsAngleFormat(gf_DD);
  tImgMetaData md;
  ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itJpeg, PhotoJpeg(PhotoSpec{})));
  EXPECT_EQ(md.GetValueByName("GPSLatitude"), "49,20960000000000°");
  double d, m, s;
  md.GetWGS(wcLatitude, d, m, s);
  EXPECT_EQ(d, 49);
  EXPECT_EQ(m, 12);
  EXPECT_NEAR(s, 34.56, 1e-6);
  SetGpsAngleFormat(gf_DMS);
  // Degrees typed with either decimal separator read alike.
  EXPECT_DOUBLE_EQ(StrToDegrees("49.2096°"), StrToDegrees("49,2096°"));
}

TEST(ExifBytes, SegmentsPassedOverAndDropped) {
  const std::string exif = ExifApp1(PhotoTiff(PhotoSpec{}));
  const std::string xmp = Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>");
  const std::string other = Segment(0xE2, "ICC_PROFILE");
  std::string secondExif = exif;
  secondExif[secondExif.find("Canon")] = 'K';
  const struct {
    const char* Name;
    std::vector<std::string> Segments;
    bool HasExif;
    std::string Make;
  } cases[] = {
      {"xmp first", {xmp, exif}, true, "Canon"},
      {"fifth", {other, other, other, other, exif}, true, "Canon"},
      {"sixth", {other, other, other, other, other, exif}, false, ""},
      {"second exif dropped", {exif, secondExif}, true, "Canon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData img(255);
    img.ReadJpegSections(JpegOf(c.Segments));
    EXPECT_EQ(img.HasEXIF(), c.HasExif);
    if (c.HasExif) {
      EXPECT_EQ(img.ExifObj->CameraMake, c.Make);
    }
  }
}

TEST(ExifBytes, FilesWithoutExif) {
  TempDir dir;
  const std::string iptcOnly = dir.File("iptc.jpg");
  WriteFileBytes(iptcOnly, JpegOf({Segment(0xED, TIPTCdata::EmptyBuffer())}));
  tImgMetaData md;
  EXPECT_TRUE(md.ProcessFile(iptcOnly));
  EXPECT_FALSE(md.HasEXIF());
  EXPECT_TRUE(md.HasIPTC());
  EXPECT_EQ(md.ItemCount(), 0);

  const std::string comment = dir.File("comment.jpg");
  WriteFileBytes(comment, JpegOf({Segment(0xFE, "Strom \xE8. 12")}));
  EXPECT_TRUE(md.ProcessFile(comment));
  EXPECT_EQ(md.ItemCount(), 0);
  EXPECT_EQ(md.Commnets(), "Strom č. 12");
  EXPECT_FALSE(md.ExistMetaData());

  const std::string png = dir.File("photo.png");
  WriteFileBytes(png, PhotoJpeg(PhotoSpec{}));
  EXPECT_FALSE(md.ProcessFile(png));
  EXPECT_EQ(md.ErrStr, "Not an EXIF file");
  EXPECT_FALSE(md.ProcessFile(dir.File("missing.jpg")));
  EXPECT_FALSE(md.ReadFromStream(TImgPictureType::itPng, PhotoJpeg(PhotoSpec{})));
}

TEST(ExifBytes, TiffFirstDirectoryWhereHeaderPoints) {
  for (std::uint32_t firstAt : {8u, 200u}) {
    for (bool motorola : {false, true}) {
      TiffBuilder b(motorola);
      Ifd root;
      root.Entries = {b.Long(0x0100, 640), b.Long(0x0101, 480), TiffBuilder::Ascii(0x010F, "NIKON CORPORATION")};
      const std::string tiff = b.Build(root, firstAt);
      tImgMetaData md;
      ASSERT_TRUE(md.ReadFromStream(TImgPictureType::itTiff, tiff));
      EXPECT_EQ(md.ExifObj->Width, 640);
      EXPECT_EQ(md.ExifObj->Height, 480);
      EXPECT_EQ(md.GetValueByName("Fotoaparát"), "NIKON CORPORATION");
    }
  }
}

TEST(ExifBytes, DirectoryCyclesAndBadSizes) {
  TiffBuilder b(false);
  Ifd root;
  root.Entries = {TiffBuilder::Ascii(0x010F, "Canon"), b.Long(0x8769, 8)};  // points at itself
  std::string tiff = b.Build(root);
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(JpegOf({ExifApp1(tiff)})));
  EXPECT_EQ(img.ExifObj->FITagCount(), 2);

  // An entry count that would run past the data.
  tiff[8] = '\xFF';
  tiff[9] = '\x7F';
  TimgData bad(255);
  bad.ReadJpegSections(JpegOf({ExifApp1(tiff)}));
  EXPECT_EQ(bad.ErrStr, "Illegally sized directory");
  EXPECT_EQ(bad.ExifObj->FITagCount(), 0);

  // A value pointing beyond the segment reads nothing past it.
  TiffBuilder c(true);
  Ifd r2;
  r2.Entries = {{0x010E, 2, 1000, std::string("\x00\x00\x13\x88", 4)}};
  TimgData far(255);
  far.ReadJpegSections(JpegOf({ExifApp1(c.Build(r2))}));
  ASSERT_EQ(far.ExifObj->FITagCount(), 1);
  EXPECT_EQ(far.ExifObj->FITagArray[0].Raw, "");
}

TEST(ExifBytes, WritesInPlace) {
  PhotoSpec spec;
  spec.Motorola = true;
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(PhotoJpeg(spec)));
  TImageInfo& info = *img.ExifObj;
  info.AdjExifSize(300, 500);
  info.AdjDateTime(1, 0, 0, 0);
  ASSERT_TRUE(info.WriteThruInt("Flash", 16));
  ASSERT_TRUE(info.WriteThruString("Make", "Nikon"));
  std::string head;
  img.SaveExif(head);
  TimgData again(255);
  ASSERT_TRUE(again.ReadJpegSections(head + "\xFF\xD9"));
  EXPECT_EQ(again.ExifObj->Width, 500);
  EXPECT_EQ(again.ExifObj->Height, 300);
  EXPECT_EQ(again.ExifObj->FlashUsed, 16);
  EXPECT_EQ(again.ExifObj->CameraMake, "Nikon");
  TDateTime d;
  ASSERT_TRUE(TryEncodeDate(2024, 5, 18, d));
  EXPECT_NEAR(again.ExifObj->ExtrDateTime(again.ExifObj->dt_orig_oset), d + (10 + 20 / 60.0 + 30 / 3600.0) / 24, 1e-8);
  ASSERT_TRUE(TryEncodeDate(2024, 5, 19, d));
  EXPECT_NEAR(again.ExifObj->ExtrDateTime(again.ExifObj->dt_oset), d + 8 / 24.0, 1e-8);

  // A picture without any metadata gets the fixed JFIF header.
  TimgData none(255);
  std::string plain;
  none.SaveExif(plain);
  EXPECT_EQ(plain, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x02\x01\x01\x2C\x01\x2C\x00\x00", 20));
}

TEST(ExifBytes, NewPictureKeepsOnlyHeldSegments) {
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(PhotoJpeg(PhotoSpec{})));
  img.MakeCommentSegment("ahoj");
  // The encoder's own header, EXIF, IPTC and comment segments are dropped.
  const std::string encoded = JpegOf({Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)),
                                      ExifApp1(PhotoTiff(PhotoSpec{})), Segment(0xED, "x"),
                                      Segment(0xFE, "encoder")});
  const std::string out = img.BuildEXIFJpeg(encoded, true);
  std::vector<int> markers;
  for (std::size_t pos = 2; pos + 4 <= out.size();) {
    const auto m = static_cast<unsigned char>(out[pos + 1]);
    markers.push_back(m);
    if (m == 0xDA) break;
    pos += 2 + ((static_cast<unsigned char>(out[pos + 2]) << 8) | static_cast<unsigned char>(out[pos + 3]));
  }
  EXPECT_EQ(markers, (std::vector<int>{0xE1, 0xFE, 0xC0, 0xDA}));
  TimgData back(255);
  ASSERT_TRUE(back.ReadJpegSections(out));
  EXPECT_EQ(back.ExifObj->Width, 16);  // the frame's size
  EXPECT_EQ(back.ExifObj->Height, 16);
  EXPECT_EQ(back.GetCommentStr(), "ahoj");
}

TEST(ExifBytes, ThumbnailExtractedAndRemoved) {
  PhotoSpec spec;
  spec.WithThumbnail = true;
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(PhotoJpeg(spec)));
  ASSERT_TRUE(img.HasThumbnail());
  const std::string thumb = img.ExtractThumbnailBuffer();
  EXPECT_EQ(thumb, "\xFF\xD8\xFF\xDB" + std::string(300, 'x') + "\xFF\xD9");
  img.ExifObj->ProcessThumbnail();
  ASSERT_EQ(img.ExifObj->FIThumbArray.size(), 1u);
  EXPECT_EQ(img.ExifObj->ThumbType, 6);
  img.ExifObj->removeThumbnail();
  std::string head;
  img.SaveExif(head);
  TimgData back(255);
  ASSERT_TRUE(back.ReadJpegSections(head + "\xFF\xD9"));
  EXPECT_FALSE(back.HasThumbnail());
  EXPECT_EQ(back.ExifObj->CameraMake, "Canon");
}

TEST(ExifBytes, SummariesEscapeValuesAndNames) {
  TiffBuilder b(false);
  Ifd root;
  root.Entries = {TiffBuilder::Ascii(0x010E, "a < b & \"c\""), TiffBuilder::Undefined(0x83BB, "x")};
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(JpegOf({ExifApp1(b.Build(root))})));
  const auto lines = img.ExifObj->EXIFArrayToXML();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "      a &lt; b &amp; &quot;c&quot;");
  EXPECT_EQ(lines[4], "   <item name=\"IPTC/NAA\">");
}

TEST(ExifBytes, UnreadableExifHeaderKeptAsRead) {
  std::string segment = ExifApp1(PhotoTiff(PhotoSpec{}));
  segment[10 + 1] = ']';  // "I]": no byte order
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(JpegOf({segment})));
  EXPECT_EQ(img.ErrStr, "Invalid Exif alignment marker");
  EXPECT_EQ(img.ExifObj->FITagCount(), 0);
  std::string head;
  img.SaveExif(head);
  EXPECT_EQ(head.substr(2), segment);  // written back byte for byte
}

TEST(ExifBytes, TextSummaries) {
  TempDir dir;
  const std::string file = dir.File("photo.jpg");
  WriteFileBytes(file, PhotoJpeg(PhotoSpec{}));
  tImgMetaData md;
  ASSERT_TRUE(md.ProcessFile(file));
  const std::string size = std::to_string(md.FileSize / 1024);
  EXPECT_EQ(md.ExifObj->toString(), file + " " + size + "k 2024:05:17 1001w 600h  Flash");
  const std::string longText = md.ExifObj->toLongString();
  EXPECT_EQ(longText.substr(0, longText.find("File Date")), "File Name: " + file + "\r\nFile Size: " + size + "k\r\n");
  EXPECT_NE(longText.find("\r\nPhoto Date: 2024:05:17 10:20:30\r\nMake (Model): Canon (PowerShot A1)\r\n"
                          "Dimensions: 1001 x 600\r\nExposure Time: 1/250 sec\r\nFNumber: f/2,8\r\n"),
            std::string::npos) << longText;
  EXPECT_EQ(longText.substr(longText.size() - 10), "Flash: Yes");
  md.ErrStr = "Illegally sized directory";
  EXPECT_EQ(md.ExifObj->toString(), file + " Exif Error: Illegally sized directory");
}

TEST(ExifBytes, FailedWriteLeavesNothing) {
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(PhotoJpeg(PhotoSpec{})));
  TempDir dir;
  const std::string target = dir.File("missing-folder/out.jpg");
  EXPECT_THROW(img.WriteEXIFJpeg(PhotoJpeg(PhotoSpec{}), target, true), Exception);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_THROW(img.WriteEXIFJpeg("not a jpeg", dir.File("x.jpg"), true), Exception);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.jpg")));
}

TEST(ExifBytes, StoredTextsInEitherCodePage) {
  const struct { std::string Stored, Shown; } cases[] = {
      {"\x8Akoda \xE8. 1", "Škoda č. 1"},                 // Windows-1250
      {"Škoda č. 1", "Škoda č. 1"},                       // UTF-8
      {"plain", "plain"},
      {"\xC3\x28 bad", "Ă( bad"},                         // not UTF-8: read as Windows-1250
  };
  for (const auto& c : cases) {
    TiffBuilder b(false);
    Ifd root;
    // "Lípa č" as UTF-16LE bytes in a BYTE entry, as Windows writes its titles.
    const std::string title("L\0\xED\0p\0a\0 \0\x0D\x01\0\0", 14);
    root.Entries = {TiffBuilder::Ascii(0x010F, c.Stored), {0x9C9B, 1, static_cast<std::uint32_t>(title.size()), title}};
    TimgData img(255);
    ASSERT_TRUE(img.ReadJpegSections(JpegOf({ExifApp1(b.Build(root))})));
    EXPECT_EQ(img.ExifObj->CameraMake, c.Shown);
    EXPECT_EQ(img.ExifObj->LookupTagVal("Title"), "Lípa č");
  }
}
