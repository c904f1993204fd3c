// The IPTC block (datasets read, merged, written back, refused when too large) and camera maker
// notes of several layouts, on byte fixtures built here; the written IPTC also through exiftool
// and exiv2 when they are installed.

#include <gtest/gtest.h>

#include <regex>

#include "documents/T_ImgData.h"
#include "documents/T_ImgMetaData.h"
#include "documents/T_IptcData.h"
#include "documents/T_MakerNotes.h"
#include "documents/tests/MetaTestKit.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::metatest;

namespace {

std::string Dataset(int Record, int Number, const std::string& Value) {
  return std::string{'\x1C', static_cast<char>(Record), static_cast<char>(Number), static_cast<char>(Value.size() >> 8),
                     static_cast<char>(Value.size() & 0xFF)} +
         Value;
}

std::string Photoshop(const std::string& Datasets) {
  std::string out("Photoshop 3.0\0" "8BIM\x04\x04\x00\x00", 22);
  out += std::string("\x00\x00", 2) + static_cast<char>(Datasets.size() >> 8) + static_cast<char>(Datasets.size() & 0xFF);
  return out + Datasets;
}

// The EXIF of a camera of that make whose ExifIFD holds Note as its maker note.
std::string CameraExif(bool Motorola, const std::string& Make, const std::string& Note,
                       const std::string& Version = "0220", std::vector<Ifd::Entry> Extra = {}) {
  TiffBuilder b(Motorola);
  Ifd exif, root;
  exif.Entries = {TiffBuilder::Undefined(0x9000, Version), TiffBuilder::Undefined(0x927C, Note)};
  root.Entries = {TiffBuilder::Ascii(0x010F, Make), TiffBuilder::Ascii(0x0110, Make + " X1"), TiffBuilder::Pointer(0x8769, &exif)};
  root.Entries.insert(root.Entries.end(), Extra.begin(), Extra.end());
  return JpegOf({ExifApp1(b.Build(root))});
}

std::vector<std::pair<std::string, std::string>> MakerEntries(const TimgData& Img) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : Img.ExifObj->FITagArray)
    if (e.TID == 1) out.push_back({e.Name, e.Data});
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(Iptc, DatasetsReadAndMerged) {
  const std::string buff = Photoshop(Dataset(2, 0, std::string("\x00\x02", 2)) + Dataset(2, 25, "tree") +
                                     Dataset(2, 25, "Tree,oak") + Dataset(2, 90, "Brno") + Dataset(2, 200, "vlastn\xED") +
                                     Dataset(1, 90, "\x1B%G") + Dataset(2, 120, "L\xEDpa"));
  TIPTCdata iptc(nullptr);
  iptc.ParseIPTCArray(buff);
  ASSERT_EQ(iptc.Count(), 4);
  EXPECT_EQ(iptc.GetTag("Keywords"), "tree,oak");
  EXPECT_EQ(iptc.GetMultiPartTag("Keywords"), (std::vector<std::string>{"tree", "oak"}));
  EXPECT_EQ(iptc.GetTag("City"), "Brno");
  EXPECT_EQ(iptc.LookupTag("Custom_200"), 2);
  EXPECT_EQ(iptc.GetTagElement(2).Desc, "Custom_200");
  EXPECT_EQ(iptc.LookupTag("Custom_0"), -1);  // the record version is no entry
  const auto lines = TIPTCdata::ParseIPTCStrings(buff);
  EXPECT_EQ(lines, (std::vector<std::string>{"Custom_0 = " + std::string("\x00\x02", 2), "Keywords = tree",
                                             "Keywords = Tree,oak", "City = Brno", "Custom_200 = vlastní",
                                             "Image caption = Lípa"}));
  // A cut buffer ends the reading where it ends.
  for (std::size_t cut = 0; cut < buff.size(); cut += 7) {
    TIPTCdata part(nullptr);
    part.ParseIPTCArray(buff.substr(0, cut));
    EXPECT_LE(part.Count(), 4);
  }
}

TEST(Iptc, EditedEntriesWrittenAndReadBack) {
  TIPTCdata iptc(nullptr);
  EXPECT_EQ(iptc.AddOrAppend("Keywords", "lípa, dub"), 0);
  EXPECT_EQ(iptc.AddOrAppend("keywords", "DUB,\"javor, mléč\""), 0);
  EXPECT_EQ(iptc.AddOrAppend("City", "Brno"), 1);
  EXPECT_EQ(iptc.AddOrAppend("City", "Praha"), 1);
  EXPECT_EQ(iptc.AddOrAppend("NoSuchTag", "x"), -1);
  EXPECT_EQ(iptc.GetTag("City"), "Praha");
  EXPECT_EQ(iptc.GetMultiPartTag("Keywords"), (std::vector<std::string>{"lípa", "dub", "javor, mléč"}));
  for (int extra = 0; extra < 2; ++extra) {
    if (extra) iptc.AddTag("Source", "x");  // the other parity of the datasets' length
    const std::string buff = iptc.IPTCArrayToBuffer();
    ASSERT_EQ(buff.substr(0, 18), std::string("Photoshop 3.0\0" "8BIM\x04\x04", 20).substr(0, 18));
    const std::size_t size = (static_cast<unsigned char>(buff[24]) << 8) | static_cast<unsigned char>(buff[25]);
    // The resource's data with its pad byte has an even length, and the block ends after it.
    const std::size_t padded = size + (size % 2);
    EXPECT_EQ(padded % 2, 0u);
    EXPECT_EQ(buff.size(), 26 + padded + 12);
    EXPECT_EQ(buff.substr(26 + padded), std::string("8BIM\x04\x0B\0\0\0\0\0\0", 12));
    TIPTCdata back(nullptr);
    back.ParseIPTCArray(buff);
    EXPECT_EQ(back.GetMultiPartTag("Keywords"), iptc.GetMultiPartTag("Keywords"));
    EXPECT_EQ(back.GetTag("City"), "Praha");
  }
  iptc.RemoveTag("City");
  EXPECT_EQ(iptc.LookupTag("City"), -1);
}

TEST(Iptc, BlockOverSegmentSizeRefused) {
  TimgData img(255);
  TIPTCdata iptc(&img);
  iptc.AddTag("ImageCaption", std::string(30000, 'a'));
  iptc.AddTag("SpecialInstru", std::string(30000, 'b'));
  img.MakeIPTCSegment(iptc.IPTCArrayToBuffer());  // 60 000 bytes fit
  const std::string held = img.sections[img.IPTCSegment].Data;
  iptc.AddTag("ImageHeadline", std::string(5500, 'c'));
  const std::string big = iptc.IPTCArrayToBuffer();
  ASSERT_GT(big.size(), 65533u);
  EXPECT_THROW(img.MakeIPTCSegment(big), Exception);
  EXPECT_EQ(img.sections[img.IPTCSegment].Data, held);  // not cut, not changed
  EXPECT_NO_THROW(img.MakeIPTCSegment(std::string(65533, 'x')));
  EXPECT_THROW(img.MakeIPTCSegment(std::string(65534, 'x')), Exception);
}

TEST(Iptc, DatesWithTimeZone) {
  TIPTCdata iptc(nullptr);
  TDateTime d, t;
  ASSERT_TRUE(TryEncodeDate(2024, 7, 9, d));
  ASSERT_TRUE(TryEncodeTime(13, 5, 9, 0, t));
  iptc.SetDateTime(d + t);
  EXPECT_EQ(iptc.GetTag("DateCreated"), "20240709");
  const std::string time = iptc.GetTag("TimeCreated");
  EXPECT_TRUE(std::regex_match(time, std::regex("130509[+-][0-9]{4}"))) << time;
  const int offset = LocalUtcOffsetMinutes(Now());
  EXPECT_EQ(time.substr(6, 1), offset > 0 ? "+" : "-");
  EXPECT_EQ(std::stoi(time.substr(7, 2)) * 60 + std::stoi(time.substr(9, 2)), std::abs(offset));
  EXPECT_NEAR(iptc.GetDateTime(), d + t, 1e-8);
  iptc.SetDateTimeExt("Digitize", d);
  EXPECT_EQ(iptc.GetTag("DigitizeDate"), "20240709");
  TIPTCdata empty(nullptr);
  EXPECT_EQ(empty.GetDateTime(), 0);
}

TEST(Iptc, WrittenBlockReadByExifToolAndExiv2) {
  for (const char* t : {"convert", "exiftool", "exiv2"})
    if (!ToolOnPath(t)) GTEST_SKIP() << t << " is not installed";
  TempDir dir;
  const std::string src = dir.File("src.jpg");
  RunTool("convert -size 32x32 gradient:white-black " + Quote(src));
  tImgMetaData img;
  img.ProcessFile(src);
  TIPTCdata iptc(&img);
  iptc.AddOrAppend("Keywords", "tree,oak");
  iptc.AddTag("City", "Brno");
  iptc.AddTag("ImageCaption", "Lipa srdcita");
  const std::string target = dir.File("out.jpg");
  iptc.WriteFile(target, ReadFileBytes(src));
  const auto j = ExifToolJson(RunTool("exiftool -j -a -G1 " + Quote(target) + " 2>/dev/null"));
  EXPECT_EQ(j.at("IPTC:Keywords"), "[\"tree\",\"oak\"]");
  EXPECT_EQ(j.at("IPTC:City"), "Brno");
  EXPECT_EQ(j.at("IPTC:Caption-Abstract"), "Lipa srdcita");
  const auto x = Exiv2Values(RunTool("exiv2 -pa " + Quote(target) + " 2>/dev/null"));
  EXPECT_EQ(x.at("Iptc.Application2.City"), "Brno");
  EXPECT_EQ(x.at("Iptc.Application2.Caption"), "Lipa srdcita");
  const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(target) + " 2>&1");
  EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
  TIPTCdata back(&img);
  EXPECT_TRUE(back.ReadFile(target));
  EXPECT_EQ(back.GetMultiPartTag("Keywords"), (std::vector<std::string>{"tree", "oak"}));
  // A block in UTF-8: other software reads its letters by the envelope's character set.
  TIPTCdata wide(&img);
  wide.AddOrAppend("Keywords", "lípa,Ель");
  wide.AddTag("ImageCaption", "Řada ČŠ");
  const std::string wideTarget = dir.File("wide.jpg");
  wide.WriteFile(wideTarget, ReadFileBytes(src));
  const auto w = ExifToolJson(RunTool("exiftool -j -a -G1 " + Quote(wideTarget) + " 2>/dev/null"));
  EXPECT_EQ(w.at("IPTC:Keywords"), "[\"lípa\",\"Ель\"]");
  EXPECT_EQ(w.at("IPTC:Caption-Abstract"), "Řada ČŠ");
  EXPECT_EQ(w.at("IPTC:CodedCharacterSet"), "UTF8");
  EXPECT_EQ(Exiv2Values(RunTool("exiv2 -pa " + Quote(wideTarget) + " 2>/dev/null")).at("Iptc.Application2.Caption"), "Řada ČŠ");
  const std::string wideValidation = RunTool("exiftool -validate -warning -a " + Quote(wideTarget) + " 2>&1");
  EXPECT_EQ(wideValidation.find("Warning"), std::string::npos) << wideValidation;
}

TEST(MakerNotes, CanonSettingsBecomeEntries) {
  TiffBuilder nb(false);
  // Camera settings: position 2 macro (1), 5 flash (2), 8 focus (3), 14 contrast (65535).
  std::string settings;
  const std::uint32_t values[] = {66, 1, 0, 2, 2, 0, 0, 3, 0, 0, 0, 0, 0, 65535};
  for (auto v : values) settings += nb.U16(v);
  // Custom functions: noise reduction on, mirror lock-up enabled (last: not shown).
  const std::string custom = nb.U16(0x0101) + nb.U16(0x0301);
  std::string note = nb.U16(3);
  const std::size_t entries = 3, dataAt = 2 + 12 * entries + 4;
  // Offsets of a Canon note count from the TIFF header, which the note lies after: patched below.
  note += nb.U16(0x0001) + nb.U16(3) + nb.U32(14) + nb.U32(0);
  note += nb.U16(0x000F) + nb.U16(3) + nb.U32(2) + custom;
  note += nb.U16(0x0009) + nb.U16(2) + nb.U32(4) + std::string("Jan\0", 4);
  note += nb.U32(0);
  note.resize(dataAt, '\0');
  note += settings;
  // Find the note in the built segment and point the first value at its settings.
  std::string jpeg = CameraExif(false, "Canon", note);
  // The TIFF header starts 12 bytes into the file.
  note.replace(2 + 8, 4, nb.U32(static_cast<std::uint32_t>(jpeg.find(note) - 12 + dataAt)));
  jpeg = CameraExif(false, "Canon", note);
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(jpeg));
  EXPECT_TRUE(img.ExifObj->msAvailable);
  const Pairs entries_ = MakerEntries(img);
  // Fields past the value's end are left out; a zero shows its code's text.
  const Pairs expected = {{"Macro mode", "Macro"}, {"Self Timer", "1"}, {"Compression Rate", "Normal"},
                          {"Flash Mode", "On"}, {"Drive Mode", "Single"}, {"Focus Mode", "MF"}, {"Image Size", "Large"},
                          {"Easy Shoot", "Full Auto"}, {"Contrast", "Low"}, {"ExposureInfo1", "66, 1, 0, 2, 2, 0, 0, 3, 0, 0, 0, 0, 0, 65535"},
                          {"Noise Reduction", " On"}, {"CustomFunctions", "257, 769"}, {"OwnerName", "\"Jan\""}};
  EXPECT_EQ(entries_, expected);
  EXPECT_NE(img.ExifObj->msTraceStr.find("Macro mode = Macro"), std::string::npos);
}

TEST(MakerNotes, LayoutsOfOtherMakers) {
  // Fujifilm: its own little-endian directory inside a big-endian EXIF block, offsets from the note.
  TiffBuilder le(false);
  std::string fuji = std::string("FUJIFILM", 8) + le.U32(12) + le.U16(3);
  fuji += le.U16(0x0000) + le.U16(7) + le.U32(4) + "0130";
  fuji += le.U16(0x1000) + le.U16(2) + le.U32(8) + le.U32(12 + 2 + 36 + 4);
  fuji += le.U16(0x1001) + le.U16(3) + le.U32(1) + le.U16(3) + le.U16(0);
  fuji += le.U32(0) + std::string("NORMAL \0", 8);

  // Nikon of the newer layout: a TIFF header of its own at 10, big-endian like the EXIF block.
  TiffBuilder be(true);
  std::string nikon = std::string("Nikon\0\x02\x10\0\0", 10) + "MM" + be.U16(42) + be.U32(8) + be.U16(2);
  nikon += be.U16(0x0001) + be.U16(7) + be.U32(4) + "0210";
  nikon += be.U16(0x0084) + be.U16(5) + be.U32(4) + be.U32(8 + 2 + 24 + 4);
  nikon += be.U32(0) + be.U32(180) + be.U32(10) + be.U32(700) + be.U32(10) + be.U32(35) + be.U32(10) + be.U32(56) +
           be.U32(10);

  const struct {
    const char* Name;
    bool Motorola;
    std::string Make, Note, Version;
    Pairs Expected;
    bool Available;
  } cases[] = {
      {"fujifilm", true, "FUJIFILM", fuji, "0220", {{"Version", "\"0130\""}, {"Quality", "\"NORMAL \""}, {"Sharpness", "Normal"}}, true},
      {"nikon", true, "NIKON CORPORATION", nikon, "0230",
       {{"FamilyID", "\"0210\""}, {"LensInformation", "18,0-70,0(mm)  F3,5-F5,6"}}, true},
      {"unknown maker", false, "Leica", fuji, "0220", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData img(255);
    ASSERT_TRUE(img.ReadJpegSections(CameraExif(c.Motorola, c.Make, c.Note, c.Version)));
    EXPECT_EQ(img.ExifObj->msAvailable, c.Available);
    EXPECT_EQ(MakerEntries(img), c.Expected);
    EXPECT_EQ(img.ExifObj->CameraMake, c.Make);  // the EXIF reading goes on afterwards
  }
}

TEST(MakerNotes, ValuesOutsideTheNoteComeFromTheSegment) {
  // An Olympus note whose firmware text lies in the EXIF block, not in the note.
  TiffBuilder b(false);
  auto note = [&](std::uint32_t Offset) {
    std::string n = std::string("OLYMP\0\x01\0", 8) + b.U16(1);
    n += b.U16(0x0207) + b.U16(2) + b.U32(9) + b.U32(Offset) + b.U32(0);
    return n;
  };
  const std::vector<Ifd::Entry> extra = {TiffBuilder::Ascii(0x0131, "FW-1.234")};
  std::string jpeg = CameraExif(false, "OLYMPUS IMAGING", note(0), "0220", extra);
  // The software text's offset from the TIFF header (which starts 12 bytes into the file here).
  const std::uint32_t at = static_cast<std::uint32_t>(jpeg.find("FW-1.234") - 12);
  jpeg = CameraExif(false, "OLYMPUS IMAGING", note(at), "0220", extra);
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(jpeg));
  EXPECT_EQ(MakerEntries(img), (Pairs{{"Firmware", "\"FW-1.234\""}}));
}

TEST(MakerNotes, BrokenDirectoryLeavesExifReading) {
  TiffBuilder b(false);
  const std::string note = b.U16(0xFFFF) + b.U16(0x0006) + b.U16(2) + b.U32(3) + std::string("ab\0\0", 4);
  TimgData img(255);
  ASSERT_TRUE(img.ReadJpegSections(CameraExif(false, "Canon", note)));
  EXPECT_EQ(MakerEntries(img), (Pairs{{"ImageType", "\"ab\""}}));
  EXPECT_EQ(img.ExifObj->CameraModel, "Canon X1");
}

TEST(MakerNotes, ByteFixturesAgreeWithExifTool) {
  if (!ToolOnPath("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  TempDir dir;
  // Canon: camera settings, owner name.
  TiffBuilder nb(false);
  std::string settings;
  const std::uint32_t values[] = {28, 1, 0, 2, 2, 0, 0, 3, 0, 0, 0, 0, 0, 65535};
  for (auto v : values) settings += nb.U16(v);
  std::string canon = nb.U16(2);
  const std::size_t dataAt = 2 + 12 * 2 + 4;
  canon += nb.U16(0x0001) + nb.U16(3) + nb.U32(14) + nb.U32(0);
  canon += nb.U16(0x0009) + nb.U16(2) + nb.U32(4) + std::string("Jan\0", 4);
  canon += nb.U32(0) + settings;
  std::string jpeg = CameraExif(false, "Canon", canon);
  canon.replace(10, 4, nb.U32(static_cast<std::uint32_t>(jpeg.find(canon) - 12 + dataAt)));
  jpeg = CameraExif(false, "Canon", canon);
  const std::string canonFile = dir.File("canon.jpg");
  WriteFileBytes(canonFile, jpeg);
  const auto j = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 " + Quote(canonFile) + " 2>/dev/null"));
  TimgData img(255);
  ASSERT_TRUE(img.ProcessFile(canonFile));
  const auto ours = MakerEntries(img);
  auto value = [&](const std::string& name) {
    for (const auto& [n, v] : ours)
      if (n == name) return v;
    return std::string("(none)");
  };
  ASSERT_EQ(j.count("Canon:MacroMode"), 1u) << "exiftool did not read the note";
  // Our positions count from 1 over the whole list; exiftool's indices from 0.
  const std::string list = value("ExposureInfo1");
  std::vector<std::string> numbers;
  for (std::size_t at = 0; at != std::string::npos;) {
    const auto comma = list.find(", ", at);
    numbers.push_back(list.substr(at, comma == std::string::npos ? comma : comma - at));
    at = comma == std::string::npos ? comma : comma + 2;
  }
  ASSERT_EQ(numbers.size(), 14u);
  EXPECT_EQ(numbers[1], j.at("Canon:MacroMode"));
  EXPECT_EQ(numbers[4], j.at("Canon:CanonFlashMode"));
  EXPECT_EQ(numbers[7], j.at("Canon:FocusMode"));
  EXPECT_EQ(static_cast<std::int16_t>(std::stoi(numbers[13])), std::stoi(j.at("Canon:Contrast")));
  EXPECT_EQ(value("OwnerName"), "\"" + j.at("Canon:OwnerName") + "\"");

  // Fujifilm inside a big-endian block, and Nikon's lens.
  TiffBuilder le(false);
  std::string fuji = std::string("FUJIFILM", 8) + le.U32(12) + le.U16(2);
  fuji += le.U16(0x1000) + le.U16(2) + le.U32(8) + le.U32(12 + 2 + 24 + 4);
  fuji += le.U16(0x1001) + le.U16(3) + le.U32(1) + le.U16(3) + le.U16(0);
  fuji += le.U32(0) + std::string("NORMAL \0", 8);
  const std::string fujiFile = dir.File("fuji.jpg");
  WriteFileBytes(fujiFile, CameraExif(true, "FUJIFILM", fuji));
  const auto jf = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 " + Quote(fujiFile) + " 2>/dev/null"));
  TimgData fimg(255);
  ASSERT_TRUE(fimg.ProcessFile(fujiFile));
  EXPECT_EQ(MakerEntries(fimg), (Pairs{{"Quality", "\"" + jf.at("FujiFilm:Quality") + "\""},
                                       {"Sharpness", CodeListText("1:Soft,2:Soft,3:Normal,4:Hard,5:Hard",
                                                                  jf.at("FujiFilm:Sharpness"))}}));

  TiffBuilder be(true);
  std::string nikon = std::string("Nikon\0\x02\x10\0\0", 10) + "MM" + be.U16(42) + be.U32(8) + be.U16(1);
  nikon += be.U16(0x0084) + be.U16(5) + be.U32(4) + be.U32(8 + 2 + 12 + 4);
  nikon += be.U32(0) + be.U32(180) + be.U32(10) + be.U32(700) + be.U32(10) + be.U32(35) + be.U32(10) + be.U32(56) +
           be.U32(10);
  const std::string nikonFile = dir.File("nikon.jpg");
  WriteFileBytes(nikonFile, CameraExif(true, "NIKON CORPORATION", nikon, "0230"));
  const auto jn = ExifToolJson(RunTool("exiftool -j -n -a -u -G1 " + Quote(nikonFile) + " 2>/dev/null"));
  ASSERT_EQ(jn.count("Nikon:Lens"), 1u);
  double a, b, c, d;
  ASSERT_EQ(std::sscanf(jn.at("Nikon:Lens").c_str(), "%lf %lf %lf %lf", &a, &b, &c, &d), 4);
  TimgData nimg(255);
  ASSERT_TRUE(nimg.ProcessFile(nikonFile));
  EXPECT_EQ(MakerEntries(nimg), (Pairs{{"LensInformation", Format("%0.1f-%0.1f(mm)  F%0.1f-F%0.1f", a, b, c, d)}}));
}

TEST(Iptc, KeywordsThatStoreAlikeWrittenOnce) {
  TIPTCdata iptc(nullptr);
  iptc.AddOrAppend("Keywords", "ж,ф,dub,DUB");
  EXPECT_EQ(iptc.GetMultiPartTag("Keywords"), (std::vector<std::string>{"ж", "ф", "dub"}));
  const std::string buff = iptc.IPTCArrayToBuffer();
  TIPTCdata back(nullptr);
  back.ParseIPTCArray(buff);
  EXPECT_EQ(back.GetMultiPartTag("Keywords"), (std::vector<std::string>{"ж", "ф", "dub"}));
  EXPECT_EQ(back.IPTCArrayToBuffer(), buff);
}

// Every text comes back as it was written, in the code page photos of this system were always
// written in where it fits it, else in UTF-8 for the whole block with the envelope saying so.
TEST(Iptc, TextsComeBackAsWrittenInTheCodePageTheyFit) {
  const std::string envelope("\x1C\x01\x00\x00\x02\x00\x04\x1C\x01\x5A\x00\x03\x1B\x25\x47", 15);
  struct Case {
    const char* What;
    std::string Keywords, Caption;
    bool Utf8;
    std::string CaptionBytes;  // the caption's stored bytes
  };
  const std::vector<Case> cases = {
      {"Czech letters fit the code page", "lípa,dub", "Lípa srdčitá", false, "L\xEDpa srd\xE8it\xE1"},
      {"plain ASCII", "tree", "Lipa", false, "Lipa"},
      // Windows-1250 bytes of these letters form UTF-8 characters and would be read as those.
      {"ä€€ stores as a UTF-8 character", "ä€€", "x", true, "x"},
      {"Č followed by Š", "ČŠ", "ŘŽ", true, "ŘŽ"},
      {"a letter the code page lacks", "strom", "Ель", true, "Ель"},
      {"one such keyword makes the whole block UTF-8", "lípa,ж", "Lípa", true, "Lípa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TIPTCdata iptc(nullptr);
    iptc.AddOrAppend("Keywords", c.Keywords);
    iptc.AddTag("ImageCaption", c.Caption);
    const std::string buff = iptc.IPTCArrayToBuffer();
    EXPECT_EQ(buff.find(envelope) != std::string::npos, c.Utf8);
    EXPECT_NE(buff.find(Dataset(2, 120, c.CaptionBytes)), std::string::npos);
    TIPTCdata back(nullptr);
    back.ParseIPTCArray(buff);
    EXPECT_EQ(back.GetTag("Keywords"), iptc.GetTag("Keywords"));
    EXPECT_EQ(back.GetTag("ImageCaption"), c.Caption);
    EXPECT_EQ(back.IPTCArrayToBuffer(), buff);
    if (c.Utf8) {  // the envelope's record comes first and is no entry
      EXPECT_EQ(buff.substr(26, envelope.size()), envelope);
      EXPECT_EQ(back.Count(), 2);
    }
  }
}

// The datasets are found inside the wrapper's IPTC resource whatever its size bytes or the
// resources before it hold.
TEST(Iptc, DatasetsFoundWhereverTheResourceLies) {
  // Blocks of 7 170 and 7 176 bytes: their size bytes 1C 02 and 1C 08 look like a dataset's start.
  for (std::size_t len : {7158u, 7164u, 7159u}) {
    TIPTCdata iptc(nullptr);
    iptc.AddTag("ImageCaption", std::string(len, 'a'));
    iptc.AddTag("City", "Brno");
    TIPTCdata back(nullptr);
    back.ParseIPTCArray(iptc.IPTCArrayToBuffer());
    EXPECT_EQ(back.GetTag("ImageCaption"), std::string(len, 'a')) << len;
    EXPECT_EQ(back.GetTag("City"), "Brno") << len;
  }
  // Another resource first, with a name of odd length and data holding the marker's pattern.
  const std::string other = std::string("8BIM\x03\xED\x03" "abc\x00\x00\x00\x05", 14) + std::string("\x1C\x02\x19\x00\x01", 5) + '\0';
  const std::string iptcData = Dataset(2, 25, "lipa") + Dataset(2, 90, "Brno");
  const std::string buff = std::string("Photoshop 3.0\0", 14) + other + std::string("8BIM\x04\x04\x00\x00\x00\x00\x00", 11) +
                           static_cast<char>(iptcData.size()) + iptcData;
  TIPTCdata back(nullptr);
  back.ParseIPTCArray(buff);
  EXPECT_EQ(back.GetTag("Keywords"), "lipa");
  EXPECT_EQ(back.GetTag("City"), "Brno");
  EXPECT_EQ(back.Count(), 2);
}
