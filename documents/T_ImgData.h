#pragma once
// The metadata of a photo: the segments of a JPEG file (JFIF header, EXIF, IPTC, comment) or the
// first directory of a TIFF file, the EXIF directories (main image, EXIF, GPS, interoperability,
// sub-images and the thumbnail) decoded into display texts with the system's tag tables, the
// values other parts need (camera, picture size, dates, flash, user comment) with the positions at
// which they lie, and the writing of those values and segments into a new JPEG file.
//
// Positions here count from 0 in the segment's bytes, which begin with the two length bytes, so
// the TIFF header of an EXIF segment lies at 8. Texts are UTF-8; the values' bytes are taken as
// Windows-1250 when they are shown. Nothing read from a file raises: a broken value, directory or
// segment is passed over and ErrStr tells what went wrong.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl/DateTime.h"

namespace korvi {

class TIPTCdata;
class TimgData;

enum TGpsFormat { gf_DD, gf_DM, gf_DMS };

// The process-wide form in which GPS angles are decoded (starts as gf_DMS).
TGpsFormat GpsAngleFormat();
void SetGpsAngleFormat(TGpsFormat Format);

using TTagCallBack = std::string (*)(const std::string& Text);

struct TTagEntry {
  std::int32_t TID = 0;        // 0 EXIF directories, 1 maker notes
  std::uint16_t TType = 0;     // TIFF format 1..12
  std::uint16_t ICode = 0;     // IPTC: the record number
  std::uint16_t Tag = 0;       // 0: the "Unknown" entry
  std::string Name;
  std::string Desc;            // caption
  std::string Code;            // "value:text" pairs separated by commas
  std::string Data;            // display text
  std::string Raw;             // the value's bytes
  std::int32_t PRaw = 0;       // position of the value in the segment
  std::string FormatS;
  std::int32_t Size = 0;       // byte count of Raw (IPTC: the maximum length)
  TTagCallBack CallBack = nullptr;
};

// Bytes per element of the TIFF formats 0..12.
int BytesPerFormat(int Format);

// The tag tables: the main table (its last row "Unknown", tag 0) and the GPS table; captions are
// completed from the names where a row has none.
const std::vector<TTagEntry>& ExifMainTags();
const std::vector<TTagEntry>& ExifGpsTags();
std::string CaptionFromName(const std::string& Name);

// The text of value Value in a code list ("1:a,2:b"); empty when the list lacks it.
std::string CodeListText(const std::string& Codes, const std::string& Value);

// Byte-order-aware access to a byte buffer.
class tEndInd {
public:
  bool MotorolaOrder = false;
  std::string DataBuff;

  std::uint32_t Get16u(std::int64_t Oset) const;  // 0 outside the buffer
  std::uint32_t Get32u(std::int64_t Oset) const;
  std::int32_t Get32s(std::int64_t Oset) const { return static_cast<std::int32_t>(Get32u(Oset)); }
  std::string Put32s(std::uint32_t Data) const;
  // Writes into Buff at Posn in the byte order; positions outside Buff are not written.
  void WriteInt16(std::string& Buff, std::uint32_t Value, std::int64_t Posn) const;
  void WriteInt32(std::string& Buff, std::uint32_t Value, std::int64_t Posn) const;
  // Folds the bytes into an integer in the byte order; the low 32 bits.
  std::uint32_t CvtInt(const std::string& Buff) const;
};

class TImageInfo : public tEndInd {
public:
  TImageInfo(TimgData* Parent, int BuildCode);

  std::vector<TTagEntry> FITagArray;   // the found entries
  std::vector<TTagEntry> FIThumbArray; // the thumbnail directory's entries
  TimgData* parent = nullptr;
  std::string exifVersion;
  std::string CameraMake;
  std::string CameraModel;
  std::string DateTime;
  int Height = 0;
  int Width = 0;
  std::int64_t HPosn = 0;
  std::int64_t WPosn = 0;
  int HType = 0;  // the format of the stored height and width (3 SHORT, 4 LONG)
  int WType = 0;
  int FlashUsed = 0;
  int BuildList = 0;
  std::string MakerNote;
  bool TiffFmt = false;
  std::string Comments;
  std::int64_t CommentPosn = 0;
  std::int64_t CommentSize = 0;
  std::int64_t dt_oset = 0;
  std::int64_t dt_orig_oset = 0;
  std::int64_t dt_digi_oset = 0;
  std::string ThumbTrace;
  std::int64_t ThumbStart = 0;   // from the TIFF header
  std::int64_t ThumbLength = 0;
  int ThumbType = 0;
  std::int64_t ThumbLinkPosn = 0;  // where the main directory's link to the thumbnail lies
  int TraceLevel = 0;
  std::string TraceStr;
  std::string msTraceStr;
  bool msAvailable = false;
  std::string msName;
  std::int64_t MakerOffset = 0;
  std::int64_t TiffBase = 8;      // where the TIFF header lies in DataBuff

  int FITagCount() const { return static_cast<int>(FITagArray.size()); }

  // Reads one directory and the directories it points to; tagType 1 main table, 2 GPS table,
  // 4 main table into the thumbnail lists.
  void ProcessExifDir(std::int64_t DirStart, std::int64_t OffsetBase, std::int64_t ExifLength,
                      int tagType, const std::string& Prefix = {}, int Depth = 0);
  // One maker-note directory: the buffer is the maker note's bytes meanwhile.
  void ProcessHWSpecific(const std::string& MakerBuff, const std::vector<TTagEntry>& TagTbl,
                         std::int64_t DirStart, std::int64_t MakerOffsetArg, std::int64_t spOffset);
  void AddMSTag(const std::string& fname, const std::string& fstr, int fType);

  std::string FormatNumber(const std::string& Buffer, int Fmt, const std::string& FmtStr,
                           const std::string& DecodeStr) const;
  double GetNumber(const std::string& Buffer, int Fmt) const;

  int LookupTag(const std::string& SearchStr) const;
  std::string LookupTagVal(const std::string& SearchStr) const;
  int LookupTagInt(const std::string& SearchStr) const;
  int LookupTagByDesc(const std::string& SearchStr) const;
  TTagEntry GetTagByName(const std::string& TagName) const;
  TTagEntry GetTagByDesc(const std::string& SearchStr) const;
  void SetTagByName(const std::string& TagName, const TTagEntry& Value);
  TTagEntry GetTagElement(int TagID) const;
  void SetTagElement(int TagID, const TTagEntry& Value);
  static int LookupTagDefn(const std::string& Item);
  bool IterateFoundTags(int TagId, TTagEntry& RetVal);
  bool IterateFoundThumbTags(int TagId, TTagEntry& RetVal);
  void ResetIterator() { iterator = 0; }
  void ResetThumbIterator() { iterThumb = 0; }
  double GetRawFloat(const std::string& TagName) const;
  int GetRawInt(const std::string& TagName) const;

  TDateTime GetImgDateTime() const;
  TDateTime ExtrDateTime(std::int64_t Oset) const;
  static TDateTime ExifDateToDateTime(const std::string& Dstr);

  void Calc35Equiv();
  bool HasThumbnail() const { return ThumbStart > 21 && ThumbLength > 256; }
  void ProcessThumbnail();
  void Assign(const TImageInfo& Source);
  static double LookupRatio() { return 4.5; }

  // Writing in place (never grows the segment).
  void AdjExifSize(int nh, int nw);
  bool WriteThruInt(const std::string& TName, int Value);
  bool WriteThruString(const std::string& TName, const std::string& Value);
  void SetExifComment(const std::string& NewComment);
  void SetDateTimeStr(std::int64_t Oset, TDateTime TimeIn);
  void OverwriteDateTime(TDateTime InTime);
  void AdjDateTime(int Days, int Hours, int Mins, int Secs);
  void removeThumbnail();

  std::string toString() const;
  std::string toLongString() const;
  std::vector<std::string> EXIFArrayToXML() const;

private:
  struct TVisit { std::int64_t Base, Start; bool operator<(const TVisit& o) const { return std::pair(Base, Start) < std::pair(o.Base, o.Start); } };
  std::set<TVisit> FVisited;
  int iterator = 0;
  int iterThumb = 0;
  void WriteBytes(std::int64_t Posn, const std::string& Bytes, std::int64_t Limit);
  void ProcessEntry(std::int64_t Entry, std::int64_t OffsetBase, std::int64_t DataEnd, int tagType,
                    const std::string& Prefix, int Depth);
};

struct TJpegSection {
  std::uint8_t Marker = 0;
  std::string Data;  // the two length bytes and the segment's content
};

class TimgData : public tEndInd {
public:
  explicit TimgData(int BuildCode = 0);
  virtual ~TimgData();
  TimgData(const TimgData&) = delete;
  TimgData& operator=(const TimgData&) = delete;

  static constexpr int MaxSections = 20;
  // The part of a TIFF file that is read (its header may point anywhere inside it).
  static constexpr std::int64_t MaxTiffBytes = 64ll << 20;

  std::vector<TJpegSection> sections;
  bool TiffFmt = false;
  int BuildList = 0;
  int ExifSegment = -1;  // indices into sections, -1 for none
  int IPTCSegment = -1;
  int CommentSegment = -1;
  int HeaderSegment = -1;
  std::string Filename;
  TDateTime FileDateTime = 0;
  std::int64_t FileSize = 0;
  std::string ErrStr;
  std::unique_ptr<TImageInfo> ExifObj;
  std::unique_ptr<TIPTCdata> IptcObj;
  int TraceLevel = 0;

  int SectionCnt() const { return static_cast<int>(sections.size()); }

  virtual bool ProcessFile(const std::string& FileName);
  // From bytes holding a whole file (a JPEG may also be only its head up to the first scan).
  bool ReadJpegSections(const std::string& Data);
  bool ReadTiffSections(const std::string& Data);
  bool ReadJpegFile(const std::string& FileName);
  bool ReadTiffFile(const std::string& FileName);
  void ProcessEXIF();

  bool HasMetaData() const { return ExifSegment >= 0 || IPTCSegment >= 0 || CommentSegment >= 0; }
  bool HasEXIF() const { return (ExifSegment >= 0 || TiffFmt) && ExifObj != nullptr; }
  bool HasIPTC() const { return IPTCSegment >= 0; }
  bool HasComment() const { return CommentSegment >= 0; }
  bool HasThumbnail() const { return HasEXIF() && ExifObj->HasThumbnail(); }
  std::string GetCommentStr() const;
  std::string GetCommentSegment() const;
  bool ReadExifInfo(const std::string& FName);

  void CreateIPTCObj();
  bool FillInIptc();
  std::vector<std::string> ReadIPTCStrings(const std::string& FName);

  void ClearSections();
  void ClearEXIF();
  void ClearIPTC();
  void ClearComments();
  void reset();
  void SetFileInfo(const std::string& FName);

  // Writing.
  // Raises Exception for data that no JPEG segment can hold (above 65 533 bytes).
  void MakeIPTCSegment(const std::string& Buff);
  void MakeCommentSegment(const std::string& Buff);
  // SOI and the held metadata segments (EXIF or a JFIF header, IPTC, comment).
  void SaveExif(std::string& Out) const;
  // The held metadata in front of the encoded JPEG picture Jpeg, written to FName through a new
  // file beside it that is renamed over it. With AdjSize the EXIF picture size becomes Jpeg's.
  void WriteEXIFJpeg(const std::string& Jpeg, const std::string& FName, bool AdjSize);
  void WriteEXIFJpeg(const std::string& FName);
  void WriteEXIFJpeg(const std::string& Jpeg, const std::string& FName, const std::string& OrigName,
                     bool AdjSize);
  // The same into memory.
  std::string BuildEXIFJpeg(const std::string& Jpeg, bool AdjSize);
  std::string ExtractThumbnailBuffer() const;
  std::vector<std::string> MetaDataToXML() const;

private:
  int ClaimSection(std::uint8_t Marker);
};

// The frame size of an encoded JPEG picture (its first start-of-frame); false when none.
bool JpegFrameSize(const std::string& Jpeg, int& Width, int& Height);
// The encoded picture after its start-of-image marker with a leading JFIF header, EXIF, IPTC and
// comment segment (each at most once, in that order) left out.
std::string JpegBodyWithoutMetadata(const std::string& Jpeg);
// Text safe inside an XML element.
std::string XmlEscapeText(const std::string& Text);
// Whether a name may be an XML element name as it stands.
bool IsXmlElementName(const std::string& Name);

// Appends one summary element (Name's text when it is an element name, else <item name="...">)
// with its escaped value, or the value in a character-data section.
void AddSummaryItem(std::vector<std::string>& Lines, const std::string& Name, const std::string& Value,
                    bool CData);

}  // namespace korvi
