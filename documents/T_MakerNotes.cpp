#include "documents/T_MakerNotes.h"

#include <algorithm>
#include <cstdlib>

#include "documents/R_MetaText.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace korvi {

using metatext::Upper;
using metatext::Lower;
using metatext::SameText;
using metatext::Trim;

namespace {



// The reader whose maker note is being decoded: the Canon routines add entries to it.
thread_local TImageInfo* gCurrent = nullptr;

double Ratio(const std::string& s) {
  const auto slash = s.find('/');
  const double n = std::strtod(s.c_str(), nullptr);
  if (slash == std::string::npos) return n;
  const double d = std::strtod(s.c_str() + slash + 1, nullptr);
  return d == 0 ? 0 : n / d;
}

std::vector<std::string> Numbers(const std::string& Text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = Text.find(',', start);
    out.push_back(Trim(Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string CbNikonLens(const std::string& Text) {
  const auto v = Numbers(Text);
  if (v.size() < 4) return Text;
  return Format("%0.1f-%0.1f(mm)  F%0.1f-F%0.1f", Ratio(v[0]), Ratio(v[1]), Ratio(v[2]), Ratio(v[3]));
}

std::string CbNikonColorMode(const std::string& Text) {
  const std::string mode = Text.size() > 1 ? Text.substr(1, 5) : std::string();
  if (mode == "MODE1") return "Mode1 (sRGB)";
  if (mode == "MODE2") return "Mode 2 (Adobe RGB)";
  if (mode == "MODE3") return "Mode 3 (sRGB): higher saturation";
  return mode;
}

struct TCanonField {
  const char* Name;
  int Position;
  const char* Codes;
};

const char* kLowNormalHigh = "65535:Low,0:Normal,1:High";

std::string CanonFields(const std::string& Text, const std::vector<TCanonField>& Fields) {
  const auto v = Numbers(Text);
  std::string lines;
  for (const auto& f : Fields) {
    if (f.Position < 1 || f.Position > static_cast<int>(v.size())) continue;
    const std::string& number = v[f.Position - 1];
    std::string shown = f.Codes[0] ? CodeListText(f.Codes, number) : number;
    if (Trim(shown).empty()) continue;
    if (gCurrent) gCurrent->AddMSTag(f.Name, shown, 2);
    lines += std::string("\r\n") + f.Name + " = " + shown;
  }
  return lines;
}

std::string CbCanonSettings(const std::string& Text) {
  static const std::vector<TCanonField> fields = {
      {"Macro mode", 2, "1:Macro,2:Normal"}, {"Self Timer", 2, ""},
      {"Compression Rate", 4, "0:SuperFine,1:Fine,2:Normal,3:Basic,5:SuperFine"},
      {"Flash Mode", 5, "0:Not fired,1:Auto,2:On,3:Red-eye,4:Slow sync,5:Auto+red-eye,6:On+red eye,16:External flash"},
      {"Drive Mode", 6, "0:Single,1:Continuous"},
      {"Focus Mode", 8, "0:One-Shot,1:AI Servo,2:AI Focus,3:MF,4:Single,5:Continuous,6:MF"},
      {"Image Size", 11, "0:Large,1:Medium,2:Small,4:5MPixel,5:2 MPixel,6:1.5 MPixel"},
      {"Easy Shoot", 12, "0:Full Auto,1:Manual,2:Landscape,3:Fast Shutter,4:Slow Shutter,5:Night,6:B&W,7:Sepia,8:Portrait,9:Sports,10:Macro/Close-Up,11:Pan Focus"},
      {"Contrast", 14, kLowNormalHigh}, {"Saturation", 15, kLowNormalHigh}, {"Sharpness", 16, kLowNormalHigh},
      {"CCD ISO", 17, "0:Not used,15:auto,16:50,17:100,18:200,19:400"},
      {"Metering Mode", 18, kLowNormalHigh}, {"AF Point", 20, kLowNormalHigh}, {"Exposure Mode", 21, kLowNormalHigh},
      {"Long focal", 24, ""}, {"Short focal", 25, ""}, {"Focal Units", 26, ""}, {"Flash Details", 29, ""},
      {"Focus Mode", 33, kLowNormalHigh}};
  return CanonFields(Text, fields);
}

std::string CbCanonShot(const std::string& Text) {
  static const std::vector<TCanonField> fields = {
      {"White balance", 8, "0:Auto,1:Sunny,2:Cloudy,3:Tungsten,4:Flourescent,5:Flash,6:Custom"},
      {"Sequence Number", 9, ""}, {"OpticalZoom Step", 11, ""}, {"AF point", 14, ""},
      {"Flash bias", 16, "65472:-2 EV,65484:-1.67 EV,65488:-1.50 EV,65492:-1.33 EV,65504:-1 EV,65516:-0.67 EV,65520:-0.50 EV,65524:-0.33 EV,0:0 EV,12:0.33 EV,16:0.50 EV,20:0.67 EV,32:1 EV,44:1.33 EV,48:1.50 EV,52:1.67 EV,64:2 EV"},
      {"Distance", 19, ""}};
  return CanonFields(Text, fields);
}

std::string CbCanonCustom(const std::string& Text) {
  static const std::pair<const char*, const char*> functions[] = {
      {"", ""},
      {"Noise Reduction", "0: Off,1: On"},
      {"Shutter AE Lock Button", "0:AF/AE lock,1:AE lock/AF,2:AF/AF lock,3:AE+release/AE+AF"},
      {"Mirror Lockup", "0:Disable,1:Enable"},
      {"Exposure Level", "0:1/2 stop,1:1/3 stop"},
      {"AF Assist", "0:On (auto),1:Off"},
      {"AV Shutter Speed", "0:Automatic,1: 1/200 (fixed)"},
      {"AEB Sequence", "0:0, -, + / Enabled1: 0, -, + / Disabled,2: -, 0, + / Enabled,3: -, 0, + / Disabled"},
      {"Shutter Sync", "0:1st-curtain sync,1: 2nd-curtain sync"},
      {"Lens AF Button", "0:AF stop,1:Operate AF,2:Lock AE and start timer"},
      {"Fill Flash Reduction", "0:Enable,1:Disable"},
      {"Menu Return", "0:Top,1:Previous (volatile),2:Previous"},
      {"Set Button", "0:Not assigned,1:Change quality,2:Change ISO speed,3:Select parameters"},
      {"Sensor Cleaning", "0:Disable,1:Enable"},
      {"Superimposed Display", "0: On,1: Off"},
      {"Shutter Release w/o CF Card", "0:Enable,1:Disable"}};
  const auto v = Numbers(Text);
  std::string lines;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    char* end = nullptr;
    const long n = std::strtol(v[i].c_str(), &end, 10);
    if (end == v[i].c_str() || n < 0 || n >= 4096) continue;
    const long func = n / 256, setting = n % 256;
    if (func == 0 || func > 15) continue;
    const std::string shown = CodeListText(functions[func].second, std::to_string(setting));
    if (Trim(shown).empty()) continue;
    if (gCurrent) gCurrent->AddMSTag(functions[func].first, shown, 2);
    lines += std::string("\r\n") + functions[func].first + " = " + shown;
  }
  return lines;
}

bool AddsOwnEntries(TTagCallBack Cb) { return Cb == CbCanonSettings || Cb == CbCanonShot || Cb == CbCanonCustom; }

struct TRow {
  std::uint16_t Tag;
  const char* Name;
  const char* Desc;  // empty: the name; "Skip": read, neither shown nor listed
  const char* Code;
  TTagCallBack CallBack;
};

std::vector<TTagEntry> Build(std::initializer_list<TRow> Rows) {
  std::vector<TTagEntry> t;
  for (const auto& r : Rows) {
    TTagEntry e;
    e.TID = 1;
    e.Tag = r.Tag;
    e.Name = r.Name;
    e.Desc = r.Desc[0] ? r.Desc : r.Name;
    e.Code = r.Code;
    e.CallBack = r.CallBack;
    t.push_back(e);
  }
  return t;
}

#define SKIP(tag) {tag, "Skip", "Skip", "", nullptr}

}  // namespace

const std::vector<TTagEntry>& MakerTable(TMakerTable Table) {
  static const std::vector<TTagEntry> none;
  static const std::vector<TTagEntry> nikonOld = Build({
      {0x0002, "FamilyID", "", "", nullptr},
      {0x0003, "Quality", "", "1:Vga Basic,2:Vga Normal,3:Vga Fine,4:SXGA Basic,5:SXGA Normal,6:SXGA Fine10:2 Mpixel Basic,11:2 Mpixel Normal,12:2 Mpixel Fine", nullptr},
      {0x0004, "ColorMode", "", "1:Color,2:Monochrome", nullptr},
      {0x0005, "ImageAdjustment", "", "0:Normal,1:Bright+,2:Bright-,3:Contrast+,4:Contrast-", nullptr},
      {0x0006, "ISOSpeed", "", "0:ISO80,2:ISO160,4:ISO320,5:ISO100", nullptr},
      {0x0007, "WhiteBalance", "", "0:Auto,1:Preset,2:Daylight,3:Incandescense,4:Fluorescence,5:Cloudy,6:SpeedLight", nullptr},
      {0x0008, "Focus", "", "", nullptr}, SKIP(0x0009), {0x000A, "DigitalZoom", "", "", nullptr},
      {0x000B, "Converter", "", "0:Not used,1:Used", nullptr}, SKIP(0x0F00)});
  static const std::vector<TTagEntry> nikon = Build({
      {0x0001, "FamilyID", "Family ID", "", nullptr}, {0x0002, "ISOSpeed", "ISO Speed", "", nullptr},
      {0x0003, "ColorMode", "Color Mode", "", nullptr}, {0x0004, "Quality", "", "", nullptr},
      {0x0005, "WhiteBalance", "White Balance", "", nullptr}, {0x0006, "ImageSharpening", "Image Sharpening", "", nullptr},
      {0x0007, "FocusMode", "Focus Mode", "", nullptr}, {0x0008, "FlashSetting", "Flash Setting", "", nullptr},
      {0x0009, "AutoFlashMode", "Auto Flash Mode", "", nullptr}, SKIP(0x000A),
      {0x000B, "WhiteBiasValue", "White Bias Value", "", nullptr}, {0x000F, "DigitalZoom", "Digital Zoom", "", nullptr},
      SKIP(0x0010), SKIP(0x0011), {0x0080, "ImageAdjustment", "Image Adjustment", "", nullptr},
      {0x0081, "ImageAdjustment", "Image Adjustment", "", nullptr}, {0x0082, "Adapter", "", "", nullptr},
      {0x0084, "LensInformation", "Lens information", "", CbNikonLens},
      {0x0085, "ManualFocusDistance", "Manual Focus Distance", "", nullptr},
      {0x0086, "DigitalZoom", "Digital Zoom", "", nullptr}, {0x0088, "FocusArea", "Focus Area", "", nullptr},
      {0x0089, "Mode", "", "", nullptr}, {0x008D, "ColorMode", "Color Mode", "", CbNikonColorMode},
      {0x008F, "SceneMode", "Scene Mode", "", nullptr}, {0x0092, "HueAdjustment", "Hue Adjustment", "", nullptr},
      {0x0094, "Saturation", "", "", nullptr}, {0x0095, "NoiseReduction", "Noise Reduction", "", nullptr}, SKIP(0x0F00)});
  static const std::vector<TTagEntry> olympus = Build({
      {0x0200, "SpecialMode", "", "", nullptr}, {0x0201, "JpegQual", "", "1:SQ,2:HQ,3:SHQ,4:Raw", nullptr},
      {0x0202, "Macro", "", "0=Normal,1:Macro;", nullptr}, SKIP(0x0203),
      {0x0204, "DigiZoom", "Digital Zoom Ratio", "", nullptr}, SKIP(0x0205), SKIP(0x0206),
      {0x0207, "Firmware", "", "", nullptr}, {0x0208, "PictInfo", "Picture Info", "", nullptr},
      {0x0209, "CameraID", "Camera ID", "", nullptr}, SKIP(0x0F00), {0x1004, "FlashMode", "Flash Mode", "", nullptr},
      {0x1006, "Bracket", "", "", nullptr}, {0x100B, "FocusMode", "Focus Mode", "", nullptr},
      {0x100C, "FocusDistance", "Focus Distance", "", nullptr}, {0x100D, "Zoom", "", "", nullptr},
      {0x100E, "MacroFocus", "Macro Focus", "", nullptr}, {0x100F, "Sharpness", "", "", nullptr},
      {0x1011, "ColorMatrix", "Color Matrix", "", nullptr}, {0x1012, "BlackLevel", "Black Level", "", nullptr},
      {0x1015, "WhiteBalance", "White Balance", "", nullptr}, {0x1017, "RedBias", "Red Bias", "", nullptr},
      {0x1018, "BlueBias", "Blue Bias", "", nullptr}, {0x101A, "SerialNumber", "", "", nullptr},
      {0x1023, "FlashBias", "Flash Bias", "", nullptr}, {0x1029, "Contrast", "", "", nullptr},
      {0x102A, "SharpnessFactor", "Sharpness Factor", "", nullptr}, {0x102B, "ColorControl", "Color Control", "", nullptr},
      {0x102C, "ValidBits", "Valid Bits", "", nullptr}, {0x102D, "Coring", "Coring Filter", "", nullptr},
      {0x102E, "FinalWidth", "Final Width", "", nullptr}, {0x102F, "FinalHeight", "Final Height", "", nullptr},
      {0x1034, "CompressionRatio", "Compression Ratio", "", nullptr}});
  static const std::vector<TTagEntry> casio = Build({
      {0x0001, "RecordingMode", "", "1:Single Shutter,2:Panorama,3:Night Scene,4:Portrait,5:Landscape", nullptr},
      {0x0002, "Quality", "", "1:Economy,2:Normal,3:Fine", nullptr},
      {0x0003, "FocusingMode", "", "2:Macro,3:Auto Focus,4:Manual Focus,5:Infinity", nullptr},
      {0x0004, "FlashMode", "", "1:Auto,2:On,3:Off,4:Red Eye Reduction", nullptr},
      {0x0005, "FlashIntensity", "", "11:Weak,13:Normal,15:Strong", nullptr},
      {0x0006, "ObjectDistance", "", "", nullptr},
      {0x0007, "WhiteBalance", "", "1:Auto,2:Tungsten,3:Daylight,4:Fluorescent,5:Shade,129:Manual", nullptr},
      SKIP(0x0008), SKIP(0x0009), {0x000A, "DigitalZoom", "", "65536:Off,65537:2X Digital Zoom", nullptr},
      {0x000B, "Sharpness", "", "0:Normal,1:Soft,2:Hard", nullptr},
      {0x000C, "Contrast", "", "0:Normal,1:Low,2:High", nullptr}, {0x000D, "Saturation", "", "0:Normal,1:Low,2:High", nullptr},
      SKIP(0x000E), SKIP(0x000F), SKIP(0x0010), SKIP(0x0011), SKIP(0x0012), SKIP(0x0013),
      {0x0014, "CCDSensitivity", "", "64:Normal,125:+1.0,250:+2.0,244:+3.0,80:Normal,100:High", nullptr},
      SKIP(0x0015), SKIP(0x0016), SKIP(0x0017), SKIP(0x0018), SKIP(0x0019), SKIP(0x001A)});
  static const std::vector<TTagEntry> casio2 = Build({
      {0x0002, "ThumbnailDimensions", "Thumbnail Dimensions", "", nullptr},
      {0x0003, "ThumbnailSize", "Thumbnail Size", "", nullptr}, {0x0004, "ThumbnailOffset", "Thumbnail OffSet", "", nullptr},
      {0x0008, "Quality", "", "1:Fine,2:Super Fine", nullptr},
      {0x0009, "ImageSize", "", "0:640 x 480,4:1600 x 1200,5:2048 x 1536,20:2288 x 1712,21:2592 x 1944,22:2304 x 1728,36:3008 x 2008", nullptr},
      {0x000D, "FocusMode", "", "0:Normal,1:Macro", nullptr}, {0x0014, "IsoSensitivity", "", "3:50,4:64,6:100,9:200", nullptr},
      {0x0019, "WhiteBalance", "", "0:Auto,1:Daylight,2:Shade,3:Tungsten,4:Fluorescent,5:Manual", nullptr},
      {0x001D, "FocalLength", "Focal Length (.1 mm)", "", nullptr}, {0x001F, "Saturation", "", "0:-1,1:Normal,2:+1", nullptr},
      {0x0020, "Contrast", "", "0:-1,1:Normal,2:+1", nullptr}, {0x0021, "Sharpness", "", "0:-1,1:Normal,2:+1", nullptr},
      {0x0E00, "PIM", "\tPrint Image Matching Info", "", nullptr}, SKIP(0x2000), SKIP(0x2001), SKIP(0x2002), SKIP(0x2003),
      {0x2011, "WhiteBalanceBias", "White Balance Bias", "", nullptr}, SKIP(0x2013),
      {0x2012, "WhiteBalance", "White Balance", "0:Manual,1:Auto,4:Flash,12:Flash", nullptr}, SKIP(0x2021),
      {0x2022, "ObjectDistance", "Object Distance (mm)", "", nullptr}, SKIP(0x2023), SKIP(0x2031), SKIP(0x2032), SKIP(0x2033),
      {0x2034, "FlashDistance", "Flash Distance", "", nullptr}, {0x3000, "RecordMode", "Record Mode", "2:Normal", nullptr},
      {0x3001, "SelfTimer", "Self Timer", "0:Off,1:On", nullptr}, {0x3002, "Quality", "", "1:Economy,2:Normal,3:Fine", nullptr},
      {0x3003, "FocusMode", "Focus Mode", "1:Fixed,3:Auto Focus,6:Multi-Area Auto Focus", nullptr}, SKIP(0x3005),
      {0x3006, "TimeZone", "Time Zone", "", nullptr}, {0x3007, "BestshotMode", "Bestshot Mode", "0:Off,1:On", nullptr},
      SKIP(0x3011), SKIP(0x3012), SKIP(0x3013), {0x3014, "CCDSensitivity", "CCD Sensitivity", "", nullptr},
      {0x3015, "ColorMode", "Color Mode", "0:Off,1:On", nullptr}, {0x3016, "Enhancement", "", "0:Off,1:On", nullptr},
      {0x3017, "Filter", "", "0:Off,1:On", nullptr}, SKIP(0x3018), SKIP(0x3019), SKIP(0x301A), SKIP(0x301B)});
  static const std::vector<TTagEntry> fuji = Build({
      {0x0000, "Version", "", "", nullptr}, {0x1000, "Quality", "", "", nullptr},
      {0x1001, "Sharpness", "", "1:Soft,2:Soft,3:Normal,4:Hard,5:Hard", nullptr},
      {0x1002, "WhiteBalance", "", "0:Auto,256:Daylight,512:Cloudy,768:DaylightColor-fluorescence,769:DaywhiteColor-fluorescence,770:White-fluorescence,1024:Incandenscense,3840:Custom white balance.", nullptr},
      {0x1003, "Color", "", "0:Normal,256:High,512:Low", nullptr}, {0x1004, "Tone", "", "0:Normal,256:High,512:Low", nullptr},
      {0x1010, "FlashMode", "", "0:Auto,1:On,2:Off,3:Red-eye reduction", nullptr}, {0x1011, "FlashStrength", "", "", nullptr},
      {0x1020, "Macro", "", "0:Off,1:On", nullptr}, {0x1021, "Focusmode", "", "0:Auto Focus,1:Manual Focus", nullptr},
      {0x1030, "SlowSync", "", "0:Off,1:On", nullptr},
      {0x1031, "PictureMode", "", "0:Auto,1:Portrait scene,2:Landscape scene,4:Sports scene,5:Night scene,6:Program AE,256:Aperture prior AE,512:Shutter prior AE,768:Manual exposure", nullptr},
      SKIP(0x1032), {0x1100, "ContTake/Bracket", "", "0:Off,1:On", nullptr}, SKIP(0x1200),
      {0x1300, "BlurWarning", "", "0:No blur warning,1:Blur warning", nullptr},
      {0x1301, "FocusWarning", "", "0:Auto Focus good,1:Out of focus", nullptr},
      {0x1302, "AEWarning", "", "0:AE good,1:Over exposure", nullptr}});
  static const std::vector<TTagEntry> canon = Build({
      SKIP(0x0000), {0x0001, "ExposureInfo1", "", "", CbCanonSettings}, SKIP(0x0002), SKIP(0x0003),
      {0x0004, "ExposureInfo2", "", "", CbCanonShot}, {0x0006, "ImageType", "", "", nullptr},
      {0x0007, "FirmwareVersion", "", "", nullptr}, {0x0008, "ImageNumber", "", "", nullptr},
      {0x0009, "OwnerName", "", "", nullptr}, SKIP(0x000A), SKIP(0x000B),
      {0x000C, "CameraSerialNumber", "", "", nullptr}, SKIP(0x000D), SKIP(0x000E),
      {0x000F, "CustomFunctions", "", "", CbCanonCustom}, SKIP(0x0010)});
  static const std::vector<TTagEntry> seiko = Build({
      {0x0200, "Special Mode", "", "", nullptr}, {0x0201, "JpegQuality", "", "", nullptr}, {0x0202, "Macro", "", "", nullptr},
      SKIP(0x0203), {0x0204, "DigiZoom", "", "", nullptr}, {0x0209, "CameraID", "", "", nullptr},
      {0x020A, "Comments", "", "", nullptr}, {0x020B, "Width", "", "", nullptr}, {0x020C, "Height", "", "", nullptr},
      {0x020D, "SoftRelease", "", "", nullptr}, {0x0300, "??", "", "", nullptr}, {0x0F00, "skip", "skip", "", nullptr}});
  static const std::vector<TTagEntry> sanyo = Build({
      {0x0200, "Special Mode", "", "", nullptr}, {0x0201, "JpegQuality", "", "", nullptr}, {0x0202, "Macro", "", "", nullptr},
      SKIP(0x0203), {0x0204, "DigiZoom", "", "", nullptr}, {0x0F00, "DataDump", "", "", nullptr}});
  static const std::vector<TTagEntry> minolta = Build({{0x0000, "ModelID", "", "", nullptr}, {0x0E00, "PIMdata", "", "", nullptr}});
  switch (Table) {
    case TMakerTable::NikonOld: return nikonOld;
    case TMakerTable::Nikon: return nikon;
    case TMakerTable::Olympus: return olympus;
    case TMakerTable::Casio: return casio;
    case TMakerTable::Casio2: return casio2;
    case TMakerTable::Fujifilm: return fuji;
    case TMakerTable::Canon: return canon;
    case TMakerTable::Seiko: return seiko;
    case TMakerTable::Sanyo: return sanyo;
    case TMakerTable::Minolta: return minolta;
    default: return none;
  }
}

TmsInfo::TmsInfo(bool TiffFlag, TImageInfo* P)
    : isTiff(TiffFlag), IMGparent(P), makerOffset(P ? P->MakerOffset + (TiffFlag ? 16 : 0) : 0) {}

bool TmsInfo::ReadMSData(TImageInfo& DR) {
  const std::string make = Upper(DR.CameraMake.substr(0, 5));
  const std::string& note = DR.MakerNote;
  // The layouts' offsets count the note's position from 1.
  const std::int64_t p = DR.MakerOffset + 1;
  TMakerTable table = TMakerTable::None;
  std::int64_t dirStart = 0, offset = 0, sp = 0;
  bool littleEndian = false;
  if (make == "NIKON") {
    const auto blank = DR.CameraModel.find(' ');
    const char after = blank == std::string::npos ? (DR.CameraModel.empty() ? '\0' : DR.CameraModel[0])
                                                  : (blank + 1 < DR.CameraModel.size() ? DR.CameraModel[blank + 1] : '\0');
    if (DR.exifVersion > "0210" || (DR.exifVersion.empty() && after == 'D' && isTiff)) {
      table = TMakerTable::Nikon; dirStart = 18; offset = 9;
    } else if (note.compare(0, 5, "Nikon") == 0) {
      table = TMakerTable::NikonOld; dirStart = 8; offset = p;
    } else {
      table = TMakerTable::Nikon; dirStart = 0; offset = p - 8;
    }
  } else if (make == "OLYMP") {
    table = TMakerTable::Olympus; dirStart = 8; offset = p; sp = 9;
  } else if (make == "CASIO") {
    if (note.compare(0, 3, "QVC") == 0) { table = TMakerTable::Casio2; dirStart = 6; offset = p - 2; }
    else { table = TMakerTable::Casio; dirStart = 0; offset = p - 8; }
  } else if (make == "FUJIF") {
    table = TMakerTable::Fujifilm; dirStart = 12; offset = 13; littleEndian = true;
  } else if (make == "CANON") {
    table = TMakerTable::Canon; dirStart = 0; offset = p - 8;
  } else if (make == "SEIKO") {
    table = TMakerTable::Seiko; dirStart = 8; offset = p;
  } else if (make == "SANYO") {
    table = TMakerTable::Sanyo; dirStart = 8; offset = p;
  } else if (make == "MINOL") {
    table = TMakerTable::Minolta; dirStart = 0; offset = p - 8;
  } else {
    return false;
  }
  gblUCMaker = make;
  DR.msName = DR.CameraMake;
  const bool order = DR.MotorolaOrder;
  if (littleEndian) DR.MotorolaOrder = false;
  DR.ProcessHWSpecific(note, MakerTable(table), dirStart, offset, sp);
  DR.MotorolaOrder = order;
  return true;
}

void TImageInfo::ProcessHWSpecific(const std::string& MakerBuff, const std::vector<TTagEntry>& TagTbl,
                                   std::int64_t DirStart, std::int64_t MakerOffsetArg, std::int64_t spOffset) {
  std::string exif;
  exif.swap(DataBuff);
  DataBuff = MakerBuff;
  TImageInfo* previous = gCurrent;
  gCurrent = this;
  try {
    const std::int64_t count = Get16u(DirStart);
    const auto size = static_cast<std::int64_t>(DataBuff.size());
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t e = DirStart + 2 + 12 * i;
      if (e + 12 > size) break;
      const std::uint32_t tag = Get16u(e);
      const int fmt = static_cast<int>(Get16u(e + 2));
      const std::uint64_t n = Get32u(e + 4);
      if (fmt < 1 || fmt > 12) continue;
      const std::uint64_t bc = n * static_cast<std::uint64_t>(BytesPerFormat(fmt));
      if (bc == 0) continue;
      std::string raw;
      if (bc <= 4) {
        raw = DataBuff.substr(e + 8, bc);
      } else {
        const std::int64_t off = Get32u(e + 8);
        const std::int64_t at = off + DirStart - MakerOffsetArg + 2 - 1;
        if (at >= 0 && at + static_cast<std::int64_t>(bc) <= size) {
          raw = DataBuff.substr(at, bc);
        } else {
          // Values beyond the note lie in the EXIF segment itself.
          const std::int64_t alt = spOffset + off - 1;
          if (alt >= 0 && alt < static_cast<std::int64_t>(exif.size()))
            raw = exif.substr(alt, static_cast<std::size_t>(std::min<std::uint64_t>(bc, exif.size() - alt)));
        }
      }
      const TTagEntry* row = nullptr;
      for (const auto& r : TagTbl)
        if (r.Tag == tag) { row = &r; break; }
      if (row && Upper(row->Desc) == "SKIP") continue;
      if (BuildList != 4 && BuildList != 255) continue;
      std::string text;
      try {
        if (fmt == 2) text = "\"" + metatext::MetaTextToUtf8(raw.substr(0, raw.find('\0'))) + "\"";
        else if (fmt == 7) text = "\"" + metatext::MetaTextToUtf8(raw) + "\"";
        else text = FormatNumber(raw, fmt, row ? row->FormatS : std::string(), row ? row->Code : std::string());
      } catch (const std::exception&) {
        text = "\"" + metatext::MetaTextToUtf8(raw) + "\"";
      }
      const std::string caption = row ? row->Desc : std::string("Unknown");
      std::string display;
      if (row && row->CallBack) {
        display = row->CallBack(text);
      } else {
        for (std::size_t k = 0; k < text.size() && k < 50; ++k)
          display += static_cast<unsigned char>(text[k]) < 32 ? '.' : text[k];
      }
      if (row && AddsOwnEntries(row->CallBack)) msTraceStr += display + "\r\n" + caption + " = " + text;
      else msTraceStr += "\r\n" + caption + " = " + display;
      if (row) {
        TTagEntry entry = *row;
        entry.Data = AddsOwnEntries(row->CallBack) ? text : display;
        entry.Raw = raw;
        entry.Size = static_cast<std::int32_t>(raw.size());
        entry.TType = static_cast<std::uint16_t>(fmt);
        entry.TID = 1;
        FITagArray.push_back(std::move(entry));
      }
    }
  } catch (const std::exception& ex) {
    if (parent) parent->ErrStr = std::string("Error Detected = ") + ex.what();
  }
  gCurrent = previous;
  DataBuff.swap(exif);
}

}  // namespace korvi
