#include "documents/T_ImgData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "base/R_Files.h"
#include "documents/T_IptcData.h"
#include "documents/T_MakerNotes.h"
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

constexpr int kMaxDirDepth = 16;
constexpr std::size_t kMaxElements = 128;
constexpr std::size_t kPrintableChars = 50;



// Trims characters up to the blank, as the reader's texts are trimmed (zero padding included).

// The first 50 characters of a UTF-8 text, control characters shown as ".".
std::string Printable(const std::string& Text) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Text.size() && chars < kPrintableChars;) {
    const auto c = static_cast<unsigned char>(Text[i]);
    std::size_t len = 1;
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    if (c < 32) out += '.';
    else out += Text.substr(i, len);
    i += len;
    ++chars;
  }
  return out;
}

std::string IntText(std::int64_t v) { return std::to_string(v); }

bool ReadWholeFile(const std::string& FileName, std::string& Data, std::int64_t Limit) {
  std::FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return false;
  Data.clear();
  char buf[65536];
  while (static_cast<std::int64_t>(Data.size()) < Limit) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(sizeof buf, Limit - static_cast<std::int64_t>(Data.size())));
    const std::size_t got = std::fread(buf, 1, want, f);
    if (got == 0) break;
    Data.append(buf, got);
  }
  std::fclose(f);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// tEndInd

std::uint32_t tEndInd::Get16u(std::int64_t Oset) const {
  if (Oset < 0 || Oset + 2 > static_cast<std::int64_t>(DataBuff.size())) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(DataBuff.data()) + Oset;
  return MotorolaOrder ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

std::uint32_t tEndInd::Get32u(std::int64_t Oset) const {
  if (Oset < 0 || Oset + 4 > static_cast<std::int64_t>(DataBuff.size())) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(DataBuff.data()) + Oset;
  if (MotorolaOrder)
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

std::string tEndInd::Put32s(std::uint32_t Data) const {
  std::string out(4, '\0');
  WriteInt32(out, Data, 0);
  return out;
}

void tEndInd::WriteInt16(std::string& Buff, std::uint32_t Value, std::int64_t Posn) const {
  if (Posn < 0 || Posn + 2 > static_cast<std::int64_t>(Buff.size())) return;
  const char hi = static_cast<char>((Value >> 8) & 0xFF), lo = static_cast<char>(Value & 0xFF);
  Buff[Posn] = MotorolaOrder ? hi : lo;
  Buff[Posn + 1] = MotorolaOrder ? lo : hi;
}

void tEndInd::WriteInt32(std::string& Buff, std::uint32_t Value, std::int64_t Posn) const {
  if (Posn < 0 || Posn + 4 > static_cast<std::int64_t>(Buff.size())) return;
  for (int i = 0; i < 4; ++i) {
    const char b = static_cast<char>((Value >> (8 * i)) & 0xFF);
    Buff[Posn + (MotorolaOrder ? 3 - i : i)] = b;
  }
}

std::uint32_t tEndInd::CvtInt(const std::string& Buff) const {
  std::uint64_t v = 0;
  const std::size_t n = Buff.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(Buff[MotorolaOrder ? i : n - 1 - i]);
    v = (v << 8) | b;
  }
  return static_cast<std::uint32_t>(v);
}

// ---------------------------------------------------------------------------------------------
// TImageInfo: reading

TImageInfo::TImageInfo(TimgData* Parent, int BuildCode) : parent(Parent), BuildList(BuildCode) {
  ExifMainTags();
  ExifGpsTags();
}

double TImageInfo::GetNumber(const std::string& Buffer, int Fmt) const {
  switch (Fmt) {
    case 1: case 3: case 4: case 6: case 8: case 9:
      return static_cast<std::int32_t>(CvtInt(Buffer));
    case 5: case 10: {
      if (Buffer.size() < 8) return 0;
      const auto n = static_cast<std::int32_t>(CvtInt(Buffer.substr(0, 4)));
      const auto d = static_cast<std::int32_t>(CvtInt(Buffer.substr(4, 4)));
      return d == 0 ? 0.0 : static_cast<double>(n) / d;
    }
    case 11: {
      if (Buffer.size() < 4) return 0;
      const std::uint32_t bits = CvtInt(Buffer.substr(0, 4));
      float f;
      std::memcpy(&f, &bits, 4);
      return std::isfinite(f) ? f : 0.0;
    }
    case 12: {
      if (Buffer.size() < 8) return 0;
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(Buffer[MotorolaOrder ? i : 7 - i]);
      double d;
      std::memcpy(&d, &bits, 8);
      return std::isfinite(d) ? d : 0.0;
    }
    default:
      return 0;
  }
}

std::string TImageInfo::FormatNumber(const std::string& Buffer, int Fmt, const std::string& FmtStr,
                                     const std::string& DecodeStr) const {
  const int bpe = BytesPerFormat(Fmt);
  if (bpe == 0) return "0";
  const std::size_t n = std::min(Buffer.size() / bpe, kMaxElements);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    const std::string elem = Buffer.substr(i * bpe, bpe);
    switch (Fmt) {
      case 1: case 3: case 4: case 6: case 8: case 9: {
        const std::string v = IntText(static_cast<std::int32_t>(CvtInt(elem)));
        text += DecodeStr.empty() ? v : CodeListText(DecodeStr, v);
        break;
      }
      case 5: case 10:
        text += IntText(static_cast<std::int32_t>(CvtInt(elem.substr(0, 4)))) + "/" +
                IntText(static_cast<std::int32_t>(CvtInt(elem.substr(4, 4))));
        if (!DecodeStr.empty()) text += CodeListText(DecodeStr, text);
        break;
      case 11: case 12:
        text += "-9999.99";
        break;
      default:
        text += "?";
    }
  }
  if (!FmtStr.empty()) {
    try {
      if (FmtStr.find("%s") != std::string::npos) text = Format(FmtStr, text);
      else text = Format(FmtStr, GetNumber(Buffer, Fmt));
    } catch (const Exception&) {
      // A format string that does not fit the value leaves the plain text.
    }
  }
  return text;
}

void TImageInfo::ProcessExifDir(std::int64_t DirStart, std::int64_t OffsetBase, std::int64_t ExifLength,
                                int tagType, const std::string& Prefix, int Depth) {
  if (Depth > kMaxDirDepth) return;
  if (!FVisited.insert({OffsetBase, DirStart}).second) return;
  const std::int64_t dataEnd = std::min<std::int64_t>(OffsetBase + ExifLength, static_cast<std::int64_t>(DataBuff.size()));
  if (DirStart < 0 || DirStart + 2 > dataEnd) {
    if (parent) parent->ErrStr = "Illegally sized directory";
    return;
  }
  const std::int64_t count = Get16u(DirStart);
  if (DirStart + 2 + 12 * count > dataEnd) {
    if (parent) parent->ErrStr = "Illegally sized directory";
    return;
  }
  if (tagType == 1 && ThumbStart == 0 && !TiffFmt) {
    const std::int64_t linkPos = DirStart + 2 + 12 * count;
    if (linkPos + 4 <= dataEnd) {
      ThumbStart = Get32u(linkPos);
      ThumbLinkPosn = linkPos;
      ThumbLength = OffsetBase + ExifLength - (OffsetBase + ThumbStart);
    }
  }
  for (std::int64_t i = 0; i < count; ++i)
    ProcessEntry(DirStart + 2 + 12 * i, OffsetBase, dataEnd, tagType, Prefix, Depth);
}

void TImageInfo::ProcessEntry(std::int64_t Entry, std::int64_t OffsetBase, std::int64_t DataEnd, int tagType,
                              const std::string& Prefix, int Depth) {
  const std::uint32_t tag = Get16u(Entry);
  const int fmt = static_cast<int>(Get16u(Entry + 2));
  const std::uint64_t count = Get32u(Entry + 4);
  if (fmt < 1 || fmt > 12) return;
  const std::uint64_t byteCount = count * static_cast<std::uint64_t>(BytesPerFormat(fmt));
  if (byteCount == 0) return;
  const std::int64_t valuePos = byteCount <= 4 ? Entry + 8 : OffsetBase + Get32u(Entry + 8);
  std::string raw;
  if (valuePos >= 0 && valuePos < DataEnd)
    raw = DataBuff.substr(valuePos, static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, DataEnd - valuePos)));

  const std::vector<TTagEntry>& table = tagType == 2 ? ExifGpsTags() : ExifMainTags();
  const TTagEntry* row = nullptr;
  for (const auto& r : table) {
    if (r.Tag == tag && !(tagType != 2 && r.Name == "Unknown")) {
      row = &r;
      break;
    }
  }
  const bool found = row != nullptr;
  if (!row) row = &ExifMainTags().back();

  std::string text;
  if (fmt == 2) {
    std::string bytes = raw;
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    text = metatext::MetaTextToUtf8(bytes);
  } else if (fmt == 7) {
    text = "\"" + metatext::MetaTextToUtf8(raw.substr(0, raw.find('\0'))) + "\"";
  } else {
    text = FormatNumber(raw, fmt, row->FormatS, row->Code);
  }
  std::string display;
  if (found && row->CallBack) display = row->CallBack(text);
  else display = Printable(text);
  if (tag == 0x9286 && tagType != 2) {
    display = raw.size() > 8 ? metatext::Trim(metatext::MetaTextToUtf8(raw.substr(8))) : std::string();
    Comments = display;
    CommentPosn = valuePos;
    CommentSize = static_cast<std::int64_t>(byteCount) - 9;
  }
  if (BuildList == 2 || BuildList == 255) {
    std::string& trace = tagType == 4 ? ThumbTrace : TraceStr;
    trace += "\r\n" + Prefix + row->Desc + " = " + display;
  }

  if (tagType != 2) {
    auto numberValue = [&] { return static_cast<int>(std::lround(GetNumber(raw, fmt))); };
    switch (tag) {
      case 0x0100: case 0xA002:
        if (tagType != 4) { WPosn = Entry + 8; Width = numberValue(); WType = fmt; }
        break;
      case 0x0101: case 0xA003:
        if (tagType != 4) { HPosn = Entry + 8; Height = numberValue(); HType = fmt; }
        break;
      case 0x0103:
        if (tagType == 4) ThumbType = numberValue();
        break;
      case 0x010F: CameraMake = display.substr(0, 32); break;
      case 0x0110: CameraModel = display.substr(0, 40); break;
      case 0x0132: dt_oset = valuePos; DateTime = display.substr(0, 20); break;
      case 0x9003: dt_orig_oset = valuePos; DateTime = display.substr(0, 20); break;
      case 0x9004: dt_digi_oset = valuePos; break;
      case 0x9000: exifVersion = raw.substr(0, 6); break;
      case 0x9209: FlashUsed = numberValue(); break;
      case 0x927C:
        MakerNote = raw;
        MakerOffset = valuePos;
        try {
          TmsInfo ms(TiffFmt, this);
          msAvailable = ms.ReadMSData(*this);
        } catch (const std::exception& e) {
          if (parent) parent->ErrStr = std::string("Error Detected = ") + e.what();
        }
        break;
      case 0x014A: case 0x8769: case 0xA005: case 0x8825:
        if (raw.size() >= 4) {
          const std::int64_t sub = OffsetBase + CvtInt(raw.substr(0, 4));
          ProcessExifDir(sub, OffsetBase, DataEnd - OffsetBase, tag == 0x8825 ? 2 : 1, Prefix, Depth + 1);
        }
        break;
      default:
        break;
    }
  }

  if ((BuildList == 4 || BuildList == 255) && found) {
    TTagEntry e = *row;
    e.Data = display;
    e.Raw = raw;
    e.Size = static_cast<std::int32_t>(raw.size());
    e.PRaw = static_cast<std::int32_t>(valuePos);
    e.TType = static_cast<std::uint16_t>(fmt);
    (tagType == 4 ? FIThumbArray : FITagArray).push_back(std::move(e));
  }
}

void TImageInfo::AddMSTag(const std::string& fname, const std::string& fstr, int fType) {
  if (BuildList != 4 && BuildList != 255) return;
  TTagEntry e;
  e.TID = 1;
  e.Name = fname;
  e.Desc = fname;
  e.Data = fstr;
  e.Raw = fstr;
  e.Size = static_cast<std::int32_t>(fstr.size());
  e.TType = static_cast<std::uint16_t>(fType);
  FITagArray.push_back(std::move(e));
}

int TImageInfo::LookupTag(const std::string& SearchStr) const {
  for (int i = 0; i < FITagCount(); ++i)
    if (SameText(FITagArray[i].Name, SearchStr)) return i;
  return -1;
}

std::string TImageInfo::LookupTagVal(const std::string& SearchStr) const {
  const int i = LookupTag(SearchStr);
  return i < 0 ? std::string() : FITagArray[i].Data;
}

int TImageInfo::LookupTagInt(const std::string& SearchStr) const {
  const int i = LookupTag(SearchStr);
  if (i < 0) return -1;
  try {
    return std::stoi(FITagArray[i].Data);
  } catch (...) {
    return -1;
  }
}

int TImageInfo::LookupTagByDesc(const std::string& SearchStr) const {
  for (int i = 0; i < FITagCount(); ++i)
    if (SameText(FITagArray[i].Desc, SearchStr)) return i;
  return -1;
}

TTagEntry TImageInfo::GetTagByName(const std::string& TagName) const {
  const int i = LookupTag(TagName);
  return i < 0 ? ExifMainTags().back() : FITagArray[i];
}

TTagEntry TImageInfo::GetTagByDesc(const std::string& SearchStr) const {
  const int i = LookupTagByDesc(SearchStr);
  return i < 0 ? ExifMainTags().back() : FITagArray[i];
}

void TImageInfo::SetTagByName(const std::string& TagName, const TTagEntry& Value) {
  const int i = LookupTag(TagName);
  if (i < 0) FITagArray.push_back(Value);
  else FITagArray[i] = Value;
}

TTagEntry TImageInfo::GetTagElement(int TagID) const {
  return TagID >= 0 && TagID < FITagCount() ? FITagArray[TagID] : ExifMainTags().back();
}

void TImageInfo::SetTagElement(int TagID, const TTagEntry& Value) {
  if (TagID >= 0 && TagID < FITagCount()) FITagArray[TagID] = Value;
}

int TImageInfo::LookupTagDefn(const std::string& Item) {
  const auto& t = ExifMainTags();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (SameText(t[i].Name, Item)) return static_cast<int>(i);
  return -1;
}

bool TImageInfo::IterateFoundTags(int TagId, TTagEntry& RetVal) {
  while (iterator < FITagCount()) {
    const TTagEntry& e = FITagArray[iterator++];
    if (e.TID == TagId) {
      RetVal = e;
      return true;
    }
  }
  return false;
}

bool TImageInfo::IterateFoundThumbTags(int TagId, TTagEntry& RetVal) {
  while (iterThumb < static_cast<int>(FIThumbArray.size())) {
    const TTagEntry& e = FIThumbArray[iterThumb++];
    if (e.TID == TagId) {
      RetVal = e;
      return true;
    }
  }
  return false;
}

double TImageInfo::GetRawFloat(const std::string& TagName) const {
  const int i = LookupTag(TagName);
  return i < 0 ? 0.0 : GetNumber(FITagArray[i].Raw, FITagArray[i].TType);
}

int TImageInfo::GetRawInt(const std::string& TagName) const {
  return static_cast<int>(std::lround(GetRawFloat(TagName)));
}

TDateTime TImageInfo::ExifDateToDateTime(const std::string& Dstr) {
  if (Dstr.size() < 19) return 0;
  auto num = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (Dstr[i] < '0' || Dstr[i] > '9') return -1;
      v = v * 10 + (Dstr[i] - '0');
    }
    return v;
  };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  TDateTime date, time;
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return 0;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return 0;
  return date + time;
}

TDateTime TImageInfo::ExtrDateTime(std::int64_t Oset) const {
  if (Oset <= 0 || Oset + 19 > static_cast<std::int64_t>(DataBuff.size())) return 0;
  return ExifDateToDateTime(DataBuff.substr(Oset, 19));
}

TDateTime TImageInfo::GetImgDateTime() const {
  for (std::int64_t o : {dt_oset, dt_orig_oset, dt_digi_oset})
    if (o > 0) return ExtrDateTime(o);
  return 0;
}

void TImageInfo::Calc35Equiv() {
  if (LookupTag("FocalLengthin35mmFilm") >= 0) return;
  int unitCode = GetRawInt("FocalPlaneResolutionUnit");
  if (unitCode <= 0) unitCode = GetRawInt("ResolutionUnit");
  double unit;
  if (unitCode == 2) unit = 25.4;
  else if (unitCode == 3) unit = 10;
  else return;
  const double focal = GetRawFloat("FocalLength");
  if (focal == 0) return;
  const double xres = GetRawFloat("FocalPlaneXResolution"), yres = GetRawFloat("FocalPlaneYResolution");
  const double w = xres > 0 ? unit * Width / xres : 0;
  const double h = yres > 0 ? unit * Height / yres : 0;
  if (w <= 0 || h <= 0) return;
  const double factor = 43.26661531 / std::sqrt(w * w + h * h);
  const int row = LookupTagDefn("FocalLengthIn35mmFilm");
  TTagEntry e = row >= 0 ? ExifMainTags()[row] : TTagEntry{};
  e.Data = Format("%5.2f", focal * factor);
  e.Raw.clear();
  e.Size = 0;
  e.FormatS = "%s mm";
  e.TType = 10;
  FITagArray.push_back(e);
  if (BuildList == 2 || BuildList == 255) TraceStr += "\r\n" + e.Desc + " = " + e.Data;
}

void TImageInfo::ProcessThumbnail() {
  if (!HasThumbnail()) return;
  ProcessExifDir(TiffBase + ThumbStart, TiffBase, ThumbStart + ThumbLength, 4);
}

void TImageInfo::Assign(const TImageInfo& Source) {
  CameraMake = Source.CameraMake;
  CameraModel = Source.CameraModel;
  DateTime = Source.DateTime;
  Width = Source.Width;
  Height = Source.Height;
  FlashUsed = Source.FlashUsed;
  Comments = Source.Comments;
  MakerNote = Source.MakerNote;
  TraceStr = Source.TraceStr;
  msTraceStr = Source.msTraceStr;
  msAvailable = Source.msAvailable;
  msName = Source.msName;
}

// ---------------------------------------------------------------------------------------------
// TImageInfo: writing in place

void TImageInfo::WriteBytes(std::int64_t Posn, const std::string& Bytes, std::int64_t Limit) {
  for (std::int64_t i = 0; i < Limit && i < static_cast<std::int64_t>(Bytes.size()); ++i) {
    if (Posn + i < 0 || Posn + i >= static_cast<std::int64_t>(DataBuff.size())) return;
    DataBuff[Posn + i] = Bytes[i];
  }
}

void TImageInfo::AdjExifSize(int nh, int nw) {
  if (Height <= 0 || Width <= 0 || (Height == nh && Width == nw)) return;
  if (HType == 3) WriteInt16(DataBuff, static_cast<std::uint32_t>(nh), HPosn);
  else WriteInt32(DataBuff, static_cast<std::uint32_t>(nh), HPosn);
  if (WType == 3) WriteInt16(DataBuff, static_cast<std::uint32_t>(nw), WPosn);
  else WriteInt32(DataBuff, static_cast<std::uint32_t>(nw), WPosn);
  Height = nh;
  Width = nw;
}

bool TImageInfo::WriteThruInt(const std::string& TName, int Value) {
  const int i = LookupTag(TName);
  if (i < 0) return false;
  const int size = BytesPerFormat(FITagArray[i].TType);
  if (size == 2) WriteInt16(DataBuff, static_cast<std::uint32_t>(Value), FITagArray[i].PRaw);
  else if (size == 4) WriteInt32(DataBuff, static_cast<std::uint32_t>(Value), FITagArray[i].PRaw);
  else return false;
  return true;
}

bool TImageInfo::WriteThruString(const std::string& TName, const std::string& Value) {
  const int i = LookupTag(TName);
  if (i < 0) return false;
  const std::int64_t size = FITagArray[i].Size;
  if (size <= 0) return false;
  std::string bytes = Utf8ToCp1250(Value).substr(0, static_cast<std::size_t>(size - 1));
  bytes.resize(static_cast<std::size_t>(size), '\0');
  WriteBytes(FITagArray[i].PRaw, bytes, size);
  FITagArray[i].Raw = bytes;
  return true;
}

void TImageInfo::SetExifComment(const std::string& NewComment) {
  const int i = LookupTag("UserComment");
  if (i < 0 || CommentPosn <= 0) return;
  const std::int64_t size = FITagArray[i].Size;
  if (size <= 0) return;
  std::string bytes = std::string("ASCII\0\0\0", 8) + Utf8ToCp1250(NewComment);
  bytes = bytes.substr(0, static_cast<std::size_t>(size - 1));
  bytes.resize(static_cast<std::size_t>(size), '\0');
  WriteBytes(CommentPosn, bytes, size);
  Comments = NewComment;
}

void TImageInfo::SetDateTimeStr(std::int64_t Oset, TDateTime TimeIn) {
  WriteBytes(Oset, FormatDateTime("yyyy:mm:dd hh:nn:ss", TimeIn), 19);
}

void TImageInfo::OverwriteDateTime(TDateTime InTime) {
  for (std::int64_t o : {dt_oset, dt_orig_oset, dt_digi_oset})
    if (o != 0) SetDateTimeStr(o, InTime);
}

void TImageInfo::AdjDateTime(int Days, int Hours, int Mins, int Secs) {
  const double delta = Days + Hours / 24.0 + Mins / 1440.0 + Secs / 86400.0;
  for (std::int64_t o : {dt_oset, dt_orig_oset, dt_digi_oset}) {
    if (o == 0) continue;
    const TDateTime t = ExtrDateTime(o);
    if (t != 0) SetDateTimeStr(o, t + delta);
  }
}

void TImageInfo::removeThumbnail() {
  if (ThumbStart <= 0 || TiffBase + ThumbStart >= static_cast<std::int64_t>(DataBuff.size())) return;
  DataBuff.resize(static_cast<std::size_t>(TiffBase + ThumbStart));
  // The main directory no longer points at the removed directory.
  if (ThumbLinkPosn > 0) WriteInt32(DataBuff, 0, ThumbLinkPosn);
  const auto len = static_cast<std::uint32_t>(DataBuff.size());
  DataBuff[0] = static_cast<char>((len >> 8) & 0xFF);
  DataBuff[1] = static_cast<char>(len & 0xFF);
  ThumbStart = 0;
  ThumbLength = 0;
}

// ---------------------------------------------------------------------------------------------
// Summaries

std::string XmlEscapeText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') out += '.';
        else out += c;
    }
  }
  return out;
}

bool IsXmlElementName(const std::string& Name) {
  if (Name.empty()) return false;
  const auto first = static_cast<unsigned char>(Name[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  if (Name.size() >= 3 && Lower(Name.substr(0, 3)) == "xml") return false;
  for (char c : Name) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.')) return false;
  }
  return true;
}

namespace {

// One element of a summary; a name that cannot be an element name goes into an attribute.
void AddXmlItem(std::vector<std::string>& Lines, const std::string& Name, const std::string& Value,
                bool CData) {
  std::string open, close;
  if (IsXmlElementName(Name)) {
    open = "   <" + Name + ">";
    close = "   </" + Name + ">";
  } else {
    open = "   <item name=\"" + XmlEscapeText(Name) + "\">";
    close = "   </item>";
  }
  Lines.push_back(open);
  if (CData) {
    std::string v = Value;
    // "]]>" would end the section: it is split over two sections.
    std::string safe;
    for (std::size_t at = 0;;) {
      const auto hit = v.find("]]>", at);
      if (hit == std::string::npos) { safe += v.substr(at); break; }
      safe += v.substr(at, hit - at) + "]]]]><![CDATA[>";
      at = hit + 3;
    }
    Lines.push_back("      <![CDATA[" + safe + "]]>");
  } else {
    Lines.push_back("      " + XmlEscapeText(Value));
  }
  Lines.push_back(close);
}

}  // namespace

void AddSummaryItem(std::vector<std::string>& Lines, const std::string& Name, const std::string& Value,
                    bool CData) {
  AddXmlItem(Lines, Name, Value, CData);
}

std::vector<std::string> TImageInfo::EXIFArrayToXML() const {
  std::vector<std::string> lines{"   <EXIFdata>"};
  for (const auto& e : FITagArray) AddXmlItem(lines, e.Name, e.Data, false);
  lines.push_back("   </EXIFdata>");
  return lines;
}

std::string TImageInfo::toString() const {
  if (!parent) return {};
  if (parent->ErrStr != "<none>") return parent->Filename + " Exif Error: " + parent->ErrStr;
  std::string s = parent->Filename + " " + IntText(parent->FileSize / 1024) + "k " + DateTime.substr(0, 10) +
                  " " + IntText(Width) + "w " + IntText(Height) + "h ";
  if (FlashUsed & 1) s += " Flash";
  return s;
}

std::string TImageInfo::toLongString() const {
  if (!parent) return {};
  const std::string nl = "\r\n";
  if (parent->ErrStr != "<none>") return "File Name: " + parent->Filename + nl + "Exif Error: " + parent->ErrStr;
  std::string s = "File Name: " + parent->Filename + nl;
  s += "File Size: " + IntText(parent->FileSize / 1024) + "k" + nl;
  s += "File Date: " + (parent->FileDateTime != 0 ? DateTimeToStr(parent->FileDateTime) : std::string()) + nl;
  s += "Photo Date: " + DateTime + nl;
  s += "Make (Model): " + CameraMake + " (" + CameraModel + ")" + nl;
  s += "Dimensions: " + IntText(Width) + " x " + IntText(Height) + nl;
  if (BuildList == 2 || BuildList == 255) {
    std::string exposure = LookupTagVal("ExposureTime");
    if (exposure.empty()) exposure = LookupTagVal("ShutterSpeedValue");
    if (!exposure.empty()) s += "Exposure Time: " + exposure + nl;
    for (const auto& [caption, name] : {std::pair<const char*, const char*>{"Focal Length: ", "FocalLength"},
                                        {"Focal Length (35mm): ", "FocalLengthIn35mmFilm"},
                                        {"FNumber: ", "FNumber"},
                                        {"ISO: ", "ISOSpeedRatings"}}) {
      const std::string v = LookupTagVal(name);
      if (!v.empty()) s += caption + v + nl;
    }
  }
  s += std::string("Flash: ") + ((FlashUsed & 1) ? "Yes" : "No");
  return s;
}

// ---------------------------------------------------------------------------------------------
// TimgData

TimgData::TimgData(int BuildCode) : BuildList(BuildCode) {}
TimgData::~TimgData() = default;

void TimgData::reset() {
  sections.clear();
  ExifSegment = IPTCSegment = CommentSegment = HeaderSegment = -1;
  Filename.clear();
  FileDateTime = 0;
  FileSize = 0;
  ErrStr.clear();
  ExifObj.reset();
  IptcObj.reset();
  MotorolaOrder = false;
  TiffFmt = false;
}

void TimgData::SetFileInfo(const std::string& FName) {
  Filename = FName;
  struct stat st{};
  if (::stat(FName.c_str(), &st) == 0) {
    FileSize = st.st_size;
    // Seconds since 1970 to days since 1899-12-30, local time.
    const std::time_t t = st.st_mtime;
    std::tm local{};
    localtime_r(&t, &local);
    TDateTime date, time;
    if (TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date) &&
        TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0, time))
      FileDateTime = date + time;
  }
}

bool TimgData::ProcessFile(const std::string& FileName) {
  reset();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return false;
  SetFileInfo(FileName);
  ErrStr = "Not an EXIF file";
  const std::string ext = Lower(std::filesystem::path(FileName).extension().string());
  try {
    bool ok;
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") ok = ReadJpegFile(FileName);
    else if (ext == ".tif" || ext == ".tiff" || ext == ".nef") ok = ReadTiffFile(FileName);
    else return false;
    if (!ok) return false;
    ErrStr = "<none>";
    return true;
  } catch (const std::exception&) {
    ErrStr = "Illegal Exif construction";
    return false;
  }
}

namespace {

// Reads the head of a JPEG: the segments up to the first scan, through a source of bytes.
using TReadFn = std::function<std::size_t(char*, std::size_t)>;

bool ReadExact(const TReadFn& Read, std::string& Out, std::size_t Count) {
  Out.resize(Count);
  std::size_t got = 0;
  while (got < Count) {
    const std::size_t n = Read(Out.data() + got, Count - got);
    if (n == 0) break;
    got += n;
  }
  Out.resize(got);
  return got == Count;
}

}  // namespace

int TimgData::ClaimSection(std::uint8_t Marker) {
  sections.push_back({Marker, {}});
  return static_cast<int>(sections.size()) - 1;
}

static bool ReadJpegSectionsFrom(TimgData& Img, const TReadFn& Read) {
  std::string head;
  if (!ReadExact(Read, head, 2) || static_cast<unsigned char>(head[0]) != 0xFF ||
      static_cast<unsigned char>(head[1]) != 0xD8)
    return false;
  int read = 0;
  std::string one;
  while (read < TimgData::MaxSections) {
    // Fill bytes (0xFF) before the marker are passed over.
    unsigned char marker = 0xFF;
    while (marker == 0xFF) {
      if (!ReadExact(Read, one, 1)) return Img.HasMetaData();
      marker = static_cast<unsigned char>(one[0]);
    }
    if (marker == 0xD9 || marker == 0xDA) break;
    std::string lenBytes;
    if (!ReadExact(Read, lenBytes, 2)) break;
    const std::size_t len = (static_cast<unsigned char>(lenBytes[0]) << 8) | static_cast<unsigned char>(lenBytes[1]);
    if (len < 2) break;
    std::string body;
    if (!ReadExact(Read, body, len - 2)) break;
    ++read;
    const std::string data = lenBytes + body;
    switch (marker) {
      case 0xE0:
        if (Img.HeaderSegment < 0) {
          Img.sections.push_back({marker, data});
          Img.HeaderSegment = Img.SectionCnt() - 1;
        } else {
          Img.sections[Img.HeaderSegment].Data = data;
        }
        break;
      case 0xE1:
        // Other APP1 blocks (XMP and the like) share the marker and are passed over.
        if (read <= 5 && Img.ExifSegment < 0 && data.size() >= 8 && data.compare(2, 6, std::string("Exif\0\0", 6)) == 0) {
          Img.sections.push_back({marker, data});
          Img.ExifSegment = Img.SectionCnt() - 1;
          Img.ExifObj = std::make_unique<TImageInfo>(&Img, Img.BuildList);
          Img.ExifObj->TraceLevel = Img.TraceLevel;
          // The segment is held as read even when its header turns out unreadable.
          Img.ExifObj->DataBuff = data;
          Img.ProcessEXIF();
        }
        break;
      case 0xED:
        if (Img.IPTCSegment < 0) {
          Img.sections.push_back({marker, data});
          Img.IPTCSegment = Img.SectionCnt() - 1;
          Img.IptcObj = std::make_unique<TIPTCdata>(&Img);
        }
        break;
      case 0xFE:
        if (Img.CommentSegment < 0) {
          Img.sections.push_back({marker, data});
          Img.CommentSegment = Img.SectionCnt() - 1;
        } else {
          Img.sections[Img.CommentSegment].Data = data;
        }
        break;
      default:
        break;
    }
    if (read >= 5 && !Img.HasMetaData()) break;
  }
  return Img.HasMetaData();
}

bool TimgData::ReadJpegSections(const std::string& Data) {
  std::size_t pos = 0;
  return ReadJpegSectionsFrom(*this, [&](char* buf, std::size_t n) {
    const std::size_t k = std::min(n, Data.size() - pos);
    std::memcpy(buf, Data.data() + pos, k);
    pos += k;
    return k;
  });
}

bool TimgData::ReadJpegFile(const std::string& FileName) {
  std::FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return false;
  bool ok = false;
  try {
    ok = ReadJpegSectionsFrom(*this, [&](char* buf, std::size_t n) { return std::fread(buf, 1, n, f); });
  } catch (...) {
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  return ok;
}

void TimgData::ProcessEXIF() {
  if (ExifSegment < 0 || !ExifObj) return;
  const std::string& seg = sections[ExifSegment].Data;
  if (seg.size() < 8 || seg.compare(2, 5, std::string("Exif\0", 5)) != 0) {
    ErrStr = "Incorrect Exif header";
    return;
  }
  if (seg.size() >= 10 && seg.compare(8, 2, "II") == 0) MotorolaOrder = false;
  else if (seg.size() >= 10 && seg.compare(8, 2, "MM") == 0) MotorolaOrder = true;
  else {
    ErrStr = "Invalid Exif alignment marker";
    return;
  }
  TImageInfo& info = *ExifObj;
  info.DataBuff = seg;
  info.MotorolaOrder = MotorolaOrder;
  info.TraceStr.clear();
  info.TiffBase = 8;
  const std::uint32_t first = info.Get32u(12);
  info.ProcessExifDir(8 + (first == 0 ? 8 : first), 8, static_cast<std::int64_t>(seg.size()) - 8, 1);
  if (!ErrStr.empty()) info.Calc35Equiv();
}

bool TimgData::ReadTiffSections(const std::string& Data) {
  if (Data.size() < 8 || !(Data.compare(0, 2, "II") == 0 || Data.compare(0, 2, "MM") == 0)) return false;
  MotorolaOrder = Data[0] == 'M';
  TiffFmt = true;
  ExifObj = std::make_unique<TImageInfo>(this, BuildList);
  TImageInfo& info = *ExifObj;
  info.TiffFmt = true;
  info.TraceLevel = TraceLevel;
  info.MotorolaOrder = MotorolaOrder;
  info.DataBuff = Data.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(MaxTiffBytes, Data.size())));
  info.TiffBase = 0;
  // The first directory is where the header points.
  const std::uint32_t first = info.Get32u(4);
  info.ProcessExifDir(first, 0, static_cast<std::int64_t>(info.DataBuff.size()), 1);
  info.Calc35Equiv();
  return true;
}

bool TimgData::ReadTiffFile(const std::string& FileName) {
  std::string data;
  if (!ReadWholeFile(FileName, data, MaxTiffBytes)) return false;
  return ReadTiffSections(data);
}

std::string TimgData::GetCommentStr() const {
  if (CommentSegment < 0) return {};
  const std::string& d = sections[CommentSegment].Data;
  return d.size() > 2 ? metatext::MetaTextToUtf8(d.substr(2)) : std::string();
}

std::string TimgData::GetCommentSegment() const {
  if (CommentSegment < 0) return {};
  const std::string& d = sections[CommentSegment].Data;
  return d.size() > 2 ? d.substr(2) : std::string();
}

bool TimgData::ReadExifInfo(const std::string& FName) {
  ProcessFile(FName);
  return HasMetaData();
}

void TimgData::CreateIPTCObj() {
  MakeIPTCSegment(TIPTCdata::EmptyBuffer());
  IptcObj = std::make_unique<TIPTCdata>(this);
}

bool TimgData::FillInIptc() {
  if (!IptcObj) IptcObj = std::make_unique<TIPTCdata>(this);
  if (IPTCSegment >= 0) IptcObj->ParseIPTCArray(sections[IPTCSegment].Data);
  return IptcObj->HasData();
}

std::vector<std::string> TimgData::ReadIPTCStrings(const std::string& FName) {
  ProcessFile(FName);
  if (IPTCSegment < 0) return {};
  return TIPTCdata::ParseIPTCStrings(sections[IPTCSegment].Data);
}

void TimgData::ClearSections() {
  ClearEXIF();
  ClearIPTC();
  ClearComments();
}

void TimgData::ClearEXIF() {
  ExifSegment = -1;
  ExifObj.reset();
}

void TimgData::ClearIPTC() {
  IPTCSegment = -1;
  HeaderSegment = -1;
  IptcObj.reset();
}

void TimgData::ClearComments() {
  CommentSegment = -1;
  HeaderSegment = -1;
}

// ---------------------------------------------------------------------------------------------
// Writing segments and files

void TimgData::MakeIPTCSegment(const std::string& Buff) {
  // A segment's length counts its own two bytes and cannot pass 65 535: a larger block is refused
  // rather than cut, which would lose datasets silently.
  if (Buff.size() > 65533)
    throw Exception(Format("Blok IPTC má %d bajtů, segment JPEG pojme nejvýše 65 533 bajtů",
                           static_cast<std::int64_t>(Buff.size())));
  if (IPTCSegment < 0) IPTCSegment = ClaimSection(0xED);
  const std::size_t len = Buff.size() + 2;
  sections[IPTCSegment].Data = std::string{static_cast<char>(len >> 8), static_cast<char>(len & 0xFF)} + Buff;
}

void TimgData::MakeCommentSegment(const std::string& Buff) {
  if (Buff.size() > 65533)
    throw Exception(Format("Komentář má %d bajtů, segment JPEG pojme nejvýše 65 533 bajtů",
                           static_cast<std::int64_t>(Buff.size())));
  if (CommentSegment < 0) CommentSegment = ClaimSection(0xFE);
  const std::size_t len = Buff.size() + 2;
  sections[CommentSegment].Data = std::string{static_cast<char>(len >> 8), static_cast<char>(len & 0xFF)} + Buff;
}

void TimgData::SaveExif(std::string& Out) const {
  Out += "\xFF\xD8";
  if (ExifSegment >= 0) {
    Out += "\xFF\xE1";
    Out += ExifObj ? ExifObj->DataBuff : sections[ExifSegment].Data;
  } else if (HeaderSegment >= 0) {
    Out += "\xFF\xE0";
    Out += sections[HeaderSegment].Data;
  } else {
    static const unsigned char jfif[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                         0x02, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    Out.append(reinterpret_cast<const char*>(jfif), sizeof jfif);
  }
  if (IPTCSegment >= 0) {
    Out += "\xFF\xED";
    Out += sections[IPTCSegment].Data;
  }
  if (CommentSegment >= 0) {
    Out += "\xFF\xFE";
    Out += sections[CommentSegment].Data;
  }
}

bool JpegFrameSize(const std::string& Jpeg, int& Width, int& Height) {
  std::size_t pos = 2;
  if (Jpeg.size() < 4 || static_cast<unsigned char>(Jpeg[0]) != 0xFF || static_cast<unsigned char>(Jpeg[1]) != 0xD8)
    return false;
  while (pos + 4 <= Jpeg.size()) {
    if (static_cast<unsigned char>(Jpeg[pos]) != 0xFF) return false;
    const auto m = static_cast<unsigned char>(Jpeg[pos + 1]);
    if (m == 0xFF) { ++pos; continue; }
    const std::size_t len = (static_cast<unsigned char>(Jpeg[pos + 2]) << 8) | static_cast<unsigned char>(Jpeg[pos + 3]);
    if ((m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)) {
      if (pos + 9 > Jpeg.size()) return false;
      Height = (static_cast<unsigned char>(Jpeg[pos + 5]) << 8) | static_cast<unsigned char>(Jpeg[pos + 6]);
      Width = (static_cast<unsigned char>(Jpeg[pos + 7]) << 8) | static_cast<unsigned char>(Jpeg[pos + 8]);
      return true;
    }
    if (m == 0xDA || m == 0xD9 || len < 2) return false;
    pos += 2 + len;
  }
  return false;
}

std::string JpegBodyWithoutMetadata(const std::string& Jpeg) {
  std::size_t pos = 2;
  for (unsigned char m : {0xE0, 0xE1, 0xED, 0xFE}) {
    if (pos + 4 <= Jpeg.size() && static_cast<unsigned char>(Jpeg[pos]) == 0xFF &&
        static_cast<unsigned char>(Jpeg[pos + 1]) == m) {
      const std::size_t len = (static_cast<unsigned char>(Jpeg[pos + 2]) << 8) | static_cast<unsigned char>(Jpeg[pos + 3]);
      pos = std::min(Jpeg.size(), pos + 2 + len);
    }
  }
  return pos <= Jpeg.size() ? Jpeg.substr(pos) : std::string();
}

std::string TimgData::BuildEXIFJpeg(const std::string& Jpeg, bool AdjSize) {
  if (Jpeg.size() < 4 || static_cast<unsigned char>(Jpeg[0]) != 0xFF || static_cast<unsigned char>(Jpeg[1]) != 0xD8)
    throw EReadError("Data nejsou obrázek JPEG");
  int w = 0, h = 0;
  if (AdjSize && HasEXIF() && JpegFrameSize(Jpeg, w, h)) ExifObj->AdjExifSize(h, w);
  std::string out;
  out.reserve(Jpeg.size() + 65536);
  SaveExif(out);
  out += JpegBodyWithoutMetadata(Jpeg);
  return out;
}

void TimgData::WriteEXIFJpeg(const std::string& Jpeg, const std::string& FName, bool AdjSize) {
  WriteFileAtomically(FName, BuildEXIFJpeg(Jpeg, AdjSize));
}

void TimgData::WriteEXIFJpeg(const std::string& FName) {
  std::string data;
  if (!ReadWholeFile(FName, data, std::int64_t(1) << 40))
    throw EFOpenError(Format("Soubor %s nelze otevřít", FName));
  WriteEXIFJpeg(data, FName, true);
}

void TimgData::WriteEXIFJpeg(const std::string& Jpeg, const std::string& FName, const std::string& OrigName,
                             bool AdjSize) {
  ProcessFile(OrigName.empty() ? FName : OrigName);
  if (HasMetaData()) WriteEXIFJpeg(Jpeg, FName, AdjSize);
  else WriteFileAtomically(FName, Jpeg);
}

std::string TimgData::ExtractThumbnailBuffer() const {
  if (!HasThumbnail()) return {};
  const TImageInfo& info = *ExifObj;
  const std::int64_t start = info.TiffBase + info.ThumbStart;
  if (start >= static_cast<std::int64_t>(info.DataBuff.size())) return {};
  const std::string block = info.DataBuff.substr(start, static_cast<std::size_t>(info.ThumbLength));
  std::size_t from = block.find("\xFF\xD8\xFF\xDB");
  if (from == std::string::npos) from = block.find("\xFF\xD8\xFF\xC4");
  if (from == std::string::npos) from = block.find("\xFF\xD8\xFF");
  if (from == std::string::npos) return {};
  const std::size_t end = block.find("\xFF\xD9", from);
  if (end == std::string::npos) return {};
  return block.substr(from, end + 2 - from);
}

std::vector<std::string> TimgData::MetaDataToXML() const {
  std::error_code ec;
  if (Filename.empty() || !std::filesystem::exists(Filename, ec)) return {};
  const std::filesystem::path p(Filename);
  std::vector<std::string> lines{"<dImageFile>", "   <OSdata>"};
  lines.push_back("      <name> " + XmlEscapeText(p.filename().string()) + " </name>");
  lines.push_back("      <path> " + XmlEscapeText(p.parent_path().string()) + " </path>");
  lines.push_back("      <size> " + IntText(FileSize) + " </size>");
  lines.push_back("      <date> " + XmlEscapeText(FileDateTime != 0 ? DateTimeToStr(FileDateTime) : std::string()) +
                  " </date>");
  lines.push_back("   </OSdata>");
  if (ExifObj) {
    auto exif = ExifObj->EXIFArrayToXML();
    lines.insert(lines.end(), exif.begin(), exif.end());
  }
  if (IptcObj) {
    auto iptc = IptcObj->IPTCArrayToXML();
    lines.insert(lines.end(), iptc.begin(), iptc.end());
  }
  lines.push_back("</dImageFile>");
  return lines;
}

}  // namespace korvi
