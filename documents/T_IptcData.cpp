#include "documents/T_IptcData.h"

#include <algorithm>
#include <cstdio>
#include <memory>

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



struct TDataset {
  int Record = 0;
  int Dataset = 0;
  std::string Value;
};

// The datasets of records 2 and 8 (any other record as an empty dataset of number 0).
// Where the search for the first dataset starts: inside the Photoshop wrapper at the data of its
// IPTC resource, as the resources before it and the resource's own size bytes may hold the
// dataset marker's pattern (a block of 7 170 bytes has the size bytes 1C 02); without the wrapper's
// resources right after the text, or without an IPTC resource among them, right after the text.
std::size_t DatasetsSearchStart(const std::string& Buff) {
  const std::size_t text = Buff.find("Photoshop 3.0");
  if (text == std::string::npos) return 12;
  auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(Buff[i])); };
  std::size_t at = text + 14;  // after the text's zero byte
  while (at + 8 <= Buff.size() && Buff.compare(at, 4, "8BIM") == 0) {
    const std::size_t id = (byte(at + 4) << 8) | byte(at + 5);
    std::size_t name = 1 + byte(at + 6);  // a Pascal string kept at an even length
    name += name % 2;
    const std::size_t sizeAt = at + 6 + name;
    if (sizeAt + 4 > Buff.size()) break;
    const std::size_t size = (byte(sizeAt) << 24) | (byte(sizeAt + 1) << 16) | (byte(sizeAt + 2) << 8) | byte(sizeAt + 3);
    if (id == 0x0404) return sizeAt + 4;
    if (size > Buff.size() - (sizeAt + 4)) break;
    at = sizeAt + 4 + size + size % 2;
  }
  return text + 13;
}

std::vector<TDataset> ReadDatasets(const std::string& Buff) {
  std::vector<TDataset> out;
  const std::size_t from = DatasetsSearchStart(Buff);
  std::size_t pos = std::string::npos;
  for (std::size_t i = from; i + 1 < Buff.size(); ++i) {
    if (static_cast<unsigned char>(Buff[i]) == 0x1C && (Buff[i + 1] == 2 || Buff[i + 1] == 8)) {
      pos = i + 1;
      break;
    }
  }
  if (pos == std::string::npos) return out;
  while (pos + 4 <= Buff.size()) {
    const int rec = static_cast<unsigned char>(Buff[pos]);
    const int ds = static_cast<unsigned char>(Buff[pos + 1]);
    const std::size_t len = (static_cast<unsigned char>(Buff[pos + 2]) << 8) | static_cast<unsigned char>(Buff[pos + 3]);
    const std::size_t start = pos + 4;
    const std::string value = start < Buff.size() ? Buff.substr(start, std::min(len, Buff.size() - start)) : std::string();
    TDataset d;
    if (rec == 2 || rec == 8) {
      d.Record = rec;
      d.Dataset = ds;
      d.Value = metatext::MetaTextToUtf8(value);
    }
    out.push_back(std::move(d));
    // The byte after the value is the next dataset's marker.
    pos = start + len + 1;
  }
  return out;
}

TTagEntry EntryOfDataset(const TDataset& d) {
  TTagEntry e;
  if (d.Record == 0) return e;
  for (const auto& r : IptcTable()) {
    if (r.Record == d.Record && r.Dataset == d.Dataset && std::string(r.Name) != "SKIP") {
      e.ICode = r.Record;
      e.Tag = r.Dataset;
      e.Name = r.Name;
      e.Desc = r.Desc;
      e.Size = r.MaxLen;
      e.Data = d.Value;
      return e;
    }
  }
  e.ICode = static_cast<std::uint16_t>(d.Record);
  e.Tag = static_cast<std::uint16_t>(d.Dataset);
  e.Name = "Custom_" + std::to_string(d.Dataset);
  e.Desc = e.Name;
  e.Size = 64;
  e.Data = d.Value;
  return e;
}

// A value as stored in a block of the Windows-1250 code page comes back the same on reading only
// when every letter has a place in the code page and its bytes do not happen to form UTF-8 ("Č"
// followed by "Š" does), which reading takes as it is.
bool StoresAsCp1250(const std::string& Value) { return metatext::MetaTextToUtf8(Utf8ToCp1250(Value)) == Value; }

void AppendDataset(std::string& Out, int Record, int Dataset, const std::string& Value, bool Utf8) {
  const std::string bytes = Utf8 ? Value : Utf8ToCp1250(Value);
  if (bytes.size() > 0x7FFF)
    throw Exception(Format("Hodnota IPTC %d:%d má %d bajtů, více než 32 767", Record, Dataset,
                           static_cast<std::int64_t>(bytes.size())));
  Out += '\x1C';
  Out += static_cast<char>(Record);
  Out += static_cast<char>(Dataset);
  Out += static_cast<char>(bytes.size() >> 8);
  Out += static_cast<char>(bytes.size() & 0xFF);
  Out += bytes;
}

}  // namespace

const std::vector<TIptcTableRow>& IptcTable() {
  static const std::vector<TIptcTableRow> table = {
      {2, 0, "SKIP", "Record Version", 64}, {2, 3, "ObjectType", "Object Type Ref", 67},
      {2, 4, "ObjectAttr", "Object Attribute Ref", 67}, {2, 5, "ObjectName", "Object name", 64},
      {2, 7, "EditStatus", "Edit Status", 64}, {2, 8, "EditorialUpdate", "Editorial Update", 2},
      {2, 10, "Urgency", "Urgency", 1}, {2, 12, "SubRef", "Subject Reference", 236},
      {2, 15, "Category", "Category", 3}, {2, 20, "SuppCategory", "Supplemental category", 32},
      {2, 22, "FixtureID", "Fixture ID", 32}, {2, 25, "Keywords", "Keywords", 64},
      {2, 26, "ContentLocCode", "Content Location Code", 3}, {2, 27, "ContentLocName", "Content Location Name", 64},
      {2, 30, "ReleaseDate", "Release Date", 8}, {2, 35, "ReleaseTime", "Release Time", 11},
      {2, 37, "ExpireDate", "Expiration Date", 8}, {2, 38, "ExpireTime", "Expiration Time", 11},
      {2, 40, "SpecialInstru", "Special Instructions", 256}, {2, 42, "ActionAdvised", "Action Advised", 2},
      {2, 45, "RefService", "Reference Service", 10}, {2, 47, "RefDate", "Reference Date", 8},
      {2, 50, "RefNumber", "Reference Number", 8}, {2, 55, "DateCreated", "Date created", 8},
      {2, 60, "TimeCreated", "Time created", 11}, {2, 62, "DigitizeDate", "Digital Creation Date", 8},
      {2, 63, "DigitizeTime", "Digital Creation Time", 11}, {2, 65, "OriginatingProgram", "Originating Program", 32},
      {2, 70, "ProgramVersion", "Program version", 10}, {2, 75, "ObjectCycle", "Object Cycle", 1},
      {2, 80, "ByLine", "ByLine", 32}, {2, 85, "ByLineTitle", "ByLine Title", 32},
      {2, 90, "City", "City", 32}, {2, 92, "SubLocation", "Sublocation", 32},
      {2, 95, "State", "Province/State", 32}, {2, 100, "LocationCode", "Country/Primary Location Code", 3},
      {2, 101, "LocationName", "Country/Primary Location Name", 64},
      {2, 103, "TransmissionRef", "Original Transmission Reference", 32},
      {2, 105, "ImageHeadline", "Image headline", 256}, {2, 110, "ImageCredit", "Image credit", 32},
      {2, 115, "Source", "Source", 32}, {2, 116, "Copyright", "Copyright Notice", 128},
      {2, 118, "Contact", "Contact", 128}, {2, 120, "ImageCaption", "Image caption", 2000},
      {2, 122, "ImageCaptionWriter", "Image caption writer", 32}, {2, 130, "ImageType", "Image type", 2},
      {2, 131, "Orientation", "Image Orientation", 1}, {2, 135, "LangID", "Language ID", 3},
      {8, 10, "Subfile", "Subfile", 2}};
  return table;
}

std::vector<std::string> SplitCommaText(const std::string& Text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && Text[i] == ' ') ++i;
    std::string item;
    if (i < Text.size() && Text[i] == '"') {
      ++i;
      while (i < Text.size()) {
        if (Text[i] == '"') {
          if (i + 1 < Text.size() && Text[i + 1] == '"') { item += '"'; i += 2; continue; }
          ++i;
          break;
        }
        item += Text[i++];
      }
      while (i < Text.size() && Text[i] != ',') ++i;
    } else {
      while (i < Text.size() && Text[i] != ',') item += Text[i++];
      item = Trim(item);
    }
    items.push_back(item);
    if (i < Text.size() && Text[i] == ',') {
      ++i;
      if (i == Text.size()) items.emplace_back();
    }
  }
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& Items) {
  std::string out;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& s = Items[i];
    if (s.find_first_of(" ,\"") != std::string::npos) {
      out += '"';
      for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    } else {
      out += s;
    }
  }
  return out;
}

int TIPTCdata::LookupTag(const std::string& SearchStr) const {
  const std::string key = Upper(SearchStr);
  for (int i = 0; i < Count(); ++i)
    if (Upper(fITagArray[i].Name) == key) return i;
  return -1;
}

int TIPTCdata::LookupTagByDesc(const std::string& SearchStr) const {
  const std::string key = Upper(SearchStr);
  for (int i = 0; i < Count(); ++i)
    if (Upper(fITagArray[i].Desc) == key) return i;
  return -1;
}

int TIPTCdata::LookupTagDefn(const std::string& Item) {
  const std::string key = Upper(Item);
  const auto& t = IptcTable();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (Upper(t[i].Name) == key) return static_cast<int>(i);
  return -1;
}

TTagEntry TIPTCdata::GetTagElement(int TagID) const {
  return TagID >= 0 && TagID < Count() ? fITagArray[TagID] : TTagEntry{};
}

void TIPTCdata::SetTagElement(int TagID, const TTagEntry& Value) {
  if (TagID >= 0 && TagID < Count()) fITagArray[TagID] = Value;
}

std::string TIPTCdata::GetTag(const std::string& TagStr, const std::string& DefVal) const {
  const int i = LookupTag(TagStr);
  return i < 0 ? DefVal : fITagArray[i].Data;
}

std::vector<std::string> TIPTCdata::GetMultiPartTag(const std::string& TagName) const {
  const int i = LookupTag(TagName);
  return i < 0 ? std::vector<std::string>{} : SplitCommaText(fITagArray[i].Data);
}

int TIPTCdata::AddTag(const std::string& TagStr, const std::string& DataVal) {
  const int existing = LookupTag(TagStr);
  if (existing >= 0) {
    if (!DataVal.empty()) fITagArray[existing].Data = DataVal;
    return existing;
  }
  const int row = LookupTagDefn(TagStr);
  if (row < 0) return -1;
  const auto& r = IptcTable()[row];
  TTagEntry e;
  e.ICode = r.Record;
  e.Tag = r.Dataset;
  e.Name = r.Name;
  e.Desc = r.Desc;
  e.Size = r.MaxLen;
  e.Data = DataVal;
  fITagArray.push_back(e);
  return Count() - 1;
}

int TIPTCdata::AppendToTag(const std::string& TagStr, const std::string& DataVal) {
  int i = LookupTag(TagStr);
  if (i < 0) i = AddTag(TagStr, {});
  if (i < 0) return -1;
  std::vector<std::string> items = SplitCommaText(fITagArray[i].Data);
  for (const std::string& raw : SplitCommaText(DataVal)) {
    const std::string item = Trim(raw);
    const bool present = std::any_of(items.begin(), items.end(),
                                     [&](const std::string& s) { return Upper(s) == Upper(item); });
    if (!present) items.push_back(item);
  }
  fITagArray[i].Data = JoinCommaText(items);
  return i;
}

int TIPTCdata::AddOrAppend(const std::string& TagStr, const std::string& DataVal) {
  const int row = LookupTagDefn(TagStr);
  if (row < 0) return -1;
  const auto& r = IptcTable()[row];
  return IsRepeatable(r.Record, r.Dataset) ? AppendToTag(TagStr, DataVal) : AddTag(TagStr, DataVal);
}

void TIPTCdata::UpdateTag(const std::string& TagStr, const std::string& DataVal) {
  const int i = LookupTag(TagStr);
  if (i >= 0 && !DataVal.empty()) fITagArray[i].Desc = DataVal;
}

void TIPTCdata::SetTagByIdx(int Idx, const std::string& Val) {
  if (Idx >= 0 && Idx < Count()) fITagArray[Idx].Data = Val;
}

void TIPTCdata::RemoveTag(const std::string& TagStr) {
  const int i = LookupTag(TagStr);
  if (i >= 0) fITagArray.erase(fITagArray.begin() + i);
}

TIPTCdata* TIPTCdata::Clone(const TIPTCdata& Source) const {
  auto* copy = new TIPTCdata(parent);
  copy->fITagArray = Source.fITagArray;
  return copy;
}

void TIPTCdata::SetDateTimeExt(const std::string& Prefix, TDateTime TimeIn) {
  const bool def = Prefix.size() == 7 && Upper(Prefix) == "DEFAULT";
  const std::string dateName = def ? "DateCreated" : Prefix + "Date";
  const std::string timeName = def ? "TimeCreated" : Prefix + "Time";
  const int offset = LocalUtcOffsetMinutes(Now());
  const std::string zone = Format("%s%.2d%.2d", offset > 0 ? "+" : "-", std::abs(offset) / 60, std::abs(offset) % 60);
  AddTag(dateName, FormatDateTime("yyyymmdd", TimeIn));
  AddTag(timeName, FormatDateTime("hhnnss", TimeIn) + zone);
}

TDateTime TIPTCdata::GetDateTime() const {
  const std::string s = GetTag("DateCreated", "00000000") + GetTag("TimeCreated", "000000");
  if (s.size() < 14) return 0;
  for (int i = 0; i < 14; ++i)
    if (s[i] < '0' || s[i] > '9') return 0;
  auto num = [&](int at, int len) { return std::stoi(s.substr(at, len)); };
  TDateTime date, time;
  if (!TryEncodeDate(num(0, 4), num(4, 2), num(6, 2), date)) return 0;
  if (!TryEncodeTime(num(8, 2), num(10, 2), num(12, 2), 0, time)) return 0;
  return date + time;
}

void TIPTCdata::ParseIPTCArray(const std::string& Buff) {
  Reset();
  for (const TDataset& d : ReadDatasets(Buff)) {
    const TTagEntry e = EntryOfDataset(d);
    if (e.Tag == 0) continue;
    if (IsRepeatable(e.ICode, e.Tag)) {
      const int i = LookupTag(e.Name);
      if (i < 0) fITagArray.push_back(e);
      else AppendToTag(e.Name, e.Data);
    } else {
      fITagArray.push_back(e);
    }
  }
}

void TIPTCdata::ParseIPTCArray() {
  if (parent && parent->IPTCSegment >= 0) ParseIPTCArray(parent->sections[parent->IPTCSegment].Data);
  else Reset();
}

std::vector<std::string> TIPTCdata::ParseIPTCStrings(const std::string& Buff) {
  std::vector<std::string> lines;
  for (const TDataset& d : ReadDatasets(Buff)) {
    const TTagEntry e = EntryOfDataset(d);
    if (!e.Name.empty()) lines.push_back(e.Desc + " = " + e.Data);
  }
  return lines;
}

bool TIPTCdata::ReadFile(const std::string& FName) {
  Reset();
  if (!parent) return false;
  parent->ProcessFile(FName);
  if (parent->IPTCSegment >= 0) ParseIPTCArray(parent->sections[parent->IPTCSegment].Data);
  return HasData();
}

std::vector<std::string> TIPTCdata::ReadFileStrings(const std::string& FName) {
  if (!parent) return {};
  parent->ProcessFile(FName);
  if (parent->IPTCSegment < 0) return {};
  return ParseIPTCStrings(parent->sections[parent->IPTCSegment].Data);
}

std::string TIPTCdata::IPTCArrayToBuffer() const {
  // The datasets to write: a repeatable entry gives one per item of its comma text, an item holding
  // a comma or a quote keeps its quotes (values are read as comma text), and items alike but for the
  // case of their letters are written once, as reading them merges them.
  struct TOut { int Record, Dataset; std::string Value; };
  std::vector<TOut> values;
  for (const TTagEntry& e : fITagArray) {
    if (IsRepeatable(e.ICode, e.Tag)) {
      std::vector<std::string> written;
      for (const std::string& item : SplitCommaText(e.Data)) {
        const std::string value = Trim(item);
        const std::string key = Upper(value);
        if (std::find(written.begin(), written.end(), key) != written.end()) continue;
        written.push_back(key);
        values.push_back({e.ICode, e.Tag, value.find_first_of(",\"") == std::string::npos ? value : JoinCommaText({value})});
      }
    } else {
      values.push_back({e.ICode, e.Tag, e.Data});
    }
  }
  // The block is written in Windows-1250 as photos of this system always were; when a value would
  // not come back from it the same (a letter it lacks, bytes read as UTF-8), the whole block is
  // written in UTF-8 and says so in its envelope (record 1: version 4, coded character set
  // ESC % G), as other image software expects; a character set holds for the whole block.
  const bool utf8 = std::any_of(values.begin(), values.end(), [](const TOut& v) { return !StoresAsCp1250(v.Value); });
  std::string datasets;
  for (const TOut& v : values) AppendDataset(datasets, v.Record, v.Dataset, v.Value, utf8);
  static const std::string envelope("\x1C\x01\x00\x00\x02\x00\x04" "\x1C\x01\x5A\x00\x03\x1B\x25\x47", 15);
  static const std::string version("\x1C\x02\x00\x00\x02\x00\x02", 7);
  // The envelope's record goes before the application record, as records come in their order.
  if (utf8) datasets.insert(0, envelope + version);
  else datasets.insert(0, version);
  // The resource's size excludes the pad byte that keeps its data at an even length.
  const std::size_t size = datasets.size();
  if (size > 0xFFFF) throw Exception(Format("Blok IPTC má %d bajtů, více než 65 535", static_cast<std::int64_t>(size)));
  std::string out("Photoshop 3.0\0" "8BIM\x04\x04\x00\x00", 22);
  out += std::string("\x00\x00", 2);
  out += static_cast<char>(size >> 8);
  out += static_cast<char>(size & 0xFF);
  out += datasets;
  if (size % 2 != 0) out += '\0';
  out += std::string("8BIM\x04\x0B\x00\x00\x00\x00\x00\x00", 12);
  return out;
}

std::string TIPTCdata::EmptyBuffer() { return TIPTCdata(nullptr).IPTCArrayToBuffer(); }

void TIPTCdata::WriteFile(const std::string& FName, const std::string& Jpeg) {
  if (!parent) return;
  parent->MakeIPTCSegment(IPTCArrayToBuffer());
  parent->WriteEXIFJpeg(Jpeg, FName, true);
}

void TIPTCdata::WriteFileFrom(const std::string& FName, const std::string& OrigName) {
  const std::string source = OrigName.empty() ? FName : OrigName;
  std::FILE* f = std::fopen(source.c_str(), "rb");
  if (!f) throw EFOpenError(Format("Soubor %s nelze otevřít", source));
  std::string data;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  WriteFile(FName, data);
}

std::vector<std::string> TIPTCdata::IPTCArrayToXML() const {
  std::vector<std::string> lines{"   <ITPCdata>"};
  for (const TTagEntry& e : fITagArray)
    AddSummaryItem(lines, e.Name, e.Data, e.ICode == 2 && (e.Tag == 105 || e.Tag == 120));
  lines.push_back("   </ITPCdata>");
  return lines;
}

}  // namespace korvi
