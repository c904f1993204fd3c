// Photos made by ImageMagick and tagged by exiftool, read by us and compared with what exiftool,
// exiv2 and cs2cs say of them; JPEG files we write are checked by exiftool's validation, exiv2's
// segment list and their decoded pixels; the XML summaries by xmllint. Without the tools these
// tests are skipped (the byte fixtures of the other tests always run).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"
#include "documents/tests/MetaTestKit.h"

using namespace korvi;
using namespace korvi::metatest;

namespace {

bool HaveTools(std::string& Missing) {
  for (const char* t : {"convert", "exiftool", "exiv2"}) {
    if (!ToolOnPath(t)) {
      Missing = t;
      return false;
    }
  }
  return true;
}

struct Fixture {
  const char* Name;
  const char* Ext;
  const char* ByteOrder;
  const char* LatRef;
  const char* LonRef;
};

const Fixture kFixtures[] = {
    {"jpeg MM north east", "jpg", "MM", "N", "E"},
    {"jpeg II south east", "jpg", "II", "S", "E"},
    {"jpeg II north west", "jpg", "II", "N", "W"},
    {"tiff MM north east", "tif", "MM", "N", "E"},
    {"tiff II north east", "tif", "II", "N", "E"},
};

// A 64 x 48 picture with a full set of tags; the file's name.
std::string MakePhoto(const TempDir& Dir, const Fixture& F, const std::string& Extra = {}) {
  const std::string file = Dir.File(std::string("photo.") + F.Ext);
  std::string convert = "convert -size 64x48 gradient:red-blue ";
  if (std::string(F.Ext) == "tif") convert += "-endian " + std::string(std::string(F.ByteOrder) == "MM" ? "MSB" : "LSB") + " ";
  RunTool(convert + Quote(file) + " 2>&1");
  const std::string tags =
      std::string("exiftool -q -q -overwrite_original -ExifByteOrder=") + F.ByteOrder +
      " -Make=Canon '-Model=PowerShot A1' -Orientation#=6 -XResolution=72 -YResolution=72 -ResolutionUnit=inches"
      " '-DateTimeOriginal=2024:05:17 10:20:30' '-ModifyDate=2024:05:18 08:00:00' -FNumber=2.8 -ExposureTime=1/250"
      " -ExifIFD:Flash#=25 -ISO=200 -FocalLength=35 -ExifImageWidth=64 -ExifImageHeight=48"
      " '-UserComment=Lipa u cesty' -GPSLatitude=49.2096 -GPSLatitudeRef=" + F.LatRef +
      " -GPSLongitude=16.6 -GPSLongitudeRef=" + F.LonRef + " '-ImageDescription=a < b & c'" + Extra + " " + Quote(file) +
      " 2>&1";
  RunTool(tags);
  return file;
}

double Num(const std::map<std::string, std::string>& J, const std::string& Key) {
  const auto it = J.find(Key);
  return it == J.end() ? std::nan("") : std::strtod(it->second.c_str(), nullptr);
}

std::string JpegOfImage(const QImage& Image, int Quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "JPEG", Quality);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QImage Decode(const std::string& Bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()))
      .convertToFormat(QImage::Format_RGB32);
}

// The markers of a JPEG file in the order exiv2 lists them.
std::vector<std::string> Exiv2Markers(const std::string& File) {
  std::vector<std::string> out;
  std::istringstream in(RunTool("exiv2 -pS " + Quote(File) + " 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    const auto bar = line.find('|');
    if (bar == std::string::npos || line.find("0xff") == std::string::npos) continue;
    std::istringstream l(line.substr(bar + 1));
    std::string code, name;
    l >> code >> name;
    out.push_back(name);
  }
  return out;
}

}  // namespace

TEST(ExifTools, ValuesAgreeWithExifToolAndExiv2) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.Name);
    TempDir dir;
    const std::string file = MakePhoto(dir, f, " -IPTC:Keywords=tree -IPTC:Keywords=oak -IPTC:City=Brno");
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 " + Quote(file) + " 2>/dev/null"));
    ASSERT_EQ(j.count("IFD0:Make"), 1u) << "exiftool did not tag the fixture";
    tImgMetaData md;
    ASSERT_TRUE(md.ProcessFile(file)) << md.ErrStr;
    ASSERT_TRUE(md.ExistMetaData());
    const TImageInfo& info = *md.ExifObj;
    EXPECT_EQ(info.CameraMake, j.at("IFD0:Make"));
    EXPECT_EQ(info.CameraModel, j.at("IFD0:Model"));
    EXPECT_EQ(info.GetRawInt("Orientation"), Num(j, "IFD0:Orientation"));
    EXPECT_DOUBLE_EQ(info.GetRawFloat("XResolution"), Num(j, "IFD0:XResolution"));
    EXPECT_EQ(info.LookupTagVal("DateTimeOriginal"), j.at("ExifIFD:DateTimeOriginal"));
    EXPECT_EQ(info.LookupTagVal("DateTime"), j.at("IFD0:ModifyDate"));
    EXPECT_NEAR(info.GetRawFloat("ExposureTime"), Num(j, "ExifIFD:ExposureTime"), 1e-12);
    EXPECT_NEAR(info.GetRawFloat("FNumber"), Num(j, "ExifIFD:FNumber"), 1e-12);
    EXPECT_NEAR(info.GetRawFloat("FocalLength"), Num(j, "ExifIFD:FocalLength"), 1e-12);
    EXPECT_EQ(info.GetRawInt("ISOSpeedRatings"), Num(j, "ExifIFD:ISO"));
    EXPECT_EQ(info.FlashUsed, Num(j, "ExifIFD:Flash"));
    EXPECT_EQ(info.Comments, j.at("ExifIFD:UserComment"));
    EXPECT_EQ(info.Width, Num(j, std::string(f.Ext) == "tif" ? "IFD0:ImageWidth" : "ExifIFD:ExifImageWidth"));
    EXPECT_EQ(info.Height, Num(j, std::string(f.Ext) == "tif" ? "IFD0:ImageHeight" : "ExifIFD:ExifImageHeight"));
    EXPECT_NEAR(md.GetWGSDegrees(wcLatitude), Num(j, "Composite:GPSLatitude"), 1e-9);
    EXPECT_NEAR(md.GetWGSDegrees(wcLongitude), Num(j, "Composite:GPSLongitude"), 1e-9);
    EXPECT_EQ(info.LookupTagVal("GPSLatitudeRef"), j.at("GPS:GPSLatitudeRef"));

    const auto x = Exiv2Values(RunTool("exiv2 -pa " + Quote(file) + " 2>/dev/null"));
    EXPECT_EQ(info.CameraMake, x.at("Exif.Image.Make"));
    EXPECT_EQ(info.LookupTagVal("DateTimeOriginal"), x.at("Exif.Photo.DateTimeOriginal"));
    EXPECT_EQ(info.LookupTagVal("ISOSpeedRatings"), x.at("Exif.Photo.ISOSpeedRatings"));
    // exiv2 shows "1/250 s" and "F2.8".
    const std::string exposure = x.at("Exif.Photo.ExposureTime");
    EXPECT_EQ(md.GetValueByName("Délka expozice"), exposure.substr(0, exposure.find(' ')) + " sec");
    EXPECT_DOUBLE_EQ(info.GetRawFloat("FNumber"), std::strtod(x.at("Exif.Photo.FNumber").c_str() + 1, nullptr));

    if (std::string(f.Ext) == "jpg") {
      ASSERT_TRUE(md.FillInIptc());
      EXPECT_EQ(md.IptcObj->GetMultiPartTag("Keywords"), (std::vector<std::string>{"tree", "oak"}));
      EXPECT_EQ(md.IptcObj->GetTag("City"), j.at("IPTC:City"));
      EXPECT_EQ(md.IptcObj->GetTag("City"), x.at("Iptc.Application2.City"));
    }
  }
}

TEST(ExifTools, PositionsAgreeWithCs2cs) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  if (!ToolOnPath("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  const struct { double Lat, Lon; } places[] = {{49.2096, 16.6}, {50.0875, 14.4213}, {48.2, 16.4}, {50.77, 15.06}};
  for (const auto& p : places) {
    TempDir dir;
    const Fixture f{"jpeg", "jpg", "II", "N", "E"};
    const std::string file = MakePhoto(dir, f);
    RunTool("exiftool -q -q -overwrite_original -GPSLatitude=" + std::to_string(p.Lat) + " -GPSLongitude=" +
        std::to_string(p.Lon) + " " + Quote(file));
    const auto j = ExifToolJson(RunTool("exiftool -j -n -G1 " + Quote(file) + " 2>/dev/null"));
    tImgMetaData md;
    ASSERT_TRUE(md.ProcessFile(file));
    const TMapCoordF ours = md.GetJTSK();
    const std::string pts = dir.File("pts.txt");
    char line[128];
    std::snprintf(line, sizeof line, "%.12f %.12f 0\n", Num(j, "Composite:GPSLongitude"), Num(j, "Composite:GPSLatitude"));
    WriteFileBytes(pts, line);
    const std::string out = RunTool(
        "cs2cs -f %.9f +proj=longlat +datum=WGS84 +to +proj=krovak +ellps=bessel "
        "+towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m " + Quote(pts));
    double e = 0, n = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &e, &n), 2) << out;
    // Our Y is minus PROJ's easting, our X minus its northing.
    EXPECT_LT(std::hypot(ours.Y + e, ours.X + n), 0.005) << p.Lat << " " << p.Lon;
  }
}

TEST(ExifTools, WrittenJpegValidatesAndKeepsPixels) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  for (const auto& f : kFixtures) {
    if (std::string(f.Ext) != "jpg") continue;
    SCOPED_TRACE(f.Name);
    TempDir dir;
    const std::string file = MakePhoto(dir, f, " -IPTC:City=Brno '-Comment=Strom 12'");
    tImgMetaData md;
    ASSERT_TRUE(md.ProcessFile(file));
    ASSERT_TRUE(md.HasEXIF() && md.HasIPTC() && md.HasComment());
    // The picture as a resize would encode it: half the size, another quality.
    const QImage original = Decode(ReadFileBytes(file));
    ASSERT_FALSE(original.isNull());
    const std::string encoded = JpegOfImage(original.scaled(32, 24), 80);
    const std::string target = dir.File("resized.jpg");
    md.WriteEXIFJpeg(encoded, target, true);

    int rc = 0;
    const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(target) + " 2>&1", &rc);
    EXPECT_NE(validation.find("Validate                        : OK"), std::string::npos) << validation;
    EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
    EXPECT_EQ(Exiv2Markers(target), (std::vector<std::string>{"SOI", "APP1", "APP13", "COM", "DQT", "DQT", "SOF0",
                                                              "DHT", "DHT", "DHT", "DHT", "SOS"}));
    EXPECT_EQ(Decode(ReadFileBytes(target)), Decode(encoded));
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 " + Quote(target) + " 2>/dev/null"));
    EXPECT_EQ(Num(j, "ExifIFD:ExifImageWidth"), 32);
    EXPECT_EQ(Num(j, "ExifIFD:ExifImageHeight"), 24);
    EXPECT_EQ(j.at("IFD0:Make"), "Canon");
    EXPECT_EQ(j.at("IPTC:City"), "Brno");
    EXPECT_EQ(j.at("File:Comment"), "Strom 12");
    EXPECT_EQ(j.at("ExifIFD:DateTimeOriginal"), "2024:05:17 10:20:30");
    EXPECT_NEAR(Num(j, "Composite:GPSLatitude"), md.GetWGSDegrees(wcLatitude), 1e-9);
  }
}

TEST(ExifTools, PictureWithoutMetadataGetsOneJfifHeader) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  TempDir dir;
  const std::string file = dir.File("plain.jpg");
  RunTool("convert -size 40x30 gradient:green-white -strip " + Quote(file));
  TimgData img(255);
  img.ProcessFile(file);
  ASSERT_FALSE(img.HasMetaData());
  const std::string encoded = ReadFileBytes(file);
  const std::string target = dir.File("out.jpg");
  img.WriteEXIFJpeg(encoded, target, true);
  const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(target) + " 2>&1");
  EXPECT_NE(validation.find(": OK"), std::string::npos) << validation;
  const auto markers = Exiv2Markers(target);
  ASSERT_GE(markers.size(), 3u);
  EXPECT_EQ(markers[1], "APP0");
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "APP0"), 1);
  EXPECT_EQ(Decode(ReadFileBytes(target)), Decode(encoded));
}

TEST(ExifTools, SummaryPassesXmllint) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  if (!ToolOnPath("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  TempDir dir;
  const std::string file = MakePhoto(dir, kFixtures[0],
                                     " '-IPTC:Caption-Abstract=x ]]> y <z>' '-IPTC:Headline=h & j' -IPTC:Keywords=a,b");
  tImgMetaData md;
  ASSERT_TRUE(md.ProcessFile(file));
  ASSERT_TRUE(md.FillInIptc());
  const auto lines = md.MetaDataToXML();
  ASSERT_FALSE(lines.empty());
  std::string xml;
  for (const auto& l : lines) xml += l + "\n";
  const std::string out = dir.File("summary.xml");
  WriteFileBytes(out, xml);
  int rc = -1;
  const std::string msg = RunTool("xmllint --noout " + Quote(out) + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << msg << xml;
  // The values come back from the document as they were.
  const std::string caption = RunTool("xmllint --xpath 'normalize-space(//ImageCaption)' " + Quote(out) + " 2>&1");
  EXPECT_EQ(caption, "x ]]> y <z>\n");
  const std::string desc = RunTool("xmllint --xpath 'normalize-space(//ImageDescription)' " + Quote(out) + " 2>&1");
  EXPECT_EQ(desc, "a < b & c\n");
}

TEST(ExifTools, FocalLengthIn35mmAgreesWithExifTool) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  const struct { const char* Unit; int Res, W, H; } cases[] = {
      {"inches", 2000, 4000, 3000}, {"cm", 1500, 3000, 2000}, {"inches", 5000, 6000, 4000}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = MakePhoto(
        dir, kFixtures[0],
        " -FocalPlaneXResolution=" + std::to_string(c.Res) + " -FocalPlaneYResolution=" + std::to_string(c.Res) +
            " -FocalPlaneResolutionUnit=" + c.Unit + " -ExifImageWidth=" + std::to_string(c.W) +
            " -ExifImageHeight=" + std::to_string(c.H));
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -G1 " + Quote(file) + " 2>/dev/null"));
    tImgMetaData md;
    ASSERT_TRUE(md.ProcessFile(file));
    std::string ours = md.ExifObj->LookupTagVal("FocalLengthIn35mmFilm");
    ASSERT_FALSE(ours.empty());
    std::replace(ours.begin(), ours.end(), ',', '.');
    EXPECT_NEAR(std::strtod(ours.c_str(), nullptr), Num(j, "Composite:FocalLength35efl"), 0.006) << c.Unit << " " << c.Res;
    EXPECT_NE(md.ExifObj->toLongString().find("Focal Length (35mm): " + md.ExifObj->LookupTagVal("FocalLengthIn35mmFilm")),
              std::string::npos);
  }
}

TEST(ExifTools, DatesShiftedInPlaceAndWrittenBack) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  TempDir dir;
  const std::string file = MakePhoto(dir, kFixtures[1], " -IPTC:City=Brno");
  const QImage before = Decode(ReadFileBytes(file));
  tImgMetaData md;
  ASSERT_TRUE(md.ProcessFile(file));
  md.ExifObj->AdjDateTime(1, 2, 3, 4);
  md.WriteEXIFJpeg(file);
  const auto j = ExifToolJson(RunTool("exiftool -j -n -a -G1 " + Quote(file) + " 2>/dev/null"));
  EXPECT_EQ(j.at("ExifIFD:DateTimeOriginal"), "2024:05:18 12:23:34");
  EXPECT_EQ(j.at("IFD0:ModifyDate"), "2024:05:19 10:03:04");
  EXPECT_EQ(j.at("IPTC:City"), "Brno");
  const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(file) + " 2>&1");
  EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
  EXPECT_EQ(Decode(ReadFileBytes(file)), before);
  // No file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), std::filesystem::directory_iterator()), 1);
}

namespace {

// "id" and "val" of one entry of exiftool -D -j ({"id": 271, "val": "Canon"}).
bool IdAndValue(const std::string& Object, int& Id, std::string& Val, bool& IsText) {
  const auto id = Object.find("\"id\":");
  const auto val = Object.find("\"val\":");
  if (id == std::string::npos || val == std::string::npos) return false;
  Id = std::atoi(Object.c_str() + id + 5);
  std::size_t i = val + 6;
  while (i < Object.size() && Object[i] == ' ') ++i;
  IsText = Object[i] == '"';
  Val.clear();
  if (IsText) {
    for (++i; i < Object.size() && Object[i] != '"'; ++i) {
      if (Object[i] == '\\' && i + 1 < Object.size()) ++i;
      Val += Object[i];
    }
  } else {
    while (i < Object.size() && Object[i] != ',' && Object[i] != '\n' && Object[i] != '}') Val += Object[i++];
  }
  return true;
}

}  // namespace

TEST(ExifTools, EveryPlainValueAgreesWithExifTool) {
  std::string missing;
  if (!HaveTools(missing)) GTEST_SKIP() << missing << " is not installed";
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.Name);
    TempDir dir;
    const std::string file = MakePhoto(
        dir, f,
        " -Software=Korvi '-Artist=Jan Novák' '-Copyright=(c) Město Brno' -SubSecTimeOriginal=42 -GPSAltitude=250.5"
        " -GPSAltitudeRef=0 -GPSTimeStamp=10:20:30 -GPSDateStamp=2024:05:17 '-XPTitle=Lípa č. 12' -WhiteBalance#=1"
        " -ExposureProgram#=2 -MeteringMode#=5 -LightSource#=1 -SceneCaptureType#=1 -ExposureCompensation=-0.7"
        " -DigitalZoomRatio=1.5 -SubjectDistance=12.5 -Contrast#=2 -Saturation#=1 -Sharpness#=2");
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 -D -IFD0:all -ExifIFD:all -GPS:all " + Quote(file) +
                                        " 2>/dev/null"));
    std::map<int, std::pair<std::string, bool>> main, gps;
    for (const auto& [key, object] : j) {
      int id;
      std::string val;
      bool text;
      if (!IdAndValue(object, id, val, text)) continue;
      (key.rfind("GPS:", 0) == 0 ? gps : main)[id] = {val, text};
    }
    tImgMetaData md;
    ASSERT_TRUE(md.ProcessFile(file));
    int compared = 0;
    for (const TTagEntry& e : md.ExifObj->FITagArray) {
      if (e.TID != 0 || e.Raw.empty()) continue;
      // exiftool -n shows APEX values as times and f-numbers, and pointers not at all.
      if (e.Tag == 0x9201 || e.Tag == 0x9202 || e.Tag == 0x9203 || e.Tag == 0x9205) continue;
      const bool isGps = e.Name.rfind("GPS", 0) == 0 && e.Tag <= 0x1E;
      const auto& group = isGps ? gps : main;
      const auto it = group.find(e.Tag);
      if (it == group.end()) continue;
      const auto& [val, text] = it->second;
      SCOPED_TRACE(e.Name);
      if (e.TType == 2) {
        EXPECT_EQ(e.Data, val);
        ++compared;
      } else if (e.Tag >= 0x9C9B && e.Tag <= 0x9C9F) {
        EXPECT_EQ(e.Data, val);
        ++compared;
      } else if (e.TType != 7 && static_cast<int>(e.Raw.size()) == BytesPerFormat(e.TType) && !text) {
        EXPECT_NEAR(md.ExifObj->GetNumber(e.Raw, e.TType), std::strtod(val.c_str(), nullptr), 1e-9);
        ++compared;
      }
    }
    EXPECT_GE(compared, 30);
  }
}
