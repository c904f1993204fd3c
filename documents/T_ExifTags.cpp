// The tag tables of the EXIF reader and the routines that turn a value's text into what the
// metadata dialog shows (shutter speed, flash, GPS angles and the like).

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "documents/T_ImgData.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

std::atomic<int> gGpsFormat{gf_DMS};

// "n/d", or "w n/d" (w + n/d), or a plain number; 0 when unreadable.
double RatioValue(const std::string& Text) {
  std::string s = Text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.pop_back();
  if (s.empty()) return 0;
  double whole = 0;
  const auto blank = s.find(' ');
  if (blank != std::string::npos && s.find('/') != std::string::npos && blank < s.find('/')) {
    whole = std::strtod(s.substr(0, blank).c_str(), nullptr);
    s = s.substr(blank + 1);
  }
  const auto slash = s.find('/');
  char* end = nullptr;
  if (slash == std::string::npos) {
    const double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() ? 0 : whole + v;
  }
  const std::string ns = s.substr(0, std::min<std::size_t>(slash, 64));
  const std::string ds = s.substr(slash + 1, 64);
  const double n = std::strtod(ns.c_str(), &end);
  if (end == ns.c_str()) return 0;
  const double d = std::strtod(ds.c_str(), &end);
  if (end == ds.c_str() || d == 0) return whole;
  return whole + n / d;
}

std::vector<std::string> SplitElements(const std::string& Text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = Text.find(',', start);
    out.push_back(Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string CbComponents(const std::string& Text) {
  static const char* names[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
  std::string out;
  for (std::size_t i = 1; i <= 4 && i < Text.size(); ++i) {
    const auto b = static_cast<unsigned char>(Text[i]);
    if (b >= 1 && b <= 6) out += names[b];
  }
  return out;
}

std::string CbShutter(const std::string& Text) {
  const double v = RatioValue(Text);
  const double t = std::pow(2.0, -v);
  std::string out = Format("%4.4f sec", t);
  if (t <= 0.5 && t > 0) out += Format(" (1/%d)", static_cast<int>(std::lround(1 / t)));
  return out;
}

std::string CbFlash(const std::string& Text) {
  const int v = std::atoi(Text.c_str());
  std::string out = (v & 1) ? "On" : "Off";
  switch (v & 6) {
    case 2: out += ", UNKNOWN"; break;
    case 4: out += ", no strobe return"; break;
    case 6: out += ", strobe return"; break;
  }
  switch (v & 24) {
    case 8: out += ", forced"; break;
    case 16: out += ", surpressed"; break;
    case 24: out += ", auto mode"; break;
  }
  if (v & 32) out += ", no flash function";
  if (v & 64) out += ", red-eye reduction";
  return out;
}

std::string CbUserComment(const std::string& Text) { return Text.size() > 8 ? Text.substr(8) : std::string(); }

// The Windows 16-bit texts (XPTitle and the like): UTF-16LE bytes listed as numbers, up to the
// first zero character.
std::string CbUnicode16(const std::string& Text) {
  const auto items = SplitElements(Text);
  std::string bytes;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const int lo = std::atoi(items[i].c_str()), hi = std::atoi(items[i + 1].c_str());
    if (lo == 0 && hi == 0) break;
    bytes += static_cast<char>(lo & 0xFF);
    bytes += static_cast<char>(hi & 0xFF);
  }
  return Utf16LEToUtf8(bytes);
}

void ReadDms(const std::string& Text, double& d, double& m, double& s, bool& third) {
  const auto items = SplitElements(Text);
  d = items.size() > 0 ? RatioValue(items[0]) : 0;
  m = items.size() > 1 ? RatioValue(items[1]) : 0;
  s = 0;
  third = items.size() > 2;
  if (third) s = RatioValue(items[2]);
}

std::string CbGpsAngle(const std::string& Text) {
  double d, m, s;
  bool third;
  ReadDms(Text, d, m, s, third);
  if (m == 0) {
    // Decimal degrees in the first element: minutes and seconds come from its fraction.
    m = (d - std::trunc(d)) * 100 * 0.6;
    d = std::trunc(d);
    s = (m - std::trunc(m)) * 100 * 0.6;
    m = std::trunc(m);
  } else if (s == 0) {
    s = (m - std::trunc(m)) * 100 * 0.6;
    m = std::trunc(m);
  }
  switch (GpsAngleFormat()) {
    case gf_DD: return Format("%1.14f°", d + (s / 60 + m) / 60);
    case gf_DM: return Format("%0.0f° %1.12f'", d, s / 60 + m);
    default: return Format("%0.0f° %0.0f' %0.10f\"", d, m, s);
  }
}

std::string CbGpsTime(const std::string& Text) {
  double h, m, s;
  bool third;
  ReadDms(Text, h, m, s, third);
  return Format("%0.0f:%0.0f:%0.0f", h, m, s);
}

struct TTagRow {
  std::uint16_t Tag;
  const char* Name;
};

const TTagRow kMainRows[] = {
    {0x0001, "InteroperabilityIndex"}, {0x0002, "InteroperabilityVersion"}, {0x000B, "ACDComment"},
    {0x00FE, "NewSubfileType"}, {0x00FF, "SubfileType"}, {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"}, {0x0102, "BitsPerSample"}, {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"}, {0x010A, "FillOrder"}, {0x010D, "DocumentName"},
    {0x010E, "ImageDescription"}, {0x010F, "Make"}, {0x0110, "Model"}, {0x0111, "StripOffsets"},
    {0x0112, "Orientation"}, {0x0115, "SamplesPerPixel"}, {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"}, {0x0118, "MinSampleValue"}, {0x0119, "MaxSampleValue"},
    {0x011A, "XResolution"}, {0x011B, "YResolution"}, {0x011C, "PlanarConfiguration"},
    {0x011D, "PageName"}, {0x011E, "XPosition"}, {0x011F, "YPosition"}, {0x0120, "FreeOffsets"},
    {0x0121, "FreeByteCounts"}, {0x0122, "GrayReponseUnit"}, {0x0123, "GrayReponseCurve"},
    {0x0124, "T4Options"}, {0x0125, "T6Options"}, {0x0128, "ResolutionUnit"},
    {0x0129, "PageNumber"}, {0x012D, "TransferFunction"}, {0x0131, "Software"},
    {0x0132, "DateTime"}, {0x013B, "Artist"}, {0x013C, "HostComputer"}, {0x013D, "Predictor"},
    {0x013E, "WhitePoint"}, {0x013F, "PrimaryChromaticities"}, {0x0140, "ColorMap"},
    {0x0141, "HalfToneHints"}, {0x0142, "TileWidth"}, {0x0143, "TileLength"},
    {0x0144, "TileOffsets"}, {0x0145, "TileByteCounts"}, {0x014A, "SubIFDs"}, {0x014C, "InkSet"},
    {0x014D, "InkNames"}, {0x014E, "NumberOfInks"}, {0x0150, "DotRange"},
    {0x0151, "TargetPrinter"}, {0x0152, "ExtraSample"}, {0x0153, "SampleFormat"},
    {0x0154, "SMinSampleValue"}, {0x0155, "SMaxSampleValue"}, {0x0156, "TransferRange"},
    {0x0157, "ClipPath"}, {0x0158, "XClipPathUnits"}, {0x0159, "YClipPathUnits"},
    {0x015A, "Indexed"}, {0x015B, "JPEGTables"}, {0x015F, "OPIProxy"}, {0x0200, "JPEGProc"},
    {0x0201, "JPEGInterchangeFormat"}, {0x0202, "JPEGInterchangeFormatLength"},
    {0x0203, "JPEGRestartInterval"}, {0x0205, "JPEGLosslessPredictors"},
    {0x0206, "JPEGPointTransforms"}, {0x0207, "JPEGQTables"}, {0x0208, "JPEGDCTables"},
    {0x0209, "JPEGACTables"}, {0x0211, "YCbCrCoefficients"}, {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"}, {0x0214, "ReferenceBlackWhite"},
    {0x02BC, "ExtensibleMetadataPlatform"}, {0x0301, "Gamma"}, {0x0302, "ICCProfileDescriptor"},
    {0x0303, "SRGBRenderingIntent"}, {0x0304, "ImageTitle"}, {0x1000, "RelatedImageFileFormat"},
    {0x1001, "RelatedImageWidth"}, {0x1002, "RelatedImageHeight"}, {0x5001, "ResolutionXUnit"},
    {0x5002, "ResolutionYUnit"}, {0x5003, "ResolutionXLengthUnit"},
    {0x5004, "ResolutionYLengthUnit"}, {0x5005, "PrintFlags"}, {0x5006, "PrintFlagsVersion"},
    {0x5007, "PrintFlagsCrop"}, {0x5008, "PrintFlagsBleedWidth"},
    {0x5009, "PrintFlagsBleedWidthScale"}, {0x500A, "HalftoneLPI"}, {0x500B, "HalftoneLPIUnit"},
    {0x500C, "HalftoneDegree"}, {0x500D, "HalftoneShape"}, {0x500E, "HalftoneMisc"},
    {0x500F, "HalftoneScreen"}, {0x5010, "JPEGQuality"}, {0x5011, "GridSize"},
    {0x5012, "ThumbnailFormat"}, {0x5013, "ThumbnailWidth"}, {0x5014, "ThumbnailHeight"},
    {0x5015, "ThumbnailColorDepth"}, {0x5016, "ThumbnailPlanes"}, {0x5017, "ThumbnailRawBytes"},
    {0x5018, "ThumbnailSize"}, {0x5019, "ThumbnailCompressedSize"},
    {0x501A, "ColorTransferFunction"}, {0x501B, "ThumbnailData"}, {0x5020, "ThumbnailImageWidth"},
    {0x5021, "ThumbnailImageHeight"}, {0x5022, "ThumbnailBitsPerSample"},
    {0x5023, "ThumbnailCompression"}, {0x5024, "ThumbnailPhotometricInterp"},
    {0x5025, "ThumbnailImageDescription"}, {0x5026, "ThumbnailEquipMake"},
    {0x5027, "ThumbnailEquipModel"}, {0x5028, "ThumbnailStripOffsets"},
    {0x5029, "ThumbnailOrientation"}, {0x502A, "ThumbnailSamplesPerPixel"},
    {0x502B, "ThumbnailRowsPerStrip"}, {0x502C, "ThumbnailStripBytesCount"},
    {0x502D, "ThumbnailResolutionX"}, {0x502E, "ThumbnailResolutionY"},
    {0x502F, "ThumbnailPlanarConfig"}, {0x5030, "ThumbnailResolutionUnit"},
    {0x5031, "ThumbnailTransferFunction"}, {0x5032, "ThumbnailSoftwareUsed"},
    {0x5033, "ThumbnailDateTime"}, {0x5034, "ThumbnailArtist"}, {0x5035, "ThumbnailWhitePoint"},
    {0x5036, "ThumbnailPrimaryChromaticities"}, {0x5037, "ThumbnailYCbCrCoefficients"},
    {0x5038, "ThumbnailYCbCrSubsampling"}, {0x5039, "ThumbnailYCbCrPositioning"},
    {0x503A, "ThumbnailRefBlackWhite"}, {0x503B, "ThumbnailCopyRight"}, {0x5090, "LuminanceTable"},
    {0x5091, "ChrominanceTable"}, {0x5100, "FrameDelay"}, {0x5101, "LoopCount"},
    {0x5110, "PixelUnit"}, {0x5111, "PixelPerUnitX"}, {0x5112, "PixelPerUnitY"},
    {0x5113, "PaletteHistogram"}, {0x800D, "ImageID"}, {0x80E3, "Matteing"}, {0x80E4, "DataType"},
    {0x80E5, "ImageDepth"}, {0x80E6, "TileDepth"}, {0x828D, "CFARepeatPatternDim"},
    {0x828E, "CFAPattern"}, {0x828F, "BatteryLevel"}, {0x8298, "Copyright"},
    {0x829A, "ExposureTime"}, {0x829D, "FNumber"}, {0x83BB, "IPTC/NAA"},
    {0x84E3, "IT8RasterPadding"}, {0x84E5, "IT8ColorTable"}, {0x8649, "ImageResourceInformation"},
    {0x8769, "ExifOffset"}, {0x8773, "InterColorProfile"}, {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"}, {0x8825, "GPSInfo"}, {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"}, {0x8829, "Interlace"}, {0x882A, "TimeZoneOffset"}, {0x882B, "SelfTimerMode"},
    {0x9000, "ExifVersion"}, {0x9003, "DateTimeOriginal"}, {0x9004, "DateTimeDigitized"},
    {0x9101, "ComponentsConfiguration"}, {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"}, {0x9202, "ApertureValue"}, {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"}, {0x9205, "MaxApertureValue"}, {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"}, {0x9208, "LightSource"}, {0x9209, "Flash"}, {0x920A, "FocalLength"},
    {0x920B, "FlashEnergy"}, {0x920C, "SpatialFrequencyResponse"}, {0x920D, "Noise"},
    {0x920E, "FocalPlaneXResolution"}, {0x920F, "FocalPlaneYResolution"},
    {0x9210, "FocalPlaneResolutionUnit"}, {0x9211, "ImageNumber"},
    {0x9212, "SecurityClassification"}, {0x9213, "ImageHistory"}, {0x9214, "SubjectLocation"},
    {0x9215, "ExposureIndex"}, {0x9216, "TIFF/EPStandardID"}, {0x9217, "SensingMethod"},
    {0x923F, "StoNits"}, {0x927C, "MakerNote"}, {0x9286, "UserComment"}, {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"}, {0x9292, "SubSecTimeDigitized"}, {0x953C, "ImageSourceData"},
    {0x9C9B, "Title"}, {0x9C9C, "Comments"}, {0x9C9D, "Author"}, {0x9C9E, "Keywords"},
    {0x9C9F, "Subject"}, {0xA000, "FlashPixVersion"}, {0xA001, "ColorSpace"},
    {0xA002, "ExifImageWidth"}, {0xA003, "ExifImageLength"}, {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityOffset"}, {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"}, {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"}, {0xA210, "FocalPlaneResolutionUnit"},
    {0xA211, "ImageNumber"}, {0xA212, "SecurityClassification"}, {0xA213, "ImageHistory"},
    {0xA214, "SubjectLocation"}, {0xA215, "ExposureIndex"}, {0xA216, "TIFF/EPStandardID"},
    {0xA217, "SensingMethod"}, {0xA300, "FileSource"}, {0xA301, "SceneType"},
    {0xA302, "CFAPattern"}, {0xA401, "CustomRendered"}, {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"}, {0xA404, "DigitalZoomRatio"}, {0xA405, "FocalLengthin35mmFilm"},
    {0xA406, "SceneCaptureType"}, {0xA407, "GainControl"}, {0xA408, "Contrast"},
    {0xA409, "Saturation"}, {0xA40A, "Sharpness"}, {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"}, {0xA420, "ImageUniqueID"},
};

struct TTagDetail {
  std::uint16_t Tag;
  const char* Desc;
  const char* Code;
  const char* FormatS;
  TTagCallBack CallBack;
};

const TTagDetail kMainDetails[] = {
    {0x0103, "", "6:Jpeg,3:Uncompressed,1:TIFF", "", nullptr},
    {0x0106, "", "1:Monochrome, 2:RGB, 6:YCbCr", "", nullptr},
    {0x010E, "Popis", "", "", nullptr},
    {0x010F, "Fotoaparát", "", "", nullptr},
    {0x0110, "Model fotoaparátu", "", "", nullptr},
    {0x0112, "Orientace", "1:Normální,3:Otočeno o 180°,6:Otočeno proti směru o 90°,8:Otočeno po směru o 90°", "", nullptr},
    {0x011A, "Horizontální rozlišení", "", "%5.0f dpi", nullptr},
    {0x011B, "Vertikální rozlišení", "", "%5.0f dpi", nullptr},
    {0x0128, "Jednotka rozlišení", "1:Nespecifikováno,2:Palec,3:Centimetr", "", nullptr},
    {0x0131, "Program", "", "", nullptr},
    {0x0213, "", "1:Centered,2:Co-sited", "", nullptr},
    {0x829A, "Délka expozice", "", "%s sec", nullptr},
    {0x829D, "Závěrka clony", "", "f/%0.1f", nullptr},
    {0x83BB, "IPTC/NAA", "", "", nullptr},
    {0x8822, "Program expozice", "0:Neznámý,1:Ruční,2:Normální,3:Priorita clony,4:Priority závěrky,5:Kreativní program(upřednostněno podle ohniskové vzdálenosti),6:Akční program(upřednostněno podle rychlosti závěrky),7:Na výšku,8:Na šířku", "", nullptr},
    {0x8827, "Rychlost ISO", "", "", nullptr},
    {0x9000, "Verze EXIF", "", "", nullptr},
    {0x9003, "Datum pořízení", "", "", nullptr},
    {0x9004, "Datum digitalizace", "", "", nullptr},
    {0x9101, "Fotometrická interpretace", "", "", CbComponents},
    {0x9102, "Komprimované bity/pixel", "", "", nullptr},
    {0x9201, "", "", "", CbShutter},
    {0x9202, "", "", "F%0.1f", nullptr},
    {0x9205, "", "", "F%0.1f", nullptr},
    {0x9206, "Vzdálenost objektu", "", "", nullptr},
    {0x9207, "Režim expozimetru", "0:Neznámý,1:Průměr,2:Se zdůrazněním středu,3:Bodové měření,4:Vícebodové měření,5:Maticové měření,6:Částečný", "", nullptr},
    {0x9208, "Zdroj světla", "0:Neznámý,1:Denní světlo,2:Zářivka,3:Žárovka,10:Blesk,17:Standardní osvětlení A,18:Standardní osvětlení B,19:Standardní osvětlení C", "", nullptr},
    {0x9209, "Režim blesku", "", "", CbFlash},
    {0x920A, "", "", "%5.2f mm", nullptr},
    {0x920B, "Nabití blesku", "", "", nullptr},
    {0x9210, "", "1:None Specified,2:Inch,3:Centimeter", "", nullptr},
    {0xA210, "", "1:None Specified,2:Inch,3:Centimeter", "", nullptr},
    {0x9286, "", "", "", CbUserComment},
    {0x9C9B, "", "", "", CbUnicode16},
    {0x9C9C, "", "", "", CbUnicode16},
    {0x9C9D, "", "", "", CbUnicode16},
    {0x9C9E, "", "", "", CbUnicode16},
    {0x9C9F, "", "", "", CbUnicode16},
    {0xA001, "Barevné rozlišení", "0:sBW,1:sRGB", "", nullptr},
    {0xA002, "Šířka", "", "%s pixelů", nullptr},
    {0xA003, "Výška", "", "%s pixelů", nullptr},
    {0xA216, "TIFF/EPStandardID", "", "", nullptr},
    {0xA217, "", "0:Unknown,1:MonochromeArea,2:OneChipColorArea,3:TwoChipColorArea,4:ThreeChipColorArea,5:ColorSequentialArea,6:MonochromeLinear,7:TriLinear,8:ColorSequentialLinear", "", nullptr},
    {0xA300, "", "1:Unknown,3:Digital Still Camera", "", nullptr},
    {0xA301, "", "0:Unknown,1:Directly Photographed", "", nullptr},
    {0xA401, "", "0:Normal process,1:Custom process", "", nullptr},
    {0xA402, "", "0:Auto,1:Manual,2:Auto bracket", "", nullptr},
    {0xA403, "Vyvážení bílé", "0:Automaticky,1:Ručně", "", nullptr},
    {0xA405, "Focal Length in 35mm Film", "", "%5.2f mm", nullptr},
    {0xA406, "", "0:Standard,1:Landscape,2:Portrait,3:Night scene", "", nullptr},
    {0xA407, "", "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down", "", nullptr},
    {0xA408, "Kontrast", "0:Normální,1:Nízký,2:Vysoký", "", nullptr},
    {0xA409, "Sytost", "0:Normální,1:Nízká,2:Vysoká", "", nullptr},
    {0xA40A, "Ostrost", "0:Normální,1:Nízká,2:Vysoká", "", nullptr},
    {0xA40C, "", "0:Unknown,1:Macro,2:Close view,3:Distant view", "", nullptr},
};

const char* kGpsNames[] = {
    "GPSVersionID", "GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef", "GPSLongitude",
    "GPSAltitudeRef", "GPSAltitude", "GPSTimeStamp", "GPSSatellites", "GPSStatus",
    "GPSMeasureMode", "GPSDOP", "GPSSpeedRef", "GPSSpeed", "GPSTrackRef", "GPSTrack",
    "GPSImageDirectionRef", "GPSImageDirection", "GPSMapDatum", "GPSDestLatitudeRef",
    "GPSDestLatitude", "GPSDestLongitudeRef", "GPSDestLongitude", "GPSDestBearingkRef",
    "GPSDestBearing", "GPSDestDistanceRef", "GPSDestDistance", "GPSProcessingMode",
    "GPSAreaInformation", "GPSDateStamp", "GPSDifferential"};

}  // namespace

TGpsFormat GpsAngleFormat() { return static_cast<TGpsFormat>(gGpsFormat.load()); }
void SetGpsAngleFormat(TGpsFormat Format) { gGpsFormat.store(Format); }

int BytesPerFormat(int Format) {
  static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return Format >= 0 && Format <= 12 ? sizes[Format] : 0;
}

std::string CaptionFromName(const std::string& Name) {
  if (Name.empty()) return {};
  std::string out(1, Name[0]);
  for (std::size_t i = 1; i < Name.size(); ++i) {
    const char c = Name[i];
    if (c < 'A' || c > 'Z') {
      out += c;
    } else if (i == 1 || (Name[i - 1] >= 'A' && Name[i - 1] <= 'Z')) {
      out += c;
    } else {
      out += ' ';
      out += c;
    }
  }
  return out;
}

std::string CodeListText(const std::string& Codes, const std::string& Value) {
  const std::string list = "," + Codes + ",";
  const std::string key = "," + Value + ":";
  const auto at = list.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  return list.substr(start, list.find(',', start) - start);
}

const std::vector<TTagEntry>& ExifMainTags() {
  static const std::vector<TTagEntry> table = [] {
    std::vector<TTagEntry> t;
    for (const auto& r : kMainRows) {
      TTagEntry e;
      e.Tag = r.Tag;
      e.Name = r.Name;
      for (const auto& d : kMainDetails) {
        if (d.Tag != r.Tag) continue;
        e.Desc = d.Desc;
        e.Code = d.Code;
        e.FormatS = d.FormatS;
        e.CallBack = d.CallBack;
      }
      if (e.Desc.empty()) e.Desc = CaptionFromName(e.Name);
      t.push_back(e);
    }
    TTagEntry unknown;
    unknown.Name = "Unknown";
    unknown.Desc = "Unknown";
    t.push_back(unknown);
    return t;
  }();
  return table;
}

const std::vector<TTagEntry>& ExifGpsTags() {
  static const std::vector<TTagEntry> table = [] {
    std::vector<TTagEntry> t;
    std::uint16_t tag = 0;
    for (const char* name : kGpsNames) {
      TTagEntry e;
      e.Tag = tag++;
      e.Name = name;
      e.Desc = name;
      t.push_back(e);
    }
    t[2].CallBack = t[4].CallBack = t[20].CallBack = t[22].CallBack = CbGpsAngle;
    t[5].Code = "0:Sealevel";
    t[7].CallBack = CbGpsTime;
    return t;
  }();
  return table;
}

}  // namespace korvi
