#pragma once
// The IPTC-IIM entries of a photo (caption, keywords, credit, dates, ...) that image software keeps
// in a JPEG APP13 segment inside a Photoshop "8BIM" resource: read from the segment, edited and
// written back as a new resource block. Keywords and supplemental categories may repeat; they are
// gathered into one entry as comma text.

#include <string>
#include <vector>

#include "documents/T_ImgData.h"

namespace korvi {

struct TIptcTableRow {
  std::uint16_t Record;
  std::uint16_t Dataset;
  const char* Name;
  const char* Desc;
  int MaxLen;
};
const std::vector<TIptcTableRow>& IptcTable();

class TIPTCdata {
public:
  explicit TIPTCdata(TimgData* P) : parent(P) {}
  virtual ~TIPTCdata() = default;

  TimgData* parent = nullptr;
  std::vector<TTagEntry> fITagArray;

  int Count() const { return static_cast<int>(fITagArray.size()); }
  bool HasData() const { return !fITagArray.empty(); }

  virtual int LookupTag(const std::string& SearchStr) const;
  int LookupTagByDesc(const std::string& SearchStr) const;
  static int LookupTagDefn(const std::string& Item);
  TTagEntry GetTagElement(int TagID) const;
  void SetTagElement(int TagID, const TTagEntry& Value);
  virtual std::string GetTag(const std::string& TagStr, const std::string& DefVal = {}) const;
  std::vector<std::string> GetMultiPartTag(const std::string& TagName) const;

  virtual int AddTag(const std::string& TagStr, const std::string& DataVal = {});
  virtual int AppendToTag(const std::string& TagStr, const std::string& DataVal);
  virtual int AddOrAppend(const std::string& TagStr, const std::string& DataVal);
  void UpdateTag(const std::string& TagStr, const std::string& DataVal);
  void SetTagByIdx(int Idx, const std::string& Val);
  virtual void RemoveTag(const std::string& TagStr);
  void Reset() { fITagArray.clear(); }
  TIPTCdata* Clone(const TIPTCdata& Source) const;
  void SetDateTime(TDateTime TimeIn) { SetDateTimeExt("Default", TimeIn); }
  void SetDateTimeExt(const std::string& Prefix, TDateTime TimeIn);
  TDateTime GetDateTime() const;

  // Buff: the segment's bytes (with or without its two length bytes) or the bare resource.
  void ParseIPTCArray(const std::string& Buff);
  void ParseIPTCArray();
  static std::vector<std::string> ParseIPTCStrings(const std::string& Buff);
  virtual bool ReadFile(const std::string& FName);
  std::vector<std::string> ReadFileStrings(const std::string& FName);
  std::string IPTCArrayToBuffer() const;
  // The resource block of no entries.
  static std::string EmptyBuffer();
  // Writes the owner's metadata with these entries in front of the encoded picture Jpeg.
  void WriteFile(const std::string& FName, const std::string& Jpeg);
  void WriteFileFrom(const std::string& FName, const std::string& OrigName);
  std::vector<std::string> IPTCArrayToXML() const;

  static bool IsRepeatable(int Record, int Dataset) { return Record == 2 && (Dataset == 20 || Dataset == 25); }
};

// Comma text as the system writes it: items with blanks, commas or quotes in double quotes.
std::vector<std::string> SplitCommaText(const std::string& Text);
std::string JoinCommaText(const std::vector<std::string>& Items);

}  // namespace korvi
